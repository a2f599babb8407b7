// The object approach: the character is sent to a point beside a partner object while camera mode
// 12 frames both, looking from the side the scene obstructs less; and its guarded start, in the
// behaviour states the title's table permits.
#include "title/game/character_base/character_object.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace {

inline constexpr uint32_t kStateNoApproach = 15;
inline constexpr uint32_t kApproachStates = 22;  // states 1 to 22 are looked up
inline constexpr uint32_t kInputBlocked = 0x10;
inline constexpr float kApproachRaise = 1.5f;
// Fourth argument of Character_BeginObjectApproach, which reads only its first three but still
// pops 16 bytes, so the caller has to push something here.
inline constexpr uint32_t kApproachIgnored = 3;
inline constexpr uint32_t kQueuedAfterApproach = 77;
inline constexpr uint32_t kApproachState = 61;
inline constexpr uint32_t kQueuedOnApproach = 3;
inline constexpr uint32_t kFramingCamera = 12;
inline constexpr uint32_t kFramingCameraMode = 2;
inline constexpr uint32_t kFramingSlot = 142;  // (lookRaise, distance, angleA, angleB) pointers

// out = v turned about y by angle.
void approach_rotate(GuestContext& c, uint32_t ret, uint32_t out, const double* v, double angle) {
  c.icall_cdecl(ret, guest_addr::RotateVectorAboutY, out, static_cast<float>(v[0]), static_cast<float>(v[1]),
                static_cast<float>(v[2]), static_cast<float>(v[3]), static_cast<float>(angle));
}

// The free fraction of the scene segment from m along the offset of the candidate from m.
double approach_free(GuestContext& c, uint32_t ret, uint32_t m, const double* candidate) {
  // The callee takes the far end of the segment as an offset, not a position. For m = (2, 1, 0, 1)
  // and a candidate (4, 1, 0, 1) it gets (2, 0, 0, 0).
  GuestLocal offset(c, 16, 4);
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(offset + 4 * i, static_cast<float>(c.fprec_sub(candidate[i], ldf32(m + 4 * i))));
  }
  c.icall_std(ret, guest_addr::Character_FindScenePointForPosition, m, offset.addr());
  // The callee leaves its result on the x87 stack; popping it exactly once keeps the stack
  // balanced for the next call.
  return c.fpop();
}

}  // namespace

// Records the approach (point, partner, raise), blocks input, queues state 3 and sets camera mode
// 12 framing the character and the partner; AL = 1.
GUEST_FUNCTION(0x0C5400, Character_BeginObjectApproach) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  float raise = c.arg_f32(1);
  uint32_t partner = c.arg(2);
  GuestVec4{self + CharacterObject::kTargetPoint}.copy_from(GuestVec4{point});
  st32(self + CharacterObject::kPartnerSerial, ld32(partner + RegisteredObject::kSerialId));
  st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) | kInputBlocked);
  // Character_TryBeginObjectApproach replaces this value with 77 once this function has returned.
  st32(self + CharacterObject::kQueuedState, kQueuedOnApproach);
  stf32(self + CharacterObject::kMoveRaise, raise);
  c.icall_cdecl(site(1), guest_addr::CameraCreateByType, kFramingCamera, kFramingCameraMode,
                ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
  // Without a camera owner there is no current camera to frame with.
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  // The current camera is looked up after the create call and its type checked, because the
  // configure call below is meant for type 12 only. A null owner or camera ends the framing, not
  // the approach, which is already recorded.
  uint32_t camera = owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
  if (camera == 0 || ld32(camera + CharacterCamera::kType) != kFramingCamera) {
    c.set_al(1);
    c.ret(16);
    return;
  }
  {
    GuestLocal values(c, FramingValues::kSize, 4);
    c.vcall(site(2), self, kFramingSlot, values + FramingValues::kLookRaise, values + FramingValues::kDistance,
            values + FramingValues::kAngleA, values + FramingValues::kAngleB);
    double look_raise = ldf32(values + FramingValues::kLookRaise);
    double distance = ldf32(values + FramingValues::kDistance);
    double angle_a = ldf32(values + FramingValues::kAngleA);
    double angle_b = ldf32(values + FramingValues::kAngleB);
    double chosen = angle_a;
    // Angles that differ by no more than this threshold count as one: angle A is used and neither
    // candidate is probed.
    if (std::fabs(c.fprec(angle_a - angle_b)) > static_cast<double>(ldf32(guest_data::FloatHundredth))) {
      uint32_t partner_pos = ld32(partner + RegisteredObject::kSceneObject) + CharacterScene::kPosition;
      double p[4];
      // Holds the partner's position at first and becomes the difference from p below, after each
      // end has been raised by its own amount: p by the slot's look raise, d by the raise
      // argument.
      double d[4];
      for (uint32_t i = 0; i < 4; ++i) {
        p[i] = ldf32(point + 4 * i);
        d[i] = ldf32(partner_pos + 4 * i);
      }
      p[1] = c.fprec(p[1] + look_raise);
      d[1] = c.fprec(d[1] + static_cast<double>(raise));
      for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec(d[i] - p[i]);
      GuestLocal mid(c, 16, 4);
      double half = ldf32(guest_data::FloatHalf);
      for (uint32_t i = 0; i < 4; ++i) stf32(mid + 4 * i, static_cast<float>(c.fprec(p[i] + c.fprec(d[i] * half))));
      double v[4] = {d[0], d[1], d[2], 0.0};
      double len = c.fprec_sqrt(c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2])));
      // When the two raised points nearly coincide the vector stays unscaled, which avoids
      // dividing by a length close to zero; the offset is then the short difference itself times
      // distance.
      if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
        double unit = ldf32(guest_data::FloatOne);
        for (double& e : v) e = c.fprec(c.fprec_mul(e, unit) / len);
      }
      double w[4];
      for (uint32_t i = 0; i < 4; ++i) w[i] = c.fprec(v[i] * distance);
      double ca[4];
      double cb[4];
      {
        GuestLocal turned(c, 16, 4);
        approach_rotate(c, site(3), turned.addr(), w, angle_a);
        for (uint32_t i = 0; i < 4; ++i) ca[i] = c.fprec(static_cast<double>(ldf32(mid + 4 * i)) - ldf32(turned + 4 * i));
        approach_rotate(c, site(4), turned.addr(), w, angle_b);
        for (uint32_t i = 0; i < 4; ++i) cb[i] = c.fprec(static_cast<double>(ldf32(mid + 4 * i)) - ldf32(turned + 4 * i));
      }
      uint32_t q = camera + CharacterCamera::kPosition;
      auto dist_sq = [&](const double* e) {
        double s = 0.0;
        for (uint32_t i = 0; i < 3; ++i) {
          double k = c.fprec(static_cast<double>(ldf32(q + 4 * i)) - static_cast<float>(e[i]));
          s = i == 0 ? c.fprec(k * k) : c.fprec(s + c.fprec(k * k));
        }
        return s;
      };
      // The candidate nearer to the current camera goes first; the strict comparison leaves A
      // first on a tie.
      bool b_first = dist_sq(ca) > dist_sq(cb);
      const double* first = b_first ? cb : ca;
      const double* second = b_first ? ca : cb;
      double first_angle = b_first ? angle_b : angle_a;
      double second_angle = b_first ? angle_a : angle_b;
      double t_first = approach_free(c, site(5), mid.addr(), first);
      double t_second = approach_free(c, site(6), mid.addr(), second);
      // The farther side wins only if it is freer by more than the margin, so a small gain does
      // not move the camera across. With a margin of 0.1, fractions 0.2 and 0.9 pick the second
      // angle, while 0.5 and 0.55 keep the first.
      chosen = t_first < t_second && c.fprec_sub(t_second, t_first) >
                                         static_cast<double>(ldf32(guest_data::Float_2FABC0))
                   ? second_angle
                   : first_angle;
    }
    c.icall_this(site(7), guest_addr::CameraType12_Configure, camera, ld32(guest_data::ActiveCharacterSceneObject),
                 ld32(partner + RegisteredObject::kSceneObject), static_cast<float>(look_raise), raise,
                 static_cast<float>(distance), static_cast<float>(chosen), ld32(point + Vec4::kX), ld32(point + Vec4::kY),
                 ld32(point + Vec4::kZ), ld32(point + Vec4::kW));
  }
  c.set_al(1);
  c.ret(16);
}

