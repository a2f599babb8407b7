/*
 * Drives the sound table, file index and request functions against a fake guest heap and compares
 * the guest memory and the calls they leave behind. The fixture lays out a package manager with
 * one package and an empty table list, and replaces the engine calls with recording fakes. Tests
 * first add table references or file records, then call a function and read back registers, list
 * and captured commands. File lookups read the queue's index and not the package, so records must
 * be in place before a rebuild, and the rebuild must come before a lookup that should find them.
 */
#include "title/engine/sound/queue/sound_tables.h"

#include <string>
#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"

namespace sound_tables_test {

constexpr uint32_t kQueue = 0x500000;
constexpr uint32_t kRefs = 0x510000;      // three SoundBankRef objects, 0x100 apart
constexpr uint32_t kRefVtable = 0x518000;
constexpr uint32_t kDestroy = 0x519000;
constexpr uint32_t kManager = 0x520000;   // the package manager
constexpr uint32_t kPackages = 0x521000;  // its array of package pointers
constexpr uint32_t kPackage = 0x522000;   // package 0 (records at +0x1000, strings at +0x3000)
constexpr uint32_t kBlock = 0x530000;

namespace a = guest_addr;

class SoundTablesTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The destroy function sits in slot 1, the slot SoundBanks_Remove calls; it takes one stack
    // argument, hence the 4 bytes popped.
    put_vtable(kRefVtable, {0, kDestroy});
    destroy_ = &fake(kDestroy, "Destroy").pops(4);
    st32(guest_data::PackageManager, kManager);
    put_words(kManager + SoundPackageView::kManagerCount, {1, kPackages});
    st32(kPackages, kPackage);
    st32(kPackage + SoundPackageView::kStrings, kPackage + 0x3000);
    st32(kPackage + SoundPackageView::kRecords, kPackage + 0x1000);
    st32(kPackage + SoundPackageView::kPartWord, 6);
    put_words(guest_data::SoundBankList, {0, 4, 0, 0});
    // The queue passes each name as the format text itself. The test names hold no format
    // directives, so a plain copy gives the same result.
    fake(a::String_FormatInto, "Format").does([](GuestContext&, const FakeCall& k) {
      guest_write_string(k.args[0], guest_string(k.args[1]));
    });
    // The word at +4 of a command is its size in bytes and bounds the copy. Copying during the
    // call keeps the contents whatever later happens to the queue's memory.
    fake(a::SoundQueue_Append, "Append").pops(4).does([this](GuestContext&, const FakeCall& k) {
      std::vector<uint32_t> w;
      for (uint32_t i = 0; i < ld32(k.args[0] + 4); i += 4) w.push_back(ld32(k.args[0] + i));
      records_.push_back(w);
    });
  }
  // Sound-table references in the list: {state, key} each.
  void put_refs(std::initializer_list<std::pair<int32_t, uint32_t>> refs) {
    // Room for four pointers, matching the capacity of 4 set below. It comes from the fake heap
    // because SoundBanks_Load may pass this array to MemRealloc.
    uint32_t data = heap_.alloc(16);
    uint32_t i = 0;
    for (auto [state, key] : refs) {
      uint32_t r = kRefs + 0x100 * i;
      st32(r, kRefVtable);
      // Each table gets its own data address, so an entry address shows which table answered.
      st32(r + SoundBankRef::kData, 0x600000 + 0x10000 * i);
      st32(r + SoundBankRef::kState, static_cast<uint32_t>(state));
      st32(r + SoundBankRef::kKey, key);
      st32(data + 4 * i, r);
      ++i;
    }
    put_words(guest_data::SoundBankList, {4, 4, i, data});
  }
  // A file record of package 0 at index i with the typed ID and names "n<i>a".."n<i>d".
  void put_record(uint32_t i, uint32_t typed_id) {
    // Record i owns string indices 4i to 4i+3, so record 1's third name is index 6. The record
    // count covers every lower index too, so fill indices from 0 without gaps.
    uint32_t r = kPackage + 0x1000 + 60 * i;
    st32(r + SoundFileRecord::kTypedId, typed_id);
    st32(r + SoundFileRecord::kValue4, 0x4000 + i);
    for (uint32_t k = 0; k < 4; ++k) {
      st32(r + 8 + 8 * k, 0x100 * i + k);
      st32(r + 12 + 8 * k, 4 * i + k);
      uint32_t s = kPackage + 0x4000 + 0x20 * (4 * i + k);
      guest_write_string(s, "n" + std::to_string(i) + static_cast<char>('a' + k));
      st32(kPackage + 0x3000 + 4 * (4 * i + k), s);
    }
    st32(kPackage + SoundPackageView::kRecordCount, std::max(ld32(kPackage + SoundPackageView::kRecordCount), i + 1));
  }
  void rebuild() {
    // The result is the number of argument bytes the callee pops, 0 here. The rebuild also posts
    // command 32, which is dropped so that tests count just their own commands.
    EXPECT_EQ(call_this(SoundQueue_RebuildFileIndex, kQueue), 0);
    records_.clear();
  }
  uint32_t list_count() const { return ld32(guest_data::SoundBankList + SoundArray::kCount); }
  uint32_t list_at(uint32_t i) const {
    return ld32(ld32(guest_data::SoundBankList + SoundArray::kData) + 4 * i);
  }
  FakeGuestFunction* destroy_ = nullptr;
  // One inner vector per appended command: word 0 is the command number, word 1 the size in bytes,
  // then the payload.
  std::vector<std::vector<uint32_t>> records_;
};

