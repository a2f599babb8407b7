// Character A manning a turret: mounting and dismounting, the aim ray and its overlay, the radar,
// stick aiming of the base and barrel with a turn sound, and firing from the turret's muzzles
// towards the aim point.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_2/radar_overlay.h"
#include "title/game/character_a_states_2/walk_up_turret.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/listeners/spawned_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

namespace WT = CharacterAWalkUpTurret;
namespace TA = CharacterATurret;
namespace TP = TurretParams;
namespace TC = TurretCamera;
namespace CS = CharacterScene;
namespace RS = RadarScreenObject;

// One call handles one phase of manning a turret: mounting, leaving, or a frame of use. Every call
// first finds the turret again by its serial and loads its limits and rates; if that fails,
// nothing else happens. A frame casts the camera ray, then turns the turret from the stick, then
// fires, and this order matters because the ray step fills the aim point and camera that the later
// steps read. Working vectors live in one guest stack frame, while whatever must last between
// calls is kept in the character's own fields or in guest data.
constexpr uint32_t kTurretMountPoint = 0x1000002C;
// The index selects a matching entry in both tables: muzzle 0 uses recoil slot 1 and muzzle 1 uses
// recoil slot 0.
constexpr uint32_t kTurretMuzzles[2] = {0x1000002B, 0x10000038};
constexpr uint32_t kTurretRecoilSide[2] = {1, 0};
constexpr uint32_t kTurretAnimMounted = 0x09000002;
constexpr uint32_t kTurretAnimFire = 0x090000B0;
constexpr uint32_t kTurretTurnSound = 0x1AF002B5;
constexpr uint32_t kTurretShotKey = 0x410000EE;
constexpr uint32_t kTurretShotKind = 0x41000001;
constexpr uint32_t kTurretShotRecord = 0x0200009B;
constexpr uint32_t kTurretShotEffect = 0x040000BE;
constexpr uint32_t kTurretFlashItem = 0x040000BB;
constexpr uint32_t kTurretOverlayElement = 0x06000026;
constexpr uint32_t kTurretDefaultKey = 0x010000BD;
constexpr uint32_t kTurretBindFailed = 0x20;
constexpr uint32_t kTurretClearFlags = 5;
constexpr uint32_t kTurretModelHold = 1;
constexpr uint32_t kTurretGroupsOnLeave = 3;
constexpr uint32_t kTurretActionFire = 4;
constexpr uint32_t kTurretActionDismount = 3;
constexpr uint32_t kTurretActionOther = 7;
constexpr float kTurretRayRange = 100.0f;
constexpr float kTurretRayCone = 0.9f;
constexpr float kTurretOverlayX = 640.0f;
constexpr float kTurretOverlayY = 480.0f;
constexpr float kTurretOverlayOpacity = 0.5f;
constexpr int32_t kTurretRadarRelease = -1;
constexpr int32_t kTurretRadarFrame = 1;

// The call's guest-stack locals.
constexpr uint32_t kTLocMount = 0;
// Each offset is the previous one plus that slot's size, so a new slot must be chained in and
// kTLocSize must stay last. The record slot is filled by the mount query and overwritten by each
// muzzle query, so results needed later have to be copied out.
constexpr uint32_t kTLocRecord = kTLocMount + Vec4::kSize;
constexpr uint32_t kTLocBase = kTLocRecord + TurretPointRecord::kSize;
constexpr uint32_t kTLocBarrel = kTLocBase + Vec4::kSize;
constexpr uint32_t kTLocAim = kTLocBarrel + Vec4::kSize;
constexpr uint32_t kTLocRay = kTLocAim + Vec4::kSize;
constexpr uint32_t kTLocScratch = kTLocRay + Vec4::kSize;
constexpr uint32_t kTLocId = kTLocScratch + Vec4::kSize;
constexpr uint32_t kTLocSize = kTLocId + 4;

// Holds the working state of a single call. The turret, scene and tuning values are usable only
// once set_up has returned true, and run must have assigned the frame address before that.
struct Turret {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;
  uint32_t loc = 0;
  uint32_t turret = 0;
  uint32_t scene = 0;
  uint32_t eh = 0;
  // Written by the aim ray step and read by the stick step of the same call; it stays 0 when there
  // is no current camera.
  uint32_t cam = 0;

