// Bodies of the opponent's update that face the character and watch the type-13 camera: the turn
// towards the character by the root motion of its turn animations, the camera-distance body that
// charges into contact, and the launching body with its shared launch effects.
#include <bit>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/state_object/opponent_update.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/platform.h"

namespace {

// The choice between the two turn animations follows the sign of a cross product's Y: zero or
// below takes this one, above zero the other.
constexpr uint32_t kFaceAnimLeft = 0x090001D4;
constexpr uint32_t kFaceAnimRight = 0x090001D3;
constexpr float kFaceForwardZ = -1.0f;
constexpr uint32_t kFaceDeltaRotation = 1;
constexpr uint32_t kCamStateCharged = 10;
constexpr uint32_t kCamStateIdle = 8;
constexpr uint32_t kCamStateDeliberate = 12;
constexpr uint32_t kCamStatePhaseShift = 4;  // 16 in phase 2
constexpr uint32_t kCamPhaseTwo = 2;
constexpr float kCamWatchShake = 0.25f;
constexpr uint32_t kCamWatchShakeSteps = 70;
constexpr float kCamLaunchShake = 0.35f;
constexpr uint32_t kCamLaunchShakeSteps = 80;
constexpr uint32_t kCamShakeAngle = 0x3F91361E;  // 65 degrees in radians
constexpr uint32_t kCamWatchRumble = 128;
constexpr uint32_t kCamWatchRumbleTime = 8;
constexpr uint32_t kCamLaunchRumble = 89;
constexpr uint32_t kCamLaunchRumbleTime = 40;
constexpr uint32_t kCamQueryFlags = 16;
constexpr uint32_t kCamTrackMode = 3;
constexpr uint32_t kCamStepAimed = 1;
constexpr uint32_t kCamStepBoth = 2;
constexpr uint32_t kCamCharSlotContact = 121;
constexpr uint32_t kCamContactSite = 40;  // call sites of the launching body's contact check

// Widens a guest float to double, so the arithmetic on it is rounded by fprec and not by the load.
double face_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The angle is the same for both bodies; only the magnitude and the number of steps differ. The
// ret argument is the call-site value handed on to the guest call.
void cam_shake(GuestContext& c, uint32_t ret, float magnitude, uint32_t steps) {
  c.icall_std(ret, guest_addr::FocusCamera_Shake, magnitude, kCamShakeAngle, steps);
}

void cam_rumble(GuestContext& c, uint32_t ret, uint32_t strength, uint32_t duration) {
  c.icall_this(ret, guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
               static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), strength, duration);
}

// Passes the vector (0, heading, 0, 0) with the heading as raw float bits. The heading is read
// from the update's frame, so it must be there before the call.
void cam_face_heading(GuestContext& c, uint32_t ret, uint32_t self, uint32_t frame) {
  c.icall_this(ret, guest_addr::Object_SetModelVector216, self, 0u, ld32(frame + TwentyFiveFrame::kTurnHeading), 0u,
               0u);
}

// Sets the remaining time and the clock reading together. With the first alone, the timer would
// keep the clock value from its previous use. The word selects the duration: 0 for the watching
// body, 1 for the launch.
void cam_start_timer(uint32_t self, uint32_t word) {
  st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kRemaining, twenty_five_duration_word(self, word));
  st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The launching body and TailLaunchEffects both end in the contact check, and this gives both the
// same base for its call sites.
GuestSite cam_launch_site() { return GuestSite{opponent_body_address(OpponentBodies::kCameraLaunch)}; }

}  // namespace

