/*
 * Runs the output routines on a guest context where the audio library's entry points are fakes,
 * and checks the words left in guest memory, the arguments passed and the order of calls. The base
 * fixture writes the level constants and bin numbers the code reads; a derived one adds a fake
 * device that hands out buffers, for the tests of starting. The six volumes sit in one shared
 * table that later calls overwrite, so the start tests copy them at the moment a buffer receives
 * them.
 */
#include "title/engine/sound/output/platform_output.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace platform_output_test {

// Guest addresses picked for the tests. The mixer and the record are used as memory; the device
// and the stream serve only as handles that must reach the library unchanged.
constexpr uint32_t kMixer = 0x500000;
constexpr uint32_t kRecord = 0x510000;
constexpr uint32_t kDevice = 0x520000;
constexpr uint32_t kStream = 0x530000;

namespace a = guest_addr;

class PlatformOutputTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::SoundBinLevelScale, 2000.0f);
    stf64(guest_data::SoundBinLevelBase, 0.5);
    stf32(guest_data::FloatHundredth, 0.01f);
    // Recognisable bin numbers, 0x40 to 0x45. The routines write only the volume word of a pair,
    // so a changed bin word shows a store at the wrong offset.
    for (uint32_t i = 0; i < 6; ++i) st32(guest_data::SoundMixBinPairs + 8 * i, 0x40 + i);
  }
  // 2000 x log10(0.5), truncated.
  static constexpr int32_t kCommon = -602;
  // Reads the second word of each 8-byte pair, signed because silence is -10000.
  std::vector<int32_t> volumes() const {
    std::vector<int32_t> v;
    for (uint32_t i = 0; i < 6; ++i) v.push_back(lds32(guest_data::SoundMixBinPairs + 8 * i + 4));
    return v;
  }
  // The upper halves of EDX and EAX hold junk because the routine takes DX and AX only; comparing
  // all of EAX with 4 would miss the ADPCM case.
  void fill_format(uint16_t channels, uint16_t bits, uint32_t rate) {
    c.g_ecx = kRecord;
    c.g_edx = 0xABCD0000u | channels;
    c.g_eax = 0x12340000u | bits;
    c.g_esi = rate;
    c.call(kTestReturn, WaveFormat_Fill);
  }
};

TEST_F(PlatformOutputTest, WaveFormatOfPcmAndAdpcm) {
  // PCM: 1 x 16 / 8 = 2 bytes a block, and 2 x 44032 = 88064 bytes a second.
  fill_format(1, 16, 44032);
  EXPECT_EQ(ld16(kRecord + SoundWaveFormat::kTag), 1u);
  EXPECT_EQ(ld16(kRecord + SoundWaveFormat::kChannels), 1u);
  EXPECT_EQ(ld32(kRecord + SoundWaveFormat::kRate), 44032u);
  EXPECT_EQ(ld32(kRecord + SoundWaveFormat::kBytesPerSecond), 88064u);
  EXPECT_EQ(ld16(kRecord + SoundWaveFormat::kBlockAlign), 2u);
  EXPECT_EQ(ld16(kRecord + SoundWaveFormat::kBits), 16u);
  EXPECT_EQ(ld16(kRecord + SoundWaveFormat::kExtraSize), 0u);
  EXPECT_EQ(ld16(kRecord + SoundWaveFormat::kSamplesPerBlock), 0u);
  // ADPCM: 2 x 36 = 72 bytes a block. 72 x 44100 = 3175200, and the shift right by 6 drops the
  // half of 49612.5.
  fill_format(2, 4, 44100);
  EXPECT_EQ(ld16(kRecord + SoundWaveFormat::kTag), 0x69u);
  EXPECT_EQ(ld16(kRecord + SoundWaveFormat::kBlockAlign), 72u);
  EXPECT_EQ(ld32(kRecord + SoundWaveFormat::kBytesPerSecond), 49612u);
  EXPECT_EQ(ld16(kRecord + SoundWaveFormat::kBits), 4u);
  EXPECT_EQ(ld16(kRecord + SoundWaveFormat::kExtraSize), 2u);
  EXPECT_EQ(ld16(kRecord + SoundWaveFormat::kSamplesPerBlock), 64u);
  // Any bit count other than 4 takes the PCM path, so 8 bits works too.
  fill_format(2, 8, 22050);  // (2 x 8) / 8
  EXPECT_EQ(ld16(kRecord + SoundWaveFormat::kBlockAlign), 2u);
  EXPECT_EQ(ld32(kRecord + SoundWaveFormat::kBytesPerSecond), 44100u);
}

