// Lookups on a loaded data package: the table a typed ID's class selects, the typed finders, the
// records and objects of the +196 and +92 tables, the part table's states and data, and the
// companion part's slots.
#include "title/engine/data_packages/data_package.h"

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package_util.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

// The case of a class-dispatched switch: the rank of the jump-table entry that the class's byte
// picks among the routine's case bodies, or -1 with *target set for an entry outside them. A
// class outside 2..36 has no case: answers -2.
constexpr int32_t kNoClassCase = -2;

int32_t class_case(uint32_t id, uint32_t case_index, uint32_t jump_table, uint32_t entries,
                   uint32_t routine, uint32_t* target) {
  uint32_t cls = (id >> PackageClass::kShift) & PackageClass::kMask;
  if (cls < PackageClass::kFirst || cls > PackageClass::kLast) return kNoClassCase;
  *target = ld32(jump_table + 4 * ld8(case_index + cls));
  return routine_case_rank(jump_table, entries, routine, jump_table, *target);
}

// The descriptor offsets of DataPackage_TableForId's cases, in case order (the last: none).
constexpr uint32_t kTableCaseOffsets[PackageClass::kTableCases] = {
    DataPackage::kTable124, DataPackage::kTable108, DataPackage::kTable116,
    DataPackage::kTable100, DataPackage::kTable196, DataPackage::kTable132,
    DataPackage::kTable156, DataPackage::kTable164, DataPackage::kTable140,
    DataPackage::kTable148, DataPackage::kTable172, DataPackage::kTable180,
    DataPackage::kTable188, 0};

// The entry sizes of DataPackage_EntrySizeForId's cases, in case order.
constexpr uint32_t kSizeCaseSizes[PackageClass::kSizeCases] = {
    TableRow::kSize16, TableRow::kSize32, TableRow::kSize28, TableRow::kSize20, 0};

// The finders that DataPackage_FindEntryById's cases continue in, in case order (the last case
// answers 0).
uint32_t find_case_finder(int32_t rank) {
  switch (rank) {
    case 0: return guest_addr::PackageRoot_FindEntry;           // +124
    case 1: return guest_addr::DataPackage_FindEntry32;         // +108
    case 2: return guest_addr::DataPackage_FindEntry28;         // +116
    case 3: return guest_addr::DataTable20_FindEntry;           // +100
    case 4: return guest_addr::PackageData_FindEntry196;        // +196, the 28-byte row
    case 5: return guest_addr::PackageData_FindEntry132;        // +132
    case 6: return guest_addr::DataPackage_FindEntry156;        // +156
    case 7: return guest_addr::DataPackage_FindEntry164;        // +164
    case 8: return guest_addr::ResourceObj_FindEntry140;        // +140
    case 9: return guest_addr::DataPackage_FindEntry148;        // +148
    case 10: return guest_addr::DataTable172_FindEntry;         // +172
    case 11: return guest_addr::DataPackage_FindEntry180;       // +180
    case 12: return guest_addr::DataPackage_FindEntry188;       // +188
    default: return 0;
  }
}

// Typed finder: the entry of id in the table at dp + table, or 0.
void find_typed(GuestContext& c, GuestSite site, uint32_t table, uint32_t size) {
  uint32_t dp = c.g_ecx;
  uint32_t id = c.arg(0);
  c.g_eax = package_table_entry(c, site(1), dp + table, id, size);
  c.ret(4);
}

}  // namespace

// (id), no receiver: the entry size of the table the ID's class selects (16, 32, 28, 20 or 0).
GUEST_FUNCTION(0x1C1C00, DataPackage_EntrySizeForId) {
  uint32_t target = 0;
  int32_t rank = class_case(c.arg(0), guest_data::DataPackage_EntrySizeForId_CaseIndex,
                            guest_data::DataPackage_EntrySizeForId_JumpTable,
                            PackageClass::kSizeCases, guest_addr::DataPackage_EntrySizeForId,
                            &target);
  if (rank == -1) {
    c.ijump(target, 4);
    return;
  }
  c.g_eax = rank < 0 ? 0 : kSizeCaseSizes[rank];
  c.ret(4);
}

