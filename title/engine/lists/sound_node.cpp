// The sound node: starts its sound once through the sound queue, keeps the items' position up
// to date while the node tree is stepped or visited, and marks itself finished when the sound
// cannot start or has ended, so that its parent deletes it.
#include "title/engine/lists/sound_node.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"

// RateNode base, vtable, the own fields' start values (channel -1, the rest 0); EAX = this.
GUEST_FUNCTION(0x1F9B90, SoundNode_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RateNode_ctor, self);
  st32(self + SoundNode::kVtable, guest_data::SoundNode_vtable);
  stf32(self + SoundNode::kRange, 0.0f);
  stf32(self + SoundNode::kParam, 0.0f);
  st32(self + SoundNode::kOptions, 0);
  st8(self + SoundNode::kStarted, 0);
  st32(self + SoundNode::kItemTag, 0);
  st8(self + SoundNode::kChannel, 0xFF);
  st32(self + SoundNode::kItems + List::kHead, 0);
  st32(self + SoundNode::kItems + List::kTail, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1F9BE0, SoundNode_ClassDescriptor) {
  c.g_eax = guest_data::SoundNode_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x1F9BF0, SoundNode_ClassRecord) {
  c.g_eax = guest_data::SoundNode_ClassConstant;
  c.ret(0);
}

GUEST_FUNCTION(0x1F9C00, SoundNode_ObjectSize) {
  c.g_eax = SoundNode::kSize;
  c.ret(0);
}

// The reference names (package, typedId), unresolved; the play settings back to their start
// values (items and item tag kept). EAX = 1.
GUEST_FUNCTION(0x1F9C10, SoundNode_Bind) {
  uint32_t self = c.g_ecx;
  st32(self + SoundNode::kPackage, c.arg(0));
  st32(self + SoundNode::kTypedId, c.arg(1));
  st32(self + SoundNode::kGeneration, 0xFFFFFFFFu);
  st32(self + SoundNode::kOptions, 0);
  st8(self + SoundNode::kStarted, 0);
  stf32(self + SoundNode::kParam, 0.0f);
  stf32(self + SoundNode::kRange, 0.0f);
  st8(self + SoundNode::kChannel, 0xFF);
  c.g_eax = 1;
  c.ret(8);
}

// (param, range, channel, options, itemTag).
GUEST_FUNCTION(0x1F9C50, SoundNode_SetParams) {
  uint32_t self = c.g_ecx;
  st32(self + SoundNode::kParam, c.arg(0));
  st32(self + SoundNode::kRange, c.arg(1));
  st8(self + SoundNode::kChannel, static_cast<uint8_t>(c.arg(2)));
  st32(self + SoundNode::kOptions, c.arg(3));
  st32(self + SoundNode::kItemTag, c.arg(4));
  c.ret(20);
}

DELETING_DTOR_BODY(sound_node_dtor, SoundNode_DeletingDestructor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + SoundNode::kItems, 0u);
  c.icall_this(site(2), guest_addr::RateNode_dtor, self);
  c.ret(0);
}

// Stops (and unlinks) the node's items, ends the RateNode base, frees when flags bit 0 is set.
GUEST_FUNCTION(0x1F9C90, SoundNode_DeletingDestructor) {
  deleting_dtor(c, site, sound_node_dtor);
}

