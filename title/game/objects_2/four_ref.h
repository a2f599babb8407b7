// FourRefObject: a GameObject switch holding up to four point-list asset references; the active
// character passing any of their tests flips one value written to a section record of its owner's
// data and to up to four package objects.
#pragma once

#include <cstdint>

namespace FourRefObject {
inline constexpr uint32_t kRefs = 1020;         // four AssetRefB pointers
inline constexpr uint32_t kSectionIndex = 1036; // -1 = none
inline constexpr uint32_t kPackageIds = 1040;   // four typed IDs
inline constexpr uint32_t kFlags = 1056;
inline constexpr uint32_t kSize = 1060;
inline constexpr uint32_t kCount = 4;
inline constexpr uint32_t kSwitchPackages = 0x2;
inline constexpr uint32_t kSkipBelow = 0x4;
inline constexpr uint32_t kSkipAbove = 0x8;
inline constexpr uint32_t kDefaultRadiusBits = 0x40800000;  // 4.0
inline constexpr uint32_t kSlotRefPoint = 1;
}  // namespace FourRefObject

// The switch's resource record and the section record it writes.
namespace FourRefRecord {
inline constexpr uint32_t kFlags = 36;    // byte +36 bit 0: inverted value
inline constexpr uint32_t kRefIds = 52;   // four asset IDs
inline constexpr uint32_t kPackageIds = 68;
inline constexpr uint32_t kRadius = 84;   // f32
inline constexpr uint8_t kInverted = 0x01;
inline constexpr uint32_t kSectionFlags = 4;  // byte of the 68-byte section record: bit 0 off
inline constexpr uint32_t kPointY = 4;        // f32 of the point a reference answers
inline constexpr uint32_t kPointSize = 16;
}  // namespace FourRefRecord
