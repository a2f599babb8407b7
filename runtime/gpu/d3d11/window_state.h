// The game window's remembered placement: whether it is full-screen, the windowed rectangle to
// return to when full-screen ends, the client size written to the settings after the player
// sizes the window, and a resize waiting for the swap chain. The back end makes the window calls;
// what to save and where the window goes is decided here. No Windows header.
#pragma once

#include <cstdint>

#include "runtime/gpu/d3d11/d3d11_logic.h"

struct WindowState {
  bool fullscreen = false;
  Rect32 saved{};               // the windowed rectangle (screen coordinates) before full-screen
  bool resize_pending = false;  // the window changed size; the swap chain's buffers follow
};

// Where the window goes on the full-screen toggle, and with which style.
struct WindowMove {
  bool fullscreen;  // the popup style (true) or the framed, sizable one
  Rect32 rect;      // the window's new rectangle
};
// The monitor rectangle taken when the monitor cannot be asked.
inline constexpr Rect32 kDefaultMonitorRect{0, 0, 1920, 1080};
// The toggle: entering full-screen saves the window's rectangle `window_rect` and covers the
// monitor (`monitor_rect`, null when unknown: kDefaultMonitorRect); leaving it returns to the
// saved rectangle. The state's flag flips.
WindowMove window_toggle_fullscreen(WindowState& w, const Rect32& window_rect,
                                    const Rect32* monitor_rect);

// The client size to write to the settings when the player has finished moving or sizing the
// window: none (false) while full-screen, minimized or maximized, or when the client area
// `client` has the settings' size already.
bool window_size_to_save(const WindowState& w, bool minimized, bool maximized, const Rect32& client,
                         int32_t settings_w, int32_t settings_h, int32_t* out_w, int32_t* out_h);

// The window changed size.
inline void window_note_resize(WindowState& w) { w.resize_pending = true; }
// Whether a resize waits for the swap chain; true once per resize (or run of resizes).
inline bool window_take_resize(WindowState& w) {
  const bool pending = w.resize_pending;
  w.resize_pending = false;
  return pending;
}
