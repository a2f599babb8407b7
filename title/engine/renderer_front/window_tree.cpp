// The window tree: the renderer's ordered list of top-level windows and every window's ordered
// child list, with their insertion rules, layout in screen pixels, removal, release, ancestry and
// hit testing.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/memory.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

// The window that holds a list node.
uint32_t window_of(uint32_t node) { return node - TextConsole::kNode; }
int32_t window_flags(uint32_t window) {
  return static_cast<int32_t>(ld32(window + TextConsole::kViewFlags));
}

// Links node into the list {head, tail} after the node `after` (0: at the head), appending when
// `after` is the tail.
void link_after(GuestContext& c, uint32_t ret, uint32_t list, uint32_t after, uint32_t node) {
  if (after == 0) {
    c.icall_this(ret, guest_addr::List_PushFront, list, node);
  } else if (after == ld32(list + List::kTail)) {
    c.icall_this(ret, guest_addr::List_Append, list, node);
  } else {
    c.icall_this(ret, guest_addr::ListNode_InsertAfter, after, node);
  }
}

// Clears the renderer's active and second window when they are this window.
void forget_window(uint32_t window) {
  const uint32_t renderer = ld32(guest_data::RendererObject);
  for (uint32_t field : {RendererBase::kCachedItemA, RendererBase::kCachedItemB}) {
    if (ld32(renderer + field) == window) st32(renderer + field, 0);
  }
}

}  // namespace

// (window): a top-level window into the renderer's list by its flags (negative: last; 0x1000:
// before the negative ones; 0x2000: first; plain: after the plain ones), then laid out.
// EAX = the window. Pops 4.
GUEST_FUNCTION(0x1C1580, Renderer_AddItem) {
  const uint32_t self = c.g_ecx;
  const uint32_t window = c.arg(0);
  const uint32_t list = self + RendererBase::kList;
  const uint32_t node = window + TextConsole::kNode;
  const int32_t flags = window_flags(window);
  const uint32_t tail = ld32(list + List::kTail);
  if (flags < 0) {
    c.icall_this(site(1), guest_addr::List_Append, list, node);
  } else if ((flags & TextConsole::kAfterPlain) != 0) {
    uint32_t at = tail;
    while (at != 0 && window_flags(window_of(at)) < 0) at = ld32(at + ListNode::kPrevious);
    if (at == tail) {
      c.icall_this(site(2), guest_addr::List_Append, list, node);
    } else {
      link_after(c, site(3), list, at, node);
    }
  } else if ((flags & TextConsole::kFirst) != 0) {
    c.icall_this(site(4), guest_addr::List_PushFront, list, node);
  } else {
    auto placed_later = [](uint32_t at_node) {
      const int32_t f = window_flags(window_of(at_node));
      return f < 0 || (f & TextConsole::kAfterPlain) != 0;
    };
    uint32_t at = tail;
    while (at != 0 && placed_later(at)) at = ld32(at + ListNode::kPrevious);
    if (at != 0 && at == tail) {
      c.icall_this(site(5), guest_addr::List_Append, list, node);
    } else {
      link_after(c, site(6), list, at, node);
    }
  }
  c.call_this(site(7), Window_UpdateLayout, window);
  c.g_eax = window;
  c.ret(4);
}

// (window): marks it released and to be deleted at the next window update, and clears the
// renderer's active and second window when they are it. Pops 4.
GUEST_FUNCTION(0x1C16A0, Renderer_ReleaseItem) {
  const uint32_t window = c.arg(0);
  st32(window + TextConsole::kViewFlags,
       ld32(window + TextConsole::kViewFlags) | TextConsole::kReleaseMarks);
  forget_window(window);
  c.ret(4);
}

// (child): into this window's children after the last one without 0x1000 (the child's own flags
// are not looked at); its parent is this window. EAX = the child. Pops 4.
GUEST_FUNCTION(0x1BCC90, ItemList_InsertFlaggedFirst) {
  const uint32_t self = c.g_ecx;
  const uint32_t child = c.arg(0);
  const uint32_t list = self + TextConsole::kChildren;
  uint32_t at = ld32(list + List::kTail);
  while (at != 0 && (window_flags(window_of(at)) & TextConsole::kAfterPlain) != 0) {
    at = ld32(at + ListNode::kPrevious);
  }
  link_after(c, site(1), list, at, child + TextConsole::kNode);
  st32(child + TextConsole::kParent, self);
  c.g_eax = child;
  c.ret(4);
}

