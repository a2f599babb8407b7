#include "runtime/gpu/software/sw_diag.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/core/env_switches.h"
#include "runtime/gpu/nv2a_diag.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/software/sw_render.h"
#include "runtime/gpu/software/texture_decode.h"
#include "runtime/gpu/software/vertex.h"
#include "runtime/gpu/vsh.h"

namespace {

struct TexUse {
  uint32_t address, format, width, height, uses;
};
TexUse s_tex_use[64];
uint32_t s_tex_use_count = 0;
uint32_t s_global_uses = 0;
uint32_t s_repeat_dumps = 0;
uint32_t s_fb_dumps = 0;
int s_vsh_trace_left = -1;

void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

}  // namespace

void tex_use_track() {
  const Nv2aTextureStage& st = nv2a_state().texture_stages[0];
  for (uint32_t i = 0; i < s_tex_use_count; ++i) {
    TexUse& e = s_tex_use[i];
    if (e.address != st.address || e.format != st.format) continue;
    ++e.uses;
    const int64_t every = env_int(EnvSwitch::kTexDumpEvery);
    if (every > 0) {
      ++s_global_uses;
      if (s_global_uses % every == 0 && s_repeat_dumps < 40) {
        const uint32_t n = s_repeat_dumps++;
        tex_dump(1000 + n);
      }
    }
    return;
  }
  if (s_tex_use_count >= 64) return;
  s_tex_use[s_tex_use_count] = {st.address, st.format, st.width, st.height, 1};
  tex_dump(s_tex_use_count++);
}

void tex_dump(uint32_t index) {
  const char* prefix = env_text(EnvSwitch::kTexDump);
  const Nv2aTextureStage& st = nv2a_state().texture_stages[0];
  if (!prefix || st.width < 1 || st.width > 4096 || st.height < 1 || st.height > 4096) return;
  char name[1024];
  std::snprintf(name, sizeof name, "%s%02u_%08X_fmt%02X.bmp", prefix, index, st.address, st.format);
  std::FILE* f = std::fopen(name, "wb");
  if (!f) return;
  const uint32_t w = st.width, h = st.height, pad = w & 3;
  std::vector<uint8_t> b;
  b.reserve(54 + uint64_t{h} * (3 * w + pad));
  b.push_back('B');
  b.push_back('M');
  put32(b, h * (3 * w + pad) + 54);
  put32(b, 0);
  put32(b, 54);
  put32(b, 40);
  put32(b, w);
  put32(b, h);
  put16(b, 1);
  put16(b, 24);
  for (int k = 0; k < 6; ++k) put32(b, 0);
  for (uint32_t y = h; y-- > 0;) {
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t t = 0;
      if (!tex0_texel_fetch(static_cast<int>(x), static_cast<int>(y), &t)) t = 0;
      const int a = static_cast<int>(t >> 24);
      for (int shift : {0, 8, 16}) {
        const int c = static_cast<int>((t >> shift) & 0xFF);
        b.push_back(static_cast<uint8_t>(((c - 128) * a + 32640) / 255));
      }
    }
    for (uint32_t k = 0; k < pad; ++k) b.push_back(0);
  }
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  std::fprintf(stderr, "  [TEXDUMP] %s (%ux%u fmt 0x%02X)\n", name, w, h, st.format);
  std::fflush(stderr);
}

void tex_use_report() {
  for (uint32_t i = 0; i < s_tex_use_count; ++i) {
    const TexUse& e = s_tex_use[i];
    const char* kind = tex_format_compressed(e.format) ? " dxt"
                       : tex_format_swizzled(e.format) ? " swz"
                                                       : " lin";
    std::fprintf(stderr, "  [TEXUSE] 0x%08X %ux%u fmt 0x%02X%s: %u batches\n", e.address, e.width,
                 e.height, e.format, kind, e.uses);
  }
}

void sw_diag_screen_primitive(uint32_t before) {
  const uint32_t now = sw_stats().triangles_rasterised;
  if (now != 0 && now % 500 == 0) std::fprintf(stderr, "  [GPU] %u triangles rasterised\n", now);
  if (now > before && s_fb_dumps < 8 && !fb_dump_flip_mode()) {
    ++s_fb_dumps;
    fb_dump_bmp();
  }
}

void ffp_trace(const float (*out)[32], uint32_t n) {
  if (!env_set(EnvSwitch::kFfpTrace)) return;
  const Nv2aState& s = nv2a_state();
  const uint32_t batch = sw_stats().ffp_batches;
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
    vertex_attr_fetch(s.vertex_arrays[0], s.draw_indices[i], p);
    std::fprintf(stderr, "  [FFP]   v%u (%g %g %g %g) -> (%g %g %g, w %g)\n", s.draw_indices[i],
                 p[0], p[1], p[2], p[3], out[i][0], out[i][1], out[i][2], out[i][3]);
  }
}

void vsh_trace(const float (*out)[32], uint32_t n) {
  if (s_vsh_trace_left < 0) {
    const int64_t v = env_int(EnvSwitch::kVshTrace);
    s_vsh_trace_left = v > 0 ? static_cast<int>(v < 1000000 ? v : 1000000) : 0;
  }
  const Nv2aState& s = nv2a_state();
  if (n < 3 || s_vsh_trace_left <= 0 || sw_stats().program_batches % 20000 != 0) return;
  --s_vsh_trace_left;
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

void sw_diag_reset_for_test() {
  s_tex_use_count = 0;
  s_global_uses = 0;
  s_repeat_dumps = 0;
  s_fb_dumps = 0;
  s_vsh_trace_left = -1;
}
