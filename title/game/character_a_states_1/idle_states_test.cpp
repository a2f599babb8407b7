/*
 * Runs the two idle handlers against guest memory with each helper they call replaced by a named
 * fake. The fixture sets the fakes to a quiet default in which no transition fires, and a test
 * then makes one of them answer 1 or writes event bits and signal words. Results are read back
 * from the fakes' arguments, the order of the call log, and the character and partner fields.
 * Field values persist between handler calls within a test, so several tests walk through a
 * sequence of steps whose order matters.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"

namespace idle_states_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot134 = 0x550000;
constexpr uint32_t kSample = 0x560000;
constexpr uint32_t kPartner = 0x570000;

namespace CA = CharacterAState;
namespace PT = CharacterAPartner;

using Log = std::vector<std::string>;
using States = std::vector<std::pair<uint32_t, uint32_t>>;

// Shared fixture: it builds a character whose virtual table holds one fake at slot 134, and offers
// short helpers to run a handler and to list the states it requested.
class IdleStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    // Entry 134 of a table of 4-byte pointers, at offset 536, where the EDA20 step makes its
    // virtual call.
    st32(kVtable + 4 * 134, kSlot134);
    stf32(guest_data::FloatHalf, 0.5f);
    // Each row gives the address, the log name and the argument bytes the fake pops. The bytes
    // must match the call: SetState takes three stack arguments, so 12, while Random takes its
    // seed in ECX, so 0.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {guest_addr::Character_RequestAnimation, "Request", 4},
             {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_TakeDelayedStickSample, "Delayed", 0},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::Random_Int, "Random", 0},
             {guest_addr::CharacterA_TestStickMoved, "Stick16", 4},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::Character_CheckState5Trigger, "State5", 4},
             {guest_addr::Character_IsAction1Active, "Action1", 4},
             {guest_addr::CharacterA_TestPoint10000010, "Point", 4},
             {guest_addr::CharacterA_TryEnterState37, "State37", 4},
             {guest_addr::CharacterA_WasAction3PressedWithAbility8000, "Action3", 0},
             {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
             {kSlot134, "Slot134", 0},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // Registered apart from the table because it must answer with an address; the handler reads
    // the magnitude through it.
    fakes_["Sample"] = &fake(guest_addr::Character_GetInputSample, "Sample").pops(4).returns(kSample);
    reset();
  }
  // Puts the quiet defaults back and forgets recorded calls. Motion has to answer 1, since 0 would
  // make the final test of EDA20 request state 1. Guest memory is left alone, so tests set the
  // fields they depend on.
  void reset() {
    for (auto& [name, fk] : fakes_) fk->returns(0).clear();
    f("Sample").returns(kSample);
    f("Motion").returns(1);  // standing on the ground
  }
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // The expected 8 is the popped size of the two arguments. The second, 3, is a filler the
  // handlers do not read.
  void run(GuestFn fn, uint32_t phase) { EXPECT_EQ(call_this(fn, kChar, phase, 3u), 8); }
  // Lists state and flags of each request in call order. The third argument is left out, so a test
  // that cares about it checks the call directly.
  States states() {
    States v;
    for (const FakeCall& k : f("SetState").calls()) v.push_back({k.args[0], k.args[1]});
    return v;
  }
  // Plain pointers to the fakes returned by fake(); the map does not own them.
  std::map<std::string, FakeGuestFunction*> fakes_;
};

TEST_F(IdleStatesTest, EDA20PlaysBothAnimations) {
  // A value other than 0, so that the reset on entry can be seen.
  st32(kChar + CA::kSubPhase, 9);
  run(CharacterA_HandlerEDA20, 1);
  EXPECT_EQ(f("Request").call(0).args[0], 0x0900006Fu);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 0u);
  run(CharacterA_HandlerEDA20, 0);
  // Entry logs one request, then the quiet step runs the sub-phase 0 order right through to the
  // final test.
  EXPECT_EQ(call_log(), (Log{"Request", "Slot134", "Point", "ModelFlag", "Return", "State5", "Queued",
                             "Action0", "Sample", "Motion"}));
  EXPECT_TRUE(states().empty());
  st8(kChar + CA::kEventBits, 1);
  // The end event asks for the second animation and moves the sub-phase to 1 within this step.
  run(CharacterA_HandlerEDA20, 0);
  EXPECT_EQ(f("Request").call(1).args[0], 0x09000064u);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 1u);
  reset();
  run(CharacterA_HandlerEDA20, 0);  // sub-phase 1: its own order
  ASSERT_GE(call_log().size(), 11u);
  // Compares just the last eleven entries, one full sub-phase 1 step, as the log may still hold
  // earlier steps.
  Log tail(call_log().end() - 11, call_log().end());
  EXPECT_EQ(tail, (Log{"Slot134", "Point", "Return", "State5", "Action0", "Queued", "State37",
                       "Delayed", "Action3", "Sample", "Motion"}));
  EXPECT_EQ(f("State37").call(0).args[0], 0u);
}

TEST_F(IdleStatesTest, EDA20Exits) {
  struct Case {
    uint32_t sub;
    const char* fires;
    States states;
  };
  // Return and Queued expect an empty list because the step simply ends when they answer 1; the
  // other three make the handler request a state itself.
  const std::vector<Case> cases = {
      {1, "State37", {{1, 0}}}, {1, "Delayed", {{1, 0}}}, {1, "Action3", {{65, 0}}},
      {0, "Return", {}},        {1, "Queued", {}},
  };
  for (const Case& k : cases) {
    reset();
    st32(kChar + CA::kSubPhase, k.sub);
    f(k.fires).returns(1);
    run(CharacterA_HandlerEDA20, 0);
    EXPECT_EQ(states(), k.states) << k.fires;
    // The sample is read only by the final test, so a count of 0 proves that the step returned
    // early.
    EXPECT_EQ(f("Sample").count(), 0u) << k.fires;
  }
  // Final test: the stick above the limit, or no contact, returns to state 1.
  for (auto [mag, motion, back] : std::vector<std::tuple<float, uint32_t, bool>>{
           {0.5f, 1, false}, {0.75f, 1, true}, {0.0f, 0, true}}) {
    reset();
    st32(kChar + CA::kSubPhase, 0);
    // 0.5 equals the limit and stays, 0.75 is above it and leaves, and 0.0 leaves only because
    // Motion answers 0.
    stf32(kSample + CharacterAInputSample::kMagnitude, mag);
    f("Motion").returns(motion);
    run(CharacterA_HandlerEDA20, 0);
    EXPECT_EQ(states().size(), back ? 1u : 0u) << mag;
    if (back) {
      EXPECT_EQ(states()[0], (std::pair<uint32_t, uint32_t>{1, 0}));
    }
    EXPECT_EQ(f("Sample").call(0).args[0], 0u);
  }
}

// The point test requests state 32 without ending the step, so the lost contact adds a request for
// state 1 after it.
TEST_F(IdleStatesTest, EDA20PointHandsOverAndGoesOn) {
  f("Point").returns(1);
  f("Motion").returns(0);
  run(CharacterA_HandlerEDA20, 0);
  EXPECT_EQ(states(), (States{{32, 0}, {1, 0}}));
  EXPECT_EQ(f("SetState").call(0).args[2], 1u);
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000002u);
}

TEST_F(IdleStatesTest, PartnerHandshake) {
  st32(guest_data::CurrentThirteenModeObject, kPartner);
  // An unrelated bit, set to show that the start signal is added to the word and does not replace
  // it.
  st32(kPartner + PT::kSignal, 0x100);
  run(CharacterA_PartnerSignalState, 1);
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000002u);
  EXPECT_EQ(ld32(kPartner + PT::kSignal), 0x08000101u);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 5u);
  EXPECT_EQ(ld32(kChar + CA::kFidgetFlag), 10u);
  // The answer arrives without an end event: nothing yet.
  st32(kPartner + PT::kSignal, 0x08000103u);
  run(CharacterA_PartnerSignalState, 0);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 5u);
  // With the end event: odd draw, second reaction.
  st8(kChar + CA::kEventBits, 1);
  // 7 is odd, so the second animation and its reaction bit are expected.
  f("Random").returns(7);
  run(CharacterA_PartnerSignalState, 0);
  EXPECT_EQ(f("Random").call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(f("Request").call(1).args[0], 0x0900013Fu);
  // From 0x08000103 the answer bit 0x2 is cleared, giving 0x08000101, and the reaction adds 0x10.
  EXPECT_EQ(ld32(kPartner + PT::kSignal), 0x08000111u);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 0u);
  // The reaction ends: state 1 without the leave step.
  run(CharacterA_PartnerSignalState, 0);
  // The event bit is still set from above and the sub-phase is now 0, so one more step is enough
  // to leave.
  EXPECT_EQ(states(), (States{{1, 4}}));
  // Even draw: the first reaction.
  st32(kChar + CA::kSubPhase, 5);
  // Holds the answer bit alone: clearing it leaves 0, so the word afterwards shows exactly what
  // the first reaction writes.
  st32(kPartner + PT::kSignal, 0x2);
  f("Random").returns(8);
  run(CharacterA_PartnerSignalState, 0);
  EXPECT_EQ(f("Request").call(2).args[0], 0x0900007Au);
  EXPECT_EQ(ld32(kPartner + PT::kSignal), 0x08000004u);
  // Leaving overwrites the word, so the reaction bit 0x4 is gone as well.
  run(CharacterA_PartnerSignalState, 2);
  EXPECT_EQ(ld32(kPartner + PT::kSignal), 0x08000008u);
}

TEST_F(IdleStatesTest, PartnerTimeOutWithoutPartner) {
  run(CharacterA_PartnerSignalState, 1);
  run(CharacterA_PartnerSignalState, 2);  // no partner: nothing written, no crash
  st8(kChar + CA::kEventBits, 1);
  // Each pass uses up one event, from 10 down to 0, and none of them requests a state yet.
  for (int i = 0; i < 10; ++i) run(CharacterA_PartnerSignalState, 0);
  EXPECT_TRUE(states().empty());
  EXPECT_EQ(ld32(kChar + CA::kFidgetFlag), 0u);
  run(CharacterA_PartnerSignalState, 0);  // the eleventh end event
  EXPECT_EQ(states(), (States{{1, 0}}));
}

TEST_F(IdleStatesTest, PartnerExits) {
  struct Case {
    const char* fires;
    States states;
  };
  const std::vector<Case> cases = {{"Return", {}}, {"Stick16", {}}, {"State5", {}}, {"Action0", {}},
                                   {"Queued", {}}, {"State37", {}}, {"Action1", {{29, 0}}}};
  for (const Case& k : cases) {
    reset();
    st32(kChar + CA::kSubPhase, 0);
    // With sub-phase 0 and an end event, a step that ran on would request state 1 with flags 4.
    // The empty lists therefore prove that each helper stops the step.
    st8(kChar + CA::kEventBits, 1);
    f(k.fires).returns(1);
    run(CharacterA_PartnerSignalState, 0);
    EXPECT_EQ(states(), k.states) << k.fires;
  }
  // Still holds the last case's call: the argument 1 asks for a new press, not a held button.
  EXPECT_EQ(f("Action1").call(0).args[0], 1u);
}

}  // namespace idle_states_test
