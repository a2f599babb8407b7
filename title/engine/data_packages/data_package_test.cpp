/*
 * Runs the data-package lookup routines against packages laid out by hand in guest memory and
 * compares eax with the expected address, state or zero. DataPackageTest writes the jump tables
 * that the class switches read, so a test only has to add the ID tables it needs. PartStateTest
 * builds on it with a three-row part table, one loaded part and a fake prerequisite check whose
 * answer a test can change. The number expected back from a call helper, where it is checked,
 * follows the stack arguments: 0 for none, 4 for one, 8 for two.
 */
#include "title/engine/data_packages/data_package_testing.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"

namespace data_package_test {

// Guest addresses for the hand-built blocks. The gaps must stay larger than what the tests write:
// the longest table at kEntries here is three rows of 28 bytes, and the two part objects lie 0x100
// apart.
constexpr uint32_t kDp = 0x3300000;
constexpr uint32_t kEntries = 0x3302000;
constexpr uint32_t kRows = 0x3303000;  // the part table's rows
constexpr uint32_t kPart1 = 0x3310000;
constexpr uint32_t kPart2 = 0x3310100;
constexpr uint32_t kOutside = 0x3F00000;  // a jump-table target outside the routine

// The class sits in the top byte and the key in the low 24 bits, so id_of_class(4, 3) is
// 0x04000003. A low value of 0x1000000 or more would alter the class, and a class of 0x80 or more
// would set the flag bit of a plain index.
constexpr uint32_t id_of_class(uint32_t cls, uint32_t low = 0x10) { return (cls << 24) | low; }

// Fixture for the lookups that switch on an ID's class. The switches go through tables in guest
// memory, so these must be filled before a routine is called.
class DataPackageTest : public DataPackageFixture {
 protected:
  // A jump table of `cases` distinct bodies in ascending order inside the routine; classes 2 ..
  // 2 + cases - 1 pick case class - 2, the classes above pick the last case.
  void put_class_switch(uint32_t routine, uint32_t table, uint32_t index, uint32_t cases) {
    // Each case gets its own address inside the routine, 4 bytes apart from routine + 0x10, so
    // that no two cases share a body and their ascending order identifies them.
    for (uint32_t k = 0; k < cases; ++k) st32(table + 4 * k, routine + 0x10 + 4 * k);
    for (uint32_t cls = 2; cls <= 36; ++cls) {
      // One case byte per class, addressed by the class itself, so class 2 is at index + 2. With 5
      // cases, class 4 gets case 2, while class 7 gives 5, which is not below 5, and falls to the
      // last case, 4.
      st8(index + cls, static_cast<uint8_t>(cls - 2 < cases ? cls - 2 : cases - 1));
    }
  }
  void put_switches() {
    put_class_switch(guest_addr::DataPackage_TableForId, guest_data::DataPackage_TableForId_JumpTable,
                     guest_data::DataPackage_TableForId_CaseIndex, 14);
    put_class_switch(guest_addr::DataPackage_EntrySizeForId,
                     guest_data::DataPackage_EntrySizeForId_JumpTable,
                     guest_data::DataPackage_EntrySizeForId_CaseIndex, 5);
    put_class_switch(guest_addr::DataPackage_FindEntryById,
                     guest_data::DataPackage_FindEntryById_JumpTable,
                     guest_data::DataPackage_FindEntryById_CaseIndex, 14);
  }
  // The base fixture comes first because the switch tables are written into the guest memory it
  // prepares.
  void SetUp() override {
    DataPackageFixture::SetUp();
    put_switches();
  }
};

// The cases in the title's order: +124, +108, +116, +100, +196, +132, +156, +164, +140, +148,
// +172, +180, +188, none.
TEST_F(DataPackageTest, TableForIdFollowsTheCaseOrder) {
  // Indexed by class - 2: class 2 expects kDp + 124 and class 6 expects kDp + 196. The final 0
  // stands for class 15, the last case, where the result is a plain 0 and not kDp + 0.
  const uint32_t offsets[14] = {124, 108, 116, 100, 196, 132, 156, 164, 140, 148, 172, 180, 188, 0};
  for (uint32_t cls = 2; cls < 16; ++cls) {
    EXPECT_EQ(call_this(DataPackage_TableForId, kDp, id_of_class(cls)), 4);
    uint32_t want = offsets[cls - 2] == 0 ? 0 : kDp + offsets[cls - 2];
    EXPECT_EQ(c.g_eax, want) << cls;
  }
}

TEST_F(DataPackageTest, EntrySizeForIdFollowsTheCaseOrder) {
  // Bytes per entry for classes 2 to 6. Class 6 already reaches the last of the five cases, whose
  // size is 0, although the descriptor switch still has a table for it.
  const uint32_t sizes[5] = {16, 32, 28, 20, 0};
  for (uint32_t cls = 2; cls < 7; ++cls) {
    EXPECT_EQ(call_std(DataPackage_EntrySizeForId, id_of_class(cls)), 4);
    EXPECT_EQ(c.g_eax, sizes[cls - 2]) << cls;
  }
}

// Classes 0, 1 and above 36 have no case: size 0, no descriptor, no entry, no typed index. The
// plain-index flag is not part of the class.
TEST_F(DataPackageTest, ClassesOutsideTheTablesGiveNothing) {
  // The classes here are 0, 1, 37, 127 and, with the plain-index flag set, 0 again. 37 is the
  // first class above the range.
  for (uint32_t id : {0x00000005u, 0x01000005u, 0x25000005u, 0x7F000005u, 0x80000005u}) {
    // Seeding eax with a non-zero value proves that the routine writes the 0 itself instead of
    // leaving an earlier result in place.
    c.g_eax = 0xAAAA;
    call_std(DataPackage_EntrySizeForId, id);
    EXPECT_EQ(c.g_eax, 0u) << std::hex << id;
    c.g_eax = 0xAAAA;
    call_this(DataPackage_TableForId, kDp, id);
    EXPECT_EQ(c.g_eax, 0u) << std::hex << id;
    c.g_eax = 0xAAAA;
    call_this(DataPackage_FindEntryById, kDp, id);
    EXPECT_EQ(c.g_eax, 0u) << std::hex << id;
    call_this(DataPackage_FindTypedIndex, kDp, id);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu) << std::hex << id;
  }
}

