/*
 * Runs a motion body's guest routines on hand-laid guest memory and checks the words, floats and
 * calls that result. The fixture constructs a body at kBody and ties it to an owner at kOwner,
 * whose position (+200) and rotation vector (+216) the step changes. Tests set body fields by
 * offset, run a routine and read the fields back, with fakes logging the outside calls. The
 * offsets are the shared state: contact flags +10, push +108, vertical speed +124, gravity +128,
 * accumulators +144 to +207. A derived fixture adds a world and vtable slots for the collision
 * step.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace motion_body_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kQuery = 0x520000;
// The contact array starts 0x1000 bytes past the query, clear of the query fields the tests write,
// which reach +244.
constexpr uint32_t kContacts = 0x521000;

// Gives each test a freshly constructed body with an owner, and float constants set to round
// values so that most expected results are exact and can be compared with EXPECT_EQ.
class MotionBodyTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The base constructor's fake leaves a marker as the vtable word, so a later read of
    // MotionBody_vtable proves that the derived constructor wrote its own after the base call.
    fake(guest_addr::Object2f0a74_ctor, "base").does([](GuestContext& g, const FakeCall& k) {
      st32(k.ecx, 0x11111111u);
      g.g_eax = k.ecx;
    });
    // These constants live in guest memory and the routines read them from there, so a test can
    // overwrite one to change a rule, as the bit-exact tests do with the two factors.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F0A98, 1.0f);   // speed to displacement
    stf32(guest_data::Float_2F0A9C, 2.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.0001f);
    stf32(guest_data::FloatTenth, 0.1f);     // steep
    stf32(guest_data::Float_2F0AF0, 0.5f);   // floor
    // 60 words are 240 bytes, the size of the largest body created here. The non-zero pattern
    // makes a field the constructor leaves unwritten stand out from one it sets to 0.
    guest_fill32(kBody, 0xEEEEEEEEu, 60);
    EXPECT_EQ(call_this(MotionBody_ctor, kBody), 0);
    // The owner pointer is set after construction, because the fill and the constructor both come
    // before it.
    st32(kBody + 4, kOwner);
    put_floats(kOwner + 200, {1.0f, 10.0f, 2.0f, 1.0f});
    put_floats(kOwner + 216, {0.0f, 0.5f, 0.0f, 0.0f});
  }
  float speed() { return ldf32(kBody + 124); }
  // Runs one step. The call helper returns the bytes of stack arguments the routine pops, 0 here,
  // and the step's own answer is in al, expected to be 1.
  void step() {
    EXPECT_EQ(call_this(MotionBody_Step, kBody), 0);
    EXPECT_EQ(c.al(), 1u);
  }
};

TEST_F(MotionBodyTest, ConstructionDefaults) {
  EXPECT_EQ(ld32(kBody), guest_data::MotionBody_vtable);
  // The defaults are compared as bit patterns: 0x3E26E979 is 0.163f, the gravity a step subtracts
  // from the speed, and 0x3F7AE148 is 0.98f.
  EXPECT_EQ(ld32(kBody + 128), 0x3E26E979u);
  EXPECT_EQ(ld32(kBody + 132), 0x3F7AE148u);
  // The shape starts at +12 with four floats; the fifth, at +28, is the radius that contact
  // resolution uses.
  EXPECT_EQ(floats_at(kBody + 12, 5), (std::vector<float>{0, 1, 0, 0, 1}));
  EXPECT_EQ(ld32(kBody + 72), 0u);
  for (uint32_t off = 144; off < 208; off += 4) EXPECT_EQ(ld32(kBody + off), 0u) << off;
  EXPECT_EQ(ld32(kBody + 124), 0u);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x530000);
  EXPECT_EQ(call_std(FloatingMotionBody_Create), 0);
  EXPECT_EQ(c.g_eax, 0x530000u);
  EXPECT_EQ(alloc.call(0).args[0], 208u);
  EXPECT_EQ(ld32(0x530000), guest_data::FloatingMotionBody_vtable);
  // The floating body differs from the plain one in its gravity of 0, so a step leaves its
  // vertical speed without that pull.
  EXPECT_EQ(ld32(0x530000 + 128), 0u);
  // The allocator's fake hands out the same address again, so this body is built over the floating
  // one and the vtable word must change. Its 240 bytes are the base's 208 plus 32 for the target
  // (+208) and smoothed (+224) vectors.
  EXPECT_EQ(call_std(SmoothedMotionBody_Create), 0);
  EXPECT_EQ(alloc.call(1).args[0], 240u);
  EXPECT_EQ(ld32(0x530000), guest_data::SmoothedMotionBody_vtable);
  // A failed allocation must come back as a null result.
  alloc.returns(0);
  EXPECT_EQ(call_std(MotionBody_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The object's first word must hold the base's vtable by the time this check runs, so
  // destruction has to put it back.
  expect_deleting_dtor(SceneComponent_DeletingDtor, guest_addr::MemFree, kBody, [](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::Object2f0a74_vtable);
  });
}

// Each of the three type getters answers its own descriptor record and removes nothing; no two
// answer the same record.
TEST_F(MotionBodyTest, EachTypeGetterAnswersItsOwnDescriptor) {
  const struct {
    void (*getter)();
    uint32_t descriptor;
    const char* name;
  } cases[] = {
      {MotionBody_TypeDescriptorA, guest_data::MotionBody_DescriptorA, "A"},
      {MotionBody_TypeDescriptorB, guest_data::MotionBody_DescriptorB, "B"},
      {MotionBody_TypeDescriptorC, guest_data::MotionBody_DescriptorC, "C"},
  };
  clear_calls();  // the set-up's construction
  for (const auto& k : cases) {
    EXPECT_EQ(call_std(k.getter), 0) << k.name;
    EXPECT_EQ(c.g_eax, k.descriptor) << k.name;
  }
  EXPECT_NE(guest_data::MotionBody_DescriptorA, guest_data::MotionBody_DescriptorB);
  EXPECT_NE(guest_data::MotionBody_DescriptorA, guest_data::MotionBody_DescriptorC);
  EXPECT_NE(guest_data::MotionBody_DescriptorB, guest_data::MotionBody_DescriptorC);
  // An empty log shows that the getters answer without calling a faked routine.
  EXPECT_TRUE(call_log().empty());
}

// One step with round numbers. The accumulators at +144 and +176 sum to (1.5, 0, 1) and gravity
// takes the speed from 0 to -0.5, so (1, 10, 2) becomes (2.5, 9.5, 3). The turn at +160 takes the
// rotation's y from 0.5 to 0.75.
TEST_F(MotionBodyTest, StepMovesByTheAccumulatorsUnderGravity) {
  stf32(kBody + 128, 0.5f);
  put_floats(kBody + 144, {1.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kBody + 176, {0.5f, 0.0f, 1.0f, 0.0f});
  put_floats(kBody + 160, {0.0f, 0.25f, 0.0f, 0.0f});
  // Contact bit 2 is not the floor bit, so gravity still applies.
  st16(kBody + 10, 0x2);
  step();
  EXPECT_EQ(speed(), -0.5f);
  EXPECT_EQ(floats_at(kOwner + 200, 4), (std::vector<float>{2.5f, 9.5f, 3.0f, 1.0f}));
  EXPECT_EQ(ldf32(kOwner + 220), 0.75f);
  // The step keeps the position from before the move at +76.
  EXPECT_EQ(floats_at(kBody + 76, 4), (std::vector<float>{1.0f, 10.0f, 2.0f, 1.0f}));
  // The accumulators hold one step's input: the 64 bytes are cleared after use, or the same move
  // would be applied again next step.
  for (uint32_t off = 144; off < 208; off += 4) EXPECT_EQ(ld32(kBody + off), 0u) << off;
  // The contact flags are copied to +142, where the next step reads them as the previous flags to
  // tell that the body has just left a floor.
  EXPECT_EQ(ld16(kBody + 142), 2u);
}

// One row of the speed table: the control word (+8), the contact flags now (+10) and before
// (+142), the speed and limit going in, and the speed expected after a step. A limit of 0 means no
// limit, as the first row's -4 shows.
struct SpeedCase {
  uint16_t control, contact, prev;
  float speed, limit;
  float after;
};

// The last row fixes the order of gravity and limit: 5 - 0.5 = 4.5 is cut to 2, whereas limiting
// first would give 1.5. The limit works on the magnitude, so -5 becomes -2.
TEST_F(MotionBodyTest, VerticalSpeedRules) {
  const SpeedCase cases[] = {
      {0, 1, 0, -1.0f, 0.0f, -4.0f},     // on a floor and falling: -4, no gravity
      {0, 1, 0, 2.0f, 0.0f, 2.0f},       // on a floor and rising: kept
      {0, 0, 1, -3.0f, 0.0f, -0.5f},     // just left the floor falling: from 0, then gravity
      {2, 1, 1, -3.0f, 0.0f, -3.5f},     // contacts ignored
      {1, 0, 0, -3.0f, 0.0f, -3.0f},     // frozen
      {1, 0, 0, -5.0f, 2.0f, -2.0f},     // frozen but limited
      {0, 0, 0, 5.0f, 2.0f, 2.0f},
  };
  stf32(kBody + 128, 0.5f);
  for (const auto& k : cases) {
    // Each row sets the five fields again, because a step changes the speed and overwrites the
    // previous flags.
    st16(kBody + 8, k.control);
    st16(kBody + 10, k.contact);
    st16(kBody + 142, k.prev);
    stf32(kBody + 124, k.speed);
    stf32(kBody + 136, k.limit);
    step();
    EXPECT_EQ(speed(), k.after) << k.control << " " << k.contact << " " << k.prev << " " << k.speed;
  }
}

TEST_F(MotionBodyTest, JumpSpeedAndPush) {
  stf32(kBody + 128, 2.0f);
  EXPECT_EQ(call_this(SqrtScaledSpeed, kBody, 4.0f), 4);
  EXPECT_EQ(speed(), 4.0f);  // sqrt(4 x 2 x 2)
  // A height of 0 gives a speed of exactly 0 and replaces the 4 left by the call before.
  EXPECT_EQ(call_this(SqrtScaledSpeed, kBody, 0.0f), 4);
  EXPECT_EQ(speed(), 0.0f);
  // The push is added to the owner's position, (1, 10, 2) + (0.5, 1, 0), and the owner's byte at
  // +126 goes from 1 to 0.
  put_floats(kBody + 108, {0.5f, 1.0f, 0.0f, 0.0f});
  st8(kOwner + 126, 1);
  EXPECT_EQ(call_this(MotionBody_ApplyVelocity, kBody), 0);
  EXPECT_EQ(floats_at(kOwner + 200, 4), (std::vector<float>{1.5f, 11.0f, 2.0f, 1.0f}));
  EXPECT_EQ(ld8(kOwner + 126), 0u);
  stf32(guest_data::Float_2F0AA4, 0.0f);
  stf32(guest_data::Float_2F0AA0, 0.5f);
  // The kept height (+80) is 10 while the owner now stands at 11. The check adds bit 1 to the
  // flags and keeps bit 2, hence 3.
  stf32(kBody + 80, 10.0f);
  st16(kBody + 10, 2);
  EXPECT_EQ(call_this(MotionBody_MoveAndCheckRise, kBody), 0);
  EXPECT_EQ(ld16(kBody + 10), 3u);
}

// The fall speed x the step factor stays on the x87 stack for the sum with the accumulated move:
// speed 0.7361 - gravity 0.2046 (stored), then 0.027 + speed x 0.0397. The jump speed's two
// products stay on the stack for the root: sqrt(2.0098 x 0.2251 x 1.1311). Worked out with exact
// fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(MotionBodyTest, StepAndJumpSpeedBitExact) {
  std::vector<float> move;
  // Faking the translate call exposes the move itself. Added to the owner's height of 10 the last
  // bit would be lost, since floats near 10 are spaced 256 times wider than floats near 0.048.
  fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([&](GuestContext&, const FakeCall& k) {
    move = floats_at(k.args[0], 4);
  });
  fake(guest_addr::SceneObject_AddVector216, "Turn").pops(4);
  stf32(guest_data::Float_2F0A98, 0.0397f);
  stf32(guest_data::Float_2F0A9C, 1.1311f);
  struct Case {
    // The control words differ in the x87 precision bits: 0x007F clears them, which selects 24-bit
    // rounding. The expected words for the two settings are one unit in the last place apart.
    uint16_t cw;
    uint32_t move_y, jump;
  } cases[] = {{0x037F, 0x3D450515u, 0x3F3720C1u}, {0x007F, 0x3D450516u, 0x3F3720C2u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The inputs are written again for each control word, because the step clears the accumulator
    // at +148 and the jump routine overwrites the speed.
    stf32(kBody + 128, 0.2046f);
    stf32(kBody + 124, 0.7361f);
    stf32(kBody + 148, 0.027f);
    // Control value 2 makes the step ignore contacts, so flags left by the previous pass cannot
    // alter the speed.
    st16(kBody + 8, 2);
    step();
    EXPECT_EQ(bits(move[1]), k.move_y) << k.cw;
    stf32(kBody + 128, 0.2251f);
    EXPECT_EQ(call_this(SqrtScaledSpeed, kBody, 2.0098f), 4);
    EXPECT_EQ(bits(speed()), k.jump) << k.cw;
  }
}

// The smoothed direction moves an eighth of the way to the target; the difference stays on the
// x87 stack: target (-0.828, 0.6963, -0.2524) from (0.0598, 0.175, 0.4357), worked out with exact
// fractions, each step rounded to 53 or 24 bits and the stores to float. The angles come from the
// smoothed vector.
TEST_F(MotionBodyTest, SmoothedDirectionBitExact) {
  constexpr uint32_t kOut = 0x530000;
  auto& angles = fake(guest_addr::UpAndHeadingToAngles, "Angles");
  stf32(guest_data::FloatEighth, 0.125f);
  put_floats(kBody + 208, {-0.828f, 0.6963f, -0.2524f, 0.0f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> smoothed;
  };
  const Case cases[] = {{0x037F, {0xBD519CE1u, 0x3E75ED29u, 0x3EB30A3Du}},
                        {0x007F, {0xBD519CE0u, 0x3E75ED28u, 0x3EB30A3Eu}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The smoothed vector is updated in place, so it has to start from the same value for each
    // control word.
    put_floats(kBody + 224, {0.0598f, 0.175f, 0.4357f, 0.0f});
    EXPECT_EQ(call_this(SmoothedMotionBody_RotatedDirection, kBody, kOut, 0x3F000000u), 8);
    EXPECT_EQ(c.g_eax, kOut);
    std::vector<uint32_t> got;
    for (float f : floats_at(kBody + 224, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.smoothed) << k.cw;
    EXPECT_EQ(angles.calls().back().args[0], kOut);
    EXPECT_EQ(angles.calls().back().args[1], kBody + 224);
    // The second argument is handed on to the angle routine unchanged, as raw bits.
    EXPECT_EQ(angles.calls().back().args[2], 0x3F000000u);
  }
}

TEST_F(MotionBodyTest, ShapeQueryAndReset) {
  // The fake reports a hit: it writes 2 to byte 43 of the record it is given and returns 1. The
  // segment must then be read into the shape at +12 and the word at +72 set to 1, which the reset
  // clears again.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [](GuestContext& g, const FakeCall& k) {
        st8(k.args[1] + 43, 2);
        g.g_eax = 1;
      });
  auto& segment = fake(guest_addr::Volume_GetSegment, "Segment").pops(4);
  EXPECT_EQ(call_this(MotionBody_ClearFlagsAndQueryShape, kBody), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(query.call(0).args[0], 0x10000004u);
  EXPECT_EQ(query.call(0).args[2], 0x44u);
  EXPECT_EQ(segment.call(0).args[0], kBody + 12);
  EXPECT_EQ(ld32(kBody + 72), 1u);
  EXPECT_EQ(call_this(MotionBody_ResetShape, kBody), 0);
  EXPECT_EQ(ld32(kBody + 72), 0u);
  // Without an owner there is nothing to query, so the count stays at the one call made earlier.
  st32(kBody + 4, 0);
  EXPECT_EQ(call_this(MotionBody_QueryShape, kBody, 0u), 4);
  EXPECT_EQ(query.count(), 1u);
}

TEST_F(MotionBodyTest, ContactsAreClassifiedAndResolved) {
  // Contact 0: a floor under the core (normal up, surface 0.5 below the core): floor, pushed up.
  // Contact 1: a wall facing away from the body: ignored.
  st32(kQuery + 12, kContacts);
  st32(kQuery + 16, 2);
  st32(kQuery + 244, kBody + 12);
  // A contact holds the normal at +0, the core point at +16 and the surface point at +32. The
  // normal's y of 1 is above the floor threshold of 0.5 from the set-up.
  put_floats(kContacts, {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 5.0f, 0.0f, 1.0f, 0.0f, 4.5f, 0.0f, 1.0f});
  const uint32_t kFaces = 0x530000;
  st32(kContacts + 48, kFaces);
  st16(kContacts + 60, 0);
  // Contacts are 68 bytes apart. In this one core minus surface is (-0.5, 0, 0), and its product
  // with the normal (1, 0, 0) is -0.5, so the wall faces away.
  uint32_t c1 = kContacts + 68;
  put_floats(c1, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, 0.0f, 1.0f, 0.5f, 5.0f, 0.0f, 1.0f});
  st32(c1 + 48, kFaces);
  st16(kBody + 10, 0);
  EXPECT_EQ(call_this(MotionBody_ClassifyContacts, kBody, kQuery), 4);
  // The byte at +63 receives the class: 2 for the floor, 3 for the ignored contact. Resolution
  // reads it later, so classifying has to come first.
  EXPECT_EQ(ld8(kContacts + 63), 2u);
  EXPECT_EQ(ld8(c1 + 63), 3u);
  EXPECT_EQ(ld16(kBody + 10), 1u);
  put_floats(kBody + 108, {0.0f, 0.0f, 0.0f, 0.0f});
  stf32(kBody + 28, 1.0f);  // radius 1: penetration 0.5
  // The first of the two passes pushes up by 0.5. The second adds nothing, because the core then
  // stands at 5.5, a full radius above the surface at 4.5.
  EXPECT_EQ(call_this(MotionBody_ResolveContacts, kBody, kQuery, 2u), 8);
  EXPECT_EQ(floats_at(kBody + 108, 4), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f}));
  // With a pass count of 0 the push stays as it was.
  EXPECT_EQ(call_this(MotionBody_ResolveContacts, kBody, kQuery, 0u), 8);
  EXPECT_EQ(ldf32(kBody + 112), 0.5f);
  // A face entry flagged with bit 7 reports the contact through the body's slot 14.
  st8(kFaces + 10, 0x80);
  // The body gets a vtable of its own here, so slot 14 can be faked without touching the shared
  // one.
  const uint32_t kVtable = 0x540000;
  guest_fill32(kVtable, 0, 16);
  st32(kVtable + 4 * 14, 0x5F0000);
  st32(kBody, kVtable);
  auto& notify = fake(0x5F0000, "slot14").pops(4);
  EXPECT_EQ(call_this(MotionBody_ClassifyContacts, kBody, kQuery), 4);
  // Both contacts name the same face array, yet one report is expected, for the floor contact.
  EXPECT_EQ(notify.count(), 1u);
  EXPECT_EQ(notify.call(0).args[0], kContacts);
}

// One push out of a contact of another kind, bit for bit: core (0.7618, 0.9613, 0.0108), surface
// (0.997, -0.3807, -0.8461), push (0.1995, -0.9372, -0.6052), radius 1.5263. The offsets, the
// distance, the penetration, the unit vector and the corrections stay on the x87 stack until the
// push is stored. Worked out with exact fractions, each step rounded to 53 or 24 bits and the
// stores to float.
TEST_F(MotionBodyTest, ResolvePushBitExact) {
  st32(kQuery + 12, kContacts);
  st32(kQuery + 16, 1);
  st32(kQuery + 244, kBody + 12);
  put_floats(kContacts + 16, {0.7618f, 0.9613f, 0.0108f, 1.0f, 0.997f, -0.3807f, -0.8461f, 1.0f});
  // Class 0 is neither floor nor ignored. The contact's normal is not filled in, since the
  // direction comes from the core and surface points.
  st8(kContacts + 63, 0);
  stf32(kBody + 28, 1.5263f);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> push;
  };
  const Case cases[] = {{0x037F, {0x3DF83BF0u, 0xBD4A8F0Bu, 0xBD59F1B0u}},
                        {0x007F, {0x3DF83BF9u, 0xBD4A8F00u, 0xBD59F1A0u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Resolution adds to the push already there, so it is set again before each run.
    put_floats(kBody + 108, {0.1995f, -0.9372f, -0.6052f, 0.0f});
    EXPECT_EQ(call_this(MotionBody_ResolveContacts, kBody, kQuery, 1u), 8);
    std::vector<uint32_t> got;
    for (float f : floats_at(kBody + 108, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.push) << k.cw;
  }
}

}  // namespace motion_body_test

namespace motion_body_test {

TEST_F(MotionBodyTest, VolumeInspectionPicksTheKindsRoutineByCaseRank) {
  const uint32_t kVolume = 0x550000;
  // Kinds 0..5 name bodies 3, 1, 2, 5, 4, 1 (by address): the routines of ranks 2, 0, 1, 4, 3, 0.
  const uint32_t base = guest_addr::Volume_InspectByKind;
  // Ranks count distinct addresses in ascending order: 0x10 box, 0x20 sphere, 0x30 segment, 0x40
  // rectangle, 0x50 capsule. Kinds 1 and 5 share 0x10, and so both reach the box routine.
  const uint32_t bodies[6] = {base + 0x30, base + 0x10, base + 0x20, base + 0x50, base + 0x40, base + 0x10};
  for (uint32_t i = 0; i < 6; ++i) st32(guest_data::Volume_InspectByKind_JumpTable + 4 * i, bodies[i]);
  auto& box = fake(guest_addr::Volume_GetOrientedBox, "box").pops(4);
  auto& sphere = fake(guest_addr::Volume_GetSphere, "sphere").pops(4);
  auto& segment = fake(guest_addr::Volume_GetSegment, "segment").pops(4);
  auto& rect = fake(guest_addr::Volume_GetRectangle, "rect").pops(4);
  auto& capsule = fake(guest_addr::Volume_GetCapsule, "capsule").pops(4);
  const char* want[6] = {"segment", "box", "sphere", "capsule", "rect", "box"};
  (void)box; (void)sphere; (void)segment; (void)rect; (void)capsule;
  for (uint32_t kind = 0; kind < 6; ++kind) {
    clear_calls();
    st8(kVolume + 47, static_cast<uint8_t>(kind));
    EXPECT_EQ(call_std(Volume_InspectByKind, kVolume, 0x77u), 8);
    ASSERT_EQ(call_log().size(), 1u) << kind;
    EXPECT_EQ(call_log()[0], want[kind]) << kind;
  }
  clear_calls();
  // Kind 6 lies past the six table entries: no routine runs, but the two arguments are still
  // popped.
  st8(kVolume + 47, 6);
  EXPECT_EQ(call_std(Volume_InspectByKind, kVolume, 0x77u), 8);
  EXPECT_TRUE(call_log().empty());
}

// The collision step's query: the body's shape at the owner's position (w = 1) under the rotation
// built from the owner's rotation and mode, the body's mask and mode 2; the world gathers the
// contacts, then the body's slots classify (12), resolve in two passes (11) and finish (13).
class MotionBodyCollideTest : public MotionBodyTest {
 protected:
  static constexpr uint32_t kWorld = 0x560000;
  static constexpr uint32_t kSlot11 = 0x1000, kSlot12 = 0x1010, kSlot13 = 0x1020;
  void SetUp() override {
    MotionBodyTest::SetUp();
    st32(guest_data::ActiveAssetManager, kWorld);
    // The step reaches these three routines through the body's vtable, so the fakes are installed
    // by writing their addresses into its slots.
    st32(guest_data::MotionBody_vtable + 4 * 11, kSlot11);
    st32(guest_data::MotionBody_vtable + 4 * 12, kSlot12);
    st32(guest_data::MotionBody_vtable + 4 * 13, kSlot13);
    st8(kOwner + 128, 3);  // rotation mode
    st16(kBody + 140, 0x8421);
    // Push and contact flags start out non-zero, so that the clearing done by the step can be
    // seen.
    put_floats(kBody + 108, {5.0f, 6.0f, 7.0f, 8.0f});
    st16(kBody + 10, 0x7);
    init_ = &fake(guest_addr::ContactQuery_Init, "init");
    rotation_ = &fake(guest_addr::BuildRotationMatrix, "rotation").pops(8);
    bounds_ = &fake(guest_addr::ContactQuery_ComputeBounds, "bounds").pops(8);
    // Copies the query's fields while the call runs, so the checks see the query as the world
    // receives it.
    package_ = &fake(guest_addr::AssetManager_VolumeQueryPackage, "package").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          const uint32_t q = k.args[0];
          at_package_ = floats_at(q + 300, 4);
          shape_ = ld32(q + 244);
          mask_ = ld32(q + 316);
          mode_ = ld32(q + 320);
        });
    objects_ = &fake(guest_addr::AssetManager_VolumeQueryObjects, "objects").pops(8);
    fake(guest_addr::ContactQuery_ProcessInstances, "process");
    // Records the push on entry, to show that it was zeroed before any contact is looked at.
    classify_ = &fake(kSlot12, "classify").pops(4).does([this](GuestContext&, const FakeCall&) {
      push_at_classify_ = floats_at(kBody + 108, 4);
    });
    // Leaves a push with w = 4, so the test can tell that the step clears w after resolving.
    resolve_ = &fake(kSlot11, "resolve").pops(8).does([this](GuestContext&, const FakeCall&) {
      put_floats(kBody + 108, {1.0f, 2.0f, 3.0f, 4.0f});
    });
    fake(kSlot13, "after").pops(4);
    clear_calls();  // the constructor's base call
  }
  FakeGuestFunction *init_ = nullptr, *rotation_ = nullptr, *bounds_ = nullptr, *package_ = nullptr,
                    *objects_ = nullptr, *classify_ = nullptr, *resolve_ = nullptr;
  std::vector<float> at_package_, push_at_classify_;
  uint32_t shape_ = 0, mask_ = 0, mode_ = 0;
};

TEST_F(MotionBodyCollideTest, QueriesTheWorldThenClassifiesAndResolves) {
  // The order matters: the rotation and bounds are ready before the world is asked, and contacts
  // are classified before they are resolved.
  EXPECT_EQ(call_this(MotionBody_Collide, kBody), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"init", "rotation", "bounds", "package", "objects",
                                                  "process", "classify", "resolve", "after"}));
  EXPECT_EQ(ld16(kBody + 10), 0u);  // contact flags cleared first
  const FakeCall& rotation = rotation_->call(0);
  const FakeCall& bounds = bounds_->call(0);
  const uint32_t query = init_->call(0).ecx;
  // The rotation is built inside the query at +252, and the bounds are then computed from that
  // same address.
  EXPECT_EQ(rotation.ecx, query + 252);
  EXPECT_EQ(rotation.args[0], kOwner + 216);
  EXPECT_EQ(rotation.args[1], 3u);
  EXPECT_EQ(bounds.ecx, query);
  EXPECT_EQ(bounds.args[0], query + 252);
  EXPECT_EQ(bounds.args[1], 4u);
  EXPECT_EQ(at_package_, (std::vector<float>{1.0f, 10.0f, 2.0f, 1.0f}));
  EXPECT_EQ(shape_, kBody + 12u);
  // The body's 16-bit mask is widened to 32 bits without sign extension: 0x8421 stays 0x00008421.
  EXPECT_EQ(mask_, 0x8421u);
  EXPECT_EQ(mode_, 2u);
  EXPECT_EQ(package_->call(0).ecx, kWorld);
  const FakeCall& objects = objects_->call(0);
  EXPECT_EQ(objects.ecx, kWorld);
  EXPECT_EQ(objects.args[0], query);
  EXPECT_EQ(objects.args[1], kOwner);
  EXPECT_EQ(push_at_classify_, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(resolve_->call(0).args[0], query);
  EXPECT_EQ(resolve_->call(0).args[1], 2u);
  EXPECT_EQ(classify_->call(0).ecx, kBody);
  EXPECT_EQ(classify_->call(0).args[0], query);
  EXPECT_EQ(floats_at(kBody + 108, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));  // w cleared
}

// With no active world the two gathering calls are skipped, while the rest of the sequence runs in
// the same order.
TEST_F(MotionBodyCollideTest, WithoutAWorldNothingIsCollected) {
  st32(guest_data::ActiveAssetManager, 0);
  EXPECT_EQ(call_this(MotionBody_Collide, kBody), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"init", "rotation", "bounds", "process", "classify",
                                                  "resolve", "after"}));
}

}  // namespace motion_body_test
