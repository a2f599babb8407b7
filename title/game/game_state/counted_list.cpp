// The counted draw list of screen objects: inserting a link, and making a screen a child that is
// also entered in its parent's draw list.
#include "runtime/core/guest.h"
#include "title/game/game_state/task_node.h"
#include "title/game/global_setup/menu_item.h"
#include "title/symbols/game_game_state.h"

// (list in ECX; link, flags): bit 0 puts the link first, else last. EAX = the link's index.
GUEST_FUNCTION(0x25AD0, ListInsert) {
  uint32_t list = c.g_ecx;
  uint32_t link = c.arg(0);
  uint32_t flags = c.arg(1) & 0xFFu;
  st32(link + CountedList::kNodeList, list);
  uint32_t index;
  if ((flags & TaskAddFlags::kAtHead) != 0) {
    uint32_t first = ld32(list + CountedList::kFirst);
    st32(link + CountedList::kNodeNext, first);
    st32(link + CountedList::kNodePrevious, 0);
    st32(list + CountedList::kFirst, link);
    if (ld32(list + CountedList::kLast) != 0) {
      st32(first + CountedList::kNodePrevious, link);
    } else {
      st32(list + CountedList::kLast, link);
    }
    st32(list + CountedList::kCount, ld32(list + CountedList::kCount) + 1);
    index = 0;
  } else {
    st32(link + CountedList::kNodeNext, 0);
    uint32_t last = ld32(list + CountedList::kLast);
    st32(link + CountedList::kNodePrevious, last);
    st32(list + CountedList::kLast, link);
    if (last != 0) {
      st32(last + CountedList::kNodeNext, link);
    } else {
      st32(list + CountedList::kFirst, link);
    }
    uint32_t count = ld32(list + CountedList::kCount) + 1;
    st32(list + CountedList::kCount, count);
    index = count - 1;
  }
  c.g_eax = index;
  c.ret(8);
}

namespace {

void add_child_and_list(GuestContext& c, const GuestSite& site, uint32_t extra) {
  uint32_t self = c.g_ecx;
  uint32_t child = c.arg(0);
  uint32_t flags = c.arg(1) | extra;
  c.icall_this(site(1), guest_addr::TaskNode_AddChild, self, child, flags);
  c.call_this(site(2), ListInsert, self + ScreenDrawList::kList, child + ScreenDrawList::kLink, flags);
  c.ret(8);
}

}  // namespace

// (child, flags): a child sent towards state 0 and entered in the draw list.
GUEST_FUNCTION(0x260F0, TaskNode_AddChildAndList) { add_child_and_list(c, site, TaskAddFlags::kRequestStart); }

// (child, flags): a child notified through its slot 24 and entered in the draw list.
GUEST_FUNCTION(0x260C0, TaskNode_AddChildNotifyingAndList) { add_child_and_list(c, site, TaskAddFlags::kNotify); }
