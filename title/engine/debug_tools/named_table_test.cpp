/*
 * Drives the named table's routines in guest memory and checks the bytes they leave there. Each
 * test builds a table at a fixed address, calls a routine through call_this, and reads the result
 * from c.g_eax and the records from guest memory. The number that call_this returns is checked
 * against four bytes for each stack argument, so a routine that cleans the stack wrongly fails
 * even when its result is right. SetUp must fill the virtual slots before a table is built,
 * because the table's routines call one another through them. Groups and entries are named by
 * index, with 0 meaning none, while the links between records are guest addresses.
 */
#include "title/engine/debug_tools/named_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"

namespace named_table_test {

using Log = std::vector<std::string>;

// The 44-byte table, the names and the scratch records of later tests sit 0x10000 apart so that
// they cannot overlap.
constexpr uint32_t kTable = 0x400000;
constexpr uint32_t kTexts = 0x410000;  // the callers' names

// Fixture that owns the virtual tables, the name texts and the offset arithmetic. The accessors
// spell out the header's offsets as plain numbers, so a layout change has to be made in both
// places.
class NamedTableTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    guest_write_string(guest_data::NamedTableRootName, "root");
    // The slots the table's own code calls through.
    std::vector<uint32_t> slots(7, 0);
    // Slots 0, 1 and 4 stay 0, so only the four routines set here can be reached through the
    // table.
    slots[2] = guest_addr::NamedTable_GetGroup;
    slots[3] = guest_addr::NamedTable_RemoveGroupAt;
    slots[5] = guest_addr::NamedTable_AddEntry;
    slots[6] = guest_addr::NamedTable_RemoveEntry;
    // Both virtual tables get the same routines except in slot 6, where the text table has its own
    // removal because its text entries own a string that must be released.
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::NamedTable_vtable + 4 * i, slots[i]);
    for (uint32_t i = 0; i < 7; ++i) {
      st32(guest_data::TextTable_vtable + 4 * i,
           i == 6 ? guest_addr::TextTable_RemoveEntry : slots[i]);
    }
  }
  // A name text of the test's own, at a fresh address each time.
  uint32_t text(const std::string& s) {
    // Lookups compare the name pointer as well as the text, so a fresh address lets a test pass an
    // equal name under a different pointer. A name must fit in 64 bytes with its terminator, and
    // 1024 names fit before 0x420000, which another test uses.
    const uint32_t at = next_text_;
    guest_write_string(at, s);
    next_text_ += 64;
    return at;
  }
  // Both capacities include the reserved record 0, so the default of 4 leaves room for three
  // groups and three entries before an array has to grow.
  void make(uint32_t groups = 4, uint32_t entries = 4) {
    EXPECT_EQ(call_this(NamedTable_ctor, kTable, groups, entries), 8);
  }
  // The offsets add the array's place in the table to the field's place in the array: 4 + 12 = 16
  // for the group count, 24 + 12 = 36 for the entry count, and likewise 20 and 40 for the data
  // pointers.
  uint32_t group_count() { return ld32(kTable + 16); }
  uint32_t entry_count() { return ld32(kTable + 36); }
  // The data pointer is read again on each call because growth moves the block. An address taken
  // from here is stale after an add that grows the array; keep the index instead.
  uint32_t group(uint32_t i) { return ld32(kTable + 20) + 48 * i; }
  uint32_t entry(uint32_t i) { return ld32(kTable + 40) + 40 * i; }
  uint32_t get_group(uint32_t name, uint32_t parent, uint32_t mode = 0) {
    EXPECT_EQ(call_this(NamedTable_GetGroup, kTable, name, parent, mode), 12);
    return c.g_eax;
  }
  uint32_t add_entry(uint32_t name, uint32_t grp, uint32_t value, uint32_t mode = 0) {
    EXPECT_EQ(call_this(NamedTable_AddEntry, kTable, name, grp, value, mode), 16);
    return c.g_eax;
  }
  // Returns 0 when nothing matches, which is unambiguous because the root is never found.
  uint32_t find(uint32_t name, uint32_t kind = 0) {
    EXPECT_EQ(call_this(NamedTable_Find, kTable, name, kind), 8);
    return c.g_eax;
  }
  uint32_t find_entry(uint32_t name, uint32_t grp) {
    EXPECT_EQ(call_this(NamedTable_FindEntry, kTable, name, grp), 8);
    return c.g_eax;
  }
  // The names along a group's entry list, and its children's names.
  std::vector<std::string> entry_names(uint32_t g) {
    std::vector<std::string> out;
    // Follows the next links at +4 from the list head at +20. The text comes from the copy inside
    // the entry, so a name longer than 14 characters shows up cut.
    for (uint32_t e = ld32(group(g) + 20); e != 0; e = ld32(e + 4))
      out.push_back(guest_string(e + 24));
    return out;
  }
  std::vector<std::string> child_names(uint32_t g) {
    std::vector<std::string> out;
    for (uint32_t k = ld32(group(g) + 12); k != 0; k = ld32(k + 4))
      out.push_back(guest_string(k + 32));
    return out;
  }
  uint32_t next_text_ = kTexts;
};

