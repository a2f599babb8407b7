// The block-list object base class: a two-level list of heap blocks and a few parameters.
#pragma once

#include <cstdint>

namespace BlockListObject {
inline constexpr uint32_t kAddressA = 0x54;
inline constexpr uint32_t kAddressB = 0x58;
inline constexpr uint32_t kBlocks = 0x68;  // first block, 0 = empty
inline constexpr uint32_t kParam0 = 0x94;
inline constexpr uint32_t kParam1 = 0x98;
inline constexpr uint32_t kParam2 = 0x9C;
inline constexpr uint32_t kParam3 = 0xA0;
inline constexpr uint32_t kParam4 = 0xA4;
}  // namespace BlockListObject

// A block of the list: its next link and the first block of its sub-list.
namespace ListBlock {
inline constexpr uint32_t kNext = 0x4;
inline constexpr uint32_t kSubList = 0x10;
}  // namespace ListBlock

// The definition set of the graphics objects and the binding that hands a record to the view.
namespace DefinitionSet8 {
inline constexpr uint32_t kDefinitions = 0x0;  // eight pointers
inline constexpr uint32_t kObjects = 0x20;     // eight output words
inline constexpr uint32_t kCount = 8;
}  // namespace DefinitionSet8

namespace IdRecordBinding {
inline constexpr uint32_t kId = 0x4;
inline constexpr uint32_t kValue = 0x8;
inline constexpr uint32_t kBlock = 0x10;
inline constexpr uint32_t kSlotBegin = 30;
inline constexpr uint32_t kSlotRecord = 32;
inline constexpr uint32_t kSlotValues = 33;
inline constexpr uint32_t kAlign = 16;
}  // namespace IdRecordBinding
