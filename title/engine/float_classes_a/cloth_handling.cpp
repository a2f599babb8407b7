// The cloth's small methods: grabbing the particle nearest a point and dragging it, the wind in
// the cloth's own frame or in world space, and the destructors and type descriptors of the cloth,
// the cloth collider and the cloth mesh.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/x87_steps.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

constexpr uint32_t kGrabBits = ClothParticle::kPinned | ClothParticle::kGrabbedFlag;

uint32_t cloth_particle(uint32_t cloth, uint32_t i) {
  return ld32(cloth + Cloth::kParticles) + i * ClothParticle::kSize;
}

void set_grab_bits(uint32_t p, bool on) {
  uint32_t flags = ld32(p + ClothParticle::kFlags);
  st32(p + ClothParticle::kFlags, on ? flags | kGrabBits : flags & ~kGrabBits);
}

// The squared length x^2 + y^2 + z^2 of a vector's first three components (and + w^2 with `w`), an
// x87 sum of x87 products kept for its compare or root.
double wind_square(GuestContext& c, const std::array<float, 4>& v, bool w) {
  double sq = c.fprec_add(c.fprec_add(c.fprec_mul(v[0], v[0]), c.fprec_mul(v[1], v[1])), c.fprec_mul(v[2], v[2]));
  return w ? c.fprec_add(sq, c.fprec_mul(v[3], v[3])) : sq;
}

// Steps 1 and 2 of both wind setters: the wind vector and its unit direction. The squared length
// and the reciprocal stay on the x87 stack; the length is stored as a float.
void store_wind(GuestContext& c, uint32_t cloth, const std::array<float, 4>& wind) {
  GuestVec4{cloth + Cloth::kWindLocal}.store(wind);
  GuestVec4{cloth + Cloth::kWindDirection}.store(wind);
  double sq = wind_square(c, wind, true);
  if (!(sq < ldf32(guest_data::FloatZero))) {
    float length = static_cast<float>(x87_step::fsqrt(c, sq));
    if (length > ldf32(guest_data::NormaliseMinLength)) {
      double inv = c.fprec_div(ldf32(guest_data::FloatOne), length);
      GuestVec4 dir{cloth + Cloth::kWindDirection};
      for (uint32_t l = 0; l < 4; ++l) dir.set(l, static_cast<float>(c.fprec_mul(wind[l], inv)));
    }
  }
}

std::array<float, 4> wind_arg(GuestContext& c) {
  return {c.arg_f32(0), c.arg_f32(1), c.arg_f32(2), c.arg_f32(3)};
}

}  // namespace

// this = cloth; (point*). Pops 4. The particle nearest the point (lowest index on ties) becomes
// the grabbed one, pinned; the previous one is let go. A cloth without particles only lets go
// (there is no particle 0 to mark).
GUEST_FUNCTION(0x209F70, Cloth_GrabNearestParticle) {
  uint32_t cloth = c.g_ecx;
  GuestVec4 point{c.arg(0)};
  // The differences, the squared distance and the best of them stay on the x87 stack.
  double best = ldf32(guest_data::LargeDistanceSentinel);
  uint32_t best_index = 0;
  uint32_t count = ld32(cloth + Cloth::kParticleCount);
  for (uint32_t i = 0; i < count; ++i) {
    GuestVec4 pos{cloth_particle(cloth, i) + ClothParticle::kPosition};
    double dx = c.fprec(static_cast<double>(pos.get(0)) - point.get(0));
    double dy = c.fprec(static_cast<double>(pos.get(1)) - point.get(1));
    double dz = c.fprec(static_cast<double>(pos.get(2)) - point.get(2));
    double dist =
        c.fprec_add(c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dy, dy)), c.fprec_mul(dz, dz));
    if (dist < best) {
      best = dist;
      best_index = i;
    }
  }
  int32_t grabbed = lds32(cloth + Cloth::kGrabbed);
  if (grabbed >= 0) set_grab_bits(cloth_particle(cloth, static_cast<uint32_t>(grabbed)), false);
  if (count == 0) {
    st32(cloth + Cloth::kGrabbed, 0xFFFFFFFFu);
    c.ret(4);
    return;
  }
  st32(cloth + Cloth::kGrabbed, best_index);
  set_grab_bits(cloth_particle(cloth, best_index), true);
  c.ret(4);
}

// this = cloth. The grabbed particle let go; none grabbed afterwards.
GUEST_FUNCTION(0x20A080, Cloth_ReleaseGrab) {
  uint32_t cloth = c.g_ecx;
  int32_t grabbed = lds32(cloth + Cloth::kGrabbed);
  if (grabbed >= 0) set_grab_bits(cloth_particle(cloth, static_cast<uint32_t>(grabbed)), false);
  st32(cloth + Cloth::kGrabbed, 0xFFFFFFFFu);
  c.ret(0);
}

// this = cloth; (offset*). Pops 4. The grabbed particle and its previous position moved by the
// offset (no velocity gained).
GUEST_FUNCTION(0x2087B0, Cloth_MoveGrabbed) {
  uint32_t cloth = c.g_ecx;
  GuestVec4 offset{c.arg(0)};
  int32_t grabbed = lds32(cloth + Cloth::kGrabbed);
  if (grabbed >= 0) {
    uint32_t p = cloth_particle(cloth, static_cast<uint32_t>(grabbed));
    for (uint32_t field : {ClothParticle::kPosition, ClothParticle::kPrevious}) {
      GuestVec4 v{p + field};
      for (uint32_t l = 0; l < 4; ++l) v.set(l, v.get(l) + offset.get(l));
    }
  }
  c.ret(4);
}

