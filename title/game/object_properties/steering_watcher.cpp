// The steering watcher's set-up, its two wander-target choices, its pose record and the length of
// the model's current offset.

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/steering_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/platform.h"

namespace {

namespace Sw = SteeringWatcher;

// The Y word of the scene rotation; the set-up takes it as the first wander heading.
constexpr uint32_t kWatcherSceneYaw = SceneNode::kRotation + Vec4::kY;
constexpr uint32_t kParamTrigger = 52;  // placement words read by the set-up
constexpr uint32_t kParamHold = 56;
constexpr uint32_t kParamCooldown = 60;
constexpr uint32_t kParamRadius = 64;
// Bit pattern of the largest finite float. It is stored with st32, so it must stay a word and not
// become a float value.
constexpr uint32_t kSwClosestNone = 0x7F7FFFFFu;
constexpr float kModelRate = 60.0f;

double sw_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Works on the emulated x87 stack: one push, an operation that replaces the top, one pop, so the
// depth is unchanged afterwards. The angle is in radians.
double x87_sin(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsin(c);
  return c.fpop();
}

double x87_cos(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fcos(c);
  return c.fpop();
}

// atan2(y, x) as FPATAN gives it.
double x87_atan2(GuestContext& c, double y, double x) {
  // FPATAN takes y from ST1 and x from ST0, so y must be pushed first. It pops one operand itself,
  // and the single fpop below then balances the two pushes.
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return c.fpop();
}

// The placement word as a float, or the default when it is 0.0.
float param_or(uint32_t node, uint32_t word, float fallback) {
  // Zero means unset, and -0.0 compares equal to it, so both give the default. A radius word of
  // 0.0 becomes 3.0 in the set-up, while 7.5 is kept.
  float v = ldf32(node + word);
  return v == 0.0f ? fallback : v;
}

// One step of the shared seed: N = the new seed shifted right once, as a signed integer.
double seed_step() {
  // The new seed is stored before use, so every call advances the shared sequence. The shift
  // clears the top bit, so the signed cast cannot turn negative: the result lies between 0 and
  // 2^31 - 1.
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  return static_cast<double>(static_cast<int32_t>(seed >> 1));
}

// Draws from a different seed than seed_step. The result is unsigned, so a remainder such as % 20
// falls in 0 to 19.
uint32_t random_int(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Int, guest_data::GameRandomSeed);
  return c.g_eax;
}

// sqrt(dx^2 + dz^2), or the floor when the sum is below it.
double planar_length(GuestContext& c, double dx, double dz) {
  // Height is ignored. For dx = 3 and dz = 4 the sum is 25 and the result 5; below the floor the
  // floor itself is returned, without a root.
  double s = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  double floor = sw_f(guest_data::FloatZero);
  return s < floor ? floor : c.fprec_sqrt(s);
}

}  // namespace

// EAX = 2, or -1 without a scene object, a model item or a placement record.
GUEST_FUNCTION(0x80A40, SteeringWatcher_SetUp) {
  // A missing piece ends the set-up at once without undoing earlier steps: when the placement
  // record is absent, the model has already been attached and configured.
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, Sw::kModelId, 0u, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::AnimatedModel_SetChannelPruning, item, 0u, 6u, 1u);
  c.icall_this(site(3), guest_addr::AnimatedModel_SetChannelPruning, item, 1u, 6u, 1u);
  c.icall_this(site(4), guest_addr::AnimatedModel_SetChannelPruning, item, 2u, 6u, 1u);
  c.icall_this(site(5), guest_addr::RateNode_SetRate, item, kModelRate);
  // The resource node is loaded after this virtual call, so a node that the call stores is the one
  // used.
  c.vcall(site(6), self, Sw::kSlotBindParams, self + SteeringObject::kParams);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  stf32(self + Sw::kTriggerRadius, param_or(node, kParamTrigger, 10.0f));
  stf32(self + Sw::kHoldTime, param_or(node, kParamHold, 5.0f));
  stf32(self + Sw::kCooldownTime, param_or(node, kParamCooldown, 5.0f));
  stf32(self + Sw::kWanderRadius, param_or(node, kParamRadius, 3.0f));
  stf32(self + Sw::kDisplayFactor, 1.0f);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(7), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  }
  scene = ld32(self + RegisteredObject::kSceneObject);
  // The home position is the fixed centre from which both target choices measure, so it has to be
  // set before either of them runs.
  guest_copy(self + GameObject::kHomePosition, scene + SceneNode::kPosition, Vec4::kSize);
  st32(self + Sw::kHeading, ld32(scene + kWatcherSceneYaw));
  // Speed 0.0 with code 2: once this animation reports its end, SteeringObject_FollowUpStep moves
  // the object to state 2.
  c.icall_this(site(8), guest_addr::SteeringObject_EnterFollowUp, self, 0.0f, 2u);
  c.g_eax = 2;
  c.ret(0);
}

