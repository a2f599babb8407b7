// The asset manager: the loaded level packages numbered through a table of package slots, the
// view items, the frame's render parameters and the list heads of the scene-object passes. Its
// growable arrays have the WordList layout (title/engine/resources/box_tree.h).
#pragma once

#include <cstdint>

namespace AssetManager {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kSlots = 0x4;          // WordList of 16-byte PackageSlots, step 64
inline constexpr uint32_t kPackages = 0x14;      // WordList of Package pointers in load order
inline constexpr uint32_t kViewItems = 0x24;     // WordList of view items, step 4
inline constexpr uint32_t kViewItems2 = 0x34;    // WordList, a subset of the view items, step 4
inline constexpr uint32_t kVisibleCells = 0x44;  // List of the visible-cell tree's roots
inline constexpr uint32_t kRenderParams = 0x4C;  // RenderParams (48 bytes)
inline constexpr uint32_t kLighting = 0x7C;      // u32, the lighting object (4276 bytes)
inline constexpr uint32_t kObjectLists = 0x80;   // u32, owned object with three arrays, or 0
inline constexpr uint32_t kObjectHeads = 0x84;   // u32, List heads, list 0 = scene-object draw list
inline constexpr uint32_t kGroupHeads = 0x88;    // u32, List heads of the object groups
inline constexpr uint32_t kResetPending = 0x8C;  // byte
inline constexpr uint32_t kObjectHeadCount = 0x8D;  // byte
inline constexpr uint32_t kGroupHeadCount = 0x8E;   // byte
inline constexpr uint32_t kWord144 = 0x90;          // u32, 0 after construction
inline constexpr uint32_t kWord148 = 0x94;          // s32, -1 after construction
inline constexpr uint32_t kBaseSize = 0x98;         // the game's class goes on from here

inline constexpr int32_t kSlotGrowBy = 64;
inline constexpr int32_t kPackageGrowBy = 8;
inline constexpr int32_t kViewItemGrowBy = 4;

// Virtual slots the engine calls (the game's class implements them).
inline constexpr uint32_t kCreateCellObjectSlot = 4;  // (Package, typed ID, CellState) -> object
inline constexpr uint32_t kReturnObjectSlot = 5;      // (object)
inline constexpr uint32_t kDrawCellObjectSlot = 6;    // (object, matrix, params, CellState)
}  // namespace AssetManager

// PackageSlot (16 bytes): a section of a package file, numbered for the life of the manager.
namespace PackageSlot {
inline constexpr uint32_t kFile = 0x0;     // u32, the PackageFile, 0 in slot 0
inline constexpr uint32_t kKey = 0x4;      // u32, 0x80000000 | class << 24 | section index
inline constexpr uint32_t kNumber = 0x8;   // s32, its own index
inline constexpr uint32_t kPackage = 0xC;  // u32, the Package in the slot, 0 = none
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kSectionKeyBase = 0x85000000u;  // sections are class 5
}  // namespace PackageSlot

// LocationCode: a cell of a loaded package in 16 bits.
namespace LocationCode {
inline constexpr uint32_t kSlotShift = 8;  // bits 8-15: the slot, a signed byte
inline constexpr uint32_t kCellMask = 0xFF;
inline constexpr uint32_t kNone = 0xFFFF;
}  // namespace LocationCode

// The slot byte of a typed asset ID (bits 16-23; 0 = every loaded package).
namespace AssetIdSlot {
inline constexpr uint32_t kShift = 16;
inline constexpr uint32_t kMask = 0x00FF0000u;
}  // namespace AssetIdSlot

