// The host movie player's portable half: the playing flag as the kernel's hooks use it, the frame
// clock over a fake sample source, the colour conversions against known pixels and the reader's
// strides, the player loop over fake host services, and the dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/movie_feed.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/video/fmv_player.h"
#include "runtime/video/video_output.h"

namespace {

// Gives each test a fresh current output and a reset movie feed. No player thread runs here: tests
// install a start_thread that merely reports a result, so the playing flag stays set until the
// test clears it or the output goes.
class FmvPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    movie_feed_reset();
    output_ = video_output_create(VideoConfig{}, VideoHostOps{});
    video_output_set_current(output_);
  }
  void TearDown() override {
    video_output_destroy(output_);
    movie_feed_reset();
  }
  FmvHostOps& fmv_ops() { return output_->fmv.ops; }

  VideoOutput* output_ = nullptr;
};

// Without a video output no movie starts.
TEST(FmvPlayerAlone, NothingPlaysWithoutAnOutput) {
  // The path itself is acceptable, so the refusal can come from the missing output alone.
  EXPECT_EQ(fmv_host_start("C:\\game\\intro.wmv"), -1);
  EXPECT_EQ(fmv_host_playing(), 0);
  EXPECT_STREQ(fmv_path(), "");
}

// Kept outside the test because start_thread is a plain function pointer, and a lambda converts to
// one only without captures.
int s_threads = 0;
bool s_thread_ok = true;

TEST_F(FmvPlayerTest, OneMovieAtATimeAndNeverAPathThatDoesNotFit) {
  fmv_ops().start_thread = [](VideoOutput*) {
    ++s_threads;
    return s_thread_ok;
  };
  // ASCII, so 260 bytes are also 260 units, one past the limit.
  const std::string over(260, 'a');
  testing::internal::CaptureStderr();
  EXPECT_EQ(fmv_host_start(""), -1);
  EXPECT_EQ(fmv_host_start(nullptr), -1);
  EXPECT_EQ(fmv_host_start(over.c_str()), -1) << "260 characters";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [VIDEO] " + over + " is not played: its path passes 259 characters\n")
      << "the path refused is told";
  // All three refusals come before the playing flag is claimed, so neither the thread service nor
  // the feed saw them.
  EXPECT_EQ(s_threads, 0);
  EXPECT_FALSE(movie_feed_playing());

  // 8 characters of folder, 247 of name and 4 of extension make 259, the longest path accepted.
  const std::string longest = "C:\\game\\" + std::string(kFmvPathChars - 12, 'm') + ".wmv";
  ASSERT_EQ(longest.size(), kFmvPathChars);
  EXPECT_EQ(fmv_host_start(longest.c_str()), 0);
  EXPECT_EQ(fmv_path(), longest);
  EXPECT_EQ(fmv_host_playing(), 1);
  EXPECT_TRUE(movie_feed_playing()) << "the stand-ins wait while the player runs";
  // The playing flag is tested before the path is copied, which is why the first movie's path and
  // the thread count are unchanged below.
  EXPECT_EQ(fmv_host_start("C:\\game\\second.wmv"), -1) << "a second movie starts nothing";
  EXPECT_EQ(fmv_path(), longest);
  EXPECT_EQ(s_threads, 1);

  fmv_playing_clear();
  EXPECT_EQ(fmv_host_playing(), 0);
  EXPECT_FALSE(movie_feed_playing());
  s_thread_ok = false;
  // The fake service now reports failure after the flag and feed were set, so this checks that
  // both are taken back.
  EXPECT_EQ(fmv_host_start("C:\\game\\third.wmv"), -1);
  EXPECT_EQ(fmv_host_playing(), 0) << "a thread that could not start";
  EXPECT_FALSE(movie_feed_playing()) << "the stand-ins never wait on a player that failed";
  // The longest path and the third movie each marked the feed as playing, the latter before its
  // thread failed. The refused second movie never got that far.
  EXPECT_EQ(movie_feed_started(), 2u);
  // The variable outlives the test, so its starting value is put back.
  s_thread_ok = true;
}

