// The primitive queue and its global entry points, and the two entry points that feed the debug
// line buffer with the queue's vertex layout.
#include "title/engine/renderer_front/primitive_queue.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer_front/engine_texture.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/engine/renderer_front/transforms.h"
#include "title/engine/renderer_front/vertex_records.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

namespace PQ = PrimitiveQueue;
namespace PR = PrimitiveRecord;

// Selector given to VertexProgramSet_SelectSpecial for the whole batch.
constexpr uint32_t kQueueProgram = 7;
// Where Draw loads the combined view and projection matrix; it is passed in ECX.
constexpr uint32_t kQueueConstantIndex = 96;
constexpr uint32_t kQueueParamsRegister = 125;
// Primitive types passed to the draw call. Draw also uses them as indices into
// PrimitiveVertexCounts, so they must match that table's order.
constexpr uint32_t kQueueStrip = 6;
constexpr uint32_t kQueueFan = 7;
constexpr uint32_t kDepthLessEqual = 0x203;
constexpr uint32_t kDepthAlways = 0x207;

// Swaps the red and blue bytes and keeps alpha and green in place: 0x80FF4020 (red 0x20, green
// 0x40, blue 0xFF) becomes 0x802040FF.
uint32_t queue_colour(uint32_t bytes) {
  return (bytes & 0xFF000000u) | (bytes & 0xFFu) << 16 | (bytes & 0xFF00u) |
         ((bytes >> 16) & 0xFFu);
}

// Mode 3 changes both the blend operation and the destination factor, mode 2 only the destination
// factor, and any other value gets the defaults 0x8006 and 0x303. It uses ret, ret + 1 and ret + 2
// as call sites, so a caller must keep three consecutive numbers free.
void queue_blend(GuestContext& c, uint32_t ret, int32_t mode) {
  const uint32_t op = mode == 3 ? 0x800B : 0x8006;
  const uint32_t dest = (mode == 2 || mode == 3) ? 1 : 0x303;
  shadow_set_method(c, ret, RenderState::kBlendOp, RenderState::kBlendOpMethod, op);
  shadow_set_method(c, ret + 1, GfxRenderState::kBlendSource, Nv2aState::kBlendSource, 0x302);
  shadow_set_method(c, ret + 2, GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination,
                    dest);
}

// Loads x, y, 0, 0 into register 125. The callee takes the register in ECX and the vector's
// address in EDX, so nothing goes on the stack.
void queue_params(GuestContext& c, uint32_t ret, float x, float y) {
  GuestLocal v(c, 16);
  stf32(v + Vec4::kX, x);
  stf32(v + Vec4::kY, y);
  stf32(v + Vec4::kZ, 0.0f);
  stf32(v + Vec4::kW, 0.0f);
  c.g_ecx = kQueueParamsRegister;
  c.g_edx = v.addr();
  c.icall(ret, guest_addr::Gfx_SetVertexShaderConstant4);
}

uint32_t global_queue() { return guest_data::GlobalPrimitiveQueue; }

}  // namespace

// An empty queue with both sets depth-tested and depth-written, and its three arrays from the
// second heap. EAX = this.
GUEST_FUNCTION(0x1BE6A0, PrimitiveQueue_ctor) {
  const uint32_t self = c.g_ecx;
  st32(self + PQ::kCount, 0);
  st32(self + PQ::kSetTexture, 0);
  st32(self + PQ::kSetBlend, 0);
  st32(self + PQ::kSetBlend + WordPair::kSecond, 0);
  st32(self + PQ::kSelector, 0);
  // The two depth bits are or-ed in, so the other bits of the word keep what the memory held. The
  // next statement does the same for the strip set, one word further on.
  st32(self + PQ::kSetFlags, ld32(self + PQ::kSetFlags) | PQ::kDepthTest | PQ::kDepthWrite);
  st32(self + PQ::kSetFlags + WordPair::kSecond,
       ld32(self + PQ::kSetFlags + WordPair::kSecond) | PQ::kDepthTest | PQ::kDepthWrite);
  const uint32_t heap = ld32(guest_data::HeapTableSlot1);  // the second heap
  // The records, textures and blend modes are parallel arrays: entry i of each describes the same
  // primitive, so the three must have the same capacity, kMaxRecords.
  c.icall_this(site(1), guest_addr::Heap_Alloc, heap, PQ::kMaxRecords * PR::kSize, 0u);
  st32(self + PQ::kRecords, c.g_eax);
  c.icall_this(site(2), guest_addr::Heap_Alloc, heap, PQ::kMaxRecords * 4, 0u);
  st32(self + PQ::kTextures, c.g_eax);
  c.icall_this(site(3), guest_addr::Heap_Alloc, heap, PQ::kMaxRecords * 4, 0u);
  st32(self + PQ::kBlendModes, c.g_eax);
  c.g_eax = self;
  c.ret(0);
}

