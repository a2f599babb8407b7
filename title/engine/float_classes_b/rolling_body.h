// The rolling body: a simulated sphere with steering, contacts and a swept step (the fields its
// construction, parameters and rise speed use).
#pragma once

#include <cstdint>

namespace RollingBody {
inline constexpr uint32_t kClearedFirst = 12;  // twelve words +12..+59, cleared by the constructor
inline constexpr uint32_t kClearedWords = 12;
inline constexpr uint32_t kWord68 = 68;
inline constexpr uint32_t kVelocity = 120;       // Vec4
inline constexpr uint32_t kContactNormal = 136;  // Vec4
inline constexpr uint32_t kPendingRise = 216;    // float
inline constexpr uint32_t kRiseLimit = 224;      // float
inline constexpr uint32_t kParams = 228;         // RollingBodyParams, ten words
inline constexpr uint32_t kFloat332 = 332;
inline constexpr uint32_t kFloat336 = 336;       // 1 after construction
inline constexpr uint32_t kFlags = 340;          // cleared with its word
inline constexpr uint32_t kSlotRiseNotify = 18;  // virtual slot called when a rise speed is set
}  // namespace RollingBody

// RollingBodyParams: ten words; +0 is the radius.
namespace RollingBodyParams {
inline constexpr uint32_t kRadius = 0;
inline constexpr uint32_t kParam12 = 12;  // +1 at set-up
inline constexpr uint32_t kParam16 = 16;  // half, at most a half
inline constexpr uint32_t kParam20 = 20;  // (1 - p) / radius^2
inline constexpr uint32_t kParam24 = 24;  // scaled
inline constexpr uint32_t kParam36 = 36;  // scaled
inline constexpr uint32_t kWords = 10;
}  // namespace RollingBodyParams
