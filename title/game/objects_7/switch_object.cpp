// The package root's entry lookups, the switch object and the switch follower.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/switch_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/platform.h"

namespace {

namespace Switch = SwitchObject3110E8;
namespace Follower = SwitchFollowerObject;

// The index of the ID in the root's table, or negative.
int32_t package_root_index(GuestContext& c, uint32_t ret, uint32_t root, uint32_t id) {
  // The search answers its index in EAX; reading it as signed lets both lookups below test a miss
  // as index < 0.
  c.icall_cdecl(ret, guest_addr::IdTable_Find, id, root + PackageRootEntries::kTable, PackageRootEntries::kEntrySize);
  return static_cast<int32_t>(c.g_eax);
}

// The offset counts from the address of the offset word itself, not from the root. With offset
// 0x40 and index 2 the entry is at root + 128 + 0x40 + 32. An offset of 0 makes the base 0, so
// index 0 then yields 0.
uint32_t package_root_entry(uint32_t root, int32_t index) {
  uint32_t offset = ld32(root + PackageRootEntries::kOffset);
  uint32_t base = offset == 0 ? 0 : root + PackageRootEntries::kOffset + offset;
  return base + static_cast<uint32_t>(index) * PackageRootEntries::kEntrySize;
}

// The answer may be 0 for an object without a model, so each caller tests it before reading the
// item.
uint32_t switch_model(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Object_GetFirstModelAttachment, self);
  return c.g_eax;
}

// The data root of the model item's package, or 0.
uint32_t switch_model_root(uint32_t item) {
  // The item must not be 0, which both callers check first. A 0 package is passed on as a 0 root,
  // so one test of the result covers both cases.
  uint32_t package = ld32(item + SwitchModel::kPackage);
  return package == 0 ? 0 : ld32(package + SwitchModel::kPackageRoot);
}

// The float-to-integer conversion of the title's run-time library on a float.
uint32_t switch_to_int(GuestContext& c, uint32_t ret, float v) {
  // The value travels on the x87 stack and the integer comes back in EAX, with the fraction cut
  // off.
  c.fpush(v);
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax;
}

// Slots are 8 bytes apart, so slot 2 starts at self + 1044. The number is not checked here;
// callers must keep it below kSlotCount.
uint32_t follower_slot(uint32_t self, uint32_t slot) { return self + Follower::kSlots + slot * Follower::kSlotSize; }

// An ID counts only when its top byte is set and it is not all ones: 0x02000001 passes, while
// 0x00000004 and 0xFFFFFFFF fail.
bool follower_valid_id(uint32_t id) { return id != Follower::kNoId && (id & 0xFF000000u) != 0; }

}  // namespace

// A negative index becomes 0 before any address is worked out; index -1 would otherwise give the
// address 16 bytes below the first entry.
GUEST_FUNCTION(0x8E590, PackageRoot_FindEntry) {
  uint32_t root = c.g_ecx;
  int32_t index = package_root_index(c, site(1), root, c.arg(0));
  c.g_eax = index < 0 ? 0 : package_root_entry(root, index);
  c.ret(4);
}

// Makes the same lookup as PackageRoot_FindEntry and then follows the entry to its object word.
// The read is skipped for entry 0, which arises both from a missing ID and from index 0 in a root
// whose offset is 0.
GUEST_FUNCTION(0x8E5D0, PackageRoot_GetEntryObject) {
  uint32_t root = c.g_ecx;
  int32_t index = package_root_index(c, site(1), root, c.arg(0));
  uint32_t entry = index < 0 ? 0 : package_root_entry(root, index);
  c.g_eax = entry == 0 ? 0 : ld32(entry + PackageRootEntries::kEntryObject);
  c.ret(4);
}

// A failed allocation skips the construction and answers 0, so callers must test EAX.
GUEST_FUNCTION(0x8EC20, SwitchObject3110E8_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::PlainGameObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Switch::kSize, 0u);
  uint32_t self = c.g_eax;
  // State 0 of the exception frame covers the constructor call. The unlink below runs on both
  // paths, also when nothing was allocated, so the frame chain is restored either way.
  guest_eh_set_state(eh, 0);
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    // Stored after the base constructor, so that this class's table is the one that stays.
    st32(self, guest_data::SwitchObject3110E8_vtable);
    // A new switch is off and still. The listener byte is left to SwitchObject_Setup and the
    // progress to the turn functions.
    st32(self + Switch::kFlags, 0);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_ENTRY(0x8ECA0, SwitchObject3110E8_Create_Entry8ECA0, SwitchObject3110E8_Create);

