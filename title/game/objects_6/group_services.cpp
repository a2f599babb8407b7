// The animated family's group services: the survey of the group against a reference point with
// its two state counts, the count increment, the separation of overlapping collision spheres, the
// start-point query and the avoidance steering around the other members in the ground plane.
#include <cfloat>

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"

namespace {

constexpr uint16_t kCountedBitA = 0x0400;  // bit 10 of +1346
constexpr uint16_t kCountedBitB = 0x0200;  // bit 9 of +1346
constexpr uint8_t kAskDistance = 0x01;     // bit 16 of +1280, in byte +1282
constexpr uint32_t kAskDistanceBit = 0x10000;
constexpr uint32_t kKeepHeight = 0x3;      // bits 0 and 1 of +952
constexpr uint32_t kStartPointQuery = 0x80;  // bit 7 of +1280

bool group_linked(uint32_t self) {
  return ld32(self + AnimObj::kGroupNext) != 0 || ld32(self + AnimObj::kGroupNode) != 0;
}

uint32_t group_first(GuestContext& c, GuestSite site, int at, uint32_t self) {
  c.icall_std(site(at), guest_addr::ListNode_FirstPayload, self + AnimObj::kGroupNode);
  return c.g_eax;
}

uint32_t group_next(GuestContext& c, GuestSite site, int at, uint32_t member) {
  c.icall_std(site(at), guest_addr::ListNode_NextPayload, member + AnimObj::kGroupNode);
  return c.g_eax;
}

bool group_in_family(GuestContext& c, GuestSite site, int at, uint32_t member) {
  c.vcall(site(at), member, AnimObj::kSlotTypeDescriptor);
  return class_chain_contains(c.g_eax, guest_data::AnimatedGameObjectBase_TypeDescriptor);
}

// The distance of Q from P over the four components, the squares summed y, z, w, x.
// Each step at the precision the control word selects.
float group_distance(GuestContext& c, uint32_t q, uint32_t p) {
  double dx = c.fprec_sub(ldf32(q + Vec4::kX), ldf32(p + Vec4::kX));
  double dy = c.fprec_sub(ldf32(q + Vec4::kY), ldf32(p + Vec4::kY));
  double dz = c.fprec_sub(ldf32(q + Vec4::kZ), ldf32(p + Vec4::kZ));
  double dw = c.fprec_sub(ldf32(q + Vec4::kW), ldf32(p + Vec4::kW));
  double s = c.fprec_mul(dy, dy);
  s = c.fprec_add(s, c.fprec_mul(dz, dz));
  s = c.fprec_add(s, c.fprec_mul(dw, dw));
  s = c.fprec_add(s, c.fprec_mul(dx, dx));
  if (s < static_cast<double>(ldf32(guest_data::FloatZero))) return ldf32(guest_data::FloatZero);
  return static_cast<float>(c.fprec_sqrt(s));
}

// |(x, z)| as the avoidance measures it: the zero constant when the sum compares below it.
double avoid_length(GuestContext& c, double x, double z) {
  double s = c.fprec_add(c.fprec_mul(x, x), c.fprec_mul(z, z));
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  if (s < zero) return zero;
  return c.fprec_sqrt(s);
}

double avoid_atan2(GuestContext& c, double y, double x) {
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return c.fpop();
}

double avoid_sin(GuestContext& c, double a) {
  c.fpush(a);
  x87_op_fsin(c);
  return c.fpop();
}

double avoid_cos(GuestContext& c, double a) {
  c.fpush(a);
  x87_op_fcos(c);
  return c.fpop();
}

}  // namespace

