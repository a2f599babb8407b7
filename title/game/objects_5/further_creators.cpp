// The seeker's and the minimal object's creators, the model holder's set-up, the chain head's
// destructor and the type getters of this group's classes.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

// The animation id, mask and flags are passed on unchanged by ModelHolderObject_Setup, while the
// count and range are fallbacks for a resource node that gives none.
constexpr uint32_t kHolderAnimIdle = 0x09000002;
constexpr uint32_t kHolderGroupMask = 1;
constexpr uint32_t kHolderFlags = 0x3F;
constexpr uint32_t kHolderDefaultCount = 3;
constexpr float kHolderDefaultRange = 10.0f;

// MemAlloc and the game-object base under the creators' frame; 0 when the allocation fails.
uint32_t further_create_object(GuestContext& c, GuestSite site, uint32_t eh, uint32_t size, uint32_t vtable) {
  // The site numbers are resolved against the caller's own site, so sites 1 and 2 of both creators
  // belong to this helper.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    // State 0 spans the base constructor for the unwind handler the caller linked; the -1 below
    // says nothing is left to unwind. The caller must therefore link its frame before calling here
    // and unlink it afterwards, also when the result is 0.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    // Goes in after the base constructor, which sets up the object as a plain game object; written
    // earlier, the class's vtable could be overwritten.
    st32(self, vtable);
    guest_eh_set_state(eh, -1);
  }
  return self;
}

}  // namespace

// Builds the base through further_create_object, then fills only the timer, zone and path. A
// failed allocation skips those writes and returns 0 in EAX, with the exception frame unlinked on
// both ways out.
GUEST_FUNCTION(0x69AE0, SeekerObject_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::DivingForager_Create_Unwind);
  uint32_t self = further_create_object(c, site, eh, SeekerObject::kSize, guest_data::SeekerObject_vtable);
  if (self != 0) {
    // Nothing is left to count down at the start, and the clock word begins at the present
    // GameClock instead of whatever the new block held.
    stf32(self + SeekerObject::kTimer + CountdownTimer::kRemaining, 0.0f);
    st32(self + SeekerObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    st32(self + SeekerObject::kZone, 0);
    st32(self + SeekerObject::kPath, 0);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

// Needs no return of its own: the creator it calls sets EAX and performs c.ret.
GUEST_FUNCTION(0x69B70, SeekerObject_CreateStub) { SeekerObject_Create(); }

// This class adds no fields to initialise, so the helper's result goes straight to EAX, 0
// included.
GUEST_FUNCTION(0x69A60, MinimalGameObject30A3F8_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::DivingForager_Create_Unwind);
  uint32_t self = further_create_object(c, site, eh, MinimalGameObject30A3F8::kSize, guest_data::MinimalGameObject30A3F8_vtable);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x69AD0, MinimalGameObject_CreateStub) { MinimalGameObject30A3F8_Create(); }

// EAX = 2, or -1 without a scene object, resource node or model.
GUEST_FUNCTION(0x6A8D0, ModelHolderObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // Both links are checked before anything is changed, so this failure leaves the object and its
  // scene as they were.
  if (scene == 0 || node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
  if (c.g_eax == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Only the height moves, and only once the model exists. With 5.0 in the scene and 0.75 in
  // Float_2F61A0 the result is 4.25.
  uint32_t y = scene + SceneObjectApi::kPosition + Vec4::kY;
  stf32(y, static_cast<float>(c.fprec(static_cast<double>(ldf32(y)) - static_cast<double>(ldf32(guest_data::Float_2F61A0)))));
  // The position was written directly, so the flag for the derived world state has to be cleared
  // with it.
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.icall_this(site(2), guest_addr::RequestAnimationEx, self, kHolderAnimIdle, 0u, 0u);
  // The object's own virtual slot fills the parameter block; it is handed the block's address, not
  // a copy.
  c.vcall(site(3), self, ModelHolderObject::kSlotParams, self + ModelHolderObject::kParams);
  uint32_t count = ld32(node + ModelHolderResource::kCount);
  // A zero count in the node becomes 3; other values are kept, so 6 stays 6.
  st32(self + ModelHolderObject::kCount, count != 0 ? count : kHolderDefaultCount);
  st32(self + ModelHolderObject::kWord1036, ld32(node + ModelHolderResource::kWord56));
  // The range is copied as raw bits and then tested as a float: 2.5 stays, while 0.0 or a negative
  // value becomes 10.0.
  st32(self + ModelHolderObject::kRange, ld32(node + ModelHolderResource::kRange));
  if (ldf32(self + ModelHolderObject::kRange) <= 0.0f) stf32(self + ModelHolderObject::kRange, kHolderDefaultRange);
  // Read again because the calls above had the object in hand and may have changed the link;
  // without a scene the mask is skipped and the set-up still succeeds.
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(4), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kHolderGroupMask);
  }
  c.icall_this(site(5), guest_addr::GameObject_SetFlags, self, kHolderFlags);
  c.g_eax = 2;
  c.ret(0);
}

// Destroys the objects chained behind this one (each next link taken before its object goes,
// as an object without a scene object is deleted at once), then unlinks itself.
GUEST_FUNCTION(0x6B040, ChainHeadObject_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::ChainHeadObject_Destruct_Unwind);
  // The vtable is set back first, so virtual calls made during the teardown resolve at this
  // class's level.
  st32(self, guest_data::ChildSpawner_vtable);
  guest_eh_set_state(eh, 0);
  // The walk starts from the head's own link, so objects chained before the head are not touched.
  c.icall_std(site(1), guest_addr::ListNode_NextPayload, self + GameObject::kGroupLink);
  uint32_t p = c.g_eax;
  while (p != 0) {
    c.icall_std(site(2), guest_addr::ListNode_NextPayload, p + GameObject::kGroupLink);
    uint32_t next = c.g_eax;
    c.icall_this(site(3), guest_addr::RegisteredObject_Destroy, p);
    p = next;
  }
  // Comes after the walk, which needs the head's link to find the first object, and before the
  // base destructor ends the object.
  c.icall_this(site(4), guest_addr::ListNode_Unlink, self + GameObject::kGroupLink);
  guest_eh_set_state(eh, -1);
  c.icall_this(site(5), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

// Returns the address of a fixed descriptor without reading ECX, so the answer is the same for
// each instance. The five getters below work the same way.
GUEST_FUNCTION(0x69540, DescriptorGetterA) {
  c.g_eax = guest_data::TypeDescriptor309DB0;
  c.ret(0);
}

GUEST_FUNCTION(0x699C0, ReservableTarget_GetDescriptor) {
  c.g_eax = guest_data::ReservableTarget_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x69C40, DescriptorGetterB) {
  c.g_eax = guest_data::TypeDescriptor30A5DC;
  c.ret(0);
}

GUEST_FUNCTION(0x69DE0, DescriptorGetterC) {
  c.g_eax = guest_data::TypeDescriptor30A71C;
  c.ret(0);
}

GUEST_FUNCTION(0x69EB0, DescriptorGetterD) {
  c.g_eax = guest_data::TypeDescriptor30A75C;
  c.ret(0);
}

GUEST_FUNCTION(0x6B0D0, DescriptorGetterE) {
  c.g_eax = guest_data::TypeDescriptor30A77C;
  c.ret(0);
}