// The turn towards the character: on the events 0x16000004 and 0x16000024 a facing or turn
// animation and the turn weight from the angle to the character; on every update the root motion's
// yaw times the weight, then the next-action choice.
void opponent_body_face_character(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  // The weight lives in the object and outlasts the update. It is worked out only on the two
  // events, while the code after this block applies it on updates without an event too.
  uint32_t ev = opponent_event(self);
  uint32_t weight = self + TwentyFiveStateObject::kTurnWeight;
  if (ev == TwentyFiveIds::kEventEnded || ev == TwentyFiveIds::kEventTurn) {
    st32(self + GameObject::kEventId, 0);
    // A frame slot used as scratch for the forward vector (0, 0, -1, 0), which is then turned by
    // the object's yaw.
    uint32_t fwd = frame + TwentyFiveFrame::kToSelfCopy;
    st32(fwd + Vec4::kX, 0);
    st32(fwd + Vec4::kY, 0);
    stf32(fwd + Vec4::kZ, kFaceForwardZ);
    st32(fwd + Vec4::kW, 0);
    uint32_t orient = frame + TwentyFiveFrame::kRecord304;
    c.icall_this(site(1), guest_addr::Object_GetModelVector216, self, orient);
    // The yaw is offset by a guest constant before it is used, so the facing test is made against
    // a slightly rotated forward direction. The angle is pushed again for the sine because fcos
    // replaces the top of the stack.
    double theta = c.fprec(face_f(orient + Vec4::kY) + face_f(guest_data::FloatTwelfthPi));
    c.fpush(theta);
    x87_op_fcos(c);
    float co = static_cast<float>(c.fpop());
    c.fpush(theta);
    x87_op_fsin(c);
    float si = static_cast<float>(c.fpop());
    // Builds a rotation about Y from a cleared matrix. With theta 0 it is the identity and forward
    // stays (0, 0, -1).
    uint32_t m = frame + TwentyFiveFrame::kRecord240;
    guest_fill32(m, 0, Matrix4::kSize / 4);
    stf32(m + Matrix4::element(0, 0), co);
    stf32(m + Matrix4::element(0, 2), -si);
    stf32(m + Matrix4::element(1, 1), 1.0f);
    stf32(m + Matrix4::element(2, 0), si);
    stf32(m + Matrix4::element(2, 2), co);
    stf32(m + Matrix4::element(3, 3), 1.0f);
    uint32_t out = frame + TwentyFiveFrame::kRecord108;
    c.icall_std(site(2), guest_addr::Xgx_VectorTransform, out, fwd, m);
    // The result is copied back because out is used again below for the cross product.
    guest_copy(fwd, out, Vec4::kSize);
    double fx = face_f(fwd + Vec4::kX), fy = face_f(fwd + Vec4::kY), fz = face_f(fwd + Vec4::kZ);
    double fw = face_f(fwd + Vec4::kW);

    auto diff = [&](uint32_t a, uint32_t b) { return static_cast<float>(c.fprec(face_f(frame + a) - face_f(frame + b))); };
    // Character minus self, so the vector points at the character. Y is fixed at zero, which keeps
    // height out of the angle; W is a real difference and counts towards the length.
    float v[4] = {diff(TwentyFiveFrame::kCharX, TwentyFiveFrame::kSelfPos + Vec4::kX), 0.0f,
                  diff(TwentyFiveFrame::kCharZ, TwentyFiveFrame::kSelfPos + Vec4::kZ),
                  diff(TwentyFiveFrame::kCharW, TwentyFiveFrame::kSelfPos + Vec4::kW)};
    double kbase = face_f(guest_data::FloatZero);
    double len2 = c.fprec(c.fprec(c.fprec(static_cast<double>(v[0]) * v[0]) + c.fprec(static_cast<double>(v[2]) * v[2])) +
                          c.fprec(static_cast<double>(v[3]) * v[3]));
    if (!(len2 < kbase)) {
      double len = c.fprec_sqrt(len2);
      // A length at or below the minimum leaves the vector as it is, so the division is skipped
      // when the two stand at the same point. The vector is then zero and so is the cosine.
      if (len > face_f(guest_data::NormaliseMinLength)) {
        double s = c.fprec(face_f(guest_data::FloatOne) / len);
        v[0] = static_cast<float>(c.fprec(v[0] * s));
        v[1] = static_cast<float>(c.fprec(kbase * s));
        v[2] = static_cast<float>(c.fprec(v[2] * s));
        v[3] = static_cast<float>(c.fprec(v[3] * s));
      }
    }
    for (uint32_t i = 0; i < 4; ++i) stf32(frame + TwentyFiveFrame::kToSelf + 4 * i, v[i]);
    // The dot product of the two directions, which is the cosine of the angle between them when
    // both have unit length. The terms are added in the order x, y, w, z with a rounding after
    // each, so the order is part of the result.
    double cosine = c.fprec(static_cast<double>(v[0]) * fx);
    cosine = c.fprec(cosine + c.fprec(static_cast<double>(v[1]) * fy));
    cosine = c.fprec(cosine + c.fprec(static_cast<double>(v[3]) * fw));
    cosine = c.fprec(cosine + c.fprec(static_cast<double>(v[2]) * fz));
    // Above this threshold the object already faces the character closely enough and needs no turn
    // animation.
    if (cosine > face_f(guest_data::Float_315094)) {
      c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, TwentyFiveIds::kAnimIdle);
      stf32(weight, 1.0f);
    } else {
      // Full weight is the default, and only angles below a quarter turn reduce it. Rounding can
      // push the cosine slightly past 1 or -1, where the arc cosine is undefined, so those cases
      // are settled first: below -1 the weight stays 1.0, and above 1 the angle counts as zero.
      stf32(weight, 1.0f);
      if (cosine < face_f(guest_data::FloatMinusOne)) {
        // the weight stays 1.0
      } else if (cosine > face_f(guest_data::FloatOne)) {
        stf32(weight, static_cast<float>(c.fprec(kbase * face_f(guest_data::Float_31749C))));
      } else {
        // The argument goes in on the x87 stack and the angle comes back there, so the push and
        // the pop must stay paired.
        c.fpush(cosine);
        c.icall(site(4), guest_addr::Crt_acos);
        double a = c.fpop();
        // The weight grows in proportion to the angle, so a small correction turns gently. From a
        // quarter turn upwards the 1.0 stored earlier is kept.
        if (a < face_f(guest_data::FloatHalfPi)) {
          stf32(weight, static_cast<float>(c.fprec_mul(face_f(guest_data::Float_31749C), a)));
        }
      }
      double cx = c.fprec(c.fprec(static_cast<double>(v[1]) * fz) - c.fprec(static_cast<double>(v[2]) * fy));
      // The sign of this component tells the side. With forward (0, 0, -1), a character towards +X
      // gives 0 * 0 - 1 * -1 = 1 and takes kFaceAnimRight; one towards -X gives -1 and takes
      // kFaceAnimLeft.
      double cy = c.fprec(c.fprec(static_cast<double>(v[2]) * fx) - c.fprec(static_cast<double>(v[0]) * fz));
      double cz = c.fprec(c.fprec(static_cast<double>(v[0]) * fy) - c.fprec(static_cast<double>(v[1]) * fx));
      // The frame gets the values rounded to float, while the choice below compares the unrounded
      // cy.
      stf32(out + Vec4::kX, static_cast<float>(cx));
      stf32(out + Vec4::kY, static_cast<float>(cy));
      stf32(out + Vec4::kZ, static_cast<float>(cz));
      c.icall_this(site(5), guest_addr::GameObject_RequestAnimation, self,
                   cy <= kbase ? kFaceAnimLeft : kFaceAnimRight);
    }
  }
  // Builds the vector (0, weight, 0, 0) in a frame slot, so only the yaw of the root motion is
  // applied.
  uint32_t w = frame + TwentyFiveFrame::kCameraPos;
  st32(w + Vec4::kX, 0);
  st32(w + Vec4::kY, ld32(weight));
  st32(w + Vec4::kZ, 0);
  st32(w + Vec4::kW, 0);
  c.icall_this(site(6), guest_addr::GameObject_ApplyModelDelta, self, kFaceDeltaRotation, w);
  c.icall_this(site(7), guest_addr::TwentyFiveStateObject_ChooseNextAction, self,
               ld32(frame + TwentyFiveFrame::kDistSqXZ));
  opponent_common_end(c, self);
}

