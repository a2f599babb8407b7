/*
 * Executes decoded NV2A methods on the device thread: each (subchannel, method, value) triple goes
 * through nv2a_method_execute, which updates the shared Nv2aState or starts an action such as a
 * clear, draw, flip or report. State methods store their value for later; a draw gathers indices,
 * inline words or immediate vertices between a nonzero and a zero write of method 0x17FC, and the
 * zero write draws them. Clears go to the registered backend, or else are written straight into
 * guest memory once the surface guard has accepted the range. Methods that no handler takes are
 * counted for the diagnostics report.
 */
#include "runtime/gpu/nv2a_exec.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/env_switches.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/xbe.h"
#include "runtime/gpu/flip_pacing.h"
#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/gpu_device_record.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/gpu_words.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/gpu/nv2a_diag.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/pb_walker.h"
#include "runtime/gpu/software/raster.h"
#include "runtime/gpu/software/sw_render.h"
#include "runtime/gpu/vsh.h"
#include "runtime/kernel/console.h"

// The executor's part of the device: the device thread's alone.
struct Nv2aExecState {
  bool raster_test = false;  // a self-test triangle after every clear
  // Limits the long refusal message of surface_guard_report to one per device; the refusals
  // themselves go on.
  bool guard_reported = false;
  bool raster_test_logged = false;
  // The first eight distinct clear colours, kept so that nv2a_clear logs each of them once.
  uint32_t clear_colors[8] = {};
  uint32_t clear_color_count = 0;
  // Shared by every kind of bad range, so 16 bad textures also silence later semaphore and report
  // lines.
  uint32_t bad_address_lines = 0;
};

// The caller owns the result and releases it with nv2a_exec_state_free.
Nv2aExecState* nv2a_exec_state_make(const GpuConfig& config) {
  auto* e = new Nv2aExecState;
  e->raster_test = config.raster_test;
  return e;
}

void nv2a_exec_state_free(Nv2aExecState* s) { delete s; }

namespace {

// Wired by the draw pipeline at start-up, before the device exists.
void (*s_draw_pipeline)() = nullptr;
// Null until registered, in which case nv2a_fetch_position uses own_fetch. A fetch fills four
// floats and returns false when it cannot supply the vertex.
bool (*s_vertex_fetch)(uint32_t index, float out[4]) = nullptr;

// Dereferences the current device's record, so it may be called only while a device exists.
Nv2aExecState& exec() { return *gpu_device().exec; }

uint32_t row_factor(const Nv2aState& s) { return s.aa_scale_y > 1.5f ? 2 : 1; }

// A guest range the title's methods named that lies outside guest memory: reported (a few times)
// and skipped.
void report_bad_range(const char* what, uint32_t address, uint64_t size) {
  Nv2aExecState& e = exec();
  if (e.bad_address_lines >= 16) return;
  ++e.bad_address_lines;
  std::fprintf(stderr, "  [GPU] %s at 0x%08X (%llu bytes) lies outside guest memory; skipped\n",
               what, address, static_cast<unsigned long long>(size));
}

}  // namespace

// The surface guard's test: refused when [a, a + n) is not inside guest RAM or the contiguous
// window, overlaps the main guest stack, or overlaps the loaded title image.
bool surface_range_refused(uint32_t a, uint32_t n) {
  // An empty range touches nothing, so it is accepted whatever its address.
  if (n == 0) return false;
  if (!gpu_guest_range_ok(a, n)) return true;
  const MemoryLayoutInfo& info = layout_info();
  // The ends are summed in 64 bits: 0xFFFFF000 + 0x2000 would wrap to 0x1000 in 32 bits and miss
  // an overlap. Both tests are half-open, so a surface ending exactly where the stack or image
  // begins is accepted.
  const uint64_t end = uint64_t{a} + n;
  const uint64_t stack_end = uint64_t{info.main_stack_base} + info.main_stack_size;
  if (a < stack_end && end > info.main_stack_base) return true;
  // A zero upper bound means that no image range is recorded, and the image test is then left out.
  return xbe_image_range.hi != 0 && a < xbe_image_range.hi && end > xbe_image_range.lo;
}

// True means that the caller must not write. The answer is worked out afresh for every call; only
// the message is limited to the first refusal.
bool surface_guard_report(uint32_t a, uint32_t n, const char* operation) {
  if (!surface_range_refused(a, n)) return false;
  if (Nv2aExecState& e = exec(); !e.guard_reported) {
    e.guard_reported = true;
    std::fprintf(stderr,
                 "  [GPU] REFUSING to %s surface 0x%08X..0x%08X: that overlaps the loaded image "
                 "(0x%08X..0x%08X), a thread stack, or is outside guest memory.\n  [GPU]   "
                 "SET_SURFACE_COLOR_OFFSET is a DMA-object offset, not a guest VA, and this "
                 "executor treats it as one. Writing here would destroy the title's own code and "
                 "globals.\n",
                 operation, a, static_cast<uint32_t>(uint64_t{a} + n), xbe_image_range.lo,
                 xbe_image_range.hi);
    std::fflush(stderr);
  }
  return true;
}

