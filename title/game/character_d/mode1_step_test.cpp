/*
 * Runs CharacterD_Mode1Step against a small guest memory image and checks what one step leaves
 * behind. The fixture links the character, its scene object and its model record, writes the float
 * constants the step reads, and replaces the guest functions it calls with fakes that log their
 * calls and arguments. Each test then sets a few input fields, steps the character, and reads back
 * the path rate at 4988, the gauge at 4900, the flag word at 4968 and the screen fields. State
 * carries over between calls within one test, so several checks depend on the step before them.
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
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_character_d_step.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"

namespace mode1_step_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kSettings = 0x540000;
constexpr uint32_t kPad = 0x550000;
constexpr uint32_t kScreen = 0x560000;
constexpr uint32_t kFn = 0x600000;

// The fakes record arguments as raw 32-bit words, so a float argument has to be reinterpreted bit
// for bit, not converted.
float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class Mode1StepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kCharVtable);
    // The slot index is decimal 126, at byte offset 504, while 0x126 is only a distinct fake
    // address that echoes it.
    st32(kCharVtable + 4 * 126, kFn + 0x126);
    st32(kChar + 4, kScene);
    // The scene object and the character both point at the same record, so a write through either
    // pointer shows up at kModel.
    st32(kScene + 328, kModel);
    st32(kChar + 4908, kModel);
    // Bit 0 marks mode 1. The same word carries the gauge latch in bit 3, so tests that rewrite it
    // must keep bit 0 set.
    st32(kChar + 4968, 1);
    st32(guest_data::SettingsBlockPointer, kSettings);
    st32(guest_data::PadManagerObject, kPad);
    st32(guest_data::GameStateInGameScreen, kScreen);
    put_floats(guest_data::Float_31D844, {0.9f});
    put_floats(guest_data::Float_31D840, {0.1f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    // With the bound at 1.5, the angle 2.0 lies beyond it and -1.5 in TargetChoice meets it
    // exactly in magnitude.
    put_floats(guest_data::FloatHalfPi, {1.5f});
    put_floats(guest_data::PanCentreSectorStart, {121.0f});
    put_floats(guest_data::Float_2F6B4C, {0.5f});
    put_floats(guest_data::FloatHundred, {100.0f});
    put_floats(guest_data::Float_2F0AA4, {2.0f});
    put_floats(guest_data::Float_3150BC, {0.05f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    // This is the gauge's change per step: 10.0 drains to 9.5 in one call.
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    // The number given to pops is the bytes of stack arguments the callee removes, here two words.
    // It must match the real call, or the guest stack would be unbalanced on return.
    fake(guest_addr::Character_SetQueryMasks, "SetMasks").pops(8);
    fake(guest_addr::CharacterD_QueryObjects, "Query");
    // A result of 1 keeps the character on the path; PathEndLeavesMode1 changes it to 0.
    follow_ = &fake(guest_addr::CharacterDModelRecord_FollowPath, "FollowPath").pops(12).returns(1);
    camera_ = &fake(guest_addr::CameraCreateByType, "Camera");
    slot126_ = &fake(kFn + 0x126, "Slot126").pops(4);
    // Adds the step to the float in guest memory and caps it at the limit, so it models upward
    // movement only. The result is also left on the x87 stack, where a caller expects a returned
    // float. From 119.75 with step 0.5 and limit 120, it stores 120 and not 120.25.
    towards_ = &fake(guest_addr::MoveFloatTowards, "MoveFloatTowards").does(
        [](GuestContext& g, const FakeCall& k) {
          float v = ldf32(k.args[0]) + as_float(k.args[2]);
          if (v > as_float(k.args[1])) v = as_float(k.args[1]);
          stf32(k.args[0], v);
          g.fpush(v);
        });
  }
  // Rewrites the starting rate before each call, so loop cases do not build on the previous rate.
  // Other state, such as the gauge, is left as it was.
  float rate_after(float rate) {
    put_floats(kChar + 4988, {rate});
    call_this(CharacterD_Mode1Step, kChar);
    return ldf32(kChar + 4988);
  }
  FakeGuestFunction* follow_ = nullptr;
  FakeGuestFunction* camera_ = nullptr;
  FakeGuestFunction* slot126_ = nullptr;
  FakeGuestFunction* towards_ = nullptr;
};

TEST_F(Mode1StepTest, EasesTheRateTowardsTheTargetAndFollowsThePath) {
  put_floats(kChar + 1704, {2.0f});  // beyond half a turn: T1 = 0.4, divisor 40
  put_floats(kChar + 1708, {0.5f});
  EXPECT_EQ(call_this(CharacterD_Mode1Step, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetMasks", "Query", "FollowPath"}));
  // The step sets the low two bits of this byte; the path end clears them again.
  EXPECT_EQ(ld8(kModel + 8), 3u);
  // R = (0.4 - 0.1) x 0.5 + 0.1 = 0.25; rate = 0 + (1/40) x 0.25.
  float r = (as_float(0x3ECCCCCDu) - 0.1f) * 0.5f + 0.1f;
  EXPECT_EQ(ldf32(kChar + 4988), (1.0f / 40.0f) * r);
  EXPECT_EQ(follow_->call(0).ecx, kModel);
  EXPECT_EQ(as_float(follow_->call(0).args[0]), (1.0f / 40.0f) * r);
  // The flag is a byte argument, so only the low byte of its stack word is compared.
  EXPECT_EQ(follow_->call(0).args[1] & 0xFF, 1u);
  EXPECT_EQ(as_float(follow_->call(0).args[2]), 2.0f);
}

// R = ((0.4 - 0.1) x 0.7) + 0.1 is no float at 53 bits; the rate 0.3 + (1/40) x (R - 0.3) comes
// out 0x3E99BA5F at both precisions (worked out with exact fractions rounded to 53 or 24 bits).
TEST_F(Mode1StepTest, RateStepsAtBothPrecisions) {
  // 0x007F has the precision bits clear and rounds to 24 bits; 0x037F has both set, which the
  // expected values treat as 53 bits.
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    put_floats(kChar + 1704, {2.0f});
    put_floats(kChar + 1708, {0.7f});
    EXPECT_EQ(bits(rate_after(0.3f)), 0x3E99BA5Fu) << cw;
  }
}

TEST_F(Mode1StepTest, TargetChoice) {
  struct Case {
    uint32_t held;
    float angle, magnitude;
    uint8_t settings;
    float expected;
  };
  const float t0 = as_float(0x3E3851ECu), t1 = as_float(0x3ECCCCCDu);
  // Every row starts from rate 0, so the expected rate is simply the target over the divisor. At
  // full magnitude the third row gives 0.18 / 10 = 0.018 and the fourth 0.4 / 40 = 0.01.
  for (const Case& k : {
           Case{0x8000, 1.0f, 1.0f, 0, 0.9f / 40.0f},                         // boost buttons
           Case{0, 0.0f, 1.0f, 0, 0.1f / 40.0f},                              // idle stick angle
           Case{0, 1.0f, 1.0f, 0, ((t0 - 0.1f) * 1.0f + 0.1f) / 10.0f},       // close to ahead: T0, K 10
           Case{0, -1.5f, 1.0f, 0, ((t1 - 0.1f) * 1.0f + 0.1f) / 40.0f},      // exactly half a turn: T1
           Case{0, 1.0f, 1.0f, 1, ((0.7f - 0.1f) * 1.0f + 0.1f) / 10.0f},     // settings targets
       }) {
    st32(kPad + 4, k.held);
    st8(kSettings + 260, k.settings);
    // These targets are present for every row but count only when the byte at 260 is nonzero, so
    // the first four rows also show that they are ignored otherwise.
    put_floats(kSettings + 252, {0.7f, 0.8f});
    put_floats(kChar + 1704, {k.angle});
    put_floats(kChar + 1708, {k.magnitude});
    // The expected values are worked out in plain float arithmetic, so a few units in the last
    // place are allowed here.
    EXPECT_FLOAT_EQ(rate_after(0.0f), k.expected) << k.held << " " << k.angle;
  }
}

TEST_F(Mode1StepTest, GaugeDrainsTowardsZero) {
  struct Case {
    float before, after;
  };
  // The gauge approaches zero from either side by 0.5 and stops there: 0.25 and -0.25 both become
  // 0 without changing sign.
  for (Case k : {Case{10.0f, 9.5f}, Case{0.25f, 0.0f}, Case{0.0f, 0.0f}, Case{-0.25f, 0.0f}, Case{-3.0f, -2.5f}}) {
    put_floats(kChar + 4900, {k.before});
    call_this(CharacterD_Mode1Step, kChar);
    EXPECT_EQ(ldf32(kChar + 4900), k.after) << k.before;
  }
  // The display shows half the gauge while it is above zero, and is cleared at zero.
  put_floats(kChar + 4900, {10.0f});
  call_this(CharacterD_Mode1Step, kChar);
  // The display uses the gauge after the drain: 9.5 x 0.5 = 4.75.
  EXPECT_EQ(ldf32(kScreen + 572), 4.75f);
  EXPECT_EQ(ld8(kScreen + 580), 1u);
  put_floats(kChar + 4900, {0.25f});
  // A nonzero start value makes the later zero prove that the step cleared the field.
  st32(kScreen + 612, 5);
  call_this(CharacterD_Mode1Step, kChar);
  EXPECT_EQ(ld32(kScreen + 572), 0u);
  EXPECT_EQ(ld8(kScreen + 580), 0u);
  EXPECT_EQ(ld32(kScreen + 612), 0u);
}

TEST_F(Mode1StepTest, GaugeFillsLatchesAndRestarts) {
  // A held fill button together with the record byte at 346 makes the gauge rise instead of drain.
  st32(kPad + 4, 0x4000);
  st8(kModel + 346, 1);
  put_floats(kChar + 4988, {1.0f});  // fast: no effect, flag stays 1
  put_floats(kChar + 4900, {119.75f});
  call_this(CharacterD_Mode1Step, kChar);
  EXPECT_EQ(ldf32(kChar + 4900), 120.0f);
  EXPECT_EQ(ld32(kChar + 4968) & 8, 8u);
  EXPECT_EQ(ldf32(kScreen + 572), 60.0f);
  EXPECT_EQ(ld8(kScreen + 580), 1u);
  // Latched: the drain branch counts on until the limit, then the gauge restarts at 120.
  call_this(CharacterD_Mode1Step, kChar);
  // The button is still held, but the latch set by the previous call now decides the branch, so
  // the gauge passes 120.
  EXPECT_EQ(ldf32(kChar + 4900), 120.5f);
  EXPECT_EQ(ldf32(kScreen + 572), 60.25f);
  put_floats(kChar + 4900, {120.5f});
  call_this(CharacterD_Mode1Step, kChar);
  // 120.5 + 0.5 reaches the 121 limit, which puts the gauge back to 120 and drops the latch.
  EXPECT_EQ(ldf32(kChar + 4900), 120.0f);
  EXPECT_EQ(ld32(kChar + 4968) & 8, 0u);
  // A display value above 100 is shown as 100.
  put_floats(guest_data::Float_2F6B4C, {1.0f});
  // Sets mode 1 and the latch together, so the gauge goes from 120 to 120.5 and, at scale 1.0,
  // exceeds the display cap.
  st32(kChar + 4968, 0x9);
  call_this(CharacterD_Mode1Step, kChar);
  EXPECT_EQ(ldf32(kScreen + 572), 100.0f);
}

TEST_F(Mode1StepTest, SlowFillSpawnsTheEffectAndClearsTheFlag) {
  st32(kPad + 4, 0x100000);
  st8(kModel + 346, 1);
  put_floats(kModel + 136, {0.0f, 1.0f, 0.0f, 0.0f});
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x888);
  auto& up = fake(guest_addr::CharacterDModelRecord_GetVector136, "GetUp").pops(4).does(
      [](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(kModel + 136 + 4 * i));
      });
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn");
  put_floats(kChar + 4988, {0.05f});  // at the limit: slow
  call_this(CharacterD_Mode1Step, kChar);
  EXPECT_EQ(find.call(0).args[0], 0x010000A8u);
  EXPECT_EQ(up.call(0).ecx, kModel);
  ASSERT_EQ(spawn.calls().size(), 1u);
  EXPECT_EQ(spawn.call(0).args[1], 0x0400003Cu);
  EXPECT_EQ(as_float(spawn.call(0).args[3]), 0.5f);  // 2.0 - 1.0 x 1.5
  // The position is passed by value from argument 2 on; x stays 1.0 because the up vector has no x
  // part.
  EXPECT_EQ(as_float(spawn.call(0).args[2]), 1.0f);
  EXPECT_EQ(ld8(kChar + 4964), 1u);
  EXPECT_EQ(follow_->call(0).args[1] & 0xFF, 0u);
  // R = 2.0 with divisor 10.
  EXPECT_EQ(ldf32(kChar + 4988), 0.05f + 0.1f * (2.0f - 0.05f));
}

TEST_F(Mode1StepTest, PathEndLeavesMode1) {
  follow_->returns(0);
  st8(kModel + 8, 0x13);
  // Differs from kScene, so the camera check below shows that the character's own scene object is
  // passed.
  st32(guest_data::ActiveCharacterSceneObject, 0x777000);
  put_floats(kChar + 4880, {3.0f});
  call_this(CharacterD_Mode1Step, kChar);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetMasks", "Query", "FollowPath", "Camera", "Slot126"}));
  EXPECT_EQ(camera_->call(0).args[0], 9u);
  EXPECT_EQ(camera_->call(0).args[1], 2u);
  EXPECT_EQ(camera_->call(0).args[2], kScene);
  EXPECT_EQ(ld32(kChar + 1360), 2u);
  EXPECT_EQ(ld32(kChar + 4880), 0u);
  EXPECT_EQ(ld32(kChar + 4968), 0u);
  EXPECT_EQ(ld8(kModel + 8), 0x10u);
  EXPECT_EQ(slot126_->call(0).args[0], 1u);
}

}  // namespace mode1_step_test
