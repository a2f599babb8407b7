// Character A operating a walk-up turret: the character walks to the turret's mount point and
// turns to its heading, mounts it, turns the base and steps the barrel's pitch with the stick,
// fires shots from the barrel with action 4 and dismounts with action 3.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_2/walk_up_turret.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/listeners/spawned_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

namespace WT = CharacterAWalkUpTurret;
namespace WP = WalkUpTurretParams;
namespace CS = CharacterScene;
namespace TC = TurretCamera;

// Runs one call of the turret state on a WalkUpTurret built for that call, while progress between
// calls lives in fields of the character. Phase 1 enters, phase 2 leaves, and phase 0 advances the
// sub-state: walking up, operating, or waiting to dismount. While operating, aim() works out the
// heading, pitch and shot parameters that fire() then uses, so their order is fixed. The state
// handler at the end stores the turret's serial ID on the character, and later calls find the
// turret again through that ID. The in-use handler wraps the same operation and links or unlinks
// the turret on entry and exit.
constexpr uint32_t kWalkUpMountPoint = 0x1000002C;
constexpr uint32_t kWalkUpMuzzlePoint = 0x1000002B;
constexpr uint32_t kWalkUpPointRecordSize = 48;
constexpr uint32_t kWalkUpOperatedFlag = 0x44000175;
constexpr uint32_t kWalkUpAnimEnter = 0x09000002;
constexpr uint32_t kWalkUpAnimWalk = 0x090000A9;
constexpr uint32_t kWalkUpAnimMount = 0x090001FE;
constexpr uint32_t kWalkUpAnimFire = 0x090000B0;
constexpr uint32_t kWalkUpAnimOperate = 0x090001FF;
constexpr uint32_t kWalkUpAnimDismount = 0x09000200;
constexpr uint32_t kWalkUpClickSound = 0x1AF002B4;
constexpr uint32_t kWalkUpTurnSound = 0x1AF002B5;
constexpr uint32_t kWalkUpShotKey = 0x4100004C;
constexpr uint32_t kWalkUpShotKind = 0x41000001;
constexpr uint32_t kWalkUpFlashPackage = 0x0100006B;
constexpr uint32_t kWalkUpFlashItem = 0x040000BB;
constexpr uint32_t kWalkUpBindFailed = 0x20;
constexpr uint32_t kWalkUpModelHold = 1;
constexpr uint32_t kWalkUpBlockFlag = 4;
constexpr uint32_t kWalkUpPartBase = 0;
constexpr uint32_t kWalkUpPartBarrel = 1;
constexpr uint32_t kWalkUpActionFire = 4;
constexpr uint32_t kWalkUpActionDismount = 3;
constexpr uint32_t kWalkUpActionOther = 7;
constexpr uint32_t kWalkUpDefaultState = 1;

// The call's guest-stack locals.
constexpr uint32_t kLocMount = 0;                        // 4 x f32, the mount point M
constexpr uint32_t kLocRecord = kLocMount + Vec4::kSize; // 48 bytes, the attachment query's record
constexpr uint32_t kLocBase = kLocRecord + kWalkUpPointRecordSize;  // 4 x f32
constexpr uint32_t kLocBarrel = kLocBase + Vec4::kSize;  // 4 x f32
// The three scratch vectors are shared by the steps of a call, so a value needed later must be
// read out before the next callee writes to the same slot.
constexpr uint32_t kLocA = kLocBarrel + Vec4::kSize;     // 4 x f32, scratch
constexpr uint32_t kLocB = kLocA + Vec4::kSize;          // 4 x f32, scratch
constexpr uint32_t kLocC = kLocB + Vec4::kSize;          // 4 x f32, scratch
constexpr uint32_t kLocSize = kLocC + Vec4::kSize;

// Working set of a single call. The pointers and tuning values are found afresh each time, so
// anything that must survive until the next call has to be stored in the character's own fields.
struct WalkUpTurret {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;
  uint32_t turret = 0;
  uint32_t scene = 0;
  uint32_t loc = 0;

  // The tuning parameters of one operating step.
  float pitch_limit = 0, yaw_limit = 0, shot_speed = 0, shot_value = 0, yaw_rate = 0;
  float fire_interval = 0, shot_time_limit = 0, yaw_centre = 0;
  // Results of aim() that fire() reads: the new heading, the clamped target pitch, and that pitch
  // plus a tenth as the elevation of the shot.
  float yaw = 0, tp = 0, e = 0;

