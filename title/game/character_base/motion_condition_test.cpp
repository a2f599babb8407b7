/*
 * Checks the motion-condition test and its rising variant on a character, scene and model laid out
 * by hand in guest memory. The fixture fills in the thresholds that the code reads from guest
 * data, so the expected answers follow from the numbers here. Tests set the flag word at model
 * +10, the velocity at model +416 and sometimes the second vector at character +1992, then compare
 * AL and the limited float at model +124.
 */
#include "title/game/character_base/character_object.h"

#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace motion_condition_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;

class MotionConditionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Links character to scene to model, the path the code walks to reach the flags and velocity.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // Limits on squared length: the velocity must exceed 1.0, the second vector only 0.0001.
    stf32(guest_data::Float_318258, 1.0f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::Float_2F0AF0, 0.5f);
    stf32(guest_data::Float_318254, -5.0f);
    stf32(kModel + 124, 3.0f);
  }
  uint8_t test(uint32_t code) {
    // Leaves 0x77 in AL, which is neither answer, so a routine that forgets to set it is caught.
    c.g_eax = 0xFFFFFF77u;
    EXPECT_EQ(call_this(Character_TestMotionCondition, kChar, code), 4);
    return c.al();
  }
};

TEST_F(MotionConditionTest, FlagWordDecidesFirst) {
  // Squared length 9 and unit y of 1 pass the vector test, so a 0 below can only come from the
  // flags.
  put_floats(kModel + 416, {0, 3, 0, 0});  // steep
  const struct { uint16_t w; uint32_t code; uint8_t want; } cases[] = {
      {0x0001, 22, 1}, {0x2201, 0, 1}, {0x0200, 22, 0}, {0x0200, 21, 1}, {0x2000, 0, 0}, {0x2000, 21, 0},
      {0x0000, 22, 1}};
  for (const auto& k : cases) {
    st16(kModel + 10, k.w);
    stf32(kModel + 124, 3.0f);
    EXPECT_EQ(test(k.code), k.want) << k.w << " " << k.code;
    if (k.w & 1) {
      EXPECT_EQ(ldf32(kModel + 124), 3.0f);
    }
  }
}

TEST_F(MotionConditionTest, VectorTests) {
  struct Case {
    std::vector<float> velocity, second;
    float normalise_min;
    uint8_t want;
  };
  // In the third case the level velocity is refused, then 0.25 exceeds 0.0001 and the unit y of 1
  // exceeds 0.5. The two 0.8, 1.6 cases have length about 1.79, so only the minimum length of 10
  // stops the scaling.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 0.001f, 0},
      {{3, 0, 0}, {0, 0, 0}, 0.001f, 0},        // long but level
      {{3, 0, 0}, {0, 0.5f, 0}, 0.001f, 1},     // falls through to the second vector
      {{0, 0.5f, 0}, {0, 0, 0}, 0.001f, 0},     // steep but too short (0.25 <= 1)
      {{0, 0.8f, 1.6f}, {0, 0, 0}, 0.001f, 0},  // normalised y 0.447
      {{0, 0.8f, 1.6f}, {0, 0, 0}, 10.0f, 1},   // not normalised: raw y 0.8
      {{0, -3, 0}, {0, -1, 0}, 0.001f, 0},      // falling
  };
  st16(kModel + 10, 0);
  for (const Case& k : cases) {
    for (uint32_t i = 0; i < 3; ++i) {
      stf32(kModel + 416 + 4 * i, k.velocity[i]);
      stf32(kChar + 1992 + 4 * i, k.second[i]);
    }
    stf32(guest_data::NormaliseMinLength_2F03A0, k.normalise_min);
    EXPECT_EQ(test(0), k.want) << k.velocity[0] << "," << k.velocity[1] << "," << k.velocity[2];
  }
}

TEST_F(MotionConditionTest, TrueAnswerLimitsFloat124) {
  st16(kModel + 10, 0);
  put_floats(kModel + 416, {0, 3, 0, 0});
  // The results are compared as bits; 0x40400000 is 3.0 and 0xC0C00000 is -6.0.
  const struct { float before; uint32_t after_bits; } cases[] = {
      {3.0f, 0x40400000u},    // above the floor: kept
      {-5.0f, 0xC0C00000u},   // equal: -6.0
      {-9.0f, 0xC0C00000u},
  };
  for (const auto& k : cases) {
    stf32(kModel + 124, k.before);
    EXPECT_EQ(test(0), 1u);
    EXPECT_EQ(ld32(kModel + 124), k.after_bits) << k.before;
  }
  st32(kModel + 124, 0x7FC00000u);  // unordered: kept
  EXPECT_EQ(test(0), 1u);
  EXPECT_EQ(ld32(kModel + 124), 0x7FC00000u);
  // A false answer leaves it.
  put_floats(kModel + 416, {0, 0, 0, 0});
  // Below the floor, so a true answer would have raised it to -6.0.
  stf32(kModel + 124, -9.0f);
  EXPECT_EQ(test(0), 0u);
  EXPECT_EQ(ldf32(kModel + 124), -9.0f);
}

TEST_F(MotionConditionTest, MotionOrRising) {
  // A y of 0.1 squares to about 0.01, too short for the velocity test, which leaves the decision
  // to the rising check. The last case is falling, yet bit 0 has already answered true.
  const struct { uint16_t w; float y; uint8_t want; } cases[] = {
      {0x0000, 0.1f, 0}, {0x0004, 0.1f, 1}, {0x0004, 0.0f, 0}, {0x0004, -0.1f, 0},
      {0x2000, 0.1f, 1},  // the vector tests refuse, the rising test does not look at bit 13
      {0x0001, -1.0f, 1}};
  for (const auto& k : cases) {
    st16(kModel + 10, k.w);
    put_floats(kModel + 416, {0, k.y, 0, 0});
    c.g_eax = 0xFFFFFF77u;
    EXPECT_EQ(call_this(Character_HasMotionOrRising, kChar), 0);
    EXPECT_EQ(c.al(), k.want) << k.w << " " << k.y;
  }
  st16(kModel + 10, 0x0004);
  // Offset 420 is the velocity's y; as a NaN it fails both the length and the rising comparison.
  st32(kModel + 420, 0x7FC00000u);
  call_this(Character_HasMotionOrRising, kChar);
  EXPECT_EQ(c.al(), 0u);
}

}  // namespace motion_condition_test
