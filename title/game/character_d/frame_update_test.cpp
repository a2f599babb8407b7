#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace frame_update_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharVtable = 0x502000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kSceneVtable = 0x511000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kSettings = 0x540000;
constexpr uint32_t kPad = 0x550000;
constexpr uint32_t kSmall = 0x560000;
constexpr uint32_t kFn = 0x600000;

class FrameUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kScene);
    put_object(kScene, kSceneVtable);
    st32(kScene + 328, kModel);
    st32(kSceneVtable + 4 * 4, kFn + 0x4);
    st32(kCharVtable + 4 * 136, kFn + 0x136);
    st32(guest_data::SettingsBlockPointer, kSettings);
    st32(guest_data::PadManagerObject, kPad);
    st32(guest_data::ActiveCharacterSceneObject, 0x777000);
    put_floats(guest_data::Float_2F61A0, {0.25f});
    put_floats(guest_data::Float_2F0A9C, {1.0f});
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does(
        [](GuestContext&, const FakeCall& k) { st16(k.args[0], 0x0102); });
    fake(guest_addr::Character_RecordInputSample, "RecordInput");
    fake(guest_addr::Character_GetDelayedStick, "DelayedStick").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          put_floats(k.args[0], {0.3f});
          put_floats(k.args[1], {magnitude_});
        });
    fake(guest_addr::CharacterD_UpdateSounds, "Sounds");
    fake(kFn + 0x4, "SceneUpdate");
    fake(guest_addr::CharacterD_PointApproachStep, "Approach");
    fake(guest_addr::CharacterD_Mode1Step, "Mode1");
    fake(guest_addr::CharacterD_NormalModeStep, "Normal");
    fake(guest_addr::CharacterD_UpdateModelOrientation, "Orientation");
    fake(guest_addr::CharacterD_UpdateActionEffects, "Effects");
    crossing_ = &fake(guest_addr::CharacterD_TestPlaneCrossing, "Crossing").returns(0);
    camera_ = &fake(guest_addr::CameraCreateByType, "Camera");
    transition_ = &fake(guest_addr::GameState_BeginLoad, "Transition").pops(4);
    fake(kFn + 0x136, "Slot136");
  }
  std::vector<std::string> steps() {
    std::vector<std::string> out;
    for (const auto& s : call_log()) {
      if (s == "Approach" || s == "Mode1" || s == "Normal") out.push_back(s);
    }
    return out;
  }
  float magnitude_ = 0.0f;
  FakeGuestFunction* crossing_ = nullptr;
  FakeGuestFunction* camera_ = nullptr;
  FakeGuestFunction* transition_ = nullptr;
};

TEST_F(FrameUpdateTest, RunsItsStepsInOrder) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(CharacterD_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Locate", "RecordInput", "DelayedStick", "Sounds", "SceneUpdate",
                                                  "Normal", "Orientation", "Effects", "Crossing", "Slot136"}));
  EXPECT_EQ(floats_at(kChar + 2164, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld16(kScene + 340), 0x0102u);
  EXPECT_EQ(ldf32(kChar + 1704), 0.3f);
}

TEST_F(FrameUpdateTest, MovementStepFollowsTheModeWord) {
  struct Case {
    uint32_t mode, control;
    std::vector<std::string> steps;
  };
  for (const Case& k : {Case{0x3, 0, {"Approach"}}, Case{0x2, 0x10, {"Approach"}}, Case{0x1, 0, {"Mode1"}},
                        Case{0x1, 0x10, {"Mode1"}}, Case{0x0, 0, {"Normal"}}, Case{0x40, 0x10, {}}}) {
    size_t mark = call_log().size();
    st32(kChar + 4968, k.mode);
    st32(kChar + 1356, k.control);
    call_this(CharacterD_FrameUpdate, kChar);
    std::vector<std::string> got;
    for (size_t i = mark; i < call_log().size(); ++i) {
      const auto& s = call_log()[i];
      if (s == "Approach" || s == "Mode1" || s == "Normal") got.push_back(s);
    }
    EXPECT_EQ(got, k.steps) << k.mode << "," << k.control;
    EXPECT_EQ(call_log().back(), "Slot136");
  }
}

TEST_F(FrameUpdateTest, MagnitudeRisesGraduallyAndFallsAtOnce) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float current, sample, out;
  };
  // Rising: current + (sample - current) x 0.25.
  for (Case k : {Case{0.0f, 1.0f, 0.25f}, Case{0.25f, 1.0f, 0.4375f}, Case{1.0f, 0.0f, 0.0f},
                 Case{0.5f, 0.5f, 0.5f}, Case{0.4f, 0.2f, 0.2f}}) {
    put_floats(kChar + 1708, {k.current});
    magnitude_ = k.sample;
    call_this(CharacterD_FrameUpdate, kChar);
    EXPECT_EQ(ldf32(kChar + 1708), k.out) << k.current << " -> " << k.sample;
  }
  put_floats(kChar + 1708, {0.5f});
  magnitude_ = nan;
  call_this(CharacterD_FrameUpdate, kChar);
  EXPECT_TRUE(std::isnan(ldf32(kChar + 1708)));
}

TEST_F(FrameUpdateTest, PlacementCountdownRunsDownToZero) {
  st32(guest_data::PlacementCountdown, 2);
  call_this(CharacterD_FrameUpdate, kChar);
  EXPECT_EQ(ld32(guest_data::PlacementCountdown), 1u);
  call_this(CharacterD_FrameUpdate, kChar);
  EXPECT_EQ(ld32(guest_data::PlacementCountdown), 0u);
  call_this(CharacterD_FrameUpdate, kChar);
  EXPECT_EQ(ld32(guest_data::PlacementCountdown), 0u);
}

