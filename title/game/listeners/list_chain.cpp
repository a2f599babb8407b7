// Chain helpers over ListNode records that have no list head: insert next to a member, find the
// first node, step to a neighbour's payload, count the nodes behind a member.
#include "title/game/listeners/list_chain.h"

#include "runtime/core/guest.h"
#include "title/symbols/game_listeners.h"

namespace {

bool chain_node_unlinked(uint32_t node) {
  return ld32(node + ListNode::kNext) == 0 && ld32(node + ListNode::kPrevious) == 0;
}

uint32_t chain_first(uint32_t node) {
  for (uint32_t prev = ld32(node + ListNode::kPrevious); prev != 0;
       prev = ld32(node + ListNode::kPrevious)) {
    node = prev;
  }
  return node;
}

}  // namespace

// this = a chain member X; (node N), removes 4: links N in after X when N is in no chain.
GUEST_FUNCTION(0x14D820, ListNode_InsertAfterIfUnlinked) {
  uint32_t x = c.g_ecx;
  uint32_t n = c.arg(0);
  if (chain_node_unlinked(n)) {
    uint32_t next = ld32(x + ListNode::kNext);
    st32(n + ListNode::kNext, next);
    st32(n + ListNode::kPrevious, x);
    if (next != 0) st32(next + ListNode::kPrevious, n);
    st32(x + ListNode::kNext, n);
  }
  c.ret(4);
}

// this = a chain member X; (node N), removes 4: links N in before X when N is in no chain.
GUEST_FUNCTION(0x14D850, ListNode_InsertBeforeIfUnlinked) {
  uint32_t x = c.g_ecx;
  uint32_t n = c.arg(0);
  if (chain_node_unlinked(n)) {
    uint32_t prev = ld32(x + ListNode::kPrevious);
    st32(n + ListNode::kPrevious, prev);
    st32(n + ListNode::kNext, x);
    if (prev != 0) st32(prev + ListNode::kNext, n);
    st32(x + ListNode::kPrevious, n);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x14D880, ListNode_First) {
  c.g_eax = chain_first(c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x14D8A0, ListNode_FirstPayload) {
  c.g_eax = ld32(chain_first(c.arg(0)) + ListNode::kOwner);
  c.ret(4);
}

GUEST_FUNCTION(0x14D8C0, ListNode_NextPayload) {
  uint32_t next = ld32(c.arg(0) + ListNode::kNext);
  c.g_eax = next == 0 ? 0 : ld32(next + ListNode::kOwner);
  c.ret(4);
}

GUEST_FUNCTION(0x14D8E0, ListNode_PrevPayload) {
  uint32_t prev = ld32(c.arg(0) + ListNode::kPrevious);
  c.g_eax = prev == 0 ? 0 : ld32(prev + ListNode::kOwner);
  c.ret(4);
}

// The nodes after the given one, itself not counted.
GUEST_FUNCTION(0x14D900, ListNode_CountAfter) {
  uint32_t n = 0;
  for (uint32_t node = ld32(c.arg(0) + ListNode::kNext); node != 0;
       node = ld32(node + ListNode::kNext)) {
    ++n;
  }
  c.g_eax = n;
  c.ret(4);
}
