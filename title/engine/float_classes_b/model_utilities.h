// Small routines beside the animation tracks: binding an applied node to a model point, a clip's
// tag-3 vector, matrix records behind a presence bitset, chunk tables and loaded records.
#pragma once

#include <cstdint>

// The record a model item applies, and the entry that names what it applies.
namespace AppliedRecord {
inline constexpr uint32_t kBindPoint = 15;  // byte; 0xFF = bind the node to the owner's point
inline constexpr uint8_t kBind = 0xFF;
inline constexpr uint32_t kEntryId = 12;    // in the entry: the typed ID
inline constexpr uint32_t kPointClass = 0x0E000000;  // class 14: a model point
}  // namespace AppliedRecord

// The fields of the applying item and the applied node.
namespace BindPoint {
inline constexpr uint32_t kItemOwner = 12;
inline constexpr uint32_t kOwnerSlotDescriptor = 1;  // virtual slot: the class descriptor
inline constexpr uint32_t kNodeTransformFlags = 124;  // byte
inline constexpr uint32_t kNodeExtraMatrix = 132;
inline constexpr uint8_t kTransformFlags = 0x9;
inline constexpr uint32_t kPointMatrix = 12;  // in a 72-byte point record
}  // namespace BindPoint

// A loaded record and the header it is initialised from.
namespace LoadedRecord {
inline constexpr uint32_t kData = 4;       // s32, self-relative offset to the header's data
inline constexpr uint32_t kHeaderWord = 8;
inline constexpr uint32_t kRootPackage = 28;
inline constexpr uint32_t kHeaderFlags = 4;   // in the header: u16
inline constexpr uint32_t kHeaderData = 20;   // in the header
inline constexpr uint32_t kHeaderWord24 = 24;  // in the header
inline constexpr uint32_t kRootOwnPackage = 64;  // in the root
inline constexpr uint32_t kFlagsMask = 0x7FFF;
inline constexpr uint32_t kAlignment = 16;
}  // namespace LoadedRecord

// The object whose member at +64 Object_GetMember64 answers.
namespace Member64Object {
inline constexpr uint32_t kMember = 64;
}  // namespace Member64Object
