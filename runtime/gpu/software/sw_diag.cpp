/*
 * Watches the software draw path and reports to standard error and dump files. The hooks read the
 * current device state, while their counters and budgets live in one SwDiagState on the GPU
 * device, which sw_diag_state_make has to create before diag() is used. The largest part examines
 * vertex-program batches: it fetches their inputs again, runs the vertices through the
 * interpreter, and looks for strongly negative w or triangles with one stretched corner. A hit is
 * dumped at once and a second dump follows at a later batch; constants kept from earlier batches
 * show what changed between them.
 */
#include "runtime/gpu/software/sw_diag.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/core/env_switches.h"
#include "runtime/gpu/bmp_header.h"
#include "runtime/gpu/dump_path.h"
#include "runtime/gpu/gpu_device_record.h"
#include "runtime/gpu/nv2a_diag.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/software/sw_render.h"
#include "runtime/gpu/software/texture_decode.h"
#include "runtime/gpu/software/vertex.h"
#include "runtime/gpu/vsh.h"

namespace {

// An entry is keyed by address and format. Width and height stay those of the first sighting, so a
// later size change under the same key is counted here without being recorded.
struct TexUse {
  uint32_t address, format, width, height, uses;
};
struct SpikeState;

}  // namespace

// The renderer diagnostics' part of the GPU device: the device thread's.
struct SwDiagState {
  TexUse tex_use[64] = {};
  uint32_t tex_use_count = 0;
  // Counts repeat uses over the whole table, and only while tex_dump_every is positive.
  uint32_t global_uses = 0;
  uint32_t repeat_dumps = 0;
  bool tex_dump_refused = false;  // a dump's path passed the system's limit, which was said once
  bool spike_dump_refused = false;  // the same for a spike dump in the dump folder
  uint32_t fb_dumps = 0;
  // Traces still allowed; vsh_trace counts it down to 0.
  int vsh_trace_left = 0;
  SpikeState* spike = nullptr;  // made at the first batch the spike detector looks at
};

namespace {

SwDiagState& diag() { return *gpu_device().sw_diag; }

}  // namespace

void tex_use_track() {
  SwDiagState& dg = diag();
  const Nv2aTextureStage& st = nv2a_state().texture_stages[0];
  for (uint32_t i = 0; i < dg.tex_use_count; ++i) {
    TexUse& e = dg.tex_use[i];
    if (e.address != st.address || e.format != st.format) continue;
    ++e.uses;
    // Every tex_dump_every-th repeat use, whichever texture it falls on, dumps the texture bound
    // at that moment. With a setting of 100, repeat uses 100, 200 and so on are dumped, up to 40
    // files.
    const int64_t every = gpu_device().config.tex_dump_every;
    if (every > 0) {
      ++dg.global_uses;
      if (dg.global_uses % every == 0 && dg.repeat_dumps < 40) {
        const uint32_t n = dg.repeat_dumps++;
        // Numbers from 1000 to 1039 keep these files apart from first-sighting dumps, whose
        // numbers are table slots 0 to 63.
        tex_dump(1000 + n);
      }
    }
    return;
  }
  // With a full table a new texture is neither counted nor dumped; the 64 known ones go on
  // counting.
  if (dg.tex_use_count >= 64) return;
  dg.tex_use[dg.tex_use_count] = {st.address, st.format, st.width, st.height, 1};
  tex_dump(dg.tex_use_count++);
}

