// The package cell set: construction and teardown, the load from the package's section, the
// per-frame and full resets of the cell flags, and the streaming's cell load and unload.
#include "title/engine/resources/cell_set.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// A loaded cell entry's object count and first index, from the cell's object block; a cell
// without an object block has none (the title would read them through a null offset).
struct CellObjectList {
  uint32_t count = 0;
  uint32_t indices = 0;
  uint32_t tree = 0;
};
// The section stores its links relative to the field that holds them, and a stored 0 reads back
// here as no block. All three results are then 0, so a caller's loop over the list runs zero times
// and its check of the tree skips the refit.
CellObjectList cell_objects(uint32_t cell) {
  CellObjectList list;
  const uint32_t block = guest_self_relative(cell + SectionCell::kObjectBlock);
  if (block == 0) return list;
  list.count = ld32(block + CellObjects::kCount);
  list.indices = guest_self_relative(block + CellObjects::kIndices);
  list.tree = guest_self_relative(block + CellObjects::kTree);
  return list;
}

// The count of a grow array of words set to n, its block kept, grown or freed by the rule the
// cell set's load uses.
void cell_set_resize_words(GuestContext& c, GuestSite site, uint32_t n, uint32_t array,
                           uint32_t first_site) {
  // The array is four words: capacity, grow step, count, data. The step at +4 is not touched here.
  const uint32_t capacity_at = array + 0, count_at = array + 8, data_at = array + 12;
  const int32_t words = static_cast<int32_t>(n);
  // Zero words free the block and clear the capacity too, so the next nonzero size starts again
  // from nothing. With capacity 4 and count 2, a request for 3 is below the capacity and changes
  // only the count.
  if (words == 0) {
    const uint32_t data = ld32(data_at);
    if (data != 0) c.icall_cdecl(site(first_site), guest_addr::MemFree, data);
    st32(data_at, 0);
    st32(capacity_at, 0);
  } else if (words >= lds32(capacity_at)) {
    if (words > lds32(count_at)) {
      // The three calls here take the site numbers first_site to first_site + 2, so a caller must
      // leave three numbers free: the load passes 4 and goes on at 7, then passes 11 and goes on
      // at 14.
      c.icall_this(site(first_site + 1), guest_addr::Array_Resize, array, n);
    } else {
      // Reached only when n is at least the capacity and not above the old count, for example
      // capacity 4, count 4 and n 4. The block is then set to exactly n words.
      c.icall_cdecl(site(first_site + 2), guest_addr::MemRealloc, ld32(data_at), n * 4);
      st32(data_at, c.g_eax);
      st32(capacity_at, n);
    }
  }
  // Written last because the branches above compare n with the old count. New words are not
  // cleared here; that is left to the caller.
  st32(count_at, n);
}

// The reset of every cell's list links and request bytes (and, when `full`, its level and mark
// bytes), of the 256-bit mask and of the object mask.
void cell_set_reset(uint32_t self, bool full) {
  const int32_t states = lds32(self + CellSet::kStateCount);
  const uint32_t data = ld32(self + CellSet::kStateData);
  for (int32_t i = 0; i < states; ++i) {
    const uint32_t s = data + CellState::kSize * static_cast<uint32_t>(i);
    // The level and mark bytes are the only difference between the two resets; the partial one
    // leaves them standing.
    if (full) {
      st8(s + CellState::kLevel, 0);
      st8(s + CellState::kMark, 0);
    }
    st8(s + CellState::kPendingLevel, 0);
    st8(s + CellState::kRequest, 0);
    st32(s + CellState::kChildHead, 0);
    st32(s + CellState::kChildTail, 0);
    st32(s + CellState::kPrevious, 0);
    st32(s + CellState::kNext, 0);
    // The item word points back at the record itself, so it holds an address in the state block
    // and must be written again if the block moves.
    st32(s + CellState::kItem, s);
  }
  guest_fill32(self + CellSet::kLevelMask, 0, CellSet::kLevelMaskWords);
  st8(self + CellSet::kMergeMode, 0);
  // The object mask is cleared by its word count, so an empty mask, whose data pointer is 0, is
  // not written through.
  const int32_t words = lds32(self + CellSet::kMaskCount);
  for (int32_t w = 0; w < words; ++w)
    st32(ld32(self + CellSet::kMaskData) + 4 * static_cast<uint32_t>(w), 0);
}

}  // namespace

