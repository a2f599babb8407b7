/*
 * Drives the gamepad routines from both ends: the tests act as the host by putting pads into the
 * feed, then call the routines as the title would and look at EAX, the guest records and what the
 * feed kept. The feed's per-port records are the state both ends share, and they are reset around
 * each test. A pad has to be in the port before it can be opened, and the handle has to be open
 * before a read or a send succeeds.
 */
#include "title/platform/usb_pad.h"

#include "runtime/core/testing/guest_test.h"
#include "runtime/core/usb_pad_feed.h"
#include "title/symbols/platform.h"

namespace usb_pad_test {

constexpr uint32_t kState = 0x500000;      // a 22-byte state record (and a guard byte behind it)
constexpr uint32_t kFeedback = 0x500100;   // a 70-byte feedback record
// The routines only compare the descriptor's address, so any value other than PadDeviceType will
// do.
constexpr uint32_t kOtherType = 0x2E6AE0;  // some other device-type descriptor

class UsbPadTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    usb_pad_feed_reset();
  }
  void TearDown() override {
    usb_pad_feed_reset();
    GuestTest::TearDown();
  }
  // Like the helpers below, checks the argument bytes popped on each call and hands back EAX.
  uint32_t query(uint32_t type = guest_data::PadDeviceType) {
    EXPECT_EQ(call_std(Usb_PadDeviceQuery, type), 4);
    return c.g_eax;
  }
  uint32_t open(uint32_t port, uint32_t type = guest_data::PadDeviceType) {
    // The slot and polling arguments are not read by the routine, but they count towards the 16
    // bytes it pops.
    EXPECT_EQ(call_std(Usb_PadOpen, type, port, 0u, 0u), 16);
    return c.g_eax;
  }
  // The record is always kState; a test that wants to see whether it was written fills it
  // beforehand.
  uint32_t get_state(uint32_t handle) {
    EXPECT_EQ(call_std(Usb_PadGetState, handle, kState), 8);
    return c.g_eax;
  }
  // Sends whatever speeds are in kFeedback, so a test that checks them writes them first.
  uint32_t set_state(uint32_t handle) {
    EXPECT_EQ(call_std(Usb_PadSetState, handle, kFeedback), 8);
    return c.g_eax;
  }
};

UsbPadGamepad sample_pad() {
  UsbPadGamepad pad{};
  pad.buttons = 0x00A5;
  // Gives 0x10, 0x21, 0x32 up to 0x87: eight different bytes, so a swapped pair shows.
  for (int i = 0; i < 8; ++i) pad.analog[i] = static_cast<uint8_t>(0x10 * (i + 1) + i);
  // The axes include both ends of the signed 16-bit range and a small negative value, to show that
  // the sign survives the trip through unsigned stores.
  pad.left_x = -32768;
  pad.left_y = 32767;
  pad.right_x = 0x1234;
  pad.right_y = -2;
  return pad;
}

TEST_F(UsbPadTest, QueryAnswersThePortsThatHoldAPad) {
  EXPECT_EQ(query(), 0u);
  usb_pad_feed_set(0, 1, UsbPadGamepad{});
  usb_pad_feed_set(2, 1, UsbPadGamepad{});
  EXPECT_EQ(query(), 0b101u);
  usb_pad_feed_clear(0);
  usb_pad_feed_set(3, 7, UsbPadGamepad{});
  // Bit 0 went with the unplugged pad, bit 2 stayed and bit 3 is new.
  EXPECT_EQ(query(), 0b1100u);
  // Other device types have nothing behind them.
  EXPECT_EQ(query(kOtherType), 0u);
  // Ports outside 0-3 are ignored by the feed.
  usb_pad_feed_set(4, 1, UsbPadGamepad{});
  usb_pad_feed_set(-1, 1, UsbPadGamepad{});
  EXPECT_EQ(query(), 0b1100u);
}

TEST_F(UsbPadTest, OpenGivesEachPortItsOwnHandle) {
  usb_pad_feed_set(0, 1, UsbPadGamepad{});
  usb_pad_feed_set(3, 1, UsbPadGamepad{});
  uint32_t h0 = open(0);
  uint32_t h3 = open(3);
  EXPECT_NE(h0, 0u);
  EXPECT_NE(h3, 0u);
  EXPECT_NE(h0, h3);
}

