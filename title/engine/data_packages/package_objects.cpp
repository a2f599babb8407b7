// The package and part objects that the package manager reads: construction, queueing, the part
// states of a loaded package, taking parts out of use, releasing them, and ensuring a part on
// demand (reactivating one still in its release countdown without a new read).
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/data_package_util.h"
#include "title/engine/data_packages/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"

// The address of the class tag constant of each class (reached through the virtual tables).
GUEST_FUNCTION(0x1C1BF0, PackageObject_ClassTagA) {
  c.g_eax = guest_data::PackageObjectClassTagA;
  c.ret(0);
}
GUEST_FUNCTION(0x1C1F00, PackageObject_ClassTagB) {
  c.g_eax = guest_data::PackageObjectClassTagB;
  c.ret(0);
}

// (packageFile, part-table row, part index): a part object with its read request for the part's
// byte range, padded to whole 2048-byte sectors.
GUEST_FUNCTION(0x1C1DB0, PackagePart_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t package_file = c.arg(0);
  uint32_t row = c.arg(1);
  uint32_t index = c.arg(2);
  c.icall_this(site(1), guest_addr::Node339abc_ctor, self);
  st32(self + PackageObject::kVtable, guest_data::PackagePart_vtable);
  uint32_t start = ld32(row + PackagePartEntry::kStart);
  uint32_t size = (ld32(row + PackagePartEntry::kEnd) - start + (PackagePart::kReadAlign - 1)) &
                  ~(PackagePart::kReadAlign - 1);
  c.icall_this(site(2), guest_addr::PackageManager_FindRecordByObject, package_manager(),
               package_file);  // PackageManager_FileRecordOf
  uint32_t file = c.g_eax;
  c.icall_this(site(3), guest_addr::Node339abc_SetNameRef, self, file, size,
               start);  // Node339abc_CreateRequest
  st32(self + PackagePart::kIndex,
       static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(index))));
  st8(self + PackagePart::kCountdown, 0);
  st8(self + PackagePart::kPrerequisitesOk, 0);
  st8(self + PackagePart::kReleasePending, 0);
  st32(self + PackagePart::kOwner, package_file);
  c.g_eax = self;
  c.ret(12);
}

GUEST_FUNCTION(0x1C1ED0, PackageFile_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Node339abc_ctor, self);
  st32(self + PackageObject::kVtable, guest_data::PackageFile_vtable);
  st16(self + PackageFile::kPartsCountingDown, 0);
  st8(self + PackageFile::kCountdown, 0);
  st8(self + PackageFile::kRefreshNeeded, 0);
  st32(self + PackageFile::kDataPackage, 0);
  st32(self + PackageFile::kGeneration, 0xFFFFFFFFu);
  c.g_eax = self;
  c.ret(0);
}

// (object, queue value): queues the object with the package manager without waiting.
GUEST_FUNCTION(0x1C2090, PackageObject_Queue) {
  c.icall_this(site(1), guest_addr::PackageManager_QueueEntry, package_manager(), c.arg(0),
               c.arg(1), 0u);
  c.ret(0);
}

// (object): queues the object and pumps the package manager until it is read.
GUEST_FUNCTION(0x1C20B0, PackageObject_LoadNow) {
  c.icall_this(site(1), guest_addr::PackageManager_LoadNow, package_manager(), c.arg(0));
  c.ret(0);
}

GUEST_FUNCTION(0x1C2110, PackageFile_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PackageFile::kObjectSize, 0u);
  if (c.g_eax != 0) c.call_this(site(2), PackageFile_ctor, c.g_eax);
  c.ret(0);
}

// (part object, part index): AL = 1 when the part is loaded and every other part its data lists
// as a prerequisite is loaded too (recursively, through the entry state).
GUEST_FUNCTION(0x1C2280, DataPackage_PartPrerequisitesReady) {
  uint32_t dp = c.g_ecx;
  uint32_t part = c.arg(0);
  uint32_t index = c.arg(1);
  uint8_t ready = 1;
  if (ld32(part + PackageObject::kState) != PackageObject::kLoaded) {
    ready = 0;
  } else if (ld8(part + PackagePart::kPrerequisitesOk) == 0) {
    uint32_t list = part_data_list(ld32(part + PackageObject::kBlock), PartDataHeader::kPrerequisites);
    uint32_t count = list == 0 ? 0 : ld16(list + PartDataHeader::kListCount);
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t p = ld16(list + PartDataHeader::kListItems + 2 * k);
      if (p == index) continue;
      c.icall_this(site(1), guest_addr::Package_GetEntryState84, dp, p, 1u);
      if (c.g_eax != PackageObject::kLoaded) {
        ready = 0;
        break;
      }
    }
  }
  c.set_al(ready);
  c.ret(8);
}

GUEST_FUNCTION(0x1C2300, PackageObject_DeletingDtor) {
  deleting_dtor(c, site, guest_addr::Node339abc_dtor);
}