// Measures every family member of the group from the reference point of slot 33 and counts the
// members with the state bits 10 and 9; an object in no group measures itself.
GUEST_FUNCTION(0x83EC0, GameObjectP_SurveyGroup) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal p(c, Vec4::kSize);
    c.vcall(site(1), self, AnimObj::kSlotGoal, p.addr());
    uint32_t a = 0, b = 0;
    if (group_linked(self)) {
      for (uint32_t m = group_first(c, site, 2, self); m != 0; m = group_next(c, site, 3, m)) {
        if (!group_in_family(c, site, 4, m)) continue;
        uint32_t scene = ld32(m + AnimObj::kSceneObject);
        if (scene != 0) stf32(m + AnimObj::kSurveyDistance, group_distance(c, scene + SceneObjectApi::kPosition, p.addr()));
        uint16_t bits = ld16(m + AnimObj::kState1346);
        if ((bits & kCountedBitA) != 0) ++a;
        if ((bits & kCountedBitB) != 0) ++b;
      }
      for (uint32_t m = group_first(c, site, 5, self); m != 0; m = group_next(c, site, 6, m)) {
        if (!group_in_family(c, site, 7, m)) continue;
        st32(m + AnimObj::kCountA, a);
        st32(m + AnimObj::kCountB, b);
        st8(m + AnimObj::kSurveyDone, 1);
      }
    } else {
      uint32_t scene = ld32(self + AnimObj::kSceneObject);
      float distance = group_distance(c, scene + SceneObjectApi::kPosition, p.addr());
      stf32(self + AnimObj::kSurveyDistance, distance);
      st32(self + AnimObj::kCountA, 0);
      st32(self + AnimObj::kCountB, 0);
      st8(self + AnimObj::kSurveyDone, 1);
      if ((ld8(self + AnimObj::kOptionsByte2) & kAskDistance) != 0) {
        c.vcall(site(8), self, AnimObj::kSlotDistanceNotice, distance);
        st32(self + AnimObj::kOptions, ld32(self + AnimObj::kOptions) & ~kAskDistanceBit);
      }
    }
  }
  c.ret(0);
}

// Adds one to the first count of every family member of the group (of the object alone when it
// is in no group).
GUEST_FUNCTION(0x84140, GameObjectP_CountInGroup) {
  uint32_t self = c.g_ecx;
  if (group_linked(self)) {
    for (uint32_t m = group_first(c, site, 1, self); m != 0; m = group_next(c, site, 2, m)) {
      if (group_in_family(c, site, 3, m)) st32(m + AnimObj::kCountA, ld32(m + AnimObj::kCountA) + 1);
    }
  } else {
    st32(self + AnimObj::kCountA, ld32(self + AnimObj::kCountA) + 1);
  }
  c.ret(0);
}

// (sphere scale): pushes the object out of every group member whose collision sphere overlaps
// its own (its sphere as read at the start); AL = 1 when it was pushed.
GUEST_FUNCTION(0x86490, GameObject_SeparateFromGroup) {
  uint32_t self = c.g_ecx;
  float scale = c.arg_f32(0);
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  uint8_t pushed = 0;
  {
    GuestLocal vol(c, VolumeFill::kSize);
    GuestLocal a(c, OverlapSphere::kSize);
    GuestLocal b(c, OverlapSphere::kSize);
    GuestLocal result(c, OverlapResult::kSize);
    c.icall_cdecl(site(1), guest_addr::InvokeLinked324Slot75, vol.addr(), scene);
    if (c.al() != 0) {
      c.icall_this(site(2), guest_addr::Volume_GetSphere, vol.addr(), a.addr());
      stf32(a + OverlapSphere::kRadius, ldf32(a + OverlapSphere::kRadius) * scale);
      if (group_linked(self)) {
        for (uint32_t m = group_first(c, site, 3, self); m != 0; m = group_next(c, site, 4, m)) {
          uint32_t ms = ld32(m + AnimObj::kSceneObject);
          if (m == self || ms == 0) continue;
          c.icall_cdecl(site(5), guest_addr::InvokeLinked324Slot75, vol.addr(), ms);
          if (c.al() == 0) continue;
          c.icall_this(site(6), guest_addr::Volume_GetSphere, vol.addr(), b.addr());
          stf32(b + OverlapSphere::kRadius, ldf32(b + OverlapSphere::kRadius) * scale);
          st8(result + OverlapResult::kOptions, 0);
          c.icall_cdecl(site(7), guest_addr::Sphere_TestSphere, a.addr(), b.addr(), result.addr());
          if (c.al() == 0) continue;
          float vx = ldf32(result + OverlapResult::kSeparation + Vec4::kX);
          float vy = ldf32(result + OverlapResult::kSeparation + Vec4::kY);
          float vz = ldf32(result + OverlapResult::kSeparation + Vec4::kZ);
          if ((ld32(self + AnimObj::kObjectBits) & kKeepHeight) != 0) vy = 0.0f;
          uint32_t pos = scene + SceneObjectApi::kPosition;
          stf32(pos + Vec4::kX, ldf32(pos + Vec4::kX) - vx);
          stf32(pos + Vec4::kY, ldf32(pos + Vec4::kY) - vy);
          stf32(pos + Vec4::kZ, ldf32(pos + Vec4::kZ) - vz);
          st8(scene + SceneObjectApi::kWorldValid, 0);
          pushed = 1;
        }
      }
    }
  }
  c.set_al(pushed);
  c.ret(4);
}

