/*
 * Turns a vertex index into attributes, colours, texture coordinates and a transformed vertex,
 * reading the arrays, matrices and method words held in the shared nv2a_state(). vertex_attr_fetch
 * is the base: it finds an element in the inline words or guest memory, and convert expands it to
 * four floats. sw_transform_vertex picks the path: with a vertex program active it gathers sixteen
 * inputs for vsh_run, otherwise ffp_transform_vertex applies the composite matrix and asks
 * ffp_light_vertex for a colour. The state must be set up before a call, since nothing here writes
 * to it.
 */
#include "runtime/gpu/software/vertex.h"

#include <cmath>
#include <cstring>

#include "runtime/core/guest_helpers.h"
#include "runtime/gpu/gpu_device_record.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/gpu_words.h"
#include "runtime/gpu/software/texture_decode.h"
#include "runtime/gpu/vsh.h"

namespace {

uint32_t components(const Nv2aVertexArray& a) {
  const uint32_t n = a.size < 4 ? a.size : 4;
  return n < 1 ? 1 : n;
}

// Writes only the components the element has, so the caller must fill out with 0, 0, 0, 1 first. p
// must have every byte the type reads: type 0 reads four even when fewer components are wanted.
void convert(const Nv2aVertexArray& a, const uint8_t* p, float out[4]) {
  const uint32_t n = components(a);
  switch (a.type) {
    case 0:
      // Bytes are stored blue, green, red, alpha; swapping p[2] and p[0] gives red first, the
      // order the other types and the colour code use.
      out[0] = static_cast<float>(p[2]) / 255.0f;
      out[1] = static_cast<float>(p[1]) / 255.0f;
      out[2] = static_cast<float>(p[0]) / 255.0f;
      out[3] = static_cast<float>(p[3]) / 255.0f;
      if (n < 4) for (uint32_t k = n; k < 4; ++k) out[k] = k == 3 ? 1.0f : 0.0f;
      break;
    case 1:
    case 5:
      for (uint32_t k = 0; k < n; ++k) {
        int16_t v;
        std::memcpy(&v, p + 2 * k, 2);
        out[k] = a.type == 1 ? static_cast<float>(v) / 32767.0f : static_cast<float>(v);
      }
      break;
    case 2:
      for (uint32_t k = 0; k < n; ++k) std::memcpy(&out[k], p + 4 * k, 4);
      break;
    case 4:
      for (uint32_t k = 0; k < n; ++k) out[k] = static_cast<float>(p[k]) / 255.0f;
      break;
    case 6: {
      uint32_t w;
      std::memcpy(&w, p, 4);
      // Shifting the 11-bit field to the top and back extends its sign: w = 0x7FF becomes
      // 0xFFE00000, then -1. The top 10-bit field needs only the right shift.
      const int32_t x = static_cast<int32_t>(w << 21) >> 21;
      const int32_t y = static_cast<int32_t>((w >> 11) << 21) >> 21;
      const int32_t z = static_cast<int32_t>(w) >> 22;
      out[0] = static_cast<float>(x) / 1023.0f;
      out[1] = static_cast<float>(y) / 1023.0f;
      out[2] = static_cast<float>(z) / 511.0f;
      break;
    }
    default:
      break;
  }
}

bool type_known(uint32_t t) { return t == 0 || t == 1 || t == 2 || t == 4 || t == 5 || t == 6; }

}  // namespace

// The end is summed in 64 bits, so a range near 0xFFFFFFFF cannot wrap round to a small address
// and pass.
bool guest_phys_range_ok(uint32_t a, uint32_t n) {
  if (!mem_guest_base()) return false;
  const uint64_t end = uint64_t{a} + n;
  if (end <= mem_ram_size()) return true;  // RAM from guest 0, its first pages included
  return a >= kLayoutContigBase && end <= uint64_t{kLayoutContigBase} + kLayoutContigSize &&
         layout_info().contig_window != nullptr;
}

// Size 0 gives 0 bytes for types 1, 2, 4 and 5, while components() would still convert one
// component; both fetch paths therefore require a non-zero size before converting.
uint32_t vertex_attr_element_bytes(const Nv2aVertexArray& a) {
  const uint32_t n = a.size < 4 ? a.size : 4;
  switch (a.type) {
    case 0:
    case 6:
      return 4;
    case 1:
    case 5:
      return 2 * n;
    case 4:
      return n;
    default:
      return 4 * n;
  }
}