// (vertex count, source vertices): one record with the selected set's texture, blend and flags,
// dropped when 1024 are queued. Pops 8.
GUEST_UNPLACED(PrimitiveQueue_Add) {
  const uint32_t self = c.g_ecx;
  const uint32_t n = c.arg(0);
  const uint32_t src = c.arg(1);
  const uint32_t count = ld32(self + PQ::kCount);
  // A full queue drops the primitive without a sign to the caller. Both arguments must still be
  // popped on this path.
  if (count >= PQ::kMaxRecords) {
    c.ret(8);
    return;
  }
  const uint32_t s = ld32(self + PQ::kSelector);
  // The set's values are copied into the entry now, so changing the texture, blend or depth
  // afterwards affects later primitives only.
  st32(ld32(self + PQ::kTextures) + 4 * count, ld32(self + PQ::kSetTexture + 4 * s));
  st32(ld32(self + PQ::kBlendModes) + 4 * count, ld32(self + PQ::kSetBlend + 4 * s));
  const uint32_t r = ld32(self + PQ::kRecords) + count * PR::kSize;
  st32(r + PR::kVertexCount, n);
  // The selector, 0 for the fan set and 1 for the strip set, is or-ed into the low bit of the
  // record's flags, so the record itself tells which set it came from.
  st32(r + PR::kFlags, ld32(self + PQ::kSetFlags + 4 * s) | s);
  // The callers pass at most 29 vertices; more would run into the next record and past the array,
  // so the copy stops at the record's 29.
  const uint32_t copied = n < PR::kMaxVertices ? n : PR::kMaxVertices;
  for (uint32_t k = 0; k < copied; ++k) {
    const uint32_t from = src + k * PrimitiveSourceVertex::kSize;
    const uint32_t to = r + PR::kVertices + k * PR::kVertexBytes;
    guest_copy(to, from, 16);
    // Colour is converted here, once, because Draw hands the stored vertices to the graphics
    // library as they are.
    st32(to + PR::kVertexColour, queue_colour(ld32(from + PrimitiveSourceVertex::kColour)));
    guest_copy(to + PR::kVertexUv, from + PrimitiveSourceVertex::kU, 8);
  }
  // Advanced last, when the entry at the old count has been filled.
  st32(self + PQ::kCount, count + 1);
  c.ret(8);
}

