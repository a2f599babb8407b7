/*
 * Runs the guest routines of EntityE14, and the destructor pair of EntityE13, against objects laid
 * out by hand in guest memory. Each test writes raw fields at byte offsets, replaces the engine
 * routines the code calls with recording fakes, calls one or more methods, and then checks fields,
 * the AL or EAX result and the order of the calls. ThrowerTest supplies the constants, the clock
 * and the animation fakes. RangeTest adds controlled angle and character answers, and KindTest
 * adds a list of other objects to search. Expected numbers depend on those set-up values, so
 * changing a fixture shifts results in several tests.
 */
#include <string>
#include <vector>

#include "title/common/random_step.h"
#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_5.h"

namespace thrower_test {

using namespace family_fixture;
using V = std::vector<std::string>;

constexpr uint32_t kPoint = 0x600000;
constexpr uint32_t kTable = 0x610000;
// The stride leaves room for each object's own scene object, which KindTest places at +0x800
// inside the same 0x1000 block.
constexpr uint32_t kOther = 0x620000;   // objects of the kind at kOther + 0x1000 i
constexpr uint32_t kCharacter = 0x640000;

class ThrowerTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    // The routines load their float constants from guest memory, so the values they compare or
    // compute with must be written before any method runs.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatQuarterPi, 0.7853982f);
    // A nonzero clock makes a timer start visible: a started CountdownTimer holds its duration
    // followed by 9.0.
    stf32(guest_data::GameClock, 9.0f);
    // The scene object stands at the origin with w = 1, so a point (x, 0, 0, 1) lies at distance
    // |x| and the tests can read distances straight from x.
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    // pops gives the bytes of stack arguments the fake removes, four for each argument. A wrong
    // count would leave the guest stack unbalanced for the caller.
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
    restart_ = &fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  }
  FakeGuestFunction *request_, *restart_, *entry_;
};

TEST_F(ThrowerTest, ConstructAndCreate) {
  fake(guest_addr::GameObject_Construct, "Base");
  auto& block = fake(guest_addr::ObjectParamBlock_ctor, "Block");
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kSelf);
  // call_this yields the bytes the routine itself removed from the stack: 0 here, 4 for methods
  // with one stack argument and 8 for those with two.
  EXPECT_EQ(call_this(EntityE14_CreateStub, 0u), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(alloc.call(0).args[0], 1220u);
  EXPECT_EQ(block.call(0).ecx, kSelf + 1020);
  EXPECT_EQ(ld32(kSelf), guest_data::EntityE14_vtable);
  // The near, far, front and close front ranges, then the hold duration. These are the values an
  // object keeps when no tuning record replaces them.
  EXPECT_EQ(floats_at(kSelf + 1168, 5), (std::vector<float>{10.0f, 14.0f, 4.0f, 3.0f, 6.0f}));
  EXPECT_EQ(ld32(kSelf + 1164), 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kSelf + 1196, 2), (std::vector<float>{1.0f, 1.0f}));
  // The hold timer starts with duration 0 and the current clock of 9.0.
  EXPECT_EQ(floats_at(kSelf + 1204, 2), (std::vector<float>{0.0f, 9.0f}));
  EXPECT_EQ(ld32(kSelf + 956), 2u);
  // With a failed allocation the creation must hand back 0.
  alloc.returns(0);
  call_this(EntityE14_Create, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

// Every record whose key equals the object's is applied in table order, so a later match overrides
// an earlier one field by field. A zero field, negative zero included, means "keep the present
// value", and flags are ORed in rather than replaced.
TEST_F(ThrowerTest, TuningTableAccumulates) {
  fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).returns(1);
  fake(guest_addr::PackageEntryRef_GetItemWord, "Count").pops(4).does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[0], 0u);
    g.g_eax = ld32(kTable);
  });
  fake(guest_addr::PackageEntryRef_GetItem, "Item").pops(4).returns(kTable + 4);
  st32(kSelf + 1164, 7);
  put_floats(kSelf + 1168, {10.0f, 14.0f, 4.0f, 3.0f, 6.0f});
  st16(kSelf + 1192, 0x100);
  // A record is 28 bytes: key at +0, four ranges from +4, 16-bit flags at +20 and the hold
  // duration at +24. The record count sits in the word before the first record.
  auto rec = [](uint32_t i, uint32_t key, std::vector<float> f, uint16_t flags, float hold) {
    uint32_t r = kTable + 4 + 28 * i;
    st32(r, key);
    for (uint32_t k = 0; k < 4; ++k) stf32(r + 4 + 4 * k, f[k]);
    st16(r + 20, flags);
    stf32(r + 24, hold);
  };
  st32(kTable, 3);
  rec(0, 7, {20.0f, 21.0f, 22.0f, 23.0f}, 0x1, 8.0f);
  rec(1, 8, {30.0f, 31.0f, 32.0f, 33.0f}, 0x2, 9.0f);
  rec(2, 7, {0.0f, -0.0f, 42.0f, 0.0f}, 0x4, 0.0f);
  EXPECT_EQ(call_this(EntityE14_ReadTuningEntry, kSelf, 0x700000u), 4);
  // Records 0 and 2 carry key 7. Record 0 sets 20, 21, 22, 23 and hold 8; record 2 then changes
  // only the third range, to 42, because its other values are zero. Record 1 has key 8 and leaves
  // no trace.
  EXPECT_EQ(floats_at(kSelf + 1168, 5), (std::vector<float>{20.0f, 21.0f, 42.0f, 23.0f, 8.0f}));
  // 0x100 was there before, and records 0 and 2 add 0x1 and 0x4. The 0x2 of the record with the
  // other key must not appear.
  EXPECT_EQ(ld16(kSelf + 1192), 0x105u);
}

