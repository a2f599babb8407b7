/*
 * Turns the front end's state and the software renderer's counters into stderr text and numbered
 * BMP files, and changes nothing the guest can see. Hooks called per method, per draw and per flip
 * print either a one-frame trace or a limited number of verbose lines, while a separate report
 * prints running totals, guest memory probes and the unhandled methods. What must last between
 * calls sits in one state object owned by the device, so the hooks need a current device whose
 * state has been made. The trace and the per-flip dump can be switched while the program runs,
 * because the existence of a file is what turns them on.
 */
#include "runtime/gpu/nv2a_diag.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/env_switches.h"
#include "runtime/core/memory_layout.h"
#include "runtime/gpu/bmp_header.h"
#include "runtime/gpu/dump_path.h"
#include "runtime/gpu/flip_pacing.h"
#include "runtime/gpu/gpu_device_record.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/gpu_os.h"
#include "runtime/gpu/gpu_words.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/gpu/nv2a_exec.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/software/pipeline.h"
#include "runtime/gpu/software/sw_diag.h"
#include "runtime/gpu/software/sw_render.h"
#include "runtime/gpu/software/vertex.h"
#include "runtime/gpu/vsh.h"

// The diagnostics' part of the device: the device thread's alone.
struct Nv2aDiagState {
  int trace_state = 0;  // 0 idle, 2 tracing, 3 waiting
  // Advances before the dump's path is checked or its file opened, so a dump that fails there
  // leaves a gap in the numbers.
  uint32_t dump_counter = 0;
  bool dumped_once = false;
  bool dump_refused = false;  // a dump's path passed the system's limit, which was said once
  // The decision taken at the latest flip stall; the report skips its own dump while this is true,
  // so the same picture is not written twice.
  bool dump_at_last_flip = false;
  // False until the first report, which has no earlier time and flip count to compute a rate from.
  bool have_report_time = false;
  uint64_t report_ms = 0;
  uint32_t report_flips = 0;
  bool quad_done = false;
  // One count per entry of kMethods in nv2a_diag_method; both arrays must keep the same length and
  // order.
  uint32_t verbose_method_counts[7] = {};
  uint32_t verbose_flips = 0, verbose_draws = 0;
  // The renderer's running totals as the previous draw left them; the next draw subtracts them to
  // find its own share.
  uint32_t tris_at_last_draw = 0;
  uint64_t pixels_at_last_draw = 0;
};

Nv2aDiagState* nv2a_diag_state_make(const GpuConfig&) { return new Nv2aDiagState; }
void nv2a_diag_state_free(Nv2aDiagState* s) { delete s; }

