/*
 * Works only on the caller's WindowState and arguments and makes no window calls, so the caller
 * has to apply the returned move itself.
 */
#include "runtime/gpu/d3d11/window_state.h"

WindowMove window_toggle_fullscreen(WindowState& w, const Rect32& window_rect,
                                    const Rect32* monitor_rect) {
  WindowMove m{};
  if (!w.fullscreen) {
    w.saved = window_rect;
    m.fullscreen = true;
    m.rect = monitor_rect ? *monitor_rect : kDefaultMonitorRect;
  } else {
    m.fullscreen = false;
    m.rect = w.saved;
  }
  w.fullscreen = !w.fullscreen;
  return m;
}

bool window_size_to_save(const WindowState& w, bool minimized, bool maximized, const Rect32& client,
                         int32_t settings_w, int32_t settings_h, int32_t* out_w, int32_t* out_h) {
  if (w.fullscreen || minimized || maximized) return false;
  // The extent counts, not the edges: {8, 4, 808, 604} gives 800 by 600.
  const int32_t cw = client.right - client.left, ch = client.bottom - client.top;
  if (cw == settings_w && ch == settings_h) return false;
  *out_w = cw;
  *out_h = ch;
  return true;
}
