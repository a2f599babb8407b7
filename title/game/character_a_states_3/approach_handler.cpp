// Character A's approach to its linked object while it stands on a probed surface: a companion
// marker follows at the surface height, the character turns towards the target and walks up to
// it, then keeps facing the object and enters its queued state once it faces it closely enough.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace AP = ApproachState;

constexpr uint32_t kApproachAnim = 0x09000083;
constexpr uint32_t kApproachMarkerPackage = 0x01000040;
constexpr uint32_t kApproachMarkerItem = 0x040000B0;
constexpr uint32_t kApproachTrailItem = 0x040000B2;
constexpr uint32_t kApproachTrailMask = 7;  // a trail object every eighth stepped frame
constexpr uint32_t kApproachTurnSlot = 134;
constexpr uint32_t kApproachLookStep = 5;
constexpr uint32_t kApproachLookFacing = 3;
constexpr uint32_t kApproachLostState = 48;
constexpr float kApproachTurnRateA = 0.11f;
constexpr float kApproachTurnRateB = 0.07853982f;
// Replaces a value that passed its limit. The limits themselves are read from guest data, so the
// two are separate numbers and both matter when one is changed.
constexpr float kApproachLimit = 0.1f;

// Rounds twice, as storing an x87 result does: first to the precision in force, then to a float.
// Dropping either step can change the last bit.
float ap_f32(GuestContext& c, double v) { return static_cast<float>(c.fprec(v)); }

// Returns the object's address, or 0 when the serial finds nothing. Like the other helpers it
// takes the return site from its caller, so that calls made from different places keep their own
// site number.
uint32_t approach_find(GuestContext& c, uint32_t ret, uint32_t serial) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, serial, 0u);
  return c.g_eax;
}

// from - to, x and z, each rounded to a float.
void ap_difference(GuestContext& c, uint32_t from, uint32_t to, float& dx, float& dz) {
  dx = ap_f32(c, static_cast<double>(ldf32(from + Vec4::kX)) - ldf32(to + Vec4::kX));
  dz = ap_f32(c, static_cast<double>(ldf32(from + Vec4::kZ)) - ldf32(to + Vec4::kZ));
}

// The push order matters: fpatan computes atan2(st1, st0), so x goes first and z second. The
// inputs are character minus target, so a target at z -0.5 from the origin gives (0, 0.5) and
// angle 0, which means yaw 0 looks along negative z.
double ap_atan2(GuestContext& c, float x, float z) {
  c.fpush(x);
  c.fpush(z);
  x87_op_fpatan(c);
  return c.fpop();
}

// |WrapAngle(yaw - angle)| below the threshold.
bool ap_facing(GuestContext& c, uint32_t ret, double yaw, double angle, uint32_t threshold) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, ap_f32(c, c.fprec_sub(yaw, angle)));
  // The wrapped angle comes back on the x87 stack and has to be popped. The threshold is a guest
  // address, not a value; the comparison is strict, and a NaN counts as not facing.
  return std::fabs(c.fpop()) < ldf32(threshold);
}

void ap_turn(GuestContext& c, uint32_t ret, uint32_t scene, double angle) {
  c.icall_std(ret, guest_addr::TurnAngleTowardsByMode, ldf32(scene + CS::kYaw), static_cast<float>(angle),
              kApproachTurnRateA, kApproachTurnRateB, 0u);
  // The new yaw is also returned on the x87 stack. Clearing kTransformCurrent belongs to the
  // write, since a transform built from the old yaw no longer matches.
  stf32(scene + CS::kYaw, static_cast<float>(c.fpop()));
  st8(scene + CS::kTransformCurrent, 0);
}

void ap_queued(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, ld32(self + CA::kQueuedState), 0u, 0u);
}

// The surface point above the character: (x, y + probe offset, z, w).
void ap_surface_point(GuestContext& c, uint32_t self, uint32_t scene, uint32_t out) {
  uint32_t p = scene + CS::kPosition;
  stf32(out + Vec4::kX, ldf32(p + Vec4::kX));
  stf32(out + Vec4::kY, ap_f32(c, static_cast<double>(ldf32(p + Vec4::kY)) + ldf32(self + S3::kProbeOffset)));
  stf32(out + Vec4::kZ, ldf32(p + Vec4::kZ));
  stf32(out + Vec4::kW, ldf32(p + Vec4::kW));
}

void ap_create_at(GuestContext& c, uint32_t ret, uint32_t item, uint32_t p) {
  // The coordinates are passed as raw words, so no float conversion touches them. The new object's
  // address stays in eax: entry reads it there, while the trail call ignores it.
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, kApproachMarkerPackage, item, ld32(p + Vec4::kX),
                ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
}