namespace {

// There is no null check: the state must exist before a hook or report runs.
Nv2aDiagState& diag() { return *gpu_device().diag; }

bool verbose() { return gpu_device().config.exec_verbose; }
// The pointer refers to the config's own string, so it is good only as long as that string is
// neither changed nor destroyed. Null means that no trace was asked for.
const char* trace_file() {
  const std::string& file = gpu_device().config.frame_trace;
  return file.empty() ? nullptr : file.c_str();
}
// "1" dumps at every flip. Any other non-empty value is a path looked up anew on each call, so
// creating or deleting that file starts or stops the dumps during a run.
bool dump_at_flip() {
  const std::string& flips = gpu_device().config.fb_dump_flips;
  if (flips.empty()) return false;
  return flips == "1" || gpu_file_exists(flips.c_str());
}

bool tracing() { return diag().trace_state == 2; }

// The texture coordinates of the first n indices of the draw, as the draw pipeline fetches them.
void uv_lines(uint32_t n) {
  const Nv2aState& s = nv2a_state();
  for (uint32_t k = 0; k < s.draw_index_count && k < n; ++k) {
    float u, v;
    // An index whose coordinates cannot be fetched prints no line, so fewer than n lines may
    // appear.
    if (texcoord0_texels(s.draw_indices[k], &u, &v))
      std::fprintf(stderr, "  [GPU]   uv[%u] = %.3f %.3f\n", s.draw_indices[k], u, v);
  }
}

// The software renderer's counters.
void sw_summary() {
  const Nv2aState& s = nv2a_state();
  const SwStats& w = sw_stats();
  std::fprintf(stderr, "[GPU] brightest pixel written 0x%08X\n", w.brightest);
  std::fprintf(stderr,
               "[GPU] %llu pixels written; draw surface 0x%08X -> 0x%08X, clear surface 0x%08X "
               "-> 0x%08X\n",
               static_cast<unsigned long long>(w.pixels_stored), s.draw_surface.address,
               nv2a_dma_to_guest(s.draw_surface.address), s.surface_color_offset,
               nv2a_dma_to_guest(s.surface_color_offset));
  std::fprintf(stderr,
               "[GPU] rasterised %u triangles; %u batches skipped as not screen-space, %u "
               "triangles fully off-surface\n",
               w.triangles_rasterised, w.batches_not_screen_space, w.triangles_off_surface);
  std::fprintf(stderr,
               "[GPU] vertex programs: %u batches, %u vertices; %u triangles dropped behind the "
               "eye\n",
               w.program_batches, w.program_vertices, w.tri_behind_eye);
  // Each row holds a batch count and then a vertex count; reasons that never occurred are left
  // out.
  for (int r = 0; r < 8; ++r)
    if (w.cpu_transform_reasons[r][0] != 0)
      std::fprintf(stderr, "[GPU] CPU-transformed (%s): %u batches, %u vertices\n",
                   kCpuTransformReasonNames[r], w.cpu_transform_reasons[r][0],
                   w.cpu_transform_reasons[r][1]);
  if (w.ffp_batches != 0)
    std::fprintf(stderr, "[GPU] fixed-function transform: %u batches\n", w.ffp_batches);
  std::fprintf(stderr,
               "[GPU]   of the rest: %u degenerate/NaN, %u off-surface, %u drawn; pixels %llu "
               "written, %llu depth-failed; x %.0f..%.0f y %.0f..%.0f z %g..%g\n",
               w.tri_degenerate, w.tri_off_surface, w.tri_drawn,
               static_cast<unsigned long long>(w.pixels_written),
               static_cast<unsigned long long>(w.pixels_depth_failed), w.x_min, w.x_max, w.y_min,
               w.y_max, w.z_min, w.z_max);
  std::fprintf(stderr, "[GPU]   blend pairs (src/dst):");
  // A pair holds the source factor in the upper 16 bits and the destination factor in the lower:
  // 0x03020303 prints as 302/303.
  for (uint32_t i = 0; i < w.blend_pair_count; ++i)
    std::fprintf(stderr, " %X/%X", w.blend_pairs[i] >> 16, w.blend_pairs[i] & 0xFFFF);
  std::fprintf(stderr, "\n[GPU]   program attribute formats (slot:type/size):");
  // The slot starts at bit 8, the size is in bits 4 to 7 and the type in bits 0 to 3, so 0x342
  // prints as v3:2/4.
  for (uint32_t i = 0; i < w.attr_format_count; ++i)
    std::fprintf(stderr, " v%u:%u/%u", w.attr_formats[i] >> 8, w.attr_formats[i] & 0xF,
                 (w.attr_formats[i] >> 4) & 0xF);
  std::fprintf(stderr,
               "\n[GPU] batches: %u textured, %u with no texcoords, %u with texcoords but no "
               "usable stage\n",
               w.batches_textured, w.batches_no_texcoords, w.batches_no_usable_stage);
  tex_use_report();
}

// Reads a guest word only where guest memory exists (RAM below 64 MB).
bool peek_word(uint32_t a, uint32_t* out) {
  // The sum is taken in 64 bits so that an address near the top cannot wrap: 0xFFFFFFFE + 4 stays
  // above the RAM size instead of becoming 2.
  if (!mem_guest_base() || uint64_t{a} + 4 > mem_ram_size()) return false;
  *out = gpu_read32(a);
  return true;
}

// Takes three consecutive words of 0xFFC00000, one bit pattern of a quiet NaN, as the start of a
// matrix. NaNs with other bits are not found, so an empty result speaks only for this pattern.
void find_nan_matrices() {
  std::fprintf(stderr, "[GPU] searching guest RAM for NaN matrices...\n");
  if (!mem_guest_base()) return;
  const uint32_t end = static_cast<uint32_t>(mem_ram_size());
  uint32_t hits = 0;
  // The loop has no step of its own because the body advances by a different amount after a hit.
  // The bound covers the three words compared, and ten hits end the search.
  for (uint32_t a = 0x1000; a + 12 <= end && hits < 10;) {
    if (gpu_read32(a) == 0xFFC00000 && gpu_read32(a + 4) == 0xFFC00000 &&
        gpu_read32(a + 8) == 0xFFC00000) {
      ++hits;
      std::fprintf(stderr, "  [GPU]   0x%08X:", a);
      // The test for a hit needs 12 bytes but the line shows up to 64, so each word is checked
      // against the end of RAM again.
      for (uint32_t k = 0; k < 16 && a + 4 * k + 4 <= end; ++k)
        std::fprintf(stderr, " %08X", gpu_read32(a + 4 * k));
      std::fprintf(stderr, "\n");
      // Skips the 16 words just printed; otherwise a matrix full of NaNs would be reported again
      // from its second word and use up the ten hits.
      a += 64;
    } else {
      a += 4;
    }
  }
  if (hits == 0)
    std::fprintf(stderr,
                 "  [GPU]   none in RAM -- the NaNs are computed into registers, not stored\n");
}

// Looks for eight-word windows that hold both 640.0f (0x44200000) and 480.0f (0x43F00000), in
// either order and at any distance within the window.
void find_quad_constants() {
  std::fprintf(stderr, "[GPU] searching guest RAM for 640.0f/480.0f pairs...\n");
  if (!mem_guest_base()) return;
  const uint32_t end = static_cast<uint32_t>(mem_ram_size());
  uint32_t hits = 0;
  // The bound leaves room for the whole 32-byte window, so the reads below need no check of their
  // own.
  for (uint32_t a = 0x1000; a + 32 <= end && hits < 12; a += 4) {
    const uint32_t first = gpu_read32(a);
    // A window must begin with one of the two values, so a lone pair is reported once, at its
    // first member, and not from every address shortly before it.
    if (first != 0x44200000 && first != 0x43F00000) continue;
    bool w640 = false, h480 = false;
    for (uint32_t k = 0; k < 8; ++k) {
      const uint32_t w = gpu_read32(a + 4 * k);
      w640 = w640 || w == 0x44200000;
      h480 = h480 || w == 0x43F00000;
    }
    if (!w640 || !h480) continue;
    ++hits;
    std::fprintf(stderr, "  [GPU]   0x%08X:", a);
    for (uint32_t k = 0; k < 8; ++k) std::fprintf(stderr, " %08X", gpu_read32(a + 4 * k));
    std::fprintf(stderr, "\n");
  }
  if (hits == 0)
    std::fprintf(stderr, "  [GPU]   none found -- the quad is not in RAM in that form\n");
}

// Sorts the table itself by falling count, not a copy, so the lookup index has to be rebuilt
// before the next method is counted.
void unhandled_report() {
  Nv2aState& s = nv2a_state();
  const uint32_t n = s.unhandled_entries;
  for (uint32_t i = 0; i < n; ++i) {
    // Selection sort: the largest remaining count is swapped into place i. Entries with equal
    // counts may change their order.
    uint32_t best = i;
    for (uint32_t j = i + 1; j < n; ++j)
      if (s.unhandled_methods[j].count > s.unhandled_methods[best].count) best = j;
    if (best != i) std::swap(s.unhandled_methods[i], s.unhandled_methods[best]);
  }
  // The sort moved entries, so the old index would lead to the wrong ones. It stores the position
  // plus one, which leaves 0 for "no entry": method 0x0304 at position 0 sets element 0xC1 to 1.
  std::memset(s.unhandled_index, 0, sizeof s.unhandled_index);
  for (uint32_t i = 0; i < n; ++i)
    s.unhandled_index[(s.unhandled_methods[i].method >> 2) & 0x7FF] = static_cast<uint16_t>(i + 1);
  // Only the number of lines is limited to ten; the sort and the index above cover all entries.
  const uint32_t shown = gpu_device().config.unhandled_all ? n : (n < 10 ? n : 10);
  for (uint32_t i = 0; i < shown; ++i) {
    const Nv2aUnhandled& u = s.unhandled_methods[i];
    std::fprintf(stderr, "  [GPU]   0x%04X x%-8u last=0x%08X (%.4f)\n", u.method, u.count, u.last,
                 word_as_float(u.last));
  }
}

}  // namespace

