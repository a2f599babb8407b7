#include <cmath>
#include <initializer_list>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace opposed_motion_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kRecord = 0x530000;

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

class OpposedMotionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    reset();
  }
  // The constants and the character's values of every case.
  void reset() {
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::Float_31BDF0, -0.5f);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    stf32(kChar + CA::kThresholdScale, 1.0f);
    st32(kChar + CA::kSpeedSmoothingTimer, 0);
    st32(kChar + CA::kIntegrationCountdown, 0);
    set_axis(0.0f, 0.0f, -0.5f, 0.0f);
    // Speed values, each with its y neighbour, to see which the dampings scale.
    stf32(kChar + CA::kSpeedFactor, 4.0f);
    put_floats(kChar + CA::kAccumA, {6.0f, 7.0f, 10.0f, 11.0f});
    put_floats(kChar + CA::kAccumB, {8.0f, 9.0f, -2.0f, 12.0f});
  }
  void set_axis(float x, float y, float z, float w) {
    axis_ = &fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does(
        [x, y, z, w](GuestContext& g, const FakeCall& k) {
          stf32(k.args[0] + Vec4::kX, x);
          stf32(k.args[0] + Vec4::kY, y);
          stf32(k.args[0] + Vec4::kZ, z);
          stf32(k.args[0] + Vec4::kW, w);
          g.g_eax = k.args[0];
        });
  }
  void set_record(uint16_t flags, uint8_t flags_b, float x, float y, float z) {
    st16(kRecord + MR::kFlags, flags);
    st8(kRecord + MR::kFlagsB, flags_b);
    put_floats(kRecord + MR::kVector, {x, y, z, 0.0f});
  }
  uint8_t run(GuestFn fn, float threshold) {
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(fn, kChar, threshold), 4);
    return c.al();
  }
  FakeGuestFunction* axis_ = nullptr;
};

TEST_F(OpposedMotionTest, DampingAScalesOnlyTheSpeedFactor) {
  set_record(0x2, 0, 0.0f, 0.0f, 4.0f);  // H normalised to (0, 0, 1, 0); d = -0.5
  EXPECT_EQ(run(CharacterA_DampAndTestOpposedMotionA, 0.95f), 0u);
  EXPECT_EQ(ldf32(kChar + CA::kSpeedSmoothingTimer), 3.0f);
  EXPECT_EQ(ldf32(kChar + CA::kSpeedFactor), 3.0f);  // 4 x (-0.5 x 0.5 + 1)
  EXPECT_EQ(ldf32(kChar + CA::kAccumB), 8.0f);
  EXPECT_EQ(ldf32(kChar + CA::kAccumA), 6.0f);
  EXPECT_EQ(ld32(kChar + CA::kIntegrationCountdown), 0u);
  ASSERT_EQ(axis_->count(), 1u);
  EXPECT_EQ(axis_->call(0).ecx, kChar);
  EXPECT_EQ(axis_->call(0).ret, guest_addr::CharacterA_DampAndTestOpposedMotionA + 1);
}

TEST_F(OpposedMotionTest, DampingBScalesSpeedAndHorizontalAccumulators) {
  set_record(0x2, 0, 0.0f, 0.0f, 4.0f);  // k = -0.5 + 1
  EXPECT_EQ(run(CharacterA_DampAndTestOpposedMotionB, 0.25f), 0u);
  EXPECT_EQ(ld32(kChar + CA::kIntegrationCountdown), 10u);
  EXPECT_EQ(ldf32(kChar + CA::kSpeedSmoothingTimer), 0.0f);
  EXPECT_EQ(ldf32(kChar + CA::kSpeedFactor), 2.0f);
  EXPECT_EQ(floats_at(kChar + CA::kAccumA, 4), (std::vector<float>{3.0f, 7.0f, 5.0f, 11.0f}));
  EXPECT_EQ(floats_at(kChar + CA::kAccumB, 4), (std::vector<float>{4.0f, 9.0f, -1.0f, 12.0f}));
}

