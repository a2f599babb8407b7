/*
 * Turns the current draw's index list into triangles and passes them to the back end or the
 * software rasteriser. sw_draw chooses between transformed geometry and positions already in
 * screen space. For transformed geometry, a vertex-program batch for the back end is tried first,
 * with transformation on the CPU as the fallback. Vertices for the back end collect in a pending
 * buffer, and sw_batch_flush submits them, or the batch, with the surface, texture and combiner
 * state of that moment. Scratch buffers live in the device's pipeline record and are reused from
 * draw to draw.
 */
#include "runtime/gpu/software/pipeline.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/gpu/gpu_device_record.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/nv2a_exec.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/software/raster.h"
#include "runtime/gpu/software/sw_diag.h"
#include "runtime/gpu/software/texture_decode.h"
#include "runtime/gpu/software/vertex.h"
#include "runtime/gpu/vsh.h"

// The draw pipeline's part of the GPU device: the device thread's.
struct SwPipelineState {
  // Allocated on the first CPU-transformed draw and kept until the state is freed.
  TransformedVertex* transformed = nullptr;  // 65,536
  GpuVertex* pending = nullptr;              // kPendingVertexCapacity
  uint32_t pending_count = 0;
  // Points at a local of vp_batch_draw, so it is set just around the flush and must be null again
  // before that function returns.
  const VertexProgramBatch* pending_batch = nullptr;
  uint32_t* batch_indices = nullptr;
  std::vector<float> batch_vertices;
  std::vector<uint32_t> tris;         // the triangles of a draw transformed here
  std::vector<uint32_t> screen_tris;  // the triangles of a screen-space draw
  float viewport[3] = {};
  bool gpu_vsh = true;      // vertex-program draws go to the back end
  bool inline_cpu = false;  // inline-array draws are transformed here
  bool have_last = false;
  float last_positions[3][4] = {};
};

SwPipelineState* sw_pipeline_state_make(const GpuConfig& config) {
  auto* p = new SwPipelineState;
  p->gpu_vsh = config.gpu_vsh;
  p->inline_cpu = config.inline_cpu;
  return p;
}

void sw_pipeline_state_free(SwPipelineState* p) {
  if (p == nullptr) return;
  // These three buffers come from malloc or calloc and need free; the vectors are released by
  // delete.
  std::free(p->transformed);
  std::free(p->pending);
  std::free(p->batch_indices);
  delete p;
}