// The longest path is counted in characters, as the system counts them, not in the bytes of its
// UTF-8 text: 259 of them, Japanese and an emoji (two units) among them, are 751 bytes.
TEST_F(FmvPlayerTest, APathOfAnyCharactersIsCountedInCharacters) {
  fmv_ops().start_thread = [](VideoOutput*) { return true; };
  std::string longest = "C:\\game\\";
  // 8 units of folder, 245 letters of one unit each, 2 for the emoji and 4 of extension give 259.
  for (int i = 0; i < 245; ++i) longest += "ゲ";
  longest += "😀.wmv";
  ASSERT_EQ(host_path_units(longest.c_str()), kFmvPathChars);
  // substr(8) drops the folder, and one more letter goes in behind it: one unit too many.
  EXPECT_EQ(fmv_host_start(("C:\\game\\ゲ" + longest.substr(8)).c_str()), -1)
      << "260 characters";
  EXPECT_EQ(fmv_host_start(longest.c_str()), 0);
  EXPECT_EQ(fmv_path(), longest);
  fmv_playing_clear();
}

TEST(FmvClockTest, FrameAndMovieTimesFromTheStream) {
  // The NTSC rate is kept as an exact ratio rather than rounded to 1/30.
  EXPECT_DOUBLE_EQ(fmv_frame_duration(true, 30000, 1001), 1001.0 / 30000);
  EXPECT_DOUBLE_EQ(fmv_frame_duration(true, 25, 1), 0.04);
  EXPECT_DOUBLE_EQ(fmv_frame_duration(false, 25, 1), 1.0 / 30);
  EXPECT_DOUBLE_EQ(fmv_frame_duration(true, 0, 1), 1.0 / 30) << "a zero rate never stalls";
  EXPECT_DOUBLE_EQ(fmv_frame_duration(true, 25, 0), 1.0 / 30) << "a zero time never spins";
  EXPECT_DOUBLE_EQ(fmv_duration_seconds(true, 123456789), 12.3456789);
  EXPECT_DOUBLE_EQ(fmv_duration_seconds(false, 5), 60.0);
  EXPECT_DOUBLE_EQ(fmv_elapsed_seconds(1016, 1000), 0.016) << "a pass shorter than a second counts";
}

// A sample source that counts calls instead of decoding. Its context is the object itself, so the
// reader, and the clock it points to, must outlive the source made from it.
struct FakeReader {
  int reads = 0, uploads = 0;
  int frames = 1000;  // samples before the end of the stream
  FmvClock* clock = nullptr;
  FmvSampleSource source() {
    FmvSampleSource s;
    s.context = this;
    s.read_frame = [](void* c) {
      auto* r = static_cast<FakeReader*>(c);
      // The end is reported without counting a read, so reads never passes frames.
      if (r->reads >= r->frames) return -1;
      ++r->reads;
      // The clock uploads nothing until this is set, and setting it is the reader's part of the
      // contract.
      r->clock->frame_ready = true;
      return 1;
    };
    s.upload = [](void* c) { ++static_cast<FakeReader*>(c)->uploads; };
    return s;
  }
};

TEST(FmvClockTest, PlaybackAdvancesByFractionsOfASecond) {
  FmvClock c;
  FakeReader r;
  r.clock = &c;
  // next_frame_time starts at 0 and a due time equal to the clock counts as due, so a step of zero
  // still reads one sample.
  EXPECT_EQ(fmv_advance(c, 0.0, r.source()), 1) << "the first sample is due at once";
  EXPECT_EQ(r.reads, 1);
  for (int pass = 0; pass < 60; ++pass) fmv_advance(c, 0.016, r.source());
  // 0.96 s at 30 frames a second: samples 0 to 28 are due.
  EXPECT_EQ(r.reads, 29);
  // One upload for the first call and one for each of the 60 passes: the ready frame is uploaded
  // again even when no sample was due.
  EXPECT_EQ(r.uploads, 61);
}