int frame_trace_active() { return tracing() ? 1 : 0; }

// Makes at most one state change per call, so the calls must come once per frame boundary. The
// first call that finds the file starts the trace, the next one ends it whether or not the file is
// still there, and a new trace needs a later call that sees the file gone. One file therefore
// gives one frame, however long it stays.
void frame_trace_step() {
  Nv2aDiagState& dg = diag();
  const char* file = trace_file();
  if (!file) return;
  if (dg.trace_state == 0) {
    if (gpu_file_exists(file)) {
      dg.trace_state = 2;
      std::fprintf(stderr, "[FTRACE] frame begins (flip %u)\n", nv2a_state().flip_count);
    }
  } else if (dg.trace_state == 2) {
    dg.trace_state = 3;
    std::fprintf(stderr, "[FTRACE] end of frame\n");
  } else if (!gpu_file_exists(file)) {
    dg.trace_state = 0;
  }
}

void nv2a_diag_method(uint32_t sub, uint32_t m, uint32_t v) {
  GpuDevice& g = gpu_device();
  Nv2aDiagState& dg = *g.diag;
  if (g.config.exec_verbose) {
    static constexpr uint32_t kMethods[7] = {0x200, 0x204, 0x208, 0x20C, 0x210, 0x1D90, 0x1D94};
    // Each listed method is printed for its first four uses only, counted over the life of the
    // device's diagnostic state and not per frame.
    for (uint32_t i = 0; i < 7; ++i)
      if (kMethods[i] == m && dg.verbose_method_counts[i] < 4) {
        ++dg.verbose_method_counts[i];
        std::fprintf(stderr, "  [GPU] subch %u method 0x%04X param 0x%08X\n", sub, m, v);
      }
  }
  // Two method ranges are left out of the raw trace, 0x0B00 to 0x0BFF and 0x1800 to 0x19FF; a gap
  // in the trace there does not mean the title sent nothing.
  if (dg.trace_state == 2 && g.config.trace_methods && !(m >= 0x1800 && m <= 0x19FF) &&
      !(m >= 0x0B00 && m <= 0x0BFF))
    std::fprintf(stderr, "[FTRACE]   m %u:%04X = %08X%c", sub, m, v, '\n');
}

