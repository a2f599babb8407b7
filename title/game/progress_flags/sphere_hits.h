// Sphere hits on game objects: the hit record they deliver and the object slots they use.
#pragma once

#include <cstdint>

namespace SphereHitRecord {
inline constexpr uint32_t kMask = 0;
inline constexpr uint32_t kContact = 8;    // 4 floats, cleared
inline constexpr uint32_t kPosition = 24;  // 4 floats, cleared
inline constexpr uint32_t kCentre = 40;    // Vec4: the sphere's centre
inline constexpr uint32_t kTestFlags = 60;  // byte
inline constexpr uint32_t kFlags = 64;
inline constexpr uint32_t kItem = 72;
inline constexpr uint32_t kSize = 76;
inline constexpr uint8_t kNoContactVector = 2;
inline constexpr uint32_t kHitFlag = 1u << 19;
}  // namespace SphereHitRecord

namespace SphereHit {
inline constexpr uint32_t kBaseFlags = 0x10000;
inline constexpr uint32_t kAcceptSlot = 45;
inline constexpr uint32_t kHitSlot = 49;
inline constexpr uint32_t kItemVolumeSlot = 12;
inline constexpr uint32_t kUseAttachments = 0x4;  // in the low byte of the volume's mask
inline constexpr uint32_t kListFirst = 0;         // FlaggedObjectList: the first node
inline constexpr uint32_t kNodeNext = 4;
inline constexpr uint32_t kNodeObject = 8;
inline constexpr uint32_t kItemNode = 4;          // an attachment item's list node
inline constexpr uint32_t kItemFlags = 16;        // byte, bit 0: takes part
inline constexpr uint8_t kSphereKind = 1;
inline constexpr uint32_t kSceneAttachments = 316;  // the scene object's first attachment node
}  // namespace SphereHit
