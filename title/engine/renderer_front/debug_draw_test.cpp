/*
 * Runs the debug outline functions against faked graphics calls and checks what reaches the draw.
 * Points lie in guest memory, each call puts its arguments on the guest stack, and the draw fake
 * records every strip's x values and the last vertex colour. Tests compare those records with the
 * expected order of points, and use the call log and the depth-write shadow to check the state
 * changes around the draw.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"

namespace debug_draw_test {

constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kPoints = 0x540000;  // point i at + 16 i: {i, 10 i, 100 i}
using Log = std::vector<std::string>;

class DebugDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    // Each x equals the point's index, so a recorded strip reads as a list of point numbers; 80
    // points cover the longest strip drawn, 65.
    for (uint32_t i = 0; i < 80; ++i)
      put_floats(kPoints + 16 * i, {float(i), 10.0f * i, 100.0f * i, -1});
    fake(guest_addr::Gfx_PushMethod, "Push");
    fake(guest_addr::Gfx_SetTexture, "SetTexture").pops(8);
    multiply_ = &fake(guest_addr::Xgx_MatrixMultiply, "Multiply").pops(12);
    // Only the count is on the stack; the constant index and the matrix address travel in ECX and
    // EDX.
    fake(guest_addr::Gfx_SetVertexShaderConstants, "Constants").pops(4);
    fake_unplaced(guest_unplaced::VertexProgramSet_SelectSpecial).pops(4);
    // The vertices are read during the call because the next batch of a long strip overwrites the
    // same buffer.
    fake(guest_addr::Gfx_DrawVerticesUP, "Draw")
        .pops(16)
        .does([this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(k.args[0], 4u);
          std::vector<float> xs;
          for (uint32_t i = 0; i < k.args[1]; ++i) {
            xs.push_back(ldf32(k.args[2] + 16 * i));
            colour_ = ld32(k.args[2] + 16 * i + 12);
          }
          strips_.push_back(xs);
        });
  }
  void cdecl_call(GuestFn fn, std::vector<uint32_t> args) {
    // Pushed last to first, so that the first argument ends up on top as c.arg(0).
    for (auto it = args.rbegin(); it != args.rend(); ++it) c.push(*it);
    const uint32_t esp = c.g_esp;
    c.call(kTestReturn, fn);
    EXPECT_EQ(c.g_esp, esp) << "cdecl: the caller pops";
    c.g_esp += 4 * static_cast<uint32_t>(args.size());
  }
  uint32_t point(uint32_t i) const { return kPoints + 16 * i; }
  FakeGuestFunction* multiply_ = nullptr;
  std::vector<std::vector<float>> strips_;
  uint32_t colour_ = 0;
};

TEST_F(DebugDrawTest, ALineTurnsDepthWritesOffAndBackOnThroughTheWorldViewProjection) {
  cdecl_call(DebugDraw_Line, {0x40302010, point(1), point(2)});
  EXPECT_EQ(strips_, (std::vector<std::vector<float>>{{1, 2}}));
  // Red and blue swap places while the top byte and green stay: 0x10 moves up to bits 16-23 and
  // 0x30 down to bits 0-7.
  EXPECT_EQ(colour_, 0x40102030u);
  EXPECT_EQ(multiply_->call(0).args[1], guest_data::WorldMatrix);
  EXPECT_EQ(multiply_->call(0).args[2], kRenderer + Renderer::kViewProjection);
  EXPECT_EQ(ld32(shadow_render_state(RenderState::kDepthWrite)), 1u);
  // A single Push appears because the shadow already holds 0 when depth writes are turned off; the
  // empty texture stages likewise send nothing.
  EXPECT_EQ(call_log(),
            (Log{"Multiply", "Constants", "VertexProgramSet_SelectSpecial", "Draw", "Push"}));
}

TEST_F(DebugDrawTest, OutlinesCloseAndLeaveDepthWritesAlone) {
  // Starts at 0 so that an outline turning depth writes on would show.
  st32(shadow_render_state(RenderState::kDepthWrite), 0);
  cdecl_call(DebugDraw_TriangleOutline, {0xFF000000, point(1), point(2), point(3)});
  cdecl_call(DebugDraw_QuadOutline, {0xFF000000, point(4), point(5), point(6), point(7)});
  EXPECT_EQ(strips_, (std::vector<std::vector<float>>{{1, 2, 3, 1}, {4, 5, 6, 7, 4}}));
  EXPECT_EQ(ld32(shadow_render_state(RenderState::kDepthWrite)), 0u);
  EXPECT_EQ(multiply_->count(), 2u);
}

TEST_F(DebugDrawTest, StripsGoInBatchesOf33SharingTheirEndPoints) {
  struct Case {
    uint32_t count;
    std::vector<size_t> sizes;
    float second_first;  // x of the second batch's first point
  };
  // For 65 points the first batch takes 33 and leaves 32; repeating point 32 makes the second 33.
  // A count of 0 still issues one draw, with no vertices.
  for (const Case& k : {Case{65, {33, 33}, 32}, Case{34, {33, 2}, 32}, Case{1, {1}, 0},
                        Case{0, {0}, 0}, Case{32, {32}, 0}}) {
    strips_.clear();
    cdecl_call(DebugDraw_LineStrip, {0xFF000000, point(0), k.count});
    std::vector<size_t> sizes;
    for (const auto& s : strips_) sizes.push_back(s.size());
    EXPECT_EQ(sizes, k.sizes) << k.count;
    if (strips_.size() > 1) {
      EXPECT_EQ(strips_[1][0], k.second_first) << k.count;
    }
  }
  EXPECT_EQ(multiply_->count(), 0u);  // no matrix is loaded for strips
  strips_.clear();
  // Read as signed this count is -1, so the function returns before any draw.
  cdecl_call(DebugDraw_LineStrip, {0xFF000000, point(0), 0xFFFFFFFFu});
  EXPECT_TRUE(strips_.empty());
}

}  // namespace debug_draw_test