void nv2a_diag_trace_method(uint32_t m, uint32_t v) {
  if (!tracing()) return;
  const Nv2aState& s = nv2a_state();
  if (m == 0x120) std::fprintf(stderr, "[FTRACE] P_READ %u%c", v, '\n');
  if (m == 0x124) std::fprintf(stderr, "[FTRACE] P_WRITE %u%c", v, '\n');
  if (m == 0x210) std::fprintf(stderr, "[FTRACE] color offset -> %08X%c", v, '\n');
  // The parameter alone does not tell what is cleared, so the surface, clip size and colour are
  // added from the state as it stands at this call.
  if (m == 0x1D94)
    std::fprintf(stderr, "[FTRACE] clear %X surf %08X %ux%u colour %08X%c", v,
                 s.surface_color_offset, s.clip_w, s.clip_h, s.clear_color, '\n');
}

void nv2a_diag_draw() {
  Nv2aDiagState& dg = diag();
  const Nv2aState& s = nv2a_state();
  const Nv2aTextureStage& t0 = s.texture_stages[0];
  // What this draw added to the software renderer's counters.
  const SwStats& sw = sw_stats();
  // Taken on every draw, even with all output off, so that the first draw of a trace shows its own
  // work and not everything since the start: 100 triangles before and 112 now give 12.
  const uint32_t tris = sw.triangles_rasterised - dg.tris_at_last_draw;
  const uint64_t pixels = sw.pixels_stored - dg.pixels_at_last_draw;
  dg.tris_at_last_draw = sw.triangles_rasterised;
  dg.pixels_at_last_draw = sw.pixels_stored;
  if (tracing()) {
    std::fprintf(stderr,
                 "[FTRACE] %s prim %u n %u surf %08X %ux%u+%u+%u pitch %u | tex %s %08X %ux%u fmt "
                 "%02X | blend %u %X/%X eq %X | z test %u func %X mask %u | tris %u px %llu\n",
                 (s.transform_mode & 3) == 2 ? "PRG" : "FIX", s.draw_primitive, s.draw_index_count,
                 s.surface_color_offset, s.clip_w, s.clip_h, s.clip_x, s.clip_y, s.surface_pitch,
                 t0.usable ? "on" : "off", t0.address, t0.width, t0.height, t0.format,
                 s.blend_enable, s.blend_sfactor, s.blend_dfactor, s.blend_equation,
                 s.depth_test_enable, s.depth_func, s.depth_mask, tris,
                 static_cast<unsigned long long>(pixels));
    float last[3][4];
    // The positions are asked for only when the low two mode bits are 2, the same test that prints
    // PRG above.
    if ((s.transform_mode & 3) == 2 && sw_last_positions(last))
      std::fprintf(stderr, "[FTRACE]     v0 %g %g %g %g  v1 %g %g  v2 %g %g%c", last[0][0],
                   last[0][1], last[0][2], last[0][3], last[1][0], last[1][1], last[2][0],
                   last[2][1], '\n');
    if (s.combiner_control_set) {
      const uint32_t* c = s.combiners;
      std::fprintf(stderr, "[FTRACE]     rc stages %u ctl %08X prog %05X fin %08X %08X",
                   c[52] & 0xFF, c[52], c[53], c[48], c[49]);
      // Word 53 holds five bits per texture stage, and a stage whose bits are all zero is skipped.
      // With 0x00021, stages 0 and 1 both have the value 1, so t0 and t1 are printed.
      for (int t = 0; t < 4; ++t)
        if ((c[53] >> (5 * t)) & 0x1F) {
          const Nv2aTextureStage& st = s.texture_stages[t];
          std::fprintf(stderr, " | t%d %08X %ux%u fmt %02X%s", t, st.address, st.width, st.height,
                       st.format, st.usable ? "" : " (invalid)");
        }
      std::fprintf(stderr, "\n");
      // The stage count comes from the title's register and is capped at 8, because the words lie
      // in blocks of eight: for i = 8, c[i] would already be the first word of the next block.
      const uint32_t stages = (c[52] & 0xFF) < 8 ? (c[52] & 0xFF) : 8;
      for (uint32_t i = 0; i < stages; ++i)
        std::fprintf(stderr, "[FTRACE]       s%d icw %08X %08X ocw %08X %08X c %08X %08X%c",
                     static_cast<int>(i), c[i], c[8 + i], c[16 + i], c[24 + i], c[32 + i],
                     c[40 + i], '\n');
    }
    if ((s.transform_mode & 3) == 2)
      for (uint32_t i = 112; i <= 115; ++i) {
        const float* k = vsh_constant_ptr(i);
        std::fprintf(stderr, "[FTRACE]     c[%u] %g %g %g %g%c", i, k[0], k[1], k[2], k[3], '\n');
      }
  }
  // Only the first six draws of the device are described, apart from any trace; a draw can be
  // printed by both.
  if (verbose() && dg.verbose_draws < 6) {
    ++dg.verbose_draws;
    const Nv2aVertexArray& a0 = s.vertex_arrays[0];
    std::fprintf(stderr,
                 "  [GPU] prim %u, %u indices, pos attr: off 0x%08X type %u size %u stride %u\n",
                 s.draw_primitive, s.draw_index_count, a0.offset, a0.type, a0.size, a0.stride);
    std::fprintf(stderr,
                 "  [GPU]   tex: off 0x%08X %ux%u pitch %u colour 0x%02X swizzled %d valid %d\n",
                 t0.address, t0.width, t0.height, t0.pitch, t0.format,
                 texture_format_swizzled(t0.format) ? 1 : 0, t0.usable ? 1 : 0);
    uv_lines(3);
    if (s.draw_from_inline) {
      std::fprintf(stderr, "  [GPU]   inline %u dwords:", s.inline_word_count);
      for (uint32_t k = 0; k < s.inline_word_count && k < 16; ++k)
        std::fprintf(stderr, " %08X", s.inline_words[k]);
      std::fprintf(stderr, "\n");
      uv_lines(4);
      std::fprintf(stderr, "  [GPU]   tex: off 0x%08X %ux%u pitch %u colour 0x%02X valid %d\n",
                   t0.address, t0.width, t0.height, t0.pitch, t0.format, t0.usable ? 1 : 0);
    }
    for (uint32_t i = 0; i < 16; ++i) {
      const Nv2aVertexArray& a = s.vertex_arrays[i];
      if (!a.offset || !a.size) continue;
      // A quick sign of whether the array holds data. It also stays 0 when the 64 bytes fail the
      // range check, so "0/64" can mean zeroed memory or an address that was not read.
      uint32_t set = 0;
      if (gpu_guest_range_ok(a.offset, 64))
        for (uint32_t k = 0; k < 64; ++k) set += gpu_guest_ptr(a.offset)[k] != 0;
      std::fprintf(stderr,
                   "  [GPU]   attr%-2u off 0x%08X type %u size %u stride %-3u  %u/64 bytes set\n",
                   i, a.offset, a.type, a.size, a.stride, set);
    }
    // The address is printed before the range check, so a line without bytes means that the range
    // was refused.
    std::fprintf(stderr, "  [GPU]   bytes @0x%08X:", a0.offset);
    if (gpu_guest_range_ok(a0.offset, 32))
      for (uint32_t k = 0; k < 32; ++k) std::fprintf(stderr, " %02X", gpu_guest_ptr(a0.offset)[k]);
    std::fprintf(stderr, "\n  [GPU]   indices:");
    for (uint32_t k = 0; k < s.draw_index_count && k < 8; ++k)
      std::fprintf(stderr, " %u", s.draw_indices[k]);
    std::fprintf(stderr, "\n");
    for (uint32_t k = 0; k < s.draw_index_count && k < 3; ++k) {
      float v[4];
      if (nv2a_fetch_position(s.draw_indices[k], v))
        std::fprintf(stderr, "  [GPU]   v[%u] = %.3f %.3f %.3f %.3f\n", s.draw_indices[k], v[0],
                     v[1], v[2], v[3]);
    }
  }
}