// (start point): AL = 1 when another member of the group already uses that start point.
GUEST_FUNCTION(0x84FB0, GameObjectP_GroupMemberAtPoint) {
  uint32_t self = c.g_ecx;
  int32_t n = static_cast<int32_t>(c.arg(0));
  uint8_t found = 0;
  if ((ld32(self + AnimObj::kOptions) & kStartPointQuery) != 0 && group_linked(self)) {
    for (uint32_t m = group_first(c, site, 1, self); m != 0; m = group_next(c, site, 2, m)) {
      if (m != self && static_cast<int32_t>(ld32(m + AnimObj::kWaypoint)) == n) {
        found = 1;
        break;
      }
    }
  }
  c.set_al(found);
  c.ret(4);
}

// (scene object, target, detour record, sort flag): in the ground plane, pushes the scene
// position out of the members' avoidance circles, then finds the nearest member across the way
// to the target and proposes two detour points around it. AL = 1 when it proposed them.
GUEST_FUNCTION(0x859A0, GameObject_AvoidGroupMembers) {
  uint32_t self = c.g_ecx;
  uint32_t scene = c.arg(0);
  uint32_t target = c.arg(1);
  uint32_t record = c.arg(2);
  uint8_t sort = static_cast<uint8_t>(c.arg(3));
  if (!group_linked(self)) {
    c.set_al(0);
    c.ret(16);
    return;
  }
  const double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  const double k_half = static_cast<double>(ldf32(guest_data::FloatHalf));
  const double n_one = static_cast<double>(ldf32(guest_data::FloatOne));
  const double margin = static_cast<double>(ldf32(guest_data::FloatThousandth));
  const double min_length = static_cast<double>(ldf32(guest_data::NormaliseMinLength));
  const double a1 = static_cast<double>(ldf32(guest_data::FloatHalfPi));
  const double a2 = static_cast<double>(ldf32(guest_data::FloatPi));
  uint8_t answer = 0;
  {
    GuestLocal p(c, Vec4::kSize);
    GuestLocal q(c, Vec4::kSize);
    GuestLocal h(c, Vec4::kSize);
    GuestLocal blocker(c, Vec4::kSize);
    GuestLocal d1(c, Vec4::kSize);
    GuestLocal cand(c, 2 * Vec4::kSize);
    uint32_t spos = scene + SceneObjectApi::kPosition;
    guest_copy(p.addr(), spos, Vec4::kSize);
    double r0 = static_cast<double>(ldf32(self + AnimObj::kAvoidRadius));
    // Separation from every member the object overlaps, each against the moved position.
    for (uint32_t m = group_first(c, site, 1, self); m != 0; m = group_next(c, site, 2, m)) {
      uint32_t ms = ld32(m + AnimObj::kSceneObject);
      if (m == self || ms == 0) continue;
      uint32_t mpos = ms + SceneObjectApi::kPosition;
      double r = c.fprec(r0 + c.fprec(k_half * static_cast<double>(ldf32(m + AnimObj::kAvoidRadius))));
      // The offset and its direction stay on the x87 stack; only P is stored.
      double dx = c.fprec_sub(ldf32(p + Vec4::kX), ldf32(mpos + Vec4::kX));
      double dz = c.fprec_sub(ldf32(p + Vec4::kZ), ldf32(mpos + Vec4::kZ));
      double d = avoid_length(c, dx, dz);
      // A member standing exactly on the object gives no direction to push in: it is passed by.
      if (d <= r && d != zero) {
        double f = c.fprec_div(n_one, d);
        double nx = c.fprec_mul(dx, f);
        double nz = c.fprec_mul(dz, f);
        double g = c.fprec_sub(c.fprec_add(margin, r), d);
        stf32(p + Vec4::kX, static_cast<float>(c.fprec_add(ldf32(p + Vec4::kX), c.fprec_mul(g, nx))));
        stf32(p + Vec4::kZ, static_cast<float>(c.fprec_add(ldf32(p + Vec4::kZ), c.fprec_mul(g, nz))));
        st32(spos + Vec4::kX, ld32(p + Vec4::kX));
        st32(spos + Vec4::kZ, ld32(p + Vec4::kZ));
        st8(scene + SceneObjectApi::kWorldValid, 0);
      }
    }
    // The probe point a radius past the target along the way.
    // The way to the target and its direction stay on the x87 stack until Q is stored.
    double ux = c.fprec_sub(ldf32(target + Vec4::kX), ldf32(p + Vec4::kX));
    double uz = c.fprec_sub(ldf32(target + Vec4::kZ), ldf32(p + Vec4::kZ));
    double sq = c.fprec_add(c.fprec_mul(ux, ux), c.fprec_mul(uz, uz));
    if (!(sq < zero)) {
      double len = avoid_length(c, ux, uz);
      if (len > min_length) {
        double f = c.fprec_div(n_one, len);
        ux = c.fprec_mul(ux, f);
        uz = c.fprec_mul(uz, f);
      }
    }
    stf32(q + Vec4::kX, static_cast<float>(c.fprec_add(ldf32(target + Vec4::kX), c.fprec_mul(r0, ux))));
    st32(q + Vec4::kY, ld32(target + Vec4::kY));
    stf32(q + Vec4::kZ, static_cast<float>(c.fprec_add(ldf32(target + Vec4::kZ), c.fprec_mul(r0, uz))));
    st32(q + Vec4::kW, ld32(target + Vec4::kW));
    // The nearest member whose circle crosses the way.
    double best = static_cast<double>(FLT_MAX);
    double rb = 0.0;
    uint32_t first = group_first(c, site, 3, self);
    for (uint32_t m = first; m != 0; m = group_next(c, site, 4, m)) {
      uint32_t ms = ld32(m + AnimObj::kSceneObject);
      if (m == self || ms == 0) continue;
      uint32_t mpos = ms + SceneObjectApi::kPosition;
      float rho = static_cast<float>(c.fprec(k_half * static_cast<double>(ldf32(m + AnimObj::kAvoidRadius))));
      c.icall_cdecl(site(5), guest_addr::LargeVectorRoutineA, p.addr(), q.addr(), mpos, rho, h.addr());
      if (c.al() == 0) continue;
      double hx = c.fprec(static_cast<double>(ldf32(p + Vec4::kX)) - ldf32(h + Vec4::kX));
      double hz = c.fprec(static_cast<double>(ldf32(p + Vec4::kZ)) - ldf32(h + Vec4::kZ));
      double h2 = c.fprec(c.fprec(hx * hx) + c.fprec(hz * hz));
      if (h2 < best) {
        best = h2;
        guest_copy(blocker.addr(), mpos, Vec4::kSize);
        rb = rho;
      }
    }
    if (first != 0 && rb != zero) {
      float bx = ldf32(blocker + Vec4::kX), bz = ldf32(blocker + Vec4::kZ);
      double a = avoid_atan2(c, c.fprec(static_cast<double>(ldf32(p + Vec4::kX)) - bx),
                             c.fprec(static_cast<double>(ldf32(p + Vec4::kZ)) - bz));
      double big_r = c.fprec(r0 + rb);
      double a_first = c.fprec_add(a, a1);
      stf32(d1 + Vec4::kX,
            static_cast<float>(c.fprec(bx - c.fprec_mul(rb, avoid_sin(c, a_first)))));
      st32(d1 + Vec4::kY, ld32(blocker + Vec4::kY));
      stf32(d1 + Vec4::kZ,
            static_cast<float>(c.fprec(bz - c.fprec_mul(rb, avoid_cos(c, a_first)))));
      st32(d1 + Vec4::kW, ld32(blocker + Vec4::kW));
      double delta = 0.0;
      c.icall_cdecl(site(6), guest_addr::LargeVectorRoutineA, p.addr(), d1.addr(), blocker.addr(),
                    static_cast<float>(rb), h.addr());
      if (c.al() != 0) {
        double e = avoid_length(c, c.fprec(static_cast<double>(ldf32(d1 + Vec4::kX)) - ldf32(h + Vec4::kX)),
                                c.fprec(static_cast<double>(ldf32(d1 + Vec4::kZ)) - ldf32(h + Vec4::kZ)));
        double f = avoid_length(c, c.fprec(static_cast<double>(ldf32(p + Vec4::kX)) - ldf32(h + Vec4::kX)),
                                c.fprec(static_cast<double>(ldf32(p + Vec4::kZ)) - ldf32(h + Vec4::kZ)));
        double half_e = c.fprec(rb * c.fprec(e / c.fprec(rb + rb)));
        delta = c.fprec_add(a2, avoid_atan2(c, half_e, c.fprec(f + c.fprec(k_half * e))));
      }
      double theta[2] = {c.fprec(c.fprec_add(a, delta) - a1), c.fprec(c.fprec_add(a, a1) - delta)};
      for (uint32_t k = 0; k < 2; ++k) {
        uint32_t out = record + (k == 0 ? DetourRecord::kFirst : DetourRecord::kSecond);
        stf32(out + Vec4::kX,
              static_cast<float>(c.fprec(bx - c.fprec_mul(big_r, avoid_sin(c, theta[k])))));
        st32(out + Vec4::kY, ld32(target + Vec4::kY));
        stf32(out + Vec4::kZ,
              static_cast<float>(c.fprec(bz - c.fprec_mul(big_r, avoid_cos(c, theta[k])))));
        st32(out + Vec4::kW, ld32(blocker + Vec4::kW));
        guest_copy(cand + k * Vec4::kSize, out, Vec4::kSize);
      }
      if (sort != 0) {
        double dist[2];
        for (uint32_t k = 0; k < 2; ++k) {
          uint32_t ck = cand + k * Vec4::kSize;
          double ex = c.fprec(static_cast<double>(ldf32(target + Vec4::kX)) - ldf32(ck + Vec4::kX));
          double ez = c.fprec(static_cast<double>(ldf32(target + Vec4::kZ)) - ldf32(ck + Vec4::kZ));
          dist[k] = c.fprec(c.fprec(ex * ex) + c.fprec(ez * ez));
        }
        uint32_t chosen = dist[1] > dist[0] ? 0 : 1;
        guest_copy(record + DetourRecord::kChosen, cand + chosen * Vec4::kSize, Vec4::kSize);
        guest_copy(record + DetourRecord::kOther, cand + (1 - chosen) * Vec4::kSize, Vec4::kSize);
      }
      answer = 1;
    }
  }
  c.set_al(answer);
  c.ret(16);
}