// Record 0 of each array is taken at once, so both counts start at 1 and index 0 is free to mean
// "none".
TEST_F(NamedTableTest, ConstructionReservesBothArraysWholeWithTheRoot) {
  make(10, 20);
  EXPECT_EQ(c.g_eax, kTable);
  EXPECT_EQ(ld32(kTable), guest_data::NamedTable_vtable);
  EXPECT_EQ(ld32(kTable + 4), guest_data::GroupArray_vtable);
  EXPECT_EQ(ld32(kTable + 24), guest_data::EntryArray_vtable);
  EXPECT_EQ(ld32(kTable + 8), 10u);   // allocated
  EXPECT_EQ(ld32(kTable + 12), 10u);  // grow-by
  EXPECT_EQ(group_count(), 1u);
  EXPECT_EQ(ld32(kTable + 28), 20u);
  EXPECT_EQ(ld32(kTable + 32), 20u);
  EXPECT_EQ(entry_count(), 1u);
  // The whole capacity is allocated up front: 10 groups of 48 bytes are 480, and 20 entries of 40
  // bytes are 800.
  EXPECT_EQ(heap_.size(ld32(kTable + 20)), 480u);
  EXPECT_EQ(heap_.size(ld32(kTable + 40)), 800u);
  EXPECT_EQ(ld32(group(0) + 28), guest_data::NamedTableRootName);
  EXPECT_EQ(guest_string(group(0) + 32), "root");
  EXPECT_EQ(ld8(group(0) + 47), 0u);
  EXPECT_EQ(find(guest_data::NamedTableRootName), 0u) << "the root is never found";
}

TEST_F(NamedTableTest, GroupsAreFoundByNameOrCreatedUnderTheirParent) {
  make();
  const uint32_t audio = text("Audio");
  const uint32_t music = text("Music");
  const uint32_t a = get_group(audio, 0);
  const uint32_t m = get_group(music, a);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(m, 2u);
  EXPECT_EQ(ld16(group(m) + 8), a);
  EXPECT_EQ(child_names(0), (std::vector<std::string>{"Audio"}));
  EXPECT_EQ(child_names(a), (std::vector<std::string>{"Music"}));
  EXPECT_EQ(get_group(text("Music"), 0), m) << "found by text, whatever the parent";
  // Mode 1 always creates; mode 2 renames the found group to the new pointer.
  const uint32_t again = get_group(music, a, 1);
  EXPECT_EQ(again, 3u);
  const uint32_t other = text("Audio");
  EXPECT_EQ(get_group(other, 0, 2), a);
  EXPECT_EQ(ld32(group(a) + 28), other);
}

// Only 14 characters are stored, so a 15-character name never equals its copy. Passing the very
// same pointer does not help, and mode 0 therefore adds another group on each call. Exactly 14
// characters still match.
TEST_F(NamedTableTest, LongNamesAreNeverFoundAgain) {
  make();
  const uint32_t name = text("FifteenCharName");  // 15 characters
  EXPECT_EQ(get_group(name, 0), 1u);
  EXPECT_EQ(guest_string(group(1) + 32), "FifteenCharNam");
  EXPECT_EQ(find(name), 0u);
  EXPECT_EQ(get_group(name, 0), 2u);
  const uint32_t fourteen = text("FourteenCharsX");
  EXPECT_EQ(get_group(fourteen, 0), 3u);
  EXPECT_EQ(find(text("FourteenCharsX")), 3u);
}

