#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace gfx_swizzle_test {

constexpr uint32_t kSource = 0x520000;
constexpr uint32_t kDest = 0x530000;
constexpr uint32_t kRect = 0x540000;
constexpr uint32_t kPoint = 0x540010;

class GfxSwizzleTest : public GuestTest {};

// 4 x 4, one byte a texel, each texel holding y * 4 + x: x takes index bits 0 and 2, y bits 1
// and 3.
TEST_F(GfxSwizzleTest, SquareImageInterleavesXAndY) {
  for (uint32_t i = 0; i < 16; ++i) st8(kSource + i, static_cast<uint8_t>(i));
  EXPECT_EQ(call_std(Gfx_SwizzleRect, kSource, 0u, 0u, kDest, 4u, 4u, 0u, 1u), 32);
  const uint8_t expected[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ld8(kDest + i), expected[i]) << i;
}

// 4 x 2: after one bit each, the wider side's last bit comes on top: x bits 0 and 2, y bit 1.
TEST_F(GfxSwizzleTest, WideImagePutsTheLongerSidesBitsOnTop) {
  for (uint32_t i = 0; i < 8; ++i) st16(kSource + 2 * i, static_cast<uint16_t>(0x100 + i));
  EXPECT_EQ(call_std(Gfx_SwizzleRect, kSource, 8u, 0u, kDest, 4u, 2u, 0u, 2u), 32);
  const uint16_t expected[8] = {0x100, 0x101, 0x104, 0x105, 0x102, 0x103, 0x106, 0x107};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld16(kDest + 2 * i), expected[i]) << i;
}

// A 2 x 2 rectangle from (1, 1) of a 4-wide source to the point (2, 2): source (1, 1) = 5 lands
// at index 12, (2, 1) = 6 at 13, (1, 2) = 9 at 14, (2, 2) = 10 at 15. Nothing else is written.
TEST_F(GfxSwizzleTest, RectangleToAPoint) {
  for (uint32_t i = 0; i < 16; ++i) st8(kSource + i, static_cast<uint8_t>(i));
  guest_fill(kDest, 0xEE, 16);
  put_words(kRect, {1, 1, 3, 3});
  put_words(kPoint, {2, 2});
  EXPECT_EQ(call_std(Gfx_SwizzleRect, kSource, 4u, kRect, kDest, 4u, 4u, kPoint, 1u), 32);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld8(kDest + i), 0xEEu) << i;
  EXPECT_EQ(ld8(kDest + 12), 5u);
  EXPECT_EQ(ld8(kDest + 13), 6u);
  EXPECT_EQ(ld8(kDest + 14), 9u);
  EXPECT_EQ(ld8(kDest + 15), 10u);
}

TEST_F(GfxSwizzleTest, TexelsBeyondTheImageAreNotWritten) {
  for (uint32_t i = 0; i < 16; ++i) st8(kSource + i, static_cast<uint8_t>(i));
  guest_fill(kDest, 0xEE, 32);
  put_words(kRect, {0, 0, 2, 2});
  put_words(kPoint, {3, 3});
  EXPECT_EQ(call_std(Gfx_SwizzleRect, kSource, 4u, kRect, kDest, 4u, 4u, kPoint, 1u), 32);
  EXPECT_EQ(ld8(kDest + 15), 0u);
  for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(ld8(kDest + i), 0xEEu) << i;
  for (uint32_t i = 16; i < 32; ++i) EXPECT_EQ(ld8(kDest + i), 0xEEu) << i;
}

// The font: 128 x 256, two bytes a texel, packed rows; (1, 0) is texel 1, (0, 1) texel 2, and
// the last texel of the image is the last of the destination.
TEST_F(GfxSwizzleTest, FontSizedImage) {
  st16(kSource + 2, 0x1111);
  st16(kSource + 256, 0x2222);
  st16(kSource + 256 * 256 - 2, 0x3333);
  EXPECT_EQ(call_std(Gfx_SwizzleRect, kSource, 0u, 0u, kDest, 128u, 256u, 0u, 2u), 32);
  EXPECT_EQ(ld16(kDest + 2), 0x1111u);
  EXPECT_EQ(ld16(kDest + 4), 0x2222u);
  EXPECT_EQ(ld16(kDest + 128 * 256 * 2 - 2), 0x3333u);
}

}  // namespace gfx_swizzle_test