namespace {

// Runs once, before the first ordinary method is recorded, so that the title's own value replaces
// a default and not the other way round. The shadow entries matter because nv2a_state_snapshot
// reads these methods from the shadow even if the title has never set them.
void apply_defaults(Nv2aState& s) {
  s.defaults_applied = 1;
  s.method_shadow[0x360 >> 2] = 0xFF;
  s.method_shadow[0x364 >> 2] = 0x207;
  s.method_shadow[0x36C >> 2] = 0xFF;
  s.method_shadow[0x370 >> 2] = 0x1E00;
  s.method_shadow[0x374 >> 2] = 0x1E00;
  s.method_shadow[0x378 >> 2] = 0x1E00;
  s.aa_scale_x = s.aa_scale_y = 1.0f;
  s.color_mask = 0x01010101;
  // An attribute that the title never supplies reads as (0, 0, 0, 1) if the record starts zeroed;
  // w must be 1 for a position.
  for (auto& attr : s.current_attr) attr[3] = 1.0f;
  // The bounds start inverted, so the first vertex counted in nv2a_draw sets both the minimum and
  // the maximum.
  s.draw_x_min = s.draw_y_min = 1e30f;
  s.draw_x_max = s.draw_y_max = -1e30f;
}

// Does no bounds check: each caller tests kNv2aIndexCapacity before appending.
void append_index(Nv2aState& s, uint32_t index) { s.draw_indices[s.draw_index_count++] = index; }

// Attribute 0 of a vertex when no pipeline fetch is registered: float arrays only, or the current
// value of a disabled array.
bool own_fetch(uint32_t index, float out[4]) {
  // A size of 0 marks a disabled array. Otherwise the element lies at offset + index * stride, in
  // guest memory or, for an inline draw, as a byte offset into inline_words. Components that the
  // array lacks keep the defaults 0, 0, 0, 1.
  const Nv2aState& s = nv2a_state();
  const Nv2aVertexArray& a = s.vertex_arrays[0];
  if (a.size == 0) {
    std::memcpy(out, s.current_attr[0], 16);
    return true;
  }
  if (a.type != 2) return false;
  const uint64_t at = uint64_t{a.offset} + uint64_t{index} * a.stride;
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  if (s.draw_from_inline) {
    // Inline words are addressed by word: byte 528 is word 132. Words past inline_word_count are
    // left over from earlier draws, so an element reaching beyond it is refused.
    const uint64_t first = at / 4;
    if (first + a.size > s.inline_word_count) return false;
    for (uint32_t k = 0; k < a.size && k < 4; ++k)
      out[k] = word_as_float(s.inline_words[first + k]);
    return true;
  }
  // The 64-bit address is tested before it is narrowed, since a large index times the stride can
  // pass 4 GB and would wrap to an unrelated address.
  if (at > 0xFFFFFFFFu || !gpu_guest_range_ok(static_cast<uint32_t>(at), 4 * a.size)) return false;
  for (uint32_t k = 0; k < a.size && k < 4; ++k)
    out[k] = word_as_float(gpu_read32(static_cast<uint32_t>(at) + 4 * k));
  return true;
}

// Recomputed after every texture method, because address, format, pitch and size arrive separately
// and in no fixed order. A stage stays unusable until all of them are present; a swizzled format
// needs no pitch.
void texture_usable(Nv2aState& s, uint32_t t) {
  Nv2aTextureStage& st = s.texture_stages[t];
  const bool pow2 = texture_format_swizzled(st.format);
  st.usable = st.address != 0 && st.width != 0 && st.height != 0 && (pow2 || st.pitch != 0);
  if (!st.usable) return;
  const uint64_t bytes = texture_level0_bytes(st.width, st.height, st.pitch, st.format, pow2);
  // A size of 0 bytes skips the range test and leaves the stage usable; only a known size that
  // falls outside guest memory disables it.
  if (bytes > 0xFFFFFFFFu ||
      (bytes != 0 && !gpu_guest_range_ok(st.address, static_cast<uint32_t>(bytes)))) {
    report_bad_range("texture", st.address, bytes);
    st.usable = 0;
  }
}

// The element index of a coordinate on the set bits of a swizzle mask.
uint32_t deposit(uint32_t v, uint32_t mask) {
  // Spreads the low bits of v over the set bits of the mask, lowest first. With mask 10101 and v
  // 011 in binary, bit 0 lands on bit 0 and bit 1 on bit 2, giving 00101, or 5.
  uint32_t out = 0;
  for (uint32_t bit = 1; mask; bit <<= 1) {
    // Isolates the lowest set bit of the mask; the subtraction below then removes it, so the loop
    // runs once per set bit.
    const uint32_t low = mask & (~mask + 1);
    if (v & bit) out |= low;
    mask &= mask - 1;
  }
  return out;
}

void swizzle_masks(uint32_t log_w, uint32_t log_h, uint32_t* xmask, uint32_t* ymask) {
  *xmask = *ymask = 0;
  // Hands out index bits alternately to x and y, x first, until the smaller side has run out; the
  // longer side takes the rest. For 8 x 2 texels (logs 3 and 1) x gets bits 0, 2 and 3 (mask 0xD)
  // and y gets bit 1 (mask 0x2). The masks never share a bit, so the two deposited coordinates can
  // simply be added.
  const uint32_t w = 1u << log_w, h = 1u << log_h;
  uint32_t bit = 1;
  for (uint32_t t = 1; t < w || t < h; t <<= 1) {
    if (t < w) {
      *xmask |= bit;
      bit <<= 1;
    }
    if (t < h) {
      *ymask |= bit;
      bit <<= 1;
    }
  }
}

void flip_increment(Nv2aState& s) {
  // With modulo 3 the index runs 0, 1, 2, 0. A modulo of 0, as before the title sets one, counts
  // on without a division by zero.
  s.flip_write_index =
      s.flip_modulo ? (s.flip_write_index + 1) % s.flip_modulo : s.flip_write_index + 1;
  ++s.flip_count;
  // The flip is counted first, so the trace names the number of the flip that has just happened.
  frame_trace_step();
  if (s.backend_ops && s.backend_ops->present) s.backend_ops->present();
}

void flip_stall(Nv2aState& s) {
  // The time and the vblank count are sampled before the hooks and the dump run, so the time those
  // take does not shift the values handed to flip_hold_begin at the end.
  const uint64_t t = gpu_now_ns();
  const VblankSample vs = vblank_tracker(t);
  const uint32_t a = walk_vblank();
  nv2a_diag_flip_stall_trace();
  s.flip_read_index = s.flip_write_index;
  ConsoleHooks& hooks = console_hooks();
  // The hook receives the draws since the previous stall, which is why the running total is
  // remembered just after it.
  if (hooks.fb_note_flip) hooks.fb_note_flip(s.draw_count - s.draws_at_last_flip);
  s.draws_at_last_flip = s.draw_count;
  if (s.surface_pitch != 0) {
    uint32_t address = s.surface_color_offset, pitch = s.surface_pitch;
    // A recorded draw surface takes precedence over the colour offset set last, which the title
    // may already have moved to its next target. Address and pitch are replaced together, since
    // they describe one surface.
    if (s.draw_surface.address) {
      address = s.draw_surface.address;
      pitch = s.draw_surface.pitch;
    }
    if (address) {
      const uint32_t guest = nv2a_dma_to_guest(address);
      if (hooks.fb_set_address) hooks.fb_set_address(guest, pitch);
      if (hooks.fb_set_row_factor) hooks.fb_set_row_factor(row_factor(s));
      if (hooks.fb_capture_surface) hooks.fb_capture_surface(guest, pitch);
    }
  }
  s.new_frame = 1;
  nv2a_diag_flip_stall_after();
  // Comes last: the frame has been handed to the console and dumped before the hold begins.
  if (flip_pacing_mode() != 0) flip_hold_begin(a, t, vs.live && !pb_in_call());
}

void report_method(Nv2aState& s, uint32_t v) {
  // Only the low 24 bits are an offset. The record takes 16 bytes: an 8-byte time, the zpass value
  // and a zero word.
  const uint32_t a = nv2a_dma_to_guest(v & 0xFFFFFF);
  if (!gpu_guest_range_ok(a, 16)) {
    report_bad_range("report", a, 16);
    return;
  }
  // The time is synthetic, 1000 units per report written: 0, 1000, 2000. It therefore grows from
  // one report to the next, and a skipped report does not advance it.
  const uint64_t time = uint64_t{s.report_count} * 1000;
  std::memcpy(gpu_guest_ptr(a), &time, 8);
  gpu_write32(a + 8, s.zpass_report_value);
  gpu_write32(a + 12, 0);
  ++s.report_count;
}

void begin_end(Nv2aState& s, uint32_t v) {
  // A nonzero value opens a primitive and empties all three vertex sources; zero closes it and
  // draws. Immediate vertices win over inline words, and indices are used when neither is present.
  if (v != 0) {
    s.draw_primitive = v;
    s.draw_index_count = s.inline_word_count = s.immediate_vertex_count = 0;
    return;
  }
  if (s.immediate_vertex_count != 0)
    nv2a_draw_immediate();
  else if (s.inline_word_count != 0)
    nv2a_draw_inline_array();
  else
    nv2a_draw();
  // With the primitive back at 0, index and inline methods that arrive outside a begin/end pair
  // are ignored.
  s.draw_primitive = s.inline_word_count = s.immediate_vertex_count = 0;
}

// Returns false for a method it does not take, and the caller then tries the vertex data methods
// before counting it as unhandled. A new method must return true here, or it is reported as
// unhandled even though its value was stored.
bool subchannel0_method(Nv2aState& s, uint32_t m, uint32_t v) {
  // Ranges first.
  if (m >= 0x260 && m < 0x280) {
    // The combiner registers are gathered from scattered method ranges into one array: eight-word
    // blocks fill slots 0 to 47 and single methods 48 to 53. Method 0x268, for example, goes to
    // slot 8 + 2 = 10. Readers depend on these slot numbers.
    s.combiners[8 + ((m - 0x260) >> 2)] = v;
    return true;
  }
  if (m >= 0x680 && m < 0x6C0) {
    s.composite_matrix[(m - 0x680) >> 2] = v;
    s.composite_matrix_set = 1;
    return true;
  }
  if (m >= 0x9D0 && m < 0x9E0) {
    // The four words of this range are the components of one vertex shader constant; three more
    // ranges below feed constants 59, 56 and 58 the same way.
    vsh_constant_set_component(57, (m - 0x9D0) >> 2, v);
    return true;
  }
  if (m >= 0xA20 && m < 0xA30) {
    vsh_constant_set_component(59, (m - 0xA20) >> 2, v);
    return true;
  }
  if (m >= 0xA50 && m < 0xA60) {
    vsh_constant_set_component(56, (m - 0xA50) >> 2, v);
    return true;
  }
  if (m >= 0xA60 && m < 0xA80) {
    s.combiners[32 + ((m - 0xA60) >> 2)] = v;
    return true;
  }
  if (m >= 0xA80 && m < 0xAA0) {
    s.combiners[40 + ((m - 0xA80) >> 2)] = v;
    return true;
  }
  if (m >= 0xAA0 && m < 0xAC0) {
    s.combiners[24 + ((m - 0xAA0) >> 2)] = v;
    return true;
  }
  if (m >= 0xAC0 && m < 0xAE0) {
    s.combiners[(m - 0xAC0) >> 2] = v;
    return true;
  }
  if (m >= 0xAF0 && m < 0xB00) {
    vsh_constant_set_component(58, (m - 0xAF0) >> 2, v);
    return true;
  }
  if (m >= 0xB00 && m < 0xB80) {
    // Only the word is passed on, not its place in the method window, so the words must be
    // executed in the order in which they were sent.
    vsh_program_upload(v);
    return true;
  }
  if (m >= 0xB80 && m < 0xC00) {
    vsh_constant_upload(v);
    return true;
  }
  if (m >= 0x1720 && m < 0x1760) {
    // Translated on arrival, unlike the surface offsets, so later fetches use the offset directly
    // as a guest address.
    s.vertex_arrays[(m - 0x1720) >> 2].offset = nv2a_dma_to_guest(v);
    return true;
  }
  if (m >= 0x1760 && m < 0x17A0) {
    Nv2aVertexArray& a = s.vertex_arrays[(m - 0x1760) >> 2];
    // Type, size and stride are packed in one word: 0x1042 gives type 2, size 4 and stride 16.
    // Size 7 is stored as 3 because the rest of the code takes size as a component count.
    a.type = v & 0xF;
    a.size = (v >> 4) & 0xF;
    if (a.size == 7) a.size = 3;
    a.stride = (v >> 8) & 0xFF;
    return true;
  }
  if (m >= 0x1E40 && m < 0x1E60) {
    s.combiners[16 + ((m - 0x1E40) >> 2)] = v;
    return true;
  }
  switch (m) {
    case 0x0100:
      // With pacing off the method is declined on purpose, so that it shows up in the unhandled
      // list.
      if (flip_pacing_mode() == 0) return false;
      if (v != 0) flip_param_parse(v);
      return true;
    case 0x0120:
      s.flip_read_index = v;
      nv2a_diag_trace_method(m, v);
      return true;
    case 0x0124:
      s.flip_write_index = v;
      nv2a_diag_trace_method(m, v);
      return true;
    case 0x0128:
      s.flip_modulo = v;
      return true;
    case 0x012C:
      flip_increment(s);
      return true;
    case 0x0130:
      flip_stall(s);
      return true;
    case 0x0200:
      s.surface_clip_horizontal = v;
      // The clip depends on both clip words and on the antialiasing bits of the format, so each of
      // the three methods recomputes it and their order does not matter.
      nv2a_surface_update();
      return true;
    case 0x0204:
      s.surface_clip_vertical = v;
      nv2a_surface_update();
      return true;
    case 0x0208:
      s.surface_format = v;
      nv2a_surface_update();
      return true;
    case 0x020C:
      s.surface_pitch = v & 0xFFFF;
      return true;
    case 0x0210:
      // Stored untranslated; the clear, the flip and the surface description each pass it through
      // nv2a_dma_to_guest when they need it.
      s.surface_color_offset = v;
      nv2a_diag_trace_method(m, v);
      return true;
    case 0x0214:
      s.surface_zeta_offset = v;
      return true;
    case 0x0288:
      s.combiners[48] = v;
      return true;
    case 0x028C:
      s.combiners[49] = v;
      return true;
    case 0x029C:
      s.fog_mode = v;
      return true;
    case 0x02A4:
      s.fog_enable = v;
      return true;
    case 0x02A8:
      s.fog_color = v;
      return true;
    case 0x0300:
      s.alpha_test_enable = v;
      return true;
    case 0x0304:
      s.blend_enable = v;
      return true;
    case 0x030C:
      s.depth_test_enable = v;
      return true;
    case 0x033C:
      s.alpha_func = v;
      return true;
    case 0x0340:
      s.alpha_ref = v;
      return true;
    case 0x0344:
      s.blend_sfactor = v;
      return true;
    case 0x0348:
      s.blend_dfactor = v;
      return true;
    case 0x034C:
      s.blend_color = v;
      return true;
    case 0x0350:
      s.blend_equation = v;
      return true;
    case 0x0354:
      s.depth_func = v;
      return true;
    case 0x0358:
      s.color_mask = v;
      return true;
    case 0x035C:
      s.depth_mask = v;
      return true;
    case 0x09C0:
      s.fog_bias = v;
      return true;
    case 0x09C4:
      s.fog_scale = v;
      return true;
    case 0x17C8:
      s.zpass_report_value = 0;
      return true;
    case 0x17CC:
      s.zpass_count_enable = v;
      return true;
    case 0x17D0:
      report_method(s, v);
      return true;
    case 0x17F8:
      s.shader_clip_plane_mode = v;
      return true;
    case 0x17FC:
      begin_end(s, v);
      return true;
    case 0x1800:
      // Two 16-bit indices, the low half first: 0x00050004 appends 4, then 5. If only one slot is
      // left, both are dropped.
      if (s.draw_primitive && s.draw_index_count + 2 <= kNv2aIndexCapacity) {
        append_index(s, v & 0xFFFF);
        append_index(s, v >> 16);
      }
      return true;
    case 0x1808:
      if (s.draw_primitive && s.draw_index_count < kNv2aIndexCapacity) append_index(s, v);
      return true;
    case 0x1810:
      if (s.draw_primitive) {
        // The top byte holds the count less one and the rest the first index: 0x02000010 appends
        // 16, 17 and 18. A run that does not fit is cut at the capacity.
        const uint32_t start = v & 0xFFFFFF, n = (v >> 24) + 1;
        for (uint32_t i = 0; i < n && s.draw_index_count < kNv2aIndexCapacity; ++i)
          append_index(s, start + i);
      }
      return true;
    case 0x1818:
      if (s.draw_primitive && s.inline_word_count < kNv2aInlineCapacity)
        s.inline_words[s.inline_word_count++] = v;
      return true;
    case 0x1D8C:
      s.clear_depth_value = v;
      return true;
    case 0x1D90:
      s.clear_color = v;
      return true;
    case 0x1D94:
      nv2a_diag_trace_method(m, v);
      nv2a_clear(v);
      // Bit 0 asks for a depth clear. The software depth buffer is cleared whether or not a
      // backend handled the clear above.
      if (v & 1) nv2a_soft_depth_clear();
      return true;
    case 0x1D98:
      s.clear_rect_horizontal = v;
      // Each half of the rectangle marks its own bit, and nv2a_clear uses the rectangle only once
      // both have been set.
      s.clear_rect_set |= 1;
      return true;
    case 0x1D9C:
      s.clear_rect_vertical = v;
      s.clear_rect_set |= 2;
      return true;
    case 0x1E20:
      s.combiners[50] = v;
      return true;
    case 0x1E24:
      s.combiners[51] = v;
      return true;
    case 0x1E60:
      s.combiners[52] = v;
      s.combiner_control_set = 1;
      return true;
    case 0x1E70:
      s.combiners[53] = v;
      return true;
    case 0x1E94:
      s.transform_mode = v;
      return true;
    case 0x1E98:
      vsh_set_cxt_write(v);
      return true;
    case 0x1E9C:
      vsh_program_load(v);
      return true;
    case 0x1EA0:
      vsh_program_start(v);
      return true;
    case 0x1EA4:
      vsh_constant_load(v);
      return true;
    default:
      return false;
  }
}

}  // namespace

