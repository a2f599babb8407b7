/*
 * Runs the settings table's guest routines against a fake heap and checks the guest memory and the
 * calls they leave behind. The fixture writes the names, the vtable and the load's jump table into
 * guest memory, and replaces strings, the named object, the store read and the record growth with
 * fakes. Most tests then construct a table with make(), add groups and entries through the
 * helpers, and compare raw offsets, return values and the call log. The store fake answers its
 * default plus answer_delta_, so a test steers what is loaded by setting that field first.
 */
#include "title/engine/debug_tools/settings_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"

namespace settings_table_test {

using Log = std::vector<std::string>;

// Three fixed areas 64 KiB apart hold the table, the name strings and the tweaked variables.
constexpr uint32_t kTable = 0x400000;
constexpr uint32_t kTexts = 0x410000;
constexpr uint32_t kVars = 0x420000;

// Each test gets its own fixture, but no table: a test must call make(), or the constructor
// itself, before using the helpers that read kTable.
class SettingsTableTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    guest_write_string(guest_data::NamedTableRootName, "root");
    guest_write_string(guest_data::TextSettingsRootGroup, "Engine");
    guest_write_string(guest_data::TextSettingsSecondGroup, "Game");
    // Slots 1 and 4 stay 0, so a virtual call through either would have no routine to reach.
    std::vector<uint32_t> slots(7, 0);
    slots[0] = guest_addr::SettingsTable_DeletingDtor;
    slots[2] = guest_addr::NamedTable_GetGroup;
    slots[3] = guest_addr::NamedTable_RemoveGroupAt;
    slots[5] = guest_addr::NamedTable_AddEntry;
    slots[6] = guest_addr::NamedTable_RemoveEntry;
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::SettingsTable_vtable + 4 * i, slots[i]);
    // The store: strings and the named object are fakes; the read answers its default.
    fake(guest_addr::RefString_InitFromCStr, "init").pops(4);
    // No pops here, unlike its neighbours: the concatenation is called as cdecl, so the caller
    // clears its arguments.
    fake(guest_addr::RefString_ConcatStringCStr, "concat");
    fake(guest_addr::RefString_Release, "release");
    fake(guest_addr::NamedObject_ctor, "object").pops(4);
    fake(guest_addr::NamedObject_dtor, "~object");
    read_ = &fake(guest_addr::ReturnSecondArgument, "read")
                 .pops(8)
                 .does([this](GuestContext& g, const FakeCall& k) {
                   // args[0] is the key and args[1] the default, so with a zero delta a load gives
                   // back what it was passed.
                   g.g_eax = k.args[1] + answer_delta_;
                 });
    // The record growth of the data packages: whole grow-by steps past the new count.
    grow_ = &fake(guest_addr::GrowArray_Reserve, "grow")
                 .pops(4)
                 .does([this](GuestContext&, const FakeCall& k) {
                   const uint32_t array = k.ecx;
                   // Begins one whole step above the old capacity: 208 with a step of 200 gives
                   // 408, enough for 209. The step must not be 0, or the loop could not end.
                   uint32_t allocated = ld32(array) + ld32(array + 4);
                   while (allocated < k.args[0]) allocated += ld32(array + 4);
                   st32(array + 12, heap_.realloc(ld32(array + 12), allocated * 16));
                   st32(array, allocated);
                 });
    // The load's table: types 1..9 name four bodies in address order (entry 0 is no type).
    const uint32_t table = guest_data::SettingsTable_LoadEntryValue_JumpTable;
    // Ascending addresses matter, because the load numbers its access widths by the order of the
    // bodies.
    const uint32_t bodies[4] = {guest_addr::SettingsTable_LoadEntryValue + 0x60,
                                guest_addr::SettingsTable_LoadEntryValue + 0x70,
                                guest_addr::SettingsTable_LoadEntryValue + 0x80,
                                guest_addr::SettingsTable_LoadEntryValue + 0x90};
    // Types 5 to 9 repeat bodies 0, 1, 2, 0 and 2. Entry 0 is a filler that names no body; the
    // load's type test keeps it from being used.
    put_words(table, {0xCCCCCCCCu, bodies[0], bodies[1], bodies[2], bodies[3], bodies[0], bodies[1],
                      bodies[2], bodies[0], bodies[2]});
  }
  uint32_t text(const std::string& s) {
    const uint32_t at = next_text_;
    guest_write_string(at, s);
    // Each string gets 64 bytes, so a text with its terminator must fit in that to stay clear of
    // the next one.
    next_text_ += 64;
    return at;
  }
  void make() {
    EXPECT_EQ(call_this(SettingsTable_ctor, kTable), 0);
    // Forgets the constructor's calls, so that logs and counts in a test start from its own
    // actions.
    clear_calls();
  }
  // These helpers spell out the layout in numbers: entries of 40 bytes, records of 16 and groups
  // of 48 with the flags in the last byte. They read the block pointer afresh, so they stay right
  // after a block moves.
  uint32_t entry(uint32_t i) { return ld32(kTable + 40) + 40 * i; }
  uint32_t record(uint32_t i) { return ld32(kTable + 56) + 16 * i; }
  uint32_t group_flags(uint32_t g) { return ld8(ld32(kTable + 20) + 48 * g + 47); }
  uint32_t add_group(uint32_t name, uint32_t parent) {
    // call_this answers the bytes popped, here two arguments; the routine's result is in eax.
    EXPECT_EQ(call_this(NamedTable_AddGroup, kTable, name, parent), 8);
    return c.g_eax;
  }
  uint32_t reg(uint32_t name, uint32_t group, uint32_t type, uint32_t var) {
    EXPECT_EQ(call_this(NamedTable_Register, kTable, name, group, type, var), 16);
    return c.g_eax;
  }
  FakeGuestFunction* read_ = nullptr;
  FakeGuestFunction* grow_ = nullptr;
  uint32_t answer_delta_ = 0;
  uint32_t next_text_ = kTexts;
};

