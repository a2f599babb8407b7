// Four-float vectors of the camera routines held in host locals: loaded from and stored to guest
// memory word by word, and passed by value as four stack words.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"

namespace camera_vec {

using Vec = std::array<float, 4>;

inline Vec load(uint32_t addr) {
  return {ldf32(addr + Vec4::kX), ldf32(addr + Vec4::kY), ldf32(addr + Vec4::kZ), ldf32(addr + Vec4::kW)};
}

inline void store(uint32_t addr, const Vec& v) {
  stf32(addr + Vec4::kX, v[0]);
  stf32(addr + Vec4::kY, v[1]);
  stf32(addr + Vec4::kZ, v[2]);
  stf32(addr + Vec4::kW, v[3]);
}

// A vector whose components stay on the x87 stack: a difference or sum the routine does not store.
using Kept = std::array<double, 4>;

// a - b per component of stored or kept vectors, kept unrounded by any store (each step under
// the precision control).
template <typename A, typename B>
inline Kept diff(const GuestContext& c, const std::array<A, 4>& a, const std::array<B, 4>& b) {
  Kept r{};
  for (size_t i = 0; i < 4; ++i) r[i] = c.fprec_sub(a[i], b[i]);
  return r;
}

// a + b per component, kept as diff is.
template <typename A, typename B>
inline Kept sum(const GuestContext& c, const std::array<A, 4>& a, const std::array<B, 4>& b) {
  Kept r{};
  for (size_t i = 0; i < 4; ++i) r[i] = c.fprec_add(a[i], b[i]);
  return r;
}

// Stores a kept vector: each component rounded to a float as it is stored.
inline void store_kept(uint32_t addr, const Kept& v) {
  stf32(addr + Vec4::kX, static_cast<float>(v[0]));
  stf32(addr + Vec4::kY, static_cast<float>(v[1]));
  stf32(addr + Vec4::kZ, static_cast<float>(v[2]));
  stf32(addr + Vec4::kW, static_cast<float>(v[3]));
}

// a - b and a + b per component, each result stored as a float.
inline Vec sub(const GuestContext& c, const Vec& a, const Vec& b) {
  Vec r{};
  for (int i = 0; i < 4; ++i) r[i] = static_cast<float>(c.fprec(static_cast<double>(a[i]) - b[i]));
  return r;
}

inline Vec add(const GuestContext& c, const Vec& a, const Vec& b) {
  Vec r{};
  for (int i = 0; i < 4; ++i) r[i] = static_cast<float>(c.fprec(static_cast<double>(a[i]) + b[i]));
  return r;
}

// a + k (b - a) per component: the easing of a point towards its goal.
inline Vec ease(const GuestContext& c, const Vec& a, const Vec& b, double k) {
  Vec r{};
  for (int i = 0; i < 4; ++i) {
    double d = c.fprec(static_cast<double>(b[i]) - a[i]);
    r[i] = static_cast<float>(c.fprec(a[i] + c.fprec_mul(k, d)));
  }
  return r;
}

// The squared length over x, y and z in the order x, y, z, of a stored or a kept vector.
template <typename T>
inline double length_sq(const GuestContext& c, const std::array<T, 4>& v) {
  return c.fprec_add(c.fprec_add(c.fprec_mul(v[0], v[0]), c.fprec_mul(v[1], v[1])),
                     c.fprec_mul(v[2], v[2]));
}

inline uint32_t word(const Vec& v, int i) { return std::bit_cast<uint32_t>(v[static_cast<size_t>(i)]); }

}  // namespace camera_vec
