/*
 * Checks how character B's dispatcher turns the state number at +2028 into a jump. The fixture
 * fills the guest's jump table with stub addresses, and each test maps a state to a stub index,
 * fakes the possible targets and looks at who was called. Between them the tests cover the normal
 * stubs, the stubs that do nothing, states past the table, the pending return at +1368 and table
 * words that are no known stub. Every dispatch must release 8 bytes, whichever way it goes.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"

namespace behaviour_dispatch_test {

constexpr uint32_t kChar = 0x500000;

class BehaviourDispatchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The title's stub table: stub i at the dispatcher + 0x2C + 5 i.
    for (uint32_t i = 0; i < 50; ++i) {
      // All 50 entries are filled, 0 to 48 for the handler stubs and 49 for the stub that just
      // returns.
      st32(guest_data::CharacterB_BehaviourDispatch_JumpTable + 4 * i, stub(i));
    }
  }
  // Computes the address from literal numbers, not from the dispatcher's own constants, so a wrong
  // constant there makes these tests fail.
  static uint32_t stub(uint32_t i) { return guest_addr::CharacterB_BehaviourDispatch + 0x2C + 5 * i; }
  // Sets the byte that links a state to a stub; a test must call it for a state before dispatching
  // that state.
  void map_state(uint32_t state, uint8_t index) {
    st8(guest_data::CharacterB_BehaviourDispatch_CaseIndex + state, index);
  }
  // Runs the dispatcher with (code, param) and answers the bytes popped.
  uint32_t dispatch(uint32_t code, uint32_t param) {
    return call_this(CharacterB_BehaviourDispatch, kChar, code, param);
  }
};

// The stub table's targets by the addresses the handlers' lists give them.
struct StubCase { uint8_t index; uint32_t handler; };
// A selection of stubs, enough to notice a handler list that has slipped by an entry at many
// places along its length.
const StubCase kStubCases[] = {
    {0, guest_addr::CharacterB_StateHandler10D650},
    {4, guest_addr::CharacterB_StateHandler10AFC0},
    {5, guest_addr::CharacterB_Anim005StateHandler},        // 0x1098D0
    {8, guest_addr::CharacterB_AimCameraStateHandler},      // 0x10A880
    {11, guest_addr::Character_EmptyStateHandler},
    {12, guest_addr::CharacterB_AnimA1StrikeState},
    {19, guest_addr::CharacterB_Anim0C1StateHandler},       // 0x108360
    {22, guest_addr::CharacterB_LaunchAimState},
    {27, guest_addr::CharacterB_Action1StrikeState},
    {30, guest_addr::CharacterB_Anim5FStateHandler},
    {31, guest_addr::Character_ApproachAndFaceStateHandler},  // 0xC5C40
    {33, guest_addr::Character_PointListStateHandlerA},
    {35, guest_addr::CharacterB_Anim151StateHandler},       // 0x108E60
    {43, guest_addr::CharacterB_StateHandler10F140},
    {44, guest_addr::CharacterB_Anim70FillCounterState},
    {45, guest_addr::CharacterB_StateHandler10D040},
    {46, guest_addr::Character_CompanionObjectStateHandler},  // 0xC4E50
    {47, guest_addr::Character_LinkedObjectStateHandler},
    {48, guest_addr::CharacterB_IdleStateHandler},          // 0x10A530
};

TEST_F(BehaviourDispatchTest, StubsReachTheirHandlersAsTailCalls) {
  for (const StubCase& k : kStubCases) {
    if (k.handler == guest_addr::Character_EmptyStateHandler) continue;  // translated here
    clear_calls();
    auto& h = fake(k.handler, "Handler").pops(8).returns(0x77);
    // State 60 is reused for every case; only the index mapped to it changes.
    st32(kChar + 2028, 60);
    map_state(60, k.index);
    for (uint32_t code : {0u, 1u, 2u}) {
      EXPECT_EQ(dispatch(code, 0x1234u), 8) << int(k.index);
    }
    // Stops the test if a call is missing, because the loop below indexes three records.
    ASSERT_EQ(h.calls().size(), 3u) << int(k.index);
    for (uint32_t code = 0; code < 3; ++code) {
      const FakeCall& call = h.calls()[code];
      EXPECT_EQ(call.ecx, kChar);
      EXPECT_EQ(call.args[0], code);
      EXPECT_EQ(call.args[1], 0x1234u);
      // A plain call would leave a return address inside the dispatcher here; a tail call leaves
      // the test's own.
      EXPECT_EQ(call.ret, GuestTest::kTestReturn) << "the handler returns for the dispatcher";
    }
  }
}

TEST_F(BehaviourDispatchTest, EmptyStubsAndTheReturnStubDoNothing) {
  auto& idle = fake(guest_addr::CharacterB_IdleStateHandler, "Idle").pops(8);
  // Five stubs that lead to the empty handler, followed by 49, the stub that returns by itself.
  for (uint8_t index : {11, 16, 17, 18, 21, 49}) {
    st32(kChar + 2028, 3);
    map_state(3, index);
    for (uint32_t code : {0u, 1u, 2u}) EXPECT_EQ(dispatch(code, 9u), 8) << int(index);
    EXPECT_EQ(ld32(kChar + 2028), 3u);
  }
  // The idle handler is faked only to show that doing nothing is not the same as falling back to
  // idle.
  EXPECT_TRUE(idle.calls().empty());
  EXPECT_TRUE(call_log().empty());
}

TEST_F(BehaviourDispatchTest, StatesAbove105RunTheIdleHandler) {
  auto& idle = fake(guest_addr::CharacterB_IdleStateHandler, "Idle").pops(8);
  auto& first = fake(guest_addr::CharacterB_StateHandler10D650, "First").pops(8);
  // State 105 is the last one that goes through the table, so it must reach stub 0, while 106 must
  // not.
  map_state(105, 0);
  st32(kChar + 2028, 105);
  dispatch(0, 0);
  EXPECT_EQ(first.calls().size(), 1u);
  // The last two values would be negative as signed numbers, so they catch a signed comparison,
  // which would let them through to the table.
  for (uint32_t state : {106u, 1000u, 0xFFFFFFFFu, 0x80000000u}) {
    st32(kChar + 2028, state);
    EXPECT_EQ(dispatch(1, 5u), 8);
  }
  EXPECT_EQ(idle.calls().size(), 4u);
  EXPECT_EQ(first.calls().size(), 1u);
}

TEST_F(BehaviourDispatchTest, PendingReturnWinsOverEveryState) {
  auto& pending = fake(guest_addr::Character_HandlePendingReturn, "Pending").pops(8);
  auto& idle = fake(guest_addr::CharacterB_IdleStateHandler, "Idle").pops(8);
  auto& first = fake(guest_addr::CharacterB_StateHandler10D650, "First").pops(8);
  map_state(2, 0);
  st8(kChar + 1368, 1);
  // State 2 has a valid mapping and 200 is past the table; the flag must win over both the stub
  // and the idle fallback.
  for (uint32_t state : {2u, 200u}) {
    st32(kChar + 2028, state);
    EXPECT_EQ(dispatch(2, 7u), 8);
  }
  ASSERT_EQ(pending.calls().size(), 2u);
  EXPECT_EQ(pending.calls()[0].ecx, kChar);
  EXPECT_EQ(pending.calls()[0].args[0], 2u);
  EXPECT_EQ(pending.calls()[0].args[1], 7u);
  EXPECT_TRUE(idle.calls().empty());
  EXPECT_TRUE(first.calls().empty());
}

TEST_F(BehaviourDispatchTest, AnUnknownStubGoesThroughTheIndirectPath) {
  // The table word names a translated routine directly: the indirect path finds it.
  auto& other = fake(0x00ABCDE0u, "Other").pops(8);
  // Entry 7 gets an address that matches no stub, so the search finds nothing and the word itself
  // becomes the jump target.
  st32(guest_data::CharacterB_BehaviourDispatch_JumpTable + 4 * 7, 0x00ABCDE0u);
  map_state(9, 7);
  st32(kChar + 2028, 9);
  EXPECT_EQ(dispatch(0, 0), 8);
  EXPECT_EQ(other.calls().size(), 1u);
  // A word nothing answers for: the arguments are released and the call comes back.
  st32(guest_data::CharacterB_BehaviourDispatch_JumpTable + 4 * 7, 0x00ABCDF0u);
  EXPECT_EQ(dispatch(0, 0), 8);
}

// Each tail jump to a handler that nothing answers for still releases the two argument words:
// the pending return, the idle handler past the last state and a stub's handler.
TEST_F(BehaviourDispatchTest, UnresolvedHandlersStillReleaseTheArguments) {
  // Removes the routines behind the three targets, so each jump below finds nothing to run.
  map(guest_addr::Character_HandlePendingReturn, nullptr);
  map(guest_addr::CharacterB_IdleStateHandler, nullptr);
  map(guest_addr::CharacterB_StateHandler10D650, nullptr);
  map_state(2, 0);
  st8(kChar + 1368, 1);
  st32(kChar + 2028, 2);
  EXPECT_EQ(dispatch(2, 7u), 8);
  // With the flag cleared, state 200 goes to the idle handler; after that, state 2 goes through
  // stub 0.
  st8(kChar + 1368, 0);
  st32(kChar + 2028, 200);
  EXPECT_EQ(dispatch(2, 7u), 8);
  st32(kChar + 2028, 2);
  EXPECT_EQ(dispatch(2, 7u), 8);
}

}  // namespace behaviour_dispatch_test