// Shows the surface being presented beside the colour offset now set, since the title may already
// have moved on to another buffer.
void nv2a_diag_flip_stall_trace() {
  if (!tracing()) return;
  const Nv2aState& s = nv2a_state();
  std::fprintf(stderr, "[FTRACE] FLIP_STALL presenting %08X (color now %08X)%c",
               s.draw_surface.address, s.surface_color_offset, '\n');
}

void nv2a_diag_flip_stall_after() {
  Nv2aDiagState& dg = diag();
  // The answer is kept because the switch may be a file that comes and goes; the report must
  // follow the decision made here and not ask again.
  dg.dump_at_last_flip = dump_at_flip();
  if (dg.dump_at_last_flip) fb_dump_bmp();
  if (verbose() && dg.verbose_flips < 8) {
    ++dg.verbose_flips;
    const Nv2aState& s = nv2a_state();
    std::fprintf(stderr, "  [GPU] flip %u: read=%u write=%u\n", s.flip_count, s.flip_read_index,
                 s.flip_write_index);
  }
}

bool fb_dump_flip_mode() { return dump_at_flip(); }

// Writes the current picture as a 24-bit BMP. Each condition that rules a dump out ends it
// quietly, except a path that is too long, which is reported through dump_path_fits.
void fb_dump_bmp() {
  Nv2aDiagState& dg = diag();
  const std::string& dump = gpu_device().config.fb_dump;
  if (dump.empty()) return;
  const Nv2aState& s = nv2a_state();
  uint32_t address, pitch, x, y, w, h, bpp;
  // The surface last drawn to comes first; the surface registers serve only while no draw surface
  // is recorded, as the title may have pointed them elsewhere since.
  if (s.draw_surface.address) {
    const Nv2aDrawSurface& d = s.draw_surface;
    address = d.address, pitch = d.pitch, x = d.x, y = d.y, w = d.width, h = d.height;
    bpp = d.bytes_per_pixel;
  } else {
    address = s.surface_color_offset, pitch = s.surface_pitch, x = s.clip_x, y = s.clip_y;
    w = s.clip_w, h = s.clip_h, bpp = nv2a_surface_bytes_per_pixel();
  }
  // Only 16 and 32-bit pixels can be converted below. A zero height must stop here too, since y +
  // h - 1 could wrap in the range computation.
  if (!w || !h || (bpp != 2 && bpp != 4) || !address) return;
  const uint32_t guest = nv2a_dma_to_guest(address);
  // The rows read lie inside guest memory, or nothing is dumped.
  const uint64_t first = uint64_t{y} * pitch + uint64_t{x} * bpp;
  // One past the last byte read. For 640x480 at the origin with 4 bytes per pixel and a pitch of
  // 2560 it is 479 * 2560 + 2560 = 1228800.
  const uint64_t last = uint64_t{y + h - 1} * pitch + uint64_t{x + w} * bpp;
  // The 64-bit test comes first, so that the narrowing casts after it lose nothing and the guest
  // address cannot wrap round to a range that would pass.
  if (uint64_t{guest} + last > 0xFFFFFFFFu ||
      !gpu_guest_range_ok(guest + static_cast<uint32_t>(first),
                          static_cast<uint32_t>(last - first)))
    return;
  char number[16];
  std::snprintf(number, sizeof number, "%05d.bmp", static_cast<int>(dg.dump_counter++));
  const std::string name = dump + number;
  if (!dump_path_fits(name, dg.dump_refused, "  [GPU] RECOMP_FB_DUMP", dump,
                      "a framebuffer dump's path from that prefix passes 259 characters; the "
                      "framebuffer dumps are not written"))
    return;
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return;
  // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes and 1 of padding,
  // a width of 640 gives 1920 and none.
  const uint32_t pad = (4 - (w * 3) % 4) % 4;
  uint8_t header[54];
  bmp_header(header, w, h, 24, false);
  std::fwrite(header, 1, 54, f);
  const uint8_t zeros[3] = {};
  // BMP rows are stored from the bottom up. The test compares before it decrements, so row y is
  // still written and the loop ends correctly for y = 0, where an unsigned row could never fall
  // below the limit.
  for (uint32_t row = y + h; row-- > y;) {
    const uint8_t* line = gpu_guest_ptr(guest) + uint64_t{row} * pitch + uint64_t{x} * bpp;
    for (uint32_t i = 0; i < w; ++i) {
      uint8_t bgr[3];
      if (bpp == 4) {
        // The low three bytes are already in the file's order of blue, green, red; the fourth is
        // dropped.
        std::memcpy(bgr, line + 4 * i, 3);
      } else {
        uint16_t p;
        std::memcpy(&p, line + 2 * i, 2);
        // Widens 5-6-5 pixels by shifting, with zeros in the low bits, so full white 0xFFFF
        // becomes 248, 252, 248 and not 255.
        bgr[0] = static_cast<uint8_t>((p & 0x1F) << 3);
        // The red bits above the green ones are shifted to bit 8 and higher, and the mask removes
        // them.
        bgr[1] = static_cast<uint8_t>(((p >> 5) << 2) & 0xFF);
        bgr[2] = static_cast<uint8_t>((p >> 11) << 3);
      }
      std::fwrite(bgr, 1, 3, f);
    }
    std::fwrite(zeros, 1, pad, f);
  }
  std::fclose(f);
  if (!dg.dumped_once) {
    dg.dumped_once = true;
    std::fprintf(stderr, "  [GPU] framebuffer dump: %s (%ux%u from 0x%08X %ubpp)\n", name.c_str(),
                 w, h, s.surface_color_offset, bpp);
  }
}

