// The engine's intrusive lists: linking and unlinking nodes next to other nodes, keeping a list's
// head and tail, owner words, walks, counts and searches. Nothing allocates; nothing is checked
// beyond what the routines test themselves (callers pass valid nodes).
#include "title/engine/lists/lists.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_lists.h"

namespace {

// The removal step every unlinking routine shares: a link that is already 0 is not written, so
// the node ends with prev = next = 0 either way. The owner word is left alone. Returns the
// former prev; *next_out gets the former next.
uint32_t list_unlink_node(uint32_t node, uint32_t* next_out) {
  uint32_t p = ld32(node + ListNode::kPrevious);
  uint32_t n = ld32(node + ListNode::kNext);
  if (p != 0) {
    st32(p + ListNode::kNext, n);
    st32(node + ListNode::kPrevious, 0);
  }
  if (n != 0) {
    st32(n + ListNode::kPrevious, p);
    st32(node + ListNode::kNext, 0);
  }
  if (next_out != nullptr) *next_out = n;
  return p;
}

void list_insert_after(uint32_t x, uint32_t node) {
  uint32_t old = ld32(x + ListNode::kNext);
  st32(node + ListNode::kPrevious, x);
  st32(node + ListNode::kNext, old);
  if (old != 0) st32(old + ListNode::kPrevious, node);
  st32(x + ListNode::kNext, node);
}

void list_insert_before(uint32_t x, uint32_t node) {
  uint32_t old = ld32(x + ListNode::kPrevious);
  st32(node + ListNode::kPrevious, old);
  st32(node + ListNode::kNext, x);
  if (old != 0) st32(old + ListNode::kNext, node);
  st32(x + ListNode::kPrevious, node);
}

// The owner word of the Item routines: the item, or the node itself when the item is 0.
void list_set_item_owner(uint32_t node, uint32_t item) {
  st32(node + ListNode::kOwner, item != 0 ? item : node);
}

// Push at the front; with owned, the list becomes the node's owner (written after next and
// before the old head's prev). The emptiness test reads the old tail.
void list_push_front(uint32_t list, uint32_t node, bool owned) {
  uint32_t h = ld32(list + List::kHead);
  st32(node + ListNode::kPrevious, 0);
  st32(node + ListNode::kNext, h);
  if (owned) st32(node + ListNode::kOwner, list);
  if (h != 0) st32(h + ListNode::kPrevious, node);
  uint32_t t = ld32(list + List::kTail);
  st32(list + List::kHead, node);
  if (t == 0) st32(list + List::kTail, node);
}

// Append at the back; the emptiness test reads the old head.
void list_append(uint32_t list, uint32_t node) {
  uint32_t t = ld32(list + List::kTail);
  st32(node + ListNode::kNext, 0);
  st32(node + ListNode::kPrevious, t);
  if (t != 0) st32(t + ListNode::kNext, node);
  uint32_t h = ld32(list + List::kHead);
  st32(list + List::kTail, node);
  if (h == 0) st32(list + List::kHead, node);
}

}  // namespace

// X.next = N, N between X and its old successor; EAX = N.
GUEST_FUNCTION(0x1F5DC0, ListNode_InsertAfter) {
  uint32_t node = c.arg(0);
  list_insert_after(c.g_ecx, node);
  c.g_eax = node;
  c.ret(4);
}

// X.prev = N, N between X's old predecessor and X; EAX = N.
GUEST_FUNCTION(0x1F5DE0, ListNode_InsertBefore) {
  uint32_t node = c.arg(0);
  list_insert_before(c.g_ecx, node);
  c.g_eax = node;
  c.ret(4);
}

// EAX = the former prev, EDX = the former next.
GUEST_FUNCTION(0x1F5E00, ListNode_Unlink) {
  uint32_t next = 0;
  c.g_eax = list_unlink_node(c.g_ecx, &next);
  c.g_edx = next;
  c.ret(0);
}

