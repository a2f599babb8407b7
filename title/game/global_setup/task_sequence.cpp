// The task sequence: plays the tasks of a table of holders one after the other as its children,
// creating the next while the current one runs and switching once the current one is idle and
// the next one ready. The intro sequence pauses a number of frames between steps.
#include "title/game/global_setup/task_sequence.h"

#include "runtime/core/guest.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

// The virtual slots the sequence calls on its tasks, on itself and on its holders.
namespace sequence_slots {
constexpr uint32_t kDescriptor = 0;
constexpr uint32_t kEnd = 4;
constexpr uint32_t kReady = 26;
constexpr uint32_t kStart = 27;
constexpr uint32_t kMaySwitch = 29;
constexpr uint32_t kInstantiate = 2;  // of a holder
}  // namespace sequence_slots

void sequence_clear(uint32_t self) {
  st32(self + TaskSequence::kTable, 0);
  st32(self + TaskSequence::kCount, 0);
  st32(self + TaskSequence::kCurrent, 0);
  st32(self + TaskSequence::kNext, 0);
  st32(self + TaskSequence::kState, 0);
  st32(self + TaskSequence::kOptions, 0);
  st32(self + TaskSequence::kIndex, 0xFFFFFFFFu);
}

uint32_t sequence_holder(uint32_t self, int32_t index) {
  return ld32(ld32(self + TaskSequence::kTable) +
              TaskSequence::kEntrySize * static_cast<uint32_t>(index));
}

}  // namespace

// EAX = this.
GUEST_FUNCTION(0x12FB0, TaskSequence_ctor) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  for (uint32_t off : {TaskSequence::kState, TaskSequence::kCurrent, TaskSequence::kNext,
                       TaskSequence::kTable, TaskSequence::kCount, TaskSequence::kOptions}) {
    st32(self + off, 0);
  }
  st32(self + TaskNode::kVtable, guest_data::TaskSequence_vtable);
  st32(self + TaskSequence::kIndex, 0xFFFFFFFFu);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x13070, TaskSequence_Clear) {
  sequence_clear(c.g_ecx);
  c.ret(0);
}

// Leaves the owner's attachment list, then the stores of the clear.
GUEST_FUNCTION(0x13590, TaskSequence_Detach) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_DetachFromOwner, self);
  sequence_clear(self);
  c.ret(0);
}

// Index 0, running; EAX = 1 from the tail call.
GUEST_FUNCTION(0x130A0, TaskSequence_Begin) {
  uint32_t self = c.g_ecx;
  st32(self + TaskSequence::kIndex, 0);
  st32(self + TaskSequence::kState, static_cast<uint32_t>(TaskSequence::kStateRunning));
  st32(self + TaskNode::kFlags, ld32(self + TaskNode::kFlags) | TaskNode::kFlagRunning);
  c.g_ecx = self;
  c.ijump(guest_addr::ClearField112);
}

// The task of the current entry becomes the current task, appended to the children.
GUEST_FUNCTION(0x13040, TaskSequence_StartCurrent) {
  uint32_t self = c.g_ecx;
  uint32_t holder = sequence_holder(self, lds32(self + TaskSequence::kIndex));
  c.vcall(site(1), holder, sequence_slots::kInstantiate);
  uint32_t task = c.g_eax;
  st32(self + TaskSequence::kCurrent, task);
  c.icall_this(site(2), guest_addr::TaskNode_AddChildResetting, self, task, 0u);
  c.ret(0);
}

