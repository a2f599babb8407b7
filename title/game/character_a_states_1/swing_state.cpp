// Character A's swing state (behaviour state 30): hanging from a linked object and rotating about
// the held point, reversing with the stick, jumping off with action 0, the flight that follows and
// the re-link to the next object.
#include <cmath>

#include "runtime/core/guest.h"
#include "runtime/core/guest_vec.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_1/swing_state.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_character_f.h"

namespace {

namespace SW = CharacterASwing;
namespace SC = CharacterAScene;
namespace CAM = SwingCamera;

constexpr uint32_t kSwsAvailableBit = 0x10;
constexpr uint32_t kSwsUnavailableState = 31;
constexpr uint32_t kSwsLostState = 5;
constexpr uint32_t kSwsLandState = 19;
constexpr uint32_t kSwsState = 30;
constexpr uint32_t kSwsForced = 5;
constexpr uint32_t kSwsEnterSlot = 134;
constexpr uint32_t kSwsReportSlot = 121;
// Asked of the linked object, not of the character, and in step() only while the wrapped swing
// angle is near zero.
constexpr uint32_t kSwsMayStaySlot = 122;
constexpr uint32_t kSwsSlideSlot = 123;
constexpr uint32_t kSwsHoldPoint = 0x10000009;
constexpr uint32_t kSwsPointFlags = 0x14;
constexpr uint32_t kSwsRelinkFlags = 0x10;
constexpr uint32_t kSwsAnimHang = 0x0900005D;
constexpr uint32_t kSwsAnimReverse = 0x09000057;
constexpr uint32_t kSwsAnimSwing = 0x09000058;
constexpr uint32_t kSwsAnimRelink = 0x09000056;
constexpr uint32_t kSwsAnimJump = 0x09000059;
constexpr uint32_t kSwsAnimTumble = 0x0900005A;
constexpr uint32_t kSwsAnimFall = 0x0900005C;
constexpr uint32_t kSwsCameraFollow = 4;
constexpr uint32_t kSwsCameraOther = 8;
constexpr uint32_t kSwsCameraPlayer = 1;
constexpr uint32_t kSwsCameraFlag = 0x80;
constexpr uint32_t kSwsCameraWord = 20;
constexpr uint32_t kSwsAttachmentMode = 5;
constexpr uint32_t kSwsRotationMode = 4;
constexpr uint32_t kSwsJumpOff = 3;
// Compared with the low 16 bits of the request, so values such as 0x80000002 and 0x00010002 both
// count as a reversal request.
constexpr uint32_t kSwsReverseLow = 2;
constexpr uint32_t kSwsAfterReverse = 4;
constexpr uint32_t kSwsFlightFrames = 58;
constexpr uint32_t kSwsRecordFlags = 36;  // byte of the linked object's record: bit 0 stops the slide

// The call's guest-stack locals.
constexpr uint32_t kSwlPivot = 0;
// Offsets are chained, so a new local must be inserted into the chain to keep kSwlSize right. V1
// to V3 are scratch that several methods reuse: slide() overwrites all three, tumble() V1 and
// place_at_hold() V3, so nothing kept there survives those calls.
constexpr uint32_t kSwlReport = kSwlPivot + Vec4::kSize;
constexpr uint32_t kSwlA = kSwlReport + Vec4::kSize;
constexpr uint32_t kSwlB = kSwlA + Vec4::kSize;
constexpr uint32_t kSwlPos = kSwlB + Vec4::kSize;
constexpr uint32_t kSwlV1 = kSwlPos + Vec4::kSize;
constexpr uint32_t kSwlV2 = kSwlV1 + Vec4::kSize;
constexpr uint32_t kSwlV3 = kSwlV2 + Vec4::kSize;
constexpr uint32_t kSwlM = kSwlV3 + Vec4::kSize;
constexpr uint32_t kSwlT = kSwlM + Matrix4::kSize;
constexpr uint32_t kSwlProduct = kSwlT + Matrix4::kSize;
constexpr uint32_t kSwlSize = kSwlProduct + Matrix4::kSize;

// Working state of one call. run() fills scene and loc, and step() fills obj, so the methods that
// use obj (position_term, slide, jump_off) may run only below step(). What must last from one call
// to the next lives in guest memory behind self.
struct Swing {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;
  uint32_t scene = 0;
  uint32_t obj = 0;
  uint32_t loc = 0;

