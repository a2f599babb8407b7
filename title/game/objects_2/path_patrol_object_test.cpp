/*
 * Runs the path patrol's creation, set-up, point picking, steering and update on objects laid out
 * by hand in guest memory, with the functions they call replaced by recording fakes. A base
 * fixture builds the patrol, its scene object, a point list and the active character; the fixtures
 * for set-up, steering and update add their own fakes and a helper that makes one call. Those
 * helpers clear the recorded calls first, so call(0) and count() speak of the latest run, while
 * the object's fields carry over from run to run. Results are read back from registers, raw field
 * offsets and the call log.
 */
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace path_patrol_object_test {

// The blocks lie at least 0x1000 bytes apart, more than the 1248 bytes of the object, so a write
// at any offset used here cannot land in a neighbouring block.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kLinked = 0x511000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kArea = 0x530000;
constexpr uint32_t kPoints = 0x540000;
constexpr uint32_t kPointsVtable = 0x541000;
constexpr uint32_t kItem = 0x542000;
constexpr uint32_t kList = 0x543000;
constexpr uint32_t kPointArray = 0x544000;   // point i at +16 i
constexpr uint32_t kChar = 0x550000;
constexpr uint32_t kCharScene = 0x551000;
constexpr uint32_t kCharVtable = 0x552000;
// Base of the fake code addresses: +1 is the point getter, +121 the character's signal, +0x900 the
// point list's delete, and +0x1000 + s the patrol's virtual slot s.
constexpr uint32_t kFn = 0x600000;

// The best distance is reset to this value, so whichever finite distance is measured first counts
// as an improvement.
const float kMax = std::numeric_limits<float>::max();

// A free function rather than a fixture member, so that the fake steering query, a lambda without
// captures, can call it. The four values are negative and distinct, so they cannot be mistaken for
// a position set elsewhere.
void put_floats_static(uint32_t at) {
  stf32(at, -1.0f);
  stf32(at + 4, -2.0f);
  stf32(at + 8, -3.0f);
  stf32(at + 12, -4.0f);
}

// Common ground for all the tests: the pointers the patrol follows are in place, but its flag
// word, state and owned assets are left for each test to set.
class PatrolTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kScene + 328, kLinked);
    put_object(kPoints, kPointsVtable);
    st32(kPoints + 4, kItem);
    st32(kItem + 8, kList);
    st32(kPointsVtable + 4, kFn + 1);
    // The point getter sits in slot 1 and takes two stack arguments, of which the second is the
    // index. It answers with an address in EAX, so index 3 gives kPointArray + 48.
    fake(kFn + 1, "Point").pops(8).does([](GuestContext& g, const FakeCall& q) { g.g_eax = kPointArray + 16 * q.args[1]; });
    // Every coordinate depends on the index (point 2 is 2, 12, 22), so a copied target shows which
    // point it came from.
    for (uint32_t i = 0; i < 8; ++i) put_floats(kPointArray + 16 * i, {float(i), 10.0f + i, 20.0f + i, 1.0f});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::GameClock, 4.0f);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_object(kChar, kCharVtable);
    // Slots get an address here and a fake only through slot(); slot 124, for example, sits at kFn
    // + 0x107C.
    for (uint32_t s : {32u, 34u, 40u, 43u, 71u, 77u, 122u, 123u, 124u}) st32(kVtable + 4 * s, kFn + 0x1000 + s);
  }
  // The pops value is the number of argument bytes the callee removes from the stack; zero fits
  // the slots that take none.
  FakeGuestFunction& slot(uint32_t s, const char* name, uint32_t pops = 0) {
    return fake(kFn + 0x1000 + s, name).pops(pops);
  }
};