TEST_F(SettingsTableTest, ConstructionReserves208Records) {
  EXPECT_EQ(call_this(SettingsTable_ctor, kTable), 0);
  EXPECT_EQ(c.g_eax, kTable);
  EXPECT_EQ(ld32(kTable), guest_data::SettingsTable_vtable);
  EXPECT_EQ(ld32(kTable + 8), 200u);   // groups allocated
  EXPECT_EQ(ld32(kTable + 28), 200u);  // entries allocated
  EXPECT_EQ(ld32(kTable + 44), 208u);
  EXPECT_EQ(ld32(kTable + 48), 200u);
  EXPECT_EQ(ld32(kTable + 52), 0u);
  EXPECT_EQ(heap_.size(ld32(kTable + 56)), 208u * 16);
  // A null old block and 208 * 16 = 3328 bytes: the first reservation is a fresh allocation.
  EXPECT_EQ(realloc_->call(0).args[0], 0u);
  EXPECT_EQ(realloc_->call(0).args[1], 3328u);
}

TEST_F(SettingsTableTest, GroupsAreAlwaysNewAndTakeTheirOpenBitFromTheStore) {
  make();
  const uint32_t name = text("Audio");
  answer_delta_ = 3;  // the store answers 3: bit 0 set
  const uint32_t a = add_group(name, 0);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(group_flags(a), 1u);
  // The first three calls open the store object; the next two build the key. After the read the
  // key and name are released, then the object is destroyed.
  EXPECT_EQ(call_log(), (Log{"init", "object", "release", "init", "concat", "read", "release",
                             "release", "~object"}));
  EXPECT_EQ(read_->call(0).args[1], 0u) << "the default is 0";
  answer_delta_ = 0;
  EXPECT_EQ(add_group(name, 0), 2u) << "a second group of the same name";
  // With the delta back at 0 the read answers its default, so the new group is closed.
  EXPECT_EQ(group_flags(2), 0u);
}

