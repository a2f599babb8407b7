// Emitter: construction, destruction and class of the trail emitter, and the drawing of its
// trail: the graphics state for the emitter, one triangle strip per pair of neighbouring columns
// (row by row, or subdivided along a Catmull-Rom spline) and the state put back afterwards.
#include "title/engine/effects/trail_emitter.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/x87_steps.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

// A state written only when its shadow differs: the shadow first, then the method pushed and
// the library's copy stored.
void trail_method_state(GuestContext& c, uint32_t ret, uint32_t shadow, uint32_t value, uint32_t method,
                        uint32_t copy) {
  // Here the shadow is an offset from RenderStateShadow. Only the shadow is compared, so code that
  // changes one of these states must keep its shadow in step, or a needed write is skipped here.
  uint32_t slot = guest_data::RenderStateShadow + shadow;
  if (ld32(slot) == value) return;
  st32(slot, value);
  // The method word travels in ECX and the value in EDX, so both must be loaded directly before
  // the call.
  c.g_ecx = GfxState::kMethodFlag | method;
  c.g_edx = value;
  c.icall(ret, guest_addr::Gfx_PushMethod);
  st32(guest_data::Gfx_DirtyFlags + copy, value);
}

// The same for a state the library applies later: the dirty bit and the library's copy.
void trail_dirty_state(uint32_t shadow, uint32_t value, uint32_t dirty, uint32_t copy) {
  uint32_t slot = guest_data::RenderStateShadow + shadow;
  if (ld32(slot) == value) return;
  st32(slot, value);
  // The bit is added to those already waiting, so other states marked for later are not lost. No
  // library routine is called, which is why this helper needs no context.
  st32(guest_data::Gfx_DirtyFlags + GfxState::kDirty, ld32(guest_data::Gfx_DirtyFlags + GfxState::kDirty) | dirty);
  st32(guest_data::Gfx_DirtyFlags + copy, value);
}

// The same for a state a library routine applies (one argument).
void trail_routine_state(GuestContext& c, uint32_t ret, uint32_t slot, uint32_t value, uint32_t routine) {
  // Unlike the two helpers above, this one takes the full address of the shadow, since the depth
  // mode's shadow has a symbol of its own. The library's copy is not stored here.
  if (ld32(slot) == value) return;
  st32(slot, value);
  c.icall_std(ret, routine, value);
}

// The emitter's definition: package, data root, entry and the TrailDef all present, else 0.
uint32_t trail_def(GuestContext& c, uint32_t ret, uint32_t self) {
  // Both words are checked before the call because the package is read through. The answer can
  // also be zero when the entry holds no definition, so callers need just one test.
  uint32_t package = ld32(self + TrailEmitter::kPackage);
  if (package == 0 || ld32(package + DataPackage::kRoot) == 0) return 0;
  // The reference is the field inside the emitter, so its address is passed and not the package
  // pointer it holds.
  c.icall_this(ret, guest_addr::PackageRef_Get164, self + TrailEmitter::kPackage);
  if (c.g_eax == 0) return 0;
  return ld32(c.g_eax + PackageRoot::kEntryRecord);
}

// One Catmull-Rom value in single precision from the four neighbours' floats.
float trail_spline(float p0, float p1, float p2, float p3, float t) {
  // The constants come from guest memory. With 2, 3, 4, 5 and one half in them, the result is p1
  // at t = 0 and p2 at t = 1. For 0, 10, 20, 20 at t = 0.5, a is -10 and b is 10, so the value is
  // 0.5 * (20 + 10 + 1.25) = 15.625.
  float two = ldf32(guest_data::FloatTwo);
  float c3 = ldf32(guest_data::FloatThree);
  float c4 = ldf32(guest_data::FloatFour);
  float c5 = ldf32(guest_data::FloatFive);
  float t2 = t * t;
  float t3 = t2 * t;
  // Floating-point sums depend on their order, so regrouping these terms can change the last bits
  // of a vertex.
  float a = c3 * p1 - c3 * p2 + p3 - p0;
  float b = two * p0 - c5 * p1 + c4 * p2 - p3;
  return ldf32(guest_data::FloatHalf) * (two * p1 + ((p2 - p0) * t + (a * t3 + b * t2)));
}

