// The pad test the screens share: whether any masked button was newly pressed on the
// active pad, taking the press so that no other object sees it again this frame.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/game_gameplay_helpers.h"

inline bool take_pressed_once(GuestContext& c, uint32_t ret, uint32_t mask) {
  c.icall_cdecl(ret, guest_addr::Input_TakeNewlyPressed, mask, 1u);
  return c.g_eax != 0;
}
