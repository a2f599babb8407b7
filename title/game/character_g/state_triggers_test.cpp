#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_character_d.h"

namespace character_g_state_triggers_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;

class StateTriggersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    stf32(kChar + 1816, 2.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_31B69C, 0.5f);
    stf32(guest_data::Float_3090D8, -1.0f);
    stf32(guest_data::Float_2F61A0, 2.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::Float_31D83C, -0.5f);
    stf32(guest_data::Float_2FABC4, 25.0f);
    motion = &fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(1);
    facing = &fake(guest_addr::Character_IsFacingModelVector, "Facing").pops(4).returns(1);
    offset = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {off[0], off[1], off[2], 0.0f});
      g.g_eax = k.args[0];
    });
  }
  bool run(uint32_t fn_addr) {
    EXPECT_EQ(icall_this(fn_addr, kChar, 0u), 4);
    return c.al() != 0;
  }
  float off[3] = {0.0f, 0.0f, 0.0f};
  FakeGuestFunction *motion, *facing, *offset;
};

TEST_F(StateTriggersTest, State25ComparesVerticalMotionWithTheLimit) {
  // r = -1 - 2 x (1 - t), t = min(1, +1772 + 0.5 h) with h = |(Px, Pz)|; Dy = 2 x offset y.
  struct Case { float px, py, pz, level, off_y; bool want; };
  const Case cases[] = {
      {3, 0, 4, 0, 0, false},        // h = 5: t = 1, r = -1; neither below
      {3, -1.5f, 4, 0, 0, true},     // r = -1 above Py
      {3, -1, 4, 0, 0, false},       // r equal to Py
      {3, 0, 4, 0, -0.75f, true},    // Dy = -1.5 below r
      {3, 0, 4, 0, -0.5f, false},    // Dy = -1 equal to r
      {0, -2.5f, 0, 0.25f, 0, false},  // h = 0: t = 0.25, r = -2.5 equal to Py
      {0, -2.75f, 0, 0.25f, 0, true},  // below it
      {0, 0, 0, 0.25f, -1.5f, true},   // Dy = -3 below -2.5
      {0, 0, 0, 1.0f, -0.5f, false},   // u exactly 1: t = 1, r = -1 equal to Dy
      {0, 0, 0, 0, 0, false},          // P = 0, level 0: r = -3
      {0, -3.5f, 0, 0, 0, true},
  };
  for (const Case& k : cases) {
    put_floats(kChar + 2324, {k.px, k.py, k.pz, 7.0f});
    stf32(kChar + 1772, k.level);
    off[1] = k.off_y;
    EXPECT_EQ(run(guest_addr::CharacterG_TestState25Trigger), k.want)
        << k.px << " " << k.py << " " << k.pz << " " << k.level << " " << k.off_y;
  }
  EXPECT_EQ(motion->calls()[0].ecx, kChar);
  EXPECT_EQ(motion->calls()[0].args[0], 0u);

  // A NaN level gives a NaN limit: never true.
  stf32(kChar + 1772, std::nanf(""));
  put_floats(kChar + 2324, {0, -100.0f, 0, 0});
  off[1] = -100.0f;
  EXPECT_FALSE(run(guest_addr::CharacterG_TestState25Trigger));

  // Without the motion condition: false and nothing measured.
  clear_calls();
  motion->returns(0);
  EXPECT_FALSE(run(guest_addr::CharacterG_TestState25Trigger));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Motion"}));
}

TEST_F(StateTriggersTest, State24NeedsFacingTurnAndSpeed) {
  // M = (0, 0, -2) and P = (0, 0, 3) normalise to opposite unit vectors: dot = -1 < -0.5.
  put_floats(kRecord + 416, {0, 0, -2.0f, 9.0f});
  put_floats(kChar + 2324, {0, 0, 3.0f, 9.0f});
  struct Case { float ox, oy, oz; bool want; };
  const Case cases[] = {
      {1, 2, 2, true},       // |D|^2 = 36
      {1.5f, 2, 0, false},   // |D|^2 = 25 exactly; |P|^2 = 9
      {0, 0, 0, false},
  };
  for (const Case& k : cases) {
    off[0] = k.ox;
    off[1] = k.oy;
    off[2] = k.oz;
    EXPECT_EQ(run(guest_addr::CharacterG_TestState24Trigger), k.want) << k.ox << " " << k.oy << " " << k.oz;
  }
  EXPECT_EQ(facing->calls()[0].args[0], 0u);
  // The stored P decides when the displacement is small: 6^2 > 25, 5^2 = 25 is not.
  put_floats(kChar + 2324, {0, 0, 6.0f, 0});
  EXPECT_TRUE(run(guest_addr::CharacterG_TestState24Trigger));
  put_floats(kChar + 2324, {0, 0, 5.0f, 0});
  EXPECT_FALSE(run(guest_addr::CharacterG_TestState24Trigger));

  // The same direction: no turn.
  put_floats(kChar + 2324, {0, 0, -6.0f, 0});
  EXPECT_FALSE(run(guest_addr::CharacterG_TestState24Trigger));
  // A dot exactly at the bound is not below it.
  stf32(guest_data::Float_31D83C, -1.0f);
  put_floats(kChar + 2324, {0, 0, 6.0f, 0});
  EXPECT_FALSE(run(guest_addr::CharacterG_TestState24Trigger));

  // Not facing: false, nothing measured.
  clear_calls();
  stf32(guest_data::Float_31D83C, -0.5f);
  facing->returns(0);
  EXPECT_FALSE(run(guest_addr::CharacterG_TestState24Trigger));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Facing"}));
}

