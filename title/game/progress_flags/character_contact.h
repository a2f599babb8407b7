// The character's contact with the volumes of objects: the fields of the character and of the hit
// record that the point-target walk uses.
#pragma once

#include <cstdint>

namespace CharacterContact {
inline constexpr uint32_t kScene = 4;
inline constexpr uint32_t kVolume = 1584;       // 48-byte volume
inline constexpr uint32_t kVolumeFetched = 1632;  // byte
inline constexpr uint32_t kQueryMask = 2020;
inline constexpr uint32_t kVector = 2132;       // Vec4
inline constexpr uint32_t kObjectCounterA = 92;   // of the game object
inline constexpr uint32_t kObjectCounterB = 484;  // of the game object
inline constexpr uint32_t kSlotReacting = 49;
inline constexpr uint32_t kSlotSolid = 47;
inline constexpr uint32_t kVolumeSkipBit = 0x10;
}  // namespace CharacterContact

namespace ContactHitRecord {
inline constexpr uint32_t kFlagsOrMask = 0;   // query flags in, then the object volume's mask
inline constexpr uint32_t kPointId = 4;
inline constexpr uint32_t kVector = 24;       // Vec4
inline constexpr uint32_t kCentre = 40;       // Vec4
inline constexpr uint32_t kMask = 56;
inline constexpr uint32_t kStopFirst = 60;    // byte, bit 0
inline constexpr uint32_t kQuery = 64;        // 1 solid, 0 reacting
inline constexpr uint32_t kSolid = 1;
inline constexpr uint32_t kReacting = 0;
}  // namespace ContactHitRecord
