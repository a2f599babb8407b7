#include "title/engine/debug_tools/screen_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/platform.h"

namespace screen_view_test {

using Log = std::vector<std::string>;

constexpr uint32_t kView = 0x500000;
constexpr uint32_t kRenderer = 0x510000;
constexpr uint32_t kRendererVtable = 0x520000;
constexpr uint32_t kNotify = 0x521000;
constexpr float kBias = 0.53125f;     // B
constexpr float kDepthFactor = 2.0f;  // L
constexpr float kHalfPi = 1.5707963267948966f;

class ScreenViewTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::NormaliseMinLength, 1e-4f);  // E1
    stf32(guest_data::ClothStickMotionSq, 1e-4f);  // E2
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::DepthRangeFactor, kDepthFactor);
    stf32(guest_data::PixelCentreOffset, kBias);
    st32(guest_data::RendererObject, kRenderer);
    st32(kRenderer, kRendererVtable);
    st32(kRendererVtable + 4 * 8, kNotify);
    st16(kRenderer + 10, 640);
    st16(kRenderer + 12, 480);
    // The view: a 640 x 480 viewport at 90 degrees, looking from (0, 0, -10) at the origin.
    put_floats(kView + 4, {0.0f, 0.0f, 640.0f, 480.0f});
    stf32(kView + 24, kHalfPi);
    put_floats(kView + 28, {0.0f, 0.0f, -10.0f, 1.0f});
    put_floats(kView + 44, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kView + 60, {0.0f, 1.0f, 0.0f, 0.0f});
    put_floats(kView + 76, {1.0f, 101.0f, 0.0f, 1.0f});  // near, far, depth range
    notify_ = &fake(kNotify, "notify");
    clip_ = &fake(guest_addr::Gfx_SetDepthClipPlanes, "clip").pops(12);
    consts_ = &fake(guest_addr::Gfx_SetVertexShaderConstant4, "const")
                   .does([this](GuestContext& g, const FakeCall&) {
                     regs_.push_back(g.g_ecx);
                     std::vector<float> v;
                     for (uint32_t i = 0; i < 4; ++i) v.push_back(ldf32(g.g_edx + 4 * i));
                     values_.push_back(v);
                   });
  }
  float cot_quarter_pi() {
    const double a = static_cast<double>(kHalfPi) * 0.5;
    return static_cast<float>(std::cos(a) / std::sin(a));
  }
  std::vector<float> matrix(uint32_t m) { return floats_at(m, 16); }
  std::vector<float> vec(uint32_t a) { return floats_at(a, 4); }
  FakeGuestFunction* notify_ = nullptr;
  FakeGuestFunction* clip_ = nullptr;
  FakeGuestFunction* consts_ = nullptr;
  std::vector<uint32_t> regs_;
  std::vector<std::vector<float>> values_;
};

void expect_near(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], 1e-5f * std::max(1.0f, std::fabs(want[i]))) << i;
  }
}

