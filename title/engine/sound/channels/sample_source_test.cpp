/*
 * Checks the sample source in guest memory: construction and destruction, the block request, and
 * mono and stereo resampling. The resampling cases write the source and channel fields directly
 * through the fixture, so they need no fill call, then compare the output floats and the position
 * left in the channel. The request case instead puts a fake function in the virtual table to see
 * what the fill finds.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/symbols/engine_sound.h"

namespace sample_source_test {

constexpr uint32_t kSource = 0x500000;
constexpr uint32_t kVoice = 0x510000;
constexpr uint32_t kIn = 0x520000;
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kVtable = 0x540000;

class SampleSourceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The interpolating path multiplies the 10-bit fraction by this value, so 1/1024 maps 0..1023
    // to 0 up to just below 1.
    stf32(guest_data::SampleSourceFractionScale, 1.0f / 1024.0f);
  }
  // A source prepared for `n` frames of the voice at `pos` with `step`.
  void prepared(int32_t n, int32_t pos, int32_t step, std::vector<float> in) {
    st32(kSource + SampleSource::kBlock, kIn);
    st32(kSource + SampleSource::kVoice, kVoice);
    st32(kSource + SampleSource::kFrames, static_cast<uint32_t>(n));
    st32(kVoice + SoundChannel::kSourceProgress, static_cast<uint32_t>(pos));
    st32(kVoice + SoundChannel::kStep, static_cast<uint32_t>(step));
    for (uint32_t i = 0; i < in.size(); ++i) stf32(kIn + 4 * i, in[i]);
  }
};

TEST_F(SampleSourceTest, ConstructorAndDestructor) {
  // The 15 words cover the whole 60-byte object; the pattern shows which fields the constructor
  // clears and which it leaves alone.
  guest_fill32(kSource, 0x55555555u, 15);
  EXPECT_EQ(call_this(SampleSource_ctor, kSource), 0);
  EXPECT_EQ(c.g_eax, kSource);
  EXPECT_EQ(ld32(kSource), guest_data::SampleSource_vtable);
  EXPECT_EQ(ld32(kSource + SampleSource::kBlock), guest_data::SampleSourceBlock);
  for (uint32_t off = 20; off <= 40; off += 4) EXPECT_EQ(ld32(kSource + off), 0u) << off;
  EXPECT_EQ(ld32(kSource + SampleSource::kVoice), 0x55555555u);
  EXPECT_EQ(ld32(kSource + SampleSource::kGain), 0x55555555u);
  // A different table goes in first, so the destructor's write of the base one can be seen.
  st32(kSource, guest_data::SampleSourceDerived_vtable);
  EXPECT_EQ(call_this(SampleSource_dtor, kSource), 0);
  EXPECT_EQ(ld32(kSource), guest_data::SampleSource_vtable);
}

TEST_F(SampleSourceTest, PrepareAsksFillForTheSpanPlusThreeFrames) {
  auto& fill = fake(0x700000, "Fill");
  put_vtable(kVtable, {0x700010, 0x700000});
  st32(kSource, kVtable);
  st32(kSource + SampleSource::kBlock, kIn);
  st32(kVoice + SoundChannel::kSourceProgress, 512);
  st32(kVoice + SoundChannel::kStep, 2048);
  stf32(kVoice + SoundChannel::kDefaultFloatA, 0.5f);
  stf32(kVoice + SoundChannel::kDefaultFloatB, 0.25f);
  uint32_t frames_seen = 0;
  // The count is captured during the call, which proves it was stored before fill ran.
  fill.does([&](GuestContext&, const FakeCall&) { frames_seen = ld32(kSource + SampleSource::kSourceFrames); });
  EXPECT_EQ(call_this(SampleSource_Prepare, kSource, kVoice, 256u), 8);
  EXPECT_EQ(c.g_eax, kIn);
  ASSERT_EQ(fill.count(), 1u);
  EXPECT_EQ(fill.call(0).ecx, kSource);
  EXPECT_EQ(frames_seen, 515u);  // ((512 + 256 x 2048) >> 10) + 3
  EXPECT_EQ(ld32(kSource + SampleSource::kFrames), 256u);
  EXPECT_EQ(ld32(kSource + SampleSource::kVoice), kVoice);
  EXPECT_EQ(ldf32(kSource + SampleSource::kGain), 0.125f);

  // The span is taken as unsigned: a wrapped product still shifts in zeros from the top.
  st32(kVoice + SoundChannel::kSourceProgress, 0);
  st32(kVoice + SoundChannel::kStep, 0xFFFFFC00u);  // -1024
  call_this(SampleSource_Prepare, kSource, kVoice, 1u);
  // The shift gives 0x3FFFFF and the count 0x400002; a signed shift would give -1 and a count of
  // 2.
  EXPECT_EQ(ld32(kSource + SampleSource::kSourceFrames), (0xFFFFFC00u >> 10) + 3);
}

TEST_F(SampleSourceTest, SameRateMonoIsACopyThatKeepsTheFraction) {
  // The fourth value lies past the three frames and must not reach the output. The end position is
  // 300 + 3 x 1024 = 3372, whose low 10 bits are 300 again.
  prepared(3, 300, 1024, {1.5f, -2.0f, 7.25f, 99.0f});
  st32(kIn + 4, 0x7FA00001u);  // a signalling NaN is copied bit for bit
  EXPECT_EQ(call_this(SampleSource_ResampleMono, kSource, kOut), 4);
  EXPECT_EQ(ldf32(kOut), 1.5f);
  EXPECT_EQ(ld32(kOut + 4), 0x7FA00001u);
  EXPECT_EQ(ldf32(kOut + 8), 7.25f);
  EXPECT_EQ(ld32(kOut + 12), 0u);
  EXPECT_EQ(ld32(kVoice + SoundChannel::kSourceProgress), 300u);
}

TEST_F(SampleSourceTest, HalfRateMonoInterpolatesBetweenNeighbours) {
  // Positions are 0, 0.5, 1 and 1.5, so the last frame is halfway between 4 and 10. The end, 2048,
  // leaves no fraction.
  prepared(4, 0, 512, {2.0f, 4.0f, 10.0f, 0.0f});
  call_this(SampleSource_ResampleMono, kSource, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{2.0f, 3.0f, 4.0f, 7.0f}));
  EXPECT_EQ(ld32(kVoice + SoundChannel::kSourceProgress), 0u);
}

TEST_F(SampleSourceTest, FractionCarriesAndTheIntegerPartIsDropped) {
  // Step 1.25 from 0.5: positions 0.5, 1.75, 3.0; end 4.25 keeps 0.25 (256).
  prepared(3, 512, 1280, {0.0f, 8.0f, 16.0f, 24.0f, 32.0f});
  // The last frame sits at 3.0 with fraction 0 but still reads index 4, hence the fifth input
  // value.
  call_this(SampleSource_ResampleMono, kSource, kOut);
  EXPECT_EQ(floats_at(kOut, 3), (std::vector<float>{4.0f, 14.0f, 24.0f}));
  EXPECT_EQ(ld32(kVoice + SoundChannel::kSourceProgress), 256u);
}

TEST_F(SampleSourceTest, NoFramesWritesNothingAndKeepsTheFraction) {
  // 700 is below 1024, so masking it without any step returns it unchanged.
  prepared(0, 700, 512, {1.0f, 2.0f});
  st32(kOut, 0xABCDu);
  call_this(SampleSource_ResampleMono, kSource, kOut);
  call_this(SampleSource_ResampleStereo, kSource, kOut);
  EXPECT_EQ(ld32(kOut), 0xABCDu);
  EXPECT_EQ(ld32(kVoice + SoundChannel::kSourceProgress), 700u);
}

TEST_F(SampleSourceTest, StereoSharesOneFractionForBothSides) {
  // Frames (L, R): (0, 100), (8, 200), (16, 300).
  prepared(3, 256, 768, {0.0f, 100.0f, 8.0f, 200.0f, 16.0f, 300.0f});
  EXPECT_EQ(call_this(SampleSource_ResampleStereo, kSource, kOut), 4);
  // Positions 0.25, 1.0, 1.75.
  EXPECT_EQ(floats_at(kOut, 6),
            (std::vector<float>{2.0f, 125.0f, 8.0f, 200.0f, 14.0f, 275.0f}));
  EXPECT_EQ(ld32(kVoice + SoundChannel::kSourceProgress), 512u);  // 2.5 -> 0.5

  prepared(2, 5, 1024, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
  call_this(SampleSource_ResampleStereo, kSource, kOut);
  // Two stereo frames write four floats; the fifth, 14, is left over from the call before.
  EXPECT_EQ(floats_at(kOut, 5), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 14.0f}));
  EXPECT_EQ(ld32(kVoice + SoundChannel::kSourceProgress), 5u);
}

}  // namespace sample_source_test
