#include <bit>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/package_texture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace texture_source_animate_test {

constexpr uint32_t kSrc = 0x500000;
constexpr uint32_t kEntry = 0x501000;
constexpr uint32_t kRec = 0x502000;
constexpr uint32_t kHeaders = 0x503000;

// Timing factor 0.5, wrap 1.0, tick bias 0.5: one tick per update. TickRate 60.
class TextureSourceAnimateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::ScaledTickOverFrameRate, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    st32(guest_data::TickRate, 60);
    st32(kSrc + TextureSource::kEntry, kEntry);
    st32(kEntry + TextureEntry::kRecord, kRec);
    st32(kSrc + TextureSource::kImageHeaders, kHeaders);
    st8(kSrc + TextureSource::kFlags, 0);
    st8(kRec + TextureRecord::kFrameCount, 3);
    st8(kRec + TextureRecord::kFramesPerSecond, 0);
  }
  void animate(float s) { EXPECT_EQ(call_this(TextureSource_Animate, kSrc, s), 4); }
  uint8_t index() { return ld8(kSrc + TextureSource::kFrameIndex); }
  uint8_t flags() { return ld8(kSrc + TextureSource::kFlags); }
  uint8_t ticks() { return ld8(kSrc + TextureSource::kTickCounter); }
};

TEST_F(TextureSourceAnimateTest, ScrollingWrapsOncePerCall) {
  st8(kRec + TextureRecord::kFrameCount, 1);
  st16(kRec + TextureRecord::kScrollSpeedU, 1);
  stf32(kSrc + TextureSource::kScrollSpeedU, 0.5f);  // 0.5 x 0.5 x s per call
  struct Case {
    float s, before, after;
  };
  for (const Case& k : {Case{1.0f, 0.875f, 0.125f}, Case{1.0f, 0.25f, 0.5f},
                        Case{-2.0f, 0.25f, 0.75f}, Case{0.0f, 2.5f, 1.5f},
                        Case{0.0f, -0.25f, 0.75f}}) {
    stf32(kSrc + TextureSource::kScrollOffsetU, k.before);
    animate(k.s);
    EXPECT_EQ(ldf32(kSrc + TextureSource::kScrollOffsetU), k.after) << k.before;
  }
  EXPECT_EQ(ticks(), 0u);
  EXPECT_EQ(index(), 0u);
  // v does not scroll: its record speed is 0 and flags bit 0 is clear.
  stf32(kSrc + TextureSource::kScrollSpeedV, 0.5f);
  animate(1.0f);
  EXPECT_EQ(ldf32(kSrc + TextureSource::kScrollOffsetV), 0.0f);
  st8(kSrc + TextureSource::kFlags, 1);
  animate(1.0f);
  EXPECT_EQ(ldf32(kSrc + TextureSource::kScrollOffsetV), 0.25f);
}

TEST_F(TextureSourceAnimateTest, StepsEveryCallAtRateZero) {
  const uint8_t want_index[4] = {1, 2, 0, 1};
  const uint8_t want_flags[4] = {0x00, 0x10, 0x08, 0x00};
  for (int i = 0; i < 4; ++i) {
    animate(1.0f);
    EXPECT_EQ(index(), want_index[i]) << i;
    EXPECT_EQ(flags(), want_flags[i]) << i;
    EXPECT_EQ(ticks(), 0u);
    EXPECT_EQ(ld32(kSrc + TextureSource::kCurrent), kHeaders + 20u * want_index[i]);
  }
}

TEST_F(TextureSourceAnimateTest, ThresholdFromTheFrameRate) {
  st8(kRec + TextureRecord::kFramesPerSecond, 30);  // 60 / (30 x 1) = 2 ticks
  animate(1.0f);
  EXPECT_EQ(index(), 0u);
  EXPECT_EQ(ticks(), 1u);
  animate(1.0f);
  EXPECT_EQ(index(), 1u);
  EXPECT_EQ(ticks(), 0u);
  // Half speed: 4 ticks.
  for (int i = 0; i < 3; ++i) animate(0.5f);
  EXPECT_EQ(index(), 1u);
  animate(0.5f);
  EXPECT_EQ(index(), 2u);
}