TEST_F(FrameUpdateTest, PadShortcutsOnlyWithTheSettingsByte) {
  auto& reset = fake(guest_addr::CharacterD_ResetBodyToPath, "ResetBodyToPath");
  fake(guest_addr::FindSmallObjectAtCharacter, "FindSmall").returns(kSmall);
  fake(guest_addr::SmallObjectRecord_SetWithGlobal, "SetValue").pops(4);
  st32(kPad + 68, 0x3);
  call_this(CharacterD_FrameUpdate, kChar);
  EXPECT_EQ(reset.calls().size(), 0u);
  EXPECT_EQ(transition_->calls().size(), 0u);

  st8(kSettings + 260, 1);
  call_this(CharacterD_FrameUpdate, kChar);
  EXPECT_EQ(reset.calls().size(), 1u);
  EXPECT_EQ(reset.call(0).ecx, kChar);
}

TEST_F(FrameUpdateTest, PathShortcutLeavesMode1) {
  st8(kSettings + 260, 1);
  st32(kPad + 68, 0x1);
  st32(kChar + 4968, 0x41);
  st8(kModel + 8, 0x13);
  auto& reset = fake(guest_addr::CharacterD_ResetBodyToPath, "ResetBodyToPath");
  call_this(CharacterD_FrameUpdate, kChar);
  EXPECT_EQ(reset.calls().size(), 0u);
  EXPECT_EQ(ld32(kChar + 4968), 0x40u);
  EXPECT_EQ(ld8(kModel + 8), 0x10u);
  EXPECT_EQ(steps(), (std::vector<std::string>{"Normal"}));  // the mode word is read after the shortcut
}

TEST_F(FrameUpdateTest, LeaveShortcutMarksTheRecordAndStartsTheTransition) {
  st8(kSettings + 260, 1);
  st8(guest_data::ActivePadIndex, 2);
  st32(kPad + 68 + 8, 0x2);
  st32(kSmall + 200, 3);
  auto& find = fake(guest_addr::FindSmallObjectAtCharacter, "FindSmall").returns(kSmall);
  auto& set = fake(guest_addr::SmallObjectRecord_SetWithGlobal, "SetValue").pops(4);
  call_this(CharacterD_FrameUpdate, kChar);
  EXPECT_EQ(find.call(0).args[0], 0u);
  EXPECT_EQ(set.call(0).ecx, guest_data::SmallObjectRecords + 300);
  EXPECT_EQ(set.call(0).args[0], 0x4A000000u);
  ASSERT_EQ(transition_->calls().size(), 1u);
  EXPECT_EQ(transition_->call(0).ecx, guest_data::GameState);
  EXPECT_EQ(transition_->call(0).args[0], guest_data::GameProgress);
}

TEST_F(FrameUpdateTest, CrossingRequestsCameraNineAndTheHoldTimerRuns) {
  crossing_->returns(1);
  put_floats(kChar + 4880, {0.75f});
  call_this(CharacterD_FrameUpdate, kChar);
  ASSERT_EQ(camera_->calls().size(), 1u);
  EXPECT_EQ(camera_->call(0).args[0], 9u);
  EXPECT_EQ(camera_->call(0).args[1], 2u);
  EXPECT_EQ(camera_->call(0).args[2], 0x777000u);
  EXPECT_EQ(ld32(kChar + 1360) & 2, 2u);
  EXPECT_EQ(ldf32(kChar + 4880), 0.5f);  // restarted at 0, then one frame
  crossing_->returns(0);
  call_this(CharacterD_FrameUpdate, kChar);  // reaches the hold time 1.0
  EXPECT_EQ(transition_->calls().size(), 1u);
  EXPECT_EQ(ld32(kChar + 1360) & 2, 0u);
  EXPECT_EQ(ld32(kChar + 4880), 0u);
  call_this(CharacterD_FrameUpdate, kChar);
  EXPECT_EQ(transition_->calls().size(), 1u);
}

TEST_F(FrameUpdateTest, FreeModeIsLeftByPlacingAgain) {
  st8(kChar + 1368, 1);
  st8(kScene + 128, 5);
  st8(kScene + 126, 1);
  st8(kModel + 8, 0x7);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  auto& place = fake(guest_addr::CharacterD_PlaceAt, "PlaceAt").pops(16).returns(2);
  c.g_eax = 0x12345678;
  EXPECT_EQ(call_this(CharacterD_UpdateFreeMode, kChar), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Camera", "PlaceAt"}));
  EXPECT_EQ(camera_->call(0).args[0], 11u);
  EXPECT_EQ(camera_->call(0).args[1], 2u);
  EXPECT_EQ(camera_->call(0).args[2], 0x777000u);
  EXPECT_EQ(ld8(kChar + 1368), 0u);
  EXPECT_EQ(ld8(kScene + 128), 0u);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld8(kModel + 8), 0x4u);
  EXPECT_EQ(place.call(0).args[0], 0x3F800000u);
  EXPECT_EQ(place.call(0).args[3], 0x40800000u);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(CharacterD_UpdateFreeMode, kChar), 0);
  EXPECT_EQ(call_log().size(), mark);
}

}  // namespace frame_update_test
