// The framebuffer window's thread, procedure and GDI painting.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <new>

#include "runtime/core/desktop.h"
#include "runtime/core/frame_presented.h"
#include "runtime/core/process_end.h"
#include "runtime/input/pad_state.h"
#include "runtime/kernel/files/missing.h"
#include "runtime/video/d3d_present.h"
#include "runtime/video/fb_window.h"
#include "runtime/video/fb_window_win32.h"
#include "runtime/video/video_output.h"

namespace {

// Runs one window on its own thread and shows the video output's frames in it. start_window_thread
// launches fb_window_thread, which creates the window, attaches a stack-held WindowState and then
// loops: pump messages, fill a private image from the latest capture or from guest memory, paint
// through D3D or GDI, refresh the title, sleep if nothing paced the pass. Dispatch happens inside
// that loop, so the window procedure shares WindowState without locks. The running flag links the
// two: the procedure clears it on close, and the loop then ends and tears down.
constexpr wchar_t kClassName[] = L"MarrowkeepFramebuffer";
constexpr wchar_t kWindowTitle[] = L"Marrowkeep - Framebuffer";

// The window thread's own state: on its stack, reached from the window procedure through the
// window's user data.
struct WindowState {
  VideoOutput* output = nullptr;
  D3dPresent* present = nullptr;
  bool fullscreen = false;
  // Style and rectangle hold the windowed placement and mean something only while fullscreen is
  // true.
  LONG_PTR saved_style = 0;
  RECT saved_rect = {};
  // Size at the last black fill; -1 matches no real client area, so the first GDI paint clears the
  // background.
  int last_client_w = -1, last_client_h = -1;
};

// Dereferences the user data unchecked, so call it only after fb_window_thread has attached the
// state.
WindowState& window_state(HWND hwnd) {
  return *reinterpret_cast<WindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Switches between the framed window and a borderless popup covering the nearest monitor. If the
// monitor query fails, nothing has been changed yet and the window stays as it was.
void toggle_fullscreen(HWND hwnd) {
  WindowState& win = window_state(hwnd);
  if (win.fullscreen) {
    SetWindowLongPtrW(hwnd, GWL_STYLE, win.saved_style);
    const RECT& r = win.saved_rect;
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER);
    win.fullscreen = false;
    return;
  }
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi)) return;
  // Placement and style are saved before the style changes, since the way back restores exactly
  // these values.
  GetWindowRect(hwnd, &win.saved_rect);
  win.saved_style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  SetWindowLongPtrW(hwnd, GWL_STYLE, (win.saved_style & ~LONG_PTR{WS_OVERLAPPEDWINDOW}) | WS_POPUP);
  const RECT& m = mi.rcMonitor;
  // SWP_FRAMECHANGED makes Windows recompute the frame; without it the style written above would
  // not fully take effect.
  SetWindowPos(hwnd, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
               SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  win.fullscreen = true;
}

// Records the key under its generic code and, when keyboard_vk_left_right returns nonzero, under
// that side's code too, so both stay in step.
void set_key(WPARAM wparam, LPARAM lparam, bool down) {
  const uint32_t vk = static_cast<uint32_t>(wparam);
  keyboard_set_key(vk, down);
  const int side = keyboard_vk_left_right(vk, lparam);
  if (side != 0) keyboard_set_key(static_cast<uint32_t>(side), down);
}

void key_down(VideoOutput& output, WPARAM wparam, LPARAM lparam) {
  set_key(wparam, lparam, true);
  // fetch_add returns the count before adding, so the values 0 to 39 pass and 40 presses are
  // traced. The counter moves only while tracing is on.
  if (output.config.key_trace && output.fb.key_traces.fetch_add(1) < 40) {
    std::fprintf(stderr, "  [KEY] down vk=0x%02X\n", static_cast<unsigned>(wparam));
  }
}

void key_up(WPARAM wparam, LPARAM lparam) {
  set_key(wparam, lparam, false);
  if (wparam == VK_SHIFT) {
    // Releasing Shift clears both the left (0xA0) and right (0xA1) codes, so neither can stay held
    // whichever side the message named.
    keyboard_set_key(0xA0, false);
    keyboard_set_key(0xA1, false);
  }
}

