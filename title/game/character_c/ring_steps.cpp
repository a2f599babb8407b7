// The satellite ring object's state steps: waiting for the player's character on the route,
// leading ahead of it, and withdrawing back along the route until it leaves the camera's view.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

namespace SR = SatelliteRing;

// Host copy of a guest vector of four floats, with w at index 3. Arithmetic on it leaves guest
// memory alone until ring_store writes it back.
struct RingVec {
  float v[4];
};

RingVec ring_load(uint32_t at) {
  GuestVec4 g{at};
  return {{g.get(0), g.get(1), g.get(2), g.get(3)}};
}

void ring_store(uint32_t at, const RingVec& r) {
  GuestVec4 g{at};
  for (int i = 0; i < 4; ++i) g.set(i, r.v[i]);
}

// Each difference is rounded to the x87 precision in force and then to a float. The w components
// are subtracted too, so two points with w = 1 give a direction with w = 0.
RingVec ring_sub(const GuestContext& c, const RingVec& a, const RingVec& b) {
  RingVec r;
  for (int i = 0; i < 4; ++i) r.v[i] = static_cast<float>(c.fprec(static_cast<double>(a.v[i]) - b.v[i]));
  return r;
}

double ring_sq(const GuestContext& c, float x) { return c.fprec_mul(x, x); }

// The class's inline normalisation: (x, y, z) scaled by 1 / length when the length is above the
// smallest one, w = the zero constant (scaled alike).
RingVec ring_safe_normalise(const GuestContext& c, RingVec r) {
  const double k0 = ldf32(guest_data::FloatZero);
  double l2 = c.fprec(c.fprec(ring_sq(c, r.v[0]) + ring_sq(c, r.v[1])) + ring_sq(c, r.v[2]));
  // The comparison keeps a negative or not-a-number sum out of the square root; the length is then
  // the zero constant.
  double len = l2 >= k0 ? c.fprec_sqrt(l2) : k0;
  if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
    double k = c.fprec(ldf32(guest_data::FloatOne) / len);
    for (int i = 0; i < 3; ++i) r.v[i] = static_cast<float>(c.fprec(r.v[i] * k));
    r.v[3] = static_cast<float>(c.fprec(k0 * k));
  } else {
    // A vector at or below the smallest length keeps its x, y and z unscaled, which avoids
    // dividing by a length near zero.
    r.v[3] = static_cast<float>(k0);
  }
  return r;
}

// Finds the route point nearest to `at` (the query's outputs go to scratch records); the answer
// of the query, and the route distance through `distance`.
bool ring_locate(GuestContext& c, uint32_t ret, uint32_t self, uint32_t at, uint32_t point, uint32_t distance,
                 uint32_t update) {
  GuestLocal rec3(c, 16), rec4(c, 16);
  c.icall_this(ret, guest_addr::PointListQuery_FindNearest, self + SR::kRouteQuery, at, point, rec3.addr(),
               rec4.addr(), 0u, distance, update);
  // The answer is in the low byte of eax alone. Callers return on false before they read the
  // distance or the point.
  return c.al() != 0;
}