// Table 0 is in state 1 and is skipped, so table 1 answers whatever its key. ID 0x1A000002 has
// class 0x1A and number 2, giving 0x610000 + 40 + 24 = 0x610040. Class 0x09 gets the default entry
// without a search.
TEST_F(SoundTablesTest, TheFirstReadyTableAnswersEverySoundId) {
  put_refs({{1, 5}, {3, 7}, {3, 1}});
  const struct { uint32_t id, want; } cases[] = {
      {0x1A000002, 0x610000 + 40 + 2 * 12},
      {0x9A0FFFFF, 0x610000 + 40 + 0xFFFFF * 12},  // bit 31 is not part of the class
      {0x09000002, guest_data::SoundDefaultBankEntry},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(icall_std(a::SoundQueue_FindBankEntry, k.id), 4);
    EXPECT_EQ(c.g_eax, k.want) << std::hex << k.id;
  }
  // With no table left in state 3 the search runs off the list and the default entry stands.
  st32(kRefs + 0x100 + SoundBankRef::kState, 1);
  st32(kRefs + 0x200 + SoundBankRef::kState, 0);
  icall_std(a::SoundQueue_FindBankEntry, 0x1A000002u);
  EXPECT_EQ(c.g_eax, guest_data::SoundDefaultBankEntry);
}

TEST_F(SoundTablesTest, RemoveDestroysTheFirstTableWithTheKey) {
  put_refs({{3, 5}, {3, 1}, {3, 1}});
  // These functions are cdecl: the callee pops nothing, so the test takes its arguments off the
  // stack itself.
  c.push(1u);
  c.call(kTestReturn, SoundBanks_Remove);
  c.g_esp += 4;
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(destroy_->count(), 1u);
  EXPECT_EQ(destroy_->call(0).ecx, kRefs + 0x100);
  EXPECT_EQ(destroy_->call(0).args[0], 1u);
  EXPECT_EQ(list_count(), 2u);
  EXPECT_EQ(list_at(0), kRefs);
  // One pointer moved down to close the gap. The second table with key 1 survives, since removal
  // stops at the first match.
  EXPECT_EQ(list_at(1), kRefs + 0x200);
  c.push(9u);
  c.call(kTestReturn, SoundBanks_Remove);
  c.g_esp += 4;
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(list_count(), 2u);
}

