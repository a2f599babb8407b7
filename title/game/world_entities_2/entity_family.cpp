// The Entity324E50 family's constructors, factories, creation stubs and class getters; the
// spawned child Entity3262E0; and the destruction, finish and emitter points of Entity326540.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

namespace AB = AnimBase2;
namespace EL = Entity324E50Layout;
namespace CL = Entity3262E0Layout;

constexpr uint32_t kModelVariant = 0x0300002Eu;
constexpr uint32_t kModelType = 0x01000081u;
constexpr uint32_t kModelType325430 = 0x01000146u;
constexpr uint32_t kModelType325140 = 0x0100013Bu;
constexpr uint32_t kKey41 = 0x41000082u;
constexpr uint32_t kKey41Of325430 = 0x4100015Cu;
constexpr uint32_t kKey42 = 0x42000001u;
// Added once per growth step. A clone starts at 0.1, so reaching a target of 1.0 takes about 36
// steps, as 0.9 / 0.025 = 36.
constexpr uint32_t kGrowthBits = 0x3CCCCCCDu;   // 0.025
constexpr uint32_t kSize325430Bits = 0x3FD9999Au;  // 1.7
constexpr uint32_t kFinishKind = 0x01000040u;
constexpr uint32_t kFinishType = 0x04000068u;
constexpr uint32_t kEmitterKey = 1;
constexpr uint32_t kSlotEffectRelease = 2;

// Entity326540: the owned path record.
constexpr uint32_t kFlyerPath = 1084;

// Leaves the timer run out, with the present game clock as its last reading. The clock is copied
// as a raw word, with no float conversion.
void family_clock(uint32_t timer) {
  st32(timer + CountdownTimer::kRemaining, 0);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// MemAlloc(size, 0) under the family factories' exception frame; construct(block) at state 0.
template <class Construct>
void family_create(GuestContext& c, GuestSite site, uint32_t size, Construct construct) {
  // The link is dropped again on both paths, block or no block, so the guest's exception chain is
  // the same after the call as before it. State 0 covers just the time in which a block is being
  // constructed.
  uint32_t eh = guest_eh_link(c, guest_addr::Entity324E50Factory_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    construct(block);
  }
  guest_eh_unlink(c, eh);
  // Set last, because the constructor calls use g_eax for their own results. A failed allocation
  // reaches the caller as 0.
  c.g_eax = block;
  c.ret(0);
}

// Builds a plain Entity324E50 and then swaps the vtable. The swap has to follow the constructor,
// which stores its own vtable and would overwrite an earlier one.
void family_create_derived(GuestContext& c, GuestSite site, uint32_t vtable) {
  family_create(c, site, EL::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::Entity324E50_Construct, b);
    st32(b, vtable);
  });
}

void family_descriptor(GuestContext& c, uint32_t descriptor) {
  c.g_eax = descriptor;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x169930, Entity324E50_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AnimatedGameObjectBase_Construct, self);
  st32(self, guest_data::Entity324E50_vtable);
  uint32_t node = self + EL::kChildren;
  st32(node + GameObject::kLinkNext, 0);
  st32(node + GameObject::kLinkPrevious, 0);
  st32(node + GameObject::kLinkOwner, 0);
  family_clock(self + EL::kEventTimer);
  st32(self + GameObject::kModelVariantId, kModelVariant);
  st32(self + GameObject::kModelTypeId, kModelType);
  st32(self + EL::kEventTimer + CountdownTimer::kRemaining, 0);
  st32(self + EL::kDrift + Vec4::kW, 0);
  st32(self + EL::kDrift + Vec4::kZ, 0);
  st32(self + EL::kDrift + Vec4::kY, 0);
  st32(self + EL::kDrift + Vec4::kX, 0);
  // Entity324E50_SpawnClone passes this pair to the object factory. A derived constructor that
  // wants other keys must replace them after this one has run.
  st32(self + EL::kKey41, kKey41);
  st32(self + EL::kKey42, kKey42);
  // Target and current size start equal, so Entity324E50_GrowStep has nothing to add for an object
  // made here. A clone grows because SpawnClone lowers its current size afterwards.
  stf32(self + EL::kTargetSize, 1.0f);
  stf32(self + EL::kCurrentSize, 1.0f);
  st32(self + EL::kGrowth, kGrowthBits);
  st32(self + EL::kHits, 0);
  st8(self + AB::kStepFlag, 0);
  st32(self + AB::kStanding, 0);
  st32(self + AB::kCount1472, 1);
  st32(self + AB::kChildLimit, 2);
  st32(self + AB::kCounter1480, 0);
  stf32(self + EL::kHoldUnit, 4.0f);
  st32(self + AB::kLiveChildren, 0);
  st32(self + EL::kWord1528, 0);
  st32(node + GameObject::kLinkPrevious, 0);
  st32(node + GameObject::kLinkNext, 0);
  // The second store wins, so the node's owner ends as the object itself. Both links are zero,
  // which groups elsewhere read as being in no list.
  st32(node + GameObject::kLinkOwner, node);
  st32(node + GameObject::kLinkOwner, self);
  c.g_eax = self;
  c.ret(0);
}

