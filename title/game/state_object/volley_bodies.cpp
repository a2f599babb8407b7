// Bodies of the opponent's update that fire at the character on the fire cue: the volley of fanned
// objects (one linked object in state 21), closed after its third cue, and the drop of a typed
// object that loads the wave count; both then check for contact.
#include <bit>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/state_object/opponent_update.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"

namespace {

// States 20 and 21 are tested inside the volley body; 12, 8 and 15 are the states that the bodies
// below move the object into.
constexpr uint32_t kVolleyStateTurning = 20;
constexpr uint32_t kVolleyStateSingle = 21;
constexpr uint32_t kVolleyStateDone = 12;
constexpr uint32_t kVolleyStateIdle = 8;
constexpr uint32_t kVolleyStateDropped = 15;
constexpr uint32_t kVolleyCues = 3;
constexpr uint32_t kVolleyStepFan = 2;
// The volley count at which a volley outside step 2 holds its fire: counts 0 and 1 launch one
// object each, and the third cue only shakes, rumbles and is counted.
constexpr uint32_t kVolleyLastSingle = 2;
constexpr uint32_t kVolleyQueryFlags = 16;
constexpr float kVolleyShake = 0.35f;
constexpr uint32_t kVolleyShakeAngle = 0x3F91361E;  // 65 degrees in radians
constexpr uint32_t kVolleyShakeSteps = 80;
constexpr uint32_t kVolleyRumble = 89;
constexpr uint32_t kVolleyRumbleTime = 40;
constexpr uint32_t kDropModel = 0x04000108;
constexpr float kDropShake = 0.5f;
constexpr uint32_t kDropShakeAngle = 0x3FBDE44E;  // 85 degrees in radians
constexpr uint32_t kDropShakeSteps = 60;
constexpr uint32_t kVolleyContactSite = 40;

double volley_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

uint32_t volley_ground(uint32_t self) {
  // Returns the bits of a float, not a number. Callers store or pass the word as it stands, or
  // bit_cast it before doing arithmetic; an ordinary conversion would treat the bits as a large
  // integer.
  return ld32(ld32(self + RegisteredObject::kResourceNode) + TwentyFiveStateObject::kNodeGroundHeight);
}

void volley_start_timer(uint32_t self, uint32_t duration) {
  // The duration arrives as raw bits and is stored unchanged. Taking the last clock from the game
  // clock at the same moment makes the countdown run from now and not from an older reading.
  st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kRemaining, duration);
  st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

void volley_contact(GuestContext& c, uint32_t self) {
  // The site is built from the volley body's address and not passed in, so the body and
  // TailCountVolley make the same contact check under the same site.
  opponent_contact(c, GuestSite{opponent_body_address(OpponentBodies::kVolley)}, kVolleyContactSite, self,
                   guest_addr::TwentyFiveStateObject_EnterState22);
}

}  // namespace

