// The satellite ring object: its reaction to impacts on a satellite or on its body, and its
// per-update method (the state step, the ring of satellites and the scales easing back).
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace {

namespace SR = SatelliteRing;

// Writes s to x, y and z and zero to w, then clears the transform-valid byte. Setting a scale
// without that clear would leave the node marked as up to date with its old size.
void satellite_ring_set_scale(uint32_t node, float s) {
  stf32(node + SR::kNodeScale + Vec4::kX, s);
  stf32(node + SR::kNodeScale + Vec4::kY, s);
  stf32(node + SR::kNodeScale + Vec4::kZ, s);
  st32(node + SR::kNodeScale + Vec4::kW, 0);
  st8(node + SR::kNodeTransformValid, 0);
}

// The attach head points kAttachNode bytes into the body, so that offset is taken off to reach the
// body's base. An empty head gives 0 rather than a wrapped address, and callers test for it.
uint32_t ring_body(uint32_t self) {
  uint32_t head = ld32(ld32(self + SR::kSceneObject) + CharacterCStage::kSceneAttachHead);
  return head != 0 ? head - CharacterCStage::kAttachNode : 0;
}

// Moves the scale towards one by step_size, or by the whole remaining distance once that is
// smaller than snap, so it lands on one instead of swinging about it. With step 0.25 and snap 0.1,
// 2.0 becomes 1.75, and 1.05 becomes 1. The x scale is read and the result goes to x, y and z.
void ring_ease_scale(const GuestContext& c, uint32_t node, double step_size, double snap) {
  const double scale = ldf32(node + SR::kNodeScale);
  const double delta = c.fprec(ldf32(guest_data::FloatOne) - scale);
  double step = step_size;
  if (std::fabs(delta) < std::fabs(snap)) step = delta;
  // The sign is applied after the snap choice; taking the magnitude first keeps a negative delta
  // negative, so -0.05 stays -0.05.
  if (delta < ldf32(guest_data::FloatZero)) step = -std::fabs(step);
  satellite_ring_set_scale(node, static_cast<float>(c.fprec(scale + step)));
}

// One push and one pop leave the guest's x87 stack at its old depth. The result stays a double, so
// the caller decides where it is rounded to float.
double ring_sin(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsin(c);
  return c.fpop();
}

double ring_cos(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fcos(c);
  return c.fpop();
}

}  // namespace

