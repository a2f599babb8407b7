// The bound object's package references and the fields the object commands read.
#pragma once

#include <cstdint>

// PackageRefList: a small list of package keys an object holds references on.
namespace PackageRefList {
inline constexpr uint32_t kHead = 0;
inline constexpr uint32_t kTail = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kSize = 12;
// Its nodes (16 bytes each, from the title heap).
inline constexpr uint32_t kNodeNext = 0;
inline constexpr uint32_t kNodePrevious = 4;
inline constexpr uint32_t kNodeList = 8;
inline constexpr uint32_t kNodeKey = 12;
inline constexpr uint32_t kNodeSize = 16;
inline constexpr uint32_t kNoKey = 0xFFFFFFFFu;
}  // namespace PackageRefList

namespace ScriptedObjectFields {
inline constexpr uint32_t kPackageRefs = 532;   // GameObject: its PackageRefList
inline constexpr uint32_t kActivityFlags = 548;  // GameObject: bit 2 = a hold given back
inline constexpr uint32_t kHoldReturned = 0x4;
inline constexpr uint32_t kSlotHoldReturned = 10;
inline constexpr uint32_t kOwnerState = 88;     // SmallObject state word
inline constexpr uint32_t kOwnerStateBusy = 3;
inline constexpr uint32_t kModelSlot19 = 19;
inline constexpr uint32_t kModelLinked = 260;   // the model's linked object, 0 none
}  // namespace ScriptedObjectFields
