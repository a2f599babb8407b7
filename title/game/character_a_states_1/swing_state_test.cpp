/*
 * Runs the character's swing state handler against hand-laid guest memory, with its callees
 * replaced by fakes that log each call and give chosen answers. A test writes fields and answers,
 * calls run with a phase (1 enters, 2 leaves, 0 plays one frame), then compares the call log, the
 * requested states and the changed memory. A frame first passes through a shared head that may end
 * it early, then through the branch chosen by the sub-mode field: swinging, end of reversal, first
 * frame after it, or flight. Memory, answers and recorded states carry over between runs in one
 * test, so later steps build on what earlier ones left behind.
 */
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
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

namespace swing_state_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;
using Words = std::vector<uint32_t>;
using State = std::tuple<uint32_t, uint32_t, uint32_t>;
namespace SW = CharacterASwing;
namespace SC = CharacterAScene;
namespace CAM = SwingCamera;

// Guest addresses for the hand-laid objects, spaced so that the largest character offset used
// here, 2384, stays far below the next block. The slot addresses hold no code; they exist only so
// that fakes can be registered on them and reached through the vtables.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x512000;
constexpr uint32_t kObj = 0x520000;
constexpr uint32_t kObjScene = 0x521000;
constexpr uint32_t kObjRecord = 0x522000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCam = 0x531000;
constexpr uint32_t kNewCam = 0x532000;
constexpr uint32_t kActive = 0x533000;
constexpr uint32_t kAttachment = 0x534000;
constexpr uint32_t kCharVt = 0x540000;
constexpr uint32_t kObjVt = 0x541000;
constexpr uint32_t kSlot134 = 0x542000;
constexpr uint32_t kSlot121 = 0x542100;
constexpr uint32_t kSlot122 = 0x542200;
constexpr uint32_t kSlot123 = 0x542300;
// Stored as the character's linked serial in SetUp and expected back wherever the handler passes
// that link on: to the camera, the look-ahead check and the relink attempt.
constexpr uint32_t kSerial = 0x0B000077;

