// The callback through which the renderer runs its items (List_ForEach over the renderer's item
// list): a hidden item answers 1 and is skipped; any other item takes the call itself.
#include "runtime/core/guest.h"
#include "title/engine/core/renderer_base.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

constexpr uint32_t kItemRunSlot = 7;  // (node, context): the item's own run step

}  // namespace

// (node, context), cdecl: item = node - 4 (none for a null node). A hidden item answers AL = 1;
// otherwise the call goes on, arguments and return address as they are, to the item's run slot
// with ECX = the item, whose answer is the callback's.
GUEST_FUNCTION(0x1BCD60, Renderer_ItemCallback) {
  const uint32_t node = c.arg(0);
  const uint32_t item = node != 0 ? node - RenderItem::kNode : 0;
  if ((ld32(item + RenderItem::kFlags) & RenderItem::kHidden) != 0) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  c.g_ecx = item;
  c.ijump(ld32(ld32(item) + 4 * kItemRunSlot));
}
