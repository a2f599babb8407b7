/*
 * Exercises CharacterA_OperateTurret, called as a guest function on a small hand-laid world of
 * character, turret, camera and overlay blocks. The fixture replaces the routines it calls with
 * fakes that log their names, capture arguments and answer from fixture members. A test first
 * changes those members or guest memory, then calls operate(), then compares the call log, the
 * captured vectors and the memory written back. Phase 1 mounts, phase 2 dismounts, phase 0 runs
 * one step of aiming and firing, and phase 3 stops after the common set-up.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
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

namespace turret_operation_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;
using Words = std::vector<uint32_t>;
namespace WT = CharacterAWalkUpTurret;
namespace TA = CharacterATurret;
namespace TP = TurretParams;
namespace TC = TurretCamera;
namespace CO = CharacterObject;
namespace CS = CharacterScene;
namespace RS = RadarScreenObject;

// Data blocks lie at least 0x1000 bytes apart, so the fields written through one base stay clear
// of the next block. kClose, kRefresh and kRelease are code addresses that get installed in the
// table at kScreenVt, and kTurretSerialId is an id value rather than an address.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x512000;
constexpr uint32_t kTurret = 0x520000;
constexpr uint32_t kTurretScene = 0x521000;
constexpr uint32_t kParams = 0x522000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCam = 0x531000;
constexpr uint32_t kActive = 0x533000;
constexpr uint32_t kShot = 0x534000;
constexpr uint32_t kFx = 0x535000;
constexpr uint32_t kOverlay = 0x536000;
constexpr uint32_t kScreenVt = 0x5F0000;
constexpr uint32_t kClose = 0x5F2000;
constexpr uint32_t kRefresh = 0x5F2100;
constexpr uint32_t kRelease = 0x5F2200;
constexpr uint32_t kTurretSerialId = 0x0B000042;

struct Callee {
  uint32_t addr;
  const char* name;
  // Bytes of stack arguments the fake removes on return. It must match the real callee's
  // convention, or the caller's stack pointer would be off after the call; 0 leaves the clean-up
  // to the caller, and the arguments can still be inspected.
  uint32_t pops;
};
// Fakes that need no behaviour beyond a return value. The name is both the entry in the call log
// and the key for answers_ and f(), so the expected logs depend on these exact strings.
const Callee kPlain[] = {
    {guest_addr::Character_RequestAnimation, "Anim", 4},
    {guest_addr::Character_ConsumeAction, "Consume", 4},
    {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8},
    {guest_addr::CameraCreateByType, "Camera", 0},
    {guest_addr::SceneObject_SetGroupMask, "Groups", 8},
    {guest_addr::Sound_StartOnListAtObject, "TurnSound", 8},
    {guest_addr::SceneObject_SetVector216, "SetVec216", 4},
    {guest_addr::SceneObject_SetPosition, "SetPos", 4},
    {guest_addr::Character_WasActionPressed, "Pressed", 4},
    {guest_addr::Character_SetMotionField128, "Field128", 4},
    {guest_addr::FamilyObject_AttachAndSpawnByKeys, "Attach", 12},
    {guest_addr::Object_ArmSlotVector, "Recoil", 4},
    {guest_addr::SpawnedObject_BindToObjectById, "Bind", 16},
    {guest_addr::CharacterA_UpdateRadarOverlay, "Radar", 8},
    {guest_addr::TestOwnerClassState, "Display", 0},
    {guest_addr::MemAlloc, "Alloc", 0},
    {guest_addr::ScreenObjectA_ctor, "Ctor", 0},
    {guest_addr::ScreenObject_BindResource, "BindRes", 12},
    {guest_addr::TaskNode_AttachToOwner, "Owner", 4},
};

// Tests steer the callees through the members at the end of the class, which the fakes read when
// they are called, so a value can change between two operate() calls in one test.
class TurretTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The precision bits of this x87 control word are zero, which selects 24-bit results. Expected
    // values worked out in plain float arithmetic depend on that.
    c.g_fpu_cw = 0x007F;
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::FloatThousandth, 0.001f);
    // Guest constants are given round values that keep the sums easy: with 0.01 here, a limit of
    // 10 becomes 0.1 and one of 20 becomes 0.2.
    stf32(guest_data::FloatDegreesToRadians, 0.01f);
    stf32(guest_data::FloatTenth, 0.1f);
    // This and the next constant are the negative edges of the horizontal and vertical stick dead
    // zones, 0.1 and 0.25 wide on each side.
    stf32(guest_data::Float_318B88, -0.1f);
    stf32(guest_data::Float_31C0D4, -0.25f);
    stf32(guest_data::FloatPi, 3.1415927f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::Float_2F0A98, 2.0f);
    stf32(guest_data::Float_2F0790, 3.0f);
    st32(guest_data::TurretAxisFlag, 1);
    // Both guard bits are set, so the two overlay colours count as already initialised and values
    // a test puts there are not overwritten on first use.
    st32(guest_data::TurretOverlayColourGuard, 3);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCam);
    st32(kCam + TC::kType, TC::kTurretType);
    put_floats(kCam + OverlayCamera::kPosition, {1, 2, 3, 1});
    put_floats(kCam + OverlayCamera::kLookAt, {1, 2, 13, 1});
    st32(guest_data::ActiveCharacter, kActive);
    st32(kActive + CO::kKind, 2);
    st32(guest_data::ActiveCharacterSceneObject, 0x5A0000);
    st32(kChar + CO::kSceneObject, kScene);
    st32(kScene + CS::kModel, kModel);
    st32(kChar + WT::kTurretSerial, kTurretSerialId);
    st32(kTurret + RegisteredObject::kSceneObject, kTurretScene);
    st32(kTurret + RegisteredObject::kSerialId, kTurretSerialId);
    // A positive wait keeps the trigger from being read, so a test fires only if it lowers this to
    // zero or below.
    stf32(kChar + WT::kFireWait, 1.0f);
    // Slots are indices of four-byte entries, hence the factor of 4. The overlay's first word
    // points to this table, which is how its virtual calls reach the three fakes.
    st32(kScreenVt + 4 * RS::kSlotClose, kClose);
    st32(kScreenVt + 4 * RS::kSlotRefresh, kRefresh);
    st32(kScreenVt + 4 * RS::kSlotRelease, kRelease);
    st32(kOverlay, kScreenVt);
    answers_["Display"] = 1;
    for (const Callee& e : kPlain) {
      std::string name = e.name;
      // The answer is looked up at call time, not at set-up, and a name without an entry returns
      // 0. The name is captured by value because the loop variable is gone by the time the fake
      // runs.
      fakes_[name] = &fake(e.addr, name).pops(e.pops).does([this, name](GuestContext& g, const FakeCall&) {
        auto it = answers_.find(name);
        g.g_eax = it == answers_.end() ? 0 : it->second;
      });
    }
    fake(kClose, "Close");
    fake(kRefresh, "Refresh");
    fake(kRelease, "Release").pops(4);
    fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = turret_; });
    // Answers by attachment key. A known key fills the record with a position and, from the fifth
    // number, the 16-bit barrel mask; an unknown key returns 0 and leaves the caller's record
    // untouched, so the caller has to supply its own default.
    fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      auto it = points_.find(k.args[0]);
      g.g_eax = it == points_.end() ? 0 : 1;
      if (it == points_.end()) return;
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[1] + 4 * i, it->second[i]);
      st16(k.args[1] + TurretPointRecord::kBarrelMask, static_cast<uint16_t>(it->second[4]));
    });
    // Part 0 reads the base and any other part the barrel. These members are not changed by
    // SetPart, so repeated operate() calls start from the same angles instead of accumulating.
    fake(guest_addr::TwinTurretObject_GetPartRotation, "GetPart").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          const Floats& v = k.args[1] == 0 ? base_ : barrel_;
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, v[i]);
          g.g_eax = k.args[0];
        });
    // Copies the vector during the call and keeps only the latest one per part index.
    fake(guest_addr::TwinTurretObject_SetPartRotation, "SetPart").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { set_parts_[k.args[0]] = floats_at(k.args[1], 4); });
    fake(guest_addr::SoundList_IsAnyActive, "SoundActive").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = sound_active_ ? 1 : 0; });
    // Clearing the flag lets a second activity query within the same operate() see silence, which
    // the stop-then-restart cases rely on.
    fake(guest_addr::Sound_StopList, "StopSound").does(
        [this](GuestContext&, const FakeCall&) { sound_active_ = false; });
    // Floating-point results go back on the x87 stack rather than in eax, so this fake pushes its
    // value.
    fake(guest_addr::Character_GetStickAxis, "Axis").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.fpush(k.args[0] == 0 ? h_ : v_); });
    // Returns the target argument at once, so the smoothed input equals the shaped stick value and
    // expected angles need no history.
    damped_ = &fake(guest_addr::DampedStepTowards, "Damped").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(1))); });
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(0))); });
    ray_ = &fake(guest_addr::CharacterA_SelectViewRayTarget, "Ray").pops(20).does(
        [this](GuestContext& g, const FakeCall& k) {
          // The first argument serves as both input and output: it carries the ray origin in and
          // the aim point out. The origin has to be saved before it is overwritten.
          ray_origin_ = floats_at(k.args[0], 4);
          ray_dir_ = floats_at(k.args[1], 4);
          put_floats(k.args[0], {aim_[0], aim_[1], aim_[2], aim_[3]});
          g.fpush(score_);
        });
    factory_ = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).does(
        [this](GuestContext& g, const FakeCall& k) {
          shot_at_.push_back(floats_at(k.args[2], 4));
          g.g_eax = shot_;
        });
    motion_ = &fake(guest_addr::Character_SetMotionFromVector, "Motion").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { velocities_.push_back(floats_at(k.args[0], 4)); });
    typed_ = &fake(guest_addr::CreateTypedObject, "Flash").does([this](GuestContext& g, const FakeCall& k) {
      typed_words_.clear();
      // Skips the return address at esp and saves twelve argument words, since vectors are passed
      // by value on the stack here. The list is cleared first, so it describes the latest call.
      for (uint32_t i = 0; i < 12; ++i) typed_words_.push_back(ld32(k.esp + 4 + 4 * i));
      g.g_eax = fx_;
    });
  }
  // Runs one call and also checks two calling rules: the head of the exception-handler chain at
  // fs:[0] is back to its old value on return, and the result is 8, the size of two four-byte
  // stack arguments.
  void operate(uint32_t phase = 0) {
    uint32_t fs0 = ld32(c.g_fs_base);
    EXPECT_EQ(call_this(CharacterA_OperateTurret, kChar, phase, 0u), 8);
    EXPECT_EQ(ld32(c.g_fs_base), fs0);
  }
  FakeGuestFunction& f(const std::string& name) { return *fakes_.at(name); }
  size_t count(const std::string& name) const {
    const Log& log = call_log();
    return static_cast<size_t>(std::count(log.begin(), log.end(), name));
  }
  // Takes the log from the first occurrence of one name through the next occurrence of the other,
  // both included. If the end name is missing the rest of the log is returned, and if the start
  // name is missing the result is empty, so either case shows up as a mismatch.
  Log slice(const std::string& from, const std::string& to) const {
    const Log& log = call_log();
    auto b = std::find(log.begin(), log.end(), from);
    auto e = std::find(b, log.end(), to);
    return Log(b, e == log.end() ? e : e + 1);
  }

  uint32_t turret_ = kTurret, shot_ = kShot, fx_ = kFx;
  // Keyed by attachment id. The default entry is the mount point; muzzles are absent until a test
  // adds them.
  std::map<uint32_t, Floats> points_{{0x1000002C, {3, 0.5f, 4, 1, 0}}};
  Floats base_{0.0f, 0.5f, 0.0f, 0.0f};
  Floats barrel_{0.2f, 0.5f, 7.0f, 8.0f};
  Floats aim_{0, 0, 10, 0};
  double h_ = 0.0, v_ = 0.0, score_ = 0.0;
  bool sound_active_ = false;
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::map<uint32_t, Floats> set_parts_;
  Floats ray_origin_, ray_dir_;
  std::vector<Floats> shot_at_, velocities_;
  Words typed_words_;
  FakeGuestFunction *damped_, *wrap_, *ray_, *factory_, *motion_, *typed_;
};

// ---- set-up, mounting and dismounting ----

TEST_F(TurretTest, ColourStaticsStartOnceEachAndMissingTurretStops) {
  st32(guest_data::TurretOverlayColourGuard, 2);
  put_floats(guest_data::TurretOverlayColour, {5, 5, 5, 5});
  put_floats(guest_data::TurretOverlayTargetColour, {6, 6, 6, 6});
  turret_ = 0;
  st32(kChar + CO::kControlFlags, 0xF);
  operate(0);
  EXPECT_EQ(call_log(), (Log{"Find"}));
  EXPECT_EQ(ld32(guest_data::TurretOverlayColourGuard), 3u);
  EXPECT_EQ(floats_at(guest_data::TurretOverlayColour, 4), (Floats{1, 1, 1, 0}));
  EXPECT_EQ(floats_at(guest_data::TurretOverlayTargetColour, 4), (Floats{6, 6, 6, 6}));
  EXPECT_EQ(ld32(kChar + CO::kControlFlags), 0xFu);
}

// Phase 3 still performs the steps shared by the phases: control bits 0 and 2 are cleared (0xF
// becomes 0xA) and move flag bit 0 is added (0x10 becomes 0x11). With 0x090000B0 current, the
// animation that firing requests, and event bit 0 set, 0x09000002 is requested.
TEST_F(TurretTest, OtherPhaseRunsTheSetUpWithItsAnimationSwitch) {
  st32(kChar + CO::kControlFlags, 0xF);
  st8(kModel + CharacterModel::kMoveFlags, 0x10);
  st32(kScene + CS::kAnimationId, 0x090000B0);
  st8(kChar + CO::kEventFlags, 1);
  operate(3);
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "Anim"}));
  EXPECT_EQ(f("Anim").call(0).args[0], 0x09000002u);
  EXPECT_EQ(ld32(kChar + CO::kControlFlags), 0xAu);
  EXPECT_EQ(ld8(kModel + CharacterModel::kMoveFlags), 0x11u);
}

// The character's own position and rotation are stored as the entry pose, while the pose sent to
// the scene comes from the mount point and the turret base.
TEST_F(TurretTest, MountingPlacesTheCharacterAndMakesTheTurretCamera) {
  put_floats(kScene + CS::kPosition, {1, 2, 3, 4});
  put_floats(kScene + CS::kRotation, {5, 6, 7, 8});
  base_ = {0.0f, 1.25f, 0.0f, 0.0f};
  barrel_ = {0.4f, 0.0f, 0.0f, 0.0f};
  // Nonzero leftovers show that mounting resets the aiming state, so an earlier session's smoothed
  // input cannot turn the turret.
  put_floats(kChar + TA::kPitchInput, {9, 9, 9, 9});
  operate(1);
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "Anim", "GetPart", "SetPos", "SetVec216", "Camera", "GetPart", "GetPart",
                             "Consume", "Consume", "Groups", "Flag1504", "StopSound"}));
  EXPECT_EQ(floats_at(kChar + WT::kEntryPosition, 4), (Floats{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kChar + WT::kEntryOrientation, 4), (Floats{5, 6, 7, 8}));
  // The pointer is followed after operate() has returned, so this sees the final contents of the
  // vector, not a copy taken at call time as with SetPart.
  EXPECT_EQ(floats_at(f("SetPos").call(0).args[0], 4), (Floats{3, 0.5f, 4, 1}));
  EXPECT_EQ(floats_at(f("SetVec216").call(0).args[0], 4), base_);
  const FakeCall& cam = f("Camera").call(0);
  EXPECT_EQ((Words{cam.args[0], cam.args[1], cam.args[2], cam.args[3], cam.args[4]}),
            (Words{10, 1, kTurretScene, 0, 0}));
  EXPECT_EQ(ldf32(kCam + TC::kYaw), 1.25f);
  // The camera takes a quarter of the barrel pitch: 0.4 x 0.25 = 0.1. Yaw is passed on unscaled.
  EXPECT_EQ(ldf32(kCam + TC::kPitch), 0.1f);
  EXPECT_EQ((Words{f("Consume").call(0).args[0], f("Consume").call(1).args[0]}), (Words{7, 3}));
  const FakeCall& g = f("Groups").call(0);
  EXPECT_EQ((Words{g.ecx, g.args[0], g.args[1]}), (Words{kTurretScene, guest_data::AssetManager, 0}));
  EXPECT_EQ(floats_at(kChar + TA::kPitchInput, 4), (Floats{0, 0, 0, 0}));
}

// With no attachment answering, the failed query leaves the character at the fixed position {0,
// 1.1, 1.4, 0}.
TEST_F(TurretTest, NoMountPointUsesTheDefault) {
  points_.clear();
  operate(1);
  EXPECT_EQ(floats_at(f("SetPos").call(0).args[0], 4), (Floats{0.0f, 1.1f, 1.4f, 0.0f}));
}

// Undoes the mounting: the group mask argument goes from 0 to 3 and the camera is created with
// type 1 instead of 10. Unlike mounting, it asks whether the sound is active before stopping it.
// The overlay is closed before it is released, and its slot is then zeroed so that a later call
// cannot use the old pointer.
TEST_F(TurretTest, DismountingReleasesOverlayAndRadar) {
  st32(kChar + CharacterARadar::kAimMarker, kOverlay);
  put_words(kCam + TC::kVector724, {1, 2, 3, 4});
  sound_active_ = true;
  operate(2);
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "Camera", "Groups", "Flag1504", "SoundActive", "StopSound", "Close",
                             "Release", "Radar"}));
  const FakeCall& cam = f("Camera").call(0);
  EXPECT_EQ((Words{cam.args[0], cam.args[1], cam.args[2], cam.args[3], cam.args[4]}), (Words{1, 2, 0x5A0000, 2, 0}));
  EXPECT_EQ(f("Groups").call(0).args[1], 3u);
  EXPECT_EQ(floats_at(kCam + TC::kVector724, 4), (Floats{0, 0, 0, 0}));
  EXPECT_EQ((Words{f("Flag1504").call(0).args[0], f("Flag1504").call(0).args[1]}), (Words{1, 0}));
  EXPECT_EQ(ld32(kChar + CharacterARadar::kAimMarker), 0u);
  EXPECT_EQ(f("Radar").call(0).args[0], 0xFFFFFFFFu);
  // Nothing to release, a silent list, a closing overlay.
  clear_calls();
  operate(2);
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "Camera", "Groups", "Flag1504", "SoundActive", "Radar"}));
  clear_calls();
  // The first dismount emptied the slot, so it has to be filled again. With node state 4 and word
  // 92 set to 1, Close is skipped but the release still takes place.
  st32(kChar + CharacterARadar::kAimMarker, kOverlay);
  st32(kOverlay + RS::kNodeState, 4);
  st32(kOverlay + RS::kWord92, 1);
  operate(2);
  EXPECT_EQ(count("Close"), 0u);
  EXPECT_EQ(count("Release"), 1u);
}

// ---- aim ray, overlay and radar ----

TEST_F(TurretTest, AimRayFromTheCameraAndOverlayBlend) {
  st32(kChar + CharacterARadar::kAimMarker, kOverlay);
  put_floats(guest_data::TurretOverlayColour, {0.5f, 0.5f, 0.5f, 0.5f});
  struct Case {
    double score;
    Floats target;
  };
  const Case cases[] = {{1.0, {1, 0, 0, 0}}, {0.99, {0, 1, 0, 0}}, {std::nan(""), {0, 1, 0, 0}}};
  for (const Case& k : cases) {
    score_ = k.score;
    // The colour carries over from case to case, so it is read before each call. Each step moves a
    // tenth of the way to the target: red goes 0.5, 0.55, then 0.55 - 0.055 = 0.495.
    Floats colour = floats_at(guest_data::TurretOverlayColour, 4);
    clear_calls();
    operate();
    EXPECT_EQ(floats_at(guest_data::TurretOverlayTargetColour, 4), k.target);
    Floats want;
    for (int i = 0; i < 4; ++i) want.push_back(colour[i] + (k.target[i] - colour[i]) * 0.1f);
    EXPECT_EQ(floats_at(guest_data::TurretOverlayColour, 4), want);
    // The fourth component written to the overlay is fixed at 0.5, although the blended fourth
    // value drifts down from 0.5 to 0.45 in the first step.
    EXPECT_EQ(floats_at(kOverlay + RS::kComponents, 4), (Floats{want[0], want[1], want[2], 0.5f}));
  }
  EXPECT_EQ(ray_origin_, (Floats{1, 2, 3, 1}));
  // The direction is look-at minus position, {1, 2, 13} - {1, 2, 3}, and is passed on without
  // being normalised.
  EXPECT_EQ(ray_dir_, (Floats{0, 0, 10, 0}));
  const FakeCall& r = ray_->call(0);
  EXPECT_EQ((Floats{r.arg_f32(2), r.arg_f32(3)}), (Floats{100.0f, 0.9f}));
  EXPECT_EQ(floats_at(kCam + TC::kFollowA, 4), (Floats{0.25f, 0.31415927f, 0, 0}));
  EXPECT_EQ(floats_at(kOverlay + RS::kX, 2), (Floats{640, 480}));
  EXPECT_EQ(ld32(kOverlay + RS::kPlacement), 3u);
  EXPECT_EQ(ld32(kOverlay + RS::kFlags) & (RS::kFlagHidden | RS::kFlagColoured), RS::kFlagColoured);
  // An existing overlay is refreshed straight after the ray, before the display state is asked
  // for; creation, by contrast, happens after that question.
  EXPECT_EQ(slice("Ray", "Radar"), (Log{"Ray", "Refresh", "Display", "Radar"}));
  EXPECT_EQ(f("Radar").call(0).args[0], 1u);
}

TEST_F(TurretTest, OverlayCreatedHiddenWhenTheDisplayIsWanted) {
  constexpr uint32_t kBlock = 0x540000;
  answers_["Alloc"] = kBlock;
  // The constructor returns a different address from the allocated block, which shows that the
  // later calls and the character's slot use the constructor's result.
  answers_["Ctor"] = kOverlay;
  st32(kTurret + RegisteredObject::kResourceNode, kParams);
  st32(kParams + TP::kResourceKey, 0x01000077);
  st32(kOverlay + RS::kFlags, 0x1);
  operate();
  EXPECT_EQ(slice("Ray", "Radar"), (Log{"Ray", "Display", "Alloc", "Ctor", "BindRes", "Owner", "Refresh", "Radar"}));
  EXPECT_EQ(f("Display").call(0).args[0], 0u);
  EXPECT_EQ((Words{f("Alloc").call(0).args[0], f("Alloc").call(0).args[1]}), (Words{728, 0}));
  EXPECT_EQ(f("Ctor").call(0).ecx, kBlock);
  const FakeCall& b = f("BindRes").call(0);
  EXPECT_EQ((Words{b.ecx, b.args[0], b.args[1], b.args[2]}), (Words{kOverlay, 0x01000077, 0x06000026, 0}));
  EXPECT_EQ(f("Owner").call(0).args[0], kOwner);
  EXPECT_EQ(ld32(kChar + CharacterARadar::kAimMarker), kOverlay);
  // Creation adds 0x48 and keeps the bit that was already set, so the flags are merged rather than
  // replaced.
  EXPECT_EQ(ld32(kOverlay + RS::kFlags), 0x49u);
  EXPECT_EQ(ld32(kOverlay + RS::kColour), 0x3F800000u);
  EXPECT_EQ(f("Radar").call(0).args[0], 1u);
  // A failed allocation leaves the slot empty and the radar still runs.
  clear_calls();
  // The slot has to be empty again, since a filled one would be reused and no allocation
  // attempted.
  st32(kChar + CharacterARadar::kAimMarker, 0);
  answers_["Alloc"] = 0;
  operate();
  EXPECT_EQ(slice("Ray", "Radar"), (Log{"Ray", "Display", "Alloc", "Radar"}));
  EXPECT_EQ(ld32(kChar + CharacterARadar::kAimMarker), 0u);
}

// With the display answering 0 no overlay is allocated, and the radar receives 0xFFFFFFFF, the
// same argument as on dismounting, instead of 1.
TEST_F(TurretTest, DisplayNotWantedReleasesTheRadar) {
  answers_["Display"] = 0;
  operate();
  EXPECT_EQ(slice("Ray", "Radar"), (Log{"Ray", "Display", "Radar"}));
  EXPECT_EQ(f("Radar").call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(count("Alloc"), 0u);
}

// ---- stick aiming ----

TEST_F(TurretTest, StickShapingSmoothingAndPose) {
  h_ = 0.5;
  v_ = -0.5;  // the axis flag is set: not negated
  put_floats(kScene + CS::kPosition, {9, 9, 9, 9});
  st8(kScene + CS::kTransformValid, 1);
  stf32(kChar + TA::kYawInput, 0.5f);    // |0.25| below it: rate 5.0
  stf32(kChar + TA::kPitchInput, 0.25f); // |-0.25| equal: rate 10.0
  operate();
  const FakeCall& dh = damped_->call(0);
  EXPECT_EQ((Floats{dh.arg_f32(0), dh.arg_f32(1), dh.arg_f32(2), dh.arg_f32(3)}), (Floats{0.5f, 0.25f, 5.0f, 0.15f}));
  const FakeCall& dv = damped_->call(1);
  EXPECT_EQ((Floats{dv.arg_f32(0), dv.arg_f32(1), dv.arg_f32(2), dv.arg_f32(3)}), (Floats{0.25f, -0.25f, 10.0f, 0.05f}));
  // Angle steps are the smoothed input times a fixed rate: yaw 0.5 + 0.04 x 0.25 = 0.51 and pitch
  // 0.2 - 0.035 x 0.25 = 0.19125.
  float yaw = 0.04f * 0.25f + 0.5f;
  float pitch = 0.035f * -0.25f + 0.2f;
  EXPECT_EQ(set_parts_[0], (Floats{0.0f, yaw, 0.0f, 0.0f}));
  // Parts 1 and 2 get the same vector: new pitch, the base's yaw, and the last two components
  // exactly as read from the barrel, hence 7 and 8.
  EXPECT_EQ(set_parts_[1], (Floats{pitch, yaw, 7.0f, 8.0f}));
  EXPECT_EQ(set_parts_[2], (Floats{pitch, yaw, 7.0f, 8.0f}));
  EXPECT_EQ(floats_at(kScene + CS::kPosition, 4), (Floats{3, 0.5f, 4, 1}));
  // The valid byte is cleared along with the position write, so a transform computed for the old
  // position does not stay marked as current.
  EXPECT_EQ(ld8(kScene + CS::kTransformValid), 0u);
  EXPECT_EQ(floats_at(f("SetVec216").call(0).args[0], 4), (Floats{0.0f, yaw, 0.0f, 0.0f}));
  EXPECT_EQ(ldf32(kCam + TC::kYaw), yaw);
  EXPECT_EQ(ldf32(kCam + TC::kPitch), pitch * 0.25f);
  EXPECT_EQ(ldf32(kChar + TA::kLastYawInput), 0.25f);
  EXPECT_EQ(count("TurnSound"), 1u);
  EXPECT_EQ(slice("SetPart", "SetVec216"), (Log{"SetPart", "SetPart", "SetPart", "SetVec216"}));
}

TEST_F(TurretTest, AimAnglesAtBothControlWords) {
  // yaw = rate x +1748 + base[1] and pitch = rate x +1744 + barrel[0]: the product stays on the
  // x87 stack and the angle is stored; at 53 bits the product is whole, at 24 bits rounded, which
  // gives different angles. The smoothed inputs are the shaped sticks h x h and -(v x v), stored
  // as floats. Expected bits from a python model of the steps (fractions).
  h_ = 0x1.9291b4p-1;
  v_ = -0x1.a3ddeap-2;
  struct Case {
    uint32_t cw, yaw, pitch;
  };
  // The two rows differ by one unit in the last place for both angles, so the comparison is on
  // bits; a tolerance would hide the difference. Both runs start from the same angles, leaving the
  // control word as the only thing that changes.
  for (Case k : {Case{0x037F, 0x3F06549F, 0x3E46C647}, Case{0x007F, 0x3F06549E, 0x3E46C648}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    operate();
    EXPECT_EQ(bits(set_parts_[1][0]), k.pitch);
    EXPECT_EQ(bits(set_parts_[1][1]), k.yaw);
  }
}

TEST_F(TurretTest, DeadZonesAndAxisFlag) {
  struct Case {
    double h, v;
    uint32_t flag;
    float hs, vs;
  };
  const Case cases[] = {
      {0.05, 0.2, 1, 0.0f, 0.0f},     // both inside their dead zones
      {-0.5, 0.5, 1, -0.25f, 0.25f},  // signed squares
      {0.5, 0.5, 0, 0.25f, -0.25f},   // flag 0 negates the vertical axis
      {-0.1, -0.25, 1, -(0.1f * 0.1f), -0.0625f},  // at the lower bounds: outside the dead zones
  };
  for (const Case& k : cases) {
    clear_calls();
    h_ = k.h;
    v_ = k.v;
    st32(guest_data::TurretAxisFlag, k.flag);
    operate();
    EXPECT_EQ(damped_->call(0).arg_f32(1), k.hs) << k.h;
    EXPECT_EQ(damped_->call(1).arg_f32(1), k.vs) << k.v;
  }
}

// Pitch is held within plus or minus 10 x 0.01 = 0.1. Yaw is held to 0.2 either side of its centre
// 0.1, so 1.0 ends at 0.3 and -1.0 at -0.1. The expected values repeat the float arithmetic
// because exact equality is checked.
TEST_F(TurretTest, PitchAndYawLimits) {
  st32(kTurret + RegisteredObject::kResourceNode, kParams);
  st32(kParams + TP::kPitchLimit, 10);       // 0.1
  st32(kParams + TP::kYawLimit, 20);         // 0.2
  stf32(kParams + TP::kYawCentre, 0.1f);
  barrel_ = {0.3f, 0.0f, 0.0f, 0.0f};
  base_ = {0.0f, 1.0f, 0.0f, 0.0f};
  operate();
  float limit = 10.0f * 0.01f;
  float ylimit = 20.0f * 0.01f;
  EXPECT_EQ(set_parts_[1][0], limit);
  EXPECT_EQ(set_parts_[0][1], ylimit + 0.1f);
  clear_calls();
  barrel_ = {-0.3f, 0.0f, 0.0f, 0.0f};
  base_ = {0.0f, -1.0f, 0.0f, 0.0f};
  operate();
  EXPECT_EQ(set_parts_[1][0], -limit);
  EXPECT_EQ(set_parts_[0][1], -ylimit + 0.1f);
  EXPECT_EQ(wrap_->count(), 1u);
}

// 400 x 0.01 = 4.0 is more than pi, so yaw is neither clamped nor wrapped and 5.0 simply grows to
// 5.01. The running sound is stopped and started again although the input equals the previous one,
// which with limited yaw would let it play on.
TEST_F(TurretTest, UnlimitedYawStopsTheRunningSound) {
  st32(kTurret + RegisteredObject::kResourceNode, kParams);
  st32(kParams + TP::kYawLimit, 400);  // 4.0: no limit
  base_ = {0.0f, 5.0f, 0.0f, 0.0f};
  h_ = 0.5;
  stf32(kChar + TA::kLastYawInput, 0.25f);
  sound_active_ = true;
  operate();
  EXPECT_EQ(wrap_->count(), 0u);
  EXPECT_EQ(set_parts_[0][1], 5.0f + 0.04f * 0.25f);
  EXPECT_EQ(slice("SoundActive", "TurnSound"), (Log{"SoundActive", "StopSound", "SoundActive", "TurnSound"}));
}

TEST_F(TurretTest, TurnSoundWithLimitedYaw) {
  struct Case {
    bool active;
    double h;
    float last;
    bool stop, start;
  };
  // The stick 0.5 gives an input of 0.25. The same input as last time keeps the sound going, the
  // opposite sign stops and restarts it, a centred stick only stops it, and silence with no input
  // makes no sound call.
  const Case cases[] = {
      {true, 0.5, 0.25f, false, false},
      {true, 0.5, -0.25f, true, true},
      {true, 0.0, 0.25f, true, false},
      {false, 0.0, 0.0f, false, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    sound_active_ = k.active;
    h_ = k.h;
    stf32(kChar + TA::kLastYawInput, k.last);
    operate();
    EXPECT_EQ(count("StopSound") == 1, k.stop) << k.h << " " << k.last;
    EXPECT_EQ(count("TurnSound") == 1, k.start) << k.h << " " << k.last;
  }
}

// ---- firing ----

TEST_F(TurretTest, FiringFromBothMuzzlesServingTheBarrel) {
  st32(kTurret + RegisteredObject::kResourceNode, kParams);
  st32(kParams + TP::kResourceKey, 0x01000077);
  stf32(kParams + TP::kShotSpeed, 2.0f);
  stf32(kParams + TP::kShotValue, 0.5f);
  stf32(kParams + TP::kFireInterval, 0.5f);
  stf32(kParams + TP::kShotTimeLimit, 3.0f);
  st32(kParams + TP::kYawLimit, 20);
  stf32(kChar + WT::kFireWait, 0.0f);  // exactly Z fires
  st32(kChar + TA::kPressCount, 4);    // barrel bit 1
  answers_["Pressed"] = 1;
  aim_ = {0, 0, 10, 0};
  points_[0x1000002B] = {0, 0, 6, 1, 1};   // 4 ahead: flight 4 / 2 x 2 = 4, life 3
  // This mask of 3 serves either barrel, and the sideways offset makes the shot direction differ
  // from the first muzzle's.
  points_[0x10000038] = {3, 0, 10, 0, 3};  // 3 to the side: flight 3, life 3 (equal)
  operate();
  // The slice ends at the first Bind, so it covers the sequence for the first muzzle only.
  EXPECT_EQ(slice("Pressed", "Bind"), (Log{"Pressed", "Query", "Factory", "Motion", "Field128", "Attach", "Recoil",
                                           "Anim", "Flash", "Bind"}));
  EXPECT_EQ(shot_at_, (std::vector<Floats>{{0, 0, 6, 1}, {3, 0, 10, 0}}));
  // Velocity is the unit direction from muzzle to aim point times the speed 2. Its fourth
  // component is 0 even for the first muzzle, whose own fourth value is 1.
  EXPECT_EQ(velocities_, (std::vector<Floats>{{0, 0, 2, 0}, {-2, 0, 0, 0}}));
  EXPECT_EQ(ldf32(kShot + TurretShot::kTimeLimit), 3.0f);
  EXPECT_EQ(f("Field128").call(0).arg_f32(0), 0.5f);
  const FakeCall& at = f("Attach").call(0);
  EXPECT_EQ((Words{at.ecx, at.args[0], at.args[1], at.args[2]}), (Words{kShot, 0x01000077, 0x0200009B, 0x040000BE}));
  // The recoil index follows the muzzle, not the barrel bit: 0x1000002B gives 1 and 0x10000038
  // gives 0.
  EXPECT_EQ((Words{f("Recoil").call(0).args[0], f("Recoil").call(1).args[0]}), (Words{1, 0}));
  EXPECT_EQ(f("Recoil").call(0).ecx, kTurret);
  EXPECT_EQ(f("Anim").call(0).args[0], 0x090000B0u);
  // The flash is made at the character's position, which the pose step has just set to the mount point.
  EXPECT_EQ(typed_words_, (Words{0x01000077, 0x040000BB, 0x40400000, 0x3F000000, 0x40800000, 0x3F800000, 0, 0, 0, 0, 0,
                                 0x3F800000}));
  EXPECT_EQ((Words{f("Bind").call(0).args[0], f("Bind").call(0).args[1], f("Bind").call(1).args[1]}),
            (Words{kTurretSerialId, 0x1000002B, 0x10000038}));
  // Flag 0x20 is set when the bind returns 0; with a result of 1 the flags stay as they were.
  EXPECT_EQ(ld32(kFx + SpawnedObject::kFlags), 0x20u);
  // The wait is three times the fire interval, 0.5 x 3 = 1.5, and the two shots together set it
  // once.
  EXPECT_EQ(ldf32(kChar + WT::kFireWait), 1.5f);
  EXPECT_EQ(ld32(kChar + TA::kPressCount), 5u);
}

// No parameter block is attached, so built-in values apply: speed 1, a life of at most 2 and an
// interval of 0.2. The flight time of 1 is the smaller value and becomes the shot's time limit.
TEST_F(TurretTest, ShorterFlightAndMuzzleMasks) {
  answers_["Pressed"] = 1;
  answers_["Bind"] = 1;
  stf32(kChar + WT::kFireWait, -1.0f);
  st32(kChar + TA::kPressCount, 1);        // barrel bit 2
  points_[0x1000002B] = {0, 0, 9, 0, 1};   // serves barrel 0 only
  points_[0x10000038] = {0, 0, 9.5f, 0, 2};  // 0.5 ahead: flight 0.5 / 1 x 2 = 1 < 2
  operate();
  EXPECT_EQ(factory_->count(), 1u);
  EXPECT_EQ(f("Recoil").call(0).args[0], 0u);
  EXPECT_EQ(ldf32(kShot + TurretShot::kTimeLimit), 1.0f);
  EXPECT_EQ(ld32(kFx + SpawnedObject::kFlags), 0u);
  EXPECT_EQ(ld32(kChar + TA::kPressCount), 2u);
  EXPECT_EQ(ldf32(kChar + WT::kFireWait), 0.2f * 3.0f);
}

TEST_F(TurretTest, AimPointCloseToTheMuzzleIsNotNormalised) {
  answers_["Pressed"] = 1;
  stf32(kChar + WT::kFireWait, -1.0f);
  aim_ = {0, 0, 10, 0};
  // The muzzle is about 0.0005 from the aim point, below the minimum length of 0.001, so the raw
  // difference is used as the direction. That avoids dividing by a tiny length; the shot merely
  // starts very slowly.
  points_[0x1000002B] = {0, 0, 10.0005f, 5, 1};
  operate();
  ASSERT_EQ(velocities_.size(), 1u);
  // Written as a subtraction because 10.0005f is itself rounded, so the literal -0.0005f would not
  // match exactly.
  EXPECT_EQ(velocities_[0], (Floats{0, 0, 10.0f - 10.0005f, 0}));
}

// Three outcomes without a successful shot. While the wait is positive the button is not even
// read, so the count stays at 7.
TEST_F(TurretTest, NoPressWhileWaitingAndNoShotKeepsTheWait) {
  answers_["Pressed"] = 1;
  stf32(kChar + WT::kFireWait, 0.25f);
  st32(kChar + TA::kPressCount, 7);
  operate();
  EXPECT_EQ(count("Pressed"), 0u);
  EXPECT_EQ(ld32(kChar + TA::kPressCount), 7u);
  // A press with no muzzle answering: no shot, the wait stays, the barrel still alternates.
  clear_calls();
  stf32(kChar + WT::kFireWait, -2.0f);
  operate();
  // One query for the mount point and one for each of the two muzzles.
  EXPECT_EQ(count("Query"), 3u);
  EXPECT_EQ(factory_->count(), 0u);
  EXPECT_EQ(ldf32(kChar + WT::kFireWait), -2.0f);
  EXPECT_EQ(ld32(kChar + TA::kPressCount), 8u);
  // A failed shot: the next muzzle is still tried.
  clear_calls();
  shot_ = 0;
  // Mask 3 lets both muzzles serve whichever barrel the count has reached, so both creation
  // attempts are made whatever its parity.
  points_[0x1000002B] = {0, 0, 6, 1, 3};
  points_[0x10000038] = {0, 0, 6, 1, 3};
  operate();
  EXPECT_EQ(factory_->count(), 2u);
  // Recoil and the new wait depend on a shot object having been created, so after failures the
  // next press may fire at once.
  EXPECT_EQ(count("Recoil"), 0u);
  EXPECT_EQ(ldf32(kChar + WT::kFireWait), -2.0f);
}

}  // namespace turret_operation_test
