// What the Direct3D 11 back end's texture cache computes without Direct3D: the content hash of a
// texture's guest bytes, the cache bucket, the sampler key and description, and the recognition of
// the title's button image. No Windows header: tested on both hosts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "runtime/core/gpu_input_hooks.h"
#include "runtime/gpu/gpu_backend.h"

inline constexpr uint64_t kTextureHashSeed = 0xCBF29CE484222325ull;
inline constexpr uint64_t kButtonImageHash = 0x1A6DF870BDE5674Eull;

// The 64-bit hash of whole 8-byte words of host bytes (trailing bytes are not hashed).
uint64_t gpu_hash64(uint64_t seed, const void* bytes, size_t length);
// The same over guest memory; a word outside guest memory ends the hash with the value reached
// so far XOR 0xDEAD.
uint64_t gpu_hash64_guest(uint64_t seed, uint32_t address, uint64_t length);
// The content hash of a texture: level 0 of the first face, then the palette's 1,024 bytes.
uint64_t gpu_texture_hash(const GpuTextureDesc& t);
// The cache bucket of a texture (4,096 buckets).
uint32_t texture_bucket(const GpuTextureDesc& t);

// What a cached texture is kept by: its guest address and shape, levels at least 1.
struct TextureKey {
  uint32_t address, width, height, pitch, format, palette, cube, levels;
  bool operator==(const TextureKey&) const = default;
};
TextureKey texture_key(const GpuTextureDesc& t);
// Whether a cached texture last hashed in `hashed_frame` goes at the sweep of `frame`: unused for
// more than 3,600 frames.
inline bool texture_stale(uint32_t hashed_frame, uint32_t frame) {
  return frame - hashed_frame > 3600;
}

// A sampler: the key words and Direct3D 11's description values.
struct SamplerKey {
  uint32_t w[6];  // U mode, V mode, magnification, minification, mipmapped, border colour
};
SamplerKey sampler_key(const GpuTextureDesc& t);
struct SamplerSetup {
  int filter;            // D3D11_FILTER
  int address_u, address_v;  // D3D11_TEXTURE_ADDRESS_MODE
  float border[4];       // red, green, blue, alpha
  bool full_mip_range;   // MaxLOD FLT_MAX, else 0
  bool border_used;
};
SamplerSetup sampler_setup(const SamplerKey& k);

// The texture dump: its folder (RECOMP_TEX_DUMP_DIR, as the back end read it) and the content
// hashes already written. The back end's record holds one; only its device thread uses it.
struct TextureDumps {
  bool on = false;  // the folder is set
  std::string dir;
  std::unordered_set<uint64_t> written;
  bool refused = false;  // a dump's path there passed the system's limit, which was said once
};
// When on: writes face 0's decoded texels (width × height 0xAARRGGBB words) as a top-down 32-bit
// BMP named "<hash>_<w>x<h>_<format>.bmp" in the folder, once per content hash (up to 4,096
// remembered). Cube maps and images under 16 × 16 are not written, nor a file whose path passes
// the system's 259 characters (one line says so, the first time). Answers whether a file was
// written.
bool gpu_texture_dump(TextureDumps& dumps, const GpuTextureDesc& t, const uint32_t* texels);

// Whether the title's button image shows key caps: always with prompts mode 1 ("kb"), never with
// 0 ("pad"); otherwise when mouse-and-keyboard input is on (asking starts it) and no XInput pad
// answers. A service the input library has not filled answers no.
bool keycaps_wanted(int prompts_mode, const GpuInputHooks& input);

// Whether 256 × 128 decoded texels are the title's button image.
bool is_button_image(const GpuTextureDesc& t, const uint32_t* texels);