// A random turn of the wander heading and a random point on the circle, then state 3.
GUEST_FUNCTION(0x806F0, SteeringWatcher_PickWanderTarget) {
  // The draws come from two shared sequences, so their order is part of the behaviour; moving one
  // changes the values that later draws get, here and in other users of the seeds.
  uint32_t self = c.g_ecx;
  // A whole number from 0 to 19, scaled by the degree factor below and added to a fixed base turn.
  double q = static_cast<double>(random_int(c, site(1)) % 20);
  double n1 = seed_step();
  float turn = static_cast<float>(c.fprec(sw_f(guest_data::Float_30F208) +
                                          c.fprec_mul(sw_f(guest_data::FloatDegreesToRadians), q)));
  double radius = sw_f(self + Sw::kWanderRadius);
  double half = sw_f(guest_data::FloatHalf);
  double k9 = sw_f(guest_data::Float_30F204);
  // r1 and r2 have the same form but separate draws: r1 becomes the height offset, r2 the
  // horizontal distance from home.
  float r1 = static_cast<float>(c.fprec(radius * c.fprec(half + c.fprec_mul(k9, n1))));
  double n2 = seed_step();
  float r2 = static_cast<float>(c.fprec(radius * c.fprec(half + c.fprec_mul(k9, n2))));
  double flip = sw_f(guest_data::FloatMinusOne);
  // Remainders 0 to 49 reverse the turn and 50 to 99 keep it. The height offset gets its own draw
  // below, so the two signs are independent.
  if (random_int(c, site(2)) % 100 < 50) turn = static_cast<float>(c.fprec(flip * turn));
  float h = r1;
  if (random_int(c, site(3)) % 100 < 50) h = static_cast<float>(c.fprec(flip * r1));
  // Builds on the stored heading, so successive picks turn on from the last one. The sum is not
  // wrapped to a range here.
  float heading = static_cast<float>(c.fprec(sw_f(self + Sw::kHeading) + turn));
  stf32(self + Sw::kHeading, heading);
  uint32_t home = self + GameObject::kHomePosition;
  uint32_t target = self + GameObject::kTargetPoint;
  // The offset is subtracted, so heading 0 points towards -Z: with home at x = 10, z = 20 and r2 =
  // 2 the target is x = 10, z = 18.
  stf32(target + Vec4::kX,
        static_cast<float>(c.fprec(sw_f(home + Vec4::kX) - c.fprec_mul(r2, x87_sin(c, heading)))));
  stf32(target + Vec4::kZ,
        static_cast<float>(c.fprec(sw_f(home + Vec4::kZ) - c.fprec_mul(r2, x87_cos(c, heading)))));
  stf32(target + Vec4::kY, static_cast<float>(c.fprec(sw_f(home + Vec4::kY) + h)));
  double n3 = seed_step();
  // Resets the closest value along with the new target, so that nothing measured for the previous
  // one carries over.
  st32(self + Sw::kClosest, kSwClosestNone);
  st32(self + SteeringObject::kState, Sw::kStateApproach);
  stf32(self + Sw::kTargetSpeed, static_cast<float>(c.fprec_mul(k9, n3)));
  c.ret(0);
}

// The next point on the circle a quarter turn on from the watcher's bearing, either way, bent by
// where the way there leaves the circle; then state 5.
GUEST_FUNCTION(0x80860, SteeringWatcher_NextWanderTarget) {
  // Works in two passes: a trial point a quarter turn on is tested against the circle, and the
  // result sets the angle of the final point, which replaces the trial.
  uint32_t self = c.g_ecx;
  double radius = sw_f(self + Sw::kWanderRadius);
  uint32_t home = self + GameObject::kHomePosition;
  uint32_t target = self + GameObject::kTargetPoint;
  double quarter = sw_f(guest_data::FloatHalfPi);
  GuestLocal pos(c, Vec4::kSize);
  GuestLocal cut(c, Vec4::kSize);
  guest_copy(pos.addr(), ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition, Vec4::kSize);
  // The x difference goes first, so the angle runs from +Z towards +X. Targets subtract their
  // offset, so this bearing alone would give the point opposite the watcher: at bearing 0 the
  // trial angle of a quarter turn gives home.x - radius, home.z.
  float bearing = static_cast<float>(x87_atan2(c, c.fprec(sw_f(pos + Vec4::kX) - sw_f(home + Vec4::kX)),
                                               c.fprec(sw_f(pos + Vec4::kZ) - sw_f(home + Vec4::kZ))));
  guest_copy(target, home, Vec4::kSize);
  double first = c.fprec(bearing + quarter);
  stf32(target + Vec4::kX, static_cast<float>(c.fprec(sw_f(target + Vec4::kX) -
                                                      c.fprec_mul(radius, x87_sin(c, first)))));
  stf32(target + Vec4::kZ, static_cast<float>(c.fprec(sw_f(target + Vec4::kZ) -
                                                      c.fprec_mul(radius, x87_cos(c, first)))));
  c.icall_cdecl(site(1), guest_addr::LargeVectorRoutineA, pos.addr(), target, home,
                static_cast<float>(radius), cut.addr());
  // Stays 0 when the routine's low result byte is 0, which leaves a plain quarter turn either way.
  double corr = 0.0;
  if ((c.g_eax & 0xFF) != 0) {
    double d1 = planar_length(c, c.fprec(sw_f(target + Vec4::kX) - sw_f(cut + Vec4::kX)),
                              c.fprec(sw_f(target + Vec4::kZ) - sw_f(cut + Vec4::kZ)));
    double d2 = planar_length(c, c.fprec(sw_f(pos + Vec4::kX) - sw_f(cut + Vec4::kX)),
                              c.fprec(sw_f(pos + Vec4::kZ) - sw_f(cut + Vec4::kZ)));
    // Algebraically d1 / 2. With radius 4, d1 = 2 and d2 = 3, y is 1 and x is 4, so corr is pi +
    // atan2(1, 4), about 3.387, and the turn below is about 1.816 either way.
    double y = c.fprec(radius * c.fprec(d1 / c.fprec(radius + radius)));
    double x = c.fprec(c.fprec(sw_f(guest_data::FloatHalf) * d1) + d2);
    corr = c.fprec_add(sw_f(guest_data::FloatPi), x87_atan2(c, y, x));
  }
  double delta = random_int(c, site(2)) % 100 < 50 ? c.fprec(quarter - corr) : c.fprec(corr - quarter);
  // Drops the trial point; Y and W come from home, and X and Z are then overwritten with the final
  // point.
  guest_copy(target, home, Vec4::kSize);
  st32(self + SteeringObject::kState, Sw::kStateNextTarget);
  double turn = c.fprec(bearing + delta);
  stf32(target + Vec4::kX,
        static_cast<float>(c.fprec(sw_f(home + Vec4::kX) - c.fprec_mul(radius, x87_sin(c, turn)))));
  stf32(target + Vec4::kZ,
        static_cast<float>(c.fprec(sw_f(home + Vec4::kZ) - c.fprec_mul(radius, x87_cos(c, turn)))));
  cut.release();
  pos.release();
  c.ret(0);
}