void tex_dump(uint32_t index) {
  const std::string& dump = gpu_device().config.tex_dump;
  const Nv2aTextureStage& st = nv2a_state().texture_stages[0];
  if (dump.empty() || st.width < 1 || st.width > 4096 || st.height < 1 || st.height > 4096) return;
  char file[40];
  std::snprintf(file, sizeof file, "%02u_%08X_fmt%02X.bmp", index, st.address, st.format);
  // The setting is a plain prefix: no separator is added, so a folder has to end in one.
  const std::string name = dump + file;
  if (!dump_path_fits(name, diag().tex_dump_refused, "  [TEXDUMP] RECOMP_TEX_DUMP", dump,
                      "a texture dump's path from that prefix passes 259 characters; the "
                      "texture dumps are not written"))
    return;
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return;
  // BMP rows are padded to a multiple of 4 bytes, and for 3-byte pixels the padding equals w mod
  // 4. A width of 5 gives 15 bytes plus 1, which is 16.
  const uint32_t w = st.width, h = st.height, pad = w & 3;
  std::vector<uint8_t> b(54);
  b.reserve(54 + uint64_t{h} * (3 * w + pad));
  bmp_header(b.data(), w, h, 24, false);
  // Rows go bottom first, as BMP stores them. The test-then-decrement form ends after row 0
  // without the unsigned counter wrapping inside the loop.
  for (uint32_t y = h; y-- > 0;) {
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t t = 0;
      if (!tex0_texel_fetch(static_cast<int>(x), static_cast<int>(y), &t)) t = 0;
      const int a = static_cast<int>(t >> 24);
      // Shifts 0, 8 and 16 give blue, green, red, the byte order of a 24-bit BMP.
      for (int shift : {0, 8, 16}) {
        const int c = static_cast<int>((t >> shift) & 0xFF);
        // Blends the channel over mid-grey 128 by alpha, since the file has no alpha channel;
        // 32640 is 128 x 255. Alpha 255 keeps c, alpha 0 gives 128, and c = 200 with alpha 51
        // gives (72 x 51 + 32640) / 255 = 142. The sum is never negative, so the cast keeps the
        // value.
        b.push_back(static_cast<uint8_t>(((c - 128) * a + 32640) / 255));
      }
    }
    for (uint32_t k = 0; k < pad; ++k) b.push_back(0);
  }
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  std::fprintf(stderr, "  [TEXDUMP] %s (%ux%u fmt 0x%02X)\n", name.c_str(), w, h, st.format);
  std::fflush(stderr);
}

void tex_use_report() {
  SwDiagState& dg = diag();
  for (uint32_t i = 0; i < dg.tex_use_count; ++i) {
    const TexUse& e = dg.tex_use[i];
    const char* kind = tex_format_compressed(e.format) ? " dxt"
                       : tex_format_swizzled(e.format) ? " swz"
                                                       : " lin";
    std::fprintf(stderr, "  [TEXUSE] 0x%08X %ux%u fmt 0x%02X%s: %u batches\n", e.address, e.width,
                 e.height, e.format, kind, e.uses);
  }
}

void sw_diag_screen_primitive(uint32_t before) {
  SwDiagState& dg = diag();
  const uint32_t now = sw_stats().triangles_rasterised;
  if (now != 0 && now % 500 == 0) std::fprintf(stderr, "  [GPU] %u triangles rasterised\n", now);
  // The framebuffer is dumped only after a primitive that really rasterised something, which the
  // caller's earlier count reveals, and at most 8 times.
  if (now > before && dg.fb_dumps < 8 && !fb_dump_flip_mode()) {
    ++dg.fb_dumps;
    fb_dump_bmp();
  }
}

