// Sample fetch, ADPCM, positions, streams and the rate converter, on voices in guest memory.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "runtime/audio/apu_test_fixture.h"
#include "runtime/core/testing/test_env.h"

namespace {

class ApuVoice : public ApuTest {
 protected:
  // Format word: sample size, container, data channels k, stereo.
  static uint32_t fmt(uint32_t size, uint32_t container, uint32_t k = 1, bool stereo = false) {
    // The channel count is stored less one, so k = 1 leaves that field zero. For example, fmt(1,
    // 1, 2, true) gives 0x58010000: container 1 in bits 30-31, size 1 in bits 28-29, stereo in bit
    // 27 and k - 1 = 1 from bit 16 up.
    return (container << 30) | (size << 28) | ((k - 1) << 16) | (stereo ? 1u << 27 : 0);
  }
  uint8_t notifier_byte(uint32_t voice, uint32_t set, uint32_t byte) {
    // Each voice owns 64 bytes of notifiers, and its 16-byte sets begin 32 bytes in. Byte 15 of
    // set 1 of voice 1 is therefore at kNotifiers + 64 + 32 + 16 + 15.
    return ld8(kNotifiers + voice * 64 + 32 + set * 16 + byte);
  }
  int fetch(uint32_t voice, float (*out)[2], int wanted) { return voice_fetch(s, voice, out, wanted); }
};

struct PcmCase {
  const char* what;
  uint32_t size, container;
  uint32_t raw;  // the first container's bytes
  float expected;
};

// Each size is scaled to the range from -1 up to 1. The unsigned bytes are centred on 0x80 first,
// so 0xC0 gives (192 - 128) / 128 = 0.5, and the 24-bit 0xC00000 is -0x400000 / 0x800000 = -0.5.
TEST_F(ApuVoice, EveryPcmSize) {
  const PcmCase cases[] = {
      {"unsigned 8-bit", 0, 0, 0xC0, 0.5f},
      {"unsigned 8-bit zero", 0, 0, 0x80, 0.0f},
      {"signed 16-bit", 1, 1, 0x8000, -1.0f},
      {"signed 16-bit quarter", 1, 1, 0x2000, 0.25f},
      {"24-bit in 4 bytes, top byte ignored", 2, 3, 0xFF400000, 0.5f},
      {"24-bit negative", 2, 3, 0x00C00000, -0.5f},
      {"signed 32-bit", 3, 3, 0xC0000000, -0.5f},
  };
  for (const PcmCase& c : cases) {
    // All four bytes are written whatever the container; a smaller container takes its first
    // sample from the low bytes.
    st32(kData, c.raw);
    buffer_voice(1, fmt(c.size, c.container), 10);
    float out[1][2];
    ASSERT_EQ(fetch(1, out, 1), 1) << c.what;
    EXPECT_FLOAT_EQ(out[0][0], c.expected) << c.what;
    EXPECT_FLOAT_EQ(out[0][1], c.expected) << c.what << ": mono copies left to right";
    // The position counts samples, not bytes, so it is 1 after one sample in every container. That
    // also shows that setting the voice up again puts it back to the start.
    EXPECT_EQ(field(1, kVdPosition) & 0xFFFFFF, 1u);
  }
}

TEST_F(ApuVoice, InterleavedChannels) {
  // Frames of two 16-bit channels: 0x1000/0x2000, 0x3000/0x4000.
  st16(kData + 0, 0x1000);
  st16(kData + 2, 0x2000);
  st16(kData + 4, 0x3000);
  st16(kData + 6, 0x4000);
  float out[2][2];
  // With k = 2 a frame is 4 bytes, and the samples scale as 0x1000 / 32768 = 0.125.
  buffer_voice(1, fmt(1, 1, 2, true), 10);
  ASSERT_EQ(fetch(1, out, 2), 2);
  EXPECT_FLOAT_EQ(out[0][0], 0.125f);
  EXPECT_FLOAT_EQ(out[0][1], 0.25f);
  EXPECT_FLOAT_EQ(out[1][0], 0.375f);
  EXPECT_FLOAT_EQ(out[1][1], 0.5f);
  // The stereo bit is clear but k is still 2, so the step from frame to frame stays 4 bytes. A
  // step of one sample would give 0.25 as the second value instead of 0.375.
  buffer_voice(2, fmt(1, 1, 2, false), 10);
  ASSERT_EQ(fetch(2, out, 2), 2);
  EXPECT_FLOAT_EQ(out[0][0], 0.125f);
  EXPECT_FLOAT_EQ(out[1][0], 0.375f) << "a mono voice reads the first channel of each frame";
}

TEST_F(ApuVoice, AdpcmBlockPredictorIndexAndNibbleOrder) {
  // Mono: predictor 1000, step index 0; byte 0x87 gives nibble 7 then nibble 8.
  uint8_t block[36] = {0xE8, 0x03, 0, 0, 0x87};
  // A mono block of 36 bytes has a 4-byte header and 32 data bytes of two nibbles each. With the
  // header's predictor as the first sample, that makes 1 + 64 = 65.
  int16_t out[65];
  ASSERT_EQ(adpcm_decode_block(out, block, 36, 1), 65);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 1011);  // step 7: 7/8 + 7/4 + 7/2 + 7 = 0 + 1 + 3 + 7
  // The low nibble of a byte comes first, so 7 is decoded before 8. Nibble 7 raised the index from
  // 0 to 8; nibble 8 is the sign bit alone, so only the step / 8 term is taken away.
  EXPECT_EQ(out[2], 1009);  // index 8 (step 16): -(16/8)
  EXPECT_EQ(out[3], 1010);  // index 7 (step 14), nibble 0: +14/8
  // Clamping: the predictor stops at the 16-bit range, the index at 88.
  uint8_t loud[36] = {0xFF, 0x7F, 88, 0};
  // Nibble 7 is the largest step upwards, and it is applied with both the predictor and the index
  // already at their upper limits.
  for (int i = 4; i < 36; ++i) loud[i] = 0x77;
  ASSERT_EQ(adpcm_decode_block(out, loud, 36, 1), 65);
  for (int i = 0; i < 65; ++i) EXPECT_EQ(out[i], 32767) << i;
  // Two channels need 2 × 4 = 8 header bytes, one more than the length given.
  EXPECT_EQ(adpcm_decode_block(out, loud, 7, 2), 0) << "shorter than the headers";
  // Channel counts no block can have decode nothing, however many bytes there are (4 × count
  // would overflow for the largest).
  for (const int channels : {0, -1, 33, 0x20000000, 0x40000000, INT_MAX, INT_MIN})
    EXPECT_EQ(adpcm_decode_block(out, loud, INT_MAX, channels), 0) << channels;
}