TEST_F(SettingsTableTest, InstallPublishesTheTableWithItsTwoGroups) {
  make();
  EXPECT_EQ(call_std(SettingsTable_InstallGlobal, kTable), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(guest_data::NamedTableObject), kTable);
  const uint32_t groups = ld32(kTable + 20);
  // Groups 1 and 2 sit 48 and 96 bytes into the block, and the word at 28 holds the very name
  // pointer that was passed in.
  EXPECT_EQ(ld32(groups + 48 + 28), guest_data::TextSettingsRootGroup);
  EXPECT_EQ(ld32(groups + 96 + 28), guest_data::TextSettingsSecondGroup);
  EXPECT_EQ(ld16(groups + 96 + 8), 0u);
}

TEST_F(SettingsTableTest, DestroyDeletesThroughSlotZeroAndKeepsThePointer) {
  auto& del = fake(0x430000, "delete").pops(4);
  // A hand-made object suffices: its first word points to a table whose slot 0 names the fake, so
  // no settings table is constructed.
  st32(0x431000, 0x430000);
  st32(guest_data::NamedTableObject, 0x440000);
  st32(0x440000, 0x431000);
  EXPECT_EQ(call_std(SettingsTable_DestroyGlobal), 0);
  EXPECT_EQ(del.call(0).ecx, 0x440000u);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(guest_data::NamedTableObject), 0x440000u);
  // With a null pointer the second call must not reach the fake, so the count below stays at 1.
  st32(guest_data::NamedTableObject, 0);
  EXPECT_EQ(call_std(SettingsTable_DestroyGlobal), 0);
  EXPECT_EQ(del.count(), 1u);
}

TEST_F(SettingsTableTest, RegisteringTwiceReusesTheEntryAndKeepsTheRange) {
  make();
  const uint32_t g = add_group(text("G"), 0);
  const uint32_t name = text("Volume");
  const uint32_t i = reg(name, g, 7, kVars);
  EXPECT_EQ(i, 1u);
  EXPECT_EQ(ld32(entry(i) + 12), i);
  EXPECT_EQ(ld32(entry(i) + 16), kVars);
  EXPECT_EQ(ld32(record(i)), 7u);
  // Index 1 needs records 0 and 1, hence a count of 2.
  EXPECT_EQ(ld32(kTable + 52), 2u);
  EXPECT_EQ(call_this(SettingsTable_SetEntryRangeFloat, kTable, i, 0.0f, 1.0f, 0.01f, 0u), 20);
  EXPECT_EQ(ld32(record(i) + 4), 0u);
  // The floats must arrive as unchanged bits: 1.0f is 0x3F800000.
  EXPECT_EQ(ld32(record(i) + 8), 0x3F800000u);
  EXPECT_EQ(ld32(record(i) + 12), 0x3C23D70Au);
  EXPECT_EQ(ld8(entry(i) + 39), 0x10u);
  // The name is written a second time at another address, so finding the same entry shows that the
  // text is compared and not the pointer.
  EXPECT_EQ(reg(text("Volume"), g, 1, kVars + 8), i);
  EXPECT_EQ(ld32(entry(i) + 16), kVars + 8);
  EXPECT_EQ(ld32(record(i)), 1u);
  // The maximum set before the second registration is still there, although type and variable were
  // replaced.
  EXPECT_EQ(ld32(record(i) + 8), 0x3F800000u);
  EXPECT_EQ(reg(text("X"), 0, 1, kVars), 0u) << "never under the root";
}

