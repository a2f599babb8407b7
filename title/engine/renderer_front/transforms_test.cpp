#include "title/engine/renderer_front/transforms.h"

#include <bit>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace transforms_test {

constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kBox = 0x540000;
constexpr uint32_t kSphere = 0x540100;
constexpr uint32_t kMatrix = 0x540200;

std::vector<float> diag(float a, float b, float c, float d) {
  return {a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d};
}
std::vector<float> scaled(float s) { return diag(s, s, s, s); }

class TransformsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
  }
  void put_matrix(uint32_t at, const std::vector<float>& m) {
    for (uint32_t i = 0; i < 16; ++i) stf32(at + 4 * i, m[i]);
  }
  void set_dirty(std::initializer_list<uint32_t> flags) {
    for (uint32_t i = 0; i < 6; ++i) st8(guest_data::RendererStateBytes + i, 0);
    for (uint32_t f : flags) st8(guest_data::RendererStateBytes + f, 1);
  }
  // The sources: view 2, aux A 3, world 5, aux B 7, projection 11 (scaled identities); the
  // products start at 99.
  void put_sources() {
    put_matrix(guest_data::ViewMatrix, scaled(2));
    put_matrix(guest_data::AuxMatrixA, scaled(3));
    put_matrix(guest_data::WorldMatrix, scaled(5));
    put_matrix(guest_data::AuxMatrixB, scaled(7));
    put_matrix(guest_data::ProjectionMatrix, scaled(11));
    for (uint32_t m : {guest_data::WorldViewAuxA, guest_data::ViewAuxB, guest_data::WorldViewAuxB,
                       kRenderer + Renderer::kViewProjection}) {
      put_matrix(m, scaled(99));
    }
  }
  float scale_of(uint32_t m) { return ldf32(m); }
  int32_t box(std::vector<float> corners) {
    put_floats(kBox,
               {corners[0], corners[1], corners[2], 0, corners[3], corners[4], corners[5], 0});
    EXPECT_EQ(call_std(Box_TransformCornersCull, kBox, kMatrix), 0);  // cdecl
    return static_cast<int32_t>(c.g_eax);
  }
  int32_t sphere(float x, float y, float z, float r) {
    put_floats(kSphere, {x, y, z, r});
    EXPECT_EQ(call_std(Sphere_TransformCull, kSphere, kMatrix), 0);
    return static_cast<int32_t>(c.g_eax);
  }
};

struct DirtyCase {
  std::vector<uint32_t> flags;
  float wva, vab, wvb, vp;  // the four products' scales afterwards (99 = not recomputed)
};

TEST_F(TransformsTest, OnlyTheProductsOfChangedSourcesAreRecomputed) {
  const DirtyCase cases[] = {
      {{}, 99, 99, 99, 99},
      {{4}, 30, 14, 99, 22},  // the view alone leaves world x (view x aux B) as it was
      {{1}, 99, 14, 70, 22},  // world x the new view x aux B
      {{2}, 30, 99, 99, 99},
      {{5}, 30, 99, 5 * 99, 99},  // world x the old view x aux B
      {{1, 2, 4, 5}, 30, 14, 70, 22},
      {{0, 3}, 99, 99, 99, 99},  // flags 0 and 3 are not read
  };
  for (const DirtyCase& k : cases) {
    put_sources();
    for (uint32_t i = 0; i < 6; ++i) st8(guest_data::RendererStateBytes + i, 0);
    for (uint32_t f : k.flags) st8(guest_data::RendererStateBytes + f, 1);
    st8(unplaced_datum(guest_unplaced_data::TransformDirtyExtra), 1);
    EXPECT_EQ(call_this(Renderer_UpdateTransforms, kRenderer), 0);
    EXPECT_EQ(scale_of(guest_data::WorldViewAuxA), k.wva) << k.flags.size();
    EXPECT_EQ(scale_of(guest_data::ViewAuxB), k.vab) << k.flags.size();
    EXPECT_EQ(scale_of(guest_data::WorldViewAuxB), k.wvb) << k.flags.size();
    EXPECT_EQ(scale_of(kRenderer + Renderer::kViewProjection), k.vp) << k.flags.size();
    for (uint32_t f : {1u, 2u, 4u, 5u}) EXPECT_EQ(ld8(guest_data::RendererStateBytes + f), 0) << f;
    EXPECT_EQ(ld8(unplaced_datum(guest_unplaced_data::TransformDirtyExtra)), 0);
    for (uint32_t f : {0u, 3u}) {
      const bool raised = k.flags.size() == 2 && k.flags[0] == 0;
      EXPECT_EQ(ld8(guest_data::RendererStateBytes + f), raised ? 1 : 0) << f;
    }
  }
}