TEST_F(StateTriggersTest, State24NormalisesWithTheConstantAsFourthComponent) {
  // With the zero constant 1/16: M = (0, 0, -2) gives w = 1/32, P = (0, 0, 4) gives w = 1/64;
  // dot = -1 + 1/2048 = -0.99951171875.
  stf32(guest_data::FloatZero, 0.0625f);
  put_floats(kRecord + 416, {0, 0, -2.0f, 5.0f});
  put_floats(kChar + 2324, {0, 0, 4.0f, 5.0f});
  off[0] = 3.0f;
  stf32(guest_data::Float_31D83C, -0.99951171875f);
  EXPECT_FALSE(run(guest_addr::CharacterG_TestState24Trigger));
  stf32(guest_data::Float_31D83C, -0.9995f);
  EXPECT_TRUE(run(guest_addr::CharacterG_TestState24Trigger));

  // A model motion shorter than the minimum length is used as it is: dot = -0.0005 (+ 0).
  stf32(guest_data::FloatZero, 0.0f);
  put_floats(kRecord + 416, {0, 0, -0.0005f, 0});
  stf32(guest_data::Float_31D83C, -0.5f);
  EXPECT_FALSE(run(guest_addr::CharacterG_TestState24Trigger));
  stf32(guest_data::Float_31D83C, 0.0f);
  EXPECT_TRUE(run(guest_addr::CharacterG_TestState24Trigger));
  stf32(guest_data::Float_31D83C, -0.0005f);
  EXPECT_FALSE(run(guest_addr::CharacterG_TestState24Trigger));
}

// Dy = offset y x +1816 is compared with r as the x87 holds it. Offset y -0.7, +1816 2.9, level
// 0x3EF851EB (P = 0): r lies between the 53-bit Dy and Dy rounded to a float. Worked out with
// exact fractions rounded to 53 or 24 bits at each step.
TEST_F(StateTriggersTest, State25ComparesTheUnroundedDisplacement) {
  stf32(kChar + 1816, 2.9f);
  put_floats(kChar + 2324, {0, 0, 0, 0});
  st32(kChar + 1772, 0x3EF851EBu);
  off[1] = -0.7f;
  struct Case {
    uint16_t cw;
    bool want;
  };
  for (const Case& k : {Case{0x037F, true}, Case{0x007F, false}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(run(guest_addr::CharacterG_TestState25Trigger), k.want) << k.cw;
  }
}

// The normalised M and P and the displacement D stay on the x87 stack. M = (0.3, 0.7, -2.9),
// P = (-0.3, 1.3, 2.3): the bound 0xBF3BD90E lies between the 53-bit dot product and the one from
// normalised components rounded to floats. Offset (1.3, 0.3, 2.3) x 1.3 against the limit
// 0x413F2C3B: only the 53-bit sum from the unrounded D passes it. Worked out with exact fractions
// rounded to 53 or 24 bits at each step.
TEST_F(StateTriggersTest, State24KeepsTheNormalisedVectorsAndTheDisplacement) {
  struct Case {
    uint16_t cw;
    bool turn, speed;
  };
  for (const Case& k : {Case{0x037F, true, true}, Case{0x007F, true, false}}) {
    c.g_fpu_cw = k.cw;
    stf32(kChar + 1816, 2.0f);
    stf32(guest_data::Float_2FABC4, 25.0f);
    st32(guest_data::Float_31D83C, 0xBF3BD90Eu);
    put_floats(kRecord + 416, {0.3f, 0.7f, -2.9f, 0});
    put_floats(kChar + 2324, {-0.3f, 1.3f, 2.3f, 0});
    off[0] = 3.0f;  // |D|^2 = 36 above the limit
    off[1] = 0.0f;
    off[2] = 0.0f;
    EXPECT_EQ(run(guest_addr::CharacterG_TestState24Trigger), k.turn) << k.cw;

    stf32(kChar + 1816, 1.3f);
    st32(guest_data::Float_2FABC4, 0x413F2C3Bu);
    stf32(guest_data::Float_31D83C, -0.5f);
    put_floats(kRecord + 416, {0, 0, -2.0f, 0});
    put_floats(kChar + 2324, {0, 0, 3.0f, 0});   // dot -1; |P|^2 = 9 below the limit
    off[0] = 1.3f;
    off[1] = 0.3f;
    off[2] = 2.3f;
    EXPECT_EQ(run(guest_addr::CharacterG_TestState24Trigger), k.speed) << k.cw;
  }
}

}  // namespace character_g_state_triggers_test