GUEST_FUNCTION(0x8E520, SwitchObject_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Object_EnsureModelOrDefault, self);
  // The pass over the resource children stays off until a kMsgNotify message turns it on.
  st8(self + Switch::kListenerPass, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The title clears the position unchecked; the set-up above always leaves a scene object.
  if (scene != 0) {
    guest_fill32(scene + SceneNode::kPosition, 0, 4);
    // Cleared together with the position, since a world value worked out from the old position no
    // longer holds.
    st8(scene + SceneNode::kWorldValid, 0);
  }
  uint32_t item = switch_model(c, site(2), self);
  if (item != 0) {
    st32(item + SwitchModel::kEntryTable, guest_data::SpawnedObject_ItemEntryTable);
    // Mode 1 is the mode for an off switch, the same one SwitchObject_TurnOff ends with. A switch
    // that is already on keeps the mode of its item.
    if ((ld32(self + Switch::kFlags) & Switch::kOn) == 0) c.icall_this(site(3), guest_addr::ModelItem_SetMode, item, 1u);
  }
  c.g_eax = 2;
  c.ret(0);
}

// A count of 1 carries only the on bit, which is bit 0 of the flags. The moving bit and the
// progress stay out of the stream.
GUEST_FUNCTION(0x8E360, SwitchObject3110E8_Serialize) {
  uint32_t self = c.g_ecx;
  c.icall(site(1), guest_addr::GetBitStream);
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, 1u, self + Switch::kFlags);
  c.ret(0);
}

// Works only from flags 0, which become 3 (on and moving); flags 1 and 2 are left alone. The
// moving bit then stays until SwitchObject_HandleMessage gets kMsgStopped, and SwitchObject_Step
// adds to the progress meanwhile.
GUEST_FUNCTION(0x8E380, SwitchObject_TurnOn) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + Switch::kFlags);
  if ((flags & (Switch::kOn | Switch::kMoving)) == 0) {
    st32(self + Switch::kFlags, flags | Switch::kOn | Switch::kMoving);
    // Followers compare the progress with their threshold, so each move has to start again from 0.
    stf32(self + Switch::kProgress, 0.0f);
    uint32_t item = switch_model(c, site(1), self);
    if (item != 0) c.icall_this(site(2), guest_addr::ModelItem_SetMode, item, 2u);
  }
  c.ret(0);
}

// Works only on a switch that is on and still, so a call during the move is ignored. Turning off
// has no moving phase: the flags go from 1 to 0 at once.
GUEST_FUNCTION(0x8E3C0, SwitchObject_TurnOff) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + Switch::kFlags);
  if ((flags & Switch::kMoving) == 0 && (flags & Switch::kOn) != 0) {
    stf32(self + Switch::kProgress, 0.0f);
    st32(self + Switch::kFlags, flags & ~Switch::kOn);
    uint32_t item = switch_model(c, site(1), self);
    if (item != 0) {
      // The order of the two calls matters: the item has to end in mode 1, as an off switch has it
      // after SwitchObject_Setup.
      c.icall_this(site(2), guest_addr::ModelItem_SetMode, item, 2u);
      c.icall_this(site(3), guest_addr::ModelItem_SetMode, item, 1u);
    }
  }
  c.ret(0);
}

