/*
 * Derives working values from the graphics-state record of the current GPU device: software depth
 * buffers cached by zeta offset, the clear depth as a float, and texture sizes from format codes.
 * The depth helpers read the surface fields when called, so the zeta offset and surface format
 * must be set first; the texture helpers use their arguments alone. The record owns the depth
 * blocks until nv2a_state_free_buffers releases them.
 */
#include "runtime/gpu/nv2a_state.h"

#include <cstdlib>
#include <cstring>

#include "runtime/gpu/gpu_device_record.h"

Nv2aState& nv2a_state() { return gpu_device().state; }

float* soft_depth_buffer(bool create) {
  Nv2aState& s = nv2a_state();
  for (uint32_t i = 0; i < kSoftDepthSlots; ++i)
    if (s.soft_depth_buffers[i] && s.soft_depth_key[i] == s.surface_zeta_offset)
      return s.soft_depth_buffers[i];
  if (!create) return nullptr;
  // Slots are taken in turn, and the mask needs a power-of-two slot count. A fifth offset lands in
  // slot 0 again, reusing its block and losing the old depths.
  const uint32_t slot = s.soft_depth_counter & (kSoftDepthSlots - 1);
  ++s.soft_depth_counter;
  if (!s.soft_depth_buffers[slot]) {
    s.soft_depth_buffers[slot] =
        static_cast<float*>(std::malloc(kSoftDepthEntries * sizeof(float)));
    if (!s.soft_depth_buffers[slot]) return nullptr;
  }
  s.soft_depth_key[slot] = s.surface_zeta_offset;
  float far_value;
  std::memcpy(&far_value, &kSoftDepthFar, 4);
  float* b = s.soft_depth_buffers[slot];
  for (uint32_t i = 0; i < kSoftDepthEntries; ++i) b[i] = far_value;
  return b;
}

float depth_clear_value() {
  const Nv2aState& s = nv2a_state();
  if ((s.surface_format & 0xF0) == 0x10) return static_cast<float>(s.clear_depth_value & 0xFFFF);
  // The low 8 bits drop out: 0xFFFFFF00 gives 16777215, which a float still holds exactly.
  return static_cast<float>(s.clear_depth_value / 256);
}

uint32_t texture_bytes_per_texel(uint32_t format) {
  switch (format) {
    case 0:
    case 1:
    case 11:
    case 19:
    case 25:
    case 31:
      return 1;
    case 2:
    case 3:
    case 4:
    case 5:
    case 16:
    case 17:
    case 28:
    case 29:
      return 2;
    default:
      return 4;
  }
}

bool texture_format_compressed(uint32_t format) {
  return format == 0x0C || format == 0x0E || format == 0x0F;
}

bool texture_format_swizzled(uint32_t f) {
  if (texture_format_compressed(f)) return true;
  const bool linear = (f >= 0x10 && f <= 0x18) || (f >= 0x1B && f <= 0x20) || f == 0x24 ||
                      f == 0x25 || (f >= 0x2A && f <= 0x31) || (f >= 0x35 && f <= 0x37) ||
                      (f >= 0x3D && f <= 0x41) || (f >= 0x54 && f <= 0x63) ||
                      (f >= 0x65 && f <= 0x7A);
  return !linear;
}

uint64_t texture_level0_bytes(uint32_t width, uint32_t height, uint32_t pitch, uint32_t format,
                              bool swizzled) {
  // Partial blocks round up: 5 by 5 texels need 2 by 2 blocks, so 32 bytes in format 12 and 64 in
  // format 14.
  const uint64_t blocks = (uint64_t{width} + 3) / 4 * ((uint64_t{height} + 3) / 4);
  if (format == 12) return blocks * 8;
  if (format == 14 || format == 15) return blocks * 16;
  if (swizzled) return uint64_t{texture_bytes_per_texel(format)} * width * height;
  return uint64_t{pitch} * height;
}

void nv2a_state_free_buffers(Nv2aState& s) {
  for (float*& b : s.soft_depth_buffers) {
    std::free(b);
    b = nullptr;
  }
}