// Each start writes its value field and binds that field's address to model entry 0, so the model
// is given a location inside the object and not a number. Requests use +1212 here, restarts +1188.
TEST_F(ThrowerTest, AnimationStartsBindTheirField) {
  const struct {
    GuestFn fn;
    FakeGuestFunction* by;
    uint32_t anim, field;
    float value;
  } cases[] = {
      {EntityE14_StartAnimation29, request_, 0x09000029, 1212, 0.0f},
      {EntityE14_StartAnimation2A, request_, 0x0900002A, 1212, 0.0f},
      {EntityE14_StartAnimation9D, request_, 0x0900009D, 1212, 0.0f},
      {EntityE14_RestartAnimation129Zero, restart_, 0x09000129, 1188, 0.0f},
      {EntityE14_RestartAnimation129One, restart_, 0x09000129, 1188, 1.0f},
      {EntityE14_RestartAnimation1C6, restart_, 0x090001C6, 1188, 0.0f},
  };
  for (const auto& k : cases) {
    request_->clear();
    restart_->clear();
    entry_->clear();
    // The 7.0 differs from every expected value, so a start that fails to write its field is
    // caught.
    stf32(kSelf + k.field, 7.0f);
    EXPECT_EQ(call_this(k.fn, kSelf), 0);
    EXPECT_EQ(k.by->call(0).args[0], k.anim);
    EXPECT_EQ(ldf32(kSelf + k.field), k.value);
    EXPECT_EQ(entry_->call(0).args[0], kSelf + k.field);
    EXPECT_EQ(entry_->call(0).args[1], 0u);
  }
  auto& sub = fake(guest_addr::GameObject_SetControllerValue140, "Sub").pops(4);
  clear_calls();
  call_this(EntityE14_StartAnimation97, kSelf);
  // The controller value has to be set before the animation is requested, and the entry is bound
  // last.
  EXPECT_EQ(call_log(), (V{"Sub", "Request", "Entry"}));
  EXPECT_EQ(sub.call(0).args[0], 60u);
  EXPECT_EQ(ldf32(kSelf + 1212), 1.0f);
  st32(kSelf + 964, 1);
  EXPECT_EQ(call_this(EntityE14_MarkAnimation186, kSelf, 0u), 4);
  EXPECT_EQ(ld32(kSelf + 964), 0x09000186u);
}