TEST_F(PatrolTest, CreateAtBothEntries) {
  for (uint32_t entry : {guest_addr::PathPatrolObject_Create, guest_addr::PathPatrolObject_Create_Entry46840}) {
    // The fill pattern shows which fields creation writes: a field still holding 0xCDCDCDCD was
    // left alone.
    guest_fill(0x580000, 0xCD, 1248);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    // The base constructor is faked without effect, so the vtable found afterwards must have been
    // stored by the create function itself.
    fake(guest_addr::BehaviourObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    EXPECT_EQ(alloc.call(0).args[0], 1248u);
    EXPECT_EQ(ld32(0x580000), guest_data::PathPatrolObject_vtable);
    // The timer starts with a length of 0 and the current game clock, 4.0, as its start.
    EXPECT_EQ(floats_at(0x580000 + 1224, 2), (std::vector<float>{0.0f, 4.0f}));
    EXPECT_EQ(ld32(0x580000 + 1232), 0u);
    EXPECT_EQ(ld32(0x580000 + 1236), 0u);
    // The point index stays uninitialised at creation; it gets its first value when set-up finds
    // the nearest point or a next point is picked.
    EXPECT_EQ(ld32(0x580000 + 1240), 0xCDCDCDCDu);
    // A failed allocation must give a null result without the object being touched.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

// Arranges for every step of set-up to succeed, so a test changes just the step it is about. The
// fakes are kept as pointers for that purpose.
class PatrolSetUpTest : public PatrolTest {
 protected:
  void SetUp() override {
    PatrolTest::SetUp();
    st32(kSelf + 16, kRecord);
    put_words(kRecord + 36, {0});
    // Three consecutive fields of the record: area ID at 52, area word at 56 and path ID at 60.
    put_words(kRecord + 52, {0x0B000001, 7, 0x0B000002});
    put_floats(kRecord + 64, {0.0f, 0.0f});
    st32(kRecord + 84, 0x55);
    model = &fake(guest_addr::GameObject_AttachAnimatedModel, "Model").pops(16).returns(1);
    area = &fake(guest_addr::AssetRefB_Create, "Area").pops(8).returns(kArea);
    alloc = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kPoints);
    fake(guest_addr::AssetRef_Construct, "RefCtor");
    acquire = &fake(guest_addr::AssetRef_Acquire, "Acquire").pops(4).returns(1);
    // The patrol starts from the point the finder names, here index 3, not from the first one of
    // the list.
    fake(guest_addr::PathFollower_FindPointForPosition, "Find").pops(4).returns(3);
    position = &fake(guest_addr::SceneObject_SetPosition, "Position").pops(4);
    fake(guest_addr::GameObject_ShrinkScale, "Shrink");
    fake(guest_addr::Object_SetModelGroupMask, "Mask").pops(4);
    fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    linked = &fake(guest_addr::GameObject_CreateLinkedObject, "Linked").pops(8).returns(1);
    fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
    enter9 = &fake(guest_addr::BehaviourObject_EnterState9, "Enter9").pops(8);
  }
  // The result is converted to signed so that failure can be compared as -1; success is 2.
  int run() {
    clear_calls();
    call_this(PathPatrolObject_SetUp, kSelf);
    return static_cast<int>(c.g_eax);
  }
  FakeGuestFunction *model, *area, *alloc, *acquire, *position, *linked, *enter9;
};

TEST_F(PatrolSetUpTest, SucceedsOnThePath) {
  // Bit 0x100 is already set and must survive: set-up adds 0x4000 for the path, giving 0x4100.
  st32(kSelf + 952, 0x100);
  // Set-up clears the bits of 0x22 here: 0xFF without 0x22 is 0xDD.
  st32(kSelf + 980, 0xFF);
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(model->call(0).args[0], 0x03000002u);
  EXPECT_EQ(model->call(0).args[1], 0x010000ACu);
  EXPECT_EQ(model->call(0).arg_f32(2), 0.0f);
  EXPECT_EQ(model->call(0).args[3], 1u);
  EXPECT_EQ(area->call(0).args[0], 0x0B000001u);
  EXPECT_EQ(area->call(0).args[1], 7u);
  EXPECT_EQ(alloc->call(0).args[0], 8u);
  EXPECT_EQ(acquire->call(0).ecx, kPoints);
  EXPECT_EQ(acquire->call(0).args[0], 0x0B000002u);
  EXPECT_EQ(ld32(kSelf + 1240), 3u);
  EXPECT_EQ(position->call(0).args[0], kPointArray + 48);
  EXPECT_EQ(ld32(kSelf + 952), 0x4100u);
  // Ranges of zero in the record mean the defaults, 30 and 10.
  EXPECT_EQ(ldf32(kSelf + 1204), 30.0f);
  EXPECT_EQ(ldf32(kSelf + 1208), 10.0f);
  EXPECT_EQ(ld32(kSelf + 980), 0xDDu);
  EXPECT_EQ(linked->call(0).args[0], 0x55u);
  EXPECT_EQ(ld32(kSelf + 1244), 0u);
  EXPECT_EQ(ld32(kSelf + 1220) & 4, 4u);
  EXPECT_EQ(enter9->call(0).arg_f32(0), 45.0f);
  EXPECT_EQ(enter9->call(0).args[1], 1u);
  // State 9 is entered last, once the model, area, path, ranges and linked object are all in
  // place.
  EXPECT_EQ(call_log().back(), "Enter9");
}

TEST_F(PatrolSetUpTest, RangesFromTheRecord) {
  struct Case { uint32_t flags; float r1, r2; float want1, want2; };
  // A non-zero first range is taken from the record, otherwise it is 30. The second range is read
  // from the record just when bit 0x10 is set: 7 is ignored in the first case and used in the
  // second, and with that bit a zero becomes 20 instead of 10.
  const Case cases[] = {
      {0x01, 12.0f, 7.0f, 12.0f, 10.0f},
      {0x11, 12.0f, 7.0f, 12.0f, 7.0f},
      {0x11, 0.0f, 0.0f, 30.0f, 20.0f},
  };
  for (const Case& k : cases) {
    // Set-up keeps bits already in the flag word, so those of the previous case have to be removed
    // first.
    st32(kSelf + 952, 0);
    st32(kRecord + 36, k.flags);
    put_floats(kRecord + 64, {k.r1, k.r2});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(ldf32(kSelf + 1204), k.want1);
    EXPECT_EQ(ldf32(kSelf + 1208), k.want2);
    EXPECT_EQ(linked->count(), 0u);  // bit 0: no linked object
  }
}

// A path that cannot be acquired is not a failure: the list object is deleted through slot 0, its
// pointer becomes null, the path bit stays clear and the patrol keeps its placed position.
TEST_F(PatrolSetUpTest, AnUnacquiredPathIsDropped) {
  auto& del = fake(kFn + 0x900, "DeletePoints").pops(4);
  st32(kPointsVtable, kFn + 0x900);
  acquire->returns(0);
  st32(kSelf + 952, 0);
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kSelf + 1236), 0u);
  EXPECT_EQ(ld32(kSelf + 952) & 0x4000, 0u);
  EXPECT_EQ(position->count(), 0u);
}