void peek_report() {
  const char* list = gpu_device().config.peek.c_str();
  for (const char* p = list; *p;) {
    const char* end = p;
    const uint32_t a = env_parse_u32(p, &end);
    // No progress means that the entry is not a number, which ends the list: "0x2000,x,0x3000"
    // prints the first word only.
    if (end == p) break;
    uint32_t w;
    // An address outside the range is passed over without a line, and the entries after it are
    // still read.
    if (a >= 0x1000 && a <= 0x3FFFFFF && peek_word(a, &w))
      std::fprintf(stderr, "  [PEEK] 0x%08X = %08X  (%g)\n", a, w, word_as_float(w));
    p = end;
    if (*p != ',') break;
    ++p;
  }
}

// Follows a start address through a list of offsets, reading a pointer and adding the next offset
// at each step. For "0x10000,0x8,0x4", if 0x10000 holds 0x20000 the address becomes 0x20008; if
// that holds 0x30000 it becomes 0x30004, whose word is the final value.
void peek_chain_report() {
  const std::string& chain = gpu_device().config.peek_chain;
  if (chain.empty()) return;
  const char* list = chain.c_str();
  const char* end = list;
  uint32_t a = env_parse_u32(list, &end);
  if (end == list) return;
  std::fprintf(stderr, "  [CHAIN] start 0x%08X\n", a);
  const char* p = end;
  for (int step = 1; *p == ','; ++step) {
    ++p;
    const uint32_t k = env_parse_u32(p, &end);
    if (end == p) break;
    p = end;
    uint32_t w;
    // Checked before each read, as the address came from guest memory and may be anything. A
    // failure returns at once, so no final value is printed for a broken chain.
    if (a < 4096 || uint64_t{a} + 4 > 0x3FFFFFF || !peek_word(a, &w)) {
      std::fprintf(stderr, "  [CHAIN] step %d: 0x%08X is not a guest pointer -- chain ends\n", step,
                   a);
      return;
    }
    a = w + k;
    std::fprintf(stderr, "  [CHAIN] step %d: deref +0x%X -> 0x%08X\n", step, k, a);
  }
  uint32_t w;
  // The last address has not been read by the loop, so it needs its own check; if it fails, the
  // final line is simply missing.
  if (a > 4095 && uint64_t{a} + 4 < 0x4000000 && peek_word(a, &w))
    std::fprintf(stderr, "  [CHAIN] final value at 0x%08X = 0x%08X\n", a, w);
}

