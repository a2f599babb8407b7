// Creators of the slot-state family (over the wandering behaviour base) and of the twin-timer
// object, their jump stubs, and two deleting destructors of classes whose destructors lie beside
// their other methods.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"

namespace {

// The family's field sizes and the words the creators clear.
namespace SlotFamily {
// These byte counts go to MemAlloc, so an offset a creator writes must end within its own class's
// size: the held word at 1252 ends at 1256, inside the holder's 1264 but past the end of the
// 1252-byte classes.
inline constexpr uint32_t kCharacterAimedSize = 1264;
inline constexpr uint32_t kAssetPathSize = 1252;
inline constexpr uint32_t kSteeringSize = 1252;
inline constexpr uint32_t kHolderSize = 1264;
inline constexpr uint32_t kTwinTimerSize = 1280;
// Starts where the plain slot-state block of 1228 bytes ends, so only the creators of larger
// blocks may clear it.
inline constexpr uint32_t kWordA = 1228;
inline constexpr uint32_t kWordB = 1232;
inline constexpr uint32_t kHeld = 1252;
}  // namespace SlotFamily

// The slot-state base part: the BehaviourObject, the base's vtable, +1224 = 0 and the wandering bit.
void slot_state_base(GuestContext& c, uint32_t ret, uint32_t block) {
  // The constructor has to run before the stores: the vtable written next replaces what stands at
  // +0, and the OR below extends the flag word that the constructor leaves, for instance 0x1 to
  // 0x401.
  c.icall_this(ret, guest_addr::BehaviourObject_Construct, block);
  st32(block, guest_data::WanderingBehaviourObject_vtable);
  st32(block + WanderingBehaviourObject::kWanderFlags, 0);
  st32(block + BehaviourObject::kFlags, ld32(block + BehaviourObject::kFlags) | WanderingBehaviourObject::kWandering);
}

// MemAlloc(size, 0) under the creators' exception frame; build(block) runs on a block that was
// allocated. EAX = the block or 0.
template <class Build>
void slot_create(GuestContext& c, GuestSite site, uint32_t size, Build build) {
  // The creators here share this one unwind handler. The frame is linked before the allocation and
  // unlinked on both paths, so a null block leaves the exception chain as it was.
  uint32_t eh = guest_eh_link(c, guest_addr::SlotStateObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 is in force only while build runs; -1 marks that no construction is in progress any
    // more.
    guest_eh_set_state(eh, 0);
    build(block);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  // Calls made by build can change EAX, so the answer comes from the saved block.
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x5D920, SlotStateObject_Create) {
  // Site 1 belongs to the MemAlloc call inside slot_create, so a build step numbers its own call
  // from 2.
  slot_create(c, site, WanderingBehaviourObject::kSize, [&](uint32_t b) { slot_state_base(c, site(2), b); });
}

GUEST_FUNCTION(0x5D9A0, CharacterAimedObject_Create) {
  slot_create(c, site, SlotFamily::kCharacterAimedSize, [&](uint32_t b) {
    slot_state_base(c, site(2), b);
    // Has to follow slot_state_base, which writes the base's vtable to the same word.
    st32(b, guest_data::TwinPointBehaviourObject_vtable);
  });
}

// A jump, not a nested call: the creator's own ret answers the stub's caller, so another ret here
// would pop the stack twice.
GUEST_FUNCTION(0x5DA30, CharacterAimedObject_CreateStub) { CharacterAimedObject_Create(); }

GUEST_FUNCTION(0x5DC80, AssetPathObject_Create) {
  slot_create(c, site, SlotFamily::kAssetPathSize, [&](uint32_t b) {
    slot_state_base(c, site(2), b);
    st32(b + SlotFamily::kWordA, 0);
    st32(b + SlotFamily::kWordB, 0);
    st32(b, guest_data::PointWanderer_vtable);
  });
}

GUEST_FUNCTION(0x5DD10, AssetPathObject_CreateStub) { AssetPathObject_Create(); }

GUEST_FUNCTION(0x5E430, SteeringObject306A60_Create) {
  slot_create(c, site, SlotFamily::kSteeringSize, [&](uint32_t b) {
    slot_state_base(c, site(2), b);
    st32(b + SlotFamily::kWordA, 0);
    st32(b + SlotFamily::kWordB, 0);
    st32(b, guest_data::PointWandererVariant_vtable);
  });
}

GUEST_FUNCTION(0x5E4C0, SteeringObject_CreateStub) { SteeringObject306A60_Create(); }

GUEST_FUNCTION(0x5E4D0, AssetPathHolderObject_Create) {
  slot_create(c, site, SlotFamily::kHolderSize, [&](uint32_t b) {
    slot_state_base(c, site(2), b);
    st32(b + SlotFamily::kWordA, 0);
    st32(b + SlotFamily::kWordB, 0);
    st32(b + SlotFamily::kHeld, 0);
    st32(b + WanderingBehaviourObject::kWanderFlags, 0);
    st32(b, guest_data::PathWanderer_vtable);
  });
}

GUEST_FUNCTION(0x5E570, AssetPathHolderObject_CreateStub) { AssetPathHolderObject_Create(); }

GUEST_FUNCTION(0x5F1E0, TwinTimerObject_Create) {
  slot_create(c, site, SlotFamily::kTwinTimerSize, [&](uint32_t b) {
    // No store follows: vtable and fields are left to this constructor, which takes the place of
    // slot_state_base.
    c.icall_this(site(2), guest_addr::SinkingBehaviourObject_Construct, b);
  });
}

GUEST_FUNCTION(0x5F240, TwinTimerObject_CreateStub) { TwinTimerObject_Create(); }

GUEST_FUNCTION(0x5D900, GameStateLinkedObject_DeletingDestructor) {
  deleting_dtor(c, site, guest_addr::CollectableCountTrigger_Destruct);
}

GUEST_FUNCTION(0x5F1C0, IdLinkedObject_DeletingDestructor) {
  deleting_dtor(c, site, guest_addr::PeriodicSpawnerObject_Destruct);
}
