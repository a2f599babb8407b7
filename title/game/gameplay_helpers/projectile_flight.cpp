// The returning projectile's flight: the throw, the seven-point arc path out past the target and
// home again, the flight step along it, and stopping.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/gameplay_helpers/path_animated.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

using V4 = std::array<float, 4>;
namespace RP = ReturningProjectile;

// Widens a guest float to double without loss, leaving any rounding to the fprec calls around it.
double flight_k(uint32_t addr) { return ldf32(addr); }

// The arc's vectors are x87 values: a and b as loaded, the rest as computed.
using V4d = std::array<double, 4>;

// Reads four floats and widens them, so the arc arithmetic starts from the exact stored values.
V4d flight_load(uint32_t addr) {
  V4 v = GuestVec4{addr}.load();
  return {v[0], v[1], v[2], v[3]};
}

// a + f * b over four components.
V4d flight_axpy(GuestContext& c, const V4d& a, double f, const V4d& b) {
  V4d r;
  // The product is rounded before the sum, at the precision the FPU control word selects. A fused
  // or reordered form could give different last bits.
  for (int i = 0; i < 4; ++i) r[i] = c.fprec_add(a[i], c.fprec_mul(f, b[i]));
  return r;
}

}  // namespace

// Builds a closed loop of seven points from the start a, out to the target b and home to a,
// bulging to one side on the way out and to the other on the way back. The record goes into kOwned
// and is also the answer. The answer is 0 if allocation fails, and a record without points if its
// initialisation fails.
GUEST_FUNCTION(0x158AD0, ReturningProjectile_BuildArcPath) {
  uint32_t self = c.g_ecx;
  uint32_t a_addr = c.arg(0), b_addr = c.arg(1);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ProjectileFlight::kRecordSize, 0u);
  uint32_t rec = c.g_eax;
  if (rec != 0) c.icall_this(site(2), guest_addr::PathRecordD_Construct, rec);
  // Stored before initialisation, so the object holds the record even when the next step fails,
  // and a failed allocation leaves a null that StepFlight checks for.
  st32(self + RP::kOwned, rec);
  if (rec == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_this(site(3), guest_addr::PathRecordD_Init, rec, ProjectileFlight::kPathPoints, 0u);
  if (c.al() == 0) {
    c.g_eax = ld32(self + RP::kOwned);
    c.ret(8);
    return;
  }
  double zero = flight_k(guest_data::FloatZero);
  V4d a = flight_load(a_addr), b = flight_load(b_addr);
  V4d n;
  for (int i = 0; i < 3; ++i) n[i] = c.fprec_sub(b[i], a[i]);
  // With w at 0, points built from a keep a's own w.
  n[3] = 0.0;
  double sum = c.fprec_add(c.fprec_add(c.fprec_mul(n[0], n[0]), c.fprec_mul(n[1], n[1])), c.fprec_mul(n[2], n[2]));
  double len = 0.0;
  // The width factor for throws shorter than 5. From 5 upwards it is replaced by 20 / (2 * len),
  // so length 5 gives 2, 10 gives 1 and 20 gives 0.5.
  double k = flight_k(guest_data::FloatOneAndHalf);
  if (sum >= zero) {
    len = c.fprec_sqrt(sum);
    // A nearly zero direction is left as it is, because dividing by its length would blow it up.
    if (len > flight_k(guest_data::NormaliseMinLength)) {
      double inv = c.fprec(flight_k(guest_data::FloatOne) / len);
      for (int i = 0; i < 3; ++i) n[i] = c.fprec_mul(n[i], inv);
    }
    if (!(len < flight_k(guest_data::FloatFive))) k = c.fprec_div(flight_k(guest_data::FloatTwenty), c.fprec_add(len, len));
  }
  // The side vector up x n for up = (0, 1, 0), its products taken with the zero constant.
  V4d s{c.fprec_sub(n[2], c.fprec_mul(zero, n[1])), c.fprec_sub(c.fprec_mul(zero, n[0]), c.fprec_mul(zero, n[2])),
        c.fprec_sub(c.fprec_mul(zero, n[1]), n[0]), 0.0};
  // h is a fixed share of the length. For throws of 5 or more, h * k no longer depends on the
  // length, as len cancels out, so long throws do not swing wider.
  double h = c.fprec_mul(flight_k(guest_data::PortalFadeScale), len);
  V4d hn;
  for (int i = 0; i < 4; ++i) hn[i] = c.fprec_mul(h, n[i]);
  // m1 and m2 lie on the straight line from a towards b. The four bulge points are offsets from
  // these two along the side vector.
  V4d m1 = flight_axpy(c, a, 1.0, hn);
  V4d m2 = flight_axpy(c, a, flight_k(guest_data::Float_2FD954), hn);
  // The outward points sit at +0.25 and +0.5 of h * k and the homeward ones at -1 and -1.5, so the
  // way back is the wider side.
  V4d p1 = flight_axpy(c, m1, c.fprec_mul(c.fprec_mul(h, flight_k(guest_data::FloatQuarter)), k), s);
  V4d p5 = flight_axpy(c, m1, -c.fprec_mul(c.fprec_mul(h, flight_k(guest_data::FloatOneAndHalf)), k), s);
  // Lowered by 1.5 in total, in two steps, because each subtraction is rounded separately.
  p5[1] = c.fprec_sub(p5[1], flight_k(guest_data::FloatHalf));
  p5[1] = c.fprec_sub(p5[1], flight_k(guest_data::FloatOne));
  // The homeward points get w 0, unlike p1 and p2, which carry a's w.
  p5[3] = 0.0;
  V4d p2 = flight_axpy(c, m2, c.fprec_mul(c.fprec_mul(h, flight_k(guest_data::FloatHalf)), k), s);
  V4d p4 = flight_axpy(c, m2, -c.fprec_mul(h, k), s);
  p4[1] = c.fprec_sub(p4[1], flight_k(guest_data::Float_2F61A0));
  p4[3] = 0.0;
  uint32_t table = ld32(rec + PathRecordD::kTable);
  // The order is the flight order. p4 lies beside m2 and p5 beside m1, so the way home passes them
  // in reverse. The deflection code relies on this too, as it rewrites rows 4, 5 and 6.
  const V4d* points[7] = {&a, &p1, &p2, &b, &p4, &p5, &a};
  for (uint32_t i = 0; i < ProjectileFlight::kPathPoints; ++i) {
    const V4d& p = *points[i];
    // The values become floats only here, after all the arithmetic.
    GuestVec4{table + i * PathRecordDRow::kSize + PathRecordDRow::kPoint}.store(
        {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), static_cast<float>(p[3])});
  }
  // Has to follow the loop, since the lengths depend on the stored points.
  c.icall_this(site(4), guest_addr::PathRecordD_MeasureLengths, rec);
  c.g_eax = ld32(self + RP::kOwned);
  c.ret(8);
}