namespace {

SwPipelineState& pipeline() { return *gpu_device().pipeline; }

bool position_fetch(uint32_t index, float out[4]) {
  return vertex_attr_fetch(nv2a_state().vertex_arrays[0], index, out);
}

void count_reason(int reason, uint32_t n) {
  // Column 0 counts draws and column 1 the indices in them.
  sw_stats().cpu_transform_reasons[reason][0] += 1;
  sw_stats().cpu_transform_reasons[reason][1] += n;
}

void texture_desc_of(uint32_t stage, GpuTextureDesc* d) {
  const Nv2aTextureStage& st = nv2a_state().texture_stages[stage];
  const bool pow2 = tex_format_pow2(st.format);
  *d = GpuTextureDesc{};
  d->address = st.address;
  d->width = st.width;
  d->height = st.height;
  d->pitch = st.pitch;
  d->format = st.format;
  d->address_u = st.address_u;
  d->address_v = st.address_v;
  // The formats with fractional coordinates carry mip levels; the others are described as one
  // level with texel coordinates.
  d->levels = pow2 ? st.mip_levels : 1;
  d->filter = st.filter;
  d->palette = st.palette;
  d->cube = st.cube_map;
  d->normalized = pow2 ? 1 : 0;
  d->border_source = st.border_source;
  d->border_colour = st.border_color;
  d->alpha_kill = (st.control0 >> 2) & 1;
}

void note_blend_and_formats() {
  const Nv2aState& s = nv2a_state();
  SwStats& st = sw_stats();
  if (s.blend_enable) {
    // Both factors fit one word: 0x302 and 0x303 become 0x03020303. The first 16 distinct pairs
    // are kept and later ones ignored.
    const uint32_t pair = s.blend_sfactor << 16 | (s.blend_dfactor & 0xFFFF);
    bool known = false;
    for (uint32_t i = 0; i < st.blend_pair_count; ++i) known = known || st.blend_pairs[i] == pair;
    if (!known && st.blend_pair_count < 16) st.blend_pairs[st.blend_pair_count++] = pair;
  }
  for (uint32_t slot = 0; slot < 16; ++slot) {
    const Nv2aVertexArray& a = s.vertex_arrays[slot];
    if (a.size == 0 || a.stride == 0) continue;
    // Slot 3 with size 4 and type 2 is recorded as 0x342.
    const uint32_t f = slot << 8 | a.size << 4 | a.type;
    bool known = false;
    for (uint32_t i = 0; i < st.attr_format_count; ++i) known = known || st.attr_formats[i] == f;
    if (!known && st.attr_format_count < 16) st.attr_formats[st.attr_format_count++] = f;
  }
}

// Returns false before anything is submitted, so the caller can still draw the same indices on the
// CPU. Most refusals are counted under a reason number; failed allocations are not.
bool vp_batch_draw(uint32_t n) {
  SwPipelineState& pl = pipeline();
  Nv2aState& s = nv2a_state();
  if (!pl.gpu_vsh || !backend_can_draw() || !s.backend_ops->prepare_vertex_program ||
      !vertex_program_active()) {
    count_reason(0, n);
    return false;
  }
  if (pl.inline_cpu && s.draw_from_inline) {
    count_reason(1, n);
    return false;
  }
  // These are the primitive codes that primitive_triangles can split.
  if (s.draw_primitive < 5 || s.draw_primitive > 10) {
    count_reason(2, n);
    return false;
  }
  const VshProgramInfo& info = vsh_program_info();
  if (info.first < 0 || !info.final) {
    count_reason(3, n);
    return false;
  }
  // The batch carries a single constants pointer for the whole draw, so a program that changes
  // constants while running stays on the CPU path.
  if (info.writes_constants) {
    count_reason(4, n);
    return false;
  }
  const uint32_t* words = vsh_slot_words(static_cast<uint32_t>(info.first));
  // Asked before any vertices are gathered, so a refusal costs none of that work.
  if (!s.backend_ops->prepare_vertex_program(info.hash, words, info.count, info.input_mask)) {
    count_reason(5, n);
    return false;
  }
  if (!pl.batch_indices) {
    pl.batch_indices = static_cast<uint32_t*>(std::malloc(kBatchIndexCapacity * 4));
    if (!pl.batch_indices) return false;
  }
  uint32_t lo = 0xFFFFFFFFu, hi = 0;
  for (uint32_t i = 0; i < n; ++i) {
    lo = s.draw_indices[i] < lo ? s.draw_indices[i] : lo;
    hi = s.draw_indices[i] > hi ? s.draw_indices[i] : hi;
  }
  // The batch holds the whole span from the lowest to the highest index, used or not: indices 5
  // and 60000 need 59,996 vertices. The sum is 64-bit because a full span would wrap to 0.
  const uint64_t range = uint64_t{hi} - lo + 1;
  if (range > kBatchVertexRange) {
    count_reason(6, n);
    return false;
  }
  VertexProgramBatch batch{};
  for (uint32_t a = 0; a < 16; ++a) {
    // An attribute with an array defaults to 0, 0, 0, 1; one without uses its current value.
    if (s.vertex_arrays[a].size != 0) {
      batch.defaults[a][0] = batch.defaults[a][1] = batch.defaults[a][2] = 0.0f;
      batch.defaults[a][3] = 1.0f;
    } else {
      std::memcpy(batch.defaults[a], s.current_attr[a], 16);
    }
  }
  if (info.input_mask == 0) {
    count_reason(7, n);
    return false;
  }
  const uint32_t attributes = static_cast<uint32_t>(__builtin_popcount(info.input_mask));
  const uint64_t floats = range * attributes * 4;
  try {
    // Grows to twice the need so that slowly rising draw sizes seldom reallocate. If memory runs
    // out, the buffer is released and the CPU path takes over.
    if (pl.batch_vertices.size() < floats) pl.batch_vertices.resize(floats * 2);
  } catch (const std::bad_alloc&) {
    std::vector<float>().swap(pl.batch_vertices);
    return false;
  }
  uint32_t column = 0;
  for (uint32_t j = 0; j < 16; ++j) {
    if (!(info.input_mask & (1u << j))) continue;
    // Vertices are interleaved and hold just the attributes in the mask. Mask 0b1001 puts
    // attribute 0 at float 0 and attribute 3 at float 4, with 32 bytes from one vertex to the
    // next.
    float* col = pl.batch_vertices.data() + 4 * column;
    const Nv2aVertexArray& a = s.vertex_arrays[j];
    if (a.size && a.stride) {
      vertex_attr_fetch_run(a, lo, static_cast<uint32_t>(range), col, attributes * 16);
    } else {
      // An attribute without a usable array is repeated for each vertex, so all columns have the
      // same layout.
      for (uint64_t r = 0; r < range; ++r) std::memcpy(col + r * attributes * 4, batch.defaults[j], 16);
    }
    ++column;
  }
  const uint32_t index_count =
      primitive_triangles(s.draw_primitive, n, true, pl.batch_indices, kBatchIndexCapacity);
  // primitive_triangles yields positions in the draw list. They become offsets into the gathered
  // span: draw indices 100, 102, 101 with lo = 100 give 0, 2, 1.
  for (uint32_t i = 0; i < index_count; ++i) pl.batch_indices[i] = s.draw_indices[pl.batch_indices[i]] - lo;
  spike_check(pl.batch_vertices.data(), pl.batch_indices, index_count, lo, static_cast<uint32_t>(range),
              info.input_mask, attributes, batch.defaults, info.hash);
  // Must run before near_z is filled in below, because it refreshes viewport[2].
  viewport_offset_note();
  batch.program_hash = info.hash;
  batch.vertices = pl.batch_vertices.data();
  batch.vertex_count = static_cast<uint32_t>(range);
  batch.attribute_count = attributes;
  batch.input_mask = info.input_mask;
  batch.indices = pl.batch_indices;
  batch.index_count = index_count;
  batch.constants = vsh_constant_ptr(0);
  batch.x_factor = aa_factor_x();
  batch.y_factor = aa_factor_y();
  batch.near_z = pl.viewport[2];
  float bias, scale;
  std::memcpy(&bias, &s.fog_bias, 4);
  std::memcpy(&scale, &s.fog_scale, 4);
  batch.fog[0] = bias;
  batch.fog[1] = scale;
  // 1 selects the exponential curve, 2 the squared one and 0 the linear one, with the same mode
  // grouping as fog_factor.
  batch.fog[2] = (s.fog_mode == 0x800 || s.fog_mode == 0x802)   ? 1.0f
                 : (s.fog_mode == 0x801 || s.fog_mode == 0x803) ? 2.0f
                                                                 : 0.0f;
  batch.fog[3] = s.fog_enable ? 1.0f : 0.0f;
  batch.fog_absolute = s.fog_mode >= 0x802 && s.fog_mode <= 0x804 ? 1 : 0;
  SwStats& st = sw_stats();
  ++st.program_batches;
  st.program_vertices += n;
  if (s.texture_stages[0].usable) tex_use_track();
  raster_set_untextured(false);
  pl.pending_batch = &batch;
  // The flush submits the batch, so no loose vertices may be counted along with it.
  pl.pending_count = 0;
  sw_batch_flush(true);
  pl.pending_batch = nullptr;
  return true;
}

void sw_draw_transformed(uint32_t n) {
  SwPipelineState& pl = pipeline();
  Nv2aState& s = nv2a_state();
  if (vp_batch_draw(n)) return;
  if (!pl.transformed) {
    pl.transformed = static_cast<TransformedVertex*>(std::calloc(kNv2aIndexCapacity, sizeof(TransformedVertex)));
    if (!pl.transformed) return;
  }
  // One vertex that fails to transform abandons the draw before any statistics or triangles are
  // produced.
  for (uint32_t i = 0; i < n; ++i)
    if (!sw_transform_vertex(s.draw_indices[i], &pl.transformed[i])) return;
  viewport_offset_note();
  const bool program = vertex_program_active();
  const Nv2aVertexArray& tc = texcoord0_array();
  // A vertex program makes its own coordinates, so a missing array matters to the fixed-function
  // path alone.
  const bool untextured = !program && (tc.offset == 0 || tc.stride == 0);
  raster_set_untextured(untextured);
  SwStats& st = sw_stats();
  if (program) {
    ++st.program_batches;
    st.program_vertices += n;
  } else {
    ++st.ffp_batches;
  }
  note_blend_and_formats();
  // Relies on a TransformedVertex being exactly 32 floats, since the trace functions step through
  // the array by that size.
  const auto* out = reinterpret_cast<const float(*)[32]>(pl.transformed);
  if (program)
    vsh_trace(out, n);
  else
    ffp_trace(out, n);
  if (s.texture_stages[0].usable) tex_use_track();
  pl.have_last = true;
  // Draws of fewer than three vertices repeat vertex 0.
  for (uint32_t i = 0; i < 3; ++i) std::memcpy(pl.last_positions[i], &pl.transformed[i < n ? i : 0].x, 16);
  std::vector<uint32_t>& tris = pl.tris;
  // Large enough for all primitives: a strip or fan of n vertices makes n - 2 triangles, or 3n - 6
  // indices, and separate quads need 1.5n.
  tris.resize(uint64_t{n} * 3 + 6);
  const uint32_t count = primitive_triangles(s.draw_primitive, n, false, tris.data(),
                                             static_cast<uint32_t>(tris.size()));
  for (uint32_t i = 0; i + 2 < count; i += 3)
    clip_near_triangle(pl.transformed[tris[i]], pl.transformed[tris[i + 1]], pl.transformed[tris[i + 2]]);
  raster_flush();
  if (backend_can_draw()) sw_batch_flush(!untextured);
}

void sw_screen_triangle(uint32_t a, uint32_t b, uint32_t c, uint32_t colour) {
  SwPipelineState& pl = pipeline();
  const Nv2aState& s = nv2a_state();
  // a, b and c are positions in the draw's index list, not vertex numbers.
  const uint32_t idx[3] = {s.draw_indices[a], s.draw_indices[b], s.draw_indices[c]};
  float p[3][4];
  for (int k = 0; k < 3; ++k)
    if (!position_fetch(idx[k], p[k])) return;
  const float fx = aa_factor_x(), fy = aa_factor_y();
  float xs[3], ys[3], uv[3][2];
  for (int k = 0; k < 3; ++k) {
    xs[k] = p[k][0] * fx;
    ys[k] = p[k][1] * fy;
  }
  bool textured = true;
  // One corner without coordinates makes the whole triangle untextured.
  for (int k = 0; k < 3; ++k) textured = textured && texcoord0_texels(idx[k], &uv[k][0], &uv[k][1]);
  if (!backend_can_draw()) {
    raster_screen_triangle(xs, ys, colour, textured ? uv : nullptr);
    return;
  }
  GpuVertex* out = gpu_vertex_alloc();
  // With no room left in the pending buffer the triangle is not queued.
  if (!out) return;
  const Nv2aTextureStage& t0 = s.texture_stages[0];
  const bool pow2 = tex_format_pow2(t0.format) && t0.width != 0;
  for (int k = 0; k < 3; ++k) {
    GpuVertex& v = out[k];
    v = GpuVertex{};
    v.x = xs[k];
    v.y = ys[k];
    v.z = p[k][2];
    // Screen-space positions supply this value directly as their fourth component; nothing is
    // divided here.
    v.rhw = p[k][3];
    v.diffuse = vertex_diffuse_argb(idx[k]);
    v.u = textured ? uv[k][0] : 0.0f;
    v.v = textured ? uv[k][1] : 0.0f;
    v.specular = 0;
    v.fog = 1.0f;
    float u = v.u, w = v.v;
    // u and v stay in texels while tex[0] gets fractions for these formats: 128 on a width of 256
    // becomes 0.5. A zero width skips the division.
    if (pow2) {
      u /= static_cast<float>(t0.width);
      w /= static_cast<float>(t0.height);
    }
    v.tex[0][0] = u;
    v.tex[0][1] = w;
    v.tex[0][2] = 0.0f;
    v.tex[0][3] = 1.0f;
  }
  // Advanced after all three vertices are filled in, so a flush never sees a partial triangle.
  pl.pending_count += 3;
}

bool screen_batch_visible(uint32_t n) {
  const Nv2aState& s = nv2a_state();
  if (s.clip_w == 0 || s.clip_h == 0 || n == 0) return false;
  float minx = 0, maxx = 0, miny = 0, maxy = 0;
  for (uint32_t i = 0; i < n; ++i) {
    float p[4];
    // One unreadable position rejects the whole draw.
    if (!position_fetch(s.draw_indices[i], p)) return false;
    if (i == 0 || p[0] < minx) minx = p[0];
    if (i == 0 || p[0] > maxx) maxx = p[0];
    if (i == 0 || p[1] < miny) miny = p[1];
    if (i == 0 || p[1] > maxy) maxy = p[1];
  }
  const float fx = aa_factor_x(), fy = aa_factor_y();
  const float cx = static_cast<float>(s.clip_x), cy = static_cast<float>(s.clip_y);
  // The bounding box is scaled by the antialiasing factors to match the clip rectangle. Boxes that
  // merely touch its edge still pass.
  if (cx > fx * maxx || fx * minx > cx + static_cast<float>(s.clip_w)) return false;
  if (cy > fy * maxy || fy * miny > cy + static_cast<float>(s.clip_h)) return false;
  // Rejects a box under 8 units in both directions, measured before scaling: 7 by 7 fails, 7 by
  // 200 passes.
  return !(maxx - minx < 8.0f && maxy - miny < 8.0f);
}

}  // namespace

