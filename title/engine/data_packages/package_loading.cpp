// Loading a package and its parts through the package manager: the start-load methods, taking over
// the loaded block, fixing up the typed tables, the package records, following the blocks when
// the heap moves them, and undoing all of it on unload.
#include "runtime/core/guest.h"
#include "title/engine/core/heap.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/data_package_util.h"
#include "title/engine/data_packages/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_global_setup.h"

namespace {

// The heap event that reports a block's new address.
constexpr uint32_t kBlockMoved = 2;
// Heap_Alloc flags of a read buffer.
constexpr uint32_t kReadBufferFlags = 11;

// A {capacity, step, count, data} list of 4-byte part indices on the guest stack.
namespace PartList {
constexpr uint32_t kCapacity = 0x0;
constexpr uint32_t kStep = 0x4;
constexpr uint32_t kCount = 0x8;
constexpr uint32_t kData = 0xC;
constexpr uint32_t kSize = 16;
constexpr uint32_t kGrowth = 4;
}  // namespace PartList

uint32_t record_row(uint32_t dp, uint32_t i) {
  return id_table_entry_base(dp + DataPackage::kTable196) + i * TableRow::kSize28;
}

// The trace hook of the part methods: the ID's name is asked for while tracing is on (the answer
// is not used).
void trace_part(GuestContext& c, uint32_t ret, uint32_t self) {
  if (ld8(guest_data::PackageTraceFlag) != 0) {
    c.icall_cdecl(ret, guest_addr::Global42585c_Get, ld32(self + PackagePart::kIndex));  // IdName_Get
  }
}

// The start-load methods: the object holds its read request. A request that has a buffer left is
// unloaded first; an object that holds its block is ready (1). Otherwise a read buffer of whole
// sectors is taken from the second heap and the read submitted (its answer), or 0 when no buffer
// can be had.
void start_load(GuestContext& c, GuestSite site, bool traced) {
  uint32_t self = c.g_ecx;
  if (ld32(ld32(self + PackageObject::kRequest) + ReadRequest::kBuffer) != 0) {
    c.vcall(site(1), self, PackageObject::kUnloadSlot);
  }
  if (ld32(self + PackageObject::kBlock) != 0) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  uint32_t request = ld32(self + PackageObject::kRequest);
  if (traced) {
    trace_part(c, site(2), self);
  } else if (ld32(request + ReadRequest::kByteSize) == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t size = (ld32(request + ReadRequest::kByteSize) + (PackagePart::kReadAlign - 1)) &
                  ~(PackagePart::kReadAlign - 1);
  st32(request + ReadRequest::kByteSize, size);
  c.icall_this(site(3), guest_addr::Heap_Alloc, ld32(guest_data::HeapTableSlot1), size,
               kReadBufferFlags);
  uint32_t buffer = c.g_eax;
  st32(request + ReadRequest::kBuffer, buffer);
  if (buffer != 0) {
    c.icall_cdecl(site(4), guest_addr::LoadRequest_SubmitRead, request,
                  ld32(self + PackageObject::kQueueValue));  // ReadRequest_Submit
  } else {
    c.icall_cdecl(site(5), guest_addr::Heap_MarkExhausted);  // Heap_SetFailedFlag
    c.g_eax = 0;
  }
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x1C1E20, PackageObject_StartLoadTraced) { start_load(c, site, true); }

// Heap callback (block, event) of a part's block: on a move the owning package must be fixed up
// again. The part is found through the block's owner slot (the part's block word).
GUEST_FUNCTION(0x1C1EB0, PackagePart_OnBlockMoved) {
  uint32_t block = c.arg(0);
  if (c.arg(1) != kBlockMoved) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t slot = ld32(block - HeapBlockHeader::kSize + HeapBlockHeader::kOwner);
  uint32_t package = ld32(slot - PackageObject::kBlock + PackagePart::kOwner);
  st8(package + PackageFile::kRefreshNeeded, 1);
  c.g_eax = 1;
  c.ret(0);
}

GUEST_FUNCTION(0x1C1F10, PackageObject_StartLoad) { start_load(c, site, false); }

// Heap callback (block, event) of a package's block: on a move the package follows its block and
// is marked for a refresh.
GUEST_FUNCTION(0x1C1FA0, DataPackage_OnBlockMoved) {
  uint32_t block = c.arg(0);
  if (c.arg(1) != kBlockMoved) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t package = ld32(block + DataPackage::kOwner);
  st32(package + PackageFile::kDataPackage, block);
  st8(package + PackageFile::kRefreshNeeded, 1);
  c.g_eax = 1;
  c.ret(0);
}

// Calls virtual slot 2 of every record's object, then destroys and frees the record array.
GUEST_FUNCTION(0x1C2150, DataPackage_DestroyRecords) {
  uint32_t dp = c.g_ecx;
  uint32_t array = ld32(dp + DataPackage::kRecordArray);
  if (array != 0) {
    int32_t count = lds32(dp + DataPackage::kRecordCount);
    for (int32_t i = 0; i < count; ++i) {
      c.vcall(site(1), package_record(dp, static_cast<uint32_t>(i)) + PackageRecord::kObject,
              PackageRecord::kDestroySlot);
    }
    c.icall_this(site(2), guest_addr::AssetRecordPool_Destroy, array);  // PackageRecordArray_Destroy
    c.icall_cdecl(site(3), guest_addr::MemFree, array);
    st32(dp + DataPackage::kRecordArray, 0);
  }
  c.ret(0);
}

// (id, mask): undoes the fix-up of one part's rows in the tables the mask names, group B first.
GUEST_FUNCTION(0x1C2510, DataPackage_UnfixPart) {
  uint32_t dp = c.g_ecx;
  uint32_t mask = c.arg(1);
  uint32_t part = package_part_index(c, site(1), dp, c.arg(0));
  uint32_t n = 2;
  for (const PackageFixupTable& t : PackageTables::kUndoB) {
    if ((mask & t.mask) != 0) {
      c.icall_cdecl(site(n), guest_addr::PackageTable_ClearSlotRefs, dp, dp + t.table, t.size,
                    part);  // TableB_UnfixPart
    }
    ++n;
  }
  for (const PackageFixupTable& t : PackageTables::kUndoA) {
    if ((mask & t.mask) != 0) {
      c.icall_cdecl(site(n), guest_addr::PackageTable_ReleaseSlot, dp, dp + t.table, t.size,
                    part);  // TableA_UnfixPart
    }
    ++n;
  }
  c.ret(8);
}

// Undoes the fix-up of group A, then releases and deletes the parts marked for release.
GUEST_FUNCTION(0x1C2680, DataPackage_UnfixAll) {
  uint32_t dp = c.g_ecx;
  uint32_t n = 1;
  for (const PackageFixupTable& t : PackageTables::kUndoA) {
    c.icall_cdecl(site(n++), guest_addr::PackageTable_ReleaseForeign, dp, dp + t.table,
                  t.size);  // TableA_UnfixAll
  }
  for (uint32_t i = 1; i < package_part_count(dp); ++i) {
    uint32_t row = package_part_row(dp, i);
    uint32_t part = ld32(row + PackagePartEntry::kPart);
    if (part == 0 || ld8(part + PackagePart::kReleasePending) == 0) continue;
    c.icall_this(site(8), guest_addr::PackageManager_ReleaseEntry, package_manager(), part);
    uint32_t still = ld32(row + PackagePartEntry::kPart);
    if (still != 0) delete_package_object(c, site(9), still);
    st32(row + PackagePartEntry::kPart, 0);
  }
  c.ret(0);
}

// One PackageRecord per row of the +196 table, each keyed like its row. A record array that
// cannot be made leaves the package without records.
GUEST_FUNCTION(0x1C2740, DataPackage_CreateRecords) {
  uint32_t dp = c.g_ecx;
  int32_t count = lds16(dp + DataPackage::kTable196 + IdTable::kCount);
  st32(dp + DataPackage::kRecordCount, static_cast<uint32_t>(count));
  if (count == 0) {
    st32(dp + DataPackage::kRecordArray, 0);
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PackageRecordArray::kSize, 0u);
  uint32_t array = c.g_eax;
  bool made = array != 0;
  if (made) {
    guest_fill32(array, 0, 4);
    st32(dp + DataPackage::kRecordArray, array);
    c.icall_this(site(2), guest_addr::AssetRecordPool_Init, array,
                 static_cast<uint32_t>(count));  // PackageRecordArray_Init
    made = c.al() != 0;
    if (!made) c.icall_cdecl(site(3), guest_addr::MemFree, array);
  }
  if (!made) {
    st32(dp + DataPackage::kRecordArray, 0);
    st32(dp + DataPackage::kRecordCount, 0);
    c.ret(0);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    st32(package_record(dp, static_cast<uint32_t>(i)) + PackageRecord::kKey,
         ld32(record_row(dp, static_cast<uint32_t>(i)) + TableRow::kKey));
  }
  c.ret(0);
}

// Binds every record's object to its +196 row.
GUEST_FUNCTION(0x1C27E0, DataPackage_BindRecords) {
  uint32_t dp = c.g_ecx;
  int32_t count = lds32(dp + DataPackage::kRecordCount);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t k = static_cast<uint32_t>(i);
    c.icall_this(site(1), guest_addr::AssetBinding_Bind, package_record(dp, k) + PackageRecord::kObject,
                 record_row(dp, k));  // PackageRecord_Bind
  }
  c.ret(0);
}

// (pass-on word, id, list): adds the part's table mask to the package's, and when the part has a
// linked list, enters the part in the list and follows the linked parts not in it yet.
GUEST_FUNCTION(0x1C2B80, DataPackage_CollectLinked) {
  uint32_t dp = c.g_ecx;
  uint32_t pass_on = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t list = c.arg(2);
  c.icall_this(site(1), guest_addr::DataPackage_GetPartData, dp, id, 0u);
  uint32_t data = c.g_eax;
  if (data == 0) {
    c.ret(12);
    return;
  }
  st32(dp + DataPackage::kLoadedMask,
       ld32(dp + DataPackage::kLoadedMask) | ld32(data + PartDataHeader::kTableMask));
  uint32_t linked = part_data_list(data, PartDataHeader::kLinked);
  if (linked != 0) {
    int32_t count = lds32(list + PartList::kCount);
    if (count >= lds32(list + PartList::kCapacity)) {
      c.icall_this(site(2), guest_addr::Array_Resize, list, static_cast<uint32_t>(count + 1));
    }
    st32(ld32(list + PartList::kData) + 4 * static_cast<uint32_t>(count), id);
    st32(list + PartList::kCount, static_cast<uint32_t>(count + 1));
    uint32_t n = ld16(linked + PartDataHeader::kListCount);
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t q = ld16(linked + PartDataHeader::kListItems + 2 * k);
      int32_t held = lds32(list + PartList::kCount);
      uint32_t items = ld32(list + PartList::kData);
      bool seen = false;
      for (int32_t j = 0; j < held && !seen; ++j) seen = ld32(items + 4 * static_cast<uint32_t>(j)) == q;
      if (!seen) c.call_this(site(3), DataPackage_CollectLinked, dp, pass_on, q, list);
    }
  }
  c.ret(12);
}