TEST_F(PatrolSetUpTest, FailsAtTheFirstMissingPart) {
  for (int i = 0; i < 7; ++i) {
    // Rebuilds the fixture on each pass, so that the fakes succeed again and exactly one part is
    // missing.
    SetUp();
    st32(kSelf + 952, 0);
    switch (i) {
      case 0: st32(kSelf + 4, 0); break;
      case 1: model->returns(0); break;
      case 2: st32(kSelf + 16, 0); break;
      // Both bits of 0x8080 together stop set-up.
      case 3: st32(kRecord + 36, 0x8080); break;
      case 4: area->returns(0); break;
      // Failing to allocate the list object ends set-up with -1, unlike failing to acquire its
      // asset, which set-up survives.
      case 5: alloc->returns(0); break;
      case 6: linked->returns(0); break;
    }
    EXPECT_EQ(run(), -1) << i;
    EXPECT_EQ(enter9->count(), 0u) << i;
  }
}

TEST_F(PatrolTest, PickNextPoint) {
  st32(kSelf + 1236, kPoints);
  // A fixed draw of 7 makes the random order predictable.
  auto& rnd = fake(guest_addr::Random_Int, "Random").returns(7);
  struct Case { uint32_t n, flags, index, next; bool drew; };
  // In random order the step is r mod (n - 2) + 1, so it runs from 1 to n - 2. With five points
  // that is 1 to 3: the current point is not chosen again, nor the one just before it in the list.
  // With two points the divisor would be 0, which is why they alternate without a draw.
  const Case cases[] = {
      {2, 4, 0, 1, false}, {2, 4, 1, 0, false},          // two points alternate without a draw
      {5, 4, 3, (3 + 7 % 3 + 1) % 5, true},              // r = 7 mod 3 = 1: 5 mod 5 = 0
      {5, 4, 4, (4 + 1 + 1) % 5, true},
      {5, 0, 3, 4, false}, {5, 0, 4, 0, false},          // sequential wraps
  };
  for (const Case& k : cases) {
    st32(kList + 72, k.n);
    st32(kSelf + 952, k.flags);
    st32(kSelf + 1240, k.index);
    rnd.clear();
    EXPECT_EQ(call_this(PathPatrolObject_PickNextPoint, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1240), k.next) << k.n << " " << k.index;
    EXPECT_EQ(rnd.count(), k.drew ? 1u : 0u);
    if (k.drew) {
      // The generator works on the game's shared seed, passed in ECX.
      EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
    }
    EXPECT_EQ(floats_at(kSelf + 740, 4), floats_at(kPointArray + 16 * k.next, 4));
    // Without this reset the distance left from the previous leg would make the new walk look as
    // if it had stopped getting closer.
    EXPECT_EQ(ldf32(kSelf + 1196), kMax);
  }
}

