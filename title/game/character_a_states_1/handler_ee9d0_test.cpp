/*
 * Runs handler EE9D0 against faked guest functions and checks which calls it makes, in what order
 * and with which arguments. The fixture registers a fake for each callee under a short name, and
 * nearly all of them answer 0, so a test switches on just the answers it wants to fire. The
 * results are read from the call log, from the arguments of the recorded SetState calls and from
 * guest memory. Tests that loop over a table call reset before each case, because answers and
 * records would otherwise carry over.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_character_b.h"

namespace handler_ee9d0_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;
using Log = std::vector<std::string>;
using States = std::vector<uint32_t>;

// Holds the fakes by name, together with the history and offset values that two of them hand back.
// Derived tests change these members before calling run.
class HandlerEE9D0Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::Float_2F1A24, 2.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);  // limit -(2 x 0.5) = -1
    stf32(guest_data::FloatHundredth, 0.01f);
    // The handler reaches the motion record through the character's scene object, so both links
    // must be in place before the vertical speed can be read.
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    // The last column is the stack bytes the callee removes, four for each argument after self:
    // SetState takes three and pops 12. A wrong number would leave the guest stack unbalanced.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::Character_IsActionHeld, "Held", 4},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::Character_SpawnEffectAndSound, "DD600", 8},
             {guest_addr::Character_IsAction1Active, "Action1", 4},
             {guest_addr::Character_GetStateHistory, "History", 4},
             {guest_addr::CharacterA_TestStickMoved, "Stick16", 4},
             {guest_addr::CharacterA_TryStopOnStickRelease, "Stick22", 0},
             {guest_addr::Character_RestartAnimation, "Restart", 4},
             {guest_addr::CharacterA_StickHeadingStep, "Heading", 12},
             {guest_addr::Character_SetWord1720, "Word1720", 8},
             {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
             {guest_addr::CharacterA_SelectEntry040001A2, "EntryA2", 4},
             {guest_addr::CharacterA_UpdateLinkedEntries, "Linked", 0},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::Character_CheckState5Trigger, "State5", 4},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
             {guest_addr::CharacterA_FindKeyedObjectOnAction3, "Keyed", 8},
             {guest_addr::CharacterA_WasAction3PressedWithAbility8000, "Action3", 0},
             {guest_addr::Character_TestModelFlags1Not8, "Flags1Not8", 4},
             {guest_addr::Character_GetOffsetPosition, "Offset", 4},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops);
      // A default of 0 means "does not fire" for the tests the handler asks, so an untouched step
      // runs through to the Flags1Not8 question.
      if (!answers_itself(name)) fakes_[name]->returns(0);
    }
    // Depth 1 reads the first value and any other depth the second, which matches the depths 1 and
    // 2 the handler asks for.
    f("History").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 1 ? history_[0] : history_[1];
    });
    // Fills x, y and z of the caller's vector and leaves w alone, since the handler sums only
    // these three.
    f("Offset").does([this](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0] + Vec4::kX, offset_[0]);
      stf32(k.args[0] + Vec4::kY, offset_[1]);
      stf32(k.args[0] + Vec4::kZ, offset_[2]);
      g.g_eax = k.args[0];
    });
  }
  // Puts answers back to 0 and drops the recorded calls. Guest memory, history_ and offset_ are
  // not touched, so each case has to set those it depends on.
  void reset() {
    for (auto& [name, fk] : fakes_) {
      if (!answers_itself(name)) fk->returns(0);
      fk->clear();
    }
    clear_calls();
  }
  // The history and the offset answer from the fixture's values.
  static bool answers_itself(const std::string& name) {
    return name == "History" || name == "Offset";
  }
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // The result checked is the number of bytes popped: two arguments of four bytes give 8, whatever
  // the phase and whichever exit is taken.
  void run(uint32_t phase, uint32_t param = 0) {
    EXPECT_EQ(call_this(CharacterA_HandlerEE9D0, kChar, phase, param), 8);
  }
  // Lists the requested states in call order. An empty list means the handler itself switched
  // nothing, though a faked callee may still have ended the step.
  States states() {
    States s;
    for (size_t i = 0; i < f("SetState").count(); ++i) s.push_back(f("SetState").call(i).args[0]);
    return s;
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  uint32_t history_[2] = {0, 0};
  float offset_[3] = {0.0f, 0.0f, 0.0f};
};

TEST_F(HandlerEE9D0Test, EnterMarksTheEventAndRestarts) {
  st32(kChar + CA::kEventBits, 0x1);
  run(1, 0);
  // History is missing from the log because Action1 answers 0 and the lookups are made only after
  // a nonzero answer.
  EXPECT_EQ(call_log(), (Log{"Test4840", "DD600", "Action1", "Stick16", "Stick22", "Restart"}));
  EXPECT_EQ(ld32(kChar + CA::kEventBits), 0x401u);
  EXPECT_EQ(ld32(kChar + CA::kLastEventId), 0x1600001Eu);
  EXPECT_EQ(f("DD600").call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(f("DD600").call(0).args[1], 0u);
  EXPECT_EQ(f("Action1").call(0).args[0], 0u);
  EXPECT_EQ(f("Stick16").call(0).args[0], 1u);
  EXPECT_EQ(f("Restart").call(0).args[0], 0x0900001Fu);
}

TEST_F(HandlerEE9D0Test, EnterAnimationByVerticalValue) {
  struct Case {
    uint32_t param;
    float v;
    uint32_t anim;
  };
  // The limit is -1 here. Param 0 ignores the speed, -5 falls, -1 equals the limit and does not,
  // and -0.9 is above it. The NaN row uses param 7 to show that any nonzero param opens the test
  // and that an unordered comparison keeps the standing animation.
  const Case cases[] = {
      {0, -5.0f, 0x0900001F}, {1, -5.0f, 0x0900003F}, {1, -1.0f, 0x0900001F},
      {1, -0.9f, 0x0900001F}, {7, std::nanf(""), 0x0900001F},
  };
  for (const Case& k : cases) {
    reset();
    stf32(kRecord + MR::kVerticalSpeed, k.v);
    run(1, k.param);
    EXPECT_EQ(f("Restart").call(0).args[0], k.anim) << k.param << " " << k.v;
  }
}

TEST_F(HandlerEE9D0Test, EnterExitsBeforeTheAnimation) {
  // +4840 first: nothing marked, no effect.
  f("Test4840").returns(1);
  f("Held").returns(1);
  run(1, 1);
  EXPECT_EQ(states(), (States{49}));
  EXPECT_EQ(ld32(kChar + CA::kEventBits), 0u);
  EXPECT_EQ(f("DD600").count(), 0u);
  // Also puts Held back to 0, which is what turns the second answer from 49 into 48.
  reset();
  f("Test4840").returns(1);
  run(1, 1);
  EXPECT_EQ(states(), (States{48}));
  // Action 1 held with 17, 18 or 29 one or two states back.
  struct Case {
    uint32_t q1, q2;
    bool to17;
  };
  // The rows let a match come from the first lookup alone or the second alone. In the last row
  // neither 5 nor 16 matches, so the entry runs on to Restart.
  const Case cases[] = {{18, 5, true}, {5, 18, true}, {29, 0, true}, {0, 17, true}, {5, 16, false}};
  for (const Case& k : cases) {
    reset();
    f("Action1").returns(1);
    history_[0] = k.q1;
    history_[1] = k.q2;
    run(1, 0);
    EXPECT_EQ(states(), k.to17 ? States{17} : States{}) << k.q1 << " " << k.q2;
    EXPECT_EQ(f("Restart").count(), k.to17 ? 0u : 1u);
  }
  for (const char* n : {"Stick16", "Stick22"}) {
    reset();
    f(n).returns(1);
    run(1, 0);
    // The test that fired must be the last call logged, which proves that Restart was not reached.
    EXPECT_EQ(call_log().back(), n);
  }
}

TEST_F(HandlerEE9D0Test, FullStepOrder) {
  // Two answers have to be nonzero for the longest path: Motion lets Action0 be asked, and
  // Flags1Not8 lets the offset be fetched. The offset stays zero, so the sum is 0 and no state is
  // set.
  f("Motion").returns(1);
  f("Flags1Not8").returns(1);
  f("EntryA2").returns(2);  // only the answer 1 leaves
  run(0);
  EXPECT_EQ(call_log(),
            (Log{"Heading", "Word1720", "ModelFlag", "EntryA2", "Linked", "Return", "Queued",
                 "Stick16", "State5", "Motion", "Action0", "Action1", "Test4840", "Keyed",
                 "Action3", "Flags1Not8", "Offset"}));
  EXPECT_EQ(f("Heading").call(0).arg_f32(1), 0.03141593f);
  EXPECT_EQ(f("Word1720").call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(f("Word1720").call(0).args[1], 0u);
  EXPECT_EQ(f("State5").call(0).args[0], 10u);
  EXPECT_EQ(f("Motion").call(0).args[0], 22u);
  EXPECT_EQ(f("Action1").call(0).args[0], 1u);
  EXPECT_EQ(f("Keyed").call(0).arg_f32(1), 3.0f);
  EXPECT_TRUE(states().empty());
}

// Where two answers fire, the expected state shows which is asked first: Action1 beats Test4840
// with 29, and Keyed beats Action3 with 55. The last column proves the step stopped there.
TEST_F(HandlerEE9D0Test, StepExitsInPriorityOrder) {
  struct Case {
    std::vector<const char*> fire;
    States states;
    const char* last;
  };
  const Case cases[] = {
      {{"EntryA2"}, {26}, "SetState"},
      {{"Return"}, {}, "Return"},
      {{"Queued"}, {}, "Queued"},
      {{"Stick16"}, {}, "Stick16"},
      {{"State5"}, {}, "State5"},
      {{"Action0"}, {}, "Flags1Not8"},  // without motion condition 22 action 0 is not asked
      {{"Motion", "Action0"}, {}, "Action0"},
      {{"Action1", "Test4840"}, {29}, "SetState"},
      {{"Test4840"}, {48}, "SetState"},
      {{"Keyed", "Action3"}, {55}, "SetState"},
      {{"Action3"}, {65}, "SetState"},
  };
  for (const Case& k : cases) {
    reset();
    // Each named fake answers 1, which is also the one value that makes EntryA2 leave.
    for (const char* n : k.fire) f(n).returns(1);
    run(0);
    EXPECT_EQ(states(), k.states) << k.fire[0];
    EXPECT_EQ(call_log().back(), k.last) << k.fire[0];
  }
}

TEST_F(HandlerEE9D0Test, DriftFromTheAnchor) {
  struct Case {
    float x, y, z;
    bool flags;
    bool leaves;
  };
  // Exact squares around a limit of 0.25.
  const Case cases[] = {
      {0.0f, 0.0f, 0.5f, true, false},    // 0.25 vs 0.25: equal stays
      {0.5f, 0.0f, 0.0f, true, false},
      {0.5f, 0.0f, 0.0078125f, true, true},  // just above
      {0.0f, 0.5f, 0.25f, true, true},    // 0.3125
      {3.0f, 0.0f, 0.0f, false, false},   // flags test false: never leaves
  };
  // The limit is replaced by 0.25 because these offsets are sums of powers of two whose squares a
  // float holds exactly, so the equal case is truly equal. In the third row 0.0078125 squared adds
  // about 0.00006, just enough to leave.
  stf32(guest_data::FloatHundredth, 0.25f);
  for (const Case& k : cases) {
    reset();
    offset_[0] = k.x;
    offset_[1] = k.y;
    offset_[2] = k.z;
    // In the last row the squared length is 9, far over the limit, yet a zero answer here keeps
    // the handler from asking for the offset.
    f("Flags1Not8").returns(k.flags ? 1 : 0);
    run(0);
    EXPECT_EQ(states(), k.leaves ? States{16} : States{}) << k.x << " " << k.y << " " << k.z;
  }
}

TEST_F(HandlerEE9D0Test, LeaveDoesNothing) {
  // Phase 2 matches neither branch, so the handler only pops its arguments.
  run(2, 1);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace handler_ee9d0_test
