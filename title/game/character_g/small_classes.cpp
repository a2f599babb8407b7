// The small game-object classes of character G's group: their creators and class-descriptor
// getters, the level-object notification, a slot-121 forwarder and the linked-spawn object's
// set-up and release.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// A slot number, not an offset: with 4 bytes an entry, it is read at +484 of the table.
inline constexpr uint32_t kSlotForward121 = 121;

// MemAlloc(size, 0), the game-object base and the class's table; EAX = the object or 0. The
// title's exception frame around the base constructor has no documented handler and stays out.
void small_class_create(GuestContext& c, const GuestSite& site, uint32_t size, uint32_t vtable) {
  // If this answers 0, the constructor is skipped and the 0 left in EAX is the creator's answer.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    // Stored after the base constructor has run, so that the class's own table is the one that
    // remains.
    st32(block, vtable);
    // The constructor call may have changed EAX, so the block is put back as the answer.
    c.g_eax = block;
  }
  c.ret(0);
}

}  // namespace

// The five creators differ only in block size and table.
GUEST_FUNCTION(0x12F900, GameObject31E1E0_Create) { small_class_create(c, site, 1024, guest_data::GameObject31E1E0_vtable); }
// Calls the creator directly, without a new guest return address. The creator's own return
// therefore also ends the stub, which must not return a second time.
GUEST_FUNCTION(0x12F970, GameObject31E1E0_CreateStub) { GameObject31E1E0_Create(); }
GUEST_FUNCTION(0x12F980, GameObject31E3D0_Create) { small_class_create(c, site, 1024, guest_data::GameObject31E3D0_vtable); }
GUEST_FUNCTION(0x12F9F0, GameObject31E3D0_CreateStub) { GameObject31E3D0_Create(); }
GUEST_FUNCTION(0x12FA00, GameObject31E5C0_Create) { small_class_create(c, site, 1020, guest_data::GameObject31E5C0_vtable); }
GUEST_FUNCTION(0x12FA70, GameObject31E5C0_CreateStub) { GameObject31E5C0_Create(); }
GUEST_FUNCTION(0x12FA80, GameObject31E7A8_Create) { small_class_create(c, site, 1036, guest_data::GameObject31E7A8_vtable); }
GUEST_FUNCTION(0x12FAF0, GameObject31E7A8_CreateStub) { GameObject31E7A8_Create(); }
GUEST_FUNCTION(0x12FB00, GameObject31E990_Create) { small_class_create(c, site, 1052, guest_data::GameObject31E990_vtable); }
GUEST_FUNCTION(0x12FB70, GameObject31E990_CreateStub) { GameObject31E990_Create(); }

// These getters answer the descriptor's guest address and read nothing from it.
GUEST_FUNCTION(0x12F7C0, GetClassDescriptor31E0E4) { c.g_eax = guest_data::ClassDescriptor_31E0E4; c.ret(0); }
GUEST_FUNCTION(0x12F7D0, GetClassDescriptor31E0F4) { c.g_eax = guest_data::ClassDescriptor_31E0F4; c.ret(0); }
GUEST_FUNCTION(0x12F7E0, GetClassDescriptor31E104) { c.g_eax = guest_data::ClassDescriptor_31E104; c.ret(0); }
GUEST_FUNCTION(0x12F7F0, GetClassDescriptor31E114) { c.g_eax = guest_data::ClassDescriptor_31E114; c.ret(0); }
GUEST_FUNCTION(0x12F800, GetClassDescriptor31E124) { c.g_eax = guest_data::ClassDescriptor_31E124; c.ret(0); }
GUEST_FUNCTION(0x12F870, GetClassDescriptor31E0D4) { c.g_eax = guest_data::ClassDescriptor_31E0D4; c.ret(0); }

// Tells the current level object (slot 58); EAX = -1 always.
GUEST_FUNCTION(0x12C7B0, ObjectTableCursor_NotifyEntry58) {
  c.icall_this(site(1), guest_addr::ObjectTableCursor_GetEntry, guest_data::ObjectTableCursor);
  uint32_t entry = c.g_eax;
  // With no current entry nobody is told, and the answer is the same.
  if (entry != 0) c.vcall(site(2), entry, CharacterGStates::kSlotCursorEntry58);
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
}

// Continues in the object's own virtual slot 121 with the caller's stack.
GUEST_FUNCTION(0x12C7D0, Object_ForwardToSlot121) {
  uint32_t self = c.g_ecx;
  // The inner load fetches the object's table, the outer one the entry. ECX still holds the
  // object, so the target runs as its method, and its answer and stack clean-up go straight to the
  // caller.
  c.ijump(ld32(ld32(self) + 4 * kSlotForward121));
}