// Moves the projectile one step along its path. It answers -1 when there is no motion record or
// the object has been stopped, and 2 while flying or after the loop-end slot. When the flight
// finishes, the answer is whatever SpawnAtSelf leaves in eax.
GUEST_FUNCTION(0x15A360, ReturningProjectile_StepFlight) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PathAnimatedObject::kSceneObject);
  uint32_t motion = ld32(scene + SceneObject::kLinkB);
  if (motion == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t state = ld32(self + RP::kFlightState);
  // Any state but 0 suspends the stepping. State 1, set by Stop, answers -1 and other states
  // answer 2.
  if (state != 0) {
    c.g_eax = state == 1 ? 0xFFFFFFFFu : 2u;
    c.ret(0);
    return;
  }
  uint32_t path = ld32(self + RP::kOwned);
  // The null test comes first, so everything below that uses the path has one. A motion speed
  // above the small threshold also ends the flight, and the timer is then not updated.
  bool finish = path == 0 || ldf32(motion + ProjectileMotion::kSpeed) > flight_k(guest_data::FloatTenThousandth);
  if (!finish) {
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + RP::kStopTimer);
    // An object not sent back ends its flight when the timer runs out.
    finish = c.al() != 0 && ld8(self + RP::kSentBack) == 0;
  }
  if (!finish) {
    // Half the frame-rate factor, so the distance covered per step follows the frame rate.
    float step = static_cast<float>(c.fprec(flight_k(guest_data::BaseOverFrameRate) * flight_k(guest_data::FloatHalf)));
    c.icall_this(site(2), guest_addr::PathRecordD_Advance, path, step, 1u);
    uint32_t spin = self + RP::kRotation + Vec4::kY;
    // The spin adds its constant once per step and, unlike the path step, is not multiplied by the
    // frame-rate factor.
    stf32(spin, static_cast<float>(c.fprec(flight_k(spin) + flight_k(guest_data::Float_315CB4))));
    c.icall_this(site(3), guest_addr::SceneObject_SetVector216, scene, self + RP::kRotation);
    {
      GuestLocal v(c, 16, 4);
      for (uint32_t i = 0; i < 4; ++i) {
        // The motion record is given the gap between the path point and the present position. This
        // method does not write the position itself.
        stf32(v + 4 * i, static_cast<float>(c.fprec(flight_k(path + PathRecordD::kPoint + 4 * i) -
                                                    flight_k(scene + SceneNode::kPosition + 4 * i))));
      }
      c.icall_this(site(4), guest_addr::MotionRecord_SetFromVector, motion, v.addr());
    }
    // While event bit 0 is clear the flight simply goes on. Once it is set, a projectile that was
    // not sent back goes to its loop-end slot, and one that was sent back falls through to the
    // thrower below.
    if ((ld8(path + PathRecordD::kEvents) & 1) == 0) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
    if (ld8(self + RP::kSentBack) == 0) {
      c.vcall(site(5), self, ProjectileFlight::kSlotLoopEnd);
      c.g_eax = 2;
      c.ret(0);
      return;
    }
    // The thrower is looked up again by serial instead of through a kept pointer, so one that can
    // no longer be found just skips the animation.
    c.icall_this(site(6), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + RP::kThrowerSerial), 0u);
    if (c.g_eax != 0) c.icall_this(site(7), guest_addr::PathAnimatedObject_PlayAnim73, c.g_eax);
  }
  // Shared ending for a missing path, a moving-too-fast motion record, a timer that ran out and a
  // sent-back projectile reaching the end of its loop.
  c.icall_this(site(8), guest_addr::PathAnimatedObject_SpawnAtSelf, self);
  c.ret(0);
}

