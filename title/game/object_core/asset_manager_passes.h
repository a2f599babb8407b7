// Fields of the package manager's scene objects and records that the asset manager's scene passes
// and overrides read.
#pragma once

#include <cstdint>

namespace AssetManagerScene {
inline constexpr uint32_t kSceneList = 132;   // pointer to the scene-object list {first, last}
inline constexpr uint32_t kSlotStep = 7;      // of a scene object
inline constexpr uint32_t kSlotDelete = 0;    // of a scene object: its deleting destructor
inline constexpr uint32_t kSlotLinkedDelete = 1;  // of the linked object
}  // namespace AssetManagerScene

// The scene object as the passes see it: its list node, flag byte, link and order value.
namespace PassSceneObject {
inline constexpr uint32_t kNode = 4;          // {previous node, next node}
inline constexpr uint32_t kFlags = 16;        // byte
inline constexpr uint32_t kLink = 324;
inline constexpr uint32_t kOrder = 384;       // s32
inline constexpr uint8_t kStepped = 0x08;
inline constexpr uint8_t kRemoved = 0x10;
}  // namespace PassSceneObject

// The list node the passes walk.
namespace PassNode {
inline constexpr uint32_t kPrevious = 0;
inline constexpr uint32_t kNext = 4;
}  // namespace PassNode

// A model item as the mode override sees it.
namespace ModeItem {
inline constexpr uint32_t kMode = 272;
inline constexpr uint32_t kSlotDescriptor = 1;
inline constexpr uint32_t kSlotMeasure = 7;
}  // namespace ModeItem

// The resource handed to the item creation and the records it reaches.
namespace CreatedResource {
inline constexpr uint32_t kPackageRecord = 28;
inline constexpr uint32_t kId = 32;
}  // namespace CreatedResource

namespace ResourcePackageRecord {
inline constexpr uint32_t kDataRoot = 36;
}  // namespace ResourcePackageRecord

namespace PackageDataRoot {
inline constexpr uint32_t kKey = 4;
inline constexpr uint32_t kIdTable = 100;
inline constexpr uint32_t kEntries = 104;     // self-relative, 20-byte entries
inline constexpr uint32_t kEntrySize = 20;
}  // namespace PackageDataRoot

namespace SceneSmallObject {
inline constexpr uint32_t kVariant = 140;     // 1 to 4 choose the progress flag
}  // namespace SceneSmallObject