TEST_F(ThrowerTest, Animation96And27ValuesFromTheTargetDistance) {
  auto& dist = fake(guest_addr::GameObject_DistanceTo, "Dist").pops(4).returns_st0(3.0);
  // Without a target pointer the value is 0 and no distance is measured.
  call_this(EntityE14_StartAnimation96, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1216), 0.0f);
  EXPECT_EQ(dist.count(), 0u);
  st32(kSelf + 736, kSelf + 740);
  st32(kSelf + 964, 0x0900002A);
  call_this(EntityE14_StartAnimation96, kSelf);
  EXPECT_EQ(dist.call(0).args[0], kSelf + 740);
  // Distance 3.0 gives 1.0 and 3.5 gives 1.5 below, which is the distance less 2.
  EXPECT_EQ(ldf32(kSelf + 1216), 1.0f);
  dist.returns_st0(3.5);
  call_this(EntityE14_StartAnimation96, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1216), 1.5f);
  EXPECT_EQ(request_->calls().back().args[0], 0x09000096u);

  // Slot 33 is the reference point query, which takes the address of an output vector, hence the
  // four bytes popped.
  slot(33, 4);
  call_this(EntityE14_StartAnimation27, kSelf);  // bit 0 of +952 clear
  EXPECT_EQ(ldf32(kSelf + 1216), 5.0f);
  // Both +952 and +964 change between the two calls, so 5.0 and 0.5 belong to these combinations
  // of the words. The faked distance is still 3.5.
  st32(kSelf + 952, 1);
  st32(kSelf + 964, 0);
  call_this(EntityE14_StartAnimation27, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1216), 0.5f);
  EXPECT_EQ(request_->calls().back().args[0], 0x09000027u);

  // This start also begins the hold: the duration at +1184 is copied into the timer at +1204
  // together with the clock.
  stf32(kSelf + 1184, 2.5f);
  call_this(EntityE14_StartAnimationD6, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1216), 0.0f);
  EXPECT_EQ(floats_at(kSelf + 1204, 2), (std::vector<float>{2.5f, 9.0f}));
}

// The placement's +56 becomes the far range and its +76 the contact mask. The behaviour bits are
// reset from 5 to 0, while the tuning key set beforehand stays as it was.
TEST_F(ThrowerTest, PlacementValues) {
  st32(kSelf + 16, kPoint);
  st32(kSelf + 952, 5);
  st32(kSelf + 1164, 0x33);
  stf32(kPoint + 56, 20.0f);
  st32(kPoint + 76, 0x1F);
  call_this(EntityE14_ReadPlacementParams, kSelf);
  EXPECT_EQ(ld32(kSelf + 952), 0u);
  EXPECT_EQ(ldf32(kSelf + 1172), 20.0f);
  EXPECT_EQ(ld32(kSelf + 980), 0x1Fu);
  EXPECT_EQ(ld32(kSelf + 1164), 0x33u);
}

class RangeTest : public ThrowerTest {
 protected:
  void SetUp() override {
    ThrowerTest::SetUp();
    put_floats(kSelf + 1168, {10.0f, 14.0f, 4.0f, 3.0f});
    fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.0);
    // The fake reads angle_ when it is called, so a test can change the angle between two checks
    // without installing it again.
    fake(guest_addr::AngleDifference, "Diff").does([this](GuestContext& g, const FakeCall&) { g.fpush(angle_); });
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  }
  bool test(GuestFn fn, float x, float w = 1.0f) {
    put_floats(kPoint, {x, 0.0f, 0.0f, w});
    EXPECT_EQ(call_this(fn, kSelf, kPoint), 4);
    return c.al() != 0;
  }
  // Well inside the quarter pi limit, so the front tests depend on distance alone until a test
  // changes it.
  double angle_ = 0.1;
  FakeGuestFunction* flags_;
};

