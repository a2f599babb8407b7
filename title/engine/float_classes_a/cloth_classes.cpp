// The cloth classes' constructors and creators: a creator allocates its object from the title
// heap, runs the cloth constructor and stores the class's start values.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// MemAlloc(size, 0) for a creator; 0 when the heap is exhausted.
uint32_t cloth_alloc(GuestContext& c, uint32_t ret, uint32_t size) {
  c.icall_cdecl(ret, guest_addr::MemAlloc, size, 0u);
  return c.g_eax;
}

}  // namespace

// this = cloth. EAX = this. The base constructor, then the cloth's start values (+156 is not
// written).
GUEST_FUNCTION(0x20D300, Cloth_ctor) {
  uint32_t cloth = c.g_ecx;
  c.icall_this(site(1), guest_addr::Node339b18_ctor, cloth);
  st32(cloth + Cloth::kVtable, guest_data::Cloth_vtable);
  st32(cloth + Cloth::kLimitLinks + LimitLinkArray::kCapacity, 0);
  st32(cloth + Cloth::kLimitLinks + LimitLinkArray::kElements, 0);
  st32(cloth + Cloth::kLimitLinks + LimitLinkArray::kCount, 0);
  st32(cloth + Cloth::kLimitLinks + LimitLinkArray::kGrowth, ClothDefaults::kLimitGrowth);
  st32(cloth + Cloth::kShapesInWorld, 0);
  st32(cloth + Cloth::kGravity, ld32(guest_data::ClothDefaultGravity));
  st8(cloth + Cloth::kBuilt, 0);
  st32(cloth + Cloth::kWindStrength, ld32(guest_data::FloatHalf));
  st32(cloth + Cloth::kIterations, ClothDefaults::kIterations);
  st32(cloth + Cloth::kWindLocal + Vec4::kZ, ld32(guest_data::ClothDefaultWindZ));
  st32(cloth + Cloth::kWindLocal, 0);
  st32(cloth + Cloth::kWindLocal + Vec4::kY, 0);
  st32(cloth + Cloth::kWindLocal + Vec4::kW, 0);
  st32(cloth + Cloth::kParticleCount, 0);
  st32(cloth + Cloth::kLinkCount, 0);
  st32(cloth + Cloth::kShapeCount, 0);
  st32(cloth + Cloth::kShapes, 0);
  st32(cloth + Cloth::kFramePairs, 0);
  st8(cloth + Cloth::kFramesWanted, 0);
  stf32(cloth + Cloth::kWindJitter, 0.0f);
  st8(cloth + Cloth::kWindOn, 1);
  st32(cloth + Cloth::kGrabbed, 0xFFFFFFFFu);
  stf32(cloth + Cloth::kTime, 0.0f);
  st32(cloth + Cloth::kStepsPerSecond, ld32(guest_data::FloatOne));
  guest_fill32(cloth + Cloth::kWindDirection, 0u, 4);
  st32(cloth + Cloth::kRestGrowth, 0);
  st32(cloth + Cloth::kGrowthSteps, 0);
  c.g_eax = cloth;
  c.ret(0);
}

// this = collider. EAX = this. The cloth, then no contacts, an anchor settle count of 2 and the
// contact radius.
GUEST_FUNCTION(0x20D400, ClothCollider_ctor) {
  uint32_t cloth = c.g_ecx;
  c.call_this(site(1), Cloth_ctor, cloth);
  st8(cloth + ClothCollider::kFlag228, 0);
  st32(cloth + ClothCollider::kLimitCount, 0);
  st32(cloth + ClothCollider::kContacts, 0);
  st32(cloth + ClothCollider::kContactParticles, 0);
  st32(cloth + ClothCollider::kContactSpheres, 0);
  st8(cloth + ClothCollider::kRigContacts, 0);
  st32(cloth + ClothCollider::kNode, 0);
  st32(cloth + Cloth::kVtable, guest_data::ClothCollider_vtable);
  st32(cloth + Cloth::kAnchorSettle, ClothCollider::kAnchorSettleStart);
  st32(cloth + ClothCollider::kContactRadius, ld32(guest_data::Float_2F0AA0));
  c.g_eax = cloth;
  c.ret(0);
}

