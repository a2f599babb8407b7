/*
 * Checks that the two camera setters copy their four argument words unchanged into each of their
 * target vectors, release 16 bytes and write nowhere else. Each test makes one call on a prefilled
 * block, then compares the targets and the bytes around them.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_c.h"

namespace camera_vectors_test {

constexpr uint32_t kCam = 0x500000;

class CameraVectorsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The fill differs from all test values, so a missed store shows up as well as a stray one;
    // 1100 bytes reach well past the last target, which ends at 708.
    guest_fill(kCam, 0xEE, 1100);
  }
  void expect_words(uint32_t at, uint32_t a, uint32_t b, uint32_t cc, uint32_t d) {
    EXPECT_EQ(ld32(at), a) << at;
    EXPECT_EQ(ld32(at + 4), b) << at;
    EXPECT_EQ(ld32(at + 8), cc) << at;
    EXPECT_EQ(ld32(at + 12), d) << at;
  }
  // Every byte outside [first ranges] still holds the fill.
  void expect_untouched_except(std::initializer_list<uint32_t> starts) {
    for (uint32_t off = 0; off < 1100; ++off) {
      bool inside = false;
      for (uint32_t s : starts) inside |= off >= s && off < s + 16;
      if (!inside) {
        ASSERT_EQ(ld8(kCam + off), 0xEEu) << off;
      }
    }
  }
};

// A signalling NaN, a denormal, a negative zero and a plain value pass bit for bit.
constexpr uint32_t kNaN = 0x7F800001u, kDenormal = 0x00000001u, kNegZero = 0x80000000u, kOne = 0x3F800000u;

// The special values would expose a copy through floating-point registers, which can quieten the
// NaN or flush the denormal to zero.
TEST_F(CameraVectorsTest, PositionGoesToThePositionItsCopyAndTheVector596) {
  EXPECT_EQ(call_this(View_SetVectorsFromArgs, kCam, kNaN, kDenormal, kNegZero, kOne), 16);
  expect_words(kCam + 644, kNaN, kDenormal, kNegZero, kOne);
  expect_words(kCam + 676, kNaN, kDenormal, kNegZero, kOne);
  expect_words(kCam + 596, kNaN, kDenormal, kNegZero, kOne);
  expect_untouched_except({644, 676, 596});
}

TEST_F(CameraVectorsTest, TargetGoesToTheTargetAndItsCopy) {
  EXPECT_EQ(call_this(View_SetVector660FromArgs, kCam, kOne, kNaN, kDenormal, kNegZero), 16);
  expect_words(kCam + 660, kOne, kNaN, kDenormal, kNegZero);
  expect_words(kCam + 692, kOne, kNaN, kDenormal, kNegZero);
  expect_untouched_except({660, 692});
}

}  // namespace camera_vectors_test
