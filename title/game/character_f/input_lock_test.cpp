/*
 * Tests taking control away, giving it back and passing on an impact record. Fakes for the state
 * and action calls check the control flags at the moment they are called, so the order of the flag
 * writes is tested as well as the final value. The impact tests watch two vtable slots and the
 * vector inside the record.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"

namespace input_lock_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x502000;
constexpr uint32_t kRecord = 0x510000;
constexpr uint32_t kFn = 0x600000;

class CharacterFInputLockTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kVtable);
    // The two slots get different fake addresses, so the value query and the impact call can be
    // told apart.
    st32(kVtable + 4 * 32, kFn + 0x10);
    st32(kVtable + 4 * 121, kFn + 0x20);
  }
};

// The check inside the fake runs during the state change, proving that bit 0x10 is set before
// state 3 is entered.
TEST_F(CharacterFInputLockTest, BlockingTakesControlAndEntersState3) {
  auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
      [](GuestContext&, const FakeCall&) { EXPECT_EQ(ld32(kChar + 1356) & 0x10, 0x10u); });
  st32(kChar + 1356, 0x1);
  // The low byte starts at 0, so AL can be 1 afterwards only if it was written.
  c.g_eax = 0xABCD00;
  EXPECT_EQ(call_this(CharacterF_BlockInputAndEnterState3, kChar, 0x55u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kChar + 1356), 0x11u);
  ASSERT_EQ(set.calls().size(), 1u);
  EXPECT_EQ(set.calls()[0].args[0], 3u);
  EXPECT_EQ(set.calls()[0].args[1], 0u);
  EXPECT_EQ(set.calls()[0].args[2], 0u);
}

TEST_F(CharacterFInputLockTest, ReleasingEntersState1AndIgnoresHeldButtons) {
  auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
      [](GuestContext&, const FakeCall&) { EXPECT_EQ(ld32(kChar + 1356), 0x1u); });
  auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4).does(
      [](GuestContext&, const FakeCall&) { EXPECT_EQ(ld32(kChar + 1356) & 0x80, 0u); });
  auto& suppress = fake(guest_addr::Character_SuppressAllActions, "Suppress").does(
      [](GuestContext&, const FakeCall&) { EXPECT_EQ(ld32(kChar + 1356), 0x81u); });
  // Traced through the method: 0x11 loses 0x10 and is 0x01 for the state change and the consume,
  // then gains 0x80 and is 0x81 when all actions are suppressed.
  st32(kChar + 1356, 0x11);
  EXPECT_EQ(call_this(CharacterF_ReleaseInputAndEnterState1, kChar, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetState", "Consume", "Suppress"}));
  EXPECT_EQ(set.calls()[0].args[0], 1u);
  EXPECT_EQ(set.calls()[0].args[1], 0u);
  EXPECT_EQ(consume.calls()[0].args[0], 0u);
  EXPECT_EQ(suppress.calls()[0].ecx, kChar);
  EXPECT_EQ(ld32(kChar + 1356), 0x81u);
  EXPECT_EQ(ldf32(kChar + 1828), 150.0f);
}

TEST_F(CharacterFInputLockTest, AnImpactRecordIsCopiedAndHandedOn) {
  auto& value = fake(kFn + 0x10, "Slot32").pops(4).returns(0x7777);
  auto& impact = fake(kFn + 0x20, "Slot121").pops(20);
  put_words(kRecord + 24, {1, 2, 3, 4});
  // The first word is not a round float, so it is compared as bits; the other three are 1.0, 2.0
  // and 3.0.
  put_words(kRecord + 40, {0x11, 0x3F800000, 0x40000000, 0x40400000});
  st32(kRecord + 64, 0x800);
  st32(kChar + 2028, 71);
  EXPECT_EQ(call_this(CharacterF_HandleImpactRecord, kChar, kRecord), 4);
  EXPECT_EQ(c.g_eax, 1u) << "the whole of EAX";
  EXPECT_EQ(ld32(kRecord + 24), 0x11u);
  EXPECT_EQ(floats_at(kRecord + 28, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(value.calls()[0].args[0], 0u);
  ASSERT_EQ(impact.calls().size(), 1u);
  EXPECT_EQ(impact.calls()[0].ecx, kChar);
  EXPECT_EQ(impact.calls()[0].args[0], 0x20u);
  EXPECT_EQ(impact.calls()[0].args[1], 0u);
  EXPECT_EQ(impact.calls()[0].args[2], 1u);
  EXPECT_EQ(impact.calls()[0].args[3], kRecord);
  // The answer of slot 32 must travel on as the last argument of slot 121.
  EXPECT_EQ(impact.calls()[0].args[4], 0x7777u);
}

TEST_F(CharacterFInputLockTest, ImpactRecordsNotForThisCharacterAreLeftAlone) {
  struct Case { uint32_t flags; uint32_t state; };
  // The first two flag words lack bit 0x800, one with every other bit set; the third has it but
  // the character is in state 72, which ignores impacts.
  for (const Case& k : {Case{0x7FF, 1}, Case{0xFFFFF7FF, 1}, Case{0x800, 72}}) {
    // The source words at offset 40 differ from the target at 24, so an unwanted copy would change
    // words 24 and 36.
    put_words(kRecord + 24, {1, 2, 3, 4, 0, 0, 0x11, 0x12, 0x13, 0x14});
    st32(kRecord + 64, k.flags);
    st32(kChar + 2028, k.state);
    EXPECT_EQ(call_this(CharacterF_HandleImpactRecord, kChar, kRecord), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kRecord + 24), 1u);
    EXPECT_EQ(ld32(kRecord + 36), 4u);
  }
  EXPECT_TRUE(call_log().empty());
}

}  // namespace input_lock_test