GUEST_FUNCTION(0x1F2080, CellSet_ctor) {
  const uint32_t self = c.g_ecx;
  const struct {
    uint32_t at, vtable;
  } arrays[] = {{CellSet::kStates, guest_data::CellStateArrayDerived_vtable},
                {CellSet::kObjects, guest_data::PackageObjectArrayDerived_vtable},
                {CellSet::kWords, guest_data::WordArrayDerived_vtable}};
  // Each record array gets its derived vtable and four zero words from the capacity on, which
  // leaves it empty with no block to free.
  for (const auto& a : arrays) {
    st32(self + a.at + RecordArray::kVtable, a.vtable);
    guest_fill32(self + a.at + RecordArray::kCapacity, 0, 4);
  }
  // The fill covers capacity, step, count and data together, so the step has to be stored after
  // it. The same holds for the owned array below.
  guest_fill32(self + CellSet::kMask, 0, 4);
  st32(self + CellSet::kMaskStep, CellSet::kGrowStep);
  guest_fill32(self + CellSet::kOwned, 0, 4);
  st32(self + CellSet::kOwnedStep, CellSet::kGrowStep);
  st32(self + CellSet::kRecords28, 0);
  st32(self + CellSet::kRecords28Count, 0);
  st32(self + CellSet::kSounds, 0);
  st32(self + CellSet::kSounds + WordPair::kSecond, 0);
  // Only the owner list and the state of a slot are set; position, location and sound ID keep what
  // the memory held. The level mask and merge mode are not written here either, but by the reset
  // that ends a load.
  for (uint32_t k = 0; k < CellSet::kSlotCount; ++k) {
    const uint32_t slot = self + CellSet::kSlots + CellSet::kSlotSize * k;
    st32(slot + SoundSlot::kItem, 0);
    st32(slot + SoundSlot::kListTail, 0);
    st32(slot + SoundSlot::kState, 0);
  }
  c.ret(0);
}

