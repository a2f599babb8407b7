// The named table: a tree of named groups and named entries that the debug tools browse, with the
// text table whose text entries own their strings.
#pragma once

#include <cstdint>

// NamedTable (44 bytes): the group array, then the entry array.
namespace NamedTableLayout {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kGroups = 4;    // NamedTableArray of 48-byte groups
inline constexpr uint32_t kEntries = 24;  // NamedTableArray of 40-byte entries
inline constexpr uint32_t kSize = 44;
// Virtual slots.
inline constexpr uint32_t kGetGroupSlot = 2;
inline constexpr uint32_t kRemoveGroupAtSlot = 3;
inline constexpr uint32_t kAddEntrySlot = 5;
inline constexpr uint32_t kRemoveEntrySlot = 6;
}  // namespace NamedTableLayout

// The group and entry arrays (20 bytes).
namespace NamedTableArray {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kAllocated = 4;  // s32
inline constexpr uint32_t kGrowBy = 8;     // s32, 0 = automatic
inline constexpr uint32_t kCount = 12;     // s32
inline constexpr uint32_t kData = 16;
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kKeepGrowBy = 0xFFFFFFFFu;
// The automatic step: count / 8 within these bounds.
inline constexpr int32_t kAutoStepMin = 4;
inline constexpr int32_t kAutoStepMax = 1024;
inline constexpr int32_t kAutoStepDivisor = 8;
}  // namespace NamedTableArray

// A group (48 bytes).
namespace NamedTableGroup {
inline constexpr uint32_t kPrev = 0;
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kParent = 8;     // u16
inline constexpr uint32_t kKind = 10;      // u16
inline constexpr uint32_t kChildren = 12;  // list {head, tail}
inline constexpr uint32_t kChildTail = 16;
inline constexpr uint32_t kEntryList = 20;  // list {head, tail}
inline constexpr uint32_t kEntryTail = 24;
inline constexpr uint32_t kName = 28;
inline constexpr uint32_t kNameCopy = 32;  // 14 characters, then a 0 at +46
inline constexpr uint32_t kNameEnd = 46;
inline constexpr uint32_t kFlags = 47;
inline constexpr uint32_t kSize = 48;
inline constexpr uint8_t kOpen = 0x01;
inline constexpr uint8_t kFree = 0x02;
inline constexpr uint32_t kListWords = 4;  // +12..+24, cleared by the element constructor
}  // namespace NamedTableGroup

// An entry (40 bytes).
namespace NamedTableEntry {
inline constexpr uint32_t kPrev = 0;
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kGroup = 8;   // u16
inline constexpr uint32_t kValue = 12;  // type code in the low 31 bits, a flag in bit 31
inline constexpr uint32_t kPointer = 16;
inline constexpr uint32_t kName = 20;
inline constexpr uint32_t kNameCopy = 24;  // 14 characters, then a 0 at +38
inline constexpr uint32_t kNameEnd = 38;
inline constexpr uint32_t kFlags = 39;
inline constexpr uint32_t kSize = 40;
inline constexpr uint8_t kFree = 0x01;
inline constexpr uint32_t kTypeMask = 0x7FFFFFFF;
inline constexpr uint32_t kFlagBit = 0x80000000;
inline constexpr uint32_t kTypePointer = 0;
inline constexpr uint32_t kTypeText = 2;
}  // namespace NamedTableEntry

namespace NamedTableName {
inline constexpr uint32_t kCopyChars = 14;
}  // namespace NamedTableName

// Modes of the find-or-add operations.
namespace NamedTableMode {
inline constexpr uint32_t kFindOrAdd = 0;
inline constexpr uint32_t kAlwaysAdd = 1;
inline constexpr uint32_t kReplace = 2;
}  // namespace NamedTableMode

// A text entry's string object: one RefString word.
namespace NamedTableText {
inline constexpr uint32_t kStringSize = 4;
}  // namespace NamedTableText
