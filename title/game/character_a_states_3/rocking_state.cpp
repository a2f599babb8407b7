// Character A's rocking state: the scene object's first and third angles follow a sine whose
// amplitude settles from 30 towards 9 degrees, a linked object grows at the character, a marker
// stays at the probed surface height, and vertical and horizontal forces pull the character back.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace {
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;
namespace RK = RockingState;

constexpr uint32_t kRockAnim = 0x090001EE;
constexpr uint32_t kRockFlagsOnEntry = 0x401;     // bits 0 and 10 of +1360
constexpr uint32_t kRockFlagCountdownDone = 0x2;  // bit 1 of +1360
constexpr uint32_t kRockClearedFlags = 5;         // bits 0 and 2 of +1356
constexpr uint32_t kRockMarkerPackage = 0x01000040;
constexpr uint32_t kRockMarkerItem = 0x040000B0;
constexpr uint32_t kRockLinkedPackage = 0x01000004;
constexpr uint32_t kRockLinkedItem = 0x040001DB;
constexpr uint32_t kRockTurnSlot = 134;
// Counted down by BaseOverFrameRate per step, not by 1: at 0.5 per step it lasts 360 steps.
constexpr float kRockCountdown = 180.0f;
constexpr float kRockAmplitude = 0.5235988f;      // 30 degrees
constexpr float kRockAmplitudeRest = 0.15707964f; // 9 degrees
constexpr float kRockMarkerScale = 2.0f;
constexpr float kRockLinkedStartScale = 0.1f;
// Passed as the last creation argument on both paths. Entry then overwrites the node's scale with
// kRockLinkedStartScale, while an object created again during a step keeps what creation gave it
// until the growth code runs.
constexpr float kRockLinkedScale = 0.5f;          // the creation value of the linked object
// The value put in place of a push that is too large. The comparisons themselves read their limits
// from guest data, so a change here alone moves the result but not the point where clamping
// begins.
constexpr float kRockPushLimit = 0.1f;
constexpr float kRockAngleRate = 0.1f;

// Rounds the sum once at the current x87 precision and then once more to float, which keeps the
// result bit-exact with a guest store.
float add(GuestContext& c, double a, double b) { return static_cast<float>(c.fprec(a + b)); }

// Takes w explicitly because callers differ: new scales use 0, while the growth step keeps the
// node's own w.
void put_vec(uint32_t at, float x, float y, float z, float w) {
  stf32(at + Vec4::kX, x);
  stf32(at + Vec4::kY, y);
  stf32(at + Vec4::kZ, z);
  stf32(at + Vec4::kW, w);
}

// The state keeps serials rather than addresses and looks them up whenever it needs the object, so
// one that has gone comes back as 0. Every caller has to test for that before using the result.
uint32_t find_object(GuestContext& c, uint32_t ret, uint32_t serial) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, serial, 0u);
  return c.g_eax;
}

// The linked object at the scene object's position with its rotation vector.
uint32_t create_linked(GuestContext& c, uint32_t ret, uint32_t scene) {
  // The position and rotation are passed on as raw 32-bit words, so no float conversion can alter
  // them. The result may be 0, and storing the serial is left to the caller.
  uint32_t p = scene + SceneNode::kPosition;
  uint32_t r = scene + SceneNode::kRotation;
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, kRockLinkedPackage, kRockLinkedItem, ld32(p + Vec4::kX),
                ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(r + Vec4::kX), ld32(r + Vec4::kY),
                ld32(r + Vec4::kZ), ld32(r + Vec4::kW), 0u, kRockLinkedScale);
  return c.g_eax;
}

// (S.x, S.y + probe offset, S.z, S.w)
void marker_point(GuestContext& c, uint32_t self, uint32_t scene, float out[4]) {
  // Shared by entry and step so the marker is created and later moved by the same rule. With the
  // scene at y 2 and a probe offset of 1.5, the marker's y is 3.5.
  uint32_t p = scene + SceneNode::kPosition;
  out[0] = ldf32(p + Vec4::kX);
  out[1] = add(c, ldf32(p + Vec4::kY), ldf32(self + S3::kProbeOffset));
  out[2] = ldf32(p + Vec4::kZ);
  out[3] = ldf32(p + Vec4::kW);
}