// The watching body: camera distance (plus five), the model's orientation step, the turn to the
// eased heading, the fire cue's shake and rumble, and a charge into contact (state 10) or, on the
// event 0x16000004, the timed state 8.
void opponent_body_camera_watch(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  opponent_camera_distance(c, site(1), self, frame, true);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_this(site(2), guest_addr::SceneObject_GetFirstAttachment, scene);
  // The attachment is still in g_eax from the call before, so nothing may run between the two.
  c.icall_this(site(3), guest_addr::AnimatedModel_QueryMotion, c.g_eax, frame + TwentyFiveFrame::kTrackRecord,
               kCamTrackMode, kCamTrackMode);
  cam_face_heading(c, site(4), self, frame);
  if (opponent_event(self) == TwentyFiveIds::kEventFire) {
    // Consumed before the effects, so one cue gives one shake and one rumble instead of repeating
    // on later updates.
    st32(self + GameObject::kEventId, 0);
    cam_shake(c, site(5), kCamWatchShake, kCamWatchShakeSteps);
    cam_rumble(c, site(6), kCamWatchRumble, kCamWatchRumbleTime);
  }
  // The same contact record is passed to the touch test and then on to the character's contact
  // slot.
  uint32_t record = self + TwentyFiveStateObject::kContact;
  c.icall_cdecl(site(7), guest_addr::Object_TouchesActiveCharacter, scene, record);
  // Contact wins over a pending end event: this branch returns before that event is looked at.
  if (c.al() != 0) {
    opponent_set_state(self, kCamStateCharged);
    uint32_t vt = ld32(ld32(guest_data::ActiveCharacter));
    // The arguments are pushed last to first, and this zero is already on the stack while the
    // contact value is fetched. That call must therefore leave the stack balanced. In argument
    // order the character receives the kind, 0, 1, the record, the value and 0.
    c.push(0);
    c.vcall(site(8), self, TwentyFiveStateObject::kSlotContactValue);
    uint32_t v = c.g_eax;
    c.push(v);
    c.push(record);
    c.push(1);
    c.push(0);
    c.push(TwentyFiveIds::kContactKind);
    c.g_ecx = ld32(guest_data::ActiveCharacter);
    c.icall(site(9), ld32(vt + 4 * kCamCharSlotContact));
    cam_shake(c, site(10), kCamWatchShake, kCamWatchShakeSteps);
    opponent_common_end(c, self);
    return;
  }
  if (opponent_event(self) == TwentyFiveIds::kEventEnded) {
    opponent_set_state(self, kCamStateIdle);
    opponent_anim(c, site(11), self, TwentyFiveIds::kAnimIdle);
    // Timed with duration word 0, where the launch uses word 1.
    cam_start_timer(self, 0);
  }
  opponent_common_end(c, self);
}

