/*
 * Runs the decaying slide handler against faked callees and checks its entry values, its per-step
 * decay and the order of its exits. As in a table-driven setup, each yes/no fake answers 0 unless
 * a test lists it, and state requests are collected for comparison. The entry speed is also
 * checked bit for bit under two x87 precision settings. Since the scratch word carries the step
 * count from one run to the next, tests that depend on it set it first or run the handler in
 * sequence.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"

namespace decaying_slide_test {

using Log = std::vector<std::string>;
using States = std::vector<uint32_t>;
namespace CO = CharacterObject;
namespace S2 = CharacterAStates2;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;

// pops is the number of argument bytes the fake removes from the guest stack, and name is both its
// log entry and its key in the answers.
struct Callee {
  uint32_t addr;
  const char* name;
  uint32_t pops;
};
const Callee kCallees[] = {
    {guest_addr::Character_RequestAnimation, "Anim", 4},
    {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
    {guest_addr::CharacterA_StickHeadingStep, "Steer", 12},
    {guest_addr::Character_ReturnToDefaultState, "Default", 0},
    {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
    {guest_addr::Character_CheckState5Trigger, "State5", 4},
    {guest_addr::CharacterA_SelectObject41000053, "Accepting", 8},
    {guest_addr::CharacterA_WasAction3PressedWithAbility8000, "Action3", 0},
    {guest_addr::CharacterA_TryStickReversalTurn, "Reversal", 4},
};

// The decay factor is set to 0.5 here, so each step halves the velocity exactly and the expected
// floats need no tolerance.
class SlideTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::Float_30E270, 0.5f);
    st32(kChar + CO::kSceneObject, kScene);
    for (const Callee& e : kCallees) {
      std::string name = e.name;
      fakes_[name] = &fake(e.addr, name).pops(e.pops).does([this, name](GuestContext& g, const FakeCall&) {
        auto it = answers_.find(name);
        g.g_eax = it == answers_.end() ? 0 : it->second;
      });
    }
    // Fills the buffer it is given and returns that address in eax, because the handler copies the
    // axis through eax.
    fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does([](GuestContext& g, const FakeCall& k) {
      GuestVec4 a{k.args[0]};
      a.set(0, 0.0f);
      a.set(1, 0.0f);
      a.set(2, -1.0f);
      a.set(3, 0.0f);
      g.g_eax = k.args[0];
    });
    // Has no behaviour of its own: the tests look only at how often it was called and with which
    // address.
    accum_ = &fake(guest_addr::Character_AddFrameScaledVecToAccumB, "AccumB").pops(4);
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { states_.push_back(k.args[0]); });
  }
  void run(uint32_t phase) { EXPECT_EQ(call_this(CharacterA_DecayingSlideHandler, kChar, phase, 0u), 8); }
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, FakeGuestFunction*> fakes_;
  States states_;
  FakeGuestFunction* accum_;
};

// The y value of 7 must reach neither the speed nor the velocity, while the fourth word is scaled
// like x and z: 2 x 4 = 8.
TEST_F(SlideTest, EntryTakesTheHorizontalVelocity) {
  put_floats(kChar + CO::kMoveVector, {3.0f, 7.0f, 4.0f, 2.0f});
  stf32(kChar + CO::kMotionScale, 4.0f);
  // A count left over from before, to show that entry restarts it.
  st32(kChar + S2::kStateScratch, 9);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Anim", "Axis"}));
  EXPECT_EQ(fakes_["Anim"]->call(0).args[0], 0x09000022u);
  EXPECT_EQ(ldf32(kChar + CharacterAState::kEntrySpeed), 10.0f);  // sqrt(4 x (9 + 16))
  EXPECT_EQ(ld32(kChar + S2::kStateScratch), 0u);
  EXPECT_EQ(ldf32(kChar + S2::kSlideWord1756), 0.0f);
  EXPECT_EQ(ldf32(kChar + S2::kSlideWord1760), 1.0f);
  EXPECT_EQ(floats_at(kChar + S2::kSlideAxis, 4), (std::vector<float>{0.0f, 0.0f, -1.0f, 0.0f}));
  EXPECT_EQ(floats_at(kChar + S2::kSlideVelocity, 4), (std::vector<float>{12.0f, 0.0f, 16.0f, 8.0f}));
}

// The squares, their sum and the scaled sum stay on the x87 stack; only the root is stored.
// Expected bits from a model of the steps with exact fractions (the root rounded once), each
// rounded to 53 or 24 bits as the control word says and the root to f32.
TEST_F(SlideTest, EntrySpeedKeepsTheScaledSquares) {
  // The two wanted values are neighbouring floats, so rounding the intermediate steps at the wrong
  // precision is enough to fail a case.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.55903p+1f}, {0x007F, 0x1.55902ep+1f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    // Must be set before the run, since the handler's rounding follows the control word in force
    // at that moment.
    c.g_fpu_cw = cw;
    put_floats(kChar + CO::kMoveVector, {0x1.0ff0bap+1f, 7.0f, -0x1.2ac3a4p-3f, 2.0f});
    stf32(kChar + CO::kMotionScale, 0x1.91f7f2p+0f);
    run(1);
    EXPECT_EQ(bits(ldf32(kChar + CharacterAState::kEntrySpeed)), bits(want));
  }
}

TEST_F(SlideTest, LeaveSetsFlag40) {
  st32(kChar + CO::kControlFlags, 1);
  run(2);
  EXPECT_EQ(ld32(kChar + CO::kControlFlags), 0x41u);
  // Phase 3 has no branch in the handler. The empty log covers both runs, so leaving makes no
  // calls either.
  run(3);
  EXPECT_TRUE(call_log().empty());
}

// The first run halves (2, 0, 4, 1) to (1, 0, 2, 0.5) and counts 1. The second goes on from there
// without a reset: x falls to 0.5 and the count reaches 2, although the push is held back.
TEST_F(SlideTest, FrameDecaysAppliesAndCounts) {
  put_floats(kChar + S2::kSlideVelocity, {2.0f, 0.0f, 4.0f, 1.0f});
  run(0);
  EXPECT_EQ(call_log(), (Log{"Steer", "ModelFlag", "Default", "Action0", "State5", "Accepting", "Action3", "AccumB"}));
  EXPECT_EQ(floats_at(kChar + S2::kSlideVelocity, 4), (std::vector<float>{1.0f, 0.0f, 2.0f, 0.5f}));
  // The handler passes the address of the velocity field itself, not a copy, so the address can be
  // compared directly.
  EXPECT_EQ(accum_->call(0).args[0], kChar + S2::kSlideVelocity);
  EXPECT_EQ(ld32(kChar + S2::kStateScratch), 1u);
  // Bit 3 of +1964 holds the push back, the decay goes on.
  clear_calls();
  st8(kChar + CO::kEventFlagsSeen, 0x08);
  run(0);
  EXPECT_EQ(accum_->count(), 0u);
  EXPECT_EQ(ldf32(kChar + S2::kSlideVelocity), 0.5f);
  EXPECT_EQ(ld32(kChar + S2::kStateScratch), 2u);
}

TEST_F(SlideTest, ExitsInOrder) {
  struct Case {
    std::map<std::string, uint32_t> answers;
    uint32_t events;
    std::string last;
    States states;
  };
  // Rows with bit 0 show the order at the end of the slide: Action3 still wins over it, and the
  // reversal turn is tried before state 1. An empty state list means the callee's true answer
  // alone ends the step.
  const Case cases[] = {
      {{{"Action3", 1}}, 4, "Steer", {1}},  // the cancel bit wins over everything
      {{{"Default", 1}}, 0, "Default", {}},
      {{{"Action0", 1}}, 0, "Action0", {}},
      {{{"State5", 1}}, 0, "State5", {}},
      {{{"Accepting", 1}}, 0, "Accepting", {58}},
      {{{"Action3", 1}}, 1, "Action3", {65}},
      {{}, 1, "Reversal", {1}},
      {{{"Reversal", 1}}, 1, "Reversal", {}},
  };
  for (const Case& t : cases) {
    clear_calls();
    states_.clear();
    answers_ = t.answers;
    st32(kChar + CO::kEventFlags, t.events);
    run(0);
    if (!t.states.empty()) {
      EXPECT_EQ(call_log().last(2), (Log{t.last, "SetState"})) << t.last;
    } else {
      EXPECT_EQ(call_log().back(), t.last) << t.last;
    }
    EXPECT_EQ(states_, t.states) << t.last;
    // These exits all come before the push, so a frame that leaves the slide this way adds no
    // movement.
    EXPECT_EQ(accum_->count(), 0u) << t.last;
  }
}

TEST_F(SlideTest, Animation67ChecksTheFirstTenFrames) {
  st32(kScene + CharacterScene::kAnimationId, 0x09000067);
  struct Case {
    uint32_t count;
    uint32_t reversal;
    States states;
    uint32_t after;
  };
  // The rows sit on both sides of the limit. At 0 and 9 a declined reversal requests state 1 and
  // leaves the count alone; at 9 an accepted one lets it rise to 10; at 10 the check is skipped
  // and the count becomes 11.
  for (Case t : {Case{0, 0, {1}, 0}, Case{9, 0, {1}, 9}, Case{9, 1, {}, 10}, Case{10, 0, {}, 11}}) {
    clear_calls();
    states_.clear();
    answers_ = {{"Reversal", t.reversal}};
    st32(kChar + S2::kStateScratch, t.count);
    run(0);
    EXPECT_EQ(states_, t.states) << t.count;
    EXPECT_EQ(ld32(kChar + S2::kStateScratch), t.after) << t.count;
    // This exit comes after the push, so movement is added even when state 1 is requested, unlike
    // the exits tested above.
    EXPECT_EQ(accum_->count(), 1u);
    // An ASSERT, because the lines below read the first recorded call and need it to exist.
    ASSERT_EQ(fakes_["Reversal"]->count(), t.count < 10 ? 1u : 0u) << t.count;
    if (t.count < 10) {
      EXPECT_EQ(fakes_["Reversal"]->call(0).arg_f32(0), 0.0f);
    }
  }
}

}  // namespace decaying_slide_test
