// The spin striker: turns about its vertical axis in a steady spin, a look-around or a pulsing
// swing, and with one placement flag strikes the character whenever a strike point touches it.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace SS = SpinStriker;

uint32_t striker_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }

bool striker_reversed(uint32_t self) { return (ld32(self + SS::kFlags) & SS::kFlagReverse) != 0; }

// yaw -= step with the reverse flag, else yaw += step; the world matrix is to be rebuilt.
void turn_striker(GuestContext& c, uint32_t scene, double step, bool minus) {
  double yaw = ldf32(scene + EntityScene::kYaw);
  stf32(scene + EntityScene::kYaw, static_cast<float>(minus ? c.fprec(yaw - step) : c.fprec(yaw + step)));
  st8(scene + EntityScene::kWorldValid, 0);
}

// The look-around timer runs down by the frame step; true once it has run out.
bool striker_timer_out(GuestContext& c, uint32_t self) {
  // The difference is rounded to float before it is stored and tested, and exactly zero counts as
  // run out. Nothing reloads the timer here: a caller that gets true must set a new time or change
  // phase.
  float t = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + SS::kTimer)) -
                                       static_cast<double>(ldf32(guest_data::BaseOverFrameRate))));
  stf32(self + SS::kTimer, t);
  return t <= 0.0f;
}

// AngleDifference leaves its result on the x87 stack, so it has to be popped here to keep the
// stack balanced. Only the size of the gap is returned; its direction is lost.
double striker_angle_gap(GuestContext& c, uint32_t at, double a, double b) {
  c.icall_cdecl(at, guest_addr::AngleDifference, static_cast<float>(a), static_cast<float>(b));
  return std::fabs(c.fpop());
}

}  // namespace

// A failed allocation returns 0 without constructing anything. The class table is stored after the
// base constructor has run, so that a table set by the base does not remain. Motion, flags and
// speed are left to Setup.
GUEST_FUNCTION(0x198A10, SpinStrikerObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SS::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, guest_data::SpinStrikerObject_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x198A80, SpinStrikerObject_CreateAlias) { SpinStrikerObject_Create(); }

GUEST_FUNCTION(0x198A00, SpinStrikerObject_GetTypeDescriptor) {
  c.g_eax = guest_data::SpinStrikerObject_TypeDescriptor;
  c.ret(0);
}

// Defaults come first, so an object without scene object or resource node ends up with motion 0,
// no flags and the default speed. With both present, the model is created and the record replaces
// all three values.
GUEST_FUNCTION(0x198690, SpinStrikerObject_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + SS::kMotion, 0u);
  st32(self + SS::kFlags, 0u);
  stf32(self + SS::kSpeed, SS::kDefaultSpeed);
  uint32_t scene = striker_scene(self);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && node != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
    st32(self + SS::kFlags, ld32(node + SS::kNodeFlags));
    st32(self + SS::kMotion, ld32(node + SS::kNodeMotion));
    st32(self + SS::kSpeed, ld32(node + SS::kNodeSpeed));
  }
  // Only the look-around needs a starting state. Its target begins as the placed heading, because
  // TurnAround adds half a turn to the target and not to the current yaw.
  if (ld32(self + SS::kMotion) == SS::kMotionLookAround) {
    scene = striker_scene(self);
    if (scene != 0) {
      st32(self + SS::kInitialYaw, ld32(scene + EntityScene::kYaw));
      st32(self + SS::kTargetYaw, ld32(scene + EntityScene::kYaw));
    }
    st32(self + SS::kPhase, SS::kPhaseWaiting);
    stf32(self + SS::kTimer, SS::kWaitTime);
  }
  // The scene pointer is read again instead of reusing the one fetched before the model was
  // created. The group mask is set for every motion.
  scene = striker_scene(self);
  if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, SS::kGroupMask);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x198460, SpinStrikerObject_HandleRecord) {
  uint32_t record = c.arg(0);
  // The bit is ORed in, so results already noted in the record are kept.
  st32(record + SS::kRecordResult, ld32(record + SS::kRecordResult) | SS::kReacted);
  c.g_eax = 2;
  c.ret(4);
}

// The step is the placement's speed times two constants, rounded after each multiplication to
// follow the x87 precision setting. Merging the products could change the last bits of the yaw.
GUEST_FUNCTION(0x198590, SpinStrikerObject_Spin) {
  uint32_t self = c.g_ecx;
  uint32_t scene = striker_scene(self);
  if (scene != 0) {
    double step = c.fprec(static_cast<double>(ldf32(self + SS::kSpeed)) * static_cast<double>(ldf32(guest_data::Float_2F0A98)));
    step = c.fprec(step * static_cast<double>(ldf32(guest_data::SpinStrikerSpinFactor)));
    turn_striker(c, scene, step, striker_reversed(self));
  }
  c.ret(0);
}