void nv2a_report() {
  Nv2aDiagState& dg = diag();
  Nv2aState& s = nv2a_state();
  peek_report();
  peek_chain_report();
  const GpuConfig& config = gpu_device().config;
  if (config.find_nan) find_nan_matrices();
  // Searched once per device, in the first report; the NaN search above runs again in every
  // report.
  if (config.find_quad && !dg.quad_done) {
    dg.quad_done = true;
    find_quad_constants();
  }
  const uint64_t now = gpu_now_ns() / 1000000;
  // The rate covers the time since the previous report: 30 more flips after 500 ms print 60.00
  // fps. Requiring a later time also keeps the division from a zero interval when two reports fall
  // in the same millisecond.
  if (dg.have_report_time && now > dg.report_ms)
    std::fprintf(stderr, "[GPU] %.2f fps (%u flips)%c",
                 static_cast<double>(s.flip_count - dg.report_flips) * 1000.0 /
                     static_cast<double>(now - dg.report_ms),
                 s.flip_count, '\n');
  // Updated after the rate is printed, or the interval and the flip difference would both be zero.
  dg.have_report_time = true;
  dg.report_ms = now;
  dg.report_flips = s.flip_count;
  if (flip_pacing_mode() != 0) flip_hold_report();
  std::fprintf(
      stderr,
      "[GPU] surface 0x%08X pitch %u clip %ux%u+%u+%u clears %u | %u unhandled methods (%d "
      "distinct)\n",
      s.surface_color_offset, s.surface_pitch, s.clip_w, s.clip_h, s.clip_x, s.clip_y,
      s.clear_count, s.unhandled_count, static_cast<int>(s.unhandled_entries));
  std::fprintf(stderr,
               "[GPU] draws %u (%u with coordinates), %u indices; x %.1f..%.1f  y %.1f..%.1f\n",
               s.draw_count, s.draws_with_coordinates, s.index_total, s.draw_x_min, s.draw_x_max,
               s.draw_y_min, s.draw_y_max);
  // Covers runs without per-flip dumps, where the report is what writes the picture.
  if (!dg.dump_at_last_flip) fb_dump_bmp();
  sw_summary();
  // Prints only the words marked as set; element i belongs to method 0x1B00 + 4 * i, so element 3
  // is shown as 0x1B0C.
  if (config.tex_state)
    for (uint32_t i = 0; i < 16; ++i)
      if (s.texture0_shadow_set[i])
        std::fprintf(stderr, "  [TEX] 0x%04X = 0x%08X\n", 0x1B00 + 4 * i, s.texture0_shadow[i]);
  unhandled_report();
}
