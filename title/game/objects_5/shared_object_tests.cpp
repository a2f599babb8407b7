// Small routines the game-object classes of this group share: the true and ignore stubs, the
// active character's reach tests, the first-attachment spawn, the keyed instance bits, filters
// and a few method bodies.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/object_registry.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

constexpr uint32_t kSharedBusyFlags = 0x103;
constexpr uint32_t kSharedBusyFlags2 = 0x10;
constexpr uint32_t kSharedSpawnType = 0x04000069;
constexpr uint32_t kSharedDirtyId = 0x0D000002;
constexpr uint32_t kSharedFlagsEnable = 0x800;
constexpr uint32_t kSharedBit40 = 0x40;
constexpr uint32_t kSharedAnimFixed = 0x09000129;
constexpr uint32_t kSharedAnim73 = 0x09000073;
constexpr uint32_t kSharedAnim11 = 0x09000011;
constexpr uint32_t kSharedAnimWalk = 0x090000E0;
constexpr uint32_t kSharedOne = 0x3F800000u;
constexpr uint32_t kSharedTwo = 0x40000000u;
constexpr uint32_t kSharedTen = 0x41200000u;
constexpr uint32_t kSharedDeactivateFast = 0x8;
constexpr uint32_t kSharedNone = 0xFFFFFFFFu;

// |character y - own y| below the band constant.
bool shared_in_band(GuestContext& c, uint32_t self) {
  // The height difference counts the same upward and downward, and a difference equal to FloatFive
  // is already outside. Both scene objects are read without a null test, so they have to exist
  // before this is called.
  double cy = static_cast<double>(ldf32(ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition + Vec4::kY));
  double oy = static_cast<double>(ldf32(ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition + Vec4::kY));
  double dy = std::fabs(c.fprec(cy - oy));
  return dy < static_cast<double>(ldf32(guest_data::FloatFive));
}

bool shared_owner_ok(GuestContext& c, uint32_t ret, uint32_t self) {
  // ret is the call site of the caller, so each guest function passes its own. Only the low byte
  // of EAX holds the answer.
  c.icall_cdecl(ret, guest_addr::TestOwnerClassState, ld32(self + RegisteredObject::kResourceNode));
  return (c.g_eax & 0xFF) != 0;
}

// The reach record's test as a tail call, or AL = 1 without one.
void shared_reach_tail(GuestContext& c, uint32_t self) {
  // After the jump the callee's own return goes back to the guest caller, so whoever uses this
  // helper must leave at once without a c.ret of its own. The branch without a record pops no
  // arguments, which fits only functions that take none on the stack.
  uint32_t record = ld32(self + GroupObjectFields::kReachRecord);
  if (record != 0) {
    c.g_ecx = record;
    c.ijump(guest_addr::TestActiveCharacterAgainstRecord);
    return;
  }
  c.set_al(1);
  c.ret(0);
}

uint32_t shared_owner(uint32_t self) {
  return ld32(ld32(self + RegisteredObject::kResourceNode) + ResourceNode::kOwner);
}

}  // namespace

GUEST_FUNCTION(0x69C50, ReturnTrue) {
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0x69EF0, IgnoreArgument) { c.ret(4); }

// AL = 1 when the active character is free (no flags 0x103 or 0x10), level with the object and
// accepted by the reach record.
GUEST_FUNCTION(0x6A720, Object_CharacterInReachUnlessBusy) {
  // The tests run in a fixed order and stop at the first failure: owner state, the two flag sets,
  // height band, reach record. Without an active character the flag tests are skipped and do not
  // refuse.
  uint32_t self = c.g_ecx;
  bool ok = shared_owner_ok(c, site(1), self);
  if (ok) {
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      c.icall_this(site(2), guest_addr::Character_TestFlags, character, kSharedBusyFlags);
      if (c.g_eax != 0) ok = false;
      // Loaded again because the call may have changed the active character.
      character = ld32(guest_data::ActiveCharacter);
      if (ok && character != 0) {
        c.icall_this(site(3), guest_addr::Character_TestFlags, character, kSharedBusyFlags2);
        if (c.g_eax != 0) ok = false;
      }
    }
  }
  if (ok && shared_in_band(c, self)) {
    shared_reach_tail(c, self);
    return;
  }
  c.set_al(0);
  c.ret(0);
}