// Precondition: the scene object has a motion record and a first attachment.
GUEST_FUNCTION(0x15A730, ReturningProjectile_Stop) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PathAnimatedObject::kSceneObject);
  uint32_t motion = ld32(scene + SceneObject::kLinkB);
  st8(motion + ProjectileMotion::kFlags, static_cast<uint8_t>(ld8(motion + ProjectileMotion::kFlags) |
                                                             ProjectileMotion::kStopped));
  {
    GuestLocal zero(c, 16, 4);
    guest_fill32(zero.addr(), 0, 4);
    // A zero vector replaces the last step's gap, which would otherwise stay in the motion record.
    c.icall_this(site(1), guest_addr::MotionRecord_SetFromVector, motion, zero.addr());
  }
  // The list head points at a node inside the item, so the node's offset is taken off to reach the
  // item itself.
  uint32_t item = ld32(scene + SceneObject::kAttachHead) - ProjectileFlight::kAttachmentNode;
  st8(item + ProjectileFlight::kModelItemFlags, static_cast<uint8_t>(ld8(item + ProjectileFlight::kModelItemFlags) & 0xFE));
  stf32(self + RP::kStopTimer, ProjectileFlight::kStopSeconds);
  st32(self + RP::kStopTimerClock, ld32(guest_data::GameClock));
  // From now on StepFlight returns before its timer update, so the timer started above is not
  // advanced there.
  st32(self + RP::kFlightState, 1);
  c.ret(0);
}