TEST_F(UsbPadTest, OpenFails) {
  // Port 1 does hold a pad, so the wrong-type row can fail only on its type. The 0x101 row would
  // turn into port 1 if the port were cut to its low byte.
  usb_pad_feed_set(1, 1, UsbPadGamepad{});
  struct Case {
    const char* why;
    uint32_t port;
    uint32_t type;
  };
  const Case cases[] = {
      {"no pad in the port", 0, guest_data::PadDeviceType},
      {"not the gamepad type", 1, kOtherType},
      {"no such port", 4, guest_data::PadDeviceType},
      {"no such port, low bits of a pad's port", 0x101, guest_data::PadDeviceType},
  };
  for (const Case& k : cases) EXPECT_EQ(open(k.port, k.type), 0u) << k.why;
  // Opened once, the port is in use until closed.
  uint32_t h = open(1);
  // This also shows that the failed open with the wrong type did not take the port: the type is
  // tested before the feed is asked to open it.
  EXPECT_NE(h, 0u);
  EXPECT_EQ(open(1), 0u);
  EXPECT_EQ(call_std(Usb_PadClose, h), 4);
  // The handle is the base plus the port, so reopening a port gives the same value again.
  EXPECT_EQ(open(1), h);
}

TEST_F(UsbPadTest, GetStateCopiesThePacketAndTheGamepadState) {
  usb_pad_feed_set(2, 0xCAFE0001, sample_pad());
  uint32_t h = open(2);
  // 22 bytes of record and one guard byte, which must still be 0xEE after the read.
  for (uint32_t i = 0; i < 23; ++i) st8(kState + i, 0xEE);
  EXPECT_EQ(get_state(h), 0u);
  EXPECT_EQ(ld32(kState + 0), 0xCAFE0001u);
  EXPECT_EQ(ld16(kState + 4), 0x00A5u);
  const uint8_t analog[8] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld8(kState + 6 + i), analog[i]) << i;
  EXPECT_EQ(lds16(kState + 14), -32768);
  EXPECT_EQ(lds16(kState + 16), 32767);
  EXPECT_EQ(lds16(kState + 18), 0x1234);
  EXPECT_EQ(lds16(kState + 20), -2);
  EXPECT_EQ(ld8(kState + 22), 0xEE) << "22 bytes only";

  // A new state shows at the next read.
  UsbPadGamepad next = sample_pad();
  next.buttons = 0x0010;
  // The packet number moves along with the state, as the feed requires.
  usb_pad_feed_set(2, 0xCAFE0002, next);
  get_state(h);
  EXPECT_EQ(ld32(kState + 0), 0xCAFE0002u);
  EXPECT_EQ(ld16(kState + 4), 0x0010u);
}

// The host side learns which state the title read last (not the one merely fed).
TEST_F(UsbPadTest, LastReadIsThePacketTheTitleRead) {
  EXPECT_EQ(usb_pad_feed_last_read(3), 0u);
  usb_pad_feed_set(3, 41, sample_pad());
  uint32_t h = open(3);
  // Replaces packet 41 before anything has read it.
  usb_pad_feed_set(3, 42, sample_pad());
  // Still 0: neither feeding a state nor opening the port counts as a read.
  EXPECT_EQ(usb_pad_feed_last_read(3), 0u);
  get_state(h);
  usb_pad_feed_set(3, 43, sample_pad());
  // Feeding 43 after the read leaves the answer at the packet that was copied out.
  EXPECT_EQ(usb_pad_feed_last_read(3), 42u);
  EXPECT_EQ(usb_pad_feed_last_read(7), 0u);
}

