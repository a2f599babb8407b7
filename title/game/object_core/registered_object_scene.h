// RegisteredObjectScene: the scene object through which a registered object is drawn and stepped
// (380 bytes over the SceneObject base), and its two 388-byte subclasses RegisteredObjectSceneEx
// and RegisteredObjectSceneEx2, which add an attached record and an order value.
#pragma once

#include <cstdint>

namespace RegisteredObjectScene {
inline constexpr uint32_t kAttachedSubRecord = 92;  // attached record + 4, or 0
inline constexpr uint32_t kWord352 = 352;          // bit 0 picks the frame step's permission
inline constexpr uint32_t kKeyedArray = 356;        // KeyedArray16
inline constexpr uint32_t kWord376 = 376;
inline constexpr uint32_t kSize = 380;

// The flag byte at TreeNode::kFlags.
inline constexpr uint8_t kStepLinked = 0x02;        // the update steps the linked object
inline constexpr uint8_t kLinkedSlot4 = 0x04;       // and calls its slot 4
inline constexpr uint8_t kClearedByUpdate = 0x08;
// The render flag word at SceneNode::kRenderFlags.
inline constexpr uint16_t kHasAttachedRecord = 0x40;
// The bit of the renderer's visit mode under which the attached record is drawn first.
inline constexpr uint8_t kVisitDrawsAttached = 0x02;

inline constexpr uint32_t kSlotLinkedUpdate = 4;
inline constexpr uint32_t kWord352StepBit = 1;
}  // namespace RegisteredObjectScene

namespace RegisteredObjectSceneEx {
inline constexpr uint32_t kAttachedRecord = 380;
inline constexpr uint32_t kOrder = 384;             // the package manager's scene-list order
inline constexpr uint32_t kSize = 388;
inline constexpr uint32_t kDefaultOrder = 3;
}  // namespace RegisteredObjectSceneEx

// The record attached to a scene object.
namespace AttachedRecord {
inline constexpr uint32_t kSubRecord = 4;
inline constexpr uint32_t kOwnerObject = 136;       // the scene object's linked object
inline constexpr uint32_t kScene = 140;             // the scene object it is attached to
inline constexpr uint32_t kSlotDraw = 3;
}  // namespace AttachedRecord

// The activity word of the linked object that the link test answers with.
namespace LinkActivity {
inline constexpr uint32_t kDeactivated = 1;
inline constexpr uint32_t kSuspendedAcknowledged = 6;  // both bits 1 and 2
}  // namespace LinkActivity