// An entry of the title's table that names no body of the routine goes on through the
// indirect-call path with the caller's argument.
TEST_F(DataPackageTest, EntryOutsideTheRoutineIsDispatched) {
  // Case 13 is the last one, and put_class_switch sends class 20 to it, so redirecting this single
  // word is enough to lead the call out of the routine.
  st32(guest_data::DataPackage_TableForId_JumpTable + 4 * 13, kOutside);
  auto& outside = fake(kOutside, "Outside").pops(4).returns(0x4242);
  EXPECT_EQ(call_this(DataPackage_TableForId, kDp, id_of_class(20)), 4);
  EXPECT_EQ(c.g_eax, 0x4242u);
  ASSERT_EQ(outside.count(), 1u);
  // The target must see the original ID as its argument and the package in ecx, as if the test had
  // called it directly.
  EXPECT_EQ(outside.call(0).args[0], id_of_class(20));
  EXPECT_EQ(outside.call(0).ecx, kDp);
}

TEST_F(DataPackageTest, FindEntryByIdContinuesInTheFinderOfTheClass) {
  // In case order: finders[k] serves class k + 2, so the list covers classes 2 to 14.
  const uint32_t finders[13] = {
      guest_addr::PackageRoot_FindEntry,    guest_addr::DataPackage_FindEntry32,
      guest_addr::DataPackage_FindEntry28,  guest_addr::DataTable20_FindEntry,
      guest_addr::PackageData_FindEntry196, guest_addr::PackageData_FindEntry132,
      guest_addr::DataPackage_FindEntry156, guest_addr::DataPackage_FindEntry164,
      guest_addr::ResourceObj_FindEntry140, guest_addr::DataPackage_FindEntry148,
      guest_addr::DataTable172_FindEntry,   guest_addr::DataPackage_FindEntry180,
      guest_addr::DataPackage_FindEntry188};
  for (uint32_t k = 0; k < 13; ++k) {
    // A different result per finder, 0x5000 + k, shows that the value passes through unchanged and
    // that the class reached its own finder.
    auto& finder = fake(finders[k], "Finder").pops(4).returns(0x5000 + k);
    EXPECT_EQ(call_this(DataPackage_FindEntryById, kDp, id_of_class(k + 2)), 4);
    EXPECT_EQ(c.g_eax, 0x5000 + k);
    ASSERT_EQ(finder.count(), 1u) << k;
    EXPECT_EQ(finder.call(0).ecx, kDp);
    EXPECT_EQ(finder.call(0).args[0], id_of_class(k + 2));
    EXPECT_EQ(finder.call(0).ret, kTestReturn);  // a continuation, not a call
  }
  // Class 15 is case 13, which has no finder. The seed again separates a written 0 from a leftover
  // value.
  c.g_eax = 0xAAAA;
  call_this(DataPackage_FindEntryById, kDp, id_of_class(15));
  EXPECT_EQ(c.g_eax, 0u);
}

