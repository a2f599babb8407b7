// The ring-buffer staleness tracker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
