// A 4x4 float matrix written with its values inline (the title's code stores the constants
// itself rather than loading them from its data): zeros, then the four diagonal elements.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"

// The matrix at m: diag(x, y, z, w), every other element 0.0f.
inline void put_diagonal_matrix(uint32_t m, float x, float y, float z, float w) {
  guest_fill32(m, 0u, Matrix4::kSize / 4);  // 0.0f
  stf32(m + Matrix4::element(0, 0), x);
  stf32(m + Matrix4::element(1, 1), y);
  stf32(m + Matrix4::element(2, 2), z);
  stf32(m + Matrix4::element(3, 3), w);
}

// The identity matrix at m.
inline void put_identity_matrix(uint32_t m) { put_diagonal_matrix(m, 1.0f, 1.0f, 1.0f, 1.0f); }
