// The trial object's stages: starting a stage (at once or after its delay), the remaining counts of
// its groups, and the group counting objects with their node callbacks.
#include "title/game/objects_4/trial_stages.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"

namespace {

namespace TS = TrialStages;
namespace GC = GroupCounter;

uint32_t stage_at(uint32_t self, int32_t k) {
  return ld32(self + TS::kArray) + static_cast<uint32_t>(k) * TrialStage::kSize;
}

// The group object of stage k, or 0 without a node or an object.
uint32_t stage_object(uint32_t self, int32_t k) {
  uint32_t node = ld32(stage_at(self, k) + TrialStage::kNode);
  return node != 0 ? ld32(node + ResourceNode::kObject) : 0;
}

bool stage_clock_is(uint32_t object) {
  return ldf32(guest_data::GameClock) == ldf32(object + GC::kStamp);
}

void walk_group(GuestContext& c, uint32_t ret, uint32_t node, uint32_t callback) {
  c.icall_this(ret, guest_addr::ResourceNode_WalkChildren, node, callback, 0u, 1u);
}

bool node_unloaded(uint32_t node) {
  uint32_t state = ld32(node + ResourceNode::kLoadState);
  return state == ResourceNode::kLoadStateIdle || state == ResourceNode::kLoadStateReleased;
}

}  // namespace

// EAX = the initial counts of every stage's group. A trial without its stage array counts 0.
GUEST_FUNCTION(0x612E0, SmallObject_SumChildValues) {
  uint32_t self = c.g_ecx;
  int32_t sum = 0;
  if (ld32(self + TS::kArray) != 0) {
    int32_t n = static_cast<int32_t>(ld32(self + TS::kCount));
    for (int32_t k = 0; k < n; ++k) {
      uint32_t object = stage_object(self, k);
      if (object != 0) sum += static_cast<int32_t>(ld32(object + GC::kInitial));
    }
  }
  c.g_eax = static_cast<uint32_t>(sum);
  c.ret(0);
}

// EAX = what is left to clear from the current stage on.
GUEST_FUNCTION(0x62870, SmallObject_UpdateChildTimers) {
  uint32_t self = c.g_ecx;
  int32_t sum = 0;
  int32_t current = static_cast<int32_t>(ld32(self + TS::kCurrent));
  int32_t n = static_cast<int32_t>(ld32(self + TS::kCount));
  if (ld32(self + TS::kArray) != 0) {
    for (int32_t k = current; k < n; ++k) {
      uint32_t object = stage_object(self, k);
      if (object == 0) continue;
      if (k > current) {
        sum += static_cast<int32_t>(ld32(object + GC::kInitial));
      } else if (stage_clock_is(object)) {
        sum += static_cast<int32_t>(ld32(object + GC::kRemaining));
      } else if (ld8(object + GC::kReleased) == 0) {
        sum += static_cast<int32_t>(ld32(object + GC::kInitial));
      } else {
        c.call_this(site(1), GroupCounterObject_IsCleared, object);
        sum += static_cast<int32_t>(ld32(object + GC::kRemaining));
      }
    }
  }
  c.g_eax = static_cast<uint32_t>(sum);
  c.ret(0);
}

// (index, reload): releases the stage's group, or starts its delay first.
GUEST_FUNCTION(0x62760, TrialObject_StartStage) {
  uint32_t self = c.g_ecx;
  int32_t index = static_cast<int32_t>(c.arg(0));
  bool reload = (c.arg(1) & 0xFF) != 0;
  st8(self + TS::kWaiting, 0);
  if (ld32(self + TS::kArray) != 0) {
    if (index < 0 || index >= static_cast<int32_t>(ld32(self + TS::kCount))) {
      c.vcall(site(1), self, TS::kSlotAllDone);
    } else {
      uint32_t current = stage_at(self, static_cast<int32_t>(ld32(self + TS::kCurrent)));
      float delay = ldf32(current + TrialStage::kDelay);
      uint32_t object = stage_object(self, index);
      if (delay > ldf32(guest_data::FloatZero) && !reload) {
        st32(self + TS::kTimer + CountdownTimer::kRemaining, ld32(current + TrialStage::kDelay));
        st32(self + TS::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        // A bound node without its object has nothing to hold back.
        if (ld32(current + TrialStage::kNode) != 0 && object != 0) st8(object + GC::kReleased, 0);
        st8(self + TS::kWaiting, 1);
      } else if (object != 0) {
        c.call_this(site(2), GroupCounterObject_ReleaseNodes, object);
      }
    }
  }
  c.ret(8);
}

// AL = whether the current stage's group is cleared.
GUEST_FUNCTION(0x62830, TrialObject_IsStageCleared) {
  uint32_t self = c.g_ecx;
  int32_t current = static_cast<int32_t>(ld32(self + TS::kCurrent));
  uint32_t object = 0;
  if (ld32(self + TS::kArray) != 0 && current >= 0 && current < static_cast<int32_t>(ld32(self + TS::kCount))) {
    object = stage_object(self, current);
  }
  if (object == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.g_ecx = object;
  GroupCounterObject_IsCleared();
}

// EAX = 2.
GUEST_FUNCTION(0x62530, GroupCounterObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    walk_group(c, site(1), node, guest_addr::GroupNode_CountInitial);
    st32(self + GC::kInitial, c.g_eax);
  }
  st32(self + GC::kRemaining, 0);
  stf32(self + GC::kStamp, 0.0f);
  st8(self + GC::kReleased, 0);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x62590, GroupCounterObject_ReleaseNodes) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st8(self + GC::kReleased, 1);
    walk_group(c, site(1), node, guest_addr::GroupNode_ReleaseAndLoad);
  }
  c.ret(0);
}