// Turns pitch and yaw a fraction of the way towards the direction e (from the player's character
// to the object).
void ring_turn_towards(GuestContext& c, uint32_t ret_arcsin, uint32_t ret_wrap1, uint32_t ret_wrap2, uint32_t scene,
                       const RingVec& e) {
  // Both angles are read, moved by the same fraction of the remaining difference and written back,
  // so repeated steps close in on the goal without jumping to it. The length is summed as y, z,
  // then x, and rounded after each addition; another order can change the last bits.
  const double k0 = ldf32(guest_data::FloatZero);
  double l2 = c.fprec(c.fprec(ring_sq(c, e.v[1]) + ring_sq(c, e.v[2])) + ring_sq(c, e.v[0]));
  double len = l2 >= k0 ? c.fprec_sqrt(l2) : k0;
  // At one and the same point the ratio is 0 / 0: the pitch goal is then level instead of a
  // value that is not a number and would stay in the angle for good.
  double s = len != 0.0 ? c.fprec(e.v[1] / len) : 0.0;
  // Rounding can carry the ratio just past 1 or -1, so it is brought back into the range of a
  // sine.
  if (s > ldf32(guest_data::FloatOne)) {
    s = 1.0;
  } else if (s < ldf32(guest_data::FloatMinusOne)) {
    s = -1.0;
  }
  const double rate = ldf32(guest_data::FloatTenth);
  c.icall_cdecl(ret_arcsin, guest_addr::ClampedArcSin, static_cast<float>(s));
  // The sign is turned: an object above the character (positive y) gets a negative pitch goal.
  double target = -c.fpop();
  double a = ldf32(scene + CharacterCDefault::kAngleX);
  // The difference is wrapped before it is scaled, so that a goal on the other side of the wrap
  // point does not cause a long turn. The sum stored afterwards is not wrapped again.
  c.icall_cdecl(ret_wrap1, guest_addr::WrapAngle, static_cast<float>(c.fprec_sub(target, a)));
  stf32(scene + CharacterCDefault::kAngleX,
        static_cast<float>(c.fprec(c.fprec_mul(rate, c.fpop()) + a)));
  st8(scene + CharacterCSetup::kSceneTransformValid, 0);
  // The order of the pushes matters: fpatan takes ST1 over ST0, here x over z, and leaves one
  // value. Yaw is therefore 0 along +z and a quarter turn along +x.
  c.fpush(e.v[0]);
  c.fpush(e.v[2]);
  x87_op_fpatan(c);
  target = c.fpop();
  a = ldf32(scene + CharacterCDefault::kAngleY);
  c.icall_cdecl(ret_wrap2, guest_addr::WrapAngle, static_cast<float>(c.fprec_sub(target, a)));
  stf32(scene + CharacterCDefault::kAngleY,
        static_cast<float>(c.fprec(c.fprec_mul(rate, c.fpop()) + a)));
  st8(scene + CharacterCSetup::kSceneTransformValid, 0);
}

// Answers the character's route distance plus the gap offset, minus the object's own distance: 7 +
// 5 - 10 = 2. Both queries must succeed before the angles are touched, so a failure leaves the
// object's direction unchanged.
double ring_wait(GuestContext& c, GuestSite site, uint32_t self) {
  const double fail = ldf32(guest_data::Float_2F0D9C);
  uint32_t active = ld32(guest_data::ActiveCharacter);
  // Without a character to wait for there is no route distance to compare.
  if (active == 0) return fail;
  uint32_t scene = ld32(self + SR::kSceneObject);
  GuestLocal a(c, 16), b(c, 16), point(c, 16), dist_a(c, 4), dist_b(c, 4);
  GuestVec4{a.addr()}.copy_from(GuestVec4{scene + SR::kNodePosition});
  GuestVec4{b.addr()}.copy_from(GuestVec4{ld32(active + CharacterC::kSceneObject) + SR::kNodePosition});
  // The last argument is 1 for the object's query and 0 for the character's; ring_lead passes them
  // the other way round.
  if (!ring_locate(c, site(1), self, a.addr(), point.addr(), dist_a.addr(), 1u)) return fail;
  if (!ring_locate(c, site(2), self, b.addr(), point.addr(), dist_b.addr(), 0u)) return fail;
  double gap = c.fprec(c.fprec(static_cast<double>(ldf32(dist_b.addr())) + ldf32(self + SR::kRouteGapOffset)) -
                       ldf32(dist_a.addr()));
  RingVec v = ring_sub(c, ring_load(a.addr()), ring_load(b.addr()));
  ring_turn_towards(c, site(3), site(4), site(5), scene, v);
  // Rounded to a float before it is returned, unlike the sum in ring_withdraw.
  return static_cast<float>(gap);
}