// Draws the queued records with their depth, texture and blend settings through the view and
// projection matrices, then empties the queue and resets the sets.
GUEST_UNPLACED(PrimitiveQueue_Draw) {
  const uint32_t self = c.g_ecx;
  const uint32_t renderer = ld32(guest_data::RendererObject);
  const uint32_t count = ld32(self + PQ::kCount);
  // Without a renderer or device the queue is left as it is, so its records wait for a later Draw
  // and still count towards the limit.
  if (renderer == 0 || ld32(renderer + Renderer::kDevice) == 0 || count == 0) {
    c.ret(0);
    return;
  }
  c.ucall_this(site(1), guest_unplaced::Renderer_BindWhiteTexture, renderer);
  shadow_set_stage(0, GfxStageState::kAlphaOperation, GfxDirty::kCombiners, 5);
  shadow_set_texture(c, site(2), 1, 0);
  shadow_set_stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners, 1);
  // Takes up site numbers 3 to 5, which is why the next call uses site 6.
  queue_blend(c, site(3), 0);  // sites 3 to 5
  shadow_set_method(c, site(6), RenderState::kDepthWrite, RenderState::kDepthWriteMethod, 1);
  shadow_set_by_routine(c, site(7), RenderState::kCullMode, guest_addr::Gfx_SetCullMode, 0);
  shadow_set_method(c, site(8), GfxRenderState::kAlphaTestEnable, Nv2aState::kAlphaTestEnable, 1);
  shadow_set_method(c, site(9), GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 1);
  {
    GuestLocal m(c, TransformMatrices::kMatrixSize);
    // View times projection, built once because every record in the batch uses the same matrix.
    // The callee takes the start index in ECX, the matrix address in EDX and the count of 16
    // values on the stack.
    c.icall_std(site(10), guest_addr::Xgx_MatrixMultiply, m.addr(), guest_data::ViewMatrix,
                guest_data::ProjectionMatrix);
    c.g_ecx = kQueueConstantIndex;
    c.g_edx = m.addr();
    c.icall_std(site(11), guest_addr::Gfx_SetVertexShaderConstants, 16u);
  }
  c.ucall_std(site(12), guest_unplaced::VertexProgramSet_SelectSpecial, kQueueProgram);
  shadow_set_texture(c, site(13), 1, 0);

  // Texture parameters of the last textured record. A record without a texture leaves them alone,
  // so it is drawn with those of the textured record before it, or with zeros if there was none.
  float vx = 0.0f, vy = 0.0f;
  // What the device is taken to hold, so the loop sends only changes. Depth write was set to 1
  // above. The depth function is not sent before the loop, so it must already be less-or-equal on
  // entry; the end of Draw leaves it that way.
  uint32_t depth_write = 1, depth_func = kDepthLessEqual;
  // Differs from the modes queue_blend knows, so the first record sends its blend even when that
  // is mode 0.
  int32_t blend = -1;
  const uint32_t counts = unplaced_datum(guest_unplaced_data::PrimitiveVertexCounts);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t r = ld32(self + PQ::kRecords) + i * PR::kSize;
    const uint32_t flags = ld32(r + PR::kFlags);
    const uint32_t w = (flags & PQ::kDepthWrite) != 0 ? 1 : 0;
    if (w != depth_write) {
      shadow_set_method(c, site(14), RenderState::kDepthWrite, RenderState::kDepthWriteMethod, w);
      depth_write = w;
    }
    // Turning the depth test off is done by making the comparison always pass; the test itself
    // stays enabled.
    const uint32_t f = (flags & PQ::kDepthTest) != 0 ? kDepthLessEqual : kDepthAlways;
    if (f != depth_func) {
      shadow_set_method(c, site(15), RenderState::kDepthFunc, RenderState::kDepthFuncMethod, f);
      depth_func = f;
    }
    const uint32_t t = ld32(ld32(self + PQ::kTextures) + 4 * i);
    if (t == 0) {
      // The default texture comes back in EAX and is bound to stage 0 in place of the missing one.
      c.ucall_this(site(16), guest_unplaced::Renderer_DefaultTextureB, renderer);
      shadow_set_texture(c, site(17), 0, c.g_eax);
    } else {
      vx = ldf32(t + EngineTexture::kProgramParamX);
      vy = ldf32(t + EngineTexture::kProgramParamY);
      // A textured record binds itself through the virtual table of its binding part.
      c.vcall(site(18), t + EngineTexture::kBinding, EngineTexture::kSlotBind);
    }
    // Sent for each record, without the change check used for depth and blend.
    queue_params(c, site(19), vx, vy);
    const int32_t mode = lds32(ld32(self + PQ::kBlendModes) + 4 * i);
    if (mode != blend) {
      queue_blend(c, site(20), mode);  // sites 20 to 22
      blend = mode;
    }
    const uint32_t p = (flags & PQ::kStrip) != 0 ? kQueueStrip : kQueueFan;
    // A strip or fan of n vertices has n - 2 triangles. The table holds a pair per primitive type,
    // vertices per triangle and a fixed extra, which turns that back into a vertex count: with a
    // pair of 1 and 2, five vertices give 1 * 3 + 2 = 5.
    const uint32_t vertices =
        ld32(counts + p * WordPair::kSize) * (ld32(r + PR::kVertexCount) - 2) +
        ld32(counts + p * WordPair::kSize + WordPair::kSecond);
    // Draws straight from the record's memory, so the stored vertex layout and kVertexBytes must
    // match what the selected vertex program reads.
    c.icall_std(site(23), guest_addr::Gfx_DrawVerticesUP, p, vertices, r + PR::kVertices,
                PR::kVertexBytes);
  }
  // From here the state changed for the batch is put back: zero parameters, blend mode 0, stage 0
  // alpha operation 4, depth write on and less-or-equal depth. The next Draw depends on that depth
  // function.
  queue_params(c, site(24), 0.0f, 0.0f);
  queue_blend(c, site(25), 0);  // sites 25 to 27
  shadow_set_stage(0, GfxStageState::kAlphaOperation, GfxDirty::kCombiners, 4);
  shadow_set_method(c, site(28), RenderState::kDepthWrite, RenderState::kDepthWriteMethod, 1);
  shadow_set_method(c, site(29), RenderState::kDepthFunc, RenderState::kDepthFuncMethod,
                    kDepthLessEqual);
  // Depth settings made through Prims_SetFanDepth or Prims_SetStripDepth last only until a Draw
  // that empties the queue; callers must make them again for the next batch.
  for (uint32_t s = 0; s < 2; ++s) {
    st32(self + PQ::kSetFlags + 4 * s,
         ld32(self + PQ::kSetFlags + 4 * s) | PQ::kDepthTest | PQ::kDepthWrite);
  }
  st32(self + PQ::kSetTexture, 0);
  st32(self + PQ::kSetBlend, 0);
  st32(self + PQ::kSetBlend + WordPair::kSecond, 0);
  // Emptying only resets the count; the arrays stay allocated and their entries are overwritten by
  // later adds.
  st32(self + PQ::kCount, 0);
  st32(self + PQ::kSelector, 0);
  c.ret(0);
}

