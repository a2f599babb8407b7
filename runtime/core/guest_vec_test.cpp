/*
 * Checks the guest vector and matrix views against guest memory read or written by plain address,
 * so that a wrong offset in a view shows as a wrong value. Each test lays out its own words from
 * one base address.
 */
#include "runtime/core/guest_vec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "runtime/core/testing/guest_test.h"

namespace {

constexpr uint32_t kAt = 0x200000;

class GuestVecTest : public GuestTest {};

TEST_F(GuestVecTest, VectorElementsAtFourByteSteps) {
  put_floats(kAt, {1.5f, -2.0f, 3.25f, 0.5f});
  GuestVec4 v{kAt};
  EXPECT_EQ(v.get(2), 3.25f);
  EXPECT_EQ(v.at(3), kAt + 12);
  EXPECT_EQ(v.load(), (std::array<float, 4>{1.5f, -2.0f, 3.25f, 0.5f}));
  v.set(1, 7.0f);
  EXPECT_EQ(ldf32(kAt + 4), 7.0f);

  // A three-float vector touches three floats only.
  st32(kAt + 0x1C, 0xDEADBEEF);
  GuestVec3 u{kAt + 0x10};
  u.store({4.0f, 5.0f, 6.0f});
  EXPECT_EQ(floats_at(kAt + 0x10, 3), (std::vector<float>{4.0f, 5.0f, 6.0f}));
  // The marker at 0x1C directly follows the three floats (0x10 + 12), so a fourth store would
  // overwrite it.
  EXPECT_EQ(words_at(kAt + 0x10, 4), (std::vector<uint32_t>{0x40800000u, 0x40A00000u, 0x40C00000u, 0xDEADBEEFu}));
}

TEST_F(GuestVecTest, MatrixIsSixteenFloatsRowAfterRow) {
  GuestMat4 m{kAt};
  for (uint32_t k = 0; k < 16; ++k) stf32(kAt + 4 * k, static_cast<float>(k));
  // Element k of the flat array at byte 4k is (row k / 4, column k % 4).
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t col = 0; col < 4; ++col) {
      EXPECT_EQ(m.get(r, col), static_cast<float>(4 * r + col));
      EXPECT_EQ(m.at(r, col), kAt + 4 * (4 * r + col));
    }
  }
  // Each element holds its own index, so row 3 starts with 4 * 3 = 12.
  EXPECT_EQ(m.row(3).get(0), 12.0f);
  EXPECT_EQ(m.row(2).addr, kAt + 32);
  EXPECT_EQ(m.flat().get(9), 9.0f);
  m.set(3, 1, -1.0f);
  // Row 3, column 1 is byte 16 * 3 + 4 * 1 = 52.
  EXPECT_EQ(ldf32(kAt + 52), -1.0f);
}

TEST_F(GuestVecTest, CopyMovesRawBits) {
  // A signalling NaN keeps its payload through the copy, as with the guest's integer moves.
  put_words(kAt, {0x7F800001u, 0x3F800000u, 0xFFC00000u, 0x80000000u});
  GuestVec4{kAt + 0x40}.copy_from(GuestVec4{kAt});
  // Compared as words, since a NaN never equals itself as a float.
  EXPECT_EQ(ld32(kAt + 0x40), 0x7F800001u);
  EXPECT_EQ(ld32(kAt + 0x48), 0xFFC00000u);
  EXPECT_EQ(ld32(kAt + 0x4C), 0x80000000u);
  GuestMat4 a{kAt + 0x100};
  for (uint32_t k = 0; k < 16; ++k) st32(a.flat().at(k), 0x100 + k);
  GuestMat4{kAt + 0x200}.flat().copy_from(a.flat());
  EXPECT_EQ(ld32(kAt + 0x200 + 60), 0x10Fu);
  // The word after element 15 (byte 60) must still read zero, which shows the copy stops at
  // sixteen.
  EXPECT_EQ(ld32(kAt + 0x200 + 64), 0u);
}

}  // namespace
