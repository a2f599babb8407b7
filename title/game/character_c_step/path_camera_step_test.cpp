/*
 * Drives the guest routine CharacterC_PathCameraStep against hand-built guest memory, with the
 * routines it calls replaced by fakes. The fixture's SetUp lays out a character, its scene object,
 * a camera, a pad block and a marker, then registers fakes that log their calls and return simple
 * values. A test changes a few of those inputs, calls run with a flags word, and checks the call
 * log, the recorded arguments and the guest memory left behind. The expected numbers follow from
 * the constants and fake results in SetUp, so a change there can move expectations in many tests.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_c_step.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace path_camera_step_test {

// Guest addresses for the blocks the tests build. The spacing keeps them apart: the largest
// character offset used is 4984, well under the 0x10000 to kScene. kFn is a code address; kFn and
// kFn + 0x10 serve as the two virtual functions that SetUp fakes.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;
constexpr uint32_t kQueryVtable = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCam = 0x550000;
constexpr uint32_t kPads = 0x560000;
constexpr uint32_t kMarker = 0x570000;
constexpr uint32_t kMarkerScene = 0x571000;
constexpr uint32_t kEntry = 0x580000;
constexpr uint32_t kEntryVtable = 0x581000;
constexpr uint32_t kFn = 0x600000;

// Turns an offset into the routine into the return address a fake records. This tells apart
// several calls to the same function, such as the three calls to Turn.
uint32_t ret(uint32_t offset) { return guest_addr::CharacterC_PathCameraStep + offset; }

// The baseline is a step that runs to its end: path point found, path not finished, camera
// present, marker found. Tests for early exits or other branches break one of these conditions.
class PathCameraStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The constants are inputs chosen for easy arithmetic, and several differ on purpose from what
    // their names say. FloatThree is 2, so the anchor lies two units along the view; FloatQuarter
    // is 100, so the pull towards the view ray stays unlimited unless a test lowers it.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatHalfPi, static_cast<float>(std::numbers::pi / 2));
    stf32(guest_data::FloatPi, 0.0f);
    stf32(guest_data::Float_2EE920, 1.0f);
    stf32(guest_data::Float_319080, 1.0f);
    stf32(guest_data::Float_2F0AA4, 0.1f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::BodyImpulseLimit, 20.0f);
    stf32(guest_data::Float_2F1A28, 1.0f);
    stf32(guest_data::Float_31CB0C, 0.9f);
    stf32(guest_data::Float_31CB08, -0.9f);
    stf32(guest_data::Float_31CB04, 0.9f);
    stf32(guest_data::Float_31CB00, -0.9f);
    stf32(guest_data::FloatThree, 2.0f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::Float_2F61A0, 0.5f);
    stf32(guest_data::FloatQuarter, 100.0f);
    stf32(guest_data::ProximityStrengthScale, 0.1f);
    stf64(guest_data::Double_31CAF8, 0.5);
    stf32(guest_data::FloatHalf, 100.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);

    st32(kChar + 4, kScene);
    st32(kChar + 4884, kQueryVtable);
    st32(kQueryVtable, kFn);
    st32(kScene + 328, kMotion);
    // Position at +200 and rotation at +216. The rotation values are all different and nonzero, so
    // a test can tell which component was rewritten and which kept its old value.
    put_floats(kScene + 200, {0, 0, 5, 1});
    put_floats(kScene + 216, {0.2f, 0.3f, 0.4f, 0.7f});
    // The countdown starts at 3 and one step takes it to 2. It stays above zero in a single run,
    // so the behaviour state change isn't triggered by accident.
    stf32(kChar + 1768, 3.0f);
    stf32(kChar + 1816, 1.0f);
    // The marker id held by the character. A successful step replaces it with the 0x66 stored at
    // kMarker + 8, so the two values show whether the marker phase completed.
    st32(kChar + 1792, 0x55);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCam);
    put_floats(kCam + 644, {0, 0, 0, 1});
    put_floats(kCam + 660, {0, 0, 1, 1});
    // All three initialisation bits are set, so the eye, target and anchor written below are used
    // as they stand. With the bits clear, the step would fill them itself.
    st32(guest_data::StaticInitBits, 7);
    put_floats(guest_data::ViewEye, {0, 0, 0, 1});
    put_floats(guest_data::ViewTarget, {0, 0, 1, 1});
    put_floats(guest_data::AnchorPoint, {0, 0, 2, 1});
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 1);
    st32(kMarker + 4, kMarkerScene);
    st32(kMarker + 8, 0x66);
    // The 9s must be overwritten by the step, while 0.75 and 0.5 must survive into the rotation
    // passed to SetRot.
    put_floats(kMarkerScene + 216, {9, 9, 0.75f, 0.5f});
    put_object(kEntry, kEntryVtable);
    // Slot 58 of the entry's function table, at byte offset 232, is the one called when the path
    // ends.
    st32(kEntryVtable + 4 * 58, kFn + 0x10);

    // The nearest point (0, 0, 5) and the point further along, (0, 0, 8), differ by (0, 0, 3),
    // which gives a path direction of (0, 0, 1).
    nearest_ = &fake(guest_addr::PointListQuery_FindNearest, "Nearest").pops(28).does(
        [](GuestContext& g, const FakeCall& k) {
          put(k.args[1], {0, 0, 5, 1});
          g.g_eax = 1;
        });
    // A result of 0 means the end of the path was not reached; a result of 1 takes the path-end
    // branch.
    along_ = &fake(kFn, "Along").pops(12).does([](GuestContext& g, const FakeCall& k) {
      put(k.args[1], {0, 0, 8, 1});
      g.g_eax = 0;
    });
    fake(guest_addr::ObjectTableCursor_GetEntry, "Entry").returns(kEntry);
    fake(kFn + 0x10, "PathEnd");
    curve_ = &fake(guest_addr::PiecewiseFloatCurve, "Acos").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(std::acos(static_cast<double>(k.arg_f32(0)))); });
    fake(guest_addr::ClampedArcSin, "Asin").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(std::asin(static_cast<double>(k.arg_f32(0)))); });
    // Angles pass through unwrapped, so expected values are the raw differences.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    // Returns the target angle, its second argument, so the turn completes in one step. The
    // rotation stored afterwards is therefore the target the step worked out, not a partial
    // approach to it.
    turn_ = &fake(guest_addr::TurnAngleTowardsByMode, "Turn").pops(20).does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(1)); });
    speed_ = &fake(guest_addr::CharacterC_UpdatePathSpeed, "Speed").pops(8).returns_st0(0.5);
    anim_ = &fake(guest_addr::Character_RequestAnimation, "Anim").pops(4);
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext& g, const FakeCall& k) {
      put(k.args[0], {2, 2, 2, 2});
      g.g_eax = k.args[0];
    });
    // The recorded argument is only a pointer, so the four floats are copied while the call is in
    // progress, before the step can reuse that memory. The marker setters below do the same.
    accum_ = &fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Accum").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { accumulated_ = floats_at(k.args[0], 4); });
    state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    fake(guest_addr::Character_FrameStepC6F10, "FrameStep").pops(4);
    camera_ = &fake(guest_addr::CharacterC_UpdateCamera, "Camera").pops(4);
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kMarker);
    create_ = &fake(guest_addr::CreateTypedObject, "Create").returns(kMarker);
    // Reads through the object in ecx, so the result follows whatever a test wrote into the
    // camera. Whole words are copied, which keeps the float bits exact.
    fake(guest_addr::Camera_GetVector644, "Eye").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.ecx + 644 + 4 * i));
      g.g_eax = k.args[0];
    });
    set_pos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { marker_pos_ = floats_at(k.args[0], 4); });
    set_scale_ = &fake(guest_addr::SceneObject_SetScale, "SetScale").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { marker_scale_ = floats_at(k.args[0], 4); });
    set_rot_ = &fake(guest_addr::SceneObject_SetVector216, "SetRot").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { marker_rot_ = floats_at(k.args[0], 4); });
  }
  // Static, so the fakes' lambdas can call it without capturing the fixture.
  static void put(uint32_t at, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) stf32(at + 4 * i++, f);
  }
  // The extra 64 selects the pad block for index 1, matching the ActivePadIndex set in SetUp.
  void set_stick(float x, float y) {
    stf32(kPads + 132 + 64, x);
    stf32(kPads + 136 + 64, y);
  }
  // The expected result of 4 is checked on every run, including those that leave the step early. A
  // mismatch is recorded but doesn't stop the test.
  void run(uint32_t flags) { EXPECT_EQ(call_this(CharacterC_PathCameraStep, kChar, flags), 4); }
  // Drops the angle helpers from the log, so the phase order can be checked without fixing how
  // many times the maths routines are called.
  std::vector<std::string> phase_calls() {
    std::vector<std::string> r;
    for (const std::string& s : call_log()) {
      if (s != "Wrap" && s != "Asin" && s != "Acos") r.push_back(s);
    }
    return r;
  }
  // Non-owning pointers to the fakes registered in SetUp, kept so that a test can change a result
  // or read the recorded calls.
  FakeGuestFunction* nearest_;
  FakeGuestFunction* along_;
  FakeGuestFunction* curve_;
  FakeGuestFunction* turn_;
  FakeGuestFunction* speed_;
  FakeGuestFunction* anim_;
  FakeGuestFunction* accum_;
  FakeGuestFunction* state_;
  FakeGuestFunction* camera_;
  FakeGuestFunction* find_;
  FakeGuestFunction* create_;
  FakeGuestFunction* set_pos_;
  FakeGuestFunction* set_scale_;
  FakeGuestFunction* set_rot_;
  // Hold the vectors from the latest call only. A step that skips the call leaves the earlier
  // contents, so the tests check the call count when a skip is expected.
  std::vector<float> accumulated_, marker_pos_, marker_scale_, marker_rot_;
};

TEST_F(PathCameraStepTest, WithoutANearestPointNothingChanges) {
  // The result is 0x200 rather than 0: its low byte is zero, and the step must still take it as
  // not found.
  nearest_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0x200; });
  put(kChar + 2324, {7, 7, 7, 7});
  // The bits stay 0 afterwards, which shows that this exit comes before the statics are
  // initialised.
  st32(guest_data::StaticInitBits, 0);
  run(0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Nearest"}));
  EXPECT_EQ(floats_at(kChar + 2324, 4), (std::vector<float>{7, 7, 7, 7}));
  EXPECT_EQ(ld32(guest_data::StaticInitBits), 0u);
}

TEST_F(PathCameraStepTest, ThePathEndNotifiesTheRegistryEntry) {
  along_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 1; });
  run(0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Nearest", "Along", "Entry", "PathEnd"}));
  EXPECT_EQ(along_->calls()[0].arg_f32(0), 35.0f);
  // The start point and the result share one address, so the point at +2324 is advanced in place.
  EXPECT_EQ(along_->calls()[0].args[1], kChar + 2324);
  EXPECT_EQ(along_->calls()[0].args[2], kChar + 2324);
  clear_calls();
  // Without a registry entry there is no object to notify, so the step ends without the virtual
  // call.
  fake(guest_addr::ObjectTableCursor_GetEntry, "Entry").returns(0);
  run(0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Nearest", "Along", "Entry"}));
}

TEST_F(PathCameraStepTest, WithoutACameraTheStepDoesNothing) {
  // The camera check comes before the path query: not even Nearest is logged.
  st32(kOwner + 1208, 0);
  run(0);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PathCameraStepTest, AFullStepRunsItsPhasesInOrder) {
  run(0);
  EXPECT_EQ(phase_calls(), (std::vector<std::string>{"Nearest", "Along", "Turn", "Turn", "Turn", "Speed", "Offset",
                                                     "Accum", "FrameStep", "Camera", "Find", "Eye", "Eye", "SetPos",
                                                     "SetScale", "SetRot"}));
  // Path direction (0, 0, 3) normalised.
  EXPECT_EQ(floats_at(kChar + 2324, 4), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(floats_at(kChar + 4864, 4), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(floats_at(kChar + 4932, 4), (std::vector<float>{0, 1, 0, 0}));  // CamUp
  // The anchor two units ahead of the eye; its copy.
  EXPECT_NEAR(ldf32(guest_data::AnchorPoint + 8), 2.0, 1e-6);
  EXPECT_EQ(ldf32(guest_data::AnchorPoint + 12), 1.0f);
  // Compared as raw words, because the character's copy must match the anchor bit for bit.
  EXPECT_EQ(ld32(kChar + 4956), ld32(guest_data::AnchorPoint + 8));
  // Aim (0, 0, 12) straight ahead of the character: heading 0, pitch 0; the bank towards
  // twice the heading error -0.3.
  EXPECT_FLOAT_EQ(turn_->calls()[0].arg_f32(1), -0.6f);
  EXPECT_NEAR(ldf32(kScene + 216), 0.0, 1e-6);
  EXPECT_NEAR(ldf32(kScene + 220), 0.0, 1e-6);
  // The heading starts at 0.3 and its target is 0, so the error is -0.3 and the bank target is
  // -0.6.
  EXPECT_FLOAT_EQ(ldf32(kScene + 224), -0.6f);
  // Blend: 0.5 x (2, 2, 2, 2) + 0.5 x (0.5 along the path).
  EXPECT_EQ(accumulated_, (std::vector<float>{1, 1, 1.25f, 1}));
  EXPECT_EQ(ldf32(kChar + 1768), 2.0f);
  EXPECT_EQ(camera_->calls()[0].args[0], 0u);
  // The marker one unit in front of the eye, at half scale, facing the view.
  EXPECT_NEAR(marker_pos_[2], 1.0, 1e-6);
  EXPECT_EQ(marker_pos_[3], 1.0f);
  EXPECT_EQ(marker_scale_, (std::vector<float>{0.5f, 0.5f, 0.5f, 0}));
  EXPECT_EQ(marker_rot_, (std::vector<float>{0, 0, 0.75f, 0.5f}));
  EXPECT_EQ(set_pos_->calls()[0].ecx, kMarkerScene);
  EXPECT_EQ(ld32(kChar + 1792), 0x66u);
  // Bit 0 of the byte at +16 is set once the marker has been placed; blocked input leaves it
  // alone.
  EXPECT_EQ(ld8(kMarkerScene + 16) & 1u, 1u);
  EXPECT_EQ(find_->calls()[0].args[0], 0x55u);
  EXPECT_EQ(find_->calls()[0].ecx, guest_data::AssetManager);
}

TEST_F(PathCameraStepTest, CallsReturnToTheirDocumentedAddresses) {
  run(0);
  EXPECT_EQ(turn_->calls()[0].ret, ret(0x16AA));
  EXPECT_EQ(turn_->calls()[1].ret, ret(0x16EA));
  EXPECT_EQ(turn_->calls()[2].ret, ret(0x172E));
  // Compared as raw words, so these float arguments must match to the last bit.
  EXPECT_EQ(turn_->calls()[0].args[2], 0x3DCCCCCDu);
  EXPECT_EQ(turn_->calls()[0].args[3], 0x3DA0D97Cu);
  EXPECT_EQ(speed_->calls()[0].ret, ret(0x1C9C));
  EXPECT_EQ(accum_->calls()[0].ret, ret(0x20ED));
  EXPECT_EQ(camera_->calls()[0].ret, ret(0x2143));
  EXPECT_EQ(find_->calls()[0].ret, ret(0x2186));
  EXPECT_EQ(set_pos_->calls()[0].ret, ret(0x2408));
  EXPECT_EQ(set_scale_->calls()[0].ret, ret(0x2435));
  EXPECT_EQ(set_rot_->calls()[0].ret, ret(0x2537));
}

TEST_F(PathCameraStepTest, TheFirstCallFillsTheStaticsFromTheCameraAndTheCharacter) {
  // The bits are cleared and the statics zeroed, so useful values can only come from the
  // first-call initialisation. The eye comes from the camera's vector at +676 and the anchor from
  // the character's position.
  st32(guest_data::StaticInitBits, 0);
  put(guest_data::ViewEye, {0, 0, 0, 0});
  put(guest_data::ViewTarget, {0, 0, 0, 0});
  put(guest_data::AnchorPoint, {0, 0, 0, 0});
  put(kCam + 676, {0, 0, -1, 1});
  put(kScene + 200, {1, 0, 5, 1});
  run(0);
  EXPECT_EQ(ld32(guest_data::StaticInitBits), 7u);
  // The anchor (1, 0, 5) seen from (0, 0, -1): the horizontal cosine 1 / sqrt(37).
  EXPECT_NEAR(curve_->calls()[0].arg_f32(0), 1.0 / std::sqrt(37.0), 1e-6);
  // Phase 4 refreshed the view points from the camera.
  EXPECT_EQ(floats_at(guest_data::ViewEye, 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(floats_at(guest_data::ViewTarget, 4), (std::vector<float>{0, 0, 1, 1}));
}

TEST_F(PathCameraStepTest, TheAnchorKeepsItsViewTangentAndRecentresWhenIdle) {
  struct Case {
    float timer;
    float anchor_x;
    float timer_after;
  };
  // The anchor at (1, 0, 2) from the eye: horizontal tangent 0.5, placed 2 x 0.5 to the right.
  const Case cases[] = {{0.0f, 1.0f, 1.0f}, {15.0f, 0.8f, 16.0f}, {25.0f, 0.0f, 26.0f}};
  for (const Case& k : cases) {
    // The step writes back the anchor and the view points, so each case has to restore them.
    put(guest_data::AnchorPoint, {1, 0, 2, 1});
    put(guest_data::ViewEye, {0, 0, 0, 1});
    put(guest_data::ViewTarget, {0, 0, 1, 1});
    stf32(kChar + 4984, k.timer);
    run(0);
    EXPECT_NEAR(ldf32(guest_data::AnchorPoint), k.anchor_x, 1e-5) << k.timer;
    // With no stick input the idle timer grows by one per step. The x of 1 is kept at timer 0, has
    // shrunk to 0.8 at 15 and is fully centred at 25.
    EXPECT_EQ(ldf32(kChar + 4984), k.timer_after);
  }
}

TEST_F(PathCameraStepTest, TheTangentsAreLimited) {
  stf32(guest_data::Float_31CB0C, 0.25f);
  stf32(guest_data::Float_31CB04, 0.25f);
  put(guest_data::AnchorPoint, {1, 1, 2, 1});
  run(0);
  // The axes are limited differently. The expected y is 2 x 0.25, using the lowered constant
  // itself, while x is 2 x 0.796, a value of its own rather than the 0.25 set above.
  EXPECT_NEAR(ldf32(guest_data::AnchorPoint), 2 * 0.796, 1e-5);
  EXPECT_NEAR(ldf32(guest_data::AnchorPoint + 4), 0.5, 1e-5);
}

TEST_F(PathCameraStepTest, TheStickMovesTheAnchor) {
  struct Case {
    float x, y;
    uint32_t invert;
    uint32_t control;
    float ax, ay;
  };
  // A stick value of 0.5 over the view distance 2 moves the anchor by 1. Positive stick y lowers
  // the anchor unless the invert flag is set, and bit 0x80 of the character's byte at +1356 blocks
  // the stick altogether.
  const Case cases[] = {{0.5f, 0.5f, 0, 0, 1.0f, -1.0f},
                        {0.5f, 0.5f, 1, 0, 1.0f, 1.0f},
                        {0.5f, 0.5f, 0, 0x80, 0.0f, 0.0f}};
  for (const Case& k : cases) {
    put(guest_data::AnchorPoint, {0, 0, 2, 1});
    put(guest_data::ViewEye, {0, 0, 0, 1});
    put(guest_data::ViewTarget, {0, 0, 1, 1});
    set_stick(k.x, k.y);
    st32(guest_data::StickInvertFlag, k.invert);
    st8(kChar + 1356, static_cast<uint8_t>(k.control));
    // Starts above zero so that a reset by the stick (0) can be told from another idle step (6).
    stf32(kChar + 4984, 5.0f);
    run(0);
    EXPECT_NEAR(ldf32(guest_data::AnchorPoint), k.ax, 1e-5);
    EXPECT_NEAR(ldf32(guest_data::AnchorPoint + 4), k.ay, 1e-5);
    EXPECT_EQ(ldf32(kChar + 4984), k.control != 0 ? 6.0f : 0.0f);  // blocked input counts as idle
  }
}

TEST_F(PathCameraStepTest, TheStickMoveIsAFloatOfTheFrame) {
  // MoveX = k x (frame time x StickX) is stored as a float before the view distance 3 scales it
  // into the anchor; kept at 53 bits the anchor's x comes out 0x3FDE012C. Anchor straight ahead,
  // so both tangents are tan(float(pi / 2) - acos 0). Expected bits from a python model of the
  // steps (fractions; the host's tangent).
  stf32(guest_data::FloatThree, 3.0f);
  // With a stick x of about 0.8156 the move is about 0.7088 x 0.8156 = 0.5781, and the view
  // distance 3 takes it to about 1.7344. The wrong rounding shows only in the last bit, so the
  // result is compared as a word.
  stf32(guest_data::Float_2EE920, 0x1.6ae932p-1f);
  // The two control words select 64-bit and 24-bit x87 precision. The stored result must be the
  // same under both.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    put(guest_data::AnchorPoint, {0, 0, 2, 1});
    put(guest_data::ViewEye, {0, 0, 0, 1});
    put(guest_data::ViewTarget, {0, 0, 1, 1});
    set_stick(0x1.a19c14p-1f, 0);
    run(0);
    EXPECT_EQ(ld32(guest_data::AnchorPoint), 0x3FDE012Bu);
  }
}

TEST_F(PathCameraStepTest, NonZeroFlagsKeepTheBank) {
  run(1);
  // The bank's Turn is the one skipped, so the first recorded call is now the one returning to
  // 0x16EA, and the 0.4 from SetUp survives.
  ASSERT_EQ(turn_->calls().size(), 2u);
  EXPECT_EQ(ldf32(kScene + 224), 0.4f);
  EXPECT_EQ(turn_->calls()[0].ret, ret(0x16EA));
  EXPECT_TRUE(accum_->calls().empty());  // flag bit 0: no accumulation
}

TEST_F(PathCameraStepTest, AnAimPointAtTheCharacterTurnsNothing) {
  // Puts the character exactly on the aim point (0, 0, 12). A zero aim vector gives no heading, so
  // the rotation must stay as it was while the path direction is still stored.
  put(kScene + 200, {0, 0, 12, 1});
  run(0);
  EXPECT_TRUE(turn_->calls().empty());
  EXPECT_EQ(floats_at(kScene + 216, 3), (std::vector<float>{0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(floats_at(kChar + 4864, 4), (std::vector<float>{0, 0, 1, 0}));
}

TEST_F(PathCameraStepTest, PathSpeedAndAccumulationFollowTheFlags) {
  run(2);  // no path-speed call: the least speed 0.005
  EXPECT_TRUE(speed_->calls().empty());
  // The offset contributes 0.5 x 2 = 1 and the least speed 0.5 x 0.005, giving 1.0025.
  EXPECT_FLOAT_EQ(accumulated_[2], 1.0f + 0.5f * 0.005f);
  clear_calls();
  run(3);
  EXPECT_TRUE(speed_->calls().empty());
  EXPECT_TRUE(accum_->calls().empty());
  // Flags 3 drops both the speed update and the accumulation, yet the camera update still runs.
  EXPECT_EQ(camera_->calls().size(), 1u);
  clear_calls();
  fake(guest_addr::CharacterC_UpdatePathSpeed, "Speed").pops(8).returns_st0(0.1);  // not above the bound
  run(0);
  EXPECT_FLOAT_EQ(accumulated_[2], 1.0f + 0.5f * 0.005f);
}

TEST_F(PathCameraStepTest, ThePullTowardsTheViewRayIsLimited) {
  stf32(guest_data::FloatQuarter, 1.0f);
  put(kScene + 200, {3, 0, 5, 1});
  // Flag bit 1 leaves only the least speed along z, so x shows the pull alone. Limited: -1.5
  // becomes -1, half of that is -0.5, and the offset's 1 gives 0.5. Unlimited: half of -1.5 is
  // -0.75, giving 0.25.
  run(2);
  // The ray point (0, 0, 5): pull 0.5 x (-3, 0, 0) limited to length 1, then half of it blended.
  EXPECT_NEAR(accumulated_[0], 1.0 - 0.5, 1e-5);
  EXPECT_NEAR(accumulated_[2], 1.0 + 0.5 * 0.005, 1e-5);
  stf32(guest_data::FloatQuarter, 100.0f);
  run(2);
  EXPECT_NEAR(accumulated_[0], 1.0 - 0.75, 1e-5);  // unlimited: 0.5 x 0.5 x -3
}

TEST_F(PathCameraStepTest, TheAnimationRuleAndTheCountdown) {
  struct Case {
    uint32_t anim;
    uint8_t event;
    uint8_t fast;
    bool request;
  };
  // 0x09000014 requests the new animation unless the speed update reports fast. 0x090001A8 also
  // needs the event byte set. 0x090001A9 does so with both event and fast set, and not without the
  // event. The last row shows another animation being left alone.
  const Case cases[] = {{0x09000014, 0, 0, true},  {0x09000014, 0, 1, false}, {0x090001A8, 1, 0, true},
                        {0x090001A8, 0, 0, false}, {0x090001A8, 1, 1, false}, {0x090001A9, 1, 1, true},
                        {0x090001A9, 0, 0, false}, {0x09000002, 1, 0, false}};
  for (const Case& k : cases) {
    anim_->clear();
    st32(kScene + 376, k.anim);
    st8(kChar + 1960, k.event);
    uint8_t fast = k.fast;
    // The speed routine reports fast through the pointer in its first argument, so the fake has to
    // write that byte as well as return a speed.
    fake(guest_addr::CharacterC_UpdatePathSpeed, "Speed").pops(8).returns_st0(0.5).does(
        [fast](GuestContext&, const FakeCall& call) { st8(call.args[0], fast); });
    run(0);
    EXPECT_EQ(anim_->calls().size(), k.request ? 1u : 0u) << std::hex << k.anim;
    if (k.request) {
      EXPECT_EQ(anim_->calls()[0].args[0], 0x09000008u);
      EXPECT_EQ(anim_->calls()[0].ret, ret(0x1CE8));
    }
  }
  stf32(kChar + 1768, 0.0f);
  run(0);
  EXPECT_TRUE(state_->calls().empty());  // the model record's word +10 is 0
  // An expired countdown requests state 27 only when this halfword of the motion record is
  // nonzero. The countdown itself stays at 0 and doesn't go negative.
  st16(kMotion + 10, 1);
  run(0);
  ASSERT_EQ(state_->calls().size(), 1u);
  EXPECT_EQ(state_->calls()[0].args[0], 27u);
  EXPECT_EQ(ldf32(kChar + 1768), 0.0f);
}

TEST_F(PathCameraStepTest, AMissingMarkerIsCreatedAtTheEntryPosition) {
  find_->returns(0);
  std::vector<float> words;
  create_->does([&](GuestContext&, const FakeCall& call) {
    // At entry esp points at the return address, so the arguments start at esp + 4. Words 0 and 1
    // are ids, 2 to 5 the position and 6 to 9 the rotation, which makes words[4] the position's z
    // and words[8] the bank.
    for (uint32_t i = 0; i < 12; ++i) words.push_back(ldf32(call.esp + 4 + 4 * i));
  });
  run(0);
  const FakeCall& k = create_->calls()[0];
  EXPECT_EQ(k.ret, ret(0x220A));
  EXPECT_EQ(k.args[0], 0x01000012u);
  EXPECT_EQ(k.args[1], 0x040000F7u);
  // Exactly twelve words also proves that Create ran once.
  ASSERT_EQ(words.size(), 12u);
  EXPECT_EQ(words[4], 5.0f);              // the position taken at entry
  EXPECT_FLOAT_EQ(words[8], -0.6f);       // the rotation as the turn of this call left it
  EXPECT_EQ(words[9], 0.7f);
  EXPECT_EQ(words[10], 0.0f);
  EXPECT_EQ(words[11], 1.0f);
  EXPECT_EQ(ld32(kChar + 1792), 0x66u);

  clear_calls();
  create_->returns(0);
  // The first run replaced the id with 0x66, so it is put back to show that a failed creation
  // leaves it alone.
  st32(kChar + 1792, 0x55);
  run(0);
  // Create is the last call: with no marker the step places, scales and rotates nothing.
  EXPECT_EQ(call_log().back(), "Create");
  EXPECT_EQ(ld32(kChar + 1792), 0x55u);
}

TEST_F(PathCameraStepTest, BlockedInputLeavesTheMarkerSwitchedAsItWas) {
  // Another bit of the byte that blocks the stick with 0x80. The marker's switch bytes stay
  // untouched, but its id is still stored on the character.
  st8(kChar + 1356, 0x10);
  st8(kMarkerScene + 16, 0);
  st8(kMarkerScene + 126, 5);
  run(0);
  EXPECT_EQ(ld8(kMarkerScene + 16), 0u);
  EXPECT_EQ(ld8(kMarkerScene + 126), 5u);
  EXPECT_EQ(ld32(kChar + 1792), 0x66u);
}

}  // namespace path_camera_step_test
