/*
 * Checks the spinning striker object by running its guest functions against hand-filled guest
 * memory, with the engine calls replaced by fakes. The fixture lays out the striker, its scene
 * object, its placement node and the active character; each test then sets the fields it needs,
 * calls one function and reads back memory, the result register and the recorded calls. The
 * object's motion kind at +1020 picks between spinning, looking around and swinging, and the flags
 * at +1024 give the turn direction (bit 0) and switch the strike test on (bit 1). The three
 * motions all show up as changes of one yaw angle in the scene object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_8.h"

namespace spin_striker_test {

using namespace entity8_support;
// Guest addresses for the things the tests place themselves. They are kept apart so that a write
// meant for one does not show up in another; kBlock is what the faked allocator hands out.
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kCharacter = 0x760000;
constexpr uint32_t kCharScene = 0x761000;
constexpr uint32_t kCharVtable = 0x762000;
constexpr uint32_t kCharCode = 0x3F4000;
constexpr uint32_t kRecord = 0x763000;

// Most factors set here are powers of two, so the products and sums in the motion tests come out
// exact in binary and can be compared with EXPECT_EQ. The base SetUp runs first, and the values
// may differ from what the constant names suggest: a test depends on the numbers stored here.
class SpinStrikerTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    st32(kObject + 16, kNode);
    put_object(kCharacter, kCharVtable);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    stf32(guest_data::Float_2F0A98, 0.5f);
    stf32(guest_data::SpinStrikerSpinFactor, 0.25f);
    stf32(guest_data::SpinStrikerTwitchStep, 0.125f);
    stf32(guest_data::Float_2FCE58, 0.5f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::BaseOverFrameRate, 10.0f);
    // With F2 = 1, F1 = 2 and F3 = 1, the swing speed before clamping is 2 x sin(frames) + 1,
    // which goes past both ends of the range 0..1.
    stf32(guest_data::FloatHundredth, 1.0f);  // F2
    stf32(guest_data::Float_2F1A44, 2.0f);    // F1
    stf32(guest_data::Float_2F7754, 1.0f);    // F3
    stf32(guest_data::SpinStrikerSwingFactor, 0.5f);
    // The strike range: the update tests treat a distance of 7.5 as inside and exactly 8.0 as
    // outside.
    stf32(guest_data::Float_307ECC, 8.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatOne, 1.0f);
  }
  float yaw() { return ldf32(kScene + 220); }
};

// Both entry points must behave alike. The 1052 bytes asked for just cover the last word used by
// the look-around, at +1048.
TEST_F(SpinStrikerTest, CreatorAndDescriptor) {
  for (GuestFn fn : {SpinStrikerObject_Create, SpinStrikerObject_CreateAlias}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    auto& ctor = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
    call_std(fn);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1052u);
    EXPECT_EQ(ctor.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), guest_data::SpinStrikerObject_vtable);
    // From here the allocation fails; the creator must return the null instead of building an
    // object on it.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    call_std(fn);
    EXPECT_EQ(c.g_eax, 0u);
  }
  call_this(SpinStrikerObject_GetTypeDescriptor, 0u);
  EXPECT_EQ(c.g_eax, guest_data::SpinStrikerObject_TypeDescriptor);
}

TEST_F(SpinStrikerTest, SetupTakesThePlacementAndPreparesTheLookAround) {
  // Words from +36 of the node: flags 3 go to +1024, motion kind 1 (at +52) to +1020, and the
  // float 20.0 (at +56, written as its bits) to +1028 as the speed.
  put_words(kNode + 36, {0x3, 0, 0, 0, 1, 0x41A00000u});
  stf32(kScene + 220, 0.75f);
  auto& model = fake(guest_addr::CreateModelForObject, "CreateModel").pops(4);
  auto& group = fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  EXPECT_EQ(call_this(SpinStrikerObject_Setup, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(model.call(0).ecx, kScene);
  EXPECT_EQ(model.call(0).args[0], kNode);
  EXPECT_EQ(ld32(kObject + 1024), 3u);
  EXPECT_EQ(ld32(kObject + 1020), 1u);
  EXPECT_EQ(ldf32(kObject + 1028), 20.0f);
  // The yaw at setup is kept twice. The copy at +1036 is the target that the look-around later
  // moves by half a turn.
  EXPECT_EQ(ldf32(kObject + 1032), 0.75f);
  EXPECT_EQ(ldf32(kObject + 1036), 0.75f);
  EXPECT_EQ(ld32(kObject + 1040), 0u);
  EXPECT_EQ(ldf32(kObject + 1044), 180.0f);
  EXPECT_EQ(group.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(group.call(0).args[1], 3u);
}

TEST_F(SpinStrikerTest, SetupWithoutPlacementSpinsAtThirty) {
  st32(kObject + 16, 0);
  // Junk values, so that the zeros and the default speed expected below can only come from the
  // setup writing them.
  put_words(kObject + 1020, {9, 9, 9});
  st32(kObject + 1044, 0x77);
  auto& model = fake(guest_addr::CreateModelForObject, "CreateModel").pops(4);
  fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  call_this(SpinStrikerObject_Setup, kObject);
  EXPECT_EQ(model.count(), 0u);
  EXPECT_EQ(ld32(kObject + 1020), 0u);
  EXPECT_EQ(ld32(kObject + 1024), 0u);
  EXPECT_EQ(ldf32(kObject + 1028), 30.0f);
  EXPECT_EQ(ld32(kObject + 1044), 0x77u);  // not a look-around: no timer
}

// Only bit 1 is added to the record's word: 0x41 becomes 0x43, and the bits already there survive.
// The 4 is the size of the one stack argument the function pops.
TEST_F(SpinStrikerTest, HandleRecordMarksTheReaction) {
  st32(kRecord + 60, 0x41);
  EXPECT_EQ(call_this(SpinStrikerObject_HandleRecord, kObject, kRecord), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kRecord + 60), 0x43u);
}

// Bit 0 of the flags reverses the turn: from yaw 1.0 the step of 3.75 gives 4.75 or -2.75. The sum
// is stored as it is, not wrapped into a circle.
TEST_F(SpinStrikerTest, SpinTurnsBySpeedTimesBothFactors) {
  for (uint32_t flags : {0u, 1u}) {
    st32(kObject + 1024, flags);
    stf32(kObject + 1028, 30.0f);
    stf32(kScene + 220, 1.0f);
    // Starts at 1 because a turn has to clear this byte; the same is checked for the turning phase
    // of the look-around.
    st8(kScene + 126, 1);
    call_this(SpinStrikerObject_Spin, kObject);
    EXPECT_EQ(yaw(), flags ? -2.75f : 4.75f);  // step 30 x 0.5 x 0.25 = 3.75
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
}

// Walks the phases at +1040: 0 waits on the timer at +1044, 1 twitches, 2 turns to the target. The
// count at +1048 starts at 5 but gives four twitches, because the last wait ends the phase instead
// of turning.
TEST_F(SpinStrikerTest, LookAroundWaitsTwitchesFourTimesThenTurns) {
  st32(kObject + 1024, 0);
  st32(kObject + 1040, 0);
  stf32(kObject + 1044, 20.0f);
  stf32(kObject + 1036, 0.5f);
  stf32(kScene + 220, 0.5f);
  // Hands the angle back unchanged, so the target can be checked as a plain sum.
  fake(guest_addr::WrapAngle, "WrapAngle").does([](GuestContext& g, const FakeCall& f) { g.fpush(f.arg_f32(0)); });
  call_this(SpinStrikerObject_LookAround, kObject);  // 20 -> 10
  EXPECT_EQ(ld32(kObject + 1040), 0u);
  call_this(SpinStrikerObject_LookAround, kObject);  // 10 -> 0: twitching
  EXPECT_EQ(ld32(kObject + 1040), 1u);
  EXPECT_EQ(ld32(kObject + 1048), 5u);
  EXPECT_EQ(ldf32(kObject + 1044), 30.0f);
  int twitches = 0;
  // At 10 a call a wait of 30 lasts three calls, so 15 calls leave room for five such waits. The
  // bound also keeps the test from hanging if the phase never changes.
  for (int i = 0; i < 15 && ld32(kObject + 1040) == 1; ++i) {
    float before = yaw();
    call_this(SpinStrikerObject_LookAround, kObject);
    if (yaw() != before) {
      ++twitches;
      EXPECT_EQ(yaw(), before - 0.125f);  // flag bit 0 clear: the twitch turns the minus way
    }
  }
  EXPECT_EQ(twitches, 4);
  EXPECT_EQ(ld32(kObject + 1040), 2u);
  // Four twitches of 0.125 have brought the yaw from 0.5 down to 0, so 0.5 + pi shows that the
  // half turn is added to the stored target and not to the current yaw.
  EXPECT_EQ(ldf32(kObject + 1036), static_cast<float>(0.5f + std::numbers::pi_v<float>));
}

// A step of 0.5 is taken only if it brings the yaw strictly closer to the target. Otherwise the
// yaw is set to the target itself, which keeps it from swinging back and forth around it.
TEST_F(SpinStrikerTest, TurningStepsWhileCloserThenSnaps) {
  // Plain subtraction without wrapping, so the distances in the cases can be worked out by hand.
  fake(guest_addr::AngleDifference, "AngleDifference").does([](GuestContext& g, const FakeCall& f) {
    g.fpush(static_cast<double>(f.arg_f32(0)) - static_cast<double>(f.arg_f32(1)));
  });
  struct Case {
    uint32_t flags;
    float yaw, target;
    float yaw_out;
    uint32_t phase_out;
  } cases[] = {
      {0, 0.0f, 2.0f, 0.5f, 2},   // |1.5| < |2|: one step
      {0, 1.75f, 2.0f, 2.0f, 0},  // |0.25| not below |0.25|: snap
      {1, 0.0f, 2.0f, 2.0f, 0},   // the step goes away: snap at once
      {1, 3.0f, 2.0f, 2.5f, 2},
  };
  for (const auto& k : cases) {
    st32(kObject + 1024, k.flags);
    st32(kObject + 1040, 2);
    stf32(kObject + 1044, 5.0f);
    stf32(kObject + 1036, k.target);
    stf32(kScene + 220, k.yaw);
    st8(kScene + 126, 1);
    call_this(SpinStrikerObject_LookAround, kObject);
    EXPECT_EQ(yaw(), k.yaw_out) << k.yaw;
    EXPECT_EQ(ld32(kObject + 1040), k.phase_out);
    // Snapping ends the cycle: the phase returns to 0 and the wait is reset to 180. While still
    // turning, the timer keeps the 5.0 put there above.
    EXPECT_EQ(ldf32(kObject + 1044), k.phase_out == 0 ? 180.0f : 5.0f);
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
}

// The step is the clamped speed times the swing factor 0.5, so at 4 frames the striker stands
// still rather than swinging backwards.
TEST_F(SpinStrikerTest, SwingSpeedPulsesWithTheFrameCounter) {
  struct Case {
    int32_t frames;
    float step;
  } cases[] = {{0, 0.5f}, {1, 0.5f}, {4, 0.0f}};  // v = 1, clamped 2.68 -> 1, -0.51 -> 0
  for (const auto& k : cases) {
    st32(guest_data::SteppedFrameCount, static_cast<uint32_t>(k.frames));
    st32(kObject + 1024, 0);
    stf32(kScene + 220, 1.0f);
    call_this(SpinStrikerObject_Swing, kObject);
    EXPECT_EQ(yaw(), 1.0f + k.step) << k.frames;
  }
}

// Spin: yaw 2.9 + 30.7 x 0.37 x 0.17. Swing: n = 50000017 frames (beyond 24 bits) times
// F2 = 1e-8 in one rounding, v = -0.7 x sin(that) + 1.3, yaw 1.3 + v x 0.53. Expected bits with
// each step rounded once by the control word (the sine of the C library), worked out apart with
// exact fractions.
TEST_F(SpinStrikerTest, SpinAndSwingAtBothPrecisions) {
  // The control word sets the x87 precision: 0x037F rounds to 64 mantissa bits, 0x007F to 24. The
  // results differ in the last bit only, so they are compared as raw words.
  const struct {
    uint16_t cw;
    uint32_t spin, swing;
  } cases[] = {{0x037F, 0x409A97CD, 0x3FE7D335}, {0x007F, 0x409A97CC, 0x3FE7D334}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    stf32(guest_data::Float_2F0A98, 0.37f);
    stf32(guest_data::SpinStrikerSpinFactor, 0.17f);
    st32(kObject + 1024, 0);
    stf32(kObject + 1028, 30.7f);
    stf32(kScene + 220, 2.9f);
    call_this(SpinStrikerObject_Spin, kObject);
    EXPECT_EQ(ld32(kScene + 220), k.spin);
    st32(guest_data::SteppedFrameCount, 50000017u);
    // The sine's argument is about 0.5, so v is about 1.3 - 0.7 x 0.48 = 0.96. That lies inside
    // 0..1, and the clamp does not hide the rounding.
    stf32(guest_data::FloatHundredth, 1e-8f);
    stf32(guest_data::Float_2F1A44, -0.7f);
    stf32(guest_data::Float_2F7754, 1.3f);
    stf32(guest_data::SpinStrikerSwingFactor, 0.53f);
    stf32(kScene + 220, 1.3f);
    call_this(SpinStrikerObject_Swing, kObject);
    EXPECT_EQ(ld32(kScene + 220), k.swing);
  }
}

// The hit goes to slot 122 of the character with 14 words (56 bytes): three integers, the
// striker's position in words 3 to 6, the push in 7 to 10, then three more that the next test
// reads.
TEST_F(SpinStrikerTest, StrikePushesTheCharacterAway) {
  put_floats(kScene + 200, {2.0f, 1.0f, 3.0f, 1.0f});
  put_floats(kCharScene + 200, {2.0f, 0.0f, 4.0f, 1.0f});  // straight ahead in z
  slot_fake(32, "slot32").returns(0x5A);
  std::vector<float> push;
  auto& hit = slot_fake(122, "hit", kCharVtable, kCharCode).pops(56).does([&](GuestContext& g, const FakeCall&) {
    // The push runs past the eight words a FakeCall records, so it is read from the guest stack
    // while the call is still active; the first 4 skips the return address.
    for (int i = 0; i < 4; ++i) push.push_back(ldf32(g.g_esp + 4 + 4 * (7 + i)));
  });
  call_this(SpinStrikerObject_StrikeCharacter, kObject);
  ASSERT_EQ(hit.count(), 1u);
  const FakeCall& k = hit.call(0);
  EXPECT_EQ(k.ecx, kCharacter);
  EXPECT_EQ(k.args[0], 32u);
  EXPECT_EQ(k.args[1], 0u);
  EXPECT_EQ(k.args[2], 1u);
  EXPECT_EQ(k.arg_f32(3), 2.0f);
  EXPECT_EQ(k.arg_f32(4), 1.0f);
  EXPECT_EQ(k.arg_f32(5), 3.0f);
  EXPECT_EQ(k.arg_f32(6), 1.0f);
  // a = atan2(0, 1) + pi: push (1 - 3 sin a, 0, 1 - 3 cos a, 0) = (1, 0, 4, 0).
  ASSERT_EQ(push.size(), 4u);
  // The sine of pi rounded to a float is not quite zero, hence the tolerance for x; the cosine
  // gives -1, so z can be compared exactly.
  EXPECT_NEAR(push[0], 1.0f, 1e-6);
  EXPECT_EQ(push[1], 0.0f);
  EXPECT_EQ(push[2], 4.0f);
  EXPECT_EQ(push[3], 0.0f);
}

TEST_F(SpinStrikerTest, StrikeArgumentsPastTheEightRecordedWords) {
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kCharScene + 200, {1.0f, 0.0f, 0.0f, 1.0f});
  slot_fake(32, "slot32").returns(0x5A);
  uint32_t tail[4] = {};
  slot_fake(122, "hit", kCharVtable, kCharCode).pops(56).does([&](GuestContext& g, const FakeCall&) {
    for (int i = 0; i < 4; ++i) tail[i] = ld32(g.g_esp + 4 + 4 * (10 + i));
  });
  call_this(SpinStrikerObject_StrikeCharacter, kObject);
  EXPECT_EQ(tail[0], 0u);  // push w
  float strength;
  // The strength travels as a float in an integer word, so its bits are copied rather than
  // converted.
  std::memcpy(&strength, &tail[1], 4);
  EXPECT_EQ(strength, 10.0f);
  EXPECT_EQ(tail[2], 0x5Au);
  EXPECT_EQ(tail[3], 0u);
}

// Three points are found and the fourth query returns 0, which ends the search. The second point
// misses, which leaves two hits. A speed of 0 keeps the spin from moving anything.
TEST_F(SpinStrikerTest, UpdateStrikesOncePerTouchingPointThenMoves) {
  st32(kObject + 1024, 0x2);
  st32(kObject + 1020, 0);
  stf32(kObject + 1028, 0.0f);
  auto& dist = fake(guest_addr::Distance3D, "Distance3D").returns_st0(7.5);
  int query = 0;
  auto& q = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([&](GuestContext& g, const FakeCall& f) {
    ++query;
    put_floats(f.args[1], {float(query), 2.0f, 3.0f, 1.0f});
    // The size of the found point lies at +32 of the query's answer and must arrive at +16 of the
    // sphere passed to the touch test.
    stf32(f.args[1] + 32, 0.5f);
    g.g_eax = query <= 3 ? 0x100u + query : 0u;
  });
  auto& touch = fake(guest_addr::ActiveCharacter_TouchesSphere, "Touches").does([](GuestContext& g, const FakeCall& f) {
    EXPECT_EQ(ldf32(f.args[0] + 16), 0.5f);
    g.set_al(ldf32(f.args[0]) != 2.0f ? 1 : 0);  // the second point misses
  });
  slot_fake(32, "slot32");
  auto& hit = slot_fake(122, "hit", kCharVtable, kCharCode).pops(56);
  EXPECT_EQ(call_this(SpinStrikerObject_Update, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(dist.call(0).args[0], kScene + 200);
  EXPECT_EQ(dist.call(0).args[1], kCharScene + 200);
  ASSERT_EQ(q.count(), 4u);
  EXPECT_EQ(q.call(0).args[0], 0x1000000Eu);
  EXPECT_EQ(q.call(0).args[2], 0u);
  EXPECT_EQ(q.call(0).args[3], 0u);
  EXPECT_EQ(q.call(1).args[3], 0x101u);  // the previous answer continues the search
  EXPECT_EQ(touch.count(), 3u);
  EXPECT_EQ(hit.count(), 2u);
}

// The first three cases each break one condition: distance not below 8, strike flag clear, no
// active character. The last meets them all, and its single empty answer stops the search.
TEST_F(SpinStrikerTest, UpdateSkipsTheStrikeTestOutOfRangeOrWithoutTheFlag) {
  struct Case {
    uint32_t flags;
    double d;
    uint32_t character;
    size_t queries;
  } cases[] = {{0x2, 8.0, kCharacter, 0}, {0x0, 1.0, kCharacter, 0}, {0x2, 1.0, 0, 0}, {0x2, 1.0, kCharacter, 1}};
  for (const auto& k : cases) {
    st32(kObject + 1024, k.flags);
    st32(kObject + 1020, 7);  // no motion
    st32(guest_data::ActiveCharacter, k.character);
    fake(guest_addr::Distance3D, "Distance3D").returns_st0(k.d);
    auto& q = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
    call_this(SpinStrikerObject_Update, kObject);
    EXPECT_EQ(q.count(), k.queries);
  }
}

TEST_F(SpinStrikerTest, UpdateRunsTheMotionOfItsKind) {
  st32(kObject + 1024, 0);
  stf32(kObject + 1028, 30.0f);
  st32(guest_data::SteppedFrameCount, 0);
  st32(kObject + 1040, 7);  // a look-around in no phase does nothing
  // Kind 0 spins by 3.75, kind 1 does nothing in phase 7, kind 2 swings by 0.5 at frame 0, and
  // kind 3 has no motion.
  const float after[] = {4.75f, 1.0f, 1.5f, 1.0f};
  for (uint32_t motion = 0; motion < 4; ++motion) {
    st32(kObject + 1020, motion);
    stf32(kScene + 220, 1.0f);
    call_this(SpinStrikerObject_Update, kObject);
    EXPECT_EQ(yaw(), after[motion]) << motion;
  }
}

}  // namespace spin_striker_test
