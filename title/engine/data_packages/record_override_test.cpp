/*
 * Runs the record-override table on guest memory, from adding entries to mapping records, with
 * fakes for the file, ID and record lookups. SetUp constructs an empty table and gives the fakes
 * fixed answers: file key 0x01000007 finds kFile, typed ID 0x0C000003 becomes 0x8C000003, and that
 * index yields record 0x3400300. Tests add or remove entries, then compare what map answers with
 * these values. The change counter and count show whether a call wrote an entry or returned early.
 */
#include <map>
#include <utility>
#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/record_override.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace record_override_test {

constexpr uint32_t kTable = 0x3100000;
constexpr uint32_t kFile = 0x3200000;  // file key 0x01000007
constexpr uint32_t kDp = 0x3210000;
constexpr uint32_t kRecord = 0x3300000;  // records asked for, 0x100 apart, key at +24

uint32_t record(uint32_t i) { return kRecord + 0x100 * i; }
// Reads the data pointer afresh on each call, because growing the table can move its storage.
uint32_t entry(uint32_t i) {
  return ld32(kTable + KeyedArray16::kData) + RecordOverride::kSize * i;
}

class RecordOverrideTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    c.call_this(kTestReturn, KeyedArray16_ctor, kTable);
    st32(kFile + PackageFile::kDataPackage, kDp);
    fake(guest_addr::SortedKeyTable_Find, "Find").does([](GuestContext& g, const FakeCall& k) {
      // Any other file key answers 0, which leaves the entry without a file and its mapping
      // without a substitute.
      g.g_eax = k.args[0] == 0x01000007 ? kFile : 0;
    });
    // Typed IDs 0x0Cnnnnnn index as 0x8C000000 | n; others are absent.
    fake(guest_addr::DataPackage_FindTypedIndex, "IndexedKey")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) {
          // Both answers are negative as signed values, and a negative ID is not indexed again. A
          // failed lookup, stored as 0xFFFFFFFF, is therefore not repeated either.
          g.g_eax = (k.args[0] >> 24) == 0x0C ? 0x8C000000u | (k.args[0] & 0xFFFF) : 0xFFFFFFFFu;
        });
    // Indexed record n is the record 0x3400000 + 0x100 n.
    find_ = &fake(guest_addr::Package_FindRecord196, "FindRecord")
                 .pops(4)
                 .does([](GuestContext& g, const FakeCall& k) {
                   // Accepts indexed forms such as 0x8C000003, but neither -1, the failed lookup,
                   // nor an ID that is still typed.
                   g.g_eax = static_cast<int32_t>(k.args[0]) < -1
                                 ? 0x3400000 + 0x100 * (k.args[0] & 0xFFFF)
                                 : 0;
                 });
    for (uint32_t i = 0; i < 8; ++i) st32(record(i) + PackageRecord::kKey, 0x500 + i);
  }
  uint32_t map(uint32_t r) {
    EXPECT_EQ(call_this(KeyedArray16_MapRecord, kTable, r), 4);
    return c.g_eax;
  }
  uint32_t count() { return ld32(kTable + KeyedArray16::kCount); }
  FakeGuestFunction* find_;
};

TEST_F(RecordOverrideTest, EntriesSubstituteTheirKeysRecords) {
  EXPECT_EQ(map(record(1)), record(1));  // empty
  EXPECT_EQ(call_this(KeyedArray16_AddUnique, kTable, 0x501u, 0x01000007u, 0x0C000003u), 12);
  EXPECT_EQ(ld32(entry(0) + RecordOverride::kFile), kFile);
  EXPECT_EQ(ld32(entry(0) + RecordOverride::kRecordId), 0x8C000003u);
  EXPECT_EQ(map(record(1)), 0x3400300u);
  EXPECT_EQ(map(record(2)), record(2));
  // A direct record, even 0.
  call_this(KeyedArray16_SetRecord, kTable, 0x502u, 0u);
  // A direct entry's word is answered without a test for 0. For a resolved entry, 0 means no
  // substitute and the record itself is answered.
  EXPECT_EQ(map(record(2)), 0u);
  // By file, with a record the file does not hold: the record itself.
  call_this(KeyedArray16_SetByFile, kTable, 0x503u, kFile, 0x0D000001u);
  EXPECT_EQ(ld32(entry(2) + RecordOverride::kRecordId), 0xFFFFFFFFu);
  EXPECT_EQ(map(record(3)), record(3));
  EXPECT_EQ(count(), 3u);
  EXPECT_EQ(ld32(kTable + KeyedArray16::kChanges), 3u);
}

