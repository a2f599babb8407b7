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
