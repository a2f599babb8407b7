// The settings table.
#include "title/engine/debug_tools/settings_table.h"

#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"

namespace {

// One flag for the whole process, not one for each table: every load hands it to
// routine_case_or_none together with the routine's name.
std::atomic<bool> s_settings_load_reported{false};

// The data pointer is read again on each call and the index is not checked, so the caller answers
// for its range.
uint32_t settings_entry(uint32_t table, uint32_t index) {
  return ld32(table + NamedTableLayout::kEntries + NamedTableArray::kData) +
         index * NamedTableEntry::kSize;
}
uint32_t settings_group(uint32_t table, uint32_t index) {
  return ld32(table + NamedTableLayout::kGroups + NamedTableArray::kData) +
         index * NamedTableGroup::kSize;
}
// Record i belongs to entry i, so one index serves both arrays: index 3 lies 48 bytes into the
// block. Take the address after any SettingRecordArray_SetSize, because a resize can move the
// block.
uint32_t settings_record(uint32_t table, uint32_t index) {
  return ld32(table + SettingsTableLayout::kRecords + SettingRecordArray::kData) +
         index * SettingRecord::kSize;
}

// A NamedObject on the stack named by a temporary RefString of `name_text` (released at once).
void settings_store_open(GuestContext& c, uint32_t ret, uint32_t object, uint32_t temp,
                         uint32_t name_text) {
  // The three calls use consecutive call sites starting at ret, so the caller's own numbering goes
  // on at ret + 3: AddGroup passes 2 and continues at 5, the load passes 1 and continues at 4. The
  // object stays alive, and the caller must run NamedObject_dtor on it.
  c.icall_this(ret, guest_addr::RefString_InitFromCStr, temp, name_text);
  c.icall_this(ret + 1, guest_addr::NamedObject_ctor, object, temp);
  c.icall_this(ret + 2, guest_addr::RefString_Release, temp);
}

}  // namespace

// (newCount, growBy), this = the record array: records are not initialised.
GUEST_FUNCTION(0x1D9EE0, SettingRecordArray_SetSize) {
  const uint32_t array = c.g_ecx;
  const int32_t new_count = static_cast<int32_t>(c.arg(0));
  const uint32_t grow_by = c.arg(1);
  // kKeepGrowBy leaves the stored step alone; NamedTable_Register passes it so that the
  // constructor's step survives.
  if (grow_by != NamedTableArray::kKeepGrowBy) st32(array + SettingRecordArray::kGrowBy, grow_by);
  const uint32_t data = ld32(array + SettingRecordArray::kData);
  const int32_t allocated = static_cast<int32_t>(ld32(array + SettingRecordArray::kAllocated));
  const int32_t count = static_cast<int32_t>(ld32(array + SettingRecordArray::kCount));
  if (new_count == 0) {
    // The block is freed while its address is still in hand; an array without a block skips the
    // call but still has its words cleared.
    if (data != 0) c.icall_cdecl(site(1), guest_addr::MemFree, data);
    st32(array + SettingRecordArray::kData, 0);
    st32(array + SettingRecordArray::kAllocated, 0);
    st32(array + SettingRecordArray::kCount, 0);
  } else if (new_count < allocated) {
    // Below the capacity only the count moves. Nothing is reallocated, even when shrinking, and
    // records that come into range hold whatever bytes were there.
    st32(array + SettingRecordArray::kCount, static_cast<uint32_t>(new_count));
  } else if (new_count > count) {
    // Also taken when the new count equals the capacity, for example 208 of 208. Only the count is
    // written here, so the new block pointer and capacity must come from GrowArray_Reserve.
    c.icall_this(site(2), guest_addr::GrowArray_Reserve, array, static_cast<uint32_t>(new_count));
    st32(array + SettingRecordArray::kCount, static_cast<uint32_t>(new_count));
  } else {
    // Reached only when the new count is at least the capacity but not above the count. With 100
    // allocated, a count of 300 and a request for 150, the block becomes 150 * 16 = 2400 bytes and
    // all three words are rewritten to match.
    c.icall_cdecl(site(3), guest_addr::MemRealloc, data,
                  static_cast<uint32_t>(new_count) * SettingRecord::kSize);
    st32(array + SettingRecordArray::kData, c.g_eax);
    st32(array + SettingRecordArray::kAllocated, static_cast<uint32_t>(new_count));
    st32(array + SettingRecordArray::kCount, static_cast<uint32_t>(new_count));
  }
  c.ret(8);
}

