/*
 * Runs the primitive queue's constructor, its Prims_ entry points, its draw and the two debug line
 * entry points against guest memory, and checks what they leave there. The fixture stands a bump
 * allocator in for the heap, constructs the queue in its global place and writes a row of source
 * vertices. A test then sets texture, blend or depth for fans or strips, adds records, and reads
 * back the queue's words or the calls its fakes recorded. Adds use the settings in force at that
 * moment, so the order of calls inside a test decides the expected values.
 */
#include "title/engine/renderer_front/primitive_queue.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace primitive_queue_test {

constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kSource = 0x540000;   // source vertex k at + 32 k
constexpr uint32_t kArrays = 0x1000000;  // the fake heap's blocks
constexpr uint32_t kTexture = 0x560000;

class PrimitiveQueueTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The constructor takes its heap from this slot, so the word must be set before the
    // constructor runs; the first test expects 0x7000 as the allocator's this pointer.
    st32(guest_data::HeapTableSlot1, 0x7000);
    alloc_ = &fake(guest_addr::Heap_Alloc, "Heap_Alloc")
                  .pops(8)
                  .does([this](GuestContext& g, const FakeCall& k) {
                    g.g_eax = next_;
                    // Rounds each size up to 16 so that blocks never overlap. The first request,
                    // 1024 * 820 = 0xCD000 bytes, is already a multiple of 16, so the second block
                    // starts at 0x10CD000.
                    next_ += (k.args[0] + 15) & ~15u;
                  });
    queue_ = guest_data::GlobalPrimitiveQueue;
    // The result of call_this is the number of stack bytes the callee popped: 0 here, since the
    // constructor takes nothing but this.
    EXPECT_EQ(call_this(PrimitiveQueue_ctor, queue_), 0);
    // Vertex k has x = k, which lets a test tell which source vertex a queued one came from. The
    // colour word lies in memory as the bytes 10 20 30 40.
    for (uint32_t k = 0; k < 30; ++k) {
      put_floats(kSource + 32 * k, {float(k), 1, 2, 1, 0.5f, 0.25f});
      st32(kSource + 32 * k + 28, 0x40302010);
    }
  }
  // Pushes the arguments last to first, so the first ends up nearest the return address. The
  // callee leaves them on the stack, and the caller has to drop them or esp would drift with each
  // call.
  void cdecl(GuestFn fn, std::vector<uint32_t> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) c.push(*it);
    c.call(kTestReturn, fn);
    c.g_esp += 4 * static_cast<uint32_t>(args.size());
  }
  uint32_t record(uint32_t i) const {
    return ld32(queue_ + PrimitiveQueue::kRecords) + i * PrimitiveRecord::kSize;
  }
  FakeGuestFunction* alloc_ = nullptr;
  uint32_t next_ = kArrays;
  uint32_t queue_ = 0;
};

// The record block holds 1024 records of 8 + 29 * 28 = 820 bytes, and the next block one 4-byte
// word for each record. Both sets start with flags 6, depth test (2) plus depth write (4).
TEST_F(PrimitiveQueueTest, TheQueueStartsEmptyWithItsArraysFromTheSecondHeap) {
  // Still the constructor's return value: SetUp makes no guest call after it.
  EXPECT_EQ(c.g_eax, queue_);
  ASSERT_EQ(alloc_->count(), 3u);
  EXPECT_EQ(alloc_->call(0).ecx, 0x7000u);
  EXPECT_EQ(alloc_->call(0).args[0], 1024u * 820);
  EXPECT_EQ(alloc_->call(1).args[0], 4096u);
  EXPECT_EQ(ld32(queue_ + PrimitiveQueue::kSetFlags), 6u);
  EXPECT_EQ(ld32(queue_ + PrimitiveQueue::kSetFlags + 4), 6u);
}

