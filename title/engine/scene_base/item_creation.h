// The creation of the scene item that belongs to an entry of a loaded data package.
#pragma once

#include <cstdint>

// The case entries of CreateItemForTypedRecord's jump table
// (guest_data::CreateItemForTypedRecord_JumpTable, chosen through its byte table by the typed
// ID's class): creator slots 0 to 6, and the entry for classes without a creator.
namespace CreateItemCase {
inline constexpr uint32_t kSlot[7] = {0x1E7568, 0x1E756C, 0x1E7573, 0x1E757A,
                                      0x1E7581, 0x1E7588, 0x1E758F};
inline constexpr uint32_t kNone = 0x1E75C2;
inline constexpr uint32_t kClasses = 26;  // classes 2 to 27 go through the tables
inline constexpr uint32_t kCreatorStride = 8;  // creator i at guest_data::CreatorSlots + 8 i
}  // namespace CreateItemCase