// Runs the family constructor in full and then replaces what differs, such as 1.7 for both sizes.
// The stores must come after the call, which sets the same fields to the family defaults.
GUEST_FUNCTION(0x169A40, Entity325430_Construct) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), Entity324E50_Construct, self);
  st32(self + EL::kTargetSize, kSize325430Bits);
  st32(self + EL::kCurrentSize, kSize325430Bits);
  st32(self, guest_data::Entity325430_vtable);
  st32(self + EL::kKey41, kKey41Of325430);
  st32(self + EL::kKey42, kKey42);
  st32(self + GameObject::kModelVariantId, kModelVariant);
  st32(self + GameObject::kModelTypeId, kModelType325430);
  st32(self + EL::kHits, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x169AB0, Entity324E50_Create) {
  family_create(c, site, EL::kSize, [&](uint32_t b) { c.call_this(site(2), Entity324E50_Construct, b); });
}
GUEST_FUNCTION(0x169BA0, Entity325430_Create) {
  family_create(c, site, EL::kSize, [&](uint32_t b) { c.call_this(site(2), Entity325430_Construct, b); });
}
GUEST_FUNCTION(0x169CD0, Entity324B60_Create) {
  // This block is larger than its siblings' by the held word and a second timer. The family
  // constructor does not reach those fields, so they are set here; otherwise they would keep
  // whatever the allocator left.
  family_create(c, site, EL::kHeldSize, [&](uint32_t b) {
    c.call_this(site(2), Entity324E50_Construct, b);
    st32(b, guest_data::Entity324B60_vtable);
    family_clock(b + EL::kHeldTimer);
    st32(b + EL::kHeld, 0);
    st32(b + EL::kHeldTimer + CountdownTimer::kRemaining, 0);
  });
}
GUEST_FUNCTION(0x169D70, Entity325720_Create) { family_create_derived(c, site, guest_data::Entity325720_vtable); }
GUEST_FUNCTION(0x169DF0, Entity325A10_Create) { family_create_derived(c, site, guest_data::Entity325A10_vtable); }
GUEST_FUNCTION(0x169E70, Entity325D00_Create) { family_create_derived(c, site, guest_data::Entity325D00_vtable); }
GUEST_FUNCTION(0x169EF0, Entity325FF0_Create) { family_create_derived(c, site, guest_data::Entity325FF0_vtable); }
GUEST_FUNCTION(0x169B20, Entity325140_Create) {
  // Takes the smaller animated base size and calls that base directly. Entity324E50_Construct must
  // not run on this block, because its kKey41 store would land just past the end.
  family_create(c, site, AB::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, b);
    st32(b, guest_data::Entity325140_vtable);
    st32(b + GameObject::kModelVariantId, kModelVariant);
    st32(b + GameObject::kModelTypeId, kModelType325140);
  });
}

// The stubs issue no c.ret, because the factory they enter has already done so and left the block
// in g_eax.
GUEST_FUNCTION(0x169B10, Entity324E50_CreateStub) { Entity324E50_Create(); }
GUEST_FUNCTION(0x169C00, Entity325430_CreateStub) { Entity325430_Create(); }
GUEST_FUNCTION(0x169D60, Entity324B60_CreateStub) { Entity324B60_Create(); }
GUEST_FUNCTION(0x169DE0, Entity325720_CreateStub) { Entity325720_Create(); }
GUEST_FUNCTION(0x169E60, Entity325A10_CreateStub) { Entity325A10_Create(); }
GUEST_FUNCTION(0x169EE0, Entity325D00_CreateStub) { Entity325D00_Create(); }
GUEST_FUNCTION(0x169F60, Entity325FF0_CreateStub) { Entity325FF0_Create(); }