// Creates a projectile at the thrower's position, launches it at the target and links it into the
// thrower's list. Answers the new object, or 0 when the factory gives none, in which case nothing
// is launched or linked.
GUEST_FUNCTION(0x15A7B0, PathAnimatedObject_ThrowProjectile) {
  uint32_t self = c.g_ecx;
  // The target is the four argument words on the guest stack, so raising its y below changes only
  // this call's copy.
  uint32_t target = c.arg_addr(0);
  uint32_t obj;
  {
    GuestLocal p(c, 16, 4);
    guest_copy(p.addr(), ld32(self + PathAnimatedObject::kSceneObject) + SceneNode::kPosition, 16);
    uint32_t ty = target + Vec4::kY;
    stf32(ty, static_cast<float>(c.fprec(flight_k(ty) + flight_k(guest_data::Float_30E270))));
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, ProjectileFlight::kFactoryKey,
                 ProjectileFlight::kFactoryKey2, p.addr(), 0u, 0u);
    obj = c.g_eax;
  }
  if (obj != 0) {
    c.icall_this(site(2), guest_addr::ReturningProjectile_Launch, obj, self, ld32(target + Vec4::kX),
                 ld32(target + Vec4::kY), ld32(target + Vec4::kZ), ld32(target + Vec4::kW));
    // The new object goes in directly after the thrower's node, whatever Launch answered.
    c.icall_this(site(3), guest_addr::ListNode_InsertAfterIfUnlinked, self + ProjectileFlight::kListNode,
                 obj + ProjectileFlight::kListNode);
  }
  c.g_eax = obj;
  c.ret(16);
}