TEST_F(SettingsTableTest, ResetAndRangesSetTheirFlagsAndLoadWhenPersisted) {
  make();
  const uint32_t g = add_group(text("G"), 0);
  const uint32_t i = reg(text("Level"), g, 1, kVars);
  st8(kVars, 5);
  clear_calls();
  EXPECT_EQ(call_this(SettingsTable_SetEntryRangeInt, kTable, i, 0u, 255u, 1u, 1u), 20);
  // 0x10 for the range and 0x20 for persist.
  EXPECT_EQ(ld8(entry(i) + 39), 0x30u);
  EXPECT_EQ(ld32(record(i) + 8), 255u);
  EXPECT_EQ(read_->count(), 1u) << "persisted: loaded";
  // A reset without persist keeps the persisted flag and clears the range.
  EXPECT_EQ(call_this(NamedTable_ResetEntry, kTable, i, 0x100u), 8);  // only the low byte counts
  EXPECT_EQ(ld8(entry(i) + 39), 0x30u);
  EXPECT_EQ(ld32(record(i) + 8), 0u);
  EXPECT_EQ(read_->count(), 1u);
  const uint32_t words[3] = {2, 9, 3};
  put_words(kVars + 64, {words[0], words[1], words[2]});
  EXPECT_EQ(
      call_this(SettingsTable_SetEntryRange, kTable, i, kVars + 64, kVars + 68, kVars + 72, 0u),
      20);
  EXPECT_EQ(ld32(record(i) + 4), 2u);
  EXPECT_EQ(ld32(record(i) + 12), 3u);
  // Index 0 changes nothing.
  const uint32_t before = ld32(record(0) + 4);
  // Persist is asked for as well, yet index 0 must leave its record untouched.
  EXPECT_EQ(call_this(NamedTable_ResetEntry, kTable, 0u, 1u), 8);
  EXPECT_EQ(ld32(record(0) + 4), before);
}

TEST_F(SettingsTableTest, RecordArrayFollowsTheHighestIndex) {
  make();
  const uint32_t array = kTable + 44;
  const uint32_t data = ld32(kTable + 56);
  // A small count is set by hand, so that going to 6 stays far below the 208 allocated and needs
  // no new block.
  st32(array + 8, 2);
  EXPECT_EQ(call_this(SettingRecordArray_SetSize, array, 6u, 0xFFFFFFFFu), 8);
  EXPECT_EQ(ld32(array + 8), 6u);
  EXPECT_EQ(ld32(array + 12), data) << "no move";
  EXPECT_EQ(grow_->count(), 0u);
  EXPECT_EQ(call_this(SettingRecordArray_SetSize, array, 209u, 0xFFFFFFFFu), 8);
  EXPECT_EQ(grow_->call(0).args[0], 209u);
  // One step of 200 on top of 208.
  EXPECT_EQ(ld32(array), 408u);
  EXPECT_EQ(ld32(array + 8), 209u);
  // Between allocated and count: reallocated to exactly the new count.
  put_words(array, {100, 200, 300, ld32(array + 12)});
  EXPECT_EQ(call_this(SettingRecordArray_SetSize, array, 150u, 16u), 8);
  EXPECT_EQ(ld32(array), 150u);
  EXPECT_EQ(ld32(array + 4), 16u);
  EXPECT_EQ(ld32(array + 8), 150u);
  // 150 records of 16 bytes.
  EXPECT_EQ(heap_.size(ld32(array + 12)), 2400u);
  // Zero frees.
  const uint32_t block = ld32(array + 12);
  EXPECT_EQ(call_this(SettingRecordArray_SetSize, array, 0u, 0xFFFFFFFFu), 8);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(ld32(array), 0u);
  EXPECT_EQ(ld32(array + 12), 0u);
}

