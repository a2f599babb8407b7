// Small object services: the object-node link, the bit-stream accessor, a creator, the list-node
// link, the event dispatcher, the attachment callback, the camera vector getters, the key removal
// of a registered object's scene and the four-record initialiser.
#pragma once

#include <cstdint>

// ListNode {previous, next, owner}.
namespace ChainNode {
inline constexpr uint32_t kPrevious = 0;
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kOwner = 8;
}  // namespace ChainNode

// The 820-byte class made by its creator over the package base.
namespace Object2F1498 {
inline constexpr uint32_t kWord816 = 816;
inline constexpr uint32_t kSize = 820;
}  // namespace Object2F1498

// Event records: their first byte is the kind.
namespace EventRecord {
inline constexpr uint32_t kKind = 0;
inline constexpr uint8_t kKindSlot23 = 5;
inline constexpr uint8_t kKindSlot24 = 12;
inline constexpr uint32_t kSlot23 = 23;
inline constexpr uint32_t kSlot24 = 24;
}  // namespace EventRecord

inline constexpr uint32_t kAttachmentCallbackSlot = 9;

// The current camera's view vectors.
namespace CameraVectors {
inline constexpr uint32_t kEye = 644;
inline constexpr uint32_t kTarget = 660;
}  // namespace CameraVectors

// The owning record of four 76-byte records of three vectors and a word.
namespace VectorRecords4 {
inline constexpr uint32_t kRecords = 48;
inline constexpr uint32_t kCount = 4;
inline constexpr uint32_t kRecordSize = 76;
inline constexpr uint32_t kVectorCount = 3;
inline constexpr uint32_t kWord60 = 60;
}  // namespace VectorRecords4