// Steering reads the position at +200 of the scene object and turns the block at +216, which holds
// pitch, yaw, bank and a fourth value.
class SteerTest : public PatrolTest {
 protected:
  void SetUp() override {
    PatrolTest::SetUp();
    st32(kSelf + 1232, kArea);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    move = &fake(guest_addr::GameObject_MoveAndConstrain, "Move").pops(12).returns(0);
    // Records the target and divisor of each angle and stores the target immediately. The bank is
    // worked out from the yaw after easing, so this gives it the full turn in one call.
    ease = &fake(guest_addr::EaseAngleTowards, "Ease").does([this](GuestContext& g, const FakeCall& q) {
      targets.push_back(q.arg_f32(1));
      divisors.push_back(q.arg_f32(2));
      stf32(q.args[0], q.arg_f32(1));  // reached at once
      g.g_eax = reached;
    });
    // This word multiplies the wrapped turn to give the bank; at 1.0 the bank target equals the
    // turn.
    stf32(guest_data::FloatFifty, 1.0f);
    // The limits are planted at 0.5 and -0.5, apart from the 0.7853982 that a clamped bank
    // receives, so the tests can tell the two values apart.
    stf32(guest_data::FloatQuarterPi, 0.5f);
    stf32(guest_data::FloatMinusQuarterPi, -0.5f);
  }
  uint32_t steer() {
    targets.clear();
    divisors.clear();
    clear_calls();
    call_this(PathPatrolObject_Steer, kSelf);
    return c.g_eax;
  }
  FakeGuestFunction *move, *ease;
  std::vector<float> targets, divisors;
  uint32_t reached = 1;
};

TEST_F(SteerTest, ModeZeroAndCorrectionsSteerNothing) {
  // With no steering bits the move still takes place, but the rotation stays as it was.
  st32(kSelf + 1244, 0);
  EXPECT_EQ(steer(), 0u);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(move->call(0).ecx, kSelf);
  EXPECT_EQ(move->call(0).args[0], kArea);
  EXPECT_EQ(move->call(0).args[1], 2u);
  EXPECT_EQ(move->call(0).arg_f32(2), 3.0f);
  st32(kSelf + 1244, 7);
  // A corrected move reports 1 and ends steering before an angle is eased, even with all three
  // steering bits set.
  move->returns(1);
  EXPECT_EQ(steer(), 1u);
  EXPECT_EQ(ease->count(), 0u);
}

