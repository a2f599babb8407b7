/*
 * Checks CharacterA_HeldAction3LoopState against faked callees. SetUp builds the character, its
 * scene object and a pad manager; run performs one phase and anim sets the animation that selects
 * the branch of a frame. The main test walks the state in playing order, from start through loop
 * to end, and relies on memory and call counts carried from one step to the next, so its steps
 * cannot be reordered.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace held_action3_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot134 = 0x550000;
constexpr uint32_t kPads = 0x590000;

namespace CA = CharacterAState;
using Log = std::vector<std::string>;

class HeldAction3Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHalf, 0.5f);
    st32(kChar, kVtable);
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CA::kSceneObject, kScene);
    st32(guest_data::PadManagerObject, kPads);
    // Uses the second pad record, so code that forgot the index or the stride would read the wrong
    // axis.
    st8(guest_data::ActivePadIndex, 1);
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    flag_ = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    fake(kSlot134, "Slot134");
    // Zero lets the frame go on; DefaultReturnEndsTheStep switches it to 1.
    return_ = &fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(0);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "SetEntry").pops(8);
    // 0.625 differs from both the start value 0.5 and the target 0.75, so finding it in kLoopValue
    // proves that the returned value was stored.
    damp_ = &fake(guest_addr::DampedStepTowards, "Damp").returns_st0(0.625);
    held_ = &fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(1);
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  }
  void run(uint32_t phase) {
    // The 8 is the size of phase and param, which the handler pops itself.
    EXPECT_EQ(call_this(CharacterA_HeldAction3LoopState, kChar, phase, 9u), 8);
  }
  void anim(uint32_t id) { st32(kScene + kCharacterASceneAnimation, id); }
  FakeGuestFunction *request_, *consume_, *flag_, *return_, *entry_, *damp_, *held_, *set_state_;
};

TEST_F(HeldAction3Test, EnterAndLeave) {
  run(1);
  EXPECT_EQ(call_log(), (Log{"Request", "Consume", "Flag1504", "Slot134"}));
  EXPECT_EQ(request_->call(0).args[0], 0x090000F3u);
  EXPECT_EQ(consume_->call(0).args[0], 3u);
  EXPECT_EQ(flag_->call(0).args[0], 0u);
  // All low bits up to the loop bit are set, so the checks show that leaving clears 0x100 and 0x10
  // and keeps the rest.
  st32(kChar + CA::kInputFlags, 0x1FF);
  st32(kChar + CA::kBehaviourFlags, 0x1F);
  run(2);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0xFFu);
  EXPECT_EQ(ld32(kChar + CA::kBehaviourFlags), 0xFu);
  EXPECT_EQ(flag_->call(1).args[0], 1u);
  EXPECT_EQ(flag_->call(1).args[1], 0u);
}

TEST_F(HeldAction3Test, StartThenLoopThenEnd) {
  anim(0x090000F3);
  // Action 3 counts as released from the first frame on, yet the start animation must not react to
  // it.
  held_->returns(0);
  run(0);  // no event yet: the release is not looked at
  EXPECT_EQ(request_->count(), 0u);
  EXPECT_EQ(held_->count(), 0u);
  st8(kChar + CA::kEventBits, 1);
  run(0);
  EXPECT_EQ(request_->call(0).args[0], 0x090000F4u);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x100u);
  EXPECT_EQ(ld32(kChar + CA::kBehaviourFlags), 0x10u);
  EXPECT_EQ(ldf32(kChar + CA::kLoopValue), 0.5f);
  // The second part is the byte offset of kLoopValue. The callee gets the address of the value,
  // not the value itself.
  EXPECT_EQ(entry_->call(0).args[0], kChar + 1760);
  // The frame that requests the loop returns at once, so easing begins only when the scene shows
  // the loop animation.
  EXPECT_EQ(damp_->count(), 0u);
  // Loop: target 0.5 + 0.5 x 0.5 from the axis of port 1.
  anim(0x090000F4);
  held_->returns(1);
  stf32(kPads + PadManagerBase::kAnalog + PadManagerBase::kAnalogStride + PadAnalogRecord::kLeftX, 0.5f);
  run(0);
  EXPECT_EQ(damp_->call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(damp_->call(0).arg_f32(1), 0.75f);
  EXPECT_EQ(damp_->call(0).arg_f32(2), 4.0f);
  EXPECT_EQ(damp_->call(0).arg_f32(3), 0.15f);
  EXPECT_EQ(ldf32(kChar + CA::kLoopValue), 0.625f);
  EXPECT_EQ(held_->call(0).args[0], 3u);
  // While action 3 is held, the loop frame makes no further request; the one counted is the loop
  // request from before.
  EXPECT_EQ(request_->count(), 1u);
  held_->returns(0);
  run(0);  // released: flags cleared, end requested
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0u);
  EXPECT_EQ(ld32(kChar + CA::kBehaviourFlags), 0u);
  EXPECT_EQ(request_->call(1).args[0], 0x090000F5u);
  // The event bit set during the start animation is still there, so the first end frame already
  // finishes the state.
  anim(0x090000F5);
  stf32(kChar + CA::kForwardSpeed, 3.0f);
  run(0);
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 0.0f);
  ASSERT_EQ(set_state_->count(), 1u);
  EXPECT_EQ(set_state_->call(0).args[0], 1u);
}

TEST_F(HeldAction3Test, DefaultReturnEndsTheStep) {
  return_->returns(1);
  // The end animation with its event would normally change the state. A log holding only Return
  // shows that nothing after the early exit ran.
  anim(0x090000F5);
  st8(kChar + CA::kEventBits, 1);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Return"}));
}

}  // namespace held_action3_state_test