// The base class sees the message first. If it handles it, the switch's own answers are skipped,
// but the listener pass at the end still runs. The switch answers 4, 3 or 1 for the messages it
// takes itself and 0 otherwise.
GUEST_FUNCTION(0x8E410, SwitchObject_HandleMessage) {
  uint32_t self = c.g_ecx;
  uint32_t msg = c.arg(0), arg = c.arg(1);
  c.icall_this(site(1), guest_addr::GameObject_HandleMessage, self, msg, arg);
  if (c.al() == 0) {
    uint32_t id = ld32(msg + SwitchMessage::kId);
    // Read after the base call, so a change the base handler makes to the flags is not overwritten
    // when the moving bit is cleared.
    uint32_t flags = ld32(self + Switch::kFlags);
    if (id == Switch::kMsgAnimEnded || id == Switch::kMsgQuery) {
      // Only flags 1, on and still, get an answer. With 0 or 3 the message falls through to the
      // listener pass and the result is 0.
      if ((flags & (Switch::kOn | Switch::kMoving)) == Switch::kOn) {
        c.g_eax = id == Switch::kMsgAnimEnded ? 4u : 3u;
        c.ret(8);
        return;
      }
    } else if (id == Switch::kMsgNotify) {
      uint32_t a = switch_to_int(c, site(2), ldf32(msg + SwitchMessage::kParamA));
      uint32_t b = switch_to_int(c, site(3), ldf32(msg + SwitchMessage::kParamB));
      // The first parameter is one-based with 0 as a special case. Parameters 0 and 6 send 6 to
      // the mask call; 3 and 6 send 6 to slot 2.
      if (a == 0) {
        c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, b, 0u);
      } else {
        c.icall_this(site(5), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self, b, a - 1);
      }
      // Stays set until the next SwitchObject_Setup, so the pass runs for this message and for
      // later ones that do not return early.
      st8(self + Switch::kListenerPass, 1);
    } else if (id == Switch::kMsgStopped) {
      // Flags 3 become 1. Only after this does SwitchObject_TurnOff take effect again.
      st32(self + Switch::kFlags, flags & ~Switch::kMoving);
      c.g_eax = 1;
      c.ret(8);
      return;
    }
  }
  if (ld8(self + Switch::kListenerPass) != 0) {
    for (uint32_t i = 0; i < Switch::kResourceSlots; ++i) {
      c.icall_this(site(6), guest_addr::RegisteredObject_GetResourceChild, self, i);
      uint32_t child = c.g_eax;
      // Empty resource slots are skipped. A child with the listening bit makes its own slot number
      // the target, so a child in slot 3 leads to a notification of slot 3 with the value 1.
      if (child != 0 && (ld8(child + Switch::kChildFlags) & Switch::kChildListens) != 0) {
        c.icall_this(site(7), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self, 1u, i);
      }
    }
  }
  c.g_eax = 0;
  c.ret(8);
}

// Does two independent jobs: it publishes the state of a switch whose model entry lies in a given
// ID range, and it advances the progress of a moving switch.
GUEST_FUNCTION(0x8E7A0, SwitchObject_Step) {
  uint32_t self = c.g_ecx;
  uint32_t item = switch_model(c, site(1), self);
  uint32_t flags = ld32(self + Switch::kFlags);
  uint32_t root = item != 0 ? switch_model_root(item) : 0;
  if (root != 0) {
    c.icall_this(site(2), guest_addr::PackageRoot_FindEntry, root, ld32(item + SwitchModel::kTypedId));
    uint32_t entry = c.g_eax;
    if (entry != 0) {
      uint32_t id = ld32(entry + PackageRootEntries::kEntryId);
      // The range includes both ends and is tested on the ID stored in the entry, not on the
      // item's typed ID.
      if (id >= Switch::kPublishFirst && id <= Switch::kPublishLast) {
        st32(guest_data::SwitchPublishedCounter, ld32(guest_data::ItemModeCounter));
        // Flags 0, 1 and 3 publish 1, 2 and 3. The on bit is tested first, so a moving bit without
        // it still counts as off.
        uint32_t state = (flags & Switch::kOn) == 0 ? 1u : ((flags & Switch::kMoving) != 0 ? 3u : 2u);
        st32(guest_data::SwitchPublishedState, state);
      }
    }
  }
  // The title reads the model item unchecked here; a moving switch always has one.
  if ((flags & Switch::kMoving) != 0 && item != 0 && (ld32(item + SwitchModel::kMode) & 1u) == 0) {
    // The progress stands still while bit 0 of the item's mode word is set. The rate comes back on
    // the x87 stack and has to be popped.
    c.icall_this(site(3), guest_addr::RateNode_GetRate, item);
    double rate = c.fpop();
    // The products keep the precision of the current FPU control word, and only the sum is rounded
    // to a float. Regrouping the factors or storing a product as a float can change the last bit.
    // With 0.5, 0.1 and rate 30 the step is 0.5 x (0.1 x 30) = 1.5.
    double step = c.fprec_mul(ldf32(guest_data::TickOverFrameRate), c.fprec_mul(ldf32(guest_data::Float_2F0A98), rate));
    stf32(self + Switch::kProgress, static_cast<float>(c.fprec_add(ldf32(self + Switch::kProgress), step)));
  }
  c.g_eax = 2;
  c.ret(0);
}

