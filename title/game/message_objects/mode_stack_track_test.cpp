/*
 * Drives the tracking step of the mode-stack object through its patrol, its chase and its chain of
 * three animations. The faked distance and the active character pointer decide between patrol and
 * chase, while the animation and event fields seeded in the object pick the branch that follows.
 * The rotation and transform are faked so that local and world offsets are equal, which lets the
 * expected points be worked out by hand. The target handed to the controller is captured in each
 * call and compared with the fields and linked objects that should carry the same point.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/platform.h"

namespace mode_stack_track_test {

using Log = std::vector<std::string>;

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterScene = 0x532000;

// The constants are chosen for easy sums: a speed of 2 and a frame factor of 0.5 make each step
// one unit long, and the chase limit of 100 is a squared distance, so it stands for 10 units.
class ModeStackTrackTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    put_floats(kScene + 200, {100.0f, 0.0f, 200.0f, 0.0f});
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter + 4, kCharacterScene);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength, {0.001f});
    put_floats(guest_data::Float_2F0DA4, {100.0f});
    put_floats(guest_data::Float_317984, {2.0f});
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    put_floats(guest_data::Float_2F1A28, {10.0f});
    put_floats(guest_data::GameClock, {5.0f});
    // Sixteen path points of 8 bytes each lie on a straight line, one unit apart, so point i is
    // simply (i, 0).
    for (uint32_t i = 0; i < 16; ++i) {
      put_floats(guest_data::ModeStackObject_PathTable + 8 * i, {static_cast<float>(i), 0.0f});
    }
    // The rotation as the identity; the transform copies.
    fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8);
    fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
    });
    // The point is copied during the call because it lives in a local of the routine; the old copy
    // is cleared so that only the latest call remains.
    target_ = &fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8).does([&](GuestContext&, const FakeCall& k) {
      point_.clear();
      for (uint32_t i = 0; i < 4; ++i) point_.push_back(ldf32(k.args[0] + 4 * i));
    });
    fake(guest_addr::ModeStackObject_TurnToTarget, "Turn");
    fake(guest_addr::ModeStackObject_TriggerWhenCharacterNear, "Near").returns(2);
  }
  FakeGuestFunction* target_ = nullptr;
  std::vector<float> point_;
};

TEST_F(ModeStackTrackTest, PatrolWalksThePathAndWrapsAfterTheLastPoint) {
  // 500 is above the limit of 100, which selects the patrol although a character is active.
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(500.0);
  st32(kSelf + 1372, 15);
  put_floats(kSelf + 1348, {15.5f, 0.0f});  // within reach of point 15: on to point 0
  EXPECT_EQ(call_this(ModeStackObject_StepTrackTargetPoint, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 1372), 0u);
  // Towards point 0 (15.5 away): one unit of direction x 2 x 0.5.
  EXPECT_EQ(ldf32(kSelf + 1348), 14.5f);
  EXPECT_EQ(ldf32(kSelf + 1352), 0.0f);
  // x is 100 + 14.5. z is 200 + 0 - 10, as the path offset of 10 is taken off before the object's
  // position is added.
  EXPECT_EQ(point_, (std::vector<float>{114.5f, 0.0f, 190.0f, 0.0f}));
  EXPECT_EQ(target_->call(0).args[1], 1u);
  // Exactly at the reach distance the point is not reached.
  st32(kSelf + 1372, 3);
  // The squared distance from (4, 0) to point 3 is exactly 1, which is not below the limit, so the
  // index stays and the step lands on the point.
  put_floats(kSelf + 1348, {4.0f, 0.0f});
  EXPECT_EQ(call_this(ModeStackObject_StepTrackTargetPoint, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1372), 3u);
  EXPECT_EQ(ldf32(kSelf + 1348), 3.0f);
}

TEST_F(ModeStackTrackTest, ChaseStepsTowardsTheCharacterOnTheGround) {
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(100.0);  // at the limit: chase
  put_floats(kSelf + 1356, {100.0f, 5.0f, 200.0f, 0.0f});
  // The character stands 45 units higher than the point, yet the expected height stays 5. On the
  // ground the difference is (3, 4), so the direction is (0.6, 0.8).
  put_floats(kCharacterScene + 200, {103.0f, 50.0f, 204.0f, 0.0f});
  EXPECT_EQ(call_this(ModeStackObject_StepTrackTargetPoint, kSelf), 0);
  EXPECT_EQ(point_, (std::vector<float>{100.6f, 5.0f, 200.8f, 0.0f}));
  // The path position follows: (P - position) through the inverse rotation, z back by the offset.
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1348), 100.6f - 100.0f);
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1352), (200.8f - 200.0f) + 10.0f);
  // Without an active character: the patrol.
  st32(guest_data::ActiveCharacter, 0);
  put_floats(kSelf + 1348, {0.0f, 0.0f});
  st32(kSelf + 1372, 0);
  EXPECT_EQ(call_this(ModeStackObject_StepTrackTargetPoint, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1372), 1u);
}

// The chase keeps the difference to the character unrounded through its direction: from the
// point (1.45, 4.15, 2.84) towards (-8.11, -6.99) on the ground the new point below, worked out
// with exact fractions at the precision of each control word (the difference rounded to floats
// gives x 0x3F40B7F8, z 0x4007E123 at 0x037F).
TEST_F(ModeStackTrackTest, ChaseKeepsTheDifferenceOnTheStack) {
  // Points are compared as raw bits because the two precisions differ only in the last bit of x:
  // 0x3F40B7F7 against 0x3F40B7F8.
  const struct {
    uint16_t cw;
    uint32_t p[4];
  } cases[] = {{0x037F, {0x3F40B7F7u, 0x4084CCCDu, 0x4007E124u, 0u}}, {0x007F, {0x3F40B7F8u, 0x4084CCCDu, 0x4007E124u, 0u}}};
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(1.0);
  std::vector<uint32_t> point;
  fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) point.push_back(ld32(k.args[0] + 4 * i));
  });
  put_floats(kCharacterScene + 200, {-8.11f, 1.0f, -6.99f, 0.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    point.clear();
    put_floats(kSelf + 1356, {1.45f, 4.15f, 2.84f, 0.0f});
    EXPECT_EQ(call_this(ModeStackObject_StepTrackTargetPoint, kSelf), 0);
    EXPECT_EQ(point, (std::vector<uint32_t>(k.p, k.p + 4))) << std::hex << k.cw;
  }
}

// Takes one object through opening, running and closing in consecutive calls. The animation field
// at 964 is set by hand for each stage, since the faked request does not change it.
TEST_F(ModeStackTrackTest, TheAnimationChainRunsTheLinksAndEnds) {
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(500.0);
  put_floats(kSelf + 1348, {0.0f, 0.0f});
  st32(kSelf + 1372, 1);
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  auto& start = fake(guest_addr::SoundQueue_StartOnList, "Sound").pops(20);
  st32(kSelf + 964, 0x090001E9);
  // This is the event that reports the end of an animation; without it the opening branch does
  // nothing.
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(ModeStackObject_StepTrackTargetPoint, kSelf), 0);
  EXPECT_EQ(anim.call(0).args[0], 0x090001EAu);
  EXPECT_EQ(start.call(0).args[0], 0x1AF005A3u);
  EXPECT_EQ(start.call(0).args[3], 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kSelf + 1388), 20.0f);
  EXPECT_EQ(floats_at(kSelf + 1356, 4), point_);

  // The running animation: both links made and moved, the marker spawned, a signal cuts the timer.
  clear_calls();
  st32(kSelf + 964, 0x090001EA);
  fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(1);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1);
  uint32_t made = 0;
  // Successive calls return 0x540000 and 0x541000, so the order of creation shows which link field
  // received which object.
  fake(guest_addr::ObjectFactory_Create, "Make").pops(20).does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = 0x540000 + 0x1000 * made++;
  });
  fake(guest_addr::Object_SetModelPosition, "Move").pops(16);
  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0);
  fake(guest_addr::SpawnTypedObjectAtObjectPosition, "Marker").returns(0x550000);
  // Offset 8 is the serial id that the object stores, and offset 4 the scene object that is moved
  // to the point.
  st32(0x550000 + 8, 0x77);
  st32(0x550000 + 4, 0x551000);
  st32(kSelf + 1376, 0xFFFFFFFF);
  put_words(kSelf + 1340, {0, 0});
  // The signal is set in the second linked object only, which checks that one of the two is enough
  // to cut the timer.
  st8(0x541000 + 1344, 1);
  EXPECT_EQ(call_this(ModeStackObject_StepTrackTargetPoint, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Distance", "Rotation", "Transform", "Target", "Running", "Query", "Make", "Move", "Query",
                             "Make", "Move", "Active", "Marker", "Turn", "Near"}));
  EXPECT_EQ(ld32(kSelf + 1340), 0x540000u);
  EXPECT_EQ(ld32(kSelf + 1344), 0x541000u);
  EXPECT_EQ(floats_at(0x540000 + 1328, 4), point_);
  EXPECT_EQ(ld32(kSelf + 1376), 0x77u);
  EXPECT_EQ(floats_at(0x551000 + 200, 4), point_);
  // The timer is emptied although it was reported as running, and its clock is set to the current
  // game clock of 5.
  EXPECT_EQ(ld32(kSelf + 1388), 0u);
  EXPECT_EQ(ldf32(kSelf + 1392), 5.0f);

  // Timer out with the event: the closing animation and the release.
  clear_calls();
  fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(0);
  fake(guest_addr::ModeStackObject_ReleaseLinkedObjects, "Release");
  // The event has to be set again because the opening branch cleared it.
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(ModeStackObject_StepTrackTargetPoint, kSelf), 0);
  EXPECT_EQ(anim.calls().back().args[0], 0x090001EBu);
  // Index 5 follows Distance, Rotation, Transform, Target and Running, so the timer is asked
  // before the closing animation is requested.
  EXPECT_EQ(call_log()[5], "Anim");
  EXPECT_EQ(call_log()[6], "Release");
  // The closing animation's end with the timer out ends the mode.
  fake(guest_addr::ModeStackObject_AdvanceMode, "Advance").returns(0x55);
  st32(kSelf + 964, 0x090001EB);
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(ModeStackObject_StepTrackTargetPoint, kSelf), 0);
  // The answer of the faked mode switch arrives unchanged, where the other frames return the 2 of
  // the proximity trigger.
  EXPECT_EQ(c.g_eax, 0x55u);
  // The event is still there: the closing branch does not clear it before it hands over.
  EXPECT_EQ(ld32(kSelf + 588), 0x16000004u);
}

}  // namespace mode_stack_track_test