TEST_F(SoundTablesTest, LoadAppendsAReferenceAndQueuesIt) {
  put_refs({{3, 1}});
  auto& find = fake(a::PackageManager_FindEntry2, "Find2").pops(4).returns(0x700000);
  // The fake constructor writes nothing, so the vtable, key and zeroed words seen below come from
  // SoundBanks_Load, which sets them after the constructor call.
  auto& ctor = fake(a::Node339abc_ctorName, "Ctor").pops(12);
  auto& queue = fake(a::PackageManager_QueueEntry, "Queue").pops(12).returns(1);
  // Arguments go on the stack right to left: the key first, then the ID.
  c.push(1u);
  c.push(0x0B000042u);
  c.call(kTestReturn, SoundBanks_Load);
  c.g_esp += 8;
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(destroy_->count(), 1u);  // the old key-1 table went first
  EXPECT_EQ(find.call(0).ecx, kManager);
  EXPECT_EQ(find.call(0).args[0], 0x0B000042u);
  ASSERT_EQ(list_count(), 1u);
  uint32_t ref = list_at(0);
  EXPECT_EQ(heap_.size(ref), 44u);
  EXPECT_EQ(ctor.call(0).ecx, ref);
  EXPECT_EQ(std::vector<uint32_t>(ctor.call(0).args, ctor.call(0).args + 3),
            (std::vector<uint32_t>{0x0B000042, 0, 0}));
  EXPECT_EQ(ld32(ref), guest_data::SoundBankRef_vtable);
  EXPECT_EQ(ld32(ref + SoundBankRef::kKey), 1u);
  EXPECT_EQ(ld32(ref + SoundBankRef::kWord36), 0u);
  EXPECT_EQ(ld32(ref + SoundBankRef::kWord40), 0u);
  EXPECT_EQ(queue.call(0).args[0], ref);
  // Growth: capacity 4, then whole steps of 4.
  for (int i = 0; i < 4; ++i) {
    // Key 0 skips the removal step, so these references pile up beside the first one.
    c.push(0u);
    c.push(0x0B000043u);
    c.call(kTestReturn, SoundBanks_Load);
    c.g_esp += 8;
  }
  EXPECT_EQ(list_count(), 5u);
  // The fifth reference needs 5 places where 4 exist, so one growth step of 4 gives 8.
  EXPECT_EQ(ld32(guest_data::SoundBankList + SoundArray::kCapacity), 8u);
  EXPECT_EQ(list_at(0), ref);
  // No package entry: false, nothing appended.
  find.returns(0);
  c.push(0u);
  c.push(0x0B000044u);
  c.call(kTestReturn, SoundBanks_Load);
  c.g_esp += 8;
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(list_count(), 5u);
}

// Setting slot 2 again changes nothing. Moving to slot 3 clears the sent flag and removes the
// table with key 1, so the next bank request loads both again.
TEST_F(SoundTablesTest, ChangingThePackageSlotRemovesTheSlotTable) {
  put_refs({{3, 1}});
  st32(kQueue + SoundQueue::kPackageSlot, 2);
  st32(kQueue + SoundQueue::kDataLoadSent, 1);
  EXPECT_EQ(call_this(SoundQueue_SetPackageSlot, kQueue, 2u), 4);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kDataLoadSent), 1u);
  EXPECT_EQ(destroy_->count(), 0u);
  call_this(SoundQueue_SetPackageSlot, kQueue, 3u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kPackageSlot), 3u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kDataLoadSent), 0u);
  EXPECT_EQ(destroy_->count(), 1u);
  EXPECT_EQ(list_count(), 0u);
}

TEST_F(SoundTablesTest, TheIndexHoldsTheFileRecordsAndGrowsInSteps) {
  for (uint32_t i = 0; i < 17; ++i) put_record(i, 0x21000000 | (0xE000 + i));
  put_record(17, 0x1A000001);  // not a file record
  put_record(18, 0xA1000005);  // bit 31 is not part of the class
  EXPECT_EQ(call_this(SoundQueue_RebuildFileIndex, kQueue), 0);
  const uint32_t index = kQueue + SoundQueue::kFileIndex;
  EXPECT_EQ(ld32(index + SoundArray::kCount), 18u);
  // Growth happens when count + 1 reaches the capacity, one place early: 0 becomes 16 at the first
  // record and 16 becomes 32 at the sixteenth.
  EXPECT_EQ(ld32(index + SoundArray::kCapacity), 32u);
  EXPECT_EQ(ld32(index + SoundArray::kGrowth), 16u);
  uint32_t data = ld32(index + SoundArray::kData);
  // Index entry 17 is package record 18, because record 17 has another class and was passed over.
  EXPECT_EQ(ld32(data + 8 * 17), kPackage + 0x1000 + 60 * 18);
  EXPECT_EQ(ld32(data + 8 * 17 + 4), kPackage);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0][0], 32u);
  EXPECT_EQ(records_[0][1], 428u);
  // The package's part word 6, plus 1.
  EXPECT_EQ(records_[0][2], 7u);
  EXPECT_EQ(guest_string(kQueue + SoundQueue::kScratch + CmdPartFiles::kTemplate), "n0a");
  // A rebuild frees the old array and starts again.
  rebuild();
  EXPECT_FALSE(heap_.live(data));
  EXPECT_EQ(ld32(index + SoundArray::kCount), 18u);
}