// (record); pops 4; EAX = 0.
GUEST_FUNCTION(0x114850, SatelliteRing_HandleImpact) {
  uint32_t self = c.g_ecx;
  uint32_t other = ld32(c.arg(0) + SR::kImpactOther);
  uint32_t body = ring_body(self);
  int32_t count = lds32(self + SR::kSlotCount);
  uint32_t scene = ld32(self + SR::kSceneObject);
  // A null other counts as an impact on the body. A non-null object that is not the body is
  // handled wholly in this block, so neither a satellite hit nor an unknown object reaches the
  // body's counter.
  if (other != 0 && other != body) {
    for (int32_t i = 0; i < count; ++i) {
      uint32_t slot = self + SR::kSlotItems + 4 * static_cast<uint32_t>(i);
      uint32_t q = ld32(slot);
      if (q == 0 || q != other) continue;
      uint32_t hits = self + SR::kSlotHits + 4 * static_cast<uint32_t>(i);
      st32(hits, ld32(hits) - 1);
      // The hit is already counted here, so an impact on a still enlarged satellite uses up a hit
      // but neither enlarges it again nor removes it. This is how the counter can pass below zero.
      if (!(ldf32(q + SR::kNodeScale) < ldf32(guest_data::Float_2FE094))) break;
      satellite_ring_set_scale(q, 2.0f);
      if (lds32(hits) > 0) break;
      st8(q + SR::kNodeFlags, ld8(q + SR::kNodeFlags) & ~1u);
      GuestVec4 a{scene + SR::kNodePosition};
      GuestVec4 b{q + SR::kNodePosition};
      float p[4];
      // A satellite's position is stored as an offset from the scene object, so the sum gives its
      // world position: 10 + 1 = 11 for x.
      for (int k = 0; k < 4; ++k) p[k] = static_cast<float>(c.fprec(static_cast<double>(a.get(k)) + b.get(k)));
      c.icall_cdecl(site(1), guest_addr::CreateTypedObject, SR::kDebrisKey, SR::kDebrisType, p[0], p[1], p[2], p[3],
                    0u, 0u, 0u, 0u, 0u, 1.0f);
      // An empty slot is what the shield test and the update's count go by, so the remaining
      // satellites spread out on the next full update.
      st32(slot, 0);
      break;
    }
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  // While bit 0 is set, one occupied slot is enough to drop the impact with nothing changed.
  if ((ld8(self + SR::kBodyShieldFlags) & 1) != 0) {
    for (int32_t i = 0; i < count; ++i) {
      if (ld32(self + SR::kSlotItems + 4 * static_cast<uint32_t>(i)) != 0) {
        c.g_eax = 0;
        c.ret(4);
        return;
      }
    }
  }
  // The counter is tested before it is lowered: a body with 1 hit left is enlarged by the first
  // impact and finished by the second.
  if (lds32(self + SR::kBodyHitsLeft) > 0) {
    st32(self + SR::kBodyHitsLeft, ld32(self + SR::kBodyHitsLeft) - 1);
    // The title takes the model for granted; without one there is no scale to enlarge.
    if (body != 0) satellite_ring_set_scale(body, 1.5f);
  } else {
    st32(self + SR::kState, SR::kFinished);
    GuestVec4 pos{scene + SR::kNodePosition};
    c.icall_cdecl(site(2), guest_addr::SpawnTypedObject, 0u, SR::kFinishKey, SR::kFinishType, ld32(pos.at(0)),
                  ld32(pos.at(1)), ld32(pos.at(2)), ld32(pos.at(3)), 0u, 0u, 0u, 0u, 0u, 1.0f);
  }
  c.g_eax = 0;
  c.ret(4);
}

// EAX = 2 after a full update, -1 when the object is finished or has withdrawn out of view.
GUEST_FUNCTION(0x117AD0, SatelliteRing_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + SR::kCameraAxes);
  uint32_t scene = ld32(self + SR::kSceneObject);
  // The snapshot is taken before the state step, which may move the scene object. The satellites'
  // stored offsets belong to this earlier position.
  GuestVec4{self + SR::kBaseSnapshot}.copy_from(GuestVec4{scene + SR::kNodePosition});
  const double gap_offset = ldf32(self + SR::kRouteGapOffset);
  const double k0 = ldf32(guest_data::FloatZero);
  switch (ld32(self + SR::kState)) {
    case SR::kWaiting: {
      c.icall_this(site(2), guest_addr::SatelliteRing_WaitStep, self);
      // The step leaves its distance on the x87 stack, so it must be popped exactly once.
      if (std::fabs(c.fpop()) < gap_offset) st32(self + SR::kState, SR::kLeading);
      break;
    }
    case SR::kLeading: {
      c.icall_this(site(3), guest_addr::SatelliteRing_LeadStep, self);
      // The way back needs more than twice the gap, which stops the state from flickering at the
      // border. With a gap of 4, a distance of 3.5 starts leading and 8.5 ends it, while 8 does
      // not.
      if (c.fprec(gap_offset + gap_offset) < std::fabs(c.fpop())) st32(self + SR::kState, SR::kWaiting);
      break;
    }
    case SR::kWithdrawing: {
      c.icall_this(site(4), guest_addr::SatelliteRing_WithdrawStep, self);
      if (c.fpop() < k0) {
        c.g_eax = SR::kGone;
        c.ret(0);
        return;
      }
      break;
    }
    case SR::kFinished:
      c.g_eax = SR::kGone;
      c.ret(0);
      return;
    default:
      break;
  }

  const uint32_t angles[3] = {SR::kAngleA, SR::kAngleB, SR::kAngleC};
  const uint32_t steps[3] = {guest_data::RingAngleStepA, guest_data::Float_315090, guest_data::Float_31CB20};
  for (int k = 0; k < 3; ++k) {
    c.icall_cdecl(site(5 + k), guest_addr::WrapAngle,
                  static_cast<float>(c.fprec(static_cast<double>(ldf32(steps[k])) + ldf32(self + angles[k]))));
    stf32(self + angles[k], static_cast<float>(c.fpop()));
  }
  const double a = ldf32(self + SR::kAngleA);
  const double b = ldf32(self + SR::kAngleB);
  const double cc = ldf32(self + SR::kAngleC);
  // The radius swings by up to one either side of the constant as angle C runs. The vector (0, r)
  // is then turned by angle A.
  const double r = c.fprec_add(ldf32(guest_data::RaisedPointHeight), ring_sin(c, cc));
  const double sin_a = ring_sin(c, a), cos_a = ring_cos(c, a);
  float vx = static_cast<float>(c.fprec(c.fprec_mul(k0, cos_a) - c.fprec_mul(r, sin_a)));
  float vy = static_cast<float>(c.fprec(c.fprec_mul(r, cos_a) + c.fprec_mul(k0, sin_a)));

  const int32_t slots = lds32(self + SR::kSlotCount);
  int32_t count = 0;
  for (int32_t i = 0; i < slots; ++i) count += ld32(self + SR::kSlotItems + 4 * static_cast<uint32_t>(i)) != 0;
  const double turn = ldf32(guest_data::FloatTwoPi);
  for (int32_t i = 0; i < slots; ++i) {
    uint32_t s = ld32(self + SR::kSlotItems + 4 * static_cast<uint32_t>(i));
    if (s == 0) continue;
    st8(s + SR::kNodeTransformFlags, SR::kSatelliteTransformFlags);
    // The division is reached with an occupied slot in hand, so count is at least one.
    const double theta = c.fprec_div(turn, static_cast<double>(count));
    const double st = ring_sin(c, theta), ct = ring_cos(c, theta);
    // The vector is carried from one satellite to the next and turned by a further 1/count of a
    // circle each time. Both components need the old pair, hence nx and ny.
    const float nx = static_cast<float>(c.fprec(c.fprec_mul(vx, ct) - c.fprec_mul(vy, st)));
    const float ny = static_cast<float>(c.fprec(c.fprec_mul(vy, ct) + c.fprec_mul(vx, st)));
    vx = nx;
    vy = ny;
    const double phase =
        c.fprec_div(c.fprec_mul(turn, static_cast<double>(i)), static_cast<double>(count));
    const double h = c.fprec_mul(2.0, ring_sin(c, c.fprec(b + c.fprec(a + phase))));  // kept for the goal
    GuestLocal p(c, 16), goal(c, 16), out(c, 16);
    GuestVec4 rel{s + SR::kNodePosition};
    GuestVec4 base{self + SR::kBaseSnapshot};
    GuestVec4 pv{p.addr()};
    for (int k = 0; k < 4; ++k) pv.set(k, static_cast<float>(c.fprec(static_cast<double>(rel.get(k)) + base.get(k))));
    GuestVec4 now{ld32(self + SR::kSceneObject) + SR::kNodePosition};
    const float pnow[4] = {now.get(0), now.get(1), now.get(2), now.get(3)};
    GuestVec4 g{goal.addr()};
    g.set(0, static_cast<float>(c.fprec(static_cast<double>(pnow[0]) + vx)));
    g.set(1, static_cast<float>(c.fprec(static_cast<double>(pnow[1]) + vy)));
    g.set(2, static_cast<float>(c.fprec(pnow[2] + h)));
    g.set(3, pnow[3]);
    c.icall_cdecl(site(8), guest_addr::VectorGeometryQueryA, out.addr(), p.addr(), goal.addr(), 6.0f, 0.5f);
    GuestVec4 o{out.addr()};
    // Back to an offset, now from the position after the state step, which is what the next
    // update's snapshot starts from.
    for (int k = 0; k < 4; ++k) rel.set(k, static_cast<float>(c.fprec(static_cast<double>(o.get(k)) - pnow[k])));
    st8(s + SR::kNodeTransformValid, 0);
    ring_ease_scale(c, s, ldf32(guest_data::Float_2F0AA4), ldf64(guest_data::Double_31CB18));
  }
  // The title takes the model for granted; without one there is no scale to ease.
  uint32_t body = ring_body(self);
  if (body != 0) ring_ease_scale(c, body, ldf32(guest_data::Float_2FABC0), ldf64(guest_data::Double_31CB10));
  c.g_eax = SR::kDone;
  c.ret(0);
}