TEST_F(SteerTest, ChaseAndQueryChooseTheTarget) {
  st32(kSelf + 1244, 0);
  // While the chasing flag is set, the target is refreshed from the character's position, all four
  // floats of it.
  st32(kSelf + 1220, 1);
  put_floats(kCharScene + 200, {5.0f, 6.0f, 7.0f, 8.0f});
  steer();
  EXPECT_EQ(floats_at(kSelf + 740, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  // With this byte of the area set, the query is given the target and its answer, at +32 of the
  // query record, replaces it. The character's position is thus overwritten by the negative
  // values.
  st8(kArea + 8, 1);
  auto& query = fake(guest_addr::PathAsset_SteerQuery, "Query").pops(16).does([](GuestContext& g, const FakeCall& q) {
    put_floats_static(q.args[2] + 32);
    g.g_eax = 1;
  });
  steer();
  EXPECT_EQ(query.call(0).ecx, kArea);
  EXPECT_EQ(query.call(0).args[0], kScene);
  EXPECT_EQ(query.call(0).args[1], kSelf + 740);
  EXPECT_EQ(query.call(0).args[3], 1u);
  EXPECT_EQ(floats_at(kSelf + 740, 4), (std::vector<float>{-1.0f, -2.0f, -3.0f, -4.0f}));
}

// Target 3 ahead in x and 4 in z, 12 below: yaw atan2(-3, -4), pitch -atan2(12, 5).
TEST_F(SteerTest, TurnsYawPitchAndBankWithTheirDivisors) {
  put_floats(kSelf + 740, {3.0f, -12.0f, 4.0f, 1.0f});
  st32(kSelf + 1244, 7);
  // Passes the angle through unchanged on the x87 stack, so the large turn reaches the clamp.
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& q) { g.fpush(q.arg_f32(0)); });
  // The result is 2 for the pitch plus 4 for the yaw; the bank reaching its target is not
  // reported.
  EXPECT_EQ(steer(), 6u);
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_FLOAT_EQ(targets[0], static_cast<float>(std::atan2(-3.0, -4.0)));
  EXPECT_FLOAT_EQ(targets[1], static_cast<float>(-std::atan2(12.0, 5.0)));
  // Bank: the yaw turned (about -2.5 - 0.2) is clamped to -0.7853982.
  EXPECT_EQ(targets[2], -0.7853982f);
  EXPECT_EQ(divisors, (std::vector<float>{20.0f, 20.0f, 50.0f}));
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), targets[0]);
  EXPECT_FLOAT_EQ(ldf32(kScene + 216), targets[1]);
  EXPECT_EQ(ldf32(kScene + 224), -0.7853982f);
  EXPECT_EQ(ldf32(kScene + 228), 0.4f);
  // Only the bank, with a small turn that stays inside the limits.
  st32(kSelf + 1244, 4);
  steer();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0], 0.0f);
}

TEST_F(SteerTest, PitchAndBankTakeTheirKeptValues) {
  // The squared flat distance and its root stay on the x87 stack for the pitch's arctangent; the
  // wrapped turn is scaled unrounded. Bits worked out with exact fractions, each x87 step rounded
  // to 53 or 24 bits, the arctangent from the C library.
  put_floats(kSelf + 740, {0x1.018812p+2f, -0x1.26c908p+2f, -0x1.574024p+2f, 1.0f});
  st32(kSelf + 1244, 7);
  // The bank is about -0.12561 * 1.58018 = -0.19848, inside the planted limits of 0.5, so its
  // rounding is visible rather than hidden by the clamp.
  stf32(guest_data::FloatFifty, 0x1.9486aep+0f);
  fake(guest_addr::WrapAngle, "Wrap").returns_st0(-0x1.013e54f63aebap-3);
  // The control word selects the x87 precision, and 0x007F means 24 bits. The pitch then differs
  // by one unit in its last place, while the bank comes out the same in both modes.
  for (auto [cw, pitch] : {std::pair<uint16_t, uint32_t>{0x037F, 0xBF1A1733}, {0x007F, 0xBF1A1734}}) {
    c.g_fpu_cw = cw;
    steer();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(bits(targets[1]), pitch) << std::hex << cw;
    EXPECT_EQ(bits(targets[2]), 0xBE4B3EDAu) << std::hex << cw;
  }
}