// Phase 1. The marker depends on the probe offset, but the linked object, the countdown and the
// rocking values are set up either way.
void rock_enter(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene) {
  c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, kRockAnim);
  // ORed in so that bits set earlier stay: 0x10 becomes 0x411.
  st32(self + CA::kBehaviourFlags, ld32(self + CA::kBehaviourFlags) | kRockFlagsOnEntry);
  // Strictly below, so an offset equal to the constant creates no marker, and kMarkerSerial is
  // then not written.
  if (ldf32(self + S3::kProbeOffset) < ldf32(guest_data::FloatTwo)) {
    float m[4];
    marker_point(c, self, scene, m);
    uint32_t o = guest_data::DefaultOrientation;
    c.icall_cdecl(site(2), guest_addr::CreateTypedObject, kRockMarkerPackage, kRockMarkerItem, m[0], m[1], m[2], m[3],
                  ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
    uint32_t marker = c.g_eax;
    if (marker != 0) {
      st32(self + RK::kMarkerSerial, ld32(marker + RegisteredObject::kSerialId));
      // SceneObject_SetScale takes a guest address, so the vector needs room in guest memory
      // rather than in a host array.
      GuestLocal scale(c, Vec4::kSize, 4);
      put_vec(scale.addr(), kRockMarkerScale, kRockMarkerScale, kRockMarkerScale, 0.0f);
      c.icall_this(site(3), guest_addr::SceneObject_SetScale, ld32(marker + RegisteredObject::kSceneObject),
                   scale.addr());
    }
  }
  stf32(self + RK::kCountdown, kRockCountdown);
  uint32_t obj = create_linked(c, site(4), scene);
  if (obj != 0) {
    uint32_t o = guest_data::DefaultOrientation;
    // Placement at the character happens here and nowhere else in this state; it uses the
    // character's serial and the default orientation.
    c.icall_this(site(5), guest_addr::SpawnedObject_PlaceAtObjectById, obj, ld32(self + CA::kSerialId),
                 ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW));
    st32(self + RK::kLinkedSerial, ld32(obj + RegisteredObject::kSerialId));
    uint32_t obj_scene = ld32(obj + RegisteredObject::kSceneObject);
    // This writes the node's scale directly instead of calling SceneObject_SetScale, so the
    // world-valid byte is cleared by hand right after it.
    put_vec(obj_scene + SceneNode::kScale, kRockLinkedStartScale, kRockLinkedStartScale, kRockLinkedStartScale, 0.0f);
    st8(obj_scene + SceneNode::kWorldValid, 0);
  }
  c.icall_this(site(6), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord, 0u);
  c.icall_this(site(7), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  stf32(self + RK::kAmplitude, kRockAmplitude);
  // With the phase at 0 the sine is 0, so the first step aims both angles at 0 and the swing
  // builds up from there.
  stf32(self + RK::kPhase, 0.0f);
}