// cdecl (vertex count, vertices): a record with the current set (the fan set outside
// Prims_AddStrip).
GUEST_UNPLACED(Prims_AddFan) {
  c.call_this(site(1), PrimitiveQueue_Add, global_queue(), c.arg(0), c.arg(1));
  c.ret(0);
}

// cdecl (vertex count, vertices): a record with the strip set.
GUEST_UNPLACED(Prims_AddStrip) {
  const uint32_t q = global_queue();
  // Add reads the selector during the call, so it is set before and put back to 0 after.
  // Prims_AddFan relies on finding 0, also when the queue was full and nothing was added.
  st32(q + PQ::kSelector, 1);
  c.call_this(site(1), PrimitiveQueue_Add, q, c.arg(0), c.arg(1));
  st32(q + PQ::kSelector, 0);
  c.ret(0);
}

namespace {

// cdecl (value): stores it in the set's field; EAX = the value.
void prims_store(GuestContext& c, uint32_t field) {
  // The field is an offset into the global queue, so one helper serves both the texture and the
  // blend setters.
  const uint32_t v = c.arg(0);
  st32(global_queue() + field, v);
  c.g_eax = v;
  c.ret(0);
}

// cdecl (depthWrite, depthTest): the set's flag bits set exactly when the low byte is 1.
void prims_depth(GuestContext& c, uint32_t set) {
  const uint32_t field = global_queue() + PQ::kSetFlags + 4 * set;
  // Both depth bits are cleared first, so each call replaces the earlier setting while the other
  // flag bits stay.
  uint32_t flags = ld32(field) & ~(PQ::kDepthTest | PQ::kDepthWrite);
  // Only the low byte is compared, and with 1 exactly: 0x101 turns the bit on, while 2 leaves it
  // off.
  if ((c.arg(0) & 0xFF) == 1) flags |= PQ::kDepthWrite;
  if ((c.arg(1) & 0xFF) == 1) flags |= PQ::kDepthTest;
  st32(field, flags);
  c.g_eax = flags;
  c.ret(0);
}

}  // namespace

// The setters come in pairs: the fan set is the first word of each field and the strip set the
// word 4 bytes on. They take effect for primitives added afterwards.
GUEST_UNPLACED(Prims_SetFanTexture) { prims_store(c, PQ::kSetTexture); }
GUEST_UNPLACED(Prims_SetStripTexture) { prims_store(c, PQ::kSetTexture + 4); }
GUEST_UNPLACED(Prims_SetFanBlend) { prims_store(c, PQ::kSetBlend); }
GUEST_UNPLACED(Prims_SetStripBlend) { prims_store(c, PQ::kSetBlend + 4); }
GUEST_UNPLACED(Prims_SetFanDepth) { prims_depth(c, 0); }
GUEST_UNPLACED(Prims_SetStripDepth) { prims_depth(c, 1); }

// cdecl (count, source vertices): the debug line buffer's pairs, arguments unchanged.
GUEST_UNPLACED(DebugLineBuffer_AddLines) {
  // Turns the cdecl call into a this-call on the global debug line buffer. The vertices are not
  // converted, so they must already have the layout that LineBuffer_AddLines reads.
  c.ucall_this(site(1), guest_unplaced::LineBuffer_AddLines,
               unplaced_datum(guest_unplaced_data::DebugLineBuffer), c.arg(0), c.arg(1));
  c.ret(0);
}

// cdecl (a, b source vertices): one debug line from their positions and colour words.
GUEST_UNPLACED(DebugLineBuffer_AddSegment) {
  const uint32_t a = c.arg(0);
  const uint32_t b = c.arg(1);
  {
    // Two packed line vertices, each a 12-byte position followed by its colour word. The source
    // vertices are larger and keep the colour elsewhere, so the parts are copied separately.
    GuestLocal v(c, 2 * LineVertex::kSize);
    guest_copy(v.addr(), a, 12);
    // The colour goes over unchanged, without the red and blue swap that queued primitives get
    // from queue_colour.
    st32(v + LineVertex::kColour, ld32(a + PrimitiveSourceVertex::kColour));
    guest_copy(v + LineVertex::kSize, b, 12);
    st32(v + LineVertex::kSize + LineVertex::kColour, ld32(b + PrimitiveSourceVertex::kColour));
    // Passes the address of each end point. The literal 16 is the start of the second vertex, so
    // it must stay equal to LineVertex::kSize, which the copies above use.
    c.ucall_this(site(1), guest_unplaced::LineBuffer_AddLine,
                 unplaced_datum(guest_unplaced_data::DebugLineBuffer), v + Vec4::kX, v + 16);
  }
  c.ret(0);
}