  // Limits and centre are radians. The pitch and yaw rates are radians per call at a full smoothed
  // input, with no frame time applied here.
  float pitch_limit = 0, yaw_limit = 0, shot_speed = 0, shot_value = 0, pitch_rate = 0, yaw_rate = 0;
  float fire_interval = 0, shot_time_limit = 0, yaw_centre = 0;
  uint32_t key = 0;

  bool al() const { return c.al() != 0; }
  double zero() const { return ldf32(guest_data::FloatZero); }
  void anim(uint32_t ret, uint32_t id) { c.icall_this(ret, guest_addr::Character_RequestAnimation, self, id); }
  uint32_t current_camera() const {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  }
  // Wraps the address the guest returns in EAX, so callers read and change the vector there and
  // pass that same address on.
  GuestVec4 part(uint32_t ret, uint32_t out, uint32_t which) {
    c.icall_this(ret, guest_addr::TwinTurretObject_GetPartRotation, turret, out, which);
    return GuestVec4{c.g_eax};
  }
  float wrap(uint32_t ret, float angle) {
    c.icall_cdecl(ret, guest_addr::WrapAngle, angle);
    return static_cast<float>(c.fpop());
  }
  // Replaces zero, negative and tiny values alike, so an unfilled parameter falls back to the
  // default. For the shot speed this also keeps the flight time division in fire_muzzle away from
  // zero.
  void check(float& value, float fallback) {
    if (value < ldf32(guest_data::FloatThousandth)) value = fallback;
  }
  // The field is a signed whole number of degrees: 45 becomes about 0.7853982, which is also the
  // default pitch limit.
  float angle_units(uint32_t field) {
    return static_cast<float>(c.fprec_mul(static_cast<double>(lds32(field)), ldf32(guest_data::FloatDegreesToRadians)));
  }
  void stop_sound_if_active(uint32_t ret_test, uint32_t ret_stop) {
    c.icall_this(ret_test, guest_addr::SoundList_IsAnyActive, self + WT::kTurnSound);
    if (al()) c.icall_this(ret_stop, guest_addr::Sound_StopList, self + WT::kTurnSound);
  }

