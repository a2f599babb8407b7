#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace free_move_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kSettings = 0x540000;
constexpr uint32_t kPad = 0x550000;

float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class FreeMoveTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(guest_data::SettingsBlockPointer, kSettings);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 1);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::Float_2F0AA4, {0.5f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::Float_2F7760, {2.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatMinusOne, {-1.0f});
    put_floats(kScene + 200, {10.0f, 20.0f, 30.0f, 40.0f});
    wrap_ = &fake(guest_addr::WrapAngle, "WrapAngle").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(as_float(k.args[0]))); });
  }
  // The analog floats of port 1 at +132, +136, +140, +144 and +180.
  void analog(float a132, float a136, float a140, float a144, float a180) {
    uint32_t base = kPad + 64 + 132;
    put_floats(base, {a132, a136, a140, a144});
    put_floats(base + 48, {a180});
  }
  FakeGuestFunction* wrap_ = nullptr;
};

TEST_F(FreeMoveTest, IdlePadOnlyRewrapsAndAppliesTheButtonValue) {
  put_floats(kScene + 220, {0.25f});
  EXPECT_EQ(call_this(CharacterD_FreeMoveStep, kChar), 0);
  EXPECT_EQ(as_float(wrap_->call(0).args[0]), 0.25f);
  EXPECT_EQ(floats_at(kChar + 2164, 4), (std::vector<float>{10.0f, 20.0f, 30.0f, 40.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10.0f, 20.0f, 30.0f, 40.0f}));
}

TEST_F(FreeMoveTest, TurningIsQuadraticWithTheSign) {
  struct Case {
    uint8_t layout;
    float t, heading;
  };
  // Layout 1 turns by the right x (+140), against the deflection; layout 2 by the left x, with it.
  for (Case k : {Case{0, 1.0f, -0.5f}, Case{0, 0.5f, -0.125f}, Case{0, -1.0f, 0.5f}, Case{1, 1.0f, 0.5f},
                 Case{1, -0.5f, -0.125f}}) {
    st8(kSettings + 84, k.layout);
    put_floats(kScene + 220, {0.0f});
    if (k.layout == 0) analog(0, 0, k.t, 0, 0);
    else analog(k.t, 0, 0, 0, 0);
    call_this(CharacterD_FreeMoveStep, kChar);
    EXPECT_EQ(ldf32(kScene + 220), k.heading) << int(k.layout) << " " << k.t;
  }
}

TEST_F(FreeMoveTest, MoveInTheHeadingFrame) {
  // Heading 0: dx = u, dz = w. Layout 1: u = -(a132 g), w = a136 g, y = button value.
  analog(1.0f, 2.0f, 0.0f, 0.0f, 0.5f);  // g = 1.0
  st32(kPad + 8, (1u << 12) | (1u << 13));
  call_this(CharacterD_FreeMoveStep, kChar);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{9.0f, 22.0f, 32.0f, 40.0f}));
  // Layout 2: u = button value, y = -(a144 g).
  st8(kSettings + 84, 1);
  put_floats(kScene + 200, {10.0f, 20.0f, 30.0f, 40.0f});
  analog(0.0f, 2.0f, 0.0f, 3.0f, 0.5f);
  st32(kPad + 8, (1u << 14) | (1u << 15));
  call_this(CharacterD_FreeMoveStep, kChar);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{9.0f, 17.0f, 32.0f, 40.0f}));
  st32(kPad + 8, 1u << 14);
  put_floats(kScene + 200, {10.0f, 20.0f, 30.0f, 40.0f});
  call_this(CharacterD_FreeMoveStep, kChar);
  EXPECT_EQ(ldf32(kScene + 200), 11.0f);
}

TEST_F(FreeMoveTest, MoveUsesTheNewHeading) {
  st8(kSettings + 84, 1);
  // Turn to a quarter turn: a132 = t with 0.5 t^2 = pi/2.
  float t = static_cast<float>(std::sqrt(std::numbers::pi));
  analog(t, 2.0f, 0.0f, 0.0f, 0.5f);
  call_this(CharacterD_FreeMoveStep, kChar);
  float h = ldf32(kScene + 220);
  // u = 0 (no button); w = 2: dx = sin h x 2, dz = cos h x 2.
  EXPECT_NEAR(ldf32(kScene + 200), 10.0f + 2.0f * std::sin(h), 1e-5);
  EXPECT_NEAR(ldf32(kScene + 208), 30.0f + 2.0f * std::cos(h), 1e-5);
}

TEST_F(FreeMoveTest, TheTurnAndTheMoveKeepTheirX87Steps) {
  // The squared deflection, the turn, the speed factor, the inputs u, w and y, the sine and cosine
  // and the moves dx and dz stay on the x87 stack until the heading (the wrap's float argument) and
  // the position are stored. Rounding any one of those changes the bits at 53 bits in one of the
  // two layouts (u and y are the button value in one of them). Expected bits from a python model of
  // the steps (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store;
  // sine and cosine from the C library, the heading below pi/4).
  put_floats(guest_data::Float_2F0AA4, {0.53f});
  struct Case {
    uint8_t layout;
    uint32_t cw;
    uint32_t heading;
    std::vector<uint32_t> pos;
  };
  const Case cases[] = {
      {0, 0x037F, 0x3F38240B, {0xBC43600C, 0x3FFD70A4, 0x3C88A26B, 0x40800000}},
      {0, 0x007F, 0x3F38240A, {0xBC436040, 0x3FFD70A4, 0x3C88A270, 0x40800000}},
      {1, 0x037F, 0x3D2D42C4, {0x3F838CF1, 0xBE0C154D, 0xBD793AA3, 0x40800000}},
      {1, 0x007F, 0x3D2D42C5, {0x3F838CF1, 0xBE0C154D, 0xBD793AA0, 0x40800000}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.layout) << " " << k.cw);
    c.g_fpu_cw = k.cw;
    st8(kSettings + 84, k.layout);
    if (k.layout == 0) {
      analog(0.1f, 0.73f, -0.9f, 0.55f, 0.21f);
      put_floats(kScene + 200, {-0.3f, -0.02f, -0.42f, 4.0f});
      put_floats(kScene + 220, {0.29f});
      st32(kPad + 8, 1u << 13);  // y = 2.0
    } else {
      analog(-0.3f, -0.42f, 0.64f, -0.13f, 0.14f);
      put_floats(kScene + 200, {0.04f, -0.22f, 0.25f, 4.0f});
      put_floats(kScene + 220, {0.09f});
      st32(kPad + 8, 1u << 14);  // u = 1.0
    }
    call_this(CharacterD_FreeMoveStep, kChar);
    EXPECT_EQ(ld32(kScene + 220), k.heading);
    EXPECT_EQ(words_at(kScene + 200, 4), k.pos);
  }
}

}  // namespace free_move_test