GUEST_FUNCTION(0x6AC80, Object_CharacterInReach) {
  // The same chain as Object_CharacterInReachUnlessBusy without the flag tests, so a character
  // with those flags set can still be accepted.
  uint32_t self = c.g_ecx;
  if (shared_owner_ok(c, site(1), self) && shared_in_band(c, self)) {
    shared_reach_tail(c, self);
    return;
  }
  c.set_al(0);
  c.ret(0);
}

// (squared radius): AL = 1 when the level character is closer on the ground plane.
GUEST_FUNCTION(0x6AC00, Object_CharacterWithinRadius) {
  uint32_t self = c.g_ecx;
  // The radius arrives already squared, which saves a square root: offsets of 3 and 4 give 25,
  // inside an argument of 26 but not of 25, as the comparison is strict.
  float r = c.arg_f32(0);
  bool within = false;
  if (shared_owner_ok(c, site(1), self) && shared_in_band(c, self)) {
    uint32_t own = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
    uint32_t ch = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
    double dx = c.fprec(static_cast<double>(ldf32(own + Vec4::kX)) - static_cast<double>(ldf32(ch + Vec4::kX)));
    double dz = c.fprec(static_cast<double>(ldf32(own + Vec4::kZ)) - static_cast<double>(ldf32(ch + Vec4::kZ)));
    double sum = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
    within = sum < static_cast<double>(r);
  }
  c.set_al(within ? 1 : 0);
  c.ret(4);
}

// A pending spawn at the first attachment, once.
GUEST_FUNCTION(0x6ACD0, Object_SpawnAtFirstAttachment) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint8_t mode = ld8(self + GameObject::kTargetModeFlags);
  uint32_t item = object_interface_model_item_of_scene(scene);
  // If one of the three is missing, the pending bit is left as it is, so a later call can still
  // spawn.
  if (scene != 0 && (mode & GroupObjectFields::kPendingSpawn) != 0 && item != 0) {
    c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, kSharedSpawnType, scene, 0u);
    c.icall_this(site(2), guest_addr::MarkMember260Dirty, self, item, kSharedDirtyId);
    // Cleared last and from a fresh load, so other bits of this byte that the two calls may have
    // changed survive.
    st8(self + GameObject::kTargetModeFlags,
        static_cast<uint8_t>(ld8(self + GameObject::kTargetModeFlags) & ~GroupObjectFields::kPendingSpawn));
  }
  c.ret(0);
}

