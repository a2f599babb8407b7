// The framebuffer window on a display (Xvfb under Wine): its picture from test surfaces of each
// pixel size, seen through its BMP dump; the title line; keys, mouse buttons and the fullscreen
// toggle through its procedure; closing it with and without RECOMP_CLOSE_KEEPS_RUNNING; and the
// Direct3D 11 presentation.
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

#include "runtime/core/movie_feed.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/input/pad_state.h"
#include "runtime/kernel/console.h"
#include "runtime/kernel/files/missing.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/processor.h"
#include "runtime/video/d3d_present.h"
#include "runtime/video/fb_window.h"
#include "runtime/video/fb_window_win32.h"
#include "runtime/video/fmv_player.h"
#include "runtime/video/video_output.h"
#include "runtime/video/video.h"
#include "runtime/video/video_test_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kSurface = 0x80100000u;
constexpr uint32_t kOtherSurface = 0x80400000u;

// Waits up to 30 s for a condition (the tests share a loaded machine).
template <typename F>
bool wait_for(F ok) {
  for (int i = 0; i < 3000; ++i) {
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ok();
}

class FbWindowWin32Test : public VideoTest {
 protected:
  void SetUp() override {
    dump_ = test_temp_path("fbwin").string() + ".bmp";
    VideoTest::SetUp();
    console_hooks() = ConsoleHooks{};
    video_register();
    sources_ = pad_sources_create(PadSourcesConfig{}, PadHostOps{});  // the window's key table
    pad_sources_set_current(sources_);
  }
  VideoConfig initial_config() const override { return window_config(); }
  VideoHostOps initial_ops() const override {
    VideoHostOps ops;
    ops.fb = fb_window_host_ops();
    return ops;
  }
  // The window's settings of these tests: wanted, kept running when closed, dumped every third
  // pass, at the smallest scale.
  VideoConfig window_config() const {
    VideoConfig c;
    c.window = true;
    c.close_keeps_running = true;
    c.dump = dump_;
    c.dump_every = 3;
    c.window_scale = 1;
    return c;
  }

  void TearDown() override {
    close_window();
    pad_sources_destroy(sources_);
    console_hooks() = ConsoleHooks{};
    std::error_code ec;
    fs::remove(dump_, ec);
    VideoTest::TearDown();
  }

  HWND open_window() {
    EXPECT_NE(console_hooks().fb_window_start(), 0);
    HWND w = nullptr;
    EXPECT_TRUE(wait_for([&] { return (w = fb_window_handle()) != nullptr; }));
    return w;
  }
  void close_window() {
    if (HWND w = fb_window_handle()) PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(wait_for([] { return fb_window_handle() == nullptr && fb_state().running.load() == 0; }));
  }

  // Waits until a complete dump shows every expected pixel {x, y, 0x00RRGGBB}; the window
  // rewrites the file every pass, so a read may meet a file in the middle of its writing.
  struct Expect {
    uint32_t x, y, rgb;
  };
  bool dump_shows(std::initializer_list<Expect> expected) {
    std::vector<uint8_t> b;
    return wait_for([&] {
      std::ifstream in(dump_, std::ios::binary);
      b.assign(std::istreambuf_iterator<char>(in), {});
      if (b.size() != 54u + 1920 * 480) return false;
      for (const Expect& e : expected) {
        const size_t at = 54 + size_t{479 - e.y} * 1920 + 3 * e.x;
        const uint32_t rgb = uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 1]} << 8 | b[at];
        if (rgb != e.rgb) return false;
      }
      return true;
    });
  }

  std::string dump_;
  PadSources* sources_ = nullptr;
};

// Before any flip the window shows the display-mode surface, converted by its pitch; the first
// captured flip takes over.
TEST_F(FbWindowWin32Test, ShowsTheSurfaceOfEachPixelSizeAndThenTheCaptures) {
  for (uint32_t y = 0; y < 480; ++y) {
    for (uint32_t x = 0; x < 640; ++x) {
      put32(kSurface + y * 2560 + 4 * x, y << 12 | x);         // 4 bytes
      put16(kOtherSurface + y * 1280 + 2 * x, 0xF800);          // 2 bytes: red
      put32(0x80800000u + y * 5120 + 8 * x, 0x0000FF00u);       // 8 bytes: green
      put32(0x80800000u + y * 5120 + 8 * x + 4, 0x00FF0000u);
    }
  }
  console_hooks().fb_set_address(kSurface, 2560);
  open_window();
  EXPECT_TRUE(dump_shows({{0, 0, 0}, {639, 0, 639}, {5, 479, 479u << 12 | 5}})) << "4 bytes";
  console_hooks().fb_set_address(kOtherSurface, 1280);
  EXPECT_TRUE(dump_shows({{320, 240, 0xFF0000}, {0, 479, 0xFF0000}})) << "R5G6B5";
  console_hooks().fb_set_address(0x80800000u, 5120);
  EXPECT_TRUE(dump_shows({{320, 240, 0x00FF00}, {639, 479, 0x00FF00}})) << "8 bytes";

  console_hooks().fb_note_flip(7);
  console_hooks().fb_set_row_factor(1);
  console_hooks().fb_capture_surface(kSurface, 2560);
  EXPECT_TRUE(dump_shows({{17, 33, 33u << 12 | 17}})) << "the capture is shown";

  // The title line carries the certificate's name and the frame's draw count.
  wchar_t text[160] = {};
  EXPECT_TRUE(wait_for([&] {
    GetWindowTextW(fb_window_handle(), text, 160);
    return std::wstring(text).find(L" | draws: 7") != std::wstring::npos;  // updated each second
  }));
  EXPECT_EQ(std::wstring(text).rfind(L"Ember Road Test | FPS: ", 0), 0u) << std::wstring(text).c_str();
}

