// The framebuffer window's portable half: the hooks as the kernel, the layout and the executor
// call them, the surface conversions over real guest memory, the overlay, the BMP dump and the
// window loop's arithmetic.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

#include "runtime/core/host_file.h"
#include "runtime/core/host_path.h"
#include "runtime/core/testing/long_folders.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/video/d3d_present.h"
#include "runtime/video/fb_window.h"
#include "runtime/video/video_bmp.h"
#include "runtime/video/video_output.h"
#include "runtime/video/video_test_fixture.h"

namespace {

// A surface in the contiguous window (guest 0x80000000 + physical).
constexpr uint32_t kSurface = 0x80100000u;

uint32_t pixel(const uint32_t* image, uint32_t x, uint32_t y) { return image[y * kFbWidth + x]; }

using FbWindowTest = VideoTest;

// Each pixel size of the format table, filled so that each row and column is told apart.
TEST_F(FbWindowTest, CapturesConvertEachPixelSizeByThePitch) {
  fb_state().running.store(1);
  struct Case {
    uint32_t pitch, row_factor;
    // The value the capture should show at (x, y).
    uint32_t (*expect)(uint32_t x, uint32_t y);
  };
  const Case cases[] = {
      {2560, 1, [](uint32_t x, uint32_t y) { return (y << 12) | x; }},
      {5120, 1, [](uint32_t x, uint32_t y) { return (y << 12) | x; }},
      {5120, 2, [](uint32_t x, uint32_t y) { return (2 * y << 12) | x; }},
      {1280, 1, [](uint32_t x, uint32_t y) {
         const uint32_t v = (x & 31) << 11 | (y & 63) << 5 | ((x + y) & 31);
         return ((v >> 11) * 255 / 31) << 16 | (((v >> 5) & 63) * 255 / 63) << 8 |
                (v & 31) * 255 / 31;
       }},
      {3200, 1, [](uint32_t, uint32_t) { return 0u; }},  // 5 bytes per pixel: black
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " factor " << c.row_factor);
    const uint32_t bpp = c.pitch / 640;
    for (uint32_t y = 0; y < 960; ++y) {
      for (uint32_t x = 0; x < 640; ++x) {
        const uint32_t a = kSurface + y * c.pitch + x * bpp;
        if (bpp == 4 || bpp == 8) {
          put32(a, (y << 12) | x);
          if (bpp == 8) put32(a + 4, 0xDEAD0000u);
        } else if (bpp == 2 && y < 480) {
          put16(a, static_cast<uint16_t>((x & 31) << 11 | (y & 63) << 5 | ((x + y) & 31)));
        } else if (bpp == 5) {
          guest(a)[0] = 0xFF;
        }
      }
    }
    fb_set_row_factor(c.row_factor);
    fb_capture_surface(kSurface, c.pitch);
    const uint32_t* image = fb_latest_capture();
    ASSERT_NE(image, nullptr);
    for (uint32_t y : {0u, 1u, 2u, 239u, 479u}) {
      for (uint32_t x : {0u, 1u, 317u, 639u}) {
        ASSERT_EQ(pixel(image, x, y), c.expect(x, y)) << "at " << x << "," << y;
      }
    }
  }
}

// The flip hook writes the buffer the window is not showing, and only a complete capture becomes
// the latest.
TEST_F(FbWindowTest, CapturesAlternateBetweenTwoBuffers) {
  fb_state().running.store(1);
  put32(kSurface, 0x111111);
  fb_capture_surface(kSurface, 2560);
  EXPECT_EQ(fb_state().latest_capture.load(), 0);
  const uint32_t* first = fb_latest_capture();
  put32(kSurface, 0x222222);
  fb_capture_surface(kSurface, 2560);
  EXPECT_EQ(fb_state().latest_capture.load(), 1);
  EXPECT_EQ(first[0], 0x111111u) << "the shown buffer was overwritten";
  EXPECT_EQ(fb_latest_capture()[0], 0x222222u);
  put32(kSurface, 0x333333);
  fb_capture_surface(kSurface, 2560);
  EXPECT_EQ(fb_latest_capture(), first);
  EXPECT_EQ(first[0], 0x333333u);
}