// The same on the x87 for colour bytes (taken as integers), each step under the precision
// control, truncated through the title's float-to-integer routine; the low byte is kept.
uint32_t trail_spline_byte(GuestContext& c, uint32_t ret, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, float t) {
  auto k = [](uint32_t a) { return static_cast<double>(ldf32(a)); };
  // The bytes arrive widened to 0 to 255, and t is widened from single precision without changing
  // its value.
  double d0 = p0, d1 = p1, d2 = p2, d3 = p3, dt = t;
  double two = k(guest_data::FloatTwo), c3 = k(guest_data::FloatThree), c4 = k(guest_data::FloatFour);
  double c5 = k(guest_data::FloatFive);
  // Each fprec rounds one intermediate as the current precision control demands. Merging steps
  // would drop a rounding and could move a result across an integer, which changes the byte after
  // truncation.
  double t2 = c.fprec(dt * dt);
  double t3 = c.fprec(t2 * dt);
  double a = c.fprec_sub(c.fprec_add(c.fprec(c.fprec_mul(c3, d1) - c.fprec_mul(c3, d2)), d3), d0);
  double b = c.fprec_sub(
      c.fprec(c.fprec(c.fprec_mul(two, d0) - c.fprec_mul(c5, d1)) + c.fprec_mul(c4, d2)), d3);
  double inner = c.fprec(c.fprec(a * t3) + c.fprec(b * t2));
  double v = c.fprec(c.fprec_mul(two, d1) + c.fprec(c.fprec(c.fprec_sub(d2, d0) * dt) + inner));
  v = c.fprec(k(guest_data::FloatHalf) * v);
  // The conversion routine takes its operand from the x87 stack and answers in EAX, so the value
  // is pushed and not passed as an argument.
  c.fpush(v);
  c.icall(ret, guest_addr::Crt_ftol);
  // The curve can leave the range 0 to 255, and the mask wraps such a value instead of clamping
  // it. For 0, 255, 255, 0 at t = 0.5 the value is 286.875, which is cut to 286 and kept as 30.
  return c.g_eax & 0xFFu;
}

// Vertex v of the shared buffer from a trail record, row by row.
void trail_vertex_from_record(uint32_t v, uint32_t r) {
  // Vertices are packed without gaps, so v times the vertex size is the byte offset. The four
  // position floats stand at the start of both the record and the vertex.
  uint32_t out = guest_data::TrailVertexBuffer + TrailVertex::kSize * v;
  GuestVec4{out}.copy_from(GuestVec4{r});
  // Packs the four separate bytes with alpha on top: alpha 0x80, red 0x10, green 0x20 and blue
  // 0x30 become 0x80102030.
  st32(out + TrailVertex::kColour, (static_cast<uint32_t>(ld8(r + TrailRecord::kAlpha)) << 24) |
                                       (static_cast<uint32_t>(ld8(r + TrailRecord::kRed)) << 16) |
                                       (static_cast<uint32_t>(ld8(r + TrailRecord::kGreen)) << 8) |
                                       ld8(r + TrailRecord::kBlue));
  st32(out + TrailVertex::kAlong, ld32(r + TrailRecord::kAlong));
  st32(out + TrailVertex::kAcross, ld32(r + TrailRecord::kAcross));
}

}  // namespace

GUEST_FUNCTION(0x25E280, Emitter_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::PointGrid_ctor, self);
  // Stored after the base constructor has run, so that the emitter's table is the one that
  // remains.
  st32(self, guest_data::Emitter_vtable);
  st32(self + TrailEmitter::kWord204, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x25E2A0, Emitter_GetClass) {
  c.g_eax = guest_data::Emitter_ClassDescriptor;
  c.ret(0);
}

// The class's table, then the trail emitter base's destructor.
DELETING_DTOR_BODY(emitter_dtor, Emitter_DeletingDtor) {
  uint32_t self = c.g_ecx;
  // The table is set back before the base destructor runs, so the object counts as an Emitter when
  // that destructor begins.
  st32(self, guest_data::Emitter_vtable);
  c.icall_this(site(1), guest_addr::PointGrid_dtor, self);
  c.ret(0);
}