// Gives the projectile a copy of the thrower's model, its start point, a motion record, an arc
// path and a timer. Answers 2 on success and -1 without a thrower, a scene object or a model. The
// five argument words are the thrower followed by the target vector.
GUEST_FUNCTION(0x159E20, ReturningProjectile_Launch) {
  namespace PF = ProjectileFlight;
  uint32_t self = c.g_ecx;
  uint32_t thrower = c.arg(0);
  uint32_t target = c.arg_addr(1);
  uint32_t scene = ld32(self + PathAnimatedObject::kSceneObject);
  uint32_t result = 0xFFFFFFFFu;
  {
    GuestLocal p(c, 16, 4);
    GuestLocal out(c, PF::kVolumeRecordSize, 4);
    GuestLocal zero(c, 16, 4);
    guest_copy(p.addr(), scene + SceneNode::kPosition, 16);
    // Cleared first, so a launch without a thrower does not keep an earlier serial.
    st32(self + RP::kThrowerSerial, 0);
    bool ok = thrower != 0;
    if (ok) {
      guest_copy(self + PF::kTarget, target, 16);
      ok = scene != 0;
    }
    uint32_t model = 0;
    if (ok) {
      st32(self + RP::kThrowerSerial, ld32(thrower + PF::kThrowerSerial));
      uint32_t thrower_scene = ld32(thrower + PathAnimatedObject::kSceneObject);
      // Steps back from the embedded list node to the thrower's first attached item, whose model
      // record is the one copied.
      uint32_t item = ld32(thrower_scene + SceneObject::kAttachHead) - PF::kAttachmentNode;
      c.icall_cdecl(site(1), guest_addr::CreateItemForTypedRecord, ld32(item + PF::kModelRecord), PF::kModelCopyId);
      model = c.g_eax;
      ok = model != 0;
      if (ok) {
        c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, thrower_scene, PF::kThrowPointId, out.addr(),
                     0u, 0u);
        if (c.g_eax != 0) {
          // When the throw point is found, p and the scene object both move there, because p also
          // serves as the start of the arc. Otherwise both stay at the created position.
          guest_copy(p.addr(), out.addr(), 16);
          c.icall_this(site(3), guest_addr::SceneObject_SetPosition, scene, p.addr());
        }
      }
    }
    if (ok) {
      c.icall_this(site(4), guest_addr::SceneObject_Attach, scene, model);
      std::array<double, 4> d;
      for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec(flight_k(target + 4 * i) - flight_k(p + 4 * i));
      stf32(self + PF::kAngles, 0.0f);
      stf32(self + PF::kAngleC, 0.0f);
      double zero_k = flight_k(guest_data::FloatZero);
      // The squares are added y and z first, then x. With rounding after each step, another order
      // could change the last bits.
      double sum = c.fprec(c.fprec(c.fprec(d[1] * d[1]) + c.fprec(d[2] * d[2])) + c.fprec(d[0] * d[0]));
      double len = sum >= zero_k ? c.fprec_sqrt(sum) : zero_k;
      stf32(self + PF::kAngleB, static_cast<float>(c.fprec(c.fprec(len * flight_k(guest_data::Float_320E68)) *
                                                           flight_k(guest_data::Float_30C744))));
      // The creator's address is itself read from guest memory. If it answers null the launch
      // still succeeds, but StepFlight will answer -1 because there is no motion to drive.
      c.icall(site(5), ld32(guest_data::ReturningProjectile_MotionCreator));
      uint32_t motion = c.g_eax;
      if (motion != 0) {
        st8(scene + SceneNode::kRotationMode, PF::kRotationMode);
        st8(scene + SceneNode::kWorldValid, 0);
        c.icall_this(site(6), guest_addr::SceneObject_SetLink328, scene, motion);
        c.vcall(site(7), motion, PF::kMotionSlotStart);
        guest_fill32(zero.addr(), 0, 4);
        c.icall_this(site(8), guest_addr::MotionRecord_SetFromVector, motion, zero.addr());
        stf32(motion + PF::kMotionFactor, 0.0f);
        // Read after the possible move to the throw point, so the motion record starts from the
        // final position.
        uint32_t pos = scene + SceneNode::kPosition;
        c.icall_this(site(9), guest_addr::Record_SetVector76, motion, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                     ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
      }
      c.icall_this(site(10), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
      // Needs p in its final state, because the arc both begins and ends there. The answer is not
      // used: with a null path, StepFlight finishes the flight on its first step.
      c.call_this(site(11), ReturningProjectile_BuildArcPath, self, p.addr(), target);
      stf32(self + PF::kAngleB, PF::kLaunchAngle);
      // Starts the timer that ends the flight in StepFlight, unless the projectile has been sent
      // back by then.
      stf32(self + RP::kStopTimer, PF::kLaunchSeconds);
      st32(self + RP::kStopTimerClock, ld32(guest_data::GameClock));
      stf32(self + PF::kValue1028, PF::kLaunchValue);
      result = 2;
    }
  }
  c.g_eax = result;
  c.ret(20);
}

// Handles contact with the controlled character. Either the character deflects the projectile and
// its loop is bent towards the thrower, or the character is hit. The answer is 0 both ways.
GUEST_FUNCTION(0x15A550, ReturningProjectile_OnCharacterContact) {
  namespace PF = ProjectileFlight;
  uint32_t self = c.g_ecx;
  uint32_t word = c.arg(0);
  uint32_t scene = ld32(self + PathAnimatedObject::kSceneObject);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  bool deflects = false;
  if (character != 0) {
    // Without a controlled character the flags are not asked, and the contact takes the hit
    // branch.
    c.icall_this(site(1), guest_addr::Character_TestFlags, character, PF::kDeflectFlags);
    deflects = c.g_eax != 0;
  }
  if (deflects) {
    // The character deflects it: the rest of the loop is bent back towards the thrower.
    c.icall_cdecl(site(2), guest_addr::Sound_StartAtObject, PF::kDeflectSound, scene);
    c.icall_this(site(3), guest_addr::SetProgressFlag, guest_data::ProgressFlags, PF::kDeflectProgressFlag);
    c.icall_this(site(4), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + RP::kThrowerSerial), 0u);
    uint32_t thrower = c.g_eax;
    bool aim = false;
    if (thrower != 0) {
      GuestLocal out(c, PF::kVolumeRecordSize, 4);
      c.icall_this(site(5), guest_addr::SceneObject_QueryAttachments, ld32(thrower + PathAnimatedObject::kSceneObject),
                   PF::kReturnPointId, out.addr(), 0u, 0u);
      // Needs a return point on the thrower and a projectile not yet sent back. A second
      // deflection therefore still plays the sound and sets the progress flag but changes nothing
      // else.
      aim = c.g_eax != 0 && ld8(self + RP::kSentBack) == 0;
      uint32_t path = ld32(self + RP::kOwned);
      // Without an arc path there are no points to bend (the table would be read from low memory).
      if (aim && path != 0) {
        uint32_t table = ld32(path + PathRecordD::kTable);
        uint32_t p4 = table + 4 * PathRecordDRow::kSize;
        uint32_t p5 = table + 5 * PathRecordDRow::kSize;
        // Row 6 is the end of the loop, so the flight now ends at the thrower's return point and
        // not at the original start.
        guest_copy(table + 6 * PathRecordDRow::kSize, out.addr(), 16);
        double oy = flight_k(out + Vec4::kY);
        // Moves the point's height halfway to that of the return point: from 1 with a return
        // height of 3, it becomes 2. Its x and z stay as they were.
        stf32(p5 + Vec4::kY, static_cast<float>(c.fprec(flight_k(p5 + Vec4::kY) +
                                                         c.fprec(flight_k(guest_data::FloatHalf) *
                                                                 c.fprec(oy - flight_k(p5 + Vec4::kY))))));
        // Row 4 comes earlier on the way home and moves by a different share of its height gap,
        // taken from a guest constant.
        stf32(p4 + Vec4::kY, static_cast<float>(c.fprec(flight_k(p4 + Vec4::kY) +
                                                         c.fprec(flight_k(guest_data::PortalFadeScale) *
                                                                 c.fprec(oy - flight_k(p4 + Vec4::kY))))));
      }
    }
    if (aim) {
      // Set even when there was no path to bend. From here StepFlight ignores the timer running
      // out, and at the loop's end it plays the thrower's animation.
      st8(self + RP::kSentBack, 1);
      uint32_t pos = scene + SceneNode::kPosition;
      uint32_t orient = guest_data::DefaultOrientation;
      // Spawns an object at the projectile's present position, with the default orientation
      // instead of its own.
      c.icall_cdecl(site(6), guest_addr::CreateTypedObject, PathAnimatedIds::kSelfSpawnClass,
                    PathAnimatedIds::kSelfSpawnId, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ),
                    ld32(pos + Vec4::kW), ld32(orient + Vec4::kX), ld32(orient + Vec4::kY), ld32(orient + Vec4::kZ),
                    ld32(orient + Vec4::kW), 0u, 1.0f);
    }
  } else {
    c.icall_this(site(7), guest_addr::PathAnimatedObject_SpawnAtSelf, self);
    // Asks the projectile for the value that is passed on with the hit, next to the caller's word.
    c.vcall(site(8), self, PF::kSlotContactValue);
    uint32_t x = c.g_eax;
    // The hit goes to the controlled character; without one there is nobody to tell.
    if (character != 0) {
      c.vcall(site(9), character, PF::kCharacterHitSlot, PF::kCharacterHitKind, 0u, 1u, word, x, 0u);
    }
    // Requested on every contact that is not deflected, even when there is no character to receive
    // the hit.
    c.icall_this(site(10), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), PF::kRumbleStrength, PF::kRumbleDuration);
  }
  c.g_eax = 0;
  c.ret(4);
}