void sw_pipeline_register() {
  gpu_set_draw_pipeline(sw_draw);
  gpu_set_vertex_fetch(position_fetch);
}

// Writes positions from 0 to n - 1 and returns the number of indices, not triangles. A triangle
// that would pass cap is left out whole, and an unlisted primitive returns 0.
uint32_t primitive_triangles(uint32_t prim, uint32_t n, bool turn, uint32_t* out, uint32_t cap) {
  uint32_t m = 0;
  auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (m + 3 > cap) return;
    out[m++] = a;
    out[m++] = b;
    out[m++] = c;
  };
  switch (prim) {
    case 5:
      for (uint32_t i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
      break;
    case 6:
      for (uint32_t i = 2; i < n; ++i) {
        const uint32_t k = i - 2;
        // Odd strip triangles wind the other way. With turn set, four vertices give (0,1,2) and
        // (2,1,3); without it the second is (1,2,3).
        if (turn && (k & 1))
          tri(k + 1, k, k + 2);
        else
          tri(k, k + 1, k + 2);
      }
      break;
    case 8:
      for (uint32_t i = 0; i + 3 < n; i += 4) {
        tri(i, i + 1, i + 2);
        tri(i, i + 2, i + 3);
      }
      break;
    case 9:
      // Quad-strip vertices zigzag, so the last two swap to follow the outline: vertices 0 to 3
      // give (0,1,3) and (0,3,2).
      for (uint32_t i = 3; i < n; i += 2) {
        tri(i - 3, i - 2, i);
        tri(i - 3, i, i - 1);
      }
      break;
    case 7:
    case 10:
      // A fan around vertex 0, which fits a polygon as long as it is convex.
      for (uint32_t i = 2; i < n; ++i) tri(0, i - 1, i);
      break;
    default:
      break;
  }
  return m;
}

