/*
 * Exercises the stream channel controls on channel records written straight into guest memory. The
 * voice routines and the engine log are fakes, so a test sees which calls a control makes, in what
 * order and with which voice, and reads the channel fields for the rest. live() gives a channel
 * the three fields that make it count as playing with a started voice. Records keep their values
 * between calls, and several tests build on what an earlier call left behind.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace stream_controls_test {

namespace a = guest_addr;
namespace e = SoundVoiceEngine;
using engine_testing::kEngine;
using engine_testing::kLog;

uint32_t channel(uint32_t i) { return guest_data::StreamChannels + i * StreamChannel::kSize; }

class StreamControlsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    engine_testing::place_engine({{e::kSlotLog, kLog}});
    log_ = &fake(kLog, "Log");
    rate_ = &fake(a::SoundChannel_SetRateDirect, "Rate");
    level_ = &fake(a::SoundChannel_SetLevelDirect, "Level");
    rewind_ = &fake(a::SoundChannel_Rewind, "Rewind");
    set_ = &fake(a::SoundChannel_SetPlaying, "SetPlaying");
    clear_ = &fake(a::SoundChannel_ClearPlaying, "ClearPlaying");
    // Each channel gets its own voice number, so the first argument of a faked call tells which
    // channel it was for: 0x902 is channel 2.
    for (uint32_t i = 0; i < 7; ++i) st32(channel(i) + StreamChannel::kVoice, 0x900 + i);
  }
  // State 3 stands for a playing channel here; the controls only single out 0, 1 and 12.
  void live(uint32_t i) {
    st32(channel(i) + StreamChannel::kState, 3);
    st32(channel(i) + StreamChannel::kRunning, 1);
    st32(channel(i) + StreamChannel::kVoiceStarted, 1);
  }
  FakeGuestFunction* log_ = nullptr;
  FakeGuestFunction* rate_ = nullptr;
  FakeGuestFunction* level_ = nullptr;
  FakeGuestFunction* rewind_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
  FakeGuestFunction* clear_ = nullptr;
};

TEST_F(StreamControlsTest, StopOfAQueuedChannelCancelsItsRequest) {
  st32(channel(3) + StreamChannel::kState, 1);
  st32(channel(3) + StreamChannel::kRequestIndex, 5);
  EXPECT_EQ(call_std(Stream_Stop, 3u), 0);
  // Entry 5 of the 24-byte ring records, state word at +12, set to 13 for cancelled.
  EXPECT_EQ(ld32(guest_data::StreamRequestRing + 5 * 24 + 12), 13u);
  EXPECT_EQ(ld32(channel(3) + StreamChannel::kState), 12u);
  // The queued case returns before the stop request is made.
  EXPECT_EQ(ld32(channel(3) + StreamChannel::kStopRequested), 0u);
}

TEST_F(StreamControlsTest, StopOfAStartedVoiceReleasesTheHoldThenSilencesAndRewinds) {
  uint32_t ch = channel(2);
  live(2);
  st32(ch + StreamChannel::kSampleRate, 22050);
  st8(ch + StreamChannel::kMusic, 1);
  // Held and paused at once: the hold is released first and clears the pause too, which is why
  // SetPlaying appears only once in the call log.
  st32(ch + StreamChannel::kVoicePaused, 1);
  st32(ch + StreamChannel::kStartGate, 1);
  uint32_t slot = guest_data::StreamTransferSlots + 2 * StreamTransferSlot::kSize;
  st32(slot + StreamTransferSlot::kState, 4);
  st32(slot + StreamTransferSlot::kInFlight, 1);
  call_std(Stream_Stop, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Rate", "SetPlaying", "Level", "Rewind"}));
  EXPECT_EQ(rate_->call(0).args[0], 0x902u);
  EXPECT_EQ(rate_->call(0).args[1], 22050u);
  EXPECT_EQ(level_->call(0).args[1], 0u);
  EXPECT_EQ(ld8(ch + StreamChannel::kMusic), 0u);
  EXPECT_EQ(ld32(ch + StreamChannel::kVoicePaused), 0u);
  EXPECT_EQ(ld32(ch + StreamChannel::kVoiceStarted), 0u);
  EXPECT_EQ(ld32(ch + StreamChannel::kStopRequested), 1u);
  EXPECT_EQ(ld32(ch + StreamChannel::kStartGate), 0u);
  EXPECT_EQ(ld32(slot + StreamTransferSlot::kState), 0u);
  EXPECT_EQ(ld32(slot + StreamTransferSlot::kInFlight), 0u);
  // A free channel only gets the stop request.
  clear_calls();
  // Channel 4 was never started, so no voice routine is called; its state stays 0 because only a
  // queued channel is moved to stopped.
  call_std(Stream_Stop, 4u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(channel(4) + StreamChannel::kStopRequested), 1u);
  EXPECT_EQ(ld32(channel(4) + StreamChannel::kState), 0u);
}

TEST_F(StreamControlsTest, MusicLevelsFollowTheSquareLaw) {
  st32(kEngine + e::kSecondaryLevel, 100);
  st32(kEngine + e::kMusicClassLevel, 100);
  st32(kEngine + e::kMusicFader + SoundFader::kLevel, 10000000);
  struct Case { int32_t volume; int32_t fade; uint32_t paused; uint32_t full; int32_t want; };
  // Volume 50 gives 50 x 50 / 100 = 25, while half a fade gives 50, as the fade is applied after
  // the squaring. The last two cases show that a pause silences the channel and that the
  // full-level switch wins over the pause.
  const Case cases[] = {
      {100, 10000000, 0, 0, 100}, {50, 10000000, 0, 0, 25}, {100, 5000000, 0, 0, 50},
      {100, 10000000, 1, 0, 0},   {100, 10000000, 1, 1, 100},
  };
  for (const Case& k : cases) {
    // Clears the recorded calls of the case before, so that call(0) is the one of this case.
    level_->clear();
    st32(kEngine + e::kAllLevelsFull, k.full);
    live(0);
    st32(channel(0) + StreamChannel::kStreamVolume, 100);
    st32(channel(0) + StreamChannel::kVolume, static_cast<uint32_t>(k.volume));
    st32(channel(0) + StreamChannel::kFadeLevel, static_cast<uint32_t>(k.fade));
    st32(channel(0) + StreamChannel::kVoicePaused, k.paused);
    EXPECT_EQ(call_std(Stream_ApplyMusicLevels), 0);
    ASSERT_EQ(level_->count(), 1u);  // channel 1 is not running
    EXPECT_EQ(level_->call(0).args[0], 0x900u);
    EXPECT_EQ(static_cast<int32_t>(level_->call(0).args[1]), k.want) << k.volume << " " << k.fade;
  }
  // The level log every sixty-first update.
  st32(kEngine + e::kDiagMasterLog, 1);
  // From 0 the countdown drops to -1, which logs at once and reloads it with 60. The logged level
  // is 100 because the last case left the full-level switch on.
  st32(guest_data::StreamLevelLogCountdown, 0);
  call_std(Stream_ApplyMusicLevels);
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], guest_data::TextLogStreamLevel);
  EXPECT_EQ(log_->call(0).args[2], 100u);
  EXPECT_EQ(ld32(guest_data::StreamLevelLogCountdown), 60u);
}

TEST_F(StreamControlsTest, PauseTwiceResumeOnce) {
  live(0);
  live(1);
  st8(channel(1) + StreamChannel::kMusic, 1);  // held: not paused itself
  call_std(Stream_PauseMusic);
  call_std(Stream_PauseMusic);
  // Both calls are for channel 0, one per pause; the held channel 1 gets none.
  EXPECT_EQ(clear_->count(), 2u);
  // Two channels silenced in each of two pauses.
  EXPECT_EQ(level_->count(), 4u);
  EXPECT_EQ(ld32(channel(0) + StreamChannel::kVoicePaused), 1u);
  EXPECT_EQ(ld32(channel(1) + StreamChannel::kVoicePaused), 0u);
  EXPECT_EQ(ld32(channel(1) + StreamChannel::kPausedByMusic), 1u);
  call_std(Stream_ResumeMusic);
  // Only channel 0 gets its play bit back. Channel 1 loses its pause mark but stays held.
  ASSERT_EQ(set_->count(), 1u);
  EXPECT_EQ(set_->call(0).args[0], 0x900u);
  EXPECT_EQ(ld32(channel(0) + StreamChannel::kVoicePaused), 0u);
  EXPECT_EQ(ld32(channel(0) + StreamChannel::kPausedByMusic), 0u);
  // The first resume cleared the marks, so this one skips both channels, although they are still
  // live.
  call_std(Stream_ResumeMusic);  // nothing paused any more
  EXPECT_EQ(set_->count(), 1u);
}

TEST_F(StreamControlsTest, StopMusicAndStopAllFreeStoppedChannels) {
  st32(guest_data::SoundMusicRequest, 1);
  for (uint32_t i = 0; i < 7; ++i) {
    st32(channel(i) + StreamChannel::kState, 1);  // queued: the stop makes it 12
    st32(channel(i) + StreamChannel::kRunning, 1);
  }
  call_std(Stream_StopMusic);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ld32(channel(i) + StreamChannel::kState), 0u);
    EXPECT_EQ(ld32(channel(i) + StreamChannel::kRunning), 0u);
    EXPECT_EQ(ld32(channel(i) + StreamChannel::kStopAllMark), 1u);
  }
  // Stream_StopMusic ends with the music pair, so the first bank stream is still queued.
  EXPECT_EQ(ld32(channel(2) + StreamChannel::kState), 1u);
  EXPECT_EQ(ld32(guest_data::SoundMusicRequest), 0u);
  // This also stops channels 0 and 1 again, which are free by now and stay free.
  call_std(Stream_StopAll);
  for (uint32_t i = 2; i < 7; ++i) {
    EXPECT_EQ(ld32(channel(i) + StreamChannel::kState), 0u) << i;
    EXPECT_EQ(ld32(channel(i) + StreamChannel::kStopAllMark), 1u) << i;
  }
  // A channel whose stop is in progress keeps its state.
  live(3);
  call_std(Stream_StopAll);
  EXPECT_EQ(ld32(channel(3) + StreamChannel::kState), 3u);
}

TEST_F(StreamControlsTest, IsActive) {
  struct Case { uint32_t state, running, want; };
  // State 13 counts as active because only 0, 1 and 12 are ruled out, and state 5 without the
  // running flag does not.
  const Case cases[] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 1}, {12, 1, 0}, {13, 1, 1}, {5, 0, 0}};
  for (const Case& k : cases) {
    st32(channel(6) + StreamChannel::kState, k.state);
    st32(channel(6) + StreamChannel::kRunning, k.running);
    EXPECT_EQ(call_std(Stream_IsActive, 6u), 0);
    EXPECT_EQ(c.g_eax, k.want) << k.state;
  }
}

}  // namespace stream_controls_test