// ViewItem (108 bytes): one viewer's place, its two cell lists and its sound listener.
namespace ViewItem {
inline constexpr uint32_t kFirstVector = 0x0;    // 4 f32, the camera's +28..+40
inline constexpr uint32_t kSecondVector = 0x10;  // 4 f32, the camera's +44..+56
inline constexpr uint32_t kCells0 = 0x20;  // WordList of CellStates, pass 0 (the item's own cell)
inline constexpr uint32_t kCells1 = 0x30;  // WordList of CellStates, pass 1 (the view point)
inline constexpr uint32_t kListener = 0x40;  // u32, the 84-byte sound listener, 0 = none
inline constexpr uint32_t kOwned = 0x44;     // u32, an owned object, 0 = none
inline constexpr uint32_t kByte72 = 0x48;    // byte, 0 after construction
inline constexpr uint32_t kPoints = 0x4C;    // WordList of 16-byte points, step 16
inline constexpr uint32_t kShapes = 0x5C;    // WordList of 64-byte view shapes, step 16
inline constexpr uint32_t kSize = 108;
inline constexpr int32_t kCellGrowBy = 4;        // after construction
inline constexpr int32_t kCellGrowBySetUp = 16;  // from the first set-up on
inline constexpr int32_t kRecordGrowBy = 16;     // points and shapes
}  // namespace ViewItem

// The camera object's vectors that a view set-up copies.
namespace ViewCamera {
inline constexpr uint32_t kFirstVector = 0x1C;
inline constexpr uint32_t kSecondVector = 0x2C;
inline constexpr uint32_t kRefreshSlot = 1;
}  // namespace ViewCamera

// The sizes of the objects the manager allocates and the head counts over its arguments.
namespace AssetManagerAlloc {
inline constexpr uint32_t kLightingSize = 4276;
inline constexpr uint32_t kObjectHeadsExtra = 1;  // B + 1 object list heads
inline constexpr uint32_t kGroupHeadsExtra = 5;   // A + 5 group list heads
inline constexpr int32_t kInitialSlotGrowBy = 16;
inline constexpr int32_t kInitialPackageGrowBy = 4;
}  // namespace AssetManagerAlloc

// The renderer object at CurrentConsole: the word that receives the view's pass colour.
namespace DrawTarget {
inline constexpr uint32_t kPassColour = 120;  // 0x80000000 | the colour's low 24 bits
inline constexpr uint32_t kPassColourSet = 0x80000000u;
inline constexpr uint32_t kColourMask = 0x00FFFFFFu;
}  // namespace DrawTarget

// The scene-object groups of the manager's group list heads (+136).
namespace AssetManagerGroup {
inline constexpr uint32_t kQueries = 1;   // answers the spatial queries
inline constexpr uint32_t kGroupTwo = 2;  // drawn by the group-2 pass
inline constexpr uint32_t kMirror = 3;    // drawn by the mirror pass
inline constexpr uint32_t kContacts = 4;  // tested for contacts
}  // namespace AssetManagerGroup

// Virtual slots of the objects the spatial queries reach.
namespace SpatialQuerySlot {
inline constexpr uint32_t kPackageSegment = 16;  // Package: (matrix, query, arg)
inline constexpr uint32_t kPackagePoint = 17;    // Package: (query)
inline constexpr uint32_t kPackageVolume = 18;   // Package: (matrix, query, 0)
inline constexpr uint32_t kObjectVolume = 10;    // scene object: (matrix, exclude, query)
inline constexpr uint32_t kObjectSegment = 14;   // scene object: (matrix, query)
}  // namespace SpatialQuerySlot

// The owned object at AssetManager +128 (three growable arrays), as the group-0 pass reads it.
namespace AssetManagerObjectLists {
inline constexpr uint32_t kFlags = 60;  // flag word; bit 0 set: no update this frame
}  // namespace AssetManagerObjectLists

// The pool owner of the spawn calls: its pool of 68-byte records.
namespace RecordPoolOwner {
inline constexpr uint32_t kPool = 124;
}  // namespace RecordPoolOwner

// A point-list object of the engine: its points by pointer.
namespace PointListObject {
inline constexpr uint32_t kCount = 60;   // s32
inline constexpr uint32_t kPoints = 64;  // u32, array of pointers to 16-byte points
}  // namespace PointListObject

