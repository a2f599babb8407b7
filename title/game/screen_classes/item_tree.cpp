// Services of a screen item over its subtree (close, hide, show, child lookup) and the item's
// draw method with its optional shaded frame.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_classes/screen_item.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

uint32_t item_tree_record_key(uint32_t item) {
  return ld32(ld32(item + ScreenItemA::kRecord) + ScreenElementRecord::kKey);
}

// Frame colours before the tint: bright rings outside, dark inside (channel 0 in the low byte).
constexpr uint32_t kItemFrameOuter = 0x80208020u;  // {32, 128, 32, 128}
constexpr uint32_t kItemFrameInner = 0x80000000u;  // {0, 0, 0, 128}
constexpr uint32_t kItemFrameSteps = 4;
constexpr uint32_t kItemFrameAllEdges = 15;

// The edge mask of the frame from the low four key flag bits.
uint32_t item_tree_edge_mask(uint32_t flags) {
  if ((flags & 0xFu) == 0) return kItemFrameAllEdges;
  uint32_t m = 16;
  if (flags & 1u) m += 4;
  if (flags & 2u) m += 8;
  if (flags & 4u) m += 1;
  if (flags & 8u) m += 2;
  return m;
}

}  // namespace

// Marks the item closed, closes it through its own slot 4, then every child's subtree.
GUEST_FUNCTION(0x1B2670, ScreenItemA_CloseTree) {
  uint32_t self = c.g_ecx;
  st8(self + ScreenItemA::kCloseRequested, 1);
  c.vcall(site(1), self, ScreenItemA::kSlotClose, 0u);
  for (uint32_t child = ld32(self + ScreenItemA::kFirstChild); child != 0;
       child = ld32(child + ScreenItemA::kNextSibling)) {
    c.call_this(site(2), ScreenItemA_CloseTree, child);
  }
  c.ret(0);
}

namespace {

// key, self flag: sets or clears the hidden bit on this item (flag set) and on the whole subtrees
// of the children whose record key matches (-1: every child).
void item_tree_set_hidden(GuestContext& c, GuestSite site, bool hide, void (*self_fn)()) {
  uint32_t self = c.g_ecx;
  int32_t key = static_cast<int32_t>(c.arg(0));
  if ((c.arg(1) & 0xFFu) != 0) {
    uint32_t flags = ld32(self + ScreenItemA::kTaskFlags);
    st32(self + ScreenItemA::kTaskFlags,
         hide ? (flags | ScreenItemA::kTaskHidden) : (flags & ~ScreenItemA::kTaskHidden));
  }
  for (uint32_t child = ld32(self + ScreenItemA::kFirstChild); child != 0;
       child = ld32(child + ScreenItemA::kNextSibling)) {
    if (key == -1 || item_tree_record_key(child) == static_cast<uint32_t>(key)) {
      c.call_this(site(1), self_fn, child, 0xFFFFFFFFu, 1u);
    }
  }
  c.ret(8);
}

}  // namespace

GUEST_FUNCTION(0x1B2830, ScreenItemA_HideTree) {
  item_tree_set_hidden(c, site, true, ScreenItemA_HideTree);
}

GUEST_FUNCTION(0x1B2880, ScreenItemA_ShowTree) {
  item_tree_set_hidden(c, site, false, ScreenItemA_ShowTree);
}

// key: EAX = the first direct child whose record key matches, else 0.
GUEST_FUNCTION(0x1B2E70, ScreenItemA_FindChildByKey) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t found = 0;
  for (uint32_t child = ld32(self + ScreenItemA::kFirstChild); child != 0;
       child = ld32(child + ScreenItemA::kNextSibling)) {
    if (item_tree_record_key(child) == key) {
      found = child;
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// target: the bound content, the base drawing, then a shaded frame when the record asks for one.
GUEST_FUNCTION(0x1B2BD0, ScreenItem_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  if (ld8(self + ScreenItemA::kBound) != 0) {
    c.icall_this(site(1), guest_addr::ScreenObjectA_Draw, self, target);
  }
  c.icall_this(site(2), guest_addr::ScreenObject_Refresh, self, target);
  uint32_t result = c.g_eax;
  uint32_t record = ld32(self + ScreenItemA::kRecord);
  if ((ld8(record + ScreenElementRecord::kBuildFlags) & ScreenElementRecord::kBuildDrawFrame) != 0) {
    uint32_t mask =
        item_tree_edge_mask(ld16(self + ScreenItemA::kCurrent + ScreenKeyframe::kFlags));
    GuestLocal locals(c, 8 + ViewRect::kSize, 4);
    const uint32_t outer = locals.addr();
    const uint32_t inner = locals + 4;
    const uint32_t rect = locals + 8;
    c.icall_this(site(3), guest_addr::TintRamp_ModulateColour, self + ScreenItemA::kTint, outer,
                 kItemFrameOuter);
    c.icall_this(site(4), guest_addr::TintRamp_ModulateColour, self + ScreenItemA::kTint, inner,
                 kItemFrameInner);
    c.icall_this(site(5), guest_addr::ScreenObject_GetRect, self, rect);
    c.icall_this(site(6), guest_addr::ScreenObject_DrawGradientFrame, target,
                 ld32(rect + ViewRect::kX), ld32(rect + ViewRect::kY),
                 ld32(rect + ViewRect::kWidth), ld32(rect + ViewRect::kHeight), ld32(inner),
                 ld32(outer), kItemFrameSteps, mask);
  }
  c.g_eax = result;
  c.ret(4);
}
