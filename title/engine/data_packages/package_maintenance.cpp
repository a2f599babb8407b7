// The maintenance pass that runs once per package-manager step over every package in the sorted
// key table: release countdowns of packages and parts, prefetch of prerequisites, auto-release of
// parts nothing links to any more, the refresh of tables a moved block made stale, and the
// per-frame step of the package records.
#include "runtime/core/guest.h"
#include "title/engine/core/class_registry.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/data_package_util.h"
#include "title/engine/data_packages/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace {

// A countdown step: the signed byte minus 1; true when it has run out (0 or below).
bool count_down(uint32_t field) {
  int8_t left = static_cast<int8_t>(static_cast<int8_t>(ld8(field)) - 1);
  st8(field, static_cast<uint8_t>(left));
  return left <= 0;
}

// The entries of a part-index list {u16 count, u16 items...}.
uint32_t list_count(uint32_t list) { return ld16(list + PartDataHeader::kListCount); }
uint32_t list_item(uint32_t list, uint32_t k) {
  return ld16(list + PartDataHeader::kListItems + 2 * k);
}

}  // namespace

// (immediate): takes the package out of use with a release countdown, its data off (references
// resolve to 0 meanwhile); with immediate set, or in a state other than loaded or counting down,
// releases it from the manager at once. AL = 1.
GUEST_FUNCTION(0x1C1FC0, PackageFile_Release) {
  uint32_t self = c.g_ecx;
  uint8_t immediate = static_cast<uint8_t>(c.arg(0));
  uint32_t state = ld32(self + PackageObject::kState);
  if (immediate == 0 && state == PackageObject::kLoaded) {
    st8(self + PackageFile::kCountdown, static_cast<uint8_t>(PackageObject::kCountdownStart));
    st32(self + PackageObject::kState, PackageObject::kReleasing);
    c.icall_cdecl(site(1), guest_addr::MemSetBlockFlag, ld32(self + PackageObject::kBlock), 0u);
    st32(self + PackageFile::kDataPackage, 0);
    st8(self + PackageFile::kRefreshNeeded, 1);
  } else if (immediate != 0 || state != PackageObject::kReleasing) {
    c.icall_this(site(2), guest_addr::PackageManager_ReleaseEntry, package_manager(), self);
  }
  c.set_al(1);
  c.ret(4);
}

// Steps every record on the package's step list with the package's time scale times the global
// one.
GUEST_FUNCTION(0x1C21C0, DataPackage_StepRecords) {
  uint32_t dp = c.g_ecx;
  int32_t n = lds32(dp + DataPackage::kStepCount);
  uint32_t list = guest_self_relative(dp + DataPackage::kStepList);
  for (int32_t k = 0; k < n; ++k) {
    uint32_t r = ld16(list + 2 * static_cast<uint32_t>(k));
    // An x87 product, pushed as a float: at the game's precision it rounds to 24 bits with the
    // x87's exponent range first, which differs from one float product for a subnormal result.
    double scale = ldf32(ld32(dp + DataPackage::kTimeRecord) + PackageTimeRecord::kScale);
    float step = static_cast<float>(c.fprec_mul(scale, ldf32(guest_data::PackageTimeScale)));
    c.vcall(site(1), package_record(dp, r) + PackageRecord::kObject, PackageRecord::kStepSlot,
            step);
  }
  c.ret(0);
}

// Counts down the parts taken out of use; those that run out are marked for release and the
// unfix-all releases them. AL = 1 when one ran out.
GUEST_FUNCTION(0x1C2B20, DataPackage_SweepReleasedParts) {
  uint32_t dp = c.g_ecx;
  uint8_t any = 0;
  for (uint32_t i = 1; i < package_part_count(dp); ++i) {
    uint32_t part = package_part_object(dp, i);
    if (part == 0 || ld32(part + PackageObject::kState) != PackageObject::kReleasing) continue;
    if (!count_down(part + PackagePart::kCountdown)) continue;
    uint32_t owner = ld32(dp + DataPackage::kOwner);
    st16(owner + PackageFile::kPartsCountingDown,
         static_cast<uint16_t>(ld16(owner + PackageFile::kPartsCountingDown) - 1));
    st8(part + PackagePart::kReleasePending, 1);
    any = 1;
  }
  if (any != 0) c.icall_this(site(1), guest_addr::DataPackage_UnfixAll, dp);
  c.set_al(any);
  c.ret(0);
}