// With RECOMP_CLOSE_KEEPS_RUNNING the window ends alone and a later start opens a new one.
TEST_F(FbWindowWin32Test, ClosingKeepsTheProgramRunningWhenAsked) {
  HWND first = open_window();
  ASSERT_NE(first, nullptr);
  close_window();
  EXPECT_FALSE(IsWindow(first));
  HWND second = open_window();
  EXPECT_NE(second, nullptr);
}

TEST_F(FbWindowWin32Test, KeysAndButtonsReachTheWindowKeyTable) {
  HWND w = open_window();
  ASSERT_NE(w, nullptr);
  SendMessageW(w, WM_KEYDOWN, 'A', 0x001E0001);
  EXPECT_TRUE(keyboard_key_down('A'));
  SendMessageW(w, WM_KEYDOWN, VK_SHIFT, 0x00360001);  // right shift
  EXPECT_TRUE(keyboard_key_down(VK_SHIFT));
  EXPECT_TRUE(keyboard_key_down(0xA1));
  SendMessageW(w, WM_KEYUP, VK_SHIFT, 0xC02A0001);  // released through the left scan code
  EXPECT_FALSE(keyboard_key_down(0xA1)) << "both sides are released with Shift";
  SendMessageW(w, WM_KEYUP, 'A', 0xC01E0001);
  EXPECT_FALSE(keyboard_key_down('A'));

  SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, 0);
  EXPECT_TRUE(keyboard_key_down(2));
  SendMessageW(w, WM_RBUTTONUP, 0, 0);
  EXPECT_FALSE(keyboard_key_down(2));
  EXPECT_EQ(SendMessageW(w, WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1), 0), TRUE);

  SendMessageW(w, WM_KEYDOWN, 'Z', 0x002C0001);
  SendMessageW(w, WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(keyboard_key_down('Z')) << "losing the focus releases every key";
}

bool popup(HWND w) { return (GetWindowLongPtrW(w, GWL_STYLE) & WS_POPUP) != 0; }

TEST_F(FbWindowWin32Test, F11AndAltEnterToggleFullscreenOncePerPress) {
  HWND w = open_window();
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(popup(w));
  SendMessageW(w, WM_KEYDOWN, VK_F11, 0x00570001);
  EXPECT_TRUE(popup(w));
  SendMessageW(w, WM_KEYDOWN, VK_F11, 0x40570001);  // auto-repeat
  EXPECT_TRUE(popup(w));
  SendMessageW(w, WM_SYSKEYDOWN, VK_RETURN, 0x201C0001);  // Alt held, first press
  EXPECT_FALSE(popup(w));
  SendMessageW(w, WM_SYSKEYDOWN, VK_RETURN, 0x601C0001);  // Alt held, repeat
  EXPECT_FALSE(popup(w));
  SendMessageW(w, WM_SYSKEYDOWN, VK_RETURN, 0x001C0001);  // without Alt
  EXPECT_FALSE(popup(w));
}

void print_exit_reason(const char* reason) { std::fprintf(stderr, "exit hook: %s\n", reason); }

// Without RECOMP_CLOSE_KEEPS_RUNNING closing the window ends the program with code 0 after the
// exit hook ran.
TEST_F(FbWindowWin32Test, ClosingEndsTheProgramAfterTheExitHook) {
  EXPECT_EXIT(
      {
        VideoConfig closing = window_config();
        closing.close_keeps_running = false;
        recreate(closing);
        exit_notify_set(print_exit_reason);
        console_hooks().fb_window_start();
        if (!wait_for([] { return fb_window_handle() != nullptr; })) std::exit(5);
        PostMessageW(fb_window_handle(), WM_CLOSE, 0, 0);
        std::this_thread::sleep_for(std::chrono::seconds(20));
        std::exit(6);
      },
      ::testing::ExitedWithCode(0), "window closed: exiting\nexit hook: window\n");
}

