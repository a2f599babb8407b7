#include "title/engine/renderer/texture_projector.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace texture_projector_test {

constexpr uint32_t kProjector = guest_data::TextureProjector;
constexpr uint32_t kWorld = 0x600000;

class TextureProjectorTest : public GuestTest {};

// A translation by (1, 2, 3) and a texture projection that scales x by 2: the product's columns
// 0 to 2, as rows of the transposed matrix, are loaded; column 3 is not.
TEST_F(TextureProjectorTest, TextureTransformLoadsThreeColumnsOfTheProduct) {
  put_floats(kWorld, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  put_floats(kProjector + TextureProjector::kTextureProjectionMatrix,
             {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  std::vector<float> words;
  auto& load = fake(guest_addr::Gfx_SetVertexShaderConstants, "Gfx_SetVertexShaderConstants")
                   .pops(4)
                   .does([&](GuestContext& g, const FakeCall& k) {
                     EXPECT_EQ(g.g_ecx, 121u);
                     EXPECT_EQ(k.args[0], 12u);
                     for (uint32_t i = 0; i < 12; ++i) words.push_back(ldf32(g.g_edx + 4 * i));
                   });
  EXPECT_EQ(call_this(TextureProjector_LoadTextureTransform, kProjector, kWorld), 4);
  ASSERT_EQ(load.count(), 1u);
  EXPECT_EQ(words, (std::vector<float>{2, 0, 0, 2, 0, 1, 0, 2, 0, 0, 1, 3}));
}

constexpr uint32_t kRenderer = 0x610000;
constexpr uint32_t kOwnTexture = 0x620000;
constexpr uint32_t kWhite = 0x621000;
constexpr uint32_t kTarget = 0x622000, kDepth = 0x623000, kSurface = 0x624000;

class ProjectorTargetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    create_ = &fake(guest_addr::Renderer_CreateTexture, "Renderer_CreateTexture")
                   .does([](GuestContext& g, const FakeCall& k) {
                     st32(k.args[6], kOwnTexture);
                     g.g_eax = 0;
                   });
    white_ =
        &fake(guest_addr::Renderer_DefaultTextureA, "Renderer_DefaultTextureA").returns(kWhite);
    fake(guest_addr::Gfx_GetDepthStencilSurface, "Gfx_GetDepthStencilSurface").returns(kDepth);
    fake(guest_addr::Gfx_GetRenderTarget, "Gfx_GetRenderTarget").returns(kTarget);
    level_ =
        &fake(guest_addr::Gfx_GetSurfaceLevel, "Gfx_GetSurfaceLevel").pops(8).returns(kSurface);
    set_target_ = &fake(guest_addr::Renderer_SetRenderTarget, "Renderer_SetRenderTarget").pops(8);
    release_ = &fake(guest_addr::Gfx_Release, "Gfx_Release").pops(4);
    push_ = &fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod");
  }
  std::vector<uint32_t> released() const {
    std::vector<uint32_t> r;
    for (size_t i = 0; i < release_->count(); ++i) r.push_back(release_->call(i).args[0]);
    return r;
  }
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* white_ = nullptr;
  FakeGuestFunction* level_ = nullptr;
  FakeGuestFunction* set_target_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* push_ = nullptr;
};

TEST_F(ProjectorTargetTest, FirstBeginCreatesTheTargetSwitchesToItAndClearsItWhite) {
  EXPECT_EQ(call_this(TextureProjector_BeginOwnTarget, kProjector), 0);
  ASSERT_EQ(create_->count(), 1u);
  const auto& k = create_->call(0);
  EXPECT_EQ(
      std::vector<uint32_t>(k.args, k.args + 7),
      (std::vector<uint32_t>{1024, 1024, 1, 1, 5, 0, kProjector + TextureProjector::kOwnTexture}));
  EXPECT_EQ(ld32(kProjector + TextureProjector::kSampledOwnTexture), kOwnTexture);
  EXPECT_EQ(ld32(kProjector + TextureProjector::kSavedDepthSurface), kDepth);
  EXPECT_EQ(ld32(kProjector + TextureProjector::kSavedRenderTarget), kTarget);
  EXPECT_EQ(ld32(kProjector + TextureProjector::kOwnTargetSurface), kSurface);
  EXPECT_EQ(level_->call(0).args[0], kOwnTexture);
  EXPECT_EQ(level_->call(0).args[1], 0u);
  ASSERT_EQ(set_target_->count(), 1u);
  EXPECT_EQ(set_target_->call(0).ecx, kRenderer);
  EXPECT_EQ(set_target_->call(0).args[0], kSurface);
  EXPECT_EQ(set_target_->call(0).args[1], 0u);
  const std::vector<std::string> order = call_log().first(6);
  EXPECT_EQ(order, (std::vector<std::string>{"Renderer_CreateTexture", "Gfx_GetDepthStencilSurface",
                                             "Gfx_GetRenderTarget", "Gfx_GetSurfaceLevel",
                                             "Renderer_SetRenderTarget", "Gfx_PushMethod"}));
  ASSERT_EQ(push_->count(), 5u);  // the clear: white, colour channels only
  EXPECT_EQ(push_->call(1).edx, 0xFFFFFFFFu);
  EXPECT_EQ(push_->call(4).edx, 0xF0u);
  call_this(TextureProjector_BeginOwnTarget, kProjector);
  EXPECT_EQ(create_->count(), 1u);  // made once
}

TEST_F(ProjectorTargetTest, EndPutsTheSavedSurfacesBackAndReleasesAllThree) {
  call_this(TextureProjector_BeginOwnTarget, kProjector);
  set_target_->clear();
  EXPECT_EQ(call_this(TextureProjector_EndOwnTarget, kProjector), 0);
  ASSERT_EQ(set_target_->count(), 1u);
  EXPECT_EQ(set_target_->call(0).args[0], kTarget);
  EXPECT_EQ(set_target_->call(0).args[1], kDepth);
  EXPECT_EQ(released(), (std::vector<uint32_t>{kTarget, kDepth, kSurface}));
}

TEST_F(ProjectorTargetTest, AFailedCreationKeepsTheWhiteTextureAndTheEndDoesNothing) {
  create_->does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[6], 0);
    g.g_eax = 0x8007000E;
  });
  call_this(TextureProjector_BeginOwnTarget, kProjector);
  EXPECT_EQ(ld32(kProjector + TextureProjector::kOwnTexture), kWhite);
  EXPECT_EQ(white_->call(0).ecx, kRenderer);
  EXPECT_EQ(level_->count(), 0u);
  call_this(TextureProjector_EndOwnTarget, kProjector);
  EXPECT_EQ(set_target_->count(), 0u);
  EXPECT_EQ(release_->count(), 0u);
  call_this(TextureProjector_BeginOwnTarget, kProjector);
  EXPECT_EQ(create_->count(), 1u);  // never tried again
}

