/*
 * Tests the per-frame update and states 24 to 28 of a path-bound object, one frame at a time. The
 * fixture fills guest memory with an object, a scene node, the jump table and the constants, and
 * puts fakes in place of the functions that move or turn the object. A test sets the fields that a
 * state reads, runs a frame and checks EAX, the call log and the fields written. Memory carries
 * over between frames of one test, so later checks often build on earlier ones. Two tests compare
 * bit patterns to pin the x87 rounding.
 */
#include <cmath>
#include <map>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_3.h"

namespace path_bound_high_states_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kChr = 0x550000;
constexpr uint32_t kChrScene = 0x560000;
constexpr uint32_t kSlotBase = 0x1000;  // slot n of the test's vtable: a fake at kSlotBase + 16 n

class HighStatesTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // Each entry gets its own address, for instance slot 43 at 0x1000 + 16 * 43 = 0x12B0, so the
    // log shows which slot was called.
    for (uint32_t i = 0; i < 140; ++i) st32(kVtable + 4 * i, kSlotBase + 16 * i);
    // Slot 43 is called by the update on each frame, 71 by the drift when its hit flag is set, and
    // 72 and 130 by the pause.
    for (uint32_t n : {43u, 71u, 72u, 130u}) slot_[n] = &fake(kSlotBase + 16 * n, "Slot" + std::to_string(n));
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // Only the address matters, since the projection that receives it is a fake.
    st32(kObj + 1224, 0x570000);
    // The dispatcher compares table entries with these same offsets. An entry that matches none of
    // them would be jumped to instead of reaching a helper.
    put_words(guest_data::PathBound_UpdateStates24To28_JumpTable,
              {guest_addr::PathBound_UpdateStates24To28 + 0x1D, guest_addr::PathBound_UpdateStates24To28 + 0xFA,
               guest_addr::PathBound_UpdateStates24To28 + 0x155, guest_addr::PathBound_UpdateStates24To28 + 0x32A,
               guest_addr::PathBound_UpdateStates24To28 + 0x426});
    put_floats(kScene + 200, {10.0f, 2.0f, 20.0f, 1.0f});
    // Most of these are round test values that do not match their names: FloatTwoPi is 6,
    // FloatHalfPi 1.5 and FloatTenth 0.5. Expected results can then be worked out by hand, and
    // they change if a value here does.
    put_floats(guest_data::Float_2F0AF0, {0.5f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::Float_2F1A40, {2.0f});
    put_floats(guest_data::FrameRateF, {60.0f});
    put_floats(guest_data::FloatFour, {4.0f});
    put_floats(guest_data::FloatTwoPi, {6.0f});
    put_floats(guest_data::FloatTenth, {0.5f});
    put_floats(guest_data::Float_328DC4, {2.0f});
    put_floats(guest_data::Float_30C750, {0.25f});
    put_floats(guest_data::FloatHalfPi, {1.5f});
    put_floats(guest_data::Float_2F7768, {0.4f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    project_ = &fake(guest_addr::PathAsset_ProjectPosition, "Project").pops(12);
    set_pos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does([this](GuestContext&, const FakeCall& k) {
      // Copied during the call, because the argument points to a local of the drift that is gone
      // once the frame ends.
      moved_ = floats_at(k.args[0], 4);
    });
    // The zero on the x87 stack is there for the caller to pop. The fake sets x to 11 instead of
    // adding 1, so a test that needs another move has to put the position back.
    step_ = &fake(guest_addr::Object_StepPositionTowards, "Step").returns_st0(0.0).does([](GuestContext&, const FakeCall&) {
      stf32(kScene + 200, 11.0f);  // the step moves the object +1 in x
    });
    circle_ = &fake(guest_addr::OffsetPointByAngle, "Circle");
    face_ = &fake(guest_addr::Object_EaseRotationY, "Face");
  }
  uint32_t run(uint32_t state) {
    // Clears the log first, so counts and logs cover this frame alone, while the object's fields
    // keep what earlier frames wrote.
    clear_calls();
    st32(kObj + 956, state);
    EXPECT_EQ(call_this(PathBound_UpdateStates24To28, kObj), 0);
    return c.g_eax;
  }
  std::map<uint32_t, FakeGuestFunction*> slot_;
  std::vector<float> moved_;
  FakeGuestFunction *project_, *set_pos_, *step_, *circle_, *face_;
};

TEST_F(HighStatesTest, UpdateDispatchesByState) {
  auto& axes = fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  auto& low = fake(guest_addr::PathBound_UpdateStates9To21, "Low");
  // The idle flag stops the update before its first call, so the log stays empty and the answer is
  // -1.
  st32(kObj + 952, 0x20000);
  EXPECT_EQ(call_this(PathBoundVariant_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 952, 0);
  st32(kObj + 956, 17);
  // A value other than zero, so the check below proves that state 17 cleared it.
  put_floats(kObj + 1256, {3.0f});
  call_this(PathBoundVariant_Update, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes", "Slot43", "Low"}));
  EXPECT_EQ(axes.calls().back().args[0], kObj + 1020);
  EXPECT_EQ(ldf32(kObj + 1256), 0.0f);
  EXPECT_EQ(low.calls().back().ecx, kObj);
  clear_calls();
  // State 28 goes to the high states. The flags are zero here, so nothing is granted, yet the
  // answer is still -1.
  st32(kObj + 956, 28);
  call_this(PathBoundVariant_Update, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(low.count(), 0u);
}

TEST_F(HighStatesTest, DriftAlongThePath) {
  put_floats(kObj + 740, {1.0f, 0.0f, -2.0f, 0.0f});
  // This event ends the drift: the state becomes 25, and the empty log shows that the object was
  // not moved.
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(run(24), 2u);
  EXPECT_EQ(ld32(kObj + 956), 25u);
  EXPECT_TRUE(call_log().empty());
  // This event halves the drift, from (1, -2) to (0.5, -1), before it is added to (10, 20). That
  // gives the (10.5, 19) expected below.
  st32(kObj + 588, 0x1600001A);
  run(24);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{0.5f, 0.0f, -1.0f, 0.0f}));
  EXPECT_EQ(moved_, (std::vector<float>{10.5f, 2.0f, 19.0f, 1.0f}));
  EXPECT_EQ(project_->calls().back().ecx, 0x570000u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Project", "SetPosition"}));
  // Sets the bit that asks for the hook. The event is zero by now, so this frame does not halve
  // the drift again.
  st8(kObj + 608, 0x08);
  run(24);
  EXPECT_EQ(call_log().back(), "Slot71");
}

TEST_F(HighStatesTest, PauseSetsTheFrameCount) {
  // The count follows from this draw: (1 + 0.5) * 2 * 60 = 180.
  draws({0.5});
  EXPECT_EQ(run(25), 2u);
  EXPECT_EQ(calls_without_draws(), (std::vector<std::string>{"Slot72", "Slot130"}));
  EXPECT_EQ(ld32(kObj + 968), 180u);
  EXPECT_EQ(ld32(kObj + 956), 26u);
}

TEST_F(HighStatesTest, RoamingAndTheReaction) {
  auto& dist = fake(guest_addr::DistanceSquaredXZ, "Distance").returns_st0(5.0);
  // Writes only the y of the result, the one part that the lift is worked out from.
  auto& ground = fake(guest_addr::FindGroundBelowPoint, "Ground").does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[4] + 4, 0.5f);
  });
  st32(guest_data::CurrentThirteenModeObject, kChr);
  st32(kChr + 4, kChrScene);
  st32(guest_data::ActiveCharacterSceneObject, kChrScene);
  put_floats(kChrScene + 200, {10.0f, 0.0f, 24.0f, 1.0f});
  // The flag that lets the object react. Without it the distance is not even measured, as the end
  // of this test shows.
  st32(kObj + 952, 0x4);
  st32(kObj + 968, 5);
  put_floats(kObj + 1212, {1.0f});
  put_floats(kObj + 1200, {0.5f});
  st32(guest_data::GameStateFrameCounter, 2);
  EXPECT_EQ(run(26), 2u);  // out of range (5 > 4): roam
  EXPECT_EQ(dist.calls().back().args[1], kChrScene + 200);
  EXPECT_EQ(ldf32(kObj + 1212), 1.5f);  // 1 + (2 - 1) x 0.5
  EXPECT_EQ(step_->calls().back().arg_f32(2), 1.5f);
  EXPECT_EQ(circle_->count(), 0u);  // even counter
  EXPECT_EQ(ld32(kObj + 968), 4u);
  // The object went from x = 10 to 11 with z unchanged, so old minus new is (-1, 0).
  EXPECT_FLOAT_EQ(face_->calls().back().arg_f32(1), static_cast<float>(std::atan2(-1.0, 0.0)));
  EXPECT_EQ(face_->calls().back().arg_f32(2), 5.0f);
  // Odd counter: the target circles the home point; the count runs out: the home point moves.
  st32(guest_data::GameStateFrameCounter, -3);
  // A count of 1 reaches zero in this frame, so the anchor moves and a new leg is drawn.
  st32(kObj + 968, 1);
  put_floats(kObj + 1192, {1.0f});
  int_draws({9});
  run(26);
  ASSERT_EQ(circle_->count(), 2u);
  // The first call places the target round the anchor at angle 0.5 + 0.25 = 0.75. The second moves
  // the anchor round the home position at 1 + 1.5 = 2.5. In this order the target still uses the
  // old anchor.
  EXPECT_EQ(circle_->calls()[0].args[0], kObj + 1172);
  EXPECT_EQ(circle_->calls()[0].args[1], kObj + 740);
  EXPECT_EQ(circle_->calls()[0].arg_f32(2), 0.75f);
  EXPECT_EQ(circle_->calls()[0].arg_f32(3), 1.5f);
  EXPECT_EQ(circle_->calls()[1].args[0], kObj + 672);
  EXPECT_EQ(circle_->calls()[1].args[1], kObj + 1172);
  EXPECT_EQ(circle_->calls()[1].arg_f32(2), 2.5f);
  EXPECT_EQ(ld32(kObj + 968), 540u);  // (9 mod 7 + 7) x 60
  // Within reach: flight.
  dist.returns_st0(4.0);
  // The faked step has moved x to 11, so the starting position is put back for the angle check.
  put_floats(kScene + 200, {10.0f, 2.0f, 20.0f, 1.0f});
  run(26);
  EXPECT_EQ(ld32(kObj + 956), 27u);
  EXPECT_EQ(ground.calls().back().arg_f32(0), 10.0f);
  EXPECT_EQ(ldf32(kObj + 1244), 1.5f);  // 2 - 0.5
  // The character lies straight ahead in z, from 20 to 24, so the angle is atan2(0, 4) = 0 plus
  // the 6 that stands in for a full turn.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1192), static_cast<float>(std::atan2(0.0, 4.0) + 6.0));
  // The frame that switches to flight does not move the object.
  EXPECT_EQ(step_->count(), 0u);
  // Without the reaction flag it keeps roaming.
  st32(kObj + 952, 0);
  run(26);
  EXPECT_EQ(dist.count(), 0u);
  EXPECT_EQ(step_->count(), 1u);
}

