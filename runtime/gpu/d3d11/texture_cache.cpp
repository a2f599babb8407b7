/*
 * Works out, without calling Direct3D, the values that decide whether a texture or sampler can be
 * reused. Guest bytes are folded word by word into a content hash, while a descriptor's fields
 * give the bucket and the exact key. Sampler state goes in two steps: the descriptor is first
 * reduced to a normalised key, and the setup is then derived from that key alone. The button image
 * test and the dump hash decoded texels instead of guest bytes.
 */
#include "runtime/gpu/d3d11/texture_cache.h"

#include <cstdio>
#include <cstring>

#include "runtime/gpu/d3d11/d3d11_diag.h"
#include "runtime/gpu/d3d11/d3d11_logic.h"
#include "runtime/gpu/dump_path.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/nv2a_state.h"

namespace {

// The multiply carries differences upwards and the shift brings high bits back down, so the order
// of the words matters.
uint64_t mix(uint64_t h, uint64_t w) {
  h ^= w;
  h *= 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  return h;
}

}  // namespace

uint64_t gpu_hash64(uint64_t seed, const void* bytes, size_t length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint64_t h = seed;
  for (size_t i = 0; i + 8 <= length; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = mix(h, w);
  }
  return h;
}

uint64_t gpu_hash64_guest(uint64_t seed, uint32_t address, uint64_t length) {
  // The usual case, every whole word in guest memory, is hashed straight from it; a span that
  // runs out of guest memory is checked word by word.
  const uint64_t words = length / 8 * 8;
  // The range check takes a 32-bit length, hence the bound; a length under 8 falls through and
  // returns the seed.
  if (words != 0 && words <= 0xFFFFFFFFu &&
      gpu_guest_range_ok(address, static_cast<uint32_t>(words)))
    return gpu_hash64(seed, gpu_guest_ptr(address), static_cast<size_t>(words));
  uint64_t h = seed;
  for (uint64_t i = 0; i + 8 <= length; i += 8) {
    // Added in 64 bits so that a span near 4 GB cannot wrap to low addresses: 0xFFFFFFF8 + 8 gives
    // 0x100000000, which is refused.
    const uint64_t a = uint64_t{address} + i;
    if (a + 8 > 0x100000000ull || !gpu_guest_range_ok(static_cast<uint32_t>(a), 8))
      return h ^ 0xDEAD;
    uint64_t w;
    std::memcpy(&w, gpu_guest_ptr(static_cast<uint32_t>(a)), 8);
    h = mix(h, w);
  }
  return h;
}

uint64_t gpu_texture_hash(const GpuTextureDesc& t) {
  const uint64_t bytes = texture_level0_bytes(t.width, t.height, t.pitch, t.format,
                                              texture_format_swizzled(t.format));
  uint64_t h = gpu_hash64_guest(kTextureHashSeed, t.address, bytes);
  // The level 0 hash seeds the palette's, so a change in either alters the result.
  if (t.palette) h = gpu_hash64_guest(h, t.palette, 1024);
  return h;
}

uint32_t texture_bucket(const GpuTextureDesc& t) {
  // Height, pitch and palette are left out, so different textures can share a bucket and only the
  // full key tells them apart.
  return ((t.address >> 4) ^ (t.address >> 15) ^ (t.width * 31) ^ t.format) & 0xFFF;
}

TextureKey texture_key(const GpuTextureDesc& t) {
  return TextureKey{t.address, t.width,     t.height, t.pitch,
                    t.format,  t.palette,   t.cube,   t.levels > 1 ? t.levels : 1u};
}

SamplerKey sampler_key(const GpuTextureDesc& t) {
  uint32_t u = t.address_u, v = t.address_v;
  if (!t.border_source) {
    if (u == 4) u = 3;
    if (v == 4) v = 3;
  }
  // An unused border colour is zeroed, so that samplers differing only in it get equal keys.
  const bool border = u == 4 || v == 4;
  return SamplerKey{{u, v, (t.filter >> 24) & 0xF, (t.filter >> 16) & 0xFF,
                     t.levels > 1 ? 1u : 0u, border ? t.border_colour : 0}};
}

SamplerSetup sampler_setup(const SamplerKey& k) {
  SamplerSetup s{};
  // Magnification 2 with minification 6 gives 0x4 | 0x10 | 0x1 = 0x15, linear throughout.
  const uint32_t mag = k.w[2], min = k.w[3];
  // D3D11_FILTER bits: mip linear 0x1, mag linear 0x4, min linear 0x10.
  s.filter = (mag == 2 ? 0x4 : 0) | (min == 2 || min == 4 || min == 6 ? 0x10 : 0) |
             (min == 5 || min == 6 ? 0x1 : 0);
  auto mode = [](uint32_t m) {
    switch (m) {
      case 1: return 1;  // WRAP
      case 2: return 2;  // MIRROR
      case 4: return 4;  // BORDER
      default: return 3;  // CLAMP
    }
  };
  s.address_u = mode(k.w[0]);
  s.address_v = mode(k.w[1]);
  argb_to_floats(k.w[5], s.border);
  s.full_mip_range = k.w[4] != 0 && min > 2;
  s.border_used = k.w[0] == 4 || k.w[1] == 4;
  return s;
}

bool keycaps_wanted(int mode, const GpuInputHooks& in) {
  // The order matters: modes 0 and 1 return before the call that starts the input.
  return mode == 1 || (mode == -1 && in.mkb_start && in.mkb_start() == 1 &&
                       in.xinput_none_connected && in.xinput_none_connected());
}

bool is_button_image(const GpuTextureDesc& t, const uint32_t* texels) {
  // The size is tested first because the hash reads 0x20000 bytes, exactly 256 × 128 × 4.
  return t.width == 256 && t.height == 128 && !t.cube &&
         gpu_hash64(kTextureHashSeed, texels, 0x20000) == kButtonImageHash;
}

namespace {
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif
}  // namespace

bool gpu_texture_dump(TextureDumps& d, const GpuTextureDesc& t, const uint32_t* texels) {
  if (!d.on || t.cube || t.width < 16 || t.height < 16) return false;
  const uint64_t image = uint64_t{t.width} * t.height * 4;
  const uint64_t h = gpu_hash64(kTextureHashSeed, texels, static_cast<size_t>(image));
  if (d.written.count(h) != 0) return false;
  // Recorded before the file is opened, so a remembered content is not tried again after a
  // failure.
  if (d.written.size() < 4096) d.written.insert(h);
  std::string name = d.dir;
  append_format(name, "%c%016llX_%ux%u_%02X.bmp", kPathSeparator,
                static_cast<unsigned long long>(h), t.width, t.height, t.format);
  if (!dump_path_fits(name, d.refused, "[gpu] RECOMP_TEX_DUMP_DIR", d.dir,
                      "a texture dump's path there passes 259 characters; the textures are not "
                      "written"))
    return false;
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  uint8_t header[54];
  bmp32_header(header, t.width, t.height);
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
            std::fwrite(texels, 1, static_cast<size_t>(image), f) == image;
  // Closed even after a short write; a failed close also counts, as buffered bytes may be lost
  // there.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}
