// The named table and the text table.
#include "title/engine/debug_tools/named_table.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_lists.h"

namespace {

// The caller's text equals the stored 14-character copy up to and including the terminator.
bool named_matches(uint32_t name, uint32_t copy) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t a = ld8(name + i);
    if (a != ld8(copy + i)) return false;
    if (a == 0) return true;
  }
}

// The first 14 characters of the name, zero-padded, then the copy's terminator.
void named_copy(uint32_t copy, uint32_t name) {
  uint32_t n = 0;
  while (n < NamedTableName::kCopyChars && ld8(name + n) != 0) ++n;
  guest_fill(copy, 0, NamedTableName::kCopyChars + 1);
  guest_copy(copy, name, n);
}

uint32_t named_groups(uint32_t table) {
  return ld32(table + NamedTableLayout::kGroups + NamedTableArray::kData);
}
uint32_t named_group_count(uint32_t table) {
  return ld32(table + NamedTableLayout::kGroups + NamedTableArray::kCount);
}
uint32_t named_entries(uint32_t table) {
  return ld32(table + NamedTableLayout::kEntries + NamedTableArray::kData);
}
uint32_t named_entry_count(uint32_t table) {
  return ld32(table + NamedTableLayout::kEntries + NamedTableArray::kCount);
}
uint32_t named_group_at(uint32_t table, uint32_t i) {
  return named_groups(table) + i * NamedTableGroup::kSize;
}
uint32_t named_entry_at(uint32_t table, uint32_t i) {
  return named_entries(table) + i * NamedTableEntry::kSize;
}

// Adds delta to the word when it is not 0.
void named_rebase_word(uint32_t word, uint32_t delta) {
  const uint32_t v = ld32(word);
  if (v != 0) st32(word, v + delta);
}

// The array resize shared by both arrays; `groups` constructs the new group elements.
void named_array_set_size(GuestContext& c, GuestSite site, uint32_t element_size, bool groups);

}  // namespace

// (first, count), cdecl: empties both lists of each group record (a null address is skipped).
GUEST_FUNCTION(0x1DAB30, GroupArray_ConstructElements) {
  uint32_t rec = c.arg(0);
  const uint32_t count = c.arg(1);
  for (uint32_t i = 0; i < count; ++i, rec += NamedTableGroup::kSize) {
    if (rec != 0) guest_fill32(rec + NamedTableGroup::kChildren, 0, NamedTableGroup::kListWords);
  }
  c.ret(0);
}

namespace {

void named_array_set_size(GuestContext& c, GuestSite site, uint32_t element_size, bool groups) {
  const uint32_t array = c.g_ecx;
  const int32_t new_count = static_cast<int32_t>(c.arg(0));
  const uint32_t grow_by = c.arg(1);
  if (grow_by != NamedTableArray::kKeepGrowBy) st32(array + NamedTableArray::kGrowBy, grow_by);
  const uint32_t data = ld32(array + NamedTableArray::kData);
  const int32_t count = static_cast<int32_t>(ld32(array + NamedTableArray::kCount));
  const int32_t allocated = static_cast<int32_t>(ld32(array + NamedTableArray::kAllocated));
  auto construct = [&](uint32_t block, int32_t from, int32_t to) {
    if (groups && to > from) {
      c.call_cdecl(site(4), GroupArray_ConstructElements,
                   block + static_cast<uint32_t>(from) * element_size,
                   static_cast<uint32_t>(to - from));
    }
  };
  if (new_count == 0) {
    if (data != 0) c.icall_cdecl(site(1), guest_addr::MemFree, data);
    st32(array + NamedTableArray::kData, 0);
    st32(array + NamedTableArray::kAllocated, 0);
    st32(array + NamedTableArray::kCount, 0);
  } else if (data == 0) {
    c.icall_cdecl(site(2), guest_addr::MemAlloc, static_cast<uint32_t>(new_count) * element_size,
                  0u);
    const uint32_t block = c.g_eax;
    st32(array + NamedTableArray::kData, block);
    st32(array + NamedTableArray::kAllocated, static_cast<uint32_t>(new_count));
    st32(array + NamedTableArray::kCount, static_cast<uint32_t>(new_count));
    construct(block, 0, new_count);
  } else if (new_count <= allocated) {
    construct(data, count, new_count);
    st32(array + NamedTableArray::kCount, static_cast<uint32_t>(new_count));
  } else {
    int32_t step = static_cast<int32_t>(ld32(array + NamedTableArray::kGrowBy));
    if (step == 0) {
      step = count / NamedTableArray::kAutoStepDivisor;
      if (step < NamedTableArray::kAutoStepMin) step = NamedTableArray::kAutoStepMin;
      if (step > NamedTableArray::kAutoStepMax) step = NamedTableArray::kAutoStepMax;
    }
    int32_t new_allocated = allocated + step;
    if (new_allocated < new_count) new_allocated = new_count;
    c.icall_cdecl(site(3), guest_addr::MemRealloc, data,
                  static_cast<uint32_t>(new_allocated) * element_size);
    const uint32_t block = c.g_eax;
    st32(array + NamedTableArray::kData, block);
    construct(block, count, new_count);
    st32(array + NamedTableArray::kAllocated, static_cast<uint32_t>(new_allocated));
    st32(array + NamedTableArray::kCount, static_cast<uint32_t>(new_count));
  }
  c.ret(8);
}

}  // namespace

