/*
 * Checks the debug line buffer through its three entry points, using the real buffer datum in
 * guest memory and fakes for the graphics calls. The fixture writes two small vertices for single
 * segments and ten larger source records for batches, then the tests read the buffer's counters
 * and vertex words back directly. Storing, pairing and the full-buffer limit are checked on memory
 * alone. The draw test compares the order and arguments of the faked calls, then the emptied
 * counters and the shadowed state left behind.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_renderer.h"

namespace line_buffer_test {

constexpr uint32_t kStart = 0x540000;
constexpr uint32_t kEnd = 0x540010;
constexpr uint32_t kSource = 0x550000;  // PrimitiveSourceVertex records, 32 bytes each
using Log = std::vector<std::string>;

class LineBufferTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    buffer_ = unplaced_datum(guest_unplaced_data::DebugLineBuffer);
    // Position in the first 12 bytes and colour straight after, because AddLine reads the colour
    // at vertex + 12, whereas a source record keeps it at + 28.
    put_floats(kStart, {1, 2, 3});
    st32(kStart + 12, 0x40302010);  // red 0x10, green 0x20, blue 0x30, alpha 0x40
    put_floats(kEnd, {4, 5, 6});
    st32(kEnd + 12, 0xFF0000FF);
    for (uint32_t i = 0; i < 10; ++i) {
      // Each record's x equals its index, so a stored vertex shows which source record it came
      // from.
      put_floats(kSource + 32 * i, {float(i), float(i) + 0.5f, 7});
      st32(kSource + 32 * i + 28, 0x01020300 + i);
    }
  }
  uint32_t lines() const { return ld32(buffer_); }
  uint32_t vertex_word(uint32_t v, uint32_t w) const { return ld32(buffer_ + 8 + 16 * v + 4 * w); }
  uint32_t buffer_ = 0;
};

TEST_F(LineBufferTest, ASegmentIsStoredWithItsColourAsAnArgbWord) {
  EXPECT_EQ(call_this(LineBuffer_AddLine, buffer_, kStart, kEnd), 8);
  EXPECT_EQ(lines(), 1u);
  EXPECT_EQ(ld32(buffer_ + 4), 2u);
  EXPECT_EQ(ldf32(buffer_ + 8), 1.0f);
  EXPECT_EQ(ldf32(buffer_ + 16), 3.0f);
  EXPECT_EQ(vertex_word(0, 3), 0x40102030u);
  EXPECT_EQ(ldf32(buffer_ + 8 + 16), 4.0f);
  // 0xFF0000FF has only red and alpha set; red moves from the low byte to bits 16 to 23.
  EXPECT_EQ(vertex_word(1, 3), 0xFFFF0000u);
}

TEST_F(LineBufferTest, PairsOfSourceVerticesBecomeSegmentsUntilTheBufferIsFull) {
  // The counts add up in one buffer: 1 vertex makes no pair, 7 make three segments, and 2 more
  // bring the total to 4.
  for (auto [count, want] : {std::pair<uint32_t, uint32_t>{1, 0}, {7, 3}, {2, 4}}) {
    EXPECT_EQ(call_this(LineBuffer_AddLines, buffer_, count, kSource), 8);
    EXPECT_EQ(lines(), want) << count;
  }
  EXPECT_EQ(ldf32(buffer_ + 8 + 16 * 5), 5.0f);  // segment 2's end: source vertex 5
  EXPECT_EQ(vertex_word(5, 3), 0x01050302u);     // bytes 05 03 02 01 as ARGB
  // 4095 held: ten vertices add one segment; then nothing more fits.
  st32(buffer_, 4095);
  // Both counters are set together, since the limit is tested on lines while the write position
  // comes from the vertex count: 8190 puts the last segment in vertices 8190 and 8191.
  st32(buffer_ + 4, 8190);
  call_this(LineBuffer_AddLines, buffer_, 10u, kSource);
  EXPECT_EQ(lines(), 4096u);
  EXPECT_EQ(ld32(buffer_ + 4), 8192u);
  call_this(LineBuffer_AddLine, buffer_, kStart, kEnd);
  EXPECT_EQ(lines(), 4096u);
}

TEST_F(LineBufferTest, DrawSendsOneLineListAndEmptiesTheBuffer) {
  fake(guest_addr::Gfx_PushMethod, "Push");
  fake_unplaced(guest_unplaced::Renderer_BindWhiteTexture);
  fake(guest_addr::Gfx_SetTexture, "SetTexture").pops(8);
  FakeGuestFunction& multiply = fake(guest_addr::Xgx_MatrixMultiply, "Multiply").pops(12);
  FakeGuestFunction& constants =
      fake(guest_addr::Gfx_SetVertexShaderConstants, "Constants").pops(4);
  FakeGuestFunction& program =
      fake_unplaced(guest_unplaced::VertexProgramSet_SelectSpecial).pops(4);
  FakeGuestFunction& draw = fake(guest_addr::Gfx_DrawVerticesUP, "Draw").pops(16);
  // Empty: nothing at all.
  call_this(LineBuffer_Draw, buffer_);
  EXPECT_TRUE(call_log().empty());
  // A non-zero texture in stage 1 makes the draw's clearing to 0 a real change.
  st32(shadow_stage_texture(1), 0x99);
  st32(shadow_render_state(RenderState::kDepthWrite), 1);  // on: the draw turns it off first
  call_this(LineBuffer_AddLine, buffer_, kStart, kEnd);
  call_this(LineBuffer_AddLine, buffer_, kStart, kEnd);
  call_this(LineBuffer_Draw, buffer_);
  // Stage state writes leave no entry here; the last Push turns depth writes back on after the
  // draw.
  EXPECT_EQ(call_log(),
            (Log{"Push", "Renderer_BindWhiteTexture", "SetTexture", "Push", "Push", "Push",
                 "Multiply", "Constants", "VertexProgramSet_SelectSpecial", "Draw", "Push"}));
  EXPECT_EQ(multiply.call(0).args[1], guest_data::ViewMatrix);
  EXPECT_EQ(multiply.call(0).args[2], guest_data::ProjectionMatrix);
  EXPECT_EQ(constants.call(0).ecx, 96u);
  // The matrix product must be handed on from the same local it was written to.
  EXPECT_EQ(constants.call(0).edx, multiply.call(0).args[0]);
  EXPECT_EQ(constants.call(0).args[0], 16u);
  EXPECT_EQ(program.call(0).args[0], 4u);
  // Two segments give 4 vertices, read from just past the two counters at a stride of 16.
  EXPECT_EQ(std::vector<uint32_t>(draw.call(0).args, draw.call(0).args + 4),
            (std::vector<uint32_t>{2, 4, buffer_ + 8, 16}));
  EXPECT_EQ(lines(), 0u);
  EXPECT_EQ(ld32(buffer_ + 4), 0u);
  EXPECT_EQ(ld32(shadow_render_state(RenderState::kDepthWrite)), 1u);
  EXPECT_EQ(ld32(shadow_stage_state(1, GfxStageState::kColourOperation)), 1u);
}

}  // namespace line_buffer_test