// The third member is the number of argument bytes the callee itself takes off the guest stack,
// four per word. It has to agree with the real routine's convention, or the handler's stack would
// be out of step after the call.
struct Callee {
  uint32_t addr;
  const char* name;
  uint32_t pops;
};
// Callees for which a single return value is enough. Those that must write guest memory, return a
// float or record their arguments' contents get their own fakes in SetUp.
const Callee kPlain[] = {
    {guest_addr::Character_ConsumeAction, "Consume", 4},
    {guest_addr::Character_RequestAnimation, "Anim", 4},
    {guest_addr::CharacterA_CreateSlotItems, "SlotItems", 0},
    {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
    {guest_addr::Character_ReturnToDefaultState, "Default", 0},
    {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
    {guest_addr::ActivePadStickInDeadZone, "Rest", 0},
    {guest_addr::GameObject_SetModelEntryValue, "Entry", 8},
    {guest_addr::SegmentObject_SetField1024, "Field1024", 4},
    {guest_addr::CharacterA_SwingCheckJumpOff, "JumpOff", 0},
    {guest_addr::CharacterA_SwingCheckReverse, "Reverse", 4},
    {guest_addr::CharacterA_SwingCheckObjectAhead, "Ahead", 4},
    {guest_addr::Object_SetModeAndToggle, "Mode", 4},
    {guest_addr::SceneObject_GetFirstAttachment, "Attachment", 0},
    {kSlot134, "Slot134", 0},
    {kSlot122, "MayStay", 0},
};

// Holds the answers a test may change before a run and the records it reads afterwards. The
// members are read when a fake is called, not when it is registered, so a test can alter them
// between two runs.
class SwingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // As an x87 control word this selects single precision and rounding to nearest, which matters
    // because most results below are compared for exact float equality.
    c.g_fpu_cw = 0x007F;
    // The expected numbers in the tests follow from the constants planted here, so changing one
    // shifts them. For example 0.6 and -0.02 give a reversal of about 30 flight frames, and a
    // frame rate of 4 turns a fall speed of 0.375 per frame into 1.5.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatPi, 3.1415927f);
    stf32(guest_data::FloatHalfPi, 1.5707964f);
    stf32(guest_data::Float_2EE920, 0.5f);
    stf32(guest_data::Float_3090CC, 0.25f);
    stf32(guest_data::Float_30EAA4, 2.0f);
    stf32(guest_data::Float_2F3018, 0.5f);
    stf32(guest_data::Float_315CB4, 1.0f);
    stf32(guest_data::Float_2F0AF0, 0.5f);
    stf32(guest_data::Float_315804, 0.2f);
    stf32(guest_data::Float_315800, -0.2f);
    stf32(guest_data::Float_31C0A8, 2.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::FloatSixTenths, 0.6f);
    stf64(guest_data::Double_31C0A0, -0.02);
    stf32(guest_data::Float_31C098, 0.125f);
    stf32(guest_data::FrameRateF, 4.0f);
    // Bit 0x10 lets the state be entered; the refusal test sets the other low bits and leaves just
    // this one clear.
    st32(guest_data::ProgressDerivedBits, 0x10);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCam);
    // Both cameras start with type 4, which the frame head accepts, so a frame creates no camera
    // unless a test changes the type.
    st32(kCam + CAM::kType, 4);
    st32(kNewCam + CAM::kType, 4);
    st32(guest_data::ActiveCharacter, kActive);
    st32(kActive + CharacterAState::kKind, 3);
    st32(guest_data::ActiveCharacterSceneObject, 0x5A0000);
    st32(kChar, kCharVt);
    st32(kCharVt + 4 * 134, kSlot134);
    st32(kObj, kObjVt);
    st32(kObjVt + 4 * 121, kSlot121);
    st32(kObjVt + 4 * 122, kSlot122);
    st32(kObjVt + 4 * 123, kSlot123);
    st32(kObj + CharacterAState::kSceneObject, kObjScene);
    st32(kChar + CharacterAState::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kMotion);
    st32(kChar + SW::kLinkedSerial, kSerial);
    stf32(kChar + SW::kAngle, 1.0f);  // away from the stay question by default
    // The object lets the character stay unless told otherwise. Without this the fallback answer
    // of 0 would be a refusal at small swing angles.
    answers_["MayStay"] = 1;
    answers_["Attachment"] = kAttachment;
    for (const Callee& e : kPlain) {
      std::string name = e.name;
      fakes_[name] = &fake(e.addr, name).pops(e.pops).does([this, name](GuestContext& g, const FakeCall&) {
        // A name without an entry answers 0, so checks such as jump-off, reversal and object ahead
        // say no until a test sets them.
        auto it = answers_.find(name);
        g.g_eax = it == answers_.end() ? 0 : it->second;
      });
    }
    // A requested animation becomes the current one at once.
    fakes_["Anim"] = &fake(guest_addr::Character_RequestAnimation, "Anim").pops(4).does(
        [](GuestContext&, const FakeCall& k) { st32(kScene + kCharacterASceneAnimation, k.args[0]); });
    // A test sets obj_ to 0 to play the case where the linked object can no longer be found.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = obj_; });
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { states_.emplace_back(k.args[0], k.args[1], k.args[2]); });
    // The new camera becomes current during the call, so what the handler writes after asking for
    // the current camera again lands in kNewCam and not in kCam.
    camera_ = &fake(guest_addr::CameraCreateByType, "Camera").does([](GuestContext&, const FakeCall&) {
      st32(kOwner + CameraOwner::kCurrent, kNewCam);
    });
    fake(guest_addr::CameraOwner_GetCurrentCamera, "GetCam").does(
        [](GuestContext& g, const FakeCall&) { g.g_eax = ld32(kOwner + CameraOwner::kCurrent); });
    // Returns the angle unchanged, so expected headings and angles are plain sums with no wrapping
    // to account for.
    fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(0))); });
    report_ = &fake(kSlot121, "Report").pops(16);
    // The two vectors are copied during the call because the pointers may lead to temporaries
    // whose contents are gone once the handler returns.
    slide_ = &fake(kSlot123, "Slide").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      slide_q_ = floats_at(k.args[0], 4);
      slide_r_ = floats_at(k.args[1], 4);
      g.g_eax = slide_ok_ ? 1 : 0;
    });
    // On failure the output vector is left untouched, as the tests for a missing point need to
    // tell a kept value from a written one.
    point_ = &fake(guest_addr::Character_GetModelPointById, "Point").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) {
          g.g_eax = point_ok_ ? 1 : 0;
          if (point_ok_) put_floats(k.args[2], {pivot_[0], pivot_[1], pivot_[2], pivot_[3]});
        });
    fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { positions_.push_back(floats_at(k.args[0], 4)); });
    fake(guest_addr::CharacterA_StickInHeadingFrame, "Stick").does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {stick_[0], stick_[1], stick_[2], stick_[3]});
    });
    // Answers the target, argument 1, so the stepped value arrives there in a single frame. The
    // tests check the damping itself through the arguments passed in.
    damped_ = &fake(guest_addr::DampedStepTowards, "Damped").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(1))); });
    // Does the real rotation: x' = x cos a + z sin a and z' = z cos a - x sin a, while y and w
    // pass through. An angle of 0 changes nothing, and a quarter turn carries (0, 0, 1) to (1, 0,
    // 0).
    fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(5), x = k.arg_f32(1), z = k.arg_f32(3);
      stf32(k.args[0], static_cast<float>(x * std::cos(a) + z * std::sin(a)));
      stf32(k.args[0] + 4, k.arg_f32(2));
      stf32(k.args[0] + 8, static_cast<float>(z * std::cos(a) - x * std::sin(a)));
      stf32(k.args[0] + 12, k.arg_f32(4));
      g.g_eax = k.args[0];
    });
    // Keeps copies of the four input vectors and writes a fixed matrix in place of a computed one.
    // Its translation (1, 2, 3) is easy to recognise, so a later position of (1, 2, 3) shows that
    // it was read from the matrix.
    pivoted_ = &fake(guest_addr::BuildPivotedTransform, "Pivoted").does([this](GuestContext&, const FakeCall& k) {
      pivot_args_ = {floats_at(k.args[0], 4), floats_at(k.args[1], 4), floats_at(k.args[2], 4),
                     floats_at(k.args[3], 4)};
      // A transform with the translation (1, 2, 3).
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[4] + 20 * i, 1.0f);
      // Clears the words of the first three rows that are off the diagonal; indices 0, 5 and 10
      // were just set to 1. Row 3 is written whole afterwards, at byte 48.
      for (uint32_t i = 0; i < 12; ++i) {
        if (i % 5 != 0) st32(k.args[4] + 4 * i, 0);
      }
      put_floats(k.args[4] + 48, {1, 2, 3, 1});
    });
    // Changes just the first element and leaves the rest of the matrix as the handler prepared it.
    // A factor of 2 is visible in the product, whereas an identity would not show whether the
    // tumble was applied.
    fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8).does([](GuestContext&, const FakeCall& k) {
      stf32(k.ecx, 2.0f);  // a scale along x stands for the rotation
    });
    translate_ = &fake(guest_addr::SceneObject_Translate, "Translate").pops(4);
    link_ = &fake(guest_addr::CharacterA_TryLinkNearbyObject, "Link").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = relink_ ? 1 : 0; });
  }
  // The expected 8 corresponds to the handler's two word arguments, the phase and a zero.
  void run(uint32_t phase) { EXPECT_EQ(call_this(CharacterA_SwingState, kChar, phase, 0u), 8); }
  FakeGuestFunction& f(const std::string& name) { return *fakes_.at(name); }
  // The calls of an undisturbed frame head, followed by those of the sub-mode under test. It fits
  // only when the object is found, the angle is outside the stay bound and the camera is kept;
  // tests of the other paths spell out their whole log.
  Log head(std::initializer_list<std::string> rest) const {
    Log l{"Find", "Wrap", "ModelFlag", "Point", "Default", "Queued", "Rest", "Report"};
    l.insert(l.end(), rest);
    return l;
  }

  // Answers the fakes give by default: the object exists, the model point is found, sliding is
  // refused and no relink succeeds. The pivot's components differ from one another, so a swapped
  // axis would show.
  uint32_t obj_ = kObj;
  bool point_ok_ = true, slide_ok_ = false, relink_ = false;
  Floats pivot_{0.5f, 1.5f, 0.25f, 1.0f};
  Floats stick_{0.0f, 0.0f, 0.0f, 0.0f};
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, FakeGuestFunction*> fakes_;
  // Filled by the fakes' own bodies, apart from the call log, so tests that run several frames
  // clear states_ themselves next to clear_calls.
  std::vector<State> states_;
  std::vector<Floats> positions_;
  std::vector<Floats> pivot_args_;
  Floats slide_q_, slide_r_;
  FakeGuestFunction *find_, *camera_, *report_, *slide_, *point_, *damped_, *pivoted_, *translate_, *link_;
};