TEST_F(ScreenViewTest, UpdateWritesEveryMatrixAndNotifiesTheRenderer) {
  EXPECT_EQ(call_this(ScreenView_UpdateTransforms, kView), 0);
  EXPECT_EQ(call_log(), (Log{"clip", "const", "const", "const", "notify"}));
  EXPECT_EQ(notify_->call(0).ecx, kRenderer);
  const float ys = cot_quarter_pi();
  const float xs = ys * (1.0f * (640.0f / 480.0f));
  // The view looks down +Z from z = -10.
  expect_near(matrix(guest_data::ViewMatrix), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1});
  expect_near(matrix(guest_data::OrientationMatrix),
              {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // inv = 1/100, Q = 1.01: the unscaled projection in the renderer, the scaled one in its slot.
  expect_near(matrix(kRenderer + 2228),
              {xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0});
  const float s = 2.0f / 101.0f;
  expect_near(matrix(guest_data::ProjectionMatrix),
              {xs * s, 0, 0, 0, 0, ys * s, 0, 0, 0, 0, 1.01f * s, s, 0, 0, -1.01f * s, 0});
  expect_near(matrix(kView + 120), matrix(guest_data::ProjectionMatrix));
  // z0 = inv (f d0 - n d1) = -0.01, z1 = n Q (d1 - d0) = 1.01.
  expect_near(matrix(guest_data::AuxMatrixB),
              {xs * 240, 0, 0, 0, 0, -(ys * 240), 0, 0, 0, 0, -0.01f, 1, 0, 0, 1.01f, 0});
  expect_near(matrix(guest_data::AuxMatrixA),
              {xs * 0.75f, 0, 0, 0, 0, ys, 0, 0, 0, 0, 1.02f, 1, 0, 0, -2.02f, 0});
  expect_near(vec(guest_data::CullRadiusScale), {xs * 0.75f, ys, -1.0f, 1.0f});
  // Az = s, Bz = 101 s.
  expect_near(vec(guest_data::ProjectionDepthValues), {s, 1 + s, 101 * s - 1, 0});
  float near_clip;
  std::memcpy(&near_clip, &clip_->call(0).args[0], 4);
  EXPECT_NEAR(near_clip, kDepthFactor / 101.0f, 1e-7f);
  EXPECT_EQ(clip_->call(0).args[1], 0x4B7FFFFFu);
  EXPECT_EQ(clip_->call(0).args[2], 1u);
  // The eye and view direction in the renderer, eye and target beside the screen-pass object.
  EXPECT_EQ(vec(kRenderer + 2356), (std::vector<float>{0, 0, -10, 1}));
  EXPECT_EQ(vec(kRenderer + 2372), (std::vector<float>{0, 0, -1, 0}));
  EXPECT_EQ(floats_at(guest_data::ScreenPassObject, 6), (std::vector<float>{0, 0, -10, 0, 0, 0}));
  EXPECT_EQ(ld8(guest_data::RendererStateBytes + 1), 1u);
  EXPECT_EQ(ld8(guest_data::RendererStateBytes + 2), 1u);
  EXPECT_EQ(ld8(guest_data::RendererStateBytes + 4), 1u);
  EXPECT_EQ(ld8(guest_data::RendererStateBytes + 3), 0u);
  // The viewport constants: scales from the height, the centre plus the bias.
  EXPECT_EQ(regs_, (std::vector<uint32_t>{168, 58, 59}));
  EXPECT_EQ(values_[0], (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(values_[1], (std::vector<float>{240, -240, kDepthFactor, 1}));
  EXPECT_EQ(values_[2], (std::vector<float>{320 + kBias, 240 + kBias, 0, 0}));
}

TEST_F(ScreenViewTest, AspectFactorFollowsTheByteAndTheGlobalSwitch) {
  struct Case {
    uint8_t correction, global;
    float factor;
  };
  const Case cases[] = {{0, 0, 1.0f}, {1, 0, 0.75f}, {0, 1, 0.75f}, {1, 1, 0.5625f}};
  for (const Case& k : cases) {
    st8(kView + 117, k.correction);
    st8(guest_data::WidescreenFlag, k.global);
    EXPECT_EQ(call_this(ScreenView_UpdateTransforms, kView), 0);
    EXPECT_FLOAT_EQ(ldf32(kRenderer + 2228), cot_quarter_pi() * (k.factor * (640.0f / 480.0f)));
  }
}

// The cotangent on the x87 unit, bit for bit at both precisions: the half angle is an x87 product
// and cos / sin an x87 quotient, narrowed when stored. With the half factor just below 0.5 the
// product has more than 24 bits, so its rounding moves the cotangent by one unit of the float.
// The expected bits were worked out apart from the code with exact rational arithmetic; each is
// at least a quarter of a unit from a rounding midpoint, and each also differs from what a float
// quotient of the narrowed cosine and sine would give (at 0x007F, too, from an unrounded product;
// at 0x037F from a rounded one).
TEST_F(ScreenViewTest, CotangentIsExactAtBothControlWords) {
  struct Case {
    uint32_t angle, half, cw, ys, xs;
  };
  const Case cases[] = {
      {0x3F707719u, 0x3F000000u, 0x007Fu, 0x3FFC32D7u, 0x402821E5u},
      {0x3F707719u, 0x3F000000u, 0x037Fu, 0x3FFC32D7u, 0x402821E5u},
      {0x3F805B24u, 0x3EFFFFFFu, 0x007Fu, 0x3FE987ACu, 0x401BAFC8u},
      {0x3F805B24u, 0x3EFFFFFFu, 0x037Fu, 0x3FE987ABu, 0x401BAFC8u},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "angle 0x" << k.angle << " half 0x" << k.half
                                      << " cw 0x" << k.cw);
    st32(kView + 24, k.angle);
    st32(guest_data::FloatHalf, k.half);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(ScreenView_UpdateTransforms, kView), 0);
    EXPECT_EQ(ld32(kRenderer + 2228 + 4 * 5), k.ys) << "P22 = ys";
    EXPECT_EQ(ld32(kRenderer + 2228), k.xs) << "P11 = xs = ys x (1 x 640 / 480)";
    EXPECT_EQ(ld32(guest_data::AuxMatrixA + 4 * 5), k.ys) << "ys in the symmetric-depth projection";
  }
}

// Eye equal to target: the direction stays unnormalised (zero) and the forward axis is +Z.
TEST_F(ScreenViewTest, EyeAtTheTargetLooksDownZ) {
  put_floats(kView + 28, {3.0f, 4.0f, 5.0f, 1.0f});
  put_floats(kView + 44, {3.0f, 4.0f, 5.0f, 1.0f});
  EXPECT_EQ(call_this(ScreenView_UpdateTransforms, kView), 0);
  EXPECT_EQ(vec(kRenderer + 2372), (std::vector<float>{0, 0, 0, 0}));
  expect_near(matrix(guest_data::ViewMatrix), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, -4, -5, 1});
}