// The volley body (states 20 and 21 tested here).
void opponent_body_volley(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  opponent_camera_distance(c, site(1), self, frame, false);
  if (opponent_state(self) == kVolleyStateTurning) {
    c.icall_this(site(2), guest_addr::Object_SetModelVector216, self, 0u, ld32(frame + TwentyFiveFrame::kTurnHeading),
                 0u, 0u);
  }
  uint32_t ev = opponent_event(self);
  if (ev == TwentyFiveIds::kEventFire) {
    // Cleared before the point is looked up, so a cue is spent even when nothing can be fired and
    // is not handled again on the next update.
    st32(self + GameObject::kEventId, 0);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t pt = frame + TwentyFiveFrame::kPointTransform;
    c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, scene, TwentyFiveIds::kPointLaunch, pt,
                 kVolleyQueryFlags, 0u);
    // Without the launch point there is no shake, no object and no count, so such a cue does not
    // bring the volley closer to its end.
    if (c.g_eax == 0) {
      volley_contact(c, self);
      return;
    }
    c.icall_std(site(4), guest_addr::FocusCamera_Shake, kVolleyShake, kVolleyShakeAngle,
                kVolleyShakeSteps);
    c.icall_this(site(5), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), kVolleyRumble, kVolleyRumbleTime);
    // This branch returns before TailCountVolley, so cues in state 21 leave the volley count alone
    // and cannot close the volley. The object takes x, z and w from the launch point but its
    // height from the ground.
    if (opponent_state(self) == kVolleyStateSingle) {
      uint32_t spawn = frame + TwentyFiveFrame::kRecord108;
      st32(spawn + Vec4::kX, ld32(pt + Vec4::kX));
      st32(spawn + Vec4::kY, volley_ground(self));
      st32(spawn + Vec4::kZ, ld32(pt + Vec4::kZ));
      st32(spawn + Vec4::kW, ld32(pt + Vec4::kW));
      c.icall_this(site(6), guest_addr::TwentyFiveStateObject_CreateLinked4100015E, self, spawn);
      volley_contact(c, self);
      return;
    }
    // Aim from the point at the character in the x/z plane.
    uint32_t aim = frame + TwentyFiveFrame::kSelfPos;
    // Each difference is rounded to the current x87 precision and then to a float. The height is
    // left out, so the shot flies level however high the launch point is.
    float ax = static_cast<float>(c.fprec(volley_f(frame + TwentyFiveFrame::kCharX) - volley_f(pt + Vec4::kX)));
    float az = static_cast<float>(c.fprec(volley_f(frame + TwentyFiveFrame::kCharZ) - volley_f(pt + Vec4::kZ)));
    float aw = static_cast<float>(c.fprec(volley_f(frame + TwentyFiveFrame::kCharW) - volley_f(pt + Vec4::kW)));
    stf32(aim + Vec4::kX, ax);
    st32(aim + Vec4::kY, 0);
    stf32(aim + Vec4::kZ, az);
    stf32(aim + Vec4::kW, aw);
    // The order z, w, x is part of the result, because each partial sum is rounded; regrouping the
    // terms can change the last bit of the aim.
    double s = c.fprec(c.fprec(c.fprec(static_cast<double>(az) * az) + c.fprec(static_cast<double>(aw) * aw)) +
                       c.fprec(static_cast<double>(ax) * ax));
    if (s >= volley_f(guest_data::FloatZero)) {
      double d = c.fprec_sqrt(s);
      // A length at or below the minimum skips the division, and the aim stays as the raw
      // difference. For a difference of (0, 0, 4, 0) the sum is 16, the length 4 and the factor
      // 0.25, giving (0, 0, 1, 0).
      if (d > volley_f(guest_data::NormaliseMinLength)) {
        double r = c.fprec(volley_f(guest_data::FloatOne) / d);
        stf32(aim + Vec4::kX, static_cast<float>(c.fprec(ax * r)));
        stf32(aim + Vec4::kY, static_cast<float>(c.fprec(volley_f(guest_data::FloatZero) * r)));
        stf32(aim + Vec4::kZ, static_cast<float>(c.fprec(az * r)));
        stf32(aim + Vec4::kW, static_cast<float>(c.fprec(aw * r)));
      }
    }
    uint32_t rot = frame + TwentyFiveFrame::kRecord108;
    // fpatan wants y pushed first and x on top, so this yields atan2(-z, x). An aim along +z gives
    // atan2(-1, 0), about -1.571.
    c.fpush(-volley_f(aim + Vec4::kZ));
    c.fpush(volley_f(aim + Vec4::kX));
    x87_op_fpatan(c);
    st32(rot + Vec4::kX, 0);
    stf32(rot + Vec4::kY, static_cast<float>(c.fpop()));
    st32(rot + Vec4::kZ, 0);
    st32(rot + Vec4::kW, 0);
    uint32_t launch = frame + TwentyFiveFrame::kToSelfCopy;
    // A copy, so that the height can be replaced below while the queried point stays as it was.
    guest_copy(launch, pt, Vec4::kSize);
    uint32_t n = ld32(self + TwentyFiveStateObject::kVolleyCount);
    double h = std::bit_cast<float>(volley_ground(self));
    // Step 2 launches a growing fan, count + 1 objects from one unit above the ground: 1, 2, then
    // 3 over the three cues.
    if (ld32(self + TwentyFiveStateObject::kStep) == kVolleyStepFan) {
      stf32(launch + Vec4::kY, static_cast<float>(c.fprec(h + volley_f(guest_data::FloatOne))));
      c.icall_this(site(7), guest_addr::TwentyFiveStateObject_CreateFan4100011C, self, n + 1, launch, rot, aim, 1u);
    } else if (n != kVolleyLastSingle) {
      // The table holds one float for each count, added to the ground height: an entry of 0.5 over
      // ground at -3 launches from -2.5.
      stf32(launch + Vec4::kY, static_cast<float>(c.fprec(volley_f(guest_data::LaunchHeightTable + 4 * n) + h)));
      c.icall_this(site(8), guest_addr::TwentyFiveStateObject_CreateFan4100011C, self, 1u, launch, rot, aim, 0u);
    }
    // TailCountVolley takes its object from EBP, so the register must be set first. It also makes
    // the contact check, which is why this path returns without one.
    c.g_ebp = self;
    TailCountVolley();
    return;
  }
  if (ev == TwentyFiveIds::kEventEnded) {
    st32(self + GameObject::kEventId, 0);
    // A closed phase hands the next state to EnterState3Or4; otherwise the object idles in state 8
    // for duration word 0.
    if (ld8(self + TwentyFiveStateObject::kPhaseClosed) == 1) {
      c.icall_this(site(9), guest_addr::TwentyFiveStateObject_EnterState3Or4, self);
    } else {
      opponent_set_state(self, kVolleyStateIdle);
      c.icall_this(site(10), guest_addr::GameObject_RequestAnimation, self, TwentyFiveIds::kAnimIdle);
      volley_start_timer(self, twenty_five_duration_word(self, 0));
    }
  }
  volley_contact(c, self);
}

