/*
 * Runs handler EECC0 with its callees faked and checks the opening, the entry and leave calls, the
 * carried displacement, the turn and the exits. The fixture builds a small guest object graph of
 * character, virtual table, scene object and motion record, and gives each callee a recording fake
 * that answers 0 by default. Two fakes also capture state at the moment of the call, because the
 * values they see are changed or gone once the handler returns. Tests set event bits and answers,
 * run one phase, then compare the call log, the requested states and guest memory.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_scene_setters.h"

namespace handler_eecc0_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlot134 = 0x540000;

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
using Floats = std::vector<float>;
using Log = std::vector<std::string>;
using States = std::vector<uint32_t>;

// Keeps the turn fake apart from the named ones, and stores what Translate and SetState saw while
// they were being called.
class HandlerEECC0Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Halves and quarters are exact in binary, so the products can be compared for equality; the
    // code reads these constants from guest memory, which is why they can be replaced.
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::Float_30E270, 0.25f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(kChar, kVtable);
    // The virtual call reads the table pointer from the character's first word and then slot 134
    // at four bytes a slot.
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    // The last column is the bytes popped by the callee. Create pops 0 in spite of its many
    // arguments because it is cdecl.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {kSlot134, "Slot134", 0},
             {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
             {guest_addr::CreateTypedObject, "Create", 0},
             {guest_addr::Character_SetWord1720, "Word1720", 8},
             {guest_addr::SceneObject_Translate, "Translate", 4},
             {guest_addr::Character_RequestAnimation, "Request", 4},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
             {guest_addr::Character_TakeDelayedStickSample, "Stick", 0},
             {guest_addr::CharacterA_FindKeyedObjectOnAction3, "Keyed", 8},
             {guest_addr::CharacterA_WasAction3PressedWithAbility8000, "Action3", 0},
             {guest_addr::Character_IsAction1Active, "Action1", 4},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    // Answers on the float stack and pops five arguments, 20 bytes. It is not in fakes_, so reset
    // does not overwrite the 0.625 answer.
    turn_ = &fake(guest_addr::TurnAngleTowardsByMode, "Turn").pops(20).returns_st0(0.625);
    // The vector is copied during the call because it lives in a local of the handler that has
    // ended by the time the test looks.
    f("Translate").does([this](GuestContext&, const FakeCall& k) {
      moved_ = floats_at(k.args[0], 4);
    });
    // The switch to state 1 must still see the old +1712.
    f("SetState").does([this](GuestContext&, const FakeCall&) {
      speed_at_switch_ = ldf32(kChar + CA::kForwardSpeed);
    });
  }
  // Resets answers and records but not guest memory, so each case writes its own event bits,
  // window and flags. The callbacks must outlast it: the speed test relies on the SetState one
  // after every reset.
  void reset() {
    for (auto& [name, fk] : fakes_) fk->returns(0).clear();
    clear_calls();
  }
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // The param is a fixed 3, as the handler never reads it; the 8 is the bytes popped for both
  // arguments.
  void run(uint32_t phase) { EXPECT_EQ(call_this(CharacterA_HandlerEECC0, kChar, phase, 3u), 8); }
  States states() {
    States s;
    for (size_t i = 0; i < f("SetState").count(); ++i) s.push_back(f("SetState").call(i).args[0]);
    return s;
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  FakeGuestFunction* turn_;
  Floats moved_;
  float speed_at_switch_ = -1.0f;
};

TEST_F(HandlerEECC0Test, OpeningRunsOnEveryCall) {
  // Phase 5 has no branch of its own, so it shows the opening alone.
  for (uint32_t phase : {0u, 1u, 2u, 5u}) {
    st8(kRecord + MR::kMotionFlags, 0x80);
    stf32(kRecord + MR::kVerticalSpeed, 1.0f);
    // The block is 12 words, 48 bytes, filled with a pattern so that the clearing shows; the word
    // at +48 guards against running past the end.
    for (uint32_t i = 0; i < 12; ++i) st32(kChar + CA::kAccumBlock + 4 * i, 0xAAAA);
    st32(kChar + CA::kAccumBlock + 48, 0x1234);  // the word after the block stays
    run(phase);
    // The preset 0x80 must survive while 0x01 is added. The mask hides bit 0x02, which phase 0
    // also sets.
    EXPECT_EQ(ld8(kRecord + MR::kMotionFlags) & 0x81, 0x81);
    EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 0.0f);
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kChar + CA::kAccumBlock + 4 * i), 0u);
    EXPECT_EQ(ld32(kChar + CA::kAccumBlock + 48), 0x1234u);
  }
  // One hook call for each of the four phases.
  EXPECT_EQ(f("Slot134").count(), 4u);
}

TEST_F(HandlerEECC0Test, EnterSpawnsAtTheStoredPoint) {
  put_floats(kChar + CA::kLinkOrientation, {1.0f, 2.0f, 3.0f, 4.0f});
  stf32(kChar + CA::kTargetYaw, 0.3f);
  st32(kChar + CA::kActionWindow, 1);
  put_words(kChar + CA::kWords2212, {1, 2, 3, 4});
  run(1);
  EXPECT_EQ(call_log(), (Log{"Slot134", "ModelFlag", "Create"}));
  const FakeCall& k = f("Create").call(0);
  EXPECT_EQ(k.args[1], 0x0400005Cu);
  // The stored point fills arguments 2 to 5, then come a zero and the target yaw.
  EXPECT_EQ((Floats{k.arg_f32(2), k.arg_f32(3), k.arg_f32(4), k.arg_f32(5), k.arg_f32(6),
                    k.arg_f32(7)}),
            (Floats{1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 0.3f}));
  EXPECT_EQ(ld32(kChar + CA::kActionWindow), 0u);
  EXPECT_EQ(floats_at(kChar + CA::kWords2212, 4), (Floats{0, 0, 0, 0}));
  EXPECT_EQ(f("ModelFlag").call(0).args[1], 1u);
  // The leave makes the second ModelFlag call, at index 1, and its first argument is now 0.
  run(2);
  EXPECT_EQ(f("ModelFlag").call(1).args[0], 0u);
}

TEST_F(HandlerEECC0Test, FrameCarriesAndTurns) {
  put_floats(kChar + CA::kLinkPoint, {2.0f, 4.0f, -8.0f, 1.0f});
  stf32(kScene + CS::kYaw, 0.1f);
  stf32(kChar + CA::kTargetYaw, 0.9f);
  st8(kScene + CS::kTransformCurrent, 1);
  run(0);
  // The move uses the old displacement times 0.5, so 2 gives 1; the stored value is then
  // multiplied by 0.25 and leaves 0.5. Had the decay come first, the move would have been 0.25.
  EXPECT_EQ(moved_, (Floats{1.0f, 2.0f, -4.0f, 0.5f}));
  EXPECT_EQ(floats_at(kChar + CA::kLinkPoint, 4), (Floats{0.5f, 1.0f, -2.0f, 0.25f}));
  EXPECT_EQ(f("Translate").call(0).ecx, kScene);
  EXPECT_EQ(turn_->call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(turn_->call(0).arg_f32(1), 0.9f);
  EXPECT_EQ(turn_->call(0).arg_f32(2), 0.05f);
  EXPECT_EQ(turn_->call(0).arg_f32(3), 3.1415927f);
  EXPECT_EQ(turn_->call(0).args[4], 0u);
  EXPECT_EQ(ldf32(kScene + CS::kYaw), 0.625f);
  EXPECT_EQ(ld8(kScene + CS::kTransformCurrent), 0u);
  EXPECT_EQ(f("Word1720").call(0).arg_f32(0), 1.0f);
  // 0x01 from the opening plus 0x02 for a frame that stays in the state.
  EXPECT_EQ(ld8(kRecord + MR::kMotionFlags), 0x03u);
  // With the window closed nothing is asked after Return.
  EXPECT_EQ(call_log(), (Log{"Slot134", "ModelFlag", "Word1720", "Translate", "Turn", "Return"}));
}

TEST_F(HandlerEECC0Test, EndEventWithAnimationAndSpeedLimits) {
  struct Case {
    float speed, limited;
  };
  // Above the range, on its upper edge, inside it and below zero; the edge value must pass
  // unchanged.
  const Case cases[] = {{0.75f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.25f}, {-1.0f, 0.0f}};
  for (const Case& k : cases) {
    reset();
    st8(kRecord + MR::kMotionFlags, 0);
    // 0x40 ends the state and 0x04 requests the animation, both in the same frame.
    st8(kChar + CA::kEventBits, 0x44);
    stf32(kChar + CA::kForwardSpeed, k.speed);
    run(0);
    EXPECT_EQ(f("Request").call(0).args[0], 0x0900004Bu);
    EXPECT_EQ(states(), (States{1}));
    EXPECT_EQ(speed_at_switch_, k.speed);
    EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), k.limited);
    EXPECT_EQ(ld8(kRecord + MR::kMotionFlags), 0x01u);  // no bit 0x02 in an ending frame
  }
}

TEST_F(HandlerEECC0Test, ActionWindow) {
  struct Case {
    std::vector<const char*> fire;
    States states;
  };
  // With Action0 firing, the step returns before the stick is asked, so no state follows. The
  // stick alone ends in 1, but a keyed object, action 3 or action 1 replaces that with its own
  // state. Return leaves before all of them.
  const Case cases[] = {
      {{}, {}},
      {{"Action0", "Stick"}, {}},
      {{"Stick"}, {1}},
      {{"Stick", "Keyed"}, {55}},
      {{"Stick", "Action3"}, {65}},
      {{"Stick", "Action1"}, {29}},
      {{"Return", "Stick"}, {}},
  };
  for (const Case& k : cases) {
    reset();
    st8(kChar + CA::kEventBits, 0x10);  // opens the window
    st32(kChar + CA::kActionWindow, 0);
    for (const char* n : k.fire) f(n).returns(1);
    run(0);
    EXPECT_EQ(states(), k.states) << k.fire.size();
    // Holds for the Return row too, because the event opens the window before that test is made.
    EXPECT_EQ(ld32(kChar + CA::kActionWindow), 1u);
  }
  // Speaks only of the last row, since reset cleared the earlier records: Return fired, so action
  // 1 was never asked.
  EXPECT_EQ(f("Action1").count(), 0u);
  // Window closed: the actions and the stick are not asked.
  reset();
  // Both words still hold values from the loop and must be cleared by hand.
  st8(kChar + CA::kEventBits, 0);
  st32(kChar + CA::kActionWindow, 0);
  f("Stick").returns(1);
  f("Action0").returns(1);
  run(0);
  EXPECT_EQ(f("Stick").count(), 0u);
  EXPECT_EQ(f("Action0").count(), 0u);
  EXPECT_TRUE(states().empty());
  // Window open from an earlier frame: order and arguments.
  reset();
  // No event bit is set in this frame, so the stored window alone has to let the action tests run.
  st32(kChar + CA::kActionWindow, 1);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Slot134", "ModelFlag", "Word1720", "Translate", "Turn", "Return",
                             "Action0", "Stick", "Keyed", "Action3", "Action1"}));
  EXPECT_EQ(f("Action0").call(0).args[0], 1u);
  EXPECT_EQ(f("Keyed").call(0).arg_f32(1), 3.0f);
  EXPECT_EQ(f("Action1").call(0).args[0], 1u);
}

}  // namespace handler_eecc0_test
