// Three small engine callbacks beside the package manager, reached through function pointers:
// the graphics library's frame callback, an empty name, and a request for the default display
// mode.
#include "title/engine/data_packages/engine_callbacks.h"

#include "runtime/core/guest.h"
#include "title/game/global_setup/game_application.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace {
constexpr uint32_t kSubmitDisplaySlot = 2;  // the object's own display-mode method
}  // namespace

// The renderer's vertical-blank routine: one more blank since the last frame and since start-up.
// It runs on the interrupt's thread while the frame loop reads and clears the first count, so each
// count goes up in one atomic step, as the single increment instruction does on the console.
GUEST_FUNCTION(0x1CF9D0, Renderer_CountFrameTick) {
  uint32_t renderer = ld32(guest_data::RendererObject);
  for (uint32_t field : {RendererFrameCounters::kFirst, RendererFrameCounters::kSecond}) {
    const uint32_t at = renderer + field;
    uint32_t seen = ld32(at);
    for (uint32_t was; (was = guest_cmpxchg32(at, seen, seen + 1)) != seen;) seen = was;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1CF9F0, Object_GetEmptyName) {
  uint32_t out = c.arg(0);
  c.icall_this(site(1), guest_addr::RefString_InitFromCStr, out, guest_data::TextEmpty);
  c.g_eax = out;
  c.ret(4);
}

GUEST_FUNCTION(0x1CFA10, Display_RequestDefaultMode) {
  uint32_t self = c.g_ecx;
  uint32_t result;
  {
    GuestLocal record(c, DisplayRecord::kSize, 4);
    put_default_display_record(record.addr());
    c.vcall(site(1), self, kSubmitDisplaySlot, record.addr());
    result = c.g_eax;
  }
  c.g_eax = result;
  c.ret(4);
}
