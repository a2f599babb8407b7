/*
 * Runs the state-word functions over tables of before and after values, then walks the blocking
 * flag through a sequence of messages. The object is plain guest memory: the state word is at
 * 1020, the flag at 1180 and the GameObject state at 956. Predicates are checked through AL alone,
 * because the rest of EAX still carries the tested word.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_1.h"

namespace state_words_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kHit = 0x510000;

class StateWordsTest : public GuestTest {};

TEST_F(StateWordsTest, HitTriggersOnlyWithBitThreeAndNotFromTwoOrThree) {
  struct Case {
    uint8_t flags;
    // 0xF7 is every bit except 0x08 and must change nothing, while 0x0C shows that a further bit
    // does not prevent the trigger. Starting from 7 shows that only 2 and 3 resist the change.
    uint32_t before, after;
  } cases[] = {{0x08, 0, 2}, {0x08, 1, 2}, {0x08, 3, 3}, {0x08, 2, 2}, {0xF7, 0, 0}, {0x0C, 7, 2}};
  for (const Case& k : cases) {
    st8(kHit + 64, k.flags);
    st32(kObj + 1020, k.before);
    EXPECT_EQ(call_this(StateWord_SetTwoOnHit, kObj, kHit), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ld32(kObj + 1020), k.after) << k.before;
  }
}

TEST_F(StateWordsTest, TestsAnswerInAlOverTheTestedWord) {
  struct Case {
    uint32_t state;
    bool not_two_or_three, not_one_or_two;
  } cases[] = {{0, true, true}, {1, true, false}, {2, false, false}, {3, false, true}, {0x102, true, true}};
  for (const Case& k : cases) {
    st32(kObj + 1020, k.state);
    EXPECT_EQ(call_this(StateWord_IsNotTwoOrThree, kObj, 0u), 4);
    EXPECT_EQ(c.al(), k.not_two_or_three ? 1u : 0u) << k.state;
    EXPECT_EQ(call_this(StateWord_IsNotOneOrTwo, kObj, 0u), 4);
    EXPECT_EQ(c.al(), k.not_one_or_two ? 1u : 0u) << k.state;
  }
}

TEST_F(StateWordsTest, SetTwoAndStartOne) {
  EXPECT_EQ(call_this(StateWord_SetTwo, kObj, 9u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + 1020), 2u);
  struct Case {
    uint32_t before, after, eax;
  } cases[] = {{0, 1, 2}, {1, 1, 1}, {2, 2, 1}, {3, 1, 2}};
  for (const Case& k : cases) {
    st32(kObj + 1020, k.before);
    EXPECT_EQ(call_this(StateWord_StartOne, kObj, 0u), 4);
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(ld32(kObj + 1020), k.after);
  }
}

TEST_F(StateWordsTest, MessageTwoBlocksTheIdleTestForGood) {
  // The fake removes the 4 argument bytes itself because the idle test is reached by a jump, with
  // the caller's argument still in place.
  auto& idle = fake(guest_addr::GameObject_IsStateZero, "IsStateZero").pops(4).returns(1);
  EXPECT_EQ(call_this(Flag1180_TestIdle, kObj, 5u), 4);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(idle.calls().size(), 1u);
  EXPECT_EQ(idle.call(0).ecx, kObj);
  EXPECT_EQ(idle.call(0).args[0], 5u);
  EXPECT_EQ(call_this(Flag1180_Receive, kObj, 3u, 0u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + 1180), 0u);
  EXPECT_EQ(call_this(Flag1180_Receive, kObj, 2u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 1180), 1u);
  // Message 0 wraps to 0 - 2 = 0xFFFFFFFE and leaves the raised flag alone, so the next idle test
  // answers 0 without reaching the fake again.
  call_this(Flag1180_Receive, kObj, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFEu);
  EXPECT_EQ(call_this(Flag1180_TestIdle, kObj, 5u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(idle.calls().size(), 1u);
  // The idle test not there: the argument is still removed.
  st32(kObj + 1180, 0);
  map(guest_addr::GameObject_IsStateZero, nullptr);
  EXPECT_EQ(call_this(Flag1180_TestIdle, kObj, 5u), 4);
}

TEST_F(StateWordsTest, State956IsOneOrTwo) {
  // 0x101 has 1 in its low byte and must still answer 0, since the whole word is compared.
  for (uint32_t s : {0u, 1u, 2u, 3u, 0x101u}) {
    st32(kObj + 956, s);
    EXPECT_EQ(call_this(State956_IsOneOrTwo, kObj), 0);
    EXPECT_EQ(c.al(), (s == 1 || s == 2) ? 1u : 0u) << s;
  }
}

}  // namespace state_words_test