// (id): undoes the fix-up of the part's rows, in the tables its data names (all when it has no
// data).
GUEST_FUNCTION(0x1C2E00, PackageFile_UnfixPart) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t dp = self == 0 ? 0 : ld32(self + PackageFile::kDataPackage);
  if (dp != 0) {
    c.icall_this(site(1), guest_addr::DataPackage_GetPartData, dp, id, 0u);
    uint32_t data = c.g_eax;
    c.call_this(site(2), DataPackage_UnfixPart, dp, id,
                data != 0 ? ld32(data + PartDataHeader::kTableMask) : 0xFFFFFFFFu);
  }
  c.ret(4);
}

// (mask): fixes up the tables the mask names (group A, then group B) and binds the records.
GUEST_FUNCTION(0x1C3320, DataPackage_FixUpTables) {
  uint32_t dp = c.g_ecx;
  uint32_t mask = c.arg(0);
  uint32_t n = 1;
  for (const PackageFixupTable& t : PackageTables::kGroupA) {
    if ((mask & t.mask) != 0) {
      c.icall_cdecl(site(n), guest_addr::PackageTable_Construct, dp, dp + t.table, t.size,
                    t.kind);  // TableA_FixUp
    }
    ++n;
  }
  for (const PackageFixupTable& t : PackageTables::kGroupB) {
    if ((mask & t.mask) != 0) {
      c.icall_cdecl(site(n), guest_addr::PackageTable_Relocate, dp, dp + t.table,
                    t.size);  // TableB_FixUp
    }
    ++n;
  }
  c.call_this(site(n), DataPackage_BindRecords, dp);
  c.ret(4);
}

