// The framebuffer window's thread, procedure and GDI painting.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <new>

#include "runtime/core/env_switches.h"
#include "runtime/input/pad_state.h"
#include "runtime/kernel/files/missing.h"
#include "runtime/video/d3d_present.h"
#include "runtime/video/fb_window.h"
#include "runtime/video/fb_window_win32.h"

namespace {

constexpr wchar_t kClassName[] = L"MarrowkeepFramebuffer";
constexpr wchar_t kWindowTitle[] = L"Marrowkeep - Framebuffer";

// Window state, touched only by the window thread.
struct WindowState {
  bool fullscreen = false;
  LONG_PTR saved_style = 0;
  RECT saved_rect = {};
  int last_client_w = -1, last_client_h = -1;
};
WindowState s_win;
std::atomic<HWND> s_window{nullptr};
std::atomic<int> s_key_traces{0};

void toggle_fullscreen(HWND hwnd) {
  if (s_win.fullscreen) {
    SetWindowLongPtrW(hwnd, GWL_STYLE, s_win.saved_style);
    const RECT& r = s_win.saved_rect;
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER);
    s_win.fullscreen = false;
    return;
  }
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi)) return;
  GetWindowRect(hwnd, &s_win.saved_rect);
  s_win.saved_style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  SetWindowLongPtrW(hwnd, GWL_STYLE, (s_win.saved_style & ~LONG_PTR{WS_OVERLAPPEDWINDOW}) | WS_POPUP);
  const RECT& m = mi.rcMonitor;
  SetWindowPos(hwnd, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
               SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  s_win.fullscreen = true;
}

void set_key(WPARAM wparam, LPARAM lparam, bool down) {
  const uint32_t vk = static_cast<uint32_t>(wparam);
  keyboard_set_key(vk, down);
  const int side = keyboard_vk_left_right(vk, lparam);
  if (side != 0) keyboard_set_key(static_cast<uint32_t>(side), down);
}

void key_down(WPARAM wparam, LPARAM lparam) {
  set_key(wparam, lparam, true);
  static const bool trace = env_flag(EnvSwitch::kKeyTrace);
  if (trace && s_key_traces.fetch_add(1) < 40) {
    std::fprintf(stderr, "  [KEY] down vk=0x%02X\n", static_cast<unsigned>(wparam));
  }
}

void key_up(WPARAM wparam, LPARAM lparam) {
  set_key(wparam, lparam, false);
  if (wparam == VK_SHIFT) {
    keyboard_set_key(0xA0, false);
    keyboard_set_key(0xA1, false);
  }
}

LRESULT CALLBACK fb_wndproc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CLOSE:
    case WM_DESTROY:
      fb_state().running.store(0);
      if (env_set(EnvSwitch::kCloseKeepsRunning)) return 0;
      std::fprintf(stderr, "  [FBWIN] window closed: exiting\n");
      exit_notify("window");
      std::fflush(stdout);
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 0);
      return 0;
    case WM_KILLFOCUS:
      keyboard_clear_keys();
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_F11 && (lparam & (1 << 30)) == 0) {
        toggle_fullscreen(hwnd);
        return 0;
      }
      key_down(wparam, lparam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wparam == VK_RETURN) {
        if (((lparam >> 29) & 3) == 1) toggle_fullscreen(hwnd);
        return 0;
      }
      key_down(wparam, lparam);
      return DefWindowProcW(hwnd, msg, wparam, lparam);
    case WM_KEYUP:
      key_up(wparam, lparam);
      return 0;
    case WM_SYSKEYUP:
      key_up(wparam, lparam);
      return DefWindowProcW(hwnd, msg, wparam, lparam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP: {
      int down = 0;
      const int button = mouse_button_from_message(msg, wparam, &down);
      if (button != 0) {
        keyboard_set_key(static_cast<uint32_t>(button), down != 0);
        if (down) {
          SetCapture(hwnd);
        } else if ((wparam & 0x73) == 0) {
          ReleaseCapture();
        }
      }
      return msg == WM_XBUTTONDOWN || msg == WM_XBUTTONUP ? TRUE : 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
}

void paint_gdi(HWND hwnd, HDC dc, const BITMAPINFO* bmi, const uint32_t* image) {
  RECT client;
  GetClientRect(hwnd, &client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  if (w <= 0 || h <= 0) return;
  if (w != s_win.last_client_w || h != s_win.last_client_h) {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    s_win.last_client_w = w;
    s_win.last_client_h = h;
  }
  const FbRect r = fb_fit(w, h);
  SetStretchBltMode(dc, HALFTONE);
  StretchDIBits(dc, r.x, r.y, r.width, r.height, 0, 0, kFbWidth, kFbHeight, image, bmi,
                DIB_RGB_COLORS, SRCCOPY);
}

int paint(HWND hwnd, HDC dc, const BITMAPINFO* bmi, const uint32_t* image) {
  if (d3d_present_active()) return d3d_present_frame(image);
  paint_gdi(hwnd, dc, bmi, image);
  return 0;
}

void pump_messages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

HWND create_window() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = fb_wndproc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  wc.lpszClassName = kClassName;
  RegisterClassW(&wc);  // a second window of the run finds the class registered

  RECT work = {0, 0, 1920, 1080};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) work = RECT{0, 0, 1920, 1080};
  const int work_w = work.right - work.left, work_h = work.bottom - work.top;
  RECT frame = {0, 0, 640, 480};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  const int frame_w = (frame.right - frame.left) - 640, frame_h = (frame.bottom - frame.top) - 480;
  const int n = fb_window_scale(static_cast<int>(env_int(EnvSwitch::kWindowScale)), work_w,
                                work_h, frame_w, frame_h);
  const int win_w = 640 * n + frame_w, win_h = 480 * n + frame_h;
  return CreateWindowExW(0, kClassName, kWindowTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         work.left + (work_w - win_w) / 2, work.top + (work_h - win_h) / 2, win_w,
                         win_h, nullptr, nullptr, instance, nullptr);
}