// Calls callback(node, context) for each node from the receiver on, reading each successor
// before the call so that the callback may unlink or free its node. The callback is cdecl; the
// 8 argument bytes are dropped after each call. AL = 0 at the first call whose AL is 0, else 1;
// the upper bits of EAX are the last callback's (or the entry value when no call was made).
GUEST_FUNCTION(0x1F5E20, List_ForEach) {
  uint32_t node = c.g_ecx;
  uint32_t callback = c.arg(0);
  uint32_t context = c.arg(1);
  uint32_t saved_ebx = c.g_ebx;
  uint32_t saved_esi = c.g_esi;
  uint32_t saved_edi = c.g_edi;
  c.push(saved_ebx);
  c.push(saved_esi);
  c.push(saved_edi);
  c.g_ebx = callback;
  c.g_edi = context;
  uint8_t result = 1;
  while (node != 0) {
    c.g_esi = ld32(node + ListNode::kNext);
    c.push(context);
    c.push(node);
    c.icall(guest_addr::List_ForEach + List::kForEachCallReturn, c.g_ebx);
    c.g_esp += 8;
    if (c.al() == 0) {
      result = 0;
      break;
    }
    node = c.g_esi;
  }
  c.g_edi = c.pop();
  c.g_esi = c.pop();
  c.g_ebx = c.pop();
  c.set_al(result);
  c.ret(8);
}

// EAX = node.
GUEST_FUNCTION(0x1F5E60, List_PushFront) {
  uint32_t node = c.arg(0);
  list_push_front(c.g_ecx, node, false);
  c.g_eax = node;
  c.ret(4);
}

// EAX = node.
GUEST_FUNCTION(0x1F5E90, List_Append) {
  uint32_t node = c.arg(0);
  list_append(c.g_ecx, node);
  c.g_eax = node;
  c.ret(4);
}

// Links N before B. On an empty list N becomes the only node and B is not read; otherwise the
// tail never changes. EAX keeps the former head, or the former tail when the list was empty.
GUEST_FUNCTION(0x1F5EC0, List_InsertBefore) {
  uint32_t list = c.g_ecx;
  uint32_t before = c.arg(0);
  uint32_t node = c.arg(1);
  uint32_t head = ld32(list + List::kHead);
  if (head == 0) {
    st32(node + ListNode::kPrevious, 0);
    st32(node + ListNode::kNext, 0);
    st32(list + List::kHead, node);
    uint32_t tail = ld32(list + List::kTail);
    if (tail == 0) st32(list + List::kTail, node);
    c.g_eax = tail;
  } else {
    uint32_t p = ld32(before + ListNode::kPrevious);
    st32(node + ListNode::kNext, before);
    st32(node + ListNode::kPrevious, p);
    if (before == head) {
      st32(list + List::kHead, node);
    } else {
      st32(p + ListNode::kNext, node);
    }
    st32(before + ListNode::kPrevious, node);
    c.g_eax = head;
  }
  c.ret(8);
}

// Removes the tail; EAX = it, or 0 on an empty list (nothing written).
GUEST_FUNCTION(0x1F5F10, List_PopBack) {
  uint32_t list = c.g_ecx;
  uint32_t t = ld32(list + List::kTail);
  if (t != 0) {
    if (t == ld32(list + List::kHead)) st32(list + List::kHead, ld32(t + ListNode::kNext));
    st32(list + List::kTail, ld32(t + ListNode::kPrevious));
    list_unlink_node(t, nullptr);
  }
  c.g_eax = t;
  c.ret(0);
}

// EAX = the number of nodes from the head.
GUEST_FUNCTION(0x1F5F50, List_Count) {
  uint32_t n = 0;
  for (uint32_t node = ld32(c.g_ecx + List::kHead); node != 0; node = ld32(node + ListNode::kNext))
    ++n;
  c.g_eax = n;
  c.ret(0);
}