  bool al() const { return c.al() != 0; }
  // Timers here count down by this amount per call instead of by one, which ties them to the frame
  // rate.
  double frame_time() const { return ldf32(guest_data::BaseOverFrameRate); }
  double zero() const { return ldf32(guest_data::FloatZero); }
  void anim(uint32_t ret, uint32_t id) { c.icall_this(ret, guest_addr::Character_RequestAnimation, self, id); }
  void consume(uint32_t ret, uint32_t action) { c.icall_this(ret, guest_addr::Character_ConsumeAction, self, action); }
  void state(uint32_t ret, uint32_t s) {
    c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, s, 0u, 0u);
  }
  // The orientation vector of one of the turret's parts, written to out.
  GuestVec4 part(uint32_t ret, uint32_t out, uint32_t which) {
    // The vector is read from the address the callee returns in EAX, and aim() later hands that
    // same address back to the setter.
    c.icall_this(ret, guest_addr::TurnablePartsObject_GetPartRotation, turret, out, which);
    return GuestVec4{c.g_eax};
  }
  uint32_t current_camera() const {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  }
  void copy_rest_words(uint32_t dst) { guest_copy(dst, guest_data::Vector_34DCD8, Vec4::kSize); }
  float wrap(uint32_t ret, float angle) {
    // The callee leaves its float on the x87 stack, so the result has to be popped once for each
    // call.
    c.icall_cdecl(ret, guest_addr::WrapAngle, angle);
    return static_cast<float>(c.fpop());
  }

  // Common set-up; false when the turret is not found.
  bool set_up() {
    // The turret is looked up by serial ID on each call instead of keeping a pointer. When it is
    // not found, run() stops before the phase is even examined.
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + WT::kTurretSerial), 0u);
    turret = c.g_eax;
    if (turret == 0) return false;
    scene = ld32(self + CharacterObject::kSceneObject);
    GuestVec4 m{loc + kLocMount};
    // This fixed point stands when the attachment query returns zero; otherwise the first vector
    // of the record replaces it.
    m.set(0, 0.0f);
    m.set(1, 1.1f);
    m.set(2, 1.4f);
    m.set(3, 0.0f);
    c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, ld32(turret + RegisteredObject::kSceneObject),
                 kWalkUpMountPoint, loc + kLocRecord, 0u, 0u);
    if (c.g_eax != 0) guest_copy(loc + kLocMount, loc + kLocRecord, Vec4::kSize);
    // These writes do not depend on the phase, so they are repeated on entry, on exit and on each
    // step in between.
    st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) & ~kWalkUpBlockFlag);
    uint32_t model = ld32(scene + CS::kModel);
    st16(model + CharacterModel::kMoveFlags, ld16(model + CharacterModel::kMoveFlags) | kWalkUpModelHold);
    stf32(model + CharacterModel::kFloat124, 0.0f);
    copy_rest_words(self + WT::kRestWordsA);
    return true;
  }

  void enter() {
    anim(site(3), kWalkUpAnimEnter);
    // The pose is saved before walk_up() starts to move and turn the character.
    guest_copy(self + WT::kEntryPosition, scene + CS::kPosition, Vec4::kSize);
    guest_copy(self + WT::kEntryOrientation, scene + CS::kRotation, Vec4::kSize);
    c.icall_cdecl(site(4), guest_addr::CameraCreateByType, TC::kTurretType, 2u,
                  ld32(turret + RegisteredObject::kSceneObject), 0u, 0u);
    // The turret camera was just made current; without one there is nothing to feed.
    uint32_t cam = current_camera();
    // The type is checked before the writes because the yaw and pitch offsets belong to the turret
    // camera's layout.
    if (cam != 0 && ld32(cam + TC::kType) == TC::kTurretType) {
      stf32(cam + TC::kYaw, part(site(5), loc + kLocA, kWalkUpPartBase).get(1));
      float pitch = part(site(6), loc + kLocA, kWalkUpPartBarrel).get(0);
      // The barrel pitch is scaled by the same factor that aim() applies, so the camera starts on
      // the scale it will be driven with later.
      stf32(cam + TC::kPitch, static_cast<float>(c.fprec(static_cast<double>(pitch) * ldf32(guest_data::FloatQuarter))));
    }
    // Consuming these actions on entry keeps an earlier press from being taken as a request to
    // dismount.
    consume(site(7), kWalkUpActionOther);
    consume(site(8), kWalkUpActionDismount);
    c.icall_this(site(9), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    stf32(self + WT::kWord1744, 0.0f);
    stf32(self + WT::kTurnInput, 0.0f);
    // Starting the target at the barrel's present pitch means the barrel does not swing when
    // operating begins, provided that pitch is within the limits.
    stf32(self + WT::kTargetPitch, part(site(10), loc + kLocA, kWalkUpPartBarrel).get(0));
    stf32(self + WT::kLastTurnInput, 0.0f);
    stf32(self + WT::kStepDelay, 0.0f);
    st32(self + WT::kStepRepeat, 0);
    c.icall_this(site(11), guest_addr::Sound_StopList, self + WT::kTurnSound);
    st32(self + WT::kSubState, WT::kSubStateWalkUp);
    anim(site(12), kWalkUpAnimWalk);
    stf32(self + WT::kWord1764, 0.25f);
    // This is the time allowed for reaching the mount point; walk_up() counts it down and gives up
    // when it runs out.
    stf32(self + WT::kWalkUpTime, 180.0f);
  }

  void leave() {
    uint32_t active = ld32(guest_data::ActiveCharacter);
    // The replacement camera must be made first, because the follow values below are written to
    // whichever camera is current after this call.
    c.icall_cdecl(site(13), guest_addr::CameraCreateByType, 1u, 2u, ld32(guest_data::ActiveCharacterSceneObject),
                  ld32(active + CharacterObject::kKind), 0u);
    uint32_t cam = current_camera();
    if (cam != 0) {
      guest_fill32(cam + TC::kVector724, 0, 4);
      stf32(cam + TC::kFollowA, 20.0f);
      stf32(cam + TC::kFollowB, 30.0f);
      stf32(cam + TC::kFollowC, 0.0f);
      stf32(cam + TC::kFollowD, 0.0f);
    }
    c.icall_this(site(14), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    uint32_t g = ld32(guest_data::GameStateInGameScreen);
    // Undoes what aim() writes to the gauge on each operating step. The pointer can be null, in
    // which case there is no gauge to hide.
    if (g != 0) {
      st8(g + TurretGauge::kShown, 0);
      st8(g + TurretGauge::kByte581, 1);
      st32(g + TurretGauge::kTurretActive, 0);
    }
    // The turning sound is otherwise stopped only by aim(), which no longer runs after the state
    // is left, so it has to be ended here.
    c.icall_this(site(15), guest_addr::Sound_StopList, self + WT::kTurnSound);
  }

  void dismount_wait() {
    // Bit 0 of the event flags ends the wait: both sets of rest words are restored and leftover
    // presses consumed before the default state is requested.
    if ((ld8(self + CharacterObject::kEventFlags) & 1) != 0) {
      copy_rest_words(self + WT::kRestWordsB);
      copy_rest_words(self + WT::kRestWordsA);
      consume(site(16), kWalkUpActionOther);
      consume(site(17), kWalkUpActionDismount);
      state(site(18), kWalkUpDefaultState);
      return;
    }
    // Until that bit is set, two other ways out are tried in order. If the first reports success
    // nothing more is requested here, so the default state does not override it; the stick sample
    // is consulted only when the first fails.
    c.icall_this(site(19), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
    if (al()) return;
    c.icall_this(site(20), guest_addr::Character_TakeDelayedStickSample, self);
    if (al()) state(site(21), kWalkUpDefaultState);
  }

  void walk_up() {
    double time = ldf32(self + WT::kWalkUpTime);
    // Written as a negated test so that a time of exactly zero, or a NaN, also gives up the
    // approach.
    if (!(time > zero())) {
      consume(site(22), kWalkUpActionDismount);
      state(site(23), kWalkUpDefaultState);
      return;
    }
    stf32(self + WT::kWalkUpTime, static_cast<float>(c.fprec(time - frame_time())));
    float target = part(site(24), loc + kLocA, kWalkUpPartBase).get(1);
    c.icall_cdecl(site(25), guest_addr::ApproachAngle, ldf32(scene + CS::kYaw), target, 0.3f,
                  static_cast<float>(c.fprec(frame_time() * ldf32(guest_data::Float_318244))));
    float new_yaw = static_cast<float>(c.fpop());
    GuestVec4 p{loc + kLocB}, m{loc + kLocMount};
    guest_copy(p.addr, scene + CS::kPosition, Vec4::kSize);
    float d[4];
    // The offset is taken from the position before this step, so the arrival test below lags the
    // movement by one call, while the heading test uses the new yaw.
    for (uint32_t i = 0; i < 4; ++i) d[i] = static_cast<float>(c.fprec(static_cast<double>(m.get(i)) - p.get(i)));
    c.icall_cdecl(site(26), guest_addr::VectorGeometryQueryA, loc + kLocC, p.addr, m.addr, 4.0f,
                  static_cast<float>(c.fprec(frame_time() * ldf32(guest_data::Float_2F7768))));
    uint32_t n = c.g_eax;
    // Height is left out, and the sum stays squared: offsets of 3 in x and 4 in z give 25, so the
    // threshold it is compared with must be a squared distance too.
    double dist = c.fprec(c.fprec(static_cast<double>(d[2]) * d[2]) + c.fprec(static_cast<double>(d[0]) * d[0]));
    if (dist < ldf32(guest_data::Float_31C0C4)) {
      float off = wrap(site(27), static_cast<float>(c.fprec(static_cast<double>(new_yaw) - target)));
      // Mounting needs both closeness and alignment. The difference is wrapped first, so headings
      // on either side of the wrap point still count as close.
      if (std::fabs(off) < ldf32(guest_data::Float_31C0C0)) {
        anim(site(28), kWalkUpAnimMount);
        st32(self + WT::kSubState, WT::kSubStateOperating);
      }
    }
    guest_fill32(self + WT::kMotionWords, 0, 4);
    // The position comes from the address the geometry query returned in EAX. This step is still
    // applied on the call that switches to operating.
    c.icall_this(site(29), guest_addr::SceneObject_SetPosition, scene, n);
    stf32(scene + CS::kYaw, new_yaw);
    // The yaw was stored straight into the scene object, so its transform has to be marked as out
    // of date.
    st8(scene + CS::kTransformValid, 0);
  }

  // A parameter below the lowest accepted value takes its default.
  void check(float& value, float fallback) {
    // Zero and negative values are replaced as well, so a yaw rate of 0 becomes 0.035. A NaN
    // compares false and is kept.
    if (value < ldf32(guest_data::FloatThousandth)) value = fallback;
  }
  float angle_units(uint32_t field) {
    // The field is a signed integer in degrees: 45 becomes about 0.785, which is also the default
    // pitch limit.
    return static_cast<float>(c.fprec_mul(static_cast<double>(lds32(field)), ldf32(guest_data::FloatDegreesToRadians)));
  }

  void read_parameters() {
    // These defaults are used as they stand when the turret has no resource node. With a node, all
    // eight are overwritten and then checked, except the yaw centre, for which zero and negative
    // headings are valid.
    pitch_limit = 0.7853982f;
    yaw_limit = 1.5707964f;
    shot_speed = 0.8f;
    shot_value = 0.7f;
    yaw_rate = 0.035f;
    fire_interval = 1.0f;
    shot_time_limit = 2.0f;
    yaw_centre = 0.0f;
    c.icall_this(site(30), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kWalkUpOperatedFlag);
    uint32_t anim_id = ld32(scene + CS::kAnimationId);
    // Once the mount or fire animation has raised event bit 0, the character goes back to the
    // operating animation. The test on the animation ID keeps the request from being repeated for
    // other animations.
    if ((anim_id == kWalkUpAnimFire || anim_id == kWalkUpAnimMount) &&
        (ld8(self + CharacterObject::kEventFlags) & 1) != 0) {
      anim(site(31), kWalkUpAnimOperate);
    }
    uint32_t r = ld32(turret + RegisteredObject::kResourceNode);
    if (r == 0) return;
    pitch_limit = angle_units(r + WP::kPitchLimit);
    yaw_limit = angle_units(r + WP::kYawLimit);
    shot_speed = ldf32(r + WP::kShotSpeed);
    shot_value = ldf32(r + WP::kShotValue);
    yaw_rate = ldf32(r + WP::kYawRate);
    fire_interval = ldf32(r + WP::kFireInterval);
    shot_time_limit = ldf32(r + WP::kShotTimeLimit);
    yaw_centre = ldf32(r + WP::kYawCentre);
    check(shot_value, 0.7f);
    check(shot_speed, 0.8f);
    check(pitch_limit, 0.7853982f);
    check(yaw_limit, 1.5707964f);
    check(yaw_rate, 0.035f);
    check(fire_interval, 1.0f);
    check(shot_time_limit, 2.0f);
  }

  void pitch_step(float v) {
    double delay = ldf32(self + WT::kStepDelay);
    // While the delay runs the stick is not looked at, so letting go is noticed only after it has
    // expired.
    if (delay > zero()) {
      stf32(self + WT::kStepDelay, static_cast<float>(c.fprec(delay - frame_time())));
      return;
    }
    // A stick near the centre clears the repeat mark, which gives the next push the long first
    // delay again.
    if (std::fabs(v) < ldf32(guest_data::FloatHalf)) {
      stf32(self + WT::kStepDelay, 0.0f);
      st32(self + WT::kStepRepeat, 0);
      return;
    }
    double target = ldf32(self + WT::kTargetPitch);
    double step = ldf32(guest_data::Float_2F0AA4);
    if (v < zero()) {
      // The limit is tested before the step, so the target can pass it by part of a step; aim()
      // clamps it afterwards. At the limit the method returns with no click and no new delay.
      if (!(target > ldf32(guest_data::Float_318B88))) return;
      c.icall_cdecl(site(32), guest_addr::Sound_StartAtObject, kWalkUpClickSound, scene);
      stf32(self + WT::kTargetPitch, static_cast<float>(c.fprec(ldf32(self + WT::kTargetPitch) - step)));
    } else {
      if (!(target < pitch_limit)) return;
      c.icall_cdecl(site(33), guest_addr::Sound_StartAtObject, kWalkUpClickSound, scene);
      stf32(self + WT::kTargetPitch, static_cast<float>(c.fprec(ldf32(self + WT::kTargetPitch) + step)));
    }
    // The mark is read before it is set: the first step of a push waits 10, and further steps
    // while the stick is held wait 2. Setting it earlier would lose the long first wait.
    stf32(self + WT::kStepDelay, ld32(self + WT::kStepRepeat) != 0 ? 2.0f : 10.0f);
    st32(self + WT::kStepRepeat, 1);
  }

  bool sound_active(uint32_t ret) {
    c.icall_this(ret, guest_addr::SoundList_IsAnyActive, self + WT::kTurnSound);
    return al();
  }

  void turning_sound(float h) {
    double z = zero();
    if (sound_active(site(34))) {
      double last = ldf32(self + WT::kLastTurnInput);
      // A centred stick or a change of direction since the previous call stops the sound. This
      // relies on aim() storing the last input after this method has run.
      if (std::fabs(h) < ldf32(guest_data::FloatTenThousandth) || (h < z && last > z) || (h > z && last < z)) {
        c.icall_this(site(35), guest_addr::Sound_StopList, self + WT::kTurnSound);
      }
    }
    // The list is queried again because the stop above may just have emptied it, so a reversal can
    // restart the sound in the same call.
    if (!sound_active(site(36)) && std::fabs(h) > ldf32(guest_data::FloatHundredth)) {
      c.icall_this(site(37), guest_addr::Sound_StartOnListAtObject, self + WT::kTurnSound, kWalkUpTurnSound, scene);
    }
  }

  void aim() {
    // The limits and rates must be loaded first, since the pitch step and both clamps depend on
    // them.
    read_parameters();
    GuestVec4 base = part(site(38), loc + kLocBase, kWalkUpPartBase);
    GuestVec4 barrel = part(site(39), loc + kLocBarrel, kWalkUpPartBarrel);
    c.icall_this(site(40), guest_addr::Character_GetStickAxis, self, 0u);
    float h = static_cast<float>(c.fpop());
    c.icall_this(site(41), guest_addr::Character_GetStickAxis, self, 1u);
    float v = static_cast<float>(c.fpop());
    // The dead zone applies to the turning axis alone and excludes its end points; pitch_step()
    // has its own threshold.
    if (h < ldf32(guest_data::FloatThreeTenths) && h > ldf32(guest_data::Float_31C0C8)) h = 0.0f;
    pitch_step(v);
    c.icall_cdecl(site(42), guest_addr::DampedStepTowards, ldf32(self + WT::kTurnInput), h, 6.0f, 0.1f);
    stf32(self + WT::kTurnInput, static_cast<float>(c.fpop()));
    // The turn is added to the base's present yaw. At the default rate, a damped input of 1 adds
    // 0.035 radians per call.
    yaw = static_cast<float>(c.fprec(static_cast<double>(base.get(1)) +
                                     c.fprec(static_cast<double>(yaw_rate) * ldf32(self + WT::kTurnInput))));
    tp = ldf32(self + WT::kTargetPitch);
    if (tp > pitch_limit) tp = pitch_limit;
    if (tp < ldf32(guest_data::Float_318B88)) tp = -0.1f;
    // The clamped target is stored back, so an overshoot from pitch_step() does not build up over
    // several calls.
    stf32(self + WT::kTargetPitch, tp);
    float b0 = barrel.get(0);
    float off = wrap(site(43), static_cast<float>(c.fprec(static_cast<double>(tp) - b0)));
    // The barrel covers half of the remaining angle per call: from 0 towards 0.4 it goes to 0.2,
    // then 0.3, then 0.35.
    barrel.set(0, static_cast<float>(c.fprec(b0 + c.fprec(ldf32(guest_data::FloatHalf) * static_cast<double>(off)))));
    // A yaw limit of pi or more leaves the turret free to turn all the way round. Below that, the
    // clamp works relative to the centre: centre 1.0, limit 0.5 and yaw 1.7 give an offset of 0.7,
    // cut to 0.5, so the yaw becomes 1.5.
    if (yaw_limit < ldf32(guest_data::FloatPi)) {
      float a = wrap(site(44), static_cast<float>(c.fprec(static_cast<double>(yaw) - yaw_centre)));
      if (a > yaw_limit) a = yaw_limit;
      if (a < -yaw_limit) a = -yaw_limit;
      yaw = static_cast<float>(c.fprec(static_cast<double>(yaw_centre) + a));
    }
    turning_sound(h);
    // Base and barrel get the same heading, so they turn as one while the barrel keeps its own
    // pitch.
    base.set(1, yaw);
    barrel.set(1, yaw);
    c.icall_this(site(45), guest_addr::TurnablePartsObject_SetPartRotation, turret, kWalkUpPartBase, base.addr);
    c.icall_this(site(46), guest_addr::TurnablePartsObject_SetPartRotation, turret, kWalkUpPartBarrel, barrel.addr);
    double tenth = ldf32(guest_data::FloatTenth);
    // The added tenth cancels the lowest pitch of -0.1, so the gauge runs from 0 to 1. With a
    // limit of 0.785, a pitch of 0.3 shows 0.4 / 0.885, about 0.45.
    e = static_cast<float>(c.fprec(static_cast<double>(tp) + tenth));
    uint32_t g = ld32(guest_data::GameStateInGameScreen);
    if (g != 0) {  // the gauge's screen object exists while a turret is operated
      stf32(g + TurretGauge::kValue, static_cast<float>(c.fprec(static_cast<double>(e) /
                                                                 c.fprec(static_cast<double>(pitch_limit) + tenth))));
      st8(g + TurretGauge::kShown, 1);
      st8(g + TurretGauge::kByte581, 1);
      st32(g + TurretGauge::kTurretActive, 1);
    }
    // The character is put back on the mount point at each step and takes the base's orientation,
    // so it follows the turret as it turns.
    c.icall_this(site(47), guest_addr::SceneObject_SetPosition, scene, loc + kLocMount);
    c.icall_this(site(48), guest_addr::SceneObject_SetVector216, scene, base.addr);
    c.icall_cdecl(site(49), guest_addr::CameraOwner_GetCurrentCamera);
    uint32_t cam = c.g_eax;
    // Another kind of camera may be current at this point, and its fields must not be overwritten.
    if (cam != 0 && ld32(cam + TC::kType) == TC::kTurretType) {
      stf32(cam + TC::kYaw, yaw);
      stf32(cam + TC::kPitch, static_cast<float>(c.fprec(static_cast<double>(tp) * ldf32(guest_data::FloatQuarter))));
    }
    stf32(self + WT::kLastTurnInput, h);
  }

  void fire() {
    // The wait has to be strictly below zero; at exactly zero the shot is still held back, and the
    // press is not even queried.
    if (!(ldf32(self + WT::kFireWait) < zero())) return;
    c.icall_this(site(50), guest_addr::Character_WasActionPressed, self, kWalkUpActionFire);
    if (!al()) return;
    float a = (e <= zero()) ? 0.0f : e;  // a NaN elevation is kept
    c.icall_this(site(51), guest_addr::TurnablePartsObject_GetPointPosition, turret, loc + kLocA, kWalkUpPartBarrel);
    GuestVec4 p{c.g_eax};
    // The forward vector (0, 0, -1) is tilted about X first and turned about Y second. Swapped,
    // the tilt would be about the world's X axis whatever the heading.
    c.icall_cdecl(site(52), guest_addr::RotateVectorAboutX, loc + kLocB, 0.0f, 0.0f, -1.0f, 0.0f, a);
    GuestVec4 x{c.g_eax};
    c.icall_cdecl(site(53), guest_addr::RotateVectorAboutY, loc + kLocC, x.get(0), x.get(1), x.get(2), x.get(3), yaw);
    GuestVec4 d{c.g_eax};
    float dir[4];
    // The direction is copied out of guest memory because it is needed again for the velocity,
    // after the scratch vectors have been reused.
    for (uint32_t i = 0; i < 4; ++i) dir[i] = d.get(i);
    GuestVec4 q{loc + kLocB};
    double reach = ldf32(guest_data::Float_2FD954);
    for (uint32_t i = 0; i < 4; ++i) q.set(i, static_cast<float>(c.fprec(p.get(i) + c.fprec(dir[i] * reach))));
    c.icall_this(site(54), guest_addr::RegisteredObject_CreateFromFactory, self, kWalkUpShotKey, kWalkUpShotKind, q.addr,
                 0u, 0u);
    uint32_t shot = c.g_eax;
    // Returning here leaves the fire wait untouched, so a failed creation does not cost the player
    // a waiting period.
    if (shot == 0) return;
    // Speed is shot_speed times a fixed share of 0.6 plus a part proportional to the pitch. At
    // level pitch with the default 0.8 this gives 0.48. The parameter check keeps pitch_limit
    // above zero for the division.
    double rise = c.fprec(ldf32(guest_data::Float_2F7758) * c.fprec(static_cast<double>(tp) / pitch_limit));
    float speed = static_cast<float>(c.fprec(c.fprec(shot_speed * rise) +
                                             c.fprec(ldf32(guest_data::FloatSixTenths) * static_cast<double>(shot_speed))));
    // This reuses the slot given to the barrel position query, which is possible now that the
    // spawn point has been computed.
    GuestVec4 vel{loc + kLocA};
    for (uint32_t i = 0; i < 4; ++i) vel.set(i, static_cast<float>(c.fprec(static_cast<double>(dir[i]) * speed)));
    c.icall_this(site(55), guest_addr::Character_SetMotionFromVector, shot, vel.addr);
    c.icall_this(site(56), guest_addr::Character_SetMotionField128, shot, shot_value);
    stf32(shot + TurretShot::kTimeLimit, shot_time_limit);
    stf32(self + WT::kFireWait,
          static_cast<float>(c.fprec(static_cast<double>(fire_interval) * ldf32(guest_data::Float_2F0790))));
    c.icall_cdecl(site(57), guest_addr::CameraOwner_GetCurrentCamera);
    uint32_t cam = c.g_eax;
    if (cam != 0) {  // a camera exists while a turret is operated
      c.icall_this(site(58), guest_addr::Camera_StartTimedEffectMode2, cam, 0.15f, 1.0f, 20.0f, 3.1415927f);
    }
    c.icall_this(site(59), guest_addr::TurnablePartsObject_StartKick, turret);
    c.icall_this(site(60), guest_addr::Character_RestartAnimation, self, kWalkUpAnimFire);
    GuestVec4 pos{scene + CS::kPosition};
    // The flash is created at the character's position and then bound to the turret's muzzle
    // point. If the binding fails, a flag is set on the effect.
    c.icall_cdecl(site(61), guest_addr::CreateTypedObject, kWalkUpFlashPackage, kWalkUpFlashItem, pos.get(0), pos.get(1),
                  pos.get(2), pos.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
    uint32_t fx = c.g_eax;
    if (fx == 0) return;
    c.icall_this(site(62), guest_addr::SpawnedObject_BindToObjectById, fx, ld32(turret + RegisteredObject::kSerialId),
                 kWalkUpMuzzlePoint, 0u, 0u);
    if (!al()) st32(fx + SpawnedObject::kFlags, ld32(fx + SpawnedObject::kFlags) | kWalkUpBindFailed);
  }

  void dismount_request() {
    // Tested after fire(), so a shot and a dismount can happen in the same call. The new sub-state
    // takes effect from the next call.
    c.icall_this(site(63), guest_addr::CharacterA_TakeAction3Press, self, 0u);
    if (!al()) return;
    anim(site(64), kWalkUpAnimDismount);
    st32(self + WT::kSubState, WT::kSubStateDismount);
  }

  void run(uint32_t phase) {
    // The guest-stack block must outlive the methods called below, since they address their
    // vectors through loc.
    GuestLocal frame(c, kLocSize, 4);
    loc = frame.addr();
    if (!set_up()) return;
    if (phase == 1) return enter();
    if (phase == 2) return leave();
    if (phase != 0) return;
    uint32_t sub = ld32(self + WT::kSubState);
    if (sub == WT::kSubStateDismount) return dismount_wait();
    if (sub == WT::kSubStateWalkUp) return walk_up();
    // Reached for a sub-state that is neither dismounting nor walking up, so operating is the
    // fallback case.
    aim();
    fire();
    dismount_request();
  }
};

}  // namespace

// (phase, param); pops 8. param is not read.
GUEST_FUNCTION(0xF6BA0, CharacterA_OperateWalkUpTurret) {
  WalkUpTurret t{c, site, c.g_ecx};
  t.run(c.arg(0));
  c.ret(8);
}

// (phase, param); pops 8. Marks the turret as in use while the state lasts.
GUEST_FUNCTION(0xF8130, CharacterA_WalkUpTurretInUseHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t param = c.arg(1);
  // The turret is looked up before the operation runs, and the link is changed after it. Phase 0
  // leaves the link as it is.
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CharacterAWalkUpTurret::kTurretSerial), 0u);
  uint32_t turret = c.g_eax;
  c.call_this(site(2), CharacterA_OperateWalkUpTurret, self, phase, param);
  if (turret != 0 && (phase == 1 || phase == 2)) {
    c.icall_this(site(3), guest_addr::TurnablePartsObject_SetLinkedState, turret, phase == 1 ? 1u : 0u);
  }
  c.ret(8);
}