TEST_F(SoundTablesTest, AFileBlockIsFilledFromTheRecordOrLeftAlone) {
  put_record(0, 0x21000000 | 0xC000);
  put_record(1, 0x21000000 | 0x2D000);
  st32(kPackage + 0x3000 + 4 * 6, 0);  // record 1's third name has no string
  guest_write_string(guest_data::TextEmpty, "");
  rebuild();
  // The fill pattern exposes bytes the function does not write.
  guest_fill(kBlock, 0xAB, 416);
  // The number carries the slot in bits 16 and up: 0x2D000 becomes the typed ID 0x2102D000, which
  // is record 1.
  EXPECT_EQ(call_this(SoundQueue_FindFileBlock, kQueue, kBlock, 0x2D000u, 0u), 12);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kBlock + 32), 0x4001u);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(ld32(kBlock + 4 * k), 0x100u + k);
    EXPECT_EQ(ld32(kBlock + 16 + 4 * k), 0u);
  }
  EXPECT_EQ(guest_string(kBlock + 36), "n1a");
  EXPECT_EQ(guest_string(kBlock + 36 + 94), "n1b");
  EXPECT_EQ(guest_string(kBlock + 36 + 188), "");
  EXPECT_EQ(guest_string(kBlock + 36 + 282), "n1d");
  EXPECT_EQ(ld16(kBlock + 412), 1u);
  // The built mark is a 16-bit store, so the two bytes after it keep the pattern.
  EXPECT_EQ(ld16(kBlock + 414), 0xABABu);
  guest_fill(kBlock, 0xAB, 416);
  // 0xD000 is the same file number without slot 2, so it does not match record 1 and the block
  // stays as filled.
  call_this(SoundQueue_FindFileBlock, kQueue, kBlock, 0xD000u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kBlock), 0xABABABABu);
}

TEST_F(SoundTablesTest, StreamsNeedAStreamIdAndAnIndexedRecord) {
  put_record(0, 0x21000000 | 0xF123);
  rebuild();
  // The name block is a guest local that ends with its scope in SoundQueue_PlayStream, so its
  // contents are examined during the call.
  auto& cmd6 = fake(a::SoundQueue_PostCmd6, "Cmd6").pops(28).does(
      [](GuestContext&, const FakeCall& k) { EXPECT_EQ(guest_string(k.args[5] + 36), "n0a"); });
  EXPECT_EQ(call_this(SoundQueue_PlayStream, kQueue, 0x1B456123u, 1u, 2u, 0x1FFu, 0x80u), 20);
  ASSERT_EQ(cmd6.count(), 1u);
  // ID 0x1B456123 splits into file number 0xF000 | 0x123 and the middle bits 0x456. The byte
  // arguments are sign-extended: 0x1FF is cut to 0xFF and arrives as -1, and 0x80 arrives as
  // 0xFFFFFF80.
  EXPECT_EQ(std::vector<uint32_t>(cmd6.call(0).args, cmd6.call(0).args + 5),
            (std::vector<uint32_t>{0xF123, 0x456, 1, 2, 0xFFFFFFFF}));
  EXPECT_EQ(cmd6.call(0).args[6], 0xFFFFFF80u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kStreamId), 0x1B456123u);
  EXPECT_EQ(ld8(kQueue + SoundQueue::kStreamFlag), 0x80u);
  // No record: nothing sent, the current stream stays.
  call_this(SoundQueue_PlayStream, kQueue, 0x1B000124u, 1u, 2u, 3u, 4u);
  EXPECT_EQ(cmd6.count(), 1u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kStreamId), 0x1B456123u);
  // Bits 21..23 all set, or another class: refused and recorded.
  for (uint32_t id : {0x1BE00123u, 0x1A000123u}) {
    call_this(SoundQueue_PlayStream, kQueue, id, 1u, 2u, 3u, 4u);
    EXPECT_EQ(ld32(guest_data::LastRefusedStreamId), id);
  }
  EXPECT_EQ(cmd6.count(), 1u);
}

