#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/draw_helpers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"

namespace portal_projection_test {

constexpr uint32_t kPortal = 0x500000;
constexpr uint32_t kLink = 0x500100;
constexpr uint32_t kIn = 0x500200;
constexpr uint32_t kOut = 0x500300;
constexpr uint32_t kDisplay = 0x500400;

class PortalProjectionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_338B24, 1e9f);
    // Clip space: X = x, Y = y, Z = z, W = z. Screen: the identity.
    std::vector<float> clip(16, 0.0f), screen(16, 0.0f);
    clip[0] = clip[5] = clip[10] = clip[11] = 1.0f;
    screen[0] = screen[5] = screen[10] = screen[15] = 1.0f;
    for (uint32_t k = 0; k < 16; ++k) {
      stf32(guest_data::WorldViewAuxA + 4 * k, clip[k]);
      stf32(guest_data::WorldViewAuxB + 4 * k, screen[k]);
    }
    st32(guest_data::RendererObject, kDisplay);
    st16(kDisplay + ViewerRenderer::kScreenWidth, 640);
    st16(kDisplay + ViewerRenderer::kScreenHeight, 480);
    put_floats(kIn, {0, 0, 640, 480, 7, 8});
  }
  // Corners (x, y) of the unit square at depth z (counter-clockwise on screen), or as given.
  void corners(std::vector<std::vector<float>> xyz) {
    for (uint32_t k = 0; k < 4; ++k) {
      put_floats(kPortal + PortalRecord::kCorners + PortalRecord::kCornerSize * k,
                 {xyz[k][0], xyz[k][1], xyz[k][2]});
    }
  }
  void square(float z, float dx = 0) {
    corners({{dx, 0, z}, {dx + 1, 0, z}, {dx + 1, 1, z}, {dx, 1, z}});
  }
  uint32_t project(uint8_t side) {
    st8(kLink + CellLink::kSide, side);
    EXPECT_EQ(call_std(Portal_ProjectToScreenRect, kPortal, kLink, kIn, kOut), 16);
    return c.g_eax;
  }
};

TEST_F(PortalProjectionTest, AVisiblePortalCutsTheRectangleSeenFromOneSideOnly) {
  square(2);
  guest_fill(kOut, 0xCC, ScreenRect::kSize);
  EXPECT_EQ(project(1), 1u);
  EXPECT_EQ(floats_at(kOut, 6), (std::vector<float>{0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(project(0), 0u);
  // The viewport origin moves the projected box.
  st32(guest_data::ScreenOffsetX, 1);
  EXPECT_EQ(project(1), 1u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 0, 1}));
  // A box right of the rectangle looked through: not visible.
  st32(guest_data::ScreenOffsetX, 0);
  put_floats(kIn, {0, 0, 0.5f, 480});
  square(2, 1.0f);
  EXPECT_EQ(project(1), 0u);
}

TEST_F(PortalProjectionTest, PortalsOutsideOnePlaneOrBeyondTheirLimitAreRejected) {
  corners({{3, 0, 2}, {4, 0, 2}, {4, 1, 2}, {3, 1, 2}});  // X > |W| for every corner
  EXPECT_EQ(project(1), 0u);
  corners({{-3, 0, 2}, {4, 0, 2}, {4, 1, 2}, {-3, 1, 2}});  // straddling: kept
  EXPECT_EQ(project(1), 1u);
  square(200);
  stf32(kPortal + PortalRecord::kDistanceLimit, 100.0f);
  EXPECT_EQ(project(1), 0u);
  stf32(kPortal + PortalRecord::kDistanceLimit, 0.5f);  // below 1.0: not a limit
  EXPECT_EQ(project(1), 1u);
}

TEST_F(PortalProjectionTest, ACornerOnTheEyePlaneTakesTheWholeRectangle) {
  corners({{0, 0, 0}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}});
  EXPECT_EQ(project(0), 1u);  // no facing test
  EXPECT_EQ(floats_at(kOut, 6), (std::vector<float>{0, 0, 640, 480, 7, 8}));
}