GUEST_FUNCTION(0x20D460, AttachedCloth_GetTypeDescriptor) {
  c.g_eax = guest_data::AttachedCloth_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x20D470, WindClothMesh_GetTypeDescriptor) {
  c.g_eax = guest_data::WindClothMesh_TypeDescriptor;
  c.ret(0);
}

// this = mesh; (flags). Pops 4; EAX = this. The cloth mesh's destructor body, then MemFree.
GUEST_FUNCTION(0x20D480, WindClothMesh_Delete) {
  deleting_dtor(c, site, guest_addr::ClothMesh_dtor);
}

namespace {

// A creator that continues in its constructor: MemAlloc(size, 0), then the constructor on the
// block (which answers it), or EAX = 0.
void create_then_construct(GuestContext& c, GuestSite site, uint32_t size, GuestFn ctor) {
  uint32_t cloth = cloth_alloc(c, site(1), size);
  if (cloth == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.g_ecx = cloth;
  ctor();  // continues in the constructor
}

}  // namespace

// EAX = a new Cloth, or 0.
GUEST_FUNCTION(0x20D4A0, Cloth_Create) { create_then_construct(c, site, Cloth::kSize, Cloth_ctor); }

// EAX = a new ClothCollider, or 0.
GUEST_FUNCTION(0x20D4C0, ClothCollider_Create) {
  create_then_construct(c, site, ClothCollider::kSize, ClothCollider_ctor);
}

// EAX = a new AttachedCloth, or 0.
GUEST_FUNCTION(0x20D4E0, AttachedCloth_Create) {
  uint32_t cloth = cloth_alloc(c, site(1), AttachedCloth::kSize);
  if (cloth != 0) {
    c.call_this(site(2), Cloth_ctor, cloth);
    st32(cloth + Cloth::kVtable, guest_data::AttachedCloth_vtable);
    st32(cloth + AttachedCloth::kPointKey, 0);
    st32(cloth + AttachedCloth::kReseed, AttachedCloth::kReseedStart);
    st32(cloth + AttachedCloth::kQueried, 0);
    st32(cloth + AttachedCloth::kPlaced, 0);
  }
  c.g_eax = cloth;
  c.ret(0);
}

// EAX = a new ClothMesh, or 0.
GUEST_FUNCTION(0x20D540, ClothMesh_Create) {
  uint32_t cloth = cloth_alloc(c, site(1), ClothMesh::kSize);
  if (cloth != 0) {
    c.call_this(site(2), Cloth_ctor, cloth);
    st8(cloth + ClothMesh::kFlag196, 1);
    st8(cloth + ClothMesh::kFlag197, 1);
    st32(cloth + Cloth::kVtable, guest_data::ClothMesh_vtable);
    st32(cloth + ClothMesh::kRecords, 0);
  }
  c.g_eax = cloth;
  c.ret(0);
}

// EAX = a new WindClothMesh, or 0: a cloth mesh with its own wind start values.
GUEST_FUNCTION(0x20D590, WindClothMesh_Create) {
  uint32_t cloth = cloth_alloc(c, site(1), ClothMesh::kSize);
  if (cloth != 0) {
    c.call_this(site(2), Cloth_ctor, cloth);
    st32(cloth + Cloth::kWindJitter, ld32(guest_data::FloatHalf));
    st8(cloth + ClothMesh::kFlag196, 1);
    st8(cloth + ClothMesh::kFlag197, 1);
    st32(cloth + ClothMesh::kRecords, 0);
    st32(cloth + Cloth::kVtable, guest_data::WindClothMesh_vtable);
    st32(cloth + Cloth::kWindLocal, 0);
    st32(cloth + Cloth::kWindLocal + Vec4::kY, ld32(guest_data::WindClothMeshWindY));
    st32(cloth + Cloth::kWindLocal + Vec4::kZ, 0);
    st32(cloth + Cloth::kWindLocal + Vec4::kW, 0);
  }
  c.g_eax = cloth;
  c.ret(0);
}
