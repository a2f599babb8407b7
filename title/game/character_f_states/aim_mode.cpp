// Character F's aim mode: the player looks through the aiming camera with a crosshair, the held
// launcher item follows the view, the view target is picked every frame and launches are fired
// at it. While the aiming view is set up the aim rig turns the character with the camera,
// pitches its model about a pivot, places the item in front of the view, tells the listeners that
// aiming is on and drives the aim sounds from the pad's analog input.
#include <array>
#include <cmath>
#include <numbers>

#include "runtime/core/guest.h"
#include "runtime/core/guest_x87_ops.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;
namespace M = CharacterFStateModel;
namespace N = CharacterFSceneNode;
namespace C = CharacterFStateCamera;

// The start animation is requested on entry without a return state, the hold one once the start
// one reports its hand-over event, and the leave one when the mode goes back to the default state.
constexpr uint32_t kAimAnimStart = 0x090001EF;
constexpr uint32_t kAimAnimHold = 0x090001F1;
constexpr uint32_t kAimAnimLeave = 0x090001F0;
constexpr uint32_t kAimSoundEnter = 0x1AF00692;
constexpr uint32_t kAimSoundLeave = 0x1AF00693;
constexpr uint32_t kAimSoundLoop = 0x1AF00694;
constexpr uint32_t kAimSoundAnalog = 0x1AF00695;
constexpr uint32_t kAimSoundStop = 0x1AF00696;
constexpr uint32_t kAimProgressFlag = 0x44000185;
constexpr uint32_t kAimCameraType = 3;
constexpr uint32_t kFollowCameraType = 1;
constexpr uint32_t kCameraHandOver = 2;
constexpr uint32_t kReturnDefault = 1;
// Going back to this state changes several steps: launches use kSpecialVariant, the follow camera
// may be given a position, and the model flag set by this mode is left set on exit.
constexpr uint32_t kReturnSpecial = 66;
constexpr uint32_t kSpecialVariant = 10;
constexpr uint32_t kLaunchAction = 7;
constexpr uint32_t kListenerSlot = 73;
constexpr uint32_t kRotationMode = 4;
constexpr float kAimCone = 0.95f;
constexpr float kAimRange = 50.0f;
constexpr float kAimLeaveTimer = 50.0f;
constexpr float kPivotHeight = 2.4f;

using AimV4 = std::array<float, 4>;

// A yes or no result is defined in the low byte alone, so the upper bits of eax are ignored.
bool aim_al(GuestContext& c) { return c.al() != 0; }

// The result can be 0, and the callers here test for that before using it.
uint32_t aim_camera(GuestContext& c, uint32_t ret) {
  c.icall_cdecl(ret, guest_addr::CameraOwner_GetCurrentCamera);
  return c.g_eax;
}

// The current Camera read through the owner, as the aim rig does without a call.
uint32_t aim_camera_inline() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + C::kOwnerCurrent) : 0;
}

// The scene object's first attachment (the character's model), or 0.
uint32_t aim_model(uint32_t scene) {
  // The list links nodes embedded in the attached objects, so the object starts kAttachNode bytes
  // before its node. The head is tested before the subtraction, since a null head would otherwise
  // turn into a non-zero address.
  if (scene == 0) return 0;
  uint32_t head = ld32(scene + S::kAttachHead);
  return head != 0 ? head - S::kAttachNode : 0;
}

// Changes bit 0 and writes the other bits of the byte back as they were.
void aim_set_active(uint32_t node, bool on) {
  uint8_t b = ld8(node + N::kActive);
  st8(node + N::kActive, static_cast<uint8_t>(on ? (b | 1u) : (b & ~1u)));
}

void aim_store4(uint32_t at, const AimV4& v) {
  GuestVec4 g{at};
  for (uint32_t i = 0; i < 4; ++i) g.set(i, v[i]);
}

AimV4 aim_load4(uint32_t at) {
  GuestVec4 g{at};
  return {g.get(0), g.get(1), g.get(2), g.get(3)};
}