TEST(FmvClockTest, ALatePlayerDecodesSeveralSamplesToCatchUp) {
  FmvClock c;
  FakeReader r;
  r.clock = &c;
  EXPECT_EQ(fmv_advance(c, 0.1, r.source()), 1);
  EXPECT_EQ(r.reads, 4);  // due at 0, 1/30, 2/30 and 3/30
  EXPECT_EQ(fmv_advance(c, 0.05, r.source()), 1);
  EXPECT_EQ(r.reads, 5);  // 4/30 is due at 0.1333; 5/30 at 0.1667 is not yet
  // Compared with a tolerance because the due time is a sum of five rounded additions.
  EXPECT_NEAR(c.next_frame_time, 5.0 / 30, 1e-12);
}

TEST(FmvClockTest, TheEndOfTheStreamEndsPlayback) {
  FmvClock c;
  FakeReader r;
  r.clock = &c;
  r.frames = 2;
  // At 0.05 s both samples are consumed, due at 0 and at 1/30. The third falls due at 2/30, within
  // the next step to 0.1 s, and meets the end.
  EXPECT_EQ(fmv_advance(c, 0.05, r.source()), 1);
  EXPECT_EQ(fmv_advance(c, 0.05, r.source()), -1);
  EXPECT_TRUE(c.end_of_stream);
  // This answer comes from the recorded end, without asking the reader again.
  EXPECT_EQ(fmv_advance(c, 0.05, r.source()), -1);
  EXPECT_EQ(r.reads, 2);
  FmvClock none;
  EXPECT_EQ(fmv_advance(none, 0.05, FmvSampleSource{}), -1) << "no reader";
}

TEST(FmvClockTest, NoFrameYetAnswersZero) {
  FmvClock c;
  FmvSampleSource s;
  // The reader never sets frame_ready, so the missing upload callback is not reached either.
  s.read_frame = [](void*) { return 0; };
  EXPECT_EQ(fmv_advance(c, 0.01, s), 0);
}

TEST(FmvPowerOfTwo, SmallestPowerAtOrAbove) {
  // Covers zero, exact powers, which must not be doubled, and picture sizes that fall between two
  // powers.
  const uint32_t cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {480, 512}, {640, 1024}, {1024, 1024}};
  for (const auto& c : cases) EXPECT_EQ(next_power_of_two(c[0]), c[1]) << c[0];
}

// Black, white and grey, and the full-range BT.601 codes of the primaries, which this integer
// approximation brings within a few steps of pure red, green and blue.
TEST(FmvColour, YuvPixelsMatchTheirColours) {
  const struct {
    int y, u, v;
    uint32_t rgb;
  } cases[] = {
      {0, 128, 128, 0xFF000000}, {255, 128, 128, 0xFFFFFFFF}, {128, 128, 128, 0xFF808080},
      {76, 85, 255, 0xFFFA0201}, {150, 44, 21, 0xFF03FE04},   {29, 255, 107, 0xFF0002F8},
  };
  for (const auto& c : cases) {
    // The expected values carry the downward rounding of the shifts. For (150, 44, 21) the terms
    // are -147, -104 and -146, giving 3, 254 and 4, that is 0x03FE04.
    EXPECT_EQ(fmv_yuv_pixel(c.y, c.u, c.v), c.rgb) << c.y << "," << c.u << "," << c.v;
  }
}