// The per-frame state machine; several transitions can happen in one call. EAX = 0 from the tail
// call of the default method.
GUEST_FUNCTION(0x130C0, TaskSequence_Update) {
  uint32_t self = c.g_ecx;
  for (;;) {
    int32_t state = lds32(self + TaskSequence::kState);
    if (state == TaskSequence::kStateInvalid) {
      title_precondition_stop("TaskSequence_Update: state 0", site.entry);
    }
    if (state == TaskSequence::kStateRunning) {
      if (ld32(self + TaskSequence::kNext) == 0 &&
          lds32(self + TaskSequence::kIndex) < lds32(self + TaskSequence::kCount) - 1) {
        int32_t index = lds32(self + TaskSequence::kIndex) + 1;
        st32(self + TaskSequence::kIndex, static_cast<uint32_t>(index));
        c.vcall(site(1), sequence_holder(self, index), sequence_slots::kInstantiate);
        uint32_t next = c.g_eax;
        st32(self + TaskSequence::kNext, next);
        c.icall_this(site(2), guest_addr::TaskNode_AddChildNotifying, self, next, 0u);
      }
      uint32_t next = ld32(self + TaskSequence::kNext);
      if (next != 0) {
        c.vcall(site(3), next, sequence_slots::kReady);
        if (c.g_eax == 0) break;
        uint32_t current = ld32(self + TaskSequence::kCurrent);
        if (current == 0) break;
        c.icall_this(site(4), guest_addr::TaskNode_IsBusy, current, 1u);
        if (c.g_eax != 0) break;
        c.vcall(site(5), self, sequence_slots::kMaySwitch);
        if (c.g_eax == 0) break;
        c.vcall(site(6), current, sequence_slots::kEnd, 0u);
        st32(self + TaskSequence::kState, static_cast<uint32_t>(TaskSequence::kStateSwitching));
        c.vcall(site(7), ld32(self + TaskSequence::kNext), sequence_slots::kDescriptor);
        c.vcall(site(8), ld32(self + TaskSequence::kCurrent), sequence_slots::kDescriptor);
        continue;
      }
      uint32_t current = ld32(self + TaskSequence::kCurrent);
      if (current == 0) {
        if ((ld32(self + TaskSequence::kOptions) & TaskSequence::kOptionStay) == 0) {
          c.vcall(site(9), self, sequence_slots::kEnd, 0u);
        }
        break;
      }
      if (lds32(current + TaskNode::kState) != TaskNode::kStateFinished) break;
      c.icall_this(site(10), guest_addr::TaskNode_IsBusy, current, 1u);
      if (c.g_eax != 0) break;
      c.vcall(site(11), self, sequence_slots::kMaySwitch);
      if (c.g_eax == 0) break;
      c.vcall(site(12), current, sequence_slots::kEnd, 0u);
      st32(self + TaskSequence::kState, static_cast<uint32_t>(TaskSequence::kStateSwitching));
      c.vcall(site(13), ld32(self + TaskSequence::kCurrent), sequence_slots::kDescriptor);
      continue;
    }
    if (state == TaskSequence::kStateSwitching) {
      c.icall_this(site(14), guest_addr::TaskNode_FindChildLink, self,
                   ld32(self + TaskSequence::kCurrent));
      if (c.g_eax != 0) break;
      uint32_t next = ld32(self + TaskSequence::kNext);
      st32(self + TaskSequence::kCurrent, next);
      st32(self + TaskSequence::kNext, 0);
      if (next == 0) {
        st32(self + TaskNode::kFlags, ld32(self + TaskNode::kFlags) & ~TaskNode::kFlagRunning);
      } else {
        c.vcall(site(15), next, sequence_slots::kStart);
      }
      st32(self + TaskSequence::kState, static_cast<uint32_t>(TaskSequence::kStateRunning));
      continue;
    }
    break;
  }
  c.g_ecx = self;
  c.ijump(guest_addr::RegisteredObject_DefaultFalse);
}

// The intro's gate (slot 29): 0 while the pause runs; otherwise the pause re-armed and 1.
GUEST_FUNCTION(0x135D0, IntroSequence_CanAdvance) {
  uint32_t self = c.g_ecx;
  if (ld32(self + IntroSequence::kPause) != 0) {
    c.g_eax = 0;
  } else {
    st32(self + IntroSequence::kPause, static_cast<uint32_t>(IntroSequence::kPauseFrames));
    c.g_eax = 1;
  }
  c.ret(0);
}

// The pause counted down, then the sequence's update.
GUEST_FUNCTION(0x135F0, IntroSequence_Update) {
  uint32_t self = c.g_ecx;
  int32_t pause = lds32(self + IntroSequence::kPause);
  if (pause > 0) st32(self + IntroSequence::kPause, static_cast<uint32_t>(pause - 1));
  c.g_ecx = self;
  TaskSequence_Update();
}