void gpu_set_backend(const GpuBackendOps* ops) {
  // Without a device there is no state to hold the table, so it is parked in a global; the release
  // store makes the table's contents visible to a thread that loads the pointer with acquire.
  if (gpu_current() == nullptr) {
    g_gpu_backend_before_device.store(ops, std::memory_order_release);
    return;
  }
  nv2a_state().backend_ops = ops;
}
// Zero disables the semaphore write: method 0x1D70 then takes the ordinary path, and the fence
// mirror is probed instead.
void gpu_set_semaphore(uint32_t guest_address) { nv2a_state().semaphore_va = guest_address; }
void gpu_set_draw_pipeline(void (*draw)()) { s_draw_pipeline = draw; }
void gpu_set_vertex_fetch(bool (*fetch)(uint32_t index, float out[4])) { s_vertex_fetch = fetch; }

bool nv2a_fetch_position(uint32_t index, float out[4]) {
  return (s_vertex_fetch ? s_vertex_fetch : own_fetch)(index, out);
}

uint32_t nv2a_dma_to_guest(uint32_t a) {
  // Folds the second 64 MB onto the first when that alias is enabled: 0x04012000 becomes
  // 0x00012000. Offsets below the contiguous allocator's high-water mark then move into the window
  // at 0x80000000, as do those whose first byte the surface guard would refuse at the low address.
  // Everything else is returned unchanged, so an address already in the window, such as
  // 0x80200000, survives a second pass.
  if (phys_high_alias && a >= 0x4000000 && a < 0x8000000) a -= 0x4000000;
  if (a < contig_high_water()) return a + 0x80000000u;
  if (a < 0x4000000 && surface_range_refused(a, 1)) return a + 0x80000000u;
  return a;
}