// (packageFile): the package's owner, its time record (made once) and its records.
GUEST_FUNCTION(0x1C3480, DataPackage_SetUp) {
  uint32_t dp = c.g_ecx;
  st32(dp + DataPackage::kOwner, c.arg(0));
  if (ld32(dp + DataPackage::kTimeRecord) == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, PackageTimeRecord::kSize, 0u);
    uint32_t record = c.g_eax;
    if (record != 0) {
      st32(record + PackageTimeRecord::kScale, ld32(guest_data::FloatOne));
      guest_fill32(record + PackageTimeRecord::kWords, 0, PackageTimeRecord::kWordCount);
    }
    st32(dp + DataPackage::kTimeRecord, record);
  }
  c.call_this(site(2), DataPackage_CreateRecords, dp);
  c.ret(4);
}

// Releases the parts, undoes the package's own rows, releases the companion part and frees the
// records and the time record.
GUEST_FUNCTION(0x1C34F0, DataPackage_Unload) {
  uint32_t dp = c.g_ecx;
  c.icall_this(site(1), guest_addr::DataPackage_ReleaseAllParts, dp);
  uint32_t n = 2;
  for (const PackageFixupTable& t : PackageTables::kUndoB) {
    c.icall_cdecl(site(n++), guest_addr::PackageTable_ClearSlotRefs, dp, dp + t.table, t.size,
                  0u);  // TableB_UnfixPart
  }
  for (const PackageFixupTable& t : PackageTables::kUndoA) {
    c.icall_cdecl(site(n++), guest_addr::PackageTable_ReleaseSlot, dp, dp + t.table, t.size,
                  0u);  // TableA_UnfixPart
  }
  uint32_t companion = ld32(dp + DataPackage::kCompanion);
  if (companion != 0) {
    c.icall_this(site(16), guest_addr::PackageManager_ReleaseEntry, package_manager(), companion);
    uint32_t still = ld32(dp + DataPackage::kCompanion);
    if (still != 0) delete_package_object(c, site(17), still);
    st32(dp + DataPackage::kCompanion, 0);
  }
  c.call_this(site(18), DataPackage_DestroyRecords, dp);
  uint32_t time_record = ld32(dp + DataPackage::kTimeRecord);
  if (time_record != 0) {
    c.icall_cdecl(site(19), guest_addr::MemFree, time_record);
    st32(dp + DataPackage::kTimeRecord, 0);
  }
  c.ret(0);
}