// Advances the target from the previous target, so the small moves made by the twitches do not add
// up in the headings. From a target of 0 the next one is pi, passed through WrapAngle before it is
// stored. The yaw itself is untouched; LookAround moves it in the turning phase.
GUEST_FUNCTION(0x1985E0, SpinStrikerObject_TurnAround) {
  uint32_t self = c.g_ecx;
  float target = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + SS::kTargetYaw)) +
                                            static_cast<double>(ldf32(guest_data::FloatPi))));
  c.icall_cdecl(site(1), guest_addr::WrapAngle, target);
  stf32(self + SS::kTargetYaw, static_cast<float>(c.fpop()));
  st32(self + SS::kPhase, SS::kPhaseTurning);
  c.ret(0);
}

// Waiting, five twitches (the last expiry starts the turn), then the turn to the opposite
// heading. Without scene object the twitches and the turn leave the heading alone (the title
// would read through a null pointer).
GUEST_FUNCTION(0x198740, SpinStrikerObject_LookAround) {
  uint32_t self = c.g_ecx;
  uint32_t phase = ld32(self + SS::kPhase);
  uint32_t scene = striker_scene(self);
  if (phase == SS::kPhaseWaiting) {
    if (striker_timer_out(c, self)) {
      st32(self + SS::kPhase, SS::kPhaseTwitching);
      st32(self + SS::kTwitches, SS::kTwitchCount);
      stf32(self + SS::kTimer, SS::kTwitchTime);
    }
  } else if (phase == SS::kPhaseTwitching) {
    if (striker_timer_out(c, self)) {
      // With a count of 5, the first four expiries leave 4, 3, 2 and 1, and each moves the heading
      // and restarts the timer. The fifth leaves 0 and starts the turn without another twitch.
      uint32_t left = ld32(self + SS::kTwitches) - 1;
      st32(self + SS::kTwitches, left);
      if (left != 0) {
        // The twitch turns the other way round from the other motions.
        if (scene != 0)
          turn_striker(c, scene, ldf32(guest_data::SpinStrikerTwitchStep), !striker_reversed(self));
        stf32(self + SS::kTimer, SS::kTwitchTime);
      } else {
        c.call_this(site(1), SpinStrikerObject_TurnAround, self);
      }
    }
  } else if (phase == SS::kPhaseTurning && scene != 0) {
    double target = ldf32(self + SS::kTargetYaw);
    double yaw = ldf32(scene + EntityScene::kYaw);
    // Compares the gap to the target before and after a trial step, and keeps the step only while
    // it brings the heading nearer. With a step of 0.1 and a target of 3.14, a yaw of 3.00 shrinks
    // the gap from 0.14 to 0.04 and moves on; from 3.10 it would grow from 0.04 to 0.06, so the
    // turn ends.
    double d1 = striker_angle_gap(c, site(2), yaw, target);
    double s = ldf32(guest_data::Float_2FCE58);
    double next = striker_reversed(self) ? c.fprec(yaw - s) : c.fprec(yaw + s);
    double d2 = striker_angle_gap(c, site(3), next, target);
    // Written as a negation so that an unordered comparison (NaN) takes the step, which a plain d2
    // < d1 would not.
    if (!(d2 >= d1)) {
      stf32(scene + EntityScene::kYaw, static_cast<float>(next));
    } else {
      // Copying the target lands on the exact heading, so no remainder of a step carries into the
      // next round. The cycle then starts again with the wait.
      st32(scene + EntityScene::kYaw, ld32(self + SS::kTargetYaw));
      st32(self + SS::kPhase, SS::kPhaseWaiting);
      stf32(self + SS::kTimer, SS::kWaitTime);
    }
    st8(scene + EntityScene::kWorldValid, 0);
  }
  c.ret(0);
}

// The swing speed pulses with the frame counter: F1 sin(n F2) + F3, kept within [0, F3].
GUEST_FUNCTION(0x198610, SpinStrikerObject_Swing) {
  uint32_t self = c.g_ecx;
  uint32_t scene = striker_scene(self);
  if (scene != 0) {
    // The phase depends only on the global frame counter, so swinging strikers pulse together
    // whenever they were created. The placement's speed plays no part in this motion.
    double n = static_cast<double>(lds32(guest_data::SteppedFrameCount));
    c.fpush(c.fprec_mul(n, static_cast<double>(ldf32(guest_data::FloatHundredth))));
    x87_op_fsin(c);
    double sine = c.fpop();
    double f3 = ldf32(guest_data::Float_2F7754);
    double v =
        c.fprec(c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2F1A44)), sine) + f3);
    // The lower limit makes the striker pause instead of turning back, and the upper one flattens
    // the peak. For example, with F1 = 2 and F3 = 1, a sine of 0.5 gives 2 and is cut to 1, -0.25
    // gives 0.5, and -0.75 gives -0.5 and becomes 0.
    if (v < 0.0) {
      v = 0.0;
    } else if (v > f3) {
      v = f3;
    }
    double step = c.fprec(v * static_cast<double>(ldf32(guest_data::SpinStrikerSwingFactor)));
    turn_striker(c, scene, step, striker_reversed(self));
  }
  c.ret(0);
}

