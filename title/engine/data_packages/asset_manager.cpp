// The asset manager's package slots and its lookups: typed asset IDs, portal records, section
// headers and cell flags by location code.
#include "title/engine/data_packages/asset_manager.h"

#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/asset_manager_util.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"

namespace {

// Makes room for n more 16-byte elements (capacity + step, then further steps) and answers the
// old count; the storage is resized without a test of the result.
uint32_t slot_array_grow(GuestContext& c, uint32_t ret, uint32_t array, uint32_t n) {
  // Counts are signed here. With count 0, capacity 0, step 64 and n 1, needed is 1 and grown is
  // 64, so 64 * 16 = 1024 bytes are asked for. With count 64 and capacity 64, the next element
  // takes the capacity to 128.
  int32_t count = lds32(array + WordList::kCount);
  int32_t needed = count + static_cast<int32_t>(n);
  int32_t capacity = lds32(array + WordList::kCapacity);
  if (capacity < needed) {
    int32_t step = lds32(array + WordList::kStep);
    int32_t grown = capacity + step;
    // A step that is not positive would never reach the count: the capacity then stops there.
    while (grown < needed) grown = step > 0 ? grown + step : needed;
    c.icall_cdecl(ret, guest_addr::MemRealloc, ld32(array + WordList::kData),
                  static_cast<uint32_t>(grown) * PackageSlot::kSize);
    st32(array + WordList::kData, c.g_eax);
    st32(array + WordList::kCapacity, static_cast<uint32_t>(grown));
  }
  // The count goes up before the new elements are written. They hold whatever the resized block
  // contains, so the caller has to fill them.
  st32(array + WordList::kCount, static_cast<uint32_t>(needed));
  return static_cast<uint32_t>(count);
}

// The cell flag at `field` of the location code's cell.
void cell_flag(GuestContext& c, uint32_t field) {
  // Only the low 16 bits of the argument count: 0x0305 is slot 3, cell 5. The code 0xFFFF, an
  // empty slot and a flag byte of zero or less all give 0; the byte is read as signed, so 0xFF is
  // -1 and does not count as set.
  uint32_t code = c.arg(0) & 0xFFFF;
  uint32_t result = 0;
  if (code != LocationCode::kNone) {
    uint32_t package = asset_manager_package(c.g_ecx, code >> LocationCode::kSlotShift);
    if (package != 0) {
      result = lds8(package_cell_state(package, code & LocationCode::kCellMask) + field) > 0;
    }
  }
  c.set_al(result);
  c.ret(4);
}

}  // namespace

// Answers the index of the first copy, which is the count before the call. The value must lie
// outside the array's own storage, because growing may move that storage before the copies are
// made.
GUEST_FUNCTION(0x1D42E0, PackageSlotArray_AppendCopies) {
  uint32_t array = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t n = c.arg(1);
  uint32_t first = slot_array_grow(c, site(1), array, n);
  // Read only after the growth, since the resize may have replaced the data pointer.
  uint32_t data = ld32(array + WordList::kData);
  for (uint32_t i = 0; i < n; ++i)
    guest_copy(data + (first + i) * PackageSlot::kSize, value, PackageSlot::kSize);
  c.g_eax = first;
  c.ret(8);
}

// Like PackageSlotArray_AppendCopies, but writes no elements and answers the address of the first
// new one instead of its index. That address holds only until the array grows again.
GUEST_FUNCTION(0x1D4380, PackageSlotArray_Extend) {
  uint32_t array = c.g_ecx;
  uint32_t first = slot_array_grow(c, site(1), array, c.arg(0));
  c.g_eax = ld32(array + WordList::kData) + first * PackageSlot::kSize;
  c.ret(4);
}

// The section's location code (its slot, cell 0), a slot being appended the first time the
// section is seen.
GUEST_FUNCTION(0x1D4450, AssetManager_RegisterSectionSlot) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t root = c.arg(1);
  uint32_t section = c.arg(2);
  uint32_t table = root + PackageDataRoot::kSections;
  int32_t count = lds16(table + IdTable::kCount);
  uint32_t entries = id_table_entry_base(table);
  int32_t i = 0;
  while (i < count && ld32(entries + static_cast<uint32_t>(i) * PackageDataRoot::kEntrySize16 +
                           PackageDataRoot::kEntryObject) != section) {
    ++i;
  }
  // The section's position in the root's table becomes part of the key: index 2 gives 0x85000002.
  uint32_t key = PackageSlot::kSectionKeyBase | static_cast<uint32_t>(i);
  uint32_t file = ld32(root + PackageDataRoot::kFile);
  uint32_t slots = self + AssetManager::kSlots;
  uint32_t n = ld32(slots + WordList::kCount);
  uint32_t slot = 0;
  // A slot is matched by file and key, not by its package. AssetManager_RemovePackage clears only
  // the package word, so a section that is loaded again finds its old slot and its location codes
  // stay valid.
  while (slot < n) {
    uint32_t s = ld32(slots + WordList::kData) + slot * PackageSlot::kSize;
    if (ld32(s + PackageSlot::kFile) == file && ld32(s + PackageSlot::kKey) == key) break;
    ++slot;
  }
  if (slot == n) {
    // The new slot is built on the guest stack because the append copies it from a guest address.
    // Its number is n, the index the append will give it, and its package stays 0 here.
    GuestLocal value(c, PackageSlot::kSize, 4);
    st32(value.addr() + PackageSlot::kFile, file);
    st32(value.addr() + PackageSlot::kKey, key);
    st32(value.addr() + PackageSlot::kNumber, n);
    st32(value.addr() + PackageSlot::kPackage, 0);
    c.call_this(site(1), PackageSlotArray_AppendCopies, slots, value.addr(), 1u);
  }
  // Slot 3 gives 0x0300: the slot in the high byte and cell 0 in the low byte.
  st16(out, static_cast<uint16_t>((slot & 0xFF) << LocationCode::kSlotShift));
  c.ret(12);
}