TEST_F(UsbPadTest, GetStateWithoutAPadLeavesTheRecord) {
  usb_pad_feed_set(1, 5, sample_pad());
  uint32_t h = open(1);
  struct Case {
    const char* why;
    uint32_t handle;
  };
  // The rows fail in two ways. Base + 0 names a real port that is not open, while the other two
  // give no port: 0 minus the base wraps to 0x85300000, far above the port count.
  const Case cases[] = {
      {"null handle", 0},
      {"a handle never opened", UsbPad::kHandleBase + 0},
      {"not a handle", 0x12345678},
  };
  for (const Case& k : cases) {
    for (uint32_t i = 0; i < 22; ++i) st8(kState + i, 0xEE);
    EXPECT_EQ(get_state(k.handle), UsbPad::kNotConnected) << k.why;
    EXPECT_EQ(ld32(kState), 0xEEEEEEEEu) << k.why;
  }
  // Unplugged while open: no state until the pad is back.
  usb_pad_feed_clear(1);
  EXPECT_EQ(get_state(h), UsbPad::kNotConnected);
  // The record still holds the fill from the loop's last round.
  EXPECT_EQ(ld32(kState), 0xEEEEEEEEu);
  usb_pad_feed_set(1, 6, sample_pad());
  // The same handle works again once a pad is back, with no new open.
  EXPECT_EQ(get_state(h), 0u);
  EXPECT_EQ(ld32(kState), 6u);
  // Closed.
  call_std(Usb_PadClose, h);
  // The pad is still in the port, so this failure comes from the closed handle alone.
  EXPECT_EQ(get_state(h), UsbPad::kNotConnected);
}

TEST_F(UsbPadTest, SetStateRecordsTheMotorSpeedsAndCompletes) {
  usb_pad_feed_set(3, 1, UsbPadGamepad{});
  uint32_t h = open(3);
  st32(kFeedback + 0, 0);
  st16(kFeedback + 66, 0xFF00);  // left motor
  st16(kFeedback + 68, 0x8000);  // right motor
  // Two answers to check: EAX says the request was accepted, while the record's status already
  // says it is done.
  EXPECT_EQ(set_state(h), UsbPad::kPending);
  EXPECT_EQ(ld32(kFeedback + 0), UsbPad::kSuccess) << "completed: no longer pending";
  UsbPadRumble r = usb_pad_rumble_get(3);
  EXPECT_EQ(r.left, 0xFF00);
  EXPECT_EQ(r.right, 0x8000);
  EXPECT_EQ(r.sends, 1u);

  // The same speeds again still count as a send.
  set_state(h);
  EXPECT_EQ(usb_pad_rumble_get(3).sends, 2u);
  // Other ports saw nothing.
  EXPECT_EQ(usb_pad_rumble_get(0).sends, 0u);
  EXPECT_EQ(usb_pad_rumble_get(9).sends, 0u);
}

TEST_F(UsbPadTest, SetStateWithoutAPadFails) {
  usb_pad_feed_set(0, 1, UsbPadGamepad{});
  uint32_t h = open(0);
  st16(kFeedback + 66, 0x1100);
  st16(kFeedback + 68, 0x2200);
  // A well-formed handle for port 1, which was never opened and holds no pad.
  EXPECT_EQ(set_state(UsbPad::kHandleBase + 1), UsbPad::kNotConnected);
  EXPECT_EQ(ld32(kFeedback), UsbPad::kNotConnected);
  usb_pad_feed_clear(0);
  // Here the handle is open but its pad is gone. The send fails all the same, and neither failure
  // adds to a port's count.
  EXPECT_EQ(set_state(h), UsbPad::kNotConnected);
  EXPECT_EQ(usb_pad_rumble_get(0).sends, 0u);
  EXPECT_EQ(usb_pad_rumble_get(1).sends, 0u);
}

TEST_F(UsbPadTest, ResetEmptiesAndClosesEveryPort) {
  usb_pad_feed_set(0, 1, UsbPadGamepad{});
  uint32_t h = open(0);
  // Makes the send count 1, so that the zero after the reset means something.
  set_state(h);
  usb_pad_feed_reset();
  EXPECT_EQ(query(), 0u);
  EXPECT_EQ(usb_pad_rumble_get(0).sends, 0u);
  // Puts a pad back, so the old handle can fail only because the reset closed it.
  usb_pad_feed_set(0, 1, UsbPadGamepad{});
  EXPECT_EQ(get_state(h), UsbPad::kNotConnected) << "the old handle was closed";
  // Opening works at once, which it would not if the reset had left the port in use.
  EXPECT_NE(open(0), 0u);
}

}  // namespace usb_pad_test
