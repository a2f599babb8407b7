/*
 * Runs a character's state handlers, mode switch and small helpers on a simulated guest memory,
 * with recording fakes standing in for routines they call. The fixture lays out a character, its
 * vtable, scene and model at fixed addresses; a test then seeds fields by byte offset, makes the
 * call and checks memory, recorded calls and the result register. The number that call_this and
 * call_std return is the count of argument bytes the routine removed from the stack, so 8 means
 * two 4-byte arguments. Fakes and memory last for the whole test, so a test making several calls
 * resets what it counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/game/character_a/character_a.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_character_b.h"

namespace state_handlers_test {

// Guest addresses, not host pointers. The gaps must stay wider than the largest field offset in
// use: the tests reach kChar + 5048, well inside the 0x20000 bytes before kVtable.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kModel = 0x540000;
// No code lives at the slot addresses. They serve as keys that tie a vtable entry to the fake
// registered for it, so they have to differ from one another.
constexpr uint32_t kSlot133 = 0x550000;
constexpr uint32_t kSlot134 = 0x550100;
constexpr uint32_t kSlot140 = 0x550200;

// Shared layout for the handler tests. The virtual calls answer false unless a test changes them,
// and state changes are recorded instead of carried out, so a test must store the current state
// itself.
class StateHandlersTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // Vtable entries are 4 bytes wide, so slot 133 sits at byte 532, slot 134 at 536 and slot 140
    // at 560.
    st32(kVtable + 4 * 133, kSlot133);
    st32(kVtable + 4 * 134, kSlot134);
    st32(kVtable + 4 * 140, kSlot140);
    put_object(kChar, kVtable);
    // Handlers reach the model in two hops, kChar + 4 to the scene and scene + 328 to the model.
    // Both links must be in place before a test that seeds or checks model flags.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    // pops(4) makes the fake remove one stack argument as the real callee would. A wrong figure
    // here would upset the byte count that the tests check after the call.
    slot133_ = &fake(kSlot133, "slot133").pops(4).returns(0);
    slot134_ = &fake(kSlot134, "slot134");
    slot140_ = &fake(kSlot140, "slot140").pops(4).returns(0);
    // Three arguments, hence 12 bytes. The fake does not touch kChar + 2028, so the current state
    // stays as the test stored it even after a handler has asked for another one.
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  }
  FakeGuestFunction* slot133_ = nullptr;
  FakeGuestFunction* slot134_ = nullptr;
  FakeGuestFunction* slot140_ = nullptr;
  FakeGuestFunction* set_state_ = nullptr;
  // The states set so far, as (state, flags, param).
  std::vector<std::vector<uint32_t>> states() const {
    std::vector<std::vector<uint32_t>> out;
    // Keeps call order and leaves out the receiver. Since the fake accumulates calls, a test that
    // compares the list after a second run clears set_state_ first, or expects both entries.
    for (const FakeCall& k : set_state_->calls()) out.push_back({k.args[0], k.args[1], k.args[2]});
    return out;
  }
};

using States = std::vector<std::vector<uint32_t>>;

// --- CharacterA_SetMode ------------------------------------------------------------------------

class SetModeTest : public StateHandlersTest {
 protected:
  // The base SetUp has to run first, since it builds the character that SetMode is called on.
  void SetUp() override {
    StateHandlersTest::SetUp();
    // Two bodies in the routine: the switch first, the plain return after it.
    uint32_t sw = guest_addr::CharacterA_SetMode + 0x20;
    uint32_t plain = guest_addr::CharacterA_SetMode + 0x60;
    // Dispatch takes two steps: the byte at index mode - 1 selects an entry of this two-word
    // table. Mode 4 reads byte 3, which is 0, and reaches the switch; mode 3 reads byte 2, which
    // is 1, and reaches the plain return.
    put_words(guest_data::CharacterA_SetMode_JumpTable, {sw, plain});
    for (uint32_t i = 0; i < 8; ++i) st8(guest_data::CharacterA_SetMode_CaseIndex + i, 0);
    // Modes 3, 5, 6, 7 take the plain return.
    for (uint32_t m : {3u, 5u, 6u, 7u}) st8(guest_data::CharacterA_SetMode_CaseIndex + m - 1, 1);
    // Both sub-objects share one vtable, so a single fake records both slot 5 calls and ecx tells
    // which object was meant.
    st32(kOldSub, kSubVtable);
    st32(kNewSub, kSubVtable);
    st32(kSubVtable + 4 * 5, kSubSlot5);
    // The answer depends on the mode stored at the moment of the call: the old object while the
    // record holds 1, the new one otherwise. That makes the order of lookup and store visible to
    // the tests.
    get_sub_ = &fake(guest_addr::CharacterA_GetModeSubObject, "GetModeSubObject")
                    .does([this](GuestContext& g, const FakeCall&) {
                      g.g_eax = ld32(guest_data::GameProgressRecord) == 1 ? kOldSub : kNewSub;
                    });
    // A distinctive result, so a test can tell that the value left in eax came from this call.
    sub_slot5_ = &fake(kSubSlot5, "slot5").pops(4).returns(0x5A);
    sound_ = &fake(guest_addr::Sound_Start, "Sound_Start");
  }
  static constexpr uint32_t kOldSub = 0x560000;
  static constexpr uint32_t kNewSub = 0x561000;
  static constexpr uint32_t kSubVtable = 0x562000;
  static constexpr uint32_t kSubSlot5 = 0x563000;
  FakeGuestFunction* get_sub_ = nullptr;
  FakeGuestFunction* sub_slot5_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
};

// Pins the whole order for 1 to 4: look up the old object, call slot 5 with 0, start the sound,
// store the new mode, look up again, call slot 5 with 1. Storing the mode earlier would make the
// first lookup return the new object.
TEST_F(SetModeTest, SwitchDeactivatesOldPlaysSoundActivatesNew) {
  st32(guest_data::GameProgressRecord, 1);
  // Samples the mode while the sound starts. Finding 1 here shows that the store of 4 comes later.
  std::vector<uint32_t> mode_at_sound;
  sound_->does([&](GuestContext&, const FakeCall&) {
    mode_at_sound.push_back(ld32(guest_data::GameProgressRecord));
  });
  EXPECT_EQ(call_this(CharacterA_SetMode, kChar, 4u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetModeSubObject", "slot5", "Sound_Start",
                                                  "GetModeSubObject", "slot5"}));
  EXPECT_EQ(sub_slot5_->call(0).ecx, kOldSub);
  EXPECT_EQ(sub_slot5_->call(0).args[0], 0u);
  EXPECT_EQ(sub_slot5_->call(1).ecx, kNewSub);
  EXPECT_EQ(sub_slot5_->call(1).args[0], 1u);
  EXPECT_EQ(sub_slot5_->call(1).ret, kTestReturn);  // a tail call
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF0000Eu);
  EXPECT_EQ(mode_at_sound, std::vector<uint32_t>{1});
  EXPECT_EQ(ld32(guest_data::GameProgressRecord), 4u);
  // The result of the last slot 5 call passes through unchanged, as its tail call implies.
  EXPECT_EQ(c.g_eax, 0x5Au);
}

// The new sub-object's activation, a tail jump, not there: the argument is still removed.
TEST_F(SetModeTest, AnUnresolvedActivationStillRemovesTheArgument) {
  constexpr uint32_t kOtherVtable = 0x564000;
  constexpr uint32_t kNowhere = 0x00ABCDF0;  // an address nothing answers for
  // Only the new object gets the other vtable. The old one keeps its working slot 5, so the
  // failure is confined to the last step.
  st32(kNewSub, kOtherVtable);
  st32(kOtherVtable + 4 * 5, kNowhere);
  st32(guest_data::GameProgressRecord, 1);
  EXPECT_EQ(call_this(CharacterA_SetMode, kChar, 4u), 4);
  EXPECT_EQ(sub_slot5_->count(), 1u);  // the old sub-object's deactivation only
}

// The index table covers modes 1 to 8, so 0, 9 and 0xFFFFFFFF fall outside it. Mode 2 equals the
// stored mode, and 3 maps to the plain return. None may make a call or alter the record.
TEST_F(SetModeTest, OutOfRangeCurrentAndPlainCasesDoNothing) {
  for (uint32_t mode : {0u, 9u, 0xFFFFFFFFu, 2u, 3u}) {
    SCOPED_TRACE(mode);
    st32(guest_data::GameProgressRecord, 2);
    clear_calls();
    EXPECT_EQ(call_this(CharacterA_SetMode, kChar, mode), 4);
    EXPECT_TRUE(call_log().empty());
    EXPECT_EQ(ld32(guest_data::GameProgressRecord), 2u);
  }
}

// --- CharacterA_CountdownStateHandler -----------------------------------------------------------

TEST_F(StateHandlersTest, CountdownEntersAt200AndCountsDownByFrameTime) {
  // Phase 1 enters the state, loading 200 and setting bit 0 of +1360; phase 0 is a step. With a
  // frame time of 0.75 one step leaves 199.25, which a float holds exactly, so plain equality
  // works.
  FakeGuestFunction& reset = fake(guest_addr::Character_ResetBoundedCounter, "reset");
  EXPECT_EQ(call_this(CharacterA_CountdownStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(ldf32(kChar + 1744), 200.0f);
  EXPECT_EQ(ld32(kChar + 1360), 1u);
  stf32(guest_data::FloatZero, 0.0f);
  stf32(guest_data::BaseOverFrameRate, 0.75f);
  EXPECT_EQ(call_this(CharacterA_CountdownStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(ldf32(kChar + 1744), 199.25f);
  EXPECT_EQ(reset.count(), 0u);
}

TEST_F(StateHandlersTest, CountdownExpiresAtOrBelowTheEndOrOnNaN) {
  FakeGuestFunction& reset = fake(guest_addr::Character_ResetBoundedCounter, "reset");
  // The end value is set to 0.5 rather than 0 to show that the handler reads it from memory. So
  // 0.5 expires by equality, 0.25 and -3 by being below, and NaN because it never compares
  // greater.
  stf32(guest_data::FloatZero, 0.5f);
  stf32(guest_data::BaseOverFrameRate, 1.0f);
  for (float left : {0.5f, 0.25f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(left);
    reset.clear();
    // Cleared for each value, or the 2 left by the previous pass would hide a missing write.
    st32(kChar + 1360, 0);
    stf32(kChar + 1744, left);
    EXPECT_EQ(call_this(CharacterA_CountdownStateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(reset.count(), 1u);
    EXPECT_EQ(reset.call(0).ecx, kChar);
    EXPECT_EQ(ld32(kChar + 1360), 2u);
    // Compares bit patterns because NaN is unequal to itself. It also shows that an expiring step
    // does not subtract: 0.5 stays 0.5 and does not become -0.5.
    EXPECT_EQ(bits(ldf32(kChar + 1744)), bits(left));
  }
}

// --- CharacterA_StateHandlerDC8F0 ---------------------------------------------------------------

TEST_F(StateHandlersTest, DC8F0StepWithEqualSecondValueGoesOnToTheActionTests) {
  fake(guest_addr::Character_SetModelFlag, "SetModelFlag").pops(8);
  fake(guest_addr::Character_ReturnToDefaultState, "ReturnToDefault").returns(0);
  fake(guest_addr::Character_TestMotionCondition, "TestMotion").pops(4).returns(0);
  FakeGuestFunction& try0 =
      fake(guest_addr::CharacterA_TryAction0ToState8Guarded, "TryAction0").pops(4).returns(0);
  // Action 0 is refused and action 1 reported active, which is the combination that leads to state
  // 17.
  fake(guest_addr::Character_IsAction1Active, "IsAction1").pops(4).returns(1);
  // The limit both values are held against. 3.0 exceeds it but 2.0 merely equals it, so state 5 is
  // not chosen and the action tests get their turn.
  stf32(guest_data::Float_2FD954, 2.0f);
  st32(kChar + 1776, 1);
  st32(kChar + 1780, 1);
  stf32(kChar + 1852, 3.0f);
  stf32(kChar + 1856, 2.0f);  // equal: not greater
  EXPECT_EQ(call_this(CharacterA_StateHandlerDC8F0, kChar, 0u, 0u), 8);
  EXPECT_EQ(states(), (States{{17, 0, 0}}));
  EXPECT_EQ(try0.call(0).args[0], 1u);
  EXPECT_EQ(ldf32(kChar + 1828), 60.0f);
  EXPECT_EQ(slot133_->call(0).args[0], 0u);
}

TEST_F(StateHandlersTest, DC8F0StepBothValuesAboveSetsState5) {
  fake(guest_addr::Character_SetModelFlag, "SetModelFlag").pops(8);
  fake(guest_addr::Character_ReturnToDefaultState, "ReturnToDefault").returns(0);
  fake(guest_addr::Character_TestMotionCondition, "TestMotion").pops(4).returns(0);
  // Against a limit of 2.0, both 3.0 and 2.5 are strictly greater, so the step ends in state 5
  // without reaching the action tests.
  stf32(guest_data::Float_2FD954, 2.0f);
  st32(kChar + 1776, 1);
  stf32(kChar + 1852, 3.0f);
  stf32(kChar + 1856, 2.5f);
  EXPECT_EQ(call_this(CharacterA_StateHandlerDC8F0, kChar, 0u, 0u), 8);
  EXPECT_EQ(states(), (States{{5, 0, 0}}));
}

TEST_F(StateHandlersTest, DC8F0StepRequestFlags) {
  fake(guest_addr::Character_SetModelFlag, "SetModelFlag").pops(8);
  fake(guest_addr::Character_ReturnToDefaultState, "ReturnToDefault").returns(0);
  FakeGuestFunction& test4840 =
      fake(guest_addr::Character_TestFlag4840Floats, "Test4840").pops(4).returns(1);
  // Bits 2 and 3 latch +1776 and +1780, then the 4840 test sets state 53.
  st32(kChar + 1960, 0xC);
  EXPECT_EQ(call_this(CharacterA_StateHandlerDC8F0, kChar, 0u, 0u), 8);
  EXPECT_EQ(ld32(kChar + 1776), 1u);
  EXPECT_EQ(ld32(kChar + 1780), 1u);
  EXPECT_EQ(states(), (States{{53, 0, 0}}));
  // Bit 0 with slot 133 answering false: state 1, and no 4840 test.
  set_state_->clear();
  test4840.clear();
  st32(kChar + 1960, 1);
  // The first step latched both fields to 1. They go back to 0 so that the second step is driven
  // by bit 0 of +1960 alone.
  st32(kChar + 1776, 0);
  st32(kChar + 1780, 0);
  EXPECT_EQ(call_this(CharacterA_StateHandlerDC8F0, kChar, 0u, 0u), 8);
  EXPECT_EQ(slot133_->calls().back().args[0], 1u);
  EXPECT_EQ(states(), (States{{1, 0, 0}}));
  EXPECT_EQ(test4840.count(), 0u);
}

TEST_F(StateHandlersTest, DC8F0Enter) {
  FakeGuestFunction& history =
      fake(guest_addr::Character_GetStateHistory, "History").pops(4).returns(33);
  FakeGuestFunction& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
  slot140_->returns(1);
  // Three entries share this setup. With slot 140 true, a history answer of 33 gives state 53 and
  // 7 gives 52. With slot 140 false, the entry clears the two latches. Slot 134 runs in all three,
  // hence its count of 3.
  st32(kChar + 2032, 48);
  EXPECT_EQ(call_this(CharacterA_StateHandlerDC8F0, kChar, 1u, 0u), 8);
  EXPECT_EQ(states(), (States{{53, 0, 0}}));
  history.returns(7);
  set_state_->clear();
  EXPECT_EQ(call_this(CharacterA_StateHandlerDC8F0, kChar, 1u, 0u), 8);
  EXPECT_EQ(states(), (States{{52, 0, 0}}));
  slot140_->returns(0);
  st32(kChar + 1776, 1);
  st32(kChar + 1780, 1);
  EXPECT_EQ(call_this(CharacterA_StateHandlerDC8F0, kChar, 1u, 0u), 8);
  EXPECT_EQ(restart.call(0).args[0], 0x0900005Eu);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(ld32(kChar + 1780), 0u);
  EXPECT_EQ(slot134_->count(), 3u);
}

// --- CharacterA_StateHandlerDD9F0 ---------------------------------------------------------------

TEST_F(StateHandlersTest, DD9F0QueuedBitForcesTheQueuedState) {
  fake(guest_addr::Character_SetModelFlag, "SetModelFlag").pops(8);
  FakeGuestFunction& ret = fake(guest_addr::Character_ReturnToDefaultState, "ReturnToDefault");
  // Current and queued state are both 9, and the change is still requested, with flags 1. The mask
  // at +1636 has all bits set, so the one for 9 is among them, and the whole word is cleared
  // afterwards, not just that bit.
  st32(kChar + 2028, 9);
  st32(kChar + 2032, 9);
  st32(kChar + 1636, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(CharacterA_StateHandlerDD9F0, kChar, 0u, 0u), 8);
  EXPECT_EQ(states(), (States{{9, 1, 0}}));
  EXPECT_EQ(ld32(kChar + 1636), 0u);
  EXPECT_EQ(ret.count(), 0u);
}

TEST_F(StateHandlersTest, DD9F0ModelFlagsChooseState59) {
  fake(guest_addr::Character_SetModelFlag, "SetModelFlag").pops(8);
  fake(guest_addr::Character_ReturnToDefaultState, "ReturnToDefault").returns(0);
  fake(guest_addr::Character_TestFlag4840Floats, "Test4840").pops(4).returns(0);
  FakeGuestFunction& reset = fake(guest_addr::Character_ResetBoundedCounter, "reset");
  // The three rows that reach state 59 have 0x40 in the word at +10, and 0x1000 beside it turns
  // the last argument from 0 to 1. 0x1000 alone is not enough, nor is 0xFD in the byte at +344.
  const struct {
    uint16_t w10;
    uint8_t b344;
    States want;
  } cases[] = {{0x1040, 0, {{59, 0, 1}}}, {0x1040, 2, {{59, 0, 1}}}, {0x0040, 2, {{59, 0, 0}}},
               {0x1000, 0, {}}, {0x0000, 0xFD, {}}};
  for (const auto& k : cases) {
    set_state_->clear();
    st16(kModel + 10, k.w10);
    st8(kModel + 344, k.b344);
    st32(kChar + 1960, 1);
    // Zeroed so that the 2 checked below is written anew in each case, including those that choose
    // no state.
    st32(kChar + 1360, 0);
    EXPECT_EQ(call_this(CharacterA_StateHandlerDD9F0, kChar, 0u, 0u), 8);
    EXPECT_EQ(states(), k.want) << k.w10;
    EXPECT_EQ(ld32(kChar + 1360), 2u);
  }
  // The counter is not cleared inside the loop, so this is a total for the five cases.
  EXPECT_EQ(reset.count(), 5u);
}

// --- Small methods -----------------------------------------------------------------------------

TEST_F(StateHandlersTest, StartLinkedObjectState) {
  constexpr uint32_t kPoint = 0x570000;
  constexpr uint32_t kObject = 0x571000;
  // The third argument is passed as raw bits: 0x3F000000 is 0.5f, which later shows up as a float
  // at +1752. The word at kObject + 8 is what gets copied to +2008.
  put_floats(kPoint, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(kObject + 8, 0x4242);
  // State 15: nothing.
  st32(kChar + 2028, 15);
  EXPECT_EQ(call_this(CharacterA_StartLinkedObjectState, kChar, kPoint, 0x3F000000u, kObject), 12);
  // The answer is a bool in the low byte, so al is checked and not the whole of eax.
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(slot140_->count(), 0u);
  // Slot 140 true outside 48 and 4: nothing stored.
  slot140_->returns(1);
  st32(kChar + 2028, 7);
  EXPECT_EQ(call_this(CharacterA_StartLinkedObjectState, kChar, kPoint, 0x3F000000u, kObject), 12);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kChar + 2008), 0u);
  // Slot 140 true in state 48: queued 4, state 62.
  st32(kChar + 2028, 48);
  EXPECT_EQ(call_this(CharacterA_StartLinkedObjectState, kChar, kPoint, 0x3F000000u, kObject), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld32(kChar + 2008), 0x4242u);
  EXPECT_EQ(ldf32(kChar + 1752), 0.5f);
  EXPECT_EQ(ld32(kChar + 1356), 0x10u);
  EXPECT_EQ(ld32(kChar + 2032), 4u);
  // Slot 140 false: queued 3, state 61.
  slot140_->returns(0);
  st32(kChar + 2028, 7);
  EXPECT_EQ(call_this(CharacterA_StartLinkedObjectState, kChar, kPoint, 0x3F000000u, kObject), 12);
  EXPECT_EQ(ld32(kChar + 2032), 3u);
  // The list was not cleared between the two accepted calls, so both requests appear, in call
  // order. The two refused calls added nothing.
  EXPECT_EQ(states(), (States{{62, 0, 0}, {61, 0, 0}}));
}

TEST_F(StateHandlersTest, TryLeaveState58) {
  // Id 0 matches whatever is stored, otherwise the ids must be equal: 9 against 9 leaves, 8
  // against 9 does not. In the last row the ids agree, but state 57 refuses. The result doubles as
  // the expected number of state changes.
  const struct {
    uint32_t state, id, stored, result;
  } cases[] = {{58, 0, 9, 1}, {58, 9, 9, 1}, {58, 8, 9, 0}, {57, 0, 0, 0}};
  for (auto k : cases) {
    set_state_->clear();
    st32(kChar + 2028, k.state);
    st32(kChar + 5008, k.stored);
    EXPECT_EQ(call_this(CharacterA_TryLeaveState58, kChar, k.id), 4);
    EXPECT_EQ(c.al(), k.result);
    EXPECT_EQ(set_state_->count(), k.result);
    if (k.result) {
      EXPECT_EQ(states(), (States{{5, 0, 0}}));
    }
  }
}

TEST_F(StateHandlersTest, SetAndClearFlag1360Bit9) {
  st32(kChar + 2028, 32);
  EXPECT_EQ(call_this(CharacterA_SetFlag1360Bit9, kChar, 0x100u), 4);  // low byte 0
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kChar + 1360), 0x200u);
  EXPECT_EQ(ld32(kChar + 1356), 0x10u);
  // A non-zero low byte asks for state 3 where the earlier call, 0x100, asked for state 1, so the
  // argument is judged by its low byte alone.
  EXPECT_EQ(call_this(CharacterA_SetFlag1360Bit9, kChar, 1u), 4);
  EXPECT_EQ(states(), (States{{1, 0, 0}, {3, 0, 0}}));

  set_state_->clear();
  FakeGuestFunction& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
  FakeGuestFunction& suppress = fake(guest_addr::Character_SuppressAllActions, "Suppress");
  fake(guest_addr::Character_TestFlag4840Floats, "Test4840").pops(4).returns(1);
  EXPECT_EQ(call_this(CharacterA_ClearFlag1360Bit9, kChar, 1u), 4);
  EXPECT_EQ(ld32(kChar + 1360), 0u);
  // Exactly 0x80: the 0x10 that the set calls left in this word is gone.
  EXPECT_EQ(ld32(kChar + 1356), 0x80u);
  EXPECT_EQ(states(), (States{{48, 0, 4}}));
  EXPECT_EQ(consume.call(0).args[0], 0u);
  EXPECT_EQ(suppress.count(), 1u);
  EXPECT_EQ(ldf32(kChar + 1828), 150.0f);
}

TEST_F(StateHandlersTest, SetStateToggleFlag8ReleasesTheCompanion) {
  constexpr uint32_t kObject = 0x580000;
  FakeGuestFunction& base = fake(guest_addr::Character_SetStateToggleFlag8, "Base").pops(8);
  fake(guest_addr::FindEmitterByOwnerAndKey, "FindEmitter").returns(0);
  FakeGuestFunction& find =
      fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kObject);
  // The id under which the companion is looked up. 0x100 has a zero low byte and so takes the
  // release path, yet the base step receives the full argument unchanged.
  st32(kChar + 5048, 0x77);
  EXPECT_EQ(call_this(CharacterA_SetStateToggleFlag8, kChar, 0x100u, 12u), 8);
  EXPECT_EQ(base.call(0).args[0], 0x100u);
  EXPECT_EQ(base.call(0).args[1], 12u);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0x77u);
  // Release means marking the found object with 0x20 at +552 and then forgetting the id, so a
  // later call cannot release it twice.
  EXPECT_EQ(ld32(kObject + 552), 0x20u);
  EXPECT_EQ(ld32(kChar + 5048), 0u);
  // A non-zero low byte: only the base step.
  clear_calls();
  EXPECT_EQ(call_this(CharacterA_SetStateToggleFlag8, kChar, 1u, 12u), 8);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Base"});
  // Nothing found: +5048 keeps its value.
  find.returns(0);
  // When the lookup fails the id survives, which leaves a later call able to try again.
  st32(kChar + 5048, 0x78);
  EXPECT_EQ(call_this(CharacterA_SetStateToggleFlag8, kChar, 0u, 12u), 8);
  EXPECT_EQ(ld32(kChar + 5048), 0x78u);
}

TEST_F(StateHandlersTest, CreateSlotItemsHandsFoundEmittersToTheEffectSet) {
  constexpr uint32_t kOwner = 0x590000;
  constexpr uint32_t kSet = 0x591000;
  constexpr uint32_t kSetVtable = 0x592000;
  constexpr uint32_t kSetSlot2 = 0x593000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kSet, kSetVtable);
  // Byte 8 of the vtable is slot 2, the call that receives each emitter.
  st32(kSetVtable + 8, kSetSlot2);
  fake(guest_addr::FindEmitterByOwnerAndKey, "FindEmitter")
      .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[1] == 2 ? 0xE2u : 0xE1u; });
  FakeGuestFunction& ensure = fake(guest_addr::Object_EnsureSub216, "Ensure").returns(kSet);
  FakeGuestFunction& slot2 = fake(kSetSlot2, "slot2").pops(4);
  EXPECT_EQ(call_this(CharacterA_CreateSlotItems, kChar), 0);
  // The two fields are filled from different lookup keys, key 2 going to +4880. The hand-over
  // below runs the other way round, 0xE2 before 0xE1, and fetches the effect set afresh for each.
  EXPECT_EQ(ld32(kChar + 4876), 0xE1u);
  EXPECT_EQ(ld32(kChar + 4880), 0xE2u);
  EXPECT_EQ(ensure.count(), 2u);
  EXPECT_EQ(ensure.call(0).ecx, kOwner);
  ASSERT_EQ(slot2.count(), 2u);
  EXPECT_EQ(slot2.call(0).args[0], 0xE2u);
  EXPECT_EQ(slot2.call(1).args[0], 0xE1u);
}

TEST_F(StateHandlersTest, PendingReturnHandler) {
  FakeGuestFunction& free_move = fake(guest_addr::Character_PadFreeMoveStep, "FreeMove");
  FakeGuestFunction& ret = fake(guest_addr::Character_ReturnToDefaultState, "ReturnToDefault");
  FakeGuestFunction& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
  for (uint32_t phase : {0u, 1u, 2u}) {
    // Starts with a bit outside the low two. Getting 0x83 back in each phase shows that the
    // handler ORs in 3 and keeps 0x80.
    st8(kModel + 8, 0x80);
    EXPECT_EQ(call_this(CharacterA_PendingReturnHandler, kChar, phase, 0u), 8);
    EXPECT_EQ(ld8(kModel + 8), 0x83u);
  }
  // These counts cover the three phases together, so the free move step and the return to default
  // each happen in just one of them.
  EXPECT_EQ(free_move.count(), 1u);
  EXPECT_EQ(ret.count(), 1u);
  EXPECT_EQ(restart.call(0).args[0], 0x09000002u);
  EXPECT_EQ(slot134_->count(), 1u);
}

TEST_F(StateHandlersTest, FixedParamsAndSmallQueries) {
  constexpr uint32_t kOut = 0x5A0000;
  // The receiver is 0 because the results are constants; four output pointers make 16 bytes of
  // arguments.
  EXPECT_EQ(call_this(CharacterA_GetFixedParams, 0u, kOut, kOut + 4, kOut + 8, kOut + 12), 16);
  EXPECT_EQ(floats_at(kOut, 2), (std::vector<float>{1.5f, 5.0f}));
  // Compared as raw words to pin the exact bits. The two differ only in the sign bit, so they are
  // the same magnitude with opposite signs.
  EXPECT_EQ(ld32(kOut + 8), 0x3F490FDBu);
  EXPECT_EQ(ld32(kOut + 12), 0xBF490FDBu);

  // True when slot 140 is false, whatever the state, or when the state is 48. State 47 with slot
  // 140 true is the near miss.
  const struct {
    uint32_t slot140, state, result;
  } cases[] = {{0, 1, 1}, {1, 48, 1}, {1, 47, 0}};
  for (auto k : cases) {
    slot140_->returns(k.slot140);
    st32(kChar + 2028, k.state);
    EXPECT_EQ(call_this(CharacterA_TestSlot140OrState48, kChar), 0);
    EXPECT_EQ(c.al(), k.result);
  }
  // One value with only bit 3 set, one with all bits but that, and one with all, so neighbouring
  // bits cannot influence the answer.
  for (uint8_t b : {0x08, 0xF7, 0xFF}) {
    st8(kModel + 344, b);
    EXPECT_EQ(call_this(Character_TestModelFlag8, kChar), 0);
    EXPECT_EQ(c.al(), (b & 8) ? 1u : 0u);
  }
}

TEST_F(StateHandlersTest, CreateResourceObj412) {
  // Like a real constructor, the fake returns its receiver, so the address in eax can be matched
  // with the block that was allocated.
  FakeGuestFunction& ctor = fake(guest_addr::AnimatedModelEx_ctor, "ctor")
                                .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  // The word at the fs base must read the same after the call, so anything the routine links there
  // for its duration has to be unlinked again.
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_std(CreateResourceObj412), 0);
  EXPECT_NE(c.g_eax, 0u);
  EXPECT_EQ(alloc_->call(0).args[0], 412u);
  EXPECT_EQ(ctor.call(0).ecx, c.g_eax);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  // A failed allocation yields null and must skip construction; the constructor count stays at 1
  // from the first call.
  alloc_->returns(0);
  EXPECT_EQ(call_std(CreateResourceObj412), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 1u);
}

TEST_F(StateHandlersTest, LargeModeSubObjectDestructors) {
  FakeGuestFunction& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  EXPECT_EQ(call_this(LargeModeSubObject_Destruct, kChar), 0);
  // Destruction leaves another class's vtable in the object, and stops the sound list embedded at
  // +392 with argument 0.
  EXPECT_EQ(ld32(kChar), guest_data::NodeSetChargeSlot_vtable);
  EXPECT_EQ(stop.call(0).ecx, kChar + 392);
  EXPECT_EQ(stop.call(0).args[0], 0u);
  // Bit 0 of the flags decides whether the block is freed after destruction. The vtable can
  // therefore be read back only when that bit is clear, while the stop call is expected either
  // way.
  expect_deleting_dtor(LargeModeSubObject_DestructAndFree, guest_addr::MemFree,
                       [&] { return heap_.alloc(1552); },
                       [&](uint32_t self, uint32_t flags) {
                         // A freed block holds the heap's fill.
                         if ((flags & 1) == 0) { EXPECT_EQ(ld32(self), guest_data::NodeSetChargeSlot_vtable); }
                         ASSERT_EQ(stop.count(), 1u);
                         EXPECT_EQ(stop.call(0).ecx, self + 392);
                         EXPECT_EQ(stop.call(0).args[0], 0u);
                       });
}

TEST_F(StateHandlersTest, PointPose) {
  constexpr uint32_t kPos = 0x5B0000;
  constexpr uint32_t kAngles = 0x5B1000;
  st32(guest_data::ActiveCharacter, kChar);
  // Fills the position on each call but reports success only for 0x10000006. The query for
  // 0x1000003A fails, and the overall result is still true, so one hit is enough.
  FakeGuestFunction& query = fake(guest_addr::SceneObject_QueryAttachments, "Query")
                                 .pops(16)
                                 .does([this](GuestContext& g, const FakeCall& k) {
                                   put_floats(k.args[1], {7.0f, 8.0f, 9.0f, 1.0f});
                                   g.g_eax = k.args[0] == 0x10000006u ? 1u : 0u;
                                 });
  FakeGuestFunction& angles = fake(guest_addr::Transform_GetAngles, "Angles").pops(8);
  EXPECT_EQ(call_std(GetActiveCharacterPointPose, kPos, kAngles), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  ASSERT_EQ(query.count(), 2u);
  EXPECT_EQ(query.call(0).ecx, kScene);
  EXPECT_EQ(query.call(1).args[0], 0x1000003Au);
  ASSERT_EQ(angles.count(), 1u);
  // The angles are taken from the query's own buffer, starting right after the four position
  // floats, which occupy 16 bytes.
  EXPECT_EQ(angles.call(0).ecx, query.call(0).args[1] + 16);
  EXPECT_EQ(angles.call(0).args[0], kAngles);
  EXPECT_EQ(angles.call(0).args[1], 4u);
  // No point: false, nothing written.
  query.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // Zeroed first, since the earlier success left 7.0f here and a stray write could otherwise go
  // unnoticed.
  st32(kPos, 0);
  EXPECT_EQ(call_std(GetActiveCharacterPointPose, kPos, kAngles), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kPos), 0u);
  // No active character: false without a query.
  st32(guest_data::ActiveCharacter, 0);
  // Drops the earlier queries so that the final count of 0 speaks for this call alone.
  query.clear();
  EXPECT_EQ(call_std(GetActiveCharacterPointPose, kPos, kAngles), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(query.count(), 0u);
}

}  // namespace state_handlers_test