// An up vector along the forward axis falls back to +Y; with the forward axis along Y too, to +Z.
TEST_F(ScreenViewTest, UpAlongTheForwardAxisFallsBack) {
  put_floats(kView + 60, {0.0f, 0.0f, 1.0f, 0.0f});
  EXPECT_EQ(call_this(ScreenView_UpdateTransforms, kView), 0);
  expect_near(matrix(guest_data::OrientationMatrix),
              {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  put_floats(kView + 28, {0.0f, -10.0f, 0.0f, 1.0f});
  put_floats(kView + 60, {0.0f, 1.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(ScreenView_UpdateTransforms, kView), 0);
  // fn = +Y, un = +Z, r = (un.y fn.z - un.z fn.y, ...) = (-1, 0, 0).
  expect_near(matrix(guest_data::OrientationMatrix),
              {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
}

// When no fallback gives a usable up vector the update ends after the eye and direction.
TEST_F(ScreenViewTest, NoUsableUpVectorEndsTheUpdateEarly) {
  stf32(guest_data::ClothStickMotionSq, 100.0f);  // every axis is "too short"
  guest_fill32(guest_data::ViewMatrix, 0x7F7F7F7Fu, 16);
  EXPECT_EQ(call_this(ScreenView_UpdateTransforms, kView), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(vec(kRenderer + 2356), (std::vector<float>{0, 0, -10, 1}));
  EXPECT_EQ(vec(kRenderer + 2372), (std::vector<float>{0, 0, -1, 0}));
  EXPECT_EQ(ld32(guest_data::ViewMatrix), 0x7F7F7F7Fu);
  EXPECT_EQ(ld8(guest_data::RendererStateBytes + 4), 0u);
}

TEST_F(ScreenViewTest, DebugFlagPrintsTheView) {
  auto& print = fake(guest_addr::Debug_Printf, "Debug_Printf");
  st32(kView + 100, 0x8000);
  EXPECT_EQ(call_this(ScreenView_UpdateTransforms, kView), 0);
  ASSERT_EQ(print.count(), 1u);
  EXPECT_EQ(print.call(0).args[0], kView);
  EXPECT_EQ(print.call(0).args[1], guest_data::ScreenView_UpdateTransformsFormat);
  EXPECT_EQ(call_log().front(), "Debug_Printf");
}

}  // namespace screen_view_test