GUEST_FUNCTION(0x25E2B0, Emitter_DeletingDtor) { deleting_dtor(c, site, emitter_dtor); }

// (out, records, count, index, t): one vertex of the trail at t between row index and the next,
// from the four neighbouring records of one column.
GUEST_FUNCTION(0x25E5B0, Emitter_SplineVertex) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t records = c.arg(1);
  int32_t count = static_cast<int32_t>(c.arg(2));
  int32_t index = static_cast<int32_t>(c.arg(3));
  float t = c.arg_f32(4);
  // A zero answer is allowed here: the definition then counts as absent, both fades are off, and
  // the positions are still computed.
  c.icall_this(site(1), guest_addr::PackageRef_Get164, self + TrailEmitter::kPackage);
  uint32_t def = c.g_eax != 0 ? ld32(c.g_eax + PackageRoot::kEntryRecord) : 0;
  auto rec = [records](int32_t k) { return records + TrailRecord::kSize * static_cast<uint32_t>(k); };
  // The outer neighbours are held inside the column. With four records, index 0 uses 0, 0, 1, 2,
  // index 1 uses 0, 1, 2, 3 and index 2 uses 1, 2, 3, 3. Record index + 1 is not held back, so
  // index may be at most count - 2.
  uint32_t p0 = rec(index - 1 > 0 ? index - 1 : 0);
  uint32_t p1 = rec(index);
  uint32_t p2 = rec(index + 1);
  uint32_t p3 = rec(index + 2 < count - 1 ? index + 2 : count - 1);
  float v[5];
  // Offsets 0, 4 and 8 are the position's x, y and z. Its fourth float is left out because the
  // vertex gets a fixed one below.
  const uint32_t fields[5] = {0, 4, 8, TrailRecord::kAlong, TrailRecord::kAcross};
  for (int i = 0; i < 5; ++i) {
    uint32_t f = fields[i];
    v[i] = trail_spline(ldf32(p0 + f), ldf32(p1 + f), ldf32(p2 + f), ldf32(p3 + f), t);
  }
  // Colour: the first record's bytes unless the definition fades them along the spline (no
  // definition: no fading).
  uint32_t first = rec(0);
  uint32_t rgb[3];
  const uint32_t channels[3] = {TrailRecord::kRed, TrailRecord::kGreen, TrailRecord::kBlue};
  bool colour_fade = def != 0 && ld32(def + TrailDef::kColourFade) != 0;
  for (int i = 0; i < 3; ++i) {
    uint32_t ch = channels[i];
    // Each channel's conversion call has a call site of its own, 2 to 4 here and 5 for alpha, so
    // the numbers must follow the channel order.
    rgb[i] = colour_fade ? trail_spline_byte(c, site(2 + static_cast<uint32_t>(i)), ld8(p0 + ch), ld8(p1 + ch),
                                             ld8(p2 + ch), ld8(p3 + ch), t)
                         : ld8(first + ch);
  }
  // Alpha has its own switch, so a trail can fade out while its colour stays that of the first
  // record, or the other way round.
  bool alpha_fade = def != 0 && ld32(def + TrailDef::kAlphaFade) != 0;
  uint32_t alpha = alpha_fade ? trail_spline_byte(c, site(5), ld8(p0 + TrailRecord::kAlpha), ld8(p1 + TrailRecord::kAlpha),
                                                  ld8(p2 + TrailRecord::kAlpha), ld8(p3 + TrailRecord::kAlpha), t)
                              : ld8(first + TrailRecord::kAlpha);
  stf32(out + TrailVertex::kX, v[0]);
  stf32(out + TrailVertex::kY, v[1]);
  stf32(out + TrailVertex::kZ, v[2]);
  st32(out + TrailVertex::kW, ld32(guest_data::FloatOne));
  st32(out + TrailVertex::kColour, (alpha << 24) | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2]);
  stf32(out + TrailVertex::kAlong, v[3]);
  stf32(out + TrailVertex::kAcross, v[4]);
  // Answers the vertex's address, which Emitter_DrawStrips uses as the source of its copy.
  c.g_eax = out;
  c.ret(20);
}