// An equal text alone gives the first match, but a match in both text and pointer is preferred
// even when it lies later in the array.
TEST_F(NamedTableTest, TheNamePointerWinsOverAnEarlierEqualText) {
  make();
  const uint32_t first = text("Same");
  const uint32_t second = text("Same");
  get_group(first, 0);
  get_group(second, 0, 1);
  EXPECT_EQ(find(second), 2u);
  EXPECT_EQ(find(first), 1u);
  EXPECT_EQ(find(text("Same")), 1u);
  // The kind filter: 0 accepts any kind.
  st16(group(1) + 10, 1);
  // With kind 2 asked for, group 1 is skipped although its pointer matches, and the equal text of
  // group 2 is taken instead. No group has kind 3, so that lookup gives 0.
  st16(group(2) + 10, 2);
  EXPECT_EQ(find(first, 2), 2u);
  EXPECT_EQ(find(first, 3), 0u);
}

TEST_F(NamedTableTest, GrowingTheGroupArrayRebasesItsLinks) {
  // The root and G0 fill the two slots, so adding G1 already forces the block to move while links
  // into the old block exist.
  make(2, 4);
  const uint32_t before = ld32(kTable + 20);
  std::vector<uint32_t> ids;
  for (int i = 0; i < 6; ++i)
    ids.push_back(get_group(text("G" + std::to_string(i)), i < 3 ? 0 : ids[0]));
  EXPECT_NE(ld32(kTable + 20), before);
  EXPECT_EQ(group_count(), 7u);
  EXPECT_EQ(child_names(0), (std::vector<std::string>{"G0", "G1", "G2"}));
  EXPECT_EQ(child_names(ids[0]), (std::vector<std::string>{"G3", "G4", "G5"}));
  // The tail links were rebased too: walking backwards from the tail gives the same list.
  std::vector<std::string> back;
  // +16 is the tail of the child list and +0 the previous link, the two fields that the forward
  // walk does not touch.
  for (uint32_t k = ld32(group(0) + 16); k != 0; k = ld32(k)) back.push_back(guest_string(k + 32));
  EXPECT_EQ(back, (std::vector<std::string>{"G2", "G1", "G0"}));
}

TEST_F(NamedTableTest, EntryModesFindAddOrReplace) {
  make();
  const uint32_t g = get_group(text("Group"), 0);
  const uint32_t name = text("Speed");
  const uint32_t e = add_entry(name, g, 7);
  EXPECT_EQ(e, 1u);
  EXPECT_EQ(ld32(entry(e) + 12), 7u);
  EXPECT_EQ(ld32(entry(e) + 16), 0u);
  EXPECT_EQ(ld16(entry(e) + 8), g);
  EXPECT_EQ(add_entry(name, g, 9, 0), e);
  EXPECT_EQ(ld32(entry(e) + 12), 7u) << "mode 0 leaves a found entry as it is";
  EXPECT_EQ(add_entry(name, g, 9, 2), e);
  EXPECT_EQ(ld32(entry(e) + 12), 9u) << "mode 2 replaces the value word";
  EXPECT_EQ(add_entry(name, g, 11, 1), 2u) << "mode 1 adds a second entry";
  EXPECT_EQ(entry_names(g), (std::vector<std::string>{"Speed", "Speed"}));
  EXPECT_EQ(add_entry(text("New"), g, 1, 2), 3u) << "mode 2 adds when nothing is found";
  // Never under the root or a group out of range.
  EXPECT_EQ(add_entry(text("X"), 0, 1), 0u);
  // The count is one past the last valid index, so it is the smallest group number out of range.
  EXPECT_EQ(add_entry(text("X"), group_count(), 1), 0u);
  // The reserved entry 0 and the three added ones make 4; the refused calls used up no slot.
  EXPECT_EQ(entry_count(), 4u);
}

