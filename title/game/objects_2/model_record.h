// ModelRecordObject: a GameObject base whose set-up hook reads identifiers from its placement
// record; and the sizes of the classes created beside it.
#pragma once

#include <cstdint>

namespace ModelRecordGameObject {
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kIds = 1020;        // seven identifiers, then the progress flag at +1048
inline constexpr uint32_t kIdWords = 8;
inline constexpr uint32_t kChildMask = 1052;  // u16: bit i selects child slot i
inline constexpr uint32_t kHitCount = 1056;   // s32 hit counter, 0..3
inline constexpr uint32_t kHitTimer = 1060;   // CountdownTimer: hit debounce
inline constexpr uint32_t kStamp = 1064;      // f32: the hit timer's last clock
inline constexpr uint32_t kNearest = 1068;    // index of the nearest 68-byte record, -1 = none
inline constexpr uint32_t kNoSave = 1072;     // byte: when non-zero the state is not saved
inline constexpr uint32_t kSize = 1076;
}  // namespace ModelRecordGameObject

// The model-record object's placement record.
namespace ModelPlacementRecord {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kIds = 52;        // six words to +1020..+1040
inline constexpr uint32_t kIdCount = 6;
inline constexpr uint32_t kQueryFlags = 76;
inline constexpr uint32_t kChildMask = 80;  // u16: resource-child mask
inline constexpr uint32_t kFlagBase = 0x44000000;
inline constexpr uint8_t kRefused = 0x02;   // byte +956
inline constexpr uint32_t kFindRecord = 0x10;
inline constexpr uint32_t kNeedsSlot37 = 0x300;
inline constexpr uint32_t kEntryFlags = 4;  // byte of the 68-byte entry
inline constexpr uint32_t kVariant = 1024;  // the object's model variant
inline constexpr uint32_t kFlagField = 1048;
inline constexpr uint32_t kFlagWord = 952;
}  // namespace ModelPlacementRecord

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
