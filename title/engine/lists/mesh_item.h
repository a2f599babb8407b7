// The mesh item: the scene node that draws, picks and bounds the model objects of a package
// entry, with one array of instance elements per detail level.
#pragma once

#include <cstdint>

namespace MeshItem {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kPackage = 0x1C;    // PackageRef of the scene-node base
inline constexpr uint32_t kTypedId = 0x20;
inline constexpr uint32_t kGeneration = 0x24;
inline constexpr uint32_t kLevelArrays = 0x104;  // four {data, count} arrays of 104-byte elements
inline constexpr uint32_t kLevelArraySize = 8;
inline constexpr uint32_t kLevels = 4;
inline constexpr uint32_t kLowestLevel = 0x124;   // byte
inline constexpr uint32_t kHighestLevel = 0x125;  // byte
inline constexpr uint32_t kViewDistance = 0x128;  // f32
inline constexpr uint32_t kEffects = 0x12C;       // List
inline constexpr uint32_t kSize = 308;
inline constexpr uint8_t kTopLevel = 3;
}  // namespace MeshItem

// What binding and drawing read of the scene node, the entries, the model objects and the draw
// elements.
namespace MeshDraw {
inline constexpr uint32_t kFirstChild = 0x14;
inline constexpr uint32_t kRenderParams = 0x4C;
inline constexpr uint32_t kWorldMatrix = 0x88;
inline constexpr uint32_t kPackageRoot = 0x24;       // PackageFile: the loaded data root
inline constexpr uint32_t kEntryId = 0x0;
inline constexpr uint32_t kEntryModel = 0xC;
inline constexpr uint32_t kEntryLevels = 0x10;       // bits 8..31: offset from here to the table
inline constexpr uint32_t kModelFlags = 0x4;         // byte; bit 2 = camera-facing
inline constexpr uint8_t kModelBillboard = 0x4;
inline constexpr uint32_t kModelSlotDraw = 3;        // (instances, 0)
inline constexpr uint32_t kRendererSlotApply = 8;
inline constexpr uint32_t kElementSize = 20;
inline constexpr uint32_t kElementEntry = 0x0;
inline constexpr uint32_t kElementLevel = 0x4;       // u16
inline constexpr uint32_t kElementOptions = 0x6;     // u16
inline constexpr uint32_t kElementFade = 0x8;        // f32
inline constexpr uint32_t kElementWordA = 0xC;
inline constexpr uint32_t kElementWordB = 0x10;
inline constexpr uint16_t kOptionWords = 0x1;
inline constexpr uint16_t kOptionFade = 0x4;
inline constexpr uint32_t kElementsMax = 8;          // room for the selection's elements
inline constexpr uint32_t kParamsShade = 0x24;       // u16 of the global render parameters
inline constexpr uint32_t kParamsShadeScale = 0x26;  // u16
inline constexpr uint32_t kParamsFade = 0x29;        // byte
inline constexpr uint8_t kParamsKeepBit = 0x10;      // bit 4 of the global flag byte
inline constexpr uint32_t kRenderParamsSize = 48;
inline constexpr uint32_t kMatrixSize = 64;
inline constexpr uint32_t kEffectFlag = 0x1D4;       // byte of the effect's record
inline constexpr uint32_t kVisitComputeWorld = 0x1;
inline constexpr uint32_t kVisitDraw = 0x2;
}  // namespace MeshDraw

// The queries' records and what they read of the model objects.
namespace MeshQuery {
inline constexpr uint32_t kModelFlags = 0x4;      // word; bit 8 = the object takes queries
inline constexpr uint32_t kModelQueries = 0x100;
inline constexpr uint32_t kModelBounds = 0x10;    // 32 bytes: minimum, maximum
inline constexpr uint32_t kModelTags = 0x40;      // tagged block
inline constexpr uint32_t kTagPoints = 6;
inline constexpr uint32_t kTagShapes = 7;
inline constexpr uint32_t kSlotRay = 9;           // (ray query, instances, 0)
inline constexpr uint32_t kSlotLevel = 10;        // (record)
inline constexpr uint32_t kSlotVisit = 11;        // (record, instances, 0)
inline constexpr uint32_t kSlotModel = 13;        // (record, instances)
inline constexpr uint32_t kLevelAllowed = 0x4;    // level request: allowed-level bits
inline constexpr uint32_t kRayOrigin = 0x0;
inline constexpr uint32_t kRayDirection = 0x10;
inline constexpr uint32_t kRayWorldOrigin = 0x20;
inline constexpr uint32_t kRayWorldDirection = 0x30;
inline constexpr uint32_t kRayLevel = 0xB0;
inline constexpr uint32_t kShapeHitNode = 0x18;
inline constexpr uint32_t kLevelQueryLevel = 0x28;
inline constexpr uint32_t kModelQueryMatrix = 0x10;
inline constexpr uint32_t kModelQueryFilter = 0x54;
inline constexpr uint32_t kVisitNode = 0x2C;
inline constexpr uint32_t kVisitWord = 0x30;
inline constexpr uint32_t kVisitMatrix = 0x34;
inline constexpr uint32_t kVisitLevel = 0x13C;
inline constexpr uint32_t kPointCount = 0x5;      // byte of the attachment-point table
inline constexpr uint32_t kPointFirst = 0x6;      // s16 offset from here
inline constexpr uint32_t kPointSize = 48;
inline constexpr uint32_t kArrayCount = 0x8;
inline constexpr uint32_t kArrayData = 0xC;
inline constexpr uint32_t kFlagChildren = 0x80;
}  // namespace MeshQuery
