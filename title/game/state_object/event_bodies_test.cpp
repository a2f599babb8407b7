/*
 * Drives the short event and timer bodies through the opponent's update and checks the state,
 * event word, animation, timer and counters they leave. The fixture routes states 1 to 7 to the
 * bodies, and run_with stores an event before running one update in a chosen state. The animation
 * fake notes the state and event at the moment of its call, so the order of writes is tested as
 * well as their final values. Memory offsets are plain numbers: 956 is the state, 588 the event,
 * 1028 the phase and 1032 the step.
 */
#include <string>
#include <vector>

#include "title/game/state_object/fake_opponent.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_state_object.h"

namespace event_bodies_test {

using namespace fake_opponent;

// By default the timer is still running, the phase is 2 and the step is 1; tests that need other
// values overwrite them.
class EventBodyTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    // In the tests below, state 1 waits for the fire cue and 2 for the timer. States 3, 4 and 5
    // lead to 8, 19 and 0, state 6 counts events and state 7 waits on the character's flags.
    route(1, 0xB11);
    route(2, 0x1181);
    route(3, 0x11FC);
    route(4, 0x1F06);
    route(5, 0x20CB);
    route(6, 0x1F34);
    route(7, 0x1FFB);
    anim_->does([this](GuestContext&, const FakeCall&) {
      state_at_anim_ = ld32(kObj + 956);
      event_at_anim_ = ld32(kObj + 588);
    });
    // A non-zero low byte means the timer has not run out, so the recovery body does nothing until
    // a test changes this value.
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    shake_ = &fake(guest_addr::FocusCamera_Shake, "Shake").pops(12);
    fill_durations();
    st32(guest_data::DurationRowSelector, 1);
    st32(kObj + 1028, 2);
    st32(kObj + 1032, 1);
    stf32(guest_data::GameClock, 60.0f);
  }
  uint32_t run_with(uint32_t state, uint32_t event) {
    st32(kObj + 588, event);
    return run(state);
  }
  uint32_t state_at_anim_ = 0, event_at_anim_ = 0;
  FakeGuestFunction *tick_, *shake_;
};

// Each row is tried with three events that must change nothing, then with its own. Only the row
// for state 3 expects the event word to survive.
TEST_F(EventBodyTest, SingleEventBodiesMoveOnTheirEventOnly) {
  struct Case {
    uint32_t state, event, next, anim;
    bool cleared;
  };
  for (const Case& k : {Case{1, 0x1600001A, 22, 0x09000107, true}, Case{3, 0x16000004, 8, 0x090000F1, false},
                        Case{4, 0x16000004, 19, 0x090001D5, true}, Case{5, 0x16000004, 0, 0x090000F1, true}}) {
    // The third value swaps the fire cue and the ended event, so each body is also offered the
    // event that another one waits for.
    for (uint32_t other : {0u, 0x16000024u, k.event == 0x16000004u ? 0x1600001Au : 0x16000004u}) {
      EXPECT_EQ(run_with(k.state, other), 2u);
      EXPECT_EQ(ld32(kObj + 956), k.state);
      EXPECT_EQ(ld32(kObj + 588), other);
      EXPECT_EQ(anim_->count(), 0u);
    }
    EXPECT_EQ(run_with(k.state, k.event), 2u);
    EXPECT_EQ(ld32(kObj + 956), k.next) << k.state;
    // Compares the state seen during the animation request, which proves that the state was set
    // before the call.
    EXPECT_EQ(state_at_anim_, k.next);
    EXPECT_EQ(anim_->call(0).args[0], k.anim);
    EXPECT_EQ(ld32(kObj + 588), k.cleared ? 0u : k.event);
    EXPECT_EQ(event_at_anim_, k.cleared ? 0u : k.event);
    EXPECT_TRUE(ran_common_end());
  }
}

TEST_F(EventBodyTest, FinishingAnimationReturnsIntoTheCommonEnd) {
  EXPECT_EQ(run_with(1, 0x1600001A), 2u);
  EXPECT_EQ(anim_->call(0).ret, guest_addr::TailCommonEnd);
  // The 8 bytes are the one argument and the return address.
  EXPECT_EQ(anim_->call(0).esp, frame_base() - 8);
}

TEST_F(EventBodyTest, TimedStateEightTakesTheThirdDuration) {
  EXPECT_EQ(run_with(3, 0x16000004), 2u);
  // The first three arguments match the selector, phase and step stored by SetUp; the last picks
  // the duration word.
  EXPECT_EQ(floats_at(kObj + 1272, 2), (std::vector<float>{duration_value(1, 2, 1, 2), 60.0f}));
}

