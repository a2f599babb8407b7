/*
 * Checks how SoundMusic_Request turns its arguments into the pending record at
 * guest_data::SoundMusicRequest. The tests call the guest routine through request() and read the
 * record back, with the fader's rate routine and the engine log replaced by fakes. The record
 * outlives a call, so a test can make two requests and see what the second one changes.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace music_request_test {

namespace a = guest_addr;
namespace r = SoundMusicRequest;
using engine_testing::kEngine;
using engine_testing::kLog;

constexpr uint32_t kBlock = 0x560000;

class MusicRequestTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    engine_testing::place_engine({{SoundVoiceEngine::kSlotLog, kLog}});
    log_ = &fake(kLog, "Log");
    // The rate for a time, as the fader's routine gives it: 10,000,000 / (clamp(t, 1, 100) x 100).
    fake(a::SoundFader_RateForTime, "RateForTime")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) {
          int32_t t = static_cast<int32_t>(k.args[0]);
          t = t < 1 ? 1 : (t > 100 ? 100 : t);
          g.g_eax = static_cast<uint32_t>(10000000 / (t * 100));
        });
    // Each of the 104 words (416 bytes) gets its own value, so a short or shifted copy shows at
    // the word where it goes wrong.
    for (uint32_t i = 0; i < 104; ++i) st32(kBlock + 4 * i, 0x1000 + i);
  }
  // 0x77 is the serial; fa ends up as the partner's fade-out rate and fb as the fade-in rate.
  void request(uint32_t number, int32_t fa, int32_t fb, uint32_t cross, uint32_t restart) {
    EXPECT_EQ(call_std(SoundMusic_Request, number, 0x77u, static_cast<uint32_t>(fa),
                       static_cast<uint32_t>(fb), cross, kBlock, restart),
              0);
  }
  FakeGuestFunction* log_ = nullptr;
};

TEST_F(MusicRequestTest, RecordsTheRequestWithClampedFades) {
  request(9, -5, 400, 1, 0);
  uint32_t q = guest_data::SoundMusicRequest;
  EXPECT_EQ(ld32(q + r::kPending), 1u);
  EXPECT_EQ(ld32(q + r::kTrack), 9u);
  EXPECT_EQ(ld32(q + r::kSerial), 0x77u);
  // -5 is raised to 1, giving 100,000, and 400 is cut to 100, giving 1,000.
  EXPECT_EQ(lds32(q + r::kPartnerRate), 10000000 / 100);
  EXPECT_EQ(lds32(q + r::kFadeInRate), 10000000 / 10000);
  EXPECT_EQ(ld32(q + r::kCrossFade), 1u);
  for (uint32_t i = 0; i < 104; ++i) ASSERT_EQ(ld32(q + r::kParams + 4 * i), 0x1000 + i);
  EXPECT_EQ(ld32(q + r::kRestart), 0u);
  EXPECT_EQ(log_->count(), 0u);
}

TEST_F(MusicRequestTest, TheSameTrackAgainOnlyWithARestart) {
  request(9, 10, 10, 0, 0);
  st32(guest_data::SoundMusicRequest + r::kPending, 0);  // served
  // Without a restart the repeat leaves the record alone: the rate stays 10,000,000 / (10 x 100) =
  // 10,000, not the 5,000 that a time of 20 gives.
  request(9, 20, 20, 0, 0);
  EXPECT_EQ(ld32(guest_data::SoundMusicRequest + r::kPending), 0u);
  EXPECT_EQ(lds32(guest_data::SoundMusicRequest + r::kPartnerRate), 10000);
  request(9, 20, 20, 0, 1);
  EXPECT_EQ(ld32(guest_data::SoundMusicRequest + r::kPending), 1u);
  EXPECT_EQ(lds32(guest_data::SoundMusicRequest + r::kPartnerRate), 5000);
  EXPECT_EQ(ld32(guest_data::SoundMusicRequest + r::kRestart), 1u);
}

TEST_F(MusicRequestTest, DiagnosticsLogTheRepeatAndTheRequest) {
  st32(kEngine + SoundVoiceEngine::kDiagFadeLog, 1);
  request(4, 30, 200, 0, 5);
  ASSERT_EQ(log_->count(), 1u);
  const FakeCall& k = log_->call(0);
  EXPECT_EQ(k.args[0], kEngine);
  EXPECT_EQ(k.args[1], guest_data::TextLogMusicRequest);
  // The 200 passed in is logged as 150, a limit apart from the 100 used for the rate.
  EXPECT_EQ(k.args[2], 150u);  // b, clamped
  EXPECT_EQ(k.args[3], 30u);   // a
  EXPECT_EQ(k.args[4], guest_data::TextWordOff);
  EXPECT_EQ(k.args[5], 4u);
  EXPECT_EQ(k.args[6], 0x77u);
  EXPECT_EQ(k.args[7], guest_data::TextWordOn);
  // Repeating track 4 adds two lines, the repeat notice and then the request, so the count goes
  // from 1 to 3.
  request(4, 30, 200, 1, 0);
  ASSERT_EQ(log_->count(), 3u);
  EXPECT_EQ(log_->call(1).args[1], guest_data::TextLogMusicRepeated);
  EXPECT_EQ(log_->call(2).args[4], guest_data::TextWordOn);
}

}  // namespace music_request_test