// (newCount, growBy), this = the group array: resize, constructing the new groups.
GUEST_FUNCTION(0x1DABC0, GroupArray_SetSize) {
  named_array_set_size(c, site, NamedTableGroup::kSize, true);
}

// (newCount, growBy), this = the entry array: resize; entries are not initialised.
GUEST_FUNCTION(0x1DA7E0, EntryArray_SetSize) {
  named_array_set_size(c, site, NamedTableEntry::kSize, false);
}

namespace {

// The array part's destructor: its vtable, then the element block freed and cleared.
void named_array_destroy(GuestContext& c, uint32_t ret, uint32_t array, uint32_t vtable) {
  st32(array + NamedTableArray::kVtable, vtable);
  c.icall_cdecl(ret, guest_addr::MemFree, ld32(array + NamedTableArray::kData));
  st32(array + NamedTableArray::kData, 0);
}

}  // namespace

GUEST_FUNCTION(0x1DA8A0, GroupArray_DeletingDtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    named_array_destroy(c, site(1), self, guest_data::GroupArray_vtable);
  });
}

GUEST_FUNCTION(0x1DA8E0, EntryArray_DeletingDtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    named_array_destroy(c, site(1), self, guest_data::EntryArray_vtable);
  });
}

// Frees both element blocks (entries first); the entries themselves are not walked.
GUEST_FUNCTION(0x1DA920, NamedTable_dtor) {
  const uint32_t self = c.g_ecx;
  st32(self + NamedTableLayout::kVtable, guest_data::NamedTable_vtable);
  named_array_destroy(c, site(1), self + NamedTableLayout::kEntries, guest_data::EntryArray_vtable);
  named_array_destroy(c, site(2), self + NamedTableLayout::kGroups, guest_data::GroupArray_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1DAB60, NamedTable_DeletingDtor) { deleting_dtor(c, site, NamedTable_dtor); }

// Text entries still present keep their strings.
GUEST_FUNCTION(0x1DAE70, TextTable_DeletingDtor) { deleting_dtor(c, site, NamedTable_dtor); }

// (groupCapacity, entryCapacity): both arrays reserved whole with one element each, and the root
// group.
GUEST_FUNCTION(0x1DACC0, NamedTable_ctor) {
  const uint32_t self = c.g_ecx;
  const uint32_t group_capacity = c.arg(0);
  const uint32_t entry_capacity = c.arg(1);
  st32(self + NamedTableLayout::kVtable, guest_data::NamedTable_vtable);
  const uint32_t groups = self + NamedTableLayout::kGroups;
  const uint32_t entries = self + NamedTableLayout::kEntries;
  st32(groups + NamedTableArray::kVtable, guest_data::GroupArray_vtable);
  guest_fill32(groups + NamedTableArray::kAllocated, 0, 4);
  st32(entries + NamedTableArray::kVtable, guest_data::EntryArray_vtable);
  guest_fill32(entries + NamedTableArray::kAllocated, 0, 4);
  c.call_this(site(1), GroupArray_SetSize, groups, group_capacity, NamedTableArray::kKeepGrowBy);
  c.call_this(site(2), GroupArray_SetSize, groups, 1u, group_capacity);
  c.call_this(site(3), EntryArray_SetSize, entries, entry_capacity, NamedTableArray::kKeepGrowBy);
  c.call_this(site(4), EntryArray_SetSize, entries, 1u, entry_capacity);
  const uint32_t root = named_groups(self);
  st32(root + NamedTableGroup::kName, guest_data::NamedTableRootName);
  named_copy(root + NamedTableGroup::kNameCopy, guest_data::NamedTableRootName);
  st8(root + NamedTableGroup::kNameEnd, 0);
  st8(root + NamedTableGroup::kFlags, 0);
  c.g_eax = self;
  c.ret(8);
}

GUEST_FUNCTION(0x1DAE50, TextTable_ctor) {
  const uint32_t self = c.g_ecx;
  c.call_this(site(1), NamedTable_ctor, self, c.arg(0), c.arg(1));
  st32(self + NamedTableLayout::kVtable, guest_data::TextTable_vtable);
  c.g_eax = self;
  c.ret(8);
}

// (name, kind): a group whose name pointer is the name and whose copy matches, else one whose copy
// matches; kind 0 accepts every kind. 0 when none.
GUEST_FUNCTION(0x1DA220, NamedTable_Find) {
  const uint32_t self = c.g_ecx;
  const uint32_t name = c.arg(0);
  const uint32_t kind = c.arg(1);
  const uint32_t count = named_group_count(self);
  uint32_t found = 0;
  for (uint32_t pass = 0; pass < 2 && found == 0; ++pass) {
    for (uint32_t i = 1; i < count; ++i) {
      const uint32_t g = named_group_at(self, i);
      if (pass == 0 && ld32(g + NamedTableGroup::kName) != name) continue;
      if (!named_matches(name, g + NamedTableGroup::kNameCopy)) continue;
      if (kind != 0 && kind != ld16(g + NamedTableGroup::kKind)) continue;
      found = i;
      break;
    }
  }
  c.g_eax = found;
  c.ret(8);
}

// (name): the entry search over all entries, by pointer and copy, then by copy alone.
GUEST_FUNCTION(0x1DA340, NamedTable_FindEntryAnywhere) {
  const uint32_t self = c.g_ecx;
  const uint32_t name = c.arg(0);
  const uint32_t count = named_entry_count(self);
  uint32_t found = 0;
  for (uint32_t pass = 0; pass < 2 && found == 0; ++pass) {
    for (uint32_t i = 1; i < count; ++i) {
      const uint32_t e = named_entry_at(self, i);
      if (pass == 0 && ld32(e + NamedTableEntry::kName) != name) continue;
      if (!named_matches(name, e + NamedTableEntry::kNameCopy)) continue;
      found = i;
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// (name, group): the entry search along one group's entry list; a group that is 0 or out of range
// searches all entries.
GUEST_FUNCTION(0x1DA410, NamedTable_FindEntry) {
  const uint32_t self = c.g_ecx;
  const uint32_t name = c.arg(0);
  const uint32_t group = c.arg(1);
  if (group == 0 || group >= named_group_count(self)) {
    c.call_this(site(1), NamedTable_FindEntryAnywhere, self, name);
    c.ret(8);
    return;
  }
  const uint32_t head = ld32(named_group_at(self, group) + NamedTableGroup::kEntryList);
  uint32_t found = 0;
  for (uint32_t pass = 0; pass < 2 && found == 0 && head != 0; ++pass) {
    for (uint32_t e = head; e != 0; e = ld32(e + NamedTableEntry::kNext)) {
      if (pass == 0 && ld32(e + NamedTableEntry::kName) != name) continue;
      if (!named_matches(name, e + NamedTableEntry::kNameCopy)) continue;
      found = (e - named_entries(self)) / NamedTableEntry::kSize;
      break;
    }
  }
  c.g_eax = found;
  c.ret(8);
}

// (name, parent, mode): finds the group by name among all groups or creates one under the parent
// (mode 1 always creates, mode 2 renames a found group to this pointer).
GUEST_FUNCTION(0x1DAD60, NamedTable_GetGroup) {
  const uint32_t self = c.g_ecx;
  const uint32_t name = c.arg(0);
  const uint32_t parent = c.arg(1);
  const uint32_t mode = c.arg(2);
  c.call_this(site(1), NamedTable_Find, self, name, 0u);
  const uint32_t found = c.g_eax;
  if (mode != NamedTableMode::kAlwaysAdd && found != 0) {
    if (mode == NamedTableMode::kReplace) {
      const uint32_t g = named_group_at(self, found);
      st32(g + NamedTableGroup::kName, name);
      named_copy(g + NamedTableGroup::kNameCopy, name);
      st8(g + NamedTableGroup::kNameEnd, 0);
    }
    c.g_eax = found;
    c.ret(12);
    return;
  }
  const uint32_t count = named_group_count(self);
  uint32_t slot = 0;
  for (uint32_t i = 1; i < count; ++i) {
    if ((ld8(named_group_at(self, i) + NamedTableGroup::kFlags) & NamedTableGroup::kFree) != 0) {
      slot = i;
      break;
    }
  }
  if (slot == 0) {
    const uint32_t old_data = named_groups(self);
    c.call_this(site(2), GroupArray_SetSize, self + NamedTableLayout::kGroups, count + 1,
                NamedTableArray::kKeepGrowBy);
    const uint32_t new_data = named_groups(self);
    if (new_data != old_data) {
      const uint32_t delta = new_data - old_data;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t g = new_data + i * NamedTableGroup::kSize;
        if ((ld8(g + NamedTableGroup::kFlags) & NamedTableGroup::kFree) != 0) continue;
        named_rebase_word(g + NamedTableGroup::kPrev, delta);
        named_rebase_word(g + NamedTableGroup::kNext, delta);
        named_rebase_word(g + NamedTableGroup::kChildren, delta);
        named_rebase_word(g + NamedTableGroup::kChildTail, delta);
      }
    }
    slot = count;
  }
  const uint32_t g = named_group_at(self, slot);
  st32(g + NamedTableGroup::kName, name);
  named_copy(g + NamedTableGroup::kNameCopy, name);
  st8(g + NamedTableGroup::kNameEnd, 0);
  st8(g + NamedTableGroup::kFlags, 0);
  st16(g + NamedTableGroup::kParent, static_cast<uint16_t>(parent));
  c.icall_this(site(3), guest_addr::List_Append,
               named_group_at(self, parent) + NamedTableGroup::kChildren, g);
  c.g_eax = slot;
  c.ret(12);
}

// (name, parentName): the group under the group found by the parent's name (slot 2).
GUEST_FUNCTION(0x1DA310, NamedTable_GetGroupUnder) {
  const uint32_t self = c.g_ecx;
  const uint32_t name = c.arg(0);
  c.call_this(site(1), NamedTable_Find, self, c.arg(1), 0u);
  c.vcall(site(2), self, NamedTableLayout::kGetGroupSlot, name, c.g_eax, 0u);
  c.ret(8);
}

// (delta): the entry links after the entry block moved: every used group's entry-list head and
// tail and every used entry's two links, each when not 0.
GUEST_FUNCTION(0x1DA640, NamedTable_RebaseEntries) {
  const uint32_t self = c.g_ecx;
  const uint32_t delta = c.arg(0);
  const uint32_t groups = named_group_count(self);
  for (uint32_t i = 0; i < groups; ++i) {
    const uint32_t g = named_group_at(self, i);
    if ((ld8(g + NamedTableGroup::kFlags) & NamedTableGroup::kFree) != 0) continue;
    named_rebase_word(g + NamedTableGroup::kEntryList, delta);
    named_rebase_word(g + NamedTableGroup::kEntryTail, delta);
  }
  const uint32_t entries = named_entry_count(self);
  for (uint32_t i = 1; i < entries; ++i) {
    const uint32_t e = named_entry_at(self, i);
    if ((ld8(e + NamedTableEntry::kFlags) & NamedTableEntry::kFree) != 0) continue;
    named_rebase_word(e + NamedTableEntry::kPrev, delta);
    named_rebase_word(e + NamedTableEntry::kNext, delta);
  }
  c.ret(4);
}

// (name, group, value, mode): finds the entry in the group or adds one (mode 1 always adds, mode 2
// replaces the value word of a found entry); 0 for the root or a group out of range.
GUEST_FUNCTION(0x1DA9A0, NamedTable_AddEntry) {
  const uint32_t self = c.g_ecx;
  const uint32_t name = c.arg(0);
  const uint32_t group = c.arg(1);
  const uint32_t value = c.arg(2);
  const uint32_t mode = c.arg(3);
  c.call_this(site(1), NamedTable_FindEntry, self, name, group);
  const uint32_t found = c.g_eax;
  const bool kept = mode != NamedTableMode::kAlwaysAdd && found != 0;
  const bool overwrite = kept && mode == NamedTableMode::kReplace;
  const bool add = !(kept && mode != NamedTableMode::kReplace);
  if (group == 0 || group >= named_group_count(self)) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  if (overwrite) {
    st32(named_entry_at(self, found) + NamedTableEntry::kValue, value);
    c.g_eax = found;
    c.ret(16);
    return;
  }
  if (!add) {
    c.g_eax = found;
    c.ret(16);
    return;
  }
  const uint32_t count = named_entry_count(self);
  uint32_t slot = 0;
  for (uint32_t i = 1; i < count; ++i) {
    if ((ld8(named_entry_at(self, i) + NamedTableEntry::kFlags) & NamedTableEntry::kFree) != 0) {
      slot = i;
      break;
    }
  }
  if (slot == 0) {
    const uint32_t old_data = named_entries(self);
    c.call_this(site(2), EntryArray_SetSize, self + NamedTableLayout::kEntries, count + 1,
                NamedTableArray::kKeepGrowBy);
    const uint32_t new_data = named_entries(self);
    if (new_data != old_data)
      c.call_this(site(3), NamedTable_RebaseEntries, self, new_data - old_data);
    slot = count;
  }
  const uint32_t e = named_entry_at(self, slot);
  st32(e + NamedTableEntry::kName, name);
  named_copy(e + NamedTableEntry::kNameCopy, name);
  st8(e + NamedTableEntry::kNameEnd, 0);
  st8(e + NamedTableEntry::kFlags, 0);
  st32(e + NamedTableEntry::kValue, value);
  st32(e + NamedTableEntry::kPointer, 0);
  st16(e + NamedTableEntry::kGroup, static_cast<uint16_t>(group));
  c.icall_this(site(4), guest_addr::List_Append,
               named_group_at(self, group) + NamedTableGroup::kEntryList, e);
  c.g_eax = slot;
  c.ret(16);
}

// (name, groupName, value): slot 5 under the group found by its name.
GUEST_FUNCTION(0x1DA530, NamedTable_AddEntryUnder) {
  const uint32_t self = c.g_ecx;
  const uint32_t name = c.arg(0);
  const uint32_t value = c.arg(2);
  c.call_this(site(1), NamedTable_Find, self, c.arg(1), 0u);
  c.vcall(site(2), self, NamedTableLayout::kAddEntrySlot, name, c.g_eax, value, 0u);
  c.ret(12);
}

// (name, group, pointer, flag, mode): a pointer entry (type 0, bit 31 from the flag) pointing at
// the value.
GUEST_FUNCTION(0x1DA6D0, NamedTable_AddPointerEntry) {
  const uint32_t self = c.g_ecx;
  const uint32_t pointer = c.arg(2);
  const uint32_t value =
      (c.arg(3) != 0 ? NamedTableEntry::kFlagBit : 0u) | NamedTableEntry::kTypePointer;
  c.vcall(site(1), self, NamedTableLayout::kAddEntrySlot, c.arg(0), c.arg(1), value, c.arg(4));
  const uint32_t index = c.g_eax;
  if (index != 0) st32(named_entry_at(self, index) + NamedTableEntry::kPointer, pointer);
  c.g_eax = index;
  c.ret(20);
}

// (name, group, text, flag, mode): a text entry (type 2) whose string object it owns; an entry
// found by name keeps its string object and takes the new text. When the string object cannot be
// allocated the entry stays without one and the text is not assigned.
GUEST_FUNCTION(0x1DA710, NamedTable_AddTextEntry) {
  const uint32_t self = c.g_ecx;
  const uint32_t text = c.arg(2);
  const uint32_t value =
      (c.arg(3) != 0 ? NamedTableEntry::kFlagBit : 0u) | NamedTableEntry::kTypeText;
  c.vcall(site(1), self, NamedTableLayout::kAddEntrySlot, c.arg(0), c.arg(1), value, c.arg(4));
  const uint32_t index = c.g_eax;
  if (index != 0) {
    const uint32_t e = named_entry_at(self, index);
    if (ld32(e + NamedTableEntry::kPointer) == 0) {
      c.icall_cdecl(site(2), guest_addr::MemAlloc, NamedTableText::kStringSize, 0u);
      const uint32_t string = c.g_eax;
      if (string != 0) {
        st32(string, 0);
        st32(e + NamedTableEntry::kPointer, string);
      }
    }
    const uint32_t string = ld32(e + NamedTableEntry::kPointer);
    if (string != 0) c.icall_this(site(3), guest_addr::RefString_AssignCStr, string, text);
  }
  c.g_eax = index;
  c.ret(20);
}

// (entry): unlinked from its group and marked free; the value pointer keeps its value.
GUEST_FUNCTION(0x1DA600, NamedTable_RemoveEntry) {
  const uint32_t self = c.g_ecx;
  const uint32_t e = c.arg(0);
  const uint32_t group = ld16(e + NamedTableEntry::kGroup);
  c.icall_this(site(1), guest_addr::List_Remove,
               named_group_at(self, group) + NamedTableGroup::kEntryList, e);
  st16(e + NamedTableEntry::kGroup, 0);
  st32(e + NamedTableEntry::kValue, 0);
  st32(e + NamedTableEntry::kName, 0);
  st8(e + NamedTableEntry::kNameCopy, 0);
  st8(e + NamedTableEntry::kFlags, NamedTableEntry::kFree);
  c.ret(4);
}

// (entry): a text entry's string is released and freed first.
GUEST_FUNCTION(0x1DAAC0, TextTable_RemoveEntry) {
  const uint32_t self = c.g_ecx;
  const uint32_t e = c.arg(0);
  const uint32_t string = ld32(e + NamedTableEntry::kPointer);
  if ((ld32(e + NamedTableEntry::kValue) & NamedTableEntry::kTypeMask) ==
          NamedTableEntry::kTypeText &&
      string != 0) {
    c.icall_this(site(1), guest_addr::RefString_Release, string);
    c.icall_cdecl(site(2), guest_addr::MemFree, string);
    st32(e + NamedTableEntry::kPointer, 0);
  }
  c.call_this(site(3), NamedTable_RemoveEntry, self, e);
  c.ret(4);
}

// (index): slot 6 on the entry when 0 < index < count.
GUEST_FUNCTION(0x1DA560, NamedTable_RemoveEntryAt) {
  const uint32_t self = c.g_ecx;
  const uint32_t index = c.arg(0);
  if (index != 0 && index < named_entry_count(self)) {
    c.vcall(site(1), self, NamedTableLayout::kRemoveEntrySlot, named_entry_at(self, index));
  }
  c.ret(4);
}

// (group): the whole subtree and every entry in it, then the group itself, unlinked and free.
GUEST_FUNCTION(0x1DA590, NamedTable_RemoveGroup) {
  const uint32_t self = c.g_ecx;
  const uint32_t g = c.arg(0);
  for (uint32_t child = ld32(g + NamedTableGroup::kChildren); child != 0;) {
    const uint32_t next = ld32(child + NamedTableGroup::kNext);
    c.call_this(site(1), NamedTable_RemoveGroup, self, child);
    child = next;
  }
  for (uint32_t e = ld32(g + NamedTableGroup::kEntryList); e != 0;) {
    const uint32_t next = ld32(e + NamedTableEntry::kNext);
    c.vcall(site(2), self, NamedTableLayout::kRemoveEntrySlot, e);
    e = next;
  }
  const uint32_t parent = ld16(g + NamedTableGroup::kParent);
  c.icall_this(site(3), guest_addr::List_Remove,
               named_group_at(self, parent) + NamedTableGroup::kChildren, g);
  st16(g + NamedTableGroup::kParent, 0);
  st32(g + NamedTableGroup::kName, 0);
  st8(g + NamedTableGroup::kNameCopy, 0);
  st8(g + NamedTableGroup::kFlags, NamedTableGroup::kFree);
  c.ret(4);
}

// (index): when 0 < index < count, the group removed.
GUEST_FUNCTION(0x1DA970, NamedTable_RemoveGroupAt) {
  const uint32_t self = c.g_ecx;
  const uint32_t index = c.arg(0);
  if (index != 0 && index < named_group_count(self)) {
    c.call_this(site(1), NamedTable_RemoveGroup, self, named_group_at(self, index));
  }
  c.ret(4);
}

// Every used group but the root removed through slot 3 (the count read again each time).
GUEST_FUNCTION(0x1DA7A0, NamedTable_Clear) {
  const uint32_t self = c.g_ecx;
  for (uint32_t i = 1; i < named_group_count(self); ++i) {
    if ((ld8(named_group_at(self, i) + NamedTableGroup::kFlags) & NamedTableGroup::kFree) != 0)
      continue;
    c.vcall(site(1), self, NamedTableLayout::kRemoveGroupAtSlot, i);
  }
  c.ret(0);
}