bool backend_can_draw() {
  const GpuBackendOps* ops = nv2a_state().backend_ops;
  return ops != nullptr && ops->draw != nullptr;
}

bool ffp_transform_applicable() {
  const Nv2aState& s = nv2a_state();
  // When this is false and no vertex program is active, sw_draw takes positions as screen
  // coordinates.
  return s.composite_matrix_set && (s.transform_mode & 3) != 2 && !s.draw_from_inline;
}

void sw_draw() {
  Nv2aState& s = nv2a_state();
  const uint32_t n = s.draw_index_count;
  if (n < 3) return;
  if (vertex_program_active() || ffp_transform_applicable()) {
    sw_draw_transformed(n);
    return;
  }
  SwStats& st = sw_stats();
  if (!screen_batch_visible(n)) {
    ++st.batches_not_screen_space;
    return;
  }
  const Nv2aVertexArray& tc = texcoord0_array();
  bool textured = false;
  if (tc.offset == 0 || tc.stride == 0) {
    ++st.batches_no_texcoords;
  } else if (s.texture_stages[0].usable) {
    ++st.batches_textured;
    textured = true;
    tex_use_track();
  } else {
    ++st.batches_no_usable_stage;
  }
  // Taken before drawing so that the diagnostic call at the end can tell what this draw added.
  const uint32_t before = st.triangles_rasterised;
  std::vector<uint32_t>& tris = pipeline().screen_tris;
  tris.resize(uint64_t{n} * 3 + 6);
  const uint32_t count =
      primitive_triangles(s.draw_primitive, n, false, tris.data(), static_cast<uint32_t>(tris.size()));
  // The colour comes from the triangle's first corner and is used when there is no back end;
  // otherwise each vertex brings its own.
  for (uint32_t i = 0; i + 2 < count; i += 3)
    sw_screen_triangle(tris[i], tris[i + 1], tris[i + 2], vertex_diffuse_argb(s.draw_indices[tris[i]]));
  if (backend_can_draw()) sw_batch_flush(textured);
  sw_diag_screen_primitive(before);
}

