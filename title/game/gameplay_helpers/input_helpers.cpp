// Controller input helpers over the pad manager's button words: buttons newly pressed since a
// caller last asked (with the active pad taken over in any-port mode), whether the active pad may
// be used, and discarding one port's press and release events.
#include "title/game/gameplay_helpers/input_helpers.h"

#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace {

bool input_any_port_mode() {
  return ld32(guest_data::GameState + InputModeWords::kMode) == InputModeWords::kAnyPortMode &&
         ld32(guest_data::GameState + InputModeWords::kModeArg) != 0;
}

}  // namespace

GUEST_FUNCTION(0x157520, Input_ClearPortEdges) {
  uint32_t mask = c.arg(0);
  uint32_t port = c.arg(1) & 0xFF;
  uint32_t pads = ld32(guest_data::PadManagerObject);
  uint32_t pressed = pads + PadManagerBase::kPressed + 4 * port;
  uint32_t released = pads + PadManagerBase::kReleased + 4 * port;
  st32(pressed, ld32(pressed) & ~mask);
  st32(released, ld32(released) & ~mask);
  c.ret(0);
}

GUEST_FUNCTION(0x157550, Input_TakeNewlyPressed) {
  uint32_t mask = c.arg(0);
  uint8_t require_pad = static_cast<uint8_t>(c.arg(1));
  bool any_port = input_any_port_mode();
  if (require_pad != 0 && !any_port) {
    c.call_cdecl(site(1), Input_IsActivePadPresent);
    if (c.g_eax == 0) {
      st32(guest_data::InputPressLatch, 0);
      c.g_eax = 0;
      c.ret(0);
      return;
    }
  }
  uint32_t pads = ld32(guest_data::PadManagerObject);
  uint32_t held = 0;
  if (any_port) {
    // Every port holding a masked button takes the active port's vibration setting and becomes
    // the active pad in turn: the highest such port ends as the active one.
    uint32_t active = ld32(guest_data::ActivePadIndex);
    for (uint32_t port = 0; port < PadManagerBase::kPorts; ++port) {
      uint32_t word = ld32(pads + PadManagerBase::kHeld + 4 * port);
      held |= word;
      if ((word & mask) == 0) continue;
      uint8_t vibration = ld8(pads + PadManagerBase::kRumbleEnabled + active);
      if (vibration == 0) c.icall_this(site(2), guest_addr::PadManager_StopRumble, pads, port);
      st8(pads + PadManagerBase::kRumbleEnabled + port, vibration);
      active = port;
      st32(guest_data::ActivePadIndex, port);
    }
  } else {
    held = ld32(pads + PadManagerBase::kHeld + 4 * ld8(guest_data::ActivePadIndex));
  }
  uint32_t latch = ld32(guest_data::InputPressLatch);
  uint32_t result = mask & held & ~latch;
  st32(guest_data::InputPressLatch, (held & mask) | (latch & ~mask));
  c.g_eax = result;
  c.ret(0);
}

GUEST_FUNCTION(0x157620, Input_IsActivePadPresent) {
  uint32_t pads = ld32(guest_data::PadManagerObject);
  uint8_t port = ld8(guest_data::ActivePadIndex);
  if (ld8(pads + PadManagerBase::kPresent + port) == 0) {
    if (input_any_port_mode()) {
      c.g_eax = 1;
    } else {
      st32(guest_data::PadReacquirePending, 1);
      c.g_eax = 0;
    }
    c.ret(0);
    return;
  }
  if (ld32(guest_data::PadReacquirePending) != 0) {
    c.call_cdecl(site(1), Input_TakeNewlyPressed, InputButtons::kStart, 0u);
    if (c.g_eax == 0) {
      c.ret(0);
      return;
    }
  }
  st32(guest_data::PadReacquirePending, 0);
  c.g_eax = 1;
  c.ret(0);
}