  bool al() const { return c.al() != 0; }
  double k0() const { return ldf32(guest_data::FloatZero); }
  float f(uint32_t off) const { return ldf32(self + off); }
  // Values are computed in double and rounded to float at the store, so reading a field back with
  // f() can differ from the double that was passed in.
  void set(uint32_t off, double v) const { stf32(self + off, static_cast<float>(v)); }
  void anim(uint32_t ret, uint32_t id) { c.icall_this(ret, guest_addr::Character_RequestAnimation, self, id); }
  void state(uint32_t ret, uint32_t s, uint32_t flags, uint32_t param) {
    c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, s, flags, param);
  }
  // The argument is narrowed to float before the call and the answer comes back on the x87 stack.
  // The fpop() takes it off again, so each call leaves the stack balanced.
  double wrap(uint32_t ret, double a) {
    c.icall_cdecl(ret, guest_addr::WrapAngle, static_cast<float>(a));
    return c.fpop();
  }
  // Zero means either that there is no camera owner or that the owner has no current camera;
  // callers treat the two alike.
  uint32_t current_camera() const {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  }
  // Clears the transform-current byte with every pose write. Code that stores raw bits into the
  // scene object with st32 has to clear that byte itself, as flight_over() and relink() do.
  void scene_set(uint32_t off, double v) const {
    stf32(scene + off, static_cast<float>(v));
    st8(scene + SC::kTransformCurrent, 0);
  }
  void player_camera(uint32_t ret) {
    uint32_t active = ld32(guest_data::ActiveCharacter);
    c.icall_cdecl(ret, guest_addr::CameraCreateByType, kSwsCameraPlayer, 2u,
                  ld32(guest_data::ActiveCharacterSceneObject), ld32(active + CharacterAState::kKind), 0u);
  }
  // Passes the address of kRateValue, not its number. Each caller does this right after requesting
  // the swing animation.
  void entry_value(uint32_t ret) {
    c.icall_this(ret, guest_addr::GameObject_SetModelEntryValue, self, self + SW::kRateValue, 0u);
  }
  void attachment_mode(uint32_t ret) {
    c.icall_this(ret, guest_addr::SceneObject_GetFirstAttachment, scene);
    // A scene object without attachments has nothing to set.
    if (c.g_eax != 0) st8(c.g_eax + SwingAttachment::kMode, kSwsAttachmentMode);
  }
  // The character placed at the translation row of its model transform.
  void place_at_hold(uint32_t ret) {
    GuestVec4 p{loc + kSwlV3};
    p.set(0, f(SW::kHoldPosition));
    p.set(1, f(SW::kHoldPosition + Vec4::kY));
    p.set(2, f(SW::kHoldPosition + Vec4::kZ));
    p.set(3, 0.0f);
    c.icall_this(ret, guest_addr::SceneObject_SetPosition, scene, p.addr);
  }
  // The translation sits in row 3, the row-vector layout, so ty moves a point along y. Passing 0
  // gives a plain identity.
  void identity(uint32_t m, float ty) const {
    guest_fill32(m, 0u, Matrix4::kSize / 4);
    GuestMat4 g{m};
    for (uint32_t i = 0; i < 4; ++i) g.set(i, i, 1.0f);
    g.set(3, 1, ty);
  }
  // out = a x b through the platform's product and a local.
  void multiply(uint32_t ret, uint32_t out, uint32_t a, uint32_t b) {
    // The product is built in a separate local and then copied, so out may be the same matrix as a
    // or b. tumble() depends on this in each of its three products.
    c.icall_std(ret, guest_addr::Xgx_MatrixMultiply, loc + kSwlProduct, a, b);
    GuestMat4{out}.flat().copy_from(GuestMat4{loc + kSwlProduct}.flat());
  }