GUEST_FUNCTION(0x169A20, GetTypeDescriptor324A50) { family_descriptor(c, guest_data::TypeDescriptor324A50); }
GUEST_FUNCTION(0x169A30, GetTypeDescriptor324A60) { family_descriptor(c, guest_data::TypeDescriptor324A60); }
GUEST_FUNCTION(0x169AA0, GetTypeDescriptor324A70) { family_descriptor(c, guest_data::TypeDescriptor324A70); }
GUEST_FUNCTION(0x169C10, GetTypeDescriptor324A80) { family_descriptor(c, guest_data::TypeDescriptor324A80); }
GUEST_FUNCTION(0x169C20, GetTypeDescriptor324A90) { family_descriptor(c, guest_data::TypeDescriptor324A90); }
GUEST_FUNCTION(0x169C30, GetTypeDescriptor324AA0) { family_descriptor(c, guest_data::TypeDescriptor324AA0); }
GUEST_FUNCTION(0x169C40, GetTypeDescriptor324AB0) { family_descriptor(c, guest_data::TypeDescriptor324AB0); }
GUEST_FUNCTION(0x169CA0, GetTypeDescriptor324AC0) { family_descriptor(c, guest_data::TypeDescriptor324AC0); }
GUEST_FUNCTION(0x16A0A0, GetTypeDescriptor3264FC) { family_descriptor(c, guest_data::Entity326540_TypeDescriptor); }

// The child: the Entity3092C8 base written out (timer, list node), then its own vtable.
GUEST_FUNCTION(0x169C50, Entity3262E0_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // A passing state: the base's vtable stands while its timer and node are set up, and the child's
  // replaces it at the end.
  st32(self, guest_data::LinkedTimerObject_vtable);
  family_clock(self + CL::kTimer);
  uint32_t node = self + CL::kNode;
  st32(node + GameObject::kLinkNext, 0);
  st32(node + GameObject::kLinkPrevious, 0);
  st32(node + GameObject::kLinkOwner, 0);
  st32(self + CL::kTimer + CountdownTimer::kRemaining, 0);
  st32(node + GameObject::kLinkNext, 0);
  st32(node + GameObject::kLinkPrevious, 0);
  st32(node + GameObject::kLinkOwner, node);
  st32(node + GameObject::kLinkOwner, self);
  st32(self, guest_data::Entity3262E0_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x169F70, Entity3262E0_Create) {
  family_create(c, site, CL::kSize, [&](uint32_t b) { c.call_this(site(2), Entity3262E0_Construct, b); });
}
GUEST_FUNCTION(0x169FD0, Entity3262E0_CreateStub) { Entity3262E0_Create(); }

GUEST_FUNCTION(0x169CB0, Entity3262E0_DeletingDestructor) {
  // The base's destruct stub is passed, so the child has no teardown of its own.
  deleting_dtor(c, site, guest_addr::LinkedTimerObject_DestructStub);
}

GUEST_FUNCTION(0x16A040, Entity326540_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::Entity326540_Destruct_Unwind);
  // Puts this class's vtable back first, so that virtual calls during teardown resolve at this
  // level even for a derived object.
  st32(self, guest_data::Entity326540_vtable);
  guest_eh_set_state(eh, 0);
  uint32_t path = ld32(self + kFlyerPath);
  // Slot 0 with argument 1 is the path's deleting destructor, so the record is freed as well as
  // destroyed. A null path is allowed. The field keeps the old pointer, so nothing may follow it
  // afterwards.
  if (path != 0) c.vcall(site(1), path, 0, 1u);
  // The path is gone, so an exception from the base destructor must not release it a second time.
  guest_eh_set_state(eh, -1);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x16A0B0, Entity326540_DeletingDestructor) { deleting_dtor(c, site, Entity326540_Destruct); }

