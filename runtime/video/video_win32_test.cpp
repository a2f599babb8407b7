// The framebuffer window on a display (Xvfb under Wine): its picture from test surfaces of each
// pixel size, seen through its BMP dump; the title line; keys, mouse buttons and the fullscreen
// toggle through its procedure; closing it with and without RECOMP_CLOSE_KEEPS_RUNNING; the dump
// as readers meet it while the window rewrites it; and the Direct3D 11 presentation.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/frame_presented.h"
#include "runtime/core/movie_feed.h"
#include "runtime/core/process_end.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/testing/test_wait.h"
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

constexpr size_t kDumpBytes = 54 + size_t{1920} * 480;

// The dump as a reader meets it: opened with sharing that lets the window replace it, its size
// first, then read in one block. Empty, with the reason in *why, when it cannot be opened (the
// error in *open_error) or read.
std::vector<uint8_t> read_dump(const std::string& path, std::string* why,
                               DWORD* open_error = nullptr) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (open_error != nullptr) *open_error = error;
    *why = "cannot open the dump (error " + std::to_string(error) + ")";
    return {};
  }
  std::vector<uint8_t> bytes;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f, &size) || size.QuadPart <= 0 || size.QuadPart > (64 << 20)) {
    *why = "a dump of " + std::to_string(size.QuadPart) + " bytes";
  } else {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
        got != bytes.size()) {
      *why = "read " + std::to_string(got) + " of the dump's " + std::to_string(bytes.size()) +
             " bytes";
      bytes.clear();
    }
  }
  CloseHandle(f);
  return bytes;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

// The pixel {x, y} of a whole dump, as 0x00RRGGBB.
uint32_t dump_pixel(const std::vector<uint8_t>& b, uint32_t x, uint32_t y) {
  const size_t at = 54 + size_t{479 - y} * 1920 + 3 * x;
  return uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 1]} << 8 | b[at];
}

