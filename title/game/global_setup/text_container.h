// The text container: texts found by typed ID in the slot-selected text packages, with variants
// chosen by their flag bits, and the package entry lookups it builds on.
#pragma once

#include <cstdint>

// A package's data root: the ID tables these lookups use.
namespace DataRoot {
inline constexpr uint32_t kTable84 = 84;    // IdTable of 16-byte entries
inline constexpr uint32_t kTable172 = 172;  // IdTable of 20-byte entries
inline constexpr uint32_t kEntries = 4;     // within a descriptor: the offset word to the entries
inline constexpr uint32_t kEntry172Object = 12;
inline constexpr uint32_t kPlainIdLimit = 0x1000000;
}  // namespace DataRoot

// IdContainer (one global instance).
namespace IdContainer {
inline constexpr uint32_t kPackage = 0;     // its +36 is the data root
inline constexpr uint32_t kSlot = 4;        // byte
inline constexpr uint32_t kItems = 8;       // six item IDs
inline constexpr uint32_t kItemCount = 32;  // byte
inline constexpr uint32_t kMaxItems = 6;

inline constexpr uint32_t kPackageRoot = 36;
inline constexpr uint32_t kTextPackage = 0x0100002D;
inline constexpr uint32_t kDefaultItem = 0x08010001;
inline constexpr uint32_t kItemClassMask = 0x7F000000;
inline constexpr uint32_t kItemClass = 0x08000000;
inline constexpr uint32_t kSlotShift = 17;
inline constexpr uint32_t kTextIndexId = 0x14000004;
inline constexpr uint32_t kCacheCount = 2202;
inline constexpr uint32_t kTextClass = 0x28000000;
inline constexpr uint32_t kUncachedClass = 0x22000000;
inline constexpr uint32_t kIndexMask = 0xFFFFFF;
}  // namespace IdContainer

// TextIndex: the list of text banks.
namespace TextIndex {
inline constexpr uint32_t kCount = 0;
inline constexpr uint32_t kList = 8;  // 8-byte entries, word 0 the bank's key
}  // namespace TextIndex

// A text bank and its 16-byte text entries.
namespace TextBank {
inline constexpr uint32_t kCount = 4;
inline constexpr uint32_t kEntries = 8;
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kText = 4;    // self-relative offset to the 16-bit text
inline constexpr uint32_t kRecord = 8;  // self-relative offset to the record
}  // namespace TextBank

// A text's record.
namespace TextRecord {
inline constexpr uint32_t kWord = 0;
inline constexpr uint32_t kLevel = 4;    // byte, bits 0..2
inline constexpr uint32_t kVariant = 5;  // byte, bits 0..3 and 4..5
}  // namespace TextRecord
