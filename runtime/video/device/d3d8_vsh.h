// Vertex programs of the device: the 16-byte instruction decoder, the HLSL translation, the
// program store that hands out handles 0x10000 to 0x1007F, and the 192 program constants.
// d3d8_vsh_win32.cpp compiles, caches and binds the translated shaders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/video/device/d3d8_types.h"

inline constexpr int kD3D8VshSlots = 128;
inline constexpr int kD3D8VshMaxInstructions = 136;
inline constexpr int kD3D8VshConstants = 192;

// A bit field of `width` bits at bit `pos` of an array of 32-bit words (bit n is word n / 32).
uint32_t d3d8_vsh_bits(const uint32_t* words, uint32_t pos, uint32_t width);

struct D3D8VshOperand {
  uint32_t negate, type, temp, swizzle[4];  // type 0 temporary, 1 input, 2 constant, 3 temp 0
};
struct D3D8VshInstruction {
  uint32_t mac, ilu, constant, input;
  D3D8VshOperand a, b, c;
  uint32_t mac_temp, mac_mask, mac_out;
  uint32_t ilu_temp, ilu_mask, ilu_out;
  uint32_t relative, final;
};
D3D8VshInstruction d3d8_vsh_decode(const uint32_t words[4]);

// The HLSL of a program (up to its final instruction or 136); the length, or 0 when it does not
// fit. *input_mask collects the input registers the operands read.
size_t d3d8_vsh_hlsl(const uint32_t* words, int count, char* out, size_t size,
                     uint32_t* input_mask);
// Bytes of the input-layout element of input register `reg` for an FVF (its DXGI format too).
uint32_t d3d8_vsh_input_format(uint32_t reg, uint32_t fvf, uint32_t* bytes);

// The program store and constants (portable state of the current layer; the win32 side reads
// them).
struct D3D8VshProgram {
  uint32_t words[kD3D8VshMaxInstructions * 4];
  int count;
  bool used;
};
struct D3D8VshStore {
  D3D8VshProgram programs[kD3D8VshSlots];
  float constants[kD3D8VshConstants][4];
  bool constants_dirty = true;
};
D3D8VshProgram* d3d8_vsh_program(uint32_t handle);  // null outside 0x10000-0x1007F or unused
D3D8Result d3d8_vsh_create_program(const uint32_t* instructions, int count, uint32_t* handle);
D3D8Result d3d8_vsh_delete_program(uint32_t handle);
void d3d8_vsh_store_clear();
// The constants: float4 x 192 and whether they changed since the last upload.
float (*d3d8_vsh_constants())[4];
bool& d3d8_vsh_constants_dirty();
// SetVertexShaderConstant: with data and register >= 0, float4 values to registers register up to
// min(register + count, 192) - 1; marks the constants changed.
void d3d8_vsh_set_constants(int32_t reg, const void* data, uint32_t count);