// The tick sum K + H and the threshold TickRate / (r x s) are x87 arithmetic at the precision in
// force, truncated afterwards. K 0.75 and H 0x3E7FFFFF give no tick at 53 bits and one at 24;
// r 11 and s 0x402E8BA3 (2.7272727) give the threshold 1 at 53 bits (a step after one tick) and 2
// at 24. Worked out with exact fractions rounded to 53 or 24 bits at each step.
TEST_F(TextureSourceAnimateTest, TicksAndThresholdFollowThePrecisionControl) {
  struct Case {
    uint16_t cw;
    uint8_t ticks_from_sum, index_after_one_tick, ticks_after_one_tick;
  };
  for (const Case& k : {Case{0x037F, 0, 1, 0}, Case{0x007F, 1, 0, 1}}) {
    c.g_fpu_cw = k.cw;
    stf32(guest_data::ScaledTickOverFrameRate, 0.75f);
    st32(guest_data::Float_2F0AA4, 0x3E7FFFFFu);
    st8(kRec + TextureRecord::kFramesPerSecond, 1);
    st8(kSrc + TextureSource::kTickCounter, 0);
    st8(kSrc + TextureSource::kFrameIndex, 0);
    animate(0.01f);  // threshold 6000: no step
    EXPECT_EQ(ticks(), k.ticks_from_sum) << k.cw;
    stf32(guest_data::ScaledTickOverFrameRate, 0.5f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    st8(kRec + TextureRecord::kFramesPerSecond, 11);
    st8(kSrc + TextureSource::kTickCounter, 0);
    animate(std::bit_cast<float>(0x402E8BA3u));
    EXPECT_EQ(index(), k.index_after_one_tick) << k.cw;
    EXPECT_EQ(ticks(), k.ticks_after_one_tick) << k.cw;
  }
}

// TickRate is read as unsigned: the signed load plus 2^32 under the precision control, so
// 0x80000081 is 2^31 + 256 at 0x007F. With r 1 and s 2^30 + 128 the threshold is 2 there (one
// tick, no step) and 1 at 0x037F, where the exact 2^31 + 129 stays (a step after one tick).
TEST_F(TextureSourceAnimateTest, TickRateIsReadAsUnsigned) {
  st32(guest_data::TickRate, 0x80000081u);
  stf32(guest_data::FloatTwoPow32, 0x1p32f);
  st8(kRec + TextureRecord::kFramesPerSecond, 1);
  struct Case {
    uint16_t cw;
    uint8_t index, ticks;
  };
  for (const Case& k : {Case{0x037F, 1, 0}, Case{0x007F, 0, 1}}) {
    c.g_fpu_cw = k.cw;
    st8(kSrc + TextureSource::kTickCounter, 0);
    st8(kSrc + TextureSource::kFrameIndex, 0);
    animate(std::bit_cast<float>(0x4E800001u));
    EXPECT_EQ(index(), k.index) << std::hex << k.cw;
    EXPECT_EQ(ticks(), k.ticks) << std::hex << k.cw;
  }
}

TEST_F(TextureSourceAnimateTest, NoStepsWithoutPositiveSpeedOrAboveTheCounter) {
  animate(0.0f);
  animate(-1.0f);
  EXPECT_EQ(index(), 0u);
  EXPECT_EQ(ticks(), 2u);
  st32(guest_data::TickRate, 60000);
  st8(kRec + TextureRecord::kFramesPerSecond, 1);
  for (int i = 0; i < 300; ++i) animate(1.0f);
  EXPECT_EQ(index(), 0u);
}

TEST_F(TextureSourceAnimateTest, StopsAtTheFirstAndLastFrame) {
  st32(kEntry + TextureEntry::kFlags, 0x1000000);
  st8(kSrc + TextureSource::kFlags, 0x08);
  animate(1.0f);
  EXPECT_EQ(flags(), 0x0Au);
  EXPECT_EQ(ticks(), 0u);
  animate(1.0f);  // stopped: nothing
  EXPECT_EQ(index(), 0u);
  // Bit 2 suppresses the stop; the step clears it.
  st8(kSrc + TextureSource::kFlags, 0x0C);
  animate(1.0f);
  EXPECT_EQ(index(), 1u);
  EXPECT_EQ(flags(), 0x00u);
  // Onto the last frame with entry bit 25: stopped in the same call.
  st32(kEntry + TextureEntry::kFlags, 0x2000000);
  animate(1.0f);
  EXPECT_EQ(index(), 2u);
  EXPECT_EQ(flags(), 0x12u);
}

TEST_F(TextureSourceAnimateTest, FrameMapPicksTheImage) {
  constexpr uint32_t kMap = kRec + 0x100;
  st8(kMap + 1, 2);
  st16(kRec + TextureRecord::kFrameMapOffset, static_cast<uint16_t>(kMap - (kRec + 28)));
  animate(1.0f);
  EXPECT_EQ(ld32(kSrc + TextureSource::kCurrent), kHeaders + 40);
}

}  // namespace texture_source_animate_test