// The window's screen rectangle from its rectangle and its parent's (or the screen origin), its
// clip rectangle within the parent's (or the screen), then the same for every child.
GUEST_UNPLACED(Window_UpdateLayout) {
  const uint32_t self = c.g_ecx;
  const uint32_t parent = ld32(self + TextConsole::kParent);
  guest_copy(self + TextConsole::kViewRect, self + TextConsole::kWindowRect, 16);
  uint32_t ox, oy;
  if (parent != 0) {
    ox = ld32(parent + TextConsole::kViewRect + TextConsole::kRectX);
    oy = ld32(parent + TextConsole::kViewRect + TextConsole::kRectY);
  } else {
    ox = ld32(guest_data::ScreenOffsetX);
    oy = ld32(guest_data::ScreenOffsetY);
  }
  st32(self + TextConsole::kViewRect + TextConsole::kRectX,
       ld32(self + TextConsole::kViewRect + TextConsole::kRectX) + ox);
  st32(self + TextConsole::kViewRect + TextConsole::kRectY,
       ld32(self + TextConsole::kViewRect + TextConsole::kRectY) + oy);
  {
    GuestLocal screen(c, 16);
    uint32_t bounds = screen.addr();
    if (parent != 0) {
      bounds = parent + TextConsole::kClipRect;
    } else {
      const uint32_t renderer = ld32(guest_data::RendererObject);
      st32(screen + ViewRect::kX, ox);
      st32(screen + ViewRect::kY, oy);
      st32(screen + ViewRect::kWidth, ld16(renderer + RendererBase::kWidth));
      st32(screen + ViewRect::kHeight, ld16(renderer + RendererBase::kHeight));
    }
    c.icall_cdecl(site(1), guest_addr::Rect_ClipTo, self + TextConsole::kClipRect,
                  self + TextConsole::kViewRect, bounds);
  }
  // The image walks the children with the list's for-each and a callback no document names; the
  // walk is written out here, head to tail.
  for (uint32_t node = ld32(self + TextConsole::kChildren); node != 0;
       node = ld32(node + ListNode::kNext)) {
    c.call_this(site(2), Window_UpdateLayout, window_of(node));
  }
  c.ret(0);
}

// (child): unlinked from the children; the renderer forgets it as active or second window.
// Pops 4.
GUEST_FUNCTION(0x1BC890, Window_RemoveChild) {
  const uint32_t self = c.g_ecx;
  const uint32_t child = c.arg(0);
  c.icall_this(site(1), guest_addr::List_Remove, self + TextConsole::kChildren,
               child + TextConsole::kNode);
  forget_window(child);
  c.ret(4);
}

// (child): removed as above, then deleted (its deleting destructor, flags 1). Pops 4.
GUEST_FUNCTION(0x1BC840, ItemList_RemoveAndDelete) {
  const uint32_t self = c.g_ecx;
  const uint32_t child = c.arg(0);
  c.icall_this(site(1), guest_addr::List_Remove, self + TextConsole::kChildren,
               child + TextConsole::kNode);
  forget_window(child);
  if (child != 0) c.vcall(site(2), child, 0, 1u);
  c.ret(4);
}

// (target): AL = 1 when the target is a descendant of this window.
GUEST_FUNCTION(0x1BC8D0, Window_IsAncestorOf) {
  const uint32_t self = c.g_ecx;
  const uint32_t target = c.arg(0);
  uint8_t found = 0;
  for (uint32_t node = ld32(self + TextConsole::kChildren); node != 0 && found == 0;
       node = ld32(node + ListNode::kNext)) {
    const uint32_t child = window_of(node);
    if (child == target) {
      found = 1;
    } else {
      c.call_this(site(1), Window_IsAncestorOf, child, target);
      found = c.al() != 0 ? 1 : 0;
    }
  }
  c.set_al(found);
  c.ret(4);
}

// AL = 1 when this window is a top-level window of the renderer or below one.
GUEST_FUNCTION(0x1BCA10, Window_IsInRendererTree) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RendererBase_IsItemReached, ld32(guest_data::RendererObject),
               self);
  c.ret(0);
}

// (point {x, y}): the deepest, last window in list order whose screen rectangle holds the point
// (edges included), children searched even outside this window; released children are skipped.
// EAX = the window or 0. Pops 4.
GUEST_FUNCTION(0x1BCE00, Window_HitTest) {
  const uint32_t self = c.g_ecx;
  const uint32_t point = c.arg(0);
  const int64_t px = lds32(point + WordPair::kFirst);
  const int64_t py = lds32(point + WordPair::kSecond);
  const int64_t x = lds32(self + TextConsole::kViewRect + TextConsole::kRectX);
  const int64_t y = lds32(self + TextConsole::kViewRect + TextConsole::kRectY);
  const int64_t w = lds32(self + TextConsole::kViewRect + TextConsole::kRectWidth);
  const int64_t h = lds32(self + TextConsole::kViewRect + TextConsole::kRectHeight);
  uint32_t result = (x <= px && px <= x + w - 1 && y <= py && py <= y + h - 1) ? self : 0;
  for (uint32_t node = ld32(self + TextConsole::kChildren); node != 0;
       node = ld32(node + ListNode::kNext)) {
    const uint32_t child = window_of(node);
    if ((ld32(child + TextConsole::kViewFlags) & TextConsole::kReleased) != 0) continue;
    c.call_this(site(1), Window_HitTest, child, point);
    if (c.g_eax != 0) result = c.g_eax;
  }
  c.g_eax = result;
  c.ret(4);
}
