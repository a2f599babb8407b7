// Steps the asset manager's lookups and passes share: the package of a slot byte and the runtime
// state of a package's cell.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/render_params.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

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

// The draw passes' world transform: identity x the base matrix, marked changed, and the
// renderer's reload of it (its virtual slot 8); the calls take the return addresses given.
inline void set_world_transform(GuestContext& c, uint32_t ret_product, uint32_t ret_reload) {
  {
    GuestLocal identity(c, Matrix4::kSize, 4);
    matrix4_put_identity(identity.addr());
    c.icall_std(ret_product, guest_addr::Xgx_MatrixMultiply, guest_data::WorldMatrix,
                identity.addr(), guest_data::DrawBaseMatrix);
  }
  st8(guest_data::DrawMatrixDirty, 1);
  c.vcall(ret_reload, ld32(guest_data::RendererObject), AssetManagerDraw::kRendererWorldSlot);
}

// The light values of a cell into the cell environment globals (values, colour, flag byte).
inline void load_cell_light(uint32_t state) {
  const uint32_t env = guest_data::CurrentCellEnvironment;
  guest_copy(env + CellEnvironment::kValues, state + CellState::kCurrentLight,
             4 * CellEnvironment::kValueCount);
  st32(env + CellEnvironment::kColour, ld32(state + CellState::kCurrentColour));
  st8(env + CellEnvironment::kFlag, ld8(state + CellState::kCurrentFlag));
}

// The indexed key of a section ID in a loaded file (DataPackage_IndexedKey, called with the
// return address ret) into *key, and the first package of the list with that file and key, or 0.
inline uint32_t asset_manager_package_of_section(GuestContext& c, uint32_t ret, uint32_t manager,
                                                 uint32_t file, uint32_t id, uint32_t* key) {
  c.icall_this(ret, guest_addr::DataPackage_FindTypedIndex, ld32(file + PackageFile::kDataPackage),
               id);  // DataPackage_IndexedKey
  *key = c.g_eax;
  for (uint32_t i = 0; i < asset_manager_package_count(manager); ++i) {
    uint32_t p = asset_manager_package_at(manager, i);
    if (ld32(p + Package::kFile) == file && ld32(p + Package::kId) == *key) return p;
  }
  return 0;
}
