#include "runtime/gpu/d3d11/window_state.h"

#include <gtest/gtest.h>

namespace {

TEST(D3d11Window, FullScreenToggleSavesAndRestoresTheWindowedRectangle) {
  WindowState w;
  const Rect32 windowed{100, 50, 1380, 800};
  const Rect32 monitor{0, 0, 2560, 1440};
  WindowMove m = window_toggle_fullscreen(w, windowed, &monitor);
  EXPECT_TRUE(m.fullscreen);
  EXPECT_EQ(m.rect, monitor);
  EXPECT_TRUE(w.fullscreen);
  EXPECT_EQ(w.saved, windowed);

  // Leaving: the window rectangle given now (the full-screen one) is not saved; the windowed one
  // comes back.
  m = window_toggle_fullscreen(w, monitor, &monitor);
  EXPECT_FALSE(m.fullscreen);
  EXPECT_EQ(m.rect, windowed);
  EXPECT_FALSE(w.fullscreen);
  EXPECT_EQ(w.saved, windowed);

  // The window moved to a monitor on the left in between: the next round trip saves the new place.
  const Rect32 moved{-1500, 200, -220, 950};
  const Rect32 left_monitor{-1920, 0, 0, 1080};
  m = window_toggle_fullscreen(w, moved, &left_monitor);
  EXPECT_EQ(m.rect, left_monitor);
  m = window_toggle_fullscreen(w, left_monitor, &left_monitor);
  EXPECT_EQ(m.rect, moved);
}

TEST(D3d11Window, UnknownMonitorIsTakenAs1080p) {
  WindowState w;
  const WindowMove m = window_toggle_fullscreen(w, Rect32{10, 10, 660, 530}, nullptr);
  EXPECT_TRUE(m.fullscreen);
  EXPECT_EQ(m.rect, (Rect32{0, 0, 1920, 1080}));
}

TEST(D3d11Window, StartingFullScreenReturnsToTheWindowAsMade) {
  // The window is made at the settings' size, then made full-screen at once.
  WindowState w;
  const Rect32 made{30, 30, 1312, 1023};
  const Rect32 monitor{0, 0, 1920, 1080};
  window_toggle_fullscreen(w, made, &monitor);
  const WindowMove m = window_toggle_fullscreen(w, monitor, &monitor);
  EXPECT_EQ(m.rect, made);
}

TEST(D3d11Window, SizeSavedAfterSizing) {
  struct Case {
    const char* what;
    bool fullscreen, minimized, maximized;
    Rect32 client;
    bool save;
    int32_t w, h;
  };
  const Case cases[] = {
      {"a new size", false, false, false, {0, 0, 1600, 900}, true, 1600, 900},
      {"only the height changed", false, false, false, {0, 0, 1280, 720}, true, 1280, 720},
      {"the settings' size: nothing to write", false, false, false, {0, 0, 1280, 960}, false, 0, 0},
      {"full-screen: the windowed size is kept", true, false, false, {0, 0, 1920, 1080}, false, 0, 0},
      {"minimized", false, true, false, {0, 0, 0, 0}, false, 0, 0},
      {"maximized", false, false, true, {0, 0, 2560, 1377}, false, 0, 0},
      {"the size is the rectangle's extent", false, false, false, {8, 4, 808, 604}, true, 800, 600},
  };
  for (const Case& c : cases) {
    WindowState st;
    st.fullscreen = c.fullscreen;
    int32_t w = 0, h = 0;
    EXPECT_EQ(window_size_to_save(st, c.minimized, c.maximized, c.client, 1280, 960, &w, &h), c.save)
        << c.what;
    EXPECT_EQ(w, c.w) << c.what;
    EXPECT_EQ(h, c.h) << c.what;
  }
}

TEST(D3d11Window, ResizesAreTakenOnce) {
  WindowState w;
  EXPECT_FALSE(window_take_resize(w));
  window_note_resize(w);
  window_note_resize(w);
  EXPECT_TRUE(window_take_resize(w));
  EXPECT_FALSE(window_take_resize(w));
  // The toggle leaves a pending resize to the window's own message.
  window_note_resize(w);
  window_toggle_fullscreen(w, Rect32{0, 0, 640, 480}, nullptr);
  EXPECT_TRUE(window_take_resize(w));
}

}  // namespace
