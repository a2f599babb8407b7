// The ring-buffer staleness tracker and the host-output timing report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/audio/apu_host.h"
#include "runtime/audio/apu_test_fixture.h"
#include "runtime/core/testing/test_env.h"

namespace {

std::vector<std::string> lines_with(const std::string& out, const std::string& tag) {
  std::vector<std::string> lines;
  for (size_t p = out.find(tag); p != std::string::npos; p = out.find(tag, p + 1))
    lines.push_back(out.substr(p, out.find('\n', p) + 1 - p));
  return lines;
}

// --- the ring tracker ----------------------------------------------------------------------------

// Looping stereo 16-bit voices (4-byte frames: 256 samples to a 1 KB block) over the fixture's
// sample pages.
constexpr uint32_t kLoopingStereo16 = (1u << 30) | (1u << 28) | (1u << 27) | (1u << 25) | (1u << 16);

class ApuRing : public ApuTest {
 protected:
  void SetUp() override {
    ApuTest::SetUp();
    test_setenv("RECOMP_APU_RING", "1");
    restart();
  }
  void TearDown() override {
    test_setenv("RECOMP_APU_RING", nullptr);
    ApuTest::TearDown();
  }
  // Block j of the ring as the title writes it the version-th time: every sample the same
  // value, block 5 always silent.
  void write_block(uint32_t j, uint32_t version) {
    const uint16_t value = j == 5 ? 0 : static_cast<uint16_t>((version * 16 + j + 1) * 64);
    for (uint32_t i = 0; i < 512; ++i) st16(kData + j * 1024 + 2 * i, value);
  }
  // Plays n samples of the voice.
  void play(uint32_t voice, int n) {
    float out[256][2];
    while (n > 0) {
      const int want = n < 256 ? n : 256;
      ASSERT_EQ(voice_fetch(s, voice, out, want), want);
      n -= want;
    }
  }
  std::string report() {
    testing::internal::CaptureStderr();
    for (int f = 0; f < 1500; ++f) apu_ring_frame(s);
    return testing::internal::GetCapturedStderr();
  }
};

// A ring of 8 blocks played once as written, then again after the title rewrote blocks 0, 2
// and 3: the rewritten blocks show the voice changed, the blocks played again unchanged with
// sound are stale (the silent block 5 is not), and the rewritten blocks ahead of playback are the
// title's lead while it lasts.
TEST_F(ApuRing, StaleBlocksAndTheTitlesLead) {
  for (uint32_t j = 0; j < 8; ++j) write_block(j, 0);
  buffer_voice(5, kLoopingStereo16, 2047);
  testing::internal::CaptureStderr();
  play(5, 2048);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "one lap: nothing to compare with";
  for (uint32_t j : {0u, 2u, 3u}) write_block(j, 1);
  testing::internal::CaptureStderr();
  play(5, 2048 + 1);  // the second lap, and the first sample of the third
  const std::vector<std::string> stale = lines_with(testing::internal::GetCapturedStderr(), "[APU-RING]");
  const char* blocks[] = {"1", "4", "6", "7"};
  ASSERT_EQ(stale.size(), 4u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(stale[i].rfind(std::string("[APU-RING] stale v=5 blk=") + blocks[i] + "/8 lap=1 ms=", 0), 0u)
        << stale[i];
  // Leads on entering blocks 1 to 7 and the third lap's block 0: 2 blocks, 1, then none.
  EXPECT_EQ(report(), "[APU-RING] t=1s v=5 bytes=8192 entries=17 stale=4 stale_total=4 lead_min=0 lead_avg=96\n");
  // The next period starts from nothing; a voice without entries is not listed.
  EXPECT_EQ(report(), "");
  // Another ring size is another ring: tracked afresh.
  set_field(5, kVdEnd, 1023);
  set_field(5, kVdPosition, 0);
  play(5, 1024 * 2 + 1);
  EXPECT_EQ(report(), "[APU-RING] t=3s v=5 bytes=4096 entries=9 stale=0 stale_total=0 lead_min=0 lead_avg=0\n");
}

// Both samples of a pair are what is played: a title that rewrote only the left or only the right
// samples of blocks 0, 2 and 3 has changed the ring, and the blocks played again as they were are
// stale.
TEST_F(ApuRing, EitherChannelAloneIsAChange) {
  for (const uint32_t channel : {0u, 1u}) {
    restart();
    for (uint32_t j = 0; j < 8; ++j) write_block(j, 0);
    buffer_voice(5, kLoopingStereo16, 2047);
    play(5, 2048);
    for (uint32_t j : {0u, 2u, 3u})
      for (uint32_t i = 0; i < 256; ++i) st16(kData + j * 1024 + 4 * i + 2 * channel, 0x7000);
    testing::internal::CaptureStderr();
    play(5, 2048 + 1);
    const std::vector<std::string> stale =
        lines_with(testing::internal::GetCapturedStderr(), "[APU-RING] stale");
    ASSERT_EQ(stale.size(), 4u) << "channel " << channel;
    const char* blocks[] = {"1", "4", "6", "7"};
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(stale[i].rfind(std::string("[APU-RING] stale v=5 blk=") + blocks[i] + "/8", 0), 0u)
          << stale[i];
  }
}

// Only looping PCM buffer voices whose ring holds at least 2 KB of frames that divide 1 KB.
TEST_F(ApuRing, WhichVoicesAreTracked) {
  for (uint32_t j = 0; j < 8; ++j) write_block(j, 0);
  struct Case {
    uint32_t voice, format, end;
  };
  const Case cases[] = {
      {1, kLoopingStereo16, 2047},                                       // tracked
      {2, kLoopingStereo16, 255},                                        // a 1 KB ring
      {3, (3u << 30) | (3u << 28) | (1u << 25) | (2u << 16), 2047},      // 12-byte frames
      {4, kLoopingStereo16 & ~(1u << 25), 2047},                         // not looping
      {6, (2u << 30) | (1u << 28) | (1u << 25), 2047},                   // ADPCM
  };
  for (const Case& c : cases) {
    buffer_voice(c.voice, c.format, c.end);
    float out[200][2];
    for (int i = 0; i < 3; ++i) ASSERT_GT(voice_fetch(s, c.voice, out, 200), 0) << c.voice;
  }
  EXPECT_EQ(report(), "[APU-RING] t=1s v=1 bytes=8192 entries=3 stale=0 stale_total=0 lead_min=0 lead_avg=0\n");
}

TEST_F(ApuRing, NothingWithoutTheSwitch) {
  test_setenv("RECOMP_APU_RING", "0");
  restart();
  for (uint32_t j = 0; j < 8; ++j) write_block(j, 0);
  buffer_voice(5, kLoopingStereo16, 2047);
  play(5, 2048);
  for (uint32_t j = 0; j < 8; ++j) write_block(j, j == 0 ? 1 : 0);
  play(5, 2048 + 1);
  EXPECT_EQ(report(), "");
  EXPECT_EQ(s->ring, nullptr);
}

// --- the host-output report ----------------------------------------------------------------------

struct FakeDevice {
  bool active = true;
  uint64_t played = 0;
  int depth = 0;
  bool accept = true;
  int submits = 0;
};
FakeDevice g_device;

class ApuHostReportTest : public ApuTest {
 protected:
  void SetUp() override {
    ApuTest::SetUp();
    test_setenv("RECOMP_AUDIO_HOST", "1");
    restart();
    plug();
  }
  void TearDown() override {
    test_setenv("RECOMP_AUDIO_HOST", nullptr);
    test_setenv("RECOMP_APU_TRACE", nullptr);
    ApuTest::TearDown();
  }
  void plug() {
    g_device = FakeDevice{};
    s->out.queue_active = [] { return g_device.active; };
    s->out.queued_samples = [] { return g_device.depth; };
    s->out.queue_depth = [] { return g_device.depth; };
    s->out.samples_played = [] { return g_device.played; };
    s->out.submit = [](const int16_t*, int) {
      ++g_device.submits;
      return g_device.accept;
    };
    s->out.buffer_samples = 512;
  }
  // A block handed over at t0 + us, with the device's count of samples played and its queue.
  std::string submit(int64_t us, uint64_t played, int depth, bool accepted = true) {
    g_device.played = played;
    g_device.depth = depth;
    testing::internal::CaptureStderr();
    apu_host_report_submit(s, 256, accepted, kT0 + us);
    return testing::internal::GetCapturedStderr();
  }
  std::string pass(int64_t us, bool trapped) {
    testing::internal::CaptureStderr();
    apu_host_report_pass(s, trapped, kT0 + us);
    return testing::internal::GetCapturedStderr();
  }
  static constexpr int64_t kT0 = 10'000'000;
};

// The device should play 48 samples a millisecond from the first hand-over. After an underrun a
// lag more than one buffer above its peak is a starvation; without an underrun the peak follows
// the lag. Refusals, trap spells and the second's figures.
TEST_F(ApuHostReportTest, StarvationRefusalsTrapSpellsAndTheSecond) {
  EXPECT_EQ(submit(0, 0, 256), "[APU] first submit t=10.000000\n");
  EXPECT_EQ(submit(20'000, 0, 256), "");  // lag 960 samples: the peak
  apu_counters().underruns = 1;
  // 40 ms: 1,920 expected, 260 played: a lag of 1,660, 700 samples (14.6 ms) above the peak.
  EXPECT_EQ(submit(40'000, 260, 0), "[AUDIO-HOST] starve wav=768 ms=14.6 queued=0 gap_ms=20.0 trapped=0\n");
  // The lag grows by more than a buffer again, without another underrun: not a starvation.
  EXPECT_EQ(submit(60'000, 620, 0), "");
  EXPECT_EQ(submit(70'000, 1100, 512, false), "[AUDIO-HOST] refused wav=1280 queued=512\n");
  // A 30 ms spell of front-end-trapped passes is long; a 5 ms one is only counted.
  EXPECT_EQ(pass(100'000, true), "");
  EXPECT_EQ(pass(110'000, true), "");
  EXPECT_EQ(pass(130'000, false), "[AUDIO-HOST] trap spell 30.0 ms ending at wav=1280\n");
  EXPECT_EQ(pass(140'000, true), "");
  EXPECT_EQ(pass(145'000, false), "");
  g_device.played = 40'000;
  g_device.depth = 1024;
  EXPECT_EQ(pass(999'999, false), "");
  // The gap since the last hand-over (930 ms) is the second's largest.
  EXPECT_EQ(pass(1'000'000, false),
            "[AUDIO-HOST] wav=1280 played=40000 starves=1 starved_ms=14.6 pending_ms=21.3 deficit=46720 "
            "refused=1 gap_max_ms=930.0 q_min=0 trap_spells=2 trap_long=1 trap_max_ms=30.0 underruns=1\n"
            "[APU] last submit t=10.070000 samples=1280\n");
  // The next second starts from nothing but what has accumulated.
  EXPECT_EQ(pass(2'000'000, false),
            "[AUDIO-HOST] wav=1280 played=40000 starves=0 starved_ms=0.0 pending_ms=21.3 deficit=94720 "
            "refused=0 gap_max_ms=1930.0 q_min=1024 trap_spells=0 trap_long=0 trap_max_ms=0.0 underruns=1\n"
            "[APU] last submit t=10.070000 samples=1280\n");
}

// An underrun that does not leave the device further behind is no starvation, and after a
// second it no longer makes a later lag one.
TEST_F(ApuHostReportTest, AnUnderrunWithoutALagIsNoStarvation) {
  submit(0, 0, 256);
  submit(20'000, 0, 256);  // peak 960
  apu_counters().underruns = 1;
  EXPECT_EQ(submit(30'000, 480, 256), "");  // lag 960
  const std::string later = submit(1'040'000, 48'000, 256);
  EXPECT_EQ(later.find("[AUDIO-HOST] starve "), std::string::npos) << "lag 1,920, but the underrun is over a second old";
  apu_counters().underruns = 2;
  // The peak followed the lag to 1,920; 2,000 is within a buffer of it.
  EXPECT_EQ(submit(1'060'000, 48'880, 256), "");
}

// The report needs its switch (or the APU trace) and a queue-paced output; the APU thread's
// hand-over and passes feed it, and parking forgets it.
TEST_F(ApuHostReportTest, SwitchesOutputAndFeeds) {
  struct Case {
    const char* host;
    const char* trace;
    bool active;
    bool reported;
  };
  const Case cases[] = {
      {"1", nullptr, true, true},
      {nullptr, "1", true, true},
      {"0", nullptr, true, false},
      {"1", nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.host ? c.host : "-") << (c.trace ? c.trace : "-") << c.active);
    test_setenv("RECOMP_AUDIO_HOST", c.host);
    test_setenv("RECOMP_APU_TRACE", c.trace);
    restart();
    plug();
    g_device.active = c.active;
    s->frame_counter = 7;
    testing::internal::CaptureStderr();
    apu_output_frames(s);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.rfind("[APU] first submit t=", 0) == 0, c.reported) << out;
  }
  test_setenv("RECOMP_APU_TRACE", nullptr);
  test_setenv("RECOMP_AUDIO_HOST", "1");
  restart();
  plug();
  // A pass with the front end halted starts a trap spell, which a starvation then reports.
  apu_lock(s->sync);
  apu_reg_set(s, kApuSectl, 0x18);
  apu_reg_set(s, kApuFectl, 0xE0);
  apu_thread_pass(s);
  apu_unlock(s->sync);
  submit(0, 0, 0);
  submit(20'000, 0, 0);
  apu_counters().underruns = 1;
  EXPECT_EQ(submit(40'000, 0, 0), "[AUDIO-HOST] starve wav=768 ms=20.0 queued=0 gap_ms=20.0 trapped=1\n");
  // Parked: forgotten, so that the next hand-over is the first again.
  apu_host_report_reset(s);
  EXPECT_EQ(submit(45'000, 0, 0), "[APU] first submit t=10.045000\n");
}

}  // namespace