TEST_F(PlatformOutputTest, MixBinsOpenExactlyTheFlaggedPairs) {
  c.g_ecx = 0x100;  // flag bytes: only the low byte counts
  c.g_edx = 1;
  // Pushed last to first: flags 4, 3 and 2. The low byte of 0x201 is 1 and opens pair 3, while
  // 0x100 in ECX has a low byte of 0 and leaves pair 0 silent.
  c.push(0u);
  c.push(0x201u);
  c.push(0u);
  c.call(kTestReturn, SoundOutput_BuildMixBins);
  // The routine leaves its three stack words to the caller.
  c.g_esp += 12;
  EXPECT_EQ(c.g_eax, guest_data::SoundOutputMixBins);
  EXPECT_EQ(volumes(), (std::vector<int32_t>{-10000, 0, -10000, 0, -10000, kCommon}));
  EXPECT_EQ(ld32(guest_data::SoundOutputMixBins), 6u);
  EXPECT_EQ(ld32(guest_data::SoundOutputMixBins + 4), guest_data::SoundMixBinPairs);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ld32(guest_data::SoundMixBinPairs + 8 * i), 0x40 + i);
}

// Fakes for the whole start sequence. The creating fakes write their result through the pointer
// argument, as the code reads device and buffers back from those words.
class OutputStartTest : public PlatformOutputTest {
 protected:
  void SetUp() override {
    PlatformOutputTest::SetUp();
    fake(a::Dsound_CreateDevice, "Device").pops(12).does([](GuestContext&, const FakeCall& k) {
      st32(k.args[1], kDevice);
    });
    factor_ = &fake(a::Dsound_DeviceSetFactor, "Factor").pops(12);
    headroom_ = &fake(a::Dsound_DeviceSetMixBinHeadroom, "DeviceHeadroom").pops(12);
    create_ = &fake(a::Dsound_CreateBuffer, "Create").pops(16).does(
        [this](GuestContext&, const FakeCall& k) {
          // The descriptor and the format are locals of the creating routine, so they have to be
          // examined during the call.
          uint32_t desc = k.args[1];
          uint32_t fmt = ld32(desc + SoundBufferDesc::kFormat);
          formats_.push_back(ld32(fmt + SoundWaveFormat::kRate));
          EXPECT_EQ(ld32(desc + SoundBufferDesc::kSize), 24u);
          // The result pointer is the ring's own word in the buffer table, which gives the ring
          // number: 8 bytes into the table is ring 2.
          uint32_t k_index = (k.args[2] - guest_data::SoundOutputBuffers) / 4;
          if (k_index != fail_) st32(k.args[2], 0x600000 + 0x100 * k_index);
        });
    data_ = &fake(a::Dsound_BufferSetData, "Data").pops(12);
    fake(a::Dsound_BufferSetFrequency, "Frequency").pops(8);
    fake(a::Dsound_BufferSetLoopRegion, "Region").pops(12);
    fake(a::Dsound_BufferSetPosition, "Position").pops(8);
    // The next buffer's set-up rewrites the same pair table, so the volumes are copied now; read
    // after the start, they would show ring 4 five times.
    bins_ = &fake(a::Dsound_BufferSetMixBins, "Bins").pops(8).does(
        [this](GuestContext&, const FakeCall&) { bin_volumes_.push_back(volumes()); });
    fake(a::Dsound_BufferSetHeadroom, "Headroom").pops(8);
    fake(a::Dsound_BufferSetVolume, "Volume").pops(8);
    play_ = &fake(a::Dsound_BufferPlay, "Play").pops(16);
    sync_ = &fake(a::Dsound_DeviceSynchPlayback, "Sync").pops(4);
  }
  // Ring whose buffer is not created; 99 matches none of the rings 0 to 4.
  uint32_t fail_ = 99;
  std::vector<uint32_t> formats_;
  std::vector<std::vector<int32_t>> bin_volumes_;
  FakeGuestFunction *factor_, *headroom_, *create_, *data_, *bins_, *play_, *sync_;
};

