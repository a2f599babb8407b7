/*
 * Drives the aim mode's state handler through its enter (1), frame (0) and leave (2) events and
 * checks the guest memory it writes and the guest calls it makes. The fixture lays out a small
 * world of camera, scene object, items, pad and listeners, and puts fakes in place of the guest
 * functions the handler calls. Those fakes log their names in order, feed chosen results back and
 * copy vectors passed by pointer, so a test can check order, arguments and contents. Each test
 * starts from reset(), changes a few fields and then sends an event. Some tests also switch the
 * x87 control word and compare exact bits, because the handler's results depend on which
 * intermediates stay on the x87 stack.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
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

namespace aim_mode_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;

// Made-up guest addresses. They lie far enough apart that the largest field offset used on one
// record does not reach the next, for example +1208 on kOwner stays below kCamera, 0x1000 further
// on.
constexpr uint32_t kOwner = 0x5A0000;
constexpr uint32_t kCamera = 0x5A1000;
constexpr uint32_t kTuningRecord = 0x5A2000;
constexpr uint32_t kModelItem = 0x5A3000;
constexpr uint32_t kHeld = 0x5A4000;
constexpr uint32_t kActive = 0x5A5000;
constexpr uint32_t kActiveScene = 0x5A6000;
constexpr uint32_t kPads = 0x5A7000;
constexpr uint32_t kNewCamera = 0x5A8000;
constexpr uint32_t kListeners = 0x5B0000;
constexpr uint32_t kLVtable = 0x5B1000;
constexpr uint32_t kDescBase = 0x5B2000;
constexpr uint32_t kDescOther = 0x5B2100;
constexpr uint32_t kDescSlot = 0x5B3000;
constexpr uint32_t kListenSlot = 0x5B3100;

// SetUp installs what stays the same for a whole test, while reset() puts back what single cases
// change. The members below either steer the fakes' answers or hold what the fakes captured.
class AimModeTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    // The expected numbers in the tests rest on these values and not on the symbols' names:
    // FloatTwelfthPi holds 0.25 here, which is the 0.25 in the crosshair's t = (tuning - 0.25) x
    // 2. Changing one means working the expectations out again.
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::FloatFifty, 50.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::FloatTwelfthPi, 0.25f);
    stf32(guest_data::Float_31E0C8, 2.0f);
    stf32(guest_data::Float_2F61A8, 10.0f);
    stf32(guest_data::Float_318268, 4.0f);
    stf32(guest_data::Float_3150C4, 3.0f);
    stf32(guest_data::Float_31E0C4, 5.0f);
    stf32(guest_data::Float_31E0C0, 0.2f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    // The handler reaches the camera by pointers: owner, then +1208 for the current camera, then
    // +556 for its tuning record.
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    st32(kCamera + 556, kTuningRecord);
    st32(guest_data::ActiveCharacter, kActive);
    // LeaveRestoresTheFollowCamera expects this same 4 as the fourth argument of Create.
    st32(kActive + 1352, 4);
    st32(guest_data::ActiveCharacterSceneObject, kActiveScene);
    st32(guest_data::PadManagerObject, kPads);
    // Index 1 selects the second 64-byte pad record, so the analog value is read at kPads + 132 +
    // 64 + 12.
    st8(guest_data::ActivePadIndex, 1);
    state_fake();
    // pops(12) matches three stack arguments of four bytes that the callee removes. The third is a
    // pointer that may be 0, as on enter, so the vector is copied only when there is one.
    overlay_ = &fake(guest_addr::Character_ScreenOverlayStep, "Overlay").pops(12).does(
        [this](GuestContext&, const FakeCall& k) {
          if (k.args[2] != 0) overlay_vec_ = floats_at(k.args[2], 4);
        });
    // By default Create leaves the current camera alone. With new_camera_ set it swaps the owner's
    // pointer, which shows whether the handler fetches the camera again afterwards.
    create_ = &fake(guest_addr::CameraCreateByType, "Create").does([this](GuestContext&, const FakeCall&) {
      if (new_camera_) st32(kOwner + 1208, kNewCamera);
    });
    // Reads the pointer at each call, so a swap made by Create, or a camera of 0 set by a test, is
    // what the handler gets.
    fake(guest_addr::CameraOwner_GetCurrentCamera, "Camera").does([](GuestContext& g, const FakeCall&) {
      g.g_eax = ld32(kOwner + 1208);
    });
    offsets_ = &fake(guest_addr::CameraType3_SetOffsets, "Offsets").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { offsets_vec_ = floats_at(k.args[0], 4); });
    clear_ = &fake(guest_addr::SlotRecord_Clear, "Clear");
    flag_ = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    model_flag_ = &fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
    test_fake(guest_addr::Character_CheckState5Trigger, "State5", 4);
    // Returns its results in three ways: an aim point through the first argument, a word through
    // the third and the score on the x87 stack. The point (7, 8, 9, 1) must turn up again in the
    // Facing call.
    target_ = &fake(guest_addr::CharacterF_FindViewTarget, "Target").pops(16).does(
        [this](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[0], {7, 8, 9, 1});
          st32(k.args[2], 0x1234);
          g.fpush(score_);
        });
    test_fake(guest_addr::Character_TestPoint10000010, "Held", 4);
    fake(guest_addr::Item_GetFloat24, "Tuning").does([this](GuestContext& g, const FakeCall&) { g.fpush(tuning_); });
    test_fake(guest_addr::CharacterF_ScanAheadAndTestAction4, "Scan", 4);
    test_fake(guest_addr::CharacterF_TestLaunchCharge, "Charge", 4);
    facing_ = &fake(guest_addr::CharacterF_LaunchAtFacingTarget, "Facing").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { facing_aim_ = floats_at(k.args[1], 4); });
    launch_ = &fake(guest_addr::CharacterF_LaunchObject, "Launch").pops(4);
    // An identity rotation with w = 0: the offset the handler passes comes back unchanged, so its
    // share of the final view can be read straight from the sum.
    rotate_ = &fake(guest_addr::RotateVector, "Rotate").does([](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[0], {k.arg_f32(1), k.arg_f32(2), k.arg_f32(3), 0.0f});
    });
    view_ = &fake(guest_addr::View_SetVectorsFromArgs, "View").pops(16);
    set216_ = &fake(guest_addr::SceneObject_SetVector216, "Set216").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { set216_vec_ = floats_at(k.args[0], 4); });
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { setpos_vec_ = floats_at(k.args[0], 4); });
    stop_ = &fake(guest_addr::Sound_StopList, "StopList");
    progress_ = &fake(guest_addr::SetProgressFlag, "Progress").pops(4);
    fake(guest_addr::Camera_ViewArcSinAngle, "ArcSin").returns_st0(0.5);
    // Returns a fixed vector whatever the input. RotY then adds 1 to x, so a final x of 2 proves
    // that the second rotation was applied to the first one's result.
    rot_x_ = &fake(guest_addr::RotateVectorAboutX, "RotX").does([](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[0], {1.0f, 2.0f, 0.5f, 0.25f});
    });
    rot_y_ = &fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[0], {k.arg_f32(1) + 1, k.arg_f32(2), k.arg_f32(3), k.arg_f32(4)});
    });
    fake(guest_addr::Camera_GetVector644, "Get644").pops(4).does([this](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[0], view_a_);
    });
    fake(guest_addr::Camera_GetVector660, "Get660").pops(4).does([this](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[0], view_b_);
    });
    arcsin_ = &fake(guest_addr::ClampedArcSin, "ArcSinD").returns_st0(0.125);
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").returns_st0(-0.75);
    // Fills the matrix with 1 to 16, so every element is distinct: a scaled row shows its factor,
    // and a translation row that was not overwritten would still read 13 to 16.
    build_ = &fake(guest_addr::BuildRotationMatrix, "Build").pops(8).does([this](GuestContext&, const FakeCall& k) {
      build_rot_ = floats_at(k.args[0], 4);
      for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, static_cast<float>(i + 1));
    });
    // Both sound lists are asked through the same function; the object pointer tells them apart.
    // +5068 answers loop_on_, any other list analog_on_.
    active_ = &fake(guest_addr::SoundList_IsAnyActive, "Active").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = (k.ecx == kChar + 5068 ? loop_on_ : analog_on_) ? 1u : 0u;
    });
    start_list_ = &fake(guest_addr::Sound_StartOnListAtObject, "StartList").pops(8);
    set_id_ = &fake(guest_addr::SoundList_SetValueById, "SetId").pops(8);
    set_all_ = &fake(guest_addr::SoundList_SetValueAll2, "SetAll").pops(4);
    // Listener classes: slot 0 answers the descriptor kept at the object's +0x20.
    put_vtable(kLVtable, {kDescSlot});
    // The handler notifies a listener through virtual slot 73, so the entry lies 292 bytes into
    // the table.
    st32(kLVtable + 4 * 73, kListenSlot);
    // The answer comes from the object itself, so one vtable can serve listeners of different
    // classes.
    fake(kDescSlot, "Desc").does([](GuestContext& g, const FakeCall& k) { g.g_eax = ld32(k.ecx + 0x20); });
    listen_ = &fake(kListenSlot, "Listen").pops(4);
    // A descriptor's first word points to its base class's descriptor. kDescBase therefore reaches
    // the game object class in one step, while the 0 in kDescOther ends the chain without a match.
    st32(kDescBase, guest_data::GameObject_TypeDescriptor);
    st32(kDescOther, 0);
  }
  static void put_floats_at(uint32_t a, std::vector<float> v) {
    for (uint32_t i = 0; i < v.size(); ++i) stf32(a + 4 * i, v[i]);
  }
  // Clears the call log and restores the neutral case: aim button held, aim rig off, camera type
  // 3, return state 1, no items and no listeners. It leaves the guest constants and the two view
  // vectors alone, so a test may set those before calling it; fields listed here have to be set
  // after it.
  void reset() {
    clear_calls();
    yes_ = {"Held"};
    st32(kOwner + 1208, kCamera);
    st32(kCamera + 916, 0);
    st32(kCamera + 988, 3);
    st32(kChar + 2036, 1);
    st32(kChar + 5000, 0);
    st32(kScene + 316, 0);
    st32(kScene + 376, 0);
    st32(kChar + 1960, 0);
    st32(kChar + 1788, 0);
    stf32(kChar + 1756, 0.0f);
    score_ = 0.5;
    tuning_ = 0.75;
    loop_on_ = analog_on_ = false;
    new_camera_ = false;
    st32(guest_data::AssetManagerCategory0List, 0);
  }
  // The parameter matters on enter, where a non-zero value becomes the state to return to. The
  // tests expect 8 from each of the three events.
  int handle(uint32_t event, uint32_t param = 0) {
    return call_this(CharacterF_AimModeStateHandler, kChar, event, param);
  }
  // Looks only at calls logged since the last reset(), because that clears the log.
  bool called(const std::string& n) const {
    for (const std::string& s : call_log())
      if (s == n) return true;
    return false;
  }
  double score_ = 0.5, tuning_ = 0.75;
  // The camera's vectors +644 (A) and +660 (B): D = (0, 0, -4) -> (0, 0, -1).
  std::vector<float> view_a_ = {1, 2, 3, 9}, view_b_ = {1, 2, -1, 5};
  bool loop_on_ = false, analog_on_ = false, new_camera_ = false;
  std::vector<float> overlay_vec_, offsets_vec_, facing_aim_, set216_vec_, setpos_vec_, build_rot_;
  FakeGuestFunction *overlay_, *create_, *offsets_, *clear_, *flag_, *consume_, *request_, *model_flag_, *sound_,
      *target_, *facing_, *launch_, *rotate_, *view_, *set216_, *setpos_, *stop_, *progress_, *rot_x_, *rot_y_,
      *arcsin_, *wrap_, *build_, *active_, *start_list_, *set_id_, *set_all_, *listen_;
};

TEST_F(AimModeTest, EnterWithParamZero) {
  reset();
  // Non-zero seeds, so that the zeros expected below can only come from the handler.
  st32(kChar + 1788, 5);
  st32(kChar + 2076, 5);
  EXPECT_EQ(handle(1, 0), 8);
  EXPECT_EQ(call_log(), (Log{"Overlay", "Create", "Camera", "Offsets", "Clear", "Flag1504", "Consume", "Request",
                             "ModelFlag", "Sound"}));
  // The first overlay argument follows the event: 0 on enter, 1 on each frame and 2 on leave. Only
  // the frame call is checked for a vector.
  EXPECT_EQ(overlay_->call(0).args[0], 0u);
  EXPECT_EQ(overlay_->call(0).args[1], 1u);
  EXPECT_EQ(overlay_->call(0).args[2], 0u);
  const FakeCall& cr = create_->call(0);
  EXPECT_EQ((Ids{cr.args[0], cr.args[1], cr.args[2], cr.args[3], cr.args[4]}), (Ids{3, 2, kActiveScene, 0, 0}));
  EXPECT_EQ(offsets_->call(0).ecx, kCamera);
  EXPECT_EQ(offsets_vec_, (std::vector<float>{0.0f, 2.5f, -0.15f, 0.0f}));
  EXPECT_EQ(clear_->call(0).ecx, kChar + 4864);
  EXPECT_EQ(first_args(*consume_), Ids{7});
  EXPECT_EQ(first_args(*request_), Ids{0x090001EF});
  EXPECT_EQ(ld32(kChar + 2036), 1u);
  EXPECT_EQ(ld32(kChar + 1788), 0u);
  EXPECT_EQ(ld32(kChar + 2076), 0u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00692u);
  EXPECT_EQ(sound_->call(0).args[1], kScene);
}

TEST_F(AimModeTest, EnterWithReturnStateAndNoCamera) {
  reset();
  // With no current camera the handler must skip Offsets, which would otherwise run on a null
  // object. The missing Request in the log has another cause: it belongs to return state 1 and not
  // to 66.
  st32(kOwner + 1208, 0);
  EXPECT_EQ(handle(1, 66), 8);
  EXPECT_EQ(call_log(), (Log{"Overlay", "Create", "Camera", "Clear", "Flag1504", "Consume", "ModelFlag", "Sound"}));
  EXPECT_EQ(ld32(kChar + 2036), 66u);
}

TEST_F(AimModeTest, FrameWithoutRigStepsTheStartAnimation) {
  struct Case { uint32_t anim, bits; Ids requests; };
  // The follow-up animation is requested only when both conditions hold: the start animation is
  // still the current one and bit 0 of the event bits is set. The second and third cases each
  // break one of them.
  for (const Case& k : std::vector<Case>{{0x090001EF, 1, {0x090001F1}}, {0x090001EF, 0, {}}, {0x09000002, 1, {}}}) {
    reset();
    st32(kScene + 376, k.anim);
    st32(kChar + 1960, k.bits);
    stf32(kChar + 1744, 3.0f);
    EXPECT_EQ(handle(0), 8);
    EXPECT_EQ(first_args(*request_), k.requests);
    // Halved on each frame whatever the animation does: 3.0 x 0.5 = 1.5.
    EXPECT_EQ(ldf32(kChar + 1744), 1.5f);
    EXPECT_FALSE(called("Progress"));
  }
}

TEST_F(AimModeTest, State5EndsTheFrameOnlyForReturnState1) {
  reset();
  yes_.insert("State5");
  EXPECT_EQ(handle(0), 8);
  // A positive State5 answer stops the frame right after the model flag, before the overlay,
  // target search and launch tests.
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "State5"}));
  reset();
  yes_.insert("State5");
  st32(kChar + 2036, 66);
  st16(kModel + 8, 0x10);
  stf32(kModel + 124, 2.0f);
  EXPECT_EQ(handle(0), 8);
  EXPECT_FALSE(called("State5"));
  // For return state 66 the handler writes the model record itself instead of calling ModelFlag:
  // bit 0 is set with the other bits kept (0x10 becomes 0x11), and the speed at +124 becomes 0.
  EXPECT_EQ(ld16(kModel + 8), 0x11);
  EXPECT_EQ(ldf32(kModel + 124), 0.0f);
}

TEST_F(AimModeTest, ReleaseReturnsToTheStoredState) {
  struct Case { uint32_t back; States states; };
  for (const Case& k : std::vector<Case>{{1, {{1, 0, 0}}}, {66, {{66, 0, 1}}}, {40, {{40, 0, 0}}}}) {
    reset();
    // An empty set makes the Held test answer no, which is how the release of the aim button looks
    // to the handler.
    yes_.clear();
    st32(kChar + 2036, k.back);
    // The scene object stores the address of a list node that sits 4 bytes into the attachment.
    // The handler has to subtract 4 to reach the item, so the flags are checked relative to
    // kModelItem.
    st32(kScene + 316, kModelItem + 4);
    st8(kModelItem + 16, 0);
    st8(kModelItem + 126, 1);
    st32(kChar + 5000, kHeld);
    st8(kHeld + 16, 0x3);
    EXPECT_EQ(handle(0), 8);
    EXPECT_EQ(states(), k.states);
    // The action is consumed after the state change has been asked for, not before.
    EXPECT_EQ(call_log().last(3), (Log{"Held", "State", "Consume"}));
    EXPECT_EQ(first_args(*consume_), Ids{7});
    // With the rig off the model item is shown: its active bit is set, and its transform-valid
    // byte is cleared because the old transform no longer counts.
    EXPECT_EQ(ld8(kModelItem + 16), 1);
    EXPECT_EQ(ld8(kModelItem + 126), 0);
    EXPECT_EQ(ld8(kHeld + 16), 0x2);   // cleared every frame, set again only by the rig
  }
}

TEST_F(AimModeTest, CrosshairColourAndSize) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // lit is the expected green and blue. A score of 0.5 keeps them at 1, while 1.0, 2.0 and NaN
  // give 0 and so pure red; NaN must take the same branch as a high score. For the size, tuning
  // 0.5 gives t = 0.5 and z = 12, while 3.0 gives 5.5, held to 1, and z = 14.
  struct Case { double score; float lit; double tuning; float z; };
  // t = (tuning - 0.25) x 2 held to 0..1; z = 10 + 4 t.
  const std::vector<Case> cases = {{0.5, 1.0f, 0.75, 14.0f}, {1.0, 0.0f, 0.5, 12.0f}, {nan, 0.0f, 0.0, 10.0f},
                                   {2.0, 0.0f, 3.0, 14.0f}};
  for (const Case& k : cases) {
    reset();
    score_ = k.score;
    tuning_ = k.tuning;
    // Seeded with 5 so that a component the handler failed to write would show.
    put_floats(kChar + 3344, {5, 5, 5, 5});
    EXPECT_EQ(handle(0), 8);
    EXPECT_EQ(floats_at(kChar + 3344, 4), (std::vector<float>{1.0f, k.lit, k.lit, 0.0f})) << k.score;
    ASSERT_EQ(overlay_->count(), 1u);
    EXPECT_EQ(overlay_->call(0).args[0], 1u);
    EXPECT_EQ(overlay_->call(0).args[1], 1u);
    EXPECT_EQ(overlay_vec_, (std::vector<float>{0, 0, 0, k.z})) << k.tuning;
    const FakeCall& t = target_->call(0);
    EXPECT_EQ(t.arg_f32(1), 0.95f);
    EXPECT_EQ(t.arg_f32(3), 50.0f);
  }
}

// t = (tuning - c) x k and z = c' + k' x t stay on the x87 stack; only z is stored. Expected bits
// from a model of the steps with exact fractions, each rounded to 53 or 24 bits as the control
// word says and z to f32.
TEST_F(AimModeTest, CrosshairSizeKeepsItsSteps) {
  // These replace the fixture's round values for this test with ones whose intermediate results do
  // not fit in 24 bits. SetUp runs again for the next test and restores the round ones.
  stf32(guest_data::FloatTwelfthPi, 0x1.b4c1ecp-3f);
  stf32(guest_data::Float_31E0C8, 0x1.d1f9bep-1f);
  stf32(guest_data::Float_2F61A8, 0x1.42cc56p+3f);
  stf32(guest_data::Float_318268, 0x1.630966p+2f);
  // 0x007F clears the precision field, bits 8 and 9 of the control word, which makes each x87 step
  // round to 24 bits. The two expected sizes are neighbouring floats.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.db5852p+3f}, {0x007F, 0x1.db585p+3f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset();
    c.g_fpu_cw = cw;
    tuning_ = 0x1.284fb6p+0f;
    EXPECT_EQ(handle(0), 8);
    ASSERT_EQ(overlay_vec_.size(), 4u);
    // Compared as bits, since a tolerance of even one unit in the last place would accept either
    // result and hide a lost or added rounding.
    EXPECT_EQ(bits(overlay_vec_[3]), bits(want));
  }
}

TEST_F(AimModeTest, LaunchesUseTheVariant) {
  // The return state picks the variant passed to both launch functions: 0 for state 1 and 10 for
  // state 66. Scan alone decides the facing launch and Charge alone the other, so one frame may do
  // both or neither.
  struct Case { uint32_t back; std::set<std::string> yes; uint32_t variant; bool facing, launch; };
  for (const Case& k : std::vector<Case>{{1, {"Scan", "Charge"}, 0, true, true},
                                         {66, {"Scan"}, 10, true, false},
                                         {66, {"Charge"}, 10, false, true},
                                         {1, {}, 0, false, false}}) {
    reset();
    for (const std::string& y : k.yes) yes_.insert(y);
    st32(kChar + 2036, k.back);
    EXPECT_EQ(handle(0), 8);
    ASSERT_EQ(facing_->count(), k.facing ? 1u : 0u);
    ASSERT_EQ(launch_->count(), k.launch ? 1u : 0u);
    if (k.facing) {
      EXPECT_EQ(facing_->call(0).args[0], k.variant);
      EXPECT_EQ(facing_aim_, (std::vector<float>{7, 8, 9, 1}));
    }
    if (k.launch) {
      EXPECT_EQ(launch_->call(0).args[0], k.variant);
    }
    // Both tests are asked in every case, even when the other has already answered yes.
    EXPECT_EQ(arg0("Scan"), 0u);
    EXPECT_EQ(arg0("Charge"), 0u);
  }
}

TEST_F(AimModeTest, RigTurnsAndPitchesTheModel) {
  reset();
  // A non-zero +916 says that the aiming view is set up, which switches the frame from the plain
  // model to the rig.
  st32(kCamera + 916, 1);
  stf32(kCamera + 564, 1.5f);
  st32(kScene + 316, kModelItem + 4);
  put_floats(kModelItem + 216, {9, 0.3f, 0.4f, 0.6f});
  st8(kModelItem + 16, 0x3);
  EXPECT_EQ(handle(0), 8);
  EXPECT_EQ(progress_->call(0).args[0], 0x44000185u);
  EXPECT_EQ(progress_->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(ldf32(kScene + 220), 1.5f);
  EXPECT_EQ(set216_->call(0).ecx, kModelItem);
  // Only x is replaced, by the 0.5 that the ArcSin fake returned; the item's own y, z and w are
  // passed on. The same 0.5 is then the angle given to RotX, and the item's y of 0.3 the angle
  // given to RotY.
  EXPECT_EQ(set216_vec_, (std::vector<float>{0.5f, 0.3f, 0.4f, 0.6f}));
  const FakeCall& rx = rot_x_->call(0);
  EXPECT_EQ((std::vector<float>{rx.arg_f32(1), rx.arg_f32(2), rx.arg_f32(3), rx.arg_f32(4), rx.arg_f32(5)}),
            (std::vector<float>{0.0f, 2.4f, 0.0f, 0.0f, 0.5f}));
  EXPECT_EQ(rot_y_->call(0).arg_f32(5), 0.3f);
  // R = (2, 2, 0.5, 0.25): position (-2, 3 - 2, -0.5, -0.25).
  EXPECT_EQ(setpos_vec_, (std::vector<float>{-2.0f, 1.0f, -0.5f, -0.25f}));
  // The rig hides the model item by clearing bit 0 and leaves the other bits alone: 0x3 becomes
  // 0x2.
  EXPECT_EQ(ld8(kModelItem + 16), 0x2);
  // No held item: no item steps, no listeners, no sounds.
  EXPECT_FALSE(called("Build"));
  EXPECT_FALSE(called("Active"));
  EXPECT_FALSE(called("Desc"));
}

TEST_F(AimModeTest, RigPlacesTheHeldItem) {
  reset();
  st32(kCamera + 916, 1);
  st32(kChar + 5000, kHeld);
  st8(kHeld + 16, 0x2);
  st8(kHeld + 126, 1);
  tuning_ = 1.5;   // sc = 3
  EXPECT_EQ(handle(0), 8);
  // Written on the first placement only. Bit 0 of +1788, cleared by reset(), records that it has
  // happened, and the second frame below finds it set.
  EXPECT_EQ(ldf32(kChar + 1756), std::numbers::pi_v<float> / 4);
  EXPECT_EQ(ld32(kChar + 1788), 1u);
  EXPECT_EQ(ld8(kHeld + 16), 0x3);
  EXPECT_EQ(ld8(kHeld + 126), 0);
  EXPECT_EQ(arcsin_->call(0).arg_f32(0), 0.0f);
  // atan2(0, -1) + pi = 2 pi.
  EXPECT_FLOAT_EQ(wrap_->call(0).arg_f32(0), static_cast<float>(std::atan2(0.0, -1.0) + std::numbers::pi_v<float>));
  EXPECT_EQ(build_->call(0).ecx, kChar + 5004);
  EXPECT_EQ(build_->call(0).args[1], 4u);
  // Pitch and yaw are the answers of the ArcSinD and Wrap fakes, which shows that the handler uses
  // the wrapped yaw and not the raw 2 pi.
  EXPECT_EQ(build_rot_, (std::vector<float>{0.125f, -0.75f, 0.0f, 0.0f}));
  // Rows 0..2 scaled by 3; the translation row is T = A + D / 2 = (1, 2, 2.5), 1.
  std::vector<float> m = floats_at(kChar + 5004, 16);
  // The D in T is the unit direction (0, 0, -1), not the raw difference (0, 0, -4): z = 3 - 0.5 =
  // 2.5. The last element is 1 and not the 9 that the camera vector carries as its fourth
  // component.
  EXPECT_EQ(m, (std::vector<float>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 1, 2, 2.5f, 1}));
  // A second frame keeps the angle.
  stf32(kChar + 1756, 0.0f);
  EXPECT_EQ(handle(0), 8);
  EXPECT_EQ(ldf32(kChar + 1756), 0.0f);
}

// The squared length, its root and F1 / root stay on the x87 stack; D, the normalised D and the
// item's position T = A + D / 2 are stored. Expected bits from a model of the steps with exact
// fractions (the root rounded once), each step rounded to 53 or 24 bits as the control word says
// and every stored value to f32.
TEST_F(AimModeTest, RigNormalisesTheViewDirectionOnTheX87Stack) {
  view_a_ = {-0x1.c5756cp+0f, 0x1.52ab68p+1f, 0x1.24d376p+0f, 9.0f};
  view_b_ = {0x1.665246p+1f, 0x1.2e64c4p+1f, -0x1.350f6cp+0f, 5.0f};
  struct Case {
    uint16_t cw;
    float dy;
    std::vector<float> t;
  };
  const Case cases[] = {
      {0x037F, -0x1.c300f8p-5f, {-0x1.53cea4p+0f, 0x1.4f2566p+1f, 0x1.d4bae8p-1f}},
      {0x007F, -0x1.c300fap-5f, {-0x1.53cea4p+0f, 0x1.4f2566p+1f, 0x1.d4bae8p-1f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    reset();
    c.g_fpu_cw = k.cw;
    st32(kCamera + 916, 1);
    st32(kChar + 5000, kHeld);
    EXPECT_EQ(handle(0), 8);
    // The precision shows in this value: the two control words give neighbouring floats for the
    // normalised y. The position below comes out the same under both, as its differences vanish
    // when it is stored.
    EXPECT_EQ(bits(arcsin_->call(0).arg_f32(0)), bits(k.dy));
    // The translation row starts after three rows of four floats, 48 bytes into the matrix.
    std::vector<float> m = floats_at(kChar + 5004 + 48, 3);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(bits(m[i]), bits(k.t[i])) << i;
  }
}

TEST_F(AimModeTest, ListenersOfTheGameObjectClassAreTold) {
  reset();
  st32(kCamera + 916, 1);
  st32(kChar + 5000, kHeld);
  // Three listeners: derived, unrelated, derived through a base.
  uint32_t nodes = kListeners;
  uint32_t descs[] = {guest_data::GameObject_TypeDescriptor, kDescOther, kDescBase};
  // Nodes lie 0x40 apart and their objects 0x100 apart in a separate block, so the object
  // addresses tell which listeners were called. A next pointer of 0 ends the list.
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t node = nodes + 0x40 * i;
    uint32_t obj = nodes + 0x8000 + 0x100 * i;
    st32(node, i < 2 ? node + 0x40 : 0);
    st32(node + 12, obj);
    st32(obj, kLVtable);
    st32(obj + 0x20, descs[i]);
  }
  st32(guest_data::AssetManagerCategory0List, nodes);
  EXPECT_EQ(handle(0), 8);
  // The second object, at +0x8100, is left out because its descriptor chain ends without reaching
  // the game object class. Being skipped must not stop the walk, or the third would be missed.
  ASSERT_EQ(listen_->count(), 2u);
  EXPECT_EQ(listen_->call(0).ecx, nodes + 0x8000);
  EXPECT_EQ(listen_->call(1).ecx, nodes + 0x8200);
  EXPECT_EQ(first_args(*listen_), (Ids{1, 1}));
  // The leave event tells them 0.
  reset();
  st32(guest_data::AssetManagerCategory0List, nodes);
  // Here the rig is off and no item is held, so telling the listeners 0 does not depend on either.
  EXPECT_EQ(handle(2), 8);
  EXPECT_EQ(first_args(*listen_), (Ids{0, 0}));
}

TEST_F(AimModeTest, AimSounds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The analog value counts by magnitude: 0.05 is still, while 0.1 itself already moves, as does
  // NaN. A tuning at the fixture's limits of 0.2 and 5.0 is treated like a stick at rest, even
  // with the analog at 0.9.
  struct Case { const char* name; float analog; double tuning; bool loop_on, analog_on; Log log; };
  const std::vector<Case> cases = {
      {"moving starts the analog sound", -0.5f, 1.0, false, false,
       {"Active", "StartList", "Tuning", "Active", "StartList", "SetId", "SetId", "SetAll"}},
      {"moving with sounds on", 0.1f, 1.0, true, true, {"Active", "Tuning", "Active", "SetId", "SetAll"}},
      {"NaN analog counts as moving", nan, 1.0, true, true, {"Active", "Tuning", "Active", "SetId", "SetAll"}},
      {"still stops the analog sound", 0.05f, 1.0, true, true, {"Active", "Tuning", "Active", "StopList", "Sound"}},
      {"still and silent", 0.05f, 1.0, true, false, {"Active", "Tuning", "Active"}},
      {"tuning at the top mutes", 0.9f, 5.0, true, true, {"Active", "Tuning", "Active", "StopList", "Sound"}},
      {"tuning at the bottom", 0.9f, 0.2, true, true, {"Active", "Tuning", "Active", "StopList", "Sound"}},
  };
  for (const Case& k : cases) {
    reset();
    st32(kCamera + 916, 1);
    st32(kChar + 5000, kHeld);
    stf32(kPads + 132 + 64 + 12, k.analog);
    loop_on_ = k.loop_on;
    analog_on_ = k.analog_on;
    tuning_ = k.tuning;
    EXPECT_EQ(handle(0), 8);
    Log log;
    // Keeps only the sound steps, from the first list query up to the target search. Tuning is
    // read elsewhere in the frame too, so the whole log would bring in unrelated entries.
    bool after = false;
    for (const std::string& n : call_log()) {
      if (n == "Active") after = true;
      if (n == "Target") break;
      if (after) log.push_back(n);
    }
    EXPECT_EQ(log, k.log) << k.name;
    if (called("SetAll")) {
      // m = 0.5: (0.5 + 1) x 50 = 75 and x 100 = 150, truncated.
      if (k.analog == -0.5f) {
        EXPECT_EQ(set_id_->call(0).args[0], 0x1AF00694u);
        // This first SetId, with level 0 for the loop sound, happens when the analog sound starts.
        // With both sounds already on, a frame makes just the one SetId call for 0x1AF00695.
        EXPECT_EQ(set_id_->call(0).args[1], 0u);
        EXPECT_EQ(set_id_->call(1).args[0], 0x1AF00695u);
        EXPECT_EQ(set_id_->call(1).args[1], 75u);
        EXPECT_EQ(set_all_->call(0).args[0], 150u);
        EXPECT_EQ(start_list_->call(0).ecx, kChar + 5068);
        EXPECT_EQ(start_list_->call(0).args[0], 0x1AF00694u);
        EXPECT_EQ(start_list_->call(1).ecx, kChar + 5076);
        EXPECT_EQ(start_list_->call(1).args[0], 0x1AF00695u);
        EXPECT_EQ(start_list_->call(1).args[1], kScene);
      }
    }
    // Stopping the analog list goes together with one closing sound. If the list was already
    // silent neither call is made, so the closing sound does not repeat on each still frame.
    if (called("StopList")) {
      EXPECT_EQ(stop_->call(0).ecx, kChar + 5076);
      EXPECT_EQ(sound_->call(0).args[0], 0x1AF00696u);
    }
  }
}

// m + F1 stays on the x87 stack for both products: with m = 0.5 - 2^-24 it needs 25 bits, so the
// truncated levels are 74 and 149 at 53 bits and 75 and 150 once it rounds to 24 bits (a tie, to
// even), worked out by hand.
TEST_F(AimModeTest, AnalogLevelKeepsTheSum) {
  struct Case {
    uint16_t cw;
    uint32_t by_id, all;
  };
  for (const Case& k : {Case{0x037F, 74, 149}, Case{0x007F, 75, 150}}) {
    SCOPED_TRACE(k.cw);
    reset();
    c.g_fpu_cw = k.cw;
    st32(kCamera + 916, 1);
    st32(kChar + 5000, kHeld);
    // Negative, so the handler must take the magnitude before adding 1.
    stf32(kPads + 132 + 64 + 12, -(0.5f - 0x1p-24f));
    loop_on_ = analog_on_ = true;
    tuning_ = 1.0;
    EXPECT_EQ(handle(0), 8);
    ASSERT_EQ(set_id_->count(), 1u);
    // At the wider precision (1.5 - 2^-24) x 50 is just under 75 and truncates to 74. Rounded to
    // 24 bits the sum is exactly 1.5, which gives 75.
    EXPECT_EQ(set_id_->call(0).args[1], k.by_id);
    ASSERT_EQ(set_all_->count(), 1u);
    EXPECT_EQ(set_all_->call(0).args[0], k.all);
  }
}

TEST_F(AimModeTest, LeaveRestoresTheFollowCamera) {
  reset();
  st32(kScene + 316, kModelItem + 4);
  put_floats(kModelItem + 200, {1, 2, 3, 4});
  st16(kModelItem + 16, 0x100);
  st8(kModelItem + 126, 1);
  st32(kChar + 5000, kHeld);
  st8(kHeld + 16, 0x3);
  stf32(kScene + 216, 2.0f);
  EXPECT_EQ(handle(2), 8);
  // Camera comes before Create here, the reverse of enter: the current camera's type decides
  // whether a new one is needed at all.
  EXPECT_EQ(call_log(), (Log{"Overlay", "Camera", "Create", "Set216", "Flag1504", "Request", "ModelFlag", "Sound",
                             "StopList", "StopList"}));
  EXPECT_EQ(ldf32(kChar + 1824), 50.0f);
  EXPECT_EQ(overlay_->call(0).args[0], 2u);
  const FakeCall& cr = create_->call(0);
  EXPECT_EQ((Ids{cr.args[0], cr.args[1], cr.args[2], cr.args[3], cr.args[4]}), (Ids{1, 2, kActiveScene, 4, 0}));
  EXPECT_EQ(ldf32(kScene + 216), 0.0f);
  EXPECT_EQ(set216_vec_, std::vector<float>(4, 0.0f));
  EXPECT_EQ(floats_at(kModelItem + 200, 4), std::vector<float>(4, 0.0f));
  // Bit 0 is set through the 16-bit word, and the high byte's 0x100 must survive.
  EXPECT_EQ(ld16(kModelItem + 16), 0x101);
  EXPECT_EQ(ld8(kModelItem + 126), 0);
  EXPECT_EQ(ld8(kHeld + 16), 0x2);
  EXPECT_EQ(first_args(*request_), Ids{0x090001F0});
  EXPECT_EQ(model_flag_->call(0).args[0], 0u);
  EXPECT_EQ(model_flag_->call(0).args[1], 1u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00693u);
  // Both sound lists are stopped on leave without asking first whether they are active.
  EXPECT_EQ(stop_->call(0).ecx, kChar + 5068);
  EXPECT_EQ(stop_->call(1).ecx, kChar + 5076);
}

TEST_F(AimModeTest, LeaveWithReturnState66) {
  // The aiming view was set up: the new camera's view comes from the character.
  reset();
  st32(kChar + 2036, 66);
  st32(kCamera + 916, 1);
  // Create now swaps the camera, so the View call has to land on kNewCamera. A handler that kept
  // the pointer from its first Camera call would set the old one.
  new_camera_ = true;
  put_floats(kScene + 200, {10, 20, 30, 1});
  EXPECT_EQ(handle(2), 8);
  EXPECT_EQ(call_log(), (Log{"Overlay", "Camera", "Create", "Rotate", "Camera", "View", "Flag1504", "Sound",
                             "StopList", "StopList"}));
  EXPECT_EQ(view_->call(0).ecx, kNewCamera);
  const FakeCall& v = view_->call(0);
  // The character's position plus the rotated offset (0, 1.5, 1): 20 + 1.5 = 21.5 and 30 + 1 = 31.
  // The w of 1 comes from the position, as the rotation gives 0.
  EXPECT_EQ((std::vector<float>{v.arg_f32(0), v.arg_f32(1), v.arg_f32(2), v.arg_f32(3)}),
            (std::vector<float>{10.0f, 21.5f, 31.0f, 1.0f}));
  // Already the follow camera: none is created.
  reset();
  // Camera type 1 is the type that leave would create, so there is nothing to replace.
  st32(kCamera + 988, 1);
  EXPECT_EQ(handle(2), 8);
  EXPECT_FALSE(called("Create"));
}

}  // namespace aim_mode_test