TEST_F(ProjectorTargetTest, NoSurfaceLevelSwitchesNothingAndTheEndReleasesWhatWasTaken) {
  level_->returns(0);
  call_this(TextureProjector_BeginOwnTarget, kProjector);
  EXPECT_EQ(set_target_->count(), 0u);
  EXPECT_EQ(push_->count(), 0u);
  call_this(TextureProjector_EndOwnTarget, kProjector);
  EXPECT_EQ(set_target_->count(), 1u);
  EXPECT_EQ(released(), (std::vector<uint32_t>{kTarget, kDepth}));
}

// The shared target is the renderer's black texture: taken into both shared fields, its level 0
// made the target without depth and cleared to opaque black; the End gives everything back.
TEST_F(ProjectorTargetTest, BeginSharedSwitchesToTheBlackTextureAndClearsItBlack) {
  constexpr uint32_t kBlack = 0x625000;
  auto& black = fake_unplaced(guest_unplaced::Renderer_DefaultTextureB).returns(kBlack);
  EXPECT_EQ(call_this(TextureProjector_BeginSharedTarget, kProjector), 0);
  EXPECT_EQ(black.call(0).ecx, kRenderer);
  EXPECT_EQ(create_->count(), 0u);
  EXPECT_EQ(ld32(kProjector + TextureProjector::kSharedTexture), kBlack);
  EXPECT_EQ(ld32(kProjector + TextureProjector::kSampledSharedTexture), kBlack);
  EXPECT_EQ(ld32(kProjector + TextureProjector::kSampledOwnTexture), 0u);
  EXPECT_EQ(ld32(kProjector + TextureProjector::kSharedTargetSurface), kSurface);
  EXPECT_EQ(ld32(kProjector + TextureProjector::kOwnTargetSurface), 0u);
  EXPECT_EQ(level_->call(0).args[0], kBlack);
  ASSERT_EQ(set_target_->count(), 1u);
  EXPECT_EQ(set_target_->call(0).args[0], kSurface);
  EXPECT_EQ(set_target_->call(0).args[1], 0u);
  const CallRecord<std::string> order = call_log().first(6);
  EXPECT_EQ(order[1], "Gfx_GetDepthStencilSurface");
  EXPECT_EQ(order[2], "Gfx_GetRenderTarget");
  EXPECT_EQ(order[3], "Gfx_GetSurfaceLevel");
  EXPECT_EQ(order[4], "Renderer_SetRenderTarget");
  ASSERT_EQ(push_->count(), 5u);  // the clear: opaque black, colour channels only
  EXPECT_EQ(push_->call(1).edx, 0xFF000000u);
  EXPECT_EQ(push_->call(4).edx, 0xF0u);
  set_target_->clear();
  call_this(TextureProjector_EndSharedTarget, kProjector);
  EXPECT_EQ(set_target_->call(0).args[0], kTarget);
  EXPECT_EQ(released(), (std::vector<uint32_t>{kTarget, kDepth, kSurface}));
}