void ffp_trace(const float (*out)[32], uint32_t n) {
  if (!gpu_device().config.ffp_trace) return;
  const Nv2aState& s = nv2a_state();
  const uint32_t batch = sw_stats().ffp_batches;
  // The counter already includes this batch, so the first four batches, 1 to 4, are traced.
  if (batch > 4) return;
  float m[16];
  std::memcpy(m, s.composite_matrix, sizeof m);
  std::fprintf(stderr,
               "  [FFP] batch %u prim %u n %u mode 0x%X clip %ux%u+%u+%u aa %gx%g\n  [FFP]   M = "
               "%g %g %g %g | %g %g %g %g | %g %g %g %g | %g %g %g %g\n",
               batch, s.draw_primitive, n, s.transform_mode, s.clip_w, s.clip_h, s.clip_x,
               s.clip_y, static_cast<double>(aa_factor_x()), static_cast<double>(aa_factor_y()),
               m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12],
               m[13], m[14], m[15]);
  for (uint32_t i = 0; i < n && i < 4; ++i) {
    float p[4];
    // The position is fetched again through the draw index, while out is ordered by place in the
    // draw; both therefore use i, but only the fetch goes through draw_indices.
    vertex_attr_fetch(s.vertex_arrays[0], s.draw_indices[i], p);
    std::fprintf(stderr, "  [FFP]   v%u (%g %g %g %g) -> (%g %g %g, w %g)\n", s.draw_indices[i],
                 p[0], p[1], p[2], p[3], out[i][0], out[i][1], out[i][2], out[i][3]);
  }
}

void vsh_trace(const float (*out)[32], uint32_t n) {
  SwDiagState& dg = diag();
  const Nv2aState& s = nv2a_state();
  // The lines below read three indices and three outputs, hence the minimum of 3. A trace is taken
  // when the batch count is a multiple of 20000, so the budget is spread over a long run instead
  // of being used up at the start.
  if (n < 3 || dg.vsh_trace_left <= 0 || sw_stats().program_batches % 20000 != 0) return;
  --dg.vsh_trace_left;
  std::fprintf(stderr, "[VTRACE] prim %u n %u idx %u %u %u\n", s.draw_primitive, n,
               s.draw_indices[0], s.draw_indices[1], s.draw_indices[2]);
  for (uint32_t i = 0; i < 16; ++i) {
    const Nv2aVertexArray& a = s.vertex_arrays[i];
    if (a.size == 0) continue;
    float v[4];
    vertex_attr_fetch(a, s.draw_indices[0], v);
    std::fprintf(stderr, "[VTRACE]   v%u off %08X type %u size %u stride %u = %g %g %g %g\n", i,
                 a.offset, a.type, a.size, a.stride, v[0], v[1], v[2], v[3]);
  }
  for (uint32_t c : {58u, 59u, 96u, 97u, 112u, 113u, 114u, 115u}) {
    const float* k = vsh_constant_ptr(c);
    std::fprintf(stderr, "[VTRACE]   c[%u] %g %g %g %g%c", c, k[0], k[1], k[2], k[3], '\n');
  }
  for (uint32_t i = 0; i < 3; ++i)
    std::fprintf(stderr, "[VTRACE]   out%u pos %g %g %g %g\n", i, out[i][0], out[i][1], out[i][2],
                 out[i][3]);
}

// ---- spike detector ----------------------------------------------------------------------------

namespace {

// This program is still counted and its worst ratio kept, but it raises no hits or reports.
constexpr uint64_t kSpikeExcepted = 0x1A570199159C1CFAull;
constexpr uint32_t kSpikeMaxVertices = 8000;

struct SpikeProgram {
  uint64_t id;
  uint32_t batches, max_vertices;
  float worst_ratio, worst_edge;
};
// The constants last used by a program at one vertex count. count is 0 after the first batch and
// rises with each further one.
struct SpikeHistory {
  bool used;
  uint64_t id;
  uint32_t vertex_count, count;
  float constants[192][4];
};

// The detector's working state, allocated at first use. pending and armed carry the two-step dump
// sequence from one batch to the next; stopped ends the detector for good.
struct SpikeState {
  uint32_t reports = 0, batches = 0, moved = 0, moved_lines = 0, dumps = 0;
  bool pending = false, armed = false, stopped = false;
  SpikeProgram programs[32] = {};
  uint32_t program_count = 0;
  SpikeHistory history[16] = {};
  uint32_t history_next = 0;
  std::vector<float> positions;  // 8,001 x 4
  std::vector<float> inputs;     // 8,001 x 16 x 4
};

// Needs diag().spike to exist; callers check or create it first. Returns null for a pair not held
// in the ring.
SpikeHistory* spike_history(uint64_t id, uint32_t vertex_count) {
  SwDiagState& dg = diag();
  for (SpikeHistory& h : dg.spike->history)
    if (h.used && h.id == id && h.vertex_count == vertex_count) return &h;
  return nullptr;
}

float edge(const float* p, const float* q) { return std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]); }

}  // namespace