// The callee leaves its float on the x87 stack; popping it here keeps the stack balanced and hands
// the value on without rounding it to float.
double aim_tuning(GuestContext& c, uint32_t ret, uint32_t camera) {
  c.icall_this(ret, guest_addr::Item_GetFloat24, ld32(camera + C::kTuning));
  return c.fpop();
}

// The conversion takes its operand from the x87 stack and drops the fraction, so 82.9 becomes 82.
int32_t aim_truncate(GuestContext& c, uint32_t ret, double v) {
  c.fpush(v);
  c.icall(ret, guest_addr::Crt_ftol);
  return static_cast<int32_t>(c.g_eax);
}

// Tells every listener of the game-object class on the category-0 list the aiming value.
void aim_notify_listeners(GuestContext& c, const GuestSite& site, uint32_t value) {
  for (uint32_t node = ld32(guest_data::AssetManagerCategory0List); node != 0;
       node = ld32(node + CharacterFListenerNode::kNext)) {
    // The next link is read after the listener has been called, so a node has to stay readable
    // through its own callback.
    uint32_t object = ld32(node + CharacterFListenerNode::kObject);
    // Slot 0 gives the class descriptor to test. Slot 73 is called after that test has passed,
    // because an object of another class need not have such a method.
    c.vcall(site(60), object, 0);
    if (!class_chain_contains(c.g_eax, guest_data::GameObject_TypeDescriptor)) continue;
    c.vcall(site(61), object, kListenerSlot, value);
  }
}