// ---- enter and leave ----

TEST_F(SwingTest, EnterUnavailableLeavesAtOnce) {
  // 0xEF has the low eight bits set except 0x10, so the refusal hangs on that one bit.
  st32(guest_data::ProgressDerivedBits, 0xEF);
  stf32(kChar + SW::kRate, 9.0f);
  run(1);
  EXPECT_EQ(call_log(), (Log{"SetState"}));
  EXPECT_EQ(states_, (std::vector<State>{{31, 0, 0}}));
  // The planted rate of 9 survives, which shows that the handler left before any of the set-up
  // ran.
  EXPECT_EQ(ldf32(kChar + SW::kRate), 9.0f);
}

TEST_F(SwingTest, EnterSetsTheSwingUp) {
  stf32(kScene + SC::kYaw, 0.75f);
  // Request, sub-mode and reversal start out non-zero so that the zeros checked below prove a
  // reset on entry.
  put_words(kChar + SW::kRequest, {7});
  st32(kChar + SW::kSubMode, 3);
  st32(kChar + SW::kReversal, 2);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Consume", "Anim", "Slot134", "SlotItems"}));
  EXPECT_EQ(f("Consume").call(0).args[0], 0u);
  EXPECT_EQ(f("Anim").call(0).args[0], 0x0900005Du);
  EXPECT_EQ(ldf32(kChar + SW::kAngle), 0.0f);
  EXPECT_EQ(ldf32(kChar + SW::kHeading), 0.75f);
  EXPECT_EQ((Words{ld32(kChar + SW::kReversal), ld32(kChar + SW::kRequest), ld32(kChar + SW::kSubMode)}),
            (Words{0, 0, 0}));
  // As floats these are pi / 30 and -pi / 40. The rate is subtracted from the angle each frame, so
  // a negative starting rate makes the angle grow from 0.
  EXPECT_EQ(ldf32(kChar + SW::kTargetRate), 0.1047198f);
  EXPECT_EQ(ldf32(kChar + SW::kRate), -0.07853982f);
  EXPECT_EQ(floats_at(kChar + SW::kUpVector, 4), (Floats{0, 1, 0, 0}));
}

TEST_F(SwingTest, LeaveRestoresThePlayerCamera) {
  run(2);
  EXPECT_EQ(call_log(), (Log{"Camera", "ModelFlag"}));
  const FakeCall& k = camera_->call(0);
  // The fourth argument, 3, is the kind SetUp gave the active character, and the third is its
  // scene object. Leaving therefore takes both from the active character's globals and not from
  // the swinging character's own fields.
  EXPECT_EQ((Words{k.args[0], k.args[1], k.args[2], k.args[3], k.args[4]}), (Words{1, 2, 0x5A0000, 3, 0}));
  EXPECT_EQ((Words{f("ModelFlag").call(0).args[0], f("ModelFlag").call(0).args[1]}), (Words{0, 1}));
  clear_calls();
  // With type 1 already current there is nothing to restore, so only the model flag is put back.
  st32(kNewCam + CAM::kType, 1);
  run(2);
  EXPECT_EQ(call_log(), (Log{"ModelFlag"}));
}

// ---- frame head ----

TEST_F(SwingTest, HeadLostObjectAndRefusal) {
  // A lost object ends the frame before the angle is even wrapped, with a change to state 5.
  obj_ = 0;
  run(0);
  EXPECT_EQ(call_log(), (Log{"Find", "SetState"}));
  EXPECT_EQ(states_, (std::vector<State>{{5, 0, 0}}));
  clear_calls();
  states_.clear();
  obj_ = kObj;
  // The object is asked whether the character may stay only near the bottom of the swing. -0.05 is
  // inside the bound of 0.1, so the question is put, and the refusal leads to state 31 with a last
  // argument of 1.
  stf32(kChar + SW::kAngle, -0.05f);
  answers_["MayStay"] = 0;
  run(0);
  EXPECT_EQ(call_log(), (Log{"Find", "Wrap", "MayStay", "SetState"}));
  EXPECT_EQ(states_, (std::vector<State>{{31, 0, 1}}));
  // Exactly at the bound: not asked.
  clear_calls();
  stf32(kChar + SW::kAngle, 0.1f);
  answers_["JumpOff"] = 1;
  run(0);
  EXPECT_EQ(f("MayStay").count(), 0u);
}

