/*
 * Drives the fixed-height jump state against faked engine calls and checks which calls are made,
 * in what order and with which arguments. The fixture builds a character, scene object, motion
 * record and vtable in guest memory, and registers its fakes by short names that then appear in
 * the call log. A test sets the current animation and vertical speed, makes chosen fakes return 1,
 * and runs one phase. reset() clears the fakes and the log between runs, while guest memory keeps
 * its values, so animation and speed persist until a test writes them again.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_scene_setters.h"

namespace fixed_height_jump_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlot132 = 0x540000;

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;
using Log = std::vector<std::string>;
using States = std::vector<uint32_t>;

class FixedHeightJumpTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // These stand in for the constants the state reads from guest memory. The 0.5 here fixes the
    // forward distance that a later test expects.
    stf32(guest_data::Float_2F7760, 0.5f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(kChar, kVtable);
    st32(kVtable + 4 * 132, kSlot132);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    // Each row gives address, log name and the bytes of stack arguments the callee pops. The count
    // must match the call, for example 12 for SetState with its three words after self.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {kSlot132, "Veto", 8},
             {guest_addr::Character_RequestAnimation, "Request", 4},
             {guest_addr::SqrtScaledSpeed, "Sqrt", 4},
             {guest_addr::CharacterA_StickHeadingStep, "Heading", 12},
             {guest_addr::Character_SetWord1720, "Word1720", 8},
             {guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA", 12},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::CharacterA_SelectEntry040001A2, "EntryA2", 4},
             {guest_addr::CharacterA_ModeSubObjectSlot3, "Slot3", 4},
             {guest_addr::CharacterA_SelectEntry040001AC, "EntryAC", 4},
             {guest_addr::CharacterA_SelectObject41000053, "Select", 8},
             {guest_addr::CharacterA_TryLedgeGrab, "Ledge", 0},
             {guest_addr::CharacterA_TryLinkNearbyObject, "Link", 4},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::Character_IsActionHeld, "Held", 4},
             {guest_addr::Character_ConsumeAction, "Consume", 4},
         }) {
      // Returning 0 by default makes each check answer no, so a step runs through to its end
      // unless a test says otherwise.
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
  }
  // Clears both the record kept by each fake and the shared log, since count() and call_log() are
  // read separately.
  void reset() {
    for (auto& [name, fk] : fakes_) fk->returns(0).clear();
    clear_calls();
  }
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  void run(uint32_t phase) {
    EXPECT_EQ(call_this(CharacterA_FixedHeightJumpState, kChar, phase, 2u), 8);
  }
  void anim(uint32_t id) { st32(kScene + kCharacterASceneAnimation, id); }
  // Lists the requested states in call order, so comparing with a one-element list also proves
  // that there was no second request.
  States states() {
    States s;
    for (const FakeCall& k : f("SetState").calls()) s.push_back(k.args[0]);
    return s;
  }
  // Skips the first calls of the log. The tests pass 5, the number of shared calls made before the
  // animation branch, and the log must hold at least that many entries.
  std::vector<std::string> tail(size_t from) {
    return std::vector<std::string>(call_log().begin() + from, call_log().end());
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
};

TEST_F(FixedHeightJumpTest, EnterLaunches) {
  stf32(kScene + CharacterAScene::kPosition + Vec4::kY, 7.5f);
  stf32(kChar + CA::kWord1744, 3.0f);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Request", "Sqrt"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000033u);
  EXPECT_EQ(f("Sqrt").call(0).ecx, kRecord);
  EXPECT_EQ(f("Sqrt").call(0).arg_f32(0), 2.5f);
  EXPECT_EQ(ldf32(kChar + CA::kWord1744), 0.0f);
  EXPECT_EQ(ldf32(kChar + CA::kJumpStartHeight), 7.5f);
  // The count stays at the two calls of the enter, which shows that the leave calls nothing.
  run(2);
  EXPECT_EQ(call_log().size(), 2u);
}

TEST_F(FixedHeightJumpTest, FrameHeadAndEndEvent) {
  stf32(kChar + CA::kForwardSpeed, 3.0f);
  stf32(kChar + CA::kForwardFactor, 0.25f);
  // This id is none of the three jump animations, so the log shows the shared part alone.
  anim(0x09000001);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Heading", "Word1720", "AccumA", "Return", "Queued"}));
  EXPECT_EQ(f("AccumA").call(0).arg_f32(2), 0.375f);  // 3 x 0.25 x 0.5
  EXPECT_EQ(f("AccumA").call(0).arg_f32(0), 0.0f);
  EXPECT_EQ(f("Word1720").call(0).arg_f32(0), 0.1f);
  reset();
  // The falling animation with contact reported would normally land in state 10. Reaching 104
  // without a Motion call shows that the end event is tested first.
  anim(0x09000034);
  f("Motion").returns(1);
  st32(kChar + CA::kLastEventId, 0x16000010);
  run(0);
  EXPECT_EQ(states(), (States{104}));
  EXPECT_EQ(f("Motion").count(), 0u);
}

TEST_F(FixedHeightJumpTest, RisingTurnsOverBelowTheConstant) {
  anim(0x09000033);
  // Contact and ledge are both made to answer yes, yet neither appears in the expected log,
  // because the rising branch does not ask.
  f("Motion").returns(1);
  f("Ledge").returns(1);
  // Exactly 3.0 is the edge case: no Request may appear in the log.
  stf32(kRecord + MR::kVerticalSpeed, 3.0f);
  run(0);
  EXPECT_EQ(tail(5), (Log{"Veto", "EntryA2", "Slot3", "Select"}));
  EXPECT_EQ(f("Veto").call(0).args[0], 0u);
  EXPECT_EQ(f("Veto").call(0).arg_f32(1), 1.0f);
  reset();
  // Slot3 answering yes brings in EntryAC, and Select answering yes brings in the change to state
  // 58.
  f("Slot3").returns(1);
  f("Select").returns(1);
  stf32(kRecord + MR::kVerticalSpeed, 2.9f);
  run(0);
  EXPECT_EQ(tail(5), (Log{"Veto", "EntryA2", "Slot3", "EntryAC", "Request", "Select", "SetState"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000032u);
  EXPECT_EQ(states(), (States{58}));
  reset();
  // The speed is still 2.9 from the run before, so a step that ignored the veto would go on to
  // request an animation.
  f("Veto").returns(1);
  run(0);
  EXPECT_EQ(call_log().back(), "Veto");
}

TEST_F(FixedHeightJumpTest, TurningOver) {
  anim(0x09000032);
  // Exactly -1.0 must not request the falling animation, as the comparison is strict. -1.5 below
  // does.
  stf32(kRecord + MR::kVerticalSpeed, -1.0f);
  run(0);
  EXPECT_EQ(tail(5), (Log{"Veto", "Ledge", "Link", "Motion", "Test4840", "EntryA2", "Slot3",
                          "Select"}));
  EXPECT_EQ(f("Motion").call(0).args[0], 0u);
  EXPECT_EQ(f("Link").call(0).args[0], 0xFFFFFFFFu);
  reset();
  stf32(kRecord + MR::kVerticalSpeed, -1.5f);
  run(0);
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000034u);
  // Each of the three checks in turn answers yes and must be the last call in the log, which
  // proves that it stops the step.
  for (const char* n : {"Veto", "Ledge", "Link"}) {
    reset();
    f(n).returns(1);
    run(0);
    EXPECT_EQ(call_log().back(), n);
  }
  reset();
  f("Test4840").returns(1);
  // With action 1 held the target is 49. The falling test leaves it unheld and gets 48.
  f("Held").returns(1);
  run(0);
  EXPECT_EQ(states(), (States{49}));
}

TEST_F(FixedHeightJumpTest, ContactLandsInState10) {
  // speed is the value before contact and limited the value expected after it. consumes tells
  // whether action 0 must be used up, which holds for falling but not for turning.
  struct Case {
    uint32_t anim;
    float speed, limited;
    bool consumes;
  };
  const Case cases[] = {
      {0x09000032, 2.0f, 0.75f, false},
      {0x09000034, 0.5f, 0.5f, true},
      {0x09000034, -0.5f, 0.0f, true},
  };
  for (const Case& k : cases) {
    reset();
    anim(k.anim);
    f("Motion").returns(1);
    stf32(kChar + CA::kForwardSpeed, k.speed);
    // Filled with non-zero words first, so that reading back four zeros proves the clear.
    put_words(kChar + CA::kContactWords, {1, 2, 3, 4});
    run(0);
    EXPECT_EQ(states(), (States{10}));
    EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), k.limited);
    EXPECT_EQ(floats_at(kChar + CA::kContactWords, 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(f("Consume").count(), k.consumes ? 1u : 0u);
    // The argument of the contact test differs by animation: 1 while falling, 0 while turning.
    EXPECT_EQ(f("Motion").call(0).args[0], k.anim == 0x09000034 ? 1u : 0u);
  }
}

TEST_F(FixedHeightJumpTest, FallingOrder) {
  // The vertical speed is not set, because the falling branch does not read it.
  anim(0x09000034);
  run(0);
  EXPECT_EQ(tail(5), (Log{"Motion", "Test4840", "Ledge", "Veto", "Link", "EntryA2", "Slot3",
                          "Select"}));
  reset();
  f("Test4840").returns(1);
  run(0);
  EXPECT_EQ(states(), (States{48}));
}

}  // namespace fixed_height_jump_state_test
