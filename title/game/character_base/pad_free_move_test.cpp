#include "title/game/character_base/character_object.h"

#include <cmath>
#include <numbers>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace pad_free_move_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kSettings = 0x530000;
constexpr uint32_t kPad = 0x540000;
constexpr uint32_t kPort = 2;
constexpr uint32_t kAnalog = kPad + 132 + 64 * kPort;

struct Seen {
  float yaw_at_call = 0;
  float point[4] = {};
  float d[4] = {};
};

class PadFreeMoveTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    st32(guest_data::SettingsBlockPointer, kSettings);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, kPort);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::Float_2F7760, -0.5f);
    stf32(guest_data::Float_2F0AA4, 0.1f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    // Port 0 holds values that must never be read.
    for (uint32_t o = 0; o < 64; o += 4) stf32(kPad + 132 + o, 99.0f);
    st32(kPad + 4, 0xFFFFFFFFu);
    const float pos[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    for (uint32_t i = 0; i < 4; ++i) stf32(kScene + 200 + 4 * i, pos[i]);
    stf32(kScene + 220, 0.5f);
    st8(kScene + 126, 1);
    stf32(kModel + 124, 7.0f);
    st8(kModel + 8, 0x40);
    wrap_ = &fake(guest_addr::WrapAngle, "WrapAngle").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(0);
      while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
      while (a < -std::numbers::pi) a += 2 * std::numbers::pi;
      g.fpush(a);
    });
    step_ = &fake(guest_addr::Character_FrameStepC6F10, "FrameStep").does([this](GuestContext&, const FakeCall& k) {
      seen_.yaw_at_call = ldf32(kScene + 220);
      for (uint32_t i = 0; i < 4; ++i) {
        seen_.point[i] = ldf32(kChar + 2164 + 4 * i);
        seen_.d[i] = ldf32(k.args[0] + 4 * i);
      }
    });
  }
  void analog(float a132, float a136, float a140, float a144, float a180) {
    stf32(kAnalog + 0, a132);
    stf32(kAnalog + 4, a136);
    stf32(kAnalog + 8, a140);
    stf32(kAnalog + 12, a144);
    stf32(kAnalog + 48, a180);
  }
  void run(uint8_t layout, uint32_t held) {
    st8(kSettings + 84, layout);
    st32(kPad + 4 + 4 * kPort, held);
    EXPECT_EQ(call_this(Character_PadFreeMoveStep, kChar), 0);
    ASSERT_EQ(step_->count(), 1u);
    EXPECT_EQ(step_->call(0).ecx, kChar);
  }
  // The displacement the step should hand on for frame components f, g, v at heading yaw.
  void expect_d(double yaw, float f, float g, float v) {
    double sy = std::sin(static_cast<double>(static_cast<float>(yaw)));
    double cy = std::cos(static_cast<double>(static_cast<float>(yaw)));
    EXPECT_NEAR(seen_.d[0], sy * f + cy * g, 1e-6);
    EXPECT_FLOAT_EQ(seen_.d[1], v);
    EXPECT_NEAR(seen_.d[2], cy * f - sy * g, 1e-6);
    EXPECT_EQ(seen_.d[3], 0.0f);
  }
  FakeGuestFunction* wrap_ = nullptr;
  FakeGuestFunction* step_ = nullptr;
  Seen seen_;
};

TEST_F(PadFreeMoveTest, LayoutOneTurnsByTheLeftAxisAndMovesByButtonsAndRightY) {
  // B = 0.5 + 0.5 = 1; turn = 0.1 x 0.5^2 = 0.025 added; f = 0.5 x (1 x 0.8); g = 0.5 x 1 (bit 14);
  // v = 0.5 x -(1 x 0.25).
  analog(0.5f, 0.8f, 0.7f, 0.25f, 0.5f);
  run(1, 0x4000);
  ASSERT_EQ(wrap_->count(), 1u);
  EXPECT_FLOAT_EQ(wrap_->call(0).arg_f32(0), 0.525f);
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 0.525f);
  EXPECT_FLOAT_EQ(seen_.yaw_at_call, 0.525f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  expect_d(0.525, 0.4f, 0.5f, -0.125f);
}

TEST_F(PadFreeMoveTest, LayoutZeroTurnsByTheRightAxisAndMovesByLeftXAndButtons) {
  // Turning axis -0.5: its square is negated, -0.025, and subtracted; g = 0.5 x -(1 x 0.5);
  // bits 12 and 13 both held: bit 13's factor -0.5 gives v = -0.25.
  analog(0.5f, 0.8f, -0.5f, 0.25f, 0.5f);
  run(0, 0x3000);
  EXPECT_FLOAT_EQ(wrap_->call(0).arg_f32(0), 0.525f);
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 0.525f);
  expect_d(0.525, 0.4f, -0.25f, -0.25f);
}