// Builds a goal from three parts: the route point one gap offset along from the object, the
// character's own offset from the route, and a vertical bob. The object is moved through the
// geometry query, turned, and its spawn slots are run. All failures return before the object, the
// time sums or the slots change.
double ring_lead(GuestContext& c, GuestSite site, uint32_t self) {
  const double fail = ldf32(guest_data::Float_2F0D9C);
  uint32_t active = ld32(guest_data::ActiveCharacter);
  if (active == 0) return fail;
  uint32_t scene = ld32(self + SR::kSceneObject);
  GuestLocal a(c, 16), b(c, 16), point(c, 16), near(c, 16), dist(c, 4), q(c, 16), goal(c, 16), out(c, 16);
  GuestVec4{a.addr()}.copy_from(GuestVec4{scene + SR::kNodePosition});
  GuestVec4{b.addr()}.copy_from(GuestVec4{ld32(active + CharacterC::kSceneObject) + SR::kNodePosition});
  if (!ring_locate(c, site(1), self, a.addr(), point.addr(), dist.addr(), 0u)) return fail;
  if (!ring_locate(c, site(2), self, b.addr(), near.addr(), dist.addr(), 1u)) return fail;
  const RingVec av = ring_load(a.addr());
  const RingVec bv = ring_load(b.addr());
  // How far the character stands off its nearest route point; adding this to the goal lets the
  // object follow sideways movement.
  RingVec d = ring_sub(c, bv, ring_load(near.addr()));
  // The squared length is compared, and only a longer offset is cut to the reach. One exactly at
  // the limit is kept as it is.
  if (c.fprec(c.fprec(ring_sq(c, d.v[1]) + ring_sq(c, d.v[2])) + ring_sq(c, d.v[0])) >
      ldf32(guest_data::Float_2FD964)) {
    d = ring_safe_normalise(c, d);
    const double reach = ldf32(guest_data::FloatFive);
    for (float& x : d.v) x = static_cast<float>(c.fprec(reach * x));
  }
  ring_store(q.addr(), av);
  // The same buffer is start point and result, so q holds the advanced point afterwards; av keeps
  // the old one.
  c.vcall(site(3), self + SR::kRouteQuery, CharacterCPathSteer::kQuerySlotAlong, ldf32(self + SR::kRouteGapOffset),
          q.addr(), q.addr());
  const RingVec qv = ring_load(q.addr());
  c.fpush(ldf32(self + SR::kAngleB));
  x87_op_fsin(c);
  // The sine swings the goal up to 2 units above or below the route height.
  const double bob = c.fprec_mul(2.0, c.fpop());
  RingVec g;
  for (int i = 0; i < 4; ++i) g.v[i] = static_cast<float>(c.fprec(static_cast<double>(qv.v[i]) + d.v[i]));
  // The height is worked out again from q and d, not from g, so the bob is added before the sum is
  // rounded to a float.
  g.v[1] = static_cast<float>(c.fprec(c.fprec(static_cast<double>(qv.v[1]) + d.v[1]) + bob));
  ring_store(goal.addr(), g);
  c.icall_cdecl(site(4), guest_addr::VectorGeometryQueryA, out.addr(), a.addr(), goal.addr(), 7.0f, 0.5f);
  // The position comes from the query's result, not from the goal. The transform flag is cleared
  // with it, since the transform was built for the old place.
  GuestVec4{scene + SR::kNodePosition}.copy_from(GuestVec4{out.addr()});
  st8(scene + SR::kNodeTransformValid, 0);
  // Uses the positions read at the start, so the turn follows the direction before this step's
  // move.
  ring_turn_towards(c, site(5), site(6), site(7), scene, ring_sub(c, av, bv));
  uint32_t head = ld32(scene + CharacterCStage::kSceneAttachHead);
  // The head points at a link inside the item, kAttachNode bytes from its start. Both a null head
  // and a link whose item would be at address 0 mean there is nothing attached.
  if (head != 0 && head - CharacterCStage::kAttachNode != 0) {
    const double dt = ldf32(guest_data::BaseOverFrameRate);
    // These two sums are global guest words, so every ring object that takes this step adds to the
    // same pair.
    stf32(guest_data::RingTimeAccumA, static_cast<float>(c.fprec(
                                          ldf32(guest_data::RingTimeAccumA) + c.fprec(ldf32(guest_data::Float_318244) * dt))));
    stf32(guest_data::RingTimeAccumB, static_cast<float>(c.fprec(
                                          ldf32(guest_data::RingTimeAccumB) + c.fprec(ldf32(guest_data::Float_31CAF0) * dt))));
  }
  // Runs after the move, so that new objects are placed from the updated scene node. The 0.0f only
  // fills the stack word that the callee pops.
  c.icall_this(site(8), guest_addr::SatelliteRing_RunSpawnSlots, self, 0.0f);
  return ldf32(guest_data::FloatZero);
}