// One row of the finder table: the routine, the byte offset of its descriptor in the package and
// the size of one entry.
struct FinderCase {
  GuestFn find;
  uint32_t table;
  uint32_t size;
};

TEST_F(DataPackageTest, TypedFindersAnswerTheEntryOrZero) {
  const FinderCase cases[] = {{DataPackage_FindEntry156, 156, 16}, {DataPackage_FindEntry164, 164, 16},
                              {DataPackage_FindEntry148, 148, 20}, {DataPackage_FindEntry180, 180, 16},
                              {DataPackage_FindEntry188, 188, 16}};
  for (const FinderCase& k : cases) {
    // The same class 9 keys are used for each of the five tables, so a finder is seen to match the
    // whole key and not to insist on a class. Keys have to ascend.
    put_table(kDp, k.table, kEntries, k.size, {id_of_class(9, 1), id_of_class(9, 5)});
    EXPECT_EQ(call_this(k.find, kDp, id_of_class(9, 5)), 4);
    // Key 5 is in row 1, so the answer is one entry size past the start: for the table at 148 that
    // is 0x3302000 + 20 = 0x3302014.
    EXPECT_EQ(c.g_eax, kEntries + k.size) << k.table;
    // Key 3 falls between the two stored keys, so it is absent without being past either end.
    call_this(k.find, kDp, id_of_class(9, 3));
    EXPECT_EQ(c.g_eax, 0u);
    call_this(k.find, kDp, 0x80000001u);  // a typed index is a row number
    EXPECT_EQ(c.g_eax, kEntries + k.size);
  }
}