uint32_t nv2a_surface_bytes_per_pixel() {
  const Nv2aState& s = nv2a_state();
  const uint32_t f = s.surface_format & 0xF;
  if ((f >= 1 && f <= 3) || f == 10) return 2;
  if (f >= 4 && f <= 8) return 4;
  if (f == 9) return 1;
  // An unlisted format is inferred from the pitch: 2560 bytes over a clip of 640 pixels gives 4.
  // The result is 0 while no clip width is set, and callers must treat that as an unknown size.
  return s.clip_w ? s.surface_pitch / s.clip_w : 0;
}

void nv2a_surface_desc(GpuSurfaceDesc* out, uint32_t bytes_per_pixel) {
  const Nv2aState& s = nv2a_state();
  out->address = nv2a_dma_to_guest(s.surface_color_offset);
  // Width and height already include the antialiasing scale; the two factors let the receiver
  // divide it out again.
  out->width = s.clip_w;
  out->height = s.clip_h;
  out->pitch = s.surface_pitch;
  out->bytes_per_pixel = bytes_per_pixel;
  out->x_factor = s.aa_scale_x > 1.5f ? 2 : 1;
  out->y_factor = row_factor(s);
  out->format = s.surface_format;
}

void nv2a_state_snapshot(GpuStateSnapshot* out) {
  const Nv2aState& s = nv2a_state();
  // A slot is the method number divided by four, the same key that nv2a_method_execute writes
  // with.
  auto shadow = [&s](uint32_t m) { return s.method_shadow[(m >> 2) & 0x7FF]; };
  static constexpr uint32_t kMethods[33] = {
      0x304, 0x344, 0x348, 0x350, 0x34C,  0x300,  0x33C, 0x340, 0x30C, 0x354, 0x35C,
      0,     0x308, 0x39C, 0x3A0, 0,      0x394,  0x398, 0x32C, 0x364, 0x368, 0x36C,
      0x360, 0x370, 0x374, 0x378, 0x1D98, 0x1D9C, 0,     0x338, 0x384, 0x388, 0x290};
  // The zero entries of the table only hold places 11, 15 and 28, which are overwritten below; the
  // order of the table is the layout that the backend reads, so entries must not be moved.
  for (uint32_t i = 0; i < 33; ++i) out->v[i] = shadow(kMethods[i]);
  // Method 0x358's value as the record keeps it: it starts with every channel written, as the
  // software renderer draws, before the title first sets it.
  out->v[11] = s.color_mask;
  // An unset depth offset must stay 0, because translating 0 could turn it into the start of the
  // contiguous window.
  out->v[15] = s.surface_zeta_offset ? nv2a_dma_to_guest(s.surface_zeta_offset) : 0;
  out->v[28] = ((s.surface_format >> 4) & 0xF) == 1 ? 16 : 24;
  out->v[33] = shadow(0x2B4);
  out->v[34] = shadow(0x2C0);
  out->v[35] = shadow(0x2E0);
  out->v[36] = s.clip_x;
  out->v[37] = s.clip_y;
  out->v[38] = s.clip_w;
  out->v[39] = s.clip_h;
}

