// The world body and the rigid body: creation and construction (registered with the asset
// manager's world), and the rigid body's small accessors.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The world of the asset manager (0 when it has none).
uint32_t asset_manager_world() {
  return ld32(ld32(guest_data::ActiveAssetManager) + AssetManager::kObjectLists);
}

}  // namespace

// () -> a new inactive WorldBody, or 0.
GUEST_FUNCTION(0x249490, WorldBody_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, WorldBody::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::Node339b18_ctor, self);
  st32(self, guest_data::WorldBody_vtable);
  st32(self + WorldBody::kWorld, asset_manager_world());
  st32(self + WorldBody::kPlacement, 0);
  st32(self + WorldBody::kLinked, 0);
  st8(self + WorldBody::kActive, 0);
  st8(self + WorldBody::kPostStep, 1);
  c.g_eax = self;
  c.ret(0);
}

// (this): constructs an active RigidBody in place; EAX = this.
GUEST_FUNCTION(0x24A130, RigidBody_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Node339b18_ctor, self);
  st32(self, guest_data::WorldBody_vtable);
  st32(self + WorldBody::kWorld, asset_manager_world());
  st32(self, guest_data::RigidBody_vtable);
  st32(self + WorldBody::kPlacement, 0);
  st32(self + WorldBody::kLinked, 0);
  st8(self + WorldBody::kPostStep, 1);
  float one = ldf32(guest_data::FloatOne);
  guest_fill32(self + RigidBody::kPosition, 0, 4);
  guest_fill32(self + RigidBody::kVelocity, 0, 4);
  guest_fill32(self + RigidBodyExtra::kReserved132, 0, RigidBodyExtra::kReservedWords);
  st32(self + RigidBodyExtra::kProxy, 0);
  st32(self + RigidBodyExtra::kDisplay, 0);
  stf32(self + RigidBody::kMass, one);
  stf32(self + RigidBody::kInverseMass, one);
  stf32(self + RigidBody::kVelocityFactor, ldf32(guest_data::Float_31905C));
  st32(self + RigidBodyExtra::kImpactDamping, 0);
  st32(self + RigidBodyExtra::kField188, 0);
  st32(self + RigidBody::kRestitution, 0);
  stf32(self + RigidBody::kFriction, ldf32(guest_data::FloatHalf));
  stf32(self + RigidBodyExtra::kField200, one);
  stf32(self + RigidBody::kGravityFactor, one);
  st32(self + RigidBody::kImpact, 0);
  st32(self + RigidBodyExtra::kBodyFlags, 0);
  st8(self + WorldBody::kActive, 1);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x24A260, RigidBody_GetType) {
  c.g_eax = guest_data::RigidBody_TypeDescriptor;
  c.ret(0);
}

// (this, out): the velocity's four words to out; EAX = out.
GUEST_FUNCTION(0x24A270, RigidBody_GetVelocity) {
  uint32_t out = c.arg(0);
  guest_copy(out, c.g_ecx + RigidBody::kVelocity, 16);
  c.g_eax = out;
  c.ret(4);
}

GUEST_FUNCTION(0x24A2A0, RigidBody_GetProxy) {
  c.g_eax = ld32(c.g_ecx + RigidBodyExtra::kProxy);
  c.ret(0);
}

// AL = 1 while the body is inactive; the rest of EAX is the caller's.
GUEST_FUNCTION(0x24A2B0, RigidBody_IsInactive) {
  c.set_al(ld8(c.g_ecx + WorldBody::kActive) == 0 ? 1 : 0);
  c.ret(0);
}
