/*
 * Runs the flag handlers and the timer-ID set-up against words placed in guest memory, with the
 * guest functions they call replaced by recording fakes. Raw offsets are used for the fields, so
 * the tests also pin the object layout: the state word at 956, the timer ID at 1028 and the
 * seconds at 1032.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace saved_flags_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kStream = 0x540000;

class SavedFlagsTest : public GuestTest {};

TEST_F(SavedFlagsTest, NonZeroMessagesRaiseTheirBit) {
  struct Case {
    GuestFn fn;
    uint32_t message, before, after;
  } cases[] = {{ReceiveSetFlagBit0, 5, 0x10, 0x11}, {ReceiveSetFlagBit0, 0, 0x10, 0x10},
               {ReceiveSetFlagBit3, 1, 0x1, 0x9},   {ReceiveSetFlagBit3, 0, 0x0, 0x0}};
  for (const Case& k : cases) {
    st32(kObj + 956, k.before);
    // The returned 8 is the number of argument bytes the handler pops.
    EXPECT_EQ(call_this(k.fn, kObj, k.message, 0u), 8);
    EXPECT_EQ(c.g_eax, k.message);
    EXPECT_EQ(ld32(kObj + 956), k.after);
  }
}

TEST_F(SavedFlagsTest, SerialisersPassTheirBitThroughTheStream) {
  fake(guest_addr::GetBitStream, "GetBitStream").returns(kStream);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "SerializeBits").pops(8);
  EXPECT_EQ(call_this(SerializeFlagBit0, kObj), 0);
  EXPECT_EQ(call_this(SerializeFlagBit3, kObj), 0);
  ASSERT_EQ(bits.calls().size(), 2u);
  EXPECT_EQ(bits.call(0).ecx, kStream);
  EXPECT_EQ(bits.call(0).args[0], 1u);
  EXPECT_EQ(bits.call(0).args[1], kObj + 956);
  EXPECT_EQ(bits.call(1).args[0], 8u);
}

TEST_F(SavedFlagsTest, TimerIdSetupRefusesOnceTriggered) {
  st32(kObj, kVtable);
  // The set-up calls word 37 of the vtable, so the fake is planted at byte 148.
  st32(kVtable + 4 * 37, 0x600000);
  auto& slot37 = fake(0x600000, "Slot37").pops(8);
  st32(kObj + 1028, 0xFFFFFFFFu);
  stf32(kObj + 1032, 8.0f);
  // There is no resource node yet, so both fields must keep their values while the set-up still
  // succeeds.
  EXPECT_EQ(call_this(TimerIdObjectB_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(lds32(kObj + 1028), -1);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1032), 8.0f);
  st32(kObj + 16, kNode);
  st32(kNode + 52, 0x0B000003u);
  // The node holds a signed integer that is converted, not copied bit for bit, so -3 must arrive
  // as -3.0f.
  st32(kNode + 56, static_cast<uint32_t>(-3));
  call_this(TimerIdObjectB_Setup, kObj);
  EXPECT_EQ(ld32(kObj + 1028), 0x0B000003u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1032), -3.0f);
  st32(kObj + 956, 8);
  call_this(TimerIdObjectB_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Three set-ups ran, but the refused one must not reach the virtual slot.
  EXPECT_EQ(slot37.calls().size(), 2u);
}

}  // namespace saved_flags_test