void nv2a_method_execute(uint32_t sub, uint32_t m, uint32_t v) {
  Nv2aState& s = nv2a_state();
  // Handled before the defaults, the shadow and the diagnostics, so a semaphore release leaves no
  // trace in the state beyond the guest word it writes.
  if (sub == 0 && m == 0x1D70 && s.semaphore_va != 0) {
    if (gpu_guest_range_ok(s.semaphore_va, 4))
      gpu_write32(s.semaphore_va, v);
    else
      report_bad_range("semaphore", s.semaphore_va, 4);
    return;
  }
  if (!s.defaults_applied) apply_defaults(s);
  if (sub == 0) s.method_shadow[(m >> 2) & 0x7FF] = v;
  nv2a_diag_method(sub, m, v);
  if (sub == 0 && m >= 0x1B00 && m <= 0x1BFC) {
    nv2a_texture_method(m, v);
    return;
  }
  if (sub == 5 && m == 0x310 && pb_walk_mode() == 1) {
    uint32_t* reg = nv2a_register_ptr(kNv2aRegPgraphB10);
    if (!reg) return;
    if (s.semaphore_va == 0)
      if (const uint32_t f = fence_mirror_probe()) v = (v & ~0x7Cu) | ((gpu_read32(f) << 2) & 0x7C);
    *reg = v;
    return;
  }
  if (sub != 0) {
    nv2a_unhandled_note(m, v);
    return;
  }
  if (subchannel0_method(s, m, v)) return;
  // Reached only when neither handler knew the method; its value is still in the shadow, where the
  // snapshot can pick it up.
  if (!nv2a_vertex_data_method(m, v)) nv2a_unhandled_note(m, v);
}