// EAX = the number of nodes of the same key pair before this object's node in its owner's table.
GUEST_FUNCTION(0x6A7A0, Object_GetKeyedInstanceIndex) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_GetMember240, shared_owner(self));
  uint32_t table = c.g_eax;
  uint32_t result = 0;
  if (table != 0) {
    uint32_t keys = ld32(self + GroupObjectFields::kKeyPair);
    uint32_t k1 = keys == 0 ? 0 : ld32(keys + ObjectKeyPair::kKey41);
    uint32_t k2 = keys == 0 ? 0 : ld32(keys + ObjectKeyPair::kKey42);
    uint32_t mine = ld32(self + RegisteredObject::kResourceNode);
    uint32_t n = 0;
    // kSharedNone starts the search and also marks its end; each later search continues from the
    // index found last. Without a key record both keys are searched as 0.
    c.icall_this(site(2), guest_addr::NodeTable_FindNextByKeys, table, k1, k2, kSharedNone);
    uint32_t i = c.g_eax;
    while (i != kSharedNone) {
      c.icall_this(site(3), guest_addr::NodeTable_Get, table, i);
      uint32_t node = c.g_eax;
      // Empty entries are not counted. If this object's node is the third match, two were counted
      // before it and the result is 2. If it is never met the result stays 0, the same as for the
      // first match.
      if (node != 0) {
        if (node == mine) {
          result = n;
          break;
        }
        ++n;
      }
      c.icall_this(site(4), guest_addr::NodeTable_FindNextByKeys, table, k1, k2, i);
      i = c.g_eax;
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// EAX = 2 with the object enabled while its instance bit is clear, else -1.
GUEST_FUNCTION(0x6A830, Object_EnableIfInstanceBitClear) {
  uint32_t self = c.g_ecx;
  uint32_t owner = shared_owner(self);
  c.call_this(site(1), Object_GetKeyedInstanceIndex, self);
  // The index is taken modulo 32, the width of the mask, so index 33 uses the same bit as index 1.
  uint32_t bit = 1u << (c.g_eax & 31);
  if ((ld32(owner + GroupObjectFields::kOwnerMask) & bit) == 0) {
    c.icall_this(site(2), guest_addr::GameObject_SetFlags, self, kSharedFlagsEnable);
    uint32_t a = self + GroupObjectFields::kActivationBits;
    // Clears 0x40, sets 0x800 and keeps the rest. When the instance bit is already set, this
    // function changes nothing on the object and returns -1.
    st32(a, (ld32(a) & ~kSharedBit40) | kSharedFlagsEnable);
    c.g_eax = 2;
  } else {
    c.g_eax = kSharedNone;
  }
  c.ret(0);
}

// The instance bit set, then the start from state zero.
GUEST_FUNCTION(0x6A890, Object_SetInstanceBitAndStart) {
  uint32_t self = c.g_ecx;
  uint32_t owner = shared_owner(self);
  c.call_this(site(1), Object_GetKeyedInstanceIndex, self);
  uint32_t bit = 1u << (c.g_eax & 31);
  // Recorded in the owner before the jump, so that Object_EnableIfInstanceBitClear refuses the
  // same instance while the bit stays set. The jump target returns to the guest caller itself, so
  // no c.ret follows.
  st32(owner + GroupObjectFields::kOwnerMask, ld32(owner + GroupObjectFields::kOwnerMask) | bit);
  c.g_ecx = self;
  c.ijump(guest_addr::PlacedEntity_VanishOnce);
}

GUEST_FUNCTION(0x6AEC0, Object_FilterByWordBit11) {
  uint32_t self = c.g_ecx;
  uint8_t al = 1;
  // Without the pending-spawn bit the argument is not looked at and AL stays 1; with it, a single
  // bit of the argument decides.
  if ((ld8(self + GameObject::kTargetModeFlags) & GroupObjectFields::kPendingSpawn) != 0) {
    al = static_cast<uint8_t>((c.arg(0) >> GroupObjectFields::kFilterBit) & 1);
  }
  c.set_al(al);
  c.ret(4);
}

GUEST_FUNCTION(0x6AEE0, Object_FilterByRecordBit11) {
  uint32_t self = c.g_ecx;
  uint8_t al = 0;
  // Animation 0x09000073, the one Object_Deactivate requests, refuses outright. Unlike in
  // Object_FilterByWordBit11 the argument is an address, and it is read only when the
  // pending-spawn bit is set.
  if (ld32(self + GameObject::kCurrentAnimation) != kSharedAnim73) {
    al = 1;
    if ((ld8(self + GameObject::kTargetModeFlags) & GroupObjectFields::kPendingSpawn) != 0) {
      al = static_cast<uint8_t>((ld32(c.arg(0) + GroupObjectFields::kFilterRecordWord) >> GroupObjectFields::kFilterBit) & 1);
    }
  }
  c.set_al(al);
  c.ret(4);
}

// (record, ignored): the record's event and parameter taken in; EAX = 0.
GUEST_FUNCTION(0x69DF0, Object_ReceiveEventRecord) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  // There is one event slot, so an event still waiting in it is overwritten. Both arguments are
  // popped at the end, though the second is not read.
  st32(self + GameObject::kEventId, ld32(p + GroupObjectFields::kEventRecordId));
  st32(self + GroupObjectFields::kEventWord592, 0);
  st32(self + GroupObjectFields::kEventParameter, ld32(p + GroupObjectFields::kEventRecordParameter));
  c.g_eax = 0;
  c.ret(8);
}

GUEST_FUNCTION(0x69E20, Object_RestartFixedAnimation) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RequestAnimationEx, self, kSharedAnimFixed, kSharedOne, 1u);
  c.ret(0);
}