// Strict means that a point at exactly the limit is outside: 10 fails against 10. In the w case
// the squares are 36 and 169, and the root of 205 is about 14.3, beyond 14. The front check also
// fails at angle 0.8, just over 0.785, while -0.1 is accepted by the close front check.
TEST_F(RangeTest, RangesAreStrictAndCountW) {
  EXPECT_TRUE(test(EntityE14_IsPointInNearRange, 9.0f));
  EXPECT_FALSE(test(EntityE14_IsPointInNearRange, 10.0f));
  EXPECT_TRUE(test(EntityE14_IsPointInNearRange, 0.0f));
  EXPECT_TRUE(test(EntityE14_IsPointInFarRange, 13.0f));
  EXPECT_FALSE(test(EntityE14_IsPointInFarRange, 6.0f, 14.0f));  // w difference 13: distance > 14
  EXPECT_TRUE(test(EntityE14_IsPointInFrontRange, 3.0f));
  angle_ = 0.8;
  EXPECT_FALSE(test(EntityE14_IsPointInFrontRange, 3.0f));
  angle_ = -0.1;
  EXPECT_TRUE(test(EntityE14_IsPointInCloseFrontRange, 2.0f));
  EXPECT_FALSE(test(EntityE14_IsPointInCloseFrontRange, 3.0f));
}

// The four differences, the sum of squares and the distance stay on the x87 stack. The near range
// is the f32 just above the distance at 53 bits, onto which the distance at 24 bits rounds: in
// range at 0x037F, not at 0x007F (a stored sum would not be in range either). Worked out with
// exact fractions, each x87 step rounded to 53 or 24 bits as the control word says.
TEST_F(RangeTest, NearRangeComparesTheKeptDistance) {
  put_floats(kScene + 200, {-0x1.53df46p+0f, -0x1.cdefd4p+1f, -0x1.bfffeep+1f, -0x1.97de9ap+0f});
  put_floats(kPoint, {-0x1.13ab7ap+2f, -0x1.057a6ep+0f, -0x1.b2bf18p-1f, 0x1.8dafe2p+0f});
  put_floats(kSelf + 1168, {0x1.6cdf10p+2f});
  for (const auto& [cw, in] : {std::pair<uint16_t, bool>{0x037F, true}, {0x007F, false}}) {
    // The control word sets the precision of the x87 steps, so the same inputs are run once at 53
    // bits and once at 24.
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(EntityE14_IsPointInNearRange, kSelf, kPoint), 4);
    EXPECT_EQ(c.al() != 0, in) << cw;
  }
}

// The point at distance 1 would be in range for each method, so the false results come from the
// character flags alone. The near check asks with 0x203 and the front check with 0x103; the close
// front check makes no flag query and still succeeds.
TEST_F(RangeTest, CharacterFlagsByMethod) {
  st32(guest_data::ActiveCharacter, kCharacter);
  flags_->returns(1);
  EXPECT_FALSE(test(EntityE14_IsPointInNearRange, 1.0f));
  EXPECT_EQ(flags_->calls().back().args[0], 0x203u);
  EXPECT_FALSE(test(EntityE14_IsPointInFrontRange, 1.0f));
  EXPECT_EQ(flags_->calls().back().args[0], 0x103u);
  size_t n = flags_->count();
  EXPECT_TRUE(test(EntityE14_IsPointInCloseFrontRange, 1.0f));
  EXPECT_EQ(flags_->count(), n);
}

class KindTest : public ThrowerTest {
 protected:
  void SetUp() override {
    ThrowerTest::SetUp();
    // Imitates a search that resumes after the object given in the third key argument, 0 meaning
    // from the start. After 0x621000 the index is 2 and the answer 0x622000; after that the index
    // reaches count_ and 0 ends the loop.
    find_ = &fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, guest_data::AssetManager);
      EXPECT_EQ(k.args[0], 0x41000007u);
      EXPECT_EQ(k.args[1], 0x42000001u);
      uint32_t after = k.args[2];
      uint32_t i = after == 0 ? 0 : (after - kOther) / 0x1000 + 1;
      g.g_eax = i < count_ ? kOther + 0x1000 * i : 0;
    });
    // The front range serves as the reach for picking a target.
    put_floats(kSelf + 1176, {4.0f});
    for (uint32_t i = 0; i < 3; ++i) st32(kOther + 0x1000 * i + 4, kOther + 0x1000 * i + 0x800);
  }
  void at(uint32_t i, float x) { put_floats(kOther + 0x1000 * i + 0x800 + 200, {x, 0.0f, 0.0f, 1.0f}); }
  uint32_t count_ = 3;
  FakeGuestFunction* find_;
};

