/*
 * Checks CharacterA_CameraLookState through its enter, step and leave phases on hand-built guest
 * objects. SetUp links the objects and gives the fakes answers that let a step run to its end, and
 * a test then changes the answers or fields for the exit or branch it wants. The two rotations and
 * the two setters are working fakes that write guest memory, so the placement is checked by its
 * numbers and the rest by call order and arguments. Calls pile up over several runs in a test
 * unless they are cleared.
 */
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace camera_look_state_test {

// The objects lie 0x10000 apart, which leaves room for their fields without overlap.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kCamera = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kModelItem = 0x540000;
constexpr uint32_t kMarker = 0x550000;
constexpr uint32_t kActive = 0x560000;
constexpr uint32_t kActiveScene = 0x570000;

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace CM = CameraModeState;
using Floats = std::vector<float>;
using Log = std::vector<std::string>;
using States = std::vector<uint32_t>;

// Recorded arguments are raw 32-bit words. Copying the bytes keeps the bit pattern, where a cast
// would convert the number.
float f32_of(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// Shares one set of objects and fakes; by default the look camera is current and is not placing.
class CameraLookStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Halves the smoothed speed on each step, so 3 becomes 1.5.
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::Float_2F7760, 3.0f);
    st32(kChar + CA::kSceneObject, kScene);
    st32(guest_data::ActiveCharacter, kActive);
    st32(guest_data::ActiveCharacterSceneObject, kActiveScene);
    // A recognisable value that must turn up as the fourth argument when the previous camera is
    // created again.
    st32(kActive + CA::kKind, 6);
    st32(kCamera + CM::kType, 3);
    stf32(kCamera + CM::kAngle, 0.75f);
    // The number is the size in bytes of the arguments the callee removes, 4 for each. It is 0 for
    // those without stack arguments and for CreateCamera, whose caller cleans up.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {guest_addr::Character_ScreenOverlayStep, "Overlay", 12},
             {guest_addr::CameraCreateByType, "CreateCamera", 0},
             {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8},
             {guest_addr::Character_RequestAnimation, "Request", 4},
             {guest_addr::Character_CheckState5Trigger, "State5", 4},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
             {guest_addr::CharacterA_TestPoint10000010, "Point", 4},
             {guest_addr::CharacterA_SelectEntry040001A2, "EntryA2", 4},
             {guest_addr::CharacterA_ModeSubObjectSlot3, "Slot3", 4},
             {guest_addr::CharacterA_SelectEntry040001AC, "EntryAC", 4},
             {guest_addr::CameraOwner_GetCurrentCamera, "Camera", 0},
             {guest_addr::SceneObject_GetFirstAttachment, "First", 0},
             {guest_addr::Object_GetFirstModelAttachment, "ModelItem", 0},
             {guest_addr::SceneObject_FindAttachmentByKey, "Marker", 4},
             {guest_addr::Camera_SwitchToLinked, "Linked", 4},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    f("Camera").returns(kCamera);
    // Point and EntryA2 answer 1 so that an ordinary step passes the point test and skips the
    // second entry. The remaining defaults of 0 keep the early exits off.
    f("Point").returns(1);
    f("First").returns(kItem);
    f("ModelItem").returns(kModelItem);
    f("Marker").returns(kMarker);
    f("EntryA2").returns(1);
    // The pitch is returned on the x87 stack, not in eax, so this fake is set up apart from the
    // table.
    pitch_ = &fake(guest_addr::Camera_ViewArcSinAngle, "Pitch").returns_st0(0.0);
    // The real turns, so the placement can be checked by value.
    fake(guest_addr::RotateVectorAboutX, "RotX").does([](GuestContext& g, const FakeCall& k) {
      float y = f32_of(k.args[2]), z = f32_of(k.args[3]), a = f32_of(k.args[5]);
      stf32(k.args[0] + Vec4::kX, f32_of(k.args[1]));
      stf32(k.args[0] + Vec4::kY, y * std::cos(a) - z * std::sin(a));
      stf32(k.args[0] + Vec4::kZ, z * std::cos(a) + y * std::sin(a));
      stf32(k.args[0] + Vec4::kW, f32_of(k.args[4]));
      g.g_eax = k.args[0];
    });
    // With the angle at pi/2, x becomes z and z becomes -x, so a z of -0.5 moves into x.
    fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext& g, const FakeCall& k) {
      float x = f32_of(k.args[1]), z = f32_of(k.args[3]), a = f32_of(k.args[5]);
      stf32(k.args[0] + Vec4::kX, x * std::cos(a) + z * std::sin(a));
      stf32(k.args[0] + Vec4::kY, f32_of(k.args[2]));
      stf32(k.args[0] + Vec4::kZ, z * std::cos(a) - x * std::sin(a));
      stf32(k.args[0] + Vec4::kW, f32_of(k.args[4]));
      g.g_eax = k.args[0];
    });
    fake(guest_addr::SceneObject_SetVector216, "SetRot").pops(4).does(
        [](GuestContext& g, const FakeCall& k) {
          // Copied during the call because the argument points to a temporary of the caller, which
          // is gone once the caller returns.
          guest_copy(g.g_ecx + CS::kOrientation, k.args[0], Vec4::kSize);
        });
    // Writes the position in the same way, so the tests can read the result from the attachment.
    fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does(
        [](GuestContext& g, const FakeCall& k) {
          guest_copy(g.g_ecx + CS::kPosition, k.args[0], Vec4::kSize);
        });
  }
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // The state has two arguments, so it must release 8 bytes. The parameter matters on entry only.
  void run(uint32_t phase, uint32_t param = 0) {
    EXPECT_EQ(call_this(CharacterA_CameraLookState, kChar, phase, param), 8);
  }
  // Collects the requested states since SetState was last cleared.
  States states() {
    States s;
    for (size_t i = 0; i < f("SetState").count(); ++i) s.push_back(f("SetState").call(i).args[0]);
    return s;
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  FakeGuestFunction* pitch_;
};

