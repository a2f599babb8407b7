// Host pad sources and port assignment: which host device serves which pad port (XInput
// controllers first, in slot order, then Sony pads), one pad state per port in the console
// gamepad's terms, the keyboard fallbacks of port 0, rumble to the serving device, and the prompt
// mode (controller or keyboard prompts) that follows the last kind of input activity.
#pragma once

#include <cstdint>

inline constexpr uint32_t kPadNotConnected = 1167;

// One pad port's state (24 bytes).
struct PadState {
  uint32_t packet;    // changes when the source's state changes
  uint16_t buttons;   // bits 0-7 as byte 2 of the gamepad's input report
  uint8_t analog[8];  // A, B, X, Y, black, white, left trigger, right trigger
  int16_t thumb_lx, thumb_ly, thumb_rx, thumb_ry;  // up positive
  uint16_t reserved;
};
static_assert(sizeof(PadState) == 24, "pad state is 24 bytes");

// An XInput-style gamepad record (the layout of XINPUT_STATE's packet and gamepad).
struct HostGamepad {
  uint16_t buttons;  // XInput bits: d-pad 0x1-0x8, start 0x10, back 0x20, thumbs 0x40/0x80,
                     // shoulders 0x100/0x200, A 0x1000, B 0x2000, X 0x4000, Y 0x8000
  uint8_t left_trigger, right_trigger;
  int16_t lx, ly, rx, ry;
};
struct HostPadState {
  uint32_t packet;
  HostGamepad pad;
};

// The host services the pad sources use; the Windows side fills them with XInput 1.4, the Sony
// pads, the mouse-and-keyboard capture and the tick count; tests fill them with fakes. A null
// entry stands for a missing service (no XInput, no Sony pads, no capture).
struct PadHostOps {
  // XInputGetState / XInputSetState: 0 on success.
  uint32_t (*xinput_get)(uint32_t slot, HostPadState* out) = nullptr;
  uint32_t (*xinput_set)(uint32_t slot, uint16_t left, uint16_t right) = nullptr;
  // The n-th Sony pad with a state: its slot index, or -1.
  int (*sony_get)(int n, HostPadState* out) = nullptr;
  void (*sony_rumble)(int slot, uint16_t left, uint16_t right) = nullptr;
  // Mouse-and-keyboard capture: whether it is on, and its contribution to port 0.
  bool (*mkb_enabled)() = nullptr;
  // reader: 0 the emulated gamepad's report, 1 the title's pad feed (presses are kept per reader).
  bool (*mkb_fill)(int reader, int port, PadState* record) = nullptr;
  // Milliseconds of the system tick count.
  uint64_t (*tick_ms)() = nullptr;
};

// The switch the sources read, once, when they are created.
struct PadSourcesConfig {
  bool keyboard = false;  // RECOMP_KEYBOARD: the window's keys drive port 0 through a fixed map
};
PadSourcesConfig pad_sources_config_from_switches();

// The sources as one record: the host services, the settings, the XInput slots, which device
// serves which port, the prompt mode and the window key table. The functions below work on the
// current record; without one no pad answers, keys are dropped and no key is down.
struct PadSources;
PadSources* pad_sources_create(const PadSourcesConfig& config, const PadHostOps& ops);
// Destroys a record (the current one is first made none).
void pad_sources_destroy(PadSources* sources);
void pad_sources_set_current(PadSources* sources);
PadSources* pad_sources_current();
// The current record's host services (there must be one).
PadHostOps& pad_host_ops();

// The state of a port: 0, or 1167 (no pad; also for a port above 3 or no record).
uint32_t pad_get_state(uint32_t port, PadState* out);
// The same for a reader of the state (0 the report, which is what pad_get_state reads; 1 the feed).
uint32_t pad_get_state_for(int reader, uint32_t port, PadState* out);
// Rumble for the device serving the port: 0, 1167 (no host pad) or XInputSetState's answer.
uint32_t pad_set_rumble(uint32_t port, uint16_t left, uint16_t right);
// A host pad (XInput or Sony) serves the port now.
bool pad_host_present(uint32_t port);

// Prompt mode: -1 undecided, 1 keyboard prompts, 0 controller prompts.
int pad_prompt_mode();
// Keyboard prompts are wanted; the first call decides an undecided mode by asking XInput slots 0-3.
bool xinput_none_connected();
void pad_prompts_use_controller();
void pad_prompts_use_keyboard();

// The window key table (written by the framebuffer window).
void keyboard_set_key(uint32_t vk, bool down);
void keyboard_clear_keys();
bool keyboard_key_down(uint32_t vk);
// The window keyboard source: 1 with a state when RECOMP_KEYBOARD is on, else 0.
int kbsrc_get_state(PadState* out);

// Window-message helpers of the framebuffer window: the mouse button of a button message (its
// virtual-key code) and whether it went down; the left or right form of Shift, Ctrl and Alt.
int mouse_button_from_message(uint32_t message, uintptr_t wparam, int* down);
int keyboard_vk_left_right(uint32_t vk, intptr_t lparam);