void sw_batch_flush(bool textured) {
  SwPipelineState& pl = pipeline();
  Nv2aState& s = nv2a_state();
  if (pl.pending_count == 0 && !pl.pending_batch) return;
  // Without a back end the pending vertices are dropped, so they cannot leak into a later draw.
  if (!backend_can_draw()) {
    pl.pending_count = 0;
    return;
  }
  GpuSurfaceDesc surface;
  nv2a_surface_desc(&surface, surface_bytes_per_pixel());
  GpuStateSnapshot state;
  nv2a_state_snapshot(&state);
  GpuTextureDesc stages[4], simple;
  // args points at locals of this function, so its contents are valid only during the draw call.
  GpuDrawArgs args{};
  args.vertices = pl.pending;
  args.vertex_count = pl.pending_count;
  args.state = &state;
  if (textured && s.texture_stages[0].usable) {
    texture_desc_of(0, &simple);
    args.simple_texture = &simple;
  }
  for (uint32_t t = 0; t < 4; ++t) {
    const Nv2aTextureStage& st = s.texture_stages[t];
    // A stage lacking an address, width or height keeps the null pointer from the zeroed args.
    if (st.address && st.width && st.height) {
      texture_desc_of(t, &stages[t]);
      args.stages[t] = &stages[t];
    }
  }
  CombinerState combiners;
  if (s.combiner_control_set) {
    // Cleared first because the copy covers just the size of s.combiners; fields beyond it must
    // read as zero.
    std::memset(&combiners, 0, sizeof combiners);
    std::memcpy(&combiners, s.combiners, sizeof s.combiners);
    args.combiners = &combiners;
  }
  // The low byte is channel 0, so 0x00FF8000 gives 0, about 0.502, and 1.
  args.fog_colour[0] = static_cast<float>(s.fog_color & 0xFF) / 255.0f;
  args.fog_colour[1] = static_cast<float>((s.fog_color >> 8) & 0xFF) / 255.0f;
  args.fog_colour[2] = static_cast<float>((s.fog_color >> 16) & 0xFF) / 255.0f;
  // The shadow array holds one word per four bytes of method offset, hence the shift.
  args.clip_plane_modes = s.method_shadow[0x17F8 >> 2];
  args.batch = pl.pending_batch;
  s.backend_ops->draw(&surface, &args);
  sw_stats().triangles_rasterised += pl.pending_batch ? pl.pending_batch->index_count / 3 : pl.pending_count / 3;
  pl.pending_count = 0;
  present_candidate_note();
}