// The launching body: camera distance; on the fire cue one or two objects at the launch point
// (by the step) and the launch effects; then the contact check.
void opponent_body_camera_launch(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  opponent_camera_distance(c, site(1), self, frame, false);
  if (opponent_event(self) == TwentyFiveIds::kEventFire) {
    // The cue is used up even if the launch point is not found below. In that case nothing is
    // created, the state stays, and only the contact check follows.
    st32(self + GameObject::kEventId, 0);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t pt = frame + TwentyFiveFrame::kPointTransform;
    c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, scene, TwentyFiveIds::kPointLaunch, pt,
                 kCamQueryFlags, 0u);
    if (c.g_eax != 0) {
      uint32_t pos = frame + TwentyFiveFrame::kSelfPos;
      // Overwrites the frame's own-position slot with the launch point, so from here on it no
      // longer holds this object's position.
      guest_copy(pos, pt, Vec4::kSize);
      // The height comes from the resource node and not from the attachment point, so the new
      // objects start at ground height however high the point is.
      st32(pos + Vec4::kY, ld32(ld32(self + RegisteredObject::kResourceNode) + TwentyFiveStateObject::kNodeGroundHeight));
      // Step 1 creates the aimed object, step 2 the linked one and then the aimed one, and other
      // steps the linked one alone.
      uint32_t step = ld32(self + TwentyFiveStateObject::kStep);
      if (step == kCamStepAimed) {
        c.icall_this(site(3), guest_addr::TwentyFiveStateObject_CreateAimed4100015B, self, pos);
      } else if (step == kCamStepBoth) {
        c.icall_this(site(4), guest_addr::TwentyFiveStateObject_CreateLinked4100015E, self, pos);
        c.icall_this(site(5), guest_addr::TwentyFiveStateObject_CreateAimed4100015B, self, pos);
      } else {
        c.icall_this(site(6), guest_addr::TwentyFiveStateObject_CreateLinked4100015E, self, pos);
        // Only this branch keeps the creation result as the spawned object's id. It must be read
        // straight after the call, while it is still in g_eax.
        st32(self + TwentyFiveStateObject::kSpawnedObjectId, c.g_eax);
      }
      // The tail takes this object from EBP and makes the contact check itself, so the return
      // keeps that check from running twice.
      c.g_ebp = self;
      TailLaunchEffects();
      return;
    }
  }
  opponent_contact(c, cam_launch_site(), kCamContactSite, self, guest_addr::TwentyFiveStateObject_EnterState22);
}

// Entered from the launching body with ESP at the frame base and this object in EBP: shake,
// rumble, state 12 (16 in phase 2) with the launch animation and timer w1, then the contact check.
GUEST_FUNCTION(0xB2AE6, TailLaunchEffects) {
  uint32_t self = c.g_ebp;
  cam_shake(c, site(1), kCamLaunchShake, kCamLaunchShakeSteps);
  cam_rumble(c, site(2), kCamLaunchRumble, kCamLaunchRumbleTime);
  // Pushed early as the argument of RequestAnimation below. Nothing between here and that call may
  // leave anything else on the guest stack.
  c.push(TwentyFiveIds::kAnimLaunch);
  st8(self + TwentyFiveStateObject::kPhaseOneSeen, 0);
  // Added to state 12, so phase 2 gives 16 and other phases stay at 12.
  uint32_t shift = ld32(self + TwentyFiveStateObject::kPhase) == kCamPhaseTwo ? kCamStatePhaseShift : 0;
  opponent_set_state(self, kCamStateDeliberate + shift);
  c.g_ecx = self;
  c.icall(site(3), guest_addr::GameObject_RequestAnimation);
  cam_start_timer(self, 1);
  opponent_contact(c, cam_launch_site(), kCamContactSite, self, guest_addr::TwentyFiveStateObject_EnterState22);
}
