// TriggerVolumeObject: a volume placed from a resource record (a point-list asset or a sphere)
// that hits the active character while it is inside, or while it is outside.
#pragma once

#include <cstdint>

namespace TriggerVolumeObject {
inline constexpr uint32_t kMode = 1020;       // s32: 1 point list, 2 sphere
inline constexpr uint32_t kCondition = 1024;  // s32: 1 fire inside, 2 fire outside
inline constexpr uint32_t kArmed = 1028;      // byte
inline constexpr uint32_t kAssetId = 1032;
inline constexpr uint32_t kAssetRef = 1036;   // AssetRefB, owned
inline constexpr uint32_t kRadius2 = 1040;    // f32
inline constexpr uint32_t kSize = 1044;

inline constexpr uint32_t kModePoints = 1;
inline constexpr uint32_t kModeSphere = 2;
inline constexpr uint32_t kFireInside = 1;
inline constexpr uint32_t kFireOutside = 2;
inline constexpr uint32_t kAssetRefSize = 28;
inline constexpr uint32_t kMessageArm = 0;
inline constexpr uint32_t kMessageDisarm = 1;
inline constexpr uint32_t kProgressLimit = 64;
inline constexpr uint32_t kChildObject = 188;  // the object linked from the resource child
inline constexpr uint32_t kSlotPushValue = 32;
inline constexpr uint32_t kSlotCharacterPush = 122;
inline constexpr uint32_t kPushCode = 32;
inline constexpr uint32_t kPushStrengthBits = 0x41A00000;  // 20.0
inline constexpr uint32_t kRumbleStrength = 128;
inline constexpr uint32_t kRumbleTime = 10;
inline constexpr uint32_t kListenerKey1 = 0x41000144;
}  // namespace TriggerVolumeObject

// The trigger volume's resource record.
namespace TriggerVolumeRecord {
inline constexpr uint32_t kFlags = 36;    // byte
inline constexpr uint32_t kAssetId = 52;
inline constexpr uint32_t kRadius = 56;   // f32
inline constexpr uint8_t kPointList = 0x01;
inline constexpr uint8_t kInside = 0x02;
inline constexpr uint8_t kArmed = 0x04;
}  // namespace TriggerVolumeRecord