// (package file, package ID): the cells' states, the objects, the masks and tables sized from
// the package's section; every table stays empty without a section.
GUEST_FUNCTION(0x1F1CD0, CellSet_Load) {
  const uint32_t self = c.g_ecx;
  const uint32_t file = c.arg(0), id = c.arg(1);
  // File and ID are stored before the early returns, so they are set even when no section is
  // found.
  st32(self + CellSet::kFile, file);
  st32(self + CellSet::kId, id);
  const uint32_t root = file != 0 ? ld32(file + DataPackage::kRoot) : 0;
  if (root == 0) {
    c.ret(8);
    return;
  }
  const uint32_t section = root_entry_object(c, site(1), root + PackageDataRoot::kSections, id,
                                             PackageDataRoot::kEntrySize16);
  if (section == 0) {
    c.ret(8);
    return;
  }
  uint16_t location;
  {
    // The slot code comes back through a guest stack word, cleared first because only its low 16
    // bits are read afterwards. The scope ends the local before the calls that follow.
    GuestLocal code(c, 4);
    st32(code.addr(), 0);
    c.icall_this(site(2), guest_addr::AssetManager_RegisterSectionSlot,
                 ld32(guest_data::ActiveAssetManager), code.addr(), root, section);
    location = ld16(code.addr());
  }
  const uint32_t cells = ld32(section + Section::kCellCount);
  c.icall_this(site(3), guest_addr::CellStateArray_SetSize, self + CellSet::kStates, cells,
               static_cast<uint32_t>(RecordArray::kKeepStep));
  // Read only after the resize, which is what provides the block.
  const uint32_t states = ld32(self + CellSet::kStateData);
  for (uint32_t i = 0; i < cells; ++i) {
    const uint32_t r = section + Section::kCells + SectionCell::kSize * i;
    const uint32_t s = states + CellState::kSize * i;
    // Only the low byte of the cell number goes into the code: with 0x0300 from the registration,
    // cell 2 gets 0x0302, and cell 257 gets 0x0301, the same as cell 1. The code alone does not
    // identify a cell in a section of more than 256.
    st16(s + CellState::kLocation, static_cast<uint16_t>(location | (i & 0xFF)));
    st8(s + CellState::kLoaded, 0);
    const uint32_t info = guest_self_relative(r + SectionCell::kInfo);
    guest_copy(s + CellState::kLight, info + CellInfo::kLight, 16);
    st32(s + CellState::kInfoWord, ld32(info + CellInfo::kWord44));
    st8(s + CellState::kInfoFlag, ld32(info + CellInfo::kFlagWord) != 0 ? 1 : 0);
    // Must follow the writes above: the copied range runs past the 16 light bytes and takes in the
    // info word as well.
    guest_copy(s + CellState::kCurrentLight, s + CellState::kLight, CellState::kLightBytes);
  }
  const uint32_t objects = ld32(section + Section::kObjectCount);
  // One bit per object, rounded up to whole words: 32 objects give (32 + 31) / 32 = 1 word, 33
  // give 2, and 0 give 0, which frees the mask.
  cell_set_resize_words(c, site, (objects + CellSet::kBitsPerWord - 1) / CellSet::kBitsPerWord,
                        self + CellSet::kMask, 4);
  c.icall_this(site(7), guest_addr::PackageObjectArray_SetSize, self + CellSet::kObjects, objects,
               static_cast<uint32_t>(RecordArray::kKeepStep));
  const uint32_t placements = guest_self_relative(section + Section::kPlacements);
  // Objects are built in placement order and each is given its own index j. The cells' object
  // lists use these same indices, so the order must stay that of the section.
  for (uint32_t j = 0; j < objects; ++j) {
    c.icall_this(site(8), guest_addr::PackageObject_InitFromPlacement,
                 ld32(self + CellSet::kObjectData) + PackageObject::kSize * j, root,
                 placements + PlacementRecord::kSize * j, j);
  }
  c.icall_this(site(9), guest_addr::WordArray_SetSize, self + CellSet::kWords,
               ld32(section + Section::kWordCount), static_cast<uint32_t>(RecordArray::kKeepStep));
  c.icall_this(site(10), guest_addr::BlockSetArray_Create, self + CellSet::kRecords28,
               ld32(section + Section::kRecord28Count));
  const uint32_t owned = ld32(section + Section::kOwnedSlots);
  cell_set_resize_words(c, site, owned, self + CellSet::kOwned, 11);
  // The resize leaves the words as they come, while the destructor and the unload take a nonzero
  // word for an object pointer. Without this fill they would follow garbage.
  guest_fill32(ld32(self + CellSet::kOwnedData), 0, owned);
  // The reset comes last because it walks the state records and the mask words, so both must have
  // their final size and block.
  c.call_this(site(14), CellSet_Reset, self);
  c.ret(8);
}

GUEST_FUNCTION(0x1F0BE0, CellSet_Reset) {
  cell_set_reset(c.g_ecx, true);
  c.ret(0);
}

// Leaves each cell's level and mark bytes as they are, so both survive the call; the links,
// request bytes and masks are cleared as in the full reset.
GUEST_FUNCTION(0x1F0C60, CellSet_ResetFrame) {
  cell_set_reset(c.g_ecx, false);
  c.ret(0);
}