TEST_F(SoundTablesTest, BankRequestSendsTheDataFilesOncePerSlotThenTheBank) {
  // For slot 2 the request looks up 0xC000, which carries no slot, then 0x2D000, and for bank
  // 0x045 the number 0x2E045.
  put_record(0, 0x21000000 | 0xC000);
  put_record(1, 0x21000000 | 0x2D000);
  put_record(2, 0x21000000 | 0x2E045);
  rebuild();
  st32(kQueue + SoundQueue::kPackageSlot, 2);
  put_refs({{3, 1}});  // the slot's table is there
  EXPECT_EQ(call_this(SoundQueue_RequestBank, kQueue, 0x1AE00045u), 4);
  ASSERT_EQ(records_.size(), 2u);
  EXPECT_EQ(records_[0][0], 2u);
  EXPECT_EQ(records_[0][1], 840u);
  EXPECT_EQ(records_[0][2 + 8], 0x4000u);           // first block +32
  // The second block starts at 8 + 416 = 424, after the command's two header words and the first
  // block.
  EXPECT_EQ(records_[0][(424 + 32) / 4], 0x4001u);  // second block +32
  EXPECT_EQ(records_[1][0], 3u);
  EXPECT_EQ(records_[1][1], 428u);
  // The bank command carries the low 24 bits of the ID, without the class byte.
  EXPECT_EQ(records_[1][2], 0xE00045u);
  EXPECT_EQ(records_[1][(12 + 32) / 4], 0x4002u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kDataLoadSent), 1u);
  records_.clear();
  call_this(SoundQueue_RequestBank, kQueue, 0x1AE00045u);
  // The sent flag is now set, so the data load is left out and the bank command goes alone.
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0][0], 3u);
  // An ID that is no bank, or a bank without a record: nothing sent, recorded.
  records_.clear();
  for (uint32_t id : {0x1A000045u, 0x1AE00046u}) {
    call_this(SoundQueue_RequestBank, kQueue, id);
    EXPECT_EQ(ld32(guest_data::LastUnsentBankId), id);
  }
  EXPECT_TRUE(records_.empty());
}

TEST_F(SoundTablesTest, BankRequestLoadsTheSlotTableWhenNoneIsThere) {
  // The second data file has no record here. The first one alone decides whether the load is sent;
  // the second block then stays zero-filled.
  put_record(0, 0x21000000 | 0xC000);
  rebuild();
  st32(kQueue + SoundQueue::kPackageSlot, 2);
  put_refs({{3, 5}});
  // The first word of the entry found is the ID handed on to SoundBanks_Load.
  st32(0x700000, 0x0B000099);
  auto& find = fake(a::PackageManager_FindEntry, "Find").pops(4).returns(0x700000);
  fake(a::PackageManager_FindEntry2, "Find2").pops(4).returns(0x700000);
  fake(a::Node339abc_ctorName, "Ctor").pops(12);
  fake(a::PackageManager_QueueEntry, "Queue").pops(12).returns(1);
  call_this(SoundQueue_RequestBank, kQueue, 0x1A000001u);
  // 0x2100B000 with slot 2 shifted to bit 16.
  EXPECT_EQ(find.call(0).args[0], 0x2102B000u);
  ASSERT_EQ(list_count(), 2u);
  EXPECT_EQ(ld32(list_at(1) + SoundBankRef::kKey), 1u);
  // With the table there, no further lookup.
  call_this(SoundQueue_RequestBank, kQueue, 0x1A000001u);
  // The request looks for the key alone and ignores the state, so a table still waiting to load
  // also prevents a second lookup.
  EXPECT_EQ(find.count(), 1u);
}

TEST_F(SoundTablesTest, WithoutTheFirstDataFileTheLoadIsNotSent) {
  // A table with key 1 is present, so the request makes no package manager calls and needs no
  // fakes for them.
  put_refs({{3, 1}});
  rebuild();
  call_this(SoundQueue_RequestBank, kQueue, 0x1A000001u);
  EXPECT_TRUE(records_.empty());
  // The flag stays 0, which lets a later request try the data load again.
  EXPECT_EQ(ld32(kQueue + SoundQueue::kDataLoadSent), 0u);
}

}  // namespace sound_tables_test