// A 4 x 2 picture with a stride of 8 and padded luma rows: the chroma plane is found after the
// rows the buffer holds.
TEST(FmvColour, Nv12HonoursTheStrideAndThePaddedLumaPlane) {
  const uint32_t stride = 8;
  // The 0xEE filler would show up in the pixels if padding were read. 48 bytes at stride 8 are 6
  // rows, of which two thirds, 4, count as luma, so the chroma is expected at byte 32.
  std::vector<uint8_t> b(stride * 4 * 3 / 2, 0xEE);  // luma padded to 4 rows
  const uint8_t luma[2][4] = {{0, 255, 128, 76}, {29, 150, 255, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) b[y * stride + x] = luma[y][x];
  const size_t chroma = 4 * stride;
  // The first pair is neutral, for columns 0 and 1; the second is strongly red, for columns 2 and
  // 3.
  b[chroma + 0] = 128, b[chroma + 1] = 128, b[chroma + 2] = 85, b[chroma + 3] = 255;
  std::vector<uint32_t> frame(8, 0);
  ASSERT_TRUE(fmv_convert_nv12({b.data(), b.size(), stride}, 4, 2, frame.data()));
  EXPECT_EQ(frame[0], 0xFF000000u);
  EXPECT_EQ(frame[1], 0xFFFFFFFFu);
  EXPECT_EQ(frame[3], 0xFFFA0201u);
  EXPECT_EQ(frame[4], fmv_yuv_pixel(29, 128, 128)) << "row 1 shares the chroma row";
  EXPECT_EQ(frame[6], fmv_yuv_pixel(255, 85, 255));
}

// The frame pixel by pixel through fmv_yuv_pixel: what the row conversion must give.
std::vector<uint32_t> nv12_reference(const std::vector<uint8_t>& b, uint32_t stride,
                                     uint32_t width, uint32_t height, size_t chroma) {
  // The caller passes the chroma offset instead of having it worked out here, so a wrongly located
  // plane in the conversion shows as a mismatch too.
  std::vector<uint32_t> want(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* uv = &b[chroma + (y / 2) * stride + (x & ~1u)];
      want[size_t{y} * width + x] = fmv_yuv_pixel(b[y * stride + x], uv[0], uv[1]);
    }
  }
  return want;
}

// Every (u, v) pair with luma values that reach both clamps, through the wide rows: 512 pixels a
// row, chroma row r holds u = r and v = the pair's index.
TEST(FmvColour, Nv12RowsMatchThePixelFormulaForEveryChromaPair) {
  // 512 is a multiple of 16, so no pixel takes the scalar tail. 256 chroma rows of 256 pairs cover
  // all 65536 combinations.
  constexpr uint32_t kW = 512, kH = 512;
  std::vector<uint8_t> b(kW * kH * 3 / 2);
  std::vector<uint32_t> frame(kW * kH);
  // Each pass shifts the luma pattern by 67, so the same chroma pairs meet other brightness
  // values.
  for (uint32_t pass = 0; pass < 4; ++pass) {
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x) b[y * kW + x] = static_cast<uint8_t>(x * 3 + y * 5 + pass * 67);
    for (uint32_t r = 0; r < kH / 2; ++r) {
      for (uint32_t p = 0; p < kW / 2; ++p) {
        b[kW * kH + r * kW + 2 * p] = static_cast<uint8_t>(r);
        b[kW * kH + r * kW + 2 * p + 1] = static_cast<uint8_t>(p);
      }
    }
    ASSERT_TRUE(fmv_convert_nv12({b.data(), b.size(), kW}, kW, kH, frame.data()));
    const std::vector<uint32_t> want = nv12_reference(b, kW, kW, kH, size_t{kW} * kH);
    ASSERT_EQ(frame, want) << "pass " << pass;
  }
}

// Odd and unaligned widths, strides above the width and odd heights: the wide part and the tail
// meet where they should.
TEST(FmvColour, Nv12OddSizesAndStridesMatchThePixelFormula) {
  // A fixed seed makes the sizes and bytes the same on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  // Widths below 16 use the tail alone, 16 and 64 the vector part alone, and the others both.
  const uint32_t widths[] = {1, 2, 15, 16, 17, 31, 33, 47, 64, 65, 127};
  for (uint32_t width : widths) {
    for (uint32_t extra : {0u, 1u, 3u, 16u}) {
      // The smallest stride allowed is the width rounded up to even; odd extras put the following
      // rows at unaligned addresses.
      const uint32_t stride = ((width + 1) & ~1u) + extra;
      const uint32_t height = 1 + next() % 7;
      // No luma padding here. For heights 1 to 7 two thirds of the rows held, rounded down, is the
      // height again: 7 + 4 = 11 rows give 7.
      const size_t chroma = size_t{stride} * height;
      std::vector<uint8_t> b(chroma + stride * ((height + 1) / 2));
      // Takes the top byte, since the low bits of such a generator repeat with short periods.
      for (uint8_t& v : b) v = static_cast<uint8_t>(next() >> 24);
      std::vector<uint32_t> frame(size_t{width} * height, 0);
      ASSERT_TRUE(fmv_convert_nv12({b.data(), b.size(), stride}, width, height, frame.data()))
          << width << " x " << height << " stride " << stride;
      EXPECT_EQ(frame, nv12_reference(b, stride, width, height, chroma))
          << width << " x " << height << " stride " << stride;
    }
  }
}