TEST_F(SwingTest, HeadCameraAndStateServices) {
  // Type 2 is not accepted during the swing, so a camera of type 4 replaces it and is then set up.
  // The flag word goes from 0x1 to 0x81, which shows that bit 0x80 is added and the existing bit
  // kept.
  st32(kCam + CAM::kType, 2);
  st32(kNewCam + CAM::kFlags, 0x1);
  // An answer of 1 here ends the frame, so the queued behaviour is not reached. The missing model
  // point, in contrast, does not stop the head.
  answers_["Default"] = 1;
  point_ok_ = false;
  run(0);
  EXPECT_EQ(call_log(), (Log{"Find", "Wrap", "ModelFlag", "Camera", "GetCam", "Point", "Default"}));
  const FakeCall& k = camera_->call(0);
  EXPECT_EQ((Words{k.args[0], k.args[1], k.args[2], k.args[3], k.args[4]}), (Words{4, 2, 0x5A0000, 0, 0}));
  EXPECT_EQ(ld32(kNewCam + CAM::kFlags), 0x81u);
  EXPECT_EQ(ld32(kNewCam + CAM::kWord912), 20u);
  EXPECT_EQ(ld32(kNewCam + CAM::kFollowed), kSerial);
  EXPECT_EQ((Words{point_->call(0).args[0], point_->call(0).args[1]}), (Words{0x10000009, 0x14}));
  EXPECT_EQ((Words{f("ModelFlag").call(0).args[0], f("ModelFlag").call(0).args[1]}), (Words{1, 1}));
  // A camera of type 8 is kept and not told the object.
  clear_calls();
  // The first run switched the owner to the new camera, so the old one must be made current again
  // before its type can matter.
  st32(kOwner + CameraOwner::kCurrent, kCam);
  st32(kCam + CAM::kType, 8);
  answers_["Default"] = 0;
  answers_["Queued"] = 1;
  run(0);
  EXPECT_EQ(camera_->count(), 0u);
  EXPECT_EQ(ld32(kCam + CAM::kFollowed), 0u);
  EXPECT_EQ(call_log().back(), "Queued");
}

TEST_F(SwingTest, HeadUpkeepBeforeTheSubMode) {
  st32(kChar + SW::kReversal, 2);
  answers_["Rest"] = 1;
  st8(kMotion + CharacterMotionRecord::kMotionFlags, 0x40);
  stf32(kMotion + CharacterMotionRecord::kVerticalSpeed, 3.0f);
  st32(kChar + CharacterAState::kInputFlags, 0x5);
  stf32(kChar + SW::kSlide, 0.75f);
  // The end of a reversal adds only a position and an animation request while it waits, which
  // keeps the log short and the upkeep easy to see.
  st32(kChar + SW::kSubMode, 2);
  st32(kScene + kCharacterASceneAnimation, 0x09000001);
  run(0);
  EXPECT_EQ(call_log(), head({"SetPos", "Anim"}));
  EXPECT_EQ(ld32(kChar + SW::kReversal), 0u);
  // Bit 0 is added to the motion flags without disturbing 0x40, while bit 0 of the input flags is
  // cleared and 0x4 stays. The reversal field drops to 0 because the stick is at rest.
  EXPECT_EQ(ld8(kMotion + CharacterMotionRecord::kMotionFlags), 0x41u);
  EXPECT_EQ(ldf32(kMotion + CharacterMotionRecord::kVerticalSpeed), 0.0f);
  EXPECT_EQ(ld32(kChar + CharacterAState::kInputFlags), 0x4u);
  const FakeCall& r = report_->call(0);
  EXPECT_EQ(r.ecx, kObj);
  // 0x3F400000 is the bit pattern of 0.75f, so the slide parameter is handed over by value while
  // the link point and hold go by address.
  EXPECT_EQ((Words{r.args[0], r.args[1], r.args[3]}), (Words{kChar + SW::kLinkPoint, kChar + SW::kHold, 0x3F400000}));
}

// ---- end of a reversal and the first frame after it ----

TEST_F(SwingTest, EndOfReversalWaitsForTheAnimation) {
  st32(kChar + SW::kSubMode, 2);
  put_floats(kChar + SW::kLinkPoint, {1, 2, 3, 4});
  st32(kScene + kCharacterASceneAnimation, 0x09000057);
  run(0);
  EXPECT_EQ(positions_, (std::vector<Floats>{{1, 2, 3, 4}}));
  EXPECT_EQ(f("Anim").call(0).args[0], 0x09000057u);
  // Without the event bit the sub-mode stays at 2 and the same animation is requested again on
  // each such frame, with the character pinned to the link point.
  EXPECT_EQ(ld32(kChar + SW::kSubMode), 2u);
  clear_calls();
  // The event bit lets the reversal finish. The heading becomes facing plus hold yaw, 0.5 + 0.25 =
  // 0.75, and goes to the scene yaw as well, with the transform-current flag cleared; timer and
  // angle restart at 0.
  st8(kChar + CharacterAState::kEventBits, 1);
  stf32(kChar + SW::kFacing, 0.5f);
  stf32(kChar + SW::kHoldYaw, 0.25f);
  stf32(kChar + SW::kTimer, 9.0f);
  st8(kScene + SC::kTransformCurrent, 1);
  run(0);
  EXPECT_EQ(call_log(), head({"SetPos", "Anim", "Anim", "Entry"}));
  EXPECT_EQ(f("Anim").call(1).args[0], 0x09000058u);
  EXPECT_EQ(f("Entry").call(0).args[0], kChar + SW::kRateValue);
  EXPECT_EQ((Words{ld32(kChar + SW::kRequest), ld32(kChar + SW::kSubMode)}), (Words{4, 4}));
  EXPECT_EQ(ldf32(kChar + SW::kHeading), 0.75f);
  EXPECT_EQ(ldf32(kScene + SC::kYaw), 0.75f);
  EXPECT_EQ(ld8(kScene + SC::kTransformCurrent), 0u);
  EXPECT_EQ(ldf32(kChar + SW::kTimer), 0.0f);
  EXPECT_EQ(ldf32(kChar + SW::kAngle), 0.0f);
}

