/*
 * Runs small guest behaviour methods one at a time against objects laid out by hand in guest
 * memory and checks what they leave behind. The fixture plants an object and an active character,
 * points their function tables at recording fakes, and each test then calls a method through the
 * guest context. The value returned by call_this is the number of argument bytes the method
 * removes from the stack, while its result is read from EAX or AL. Tests that care about order
 * compare the shared call log, and those that care about state read the object's fields back by
 * offset.
 */
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"

namespace small_methods_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kCharacter = 0x510000;
constexpr uint32_t kCharVtable = 0x511000;
// Addresses planted in the function tables; the fakes registered at them answer the virtual calls.
constexpr uint32_t kSlot32 = 0x5F0000, kSlot121 = 0x5F0010, kSlot127 = 0x5F0020, kSlot13 = 0x5F0030;

class SmallMethodsTest : public GuestTest {
 protected:
  FakeGuestFunction *value_ = nullptr, *touch_ = nullptr, *flags_ = nullptr, *group_ = nullptr;
  // The tables are zeroed first and then given just the slots the tests reach, so the sizes 40 and
  // 130 must stay above the highest slots, 32 and 127. Kind 2 and zero test flags make the
  // character touchable unless a test changes them.
  void SetUp() override {
    GuestTest::SetUp();
    guest_fill32(kVtable, 0, 40);
    st32(kVtable + 4 * 13, kSlot13);
    st32(kVtable + 4 * 32, kSlot32);
    put_object(kObject, kVtable);
    guest_fill32(kCharVtable, 0, 130);
    st32(kCharVtable + 4 * 121, kSlot121);
    st32(kCharVtable + 4 * 127, kSlot127);
    put_object(kCharacter, kCharVtable);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter + 1352, 2);
    value_ = &fake(kSlot32, "value").returns(0x77);
    // Each fake removes its own arguments: 24 bytes are the six words of slot 121.
    touch_ = &fake(kSlot121, "touch").pops(24);
    flags_ = &fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0);
    group_ = &fake(guest_addr::ListenerRegistry_NotifyGroup, "NotifyGroup").pops(8);
  }
};