TEST(FmvColour, ConversionsRefuseBuffersTooShortForTheFrame) {
  std::vector<uint8_t> b(128, 0);
  // The marker value reveals whether a refused conversion wrote to the start of the frame.
  std::vector<uint32_t> frame(64, 0x12345678);
  const struct {
    const char* what;
    bool (*convert)(const FmvSample&, uint32_t, uint32_t, uint32_t*);
    FmvSample s;
    uint32_t w, h;
  } cases[] = {
      {"nv12 stride below the width", fmv_convert_nv12, {b.data(), 64, 3}, 4, 2},
      {"nv12 without its chroma rows", fmv_convert_nv12, {b.data(), 8 * 4, 8}, 4, 4},
      {"nv12 odd width past the stride", fmv_convert_nv12, {b.data(), 64, 5}, 5, 2},
      {"yuy2 stride below the row", fmv_convert_yuy2, {b.data(), 64, 6}, 4, 2},
      {"yuy2 rows past the buffer", fmv_convert_yuy2, {b.data(), 64, 8}, 4, 9},
      {"yuy2 no bytes", fmv_convert_yuy2, {nullptr, 64, 8}, 4, 2},
  };
  // The limits are missed narrowly: 9 YUY2 rows need 8 x 8 + 8 = 72 bytes of 64, and an NV12 width
  // of 5 needs a stride of 6.
  for (const auto& c : cases) {
    EXPECT_FALSE(c.convert(c.s, c.w, c.h, frame.data())) << c.what;
    EXPECT_EQ(frame[0], 0x12345678u) << c.what;
  }
  // 3 rows of 8 bytes: two of luma and one of chroma, with nothing to spare in rows.
  EXPECT_TRUE(fmv_convert_nv12({b.data(), 8 * 3, 8}, 4, 2, frame.data())) << "exactly enough";
  EXPECT_TRUE(fmv_convert_yuy2({b.data(), 6 * 10 + 8, 10}, 4, 7, frame.data()))
      << "the last row needs only its pixels";
}

TEST(FmvColour, Yuy2GroupsGiveTwoPixelsAtTheStride) {
  const uint32_t stride = 12;  // 8 bytes of pixels, 4 of padding
  std::vector<uint8_t> b(stride * 2, 0xEE);
  // Each group of four is Y0, U, Y1, V. The first holds black and white; the other three repeat
  // one luma, so they give two equal pixels.
  const uint8_t rows[2][8] = {{0, 128, 255, 128, 76, 85, 76, 255}, {29, 255, 29, 107, 150, 44, 150, 21}};
  for (int y = 0; y < 2; ++y) std::memcpy(&b[y * stride], rows[y], 8);
  std::vector<uint32_t> frame(8, 0);
  // The length given is 20 bytes: one full stride of 12 and the 8 pixel bytes of the last row.
  ASSERT_TRUE(fmv_convert_yuy2({b.data(), b.size() - 4, stride}, 4, 2, frame.data()))
      << "the last row needs no padding";
  const uint32_t expect[8] = {0xFF000000, 0xFFFFFFFF, 0xFFFA0201, 0xFFFA0201,
                              0xFF0002F8, 0xFF0002F8, 0xFF03FE04, 0xFF03FE04};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(frame[i], expect[i]) << i;
}