std::string gpu_dump_path(const char* file_name) {
  const char* folder = env_text(EnvSwitch::kGpuDumpDir);
  // Unset and empty both mean the current folder, and the check also guarantees that back() below
  // has a character to read.
  if (!folder || !*folder) return file_name;
  std::string path = folder;
  const char last = path.back();
  if (last != '/' && last != '\\') path += '/';
  return path + file_name;
}

void spike_dump(uint64_t program, uint32_t vertex_count, const char* kind, uint32_t vertex,
                const float (*inputs)[4], uint32_t input_count) {
  char name[64];
  SpikeState* spike = diag().spike;
  // The number is the count of dumps so far, which the caller raises afterwards. A hit and its
  // later dump thus get different numbers, such as spk0_hit.txt and spk1_after.txt.
  std::snprintf(name, sizeof name, "spk%d_%s.txt", static_cast<int>(spike ? spike->dumps : 0), kind);
  const std::string path = gpu_dump_path(name);
  const char* folder = env_text(EnvSwitch::kGpuDumpDir);
  if (!dump_path_fits(path, diag().spike_dump_refused, "[spike] RECOMP_GPU_DUMP_DIR",
                      folder ? folder : "",
                      "a spike dump's path there passes 259 characters; the spike dumps are not "
                      "written"))
    return;
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "prog %016llX nverts %u vertex %u\n", static_cast<unsigned long long>(program),
               vertex_count, vertex);
  if (inputs)
    for (uint32_t i = 0; i < input_count; ++i)
      std::fprintf(f, "in%d %g %g %g %g\n", static_cast<int>(i), inputs[i][0], inputs[i][1],
                   inputs[i][2], inputs[i][3]);
  // The history still holds the previous batch of this pair, because spike_check stores the new
  // constants as its last step. Constants that differ bit for bit get a "was" part; with no
  // history none do.
  const SpikeHistory* h = spike ? spike_history(program, vertex_count) : nullptr;
  for (uint32_t c = 0; c < 192; ++c) {
    const float* k = vsh_constant_ptr(c);
    std::fprintf(f, "c%d %g %g %g %g", static_cast<int>(c), k[0], k[1], k[2], k[3]);
    if (h && std::memcmp(h->constants[c], k, 16) != 0)
      std::fprintf(f, " | was %g %g %g %g", h->constants[c][0], h->constants[c][1],
                   h->constants[c][2], h->constants[c][3]);
    std::fprintf(f, "\n");
  }
  const VshProgramInfo& info = vsh_program_info();
  // A negative first slot means there are no instructions to list.
  if (info.first >= 0)
    for (uint32_t i = 0; i < info.count; ++i) {
      const uint32_t* w = vsh_slot_words(static_cast<uint32_t>(info.first) + i);
      if (!w) break;
      std::fprintf(f, "ins%d %08X %08X %08X %08X\n", static_cast<int>(i), w[0], w[1], w[2], w[3]);
    }
  std::fclose(f);
}