// (id): takes a loaded part out of use (release countdown, its block movable, the package marked
// for a refresh); releases a queued or reading part from the manager at once. AL = 1.
GUEST_FUNCTION(0x1C2C40, PackageEntry_AdvanceState) {
  uint32_t dp = c.g_ecx;
  uint32_t index = package_part_index(c, site(1), dp, c.arg(0));
  uint32_t part = (index == 0 || !package_part_valid(dp, index)) ? 0 : package_part_object(dp, index);
  uint32_t state = part == 0 ? PackageObject::kIdle : ld32(part + PackageObject::kState);
  if (state == PackageObject::kLoaded) {
    st8(part + PackagePart::kCountdown, static_cast<uint8_t>(PackageObject::kCountdownStart));
    st32(part + PackageObject::kState, PackageObject::kReleasing);
    c.icall_cdecl(site(2), guest_addr::MemSetBlockFlag, ld32(part + PackageObject::kBlock), 0u);
    uint32_t owner = ld32(dp + DataPackage::kOwner);
    st16(owner + PackageFile::kPartsCountingDown,
         static_cast<uint16_t>(ld16(owner + PackageFile::kPartsCountingDown) + 1));
    st8(owner + PackageFile::kRefreshNeeded, 1);
  } else if (state != PackageObject::kIdle && state != PackageObject::kReleasing) {
    c.icall_this(site(3), guest_addr::PackageManager_ReleaseEntry, package_manager(), part);
  }
  c.set_al(1);
  c.ret(4);
}

// Releases every part of the package: idle parts are deleted, loaded and counting-down parts are
// marked for release by the unfix-all that follows, the others are released from the manager and
// deleted. AL = 1 when anything changed.
GUEST_FUNCTION(0x1C2D20, DataPackage_ReleaseAllParts) {
  uint32_t dp = c.g_ecx;
  uint8_t changed = 0;
  bool pending = false;
  for (uint32_t i = 1; i < package_part_count(dp); ++i) {
    uint32_t row = package_part_row(dp, i);
    uint32_t part = ld32(row + PackagePartEntry::kPart);
    if (part == 0) continue;
    uint32_t state = ld32(part + PackageObject::kState);
    if (state == PackageObject::kIdle) {
      delete_package_object(c, site(1), part);
      st32(row + PackagePartEntry::kPart, 0);
    } else if (state == PackageObject::kLoaded || state == PackageObject::kReleasing) {
      st8(part + PackagePart::kReleasePending, 1);
      pending = true;
      changed = 1;
    } else {
      c.icall_this(site(2), guest_addr::PackageManager_ReleaseEntry, package_manager(), part);
      uint32_t still = ld32(row + PackagePartEntry::kPart);
      if (still != 0) delete_package_object(c, site(3), still);
      st32(row + PackagePartEntry::kPart, 0);
      changed = 1;
    }
  }
  if (pending) c.icall_this(site(4), guest_addr::DataPackage_UnfixAll, dp);
  c.set_al(changed);
  c.ret(0);
}

// (id, async, queue value): makes a part usable. AL = 1 when it is usable now (the package
// itself, a loaded part, a reactivated one, or a read that completed); 0 while it is queued or
// being read, for an invalid ID, or when its object cannot be made.
GUEST_FUNCTION(0x1C3630, DataPackage_EnsurePart) {
  uint32_t dp = c.g_ecx;
  uint32_t id = c.arg(0);
  uint8_t async = static_cast<uint8_t>(c.arg(1));
  uint32_t queue_value = c.arg(2);
  uint32_t index = package_part_index(c, site(1), dp, id);
  uint8_t usable = 0;
  if (index == 0) {
    usable = 1;
  } else if (package_part_valid(dp, index)) {
    uint32_t row = package_part_row(dp, index);
    uint32_t part = ld32(row + PackagePartEntry::kPart);
    uint32_t state = part == 0 ? PackageObject::kIdle : ld32(part + PackageObject::kState);
    if (state == PackageObject::kLoaded) {
      usable = 1;
    } else {
      if (part != 0) st8(part + PackagePart::kPrerequisitesOk, 0);
      if (state == PackageObject::kIdle) {
        if (part == 0) {
          c.icall_cdecl(site(2), guest_addr::MemAlloc, PackagePart::kSize, 0u);
          part = c.g_eax;
          if (part != 0) {
            c.call_this(site(3), PackagePart_ctor, part, ld32(dp + DataPackage::kOwner), row, index);
            part = c.g_eax;
            st32(row + PackagePartEntry::kPart, part);
          }
        }
        if (part != 0) {
          if (async != 0) {
            c.call_cdecl(site(4), PackageObject_Queue, part, queue_value);
          } else {
            c.call_cdecl(site(5), PackageObject_LoadNow, part);
          }
          usable = c.g_eax != 0 ? 1 : 0;
        }
      } else if (state == PackageObject::kReading) {
        if (async == 0) {
          c.icall_cdecl(site(6), guest_addr::PackageManager_WaitEntry, part,
                        1u);  // PackageManager_WaitForEntry
        }
      } else if (state == PackageObject::kReleasing) {
        st32(part + PackageObject::kState, PackageObject::kLoaded);
        fix_up_all_tables(c, site, 7, dp);
        c.icall_cdecl(site(22), guest_addr::MemSetBlockFlag, ld32(part + PackageObject::kBlock), 1u);
        uint32_t owner = ld32(dp + DataPackage::kOwner);
        st16(owner + PackageFile::kPartsCountingDown,
             static_cast<uint16_t>(ld16(owner + PackageFile::kPartsCountingDown) - 1));
        usable = 1;
      }
    }
  }
  c.set_al(usable);
  c.ret(12);
}
