/*
 * Checks the aiming state handler phase by phase on guest memory laid out by hand, with fakes
 * answering for the guest functions it calls. SetUp links character, scene object, item, camera
 * owner and camera, fills the jump table and picks an animation whose body does nothing, so a test
 * turns on just the part it is about. The fakes method then installs the answers by name, and
 * frame runs phase 0 and returns the order of calls. Each table of cases repeats SetUp and
 * clear_calls per case, since the handler's words persist in guest memory.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/engine_data_packages.h"

namespace aim_camera_test {

using V = std::vector<std::string>;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x550000;
constexpr uint32_t kActive = 0x560000;
constexpr uint32_t kActiveScene = 0x570000;

class AimCameraTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    // The list holds the address of the node, 4 bytes into the item; the handler subtracts that
    // again to get kItem.
    st32(kScene + 316, kItem + 4);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    st32(kCamera + 916, 1);
    st32(kCamera + 988, 3);
    // The active character is a separate object from kChar, so a call that took the kind or the
    // scene object from the wrong one would show.
    st32(guest_data::ActiveCharacter, kActive);
    st32(kActive + 1352, 2);
    st32(guest_data::ActiveCharacterSceneObject, kActiveScene);
    // Small round values keep the sums exact in floats, so results can be compared with EXPECT_EQ.
    // The 3.0 enters the heading sum, as in 0.5 + 3 - 1 = 2.5.
    stf32(guest_data::FloatPi, 3.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_30EAB0, 5.0f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::Float_2F4CD0, 20.0f);
    stf32(guest_data::BaseOverFrameRate, 2.0f);
    // Animations 0x98..0x9E: 0x98 and 0x9B to the first body, 0x9E the firing one, 0x9A after a shot.
    const uint32_t table[7] = {0x10ABF8, 0x10AD24, 0x10ACC1, 0x10ABF8, 0x10AD24, 0x10AD24, 0x10AC36};
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::CharacterB_AimCameraStateHandler_JumpTable + 4 * i, table[i]);
    st32(kScene + 376, 0x09000099u);  // a default-body animation
  }
  // Fakes of a frame; tests named in `yes` answer true.
  void fakes(const V& yes, double score = 0.5) {
    // Captures the names by value because the fakes answer after this function has returned, when
    // a reference to the argument could dangle.
    auto on = [yes](const std::string& n) -> uint32_t {
      return std::find(yes.begin(), yes.end(), n) != yes.end() ? 1u : 0u;
    };
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::Camera_ViewArcSinAngle, "Pitch").returns_st0(0.25);
    fake(guest_addr::Camera_ViewHeading, "Heading").returns_st0(0.5);
    // Adds 0.125 so that a test can tell the wrapped angle from the one passed in.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(0)) + 0.125); });
    // Copies the floats during the call, because the handler writes other values into the same
    // guest local later in the frame.
    vec216_ = &fake(guest_addr::SceneObject_SetVector216, "Vector216").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { vec216_value_ = floats_at(k.args[0], 4); });
    // The two rotations return different fixed vectors, 7 to 10 here and 1 to 4 from the next one,
    // so a test can see which result feeds which step.
    rotx_ = &fake(guest_addr::RotateVectorAboutX, "RotX").does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 7.0f + static_cast<float>(i));
    });
    roty_ = &fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 1.0f + static_cast<float>(i));
    });
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { pos_value_ = floats_at(k.args[0], 4); });
    fake(guest_addr::CharacterB_FindAimTarget, "Aim").pops(12).returns_st0(score);
    fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4).returns(on("State5"));
    fake(guest_addr::Character_WasAction3Pressed, "Action3").returns(on("Action3"));
    fake(guest_addr::Character_TestPoint10000010, "Point").pops(4).returns(on("Point"));
    set_ = &fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    create_ = &fake(guest_addr::CameraCreateByType, "Create");
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kItem);
    // One fake serves both queries and tells them apart by the action number, so a case can hold 4
    // and 8 separately.
    fake(guest_addr::Character_IsActionHeld, "Held").pops(4).does([on](GuestContext& g, const FakeCall& k) {
      g.g_eax = on(k.args[0] == 4 ? "Held4" : "Held8");
    });
    overlay_ = &fake(guest_addr::Character_ScreenOverlayStep, "Overlay").pops(12);
    fake(guest_addr::CameraOwner_GetCurrentCamera, "Camera").returns(kCamera);
    launch_ = &fake(guest_addr::CharacterB_LaunchProjectile, "Launch").pops(4);
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    fake(guest_addr::CharacterB_SignalModelItem, "Signal").pops(4);
    // A first argument of 0 is answered under the name Pressed48 and any other under HeldAction48,
    // so the handler's two tests can differ within one frame.
    fake(guest_addr::CharacterB_TestAction4Or8, "Action48").pops(8).does([on](GuestContext& g, const FakeCall& k) {
      g.g_eax = on(k.args[0] == 0 ? "Pressed48" : "HeldAction48");
    });
  }
  V frame(uint32_t param = 0) {
    EXPECT_EQ(call_this(CharacterB_AimCameraStateHandler, kChar, 0u, param), 8);
    return call_log();
  }
  // Filled by the fakes during a call. The pointers below stay null until the fakes method has
  // run, and each run sets them again.
  std::vector<float> vec216_value_, pos_value_;
  FakeGuestFunction *wrap_ = nullptr, *vec216_ = nullptr, *rotx_ = nullptr, *roty_ = nullptr, *setpos_ = nullptr;
  FakeGuestFunction *set_ = nullptr, *create_ = nullptr, *consume_ = nullptr, *overlay_ = nullptr;
  FakeGuestFunction *launch_ = nullptr, *request_ = nullptr;
};

TEST_F(AimCameraTest, EnterSwitchesToTheAimingCamera) {
  for (uint32_t param : {0u, 1u}) {
    SetUp();
    clear_calls();
    fakes({});
    // The vector is a guest local of the handler, so it is checked inside the call rather than
    // afterwards.
    auto& offsets = fake(guest_addr::CameraType3_SetOffsets, "Offsets").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(floats_at(k.args[0], 4), (std::vector<float>{-1.1f, 2.94f, 1.0f, 0.0f}));
        });
    auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    st32(kChar + 2076, 9);
    EXPECT_EQ(call_this(CharacterB_AimCameraStateHandler, kChar, 1u, param), 8);
    EXPECT_EQ(call_log(), (V{"Overlay", "Create", "Request", "Offsets", "Flag1504", "Consume"}));
    EXPECT_EQ(overlay_->calls()[0].args[0], 0u);
    const FakeCall& cr = create_->calls()[0];
    EXPECT_EQ((std::vector<uint32_t>{cr.args[0], cr.args[1], cr.args[2], cr.args[3], cr.args[4]}),
              (std::vector<uint32_t>{3, 2, kActiveScene, 0, 0}));
    EXPECT_EQ(request_->calls()[0].args[0], param ? 0x0900009Eu : 0x09000098u);
    EXPECT_EQ(offsets.calls()[0].ecx, kCamera);
    EXPECT_EQ(flag.calls()[0].args[0], 0u);
    EXPECT_EQ(ld32(kChar + 2076), 0u);
    EXPECT_EQ(consume_->calls()[0].args[0], 7u);
  }
}

TEST_F(AimCameraTest, LeaveRestoresCameraYawAndItem) {
  for (uint32_t type : {3u, 1u}) {
    SetUp();
    clear_calls();
    fakes({});
    fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    // With type 1 already in place the handler must not create a camera, which is why Create is
    // expected for type 3 only.
    st32(kCamera + 988, type);
    stf32(kCamera + 564, 1.25f);
    // This word, the item's position and its flag byte start non-zero, so the zeros checked below
    // prove that leaving wrote them.
    st32(kScene + 216, 0x1234);
    put_floats(kItem + 200, {1, 2, 3, 4});
    st8(kItem + 126, 1);
    EXPECT_EQ(call_this(CharacterB_AimCameraStateHandler, kChar, 2u, 0u), 8);
    V want = {"Overlay", "Signal"};
    if (type != 1) want.push_back("Create");
    want.insert(want.end(), {"Vector216", "Flag1504", "ModelFlag"});
    EXPECT_EQ(call_log(), want);
    EXPECT_EQ(ldf32(kChar + 1824), 50.0f);
    EXPECT_EQ(ld32(kScene + 216), 0u);
    EXPECT_EQ(ldf32(kScene + 220), 1.25f);
    EXPECT_EQ(vec216_value_, (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(ld8(kItem + 126), 0);
    if (type != 1) {
      EXPECT_EQ(create_->calls()[0].args[0], 1u);
      EXPECT_EQ(create_->calls()[0].args[3], 2u);  // the active character's kind
    }
  }
}

TEST_F(AimCameraTest, FramePlacesTheItemFromTheView) {
  fakes({"Point"});
  stf32(kScene + 220, 1.0f);
  // Only 6 and 8 must survive; the two nines are replaced by the pitch and the wrapped heading.
  put_floats(kItem + 216, {9, 9, 6.0f, 8.0f});
  frame();
  // rel = wrap(0.5 + 3 - 1) = 2.5 + 0.125.
  EXPECT_EQ(wrap_->calls()[0].arg_f32(0), 2.5f);
  EXPECT_EQ(vec216_value_, (std::vector<float>{0.25f, 2.625f, 6.0f, 8.0f}));
  EXPECT_EQ(rotx_->calls()[0].arg_f32(2), 2.75f);
  EXPECT_EQ(rotx_->calls()[0].arg_f32(5), 0.25f);
  EXPECT_EQ(roty_->calls()[0].arg_f32(1), 7.0f);
  EXPECT_EQ(roty_->calls()[0].arg_f32(5), 2.625f);
  EXPECT_EQ(setpos_->calls()[0].ecx, kItem);
  // The second rotation gave (1, 2, 3, 4): each component is negated, and the second is also added
  // to 5, so 5 - 2 = 3.
  EXPECT_EQ(pos_value_, (std::vector<float>{-1.0f, 3.0f, -3.0f, -4.0f}));
  // Without a usable view the item stays, the rest runs.
  for (int variant = 0; variant < 2; ++variant) {
    clear_calls();
    fakes({"Point"});
    // The first variant drops the valid view, the second the attached item; either alone must stop
    // the placement.
    if (variant == 0) st32(kCamera + 916, 0);
    if (variant == 1) st32(kScene + 316, 0);
    V log = frame();
    EXPECT_EQ(std::count(log.begin(), log.end(), "SetPos"), 0);
    EXPECT_EQ(log.back(), "Overlay");
    st32(kCamera + 916, 1);
    st32(kScene + 316, kItem + 4);
  }
}

TEST_F(AimCameraTest, FiringBody) {
  struct Case { V yes; int16_t counter; uint32_t fired; };
  // With both held, action 4 wins and stores 5. Action 8 alone stores 6 with the counter at 1 but
  // fires nothing at 0, and a counter of 5 without a button fires nothing either.
  const std::vector<Case> cases = {
      {{"Held4", "Held8"}, 1, 5}, {{"Held8"}, 1, 6}, {{"Held8"}, 0, 0}, {{}, 5, 0},
  };
  for (const Case& k : cases) {
    SetUp();
    clear_calls();
    V yes = k.yes;
    yes.push_back("Point");
    fakes(yes);
    st32(kScene + 376, 0x0900009Eu);
    st16(guest_data::GameProgressRecord + 36, static_cast<uint16_t>(k.counter));
    st32(guest_data::SteppedFrameCount, 77);
    st32(kChar + 4856, 0);
    st32(kChar + 4940, 0);
    frame();
    EXPECT_EQ(ld32(kChar + 4856), k.fired);
    // Set on each frame of this body, also when no shot goes off.
    EXPECT_EQ(ld32(kChar + 4940), 1u);
    if (k.fired != 0) {
      EXPECT_EQ(consume_->calls()[0].args[0], k.fired == 5 ? 4u : 8u);
      EXPECT_EQ(ld32(kChar + 1784), 77u);
      EXPECT_EQ(ldf32(kChar + 1748), 40.0f);
      EXPECT_EQ(launch_->calls().size(), 1u);
      EXPECT_EQ(request_->calls()[0].args[0], 0x0900009Au);
    } else {
      EXPECT_TRUE(launch_->calls().empty());
      EXPECT_TRUE(request_->calls().empty());
    }
  }
}

TEST_F(AimCameraTest, AfterShotBodyCountsDown) {
  struct Case { V yes; float countdown; bool next; float after; };
  // One step is 2.0, so 30 becomes 28 while waiting. When the handler moves on it leaves the
  // countdown as it was, so the first and last numbers agree in those rows.
  const std::vector<Case> cases = {
      {{"Pressed48"}, 30.0f, true, 30.0f},
      {{"HeldAction48"}, 30.0f, false, 28.0f},   // held counts only below 20
      {{"HeldAction48"}, 10.0f, true, 10.0f},
      {{}, 0.0f, true, 0.0f},
      {{}, 1.0f, false, -1.0f},                  // one step below zero
  };
  for (const Case& k : cases) {
    SetUp();
    clear_calls();
    V yes = k.yes;
    yes.push_back("Point");
    fakes(yes);
    st32(kScene + 376, 0x0900009Au);
    stf32(kChar + 1748, k.countdown);
    frame();
    EXPECT_EQ(request_->calls().size(), k.next ? 1u : 0u) << k.countdown;
    EXPECT_EQ(ldf32(kChar + 1748), k.after) << k.countdown;
  }
}

TEST_F(AimCameraTest, FirstBody) {
  fakes({"Point"});
  // Id 0x9B less 0x98 is index 3, whose table word names the same body as index 0. The event word
  // 0x801 carries both 0x800 and bit 0, so the signal and the animation request happen in one
  // frame.
  st32(kScene + 376, 0x0900009Bu);
  st32(kChar + 1960, 0x801);
  st8(kChar + 1964, 0x10);
  frame();
  EXPECT_EQ(ld32(kChar + 4940), 1u);
  EXPECT_EQ(request_->calls()[0].args[0], 0x0900009Eu);
}

TEST_F(AimCameraTest, ExitsAndOverlay) {
  struct Case { V yes; uint32_t param; uint32_t anim; uint32_t state; uint32_t state_param; };
  // The row with 0x8002 shows that the handler compares the whole param, not just its high bit. In
  // the row with 0x9E the firing body also runs, but the faked request leaves the scene's
  // animation id alone, so the last argument is still 1.
  const std::vector<Case> cases = {
      {{"Action3"}, 0, 0x09000099u, 82, 0},
      {{"Action3"}, 0x8001, 0x09000099u, 98, 0},
      {{"Held4"}, 0, 0x0900009Du, 78, 0},
      {{"Held4"}, 0x8001, 0x0900009Eu, 97, 1},
      {{"Held4"}, 0, 0x09000098u, 1, 0},        // still in the first aiming animation
      {{}, 0x8001, 0x09000099u, 92, 0},
      {{}, 0x8002, 0x09000099u, 1, 0},
  };
  for (const Case& k : cases) {
    SetUp();
    clear_calls();
    fakes(k.yes);
    st32(kScene + 376, k.anim);
    st32(kChar + 1956, 0xFFFF);
    st32(kChar + 1932, 0x10);
    st32(kChar + 1948, 0x200);
    st8(kItem + 16, 0);
    frame(k.param);
    ASSERT_EQ(set_->calls().size(), 1u) << k.state;
    EXPECT_EQ(set_->calls()[0].args[0], k.state);
    EXPECT_EQ(set_->calls()[0].args[2], k.state_param);
    EXPECT_EQ(create_->calls().size(), 1u);
    EXPECT_EQ(create_->calls()[0].args[0], 1u);
    // Only the exits for a lost aiming point clear the two action masks, 0x10 and 0x200, and set
    // the item's flag bit.
    if (k.state != 82 && k.state != 98) {
      EXPECT_EQ(ld32(kChar + 1956), 0xFDEFu);
      EXPECT_EQ(ld8(kItem + 16), 1);
    }
  }
  // A score of 1.0 sits on the bound: the handler asks for less than one, so it gives (1, 0, 0),
  // while 0.5 gives (1, 1, 1).
  for (double score : {0.5, 1.0}) {
    SetUp();
    clear_calls();
    fakes({"Point"}, score);
    st32(kChar + 3356, 5);
    stf32(kChar + 1744, 3.0f);
    frame();
    EXPECT_EQ(ld32(kChar + 3356), 0u);
    EXPECT_EQ(ldf32(kChar + 1744), 1.5f);
    float g = score < 1.0 ? 1.0f : 0.0f;
    EXPECT_EQ(floats_at(kChar + 3344, 3), (std::vector<float>{1.0f, g, g}));
    EXPECT_EQ(overlay_->calls()[0].args[0], 1u);
  }
}

}  // namespace aim_camera_test
