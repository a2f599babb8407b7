// Per-element kernels of the Verlet cloth: one particle's fixed step, one limited link's
// relaxation and one particle's contact with a plane (with friction). Single precision on the
// stored fields, in place.
#include <array>

#include "runtime/core/guest.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"

namespace {

using Vec4f = std::array<float, 4>;

bool pinned(uint32_t p) { return (ld8(p + ClothParticle::kFlags) & ClothParticle::kPinned) != 0; }

Vec4f cloth_load4(uint32_t a) { return GuestVec4{a}.load(); }

// y n.y + (x n.x + (w n.w + z n.z)): the four-lane dot product in the order the kernels use.
float plane_dot(const Vec4f& v, const Vec4f& n) {
  return v[1] * n[1] + (v[0] * n[0] + (v[3] * n[3] + v[2] * n[2]));
}

}  // namespace

// this = particle. Pinned: unchanged. Otherwise new = (2 - damping) position - (1 - damping)
// previous + force, with the position's w taken as 0; previous = the old position, w 0.
GUEST_FUNCTION(0x208930, ClothParticle_Integrate) {
  uint32_t p = c.g_ecx;
  if (pinned(p)) {
    c.ret(0);
    return;
  }
  stf32(p + ClothParticle::kPosition + Vec4::kW, 0.0f);
  float damping = ldf32(p + ClothParticle::kDamping);
  float a = ldf32(guest_data::FloatOne) - damping;
  float b = ldf32(guest_data::FloatTwo) - damping;
  Vec4f pos = cloth_load4(p + ClothParticle::kPosition);
  Vec4f prev = cloth_load4(p + ClothParticle::kPrevious);
  Vec4f force = cloth_load4(p + ClothParticle::kForce);
  Vec4f next;
  for (uint32_t l = 0; l < 3; ++l) next[l] = (b * pos[l] - prev[l] * a) + force[l];
  next[3] = (b * pos[3] - a * prev[3]) + force[3];
  GuestVec4{p + ClothParticle::kPrevious}.store({pos[0], pos[1], pos[2], 0.0f});
  GuestVec4{p + ClothParticle::kPosition}.store(next);
  c.ret(0);
}

// this = link. Enabled links pull their ends towards the rest length with the stiffness, or
// (without it) back inside the maximum and minimum lengths; a pinned end does not move and the
// other takes the correction doubled.
GUEST_FUNCTION(0x208B30, ClothLimitLink_Relax) {
  uint32_t link = c.g_ecx;
  if (ld8(link + ClothLimitLink::kEnabled) == 0) {
    c.ret(0);
    return;
  }
  uint32_t pa = ld32(link + ClothLimitLink::kA);
  uint32_t pb = ld32(link + ClothLimitLink::kB);
  bool a_pinned = pinned(pa);
  Vec4f a = cloth_load4(pa + ClothParticle::kPosition);
  Vec4f b = cloth_load4(pb + ClothParticle::kPosition);
  Vec4f d;
  for (uint32_t l = 0; l < 4; ++l) d[l] = b[l] - a[l];
  float l2 = (d[0] * d[0] + d[1] * d[1]) + d[2] * d[2];
  float half = ldf32(guest_data::FloatHalf);
  float max2 = ldf32(link + ClothLimitLink::kMaxSq);
  float min2 = ldf32(link + ClothLimitLink::kMinSq);
  float k;
  if (l2 > max2) {
    k = max2 / (max2 + l2) - half;
  } else if (l2 < min2) {
    k = min2 / (min2 + l2) - half;
  } else {
    float rest2 = ldf32(link + ClothLimitLink::kRestSq);
    k = ldf32(link + ClothLimitLink::kStiffness) * (rest2 / (rest2 + l2) - half);
  }
  Vec4f corr;
  for (uint32_t l = 0; l < 4; ++l) corr[l] = d[l] * k;
  if (a_pinned || pinned(pb)) {
    float two = ldf32(guest_data::FloatTwo);
    for (float& v : corr) v = v * two;
  }
  if (!a_pinned) {
    Vec4f now = cloth_load4(pa + ClothParticle::kPosition);
    for (uint32_t l = 0; l < 4; ++l) now[l] = now[l] - corr[l];
    GuestVec4{pa + ClothParticle::kPosition}.store(now);
  }
  if (!pinned(pb)) {
    Vec4f now = cloth_load4(pb + ClothParticle::kPosition);
    for (uint32_t l = 0; l < 4; ++l) now[l] = now[l] + corr[l];
    GuestVec4{pb + ClothParticle::kPosition}.store(now);
  }
  c.ret(0);
}

// this = particle; (point on the plane*, normal*, offset, friction). Pops 16; ST0 = the push
// distance (0 without contact). A particle nearer than the offset is pushed out along the normal;
// past the friction threshold its tangential motion sticks when small or is partly taken back.
GUEST_FUNCTION(0x208080, ClothParticle_CollidePlane) {
  uint32_t p = c.g_ecx;
  Vec4f point = cloth_load4(c.arg(0));
  Vec4f n = cloth_load4(c.arg(1));
  float h = c.arg_f32(2);
  float f = c.arg_f32(3);
  float depth = 0.0f;
  Vec4f pos = cloth_load4(p + ClothParticle::kPosition);
  Vec4f d;
  for (uint32_t l = 0; l < 4; ++l) d[l] = pos[l] - point[l];
  float s = plane_dot(d, n);
  if (s < h) {
    depth = h - s;
    for (uint32_t l = 0; l < 4; ++l) pos[l] = pos[l] + n[l] * depth;
    if (h > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      Vec4f prev = cloth_load4(p + ClothParticle::kPrevious);
      Vec4f v;
      for (uint32_t l = 0; l < 4; ++l) v[l] = prev[l] - pos[l];
      float vn = plane_dot(v, n);
      Vec4f t;
      for (uint32_t l = 0; l < 4; ++l) t[l] = v[l] - n[l] * vn;
      if ((t[0] * t[0] + t[1] * t[1]) + t[2] * t[2] < ldf32(guest_data::ClothStickMotionSq)) {
        pos = prev;
      } else {
        for (uint32_t l = 0; l < 4; ++l) pos[l] = pos[l] + t[l] * f;
      }
    }
    GuestVec4{p + ClothParticle::kPosition}.store(pos);
  }
  c.fpush(static_cast<double>(depth));
  c.ret(16);
}
