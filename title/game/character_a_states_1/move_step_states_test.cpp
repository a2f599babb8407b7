/*
 * Runs two state handlers, CharacterA_HandlerEC6D0 and CharacterA_HeldAction2MoveState, against
 * guest memory with named fakes in place of the functions they call. A test writes character and
 * record fields, picks which fakes answer 1, calls a handler with a phase, then checks the call
 * log, the requested states and the changed fields. The fakes answer 0 until told otherwise, so a
 * plain step runs through its whole chain of checks. reset() clears answers and logs but writes no
 * guest memory, so fields carry over between the runs of one test and must be rewritten where they
 * matter.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_a_states_3.h"

namespace move_step_states_test {

// Guest addresses chosen by the test and spaced 0x10000 apart, so field offsets from one block do
// not land in the next.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;
using Log = std::vector<std::string>;
using States = std::vector<uint32_t>;

// Shared fixture: the fakes are looked up by the same short names that appear in the call log, so
// one string serves both to program a fake and to check the order.
class MoveStepStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The handlers read these factors from guest data, so the values given here decide the
    // expected numbers below: 0.1 is the easing share and 0.75 the damping against the heading.
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_2F0AF0, 0.75f);
    // The motion record is reached in two hops, character to scene object to record, so both
    // pointers must be in place before a handler runs.
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {guest_addr::Character_ConsumeAction, "Consume", 4},
             {guest_addr::GameObject_SetModelEntryValue, "Entry", 8},
             {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8},
             {guest_addr::Sound_StartAtObject, "Sound", 0},
             {guest_addr::Character_RestartAnimation, "Restart", 4},
             {guest_addr::CharacterA_BankedMoveStep, "Move", 4},
             {guest_addr::CharacterA_UpdateLinkedEntries, "Linked", 0},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::CharacterA_TryLedgeGrab, "Ledge", 0},
             {guest_addr::CharacterA_TryLinkNearbyObject, "Link", 4},
             {guest_addr::CharacterA_IsHeadingAgainstModelVector, "Heading", 4},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::CharacterA_TryAction6ToState28, "Action6", 0},
             {guest_addr::CharacterA_SelectObject41000053, "Select", 8},
             {guest_addr::Character_SetWord1820, "Word1820", 4},
             {guest_addr::Character_IsActionHeld, "Held", 4},
         }) {
      // pops is the number of argument bytes the callee removes, 4 for each stack argument. A
      // wrong value would leave the guest stack off balance after the call. Sound takes two
      // arguments yet pops 0, because its caller cleans up.
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // A state change runs the leave and enter steps, which may write the smoothed speed.
    f("SetState").does([](GuestContext&, const FakeCall&) {
      // 99 is a marker that no expected result uses: a handler that leaves the smoothed speed
      // alone after a state request would be caught by it.
      stf32(kChar + CA::kSmoothSpeed, 99.0f);
    });
  }
  void reset() {
    for (auto& [name, fk] : fakes_) fk->returns(0).clear();
    clear_calls();
  }
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // The 8 is the bytes popped by the handler, phase plus a second argument, so each run also
  // checks the stack balance.
  void run(GuestFn fn, uint32_t phase) { EXPECT_EQ(call_this(fn, kChar, phase, 5u), 8); }
  // Lists the requested states in call order, taken from the first argument of each request. An
  // empty list means that the state was kept.
  States states() {
    States s;
    for (size_t i = 0; i < f("SetState").count(); ++i) s.push_back(f("SetState").call(i).args[0]);
    return s;
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
};

TEST_F(MoveStepStatesTest, PrologueRunsInEveryPhase) {
  for (GuestFn fn : {CharacterA_HandlerEC6D0, CharacterA_HeldAction2MoveState}) {
    for (uint32_t phase : {2u, 7u}) {
      // Rewritten for each run because the prologue changes all three fields. Bit 0 is added to
      // 0x80, giving 0x81. In the input flags 0x3 loses bit 0, keeps bit 1 and gains 0x4000,
      // giving 0x4002.
      st8(kRecord + MR::kMotionFlags, 0x80);
      stf32(kRecord + MR::kVerticalSpeed, 4.0f);
      st32(kChar + CA::kInputFlags, 0x3);
      run(fn, phase);
      EXPECT_EQ(ld8(kRecord + MR::kMotionFlags), 0x81u);
      EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 0.0f);
      EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x4002u);
    }
  }
  // The log is not cleared between runs, so these two entries are the total for two handlers in
  // two phases each.
  EXPECT_EQ(call_log(), (Log{"Flag1504", "Flag1504"}));
  EXPECT_EQ(f("Flag1504").call(0).args[0], 1u);
  EXPECT_EQ(f("Flag1504").call(0).args[1], 0u);
}

TEST_F(MoveStepStatesTest, EC6D0EnterAndItsSound) {
  stf32(kChar + CA::kMotionZ, 2.5f);
  // A nonzero start value, so that the zero expected after entry proves a write. The same goes for
  // the 9 below.
  put_floats(kChar + CA::kSmoothSpeed, {3.0f});
  st32(kChar + CA::kWord1756, 9);
  stf32(kChar + CA::kForwardSpeed, 0.5f);  // equal to the threshold: no sound
  run(CharacterA_HandlerEC6D0, 1);
  EXPECT_EQ(call_log(), (Log{"Consume", "Consume", "Entry", "Flag1504"}));
  EXPECT_EQ(f("Consume").call(0).args[0], 2u);
  EXPECT_EQ(f("Consume").call(1).args[0], 4u);
  // The callee gets the address of the smoothed speed, not its value.
  EXPECT_EQ(f("Entry").call(0).args[0], kChar + CA::kSmoothSpeed);
  EXPECT_EQ(f("Entry").call(0).args[1], 0u);
  EXPECT_EQ(f("Flag1504").call(0).args[0], 0u);
  EXPECT_EQ(ldf32(kChar + CA::kEntryMotionZ), 2.5f);
  EXPECT_EQ(ldf32(kChar + CA::kSmoothSpeed), 0.0f);
  EXPECT_EQ(ld32(kChar + CA::kWord1756), 0u);
  reset();
  // Just above the 0.5 stored in SetUp. Together with the equal case before it, this pins the
  // comparison as strictly greater.
  stf32(kChar + CA::kForwardSpeed, 0.51f);
  run(CharacterA_HandlerEC6D0, 1);
  EXPECT_EQ(call_log().back(), "Sound");
  EXPECT_EQ(f("Sound").call(0).args[0], 0x1AF000BFu);
  EXPECT_EQ(f("Sound").call(0).args[1], kScene);
}

TEST_F(MoveStepStatesTest, EC6D0StepValuesAndOrder) {
  stf32(kChar + CA::kForwardSpeed, 2.0f);
  stf32(kChar + CA::kSmoothSpeed, 1.0f);
  stf32(kChar + CA::kSpeedSmoothingTimer, 3.0f);
  // Heading is the one check answered with 1 here. It damps the speed but does not end the step,
  // so the calls after it still appear in the log.
  f("Heading").returns(1);
  run(CharacterA_HandlerEC6D0, 0);
  EXPECT_EQ(call_log(), (Log{"Move", "Linked", "Return", "Queued", "Ledge", "Link", "Heading",
                             "Test4840", "Motion", "Action6", "Select"}));
  EXPECT_EQ(f("Move").call(0).args[0], 1u);
  EXPECT_EQ(f("Link").call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(f("Heading").call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(f("Select").call(0).args[0], 0u);
  EXPECT_EQ(f("Select").call(0).arg_f32(1), 1.5f);
  EXPECT_EQ(ldf32(kChar + CA::kEmitterTarget), 1.0f);  // 0.5 x 2
  EXPECT_EQ(ldf32(kChar + CA::kSpeedSmoothingTimer), 0.0f);
  // Easing uses the undamped speed: 1 + 0.1 x (2 - 1) = 1.1. Had the damping to 1.5 come first,
  // the result would be 1.05, and the emitter target above would be 0.75 instead of 1.
  EXPECT_EQ(ldf32(kChar + CA::kSmoothSpeed), 1.0f + 0.1f * (2.0f - 1.0f));
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 1.5f);  // damped by 0.75 against the heading
}

// The difference of the speeds and its tenth stay on the x87 stack; only the eased speed is
// stored. Expected bits from a model of the steps with exact fractions, each rounded to 53 or 24
// bits as the control word says and the eased speed to f32.
TEST_F(MoveStepStatesTest, EasedSpeedKeepsTheStep) {
  // The two wanted values are neighbouring floats, one unit in the last place apart, which is why
  // the check compares bits. The inputs are written again for each control word because the step
  // overwrites the smoothed speed.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.d651bap-2f}, {0x007F, 0x1.d651bcp-2f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset();
    c.g_fpu_cw = cw;
    stf32(kChar + CA::kForwardSpeed, 0x1.5a6296p+1f);
    stf32(kChar + CA::kSmoothSpeed, 0x1.ad5bbp-3f);
    run(CharacterA_HandlerEC6D0, 0);
    EXPECT_EQ(bits(ldf32(kChar + CA::kSmoothSpeed)), bits(want));
  }
}

TEST_F(MoveStepStatesTest, EC6D0Exits) {
  // fire names the fakes that answer 1, states the requests expected in order, and last the final
  // call logged, which shows where the step stopped.
  struct Case {
    std::vector<const char*> fire;
    States states;
    const char* last;
  };
  // The first four end the step without a state request from the handler itself. Motion requests
  // 20 and lets the step go on to Select, while Action6 then stops it. Test4840 is asked before
  // Motion, so with both set only 48 is requested.
  const Case cases[] = {
      {{"Return"}, {}, "Return"},
      {{"Queued"}, {}, "Queued"},
      {{"Ledge"}, {}, "Ledge"},
      {{"Link"}, {}, "Link"},
      {{"Test4840", "Motion"}, {48}, "SetState"},
      {{"Motion"}, {20}, "Select"},
      {{"Motion", "Action6"}, {20}, "Action6"},
      {{"Select"}, {58}, "SetState"},
  };
  for (const Case& k : cases) {
    reset();
    stf32(kChar + CA::kForwardSpeed, 2.0f);
    st8(kChar + CA::kEventBits, 0);
    for (const char* n : k.fire) f(n).returns(1);
    run(CharacterA_HandlerEC6D0, 0);
    EXPECT_EQ(states(), k.states) << k.fire[0];
    EXPECT_EQ(call_log().back(), k.last) << k.fire[0];
  }
  // The last case fired only Select, with Heading answering 0, so the speed is undamped. It is
  // also the start value for the run below, in which Test4840 leaves 1.0.
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 2.0f);
  reset();
  f("Test4840").returns(1);
  run(CharacterA_HandlerEC6D0, 0);
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 1.0f);
}

TEST_F(MoveStepStatesTest, EC6D0EventBitKeepsTheSmoothedSpeed) {
  st8(kChar + CA::kEventBits, 1);
  // Equal speeds make the easing a no-op, 1 + 0.1 x (1 - 1) = 1. The SetState fake writes 99
  // during the request, so reading 1.0 at the end shows that the handler puts the smoothed speed
  // back after the state change.
  stf32(kChar + CA::kForwardSpeed, 1.0f);
  stf32(kChar + CA::kSmoothSpeed, 1.0f);
  run(CharacterA_HandlerEC6D0, 0);
  EXPECT_EQ(states(), (States{19}));
  EXPECT_EQ(call_log().back(), "Word1820");
  EXPECT_EQ(f("Word1820").call(0).args[0], 0u);
  EXPECT_EQ(ldf32(kChar + CA::kSmoothSpeed), 1.0f);
  // The object selection wins over the event bit.
  reset();
  // The event bit is still set in guest memory from above, so both exits are possible in this run
  // and only 58 may be requested.
  f("Select").returns(1);
  run(CharacterA_HandlerEC6D0, 0);
  EXPECT_EQ(states(), (States{58}));
}

TEST_F(MoveStepStatesTest, HeldAction2Enter) {
  // Unlike the EC6D0 entry, which copies the current motion z into this field, this entry zeroes
  // it. It also hands over the address of the forward speed rather than the smoothed one.
  stf32(kChar + CA::kEntryMotionZ, 2.0f);
  stf32(kChar + CA::kSmoothSpeed, 2.0f);
  stf32(kChar + CA::kForwardSpeed, 9.0f);
  run(CharacterA_HeldAction2MoveState, 1);
  EXPECT_EQ(call_log(), (Log{"Restart", "Entry", "Flag1504"}));
  EXPECT_EQ(f("Restart").call(0).args[0], 0x09000008u);
  EXPECT_EQ(f("Entry").call(0).args[0], kChar + CA::kForwardSpeed);
  EXPECT_EQ(ldf32(kChar + CA::kEntryMotionZ), 0.0f);
  EXPECT_EQ(ldf32(kChar + CA::kSmoothSpeed), 0.0f);
}

TEST_F(MoveStepStatesTest, HeldAction2StepOrderAndExits) {
  stf32(kChar + CA::kForwardSpeed, 2.0f);
  // With the action held no request for 104 is made, so the log shows the plain chain. Test4840
  // comes after Motion and Action6 here, whereas EC6D0 asks it before them.
  f("Held").returns(1);
  run(CharacterA_HeldAction2MoveState, 0);
  EXPECT_EQ(call_log(), (Log{"Move", "Linked", "Return", "Queued", "Ledge", "Link", "Heading",
                             "Held", "Motion", "Action6", "Test4840", "Select"}));
  EXPECT_EQ(f("Move").call(0).args[0], 0u);
  EXPECT_EQ(f("Held").call(0).args[0], 2u);
  // The full forward speed of 2, where EC6D0 stores half of it.
  EXPECT_EQ(ldf32(kChar + CA::kEmitterTarget), 2.0f);
  struct Case {
    std::vector<const char*> fire;
    States states;
  };
  // reset() makes Held answer 0, so 104 comes first in each case. Select answers 1 throughout, so
  // a 58 at the end shows that the step ran to its last check, and a missing 58 shows that Action6
  // or Test4840 ended it earlier.
  const Case cases[] = {
      {{}, {104, 58}},  // action 2 released: the request does not end the step
      {{"Motion"}, {104, 20, 58}},
      {{"Action6"}, {104}},
      {{"Test4840"}, {104, 48}},
  };
  for (const Case& k : cases) {
    reset();
    f("Select").returns(1);
    for (const char* n : k.fire) f(n).returns(1);
    run(CharacterA_HeldAction2MoveState, 0);
    EXPECT_EQ(states(), k.states) << k.states.size();
  }
  // Flag 4840 with action 1 held: state 49; action 2 then counts as held too.
  reset();
  f("Test4840").returns(1);
  f("Held").returns(1);
  run(CharacterA_HeldAction2MoveState, 0);
  EXPECT_EQ(states(), (States{49}));
  EXPECT_EQ(f("Held").call(1).args[0], 1u);
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 1.0f);
  // The event bit does not end this state.
  reset();
  f("Held").returns(1);
  // The same bit makes EC6D0 request state 19, so the two handlers must not share that exit.
  st8(kChar + CA::kEventBits, 1);
  run(CharacterA_HeldAction2MoveState, 0);
  EXPECT_TRUE(states().empty());
}

}  // namespace move_step_states_test