// Sets up the graphics state for one emitter: transform, depth, blending, vertex program and
// textures. Without a definition it returns before touching any state. Most changes go through the
// shadows, so emitters drawn in succession repeat few writes.
GUEST_FUNCTION(0x25E2E0, Emitter_BeginDraw) {
  uint32_t self = c.g_ecx;
  uint32_t def = trail_def(c, site(1), self);
  if (def == 0) {
    c.ret(0);
    return;
  }
  uint32_t renderer = ld32(guest_data::RendererObject);
  c.vcall(site(2), renderer, TrailGpu::kRendererSlotA);
  c.vcall(site(3), renderer, TrailGpu::kRendererSlotB);
  {
    // The product needs a guest address, so it lives on the guest stack, 64 bytes aligned to 16,
    // and is given up once the constants are loaded.
    GuestLocal m(c, 64, 16);
    // Only view and projection are combined. No matrix of the emitter takes part, so the positions
    // in the records are used as world coordinates.
    c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, m.addr(), guest_data::ViewMatrix, guest_data::ProjectionMatrix);
    c.g_ecx = TrailGpu::kTransformConstant;
    c.g_edx = m.addr();
    c.icall_std(site(5), guest_addr::Gfx_SetVertexShaderConstants, 16u);
  }
  // Depth writing is off so that one blended strip does not hide another drawn behind it later.
  trail_method_state(c, site(6), TrailShadow::kZWrite, 0, TrailGpu::kMethodZWrite, GfxState::kZWrite);
  trail_routine_state(c, site(7), guest_data::RenderStateShadowDepthMode, TrailGpu::kDepthMode,
                      guest_addr::Gfx_SetZEnable);
  trail_method_state(c, site(8), TrailShadow::kBlendEnable, 1, TrailGpu::kMethodBlendEnable, GfxState::kBlendEnable);
  trail_dirty_state(TrailShadow::kFogEnable, 0, GfxState::kDirty2000, GfxState::kFogEnable);
  trail_method_state(c, site(9), TrailShadow::kBlendSource, TrailGpu::kSrcAlpha, TrailGpu::kMethodBlendSource,
                     GfxState::kBlendSource);
  // Zero turns culling off, so the ribbon shows from both sides; Emitter_DrawStrips turns it on
  // again.
  trail_routine_state(c, site(10), guest_data::RenderStateShadow + TrailShadow::kCull, 0, guest_addr::Gfx_SetCullMode);
  trail_dirty_state(TrailShadow::kStage0State16, TrailGpu::kStage0State16Drawing, GfxState::kDirty800, GfxState::kStage0State16);
  trail_dirty_state(TrailShadow::kStage1State12, 1, GfxState::kDirty800, GfxState::kStage1State12);
  uint32_t flags = ld32(def + TrailDef::kBlendFlags);
  // The source is weighted by its alpha in each mode. For source 100, alpha one half and target
  // 60, plain blending gives 50 + 30 = 80, additive gives 50 + 60 = 110 and subtractive gives 60 -
  // 50 = 10. If both flags are set, additive wins.
  uint32_t equation = TrailGpu::kFuncAdd;
  uint32_t dest = TrailGpu::kOneMinusSrcAlpha;
  if ((flags & TrailDef::kAdditive) != 0) {
    dest = TrailGpu::kOne;
  } else if ((flags & TrailDef::kSubtractive) != 0) {
    equation = TrailGpu::kFuncReverseSubtract;
    dest = TrailGpu::kOne;
  }
  trail_method_state(c, site(11), TrailShadow::kBlendEquation, equation, TrailGpu::kMethodBlendEquation,
                     GfxState::kBlendEquation);
  trail_method_state(c, site(12), TrailShadow::kBlendDest, dest, TrailGpu::kMethodBlendDest, GfxState::kBlendDest);
  // The trail's vertex program, selected as the renderer selects its programs.
  uint32_t set = guest_data::VertexProgramSet;
  uint32_t k = TrailGpu::kTrailVertexProgram;
  // The program is handed over only when another one is selected, so the stored index must match
  // what the library really has.
  if (ld32(set + VertexProgramSetSelection::kSelectedIndex) != k) {
    uint32_t handle = ld32(set + VertexProgramSetSelection::kHandles + 4 * k);
    // The per-program flag chooses between loading the program at address 0 and setting it by its
    // handle alone.
    if (ld8(set + VertexProgramSetSelection::kFlags + k) == VertexProgramSetSelection::kLoad) {
      c.icall_std(site(13), guest_addr::Gfx_LoadVertexShader, handle, 0u);
    } else {
      c.icall_std(site(14), guest_addr::Gfx_SetVertexShader, handle);
    }
    st32(set + VertexProgramSetSelection::kSelectedIndex, k);
  }
  // Written on both paths, even when the program was already selected.
  st32(guest_data::LastHandedVertexProgram, 0xFFFFFFFFu);
  if (ld32(guest_data::RenderStateShadow + TrailShadow::kTexture1) != 0) {
    st32(guest_data::RenderStateShadow + TrailShadow::kTexture1, 0);
    c.icall_std(site(15), guest_addr::Gfx_SetTexture, 1u, 0u);
  }
  uint32_t index = ld32(def + TrailDef::kTexture);
  // Package and root can be read without a test, as trail_def answers zero if either is missing.
  uint32_t root = ld32(ld32(self + TrailEmitter::kPackage) + DataPackage::kRoot);
  uint32_t chunks = ld32(ld32(root + TrailTextures::kRootRecord) + TrailTextures::kChunks);
  // The upper bits of the index pick a chunk and the lower bits a record within it. With a shift
  // of 4 and a mask of 15, for example, index 35 would be record 3 of chunk 2.
  uint32_t record = ld32(chunks + 4 * (index >> TrailTextures::kChunkShift)) +
                    (index & TrailTextures::kChunkMask) * TrailTextures::kRecordSize;
  if (record != 0) {
    // The texture object lies inside the record, so its address is computed and not loaded.
    c.vcall(site(16), record + TrailTextures::kObject, TrailTextures::kSlotBind);
  } else if (ld32(guest_data::RenderStateShadow + TrailShadow::kTexture0) != 0) {
    st32(guest_data::RenderStateShadow + TrailShadow::kTexture0, 0);
    c.icall_std(site(17), guest_addr::Gfx_SetTexture, 0u, 0u);
  }
  c.ret(0);
}

