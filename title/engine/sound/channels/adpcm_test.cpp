/*
 * Checks the table builder and the block decoder on real guest memory, then the source's fill by
 * the calls it makes. The decoder tests use synthetic tables, so that expected samples are plain
 * running sums. The fill tests put fakes in place of the decoder and the voice's state calls; they
 * check source, destination and byte count of each decode, and the positions stored afterwards. As
 * the fake decoder is given no output to write, samples that matter there are planted by hand.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/symbols/engine_sound.h"

namespace adpcm_test {

namespace a = guest_addr;

constexpr uint32_t kSrc = 0x500000;
constexpr uint32_t kDst = 0x510000;
constexpr uint32_t kSource = 0x520000;
constexpr uint32_t kVoice = 0x530000;
constexpr uint32_t kRing = 0x540000;
// When a fill starts inside a block the decoder is given an address below this one, so the space
// before it belongs to the output too.
constexpr uint32_t kBlock = 0x550400;

// Helpers for laying out tables and source blocks in guest memory; the fill tests build on the
// same fixture.
class AdpcmTest : public GuestTest {
 protected:
  // Synthetic tables: at index 0 a nibble adds itself, at any other index 1000 more; the index
  // never changes.
  void simple_tables() {
    for (uint32_t i = 0; i < 89; ++i)
      for (uint32_t n = 0; n < 16; ++n) {
        // As the index never moves, the header's index selects one row for the whole block, and
        // steps of 1000 reveal that a row other than 0 was used.
        st32(guest_data::AdpcmDiffTable + 4 * (16 * i + n), i == 0 ? n : 1000 + n);
        st32(guest_data::AdpcmNextIndexTable + 4 * (16 * i + n), i);
      }
  }
  // Writes one 32-byte block: predictor, index, then 28 data bytes alike. Byte 3 of the header is
  // left as it was.
  void block(uint32_t at, int16_t p, uint8_t index, uint8_t fill) {
    st16(at, static_cast<uint16_t>(p));
    st8(at + 2, index);
    guest_fill(at + 4, fill, 28);
  }
  void decode(uint32_t bytes, uint32_t channels, uint32_t layout) {
    // The 0 is the number of argument bytes the callee removes, none for cdecl.
    EXPECT_EQ(call_std(Adpcm_DecodeBlocks, kSrc, kDst, bytes, channels, layout), 0);
  }
};

TEST_F(AdpcmTest, TablesFromStepAndIndexAdjust) {
  const int32_t adjust[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
  for (uint32_t n = 0; n < 16; ++n)
    st32(guest_data::AdpcmIndexAdjustTable + 4 * n, static_cast<uint32_t>(adjust[n]));
  for (uint32_t i = 0; i < 89; ++i) st32(guest_data::AdpcmStepTable + 4 * i, 7 + i);
  // Row 5 would hold 12; 16 divides evenly by 2, 4 and 8, so no truncation enters the sums below.
  st32(guest_data::AdpcmStepTable + 4 * 5, 16);
  EXPECT_EQ(call_std(Adpcm_BuildTables), 0);
  EXPECT_EQ(c.g_eax, 0u);
  auto diff = [&](uint32_t i, uint32_t n) { return lds32(guest_data::AdpcmDiffTable + 4 * (16 * i + n)); };
  auto next = [&](uint32_t i, uint32_t n) { return lds32(guest_data::AdpcmNextIndexTable + 4 * (16 * i + n)); };
  // Step 16: 2, +16 for bit 4, +8 for bit 2, +4 for bit 1, negated for bit 8.
  EXPECT_EQ(diff(5, 0), 2);
  // 2 + 16 + 8 + 4 = 30.
  EXPECT_EQ(diff(5, 7), 30);
  EXPECT_EQ(diff(5, 15), -30);
  EXPECT_EQ(diff(5, 8), -2);
  EXPECT_EQ(diff(5, 4), 18);
  EXPECT_EQ(diff(0, 7), 0 + 7 + 3 + 1);  // step 7
  EXPECT_EQ(next(0, 0), 0);              // clamped below
  EXPECT_EQ(next(88, 7), 88);            // clamped above
  // Nibble 4 adjusts by 2, so 5 becomes 7; nibble 9 adjusts by -1, so 5 becomes 4.
  EXPECT_EQ(next(5, 4), 7);
  EXPECT_EQ(next(5, 9), 4);
}

TEST_F(AdpcmTest, MonoBlockHighNibbleFirstAndBadIndexIsZero) {
  simple_tables();
  block(kSrc, 100, 200, 0x00);
  // Nibbles 1, 2, 3, 4 are added to the predictor 100 in turn: 101, 103, 106, 110. The zero
  // nibbles after them hold 110 to the end of the block.
  st8(kSrc + 4, 0x12);
  st8(kSrc + 5, 0x34);
  // A marker just past the 56 samples shows that 224 output bytes are not overrun.
  st32(kDst + 4 * 56, 0xABCD);
  decode(224, 1, 0);
  EXPECT_EQ(floats_at(kDst, 5), (std::vector<float>{101.0f, 103.0f, 106.0f, 110.0f, 110.0f}));
  EXPECT_EQ(ldf32(kDst + 4 * 55), 110.0f);
  EXPECT_EQ(ld32(kDst + 4 * 56), 0xABCDu);
  // Index 88 is kept: every nibble then adds 1000 more.
  block(kSrc, 0, 88, 0x00);
  decode(224, 1, 0);
  EXPECT_EQ(ldf32(kDst), 1000.0f);
  // Index 89 is taken as 0.
  block(kSrc, -5, 89, 0x11);
  decode(224, 1, 0);
  EXPECT_EQ(ldf32(kDst), -4.0f);
  // All 56 nibbles add 1 to -5, giving 51 at the last sample.
  EXPECT_EQ(ldf32(kDst + 4 * 55), 51.0f);
}

TEST_F(AdpcmTest, StereoInterleavedAndPlanar) {
  simple_tables();
  block(kSrc, 0, 0, 0x11);
  block(kSrc + 32, 1000, 0, 0x22);
  decode(448, 2, 1);
  EXPECT_EQ(floats_at(kDst, 6), (std::vector<float>{1.0f, 1002.0f, 2.0f, 1004.0f, 3.0f, 1006.0f}));
  // Float 111 is the right channel's frame 55: 1000 + 56 * 2 = 1112.
  EXPECT_EQ(ldf32(kDst + 4 * 111), 1112.0f);
  decode(448, 2, 0);
  EXPECT_EQ(floats_at(kDst, 2), (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(ldf32(kDst + 4 * 55), 56.0f);
  // Planar output of 112 samples puts the right channel at float 56, half way in.
  EXPECT_EQ(floats_at(kDst + 4 * 56, 2), (std::vector<float>{1002.0f, 1004.0f}));
  // Two blocks per channel, planar: each channel's second block follows its first.
  block(kSrc + 64, 0, 0, 0x00);
  block(kSrc + 96, 0, 0, 0x00);
  // 896 bytes are 224 samples, so each channel's half is 112 floats long and the right one starts
  // at float 112.
  decode(896, 2, 0);
  EXPECT_EQ(ldf32(kDst + 4 * 111), 0.0f);   // left's second block
  EXPECT_EQ(ldf32(kDst + 4 * 112), 1002.0f);  // right's first block
}

// Runs the fill against a voice built in guest memory; by default the voice reports no looping
// bit, and the looping test overrides that.
class AdpcmFillTest : public AdpcmTest {
 protected:
  void SetUp() override {
    AdpcmTest::SetUp();
    st32(kSource + SampleSource::kVoice, kVoice);
    st32(kSource + SampleSource::kBlock, kBlock);
    st32(kVoice + SoundChannel::kData, kRing);
    decode_ = &fake(a::Adpcm_DecodeBlocks, "Decode");
    get_ = &fake(a::SoundChannel_GetStateLocked, "Get").returns(0);
    // The state setter takes one stack argument and removes it itself, so the fake has to pop 4
    // bytes.
    set_ = &fake(a::SoundChannel_SetStateLocked, "Set").pops(4);
  }
  void voice(uint32_t channels, uint32_t ring_bytes, int32_t pos, int32_t wanted) {
    st32(kVoice + SoundChannel::kDataChannels, channels);
    st32(kVoice + SoundChannel::kLength, ring_bytes);
    st32(kSource + AdpcmSource::kPosition, static_cast<uint32_t>(pos));
    st32(kSource + SampleSource::kSourceFrames, static_cast<uint32_t>(wanted));
  }
  void fill() { EXPECT_EQ(call_this(AdpcmSource_Fill, kSource), 0); }
  FakeGuestFunction* decode_ = nullptr;
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
};

// Frames 100 to 119 lie in block 1 (56 to 111) and block 2 (112 to 167). The position ends at 120
// - 3 = 117, which is ring byte 66.
TEST_F(AdpcmFillTest, MidRingDecodesTheCoveringBlocks) {
  voice(1, 3200, 100, 20);  // 5,600 frames
  fill();
  ASSERT_EQ(decode_->count(), 1u);
  const FakeCall& k = decode_->call(0);
  EXPECT_EQ(k.args[0], kRing + 32);          // block 1
  EXPECT_EQ(k.args[1], kBlock - 44 * 4);     // frames 56..99 before the output
  EXPECT_EQ(k.args[2], 448u);                // blocks 1 and 2
  EXPECT_EQ(k.args[3], 1u);
  EXPECT_EQ(k.args[4], 1u);
  EXPECT_EQ(lds32(kSource + AdpcmSource::kPosition), 117);
  EXPECT_EQ(ld32(kVoice + SoundChannel::kPlayPosition), 117u * 128 / 224);
}

TEST_F(AdpcmFillTest, StereoPlayPositionInBytes) {
  voice(2, 3200, 0, 59);
  fill();
  // 59 frames need two blocks for each of the two channels, 224 output bytes apiece.
  EXPECT_EQ(decode_->call(0).args[2], 2u * 2 * 224);
  EXPECT_EQ(lds32(kSource + AdpcmSource::kPosition), 56);
  EXPECT_EQ(ld32(kVoice + SoundChannel::kPlayPosition), 64u);
}

TEST_F(AdpcmFillTest, NonLoopingEndRepeatsTheLastFrame) {
  voice(1, 64, 102, 30);  // 112 frames
  // Ten frames remain from 102 to 111, so output frame 9 is the last decoded one; its value is
  // planted because the decoder is a fake.
  stf32(kBlock + 4 * 9, 42.0f);
  fill();
  ASSERT_EQ(decode_->count(), 1u);
  ASSERT_EQ(set_->count(), 1u);
  EXPECT_EQ(set_->call(0).ecx, kVoice);
  EXPECT_EQ(set_->call(0).args[0], 0x21u);
  for (uint32_t f = 10; f < 30; ++f) ASSERT_EQ(ldf32(kBlock + 4 * f), 42.0f) << f;
  // The frame after the wanted 30 must stay untouched.
  EXPECT_EQ(ld32(kBlock + 4 * 30), 0u);
  EXPECT_EQ(lds32(kSource + AdpcmSource::kPosition), -3);
  EXPECT_EQ(ld32(kVoice + SoundChannel::kPlayPosition), (0xFFFFFFFDu * 128u) / 224u);
}

TEST_F(AdpcmFillTest, LoopingEndWrapsToTheLoopBlock) {
  voice(1, 64, 102, 30);
  st32(kVoice + SoundChannel::kLoopStart, 40);  // 70 frames, down to 56
  get_->returns(SoundChannel::kStateLooping);
  fill();
  ASSERT_EQ(decode_->count(), 2u);
  EXPECT_EQ(decode_->call(1).args[0], kRing + 32);
  // The first decode supplies 10 frames, so the second writes straight after them with no offset;
  // its 20 frames fit in one block.
  EXPECT_EQ(decode_->call(1).args[1], kBlock + 10 * 4);
  EXPECT_EQ(decode_->call(1).args[2], 224u);
  EXPECT_EQ(set_->count(), 0u);
  EXPECT_EQ(lds32(kSource + AdpcmSource::kPosition), 56 + 20 - 3);
}

TEST_F(AdpcmFillTest, LeadPositionsWrapBackIntoTheRing) {
  // A position of 1 becomes -2 only after the step back; -2 at the start decodes past the output.
  voice(1, 3200, 2, 0);
  fill();
  EXPECT_EQ(decode_->count(), 0u);
  EXPECT_EQ(lds32(kSource + AdpcmSource::kPosition), -1);
  voice(1, 3200, -2, 10);
  fill();
  EXPECT_EQ(decode_->call(0).args[0], kRing);
  // Division truncates toward zero, so -2 gives block 0 with offset -2 and moves the destination
  // two frames forward. The position then ends at -2 + 10 - 3 = 5.
  EXPECT_EQ(decode_->call(0).args[1], kBlock + 2 * 4);
  EXPECT_EQ(lds32(kSource + AdpcmSource::kPosition), 5);
  // Still negative after the block: counted from the ring's end.
  voice(1, 3200, -3, 1);
  fill();
  EXPECT_EQ(lds32(kSource + AdpcmSource::kPosition), 5600 - 2 - 3);
}

}  // namespace adpcm_test
