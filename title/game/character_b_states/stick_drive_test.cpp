/*
 * Runs the handler with its callees replaced by fakes, so a test picks their answers and then
 * reads the call log, the arguments and the character's fields. The fixture stores the guest
 * constants before each test, fake_all installs the fakes for one case with at most one exit
 * reporting true, and frame runs phase 0. Covered are the order of the exits, the speed levels,
 * the stop, the entry in phase 1 and the phases that do nothing. fake_all must run before the
 * handler, because it also sets the pointers the checks read.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_properties.h"

namespace stick_drive_test {

// Guest address of the character. The tests add raw offsets to it: 1708 delayed stick magnitude,
// 1712 smoothed stick, 1744 speed, 1748 start speed, 1752 target level, 1960 event flags.
constexpr uint32_t kChar = 0x500000;

// The per-frame tests in the order the handler asks them; each may end the frame.
const std::vector<std::string> kExits = {"Line91", "Sweep", "Release", "Default", "Action0", "Trigger5",
                                         "Queued", "Action4Or8", "Action1", "Point", "Probe", "Action3"};

class StickDriveTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The expected numbers below follow from these stores, not from the symbol names: the bound
    // between the slow and middle levels is 0.5 here.
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::Float_2F61A0, 0.3f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatThreeQuarters, 0.5f);
    stf32(guest_data::Float_2F3018, 0.9f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::Float_2EE920, 0.05f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
  }
  // winner: the name of the test that reports true ("" = none).
  void fake_all(const std::string& winner, bool flags = false, double damped = 0.5) {
    // Empties the log, so each case sees only its own calls.
    clear_calls();
    // The upper bytes are nonzero on purpose: a handler that tested the whole of EAX instead of AL
    // would take the first exit in every case.
    auto yes = [&](const char* n) { return 0xABCD00u | (winner == n ? 1u : 0u); };
    // The pops value is the stack space the callee releases, 4 bytes for each argument, here
    // three.
    loco_ = &fake(guest_addr::CharacterA_LocomotionAnimStep, "Loco").pops(12);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::Character_TestModelFlags1Not8, "Flags").pops(4).returns(0xABCD00u | flags);
    fake(guest_addr::CharacterB_CheckLineCrossingToState91, "Line91").returns(yes("Line91"));
    sweep_ = &fake(guest_addr::Character_CameraRelativeStep, "Sweep").pops(4).returns(yes("Sweep"));
    release_ = &fake(guest_addr::Character_StateStep10D3E0, "Release").pops(4).returns(yes("Release"));
    turn_ = &fake(guest_addr::CharacterB_StickMoveStep, "Turn").pops(16);
    // The eased speed is whatever the case asks for, whatever arguments the handler passes; those
    // are checked separately.
    damp_ = &fake(guest_addr::DampedStepTowards, "Damp").returns_st0(damped);
    fake(guest_addr::Character_ReturnToDefaultState, "Default").returns(yes("Default"));
    action0_ = &fake(guest_addr::Character_TryAction0ToState8, "Action0").pops(4).returns(yes("Action0"));
    trigger_ = &fake(guest_addr::Character_CheckState5Trigger, "Trigger5").pops(4).returns(yes("Trigger5"));
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(yes("Queued"));
    a48_ = &fake(guest_addr::CharacterB_TestAction4Or8, "Action4Or8").pops(8).returns(yes("Action4Or8"));
    fake(guest_addr::Character_WasAction1Pressed, "Action1").returns(yes("Action1"));
    point_ = &fake(guest_addr::Character_TestPoint10000010, "Point").pops(4).returns(yes("Point"));
    fake(guest_addr::CharacterB_CheckPushProbeToState87, "Probe").returns(yes("Probe"));
    fake(guest_addr::Character_WasAction3Pressed, "Action3").returns(yes("Action3"));
    spawn_ = &fake(guest_addr::Character_SpawnEffectAndSound, "Step").pops(8);
    state_ = &fake(guest_addr::Character_SetBehaviourState, "State").pops(12);
  }
  // The second argument, 0x77, is the parameter the handler ignores; its 8 bytes are released all
  // the same.
  void frame() { EXPECT_EQ(call_this(CharacterB_StateHandler10D650, kChar, 0u, 0x77u), 8); }
  // An empty result means no state change, which lets the tables write {} for it. Only the first
  // change is returned.
  std::vector<uint32_t> state_args() const {
    if (state_->calls().empty()) return {};
    const FakeCall& s = state_->calls()[0];
    return {s.args[0], s.args[1], s.args[2]};
  }
  // Unset until fake_all has run, and set anew by each call of it.
  FakeGuestFunction *loco_, *sweep_, *release_, *turn_, *damp_, *action0_, *trigger_, *a48_, *point_, *spawn_,
      *state_;
};

TEST_F(StickDriveTest, ExitsInOrder) {
  struct Case { std::string winner; std::vector<uint32_t> state; };
  // An empty list marks an exit where the handler itself requests no state. Release is one of
  // them: the real check enters state 23, but its fake only answers.
  const std::vector<Case> cases = {
      {"Line91", {}}, {"Sweep", {23, 0, 0}}, {"Release", {}}, {"Default", {}}, {"Action0", {}},
      {"Trigger5", {}}, {"Queued", {}}, {"Action4Or8", {78, 0, 0}}, {"Action1", {81, 0, 0}},
      {"Point", {32, 0, 0}}, {"Probe", {}}, {"Action3", {82, 0, 0}}, {"", {}},
  };
  for (const Case& k : cases) {
    fake_all(k.winner);
    stf32(kChar + 1708, 0.6f);
    stf32(kChar + 1712, 0.4f);
    stf32(kChar + 1744, 0.2f);
    st32(kChar + 1960, 1);   // the animation has ended, but the speed 0.5 is not below the stop
    frame();
    // Builds the expected log by walking the exits up to the winner. For Release that gives
    // ModelFlag, Loco, Line91, Sweep, Release, with no Turn or Damp because the frame ends before
    // the speed is worked out.
    std::vector<std::string> want = {"ModelFlag", "Loco"};
    for (const std::string& e : kExits) {
      if (e == "Default") want.insert(want.end(), {"Turn", "Damp"});
      // The stop test sits between Queued and Action4Or8 and shows up only as its model flag call,
      // since the speed of 0.5 keeps it from stopping.
      if (e == "Action4Or8") want.push_back("Flags");
      want.push_back(e);
      if (e == k.winner) break;
    }
    if (!k.state.empty()) want.push_back("State");
    // The effect call is expected only when no exit won.
    if (k.winner.empty()) want.push_back("Step");
    EXPECT_EQ(call_log(), want) << k.winner;
    EXPECT_EQ(state_args(), k.state) << k.winner;
    // The sweep that leads to state 23 drops the smoothed stick value; the others keep it.
    EXPECT_FLOAT_EQ(ldf32(kChar + 1712), k.winner == "Sweep" ? 0.0f : 0.4f) << k.winner;
  }
  // The arguments of the tests.
  EXPECT_FLOAT_EQ(sweep_->calls()[0].arg_f32(0), 0.18f);
  // The pointers now belong to the last case, which has no winner, so every exit was asked and has
  // a recorded call.
  EXPECT_FLOAT_EQ(release_->calls()[0].arg_f32(0), 0.22f);
  EXPECT_EQ(action0_->calls()[0].args[0], 1u);
  EXPECT_EQ(trigger_->calls()[0].args[0], 10u);
  EXPECT_EQ(a48_->calls()[0].args[0], 0u);
  EXPECT_EQ(a48_->calls()[0].args[1], 3u);
  EXPECT_EQ(point_->calls()[0].args[0], 1u);
  const FakeCall& l = loco_->calls()[0];
  EXPECT_EQ(l.ecx, kChar);
  EXPECT_FLOAT_EQ(l.arg_f32(0), 0.0f);
  EXPECT_FLOAT_EQ(l.arg_f32(1), 0.05f);
  EXPECT_FLOAT_EQ(l.arg_f32(2), 0.085f);
  // The last step gets the eased speed and mode 2.
  ASSERT_EQ(spawn_->calls().size(), 1u);
  EXPECT_FLOAT_EQ(spawn_->calls()[0].arg_f32(0), 0.5f);
  EXPECT_EQ(spawn_->calls()[0].args[1], 2u);
}

TEST_F(StickDriveTest, SpeedLevelsFromTheStick) {
  struct Case { float m; float level; uint32_t turn_flag; };
  // Values just below and exactly on each bound show that the bounds are exclusive; the NaN shows
  // that the last branch takes whatever fails the compares.
  const std::vector<Case> cases = {
      {0.0f, 0.0f, 1}, {0.099f, 0.0f, 1}, {0.1f, 0.25f, 0}, {0.49f, 0.25f, 0}, {0.5f, 0.75f, 0},
      {0.89f, 0.75f, 0}, {0.9f, 1.0f, 0}, {3.0f, 1.0f, 0}, {std::nanf(""), 1.0f, 0},
  };
  for (const Case& k : cases) {
    // 0.375 differs from the starting speed 0.6 and from all the levels, so finding it at 1744
    // proves the eased result was stored.
    fake_all("", false, 0.375);
    stf32(kChar + 1708, k.m);
    stf32(kChar + 1744, 0.6f);
    frame();
    ASSERT_EQ(damp_->calls().size(), 1u) << k.m;
    const FakeCall& d = damp_->calls()[0];
    EXPECT_FLOAT_EQ(d.arg_f32(0), 0.6f) << k.m;       // the speed before the step
    EXPECT_FLOAT_EQ(d.arg_f32(1), k.level) << k.m;
    EXPECT_FLOAT_EQ(d.arg_f32(2), 10.0f) << k.m;      // 5 / 0.5
    EXPECT_FLOAT_EQ(d.arg_f32(3), 0.025f) << k.m;     // 0.5 x 0.05
    // The level must have replaced the raw magnitude that the handler stores here first.
    EXPECT_FLOAT_EQ(ldf32(kChar + 1752), k.level) << k.m;
    EXPECT_FLOAT_EQ(ldf32(kChar + 1744), 0.375f) << k.m;
    const FakeCall& t = turn_->calls()[0];
    EXPECT_EQ(t.ecx, kChar);
    EXPECT_FLOAT_EQ(t.arg_f32(0), 0.1f);
    EXPECT_FLOAT_EQ(t.arg_f32(1), 0.06283186f);
    EXPECT_FLOAT_EQ(t.arg_f32(2), 0.20943952f);
    EXPECT_EQ(t.args[3], k.turn_flag) << k.m;
  }
}

TEST_F(StickDriveTest, StopsWhenSlowAtTheAnimationsEnd) {
  struct Case { bool flags; uint32_t events; double speed; bool stops; };
  // Event value 3 has bit 0 among others and stops; 2 lacks it and does not. For the last case,
  // 0.001 rounds to the same float as the stored limit.
  const std::vector<Case> cases = {
      {false, 1, 0.0005, true}, {false, 3, 0.0, true}, {false, 2, 0.0005, false}, {true, 1, 0.0005, false},
      {false, 1, 0.001, false},   // equal is not below
  };
  for (const Case& k : cases) {
    fake_all("", k.flags, k.speed);
    stf32(kChar + 1708, 0.0f);
    st32(kChar + 1960, k.events);
    frame();
    // State 1 with parameter 1, unlike the turn back in phase 1, which passes 0.
    const std::vector<uint32_t> want = k.stops ? std::vector<uint32_t>{1, 0, 1} : std::vector<uint32_t>{};
    EXPECT_EQ(state_args(), want) << k.events;
    // Action4Or8 is the next test after the stop, so it goes unasked exactly when the stop is
    // taken.
    EXPECT_EQ(a48_->calls().empty(), k.stops);
  }
}

TEST_F(StickDriveTest, EnterTable) {
  const float nan = std::nanf("");
  struct Case { bool flags; float smoothed; bool leaves; float v; };
  const std::vector<Case> cases = {
      {false, 0.0005f, true, 0.0f},
      {true, 0.0005f, false, 0.2f},   // the flag test keeps it; raised to the floor
      {false, 0.001f, false, 0.2f},
      {false, 0.3f, false, 0.2f},     // equal to the floor: the floor
      {false, 0.31f, false, 0.31f},
      {false, nan, false, nan},       // unordered: kept
  };
  for (const Case& k : cases) {
    fake_all("", k.flags);
    stf32(kChar + 1712, k.smoothed);
    // -9 is a marker that no case expects as a result, so a field that was not written stands out.
    for (uint32_t f : {1744u, 1748u, 1752u}) stf32(kChar + f, -9.0f);
    EXPECT_EQ(call_this(CharacterB_StateHandler10D650, kChar, 1u, 0u), 8);
    if (k.leaves) {
      // Turning back skips the animation step, so Loco must be missing from the log.
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "State"})) << k.smoothed;
      EXPECT_EQ(state_args(), (std::vector<uint32_t>{1, 0, 0}));
      // The marker survives, since the state is left before the speed is written.
      EXPECT_FLOAT_EQ(ldf32(kChar + 1744), -9.0f);
      continue;
    }
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Loco"})) << k.smoothed;
    // The smoothed stick at 1712 is checked too, because the entry writes the raised value back to
    // it.
    for (uint32_t f : {1744u, 1748u, 1752u, 1712u}) {
      float got = ldf32(kChar + f);
      // A NaN never compares equal, even to itself, so it needs its own check.
      if (std::isnan(k.v)) {
        EXPECT_TRUE(std::isnan(got)) << f;
      } else {
        EXPECT_FLOAT_EQ(got, k.v) << f;
      }
    }
  }
}

TEST_F(StickDriveTest, OtherPhasesDoNothing) {
  for (uint32_t phase : {2u, 3u}) {
    fake_all("");
    // A resting stick would make phase 1 turn back, so an empty log shows that phases 2 and 3 do
    // not run that path.
    stf32(kChar + 1712, 0.0f);
    EXPECT_EQ(call_this(CharacterB_StateHandler10D650, kChar, phase, 0u), 8);
    EXPECT_TRUE(call_log().empty());
  }
}

}  // namespace stick_drive_test
