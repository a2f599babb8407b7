/*
 * Drives CharacterA_CameraLookHandler through its three phases, 1 on entry, 2 on leaving and 0 for
 * a step, against a small hand-built guest memory. The fixture lays out a character, its scene
 * object, an attachment and a camera, and replaces the guest functions the handler calls with
 * fakes that log each call. A test sets fields and canned answers, calls run, then compares the
 * order of calls, their arguments and the words left in memory. Guest memory carries over from one
 * run to the next within a test, while the call log and the recorded vectors start afresh.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace camera_look_handler_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
using Floats = std::vector<float>;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace CL = CameraLookState;

// Guest addresses picked by hand, spaced at least 0x8000 apart so that the field offsets used on
// one object do not run into the next.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kAttach = 0x520000;
constexpr uint32_t kCamera = 0x530000;
constexpr uint32_t kActive = 0x540000;
constexpr uint32_t kActiveScene = 0x548000;
constexpr uint32_t kObj = 0x550000;

// Shared fixture. Its defaults describe a character with an attachment, a current camera and a
// successful point test, so each test changes just the condition it is about.
class CameraLookTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + CA::kSceneObject, kScene);
    st32(kChar + CA::kSerialId, 0x777);
    st32(kScene + kCharacterASceneMotionRecord, kModel);
    // The link word holds an address kCharacterAAttachmentLink bytes inside the attachment. The
    // handler has to take that offset off again, which the tests see when the setters receive
    // plain kAttach as ecx.
    st32(kScene + kCharacterASceneAttachments, kAttach + kCharacterAAttachmentLink);
    st32(guest_data::ActiveCharacter, kActive);
    st32(kActive + CharacterObject::kKind, 1);
    st32(guest_data::ActiveCharacterSceneObject, kActiveScene);
    st32(kObj + RegisteredObject::kSerialId, 0x4444);
    // The handler reads its constants from guest data, so they must be filled in here. Powers of
    // two and small whole numbers keep the arithmetic exact and allow plain == comparisons; the
    // rounding tests overwrite some of them with awkward values.
    stf32(guest_data::Float_31C16C, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatEighth, 0.125f);
    stf32(guest_data::Float_315084, 0.25f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::Float_2F7760, 3.0f);
    // Makes a fake whose result is looked up in answers_ at call time, so a test can change it
    // after SetUp. The lambda copies the name because it outlives this call. The pops value is the
    // size of the arguments in bytes, 4 for each.
    auto answer = [this](const char* name, uint32_t addr, uint32_t pops) {
      std::string n = name;
      fakes_[n] = &fake(addr, n).pops(pops).does([this, n](GuestContext& g, const FakeCall&) { g.g_eax = answers_[n]; });
    };
    answer("Camera", guest_addr::CameraOwner_GetCurrentCamera, 0);
    answer("Bind", guest_addr::SpawnedObject_BindToObjectById, 16);
    answer("Find", guest_addr::AssetManager_FindObjectById, 8);
    answer("Point", guest_addr::CharacterA_TestPoint10000010, 4);
    answer("EntryA2", guest_addr::CharacterA_SelectEntry040001A2, 4);
    answer("Slot3", guest_addr::CharacterA_ModeSubObjectSlot3, 4);
    answers_["Camera"] = kCamera;
    answers_["Point"] = 1;
    // These fakes give no result of their own; the tests look at whether, when and with what
    // arguments they were called.
    for (auto [addr, name, pops] : {std::tuple{guest_addr::Character_RequestAnimation, "Anim", 4u},
                                    {guest_addr::GameObject_SetModelEntryValue, "EntryValue", 8u},
                                    {guest_addr::Character_ScreenOverlayStep, "Overlay", 12u},
                                    {guest_addr::Camera_SwitchToLinked, "Linked", 4u},
                                    {guest_addr::CharacterA_SelectEntry040001AC, "EntryAC", 4u},
                                    {guest_addr::Character_SetBehaviourState, "SetState", 12u}}) {
      fakes_[name] = &fake(addr, name).pops(pops);
    }
    fakes_["Create"] = &fake(guest_addr::CreateTypedObject, "Create").returns(kObj);
    fakes_["MakeCamera"] = &fake(guest_addr::CameraCreateByType, "MakeCamera");
    // Hands the angle back unchanged on the x87 stack, so the easing results can be worked out by
    // hand from the argument.
    fakes_["Wrap"] = &fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    fakes_["Pitch"] = &fake(guest_addr::Camera_ViewArcSinAngle, "Pitch").returns_st0(0.25);
    // Both rotation fakes write a fixed vector through their first argument instead of rotating.
    // Distinct values show whether the output of one call is fed into the next.
    fakes_["AboutX"] = &fake(guest_addr::RotateVectorAboutX, "AboutX").does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {1, 2, 3, 4}); });
    fakes_["AboutY"] = &fake(guest_addr::RotateVectorAboutY, "AboutY").does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {0.5f, 0.5f, 1, 0.25f}); });
    // The setters copy the four floats during the call, since the pointer may refer to a
    // temporary. They do not write to the object, so any change to its fields in memory is the
    // handler's own store.
    for (auto [addr, name] : {std::pair{guest_addr::SceneObject_SetVector216, "Vector216"},
                              {guest_addr::SceneObject_SetPosition, "Position"}}) {
      std::string n = name;
      fakes_[n] = &fake(addr, n).pops(4).does(
          [this, n](GuestContext&, const FakeCall& k) { vectors_[n].push_back(floats_at(k.args[0], 4)); });
    }
  }
  // Runs one phase with a clean log. The expected 8 equals the size of the two argument words,
  // phase and param.
  void run(uint32_t phase, uint32_t param = 0) {
    clear_calls();
    vectors_.clear();
    EXPECT_EQ(call_this(CharacterA_CameraLookHandler, kChar, phase, param), 8);
  }
  // Copies the first n argument words of call i, counted from the last run.
  Words args(const char* name, int n, size_t i = 0) {
    const FakeCall& k = fakes_[name]->call(i);
    return Words(k.args, k.args + n);
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  // A name without an entry answers 0, which is how Bind, Find, EntryA2 and Slot3 behave until a
  // test sets them.
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, std::vector<Floats>> vectors_;
};

TEST_F(CameraLookTest, EntryBindsTheBlendAndMakesTheCamera) {
  stf32(kScene + CS::kAngleX, 1.0f);
  run(1, 12);
  EXPECT_EQ(call_log(), (Log{"Anim", "EntryValue", "MakeCamera", "Overlay"}));
  // The entry param is the state to go back to later; it is remembered in the character.
  EXPECT_EQ(ld32(kChar + CL::kReturnState), 12u);
  EXPECT_EQ(args("Anim", 1), (Words{0x0900008F}));
  // The model entry receives the address of the blend field, not its value, so later changes to
  // the field need no new call.
  EXPECT_EQ(args("EntryValue", 2), (Words{kChar + 1772, 0}));
  EXPECT_EQ(ldf32(kChar + CL::kBlend), 0.75f);  // (1 + 1 x 0.5) x 0.5
  EXPECT_EQ(args("MakeCamera", 5), (Words{3, 2, kActiveScene, 0, 1}));
  EXPECT_EQ(args("Overlay", 3), (Words{0, 0, 0}));
}

TEST_F(CameraLookTest, EntryBlendRoundsTheSumBeforeTheProduct) {
  // +1772 = (1 + pitch x k) x h with the sum rounded to a float before the product; kept at 53 bits
  // it gives 0x3ED630C9. Expected bits from a python model of the steps (fractions).
  stf32(guest_data::Float_31C16C, 0x1.36dbbcp-1f);
  stf32(guest_data::FloatHalf, 0x1.5b1998p-1f);
  // The two x87 control words select extended and single precision. The same bits must come out
  // under both, so the rounding cannot be left to the precision setting.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    stf32(kScene + CS::kAngleX, -0x1.42e866p-1f);
    run(1, 12);
    EXPECT_EQ(ld32(kChar + CL::kBlend), 0x3ED630C8u);
  }
}

TEST_F(CameraLookTest, EntryBlendIsClamped) {
  // With both factors at 0.5, pitch 4 gives 1.5 and is cut to 1, and pitch -4 gives -0.5 and is
  // raised to 0. Pitch 2 lands exactly on 1, and pitch -1 gives 0.25, inside the range.
  for (auto [pitch, blend] : {std::pair{4.0f, 1.0f}, {-4.0f, 0.0f}, {2.0f, 1.0f}, {-1.0f, 0.25f}}) {
    stf32(kScene + CS::kAngleX, pitch);
    run(1, 0);
    EXPECT_EQ(ldf32(kChar + CL::kBlend), blend) << pitch;
  }
}

TEST_F(CameraLookTest, EntryForState49PlacesABoundObject) {
  put_floats(kScene + CS::kPosition, {1, 2, 3, 4});
  answers_["Bind"] = 1;
  Words w;
  // At the call esp points to the return address, so the twelve arguments start at esp + 4. The
  // fake appends, so w has to be compared before the second run adds more words.
  fakes_["Create"]->does([&w](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 12; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
  });
  run(1, 49);
  EXPECT_EQ(call_log(), (Log{"Anim", "EntryValue", "MakeCamera", "Create", "Bind", "Overlay"}));
  EXPECT_EQ(w, (Words{0x01000040, 0x0400007E, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), 0, 0, 0, 0, 0,
                      bits(1.0f)}));
  EXPECT_EQ(fakes_["Bind"]->call(0).ecx, kObj);
  // The new object is bound to the character by the character's serial ID, 0x777.
  EXPECT_EQ(args("Bind", 4), (Words{0x777, 0x10000006, 0, 0}));
  EXPECT_EQ(ld32(kChar + CL::kPlacedSerial), 0x4444u);
  // Unbound: the object is flagged and the serial kept.
  answers_["Bind"] = 0;
  st32(kChar + CL::kPlacedSerial, 0x99);
  run(1, 49);
  EXPECT_EQ(ld32(kChar + CL::kPlacedSerial), 0x99u);
  EXPECT_EQ(ld32(kObj + 552), 0x20u);
}

TEST_F(CameraLookTest, LeaveRestoresTheCamera) {
  // One row per way of leaving. A type 3 camera is replaced by one of its previous type, except
  // that previous type 7 goes through the linked switch. A type 4 camera is left alone, and with
  // no camera at all one of type 1 is made.
  struct Case {
    uint32_t camera, type, previous;
    Log log;
    Words make;
  } cases[] = {
      {kCamera, 3, 5, {"Find", "Camera", "Camera", "MakeCamera", "Vector216", "Overlay"}, {5, 2, kActiveScene, 1, 0}},
      {kCamera, 3, 7, {"Find", "Camera", "Linked", "Vector216", "Overlay"}, {}},
      {kCamera, 4, 5, {"Find", "Camera", "Vector216", "Overlay"}, {}},
      {0, 0, 0, {"Find", "Camera", "MakeCamera", "Vector216", "Overlay"}, {1, 1, kActiveScene, 1, 0}},
  };
  for (const Case& k : cases) {
    answers_["Camera"] = k.camera;
    st32(kCamera + CameraModeState::kType, k.type);
    st32(kCamera + CameraModeState::kPreviousType, k.previous);
    stf32(kCamera + CameraModeState::kAngle, 1.25f);
    stf32(kScene + CS::kYaw, 0.5f);
    run(2);
    EXPECT_EQ(call_log(), k.log);
    // An empty list marks a row in which no camera is created, so there is no call to look at.
    if (!k.make.empty()) {
      EXPECT_EQ(args("MakeCamera", 5), k.make);
    }
    // The scene object takes over the camera's angle as its yaw; without a camera it keeps the 0.5
    // it had.
    EXPECT_EQ(ldf32(kScene + CS::kYaw), k.camera != 0 ? 1.25f : 0.5f);
  }
}

TEST_F(CameraLookTest, LeavePutsTheAttachmentBack) {
  answers_["Find"] = kObj;
  // Type 4 keeps camera creation out of this test.
  st32(kCamera + CameraModeState::kType, 4);
  stf32(kChar + CA::kCountdownTimer, 1.0f);
  put_floats(kAttach + CS::kPosition, {1, 2, 3, 4});
  // Both transform bytes start at 1, so the zeros checked below can only come from the handler.
  st8(kAttach + CS::kTransformCurrent, 1);
  st8(kScene + CS::kTransformCurrent, 1);
  stf32(kScene + CS::kAngleX, 0.7f);
  run(2);
  EXPECT_EQ(ldf32(kChar + CA::kCountdownTimer), 50.0f);
  EXPECT_EQ(ld32(kObj + 552), 0x20u);
  EXPECT_EQ(fakes_["Vector216"]->call(0).ecx, kAttach);
  EXPECT_EQ(vectors_["Vector216"][0], (Floats{0, 0, 0, 0}));
  // The position is cleared by a direct store, whereas the orientation goes through the Vector216
  // setter.
  EXPECT_EQ(floats_at(kAttach + CS::kPosition, 4), (Floats{0, 0, 0, 0}));
  EXPECT_EQ(ld8(kAttach + CS::kDisplayFlags), 1);
  EXPECT_EQ(ld8(kAttach + CS::kTransformCurrent), 0);
  EXPECT_EQ(ld8(kScene + CS::kDisplayFlags), 1);
  EXPECT_EQ(ld8(kScene + CS::kTransformCurrent), 0);
  EXPECT_EQ(ldf32(kScene + CS::kAngleX), 0.0f);
  // The first overlay argument differs by phase: 0 on entry, 1 in a step, 2 on leaving.
  EXPECT_EQ(args("Overlay", 3), (Words{2, 0, 0}));
  // Without an attachment only the scene object is reset.
  st32(kScene + kCharacterASceneAttachments, 0);
  run(2);
  EXPECT_EQ(fakes_["Vector216"]->count(), 0u);
}

// When the point test answers 0 the step ends early: it makes a type 1 camera, requests the
// remembered state and reaches neither the camera lookup nor the overlay.
TEST_F(CameraLookTest, LostPointReturnsToTheRememberedState) {
  for (uint32_t back : {49u, 12u}) {
    answers_["Point"] = 0;
    st32(kChar + CL::kReturnState, back);
    stf32(kChar + CA::kForwardSpeed, 3.0f);
    // The bit in the upper byte must survive: 0x100 becomes 0x101, so only bit 0 is set.
    st16(kAttach + CS::kDisplayFlags, 0x100);
    run(0);
    EXPECT_EQ(call_log(), (Log{"Point", "MakeCamera", "SetState"}));
    EXPECT_EQ(args("MakeCamera", 5), (Words{1, 2, kActiveScene, 1, 0}));
    EXPECT_EQ(args("SetState", 3), (Words{back, 0, 4}));
    EXPECT_EQ(ld16(kAttach + CS::kDisplayFlags), 0x101);
    // Only a return to state 49 changes the forward speed; for state 12 the 3.0 stays.
    EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), back == 49 ? 0.5f : 3.0f);
  }
}

TEST_F(CameraLookTest, LevelModeEasesPitchAndRollBack) {
  // Returning to 49 skips the linked-entry checks, which keeps the log short. The camera's placing
  // word is still 0, and that selects the level mode.
  st32(kChar + CL::kReturnState, 49);
  stf32(kChar + CL::kBlend, 0.75f);
  put_floats(kScene + CS::kOrientation, {0.5f, 1.5f, -1.0f, 6});
  st16(kModel + MR::kMotionFlagsWord, 0x1000);  // byte +8 = 0, byte +9 = 0x10
  stf32(kModel + MR::kVerticalSpeed, 2.0f);
  st32(kChar + CA::kInputFlags, 0xFF);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Point", "Camera", "Wrap", "Wrap", "Vector216", "Overlay"}));
  // Bits 0 and 9 are added while bit 12 is kept.
  EXPECT_EQ(ld16(kModel + MR::kMotionFlagsWord), 0x1201);
  EXPECT_EQ(ld32(kModel + MR::kVerticalSpeed), 0u);
  EXPECT_EQ(ldf32(kChar + CL::kBlend), 0.71875f);  // 0.75 + (0.5 - 0.75) / 8
  // Bits 0 and 2 are cleared, the rest stay.
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0xFAu);
  EXPECT_EQ(fakes_["Wrap"]->call(0).arg_f32(0), -0.5f);
  EXPECT_EQ(fakes_["Wrap"]->call(1).arg_f32(0), 1.0f);
  EXPECT_EQ(fakes_["Vector216"]->call(0).ecx, kScene);
  // Pitch and roll each move a quarter of the wrapped way to zero: 0.5 + (-0.5 x 0.25) = 0.375 and
  // -1 + (1 x 0.25) = -0.75. Yaw and the fourth word pass through.
  EXPECT_EQ(vectors_["Vector216"][0], (Floats{0.375f, 1.5f, -0.75f, 6}));
  EXPECT_EQ(args("Overlay", 3), (Words{1, 0, 0}));
  answers_["Camera"] = 0;  // no camera: the level mode
  run(0);
  EXPECT_EQ(call_log(), (Log{"Point", "Camera", "Wrap", "Wrap", "Vector216", "Overlay"}));
}

TEST_F(CameraLookTest, StepRoundsEachEasingTerm) {
  // +1772 += (h - +1772) x e and each angle o + WrapAngle(-o) x k, every difference, product and
  // sum rounded to a float; the wrapped angle comes back unrounded on the x87 stack. Kept at 53
  // bits the results are 0x3E62ED7E and 0xBEF1AE65. Expected bits from a python model of the
  // steps (fractions).
  stf32(guest_data::FloatHalf, 0x1.4cccccp-1f);
  stf32(guest_data::FloatEighth, 0x1.2ea43ap-2f);
  stf32(guest_data::Float_315084, 0x1.3ed332p-2f);
  // This value has more bits than a float holds, so rounding it at a different step changes the
  // last bit of the result.
  fakes_["Wrap"]->does([](GuestContext& g, const FakeCall&) { g.fpush(0x1.5e3aba401b40dp-1); });
  st32(kChar + CL::kReturnState, 49);
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    // The step overwrites the blend, so each pass has to start from the same value again.
    stf32(kChar + CL::kBlend, 0x1.57156ep-5f);
    put_floats(kScene + CS::kOrientation, {-0x1.5eb9dep-1f, 1.5f, -0x1.5eb9dep-1f, 6});
    run(0);
    EXPECT_EQ(ld32(kChar + CL::kBlend), 0x3E62ED7Fu);
    // Stops the test here if no vector was recorded, because the next lines index into the list.
    ASSERT_EQ(vectors_["Vector216"].size(), 1u);
    EXPECT_EQ(bits(vectors_["Vector216"][0][0]), 0xBEF1AE66u);
    EXPECT_EQ(bits(vectors_["Vector216"][0][2]), 0xBEF1AE66u);
  }
}

// EntryA2 is asked first, Slot3 only if that answered 0, and EntryAC is called only if Slot3
// answered nonzero. A return to state 49 skips all three.
TEST_F(CameraLookTest, LinkedEntriesUnlessReturningTo49) {
  struct Case {
    uint32_t back, a2, slot3, placing;
    Log head;
  } cases[] = {
      {12, 0, 1, 1, {"Point", "EntryA2", "Slot3", "Camera", "EntryAC"}},
      {12, 0, 0, 1, {"Point", "EntryA2", "Slot3", "Camera"}},
      {12, 2, 1, 1, {"Point", "EntryA2", "Camera"}},
      {49, 0, 1, 1, {"Point", "Camera"}},
  };
  for (const Case& k : cases) {
    st32(kChar + CL::kReturnState, k.back);
    answers_["EntryA2"] = k.a2;
    answers_["Slot3"] = k.slot3;
    st32(kCamera + CameraModeState::kPlacing, 0);
    run(0);
    // Only the start of the log is compared; what follows belongs to the level or aligned mode.
    EXPECT_EQ(call_log().first(k.head.size()), k.head);
    if (k.head.back() == "EntryAC") {
      EXPECT_EQ(args("EntryAC", 1), (Words{0}));
    }
  }
  // EntryAC comes after the camera lookup because its argument follows the camera's placing word:
  // 0 in the loop above, 1 here.
  st32(kCamera + CameraModeState::kPlacing, 1);
  st32(kChar + CL::kReturnState, 12);
  answers_["EntryA2"] = 0;
  answers_["Slot3"] = 1;
  run(0);
  EXPECT_EQ(args("EntryAC", 1), (Words{1}));
}

TEST_F(CameraLookTest, AlignedModeFollowsTheCamera) {
  st32(kChar + CL::kReturnState, 49);
  // A nonzero placing word selects the aligned mode.
  st32(kCamera + CameraModeState::kPlacing, 1);
  stf32(kCamera + CameraModeState::kAngle, 1.25f);
  put_floats(kAttach + CS::kOrientation, {9, 0.75f, 0.125f, 2});
  st8(kAttach + CS::kDisplayFlags, 0x3);
  st32(kChar + CA::kInputFlags, 0x3);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Point", "Camera", "Pitch", "Vector216", "AboutX", "AboutY", "Position", "Overlay"}));
  // Bit 0 is cleared here; the leave phase and the lost point set it again.
  EXPECT_EQ(ld8(kAttach + CS::kDisplayFlags), 0x2);
  EXPECT_EQ(ldf32(kScene + CS::kYaw), 1.25f);
  EXPECT_EQ(fakes_["Pitch"]->call(0).ecx, kCamera);
  EXPECT_EQ(fakes_["Vector216"]->call(0).ecx, kAttach);
  // Only the pitch is replaced, 9 by the camera's 0.25; the attachment keeps its other three
  // words.
  EXPECT_EQ(vectors_["Vector216"][0], (Floats{0.25f, 0.75f, 0.125f, 2}));
  // Argument 0 is the destination, 1 to 4 are the vector and 5 is the angle, here the camera's
  // pitch.
  const FakeCall& x = fakes_["AboutX"]->call(0);
  EXPECT_EQ((Floats{x.arg_f32(1), x.arg_f32(2), x.arg_f32(3), x.arg_f32(4), x.arg_f32(5)}),
            (Floats{0, 2, -0.5f, 0, 0.25f}));
  // The input is what AboutX wrote, so the offset is turned by pitch first and then by the
  // attachment's own yaw, 0.75.
  const FakeCall& y = fakes_["AboutY"]->call(0);
  EXPECT_EQ((Floats{y.arg_f32(1), y.arg_f32(2), y.arg_f32(3), y.arg_f32(4), y.arg_f32(5)}),
            (Floats{1, 2, 3, 4, 0.75f}));
  EXPECT_EQ(fakes_["Position"]->call(0).ecx, kAttach);
  // Equals (0, 2, 3, 0) minus the (0.5, 0.5, 1, 0.25) that AboutY wrote.
  EXPECT_EQ(vectors_["Position"][0], (Floats{-0.5f, 1.5f, 2, -0.25f}));
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x2u);
  // Without an attachment only the heading follows.
  st32(kScene + kCharacterASceneAttachments, 0);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Point", "Camera", "Overlay"}));
}

}  // namespace camera_look_handler_test