// The default 0, 0, 0, 1 is written before any check, so a failed fetch still leaves usable
// values; callers that ignore the result depend on this.
bool vertex_attr_fetch(const Nv2aVertexArray& a, uint32_t index, float out[4]) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  if (a.size == 0 || a.stride == 0) return false;
  if (!type_known(a.type)) return false;
  const uint64_t offset = uint64_t{a.offset} + uint64_t{index} * a.stride;
  const Nv2aState& s = nv2a_state();
  uint8_t bytes[16] = {};
  if (s.draw_from_inline) {
    // Only the first four bytes must lie within the words received; a longer element may run on
    // into the rest of the buffer.
    if (offset + 4 > uint64_t{s.inline_word_count} * 4) return false;
    // Never past the inline buffer: what lies beyond reads as zero.
    const uint64_t limit = uint64_t{kNv2aInlineCapacity} * 4;
    const uint64_t n = offset + 16 <= limit ? 16 : limit - offset;
    std::memcpy(bytes, reinterpret_cast<const uint8_t*>(s.inline_words) + offset, n);
  } else {
    const uint32_t size = vertex_attr_element_bytes(a);
    // Offset 0 marks an absent array in guest memory only; inline data may start at offset 0.
    if (a.offset == 0 || offset > 0xFFFFFFFFu ||
        !guest_phys_range_ok(static_cast<uint32_t>(offset), size))
      return false;
    std::memcpy(bytes, gpu_guest_ptr(static_cast<uint32_t>(offset)), size);
  }
  convert(a, bytes, out);
  return true;
}

// out_stride is in bytes, and 16 bytes are written per vertex. An element that cannot be fetched
// gets 0, 0, 0, 1, and the caller is not told.
void vertex_attr_fetch_run(const Nv2aVertexArray& a, uint32_t first, uint32_t count, float* out,
                           uint32_t out_stride) {
  auto* dst = reinterpret_cast<uint8_t*>(out);
  const Nv2aState& s = nv2a_state();
  const uint32_t size = vertex_attr_element_bytes(a);
  const uint64_t start = uint64_t{a.offset} + uint64_t{first} * a.stride;
  // The test on count keeps count - 1 from wrapping to 0xFFFFFFFF on an empty run.
  const uint64_t last = count ? start + uint64_t{count - 1} * a.stride : start;
  const bool fast = !s.draw_from_inline && (a.type == 0 || a.type == 2 || a.type == 4) &&
                    a.size != 0 && a.stride != 0 && a.offset != 0 && count != 0 &&
                    last <= 0xFFFFFFFFu && guest_phys_range_ok(static_cast<uint32_t>(start), size) &&
                    guest_phys_range_ok(static_cast<uint32_t>(last), size);
  for (uint32_t i = 0; i < count; ++i) {
    float v[4];
    if (fast) {
      v[0] = v[1] = v[2] = 0.0f;
      v[3] = 1.0f;
      convert(a, gpu_guest_ptr(static_cast<uint32_t>(start + uint64_t{i} * a.stride)), v);
    } else {
      vertex_attr_fetch(a, first + i, v);
    }
    std::memcpy(dst + uint64_t{i} * out_stride, v, 16);
  }
}

// Slot 3 wins when it has an offset and a stride; otherwise the first four-component type 0 array
// stands in. With no match slot 3 is returned anyway, and the caller's fetch decides whether it is
// usable.
const Nv2aVertexArray& diffuse_array() {
  const Nv2aState& s = nv2a_state();
  if (s.vertex_arrays[3].offset && s.vertex_arrays[3].stride) return s.vertex_arrays[3];
  for (const Nv2aVertexArray& a : s.vertex_arrays)
    if (a.type == 0 && a.size == 4 && a.offset && a.stride) return a;
  return s.vertex_arrays[3];
}

const Nv2aVertexArray& texcoord0_array() {
  const Nv2aState& s = nv2a_state();
  if (s.vertex_arrays[9].offset && s.vertex_arrays[9].stride) return s.vertex_arrays[9];
  for (const Nv2aVertexArray& a : s.vertex_arrays)
    if (a.type == 2 && a.size == 2 && a.offset && a.stride) return a;
  return s.vertex_arrays[9];
}

uint32_t vertex_diffuse_argb(uint32_t index) {
  float c[4];
  if (!vertex_attr_fetch(diffuse_array(), index, c)) return 0xFFFFFFFFu;
  // Attributes are the title's floats: NaN and values out of range convert as the processor
  // converts them (the integer indefinite, whose low byte is 0).
  auto b = [](float x) { return static_cast<uint32_t>(sse_cvt_to_int32(x * 255.0f, 0, true)) & 0xFF; };
  return b(c[3]) << 24 | b(c[0]) << 16 | b(c[1]) << 8 | b(c[2]);
}