// Roaming bit for bit: the step -3.94 + (7.61 - -3.94) x 0.65 keeps its difference and product
// on the x87 stack until it is stored; the object moves from (7.52, -4.55) to (2.64, 1.78) and
// faces the way it came, the differences kept for the arc tangent. Worked out with exact
// fractions, each step rounded to 53 or 24 bits by the control word (atan2 of the C library), the
// stores to float.
TEST_F(HighStatesTest, RoamStepAndFacingBitExact) {
  put_floats(guest_data::Float_328DC4, {7.61f});
  put_floats(guest_data::FloatTenth, {0.65f});
  step_->does([this](GuestContext&, const FakeCall&) { put_floats(kScene + 200, {2.64f, 2.0f, 1.78f, 1.0f}); });
  st32(kObj + 952, 0);
  st32(guest_data::GameStateFrameCounter, 2);
  struct Case {
    uint16_t cw;
    uint32_t step, yaw;
  } cases[] = {{0x037F, 0x406451EBu, 0x401F0771u}, {0x007F, 0x406451EAu, 0x401F0770u}};
  // A frame changes the count, the step and the position, so all three are set again to give both
  // control words the same input. The expected results differ in the last bit only.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kObj + 968, 5);
    put_floats(kObj + 1212, {-3.94f});
    put_floats(kScene + 200, {7.52f, 2.0f, -4.55f, 1.0f});
    run(26);
    EXPECT_EQ(bits(ldf32(kObj + 1212)), k.step) << k.cw;
    EXPECT_EQ(bits(face_->calls().back().arg_f32(1)), k.yaw) << k.cw;
  }
}

