// The sorted key table: every loaded package under its 32-bit key, found by binary search; a miss
// asks the package manager, which may give a package object that is not loaded yet. Beside it the
// pool that such objects come from, and opening a package by key.
#include "runtime/core/guest.h"
#include "title/engine/core/class_registry.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/data_package_util.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace {

uint32_t pair_at(uint32_t pairs, uint32_t i) { return pairs + i * SortedKeyTable::kPairSize; }

// The PackageFile of the manager's record for key: the one the record holds, or a new one from the
// pool stored in the record; 0 without manager, record or pool slot. Takes call sites first ..
// first + 2.
uint32_t package_file_for_key(GuestContext& c, GuestSite site, uint32_t first, uint32_t key) {
  uint32_t manager = ld32(guest_data::PackageManager);
  if (manager == 0) return 0;
  c.icall_this(site(first), guest_addr::PackageManager_FindEntry, manager, key);
  uint32_t record = c.g_eax;
  if (record == 0) return 0;
  uint32_t file = ld32(record + PackageFileRecord::kObject);
  if (file != 0) return file;
  c.icall_this(site(first + 1), guest_addr::PackageFilePool_Alloc, guest_data::PackageFilePool);
  file = c.g_eax;
  if (file == 0) return 0;
  c.icall_this(site(first + 2), guest_addr::PackageFile_ctor, file);
  st32(record + PackageFileRecord::kObject, file);
  return file;
}

}  // namespace

// (needed): grows a {capacity, step, count, data} array of 8-byte elements.
GUEST_FUNCTION(0x1C20D0, Array8_Grow) {
  uint32_t self = c.g_ecx;
  int32_t capacity = grown_array_capacity(lds32(self + KeyedPairArray::kCapacity),
                                    lds32(self + KeyedPairArray::kStep),
                                    static_cast<int32_t>(c.arg(0)));
  c.icall_cdecl(site(1), guest_addr::MemRealloc, ld32(self + KeyedPairArray::kBlock),
                static_cast<uint32_t>(capacity) * SortedKeyTable::kPairSize);
  st32(self + KeyedPairArray::kCapacity, static_cast<uint32_t>(capacity));
  st32(self + KeyedPairArray::kBlock, c.g_eax);
  c.ret(4);
}

// Receiver a PackageFile with its DataPackage: enters {key, package} in front of the pairs of
// equal or greater key, unless the package is in the table already.
GUEST_FUNCTION(0x1C2E50, SortedKeyTable_Insert) {
  uint32_t self = c.g_ecx;
  uint32_t key = ld32(ld32(self + PackageFile::kDataPackage) + DataPackage::kKey);
  uint32_t table = guest_data::SortedKeyTable;
  uint32_t pairs = ld32(table + KeyedPairArray::kBlock);
  int32_t count = lds32(table + KeyedPairArray::kCount);
  uint32_t position = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t pair = pair_at(pairs, static_cast<uint32_t>(i));
    if (ld32(pair + SortedKeyTable::kPairPackage) == self) {
      c.ret(0);
      return;
    }
    if (ld32(pair + SortedKeyTable::kPairKey) < key) position = static_cast<uint32_t>(i) + 1;
  }
  st32(table + KeyedPairArray::kStep, SortedKeyTable::kGrowth);
  {
    GuestLocal pair(c, SortedKeyTable::kPairSize, 4);
    st32(pair + SortedKeyTable::kPairKey, key);
    st32(pair + SortedKeyTable::kPairPackage, self);
    c.icall_this(site(1), guest_addr::KeyedPairArray_InsertAt, table, position, pair.addr(),
                 1u);  // Array8_InsertAt
  }
  c.ret(0);
}