// (id): the descriptor of the table the ID's class selects, or 0.
GUEST_FUNCTION(0x1C1C80, DataPackage_TableForId) {
  uint32_t dp = c.g_ecx;
  uint32_t target = 0;
  int32_t rank = class_case(c.arg(0), guest_data::DataPackage_TableForId_CaseIndex,
                            guest_data::DataPackage_TableForId_JumpTable, PackageClass::kTableCases,
                            guest_addr::DataPackage_TableForId, &target);
  if (rank == -1) {
    c.ijump(target, 4);
    return;
  }
  uint32_t offset = rank < 0 ? 0 : kTableCaseOffsets[rank];
  c.g_eax = offset == 0 ? 0 : dp + offset;
  c.ret(4);
}

// The companion part's data block while the companion is loaded, else 0.
GUEST_FUNCTION(0x1C1D70, DataPackage_GetCompanionData) {
  c.g_eax = companion_data(c.g_ecx);
  c.ret(0);
}

// (slot number): slot n of the companion data, or 0.
GUEST_FUNCTION(0x1C1D90, DataPackage_CompanionSlot) {
  uint32_t data = companion_data(c.g_ecx);
  uint32_t n = c.arg(0);
  if (data == 0) {
    c.g_eax = 0;
  } else {
    c.icall_this(site(1), guest_addr::OffsetTable_Get, data, n);
  }
  c.ret(4);
}

// (id): the typed index of the ID in the table its class selects (bit 31 set, the class in
// bits 24-30, the row below), or -1.
GUEST_FUNCTION(0x1C2230, DataPackage_FindTypedIndex) {
  uint32_t dp = c.g_ecx;
  uint32_t id = c.arg(0);
  c.call_this(site(1), DataPackage_TableForId, dp, id);
  uint32_t descriptor = c.g_eax;
  if (descriptor == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  c.call_std(site(2), DataPackage_EntrySizeForId, id);
  uint32_t size = c.g_eax;
  c.icall_cdecl(site(3), guest_addr::IdTable_Find, id, descriptor, size);
  int32_t index = static_cast<int32_t>(c.g_eax);
  c.g_eax = index < 0 ? 0xFFFFFFFFu
                      : static_cast<uint32_t>(index) | (id & 0xFF000000u) | TypedId::kPlainFlag;
  c.ret(4);
}

GUEST_FUNCTION(0x1C23D0, DataPackage_FindEntry156) {
  find_typed(c, site, DataPackage::kTable156, TableRow::kSize16);
}
GUEST_FUNCTION(0x1C2410, DataPackage_FindEntry164) {
  find_typed(c, site, DataPackage::kTable164, TableRow::kSize16);
}
GUEST_FUNCTION(0x1C2450, DataPackage_FindEntry148) {
  find_typed(c, site, DataPackage::kTable148, TableRow::kSize20);
}
GUEST_FUNCTION(0x1C2490, DataPackage_FindEntry180) {
  find_typed(c, site, DataPackage::kTable180, TableRow::kSize16);
}
GUEST_FUNCTION(0x1C24D0, DataPackage_FindEntry188) {
  find_typed(c, site, DataPackage::kTable188, TableRow::kSize16);
}

// (id): the PackageRecord of the ID's +196 row, or 0.
GUEST_FUNCTION(0x1C2840, Package_FindRecord196) {
  uint32_t dp = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, c.arg(0), dp + DataPackage::kTable196,
                TableRow::kSize28);
  int32_t index = static_cast<int32_t>(c.g_eax);
  c.g_eax = index < 0 ? 0 : package_record(dp, static_cast<uint32_t>(index));
  c.ret(4);
}

// (id): the object of the ID's +92 row, or 0.
GUEST_FUNCTION(0x1C2880, Package_FindEntry92) {
  uint32_t dp = c.g_ecx;
  uint32_t table = dp + DataPackage::kTable92;
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, c.arg(0), table, TableRow::kSize16);
  int32_t index = static_cast<int32_t>(c.g_eax);
  uint32_t base = id_table_entry_base(table);
  c.g_eax = (index < 0 || base == 0)
                ? 0
                : ld32(base + static_cast<uint32_t>(index) * TableRow::kSize16 + TableRow::kObject);
  c.ret(4);
}