class UpdateTest : public PatrolTest {
 protected:
  // State n runs body n of this list (the title's table is data of the image).
  static constexpr uint32_t kBodies[14] = {0x33, 0x67, 0x70, 0x8C, 0xFB, 0x173, 0x204, 0x308,
                                           0x3AE, 0x404, 0x489, 0x4A3, 0x4E7, 0x4FC};
  void SetUp() override {
    PatrolTest::SetUp();
    // Fills all 17 entries; states 14 to 16 share body 11, which does nothing. A state passed to
    // run() therefore picks a body from this list, whereas the states read back afterwards are the
    // ones the code stores.
    for (uint32_t i = 0; i < 17; ++i) {
      st32(guest_data::PathPatrolObject_Update_JumpTable + 4 * i,
           guest_addr::PathPatrolObject_Update + kBodies[i < 14 ? i : 11]);
    }
    st32(kSelf + 952, 0x4000);
    // The distance that decides between chasing and closing in: the walk test uses 10 and 4 to
    // fall on either side of it.
    stf32(guest_data::Float_2FB8E8, 5.0f);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    slot(43, "Step43");
    // Both range checks refuse by default, so a walk does not turn into a chase unless a test asks
    // for it.
    range1 = &slot(122, "Range1", 4).returns(0);
    range2 = &slot(123, "Range2", 4).returns(0);
    chase = &slot(34, "Chase", 4);
    walk_linked = &slot(77, "WalkLinked", 4);
    idle = &slot(40, "Idle");
    linked_bits = &fake(guest_addr::GameObject_SetLinkedWordBits, "LinkedBits").pops(4);
    fake(guest_addr::Character_IsInState17Or18, "In17").returns(0);
    fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    fake(guest_addr::GameObject_MoveAndConstrain, "Move").pops(12).returns(0);
    enter9 = &fake(guest_addr::BehaviourObject_EnterState9, "Enter9").pops(8);
  }
  // Runs one update. The end argument plants the cycle-end event at +588; without it the update
  // sees the middle of an animation cycle.
  uint32_t run(uint32_t state, bool end) {
    st32(kSelf + 956, state);
    st32(kSelf + 588, end ? 0x16000004u : 0u);
    clear_calls();
    EXPECT_EQ(call_this(PathPatrolObject_Update, kSelf), 0);
    return c.g_eax;
  }
  FakeGuestFunction *range1, *range2, *chase, *walk_linked, *idle, *linked_bits, *enter9;
};

TEST_F(UpdateTest, WalkChasesWhenTheCharacterIsNear) {
  range1->returns(1);
  st8(kLinked + 8, 0xFF);
  struct Case { double distance; uint32_t state; };
  // At 10 the patrol goes straight to state 8. At 4, below the limit of 5, it enters the
  // transition, state 6, with 12 stored as the state to follow.
  for (const Case& k : {Case{10.0, 8}, Case{4.0, 6}}) {
    fake(guest_addr::DistanceFromActiveCharacter, "Dist").returns_st0(k.distance);
    st32(kSelf + 1220, 0);
    EXPECT_EQ(run(6, true), 2u);
    EXPECT_EQ(ld32(kSelf + 956), k.state) << k.distance;
    if (k.state == 6) {
      EXPECT_EQ(ld32(kSelf + 1216), 12u);
    }
    EXPECT_EQ(ld32(kSelf + 1220) & 1, 1u);
    EXPECT_EQ(chase->call(0).arg_f32(0), 0.1f);
    EXPECT_EQ(walk_linked->call(0).args[0], 4u);
    EXPECT_EQ(linked_bits->count(), 0u);
    // The walk clears bit 0x20 in the linked object's byte and keeps the others: 0xFF becomes
    // 0xDF.
    EXPECT_EQ(ld8(kLinked + 8), 0xDFu);
    EXPECT_EQ(idle->count(), 0u);
  }
}

