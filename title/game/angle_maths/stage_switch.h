// The stage switch object's fields and constants.
#pragma once

#include <cstdint>

namespace StageSwitchFields {
inline constexpr uint32_t kFlags = 148;        // small-object flag word
inline constexpr uint32_t kSounds = 296;       // sound list {first, last}
inline constexpr uint32_t kMode = 304;
inline constexpr uint32_t kPackagesHeld = 308; // byte
inline constexpr uint32_t kResetFlag = 0x10;
inline constexpr uint32_t kModes = 5;          // 0..4
inline constexpr uint32_t kGroups = 6;
inline constexpr uint32_t kMarkers = 4;
inline constexpr uint32_t kSound = 0x1AF00663;
inline constexpr uint32_t kPackageA = 0x01000102;
inline constexpr uint32_t kPackageB = 0x01000086;
inline constexpr uint32_t kNodeKey1 = 0x41000007;
inline constexpr uint32_t kNodeKey2 = 0x42000001;
inline constexpr int32_t kNodeLoadable1 = 1;   // resource-node load states that get loaded
inline constexpr int32_t kNodeLoadable4 = 4;
}  // namespace StageSwitchFields

// What the stage switch reads of a resource node and of a marker record.
namespace StageSwitchNode {
inline constexpr uint32_t kLoadState = 16;
}  // namespace StageSwitchNode

namespace StageSwitchMarker {
inline constexpr uint32_t kPosition = 48;  // four floats
}  // namespace StageSwitchMarker