// A named table of 200 groups and 200 entries, with 208 records reserved.
GUEST_FUNCTION(0x1DA1A0, SettingsTable_ctor) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::NamedTable_ctor, self, SettingsTableLayout::kTableCapacity,
               SettingsTableLayout::kTableCapacity);
  // Stored after the base constructor has run, so that this class's table is the one that remains.
  st32(self + NamedTableLayout::kVtable, guest_data::SettingsTable_vtable);
  const uint32_t records = self + SettingsTableLayout::kRecords;
  st32(records + SettingRecordArray::kAllocated, 0);
  st32(records + SettingRecordArray::kCount, 0);
  st32(records + SettingRecordArray::kData, 0);
  st32(records + SettingRecordArray::kGrowBy, SettingsTableLayout::kRecordStep);
  // Counts up in whole steps to the first multiple of 16 that is not below 200: 13 steps, 208
  // records, 3328 bytes.
  uint32_t reserve = SettingsTableLayout::kRecordStep;
  while (reserve < SettingsTableLayout::kRecordReserve) reserve += SettingsTableLayout::kRecordStep;
  // A null old block makes the reallocation a plain allocation. The count stays 0, so the first
  // registrations only raise the count within this block.
  c.icall_cdecl(site(2), guest_addr::MemRealloc, 0u, reserve * SettingRecord::kSize);
  st32(records + SettingRecordArray::kData, c.g_eax);
  st32(records + SettingRecordArray::kAllocated, reserve);
  // The step of 16 serves the first reservation only; later growth goes by 200.
  st32(records + SettingRecordArray::kGrowBy, SettingsTableLayout::kRecordGrowBy);
  c.g_eax = self;
  c.ret(0);
}

// The destructor steps: the record block freed (the pointer stays), then the named table's blocks.
DELETING_DTOR_BODY(settings_table_destroy, SettingsTable_DeletingDtor) {
  const uint32_t self = c.g_ecx;
  // The class's own table is put back before its teardown steps, as a C++ destructor does.
  st32(self + NamedTableLayout::kVtable, guest_data::SettingsTable_vtable);
  // The record block goes first, while the table is still whole; the base destructor is passed
  // only the table and comes last.
  c.icall_cdecl(site(1), guest_addr::MemFree,
                ld32(self + SettingsTableLayout::kRecords + SettingRecordArray::kData));
  c.icall_this(site(2), guest_addr::NamedTable_dtor, self);
  c.ret(0);
}

// The shared helper runs settings_table_destroy and then frees the object itself if bit 0 of the
// flags argument is set.
GUEST_FUNCTION(0x1D9F60, SettingsTable_DeletingDtor) {
  deleting_dtor(c, site, settings_table_destroy);
}

