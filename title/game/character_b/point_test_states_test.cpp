/*
 * Checks the point test and the three state handlers by calling them on a character, scene and
 * model laid out in guest memory, with their callees replaced by fakes. The fakes set the answers,
 * and the call log shows how far a routine got before it stopped. The handler tests go through the
 * phases: 1 starts the state, 0 updates it, and the other values tried must do nothing but release
 * the 8 argument bytes.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_progress_flags.h"

namespace point_test_states_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr float kLimit = 0.0001f;

// SetUp links character +4 to the scene and scene +328 to the model, the two loads through which
// the code under test reaches the model's flag bytes.
class PointTestStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    // The limit is stored from the same constant that the table uses, so the equality row compares
    // identical bits.
    stf32(guest_data::FloatTenThousandth, kLimit);
  }
  // One stack argument, so 4 bytes must be released; the result is read from AL alone.
  bool test_point(uint32_t with_range) {
    EXPECT_EQ(call_this(Character_TestPoint10000010, kChar, with_range), 4);
    return (c.g_eax & 0xFF) != 0;
  }
};

TEST_F(PointTestStatesTest, PointTestTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The log column matters as much as the result: an empty log means a flag stopped the test
  // before the query, and a lone "Query" means the point was not found and the buttons were not
  // asked about. The masks 0xFFFFFFDF and 0x7F set all the bits except the blocking ones, 0x20 and
  // 0x80, to show that no other bit blocks.
  struct Case { uint32_t control; uint8_t model9; uint32_t found; uint32_t held; uint32_t arg; float value;
                bool want; std::vector<std::string> log; };
  const std::vector<Case> cases = {
      {0x20, 0, 1, 1, 0, 0.0f, false, {}},
      {0, 0x80, 1, 1, 1, 0.0f, false, {}},
      {0, 0x7F, 0, 1, 0, 0.0f, false, {"Query"}},
      {0xFFFFFFDF, 0, 1, 1, 0, 500.0f, true, {"Query", "Pair"}},     // no range test without the argument
      {0, 0, 1, 0, 0, 0.0f, false, {"Query", "Pair"}},
      {0, 0, 1, 0, 1, 0.0f, false, {"Query", "Pair"}},
      {0, 0, 1, 1, 1, 0.00005f, true, {"Query", "Pair"}},
      {0, 0, 1, 1, 7, 0.00005f, true, {"Query", "Pair"}},
      {0, 0, 1, 1, 1, kLimit, false, {"Query", "Pair"}},              // equality fails
      {0, 0, 1, 1, 1, nan, false, {"Query", "Pair"}},
      {0, 0, 1, 1, 1, -1.0f, true, {"Query", "Pair"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    clear_calls();
    auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(k.found);
    // AL alone carries the answer: the upper bytes are noise.
    auto& pair = fake(guest_addr::Character_IsButtonPairHeld, "Pair").pops(4).returns(0xABCD00u | k.held);
    st32(kChar + 1356, k.control);
    st8(kModel + 9, k.model9);
    stf32(kChar + 1824, k.value);
    EXPECT_EQ(test_point(k.arg), k.want) << i;
    EXPECT_EQ(call_log(), k.log) << i;
    // Rows that stopped early have no recorded call to inspect.
    if (!query.calls().empty()) {
      const FakeCall& q = query.calls()[0];
      EXPECT_EQ(q.ecx, kScene);
      EXPECT_EQ(q.args[0], 0x10000010u);
      EXPECT_NE(q.args[1], 0u);
      EXPECT_EQ(q.args[2], 4u);
      EXPECT_EQ(q.args[3], 0u);
    }
    if (!pair.calls().empty()) {
      EXPECT_EQ(pair.calls()[0].ecx, kChar);
      // Any nonzero argument reaches the button check as exactly 1, as the row with 7 shows.
      EXPECT_EQ(pair.calls()[0].args[0], k.arg == 0 ? 0u : 1u) << i;
    }
  }
}

// The fake overwrites all 48 bytes of the record, so a local that is too small would have its
// neighbours on the stack damaged. The guest stack grows downwards, which is why the record must
// lie below the ESP taken before the call, and ESP must be back at that value afterwards.
TEST_F(PointTestStatesTest, PointQueryRecordLiesOnTheGuestStack) {
  uint32_t record = 0;
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [&record](GuestContext& g, const FakeCall& k) {
        record = k.args[1];
        for (uint32_t i = 0; i < 48; i += 4) st32(record + i, 0xEEEEEEEEu);  // the query fills 48 bytes
        g.g_eax = 1;
      });
  fake(guest_addr::Character_IsButtonPairHeld, "Pair").pops(4).returns(1);
  st32(kChar + 1356, 0);
  st8(kModel + 9, 0);
  uint32_t esp = c.g_esp;
  EXPECT_TRUE(test_point(0));
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_LT(record, esp);
  EXPECT_GE(record, esp - 0x100);
}

TEST_F(PointTestStatesTest, Anim021Handler) {
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
  EXPECT_EQ(call_this(CharacterB_Anim021StateHandler, kChar, 1u, 0x55u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart"}));
  EXPECT_EQ(restart.calls()[0].args[0], 0x09000021u);
  // Values next to the handled phases and the largest unsigned one, to show that unknown phases
  // fall through.
  for (uint32_t phase : {2u, 3u, 0xFFFFFFFFu}) {
    clear_calls();
    EXPECT_EQ(call_this(CharacterB_Anim021StateHandler, kChar, phase, 0u), 8);
    EXPECT_TRUE(call_log().empty()) << phase;
  }
  const char* names[] = {"Return", "Queued", "State5"};
  // The winner is the index of the check that answers 1, and 3 means that none does. A check runs
  // only if those before it failed, so the log holds the first winner + 1 names, limited to three:
  // winner 1 gives "Return" and "Queued".
  for (int winner = 0; winner <= 3; ++winner) {
    clear_calls();
    fake(guest_addr::Character_ReturnToDefaultState, names[0]).returns(winner == 0);
    fake(guest_addr::Character_ApplyQueuedBehaviourState, names[1]).returns(winner == 1);
    auto& s5 = fake(guest_addr::Character_CheckState5Trigger, names[2]).pops(4).returns(winner == 2);
    EXPECT_EQ(call_this(CharacterB_Anim021StateHandler, kChar, 0u, 0u), 8);
    std::vector<std::string> want(names, names + std::min(winner + 1, 3));
    EXPECT_EQ(call_log(), want) << winner;
    if (!s5.calls().empty()) {
      EXPECT_EQ(s5.calls()[0].args[0], 10u);
    }
  }
}

TEST_F(PointTestStatesTest, Anim0EAEnterStartsTheCountdown) {
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
  // A leftover value, so that the 100 read below must come from the handler.
  st32(kChar + 1904, 7);
  EXPECT_EQ(call_this(CharacterB_Anim0EAStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(restart.calls()[0].args[0], 0x090000EAu);
  EXPECT_EQ(ld32(kChar + 1904), 100u);
  clear_calls();
  EXPECT_EQ(call_this(CharacterB_Anim0EAStateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_this(CharacterB_Anim0EAStateHandler, kChar, 9u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kChar + 1904), 100u);
}

TEST_F(PointTestStatesTest, Anim0EAUpdate) {
  // Return to state 1: bits 0 and 1 of +1360 cleared, countdown untouched.
  fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(1);
  // The model bit 0x02 is set before the return check, so even the frame that leaves the state
  // marks it: 0x81 | 0x02 = 0x83.
  st8(kModel + 8, 0x81);
  st32(kChar + 1360, 0xFF);
  st32(kChar + 1904, 5);
  EXPECT_EQ(call_this(CharacterB_Anim0EAStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(ld8(kModel + 8), 0x83);
  EXPECT_EQ(ld32(kChar + 1360), 0xFCu);
  EXPECT_EQ(ld32(kChar + 1904), 5u);

  // Countdown 1 only decrements; at 0 the progress step runs, and again on the next frame.
  fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(0xFFFFFF00u);
  auto& clamp = fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
  auto& reset = fake(guest_addr::Character_ResetBoundedCounter, "Reset");
  st32(kChar + 1360, 0xFF);
  st32(kChar + 1904, 1);
  clear_calls();
  EXPECT_EQ(call_this(CharacterB_Anim0EAStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Return"}));
  EXPECT_EQ(ld32(kChar + 1904), 0u);
  EXPECT_EQ(ld32(kChar + 1360), 0xFFu);

  struct Case { int32_t count; int32_t want; };
  // The new count is n - min(n, 32): 100 gives 68 and 33 gives 1, while 20 gives 20 - 20 = 0. A
  // negative count is its own minimum, so -5 also gives 0.
  for (const Case& k : {Case{20, 0}, Case{100, 68}, Case{32, 0}, Case{33, 1}, Case{-5, 0}}) {
    clear_calls();
    st32(guest_data::GameProgressRecord + 4, static_cast<uint32_t>(k.count));
    EXPECT_EQ(call_this(CharacterB_Anim0EAStateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Return", "Clamp", "Reset"})) << k.count;
    EXPECT_EQ(clamp.calls()[0].ecx, guest_data::GameProgressRecord);
    EXPECT_EQ(static_cast<int32_t>(clamp.calls()[0].args[0]), k.want) << k.count;
    EXPECT_EQ(reset.calls()[0].ecx, kChar);
    // The countdown is not started again, which is why the step repeats on each later frame.
    EXPECT_EQ(ld32(kChar + 1904), 0u);
  }
}

TEST_F(PointTestStatesTest, Anim002Handler) {
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
  EXPECT_EQ(call_this(CharacterB_Anim002StateHandler, kChar, 1u, 9u), 8);
  EXPECT_EQ(req.calls()[0].args[0], 0x09000002u);

  // The update continues in Character_SetModelFlag(1, 0), which pops the handler's 8 bytes
  // and returns straight to the dispatcher.
  clear_calls();
  auto& flag = fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
  // The 0 and 9 passed here are replaced in their own stack slots by 1 and 0 before the jump.
  EXPECT_EQ(call_this(CharacterB_Anim002StateHandler, kChar, 0u, 9u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ModelFlag"}));
  EXPECT_EQ(flag.calls()[0].ecx, kChar);
  EXPECT_EQ(flag.calls()[0].args[0], 1u);
  EXPECT_EQ(flag.calls()[0].args[1], 0u);
  // The callee sees the test's return address, which holds only if the handler jumps to it and
  // leaves no frame of its own.
  EXPECT_EQ(flag.calls()[0].ret, GuestTest::kTestReturn);

  clear_calls();
  // Phases other than 0 and 1 must release the 8 bytes themselves, since no callee does it for
  // them.
  EXPECT_EQ(call_this(CharacterB_Anim002StateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_this(CharacterB_Anim002StateHandler, kChar, 5u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace point_test_states_test