TEST_F(ProjectorTargetTest, EndSharedReleasesTheSharedSurface) {
  put_words(kProjector, {kTarget, kDepth, 0, kSurface});
  call_this(TextureProjector_EndSharedTarget, kProjector);
  EXPECT_EQ(released(), (std::vector<uint32_t>{kTarget, kDepth, kSurface}));
}

// A left-handed perspective matrix of near 2 and far 4 (z row 2, 1; w row -4, 0) with a depth
// range factor of 8: s = 8 / 4 = 2 doubles every element; the near and far depths become 4 and 8.
TEST_F(TextureProjectorTest, DepthRangeScalesTheMatrixAndPublishesItsDepths) {
  constexpr uint32_t kMatrix = 0x600100;
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::DepthRangeFactor, 8.0f);
  put_floats(kMatrix, {1, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 2, 1, 0, 0, -4, 0});
  auto& clip = fake(guest_addr::Gfx_SetDepthClipPlanes, "Gfx_SetDepthClipPlanes").pops(12);
  EXPECT_EQ(call_this(TextureProjector_ApplyDepthRange, kProjector, kMatrix, 2.0f, 4.0f), 12);
  EXPECT_EQ(floats_at(kMatrix, 16),
            (std::vector<float>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 2, 0, 0, -8, 0}));
  uint32_t set = guest_data::VertexProgramSet;
  EXPECT_EQ(ldf32(set + VertexProgramSet::kProjectionDepthScale), 2.0f);
  EXPECT_EQ(ldf32(set + VertexProgramSet::kProjectionNearDepth), 4.0f);
  EXPECT_EQ(ldf32(set + VertexProgramSet::kProjectionFarDepth), 8.0f);
  ASSERT_EQ(clip.count(), 1u);
  EXPECT_EQ(clip.call(0).arg_f32(0), 4.0f);
  EXPECT_EQ(clip.call(0).arg_f32(1), 16777215.0f);
  EXPECT_EQ(clip.call(0).args[2], 1u);
}

// s is stored (in the scaling matrix and the depth scale) before the near and far depths are
// formed from the scaled matrix; their quotients and products stay on the x87 stack. Range factor
// 16777215, far 97.7, m22 1.3, m23 1, m32 -12.6, m33 0.3, near 0.37: s = 0x4827B270 either way,
// the two depths differ in their last place between the precisions. Worked out with exact
// fractions rounded to 53 or 24 bits at each step and to f32 at each store.
TEST_F(TextureProjectorTest, DepthRangeDepthsKeepTheirStepsUnrounded) {
  constexpr uint32_t kMatrix = 0x600100;
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::DepthRangeFactor, 16777215.0f);
  auto& clip = fake(guest_addr::Gfx_SetDepthClipPlanes, "Gfx_SetDepthClipPlanes").pops(12);
  struct Case {
    uint16_t cw;
    uint32_t near_depth, far_depth;
  };
  for (const Case& k :
       {Case{0x037F, 0x49D175C5u, 0x4AE2EA42u}, Case{0x007F, 0x49D175C4u, 0x4AE2EA41u}}) {
    c.g_fpu_cw = k.cw;
    clip.clear();
    put_floats(kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.3f, 1, 0, 0, -12.6f, 0.3f});
    call_this(TextureProjector_ApplyDepthRange, kProjector, kMatrix, 0.37f, 97.7f);
    const uint32_t set = guest_data::VertexProgramSet;
    EXPECT_EQ(ld32(set + VertexProgramSet::kProjectionDepthScale), 0x4827B270u) << k.cw;
    EXPECT_EQ(ld32(set + VertexProgramSet::kProjectionNearDepth), k.near_depth) << k.cw;
    EXPECT_EQ(ld32(set + VertexProgramSet::kProjectionFarDepth), k.far_depth) << k.cw;
    ASSERT_EQ(clip.count(), 1u);
    EXPECT_EQ(clip.call(0).args[0], 0x4778310Cu) << k.cw;
  }
}