TEST_F(OpposedMotionTest, NoDampingWhenFacingAlongOrTooShortOrGateClear) {
  struct Case {
    uint16_t flags;
    float mz;
    float fz;
  };
  const Case cases[] = {
      {0x2, 4.0f, 0.5f},     // facing along M
      {0x2, 0.01f, -0.5f},   // h = 0.0001 is not above the minimum
      {0x8, 4.0f, -0.5f},    // damping gate clear
  };
  for (const Case& k : cases) {
    for (GuestFn fn : {CharacterA_DampAndTestOpposedMotionA, CharacterA_DampAndTestOpposedMotionB}) {
      reset();
      set_axis(0.0f, 0.0f, k.fz, 0.0f);
      set_record(k.flags, 0, 0.0f, 0.0f, k.mz);
      run(fn, 0.95f);
      EXPECT_EQ(ldf32(kChar + CA::kSpeedFactor), 4.0f) << k.flags << " " << k.mz;
      EXPECT_EQ(ldf32(kChar + CA::kSpeedSmoothingTimer), 0.0f);
      EXPECT_EQ(ld32(kChar + CA::kIntegrationCountdown), 0u);
      EXPECT_EQ(ldf32(kChar + CA::kAccumB), 8.0f);
    }
  }
}

TEST_F(OpposedMotionTest, ShortHorizontalVectorIsUsedUnnormalised) {
  stf32(guest_data::NormaliseMinLength_2F03A0, 0.5f);
  set_axis(0.0f, 0.0f, -1.0f, 0.0f);
  set_record(0x2, 0, 0.0f, 0.0f, 0.25f);  // L = 0.25: H stays (0, 0, 0.25, 0), d = -0.25
  run(CharacterA_DampAndTestOpposedMotionB, 0.95f);
  EXPECT_EQ(ldf32(kChar + CA::kSpeedFactor), 3.0f);  // 4 x 0.75 (normalised would give 0)
  // Normalised, H.w takes the title's zero x s: zero -8, s = 0.25 gives H.w = -2.
  reset();
  stf32(guest_data::FloatZero, -8.0f);
  set_axis(0.0f, 0.0f, 0.0f, 1.0f);
  set_record(0x2, 0, 0.0f, 0.0f, 4.0f);  // d = H.w x 1 = -2, not below the zero -8
  run(CharacterA_DampAndTestOpposedMotionB, 0.95f);
  EXPECT_EQ(ld32(kChar + CA::kIntegrationCountdown), 0u);
  stf32(guest_data::FloatZero, 0.0f);
  // The unit scale is the title's constant too: s = 4 / 4 leaves H = (0, 0, 4, 0), d = -4 and
  // k = -4 + 4 = 0.
  stf32(guest_data::FloatOne, 4.0f);
  set_axis(0.0f, 0.0f, -1.0f, 0.0f);
  run(CharacterA_DampAndTestOpposedMotionB, 0.95f);
  EXPECT_EQ(ld32(kChar + CA::kIntegrationCountdown), 10u);
  EXPECT_EQ(ldf32(kChar + CA::kSpeedFactor), 0.0f);
}

TEST_F(OpposedMotionTest, AnswerAFromTheMotionVector) {
  struct Case {
    uint16_t flags;
    uint8_t flags_b;
    float scale;
    float vx, vz;
    uint8_t answer;
  };
  const Case cases[] = {
      {0x8, 0, 1.0f, 0.0f, -2.0f, 1},        // e = -8, e / n = -8 / sqrt(5)
      {0x0, 0, 1.0f, 0.0f, -2.0f, 0},        // answer gate clear
      {0x8, 0x8, 1.0f, 0.0f, -2.0f, 0},      // byte +142 veto
      {0x8, 0xF7, 1.0f, 0.0f, -2.0f, 1},     // other veto bits do not matter
      {0x8, 0, 10.0f, 0.0f, -2.0f, 0},       // -9.5 > -8 fails
      {0x8, 0, 1.0f, 10.0f, -1.0f, 0},       // e / n = -4 / sqrt(102) not below -0.5
      {0x8, 0, 1.0f, 0.0f, 0.0f, 0},         // no motion
  };
  for (const Case& k : cases) {
    reset();
    set_axis(0.0f, 0.0f, 1.0f, 0.0f);  // facing along: no damping side effect
    set_record(k.flags, k.flags_b, 0.0f, 0.0f, 4.0f);
    stf32(kChar + CA::kThresholdScale, k.scale);
    put_floats(kChar + CA::kMotion, {k.vx, 1.0f, k.vz});
    set_record(k.flags, k.flags_b, 0.0f, 0.0f, 4.0f);
    EXPECT_EQ(run(CharacterA_DampAndTestOpposedMotionA, 0.95f), k.answer)
        << k.flags << " " << int(k.flags_b) << " " << k.scale << " " << k.vx;
  }
}

