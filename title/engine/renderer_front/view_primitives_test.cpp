/*
 * Runs the three shape routines against faked graphics calls and checks what reaches the draw call
 * and what state is left behind. The fixture's draw fake copies the vertices into members while
 * the call is running, and each test then compares those copies with positions worked out from a
 * view at (100, 50). State is read back from the shadow copies, which the tests preset where a
 * leftover value could hide a missing write.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"

namespace view_primitives_test {

constexpr uint32_t kView = 0x500000;
constexpr uint32_t kRenderer = 0x520000;
using Log = std::vector<std::string>;

class ViewPrimitivesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    // The x and y origins differ, so swapped axes would show in the expected points.
    put_words(kView + TextConsole::kViewRect, {100, 50, 200, 100});
    stf32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionNearDepth, 0.25f);
    // Starting at the mode each shape ends with makes both depth changes real ones: 2 to 0, then 0
    // to 2.
    st32(shadow_render_state(RenderState::kDepthMode), 2);
    fake(guest_addr::Gfx_PushMethod, "Push");
    fake(guest_addr::Gfx_SetTexture, "SetTexture").pops(8);
    zmode_ = &fake(guest_addr::Gfx_SetZEnable, "ZEnable").pops(4);
    fake(guest_addr::Gfx_SetCullMode, "Cull").pops(4);
    fake_unplaced(guest_unplaced::Gfx_SetFillMode).pops(4);
    fake_unplaced(guest_unplaced::Renderer_BindWhiteTexture);
    // The rectangle is a local of the routine under test, so its width, the third word, has to be
    // read during the call.
    viewport_ =
        &fake(guest_addr::Renderer_SetViewport, "SetViewport")
             .pops(8)
             .does([this](GuestContext&, const FakeCall& k) { view_width_ = ld32(k.args[0] + 8); });
    fake_unplaced(guest_unplaced::VertexProgramSet_SelectSpecial).pops(4);
    // Primitive, points and colour describe the latest draw only, and the colour is that of its
    // last vertex. The depth is checked here for every vertex, so the tests need not repeat it.
    fake(guest_addr::Gfx_DrawVerticesUP, "Draw")
        .pops(16)
        .does([this](GuestContext&, const FakeCall& k) {
          primitive_ = k.args[0];
          points_.clear();
          for (uint32_t i = 0; i < k.args[1]; ++i) {
            points_.push_back(ldf32(k.args[2] + 16 * i));
            points_.push_back(ldf32(k.args[2] + 16 * i + 4));
            EXPECT_EQ(ldf32(k.args[2] + 16 * i + 8), 0.25f);
            colour_ = ld32(k.args[2] + 16 * i + 12);
          }
        });
  }
  // Negative coordinates are passed as their two's complement words. The expected 20 is the five
  // 4-byte arguments popped by the routine.
  void draw(GuestFn fn, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    EXPECT_EQ(
        call_this(fn, kView, 0x800000FFu, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0),
                  static_cast<uint32_t>(x1), static_cast<uint32_t>(y1)),
        20);
  }
  FakeGuestFunction *zmode_, *viewport_;
  uint32_t primitive_ = 0, colour_ = 0, view_width_ = 0;
  std::vector<float> points_;
};

TEST_F(ViewPrimitivesTest, ALineInViewPixelsWithDepthBackAtW) {
  draw(TextConsole_DrawLine, 1, 2, 30, 40);
  EXPECT_EQ(primitive_, 2u);
  // The view's origin is added to both ends: 100 + 1 and 50 + 2, then 100 + 30 and 50 + 40.
  EXPECT_EQ(points_, (std::vector<float>{101, 52, 130, 90}));
  EXPECT_EQ(colour_, 0x80FF0000u);
  EXPECT_EQ(zmode_->count(), 2u);
  EXPECT_EQ(zmode_->call(0).args[0], 0u);
  EXPECT_EQ(zmode_->call(1).args[0], 2u);
  EXPECT_EQ(ld32(shadow_render_state(GfxRenderState::kBlendSource)), 0x302u);
  EXPECT_EQ(ld32(shadow_stage_state(1, GfxStageState::kColourOperation)), 1u);
}

TEST_F(ViewPrimitivesTest, AnOutlineClosesOverTheWholeScreenAndLeavesModulateTwice) {
  // The presets 4 and 0x901 differ from the values expected at the end, so 5 and 0 can only come
  // from the draw.
  st32(shadow_stage_state(1, GfxStageState::kColourOperation), 4);
  st32(shadow_render_state(RenderState::kCullMode), 0x901);
  draw(TextConsole_DrawRectOutline, -1, -1, 200, 100);
  EXPECT_EQ(primitive_, 4u);
  // Corners -1, -1 and 200, 100 become 99, 49 and 300, 150, just outside the view on each side;
  // the fifth point repeats the first.
  EXPECT_EQ(points_, (std::vector<float>{99, 49, 300, 49, 300, 150, 99, 150, 99, 49}));
  EXPECT_EQ(ld32(shadow_stage_state(1, GfxStageState::kColourOperation)), 5u);
  EXPECT_EQ(ld32(shadow_render_state(RenderState::kCullMode)), 0u);
  EXPECT_EQ(viewport_->call(0).args[1], 0u);
  EXPECT_EQ(view_width_, 640u);
}

TEST_F(ViewPrimitivesTest, AFillIsAClampedFanAndLeavesWrap) {
  st32(shadow_stage_state(0, StageState::kAddressU), 3);
  draw(TextConsole_FillRect, 5, 5, 5, 5);  // degenerate: still drawn
  EXPECT_EQ(primitive_, 7u);
  // With all four arguments 5, every corner lands on 100 + 5, 50 + 5.
  EXPECT_EQ(points_, (std::vector<float>{105, 55, 105, 55, 105, 55, 105, 55}));
  EXPECT_EQ(ld32(shadow_stage_state(0, StageState::kAddressU)), 1u);
  EXPECT_EQ(ld32(shadow_stage_state(0, StageState::kAddressV)), 1u);
  EXPECT_EQ(ld32(shadow_render_state(RenderState::kFillMode)), 0x1B02u);
  EXPECT_EQ(ld32(shadow_stage_state(1, GfxStageState::kAlphaOperation)), 1u);
}

}  // namespace view_primitives_test
