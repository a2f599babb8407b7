// The listener registry: one global list of 40-byte entries through which game objects notify
// each other. Every delivery ends in the receiver's virtual slot 39 (message, parameter).
#pragma once

#include <cstdint>

// ListenerRegistry: the list head {first entry, last entry} of all entries.
namespace ListenerRegistry {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kLast = 4;
inline constexpr uint32_t kSlotNotify = 39;        // receiver's handler (message, parameter)
inline constexpr uint32_t kNoKey = 0xFFFFFFFFu;    // keys not written by the owner
inline constexpr uint32_t kAllSlotsMask = 0xFFFF;  // mask bits tried when the flags pick none
inline constexpr uint32_t kMaskSlots = 8;          // slots 0..7 visited by the mask walk
inline constexpr uint32_t kAttachmentSlots = 7;    // slots 0..6 visited by the attachment walk
inline constexpr uint32_t kFlagUseMask = 1;        // flags bit 0: the entry's slot mask
inline constexpr uint32_t kFlagInvertMask = 2;     // flags bit 1: its complement
}  // namespace ListenerRegistry

// ListenerEntry: 40 bytes from the title heap, a node of the registry's list then the data.
namespace ListenerEntry {
inline constexpr uint32_t kPrevious = 0;
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kOwner = 8;         // the registered object, receiver by key or group
inline constexpr uint32_t kRegistry = 12;
inline constexpr uint32_t kKey1 = 16;         // typed ID, -1 none
inline constexpr uint32_t kKey2 = 20;         // typed ID, -1 none
inline constexpr uint32_t kOwnerWord = 24;    // the owner's registration word
inline constexpr uint32_t kWord28 = 28;
inline constexpr uint32_t kSlotMask = 32;     // bit n: resource slot n
inline constexpr uint32_t kSender = 36;       // serial ID of the sender of the last delivery
inline constexpr uint32_t kSize = 40;
}  // namespace ListenerEntry