// Moves the object the opposite way along the route, then answers the cosine between the camera's
// view direction and the direction to the object's new place: 1 straight ahead, 0 to the side, -1
// behind.
double ring_withdraw(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t scene = ld32(self + SR::kSceneObject);
  GuestLocal a(c, 16), point(c, 16), dist(c, 4), q(c, 16), out(c, 16);
  GuestVec4{a.addr()}.copy_from(GuestVec4{scene + SR::kNodePosition});
  if (!ring_locate(c, site(1), self, a.addr(), point.addr(), dist.addr(), 0u)) return ldf32(guest_data::Float_2F0D9C);
  GuestVec4{q.addr()}.copy_from(GuestVec4{a.addr()});
  c.vcall(site(2), self + SR::kRouteQuery, CharacterCPathSteer::kQuerySlotAlong,
          static_cast<float>(-static_cast<double>(ldf32(self + SR::kRouteGapOffset))), q.addr(), q.addr());
  c.icall_cdecl(site(3), guest_addr::VectorGeometryQueryA, out.addr(), a.addr(), q.addr(), 10.0f, 0.5f);
  GuestVec4{scene + SR::kNodePosition}.copy_from(GuestVec4{out.addr()});
  st8(scene + SR::kNodeTransformValid, 0);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t cam = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  // The move has already been stored at this point. Without a camera the answer is the same as for
  // an object directly behind it.
  if (cam == 0) return ldf32(guest_data::FloatMinusOne);
  const RingVec eye = ring_load(cam + CharacterCCamera::kPosition);
  RingVec view = ring_sub(c, ring_load(cam + CharacterCCamera::kTarget), eye);
  view.v[3] = 0.0f;
  const RingVec f = ring_safe_normalise(c, view);
  // An object at the camera's own point gives a vector too short to scale, so the cosine comes out
  // as about 0.
  const RingVec g = ring_safe_normalise(c, ring_sub(c, ring_load(out.addr()), eye));
  double dot = c.fprec(static_cast<double>(f.v[0]) * g.v[0]);
  for (int i = 1; i < 4; ++i) dot = c.fprec(dot + c.fprec(static_cast<double>(f.v[i]) * g.v[i]));
  return dot;  // answered on the x87 stack as summed
}

}  // namespace

// The route gap in ST0.
GUEST_FUNCTION(0x1118A0, SatelliteRing_WaitStep) {
  // The object arrives in ecx. The result is pushed only after the helper has popped its own
  // values, so exactly one value is left on the x87 stack.
  double r = ring_wait(c, site, c.g_ecx);
  c.fpush(r);
  c.ret(0);
}

// Zero in ST0, or the failure value when the route cannot be queried.
GUEST_FUNCTION(0x114360, SatelliteRing_LeadStep) {
  double r = ring_lead(c, site, c.g_ecx);
  c.fpush(r);
  c.ret(0);
}

// How squarely the object lies in front of the camera, in ST0.
GUEST_FUNCTION(0x111AE0, SatelliteRing_WithdrawStep) {
  // Pushed without a cast to float, so the caller sees the sum at the x87 precision in force.
  double r = ring_withdraw(c, site, c.g_ecx);
  c.fpush(r);
  c.ret(0);
}