TEST_F(SmallMethodsTest, TimerObjectEndsWhenItsTimerRunsOut) {
  stf32(guest_data::FloatZero, 0.0f);
  stf32(guest_data::GameClock, 1.0f);
  EXPECT_EQ(call_this(TimerObject6660_Update, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);  // never armed
  // The same pair serves both clock values: at 1.0 the timer still runs and the result is 2, at
  // 2.0 it has run out and the result is -1.
  put_floats(kObject + 1028, {0.5f, 0.75f});
  EXPECT_EQ(call_this(TimerObject6660_Update, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  stf32(guest_data::GameClock, 2.0f);
  EXPECT_EQ(call_this(TimerObject6660_Update, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(SmallMethodsTest, TouchCharacterSignalsInOrder) {
  EXPECT_EQ(call_this(Object_TouchCharacter, kObject, 5u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TestFlags", "value", "touch", "NotifyGroup"}));
  EXPECT_EQ(flags_->call(0).args[0], 0x103u);
  EXPECT_EQ(touch_->call(0).ecx, kCharacter);
  std::vector<uint32_t> args(touch_->call(0).args, touch_->call(0).args + 6);
  // The fourth word is the method's own argument, 5, and the fifth is what the object's slot 32
  // returned, which is why "value" comes before "touch" in the log.
  EXPECT_EQ(args, (std::vector<uint32_t>{32, 0, 1, 5, 0x77, 0}));
  EXPECT_EQ(group_->call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(group_->call(0).args[0], kObject);
  EXPECT_EQ(group_->call(0).args[1], 1u);
  // An untouchable character: 1 and nothing else.
  clear_calls();
  // One bit of the mask 0x103 is enough to refuse the touch.
  flags_->returns(0x100);
  EXPECT_EQ(call_this(Object_TouchCharacter, kObject, 5u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TestFlags"}));
}

TEST_F(SmallMethodsTest, KindSixIsLeftAlone) {
  EXPECT_EQ(call_this(Object_CharacterIsNotKind6, kObject, 0u), 4);
  EXPECT_EQ(c.al(), 1u);
  // A leftover 9 in EAX shows that the 0 below is written by the method.
  c.g_eax = 9;
  EXPECT_EQ(call_this(Object_TouchCharacterUnlessKind6, kObject, 3u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(touch_->count(), 1u);
  EXPECT_EQ(touch_->call(0).args[3], 3u);
  st32(kCharacter + 1352, 6);
  EXPECT_EQ(call_this(Object_CharacterIsNotKind6, kObject, 0u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_this(Object_TouchCharacterUnlessKind6, kObject, 3u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  // Still the one touch from kind 2. The result is 0 in both cases, so the call count alone tells
  // them apart.
  EXPECT_EQ(touch_->count(), 1u);
  EXPECT_EQ(group_->count(), 0u);
}

TEST_F(SmallMethodsTest, ForwardersAndSoundList) {
  auto& stop = fake(guest_addr::SoundList_Stop, "SoundList_Stop").pops(4);
  EXPECT_EQ(call_this(Object_StopSoundList332, kObject), 0);
  EXPECT_EQ(stop.call(0).ecx, kObject + 332);
  EXPECT_EQ(stop.call(0).args[0], 0u);
  auto& slot13 = fake(kSlot13, "slot13").pops(4).returns(0xFFFFFFFFu);
  EXPECT_EQ(call_this(Object_CallSlot13WithZero, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(slot13.call(0).args[0], 0u);
  auto& release = fake(guest_addr::GameObject_ReleaseCompanion, "Release");
  auto& slot127 = fake(kSlot127, "slot127").pops(4).returns(6);
  // Drops the earlier stop and slot 13 calls, leaving the log with just the release and the
  // character call that follows it.
  clear_calls();
  EXPECT_EQ(call_this(Object_ReleaseRegisteredAndCallCharacter127, kObject), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Release", "slot127"}));
  EXPECT_EQ(release.call(0).ecx, kObject);
  EXPECT_EQ(slot127.call(0).args[0], 0u);
  // The result of slot 127 passes through unchanged, as -1 did from slot 13.
  EXPECT_EQ(c.g_eax, 6u);
}

TEST_F(SmallMethodsTest, NotificationByteFollowsTheMessage) {
  // 7 is neither of the values written below, so an untouched byte cannot be mistaken for a set or
  // cleared one.
  st8(kObject + 1104, 7);
  EXPECT_EQ(call_this(Object_OnNotifySetByte1104, kObject, 2u, 0u), 8);
  EXPECT_EQ(ld8(kObject + 1104), 7u);  // not enabled
  st32(kObject + 1100, 0x8000);
  EXPECT_EQ(call_this(Object_OnNotifySetByte1104, kObject, 5u, 0u), 8);
  EXPECT_EQ(ld8(kObject + 1104), 1u);
  EXPECT_EQ(call_this(Object_OnNotifySetByte1104, kObject, 2u, 0u), 8);
  EXPECT_EQ(ld8(kObject + 1104), 0u);
}

TEST_F(SmallMethodsTest, AmountAddsAndSubtracts) {
  stf32(kObject + 1032, 1.5f);
  EXPECT_EQ(call_this(Object_AddToFloat1032, kObject, 0.25f), 4);
  EXPECT_EQ(ldf32(kObject + 1032), 1.75f);
  EXPECT_EQ(call_this(Object_SubtractFromFloat1032, kObject, 2.0f), 4);
  // 1.75 - 2.0 = -0.25: the amount may go below zero. These values are exact in binary, so plain
  // equality holds.
  EXPECT_EQ(ldf32(kObject + 1032), -0.25f);
}

// One run of the comparison: the inputs, and the state word expected afterwards.
struct CompareCase {
  uint32_t message, state;
  float a, b;
  uint32_t after;
};

// With message 99 in state 4 the state becomes 1 for equal floats and 0 otherwise; NaN is unequal
// even to itself and gives 0. Another message or state leaves the word as it was, as 98 keeps 4
// and state 3 stays 3.
TEST_F(SmallMethodsTest, CompareFloatsOnMessage99InState4) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const CompareCase cases[] = {
      {99, 4, 1.0f, 1.0f, 1}, {99, 4, 1.0f, 2.0f, 0}, {99, 4, nan, nan, 0},
      {98, 4, 1.0f, 1.0f, 4}, {99, 3, 1.0f, 1.0f, 3},
  };
  for (const auto& k : cases) {
    st32(kObject + 1176, k.state);
    // Offset 1100 holds a float here, whereas the notification byte test uses it as a flag word.
    stf32(kObject + 1100, k.a);
    stf32(kObject + 1188, k.b);
    EXPECT_EQ(call_this(Object_OnNotify99CompareFloats, kObject, k.message, 0u), 8);
    EXPECT_EQ(ld32(kObject + 1176), k.after) << k.message << " " << k.state << " " << k.a;
  }
}

}  // namespace small_methods_test