TEST_F(SwingTest, AfterReversalResetsTheAngleAndSwings) {
  st32(kChar + SW::kSubMode, 4);
  st32(kChar + SW::kRequest, 4);
  stf32(kChar + SW::kRate, 0.0f);
  run(0);
  EXPECT_EQ((Words{ld32(kChar + SW::kRequest), ld32(kChar + SW::kSubMode)}), (Words{0, 0}));
  // The swinging step ran from -pi/15 (its position term is applied to that angle).
  EXPECT_EQ(pivoted_->count(), 1u);
  // Both calls belong to the swinging step, so leaving sub-mode 4 costs no frame of its own.
  EXPECT_EQ(damped_->count(), 1u);
}

// ---- swinging ----

TEST_F(SwingTest, SwingingStepWithoutRequest) {
  stf32(kChar + SW::kAngle, 0.5f);
  stf32(kChar + SW::kRate, 0.125f);
  stf32(kChar + SW::kTargetRate, 0.1f);
  stf32(kChar + SW::kTimer, 1.0f);
  stf32(kChar + SW::kFacing, 0.25f);
  stf32(kChar + SW::kHoldYaw, 0.5f);
  stf32(kChar + SW::kHeading, 0.5f);
  put_floats(kChar + SW::kLinkPoint, {1, 2, 3, 1});
  put_floats(kChar + SW::kOffset, {0.5f, -0.5f, 1, 0});
  stf32(kScene + SC::kRotationZ, 0.5f);
  stf32(kChar + SW::kSlide, 2.0f);
  st32(kObj + CharacterAPathObject::kRecord, kObjRecord);
  st8(kObjRecord + CharacterAPathObject::kRecordFlags, 1);  // no slide
  run(0);
  EXPECT_EQ(call_log(), head({"Stick", "Wrap", "Field1024", "Damped", "SetPos", "Wrap", "Wrap", "Wrap", "Pivoted",
                              "Attachment", "JumpOff", "Reverse"}));
  // T = 1.5; w = 0.75; s = 0.5 x (0.125 x 1.5) = 0.09375; c = 0.875: the angle loses s.
  float angle = 0.5f - 0.09375f;
  // v = min(T - 1, 1) = 0.5; rate value = 0.5 x (0.5 x 1.5).
  EXPECT_EQ(ldf32(kChar + SW::kRateValue), 0.375f);
  EXPECT_EQ(ldf32(kChar + SW::kTimer), 1.5f);
  // The object receives the rate as it stood before damping, 0.125, although the stored rate ends
  // the frame at 0.1.
  EXPECT_EQ(f("Field1024").call(0).arg_f32(0), 0.125f);
  const FakeCall& d = damped_->call(0);
  EXPECT_EQ((Floats{d.arg_f32(0), d.arg_f32(1), d.arg_f32(2), d.arg_f32(3)}), (Floats{0.125f, 0.1f, 20.0f, 0.002094395f}));
  EXPECT_EQ(ldf32(kChar + SW::kRate), 0.1f);  // the fake answers the target
  // Link point plus offset gives (1.5, 1.5, 4). The offset is halved only after this use, so
  // repeated frames draw the hold towards the link point without a jump.
  EXPECT_EQ(positions_, (std::vector<Floats>{{1.5f, 1.5f, 4, 1}}));
  EXPECT_EQ(floats_at(kChar + SW::kOffset, 4), (Floats{0.25f, -0.25f, 0.5f, 0}));
  // Two terms are taken off the angle: the position term 0.09375 and then the damped rate 0.1, so
  // 0.5 ends at about 0.30625.
  EXPECT_EQ(ldf32(kChar + SW::kAngle), angle - 0.1f);
  // Heading eases by a tenth of (0.75 - 0.5); roll by a tenth of -0.5.
  float heading = 0.5f + 0.1f * 0.25f;
  // The heading steers to facing plus hold yaw, 0.25 + 0.5 = 0.75, so one frame takes it from 0.5
  // to 0.525.
  EXPECT_EQ(ldf32(kChar + SW::kHeading), heading);
  EXPECT_EQ(ldf32(kScene + SC::kRotationZ), 0.5f + 0.1f * -0.5f);
  EXPECT_EQ(pivot_args_[0], pivot_);
  EXPECT_EQ(pivot_args_[1], (Floats{angle - 0.1f, 0, 0, 0}));
  EXPECT_EQ(pivot_args_[2], (Floats{0, heading, 0.45f, 0}));
  EXPECT_EQ(pivot_args_[3], (Floats{1.5f, 1.5f, 4, 1}));
  EXPECT_EQ(pivoted_->call(0).args[4], kChar + SW::kModelMatrix);
  EXPECT_EQ(ld8(kAttachment + SwingAttachment::kMode), 5u);
  // The argument is compared relative to the pivot vector's address, because the absolute address
  // of the handler's temporaries is not fixed here. Reordering those vectors in the handler would
  // break this check.
  EXPECT_EQ(f("Reverse").call(0).args[0], pivoted_->call(0).args[0] + 2 * Vec4::kSize);
  EXPECT_EQ(slide_->count(), 0u);
}

TEST_F(SwingTest, RateLimitsAndTheSignGivenToTheObject) {
  struct Case {
    float rate, facing;
    float want_rate;
    float sent;
  };
  // An excessive rate is replaced, not merely trimmed: 0.3 falls to 0.1047198, yet 0.125 passes
  // unchanged in the swinging test. The flipped sign in the last case concerns only the value sent
  // to the object; the rate being damped keeps its own sign.
  const Case cases[] = {
      {0.3f, 0.0f, 0.1047198f, 0.1047198f},     // above the upper limit
      {-0.3f, 0.0f, -0.1047198f, -0.1047198f},  // below the lower limit
      {0.1f, 2.0f, 0.1f, -0.1f},                // facing beyond the bound: the sign flips
  };
  for (const Case& k : cases) {
    clear_calls();
    stf32(kChar + SW::kRate, k.rate);
    stf32(kChar + SW::kFacing, k.facing);
    stf32(kChar + SW::kAngle, 1.0f);
    run(0);
    EXPECT_EQ(f("Field1024").call(0).arg_f32(0), k.sent) << k.rate;
    EXPECT_EQ(damped_->call(0).arg_f32(0), k.want_rate) << k.rate;
  }
}