  // Starts a swing at angle zero, or diverts to state 31 before touching a swing field when the
  // progress bit is missing. kTargetRate holds a magnitude and kRate carries the sign: starting at
  // -0.0785, swinging() steers the rate towards -0.1047.
  void enter() {
    if ((ld32(guest_data::ProgressDerivedBits) & kSwsAvailableBit) == 0) {
      state(site(1), kSwsUnavailableState, 0, 0);
      return;
    }
    set(SW::kAngle, 0.0);
    st32(self + SW::kHeading, ld32(scene + SC::kYaw));
    st32(self + SW::kReversal, 0);
    set(SW::kRateValue, 0.0);
    set(SW::kTimer, 0.0);
    st32(self + SW::kRequest, 0);
    st32(self + SW::kSubMode, 0);
    set(SW::kTargetRate, 0.1047198f);
    set(SW::kRate, -0.07853982f);
    GuestVec4{self + SW::kUpVector}.store({0.0f, 1.0f, 0.0f, 0.0f});
    // Action 0 is the one the jump-off check asks about, so it is consumed before the first swing
    // step.
    c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, 0u);
    anim(site(3), kSwsAnimHang);
    c.vcall(site(4), self, kSwsEnterSlot);
    c.icall_this(site(5), guest_addr::CharacterA_CreateSlotItems, self);
  }

  // Puts back the player camera unless it is already current or there is no camera, and passes 0
  // for the model flag that step() sets to 1 on each pass.
  void leave() {
    uint32_t cam = current_camera();
    if (cam != 0 && ld32(cam + CAM::kType) != kSwsCameraPlayer) player_camera(site(6));
    c.icall_this(site(7), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  }

  // Runs one frame: validate the link, update the camera, fetch the pivot, let other state changes
  // go first, refresh the link data, then dispatch on kSubMode. The object is looked up by serial
  // every time, so an address is never kept between frames; a failed lookup leads to state 5.
  void step() {
    c.icall_this(site(8), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + SW::kLinkedSerial), 0u);
    obj = c.g_eax;
    if (obj == 0) {
      state(site(9), kSwsLostState, 0, 0);
      return;
    }
    double w = wrap(site(10), f(SW::kAngle));
    // The object can refuse the swing only near the hanging position. With 0.1 in FloatTenth, an
    // angle of 0.05 asks it and an angle of 0.5 does not.
    if (std::fabs(w) < ldf32(guest_data::FloatTenth)) {
      c.vcall(site(11), obj, kSwsMayStaySlot);
      if (!al()) {
        state(site(12), kSwsUnavailableState, 0, 1);
        return;
      }
    }
    c.icall_this(site(13), guest_addr::Character_SetModelFlag, self, 1u, 1u);
    uint32_t cam = current_camera();
    if (cam != 0) {
      uint32_t type = ld32(cam + CAM::kType);
      // Camera types 4 and 8 are left in place; another type is replaced by a new type 4 camera.
      if (type != kSwsCameraFollow && type != kSwsCameraOther) {
        c.icall_cdecl(site(14), guest_addr::CameraCreateByType, kSwsCameraFollow, 2u,
                      ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
        c.icall_cdecl(site(15), guest_addr::CameraOwner_GetCurrentCamera);
        uint32_t made = c.g_eax;
        if (made != 0) {
          st32(made + CAM::kFlags, ld32(made + CAM::kFlags) | kSwsCameraFlag);
          st32(made + CAM::kWord912, kSwsCameraWord);
        }
      }
    }
    // Read again because the block above may have replaced the camera. The followed serial is
    // stored on every step, so an existing type 4 camera also gets the current link.
    cam = current_camera();
    if (cam != 0 && ld32(cam + CAM::kType) == kSwsCameraFollow) {
      st32(cam + CAM::kFollowed, ld32(self + SW::kLinkedSerial));
    }
    c.icall_this(site(16), guest_addr::Character_GetModelPointById, self, kSwsHoldPoint, kSwsPointFlags,
                 loc + kSwlPivot);
    // Without a model point the pivot becomes zero, because swinging() and tumble() read it later
    // and would otherwise use leftover stack contents.
    if (!al()) guest_fill32(loc + kSwlPivot, 0u, 4);
    c.icall_this(site(17), guest_addr::Character_ReturnToDefaultState, self);
    // A non-zero answer here or from the next call ends the step before the motion record or the
    // sub-modes are touched.
    if (al()) return;
    c.icall_this(site(18), guest_addr::Character_ApplyQueuedBehaviourState, self);
    if (al()) return;
    c.icall_cdecl(site(19), guest_addr::ActivePadStickInDeadZone);
    // Centring the stick clears the reversal marker. As the tests show, the reverse check refuses
    // even a full pull while its marker is 1.
    if (al()) st32(self + SW::kReversal, 0);
    uint32_t motion = ld32(scene + kCharacterASceneMotionRecord);
    st8(motion + CharacterMotionRecord::kMotionFlags, ld8(motion + CharacterMotionRecord::kMotionFlags) | 1);
    // The motion record's vertical speed is held at zero on each step, since flight() moves the
    // character through kVelocity instead. flight_over() hands a speed back at the end.
    stf32(motion + CharacterMotionRecord::kVerticalSpeed, 0.0f);
    st32(self + CharacterAState::kInputFlags, ld32(self + CharacterAState::kInputFlags) & ~1u);
    // Must precede the dispatch, because the sub-modes read kLinkPoint and kHold, whose addresses
    // go into this call. kSlide is passed by value here, while slide() passes its address.
    c.vcall(site(20), obj, kSwsReportSlot, self + SW::kLinkPoint, self + SW::kHold, loc + kSwlReport,
            ld32(self + SW::kSlide));
    uint32_t sub = ld32(self + SW::kSubMode);
    if (sub == 2) return end_of_reversal();
    if (sub == 3) return flight();
    // Sub-mode 4 lasts for one step after end_of_reversal(): it sets the starting angle, clears
    // the request and falls through into normal swinging in the same frame.
    if (sub == 4) {
      set(SW::kAngle, -0.2094395f);
      st32(self + SW::kRequest, 0);
      st32(self + SW::kSubMode, 0);
    }
    swinging();
  }

  // Keeps the character at the link point and requests the reversal animation on every step until
  // that animation has ended. It then starts the swing animation with the heading set to facing
  // plus hold yaw.
  void end_of_reversal() {
    c.icall_this(site(21), guest_addr::SceneObject_SetPosition, scene, self + SW::kLinkPoint);
    anim(site(22), kSwsAnimReverse);
    // Both conditions are needed: the event bit alone could belong to an animation that was
    // playing before the reversal animation took over.
    if (ld32(scene + kCharacterASceneAnimation) != kSwsAnimReverse ||
        (ld8(self + CharacterAState::kEventBits) & 1) == 0) {
      return;
    }
    anim(site(23), kSwsAnimSwing);
    entry_value(site(24));
    // Rounded to float once, so the stored heading and the scene yaw receive the same value.
    float h = static_cast<float>(c.fprec(static_cast<double>(f(SW::kFacing)) + f(SW::kHoldYaw)));
    // A request of 4 matches neither the jump-off value 3 nor the reversal value 2, so it does not
    // select a fast rate in swinging().
    st32(self + SW::kRequest, kSwsAfterReverse);
    st32(self + SW::kSubMode, kSwsAfterReverse);
    set(SW::kHeading, h);
    set(SW::kTimer, 0.0);
    scene_set(SC::kYaw, h);
    set(SW::kAngle, 0.0);
  }

  // ---- swinging ----

  void swinging() {
    // Taken against the heading before it is eased below. The first output vector is kept in its
    // own local until the reverse check reads it at the end of the step.
    c.icall_cdecl(site(30), guest_addr::CharacterA_StickInHeadingFrame, loc + kSwlA, loc + kSwlB, f(SW::kHeading));
    float t = static_cast<float>(c.fprec(static_cast<double>(f(SW::kTimer)) + ldf32(guest_data::Float_2EE920)));
    set(SW::kTimer, t);
    // A pending request overrides the rate with a positive value, whatever its sign was. As the
    // angle falls by |rate| per step, 0.6283185 gives a full turn in about 10 steps and 0.3141593
    // in about 20, which brings the window tested by the checks round quickly.
    uint32_t req = ld32(self + SW::kRequest);
    double decay = ldf32(guest_data::Float_2F0AF0);
    bool requested = true;
    float r = 0.0f;
    if (req == kSwsJumpOff) {
      r = 0.6283185f;
    } else if ((req & 0xFFFF) == kSwsReverseLow) {
      r = 0.3141593f;
    } else {
      requested = false;
    }
    if (requested) {
      set(SW::kTargetRate, r);
      set(SW::kRateValue, c.fprec(decay * f(SW::kRateValue)));
      set(SW::kRate, r);
    } else {
      position_term(t, decay);
    }
    double rate = f(SW::kRate);
    // The target takes the sign of the current rate, so damping changes the speed but does not
    // reverse the direction.
    float target = rate < k0() ? -f(SW::kTargetRate) : f(SW::kTargetRate);
    c.icall_cdecl(site(31), guest_addr::DampedStepTowards, f(SW::kRate), target, 20.0f, 0.002094395f);
    set(SW::kRate, c.fpop());
    // Position is the link point plus the offset left by relink(). The offset is used first and
    // decayed afterwards, so the first step shows it in full and the character then closes in on
    // the link point without a jump.
    GuestVec4 pos{loc + kSwlPos};
    for (uint32_t i = 0; i < 4; ++i) {
      pos.set(i, static_cast<float>(c.fprec(static_cast<double>(f(SW::kLinkPoint + 4 * i)) + f(SW::kOffset + 4 * i))));
    }
    for (uint32_t i = 0; i < 4; ++i) set(SW::kOffset + 4 * i, c.fprec(f(SW::kOffset + 4 * i) * decay));
    c.icall_this(site(32), guest_addr::SceneObject_SetPosition, scene, pos.addr);
    scene_set(SC::kYaw, f(SW::kHeading));
    // Runs after pos was computed, so a link point moved here does not change this step's
    // position. It also overwrites V1 to V3, so ra and rb have to be filled after it.
    slide();
    set(SW::kAngle, wrap(site(35), c.fprec(static_cast<double>(f(SW::kAngle)) - std::fabs(f(SW::kRate)))));
    double ease = ldf32(guest_data::FloatTenth);
    // The difference is wrapped before scaling so that the heading turns the short way. With 0.1
    // in FloatTenth, a heading of 0 and a goal of 1.0 give 0.1, then 0.19.
    double h = wrap(site(36), c.fprec(c.fprec(static_cast<double>(f(SW::kHoldYaw)) + f(SW::kFacing)) - f(SW::kHeading)));
    set(SW::kHeading, c.fprec(f(SW::kHeading) + c.fprec_mul(ease, h)));
    double roll = ldf32(scene + SC::kRotationZ);
    double back = wrap(site(37), -roll);
    scene_set(SC::kRotationZ, c.fprec(roll + c.fprec_mul(ease, back)));
    GuestVec4 ra{loc + kSwlV1}, rb{loc + kSwlV2};
    // The swing angle goes into the first rotation and heading with roll into the second. flight()
    // passes a zero pivot and a zero first rotation to the same routine, and adds its spin in
    // tumble().
    ra.store({f(SW::kAngle), 0.0f, 0.0f, 0.0f});
    rb.store({0.0f, f(SW::kHeading), ldf32(scene + SC::kRotationZ), 0.0f});
    c.icall_cdecl(site(38), guest_addr::BuildPivotedTransform, loc + kSwlPivot, ra.addr, rb.addr, pos.addr,
                  self + SW::kModelMatrix);
    attachment_mode(site(39));
    // Checked after the matrix is built, because jump_off() places the character from that matrix.
    // A press outside the window is latched as request 3: at rate 0.25 an angle of 0.5 waits and
    // 0.125 lets go. A successful jump-off skips the reverse check.
    c.icall_this(site(40), guest_addr::CharacterA_SwingCheckJumpOff, self);
    if (al()) return jump_off();
    c.icall_this(site(41), guest_addr::CharacterA_SwingCheckReverse, self, loc + kSwlA);
    if (al()) return reversal();
    uint32_t cur = ld32(scene + kCharacterASceneAnimation);
    if ((cur == kSwsAnimRelink || cur == kSwsAnimHang) && (ld8(self + CharacterAState::kEventBits) & 1) != 0) {
      anim(site(42), kSwsAnimSwing);
      entry_value(site(43));
    }
  }

  // Adds an angle-dependent extra turn to the steady rate and derives kRateValue from the same
  // distance. The larger the wrapped sum of Float_3090CC and the angle, the larger both become.
  void position_term(float t, double decay) {
    double w = wrap(site(33), c.fprec(ldf32(guest_data::Float_3090CC) + static_cast<double>(f(SW::kAngle))));
    double aw = std::fabs(w);
    double arate = std::fabs(f(SW::kRate));
    double scaled = c.fprec_mul(ldf32(guest_data::Float_30EAA4), aw);
    double s = c.fprec(ldf32(guest_data::Float_2F3018) * c.fprec(arate * scaled));
    // Caps the extra turn so that it and |rate| together reach at most Float_315CB4. With a
    // constant of 0.3 and a rate of 0.1, the extra is at most 0.2.
    double cc = c.fprec(ldf32(guest_data::Float_315CB4) - arate);
    set(SW::kAngle, c.fprec(f(SW::kAngle) - (cc <= s ? cc : s)));
    double one = ldf32(guest_data::FloatOne);
    // Fades kRateValue in with the timer. With 1 in FloatOne, t = 0.5 gives 0, t = 1.25 gives 0.25
    // and t = 2 or more gives 1.
    double v = c.fprec(t - one);
    if (v > one) {
      v = one;
    } else if (v < k0()) {
      v = k0();
    }
    set(SW::kRateValue, c.fprec(decay * c.fprec(v * scaled)));
    // Past either threshold the rate snaps to 0.1047198 in size and keeps its sign, which also
    // ends the fast rates once no request is pending.
    if (f(SW::kRate) > ldf32(guest_data::Float_315804)) set(SW::kRate, 0.1047198f);
    if (f(SW::kRate) < ldf32(guest_data::Float_315800)) set(SW::kRate, -0.1047198f);
    // The object receives the rate with its sign flipped when the character faces the other way: a
    // facing of pi and a rate of -0.1 send 0.1.
    float value = std::fabs(f(SW::kFacing)) < ldf32(guest_data::FloatHalfPi) ? f(SW::kRate) : -f(SW::kRate);
    c.icall_this(site(34), guest_addr::SegmentObject_SetField1024, obj, value);
  }

  // Proposes a link point shifted along the object and adopts it if the object agrees. A missing
  // record does not stop the slide; bit 0 of the record's flag byte does.
  void slide() {
    uint32_t record = ld32(obj + CharacterAPathObject::kRecord);
    if (record != 0 && (ld8(record + kSwsRecordFlags) & 1) != 0) return;
    GuestVec4 hold{loc + kSwlV1};
    // The object is given a copy, so kHold itself is not exposed to changes by the call.
    hold.copy_from(GuestVec4{self + SW::kHold});
    // A kSlide equal to FloatOneAndHalf gives no shift. With 1.5 there and a factor of 2, a slide
    // of 2.0 gives 1.0 along the object's local z, which its yaw then turns into world space.
    float along = static_cast<float>(c.fprec(ldf32(guest_data::Float_31C0A8) *
                                             c.fprec(static_cast<double>(f(SW::kSlide)) -
                                                     ldf32(guest_data::FloatOneAndHalf))));
    uint32_t obj_scene = ld32(obj + CharacterAState::kSceneObject);
    c.icall_cdecl(site(44), guest_addr::RotateVectorAboutY, loc + kSwlV2, 0.0f, 0.0f, along, 0.0f,
                  ldf32(obj_scene + SC::kYaw));
    GuestVec4 v{loc + kSwlV2}, q{loc + kSwlV3};
    for (uint32_t i = 0; i < 4; ++i) {
      q.set(i, static_cast<float>(c.fprec(static_cast<double>(f(SW::kLinkPoint + 4 * i)) + v.get(i))));
    }
    c.vcall(site(45), obj, kSwsSlideSlot, q.addr, hold.addr, 0.75f, self + SW::kSlide);
    if (al()) GuestVec4{self + SW::kLinkPoint}.copy_from(q);
  }

  // Launches the flight with a fixed velocity, upwards and along local -z, turned by hold yaw plus
  // facing. The tumble starts from the wrapped swing angle so that the rotation carries on
  // unbroken.
  void jump_off() {
    set(SW::kVelocity + Vec4::kY, 0.4038462f);
    set(SW::kVelocity + Vec4::kZ, -0.195f);
    set(SW::kVelocity, 0.0);
    set(SW::kVelocity + Vec4::kW, 0.0);
    float yaw = static_cast<float>(c.fprec(static_cast<double>(f(SW::kHoldYaw)) + f(SW::kFacing)));
    c.icall_cdecl(site(46), guest_addr::RotateVectorAboutY, loc + kSwlV1, 0.0f, f(SW::kVelocity + Vec4::kY),
                  f(SW::kVelocity + Vec4::kZ), f(SW::kVelocity + Vec4::kW), yaw);
    GuestVec4{self + SW::kVelocity}.copy_from(GuestVec4{loc + kSwlV1});
    st32(self + SW::kFlightFrames, kSwsFlightFrames);
    set(SW::kTumble, wrap(site(47), f(SW::kAngle)));
    st32(self + SW::kJumpOffHeight, ld32(self + SW::kLinkPoint + Vec4::kY));
    // While swinging, the scene position is the link point; in flight it is the model's origin,
    // because the pivot passed there is zero. Moving it now keeps the figure from shifting by the
    // pivot offset.
    place_at_hold(site(48));
    st32(self + SW::kRequest, kSwsJumpOff);
    st32(self + SW::kSubMode, kSwsJumpOff);
    anim(site(49), kSwsAnimJump);
    c.icall_this(site(50), guest_addr::Object_SetModeAndToggle, obj, 0u);
  }

  void reversal() {
    st32(self + SW::kSavedHeading, ld32(self + SW::kHeading));
    set(SW::kTumble, 0.0);
    set(SW::kVelocity + Vec4::kY, 0.3f);
    // Crt_ftol takes its operand from the x87 stack and truncates: 0.6 divided by 0.02 gives 30
    // frames.
    c.fpush(c.fprec_div(ldf32(guest_data::FloatSixTenths), std::fabs(ldf64(guest_data::Double_31C0A0))));
    c.icall(site(51), guest_addr::Crt_ftol);
    uint32_t n = c.g_eax;
    st32(self + SW::kFlightFrames, n);
    st32(self + SW::kFlightCopy, n);
    scene_set(SC::kYaw, f(SW::kHeading));
    set(SW::kAngle, -0.1570796f);
    scene_set(SC::kAngleX, -0.1570796f);
  }

  // ---- flight ----

  void flight() {
    // A working copy of the velocity. Only its y component is aged in kVelocity later, so steering
    // bends the launch direction afresh each step and does not build up.
    double q[4] = {f(SW::kVelocity), f(SW::kVelocity + Vec4::kY), f(SW::kVelocity + Vec4::kZ),
                   f(SW::kVelocity + Vec4::kW)};
    c.icall_cdecl(site(60), guest_addr::CharacterA_StickInHeadingFrame, loc + kSwlA, loc + kSwlB, f(SW::kHeading));
    double ax = ldf32(loc + kSwlA);
    double z = k0();
    // This is the up vector crossed with the velocity, (z, 0, -x), a sideways direction. For a
    // velocity of (0, 0.4, -0.195), stick x of 1 and a factor of 0.5, x becomes -0.0975 while y is
    // unchanged.
    double u[4] = {c.fprec(q[2] - c.fprec(z * q[1])), c.fprec(c.fprec(z * q[0]) - c.fprec(z * q[2])),
                   c.fprec(c.fprec(z * q[1]) - q[0]), 0.0};
    double k = c.fprec(ldf32(guest_data::FloatHalf) * ax);
    for (int i = 0; i < 4; ++i) q[i] = static_cast<float>(c.fprec(q[i] + c.fprec(k * u[i])));
    // The push order makes fpatan return the angle of x over z. Travel straight along -z gives pi,
    // and adding pi gives a full turn, which wraps to heading 0, matching the -z forward
    // direction.
    c.fpush(q[0]);
    c.fpush(q[2]);
    x87_op_fpatan(c);
    double bearing = c.fpop();
    double d =
        wrap(site(61), c.fprec(c.fprec_add(ldf32(guest_data::FloatPi), bearing) - f(SW::kHeading)));
    set(SW::kHeading, c.fprec(f(SW::kHeading) + c.fprec_mul(ldf32(guest_data::FloatTenth), d)));
    scene_set(SC::kYaw, f(SW::kHeading));
    scene_set(SC::kAngleX, 0.0);
    scene_set(SC::kRotationZ, 0.0);
    GuestVec4 zero_a{loc + kSwlV1}, zero_b{loc + kSwlV2}, rot{loc + kSwlV3};
    zero_a.store({0, 0, 0, 0});
    zero_b.store({0, 0, 0, 0});
    rot.store({0.0f, f(SW::kHeading), 0.0f, 0.0f});
    // Rebuilt from scratch every step, so tumble() below applies the whole tumble angle once
    // instead of adding to the previous frame's turn.
    c.icall_cdecl(site(62), guest_addr::BuildPivotedTransform, zero_a.addr, zero_b.addr, rot.addr,
                  scene + SC::kPosition, self + SW::kModelMatrix);
    c.icall_cdecl(site(63), guest_addr::DampedStepTowards, f(SW::kTumble), -6.283185f, 1.0f, 0.2094395f);
    set(SW::kTumble, c.fpop());
    tumble();
    // Tried before the move, so a successful link skips this step's translation and relink()
    // places the character from the matrix just built.
    c.icall_this(site(64), guest_addr::CharacterA_TryLinkNearbyObject, self, ld32(self + SW::kLinkedSerial));
    if (al()) return relink();
    attachment_mode(site(65));
    GuestVec4 step{loc + kSwlV1};
    for (uint32_t i = 0; i < 4; ++i) step.set(i, static_cast<float>(q[i]));
    c.icall_this(site(66), guest_addr::SceneObject_Translate, scene, step.addr);
    set(SW::kVelocity + Vec4::kY,
        c.fprec(static_cast<double>(f(SW::kVelocity + Vec4::kY)) - ldf32(guest_data::Float_31C098)));
    // The count is tested before it is lowered: starting at 58, 58 steps count down and the 59th,
    // which still moves the character, ends the flight.
    if (ld32(self + SW::kFlightFrames) == 0) return flight_over();
    st32(self + SW::kFlightFrames, ld32(self + SW::kFlightFrames) - 1);
    uint32_t cur = ld32(scene + kCharacterASceneAnimation);
    bool ended = (ld8(self + CharacterAState::kEventBits) & 1) != 0;
    if (cur == kSwsAnimJump && ended) {
      anim(site(67), kSwsAnimTumble);
    } else if (cur == kSwsAnimTumble && ended) {
      anim(site(68), kSwsAnimFall);
    }
    // Read again because the requests above may have changed the animation. Landing is considered
    // only in the tumble or fall animation and once the vertical velocity is negative.
    cur = ld32(scene + kCharacterASceneAnimation);
    if (cur != kSwsAnimTumble && cur != kSwsAnimFall) return;
    if (!(q[1] < z)) return;
    // An acceptable object ahead keeps the flight going so that a later step can link to it; the
    // current object is skipped by serial. With none ahead, the flight ends in state 19.
    c.icall_this(site(69), guest_addr::CharacterA_SwingCheckObjectAhead, self, ld32(self + SW::kLinkedSerial));
    if (al()) return;
    scene_set(SC::kAngleX, 0.0);
    scene_set(SC::kRotationZ, 0.0);
    set(SW::kSmoothedStick, 1.0);
    state(site(70), kSwsLandState, 0, 0);
  }

  // The model turned by the tumble angle about the pivot's height.
  void tumble() {
    // Builds T(-py) x R x T(py), so a point at the pivot's height stays there while the rest turns
    // about it. Multiplying on the left of the model matrix applies the spin in model space,
    // before heading and position.
    float py = ldf32(loc + kSwlPivot + Vec4::kY);
    uint32_t m = loc + kSwlM, t = loc + kSwlT;
    identity(m, 0.0f);
    GuestVec4 rot{loc + kSwlV1};
    rot.store({f(SW::kTumble), 0.0f, 0.0f, 0.0f});
    c.icall_this(site(71), guest_addr::BuildRotationMatrix, m, rot.addr, kSwsRotationMode);
    identity(t, -py);
    multiply(site(72), m, t, m);
    identity(t, py);
    multiply(site(73), m, m, t);
    multiply(site(74), self + SW::kModelMatrix, m, self + SW::kModelMatrix);
  }

  // Ends a flight that ran out of frames: restores the upright pose data, copies the orientation
  // into both character fields and moves to state 5.
  void flight_over() {
    scene_set(SC::kYaw, c.fprec(static_cast<double>(f(SW::kFacing)) + f(SW::kHoldYaw)));
    st32(scene + SC::kAngleX, ld32(self + SW::kAngle));
    st8(scene + SC::kTransformCurrent, 0);
    guest_copy(self + SW::kOrientationCopyA, scene + SC::kOrientation, Vec4::kSize);
    guest_copy(self + SW::kOrientationCopyB, scene + SC::kOrientation, Vec4::kSize);
    place_at_hold(site(75));
    state(site(76), kSwsLostState, 0, 0);
    uint32_t motion = ld32(scene + kCharacterASceneMotionRecord);
    // Written after the state change, since step() zeroed this speed earlier in the frame.
    // kVelocity is per step, so the frame rate converts it to per second: -0.1 at 60 becomes -6.
    stf32(motion + CharacterMotionRecord::kVerticalSpeed,
          static_cast<float>(c.fprec(static_cast<double>(f(SW::kVelocity + Vec4::kY)) * ldf32(guest_data::FrameRateF))));
    player_camera(site(77));
  }

  // Re-enters state 30 on the new object. The state request comes first because enter() zeroes
  // kAngle and requests the hang animation, which would undo the later writes; kTumble is not
  // touched there and can still supply the angle.
  void relink() {
    if (ld32(scene + kCharacterASceneAnimation) == kSwsAnimJump) {
      state(site(78), kSwsState, kSwsForced, 0);
      anim(site(79), kSwsAnimJump);
      anim(site(80), kSwsAnimSwing);
      entry_value(site(81));
    } else {
      state(site(82), kSwsState, kSwsForced, 0);
      anim(site(83), kSwsAnimRelink);
    }
    st32(self + SW::kAngle, ld32(self + SW::kTumble));
    place_at_hold(site(84));
    scene_set(SC::kYaw, c.fprec(static_cast<double>(f(SW::kFacing)) + f(SW::kHoldYaw)));
    st32(scene + SC::kAngleX, ld32(self + SW::kAngle));
    st8(scene + SC::kTransformCurrent, 0);
    GuestVec4 h{loc + kSwlV2};
    // Measured after the new pose is set. The offset is the held point minus the link point, for
    // example 5.2 - 5.0 = 0.2 in y, and swinging() decays it. If the lookup fails, the stored
    // offset stays as it was.
    c.icall_this(site(85), guest_addr::Character_GetModelPointById, self, kSwsHoldPoint, kSwsRelinkFlags, h.addr);
    if (al()) {
      for (uint32_t i = 0; i < 4; ++i) {
        set(SW::kOffset + 4 * i, c.fprec(static_cast<double>(h.get(i)) - f(SW::kLinkPoint + 4 * i)));
      }
    }
    attachment_mode(site(86));
  }

  // Phase 1 enters, 2 leaves and 0 steps; another value does nothing. The locals behind loc last
  // only for this call, so their addresses must not be stored in the character.
  void run(uint32_t phase) {
    scene = ld32(self + CharacterAState::kSceneObject);
    GuestLocal frame(c, kSwlSize, 4);
    loc = frame.addr();
    if (phase == 1) {
      enter();
    } else if (phase == 2) {
      leave();
    } else if (phase == 0) {
      step();
    }
  }
};

}  // namespace

// (phase, param); pops 8. param is not read.
GUEST_FUNCTION(0xF32A0, CharacterA_SwingState) {
  // The character arrives in ECX, so it is captured before the nested guest calls can change that
  // register.
  Swing s{c, site, c.g_ecx};
  s.run(c.arg(0));
  c.ret(8);
}
