// Steps the asset manager's lookups and passes share: the package of a slot byte and the runtime
// state of a package's cell.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"

// The Package of a slot byte (the low byte of `slot`, signed): above 0 the package in that slot
// (0 for a slot beyond the table: no such slot exists), else the first package of the list, 0
// when none is loaded.
inline uint32_t asset_manager_package(uint32_t manager, uint32_t slot) {
  int32_t s = static_cast<int8_t>(slot & 0xFF);
  if (s > 0) {
    uint32_t slots = manager + AssetManager::kSlots;
    if (s >= lds32(slots + WordList::kCount)) return 0;
    return ld32(ld32(slots + WordList::kData) + static_cast<uint32_t>(s) * PackageSlot::kSize +
                PackageSlot::kPackage);
  }
  uint32_t packages = manager + AssetManager::kPackages;
  if (lds32(packages + WordList::kCount) <= 0) return 0;
  return ld32(ld32(packages + WordList::kData));
}

// The CellState of cell `cell` of a package.
inline uint32_t package_cell_state(uint32_t package, uint32_t cell) {
  return ld32(package + Package::kCellSet + CellSet::kStateData) + cell * CellState::kSize;
}

// The package list: its count and element i (load order).
inline uint32_t asset_manager_package_count(uint32_t manager) {
  return ld32(manager + AssetManager::kPackages + WordList::kCount);
}
inline uint32_t asset_manager_package_at(uint32_t manager, uint32_t i) {
  return ld32(ld32(manager + AssetManager::kPackages + WordList::kData) + 4 * i);
}
