// Texel decoding of NV2A textures straight from guest memory: the format classes, the swizzled
// (Morton-ordered) layout, DXT1/3/5 blocks, 8-bit palettes, YUV 4:2:2 and the 8-, 16- and 32-bit
// colour formats, addressing modes with the border colour, the image-size rule, and a whole-image
// decode for the Direct3D 11 back end's texture upload. Every result is a packed A8R8G8B8 word.
// Runs on any thread: it reads the stage record it is given and guest memory, and writes only the
// calling thread's DXT block cache. No Windows header.
//
// Sizes, decided once for both renderers:
// - Bytes per texel of uncompressed formats (image sizes and cube-face offsets): 1 for 0x00, 0x01,
//   0x0B, 0x13, 0x19, 0x1F; 2 for 0x02-0x05, 0x10, 0x11, 0x1C, 0x1D; 4 for every other code.
//   Linear formats take height x pitch whatever their element size.
// - Codes 0x40 and 0x41 are decoded here (all four bytes reversed; rotated right by 8 bits), so an
//   upload through texture_decode_image gets them converted like every other code.
// - Width and height above kTextureMaxSize are refused by texture_decode_image, so a size that the
//   title's methods give never sizes a host buffer beyond 4096 x 4096 texels.
//
// Guest memory: an element, palette word or block that lies outside guest RAM and the contiguous
// window reads as zero bytes; nothing here reads outside guest memory.
#pragma once

#include <cstdint>

#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/nv2a_state.h"

inline constexpr uint32_t kTextureMaxSize = 4096;

// Format classes.
bool tex_format_compressed(uint32_t format);  // 0x0C, 0x0E, 0x0F
bool tex_format_swizzled(uint32_t format);    // not linear (compressed codes included)
bool tex_format_pow2(uint32_t format);        // swizzled or compressed: size from the format word
uint32_t tex_format_linear_twin(uint32_t format);
// Bytes per texel for image sizes (see above).
uint32_t tex_bytes_per_texel(uint32_t format);
// 8, 16 or 0.
uint32_t dxt_block_bytes(uint32_t format);

// value x 255 / (2^bits - 1), truncating.
uint32_t expand_to_8bit(uint32_t value, uint32_t bits);

// Addressing: mode 1 wrap, 2 mirror, anything else clamp. n = 0 gives 0.
int texcoord_wrap(int a, int n, uint32_t mode);

// The element index of (x, y) in a swizzled image of the given size.
uint32_t swizzle_index(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// The two bit masks of that interleave.
void swizzle_masks_of(uint32_t width, uint32_t height, uint32_t* x_mask, uint32_t* y_mask);
// Places the bits of v, lowest first, on the set bits of mask.
uint32_t bits_deposit(uint32_t v, uint32_t mask);

// Decodes one 8- or 16-byte block into its 16 texels (row-major).
void dxt_block_decode(const uint8_t* block, uint32_t format, uint32_t out[16]);
// Texel (x, y) of a compressed image at guest address start, through the calling thread's block
// cache. False when width is 0 or the format is not compressed.
bool dxt_texel_decode(uint32_t start, uint32_t format, uint32_t x, uint32_t y, uint32_t width,
                      uint32_t* out);

// Texel (x, y) of a stage record at byte offset face: the border colour, addressing, the layout
// and the format table. False when the stage is not usable, the format has no decoder, or the
// palette address of a palette format is 0.
bool texel_fetch_stage(const Nv2aTextureStage& stage, uint32_t face, int x, int y, uint32_t* out);

// Bytes of one image (one cube face with all its levels), raised to a multiple of 128.
uint64_t texture_image_bytes(const Nv2aTextureStage& stage);
uint64_t texture_image_bytes_of(const GpuTextureDesc& desc);

// Decodes level 0 of the descriptor's image into out[y * width + x]. False (out partly written or
// not at all) when a texel cannot be decoded, or width or height is 0 or above kTextureMaxSize.
bool texture_decode_image(const GpuTextureDesc& desc, uint32_t* out);

// The stage record a descriptor stands for, as the whole-image decode reads it (clamped
// addressing, one level, no filter, not a cube map).
Nv2aTextureStage texture_stage_of(const GpuTextureDesc& desc);

// Whether the whole-image decode runs its AVX2 kernels on this processor (else its SSE2 ones).
bool texture_decode_avx2_supported();

// Whether it runs its AVX-512 kernels (palette, YUV, DXT, 16-bit and swizzled 32-bit images) here.
bool texture_decode_avx512_supported();

// Tests: the kernels texture_decode_image may use, the best this processor runs (the default), at
// most the AVX2 ones, at most the SSE2 ones, or none (the per-texel code alone).
enum class TextureDecodePath { kBest, kAvx2, kSse2, kScalar };
void texture_decode_path_for_test(TextureDecodePath path);
