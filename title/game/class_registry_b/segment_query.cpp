// The segment object's geometry: the segment it stands for (start, direction, rotation) and the
// snap of a caller's position and facing onto it.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/class_registry_b/segment_object.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"

namespace {

constexpr uint32_t kRotationModeAngles = 4;
constexpr uint32_t kOneBits = 0x3F800000u;
constexpr uint32_t kPiBits = 0x40490FDBu;

float segment_k(uint32_t at) { return ldf32(at); }

// u scaled to unit length when its squared length passes the zero and the minimum length; the
// components as the x87 holds them.
void segment_normalise(GuestContext& c, double* u, int n) {
  double q = 0.0;
  for (int i = 0; i < 4; ++i) q = i == 0 ? c.fprec_mul(u[0], u[0]) : c.fprec_add(q, c.fprec_mul(u[i], u[i]));
  if (q >= segment_k(guest_data::FloatZero)) {
    double root = x87_step::fsqrt(c, q);
    if (root > segment_k(guest_data::NormaliseMinLength)) {
      double s = c.fprec_div(static_cast<double>(segment_k(guest_data::FloatOne)), root);
      for (int i = 0; i < n; ++i) u[i] = c.fprec_mul(u[i], s);
    }
  }
}

}  // namespace

// (start out, rotation out, direction out, t).
GUEST_FUNCTION(0x96940, SegmentObject_GetSegment) {
  uint32_t self = c.g_ecx;
  uint32_t start = c.arg(0), rotation = c.arg(1), direction = c.arg(2);
  float t = c.arg_f32(3);
  float length = segment_k(guest_data::FloatFour);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0 && ldf32(node + SegmentObject::kNodeLength) > segment_k(guest_data::FloatHalf))
    length = ldf32(node + SegmentObject::kNodeLength);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t rot = scene + MoverScene::kRotation;
  GuestVec4{rotation}.copy_from(GuestVec4{rot});
  float v[4];
  {
    GuestLocal out(c, Vec4::kSize, 4);
    float forward = length - segment_k(guest_data::Float_2F61A0);
    c.icall_cdecl(site(1), guest_addr::RotateVector, out.addr(), 0u, 0u, std::bit_cast<uint32_t>(forward), 0u,
                  ld32(rot + Vec4::kX), ld32(rot + Vec4::kY), ld32(rot + Vec4::kZ), ld32(rot + Vec4::kW), kRotationModeAngles);
    for (uint32_t i = 0; i < 4; ++i) v[i] = ldf32(out + 4 * i);
  }
  for (uint32_t i = 0; i < 4; ++i) stf32(direction + 4 * i, v[i]);
  // The base point and the unit direction stay on the x87 stack until the start is stored.
  double half = segment_k(guest_data::FloatHalf);
  double base[4], u[4];
  for (uint32_t i = 0; i < 4; ++i) {
    base[i] = c.fprec_sub(ldf32(scene + MoverScene::kPosition + 4 * i), c.fprec_mul(half, v[i]));
    u[i] = v[i];
  }
  segment_normalise(c, u, 4);
  for (uint32_t i = 0; i < 4; ++i) stf32(start + 4 * i, static_cast<float>(c.fprec_add(base[i], c.fprec_mul(t, u[i]))));
  stf32(rotation + Vec4::kY, ldf32(rotation + Vec4::kY) + segment_k(guest_data::FloatHalfPi));
  c.ret(16);
}

