/*
 * Runs CharacterA_ModeSlideHandler with its callees faked and checks the speed arithmetic, the
 * choice of animation and the exits. Phase 1 must derive the entry speed from the motion vector;
 * phase 0 must decay it, move the character and then act on the animation id stored in the fake
 * scene object. The fakes answer from answers_ and record animations, states and the pushed
 * vector. Recordings are cleared by reset(), but guest memory persists, so the speed left by one
 * run is the input of the next.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace mode_slide_handler_test {

using Log = std::vector<std::string>;
using States = std::vector<std::pair<uint32_t, uint32_t>>;
namespace CO = CharacterObject;
namespace CA = CharacterAState;
namespace S2 = CharacterAStates2;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;

struct Callee {
  uint32_t addr;
  const char* name;
  // Stack bytes the fake removes: four for each argument apart from the object, so 12 for the
  // three floats of the steering call.
  uint32_t pops;
};
const Callee kCallees[] = {
    {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8},
    {guest_addr::Character_TestMotionCondition, "Cond", 4},
    {guest_addr::Character_HasLink908Or912, "Link", 0},
    {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
    {guest_addr::Character_ReturnToDefaultState, "Default", 0},
    {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
    {guest_addr::Character_TakeDelayedStickSample, "Stick", 0},
    {guest_addr::Character_IsActionHeld, "Held", 4},
    {guest_addr::CharacterA_StickHeadingStep, "Steer", 12},
    {guest_addr::Character_IsAction1Active, "Action1", 4},
    {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
    {guest_addr::Character_CheckState5Trigger, "State5", 4},
    {guest_addr::CharacterA_ModeSubObjectSlot3, "Slot3", 4},
    {guest_addr::CharacterA_SelectEntry040001AC, "SelectAC", 4},
    {guest_addr::CharacterA_SelectEntry040001A2, "SelectA2", 4},
};

class ModeSlideTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // 0.25 to the power 0.5 is exactly 0.5, so each frame halves the speed and the tests can
    // compare floats for equality.
    guest_store<double>(guest_data::DriftDecayBase, 0.25);
    stf32(guest_data::BaseOverFrameRate, 0.5f);  // p = 0.5
    stf32(guest_data::FloatHundredth, 0.01f);
    st32(kChar + CO::kSceneObject, kScene);
    // Mode 4 lies outside the group of modes 1 and 2; the tests that need another mode write it
    // themselves.
    st32(guest_data::GameProgressRecord, 4);
    for (const Callee& e : kCallees) {
      std::string name = e.name;
      fakes_[name] = &fake(e.addr, name).pops(e.pops).does([this, name](GuestContext& g, const FakeCall&) {
        auto it = answers_.find(name);
        // Callees without an entry answer 0, so by default no exit is taken and the motion
        // condition fails.
        g.g_eax = it == answers_.end() ? 0 : it->second;
      });
    }
    fake(guest_addr::Crt_pow, "Pow").does([](GuestContext& g, const FakeCall&) {
      // The exponent is on top of the x87 stack and the base below it. Popping one and overwriting
      // the other leaves a single result, as the real call does.
      double e = g.fpop();
      g.st(0) = std::pow(g.st(0), e);
    });
    fake(guest_addr::Character_RequestAnimation, "Anim").pops(4).does([this](GuestContext&, const FakeCall& k) {
      anims_.push_back(k.args[0]);
      // The handler reads the event word again after a request, so the fake has to clear it for
      // the end bit to be seen as used up.
      st32(kChar + CO::kEventFlags, 0);
    });
    accum_ = &fake(guest_addr::Character_AddFrameScaledVecToAccumA, "Accum").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { pushed_ = floats_at(k.args[0], 4); });
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { states_.push_back({k.args[0], k.args[1]}); });
  }
  void run(uint32_t phase) {
    EXPECT_EQ(call_this(CharacterA_ModeSlideHandler, kChar, phase, 0u), 8);
    // The handler takes guest stack space for its vector; this catches a path that doesn't give it
    // back or pops the wrong amount.
    EXPECT_EQ(c.g_esp, kStackTop);
  }
  // Leaves pushed_, answers_ and guest memory alone; after a frame without a push, accum_->count()
  // is the thing to check, since pushed_ still holds the older vector.
  void reset() {
    clear_calls();
    states_.clear();
    anims_.clear();
  }
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, FakeGuestFunction*> fakes_;
  States states_;
  std::vector<uint32_t> anims_;
  std::vector<float> pushed_;
  FakeGuestFunction* accum_;
};

TEST_F(ModeSlideTest, EnterSeedsTheSpeed) {
  // The 9 in Y is a decoy: were it included, the sum would be 106 instead of 25.
  put_floats(kChar + CO::kMoveVector, {3.0f, 9.0f, 4.0f, 0.0f});
  stf32(kChar + CO::kMotionScale, 2.0f);
  st32(kChar + S2::kStateScratch, 5);
  st32(kChar + CA::kWord1780, 5);
  run(1);
  EXPECT_EQ(ldf32(kChar + CA::kEntrySpeed), 10.0f);  // sqrt(9 + 16) x 2
  EXPECT_EQ(anims_, (std::vector<uint32_t>{0x09000182}));
  EXPECT_EQ(ld32(kChar + S2::kStateScratch), 0u);
  EXPECT_EQ(ld32(kChar + CA::kWord1780), 0u);
  EXPECT_EQ(fakes_["Flag1504"]->call(0).args[0], 0u);
  reset();
  run(2);
  EXPECT_EQ(call_log(), (Log{"Flag1504"}));
  EXPECT_EQ(fakes_["Flag1504"]->call(0).args[0], 1u);
}

TEST_F(ModeSlideTest, EnterRoundsTheProductsAndTheSumButNotTheRoot) {
  // +1752 = sqrt(x x + z z) x scale with each product and the sum rounded to a float and the root
  // kept: at 53 bits rounding the root as well, or keeping the squares, gives 0x40DEE9D2.
  // Expected bits from a python model of the steps (fractions, float32 rounding at each store).
  struct Case {
    uint32_t cw, want;
  };
  // The two control words differ in the x87 precision field. 0x007F selects 24 bits, so the root
  // is rounded to a float even on the stack and the result comes out one unit lower in the last
  // place.
  for (Case k : {Case{0x037F, 0x40DEE9D3u}, Case{0x007F, 0x40DEE9D2u}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kChar + CO::kMoveVector, {0x1.6d9586p+1f, 9.0f, 0x1.2cc47ep+1f, 0.0f});
    stf32(kChar + CO::kMotionScale, 0x1.e22c3cp+0f);
    run(1);
    EXPECT_EQ(ld32(kChar + CA::kEntrySpeed), k.want);
  }
}

// The speed carries through the runs, 4 to 2 to 1 to 0.5, while the answers change: condition met,
// condition met but linked, condition not met.
TEST_F(ModeSlideTest, SpeedDecaysAndMovesOnlyWithTheConditionAndNoLink) {
  stf32(kChar + CA::kEntrySpeed, 4.0f);
  answers_ = {{"Cond", 1}};
  run(0);
  EXPECT_EQ(ldf32(kChar + CA::kEntrySpeed), 2.0f);
  EXPECT_EQ(pushed_, (std::vector<float>{0.0f, 0.0f, -2.0f, 0.0f}));
  reset();
  answers_ = {{"Cond", 1}, {"Link", 1}};
  run(0);
  EXPECT_EQ(accum_->count(), 0u);
  reset();
  answers_ = {};
  run(0);
  // Link is missing from the log because a failed condition already settles the matter. Nothing
  // follows Queued, as no slide animation is playing.
  EXPECT_EQ(call_log(), (Log{"Pow", "Cond", "ModelFlag", "Default", "Queued"}));
  // Half of 0.018 is 0.009, under the 0.01 cut-off; the check on the raw bits also demands a
  // positive zero.
  stf32(kChar + CA::kEntrySpeed, 0.018f);
  run(0);
  EXPECT_EQ(ld32(kChar + CA::kEntrySpeed), 0u);
}

// One frame of the main slide animation for each row. Modes 1 and 2 depend on Slot3 and otherwise
// go to the in-between animation at the end bit; modes 4 and 8 react to the end bit alone.
TEST_F(ModeSlideTest, SlideAnimationByModeGroup) {
  struct Case {
    uint32_t mode, slot3, events;
    std::vector<uint32_t> anims;
    size_t select_ac;
  };
  const Case cases[] = {
      {1, 1, 1, {0x09000184}, 1},           // the request clears the end bit: the frame stops there
      {2, 0, 1, {0x09000183}, 0},
      {2, 0, 0, {}, 0},
      {4, 1, 1, {0x09000184}, 1},           // slot 3 not asked outside modes 1 and 2
      {8, 0, 0, {}, 0},
  };
  for (const Case& t : cases) {
    reset();
    st32(kScene + CharacterScene::kAnimationId, 0x09000182);
    st32(guest_data::GameProgressRecord, t.mode);
    st32(kChar + CO::kEventFlags, t.events);
    answers_ = {{"Slot3", t.slot3}};
    run(0);
    EXPECT_EQ(anims_, t.anims) << t.mode;
    EXPECT_EQ(fakes_["SelectAC"]->count(), t.select_ac) << t.mode;
    EXPECT_EQ(fakes_["Steer"]->count(), 1u);
    // Modes 1 and 2 must ask exactly once in each frame, whatever the answer and the event bits.
    EXPECT_EQ(fakes_["Slot3"]->count(), t.mode <= 2 ? 1u : 0u) << t.mode;
  }
}

// The first frame gets a no and must request nothing; the second differs only in the answer.
TEST_F(ModeSlideTest, IntermediateWaitsForSlot3) {
  st32(kScene + CharacterScene::kAnimationId, 0x09000183);
  run(0);
  EXPECT_TRUE(anims_.empty());
  reset();
  answers_ = {{"Slot3", 1}};
  run(0);
  EXPECT_EQ(anims_, (std::vector<uint32_t>{0x09000184}));
  EXPECT_EQ(fakes_["Slot3"]->call(0).args[0], 0u);
  EXPECT_EQ(fakes_["SelectAC"]->call(0).args[0], 0u);
}

// The rows with event 1 cover the end of the animation, where action 4 chooses between states 26
// and 1. The others cover the exits while it plays; an empty list means that the callee dealt with
// it or that SelectA2 answered something other than 1.
TEST_F(ModeSlideTest, FollowUpExits) {
  struct Case {
    uint32_t events;
    std::map<std::string, uint32_t> answers;
    States states;
  };
  const Case cases[] = {
      {1, {{"Held", 1}}, {{26, 1}}},
      {1, {}, {{1, 0}}},
      {0, {{"Stick", 1}}, {{1, 0}}},
      {0, {{"Slot3", 1}}, {{39, 0}}},
      {0, {{"State5", 1}}, {}},
      {0, {{"Action0", 1}}, {}},
      {0, {{"Action1", 1}}, {{29, 0}}},
      {0, {{"SelectA2", 1}}, {{26, 0}}},
      {0, {{"SelectA2", 2}}, {}},
  };
  st32(kScene + CharacterScene::kAnimationId, 0x09000184);
  for (const Case& t : cases) {
    reset();
    answers_ = t.answers;
    st32(kChar + CO::kEventFlags, t.events);
    run(0);
    EXPECT_EQ(states_, t.states) << t.events;
  }
  // Refers to the last row, since reset() drops earlier calls. The follow-up animation asks Slot3
  // with 1, where the earlier animations ask with 0.
  EXPECT_EQ(fakes_["Slot3"]->call(0).args[0], 1u);
}

TEST_F(ModeSlideTest, OtherAnimationOnlyMoves) {
  st32(kScene + CharacterScene::kAnimationId, 0x09000099);
  // The end bit is set on purpose: for an animation outside the slide it must have no effect.
  st32(kChar + CO::kEventFlags, 1);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Pow", "Cond", "ModelFlag", "Default", "Queued"}));
}

}  // namespace mode_slide_handler_test
