#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a/character_a.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"

namespace behaviour_dispatch_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kEntries = 68;

// Case blocks of the dispatcher by their address in the title: the pending-return block, the
// 65 handler blocks 18 bytes apart from entry + 0x4F, the default block and the empty block.
uint32_t block(uint32_t i) {
  uint32_t entry = guest_addr::CharacterA_BehaviourDispatch;
  if (i == 0) return entry + 0x17;
  if (i <= 65) return entry + 0x4F + 18 * (i - 1);
  if (i == 66) return entry + 0x4E1;
  return entry + 0x4EE;
}

class BehaviourDispatchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t i = 0; i < kEntries; ++i) {
      st32(guest_data::CharacterA_BehaviourDispatch_JumpTable + 4 * i, block(i));
    }
  }
  // State s selects jump-table entry index.
  void route(uint32_t state, uint32_t index) {
    st8(guest_data::CharacterA_BehaviourDispatch_CaseIndex + state, static_cast<uint8_t>(index));
  }
  FakeGuestFunction& handler(uint32_t addr, const char* name, uint32_t result) {
    return fake(addr, name).pops(8).returns(result);
  }
  int dispatch(uint32_t state, uint32_t phase, uint32_t param) {
    st32(kChar + CharacterA::kBehaviourState, state);
    return call_this(CharacterA_BehaviourDispatch, kChar, phase, param);
  }
};

// Blocks the table names, with the handler each calls (from the dispatcher's table of blocks).
struct BlockCase {
  uint32_t index;
  uint32_t handler;
};

TEST_F(BehaviourDispatchTest, EachBlockCallsItsHandlerWithPhaseAndParam) {
  const BlockCase cases[] = {
      {1, guest_addr::CharacterA_WaitGameFlagState},     // block 0xddf8f
      {2, guest_addr::CharacterA_HandlerED0C0},          // 0xddfa1
      {14, guest_addr::CharacterA_GroundMoveHandler},    // 0xde079
      {31, guest_addr::CharacterA_StateHandlerDC8F0},    // 0xde1ab
      {46, guest_addr::Character_EmptyStateHandler},     // 0xde2b9
      {55, guest_addr::CharacterA_CountdownStateHandler},  // 0xde35b
      {58, guest_addr::Character_PointListStateHandlerA},  // 0xde391
      {64, guest_addr::Character_CompanionObjectStateHandler},  // 0xde3fd
      {65, guest_addr::Character_LinkedObjectStateHandler},     // 0xde40f
      {0, guest_addr::CharacterA_PendingReturnHandler},  // 0xddf57
      {66, guest_addr::CharacterA_DefaultStandState},    // 0xde421
  };
  for (const BlockCase& k : cases) {
    SCOPED_TRACE(k.index);
    FakeGuestFunction& h = handler(k.handler, "handler", 0x1000 + k.index);
    uint32_t state = 104 - k.index;  // any state; the byte table decides
    route(state, k.index);
    EXPECT_EQ(dispatch(state, 1, 0xABCD), 8);
    ASSERT_EQ(h.count(), 1u);
    EXPECT_EQ(h.call(0).ecx, kChar);
    EXPECT_EQ(h.call(0).args[0], 1u);
    EXPECT_EQ(h.call(0).args[1], 0xABCDu);
    // The handlers are declared without a result, so what the dispatcher hands back is not checked.
  }
}

TEST_F(BehaviourDispatchTest, PendingReturnTakesStepAndEnterButNotLeave) {
  FakeGuestFunction& pending = handler(guest_addr::CharacterA_PendingReturnHandler, "pending", 7);
  FakeGuestFunction& jump = handler(guest_addr::CharacterA_JumpState, "jump", 9);
  route(3, 4);  // state 3 -> block 0xddfc5, the jump state
  st8(kChar + CharacterA::kPendingReturn, 1);
  EXPECT_EQ(dispatch(3, 0, 5), 8);
  EXPECT_EQ(dispatch(3, 1, 5), 8);
  EXPECT_EQ(pending.count(), 2u);
  EXPECT_EQ(pending.call(1).args[0], 1u);
  EXPECT_EQ(pending.call(1).args[1], 5u);
  EXPECT_EQ(jump.count(), 0u);
  EXPECT_EQ(dispatch(3, 2, 5), 8);
  EXPECT_EQ(jump.count(), 1u);
  EXPECT_EQ(pending.count(), 2u);
}

TEST_F(BehaviourDispatchTest, StatesPast105RunTheDefaultHandler) {
  FakeGuestFunction& def = handler(guest_addr::CharacterA_DefaultStandState, "default", 0x55);
  for (uint32_t state : {106u, 200u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(state);
    def.clear();
    EXPECT_EQ(dispatch(state, 0, 3), 8);
    ASSERT_EQ(def.count(), 1u);
    EXPECT_EQ(def.call(0).args[1], 3u);
  }
}

TEST_F(BehaviourDispatchTest, State105IsStillRoutedByTheTable) {
  FakeGuestFunction& def = handler(guest_addr::CharacterA_DefaultStandState, "default", 1);
  FakeGuestFunction& swing = handler(guest_addr::CharacterA_SwingState, "swing", 2);
  route(105, 27);  // block 0xde163
  EXPECT_EQ(dispatch(105, 0, 0), 8);
  EXPECT_EQ(swing.count(), 1u);
  EXPECT_EQ(def.count(), 0u);
}

// The empty block leaves the state number in EAX; the handlers define no result, so the
// dispatcher declares none and that value is not read here.
TEST_F(BehaviourDispatchTest, EmptyBlockCallsNoHandlerInAnyPhase) {
  FakeGuestFunction& def = handler(guest_addr::CharacterA_DefaultStandState, "default", 1);
  route(42, 67);
  for (uint32_t phase : {0u, 1u, 2u}) {
    EXPECT_EQ(dispatch(42, phase, 0), 8);
  }
  EXPECT_EQ(def.count(), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(BehaviourDispatchTest, ATableWordNamingNoBlockGoesOnAsAnIndirectJump) {
  constexpr uint32_t kOther = 0x600000;  // code outside the dispatcher
  FakeGuestFunction& other = fake(kOther, "other").pops(8);
  st32(guest_data::CharacterA_BehaviourDispatch_JumpTable + 4 * 5, kOther);
  route(9, 5);
  EXPECT_EQ(dispatch(9, 1, 4), 8);
  ASSERT_EQ(other.count(), 1u);
  EXPECT_EQ(other.call(0).ecx, kChar);
  EXPECT_EQ(other.call(0).ret, kTestReturn);
  EXPECT_EQ(other.call(0).args[0], 1u);
}

}  // namespace behaviour_dispatch_test
