// Construction and destruction of the spawner, path and creature classes: constructors, creators
// with their jump stubs, destructors, deleting destructors and two accessors.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"

namespace {

constexpr uint32_t kScNone = 0xFFFFFFFF;
// The bit pattern of 10.0, stored as a raw word through st32 like the three factors below.
constexpr uint32_t kScTenBits = 0x41200000u;
constexpr uint32_t kScFactorDown = 0x3CA3D70Au;  // 0.02
constexpr uint32_t kScFactorUp = 0x3E99999Au;    // 0.3
constexpr uint32_t kScBaseSpeed = 0x3E4CCCCDu;   // 0.2

// Leaves no time remaining and stamps the timer with the current game clock, so time is counted
// from construction. The clock is copied as a raw word, which keeps its float bits exactly as they
// are.
void sc_start_timer(uint32_t timer) {
  stf32(timer + CountdownTimer::kRemaining, 0.0f);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// MemAlloc(size); on success `construct` on the block. EAX = the block or 0.
template <typename Construct>
void sc_create(GuestContext& c, GuestSite site, uint32_t size, Construct construct) {
  // The allocation takes site(1), so the construct callbacks number their own calls from site(2).
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) construct(block);
  // The calls inside construct may overwrite EAX, so the address kept in the local is put back
  // last. After a failed allocation this stores 0 and no constructor has run.
  c.g_eax = block;
}

// Deletes an owned member through vtable slot 0 with argument 1, the usual request to a deleting
// destructor to free the memory as well. A null field is skipped, and the field is zeroed
// afterwards so that a second pass over the same object deletes nothing twice.
void sc_delete_member(GuestContext& c, uint32_t ret, uint32_t self, uint32_t field) {
  uint32_t member = ld32(self + field);
  if (member != 0) {
    c.vcall(ret, member, 0, 1u);
    st32(self + field, 0);
  }
}

}  // namespace