GUEST_FUNCTION(0x1D46D0, AssetManager_GetPackage) {
  c.g_eax = asset_manager_package(c.g_ecx, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x1D4700, AssetManager_Find) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  // The ID 0x09030012 has slot byte 3. Slot byte 0 names no single package, so the packages are
  // then asked in list order and the first record found wins.
  uint32_t slot = (id & AssetIdSlot::kMask) >> AssetIdSlot::kShift;
  uint32_t found = 0;
  if (slot == 0) {
    uint32_t packages = self + AssetManager::kPackages;
    for (uint32_t i = 0; i < ld32(packages + WordList::kCount) && found == 0; ++i) {
      uint32_t package = ld32(ld32(packages + WordList::kData) + 4 * i);
      c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, package);
      uint32_t section = c.g_eax;
      // A package without a section is passed over; found is still 0, so the loop goes on to the
      // next one.
      if (section == 0) continue;
      c.icall_this(site(2), guest_addr::Section_FindAssetRecord, section, id);
      found = c.g_eax;
    }
  } else {
    uint32_t package = asset_manager_package(self, slot);
    if (package != 0) {
      c.icall_this(site(3), guest_addr::ResourceObj_GetObject132, package);
      uint32_t section = c.g_eax;
      if (section != 0) {
        // The section is asked without the slot byte: 0x09030012 is looked up as 0x09000012.
        c.icall_this(site(4), guest_addr::Section_FindAssetRecord, section,
                     id & ~AssetIdSlot::kMask);
        found = c.g_eax;
      }
    }
  }
  c.g_eax = found;
  c.ret(4);
}

GUEST_FUNCTION(0x1D4790, AssetManager_FindIn68Table) {
  uint32_t arg = c.arg(0);
  uint32_t found = 0;
  // Unlike AssetManager_Find, a slot byte of 0 is not spread over the packages here; it is looked
  // up as slot 0 itself.
  uint32_t package =
      asset_manager_package(c.g_ecx, (arg & AssetIdSlot::kMask) >> AssetIdSlot::kShift);
  if (package != 0) {
    c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, package);
    uint32_t section = c.g_eax;
    if (section != 0) {
      c.icall_this(site(2), guest_addr::Section_GetRecord68, section, arg & ~AssetIdSlot::kMask);
      found = c.g_eax;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// Answers an address inside the section object, not a copy. The cell bits of the code play no
// part, so each code of one slot gives the same header.
GUEST_FUNCTION(0x1D49B0, AssetManager_GetSectionHeader) {
  uint32_t code = c.arg(0);
  uint32_t found = 0;
  uint32_t package = asset_manager_package(c.g_ecx, (code & 0xFFFF) >> LocationCode::kSlotShift);
  if (package != 0) {
    c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, package);
    // Without this test a missing section would give the bare offset instead of 0.
    if (c.g_eax != 0) found = c.g_eax + Section::kRecordTable;
  }
  c.g_eax = found;
  c.ret(4);
}

GUEST_FUNCTION(0x1D49F0, AssetManager_CellFlag107) { cell_flag(c, CellState::kLevel); }
GUEST_FUNCTION(0x1D4A40, AssetManager_CellFlag108) { cell_flag(c, CellState::kMark); }
GUEST_FUNCTION(0x1D4A90, AssetManager_CellFlag106) { cell_flag(c, CellState::kLoaded); }

// Whether a portal leads to a cell of the level in force: 1 also where it cannot be told (no
// section, no portal record, no second cell in this package).
GUEST_FUNCTION(0x1D4AE0, AssetManager_PortalReachesCell107) {
  uint32_t code = c.arg(0) & 0xFFFF;
  // The portal index is sign-extended from its low 16 bits, so 0xFFFF is passed on as -1.
  uint32_t portal = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(c.arg(1))));
  uint32_t result = 0;
  uint32_t package = asset_manager_package(c.g_ecx, code >> LocationCode::kSlotShift);
  if (package != 0) {
    // From here on the answer is 1 unless both cells can be read; a slot without a package keeps
    // the 0 from above.
    result = 1;
    c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, package);
    uint32_t section = c.g_eax;
    if (section != 0) {
      c.icall_this(site(2), guest_addr::Section_GetRecord68, section, portal);
      uint32_t r = c.g_eax;
      if (r != 0 && ld16(r + PortalRecord::kOtherCell) != PortalRecord::kNoCell) {
        auto level = [&](uint32_t field) {
          uint32_t cell = static_cast<uint32_t>(static_cast<int32_t>(lds16(r + field)));
          return lds8(package_cell_state(package, cell) + CellState::kLevel) > 0;
        };
        // One cell with a level above 0 is enough, on either side of the portal. The portal's own
        // cell is read only when the other one fails.
        result = level(PortalRecord::kOtherCell) || level(PortalRecord::kCell) ? 1 : 0;
      }
    }
  }
  c.set_al(result);
  c.ret(8);
}
