/*
 * Checks which controller actions move character A into which state, and that the camera vector
 * can be set and restored. Guest memory holds a character with a virtual table, a scene and a
 * motion record, while the action queries, the consume call, the animation restart, the state
 * switch and virtual slot 132 are fakes. A test picks the fakes' answers, runs one transition and
 * compares its AL result, the recorded arguments and often the order in the call log. The camera
 * test uses memory alone.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace action_transitions_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot132 = 0x550000;  // the fake body of virtual slot 132
constexpr uint32_t kCamera = 0x560000;
constexpr uint32_t kCur = kCamera + CameraModeState::kVector;
constexpr uint32_t kDef = kCamera + CameraModeState::kDefaultVector;

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

using Log = std::vector<std::string>;

class ActionTransitionsTest : public GuestTest {
 protected:
  // Wires up the pointers the transitions follow: the character's first word leads to the virtual
  // table, and its scene object leads to the motion record whose flags guard state 8.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    // 132 is a slot number, so it is multiplied by the 4 bytes of a guest pointer.
    st32(kVtable + 4 * 132, kSlot132);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    // By default no action is pressed or held and slot 132 does not object.
    answer(0, 0);
  }
  // The answers of the action tests and of slot 132.
  void answer(uint32_t pressed, uint32_t held, uint32_t veto = 0) {
    // Installing the fakes again starts their call counts from zero, but the call log carries on.
    // A test that calls answer() halfway therefore still finds its earlier entries in the log.
    pressed_ = &fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(pressed);
    held_ = &fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(held);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4).returns(1);
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    slot132_ = &fake(kSlot132, "Slot132").pops(8).returns(veto);
  }
  // pops serves twice: it is the expected number of bytes popped, and 0 selects the form without
  // an argument.
  uint8_t run(GuestFn fn, int pops, uint32_t arg = 0) {
    // AL starts as 0xFF, so a function that forgot to set its answer would return neither 0 nor 1.
    c.g_eax = 0xFFFFFFFFu;
    if (pops) {
      EXPECT_EQ(call_this(fn, kChar, arg), pops);
    } else {
      EXPECT_EQ(call_this(fn, kChar), 0);
    }
    return c.al();
  }
  // Expects exactly one state switch on the character, with arguments (state, 0, param).
  void expect_state(uint32_t state, uint32_t param) {
    // A failed ASSERT leaves this helper but not the calling test; it keeps call(0) from being
    // read when nothing was recorded.
    ASSERT_EQ(set_state_->count(), 1u);
    EXPECT_EQ(set_state_->call(0).ecx, kChar);
    EXPECT_EQ(set_state_->call(0).args[0], state);
    EXPECT_EQ(set_state_->call(0).args[1], 0u);
    EXPECT_EQ(set_state_->call(0).args[2], param);
  }
  FakeGuestFunction *pressed_, *held_, *consume_, *restart_, *set_state_, *slot132_;
};

TEST_F(ActionTransitionsTest, Action5QueuesState13AndAlwaysAnswers0) {
  // A queued 3 shows that without a press the old value survives.
  st32(kChar + CA::kQueuedState, 3);
  EXPECT_EQ(run(CharacterA_TryAction5QueueState13, 0), 0u);
  EXPECT_EQ(ld32(kChar + CA::kQueuedState), 3u);
  EXPECT_EQ(call_log(), (Log{"Pressed"}));
  EXPECT_EQ(pressed_->call(0).args[0], 5u);

  answer(1, 0);
  EXPECT_EQ(run(CharacterA_TryAction5QueueState13, 0), 0u);
  EXPECT_EQ(ld32(kChar + CA::kQueuedState), 13u);
  ASSERT_EQ(consume_->count(), 1u);
  EXPECT_EQ(consume_->call(0).args[0], 5u);
  // The state is only queued; the switch function must not be called.
  EXPECT_EQ(set_state_->count(), 0u);
}

TEST_F(ActionTransitionsTest, HeldAction0RestartsTheAnimationBeforeState21) {
  EXPECT_EQ(run(CharacterA_TryHeldAction0ToState21, 0), 0u);
  EXPECT_EQ(call_log(), (Log{"Held"}));
  answer(0, 1);
  EXPECT_EQ(run(CharacterA_TryHeldAction0ToState21, 0), 1u);
  // The first Held belongs to the refused run above. In the second run the animation restarts
  // before the action is consumed and the state changes.
  EXPECT_EQ(call_log(), (Log{"Held", "Held", "Restart", "Consume", "SetState"}));
  EXPECT_EQ(held_->call(0).args[0], 0u);
  EXPECT_EQ(restart_->call(0).args[0], 0x09000044u);
  EXPECT_EQ(consume_->call(0).args[0], 0u);
  expect_state(21, 0);
  // The recorded return address is the function's guest address plus the number given to site(),
  // here 4.
  EXPECT_EQ(set_state_->call(0).ret, guest_addr::CharacterA_TryHeldAction0ToState21 + 4);
}

TEST_F(ActionTransitionsTest, Action6SwitchesToState28) {
  // Held but not newly pressed: action 6 must not react to that.
  answer(0, 1);
  EXPECT_EQ(run(CharacterA_TryAction6ToState28, 0), 0u);
  EXPECT_EQ(consume_->count(), 0u);
  answer(1, 0);
  EXPECT_EQ(run(CharacterA_TryAction6ToState28, 0), 1u);
  EXPECT_EQ(pressed_->call(0).args[0], 6u);
  EXPECT_EQ(consume_->call(0).args[0], 6u);
  expect_state(28, 0);
}

TEST_F(ActionTransitionsTest, Action0ToState8Guards) {
  struct Case {
    uint16_t flags;
    uint8_t model;
    uint32_t progress;
    uint8_t answer;
  };
  // Each row gives the record's flags, its model byte, the progress word and the expected answer.
  // In the last row 0xFD sets every model bit except 0x02.
  const Case cases[] = {
      {0x200, 0, 0x2000, 0},       // 0x200 blocks even with the guards skipped
      {0x1040, 0, 0, 0},           // 0x40 and 0x1000 together block
      {0x1040, 0, 0x2000, 1},      // ... unless progress bit 0x2000 skips the guards
      {0x0040, 0, 0, 1},           // 0x40 alone does not block
      {0x1000, 0, 0, 1},           // 0x1000 alone does not block
      {0x0040, 0x02, 0, 0},        // model byte bit 0x02 blocks
      {0x1000, 0x02, 0x2000, 1},   // ... unless skipped
      {0x0000, 0xFD, 0, 1},        // other model bits do not
  };
  for (const Case& k : cases) {
    // Both action queries say yes, so the guards alone decide the outcome.
    answer(1, 1);
    st16(kRecord + MR::kFlags, k.flags);
    st8(kRecord + MR::kModelFlags, k.model);
    st32(guest_data::ProgressDerivedBits, k.progress);
    EXPECT_EQ(run(CharacterA_TryAction0ToState8Guarded, 4, 1u), k.answer)
        << k.flags << " " << int(k.model) << " " << k.progress;
    // The expected answer doubles as the expected count: one switch when allowed, none when
    // blocked.
    EXPECT_EQ(set_state_->count(), k.answer);
    EXPECT_EQ(pressed_->count(), k.answer);  // a blocked test asks no action
  }
}

TEST_F(ActionTransitionsTest, Action0ToState8PressAndHoldForms) {
  // Press form: consumed before the switch.
  answer(1, 0);
  EXPECT_EQ(run(CharacterA_TryAction0ToState8Guarded, 4, 1u), 1u);
  EXPECT_EQ(call_log(), (Log{"Pressed", "Consume", "SetState"}));
  EXPECT_EQ(pressed_->call(0).args[0], 0u);
  EXPECT_EQ(consume_->call(0).args[0], 0u);
  expect_state(8, 0);
  // Hold form (only bit 0 counts: 2 is the hold form): nothing consumed.
  answer(1, 1);
  EXPECT_EQ(run(CharacterA_TryAction0ToState8Guarded, 4, 2u), 1u);
  EXPECT_EQ(pressed_->count(), 0u);
  EXPECT_EQ(consume_->count(), 0u);
  EXPECT_EQ(held_->call(0).args[0], 0u);
  expect_state(8, 0);
  // Not held / not pressed: nothing.
  answer(1, 0);
  // Argument 0 selects the hold form, so the press reported here is ignored.
  EXPECT_EQ(run(CharacterA_TryAction0ToState8Guarded, 4, 0u), 0u);
  answer(0, 1);
  // 3 has bit 0 set and selects the press form, so the held action does not help.
  EXPECT_EQ(run(CharacterA_TryAction0ToState8Guarded, 4, 3u), 0u);
  EXPECT_EQ(consume_->count(), 0u);
  EXPECT_EQ(set_state_->count(), 0u);
}

TEST_F(ActionTransitionsTest, Action0ToState11AsksSlot132First) {
  struct Case {
    uint32_t progress;
    uint32_t veto;
    uint32_t pressed;
    uint8_t answer;
    size_t asks;
  };
  // Columns are the progress word, the slot's answer, the press, the expected AL and how often the
  // press is queried.
  const Case cases[] = {
      {0x1, 0, 1, 1, 1},
      {0x1, 0x100, 1, 1, 1},  // only AL of the slot's answer counts
      {0x1, 1, 1, 0, 0},      // slot 132 forbids: the press is not even tested
      {0x0, 0, 1, 0, 0},      // progress bit 0x1 clear
      {0x1, 0, 0, 0, 1},      // not pressed
  };
  for (const Case& k : cases) {
    answer(k.pressed, 0, k.veto);
    st32(guest_data::ProgressDerivedBits, k.progress);
    // 77 has no meaning of its own; it must arrive unchanged as the third argument of the state
    // switch.
    EXPECT_EQ(run(CharacterA_TryAction0ToState11, 4, 77u), k.answer) << k.progress << " " << k.veto;
    // The slot is asked once in each case, even when the clear progress bit already rules the
    // switch out.
    ASSERT_EQ(slot132_->count(), 1u);
    EXPECT_EQ(slot132_->call(0).ecx, kChar);
    EXPECT_EQ(slot132_->call(0).args[0], 0xFFFFFFFFu);
    EXPECT_EQ(slot132_->call(0).arg_f32(1), 1.0f);
    EXPECT_EQ(pressed_->count(), k.asks);
    if (k.answer) {
      EXPECT_EQ(consume_->call(0).args[0], 0u);
      expect_state(11, 77);
    } else {
      EXPECT_EQ(consume_->count(), 0u);
      EXPECT_EQ(set_state_->count(), 0u);
    }
  }
}

TEST_F(ActionTransitionsTest, Action0ToState11ReadsProgressBeforeTheVirtualCall) {
  answer(1, 0);
  // The fake clears the progress word during the virtual call. The switch still happens because
  // the function tests the copy it loaded beforehand; loading it afterwards would give 0 here.
  slot132_->does([](GuestContext&, const FakeCall&) { st32(guest_data::ProgressDerivedBits, 0); });
  st32(guest_data::ProgressDerivedBits, 1);
  EXPECT_EQ(run(CharacterA_TryAction0ToState11, 4, 0u), 1u);
}

TEST_F(ActionTransitionsTest, CameraVectorSetAndReset) {
  // The eight words cover both vectors, as the default one directly follows the current one: the
  // first four are the current vector and the last four the default.
  put_words(kCur, {1, 2, 3, 0xDEADBEEFu, 0x7FC00001u, 0x40400000u, 0xFF800000u, 9});
  EXPECT_EQ(call_this(Camera_SetVector756, kCamera, 3.0f, 6.0f, 3.0f), 12);
  EXPECT_EQ(floats_at(kCur, 3), (std::vector<float>{3.0f, 6.0f, 3.0f}));
  // The set call must replace the old fourth word, 0xDEADBEEF, with 0.
  EXPECT_EQ(ld32(kCur + Vec4::kW), 0u);
  EXPECT_EQ(call_this(Camera_ResetVector756, kCamera), 0);
  // Raw words: a NaN payload and the fourth word come through unchanged.
  EXPECT_EQ(ld32(kCur), 0x7FC00001u);
  EXPECT_EQ(ld32(kCur + Vec4::kY), 0x40400000u);
  EXPECT_EQ(ld32(kCur + Vec4::kZ), 0xFF800000u);
  EXPECT_EQ(ld32(kCur + Vec4::kW), 9u);
  // The default vector is the source of the copy and must keep its contents.
  EXPECT_EQ(ld32(kDef), 0x7FC00001u);
}

}  // namespace action_transitions_test