DWORD WINAPI fb_window_thread(void*) {
  FbState& st = fb_state();
  HWND hwnd = create_window();
  if (hwnd == nullptr) {
    st.running.store(0);
    return 0;
  }
  s_window.store(hwnd);
  s_win.last_client_w = s_win.last_client_h = -1;
  HDC dc = GetDC(hwnd);
  if (env_flag(EnvSwitch::kFullscreen)) toggle_fullscreen(hwnd);

  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = kFbWidth;
  bmi.bmiHeader.biHeight = -static_cast<LONG>(kFbHeight);  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  std::unique_ptr<uint32_t[]> image(new (std::nothrow) uint32_t[kFbPixels]());
  const bool fixed = fb_fixed_address(nullptr);
  std::fprintf(stderr, "  [FBWIN] framebuffer window open (%ux%u)\n", kFbWidth, kFbHeight);
  if (d3d_present_enabled()) d3d_present_init(hwnd, kFbWidth, kFbHeight);

  uint64_t pass = 0;
  ULONGLONG last_title = GetTickCount64();
  uint32_t flips_at_title = st.flip_count.load();
  bool first_title = true;
  while (st.running.load() != 0 && image) {
    pump_messages();
    if (st.running.load() == 0) break;
    int paced = 0;
    if (const uint32_t* capture = fb_latest_capture(); capture != nullptr) {
      std::memcpy(image.get(), capture, kFbPixels * 4);
      if (!fixed) fb_overlay_compose(image.get());
      paced = paint(hwnd, dc, &bmi, image.get());
    } else if (st.display_address.load() != 0 && st.display_pitch.load() != 0) {
      fb_convert_guest(image.get(), st.display_address.load(), st.display_pitch.load(),
                       st.row_factor.load());
      if (!fixed) fb_overlay_compose(image.get());
      paced = paint(hwnd, dc, &bmi, image.get());
    }
    ++pass;
    if (const char* dump = env_text(EnvSwitch::kFbDump); dump != nullptr && dump[0] != '\0') {
      if (fb_dump_due(pass, env_int(EnvSwitch::kFbWindowDumpEvery))) fb_write_bmp(dump, image.get());
    }
    const ULONGLONG now = GetTickCount64();
    if (now - last_title >= 1000) {
      const uint32_t flips = st.flip_count.load();
      const double rate = fb_flip_rate(flips, flips_at_title, now - last_title, first_title);
      wchar_t text[128];
      std::swprintf(text, 128, L"%ls | FPS: %.1f | draws: %ld",
                    reinterpret_cast<const wchar_t*>(st.title), rate,
                    static_cast<long>(st.last_draws.load()));
      SetWindowTextW(hwnd, text);
      last_title = now;
      flips_at_title = flips;
      first_title = false;
    }
    if (!paced) Sleep(16);
  }

  d3d_present_shutdown();
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
  s_window.store(nullptr);
  s_win = WindowState{};
  fb_overlay_reset();
  st.running.store(0);
  return 0;
}

bool start_window_thread() {
  HANDLE thread = CreateThread(nullptr, 0, fb_window_thread, nullptr, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

}  // namespace

HWND fb_window_handle() { return s_window.load(); }

void fb_window_register_host() { fb_host_ops().start_thread = start_window_thread; }