// The aim rig: model pitch, item placement, listeners and sounds.
void aim_rig(GuestContext& c, const GuestSite& site, uint32_t self) {
  // Not tested for 0: aim_frame calls the rig after finding a current camera whose ready field is
  // set.
  uint32_t camera = aim_camera_inline();
  uint32_t scene = ld32(self + F::kSceneObject);
  c.icall_this(site(30), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kAimProgressFlag);
  // The yaw is copied as raw bits, so the character faces exactly where the camera does. Clearing
  // the valid flag marks the stored transform as outdated after this direct write.
  st32(scene + S::kYaw, ld32(camera + C::kViewYaw));
  st8(scene + S::kTransformValid, 0);
  uint32_t model = aim_model(scene);
  if (model != 0) {
    c.icall_this(site(31), guest_addr::Camera_ViewArcSinAngle, camera);
    float a = static_cast<float>(c.fpop());
    GuestLocal rot(c, Vec4::kSize, 4);
    GuestLocal rx(c, Vec4::kSize, 4);
    GuestLocal ry(c, Vec4::kSize, 4);
    // The pitch replaces X alone; the model keeps its own Y, Z and W.
    aim_store4(rot.addr(), {a, ldf32(model + N::kRotation + Vec4::kY), ldf32(model + N::kRotation + Vec4::kZ),
                            ldf32(model + N::kRotation + Vec4::kW)});
    c.icall_this(site(32), guest_addr::SceneObject_SetVector216, model, rot.addr());
    // Finds where the pivot lands after the pitch and then the model's turn about Y. Moving the
    // model by the opposite amount keeps the pivot in place while the body tilts. With both angles
    // 0 the vector stays (0, 2.4, 0), and the model's Y becomes the data constant minus 2.4.
    c.icall_cdecl(site(33), guest_addr::RotateVectorAboutX, rx.addr(), 0.0f, kPivotHeight, 0.0f, 0.0f, a);
    AimV4 r1 = aim_load4(rx.addr());
    c.icall_cdecl(site(34), guest_addr::RotateVectorAboutY, ry.addr(), r1[0], r1[1], r1[2], r1[3],
                  ldf32(model + N::kRotation + Vec4::kY));
    AimV4 r = aim_load4(ry.addr());
    AimV4 pos = {-r[0], static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_3150C4)) - r[1])),
                 -r[2], -r[3]};
    aim_store4(rot.addr(), pos);
    c.icall_this(site(35), guest_addr::SceneObject_SetPosition, model, rot.addr());
    // The model is switched off while the rig runs; aim_frame switches it on again when aiming
    // ends, and aim_leave does so as well.
    aim_set_active(model, false);
  }
  uint32_t item = ld32(self + F::kHeldItem);
  // Without an item the listeners and the sounds below are skipped too, not just the placement.
  if (item == 0) return;
  // aim_enter clears these flags, so the angle is set to a quarter of pi on the first rig pass of
  // each aiming session and left alone on later ones.
  if ((ld32(self + F::kAimRigFlags) & 1u) == 0) stf32(self + F::kAimAngle, std::numbers::pi_v<float> / 4);
  st32(self + F::kAimRigFlags, ld32(self + F::kAimRigFlags) | 1u);
  // aim_frame switches the item off shortly before this call, so it stays on just for frames in
  // which the rig gets here.
  aim_set_active(item, true);
  st8(item + N::kTransformValid, 0);
  {
    GuestLocal va(c, Vec4::kSize, 4);
    GuestLocal vb(c, Vec4::kSize, 4);
    c.icall_this(site(36), guest_addr::Camera_GetVector644, camera, va.addr());
    c.icall_this(site(37), guest_addr::Camera_GetVector660, camera, vb.addr());
    AimV4 a = aim_load4(va.addr());
    AimV4 b = aim_load4(vb.addr());
    AimV4 d = {static_cast<float>(c.fprec(static_cast<double>(b[0]) - a[0])),
               static_cast<float>(c.fprec(static_cast<double>(b[1]) - a[1])),
               static_cast<float>(c.fprec(static_cast<double>(b[2]) - a[2])), 0.0f};
    double f0 = ldf32(guest_data::FloatZero);
    double s = c.fprec(c.fprec(c.fprec(static_cast<double>(d[0]) * d[0]) + c.fprec(static_cast<double>(d[1]) * d[1])) +
                       c.fprec(static_cast<double>(d[2]) * d[2]));
    // Normalises the direction between the two camera vectors. A NaN sum or a length at or below
    // the minimum skips the division, and the plain difference is then used as the direction.
    if (s >= f0) {
      double len = c.fprec_sqrt(s);
      if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
        double k = c.fprec_div(ldf32(guest_data::FloatOne), len);
        for (uint32_t i = 0; i < 3; ++i) d[i] = static_cast<float>(c.fprec(d[i] * k));
        d[3] = static_cast<float>(c.fprec(f0 * k));
      }
    }
    // For a unit direction the arc sine of Y is the pitch: level gives 0, straight up gives half
    // of pi.
    c.icall_cdecl(site(38), guest_addr::ClampedArcSin, d[1]);
    float pitch = static_cast<float>(c.fpop());
    // X is pushed before Z, so the instruction computes the angle of X over Z with the right
    // quadrant. Direction (1, 0, 0) gives half of pi, and adding pi makes it one and a half pi
    // before wrapping.
    c.fpush(d[0]);
    c.fpush(d[2]);
    x87_op_fpatan(c);
    double heading = c.fprec_add(c.fpop(), ldf32(guest_data::FloatPi));
    c.icall_cdecl(site(39), guest_addr::WrapAngle, static_cast<float>(heading));
    float yaw = static_cast<float>(c.fpop());
    double tuning = aim_tuning(c, site(40), camera);
    float sc = static_cast<float>(c.fprec_mul(tuning, ldf32(guest_data::Float_31E0C8)));
    double half = ldf32(guest_data::FloatHalf);
    float t[3];
    // Places the item half a direction length beyond the first camera vector. From (1, 2, 3) along
    // (0, 0, 1) that is (1, 2, 3.5).
    for (uint32_t i = 0; i < 3; ++i) t[i] = static_cast<float>(c.fprec(static_cast<double>(a[i]) + c.fprec(d[i] * half)));
    aim_store4(va.addr(), {pitch, yaw, 0.0f, 0.0f});
    uint32_t m = self + F::kItemMatrix;
    c.icall_this(site(41), guest_addr::BuildRotationMatrix, m, va.addr(), kRotationMode);
    aim_store4(m + Matrix4::kTranslation, {t[0], t[1], t[2], 1.0f});
    GuestLocal scale(c, Matrix4::kSize, 4);
    GuestLocal product(c, Matrix4::kSize, 4);
    // Builds a uniform scale from the camera's tuning value: zeros, then sc on the first three
    // diagonal elements and 1 on the last.
    guest_fill32(scale.addr(), 0, Matrix4::kSize / 4);
    for (uint32_t i = 0; i < 3; ++i) stf32(scale + Matrix4::element(i, i), sc);
    stf32(scale + Matrix4::element(3, 3), 1.0f);
    // With the scale as the left factor the three axis rows are scaled and the translation row is
    // kept, so the item changes size without moving. The product goes to a temporary because m is
    // also an input.
    c.icall_std(site(42), guest_addr::Xgx_MatrixMultiply, product.addr(), scale.addr(), m);
    guest_copy(m, product.addr(), Matrix4::kSize);
  }
  aim_notify_listeners(c, site, 1);
  // The rig runs every frame, so the loop is started just when its list is silent; otherwise a new
  // copy would be added each time.
  c.icall_this(site(43), guest_addr::SoundList_IsAnyActive, self + F::kLoopSounds);
  if (!aim_al(c)) {
    c.icall_this(site(44), guest_addr::Sound_StartOnListAtObject, self + F::kLoopSounds, kAimSoundLoop, scene);
  }
  uint32_t pads = ld32(guest_data::PadManagerObject);
  uint32_t port = ld8(guest_data::ActivePadIndex);
  // The absolute value makes both directions of the analog input count the same.
  double m = std::fabs(static_cast<double>(
      ldf32(pads + CharacterFPadRecord::kFirst + CharacterFPadRecord::kSize * port + CharacterFPadRecord::kAnalog)));
  double tuning = aim_tuning(c, site(45), camera);
  // At or above the upper bound the input is treated as still, which sends control to the stopping
  // branch below.
  if (tuning >= ldf32(guest_data::Float_31E0C4)) m = 0.0;
  double low = ldf32(guest_data::Float_31E0C0);
  double tenth = ldf32(guest_data::FloatTenth);
  bool tuned = !(tuning <= low);       // greater, or unordered
  bool moving = !(m < tenth);          // at least, or unordered
  if (tuned && moving) {
    c.icall_this(site(46), guest_addr::SoundList_IsAnyActive, self + F::kAnalogSounds);
    if (!aim_al(c)) {
      c.icall_this(site(47), guest_addr::Sound_StartOnListAtObject, self + F::kAnalogSounds, kAimSoundAnalog, scene);
      c.icall_this(site(48), guest_addr::SoundList_SetValueById, self + F::kAnalogSounds, kAimSoundLoop, 0u);
    }
    // The input is raised by one before scaling, so the values start from a base level. An input
    // of 0.5 gives level 1.5, hence 75 and 150.
    double level = c.fprec(m + ldf32(guest_data::FloatOne));
    int32_t a = aim_truncate(c, site(49), c.fprec(level * ldf32(guest_data::FloatFifty)));
    c.icall_this(site(50), guest_addr::SoundList_SetValueById, self + F::kAnalogSounds, kAimSoundAnalog,
                 static_cast<uint32_t>(a));
    int32_t b = aim_truncate(c, site(51), c.fprec(level * ldf32(guest_data::FloatHundred)));
    c.icall_this(site(52), guest_addr::SoundList_SetValueAll2, self + F::kAnalogSounds, static_cast<uint32_t>(b));
  } else {
    // The stop sound depends on something still being active, so it plays once when the movement
    // ends and not on every idle frame.
    c.icall_this(site(53), guest_addr::SoundList_IsAnyActive, self + F::kAnalogSounds);
    if (aim_al(c)) {
      c.icall_this(site(54), guest_addr::Sound_StopList, self + F::kAnalogSounds);
      c.icall_cdecl(site(55), guest_addr::Sound_StartAtObject, kAimSoundStop, scene);
    }
  }
}