void nv2a_surface_update() {
  Nv2aState& s = nv2a_state();
  const uint32_t aa = (s.surface_format >> 12) & 0xF;
  // Any antialiasing mode doubles the width, and mode 2 doubles the height as well: a 640 x 480
  // clip becomes 1280 x 480 in mode 1 and 1280 x 960 in mode 2. The clip origin is scaled too.
  const uint32_t sx = aa != 0 ? 2 : 1, sy = aa == 2 ? 2 : 1;
  s.clip_x = (s.surface_clip_horizontal & 0xFFFF) * sx;
  s.clip_w = (s.surface_clip_horizontal >> 16) * sx;
  s.clip_y = (s.surface_clip_vertical & 0xFFFF) * sy;
  s.clip_h = (s.surface_clip_vertical >> 16) * sy;
  s.aa_scale_x = static_cast<float>(sx);
  s.aa_scale_y = static_cast<float>(sy);
}

void nv2a_clear(uint32_t flags) {
  Nv2aState& s = nv2a_state();
  const uint32_t bpp = nv2a_surface_bytes_per_pixel();
  // A registered backend clear replaces the software path completely, including its logging and
  // console hooks. It is skipped while pitch, height or pixel size is unknown.
  if (s.backend_ops && s.backend_ops->clear) {
    if (s.surface_pitch && s.clip_h && bpp) {
      GpuSurfaceDesc desc;
      GpuStateSnapshot state;
      nv2a_surface_desc(&desc, bpp);
      nv2a_state_snapshot(&state);
      s.backend_ops->clear(&desc, &state, flags, s.clear_color, s.clear_depth_value);
      ++s.clear_count;
    }
    return;
  }
  if ((flags & 0xF0) == 0 || !s.surface_color_offset || !s.surface_pitch || !s.clip_h || !bpp)
    return;
  const uint32_t a = nv2a_dma_to_guest(s.surface_color_offset);
  // Every byte the clear can write: all rows to the clip's last, the last one to the clip's right
  // edge, a swizzled surface's whole footprint.
  const uint64_t length = surface_footprint_bytes(bpp);
  if (length > 0xFFFFFFFFu || surface_guard_report(a, static_cast<uint32_t>(length), "clear"))
    return;
  // Taken only after the guard has accepted the whole footprint; every write below stays within
  // that length.
  uint8_t* base = gpu_guest_ptr(a);
  const uint32_t c = s.clear_color;
  // Reduces 8-bit channels to R5G6B5 by dropping low bits: 0x00FF8040 becomes 0xF800 | 0x0400 |
  // 0x0008 = 0xFC08.
  const uint16_t c16 =
      static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
  // Every pixel is written only where it lies inside the guarded range.
  auto put = [&](uint64_t offset) {
    if (offset + bpp > length) return;
    if (bpp == 4)
      std::memcpy(base + offset, &c, 4);
    else if (bpp == 2)
      std::memcpy(base + offset, &c16, 2);
  };
  if (((s.surface_format >> 8) & 0xF) == 2 && swizzled_rt_enabled()) {
    const uint32_t log_w = (s.surface_format >> 16) & 0xF, log_h = (s.surface_format >> 24) & 0xF;
    uint32_t x0 = s.clip_x, x1 = s.clip_x + s.clip_w, y0 = s.clip_y, y1 = s.clip_y + s.clip_h;
    // The rectangle's upper edges are inclusive, hence the + 1: 0x027F0000 covers x from 0 to 639.
    if ((s.clear_rect_set & 3) == 3) {
      x0 = s.clear_rect_horizontal & 0xFFFF;
      x1 = (s.clear_rect_horizontal >> 16) + 1;
      y0 = s.clear_rect_vertical & 0xFFFF;
      y1 = (s.clear_rect_vertical >> 16) + 1;
    }
    // Clamped to the swizzled size, because deposit drops coordinate bits beyond the mask and such
    // pixels would wrap round onto the start of the surface.
    if (x1 > (1u << log_w)) x1 = 1u << log_w;
    if (y1 > (1u << log_h)) y1 = 1u << log_h;
    uint32_t xmask, ymask;
    swizzle_masks(log_w, log_h, &xmask, &ymask);
    // The element index grows with x, so a row ends at the first pixel past the guarded range.
    for (uint32_t y = y0; y < y1; ++y) {
      const uint64_t dy = deposit(y, ymask);
      for (uint32_t x = x0; x < x1; ++x) {
        const uint64_t offset = (deposit(x, xmask) + dy) * bpp;
        if (offset + bpp > length) break;
        put(offset);
      }
    }
  } else {
    // A row holds at most pitch / bytes-per-pixel pixels; what lies beyond is the next row's.
    const uint32_t row_pixels = s.surface_pitch / bpp;
    // With a pitch of 8 and 2 bytes per pixel a row holds 4 pixels, so a wider clip is cut to 4.
    const uint32_t x_end = s.clip_x + s.clip_w < row_pixels ? s.clip_x + s.clip_w : row_pixels;
    for (uint32_t row = s.clip_y; row < s.clip_y + s.clip_h; ++row)
      for (uint32_t x = s.clip_x; x < x_end; ++x)
        put(uint64_t{s.surface_pitch} * row + uint64_t{x} * bpp);
  }
  ++s.clear_count;
  if (s.clear_count % 100 == 0) std::fprintf(stderr, "  [GPU] clear #%u\n", s.clear_count);
  Nv2aExecState& e = exec();
  bool known = false;
  for (uint32_t i = 0; i < e.clear_color_count; ++i) known = known || e.clear_colors[i] == c;
  if (!known && e.clear_color_count < 8) {
    e.clear_colors[e.clear_color_count++] = c;
    std::fprintf(stderr, "  [GPU] clear colour 0x%08X -> surface 0x%08X (%ubpp)\n", c,
                 s.surface_color_offset, bpp);
  }
  if (e.raster_test && s.clip_w != 0 && s.clip_h != 0) {
    const float w = static_cast<float>(s.clip_w), h = static_cast<float>(s.clip_h);
    const float xs[3] = {w * 0.5f, w * 0.85f, w * 0.15f}, ys[3] = {h * 0.15f, h * 0.85f, h * 0.85f};
    if (!e.raster_test_logged) {
      e.raster_test_logged = true;
      std::fprintf(stderr,
                   "  [GPU] raster self-test: triangle (%.0f,%.0f) (%.0f,%.0f) (%.0f,%.0f) into "
                   "0x%08X %ubpp\n",
                   xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], s.surface_color_offset, bpp);
    }
    raster_screen_triangle(xs, ys, 0xFFFF00FFu, nullptr);
  }
  ConsoleHooks& hooks = console_hooks();
  // Before the first flip no stall may have named a surface to the console yet, so the clear does
  // it and early output can be shown.
  if (s.flip_count == 0) {
    if (hooks.fb_set_address) hooks.fb_set_address(a, s.surface_pitch);
    if (hooks.fb_set_row_factor) hooks.fb_set_row_factor(row_factor(s));
  }
  if (hooks.fb_window_start) hooks.fb_window_start();
}

