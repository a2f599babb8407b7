// The switch (off, on, moving after each turn-on) and the follower that shows one of four items
// after the switch of its resource slot 0.
#pragma once

#include <cstdint>

// The data root of a loaded package, as the entry lookups read it.
namespace PackageRootEntries {
inline constexpr uint32_t kTable = 124;      // IdTable {s16 count, s16 keyed, s32 offset}
inline constexpr uint32_t kOffset = 128;     // offset of the entries, counted from here
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kEntryId = 0;
inline constexpr uint32_t kEntryObject = 12;
}  // namespace PackageRootEntries

// SwitchObject3110E8: the switch (1032 bytes over GameObject), named by its virtual table apart from
// the two-state switch base of the small classes.
namespace SwitchObject3110E8 {
inline constexpr uint32_t kFlags = 1020;
inline constexpr uint32_t kProgress = 1024;  // f32
inline constexpr uint32_t kListenerPass = 1028;  // byte
inline constexpr uint32_t kSize = 1032;
inline constexpr uint32_t kOn = 0x01;
inline constexpr uint32_t kMoving = 0x02;

inline constexpr uint32_t kMsgAnimEnded = 0x16000004u;
inline constexpr uint32_t kMsgQuery = 0x16000024u;
inline constexpr uint32_t kMsgNotify = 0x16000038u;
inline constexpr uint32_t kMsgStopped = 0xFFFFFFFFu;
inline constexpr uint32_t kEventId = 0x1600001Du;
inline constexpr uint32_t kPublishFirst = 0x04000215u;
inline constexpr uint32_t kPublishLast = 0x04000217u;
inline constexpr uint32_t kResourceSlots = 8;
inline constexpr uint8_t kChildListens = 0x20;   // of a resource child's byte +24
inline constexpr uint32_t kChildFlags = 24;
}  // namespace SwitchObject3110E8

// The message record the switch reads.
namespace SwitchMessage {
inline constexpr uint32_t kId = 12;
inline constexpr uint32_t kParamA = 20;   // f32
inline constexpr uint32_t kParamB = 24;   // f32
}  // namespace SwitchMessage

// The model item words the switch reads.
namespace SwitchModel {
inline constexpr uint32_t kPackage = 28;     // package file; its +36 is the data root
inline constexpr uint32_t kTypedId = 32;
inline constexpr uint32_t kMode = 272;
inline constexpr uint32_t kEntryTable = 284;
inline constexpr uint32_t kPackageRoot = 36;
}  // namespace SwitchModel

// The event records of a model entry's object: {byte type, byte length, ...} from +68.
namespace SwitchEventRecord {
inline constexpr uint32_t kFirst = 68;
inline constexpr uint32_t kType = 0;
inline constexpr uint32_t kLength = 1;
inline constexpr uint32_t kThreshold = 4;    // s16
inline constexpr uint32_t kEventId = 12;
inline constexpr uint32_t kValue = 20;
inline constexpr uint32_t kSlot0A = 28;
inline constexpr uint32_t kSlot2A = 32;
inline constexpr uint32_t kSlot1 = 36;
inline constexpr uint32_t kSlot3 = 40;
inline constexpr uint32_t kSlot0B = 44;
inline constexpr uint32_t kSlot2B = 48;
inline constexpr uint8_t kTypeEvent = 11;
inline constexpr uint8_t kTypeEnd = 18;
}  // namespace SwitchEventRecord

// SwitchFollowerObject (1068 bytes over GameObject).
namespace SwitchFollowerObject {
inline constexpr uint32_t kRadius = 1020;    // f32
inline constexpr uint32_t kFlags = 1024;
inline constexpr uint32_t kSlots = 1028;     // four {type record, typed ID}
inline constexpr uint32_t kSlotSize = 8;
inline constexpr uint32_t kSlotRecord = 0;
inline constexpr uint32_t kSlotId = 4;
inline constexpr uint32_t kMode = 1060;      // s32
inline constexpr uint32_t kThreshold = 1064; // f32
inline constexpr uint32_t kSize = 1068;
inline constexpr uint32_t kSlotCount = 4;
inline constexpr uint32_t kTriggered = 0x01;
inline constexpr uint32_t kNoItemMode0 = 0x100;
inline constexpr uint32_t kNoItemMode2 = 0x200;
inline constexpr uint32_t kNoId = 0xFFFFFFFFu;
inline constexpr float kNoThreshold = -1.0f;
inline constexpr float kItemRate = 60.0f;
inline constexpr uint32_t kGroupMask = 2;
inline constexpr uint32_t kSlotModeChanged = 121;
inline constexpr uint32_t kNodeEventValue = 52;  // of the resource node; -1 none
inline constexpr uint32_t kNodePosition = 4;     // of the resource node: x, y, z
inline constexpr uint8_t kItemHidden = 0x10;
inline constexpr uint32_t kItemFlags = 16;
}  // namespace SwitchFollowerObject
