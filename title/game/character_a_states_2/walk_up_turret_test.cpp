/*
 * Runs Character A's walk-up turret routine and its two state handlers on simulated guest memory,
 * with the guest functions they call replaced by recording fakes. A test sets fields of the
 * character, turret, camera and gauge, calls a handler with a phase, then checks the call order,
 * the arguments and the words written back. The routine looks the turret up by serial ID, does a
 * common set-up, then enters, steps or leaves; a step goes by sub-state to the walk-up, the
 * operating part or the dismount wait. The fakes read their answers from fixture members at call
 * time, so a test can change them between runs. Expected numbers rest on the constants SetUp
 * writes, so changing one there shifts results in several tests.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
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

namespace walk_up_turret_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;
using Words = std::vector<uint32_t>;
namespace WT = CharacterAWalkUpTurret;
namespace WP = WalkUpTurretParams;
namespace CO = CharacterObject;
namespace CS = CharacterScene;
namespace TC = TurretCamera;

// Guest addresses for the simulated objects. The gaps must stay larger than the highest field
// offset used in each: the character's fields reach past offset 5000, so it needs more than 0x1000
// bytes, while the camera's end near 1016.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x512000;
constexpr uint32_t kTurret = 0x520000;
constexpr uint32_t kTurretScene = 0x521000;
constexpr uint32_t kParams = 0x522000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCam = 0x531000;
constexpr uint32_t kGauge = 0x532000;
constexpr uint32_t kActive = 0x533000;
constexpr uint32_t kShot = 0x534000;
constexpr uint32_t kFx = 0x535000;
constexpr uint32_t kSmall = 0x536000;
constexpr uint32_t kNode = 0x537000;
constexpr uint32_t kTurretSerialId = 0x0B000042;
// The pitch limit expected when the turret has no tuning record or its record holds 0. The gauge
// checks divide by this value plus 0.1.
constexpr float kDefaultPitchLimit = 0.7853982f;

// One row for a fake that needs no behaviour of its own. The pops value is the number of argument
// bytes the callee takes off the guest stack, 4 per word; 0 leaves the clean-up to the caller,
// even where arguments are passed, as with the camera call.
struct Callee {
  uint32_t addr;
  const char* name;
  uint32_t pops;
};
// Fakes that only answer EAX (0 unless told).
const Callee kPlain[] = {
    {guest_addr::TurnablePartsObject_SetLinkedState, "SetOperated", 4},
    {guest_addr::Character_RequestAnimation, "Anim", 4},
    {guest_addr::Character_ConsumeAction, "Consume", 4},
    {guest_addr::Character_TakeDelayedStickSample, "Stick", 0},
    {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8},
    {guest_addr::CharacterA_TryAction0ToState8Guarded, "Guarded", 4},
    {guest_addr::CameraCreateByType, "Camera", 0},
    {guest_addr::SetProgressFlag, "Progress", 4},
    {guest_addr::Sound_StartAtObject, "Click", 0},
    {guest_addr::Sound_StartOnListAtObject, "TurnSound", 8},
    {guest_addr::SceneObject_SetVector216, "SetVec216", 4},
    {guest_addr::Character_WasActionPressed, "Pressed", 4},
    {guest_addr::Character_SetMotionFromVector, "Motion", 4},
    {guest_addr::Character_SetMotionField128, "Field128", 4},
    {guest_addr::Camera_StartTimedEffectMode2, "Effect", 16},
    {guest_addr::TurnablePartsObject_StartKick, "Kick", 0},
    {guest_addr::Character_RestartAnimation, "Restart", 4},
    {guest_addr::SpawnedObject_BindToObjectById, "Bind", 16},
    {guest_addr::CharacterA_TakeAction3Press, "Action3", 4},
    {guest_addr::ObjectTableCursor_GetEntry, "Cursor", 0},
    {guest_addr::SmallObject_CallMember240, "Node", 4},
};

class WalkUpTest : public GuestTest {
 protected:
  // Builds the state most tests start from: a registered turret already chosen, a camera of the
  // turret type, and the character operating with no shot due. Tests then change just the fields
  // they are about.
  void SetUp() override {
    GuestTest::SetUp();
    c.g_fpu_cw = 0x007F;  // single precision, as the title runs
    // These values belong to the tests and are picked for easy arithmetic, so they need not match
    // what the names suggest. Limits given in whole angle units come out as hundredths, for
    // instance 40 as 0.4.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::Float_318244, 0.5f);
    stf32(guest_data::Float_2F7768, 2.0f);
    // The walk-up compares the squared distance to the mount point with this value. The default
    // mount_ lies 3 and 4 away in x and z, giving about 25, so it counts as reached.
    stf32(guest_data::Float_31C0C4, 30.0f);
    stf32(guest_data::Float_31C0C0, 0.1f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatDegreesToRadians, 0.01f);
    stf32(guest_data::Float_31C0C8, -0.3f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_318B88, -0.2f);
    stf32(guest_data::Float_2F0AA4, 0.25f);
    stf32(guest_data::FloatPi, 3.1415927f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_2FD954, 2.0f);
    stf32(guest_data::Float_2F7758, 1.5f);
    stf32(guest_data::FloatSixTenths, 0.25f);
    stf32(guest_data::Float_2F0790, 2.0f);
    // Four different words, so that a copy into the character's rest words can be told from
    // cleared memory and from a copy in the wrong order.
    put_words(guest_data::Vector_34DCD8, {0x11, 0x22, 0x33, 0x44});
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCam);
    st32(kCam + TC::kType, TC::kTurretType);
    st32(guest_data::GameStateInGameScreen, kGauge);
    // The active character is a separate object from kChar, so the leave test can tell which of
    // the two the restored camera follows.
    st32(guest_data::ActiveCharacter, kActive);
    st32(kActive + CO::kKind, 1);
    st32(guest_data::ActiveCharacterSceneObject, 0x5A0000);
    st32(guest_data::CurrentNodeIndex, 6);
    st32(kChar + CO::kSceneObject, kScene);
    st32(kScene + CS::kModel, kModel);
    st32(kChar + WT::kTurretSerial, kTurretSerialId);
    st32(kTurret + RegisteredObject::kSceneObject, kTurretScene);
    st32(kTurret + RegisteredObject::kSerialId, kTurretSerialId);
    // Starting in the operating sub-state lets the aiming and firing tests run straight away.
    // Tests of the walk-up or the dismount wait overwrite it.
    st32(kChar + WT::kSubState, WT::kSubStateOperating);
    // A positive wait keeps the turret from firing, so the aiming tests see no fire-button query
    // in their call logs. Firing tests set a value below zero.
    stf32(kChar + WT::kFireWait, 1.0f);
    for (const Callee& e : kPlain) {
      std::string name = e.name;
      // The lambda copies the name because the loop's string is gone by the time the fake runs.
      // The answer is looked up on each call, so a test may fill answers_ after SetUp; a name
      // without an entry answers 0.
      fakes_[name] = &fake(e.addr, name).pops(e.pops).does([this, name](GuestContext& g, const FakeCall&) {
        auto it = answers_.find(name);
        g.g_eax = it == answers_.end() ? 0 : it->second;
      });
    }
    // Setting turret_ to 0 plays the case of a serial ID with no registered object.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = turret_; });
    // With mount_ empty the query answers 0 and leaves the caller's record untouched, which sends
    // the routine to its default mount point.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
        [this](GuestContext& g, const FakeCall& k) {
          g.g_eax = mount_.empty() ? 0 : 1;
          for (uint32_t i = 0; i < mount_.size(); ++i) stf32(k.args[1] + 4 * i, mount_[i]);
        });
    // Part 0 is the base, whose element 1 is the yaw; another part number gives the barrel, whose
    // element 0 is the pitch.
    get_part_ = &fake(guest_addr::TurnablePartsObject_GetPartRotation, "GetPart").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          const Floats& v = k.args[1] == 0 ? base_ : barrel_;
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, v[i]);
          g.g_eax = k.args[0];
        });
    // The floats are copied during the call, because the recorded argument is just an address
    // whose contents may change before the check. Nothing is written back to base_ or barrel_, so
    // repeated calls in a test start from the same rotation.
    set_part_ = &fake(guest_addr::TurnablePartsObject_SetPartRotation, "SetPart").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { set_parts_.push_back(floats_at(k.args[1], 4)); });
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { states_.push_back(k.args[0]); });
    // Answers the target angle itself plus approach_off_. At 0 the turn is complete in one call;
    // another value leaves that much heading error.
    approach_ = &fake(guest_addr::ApproachAngle, "Approach").does(
        [this](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(1)) + approach_off_); });
    // Returns the angle unchanged, so tests must use angles that need no wrapping.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(0))); });
    // Writes the fixed vector 1, 2, 3, 4 whatever the inputs are. Seeing it arrive at SetPosition
    // proves that the walk-up moves the character to this function's result.
    vgq_ = &fake(guest_addr::VectorGeometryQueryA, "Towards").does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, static_cast<float>(i + 1));
      g.g_eax = k.args[0];
    });
    set_pos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { positions_.push_back(floats_at(k.args[0], 4)); });
    // Stopping also changes what the activity query answers next. The routine asks once before
    // stopping and again before starting, so a reversed turn can stop the sound and start it anew
    // within one call.
    fake(guest_addr::Sound_StopList, "StopSound").does(
        [this](GuestContext&, const FakeCall&) { sound_active_ = false; });
    fake(guest_addr::SoundList_IsAnyActive, "SoundActive").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = sound_active_ ? 1 : 0; });
    // Axis 0 is the horizontal stick value, another axis the vertical one. Like other float
    // results here, it is returned on the guest's x87 stack, not in EAX.
    axis_ = &fake(guest_addr::Character_GetStickAxis, "Axis").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.fpush(k.args[0] == 0 ? h_ : v_); });
    // Jumps straight to the target in argument 1, so the smoothed turning input equals the shaped
    // stick value after a single call.
    damped_ = &fake(guest_addr::DampedStepTowards, "Damped").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(1))); });
    fake(guest_addr::CameraOwner_GetCurrentCamera, "GetCam").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = ld32(kOwner + CameraOwner::kCurrent); });
    fake(guest_addr::TurnablePartsObject_GetPointPosition, "Muzzle").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, muzzle_[i]);
          g.g_eax = k.args[0];
        });
    // A real rotation, as the firing tests check the resulting direction. The arguments are the
    // output address, the four vector elements and the angle: (0, 0, -1, 0) turned by a becomes
    // (0, sin a, -cos a, 0).
    fake(guest_addr::RotateVectorAboutX, "RotX").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(5), y = k.arg_f32(2), z = k.arg_f32(3);
      stf32(k.args[0], k.arg_f32(1));
      stf32(k.args[0] + 4, static_cast<float>(y * std::cos(a) - z * std::sin(a)));
      stf32(k.args[0] + 8, static_cast<float>(z * std::cos(a) + y * std::sin(a)));
      stf32(k.args[0] + 12, k.arg_f32(4));
      g.g_eax = k.args[0];
    });
    // The same argument layout as the rotation about X. At angle 0 the vector passes through
    // unchanged, which is why the firing tests set the base yaw to 0.
    fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(5), x = k.arg_f32(1), z = k.arg_f32(3);
      stf32(k.args[0], static_cast<float>(x * std::cos(a) + z * std::sin(a)));
      stf32(k.args[0] + 4, k.arg_f32(2));
      stf32(k.args[0] + 8, static_cast<float>(z * std::cos(a) - x * std::sin(a)));
      stf32(k.args[0] + 12, k.arg_f32(4));
      g.g_eax = k.args[0];
    });
    // Keeps the start position while the guest memory behind it is still valid. Setting shot_ to 0
    // plays a factory that could not make the object.
    factory_ = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).does(
        [this](GuestContext& g, const FakeCall& k) {
          shot_at_ = floats_at(k.args[2], 4);
          g.g_eax = shot_;
        });
    // Reads twelve argument words directly from the guest stack, starting just above the return
    // address. The list is cleared first, so it holds the latest call alone.
    typed_ = &fake(guest_addr::CreateTypedObject, "Flash").does([this](GuestContext& g, const FakeCall& k) {
      typed_words_.clear();
      for (uint32_t i = 0; i < 12; ++i) typed_words_.push_back(ld32(k.esp + 4 + 4 * i));
      g.g_eax = fx_;
    });
  }
  // Calls a handler with the character as its object. The tests expect 8 back, the size in bytes
  // of the two argument words phase and param.
  int run(GuestFn fn, uint32_t phase, uint32_t param = 0) { return call_this(fn, kChar, phase, param); }
  // Phase 0 is a step, 1 the entry and 2 the leave; another value runs just the common set-up.
  void operate(uint32_t phase = 0) { EXPECT_EQ(run(CharacterA_OperateWalkUpTurret, phase), 8); }
  // Knows just the fakes made from kPlain. The at() lookup throws for other names, so fakes with
  // their own behaviour are reached through the pointer members below.
  FakeGuestFunction& f(const std::string& name) { return *fakes_.at(name); }
  // Returns the call log without the named entries, keeping the order of the rest. It lets a
  // firing check ignore the aiming calls made in the same step.
  Log log_without(std::initializer_list<std::string> drop) const {
    Log out;
    for (const std::string& s : call_log()) {
      bool keep = true;
      for (const std::string& d : drop) keep = keep && s != d;
      if (keep) out.push_back(s);
    }
    return out;
  }

  // Answers and inputs for the fakes, which read them on each call.
  uint32_t turret_ = kTurret;
  uint32_t shot_ = kShot;
  uint32_t fx_ = kFx;
  Floats mount_{3.0f, 0.5f, 4.0f, 1.0f};
  Floats base_{0.0f, 0.5f, 0.0f, 0.0f};
  Floats barrel_{0.2f, 0.5f, 0.0f, 0.0f};
  Floats muzzle_{10.0f, 2.0f, -4.0f, 1.0f};
  // The stick values are doubles because they are pushed on the x87 stack without first being
  // rounded to float.
  double h_ = 0.0, v_ = 0.0, approach_off_ = 0.0;
  bool sound_active_ = false;
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, FakeGuestFunction*> fakes_;
  // These lists are filled by the fakes and are not part of the call log, so a test that runs
  // several steps must clear them itself besides calling clear_calls().
  std::vector<uint32_t> states_;
  std::vector<Floats> set_parts_, positions_;
  Floats shot_at_;
  Words typed_words_;
  FakeGuestFunction *find_, *query_, *get_part_, *set_part_, *approach_, *wrap_, *vgq_, *set_pos_, *axis_, *damped_,
      *factory_, *typed_;
};

// ---- handlers ----

TEST_F(WalkUpTest, StateHandlerWithTurretForwardsItsPhase) {
  answers_["Stick"] = 0;
  // The dismount wait gives a short log of its own, the guarded action and then the stick, so the
  // check shows that phase 0 reached the operating routine as a step.
  st32(kChar + WT::kSubState, WT::kSubStateDismount);
  EXPECT_EQ(run(CharacterA_WalkUpTurretStateHandler, 0), 8);
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "Guarded", "Stick"}));
}

TEST_F(WalkUpTest, StateHandlerChoosesTheNodesTurretAndEntersIt) {
  // A serial ID of 0 means no turret has been chosen yet, which makes the handler look at the
  // current node, index 6 from SetUp.
  st32(kChar + WT::kTurretSerial, 0);
  answers_["Cursor"] = kSmall;
  answers_["Node"] = kNode;
  st32(kNode + TurretNode::kObject, kTurret);
  EXPECT_EQ(run(CharacterA_WalkUpTurretStateHandler, 0), 8);  // a step call still runs the entry
  Log log = call_log();
  ASSERT_GE(log.size(), 5u);
  // The first lookup checks that the node's object is registered; the second is the operating
  // routine finding the same turret by its ID. The calls after these five belong to the entry.
  EXPECT_EQ((Log{log.begin(), log.begin() + 5}), (Log{"Cursor", "Node", "Find", "Find", "Query"}));
  EXPECT_EQ(f("Cursor").call(0).ecx, guest_data::ObjectTableCursor);
  EXPECT_EQ(f("Node").call(0).ecx, kSmall);
  EXPECT_EQ(f("Node").call(0).args[0], 6u);
  EXPECT_EQ(ld32(kChar + WT::kTurretSerial), kTurretSerialId);
  // The fixture started in sub-state 5, so finding the walk-up here shows that the entry ran
  // although the phase was 0.
  EXPECT_EQ(ld32(kChar + WT::kSubState), WT::kSubStateWalkUp);
  EXPECT_TRUE(states_.empty());
}

TEST_F(WalkUpTest, StateHandlerFallbacks) {
  st32(kChar + WT::kTurretSerial, 0);
  answers_["Cursor"] = kSmall;
  // No node: back to state 1.
  EXPECT_EQ(run(CharacterA_WalkUpTurretStateHandler, 1), 8);
  // Without a node there is no ID to look up, so the state is left before an asset lookup is made.
  EXPECT_EQ(call_log(), (Log{"Cursor", "Node", "SetState"}));
  EXPECT_EQ(states_, (std::vector<uint32_t>{1}));
  // A node without an object: nothing, the next call looks again.
  clear_calls();
  states_.clear();
  answers_["Node"] = kNode;
  EXPECT_EQ(run(CharacterA_WalkUpTurretStateHandler, 0), 8);
  EXPECT_EQ(call_log(), (Log{"Cursor", "Node"}));
  EXPECT_EQ(ld32(kChar + WT::kTurretSerial), 0u);
  // An object that is not registered: its ID stays, the state is left.
  clear_calls();
  st32(kNode + TurretNode::kObject, kTurret);
  // The ID is stored before the lookup fails, so unlike the case above, the next call would not
  // search the node table again.
  turret_ = 0;
  EXPECT_EQ(run(CharacterA_WalkUpTurretStateHandler, 0), 8);
  EXPECT_EQ(call_log(), (Log{"Cursor", "Node", "Find", "SetState"}));
  EXPECT_EQ(states_, (std::vector<uint32_t>{1}));
  EXPECT_EQ(ld32(kChar + WT::kTurretSerial), kTurretSerialId);
}

TEST_F(WalkUpTest, InUseHandlerMarksTheTurretOnEntryAndLeave) {
  struct Case {
    uint32_t phase;
    uint32_t turret;
    std::vector<uint32_t> marks;
  };
  // Entry marks the turret with 1, leave with 0 and a step makes no mark. With no registered
  // turret, entry and leave make no mark either.
  const Case cases[] = {{1, kTurret, {1}}, {2, kTurret, {0}}, {0, kTurret, {}}, {1, 0, {}}, {2, 0, {}}};
  for (const Case& k : cases) {
    clear_calls();
    turret_ = k.turret;
    // Set again for each row because an entry switches to the walk-up, and the step row should
    // take the short dismount path.
    st32(kChar + WT::kSubState, WT::kSubStateDismount);
    EXPECT_EQ(run(CharacterA_WalkUpTurretInUseHandler, k.phase), 8);
    std::vector<uint32_t> marks;
    for (const FakeCall& call : f("SetOperated").calls()) {
      EXPECT_EQ(call.ecx, kTurret);
      marks.push_back(call.args[0]);
    }
    EXPECT_EQ(marks, k.marks) << k.phase << " " << k.turret;
    if (!k.marks.empty()) {
      // The mark comes last, after the operating routine has done its own work for the phase.
      EXPECT_EQ(call_log().back(), "SetOperated");
    }
    EXPECT_EQ(call_log().front(), "Find");
  }
}

// ---- common set-up, entry and leave ----

TEST_F(WalkUpTest, MissingTurretDoesNothing) {
  turret_ = 0;
  // Bit 2 is set because the common set-up clears it. Finding 0x7 unchanged shows that the lookup
  // comes before other writes to the character.
  st32(kChar + CO::kControlFlags, 0x7);
  for (uint32_t phase : {0u, 1u, 2u}) {
    clear_calls();
    operate(phase);
    EXPECT_EQ(call_log(), (Log{"Find"}));
  }
  EXPECT_EQ(ld32(kChar + CO::kControlFlags), 0x7u);
}

TEST_F(WalkUpTest, OtherPhaseRunsOnlyTheSetUp) {
  st32(kChar + CO::kControlFlags, 0x7);
  st16(kModel + CharacterModel::kMoveFlags, 0x100);
  stf32(kModel + CharacterModel::kFloat124, 3.0f);
  // Phase 3 is neither step, entry nor leave, so the effects of the common set-up can be seen
  // alone.
  operate(3);
  EXPECT_EQ(call_log(), (Log{"Find", "Query"}));
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[0], kTurretSerialId);
  EXPECT_EQ(query_->call(0).ecx, kTurretScene);
  EXPECT_EQ(query_->call(0).args[0], 0x1000002Cu);
  // The set-up changes single bits: bit 2 of the control flags is cleared and bit 0 of the move
  // flags is set, while the other bits, such as 0x100, are kept.
  EXPECT_EQ(ld32(kChar + CO::kControlFlags), 0x3u);
  EXPECT_EQ(ld16(kModel + CharacterModel::kMoveFlags), 0x101u);
  EXPECT_EQ(ldf32(kModel + CharacterModel::kFloat124), 0.0f);
  EXPECT_EQ((Words{ld32(kChar + WT::kRestWordsA), ld32(kChar + WT::kRestWordsA + 12)}), (Words{0x11, 0x44}));
}

TEST_F(WalkUpTest, EntrySetsUpTheCameraAndTheWalkUp) {
  barrel_ = {0.4f, 0.0f, 0.0f, 0.0f};
  base_ = {0.0f, 1.25f, 0.0f, 0.0f};
  put_floats(kScene + CS::kPosition, {1, 2, 3, 4});
  put_floats(kScene + CS::kRotation, {5, 6, 7, 8});
  // Non-zero values here make the zeros checked after the entry proof of a write.
  stf32(kChar + WT::kTurnInput, 9.0f);
  st32(kChar + WT::kStepRepeat, 1);
  operate(1);
  // The first two GetPart calls feed the turret camera with the base yaw and the barrel pitch. The
  // third reads the barrel pitch for the target pitch.
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "Anim", "Camera", "GetPart", "GetPart", "Consume", "Consume",
                             "Flag1504", "GetPart", "StopSound", "Anim"}));
  EXPECT_EQ(f("Anim").call(0).args[0], 0x09000002u);
  EXPECT_EQ(f("Anim").call(1).args[0], 0x090000A9u);
  const FakeCall& cam = f("Camera").call(0);
  EXPECT_EQ((Words{cam.args[0], cam.args[1], cam.args[2], cam.args[3], cam.args[4]}),
            (Words{10, 2, kTurretScene, 0, 0}));
  EXPECT_EQ(ldf32(kCam + TC::kYaw), 1.25f);
  // The camera takes a quarter of the barrel's pitch with these constants: 0.4 x 0.25 = 0.1.
  EXPECT_EQ(ldf32(kCam + TC::kPitch), 0.1f);
  EXPECT_EQ((Words{f("Consume").call(0).args[0], f("Consume").call(1).args[0]}), (Words{7, 3}));
  EXPECT_EQ((Words{f("Flag1504").call(0).args[0], f("Flag1504").call(0).args[1]}), (Words{0, 0}));
  EXPECT_EQ(floats_at(kChar + WT::kEntryPosition, 4), (Floats{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kChar + WT::kEntryOrientation, 4), (Floats{5, 6, 7, 8}));
  EXPECT_EQ(ldf32(kChar + WT::kTurnInput), 0.0f);
  // Aiming starts from where the barrel already points, so the turret does not jump when the
  // character takes it over.
  EXPECT_EQ(ldf32(kChar + WT::kTargetPitch), 0.4f);
  EXPECT_EQ(ld32(kChar + WT::kStepRepeat), 0u);
  EXPECT_EQ(ld32(kChar + WT::kSubState), 2u);
  EXPECT_EQ(ldf32(kChar + WT::kWord1764), 0.25f);
  EXPECT_EQ(ldf32(kChar + WT::kWalkUpTime), 180.0f);
  // Another camera type is left alone.
  clear_calls();
  st32(kCam + TC::kType, 3);
  stf32(kCam + TC::kYaw, 7.0f);
  operate(1);
  EXPECT_EQ(ldf32(kCam + TC::kYaw), 7.0f);
  // With a camera of another type the two reads for the camera fall away and the one for the
  // target pitch remains.
  EXPECT_EQ(get_part_->count(), 1u);
}

TEST_F(WalkUpTest, LeaveRestoresThePlayerCameraAndHidesTheGauge) {
  st32(kActive + CO::kKind, 4);
  put_words(kCam + TC::kVector724, {1, 2, 3, 4});
  // The three gauge fields start with the opposite of their expected values, so each check below
  // proves a write.
  st8(kGauge + TurretGauge::kShown, 1);
  st8(kGauge + TurretGauge::kByte581, 0);
  st32(kGauge + TurretGauge::kTurretActive, 1);
  operate(2);
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "Camera", "Flag1504", "StopSound"}));
  const FakeCall& cam = f("Camera").call(0);
  // The camera goes back to the active character's scene object from SetUp, not to kScene, and the
  // fourth argument equals the kind set above.
  EXPECT_EQ((Words{cam.args[0], cam.args[1], cam.args[2], cam.args[3], cam.args[4]}), (Words{1, 2, 0x5A0000, 4, 0}));
  EXPECT_EQ(floats_at(kCam + TC::kVector724, 4), (Floats{0, 0, 0, 0}));
  // The four follow fields lie next to each other, so one read from kFollowA covers A to D.
  EXPECT_EQ(floats_at(kCam + TC::kFollowA, 4), (Floats{20, 30, 0, 0}));
  EXPECT_EQ((Words{f("Flag1504").call(0).args[0], f("Flag1504").call(0).args[1]}), (Words{1, 0}));
  EXPECT_EQ(ld8(kGauge + TurretGauge::kShown), 0u);
  EXPECT_EQ(ld8(kGauge + TurretGauge::kByte581), 1u);
  EXPECT_EQ(ld32(kGauge + TurretGauge::kTurretActive), 0u);
}

// ---- dismount wait and walk-up ----

TEST_F(WalkUpTest, DismountWait) {
  st32(kChar + WT::kSubState, WT::kSubStateDismount);
  // Bit 0 of the event flags marks the dismount animation as finished. The routine then leaves for
  // state 1 without asking for the guarded action or the stick.
  st8(kChar + CO::kEventFlags, 1);
  operate();
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "Consume", "Consume", "SetState"}));
  EXPECT_EQ((Words{ld32(kChar + WT::kRestWordsB), ld32(kChar + WT::kRestWordsB + 12)}), (Words{0x11, 0x44}));
  EXPECT_EQ(states_, (std::vector<uint32_t>{1}));
  // Still playing: state 8 may take over, then the stick leaves.
  st8(kChar + CO::kEventFlags, 0);
  clear_calls();
  states_.clear();
  answers_["Guarded"] = 1;
  operate();
  // Once the guarded action is taken the step ends there. Reading the stick as well could request
  // state 1 on top of the change just made.
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "Guarded"}));
  EXPECT_EQ(f("Guarded").call(0).args[0], 1u);
  clear_calls();
  answers_["Guarded"] = 0;
  answers_["Stick"] = 1;
  operate();
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "Guarded", "Stick", "SetState"}));
  EXPECT_EQ(states_, (std::vector<uint32_t>{1}));
}

TEST_F(WalkUpTest, WalkUpReachingTheMountPointStartsTheMount) {
  st32(kChar + WT::kSubState, WT::kSubStateWalkUp);
  stf32(kChar + WT::kWalkUpTime, 5.0f);
  base_ = {0.0f, 1.0f, 0.0f, 0.0f};
  stf32(kScene + CS::kYaw, 0.25f);
  put_floats(kScene + CS::kPosition, {0, 0, 0, 0});
  put_floats(kChar + WT::kMotionWords, {1, 1, 1, 1});
  st8(kScene + CS::kTransformValid, 1);
  operate();
  // Wrap measures the remaining heading error and runs once the distance test has passed. The
  // position is still set in the step that starts the mount.
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "GetPart", "Approach", "Towards", "Wrap", "Anim", "SetPos"}));
  EXPECT_EQ(ldf32(kChar + WT::kWalkUpTime), 4.0f);
  const FakeCall& a = approach_->call(0);
  // The arguments are the scene object's present yaw, the turret's base yaw as the target, then
  // two fixed values.
  EXPECT_EQ((Floats{a.arg_f32(0), a.arg_f32(1), a.arg_f32(2), a.arg_f32(3)}), (Floats{0.25f, 1.0f, 0.3f, 0.5f}));
  const FakeCall& t = vgq_->call(0);
  EXPECT_EQ(floats_at(t.args[2], 4), mount_);
  EXPECT_EQ(floats_at(t.args[1], 4), (Floats{0, 0, 0, 0}));
  EXPECT_EQ((Floats{t.arg_f32(3), t.arg_f32(4)}), (Floats{4.0f, 2.0f}));
  EXPECT_EQ(f("Anim").call(0).args[0], 0x090001FEu);
  // From the next step on, the character operates the turret.
  EXPECT_EQ(ld32(kChar + WT::kSubState), 5u);
  EXPECT_EQ(positions_, (std::vector<Floats>{{1, 2, 3, 4}}));
  // The approached yaw is written straight into the scene object, and the transform's valid byte
  // goes to 0 in the same step.
  EXPECT_EQ(ldf32(kScene + CS::kYaw), 1.0f);
  EXPECT_EQ(ld8(kScene + CS::kTransformValid), 0u);
  EXPECT_EQ(floats_at(kChar + WT::kMotionWords, 4), (Floats{0, 0, 0, 0}));
}

TEST_F(WalkUpTest, WalkUpStillFarOrTurnedGoesOn) {
  st32(kChar + WT::kSubState, WT::kSubStateWalkUp);
  stf32(kChar + WT::kWalkUpTime, 5.0f);
  stf32(guest_data::Float_31C0C4, 25.0f);  // 3^2 + 4^2 is not below it
  operate();
  // No Wrap entry: at exactly 25 the distance test fails, as it needs a smaller value, and the
  // heading is not looked at.
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "GetPart", "Approach", "Towards", "SetPos"}));
  EXPECT_EQ(ld32(kChar + WT::kSubState), 2u);
  // Close enough but not yet facing the turret's heading.
  clear_calls();
  stf32(guest_data::Float_31C0C4, 25.5f);
  // The approach ends 0.2 short of the base yaw 0.5, at 0.3, so the heading error is 0.2 and the
  // mount has to wait for a later step.
  approach_off_ = -0.2;
  operate();
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "GetPart", "Approach", "Towards", "Wrap", "SetPos"}));
  EXPECT_EQ(ld32(kChar + WT::kSubState), 2u);
}

TEST_F(WalkUpTest, WalkUpTimeRunOutLeaves) {
  st32(kChar + WT::kSubState, WT::kSubStateWalkUp);
  // NaN must leave too, so the walk-up may go on only while the time compares greater than zero.
  // Turning the test into "leave when not above zero" by writing time <= 0 would let NaN walk on
  // for ever.
  for (float t : {0.0f, -1.0f, std::nanf("")}) {
    clear_calls();
    states_.clear();
    stf32(kChar + WT::kWalkUpTime, t);
    operate();
    EXPECT_EQ(call_log(), (Log{"Find", "Query", "Consume", "SetState"}));
    EXPECT_EQ(f("Consume").call(0).args[0], 3u);
    EXPECT_EQ(states_, (std::vector<uint32_t>{1}));
  }
}

TEST_F(WalkUpTest, NoMountPointAnswerUsesTheDefault) {
  // An empty mount_ makes the query answer 0, so the position can come from the routine's default
  // alone.
  mount_.clear();
  operate();
  EXPECT_EQ(positions_, (std::vector<Floats>{{0.0f, 1.1f, 1.4f, 0.0f}}));
}

// ---- operating: aiming ----

TEST_F(WalkUpTest, AimStepsThePitchTurnsAndFeedsGaugeAndCamera) {
  h_ = 0.5;
  v_ = 0.8;
  stf32(kChar + WT::kTargetPitch, 0.2f);
  operate();
  EXPECT_EQ(call_log(), (Log{"Find", "Query", "Progress", "GetPart", "GetPart", "Axis", "Axis", "Click", "Damped",
                             "Wrap", "Wrap", "SoundActive", "SoundActive", "TurnSound", "SetPart", "SetPart",
                             "SetPos", "SetVec216", "GetCam", "Action3"}));
  EXPECT_EQ(f("Progress").call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(f("Progress").call(0).args[0], 0x44000175u);
  EXPECT_EQ((Words{f("Click").call(0).args[0], f("Click").call(0).args[1]}), (Words{0x1AF002B4, kScene}));
  // The first step after the stick has rested sets the long delay of 10; a repeated step sets 2.
  EXPECT_EQ(ldf32(kChar + WT::kStepDelay), 10.0f);
  EXPECT_EQ(ld32(kChar + WT::kStepRepeat), 1u);
  const FakeCall& d = damped_->call(0);
  EXPECT_EQ((Floats{d.arg_f32(1), d.arg_f32(2), d.arg_f32(3)}), (Floats{0.5f, 6.0f, 0.1f}));
  // The stick moves the target from 0.2 to 0.45 in one step. The yaw turns by the default rate
  // 0.035 times the input 0.5, to 0.5175. The barrel covers half of its remaining way, 0.2 + 0.5 x
  // 0.25 = 0.325. The sums keep the routine's order of operations, because the results are
  // compared exactly.
  float tp = 0.2f + 0.25f;
  float yaw = 0.5f + 0.035f * 0.5f;
  float b0 = 0.2f + 0.5f * (tp - 0.2f);
  EXPECT_EQ(ldf32(kChar + WT::kTargetPitch), tp);
  // The base takes the yaw alone, while the barrel takes its pitch and the same yaw, so the two
  // parts stay aligned.
  EXPECT_EQ(set_parts_, (std::vector<Floats>{{0.0f, yaw, 0.0f, 0.0f}, {b0, yaw, 0.0f, 0.0f}}));
  EXPECT_EQ((Words{set_part_->call(0).args[0], set_part_->call(1).args[0]}), (Words{0, 1}));
  EXPECT_EQ(set_part_->call(0).ecx, kTurret);
  EXPECT_EQ(f("TurnSound").call(0).ecx, kChar + WT::kTurnSound);
  EXPECT_EQ((Words{f("TurnSound").call(0).args[0], f("TurnSound").call(0).args[1]}), (Words{0x1AF002B5, kScene}));
  // The gauge maps the range from -0.1 up to the pitch limit onto 0 to 1; here 0.55 / 0.885 gives
  // about 0.62.
  EXPECT_EQ(ldf32(kGauge + TurretGauge::kValue), (tp + 0.1f) / (kDefaultPitchLimit + 0.1f));
  EXPECT_EQ((Words{ld8(kGauge + TurretGauge::kShown), ld8(kGauge + TurretGauge::kByte581),
                   ld32(kGauge + TurretGauge::kTurretActive)}),
            (Words{1, 1, 1}));
  EXPECT_EQ(positions_, (std::vector<Floats>{mount_}));
  // The character turns with the turret, using the new yaw and no pitch.
  EXPECT_EQ(floats_at(f("SetVec216").call(0).args[0], 4), (Floats{0.0f, yaw, 0.0f, 0.0f}));
  EXPECT_EQ(ldf32(kCam + TC::kYaw), yaw);
  // The camera follows the target pitch, 0.45 x 0.25, not the barrel's 0.325 that still lags
  // behind.
  EXPECT_EQ(ldf32(kCam + TC::kPitch), tp * 0.25f);
  EXPECT_EQ(ldf32(kChar + WT::kLastTurnInput), 0.5f);
  EXPECT_EQ(ldf32(kChar + WT::kTurnInput), 0.5f);
}

TEST_F(WalkUpTest, YawAtBothControlWords) {
  // yaw = base[1] + rate x +1748: the product stays on the x87 stack, whole at 53 bits and rounded
  // at 24, and only the yaw is stored. Expected bits from a python model of the steps (fractions).
  h_ = 0x1.73b306p-1;
  struct Case {
    uint32_t cw, yaw;
  };
  // The two yaws differ in their last bit alone, so the comparison is made on the bits. Rounding
  // the product to float early would give the second result for both control words.
  for (Case k : {Case{0x037F, 0x3F068137u}, Case{0x007F, 0x3F068136u}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    set_parts_.clear();
    operate();
    ASSERT_EQ(set_parts_.size(), 2u);
    EXPECT_EQ(bits(set_parts_[0][1]), k.yaw);
  }
}

TEST_F(WalkUpTest, HorizontalDeadZoneAndCameraType) {
  // A deflection of 0.25 still counts as rest, so the damping aims at 0. The 0.5 used in other
  // tests passes through unchanged.
  h_ = 0.25;
  st32(kCam + TC::kType, 1);
  stf32(kCam + TC::kYaw, 9.0f);
  operate();
  EXPECT_EQ(damped_->call(0).arg_f32(1), 0.0f);
  EXPECT_EQ(ldf32(kChar + WT::kLastTurnInput), 0.0f);
  EXPECT_EQ(ldf32(kCam + TC::kYaw), 9.0f);
}

TEST_F(WalkUpTest, PitchStepsRepeatDelayAndBounds) {
  struct Case {
    float delay;
    uint32_t repeat;
    double v;
    float target;
    float want_target, want_delay;
    uint32_t want_repeat;
    size_t clicks;
  };
  const float up_clamped = kDefaultPitchLimit;
  // The repeat flag and the click follow a step really made, not the stick being pushed: at a
  // bound the stick is at full deflection, yet both stay at 0. With these constants the low end
  // has two values: a downward step is refused at -0.2, while one that overshoots is set to -0.1,
  // as 0 - 0.25 shows.
  const Case cases[] = {
      {3.0f, 1, 1.0, 0.3f, 0.3f, 2.0f, 1, 0},            // delay runs, input not read
      {0.0f, 1, 0.4, 0.3f, 0.3f, 0.0f, 0, 0},            // at rest resets the repeat
      {0.0f, 0, -1.0, 0.0f, -0.1f, 10.0f, 1, 1},         // below the lowest pitch: -0.1
      {0.0f, 1, -1.0, 0.3f, 0.3f - 0.25f, 2.0f, 1, 1},          // repeated step
      {0.0f, 0, -1.0, -0.2f, -0.2f, 0.0f, 0, 0},         // exactly at the lowest: no step
      {0.0f, 0, 1.0, kDefaultPitchLimit, kDefaultPitchLimit, 0.0f, 0, 0},  // exactly at the limit
      {0.0f, 0, 1.0, 0.7f, up_clamped, 10.0f, 1, 1},     // overshoot clamped to the limit
  };
  for (const Case& k : cases) {
    clear_calls();
    stf32(kChar + WT::kStepDelay, k.delay);
    st32(kChar + WT::kStepRepeat, k.repeat);
    stf32(kChar + WT::kTargetPitch, k.target);
    v_ = k.v;
    operate();
    EXPECT_EQ(ldf32(kChar + WT::kTargetPitch), k.want_target) << k.target << " " << k.v;
    EXPECT_EQ(ldf32(kChar + WT::kStepDelay), k.want_delay) << k.target << " " << k.v;
    EXPECT_EQ(ld32(kChar + WT::kStepRepeat), k.want_repeat) << k.target << " " << k.v;
    EXPECT_EQ(f("Click").count(), k.clicks) << k.target << " " << k.v;
  }
}

TEST_F(WalkUpTest, ParametersFromTheTuningRecordWithChecks) {
  st32(kTurret + RegisteredObject::kResourceNode, kParams);
  st32(kParams + WP::kPitchLimit, 40);       // 0.4
  st32(kParams + WP::kYawLimit, 10);         // 0.1
  stf32(kParams + WP::kYawRate, 0.0005f);    // below the lowest accepted: default
  stf32(kParams + WP::kYawCentre, -0.5f);    // taken unchecked
  h_ = 1.0;
  stf32(kChar + WT::kTargetPitch, 0.6f);     // above the limit: clamped to 0.4
  operate();
  float tp = 40.0f * 0.01f;
  EXPECT_EQ(ldf32(kChar + WT::kTargetPitch), tp);
  // With the target at the limit the gauge reads exactly full.
  EXPECT_EQ(ldf32(kGauge + TurretGauge::kValue), (tp + 0.1f) / (tp + 0.1f));
  // yaw = 0.5 + 0.035; wrapped about the centre -0.5 it is 1.035, limited to 0.1: -0.4.
  float yaw = -0.5f + 10.0f * 0.01f;
  EXPECT_EQ(set_parts_.at(0).at(1), yaw);
  // Zero limits take the defaults; a yaw limit at pi leaves the yaw free.
  clear_calls();
  set_parts_.clear();
  st32(kParams + WP::kPitchLimit, 0);
  st32(kParams + WP::kYawLimit, 400);  // 4.0
  stf32(kChar + WT::kTargetPitch, 0.6f);
  operate();
  // The default limit of about 0.785 lies above 0.6, so the target is kept, where the record's 0.4
  // had cut it.
  EXPECT_EQ(ldf32(kChar + WT::kTargetPitch), 0.6f);
  EXPECT_EQ(set_parts_.at(0).at(1), 0.5f + 0.035f * 1.0f);
  // A limited yaw is wrapped a second time, about the centre. A free yaw skips that step, so one
  // Wrap call remains.
  EXPECT_EQ(wrap_->count(), 1u);
}

TEST_F(WalkUpTest, YawLimitBothSides) {
  st32(kTurret + RegisteredObject::kResourceNode, kParams);
  st32(kParams + WP::kYawLimit, 10);
  // With the stick at rest and the centre not set, the yaw of -0.5 lies beyond the lower limit and
  // is brought to -0.1. The test before covers the upper side.
  base_ = {0.0f, -0.5f, 0.0f, 0.0f};
  operate();
  EXPECT_EQ(set_parts_.at(0).at(1), -(10.0f * 0.01f));
  EXPECT_EQ(set_parts_.at(1).at(1), -(10.0f * 0.01f));
}

TEST_F(WalkUpTest, TurningSound) {
  struct Case {
    bool active;
    double h;
    float last;
    bool stop, start;
  };
  // A running sound is stopped when the input is zero or its sign differs from the last step's. A
  // sound is started when none is running and the input is not zero.
  const Case cases[] = {
      {true, 0.5, 0.5f, false, false},   // keeps running
      {true, 0.5, -0.5f, true, true},    // reversal: stopped and started anew
      {true, -0.5, 0.5f, true, true},
      {true, 0.0, 0.5f, true, false},    // input gone
      {false, 0.0, 0.0f, false, false},
      {false, -0.5, 0.0f, false, true},
  };
  for (const Case& k : cases) {
    clear_calls();
    sound_active_ = k.active;
    h_ = k.h;
    // Written for each row, as the step stores its own input here at the end.
    stf32(kChar + WT::kLastTurnInput, k.last);
    operate();
    Log log = call_log();
    bool stopped = std::count(log.begin(), log.end(), "StopSound") == 1;
    bool started = std::count(log.begin(), log.end(), "TurnSound") == 1;
    EXPECT_EQ(stopped, k.stop) << k.h << " " << k.last;
    EXPECT_EQ(started, k.start) << k.h << " " << k.last;
  }
}

// ---- operating: firing and the dismount request ----

TEST_F(WalkUpTest, FiringMakesTheShotAndItsEffects) {
  st32(kTurret + RegisteredObject::kResourceNode, kParams);
  st32(kParams + WP::kPitchLimit, 40);    // 0.4
  stf32(kParams + WP::kShotSpeed, 2.0f);
  stf32(kParams + WP::kShotValue, 0.0f);  // default 0.7
  stf32(kParams + WP::kFireInterval, 3.0f);
  stf32(kParams + WP::kShotTimeLimit, 5.0f);
  base_ = {0.0f, 0.0f, 0.0f, 0.0f};
  stf32(kChar + WT::kTargetPitch, 0.4f);
  // Firing needs a wait below zero; NoShotWhileWaitingOrWithoutFactoryObject covers exactly zero.
  stf32(kChar + WT::kFireWait, -0.5f);
  answers_["Pressed"] = 1;
  // Both buttons are down, so the shot and the dismount request happen in one step, the shot
  // first.
  answers_["Action3"] = 1;
  put_floats(kScene + CS::kPosition, {7, 8, 9, 1});
  st32(kFx + SpawnedObject::kFlags, 0x1);
  operate();
  // The dropped names are the aiming calls checked elsewhere. GetCam stays twice: once for aiming
  // the camera and once for the firing effect.
  EXPECT_EQ(log_without({"Find", "Query", "Progress", "GetPart", "Axis", "Damped", "Wrap", "SoundActive", "SetPart",
                         "SetPos", "SetVec216"}),
            (Log{"GetCam", "Pressed", "Muzzle", "RotX", "RotY", "Factory", "Motion", "Field128", "GetCam", "Effect",
                 "Kick", "Restart", "Flash", "Bind", "Action3", "Anim"}));
  EXPECT_EQ(f("Pressed").call(0).args[0], 4u);
  // tp is clamped to the limit 40 x 0.01; e = tp + 0.1 is the elevation; yaw 0.
  double a = 40.0f * 0.01f + 0.1f;
  Floats d{0.0f, static_cast<float>(std::sin(a)), static_cast<float>(-std::cos(a)), 0.0f};
  Floats q;
  // The shot starts two units ahead of the muzzle along its direction, at about (10, 2.96, -5.76).
  // The direction's fourth element is 0, which keeps the muzzle's 1.
  for (int i = 0; i < 4; ++i) q.push_back(muzzle_[i] + d[i] * 2.0f);
  EXPECT_EQ(shot_at_, q);
  const FakeCall& fac = factory_->call(0);
  EXPECT_EQ((Words{fac.ecx, fac.args[0], fac.args[1], fac.args[3], fac.args[4]}),
            (Words{kChar, 0x4100004C, 0x41000001, 0, 0}));
  // speed = 2 x (1.5 x 0.4 / 0.4) + 0.25 x 2 = 3.5.
  Floats v;
  for (int i = 0; i < 4; ++i) v.push_back(d[i] * 3.5f);
  EXPECT_EQ(floats_at(f("Motion").call(0).args[0], 4), v);
  EXPECT_EQ(f("Motion").call(0).ecx, kShot);
  EXPECT_EQ(f("Field128").call(0).arg_f32(0), 0.7f);
  EXPECT_EQ(ldf32(kShot + TurretShot::kTimeLimit), 5.0f);
  // The new wait is twice the record's interval of 3.0 with these constants.
  EXPECT_EQ(ldf32(kChar + WT::kFireWait), 6.0f);
  const FakeCall& fx = f("Effect").call(0);
  EXPECT_EQ(fx.ecx, kCam);
  EXPECT_EQ((Floats{fx.arg_f32(0), fx.arg_f32(1), fx.arg_f32(2), fx.arg_f32(3)}),
            (Floats{0.15f, 1.0f, 20.0f, 3.1415927f}));
  EXPECT_EQ(f("Kick").call(0).ecx, kTurret);
  EXPECT_EQ(f("Restart").call(0).args[0], 0x090000B0u);
  // Words three to six are the bits of 7, 8, 9 and 1, the character's scene position set above.
  // The flash is made there and then bound to the turret by its serial ID.
  EXPECT_EQ(typed_words_, (Words{0x0100006B, 0x040000BB, 0x40E00000, 0x41000000, 0x41100000, 0x3F800000, 0, 0, 0, 0, 0,
                                 0x3F800000}));
  const FakeCall& bind = f("Bind").call(0);
  EXPECT_EQ((Words{bind.ecx, bind.args[0], bind.args[1], bind.args[2], bind.args[3]}),
            (Words{kFx, kTurretSerialId, 0x1000002B, 0, 0}));
  // Bind answered 0, so bit 0x20 is added while bit 0 is kept.
  // LevelShotWhenElevationIsNotAboveZero shows that a successful bind leaves the flags alone.
  EXPECT_EQ(ld32(kFx + SpawnedObject::kFlags), 0x21u);
  EXPECT_EQ(f("Anim").call(0).args[0], 0x09000200u);
  EXPECT_EQ(ld32(kChar + WT::kSubState), 1u);
}

TEST_F(WalkUpTest, LevelShotWhenElevationIsNotAboveZero) {
  stf32(kChar + WT::kTargetPitch, -0.1f);  // e = 0
  stf32(kChar + WT::kFireWait, -1.0f);
  answers_["Pressed"] = 1;
  answers_["Bind"] = 1;
  base_ = {0.0f, 0.0f, 0.0f, 0.0f};
  st32(kFx + SpawnedObject::kFlags, 0x1);
  operate();
  // The target -0.1 plus 0.1 gives elevation 0, so the direction stays (0, 0, -1). The offset of 2
  // is the same as in the test above although the shot speed differs, so it does not depend on the
  // speed.
  Floats q{muzzle_[0], muzzle_[1], muzzle_[2] - 2.0f, muzzle_[3]};
  EXPECT_EQ(shot_at_, q);
  // speed = 0.8 x (1.5 x (-0.1 / limit)) + 0.25 x 0.8: the negative pitch lowers it.
  float speed = 0.8f * (1.5f * (-0.1f / kDefaultPitchLimit)) + 0.25f * 0.8f;
  EXPECT_EQ(floats_at(f("Motion").call(0).args[0], 4), (Floats{0.0f, 0.0f, -speed, 0.0f}));
  EXPECT_EQ(ld32(kFx + SpawnedObject::kFlags), 0x1u);  // bound
}

TEST_F(WalkUpTest, NoShotWhileWaitingOrWithoutFactoryObject) {
  answers_["Pressed"] = 1;
  stf32(kChar + WT::kFireWait, 0.0f);  // exactly zero still waits
  operate();
  EXPECT_EQ(f("Pressed").count(), 0u);
  EXPECT_EQ(factory_->count(), 0u);
  clear_calls();
  stf32(kChar + WT::kFireWait, -1.0f);
  shot_ = 0;
  operate();
  EXPECT_EQ(factory_->count(), 1u);
  EXPECT_EQ(f("Effect").count(), 0u);
  EXPECT_EQ(f("Kick").count(), 0u);
  EXPECT_EQ(typed_->count(), 0u);
  // A failed shot does not restart the wait, so a later press can try again at once. The dismount
  // button is still asked about in the same step.
  EXPECT_EQ(ldf32(kChar + WT::kFireWait), -1.0f);
  EXPECT_EQ(call_log().back(), "Action3");
  // Not pressed.
  clear_calls();
  shot_ = kShot;
  answers_["Pressed"] = 0;
  operate();
  EXPECT_EQ(factory_->count(), 0u);
}

TEST_F(WalkUpTest, AnyOtherSubStateOperatesAndSwitchesToTheOperatingAnimation) {
  st32(kChar + WT::kSubState, 0);
  // This is the animation restarted by a shot. With the event flag set as well, it has played out
  // and the operating animation takes over.
  st32(kScene + CS::kAnimationId, 0x090000B0);
  st8(kChar + CO::kEventFlags, 1);
  operate();
  EXPECT_EQ(f("Anim").call(0).args[0], 0x090001FFu);
  EXPECT_EQ(f("Progress").count(), 1u);
  clear_calls();
  // The event flag is still set from above, so the different animation ID alone prevents the
  // switch.
  st32(kScene + CS::kAnimationId, 0x09000002);
  operate();
  EXPECT_EQ(f("Anim").count(), 0u);
}

}  // namespace walk_up_turret_test