void approach_enter(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene) {
  {
    GuestLocal p(c, Vec4::kSize, 4);
    ap_surface_point(c, self, scene, p.addr());
    ap_create_at(c, site(2), kApproachMarkerItem, p.addr());
  }
  // If nothing was created, the previous serial stays in place instead of being overwritten.
  if (c.g_eax != 0) st32(self + AP::kMarkerSerial, ld32(c.g_eax + RegisteredObject::kSerialId));
  float dx, dz;
  ap_difference(c, scene + CS::kPosition, self + AP::kTarget, dx, dz);
  st32(self + AP::kMode, 0);
  // The squared distance is compared directly, so no root is needed: with a limit of 1, a target
  // 0.5 away gives 0.25 and counts as reached.
  double q = c.fprec(c.fprec(static_cast<double>(dx) * dx) + c.fprec(static_cast<double>(dz) * dz));
  if (q < ldf32(guest_data::FloatOne)) {
    // Set before the facing test, so a character that is near but turned away still starts the
    // animation below and goes on in arrived mode with the next step.
    st32(self + AP::kMode, AP::kArrived);
    if (ap_facing(c, site(3), ldf32(scene + CS::kYaw), ap_atan2(c, dx, dz), guest_data::Float_315090)) {
      ap_queued(c, site(4), self);
      return;
    }
  }
  c.icall_this(site(5), guest_addr::Character_RequestAnimation, self, kApproachAnim);
  // Passes the address of the forward speed field, not the speed stored in it.
  c.icall_this(site(6), guest_addr::GameObject_SetModelEntryValue, self, self + CA::kForwardSpeed, 0u);
  c.icall_this(site(7), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  c.vcall(site(8), self, kApproachTurnSlot);
}

void approach_step(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene, uint32_t obj) {
  // Written before the early returns, so it also holds when the object is lost or no surface was
  // probed. Only the arrived branch replaces it later in the same step.
  st32(self + AP::kLookMode, kApproachLookStep);
  if (obj == 0) {
    c.icall_this(site(9), guest_addr::Character_SetBehaviourState, self, kApproachLostState, 0u, 0u);
    return;
  }
  if (ld8(self + S3::kProbeHit) == 0) return;
  st32(ld32(scene + kCharacterASceneMotionRecord) + MR::kVerticalSpeed, 0);

  // Vertical correction towards the surface, at most 0.1 either way past the thresholds.
  double a = c.fprec(c.fprec(static_cast<double>(ldf32(self + S3::kProbeOffset)) - ldf32(guest_data::Float_2F0AF0)) *
                     ldf32(guest_data::Float_2F0AA0));
  double s = ldf32(self + CA::kSpeedScale);
  float wy;
  {
    GuestLocal p(c, Vec4::kSize, 4);
    c.icall_this(site(10), guest_addr::Character_GetOffsetPosition, self, p.addr());
    wy = ap_f32(c, ldf32(p + Vec4::kY) * s);
  }
  // Adds the scaled offset height to the surface error. With the tests' constants, an offset y of
  // 0.1 gives 0.1 x 0.5 x 0.5 = 0.025; a probe offset of 1 adds (1 - 0.5) x 4 = 2, and the sum is
  // cut to 0.1.
  double dy = c.fprec(c.fprec(static_cast<double>(wy) * ldf32(guest_data::Float_30E270)) + a);
  if (dy > ldf32(guest_data::FloatTenth)) {
    dy = kApproachLimit;
  } else if (dy < ldf32(guest_data::Float_318B88)) {
    dy = -kApproachLimit;
  }
  c.icall_this(site(11), guest_addr::Character_AddFrameScaledXyzToAccumB, self, 0.0f, static_cast<float>(dy), 0.0f);

  {
    GuestLocal p(c, Vec4::kSize, 4);
    ap_surface_point(c, self, scene, p.addr());
    // The marker is looked up by serial in each step that gets here, so one that no longer exists
    // is simply not moved. The trail below does not depend on it.
    uint32_t marker = approach_find(c, site(12), ld32(self + AP::kMarkerSerial));
    if (marker != 0) {
      c.icall_this(site(13), guest_addr::SceneObject_SetPosition, ld32(marker + RegisteredObject::kSceneObject),
                   p.addr());
    }
    if ((ld8(guest_data::SteppedFrameCount) & kApproachTrailMask) == 0) ap_create_at(c, site(14), kApproachTrailItem, p.addr());
  }

  uint32_t obj_pos = ld32(obj + RegisteredObject::kSceneObject) + CS::kPosition;
  if (ld32(self + AP::kMode) == AP::kArrived) {
    // Once arrived, the target is refreshed from the object and follows it. While approaching, the
    // stored target is left as it is.
    guest_copy(self + AP::kTarget, obj_pos, Vec4::kSize);
    float dx, dz;
    ap_difference(c, scene + CS::kPosition, self + AP::kTarget, dx, dz);
    double angle = ap_atan2(c, dx, dz);
    if (ap_facing(c, site(15), ldf32(scene + CS::kYaw), angle, guest_data::Float_318244)) {
      st32(self + AP::kLookMode, kApproachLookFacing);
      ap_queued(c, site(16), self);  // the step goes on
    }
    ap_turn(c, site(17), scene, angle);
    // The hold point starts as the target and is raised only if the call reports success in al,
    // for example from y 3 to 3.75.
    guest_copy(self + AP::kHoldPoint, self + AP::kTarget, Vec4::kSize);
    GuestLocal v(c, Vec4::kSize, 4);
    c.icall_cdecl(site(18), guest_addr::ObjectValueToVectorY, obj, v.addr());
    if (c.al() != 0) {
      stf32(self + AP::kHoldPoint + Vec4::kY,
            ap_f32(c, static_cast<double>(ldf32(self + AP::kHoldPoint + Vec4::kY)) + ldf32(v + Vec4::kY)));
    }
    return;
  }

  float dx, dz;
  ap_difference(c, scene + CS::kPosition, self + AP::kTarget, dx, dz);
  ap_turn(c, site(19), scene, ap_atan2(c, dx, dz));
  double q = c.fprec(c.fprec(static_cast<double>(dx) * dx) + c.fprec(static_cast<double>(dz) * dz));
  bool far = false;
  double root = 0;
  // A NaN distance fails this test and leaves far false, so it is handled as near. The negated
  // comparison below makes a distance equal to the limit count as far, so the walk goes on until
  // the character is inside it.
  if (q >= ldf32(guest_data::FloatZero)) {
    c.fpush(q);
    x87_op_fsqrt(c);
    root = c.fpop();
    far = !(root < ldf32(guest_data::Float_315088));
  }
  if (far) {
    // The step is tested as the x87 holds it and rounded only where it is stored.
    double tenth = ldf32(guest_data::FloatTenth);
    // Half the distance times a tenth: 1.5 away gives 0.075, while 5 away gives 0.25 and is
    // capped.
    double step_len = c.fprec(c.fprec_mul(root, ldf32(guest_data::FloatHalf)) * tenth);
    float x = tenth <= step_len ? kApproachLimit : static_cast<float>(step_len);
    {
      GuestLocal step(c, Vec4::kSize, 4);
      stf32(step + Vec4::kX, 0.0f);
      stf32(step + Vec4::kY, 0.0f);
      // Forward is negative z, in line with angle 0 for a target on that side.
      stf32(step + Vec4::kZ, -x);
      stf32(step + Vec4::kW, 0.0f);
      c.icall_this(site(20), guest_addr::Character_AddFrameScaledVecToAccumA, self, step.addr());
    }
    guest_copy(self + AP::kHoldPoint, self + AP::kTarget, Vec4::kSize);
    // The attachment value is left on the x87 stack, and the fpop in the sum below takes it off
    // again.
    c.icall_this(site(21), guest_addr::Character_QueryAttachmentValue, self);
    stf32(self + AP::kHoldPoint + Vec4::kY,
          ap_f32(c, c.fprec_add(static_cast<double>(ldf32(self + AP::kHoldPoint + Vec4::kY)),
                                c.fpop())));
    return;
  }
  // From here the differences point to the object itself, not to the stored target. The yaw read
  // below is the one ap_turn has just written.
  ap_difference(c, scene + CS::kPosition, obj_pos, dx, dz);
  st32(self + AP::kMode, AP::kArrived);
  if (ap_facing(c, site(22), ldf32(scene + CS::kYaw), ap_atan2(c, dx, dz), guest_data::Float_315090)) {
    ap_queued(c, site(23), self);
  }
}
}  // namespace