// (id): the entry from the finder of the table the ID's class selects, or 0. The cases continue
// in the finders with the caller's return address and argument.
GUEST_FUNCTION(0x1C28C0, DataPackage_FindEntryById) {
  uint32_t target = 0;
  int32_t rank = class_case(c.arg(0), guest_data::DataPackage_FindEntryById_CaseIndex,
                            guest_data::DataPackage_FindEntryById_JumpTable,
                            PackageClass::kTableCases, guest_addr::DataPackage_FindEntryById,
                            &target);
  if (rank == -1) {
    c.ijump(target, 4);
    return;
  }
  uint32_t finder = rank < 0 ? 0 : find_case_finder(rank);
  if (finder == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.ijump(finder, 4);  // ECX is still the package
}

// (id): the companion slot named by the ID's entry, or 0.
GUEST_FUNCTION(0x1C29C0, DataPackage_CompanionSlotById) {
  uint32_t dp = c.g_ecx;
  c.call_this(site(1), DataPackage_FindEntryById, dp, c.arg(0));
  uint32_t entry = c.g_eax;
  if (entry == 0) {
    c.ret(4);
    return;
  }
  c.call_this(site(2), DataPackage_CompanionSlot, dp, static_cast<uint32_t>(ld16(entry + TableRow::kSlot)));
  c.ret(4);
}

// (id, check-prerequisites flag): the part's load state; 3 for the package itself, 0 for an
// absent part, 2 for a loaded part whose prerequisites are not all loaded (when checked).
GUEST_FUNCTION(0x1C2A00, Package_GetEntryState84) {
  uint32_t dp = c.g_ecx;
  uint32_t id = c.arg(0);
  uint8_t check = static_cast<uint8_t>(c.arg(1));
  uint32_t index = package_part_index(c, site(1), dp, id);
  if (index == 0) {
    c.g_eax = PackageObject::kLoaded;
    c.ret(8);
    return;
  }
  uint32_t part = package_part_valid(dp, index) ? package_part_object(dp, index) : 0;
  if (part == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t state = ld32(part + PackageObject::kState);
  if (check != 0 && state == PackageObject::kLoaded) {
    c.icall_this(site(2), guest_addr::DataPackage_PartPrerequisitesReady, dp, part, index);
    if (c.al() == 0) {
      c.g_eax = PackageObject::kReading;
      c.ret(8);
      return;
    }
  }
  c.g_eax = ld32(part + PackageObject::kState);
  c.ret(8);
}

// (id, require-ready flag): the data of the part (id 0: the package's own data), or 0.
GUEST_FUNCTION(0x1C2A80, DataPackage_GetPartData) {
  uint32_t dp = c.g_ecx;
  uint32_t id = c.arg(0);
  uint8_t require_ready = static_cast<uint8_t>(c.arg(1));
  if (id == 0) {
    c.g_eax = dp + ld32(package_part_row(dp, 0) + PackagePartEntry::kStart);
    c.ret(8);
    return;
  }
  uint32_t index = package_part_index(c, site(1), dp, id);
  uint32_t part = package_part_valid(dp, index) ? package_part_object(dp, index) : 0;
  uint32_t data = 0;
  if (part != 0) {
    if (require_ready == 0) {
      data = ld32(part + PackageObject::kBlock);
    } else if (ld32(part + PackageObject::kState) == PackageObject::kLoaded) {
      c.icall_this(site(2), guest_addr::DataPackage_PartPrerequisitesReady, dp, part, index);
      if (c.al() != 0) data = ld32(part + PackageObject::kBlock);
    }
  }
  c.g_eax = data;
  c.ret(8);
}

// (entry): the companion slot that the entry's slot number names, or 0.
GUEST_FUNCTION(0x1C2DD0, DataPackage_CompanionSlotByEntry) {
  uint32_t dp = c.g_ecx;
  uint32_t entry = c.arg(0);
  c.call_this(site(1), DataPackage_CompanionSlot, dp,
              static_cast<uint32_t>(ld16(entry + TableRow::kSlot)));
  c.ret(4);
}