// (position, rotation, radius, distance out): AL = 1 when the position was snapped onto the
// segment; nothing is written otherwise.
GUEST_FUNCTION(0x96C20, SegmentObject_TrySnapPoint) {
  uint32_t self = c.g_ecx;
  uint32_t position = c.arg(0), rotation = c.arg(1), distance = c.arg(3);
  float radius = c.arg_f32(2);
  float zero = segment_k(guest_data::FloatZero);
  uint8_t result = 0;
  {
    GuestLocal s(c, Vec4::kSize, 4);
    GuestLocal r(c, Vec4::kSize, 4);
    GuestLocal d(c, Vec4::kSize, 4);
    GuestLocal e(c, Vec4::kSize, 4);
    GuestLocal m(c, Vec4::kSize, 4);
    GuestLocal f(c, Vec4::kSize, 4);
    c.vcall(site(1), self, SegmentObject::kSlotSegment, s.addr(), r.addr(), d.addr(), 0u);
    for (uint32_t i = 0; i < 4; ++i) stf32(e + 4 * i, ldf32(s + 4 * i) + ldf32(d + 4 * i));
    c.icall_cdecl(site(2), guest_addr::VectorRoutineC, m.addr(), s.addr(), e.addr(), position);
    // The offset to the nearest point stays on the x87 stack through the band and radius tests.
    double dl[4];
    for (uint32_t i = 0; i < 4; ++i) dl[i] = c.fprec_sub(ldf32(m + 4 * i), ldf32(position + 4 * i));
    bool pass = dl[1] < segment_k(guest_data::FloatOne) && dl[1] > segment_k(guest_data::Float_314124);
    if (pass) {
      double horiz = c.fprec_add(c.fprec_mul(dl[0], dl[0]), c.fprec_mul(dl[2], dl[2]));
      pass = c.fprec(static_cast<double>(radius) * radius) > horiz;
    }
    if (pass) {
      // The side normal lives on past the facing call: it is held as floats.
      float dx = ldf32(d + Vec4::kX), dy = ldf32(d + Vec4::kY), dz = ldf32(d + Vec4::kZ);
      double nd[4] = {static_cast<float>(c.fprec(dz - c.fprec(static_cast<double>(zero) * dy))),
                      static_cast<float>(c.fprec(c.fprec(static_cast<double>(zero) * dx) - c.fprec(static_cast<double>(zero) * dz))),
                      static_cast<float>(c.fprec(c.fprec(static_cast<double>(zero) * dy) - dx)), 0.0};
      segment_normalise(c, nd, 3);
      float n[3] = {static_cast<float>(nd[0]), static_cast<float>(nd[1]), static_cast<float>(nd[2])};
      c.icall_cdecl(site(3), guest_addr::RotateVectorAboutY, f.addr(), 0u, 0u, kOneBits, 0u, ld32(rotation + Vec4::kY));
      double dot = c.fprec(c.fprec(c.fprec(static_cast<double>(ldf32(f + Vec4::kX)) * n[0]) +
                                   c.fprec(static_cast<double>(ldf32(f + Vec4::kY)) * n[1])) +
                           c.fprec(static_cast<double>(ldf32(f + Vec4::kZ)) * n[2]));
      if (std::fabs(dot) > segment_k(guest_data::FloatTenth)) {
        uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
        st32(rotation + Vec4::kX, ld32(scene + MoverScene::kRotation + Vec4::kX));
        stf32(rotation + Vec4::kY, ldf32(scene + MoverScene::kYaw) + segment_k(guest_data::FloatHalfPi));
        st32(rotation + Vec4::kZ, ld32(scene + MoverScene::kRotation + Vec4::kZ));
        st32(rotation + Vec4::kW, dot < zero ? kPiBits : 0u);
        double el[3];
        for (uint32_t i = 0; i < 3; ++i) el[i] = c.fprec_sub(ldf32(m + 4 * i), ldf32(s + 4 * i));
        double q2 = c.fprec_add(c.fprec_add(c.fprec_mul(el[0], el[0]), c.fprec_mul(el[1], el[1])), c.fprec_mul(el[2], el[2]));
        stf32(distance, q2 >= zero ? static_cast<float>(x87_step::fsqrt(c, q2)) : zero);
        GuestVec4{position}.copy_from(GuestVec4{m.addr()});
        result = 1;
      }
    }
  }
  c.set_al(result);
  c.ret(16);
}