TEST_F(CameraLookStateTest, EnterKeepsTheReturnState) {
  // A nonzero start value shows that entering resets the sub-phase.
  st32(kChar + CA::kSubPhase, 4);
  run(1, 7);
  EXPECT_EQ(call_log(), (Log{"Overlay", "CreateCamera", "Flag1504", "Request"}));
  EXPECT_EQ(ld32(kChar + CA::kQueuedState), 7u);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 0u);
  EXPECT_EQ(f("Overlay").call(0).args[0], 0u);
  const FakeCall& k = f("CreateCamera").call(0);
  // Type 3, then 2, the active character's scene object, 0 and 1. Leaving passes the character's
  // kind and 0 in the last two places instead.
  EXPECT_EQ((std::vector<uint32_t>{k.args[0], k.args[1], k.args[2], k.args[3], k.args[4]}),
            (std::vector<uint32_t>{3, 2, kActiveScene, 0, 1}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000002u);
}

TEST_F(CameraLookStateTest, FailedPointTestReturnsToTheEnterParam) {
  // Entering with 0 makes the return state differ from the 1 that the other exits ask for.
  run(1, 0);
  f("Point").returns(0);
  // A bit unrelated to showing is set first, so the result 0x41 proves that it is kept.
  st8(kItem + CS::kDisplayFlags, 0x40);
  st8(kItem + CS::kTransformCurrent, 1);
  stf32(kChar + CA::kSmoothSpeed, 3.0f);
  run(0);
  EXPECT_EQ(states(), (States{0}));
  EXPECT_EQ(ld8(kItem + CS::kDisplayFlags), 0x41u);
  EXPECT_EQ(ld8(kItem + CS::kTransformCurrent), 0u);
  EXPECT_EQ(ldf32(kChar + CA::kSmoothSpeed), 1.5f);
  EXPECT_EQ(f("ModelFlag").call(0).args[1], 1u);
}