void aim_enter(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t param) {
  c.icall_this(site(1), guest_addr::Character_ScreenOverlayStep, self, 0u, 1u, 0u);
  c.icall_cdecl(site(2), guest_addr::CameraCreateByType, kAimCameraType, kCameraHandOver,
                ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
  // Fetched after the creation call, so the offsets go to the camera that is current now.
  uint32_t camera = aim_camera(c, site(3));
  if (camera != 0) {
    GuestLocal v(c, Vec4::kSize, 4);
    aim_store4(v.addr(), {0.0f, 2.5f, -0.15f, 0.0f});
    c.icall_this(site(4), guest_addr::CameraType3_SetOffsets, camera, v.addr());
  }
  c.icall_this(site(5), guest_addr::SlotRecord_Clear, self + F::kFacingTarget);
  c.icall_this(site(6), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  st32(self + F::kStateMode, 0);
  c.icall_this(site(7), guest_addr::Character_ConsumeAction, self, kLaunchAction);
  // A zero param means the default return state with the start animation. Any other value is
  // stored as the return state and skips that animation, even when it is 1, the default state
  // itself.
  if (param == 0) {
    c.icall_this(site(8), guest_addr::Character_RequestAnimation, self, kAimAnimStart);
    st32(self + F::kRequestedState, kReturnDefault);
  } else {
    st32(self + F::kRequestedState, param);
  }
  st32(self + F::kAimRigFlags, 0);
  c.icall_this(site(9), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  c.icall_cdecl(site(10), guest_addr::Sound_StartAtObject, kAimSoundEnter, ld32(self + F::kSceneObject));
}

void aim_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(11), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  // The field is scaled again on every frame, so the factor compounds: after three frames it has
  // been applied three times.
  stf32(self + F::kLocal1744,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(self + F::kLocal1744)) * ldf32(guest_data::Float_30E270))));
  uint32_t back = ld32(self + F::kRequestedState);
  uint32_t scene = ld32(self + F::kSceneObject);
  if (back == kReturnDefault) {
    // When this check succeeds the frame ends here, before the item, the rig, the overlay or the
    // launches are touched.
    c.icall_this(site(12), guest_addr::Character_CheckState5Trigger, self, 15u);
    if (aim_al(c)) return;
  } else {
    // For any other return state the trigger is not checked, and the model's speed is put back to
    // 0 each frame.
    uint32_t model = ld32(scene + S::kModel);
    st16(model + M::kFlags, static_cast<uint16_t>(ld16(model + M::kFlags) | 1u));
    stf32(model + M::kSpeed, 0.0f);
  }
  uint32_t item = ld32(self + F::kHeldItem);
  if (item != 0) aim_set_active(item, false);
  uint32_t camera = aim_camera(c, site(13));
  if (camera != 0 && ld32(camera + C::kAimReady) != 0) {
    // While the camera is not ready, the hold animation is requested once the start animation
    // signals its hand-over. The id test stops the request from repeating after the animation has
    // changed.
    aim_rig(c, site, self);
  } else if (ld32(scene + S::kAnimationId) == kAimAnimStart &&
             (ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) != 0) {
    c.icall_this(site(14), guest_addr::Character_RequestAnimation, self, kAimAnimHold);
  }
  GuestLocal aim(c, Vec4::kSize, 4);
  GuestLocal scratch(c, 4, 4);
  // Fills aim, which the launch below uses as its target, and returns the score on the x87 stack,
  // where it has to be popped before further float work.
  c.icall_this(site(15), guest_addr::CharacterF_FindViewTarget, self, aim.addr(), kAimCone, scratch.addr(), kAimRange);
  float score = static_cast<float>(c.fpop());
  stf32(scratch.addr(), score);
  c.icall_this(site(16), guest_addr::Character_TestPoint10000010, self, 0u);
  // A failed test ends aiming. The model is switched on again before the state changes, and the
  // return skips the overlay and launch steps, which belong to a mode that has just been left.
  if (!aim_al(c)) {
    uint32_t model = aim_model(ld32(self + F::kSceneObject));
    if (model != 0) {
      aim_set_active(model, true);
      st8(model + N::kTransformValid, 0);
    }
    // Read again, because the calls since the first read may have changed the stored state.
    back = ld32(self + F::kRequestedState);
    c.icall_this(site(17), guest_addr::Character_SetBehaviourState, self, back, 0u, back == kReturnSpecial ? 1u : 0u);
    c.icall_this(site(18), guest_addr::Character_ConsumeAction, self, kLaunchAction);
    return;
  }
  uint32_t colour = self + F::kOverlayColour;
  stf32(colour + Vec4::kW, 0.0f);
  stf32(colour + Vec4::kX, 1.0f);
  // A score below 1 gives (1, 1, 1, 0); any other score, NaN included, gives (1, 0, 0, 0).
  float lit = score < ldf32(guest_data::FloatOne) ? 1.0f : 0.0f;
  stf32(colour + Vec4::kY, lit);
  stf32(colour + Vec4::kZ, lit);
  camera = aim_camera(c, site(19));
  if (camera != 0) {
    double tuning = aim_tuning(c, site(20), camera);
    // Maps the tuning value to a factor held between 0 and 1, then to a size. A raw factor of -0.3
    // becomes 0 and leaves the base constant; 1.4 becomes 1 and gives the base plus the whole
    // span.
    double t = c.fprec(c.fprec_sub(tuning, ldf32(guest_data::FloatTwelfthPi)) *
                       ldf32(guest_data::Float_31E0C8));
    if (t < ldf32(guest_data::FloatZero)) t = ldf32(guest_data::FloatZero);
    if (t > ldf32(guest_data::FloatOne)) t = ldf32(guest_data::FloatOne);
    float z = static_cast<float>(
        c.fprec(static_cast<double>(ldf32(guest_data::Float_2F61A8)) + c.fprec(ldf32(guest_data::Float_318268) * t)));
    GuestLocal size(c, Vec4::kSize, 4);
    aim_store4(size.addr(), {0.0f, 0.0f, 0.0f, z});
    c.icall_this(site(21), guest_addr::Character_ScreenOverlayStep, self, 1u, 1u, size.addr());
  }
  uint32_t variant = ld32(self + F::kRequestedState) == kReturnSpecial ? kSpecialVariant : 0u;
  // The two launch tests are independent, so both can fire in one frame. The first launch receives
  // the picked target, the second gets just the variant.
  c.icall_this(site(22), guest_addr::CharacterF_ScanAheadAndTestAction4, self, 0u);
  if (aim_al(c)) c.icall_this(site(23), guest_addr::CharacterF_LaunchAtFacingTarget, self, variant, aim.addr());
  c.icall_this(site(24), guest_addr::CharacterF_TestLaunchCharge, self, 0u);
  if (aim_al(c)) c.icall_this(site(25), guest_addr::CharacterF_LaunchObject, self, variant);
}