// A table without rows (offset word 0) has base 0: the finder yields index x size.
TEST_F(DataPackageTest, TableWithoutOffsetHasBaseZero) {
  put_table(kDp, DataPackage::kTable164, kEntries, 16, {1, 2, 3});
  // Must follow put_table, which writes this offset word.
  st32(kDp + DataPackage::kTable164 + IdTable::kEntries, 0);
  // 2 is a plain row number here although it is also the key of row 1: the result is 0 + 2 x 16 =
  // 32.
  call_this(DataPackage_FindEntry164, kDp, 2u);
  EXPECT_EQ(c.g_eax, 32u);
  // Row 0 at base 0 also yields 0, the same value a finder gives for an absent ID.
  call_this(DataPackage_FindEntry164, kDp, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(DataPackageTest, FindTypedIndexMarksTheRowWithItsClass) {
  // Class 4 selects +116 with 28-byte entries.
  put_table(kDp, DataPackage::kTable116, kEntries, 28,
            {id_of_class(4, 1), id_of_class(4, 2), id_of_class(4, 3)});
  call_this(DataPackage_FindTypedIndex, kDp, id_of_class(4, 3));
  // Bit 31 marks a typed index, the class stays in bits 24 to 30 and the row is in the low bits:
  // class 4, row 2 gives 0x84000002.
  EXPECT_EQ(c.g_eax, 0x84000002u);
  call_this(DataPackage_FindTypedIndex, kDp, id_of_class(4, 7));
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(DataPackageTest, FindRecord196WalksTheRecordChunks) {
  // 70 rows: row 66 is in the second chunk, slot 2.
  constexpr uint32_t kRows196 = 0x3320000;
  // Written field by field because put_table takes a fixed list of keys, not a loop. The offset
  // word is relative to its own address, kDp + 196 + 4.
  st16(kDp + DataPackage::kTable196 + IdTable::kCount, 70);
  st16(kDp + DataPackage::kTable196 + IdTable::kKeyedCount, 70);
  st32(kDp + DataPackage::kTable196 + IdTable::kEntries, kRows196 - (kDp + 196 + 4));
  // Keys ascend and are even: row i has the low part 2i + 2, so row 66 has 134. Any odd low part
  // is therefore absent.
  for (uint32_t i = 0; i < 70; ++i) st32(kRows196 + 28 * i, id_of_class(6, 2 * i + 2));
  constexpr uint32_t kArray = 0x3330000, kChunks = 0x3330100, kChunk0 = 0x3340000,
                     kChunk1 = 0x3350000;
  st32(kDp + DataPackage::kRecordArray, kArray);
  st32(kArray + PackageRecordArray::kChunks, kChunks);
  put_words(kChunks, {kChunk0, kChunk1});
  call_this(Package_FindRecord196, kDp, id_of_class(6, 2 * 66 + 2));
  // A chunk holds 64 records of 80 bytes: 66 >> 6 = 1 picks the chunk and 66 & 63 = 2 the slot,
  // 160 bytes in.
  EXPECT_EQ(c.g_eax, kChunk1 + 2 * 80);
  call_this(Package_FindRecord196, kDp, id_of_class(6, 2 * 5 + 2));
  EXPECT_EQ(c.g_eax, kChunk0 + 5 * 80);
  call_this(Package_FindRecord196, kDp, id_of_class(6, 3));
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(DataPackageTest, FindEntry92AnswersTheRowObject) {
  put_table(kDp, DataPackage::kTable92, kEntries, 16, {id_of_class(3, 1), id_of_class(3, 2)});
  // Only row 1 gets an object. The routine returns this stored word, not the address of the row as
  // the typed finders do.
  st32(kEntries + 16 + TableRow::kObject, 0x7777);
  EXPECT_EQ(call_this(Package_FindEntry92, kDp, id_of_class(3, 2)), 4);
  EXPECT_EQ(c.g_eax, 0x7777u);
  call_this(Package_FindEntry92, kDp, id_of_class(3, 9));
  EXPECT_EQ(c.g_eax, 0u);
  st32(kDp + DataPackage::kTable92 + IdTable::kEntries, 0);  // no rows: 0
  call_this(Package_FindEntry92, kDp, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

// Fixture for the routines that depend on a part's state. Row 1 holds a loaded part, while row 0,
// the package itself, and row 2 have no part object.
class PartStateTest : public DataPackageTest {
 protected:
  void SetUp() override {
    DataPackageTest::SetUp();
    // 0x400 is where the package's own data starts, counted from kDp; id 0 must lead there.
    put_part_table(kDp, kRows, 3, 0x400);
    put_part(kRows, 1, kPart1, PackageObject::kLoaded, 0x3600000);
    // The fake reads ready_answer_ at the time of each call, so a test can change the answer
    // between calls without installing the fake again.
    ready_ = &fake(guest_addr::DataPackage_PartPrerequisitesReady, "Ready").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(ready_answer_); });
  }
  FakeGuestFunction* ready_ = nullptr;
  uint8_t ready_answer_ = 1;
};

TEST_F(PartStateTest, EntryStateOfParts) {
  struct Case {
    uint32_t id;
    uint32_t check;
    uint32_t state;   // of part 1
    uint8_t ready;
    uint32_t want;
  };
  const Case cases[] = {
      {0, 1, 3, 0, 3},                  // the package itself
      {kPartKey, 1, 3, 0, 3},           // row 0 by key
      {1, 0, 3, 0, 3},                  // unchecked
      {1, 1, 3, 0, 2},                  // prerequisites missing
      {1, 1, 3, 1, 3},
      {kPartKey + 1, 1, 4, 0, 4},       // other states unchecked
      {2, 1, 3, 1, 0},                  // row without object
      {3, 1, 3, 1, 0},                  // past the count
      {kPartKey + 9, 1, 3, 1, 0},       // absent key
  };
  for (const Case& k : cases) {
    st32(kPart1 + PackageObject::kState, k.state);
    ready_answer_ = k.ready;
    // The upper bytes of the flag are filled with 0xAB to show that only its low byte counts:
    // 0xAB00 must still mean unchecked, so state 3 comes back as 3 even with ready at 0.
    EXPECT_EQ(call_this(Package_GetEntryState84, kDp, k.id, k.check | 0xAB00u), 8);
    EXPECT_EQ(c.g_eax, k.want) << std::hex << k.id << " " << k.check;
  }
  ASSERT_GE(ready_->count(), 1u);
  EXPECT_EQ(ready_->call(0).ecx, kDp);
  EXPECT_EQ(ready_->call(0).args[0], kPart1);
  // The check receives a plain 1, although the test passed 0xAB01.
  EXPECT_EQ(ready_->call(0).args[1], 1u);
}

TEST_F(PartStateTest, PartData) {
  // id 0: the package's own data, unconditionally.
  EXPECT_EQ(call_this(DataPackage_GetPartData, kDp, 0u, 1u), 8);
  EXPECT_EQ(c.g_eax, kDp + 0x400);
  call_this(DataPackage_GetPartData, kDp, 1u, 0u);
  EXPECT_EQ(c.g_eax, 0x3600000u);
  call_this(DataPackage_GetPartData, kDp, kPartKey + 1, 1u);
  EXPECT_EQ(c.g_eax, 0x3600000u);
  // Stays 0 for the rest of the test, so the later unchecked call shows that a zero flag bypasses
  // both this answer and the part's state.
  ready_answer_ = 0;
  call_this(DataPackage_GetPartData, kDp, 1u, 1u);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kPart1 + PackageObject::kState, PackageObject::kReleasing);
  call_this(DataPackage_GetPartData, kDp, 1u, 1u);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(DataPackage_GetPartData, kDp, 1u, 0u);  // not required ready: the block
  EXPECT_EQ(c.g_eax, 0x3600000u);
  call_this(DataPackage_GetPartData, kDp, 2u, 0u);  // no object
  EXPECT_EQ(c.g_eax, 0u);
  call_this(DataPackage_GetPartData, kDp, 0xFFFFu, 0u);  // invalid
  EXPECT_EQ(c.g_eax, 0u);
}

// The companion's slot n: a self-relative word at data + 12 + 4n.
TEST_F(PartStateTest, CompanionSlots) {
  constexpr uint32_t kData = 0x3620000;
  put_part(kRows, 2, kPart2, PackageObject::kLoaded, kData);
  // The companion is reached through this pointer in the package, not by looking up row 2 of the
  // part table.
  st32(kDp + DataPackage::kCompanion, kPart2);
  st32(kData + 12 + 4 * 3, 0x100);
  EXPECT_EQ(call_this(DataPackage_GetCompanionData, kDp), 0);
  EXPECT_EQ(c.g_eax, kData);
  EXPECT_EQ(call_this(DataPackage_CompanionSlot, kDp, 3u), 4);
  // Slot 3's word is at kData + 12 + 12, and the 0x100 stored there counts from that word:
  // 0x3620018 + 0x100 = 0x3620118.
  EXPECT_EQ(c.g_eax, kData + 12 + 12 + 0x100);
  call_this(DataPackage_CompanionSlot, kDp, 2u);  // word 0
  EXPECT_EQ(c.g_eax, 0u);

  // By entry (its u16 +6) and by ID (class 5 selects +196 with 28-byte rows).
  put_table(kDp, DataPackage::kTable196, kEntries, 28, {id_of_class(6, 1)});
  st16(kEntries + TableRow::kSlot, 3);
  EXPECT_EQ(call_this(DataPackage_CompanionSlotByEntry, kDp, kEntries), 4);
  EXPECT_EQ(c.g_eax, kData + 24 + 0x100);
  // The finder is faked so that the ID path depends only on the entry it returns; the entry's slot
  // number 3 then leads to the same address as before.
  fake(guest_addr::PackageData_FindEntry196, "Find196").pops(4).returns(kEntries);
  EXPECT_EQ(call_this(DataPackage_CompanionSlotById, kDp, id_of_class(6, 1)), 4);
  EXPECT_EQ(c.g_eax, kData + 24 + 0x100);
  // With no entry for the ID, the result must be 0 and not a slot read through address 0.
  fake(guest_addr::PackageData_FindEntry196, "Find196").pops(4).returns(0);
  call_this(DataPackage_CompanionSlotById, kDp, id_of_class(6, 1));
  EXPECT_EQ(c.g_eax, 0u);

  // Not loaded, or no companion: nothing.
  st32(kPart2 + PackageObject::kState, PackageObject::kReleasing);
  call_this(DataPackage_GetCompanionData, kDp);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(DataPackage_CompanionSlot, kDp, 3u);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kDp + DataPackage::kCompanion, 0);
  call_this(DataPackage_CompanionSlot, kDp, 3u);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace data_package_test