  // Runs at the start of every phase. It returns false only when the turret's serial finds no
  // object, and then leaves the character's flags untouched.
  bool set_up() {
    // Bits 1 and 2 of the guard mark the two colours as initialised. They are set up once and then
    // persist, because the overlay colour fades a little on each call and would otherwise start
    // again at white.
    uint32_t guard = ld32(guest_data::TurretOverlayColourGuard);
    if ((guard & 1) == 0) {
      st32(guest_data::TurretOverlayColourGuard, guard | 1);
      GuestVec4{guest_data::TurretOverlayColour}.store({1.0f, 1.0f, 1.0f, 0.0f});
    }
    guard = ld32(guest_data::TurretOverlayColourGuard);
    if ((guard & 2) == 0) {
      st32(guest_data::TurretOverlayColourGuard, guard | 2);
      GuestVec4{guest_data::TurretOverlayTargetColour}.store({1.0f, 1.0f, 1.0f, 0.0f});
    }
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + WT::kTurretSerial), 0u);
    turret = c.g_eax;
    if (turret == 0) return false;
    scene = ld32(self + CharacterObject::kSceneObject);
    // This offset is the fallback mount point, used when the turret's model has no such
    // attachment.
    GuestVec4{loc + kTLocMount}.store({0.0f, 1.1f, 1.4f, 0.0f});
    c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, ld32(turret + RegisteredObject::kSceneObject),
                 kTurretMountPoint, loc + kTLocRecord, 0u, 0u);
    if (c.g_eax != 0) guest_copy(loc + kTLocMount, loc + kTLocRecord + TurretPointRecord::kPoint, Vec4::kSize);
    // Clears bits 0 and 2 on every call, not just on mounting, so anything that sets them in
    // between is overruled.
    st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) & ~kTurretClearFlags);
    uint32_t model = ld32(scene + CS::kModel);
    st8(model + CharacterModel::kMoveFlags, ld8(model + CharacterModel::kMoveFlags) | kTurretModelHold);
    uint32_t anim_id = ld32(scene + CS::kAnimationId);
    // The defaults come first because a turret may have no resource node; with a node each one is
    // overwritten and the unusable values are put back by check.
    pitch_limit = 0.7853982f;
    yaw_limit = 1.5707964f;
    shot_speed = 1.0f;
    shot_value = 0.7f;
    pitch_rate = 0.035f;
    yaw_rate = 0.04f;
    fire_interval = 0.2f;
    shot_time_limit = 2.0f;
    yaw_centre = 0.0f;
    key = kTurretDefaultKey;
    // Once the firing animation has its event bit set, the mounted pose is requested again;
    // otherwise nothing in a frame of use would return to it.
    if (anim_id == kTurretAnimFire && (ld8(self + CharacterObject::kEventFlags) & 1) != 0) {
      anim(site(3), kTurretAnimMounted);
    }
    uint32_t r = ld32(turret + RegisteredObject::kResourceNode);
    if (r != 0) {
      pitch_limit = angle_units(r + TP::kPitchLimit);
      yaw_limit = angle_units(r + TP::kYawLimit);
      shot_speed = ldf32(r + TP::kShotSpeed);
      shot_value = ldf32(r + TP::kShotValue);
      pitch_rate = ldf32(r + TP::kPitchRate);
      yaw_rate = ldf32(r + TP::kYawRate);
      fire_interval = ldf32(r + TP::kFireInterval);
      shot_time_limit = ldf32(r + TP::kShotTimeLimit);
      // The centre skips the check below because zero and negative angles are valid for it.
      yaw_centre = ldf32(r + TP::kYawCentre);
      key = ld32(r + TP::kResourceKey);
      check(shot_value, 0.7f);
      check(shot_speed, 1.0f);
      check(pitch_limit, 0.7853982f);
      check(yaw_limit, 1.5707964f);
      check(pitch_rate, 0.035f);
      check(yaw_rate, 0.04f);
      check(fire_interval, 0.2f);
      check(shot_time_limit, 2.0f);
    }
    return true;
  }

  // Saves where the character stood, moves it onto the mount and hands the view to a turret camera
  // lined up with the turret's present angles. The group mask and the 1504 flag changed here are
  // set to their other values by leave.
  void enter() {
    anim(site(4), kTurretAnimMounted);
    // Position and rotation must be copied before the scene calls below overwrite them.
    guest_copy(self + WT::kEntryPosition, scene + CS::kPosition, Vec4::kSize);
    guest_copy(self + WT::kEntryOrientation, scene + CS::kRotation, Vec4::kSize);
    GuestVec4 base = part(site(5), loc + kTLocBase, 0);
    c.icall_this(site(6), guest_addr::SceneObject_SetPosition, scene, loc + kTLocMount);
    c.icall_this(site(7), guest_addr::SceneObject_SetVector216, scene, base.addr);
    c.icall_cdecl(site(8), guest_addr::CameraCreateByType, TC::kTurretType, 1u,
                  ld32(turret + RegisteredObject::kSceneObject), 0u, 0u);
    // Read again after the creation call, since the current camera may have changed; the type test
    // keeps turret fields from being written into another kind of camera.
    uint32_t now = current_camera();
    if (now != 0 && ld32(now + TC::kType) == TC::kTurretType) {  // a camera exists while a turret is manned
      stf32(now + TC::kYaw, part(site(9), loc + kTLocScratch, 0).get(1));
      float pitch = part(site(10), loc + kTLocScratch, 1).get(0);
      // The camera takes a quarter of the barrel's pitch, the same ratio stick_aiming uses, so the
      // view does not jump on the first frame: 0.4 on the barrel gives 0.1.
      stf32(now + TC::kPitch, static_cast<float>(c.fprec(static_cast<double>(pitch) * ldf32(guest_data::FloatQuarter))));
    }
    c.icall_this(site(11), guest_addr::Character_ConsumeAction, self, kTurretActionOther);
    c.icall_this(site(12), guest_addr::Character_ConsumeAction, self, kTurretActionDismount);
    c.icall_this(site(13), guest_addr::SceneObject_SetGroupMask, ld32(turret + RegisteredObject::kSceneObject),
                 guest_data::AssetManager, 0u);
    c.icall_this(site(14), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    // smooth starts from these stored values, so without the reset the turret would begin by
    // turning with the speed left from its last use.
    stf32(self + TA::kPitchInput, 0.0f);
    stf32(self + TA::kYawInput, 0.0f);
    stf32(self + TA::kWord1752, 0.0f);
    stf32(self + TA::kLastYawInput, 0.0f);
    c.icall_this(site(15), guest_addr::Sound_StopList, self + WT::kTurnSound);
  }

  // Closes the overlay unless it is already closed with its word at 92 set, then releases it and
  // clears the character's pointer. The cleared pointer is what lets a later frame create a new
  // overlay.
  void release_overlay(uint32_t ret_close, uint32_t ret_release) {
    uint32_t overlay = ld32(self + CharacterARadar::kAimMarker);
    if (overlay == 0) return;
    if (!(lds32(overlay + RS::kNodeState) == static_cast<int32_t>(RS::kClosedState) &&
          ld32(overlay + RS::kWord92) != 0)) {
      c.vcall(ret_close, overlay, RS::kSlotClose);
    }
    // Fetched again because the close call may itself have changed the field.
    uint32_t again = ld32(self + CharacterARadar::kAimMarker);
    if (again != 0) c.vcall(ret_release, again, RS::kSlotRelease, 1u);
    st32(self + CharacterARadar::kAimMarker, 0);
  }

  // Switches to a type 1 camera on the active character before the camera's vector is cleared, so
  // it is the camera current after the switch that is reset. The turn sound and overlay are ended
  // here because no further frame step would do it.
  void leave() {
    uint32_t active = ld32(guest_data::ActiveCharacter);
    c.icall_cdecl(site(16), guest_addr::CameraCreateByType, 1u, 2u, ld32(guest_data::ActiveCharacterSceneObject),
                  ld32(active + CharacterObject::kKind), 0u);
    c.icall_this(site(17), guest_addr::SceneObject_SetGroupMask, ld32(turret + RegisteredObject::kSceneObject),
                 guest_data::AssetManager, kTurretGroupsOnLeave);
    uint32_t now = current_camera();
    if (now != 0) guest_fill32(now + TC::kVector724, 0, 4);  // a camera exists while a turret is manned
    c.icall_this(site(18), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    stop_sound_if_active(site(19), site(20));
    release_overlay(site(21), site(22));
    c.icall_this(site(23), guest_addr::CharacterA_UpdateRadarOverlay, self, static_cast<uint32_t>(kTurretRadarRelease),
                 0u);
  }

  // The aim ray, the aim overlay's colour and the radar.
  void aim_ray_and_overlay() {
    // Kept in the struct so that stick_aiming can turn the same camera later in the call.
    cam = current_camera();
    if (cam != 0) {
      stf32(cam + TC::kFollowA, 0.25f);
      stf32(cam + TC::kFollowB, 0.31415927f);
      stf32(cam + TC::kFollowC, 0.0f);
      stf32(cam + TC::kFollowD, 0.0f);
    }
    // The aim ray reads the camera without a test: one exists while a turret is manned.
    uint32_t ray_cam = current_camera();
    GuestVec4 pos{ray_cam + OverlayCamera::kPosition}, look{ray_cam + OverlayCamera::kLookAt};
    // The ray starts at the camera and its direction is the unnormalised step to the look-at
    // point: from (0, 2, 0) to (0, 2, 5) it is (0, 0, 5). The start slot is passed by address, and
    // fire_muzzle later reads that slot as the point to aim at.
    GuestVec4 a{loc + kTLocAim}, d{loc + kTLocRay};
    for (uint32_t i = 0; i < 4; ++i) {
      a.set(i, pos.get(i));
      d.set(i, static_cast<float>(c.fprec(static_cast<double>(look.get(i)) - pos.get(i))));
    }
    c.icall_this(site(24), guest_addr::CharacterA_SelectViewRayTarget, self, a.addr, d.addr,
                 kTurretRayRange, kTurretRayCone, loc + kTLocId);
    // The score comes back on the x87 stack and must be popped even when there is no overlay to
    // colour.
    double score = c.fpop();
    // The overlay is created further down, so a new one is first coloured and shown on the next
    // call.
    uint32_t overlay = ld32(self + CharacterARadar::kAimMarker);
    if (overlay != 0) {
      c.vcall(site(25), overlay, RS::kSlotRefresh);
      st32(overlay + RS::kFlags, ld32(overlay + RS::kFlags) | RS::kFlagColoured);
      stf32(overlay + RS::kX, kTurretOverlayX);
      stf32(overlay + RS::kY, kTurretOverlayY);
      stf32(overlay + RS::kWord216, 0.0f);
      stf32(overlay + RS::kWord220, 0.0f);
      st32(overlay + RS::kPlacement, 3);
      st32(overlay + RS::kFlags, ld32(overlay + RS::kFlags) & ~RS::kFlagHidden);
      GuestVec4 target{guest_data::TurretOverlayTargetColour}, colour{guest_data::TurretOverlayColour};
      target.set(2, 0.0f);
      target.set(3, 0.0f);
      float k = ldf32(guest_data::FloatOne);
      // A score of one or more aims the colour at (1, 0, 0), a lower one at (0, 1, 0).
      bool aimed = score >= k;  // a NaN counts as below
      target.set(0, aimed ? k : 0.0f);
      target.set(1, aimed ? 0.0f : k);
      double blend = ldf32(guest_data::FloatTenth);
      // Each call covers a tenth of the remaining distance, so a component going from 1 to 0
      // passes through 0.9, 0.81 and 0.729. The fourth component fades too but is not copied,
      // since the opacity is fixed below.
      for (uint32_t i = 0; i < 4; ++i) {
        double cur = colour.get(i);
        colour.set(i, static_cast<float>(c.fprec(cur + c.fprec(c.fprec(target.get(i) - cur) * blend))));
      }
      for (uint32_t i = 0; i < 3; ++i) stf32(overlay + RS::kComponents + 4 * i, colour.get(i));
      stf32(overlay + RS::kOpacity, kTurretOverlayOpacity);
    }
    // When this test fails the radar is released and no overlay is made, but an existing overlay
    // keeps its pointer, and the call still goes on to aiming and firing.
    c.icall_cdecl(site(26), guest_addr::TestOwnerClassState, 0u);
    if (!al()) {
      c.icall_this(site(27), guest_addr::CharacterA_UpdateRadarOverlay, self,
                   static_cast<uint32_t>(kTurretRadarRelease), 0u);
      return;
    }
    if (ld32(self + CharacterARadar::kAimMarker) == 0) create_overlay();
    c.icall_this(site(28), guest_addr::CharacterA_UpdateRadarOverlay, self, static_cast<uint32_t>(kTurretRadarFrame),
                 0u);
  }

  // Allocates and constructs the overlay, then leaves it hidden until the next frame has given it
  // a colour and position.
  void create_overlay() {
    c.icall_cdecl(site(29), guest_addr::MemAlloc, RS::kSize, 0u);
    uint32_t block = c.g_eax;
    // State 0 covers only the constructor, the span in which an unwind has to deal with a raw
    // block that no field points to yet.
    guest_eh_set_state(eh, 0);
    uint32_t s = 0;
    if (block != 0) {
      c.icall_this(site(30), guest_addr::ScreenObjectA_ctor, block);
      s = c.g_eax;
    }
    guest_eh_set_state(eh, -1);
    // Stored even when the allocation failed; a zero here means the next frame tries again.
    st32(self + CharacterARadar::kAimMarker, s);
    if (s == 0) return;  // nothing to bind or link without an object
    c.icall_this(site(31), guest_addr::ScreenObject_BindResource, s, key, kTurretOverlayElement, 0u);
    c.icall_this(site(32), guest_addr::TaskNode_AttachToOwner, s, ld32(guest_data::CameraOwnerPtr));
    st32(s + RS::kFlags, ld32(s + RS::kFlags) | RS::kFlagMade);
    st32(s + RS::kWord92, 0);
    st32(s + RS::kFlags, ld32(s + RS::kFlags) | RS::kFlagHidden);
    c.vcall(site(33), s, RS::kSlotRefresh);
    stf32(s + RS::kColour, 1.0f);
    st32(s + RS::kColourWord300, 0);
    st32(s + RS::kColourWord304, 0);
  }

  // Signed square of a stick value.
  double shaped(double x) {
    // Half deflection gives a quarter of the speed, 0.5 to 0.25 and -0.5 to -0.25, so small
    // movements aim more finely.
    double sq = c.fprec(x * x);
    return x < zero() ? -sq : sq;
  }
  // Moves the stored input one damped step towards the new one, with one pair of constants when
  // the magnitude falls and another when it grows or stays equal. Only magnitudes are compared, so
  // swinging from 0.5 to -0.9 counts as growing.
  void smooth(uint32_t ret, uint32_t field, float input) {
    float cur = ldf32(field);
    if (std::fabs(input) < std::fabs(cur)) {
      c.icall_cdecl(ret, guest_addr::DampedStepTowards, cur, input, 5.0f, 0.15f);
    } else {
      c.icall_cdecl(ret, guest_addr::DampedStepTowards, cur, input, 10.0f, 0.05f);
    }
    stf32(field, static_cast<float>(c.fpop()));
  }

  // The stick sets a turning speed, not an angle: each axis is cut to zero near the centre,
  // squared, smoothed, multiplied by its rate and added to the angle the turret has now. The
  // limited angles then go to the turret, the character and the camera together.
  void stick_aiming() {
    GuestVec4 base = part(site(34), loc + kTLocBase, 0);
    GuestVec4 barrel = part(site(35), loc + kTLocBarrel, 1);
    c.icall_this(site(36), guest_addr::Character_GetStickAxis, self, 0u);
    float h = static_cast<float>(c.fpop());
    c.icall_this(site(37), guest_addr::Character_GetStickAxis, self, 1u);
    float v = static_cast<float>(c.fpop());
    double z = zero();
    if (ld32(guest_data::TurretAxisFlag) == 0) v = -v;
    if (v < ldf32(guest_data::FloatQuarter) && v > ldf32(guest_data::Float_31C0D4)) v = static_cast<float>(z);
    float hs;
    if (h < ldf32(guest_data::FloatTenth) && h > ldf32(guest_data::Float_318B88)) {
      hs = 0.0f;
    } else {
      hs = static_cast<float>(shaped(h));
    }
    float vs = static_cast<float>(shaped(v));
    // The sound follows the unsmoothed input, so it can stop while the turret is still slowing
    // down.
    float hmag = std::fabs(hs);
    smooth(site(38), self + TA::kYawInput, hs);
    smooth(site(39), self + TA::kPitchInput, vs);
    // With a yaw rate of 0.04 and a smoothed input of 0.5, this call adds 0.02 radians.
    float yaw = static_cast<float>(c.fprec(c.fprec(static_cast<double>(yaw_rate) * ldf32(self + TA::kYawInput)) +
                                           base.get(1)));
    float pitch = static_cast<float>(
        c.fprec(c.fprec(static_cast<double>(pitch_rate) * ldf32(self + TA::kPitchInput)) + barrel.get(0)));
    if (pitch > pitch_limit) pitch = pitch_limit;
    if (pitch < -pitch_limit) pitch = -pitch_limit;
    bool unlimited = false;
    // The limit applies to the offset from the centre, wrapped so that crossing pi does not look
    // like a large turn. With centre 3.0, limit 0.5 and yaw -2.9, the offset -5.9 wraps to about
    // 0.383, which is allowed, and the yaw becomes 3.383. The result is not wrapped again and may
    // exceed pi.
    if (yaw_limit < ldf32(guest_data::FloatPi)) {
      float a = wrap(site(40), static_cast<float>(c.fprec(static_cast<double>(yaw) - yaw_centre)));
      if (a > yaw_limit) a = yaw_limit;
      if (a < -yaw_limit) a = -yaw_limit;
      yaw = static_cast<float>(c.fprec(static_cast<double>(a) + yaw_centre));
    } else {
      unlimited = true;
    }
    uint32_t list = self + WT::kTurnSound;
    c.icall_this(site(41), guest_addr::SoundList_IsAnyActive, list);
    if (al()) {
      double last = ldf32(self + TA::kLastYawInput);
      // A change of direction since the last call ends the running sound, and the second activity
      // test below can start it afresh at once. The stop bound is lower than the start bound, so
      // an input between them neither starts a sound nor, by its size, ends one.
      bool stop = hmag < ldf32(guest_data::FloatTenThousandth) || (hs < z && last > z) || (hs > z && last < z) ||
                  unlimited;
      if (stop) c.icall_this(site(42), guest_addr::Sound_StopList, list);
    }
    c.icall_this(site(43), guest_addr::SoundList_IsAnyActive, list);
    if (!al() && hmag > ldf32(guest_data::FloatHundredth)) {
      c.icall_this(site(44), guest_addr::Sound_StartOnListAtObject, list, kTurretTurnSound, scene);
    }
    base.set(1, yaw);
    c.icall_this(site(45), guest_addr::TwinTurretObject_SetPartRotation, turret, 0u, base.addr);
    // Parts 1 and 2 share this one vector, so both barrels take the pitch read from part 1.
    barrel.set(0, pitch);
    barrel.set(1, yaw);
    c.icall_this(site(46), guest_addr::TwinTurretObject_SetPartRotation, turret, 1u, barrel.addr);
    c.icall_this(site(47), guest_addr::TwinTurretObject_SetPartRotation, turret, 2u, barrel.addr);
    // Puts the character back on the mount point each frame. The position is written directly
    // here, unlike in enter, so the transform must be marked stale by hand.
    guest_copy(scene + CS::kPosition, loc + kTLocMount, Vec4::kSize);
    st8(scene + CS::kTransformValid, 0);
    c.icall_this(site(48), guest_addr::SceneObject_SetVector216, scene, base.addr);
    if (cam != 0 && ld32(cam + TC::kType) == TC::kTurretType) {
      stf32(cam + TC::kYaw, yaw);
      stf32(cam + TC::kPitch, static_cast<float>(c.fprec(static_cast<double>(pitch) * ldf32(guest_data::FloatQuarter))));
    }
    // Has to come after the sound test, which compares this input with the previous call's.
    stf32(self + TA::kLastYawInput, hs);
  }

  // Works out the shot's velocity and lifetime from the muzzle to the aim point, then creates the
  // shot only if this muzzle's mask contains the press's bit. Return sites are numbered in blocks
  // of ten, 50 to 58 for muzzle 0 and 60 to 68 for muzzle 1.
  void fire_muzzle(uint32_t m, uint32_t bit) {
    uint32_t muzzle = kTurretMuzzles[m];
    uint32_t rec = loc + kTLocRecord;
    c.icall_this(site(50 + 10 * m), guest_addr::SceneObject_QueryAttachments,
                 ld32(turret + RegisteredObject::kSceneObject), muzzle, rec, 0u, 0u);
    if (c.g_eax == 0) return;
    GuestVec4 p{rec + TurretPointRecord::kPoint}, a{loc + kTLocAim};
    double d[4];
    for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec(static_cast<double>(a.get(i)) - p.get(i));
    double z = zero();
    // The fourth component is forced to zero, so the shot's velocity carries none whatever the two
    // points hold.
    double dir[4] = {d[0], d[1], d[2], z};
    auto sq = [&](double x) { return c.fprec_mul(x, x); };
    // The two muzzles add the squares in different orders, here and for the distance below.
    // Rounding after each addition makes the order matter to the last bit, so the branches must
    // not be merged.
    double len_sq = m == 0 ? c.fprec(c.fprec(sq(d[0]) + sq(d[2])) + sq(d[1]))
                           : c.fprec(c.fprec(sq(d[2]) + sq(d[1])) + sq(d[0]));
    if (len_sq >= z) {
      double len = c.fprec_sqrt(len_sq);
      // A vector at or below the minimum length is left as it is, which avoids dividing by zero
      // when the aim point lies on the muzzle.
      if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
        double s = c.fprec(ldf32(guest_data::FloatOne) / len);
        for (double& e : dir) e = c.fprec_mul(e, s);
      }
    }
    float vel[4];
    for (uint32_t i = 0; i < 4; ++i) vel[i] = static_cast<float>(c.fprec(dir[i] * shot_speed));
    double dist_sq = m == 0 ? c.fprec(c.fprec(sq(d[0]) + sq(d[1])) + sq(d[2]))
                            : c.fprec(c.fprec(sq(d[1]) + sq(d[2])) + sq(d[0]));
    double dist = dist_sq >= z ? c.fprec_sqrt(dist_sq) : z;
    float flight = static_cast<float>(
        c.fprec(c.fprec(dist / static_cast<double>(shot_speed)) * ldf32(guest_data::Float_2F0A98)));
    // The shot lives for its estimated flight time to the aim point, capped by the turret's time
    // limit.
    float life = shot_time_limit <= flight ? shot_time_limit : flight;
    if ((ld16(rec + TurretPointRecord::kBarrelMask) & bit) == 0) return;
    GuestVec4 scratch{loc + kTLocScratch};
    scratch.copy_from(p);
    c.icall_this(site(51 + 10 * m), guest_addr::RegisteredObject_CreateFromFactory, self, kTurretShotKey,
                 kTurretShotKind, scratch.addr, 0u, 0u);
    uint32_t shot = c.g_eax;
    if (shot == 0) return;
    // Reuses the ray direction's slot, which has served its purpose by now; the velocity was
    // computed into host memory beforehand.
    GuestVec4 v{loc + kTLocRay};
    for (uint32_t i = 0; i < 4; ++i) v.set(i, vel[i]);
    c.icall_this(site(52 + 10 * m), guest_addr::Character_SetMotionFromVector, shot, v.addr);
    c.icall_this(site(53 + 10 * m), guest_addr::Character_SetMotionField128, shot, shot_value);
    stf32(shot + TurretShot::kTimeLimit, life);
    c.icall_this(site(54 + 10 * m), guest_addr::FamilyObject_AttachAndSpawnByKeys, shot, key, kTurretShotRecord,
                 kTurretShotEffect);
    // The wait starts only once a shot exists, so a missing attachment, an unmatched mask or a
    // failed creation does not delay the next try.
    stf32(self + WT::kFireWait,
          static_cast<float>(c.fprec(static_cast<double>(fire_interval) * ldf32(guest_data::Float_2F0790))));
    c.icall_this(site(55 + 10 * m), guest_addr::Object_ArmSlotVector, turret, kTurretRecoilSide[m]);
    anim(site(56 + 10 * m), kTurretAnimFire);
    GuestVec4 pos{scene + CS::kPosition};
    c.icall_cdecl(site(57 + 10 * m), guest_addr::CreateTypedObject, key, kTurretFlashItem, pos.get(0), pos.get(1),
                  pos.get(2), pos.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
    uint32_t fx = c.g_eax;
    if (fx == 0) return;
    // Binds the flash to the turret by serial and muzzle, so it was enough to create it at the
    // character's position.
    c.icall_this(site(58 + 10 * m), guest_addr::SpawnedObject_BindToObjectById, fx,
                 ld32(turret + RegisteredObject::kSerialId), muzzle, 0u, 0u);
    if (!al()) st32(fx + SpawnedObject::kFlags, ld32(fx + SpawnedObject::kFlags) | kTurretBindFailed);
  }

  // Needs the wait to have run down to zero or less before it even asks about the fire action.
  void fire() {
    if (!(ldf32(self + WT::kFireWait) <= zero())) return;
    c.icall_this(site(49), guest_addr::Character_WasActionPressed, self, kTurretActionFire);
    if (!al()) return;
    // The parity of the press count picks the bit: presses 0, 1 and 2 give 1, 2 and 1. Muzzles
    // with different single-bit masks therefore alternate, and one whose mask holds both bits
    // fires on each press.
    uint32_t bit = 1u << (ld32(self + TA::kPressCount) & 1);
    fire_muzzle(0, bit);
    fire_muzzle(1, bit);
    // Advances on each accepted press, even when neither muzzle produced a shot.
    st32(self + TA::kPressCount, ld32(self + TA::kPressCount) + 1);
  }

  // Phase 1 mounts, 2 leaves and 0 runs a frame; other values do the set-up alone.
  void run(uint32_t phase) {
    eh = guest_eh_link(c, guest_addr::CharacterA_OperateTurret_Unwind);
    {
      // The inner block releases the frame before the exception link is removed, undoing the two
      // in the reverse of the order they were made. A failed set-up still passes through both.
      GuestLocal frame(c, kTLocSize, 4);
      loc = frame.addr();
      if (set_up()) {
        if (phase == 1) {
          enter();
        } else if (phase == 2) {
          leave();
        } else if (phase == 0) {
          aim_ray_and_overlay();
          stick_aiming();
          fire();
        }
      }
    }
    guest_eh_unlink(c, eh);
  }
};

}  // namespace

// (phase, param); pops 8. param is not read.
GUEST_FUNCTION(0xF8C80, CharacterA_OperateTurret) {
  Turret t{c, site, c.g_ecx};
  t.run(c.arg(0));
  c.ret(8);
}
