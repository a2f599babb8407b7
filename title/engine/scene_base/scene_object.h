// SceneObject: the scene node that game objects own (352 bytes; virtual table
// guest_data::SceneObject_vtable): membership in up to 32 global groups, a list of attached scene
// nodes, two linked objects with back pointers, and broadcasts to the attachments.
#pragma once

#include <cstdint>

namespace SceneObject {
inline constexpr uint32_t kSize = 352;
inline constexpr uint32_t kGroupMask = 248;    // bit d set = member of group d
inline constexpr uint32_t kGroupNodes = 252;   // ListNodes of groups 0 to 4, 12 bytes each
inline constexpr uint32_t kGroupNodeArray = 312;  // ListNodes of groups 5 and up, or 0
inline constexpr uint32_t kAttachHead = 316;   // list node (+4) of the first attachment
inline constexpr uint32_t kAttachTail = 320;
inline constexpr uint32_t kLinkA = 324;        // linked object; its +4 points back here
inline constexpr uint32_t kLinkB = 328;        // linked object; its +4 points back, +8 its flags
inline constexpr uint32_t kWord332 = 332;
inline constexpr uint32_t kWord336 = 336;
inline constexpr uint32_t kLocationCode = 340;  // u16 location code, 0xFFFF = none yet
inline constexpr uint32_t kPortalIndex = 342;  // s16, the portal the draw pass tests
inline constexpr uint32_t kCullMode = 344;      // byte: culling mode of the draw pass
inline constexpr uint32_t kVisibility = 345;    // byte: visibility state the draw pass writes
inline constexpr uint32_t kDrawPriority = 346;  // byte, the order of the asset manager's list 0

inline constexpr uint32_t kGroupNodeSize = 12;
inline constexpr uint32_t kInlineGroups = 5;   // groups whose nodes lie in the object
inline constexpr uint8_t kTransformFlagsSet = 0x13;  // local transform, scale, bit 4

// The linked objects: back pointer and B's flag byte.
inline constexpr uint32_t kLinkBackPointer = 4;
inline constexpr uint32_t kLinkFlags = 8;
inline constexpr uint8_t kLinkNoForward = 0x20;  // B's slot 0 is not entered by the forward

// Virtual slots called on the attachments and the linked objects.
inline constexpr uint32_t kSlotLinkADelete = 1;
inline constexpr uint32_t kSlotLinkBRelease = 3;
inline constexpr uint32_t kSlotBroadcast10 = 10;
inline constexpr uint32_t kSlotBroadcast17 = 17;
inline constexpr uint32_t kSlotBroadcast19 = 19;
inline constexpr uint32_t kSlotBroadcast22 = 22;
}  // namespace SceneObject

// The asset manager's group registry: an array of List heads {head, tail}, one per group.
namespace GroupRegistry {
inline constexpr uint32_t kHeads = 136;  // guest pointer to the array, group d at +8 d
inline constexpr uint32_t kCount = 142;  // byte: number of groups
inline constexpr uint32_t kHeadSize = 8;
}  // namespace GroupRegistry

// The scene passes over a scene object's attachments.
namespace ScenePass {
inline constexpr uint32_t kVisitUpdatesWorld = 0x01;  // draw-flag bit: world matrices updated
inline constexpr uint32_t kSlotDraw = 5;
inline constexpr uint32_t kSlotDrawRoot = 9;
inline constexpr uint32_t kSlotQuery = 12;
inline constexpr uint32_t kSlotPropagate14 = 14;
inline constexpr uint32_t kSlotPropagate15 = 15;
inline constexpr uint32_t kSlotPropagateSegment = 16;
inline constexpr uint32_t kSlotPropagate18 = 18;
inline constexpr uint32_t kSlotLinkAUpdate = 3;      // on linked object A, before the attachments
inline constexpr uint32_t kSlotLinkAAfter = 4;       // and after them (node flag bit 2)
// Linked object B's flag byte (+8).
inline constexpr uint8_t kLinkSkipCulled = 0x02;     // of the other object's B: no culled pass
inline constexpr uint8_t kLinkHiddenInView = 0x10;   // with view flag 0x800: skipped
inline constexpr uint8_t kLinkHidden = 0x08;
// The view record of the culled pass: a point with a margin, and its flags.
inline constexpr uint32_t kViewPoint = 24;
inline constexpr uint32_t kViewMargin = 40;
inline constexpr uint32_t kViewFlags = 320;
inline constexpr uint32_t kViewFlagHide = 0x800;
// The segment query of the segment-culled pass.
inline constexpr uint32_t kQueryOrigin = 32;
inline constexpr uint32_t kQueryDelta = 48;
inline constexpr uint32_t kQueryStopByte = 192;
inline constexpr uint32_t kQueryStopEnabled = 193;
// Query flags.
inline constexpr uint32_t kQueryKeepSpace = 0x04;   // the found transform is not carried up
inline constexpr uint32_t kBoundsOwnSpace = 0x02;   // the union stays in the object's space
}  // namespace ScenePass