GUEST_FUNCTION(0x16A490, Entity326540_Finish) {
  uint32_t self = c.g_ecx;
  uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  uint32_t o = guest_data::DefaultOrientation;
  c.icall_cdecl(site(1), guest_addr::CreateTypedObject, kFinishKind, kFinishType, ld32(p + Vec4::kX),
                ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(o + Vec4::kX), ld32(o + Vec4::kY),
                ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
  c.vcall(site(2), self, PlacedObject2::kSlotPlaced);
  c.icall_this(site(3), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
  // c.g_eax is still the set returned by the call above, so no other call may come between the
  // two.
  c.icall_this(site(4), guest_addr::EffectSet_FindEmitter, c.g_eax, kEmitterKey,
               ld32(self + RegisteredObject::kSceneObject));
  uint32_t emitter = c.g_eax;
  if (emitter != 0) {
    // The set is fetched again because the lookup has replaced g_eax with the emitter.
    c.icall_this(site(5), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
    c.vcall(site(6), c.g_eax, kSlotEffectRelease, emitter);
  }
  c.g_eax = 2;
  c.ret(0);
}

// (halfWidth, offset): the emitter's two points, half a width to either side of the (offset)
// position across the entity's heading.
GUEST_FUNCTION(0x16A550, Entity326540_PlaceEmitterPoints) {
  uint32_t self = c.g_ecx;
  float h = c.arg_f32(0);
  uint32_t o = c.arg(1);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_cdecl(site(1), guest_addr::FindEmitterByOwnerAndKey, scene, kEmitterKey);
  uint32_t emitter = c.g_eax;
  // The points sit in guest stack memory because PointGrid_SetPoint takes guest addresses. They
  // start as local offsets of -h and +h along x, and the loop below overwrites them with world
  // positions.
  GuestLocal points(c, 2 * Vec4::kSize, 4);
  uint32_t p0 = points.addr();
  uint32_t p1 = points.addr() + Vec4::kSize;
  stf32(p0 + Vec4::kX, -h);
  stf32(p0 + Vec4::kY, 0.0f);
  stf32(p0 + Vec4::kZ, 0.0f);
  stf32(p0 + Vec4::kW, 0.0f);
  stf32(p1 + Vec4::kX, h);
  stf32(p1 + Vec4::kY, 0.0f);
  stf32(p1 + Vec4::kZ, 0.0f);
  stf32(p1 + Vec4::kW, 0.0f);
  scene = ld32(self + RegisteredObject::kSceneObject);
  float b[4];
  for (uint32_t k = 0; k < 4; ++k) b[k] = ldf32(scene + SceneNode::kPosition + 4 * k);
  // A zero address means no offset. Otherwise w is added too, so an offset needs w = 0 to leave
  // the position's w unchanged.
  if (o != 0) {
    for (uint32_t k = 0; k < 4; ++k)
      b[k] = static_cast<float>(c.fprec(static_cast<double>(b[k]) + static_cast<double>(ldf32(o + 4 * k))));
  }
  float yaw = ldf32(scene + SceneNode::kRotation + Vec4::kY);
  double s = x87_step::fsin(c, yaw);
  double co = x87_step::fcos(c, yaw);
  double k = ldf32(guest_data::FloatZero);
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t rec = i == 0 ? p0 : p1;
    double lx = ldf32(rec + Vec4::kX);
    // The first point uses the unrounded sine and cosine, the second uses them rounded to float.
    // Moving this rounding above the loop would change the last bits of the first point.
    if (i == 1) {
      s = static_cast<float>(s);
      co = static_cast<float>(co);
    }
    // xr is rounded to float before the sum, while zr stays a double until the final store. With h
    // = 0.5 and a quarter turn, the first point has lx = -0.5, so zr = 0 - (-0.5 * 1) = 0.5; a
    // base z of 4 gives 4.5, and the second point gets 3.5.
    float xr = static_cast<float>(c.fprec(c.fprec_mul(k, s) + c.fprec_mul(lx, co)));
    double zr = c.fprec(c.fprec_mul(k, co) - c.fprec_mul(lx, s));
    stf32(rec + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(b[0]) + xr)));
    stf32(rec + Vec4::kY, b[1]);
    stf32(rec + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(b[2]) + zr)));
    stf32(rec + Vec4::kW, b[3]);
  }
  // Without an emitter the points are computed and dropped. Index 0 takes the -h end and index 1
  // the +h end.
  if (emitter != 0) {
    c.icall_this(site(2), guest_addr::PointGrid_SetPoint, emitter, p0, 0u);
    c.icall_this(site(3), guest_addr::PointGrid_SetPoint, emitter, p1, 1u);
  }
  points.release();
  c.ret(8);
}