// When releasing the parts changed anything, the whole package is fixed up again under a new
// generation.
GUEST_FUNCTION(0x1C3850, DataPackage_ReleasePartsAndRefresh) {
  uint32_t dp = c.g_ecx;
  c.icall_this(site(1), guest_addr::DataPackage_ReleaseAllParts, dp);
  if (c.al() == 1) {
    fix_up_all_tables(c, site, 2, dp);
    uint32_t owner = ld32(dp + DataPackage::kOwner);
    st32(owner + PackageFile::kGeneration, ld32(owner + PackageFile::kGeneration) + 1);
  }
  c.ret(0);
}

// Unload method of a part: its rows are undone (unless it is being released with the whole
// package) before its data goes.
GUEST_FUNCTION(0x1C3950, PackagePart_OnUnload) {
  uint32_t self = c.g_ecx;
  trace_part(c, site(1), self);
  if (ld32(self + PackageObject::kBlock) != 0 && ld8(self + PackagePart::kReleasePending) == 0) {
    c.call_this(site(2), PackageFile_UnfixPart, ld32(self + PackagePart::kOwner),
                ld32(self + PackagePart::kIndex));
  }
  c.icall_this(site(3), guest_addr::Node339abc_FreeBuffers, self);  // Node339abc_FreeData
  c.g_eax = 1;
  c.ret(0);
}

