// Movement helpers of the character base: frame-scaled additions to the two movement
// accumulators, the angle turners, the character's axes and the distance and segment queries.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/platform.h"

namespace {

inline constexpr uint32_t kRotationMode = 4;
inline constexpr uint32_t kSegmentQuerySize = 196;
inline constexpr uint32_t kModeTurnPositive = 1;
inline constexpr uint32_t kModeTurnNegative = 2;
inline constexpr uint32_t kNegZBits = 0xBF800000u;  // -1.0

double move_dt() { return ldf32(guest_data::BaseOverFrameRate); }

// acc.i = acc.i + products[i] for the first n components.
void move_add_products(GuestContext& c, uint32_t acc, const double* products, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t field = acc + 4 * i;
    stf32(field, static_cast<float>(c.fprec_add(static_cast<double>(ldf32(field)), products[i])));
  }
}

void move_add_vec(GuestContext& c, uint32_t acc, uint32_t v) {
  double dt = move_dt();
  double products[4];
  for (uint32_t i = 0; i < 4; ++i) products[i] = c.fprec(static_cast<double>(ldf32(v + 4 * i)) * dt);
  move_add_products(c, acc, products, 4);
}

void move_add_xyz(GuestContext& c, uint32_t acc) {
  double dt = move_dt();
  for (uint32_t i = 0; i < 3; ++i) {
    double product = c.fprec(static_cast<double>(c.arg_f32(static_cast<int>(i))) * dt);
    move_add_products(c, acc + 4 * i, &product, 1);
  }
}

// out = (0, 0, -1, 0) or in, times the rotation matrix of the scene object's rotation block.
void move_rotate(GuestContext& c, GuestSite site, uint32_t self, uint32_t in, uint32_t out, bool neg_z) {
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  GuestLocal matrix(c, 64, 16);
  GuestLocal axis(c, 16, 16);
  c.icall_this(site(1), guest_addr::BuildRotationMatrix, matrix.addr(), scene + CharacterScene::kRotation,
               kRotationMode);
  if (neg_z) {
    st32(axis + Vec4::kX, 0);
    st32(axis + Vec4::kY, 0);
    st32(axis + Vec4::kZ, kNegZBits);
    st32(axis + Vec4::kW, 0);
    in = axis.addr();
  }
  c.icall_std(site(2), guest_addr::Xgx_VectorTransform, out, in, matrix.addr());
}

// The turner's steps after the wrap: d was wrapped into one turn around zero.
double move_turn_finish(GuestContext& c, double current, double d, float gain, float max_step) {
  double x = c.fprec_mul(d, static_cast<double>(gain));
  double limit = max_step;
  if ((x < 0 ? -x : x) > limit) x = x < static_cast<double>(ldf32(guest_data::FloatZero)) ? -limit : limit;
  return c.fprec(current + x);
}

double move_wrapped_difference(GuestContext& c, GuestSite site) {
  float diff = static_cast<float>(c.fprec(static_cast<double>(c.arg_f32(1)) - c.arg_f32(0)));
  c.icall_cdecl(site(1), guest_addr::WrapAngle, diff);
  return c.fpop();
}

}  // namespace

