// Frame drivers: levels reported by the collision code accumulate into a value per key, shown
// on a target object as two frame numbers and a blend.
#pragma once

#include <cstdint>

// FrameDriverTable: drivers and the key map that picks one per key.
namespace FrameDriverTable {
inline constexpr uint32_t kDriverCount = 0x8;
inline constexpr uint32_t kDrivers = 0xC;  // array of FrameDriver
inline constexpr uint32_t kKeyMap = 0x10;  // u32 per key: the driver's index
inline constexpr uint32_t kKeyCount = 0x14;
}  // namespace FrameDriverTable

// FrameDriver (24 bytes).
namespace FrameDriver {
inline constexpr uint32_t kTargetA = 0x0;
inline constexpr uint32_t kTargetB = 0x4;  // used only without target A
inline constexpr uint32_t kLimit = 0x8;
inline constexpr uint32_t kValue = 0xC;
inline constexpr uint32_t kThreshold = 0x10;
inline constexpr uint32_t kGain = 0x14;
inline constexpr uint32_t kSize = 24;
}  // namespace FrameDriver

// FrameTarget: the fields a driver writes.
namespace FrameTarget {
inline constexpr uint32_t kFlags = 0x65;      // byte
inline constexpr uint32_t kFrame = 0x70;      // u16
inline constexpr uint32_t kNextFrame = 0x72;  // u16
inline constexpr uint32_t kBlend = 0x75;      // byte
inline constexpr uint8_t kDriven = 0x10;
}  // namespace FrameTarget

// The object that holds a table keeps it at +72 (the body's attached object).
namespace DriverHost {
inline constexpr uint32_t kDriverTable = 0x48;
}  // namespace DriverHost
