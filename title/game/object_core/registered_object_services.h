// Records the registered-object services read: the sound record a caller names, the holders of
// the two listed-item lists, and the SmallObject's registry index.
#pragma once

#include <cstdint>

namespace RegisteredObjectServices {
inline constexpr uint32_t kSlotGetPosition = 22;   // (out): 1 with the position, 0 without
inline constexpr uint32_t kSlotScene25 = 25;
inline constexpr uint32_t kSlotScene26 = 26;
inline constexpr uint32_t kSlotScene27 = 27;
inline constexpr uint32_t kSlotScene28 = 28;
inline constexpr uint32_t kSlotClassDescriptor = 1;  // of a scene object
inline constexpr uint32_t kCreatedFromNode = 8;      // category flag: on its SmallObject's list
inline constexpr uint32_t kSoundClass1B = 0x1B000000u;
inline constexpr uint32_t kSoundClassMask = 0x7F000000u;
inline constexpr uint32_t kTypedMask = 0xFF000000u;
inline constexpr uint32_t kNoSound = 0xFFFFFFFFu;
}  // namespace RegisteredObjectServices

// The sound record whose sound RegisteredObject_PlayRecordSound plays.
namespace SoundRecord {
inline constexpr uint32_t kFlags = 16;
inline constexpr uint32_t kByteB = 22;
inline constexpr uint32_t kByteA = 23;
inline constexpr uint32_t kSoundId = 32;
}  // namespace SoundRecord

// A callback item of a scene object: the scene object it is attached to.
namespace SceneCallbackItem {
inline constexpr uint32_t kOwner = 12;
}  // namespace SceneCallbackItem

// ListedItem: the 24-byte holder of one key on a registered object's item list.
namespace ListedItem {
inline constexpr uint32_t kNode = 4;     // RegistryLink-shaped node
inline constexpr uint32_t kKey = 20;
inline constexpr uint32_t kSize = 24;
inline constexpr uint32_t kSlotInvoke = 1;
}  // namespace ListedItem

// The model item whose sub-object a holder records.
namespace ListedModelItem {
inline constexpr uint32_t kSubObject = 260;
inline constexpr uint32_t kSubCallback = 8;  // of the sub-object
}  // namespace ListedModelItem

namespace SmallObjectIndex {
inline constexpr uint32_t kRegistryIndex = 200;
}  // namespace SmallObjectIndex