// List order decides, not distance: object 0 at 9.0 is out of reach, object 1 at 3.5 is taken, and
// object 2 at 1.0 is never preferred although it is nearer. Before +952 is given the value 2, the
// search is not even started.
TEST_F(KindTest, FirstInListWithinReachBecomesTheTarget) {
  at(0, 9.0f);
  at(1, 3.5f);
  at(2, 1.0f);
  EXPECT_EQ(call_this(EntityE14_AcquireTarget, kSelf), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(find_->count(), 0u);
  st32(kSelf + 952, 2);
  call_this(EntityE14_AcquireTarget, kSelf);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ldf32(kSelf + 740), 3.5f);
  // The target pointer refers to the object's own copy of the position at +740, not to the other
  // object's scene data.
  EXPECT_EQ(ld32(kSelf + 736), kSelf + 740);
  at(1, 8.0f);
  at(2, 8.0f);
  st32(kOther + 0x1000 * 2 + 4, 0);  // no scene object: passed over
  call_this(EntityE14_AcquireTarget, kSelf);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(KindTest, TouchingObjectsEnterState28) {
  std::vector<uint32_t> words;
  auto& test = fake(guest_addr::SceneObjectPair_TestVolumes, "Touch").does([&](GuestContext& g, const FakeCall& k) {
    // The query record is read during the call, since its memory need not keep these words once
    // the method returns.
    words = {ld32(k.args[2]), ld32(k.args[2] + 4), ld32(k.args[2] + 56), ld32(k.args[2] + 60), ld32(k.args[2] + 64),
             ld32(k.args[2] + 68)};
    g.g_eax = k.args[1] == kOther + 0x1800 ? 1 : 0;
  });
  auto& force = fake(guest_addr::PathBoundObject_ForceState28, "Force");
  // Object 0 loses its scene object, so only objects 1 and 2 reach the volume test.
  st32(kOther + 4, 0);
  call_this(EntityE14_TriggerTouchingObjects, kSelf);
  EXPECT_EQ(test.count(), 2u);
  EXPECT_EQ(test.call(0).args[0], kScene);
  EXPECT_EQ(test.call(0).args[3], 0x10000005u);
  EXPECT_EQ(words, (std::vector<uint32_t>{0, 0x10000005, 0xFFFFFFFF, 1, 1, 0}));
  ASSERT_EQ(force.count(), 1u);
  // The volume test compares scene objects, but the state change goes to the object that owns the
  // touching one: scene 0x621800 belongs to 0x621000.
  EXPECT_EQ(force.call(0).ecx, kOther + 0x1000);
}

// The lowest aim height is the scene object's y plus 2. With y at 1.0 a point at 2.5 is raised to
// 3.0, while one at 3.5 passes unchanged; x, z and w are kept.
TEST_F(ThrowerTest, AimRaisesToTheMinimumHeight) {
  std::vector<float> aimed;
  auto& target = fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8).does([&](GuestContext&, const FakeCall& k) {
    aimed = floats_at(k.args[0], 4);
  });
  put_floats(kScene + 200, {0.0f, 1.0f, 0.0f, 1.0f});
  put_floats(kPoint, {5.0f, 2.5f, 6.0f, 1.0f});
  EXPECT_EQ(call_this(EntityE14_AimAtPoint, kSelf, kPoint, 9u), 8);
  EXPECT_EQ(aimed, (std::vector<float>{5.0f, 3.0f, 6.0f, 1.0f}));
  EXPECT_EQ(target.call(0).args[1], 9u);
  put_floats(kPoint, {5.0f, 3.5f, 6.0f, 1.0f});
  call_this(EntityE14_AimAtPoint, kSelf, kPoint, 9u);
  EXPECT_EQ(aimed[1], 3.5f);
  EXPECT_EQ(ldf32(kPoint + 4), 3.5f);
}

