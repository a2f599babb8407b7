// The cloth's shape collision (a particle pushed out of a sphere or a capsule along the
// separation) and its soft link (both ends moved towards the rest length, without a square root).
#include "title/engine/effects/cloth_kernels.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The frame of the capsule test: the particle's position, then the segment parameter of its
// nearest point.
namespace ClothCapsuleLocals {
inline constexpr uint32_t kPoint = 0;
inline constexpr uint32_t kParam = 16;
inline constexpr uint32_t kSize = 20;
}  // namespace ClothCapsuleLocals

// x^2 + y^2 + z^2 of the four floats at v, in single precision.
float cloth_length2(const float (&v)[4]) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// The push direction: d normalised when its length exceeds the minimum, else d itself; w = 0
// unless normalised (then the factor times 0).
void cloth_normal(const float (&d)[4], float (&n)[4]) {
  n[0] = d[0];
  n[1] = d[1];
  n[2] = d[2];
  n[3] = 0.0f;
  float l2 = cloth_length2(d);
  if (l2 < 0.0f) return;
  float l = std::sqrt(l2);
  if (!(l > ldf32(guest_data::NormaliseMinLength))) return;
  float k = ldf32(guest_data::FloatOne) / l;
  for (int i = 0; i < 3; ++i) n[i] = d[i] * k;
  n[3] = k * 0.0f;
}

// position += n x depth in four lanes; the previous position follows when asked (the particle
// then starts the next step at rest).
void cloth_push(uint32_t particle, const float (&n)[4], float depth, bool set_previous) {
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t p = particle + ClothParticle::kPosition + 4 * i;
    stf32(p, ldf32(p) + n[i] * depth);
  }
  if (set_previous) {
    GuestVec4{particle + ClothParticle::kPrevious}.copy_from(GuestVec4{particle + ClothParticle::kPosition});
  }
}

}  // namespace

GUEST_FUNCTION(0x25F080, ClothParticle_CollideShape) {
  uint32_t particle = c.g_ecx;
  uint32_t shape = c.arg(0);
  bool set_previous = (c.arg(1) & 0xFFu) != 0;
  uint32_t kind = ld32(shape + ClothShape::kKind);
  if (kind == ClothShape::kSphere) {
    float d[4];
    {
      GuestLocal centre(c, 16);
      c.icall_this(site(1), guest_addr::Shape_GetOrigin, shape, centre.addr());
      uint32_t cp = c.g_eax;
      for (uint32_t i = 0; i < 4; ++i) d[i] = ldf32(particle + ClothParticle::kPosition + 4 * i) - ldf32(cp + 4 * i);
    }
    float l2 = cloth_length2(d);
    c.icall_this(site(2), guest_addr::Shape_GetSize, shape);
    float r = static_cast<float>(c.fpop());
    c.icall_this(site(3), guest_addr::Shape_GetSize, shape);
    double r2 = c.fprec_mul(static_cast<double>(r), c.fpop());
    // A particle on the surface is not moved.
    if (!(static_cast<double>(l2) < r2)) {
      c.ret(8);
      return;
    }
    float dist = l2 < 0.0f ? 0.0f : std::sqrt(l2);
    float n[4];
    cloth_normal(d, n);
    c.icall_this(site(4), guest_addr::Shape_GetSize, shape);
    float depth = static_cast<float>(c.fprec_sub(c.fpop(), static_cast<double>(dist)));
    cloth_push(particle, n, depth, set_previous);
  } else if (kind == ClothShape::kCapsule) {
    float t;
    float dist;
    {
      GuestLocal q(c, ClothCapsuleLocals::kSize);
      GuestVec4{q + ClothCapsuleLocals::kPoint}.copy_from(GuestVec4{particle + ClothParticle::kPosition});
      c.icall_cdecl(site(5), guest_addr::PointSegment_SqrDistance, q + ClothCapsuleLocals::kPoint, shape,
                    q + ClothCapsuleLocals::kParam);
      double d2 = c.fpop();
      t = ldf32(q + ClothCapsuleLocals::kParam);
      dist = d2 < static_cast<double>(ldf32(guest_data::FloatZero))
                 ? 0.0f
                 : static_cast<float>(c.fprec_sqrt(d2));
    }
    c.icall_this(site(6), guest_addr::Shape_GetSize, shape);
    double r = c.fpop();
    // A particle on the surface is not moved.
    if (!(static_cast<double>(dist) < r)) {
      c.ret(8);
      return;
    }
    float d[4];
    {
      GuestLocal start(c, 16);
      c.icall_this(site(7), guest_addr::Shape_GetOrigin, shape, start.addr());
      uint32_t sp = c.g_eax;
      for (uint32_t i = 0; i < 4; ++i) {
        float p = ldf32(shape + ClothShape::kAxis + 4 * i) * t + ldf32(sp + 4 * i);
        d[i] = ldf32(particle + ClothParticle::kPosition + 4 * i) - p;
      }
      d[3] = 0.0f;
    }
    float n[4];
    cloth_normal(d, n);
    c.icall_this(site(8), guest_addr::Shape_GetSize, shape);
    float depth = static_cast<float>(c.fprec_sub(c.fpop(), static_cast<double>(dist)));
    cloth_push(particle, n, depth, set_previous);
  }
  c.ret(8);
}

// k = stiffness x (rest2 / (rest2 + L2) - HALF): the two ends move apart or together along d by
// d x k each; a pinned end stays and the free end takes twice the correction.
GUEST_FUNCTION(0x25F590, ClothLink_Relax) {
  uint32_t link = c.g_ecx;
  uint32_t a = ld32(link + ClothLink::kA);
  uint32_t b = ld32(link + ClothLink::kB);
  bool a_pinned = (ld32(a + ClothParticle::kFlags) & ClothParticle::kPinned) != 0;
  float d[4];
  for (uint32_t i = 0; i < 4; ++i) d[i] = ldf32(b + ClothParticle::kPosition + 4 * i) - ldf32(a + ClothParticle::kPosition + 4 * i);
  float l2 = cloth_length2(d);
  float rest2 = ldf32(link + ClothLink::kRestSq);
  float k = ldf32(link + ClothLink::kStiffness) * (rest2 / (rest2 + l2) - ldf32(guest_data::FloatHalf));
  float corr[4];
  for (int i = 0; i < 4; ++i) corr[i] = d[i] * k;
  if (a_pinned || (ld32(b + ClothParticle::kFlags) & ClothParticle::kPinned) != 0) {
    for (int i = 0; i < 4; ++i) corr[i] = corr[i] * ldf32(guest_data::FloatTwo);
  }
  if (!a_pinned) {
    for (uint32_t i = 0; i < 4; ++i) stf32(a + ClothParticle::kPosition + 4 * i, ldf32(a + ClothParticle::kPosition + 4 * i) - corr[i]);
  }
  if ((ld32(b + ClothParticle::kFlags) & ClothParticle::kPinned) == 0) {
    for (uint32_t i = 0; i < 4; ++i) stf32(b + ClothParticle::kPosition + 4 * i, ldf32(b + ClothParticle::kPosition + 4 * i) + corr[i]);
  }
  c.ret(0);
}