// this = cloth; (x, y, z, w). Pops 16. The wind in the cloth's own frame.
GUEST_FUNCTION(0x208850, Cloth_SetWindLocal) {
  store_wind(c, c.g_ecx, wind_arg(c));
  c.ret(16);
}

// this = cloth; (x, y, z, w). Pops 16. The wind given in world space, turned into the owner's
// frame by the inverse of the owner's rotation; the wind is on unless the result is (nearly) 0.
GUEST_FUNCTION(0x20A0B0, Cloth_SetWindWorld) {
  uint32_t cloth = c.g_ecx;
  store_wind(c, cloth, wind_arg(c));
  uint32_t owner = ld32(cloth + Cloth::kOwner);
  {
    GuestLocal q(c, 16);
    GuestLocal qi(c, 16);
    GuestLocal v(c, 16);
    uint32_t mode = ld8(owner + ClothOwner::kRotationMode);
    if (mode != 0) {
      c.icall_this(site(1), guest_addr::QuatFromEuler, q.addr(), owner + ClothOwner::kRotation,
                   mode);
    } else {
      GuestVec4{q.addr()}.copy_from(GuestVec4{owner + ClothOwner::kRotation});
    }
    c.icall_this(site(2), guest_addr::Quat_Inverse, q.addr(), qi.addr());
    c.icall_this(site(3), guest_addr::QuatRotateVector, qi.addr(), v.addr(),
                 cloth + Cloth::kWindLocal);
    GuestVec4{cloth + Cloth::kWindLocal}.copy_from(GuestVec4{v.addr()});
  }
  // The turned wind's squared length is compared as the x87 holds it.
  double sq = wind_square(c, GuestVec4{cloth + Cloth::kWindLocal}.load(), false);
  st8(cloth + Cloth::kWindOn, sq < ldf32(guest_data::ClothStickMotionSq) ? 0 : 1);
  c.ret(16);
}

// this = cloth. The particle and link arrays when built, the frame pairs, rest-length increments
// and limit-link elements when present; then the root vtable.
GUEST_FUNCTION(0x208F10, Cloth_dtor) {
  uint32_t cloth = c.g_ecx;
  st32(cloth + Cloth::kVtable, guest_data::Cloth_vtable);
  if (ld8(cloth + Cloth::kBuilt) != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(cloth + Cloth::kParticles));
    c.icall_cdecl(site(2), guest_addr::MemFree, ld32(cloth + Cloth::kLinks));
  }
  const uint32_t owned[3] = {Cloth::kFramePairs, Cloth::kRestGrowth,
                             Cloth::kLimitLinks + LimitLinkArray::kElements};
  for (uint32_t k = 0; k < 3; ++k) {
    uint32_t block = ld32(cloth + owned[k]);
    if (block != 0) c.icall_cdecl(site(3 + k), guest_addr::MemFree, block);
  }
  st32(cloth + Cloth::kLimitLinks + LimitLinkArray::kElements, 0);
  st32(cloth + Cloth::kLimitLinks + LimitLinkArray::kCapacity, 0);
  st32(cloth + Cloth::kLimitLinks + LimitLinkArray::kCount, 0);
  st32(cloth + Cloth::kVtable, guest_data::Object2f0a74_vtable);
  c.ret(0);
}

// this = collider. Its contact records, second limited links, contact particles and spheres;
// then the cloth's destructor body.
GUEST_FUNCTION(0x20A2D0, ClothCollider_dtor) {
  uint32_t cloth = c.g_ecx;
  st32(cloth + Cloth::kVtable, guest_data::ClothCollider_vtable);
  if (ld32(cloth + ClothCollider::kContacts) != 0)
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(cloth + ClothCollider::kContacts));
  if (ld32(cloth + ClothCollider::kLimitCount) != 0)
    c.icall_cdecl(site(2), guest_addr::MemFree, ld32(cloth + ClothCollider::kLimitLinks));
  if (ld32(cloth + ClothCollider::kContactParticles) != 0)
    c.icall_cdecl(site(3), guest_addr::MemFree, ld32(cloth + ClothCollider::kContactParticles));
  if (ld32(cloth + ClothCollider::kContactSpheres) != 0)
    c.icall_cdecl(site(4), guest_addr::MemFree, ld32(cloth + ClothCollider::kContactSpheres));
  c.call_this(site(5), Cloth_dtor, cloth);
  c.ret(0);
}

// this = mesh. Its record block, then the cloth's destructor body.
GUEST_FUNCTION(0x20A720, ClothMesh_dtor) {
  uint32_t cloth = c.g_ecx;
  st32(cloth + Cloth::kVtable, guest_data::ClothMesh_vtable);
  if (ld32(cloth + ClothMesh::kRecords) != 0)
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(cloth + ClothMesh::kRecords));
  c.call_this(site(2), Cloth_dtor, cloth);
  c.ret(0);
}

GUEST_FUNCTION(0x20B1E0, Cloth_Delete) { deleting_dtor(c, site, Cloth_dtor); }
GUEST_FUNCTION(0x20BD50, ClothCollider_Delete) { deleting_dtor(c, site, ClothCollider_dtor); }
GUEST_FUNCTION(0x20CAE0, ClothMesh_Delete) { deleting_dtor(c, site, ClothMesh_dtor); }

GUEST_FUNCTION(0x208FA0, Cloth_GetTypeDescriptor) {
  c.g_eax = guest_data::Cloth_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x20A340, ClothCollider_GetTypeDescriptor) {
  c.g_eax = guest_data::ClothCollider_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x20A750, ClothMesh_GetTypeDescriptor) {
  c.g_eax = guest_data::ClothMesh_TypeDescriptor;
  c.ret(0);
}
