// The area guard and the sight guard: creators, set-up from the placement, the area reference
// and its test, the cached line-of-sight test and the spawn at the model point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace GO = GuardObject;

// MemAlloc, the GameObject base, the parameter block and the family's words; EAX = the block or 0.
uint32_t build_guard(GuestContext& c, GuestSite site) {
  // The site belongs to the creator that called, so site(1) gives this call the creator's entry
  // address plus 1 as its return address. The numbers must stay distinct within one creator.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, GO::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    // The base is constructed before the parameter block and the words below, and the creator
    // stores its vtable only after this function returns, so the class's own vtable is the one
    // that remains.
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, self + GO::kParamBlock);
    st32(self + GO::kEndedForGood, 0u);
    st32(self + GO::kProgressFlag, 0u);
    st32(self + GO::kEndSpawn, 0u);
    st32(self + GO::kEndFlags, 0u);
  }
  return self;
}

}  // namespace

GUEST_FUNCTION(0x19AA10, AreaGuardObject_Create) {
  // With no memory the result is 0 and nothing is written, so a caller has to test EAX before
  // using the object.
  uint32_t self = build_guard(c, site);
  if (self != 0) {
    st32(self + GO::kAreaId, 0u);
    st32(self + GO::kAreaRef, 0u);
    st32(self, guest_data::AreaGuardObject_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

// Adds nothing of its own: the result in EAX and the return are those of the creator it calls, and
// the allocation still carries that creator's return address.
GUEST_FUNCTION(0x19AAB0, AreaGuardObject_CreateEntry) { AreaGuardObject_Create(); }

GUEST_FUNCTION(0x19AAC0, SightGuardObject_Create) {
  uint32_t self = build_guard(c, site);
  if (self != 0) {
    // The countdown and the clear byte lie at the same offsets, 1220 and 1224, as the area guard's
    // id and reference. The two sets of constants must not be mixed on one object.
    st32(self + GO::kSightCountdown, 0u);
    st8(self + GO::kSightClear, 0);
    st32(self, guest_data::SightGuardObject_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x19AB60, SightGuardObject_CreateEntry) { SightGuardObject_Create(); }

GUEST_FUNCTION(0x19A9F0, GetTypeDescriptor334C7C) {
  c.g_eax = guest_data::TypeDescriptor334C7C;
  c.ret(0);
}

GUEST_FUNCTION(0x19AA00, GetTypeDescriptor334C8C) {
  c.g_eax = guest_data::TypeDescriptor334C8C;
  c.ret(0);
}

// Both area words are cleared before the node is tested, so a guard without a node ends with no
// area, while its end spawn keeps the value it had.
GUEST_FUNCTION(0x199BF0, AreaGuardObject_ReadPlacement) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  st32(self + GO::kAreaId, 0u);
  st32(self + GO::kAreaRef, 0u);
  if (node != 0) {
    c.icall_this(site(1), guest_addr::HitDropObject_ReadRecordFields, self);
    st32(self + GO::kAreaId, ld32(node + GO::kNodeAreaId));
    // The placement's "none" value becomes 0, so later code can test for zero; the end spawn below
    // is treated the same way.
    if (ld32(self + GO::kAreaId) == GO::kNoFlag) st32(self + GO::kAreaId, 0u);
    st32(self + GO::kEndSpawn, ld32(node + GO::kNodeEndSpawn));
    if (ld32(self + GO::kEndSpawn) == GO::kNoSpawn) st32(self + GO::kEndSpawn, 0u);
    uint32_t area = ld32(self + GO::kAreaId);
    // An id of 0xFFFFFFFF or kNoArea stays stored in kAreaId but makes no reference. A guard
    // without a scene object gets none either, even when its id is usable.
    if (area != 0 && area != 0xFFFFFFFFu && area != GO::kNoArea && ld32(self + RegisteredObject::kSceneObject) != 0 &&
        ld32(self + GO::kAreaRef) == 0) {
      c.icall_std(site(2), guest_addr::AssetRefB_Create, area, 0u);
      // The guard holds this reference until AreaGuardObject_ReleaseArea gives it up.
      st32(self + GO::kAreaRef, c.g_eax);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x199BA0, AreaGuardObject_ReleaseArea) {
  uint32_t self = c.g_ecx;
  uint32_t ref = ld32(self + GO::kAreaRef);
  if (ref != 0) {
    // Slot 0 with argument 1 destroys the referenced object. Clearing the word afterwards makes a
    // second release do nothing and makes AreaGuardObject_IsPointInArea answer 0.
    c.vcall(site(1), ref, 0, 1u);
    st32(self + GO::kAreaRef, 0u);
  }
  c.ret(0);
}

// (point by value): AL = 1 when the point lies in the area.
GUEST_FUNCTION(0x199BC0, AreaGuardObject_IsPointInArea) {
  // A guard without a reference has no area, so each point counts as outside and the asset is not
  // asked.
  uint32_t ref = ld32(c.g_ecx + GO::kAreaRef);
  uint8_t inside = 0;
  if (ref != 0) {
    // The four floats already lie side by side on the guest stack, so the address of the first
    // serves as the address of the vector.
    c.icall_this(site(1), guest_addr::PointListAsset_TestPosition, ref, c.arg_addr(0));
    // Only AL carries the answer: an EAX of 0x100 means outside, although the whole register is
    // not zero.
    inside = c.al() != 0 ? 1 : 0;
  }
  c.set_al(inside);
  c.ret(16);
}

GUEST_FUNCTION(0x199C80, SightGuardObject_ReadPlacement) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) {
    // The countdown is zeroed on both paths, so the first sight query runs a real test instead of
    // returning an old answer. Without a node the end spawn is left as it was.
    st32(self + GO::kSightCountdown, 0u);
  } else {
    c.icall_this(site(1), guest_addr::HitDropObject_ReadRecordFields, self);
    st32(self + GO::kEndSpawn, ld32(node + GO::kNodeSightEndSpawn));
    st32(self + GO::kSightCountdown, 0u);
    if (ld32(self + GO::kEndSpawn) == GO::kNoSpawn) st32(self + GO::kEndSpawn, 0u);
  }
  c.ret(0);
}

// AL = whether nothing lies between the guard and the active character; the test runs at most
// once in 30 frames, its answer kept meanwhile.
GUEST_FUNCTION(0x199CC0, SightGuardObject_CanSeeCharacter) {
  uint32_t self = c.g_ecx;
  // The count is only tested and reloaded here; SightGuardObject_BehaviourStep lowers it. If the
  // step stopped doing so, the stored answer would never be renewed.
  if (ld32(self + GO::kSightCountdown) == 0) {
    uint32_t character = ld32(guest_data::ActiveCharacterSceneObject) + EntityScene::kPosition;
    uint32_t own = ld32(self + RegisteredObject::kSceneObject) + EntityScene::kPosition;
    // The two ends are raised by different heights: a character at y 5 is tested at 6.5, and a
    // guard at y 2 is tested at 5. x, z and w pass through unchanged.
    float rise_character = ldf32(guest_data::FloatOneAndHalf);
    float rise_own = ldf32(guest_data::FloatThree);
    const float own_point[4] = {ldf32(own + Vec4::kX),
                                static_cast<float>(c.fprec(static_cast<double>(ldf32(own + Vec4::kY)) + rise_own)),
                                ldf32(own + Vec4::kZ), ldf32(own + Vec4::kW)};
    const float character_point[4] = {
        ldf32(character + Vec4::kX),
        static_cast<float>(c.fprec(static_cast<double>(ldf32(character + Vec4::kY)) + rise_character)),
        ldf32(character + Vec4::kZ), ldf32(character + Vec4::kW)};
    // The segment runs from the character to the guard, with both points passed by value as eight
    // floats.
    c.icall_cdecl(site(1), guest_addr::World_SegmentIsClear, character_point[0], character_point[1],
                  character_point[2], character_point[3], own_point[0], own_point[1], own_point[2], own_point[3]);
    st8(self + GO::kSightClear, c.al());
    st32(self + GO::kSightCountdown, GO::kSightFrames);
  }
  // Read back from the stored byte on both paths, so a fresh answer and a kept one reach the
  // caller in the same way.
  c.set_al(ld8(self + GO::kSightClear));
  c.ret(0);
}

GUEST_FUNCTION(0x19A430, SightGuardObject_SpawnAtModelPoint) {
  uint32_t self = c.g_ecx;
  {
    // The inner braces end the lives of both guest locals before c.ret runs.
    GuestLocal transform(c, GO::kTransformSize);
    GuestLocal record(c, GO::kRecordSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, ld32(self + RegisteredObject::kSceneObject),
                 GO::kSpawnPoint, transform.addr(), 0u, 0u);
    // Zero means that the model point was not found; the transform is then not read and nothing is
    // spawned.
    if (c.g_eax != 0) {
      st32(record + GO::kRecordScene, ld32(self + RegisteredObject::kSceneObject));
      // Only the first four floats of the transform are taken, as the spawn position.
      guest_copy(record + GO::kRecordPosition, transform.addr(), Vec4::kSize);
      st32(record + GO::kRecordWord20, 0u);
      stf32(record + GO::kRecordRate, GO::kSpawnRate);
      st32(record + GO::kRecordPackage, GO::kSpawnPackage);
      st32(record + GO::kRecordVariant, GO::kSpawnVariant);
      c.icall_cdecl(site(2), guest_addr::Projectile_SpawnFromRecordHalfSpeed, record.addr());
      uint32_t made = c.g_eax;
      // The spawned object is marked with this guard's serial id; a spawn that returns 0 has
      // nothing to mark.
      if (made != 0) st32(made + GO::kSpawnIdOffset, ld32(self + RegisteredObject::kSerialId));
    }
  }
  c.ret(0);
}