// Captures are skipped while the window does not run, for a zero address or pitch, and with a
// fixed address.
TEST_F(FbWindowTest, CapturesOnlyWhileTheWindowRunsWithoutAFixedAddress) {
  fb_capture_surface(kSurface, 2560);
  EXPECT_EQ(fb_latest_capture(), nullptr) << "window not running";
  fb_state().running.store(1);
  fb_capture_surface(0, 2560);
  fb_capture_surface(kSurface, 0);
  EXPECT_EQ(fb_latest_capture(), nullptr);
  VideoConfig fixed;
  fixed.fixed_set = true;
  fixed.fixed_address = 0x80200000;
  recreate(fixed);
  fb_state().running.store(1);
  fb_capture_surface(kSurface, 2560);
  EXPECT_EQ(fb_latest_capture(), nullptr) << "RECOMP_FB_VA set";
}

// A surface whose first word exists but whose rows run past guest memory is not read at all.
TEST_F(FbWindowTest, CapturesReadOnlySurfacesWhollyInGuestMemory) {
  fb_state().running.store(1);
  const uint32_t ram_end = 0x10000u + static_cast<uint32_t>(mem_ram_size());
  const struct {
    uint32_t address, pitch, row_factor;
    bool taken;
  } cases[] = {
      {0x84000000u - 480 * 2560, 2560, 1, true},      // ends at the window's last byte
      {0x84000000u - 479 * 2560, 2560, 1, false},     // the last row runs past the window
      {0x84000000u - 480 * 5120, 5120, 2, false},     // the row factor doubles the span
      {0x84000000u - 960 * 5120, 5120, 2, true},
      {ram_end - 4, 2560, 1, false},                  // first word only
      {0x83FFFFFCu, 1280, 1, false},
      {0xFFFFF000u, 2560, 1, false},                  // wraps past 4 GB
      {0x90000000u, 3200, 1, true},                   // nothing read for unknown sizes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.address << " pitch " << std::dec << c.pitch);
    recreate();
    fb_state().running.store(1);
    fb_set_row_factor(c.row_factor);
    fb_capture_surface(c.address, c.pitch);
    EXPECT_EQ(fb_latest_capture() != nullptr, c.taken);
  }
}

TEST_F(FbWindowTest, TheDisplayAddressFollowsTheCallsOrTheFixedAddress) {
  fb_set_address(0x80010000u, 2560);
  EXPECT_EQ(fb_state().display_address.load(), 0x80010000u);
  fb_set_address(0x80020000u, 0);
  EXPECT_EQ(fb_state().display_address.load(), 0x80020000u);
  EXPECT_EQ(fb_state().display_pitch.load(), 2560u) << "a pitch of 0 keeps the last";
  EXPECT_EQ(fb_set_row_factor(0), 1u);
  EXPECT_EQ(fb_set_row_factor(2), 2u);
  VideoConfig fixed;
  fixed.fixed_set = true;
  fixed.fixed_address = 0x80300000;
  recreate(fixed);
  fb_set_address(0x80010000u, 1280);
  EXPECT_EQ(fb_state().display_address.load(), 0x80300000u);
  EXPECT_EQ(fb_state().display_pitch.load(), 1280u);
}

TEST_F(FbWindowTest, FlipsAreCountedWithTheirDrawCount) {
  fb_note_flip(12);
  fb_note_flip(34);
  EXPECT_EQ(fb_state().flip_count.load(), 2u);
  EXPECT_EQ(fb_state().last_draws.load(), 34u);
}