// The flight's angle bit for bit: from (4.44, 3.88) away from the character at (1.18, 0.15), the
// differences kept for the arc tangent, whose sum with 2 pi is stored. Worked out with exact
// fractions, each step rounded to 53 or 24 bits by the control word (atan2 of the C library).
TEST_F(HighStatesTest, FlightAngleBitExact) {
  fake(guest_addr::DistanceSquaredXZ, "Distance").returns_st0(4.0);
  fake(guest_addr::FindGroundBelowPoint, "Ground");
  // The fixture's 6 would give another sum, so this test needs the real float value of a full
  // turn.
  put_floats(guest_data::FloatTwoPi, {6.2831855f});
  st32(guest_data::CurrentThirteenModeObject, kChr);
  st32(kChr + 4, kChrScene);
  st32(guest_data::ActiveCharacterSceneObject, kChrScene);
  put_floats(kChrScene + 200, {1.18f, 0.0f, 0.15f, 1.0f});
  st32(kObj + 952, 0x4);
  struct Case {
    uint16_t cw;
    uint32_t angle;
  } cases[] = {{0x037F, 0x407707D5u}, {0x007F, 0x407707D6u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {4.44f, 2.0f, 3.88f, 1.0f});
    run(26);
    EXPECT_EQ(ld32(kObj + 956), 27u);
    EXPECT_EQ(bits(ldf32(kObj + 1192)), k.angle) << k.cw;
  }
}

