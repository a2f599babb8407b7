/*
 * Calls the mode sub-object methods directly on plain guest memory and checks their results, the
 * argument bytes they remove and, for the action test, which guest functions they reach. The
 * action test depends on the global active character and on the level at sub-object +32, so its
 * cases set both before the call. The slot 45 tests build a vtable, because that method hands
 * control to a virtual function instead of returning itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a/character_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"

namespace mode_sub_object_test {

constexpr uint32_t kSub = 0x500000;
constexpr uint32_t kActive = 0x510000;
constexpr uint32_t kVtable = 0x520000;

class ModeSubObjectTest : public GuestTest {};

TEST_F(ModeSubObjectTest, ClearWords32To52) {
  // Fifteen words cover offsets 0 to 56, so the words at 28 and 56 stand as guards on either side
  // of the cleared range 32 to 52.
  guest_fill32(kSub, 0x77777777u, 15);
  EXPECT_EQ(call_this(ModeSubObject_ClearWords32To52, kSub, 0x99u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  for (uint32_t off = 32; off <= 52; off += 4) EXPECT_EQ(ld32(kSub + off), 0u) << off;
  EXPECT_EQ(ld32(kSub + 28), 0x77777777u);
  EXPECT_EQ(ld32(kSub + 56), 0x77777777u);
}

// The first fields set up the call; result and the three counts are what it must produce. The
// counts matter because a press is asked for only after the held path has failed, and an action is
// consumed at most once.
struct ActionCase {
  const char* name;
  bool active;
  uint32_t mode;
  bool held;
  float level;  // f32 +32
  bool pressed;
  bool result;
  int consumes;
  int held_calls;
  int press_calls;
};

TEST_F(ModeSubObjectTest, TestAction4Table) {
  // A comparison with NaN is false, so level <= 0 fails and a held action falls through to the
  // press test, just as a positive level does.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ActionCase cases[] = {
      {"no active character", false, 0, true, 0.0f, true, false, 0, 0, 0},
      {"held at level zero", true, 0, true, 0.0f, false, true, 1, 1, 0},
      {"held below zero, mode 1", true, 1, true, -2.0f, false, true, 1, 1, 0},
      {"held above zero falls to the press", true, 1, true, 0.5f, true, true, 1, 1, 1},
      {"held above zero, no press", true, 0, true, 0.5f, false, false, 0, 1, 1},
      {"held with NaN level, no press", true, 0, true, nan, false, false, 0, 1, 1},
      {"held with NaN level, pressed", true, 0, true, nan, true, true, 1, 1, 1},
      {"not held, pressed", true, 0, false, 0.0f, true, true, 1, 1, 1},
      {"not held, not pressed", true, 1, false, 0.0f, false, false, 0, 1, 1},
      {"mode 2 held", true, 2, true, 0.0f, true, false, 0, 1, 0},
      {"mode 2 released", true, 2, false, 0.0f, true, true, 0, 1, 0},
      {"mode 3", true, 3, false, 0.0f, true, false, 0, 0, 0},
  };
  for (const ActionCase& k : cases) {
    SCOPED_TRACE(k.name);
    st32(guest_data::ActiveCharacter, k.active ? kActive : 0);
    stf32(kSub + 32, k.level);
    stf32(guest_data::FloatZero, 0.0f);
    // The fakes return nonzero upper bytes even for a "no", so a test of the whole EAX instead of
    // AL would take the wrong branch.
    FakeGuestFunction& held =
        fake(guest_addr::Character_IsActionHeld, "held").pops(4).returns(k.held ? 0xFFFFFF01u : 0xFFFFFF00u);
    FakeGuestFunction& pressed = fake(guest_addr::Character_WasActionPressed, "pressed")
                                     .pops(4)
                                     .returns(k.pressed ? 0x100u | 1u : 0x100u);
    FakeGuestFunction& consume = fake(guest_addr::Character_ConsumeAction, "consume").pops(4);
    EXPECT_EQ(call_this(ModeSubObject_TestAction4, kSub, k.mode), 4);
    EXPECT_EQ(c.al() != 0, k.result);
    EXPECT_EQ(static_cast<int>(held.count()), k.held_calls);
    EXPECT_EQ(static_cast<int>(pressed.count()), k.press_calls);
    EXPECT_EQ(static_cast<int>(consume.count()), k.consumes);
    for (const FakeCall& call : consume.calls()) {
      // The action calls go to the active character, not to the sub-object the method was called
      // on.
      EXPECT_EQ(call.ecx, kActive);
      EXPECT_EQ(call.args[0], 4u);
    }
    for (const FakeCall& call : held.calls()) EXPECT_EQ(call.args[0], 4u);
    for (const FakeCall& call : pressed.calls()) EXPECT_EQ(call.args[0], 4u);
  }
}

// Mode 2 succeeds when the action is not held, so a held answer of 0 must give 1 through the alias
// too, with the argument still removed.
TEST_F(ModeSubObjectTest, TestAction4AliasAnswersTheSame) {
  st32(guest_data::ActiveCharacter, kActive);
  fake(guest_addr::Character_IsActionHeld, "held").pops(4).returns(0);
  EXPECT_EQ(call_this(ModeSubObject_TestAction4Alias, kSub, 2u), 4);
  EXPECT_EQ(c.al(), 1u);
}

// The method subtracts 1 and compares unsigned: 0 wraps to 0xFFFFFFFF and fails, while 1 and 2
// become 0 and 1 and pass. 0x80000001 checks that the high bit is not lost.
TEST_F(ModeSubObjectTest, IsWord56OneOrTwo) {
  const struct {
    uint32_t word;
    uint32_t result;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {0xFFFFFFFFu, 0}, {0x80000001u, 0}};
  for (auto k : cases) {
    st32(kSub + 56, k.word);
    EXPECT_EQ(call_this(ModeSubObject_IsWord56OneOrTwo, kSub), 0);
    EXPECT_EQ(c.g_eax, k.result) << k.word;
  }
}

// The flag and the word must both match. 0x1FF and 0x400 surround bit 0x200 without containing it,
// and words 1 and 3 lie next to the accepted 0 and 2.
TEST_F(ModeSubObjectTest, MatchFlags200) {
  const struct {
    uint32_t flags;
    uint32_t word1020;
    uint32_t result;
  } cases[] = {{0x200, 0, 1}, {0x200, 2, 1}, {0xFFFFFFFFu, 2, 1}, {0x200, 1, 0},
               {0x200, 3, 0}, {0x1FF, 0, 0}, {0x400, 2, 0}};
  for (auto k : cases) {
    st32(kSub + 1020, k.word1020);
    EXPECT_EQ(call_this(ModeSubObject_MatchFlags200, kSub, k.flags), 4);
    EXPECT_EQ(c.al(), k.result) << k.flags << " " << k.word1020;
  }
}

TEST_F(ModeSubObjectTest, ByteGettersDefineOnlyAl) {
  // Guest words are little-endian, so the byte at +20 is the low byte 0x81; reading from the wrong
  // end would give 0x11.
  put_words(kSub + 20, {0x11111181u, 0x22222282u, 0x33333383u, 0x44444484u});
  const struct {
    GuestFn fn;
    uint8_t byte;
  } cases[] = {{ModeSubObject_GetByte20, 0x81},
               {ModeSubObject_GetByte24, 0x82},
               {ModeSubObject_GetByte28, 0x83},
               {ModeSubObject_GetByte32, 0x84}};
  for (auto k : cases) {
    c.g_eax = 0xCAFEBA00u;
    EXPECT_EQ(call_this(k.fn, kSub), 0);
    EXPECT_EQ(c.al(), k.byte);
  }
}

// The method overwrites its own argument slot with the record's word +64 and jumps. The target
// therefore sees the test's return address, removes the argument itself, and its EAX reaches the
// caller unchanged.
TEST_F(ModeSubObjectTest, ForwardSlot45PassesTheRecordWord64) {
  constexpr uint32_t kRecord = 0x530000;
  constexpr uint32_t kSlot45 = 0x540000;
  st32(kVtable + 4 * 45, kSlot45);
  put_object(kSub, kVtable);
  st32(kRecord + 64, 0x0BADF00Du);
  FakeGuestFunction& slot = fake(kSlot45, "slot45").pops(4).returns(0x66);
  EXPECT_EQ(call_this(ModeSubObject_ForwardSlot45, kSub, kRecord), 4);
  ASSERT_EQ(slot.count(), 1u);
  EXPECT_EQ(slot.call(0).ecx, kSub);
  EXPECT_EQ(slot.call(0).ret, kTestReturn);
  EXPECT_EQ(slot.call(0).args[0], 0x0BADF00Du);
  EXPECT_EQ(c.g_eax, 0x66u);
}

// The jump carries the argument size 4, which keeps the stack balanced even when no function
// answers at the target address.
TEST_F(ModeSubObjectTest, AnUnresolvedSlot45StillRemovesTheArgument) {
  constexpr uint32_t kRecord = 0x530000;
  constexpr uint32_t kNowhere = 0x00ABCDF0;  // an address nothing answers for
  st32(kVtable + 4 * 45, kNowhere);
  put_object(kSub, kVtable);
  EXPECT_EQ(call_this(ModeSubObject_ForwardSlot45, kSub, kRecord), 4);
}

}  // namespace mode_sub_object_test