// (phase, param); pops 8. Chooses the turret of the current small object's node on the first call.
GUEST_FUNCTION(0xF8190, CharacterA_WalkUpTurretStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t param = c.arg(1);
  // A stored serial ID means the turret has been chosen, and the phase is passed on unchanged.
  if (ld32(self + CharacterAWalkUpTurret::kTurretSerial) != 0) {
    c.call_this(site(1), CharacterA_OperateWalkUpTurret, self, phase, param);
    c.ret(8);
    return;
  }
  c.icall_this(site(2), guest_addr::ObjectTableCursor_GetEntry, guest_data::ObjectTableCursor);
  uint32_t small = c.g_eax;
  c.icall_this(site(3), guest_addr::SmallObject_CallMember240, small, ld32(guest_data::CurrentNodeIndex));
  uint32_t node = c.g_eax;
  if (node == 0) {
    c.icall_this(site(4), guest_addr::Character_SetBehaviourState, self, kWalkUpDefaultState, 0u, 0u);
    c.ret(8);
    return;
  }
  uint32_t obj = ld32(node + TurretNode::kObject);
  // A node without an object leaves the serial ID at zero, so the choice is tried again on the
  // next call.
  if (obj != 0) {
    uint32_t serial = ld32(obj + RegisteredObject::kSerialId);
    st32(self + CharacterAWalkUpTurret::kTurretSerial, serial);
    c.icall_this(site(5), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, serial, 0u);
    if (c.g_eax != 0) {
      // Phase 1 is passed whatever phase came in, because the entry set-up has to run once the
      // turret is known. The ID must already be stored, as the operation looks the turret up
      // through it.
      c.call_this(site(6), CharacterA_OperateWalkUpTurret, self, 1u, param);
    } else {
      c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, kWalkUpDefaultState, 0u, 0u);
    }
  }
  c.ret(8);
}
