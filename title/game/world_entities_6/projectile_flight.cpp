// The projectile's per-frame update (launch, flight, rest) and its flight-time estimate.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace {

namespace Shot = WorldEntity330BE8;
namespace PF = ProjectileFlags;
namespace Motion = ShotMotion;

// Moves the projectile frame by frame according to its behaviour state. In state 1 the update
// creates a motion record, derives a launch velocity and facing from the target point, sets the
// lifetime and enters state 2. In state 2 it checks contact, time, distance and targets in a fixed
// order before it adjusts rotation and fall; in state 3 it only counts down. The motion record
// hangs on the scene object and is shared with the flight-time estimate, so it must be linked and
// given its vector before the estimate is called.
constexpr uint32_t kFlightOneBits = 0x3F800000;
constexpr uint32_t kFlightShakeBits = 0x41200000;  // 10.0
constexpr uint32_t kFlightHalfBits = 0x3F000000;
constexpr uint32_t kFlightLifeBits = 0x40400000;   // 3.0
constexpr uint32_t kFlightDragBits = 0x3E19999A;   // 0.15
constexpr uint32_t kFlightProbeBits = 0x41C80000;  // 25.0
constexpr uint32_t kFlightSoundA = 0x1AF000FA;
constexpr uint32_t kFlightSoundB = 0x1AF000F4;
constexpr uint8_t kFlightRotationMode = 4;

// Constants are read from guest memory by address, so the argument is a location and not a value.
float flight_k(uint32_t constant) { return ldf32(constant); }

// D, the vector from P to the target point: a local vector of the update, four floats.
void flight_to_target(GuestContext& c, uint32_t self, uint32_t p, float d[4]) {
  uint32_t t = self + GameObject::kTargetPoint;
  for (uint32_t k = 0; k < 4; ++k) {
    // Each difference is narrowed to float before use, so later sums work on single-precision
    // components. With equal w values d[3] is 0 and adds nothing to a length.
    d[k] = static_cast<float>(c.fprec(static_cast<double>(ldf32(t + 4 * k)) - ldf32(p + 4 * k)));
  }
}

double flight_sq(GuestContext& c, double v) { return c.fprec_mul(v, v); }

// Normalises (x, y, z) when its length exceeds the shortest normalised length; w = K0 x factor.
void flight_normalise(GuestContext& c, double n[3], double sum, double& w) {
  double k0 = flight_k(guest_data::FloatZero);
  w = k0;
  // Written as a negated test so that a NaN sum also leaves early. On either early return n stays
  // as it came in, unscaled and not zeroed.
  if (!(sum >= k0)) return;
  double len = c.fprec_sqrt(sum);
  if (!(len > flight_k(guest_data::NormaliseMinLength_2F03A0))) return;
  // For (3, 0, 4) the caller passes sum 25: the length is 5, the factor 0.2 and the result (0.6,
  // 0, 0.8). The caller forms the sum itself because the order of the additions can change the
  // last bits.
  double f = c.fprec(flight_k(guest_data::FloatOne) / len);
  for (int k = 0; k < 3; ++k) n[k] = c.fprec_mul(n[k], f);
  w = c.fprec(k0 * f);
}

// Pitch from a vertical component: the clamps, else the runtime's arcsine.
void flight_pitch(GuestContext& c, GuestSite site, int n, uint32_t scene, double y) {
  double pitch;
  // The clamps keep the arcsine inside its domain. They matter because the launch passes a
  // velocity component, not a unit one: 0.8 at speed 2 gives 1.6, which becomes half pi.
  if (y < flight_k(guest_data::FloatMinusOne)) {
    pitch = flight_k(guest_data::FloatMinusHalfPi);
  } else if (y > flight_k(guest_data::FloatOne)) {
    pitch = flight_k(guest_data::FloatHalfPi);
  } else {
    // The argument goes in and the result comes back on the FPU stack, so the push and the pop
    // must stay paired.
    c.fpush(y);
    c.icall(site(n), guest_addr::Crt_asin);
    pitch = c.fpop();
  }
  stf32(scene + SceneNode::kRotation + Vec4::kX, static_cast<float>(pitch));
}

void flight_store_vec(uint32_t at, const double v[4]) {
  for (uint32_t k = 0; k < 4; ++k) stf32(at + 4 * k, static_cast<float>(v[k]));
}

}  // namespace