// Whether the bytes are a whole dump: its size, and a header that says 640 x 480, 24 bits.
bool whole_dump(const std::vector<uint8_t>& b, std::string* why) {
  if (b.size() != kDumpBytes) {
    *why = "a dump of " + std::to_string(b.size()) + " bytes";
    return false;
  }
  if (b[0] != 'B' || b[1] != 'M' || le32(b, 2) != kDumpBytes || le32(b, 10) != 54 ||
      le32(b, 18) != 640 || le32(b, 22) != 480 || (b[28] | b[29] << 8) != 24) {
    *why = "a dump with another header";
    return false;
  }
  return true;
}

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", v);
  return text;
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
  [[noreturn]] void open_and_close_an_ending_window();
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
    EXPECT_TRUE(wait_until([&] { return (w = fb_window_handle()) != nullptr; })) << "the window";
    return w;
  }
  void close_window() {
    if (HWND w = fb_window_handle()) PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(wait_until([](std::string& seen) {
      const bool open = fb_window_handle() != nullptr;
      const int running = fb_state().running.load();
      seen = std::string(open ? "the window still open" : "no window") + ", running " +
             std::to_string(running);
      return !open && running == 0;
    }));
  }

  // Waits until the dump shows every expected pixel {x, y, 0x00RRGGBB}. The window replaces the
  // whole file at each dump, so every read meets one whole dump; a failure names what the last
  // read met.
  struct Expect {
    uint32_t x, y, rgb;
  };
  ::testing::AssertionResult dump_shows(std::initializer_list<Expect> expected) {
    return wait_until([&](std::string& seen) {
      const std::vector<uint8_t> b = read_dump(dump_, &seen);
      if (b.empty() || !whole_dump(b, &seen)) return false;
      bool all = true;
      for (const Expect& e : expected) {
        const uint32_t rgb = dump_pixel(b, e.x, e.y);
        seen += "(" + std::to_string(e.x) + ", " + std::to_string(e.y) + ") " + hex(rgb) +
                (rgb == e.rgb ? "" : " not " + hex(e.rgb)) + "; ";
        all = all && rgb == e.rgb;
      }
      return all;
    });
  }
  // The window's settings with a dump at every pass.
  VideoConfig dumping_every_pass() const {
    VideoConfig c = window_config();
    c.dump_every = 1;
    return c;
  }
  // Two plain surfaces of 4-byte pixels: kSurface in `first`, kOtherSurface in `second`.
  static void plain_surfaces(uint32_t first, uint32_t second) {
    for (uint32_t y = 0; y < 480; ++y) {
      for (uint32_t x = 0; x < 640; ++x) {
        put32(kSurface + y * 2560 + 4 * x, first);
        put32(kOtherSurface + y * 2560 + 4 * x, second);
      }
    }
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
  const uint64_t shown = frames_presented();
  open_window();
  EXPECT_TRUE(dump_shows({{0, 0, 0}, {639, 0, 639}, {5, 479, 479u << 12 | 5}})) << "4 bytes";
  console_hooks().fb_set_address(kOtherSurface, 1280);
  EXPECT_TRUE(dump_shows({{320, 240, 0xFF0000}, {0, 479, 0xFF0000}})) << "R5G6B5";
  console_hooks().fb_set_address(0x80800000u, 5120);
  EXPECT_TRUE(dump_shows({{320, 240, 0x00FF00}, {639, 479, 0x00FF00}})) << "8 bytes";
  // The display surface shown before any flip is no frame of the title.
  EXPECT_EQ(frames_presented(), shown);

  console_hooks().fb_note_flip(7);
  console_hooks().fb_set_row_factor(1);
  console_hooks().fb_capture_surface(kSurface, 2560);
  EXPECT_TRUE(dump_shows({{17, 33, 33u << 12 | 17}})) << "the capture is shown";
  EXPECT_TRUE(wait_until([&] { return frames_presented() > shown; })) << "noted as a frame shown";

  // The title line carries the certificate's name and the frame's draw count.
  wchar_t text[160] = {};
  EXPECT_TRUE(wait_until([&](std::string& seen) {
    GetWindowTextW(fb_window_handle(), text, 160);
    for (const wchar_t* c = text; *c != 0; ++c) seen += *c < 128 ? static_cast<char>(*c) : '?';
    seen = "the title \"" + seen + "\"";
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

// Opens the window without RECOMP_CLOSE_KEEPS_RUNNING (in a death test's child) and closes it,
// which ends the process.
void FbWindowWin32Test::open_and_close_an_ending_window() {
  VideoConfig closing = window_config();
  closing.close_keeps_running = false;
  recreate(closing);
  console_hooks().fb_window_start();
  if (!wait_until([] { return fb_window_handle() != nullptr; })) std::exit(5);
  PostMessageW(fb_window_handle(), WM_CLOSE, 0, 0);
  std::this_thread::sleep_for(std::chrono::seconds(20));
  std::exit(6);
}

// Without RECOMP_CLOSE_KEEPS_RUNNING closing the window ends the program with code 0 after the
// exit hook ran.
TEST_F(FbWindowWin32Test, ClosingEndsTheProgramAfterTheExitHook) {
  EXPECT_EXIT(
      {
        exit_notify_set(print_exit_reason);
        open_and_close_an_ending_window();
      },
      ::testing::ExitedWithCode(0), "window closed: exiting\nexit hook: window\n");
}

// After a failure the program told (a stop whose box waits), closing the window ends the program
// with that failure's code, not 0.
TEST_F(FbWindowWin32Test, ClosingAfterAFailureToldEndsWithItsCode) {
  EXPECT_EXIT(
      {
        failure_told(3);
        open_and_close_an_ending_window();
      },
      ::testing::ExitedWithCode(3), "window closed: exiting\n");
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
  // Without a display that paces the presents the loop runs free: dumps spaced out, to keep the
  // writes few.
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

// A reader that reads the dump again and again while the window dumps at every pass meets one
// whole dump each time, the old picture or the new one. The test shows the other surface each
// time a read shows the one it asked for, so every change it counts is a dump that got in between
// its reads: a reader's open (which makes Windows refuse the replace for that moment) only delays
// a dump.
TEST_F(FbWindowWin32Test, AReaderAlongsideTheWindowMeetsOnlyWholeDumps) {
  constexpr uint32_t kFirst = 0x00C08040u, kSecond = 0x00204080u;
  constexpr int kChanges = 8;
  recreate(dumping_every_pass());
  plain_surfaces(kFirst, kSecond);
  console_hooks().fb_set_address(kSurface, 2560);
  testing::internal::CaptureStderr();
  open_window();
  int reads = 0, changes = 0;
  uint32_t asked = kFirst;
  bool appeared = false;
  std::string bad, last = "nothing read";
  const auto end = std::chrono::steady_clock::now() + kTestWaitLimit;
  while (changes < kChanges && bad.empty() && std::chrono::steady_clock::now() < end) {
    std::string why;
    DWORD open_error = 0;
    const std::vector<uint8_t> b = read_dump(dump_, &why, &open_error);
    if (b.empty() && !appeared && open_error == ERROR_FILE_NOT_FOUND) continue;  // no dump yet
    appeared = true;
    ++reads;
    if (b.empty() || !whole_dump(b, &why)) {
      bad = why;
      break;
    }
    const uint32_t shown = dump_pixel(b, 0, 0);
    if (shown != kFirst && shown != kSecond) bad = "a pixel " + hex(shown);
    for (uint32_t y = 0; y < 480 && bad.empty(); ++y) {
      for (uint32_t x = 0; x < 640; ++x) {
        if (dump_pixel(b, x, y) != shown) {
          bad = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + hex(dump_pixel(b, x, y)) +
                " in a dump of " + hex(shown);
          break;
        }
      }
    }
    last = "a dump of " + hex(shown) + " with " + hex(asked) + " asked for";
    if (bad.empty() && shown == asked) {
      ++changes;
      asked = asked == kFirst ? kSecond : kFirst;
      console_hooks().fb_set_address(asked == kFirst ? kSurface : kOtherSurface, 2560);
    }
  }
  close_window();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(bad, "") << "read " << reads;
  EXPECT_EQ(changes, kChanges) << "after " << reads << " reads; the last: " << last;
  EXPECT_FALSE(fs::exists(dump_ + ".tmp"));
  // Replaces the reader's opens made fail are told once at most.
  size_t told = 0;
  for (size_t at = log.find("could not write"); at != std::string::npos;
       at = log.find("could not write", at + 1)) {
    ++told;
  }
  EXPECT_LE(told, 1u) << log.substr(0, 2000);
}

// A reader that keeps the dump open sharing only reading (an image viewer, say) makes every
// replace fail while it holds it: the window keeps the previous dump, removes its temporary file,
// says so once, and dumps again as soon as the reader lets go.
TEST_F(FbWindowWin32Test, AReaderHoldingTheDumpOnlyHoldsItBack) {
  constexpr uint32_t kFirst = 0x00406080u, kSecond = 0x00A0C0E0u;
  recreate(dumping_every_pass());
  plain_surfaces(kFirst, kSecond);
  console_hooks().fb_set_address(kSurface, 2560);
  testing::internal::CaptureStderr();
  open_window();
  EXPECT_TRUE(dump_shows({{0, 0, kFirst}, {639, 479, kFirst}})) << "the first surface";
  // The open shares only reading, so it is refused while the window's replace has the file (a
  // sharing violation, or access denied while the old file is on its way out): it is made again
  // until the window is between two dumps.
  HANDLE hold = INVALID_HANDLE_VALUE;
  DWORD open_error = 0;
  (void)wait_until([&] {
    hold = CreateFileA(dump_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    open_error = hold == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return open_error != ERROR_SHARING_VIOLATION && open_error != ERROR_ACCESS_DENIED;
  });
  if (hold == INVALID_HANDLE_VALUE) {
    close_window();
    testing::internal::GetCapturedStderr();
    FAIL() << "the dump could not be opened to hold it (error " << open_error << ")";
  }
  console_hooks().fb_set_address(kOtherSurface, 2560);
  // The window's next dump is on its way: its temporary file is there while the hold is on, so
  // its replace comes after the hold began.
  const std::string temp = dump_ + ".tmp";
  EXPECT_TRUE(wait_until([&] { return GetFileAttributesA(temp.c_str()) != INVALID_FILE_ATTRIBUTES; }))
      << "the window's next dump";
  EXPECT_TRUE(wait_until([&] { return GetFileAttributesA(temp.c_str()) == INVALID_FILE_ATTRIBUTES; }))
      << "the failed dump's temporary file removed";
  std::string why;
  const std::vector<uint8_t> held = read_dump(dump_, &why);
  // No ASSERT while the window is open and its output captured: the later tests need both ended.
  const bool whole = whole_dump(held, &why);
  EXPECT_TRUE(whole) << why;
  if (whole) {
    EXPECT_EQ(dump_pixel(held, 320, 240), kFirst) << "the previous dump stays while it is held";
  }
  CloseHandle(hold);
  EXPECT_TRUE(dump_shows({{0, 0, kSecond}, {639, 479, kSecond}})) << "dumps again once let go";
  close_window();
  const std::string log = testing::internal::GetCapturedStderr();
  const std::string line = "  [FBWIN] could not write " + dump_ +
                           " (the previous dump stays; later failures are not reported)\n";
  const size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(log.find("could not write", at + line.size()), std::string::npos) << "told once";
  EXPECT_FALSE(fs::exists(temp));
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