TEST_F(HighStatesTest, FlightClampsTheLift) {
  st32(guest_data::ActiveCharacterSceneObject, kChrScene);
  put_floats(kChrScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kObj + 1244, {1.0f});
  // One odd frame adds 0.25 and brings the angle to 0, where sine is 0 and cosine 1, so the target
  // is easy to state.
  put_floats(kObj + 1192, {-0.25f});
  st32(guest_data::GameStateFrameCounter, 1);
  EXPECT_EQ(run(27), 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1244), 1.4f);
  EXPECT_EQ(ease_float_->calls().back().args[0], kObj + 1212);
  EXPECT_EQ(ease_float_->calls().back().arg_f32(1), 0.18f);
  EXPECT_EQ(ease_float_->calls().back().arg_f32(2), 10.0f);
  // Angle 0 after the step: the target 4 towards -z of the character.
  EXPECT_EQ(floats_at(kObj + 740, 3), (std::vector<float>{0.0f, ldf32(kObj + 744), -4.0f}));
  // The lift would go from 1.4 to 1.8 and is cut to 1.5.
  run(27);
  EXPECT_EQ(ldf32(kObj + 1244), 1.5f);
}

TEST_F(HighStatesTest, FinalStateGrantsOnce) {
  auto& grant = fake(guest_addr::GameProgress_SetClampedInt4, "Grant").pops(4);
  // The condition needs bit 1 set and bit 2 clear. The first run adds bit 2, giving 3, so the
  // second run grants nothing but still answers -1.
  st32(kObj + 952, 1);
  EXPECT_EQ(run(28), 0xFFFFFFFFu);
  EXPECT_EQ(grant.calls().back().ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(grant.calls().back().args[0], 1000u);
  EXPECT_EQ(ld32(kObj + 952), 3u);
  EXPECT_EQ(run(28), 0xFFFFFFFFu);
  EXPECT_EQ(grant.count(), 0u);
  // States just outside the range on either side: 29 gives index 5 and 23 wraps round, and both
  // answer 2 without a call.
  EXPECT_EQ(run(29), 2u);
  EXPECT_EQ(run(23), 2u);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace path_bound_high_states_test
