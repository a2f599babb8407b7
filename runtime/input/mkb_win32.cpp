// Mouse-and-keyboard capture on Windows: a hidden window on its own thread receives raw input of
// every mouse and keyboard (also while another window has the focus); the cursor is confined to
// and hidden in the foreground window of this process while capture is on.
#include <windows.h>

#include <cstdio>

#include "runtime/core/desktop.h"
#include "runtime/input/mkb.h"
#include "runtime/input/mkb_bindings.h"
#include "runtime/input/mkb_win32.h"

namespace {

void raw_input(HRAWINPUT handle) {
  alignas(8) unsigned char buffer[112];
  UINT size = sizeof buffer;
  if (GetRawInputData(handle, RID_INPUT, buffer, &size, sizeof(RAWINPUTHEADER)) ==
      static_cast<UINT>(-1)) {
    return;
  }
  const auto* in = reinterpret_cast<const RAWINPUT*>(buffer);
  if (in->header.dwType == RIM_TYPEMOUSE) {
    const RAWMOUSE& m = in->data.mouse;
    mkb_on_mouse(m.lLastX, m.lLastY, (m.usFlags & MOUSE_MOVE_ABSOLUTE) == 0, m.usButtonFlags,
                 static_cast<int16_t>(m.usButtonData));
  } else if (in->header.dwType == RIM_TYPEKEYBOARD) {
    const RAWKEYBOARD& k = in->data.keyboard;
    uint32_t vk = k.VKey;
    if (vk == VK_SHIFT) {
      vk = MapVirtualKeyA(k.MakeCode, MAPVK_VSC_TO_VK_EX);
    } else if (vk == VK_CONTROL) {
      vk = (k.Flags & RI_KEY_E0) ? 0xA3 : 0xA2;
    } else if (vk == VK_MENU) {
      vk = (k.Flags & RI_KEY_E0) ? 0xA5 : 0xA4;
    }
    const bool down = k.Message == WM_KEYDOWN || k.Message == WM_SYSKEYDOWN;
    mkb_on_key(vk, down, k.Message == WM_KEYDOWN);
  }
}

LRESULT CALLBACK mkb_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INPUT:
      raw_input(reinterpret_cast<HRAWINPUT>(lparam));
      return 0;
    case WM_CLOSE:
    case WM_DESTROY:
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

DWORD WINAPI mkb_thread(void*) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = mkb_wndproc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"MarrowkeepMKB";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, L"MarrowkeepMKB", L"mkb", 0, 0, 0, 0, 0, nullptr, nullptr,
                                wc.hInstance, nullptr);
  if (window == nullptr) {
    // The program does not run on without the input of the mouse and keyboard the settings ask
    // for: the failure is told and the program ends (desktop.h).
    const DWORD error = GetLastError();
    std::fprintf(stderr, "  [MKB] window creation failed (%lu)\n", error);
    window_needed_end("The window that takes the mouse and keyboard", error);
  }
  RAWINPUTDEVICE devices[2] = {};
  devices[0].usUsagePage = 1;
  devices[0].usUsage = 2;
  devices[0].dwFlags = RIDEV_INPUTSINK;
  devices[0].hwndTarget = window;
  devices[1] = devices[0];
  devices[1].usUsage = 6;
  if (!RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE))) {
    std::fprintf(stderr, "  [MKB] RegisterRawInputDevices failed (%lu)\n", GetLastError());
    return 0;
  }
  mkb_set_thread_running(true);
  const MkbSettings& s = mkb_bindings().settings;
  std::fprintf(stderr,
               "  [MKB] mouse+keyboard captured (F9 releases; sens=%.2f dz=%.2f full=%ld)\n",
               s.sens, s.dz, s.full);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  mkb_set_thread_running(false);
  return 0;
}

}  // namespace

bool mkb_in_front() {
  HWND front = GetForegroundWindow();
  if (front == nullptr) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(front, &pid);
  return pid == GetCurrentProcessId();
}

double mkb_now_ms() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

namespace {
RECT virtual_screen() {
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}
}  // namespace

void mkb_cursor_update(int want) {
  // The current capture's bookkeeping; without a capture, that of a cursor never touched.
  MkbCursor untouched;
  MkbCursor* kept = mkb_cursor();
  MkbCursor& c = kept != nullptr ? *kept : untouched;
  const double now = mkb_now_ms();
  if (now - c.last_update < 500) {
    const bool repeats = (want == 1 && c.hide_count > 0) || (want == 0 && c.hide_count == 0);
    if (!repeats) return;
  } else {
    c.last_update = now;
  }
  if (want == 1) {
    HWND front = GetForegroundWindow();
    RECT client;
    if (front != nullptr && GetClientRect(front, &client)) {
      POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
      MapWindowPoints(front, nullptr, corners, 2);
      RECT screen = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
      // Confined again only when the confinement in force is another (the window moved, or the
      // system let the cursor go): under Wine every ClipCursor call is a message to the window's
      // thread, the GPU's device thread, and one at every 4 ms poll kept its queue from emptying.
      // The system keeps the part of the rectangle on the screen.
      const RECT whole = virtual_screen();
      RECT on_screen = screen, current;
      IntersectRect(&on_screen, &screen, &whole);
      if (!GetClipCursor(&current) || !EqualRect(&current, &on_screen)) {
        ClipCursor(&screen);
        ++c.clips;
      }
    }
    while (c.hide_count < 5) {
      ShowCursor(FALSE);
      ++c.hide_count;
    }
  } else {
    if (c.hide_count > 0) {
      ShowCursor(TRUE);
      --c.hide_count;
    }
    // Released only while confined: a free cursor's clip is the whole screen.
    const RECT whole = virtual_screen();
    RECT current;
    if (!GetClipCursor(&current) || !EqualRect(&current, &whole)) ClipCursor(nullptr);
  }
}

bool mkb_start_thread() {
  HANDLE thread = CreateThread(nullptr, 0, mkb_thread, nullptr, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}
