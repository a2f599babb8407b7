// DropCycleObject: a game object that repeats a cycle: its attached item drops away, then the
// object itself drops, then it waits for a frame-synchronised timer and starts again.
#pragma once

#include <cstdint>

namespace DropCycleObject {
inline constexpr uint32_t kPhase = 1020;
inline constexpr uint32_t kPeriod = 1024;
inline constexpr uint32_t kState = 1028;
inline constexpr uint32_t kTimer = 1032;     // f32
inline constexpr uint32_t kSpeed = 1036;     // f32
inline constexpr uint32_t kTop = 1040;       // f32 start height
inline constexpr uint32_t kDistance = 1044;  // f32
inline constexpr uint32_t kAccel = 1048;     // f32
inline constexpr uint32_t kPushed = 1052;    // byte
inline constexpr uint32_t kItem = 1056;
inline constexpr uint32_t kItemPosition = 1060;  // Vec4
inline constexpr uint32_t kSize = 1076;
inline constexpr uint32_t kItemDropping = 0;
inline constexpr uint32_t kObjectDropping = 1;
inline constexpr uint32_t kWaiting = 2;
inline constexpr uint32_t kDefaultPeriod = 300;
inline constexpr uint32_t kDefaultDistanceBits = 0x41C80000;  // 25.0
inline constexpr uint32_t kDefaultKey = 0x01000038;
inline constexpr uint32_t kItemType = 0x020000CB;
inline constexpr uint8_t kItemTransformFlags = 3;
inline constexpr uint32_t kItemTransformByte = 124;
inline constexpr uint32_t kToucherFlags = 60;
inline constexpr uint32_t kTouched = 0x2;
}  // namespace DropCycleObject

// The drop-cycle object's record.
namespace DropCycleRecord {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kPhase = 52;
inline constexpr uint32_t kPeriod = 56;
inline constexpr uint32_t kAccel = 60;
inline constexpr uint32_t kPointList = 64;
inline constexpr uint32_t kTypeRecord = 168;  // pointer; its +220 is the item key
inline constexpr uint32_t kTypeKey = 220;
inline constexpr uint32_t kListCount = 72;    // of the point-list asset
inline constexpr uint32_t kEntryY = 4;
}  // namespace DropCycleRecord