// The type-11 record of the model entry with the switch event and the value, or 0.
GUEST_FUNCTION(0x8E870, SwitchObject_FindEventRecord) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t item = switch_model(c, site(1), self);
  uint32_t root = item != 0 ? switch_model_root(item) : 0;
  uint32_t found = 0;
  if (root != 0) {
    c.icall_this(site(2), guest_addr::PackageRoot_GetEntryObject, root, ld32(item + SwitchModel::kTypedId));
    uint32_t obj = c.g_eax;
    if (obj != 0) {
      // Records follow each other by their own length byte: one of 24 bytes at +68 puts the next
      // at +92. The end type is tested before other fields are read, so the last record needs only
      // its type byte.
      uint32_t rec = obj + SwitchEventRecord::kFirst;
      for (;;) {
        uint8_t type = ld8(rec + SwitchEventRecord::kType);
        if (type == SwitchEventRecord::kTypeEnd) break;
        // Type, event and value must all agree, and the first such record wins.
        if (type == SwitchEventRecord::kTypeEvent && ld32(rec + SwitchEventRecord::kEventId) == Switch::kEventId &&
            ld32(rec + SwitchEventRecord::kValue) == value) {
          found = rec;
          break;
        }
        // A record of length 0 would hold the scan on itself for ever: the chain ends there.
        uint8_t length = ld8(rec + SwitchEventRecord::kLength);
        if (length == 0) break;
        rec += length;
      }
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// Brings the follower to a state where no mode has been seen and no slot is filled. Mode -1
// differs from every mode SwitchFollowerObject_Step can work out, so the next step reports a
// change.
GUEST_FUNCTION(0x8E280, SwitchFollowerObject_Reset) {
  uint32_t self = c.g_ecx;
  // A progress of 0 already reaches a threshold of -1, so without an event record the follower
  // reacts as soon as the switch starts moving.
  stf32(self + Follower::kThreshold, Follower::kNoThreshold);
  st32(self + Follower::kMode, 0xFFFFFFFFu);
  stf32(self + Follower::kRadius, 0.0f);
  for (uint32_t i = 0; i < Follower::kSlotCount; ++i) {
    st32(follower_slot(self, i) + Follower::kSlotRecord, 0);
    st32(follower_slot(self, i) + Follower::kSlotId, Follower::kNoId);
  }
  c.icall_this(site(1), guest_addr::InvokeVirtual164, self);
  // Cleared after the virtual call, so flags that the call might set do not survive the reset.
  st32(self + Follower::kFlags, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x8E2E0, SwitchFollowerObject_Restart) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), SwitchFollowerObject_Reset, self);
  // The reset has already made this virtual call once; the second one runs with the flags cleared.
  c.icall_this(site(2), guest_addr::InvokeVirtual164, self);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x8EA90, SwitchFollowerObject_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::SwitchFollowerObject_Construct_Unwind);
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  guest_eh_set_state(eh, 0);
  st32(self, guest_data::SwitchFollowerObject_vtable);
  // Needs the class's table in place, because the reset makes a virtual call on the object.
  c.call_this(site(2), SwitchFollowerObject_Reset, self);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

// Answers 0 when the allocation fails; the constructor then does not run.
GUEST_FUNCTION(0x8EAF0, SwitchFollowerObject_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::PlainGameObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Follower::kSize, 0u);
  uint32_t self = c.g_eax;
  guest_eh_set_state(eh, 0);
  if (self != 0) c.call_this(site(2), SwitchFollowerObject_Construct, self);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_ENTRY(0x8EB50, SwitchFollowerObject_Create_Entry8EB50, SwitchFollowerObject_Create);

