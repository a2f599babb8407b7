/*
 * Runs the normal-mode step and its three sub-steps against hand-laid guest memory, with fakes
 * standing in for the guest functions they call. The fixture lays out a character, model record,
 * pad, settings and camera, and its fakes record arguments and copy short-lived vectors and blocks
 * during the call. The first tests drive the whole step and check its call order, choices and
 * stored fields. The later ones call a sub-step directly with a block of their own, and the last
 * two repeat the speed ramp under two x87 control words to pin down where values are rounded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace normal_mode_test {

// Made-up guest addresses, spaced so that the largest offsets used on each object do not run into
// the next one. kFn is the base for the fake virtual functions.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kModelVtable = 0x531000;
constexpr uint32_t kSettings = 0x540000;
constexpr uint32_t kPad = 0x550000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x561000;
constexpr uint32_t kBlock = 0x570000;
constexpr uint32_t kVelocityBuffer = 0x571000;
constexpr uint32_t kFn = 0x600000;

// By default the character is airborne with the stick at rest and no button held, so a plain call
// ends in the stick move. Each test changes only the fields it is about.
class NormalModeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Fields are placed by number and not by the layout constants, so a wrong constant in the code
    // under test shows up as a failure.
    st32(kChar + 4, kScene);
    st32(kChar + 4908, kModel);
    put_object(kModel, kModelVtable);
    // Slots are 4 bytes wide, so slot 16 lies at byte 64 and slot 19 at byte 76. The 0x16 and 0x19
    // added to kFn are just labels that echo the slot numbers.
    st32(kModelVtable + 4 * 16, kFn + 0x16);
    st32(kModelVtable + 4 * 19, kFn + 0x19);
    st32(guest_data::SettingsBlockPointer, kSettings);
    st32(guest_data::PadManagerObject, kPad);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    put_floats(kCamera + 564, {0.25f});
    // The limits and steps the code reads from guest data are supplied here, so the numbers the
    // tests expect follow from these values.
    put_floats(guest_data::Float_31D83C, {-0.1f});
    put_floats(guest_data::Float_2F4CD0, {1.0f});
    put_floats(guest_data::Float_31C098, {0.2f});
    put_floats(guest_data::Float_2F1DB8, {0.6f});
    put_floats(guest_data::FloatFive, {5.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::Float_2F1A28, {0.5f});
    put_floats(guest_data::Float_2F0AA4, {2.0f});
    put_floats(guest_data::FloatTwenty, {20.0f});
    put_floats(guest_data::Float_2F61A0, {0.125f});
    put_floats(guest_data::Float_2FABC0, {0.01f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    // A quarter is exact in binary, so sums such as 0.5 + 0.25 can be compared for equality.
    put_floats(guest_data::BaseOverFrameRate, {0.25f});
    // Word i becomes the float 1 + i/128, so each word is distinct and a misplaced copy is
    // noticed. Word 0 is then replaced by the id and words 13 and 14 by the speeds.
    for (uint32_t i = 0; i < 24; ++i) st32(kModel + 356 + 4 * i, 0x3F800000u + (i << 16));
    st32(kModel + 356, 0x06000007);
    put_floats(kModel + 356 + 52, {3.0f, 4.0f});  // steer speed, base speed
    // Matches the block's id, so LoadTuning stays out of the call log unless a test changes it.
    st32(guest_data::CharacterDLoadedMoveBlockId, 0x06000007);
    // Adds 100 to its input so that a test can tell the wrapped answer from the raw sum, and
    // leaves it on the x87 stack, where the step pops it.
    wrap_ = &fake(guest_addr::WrapAngle, "WrapAngle").does(
        [](GuestContext& g, const FakeCall& k) {
          float a;
          uint32_t w = k.args[0];
          std::memcpy(&a, &w, 4);
          g.fpush(static_cast<double>(a) + 100.0);
        });
    fake(guest_addr::CharacterD_LoadTuning, "LoadTuning");
    fake(guest_addr::CharacterD_SaveTuning, "SaveTuning");
    // The block is a local of the step and its speeds are scaled later, so its 24 words are saved
    // while the call is running. The pops value is the argument bytes the callee removes, 4 for
    // each argument.
    bump_ = &fake(guest_addr::CharacterD_TravelBump, "TravelBump").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          block_seen_.clear();
          for (uint32_t i = 0; i < 24; ++i) block_seen_.push_back(ld32(k.args[0] + 4 * i));
        });
    params_ = &fake(guest_addr::RollingBody_SetParams, "SetParams").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { params_seen_ = floats_at(k.args[0], 10); });
    // Zero means the timer does not block the stick; a test that wants it blocked sets the answer
    // to 1.
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
    // Copies the direction during the call, since the vector is a local of the sub-step. Only the
    // latest one is kept.
    slot19_ = &fake(kFn + 0x19, "SetDirection").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { direction_ = floats_at(k.args[0], 4); });
    // Returns a buffer other than the one passed in, so the ramp tests work only if the velocity
    // is read through the returned pointer.
    slot16_ = &fake(kFn + 0x16, "GetVelocity").pops(4).returns(kVelocityBuffer);
    masks_ = &fake(guest_addr::Character_SetQueryMasks, "SetMasks").pops(8);
    fake(guest_addr::CharacterD_QueryObjects, "Query");
    jump_ = &fake(guest_addr::CharacterD_TryJump, "TryJump").pops(4);
    path_ = &fake(guest_addr::CharacterD_PathStep, "PathStep").pops(8);
    camera_ = &fake(guest_addr::CameraCreateByType, "Camera");
    sound_ = &fake(guest_addr::Sound_StartAtPoint, "Sound");
  }
  std::vector<uint32_t> block_seen_;
  std::vector<float> params_seen_;
  std::vector<float> direction_;
  FakeGuestFunction* wrap_ = nullptr;
  FakeGuestFunction* bump_ = nullptr;
  FakeGuestFunction* params_ = nullptr;
  FakeGuestFunction* tick_ = nullptr;
  FakeGuestFunction* slot19_ = nullptr;
  FakeGuestFunction* slot16_ = nullptr;
  FakeGuestFunction* masks_ = nullptr;
  FakeGuestFunction* jump_ = nullptr;
  FakeGuestFunction* path_ = nullptr;
  FakeGuestFunction* camera_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
};

// A magnitude of 0.1 is below the 0.2 threshold, so the countdown timer is not ticked and "Tick"
// is absent from the expected log.
TEST_F(NormalModeTest, StickStepWithTheFramesBlockCopy) {
  st8(kModel + 346, 1);
  put_floats(kChar + 1704, {0.5f});
  put_floats(kChar + 1708, {0.1f});  // not pushed
  // call_this gives the number of bytes the function pops: 0 here, 8 for the stick move and 4 for
  // the other two sub-steps.
  EXPECT_EQ(call_this(CharacterD_NormalModeStep, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"WrapAngle", "SaveTuning", "TravelBump", "SetParams",
                                                  "SetDirection", "SetMasks", "Query"}));
  EXPECT_EQ(wrap_->call(0).args[0], 0x3F400000u);  // 0.25 + 0.5
  for (uint32_t i = 0; i < 24; ++i) {
    if (i == 7 || i == 8) continue;  // scaled by the magnitude after the bump
    EXPECT_EQ(block_seen_[i], ld32(kModel + 356 + 4 * i)) << i;
  }
  // The rise limit is written to the model record itself, not to the block copy.
  EXPECT_EQ(ldf32(kModel + 224), 0.5f);
  EXPECT_EQ(ld32(kChar + 2028), 1u);
  EXPECT_EQ(direction_, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(slot19_->call(0).args[1], 0x40800000u);  // base speed 4.0
  EXPECT_EQ(masks_->call(0).args[0], 2u);
  EXPECT_EQ(masks_->call(0).args[1], 0x40000u);
}

TEST_F(NormalModeTest, ChangedBlockLoadsTheTuningFirst) {
  st32(guest_data::CharacterDLoadedMoveBlockId, 0x06000001);
  call_this(CharacterD_NormalModeStep, kChar);
  // Entry 0 is WrapAngle, which runs before the tuning is looked at.
  EXPECT_EQ(call_log()[1], "LoadTuning");
  EXPECT_EQ(call_log()[2], "SaveTuning");
  EXPECT_EQ(ld32(guest_data::CharacterDLoadedMoveBlockId), 0x06000007u);
}

// The early return comes after the heading, so neither tuning nor a sub-step may appear in the
// log.
TEST_F(NormalModeTest, WithoutAModelRecordOnlyTheHeading) {
  st32(kChar + 4908, 0);
  st8(0 + 346, 1);  // the timer reads the missing record's fields at their offsets
  EXPECT_EQ(call_this(CharacterD_NormalModeStep, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"WrapAngle"}));
}

TEST_F(NormalModeTest, SubStepChoice) {
  struct Case {
    uint32_t held;
    uint8_t path_setting;
    std::string step;
  };
  // The second case holds a ramp button with the path setting on and must still ramp, which proves
  // the order of the choice. Ramp and stick move both log SetParams, so the ramp timer is what
  // separates them.
  for (const Case& k : {Case{0x100000, 0, "SetParams"}, Case{0x004000, 1, "SetParams"}, Case{0, 1, "PathStep"},
                        Case{0, 0, "SetParams"}}) {
    st32(kPad + 4, k.held);
    st8(kSettings + 261, k.path_setting);
    // Recorded calls pile up over the loop, so each case compares against the count taken before
    // it.
    size_t paths = path_->calls().size();
    size_t mark = call_log().size();
    call_this(CharacterD_NormalModeStep, kChar);
    EXPECT_EQ(path_->calls().size() - paths, k.step == "PathStep" ? 1u : 0u) << k.held;
    // Only the speed ramp runs its timer.
    EXPECT_EQ(ld32(kChar + 4900) != 0, (k.held & 0x104000) != 0) << k.held;
    EXPECT_GT(call_log().size(), mark);
    // The faked PathStep does not clear the timer as the stick move does, so a value left by a
    // ramp case would fail the next check.
    st32(kChar + 4900, 0);
  }
}

TEST_F(NormalModeTest, PathSettingFloorsTheMagnitudeAndScalesTheBlock) {
  st8(kSettings + 261, 1);
  struct Case {
    float magnitude, out;
  };
  // The limit is 0.6: a value equal to it is raised to 0.7, as is 0.1, while 0.8 lies above it and
  // is kept.
  for (Case k : {Case{0.6f, 0.7f}, Case{0.1f, 0.7f}, Case{0.8f, 0.8f}}) {
    put_floats(kChar + 1708, {k.magnitude});
    call_this(CharacterD_NormalModeStep, kChar);
    EXPECT_EQ(ldf32(kChar + 1708), k.out) << k.magnitude;
    float b28, b32;
    // The unscaled speeds can be read from the record because the step multiplies only its copy.
    uint32_t w28 = ld32(kModel + 356 + 28), w32 = ld32(kModel + 356 + 32);
    std::memcpy(&b28, &w28, 4);
    std::memcpy(&b32, &w32, 4);
    // PathStep is the last guest call of the frame, so the copy still holds its final words when
    // it is read here.
    EXPECT_EQ(ldf32(path_->calls().back().args[0] + 28), b28 * k.out);
    EXPECT_EQ(ldf32(path_->calls().back().args[0] + 32), b32 * k.out);
    EXPECT_EQ(path_->calls().back().args[1], 0x42C88000u);  // WrapAngle's answer: 100.0 + 0.25 + 0 stick
  }
}

TEST_F(NormalModeTest, ScaleButtonsNeedTheStickPushed) {
  // Held words start at pad offset 4, so port 1 is at offset 8. Port 0 has no button set, so the
  // test also depends on the active port being used.
  st32(kPad + 8, 0x8000);
  st8(guest_data::ActivePadIndex, 1);
  put_floats(kChar + 1708, {0.2f});  // equal to the threshold: state 1
  call_this(CharacterD_NormalModeStep, kChar);
  EXPECT_EQ(ld32(kChar + 2028), 1u);
  put_floats(kChar + 1708, {0.5f});
  // Taken before the call, the count is the index of the next mask call. That one belongs to the
  // block scaling; the stick move adds its own after it.
  size_t masks = masks_->calls().size();
  call_this(CharacterD_NormalModeStep, kChar);
  EXPECT_EQ(ld32(kChar + 2028), 17u);
  EXPECT_EQ(masks_->call(masks).args[1], 0x100u);
  // The magnitude is scaled by block +48 (1.0 + 12/128 bits pattern from the fixture).
  float factor;
  uint32_t w = ld32(kModel + 356 + 48);
  std::memcpy(&factor, &w, 4);
  // The factor is 1.09375, so the stored magnitude is 0.546875, which a float holds exactly.
  EXPECT_EQ(ldf32(kChar + 1708), 0.5f * factor);
}

TEST_F(NormalModeTest, JumpButtonUnlessPlacedWithAngles) {
  // Pressed words start at pad offset 68, apart from the held words at 4; no held button is set
  // here.
  st32(kPad + 68, 0x2000);
  call_this(CharacterD_NormalModeStep, kChar);
  EXPECT_EQ(jump_->calls().size(), 1u);
  EXPECT_EQ(jump_->call(0).ecx, kChar);
  // The mode bit alone must stop the jump: the button word is still set, so the count would rise
  // to 2 without it.
  st32(kChar + 4968, 0x40);
  call_this(CharacterD_NormalModeStep, kChar);
  EXPECT_EQ(jump_->calls().size(), 1u);
}

TEST_F(NormalModeTest, SharedCountdownStopsAtZeroExactly) {
  struct Case {
    float before, after;
  };
  // The counter is tested for equality with zero and not for its sign, so 0.0 stays while 0.5 and
  // -0.5 each lose 1.0.
  for (Case k : {Case{3.0f, 2.0f}, Case{0.0f, 0.0f}, Case{0.5f, -0.5f}, Case{-0.5f, -1.5f}}) {
    put_floats(guest_data::CharacterDJumpCountdown, {k.before});
    call_this(CharacterD_NormalModeStep, kChar);
    EXPECT_EQ(ldf32(guest_data::CharacterDJumpCountdown), k.after) << k.before;
  }
}

TEST_F(NormalModeTest, CameraTimerInTheAir) {
  st32(guest_data::ActiveCharacterSceneObject, 0x777000);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  // A vertical velocity of -0.5 is below the -0.1 threshold, so the timer gains 0.25 on this frame
  // and reaches 0.75.
  put_floats(kModel + 124, {-0.5f});
  put_floats(kChar + 4880, {0.5f});
  call_this(CharacterD_NormalModeStep, kChar);
  EXPECT_EQ(ldf32(kChar + 4880), 0.75f);
  EXPECT_EQ(camera_->calls().size(), 0u);
  put_floats(kChar + 4880, {0.75f});  // reaches 1.0 exactly
  call_this(CharacterD_NormalModeStep, kChar);
  ASSERT_EQ(camera_->calls().size(), 1u);
  EXPECT_EQ(camera_->call(0).args[0], 9u);
  EXPECT_EQ(camera_->call(0).args[1], 2u);
  EXPECT_EQ(camera_->call(0).args[2], 0x777000u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF000F7u);
  // Bit 2 is the latch. With it set, the next call still has the timer past its limit but must not
  // create a second camera.
  EXPECT_EQ(ld32(kChar + 1360), 2u);
  call_this(CharacterD_NormalModeStep, kChar);
  EXPECT_EQ(camera_->calls().size(), 1u);
  // Rising: the timer restarts; on the ground it keeps its value while the request is latched.
  put_floats(kModel + 124, {0.5f});
  call_this(CharacterD_NormalModeStep, kChar);
  EXPECT_EQ(ld32(kChar + 4880), 0u);
  put_floats(kChar + 4880, {0.3f});
  st8(kModel + 346, 1);
  call_this(CharacterD_NormalModeStep, kChar);
  EXPECT_EQ(ldf32(kChar + 4880), 0.3f);
  // With the latch cleared, the same grounded frame now resets the timer that it kept before.
  st32(kChar + 1360, 0);
  call_this(CharacterD_NormalModeStep, kChar);
  EXPECT_EQ(ld32(kChar + 4880), 0u);
}

TEST_F(NormalModeTest, StickMoveDirectionFromTheHeading) {
  // The sub-step is called directly with its own block and a heading of 0, so neither the block
  // copy nor WrapAngle takes part.
  put_floats(kBlock + 52, {3.0f, 4.0f});
  put_floats(kChar + 1708, {0.5f});
  // Both ramp fields start at 1.0 so that clearing them can be seen.
  st32(kChar + 4896, 0x3F800000);
  st32(kChar + 4900, 0x3F800000);
  EXPECT_EQ(call_this(CharacterD_StickMoveStep, kChar, kBlock, 0.0f), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetParams", "Tick", "SetDirection", "SetMasks", "Query"}));
  EXPECT_EQ(tick_->call(0).ecx, kChar + 5000);
  // The product is -0.5 times sin 0, a negative zero, which compares equal to 0.0.
  EXPECT_EQ(direction_[0], 0.0f);
  EXPECT_EQ(direction_[2], -0.5f);
  EXPECT_EQ(slot19_->call(0).args[1], 0x40400000u);  // steer speed 3.0
  EXPECT_EQ(ld32(kChar + 4896), 0u);
  EXPECT_EQ(ld32(kChar + 4900), 0u);
  tick_->returns(1);  // the block timer still runs
  call_this(CharacterD_StickMoveStep, kChar, kBlock, 0.0f);
  EXPECT_EQ(direction_, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(slot19_->call(1).args[1], 0x40800000u);
}

TEST_F(NormalModeTest, ScaleMoveBlockScalesAndQueries) {
  put_floats(kBlock + 36, {2.0f, 3.0f});
  put_floats(kBlock + 48, {1.5f});
  put_floats(kChar + 1708, {0.5f});
  EXPECT_EQ(call_this(CharacterD_ScaleMoveBlock, kChar, kBlock), 4);
  EXPECT_EQ(ldf32(kChar + 1708), 0.75f);
  // The block passed in is changed in place: 2.0 and 3.0 times the fixture's 5.0.
  EXPECT_EQ(floats_at(kBlock + 36, 2), (std::vector<float>{10.0f, 15.0f}));
  EXPECT_EQ(ld32(kChar + 2028), 17u);
  EXPECT_EQ(masks_->call(0).args[0], 2u);
  EXPECT_EQ(masks_->call(0).args[1], 0x100u);
}

TEST_F(NormalModeTest, RampSpeedStepRampsCapsAndSpawnsWhenMoving) {
  put_floats(kBlock + 56, {4.0f});
  // An arbitrary bit pattern shows that the word is copied unchanged from offset 72 to offset 20.
  st32(kBlock + 72, 0x12345678);
  put_floats(kVelocityBuffer, {0.0f, 0.0f, 0.0f, 0.0f});
  // Timer 0.25: below 0.5, speed = 4.0 + 0.125.
  EXPECT_EQ(call_this(CharacterD_RampSpeedStep, kChar, kBlock), 4);
  EXPECT_EQ(ld32(kBlock + 20), 0x12345678u);
  EXPECT_EQ(slot19_->call(0).args[1], 0x40840000u);  // 4.125
  EXPECT_EQ(ldf32(kChar + 4900), 0.25f);
  // Above 0.5: the ramp rises by 2.0 each frame and is capped at 20.0.
  put_floats(kChar + 4900, {0.5f});
  // The timer becomes 0.75 and the ramp 21.0, cut to 20.0; adding the base speed of 4.0 gives
  // 24.0.
  put_floats(kChar + 4896, {19.0f});
  call_this(CharacterD_RampSpeedStep, kChar, kBlock);
  EXPECT_EQ(ldf32(kChar + 4896), 20.0f);
  EXPECT_EQ(slot19_->call(1).args[1], 0x41C00000u);  // 24.0
  EXPECT_EQ(direction_, (std::vector<float>{0, 0, 0, 0}));
  // The velocity is zero, so its length does not exceed 0.01 and no sound is requested.
  EXPECT_EQ(ld8(kChar + 4964), 0u);
  // Moving on the ground: the effect spawns below the feet.
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x888);
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn");
  // The length is about 0.5, well above the limit, and setting byte 346 puts the model on the
  // ground; both are needed for the spawn.
  put_floats(kVelocityBuffer, {0.0f, 0.0f, 0.3f, 0.4f});
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  st8(kModel + 346, 1);
  call_this(CharacterD_RampSpeedStep, kChar, kBlock);
  EXPECT_EQ(find.call(0).args[0], 0x010000A8u);
  ASSERT_EQ(spawn.calls().size(), 1u);
  EXPECT_EQ(spawn.call(0).args[0], 0x888u);
  EXPECT_EQ(spawn.call(0).args[1], 0x0400003Cu);
  EXPECT_EQ(spawn.call(0).args[2], 0x3F800000u);
  EXPECT_EQ(spawn.call(0).args[3], 0x3F000000u);  // 2.0 - 1.5
  EXPECT_EQ(spawn.call(0).args[4], 0x40400000u);
  EXPECT_EQ(spawn.call(0).args[5], 0x40800000u);
  EXPECT_EQ(ld8(kChar + 4964), 1u);
  EXPECT_EQ(masks_->calls().back().args[1], 0x40000u);
}

// 0.5 + 2^-26 is above the limit 0.5 only until it is stored: the timer tested is the stored one,
// so the ramp does not start at either control word.
TEST_F(NormalModeTest, RampSpeedStepTestsTheStoredTimer) {
  put_floats(kBlock + 56, {4.0f});
  put_floats(kVelocityBuffer, {0.0f, 0.0f, 0.0f, 0.0f});
  // Floats just above 0.5 are 2^-24 apart, so adding 2^-26 is less than half a step and the store
  // rounds back to 0.5.
  put_floats(guest_data::BaseOverFrameRate, {0x1p-26f});
  // The second control word selects 24-bit precision and the first a wider one; the result must be
  // the same for both.
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    put_floats(kChar + 4896, {19.0f});
    put_floats(kChar + 4900, {0.5f});
    size_t mark = slot19_->calls().size();
    call_this(CharacterD_RampSpeedStep, kChar, kBlock);
    EXPECT_EQ(ldf32(kChar + 4900), 0.5f);
    // The ramp is neither raised nor capped, so it keeps the 19.0 set before the call.
    EXPECT_EQ(ldf32(kChar + 4896), 19.0f);
    EXPECT_EQ(slot19_->call(mark).args[1], 0x40840000u);  // 4.0 + 0.125, no ramp
  }
}

TEST_F(NormalModeTest, RampSpeedStepComparesTheKeptSpeedAtBothControlWords) {
  // The limit is the float just below the velocity's length taken with 53-bit steps (the length
  // stored as a float would equal it); with 24-bit steps the length comes out at the limit and no
  // effect spawns. Worked out in python, the squares, sums and root rounded to 53 or to 24 bits.
  put_floats(guest_data::Float_2FABC0, {0x1.480932p+0f});
  put_floats(kVelocityBuffer, {0x1.a41e54p-1f, -0x1.ebba7cp-5f, 0x1.ebe336p-1f, -0x1.a42654p-3f});
  // The ground byte must be set, or neither case would spawn and the comparison would go untested.
  // The block is left unfilled because the spawn choice reads only the velocity and this byte.
  st8(kModel + 346, 1);
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x888);
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn");
  struct Case {
    uint16_t cw;
    size_t spawns;
  };
  // The velocity and the limit stay the same; only the control word differs, so a change in the
  // spawn count comes from rounding alone.
  for (const Case& k : {Case{0x037F, 1}, Case{0x007F, 0}}) {
    c.g_fpu_cw = k.cw;
    size_t mark = spawn.calls().size();
    call_this(CharacterD_RampSpeedStep, kChar, kBlock);
    EXPECT_EQ(spawn.calls().size() - mark, k.spawns) << std::hex << k.cw;
  }
}

}  // namespace normal_mode_test
