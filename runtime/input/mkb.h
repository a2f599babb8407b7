// Mouse-and-keyboard capture: raw mouse and keyboard input accumulated by the capture thread and
// turned into pad port 0's state through the bindings of mkb.ini at every poll. Mouse motion
// becomes the right stick through a response curve, the movement keys the left stick, bound keys
// and buttons the pad's buttons. F9 toggles capture.
//
// A press (click, key tap, wheel step) is kept for each reader of the pad state until that reader
// has taken it once: the emulated gamepad's report takes it with the poll that builds the report,
// the title's pad feed only when the title has read the state that carried it.
#pragma once

#include <cstdint>

#include "runtime/input/mkb_bindings.h"
#include "runtime/input/pad_state.h"

// Who reads the pad state: the emulated gamepad's input report, or the title's pad feed.
enum MkbReader : int { kMkbReport = 0, kMkbFeed = 1 };

// Host services of the capture (the Windows side fills them; tests fake them).
struct MkbHostOps {
  // A window of this process is in front.
  bool (*in_front)() = nullptr;
  // Confines and hides the cursor (1) or releases it (0).
  void (*cursor_update)(int want) = nullptr;
  // Milliseconds of the performance counter.
  double (*now_ms)() = nullptr;
  // Starts the capture thread (once); false when it could not be started.
  bool (*start_thread)() = nullptr;
};

// What the capture is made with: whether mouse-and-keyboard input is on (RECOMP_MKB), and the
// bindings and settings (mkb.ini and its switches).
struct MkbConfig {
  bool enabled = false;
  MkbBindings bindings = mkb_bindings_defaults();
};
MkbConfig mkb_config_from_switches();

// The cursor's bookkeeping of the Windows side (mkb_cursor_update), kept in the capture and used
// by the pollers: how often the cursor is hidden now, when it was last confined or released, and
// how many times it was confined (a confinement already in force is not made again).
struct MkbCursor {
  int hide_count = 0;
  double last_update = -1e18;
  uint32_t clips = 0;
};

// The capture: one record of everything the capture thread accumulates and the pollers take,
// with its host services. The functions below act on the current capture; without one the input
// is off (mkb_start() answers 0) and events are dropped.
struct MkbCapture;
MkbCapture* mkb_capture_create(const MkbConfig& config, const MkbHostOps& ops);
// The capture thread must have ended, or not be using it, and it must not be current.
void mkb_capture_destroy(MkbCapture* capture);
void mkb_capture_set_current(MkbCapture* capture);
MkbCapture* mkb_capture_current();
// The current capture's cursor bookkeeping, or null without a capture.
MkbCursor* mkb_cursor();

// 1 when mouse-and-keyboard input is on (the first such call starts the capture thread, once),
// else 0.
int mkb_start();
// Enabled, the thread runs, captured, and a window of this process is in front.
bool mkb_capture_active();
// Adds the capture's contribution to port 0's record for the report reader; true when it added
// anything. A press is then taken.
bool mkb_fill_pad_state(int port, PadState* record);
// The same for a given reader; for the feed the presses stay until mkb_feed_taken().
bool mkb_fill_pad_state_for(int reader, int port, PadState* record);
// The last feed fill carried presses that the title has not taken yet.
bool mkb_feed_pending();
// The title read the feed's state: the presses that the last feed fill carried are taken.
void mkb_feed_taken();

// The response curve: (x, y) in stick units to stick values, direction kept.
void mkb_stick_curve(double x, double y, int* out_x, int* out_y);
// Whether one of the binding's inputs is held or pressed (buttons: bits 0-4 for mouse 1-5).
bool mkb_binding_active(int binding, uint32_t buttons, int wheel, const uint8_t* keys_held,
                        const uint8_t* keys_pressed);

// Prompt mode to keyboard when a window of this process is in front.
void mkb_prompts_use_keyboard();

// --- events of the capture thread ----------------------------------------------------------------
// The thread runs its message loop (or ended).
void mkb_set_thread_running(bool running);
bool mkb_thread_running();
// Relative mouse motion, button flags (the raw-input button flags) and wheel data.
void mkb_on_mouse(long dx, long dy, bool relative, uint32_t button_flags, int16_t wheel_data);
// A key went down (WM_KEYDOWN / WM_SYSKEYDOWN) or up; keydown_plain: WM_KEYDOWN itself.
void mkb_on_key(uint32_t vk, bool down, bool keydown_plain);
// Captured (F9 toggles it); activity count (presses with a window of this process in front).
bool mkb_captured();
uint32_t mkb_activity_count();