// Phase 0, once per step. The order matters: both exits come first, the objects next, then the
// forces, the angles and last the countdown.
void rock_step(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene) {
  c.icall_this(site(9), guest_addr::Character_ApplyQueuedBehaviourState, self);
  // A non-zero AL ends the step at once, before any object, force or angle of this state is
  // touched. The same holds for the default return below.
  if (c.al() != 0) return;
  c.icall_this(site(10), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;
  c.vcall(site(11), self, kRockTurnSlot);
  double frame = ldf32(guest_data::BaseOverFrameRate);

  // The linked object, re-created (not placed again) when it has gone, grows towards full size.
  uint32_t obj = find_object(c, site(12), ld32(self + RK::kLinkedSerial));
  if (obj == 0) {
    obj = create_linked(c, site(13), scene);
    // The new serial replaces the old one so the next step finds this object. If creation fails,
    // the old serial stays and the next step tries again.
    if (obj != 0) st32(self + RK::kLinkedSerial, ld32(obj + RegisteredObject::kSerialId));
  }
  if (obj != 0) {
    uint32_t obj_scene = ld32(obj + RegisteredObject::kSceneObject);
    GuestLocal scale(c, Vec4::kSize, 4);
    guest_copy(scale.addr(), obj_scene + SceneNode::kScale, Vec4::kSize);
    float step = static_cast<float>(c.fprec(frame * ldf32(guest_data::FloatTenth)));
    // Moves the first component of the local copy in place; y and z are then set from it, so x
    // alone steers the size. From 0.4 with a frame value of 0.5 and a rate of 0.1, the step is
    // 0.05 and the result 0.45.
    c.icall_cdecl(site(14), guest_addr::MoveFloatTowards, scale.addr(), 1.0f, step);
    c.fpop();  // the routine's ST0 result is dropped
    float m = ldf32(scale + Vec4::kX);
    put_vec(scale.addr(), m, m, m, ldf32(obj_scene + SceneNode::kScale + Vec4::kW));
    c.icall_this(site(15), guest_addr::SceneObject_SetScale, obj_scene, scale.addr());
  }

  uint32_t marker = find_object(c, site(16), ld32(self + RK::kMarkerSerial));
  // No marker is a normal case, since entry creates none when the probe offset is too high.
  if (marker != 0) {
    GuestLocal at(c, Vec4::kSize, 4);
    float m[4];
    marker_point(c, self, scene, m);
    put_vec(at.addr(), m[0], m[1], m[2], m[3]);
    c.icall_this(site(17), guest_addr::SceneObject_SetPosition, ld32(marker + RegisteredObject::kSceneObject),
                 at.addr());
  }

  uint32_t model = character_a_motion_record(self);
  // Drops whatever vertical speed the record held before the push is worked out, on both branches
  // below.
  stf32(model + MR::kVerticalSpeed, 0.0f);
  // Kept as a double on purpose: storing d as a float would add a rounding and change the low bits
  // of the push.
  double d = c.fprec(static_cast<double>(ldf32(self + S3::kProbeOffset)) - ldf32(guest_data::Float_2F0AF0));
  if (d < ldf32(guest_data::FloatTwo)) {
    double k = ldf32(self + CA::kSpeedScale);
    float wy;
    {
      GuestLocal l(c, Vec4::kSize, 4);
      c.icall_this(site(18), guest_addr::Character_GetOffsetPosition, self, l.addr());
      // Unlike d and the products below, this value is rounded to float before it is used again.
      wy = static_cast<float>(c.fprec(k * ldf32(l + Vec4::kY)));
    }
    // The push is a weighted sum of the character's offset height and d. With weights 2 and 0.25,
    // wy = 0.09375 and d = -1, it is 0.1875 - 0.25 = -0.0625, which lies inside the limits.
    double v = c.fprec(c.fprec(static_cast<double>(wy) * ldf32(guest_data::Float_2F3018)) +
                       c.fprec(d * ldf32(guest_data::Float_2F7768)));
    if (v > ldf32(guest_data::FloatTenth)) {
      v = kRockPushLimit;
    } else if (v < ldf32(guest_data::Float_318B88)) {
      v = -kRockPushLimit;
    }
    c.icall_this(site(19), guest_addr::Character_AddFrameScaledXyzToAccumB, self, 0.0f, static_cast<float>(v), 0.0f);
  } else {
    // Reached when d is 2 or more. No vertical push is added; one bit is set in each flag byte and
    // the other bits are kept.
    st8(model + MR::kMotionFlags, ld8(model + MR::kMotionFlags) | 1);
    st8(model + MR::kBlockFlags, ld8(model + MR::kBlockFlags) | 2);
  }

  // The horizontal drag back towards the reference point; its y stays 0.
  double k2 = c.fprec(static_cast<double>(ldf32(self + CA::kSpeedScale)) * ldf32(guest_data::Float_30E270));
  // Runs whichever branch was taken above; 0xFF becomes 0xFA.
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~kRockClearedFlags);
  {
    GuestLocal l(c, Vec4::kSize, 4);
    GuestLocal drag(c, Vec4::kSize, 4);
    // Asked for again because the earlier call is made on one branch only. With k2 = 0.25, an
    // offset of (1, 2, 3, 4) gives a drag of (0.25, 0, 0.75, 1), so w is scaled as well.
    c.icall_this(site(20), guest_addr::Character_GetOffsetPosition, self, l.addr());
    put_vec(drag.addr(), static_cast<float>(c.fprec(k2 * ldf32(l + Vec4::kX))), 0.0f,
            static_cast<float>(c.fprec(k2 * ldf32(l + Vec4::kZ))), static_cast<float>(c.fprec(k2 * ldf32(l + Vec4::kW))));
    c.icall_this(site(21), guest_addr::Character_AddFrameScaledVecToAccumB, self, drag.addr());
  }

  // The rocking angles from the amplitude and phase as they were before this frame's changes.
  c.fpush(static_cast<double>(ldf32(self + RK::kPhase)));
  // Replaces the top of the x87 stack with its sine; the pop on the next line balances the push
  // above.
  x87_op_fsin(c);
  // The first angle gets the full swing and the third gets half of it. Amplitude 0.5 at phase 1
  // gives about 0.4207 and 0.2104.
  double a = c.fprec_mul(c.fpop(), ldf32(self + RK::kAmplitude));
  double b = c.fprec(a * ldf32(guest_data::FloatHalf));
  // Has to follow the computation of a and b, because it changes the amplitude field in place.
  c.icall_cdecl(site(22), guest_addr::MoveFloatTowards, self + RK::kAmplitude, kRockAmplitudeRest,
                static_cast<float>(c.fprec(frame * ldf32(guest_data::ProximityStrengthScale))));
  c.fpop();  // the routine's ST0 result is dropped
  // The phase is not wrapped here; it grows until the next entry sets it to 0.
  stf32(self + RK::kPhase,
        add(c, ldf32(self + RK::kPhase), c.fprec(frame * ldf32(guest_data::Float_318244))));
  float step = static_cast<float>(c.fprec(frame * ldf32(guest_data::Float_315CBC)));
  c.icall_cdecl(site(23), guest_addr::ApproachAngle, ldf32(scene + CharacterAScene::kAngleX), static_cast<float>(a),
                kRockAngleRate, step);
  // Taken off the x87 stack before the second call, so each result is matched to its own angle and
  // nothing is left behind.
  float x = static_cast<float>(c.fpop());
  c.icall_cdecl(site(24), guest_addr::ApproachAngle, ldf32(scene + CharacterAScene::kRotationZ),
                static_cast<float>(b), kRockAngleRate, step);
  float z = static_cast<float>(c.fpop());
  {
    GuestLocal r(c, Vec4::kSize, 4);
    // The yaw and w are read back from the scene and passed through unchanged, so the rocking
    // affects just the first and third angles.
    put_vec(r.addr(), x, ldf32(scene + CharacterAScene::kYaw), z, ldf32(scene + CharacterAScene::kRotationW));
    c.icall_this(site(25), guest_addr::SceneObject_SetVector216, scene, r.addr());
  }

  // The last subtraction may land at or below zero: 0.25 less 0.5 leaves -0.25. From then on each
  // step takes the other branch and the value stays put.
  if (ldf32(self + RK::kCountdown) > ldf32(guest_data::FloatZero)) {
    stf32(self + RK::kCountdown, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + RK::kCountdown)) - frame)));
  } else {
    c.icall(site(26), guest_addr::Character_ResetBoundedCounter);
    st32(self + CA::kBehaviourFlags, ld32(self + CA::kBehaviourFlags) | kRockFlagCountdownDone);
  }
}
}  // namespace

// (phase, param); pops 8. The state ends only through the queued state and the default return.
GUEST_FUNCTION(0xFAA70, CharacterA_RockingStateHandler) {
  // Read before any call, since the calls below load ECX with other objects.
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t scene = ld32(self + CA::kSceneObject);
  if (phase == 1) {
    rock_enter(c, site, self, scene);
  } else if (phase == 2) {
    // Phase 2 removes the marker but leaves the linked object alone. Any phase besides 0, 1 and 2
    // does nothing except pop its arguments.
    uint32_t marker = find_object(c, site(8), ld32(self + RK::kMarkerSerial));
    if (marker != 0) c.icall_this(site(27), guest_addr::RegisteredObject_RequestDestroy, marker);
  } else if (phase == 0) {
    rock_step(c, site, self, scene);
  }
  c.ret(8);
}