// One update at the node's world position (velocity zero). A sound (class 0x1A) starts once
// (after a listener test when its bank entry asks for one; the range 0 means the entry's own
// range for that test), then its items follow the position; a start that fails, a failed
// listener test or an emptied item list marks the node finished. A listener zone (class 0x1C)
// writes its channel into the queue when listenerCheck is set and a listener is in range.
GUEST_FUNCTION(0x1F9CC0, SoundNode_Update) {
  uint32_t self = c.g_ecx;
  uint8_t listener_check = static_cast<uint8_t>(c.arg(0));
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  if (queue == 0) {
    c.ret(4);
    return;
  }
  {
    GuestLocal vectors(c, 32, 4);
    uint32_t position = vectors.addr();
    uint32_t velocity = vectors.addr() + 16;
    for (uint32_t n = 0; n < 4; ++n) {
      st32(position + 4 * n, ld32(self + SoundNode::kWorldPosition + 4 * n));
      stf32(velocity + 4 * n, 0.0f);
    }
    uint32_t typed_id = ld32(self + SoundNode::kTypedId);
    uint32_t cls = (typed_id >> 24) & 0x7F;
    uint32_t items = self + SoundNode::kItems;
    uint32_t param = ld32(self + SoundNode::kParam);
    uint32_t range = ld32(self + SoundNode::kRange);
    uint32_t channel = static_cast<uint32_t>(static_cast<int32_t>(lds8(self + SoundNode::kChannel)));
    bool finished = false;
    if (cls == SoundNode::kClassSound) {
      bool update = false;
      bool done = false;
      if ((ld32(self + SoundNode::kOptions) & SoundNode::kOptionAddOnly) == 0) {
        if (ld8(self + SoundNode::kStarted) == 0) {
          c.icall_std(site(1), guest_addr::SoundQueue_FindBankEntry, typed_id);
          uint32_t entry = c.g_eax;
          float value = ldf32(self + SoundNode::kRange);
          if (value == ldf32(guest_data::FloatZero))
            value = static_cast<float>(lds16(entry + SoundBankEntry::kMaxDistance));
          bool audible = true;
          if (ld8(entry + SoundBankEntry::kTestListener) != 0) {
            c.icall_this(site(2), guest_addr::SoundQueue_IsNearListener, queue, position, value);
            audible = c.al() != 0;
          }
          if (!audible) {
            finished = true;
          } else {
            c.icall_this(site(3), guest_addr::SoundQueue_StartOnList2, items, typed_id, position,
                         velocity, param, range, channel, 0u);
            uint32_t item = c.g_eax;
            if (item != 0) {
              st32(item + SoundNodeItem::kTag, ld32(self + SoundNode::kItemTag));
              st8(self + SoundNode::kStarted, 1);
              done = true;
            } else {
              finished = true;
            }
          }
        } else if (ld32(items) == 0) {
          finished = true;
        } else {
          update = true;
        }
      } else {
        if (ld8(self + SoundNode::kStarted) == 0) {
          c.icall_this(site(4), guest_addr::SoundList_StartTracked, items, typed_id, position,
                       velocity, param, range);
          uint32_t item = c.g_eax;
          if (item != 0) {
            st32(item + SoundNodeItem::kTag, ld32(self + SoundNode::kItemTag));
            st8(self + SoundNode::kStarted, 1);
            done = true;
          }
        }
        update = !done;
      }
      if (update && ld8(self + SoundNode::kStarted) == 1)
        c.icall_this(site(5), guest_addr::SoundList_SendCmd30, items, position, velocity);
      if (finished) st8(self + SoundNode::kFlags, ld8(self + SoundNode::kFlags) | SoundNode::kFinished);
    } else if (cls == SoundNode::kClassListenerZone) {
      if (listener_check != 0) {
        c.icall_this(site(6), guest_addr::SoundQueue_IsNearListener, queue, position, range);
        if (c.al() != 0) c.icall_this(site(7), guest_addr::SetField76, queue, channel);
      }
    }
  }
  c.ret(4);
}

// World matrix, an update without the listener check, then the children's step.
GUEST_FUNCTION(0x1F9EA0, SoundNode_Step) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SceneNode_ComputeWorldMatrix, self);
  c.call_this(site(2), SoundNode_Update, self, 0u);
  uint32_t link = ld32(self + SoundNode::kFirstChild);
  if (link != 0 && link - 4 != 0)
    c.icall_this(site(3), guest_addr::SceneNode_UpdateChildren, self, link - 4);
  c.ret(0);
}

// World matrix and an update without the listener check; the argument is not read.
GUEST_FUNCTION(0x1F9ED0, SoundNode_Refresh) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SceneNode_ComputeWorldMatrix, self);
  c.call_this(site(2), SoundNode_Update, self, 0u);
  c.ret(4);
}

// The draw visit: the world matrix when the visit computes them, an update with the listener
// check outside the extra views (answering 1 when the visit draws), then slot 5 of the children
// with this node's world matrix. EAX = the OR of the answers.
GUEST_FUNCTION(0x1F9EF0, SoundNode_Visit) {
  uint32_t self = c.g_ecx;
  uint32_t parent_matrix = c.arg(0);
  uint32_t parent_params = c.arg(1);
  uint32_t flags_slot = c.g_esp + 12;  // the flags argument, updated in place
  uint32_t result = 0;
  uint32_t mode = ld32(guest_data::VisitMode);
  if ((mode & SoundNode::kVisitComputeWorld) != 0)
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, parent_matrix,
                 flags_slot);
  if (ld8(guest_data::AuxPassFlag) == 0) {
    c.call_this(site(2), SoundNode_Update, self, 1u);
    if ((ld32(guest_data::VisitMode) & SoundNode::kVisitDraw) != 0) result = 1;
  }
  uint32_t link = ld32(self + SoundNode::kFirstChild);
  if (link != 0 && link - 4 != 0) {
    c.icall_cdecl(site(3), guest_addr::ItemList_BroadcastSlot5Any, self + SoundNode::kWorldMatrix,
                  parent_params, ld32(flags_slot), link - 4);
    result |= c.g_eax;
  }
  c.g_eax = result;
  c.ret(12);
}