bool texcoord0_texels(uint32_t index, float* u, float* v) {
  float c[4];
  if (!vertex_attr_fetch(texcoord0_array(), index, c)) return false;
  const Nv2aTextureStage& st = nv2a_state().texture_stages[0];
  // Formats of this kind take coordinates as fractions of the image, so 0.5 on a width of 256
  // becomes 128; for the others the values are already texels.
  if (tex_format_pow2(st.format)) {
    c[0] *= static_cast<float>(st.width);
    c[1] *= static_cast<float>(st.height);
  }
  *u = c[0];
  *v = c[1];
  return true;
}

float aa_factor_x() {
  const float f = nv2a_state().aa_scale_x;
  // Written so that NaN, like anything up to 1, fails the comparison and gives 1.
  return f > 1.0f ? f : 1.0f;
}
float aa_factor_y() {
  const float f = nv2a_state().aa_scale_y;
  return f > 1.0f ? f : 1.0f;
}

// m is the method's byte address: 0x480 reads word 0x120. The mask keeps the index within 2048
// words.
float method_last_float(uint32_t m) {
  return word_as_float(nv2a_state().method_shadow[(m >> 2) & 0x7FF]);
}

bool vertex_program_active() {
  return (nv2a_state().transform_mode & 3) == 2 && !gpu_device().config.no_vsh;
}

// Returns false when lighting is off or position or normal is missing, leaving out unset so that
// the caller falls back to the vertex's own colour.
bool ffp_light_vertex(uint32_t index, float out[4]) {
  const Nv2aState& s = nv2a_state();
  if (s.method_shadow[0x314 >> 2] == 0 || s.vertex_arrays[2].size == 0) return false;
  float pos[4], nrm[4];
  if (!vertex_attr_fetch(s.vertex_arrays[0], index, pos)) return false;
  if (!vertex_attr_fetch(s.vertex_arrays[2], index, nrm)) return false;
  float vc[4];
  const bool have_vc = vertex_attr_fetch(diffuse_array(), index, vc);
  float V[3][4];
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) V[r][k] = method_last_float(0x480 + 16 * r + 4 * k);
  float P[3], N[3];
  for (int r = 0; r < 3; ++r) {
    // The position takes the translation column and the normal does not, as a direction must not
    // move; the normal is rescaled below because the matrix may change its length.
    P[r] = V[r][0] * pos[0] + V[r][1] * pos[1] + V[r][2] * pos[2] + V[r][3];
    N[r] = V[r][0] * nrm[0] + V[r][1] * nrm[1] + V[r][2] * nrm[2];
  }
  const float len = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
  if (len > 1e-8f)
    for (float& n : N) n /= len;
  // P runs from the eye to the vertex, so a positive dot product means the normal faces away from
  // the viewer.
  if (gpu_device().config.ffp_flip_normals && N[0] * P[0] + N[1] * P[1] + N[2] * P[2] > 0.0f)
    for (float& n : N) n = -n;
  float col[3] = {method_last_float(0xA10), method_last_float(0xA14), method_last_float(0xA18)};
  const uint32_t material = s.method_shadow[0x298 >> 2];
  const uint32_t enable = s.method_shadow[0x3BC >> 2];
  for (uint32_t i = 0; i < 8; ++i) {
    // Two bits per light: enable = 0x9 makes light 0 type 1 and light 1 type 2, whose words start
    // at 0x1080.
    const uint32_t type = (enable >> (2 * i)) & 3;
    if (type == 0) continue;
    const uint32_t B = 0x1000 + 128 * i;
    float L[3], att = 1.0f;
    if (type == 1) {
      for (int k = 0; k < 3; ++k) L[k] = method_last_float(B + 0x34 + 4 * k);
    } else {
      float D[3];
      for (int k = 0; k < 3; ++k) D[k] = method_last_float(B + 0x5C + 4 * k) - P[k];
      const float d = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
      const float range = method_last_float(B + 0x24);
      // A range of zero or less means no cutoff.
      if (range > 0.0f && range < d) continue;
      for (int k = 0; k < 3; ++k) L[k] = d > 1e-8f ? D[k] / d : D[k];
      // Attenuation is one over a quadratic in distance: coefficients 1, 0 and 0.25 at d = 2 give
      // 1 / 2 = 0.5. A sum near zero or negative counts as 1, avoiding a huge or negative factor.
      const float kk = method_last_float(B + 0x68) + method_last_float(B + 0x6C) * d +
                       method_last_float(B + 0x70) * d * d;
      att = kk > 1e-8f ? 1.0f / kk : 1.0f;
    }
    const float dot = L[0] * N[0] + L[1] * N[1] + L[2] * N[2];
    const float t = dot > 0.0f ? dot : 0.0f;
    for (int k = 0; k < 3; ++k) {
      float A = method_last_float(B + 4 * k), Dd = method_last_float(B + 0x0C + 4 * k);
      // Bits 2-3 of material tie the ambient term to the vertex colour and bits 4-5 the diffuse
      // term, so 0x10 scales the diffuse term alone. Without a fetched colour neither is scaled.
      if (have_vc && ((material >> 2) & 3) == 1) A *= vc[k];
      if (have_vc && ((material >> 4) & 3) == 1) Dd *= vc[k];
      col[k] += (Dd * t + A) * att;
    }
  }
  out[0] = col[0];
  out[1] = col[1];
  out[2] = col[2];
  out[3] = have_vc && ((material >> 4) & 3) == 1 ? vc[3] : method_last_float(0x3B4);
  for (int k = 0; k < 4; ++k) out[k] = clampf(out[k], 0.0f, 1.0f);
  return true;
}

