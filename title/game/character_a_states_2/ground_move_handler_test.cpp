/*
 * Runs the ground movement handler against a scripted set of fake guest functions and checks the
 * order of its calls, the states it asks for and the character fields it writes. A test puts
 * answers by name into a map, runs one phase and reads the call log back; a name without an answer
 * returns 0, which lets the frame run on. State changes are only recorded, so the handler can be
 * stepped again on the same memory. Field values and answers last from one step to the next within
 * a test unless they are reset.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_class_factories.h"

namespace ground_move_handler_test {

using Log = std::vector<std::string>;
namespace CO = CharacterObject;
namespace S2 = CharacterAStates2;

// Guest addresses picked for the tests, far enough apart that the character, scene, item and input
// samples do not overlap at the offsets used here.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kSamples = 0x530000;

// One faked function: its guest address, the name it leaves in the call log, and the bytes of
// stack arguments it removes.
struct Callee {
  uint32_t addr;
  const char* name;
  uint32_t pops;
};
// Each argument takes 4 bytes, floats included, so the locomotion step with its three arguments
// pops 12. The pops must match what the handler pushes. SetState, Sample and Rate are left out
// because SetUp gives them their own behaviour.
const Callee kCallees[] = {
    {guest_addr::Character_TestMotionCondition, "Cond", 4},
    {guest_addr::CharacterA_SelectEntry040001A2, "SelectA2", 4},
    {guest_addr::CharacterA_ModeSubObjectSlot3, "Slot3", 4},
    {guest_addr::CharacterA_UpdateLinkedEntries, "Linked", 0},
    {guest_addr::Character_TestFlag4840Floats, "Flag4840", 4},
    {guest_addr::Character_IsActionHeld, "Held", 4},
    {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
    {guest_addr::CharacterA_LocomotionAnimStep, "Loco", 12},
    {guest_addr::Character_TestModelFlags1Not8, "Flags1", 4},
    {guest_addr::CharacterA_TryStickReversalTurn, "Reversal", 4},
    {guest_addr::CharacterA_TryStopOnStickRelease, "Stop", 0},
    {guest_addr::CharacterA_StickHeadingStepTwice, "Steer", 12},
    {guest_addr::Character_ReturnToDefaultState, "Default", 0},
    {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
    {guest_addr::Character_CheckState5Trigger, "State5", 4},
    {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
    {guest_addr::CharacterA_TestLedgeAhead, "Ledge", 0},
    {guest_addr::Character_IsAction1Active, "Action1", 4},
    {guest_addr::CharacterA_FindKeyedObjectOnAction3, "Keyed", 8},
    {guest_addr::CharacterA_TestPoint10000010, "Point", 4},
    {guest_addr::CharacterA_SelectObject41000053, "Accepting", 8},
    {guest_addr::CharacterA_WasAction3PressedWithAbility8000, "Action3", 0},
    {guest_addr::Character_SpawnEffectAndSound, "DD600", 8},
    {guest_addr::Character_TestModelFlag8, "Flag8", 0},
};

// Fixture that fills the guest constants, builds one character with a scene and a model item, and
// replaces the handler's callees with fakes answering from answers_.
class GroundMoveTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The handler reads its thresholds and factors from guest memory, so they have to be stored
    // before any step; the expected results below are worked out from these values.
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::Float_2F1DB8, 0.5f);
    stf32(guest_data::Float_30E270, 0.75f);
    stf32(guest_data::Float_2F7758, 0.5f);
    st32(kChar + CO::kSceneObject, kScene);
    // The head holds the address of the node inside the item, which is why the leave phase has to
    // subtract the same offset to get back to kItem.
    st32(kScene + CharacterScene::kAttachHead, kItem + CharacterScene::kAttachNode);
    stf32(kChar + CharacterAState::kForwardSpeed, 1.0f);
    // All three samples start fully deflected: sample 0 keeps the frame out of the at-rest branch,
    // and sample 2 keeps the ledge probe off until a test lowers it.
    for (uint32_t k = 0; k < 3; ++k) stf32(kSamples + CharacterInputSample::kSize * k + CharacterInputSample::kMagnitude, 1.0f);
    for (const Callee& e : kCallees) {
      std::string name = e.name;
      // The name is captured by value because the loop's string is gone by the time the fake runs,
      // while answers_ is looked up at call time so a test can change it between steps.
      fakes_[name] = &fake(e.addr, name).pops(e.pops).does([this, name](GuestContext& g, const FakeCall&) {
        auto it = answers_.find(name);
        g.g_eax = it == answers_.end() ? 0 : it->second;
      });
    }
    // Keeps the first and third arguments, the state and its parameter; the middle one, which the
    // handler passes as 0, is not recorded.
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { states_.push_back({k.args[0], k.args[2]}); });
    // Returns the address of the sample asked for, so index 0 and index 2 can hold different
    // magnitudes in one frame.
    fake(guest_addr::Character_GetInputSample, "Sample").pops(4).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = kSamples + CharacterInputSample::kSize * k.args[0]; });
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  }
  // Runs phase 0 and checks that the handler removes its two argument words, whichever way the
  // frame ends.
  void step() { EXPECT_EQ(call_this(CharacterA_GroundMoveHandler, kChar, 0u, 0u), 8); }
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::vector<std::pair<uint32_t, uint32_t>> states_;  // (state, param)
  FakeGuestFunction *set_state_, *rate_;
};

// The log of a frame in which no exit fires and the ledge probe is reached. Held, Action0,
// SelectA2 and Slot3 are absent because each is asked only under a condition this frame does not
// meet.
const Log kFullFrame = {"Cond",    "Sample", "Linked", "Flag4840", "ModelFlag", "Loco",      "Flags1",
                        "Reversal", "Stop",   "Steer",  "Default",  "State5",    "Queued",    "Sample",
                        "Ledge",   "Flags1", "Action1", "Keyed",   "Point",     "Accepting", "Action3",
                        "DD600",   "Flag8"};

TEST_F(GroundMoveTest, QuietFrameRunsEveryTestAndUpdatesTheEntryValue) {
  stf32(kChar + S2::kEntryValueAdd, 2.0f);
  st32(kChar + CO::kControlFlags, 0x1);
  stf32(kChar + S2::kEntryValue, 0.625f);
  answers_["Flag8"] = 1;
  put_floats(kChar + CO::kLocalVectorE, {2.0f, 4.0f, 6.0f, 8.0f});
  answers_["Action0"] = 1;  // not asked without motion condition 22
  // 0.05 is below the 0.1 limit and the speed of 1.0 is above 0.3, so the ledge probe is asked;
  // its default answer of 0 changes nothing.
  stf32(kSamples + 2 * CharacterInputSample::kSize + CharacterInputSample::kMagnitude, 0.05f);
  step();
  EXPECT_EQ(call_log(), kFullFrame);
  EXPECT_TRUE(states_.empty());
  EXPECT_EQ(fakes_["DD600"]->call(0).args[0], 0x3F200000u);  // 0.625 as its bits
  EXPECT_EQ(fakes_["DD600"]->call(0).args[1], 2u);
  // The bit that was already set must survive: 0x1 | 0x800 = 0x801.
  EXPECT_EQ(ld32(kChar + CO::kControlFlags), 0x801u);
  EXPECT_EQ(ldf32(kChar + S2::kEntryValue), 2.5f);       // 1.0 x 0.5 + 2.0
  EXPECT_EQ(ldf32(kChar + S2::kEntryValueAdd), 1.5f);    // 2.0 x 0.75
  // Flag8 answers 1, so each of the four components is halved once.
  EXPECT_EQ(floats_at(kChar + CO::kLocalVectorE, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  const FakeCall& loco = fakes_["Loco"]->call(0);
  EXPECT_EQ(loco.args[0], 0u);
  EXPECT_EQ(loco.arg_f32(1), 0.025f);
  EXPECT_EQ(loco.arg_f32(2), 0.05f);
  const FakeCall& steer = fakes_["Steer"]->call(0);
  EXPECT_EQ(steer.arg_f32(0), 0.15f);
  EXPECT_EQ(steer.arg_f32(1), 0.031415927f);
  EXPECT_EQ(steer.arg_f32(2), 0.20943952f);
  EXPECT_EQ(fakes_["Keyed"]->call(0).arg_f32(1), 3.0f);
  EXPECT_EQ(fakes_["Accepting"]->call(0).arg_f32(1), 1.5f);
  EXPECT_EQ(fakes_["State5"]->call(0).args[0], 10u);
  EXPECT_EQ(fakes_["Reversal"]->call(0).arg_f32(0), 0.05f);
}

// Fires one exit at a time and checks that nothing is called after it. Cases with no states end in
// a callee whose nonzero answer makes the handler return without a state change of its own.
TEST_F(GroundMoveTest, ExitsInOrder) {
  struct Case {
    std::map<std::string, uint32_t> answers;
    std::string last;  // the last callee before the state change (or the return)
    std::vector<std::pair<uint32_t, uint32_t>> states;
  };
  // The Default case also answers Action1 to show that the earlier exit wins. The two Action3
  // cases differ in Flags1: at speed 1.0, above 0.5, an answer of 0 gives state 22 with parameter
  // 1, and an answer of 1 gives 65.
  const Case cases[] = {
      {{{"Flag4840", 1}}, "Held", {{48, 0}}},
      {{{"Flag4840", 1}, {"Held", 1}}, "Held", {{49, 0}}},
      {{{"Reversal", 1}}, "Reversal", {{23, 0}}},
      {{{"Stop", 1}}, "Stop", {}},
      {{{"Default", 1}, {"Action1", 1}}, "Default", {}},
      {{{"State5", 1}}, "State5", {}},
      {{{"Queued", 1}}, "Queued", {}},
      {{{"Action1", 1}}, "Action1", {{17, 0}}},
      {{{"Keyed", 1}}, "Keyed", {{55, 0}}},
      {{{"Point", 1}}, "Point", {{32, 1}}},
      {{{"Accepting", 1}}, "Accepting", {{58, 0}}},
      {{{"Action3", 1}}, "Flags1", {{22, 1}}},
      {{{"Action3", 1}, {"Flags1", 1}}, "Flags1", {{65, 0}}},
  };
  for (const Case& t : cases) {
    clear_calls();
    states_.clear();
    answers_ = t.answers;
    step();
    ASSERT_FALSE(call_log().empty());
    if (!t.states.empty()) {
      EXPECT_EQ(call_log().last(2), (Log{t.last, "SetState"})) << t.last;
    } else {
      EXPECT_EQ(call_log().back(), t.last) << t.last;
    }
    EXPECT_EQ(states_, t.states) << t.last;
    // The effect call comes after every exit, so a frame that left must not have reached it.
    EXPECT_EQ(fakes_["DD600"]->count(), 0u) << t.last;
  }
}

// Covers the branch for a resting stick and low speed: 0.1 is under 0.25 for both.
TEST_F(GroundMoveTest, StickAtRestSelectsTheEntryFirst) {
  stf32(kSamples + CharacterInputSample::kMagnitude, 0.1f);
  stf32(kChar + CharacterAState::kForwardSpeed, 0.1f);
  // Action1 would also cause an exit, but the entry selector is asked earlier and returns first.
  answers_ = {{"SelectA2", 1}, {"Action1", 1}};
  step();
  EXPECT_EQ(call_log(), (Log{"Cond", "Sample", "SelectA2", "SetState"}));
  EXPECT_EQ(states_, (std::vector<std::pair<uint32_t, uint32_t>>{{26, 0}}));
  EXPECT_EQ(fakes_["SelectA2"]->call(0).args[0], 0u);
  clear_calls();
  states_.clear();
  // An answer of 2 is not 1, so the frame does not go to state 26 and asks slot 3 instead.
  answers_ = {{"SelectA2", 2}, {"Slot3", 1}};
  step();
  EXPECT_EQ(call_log(), (Log{"Cond", "Sample", "SelectA2", "Slot3", "SetState"}));
  EXPECT_EQ(states_, (std::vector<std::pair<uint32_t, uint32_t>>{{39, 0}}));
  EXPECT_EQ(fakes_["Slot3"]->call(0).args[0], 1u);
  clear_calls();
  answers_ = {};
  step();
  // With neither exit taken, the selector runs a second time before the common tests begin.
  EXPECT_EQ(call_log().first(6), (Log{"Cond", "Sample", "SelectA2", "Slot3", "SelectA2", "Flag4840"}));
}

TEST_F(GroundMoveTest, Condition22ArmsTheAction0Test) {
  answers_ = {{"Cond", 1}, {"Action0", 1}};
  step();
  EXPECT_EQ(call_log().back(), "Action0");
  EXPECT_EQ(ld32(kChar + S2::kStateScratch) & 0x8000, 0x8000u);
  EXPECT_EQ(fakes_["Cond"]->call(0).args[0], 22u);
  // The latch stays for later frames.
  clear_calls();
  // Cond now answers 0, so only the bit stored in the scratch word by the first step can let
  // Action0 be asked.
  answers_ = {{"Action0", 1}};
  step();
  EXPECT_EQ(call_log().back(), "Action0");
}

TEST_F(GroundMoveTest, LedgeStopGoesOnWithTheFrame) {
  stf32(kChar + CharacterAState::kForwardSpeed, 0.5f);
  stf32(kSamples + 2 * CharacterInputSample::kSize + CharacterInputSample::kMagnitude, 0.05f);
  put_floats(kChar + CO::kAccumA, {1.0f, 2.0f, 3.0f, 4.0f});
  answers_ = {{"Ledge", 1}, {"Keyed", 1}};
  step();
  // Two states from a single step show that the ledge exit does not return: 37 is set first, then
  // the keyed-object test sets 55.
  EXPECT_EQ(states_, (std::vector<std::pair<uint32_t, uint32_t>>{{37, 0}, {55, 0}}));
  EXPECT_EQ(floats_at(kChar + CO::kAccumA, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  // A slow character or a held stick does not probe.
  clear_calls();
  // Equal to the limit, and the comparison is strict, so the probe is skipped even though sample 2
  // is still at 0.05.
  stf32(kChar + CharacterAState::kForwardSpeed, 0.3f);
  step();
  EXPECT_EQ(fakes_["Ledge"]->count(), 0u);
}

TEST_F(GroundMoveTest, AnimationEndReturnsToState1AndSlowAction1To29) {
  st32(kChar + CO::kEventFlags, 1);
  // 0.0005 is under 0.001 and event bit 0 is set, which together with Flags1 answering 0 leads to
  // state 1. That exit comes before the entry value is updated.
  stf32(kChar + S2::kEntryValue, 0.0005f);
  step();
  EXPECT_EQ(states_, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}}));
  states_.clear();
  stf32(kChar + S2::kEntryValue, 0.001f);  // not below
  // 0.05 is below 0.1, so Action1 picks 29 instead of 17. Sample 0 is still at 1.0, which keeps
  // this slow character out of the at-rest branch.
  stf32(kChar + CharacterAState::kForwardSpeed, 0.05f);
  answers_ = {{"Action1", 1}};
  step();
  EXPECT_EQ(states_, (std::vector<std::pair<uint32_t, uint32_t>>{{29, 0}}));
}

TEST_F(GroundMoveTest, EnterAndLeave) {
  stf32(kChar + CharacterAState::kForwardSpeed, 3.0f);
  // Stale values from an earlier stay, which entering must clear.
  st32(kChar + S2::kStateScratch, 0x8000);
  stf32(kChar + S2::kEntryValueAdd, 5.0f);
  EXPECT_EQ(call_this(CharacterA_GroundMoveHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Loco"}));
  EXPECT_EQ(ld32(kChar + S2::kStateScratch), 0u);
  EXPECT_EQ(ld32(kChar + S2::kEntryValueAdd), 0u);
  // 3.0 x 0.5 = 1.5; the old addend of 5.0 must not be counted.
  EXPECT_EQ(ldf32(kChar + S2::kEntryValue), 1.5f);
  clear_calls();
  EXPECT_EQ(call_this(CharacterA_GroundMoveHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Rate"}));
  EXPECT_EQ(rate_->call(0).ecx, kItem);
  EXPECT_EQ(rate_->call(0).arg_f32(0), 60.0f);
  clear_calls();
  // With an empty attachment list there is no item to set a rate on, so leaving makes no call.
  st32(kScene + CharacterScene::kAttachHead, 0);
  call_this(CharacterA_GroundMoveHandler, kChar, 2u, 0u);
  EXPECT_TRUE(call_log().empty());
  // A phase outside 0 to 2 does nothing, yet still removes its arguments.
  EXPECT_EQ(call_this(CharacterA_GroundMoveHandler, kChar, 3u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace ground_move_handler_test