TEST_F(SwingTest, RequestsRaiseTheRate) {
  struct Case {
    uint32_t request;
    float r;
  };
  // 0x80000002 acts exactly like 2, which shows that the reversal request is recognised by its low
  // half alone. Each request sets both the rate and its target, so damping has nothing left to
  // close.
  const Case cases[] = {{3, 0.6283185f}, {0x80000002u, 0.3141593f}, {2, 0.3141593f}};
  for (const Case& k : cases) {
    clear_calls();
    st32(kChar + SW::kRequest, k.request);
    stf32(kChar + SW::kRateValue, 0.5f);
    stf32(kChar + SW::kAngle, 1.0f);
    run(0);
    EXPECT_EQ(f("Field1024").count(), 0u);
    EXPECT_EQ(ldf32(kChar + SW::kTargetRate), k.r);
    EXPECT_EQ(ldf32(kChar + SW::kRateValue), 0.25f);
    EXPECT_EQ(damped_->call(0).arg_f32(0), k.r);
    EXPECT_EQ(damped_->call(0).arg_f32(1), k.r);
    // Only the rate is subtracted; the position term of an ordinary swing plays no part while a
    // request is active. The rate value is halved per frame instead of being computed from the
    // timer.
    EXPECT_EQ(ldf32(kChar + SW::kAngle), 1.0f - k.r);
  }
  // A negative rate steers to the negative target.
  clear_calls();
  st32(kChar + SW::kRequest, 0);
  stf32(kChar + SW::kRate, -0.05f);
  stf32(kChar + SW::kTargetRate, 0.1f);
  run(0);
  // The target field stores a magnitude and takes its sign from the current rate: -0.05 with a
  // target of 0.1 steers to -0.1, so damping does not turn the swing round.
  EXPECT_EQ(damped_->call(0).arg_f32(1), -0.1f);
}

TEST_F(SwingTest, SlideAlongTheObject) {
  put_floats(kChar + SW::kLinkPoint, {1, 2, 3, 1});
  put_floats(kChar + SW::kHold, {5, 6, 7, 8});
  stf32(kChar + SW::kSlide, 2.0f);  // 2 x (2 - 1.5) = 1 along the object's yaw 0
  slide_ok_ = true;
  run(0);
  // At yaw 0 the step of 1 lies along z, so the proposed link point moves from z = 3 to z = 4. It
  // is stored only if the object accepts; on refusal the old point stays, as the second run shows.
  EXPECT_EQ(slide_q_, (Floats{1, 2, 4, 1}));
  EXPECT_EQ(slide_r_, (Floats{5, 6, 7, 8}));
  const FakeCall& k = slide_->call(0);
  EXPECT_EQ(k.arg_f32(2), 0.75f);
  // The slide parameter goes by address here, unlike in the report call of the head, where its
  // value is passed.
  EXPECT_EQ(k.args[3], kChar + SW::kSlide);
  EXPECT_EQ(floats_at(kChar + SW::kLinkPoint, 4), (Floats{1, 2, 4, 1}));
  clear_calls();
  slide_ok_ = false;
  put_floats(kChar + SW::kLinkPoint, {1, 2, 3, 1});
  run(0);
  EXPECT_EQ(floats_at(kChar + SW::kLinkPoint, 4), (Floats{1, 2, 3, 1}));
}

TEST_F(SwingTest, AnimationRefreshOnlyWithoutJumpOrReversal) {
  st32(kScene + kCharacterASceneAnimation, 0x09000056);
  st8(kChar + CharacterAState::kEventBits, 1);
  run(0);
  // Once the event bit is set, animation 0x09000056 gives way to 0x09000058, and the model entry
  // is bound to the rate value again along with it. A reversal in the same frame suppresses that
  // binding.
  EXPECT_EQ(f("Anim").call(0).args[0], 0x09000058u);
  EXPECT_EQ(f("Entry").count(), 1u);
  clear_calls();
  st32(kScene + kCharacterASceneAnimation, 0x0900005D);
  answers_["Reverse"] = 1;
  run(0);
  EXPECT_EQ(f("Entry").count(), 0u);
}

TEST_F(SwingTest, JumpOffStartsTheFlight) {
  answers_["JumpOff"] = 1;
  stf32(kChar + SW::kHoldYaw, 0.0f);
  stf32(kChar + SW::kFacing, 0.0f);
  stf32(kChar + SW::kAngle, 1.0f);
  put_floats(kChar + SW::kLinkPoint, {1, 2.5f, 3, 1});
  run(0);
  EXPECT_EQ(call_log().back(), "Mode");
  // Facing and hold yaw are both 0, so the velocity has no x component and the push lies along z
  // alone.
  EXPECT_EQ(floats_at(kChar + SW::kVelocity, 4), (Floats{0.0f, 0.4038462f, -0.195f, 0.0f}));
  EXPECT_EQ(ld32(kChar + SW::kFlightFrames), 58u);
  // The tumble starts from the swing angle at release, so the rotation carries on into the flight
  // without a jump. The link point's y, 2.5, is kept as the jump-off height.
  EXPECT_EQ(ldf32(kChar + SW::kTumble), ldf32(kChar + SW::kAngle));
  EXPECT_EQ(ldf32(kChar + SW::kJumpOffHeight), 2.5f);
  EXPECT_EQ(positions_.back(), (Floats{1, 2, 3, 0}));  // the translation of the transform just built
  EXPECT_EQ((Words{ld32(kChar + SW::kRequest), ld32(kChar + SW::kSubMode)}), (Words{3, 3}));
  EXPECT_EQ(f("Anim").call(0).args[0], 0x09000059u);
  EXPECT_EQ(f("Mode").call(0).ecx, kObj);
  EXPECT_EQ(f("Mode").call(0).args[0], 0u);
  // A jump-off wins over a reversal: once it is accepted, the reversal check is not made in that
  // frame.
  EXPECT_EQ(f("Reverse").count(), 0u);
}