// The memory layout passes the certificate's name; direct calls show the limits.
TEST_F(FbWindowTest, TheTitleTakesTheCertificateNameWithinItsLimits) {
  EXPECT_EQ(std::u16string(fb_state().title), u"Ember Road Test");
  const std::u16string long_name(60, u'x');
  const struct {
    const char16_t* text;
    int count, copied;
    std::u16string shown;
  } cases[] = {
      {u"Torvale", 40, 7, u"Torvale"},
      {u"Torvale", 3, 3, u"Tor"},
      {long_name.c_str(), 60, 47, std::u16string(47, u'x')},
      {u"", 5, 0, u"Marrowkeep"},
      {u"Torvale", 0, 0, u"Marrowkeep"},
      {u"Torvale", -4, 0, u"Marrowkeep"},
  };
  for (const auto& c : cases) {
    recreate();
    EXPECT_EQ(fb_set_title(c.text, c.count), c.copied);
    EXPECT_EQ(std::u16string(fb_state().title), c.shown);
  }
}

// The video switches are read once, into the settings a video output is created with.
TEST_F(FbWindowTest, SettingsFromTheSwitches) {
  const VideoConfig unset = video_config_from_switches();
  EXPECT_FALSE(unset.window);
  EXPECT_FALSE(unset.fixed_set);
  EXPECT_EQ(unset.window_scale, 2);
  EXPECT_FALSE(unset.fullscreen);
  EXPECT_FALSE(unset.close_keeps_running);
  EXPECT_EQ(unset.dump, "");
  EXPECT_FALSE(unset.key_trace);
  EXPECT_FALSE(unset.d3d_present);
  EXPECT_TRUE(unset.present_vsync);
  EXPECT_FALSE(unset.present_point);
  EXPECT_EQ(unset.movie_dump, "");

  const struct {
    const char* name;
    const char* value;
    bool (*check)(const VideoConfig&);
  } cases[] = {
      {"RECOMP_FB_WINDOW", "0", [](const VideoConfig& c) { return c.window; }},
      {"RECOMP_FB_VA", "0x80300000",
       [](const VideoConfig& c) { return c.fixed_set && c.fixed_address == 0x80300000u; }},
      {"RECOMP_WINDOW_SCALE", "3", [](const VideoConfig& c) { return c.window_scale == 3; }},
      {"RECOMP_WINDOW_SCALE", "9", [](const VideoConfig& c) { return c.window_scale == 2; }},
      {"RECOMP_FULLSCREEN", "1", [](const VideoConfig& c) { return c.fullscreen; }},
      {"RECOMP_FULLSCREEN", "0", [](const VideoConfig& c) { return !c.fullscreen; }},
      {"RECOMP_CLOSE_KEEPS_RUNNING", "0", [](const VideoConfig& c) { return c.close_keeps_running; }},
      {"RECOMP_FB_DUMP", "shots/fb", [](const VideoConfig& c) { return c.dump == "shots/fb"; }},
      {"RECOMP_FB_WINDOW_DUMP_EVERY", "7", [](const VideoConfig& c) { return c.dump_every == 7; }},
      {"RECOMP_KEY_TRACE", "1", [](const VideoConfig& c) { return c.key_trace; }},
      {"RECOMP_D3D_PRESENT", "1", [](const VideoConfig& c) { return c.d3d_present; }},
      {"RECOMP_D3D_PRESENT", "0", [](const VideoConfig& c) { return !c.d3d_present; }},
      {"RECOMP_PRESENT_VSYNC", "0", [](const VideoConfig& c) { return !c.present_vsync; }},
      {"RECOMP_PRESENT_FILTER", "Point", [](const VideoConfig& c) { return c.present_point; }},
      {"RECOMP_PRESENT_FILTER", "linear", [](const VideoConfig& c) { return !c.present_point; }},
      {"RECOMP_FMV_DUMP", "out/movie", [](const VideoConfig& c) { return c.movie_dump == "out/movie"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << "=" << c.value);
    test_setenv(c.name, c.value);
    EXPECT_TRUE(c.check(video_config_from_switches()));
    test_setenv(c.name, nullptr);
  }
}

// Without a video output the hooks do nothing and answer 0.
TEST(FbWindowAlone, TheHooksDoNothingWithoutAnOutput) {
  ASSERT_EQ(video_output_current(), nullptr);
  EXPECT_EQ(fb_window_start(), 0);
  fb_set_address(0x80010000u, 2560);
  fb_note_flip(3);
  fb_capture_surface(0x80010000u, 2560);
  EXPECT_EQ(fb_latest_capture(), nullptr);
  EXPECT_EQ(fb_set_title(u"Torvale", 7), 0);
  EXPECT_EQ(fb_set_row_factor(0), 1u);
  EXPECT_FALSE(fb_fixed_address(nullptr));
}

int s_starts = 0;
bool s_start_result = true;

TEST_F(FbWindowTest, TheWindowStartsOnceAndOnlyWhenWanted) {
  const auto start = [](VideoOutput* output) {
    EXPECT_EQ(output, video_output_current());
    ++s_starts;
    return s_start_result;
  };
  output_->fb.ops.start_thread = start;
  EXPECT_EQ(fb_window_start(), 0);
  EXPECT_EQ(s_starts, 0) << "RECOMP_FB_WINDOW unset";
  VideoConfig wanted;
  wanted.window = true;
  recreate(wanted);
  output_->fb.ops.start_thread = start;
  s_start_result = false;
  EXPECT_EQ(fb_window_start(), 0);
  EXPECT_EQ(fb_state().running.load(), 0) << "a thread that could not start";
  s_start_result = true;
  EXPECT_EQ(fb_window_start(), 1) << "a later call tries again";
  EXPECT_EQ(fb_window_start(), 1);
  EXPECT_EQ(s_starts, 2);
  EXPECT_EQ(fb_state().running.load(), 1);
}

TEST(FbWindowLoop, ThePictureScaleShrinksUntilTheWindowFits) {
  const struct {
    int requested, work_w, work_h, scale;
  } cases[] = {
      {8, 1920, 1080, 2}, {2, 1920, 1080, 2}, {0, 1920, 1080, 2}, {9, 1920, 1080, 2},
      {1, 800, 600, 1},   {3, 2560, 1600, 3}, {4, 1280, 1024, 1}, {8, 640, 480, 1},
      {1, 1920, 1080, 1}, {8, 5200, 3900, 8}, {9, 5200, 3900, 2},
      // The window of 640n x 480n with its frame just fits, or is a pixel too wide or too tall.
      {3, 1936, 1479, 3}, {3, 1935, 1479, 2}, {3, 1936, 1478, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fb_window_scale(c.requested, c.work_w, c.work_h, 16, 39), c.scale)
        << c.requested << " on " << c.work_w << "x" << c.work_h;
  }
}

TEST(FbWindowLoop, ThePictureKeepsFourByThreeCentred) {
  const struct {
    int w, h;
    FbRect r;
  } cases[] = {
      {1280, 960, {0, 0, 1280, 960}},   {1000, 1000, {0, 125, 1000, 750}},
      {1920, 1080, {240, 0, 1440, 1080}}, {1, 1, {0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    const FbRect r = fb_fit(c.w, c.h);
    EXPECT_EQ(r.x, c.r.x);
    EXPECT_EQ(r.y, c.r.y);
    EXPECT_EQ(r.width, c.r.width);
    EXPECT_EQ(r.height, c.r.height);
  }
}

TEST(FbWindowLoop, TheDirect3DViewportLetterboxes) {
  const struct {
    uint32_t w, h;
    D3dPresentViewport v;
  } cases[] = {
      {1000, 1000, {0, 125, 1000, 750}},
      {1920, 1080, {240, 0, 1440, 1080}},
      {1, 1, {0, 0.125f, 1, 0.75f}},  // a minimised window counts as 1 x 1
  };
  for (const auto& c : cases) {
    const D3dPresentViewport v = d3d_present_viewport(c.w, c.h, 640, 480);
    EXPECT_FLOAT_EQ(v.x, c.v.x);
    EXPECT_FLOAT_EQ(v.y, c.v.y);
    EXPECT_FLOAT_EQ(v.width, c.v.width);
    EXPECT_FLOAT_EQ(v.height, c.v.height);
  }
}

TEST(FbWindowLoop, DumpsComeEveryNthPassOrAtTheSixHundredth) {
  EXPECT_TRUE(fb_dump_due(600, 0));
  EXPECT_FALSE(fb_dump_due(599, 0));
  EXPECT_FALSE(fb_dump_due(1200, -3));
  EXPECT_TRUE(fb_dump_due(1, 1));
  EXPECT_TRUE(fb_dump_due(10, 5));
  EXPECT_FALSE(fb_dump_due(11, 5));
  EXPECT_DOUBLE_EQ(fb_flip_rate(130, 70, 1200, false), 50.0);
  EXPECT_DOUBLE_EQ(fb_flip_rate(130, 70, 1200, true), 0.0);
  EXPECT_DOUBLE_EQ(fb_flip_rate(5, 0xFFFFFFFBu, 1000, false), 10.0) << "the count wraps";
}

// --- overlay -----------------------------------------------------------------------------------

struct Overlay {
  uint8_t regs[kFbOverlayRegsBytes] = {};
  std::vector<uint8_t> bytes;
  void set(uint32_t offset, uint32_t v) { std::memcpy(regs + offset, &v, 4); }
  // Buffer i: a 4 x 2 YUY2 picture, pitch 8, drawn 1:1 at (10, 20).
  explicit Overlay(int i = 0) {
    const uint32_t i4 = 4 * static_cast<uint32_t>(i);
    set(0x700, 1u << i4);
    set(0x908 + i4, 0x1000);     // limit
    set(0x928 + i4, 2u << 16 | 4);
    set(0x938 + i4, 0x100000);   // steps of 1.0
    set(0x940 + i4, 0x100000);
    set(0x948 + i4, 20u << 16 | 10);
    set(0x950 + i4, 2u << 16 | 4);
    set(0x958 + i4, 1u << 16 | 8);
    // Row 0: red, white; row 1: black, and a pair whose two Y values differ.
    bytes = {81, 90, 81, 240, 235, 128, 235, 128, 16, 128, 16, 128, 16, 128, 235, 128};
  }
};

TEST(FbOverlay, DrawsYuy2WithTheLimitedRangeConversion) {
  std::vector<uint32_t> image(kFbPixels, 0x123456);
  Overlay o;
  ASSERT_TRUE(fb_overlay_draw(o.regs, o.bytes.data(), 16, image.data(), 640, 480, 0));
  EXPECT_EQ(pixel(image.data(), 10, 20), 0xFFFF0000u);
  EXPECT_EQ(pixel(image.data(), 11, 20), 0xFFFF0000u);
  EXPECT_EQ(pixel(image.data(), 12, 20), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(image.data(), 10, 21), 0xFF000000u);
  EXPECT_EQ(pixel(image.data(), 12, 21), 0xFF000000u);
  EXPECT_EQ(pixel(image.data(), 13, 21), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(image.data(), 14, 20), 0x123456u) << "outside the output size";
  EXPECT_EQ(pixel(image.data(), 10, 22), 0x123456u);
}

TEST(FbOverlay, DrawsOnlyOverTheColourKeyWhenAsked) {
  std::vector<uint32_t> image(kFbPixels, 0x123456);
  image[20 * 640 + 11] = 0x00FF00FF;
  Overlay o;
  o.set(0x958, 1u << 20 | 1u << 16 | 8);
  o.set(0xB00, 0xFF00FF);
  ASSERT_TRUE(fb_overlay_draw(o.regs, o.bytes.data(), 16, image.data(), 640, 480, 0));
  EXPECT_EQ(pixel(image.data(), 10, 20), 0x123456u);
  EXPECT_EQ(pixel(image.data(), 11, 20), 0xFFFF0000u);
}

TEST(FbOverlay, RefusesBuffersItCannotDraw) {
  const struct {
    const char* what;
    uint32_t offset, value, length;
  } cases[] = {
      {"not in use", 0x700, 0x10, 16},
      {"stopped", 0x704, 1, 16},
      {"odd width", 0x928, 2u << 16 | 3, 16},
      {"pitch below the width", 0x958, 1u << 16 | 6, 16},
      {"not YUY2", 0x958, 2u << 16 | 8, 16},
      {"no output", 0x950, 0, 16},
      {"past the limit", 0x908, 15, 16},
      {"bytes too short", 0x700, 1, 15},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> image(kFbPixels, 0);
    Overlay o;
    o.set(c.offset, c.value);
    EXPECT_FALSE(fb_overlay_draw(o.regs, o.bytes.data(), c.length, image.data(), 640, 480, 0))
        << c.what;
    EXPECT_EQ(pixel(image.data(), 10, 20), 0u) << c.what;
  }
}

Overlay s_reported;
bool s_report = true;
std::vector<int> s_done;

TEST_F(FbWindowTest, TheOverlayComposesFromGuestMemoryAndRedrawsItsCache) {
  fb_overlay_source().read = [](uint8_t regs[kFbOverlayRegsBytes]) {
    std::memcpy(regs, s_reported.regs, kFbOverlayRegsBytes);
    return s_report;
  };
  fb_overlay_source().buffer_done = [](int i) { s_done.push_back(i); };
  s_reported = Overlay(1);
  s_reported.set(0x904, 0x200000);  // base of buffer 1
  s_reported.set(0x924, 0x100);     // offset
  s_reported.set(0x90C, 0x1000);
  std::memcpy(guest(0x80200100u), s_reported.bytes.data(), 16);
  std::vector<uint32_t> image(kFbPixels, 0);
  fb_overlay_compose(output_->fb, image.data());
  EXPECT_EQ(pixel(image.data(), 12, 20), 0xFFFFFFFFu);
  EXPECT_EQ(s_done, std::vector<int>{1});

  // Buffer no longer in use: the cached picture is drawn again.
  s_reported.set(0x700, 0);
  std::fill(image.begin(), image.end(), 0u);
  fb_overlay_compose(output_->fb, image.data());
  EXPECT_EQ(pixel(image.data(), 12, 20), 0xFFFFFFFFu);
  EXPECT_EQ(s_done.size(), 1u);

  // The stop bit drops the cache.
  s_reported.set(0x704, 1);
  std::fill(image.begin(), image.end(), 0u);
  fb_overlay_compose(output_->fb, image.data());
  s_reported.set(0x704, 0);
  fb_overlay_compose(output_->fb, image.data());
  EXPECT_EQ(pixel(image.data(), 12, 20), 0u);

  // A buffer whose bytes run past guest memory is not read.
  s_reported.set(0x700, 0x10);
  s_reported.set(0x904, 0x3FFFFF8);
  s_reported.set(0x924, 0);
  fb_overlay_compose(output_->fb, image.data());
  EXPECT_EQ(pixel(image.data(), 12, 20), 0u);
  EXPECT_EQ(s_done.size(), 1u);
}

// --- BMP ---------------------------------------------------------------------------------------

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

TEST(VideoBmp, RowsGoBottomUpAsBlueGreenRedPaddedToFourBytes) {
  const uint32_t pixels[] = {0x00112233, 0x00445566, 0x00778899,   // top row
                             0x00AABBCC, 0x00DDEEFF, 0x00010203};  // bottom row
  const std::vector<uint8_t> b = bmp24_encode(pixels, 3, 2);
  ASSERT_EQ(b.size(), 54u + 2 * 12);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(b, 2), 78u);
  EXPECT_EQ(le32(b, 10), 54u);
  EXPECT_EQ(le32(b, 14), 40u);
  EXPECT_EQ(le32(b, 18), 3u);
  EXPECT_EQ(le32(b, 22), 2u);
  EXPECT_EQ(b[26] | b[27] << 8, 1);
  EXPECT_EQ(b[28] | b[29] << 8, 24);
  EXPECT_EQ(le32(b, 30), 0u);
  EXPECT_EQ(le32(b, 34), 24u);
  const std::vector<uint8_t> rows(b.begin() + 54, b.end());
  EXPECT_EQ(rows, (std::vector<uint8_t>{0xCC, 0xBB, 0xAA, 0xFF, 0xEE, 0xDD, 0x03, 0x02, 0x01, 0, 0,
                                        0, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77,
                                        0, 0, 0}));
}

// A file read as a reader of a dump reads it: its size first, then one block. Empty when it
// cannot be opened or read whole. On Windows the reader shares the file for deletion too: the
// writer's replace opens the old file for deletion, and a reader that does not share that is
// refused its open for that moment.
std::vector<uint8_t> read_whole(const std::string& path) {
  std::vector<uint8_t> b;
#ifdef _WIN32
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return b;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(f, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20)) {
    b.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!ReadFile(f, b.data(), static_cast<DWORD>(b.size()), &got, nullptr) || got != b.size()) {
      b.clear();
    }
  }
  CloseHandle(f);
#else
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return b;
  const std::streamoff size = in.tellg();
  if (size <= 0) return b;
  b.resize(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(b.data()), size)) b.clear();