// EAX = 1 after the end of the item's animation (the item set to mode 1 when it is a model item),
// else 0.
GUEST_FUNCTION(0x8E300, SwitchFollowerObject_HandleItemMessage) {
  uint32_t self = c.g_ecx;
  uint32_t msg = c.arg(0), item = c.arg(1);
  uint32_t id = ld32(msg + SwitchMessage::kId);
  // Either ID counts as the end of the item's animation. Any other message leaves the flags as
  // they were.
  if (id != Switch::kMsgStopped && id != Switch::kMsgAnimEnded) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  // While the switch moves, this bit makes SwitchFollowerObject_Step choose mode 2 instead of 1.
  // It is cleared once the switch is seen off.
  st32(self + Follower::kFlags, ld32(self + Follower::kFlags) | Follower::kTriggered);
  c.vcall(site(1), item, SceneNode::kSlotGetClass);
  if (class_chain_contains(c.g_eax, guest_data::ModelItem_TypeDescriptor)) {
    c.icall_this(site(2), guest_addr::ModelItem_SetMode, item, 1u);
  }
  c.g_eax = 1;
  c.ret(8);
}

// Hides the item at the head of the scene object's list and attaches the one recorded in the given
// slot. The hiding comes first and does not depend on the slot, so it also happens when the slot
// is empty.
GUEST_FUNCTION(0x8E620, SwitchFollowerObject_AttachSlotItem) {
  uint32_t self = c.g_ecx;
  uint32_t slot = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    uint32_t head = ld32(scene + SceneObject::kAttachHead);
    // The list links point 4 bytes into an item, so the item starts at head - 4. Both a head of 0
    // and a head of 4, which would give item 0, mean there is nothing to hide.
    if (head - 4 != 0 && head != 0) {
      uint32_t first = head - 4;
      st8(first + Follower::kItemFlags, ld8(first + Follower::kItemFlags) | Follower::kItemHidden);
    }
  }
  // The slot number selects one of the four slots; others would read past them.
  if (slot < Follower::kSlotCount) {
    // A record of 0 is how the reset marks an empty slot.
    uint32_t rec = ld32(follower_slot(self, slot) + Follower::kSlotRecord);
    if (rec != 0) {
      c.icall_this(site(1), guest_addr::RegisteredObject_CreateAttachment, self,
                   ld32(follower_slot(self, slot) + Follower::kSlotId), rec);
      uint32_t item = c.g_eax;
      if (item != 0) c.icall_this(site(2), guest_addr::RateNode_SetRate, item, Follower::kItemRate);
    }
  }
  c.ret(4);
}

