/*
 * Feeds hand-built byte buffers to the pad functions and compares exact results, so no connected
 * pad is needed. One helper builds the input reports, and the parsing tests send them through both
 * kinds of pad, over USB and Bluetooth, at full length and at the least length accepted. The
 * rumble test goes the other way and checks chosen bytes of the output reports. The last test
 * changes an environment variable between calls.
 */
#include "runtime/input/sony.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/testing/test_env.h"

namespace {

// A report of `size` bytes with the id and the layout's bytes placed from `start`.
std::vector<uint8_t> report(uint8_t id, size_t size, size_t start, std::vector<uint8_t> layout) {
  // Bytes outside the layout stay zero. The bounds are not checked, so start + layout.size() must
  // not exceed size: 3 + 9 = 12 just fits the 12-byte Bluetooth case below.
  std::vector<uint8_t> r(size, 0);
  r[0] = id;
  for (size_t i = 0; i < layout.size(); ++i) r[start + i] = layout[i];
  return r;
}

TEST(SonyTest, ProductsAndLayouts) {
  EXPECT_EQ(sony_product_kind(0x054C, 0x09CC), kSonyDualShock4);
  EXPECT_EQ(sony_product_kind(0x054C, 0x0DF2), kSonyDualSense);
  EXPECT_EQ(sony_product_kind(0x054C, 0x0268), -1);
  EXPECT_EQ(sony_product_kind(0x045E, 0x05C4), -1);

  // DualShock 4 layout: LX LY RX RY, buttons 1-3, L2, R2.
  const std::vector<uint8_t> ds4 = {128, 128, 0, 0, 0x20 | 0x03, 0x01 | 0x20, 0x02, 200, 10};
  // DualSense layout: LX LY RX RY, L2, R2, (unread), buttons 1-3.
  const std::vector<uint8_t> dsense = {128, 128,  0,           0,           200,
                                       10,  0xEE, 0x20 | 0x03, 0x01 | 0x20, 0x02};
  const struct {
    int kind;
    bool bt;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {kSonyDualShock4, false, report(0x01, 64, 1, ds4)},
      {kSonyDualShock4, true, report(0x11, 78, 3, ds4)},
      {kSonyDualSense, false, report(0x01, 64, 1, dsense)},
      {kSonyDualSense, true, report(0x01, 10, 1, ds4)},  // before the feature read
      {kSonyDualSense, true, report(0x31, 78, 2, dsense)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.bytes[0]) + c.kind * 1000 + c.bt * 100);
    HostGamepad g{};
    ASSERT_TRUE(sony_parse_report(c.kind, c.bt, c.bytes.data(), c.bytes.size(), &g));
    // The X values fit byte * 257 - 32768: 128 gives 32896 - 32768 = 128, and 0 gives -32768. Y is
    // the bitwise complement of that, so 128 gives -129 and 0 gives 32767; plain negation of
    // -32768 would not fit 16 bits.
    EXPECT_EQ(g.lx, 128);
    EXPECT_EQ(g.ly, -129);
    EXPECT_EQ(g.rx, -32768);
    EXPECT_EQ(g.ry, 32767);
    // hat 3 (down+right), cross, L1, options, touchpad click
    EXPECT_EQ(g.buttons, 0x2 | 0x8 | 0x1000 | 0x0100 | 0x0010 | 0x0020);
    EXPECT_EQ(g.left_trigger, 200);
    EXPECT_EQ(g.right_trigger, 10);
  }
  HostGamepad g{};
  const auto ds4_usb_short = report(0x01, 9, 1, {});
  EXPECT_FALSE(sony_parse_report(kSonyDualShock4, false, ds4_usb_short.data(), 9, &g));
  const auto ds_usb_short = report(0x01, 10, 1, {});
  EXPECT_FALSE(sony_parse_report(kSonyDualSense, false, ds_usb_short.data(), 10, &g));
  // Each report read at its least length gives the state; a byte fewer gives none.
  const struct {
    int kind;
    bool bt;
    uint8_t id;
    size_t start, least;
    bool dualsense_layout;
  } least[] = {{kSonyDualShock4, false, 0x01, 1, 10, false},
               {kSonyDualShock4, true, 0x11, 3, 12, false},
               {kSonyDualSense, false, 0x01, 1, 11, true},
               {kSonyDualSense, true, 0x01, 1, 10, false},
               {kSonyDualSense, true, 0x31, 2, 12, true}};
  for (const auto& k : least) {
    SCOPED_TRACE(static_cast<int>(k.id) + k.kind * 1000 + k.bt * 100);
    const auto r = report(k.id, k.least, k.start, k.dualsense_layout ? dsense : ds4);
    HostGamepad at_least{};
    EXPECT_TRUE(sony_parse_report(k.kind, k.bt, r.data(), k.least, &at_least));
    // In the nine-byte layout R2 comes last, so this check proves that the final byte of a
    // least-length report is read.
    EXPECT_EQ(at_least.right_trigger, 10);
    EXPECT_FALSE(sony_parse_report(k.kind, k.bt, r.data(), k.least - 1, &g));
  }
  const auto other = report(0x05, 64, 1, {});
  EXPECT_FALSE(sony_parse_report(kSonyDualShock4, false, other.data(), 64, &g));
}

