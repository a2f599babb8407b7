// The host movie player's thread under Wine on a display: a movie that cannot be opened ends
// cleanly twice in a row, and a small uncompressed movie (written by the test; Wine decodes it
// without codecs of its own) plays to its end with its frames dumped, twice, the second time
// like the first.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/movie_feed.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/video/fmv_player.h"
#include "runtime/video/fmv_player_win32.h"
#include "runtime/video/uncompressed_avi.h"
#include "runtime/video/video_output.h"

namespace {

namespace fs = std::filesystem;

// Waits up to the given seconds for the player to end. The player thread clears its flag last,
// once its dumps are written and everything is released.
::testing::AssertionResult wait_until_idle(int seconds) {
  return wait_until(
      [](std::string& seen) {
        seen = "the player still playing";
        return fmv_host_playing() == 0;
      },
      std::chrono::seconds(seconds));
}

class FmvPlayerWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    movie_feed_reset();
    use(VideoConfig{});
  }
  void TearDown() override {
    EXPECT_TRUE(wait_until_idle(30));
    video_output_destroy(output_);
    movie_feed_reset();
  }
  // A video output with the real player and these settings, in place of the test's current one
  // (whose player has ended).
  void use(const VideoConfig& config) {
    video_output_destroy(output_);
    VideoHostOps ops;
    ops.fmv = fmv_player_host_ops();
    output_ = video_output_create(config, ops);
    video_output_set_current(output_);
  }

  VideoOutput* output_ = nullptr;
};

TEST_F(FmvPlayerWin32Test, AMovieThatCannotBeOpenedEndsCleanlyEachTime) {
  const std::string path = test_temp_path("absent").string() + ".wmv";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    testing::internal::CaptureStderr();
    ASSERT_EQ(fmv_host_start(path.c_str()), 0);
    EXPECT_TRUE(movie_feed_playing());
    EXPECT_TRUE(wait_until_idle(30));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(movie_feed_playing());
    EXPECT_NE(log.find("  [VIDEO] File not found: " + path + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  [VIDEO] could not open " + path + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("CreateDevice failed"), std::string::npos) << log;
  }
}

TEST_F(FmvPlayerWin32Test, ASmallMoviePlaysToItsEndTwiceAlike) {
  const std::string stem = test_temp_path("movie").string();
  const std::string path = stem + ".avi";
  {
    std::ofstream out(path, std::ios::binary);
    ASSERT_TRUE(write_uncompressed_avi(out, 64, 48, 60, 10));
  }
  VideoConfig dumping;
  dumping.movie_dump = stem;
  use(dumping);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::error_code ec;
    fs::remove(stem + ".60.bmp", ec);
    fs::remove(stem + ".80.bmp", ec);
    testing::internal::CaptureStderr();
    ASSERT_EQ(fmv_host_start(path.c_str()), 0);
    EXPECT_TRUE(wait_until_idle(60));
    const std::string log = testing::internal::GetCapturedStderr();
    if (log.find("  [VIDEO] Opened: ") == std::string::npos) {
      fs::remove(path, ec);
      GTEST_SKIP() << "this Wine decodes no movie: " << log;
    }
    EXPECT_NE(log.find("  [VIDEO] Opened: " + path + " (64x48, 6.0s, 10.0 fps)\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("  [VIDEO] finished " + path + " after "), std::string::npos) << log;
    // A machine too loaded for 80 passes in the movie's six seconds (the clock then decodes
    // several samples a pass) writes no dumps; the movie still plays to its end.
    unsigned presented = 0;
    const size_t at = log.find(" after ");
    if (at != std::string::npos) std::sscanf(log.c_str() + at, " after %u presented", &presented);
    if (presented < 80) {
      EXPECT_FALSE(fs::exists(stem + ".80.bmp"));
      continue;
    }
    std::ifstream in(stem + ".60.bmp", std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(b.size(), 54u + 64 * 3 * 48) << log;
    // The decoder hands NV12, whose studio-range codes the player's full-range conversion
    // shows a little dimmer and greyer: red and blue stay far apart.
    const size_t middle = 54 + 24 * 64 * 3;
    const uint8_t* left = &b[middle + 3 * 10];
    const uint8_t* right = &b[middle + 3 * 50];
    EXPECT_GT(left[2], 200) << "red on the left\n" << log;
    EXPECT_LT(left[0], 40);
    EXPECT_GT(right[0], 200) << "blue on the right";
    EXPECT_LT(right[2], 40);
  }
  std::error_code ec;
  fs::remove(path, ec);
  fs::remove(stem + ".60.bmp", ec);
  fs::remove(stem + ".80.bmp", ec);
}

}  // namespace