TEST_F(CameraLookStateTest, StepExits) {
  f("State5").returns(1);
  run(0);
  // Nothing else is logged: the trigger ends the frame before the flag test, and no state is
  // requested.
  EXPECT_EQ(call_log(), (Log{"State5"}));
  EXPECT_EQ(f("State5").call(0).args[0], 2u);
  f("State5").returns(0);
  f("Test4840").returns(1);
  run(0);
  EXPECT_EQ(states(), (States{1}));
  f("Test4840").returns(0);
  // Without this the earlier request would still be in the list and the next check would see two.
  f("SetState").clear();
  st32(kCamera + CM::kType, 4);
  // Placing is switched on to show that the wrong camera type ends the step first, so the model
  // attachment is never asked for.
  st32(kCamera + CM::kPlacing, 1);
  run(0);
  EXPECT_EQ(states(), (States{1}));
  EXPECT_EQ(f("ModelItem").count(), 0u);
}

TEST_F(CameraLookStateTest, EntryAcOnlyAfterEntryA2AnswersZero) {
  f("Slot3").returns(1);
  run(0);
  EXPECT_EQ(f("EntryAC").count(), 0u);
  // The first run, with EntryA2 at 1, made no EntryAC call. The next two make one each, first
  // without placing and then with it, hence the arguments 0 and 1.
  f("EntryA2").returns(0);
  run(0);
  st32(kCamera + CM::kPlacing, 1);
  run(0);
  ASSERT_EQ(f("EntryAC").count(), 2u);
  EXPECT_EQ(f("EntryAC").call(0).args[0], 0u);
  EXPECT_EQ(f("EntryAC").call(1).args[0], 1u);
}

TEST_F(CameraLookStateTest, PlacesTheAttachmentByPitchAndYaw) {
  st32(kCamera + CM::kPlacing, 1);
  st32(kChar + CA::kInputFlags, 0xF);
  // The 9 must be replaced by the pitch of 0, while yaw 0 and the values 5 and 6 must survive.
  put_floats(kModelItem + CS::kOrientation, {9.0f, 0.0f, 5.0f, 6.0f});
  st8(kModelItem + CS::kDisplayFlags, 0x3);
  run(0);
  EXPECT_EQ(ldf32(kScene + CS::kYaw), 0.75f);
  EXPECT_EQ(floats_at(kModelItem + CS::kOrientation, 4), (Floats{0.0f, 0.0f, 5.0f, 6.0f}));
  // Pitch 0, yaw 0: the offset (0, 2, -0.5, 0) subtracted from the pivot (0, 2, 3, 0).
  EXPECT_EQ(floats_at(kModelItem + CS::kPosition, 4), (Floats{-0.0f, 0.0f, 3.5f, -0.0f}));
  EXPECT_EQ(ld8(kModelItem + CS::kDisplayFlags), 0x2u);
  // 0xF without bits 0 and 2.
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0xAu);
  EXPECT_EQ(call_log().back(), "Overlay");
  EXPECT_EQ(f("Overlay").call(0).args[0], 1u);
  // A yaw of pi/2 turns the offset: x = 0.5 sin yaw.
  float yaw = std::numbers::pi_v<float> / 2;
  stf32(kModelItem + CS::kYaw, yaw);
  run(0);
  Floats p = floats_at(kModelItem + CS::kPosition, 4);
  // The turned offset has x = -0.5, and subtracting it from 0 gives 0.5. Its z is close to 0,
  // which leaves the pivot's 3; the cosine of a float pi/2 is not exactly 0, so z is compared with
  // a tolerance.
  EXPECT_FLOAT_EQ(p[0], 0.5f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  EXPECT_NEAR(p[2], 3.0f, 1e-6);
}

