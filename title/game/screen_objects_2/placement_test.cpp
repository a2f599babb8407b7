#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_screen_objects_2.h"

namespace placement_test {

constexpr uint32_t kBox = 0x500000;
constexpr uint32_t kObj = 0x501000;
constexpr uint32_t kViewer = 0x510000;
constexpr uint32_t kSurface = 0x520000;
constexpr uint32_t kRenderer = 0x530000;
constexpr uint32_t kOut = 0x540000;

// Centres 640 x 480, scales 0.5 and -0.25; a view of 60 degrees (t = tan 30 degrees).
class PlacementTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::Float_33624C, 640.0f);
    stf32(guest_data::Float_336248, 0.5f);
    stf32(guest_data::Float_336244, 480.0f);
    stf32(guest_data::Float_336240, -0.25f);
    stf32(guest_data::FloatHalf, 0.5f);
    st32(guest_data::RendererObject, kRenderer);
    st16(kRenderer + ScreenPixelSize::kScreenWidth, 640);
    st16(kRenderer + ScreenPixelSize::kScreenHeight, 480);
    fov_ = static_cast<float>(std::numbers::pi / 3);
    t_ = static_cast<float>(std::tan(static_cast<double>(static_cast<float>(0.5 * fov_))));
    fake(guest_addr::Item_GetFloat24, "Fov").does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(fov_); });
  }
  std::vector<float> matrix(uint32_t m) { return floats_at(m, 16); }
  float fov_ = 0;
  float t_ = 0;
};

TEST_F(PlacementTest, LayoutPlacementScalesByTheViewAndMovesToThePoint) {
  const uint32_t view = kViewer + SurfaceTarget::kViewParams;
  put_floats(kBox + ScreenBox::kX, {840, 380});
  struct Case {
    uint32_t surface;
    uint8_t aspect_flag;
    float aspect;
  };
  // The screen is 640 x 480; the surface 800 x 400 (aspect 2).
  const Case cases[] = {{0, 0, 1}, {kSurface, 0, 1}, {kSurface, 1, 2}, {0, 1, 640.0f / 480.0f}};
  st16(kSurface + ScreenPixelSize::kSurfaceWidth, 800);
  st16(kSurface + ScreenPixelSize::kSurfaceHeight, 400);
  for (const Case& k : cases) {
    st32(kBox + ScreenBox::kSurface, k.surface);
    st8(view + ScreenPlacement::kAspectFlag, k.aspect_flag);
    EXPECT_EQ(call_this(ScreenLayout_GetPlacementMatrix, kBox, kOut, view, 10.0f), 12);
    float dt = 10.0f * t_;
    float vx = 200.0f * k.aspect * 0.5f * dt;
    float vy = -100.0f * -0.25f * dt;
    std::vector<float> got = matrix(kOut);
    std::vector<float> want = {t_, 0, 0, 0, 0, t_, 0, 0, 0, 0, t_, 0, vx, vy, 10, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << i << " " << k.aspect;
  }
  // A point on the centre constants gives no offset, whatever the screen size.
  put_floats(kBox + ScreenBox::kX, {640, 480});
  st8(view + ScreenPlacement::kAspectFlag, 0);
  EXPECT_EQ(call_this(ScreenLayout_GetPlacementMatrix, kBox, kOut, view, 10.0f), 12);
  EXPECT_EQ(ldf32(kOut + Matrix4::element(3, 0)), 0.0f);
  EXPECT_EQ(ldf32(kOut + Matrix4::element(3, 1)), 0.0f);
}

// The offsets bit for bit: the point (791.89, 896.97) at depth 15.37 on the 640 x 480 screen with
// the aspect flag set. The aspect 640 / 480 and depth x t stay on the x87 stack (t = tan 30
// degrees is stored), and so does each offset's chain until it is stored. Worked out with exact
// fractions, each step rounded to 53 or 24 bits by the control word (tan of the C library), the
// stores to float.
TEST_F(PlacementTest, LayoutPlacementOffsetsBitExact) {
  const uint32_t view = kViewer + SurfaceTarget::kViewParams;
  put_floats(kBox + ScreenBox::kX, {791.89f, 896.97f});
  st32(kBox + ScreenBox::kSurface, 0);
  st8(view + ScreenPlacement::kAspectFlag, 1);
  struct Case {
    uint16_t cw;
    uint32_t vx, vy;
  } cases[] = {{0x037F, 0x4460A462u, 0xC4674238u}, {0x007F, 0x4460A463u, 0xC4674239u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(ScreenLayout_GetPlacementMatrix, kBox, kOut, view, 15.37f);
    EXPECT_EQ(ld32(kOut), 0x3F13CD3Au) << k.cw;
    EXPECT_EQ(ld32(kOut + Matrix4::element(3, 0)), k.vx) << k.cw;
    EXPECT_EQ(ld32(kOut + Matrix4::element(3, 1)), k.vy) << k.cw;
  }
}

// A point far from the screen centre: px - 640 and py - 480 need more than 24 bits, and the x87
// keeps them at 0x037F. Expected bits from a model of the steps (exact differences, each step
// rounded to 53 or 24 bits as the control word says, the offsets stored as floats); a difference
// rounded to a float gives 0xC56B3E17 and 0x44846295 at 0x037F.
TEST_F(PlacementTest, LayoutPlacementKeepsTheOffsetFromTheCentre) {
  const uint32_t view = kViewer + SurfaceTarget::kViewParams;
  put_floats(kBox + ScreenBox::kX, {0x1.e29bb4p+1f, 0x1.4db9aap+1f});
  st32(kBox + ScreenBox::kSurface, 0);
  st8(view + ScreenPlacement::kAspectFlag, 1);
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    call_this(ScreenLayout_GetPlacementMatrix, kBox, kOut, view, 15.37f);
    EXPECT_EQ(ld32(kOut + Matrix4::element(3, 0)), 0xC56B3E18u);
    EXPECT_EQ(ld32(kOut + Matrix4::element(3, 1)), 0x44846296u);
  }
}

TEST_F(PlacementTest, ModelMatrixTurnsTowardsTheCameraAndScales) {
  put_floats(kObj + ScreenModel::kModelX, {840, 380, 10, 5});
  // The turn routine answers an identity orientation and records its vectors.
  std::vector<float> forward;
  std::vector<float> up;
  auto& turn = fake(guest_addr::VectorRoutineB, "Turn").does([&](GuestContext&, const FakeCall& f) {
    forward = floats_at(f.args[1], 4);
    up = floats_at(f.args[2], 4);
    put_floats(f.args[0], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  });
  EXPECT_EQ(call_this(ScreenObject_UpdateModelMatrix, kObj, kViewer), 4);
  ASSERT_EQ(turn.count(), 1u);
  float dt = 10.0f * t_;
  float vx = 200.0f * 0.5f * dt;
  float vy = 25.0f * dt;
  EXPECT_NEAR(forward[0], vx, 1e-4);
  EXPECT_NEAR(forward[1], vy, 1e-4);
  EXPECT_EQ(forward[2], 10.0f);
  EXPECT_EQ(up, (std::vector<float>{0, 1, 0, 0}));
  float k = 5.0f * t_;
  std::vector<float> got = matrix(kObj + ScreenModel::kModelMatrix);
  std::vector<float> want = {k, 0, 0, 0, 0, k, 0, 0, 0, 0, k, 0, vx, vy, 10, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << i;
}

}  // namespace placement_test
