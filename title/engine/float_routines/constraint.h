// The constraint records between two rigid bodies (64 bytes; the kind word at +60).
#pragma once

#include <cstdint>

// ConstraintRecord of kind 1: per-axis limits on the relative rotation's vector part.
namespace ConstraintRecord {
inline constexpr uint32_t kLower = 0x0;   // Vec4, x y z read
inline constexpr uint32_t kUpper = 0x10;  // Vec4, x y z read
inline constexpr uint32_t kBodyA = 0x20;
inline constexpr uint32_t kBodyB = 0x24;
inline constexpr uint32_t kStrength = 0x28;
inline constexpr uint32_t kKind = 0x3C;
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kKindAngularLimit = 1;
}  // namespace ConstraintRecord
