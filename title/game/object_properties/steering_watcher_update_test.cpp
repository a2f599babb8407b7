/*
 * Steps the watcher's update one state at a time and checks which guest functions ran, what they
 * were given and which fields changed; the trigger test and the creator are driven the same way.
 * The fixture writes the jump table the update reads and installs fakes whose answers come from
 * its own members, so a test sets timer_done_, distance_, ease_done_ or random_ before it takes a
 * step. The fake callees leave the object's fields alone, so a field that changes during a step
 * was written by the routine under test.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/steering_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace steering_watcher_update_test {

using Log = std::vector<std::string>;
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x520000;
// The event id the trigger and state 1 wait for; the tests use 0x1600002E as one that must not
// count.
constexpr uint32_t kDone = 0x16000004;
// An address that matches none of the update's bodies, used to reach its fallback jump.
constexpr uint32_t kStray = 0x610000;

// Keeps the scripted answers and the call records together. By default the timer has run out, the
// distance of 3 is inside the radius of 10, and an ease is still under way.
class WatcherUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + RegisteredObject::kSceneObject, kScene);
    // the title's table: one body per state, in state order
    const uint32_t bodies[] = {0x82039, 0x82045, 0x82065, 0x820A3, 0x820BE, 0x82148, 0x821D6};
    // The update switches on the word it reads here, not on the state number. A word that differs
    // from its known bodies would send the step down the fallback jump.
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::SteeringWatcher_Update_JumpTable + 4 * i, bodies[i]);
    // Both answers carry 0xAB in the second byte, so code that tested more than AL would see the
    // timer as finished every time.
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = timer_done_ ? 0xAB01 : 0xAB00;
    });
    fake(guest_addr::DistanceFromActiveCharacter, "Distance").does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(distance_); });
    follow_ = &fake(guest_addr::SteeringObject_EnterFollowUp, "EnterFollowUp").pops(8);
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "ApplyCameraAxes").pops(4);
    ease_ = &fake(guest_addr::EaseFloatTowards, "Ease").does([this](GuestContext& g, const FakeCall&) {
      // Nonzero with AL = 0: an unfinished ease that only a low-byte test reads correctly.
      g.g_eax = ease_done_ ? 1 : 0x100;
    });
    fake(guest_addr::SteeringObject_FollowUpStep, "FollowUpStep");
    fake(guest_addr::SteeringWatcher_PickWanderTarget, "PickWanderTarget");
    fake(guest_addr::SteeringObject_ApproachTarget, "ApproachTarget");
    fake(guest_addr::SteeringObject_FaceActiveCharacter, "FaceActiveCharacter");
    rint_ = &fake(guest_addr::Random_Int, "Random_Int").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = random_;
    });
    stf32(kObj + SteeringWatcher::kTriggerRadius, 10.0f);
    stf32(kObj + SteeringWatcher::kHoldTime, 5.0f);
    stf32(kObj + SteeringWatcher::kCooldownTime, 7.0f);
    stf32(guest_data::GameClock, 123.0f);
  }
  int update(uint32_t state) {
    // Clearing first makes call(0) the first call of this step. Object fields are not reset, so
    // the event, phase and factor carry over from one step to the next.
    clear_calls();
    st32(kObj + SteeringObject::kState, state);
    return call_this(SteeringWatcher_Update, kObj);
  }
  bool timer_done_ = true, ease_done_ = false;
  double distance_ = 3.0;
  uint32_t random_ = 0;
  FakeGuestFunction *timer_, *follow_, *axes_, *ease_, *rint_;
};

TEST_F(WatcherUpdateTest, TryTrigger) {
  // The rows follow the order of the checks: timer, event, distance. Each failure cuts the log
  // short, so the distance is not asked for unless the first two have passed.
  const struct {
    bool timer_done;
    uint32_t event;
    double distance;
    Log log;
    uint32_t eax;
  } cases[] = {
      {false, kDone, 3.0, {"Timer"}, 0xAB00},
      {true, 0x1600002E, 3.0, {"Timer"}, 0xAB00},
      {true, kDone, 10.0, {"Timer", "Distance"}, 0xAB00},  // exactly at the radius
      {true, kDone, 9.5, {"Timer", "Distance", "EnterFollowUp"}, 1},
  };
  for (const auto& k : cases) {
    clear_calls();
    timer_done_ = k.timer_done;
    distance_ = k.distance;
    st32(kObj + GameObject::kEventId, k.event);
    st16(kObj + SteeringWatcher::kPhase, 0);
    EXPECT_EQ(call_this(SteeringWatcher_TryTrigger, kObj), 0);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(c.al(), k.eax & 0xFFu);  // AL is the answer on every path
    EXPECT_EQ(ld16(kObj + SteeringWatcher::kPhase), k.eax == 1 ? 1u : 0u);
    EXPECT_EQ(timer_->call(0).ecx, kObj + 936);
  }
  // These records come from the last row, the one that triggers, since every pass clears the
  // earlier ones.
  EXPECT_EQ(follow_->call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(follow_->call(0).args[1], 4u);
}

TEST_F(WatcherUpdateTest, SimpleStates) {
  // States 7 and 0xFFFFFFFF lie beyond the seven-entry table. The comparison is unsigned, so a
  // state of -1 is turned away too and does not index before the table; the camera axes are still
  // applied.
  const struct {
    uint32_t state, event;
    Log log;
  } cases[] = {
      {0, 0, {"FollowUpStep", "ApplyCameraAxes"}},
      {1, kDone, {"EnterFollowUp", "ApplyCameraAxes"}},
      {1, 0x1600002E, {"ApplyCameraAxes"}},
      {5, kDone, {"ApplyCameraAxes"}},
      {7, kDone, {"ApplyCameraAxes"}},
      {0xFFFFFFFFu, kDone, {"ApplyCameraAxes"}},
  };
  for (const auto& k : cases) {
    st32(kObj + GameObject::kEventId, k.event);
    EXPECT_EQ(update(k.state), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), k.log) << k.state;
  }
  EXPECT_EQ(axes_->call(0).ecx, kObj);
  EXPECT_EQ(axes_->call(0).args[0], kObj + 1024);
  // State 1 is run again because the later rows cleared its follow-up call from the records.
  st32(kObj + GameObject::kEventId, kDone);
  update(1);
  EXPECT_EQ(follow_->call(0).arg_f32(0), 0.0f);
  EXPECT_EQ(follow_->call(0).args[1], 2u);
}

TEST_F(WatcherUpdateTest, IdleAndApproach) {
  // With the timer unfinished, the trigger test stops after its first call, leaving the state's
  // ordinary behaviour to be seen.
  timer_done_ = false;  // no trigger
  // The low five bits of the draw decide: 0 to 9 pause through the follow-up with code 1, 10 to 31
  // pick a new target. A code of 0 marks a row without a follow-up call.
  const struct {
    uint32_t state, random;
    Log log;
    uint32_t code;
  } cases[] = {
      {2, 9, {"Timer", "Random_Int", "EnterFollowUp", "ApplyCameraAxes"}, 1},
      {2, 41, {"Timer", "Random_Int", "EnterFollowUp", "ApplyCameraAxes"}, 1},  // 41 & 31 = 9
      {2, 10, {"Timer", "Random_Int", "PickWanderTarget", "ApplyCameraAxes"}, 0},
      {3, 0, {"Timer", "ApproachTarget", "ApplyCameraAxes"}, 0},
  };
  for (const auto& k : cases) {
    random_ = k.random;
    EXPECT_EQ(update(k.state), 0);
    EXPECT_EQ(call_log(), k.log) << k.random;
    if (k.code != 0) {
      EXPECT_EQ(follow_->call(0).arg_f32(0), 1.0f);
      EXPECT_EQ(follow_->call(0).args[1], k.code);
    }
  }
  // a trigger ends the step there
  timer_done_ = true;
  distance_ = 1.0;
  st32(kObj + GameObject::kEventId, kDone);
  // Both states give the same log, without the random draw or the approach step that would come
  // next.
  for (uint32_t state : {2u, 3u}) {
    EXPECT_EQ(update(state), 0);
    EXPECT_EQ(call_log(), (Log{"Timer", "Distance", "EnterFollowUp", "ApplyCameraAxes"})) << state;
  }
}

// Walks the display through rising (1), holding (2) and falling (3) and back to 0. The rows depend
// on their order: the factor starts at 1.5, is set to 2.0 when the rise ends and to 1.0 when the
// fall ends, and the rows between expect the value left behind.
TEST_F(WatcherUpdateTest, DisplayPhases) {
  stf32(kObj + SteeringObject::kSpeed, 0.5f);
  stf32(kObj + SteeringWatcher::kDisplayFactor, 1.5f);
  const struct {
    uint16_t phase;
    bool ease_done, timer_done;
    Log log;
    uint16_t phase_after;
    float factor_after;
    float timer_after;  // 0: untouched
  } cases[] = {
      {1, false, false, {"FaceActiveCharacter", "Ease", "Ease", "ApplyCameraAxes"}, 1, 1.5f, 0},
      {1, true, false, {"FaceActiveCharacter", "Ease", "ApplyCameraAxes"}, 2, 2.0f, 5.0f},
      {2, false, false, {"FaceActiveCharacter", "Timer", "ApplyCameraAxes"}, 2, 2.0f, 0},
      {2, false, true, {"FaceActiveCharacter", "Timer", "ApplyCameraAxes"}, 3, 2.0f, 0},
      {3, false, false, {"FaceActiveCharacter", "Ease", "Ease", "ApplyCameraAxes"}, 3, 2.0f, 0},
      {3, true, false, {"FaceActiveCharacter", "Ease", "EnterFollowUp", "ApplyCameraAxes"}, 0, 1.0f, 7.0f},
      {0, true, true, {"FaceActiveCharacter", "ApplyCameraAxes"}, 0, 1.0f, 0},
  };
  for (const auto& k : cases) {
    st16(kObj + SteeringWatcher::kPhase, k.phase);
    ease_done_ = k.ease_done;
    timer_done_ = k.timer_done;
    // Both timer words are zeroed so that a restart is visible: 936 takes the hold time 5.0 or the
    // cooldown 7.0, and 940 takes the game clock 123.
    st32(kObj + 936, 0);
    st32(kObj + 940, 0);
    EXPECT_EQ(update(4), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), k.log) << k.phase;
    EXPECT_EQ(ld16(kObj + SteeringWatcher::kPhase), k.phase_after) << k.phase;
    EXPECT_EQ(ldf32(kObj + SteeringWatcher::kDisplayFactor), k.factor_after) << k.phase;
    EXPECT_EQ(ldf32(kObj + 936), k.timer_after) << k.phase;
    EXPECT_EQ(ldf32(kObj + 940), k.timer_after != 0 ? 123.0f : 0.0f) << k.phase;
    // the fake eases do not move the values, so the factor is only ever set directly
    if (k.phase == 1 && ease_->count() != 0) {
      // Offset 1168 is the speed and 1212 the display factor. The rise uses divisor 15 and the
      // fall 10.
      EXPECT_EQ(ease_->call(0).args[0], kObj + 1168);
      EXPECT_EQ(ease_->call(0).arg_f32(1), 1.0f);
      EXPECT_EQ(ease_->call(0).arg_f32(2), 15.0f);
      if (ease_->count() > 1) {
        EXPECT_EQ(ease_->call(1).args[0], kObj + 1212);
        EXPECT_EQ(ease_->call(1).arg_f32(1), 2.0f);
      }
    }
    if (k.phase == 3) {
      EXPECT_EQ(ease_->call(0).arg_f32(1), 0.0f);
      EXPECT_EQ(ease_->call(0).arg_f32(2), 10.0f);
      if (ease_->count() > 1) {
        EXPECT_EQ(ease_->call(1).arg_f32(1), 1.0f);
      }
      if (follow_->count() != 0) {
        EXPECT_EQ(follow_->call(0).args[1], 2u);
      }
    }
  }
}

// The two paths that leave the update by a jump. Neither applies the camera axes nor sets EAX to
// 2, so the target's own answer reaches the caller.
TEST_F(WatcherUpdateTest, ExitAndStrayTableWord) {
  auto& exit_step = fake(guest_addr::SteeringObject_ExitStep, "ExitStep").returns(0xFFFFFFFFu);
  EXPECT_EQ(update(6), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"ExitStep"}));
  EXPECT_EQ(exit_step.call(0).ecx, kObj);
  // The exit step sees the test's own return address, which proves a jump rather than a nested
  // call.
  EXPECT_EQ(exit_step.call(0).ret, kTestReturn);
  auto& stray = fake(kStray, "stray").returns(9);
  // Replaces the word for state 5, a state that otherwise does nothing but apply the camera axes.
  st32(guest_data::SteeringWatcher_Update_JumpTable + 4 * 5, kStray);
  EXPECT_EQ(update(5), 0);
  EXPECT_EQ(call_log(), (Log{"stray"}));
  EXPECT_EQ(stray.call(0).ecx, kObj);
  EXPECT_EQ(c.g_eax, 9u);
}

TEST_F(WatcherUpdateTest, Create) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "GameObject_Construct").returns(kObj);
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "ObjectParamBlock_ctor");
  // Stands for leftover contents in the allocated block; the creator has to clear this field
  // itself.
  st32(kObj + SteeringObject::kRangeRecord, 0x1234);
  // Entering through the alias by address covers both the second entry and the creator it leads
  // to.
  EXPECT_EQ(icall_std(guest_addr::SteeringWatcher_CreateAlias), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "GameObject_Construct", "ObjectParamBlock_ctor"}));
  EXPECT_EQ(alloc.call(0).args[0], 1216u);
  EXPECT_EQ(params.call(0).ecx, kObj + 1024);
  EXPECT_EQ(ld32(kObj), guest_data::SteeringWatcher_vtable);
  EXPECT_EQ(ld32(kObj + SteeringObject::kRangeRecord), 0u);
  clear_calls();
  // A failed allocation must return 0 before either constructor runs, as they would otherwise work
  // on address 0.
  alloc.returns(0);
  EXPECT_EQ(call_std(SteeringWatcher_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"MemAlloc"}));
}

}  // namespace steering_watcher_update_test