TEST(SonyTest, HatValues) {
  // The hat runs clockwise from up (0x1): odd values are diagonals that join two neighbours, such
  // as 1 = up 0x1 + right 0x8 = 0x9. Values 8 to 15 press nothing.
  const uint16_t expected[16] = {0x1, 0x9, 0x8, 0xA, 0x2, 0x6, 0x4, 0x5, 0, 0, 0, 0, 0, 0, 0, 0};
  for (uint8_t hat = 0; hat < 16; ++hat) {
    const auto r = report(0x01, 64, 1, {128, 128, 128, 128, hat});
    HostGamepad g{};
    ASSERT_TRUE(sony_parse_report(kSonyDualShock4, false, r.data(), r.size(), &g));
    EXPECT_EQ(g.buttons, expected[hat]) << int(hat);
  }
}

TEST(SonyTest, RumbleReports) {
  const uint32_t value = (0x8000 & 0xFF00) | (0x0100 >> 8);  // left 0x8000, right 0x0100
  EXPECT_EQ(value, 0x8001u);
  uint8_t b[80];
  // Stays 5 through the first three builds; the DualSense Bluetooth report carries it in the high
  // half of byte 1 (5 gives 0x50) and then raises it to 6.
  uint32_t seq = 5;
  ASSERT_TRUE(sony_build_rumble(kSonyDualShock4, false, 32, value, &seq, b));
  EXPECT_EQ(b[0], 0x05);
  EXPECT_EQ(b[1], 0x01);
  EXPECT_EQ(b[4], 0x01);
  EXPECT_EQ(b[5], 0x80);
  ASSERT_TRUE(sony_build_rumble(kSonyDualSense, false, 48, value, &seq, b));
  EXPECT_EQ(b[0], 0x02);
  EXPECT_EQ(b[3], 0x01);
  EXPECT_EQ(b[4], 0x80);
  ASSERT_TRUE(sony_build_rumble(kSonyDualShock4, true, 78, value, &seq, b));
  EXPECT_EQ(b[6], 0x01);
  EXPECT_EQ(b[7], 0x80);
  // The last four bytes hold a little-endian 32-bit value. The top byte is widened to uint32_t
  // first, because shifting it by 24 as an int could reach the sign bit.
  EXPECT_EQ(b[74] | b[75] << 8 | b[76] << 16 | uint32_t(b[77]) << 24, 0x571B03DDu);
  ASSERT_TRUE(sony_build_rumble(kSonyDualSense, true, 78, value, &seq, b));
  EXPECT_EQ(b[1], 0x50);
  EXPECT_EQ(seq, 6u);
  EXPECT_EQ(b[5], 0x01);
  EXPECT_EQ(b[6], 0x80);
  EXPECT_EQ(b[74] | b[75] << 8 | b[76] << 16 | uint32_t(b[77]) << 24, 0x5235CAD0u);
  // A Bluetooth pad with 64-byte output reports gets no rumble; a USB pad needs 32.
  EXPECT_FALSE(sony_build_rumble(kSonyDualShock4, true, 64, value, &seq, b));
  EXPECT_FALSE(sony_build_rumble(kSonyDualSense, true, 77, value, &seq, b));
  EXPECT_FALSE(sony_build_rumble(kSonyDualShock4, false, 31, value, &seq, b));
}

TEST(SonyTest, TheSwitchTurnsHidReadingOff) {
  test_setenv("RECOMP_SONY_HID", nullptr);
  EXPECT_TRUE(sony_config_from_switches().enabled);  // on by default
  // The same process must see the new value at once, so the switch has to be read on each call and
  // not cached.
  test_setenv("RECOMP_SONY_HID", "0");
  EXPECT_FALSE(sony_config_from_switches().enabled);
  test_setenv("RECOMP_SONY_HID", "1");
  EXPECT_TRUE(sony_config_from_switches().enabled);
  test_setenv("RECOMP_SONY_HID", nullptr);
}

}  // namespace
