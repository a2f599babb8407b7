/*
 * Drives the channel operations on a channel laid out in guest memory and reads the results back
 * from its fields. The sound lock, the trace print and the source's reset are fakes, while the
 * state, mode, rate and ring calls beneath the operations run for real. A channel counts as live
 * once its state word is not 0, so tests that expect an effect set the state first. Fields are
 * often seeded with a value the operation would not produce, so that a missing write shows up.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_3.h"

namespace channel_controls_test {

namespace a = guest_addr;
namespace d = guest_data;

constexpr uint32_t kCh = 0x620000;
constexpr uint32_t kSource = 0x630000;
constexpr uint32_t kSourceTable = 0x631000;
constexpr uint32_t kSourceReset = 0x120000;
constexpr uint32_t kMixer = 0x512000;
constexpr uint32_t kParams = 0x640000;
constexpr uint32_t kVector = 0x641000;

// Holds one channel, its source object and the guest constants the operations read; set_state
// decides whether the channel is live.
class ChannelControlsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The level ceiling, the factor for send level and pan, and the send value meaning "keep" are
    // read from guest memory, so they must be planted before any operation runs.
    put_floats(d::FloatHundred, {100.0f});
    put_floats(d::FloatHundredth, {0.01f});
    put_floats(d::FloatMinusOne, {-1.0f});
    st32(d::SoundMixerInstance, kMixer);
    // The expected steps are relative to this rate, with 1024 for an equal one: 22050 against
    // 44100 gives 512.
    st32(kMixer + SoundMixer::kOutputRate, 44100);
    fake(a::SoundSystem_Lock, "Lock");
    fake(a::SoundSystem_Unlock, "Unlock");
    empty_ = &fake(a::EmptyFunction, "Empty");
    put_object(kSource, kSourceTable);
    // Rewind and Restart reach the reset through the source's function table, so the fake's
    // address goes into the table's first word.
    st32(kSourceTable, kSourceReset);
    reset_ = &fake(kSourceReset, "SourceReset");
    st32(kCh + SoundChannel::kSource, kSource);
    st32(kCh + SoundChannel::kSampleRate, 22050);
    // A send level that is neither 0 nor the keep value, so keeping it can be told from
    // overwriting it.
    put_floats(kCh + SoundChannel::kSendLevel, {0.25f});
  }
  void set_state(uint32_t s) { st32(kCh + SoundChannel::kState, s); }
  uint32_t state() const { return ld32(kCh + SoundChannel::kState); }
  FakeGuestFunction* empty_ = nullptr;
  FakeGuestFunction* reset_ = nullptr;
};

// Runs each operation on a channel whose state is 0 and on a null pointer, and requires that not
// one byte of the channel changes. The return values checked are the argument bytes each operation
// removes: 4 or 8 for stdcall, 0 for cdecl.
TEST_F(ChannelControlsTest, EveryOperationLeavesAFreeOrMissingChannelAlone) {
  const std::vector<std::function<void(uint32_t)>> ops = {
      [this](uint32_t ch) {
        EXPECT_EQ(call_std(SoundChannel_IsActive, ch), 4);
        EXPECT_EQ(c.g_eax, 0u);
      },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_SetRate, ch, 11025u), 8); },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_SetLevel, ch, 50u), 8); },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_Release, ch), 4); },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_Hold, ch), 4); },
      [this](uint32_t ch) {
        EXPECT_EQ(call_std(SoundChannel_ResumeWithLevel, ch, 0.5f), 8);
        EXPECT_EQ(c.g_eax, 0u);
      },
      [this](uint32_t ch) {
        EXPECT_EQ(call_std(SoundChannel_Stop, ch), 4);
        EXPECT_EQ(c.g_eax, 0u);
      },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_Pause, ch), 4); },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_Resume, ch), 4); },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_Rewind, ch), 0); },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_ClearPlaying, ch), 0); },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_SetPlaying, ch), 0); },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_SetRateDirect, ch, 11025u), 0); },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_SetLevelDirect, ch, 50u), 0); },
      [this](uint32_t ch) {
        EXPECT_EQ(call_std(SoundChannel_GetPosition, ch), 0);
        EXPECT_EQ(c.g_eax, 0u);
      },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_Feed, ch, 0u, 0x650000u, 16u), 0); },
      [this](uint32_t ch) { EXPECT_EQ(call_std(SoundChannel_RestartDirect, ch, 0.5f), 0); },
      [this](uint32_t ch) {
        // ApplyParams calls the mode and rate functions without checking the channel first, so
        // this case also relies on those two leaving a free or null channel alone.
        put_words(kParams, {ch, 1, 2, 3, 4, 5, 6, kVector, 0, 0, 2});
        EXPECT_EQ(call_std(SoundChannel_ApplyParams, kParams), 4);
      },
  };
  guest_fill(kCh, 0x00, 4);
  // With 77 stored, the 0 expected from GetPosition can only come from the check that the channel
  // is live.
  st32(kCh + SoundChannel::kPlayPosition, 77);
  // The snapshot is taken once, before the first operation, so a change made by any of them is
  // caught at the operation that made it.
  std::vector<uint8_t> before(SoundChannel::kSize);
  for (uint32_t i = 0; i < SoundChannel::kSize; ++i) before[i] = static_cast<uint8_t>(ld8(kCh + i));
  for (size_t k = 0; k < ops.size(); ++k) {
    ops[k](kCh);
    ops[k](0);
    for (uint32_t i = 0; i < SoundChannel::kSize; ++i)
      ASSERT_EQ(ld8(kCh + i), before[i]) << "operation " << k << " byte " << i;
  }
  // The source lies outside the compared bytes, so its reset is checked separately.
  EXPECT_EQ(reset_->count(), 0u);
}

TEST_F(ChannelControlsTest, StateChanges) {
  struct Case {
    const char* name;
    std::function<void()> op;
    uint32_t before, after;
  };
  // The cases show the bits at work: 1 active, 2 resumed, 4 playing, 8 looping, 0x20 stop
  // requested. Pause takes only 4 away, resume adds 4 and 2, and restart adds 8 as well. Rewind
  // alone discards the old word, so a pending stop goes too: 0x25 becomes 0x09. Stop leaves the
  // playing bit set and only adds its request.
  const Case cases[] = {
      {"pause", [this] { call_std(SoundChannel_Pause, kCh); }, 0x0F, 0x0B},
      {"clear playing", [this] { call_std(SoundChannel_ClearPlaying, kCh); }, 0x07, 0x03},
      {"resume", [this] { call_std(SoundChannel_Resume, kCh); }, 0x01, 0x07},
      {"resume with level", [this] { call_std(SoundChannel_ResumeWithLevel, kCh, -1.0f); }, 0x09,
       0x0F},
      {"set playing", [this] { call_std(SoundChannel_SetPlaying, kCh); }, 0x01, 0x05},
      {"stop", [this] { call_std(SoundChannel_Stop, kCh); }, 0x05, 0x25},
      {"rewind", [this] { call_std(SoundChannel_Rewind, kCh); }, 0x25, 0x09},
      {"restart", [this] { call_std(SoundChannel_RestartDirect, kCh, -1.0f); }, 0x01, 0x0F},
      {"paused is still active", [this] { call_std(SoundChannel_Pause, kCh); }, 0x41, 0x41},
  };
  for (const Case& k : cases) {
    // Each case starts from its own state word, so the order of the cases does not matter.
    set_state(k.before);
    k.op();
    EXPECT_EQ(state(), k.after) << k.name;
  }
}

TEST_F(ChannelControlsTest, IsActiveReportsOnlyTheActiveBit) {
  // 0x04 and 0x20 are live, since they are not 0, yet they lack the active bit and must report 0.
  for (uint32_t s : {0x01u, 0x05u, 0x0Bu, 0x41u, 0x04u, 0x20u}) {
    set_state(s);
    EXPECT_EQ(call_std(SoundChannel_IsActive, kCh), 4);
    EXPECT_EQ(c.g_eax, s & 1) << s;
  }
}

TEST_F(ChannelControlsTest, LevelsAreClampedToTheCeiling) {
  set_state(1);
  struct Case {
    int32_t level;
    float want;
  };
  // The level travels as an unsigned word and is read back as signed; taken as unsigned, -5 would
  // be a huge number and end at 100 instead of 0.
  const Case cases[] = {{-5, 0.0f}, {0, 0.0f}, {42, 42.0f}, {100, 100.0f}, {150, 100.0f}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_std(SoundChannel_SetLevel, kCh, static_cast<uint32_t>(k.level)), 8);
    EXPECT_EQ(ldf32(kCh + SoundChannel::kLevel), k.want) << k.level;
    // Overwrites the first result, so the second entry point has to store the level itself.
    put_floats(kCh + SoundChannel::kLevel, {-9.0f});
    EXPECT_EQ(call_std(SoundChannel_SetLevelDirect, kCh, static_cast<uint32_t>(k.level)), 0);
    EXPECT_EQ(ldf32(kCh + SoundChannel::kLevel), k.want) << k.level;
  }
}

// Resuming also stores a send level, given in hundredths, unless the argument is exactly -1.
TEST_F(ChannelControlsTest, SendLevelIsScaledUnlessTheKeepValueIsGiven) {
  set_state(1);
  EXPECT_EQ(call_std(SoundChannel_ResumeWithLevel, kCh, 50.0f), 8);
  // The expectation multiplies in double by the float 0.01f, as the operation does; a plain 0.01
  // could round differently.
  EXPECT_EQ(ldf32(kCh + SoundChannel::kSendLevel),
            static_cast<float>(50.0 * static_cast<double>(0.01f)));
  // Restores the seed, so that the next check shows -1 leaving it alone.
  put_floats(kCh + SoundChannel::kSendLevel, {0.25f});
  EXPECT_EQ(call_std(SoundChannel_ResumeWithLevel, kCh, -1.0f), 8);
  EXPECT_EQ(ldf32(kCh + SoundChannel::kSendLevel), 0.25f);
  // A NaN compares unequal to everything, -1 included, so it passes the keep test and is scaled
  // and stored.
  EXPECT_EQ(call_std(SoundChannel_ResumeWithLevel, kCh, std::numeric_limits<float>::quiet_NaN()),
            8);
  EXPECT_TRUE(std::isnan(ldf32(kCh + SoundChannel::kSendLevel))) << "a NaN is not the keep value";
}

// Stop, Resume, ResumeWithLevel and Restart print before they look at the channel, so the print
// appears even for a null pointer. Restart shares the resume text.
TEST_F(ChannelControlsTest, TheTracePrintsComeFirstEvenForAFreeChannel) {
  call_std(SoundChannel_Stop, 0u);
  call_std(SoundChannel_Resume, kCh);
  call_std(SoundChannel_ResumeWithLevel, kCh, 1.0f);
  call_this(SoundChannel_Restart, kCh, 1.0f);
  ASSERT_EQ(empty_->count(), 4u);
  EXPECT_EQ(empty_->call(0).args[0], d::TextTraceChannelStop);
  for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(empty_->call(i).args[0], d::TextTraceChannelResume);
  EXPECT_EQ(call_log().front(), "Empty");
}

TEST_F(ChannelControlsTest, RewindAndRestartGoBackToTheStartOfTheData) {
  set_state(0x05);
  // Position, progress and gain all start away from 0, so each reset is visible.
  put_words(kCh + SoundChannel::kPlayPosition, {500});
  st32(kCh + SoundChannel::kSourceProgress, 9);
  put_floats(kCh + SoundChannel::kGain, {0.5f});
  EXPECT_EQ(call_std(SoundChannel_Rewind, kCh), 0);
  EXPECT_EQ(ld32(kCh + SoundChannel::kPlayPosition), 0u);
  EXPECT_EQ(ld32(kCh + SoundChannel::kSourceProgress), 0u);
  EXPECT_EQ(ldf32(kCh + SoundChannel::kGain), 0.5f) << "rewind keeps the gain";
  ASSERT_EQ(reset_->count(), 1u);
  // The reset must be called on the channel's source, not on the channel.
  EXPECT_EQ(reset_->call(0).ecx, kSource);

  put_words(kCh + SoundChannel::kPlayPosition, {500});
  EXPECT_EQ(call_this(SoundChannel_Restart, kCh, 20.0f), 4);
  EXPECT_EQ(ld32(kCh + SoundChannel::kPlayPosition), 0u);
  // Restart clears the gain, which is where it differs from rewind in the fields checked here.
  EXPECT_EQ(ldf32(kCh + SoundChannel::kGain), 0.0f);
  EXPECT_EQ(reset_->count(), 2u);
  EXPECT_EQ(ldf32(kCh + SoundChannel::kSendLevel),
            static_cast<float>(20.0 * static_cast<double>(0.01f)));
  // Rewind left 0x09; adding playing, resumed and looping (0x0E) makes 0x0F.
  EXPECT_EQ(state(), 0x0Fu);
}

// Follows one parameter block into the channel, then applies it again with another kind to see the
// positional flag change.
TEST_F(ChannelControlsTest, ApplyParamsSetsModePositionDistancesRateLevelAndPan) {
  set_state(1);
  put_floats(kVector, {1.0f, 2.0f, 3.0f});
  put_words(kParams,
            {kCh, 0, 0, 0, 22050, 0xDEAD, static_cast<uint32_t>(-100), kVector, 0xBEEF, 0xF00D, 4});
  // Three consecutive floats: the minimum distance, the maximum distance and the level.
  put_floats(kParams + SoundElementParams::kMinDistance, {5.0f, 40.0f, 250.0f});
  EXPECT_EQ(call_std(SoundChannel_ApplyParams, kParams), 4);
  EXPECT_EQ(ld32(kCh + SoundChannel::kMode), 4u);
  EXPECT_EQ(ld8(kCh + SoundChannel::kPositional), 0u);
  EXPECT_EQ(floats_at(kCh + SoundChannel::kPosition, 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(ldf32(kCh + SoundChannel::kMinDistance), 5.0f);
  EXPECT_EQ(ldf32(kCh + SoundChannel::kMaxDistance), 40.0f);
  EXPECT_EQ(ld32(kCh + SoundChannel::kPlaybackRate), 22050u);
  EXPECT_EQ(ld32(kCh + SoundChannel::kStep), 512u);
  EXPECT_EQ(ldf32(kCh + SoundChannel::kLevel), 100.0f) << "250 clamped";
  // The pan is an integer in hundredths, so -100 becomes about -1.
  EXPECT_EQ(ldf32(kCh + SoundChannel::kSideCosine),
            static_cast<float>(-100.0 * static_cast<double>(0.01f)));
  // Kind 4 left the channel non-positional; kind 2 must switch the flag on.
  st32(kParams + SoundElementParams::kKind, 2);
  EXPECT_EQ(call_std(SoundChannel_ApplyParams, kParams), 4);
  EXPECT_EQ(ld8(kCh + SoundChannel::kPositional), 1u);
}

TEST_F(ChannelControlsTest, HoldReleasePositionAndFeed) {
  set_state(1);
  EXPECT_EQ(call_std(SoundChannel_Hold, kCh), 4);
  EXPECT_EQ(ld8(kCh + SoundChannel::kHeld), 1u);
  EXPECT_EQ(call_std(SoundChannel_Release, kCh), 4);
  EXPECT_EQ(ld8(kCh + SoundChannel::kHeld), 0u);
  st32(kCh + SoundChannel::kPlayPosition, 1234);
  EXPECT_EQ(call_std(SoundChannel_GetPosition, kCh), 0);
  EXPECT_EQ(c.g_eax, 1234u);
  constexpr uint32_t kRing = 0x660000;
  constexpr uint32_t kData = 0x670000;
  // Sets the ring's address and its length of 64 bytes, which are neighbouring words.
  put_words(kCh + SoundChannel::kData, {kRing, 64});
  for (uint32_t i = 0; i < 16; ++i) st8(kData + i, static_cast<uint8_t>(i + 1));
  // Writing 16 bytes at offset 56 leaves room for 8 before the end; source byte 9 therefore lands
  // at the ring's start and byte 16 at offset 7.
  EXPECT_EQ(call_std(SoundChannel_Feed, kCh, 56u, kData, 16u), 0);
  EXPECT_EQ(ld8(kRing + 56), 1u);
  EXPECT_EQ(ld8(kRing + 63), 8u);
  EXPECT_EQ(ld8(kRing), 9u) << "wrapped";
  EXPECT_EQ(ld8(kRing + 7), 16u);
  EXPECT_EQ(call_std(SoundChannel_SetRate, kCh, 44100u), 8);
  // A rate equal to the output rate gives the full step of 1024, and half of it gives 512.
  EXPECT_EQ(ld32(kCh + SoundChannel::kStep), 1024u);
  EXPECT_EQ(call_std(SoundChannel_SetRateDirect, kCh, 22050u), 0);
  EXPECT_EQ(ld32(kCh + SoundChannel::kStep), 512u);
}

}  // namespace channel_controls_test
