// The body classes beside RigidBody: the oriented body (and its extended form owning a sample
// ring), the body group and the owning body group: constructors, create functions, type
// descriptors and destructors. Destruction runs the RigidBody steps (the swept proxy released and
// freed), the WorldBody steps (out of the world) and the root step (the root vtable).
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/float_routines/frame_drivers.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// WorldBody steps: its vtable, out of the world when registered (remove at `ret`).
void world_body_steps(GuestContext& c, uint32_t ret, uint32_t self) {
  st32(self, guest_data::WorldBody_vtable);
  uint32_t world = ld32(self + WorldBody::kWorld);
  if (world != 0) c.icall_this(ret, guest_addr::DynamicsWorld_RemoveBody, world, self);
}

// RigidBody steps: its vtable, the proxy released and freed, then the WorldBody steps; the
// calls return at first, first + 1 and first + 2.
void rigid_body_steps(GuestContext& c, GuestSite site, uint32_t first, uint32_t self) {
  st32(self, guest_data::RigidBody_vtable);
  uint32_t proxy = ld32(self + RigidBodyExtra::kProxy);
  if (proxy != 0) {
    c.icall_this(site(first), guest_addr::SweptProxy_ReleaseMembers, proxy);
    c.icall_cdecl(site(first + 1), guest_addr::MemFree, proxy);
  }
  world_body_steps(c, site(first + 2), self);
}

// The RigidBody steps with the proxy's release written out, as the array deletion has them.
void rigid_body_steps_inline(GuestContext& c, GuestSite site, uint32_t self) {
  st32(self, guest_data::RigidBody_vtable);
  uint32_t proxy = ld32(self + RigidBodyExtra::kProxy);
  if (proxy != 0) {
    uint32_t shapes = ld32(proxy + SweptProxy::kShapes);
    if (shapes != 0) c.icall_cdecl(site(4), guest_addr::MemFree, shapes);
    uint32_t depths = ld32(proxy + SweptProxy::kDepths);
    if (depths != 0) c.icall_cdecl(site(5), guest_addr::MemFree, depths);
    uint32_t table = ld32(proxy + SweptProxy::kImpactTable);
    if (table != 0) {
      uint32_t key_map = ld32(table + FrameDriverTable::kKeyMap);
      if (key_map != 0) c.icall_cdecl(site(6), guest_addr::MemFree, key_map);
      c.icall_cdecl(site(7), guest_addr::MemFree, ld32(table + FrameDriverTable::kDrivers));
      c.icall_cdecl(site(8), guest_addr::MemFree, table);
    }
    c.icall_cdecl(site(9), guest_addr::MemFree, proxy);
  }
  world_body_steps(c, site(10), self);
}

void root_step(uint32_t self) { st32(self, guest_data::Object2f0a74_vtable); }

// The part of BodyGroup_ctor after the base constructor.
void body_group_fields(uint32_t self) {
  st32(self, guest_data::WorldBody_vtable);
  st32(self + WorldBody::kWorld, ld32(ld32(guest_data::ActiveAssetManager) + AssetManager::kObjectLists));
  st32(self + WorldBody::kPlacement, 0);
  st32(self + WorldBody::kLinked, 0);
  st8(self + WorldBody::kActive, 0);
  st8(self + WorldBody::kPostStep, 1);
  st32(self, guest_data::BodyGroup_vtable);
  uint32_t members = self + BodyGroupFields::kMembers;
  st32(members + PtrArray::kCapacity, 0);
  st32(members + PtrArray::kGrowBy, BodyGroupFields::kMemberGrowBy);
  st32(members + PtrArray::kCount, 0);
  st32(members + PtrArray::kEntries, 0);
  guest_fill32(self + BodyGroupFields::kSphereCentre, 0, 4);
  st32(self + BodyGroupFields::kSphereRadius, 0);
}

// MemAlloc(size); EAX = the block or 0.
uint32_t body_alloc(GuestContext& c, uint32_t ret, uint32_t size) {
  c.icall_cdecl(ret, guest_addr::MemAlloc, size, 0u);
  return c.g_eax;
}

}  // namespace

// (this): a RigidBody, then the orientation fields; EAX = this.
GUEST_FUNCTION(0x24F2E0, OrientedBody_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RigidBody_ctor, self);
  st32(self, guest_data::OrientedBody_vtable);
  float one = ldf32(guest_data::FloatOne);
  for (uint32_t lane : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) stf32(self + RigidBody::kInverseInertia + lane, one);
  guest_fill32(self + RigidBody::kOrientation, 0, 3);
  stf32(self + RigidBody::kOrientation + Vec4::kW, one);
  guest_fill32(self + RigidBody::kAngularVelocity, 0, 4);
  stf32(self + RigidBody::kAngularFactor, ldf32(guest_data::Float_31D7D4));
  st32(self + OrientedBodyFields::kAngularDamping, 0);
  st32(self + OrientedBodyFields::kField320, 0);
  stf32(self + OrientedBodyFields::kField324, one);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x24F390, OrientedBody_GetType) {
  c.g_eax = guest_data::OrientedBody_TypeDescriptor;
  c.ret(0);
}