TEST(FmvColour, Rgb32RowsComeInTheirOrder) {
  const uint32_t stride = 12;  // 2 pixels and 4 bytes of padding
  std::vector<uint8_t> b(stride * 3, 0);
  for (uint32_t row = 0; row < 3; ++row) {
    // Each value names its source row and column, so a misplaced row is recognised by its number:
    // 34 is row 2, second pixel.
    const uint32_t px[2] = {row * 16 + 1, row * 16 + 2};
    std::memcpy(&b[row * stride], px, 8);
  }
  std::vector<uint32_t> frame(8, 0);
  // Four rows are asked for and three are held, so the fourth row of the frame keeps its zeros.
  ASSERT_TRUE(fmv_copy_rgb32({b.data(), b.size(), stride}, 2, 4, false, frame.data()));
  EXPECT_EQ(frame[0], 1u);
  EXPECT_EQ(frame[5], 34u);
  EXPECT_EQ(frame[6], 0u) << "only the rows the buffer holds";
  // Reversed, source row 2 comes first (33) and source row 0 last, at index 4.
  ASSERT_TRUE(fmv_copy_rgb32({b.data(), b.size(), stride}, 2, 3, true, frame.data()));
  EXPECT_EQ(frame[0], 33u);
  EXPECT_EQ(frame[4], 1u);
  // Two pixels need 8 bytes a row, so a stride of 7 is refused.
  EXPECT_FALSE(fmv_copy_rgb32({b.data(), b.size(), 7}, 2, 3, false, frame.data()));
}

// --- the loop ----------------------------------------------------------------------------------

struct LoopRun {
  uint64_t now = 1000;
  int frames_left = 100;
  int draws = 0, pumps = 0;
  // Draws are counted from 1, so -1 never matches and the window stays open.
  int close_at_draw = -1;
  std::vector<double> steps;
  std::vector<std::string> dumps;
};
// The fake services ignore their context and work on this run. It points to a local of the current
// test, so each test sets it before entering the loop.
LoopRun* s_run = nullptr;

FmvLoopOps loop_ops() {
  FmvLoopOps ops;
  ops.pump_messages = [](void*) { ++s_run->pumps; };
  ops.now_ms = [](void*) { return s_run->now; };
  ops.advance = [](void*, double dt) {
    s_run->steps.push_back(dt);
    // The decrement follows the test, so a run of 100 frames gives 100 ones and then -1.
    return s_run->frames_left-- > 0 ? 1 : -1;
  };
  ops.draw = [](void*) {
    if (++s_run->draws == s_run->close_at_draw) fmv_request_stop();  // the window closed
  };
  ops.write_bmp = [](void*, const char* path) { s_run->dumps.push_back(path); };
  // Time moves in the sleep alone: 15 ms stand for the work of a pass and the loop asks for 1,
  // making 16 ms a pass.
  ops.sleep_ms = [](void*, uint32_t ms) { s_run->now += 15 + ms; };
  return ops;
}

TEST_F(FmvPlayerTest, TheLoopPlaysToTheEndAndDumpsFramesSixtyAndEighty) {
  fmv_ops().start_thread = [](VideoOutput*) { return true; };
  // The loop runs only while the playing flag is set, so a start has to come first.
  ASSERT_EQ(fmv_host_start("movie.wmv"), 0);
  LoopRun run;
  s_run = &run;
  // The loop makes 101 advances; the last one reports the end and presents nothing.
  EXPECT_EQ(fmv_play_loop(loop_ops(), "out/frame"), 100u);
  EXPECT_EQ(run.dumps, (std::vector<std::string>{"out/frame.60.bmp", "out/frame.80.bmp"}));
  ASSERT_GE(run.steps.size(), 2u);
  // The clock has not moved between entering the loop and the first pass, so the first step is
  // zero.
  EXPECT_DOUBLE_EQ(run.steps[0], 0.0);
  EXPECT_DOUBLE_EQ(run.steps[1], 0.016) << "each pass advances by its own time";
}