void gpu_vertex_from_transformed(const TransformedVertex& v, GpuVertex* out) {
  const Nv2aTextureStage& t0 = nv2a_state().texture_stages[0];
  const bool pow2 = tex_format_pow2(t0.format);
  out->x = v.x;
  out->y = v.y;
  out->z = v.z;
  out->rhw = 1.0f / v.w;
  out->diffuse = float4_to_argb(v.diffuse);
  // Scales fractions up to texels for u and v, the reverse of sw_screen_triangle, while tex keeps
  // the coordinates as they came.
  out->u = pow2 ? v.tex[0][0] * static_cast<float>(t0.width) : v.tex[0][0];
  out->v = pow2 ? v.tex[0][1] * static_cast<float>(t0.height) : v.tex[0][1];
  out->specular = float4_to_argb(v.specular);
  out->fog = fog_factor(v.fog[0]);
  std::memcpy(out->tex, v.tex, sizeof out->tex);
}

GpuVertex* gpu_vertex_alloc() {
  SwPipelineState& pl = pipeline();
  if (!pl.pending) {
    pl.pending = static_cast<GpuVertex*>(std::calloc(kPendingVertexCapacity, sizeof(GpuVertex)));
    if (!pl.pending) return nullptr;
  }
  // Returns room for at least three vertices or null. Nothing is reserved: the caller fills them
  // and then raises pending_count, otherwise the next call returns the same place.
  if (pl.pending_count + 3 > kPendingVertexCapacity) return nullptr;
  return pl.pending + pl.pending_count;
}