// (data root, section cell, cell number): AL = 1 when the cell was newly loaded.
GUEST_FUNCTION(0x1F18C0, CellSet_LoadCell) {
  const uint32_t self = c.g_ecx;
  const uint32_t root = c.arg(0), cell = c.arg(1), n = c.arg(2);
  // The cell number is not checked against the state count, and the section cell must be the
  // record of that same number.
  const uint32_t s = ld32(self + CellSet::kStateData) + CellState::kSize * n;
  if (ld8(s + CellState::kLoaded) != 0) {
    c.set_al(0);
    c.ret(12);
    return;
  }
  // Set before the lookup, so a cell whose entry is not found still counts as loaded, and a later
  // call returns 0 without trying again.
  st8(s + CellState::kLoaded, 1);
  c.icall_this(site(1), guest_addr::Package_FindEntry92, root, ld32(cell + SectionCell::kEntry));
  const uint32_t entry = c.g_eax;
  if (entry != 0) {
    c.icall_this(site(2), guest_addr::Array104Array_SetSize, s + CellState::kItems,
                 static_cast<uint32_t>(ld8(entry + kCellEntryItemCount)),
                 static_cast<uint32_t>(RecordArray::kKeepStep));
  }
  const CellObjectList list = cell_objects(cell);
  // The 16-bit indices pick objects from the whole set, and the bounds are updated in list order,
  // whether or not the entry was found.
  for (uint32_t k = 0; k < list.count; ++k) {
    const uint32_t index = ld16(list.indices + 2 * k);
    c.icall_this(site(3), guest_addr::PackageObject_UpdateBounds,
                 ld32(self + CellSet::kObjectData) + PackageObject::kSize * index, root);
  }
  c.set_al(1);
  c.ret(12);
}

// (data root, section): the cells whose entries were dropped (state 0) or are being released
// (state 4) unloaded, then every cell's tree refitted when any was. AL = 1 when some entry was
// in state 4.
GUEST_FUNCTION(0x1F0CE0, CellSet_UnloadCells) {
  const uint32_t self = c.g_ecx;
  const uint32_t root = c.arg(0), section = c.arg(1);
  const uint32_t cells = ld32(section + Section::kCellCount);
  // The two flags differ: released notes an entry in state 4 even for a cell that was not loaded,
  // unloaded notes that some cell was really torn down.
  bool released = false, unloaded = false;
  for (uint32_t i = 0; i < cells; ++i) {
    const uint32_t r = section + Section::kCells + SectionCell::kSize * i;
    const uint32_t s = ld32(self + CellSet::kStateData) + CellState::kSize * i;
    c.icall_this(site(1), guest_addr::Package_GetEntryState84, root,
                 ld32(r + SectionCell::kStreamEntry), 0u);
    const uint32_t state = c.g_eax;
    if (state == kEntryStateReleasing) {
      released = true;
    } else if (state != 0) {
      continue;
    }
    // A cell already unloaded is skipped, so repeated calls while its entry stays in state 0 or 4
    // do the work once.
    if (ld8(s + CellState::kLoaded) == 0) continue;
    const uint32_t items = s + CellState::kItems;
    const int32_t pairs = lds32(items + RecordArray::kCount);
    // The elements are cleared but the array keeps its size; the next load of the cell sets the
    // size again.
    for (int32_t p = 0; p < pairs; ++p) {
      c.icall_this(site(2), guest_addr::Array104_Clear,
                   ld32(items + RecordArray::kData) + Array104::kSize * static_cast<uint32_t>(p));
    }
    st8(s + CellState::kLoaded, 0);
    unloaded = true;
    // Read as signed: a negative slot means the cell has no owned object.
    const int32_t slot = lds32(guest_self_relative(r + SectionCell::kInfo) + CellInfo::kOwnedSlot);
    if (slot >= 0) {
      const uint32_t object =
          ld32(ld32(self + CellSet::kOwnedData) + 4 * static_cast<uint32_t>(slot));
      if (object != 0)
        st8(object + kOwnedObjectFlags, ld8(object + kOwnedObjectFlags) | kOwnedObjectUnloaded);
    }
    const CellObjectList list = cell_objects(r);
    for (uint32_t k = 0; k < list.count; ++k) {
      const uint32_t index = ld16(list.indices + 2 * k);
      c.icall_this(
          site(3), guest_addr::Array104_ClearFour,
          ld32(self + CellSet::kObjectData) + PackageObject::kSize * index + PackageObject::kParts);
    }
  }
  // The refit waits until the loop above has cleared the parts of all affected objects. It then
  // covers the trees of cells that stayed loaded too, with one empty box shared by the calls.
  if (unloaded) {
    GuestLocal box(c, BoundingBox::kSize);
    store_empty_box(box.addr());
    for (uint32_t i = 0; i < cells; ++i) {
      const CellObjectList list = cell_objects(section + Section::kCells + SectionCell::kSize * i);
      if (list.tree == 0) continue;
      c.icall_this(site(4), guest_addr::BoxTree_Refit, section, list.tree, root, box.addr());
    }
  }
  // Reports only state 4. If cells were unloaded solely because their entries were in state 0, the
  // result is 0.
  c.set_al(released ? 1 : 0);
  c.ret(8);
}