TEST_F(ApuVoice, AdpcmStereoBlocksUseTheDataChannelCount) {
  // Two channels: headers 100 and -100 (index 0), then 4 bytes of channel 0, 4 of channel 1.
  uint8_t block[72] = {100, 0, 0, 0, 0x9C, 0xFF, 0, 0, 0x07, 0, 0, 0, 0x0F, 0, 0, 0};
  int16_t out[65 * 2];
  ASSERT_EQ(adpcm_decode_block(out, block, 72, 2), 65);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], -100);
  // Output is interleaved, so the second frame is out[2] and out[3]. Both channels start at step
  // 7, where nibble 7 adds 11 and nibble 15, the same size with the sign bit set, takes 11 away.
  EXPECT_EQ(out[2], 111);   // channel 0, nibble 7
  EXPECT_EQ(out[3], -111);  // channel 1, nibble 15

  std::memcpy(guest_ptr(kData), block, sizeof block);
  float f[2][2];
  // Container 2 selects ADPCM here. The same word would come from fmt(1, 2, 2, true).
  buffer_voice(1, (2u << 30) | (1u << 28) | (1u << 16) | (1u << 27), 63);  // stereo, k = 2
  ASSERT_EQ(fetch(1, f, 2), 2);
  EXPECT_FLOAT_EQ(f[0][0], 100 / 32768.0f);
  EXPECT_FLOAT_EQ(f[0][1], -100 / 32768.0f);
  EXPECT_FLOAT_EQ(f[1][0], 111 / 32768.0f);
  EXPECT_FLOAT_EQ(f[1][1], -111 / 32768.0f);
  // A stereo voice over mono data: the block is 36 bytes of one channel; right copies it.
  buffer_voice(2, (2u << 30) | (1u << 28) | (1u << 27), 63);
  // Only one frame is fetched, because it comes straight from the first header. With k = 1 the
  // bytes after that header, including the second channel's header, count as nibble data.
  ASSERT_EQ(fetch(2, f, 1), 1);
  EXPECT_FLOAT_EQ(f[0][0], 100 / 32768.0f);
  EXPECT_FLOAT_EQ(f[0][1], 100 / 32768.0f);
}