// Builds the model, turns the scene object as the record says and creates the record's object
// at model point 0x1000000D (or at the object); EAX = 2.
GUEST_FUNCTION(0x12CD80, LinkedSpawnObject_Setup) {
  uint32_t self = c.g_ecx;
  // Cleared before any way out, so that LinkedSpawnObject_Release finds 0 and does nothing when no
  // object gets created.
  st32(self + LinkedSpawnObject::kCreatedId, 0);
  uint32_t scene = ld32(self + LinkedSpawnObject::kSceneObject);
  uint32_t record = ld32(self + LinkedSpawnObject::kRecord);
  if (scene == 0 || record == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::CreateModelForObject, scene, record);
  // The three angles are copied as raw words, with no conversion, and the fourth component is set
  // to 0.
  st32(scene + CharacterGScene::kOrientation + Vec4::kX, ld32(record + LinkedSpawnObject::kRecordAngleA));
  st32(scene + CharacterGScene::kOrientation + Vec4::kY, ld32(record + LinkedSpawnObject::kRecordAngleB));
  st32(scene + CharacterGScene::kOrientation + Vec4::kZ, ld32(record + LinkedSpawnObject::kRecordAngleC));
  st32(scene + CharacterGScene::kOrientation + Vec4::kW, 0);
  // The orientation has just changed, so a transform worked out before no longer matches it.
  st8(scene + CharacterGScene::kTransformValid, 0);
  uint32_t effect_id = ld32(record + LinkedSpawnObject::kRecordEffectId);
  uint32_t type_id = ld32(record + LinkedSpawnObject::kRecordTypeId);
  // Both IDs need something in their low bits; an ID with only upper bits set counts as none, and
  // the creation is skipped.
  if ((effect_id & LinkedSpawnObject::kIdLowBits) != 0 && (type_id & LinkedSpawnObject::kIdLowBits) != 0) {
    uint32_t p[4];
    // The scene object's own position is the fallback, replaced below only when the model point is
    // found.
    for (uint32_t i = 0; i < 4; ++i) p[i] = ld32(scene + CharacterGScene::kPosition + 4 * i);
    {
      // The inner block limits the life of this guest stack space: the point's first 16 bytes are
      // copied out before it ends, ahead of the later calls.
      GuestLocal node(c, LinkedSpawnObject::kNodeSize, 4);
      c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, scene, LinkedSpawnObject::kPointId,
                   node.addr(), 0u, 0u);
      if (c.g_eax != 0) {
        for (uint32_t i = 0; i < 4; ++i) p[i] = ld32(node + 4 * i);
      }
    }
    bool create = true;
    // Both the state flag and the matching key are needed to skip here. In that case the progress
    // object is not asked at all.
    if ((ld8(guest_data::GameStateFlags) & LinkedSpawnObject::kStateFlagSkip) != 0 &&
        ld32(record + LinkedSpawnObject::kRecordKey) == LinkedSpawnObject::kSkipKey) {
      create = false;
    } else {
      c.icall_this(site(3), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
      uint32_t small = c.g_eax;
      // No registered object means no objection; only one in this particular mode stops the
      // creation.
      if (small != 0 && ld32(small + LinkedSpawnObject::kSmallObjectMode) == LinkedSpawnObject::kSmallObjectModeSkip) {
        create = false;
      }
    }
    if (create) {
      uint32_t o[4];
      // Read back from the scene object, so the new object gets the angles stored above.
      for (uint32_t i = 0; i < 4; ++i) o[i] = ld32(scene + CharacterGScene::kOrientation + 4 * i);
      // Position and orientation go over as raw 32-bit words, so no value is rounded on the way.
      c.icall_cdecl(site(4), guest_addr::CreateTypedObject, type_id, effect_id, p[0], p[1], p[2], p[3], o[0], o[1],
                    o[2], o[3], 0u, 1.0f);
      uint32_t object = c.g_eax;
      if (object != 0) {
        // Keeps the serial ID rather than the address, so the release can look the object up again
        // and notice when it is gone.
        st32(self + LinkedSpawnObject::kCreatedId, ld32(object + LinkedSpawnObject::kSerialId));
        // Adds the one bit and leaves the object's other flags as they were.
        st32(object + LinkedSpawnObject::kObjectFlags,
             ld32(object + LinkedSpawnObject::kObjectFlags) | LinkedSpawnObject::kObjectBound);
      }
    }
  }
  // Depends only on the record's flag, so it also runs when no object was created, though not
  // after the early return.
  if ((ld32(record + LinkedSpawnObject::kRecordFlags) & LinkedSpawnObject::kRecordGrouped) != 0) {
    c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 LinkedSpawnObject::kGroupMask);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Asks the created object, when it is still registered, to destroy itself; EAX = 2.
GUEST_FUNCTION(0x12CF40, LinkedSpawnObject_Release) {
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(self + LinkedSpawnObject::kCreatedId);
  // 0 is what set-up leaves when it created nothing, so there is nothing to look up.
  if (id != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
    uint32_t object = c.g_eax;
    // The look-up answers 0 for an ID that no longer belongs to an object, and then no request is
    // made.
    if (object != 0) c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, object);
  }
  c.g_eax = 2;
  c.ret(0);
}
