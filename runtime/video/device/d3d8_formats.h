// Texel formats of the Direct3D-8-style layer: the one-byte format codes (the console's Direct3D 8
// codes 0x00-0x41 and the layer's own 0x42-0x7A), their Direct3D 11 formats, their sizes on the
// title side, the predicates the uploads consult, the conversions applied on upload and the
// unswizzling of the console's swizzled layout. Pure functions, except that palettised texels
// are looked up in a stage palette (d3d8_record.h). No Windows header.
#pragma once

#include <cstddef>
#include <cstdint>

// Direct3D 11 formats by their DXGI numbers (checked against the SDK enumeration on Windows).
enum DxgiFormat : uint32_t {
  kDxgiUnknown = 0,
  kDxgiR32G32B32A32Float = 2,
  kDxgiR32G32B32A32Sint = 4,
  kDxgiR32G32B32Float = 6,
  kDxgiR16G16B16A16Float = 10,
  kDxgiR16G16B16A16Unorm = 11,
  kDxgiR16G16B16A16Snorm = 13,
  kDxgiR32G32Float = 16,
  kDxgiR10G10B10A2Unorm = 24,
  kDxgiR11G11B10Float = 26,
  kDxgiR8G8B8A8Unorm = 28,
  kDxgiR8G8B8A8Snorm = 31,
  kDxgiR16G16Float = 34,
  kDxgiR16G16Unorm = 35,
  kDxgiR16G16Snorm = 37,
  kDxgiD32Float = 40,
  kDxgiR32Float = 41,
  kDxgiR32Uint = 42,
  kDxgiD24UnormS8Uint = 45,
  kDxgiR8G8Unorm = 49,
  kDxgiR8G8Snorm = 51,
  kDxgiR16Float = 54,
  kDxgiD16Unorm = 55,
  kDxgiR16Unorm = 56,
  kDxgiR16Uint = 57,
  kDxgiR8Unorm = 61,
  kDxgiA8Unorm = 65,
  kDxgiBc1Unorm = 71,
  kDxgiBc2Unorm = 74,
  kDxgiBc3Unorm = 77,
  kDxgiBc5Unorm = 83,
  kDxgiB5G6R5Unorm = 85,
  kDxgiB5G5R5A1Unorm = 86,
  kDxgiB8G8R8A8Unorm = 87,
  kDxgiB8G8R8X8Unorm = 88,
  kDxgiB4G4R4A4Unorm = 115,
};

// The layer's format codes the rest of the layer names.
enum : uint32_t {
  kD3D8FmtA8R8G8B8Linear = 0x12,  // the movie player's texture
  kD3D8FmtX8R8G8B8 = 0x07,        // the back buffer
  kD3D8FmtPalettised = 0x0B,
  kD3D8FmtA8 = 0x19,
  kD3D8FmtA8Linear = 0x1F,
  kD3D8FmtD24S8 = 0x2A,
  kD3D8FmtD16 = 0x2C,
  kD3D8FmtIndex16 = 101,
  kD3D8FmtIndex32 = 102,
};

// Direct3D 11 format of a code; a code without a row logs
// "D3D8: Unknown format 0x%X, using R8G8B8A8" and gives R8G8B8A8_UNORM.
uint32_t d3d8_format_to_dxgi(uint32_t code);
// Bits per texel on the title side, and after the upload's conversion.
uint32_t d3d8_format_bits(uint32_t code);
uint32_t d3d8_format_upload_bits(uint32_t code);
// Row pitch in bytes of `width` texels (4x4 blocks of 8 or 16 bytes for block-compressed codes).
uint32_t d3d8_format_pitch(uint32_t code, uint32_t width);
int d3d8_format_is_compressed(uint32_t code);
int d3d8_format_is_depth(uint32_t code);
int d3d8_format_is_swizzled(uint32_t code);
int d3d8_format_needs_conversion(uint32_t code);
int d3d8_format_is_palettised(uint32_t code);

// Converts `height` rows of `width` texels, tightly packed at title-side size, into rows of
// width x upload bytes; palettised texels go through stage palette `palette_index`.
void d3d8_convert_texels(uint32_t code, uint32_t width, uint32_t height, const uint8_t* src,
                         uint8_t* dst, uint32_t palette_index);

// The two bit masks of the 2D swizzled layout (x takes the lower bit of each level).
void d3d8_swizzle_masks(uint32_t width, uint32_t height, uint32_t* x_mask, uint32_t* y_mask);
// The swizzled index of texel (x, y, z) in a width x height x depth layout.
uint32_t d3d8_swizzle_index(uint32_t x, uint32_t y, uint32_t z, uint32_t width, uint32_t height,
                            uint32_t depth);
// Swizzled source to linear destination rows of width x bytes (and slices of height rows).
void d3d8_unswizzle_2d(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height,
                       uint32_t bytes);
void d3d8_unswizzle_3d(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height,
                       uint32_t depth, uint32_t bytes);

// The level chain of a system copy: levels follow each other from level 0; level l is
// max(W >> l, 1) x max(H >> l, 1) x max(D >> l, 1) texels.
struct D3D8LevelShape {
  uint32_t width, height, depth;
  uint32_t rows;   // height, or (height + 3) / 4 for block-compressed codes
  uint32_t pitch;  // d3d8_format_pitch(code, width)
  uint64_t size;   // rows x pitch x depth
};
D3D8LevelShape d3d8_level_shape(uint32_t code, uint32_t width, uint32_t height, uint32_t depth,
                                uint32_t level);
// The level count for a request of 0: 1 + halvings of the largest dimension down to 1, at most 12.
uint32_t d3d8_full_level_count(uint32_t width, uint32_t height, uint32_t depth);
// Byte offset of a level within one chain, and the size of the whole chain.
uint64_t d3d8_level_offset(uint32_t code, uint32_t width, uint32_t height, uint32_t depth,
                           uint32_t level);
uint64_t d3d8_chain_size(uint32_t code, uint32_t width, uint32_t height, uint32_t depth,
                         uint32_t levels);