TEST_F(EventBodyTest, RecoveryFollowsTheStateTimer) {
  EXPECT_EQ(run_with(2, 0x16000004), 2u);
  EXPECT_EQ(tick_->call(0).ecx, kObj + 1272);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  // The low byte is zero but the full register is not, so this passes only if the body tests AL
  // alone.
  tick_->returns(0xFFFFFF00u);
  st32(kObj + 2788, 0x31);
  EXPECT_EQ(run_with(2, 0x16000004), 2u);
  EXPECT_EQ(ld32(kObj + 956), 13u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ld8(kObj + 1294), 1u);
  EXPECT_EQ(ld32(kObj + 2788), 0xFFFFFFFFu);
  EXPECT_EQ(anim_->call(0).args[0], 0x090001D5u);
  EXPECT_EQ(floats_at(kObj + 1272, 2), (std::vector<float>{duration_value(1, 2, 1, 2), 60.0f}));
}

// Steps 0 and 1 only advance, while step 2 closes the phase and returns to 0. Phase 2 becomes 3
// and ends in state 5, but phase 3 becomes 4 and cycles on, because the test is for equality.
// Steps 5 and -3 are counted without any change of state.
TEST_F(EventBodyTest, CountingStepsAndPhases) {
  struct Case {
    int32_t step, phase;
    uint32_t state, anim;
    int32_t next_step, next_phase;
    bool closed, shake;
  };
  for (const Case& k : {Case{0, 0, 22, 0x09000112, 1, 0, false, false}, Case{1, 0, 22, 0x09000111, 2, 0, false, false},
                        Case{2, 2, 5, 0, 0, 3, true, false}, Case{2, 0, 22, 0x09000114, 0, 1, true, true},
                        Case{2, 3, 22, 0x09000114, 0, 4, true, true}, Case{5, 1, 6, 0, 6, 1, false, false},
                        Case{-3, 1, 6, 0, -2, 1, false, false}}) {
    st32(kObj + 1032, static_cast<uint32_t>(k.step));
    st32(kObj + 1028, static_cast<uint32_t>(k.phase));
    st8(kObj + 1296, 0);
    // A non-zero stage counter, so its reset on a closed phase can be told from being left alone.
    st32(kObj + 1048, 3);
    EXPECT_EQ(run_with(6, 0x16000004), 2u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(ld32(kObj + 956), k.state) << k.step << "/" << k.phase;
    EXPECT_EQ(lds32(kObj + 1032), k.next_step);
    EXPECT_EQ(lds32(kObj + 1028), k.next_phase);
    EXPECT_EQ(ld8(kObj + 1296), k.closed ? 1u : 0u);
    EXPECT_EQ(ld32(kObj + 1048), k.closed ? 0u : 3u);
    ASSERT_EQ(anim_->count(), k.anim != 0 ? 1u : 0u);
    if (k.anim != 0) {
      EXPECT_EQ(anim_->call(0).args[0], k.anim);
    }
    ASSERT_EQ(shake_->count(), k.shake ? 1u : 0u);
    if (k.shake) {
      EXPECT_EQ(shake_->call(0).arg_f32(0), 0.15f);
      EXPECT_EQ(shake_->call(0).args[1], 0x3FB2B8C2u);
      EXPECT_EQ(shake_->call(0).args[2], 360u);
    }
  }
  // No event: nothing counted.
  st32(kObj + 1032, 0);
  EXPECT_EQ(run_with(6, 0x1600001A), 2u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
}

TEST_F(EventBodyTest, WaitingOnTheCharactersFlags) {
  auto& face = fake(guest_addr::Object_SetModelVector216, "Face").pops(16);
  // Returns 2 rather than 1, since any non-zero result must count as a set flag.
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(2);
  auto& back = fake(guest_addr::TwentyFiveStateObject_EnterState3Or4, "Back");
  // A set flag wins over a pending event.
  EXPECT_EQ(run_with(7, 0x16000004), 2u);
  EXPECT_EQ(face.call(0).arg_f32(1), 0.75f);
  EXPECT_EQ(flags.call(0).ecx, kChar);
  EXPECT_EQ(flags.call(0).args[0], 3u);
  EXPECT_EQ(ld32(kObj + 956), 24u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000113u);
  flags.returns(0);
  // After a closed phase: state 3 or 4, the event kept.
  st8(kObj + 1296, 1);
  EXPECT_EQ(run_with(7, 0x16000004), 2u);
  EXPECT_EQ(back.call(0).ecx, kObj);
  // EnterState3Or4 is a fake here, so this shows that the body itself does not clear the event.
  EXPECT_EQ(ld32(kObj + 588), 0x16000004u);
  EXPECT_EQ(anim_->count(), 0u);
  // Otherwise the timed state 8 with w0.
  st8(kObj + 1296, 0);
  EXPECT_EQ(run_with(7, 0x16000004), 2u);
  EXPECT_EQ(ld32(kObj + 956), 8u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x090000F1u);
  EXPECT_EQ(floats_at(kObj + 1272, 2), (std::vector<float>{duration_value(1, 2, 1, 0), 60.0f}));
  // No event: only the turn.
  st32(kObj + 956, 7);
  EXPECT_EQ(run_with(7, 0), 2u);
  EXPECT_EQ(ld32(kObj + 956), 7u);
  // Four runs have been made, yet one call is expected, as the counts cover only the latest run.
  EXPECT_EQ(face.count(), 1u);
}

}  // namespace event_bodies_test