TEST_F(OutputStartTest, StartsFiveBuffersOverTheRingsAndStartsThemTogether) {
  // A non-zero cursor and filled rings make the reset and the clearing visible.
  st32(kMixer + SoundMixer::kWriteCursor, 0x222);
  guest_fill(guest_data::SoundOutputRings, 0x77, 5 * 0x2000);
  EXPECT_EQ(call_this(SoundMixer_StartOutput, kMixer), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(factor_->call(0).args[0], kDevice);
  EXPECT_EQ(factor_->call(0).arg_f32(1), 1.0f);
  std::vector<uint32_t> bins;
  for (const auto& k : headroom_->calls()) bins.push_back(k.args[1]);
  EXPECT_EQ(bins, (std::vector<uint32_t>{0, 1, 4, 5, 2, 3}));
  // The format carries 44032; the 44,100 Hz rate is set by a separate call after creation.
  EXPECT_EQ(formats_, (std::vector<uint32_t>(5, 44032)));
  ASSERT_EQ(data_->count(), 5u);
  for (uint32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(data_->call(k).args[1], guest_data::SoundOutputRings + 0x2000 * k);
    EXPECT_EQ(data_->call(k).args[2], 8192u);
    // For ring 1 this gives -10000, 0, -10000, -10000, -10000, -602: one open speaker pair and the
    // common level last.
    std::vector<int32_t> want(5, -10000);
    want[k] = 0;
    want.push_back(kCommon);
    EXPECT_EQ(bin_volumes_[k], want) << k;
    EXPECT_EQ(std::vector<uint32_t>(play_->call(k).args, play_->call(k).args + 4),
              (std::vector<uint32_t>{0x600000 + 0x100 * k, 0, 0, 5}));
  }
  // The first word of ring 0 and the last word of ring 4 bound the cleared range.
  EXPECT_EQ(ld32(guest_data::SoundOutputRings), 0u);
  EXPECT_EQ(ld32(guest_data::SoundOutputRings + 5 * 0x2000 - 4), 0u);
  // The buffers are played held, so the synchronised start has to follow the last play call.
  EXPECT_EQ(call_log().back(), "Sync");
  EXPECT_EQ(ld32(kMixer + SoundMixer::kRunning), 1u);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kWriteCursor), 0u);
  // A second start changes nothing.
  clear_calls();
  // A cursor that survives shows that a running mixer is not rewound.
  st32(kMixer + SoundMixer::kWriteCursor, 0x10);
  EXPECT_EQ(call_this(SoundMixer_StartOutput, kMixer), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kMixer + SoundMixer::kWriteCursor), 0x10u);
}

TEST_F(OutputStartTest, ABufferThatWasNotCreatedIsLeftAloneButStillPlayed) {
  // The create fake leaves word 2 unwritten, so the set-up that depends on a buffer is skipped for
  // ring 2 and runs four times.
  fail_ = 2;
  guest_fill(guest_data::SoundOutputRings + 2 * 0x2000, 0x77, 0x2000);
  call_this(SoundMixer_StartOutput, kMixer);
  EXPECT_EQ(data_->count(), 4u);
  EXPECT_EQ(bins_->count(), 4u);
  EXPECT_EQ(ld32(guest_data::SoundOutputRings + 2 * 0x2000), 0x77777777u);  // not cleared
  ASSERT_EQ(play_->count(), 5u);
  EXPECT_EQ(play_->call(2).args[0], 0u);
}

TEST_F(PlatformOutputTest, StopStopsAndReleasesTheBuffersAndKeepsTheDevice) {
  auto& stop = fake(a::Dsound_BufferStop, "Stop").pops(4);
  auto& release = fake(a::Dsound_Release, "Release").pops(4);
  // The empty word 1 is skipped, so the second stop call belongs to word 2 (0x33) and the fourth
  // release to word 4 (0x55).
  put_words(guest_data::SoundOutputBuffers, {0x11, 0, 0x33, 0x44, 0x55});
  st32(guest_data::SoundOutputDevice, kDevice);
  EXPECT_EQ(call_this(SoundMixer_StopOutput, kMixer), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stop", "Release", "Stop", "Release", "Stop",
                                                  "Release", "Stop", "Release"}));
  EXPECT_EQ(stop.call(1).args[0], 0x33u);
  EXPECT_EQ(release.call(3).args[0], 0x55u);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(ld32(guest_data::SoundOutputBuffers + 4 * k), 0u);
  EXPECT_EQ(ld32(guest_data::SoundOutputDevice), kDevice);
}