// The Direct3D 11 path on a window of its own: the frame letterboxed into a 1000 x 1000 client
// area, 1000 x 750 at y = 125.
TEST_F(FbWindowWin32Test, Direct3DPresentsTheFrameLetterboxed) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"FbPresentTest";
  RegisterClassW(&wc);
  RECT r = {0, 0, 1000, 1000};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND w = CreateWindowExW(0, L"FbPresentTest", L"present", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance,
                           nullptr);
  ASSERT_NE(w, nullptr);
  RECT client;
  GetClientRect(w, &client);
  if (client.right != 1000 || client.bottom != 1000) {
    DestroyWindow(w);
    GTEST_SKIP() << "the display gives no 1000 x 1000 client area";
  }
  D3dPresentOptions options;
  options.vsync = false;
  options.point_filter = true;
  D3dPresent* p = d3d_present_create(options);
  testing::internal::CaptureStderr();
  const int up = d3d_present_init(p, w, 640, 480);
  const std::string log = testing::internal::GetCapturedStderr();
  if (up == 0) {
    d3d_present_destroy(p);
    DestroyWindow(w);
    ASSERT_NE(log.find("staying on GDI"), std::string::npos) << log;
    GTEST_SKIP() << "no Direct3D 11 here: " << log;
  }
  EXPECT_EQ(log, "  [D3D] presenting through D3D11 (640x480 frame, vsync off, point filter)\n");
  EXPECT_TRUE(d3d_present_active(p));
  std::vector<uint32_t> image(kFbPixels, 0x00FF8040u);
  EXPECT_EQ(d3d_present_frame(p, image.data()), 0) << "no vsync: the loop sleeps";
  ASSERT_TRUE(d3d_present_draw(p, image.data()));
  std::vector<uint32_t> back(1000 * 1000);
  uint32_t bw = 0, bh = 0;
  ASSERT_TRUE(d3d_present_read_back(p, back.data(), static_cast<uint32_t>(back.size()), &bw, &bh));
  EXPECT_EQ(bw, 1000u);
  EXPECT_EQ(bh, 1000u);
  EXPECT_EQ(back[500 * 1000 + 500] & 0xFFFFFF, 0xFF8040u);
  EXPECT_EQ(back[126 * 1000 + 3] & 0xFFFFFF, 0xFF8040u);
  EXPECT_EQ(back[120 * 1000 + 500] & 0xFFFFFF, 0u) << "black above the frame";
  EXPECT_EQ(back[880 * 1000 + 500] & 0xFFFFFF, 0u) << "black below the frame";

  // A resized client area resizes the back buffer.
  SetWindowPos(w, nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOMOVE);
  GetClientRect(w, &client);
  EXPECT_EQ(d3d_present_frame(p, image.data()), 0);
  ASSERT_TRUE(d3d_present_draw(p, image.data()));
  ASSERT_TRUE(d3d_present_read_back(p, back.data(), static_cast<uint32_t>(back.size()), &bw, &bh));
  EXPECT_EQ(bw, static_cast<uint32_t>(client.right));
  EXPECT_EQ(bh, static_cast<uint32_t>(client.bottom));
  d3d_present_shutdown(p);
  EXPECT_FALSE(d3d_present_active(p));
  d3d_present_destroy(p);
  DestroyWindow(w);
}

// The window thread presents through Direct3D 11 when asked, and still shows the picture.
TEST_F(FbWindowWin32Test, TheWindowPresentsThroughDirect3DWhenAsked) {
  // Without a display that paces the presents the loop runs free: dumps spaced out, so that a
  // read meets a whole file.
  VideoConfig presenting = window_config();
  presenting.d3d_present = true;
  presenting.dump_every = 50;
  recreate(presenting);
  for (uint32_t y = 0; y < 480; ++y)
    for (uint32_t x = 0; x < 640; ++x) put32(kSurface + y * 2560 + 4 * x, 0x00336699);
  console_hooks().fb_set_address(kSurface, 2560);
  testing::internal::CaptureStderr();
  open_window();
  const bool shown = dump_shows({{320, 240, 0x336699}});
  close_window();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(shown) << log.substr(0, 2000);
  EXPECT_TRUE(log.find("  [D3D] presenting through D3D11 (640x480 frame, vsync on, linear filter)\n") !=
                  std::string::npos ||
              log.find("staying on GDI") != std::string::npos)
      << log;
}

// The kernel's open and return-to-firmware hooks reach the player's flag, and the movie record
// follows it.
TEST_F(FbWindowWin32Test, TheKernelsMovieHooksReachThePlayer) {
  movie_feed_reset();
  video_register();
  ASSERT_NE(open_hooks().fmv_host_start, nullptr);
  ASSERT_NE(processor_hooks().fmv_host_playing, nullptr);
  output_->fmv.ops.start_thread = [](VideoOutput*) { return true; };  // runs until told
  EXPECT_EQ(open_hooks().fmv_host_playing(), 0);
  EXPECT_EQ(open_hooks().fmv_host_start("C:\\game\\media\\intro.wmv"), 0);
  EXPECT_EQ(processor_hooks().fmv_host_playing(), 1);
  EXPECT_TRUE(movie_feed_playing());
  EXPECT_EQ(open_hooks().fmv_host_start("C:\\game\\media\\other.wmv"), -1);
  fmv_playing_clear();
  EXPECT_EQ(processor_hooks().fmv_host_playing(), 0);
  EXPECT_FALSE(movie_feed_playing());
  movie_feed_reset();
}

}  // namespace