// Turns the emitter's columns of records into triangle strips. Each strip is built in the shared
// vertex buffer and drawn before the next one overwrites it, between Emitter_BeginDraw and the
// restoring writes at the end.
GUEST_FUNCTION(0x25EC50, Emitter_DrawStrips) {
  uint32_t self = c.g_ecx;
  c.fpush(static_cast<double>(ldf32(self + TrailEmitter::kLength)));
  c.icall(site(1), guest_addr::Crt_ftol);
  // The fraction is cut off and one row is dropped: a length of 6.7 gives n = 5. The comparison
  // below is signed, so a length under one, with n = -1, leaves before n is turned into an
  // unsigned row count.
  int32_t n = static_cast<int32_t>(c.g_eax) - 1;
  if (n <= static_cast<int32_t>(TrailEmitter::kMinRows)) {
    c.ret(0);
    return;
  }
  // Checked before any state is changed, so this early return has nothing to put back.
  uint32_t def = trail_def(c, site(2), self);
  if (def == 0) {
    c.ret(0);
    return;
  }
  c.call_this(site(3), Emitter_BeginDraw, self);
  uint32_t columns = ld32(self + TrailEmitter::kColumns);
  uint32_t rows = static_cast<uint32_t>(n);
  // Neighbouring strips share a column: four columns give the pairs 0-1, 1-2 and 2-3.
  for (uint32_t s = 0; s < ld32(def + TrailDef::kColumnCount) - 1; ++s) {
    uint32_t a = ld32(columns + 4 * s);
    uint32_t b = ld32(columns + 4 * (s + 1));
    uint32_t count = 0;
    // One segment per row needs no spline, so the records are copied directly, column a to the
    // even vertices and column b to the odd ones. Five rows give ten vertices.
    if (ld32(self + TrailEmitter::kSegments) == 1) {
      for (uint32_t k = 0; k < rows; ++k) {
        trail_vertex_from_record(2 * k, a + TrailRecord::kSize * k);
        trail_vertex_from_record(2 * k + 1, b + TrailRecord::kSize * k);
      }
      count = 2 * rows;
    } else {
      double segments = x87_step::fild_unsigned(c, ld32(self + TrailEmitter::kSegments));
      // Zero segments would divide by zero, so the step becomes 0. The segment loop then does not
      // run, the count stays 0 and nothing is drawn.
      float dt = segments == static_cast<double>(ldf32(guest_data::FloatZero))
                     ? 0.0f
                     : static_cast<float>(
                           c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), segments));
      GuestLocal vertex(c, TrailVertex::kSize);
      // There is one interval fewer than rows, which keeps index + 1 inside the column for
      // Emitter_SplineVertex. Five rows with four segments give 4 * 4 * 2 = 32 vertices.
      for (uint32_t i = 0; i < rows - 1; ++i) {
        float t = 0.0f;
        for (uint32_t q = 0; q < ld32(self + TrailEmitter::kSegments); ++q) {
          // Both sides are computed at the same t, so the vertices alternate between the columns
          // as a triangle strip needs.
          for (uint32_t side = 0; side < 2; ++side) {
            c.call_this(site(4 + side), Emitter_SplineVertex, self, vertex.addr(), side == 0 ? a : b, rows, i, t);
            uint32_t dst = guest_data::TrailVertexBuffer + TrailVertex::kSize * (count + side);
            guest_copy(dst, c.g_eax, 4 * TrailVertex::kWords);
          }
          count += 2;
          // The step is added up in single precision. Computing q * dt instead could round
          // differently and shift vertices slightly. With four segments t takes 0, 0.25, 0.5 and
          // 0.75, and the next interval starts again at 0.
          t = t + dt;
        }
      }
    }
    // A strip needs three vertices for its first triangle. The count is even here, so this skips 0
    // and 2.
    if (count > 2) {
      c.icall_std(site(6), guest_addr::Gfx_DrawVerticesUP, TrailVertex::kTriangleStrip, count,
                  guest_data::TrailVertexBuffer, TrailVertex::kSize);
    }
  }
  // Ordinary alpha blending, culling and the stage value put back.
  trail_method_state(c, site(7), TrailShadow::kBlendEquation, TrailGpu::kFuncAdd, TrailGpu::kMethodBlendEquation,
                     GfxState::kBlendEquation);
  // These are fixed values, not ones saved before drawing. BeginDraw asked for the same source
  // factor, so this writes only if the shadow has changed since.
  trail_method_state(c, site(8), TrailShadow::kBlendSource, TrailGpu::kSrcAlpha, TrailGpu::kMethodBlendSource,
                     GfxState::kBlendSource);
  trail_method_state(c, site(9), TrailShadow::kBlendDest, TrailGpu::kOneMinusSrcAlpha, TrailGpu::kMethodBlendDest,
                     GfxState::kBlendDest);
  trail_routine_state(c, site(10), guest_data::RenderStateShadow + TrailShadow::kCull, TrailGpu::kCullRestored,
                      guest_addr::Gfx_SetCullMode);
  // Depth writing, depth mode, blend enable, fog, the stage 1 state, the vertex program and the
  // textures are not put back, so whatever is drawn next has to set those it depends on.
  trail_dirty_state(TrailShadow::kStage0State16, TrailGpu::kStage0State16Restored, GfxState::kDirty800, GfxState::kStage0State16);
  c.ret(0);
}

// The slot-3 draw: trails at least C3 long are drawn (a NaN length is not).
GUEST_FUNCTION(0x25F060, Emitter_Draw) {
  uint32_t self = c.g_ecx;
  // With FloatThree at 3, a length of exactly 3 passes and becomes n = 2 in Emitter_DrawStrips,
  // which then applies its own row limit.
  if (ldf32(guest_data::FloatThree) <= ldf32(self + TrailEmitter::kLength)) {
    c.call_this(site(1), Emitter_DrawStrips, self);
  }
  c.ret(4);
}