// The projection's kind follows the perspective byte; both are scaled by s = 2000 / 1000.
TEST_F(TextureProjectorTest, ProjectionIsPerspectiveOnlyForAByteOfOne) {
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::DepthRangeFactor, 2000.0f);
  auto& clip = fake(guest_addr::Gfx_SetDepthClipPlanes, "Gfx_SetDepthClipPlanes").pops(12);
  uint32_t m = kProjector + TextureProjector::kProjectionMatrix;
  const struct {
    uint8_t perspective;
    float w_of_z, w_of_w;  // m[2][3] and m[3][3]
  } cases[] = {{1, 2.0f, 0.0f}, {0, 0.0f, 2.0f}, {2, 0.0f, 2.0f}};
  for (const auto& k : cases) {
    st8(kProjector + TextureProjector::kPerspective, k.perspective);
    EXPECT_EQ(call_this(TextureProjector_BuildProjection, kProjector), 0);
    EXPECT_EQ(ldf32(m + 4 * 11), k.w_of_z) << int(k.perspective);
    EXPECT_EQ(ldf32(m + 4 * 15), k.w_of_w) << int(k.perspective);
  }
  EXPECT_EQ(clip.count(), 3u);
  EXPECT_EQ(clip.call(0).arg_f32(0), static_cast<float>(0.001f * 2.0));
}

class ProjectorViewTest : public TextureProjectorTest {
 protected:
  void SetUp() override {
    TextureProjectorTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::DepthRangeFactor, 1000.0f);  // s = 1: the library's projections as they are
    stf32(unplaced_datum(guest_unplaced_data::OrthoTextureScale), 2.0f);
    stf32(unplaced_datum(guest_unplaced_data::TextureScaleY), -0.5f);
    fake(guest_addr::Gfx_SetDepthClipPlanes, "Gfx_SetDepthClipPlanes").pops(12);
    put_floats(kEye, {0, 0, -10});
    put_floats(kAt, {0, 0, 0});
    put_floats(kUp, {0, 1, 0});
  }
  void set_view(uint8_t perspective) {
    st8(kProjector + TextureProjector::kPerspective, perspective);
    EXPECT_EQ(call_this(TextureProjector_SetView, kProjector, kEye, kAt, kUp), 12);
  }
  std::vector<float> matrix(uint32_t field) { return floats_at(kProjector + field, 16); }
  // a x b, summed in index order in double as the library's product does at this precision.
  static std::vector<float> product(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> out(16);
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 4; ++col) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) sum += double{a[4 * r + k]} * double{b[4 * k + col]};
        out[4 * r + col] = static_cast<float>(sum);
      }
    return out;
  }
  static constexpr uint32_t kEye = 0x600200, kAt = 0x600210, kUp = 0x600220;
  // Looking along +z from 10 units behind the origin: the axes stay, z moves by 10.
  const std::vector<float> view_ = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
};

// Orthographic: the texture projection is view x (the fixed clip-to-texture matrix, z and w
// exchanged, x the scale and bias), whatever the projection: worked out by hand.
TEST_F(ProjectorViewTest, OrthographicViewUsesTheFixedClipToTextureMatrix) {
  set_view(0);
  EXPECT_EQ(matrix(TextureProjector::kViewMatrix), view_);
  EXPECT_EQ(matrix(TextureProjector::kViewProjectionMatrix),
            product(view_, matrix(TextureProjector::kProjectionMatrix)));
  EXPECT_EQ(matrix(TextureProjector::kTextureProjectionMatrix),
            (std::vector<float>{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0.5f, 0.5f, 1, 10}));
}

// Perspective (and any byte but 0): the projection itself stands in for the clip matrix.
TEST_F(ProjectorViewTest, PerspectiveAndOtherViewsUseTheProjectionItself) {
  const std::vector<float> bias = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0.5f, 0.5f, 1, 0, 0, 0, 0, 1};
  for (uint8_t perspective : {1, 2}) {
    set_view(perspective);
    std::vector<float> p = matrix(TextureProjector::kProjectionMatrix);
    EXPECT_EQ(matrix(TextureProjector::kViewProjectionMatrix), product(view_, p));
    EXPECT_EQ(matrix(TextureProjector::kTextureProjectionMatrix),
              product(view_, product(p, bias)))
        << int(perspective);
  }
}

}  // namespace texture_projector_test