// (name, parent): always a new group; its open bit comes from the persisted store.
GUEST_FUNCTION(0x1D9CB0, NamedTable_AddGroup) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::NamedTable_GetGroup, self, c.arg(0), c.arg(1),
               NamedTableMode::kAlwaysAdd);
  const uint32_t group = c.g_eax;
  // Index 0 means that no group was made. The result register already holds 0, so the caller
  // receives it without another store.
  if (group == 0) {
    c.ret(8);
    return;
  }
  {
    GuestLocal object(c, SettingsStore::kObjectSize, 4);
    GuestLocal temp(c, SettingsStore::kStringSize, 4);
    GuestLocal name(c, SettingsStore::kStringSize, 4);
    GuestLocal key(c, SettingsStore::kStringSize, 4);
    settings_store_open(c, site(2), object.addr(), temp.addr(),
                        guest_data::SettingsGroupObjectName);
    // The address is worked out after the group was added, from the table's current block.
    const uint32_t g = settings_group(self, group);
    c.icall_this(site(5), guest_addr::RefString_InitFromCStr, name.addr(),
                 g + NamedTableGroup::kNameCopy);
    // The key is the group's own name copy followed by the suffix, so groups with the same name
    // share one stored open bit.
    c.icall_cdecl(site(6), guest_addr::RefString_ConcatStringCStr, key.addr(), name.addr(),
                  guest_data::SettingsGroupOpenKeySuffix);
    // The last argument, 0, is the default: a call that answers its default leaves the group's
    // open bit clear.
    c.icall_this(site(7), guest_addr::ReturnSecondArgument, object.addr(), key.addr(), 0u);
    const uint8_t open = static_cast<uint8_t>(c.g_eax & NamedTableGroup::kOpen);
    const uint32_t flags = g + NamedTableGroup::kFlags;
    // Only the open bit is replaced and the other flags are kept. An answer of 3 counts the same
    // as 1.
    st8(flags, static_cast<uint8_t>((ld8(flags) & ~NamedTableGroup::kOpen) | open));
    c.icall_this(site(8), guest_addr::RefString_Release, key.addr());
    c.icall_this(site(9), guest_addr::RefString_Release, name.addr());
    c.icall_this(site(10), guest_addr::NamedObject_dtor, object.addr());
  }
  c.g_eax = group;
  c.ret(8);
}

// (table), cdecl: publishes the table and creates the two top-level groups; AL = 1.
GUEST_FUNCTION(0x1D9FA0, SettingsTable_InstallGlobal) {
  const uint32_t table = c.arg(0);
  st32(guest_data::NamedTableObject, table);
  // Parent 0 puts both groups directly under the root. In a freshly constructed table they get
  // indices 1 and 2, in this order. Their results are not looked at.
  c.call_this(site(1), NamedTable_AddGroup, table, guest_data::TextSettingsRootGroup, 0u);
  c.call_this(site(2), NamedTable_AddGroup, table, guest_data::TextSettingsSecondGroup, 0u);
  c.set_al(1);
  c.ret(0);
}

// cdecl: deletes the published table through its slot 0; the pointer stays as it is.
GUEST_FUNCTION(0x1D9C90, SettingsTable_DestroyGlobal) {
  const uint32_t table = ld32(guest_data::NamedTableObject);
  // The argument 1 asks the deleting destructor to free the object too. With nothing published the
  // call does nothing.
  if (table != 0) c.vcall(site(1), table, SettingsTableLayout::kDeleteSlot, 1u);
  c.ret(0);
}