// A free 44-byte slot of the pool: from the last block that has one (slots come out in the order
// n - 1 .. 0), else from a new block; 0 when no block can be allocated.
GUEST_FUNCTION(0x1C3250, PackageFilePool_Alloc) {
  uint32_t pool = c.g_ecx;
  int32_t per_block = lds32(pool + PackageFilePool::kPerBlock);
  uint32_t slot_bytes = PackageFile::kObjectSize;
  int32_t blocks = lds32(pool + PackageFilePool::kBlockCount);
  uint32_t rows = ld32(pool + PackageFilePool::kBlocks);
  for (int32_t b = blocks - 1; b >= 0; --b) {
    uint32_t row = rows + static_cast<uint32_t>(b) * PackageFilePool::kRowSize;
    int32_t free = lds32(row + PackageFilePool::kRowFree);
    if (free == 0) continue;
    --free;
    st32(row + PackageFilePool::kRowFree, static_cast<uint32_t>(free));
    uint32_t block = ld32(row + PackageFilePool::kRowBlock);
    uint32_t free_list = block + static_cast<uint32_t>(per_block) * slot_bytes;
    c.g_eax = block + ld16(free_list + 2 * static_cast<uint32_t>(free)) * slot_bytes;
    c.ret(0);
    return;
  }
  int32_t needed = blocks + 1;
  int32_t capacity = lds32(pool + PackageFilePool::kCapacity);
  if (capacity < needed) {
    capacity = grown_array_capacity(capacity, lds32(pool + PackageFilePool::kStep), needed);
    c.icall_cdecl(site(1), guest_addr::MemRealloc, rows,
                  static_cast<uint32_t>(capacity) * PackageFilePool::kRowSize);
    rows = c.g_eax;
    st32(pool + PackageFilePool::kCapacity, static_cast<uint32_t>(capacity));
    st32(pool + PackageFilePool::kBlocks, rows);
  }
  c.icall_cdecl(site(2), guest_addr::MemAlloc,
                static_cast<uint32_t>(per_block) * PackageFilePool::kSlotBytes, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.ret(0);
    return;
  }
  uint32_t row = rows + static_cast<uint32_t>(blocks) * PackageFilePool::kRowSize;
  st32(row + PackageFilePool::kRowFree, static_cast<uint32_t>(per_block - 1));
  st32(row + PackageFilePool::kRowBlock, block);
  st32(pool + PackageFilePool::kBlockCount, static_cast<uint32_t>(needed));
  uint32_t free_list = block + static_cast<uint32_t>(per_block) * slot_bytes;
  for (int32_t k = 0; k < per_block - 1; ++k) {
    st16(free_list + 2 * static_cast<uint32_t>(k), static_cast<uint16_t>(k));
  }
  c.g_eax = block + static_cast<uint32_t>(per_block - 1) * slot_bytes;
  c.ret(0);
}

// (key): the PackageFile the manager knows for a key that the table does not hold (not entered
// in the table, possibly not loaded), or 0.
GUEST_FUNCTION(0x1C3BD0, SortedKeyTable_LoadMiss) {
  c.g_eax = package_file_for_key(c, site, 1, c.arg(0));
  c.ret(0);
}

// (key, async): the package of the key, its load started only while opening is enabled.
GUEST_FUNCTION(0x1C3ED0, PackageFile_OpenIfEnabled) {
  uint32_t key = c.arg(0);
  uint32_t async = c.arg(1);
  uint32_t file = package_file_for_key(c, site, 1, key);
  if (file != 0 && ld8(guest_data::PackageOpenEnabled) != 0) {
    c.icall_this(site(4), guest_addr::PackageFile_Ensure, file, async, 0u);
  }
  c.g_eax = file;
  c.ret(0);
}

// (key, async, queue value): the package of the key, with its load started (or finished, when
// not async).
GUEST_FUNCTION(0x1C3F40, PackageFile_Open) {
  uint32_t key = c.arg(0);
  uint32_t async = c.arg(1);
  uint32_t queue_value = c.arg(2);
  uint32_t file = package_file_for_key(c, site, 1, key);
  if (file != 0) c.icall_this(site(4), guest_addr::PackageFile_Ensure, file, async, queue_value);
  c.g_eax = file;
  c.ret(0);
}

// (key): the loaded package of the key by binary search of the table, else the lookup miss.
GUEST_FUNCTION(0x1C3FA0, SortedKeyTable_Find) {
  uint32_t key = c.arg(0);
  uint32_t table = guest_data::SortedKeyTable;
  uint32_t pairs = ld32(table + KeyedPairArray::kBlock);
  int32_t count = lds32(table + KeyedPairArray::kCount);
  if (pairs != 0 && count != 0) {
    int32_t i = title_binary_search(count, key, [pairs](int32_t k) {
      return ld32(pair_at(pairs, static_cast<uint32_t>(k)) + SortedKeyTable::kPairKey);
    });
    if (i >= 0) {
      c.g_eax = ld32(pair_at(pairs, static_cast<uint32_t>(i)) + SortedKeyTable::kPairPackage);
      c.ret(0);
      return;
    }
  }
  c.call_cdecl(site(1), SortedKeyTable_LoadMiss, key);
  c.ret(0);
}