// The dumps' paths are built whole from a prefix of any length: one of 3-byte characters whose
// paths pass 600 bytes while they keep within the system's 259 characters, and a longer one.
TEST_F(FmvPlayerTest, TheDumpsPathsAreBuiltWholeFromTheirPrefix) {
  fmv_ops().start_thread = [](VideoOutput*) { return true; };
  for (const size_t letters : {220, 400}) {
    std::string prefix = "out/";
    for (size_t i = 0; i < letters; ++i) prefix += "ゲ";
    SCOPED_TRACE(prefix.size());
    ASSERT_EQ(fmv_host_start("movie.wmv"), 0);
    LoopRun run;
    s_run = &run;
    fmv_play_loop(loop_ops(), prefix.c_str());
    EXPECT_EQ(run.dumps, (std::vector<std::string>{prefix + ".60.bmp", prefix + ".80.bmp"}));
    // The loop leaves the flag set, and the next round's start would be refused without this.
    fmv_playing_clear();
  }
}

TEST_F(FmvPlayerTest, ClosingTheWindowStopsWithinOnePass) {
  fmv_ops().start_thread = [](VideoOutput*) { return true; };
  ASSERT_EQ(fmv_host_start("movie.wmv"), 0);
  LoopRun run;
  run.close_at_draw = 5;
  s_run = &run;
  // The request arrives during the fifth draw. That pass is finished and counted, and the loop
  // condition then fails before a sixth pump.
  EXPECT_EQ(fmv_play_loop(loop_ops(), nullptr), 5u);
  EXPECT_EQ(run.pumps, 5);
  EXPECT_TRUE(run.dumps.empty());
}

TEST(FmvDump, TheFrameIsWrittenOnlyWhenReady) {
  const std::string path = test_temp_path("fmvdump").string() + ".bmp";
  const uint32_t frame[6] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC, 0xFFDDEEFF, 0xFF010203};
  bool told = false;
  // No ready frame, then no width: both return before a file or a message is made, so they precede
  // the capture.
  EXPECT_FALSE(fmv_write_bmp(path.c_str(), frame, 3, 2, false, &told));
  EXPECT_FALSE(fmv_write_bmp(path.c_str(), frame, 0, 2, true, &told));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(fmv_write_bmp(path.c_str(), frame, 3, 2, true, &told));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "  [VIDEO] wrote " + path + " (3x2)\n");
  EXPECT_FALSE(told);
  std::vector<uint8_t> b;
  {
    std::ifstream in(path, std::ios::binary);
    b.assign(std::istreambuf_iterator<char>(in), {});
  }  // closed, so that Windows removes it
  std::remove(path.c_str());
  // 54 bytes of headers, then two rows of 3 x 3 = 9 bytes, each padded to a multiple of four, 12.
  ASSERT_EQ(b.size(), 54u + 2 * 12);
  // Pixels are stored blue first, so this is the low byte of 0xFFAABBCC, the first pixel of the
  // lower row. The next check finds 0x33 of 0xFF112233 one row later.
  EXPECT_EQ(b[54], 0xCC) << "bottom row first";
  EXPECT_EQ(b[54 + 12], 0x33);
}

// Neither of a movie's two dumps can be written (a folder stands where each wants its temporary
// file): one line tells it.
TEST(FmvDump, AFailedDumpIsToldOnce) {
  const std::string stem = test_temp_path("fmvfail").string();
  const uint32_t frame[6] = {1, 2, 3, 4, 5, 6};
  for (const char* n : {".60.bmp", ".80.bmp"}) std::filesystem::create_directory(stem + n + ".tmp");
  bool told = false;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fmv_write_bmp((stem + ".60.bmp").c_str(), frame, 3, 2, true, &told));
  EXPECT_FALSE(fmv_write_bmp((stem + ".80.bmp").c_str(), frame, 3, 2, true, &told));
  // The second failure adds nothing to the output, because told was set by the first.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [VIDEO] could not write " + stem +
                ".60.bmp (an earlier file there stays; later failures are not reported)\n");
  EXPECT_TRUE(told);
  std::error_code ec;
  // A failed write leaves no partial file under the final name.
  EXPECT_FALSE(std::filesystem::exists(stem + ".60.bmp", ec));
  for (const char* n : {".60.bmp", ".80.bmp"}) std::filesystem::remove(stem + n + ".tmp", ec);
}

}  // namespace