// Unload method of a package: everything undone, a new generation, the data gone.
GUEST_FUNCTION(0x1C3990, PackageFile_OnUnload) {
  uint32_t self = c.g_ecx;
  uint32_t block = ld32(self + PackageObject::kBlock);
  if (block != 0) c.call_this(site(1), DataPackage_Unload, block);
  st32(self + PackageFile::kGeneration, ld32(self + PackageFile::kGeneration) + 1);
  c.icall_this(site(2), guest_addr::Node339abc_FreeBuffers, self);  // Node339abc_FreeData
  st32(self + PackageFile::kDataPackage, 0);
  c.g_eax = 1;
  c.ret(0);
}

// Sets up the loaded package, fixes up the tables its own data names, advances the generation and
// shrinks the block to the package's own size.
GUEST_FUNCTION(0x1C39C0, PackageFile_FixUpData) {
  uint32_t self = c.g_ecx;
  uint32_t dp = self == 0 ? 0 : ld32(self + PackageFile::kDataPackage);
  if (dp != 0) {
    c.call_this(site(1), DataPackage_SetUp, dp, self);
    uint32_t own = dp + ld32(package_part_row(dp, 0) + PackagePartEntry::kStart);
    c.call_this(site(2), DataPackage_FixUpTables, dp, ld32(own + PartDataHeader::kTableMask));
    st32(self + PackageFile::kGeneration, ld32(self + PackageFile::kGeneration) + 1);
    c.icall_cdecl(site(3), guest_addr::MemRealloc, ld32(self + PackageObject::kBlock),
                  ld32(own + PartDataHeader::kEnd));
  }
  c.ret(0);
}

// (async, queue value): makes the package usable; AL = 1 when it is now. The state picks the case
// through the title's jump table.
GUEST_FUNCTION(0x1C3A20, PackageFile_Ensure) {
  uint32_t self = c.g_ecx;
  uint8_t async = static_cast<uint8_t>(c.arg(0));
  uint32_t queue_value = c.arg(1);
  uint32_t state = ld32(self + PackageObject::kState);
  if (state > PackageObject::kReleasing) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  uint32_t target = ld32(guest_data::PackageFile_Ensure_JumpTable + 4 * state);
  uint8_t usable = 0;
  if (target == guest_addr::PackageFile_Ensure_Entry1C3B4B) {  // idle: request and read
    uint32_t manager = package_manager();
    c.icall_this(site(1), guest_addr::PackageManager_FindRecordByObject, manager,
                 self);  // PackageManager_FileRecordOf
    uint32_t file = c.g_eax;
    c.icall_this(site(2), guest_addr::Node339abc_SetNameRef, self, file,
                 ld32(file + PackageFileRecord::kRootSize), 0u);  // Node339abc_CreateRequest
    if (async != 0) {
      c.icall_this(site(3), guest_addr::PackageManager_QueueEntry, package_manager(), self,
                   queue_value, 0u);
    } else {
      c.icall_this(site(4), guest_addr::PackageManager_LoadNow, package_manager(), self);
    }
    usable = c.g_eax != 0 ? 1 : 0;
  } else if (target == guest_addr::PackageFile_Ensure_Entry1C3BB3) {  // queued
    usable = 0;
  } else if (target == guest_addr::PackageFile_Ensure_Entry1C3BA0) {  // being read
    if (async == 0) {
      c.icall_cdecl(site(5), guest_addr::PackageManager_WaitEntry, self,
                    1u);  // PackageManager_WaitForEntry
    }
  } else if (target == guest_addr::PackageFile_Ensure_Entry1C3A36) {  // loaded
    usable = 1;
  } else if (target == guest_addr::PackageFile_Ensure_Entry1C3A3C) {  // counting down: reactivate
    st32(self + PackageObject::kState, PackageObject::kLoaded);
    uint32_t block = ld32(self + PackageObject::kBlock);
    st32(self + PackageFile::kDataPackage, block);
    c.icall_cdecl(site(6), guest_addr::MemSetBlockFlag, block, 1u);
    uint32_t dp = ld32(self + PackageFile::kDataPackage);
    if (dp != 0) fix_up_all_tables(c, site, 7, dp);
    st32(self + PackageFile::kGeneration, ld32(self + PackageFile::kGeneration) + 1);
    usable = 1;
  } else {
    c.ijump(target, 8);
    return;
  }
  c.set_al(usable);
  c.ret(8);
}