TEST_F(ApuVoice, OneShotEndsOnItsLastSampleAndNotifies) {
  // The end is the index of the last sample and is itself played, so 99 means 100 samples: three
  // fetches of 32 and one of 4.
  buffer_voice(1, fmt(1, 1), 99);
  float out[32][2];
  EXPECT_EQ(fetch(1, out, 32), 32);
  EXPECT_EQ(fetch(1, out, 32), 32);
  EXPECT_EQ(fetch(1, out, 32), 32);
  EXPECT_EQ(fetch(1, out, 32), 4);
  // The position stays on the last sample and does not move to 100.
  EXPECT_EQ(field(1, kVdPosition) & 0xFFFFFF, 99u);
  EXPECT_FALSE(field(1, kVdState) & kVsActive);
  EXPECT_EQ(notifier_byte(1, 0, 15), 1);
  EXPECT_EQ(notifier_byte(1, 0, 14), 1);
  EXPECT_EQ(apu_reg(s, kApuIntStatus) & kApuIntNotify, kApuIntNotify);
}

TEST_F(ApuVoice, LoopWrapsAfterTheEndSampleOnAFrameBoundary) {
  // Sample i holds i × 256, so an output value tells which sample it came from.
  for (uint32_t i = 0; i < 64; ++i) st16(kData + 2 * i, static_cast<uint16_t>(i * 256));
  // Bit 25 makes the voice loop; the last two arguments are the end sample and the loop start.
  buffer_voice(1, fmt(1, 1) | (1u << 25), 63, 10);
  float out[32][2];
  EXPECT_EQ(fetch(1, out, 32), 32);
  EXPECT_EQ(fetch(1, out, 32), 32);
  EXPECT_FLOAT_EQ(out[31][0], 63 * 256 / 32768.0f);
  // The wrap happens in the fetch that plays sample 63, so the position already reads 10 before
  // the next fetch.
  EXPECT_EQ(field(1, kVdPosition) & 0xFFFFFF, 10u);
  EXPECT_EQ(fetch(1, out, 1), 1);
  EXPECT_FLOAT_EQ(out[0][0], 10 * 256 / 32768.0f);
  EXPECT_TRUE(field(1, kVdState) & kVsActive);
}

TEST_F(ApuVoice, StreamSegmentsAndSets) {
  // Set 0: two segments of 2 samples each (SSL entries 4 and 5); set 1: one segment (entry 6).
  for (uint32_t e = 4; e <= 6; ++e) {
    // An entry is 8 bytes, the address and then the sample count. Entry 4 points to kData + 0x400,
    // whose samples are 0x4000 and 0x4100.
    st32(kSsl + e * 8, kData + e * 0x100);
    st32(kSsl + e * 8 + 4, 2);
    st16(kData + e * 0x100, static_cast<uint16_t>(e * 0x1000));
    st16(kData + e * 0x100 + 2, static_cast<uint16_t>(e * 0x1000 + 0x100));
  }
  // Bit 24 makes the voice read from its stream segments instead of a buffer.
  set_field(1, kVdFormat, fmt(1, 1) | (1u << 24));
  set_field(1, kVdState, kVsActive);
  // The base is the index of a set's first entry and the count is its number of segments, so base
  // 4 with count 2 covers entries 4 and 5.
  s->stream[1].base[0] = 4;
  s->stream[1].count[0] = 2;
  s->stream[1].base[1] = 6;
  s->stream[1].count[1] = 1;
  float out[8][2];
  // Eight samples are asked for, but a fetch stops at the end of a segment, so the caller gets 2
  // and has to call again for the next one.
  EXPECT_EQ(fetch(1, out, 8), 2);
  EXPECT_FLOAT_EQ(out[0][0], 0x4000 / 32768.0f);
  EXPECT_EQ(s->stream[1].segment, 1u);
  EXPECT_EQ(fetch(1, out, 8), 2);
  EXPECT_FLOAT_EQ(out[1][0], 0x5100 / 32768.0f);
  EXPECT_EQ(s->stream[1].set, 1u) << "set 0 finished";
  EXPECT_EQ(notifier_byte(1, 0, 15), 1);
  EXPECT_EQ(fetch(1, out, 8), 2);
  EXPECT_FLOAT_EQ(out[0][0], 0x6000 / 32768.0f);
  EXPECT_EQ(notifier_byte(1, 1, 15), 1);
  EXPECT_TRUE(field(1, kVdState) & kVsActive) << "a voice with queued segments keeps playing";
}