// Entered after a fire cue with ESP at the frame base and this object in EBP: one cue more; the
// third closes the volley in state 12 under timer w1. Then the contact check.
GUEST_FUNCTION(0xB2ED8, TailCountVolley) {
  uint32_t self = c.g_ebp;
  uint32_t n = ld32(self + TwentyFiveStateObject::kVolleyCount) + 1;
  st32(self + TwentyFiveStateObject::kVolleyCount, n);
  // An exact comparison, so the volley closes only if the count was below three when it began. The
  // closing cue has already had its turn to fire.
  if (n == kVolleyCues) {
    opponent_set_state(self, kVolleyStateDone);
    c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, TwentyFiveIds::kAnimLaunch);
    volley_start_timer(self, twenty_five_duration_word(self, 1));
  }
  volley_contact(c, self);
}

// The drop body: on the fire cue a typed object at the ground below the launch point, a shake,
// the wave count from the row and state 15; then the contact check.
void opponent_body_drop(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  opponent_camera_distance(c, site(1), self, frame, false);
  if (opponent_event(self) == TwentyFiveIds::kEventFire) {
    // As in the volley, the cue is used up even if the point is missing; the state and wave count
    // then stay as they were.
    st32(self + GameObject::kEventId, 0);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t pt = frame + TwentyFiveFrame::kRecord240;
    c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, scene, TwentyFiveIds::kPointLaunch, pt,
                 kVolleyQueryFlags, 0u);
    if (c.g_eax != 0) {
      uint32_t v = guest_data::DefaultOrientation;
      c.icall_cdecl(site(3), guest_addr::CreateTypedObject, TwentyFiveIds::kAreaKey, kDropModel, ld32(pt + Vec4::kX),
                    volley_ground(self), ld32(pt + Vec4::kZ), ld32(pt + Vec4::kW), ld32(v + Vec4::kX),
                    ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW), 0u, 1.0f);
      c.icall_std(site(4), guest_addr::FocusCamera_Shake, kDropShake, kDropShakeAngle,
                  kDropShakeSteps);
      // The animation argument is pushed by hand before the writes below. The final call takes it
      // from the guest stack and the object from ECX, so the stack must stay balanced in between.
      c.push(TwentyFiveIds::kAnimInterrupted);
      st32(self + TwentyFiveStateObject::kRepeatCount, twenty_five_row_word(self, DurationTable::kRepeatCount));
      opponent_set_state(self, kVolleyStateDropped);
      c.g_ecx = self;
      c.icall(site(5), guest_addr::GameObject_RequestAnimation);
    }
  }
  // Runs on every path, with or without a cue. Contact here leads to EnterState22NoRelease, where
  // the volley uses EnterState22.
  opponent_contact(c, GuestSite{opponent_body_address(OpponentBodies::kDrop)}, kVolleyContactSite, self,
                   guest_addr::TwentyFiveStateObject_EnterState22NoRelease);
}