TEST_F(UpdateTest, WalkEndsWhenTheDistanceStopsShrinking) {
  auto& dist = fake(guest_addr::DistanceSquared3D, "Dist2").returns_st0(9.0);
  // These are squared distances: the best so far is 4 units away and the new measurement is 3, so
  // the walk goes on and 9.0 is kept.
  stf32(kSelf + 1196, 16.0f);
  run(6, true);
  EXPECT_EQ(ldf32(kSelf + 1196), 9.0f);
  EXPECT_EQ(dist.call(0).args[0], kScene + 200);
  EXPECT_EQ(dist.call(0).args[1], kSelf + 740);
  EXPECT_EQ(ld32(kSelf + 956), 6u);  // unchanged (state 6 selects the walk body here)
  EXPECT_EQ(chase->count(), 0u);
  // The same distance again is not smaller than the stored 9.0, so standing still is enough to end
  // the walk.
  run(6, true);
  EXPECT_EQ(ld32(kSelf + 1216), 9u);  // transition back to idling
  EXPECT_EQ(ld32(kSelf + 588), 0u);
}

// At the end of a look cycle a patrol that chases inside its area chases a character in the area
// more than 20 away; the area test answers in AL alone.
TEST_F(UpdateTest, LookChasesACharacterInTheAreaBeyondTwenty) {
  stf32(guest_data::FloatTwenty, 20.0f);
  st32(kSelf + 952, 0x4000 | 0x2);
  st32(kSelf + 1232, kArea);
  auto& enter10 = fake(guest_addr::BehaviourObject_EnterState10, "Enter10").pops(8);
  // The distance is measured just when the area test has passed. Outside the area, or at 10, the
  // patrol enters state 10 instead, with 1.0 and 9 as arguments.
  struct Case { uint32_t inside; double distance; bool chase; };
  for (const Case& k : {Case{0, 30.0, false}, Case{1, 30.0, true}, Case{1, 10.0, false}}) {
    auto& area = fake(guest_addr::TestActiveCharacterAgainstRecord, "InArea").returns(k.inside);
    auto& flat = fake(guest_addr::FlatDistanceFromActiveCharacter, "Flat").returns_st0(k.distance);
    enter10.clear();
    // The chase case leaves 8 here, which would otherwise still be present in the case after it.
    st32(kSelf + 1216, 0);
    EXPECT_EQ(run(7, true), 2u);
    EXPECT_EQ(area.call(0).ecx, kArea);
    EXPECT_EQ(flat.count(), k.inside) << k.inside << " " << k.distance;
    EXPECT_EQ(ld32(kSelf + 1216), k.chase ? 8u : 0u) << k.inside << " " << k.distance;
    ASSERT_EQ(enter10.count(), k.chase ? 0u : 1u);
    if (!k.chase) {
      EXPECT_EQ(enter10.call(0).arg_f32(0), 1.0f);
      EXPECT_EQ(enter10.call(0).args[1], 9u);
    }
  }
}

TEST_F(UpdateTest, IdleCountsDownThenWalksOn) {
  st32(kList + 72, 4);
  st32(kSelf + 1236, kPoints);
  st32(kSelf + 1240, 1);
  // Two idle cycles are left: the first end of cycle enters state 9 again, the second brings the
  // count to 0, moves on from point 1 to 2 and goes through the transition to walking, state 7.
  st32(kSelf + 968, 2);
  run(5, true);
  EXPECT_EQ(ld32(kSelf + 968), 1u);
  EXPECT_EQ(enter9->call(0).args[1], 1u);
  run(5, true);
  EXPECT_EQ(ld32(kSelf + 968), 0u);
  EXPECT_EQ(ld32(kSelf + 1240), 2u);
  EXPECT_EQ(ld32(kSelf + 956), 6u);
  EXPECT_EQ(ld32(kSelf + 1216), 7u);
  EXPECT_EQ(linked_bits->call(0).args[0], 0x20u);
  // Not at the end of a cycle: the rotation eases back.
  auto& level = fake(guest_addr::GameObject_EaseRotationToZero, "Level").pops(8);
  run(5, false);
  EXPECT_EQ(level.call(0).args[0], 5u);
  EXPECT_EQ(level.call(0).arg_f32(1), 20.0f);
}

