/*
 * Drives the frame clock and the sample histogram on objects laid out by hand in guest memory, and
 * checks the stored words against sums worked out beforehand. The histogram tests share one
 * fixture with two buckets. They cover sorting, the ring, the frozen state, reset, and the
 * rounding of shares and means.
 */
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_b/frame_clock.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"

namespace frame_clock_test {

constexpr uint32_t kClock = 0x500000;
constexpr uint32_t kHist = 0x510000;
constexpr uint32_t kBounds = 0x511000;
constexpr uint32_t kCounts = 0x512000;
constexpr uint32_t kOut = 0x513000;

class FrameClockTest : public GuestTest {};

TEST_F(FrameClockTest, SixtyTicks) {
  EXPECT_EQ(call_this(FrameClock_ctor, kClock), 0);
  EXPECT_EQ(c.g_eax, kClock);
  EXPECT_EQ(ld32(kClock), guest_data::FrameClock_vtable);
  EXPECT_EQ(ld32(kClock + 8), 0xFFFFFFFFu);
  // The frame goes from -1 to 59. Each tick adds 0x10AAAA = 1,092,266, so sixty make 65,535,960,
  // which is 40 units short of a full second (65,536,000) because the step is rounded down.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(call_this(FrameClock_Tick, kClock, 0u), 4);
  EXPECT_EQ(ld32(kClock + 8), 59u);
  EXPECT_EQ(ld32(kClock + 16), 65535960u);
  EXPECT_EQ(ld32(kClock + 20), 0u);
  // The carry into the high word.
  put_words(kClock + 16, {0xFFFF0000u, 7});
  // 0xFFFF0000 + 0x10AAAA = 0x1000FAAAA: the low word keeps 0x000FAAAA and the high word goes from
  // 7 to 8.
  call_this(FrameClock_Tick, kClock, 0u);
  EXPECT_EQ(ld32(kClock + 16), 0x000FAAAAu);
  EXPECT_EQ(ld32(kClock + 20), 8u);
  st32(kClock, 0);
  EXPECT_EQ(call_this(FrameClock_dtor, kClock), 0);
  EXPECT_EQ(ld32(kClock), guest_data::FrameClock_vtable);
}

class HistogramTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // Two buckets need three bounds: the first takes 0 to 9, the last 10 to 20 with its upper
    // bound included.
    st16(kHist, 2);
    put_words(kBounds, {0, 10, 20});
    st32(kHist + 4, kBounds);
    st32(kHist + 8, kCounts);
  }
  void add(int32_t v) { EXPECT_EQ(call_this(SampleHistogram_Add, kHist, static_cast<uint32_t>(v)), 4); }
  // Returns low bound, high bound, count and share in hundredths; the 20 is the five argument
  // words that the routine pops.
  std::vector<uint32_t> bucket(uint32_t i) {
    EXPECT_EQ(call_this(SampleHistogram_GetBucket, kHist, i, kOut, kOut + 4, kOut + 8, kOut + 12), 20);
    return {ld32(kOut), ld32(kOut + 4), ld32(kOut + 8), ld32(kOut + 12)};
  }
};

TEST_F(HistogramTest, SamplesFallIntoBuckets) {
  // 0 and 9 land in the first bucket, 10 and 20 in the second. 21 fits neither, so the total is 4
  // and the sum 39, yet the ring slot still moves to 5.
  for (int32_t v : {0, 9, 10, 20, 21}) add(v);
  EXPECT_EQ(ld32(kCounts), 2u);
  EXPECT_EQ(ld32(kCounts + 4), 2u);
  EXPECT_EQ(ld32(kHist + 12), 4u);
  EXPECT_EQ(ld32(kHist + 144), 39u);
  EXPECT_EQ(ld16(kHist + 2), 5u);
  EXPECT_EQ(ld32(kHist + 16 + 16), 21u);  // in the ring only
  EXPECT_EQ(bucket(0), (std::vector<uint32_t>{0, 10, 2, 50}));
  EXPECT_EQ(bucket(1), (std::vector<uint32_t>{10, 20, 2, 50}));
  // Mean 39 / 4.
  EXPECT_EQ(call_this(SampleHistogram_GetMean, kHist), 0);
  EXPECT_EQ(c.fpop(), 9.75);
  add(-1);  // below every bucket
  EXPECT_EQ(ld32(kHist + 12), 4u);
}

TEST_F(HistogramTest, TheRingWrapsAfter32) {
  // 33 samples: the last one, 132, overwrites slot 0 and leaves slot 1 as the next to fill. All
  // lie above the bounds, so the total stays 0.
  for (int32_t v = 100; v < 133; ++v) add(v);
  EXPECT_EQ(ld16(kHist + 2), 1u);
  EXPECT_EQ(ld32(kHist + 16), 132u);
  EXPECT_EQ(ld32(kHist + 20), 101u);
  EXPECT_EQ(ld32(kHist + 12), 0u);
}

TEST_F(HistogramTest, FrozenOrWithoutArraysNothingChanges) {
  st8(kHist + 148, 1);
  add(5);
  st8(kHist + 148, 0);
  // A null counts array must stop the sample before it reaches the ring, just as the frozen byte
  // does.
  st32(kHist + 8, 0);
  add(5);
  EXPECT_EQ(ld16(kHist + 2), 0u);
  EXPECT_EQ(ld32(kHist + 16), 0u);
  EXPECT_EQ(ld32(kHist + 12), 0u);
}

TEST_F(HistogramTest, SharesAndMeanAtBothPrecisions) {
  add(1);
  add(2);
  add(15);  // 2 of 3: 0.5 + 66.67 -> 67; 1 of 3 -> 33
  EXPECT_EQ(bucket(0)[3], 67u);
  EXPECT_EQ(bucket(1)[3], 33u);
  // 18 / 3 = 6; with sum 19: 6.333..., rounded to single at 24-bit precision.
  st32(kHist + 144, 19);
  // The control word's precision field selects 24 bits here and 53 bits with 0x027F, so the same
  // division gives two different results.
  c.g_fpu_cw = 0x007F;
  call_this(SampleHistogram_GetMean, kHist);
  EXPECT_EQ(c.fpop(), 6.333333492279053);
  c.g_fpu_cw = 0x027F;
  call_this(SampleHistogram_GetMean, kHist);
  EXPECT_EQ(c.fpop(), 19.0 / 3.0);
}

TEST_F(HistogramTest, ResetKeepsTheBounds) {
  // Fills both buckets, the total, the sum and three ring slots, so the zeros found below come
  // from the reset.
  for (int32_t v : {1, 12, 13}) add(v);
  EXPECT_EQ(call_this(SampleHistogram_Reset, kHist), 0);
  EXPECT_EQ(ld32(kCounts), 0u);
  EXPECT_EQ(ld32(kCounts + 4), 0u);
  EXPECT_EQ(ld32(kHist + 12), 0u);
  EXPECT_EQ(ld32(kHist + 144), 0u);
  EXPECT_EQ(ld16(kHist + 2), 0u);
  EXPECT_EQ(ld32(kHist + 16 + 4), 0u);
  EXPECT_EQ(ld32(kBounds + 8), 20u);
  // Empty: share 0 and the mean is the zero constant.
  EXPECT_EQ(bucket(0), (std::vector<uint32_t>{0, 10, 0, 0}));
  call_this(SampleHistogram_GetMean, kHist);
  EXPECT_EQ(c.fpop(), 0.0);
}

}  // namespace frame_clock_test