void spike_check(const float* vertices, const uint32_t* indices, uint32_t index_count,
                 uint32_t first, uint32_t vertex_count, uint32_t input_mask,
                 uint32_t attribute_count, const float (*defaults)[4], uint64_t program) {
  if (!gpu_device().config.spike) return;
  SpikeState*& spike = diag().spike;
  if (!spike) spike = new SpikeState();
  SpikeState& sp = *spike;
  // These limits also keep vertex_count within the buffers sized below. A batch turned away here
  // does not move the dump sequence forward either.
  if (sp.stopped || sp.reports >= 60 || vertex_count < 30 || vertex_count > kSpikeMaxVertices ||
      index_count < 30)
    return;
  // Allocated once for the largest batch accepted and reused. The inputs take 8,001 x 64 floats,
  // about 2 MB.
  if (sp.positions.empty()) {
    sp.positions.assign((kSpikeMaxVertices + 1) * 4, 0.0f);
    sp.inputs.assign(size_t{kSpikeMaxVertices + 1} * 16 * 4, 0.0f);
  }
  // The dump sequence: a pending dump is armed at the next batch; an armed one writes the "after"
  // dump at a batch of a program and vertex count seen before.
  if (sp.armed) {
    const SpikeHistory* h = spike_history(program, vertex_count);
    // A nonzero count means the pair has been through at least two earlier batches, so the dump
    // has constants to compare with.
    if (h && h->count != 0) {
      spike_dump(program, vertex_count, "after", 0, nullptr, 0);
      ++sp.dumps;
      sp.armed = false;
    }
  }
  // Comes after the armed test on purpose: the batch right after a hit only arms the dump, and the
  // one after that is the first that can write it.
  if (sp.pending) {
    sp.pending = false;
    sp.armed = true;
  }
  ++sp.batches;
  SpikeProgram* prog = nullptr;
  for (uint32_t i = 0; i < sp.program_count; ++i)
    if (sp.programs[i].id == program) prog = &sp.programs[i];
  // Once 32 programs are known, prog stays null for new ones; they are still checked but have no
  // statistics.
  if (!prog && sp.program_count < 32) {
    prog = &sp.programs[sp.program_count++];
    *prog = SpikeProgram{program, 0, 0, 0.0f, 0.0f};
  }
  if (prog) {
    ++prog->batches;
    if (vertex_count > prog->max_vertices) prog->max_vertices = vertex_count;
  }
  if (sp.batches % 30000 == 0) {
    std::fprintf(stderr, "[spike] %u batches checked, %u moved\n", sp.batches, sp.moved);
    for (uint32_t i = 0; i < sp.program_count; ++i) {
      const SpikeProgram& p = sp.programs[i];
      std::fprintf(stderr, "  prog %016llX batches %u max verts %u worst ratio %.1f (%.0f px)\n",
                   static_cast<unsigned long long>(p.id), p.batches, p.max_vertices,
                   static_cast<double>(p.worst_ratio), static_cast<double>(p.worst_edge));
    }
  }
  // Inputs fetched a second time.
  const Nv2aState& s = nv2a_state();
  // Bytes per vertex, 16 for each four-float column.
  const uint32_t stride = attribute_count * 16;
  uint32_t column = 0;
  // Columns are packed in ascending attribute order, the layout of vertices. attribute_count has
  // to equal the number of bits set in input_mask, or the two would not line up.
  for (uint32_t j = 0; j < 16; ++j) {
    if (!(input_mask & (1u << j))) continue;
    float* col = sp.inputs.data() + 4 * column;
    const Nv2aVertexArray& a = s.vertex_arrays[j];
    for (uint32_t v = 0; v < vertex_count; ++v) {
      float* dst = col + size_t{v} * attribute_count * 4;
      // An array without size or stride supplies no per-vertex data, so its default fills the
      // column.
      if (a.size && a.stride)
        vertex_attr_fetch(a, first + v, dst);
      else
        std::memcpy(dst, defaults[j], 16);
    }
    ++column;
  }
  const size_t floats = size_t{vertex_count} * attribute_count * 4;
  for (size_t i = 0; i < floats; ++i) {
    // Compares bits, not values, so a NaN equals an identical NaN. The first difference ends the
    // loop, and a batch counts as moved once.
    if (std::memcmp(&sp.inputs[i], &vertices[i], 4) == 0) continue;
    ++sp.moved;
    if (sp.moved_lines < 20) {
      ++sp.moved_lines;
      // Slot is the packed column, not the attribute number. With 3 columns a vertex has 12
      // floats, so float 29 is vertex 2, slot 1.
      std::fprintf(stderr, "[spike] vertices moved during fetch: batch of %u, vertex %u slot %u: %g then %g\n",
                   vertex_count, static_cast<uint32_t>(i / (stride / 4)),
                   static_cast<uint32_t>((i % (stride / 4)) / 4), vertices[i], sp.inputs[i]);
    }
    break;
  }
  // Every vertex through the interpreter.
  auto inputs_of = [&](uint32_t v, float in[16][4]) {
    uint32_t k = 0;
    for (uint32_t j = 0; j < 16; ++j) {
      if (input_mask & (1u << j))
        std::memcpy(in[j], vertices + (size_t{v} * attribute_count + k++) * 4, 16);
      else
        std::memcpy(in[j], defaults[j], 16);
    }
  };
  for (uint32_t v = 0; v < vertex_count; ++v) {
    float in[16][4], out[8][4];
    inputs_of(v, in);
    // A failed run leaves zeros, so the vertex has w = 0 and does not count as behind.
    if (!vsh_run(in, out)) std::memset(out, 0, sizeof out);
    std::memcpy(&sp.positions[size_t{v} * 4], out[0], 16);
  }
  const float* pos = sp.positions.data();
  const bool excepted = program == kSpikeExcepted;
  if (!excepted && sp.dumps < 6 && !sp.pending) {
    uint32_t behind = 0, worst = 0;
    float most = 0.0f;
    for (uint32_t v = 0; v < vertex_count; ++v) {
      const float w = pos[v * 4 + 3];
      if (w < 0.0f) {
        ++behind;
        if (w < most) {
          most = w;
          worst = v;
        }
      }
    }
    // Only a small minority behind is suspicious: fewer than one vertex in eight, with the lowest
    // w under -1000. Of 80 vertices 9 may be behind (72 < 80), but 10 are too many.
    if (behind > 0 && behind * 8 < vertex_count && most < -1000.0f) {
      std::fprintf(stderr, "[spike] behind: prog %016llX batch %u verts, %u behind, vertex %u w %.1f\n",
                   static_cast<unsigned long long>(program), vertex_count, behind, worst,
                   static_cast<double>(most));
      float in[16][4];
      inputs_of(worst, in);
      spike_dump(program, vertex_count, "hit", worst, in, 16);
      ++sp.dumps;
      sp.pending = true;
    }
  }
  const uint32_t triangles = index_count / 3;
  // The average takes just the first edge of each triangle as its yardstick for the batch.
  float sum = 0.0f;
  for (uint32_t t = 0; t < triangles; ++t)
    sum += edge(pos + indices[3 * t] * 4, pos + indices[3 * t + 1] * 4);
  const float average = triangles ? sum / static_cast<float>(triangles) : 0.0f;
  for (uint32_t t = 0; t < triangles && !sp.stopped; ++t) {
    const uint32_t ia = indices[3 * t], ib = indices[3 * t + 1], ic = indices[3 * t + 2];
    if (ia >= vertex_count || ib >= vertex_count || ic >= vertex_count) continue;
    const float *a = pos + ia * 4, *b = pos + ib * 4, *c = pos + ic * 4;
    const float e_ab = edge(a, b), e_bc = edge(b, c), e_ca = edge(c, a);
    const float longest = std::fmax(e_ab, std::fmax(e_bc, e_ca));
    // Kept for the periodic summary, before the report filter, so it also covers triangles that
    // are not reported. The lower bound avoids dividing by an average near zero.
    if (prog && average > 0.01f && longest / average > prog->worst_ratio) {
      prog->worst_ratio = longest / average;
      prog->worst_edge = longest;
    }
    auto on_screen = [](const float* p) { return p[0] > -20 && p[0] < 1300 && p[1] > -20 && p[1] < 980; };
    // The negated comparisons make a NaN fail the filter. The longest edge must pass both 120 and
    // 8 times the average: at an average of 12, an edge of 130 qualifies (over 96), but at an
    // average of 20 it does not (under 160). Triangles with a collapsed edge or a corner well off
    // screen are skipped.
    if (excepted || !(average < 80.0f) || !(longest > 120.0f) || !(longest > 8.0f * average) ||
        !(e_ab > 0.01f && e_bc > 0.01f && e_ca > 0.01f) || !on_screen(a) || !on_screen(b) ||
        !on_screen(c))
      continue;
    // The far vertex is the one off the shortest edge.
    uint32_t far = ic, o1 = ia, o2 = ib;
    // With edges ab 5, bc 200 and ca 198, ab is shortest and c stays the far vertex; if bc were
    // shortest it would be a.
    if (e_bc <= e_ab && e_bc <= e_ca) far = ia, o1 = ib, o2 = ic;
    else if (e_ca <= e_ab && e_ca <= e_bc) far = ib, o1 = ic, o2 = ia;
    const float* f = pos + far * 4;
    std::fprintf(stderr,
                 "[spike] prog %016llX batch %u verts tri %u/%u avg edge %.1f long %.1f: fv vertex "
                 "%u (guest %u) at %.1f %.1f %.1f w %.5f; others %.1f %.1f, %.1f %.1f\n",
                 static_cast<unsigned long long>(program), vertex_count, t, triangles,
                 static_cast<double>(average), static_cast<double>(longest), far, first + far,
                 static_cast<double>(f[0]), static_cast<double>(f[1]), static_cast<double>(f[2]),
                 static_cast<double>(f[3]), static_cast<double>(pos[o1 * 4]),
                 static_cast<double>(pos[o1 * 4 + 1]), static_cast<double>(pos[o2 * 4]),
                 static_cast<double>(pos[o2 * 4 + 1]));
    float in[16][4];
    inputs_of(far, in);
    for (uint32_t i = 0; i < 16; ++i)
      std::fprintf(stderr, "  in%u %g %g %g %g\n", i, in[i][0], in[i][1], in[i][2], in[i][3]);
    // While a hit is pending, further hits are printed but not dumped.
    if (sp.dumps < 6 && !sp.pending) {
      spike_dump(program, vertex_count, "hit", far, in, 16);
      ++sp.dumps;
      sp.pending = true;
    }
    // The 60th report ends this loop and turns away later batches at the top.
    if (++sp.reports >= 60) sp.stopped = true;
  }
  // The history of constants per (program, vertex count).
  SpikeHistory* h = spike_history(program, vertex_count);
  if (h) {
    ++h->count;
  } else {
    // The ring replaces the entry made longest ago, even if it was used recently; a pair that
    // returns after that starts again at count 0.
    h = &sp.history[sp.history_next];
    sp.history_next = (sp.history_next + 1) % 16;
    h->used = true;
    h->id = program;
    h->vertex_count = vertex_count;
    h->count = 0;
  }
  // Has to stay after the dumps above, which compare the current constants with the previous ones.
  for (uint32_t c = 0; c < 192; ++c) std::memcpy(h->constants[c], vsh_constant_ptr(c), 16);
}

SwDiagState* sw_diag_state_make(const GpuConfig& config) {
  auto* d = new SwDiagState;
  const int64_t v = config.vsh_trace;
  // Clamps to 0 to 1,000,000 so that the 64-bit setting fits an int; negative values turn the
  // trace off.
  d->vsh_trace_left = v > 0 ? static_cast<int>(v < 1000000 ? v : 1000000) : 0;
  return d;
}

// Accepts null. It stands below the definition of SpikeState because the delete needs the complete
// type to release its vectors.
void sw_diag_state_free(SwDiagState* d) {
  if (d == nullptr) return;
  delete d->spike;
  delete d;
}