TEST_F(PadFreeMoveTest, ButtonFactors) {
  const struct { uint8_t layout; uint32_t held; float factor; } cases[] = {
      {0, 0, 0.0f},      {0, 0x1000, 0.5f}, {0, 0x2000, -0.5f}, {0, 0x3000, -0.5f},
      {0, 0xC000, 0.0f}, {1, 0, 0.0f},      {1, 0x4000, 1.0f},  {1, 0x8000, -1.0f},
      {1, 0xC000, -1.0f}, {1, 0x3000, 0.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.held);
    step_->clear();
    wrap_->clear();
    stf32(kScene + 220, 0.0f);
    analog(0, 0, 0, 0, 0);
    run(k.layout, k.held);
    // Heading 0: d = (g, v, f); the button factor lands on g in layout 1, on v in layout 0.
    EXPECT_FLOAT_EQ(seen_.d[0], k.layout ? 0.5f * k.factor : 0.0f);
    EXPECT_FLOAT_EQ(seen_.d[1], k.layout ? 0.0f : 0.5f * k.factor);
    EXPECT_FLOAT_EQ(seen_.d[2], 0.0f);
  }
}

TEST_F(PadFreeMoveTest, ResetsTheModelAndStartsTheIntegrationAtThePosition) {
  stf32(kChar + 2164, 50.0f);
  analog(0, 0, 0, 0, 0);
  run(1, 0);
  EXPECT_EQ(ldf32(kModel + 124), 0.0f);
  EXPECT_EQ(ld8(kModel + 8), 0x41u);
  const float pos[4] = {1.0f, 2.0f, 3.0f, 1.0f};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen_.point[i], pos[i]);
    EXPECT_EQ(ldf32(kChar + 2164 + 4 * i), pos[i]);
  }
  // A zero axis turns by nothing; the yaw still passes through the wrap.
  EXPECT_FLOAT_EQ(wrap_->call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(PadFreeMoveTest, TheWrappedYawIsStoredAndUsed) {
  // 3.1 + 0.1 x 0.9^2 = 3.181 passes pi and comes back wrapped.
  stf32(kScene + 220, 3.1f);
  analog(0.9f, 1.0f, 0, 0, 0.5f);
  run(1, 0);
  float wrapped = static_cast<float>(static_cast<double>(3.181f) - 2 * std::numbers::pi);
  EXPECT_NEAR(ldf32(kScene + 220), wrapped, 1e-6);
  EXPECT_NEAR(seen_.yaw_at_call, wrapped, 1e-6);
  expect_d(ldf32(kScene + 220), 0.5f, 0.0f, 0.0f);
}

TEST_F(PadFreeMoveTest, TheTurnAndTheDisplacementKeepTheirX87Steps) {
  // The signed square and the turn, the speed factor, the products of the frame components and
  // the components themselves, the sine and cosine and each displacement sum stay on the x87 stack
  // until the yaw (the wrap's float argument) and the displacement are stored. Rounding one of
  // those changes the bits at 53 bits. Expected bits from a python model of the steps (exact
  // fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store; sine and cosine
  // from the C library, the new yaw below pi/4, where the fixture's wrap is the identity).
  stf32(guest_data::Float_2F0AA4, 0.37f);
  stf32(guest_data::BaseOverFrameRate, 0.0167f);
  struct Case {
    uint8_t layout;
    uint32_t cw;
    uint32_t yaw;
    std::vector<uint32_t> d;
  };
  const Case cases[] = {
      {0, 0x037F, 0x3EB7B30F, {0xBA2A759B, 0xBC08CE70, 0x3C5ECF61, 0}},
      {0, 0x007F, 0x3EB7B310, {0xBA2A7598, 0xBC08CE70, 0x3C5ECF60, 0}},
      {1, 0x037F, 0x3E93E143, {0x3C92820D, 0x3B0BA6E8, 0x3ACC14B7, 0}},
      {1, 0x007F, 0x3E93E142, {0x3C92820D, 0x3B0BA6E8, 0x3ACC14C0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.layout) << " " << k.cw);
    c.g_fpu_cw = k.cw;
    step_->clear();
    if (k.layout == 0) {
      analog(0.31f, 0.72f, -0.82f, -0.95f, 0.54f);
      stf32(kScene + 220, 0.11f);
      run(0, 0x2000);  // b = -0.5
    } else {
      analog(-0.66f, 0.34f, 0.29f, -0.11f, 0.66f);
      stf32(kScene + 220, 0.45f);
      run(1, 0x4000);  // b = 1.0
    }
    EXPECT_EQ(ld32(kScene + 220), k.yaw);
    EXPECT_EQ(float_words({seen_.d[0], seen_.d[1], seen_.d[2], seen_.d[3]}), k.d);
  }
}

}  // namespace pad_free_move_test
