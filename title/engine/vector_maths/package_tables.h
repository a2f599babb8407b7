// The data packages that the vector-maths routines read: the package, its data root and the
// records of its tables.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"

// The address of entry i of an IdTable (entries of `size` bytes from the self-relative offset at
// table + 4), or an offset from 0 when that offset is absent, as the title computes it.
inline uint32_t id_table_entry(uint32_t table, uint32_t i, uint32_t size) {
  return guest_self_relative(table + IdTable::kEntries) + size * i;
}

// A data package: +36 is its data root.
namespace DataPackage {
inline constexpr uint32_t kRoot = 36;
inline constexpr uint32_t kLeaves = 284;  // 136-byte region leaves
inline constexpr uint32_t kLeafSize = 136;
inline constexpr uint32_t kLeafSettings = 44;      // in a leaf: five words of effect settings
inline constexpr uint32_t kLeafSettingsByte = 64;  // and a byte
}  // namespace DataPackage

// The data root: IdTable descriptors of the package's record tables.
namespace PackageRoot {
inline constexpr uint32_t kAssets = 100;       // 20-byte asset entries
inline constexpr uint32_t kResources32 = 108;  // 32-byte model-resource entries
inline constexpr uint32_t kAnimEntries = 140;  // 20-byte AnimEntry records
inline constexpr uint32_t kBlendSets = 148;    // 20-byte BlendSetEntry records
inline constexpr uint32_t kEffectDefs = 156;   // 16-byte effect-definition entries
inline constexpr uint32_t kAssetSize = 20;
inline constexpr uint32_t kEffectDefSize = 16;
inline constexpr uint32_t kEntryRecord = 12;  // in an asset or definition entry: its record
}  // namespace PackageRoot

// Model-resource entries: the 32-byte entry and the 28-byte entry it names.
namespace ResourceEntry {
inline constexpr uint32_t kSize32 = 32;
inline constexpr uint32_t kObject = 12;        // in a 32-byte entry: the loaded object
inline constexpr uint32_t kEntry28 = 28;       // in a 32-byte entry: ID of the 28-byte entry
inline constexpr uint32_t kEntry28Model = 16;  // in a 28-byte entry: ID of the model to load
inline constexpr uint32_t kClassModel = 0x0D;  // typed-ID class of a model ID
}  // namespace ResourceEntry