GUEST_FUNCTION(0x0C1C60, Character_DistanceToPoint2164) {
  uint32_t self = c.g_ecx;
  uint32_t p = ld32(self + CharacterObject::kSceneObject) + CharacterScene::kPosition;
  uint32_t q = self + CharacterObject::kReferencePoint;
  double dx = c.fprec(static_cast<double>(ldf32(q + Vec4::kX)) - ldf32(p + Vec4::kX));
  double dy = c.fprec(static_cast<double>(ldf32(q + Vec4::kY)) - ldf32(p + Vec4::kY));
  double dz = c.fprec(static_cast<double>(ldf32(q + Vec4::kZ)) - ldf32(p + Vec4::kZ));
  double s = c.fprec(c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz)) + c.fprec(dx * dx));
  double zero = ldf32(guest_data::FloatZero);
  if (s < zero || s != s) {
    c.fpush(zero);
  } else {
    c.fpush(s);
    x87_op_fsqrt(c);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x0C1D40, Character_AddFrameScaledVecToAccumA) {
  move_add_vec(c, c.g_ecx + CharacterObject::kAccumA, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x0C1DE0, Character_AddFrameScaledVecToAccumB) {
  move_add_vec(c, c.g_ecx + CharacterObject::kAccumB, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x0C1E80, Character_AddFrameScaledXyzToAccumA) {
  move_add_xyz(c, c.g_ecx + CharacterObject::kAccumA);
  c.ret(12);
}

// Inner entries of the routine above, resuming with the x87 stack as left: the first stores ST0
// as the new x of accumulator A, the second takes ST0 as the frame time of the y product; both then
// finish the y and z steps.
GUEST_FUNCTION(0x0C1E90, Character_AddFrameScaledXyzToAccumA_EntryC1E90) {
  uint32_t acc = c.g_ecx + CharacterObject::kAccumA;
  stf32(acc + Vec4::kX, static_cast<float>(c.fpop()));
  double dt = move_dt();
  for (uint32_t i = 1; i < 3; ++i) {
    double product = c.fprec(static_cast<double>(c.arg_f32(static_cast<int>(i))) * dt);
    move_add_products(c, acc + 4 * i, &product, 1);
  }
  c.ret(12);
}

GUEST_FUNCTION(0x0C1E9C, Character_AddFrameScaledXyzToAccumA_EntryC1E9C) {
  uint32_t acc = c.g_ecx + CharacterObject::kAccumA;
  double y_product = c.fprec_mul(c.fpop(), static_cast<double>(c.arg_f32(1)));
  move_add_products(c, acc + Vec4::kY, &y_product, 1);
  double z_product = c.fprec(static_cast<double>(c.arg_f32(2)) * move_dt());
  move_add_products(c, acc + Vec4::kZ, &z_product, 1);
  c.ret(12);
}

GUEST_FUNCTION(0x0C1ED0, Character_AddFrameScaledXyzToAccumB) {
  move_add_xyz(c, c.g_ecx + CharacterObject::kAccumB);
  c.ret(12);
}

// T = v x RotY(yaw + half turn); accumulator B's x, y and z gain T scaled by the frame time.
GUEST_FUNCTION(0x0C1F20, Character_AddYawRotatedVecToAccumB) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  double a = c.fprec(static_cast<double>(ldf32(scene + CharacterScene::kYaw)) + ldf32(guest_data::FloatPi));
  c.fpush(a);
  x87_op_fsin(c);
  double sin_a = c.fpop();
  c.fpush(a);
  x87_op_fcos(c);
  double cos_a = c.fpop();
  double vx = ldf32(v + Vec4::kX);
  double vy = ldf32(v + Vec4::kY);
  double vz = ldf32(v + Vec4::kZ);
  double t[3];
  t[0] = c.fprec(c.fprec_mul(vx, cos_a) + c.fprec_mul(vz, sin_a));
  t[1] = vy;
  t[2] = c.fprec(c.fprec_mul(vx, -sin_a) + c.fprec_mul(vz, cos_a));
  double dt = move_dt();
  double products[3];
  // T stays on the x87 stack: each component is scaled as computed.
  for (uint32_t i = 0; i < 3; ++i) products[i] = c.fprec_mul(t[i], dt);
  move_add_products(c, self + CharacterObject::kAccumB, products, 3);
  c.ret(4);
}

// Turns current towards target always in the increasing direction; ST0 = the new angle.
GUEST_FUNCTION(0x0C2040, TurnAngleTowardsPositive) {
  double d = move_wrapped_difference(c, site);
  if (d < static_cast<double>(ldf32(guest_data::FloatZero))) {
    d = c.fprec_add(d, static_cast<double>(ldf32(guest_data::FloatTwoPi)));
  }
  c.fpush(move_turn_finish(c, c.arg_f32(0), d, c.arg_f32(2), c.arg_f32(3)));
  c.ret(0);
}

// Turns current towards target always in the decreasing direction; ST0 = the new angle.
GUEST_FUNCTION(0x0C20A0, TurnAngleTowardsNegative) {
  double d = move_wrapped_difference(c, site);
  if (d > static_cast<double>(ldf32(guest_data::FloatZero))) {
    d = c.fprec_sub(d, static_cast<double>(ldf32(guest_data::FloatTwoPi)));
  }
  c.fpush(move_turn_finish(c, c.arg_f32(0), d, c.arg_f32(2), c.arg_f32(3)));
  c.ret(0);
}

// The gain and rate scaled by the frame time, then the turner of the mode (1 increasing,
// 2 decreasing, any other the shorter way). ST0 = the new angle.
GUEST_FUNCTION(0x0C2100, TurnAngleTowardsByMode) {
  double dt = move_dt();
  float gain = static_cast<float>(c.fprec(static_cast<double>(c.arg_f32(2)) * dt));
  stf32(c.arg_addr(2), gain);
  float max_step = static_cast<float>(c.fprec(static_cast<double>(c.arg_f32(3)) * dt));
  stf32(c.arg_addr(3), max_step);
  float current = c.arg_f32(0);
  float target = c.arg_f32(1);
  uint32_t mode = c.arg(4);
  if (mode == kModeTurnPositive) {
    c.call_cdecl(site(1), TurnAngleTowardsPositive, current, target, gain, max_step);
  } else if (mode == kModeTurnNegative) {
    c.call_cdecl(site(2), TurnAngleTowardsNegative, current, target, gain, max_step);
  } else {
    c.icall_cdecl(site(3), guest_addr::ApproachAngle, current, target, gain, max_step);
  }
  c.ret(20);
}

GUEST_FUNCTION(0x0C2190, Character_RotateVecByOrientation) {
  move_rotate(c, site, c.g_ecx, c.arg(0), c.arg(1), false);
  c.ret(8);
}

// out = (0, 0, -1, 0) turned by the scene orientation (mode 4); EAX = out, as the transform answers.
GUEST_FUNCTION(0x0C2200, Character_GetRotatedNegZAxis) {
  move_rotate(c, site, c.g_ecx, 0, c.arg(0), true);
  c.ret(4);
}

// out = (0, 0, -1, 0) x RotY(yaw) = (-sin yaw, 0, -cos yaw, 0); EAX = out.
GUEST_FUNCTION(0x0C2290, Character_GetHeadingNegZAxis) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  double yaw = ldf32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kYaw);
  c.fpush(yaw);
  x87_op_fsin(c);
  double s = c.fpop();
  c.fpush(yaw);
  x87_op_fcos(c);
  double co = c.fpop();
  // The zero terms of the row product make a zero sine +0.0.
  stf32(out + Vec4::kX, static_cast<float>(-s + 0.0));
  st32(out + Vec4::kY, 0);
  stf32(out + Vec4::kZ, static_cast<float>(-co + 0.0));
  st32(out + Vec4::kW, 0);
  c.g_eax = out;
  c.ret(4);
}

// ST0 = the free fraction of the segment from a to b, as the asset manager's two segment queries
// leave it.
GUEST_FUNCTION(0x0C4BD0, Character_FindScenePointForPosition) {
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  double fraction;
  {
    GuestLocal query(c, kSegmentQuerySize, 16);
    st32(query + SegmentQuery::kHitPart, 0);
    c.icall_this(site(1), guest_addr::Segment_Set, query.addr(), a, b, 0u, 0u, 0u, 0u);
    c.icall_this(site(2), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query.addr(), 0u);
    c.icall_this(site(3), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query.addr());
    fraction = x87_load_f32(query + SegmentQuery::kLimit);
  }
  c.fpush(fraction);
  c.ret(8);
}
