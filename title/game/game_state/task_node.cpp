// The task-node tree: construction and links, the per-frame state machine, the sweep and the
// passes over a node's children, closing, the hold counters, the open/close ramp, the asset hook
// and the message forwarding.
#include "title/game/game_state/task_node.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// The flag helpers read the word from guest memory on each use, so bits changed by a virtual call
// in between are not lost to a stale copy.
uint32_t task_flags(uint32_t node) { return ld32(node + TaskNodeRec::kFlags); }
void task_set_flags(uint32_t node, uint32_t bits) { st32(node + TaskNodeRec::kFlags, task_flags(node) | bits); }
void task_clear_flags(uint32_t node, uint32_t bits) { st32(node + TaskNodeRec::kFlags, task_flags(node) & ~bits); }

// List headers stand kListStride apart inside the node. k is not checked, so the caller must pass
// an index the node really has.
uint32_t task_list(uint32_t node, uint32_t k) { return node + TaskNodeRec::kChildren + k * TaskNodeRec::kListStride; }
uint32_t task_first(uint32_t node, uint32_t k) { return ld32(task_list(node, k) + TaskList::kFirst); }
// Links are embedded in nodes; this leads from a link back to the node that holds it.
uint32_t link_owner(uint32_t link) { return ld32(link + TaskLink::kOwner); }