// The base, the list IDs none, the speed factors and the timer. +1032 (owned by the set-up) is
// given a null start so that an object destroyed before its set-up has nothing to release.
GUEST_FUNCTION(0x73600, PathSteeredObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // Goes in after the base constructor so that the derived vtable is the one that stays in word 0.
  st32(self, guest_data::PathSteeredObject_vtable);
  st32(self + PathSteeredObject::kPointListId, kScNone);
  st32(self + PathSteeredObject::kSteerListId, kScNone);
  // PathSteeredObject_Destruct deletes whichever of these two pointers is non-zero, so both have
  // to be null before the object can be destroyed.
  st32(self + PathSteeredObject::kPointList, 0);
  st32(self + PathSteeredObject::kSteerList, 0);
  st32(self + PathSteeredObject::kFactorDown, kScFactorDown);
  st32(self + PathSteeredObject::kFactorUp, kScFactorUp);
  st32(self + PathSteeredObject::kBaseSpeed, kScBaseSpeed);
  sc_start_timer(self + PathSteeredObject::kTimer);
  st8(self + PathSteeredObject::kSaveHome, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x733F0, SpawnerBase_Construct) {
  uint32_t self = c.g_ecx;
  // The base is built first; every store below relies on nothing in the base constructor running
  // after it.
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::SpawnerBase_vtable);
  sc_start_timer(self + SpawnerBase::kTimer);
  // kNone lists the offsets whose empty value is all ones rather than zero. A new ID field that
  // must start as none belongs in that list.
  for (uint32_t off : SpawnerBase::kNone) st32(self + off, kScNone);
  st32(self + SpawnerBase::kOwned, 0);
  st32(self + SpawnerBase::kWord1212, 0);
  st32(self + SpawnerBase::kWord1216, 0);
  // Default limits of 1 and 2. The second one, at +1024, is the number of departures
  // ModelSpawner_MemberGone waits for.
  st32(self + SpawnerBase::kLimitA, 1);
  st32(self + SpawnerBase::kLimitB, 2);
  st32(self + SpawnerBase::kFloat1028, kScTenBits);
  // Integer zero and 0.0 share the same bits, so the timer still has nothing remaining and its
  // clock stamp is left alone.
  st32(self + SpawnerBase::kTimer + CountdownTimer::kRemaining, 0);
  // The slot entries themselves are not initialised here. With a count of 0,
  // SpawnerBase_PickFreeSlot returns -1 without reading any of them.
  st32(self + SpawnerBase::kSlotsUsed, 0);
  st32(self + SpawnerBase::kWord1156, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x734F0, PathWalker30CC40_Construct) {
  // Builds the base, then the embedded follower, then the walker's own fields. The state word at
  // +1080 is not written here; PathWalker_Setup zeroes it once there is a scene object.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::PathWalker_vtable);
  // The follower lives inside the walker at +1020 and is not a separate allocation, so the
  // destructor resets it in place instead of deleting it.
  c.icall_this(site(2), guest_addr::PathFollower_Construct, self + PathWalker::kFollower);
  sc_start_timer(self + PathWalker::kTimer);
  // A 16-bit store, because the next halfword, +1086, belongs to the turn step count.
  st16(self + PathWalkerShared::kClaims, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x738B0, PathSteeredObject_Create) {
  // The size has to cover the last field the constructor writes: 1092 bytes include the byte at
  // +1088.
  sc_create(c, site, SpawnerClasses::kPathSteeredSize, [&](uint32_t block) {
    c.call_this(site(2), PathSteeredObject_Construct, block);
  });
  c.ret(0);
}
// The stub address leads to the same creator, so callers of either address get the same block,
// size and vtable.
GUEST_ENTRY(0x73910, PathSteeredObject_Create_Entry73910, PathSteeredObject_Create);

GUEST_FUNCTION(0x73660, GroupSpawner_Create) {
  // The class has no separate constructor function. Base, vtable, timer and the inactive flag are
  // all set in this lambda, so a default for a new field belongs here too.
  sc_create(c, site, SpawnerClasses::kGroupSpawnerSize, [&](uint32_t block) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::GroupSpawner_vtable);
    sc_start_timer(block + GroupSpawner::kTimer);
    st32(block + GroupSpawner::kTimer + CountdownTimer::kRemaining, 0);
    st8(block + GroupSpawner::kActive, 0);
  });
  c.ret(0);
}
GUEST_ENTRY(0x736F0, GroupSpawner_Create_Entry736F0, GroupSpawner_Create);

GUEST_FUNCTION(0x73700, PathWalker30CC40_Create) {
  sc_create(c, site, SpawnerClasses::kPathWalkerSize, [&](uint32_t block) {
    c.call_this(site(2), PathWalker30CC40_Construct, block);
  });
  c.ret(0);
}
GUEST_ENTRY(0x73760, PathWalker30CC40_Create_Entry73760, PathWalker30CC40_Create);

GUEST_FUNCTION(0x73770, ModelSpawner_Create) {
  sc_create(c, site, SpawnerClasses::kModelSpawnerSize, [&](uint32_t block) {
    c.call_this(site(2), SpawnerBase_Construct, block);
    // SpawnerBase_Construct has just written its own vtable, so the derived one must follow it.
    st32(block, guest_data::ModelSpawner_vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor,
                 block + SpawnerClasses::kModelSpawnerParamBlock);
  });
  c.ret(0);
}
GUEST_ENTRY(0x737F0, ModelSpawner_Create_Entry737F0, ModelSpawner_Create);