TEST_F(PrimitiveQueueTest, AddsTakeTheSelectedSetAndStopAt1024) {
  cdecl(Prims_SetFanTexture, {kTexture});
  cdecl(Prims_SetStripBlend, {3});
  cdecl(Prims_SetStripDepth, {2, 1});  // only 1 counts: write off, test on
  cdecl(Prims_AddFan, {3, kSource});
  cdecl(Prims_AddStrip, {4, kSource});
  EXPECT_EQ(ld32(queue_ + PrimitiveQueue::kCount), 2u);
  // The strip setters leave the fan set alone, so the fan record keeps the starting flags 6.
  EXPECT_EQ(ld32(record(0)), 6u);
  EXPECT_EQ(ld32(record(1)), 2u | 1);  // the strip set's flags and the strip bit
  EXPECT_EQ(ld32(record(1) + 4), 4u);
  EXPECT_EQ(ld32(ld32(queue_ + PrimitiveQueue::kTextures)), kTexture);
  // Textures and blend modes lie in arrays parallel to the records, so record 1's mode is at + 4.
  EXPECT_EQ(ld32(ld32(queue_ + PrimitiveQueue::kBlendModes) + 4), 3u);
  EXPECT_EQ(ld32(queue_ + PrimitiveQueue::kSelector), 0u);
  // Vertex 2 of record 0: x, y, z, w, the ARGB colour, u, v.
  const uint32_t v = record(0) + 8 + 2 * 28;
  EXPECT_EQ(floats_at(v, 4), (std::vector<float>{2, 1, 2, 1}));
  // The add swaps the first and third colour bytes: 0x40302010 becomes 0x40102030, with the top
  // byte unchanged.
  EXPECT_EQ(ld32(v + 16), 0x40102030u);
  EXPECT_EQ(floats_at(v + 20, 2), (std::vector<float>{0.5f, 0.25f}));
  // Writing the count directly makes the queue full without 1022 more adds; the next add must then
  // leave it at 1024.
  st32(queue_ + PrimitiveQueue::kCount, 1024);
  cdecl(Prims_AddFan, {3, kSource});
  EXPECT_EQ(ld32(queue_ + PrimitiveQueue::kCount), 1024u);
}

TEST_F(PrimitiveQueueTest, DrawSendsEachRecordWithItsStatesAndResetsTheSets) {
  st32(guest_data::RendererObject, kRenderer);
  st32(kRenderer + Renderer::kDevice, 1);
  st32(kRenderer + Renderer::kBlackTexture, 0xB1);
  put_words(unplaced_datum(guest_unplaced_data::PrimitiveVertexCounts),
            {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 1, 2});  // strip and fan: n
  std::vector<uint32_t> pushes;
  fake(guest_addr::Gfx_PushMethod, "Push").does([&](GuestContext& g, const FakeCall&) {
    pushes.push_back((g.g_ecx & 0xFFFF) << 16 | (g.g_edx & 0xFFFF));
  });
  fake(guest_addr::Gfx_SetTexture, "SetTexture").pops(8);
  fake(guest_addr::Gfx_SetCullMode, "Cull").pops(4);
  fake(guest_addr::Xgx_MatrixMultiply, "Multiply").pops(12);
  fake(guest_addr::Gfx_SetVertexShaderConstants, "Constants").pops(4);
  std::vector<float> params;
  // Keeps the first float of each constant, so params gets one entry for each call.
  fake(guest_addr::Gfx_SetVertexShaderConstant4, "Constant")
      .does([&](GuestContext& g, const FakeCall&) { params.push_back(ldf32(g.g_edx)); });
  fake_unplaced(guest_unplaced::Renderer_BindWhiteTexture);
  fake_unplaced(guest_unplaced::VertexProgramSet_SelectSpecial).pops(4);
  std::vector<std::vector<uint32_t>> draws;
  fake(guest_addr::Gfx_DrawVerticesUP, "Draw").pops(16).does([&](GuestContext&, const FakeCall& k) {
    draws.push_back({k.args[0], k.args[1], k.args[3]});
  });
  put_floats(kTexture + 40, {0.75f, 0.5f});
  // The texture holds an object at + 12 whose vtable has 0x571000 in slot 3. The draw binds
  // through that slot, which is why the fake sits at that address and sees kTexture + 12 as this.
  put_vtable(0x570000, {0, 0, 0, 0x571000});
  put_object(kTexture + 12, 0x570000);
  FakeGuestFunction& bind = fake(0x571000, "Bind");
  cdecl(Prims_SetFanTexture, {kTexture});
  cdecl(Prims_AddFan, {5, kSource});
  // Changing the fan set after the add must not reach the queued record: the draw still binds
  // kTexture, because the add stored it with the record.
  cdecl(Prims_SetFanTexture, {0});
  cdecl(Prims_SetFanBlend, {2});
  cdecl(Prims_AddStrip, {4, kSource});  // the strip set: no texture, blend 0
  // No object lies at 0x99. The strip is already queued without a texture, so this value stays in
  // the set and is not bound.
  cdecl(Prims_SetStripTexture, {0x99});
  call_this(PrimitiveQueue_Draw, queue_);
  EXPECT_EQ(draws, (std::vector<std::vector<uint32_t>>{{7, 5, 28}, {6, 4, 28}}));
  EXPECT_EQ(bind.call(0).ecx, kTexture + 12);
  // Constant 125: the texture's floats, kept for the untextured record, then zeros at the end.
  EXPECT_EQ(params, (std::vector<float>{0.75f, 0.75f, 0}));
  EXPECT_EQ(ld32(queue_ + PrimitiveQueue::kCount), 0u);
  EXPECT_EQ(ld32(queue_ + PrimitiveQueue::kSetTexture), 0u);
  EXPECT_EQ(ld32(queue_ + PrimitiveQueue::kSetTexture + 4), 0x99u);  // the strip's texture stays
  EXPECT_EQ(ld32(queue_ + PrimitiveQueue::kSetBlend), 0u);
  EXPECT_EQ(ld32(shadow_render_state(RenderState::kDepthFunc)), 0x203u);
  EXPECT_EQ(ld32(shadow_stage_state(0, GfxStageState::kAlphaOperation)), 4u);
}