#endif
  return b;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// A folder where the write wants its temporary file makes the write fail before it touches the
// file: the previous one stays whole. A folder where the file is makes the replace fail: the
// temporary file goes.
TEST(VideoBmp, AFailedWriteKeepsThePreviousFileAndLeavesNoTemporary) {
  const std::string path = test_temp_path("bmpkeep").string() + ".bmp";
  const uint32_t before[6] = {1, 2, 3, 4, 5, 6}, after[6] = {7, 7, 7, 7, 7, 7};
  ASSERT_TRUE(bmp24_write(path.c_str(), before, 3, 2));
  EXPECT_FALSE(exists(path + ".tmp"));
  std::filesystem::create_directory(path + ".tmp");
  EXPECT_FALSE(bmp24_write(path.c_str(), after, 3, 2));
  EXPECT_EQ(read_whole(path), bmp24_encode(before, 3, 2));
  std::filesystem::remove(path + ".tmp");
  ASSERT_TRUE(bmp24_write(path.c_str(), after, 3, 2));
  EXPECT_EQ(read_whole(path), bmp24_encode(after, 3, 2));
  std::filesystem::remove(path);

  std::filesystem::create_directory(path);
  EXPECT_FALSE(bmp24_write(path.c_str(), after, 3, 2));
  EXPECT_FALSE(exists(path + ".tmp"));
  std::filesystem::remove(path);
}

