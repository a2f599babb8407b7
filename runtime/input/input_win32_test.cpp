// The Windows services of the pad sources as far as Wine has them without devices: XInput answers
// "not connected" in every slot, no Sony pad is found, the raw-input capture thread starts, GDI
// draws key-cap labels.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/testing/test_env.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/input/input.h"
#include "runtime/input/mkb.h"
#include "runtime/input/mkb_bindings.h"
#include "runtime/input/mkb_win32.h"
#include "runtime/input/pad_state.h"
#include "runtime/input/prompts.h"
#include "runtime/input/sony.h"
#include "runtime/input/xinput_win32.h"

namespace {

TEST(InputWin32, NoPadsConnected) {
  input_register_host_services();
  SonyPads* sony = sony_pads_create(SonyConfig{});
  sony_pads_set_current(sony);
  PadSources* sources = pad_sources_create(PadSourcesConfig{}, input_pad_host_ops());
  pad_sources_set_current(sources);
  test_setenv("RECOMP_MKB", "0");
  for (uint32_t slot = 0; slot < 4; ++slot) {
    HostPadState s{};
    EXPECT_NE(xinput_get_state(slot, &s), 0u) << slot;
  }
  EXPECT_EQ(xinput_set_state(0, 0x100, 0x100), kPadNotConnected);
  HostPadState s{};
  EXPECT_EQ(sony_get_state(0, &s), -1);  // enumerates the HID devices once
  PadState p{};
  for (uint32_t port = 0; port < 4; ++port) {
    EXPECT_EQ(pad_get_state(port, &p), kPadNotConnected) << port;
    EXPECT_FALSE(pad_host_present(port));
  }
  EXPECT_EQ(pad_set_rumble(0, 1, 1), kPadNotConnected);
  EXPECT_TRUE(xinput_none_connected());
  sony_set_rumble(0, 0xFFFF, 0xFFFF);  // no pad in the slot: nothing
  // The window keyboard source still serves port 0.
  PadSourcesConfig keyboard;
  keyboard.keyboard = true;
  pad_sources_destroy(sources);
  sources = pad_sources_create(keyboard, input_pad_host_ops());
  pad_sources_set_current(sources);
  keyboard_set_key(0x0D, true);
  ASSERT_EQ(pad_get_state(0, &p), 0u);
  EXPECT_EQ(p.buttons, 0x10);
  pad_sources_destroy(sources);
  sony_pads_destroy(sony);
  test_setenv("RECOMP_MKB", nullptr);
}

TEST(InputWin32, CaptureThreadStarts) {
  input_register_host_services();
  test_setenv("RECOMP_MKB", "1");
  test_setenv("RECOMP_MKB_INI", "no-such-folder\\mkb.ini");
  MkbCapture* capture = mkb_capture_create(mkb_config_from_switches(), input_mkb_host_ops());
  mkb_capture_set_current(capture);
  ASSERT_EQ(mkb_start(), 1);
  EXPECT_TRUE(wait_until([] { return mkb_thread_running(); })) << "the capture thread";
  EXPECT_EQ(mkb_start(), 1);  // decided once, started once
  // No window of this process is in front: capture is not in force and adds nothing.
  if (!mkb_in_front()) {
    EXPECT_FALSE(mkb_capture_active());
    PadState p{};
    EXPECT_FALSE(mkb_fill_pad_state(0, &p));
  }
  mkb_cursor_update(0);
  // The capture thread runs on for the rest of the program, so its capture stays current.
  test_setenv("RECOMP_MKB", nullptr);
  test_setenv("RECOMP_MKB_INI", nullptr);
}

LRESULT CALLBACK plain_window(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, msg, wp, lp);
}

void pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// The window's client area in screen coordinates, as far as it lies on the screen.
RECT client_on_screen(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  MapWindowPoints(w, nullptr, corners, 2);
  const RECT client{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const RECT screen{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                    y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  RECT out{};
  IntersectRect(&out, &client, &screen);
  return out;
}

// While a window of this process is in front, every poll confines the cursor to its client area
// (the part on the screen), but a confinement already in force is not made again (under Wine each
// one is a message to the window's thread); once the window has moved it is made anew, and the
// release frees the cursor.
TEST(InputWin32, TheCursorIsConfinedOnceWhileTheWindowStays) {
  if (GetEnvironmentVariableA("DISPLAY", nullptr, 0) == 0) GTEST_SKIP() << "no display";
  MkbCapture* own = nullptr;
  if (mkb_cursor() == nullptr) {
    own = mkb_capture_create(MkbConfig{}, input_mkb_host_ops());
    mkb_capture_set_current(own);
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = plain_window;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "InputWin32CursorTest";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, wc.lpszClassName, "cursor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                           320, 240, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(w, nullptr);
  SetForegroundWindow(w);
  const bool in_front = wait_until([] {
    pump();
    return mkb_in_front();
  });
  if (in_front) {
    MkbCursor& cursor = *mkb_cursor();
    ClipCursor(nullptr);
    cursor.last_update = -1e18;  // the first confinement runs at once
    const uint32_t before = cursor.clips;
    // On the screen, then partly beyond its right edge.
    const int right = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const POINT places[] = {{100, 100}, {right - 100, 130}};
    RECT clip{}, want{};
    for (uint32_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      SetWindowPos(w, nullptr, places[k].x, places[k].y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      pump();
      for (int i = 0; i < 10; ++i) mkb_cursor_update(1);
      EXPECT_EQ(cursor.clips, before + k + 1);
      ASSERT_TRUE(GetClipCursor(&clip));
      want = client_on_screen(w);
      EXPECT_TRUE(EqualRect(&clip, &want));
    }
    cursor.last_update = -1e18;  // the release runs at once
    mkb_cursor_update(0);
    ASSERT_TRUE(GetClipCursor(&clip));
    EXPECT_FALSE(EqualRect(&clip, &want)) << "still confined";
  }
  DestroyWindow(w);
  pump();
  if (own != nullptr) {
    mkb_capture_set_current(nullptr);
    mkb_capture_destroy(own);
  }
  if (!in_front) GTEST_SKIP() << "the test's window did not come to the front";
}

TEST(InputWin32, KeyCapLabels) {
  std::vector<uint32_t> pixels(64 * 32, 0);
  Canvas c{64, 32, pixels.data()};
  canvas_text(&c, "W", 0, 0, 64, 32, 0xFFFFFF);
  int lit = 0;
  for (uint32_t p : pixels) lit += (p >> 24) != 0 ? 1 : 0;
  EXPECT_GT(lit, 10);
  // Centred: nothing in the outer columns.
  for (int y = 0; y < 32; ++y) EXPECT_EQ(pixels[y * 64] >> 24, 0u);
  // A label that does not fit at 6 pixels is not drawn.
  std::fill(pixels.begin(), pixels.end(), 0);
  Canvas narrow{4, 32, pixels.data()};
  canvas_text(&narrow, "PgDn", 0, 0, 4, 32, 0xFFFFFF);
  for (int i = 0; i < 4 * 32; ++i) EXPECT_EQ(pixels[i], 0u);
}

}  // namespace
