/*
 * Tests how a call on character C, carrying a mode (0 step, 1 enter, 2 leave) and a parameter, is
 * routed to a state handler, and what three of those handlers then do. The first fixture replaces
 * the handlers with fakes and runs the real dispatcher over index and target tables that the tests
 * write. The second calls the handlers directly and fakes the routines beneath them. Both judge a
 * call by the order of names in the call log, the recorded arguments, the guest memory left behind
 * and the 8 argument bytes released.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_c_step.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace behaviour_dispatch_test {

// The blocks lie at least 0x10000 apart, while the character object ends at 5176, so a write to
// its highest field cannot reach the scene object's block.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;
constexpr uint32_t kSettings = 0x530000;
constexpr uint32_t kStray = 0x600000;  // a table target that is none of the case blocks

// The seven case blocks by their offsets from the dispatcher.
const uint32_t kTargets[7] = {0x56, 0x6B, 0x80, 0x95, 0xAA, 0xC0, 0xEA};

// Runs the real dispatcher with each handler faked, so the log shows just which way a call went.
// Tests choose the way by setting the state at +2028 and giving that state a slot through route.
class DispatchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kMotion);
    st32(guest_data::SettingsBlockPointer, kSettings);
    // The table holds absolute guest addresses, so each case offset is added to the dispatcher's
    // entry; slot 2, for example, holds the entry plus 0x80.
    for (int i = 0; i < 7; ++i) st32(guest_data::StateTargetTable + 4 * i, guest_addr::CharacterC_BehaviourDispatch + kTargets[i]);
    // Each handler takes mode and parameter and releases both itself, hence 8 bytes. The
    // dispatcher's own result of 8 relies on this when it jumps to a handler.
    fake(guest_addr::CharacterC_PlayTransitionState, "Transition").pops(8);
    fake(guest_addr::CharacterC_FallAndSpawnState, "Fall").pops(8);
    fake(guest_addr::CharacterC_PlainMoveState, "Plain").pops(8);
    fake(guest_addr::CharacterC_DriftRollState, "Drift").pops(8);
    fake(guest_addr::CharacterC_ArmedMoveState, "Armed").pops(8);
    fake(guest_addr::CharacterC_DefaultState, "Default").pops(8);
    fake(guest_addr::Character_HandlePendingReturn, "Pending").pops(8);
    fake(kStray, "Stray").pops(8);
    // A result of 0 lets the armed state run in the point-start case; the pointer is kept so that
    // a test can change the answer later.
    flags_ = &fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0);
  }
  // State s uses target slot k.
  void route(uint32_t s, uint8_t k) { st8(guest_data::StateTargetIndexTable + (s - 3), k); }
  FakeGuestFunction* flags_;
};

TEST_F(DispatchTest, StatesOutsideTheTableGoToTheDefaultState) {
  // The table covers states 3 to 103, so these values sit just below it, just above it and at the
  // top of the unsigned range. No index byte is set for them, as none exists.
  for (uint32_t s : {0u, 1u, 2u, 104u, 105u, 0xFFFFFFFFu}) {
    clear_calls();
    st32(kChar + 2028, s);
    EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 0u, 0x77u), 8);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Default"})) << s;
  }
}

TEST_F(DispatchTest, TheTablePicksTheHandlerWhichGetsModeAndParam) {
  struct Case {
    uint8_t k;
    const char* handler;
  };
  // Slot 4 is left out because its outcome also depends on a flag byte and on TestFlags; it has
  // its own test.
  const Case cases[] = {{0, "Transition"}, {1, "Fall"}, {2, "Plain"}, {3, "Drift"}, {5, "Armed"}, {6, "Default"}};
  for (const Case& k : cases) {
    // The first, a middle and the last state of the table, which would expose an index that is off
    // by one at either end.
    for (uint32_t s : {3u, 50u, 103u}) {
      clear_calls();
      st32(kChar + 2028, s);
      route(s, k.k);
      EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 1u, 0x77u), 8);
      EXPECT_EQ(call_log(), (std::vector<std::string>{k.handler})) << s;
    }
  }
  auto& plain = fake(guest_addr::CharacterC_PlainMoveState, "Plain").pops(8);
  route(40, 2);
  st32(kChar + 2028, 40);
  call_this(CharacterC_BehaviourDispatch, kChar, 2u, 0x1234u);
  // The handler must find the stack as the caller left it: the same object, both arguments
  // unchanged and the test's own return address, so that it returns straight past the dispatcher.
  EXPECT_EQ(plain.calls()[0].ecx, kChar);
  EXPECT_EQ(plain.calls()[0].args[0], 2u);
  EXPECT_EQ(plain.calls()[0].args[1], 0x1234u);
  EXPECT_EQ(plain.calls()[0].ret, kTestReturn);  // a tail jump
}

// Slot 4 has three outcomes. Without bit 0 of the cursor flags the default state runs and
// TestFlags is not asked. With the bit set, TestFlags is called with mask 2: a result of 0 leads
// to the armed state, and a result of 2 runs no handler at all, so the dispatcher must release the
// 8 bytes itself.
TEST_F(DispatchTest, ThePointStartArmedCase) {
  route(20, 4);
  st32(kChar + 2028, 20);
  EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Default"}));

  st8(guest_data::ObjectTableCursorFlags, 1);
  clear_calls();
  EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TestFlags", "Armed"}));
  EXPECT_EQ(flags_->calls()[0].args[0], 2u);

  flags_->returns(2);
  clear_calls();
  EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TestFlags"}));
}

TEST_F(DispatchTest, ATargetOutsideTheCasesIsJumpedTo) {
  // Slot 6 normally holds the default case block. Overwriting it shows that the address is read
  // from guest memory on each call and followed even when it matches no known case.
  st32(guest_data::StateTargetTable + 4 * 6, kStray);
  route(9, 6);
  st32(kChar + 2028, 9);
  EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stray"}));
}

// The byte at +1368 is tested ahead of the state: state 1 lies outside the table and state 9
// inside it, yet both end in the same handler.
TEST_F(DispatchTest, APendingReturnTakesEveryCall) {
  st8(kChar + 1368, 1);
  for (uint32_t s : {1u, 9u}) {
    clear_calls();
    st32(kChar + 2028, s);
    EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Pending"}));
  }
}

// Every tail jump to a handler that nothing answers for still releases the two argument words.
TEST_F(DispatchTest, UnresolvedHandlersStillReleaseTheArguments) {
  for (uint32_t target :
       {guest_addr::CharacterC_PlayTransitionState, guest_addr::CharacterC_FallAndSpawnState,
        guest_addr::CharacterC_PlainMoveState, guest_addr::CharacterC_DriftRollState,
        guest_addr::CharacterC_ArmedMoveState, guest_addr::CharacterC_DefaultState,
        guest_addr::Character_HandlePendingReturn}) {
    // Removes the fake, so a jump to this address finds no function. The stack must still come out
    // balanced, or the caller's later pops would be shifted by two words.
    map(target, nullptr);
  }
  st8(kChar + 1368, 1);  // the pending return
  st32(kChar + 2028, 9);
  EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 0u, 0u), 8);
  st8(kChar + 1368, 0);
  st32(kChar + 2028, 0);  // outside the table: the default state
  EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 0u, 0u), 8);
  st32(kChar + 2028, 9);
  for (uint8_t k = 0; k < 7; ++k) {  // each case block, the point-start case without its flag
    route(9, k);
    EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 0u, 0u), 8) << int{k};
  }
  st8(guest_data::ObjectTableCursorFlags, 1);  // the point-start case into the armed state
  route(9, 4);
  EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 0u, 0u), 8);
  // The log was not cleared in this test, so a single TestFlags entry also proves that the earlier
  // pass through slot 4, without the flag, did not ask it.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TestFlags"}));
}

// The state protocol of the base, re-entering the dispatcher as the title's does.
void protocol(GuestContext& g, const FakeCall& k) {
  // The order matters: the leave call (mode 2) is routed while +2028 still holds the old state,
  // and the enter call (mode 1) only after it holds the new one. A request for the current state
  // stores +2036 and makes neither call.
  uint32_t self = k.ecx, state = k.args[0];
  st32(self + 2036, state);
  if (state != ld32(self + 2028)) {
    g.call_this(0x100, CharacterC_BehaviourDispatch, self, 2u, k.args[2]);
    st32(self + 2028, state);
    g.call_this(0x100, CharacterC_BehaviourDispatch, self, 1u, k.args[2]);
  }
}

// With bit 0x04 set, a step in state 9 first requests state 2. That gives a leave to the plain
// handler, an enter to the default handler, since 2 lies below the table, and then the original
// step, which must go by the new state and not the one read at the start.
TEST_F(DispatchTest, TheForcedStateIsEnteredOnceAndTheStepGoesOnInIt) {
  st8(guest_data::GameStateFlags, 0x04);
  route(9, 2);  // state 9: the plain move state
  st32(kChar + 2028, 9);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(protocol);
  auto& plain = fake(guest_addr::CharacterC_PlainMoveState, "Plain").pops(8);
  auto& def = fake(guest_addr::CharacterC_DefaultState, "Default").pops(8);
  EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 0u, 0u), 8);
  EXPECT_EQ(ld32(kChar + 2028), 2u);
  ASSERT_EQ(plain.calls().size(), 1u);
  EXPECT_EQ(plain.calls()[0].args[0], 2u);  // the old state's leave
  ASSERT_EQ(def.calls().size(), 2u);
  EXPECT_EQ(def.calls()[0].args[0], 1u);    // the enter of state 2
  EXPECT_EQ(def.calls()[1].args[0], 0u);    // and the step, in state 2
  EXPECT_EQ(set.calls()[0].args[0], 2u);

  // Already in state 2: the request changes nothing.
  clear_calls();
  EXPECT_EQ(call_this(CharacterC_BehaviourDispatch, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetState", "Default"}));
}

// Runs the real move-state handlers with their callees faked. The settings byte at +128 starts
// clear, which selects the steer step; tests set it to get the camera step instead.
class MoveStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kMotion);
    st32(guest_data::SettingsBlockPointer, kSettings);
    // A factor of one half makes scaling by frame time visible in the results, which a factor of 1
    // would hide.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    camera_step_ = &fake(guest_addr::CharacterC_PathCameraStep, "CameraStep").pops(4);
    steer_ = &fake(guest_addr::CharacterC_PathSteerStep, "SteerStep").pops(4);
    fake(guest_addr::CharacterC_UpdateCameraOffsetPoint, "AimPoint").pops(4);
    fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  }
  FakeGuestFunction* state_;
  FakeGuestFunction* camera_step_;
  FakeGuestFunction* steer_;
};

TEST_F(MoveStatesTest, TransitionStepEndsByEnergyAndStart) {
  struct Case {
    int32_t energy;
    uint32_t derived;
    uint8_t point_start;
    uint32_t state;
  };
  // Energy must exceed the limit, which is 64, or 32 when derived bit 4 is set. So 64 ends in
  // state 35 while 65 goes on to state 1, or to 102 after a point start; 33 passes only under the
  // lower limit. The -9 row requires a signed comparison, since as an unsigned number it would
  // pass.
  const Case cases[] = {{64, 0, 0, 35}, {65, 0, 0, 1}, {65, 0, 1, 102}, {32, 4, 1, 35}, {33, 4, 0, 1}, {-9, 0, 1, 35}};
  for (const Case& k : cases) {
    clear_calls();
    st32(kChar + 5004, static_cast<uint32_t>(k.energy));
    st32(guest_data::ProgressDerivedBits, k.derived);
    st8(guest_data::ObjectTableCursorFlags, k.point_start);
    // Bit 0 is the end event, without which the step requests no state.
    st32(kChar + 1960, 1);
    put_floats(kChar + 2292, {1, 2, 3, 4});
    EXPECT_EQ(call_this(CharacterC_PlayTransitionState, kChar, 0u, 0u), 8);
    ASSERT_EQ(state_->calls().size(), 1u);
    EXPECT_EQ(state_->calls()[0].args[0], k.state) << k.energy;
    EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(ld8(kMotion + 8) & 1u, 1u);
    EXPECT_EQ(steer_->calls().size(), k.point_start ? 1u : 0u);
  }
}

TEST_F(MoveStatesTest, TransitionStepMarksEventsAndPicksTheMovementStep) {
  st8(guest_data::ObjectTableCursorFlags, 1);
  st8(kSettings + 128, 1);
  // Bits 4 and 8 each set their own mark word; the end bit is absent, so no state change may
  // follow.
  st32(kChar + 1960, 0xC);
  call_this(CharacterC_PlayTransitionState, kChar, 0u, 0u);
  EXPECT_EQ(ld32(kChar + 1776), 1u);
  EXPECT_EQ(ld32(kChar + 1780), 1u);
  EXPECT_EQ(camera_step_->calls()[0].args[0], 2u);
  EXPECT_TRUE(state_->calls().empty());
}

TEST_F(MoveStatesTest, TransitionEnterMovesByTheDisplacementOrRefuses) {
  auto& translate = fake(guest_addr::SceneObject_Translate, "Translate").pops(4);
  std::vector<float> moved;
  // The vector is copied while the call runs, because the record keeps only its address and the
  // memory there may change afterwards.
  translate.does([&](GuestContext&, const FakeCall& k) { moved = floats_at(k.args[0], 4); });
  st32(kChar + 5004, 100);
  put_floats(kChar + 2292, {2, 4, 6, 8});
  st32(kChar + 1776, 5);
  st32(kChar + 1780, 5);
  st32(kMotion + 124, 9);
  // An unrelated bit is set beforehand to show that enter adds bit 0 and leave removes it without
  // disturbing the rest of the word.
  st32(kChar + 1360, 0x100);
  EXPECT_EQ(call_this(CharacterC_PlayTransitionState, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "Translate"}));
  // The displacement {2, 4, 6, 8} times the frame factor 0.5.
  EXPECT_EQ(moved, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(translate.calls()[0].ecx, kScene);
  EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(ld32(kChar + 1780), 0u);
  EXPECT_EQ(ld32(kMotion + 124), 0u);
  EXPECT_EQ(ld32(kChar + 1360), 0x101u);

  EXPECT_EQ(call_this(CharacterC_PlayTransitionState, kChar, 2u, 0u), 8);
  EXPECT_EQ(ld32(kChar + 1360), 0x100u);

  clear_calls();
  st32(kChar + 5004, 64);  // equal to the limit: refused
  call_this(CharacterC_PlayTransitionState, kChar, 1u, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetState"}));
  EXPECT_EQ(state_->calls()[0].args[0], 35u);
}

TEST_F(MoveStatesTest, ArmedStepFiresOnHeldActionsAndStock) {
  auto& held = fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(1);
  auto& pressed = fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(1);
  auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
  fake(guest_addr::CharacterC_LaunchObjectA, "A");
  fake(guest_addr::CharacterC_LaunchObjectB, "B");
  fake(guest_addr::CharacterC_LaunchObjectC, "C");
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  // One unit in stock for launcher B and none for C, so one press launches and the other only
  // plays the empty sound. The log shows that the press is consumed in both cases.
  st16(guest_data::GameProgressRecord + 82, 1);
  st16(guest_data::GameProgressRecord + 80, 0);
  EXPECT_EQ(call_this(CharacterC_ArmedMoveState, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SteerStep", "AimPoint", "Held", "A", "Held", "A", "Pressed",
                                                  "Consume", "B", "Pressed", "Consume", "Sound"}));
  EXPECT_EQ(held.calls()[0].args[0], 0u);
  EXPECT_EQ(held.calls()[1].args[0], 1u);
  EXPECT_EQ(pressed.calls()[0].args[0], 4u);
  EXPECT_EQ(consume.calls()[1].args[0], 3u);
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AF006C6u);
  EXPECT_EQ(sound.calls()[0].args[1], kScene);
  EXPECT_EQ(ld16(kMotion + 8) & 1u, 1u);

  clear_calls();
  held.returns(0);
  pressed.returns(0);
  st8(kSettings + 128, 1);
  call_this(CharacterC_ArmedMoveState, kChar, 0u, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"CameraStep", "AimPoint", "Held", "Held", "Pressed", "Pressed"}));
  EXPECT_EQ(camera_step_->calls()[0].args[0], 0u);
}

TEST_F(MoveStatesTest, ArmedStateMarksTheSceneObjectInEveryMode) {
  // Neither value is a step or an enter, so the marking is seen alone, without calls. With the
  // settings byte at +87 on, bit 0 of the scene word is set and byte +126 cleared; with it off,
  // only the bit is cleared and +126 stays as it was.
  for (uint32_t mode : {2u, 5u}) {
    st8(kSettings + 87, 1);
    st16(kScene + 16, 0x100);
    st8(kScene + 126, 1);
    call_this(CharacterC_ArmedMoveState, kChar, mode, 0u);
    EXPECT_EQ(ld16(kScene + 16), 0x101u);
    EXPECT_EQ(ld8(kScene + 126), 0u);
    st8(kSettings + 87, 0);
    st8(kScene + 126, 1);
    call_this(CharacterC_ArmedMoveState, kChar, mode, 0u);
    EXPECT_EQ(ld16(kScene + 16), 0x100u);
    EXPECT_EQ(ld8(kScene + 126), 1u);
  }
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MoveStatesTest, ArmedAndPlainEnter) {
  auto& request = fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  stf32(kChar + 1772, 3.0f);
  call_this(CharacterC_ArmedMoveState, kChar, 1u, 0u);
  EXPECT_EQ(request.calls()[0].args[0], 0x09000008u);
  EXPECT_EQ(entry.calls()[0].args[0], kChar + 1712);
  EXPECT_EQ(entry.calls()[0].args[1], 0u);
  EXPECT_EQ(ldf32(kChar + 1712), 1.0f);
  // Read as a word so that only positive zero passes; a float comparison would accept negative
  // zero too.
  EXPECT_EQ(ld32(kChar + 1772), 0u);

  call_this(CharacterC_PlainMoveState, kChar, 1u, 0u);
  EXPECT_EQ(request.calls()[1].args[0], 0x09000002u);
  EXPECT_EQ(entry.calls()[1].args[0], kChar + 1712);
}

TEST_F(MoveStatesTest, PlainStepRunsTheMovementAndTheAimPoint) {
  st32(kMotion + 124, 5);
  EXPECT_EQ(call_this(CharacterC_PlainMoveState, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SteerStep", "AimPoint"}));
  EXPECT_EQ(ld32(kMotion + 124), 0u);
  st8(kSettings + 128, 1);
  call_this(CharacterC_PlainMoveState, kChar, 0u, 0u);
  // The camera step's argument tells its callers apart: 0 from the armed state, 1 from the plain
  // state, 2 from the transition.
  EXPECT_EQ(camera_step_->calls()[0].args[0], 1u);
  clear_calls();
  call_this(CharacterC_PlainMoveState, kChar, 2u, 0u);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace behaviour_dispatch_test