// AL = 1 when the approach to the point beside partner was started, else 0.
GUEST_FUNCTION(0x0C6460, Character_TryBeginObjectApproach) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t partner = c.arg(1);
  uint32_t state = ld32(self + CharacterObject::kState);
  // State 15 and a missing mode object are refused before the motion test, which is therefore not
  // called in those cases.
  bool go = state != kStateNoApproach && ld32(guest_data::CurrentThirteenModeObject) != 0;
  if (go) {
    c.icall_this(site(1), guest_addr::Character_TestMotionCondition, self, 0u);
    // Only the low byte of eax is the answer. The subtraction is unsigned, so state 0 wraps to
    // 0xFFFFFFFF and fails the same bound as state 23, which gives 22.
    go = (c.g_eax & 0xFF) != 0 && state - 1 < kApproachStates;
  }
  if (go) {
    // Two tables in sequence: the byte at state - 1 picks an entry, and the word in that entry is
    // a code address. State 1 reads byte 0, state 22 reads byte 21.
    uint32_t index = ld8(guest_data::Character_TryBeginObjectApproach_CaseIndex + (state - 1));
    uint32_t target = ld32(guest_data::Character_TryBeginObjectApproach_JumpTable + 4 * index);
    if (target != guest_addr::Character_TryBeginObjectApproachBody &&
        target != guest_addr::Character_TryBeginObjectApproach_EntryC649A) {
      // An address that is neither the body nor the refusal is run as it stands, with this
      // function's 8 argument bytes; AL is then not set here.
      c.ijump(target, 8);
      return;
    }
    go = target == guest_addr::Character_TryBeginObjectApproachBody;
  }
  if (!go) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  // Character_BeginObjectApproach makes these three writes again with the same values, so running
  // both still leaves one record.
  GuestVec4{self + CharacterObject::kTargetPoint}.copy_from(GuestVec4{point});
  st32(self + CharacterObject::kPartnerSerial, ld32(partner + RegisteredObject::kSerialId));
  st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) | kInputBlocked);
  c.icall_this(site(2), guest_addr::Character_BeginObjectApproach, self, point, kApproachRaise, partner,
               kApproachIgnored);
  // This has to follow the call above, which stores 3 in the same field, and it puts 77 in place
  // before state 61 is set.
  st32(self + CharacterObject::kQueuedState, kQueuedAfterApproach);
  c.icall_this(site(3), guest_addr::Character_SetBehaviourState, self, kApproachState, 0u, 0u);
  c.set_al(1);
  c.ret(8);
}
