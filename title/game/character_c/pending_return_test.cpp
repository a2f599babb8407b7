/*
 * Runs Character_HandlePendingReturn against a small guest memory: a character points at a scene
 * object, which points at the motion record whose byte 8 receives the marks. Named fakes stand in
 * for the three callees, so the call log gives the order of calls and the recorded ecx and
 * arguments show who received them. The pointers must be laid in SetUp, because the handler loads
 * through both before it looks at the phase.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"

namespace pending_return_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;

class PendingReturnTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kMotion);
    st8(kMotion + 8, 0x84);
    fake(guest_addr::Character_PadFreeMoveStep, "Move");
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(1);
    // The four popped bytes are the one stack argument, the animation.
    fake(guest_addr::Character_RestartAnimation, "Restart").pops(4).returns(1);
  }
};

TEST_F(PendingReturnTest, PhasesRunTheirCallsAndAlwaysMarkTheModelRecord) {
  struct Case {
    uint32_t phase;
    std::vector<std::string> calls;
  };
  // Phases 2 and 7 stand for values with no branch: no call is made, yet the record is marked.
  const Case cases[] = {
      {0, {"Move", "Return"}},
      {1, {"Restart"}},
      {2, {}},
      {7, {}},
  };
  for (const Case& k : cases) {
    clear_calls();
    // 0x84 has neither mark bit, so 0x84 | 0x02 | 0x01 gives 0x87 and shows that the other bits
    // survive.
    st8(kMotion + 8, 0x84);
    EXPECT_EQ(call_this(Character_HandlePendingReturn, kChar, k.phase, 0x1234u), 8) << k.phase;
    EXPECT_EQ(call_log(), k.calls) << k.phase;
    EXPECT_EQ(ld8(kMotion + 8), 0x87u) << k.phase;
  }
}

TEST_F(PendingReturnTest, EnterRestartsTheNeutralAnimationOnTheCharacter) {
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
  call_this(Character_HandlePendingReturn, kChar, 1u, 0u);
  ASSERT_EQ(restart.calls().size(), 1u);
  EXPECT_EQ(restart.calls()[0].ecx, kChar);
  EXPECT_EQ(restart.calls()[0].args[0], 0x09000002u);
  // The return address tells which call site was used, here the handler's third.
  EXPECT_EQ(restart.calls()[0].ret, guest_addr::Character_HandlePendingReturn + 3);
}

TEST_F(PendingReturnTest, UpdateMovesBeforeReturningOnTheSameCharacter) {
  auto& move = fake(guest_addr::Character_PadFreeMoveStep, "Move");
  auto& ret = fake(guest_addr::Character_ReturnToDefaultState, "Return");
  call_this(Character_HandlePendingReturn, kChar, 0u, 0u);
  EXPECT_EQ(move.calls()[0].ecx, kChar);
  EXPECT_EQ(ret.calls()[0].ecx, kChar);
}

}  // namespace pending_return_test