// The draw gives up first for want of a renderer, then for want of a device, and both times the
// record stays queued. The white texture bind serves as the sign that drawing has begun.
TEST_F(PrimitiveQueueTest, NothingIsDrawnWithoutADeviceOrRecords) {
  FakeGuestFunction& white = fake_unplaced(guest_unplaced::Renderer_BindWhiteTexture);
  cdecl(Prims_AddFan, {3, kSource});
  call_this(PrimitiveQueue_Draw, queue_);  // no renderer
  st32(guest_data::RendererObject, kRenderer);
  call_this(PrimitiveQueue_Draw, queue_);  // no device
  EXPECT_EQ(white.count(), 0u);
  EXPECT_EQ(ld32(queue_ + PrimitiveQueue::kCount), 1u);
}

TEST_F(PrimitiveQueueTest, DebugLineEntryPointsFeedTheLineBuffer) {
  FakeGuestFunction& lines = fake_unplaced(guest_unplaced::LineBuffer_AddLines).pops(8);
  std::vector<uint32_t> seen;
  FakeGuestFunction& line =
      fake_unplaced(guest_unplaced::LineBuffer_AddLine)
          .pops(8)
          .does([&](GuestContext&, const FakeCall& k) {
            // Reads the two ends while the call is running, as their storage need not outlive it.
            // The colour is expected at + 12, where a source vertex has w, so the entry point
            // passes a repacked vertex and not the caller's own.
            seen = {ld32(k.args[0]), ld32(k.args[0] + 12), ld32(k.args[1] + 12)};
          });
  cdecl(DebugLineBuffer_AddLines, {7, kSource});
  cdecl(DebugLineBuffer_AddSegment, {kSource, kSource + 32});
  EXPECT_EQ(lines.call(0).ecx, unplaced_datum(guest_unplaced_data::DebugLineBuffer));
  EXPECT_EQ(lines.call(0).args[0], 7u);
  EXPECT_EQ(line.call(0).ecx, unplaced_datum(guest_unplaced_data::DebugLineBuffer));
  EXPECT_EQ(seen[1], 0x40302010u);  // the colour word unchanged
}

}  // namespace primitive_queue_test