LRESULT CALLBACK fb_wndproc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Messages sent while the window is being created come before its state is attached.
  if (GetWindowLongPtrW(hwnd, GWLP_USERDATA) == 0) return DefWindowProcW(hwnd, msg, wparam, lparam);
  VideoOutput& output = *window_state(hwnd).output;
  switch (msg) {
    case WM_CLOSE:
    case WM_DESTROY:
      output.fb.state.running.store(0);
      // Returning here without DefWindowProcW leaves the window standing on WM_CLOSE; the thread's
      // loop sees running at 0 and destroys it itself.
      if (output.config.close_keeps_running) return 0;
      std::fprintf(stderr, "  [FBWIN] window closed: exiting\n");
      std::fflush(stderr);  // said at once, whatever the end's report below takes
      exit_notify("window");
      process_end(0);  // the code of a failure told before, as when a stop's box waits
    case WM_KILLFOCUS:
      // Key releases go to whichever window has the focus, so keys held at this moment would
      // otherwise stay down.
      keyboard_clear_keys();
      return 0;
    case WM_KEYDOWN:
      // Bit 30 is set when the key was already down, so auto-repeat of a held F11 does not toggle
      // again.
      if (wparam == VK_F11 && (lparam & (1 << 30)) == 0) {
        toggle_fullscreen(hwnd);
        return 0;
      }
      key_down(output, wparam, lparam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wparam == VK_RETURN) {
        // Bit 29 says Alt is held and bit 30 that the key was already down. A first Alt+Enter
        // gives 1 and toggles; its repeats give 3 and do not.
        if (((lparam >> 29) & 3) == 1) toggle_fullscreen(hwnd);
        return 0;
      }
      key_down(output, wparam, lparam);
      // System keys still reach the default procedure, which turns Alt+F4 into WM_CLOSE.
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
        // Capture keeps the release coming here even if the pointer leaves the window. It is
        // dropped only when no button remains down: 0x73 joins the left, right, middle and two X
        // button bits.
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
  WindowState& win = window_state(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  // A minimized window has an empty client area; leaving early also keeps the last size unchanged.
  if (w <= 0 || h <= 0) return;
  // The black fill covers the bars around the fitted image. Filling only on a size change avoids
  // flicker, since the image covers the same rectangle until then.
  if (w != win.last_client_w || h != win.last_client_h) {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    win.last_client_w = w;
    win.last_client_h = h;
  }
  const FbRect r = fb_fit(w, h);
  SetStretchBltMode(dc, HALFTONE);
  StretchDIBits(dc, r.x, r.y, r.width, r.height, 0, 0, kFbWidth, kFbHeight, image, bmi,
                DIB_RGB_COLORS, SRCCOPY);
}

// Returns nonzero when the D3D path has already paced the frame; the GDI path returns 0, so the
// loop sleeps instead.
int paint(HWND hwnd, HDC dc, const BITMAPINFO* bmi, const uint32_t* image) {
  D3dPresent* present = window_state(hwnd).present;
  if (d3d_present_active(present)) return d3d_present_frame(present, image);
  paint_gdi(hwnd, dc, bmi, image);
  return 0;
}

// Drains the queue without blocking. It must run on the thread that created the window, because
// messages are queued per thread.
void pump_messages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

HWND create_window(const VideoConfig& config) {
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
  // Border sizes are what AdjustWindowRect adds around a 640x480 client. If it yields -8,-31 to
  // 648,488, they are 16 and 39, and a scale of 2 makes a 1296x999 window, centred in the work
  // area.
  const int frame_w = (frame.right - frame.left) - 640, frame_h = (frame.bottom - frame.top) - 480;
  const int n = fb_window_scale(config.window_scale, work_w, work_h, frame_w, frame_h);
  const int win_w = 640 * n + frame_w, win_h = 480 * n + frame_h;
  return CreateWindowExW(0, kClassName, kWindowTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         work.left + (work_w - win_w) / 2, work.top + (work_h - win_h) / 2, win_w,
                         win_h, nullptr, nullptr, instance, nullptr);
}

DWORD WINAPI fb_window_thread(void* parameter) {
  VideoOutput& output = *static_cast<VideoOutput*>(parameter);
  const VideoConfig& config = output.config;
  FbState& st = output.fb.state;
  HWND hwnd = create_window(config);
  if (hwnd == nullptr) {
    // The title does not run on without a window to show it and to close it by: the failure is
    // told and the program ends (desktop.h).
    const DWORD error = GetLastError();
    // The error was read before this print because stdio calls may overwrite the thread's last
    // error.
    std::fprintf(stderr, "  [FBWIN] window creation failed (%lu)\n", error);
    window_needed_end("The game window", error);
  }
  WindowState win;
  win.output = &output;
  // From here the procedure handles messages itself, so output has to be set first, and
  // toggle_fullscreen below depends on this pointer.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&win));
  output.fb.window.store(hwnd);
  HDC dc = GetDC(hwnd);
  if (config.fullscreen) toggle_fullscreen(hwnd);

  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = kFbWidth;
  bmi.bmiHeader.biHeight = -static_cast<LONG>(kFbHeight);  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  // Zeroed, so a dump taken before any frame arrives is black. If allocation fails the loop is
  // skipped and the cleanup still runs.
  std::unique_ptr<uint32_t[]> image(new (std::nothrow) uint32_t[kFbPixels]());
  const bool fixed = config.fixed_set;
  std::fprintf(stderr, "  [FBWIN] framebuffer window open (%ux%u)\n", kFbWidth, kFbHeight);
  if (config.d3d_present) {
    D3dPresentOptions options;
    options.vsync = config.present_vsync;
    options.point_filter = config.present_point;
    win.present = d3d_present_create(options);
    d3d_present_init(win.present, hwnd, kFbWidth, kFbHeight);
  }

  uint64_t pass = 0;
  ULONGLONG last_title = GetTickCount64();
  uint32_t flips_at_title = st.flip_count.load();
  bool first_title = true;
  bool dump_failure_told = false;
  while (st.running.load() != 0 && image) {
    pump_messages();
    // The pump may just have dispatched a close, so the flag is tested again before painting.
    if (st.running.load() == 0) break;
    int paced = 0;
    const int latest = st.latest_capture.load();
    if (const uint32_t* capture = latest < 0 ? nullptr : output.fb.captures[latest].load();
        capture != nullptr) {
      // Copying first lets the overlay be drawn on the private image and leaves the shared capture
      // untouched.
      std::memcpy(image.get(), capture, kFbPixels * 4);
      if (!fixed) fb_overlay_compose(output.fb, image.get());
      paced = paint(hwnd, dc, &bmi, image.get());
      frame_presented_note();  // a frame the title flipped is on screen
    } else if (st.display_address.load() != 0 && st.display_pitch.load() != 0) {
      fb_convert_guest(image.get(), st.display_address.load(), st.display_pitch.load(),
                       st.row_factor.load());
      if (!fixed) fb_overlay_compose(output.fb, image.get());
      paced = paint(hwnd, dc, &bmi, image.get());
    }
    ++pass;
    if (!config.dump.empty() && fb_dump_due(pass, config.dump_every)) {
      fb_write_bmp(st, config.dump.c_str(), image.get(), &dump_failure_told);
    }
    const ULONGLONG now = GetTickCount64();
    // Count and time baselines move together, so the rate covers one interval; a pass may land
    // late, at 1016 ms say, hence the real elapsed time is passed.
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
    // Also reached when there was nothing to paint, which keeps an idle loop from spinning; it
    // caps unpaced passes near 62 a second.
    if (!paced) Sleep(16);
  }

  d3d_present_destroy(win.present);
  win.present = nullptr;
  ReleaseDC(hwnd, dc);
  // WM_DESTROY is delivered during this call and the procedure still reads win, so win must
  // outlive it.
  DestroyWindow(hwnd);
  output.fb.window.store(nullptr);
  fb_overlay_reset(output.fb);
  // Needed when the loop never ran for want of an image, as the flag would still read as running.
  st.running.store(0);
  return 0;
}

// True means only that the thread was created, not that a window is open. Closing the handle does
// not stop the thread, which keeps using output, so output must outlive it.
bool start_window_thread(VideoOutput* output) {
  HANDLE thread = CreateThread(nullptr, 0, fb_window_thread, output, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

}  // namespace

// Null when there is no current output, before the window is created and after it is destroyed.
HWND fb_window_handle() {
  const VideoOutput* output = video_output_current();
  return output != nullptr ? static_cast<HWND>(output->fb.window.load()) : nullptr;
}

FbHostOps fb_window_host_ops() {
  FbHostOps ops;
  ops.start_thread = start_window_thread;
  return ops;
}