void gpu_vertex_pending_add(uint32_t n) { pipeline().pending_count += n; }

void present_candidate_note() {
  Nv2aState& s = nv2a_state();
  Nv2aDrawSurface& d = s.draw_surface;
  // Keeps the largest surface drawn in a frame: after 640 by 480, a 256 by 256 target is ignored,
  // while an equal area replaces the record. The first draw of a new frame is recorded whatever
  // its size.
  if (!s.new_frame && d.address != 0 && uint64_t{s.clip_w} * s.clip_h < uint64_t{d.width} * d.height)
    return;
  d.address = s.surface_color_offset;
  d.pitch = s.surface_pitch;
  d.x = s.clip_x;
  d.y = s.clip_y;
  d.width = s.clip_w;
  d.height = s.clip_h;
  d.bytes_per_pixel = surface_bytes_per_pixel();
  s.new_frame = 0;
}

void viewport_offset_note() {
  SwPipelineState& pl = pipeline();
  // Constant 59 holds the viewport offset. x and y are scaled by the antialiasing factors, while z
  // goes unscaled to the rasteriser as the near limit.
  const float* o = vsh_constant_ptr(59);
  pl.viewport[0] = o[0] * aa_factor_x();
  pl.viewport[1] = o[1] * aa_factor_y();
  pl.viewport[2] = o[2];
  raster_set_near_z(o[2]);
}

void semaphore_address_set(uint32_t address) { gpu_set_semaphore(address); }

bool sw_last_positions(float out[3][4]) {
  SwPipelineState& pl = pipeline();
  // Fails until a draw has been transformed on the CPU; batches run by the back end do not update
  // these positions.
  if (!pl.have_last) return false;
  std::memcpy(out, pl.last_positions, sizeof pl.last_positions);
  return true;
}

void sw_pipeline_gpu_vsh_for_test(bool on) { pipeline().gpu_vsh = on; }
