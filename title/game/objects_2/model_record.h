// ModelRecordObject: a GameObject base whose set-up hook reads identifiers from its placement
// record; and the sizes of the classes created beside it.
#pragma once

#include <cstdint>

namespace ModelRecordGameObject {
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kIds = 1020;        // seven identifiers, then the progress flag at +1048
inline constexpr uint32_t kIdWords = 8;
inline constexpr uint32_t kHalf1052 = 1052;   // u16
inline constexpr uint32_t kWord1056 = 1056;
inline constexpr uint32_t kWord1060 = 1060;
inline constexpr uint32_t kStamp = 1064;      // f32 game clock at construction
inline constexpr uint32_t kNearest = 1068;    // index of the nearest 68-byte record, -1 = none
inline constexpr uint32_t kByte1072 = 1072;
inline constexpr uint32_t kSize = 1076;
}  // namespace ModelRecordGameObject

namespace SpinPairHolderObject {
inline constexpr uint32_t kSize = 1220;
}  // namespace SpinPairHolderObject

namespace SeekingShotObject {
inline constexpr uint32_t kSize = 1076;
}  // namespace SeekingShotObject

// PackageSmallObject: a small object that holds two data packages until a progress flag is set.
namespace PackageSmallObject {
inline constexpr uint32_t kHolding = 296;     // byte
inline constexpr uint32_t kSize = 300;
inline constexpr uint32_t kReleaseFlag = 0x44000082;
inline constexpr uint32_t kPackageA = 0x0100010E;
inline constexpr uint32_t kPackageB = 0x01000086;
inline constexpr uint32_t kKeeperKey = 0x41000154;
inline constexpr uint32_t kFlagField = 292;   // SmallObject's progress-flag field
inline constexpr uint32_t kFlagId = 0x4400011A;
}  // namespace PackageSmallObject
