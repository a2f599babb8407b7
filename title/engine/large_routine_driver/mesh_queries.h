// Edge-face meshes (the tag-7 blocks of assets) and the records of the two proximity queries
// over them.
#pragma once

#include <cstdint>

namespace EdgeFaceMesh {
inline constexpr uint32_t kChainCount = 0x0;  // s32
inline constexpr uint32_t kChains = 0x4;      // s32 offset from the field, 0 = none
inline constexpr uint32_t kFanCount = 0x8;    // s32
inline constexpr uint32_t kFans = 0xC;        // s32 offset from the field, 0 = none
inline constexpr uint32_t kEdgeEnable = 0x10;  // u16
}  // namespace EdgeFaceMesh

// The 16-byte units of chains and fans: a head {count, flags, id, x, y, z} and point units
// {-, flags, id, x, y, z} (chains) or vertex units {x, y, z, -} (fans).
namespace MeshUnit {
inline constexpr uint32_t kCount = 0x0;  // byte
inline constexpr uint32_t kFlags = 0x1;  // byte
inline constexpr uint32_t kId = 0x2;     // u16
inline constexpr uint32_t kPoint = 0x4;  // x, y, z (head and chain points; the fan normal)
inline constexpr uint32_t kVertex = 0x0;  // x, y, z of a fan vertex
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kShortFanUnits = 3;  // a fan of fewer than three vertices spans 48 bytes
}  // namespace MeshUnit

// ProximityQuery and its two forms.
namespace ProximityQuery {
inline constexpr uint32_t kPoint = 0x0;
inline constexpr uint32_t kPasses = 0x10;  // byte
inline constexpr uint32_t kRadius = 0x14;
inline constexpr uint32_t kOwner = 0x18;       // nearest-feature form
inline constexpr uint32_t kHit = 0x1C;         // nearest-feature form: the FeatureHit
inline constexpr uint32_t kFirstBlock = 0x18;  // list form
inline constexpr uint32_t kLastBlock = 0x1C;
inline constexpr uint32_t kHitCount = 0x20;
inline constexpr uint8_t kQueryEdges = 0x1;
inline constexpr uint8_t kQueryFaces = 0x2;
}  // namespace ProximityQuery

namespace FeatureHit {
inline constexpr uint32_t kKind = 0x0;
inline constexpr uint32_t kId = 0x4;  // u16
inline constexpr uint32_t kSub = 0x8;
inline constexpr uint32_t kPoint = 0xC;
inline constexpr uint32_t kDirection = 0x1C;
inline constexpr uint32_t kCorner0 = 0x2C;
inline constexpr uint32_t kCorner1 = 0x3C;
inline constexpr uint32_t kCorner2 = 0x4C;
inline constexpr uint32_t kMatrix = 0x5C;
inline constexpr uint32_t kSize = 156;
inline constexpr uint32_t kEdge = 1;
inline constexpr uint32_t kFace = 2;
inline constexpr uint32_t kEdgeEnd = 3;
inline constexpr uint32_t kFaceBoundary = 4;
}  // namespace FeatureHit

// FeatureHitBlock: slot 0 the links, slots 1 to 32 hits.
namespace FeatureHitBlock {
inline constexpr uint32_t kNext = 0x0;
inline constexpr uint32_t kPrevious = 0x4;
inline constexpr uint32_t kHits = 32;
inline constexpr uint32_t kSize = 5148;
}  // namespace FeatureHitBlock

// BlockSetEntry (28 bytes): owner data, then a counted object array and two owned blocks.
namespace BlockSetEntry {
inline constexpr uint32_t kObjects = 0xC;
inline constexpr uint32_t kBlockA = 0x10;
inline constexpr uint32_t kWord20 = 0x14;
inline constexpr uint32_t kBlockB = 0x18;
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kFlagFree = 1;
inline constexpr uint32_t kFlagArray = 2;
}  // namespace BlockSetEntry

// BlockSetArray (8 bytes): {first entry, count}.
namespace BlockSetArray {
inline constexpr uint32_t kEntries = 0x0;
inline constexpr uint32_t kCount = 0x4;
}  // namespace BlockSetArray