// The flight time from the motion record: the distance the current motion gets before it hits
// something, over the speed, capped.
GUEST_FUNCTION(0x18C7C0, WorldEntity330BE8_EstimateFlightTime) {
  // Leaves its result on the FPU stack, and the caller has to pop it. The record is found through
  // the scene's link, not passed in, so it must already be linked and hold the launch velocity.
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t m = ld32(scene + SceneObject::kLinkB);
  uint32_t p = scene + SceneNode::kPosition;
  double kt = flight_k(guest_data::Float_2F0A98);
  double v[4] = {ldf32(m + Motion::kVelocity + Vec4::kX),
                 c.fprec(kt * ldf32(m + Motion::kVertical)),
                 ldf32(m + Motion::kVelocity + Vec4::kZ), ldf32(m + Motion::kVelocity + Vec4::kW)};
  // A side effect beyond the estimate: the record's saved position becomes the node's present one.
  GuestVec4{m + Motion::kPosition}.copy_from(GuestVec4{p});
  double t;
  {
    // One block holds two vectors side by side, the ray's start first and its direction 16 bytes
    // later.
    GuestLocal locals(c, 2 * Vec4::kSize);
    uint32_t pc = locals.addr(), vc = pc + Vec4::kSize;
    GuestVec4{pc}.copy_from(GuestVec4{p});
    flight_store_vec(vc, v);
    c.icall_std(site(1), guest_addr::RayCast_HitDistance, pc, vc, kFlightProbeBits, 0u);
    t = c.fpop();
  }
  double k0 = flight_k(guest_data::FloatZero);
  double knear = flight_k(guest_data::FloatOneAndHalf);
  // The constant serves twice, as a margin taken off the hit distance and as the cap on the
  // result. A hit closer than the margin gives 0 and so a flight time of 0.
  double r = c.fprec_sub(t, knear);
  if (k0 >= r) r = 0.0;
  // Narrowed to float again so that the speed is computed from the same values the ray was given.
  double vx = static_cast<float>(v[0]), vy = static_cast<float>(v[1]), vz = static_cast<float>(v[2]);
  double sum = c.fprec(c.fprec(flight_sq(c, vz) + flight_sq(c, vx)) + flight_sq(c, vy));
  double s = sum < k0 ? k0 : c.fprec_sqrt(sum);
  // With a margin of 1.5, a hit distance of 11.5 and a speed of 4, r is 10 and r / s is 2.5; that
  // is scaled by kt, then capped.
  double y = c.fprec(kt * c.fprec(r / s));
  c.fpush(knear <= y ? knear : y);
  c.ret(0);
}