TEST_F(RecordOverrideTest, TheDefaultEntryAnswersRecordsWithoutAnEntryOfTheirOwn) {
  // MapRecord looks for the default key in entry 0 alone, so it has to be the first one added to
  // the empty table.
  call_this(KeyedArray16_SetRecord, kTable, RecordOverride::kDefaultKey, 0x3500000u);
  call_this(KeyedArray16_SetRecord, kTable, 0x501u, 0x3600000u);
  // The search goes on past the default, so the record's own entry replaces the default's answer.
  EXPECT_EQ(map(record(1)), 0x3600000u);
  EXPECT_EQ(map(record(4)), 0x3500000u);
  // A default whose record is missing leaves the record, and entry 0 is searched too.
  call_this(KeyedArray16_RemoveKey, kTable, RecordOverride::kDefaultKey);
  call_this(KeyedArray16_AddUnique, kTable, RecordOverride::kDefaultKey, 0x01000099u, 0x0C000001u);
  EXPECT_EQ(map(record(4)), record(4));
  // With the default key as its own key, record 5 matches in the ordinary search. File key
  // 0x01000099 finds no file, so the record itself comes back.
  st32(record(5) + PackageRecord::kKey, RecordOverride::kDefaultKey);
  EXPECT_EQ(map(record(5)), record(5));
}

TEST_F(RecordOverrideTest, RewritingRemovingAndGrowing) {
  call_this(KeyedArray16_AddUnique, kTable, 0x501u, 0x01000007u, 0x0C000003u);
  // Same key, different ID: the existing entry is rewritten in place and the count stays at 1.
  call_this(KeyedArray16_AddUnique, kTable, 0x501u, 0x01000007u, 0x0C000004u);
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(map(record(1)), 0x3400400u);
  // The stored ID is the indexed form: the same typed ID writes again.
  call_this(KeyedArray16_AddUnique, kTable, 0x501u, 0x01000007u, 0x0C000004u);
  EXPECT_EQ(ld32(kTable + KeyedArray16::kChanges), 3u);
  call_this(KeyedArray16_SetRecord, kTable, 0x502u, 0x77u);
  call_this(KeyedArray16_SetRecord, kTable, 0x502u, 0x77u);  // same: no change
  EXPECT_EQ(ld32(kTable + KeyedArray16::kChanges), 4u);
  c.g_eax = 0xAABBCC00;
  EXPECT_EQ(call_this(KeyedArray16_RemoveKey, kTable, 0x999u), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_this(KeyedArray16_RemoveKey, kTable, 0x501u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(count(), 1u);
  // Removal moves the later entries down by one, so the entry for 0x502 is now the first.
  EXPECT_EQ(ld32(entry(0) + RecordOverride::kKey), 0x502u);
  // Capacity 16: the sixteenth entry grows the storage to 32.
  for (uint32_t k = 0; k < 14; ++k) call_this(KeyedArray16_SetRecord, kTable, 0x600u + k, k);
  // One entry was left and 14 were added. Growth comes when the new count reaches the capacity,
  // not when it passes it, so 15 still fits in 16 and the next entry grows the table while one
  // slot is free.
  EXPECT_EQ(count(), 15u);
  EXPECT_EQ(ld32(kTable + KeyedArray16::kCapacity), 16u);
  call_this(KeyedArray16_AddUnique, kTable, 0x700u, 0u, 1u);
  EXPECT_EQ(ld32(kTable + KeyedArray16::kCapacity), 32u);
  EXPECT_EQ(heap_.size(ld32(kTable + KeyedArray16::kData)), 32u * 16);
  EXPECT_EQ(call_this(KeyedArray16_FreeData, kTable), 0);
  // FreeData leaves the data word as it was, which is why the old address can still be read here.
  EXPECT_FALSE(heap_.live(ld32(kTable + KeyedArray16::kData)));
}

TEST_F(RecordOverrideTest, ReserveAlwaysGrowsAndBitsAreSet) {
  // The constructor set the step to 16. A minimum of 3 is already covered by 40, yet one step is
  // added: 56. For 100 the capacity goes 72, 88, 104.
  st32(kTable + KeyedArray16::kCapacity, 40);
  EXPECT_EQ(call_this(GrowArray_Reserve, kTable + KeyedArray16::kEntries, 3u), 4);
  EXPECT_EQ(ld32(kTable + KeyedArray16::kCapacity), 56u);
  EXPECT_EQ(call_this(GrowArray_Reserve, kTable + KeyedArray16::kEntries, 100u), 4);
  EXPECT_EQ(ld32(kTable + KeyedArray16::kCapacity), 104u);
  constexpr uint32_t kBits = 0x3700000;
  // Bit 37 is bit 5 of word 1, since 37 = 32 + 5. The next call passes -1 as a signed value, which
  // is ignored, so word 0 stays 0.
  EXPECT_EQ(call_this(BitSet_Set, kBits, 37u), 4);
  call_this(BitSet_Set, kBits, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kBits + 4), 1u << 5);
  EXPECT_EQ(ld32(kBits), 0u);
  // Resolve: the file found by its key, the ID indexed.
  constexpr uint32_t kEntry = 0x3710000;
  put_words(kEntry, {1, 0x01000007, 0, 0x0C000002});
  // The entry is passed as the stack argument and the receiver is not used, so 0 serves for it.
  EXPECT_EQ(call_this(RecordOverride_Resolve, 0u, kEntry), 4);
  EXPECT_EQ(ld32(kEntry + RecordOverride::kFile), kFile);
  EXPECT_EQ(ld32(kEntry + RecordOverride::kRecordId), 0x8C000002u);
}

}  // namespace record_override_test