// The cases overlap on purpose: 0x99 and 0x33 both contain the bits of 0x11, yet end in slot 56
// and slot 57 instead of an animation request. This fixes the precedence between the reactions, so
// reordering the checks in the routine would show up here.
TEST_F(ThrowerTest, ContactReactionByFlags) {
  for (uint32_t n : {52u}) slot(n);
  for (uint32_t n : {56u, 57u, 69u, 70u}) slot(n, 4);
  // Replaces the plain fake of slot 69 with one that answers 1; the expected logs go on to slot 70
  // under that answer.
  slot(69, 4).returns(1);
  const struct {
    uint32_t flags;
    V log;
  } cases[] = {{0x99, {"slot56"}},
               {0x44, {"slot52"}},
               {0x33, {"slot69", "slot70", "slot57"}},
               {0x11, {"slot69", "slot70", "Request", "Entry"}},
               {0, {"Request", "Entry"}}};
  for (const auto& k : cases) {
    clear_calls();
    st8(kSelf + 1194, 0xFF);
    EXPECT_EQ(call_this(EntityE14_ReactToContact, kSelf, 0.75f, k.flags), 8);
    EXPECT_EQ(call_log(), k.log) << k.flags;
    if (k.log.back() == "Entry") {
      EXPECT_EQ(ldf32(kSelf + 1212), 0.75f);
    }
    // Any nonzero flags clear bit 4 of the contact byte, 0xFF becoming 0xEF, and zero flags leave
    // it alone.
    EXPECT_EQ(ld8(kSelf + 1194), k.flags == 0 ? 0xFFu : 0xEFu);
  }
}

TEST_F(ThrowerTest, BurstAndBurstEvents) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  slot(86);
  st32(kSelf + 956, 2);
  call_this(EntityE14_Burst, kSelf);
  // Effect first, then the listeners, then slot 86. The event handler below runs the last two in
  // the opposite order.
  EXPECT_EQ(call_log(), (V{"Spawn", "Notify", "slot86"}));
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(std::vector<uint32_t>(notify.call(0).args, notify.call(0).args + 3), (std::vector<uint32_t>{kSelf, 1, 0}));
  EXPECT_EQ(ld32(kSelf + 956), 10u);
  EXPECT_EQ(ld32(kSelf + 944), 0xFFFFFFFFu);
  clear_calls();
  st32(kSelf + 944, 2);
  st32(kSelf + 588, 0x16000016);
  call_this(EntityE14_HandleBurstEvents, kSelf);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_log(), (V{"Spawn"}));
  // Without a model the spawn event does nothing, whereas the finishing event 0x16000020 still
  // runs slot 86, notifies and reports 1.
  no_model();
  clear_calls();
  call_this(EntityE14_HandleBurstEvents, kSelf);
  EXPECT_TRUE(call_log().empty());
  st32(kSelf + 588, 0x16000020);
  call_this(EntityE14_HandleBurstEvents, kSelf);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (V{"slot86", "Notify"}));
  EXPECT_EQ(ld32(kSelf + 944), 0xFFFFFFFFu);
}