// (index): loads one variable from the persisted store, with the access width its type selects.
GUEST_FUNCTION(0x1D9DA0, SettingsTable_LoadEntryValue) {
  const uint32_t self = c.g_ecx;
  const uint32_t index = c.arg(0);
  const uint32_t entry = settings_entry(self, index);
  const uint32_t record = settings_record(self, index);
  {
    GuestLocal object(c, SettingsStore::kObjectSize, 4);
    GuestLocal temp(c, SettingsStore::kStringSize, 4);
    GuestLocal first(c, SettingsStore::kStringSize, 4);
    GuestLocal second(c, SettingsStore::kStringSize, 4);
    GuestLocal key(c, SettingsStore::kStringSize, 4);
    settings_store_open(c, site(1), object.addr(), temp.addr(), guest_data::TextSettingsObjectName);
    // The key is group name, separator, entry name. The group is found through the 16-bit index
    // kept in the entry.
    const uint32_t g = settings_group(self, ld16(entry + NamedTableEntry::kGroup));
    c.icall_this(site(4), guest_addr::RefString_InitFromCStr, first.addr(),
                 g + NamedTableGroup::kNameCopy);
    c.icall_cdecl(site(5), guest_addr::RefString_ConcatStringCStr, second.addr(), first.addr(),
                  guest_data::TextKeySeparator);
    c.icall_cdecl(site(6), guest_addr::RefString_ConcatStringCStr, key.addr(), second.addr(),
                  entry + NamedTableEntry::kNameCopy);
    // The partial strings are released as soon as the key is built; the key itself must outlive
    // the read below.
    c.icall_this(site(7), guest_addr::RefString_Release, second.addr());
    c.icall_this(site(8), guest_addr::RefString_Release, first.addr());
    const uint32_t type = ld32(record + SettingRecord::kType);
    // One unsigned comparison covers both ends: type 0 wraps to 0xFFFFFFFF and type 10 gives 9, so
    // only 1 to 9 pass.
    if (type - SettingAccess::kFirstType < SettingAccess::kTypes) {
      const uint32_t table = guest_data::SettingsTable_LoadEntryValue_JumpTable;
      // The type indexes the table directly, so its length is given as 10, counting entry 0. The
      // result is the rank of the named body, 0 to 3, or negative when the word names none of
      // them.
      const int32_t access = routine_case_or_none(
          table, SettingAccess::kFirstType + SettingAccess::kTypes, site.entry, table, type,
          SettingAccess::kCount, "SettingsTable_LoadEntryValue", s_settings_load_reported);
      const uint32_t variable = ld32(entry + NamedTableEntry::kPointer);
      uint32_t value = 0;
      switch (access) {
        case SettingAccess::kUnsignedByte:
          value = ld8(variable);
          break;
        case SettingAccess::kUnsigned16:
          value = ld16(variable);
          break;
        case SettingAccess::kWord:
          value = ld32(variable);
          break;
        case SettingAccess::kSignedByte:
          // Sign-extended, so a stored 0xFF is passed on as 0xFFFFFFFF, where the unsigned byte
          // case passes 0xFF.
          value = static_cast<uint32_t>(lds8(variable));
          break;
        default:
          break;
      }
      if (access >= 0) {
        // The variable's present value is the default, so an answer equal to the default leaves
        // the setting as it was.
        c.icall_this(site(9), guest_addr::ReturnSecondArgument, object.addr(), key.addr(), value);
        const uint32_t answer = c.g_eax;
        // The write has the same width as the read, which keeps neighbouring bytes intact. Both
        // byte cases share the default branch, since the sign makes no difference when storing.
        switch (access) {
          case SettingAccess::kUnsigned16:
            st16(variable, static_cast<uint16_t>(answer));
            break;
          case SettingAccess::kWord:
            st32(variable, answer);
            break;
          default:
            st8(variable, static_cast<uint8_t>(answer));
            break;
        }
      }
    }
    // Reached for every type, including those that read nothing, so the key and the object are
    // cleaned up on each path.
    c.icall_this(site(10), guest_addr::RefString_Release, key.addr());
    c.icall_this(site(11), guest_addr::NamedObject_dtor, object.addr());
  }
  c.ret(4);
}

// (name, group, type, variable): an entry (reused by name in the group) with its record.
GUEST_FUNCTION(0x1D9FD0, NamedTable_Register) {
  const uint32_t self = c.g_ecx;
  const uint32_t type = c.arg(2);
  const uint32_t variable = c.arg(3);
  c.icall_this(site(1), guest_addr::NamedTable_AddEntry, self, c.arg(0), c.arg(1), 0u,
               NamedTableMode::kFindOrAdd);
  const uint32_t index = c.g_eax;
  if (index == 0) {
    c.ret(16);
    return;
  }
  const uint32_t records = self + SettingsTableLayout::kRecords;
  // The count must be above the index: the first entry, index 1, makes it 2, with record 0 lying
  // unused by registrations.
  if (index >= ld32(records + SettingRecordArray::kCount)) {
    c.call_this(site(2), SettingRecordArray_SetSize, records, index + 1,
                NamedTableArray::kKeepGrowBy);
  }
  // Entry and record addresses are taken only now, because the resize above may have moved the
  // records.
  const uint32_t entry = settings_entry(self, index);
  st32(entry + NamedTableEntry::kValue, index);
  st32(entry + NamedTableEntry::kPointer, variable);
  // Only the type is written. Registering the same name again therefore keeps its earlier range,
  // while a new record's range is unset until a range or reset call fills it.
  st32(settings_record(self, index) + SettingRecord::kType, type);
  c.g_eax = index;
  c.ret(16);
}