TEST_F(OpposedMotionTest, ShortMotionVectorNeverAnswers) {
  // M = (0, 0, 10000): e = -5 is well past the threshold but |V| = 0.0005.
  set_record(0x8, 0, 0.0f, 0.0f, 10000.0f);
  put_floats(kChar + CA::kMotion, {0.0f, 0.0f, -0.0005f});
  EXPECT_EQ(run(CharacterA_DampAndTestOpposedMotionA, 0.95f), 0u);
  put_floats(kChar + CA::kAccumB, {0.0f, 0.0f, -0.0005f, 0.0f});
  set_record(0x2, 0, 0.0f, 0.0f, 10000.0f);
  set_axis(0.0f, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(run(CharacterA_DampAndTestOpposedMotionB, 0.25f), 0u);
}

TEST_F(OpposedMotionTest, AnswerBFromAccumulatorBWithPlainThreshold) {
  struct Case {
    uint16_t flags;
    float threshold;
    uint8_t answer;
  };
  const Case cases[] = {
      {0x2, 0.25f, 1},   // e = 4 x -2 = -8 < -0.25, e / n = -4
      {0x0A, 0.25f, 1},  // bit 0x8 plays no part
      {0x8, 0.25f, 0},   // gate bit 0x2 clear
      {0x2, 8.0f, 0},    // -8 > -8 fails
  };
  for (const Case& k : cases) {
    reset();
    set_axis(0.0f, 0.0f, 1.0f, 0.0f);
    stf32(kChar + CA::kThresholdScale, 100.0f);  // not used by B
    st8(kRecord + MR::kFlagsB, 0x8);             // no veto in B
    put_floats(kChar + CA::kAccumB, {0.0f, 0.0f, -2.0f, 0.0f});
    set_record(k.flags, 0x8, 0.0f, 0.0f, 4.0f);
    EXPECT_EQ(run(CharacterA_DampAndTestOpposedMotionB, k.threshold), k.answer) << k.flags;
  }
}

// Damping B at the two control words: H is stored as floats, the dot product d and k = d + 1
// stay on the x87 stack, each field is stored as a float. Expected bits from the steps
// evaluated apart, each x87 result rounded once (a double at 0x037F, a float at 0x007F).
TEST_F(OpposedMotionTest, DampingBAtBothPrecisions) {
  const struct {
    uint32_t cw;
    uint32_t fields[5];  // speed factor, B.x, B.z, A.x, A.z
  } cases[] = {{0x037F, {0x3E419D6E, 0x3D08AB5D, 0x3EA52465, 0x3DFA8F7F, 0xBD9F7296}},
               {0x007F, {0x3E419D63, 0x3D08AB55, 0x3EA5245C, 0x3DFA8F71, 0xBD9F728D}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    reset();
    set_axis(0.28f, 0.1f, 0.96f, 0.0f);
    set_record(0x2, 0, 0.37f, 5.0f, -1.9f);
    stf32(kChar + CA::kSpeedFactor, 1.7f);
    put_floats(kChar + CA::kAccumA, {1.1f, 7.0f, -0.7f, 11.0f});
    put_floats(kChar + CA::kAccumB, {0.3f, 9.0f, 2.9f, 12.0f});
    run(CharacterA_DampAndTestOpposedMotionB, 0.25f);
    const uint32_t at[5] = {CA::kSpeedFactor, CA::kAccumB, CA::kAccumB + 8, CA::kAccumA, CA::kAccumA + 8};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ld32(kChar + at[i]), k.fields[i]) << i;
    EXPECT_EQ(ldf32(kChar + CA::kAccumA + 4), 7.0f);
  }
}

}  // namespace opposed_motion_test