// EAX = 2 (1 when the switch cannot be had).
GUEST_FUNCTION(0x8E8E0, SwitchFollowerObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
  uint32_t sw = c.g_eax;
  if (sw == 0) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  // A value of -1 means the node names no event. The threshold, slots and mode then keep what they
  // had.
  uint32_t value = ld32(node + Follower::kNodeEventValue);
  if (value == 0xFFFFFFFFu) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::SwitchObject_FindEventRecord, sw, value);
  uint32_t rec = c.g_eax;
  if (rec == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // The threshold is a signed 16-bit number, so 0xFFFD becomes -3.0.
  stf32(self + Follower::kThreshold, static_cast<float>(lds16(rec + SwitchEventRecord::kThreshold)));
  node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    c.icall_this(site(3), guest_addr::ResourceNode_FindTypeRecord, node);
    uint32_t type_record = c.g_eax;
    if (type_record != 0) {
      struct SlotId {
        uint32_t field, slot;
      };
      // The order decides which ID wins: the B field comes after the A field of the same slot and
      // replaces it if valid. With 0x02000001 in A and 0x02000005 in B, slot 0 gets the latter; an
      // invalid B leaves A in place.
      for (SlotId s : {SlotId{SwitchEventRecord::kSlot0A, 0}, SlotId{SwitchEventRecord::kSlot0B, 0},
                       SlotId{SwitchEventRecord::kSlot2A, 2}, SlotId{SwitchEventRecord::kSlot2B, 2},
                       SlotId{SwitchEventRecord::kSlot1, 1}, SlotId{SwitchEventRecord::kSlot3, 3}}) {
        uint32_t id = ld32(rec + s.field);
        if (!follower_valid_id(id)) continue;
        st32(follower_slot(self, s.slot) + Follower::kSlotRecord, type_record);
        st32(follower_slot(self, s.slot) + Follower::kSlotId, id);
      }
    }
  }
  // The on bit has the value 1, so the mode is 0 or 2 and a move under way is ignored here.
  // Storing it now means a step that finds the same mode reports no change.
  uint32_t mode = 2 * (ld32(sw + Switch::kFlags) & Switch::kOn);
  st32(self + Follower::kMode, mode);
  uint32_t flags = ld32(self + Follower::kFlags);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if ((mode == 0 && (flags & Follower::kNoItemMode0) != 0) || (mode == 2 && (flags & Follower::kNoItemMode2) != 0) ||
      scene == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // The mode is also the slot number, so an off switch shows slot 0 and an on switch slot 2.
  uint32_t slot = follower_slot(self, mode);
  if (ld32(slot + Follower::kSlotRecord) != 0) {
    c.icall_this(site(4), guest_addr::RegisteredObject_CreateAttachment, self, ld32(slot + Follower::kSlotId),
                 ld32(slot + Follower::kSlotRecord));
  }
  c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, Follower::kGroupMask);
  c.g_eax = 2;
  c.ret(0);
}

// Works out the mode from the switch on each step: 0 when off, 2 when on and still. During a move
// it is 0 until the progress reaches the threshold or the character is near, then 1, or 2 once
// triggered.
GUEST_FUNCTION(0x8E670, SwitchFollowerObject_Step) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
  uint32_t sw = c.g_eax;
  // The title reads the switch unchecked; without one the follower counts it as off.
  uint32_t flags = sw != 0 ? ld32(sw + Switch::kFlags) : 0;
  uint32_t mode = 0;
  if ((flags & Switch::kOn) == 0) {
    // Forgets the trigger while the switch is off, so the next turn-on can pass through mode 1
    // again.
    st32(self + Follower::kFlags, ld32(self + Follower::kFlags) & ~Follower::kTriggered);
  } else if ((flags & Switch::kMoving) == 0) {
    mode = 2;
  } else {
    bool near = false;
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    double radius = ldf32(self + Follower::kRadius);
    // The distance is measured only with a radius above the global limit, an active character and
    // a resource node; otherwise near stays false.
    if (radius > ldf32(guest_data::BestValueSetThreshold) && ld32(guest_data::ActiveCharacter) != 0 && node != 0) {
      uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
      double s = 0.0;
      for (uint32_t k = 0; k < 3; ++k) {
        double d = c.fprec_sub(ldf32(node + Follower::kNodePosition + 4 * k), ldf32(cs + SceneNode::kPosition + 4 * k));
        s = k == 0 ? c.fprec_mul(d, d) : c.fprec_add(s, c.fprec_mul(d, d));
      }
      double zero = ldf32(guest_data::FloatZero);
      // The sum is held at zero or above before the root is taken.
      double d = s < zero ? zero : c.fprec_sqrt(s);
      // A character exactly at the radius is not near: offsets 3, 0, 4 give 5, which is near for
      // radius 5.5 but not for 5.
      near = d < radius;
    }
    // A progress equal to the threshold counts as reached.
    if (!(ldf32(sw + Switch::kProgress) < ldf32(self + Follower::kThreshold)) || near) {
      // The triggered flag is bit 0, so the sum is 1 without it and 2 with it.
      mode = 1 + (ld32(self + Follower::kFlags) & Follower::kTriggered);
    }
  }
  // The virtual call comes before the store, so its handler still finds the old mode in the
  // object.
  if (mode != ld32(self + Follower::kMode)) c.vcall(site(2), self, Follower::kSlotModeChanged, mode);
  st32(self + Follower::kMode, mode);
  c.g_eax = 2;
  c.ret(0);
}