namespace {

// The reset and range calls: the ranged flag, the range words (zero or copied), then the
// persisted flag and a load when persist is set. Index 0 changes nothing.
void settings_set_range(GuestContext& c, GuestSite site, uint32_t index, const uint32_t* range,
                        uint32_t persist, uint32_t pops) {
  const uint32_t self = c.g_ecx;
  if (index != 0) {
    const uint32_t flags = settings_entry(self, index) + NamedTableEntry::kFlags;
    // The ranged flag is set for a reset as well, where the range is three zeros.
    st8(flags, static_cast<uint8_t>(ld8(flags) | SettingFlags::kRanged));
    const uint32_t record = settings_record(self, index);
    if (range == nullptr) {
      guest_fill32(record + SettingRecord::kMin, 0, SettingRecord::kRangeWords);
    } else {
      st32(record + SettingRecord::kMin, range[0]);
      st32(record + SettingRecord::kMax, range[1]);
      st32(record + SettingRecord::kStep, range[2]);
    }
    // Only the low byte counts as the flag: 0x100 is taken as no. Passing no does not clear a
    // persisted flag set earlier.
    if ((persist & 0xFFu) != 0) {
      st8(flags, static_cast<uint8_t>(ld8(flags) | SettingFlags::kPersisted));
      c.call_this(site(1), SettingsTable_LoadEntryValue, self, index);
    }
  }
  c.ret(pops);
}

}  // namespace

// (index, persist): the range cleared.
GUEST_FUNCTION(0x1DA040, NamedTable_ResetEntry) {
  settings_set_range(c, site, c.arg(0), nullptr, c.arg(1), 8);
}

// (index, &min, &max, &step, persist): the range from the three words pointed to.
GUEST_FUNCTION(0x1DA0A0, SettingsTable_SetEntryRange) {
  // The three words are read before the index is tested, so the pointers must be readable even for
  // index 0.
  const uint32_t range[3] = {ld32(c.arg(1)), ld32(c.arg(2)), ld32(c.arg(3))};
  settings_set_range(c, site, c.arg(0), range, c.arg(4), 20);
}

namespace {

// The range from the caller's own three arguments, through the pointer form.
void settings_range_from_args(GuestContext& c, GuestSite site) {
  const uint32_t self = c.g_ecx;
  // The addresses of this call's own argument slots are passed on, so the words travel as raw bits
  // and one body serves integers and floats. The slots stay valid because they are popped only
  // after the call.
  c.call_this(site(1), SettingsTable_SetEntryRange, self, c.arg(0), c.arg_addr(1), c.arg_addr(2),
              c.arg_addr(3), c.arg(4));
  c.ret(20);
}

}  // namespace

// (index, min, max, step, persist) as integers.
GUEST_FUNCTION(0x1DA110, SettingsTable_SetEntryRangeInt) { settings_range_from_args(c, site); }

// (index, min, max, step, persist) as floats: their bits are copied unchanged.
GUEST_FUNCTION(0x1DA150, SettingsTable_SetEntryRangeFloat) { settings_range_from_args(c, site); }

// (index): the record's type and the entry's variable cleared (before any range test), then the
// named table's removal.
GUEST_FUNCTION(0x1D9D70, SettingsTable_RemoveEntryAt) {
  const uint32_t self = c.g_ecx;
  const uint32_t index = c.arg(0);
  // Neither clear checks the index, so both happen even when the named table then finds nothing to
  // remove. The range words are left alone.
  st32(settings_record(self, index) + SettingRecord::kType, 0);
  st32(settings_entry(self, index) + NamedTableEntry::kPointer, 0);
  c.icall_this(site(1), guest_addr::NamedTable_RemoveEntryAt, self, index);
  c.ret(4);
}