// A picture is written whole at a path of any length: at the system's 259 characters, where only
// its temporary file passes them (256 to 259), and past them, nothing of the temporary file left.
TEST(VideoBmp, APictureIsWrittenAtAPathOfAnyLength) {
  LongFolders folders(test_temp_path("bmplong").string());
  const uint32_t pixels[6] = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
  const std::vector<uint8_t> want = bmp24_encode(pixels, 3, 2);
  for (const size_t units : {255, 256, 259, 260, 300}) {
    const std::string path = folders.folder("p", units - 6) + LongFolders::kSeparator + "p.bmp";
    folders.note(path);
    folders.note(path + ".tmp");
    ASSERT_EQ(host_path_units(path.c_str()), units);
    EXPECT_TRUE(bmp24_write(path.c_str(), pixels, 3, 2)) << units;
    std::string file;
    EXPECT_EQ(host_file_read(path.c_str(), &file), HostFileRead::kRead) << units;
    EXPECT_EQ(file, std::string(want.begin(), want.end())) << units;
    file.clear();
    EXPECT_EQ(host_file_read((path + ".tmp").c_str(), &file), HostFileRead::kMissing) << units;
  }
}

// A reader that reads the file again and again while another thread rewrites it meets a whole
// file each time, one of the two pictures. Where a reader's open makes the replace fail (Windows),
// that write fails and keeps the previous file; the writes still get through between the reads,
// and once the reader stops every write does.
TEST(VideoBmp, AReaderAlongsideTheWriterMeetsOnlyWholeFiles) {
  const std::string path = test_temp_path("bmprace").string() + ".bmp";
  constexpr uint32_t kWidth = 320, kHeight = 240;
  const std::vector<uint32_t> first(kWidth * kHeight, 0x00112233u);
  const std::vector<uint32_t> second(kWidth * kHeight, 0x00445566u);
  const std::vector<uint8_t> first_file = bmp24_encode(first.data(), kWidth, kHeight);
  const std::vector<uint8_t> second_file = bmp24_encode(second.data(), kWidth, kHeight);
  ASSERT_TRUE(bmp24_write(path.c_str(), first.data(), kWidth, kHeight));
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::thread writer([&] {
    for (int n = 1; !stop.load(); ++n) {
      if (bmp24_write(path.c_str(), (n % 2 ? second : first).data(), kWidth, kHeight)) ++written;
    }
  });
  int reads = 0, changes = 0;
  bool last_first = true;
  std::string bad;
  EXPECT_TRUE(wait_until(
      [&](std::string& seen) {
        for (int i = 0; i < 50 && bad.empty(); ++i) {  // a tight loop between the wait's checks
          const std::vector<uint8_t> b = read_whole(path);
          ++reads;
          const bool is_first = b == first_file;
          if (!is_first && b != second_file) bad = "a file of " + std::to_string(b.size()) + " bytes";
          if (is_first != last_first) ++changes;
          last_first = is_first;
        }
        seen = std::to_string(reads) + " reads, " + std::to_string(changes) + " changes, " +
               std::to_string(written.load()) + " writes";
        return !bad.empty() || changes >= 20;
      },
      kTestWaitLimit, std::chrono::milliseconds(0)));
  stop = true;
  writer.join();
  EXPECT_EQ(bad, "") << "after " << reads << " reads";
  EXPECT_GE(changes, 20);
  EXPECT_TRUE(bmp24_write(path.c_str(), second.data(), kWidth, kHeight)) << "once the reader stopped";
  EXPECT_EQ(read_whole(path), second_file);
  EXPECT_FALSE(exists(path + ".tmp"));
  std::remove(path.c_str());
}