void nv2a_soft_depth_clear() {
  float* b = soft_depth_buffer(true);
  if (!b) return;
  const float d = depth_clear_value();
  for (uint32_t i = 0; i < kSoftDepthEntries; ++i) b[i] = d;
}

void nv2a_draw() {
  Nv2aState& s = nv2a_state();
  if (s.draw_primitive == 0 || s.draw_index_count == 0) return;
  ++s.draw_count;
  if (s.draw_count % 200 == 0) std::fprintf(stderr, "  [GPU] draw #%u\n", s.draw_count);
  s.index_total += s.draw_index_count;
  float p[4];
  // Only the first vertex of a draw is sampled, for the report's coordinate bounds. One at the
  // origin is left out, as it cannot be told from unset data.
  if (nv2a_fetch_position(s.draw_indices[0], p) && (p[0] != 0.0f || p[1] != 0.0f || p[2] != 0.0f)) {
    ++s.draws_with_coordinates;
    if (p[0] < s.draw_x_min) s.draw_x_min = p[0];
    if (p[0] > s.draw_x_max) s.draw_x_max = p[0];
    if (p[1] < s.draw_y_min) s.draw_y_min = p[1];
    if (p[1] > s.draw_y_max) s.draw_y_max = p[1];
  }
  if (s_draw_pipeline) s_draw_pipeline();
  nv2a_diag_draw();
}

void nv2a_draw_inline_array() {
  Nv2aState& s = nv2a_state();
  Nv2aVertexArray saved[16];
  // The title's array setup must outlast the draw, so it is saved here and restored on every path.
  std::memcpy(saved, s.vertex_arrays, sizeof saved);
  uint32_t stride = 0;
  for (Nv2aVertexArray& a : s.vertex_arrays) {
    if (a.size == 0) continue;
    // Inline vertices are packed in array order, each element rounded up to 4 bytes. Three floats
    // in one array and a type 0 element in a later one get offsets 0 and 12 and a stride of 16, so
    // 48 words make 12 vertices. The common stride is known only after all arrays have been
    // summed, hence the second loop.
    uint32_t bytes = a.type == 0 ? 4 : a.type == 4 ? a.size : a.size * 4;
    bytes = (bytes + 3) & ~3u;
    a.offset = stride;
    stride += bytes;
  }
  if (stride != 0) {
    const uint32_t n = s.inline_word_count * 4 / stride;
    if (n >= 3 && n <= kNv2aIndexCapacity) {
      for (Nv2aVertexArray& a : s.vertex_arrays)
        if (a.size != 0) a.stride = stride;
      for (uint32_t i = 0; i < n; ++i) s.draw_indices[i] = i;
      s.draw_index_count = n;
      s.draw_from_inline = 1;
      nv2a_draw();
      // Must be cleared again, or the next ordinary draw would take its guest addresses for
      // offsets into the inline words.
      s.draw_from_inline = 0;
    }
  }
  std::memcpy(s.vertex_arrays, saved, sizeof saved);
  s.draw_index_count = 0;
}

void nv2a_draw_immediate() {
  Nv2aState& s = nv2a_state();
  if (s.immediate_vertex_count < 3) return;
  Nv2aVertexArray saved[16];
  std::memcpy(saved, s.vertex_arrays, sizeof saved);
  // Describes the layout that nv2a_emit_immediate_vertex writes: 16 attributes of four floats, 256
  // bytes per vertex. Attribute 1 of vertex 2 is at byte 16 + 2 * 256 = 528.
  for (uint32_t i = 0; i < 16; ++i) s.vertex_arrays[i] = {16 * i, 2, 4, 256};
  const uint32_t n = s.immediate_vertex_count;
  for (uint32_t i = 0; i < n && i < kNv2aIndexCapacity; ++i) s.draw_indices[i] = i;
  s.draw_index_count = n;
  // own_fetch checks its reads against this count, so it must cover all the emitted vertices, 64
  // words each.
  s.inline_word_count = n * 64;
  s.draw_from_inline = 1;
  nv2a_draw();
  s.draw_from_inline = 0;
  std::memcpy(s.vertex_arrays, saved, sizeof saved);
  s.draw_index_count = 0;
  s.inline_word_count = 0;
}