// Loaded method of a package: takes over the read buffer as its block, marks it movable and
// followed, fixes up the tables and enters the package in the sorted key table.
GUEST_FUNCTION(0x1C3E80, PackageFile_OnLoaded) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Node339abc_DetachBuffer, self);  // Node339abc_FinishRead
  uint32_t block = ld32(self + PackageObject::kBlock);
  c.icall_cdecl(site(2), guest_addr::MemSetBlockFlag, block, 1u);
  c.icall_cdecl(site(3), guest_addr::MemSetUserWord, block,
                guest_addr::DataPackage_OnBlockMoved);  // MemSetBlockCallback
  st8(self + PackageFile::kCountdown, 0);
  st16(self + PackageFile::kPartsCountingDown, 0);
  st8(self + PackageFile::kRefreshNeeded, 0);
  st32(self + PackageFile::kDataPackage, block);
  st32(self + PackageObject::kState, PackageObject::kLoaded);
  c.call_this(site(4), PackageFile_FixUpData, self);
  c.icall_this(site(5), guest_addr::SortedKeyTable_Insert, self);
  c.g_eax = 1;
  c.ret(0);
}

// Loaded method of a part: takes over its block; when its package is loaded, collects the masks
// of the linked parts, fixes up the part's tables, shrinks its block and prefetches.
GUEST_FUNCTION(0x1C42A0, PackagePart_OnLoaded) {
  uint32_t self = c.g_ecx;
  trace_part(c, site(1), self);
  c.icall_this(site(2), guest_addr::Node339abc_DetachBuffer, self);  // Node339abc_FinishRead
  uint32_t block = ld32(self + PackageObject::kBlock);
  c.icall_cdecl(site(3), guest_addr::MemSetBlockFlag, block, 1u);
  c.icall_cdecl(site(4), guest_addr::MemSetUserWord, block,
                guest_addr::PackagePart_OnBlockMoved);  // MemSetBlockCallback
  st32(self + PackageObject::kState, PackageObject::kLoaded);
  st8(self + PackagePart::kCountdown, 0);
  uint32_t package = ld32(self + PackagePart::kOwner);
  uint32_t dp = package == 0 ? 0 : ld32(package + PackageFile::kDataPackage);
  if (dp != 0) {
    uint32_t index = ld32(self + PackagePart::kIndex);
    {
      GuestLocal list(c, PartList::kSize, 4);
      st32(list + PartList::kCapacity, 0);
      st32(list + PartList::kStep, PartList::kGrowth);
      st32(list + PartList::kCount, 0);
      st32(list + PartList::kData, 0);
      c.call_this(site(5), DataPackage_CollectLinked, dp, block + PartDataHeader::kTableMask, index,
                  list.addr());
      package = ld32(self + PackagePart::kOwner);
      if (package != 0 && ld32(package + PackageFile::kDataPackage) != 0) {
        c.call_this(site(6), DataPackage_FixUpTables, dp, ld32(block + PartDataHeader::kTableMask));
      }
      c.icall_this(site(7), guest_addr::DataPackage_FindEntry16, dp, index);
      uint32_t row = c.g_eax;
      c.icall_cdecl(site(8), guest_addr::MemRealloc, block,
                    ld32(block + PartDataHeader::kEnd) - ld32(row + PackagePartEntry::kStart));
      if ((ld8(dp + DataPackage::kFlags) & DataPackage::kPrefetchFlag) != 0) {
        c.icall_this(site(9), guest_addr::DataPackage_PrefetchParts, dp, 1u);
      }
      c.icall_cdecl(site(10), guest_addr::MemFree, ld32(list + PartList::kData));
    }
  }
  c.g_eax = 1;
  c.ret(0);
}