// Unlinks the node from the list its owner word names and clears the owner word; nothing when
// the owner word is 0. EAX = the former prev, or 0 when there was no owner.
GUEST_FUNCTION(0x1F5F70, ListNode_Detach) {
  uint32_t node = c.g_ecx;
  uint32_t list = ld32(node + ListNode::kOwner);
  c.g_eax = 0;
  if (list != 0) {
    if (ld32(list + List::kHead) == node) st32(list + List::kHead, ld32(node + ListNode::kNext));
    if (ld32(list + List::kTail) == node)
      st32(list + List::kTail, ld32(node + ListNode::kPrevious));
    c.g_eax = list_unlink_node(node, nullptr);
    st32(node + ListNode::kOwner, 0);
  }
  c.ret(0);
}

// As List_PushFront, and the list becomes the node's owner; EAX = node.
GUEST_FUNCTION(0x1F5FC0, List_PushFrontOwned) {
  uint32_t node = c.arg(0);
  list_push_front(c.g_ecx, node, true);
  c.g_eax = node;
  c.ret(4);
}

// Owner = item (or the node itself), then as ListNode_InsertAfter; EAX = node.
GUEST_FUNCTION(0x1F5FF0, ListNode_InsertAfterItem) {
  uint32_t node = c.arg(0);
  list_set_item_owner(node, c.arg(1));
  list_insert_after(c.g_ecx, node);
  c.g_eax = node;
  c.ret(8);
}

// Owner = item (or the node itself), then as ListNode_InsertBefore; EAX = node.
GUEST_FUNCTION(0x1F6020, ListNode_InsertBeforeItem) {
  uint32_t node = c.arg(0);
  list_set_item_owner(node, c.arg(1));
  list_insert_before(c.g_ecx, node);
  c.g_eax = node;
  c.ret(8);
}

// Owner = item (or the node itself), then as List_PushFront; EAX = node.
GUEST_FUNCTION(0x1F6050, List_PushFrontItem) {
  uint32_t node = c.arg(0);
  list_set_item_owner(node, c.arg(1));
  list_push_front(c.g_ecx, node, false);
  c.g_eax = node;
  c.ret(8);
}

// Owner = item (or the node itself), then as List_Append; EAX = node.
GUEST_FUNCTION(0x1F6090, List_PushBackItem) {
  uint32_t node = c.arg(0);
  list_set_item_owner(node, c.arg(1));
  list_append(c.g_ecx, node);
  c.g_eax = node;
  c.ret(8);
}

// Fixes head and tail when they name the node, then unlinks it. Membership is not tested and
// the owner word is kept. EAX = node.
GUEST_FUNCTION(0x1F60D0, List_Remove) {
  uint32_t list = c.g_ecx;
  uint32_t node = c.arg(0);
  if (ld32(list + List::kHead) == node) st32(list + List::kHead, ld32(node + ListNode::kNext));
  if (ld32(list + List::kTail) == node) st32(list + List::kTail, ld32(node + ListNode::kPrevious));
  list_unlink_node(node, nullptr);
  c.g_eax = node;
  c.ret(4);
}

// Removes the head; EAX = it, or 0 on an empty list (nothing written).
GUEST_FUNCTION(0x1F6110, List_PopFront) {
  uint32_t list = c.g_ecx;
  uint32_t h = ld32(list + List::kHead);
  if (h != 0) {
    st32(list + List::kHead, ld32(h + ListNode::kNext));
    if (h == ld32(list + List::kTail)) st32(list + List::kTail, ld32(h + ListNode::kPrevious));
    list_unlink_node(h, nullptr);
  }
  c.g_eax = h;
  c.ret(0);
}

// AL = 1 at the node whose address matches (EAX holds it); EAX = 0 at the end of the chain.
GUEST_FUNCTION(0x1F6150, List_Contains) {
  uint32_t wanted = c.arg(0);
  uint32_t node = ld32(c.g_ecx + List::kHead);
  while (node != 0 && node != wanted) node = ld32(node + ListNode::kNext);
  if (node != 0) {
    c.g_eax = node;
    c.set_al(1);
  } else {
    c.g_eax = 0;
  }
  c.ret(4);
}
