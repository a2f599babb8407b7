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
#include <thread>
#include <vector>

#include "runtime/core/testing/test_env.h"
#include "runtime/video/fmv_player.h"
#include "runtime/video/fmv_player_win32.h"
#include "title/platform/movie_feed.h"

namespace {

namespace fs = std::filesystem;

// Waits up to the given seconds for the player to end.
bool wait_until_idle(int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (fmv_host_playing() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fmv_host_playing() == 0;
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void fourcc(std::vector<uint8_t>& b, const char* c) { b.insert(b.end(), c, c + 4); }
void patch32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An uncompressed AVI of frames of 24-bit pixels, bottom-up as the format stores them: the left
// half red, the right half blue.
std::vector<uint8_t> test_avi(uint32_t w, uint32_t h, uint32_t frames, uint32_t fps) {
  const uint32_t row = (w * 3 + 3) & ~3u, image = row * h;
  std::vector<uint8_t> pixels(image, 0);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &pixels[y * row + 3 * x];
      if (x < w / 2) p[2] = 0xFF; else p[0] = 0xFF;  // B, G, R order
    }
  }
  std::vector<uint8_t> b;
  fourcc(b, "RIFF");
  put32(b, 0);
  fourcc(b, "AVI ");
  fourcc(b, "LIST");
  const size_t hdrl_size = b.size();
  put32(b, 0);
  fourcc(b, "hdrl");
  fourcc(b, "avih");
  put32(b, 56);
  put32(b, 1000000 / fps);
  put32(b, image * fps);
  put32(b, 0);
  put32(b, 0x10);  // has an index
  put32(b, frames);
  put32(b, 0);
  put32(b, 1);
  put32(b, image);
  put32(b, w);
  put32(b, h);
  for (int i = 0; i < 4; ++i) put32(b, 0);
  fourcc(b, "LIST");
  const size_t strl_size = b.size();
  put32(b, 0);
  fourcc(b, "strl");
  fourcc(b, "strh");
  put32(b, 56);
  fourcc(b, "vids");
  put32(b, 0);
  put32(b, 0);
  put16(b, 0);
  put16(b, 0);
  put32(b, 0);
  put32(b, 1);    // scale
  put32(b, fps);  // rate
  put32(b, 0);
  put32(b, frames);
  put32(b, image);
  put32(b, 0xFFFFFFFFu);
  put32(b, 0);
  put16(b, 0);
  put16(b, 0);
  put16(b, w);
  put16(b, h);
  fourcc(b, "strf");
  put32(b, 40);
  put32(b, 40);
  put32(b, w);
  put32(b, h);
  put16(b, 1);
  put16(b, 24);
  put32(b, 0);
  put32(b, image);
  for (int i = 0; i < 4; ++i) put32(b, 0);
  patch32(b, strl_size, static_cast<uint32_t>(b.size() - strl_size - 4));
  patch32(b, hdrl_size, static_cast<uint32_t>(b.size() - hdrl_size - 4));
  fourcc(b, "LIST");
  const size_t movi_size = b.size();
  put32(b, 0);
  const size_t movi = b.size();
  fourcc(b, "movi");
  std::vector<uint32_t> offsets;
  for (uint32_t f = 0; f < frames; ++f) {
    offsets.push_back(static_cast<uint32_t>(b.size() - movi));
    fourcc(b, "00db");
    put32(b, image);
    b.insert(b.end(), pixels.begin(), pixels.end());
  }
  patch32(b, movi_size, static_cast<uint32_t>(b.size() - movi_size - 4));
  fourcc(b, "idx1");
  put32(b, frames * 16);
  for (uint32_t f = 0; f < frames; ++f) {
    fourcc(b, "00db");
    put32(b, 0x10);
    put32(b, offsets[f]);
    put32(b, image);
  }
  patch32(b, 4, static_cast<uint32_t>(b.size() - 8));
  return b;
}

class FmvPlayerWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    fmv_reset_for_test();
    fmv_register_host();
    test_setenv("RECOMP_FMV_DUMP", nullptr);
  }
  void TearDown() override {
    EXPECT_TRUE(wait_until_idle(30));
    fmv_reset_for_test();
  }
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
    const std::vector<uint8_t> avi = test_avi(64, 48, 60, 10);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(avi.data()), static_cast<std::streamsize>(avi.size()));
  }
  test_setenv("RECOMP_FMV_DUMP", stem.c_str());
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