// AL = whether nothing of the group is left; counted at most once per game clock value.
GUEST_FUNCTION(0x62650, GroupCounterObject_IsCleared) {
  uint32_t self = c.g_ecx;
  if (!stage_clock_is(self)) {
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    if (node == 0) {
      c.set_al(0);
      c.ret(0);
      return;
    }
    st32(self + GC::kStamp, ld32(guest_data::GameClock));
    walk_group(c, site(1), node, guest_addr::GroupNode_CountRemaining);
    st32(self + GC::kRemaining, c.g_eax);
  }
  c.set_al(ld32(self + GC::kRemaining) == 0 ? 1 : 0);
  c.ret(0);
}

// EAX = the list nodes after the group link plus (+1272 - +1264).
GUEST_FUNCTION(0x61640, ListCounterObject_Count) {
  uint32_t self = c.g_ecx;
  c.icall_std(site(1), guest_addr::ListNode_CountAfter, self + GameObject::kGroupLink);
  c.g_eax = c.g_eax + ld32(self + ListCounter::kHigh) - ld32(self + ListCounter::kLow);
  c.ret(0);
}

// (node, context): EAX = what the node adds to its group's initial count.
GUEST_FUNCTION(0x62500, GroupNode_CountInitial) {
  uint32_t node = c.arg(0);
  uint32_t kind = ld32(node + GroupNode::kKind);
  uint32_t n = 1;
  if (kind == GroupNode::kKindSkipA || kind == GroupNode::kKindSkipB) {
    n = 0;
  } else if (kind == GroupNode::kKindListCounter) {
    n = ld32(node + GroupNode::kCarriedCount);
  }
  c.g_eax = n;
  c.ret(0);
}

// (node, context): an unloaded node loses its hold mark and is loaded. EAX = 0.
GUEST_FUNCTION(0x62570, GroupNode_ReleaseAndLoad) {
  uint32_t node = c.arg(0);
  if (node_unloaded(node)) {
    st8(node + ResourceNode::kFlags, ld8(node + ResourceNode::kFlags) & static_cast<uint8_t>(~GroupNode::kHold));
    c.icall_this(site(1), guest_addr::ResourceNode_Load, node, 0u);
  }
  c.g_eax = 0;
  c.ret(0);
}

// (node, context): EAX = what the node still adds to its group.
GUEST_FUNCTION(0x625B0, GroupNode_CountRemaining) {
  uint32_t node = c.arg(0);
  uint32_t kind = ld32(node + GroupNode::kKind);
  if (kind >= GroupNode::kKindTableFirst && kind <= GroupNode::kKindTableLast) {
    uint32_t target = ld32(guest_data::GroupNode_CountRemaining_JumpTable +
                           4 * ld8(guest_data::GroupNode_CountRemaining_CaseIndex + (kind - GroupNode::kKindTableFirst)));
    if (target == GroupNodeCountCase::kZero) {
      c.g_eax = 0;
      c.ret(0);
      return;
    }
  }
  uint32_t state = ld32(node + ResourceNode::kLoadState);
  uint32_t n;
  if (kind == GroupNode::kKindListCounter) {
    if (state == ResourceNode::kLoadStateReleased) {
      n = 0;
    } else if (state == ResourceNode::kLoadStateIdle) {
      n = ld32(node + GroupNode::kCarriedCount);
    } else {
      uint32_t object = ld32(node + ResourceNode::kObject);
      if (object != 0) {
        c.call_this(site(1), ListCounterObject_Count, object);
        n = c.g_eax;
      } else {
        n = ld32(node + GroupNode::kCarriedCount);
      }
    }
  } else {
    n = node_unloaded(node) ? 0 : 1;
  }
  c.g_eax = n;
  c.ret(0);
}