void aim_leave(GuestContext& c, const GuestSite& site, uint32_t self) {
  stf32(self + F::kCountdownTimer, kAimLeaveTimer);
  c.icall_this(site(70), guest_addr::Character_ScreenOverlayStep, self, 2u, 1u, 0u);
  uint32_t scene = ld32(self + F::kSceneObject);
  stf32(scene + N::kRotation, 0.0f);
  st8(scene + S::kTransformValid, 0);
  // Read once at the start, so the later choices agree even if a call below changes the field.
  uint32_t back = ld32(self + F::kRequestedState);
  uint32_t camera = aim_camera(c, site(71));
  // An existing follow camera is kept; a new one is made if there is no camera or it has another
  // type.
  if (camera == 0 || lds32(camera + C::kType) != static_cast<int32_t>(kFollowCameraType)) {
    // Has to be read before the creation call, which replaces the current camera.
    bool was_ready = camera != 0 && ld32(camera + C::kAimReady) != 0;
    c.icall_cdecl(site(72), guest_addr::CameraCreateByType, kFollowCameraType, kCameraHandOver,
                  ld32(guest_data::ActiveCharacterSceneObject),
                  ld32(ld32(guest_data::ActiveCharacter) + CharacterFStateFields::kKind), 0u);
    if (back == kReturnSpecial && was_ready) {
      GuestLocal w(c, Vec4::kSize, 4);
      uint32_t r = scene + N::kRotation;
      // Turns the offset (0, 1.5, 1) with the character and adds it to its position. The X
      // rotation was cleared above, so the aiming pitch does not tilt it. With no rotation,
      // position (10, 0, 5) gives (10, 1.5, 6).
      c.icall_cdecl(site(73), guest_addr::RotateVector, w.addr(), 0.0f, 1.5f, 1.0f, 0.0f, ld32(r + Vec4::kX),
                    ld32(r + Vec4::kY), ld32(r + Vec4::kZ), ld32(r + Vec4::kW), kRotationMode);
      AimV4 wv = aim_load4(w.addr());
      AimV4 pos = aim_load4(scene + S::kPosition);
      float p[4];
      for (uint32_t i = 0; i < 4; ++i) p[i] = static_cast<float>(c.fprec(static_cast<double>(pos[i]) + wv[i]));
      // Asked for again, since the address read earlier belongs to the camera that was replaced.
      uint32_t now = aim_camera(c, site(74));
      if (now != 0) c.icall_this(site(75), guest_addr::View_SetVectorsFromArgs, now, p[0], p[1], p[2], p[3]);
    }
  }
  stf32(scene + N::kRotation, 0.0f);
  st8(scene + S::kTransformValid, 0);
  uint32_t model = aim_model(scene);
  if (model != 0) {
    // Undoes the rig's pivot work: rotation and position go back to 0 and the active bit is set.
    // Without this the model would stay tilted, shifted and switched off after aiming.
    GuestLocal zero(c, Vec4::kSize, 4);
    aim_store4(zero.addr(), {0.0f, 0.0f, 0.0f, 0.0f});
    c.icall_this(site(76), guest_addr::SceneObject_SetVector216, model, zero.addr());
    guest_fill32(model + N::kPosition, 0, 4);
    st8(model + N::kTransformValid, 0);
    st16(model + N::kActive, static_cast<uint16_t>(ld16(model + N::kActive) | 1u));
  }
  c.icall_this(site(77), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  uint32_t item = ld32(self + F::kHeldItem);
  if (item != 0) aim_set_active(item, false);
  if (back == kReturnDefault) c.icall_this(site(78), guest_addr::Character_RequestAnimation, self, kAimAnimLeave);
  // Pairs with the 1 the rig sends; it goes out even if the rig did not run in this session.
  aim_notify_listeners(c, site, 0);
  // The flag was set on entry and on each frame. For state 66 it is left set across the change.
  if (back != kReturnSpecial) c.icall_this(site(79), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  // Started at the object and not on either list, so the two list stops that follow do not cut it
  // off.
  c.icall_cdecl(site(80), guest_addr::Sound_StartAtObject, kAimSoundLeave, scene);
  c.icall_this(site(81), guest_addr::Sound_StopList, self + F::kLoopSounds);
  c.icall_this(site(82), guest_addr::Sound_StopList, self + F::kAnalogSounds);
}

}  // namespace

// thiscall (event, param), pops 8: the aim mode; the enter param (or 1) is the state it returns to.
GUEST_FUNCTION(0x125290, CharacterF_AimModeStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  // Event 1 enters, 0 runs a frame and 2 leaves. Any other event does nothing, but its 8 bytes of
  // arguments are still released below.
  if (event == 1) {
    aim_enter(c, site, self, c.arg(1));
  } else if (event == 0) {
    aim_frame(c, site, self);
  } else if (event == 2) {
    aim_leave(c, site, self);
  }
  c.ret(8);
}