// The timed creature base inline, then the class. +1516 (owned by the set-up) is given a null
// start so that an object destroyed before its set-up has nothing to release.
GUEST_FUNCTION(0x73800, RoutedCreature_Create) {
  sc_create(c, site, SpawnerClasses::kRoutedCreatureSize, [&](uint32_t block) {
    c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, block);
    // The base class's vtable is in place while the base fields are filled in, and the
    // RoutedCreature vtable replaces it below, the order nested C++ constructors would give.
    st32(block, guest_data::TimedCreatureBase_vtable);
    sc_start_timer(block + SpawnerClasses::kCreatureTimer);
    st32(block + GameObject::kModelVariantId, SpawnerClasses::kCreatureVariant);
    st32(block + GameObject::kModelTypeId, SpawnerClasses::kCreatureModelType);
    st32(block, guest_data::RoutedCreature_vtable);
    st32(block + SpawnerClasses::kCreatureRoute, 0);
  });
  c.ret(0);
}
GUEST_ENTRY(0x738A0, RoutedCreature_Create_Entry738A0, RoutedCreature_Create);

GUEST_FUNCTION(0x6F740, PathSteeredObject_Destruct) {
  uint32_t self = c.g_ecx;
  // Sets the vtable back to this class first, as C++ destructors do, so virtual calls during
  // teardown resolve at this level.
  st32(self, guest_data::PathSteeredObject_vtable);
  // Members go in the reverse of their field order, +1032 before +1028, and both before the base
  // is torn down.
  sc_delete_member(c, site(1), self, PathSteeredObject::kSteerList);
  sc_delete_member(c, site(2), self, PathSteeredObject::kPointList);
  c.icall_this(site(3), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// Every member still linked behind the spawner is destroyed with it.
GUEST_FUNCTION(0x6F950, GroupSpawner_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::GroupSpawner_vtable);
  c.icall_std(site(1), guest_addr::ListNode_NextPayload, self + GameObject::kGroupLink);
  uint32_t member = c.g_eax;
  while (member != 0) {
    // The next member is fetched before this one is destroyed, because the link that leads to it
    // is part of the object about to go.
    c.icall_std(site(2), guest_addr::ListNode_NextPayload, member + GameObject::kGroupLink);
    uint32_t next = c.g_eax;
    c.icall_this(site(3), guest_addr::RegisteredObject_Destroy, member);
    member = next;
  }
  // The spawner's own link leaves the list only after the walk, which starts from that link, and
  // before the base destructor ends the object.
  c.icall_this(site(4), guest_addr::ListNode_Unlink, self + GameObject::kGroupLink);
  c.icall_this(site(5), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x70500, RoutedCreature_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::RoutedCreature_vtable);
  // The route is deleted while the creature is still whole. A creature destroyed before its set-up
  // has a null route from RoutedCreature_Create, and nothing is deleted.
  sc_delete_member(c, site(1), self, SpawnerClasses::kCreatureRoute);
  c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x73590, PathWalker30CC40_Destruct) {
  uint32_t self = c.g_ecx;
  // Undoes the follower construction before the base goes, the reverse of the constructor's order.
  c.icall_this(site(1), guest_addr::PathFollower_Reset, self + PathWalker::kFollower);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x73570, PathWalker_DeletingDestruct) {
  deleting_dtor(c, site, PathWalker30CC40_Destruct);
}

GUEST_FUNCTION(0x734C0, SpawnerBase_DeletingDestruct) {
  // The class uses SlotRingObject_Destruct as its destructor, so changes to teardown there reach
  // this class as well.
  deleting_dtor(c, site, guest_addr::SlotRingObject_Destruct);
}

// EAX = the address of the scene object's position.
GUEST_FUNCTION(0x734B0, SpawnerBase_GetPositionAddress) {
  // The object must have a scene object, as the pointer is used without a test. The address points
  // into the scene object and is only good while that object is attached.
  c.g_eax = ld32(c.g_ecx + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  c.ret(0);
}

// EAX = this + 1284, the home position.
GUEST_FUNCTION(0x735F0, ModelSpawner_GetHomePosition) {
  // The address lies inside the spawner itself, so unlike the position address it needs no scene
  // object.
  c.g_eax = c.g_ecx + SpawnerClasses::kModelSpawnerHome;
  c.ret(0);
}
