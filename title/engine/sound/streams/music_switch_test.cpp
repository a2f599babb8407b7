/*
 * Drives SoundVoiceEngine_SwitchMusic with a pending request for track 0x33 and checks which
 * channel it stops, keeps or sets up. The stop and request routines are fakes that only record
 * their calls, so a channel that was stopped still reads as music in state 3. Tests place channels
 * with playing(), adjust the request or the fakes, and then call run().
 */
#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/symbols/engine_sound.h"

namespace music_switch_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace s = StreamChannel;
namespace m = SoundMusicRequest;

uint32_t channel(uint32_t i) { return d::StreamChannels + i * s::kSize; }

class MusicSwitchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stop_ = &fake(a::Stream_Stop, "Stop");
    request_ = &fake(a::Stream_Request, "Request").returns(1);
    // The record's first six words in order: pending, track, serial, partner rate, fade-in rate,
    // cross-fade.
    put_words(d::SoundMusicRequest, {1, 0x33, 4, 500, 700, 0});
    for (uint32_t i = 0; i < 2; ++i) st32(channel(i) + s::kIndex, i);
  }
  void playing(uint32_t ch, uint32_t serial, uint32_t id) {
    st8(channel(ch) + s::kMusic, 1);
    // Serial 4 and id 0x33 give 0x433, the token the default request looks for; a channel with
    // another token is stopped.
    st32(channel(ch) + s::kPlayToken, (serial << 8) | id);
    st32(channel(ch) + s::kState, 3);
  }
  void run() { EXPECT_EQ(call_std(SoundVoiceEngine_SwitchMusic), 0); }
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* request_ = nullptr;
};

TEST_F(MusicSwitchTest, NothingPendingDoesNothing) {
  st32(d::SoundMusicRequest, 0);
  run();
  EXPECT_EQ(ld32(d::StreamSerial), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MusicSwitchTest, TheTrackAlreadyPlayingIsKept) {
  playing(0, 4, 0x33);
  st32(d::SoundMusicRequest + m::kCrossFade, 1);
  run();
  EXPECT_EQ(stop_->count(), 0u);
  EXPECT_EQ(request_->count(), 0u);
  uint32_t n = channel(0);
  EXPECT_EQ(ld32(n + s::kFadeRate), 700u);
  EXPECT_EQ(ld32(n + s::kPartnerRate), 500u);
  EXPECT_EQ(ld32(n + s::kFadeDirection), 1u);
  EXPECT_EQ(ld8(n + s::kReleaseAfterWait), 1u);
  EXPECT_EQ(ld8(n + s::kStartsPartner), 1u);
  EXPECT_EQ(ld32(n + s::kStartGate), 1u);
  EXPECT_EQ(ld32(d::SoundMusicRequest), 0u);
  EXPECT_EQ(ld32(d::StreamSerial), 4u);
}

TEST_F(MusicSwitchTest, ARestartStopsTheTrackAndRequestsAChannel) {
  playing(0, 4, 0x33);
  playing(1, 3, 0x10);
  st32(d::SoundMusicRestart, 1);
  // The fake stop leaves channel 0 in state 3, so without the cross-fade channel 1 would wait for
  // it and its gate would stay closed.
  st32(d::SoundMusicRequest + m::kCrossFade, 1);
  run();
  ASSERT_EQ(stop_->count(), 2u);
  EXPECT_EQ(stop_->call(0).args[0], 0u);
  EXPECT_EQ(stop_->call(1).args[0], 1u);
  ASSERT_EQ(request_->count(), 1u);
  EXPECT_EQ(request_->call(0).args[0], 0x33u);
  EXPECT_EQ(request_->call(0).args[1], 0u);
  EXPECT_EQ(request_->call(0).args[2], d::SoundMusicRequestBlock);
  EXPECT_EQ(ld32(d::StreamRestartFlag), 1u);
  EXPECT_EQ(ld8(channel(1) + s::kMusic), 0u) << "a new channel";
  EXPECT_EQ(ld32(channel(1) + s::kStartGate), 1u);
}

TEST_F(MusicSwitchTest, WithoutCrossFadeTheNewTrackWaitsForARunningPartner) {
  // Token 0x310 does not match 0x433, so channel 0 is stopped, yet its state stays 3 and makes it
  // a running partner.
  playing(0, 3, 0x10);
  run();
  EXPECT_EQ(stop_->call(0).args[0], 0u);
  uint32_t n = channel(1);
  EXPECT_EQ(ld8(n + s::kWaitsPartner), 1u);
  EXPECT_EQ(ld8(channel(0) + s::kPartnerFadeOut), 1u);
  EXPECT_EQ(ld32(n + s::kStartGate), 0u) << "the gate stays closed";
  EXPECT_EQ(ld32(d::SoundMusicRequest), 0u);
}

TEST_F(MusicSwitchTest, NoFreeChannelKeepsTheRequestPending) {
  // A failed request returns before pending is cleared, so the next run tries again and gets
  // channel 0.
  request_->returns(0xFFFFFFFF);
  run();
  EXPECT_EQ(ld32(d::SoundMusicRequest), 1u);
  request_->returns(0);
  run();
  EXPECT_EQ(ld32(d::SoundMusicRequest), 0u);
  EXPECT_EQ(ld32(channel(0) + s::kStartGate), 1u) << "the partner (channel 1) is idle";
}

TEST_F(MusicSwitchTest, AChannelOutsideThePairHasNoPartner) {
  request_->returns(3);
  // The word at +12 spans the flag bytes 12 to 15, so a stray write to one of them in channel 4
  // would show.
  st32(channel(4) + s::kPartnerFadeOut, 0x77);
  run();
  EXPECT_EQ(ld32(channel(3) + s::kStartGate), 1u);
  EXPECT_EQ(ld32(channel(4) + s::kPartnerFadeOut), 0x77u);
}

}  // namespace music_switch_test