// The renderer's reload of the world transform (its virtual slot) after a draw pass sets it.
namespace AssetManagerDraw {
inline constexpr uint32_t kRendererWorldSlot = 8;
inline constexpr int32_t kMaxWalkDepth = 16;      // the portal walk expands cells below this depth
inline constexpr int32_t kMaxViewPointDepth = 4;  // the view point's walk stops at this depth
}  // namespace AssetManagerDraw

// What the draw passes read and mark on a scene object.
namespace SceneObjectDraw {
inline constexpr uint8_t kDrawnInPass = 0x20;  // in the byte at SceneNode::kTransformFlags
inline constexpr uint32_t kDrawSlot = 9;       // (matrix, render parameters)
inline constexpr uint32_t kGroupTwoPassFlag = 4;  // VisitMode bits of the two passes
inline constexpr uint32_t kMirrorPassFlag = 8;
inline constexpr uint32_t kNormalDraw = 3;      // VisitMode while the scene objects are drawn
inline constexpr uint32_t kAlreadyDrawn = 2;    // ... for an object a pass drew this frame
inline constexpr uint16_t kPortalCulled = 0x40;  // in the u16 at TreeNode::kFlags
// Culling modes (SceneObject::kCullMode) and the visibility state written (kVisibility).
inline constexpr uint8_t kCullNone = 0;
inline constexpr uint8_t kCullFrustum = 1;
inline constexpr uint8_t kCullCells = 2;
inline constexpr uint8_t kOutsideCellView = 1;
inline constexpr uint8_t kNotVisible = 2;
inline constexpr uint32_t kCellListRoom = 128;  // entries of the cell list of a box query
}  // namespace SceneObjectDraw

// The record the object contact pass asks and tells the collision members with (236 bytes,
// followed on the pass's stack by two 64-byte working shapes): side A the earlier object, B the
// later one.
namespace PairContactQuery {
inline constexpr uint32_t kCentreA = 0;      // 4 f32, A's bounding sphere
inline constexpr uint32_t kCentreB = 16;     // 4 f32
inline constexpr uint32_t kNormal = 32;      // 4 f32
inline constexpr uint32_t kPointA = 48;      // 4 f32, closest point on A's shape
inline constexpr uint32_t kPointB = 64;      // 4 f32
inline constexpr uint32_t kShapesA = 88;     // u32, A's array of 64-byte shapes
inline constexpr uint32_t kShapesB = 92;
inline constexpr uint32_t kMatrixA = 96;     // u32, A's transform
inline constexpr uint32_t kMatrixB = 100;
inline constexpr uint32_t kRadiusA = 168;    // f32
inline constexpr uint32_t kRadiusB = 172;
inline constexpr uint32_t kDepth = 216;      // f32, squared distance, then penetration depth
inline constexpr uint32_t kGroupA = 220;     // u16, 0 = any
inline constexpr uint32_t kGroupB = 222;
inline constexpr uint32_t kFlagsA = 224;     // u16
inline constexpr uint32_t kFlagsB = 226;
inline constexpr uint32_t kShapeCountA = 228;  // byte
inline constexpr uint32_t kShapeCountB = 229;
inline constexpr uint32_t kShapeIndexA = 230;  // byte
inline constexpr uint32_t kShapeIndexB = 231;
inline constexpr uint32_t kSide = 232;         // byte, 0 = A, 1 = B
inline constexpr uint32_t kWorkA = 236;        // 64-byte shape
inline constexpr uint32_t kWorkB = 300;
inline constexpr uint32_t kSize = 364;
inline constexpr uint32_t kShapeSize = 64;
inline constexpr uint16_t kOnlyGrouped = 0x1;  // flags: meet only objects of a non-zero group
inline constexpr uint16_t kKeepToSelf = 0x2;   // flags of A: B is not told
inline constexpr uint32_t kDescribeSlot = 5;   // collision member: (query) -> AL
inline constexpr uint32_t kContactSlot = 6;    // collision member: (query)
}  // namespace PairContactQuery