bool ffp_transform_vertex(uint32_t index, TransformedVertex* out) {
  const Nv2aState& s = nv2a_state();
  float p[4];
  if (!vertex_attr_fetch(s.vertex_arrays[0], index, p)) return false;
  float M[16];
  for (int k = 0; k < 16; ++k) M[k] = word_as_float(s.composite_matrix[k]);
  const float w = M[12] * p[0] + M[13] * p[1] + M[14] * p[2] + M[15] * p[3];
  // Must come before the divisions by w below; a vertex this close to w = 0 is refused and out
  // stays untouched.
  if (std::fabs(w) <= 1e-6f) return false;
  const float* O = vsh_constant_ptr(59);
  std::memset(out, 0, sizeof *out);
  // The offset from constant 59 is added before the antialiasing factor, so the factor scales the
  // whole screen position.
  out->x = ((M[0] * p[0] + M[1] * p[1] + M[2] * p[2] + M[3] * p[3]) / w + O[0]) * aa_factor_x();
  out->y = ((M[4] * p[0] + M[5] * p[1] + M[6] * p[2] + M[7] * p[3]) / w + O[1]) * aa_factor_y();
  out->z = (M[8] * p[0] + M[9] * p[1] + M[10] * p[2] + M[11] * p[3]) / w + O[2];
  out->w = w;
  float d[4];
  // A failed fetch leaves black in d, hence the explicit white.
  if (!ffp_light_vertex(index, d) && !vertex_attr_fetch(diffuse_array(), index, d))
    d[0] = d[1] = d[2] = d[3] = 1.0f;
  for (int k = 0; k < 4; ++k) out->diffuse[k] = clampf(d[k], 0.0f, 1.0f);
  vertex_attr_fetch(texcoord0_array(), index, out->tex[0]);
  for (int t = 1; t < 4; ++t) vertex_attr_fetch(s.vertex_arrays[9 + t], index, out->tex[t]);
  return true;
}

bool sw_transform_vertex(uint32_t index, TransformedVertex* out) {
  if (!vertex_program_active()) return ffp_transform_vertex(index, out);
  const Nv2aState& s = nv2a_state();
  float in[16][4];
  for (int i = 0; i < 16; ++i) {
    // An array of size 0 supplies the current attribute value instead; an enabled array whose
    // fetch fails supplies 0, 0, 0, 1.
    if (s.vertex_arrays[i].size != 0)
      vertex_attr_fetch(s.vertex_arrays[i], index, in[i]);
    else
      std::memcpy(in[i], s.current_attr[i], 16);
  }
  float o[8][4];
  if (!vsh_run(in, o)) return false;
  std::memset(out, 0, sizeof *out);
  // The copies rely on x, y, z and w being four adjacent floats, and on tex being four adjacent
  // sets of four, filled from o[4] to o[7].
  std::memcpy(&out->x, o[0], 16);
  std::memcpy(out->diffuse, o[1], 16);
  std::memcpy(out->specular, o[2], 16);
  std::memcpy(out->fog, o[3], 16);
  std::memcpy(out->tex, o[4], 64);
  // Only positive zero becomes 1; negative zero is passed on unchanged.
  if (out->w == 0.0f && !std::signbit(out->w)) out->w = 1.0f;
  // Unlike the fixed path, no divide by w or offset is applied here to the program's position,
  // just the antialiasing factors.
  out->x *= aa_factor_x();
  out->y *= aa_factor_y();
  return true;
}