TEST_F(CameraLookStateTest, WithoutPlacingTheCharacterKeepsItsHeading) {
  // The camera's angle is 0.75, so a heading that stays at 0.1 shows it was not copied.
  stf32(kScene + CS::kYaw, 0.1f);
  run(0);
  EXPECT_EQ(ldf32(kScene + CS::kYaw), 0.1f);
  EXPECT_EQ(f("ModelItem").count(), 0u);
  // Without a camera the step neither exits nor places anything, and the overlay is still the last
  // call.
  f("Camera").returns(0);
  run(0);
  EXPECT_EQ(f("ModelItem").count(), 0u);
  EXPECT_EQ(call_log().back(), "Overlay");
}

TEST_F(CameraLookStateTest, LeaveRestoresTheCameraAndTheModel) {
  struct Case {
    uint32_t type, previous;
    const char* camera_call;
  };
  // Previous type 7 goes back through the linked camera and 5 through a new one. In the last row
  // the current camera is already of type 4, so neither call is made even though the previous type
  // is 7.
  const Case cases[] = {{3, 7, "Linked"}, {3, 5, "CreateCamera"}, {4, 7, nullptr}};
  for (const Case& k : cases) {
    // The counts below are per row, so the calls of the row before have to go.
    clear_calls();
    f("Linked").clear();
    f("CreateCamera").clear();
    st32(kCamera + CM::kType, k.type);
    st32(kCamera + CM::kPreviousType, k.previous);
    st8(kMarker + CS::kDisplayFlags, 0x3);
    put_floats(kScene + CS::kOrientation, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kItem + CS::kPosition, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kItem + CS::kOrientation, {1.0f, 2.0f, 3.0f, 4.0f});
    // The upper byte holds a flag of its own, which shows that setting bit 0 keeps the rest of the
    // 16-bit field.
    st16(kScene + CS::kDisplayFlags, 0x100);
    st16(kItem + CS::kDisplayFlags, 0x200);
    run(2);
    EXPECT_EQ(f("Linked").count(), k.camera_call && std::string(k.camera_call) == "Linked" ? 1u : 0u);
    if (k.camera_call && std::string(k.camera_call) == "CreateCamera") {
      const FakeCall& c5 = f("CreateCamera").call(0);
      EXPECT_EQ((std::vector<uint32_t>{c5.args[0], c5.args[1], c5.args[2], c5.args[3], c5.args[4]}),
                (std::vector<uint32_t>{5, 2, kActiveScene, 6, 0}));
    } else {
      EXPECT_EQ(f("CreateCamera").count(), 0u);
    }
    EXPECT_EQ(ldf32(kChar + CA::kCountdownTimer), 50.0f);
    EXPECT_EQ(ld8(kMarker + CS::kDisplayFlags), 0x2u);
    // The first value is levelled to 0 and the second is the camera's angle. The other two are not
    // checked.
    EXPECT_EQ(floats_at(kScene + CS::kOrientation, 2), (Floats{0.0f, 0.75f}));
    EXPECT_EQ(floats_at(kItem + CS::kPosition, 4), (Floats{0, 0, 0, 0}));
    EXPECT_EQ(floats_at(kItem + CS::kOrientation, 4), (Floats{0, 0, 0, 0}));
    EXPECT_EQ(ld16(kScene + CS::kDisplayFlags), 0x101u);
    EXPECT_EQ(ld16(kItem + CS::kDisplayFlags), 0x201u);
    // The overlay is closed before the camera and the attachments are touched, and the model flag
    // is taken back last.
    EXPECT_EQ(call_log().front(), "Overlay");
    EXPECT_EQ(call_log().back(), "ModelFlag");
  }
  EXPECT_EQ(f("Marker").call(0).args[0], 0x020000A0u);
  EXPECT_EQ(f("Overlay").call(0).args[0], 2u);
  EXPECT_EQ(f("ModelFlag").call(0).args[0], 0u);
  EXPECT_EQ(f("ModelFlag").call(0).args[1], 1u);
}

}  // namespace camera_look_state_test
