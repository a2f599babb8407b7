// Keyframe tracks of data packages and the caller's search cursor.
#pragma once

#include <cstdint>

// PackageAnimTrack (8 bytes, package data): a sorted list of keys {time, values...}.
namespace PackageAnimTrack {
inline constexpr uint32_t kCount = 0x0;  // s16: > 0 linear, < 0 spline with -count keys
inline constexpr uint32_t kInfo = 0x2;   // s16, self-relative: the channel's info block
inline constexpr uint32_t kKeys = 0x4;   // s32, self-relative: the first key (0 = none)
inline constexpr uint32_t kKeyTime = 0x0;
inline constexpr uint32_t kKeyValues = 0x4;
}  // namespace PackageAnimTrack

// AnimTrackCursor (8 bytes, the caller's): where the next search starts.
namespace AnimTrackCursor {
inline constexpr uint32_t kIndex = 0x4;  // s32
inline constexpr uint32_t kSize = 8;
}  // namespace AnimTrackCursor