bool nv2a_vertex_data_method(uint32_t m, uint32_t v) {
  Nv2aState& s = nv2a_state();
  // Sign-extends the low 16 bits without normalising: 0xFFFF becomes -1.0.
  auto i16 = [](uint32_t bits) { return static_cast<float>(static_cast<int16_t>(bits & 0xFFFF)); };
  if (m >= 0x1500 && m <= 0x1508) {
    s.current_attr[0][(m - 0x1500) / 4] = word_as_float(v);
    // Writing the last component of attribute 0 emits a vertex, here and in the forms below. A
    // title must therefore send the other attributes first, or they apply to the next vertex.
    if (m == 0x1508) {
      s.current_attr[0][3] = 1.0f;
      nv2a_emit_immediate_vertex();
    }
    return true;
  }
  if (m >= 0x1518 && m <= 0x1524) {
    s.current_attr[0][(m - 0x1518) / 4] = word_as_float(v);
    if (m == 0x1524) nv2a_emit_immediate_vertex();
    return true;
  }
  if (m >= 0x1880 && m < 0x1900) {
    const uint32_t a = (m - 0x1880) / 8, c = ((m - 0x1880) / 4) & 1;
    s.current_attr[a][c] = word_as_float(v);
    if (c == 1) {
      s.current_attr[a][2] = 0.0f;
      s.current_attr[a][3] = 1.0f;
      if (a == 0) nv2a_emit_immediate_vertex();
    }
    return true;
  }
  if (m >= 0x1900 && m < 0x1940) {
    const uint32_t a = (m - 0x1900) / 4;
    s.current_attr[a][0] = i16(v);
    s.current_attr[a][1] = i16(v >> 16);
    s.current_attr[a][2] = 0.0f;
    s.current_attr[a][3] = 1.0f;
    if (a == 0) nv2a_emit_immediate_vertex();
    return true;
  }
  if (m >= 0x1940 && m < 0x1980) {
    const uint32_t a = (m - 0x1940) / 4;
    for (uint32_t k = 0; k < 4; ++k)
      s.current_attr[a][k] = static_cast<float>((v >> (8 * k)) & 0xFF) / 255.0f;
    if (a == 0) nv2a_emit_immediate_vertex();
    return true;
  }
  if (m >= 0x1980 && m < 0x1A00) {
    const uint32_t a = (m - 0x1980) / 8, h = ((m - 0x1980) / 4) & 1;
    s.current_attr[a][2 * h] = i16(v);
    s.current_attr[a][2 * h + 1] = i16(v >> 16);
    if (a == 0 && h == 1) nv2a_emit_immediate_vertex();
    return true;
  }
  if (m >= 0x1A00 && m < 0x1B00) {
    // Sixteen bytes of methods per attribute: 0x1A34 is attribute 3, component 1.
    const uint32_t a = (m - 0x1A00) / 16, c = ((m - 0x1A00) / 4) & 3;
    s.current_attr[a][c] = word_as_float(v);
    if (a == 0 && c == 3) nv2a_emit_immediate_vertex();
    return true;
  }
  return false;
}

void nv2a_emit_immediate_vertex() {
  Nv2aState& s = nv2a_state();
  // Outside begin/end only the current values change. A vertex that does not fit whole is dropped,
  // so the buffer never ends in a partial one.
  if (!s.draw_primitive || (s.immediate_vertex_count + 1) * 64 > kNv2aInlineCapacity) return;
  std::memcpy(&s.inline_words[s.immediate_vertex_count * 64], s.current_attr, 64 * 4);
  ++s.immediate_vertex_count;
}

void nv2a_texture_method(uint32_t m, uint32_t v) {
  Nv2aState& s = nv2a_state();
  // Each stage has 0x40 bytes of methods: 0x1B5C is stage 1, register 0x1C. The caller's upper
  // limit of 0x1BFC keeps the stage at 3 or below.
  const uint32_t t = (m - 0x1B00) >> 6, r = m & 0x3F;
  Nv2aTextureStage& st = s.texture_stages[t];
  switch (r) {
    case 0x00:
      st.address = nv2a_dma_to_guest(v);
      break;
    case 0x04:
      st.format = (v >> 8) & 0xFF;
      st.cube_map = (v >> 2) & 1;
      st.border_source = (v >> 3) & 1;
      st.mip_levels = (v >> 16) & 0xF;
      // Swizzled formats carry their size as powers of two in the format word, 9 and 8 meaning 512
      // x 256; other formats get it from register 0x1C.
      if (texture_format_swizzled(st.format)) {
        st.width = 1u << ((v >> 20) & 0xF);
        st.height = 1u << ((v >> 24) & 0xF);
      }
      break;
    case 0x08:
      st.address_u = v & 0xF;
      st.address_v = (v >> 8) & 0xF;
      break;
    case 0x0C:
      st.control0 = v;
      break;
    case 0x10:
      st.pitch = v >> 16;
      break;
    case 0x14:
      st.filter = v;
      break;
    case 0x1C:
      st.width = v >> 16;
      st.height = v & 0xFFFF;
      break;
    case 0x20:
      st.palette = nv2a_dma_to_guest(v & ~0x3Fu);
      break;
    case 0x24:
      st.border_color = v;
      break;
    default:
      break;
  }
  texture_usable(s, t);
  if (m < 0x1B40) {
    // Stage 0 also keeps its raw words, with a flag for each, so that a written 0 can be told from
    // a register never written.
    s.texture0_shadow[r >> 2] = v;
    s.texture0_shadow_set[r >> 2] = 1;
  }
}

void nv2a_unhandled_note(uint32_t m, uint32_t v) {
  Nv2aState& s = nv2a_state();
  ++s.unhandled_count;
  const uint32_t key = (m >> 2) & 0x7FF;
  // The index stores the position plus one, with 0 for none, so the first entry is found under 1.
  // Code that reorders the list must rewrite the index to match. The key ignores the subchannel,
  // so equal method numbers share an entry.
  if (const uint16_t e = s.unhandled_index[key]) {
    ++s.unhandled_methods[e - 1].count;
    s.unhandled_methods[e - 1].last = v;
    return;
  }
  // Once the table is full, new methods add only to the total.
  if (s.unhandled_entries >= kNv2aUnhandledCapacity) return;
  s.unhandled_methods[s.unhandled_entries] = {m, 1, v};
  s.unhandled_index[key] = static_cast<uint16_t>(++s.unhandled_entries);
}
