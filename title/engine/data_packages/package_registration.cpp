// Packages joining the asset manager (bound to the slot of their section) and the recurring
// package update; both end in the streaming pass.
#include <atomic>
#include <cstdio>

#include "runtime/core/guest.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/asset_manager_util.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

namespace {

// Streaming modes: 0 after an addition (no entry-set computation), 1 for the recurring update.
constexpr uint32_t kStreamAfterAdd = 0;
constexpr uint32_t kStreamUpdate = 1;

std::atomic<bool> unloaded_file_reported{false};

// The title asks its global word (the answer is not used) before giving up on a package.
void ask_global_word(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_cdecl(ret, guest_addr::Global42585c_Get, id);  // GlobalWord_Read
}

}  // namespace

// A file that is missing or not loaded is reported once and answers 0, where the title would
// stop in an endless loop.
GUEST_FUNCTION(0x1D7D60, AssetManager_AddPackage) {
  uint32_t self = c.g_ecx;
  uint32_t file = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t package = c.arg(2);
  if (file == 0 || ld32(file + PackageFile::kDataPackage) == 0) {
    if (!unloaded_file_reported.exchange(true, std::memory_order_relaxed)) {
      std::fprintf(stderr, "[title] AssetManager_AddPackage: file 0x%08X not loaded (id 0x%08X)\n",
                   file, id);
      std::fflush(stderr);
    }
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  uint32_t key;
  uint32_t known = asset_manager_package_of_section(c, site(1), self, file, id, &key);
  if (known != 0) {
    c.g_eax = known;
    c.ret(12);
    return;
  }
  if (package == 0) {
    c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, file, key);
    package = c.g_eax;
    if (package == 0) {
      ask_global_word(c, site(3), id);
      c.g_eax = 0;
      c.ret(12);
      return;
    }
  }
  uint32_t slots = self + AssetManager::kSlots;
  uint32_t slot = 0;
  for (uint32_t s = 0; s < ld32(slots + WordList::kCount) && slot == 0; ++s) {
    uint32_t r = ld32(slots + WordList::kData) + s * PackageSlot::kSize;
    if (ld32(r + PackageSlot::kFile) == file && ld32(r + PackageSlot::kKey) == key) slot = r;
  }
  if (slot == 0) {
    ask_global_word(c, site(4), id);
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  st32(package + Package::kFile, file);
  st32(package + Package::kId, key);
  st32(package + Package::kGeneration, 0xFFFFFFFFu);
  st8(package + Package::kSlot, ld32(slot + PackageSlot::kNumber) & 0xFF);
  st32(slot + PackageSlot::kPackage, package);
  uint32_t list = self + AssetManager::kPackages;
  int32_t count = lds32(list + WordList::kCount);
  int32_t capacity = lds32(list + WordList::kCapacity);
  if (capacity < count + 1) {
    int32_t step = lds32(list + WordList::kStep);
    int32_t grown = capacity + step;
    // A step that is not positive would never reach the count: the capacity then stops there.
    while (grown < count + 1) grown = step > 0 ? grown + step : count + 1;
    c.icall_cdecl(site(5), guest_addr::MemRealloc, ld32(list + WordList::kData),
                  static_cast<uint32_t>(grown) * 4);
    st32(list + WordList::kData, c.g_eax);
    st32(list + WordList::kCapacity, static_cast<uint32_t>(grown));
  }
  st32(ld32(list + WordList::kData) + 4 * static_cast<uint32_t>(count), package);
  st32(list + WordList::kCount, static_cast<uint32_t>(count + 1));
  st32(self + AssetManager::kVisibleCells + List::kHead, 0);
  st32(self + AssetManager::kVisibleCells + List::kTail, 0);
  for (uint32_t i = 0; i < asset_manager_package_count(self); ++i) {
    c.icall_this(site(6), guest_addr::CellSet_Reset,
                 asset_manager_package_at(self, i) + Package::kCellSet);
  }
  st8(self + AssetManager::kResetPending, 0);
  c.icall_this(site(7), guest_addr::AssetManager_UpdateStreaming, self, kStreamAfterAdd);
  c.g_eax = package;
  c.ret(12);
}

GUEST_FUNCTION(0x1D7F00, AssetManager_UpdatePackages) {
  uint32_t self = c.g_ecx;
  st8(self + AssetManager::kResetPending, 1);
  for (uint32_t i = 0; i < asset_manager_package_count(self); ++i) {
    c.icall_this(site(1), guest_addr::CellSet_MergeCellLevels,
                 asset_manager_package_at(self, i) + Package::kCellSet);
  }
  c.icall_this(site(2), guest_addr::AssetManager_UpdateStreaming, self, kStreamUpdate);
  c.g_ecx = self;
  c.ijump(guest_addr::AssetManager_UpdateCellSetSounds);
}