TEST_F(TransformsTest, ProductsMultiplyInTheGivenOrder) {
  put_sources();
  put_matrix(guest_data::WorldMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});  // move
  put_matrix(guest_data::ViewMatrix, diag(2, 2, 2, 1));
  put_matrix(guest_data::AuxMatrixA, diag(1, 1, 1, 1));
  set_dirty({5});
  call_this(Renderer_UpdateTransforms, kRenderer);
  // World x (view x aux A): the move is scaled by the view.
  EXPECT_EQ(floats_at(guest_data::WorldViewAuxA + 48, 4), (std::vector<float>{2, 4, 6, 1}));
}

TEST_F(TransformsTest, BoxAgainstTheClipVolume) {
  put_matrix(kMatrix, diag(1, 1, 1, 1));
  EXPECT_EQ(box({-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}), -1);
  EXPECT_EQ(box({2, -0.5f, -0.5f, 3, 0.5f, 0.5f}), 0);    // all right of x = |w|
  EXPECT_EQ(box({-3, -0.5f, -0.5f, -2, 0.5f, 0.5f}), 0);  // all left
  EXPECT_EQ(box({-0.5f, 2, -0.5f, 0.5f, 3, 0.5f}), 0);    // all above
  EXPECT_EQ(box({-0.5f, -0.5f, 2, 0.5f, 0.5f, 3}), 0);    // all beyond the far plane
  EXPECT_EQ(box({-0.5f, -0.5f, -3, 0.5f, 0.5f, -2}), 0);  // all before the near plane
  EXPECT_EQ(box({-3, -0.5f, -0.5f, 3, 0.5f, 0.5f}), 1);   // left and right corners only
  EXPECT_EQ(box({0, 0, 0, 3, 0.5f, 0.5f}), 1);            // partly inside
  put_matrix(kMatrix, diag(1, 1, 1, -1));                 // w' = -1 counts as 1
  EXPECT_EQ(box({-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}), -1);
}

TEST_F(TransformsTest, BoxCornersGoThroughTheMatrixInTheirOrder) {
  std::vector<std::vector<float>> seen;
  fake(guest_addr::Xgx_VectorTransform, "transform")
      .pops(12)
      .does([&](GuestContext&, const FakeCall& k) {
        seen.push_back(floats_at(k.args[1], 4));
        EXPECT_EQ(k.args[2], kMatrix);
        put_floats(k.args[0], {0, 0, 0, 1});
      });
  EXPECT_EQ(box({1, 2, 3, 4, 5, 6}), -1);
  const std::vector<std::vector<float>> want = {{1, 2, 3, 1}, {1, 2, 6, 1}, {4, 2, 3, 1},
                                                {4, 2, 6, 1}, {1, 5, 3, 1}, {1, 5, 6, 1},
                                                {4, 5, 3, 1}, {4, 5, 6, 1}};
  EXPECT_EQ(seen, want);
}

TEST_F(TransformsTest, SphereAgainstTheClipVolume) {
  put_matrix(kMatrix, diag(1, 1, 1, 1));
  put_floats(guest_data::CullRadiusScale, {1, 1, 1, 1});
  stf32(unplaced_datum(guest_unplaced_data::SphereCloseScale), 0.25f);
  EXPECT_EQ(sphere(0, 0, 0.5f, 0.1f), -1);
  EXPECT_EQ(sphere(5, 0, 0, 1), 0);  // x - r beyond the right plane
  EXPECT_EQ(sphere(-5, 0, 0, 1), 0);
  EXPECT_EQ(sphere(0, 5, 0, 1), 0);
  EXPECT_EQ(sphere(0, -5, 0, 1), 0);
  EXPECT_EQ(sphere(1.05f, 0, 0, 0.1f), 1);  // the centre outside, the sphere crossing
  EXPECT_EQ(sphere(0, 0, -2, 1), 0);        // before the near plane
  EXPECT_EQ(sphere(0, 0, 100, 1), -1);      // no far plane
  // A radius above |w| is scaled down first: 2 x 0.25 = 0.5 reaches no further than 1.5.
  EXPECT_EQ(sphere(2.4f, 0, 0, 2), 0);
  EXPECT_EQ(sphere(1.4f, 0, 0, 2), 1);
  // The radius scale applies per axis.
  put_floats(guest_data::CullRadiusScale, {0, 4, 1, 1});
  EXPECT_EQ(sphere(1.5f, 0, 0, 0.5f), 0);
  EXPECT_EQ(sphere(0, 2.5f, 0, 0.5f), 1);
}