// Takes a link out of whatever list holds it (a link in no list keeps its neighbours joined).
void task_link_unlink(uint32_t link) {
  uint32_t next = ld32(link + TaskLink::kNext);
  uint32_t prev = ld32(link + TaskLink::kPrev);
  uint32_t list = ld32(link + TaskLink::kList);
  // Without a next neighbour the link was the tail, so the list's last moves back instead. Taking
  // B out of A, B, C gives A.next = C, C.prev = A and a count of 2.
  if (next != 0) {
    st32(next + TaskLink::kPrev, prev);
  } else if (list != 0) {
    st32(list + TaskList::kLast, prev);
  }
  if (prev != 0) {
    st32(prev + TaskLink::kNext, next);
  } else if (list != 0) {
    st32(list + TaskList::kFirst, next);
  }
  if (list != 0) st32(list + TaskList::kCount, ld32(list + TaskList::kCount) - 1);
  // With all three fields at 0 a second unlink touches no neighbour and no list, so repeating it
  // changes nothing.
  st32(link + TaskLink::kNext, 0);
  st32(link + TaskLink::kPrev, 0);
  st32(link + TaskLink::kList, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and links
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x22100, TaskNode_InitFields) {
  uint32_t self = c.g_ecx;
  // State and request start out equal, which the update reads as no transition to carry out.
  st32(self + TaskNodeRec::kState, TaskNodeRec::kStateInitial);
  st32(self + TaskNodeRec::kRequested, TaskNodeRec::kStateInitial);
  st32(self + TaskNodeRec::kFlags, 0);
  st32(self + TaskNodeRec::kFlags, TaskNodeRec::kFlagsInitial);
  // The vtable, the links and the child lists are not written here, so they must be set up
  // elsewhere before the node joins a tree.
  for (uint32_t field : {TaskNodeRec::kSkipFrames, TaskNodeRec::kGranted, TaskNodeRec::kPending, TaskNodeRec::kHeld, TaskNodeRec::kFrames, TaskNodeRec::kClosingFrames, TaskNodeRec::kParent, TaskNodeRec::kPauseCount,
                         TaskNodeRec::kHoldCount, TaskNodeRec::kAssetList, TaskNodeRec::kRamp, TaskNodeRec::kHandler}) {
    st32(self + field, 0);
  }
  // The node takes the value before the increment: a counter at 7 gives serial 7 and leaves 8 for
  // the next node.
  uint32_t serial = ld32(guest_data::TaskNodeSerialCounter);
  st32(self + TaskNodeRec::kSerial, serial);
  st32(guest_data::TaskNodeSerialCounter, serial + 1);
  c.ret(0);
}

// The title keeps an exception frame around the construction whose handler no document gives; no
// exception reaches it here, so it stays out.
GUEST_FUNCTION(0x22930, TaskNode_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TaskNodeRec::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::TaskNode_ctor, block);
    // The constructor's EAX replaces the block address as the result. A failed allocation skips
    // the constructor and answers 0.
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

// (anchor in ECX; link): link goes right after the anchor.
GUEST_FUNCTION(0x22040, TaskList_InsertAfter) {
  uint32_t anchor = c.g_ecx;
  uint32_t link = c.arg(0);
  // The old successor has to be read before the anchor's next is overwritten. The link must be in
  // no list at this point, because nothing here detaches it from former neighbours.
  uint32_t next = ld32(anchor + TaskLink::kNext);
  st32(link + TaskLink::kNext, next);
  if (next != 0) st32(next + TaskLink::kPrev, link);
  st32(link + TaskLink::kPrev, anchor);
  st32(anchor + TaskLink::kNext, link);
  uint32_t list = ld32(anchor + TaskLink::kList);
  // An anchor outside any list still gets its neighbour, but no count changes and the link's list
  // field is left alone.
  if (list != 0) {
    st32(list + TaskList::kCount, ld32(list + TaskList::kCount) + 1);
    st32(link + TaskLink::kList, list);
    // No successor means the anchor was the tail, so the new link takes over as last.
    if (ld32(link + TaskLink::kNext) == 0) st32(list + TaskList::kLast, link);
  }
  c.ret(4);
}

// (anchor in ECX; link): link goes right before the anchor.
GUEST_FUNCTION(0x22080, TaskList_InsertBefore) {
  uint32_t anchor = c.g_ecx;
  uint32_t link = c.arg(0);
  st32(link + TaskLink::kNext, anchor);
  // Mirror of the insertion after an anchor: the old predecessor is read before the anchor's prev
  // is replaced, and the link must again be in no list.
  uint32_t prev = ld32(anchor + TaskLink::kPrev);
  st32(link + TaskLink::kPrev, prev);
  st32(anchor + TaskLink::kPrev, link);
  if (prev != 0) st32(prev + TaskLink::kNext, link);
  uint32_t list = ld32(anchor + TaskLink::kList);
  if (list != 0) {
    st32(list + TaskList::kCount, ld32(list + TaskList::kCount) + 1);
    st32(link + TaskLink::kList, list);
    // No predecessor means the anchor was the head, so the new link becomes first.
    if (ld32(link + TaskLink::kPrev) == 0) st32(list + TaskList::kFirst, link);
  }
  c.ret(4);
}

// (list in ECX; predicate, context): the first link for which predicate(link, context) answers
// exactly 1, or 0.
GUEST_FUNCTION(0x1FE10, TaskList_FindFirst) {
  uint32_t list = c.g_ecx;
  uint32_t predicate = c.arg(0);
  uint32_t context = c.arg(1);
  uint32_t found = 0;
  for (uint32_t link = ld32(list + TaskList::kFirst); link != 0; link = ld32(link + TaskLink::kNext)) {
    // The walk reads next from the link after the predicate returns, so the predicate must leave
    // the link in its list.
    c.icall_cdecl(site(1), predicate, link, context);
    if (c.g_eax == 1) {
      found = link;
      break;
    }
  }
  c.g_eax = found;
  c.ret(8);
}

// (child, flags): links the child (flag bits: 0x01 at the head or before, 0x02 beside this node,
// 0x04 under this node's parent, 0x08 notify, 0x10 request state 0, 0x20 link nothing, 0x40
// start).
GUEST_FUNCTION(0x22220, TaskNode_AddChild) {
  uint32_t self = c.g_ecx;
  uint32_t child = c.arg(0);
  // Bits outside the mask are dropped before any test.
  uint32_t flags = c.arg(1) & TaskAddFlags::kMask;
  // The second condition also holds for a node fresh from TaskNode_InitFields, whose state and
  // request are both 4. Linking goes on after the two slot calls.
  if ((task_flags(self) & TaskNodeRec::kFlagClosing) != 0 ||
      (ld32(self + TaskNodeRec::kState) == TaskNodeRec::kStateInitial && ld32(self + TaskNodeRec::kRequested) != 0)) {
    c.vcall(site(1), child, TaskNodeRec::kSlotReset);
    c.vcall(site(2), self, TaskNodeRec::kSlotReset);
  }
  if ((flags & TaskAddFlags::kNoLink) == 0) {
    // Beside means a sibling: the child is joined to this node's own link 0 and enters whichever
    // list holds that link. This branch leaves the child's kParent as it was; the other one writes
    // it.
    if ((flags & TaskAddFlags::kBeside) != 0) {
      if ((flags & TaskAddFlags::kUnderParent) != 0) title_precondition_stop("TaskNode_AddChild: beside and under the parent", site.entry);
      if ((flags & TaskAddFlags::kAtHead) != 0) {
        c.call_this(site(3), TaskList_InsertBefore, self + TaskNodeRec::kLink0, child + TaskNodeRec::kLink0);
      } else {
        c.call_this(site(4), TaskList_InsertAfter, self + TaskNodeRec::kLink0, child + TaskNodeRec::kLink0);
      }
    } else {
      uint32_t receiver = self;
      if ((flags & TaskAddFlags::kUnderParent) != 0) {
        // The child goes to the head or tail of the parent's list, wherever this node stands in
        // it. A node without a parent has no such list, hence the stop.
        receiver = ld32(self + TaskNodeRec::kParent);
        if (receiver == 0) title_precondition_stop("TaskNode_AddChild: no parent", site.entry);
      }
      st32(child + TaskNodeRec::kParent, receiver);
      if ((flags & TaskAddFlags::kAtHead) != 0) {
        c.icall_this(site(5), guest_addr::TaskList_PushFront, task_list(receiver, 0), child + TaskNodeRec::kLink0);
      } else {
        c.icall_this(site(6), guest_addr::TaskList_PushBack, task_list(receiver, 0), child + TaskNodeRec::kLink0);
      }
    }
  }
  // Notification takes precedence: with both 0x08 and 0x10 given, the slot runs and the request is
  // not written here.
  if ((flags & TaskAddFlags::kNotify) != 0) {
    c.vcall(site(7), child, TaskNodeRec::kSlotNotified);
  } else if ((flags & TaskAddFlags::kRequestStart) != 0) {
    st32(child + TaskNodeRec::kRequested, 0);
  }
  // Starting comes last, so the child's slot finds the link and the request already in place.
  if ((flags & TaskAddFlags::kStart) != 0) c.vcall(site(8), child, TaskNodeRec::kSlotStart);
  c.ret(8);
}

namespace {

void task_add_child_with(GuestContext& c, const GuestSite& site, uint32_t extra, const char* name) {
  uint32_t at_head = c.arg(1);
  // The value is used directly as flag bit 0x01, so anything above 1 would switch on other flags.
  if (at_head > 1) title_precondition_stop(name, site.entry);
  // The second argument is rewritten in place, for example 1 with notify becomes 0x09, and
  // TaskNode_AddChild then runs on the same frame. It also does the return for both arguments, so
  // nothing may follow the call and no ret belongs here.
  st32(c.arg_addr(1), at_head | extra);
  TaskNode_AddChild();
}

}  // namespace

// (child, atHead): linked with the notification (slot 24).
GUEST_FUNCTION(0x222E0, TaskNode_AddChildNotifying) {
  task_add_child_with(c, site, TaskAddFlags::kNotify, "TaskNode_AddChildNotifying: atHead not 0 or 1");
}

// (child, atHead): linked and sent towards state 0.
GUEST_FUNCTION(0x22300, TaskNode_AddChildResetting) {
  task_add_child_with(c, site, TaskAddFlags::kRequestStart, "TaskNode_AddChildResetting: atHead not 0 or 1");
}

// (owner or 0): appends link 1 to the owner's attachment list.
GUEST_FUNCTION(0x22360, TaskNode_AttachToOwner) {
  uint32_t self = c.g_ecx;
  uint32_t owner = c.arg(0);
  if (owner == 0) {
    c.ret(4);
    return;
  }
  // The argument slot changes from owner to this node while the owner moves to ECX. The target
  // thus runs as a method of the owner with the node as its argument and returns straight to the
  // caller.
  st32(c.arg_addr(0), self);
  c.g_ecx = owner;
  c.ijump(guest_addr::TaskList_AttachToOwner, 4);
}

// Takes out link 1 alone, so the node's place among its parent's children (link 0) stays. Calling
// it on a detached node changes nothing.
GUEST_FUNCTION(0x22320, TaskNode_DetachFromOwner) {
  task_link_unlink(c.g_ecx + TaskNodeRec::kLink1);
  c.ret(0);
}

// (child): the child's link in list 0, or 0.
GUEST_FUNCTION(0x22900, TaskNode_FindChildLink) {
  uint32_t child = c.arg(0);
  uint32_t found = 0;
  // Direct children alone are compared; deeper descendants are not searched.
  for (uint32_t link = task_first(c.g_ecx, 0); link != 0; link = ld32(link + TaskLink::kNext)) {
    if (link_owner(link) == child) {
      found = link;
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// (node), cdecl: tears the subtree down, children first.
GUEST_FUNCTION(0x22550, TaskNode_DestroyTree) {
  uint32_t node = c.arg(0);
  // The head is read afresh each round because the recursive call unlinks that child and may
  // dispose of it, so its next pointer could no longer be followed. The loop ends when the list is
  // empty.
  for (uint32_t link = task_first(node, 0); link != 0; link = task_first(node, 0)) {
    c.call_cdecl(site(1), TaskNode_DestroyTree, link_owner(link));
  }
  // The slot runs when the children are gone but the node itself is still linked to its parent and
  // owner.
  c.vcall(site(2), node, TaskNodeRec::kSlotBeforeDestroy);
  if (ld32(node + TaskNodeRec::kLink0 + TaskLink::kList) != 0) task_link_unlink(node + TaskNodeRec::kLink0);
  if (ld32(node + TaskNodeRec::kLink1 + TaskLink::kList) != 0) task_link_unlink(node + TaskNodeRec::kLink1);
  // Disposal must be the last access to the node. Without the flag the node is merely unlinked,
  // and its memory stays with whoever owns it.
  if ((task_flags(node) & TaskNodeRec::kFlagDispose) != 0) c.vcall(site(3), node, TaskNodeRec::kSlotDispose, 1u);
  c.g_eax = 0;
  c.ret(0);
}

// Empties list 0 by the same shrinking-head loop as TaskNode_DestroyTree, but keeps this node.
// Children are not asked for consent and the managed flag plays no part, unlike in the sweep.
GUEST_FUNCTION(0x22630, TaskNode_DestroyChildren) {
  uint32_t self = c.g_ecx;
  for (uint32_t link = task_first(self, 0); link != 0; link = task_first(self, 0)) {
    c.call_cdecl(site(1), TaskNode_DestroyTree, link_owner(link));
  }
  c.g_eax = 0;
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// The state machine and the passes over the children
// ---------------------------------------------------------------------------------------------

// (list index): asks every child (slot 21) whether it may go; those that answer non-zero are
// unlinked and, with flag 0x08, disposed of. The walk goes on past a child only when it has flag
// 0x04. EAX = the children kept.
GUEST_FUNCTION(0x22150, TaskNode_SweepChildren) {
  uint32_t self = c.g_ecx;
  uint32_t k = c.arg(0);
  uint32_t kept = 0;
  // A node without the managed flag asks nobody and answers 0, so 0 does not prove that the list
  // is empty.
  if ((task_flags(self) & TaskNodeRec::kFlagManaged) != 0) {
    uint32_t link = task_first(self, k);
    while (link != 0) {
      uint32_t child = link_owner(link);
      c.vcall(site(1), child, TaskNodeRec::kSlotCanRemove);
      uint32_t remove = c.g_eax;
      // The successor must be saved before the unlink, which zeroes it, and before the disposal,
      // which may end the child. If the first of three children lacks flag 0x04, the walk stops
      // there; should it stay, the result is 1 although three remain.
      uint32_t next = (task_flags(child) & TaskNodeRec::kFlagSweepOn) != 0 ? ld32(link + TaskLink::kNext) : 0;
      if (remove == 0) {
        ++kept;
      } else {
        // A node's links are spaced like its lists, so list k is threaded through link k of the
        // child.
        task_link_unlink(child + TaskNodeRec::kLink0 + k * TaskNodeRec::kListStride);
        if ((task_flags(child) & TaskNodeRec::kFlagDispose) != 0) c.vcall(site(2), child, TaskNodeRec::kSlotDispose, 1u);
      }
      link = next;
    }
  }
  c.g_eax = kept;
  c.ret(4);
}

// The per-frame update of a node: counts the nesting depth, runs the state loop (entry hooks and
// per-state handlers through the title's two jump tables), then sweeps the children. EAX = 1 when
// the node ends in state 4.
GUEST_FUNCTION(0x22950, TaskNode_Update22950) {
  uint32_t self = c.g_ecx;
  // The depth goes up here and down again after the sweep, so nested updates add up. The maximum
  // keeps the deepest nesting seen.
  int32_t depth = lds32(guest_data::TaskUpdateDepth) + 1;
  st32(guest_data::TaskUpdateDepth, static_cast<uint32_t>(depth));
  if (depth > lds32(guest_data::TaskUpdateMaxDepth)) st32(guest_data::TaskUpdateMaxDepth, static_cast<uint32_t>(depth));

  uint32_t skip = ld32(self + TaskNodeRec::kSkipFrames);
  // A skipped frame counts no frame and runs no state, but the sweep below still takes place. A
  // value of 2 skips two updates.
  if (skip != 0) {
    st32(self + TaskNodeRec::kSkipFrames, skip - 1);
  } else {
    st32(self + TaskNodeRec::kFrames, ld32(self + TaskNodeRec::kFrames) + 1);
    // Counts updates in a row that begin with the closing flag set; one without it starts again
    // from 0.
    if ((task_flags(self) & TaskNodeRec::kFlagClosing) != 0) {
      st32(self + TaskNodeRec::kClosingFrames, ld32(self + TaskNodeRec::kClosingFrames) + 1);
    } else {
      st32(self + TaskNodeRec::kClosingFrames, 0);
    }
    uint32_t again = 1;
    uint32_t passes = 0;
    for (;;) {
      ++passes;
      if (passes > TaskNodeRec::kStateLoopLimit) c.vcall(site(1), self, TaskNodeRec::kSlotReset);
      uint32_t requested = ld32(self + TaskNodeRec::kRequested);
      if (requested != ld32(self + TaskNodeRec::kState)) {
        // Each state has one bit in the held, granted and pending words; state 3 is 0x08.
        uint32_t bit = 1u << (requested & 31u);
        // A held state without a grant parks the node in the waiting state. The request stays, so
        // every later pass compares again: with held 0x08 and request 3 the node waits until
        // TaskNode_GrantState3 sets 0x08 in granted, then enters 3. A closing node is not stopped
        // by holds.
        if ((task_flags(self) & TaskNodeRec::kFlagClosing) == 0 && (ld32(self + TaskNodeRec::kHeld) & bit) != 0 &&
            (ld32(self + TaskNodeRec::kGranted) & bit) == 0) {
          st32(self + TaskNodeRec::kPending, ld32(self + TaskNodeRec::kPending) | bit);
          st32(self + TaskNodeRec::kState, TaskNodeRec::kStateWaiting);
        } else {
          st32(self + TaskNodeRec::kState, requested);
          // Entry uses up the hold, the grant and the pending mark, so a later stop at the same
          // state needs a new hold.
          st32(self + TaskNodeRec::kGranted, ld32(self + TaskNodeRec::kGranted) & ~bit);
          st32(self + TaskNodeRec::kPending, ld32(self + TaskNodeRec::kPending) & ~bit);
          st32(self + TaskNodeRec::kHeld, ld32(self + TaskNodeRec::kHeld) & ~bit);
          if (requested < TaskNodeRec::kEntryHookStates) {
            // The table entry from guest memory decides which hook runs. Known targets are turned
            // into virtual slots; another target is continued as guest code, which takes over the
            // rest of the update.
            uint32_t target = ld32(guest_data::TaskNode_Update22950_EnterJumpTable + 4 * requested);
            uint32_t slot;
            if (target == guest_addr::TaskNode_Update22950_Entry22A0A) {
              slot = TaskNodeRec::kSlotEnter0;
            } else if (target == guest_addr::TaskNode_Update22950_Entry22A13) {
              slot = TaskNodeRec::kSlotEnter1;
            } else if (target == guest_addr::TaskNode_Update22950_Entry22A1C) {
              slot = TaskNodeRec::kSlotEnter2;
            } else if (target == guest_addr::TaskNode_Update22950_Entry22A25) {
              slot = TaskNodeRec::kSlotEnter3;
            } else if (target == guest_addr::TaskNode_Update22950_Entry22A2E) {
              slot = TaskNodeRec::kSlotEnter4;
            } else {
              c.ijump(target);
              return;
            }
            c.vcall(site(2), self, slot);
          }
          // The state is read again because the entry hook may have changed it.
          if (ld32(self + TaskNodeRec::kState) == TaskNodeRec::kStateInitial) {
            // A managed node must have lost its children before it comes to rest, or they would
            // hang below a node that counts as finished.
            if ((task_flags(self) & TaskNodeRec::kFlagManaged) != 0 && task_first(self, 0) != 0) {
              title_precondition_stop("TaskNode_Update22950: entering state 4 with children", site.entry);
            }
            // Dropping the closing flag on arrival in state 4 lets the node be used again without
            // a leftover close request.
            task_clear_flags(self, TaskNodeRec::kFlagClosing);
          }
        }
      }
      uint32_t ramp = ld32(self + TaskNodeRec::kRamp);
      if (ramp != 0 && (task_flags(self) & TaskNodeRec::kFlagRampRunning) != 0) {
        // This completes a close that TaskNode_RequestClose put off for the ramp. Once the ramp
        // answers non-zero, the close slot is called again, and the same question in
        // TaskNode_RequestClose then no longer delays it.
        c.icall_this(site(3), guest_addr::Ramp_IsAbove, ramp);
        if (c.g_eax != 0) c.vcall(site(4), self, TaskNodeRec::kSlotClose, 0u);
      }
      // Read anew, since the transition or the close slot above may have moved the node. States
      // without a handler end the loop.
      uint32_t state = ld32(self + TaskNodeRec::kState);
      if (state >= TaskNodeRec::kHandlerStates) break;
      uint32_t target = ld32(guest_data::TaskNode_Update22950_JumpTable + 4 * state);
      bool leave = false;
      if (target == guest_addr::TaskNode_Update22950_Entry22A87) {
        c.vcall(site(5), self, TaskNodeRec::kSlotRun0);
        // A non-zero answer asks for another pass in the same update. A handler that requests the
        // next state and answers 1 therefore has it entered at once, not a frame later.
        again = c.g_eax;
      } else if (target == guest_addr::TaskNode_Update22950_Entry22A92) {
        c.vcall(site(6), self, TaskNodeRec::kSlotRun1);
        again = c.g_eax;
      } else if (target == guest_addr::TaskNode_Update22950_Entry22A9D) {
        c.vcall(site(7), self, TaskNodeRec::kSlotRun2);
        again = c.g_eax;
      } else if (target == guest_addr::TaskNode_Update22950_Entry22AA8) {
        // Either the counter or the flag alone is enough to select the paused slot.
        if (ld32(self + TaskNodeRec::kPauseCount) == 0 && (task_flags(self) & TaskNodeRec::kFlagPaused) == 0) {
          c.vcall(site(8), self, TaskNodeRec::kSlotRun3);
        } else {
          c.vcall(site(9), self, TaskNodeRec::kSlotRun3Paused);
        }
        again = c.g_eax;
        // Tested after the run slot, so a close requested there is handled in the same pass. The
        // closing slot's answer replaces the earlier one.
        if ((task_flags(self) & TaskNodeRec::kFlagClosing) != 0) {
          c.vcall(site(10), self, TaskNodeRec::kSlotRun3Closing);
          again = c.g_eax;
        }
      } else if (target == guest_addr::TaskNode_Update22950_Entry22AD7) {
        // The start request is used up here. again is still non-zero, since a zero would have
        // ended the loop earlier, so the next pass carries out the move to state 0.
        if ((task_flags(self) & TaskNodeRec::kFlagStartRequest) != 0) {
          task_clear_flags(self, TaskNodeRec::kFlagStartRequest);
          st32(self + TaskNodeRec::kRequested, 0);
        } else {
          leave = true;
        }
      } else if (target == guest_addr::TaskNode_Update22950_Entry22B02) {
        leave = true;
      } else {
        c.ijump(target);
        return;
      }
      if (leave || again == 0) break;
    }
  }
  // Runs after the states so that children which finished meanwhile can go in this update.
  c.call_this(site(11), TaskNode_SweepChildren, self, 0u);
  st32(guest_data::TaskUpdateDepth, ld32(guest_data::TaskUpdateDepth) - 1);
  // The state is read after the sweep, so changes made by the children's slots count in the
  // answer.
  c.g_eax = ld32(self + TaskNodeRec::kState) == TaskNodeRec::kStateInitial ? 1u : 0u;
  c.ret(0);
}

// (arg): slot 23 with arg on every drawn child (flag 0x10, no hold, no flag 0x40).
GUEST_FUNCTION(0x22380, TaskNode_UpdateChildren) {
  uint32_t arg = c.arg(0);
  for (uint32_t link = task_first(c.g_ecx, 0); link != 0; link = ld32(link + TaskLink::kNext)) {
    uint32_t child = link_owner(link);
    if ((task_flags(child) & TaskNodeRec::kFlagDrawn) != 0 && ld32(child + TaskNodeRec::kHoldCount) == 0 &&
        (task_flags(child) & TaskNodeRec::kFlagNotDrawn) == 0) {
      // The child must stay linked during the call: its next is read afterwards, and unlinking
      // would have set it to 0 and ended the walk.
      c.vcall(site(1), child, TaskNodeRec::kSlotDraw, arg);
    }
  }
  c.g_eax = 0;
  c.ret(4);
}

// (list index): starts (slot 27) every child that selects itself (slot 25); each selected child
// must answer slot 26.
GUEST_FUNCTION(0x223C0, TaskNode_StartChildren) {
  uint32_t k = c.arg(0);
  for (uint32_t link = task_first(c.g_ecx, k); link != 0; link = ld32(link + TaskLink::kNext)) {
    uint32_t child = link_owner(link);
    c.vcall(site(1), child, TaskNodeRec::kSlotSelect);
    // Children that do not select themselves are passed over and need not be prepared.
    if (c.g_eax == 0) continue;
    c.vcall(site(2), child, TaskNodeRec::kSlotPrepared);
    // TaskNode_CanPrepareChildren puts the same two questions without starting anything, so a
    // caller can make sure first. Children ahead of the failing one have already been started when
    // this stops.
    if (c.g_eax == 0) title_precondition_stop("TaskNode_StartChildren: selected child not prepared", site.entry);
    // A child with this flag must still be prepared, but its start slot is left out.
    if ((task_flags(child) & TaskNodeRec::kFlagNoStartSlot) == 0) c.vcall(site(3), child, TaskNodeRec::kSlotStart);
  }
  c.g_eax = 1;
  c.ret(4);
}

// Answers 1 when all children that select themselves also report prepared, and ends at the first
// that does not. An empty list, or one where no child selects itself, gives 1.
GUEST_FUNCTION(0x21F10, TaskNode_CanPrepareChildren) {
  uint32_t k = c.arg(0);
  uint32_t result = 1;
  for (uint32_t link = task_first(c.g_ecx, k); link != 0; link = ld32(link + TaskLink::kNext)) {
    uint32_t child = link_owner(link);
    c.vcall(site(1), child, TaskNodeRec::kSlotSelect);
    if (c.g_eax == 0) continue;
    c.vcall(site(2), child, TaskNodeRec::kSlotPrepared);
    if (c.g_eax == 0) {
      result = 0;
      break;
    }
  }
  c.g_eax = result;
  c.ret(4);
}

// Looks at the direct children's state words without calling them. An empty list gives 1.
GUEST_FUNCTION(0x22420, TaskNode_AllChildrenInState3) {
  uint32_t k = c.arg(0);
  uint32_t result = 1;
  for (uint32_t link = task_first(c.g_ecx, k); link != 0; link = ld32(link + TaskLink::kNext)) {
    if (ld32(link_owner(link) + TaskNodeRec::kState) != TaskNodeRec::kStateSettled) {
      result = 0;
      break;
    }
  }
  c.g_eax = result;
  c.ret(4);
}

// (closeChildren): runs the close ramp first when the node has one; else marks the node closing.
GUEST_FUNCTION(0x22450, TaskNode_RequestClose) {
  uint32_t self = c.g_ecx;
  uint32_t close_children = c.arg(0);
  uint32_t ramp = ld32(self + TaskNodeRec::kRamp);
  if ((task_flags(self) & TaskNodeRec::kFlagRampOnClose) != 0 && ramp != 0) {
    c.icall_this(site(1), guest_addr::Ramp_IsAbove, ramp);
    // The ramp has yet to run: it is started and marked running, and the closing flag is not set.
    // The update watches the running flag and calls the close slot again once the ramp answers
    // non-zero.
    if (c.g_eax == 0) {
      c.icall_this(site(2), guest_addr::Ramp_Set, ld32(self + TaskNodeRec::kRamp), TaskNodeRec::kRampRate);
      task_set_flags(self, TaskNodeRec::kFlagRampRunning);
      c.ret(4);
      return;
    }
  }
  // Closing is just a mark at this point; the update's state handlers and the sweep carry it out
  // over the following frames.
  task_set_flags(self, TaskNodeRec::kFlagClosing);
  if (close_children != 0) {
    for (uint32_t link = task_first(self, 0); link != 0; link = ld32(link + TaskLink::kNext)) {
      // The children's close slots get 0, so the request to close children is not handed down
      // another level by this call.
      c.vcall(site(3), link_owner(link), TaskNodeRec::kSlotClose, 0u);
    }
  }
  c.ret(4);
}

// Asks all children to close, sweeps list 0, and requests state 4 once the list is empty. It
// answers 0 while children remain, so a caller can repeat it on later frames until it answers 1.
GUEST_FUNCTION(0x224C0, TaskNode_BroadcastSlot4) {
  uint32_t self = c.g_ecx;
  if (task_first(self, 0) != 0) {
    for (uint32_t link = task_first(self, 0); link != 0; link = ld32(link + TaskLink::kNext)) {
      c.vcall(site(1), link_owner(link), TaskNodeRec::kSlotClose, 0u);
    }
    c.call_this(site(2), TaskNode_SweepChildren, self, 0u);
  }
  uint32_t result = 0;
  // The list is read again because the sweep may have emptied it. On a node without the managed
  // flag the sweep removes nothing, so linked children keep the answer at 0.
  if (task_first(self, 0) == 0) {
    st32(self + TaskNodeRec::kRequested, TaskNodeRec::kStateInitial);
    result = 1;
  }
  c.g_eax = result;
  c.ret(0);
}

// Closes the node at once: the close request, then slots 0 and 21 until it rests in state 4.
GUEST_FUNCTION(0x22510, TaskNode_CloseNow) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, TaskNodeRec::kSlotClose, 0u);
  // A node already in state 4 gets the close slot alone. The bound turns a node that never settles
  // into a stop instead of an endless loop.
  for (uint32_t passes = 0; ld32(self + TaskNodeRec::kState) != TaskNodeRec::kStateInitial; ++passes) {
    if (passes == TaskNodeRec::kStateLoopLimit) title_precondition_stop("TaskNode_CloseNow: state 4 not reached", site.entry);
    c.vcall(site(2), self, TaskNodeRec::kSlotReset);
    c.vcall(site(3), self, TaskNodeRec::kSlotCanRemove);
  }
  c.g_eax = 0;
  c.ret(0);
}

// Sends the node towards state 0 with a hold on state 3. It can run through the earlier states but
// waits at 3 until TaskNode_GrantState3, or until it is closing.
GUEST_FUNCTION(0x22650, TaskNode_StartHeld) {
  uint32_t self = c.g_ecx;
  st32(self + TaskNodeRec::kHeld, ld32(self + TaskNodeRec::kHeld) | (1u << TaskNodeRec::kStateSettled));
  st32(self + TaskNodeRec::kRequested, 0);
  c.g_eax = 0;
  c.ret(0);
}

// Records the wish alone; the entry hook and any hold on state 1 are dealt with by the next pass
// of the update.
GUEST_FUNCTION(0x220B0, TaskNode_RequestState1) {
  st32(c.g_ecx + TaskNodeRec::kRequested, 1);
  c.g_eax = 1;
  c.ret(0);
}

// Looks at list 0 alone; nodes in another list of this node do not count.
GUEST_FUNCTION(0x21F60, TaskNode_HasNoChildren) {
  c.g_eax = task_first(c.g_ecx, 0) == 0 ? 1u : 0u;
  c.ret(0);
}

// Answers 1 as long as any state has a hold not yet used up. Entering the state clears its bit,
// with or without a grant.
GUEST_FUNCTION(0x21F70, TaskNode_HasHeldStates) {
  c.g_eax = ld32(c.g_ecx + TaskNodeRec::kHeld) != 0 ? 1u : 0u;
  c.ret(0);
}

// The bit is set when the update parks the node before state 3 and cleared when the state is
// entered, so 1 means a grant is being waited for.
GUEST_FUNCTION(0x21F80, TaskNode_IsState3Pending) {
  c.g_eax = (ld32(c.g_ecx + TaskNodeRec::kPending) >> TaskNodeRec::kStateSettled) & 1u;
  c.ret(0);
}

// The grant may come before the request: the bit stays until state 3 is entered, and the node then
// passes its hold without waiting.
GUEST_FUNCTION(0x21F90, TaskNode_GrantState3) {
  st32(c.g_ecx + TaskNodeRec::kGranted, ld32(c.g_ecx + TaskNodeRec::kGranted) | (1u << TaskNodeRec::kStateSettled));
  c.g_eax = 0;
  c.ret(0);
}

// (deep): busy when flagged or unsettled; with deep, also when any descendant is.
GUEST_FUNCTION(0x228C0, TaskNode_IsBusy) {
  uint32_t self = c.g_ecx;
  uint32_t deep = c.arg(0);
  uint32_t state = ld32(self + TaskNodeRec::kState);
  uint32_t result;
  // States 3 and 4 are the two resting states; anything else, the waiting state included, counts
  // as busy.
  if ((task_flags(self) & TaskNodeRec::kFlagBusy) != 0 || (state != TaskNodeRec::kStateSettled && state != TaskNodeRec::kStateInitial)) {
    result = 1;
  } else if (deep == 0) {
    result = 0;
  } else {
    // The context 1 reaches the callback as deep, so each child searches its own children in turn.
    // The search ends at the first busy node.
    c.call_this(site(1), TaskList_FindFirst, task_list(self, 0),
                static_cast<uint32_t>(guest_addr::TaskNode_IsBusyLinkCallback), 1u);
    result = c.g_eax != 0 ? 1u : 0u;
  }
  c.g_eax = result;
  c.ret(4);
}

// (link, deep), cdecl.
GUEST_FUNCTION(0x21FA0, TaskNode_IsBusyLinkCallback) {
  c.call_this(site(1), TaskNode_IsBusy, link_owner(c.arg(0)), c.arg(1));
  // TaskList_FindFirst takes exactly 1 as a match, so any non-zero answer has to be brought down
  // to 1.
  c.g_eax = c.g_eax != 0 ? 1u : 0u;
  c.ret(0);
}

// (link, state), cdecl.
GUEST_FUNCTION(0x226C0, TaskNode_IsInStateCallback) {
  // Fits TaskList_FindFirst as a predicate: the context is the state looked for, and the answer is
  // exactly 0 or 1.
  c.g_eax = ld32(link_owner(c.arg(0)) + TaskNodeRec::kState) == c.arg(1) ? 1u : 0u;
  c.ret(0);
}

// Restarts the frame count that the update raises on each frame it does not skip.
GUEST_FUNCTION(0x21E30, ClearField112) {
  st32(c.g_ecx + TaskNodeRec::kFrames, 0);
  c.g_eax = 1;
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Counters and flags
// ---------------------------------------------------------------------------------------------

namespace {

// +1 (or -1 down to 0) on a counter of the node and, with recurse, of every descendant.
void task_count_recursive(GuestContext& c, const GuestSite& site, GuestFn self_fn, uint32_t field, bool add) {
  uint32_t self = c.g_ecx;
  uint32_t recurse = c.arg(0);
  int32_t count = lds32(self + field);
  if (add) {
    st32(self + field, static_cast<uint32_t>(count + 1));
  } else if (count > 0) {
    st32(self + field, static_cast<uint32_t>(count - 1));
  }
  if (recurse != 0) {
    for (uint32_t link = task_first(self, 0); link != 0; link = ld32(link + TaskLink::kNext)) {
      // self_fn must be the entry that called this helper. The descendants are counted through it,
      // and another one would change a different counter or direction below the first level.
      c.call_this(site(1), self_fn, link_owner(link), 1u);
    }
  }
  c.g_eax = ld32(self + field);
  c.ret(4);
}

}  // namespace

// While this counter is above 0, the parent's TaskNode_UpdateChildren leaves the node out. Holds
// add up, so two adds need two releases.
GUEST_FUNCTION(0x22840, TaskNode_AddHoldRecursive) {
  task_count_recursive(c, site, TaskNode_AddHoldRecursive, TaskNodeRec::kHoldCount, true);
}

// Takes back one hold. Use the same recurse value as for the add, or the counters of the
// descendants drift apart from the node's.
GUEST_FUNCTION(0x22880, TaskNode_ReleaseHoldRecursive) {
  task_count_recursive(c, site, TaskNode_ReleaseHoldRecursive, TaskNodeRec::kHoldCount, false);
}

// Raises the pause counter, which makes the update choose the paused slot in state 3; the node
// goes on being updated.
GUEST_FUNCTION(0x22790, TaskNode_AddHold64Recursive) {
  task_count_recursive(c, site, TaskNode_AddHold64Recursive, TaskNodeRec::kPauseCount, true);
}

// The node runs normally again when the counter is back at 0 and its paused flag is clear.
GUEST_FUNCTION(0x227D0, TaskNode_ReleaseHold64Recursive) {
  task_count_recursive(c, site, TaskNode_ReleaseHold64Recursive, TaskNodeRec::kPauseCount, false);
}

// Leaves this node's own counter alone. The 1 passed on makes each child cover its whole subtree.
GUEST_FUNCTION(0x22810, TaskNode_AddHoldToDescendants) {
  for (uint32_t link = task_first(c.g_ecx, 0); link != 0; link = ld32(link + TaskLink::kNext)) {
    c.call_this(site(1), TaskNode_AddHoldRecursive, link_owner(link), 1u);
  }
  c.ret(0);
}

// (set, clear): ORs set into every child's flags, then clears clear from them.
GUEST_FUNCTION(0x22750, TaskNode_SetChildFlags) {
  uint32_t set = c.arg(0);
  uint32_t clear = c.arg(1);
  for (uint32_t link = task_first(c.g_ecx, 0); link != 0; link = ld32(link + TaskLink::kNext)) {
    task_set_flags(link_owner(link), set);
  }
  // Clearing in a second walk lets clear win over set: with set 0x30 and clear 0x10 a child ends
  // with 0x20 set and 0x10 clear.
  for (uint32_t link = task_first(c.g_ecx, 0); link != 0; link = ld32(link + TaskLink::kNext)) {
    task_clear_flags(link_owner(link), clear);
  }
  c.ret(8);
}

// ---------------------------------------------------------------------------------------------
// The ramp and opening
// ---------------------------------------------------------------------------------------------

// (ramp or 0, rampOnOpen, rampOnClose).
GUEST_FUNCTION(0x21EC0, TaskNode_SetRamp) {
  uint32_t self = c.g_ecx;
  // Exchanging the ramp now would make the update wait on a different one from the one that was
  // started.
  if ((task_flags(self) & TaskNodeRec::kFlagRampRunning) != 0) {
    title_precondition_stop("TaskNode_SetRamp: the close ramp is running", site.entry);
  }
  // Zero arguments change nothing, so this call can add a ramp or a flag but never removes one.
  if (c.arg(0) != 0) st32(self + TaskNodeRec::kRamp, c.arg(0));
  if (c.arg(1) != 0) task_set_flags(self, TaskNodeRec::kFlagRampOnOpen);
  if (c.arg(2) != 0) task_set_flags(self, TaskNodeRec::kFlagRampOnClose);
  c.ret(12);
}

// Unlike TaskNode_SetRamp it stores the ramp even when it is 0 or another is running. The update
// begins to watch it at once; the ramp itself is not started here.
GUEST_FUNCTION(0x21EA0, SetField80AndFlag100) {
  uint32_t ramp = c.arg(0);
  st32(c.g_ecx + TaskNodeRec::kRamp, ramp);
  task_set_flags(c.g_ecx, TaskNodeRec::kFlagRampRunning);
  c.g_eax = ramp;
  c.ret(4);
}

// A ramp that is set but not running gives 0.
GUEST_FUNCTION(0x21F00, TaskNode_GetActiveRamp) {
  c.g_eax = (task_flags(c.g_ecx) & TaskNodeRec::kFlagRampRunning) != 0 ? ld32(c.g_ecx + TaskNodeRec::kRamp) : 0u;
  c.ret(0);
}

GUEST_FUNCTION(0x22720, TaskNode_BeginOpen) {
  uint32_t self = c.g_ecx;
  uint32_t flags = task_flags(self);
  // The opening ramp needs a ramp, its open flag and no flag that suppresses it.
  // TaskNode_ReleaseAsset clears that last flag, so the suppression lasts until the assets are
  // released.
  if ((flags & TaskNodeRec::kFlagRampOnOpen) != 0 && ld32(self + TaskNodeRec::kRamp) != 0 && (flags & TaskNodeRec::kFlagNoOpenRamp) == 0) {
    c.icall_this(site(1), guest_addr::Ramp_SetDirected, ld32(self + TaskNodeRec::kRamp), TaskNodeRec::kRampRate);
  }
  // Children start after the ramp has been set. Those that select themselves must be prepared by
  // now, or TaskNode_StartChildren stops.
  c.call_this(site(2), TaskNode_StartChildren, self, 0u);
  c.g_eax = 1;
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Assets
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x21E20, SetField76) {
  // Stores the list and requests nothing. The acquire and release below each read this field, so
  // changing it between them would release a different list from the one acquired.
  st32(c.g_ecx + TaskNodeRec::kAssetList, c.arg(0));
  c.g_eax = c.arg(0);
  c.ret(4);
}

GUEST_FUNCTION(0x220C0, TaskNode_AcquireAssets) {
  uint32_t self = c.g_ecx;
  uint32_t list = ld32(self + TaskNodeRec::kAssetList);
  if (list != 0) c.icall_this(site(1), guest_addr::AssetRefManager_Request, guest_data::AssetRefManager, list, TaskNodeRec::kAssetAcquire);
  // The flag tells TaskNode_AssetStep, when it is called from within the hook, that packages are
  // to be acquired. It must be set before the slot runs and cleared after it, so that the next
  // request starts with its own bit alone.
  task_set_flags(self, TaskNodeRec::kFlagAcquiring);
  c.vcall(site(2), self, TaskNodeRec::kSlotAssetHook);
  task_clear_flags(self, TaskNodeRec::kAssetFlagsMask);
  c.ret(0);
}

// EAX = 0 while an asset is missing, else the node's own readiness (slot 10).
GUEST_FUNCTION(0x21E50, TaskNode_AssetsReady) {
  uint32_t self = c.g_ecx;
  // Polling reuses the hook: each package step may set the missing flag, which is read once the
  // hook returns.
  task_set_flags(self, TaskNodeRec::kFlagPolling);
  c.vcall(site(1), self, TaskNodeRec::kSlotAssetHook);
  // Taken before the flags are cleared so that the answer outlives the clearing.
  bool missing = (task_flags(self) & TaskNodeRec::kFlagAssetMissing) != 0;
  task_clear_flags(self, TaskNodeRec::kAssetFlagsMask);
  if (missing) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t list = ld32(self + TaskNodeRec::kAssetList);
  // The node's own list is queried after the hook has found nothing missing; a node without a list
  // goes straight on to slot 10.
  if (list != 0) {
    c.icall_this(site(2), guest_addr::AssetRefManager_Query, guest_data::AssetRefManager, list);
    if (c.g_eax == 0) {
      c.g_eax = 0;
      c.ret(0);
      return;
    }
  }
  // ECX is set again because the calls above may have changed it. The jump leaves slot 10 to
  // return to the caller with its own answer.
  c.g_ecx = self;
  c.ijump(ld32(ld32(self + TaskNodeRec::kVtable) + 4 * TaskNodeRec::kSlotReady));
}

// Counterpart of TaskNode_AcquireAssets: the list first, then the hook with the releasing flag
// set. A null list skips the manager, but the hook runs all the same.
GUEST_FUNCTION(0x22660, TaskNode_ReleaseAsset) {
  uint32_t self = c.g_ecx;
  uint32_t list = ld32(self + TaskNodeRec::kAssetList);
  if (list != 0) c.icall_this(site(1), guest_addr::AssetRefManager_Request, guest_data::AssetRefManager, list, TaskNodeRec::kAssetRelease);
  task_set_flags(self, TaskNodeRec::kFlagReleasing);
  c.vcall(site(2), self, TaskNodeRec::kSlotAssetHook);
  task_clear_flags(self, TaskNodeRec::kFlagNoOpenRamp | TaskNodeRec::kAssetFlagsMask);
  // A running ramp is taken off the node, so the update and TaskNode_GetActiveRamp no longer see
  // it. One that is set but idle stays for the next opening.
  if ((task_flags(self) & TaskNodeRec::kFlagRampRunning) != 0 && ld32(self + TaskNodeRec::kRamp) != 0) {
    task_clear_flags(self, TaskNodeRec::kFlagRampRunning);
    st32(self + TaskNodeRec::kRamp, 0);
  }
  c.ret(0);
}

// (package key): one step of the asset hook, as the request bit in the flags says.
GUEST_FUNCTION(0x21FC0, TaskNode_AssetStep) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  // Exactly one request bit must be set. With none or two the masked value equals no case and ends
  // in the stop.
  switch (task_flags(self) & TaskNodeRec::kAssetRequestMask) {
    case TaskNodeRec::kFlagAcquiring:
      c.g_ecx = guest_data::AssetRefManager;
      // The key already lies in the right argument slot, so exchanging ECX for the manager is
      // enough for the jump.
      c.ijump(guest_addr::AssetRefManager_AcquirePackage, 4);
      return;
    case TaskNodeRec::kFlagPolling:
      c.icall_this(site(1), guest_addr::AssetRefManager_IsLoaded, guest_data::AssetRefManager, key);
      // The flag is set but not cleared in this step, so one package not yet loaded decides the
      // poll: loaded, missing, loaded still counts as missing.
      if (c.g_eax == 0) task_set_flags(self, TaskNodeRec::kFlagAssetMissing);
      c.ret(4);
      return;
    case TaskNodeRec::kFlagReleasing:
      c.g_ecx = guest_data::AssetRefManager;
      c.ijump(guest_addr::AssetRefManager_ReleasePackage, 4);
      return;
    default:
      title_precondition_stop("TaskNode_AssetStep: no single asset request", site.entry);
  }
}

// ---------------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------------

// (a, b): the handler's slot 2 with (a, this node, b), or 0 without a handler.
GUEST_FUNCTION(0x22020, TaskNode_NotifyHandler) {
  uint32_t self = c.g_ecx;
  uint32_t handler = ld32(self + TaskNodeRec::kHandler);
  if (handler == 0) {
    c.g_eax = 0;
  } else {
    // This node is put between the two arguments so that the handler can tell who sent the
    // message; its EAX is passed back.
    c.vcall(site(1), handler, TaskNodeRec::kSlotHandlerMessage, c.arg(0), self, c.arg(1));
  }
  c.ret(8);
}

// (message, p2, p3).
GUEST_FUNCTION(0x226E0, TaskNode_HandleMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  uint32_t p2 = c.arg(1);
  uint32_t p3 = c.arg(2);
  // The close slot runs before the handler is told, and the handler is read afterwards, so a
  // change made by that slot takes effect here.
  if ((ld8(message + TaskMessage::kFlags) & TaskMessage::kFlagClose) != 0) c.vcall(site(1), self, TaskNodeRec::kSlotClose, 0u);
  uint32_t handler = ld32(self + TaskNodeRec::kHandler);
  // The three arguments go on unchanged, without this node among them, unlike in
  // TaskNode_NotifyHandler.
  if (handler != 0) c.vcall(site(2), handler, TaskNodeRec::kSlotHandlerMessage, message, p2, p3);
  c.ret(12);
}

// Jumps with ECX and the stack untouched, so the slot method sees the caller's arguments and
// removes them itself. The forwarder therefore needs no argument count of its own.
GUEST_FUNCTION(0x21E40, TaskNode_ForwardSlot7) {
  uint32_t self = c.g_ecx;
  c.ijump(ld32(ld32(self + TaskNodeRec::kVtable) + 4 * TaskNodeRec::kSlot7));
}
