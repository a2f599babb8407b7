// Views of the title's float vectors and 4x4 matrices in guest memory: element access by guest
// address and nothing else. The arithmetic stays in the translated code, written in the guest's
// order.
//
//   GuestVec4 v{c.arg(0)};
//   float x = v.get(0);                  // the float at guest v.addr
//   GuestMat4 m{c.g_ecx};
//   m.set(3, 0, x);                      // row 3, column 0: the float at m.addr + 48
//
// A vector of N floats has element i at byte 4i. A matrix is 16 floats row after row: element
// (r, k) at byte 16r + 4k, i.e. element k = 4r + col of the flat array at byte 4k; row r is a
// GuestVec4 at byte 16r. load() and store() read and write all elements in ascending order;
// copy_from() moves the words as raw bits (NaN payloads and all), as the guest's integer moves
// do.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/core/guest_memory.h"

template <uint32_t N>
struct GuestFloats {
  uint32_t addr;

  uint32_t at(uint32_t i) const { return addr + 4 * i; }
  float get(uint32_t i) const { return ldf32(at(i)); }
  void set(uint32_t i, float v) const { stf32(at(i), v); }

  std::array<float, N> load() const {
    std::array<float, N> v;
    for (uint32_t i = 0; i < N; ++i) v[i] = get(i);
    return v;
  }
  void store(const std::array<float, N>& v) const {
    for (uint32_t i = 0; i < N; ++i) set(i, v[i]);
  }
  void copy_from(GuestFloats src) const {
    for (uint32_t i = 0; i < N; ++i) st32(at(i), ld32(src.at(i)));
  }
};

using GuestVec3 = GuestFloats<3>;
using GuestVec4 = GuestFloats<4>;

struct GuestMat4 {
  uint32_t addr;

  uint32_t at(uint32_t row, uint32_t col) const { return addr + 16 * row + 4 * col; }
  float get(uint32_t row, uint32_t col) const { return ldf32(at(row, col)); }
  void set(uint32_t row, uint32_t col, float v) const { stf32(at(row, col), v); }
  GuestVec4 row(uint32_t r) const { return {addr + 16 * r}; }
  // The 16 elements as one flat array, element k at byte 4k.
  GuestFloats<16> flat() const { return {addr}; }
};