TEST_F(FbWindowTest, TheDumpNeedsAKnownDisplayAddress) {
  const std::string path = test_temp_path("fbdump").string() + ".bmp";
  std::vector<uint32_t> image(kFbPixels, 0x00102030);
  bool told = false;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fb_write_bmp(fb_state(), path.c_str(), image.data(), &told));
  fb_set_address(0x80010000u, 2560);
  EXPECT_TRUE(fb_write_bmp(fb_state(), path.c_str(), image.data(), &told));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "  [FBWIN] wrote " + path + " (640x480 from 0x80010000)\n");
  EXPECT_FALSE(told);
  const std::vector<uint8_t> b = read_whole(path);
  ASSERT_EQ(b.size(), 54u + 1920 * 480);
  EXPECT_EQ(b[54], 0x30);
  EXPECT_EQ(b[56], 0x10);
  std::remove(path.c_str());
}

// A dump that cannot be written keeps the previous one and is told once for the window's run,
// however many dumps fail after it.
TEST_F(FbWindowTest, AFailedDumpIsToldOnce) {
  const std::string path = test_temp_path("fbfail").string() + ".bmp";
  fb_set_address(0x80010000u, 2560);
  std::vector<uint32_t> image(kFbPixels, 0x00102030);
  bool told = false;
  ASSERT_TRUE(fb_write_bmp(fb_state(), path.c_str(), image.data(), &told));
  std::filesystem::create_directory(path + ".tmp");  // the temporary file cannot be made
  image.assign(kFbPixels, 0x00405060);
  testing::internal::CaptureStderr();
  for (int pass = 0; pass < 3; ++pass) EXPECT_FALSE(fb_write_bmp(fb_state(), path.c_str(), image.data(), &told));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [FBWIN] could not write " + path +
                " (the previous dump stays; later failures are not reported)\n");
  EXPECT_TRUE(told);
  const std::vector<uint8_t> b = read_whole(path);
  ASSERT_EQ(b.size(), 54u + 1920 * 480);
  EXPECT_EQ(b[54], 0x30) << "the previous dump";
  std::filesystem::remove(path + ".tmp");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(fb_write_bmp(fb_state(), path.c_str(), image.data(), &told));
  EXPECT_EQ(read_whole(path)[54], 0x60);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [FBWIN] wrote " + path + " (640x480 from 0x80010000)\n");
  std::remove(path.c_str());
}

}  // namespace