// One call per frame. Camera axes are applied in every state unless the flag forbids it; then the
// state picks launch, flight or rest, and each branch sets eax and returns. Flags and speed are
// read once at the top, so code below works on those copies, and the launch must refresh speed
// after rewriting it.
GUEST_FUNCTION(0x18C920, WorldEntity330BE8_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t m = ld32(scene + SceneObject::kLinkB);
  uint32_t flags = ld32(self + Shot::kFlags);
  if ((flags & PF::kNoCameraAxes) == 0) {
    c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + Shot::kCameraAxes);
  }
  uint32_t p = scene + SceneNode::kPosition;
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  double k0 = flight_k(guest_data::FloatZero);
  double speed = ldf32(self + Shot::kSpeed);
  // The end sequence: the item removed, the typed object spawned with the end-spawn flag.
  auto end_sequence = [&](int n) {
    // Does what an unforced Finish does, but sets only eax and leaves the return to its caller. It
    // uses up four call-site numbers from n: 13 to 16 for landing and 17 to 20 for the timeout, so
    // the next free one is 21.
    uint32_t item = ld32(self + Shot::kItem);
    if (item != 0) {
      c.icall_this(site(n), guest_addr::SceneObject_DestroyAttachment, scene, item);
      st32(self + Shot::kItem, 0);
    }
    if ((ld32(self + Shot::kFlags) & PF::kEndSpawn) != 0) {
      uint32_t q = guest_data::DefaultOrientation;
      c.icall_cdecl(site(n + 1), guest_addr::CreateTypedObject, ld32(self + Shot::kEndType),
                    ld32(self + Shot::kEndSecond), ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                    ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(q + Vec4::kX),
                    ld32(q + Vec4::kY), ld32(q + Vec4::kZ), ld32(q + Vec4::kW), 0u, kFlightOneBits);
      c.vcall(site(n + 2), self, Shot::kSlotEnded);
      c.g_eax = 2;
    } else {
      c.vcall(site(n + 3), self, Shot::kSlotEnded);
      c.g_eax = 0xFFFFFFFFu;
    }
  };
  if (state == 1) {
    // L1: the motion record from the creator the class descriptor names.
    c.icall(site(2), ld32(guest_data::ReturningProjectile_MotionCreator));
    m = c.g_eax;
    // Without a record the shot is reported over before anything is linked or the state changes.
    if (m == 0) {
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    float d[4];
    flight_to_target(c, self, p, d);
    c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
    // The record must be linked here because the estimate further down reaches it through the
    // scene object.
    c.icall_this(site(4), guest_addr::SceneObject_SetLink328, scene, m);
    c.vcall(site(5), m, 1);
    GuestVec4{m + Motion::kPosition}.copy_from(GuestVec4{p});
    // Bit 0 starts clear and is set again below only for a kNoLift shot.
    st8(m + Motion::kFlags, ld8(m + Motion::kFlags) & 0xFEu);
    double vy = 0.0;
    bool ballistic = (flags & PF::kBallistic) != 0;
    if (ballistic) {
      double sum = c.fprec(c.fprec(flight_sq(c, d[0]) + flight_sq(c, d[2])) + flight_sq(c, d[1]));
      double q;
      if (sum < k0) {
        q = c.fprec_sqrt(k0);
      } else {
        double s = c.fprec_sqrt(sum);
        // q is the square root of the distance. For the offset (6, 0, 8) the sum is 100, the
        // distance 10 and q about 3.162, so a speed of 0.4 becomes about 1.265.
        q = s < k0 ? k0 : c.fprec_sqrt(s);
      }
      // Stored back as well, since the flight state adds this speed to the distance travelled on
      // each update.
      stf32(self + Shot::kSpeed, static_cast<float>(c.fprec(speed * q)));
      speed = ldf32(self + Shot::kSpeed);
      double dist = sum < k0 ? k0 : c.fprec_sqrt(sum);
      // Flight time in updates: 10 / 1.265 is about 7.9 for the same offset.
      double t = c.fprec(dist / speed);
      double fall = c.fprec(c.fprec(flight_k(guest_data::Float_330DD0) * t) * t);
      // Solves d[1] = vy * t + K * t * t for vy, K being the constant used in fall. Horizontal
      // speed is the unit direction times speed, so it covers its own share of the offset in the
      // same t.
      vy = c.fprec(c.fprec(d[1] - fall) / t);
    }
    // L6-L8: the launch velocity.
    double n[3] = {d[0], d[1], d[2]};
    double w;
    flight_normalise(c, n, c.fprec(c.fprec(flight_sq(c, d[0]) + flight_sq(c, d[2])) + flight_sq(c, d[1])), w);
    double vel[4] = {c.fprec(n[0] * speed), c.fprec(n[1] * speed), c.fprec(n[2] * speed),
                     c.fprec_mul(w, speed)};
    // Only the vertical part is replaced; the horizontal parts already match the time used above.
    if (ballistic) vel[1] = vy;
    GuestLocal vbuf(c, Vec4::kSize);
    uint32_t vv = vbuf.addr();
    flight_store_vec(vv, vel);
    c.icall_this(site(6), guest_addr::MotionRecord_SetFromVector, m, vv);
    // With kKeepLife the time already in the object stands. Otherwise the estimate runs on the
    // straight launch velocity just set, before any lift is added.
    if ((flags & PF::kKeepLife) == 0) {
      c.call_this(site(7), WorldEntity330BE8_EstimateFlightTime, self);
      stf32(self + Shot::kTimeLeft, static_cast<float>(c.fpop()));
    }
    // Raises the aim in proportion to the distance, and further beyond the far limit. Ballistic
    // shots are left out because their vertical speed is already solved. Both additions use the
    // length measured before the lift.
    if ((flags & (PF::kNoLift | PF::kBallistic)) == 0) {  // L10: the flat-throw lift
      flight_to_target(c, self, p, d);
      double sum = c.fprec(c.fprec(c.fprec(flight_sq(c, d[1]) + flight_sq(c, d[2])) +
                                   flight_sq(c, d[3])) + flight_sq(c, d[0]));
      if (sum >= k0) {
        double len = c.fprec_sqrt(sum);
        if (len > flight_k(guest_data::FloatOne)) {
          d[1] = static_cast<float>(c.fprec(d[1] + c.fprec(flight_k(guest_data::Float_328DBC) * len)));
        }
        double far = flight_k(guest_data::Float_2FD964);
        if (len > far) {
          double lift = c.fprec(c.fprec(len - far) * flight_k(guest_data::Float_315098));
          d[1] = static_cast<float>(c.fprec(d[1] + lift));
        }
      }
      double l[3] = {d[0], d[1], d[2]};
      // Normalising again makes the lift change the direction only, while the speed stays the
      // same.
      flight_normalise(c, l, c.fprec(c.fprec(flight_sq(c, d[2]) + flight_sq(c, d[1])) + flight_sq(c, d[0])), w);
      double lv[4] = {c.fprec(l[0] * speed), c.fprec(l[1] * speed), c.fprec(l[2] * speed),
                      c.fprec_mul(w, speed)};
      flight_store_vec(vv, lv);
      c.icall_this(site(8), guest_addr::MotionRecord_SetFromVector, m, vv);
      // Copied back so that the facing below follows the lifted direction.
      for (int k = 0; k < 4; ++k) vel[k] = lv[k];
    }
    // From here on vel only feeds the facing. The motion record already holds the solved arc and
    // is not written with these values.
    if (ballistic) {  // L11: the facing from the straight line
      flight_to_target(c, self, p, d);
      double l[3] = {d[0], d[1], d[2]};
      flight_normalise(c, l, c.fprec(c.fprec(flight_sq(c, d[0]) + flight_sq(c, d[2])) + flight_sq(c, d[1])), w);
      vel[0] = c.fprec(l[0] * speed);
      vel[1] = c.fprec(l[1] * speed);
      vel[2] = c.fprec(l[2] * speed);
    }
    // Returns the guest stack space early; vv must not be used after this.
    vbuf.release();
    // L12: facing.
    st8(scene + SceneNode::kRotationMode, kFlightRotationMode);
    // fpatan divides the value pushed first by the one pushed last, so this is atan2(x, z), and
    // swapping the pushes would turn the shot. Velocity along +z gives 0 + pi, and along +x pi / 2
    // + pi.
    c.fpush(static_cast<float>(vel[0]));
    c.fpush(static_cast<float>(vel[2]));
    x87_op_fpatan(c);
    double yaw = c.fprec_add(c.fpop(), flight_k(guest_data::FloatPi));
    stf32(scene + SceneNode::kRotation + Vec4::kY, static_cast<float>(yaw));
    flight_pitch(c, site, 9, scene, static_cast<float>(vel[1]));
    // Clearing kWorldValid follows the rotation writes throughout the update; a new rotation write
    // needs it too.
    st8(scene + SceneNode::kWorldValid, 0);
    // L13, L14.
    if ((flags & PF::kFixedLife) != 0) {
      st32(self + Shot::kTimeLeft, kFlightLifeBits);
    } else {
      st8(m + Motion::kFlags, ld8(m + Motion::kFlags) | 0x2u);
    }
    if ((flags & PF::kNoLift) != 0) {
      st8(m + Motion::kFlags, ld8(m + Motion::kFlags) | 0x1u);
      st32(m + Motion::kDrag, 0);
    } else {
      st32(m + Motion::kDrag, kFlightDragBits);
    }
    // The flight checks first run at the next update, as the launch returns in this same call.
    st32(self + GameObject::kBehaviourState, 2);
    uint32_t item = ld32(self + Shot::kItem);
    if (item != 0 && ld32(item + Shot::kItemMode) == 1) {
      c.icall_this(site(10), guest_addr::ModelItem_SetMode, item, 2u);
    }
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  if (state == 2) {
    auto landing = [&] {
      uint32_t key1 = ld32(self + Shot::kLandKey1);
      // Only the first key decides whether a landing object is made; the end sequence runs in both
      // cases.
      if (key1 != 0xFFFFFFFFu) {
        GuestLocal locals(c, Vec4::kSize + Motion::kShapeSize);
        uint32_t q = locals.addr(), b = q + Vec4::kSize;
        GuestVec4{q}.copy_from(GuestVec4{p});
        guest_copy(b, m + Motion::kShape, Motion::kShapeSize);
        // For shape kind 0 the spawn point is lowered by the shape's size: y 5.0 with size 0.5
        // gives 4.5. Only the local copy changes, so the end object still appears at the node's
        // own position.
        if (ld32(b + Motion::kShapeKind) == 0) {
          c.icall_this(site(11), guest_addr::Shape_GetSize, b);
          stf32(q + Vec4::kY, static_cast<float>(c.fprec_sub(ldf32(q + Vec4::kY), c.fpop())));
        }
        c.icall_this(site(12), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, key1,
                     ld32(self + Shot::kLandKey2), q, 0u, 0u);
      }
      end_sequence(13);
      c.ret(0);
    };
    // Contact is tested before time, so a shot that touches something as its time runs out still
    // leaves its landing object.
    if (ldf32(m + Motion::kContact) > flight_k(guest_data::FloatTenThousandth)) {  // F1
      landing();
      return;
    }
    // Tested before this frame's subtraction, so time that drops to 0 now ends the shot at the
    // next update.
    if (ldf32(self + Shot::kTimeLeft) <= k0) {  // F2
      end_sequence(17);
      c.ret(0);
      return;
    }
    // The frame step is scaled by the same constant the estimate used, which keeps both in one
    // unit. The rest state subtracts the step unscaled.
    stf32(self + Shot::kTimeLeft,
          static_cast<float>(c.fprec(ldf32(self + Shot::kTimeLeft) -
                                     c.fprec(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)) *
                                             flight_k(guest_data::Float_2F0A98)))));
    stf32(self + Shot::kTravelled,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(self + Shot::kTravelled)) + speed)));
    // Limits the path by distance: at speed 0.4 the limit of 100 is reached after about 250
    // updates. Finish is not forced, so an end object needs kEndSpawn, and its eax is passed on as
    // the answer.
    if (ldf32(self + Shot::kTravelled) > flight_k(guest_data::FloatHundred)) {  // F4
      c.icall_this(site(21), guest_addr::WorldEntity330BE8_Finish, self, 0u);
      c.ret(0);
      return;
    }
    if ((flags & PF::kHurtPlayer) != 0) {  // F5
      c.icall_this(site(22), guest_addr::GameObject_DistanceToTarget, self);
      if (c.fpop() < flight_k(guest_data::Float_31D838)) {
        uint32_t rec = guest_data::GameProgressRecord;
        // The subtraction wraps as unsigned: a counter of 10 less 32 is passed as the bit pattern
        // of -22, and keeping it in range is left to the setter.
        c.icall_this(site(23), guest_addr::GameProgress_SetClampedInt4, rec,
                     ld32(rec + EntityProgress::kCounter) - ld32(self + Shot::kDamage));
        c.icall_cdecl(site(24), guest_addr::CameraShakeAndRumbleAt, ld32(p + Vec4::kX),
                      ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), kFlightShakeBits,
                      kFlightHalfBits, 1u);
        {
          // Both sounds start from one copy of the position, which is released before Finish runs.
          GuestLocal pc(c, Vec4::kSize);
          GuestVec4{pc.addr()}.copy_from(GuestVec4{p});
          c.icall_cdecl(site(25), guest_addr::Sound_StartAtPoint, kFlightSoundA, pc.addr());
          c.icall_cdecl(site(26), guest_addr::Sound_StartAtPoint, kFlightSoundB, pc.addr());
        }
        c.icall_this(site(27), guest_addr::WorldEntity330BE8_Finish, self, 0u);
        c.ret(0);
        return;
      }
    }
    if ((flags & PF::kEndNearTarget) != 0) {  // F6
      c.icall_this(site(28), guest_addr::GameObject_DistanceTo, self, self + GameObject::kTargetPoint);
      if (c.fpop() < flight_k(guest_data::FloatOneAndHalf)) {
        c.icall_this(site(29), guest_addr::WorldEntity330BE8_Finish, self, 0u);
      }
    }
    uint32_t rot = scene + SceneNode::kRotation;
    // Pitch spin wins if both spin flags are set. The spin is added once per update without
    // scaling by frame time, so it is an angle per call.
    if ((flags & PF::kPitchSpin) != 0) {  // F7
      stf32(rot + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(rot + Vec4::kX)) +
                                                       ldf32(self + Shot::kSpin))));
      st8(scene + SceneNode::kWorldValid, 0);
    } else if ((flags & PF::kRollSpin) != 0) {
      stf32(rot + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(rot + Vec4::kZ)) +
                                                       ldf32(self + Shot::kSpin))));
      st8(scene + SceneNode::kWorldValid, 0);
    }
    auto from_record = [&](double e[3]) {
      uint32_t mp = m + Motion::kPosition;
      for (uint32_t k = 0; k < 3; ++k) {
        // Offset of the node from the position saved in the motion record.
        e[k] = c.fprec(static_cast<double>(ldf32(p + 4 * k)) - ldf32(mp + 4 * k));
      }
    };
    double e[3];
    from_record(e);  // F8
    double sum = c.fprec(c.fprec(flight_sq(c, e[0]) + flight_sq(c, e[2])) + flight_sq(c, e[1]));
    if (sum >= k0) {
      double len = c.fprec_sqrt(sum);
      if (len > flight_k(guest_data::NormaliseMinLength_2F03A0)) {
        // Only the vertical part is normalised, because the pitch needs nothing else: (3, 4, 0)
        // has length 5 and gives 0.8. e[0] and e[2] keep their raw size.
        e[1] = c.fprec(e[1] * c.fprec(flight_k(guest_data::FloatOne) / len));
      }
    }
    // Skipped for pitch spin, since it would overwrite the angle just advanced.
    if ((flags & PF::kPitchSpin) == 0) {  // F9
      flight_pitch(c, site, 30, scene, e[1]);  // Ey as the steps leave it
      st8(scene + SceneNode::kWorldValid, 0);
    }
    {
      GuestLocal copy(c, Vec4::kSize);  // F10
      c.icall_this(site(31), guest_addr::MotionRecord_GetVector232, m, copy.addr());
    }
    // Past the arc distance the vertical speed moves a fixed fraction of the way to a goal value
    // on each update. With a goal of -1 and a fraction of 0.1, 0 becomes -0.1 and then -0.19, so
    // it nears the goal without overshooting.
    if (ldf32(self + Shot::kTravelled) > ldf32(self + Shot::kArcDistance)) {
      double vert = ldf32(m + Motion::kVertical);
      double eased = c.fprec(vert + c.fprec(c.fprec(flight_k(guest_data::Float_30C754) - vert) *
                                            flight_k(guest_data::Float_2F3888)));
      stf32(m + Motion::kVertical, static_cast<float>(eased));
      // The offset is taken afresh because e[1] was normalised above, and the angle needs height
      // and horizontal length in the same scale.
      from_record(e);
      double hs = c.fprec(flight_sq(c, e[2]) + flight_sq(c, e[0]));
      double h = hs < k0 ? k0 : c.fprec_sqrt(hs);
      // Height is pushed first, giving atan2(height, horizontal): 5 over 5 is pi / 4. Being the
      // last pitch write, it replaces what the steps above stored.
      c.fpush(e[1]);
      c.fpush(h);
      x87_op_fpatan(c);
      stf32(rot + Vec4::kX, static_cast<float>(c.fpop()));
      st8(scene + SceneNode::kWorldValid, 0);
    }
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  if (state == 3) {  // R1
    stf32(self + Shot::kTimeLeft,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(self + Shot::kTimeLeft)) -
                                     ldf32(guest_data::BaseOverFrameRate))));
    // Answers 2 while at least the small threshold of time remains, then -1. A shot that came to
    // rest with 0 is therefore over on its first update here.
    c.g_eax = ldf32(self + Shot::kTimeLeft) >= flight_k(guest_data::FloatTenThousandth) ? 2u
                                                                                       : 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Other states, such as the 0 set by ResetFields, wait here without moving.
  c.g_eax = 2;
  c.ret(0);
}