// (this): the owned objects deleted through their array destructor (or their empty block freed),
// the owned block and the member array freed, then the WorldBody and root steps.
GUEST_FUNCTION(0x24F800, OwningBodyGroup_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::OwningBodyGroup_vtable);
  uint32_t objects = ld32(self + OwningBodyGroup::kObjects);
  if (objects != 0) {
    if (ld32(objects - ArrayCookie::kSize) != 0) {
      c.vcall(site(1), objects, OwningBodyGroup::kSlotArrayDelete, OwningBodyGroup::kArrayDeleteFlags);
    } else {
      c.icall_cdecl(site(2), guest_addr::MemFree, objects - ArrayCookie::kSize);
    }
  }
  uint32_t block = ld32(self + OwningBodyGroup::kBlock);
  if (block != 0) c.icall_cdecl(site(3), guest_addr::MemFree, block);
  c.icall_cdecl(site(4), guest_addr::MemFree, ld32(self + BodyGroupFields::kMembers + PtrArray::kEntries));
  world_body_steps(c, site(5), self);
  root_step(self);
  c.ret(0);
}

GUEST_FUNCTION(0x24F870, OwningBodyGroup_GetType) {
  c.g_eax = guest_data::OwningBodyGroup_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x24F880, OrientedBody_Create) {
  uint32_t self = body_alloc(c, site(1), OrientedBodyFields::kSize);
  if (self != 0) {
    c.call_this(site(2), OrientedBody_ctor, self);
    self = c.g_eax;
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x24F8A0, OrientedBody_Delete) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    rigid_body_steps(c, site, 3, self);
    root_step(self);
  });
}

GUEST_FUNCTION(0x24FF50, OrientedBodyExt_GetType) {
  c.g_eax = guest_data::OrientedBodyExt_TypeDescriptor;
  c.ret(0);
}

// (this): the sample ring freed, then the RigidBody and root steps.
GUEST_FUNCTION(0x24FF60, OrientedBodyExt_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::OrientedBodyExt_vtable);
  uint32_t ring = ld32(self + RigidBody::kMonitor + SleepMonitor::kRing);
  if (ring != 0) c.icall_cdecl(site(1), guest_addr::MemFree, ring);
  rigid_body_steps(c, site, 2, self);
  root_step(self);
  c.ret(0);
}

GUEST_FUNCTION(0x24FFC0, OwningBodyGroup_Delete) { deleting_dtor(c, site, OwningBodyGroup_dtor); }

// Slot 0 of OrientedBody: with flags bit 1 the counted array from this (elements from the last
// to the first), else one object. EAX = the block (array) or this.
GUEST_FUNCTION(0x24FFE0, OrientedBody_DeleteArray) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  if ((flags & DeleteFlags::kArray) == 0) {
    deleting_dtor_with(c, site, [&](uint32_t one) {
      rigid_body_steps(c, site, 11, one);
      root_step(one);
    });
    return;
  }
  uint32_t block = self - ArrayCookie::kSize;
  int32_t count = lds32(block + ArrayCookie::kCount);
  for (int32_t i = count - 1; i >= 0; --i) {
    uint32_t element = self + OrientedBodyFields::kSize * static_cast<uint32_t>(i);
    rigid_body_steps_inline(c, site, element);
    root_step(element);
  }
  bool free_block = (flags & DeleteFlags::kFree) != 0;
  if (free_block) c.icall_cdecl(site(3), guest_addr::MemFree, block);
  c.g_eax = block;
  c.ret(4);
}

// (this): the base node, the WorldBody fields (inactive) and the empty member list and sphere.
GUEST_FUNCTION(0x250110, BodyGroup_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Node339b18_ctor, self);
  body_group_fields(self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x250180, BodyGroup_GetType) {
  c.g_eax = guest_data::BodyGroup_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x250190, BodyGroup_Delete) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    c.icall_cdecl(site(3), guest_addr::MemFree, ld32(self + BodyGroupFields::kMembers + PtrArray::kEntries));
    world_body_steps(c, site(4), self);
    root_step(self);
  });
}

GUEST_FUNCTION(0x2501D0, OrientedBodyExt_Delete) { deleting_dtor(c, site, OrientedBodyExt_dtor); }

GUEST_FUNCTION(0x2501F0, BodyGroup_Create) {
  uint32_t self = body_alloc(c, site(1), BodyGroupFields::kSize);
  if (self != 0) {
    c.call_this(site(2), BodyGroup_ctor, self);
    self = c.g_eax;
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x250210, OrientedBodyExt_Create) {
  uint32_t self = body_alloc(c, site(1), OrientedBodyExt::kSize);
  if (self != 0) {
    c.call_this(site(2), OrientedBody_ctor, self);
    st32(self, guest_data::OrientedBodyExt_vtable);
    guest_fill32(self + OrientedBodyExt::kMotionSum, 0, OrientedBodyExt::kClearedWords);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x250290, OwningBodyGroup_Create) {
  uint32_t self = body_alloc(c, site(1), OwningBodyGroup::kSize);
  if (self != 0) {
    c.call_this(site(2), BodyGroup_ctor, self);
    st32(self, guest_data::OwningBodyGroup_vtable);
    for (uint32_t off : {OwningBodyGroup::kWord136, OwningBodyGroup::kObjects, OwningBodyGroup::kWord128,
                         OwningBodyGroup::kWord136, OwningBodyGroup::kBlock, OwningBodyGroup::kWord160}) {
      st32(self + off, 0);
    }
  }
  c.g_eax = self;
  c.ret(0);
}

// () -> a new RigidBody, or 0.
GUEST_FUNCTION(0x24CF70, RigidBody_Create) {
  uint32_t self = body_alloc(c, site(1), RigidBodyExtra::kSize);
  if (self != 0) {
    c.icall_this(site(2), guest_addr::RigidBody_ctor, self);
    self = c.g_eax;
  }
  c.g_eax = self;
  c.ret(0);
}

// The WorldBody's deleting destructor: out of the world, the root vtable, freed on bit 0.
GUEST_FUNCTION(0x24CF90, WorldBody_Delete) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    world_body_steps(c, site(1), self);
    root_step(self);
  });
}