// The scaled radius and the sums tested stay on the x87 stack. CullRadiusScale.z 1.7, radius 0.3
// and z = -f32(1.7 x 0.3) (0xBF028F5D, the product rounded up): z + sz is below 0 at 53 bits,
// so the sphere is outside, and 0 at 24 bits, where the centre is inside. Worked out with exact
// fractions.
TEST_F(TransformsTest, SphereDepthTestTakesTheUnroundedScaledRadius) {
  put_matrix(kMatrix, diag(1, 1, 1, 1));
  put_floats(guest_data::CullRadiusScale, {1, 1, 1.7f, 1});
  stf32(unplaced_datum(guest_unplaced_data::SphereCloseScale), 0.25f);
  struct Case {
    uint16_t cw;
    int32_t answer;
  };
  for (const Case& k : {Case{0x037F, 0}, Case{0x007F, -1}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(sphere(0, 0, std::bit_cast<float>(0xBF028F5Du), 0.3f), k.answer) << k.cw;
  }
}

// The sphere test meets the screen view through the radius scale: the view's transform update
// leaves there the vector (1, 1, 1, 1) carried through its symmetric-depth projection, and the
// sphere test scales the radius by it. While the scale is still zero, the sphere that crosses the
// right plane counts as outside.
TEST_F(TransformsTest, TheSphereTestScalesTheRadiusByWhatTheScreenViewWrites) {
  constexpr uint32_t kView = 0x580000, kViewRenderer = 0x590000, kRendererTable = 0x5A0000;
  put_matrix(kMatrix, diag(1, 1, 1, 1));
  EXPECT_EQ(sphere(1.05f, 0, 0.5f, 0.1f), 0);
  // The screen view's constants, a renderer with its notification slot, and a 640 x 480 view at
  // 90 degrees from (0, 0, -10) to the origin, near 1, far 101.
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(guest_data::FloatThreeQuarters, 0.75f);
  stf32(guest_data::NormaliseMinLength, 1e-4f);
  stf32(guest_data::ClothStickMotionSq, 1e-4f);
  stf32(guest_data::FloatTwo, 2.0f);
  stf32(guest_data::DepthRangeFactor, 2.0f);
  st32(guest_data::RendererObject, kViewRenderer);
  st32(kViewRenderer, kRendererTable);
  st32(kRendererTable + 4 * 8, 0x5A1000);
  fake(0x5A1000, "notify");
  st16(kViewRenderer + 10, 640);
  st16(kViewRenderer + 12, 480);
  put_floats(kView + 4, {0.0f, 0.0f, 640.0f, 480.0f});
  stf32(kView + 24, 1.5707963267948966f);
  put_floats(kView + 28, {0.0f, 0.0f, -10.0f, 1.0f});
  put_floats(kView + 44, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kView + 60, {0.0f, 1.0f, 0.0f, 0.0f});
  put_floats(kView + 76, {1.0f, 101.0f, 0.0f, 1.0f});
  fake(guest_addr::Gfx_SetDepthClipPlanes, "clip");
  fake(guest_addr::Gfx_SetVertexShaderConstant4, "const");
  EXPECT_EQ(call_this(ScreenView_UpdateTransforms, kView), 0);
  // x scale cot(45 degrees) x 640 / 480 x 480 / 640 = 1, y scale 1, z -1.
  const std::vector<float> scale = floats_at(guest_data::CullRadiusScale, 4);
  EXPECT_NEAR(scale[0], 1.0f, 1e-6f);
  EXPECT_NEAR(scale[1], 1.0f, 1e-6f);
  EXPECT_EQ(scale[2], -1.0f);
  // Scaled by it the sphere reaches back into the volume and crosses the plane; in depth the
  // scale of -1 lets the sphere reach no nearer than its centre minus the radius.
  EXPECT_EQ(sphere(1.05f, 0, 0.5f, 0.1f), 1);
  EXPECT_EQ(sphere(0, 0, 0.05f, 0.1f), 0);
}

}  // namespace transforms_test