TEST_F(ApuVoice, DryStreamStopsOrWaitsWithPersist) {
  float out[4][2];
  set_field(1, kVdFormat, fmt(1, 1) | (1u << 24));
  set_field(1, kVdState, kVsActive);
  // A stream with nothing queued returns -1, and without persist the voice is also made inactive.
  EXPECT_EQ(fetch(1, out, 4), -1);
  EXPECT_FALSE(field(1, kVdState) & kVsActive);

  // Bit 23 is persist, the only difference from voice 1.
  set_field(2, kVdFormat, fmt(1, 1) | (1u << 24) | (1u << 23));
  set_field(2, kVdState, kVsActive);
  for (int frame = 0; frame < 3; ++frame) {
    // The byte is cleared before each fetch, so the 1 seen afterwards was written by that fetch
    // and not by an earlier one.
    st8(kNotifiers + 2 * 64 + 32 + 14, 0);
    EXPECT_EQ(fetch(2, out, 4), -1);
    EXPECT_EQ(notifier_byte(2, 0, 14), 1) << "a notification every frame";
  }
  EXPECT_TRUE(field(2, kVdState) & kVsActive);
}

TEST_F(ApuVoice, MissingMemoryReadsAsSilence) {
  st32(kSge, 0x8000);  // page 0 of the voice maps below the RAM that exists
  st16(kData, 0x4000);
  buffer_voice(1, fmt(1, 1), 10);
  // The output starts at 1, so a zero afterwards was written by the fetch and was not simply left
  // there.
  float out[2][2] = {{1, 1}, {1, 1}};
  // The samples still count as played although their memory is missing.
  EXPECT_EQ(fetch(1, out, 2), 2);
  EXPECT_EQ(out[0][0], 0.0f);
  // Descriptors out of memory: fields read 0, writes dropped.
  apu_reg_set(s, kApuVoiceBase, 0xFFFFF000);
  EXPECT_EQ(voice_field_get(s, 1, kVdFormat, 0xFFFFFFFF), 0u);
  voice_field_set(s, 1, kVdFormat, 0xFFFFFFFF, 5);
}

TEST_F(ApuVoice, PitchZeroPlaysOneInputPerOutput) {
  for (uint32_t i = 0; i < 100; ++i) st16(kData + 2 * i, static_cast<uint16_t>(i * 100));
  buffer_voice(1, fmt(1, 1), 99);
  float out[32][2];
  ASSERT_EQ(voice_resample(s, 1, out, 32, 1.0f), 32);
  // The values match exactly the samples stored, so at this rate the converter adds no delay and
  // no filtering that changes the ramp.
  for (int n = 0; n < 32; ++n) EXPECT_FLOAT_EQ(out[n][0], n * 100 / 32768.0f) << n;
  ASSERT_EQ(voice_resample(s, 1, out, 32, 1.0f), 32);
  EXPECT_FLOAT_EQ(out[0][0], 32 * 100 / 32768.0f) << "no sample skipped between calls";
}

TEST_F(ApuVoice, HighPitchShrinksItsRequest) {
  // A looping voice with a far end sample cannot run out, so a short result can only come from the
  // converter.
  buffer_voice(1, fmt(1, 1) | (1u << 25), 0xFFFF);
  float out[32][2];
  const int got = voice_resample(s, 1, out, 32, 256.0f);  // +8 octaves
  EXPECT_GT(got, 0);
  EXPECT_LT(got, 32);
  // At 256 inputs for each output, 32 outputs would need 8192 samples. The bound shows that one
  // call consumes no more than 132.
  EXPECT_LE((field(1, kVdPosition) & 0xFFFFFF), 2u + 130u);
}

}  // namespace

namespace {

TEST_F(ApuVoice, AdpcmHeaderCheckReportsBadHeaders) {
  test_setenv("RECOMP_APU_ADPCM_CHECK", "1");
  // Each change of the switch is followed by a reset, here and at the end, so the check does not
  // stay on for later tests.
  apu_diag_reset();
  uint8_t block[36] = {0x10, 0x00, 89, 0, 0x87};  // step index above 88
  std::memcpy(guest_ptr(kData), block, sizeof block);
  buffer_voice(1, (2u << 30) | (1u << 28), 63);
  float out[2][2];
  testing::internal::CaptureStderr();
  // A bad header is reported but does not stop playback: both samples are still delivered.
  ASSERT_EQ(fetch(1, out, 2), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  // The dump shows the header as it lies in memory; the step index 89 appears as 59.
  EXPECT_NE(err.find("[ADPCM] v1 BAD block 0 ba 00000000 ch 1 spb 1: 10 00 59 00 87 00 00 00 | 00 00 00 00\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[ADPCM]   pa 00200000 named 0 contig 0; window:"), std::string::npos) << err;
  test_setenv("RECOMP_APU_ADPCM_CHECK", nullptr);
  apu_diag_reset();
}

}  // namespace