TEST_F(ThrowerTest, AnimationEventPicksAndCountsDown) {
  stf32(guest_data::RandomFloatScale, 0.5f);
  st32(guest_data::RandomSeed, 11);
  put_words(kPoint + 12, {0x16000001});
  stf32(kSelf + 592, 3.0f);
  EXPECT_EQ(call_this(EntityE14_ReceiveAnimationEvent, kSelf, kPoint, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  // Two draws are taken from one seed: the first gives the start value, the second the repeat
  // count. Swapping them would change both results.
  uint32_t s1 = next_random_seed(11u), s2 = next_random_seed(s1);
  EXPECT_EQ(ld32(guest_data::RandomSeed), s2);
  EXPECT_EQ(ldf32(kSelf + 1212), static_cast<float>(static_cast<double>(s1 >> 1) * 0.5));
  // The low bit of the second draw gives a count of 1 or 2, never 0.
  EXPECT_EQ(ld32(kSelf + 968), (s2 & 1) + 1);
  EXPECT_EQ(ld32(kSelf + 588), 0x16000001u);
  EXPECT_EQ(ldf32(kSelf + 592), 0.0f);
  // While a count is left, the event only lowers it and sets the start value to 0; the seed must
  // not advance.
  st32(kSelf + 968, 2);
  call_this(EntityE14_ReceiveAnimationEvent, kSelf, kPoint, 0u);
  EXPECT_EQ(ld32(kSelf + 968), 1u);
  EXPECT_EQ(ldf32(kSelf + 1212), 0.0f);
  EXPECT_EQ(ld32(guest_data::RandomSeed), s2);
  // Another event ID is still recorded at +588 but leaves the start value untouched.
  put_words(kPoint + 12, {0x16000005});
  stf32(kSelf + 1212, 4.0f);
  call_this(EntityE14_ReceiveAnimationEvent, kSelf, kPoint, 0u);
  EXPECT_EQ(ld32(kSelf + 588), 0x16000005u);
  EXPECT_EQ(ldf32(kSelf + 1212), 4.0f);
}

TEST_F(ThrowerTest, EffectRecords) {
  std::vector<uint32_t> rec;
  // The 17 words are copied inside the fake, so the checks do not rely on the caller's record
  // outliving the call.
  auto& add = fake(guest_addr::RecordPool_Add, "Add").pops(4).does([&](GuestContext&, const FakeCall& k) {
    rec.clear();
    for (uint32_t i = 0; i < 17; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
  });
  fake(guest_addr::GameObject_GetPointPosition, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 1.0f + static_cast<float>(i));
  });
  stf32(kScene + 220, 0.25f);
  put_floats(kScene + 200, {0.0f, 1.0f, 0.0f, 1.0f});
  call_this(EntityE14_EmitPointEffect, kSelf);
  EXPECT_EQ(add.call(0).ecx, guest_data::RecordPool);
  EXPECT_EQ(rec[0], bits(1.0f));
  EXPECT_EQ(rec[3], bits(4.0f));
  EXPECT_EQ(rec[8], bits(0.0f));
  EXPECT_EQ(rec[9], 0x3EE66667u);
  EXPECT_EQ(rec[10], bits(1.5f));
  EXPECT_EQ(rec[11], bits(0.75f));
  EXPECT_EQ(rec[12], bits(0.25f));
  EXPECT_EQ(rec[13], 0x40C90FDBu);
  EXPECT_EQ(rec[16], 15u);
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  call_this(EntityE14_EmitContactEffect, kSelf);
  // When no attachment answers the query, no record is added and the count stays at the one from
  // the point effect.
  EXPECT_EQ(add.count(), 1u);
  auto& answer = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[1] + 4 * i, 5.0f + static_cast<float>(i));
    g.g_eax = 1;
  });
  call_this(EntityE14_EmitContactEffect, kSelf);
  EXPECT_EQ(query.calls().back().args[0], 0x1000000Eu);
  EXPECT_EQ(answer.call(0).args[0], 0x1000000Eu);
  // The attachment answers (5, 6, 7, 8), but the height is replaced by the scene object's y of
  // 1.0, so the record starts with (5, 1, 7, 8).
  EXPECT_EQ((std::vector<uint32_t>{rec[0], rec[1], rec[2], rec[3]}),
            (std::vector<uint32_t>{bits(5.0f), bits(1.0f), bits(7.0f), bits(8.0f)}));
  EXPECT_EQ(rec[8], bits(5.0f));
  EXPECT_EQ(rec[9], bits(1.0f));
  EXPECT_EQ(rec[13], 0x3EC90FDBu);
  EXPECT_EQ(rec[16], 25u);
}

TEST_F(FamilyTest, ProjectileDestructorPair) {
  auto& base = fake(guest_addr::GameObject_Destruct, "BaseDtor").does([](GuestContext& g, const FakeCall&) {
    // The destructor must restore its own vtable before it enters the base destructor, so the
    // check runs at the moment of that call.
    EXPECT_EQ(ld32(g.g_ecx), guest_data::EntityE13_vtable);
  });
  EXPECT_EQ(call_this(EntityE13_Destruct, kSelf), 0);
  // The base destructor sees the test's own return address, which means it is reached by a jump in
  // tail position and not by a nested call.
  EXPECT_EQ(base.call(0).ret, GuestTest::kTestReturn);
  expect_deleting_dtor(EntityE13_DeletingDestruct, guest_addr::MemFree, kSelf, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(base.count(), 1u);
    EXPECT_EQ(base.call(0).ecx, self);
  });
  call_this(EntityE13_GetDescriptor, kSelf);
  EXPECT_EQ(c.g_eax, guest_data::EntityE13_TypeDescriptor);
}

}  // namespace thrower_test