// The facing products are compared as the x87 holds them. With p0 = (1 - 2^-11, 1 - 2^-12),
// p1 = (2, 2), p2 = (1 - 2^-12, 1): a = 1 + 2^-11 and b = (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24, which
// a float rounds to a; so the portal faces the side 1 only at 53 bits. Scaled to 2^100 the
// products pass the float range at both words: a = 2^200 < b = 2^201.
TEST_F(PortalProjectionTest, FacingComparesTheProductsUnrounded) {
  const float u = 0x1p100f;
  const struct {
    uint16_t cw;
    float p0x, p0y, p1x, p1y, p2x, p2y;
    uint32_t visible;
  } cases[] = {
      {0x007F, 1.0f - 0x1p-11f, 1.0f - 0x1p-12f, 2, 2, 1.0f - 0x1p-12f, 1, 0},
      {0x037F, 1.0f - 0x1p-11f, 1.0f - 0x1p-12f, 2, 2, 1.0f - 0x1p-12f, 1, 1},
      {0x007F, 0, 0, u, u, -u, 0, 1},
      {0x037F, 0, 0, u, u, -u, 0, 1},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    corners({{k.p0x, k.p0y, 2}, {k.p1x, k.p1y, 2}, {k.p2x, k.p2y, 2}, {1, 2, 2}});
    EXPECT_EQ(project(1), k.visible) << std::hex << k.cw << " " << k.p1x;
  }
}

// The reciprocal of W stays on the x87 stack for the products: with W = 3, x = 5 projects to
// 5 x (1/3) = 0x1.aaaaaap0 at 53 bits and to 0x1.aaaaacp0 through a float reciprocal.
TEST_F(PortalProjectionTest, ProjectionKeepsTheReciprocal) {
  stf32(guest_data::WorldViewAuxB + 4 * 15, 3.0f);
  const struct {
    uint16_t cw;
    float left;
  } cases[] = {{0x007F, 0x1.aaaaacp0f}, {0x037F, 0x1.aaaaaap0f}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    corners({{5, 5, 10}, {7, 5, 10}, {7, 7, 10}, {5, 7, 10}});
    EXPECT_EQ(project(1), 1u) << std::hex << k.cw;
    EXPECT_EQ(bits(ldf32(kOut + ScreenRect::kLeft)), bits(k.left)) << std::hex << k.cw;
  }
}

TEST_F(PortalProjectionTest, NearestDistanceOfAPointList) {
  constexpr uint32_t kList = 0x510000, kPointers = 0x510100, kPoints = 0x510200, kPoint = 0x510400;
  stf32(guest_data::Float_338B20, 1e9f);
  put_floats(kPoints, {3, 4, 0, 0, 2, 1, 0, 0, 0, 0, 0, 9});
  put_words(kPointers, {kPoints, kPoints + 16, kPoints + 32});
  st32(kList + PointListObject::kCount, 3);
  st32(kList + PointListObject::kPoints, kPointers);
  put_floats(kPoint, {1, 1, 0, 0});
  EXPECT_EQ(call_this(PointList_NearestDistance, kList, kPoint), 4);
  EXPECT_EQ(c.fpop(), 1.0);  // (2, 1) is 1 away
  st32(kList + PointListObject::kCount, 0);
  call_this(PointList_NearestDistance, kList, kPoint);
  EXPECT_EQ(static_cast<float>(c.fpop()), std::sqrt(1e9f));
  stf32(guest_data::Float_338B20, -1.0f);
  call_this(PointList_NearestDistance, kList, kPoint);
  EXPECT_EQ(c.fpop(), 0.0);
}

// The squared distances are single precision; the root is left on the x87 stack under the
// precision control: (3, 4, 0, 0) against (2, 3, 0, 0) gives sqrt 2 as a double at 0x037F and as
// the nearest float at 0x007F.
TEST_F(PortalProjectionTest, NearestDistanceRootFollowsThePrecisionControl) {
  constexpr uint32_t kList = 0x510000, kPointers = 0x510100, kPoints = 0x510200, kPoint = 0x510400;
  stf32(guest_data::Float_338B20, 1e9f);
  put_floats(kPoints, {3, 4, 0, 0});
  put_words(kPointers, {kPoints});
  st32(kList + PointListObject::kCount, 1);
  st32(kList + PointListObject::kPoints, kPointers);
  put_floats(kPoint, {2, 3, 0, 0});
  const struct {
    uint32_t cw;
    double root;
  } cases[] = {{0x037F, 1.4142135623730951}, {0x007F, 1.41421353816986083984375}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(PointList_NearestDistance, kList, kPoint), 4);
    EXPECT_EQ(c.fpop(), k.root) << k.cw;
  }
}

}  // namespace portal_projection_test