// (async): for every part with data, ensures the prerequisites that are neither loaded nor being
// read, and (while auto-release is on) takes the part out of use when every part it links to is
// gone. AL = 0.
GUEST_FUNCTION(0x1C3C20, DataPackage_PrefetchParts) {
  uint32_t dp = c.g_ecx;
  uint32_t async = c.arg(0);
  for (uint32_t i = 1; i < package_part_count(dp); ++i) {
    uint32_t part = package_part_object(dp, i);
    if (part == 0) continue;
    uint32_t data = ld32(part + PackageObject::kBlock);
    if (data == 0) continue;
    if (ld8(part + PackagePart::kPrerequisitesOk) == 0) {
      uint32_t list = part_data_list(data, PartDataHeader::kPrerequisites);
      uint32_t n = list == 0 ? 0 : list_count(list);
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t p = list_item(list, k);
        if (p == 0) continue;
        uint32_t other = package_part_valid(dp, p) ? package_part_object(dp, p) : 0;
        uint32_t state = other == 0 ? PackageObject::kIdle : ld32(other + PackageObject::kState);
        if (other != 0 && (state == PackageObject::kReading || state == PackageObject::kLoaded)) {
          continue;
        }
        c.icall_this(site(1), guest_addr::DataPackage_EnsurePart, dp, p, async, 0u);
      }
    }
    if (ld8(guest_data::PackageAutoReleaseFlag) == 0) continue;
    uint32_t linked = part_data_list(data, PartDataHeader::kLinked);
    if (linked == 0) continue;
    uint32_t n = list_count(linked);
    uint32_t gone = 0;
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t q = list_item(linked, k);
      if (q == 0) continue;
      uint32_t other = package_part_valid(dp, q) ? package_part_object(dp, q) : 0;
      if (other == 0 || ld32(other + PackageObject::kState) == PackageObject::kIdle) ++gone;
    }
    if (gone == n) c.icall_this(site(2), guest_addr::PackageEntry_AdvanceState, dp, i);
  }
  c.set_al(0);
  c.ret(4);
}

// (refresh-only): the per-step upkeep of one package. Normally: a released package counts down
// and leaves the manager; a loaded one sweeps or prefetches its parts, is fixed up again when
// stale (same generation) and steps its records. Refresh-only: a stale loaded package is fixed up
// under a new generation.
GUEST_FUNCTION(0x1C4010, PackageFile_Maintain) {
  uint32_t self = c.g_ecx;
  uint8_t refresh_only = static_cast<uint8_t>(c.arg(0));
  uint32_t state = ld32(self + PackageObject::kState);
  if (refresh_only != 0) {
    if (state == PackageObject::kLoaded && ld8(self + PackageFile::kRefreshNeeded) != 0) {
      uint32_t dp = ld32(self + PackageFile::kDataPackage);
      if (dp != 0) fix_up_all_tables(c, site, 1, dp);
      st32(self + PackageFile::kGeneration, ld32(self + PackageFile::kGeneration) + 1);
      st8(self + PackageFile::kRefreshNeeded, 0);
    }
  } else if (state == PackageObject::kReleasing) {
    if (count_down(self + PackageFile::kCountdown)) {
      c.icall_this(site(16), guest_addr::PackageManager_ReleaseEntry, package_manager(), self);
    }
  } else if (state == PackageObject::kLoaded) {
    bool stale = ld8(self + PackageFile::kRefreshNeeded) != 0;
    uint32_t dp = ld32(self + PackageFile::kDataPackage);
    if (dp != 0) {
      if (ld16(self + PackageFile::kPartsCountingDown) != 0) {
        c.icall_this(site(17), guest_addr::DataPackage_SweepReleasedParts, dp);
        if (c.al() == 1) stale = true;
      } else if ((ld8(dp + DataPackage::kFlags) & DataPackage::kPrefetchFlag) != 0) {
        c.call_this(site(18), DataPackage_PrefetchParts, dp, 1u);
      }
    }
    if (stale) {
      uint32_t current = ld32(self + PackageFile::kDataPackage);
      if (current != 0) fix_up_all_tables(c, site, 19, current);
      st8(self + PackageFile::kRefreshNeeded, 0);
    }
    if (dp != 0) c.call_this(site(34), DataPackage_StepRecords, dp);
  }
  c.ret(4);
}

// (key, immediate): releases the package of the key; AL = 0 when the key gives no package.
GUEST_FUNCTION(0x1C43A0, PackageFile_ReleaseByKey) {
  uint32_t immediate = c.arg(1);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, c.arg(0));
  uint32_t file = c.g_eax;
  if (file == 0) {
    c.set_al(0);
  } else {
    c.call_this(site(2), PackageFile_Release, file, immediate);
  }
  c.ret(0);
}

// (refresh-only): maintains every package of the table from the last to the first; a package back
// in state 0 leaves the table.
GUEST_FUNCTION(0x1C43D0, SortedKeyTable_MaintainAll) {
  uint32_t refresh_only = c.arg(0);
  uint32_t table = guest_data::SortedKeyTable;
  for (int32_t i = lds32(table + KeyedPairArray::kCount) - 1; i >= 0; --i) {
    uint32_t pairs = ld32(table + KeyedPairArray::kBlock);
    uint32_t pair = pairs + static_cast<uint32_t>(i) * SortedKeyTable::kPairSize;
    uint32_t file = ld32(pair + SortedKeyTable::kPairPackage);
    if (ld32(file + PackageObject::kState) != PackageObject::kIdle) {
      c.call_this(site(1), PackageFile_Maintain, file, refresh_only);
      continue;
    }
    int32_t count = lds32(table + KeyedPairArray::kCount);
    if (i < count - 1) {
      guest_copy(pair, pair + SortedKeyTable::kPairSize,
                 static_cast<uint32_t>(count - 1 - i) * SortedKeyTable::kPairSize);
    }
    st32(table + KeyedPairArray::kCount, static_cast<uint32_t>(count - 1));
  }
  c.ret(0);
}
