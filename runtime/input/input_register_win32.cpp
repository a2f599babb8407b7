// Registration of the input library in the game program: the start-up point of the host
// controllers, the traps of their register pages, and the host services of the pad sources.
#include <windows.h>

#include "runtime/core/startup_hooks.h"
#include "runtime/core/device_traps.h"
#include "runtime/core/gpu_input_hooks.h"
#include "runtime/input/input.h"
#include "runtime/input/mkb.h"
#include "runtime/input/mkb_win32.h"
#include "runtime/input/ohci.h"
#include "runtime/input/pad_state.h"
#include "runtime/input/prompts.h"
#include "runtime/input/sony.h"
#include "runtime/input/xinput_win32.h"

namespace {

uint64_t tick_ms() { return GetTickCount64(); }

}  // namespace

PadHostOps input_pad_host_ops() {
  PadHostOps pad;
  pad.xinput_get = xinput_get_state;
  pad.xinput_set = xinput_set_state;
  pad.sony_get = sony_get_state;
  pad.sony_rumble = sony_set_rumble;
  pad.mkb_enabled = [] { return mkb_start() == 1; };
  pad.mkb_fill = mkb_fill_pad_state_for;
  pad.tick_ms = tick_ms;
  return pad;
}

MkbHostOps input_mkb_host_ops() {
  MkbHostOps mkb;
  mkb.in_front = mkb_in_front;
  mkb.cursor_update = mkb_cursor_update;
  mkb.now_ms = mkb_now_ms;
  mkb.start_thread = mkb_start_thread;
  return mkb;
}

void input_init() {
  if (pad_sources_current() != nullptr) return;
  // The sources, the Sony pads and the capture live for the rest of the run: the controller
  // thread, the capture thread, the pad feed, the windows and the renderer use them.
  if (sony_pads_current() == nullptr)
    sony_pads_set_current(sony_pads_create(sony_config_from_switches()));
  if (mkb_capture_current() == nullptr)
    mkb_capture_set_current(mkb_capture_create(mkb_config_from_switches(), input_mkb_host_ops()));
  pad_sources_set_current(pad_sources_create(pad_sources_config_from_switches(), input_pad_host_ops()));
}

void input_register_host_services() {
  gpu_input_hooks() = {prompts_render_keycaps, mkb_start, xinput_none_connected, mkb_capture_active};
}

void input_register() {
  input_register_host_services();
  startup_hooks().input_init = input_init;
  startup_hooks().ohci_init = ohci_init;
  DeviceTrapHooks& traps = device_trap_hooks();
  traps.ohci_is_mmio_address = ohci_is_mmio_address;
  traps.ohci_mmio_fault = ohci_mmio_fault;
}
