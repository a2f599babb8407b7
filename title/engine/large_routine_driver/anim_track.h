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

// The animation player record's fields used by the channels.
namespace AnimPlayerFields {
inline constexpr uint32_t kTarget = 0x8;
inline constexpr uint32_t kEnable = 0x1C;  // bit n: channel n still runs
}  // namespace AnimPlayerFields

// The target scene object's fields the channels write.
namespace AnimTarget {
inline constexpr uint32_t kPackage = 0x1C;
inline constexpr uint32_t kRenderFlagsHigh = 0x65;  // high byte of the render-parameter flags
inline constexpr uint32_t kParam0 = 0x104;          // bit 14
inline constexpr uint32_t kParam1 = 0x108;          // bit 15, two floats
inline constexpr uint32_t kParam2 = 0x110;          // bit 16
inline constexpr uint32_t kParam3 = 0x114;          // bit 17, four integers
inline constexpr uint32_t kSlotGetType = 1;
inline constexpr uint32_t kSlotForEachAttached = 22;
inline constexpr uint8_t kLayer0Flag = 0x8;
inline constexpr uint8_t kLayer1Flag = 0x10;
}  // namespace AnimTarget

// Info blocks of the channels' tracks.
namespace TimeTrackInfo {
inline constexpr uint32_t kMode = 0x0;  // u16
inline constexpr uint32_t kStart = 0x4;
inline constexpr uint32_t kEnd = 0x8;
}  // namespace TimeTrackInfo

namespace FrameLayerInfo {
inline constexpr uint32_t kPeriod = 0x0;  // u16
inline constexpr uint32_t kCount = 0x2;   // s8
inline constexpr uint32_t kMode = 0x3;    // byte
inline constexpr uint32_t kTable = 0x4;   // u16 frames or s16 self-relative offsets
}  // namespace FrameLayerInfo

// A parameter entry of layer 0: a package entry's typed ID and the indices it sets.
namespace FrameParamEntry {
inline constexpr uint32_t kId = 0x0;
inline constexpr uint32_t kIndexCount = 0x4;
inline constexpr uint32_t kIndices = 0xC;
}  // namespace FrameParamEntry

// The loaded package's parameter array.
namespace ParamPackage {
inline constexpr uint32_t kParamsReady = 0x158;
inline constexpr uint32_t kParams = 0x15C;
}  // namespace ParamPackage

// The ID-switch info block: a count, then 16-byte entries {key, table offset, scalar track}.
namespace IdSwitchInfo {
inline constexpr uint32_t kCount = 0x0;
inline constexpr uint32_t kEntries = 0x4;
inline constexpr uint32_t kKey = 0x0;
inline constexpr uint32_t kTable = 0x4;  // s32 offset from the field
inline constexpr uint32_t kTrack = 0x8;
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kIdTag = 0x86000000;
}  // namespace IdSwitchInfo