TEST_F(SwingTest, ReversalSetUp) {
  answers_["Reverse"] = 1;
  stf32(kChar + SW::kHeading, 0.5f);
  run(0);
  EXPECT_EQ(call_log().back(), "Reverse");
  // Read back and not written as 0.5, because the swinging step has already eased the heading in
  // this frame. The saved heading and the scene yaw must match the eased value.
  float heading = ldf32(kChar + SW::kHeading);
  EXPECT_EQ(ldf32(kChar + SW::kSavedHeading), heading);
  EXPECT_EQ(ldf32(kChar + SW::kTumble), 0.0f);
  EXPECT_EQ(ldf32(kChar + SW::kVelocity + Vec4::kY), 0.3f);
  // 0.6 / |-0.02| = 30 (toward zero: 29 when the quotient falls just short).
  uint32_t n = ld32(kChar + SW::kFlightFrames);
  EXPECT_TRUE(n == 30u || n == 29u) << n;
  EXPECT_EQ(ld32(kChar + SW::kFlightCopy), n);
  EXPECT_EQ(ldf32(kScene + SC::kYaw), heading);
  EXPECT_EQ(ldf32(kChar + SW::kAngle), -0.1570796f);
  EXPECT_EQ(ldf32(kScene + SC::kAngleX), -0.1570796f);
}

// ---- flight ----

class FlightTest : public SwingTest {
 protected:
  // Starts in mid-flight, rising at 0.5 and moving along -z, with ten frames left so that the
  // countdown does not end the tests that run several frames. Pitch and roll are non-zero so that
  // their clearing can be seen.
  void SetUp() override {
    SwingTest::SetUp();
    st32(kChar + SW::kSubMode, 3);
    put_floats(kChar + SW::kVelocity, {0, 0.5f, -1, 0});
    st32(kChar + SW::kFlightFrames, 10);
    put_floats(kScene + SC::kPosition, {4, 5, 6, 1});
    stf32(kScene + SC::kAngleX, 0.3f);
    stf32(kScene + SC::kRotationZ, 0.2f);
    stf32(kChar + SW::kHeading, 3.1415927f);
  }
};

TEST_F(FlightTest, FlightStepMovesSteersAndTumbles) {
  stick_ = {0.5f, 0, 0, 0};  // k = 0.25; u = (q.z, 0, -q.x) = (-1, 0, 0)
  run(0);
  EXPECT_EQ(call_log(), head({"Stick", "Wrap", "Pivoted", "Damped", "Rotation", "Link", "Attachment", "Translate"}));
  // The move is the velocity plus the steering, -1 x 0.25 on x. Steering is not stored in the
  // velocity, and the fall of 0.125 shows only in the stored value: this frame still rises by 0.5,
  // the next by 0.375.
  EXPECT_EQ(floats_at(translate_->call(0).args[0], 4), (Floats{-0.25f, 0.5f, -1, 0}));
  EXPECT_EQ(floats_at(kChar + SW::kVelocity, 4), (Floats{0, 0.5f - 0.125f, -1, 0}));
  // Heading target pi + atan2(-0.25, -1).
  double atan = std::atan2(-0.25, -1.0);
  // atan2(-0.25, -1) is about -2.8966, so the target is near 0.245 and a tenth of the way there
  // takes the heading from 3.1416 to about 2.8519. A tolerance is used because the test computes
  // the arc tangent on its own.
  float target = static_cast<float>(3.1415927f + atan);
  float want = 3.1415927f + 0.1f * (target - 3.1415927f);
  EXPECT_NEAR(ldf32(kChar + SW::kHeading), want, 1e-6);
  EXPECT_EQ(ldf32(kScene + SC::kAngleX), 0.0f);
  EXPECT_EQ(ldf32(kScene + SC::kRotationZ), 0.0f);
  EXPECT_EQ(pivot_args_[0], (Floats{0, 0, 0, 0}));
  EXPECT_EQ(pivot_args_[3], (Floats{4, 5, 6, 1}));
  const FakeCall& d = damped_->call(0);
  EXPECT_EQ((Floats{d.arg_f32(1), d.arg_f32(2), d.arg_f32(3)}), (Floats{-6.283185f, 1.0f, 0.2094395f}));
  // The tumble stand-in scales x by 2 about the pivot height: row 0 doubles, the translation stays.
  EXPECT_EQ(floats_at(kChar + SW::kModelMatrix, 4), (Floats{2, 0, 0, 0}));
  EXPECT_EQ(floats_at(kChar + SW::kHoldPosition, 4), (Floats{1, 2, 3, 1}));
  EXPECT_EQ(link_->call(0).args[0], kSerial);
  EXPECT_EQ(ld32(kChar + SW::kFlightFrames), 9u);
  EXPECT_TRUE(states_.empty());
}

TEST_F(FlightTest, CountdownEndsInStateFive) {
  st32(kChar + SW::kFlightFrames, 0);
  stf32(kChar + SW::kFacing, 0.25f);
  stf32(kChar + SW::kHoldYaw, 0.5f);
  stf32(kChar + SW::kAngle, 1.25f);
  // Set to 1 to show that an expired countdown does not consult the look-ahead at all.
  answers_["Ahead"] = 1;
  run(0);
  EXPECT_EQ(states_, (std::vector<State>{{5, 0, 0}}));
  EXPECT_EQ(ldf32(kScene + SC::kYaw), 0.75f);
  EXPECT_EQ(ldf32(kScene + SC::kAngleX), 1.25f);
  // Both orientation copies must match the scene object's orientation after its yaw and angle have
  // been written, so copying them any earlier would leave stale values.
  EXPECT_EQ(floats_at(kChar + SW::kOrientationCopyA, 4), floats_at(kScene + SC::kOrientation, 4));
  EXPECT_EQ(floats_at(kChar + SW::kOrientationCopyB, 4), floats_at(kScene + SC::kOrientation, 4));
  EXPECT_EQ(positions_.back(), (Floats{1, 2, 3, 0}));
  // The flight speed is per frame and the motion record's is scaled by the frame rate: (0.5 -
  // 0.125) x 4 = 1.5. Handing it over lets the next state continue the same vertical motion.
  EXPECT_EQ(ldf32(kMotion + CharacterMotionRecord::kVerticalSpeed), (0.5f - 0.125f) * 4.0f);
  EXPECT_EQ(camera_->call(0).args[0], 1u);
  EXPECT_EQ(call_log().back(), "Camera");
  EXPECT_EQ(f("Ahead").count(), 0u);
}