TEST_F(NamedTableTest, GrowingTheEntryArrayRebasesTheEntryLinks) {
  make(4, 2);
  const uint32_t a = get_group(text("A"), 0);
  const uint32_t b = get_group(text("B"), 0);
  const uint32_t before = ld32(kTable + 40);
  for (int i = 0; i < 5; ++i) add_entry(text("a" + std::to_string(i)), a, 0);
  for (int i = 0; i < 3; ++i) add_entry(text("b" + std::to_string(i)), b, 0);
  EXPECT_NE(ld32(kTable + 40), before);
  EXPECT_EQ(entry_names(a), (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4"}));
  EXPECT_EQ(entry_names(b), (std::vector<std::string>{"b0", "b1", "b2"}));
  // Indexes run across the whole table, not per group: a0 to a4 take 1 to 5 and b0 to b2 take 6 to
  // 8.
  EXPECT_EQ(find_entry(text("a3"), a), 4u);
  EXPECT_EQ(find_entry(text("b2"), b), 8u);
  EXPECT_EQ(find_entry(text("b2"), a), 0u);
  EXPECT_EQ(find_entry(text("b2"), 0), 8u) << "group 0 searches all entries";
}

TEST_F(NamedTableTest, RemovingAGroupRemovesItsSubtreeAndSlotsAreReused) {
  make();
  // A holds B and B holds C, while D stands beside A, so removal has to go down two levels and
  // still leave D and its entry alone.
  const uint32_t a = get_group(text("A"), 0);
  const uint32_t b = get_group(text("B"), a);
  const uint32_t c2 = get_group(text("C"), b);
  const uint32_t d = get_group(text("D"), 0);
  add_entry(text("ea"), a, 0);
  add_entry(text("eb"), b, 0);
  add_entry(text("ec"), c2, 0);
  add_entry(text("ed"), d, 0);
  EXPECT_EQ(call_this(NamedTable_RemoveGroupAt, kTable, a), 4);
  for (uint32_t g : {a, b, c2}) {
    // A free group is marked with bit 0x02 but a free entry with 0x01, since bit 0x01 of a group's
    // flags means open.
    EXPECT_EQ(ld8(group(g) + 47), 0x02u) << g;
    EXPECT_EQ(ld32(group(g) + 28), 0u);
    EXPECT_EQ(ld8(group(g) + 32), 0u);
  }
  for (uint32_t e : {1u, 2u, 3u}) EXPECT_EQ(ld8(entry(e) + 39), 0x01u) << e;
  EXPECT_EQ(ld8(entry(4) + 39), 0u);
  EXPECT_EQ(child_names(0), (std::vector<std::string>{"D"}));
  // Freed slots are reused lowest first.
  EXPECT_EQ(get_group(text("N1"), 0), a);
  EXPECT_EQ(get_group(text("N2"), 0), b);
  EXPECT_EQ(add_entry(text("n"), d, 0), 1u);
  // The new entry reuses slot 1 yet comes after "ed" in slot 4: lists keep the order of adding,
  // not of index.
  EXPECT_EQ(entry_names(d), (std::vector<std::string>{"ed", "n"}));
  // The empty name finds a free group, whose copy is empty.
  EXPECT_EQ(find(text("")), c2);
}

TEST_F(NamedTableTest, RemovalByIndexIgnoresZeroAndOutOfRange) {
  make();
  const uint32_t a = get_group(text("A"), 0);
  add_entry(text("e"), a, 0);
  EXPECT_EQ(call_this(NamedTable_RemoveGroupAt, kTable, 0u), 4);
  // One group and one entry were added after the reserved ones, so 2 is the first index out of
  // range in both arrays.
  EXPECT_EQ(call_this(NamedTable_RemoveGroupAt, kTable, 2u), 4);
  EXPECT_EQ(call_this(NamedTable_RemoveEntryAt, kTable, 0u), 4);
  EXPECT_EQ(call_this(NamedTable_RemoveEntryAt, kTable, 2u), 4);
  EXPECT_EQ(ld8(group(0) + 47), 0u);
  EXPECT_EQ(ld8(group(a) + 47), 0u);
  EXPECT_EQ(ld8(entry(1) + 39), 0u);
  EXPECT_EQ(call_this(NamedTable_RemoveEntryAt, kTable, 1u), 4);
  EXPECT_EQ(ld8(entry(1) + 39), 0x01u);
  EXPECT_TRUE(entry_names(a).empty());
}

TEST_F(NamedTableTest, ClearRemovesEveryGroupButTheRoot) {
  make();
  const uint32_t a = get_group(text("A"), 0);
  get_group(text("B"), a);
  get_group(text("C"), 0);
  EXPECT_EQ(call_this(NamedTable_Clear, kTable), 0);
  for (uint32_t g = 1; g < 4; ++g) EXPECT_EQ(ld8(group(g) + 47), 0x02u) << g;
  EXPECT_EQ(ld8(group(0) + 47), 0u);
  EXPECT_TRUE(child_names(0).empty());
}

TEST_F(NamedTableTest, UnderVariantsFindTheParentByName) {
  make();
  const uint32_t a = get_group(text("Parent"), 0);
  // Both texts are fresh copies, so the parent is matched by its text and not by its pointer.
  EXPECT_EQ(call_this(NamedTable_GetGroupUnder, kTable, text("Child"), text("Parent")), 8);
  const uint32_t child = c.g_eax;
  EXPECT_EQ(ld16(group(child) + 8), a);
  EXPECT_EQ(call_this(NamedTable_AddEntryUnder, kTable, text("E"), text("Child"), 5u), 12);
  EXPECT_EQ(ld16(entry(c.g_eax) + 8), child);
  EXPECT_EQ(ld32(entry(c.g_eax) + 12), 5u);
}

TEST_F(NamedTableTest, PointerEntriesKeepTheirPointer) {
  make();
  const uint32_t g = get_group(text("G"), 0);
  EXPECT_EQ(call_this(NamedTable_AddPointerEntry, kTable, text("P"), g, 0x123456u, 1u, 0u), 20);
  const uint32_t e = c.g_eax;
  // The type code for a pointer is 0, so only the flag in bit 31 shows in the value word.
  EXPECT_EQ(ld32(entry(e) + 12), 0x80000000u);
  EXPECT_EQ(ld32(entry(e) + 16), 0x123456u);
  EXPECT_EQ(call_this(NamedTable_AddPointerEntry, kTable, text("Q"), 0u, 0x123456u, 0u, 0u), 20);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(NamedTableTest, TextEntriesOwnAStringObject) {
  make();
  // The base constructor installed the plain virtual table. Switching it makes the removal by
  // index below reach the text table's own slot 6, which releases the string.
  st32(kTable, guest_data::TextTable_vtable);
  auto& assign = fake(guest_addr::RefString_AssignCStr, "assign").pops(4);
  const uint32_t g = get_group(text("G"), 0);
  const uint32_t name = text("T");
  const uint32_t hello = text("hello");
  EXPECT_EQ(call_this(NamedTable_AddTextEntry, kTable, name, g, hello, 0u, 0u), 20);
  const uint32_t e = c.g_eax;
  EXPECT_EQ(ld32(entry(e) + 12), 2u);
  const uint32_t string = ld32(entry(e) + 16);
  ASSERT_NE(string, 0u);
  EXPECT_EQ(heap_.size(string), 4u);
  EXPECT_EQ(assign.call(0).ecx, string);
  EXPECT_EQ(assign.call(0).args[0], hello);
  // Found again by name: the same string object takes the new text, nothing is allocated.
  const size_t allocs = alloc_->count();
  const uint32_t bye = text("bye");
  EXPECT_EQ(call_this(NamedTable_AddTextEntry, kTable, name, g, bye, 1u, 0u), 20);
  EXPECT_EQ(c.g_eax, e);
  EXPECT_EQ(alloc_->count(), allocs);
  EXPECT_EQ(assign.call(1).ecx, string);
  EXPECT_EQ(assign.call(1).args[0], bye);
  // Removal through the text table releases and frees the string first.
  auto& release = fake(guest_addr::RefString_Release, "release");
  EXPECT_EQ(call_this(NamedTable_RemoveEntryAt, kTable, e), 4);
  EXPECT_EQ(release.call(0).ecx, string);
  EXPECT_FALSE(heap_.live(string));
  EXPECT_EQ(ld32(entry(e) + 16), 0u);
  EXPECT_EQ(ld8(entry(e) + 39), 0x01u);
}

// A failed allocation of the string object leaves the entry without one and assigns nothing.
TEST_F(NamedTableTest, TextEntryWithoutMemoryStaysEmpty) {
  make();
  const uint32_t g = get_group(text("G"), 0);
  // Set only after the table and group exist, because those need real allocations. The entry array
  // still has room, so the string object is the allocation that fails.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& assign = fake(guest_addr::RefString_AssignCStr, "assign").pops(4);
  // A marker at guest address 0 reveals any write through the null string pointer.
  st32(0, 0x5A5A5A5Au);
  EXPECT_EQ(call_this(NamedTable_AddTextEntry, kTable, text("T"), g, text("x"), 0u, 0u), 20);
  EXPECT_EQ(ld32(entry(c.g_eax) + 16), 0u);
  EXPECT_EQ(assign.count(), 0u);
  EXPECT_EQ(ld32(0), 0x5A5A5A5Au);
}

// A pointer entry removed through the text table keeps its pointer (only type 2 owns a string).
TEST_F(NamedTableTest, TextTableRemovalLeavesOtherTypesAlone) {
  make();
  const uint32_t g = get_group(text("G"), 0);
  const uint32_t e = add_entry(text("P"), g, 0x80000000u);
  st32(entry(e) + 16, 0x123456u);
  // Called directly with the record's address, unlike RemoveEntryAt, which takes an index. The
  // value word is cleared while the pointer word stays.
  EXPECT_EQ(call_this(TextTable_RemoveEntry, kTable, entry(e)), 4);
  EXPECT_EQ(ld32(entry(e) + 16), 0x123456u);
  EXPECT_EQ(ld32(entry(e) + 12), 0u);
  EXPECT_EQ(ld8(entry(e) + 39), 0x01u);
}

TEST_F(NamedTableTest, ArraysGrowByTheirStepOrAutomatically) {
  constexpr uint32_t kArray = 0x420000;
  struct Case {
    uint32_t grow_by, count, new_count, allocated;
  };
  // grow-by 0: count / 8 within 4 .. 1024; never below the new count.
  const Case cases[] = {
      {0, 8, 9, 12}, {0, 100, 101, 112}, {0, 9000, 9001, 10024}, {5, 10, 11, 15}, {5, 10, 30, 30}};
  // The steps work out as 8 / 8 = 1, raised to 4, giving 12; 100 / 8 = 12, giving 112; and 9000 /
  // 8 = 1125, cut to 1024, giving 10024. A fixed step of 5 turns 10 into 15, but a request for 30
  // exceeds that and is allocated exactly.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    const uint32_t block = heap_.alloc(k.count * 40);
    // Allocated equals count, so the array is full and any larger size must reallocate. 0xFFFFFFFF
    // in the call below keeps the grow-by as it is.
    put_words(kArray, {0, k.count, k.grow_by, k.count, block});
    EXPECT_EQ(call_this(EntryArray_SetSize, kArray, k.new_count, 0xFFFFFFFFu), 8);
    EXPECT_EQ(ld32(kArray + 4), k.allocated);
    EXPECT_EQ(ld32(kArray + 12), k.new_count);
    EXPECT_EQ(heap_.size(ld32(kArray + 16)), k.allocated * 40);
  }
  // Size 0 frees the block.
  const uint32_t block = ld32(kArray + 16);
  EXPECT_EQ(call_this(EntryArray_SetSize, kArray, 0u, 7u), 8);
  EXPECT_FALSE(heap_.live(block));
  // A grow-by other than the keep value is stored even when the size drops to 0.
  EXPECT_EQ(ld32(kArray + 8), 7u);
  for (uint32_t off : {4u, 12u, 16u}) EXPECT_EQ(ld32(kArray + off), 0u);
}

TEST_F(NamedTableTest, GroupElementsGetEmptyLists) {
  constexpr uint32_t kRecords = 0x430000;
  // 36 words cover three 48-byte records but only two are constructed, so the third shows whether
  // the routine runs past its count.
  guest_fill32(kRecords, 0xFFFFFFFFu, 36);
  EXPECT_EQ(call_std(GroupArray_ConstructElements, kRecords, 2u), 0);  // cdecl: nothing popped
  for (uint32_t r = 0; r < 2; ++r) {
    for (uint32_t off = 0; off < 48; off += 4) {
      // Only the four list words at +12 to +24 are cleared; the other fields keep the fill
      // pattern, so whoever adds a group has to set them.
      const bool list = off >= 12 && off < 28;
      EXPECT_EQ(ld32(kRecords + 48 * r + off), list ? 0u : 0xFFFFFFFFu) << r << " " << off;
    }
  }
  EXPECT_EQ(ld32(kRecords + 96), 0xFFFFFFFFu);
}

TEST_F(NamedTableTest, DestructionFreesBothBlocks) {
  make();
  const uint32_t groups = ld32(kTable + 20);
  const uint32_t entries = ld32(kTable + 40);
  EXPECT_EQ(call_this(NamedTable_dtor, kTable), 0);
  EXPECT_FALSE(heap_.live(groups));
  EXPECT_FALSE(heap_.live(entries));
  EXPECT_EQ(free_->call(0).args[0], entries) << "entries first";
  EXPECT_EQ(ld32(kTable + 20), 0u);
  EXPECT_EQ(ld32(kTable + 40), 0u);
  EXPECT_EQ(ld32(kTable + 4), guest_data::GroupArray_vtable);
}

TEST_F(NamedTableTest, DeletingDestructors) {
  // The object must come from the heap because a deleting destructor called with bit 0 of its
  // flags set also frees the object itself.
  auto place_table = [&]() {
    const uint32_t t = heap_.alloc(44);
    EXPECT_EQ(call_this(TextTable_ctor, t, 2u, 2u), 8);
    EXPECT_EQ(ld32(t), guest_data::TextTable_vtable);
    return t;
  };
  expect_deleting_dtor(NamedTable_DeletingDtor, guest_addr::MemFree, place_table,
                       [&](uint32_t self, uint32_t flags) {
                         // The fields can be read only when bit 0 is clear; otherwise the object's
                         // memory has already been given back.
                         if ((flags & 1) == 0) {
                           EXPECT_EQ(ld32(self + 20), 0u);
                         }
                       });
  expect_deleting_dtor(TextTable_DeletingDtor, guest_addr::MemFree, place_table,
                       [&](uint32_t self, uint32_t flags) {
                         if ((flags & 1) == 0) {
                           EXPECT_EQ(ld32(self + 40), 0u);
                         }
                       });
  auto place_array = [&]() {
    const uint32_t a = heap_.alloc(20);
    // 96 bytes hold two groups, and also two of the smaller entries, so one helper serves both
    // arrays. The virtual table word starts as 0, which shows that the destructor writes its own.
    put_words(a, {0, 2, 0, 2, heap_.alloc(96)});
    return a;
  };
  expect_deleting_dtor(GroupArray_DeletingDtor, guest_addr::MemFree, place_array,
                       [&](uint32_t self, uint32_t flags) {
                         if ((flags & 1) != 0) return;
                         EXPECT_EQ(ld32(self), guest_data::GroupArray_vtable);
                         EXPECT_EQ(ld32(self + 16), 0u);
                       });
  expect_deleting_dtor(EntryArray_DeletingDtor, guest_addr::MemFree, place_array,
                       [&](uint32_t self, uint32_t flags) {
                         if ((flags & 1) != 0) return;
                         EXPECT_EQ(ld32(self), guest_data::EntryArray_vtable);
                         EXPECT_EQ(ld32(self + 16), 0u);
                       });
}

}  // namespace named_table_test