// The load's access width comes from the body the title's table names for the type.
TEST_F(SettingsTableTest, LoadUsesTheWidthItsTypeSelects) {
  make();
  const uint32_t g = add_group(text("G"), 0);
  const uint32_t i = reg(text("V"), g, 1, kVars);
  // The delta changes all four bytes, so a read or write of the wrong width shows up in the passed
  // value or in the bytes around the variable.
  answer_delta_ = 0x01010101u;
  struct Case {
    uint32_t type;
    uint32_t before;
    uint32_t passed;
    uint32_t after;
  };
  const Case cases[] = {
      {1, 0xAABBCCFFu, 0xFFu, 0xAABBCC00u},        // unsigned byte: 0xFF + 0x01010101 -> low byte
      {2, 0xAABBFFFFu, 0xFFFFu, 0xAABB0100u},      // unsigned 16
      {3, 0x11223344u, 0x11223344u, 0x12233445u},  // 32 bits
      {4, 0xAABBCCFFu, 0xFFFFFFFFu, 0xAABBCC00u},  // signed byte: -1 passed
      {9, 0x00000001u, 0x00000001u, 0x01010102u},  // type 9 -> 32 bits
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    // The type is put straight into the record, which spares a new registration for each case.
    st32(record(i), k.type);
    st32(kVars, k.before);
    clear_calls();
    EXPECT_EQ(call_this(SettingsTable_LoadEntryValue, kTable, i), 4);
    ASSERT_EQ(read_->count(), 1u);
    EXPECT_EQ(read_->call(0).args[1], k.passed);
    EXPECT_EQ(ld32(kVars), k.after);
  }
  // A table word outside the routine names no access: reported, nothing read or written.
  st32(guest_data::SettingsTable_LoadEntryValue_JumpTable + 4 * 5, 0x00ABCDEFu);
  st32(record(i), 5);
  st32(kVars, 0x55u);
  clear_calls();
  testing::internal::CaptureStderr();
  EXPECT_EQ(call_this(SettingsTable_LoadEntryValue, kTable, i), 4);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("SettingsTable_LoadEntryValue"),
            std::string::npos);
  EXPECT_EQ(read_->count(), 0u);
  EXPECT_EQ(ld32(kVars), 0x55u);
  // Types outside 1..9 build and release the key but read nothing.
  for (uint32_t type : {0u, 10u}) {
    st32(record(i), type);
    clear_calls();
    EXPECT_EQ(call_this(SettingsTable_LoadEntryValue, kTable, i), 4);
    // Two concatenations, for the separator and the entry name, and three releases after them,
    // with no read in between.
    EXPECT_EQ(call_log(), (Log{"init", "object", "release", "init", "concat", "concat", "release",
                               "release", "release", "~object"}));
  }
}

TEST_F(SettingsTableTest, RemovalClearsTypeAndVariableFirst) {
  make();
  const uint32_t g = add_group(text("G"), 0);
  const uint32_t i = reg(text("V"), g, 7, kVars);
  EXPECT_EQ(call_this(SettingsTable_RemoveEntryAt, kTable, i), 4);
  EXPECT_EQ(ld32(record(i)), 0u);
  EXPECT_EQ(ld32(entry(i) + 16), 0u);
  EXPECT_EQ(ld8(entry(i) + 39), 0x01u);
  // An index past the entries: the clears happen, the removal does nothing.
  st32(record(5), 7);
  EXPECT_EQ(call_this(SettingsTable_RemoveEntryAt, kTable, 5u), 4);
  EXPECT_EQ(ld32(record(5)), 0u);
}

TEST_F(SettingsTableTest, DeletingDestructorFreesTheRecordsThenTheTable) {
  auto place = [&]() {
    // The table comes from the fake heap here, not from kTable, because the deleting destructor
    // may free the object itself.
    const uint32_t t = heap_.alloc(60);
    EXPECT_EQ(call_this(SettingsTable_ctor, t), 0);
    return t;
  };
  expect_deleting_dtor(SettingsTable_DeletingDtor, guest_addr::MemFree, place,
                       [&](uint32_t self, uint32_t flags) {
                         // With bit 0 set the object is gone, so its fields can be examined only
                         // in the other case.
                         if ((flags & 1) != 0) return;
                         // The record pointer is still stored though its block is freed, while the
                         // named table's own two pointers read 0.
                         EXPECT_FALSE(heap_.live(ld32(self + 56)));
                         EXPECT_EQ(ld32(self + 20), 0u);
                         EXPECT_EQ(ld32(self + 40), 0u);
                       });
}

}  // namespace settings_table_test