// (phase, param); pops 8. The linked object is looked up on every call.
GUEST_FUNCTION(0xFB320, CharacterA_ApproachLinkedObjectHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t scene = ld32(self + CA::kSceneObject);
  uint32_t obj = approach_find(c, site(1), ld32(self + AP::kLinkedSerial));
  // Any other phase does only the lookup above and still has to pop its arguments.
  if (phase == 0) {
    approach_step(c, site, self, scene, obj);
  } else if (phase == 1) {
    approach_enter(c, site, self, scene);
  }
  c.ret(8);
}

// (phase, param); pops 8. The same animation held still; no exit of its own.
GUEST_FUNCTION(0xFBA40, CharacterA_StateHandlerFBA40) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 0) {
    uint32_t model = character_a_motion_record(self);
    st32(model + MR::kVerticalSpeed, 0);
    // Sets bit 0 and keeps the other flags, so 0x10 becomes 0x11.
    st8(model + MR::kMotionFlags, ld8(model + MR::kMotionFlags) | 1);
    c.icall_this(site(1), guest_addr::Character_SetModelFlag, self, 0u, 0u);
  } else if (phase == 1) {
    c.icall_this(site(2), guest_addr::Character_RequestAnimation, self, kApproachAnim);
    c.vcall(site(3), self, kApproachTurnSlot);
  }
  c.ret(8);
}