TEST_F(UpdateTest, AttackRestartsTheCooldown) {
  auto& e14 = fake(guest_addr::BehaviourObject_EnterState14, "Enter14").pops(4);
  auto& cast = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  // This flag makes the end of the attack enter state 14. The cooldown restarts in the same
  // update, with a length of 2.0 from clock 4.0.
  st32(kSelf + 1220, 2);
  run(9, true);
  EXPECT_EQ(e14.count(), 1u);
  EXPECT_EQ(floats_at(kSelf + 1224, 2), (std::vector<float>{2.0f, 4.0f}));
  EXPECT_EQ(cast.call(0).ecx, kScene);
  EXPECT_EQ(cast.call(0).args[0], 0x020000BAu);
  EXPECT_EQ(cast.call(0).args[1], 1u);
  auto& attack = slot(124, "Attack");
  // In the middle of a cycle the attack body calls slot 124.
  run(9, false);
  EXPECT_EQ(attack.count(), 1u);
}

TEST_F(UpdateTest, SpawnReturnsTheSpawnResult) {
  auto& spawn = fake(guest_addr::BehaviourObject_SpawnAtPoint, "Spawn").pops(4).returns(0x77);
  // At the end of the cycle the spawn result is returned as it is and the closing steps are
  // skipped, hence no call for the linked bits. In mid-cycle the usual 2 comes back and those
  // steps run.
  EXPECT_EQ(run(13, true), 0x77u);
  EXPECT_EQ(spawn.call(0).args[0], 1u);
  EXPECT_EQ(linked_bits->count(), 0u);
  EXPECT_EQ(run(13, false), 2u);
  EXPECT_EQ(linked_bits->count(), 1u);
  EXPECT_EQ(chase->count(), 0u);
}

TEST_F(UpdateTest, StatesAboveSixteenRunNoBody) {
  st32(kSelf + 952, 0);
  st32(kSelf + 1220, 1);
  // State 17 is the first past the table of 17 entries, so the jump must not be taken. The log
  // shows the steps that surround the bodies, in their order; the chase step is there because the
  // chasing flag is set.
  EXPECT_EQ(run(17, true), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes", "Step43", "Chase", "LinkedBits", "Idle"}));
}

TEST_F(PatrolTest, SignalInState12) {
  auto& word = slot(32, "Word", 4).returns(0x99);
  st32(kCharVtable + 4 * 121, kFn + 121);
  std::vector<float> at;
  // The position is copied during the call, because the pointer passed as the fourth argument need
  // not stay valid after the signal returns.
  auto& signal = fake(kFn + 121, "Signal").pops(20).does([&](GuestContext&, const FakeCall& q) { at = floats_at(q.args[3], 4); });
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  struct Case { uint32_t state, flags; bool signalled; };
  // The signal needs state 12 and a clear 0x800 flag; the return value is 2 whether or not it is
  // sent.
  for (const Case& k : {Case{12, 0, true}, Case{12, 0x800, false}, Case{11, 0, false}}) {
    signal.clear();
    st32(kSelf + 956, k.state);
    st32(kSelf + 1220, k.flags);
    EXPECT_EQ(call_this(BehaviourObject_SignalCharacterInState12, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    ASSERT_EQ(signal.count(), k.signalled ? 1u : 0u);
    if (!k.signalled) continue;
    EXPECT_EQ(signal.call(0).ecx, kChar);
    EXPECT_EQ(signal.call(0).args[0], 0x20u);
    EXPECT_EQ(signal.call(0).args[1], 0u);
    EXPECT_EQ(signal.call(0).args[2], 1u);
    // The result of the patrol's own slot 32, called with 0, is handed on as the last argument.
    EXPECT_EQ(signal.call(0).args[4], 0x99u);
    EXPECT_EQ(at, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(word.calls().back().args[0], 0u);
    // Sending the signal leaves flag 2 set, the one that makes an attack end in state 14.
    EXPECT_EQ(ld32(kSelf + 1220), 2u);
  }
  EXPECT_EQ(call_this(GetTypeDescriptor_2FB63C, kSelf), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor2FB63C);
}

}  // namespace path_patrol_object_test
