// The steps the family's behaviour routines share: the fallback to virtual slot 121, the blast
// ramp, the leash, the time run-down, the facing step, the launch snapshots, the impact test and
// the scale easing.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/object_family/family_maths.h"
#include "title/game/object_family/family_object.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace family_steps {

using family_fp::Vec;

inline constexpr uint32_t kSlotFallback = 121;
inline constexpr uint32_t kGoOn = 2;
inline constexpr uint32_t kFinished = 0xFFFFFFFFu;

// The routine's answer in EAX and its plain return.
inline void answer_step(GuestContext& c, uint32_t answer) {
  c.g_eax = answer;
  c.ret(0);
}

inline uint32_t scene_of(uint32_t self) { return ld32(self + FamilyObject::kSceneObject); }
inline uint32_t record_of(uint32_t self) { return ld32(scene_of(self) + FamilyScene::kMotion); }
inline double frame_time() { return ldf32(guest_data::BaseOverFrameRate); }

// The fallback: virtual slot 121 with the argument 0; its EAX is the routine's answer.
inline uint32_t fallback(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, kSlotFallback, 0u);
  return c.g_eax;
}

// The blast ramp with strike flags F: the remaining time runs down; -1 once it is below the
// limit, otherwise a strike with the radius grown towards +1048 and 2. *radius gets that radius.
inline uint32_t blast_ramp(GuestContext& c, uint32_t ret, uint32_t self, uint32_t flags, double* radius = nullptr) {
  double t = family_fp::sub(c, ldf32(self + FamilyObject::kRemaining), frame_time());
  stf32(self + FamilyObject::kRemaining, static_cast<float>(t));
  if (t < ldf32(guest_data::FloatTenThousandth)) return kFinished;
  double duration = ldf32(self + FamilyObject::kBlastTime);
  double r = family_fp::mul(c, family_fp::div(c, ldf32(self + FamilyObject::kLaunchValue), duration),
                            family_fp::sub(c, duration, t));
  if (radius) *radius = r;
  c.icall_this(ret, guest_addr::FamilyObject_StrikeInRadius, self, flags, static_cast<float>(r));
  return kGoOn;
}

// The order in which a leash or a facing step sums its squares.
enum class SumOrder { kYZX, kXYZ, kZYX, kXZY };

inline double sum_squares(const GuestContext& c, double x, double y, double z, SumOrder order) {
  switch (order) {
    case SumOrder::kYZX: return family_fp::sq3(c, y, z, x);
    case SumOrder::kXYZ: return family_fp::sq3(c, x, y, z);
    case SumOrder::kZYX: return family_fp::sq3(c, z, y, x);
    case SumOrder::kXZY: return family_fp::sq3(c, x, z, y);
  }
  return 0;
}

// The leash: true while the home position lies within the limit (or the test is unordered).
inline bool within_leash(GuestContext& c, uint32_t self, double limit, SumOrder order = SumOrder::kYZX) {
  Vec d = family_fp::sub4(c, family_fp::load(self + FamilyObject::kHome), family_fp::load(scene_of(self) + FamilyScene::kPosition));
  return !(sum_squares(c, d[0], d[1], d[2], order) > limit);
}

// The time run-down: true (and the time shortened) while time is left.
inline bool run_down(GuestContext& c, uint32_t self) {
  double left = ldf32(self + FamilyObject::kRemaining);
  if (!(left > family_fp::k0())) return false;
  double step = family_fp::mul(c, frame_time(), ldf32(guest_data::Float_2F0A98));
  stf32(self + FamilyObject::kRemaining, static_cast<float>(family_fp::sub(c, left, step)));
  return true;
}

// The facing step: the scene object's pitch and yaw from the direction u.
inline void face(GuestContext& c, uint32_t ret, uint32_t self, Vec u, SumOrder order = SumOrder::kZYX) {
  double s = sum_squares(c, u[0], u[1], u[2], order);
  if (s >= family_fp::k0()) {
    double len = family_fp::sqrt(c, s);
    if (len > family_fp::k1()) {
      double f = family_fp::div(c, family_fp::k2(), len);
      for (int i = 0; i < 3; ++i) u[i] = family_fp::mul(c, u[i], f);
    }
  }
  uint32_t so = scene_of(self);
  c.icall_cdecl(ret, guest_addr::ClampedArcSin, static_cast<float>(u[1]));
  stf32(so + FamilyScene::kRotation, static_cast<float>(c.fpop()));
  double yaw = family_fp::add(c, x87_step::fpatan(c, u[0], u[2]), ldf32(guest_data::FloatPi));
  stf32(so + FamilyScene::kYaw, static_cast<float>(yaw));
  st8(so + FamilyScene::kMatrixValid, 0);
}

// The launch snapshot: flying from here, the launch position in the record.
inline void launch_snapshot(uint32_t self) {
  st32(self + FamilyObject::kPhase, FamilyObject::kPhaseFlying);
  guest_copy(record_of(self) + FamilyMotionRecord::kLastPosition, scene_of(self) + FamilyScene::kPosition, Vec4::kSize);
}

// The launch snapshot with the launch speed; answers q, the squared speed.
inline double launch_snapshot_with_speed(GuestContext& c, uint32_t self) {
  Vec m = family_fp::motion_of(c, record_of(self));
  double q = family_fp::sq3(c, m[0], m[2], m[1]);
  double speed = q >= family_fp::k0() ? family_fp::sqrt(c, q) : family_fp::k0();
  stf32(self + FamilyObject::kSpeed, static_cast<float>(speed));
  launch_snapshot(self);
  return q;
}

// The impact test: true when the last impact was harder than the limit.
inline bool hard_impact(uint32_t self, double limit) {
  return ldf32(record_of(self) + FamilyMotionRecord::kImpactCosine) > limit;
}

// The scale easing of s toward the target by the step, snapping within the threshold.
inline double ease_scale(GuestContext& c, double s, double target, double step, double snap) {
  double d = family_fp::sub(c, target, s);
  double by = step;
  if (std::fabs(snap) > std::fabs(d)) by = d;
  if (d < family_fp::k0()) by = -std::fabs(by);
  return family_fp::add(c, s, by);
}

}  // namespace family_steps