TEST_F(FlightTest, LandingNeedsTheFallAnimationDescentAndNothingAhead) {
  put_floats(kChar + SW::kVelocity, {0, -0.5f, -1, 0});
  st32(kScene + kCharacterASceneAnimation, 0x09000059);
  st8(kChar + CharacterAState::kEventBits, 1);
  // An object ahead blocks the landing, so the character stays in flight although the animation
  // and the descent both allow it.
  answers_["Ahead"] = 1;
  run(0);
  EXPECT_EQ(f("Anim").call(0).args[0], 0x0900005Au);  // the new animation counts at once
  EXPECT_EQ(f("Ahead").call(0).args[0], kSerial);
  EXPECT_TRUE(states_.empty());
  clear_calls();
  answers_["Ahead"] = 0;
  st32(kScene + kCharacterASceneAnimation, 0x0900005A);
  // The previous frame cleared the angle, so it is set again to make the zero checked below
  // meaningful.
  stf32(kScene + SC::kAngleX, 0.3f);
  run(0);
  EXPECT_EQ(f("Anim").call(0).args[0], 0x0900005Cu);
  EXPECT_EQ(states_, (std::vector<State>{{19, 0, 0}}));
  EXPECT_EQ(ldf32(kChar + SW::kSmoothedStick), 1.0f);
  EXPECT_EQ(ldf32(kScene + SC::kAngleX), 0.0f);
  // Rising, or another animation: no landing.
  clear_calls();
  states_.clear();
  put_floats(kChar + SW::kVelocity, {0, 0.5f, -1, 0});
  st32(kScene + kCharacterASceneAnimation, 0x0900005C);
  run(0);
  EXPECT_EQ(f("Ahead").count(), 0u);
  st32(kScene + kCharacterASceneAnimation, 0x09000059);
  // Without the event bit the animation stays at 0x09000059, which does not allow a landing even
  // while falling, so the look-ahead is not asked.
  st8(kChar + CharacterAState::kEventBits, 0);
  put_floats(kChar + SW::kVelocity, {0, -0.5f, -1, 0});
  run(0);
  EXPECT_EQ(f("Ahead").count(), 0u);
  EXPECT_TRUE(states_.empty());
}

TEST_F(FlightTest, RelinkReentersTheState) {
  relink_ = true;
  st32(kScene + kCharacterASceneAnimation, 0x09000059);
  stf32(kChar + SW::kTumble, -1.0f);
  stf32(kChar + SW::kFacing, 0.25f);
  stf32(kChar + SW::kHoldYaw, 0.5f);
  put_floats(kChar + SW::kLinkPoint, {0.5f, 1, 0, 1});
  run(0);
  // The swing state requests itself, with 5 as its second argument, and the frame's movement is
  // dropped: the position comes from the transform and Translate is not called.
  EXPECT_EQ(states_, (std::vector<State>{{30, 5, 0}}));
  EXPECT_EQ(translate_->count(), 0u);
  EXPECT_EQ(f("Anim").call(0).args[0], 0x09000059u);
  EXPECT_EQ(f("Anim").call(1).args[0], 0x09000058u);
  EXPECT_EQ(f("Entry").count(), 1u);
  // The swing takes over the tumble angle as its own, so the body keeps its rotation when it
  // catches the object.
  EXPECT_EQ(ldf32(kChar + SW::kAngle), ldf32(kChar + SW::kTumble));
  EXPECT_EQ(positions_.back(), (Floats{1, 2, 3, 0}));
  EXPECT_EQ(ldf32(kScene + SC::kYaw), 0.75f);
  EXPECT_EQ(ldf32(kScene + SC::kAngleX), ldf32(kChar + SW::kAngle));
  EXPECT_EQ(point_->call(1).args[1], 0x10u);
  // The new offset is the model point minus the link point: (0.5, 1.5, 0.25) - (0.5, 1, 0) = (0,
  // 0.5, 0.25), with w cancelling to 0. The swinging step then shrinks it frame by frame. It uses
  // point 0x10, whereas the frame head asks for 0x14.
  EXPECT_EQ(floats_at(kChar + SW::kOffset, 4), (Floats{0.0f, 0.5f, 0.25f, 0.0f}));
  EXPECT_EQ(call_log().back(), "Attachment");
  // Another animation: 0x09000056, and a missing point keeps the offset.
  clear_calls();
  states_.clear();
  st32(kScene + kCharacterASceneAnimation, 0x0900005A);
  // The point now fails in the head and at the relink alike. The relink still goes through, and
  // the recognisable nines show that the offset is left alone instead of being computed from an
  // unwritten vector.
  point_ok_ = false;
  put_floats(kChar + SW::kOffset, {9, 9, 9, 9});
  run(0);
  EXPECT_EQ(states_, (std::vector<State>{{30, 5, 0}}));
  EXPECT_EQ(f("Anim").call(0).args[0], 0x09000056u);
  EXPECT_EQ(f("Entry").count(), 0u);
  EXPECT_EQ(floats_at(kChar + SW::kOffset, 4), (Floats{9, 9, 9, 9}));
}

}  // namespace swing_state_test