GUEST_FUNCTION(0x69EC0, Object_ActivateFlagged) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SetupMask800, self);
  // Stored before GameObject_SetFlags runs, and the return value is loaded from the field again,
  // so a change made to it by that call is what the caller gets.
  st32(self + GameObject::kLifeWord, c.g_eax);
  c.icall_this(site(2), guest_addr::GameObject_SetFlags, self, 0u);
  st32(self + GameObject::kQueryFlags, kSharedFlagsEnable);
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(0);
}

// (flags): the closing animation (faster with bit 3), out of every group and the flagged list.
GUEST_FUNCTION(0x6A510, Object_Deactivate) {
  uint32_t self = c.g_ecx;
  uint32_t f = c.arg(0);
  c.icall_this(site(1), guest_addr::RequestAnimationEx, self, kSharedAnim73,
               (f & kSharedDeactivateFast) != 0 ? kSharedOne : kSharedTwo, 0u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // An object without a scene object skips only the group step; it still leaves the flagged list.
  if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 0u);
  c.icall_this(site(3), guest_addr::GameObject_LeaveFlaggedList, self);
  c.ret(4);
}

// (ignored): with a pending spawn, the active character is struck with the direction to it;
// EAX = 2, or 1 without one.
GUEST_FUNCTION(0x6AF10, Object_NotifyActiveCharacter) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + GameObject::kTargetModeFlags) & GroupObjectFields::kPendingSpawn) == 0) {
    c.g_eax = 1;
    c.ret(4);
    return;
  }
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  uint32_t ch = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
  // The argument list is built by hand from last to first, so the callee finds the kind, 0, 1, the
  // object's position, the difference, 10.0, the report value and the closing 0. The order of
  // these pushes must not change.
  c.push(0);  // the closing word of the strike goes on the stack before slot 32
  c.vcall(site(1), self, CharacterReportSlots::kSlotReportValue);
  c.push(c.g_eax);
  c.push(kSharedTen);
  // Counts 3, 2, 1, 0, so x ends at the lowest address. The direction is character minus object
  // and is not normalised: an x of 13 against 10 gives 3.
  for (uint32_t i = 4; i-- > 0;) {
    float d = ldf32(ch + 4 * i) - ldf32(pos + 4 * i);
    uint32_t bits;
    std::memcpy(&bits, &d, 4);
    c.push(bits);
  }
  for (uint32_t i = 4; i-- > 0;) c.push(ld32(pos + 4 * i));
  c.push(1);
  c.push(0);
  c.push(CharacterReportSlots::kKindContact);
  // The method is fetched from the table directly, because its arguments are already on the stack.
  // The active character must exist, as it is read without a null test.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  c.g_ecx = character;
  c.icall(site(2), ld32(ld32(character) + 4 * CharacterReportSlots::kSlotContact));
  if (ld32(self + GameObject::kCurrentAnimation) == kSharedAnim11) {
    c.icall_this(site(3), guest_addr::RequestAnimationEx, self, kSharedAnimWalk, kSharedOne, 0u);
  }
  c.g_eax = 2;
  c.ret(4);
}
