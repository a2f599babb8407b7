/*
 * Checks the small input, state, motion and weight routines, with the guest functions they call
 * replaced by fakes. The fixture links character, scene object and motion record, since the motion
 * and item routines reach their data through the word at +4 of the character. Yes-or-no answers
 * are read from AL alone. Tables of cases rewrite the fields they vary before each call, and the
 * action tests also install a fake with a new set of actions, so one case does not decide the
 * next.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace character_input_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kItemVtable = 0x531000;
constexpr uint32_t kMember = 0x532000;
constexpr uint32_t kSignalFn = 0x540000;
constexpr uint32_t kCounterF = guest_data::ProgressCounterF;  // the progress record's signed counter

class CharacterInputTest : public GuestTest {
 protected:
  // The base set-up runs first; then the scene object goes to +4 of the character and the motion
  // record to +328 of the scene object.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
  }
  // Character_WasActionPressed / Character_IsActionHeld answering from a set of actions.
  FakeGuestFunction& pressed_fake(std::vector<uint32_t> yes) {
    return fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).does(
        [yes](GuestContext& g, const FakeCall& k) {
          bool hit = false;
          for (uint32_t a : yes) hit = hit || a == k.args[0];
          // The upper 24 bits are junk on purpose: only AL holds the answer, and a caller that
          // tested all of EAX would take each miss for a press.
          g.g_eax = 0xABCDEF00u | (hit ? 1u : 0u);
        });
  }
  FakeGuestFunction& held_fake(std::vector<uint32_t> yes) {
    return fake(guest_addr::Character_IsActionHeld, "Held").pops(4).does(
        [yes](GuestContext& g, const FakeCall& k) {
          bool hit = false;
          for (uint32_t a : yes) hit = hit || a == k.args[0];
          g.g_eax = hit ? 1u : 0u;
        });
  }
};

TEST_F(CharacterInputTest, QueuedStateIsEnteredForcedAndTheWordCleared) {
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  // The value also has bits set above bit 0, so the zero checked at the end shows that the whole
  // word is cleared and not just the flag.
  st32(kChar + 1636, 0x00000301u);  // bit 0 of the low byte
  st32(kChar + 2032, 42);
  EXPECT_EQ(call_this(Character_ApplyQueuedBehaviourState, kChar), 0);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(set.calls().size(), 1u);
  EXPECT_EQ(set.calls()[0].ecx, kChar);
  EXPECT_EQ(set.calls()[0].args[0], 42u);
  EXPECT_EQ(set.calls()[0].args[1], 1u);
  EXPECT_EQ(set.calls()[0].args[2], 0u);
  EXPECT_EQ(ld32(kChar + 1636), 0u);
}

TEST_F(CharacterInputTest, NoQueuedBitStillClearsTheWholeWord) {
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  st32(kChar + 1636, 0xFFFFFF00u);  // bits, but not bit 0
  // The low byte starts at 1 and no fake runs, so the expected AL = 0 must be written by the
  // routine.
  c.g_eax = 0x12345601u;
  EXPECT_EQ(call_this(Character_ApplyQueuedBehaviourState, kChar), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(set.calls().empty());
  EXPECT_EQ(ld32(kChar + 1636), 0u);
}

TEST_F(CharacterInputTest, ResetBoundedCounterSetsTheUpperBoundThenFlags) {
  auto& clamp = fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
  auto& flag = fake(guest_addr::FlagSmallObjectAtCharacter, "Flag");
  EXPECT_EQ(call_std(Character_ResetBoundedCounter), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Clamp", "Flag"}));
  EXPECT_EQ(clamp.calls()[0].ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(clamp.calls()[0].args[0], 10000u);
  EXPECT_EQ(flag.calls()[0].ecx, guest_data::GameProgressRecord);
}

TEST_F(CharacterInputTest, ActionPressTestsAskForTheirActionAndAnswerZeroOrOne) {
  struct Case { GuestFn fn; uint32_t action; };
  const Case cases[] = {{Character_WasAction1Pressed, 1},
                        {Character_WasAction3Pressed, 3},
                        {Character_WasAction4Pressed, 4}};
  for (const Case& k : cases) {
    for (bool yes : {false, true}) {
      auto& pressed = pressed_fake(yes ? std::vector<uint32_t>{k.action} : std::vector<uint32_t>{});
      c.g_eax = 0xFFFFFFFFu;
      EXPECT_EQ(call_this(k.fn, kChar), 0);
      EXPECT_EQ(c.al(), yes ? 1u : 0u) << k.action;
      ASSERT_EQ(pressed.calls().size(), 1u);
      EXPECT_EQ(pressed.calls()[0].args[0], k.action);
      EXPECT_EQ(pressed.calls()[0].ecx, kChar);
    }
  }
}

TEST_F(CharacterInputTest, TakeAction1PressConsumesOnlyAPress) {
  auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
  pressed_fake({1});
  EXPECT_EQ(call_this(Character_TakeAction1Press, kChar), 0);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(consume.calls().size(), 1u);
  EXPECT_EQ(consume.calls()[0].args[0], 1u);
  EXPECT_EQ(consume.calls()[0].ecx, kChar);

  // With no press the consume count stays at the 1 left by the first half; a second call would
  // take an action that was not reported.
  pressed_fake({});
  EXPECT_EQ(call_this(Character_TakeAction1Press, kChar), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(consume.calls().size(), 1u);
}

TEST_F(CharacterInputTest, EmptyStateHandlerReleasesCodeAndParam) {
  // The handler only pops its two arguments; this 7 is a sample word showing that the character is
  // left unwritten.
  st32(kChar + 2028, 7);
  EXPECT_EQ(call_this(Character_EmptyStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(ld32(kChar + 2028), 7u);
}

TEST_F(CharacterInputTest, Action4Or8Mode0RecordsWhichActionWasTaken) {
  // A taken value of 0 means that +4856 must keep the 0xEE stored before the call; a success
  // writes 1 for action 4 or 2 for action 8.
  struct Case { uint32_t mask; std::vector<uint32_t> pressed; int16_t counter; uint8_t al; uint32_t taken; };
  const Case cases[] = {
      {3, {4, 8}, 5, 1, 1},   // both pressed: action 4 wins
      {3, {8}, 5, 1, 2},
      {3, {8}, 0, 0, 0},      // a zero counter never lets action 8 count
      {3, {8}, -1, 0, 0},
      {1, {8}, 5, 0, 0},      // mask bit 1 clear
      {2, {4}, 5, 0, 0},      // mask bit 0 clear
      {0, {4, 8}, 5, 0, 0},
  };
  for (const Case& k : cases) {
    st32(kChar + 4856, 0xEEu);
    // The counter is read as a signed 16-bit word: -1 is stored as 0xFFFF, and an unsigned read
    // would give 65535 and let action 8 through.
    st16(kCounterF, static_cast<uint16_t>(k.counter));
    pressed_fake(k.pressed);
    EXPECT_EQ(call_this(CharacterB_TestAction4Or8, kChar, 0u, k.mask), 8);
    EXPECT_EQ(c.al(), k.al) << k.mask;
    EXPECT_EQ(ld32(kChar + 4856), k.taken == 0 ? 0xEEu : k.taken) << k.mask;
  }
}

TEST_F(CharacterInputTest, Action4Or8Mode1TestsHeldActionsWithoutRecording) {
  struct Case { uint32_t mask; std::vector<uint32_t> held; int16_t counter; uint8_t al; };
  // Action 4 ignores the counter, so it counts at 0, while action 8 needs a value above 0. With
  // mask 1 a held action 8 is not even asked about.
  const Case cases[] = {
      {1, {4}, 0, 1}, {2, {8}, 1, 1}, {2, {8}, 0, 0}, {1, {8}, 3, 0}, {3, {}, 3, 0}};
  for (const Case& k : cases) {
    st32(kChar + 4856, 0xEEu);
    st16(kCounterF, static_cast<uint16_t>(k.counter));
    auto& held = held_fake(k.held);
    // This fake would say yes to both actions, so its empty call list shows that mode 1 asks only
    // about held ones.
    auto& pressed = pressed_fake({4, 8});
    EXPECT_EQ(call_this(CharacterB_TestAction4Or8, kChar, 1u, k.mask), 8);
    EXPECT_EQ(c.al(), k.al);
    EXPECT_EQ(ld32(kChar + 4856), 0xEEu);
    EXPECT_TRUE(pressed.calls().empty());
    EXPECT_FALSE(held.calls().empty());
  }
  // Any other mode: false without a test.
  auto& held = held_fake({4, 8});
  EXPECT_EQ(call_this(CharacterB_TestAction4Or8, kChar, 2u, 3u), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(held.calls().empty());
}

TEST_F(CharacterInputTest, SignalModelItemCallsSlot19ThenSetsTheMembersFlags) {
  // The list head points at the node inside the item, 4 bytes in, so the routine steps back from
  // kItem + 4 to kItem before it calls entry 19 of the item's table.
  st32(kScene + 316, kItem + 4);
  put_object(kItem, kItemVtable);
  st32(kItemVtable + 4 * 19, kSignalFn);
  auto& signal = fake(kSignalFn, "Signal").pops(8);
  auto& flags = fake(guest_addr::Object_SetLowFlags13, "Flags");
  // The member is loaded only after the signal call returns, so a signal that changed this word
  // would decide which object gets the flags.
  st32(kItem + 260, kMember);
  EXPECT_EQ(call_this(CharacterB_SignalModelItem, kChar, 0x55u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Signal", "Flags"}));
  EXPECT_EQ(signal.calls()[0].ecx, kItem);
  EXPECT_EQ(signal.calls()[0].args[0], 0x02000096u);
  EXPECT_EQ(signal.calls()[0].args[1], 0x55u);
  EXPECT_EQ(flags.calls()[0].ecx, kMember);

  // No member: the signal only.
  st32(kItem + 260, 0);
  EXPECT_EQ(call_this(CharacterB_SignalModelItem, kChar, 0x56u), 4);
  EXPECT_EQ(signal.calls().size(), 2u);
  EXPECT_EQ(flags.calls().size(), 1u);

  // No attachment: nothing.
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(CharacterB_SignalModelItem, kChar, 0x57u), 4);
  EXPECT_EQ(signal.calls().size(), 2u);
}

TEST_F(CharacterInputTest, MotionDotBelowNeedsTheContactBit) {
  put_floats(kChar + 2132, {1.0f, 2.0f, 3.0f});
  put_floats(kRecord + 288, {0.5f, -1.0f, 2.0f});  // dot = 0.5 - 2 + 6 = 4.5
  struct Case { uint8_t flags; float limit; uint8_t al; };
  // The comparison is strict: 4.5 is below 5.0 but not below a limit of 4.5. The flags 0xF7 set
  // every bit except 0x08, and a NaN limit makes the comparison false.
  const Case cases[] = {{0x08, 5.0f, 1}, {0x08, 4.5f, 0}, {0x08, 4.0f, 0},
                        {0xF7, 5.0f, 0},  // bit 3 clear
                        {0x08, std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& k : cases) {
    st8(kRecord + 10, k.flags);
    EXPECT_EQ(call_this(CharacterB_TestMotionDotBelow, kChar, k.limit), 4);
    EXPECT_EQ(c.al(), k.al) << k.limit;
  }
}

TEST_F(CharacterInputTest, MotionDotSumsInDoublePrecisionUnderTheDefaultControlWord) {
  // 1 + 2^-30 - 1 survives in double precision (64-bit mantissa control); at 24 bits it is lost.
  put_floats(kChar + 2132, {1.0f, 1.0f, -1.0f});
  put_floats(kRecord + 288, {1.0f, 1.0f / 1073741824.0f, 1.0f});
  st8(kRecord + 10, 0x08);
  call_this(CharacterB_TestMotionDotBelow, kChar, 0.0f);
  EXPECT_EQ(c.al(), 0u);  // d = 2^-30, not below 0
  // Control word 0x007F has its precision field at 00, which rounds results to 24 bits: 1 + 2^-30
  // becomes 1, and adding -1 leaves 0. The limit of 2^-32 tells the two precisions apart, because
  // an unrounded 2^-30 would not be below it.
  c.g_fpu_cw = 0x007F;
  call_this(CharacterB_TestMotionDotBelow, kChar, 1.0f / 4294967296.0f);
  EXPECT_EQ(c.al(), 1u);  // d = 0 at 24 bits, below 2^-32
}

TEST_F(CharacterInputTest, MinWeightAboveLimitPicksTheSmallerWhenAboveTheTitleZero) {
  // Raising the limit to 1.0 shows that it is read from memory: a weight of 0.5 would pass a
  // built-in zero, but here gives 0.0. A weight equal to the limit gives 0.0 too.
  stf32(guest_data::FloatZero, 1.0f);  // the title float used as the limit
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { float a, b, want; };
  const Case cases[] = {{3.0f, 2.0f, 2.0f}, {2.0f, 3.0f, 2.0f}, {2.5f, 2.5f, 2.5f},
                        {0.5f, 3.0f, 0.0f}, {1.0f, 3.0f, 0.0f}, {3.0f, 1.0f, 0.0f},
                        {nan, 4.0f, 4.0f}};  // unordered compare takes +1852
  for (const Case& k : cases) {
    put_floats(kChar + 1848, {k.a, k.b});
    EXPECT_EQ(call_this(Character_GetMinWeightAboveLimit, kChar), 0);
    EXPECT_EQ(c.fpop(), static_cast<double>(k.want)) << k.a << " " << k.b;
  }
  // An unordered minimum counts as above the limit.
  put_floats(kChar + 1848, {3.0f, nan});
  // 3.0 < NaN is false, so the second weight is picked. NaN <= 1.0 is false as well, and the
  // routine negates that test, so the NaN itself is returned and not 0.0.
  call_this(Character_GetMinWeightAboveLimit, kChar);
  EXPECT_TRUE(std::isnan(c.fpop()));
}

}  // namespace character_input_test