// The owned objects deleted, the sounds stopped, and every table freed.
GUEST_FUNCTION(0x1F1BC0, CellSet_dtor) {
  const uint32_t self = c.g_ecx;
  const int32_t owned = lds32(self + CellSet::kOwnedCount);
  for (int32_t k = 0; k < owned; ++k) {
    const uint32_t at = ld32(self + CellSet::kOwnedData) + 4 * static_cast<uint32_t>(k);
    const uint32_t object = ld32(at);
    if (object != 0) {
      // Virtual slot 0 is called with 1, the deleting form of a destructor, so the object's memory
      // goes with it. The word is then zeroed so that no stale pointer remains.
      c.vcall(site(1), object, 0, 1u);
      st32(at, 0);
    }
  }
  // The common list is stopped twice, first with 1 and at the end with 0, and the eight slots are
  // stopped between, from the last to the first.
  c.icall_this(site(2), guest_addr::SoundList_Stop, self + CellSet::kSounds, 1u);
  for (uint32_t k = CellSet::kSlotCount; k-- > 0;)
    c.icall_this(site(3), guest_addr::SoundList_Stop,
                 self + CellSet::kSlots + CellSet::kSlotSize * k, 0u);
  c.icall_this(site(4), guest_addr::SoundList_Stop, self + CellSet::kSounds, 0u);
  c.icall_cdecl(site(5), guest_addr::MemFree, ld32(self + CellSet::kOwnedData));
  // The base vtable is put back before the data is freed, as when C++ destruction passes from a
  // derived class to its base. The two arrays below follow the same order.
  st32(self + CellSet::kWords + RecordArray::kVtable, guest_data::WordArray_vtable);
  if (ld32(self + CellSet::kWordsData) != 0) {
    c.icall_cdecl(site(6), guest_addr::MemFree, ld32(self + CellSet::kWordsData));
    st32(self + CellSet::kWordsData, 0);
  }
  c.icall_this(site(7), guest_addr::BlockSetArray_Destroy, self + CellSet::kRecords28);
  c.icall_cdecl(site(8), guest_addr::MemFree, ld32(self + CellSet::kMaskData));
  // Objects go before states, the reverse of their order in the constructor. Elements are
  // destructed before their block is freed, and only when the count is positive.
  const struct {
    uint32_t at, vtable, range;
  } arrays[] = {
      {CellSet::kObjects, guest_data::PackageObjectArray_vtable,
       guest_addr::PackageObject_DestructRange},
      {CellSet::kStates, guest_data::CellStateArray_vtable, guest_addr::CellState_DestructRange},
  };
  uint32_t n = 9;
  for (const auto& a : arrays) {
    const uint32_t array = self + a.at;
    st32(array + RecordArray::kVtable, a.vtable);
    const uint32_t data = ld32(array + RecordArray::kData);
    if (data != 0) {
      const int32_t count = lds32(array + RecordArray::kCount);
      if (count > 0) c.icall_cdecl(site(n), a.range, data, static_cast<uint32_t>(count));
      c.icall_cdecl(site(n + 1), guest_addr::MemFree, data);
      st32(array + RecordArray::kData, 0);
    }
    // Advanced even when an array has no block, so the site numbers stay fixed: 9 and 10 for the
    // objects, 11 and 12 for the states.
    n += 2;
  }
  c.ret(0);
}