// (out): the 48-byte pose record; AL = 1.
GUEST_FUNCTION(0x80C40, SteeringWatcher_FillPoseRecord) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint8_t flags = ld8(self + Sw::kPoseFlags);
  // With bit 0 clear the state step runs first, so the fields copied below are those it leaves
  // behind.
  if ((flags & 1) == 0) c.vcall(site(1), self, Sw::kSlotStateStep);
  GuestLocal matrix(c, Matrix4::kSize, 16);
  c.icall_this(site(2), guest_addr::SceneNode_BuildLocalMatrix, ld32(self + RegisteredObject::kSceneObject),
               matrix.addr());
  guest_copy(out + SteeringPose::kPoint, self + Sw::kPosePoint, 12);
  // W = 1 makes the vector a point, so the matrix's translation applies to it as well as its
  // rotation.
  stf32(out + SteeringPose::kPoint + Vec4::kW, 1.0f);
  // The flags are read again because the state step above may have changed them. With bit 2 clear
  // the point goes out untransformed.
  if ((ld8(self + Sw::kPoseFlags) & 4) != 0) {
    GuestLocal moved(c, Vec4::kSize, 16);
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, moved.addr(), out + SteeringPose::kPoint,
                matrix.addr());
    guest_copy(out + SteeringPose::kPoint, moved.addr(), Vec4::kSize);
  }
  double factor = sw_f(self + Sw::kDisplayFactor);
  // Offsets 0, 4 and 8 cover three floats; the set-up's factor of 1.0 leaves them unscaled.
  for (uint32_t k = 0; k < 12; k += 4) {
    stf32(out + SteeringPose::kVector + k,
          static_cast<float>(c.fprec(factor * sw_f(self + Sw::kPoseVector + k))));
  }
  c.icall_this(site(4), guest_addr::MatrixToQuat, out + SteeringPose::kRotation, matrix.addr());
  st16(out + SteeringPose::kWord, ld16(self + Sw::kPoseWord));
  st8(out + SteeringPose::kByte, ld8(self + Sw::kPoseByte));
  matrix.release();
  c.set_al(1);
  c.ret(4);
}

// ST0 = the length of the model's current offset (four components), the object left in place.
GUEST_FUNCTION(0x80BE0, GameObject_ModelOffsetLength) {
  uint32_t self = c.g_ecx;
  GuestLocal v(c, Vec4::kSize);
  c.icall_this(site(1), guest_addr::GameObject_ApplyModelOffset, self, v.addr(), 0u);
  // Reads guest memory on each use, so the sum must be finished before v is released. Components
  // 1, 2, 2, 0 give 9 and a length of 3.
  auto sq = [&](uint32_t k) { return c.fprec_mul(sw_f(v + k), sw_f(v + k)); };
  double s = c.fprec(sq(Vec4::kX) + c.fprec(sq(Vec4::kY) + c.fprec(sq(Vec4::kZ) + sq(Vec4::kW))));
  double floor = sw_f(guest_data::FloatZero);
  v.release();
  // The pushed value is left on the x87 stack as the return value, so the caller has to pop it.
  c.fpush(s < floor ? floor : c.fprec_sqrt(s));
  c.ret(0);
}