// Hits the character with a push away from the object. Without the character's scene object
// nothing happens (the title would read through a null pointer).
GUEST_FUNCTION(0x198470, SpinStrikerObject_StrikeCharacter) {
  // The caller must already have found the active character to be non-zero, as Update does; only
  // the two scene objects are tested here.
  uint32_t self = c.g_ecx;
  uint32_t scene = striker_scene(self);
  uint32_t target = ld32(guest_data::ActiveCharacterSceneObject);
  if (scene != 0 && target != 0) {
    uint32_t own = scene + EntityScene::kPosition;
    uint32_t other = target + EntityScene::kPosition;
    double dx = c.fprec(static_cast<double>(ldf32(other + Vec4::kX)) - static_cast<double>(ldf32(own + Vec4::kX)));
    double dz = c.fprec(static_cast<double>(ldf32(other + Vec4::kZ)) - static_cast<double>(ldf32(own + Vec4::kZ)));
    // FPATAN takes the first value pushed over the second, so this is the angle of (dx, dz)
    // measured from +Z towards +X; height is ignored. Adding pi reverses it, and the subtractions
    // below reverse it back. With constants 3 and 1, a character straight along +X gives a sine of
    // -1, so px = 1 + 3 = 4 and pz = 1.
    c.fpush(dx);
    c.fpush(dz);
    x87_op_fpatan(c);
    double a = c.fprec_add(c.fpop(), static_cast<double>(ldf32(guest_data::FloatPi)));
    double k = ldf32(guest_data::FloatThree);
    double one = ldf32(guest_data::FloatOne);
    c.fpush(a);
    x87_op_fsin(c);
    float px = static_cast<float>(c.fprec(one - c.fprec_mul(k, c.fpop())));
    c.fpush(a);
    x87_op_fcos(c);
    float pz = static_cast<float>(c.fprec(one - c.fprec_mul(k, c.fpop())));
    c.vcall(site(1), self, SS::kSlotStrikeValue);
    // Saved at once, because the next virtual call overwrites the result register.
    uint32_t r = c.g_eax;
    uint32_t character = ld32(guest_data::ActiveCharacter);
    c.vcall(site(2), character, SS::kSlotCharacterHit, SS::kHitKind, 0u, 1u, ld32(own + Vec4::kX), ld32(own + Vec4::kY),
            ld32(own + Vec4::kZ), ld32(own + Vec4::kW), px, 0.0f, pz, 0.0f, SS::kHitStrength, r, 0u);
  }
  c.ret(0);
}

// Strikes are handled before the motion, so the points are tested at the heading left by the
// previous frame. The motion runs even without a character or the strike flag, and a motion value
// outside the three known ones leaves the striker still.
GUEST_FUNCTION(0x1988E0, SpinStrikerObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = striker_scene(self);
  if (ld32(guest_data::ActiveCharacter) != 0 && scene != 0 && (ld32(self + SS::kFlags) & SS::kFlagStrikes) != 0) {
    uint32_t target = ld32(guest_data::ActiveCharacterSceneObject);
    c.icall_cdecl(site(1), guest_addr::Distance3D, scene + EntityScene::kPosition, target + EntityScene::kPosition);
    double d = c.fpop();
    // Distance between the two positions; the attachment walk is skipped when the character is too
    // far away.
    if (d < static_cast<double>(ldf32(guest_data::Float_307ECC))) {
      GuestLocal point(c, SS::kPointRecordSize);
      GuestLocal sphere(c, SS::kSphereSize);
      // A last argument of 0 starts the walk over the strike points. Each later query passes the
      // previous answer to get the next point, and an answer of 0 ends the loop.
      c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, scene, SS::kStrikePoint, point.addr(), 0u, 0u);
      uint32_t answer = c.g_eax;
      while (answer != 0) {
        // Tested again for each point, since a strike made for an earlier one may have changed the
        // active character. The walk itself still continues to its end.
        if (ld32(guest_data::ActiveCharacter) != 0) {
          guest_copy(sphere.addr(), point.addr(), Vec4::kSize);
          st32(sphere + SS::kSphereRadius, ld32(point + SS::kPointRadius));
          c.icall_cdecl(site(3), guest_addr::ActiveCharacter_TouchesSphere, sphere.addr());
          // The loop does not stop after a hit: two strike points touching in the same frame
          // strike twice.
          if (c.al() != 0) c.call_this(site(4), SpinStrikerObject_StrikeCharacter, self);
        }
        c.icall_this(site(5), guest_addr::SceneObject_QueryAttachments, striker_scene(self), SS::kStrikePoint,
                     point.addr(), 0u, answer);
        answer = c.g_eax;
      }
    }
  }
  uint32_t motion = ld32(self + SS::kMotion);
  if (motion == SS::kMotionSpin) {
    c.call_this(site(6), SpinStrikerObject_Spin, self);
  } else if (motion == SS::kMotionLookAround) {
    c.call_this(site(7), SpinStrikerObject_LookAround, self);
  } else if (motion == SS::kMotionSwing) {
    c.call_this(site(8), SpinStrikerObject_Swing, self);
  }
  // Set after the motion call, which may leave another value in the result register.
  c.g_eax = 2;
  c.ret(0);
}