TEST_F(PlatformOutputTest, RenderMixesIntoTheRingsAtTheWriteCursor) {
  // Five ring addresses make 20 bytes of stack arguments; the mixer itself travels in ECX.
  auto& mix = fake(a::SoundMixer_MixOutput, "Mix").pops(20);
  st32(kMixer + SoundMixer::kWriteCursor, 0x100);
  EXPECT_EQ(call_this(SoundMixer_Render, kMixer), 0);
  ASSERT_EQ(mix.count(), 1u);
  EXPECT_EQ(mix.call(0).ecx, kMixer);
  for (uint32_t k = 0; k < 5; ++k)
    EXPECT_EQ(mix.call(0).args[k], guest_data::SoundOutputRings + 0x2000 * k + 0x100);
}

TEST_F(PlatformOutputTest, MovieAudioGoesToEverySpeaker) {
  auto& bins = fake(a::Dsound_StreamSetMixBins, "Bins").pops(8);
  auto& headroom = fake(a::Dsound_StreamSetHeadroom, "Headroom").pops(8);
  auto& volume = fake(a::Dsound_StreamSetVolume, "Volume").pops(8);
  // A null stream returns before the pair table or the library is touched.
  c.push(0u);
  c.call(kTestReturn, SoundMovieAudio_Route);
  c.g_esp += 4;
  EXPECT_TRUE(call_log().empty());
  c.push(kStream);
  c.call(kTestReturn, SoundMovieAudio_Route);
  c.g_esp += 4;
  // Level 0 is full volume, so all five speaker pairs are open, unlike an output buffer with its
  // single one.
  EXPECT_EQ(volumes(), (std::vector<int32_t>{0, 0, 0, 0, 0, kCommon}));
  EXPECT_EQ(bins.call(0).args[0], kStream);
  EXPECT_EQ(bins.call(0).args[1], guest_data::SoundOutputMixBins);
  EXPECT_EQ(headroom.call(0).args[1], 900u);
  EXPECT_EQ(volume.call(0).args[1], 0u);
}

TEST_F(PlatformOutputTest, MovieVolumeFollowsTheLogarithmOfThePercentage) {
  auto& volume = fake(a::Dsound_StreamSetVolume, "Volume").pops(8);
  // The expected value widens the float 0.01 to double just as the code does, so both sides start
  // from the same slightly inexact factor.
  const int32_t at50 = static_cast<int32_t>(2000.0 * std::log10(50 * static_cast<double>(0.01f)));
  const int32_t at1 = static_cast<int32_t>(2000.0 * std::log10(1 * static_cast<double>(0.01f)));
  // Both limits are covered from either side; 0 and below must not reach the logarithm, which has
  // no finite value there.
  const struct { int32_t percent, want; } cases[] = {
      {0, -10000}, {-5, -10000}, {100, 0}, {150, 0}, {50, at50}, {1, at1}};
  EXPECT_EQ(at50, -602);
  for (const auto& k : cases) {
    // Clearing makes call 0 the call of this case.
    volume.clear();
    // The percentage goes first, so that the stream ends up as argument 0.
    c.push(static_cast<uint32_t>(k.percent));
    c.push(kStream);
    c.call(kTestReturn, SoundMovieAudio_SetVolume);
    c.g_esp += 8;
    ASSERT_EQ(volume.count(), 1u);
    EXPECT_EQ(static_cast<int32_t>(volume.call(0).args[1]), k.want) << k.percent;
  }
  volume.clear();
  c.push(50u);
  c.push(0u);
  c.call(kTestReturn, SoundMovieAudio_SetVolume);
  c.g_esp += 8;
  EXPECT_EQ(volume.count(), 0u);
}

}  // namespace platform_output_test
