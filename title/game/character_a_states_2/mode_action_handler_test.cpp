/*
 * Runs CharacterA_ModeActionHandler on hand-written guest memory, with the functions it calls
 * replaced by fakes. A test writes the animation id, event bits, mode word and scratch words, sets
 * the fakes' answers, runs one phase and then compares the call order, the requested animations
 * and the states set. Phase 1 enters, phase 2 leaves and phase 0 is one frame. Guest memory and
 * answers carry over from one run to the next, while the recordings are emptied by reset(), so a
 * test with several runs calls it between them.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_progress_flags.h"

namespace mode_action_handler_test {

using Log = std::vector<std::string>;
using States = std::vector<std::pair<uint32_t, uint32_t>>;  // (state, flags)
namespace CO = CharacterObject;
namespace S2 = CharacterAStates2;

// Guest addresses chosen for the tests: the scene object starts 0x10000 bytes after the character,
// so fields written through one base stay clear of the other.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kSamples = 0x530000;

struct Callee {
  uint32_t addr;
  const char* name;
  // Bytes of stack arguments the fake removes on return, four for each argument; the object itself
  // travels in a register and isn't counted.
  uint32_t pops;
};
const Callee kCallees[] = {
    {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8},
    {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
    {guest_addr::Character_IsActionHeld, "Held", 4},
    {guest_addr::Character_ReturnToDefaultState, "Default", 0},
    {guest_addr::CharacterA_StickHeadingStep, "Steer", 12},
    {guest_addr::Character_IsAction1Active, "Action1", 4},
    {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
    {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
    {guest_addr::Character_CheckState5Trigger, "State5", 4},
    {guest_addr::CharacterA_ModeSubObjectSlot0, "Slot0", 8},
    {guest_addr::CharacterA_ModeSubObjectSlot3, "Slot3", 4},
    {guest_addr::CharacterA_SelectEntry040001A2, "SelectA2", 4},
};

class ModeActionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The stick test places its values around this one: 0.6 is past it, and exactly 0.5 is not.
    stf32(guest_data::Float_2F61A8, 0.5f);
    st32(kChar + CO::kSceneObject, kScene);
    st32(guest_data::GameProgressRecord, 1);
    for (const Callee& e : kCallees) {
      std::string name = e.name;
      // The name is captured by value, but answers_ is looked up at the time of the call, so a
      // test can change answers after SetUp without registering the fakes again.
      fakes_[name] = &fake(e.addr, name).pops(e.pops).does([this, name](GuestContext& g, const FakeCall&) {
        auto it = answers_.find(name);
        // A callee with no entry in answers_ returns 0, which the handler takes as "no"; a test
        // therefore lists only the callees that should say yes.
        g.g_eax = it == answers_.end() ? 0 : it->second;
      });
    }
    // A request clears the event bits, as the character's does.
    fake(guest_addr::Character_RequestAnimation, "Anim").pops(4).does([this](GuestContext&, const FakeCall& k) {
      anims_.push_back(k.args[0]);
      st32(kChar + CO::kEventFlags, 0);
    });
    // The result is an address: the handler reads the stick magnitude from the block at kSamples,
    // which the stick test fills in.
    fake(guest_addr::Character_GetInputSample, "Sample").pops(4).returns(kSamples);
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { states_.push_back({k.args[0], k.args[1]}); });
  }
  // The 8 is the number of stack bytes the handler must remove itself: the phase and the second
  // argument, four bytes each.
  void run(uint32_t phase) { EXPECT_EQ(call_this(CharacterA_ModeActionHandler, kChar, phase, 0u), 8); }
  // Empties the recordings only. The answers, the mode word, the event bits and the scratch words
  // keep their values, so a later case must overwrite whatever it depends on.
  void reset() {
    clear_calls();
    states_.clear();
    anims_.clear();
  }
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, FakeGuestFunction*> fakes_;
  States states_;
  std::vector<uint32_t> anims_;
};

TEST_F(ModeActionTest, EnterAndLeave) {
  // Both words start non-zero so that the zeros checked after phase 1 can only come from the
  // handler.
  st32(kChar + S2::kStateScratch, 1);
  st32(kChar + CharacterAState::kWord1780, 1);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Anim", "Flag1504"}));
  EXPECT_EQ(anims_, (std::vector<uint32_t>{0x0900002C}));
  EXPECT_EQ(ld32(kChar + S2::kStateScratch), 0u);
  EXPECT_EQ(ld32(kChar + CharacterAState::kWord1780), 0u);
  EXPECT_EQ(fakes_["Flag1504"]->call(0).args[0], 0u);
  reset();
  run(2);
  EXPECT_EQ(call_log(), (Log{"Flag1504"}));
  EXPECT_EQ(fakes_["Flag1504"]->call(0).args[0], 1u);
  reset();
  // A phase other than 0, 1 or 2 must still pop its arguments but call nothing.
  run(5);
  EXPECT_TRUE(call_log().empty());
}

// Three frames share one setup. A set scratch word makes the handler ask Slot0 whether to
// continue, and the default answer of 0 sends it to state 1. With the word cleared Slot0 isn't
// asked, and stick and forward speed decide instead.
TEST_F(ModeActionTest, ContinueRefusedOrStickPushedLeavesForState1) {
  st32(kChar + S2::kStateScratch, 1);
  run(0);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Slot0", "SetState"}));
  EXPECT_EQ(fakes_["Slot0"]->call(0).args[0], 1u);
  EXPECT_EQ(fakes_["Slot0"]->call(0).args[1], 0xFFFFFFFFu);
  EXPECT_EQ(states_, (States{{1, 0}}));
  reset();
  st32(kChar + S2::kStateScratch, 0);
  stf32(kSamples + CharacterInputSample::kMagnitude, 0.6f);
  // The magnitude and the forward speed are both above 0.5 here; the next frame lowers only the
  // speed, which shows that the stick alone doesn't cause the exit.
  stf32(kChar + CharacterAState::kForwardSpeed, 0.6f);
  run(0);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Sample", "SetState"}));
  reset();
  stf32(kChar + CharacterAState::kForwardSpeed, 0.5f);  // not past the threshold
  run(0);
  // Steer now stands third in the log, where SetState stood in the frame before.
  EXPECT_EQ(call_log()[2], "Steer");
  EXPECT_EQ(fakes_["Steer"]->call(0).arg_f32(1), 0.031415928f);
}

TEST_F(ModeActionTest, EntryAnimationEndPicksTheModeAnimation) {
  st32(kScene + CharacterScene::kAnimationId, 0x0900002C);
  // Modes 2, 4 and 8 have animations of their own, while 1 and 16 share one.
  for (auto [mode, anim] : {std::pair{2u, 0x090001ADu}, std::pair{4u, 0x090001ACu}, std::pair{8u, 0x090001ABu},
                            std::pair{1u, 0x0900006Bu}, std::pair{16u, 0x0900006Bu}}) {
    reset();
    st32(guest_data::GameProgressRecord, mode);
    // Bit 0 reports the end of the animation; the other bits, 0x804, are those that arm the
    // scratch words in a later test. Since the request wipes them all, nothing is armed in this
    // frame.
    st32(kChar + CO::kEventFlags, 0x805);
    run(0);
    EXPECT_EQ(anims_, (std::vector<uint32_t>{anim})) << mode;
    EXPECT_EQ(ld32(kChar + S2::kStateScratch), 0u);  // the request cleared the events
    EXPECT_TRUE(states_.empty());
  }
}

// The mode word stays at 1 throughout, so the animation that is playing, not the mode, is what
// leads to the hold animation. Slot0 is told of the change with command 2.
TEST_F(ModeActionTest, ModeAnimationEndStartsTheHold) {
  for (uint32_t anim : {0x0900006Bu, 0x090001ABu, 0x090001ACu, 0x090001ADu}) {
    reset();
    st32(kScene + CharacterScene::kAnimationId, anim);
    st32(kChar + CO::kEventFlags, 1);
    run(0);
    EXPECT_EQ(anims_, (std::vector<uint32_t>{0x0900006C}));
    ASSERT_EQ(fakes_["Slot0"]->count(), 1u);
    EXPECT_EQ(fakes_["Slot0"]->call(0).args[0], 2u);
  }
}

TEST_F(ModeActionTest, EventsArmTheFlagsAndReleaseOfAction4SendsCommand0) {
  // This id belongs to none of the animation steps tested here, which leaves only the event and
  // release handling to observe.
  st32(kScene + CharacterScene::kAnimationId, 0x09000099);
  st32(kChar + CO::kEventFlags, 0x804);
  run(0);
  EXPECT_EQ(ld32(kChar + S2::kStateScratch), 1u);
  EXPECT_EQ(ld32(kChar + CharacterAState::kWord1780), 1u);
  reset();
  answers_ = {{"Slot0", 1}};  // continue accepted; action 4 let go
  run(0);
  EXPECT_EQ(anims_, (std::vector<uint32_t>{0x0900006C}));
  // The first Slot0 call is the question whether to continue, answered with 1; the second is the
  // command 0 sent because action 4 is no longer held.
  ASSERT_EQ(fakes_["Slot0"]->count(), 2u);
  EXPECT_EQ(fakes_["Slot0"]->call(1).args[0], 0u);
  EXPECT_EQ(fakes_["Held"]->call(0).args[0], 4u);
  EXPECT_EQ(ld32(kChar + S2::kStateScratch), 0u);
}

// Each row is one frame of the hold animation: the event bits, the callees that say yes, and the
// state changes expected. An empty list means the callee took over or the handler stayed put.
// SelectA2 leads to state 26 for an answer of exactly 1, not for 2.
TEST_F(ModeActionTest, HoldAnimationExits) {
  struct Case {
    uint32_t events;
    std::map<std::string, uint32_t> answers;
    States states;
  };
  const Case cases[] = {
      {0, {{"Slot3", 1}}, {{39, 0}}},
      {0, {{"State5", 1}}, {}},
      {0, {{"Action1", 1}}, {{29, 0}, {29, 0}}},  // step 6 goes on, step 9d sets it again
      {0, {{"SelectA2", 1}}, {{26, 1}}},
      {0, {{"SelectA2", 2}}, {}},
      {1, {{"Held", 1}}, {{26, 1}}},
      {1, {{"Slot3", 1}}, {{39, 0}}},
      {1, {{"State5", 1}}, {}},
      {1, {}, {{1, 0}}},
  };
  st32(kScene + CharacterScene::kAnimationId, 0x0900006C);
  for (const Case& t : cases) {
    reset();
    // The whole map is replaced, so no answer of the previous row survives.
    answers_ = t.answers;
    st32(kChar + CO::kEventFlags, t.events);
    run(0);
    EXPECT_EQ(states_, t.states) << t.events;
  }
}

TEST_F(ModeActionTest, DefaultQueuedAndAction0Return) {
  st32(kScene + CharacterScene::kAnimationId, 0x0900006C);
  for (const char* name : {"Default", "Queued", "Action0"}) {
    reset();
    answers_ = {{name, 1}};
    run(0);
    // Being last in the log proves that the handler returned as soon as this callee said yes.
    EXPECT_EQ(call_log().back(), name);
    EXPECT_TRUE(states_.empty());
  }
}

}  // namespace mode_action_handler_test
