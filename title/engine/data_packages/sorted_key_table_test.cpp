/*
 * Checks the sorted table that maps package keys to PackageFile objects, the miss path through the
 * package manager, the slot pool that new objects come from, and the two open calls built on the
 * lookup. Guest memory is filled by hand at fixed addresses, and the functions run against fakes
 * for FindEntry, the node constructor and, where a failure is wanted, the allocator. SetUp writes
 * the manager pointer and the pool sizes, so that a lookup which misses the table can run to its
 * end. A test picks the one key the manager knows through known_key_.
 */
#include <utility>
#include <vector>

#include "title/engine/core/class_registry.h"
#include "title/engine/data_packages/data_package_testing.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"

namespace sorted_key_table_test {

constexpr uint32_t kManager = 0x3100000;
constexpr uint32_t kRecord = 0x3110000;
constexpr uint32_t kFiles = 0x3200000;  // PackageFile objects, 0x100 apart
constexpr uint32_t kDps = 0x3400000;    // their DataPackages, 0x1000 apart
constexpr uint32_t kPairs = 0x3600000;  // a pair block for tables set up by hand
constexpr uint32_t kTable = guest_data::SortedKeyTable;

uint32_t file(uint32_t i) { return kFiles + 0x100 * i; }

class SortedKeyTableTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    st32(guest_data::PackageManager, kManager);
    // Answers kRecord for known_key_ and 0 for every other key. The member is read at call time,
    // so a test can change it between two lookups.
    find_entry_ = &fake(guest_addr::PackageManager_FindEntry, "FindEntry").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.ecx, kManager);
          g.g_eax = k.args[0] == known_key_ ? kRecord : 0;
        });
    node_ctor_ = &fake(guest_addr::Node339abc_ctor, "NodeCtor");
    // Small sizes bring the block boundary close: with three slots to a block, the fourth
    // allocation already needs a second block.
    st32(guest_data::PackageFilePool + PackageFilePool::kStep, 4);
    st32(guest_data::PackageFilePool + PackageFilePool::kPerBlock, 3);
  }
  // A table set up by hand: pairs {key, file(i)}.
  void put_pairs(std::initializer_list<uint32_t> keys, uint32_t block = kPairs) {
    uint32_t i = 0;
    for (uint32_t k : keys) {
      put_words(block + 8 * i, {k, file(i)});
      ++i;
    }
    // The header words are capacity, step, count and block. Capacity equals count, so a table made
    // here is exactly full.
    put_words(kTable, {i, 0, i, block});
  }
  // A loaded PackageFile i with the given key.
  uint32_t loaded(uint32_t i, uint32_t key) {
    // The key goes into the DataPackage, not the PackageFile, so Insert has to follow kDataPackage
    // to reach it. Calling this again with the same i changes the key of an existing file.
    uint32_t dp = kDps + 0x1000 * i;
    st32(file(i) + PackageFile::kDataPackage, dp);
    st32(dp + DataPackage::kKey, key);
    return file(i);
  }
  uint32_t find(uint32_t key) {
    c.call_cdecl(kTestReturn, SortedKeyTable_Find, key);
    return c.g_eax;
  }
  std::vector<std::pair<uint32_t, uint32_t>> table_pairs() const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    uint32_t block = ld32(kTable + KeyedPairArray::kBlock);
    for (uint32_t i = 0; i < ld32(kTable + KeyedPairArray::kCount); ++i) {
      out.emplace_back(ld32(block + 8 * i), ld32(block + 8 * i + 4));
    }
    return out;
  }
  FakeGuestFunction* find_entry_ = nullptr;
  FakeGuestFunction* node_ctor_ = nullptr;
  // No test looks up 0xDEAD, so until this is changed FindEntry finds nothing.
  uint32_t known_key_ = 0xDEAD;
};

TEST_F(SortedKeyTableTest, FindHitsEveryKeyInUnsignedOrder) {
  const uint32_t keys[] = {0x01000001, 0x05000002, 0x05000009, 0x7F000000, 0x80000001, 0xC0000000, 0xFFFFFFFF};
  // Runs the lengths 1 to 7, odd and even, and looks up each key held, first and last included.
  // The last three keys have bit 31 set; compared as signed numbers they would sort below
  // 0x01000001 and the table would be out of order.
  for (uint32_t n = 1; n <= 7; ++n) {
    std::vector<uint32_t> ks(keys, keys + n);
    for (uint32_t i = 0; i < n; ++i) put_words(kPairs + 8 * i, {ks[i], file(i)});
    put_words(kTable, {n, 0, n, kPairs});
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(find(ks[i]), file(i)) << n << " " << i;
  }
  EXPECT_EQ(find_entry_->count(), 0u);
}

// Below every key, between two and above every key: a miss that never reads outside the pairs
// (pairs just outside hold the searched key) and goes to the package manager.
TEST_F(SortedKeyTableTest, FindMissesWithoutLeavingTheTable) {
  // 5 lies below the first key, 0x05000005 between 0x05000002 and 0x05000009, and 0x90000000 above
  // the last key, 0x80000001.
  for (uint32_t key : {0x00000005u, 0x05000005u, 0x90000000u}) {
    put_words(kPairs - 8, {key, 0xBAD});
    put_pairs({0x01000001, 0x05000002, 0x05000009, 0x80000001}, kPairs);
    // Four pairs of 8 bytes end at kPairs + 32. A search that stepped over either end would meet
    // its key there and return 0xBAD instead of 0.
    put_words(kPairs + 32, {key, 0xBAD});
    find_entry_->clear();
    EXPECT_EQ(find(key), 0u);
    ASSERT_EQ(find_entry_->count(), 1u);
    EXPECT_EQ(find_entry_->call(0).args[0], key);
  }
}

TEST_F(SortedKeyTableTest, EmptyTableAlwaysMisses) {
  put_pairs({0x05000002});
  // The old pair still holds the searched key, so a lookup that ignored the count would return
  // file(0).
  st32(kTable + KeyedPairArray::kCount, 0);  // the block stays
  EXPECT_EQ(find(0x05000002), 0u);
  EXPECT_EQ(find_entry_->count(), 1u);
}

// A miss for a key the manager knows makes one PackageFile in the record and returns it again.
TEST_F(SortedKeyTableTest, MissMakesThePackageObjectOnce) {
  known_key_ = 0x05000077;
  // The record carries the key but no object yet, which is what makes the first lookup build one.
  put_words(kRecord, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, known_key_, 0x80000000u});
  uint32_t first = find(known_key_);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(ld32(kRecord + PackageFileRecord::kObject), first);
  EXPECT_EQ(ld32(first), guest_data::PackageFile_vtable);
  EXPECT_EQ(ld32(first + PackageFile::kGeneration), 0xFFFFFFFFu);
  // The table still misses here; the object now comes from the record. LoadMiss called directly
  // takes the same way, and the constructor count of 1 shows that no second object is built.
  EXPECT_EQ(find(known_key_), first);
  c.call_cdecl(kTestReturn, SortedKeyTable_LoadMiss, known_key_);
  EXPECT_EQ(c.g_eax, first);
  EXPECT_EQ(node_ctor_->count(), 1u);
  EXPECT_EQ(ld32(kTable + KeyedPairArray::kCount), 0u);  // not entered
}

// Goes through three failures: the manager has no record, the record exists but the pool gets no
// memory, and there is no manager at all. After the failed allocation the record must still hold
// no object. Without a manager the lookup has to give up before it calls FindEntry.
TEST_F(SortedKeyTableTest, MissWithoutManagerRecordOrPoolIsZero) {
  EXPECT_EQ(find(0x05000077), 0u);  // no record
  known_key_ = 0x05000077;
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(find(0x05000077), 0u);  // no pool slot
  EXPECT_EQ(ld32(kRecord + PackageFileRecord::kObject), 0u);
  st32(guest_data::PackageManager, 0);
  find_entry_->clear();
  EXPECT_EQ(find(0x05000077), 0u);
  EXPECT_EQ(find_entry_->count(), 0u);
}

// The position is the number of smaller keys: equal keys go in front, bit 31 sorts last.
TEST_F(SortedKeyTableTest, InsertKeepsUnsignedOrder) {
  const uint32_t keys[] = {0x05000010, 0x80000001, 0x01000000, 0x05000010, 0xFFFFFFFF, 0x05000008};
  for (uint32_t i = 0; i < 6; ++i) {
    // call_this returns the number of argument bytes the callee popped. Insert takes the file in
    // ecx and nothing on the stack, hence 0.
    EXPECT_EQ(call_this(SortedKeyTable_Insert, loaded(i, keys[i])), 0);
  }
  using P = std::pair<uint32_t, uint32_t>;
  // File 2 goes in front of files 0 and 1. File 3 has one smaller key before it, so it lands at
  // position 1, ahead of file 0 with the equal key. File 4 goes last, and file 5 again has one
  // smaller key and takes position 1.
  EXPECT_EQ(table_pairs(), (std::vector<P>{{0x01000000, file(2)}, {0x05000008, file(5)},
                                           {0x05000010, file(3)}, {0x05000010, file(0)},
                                           {0x80000001, file(1)}, {0xFFFFFFFF, file(4)}}));
  // The test sets no step itself. One growth by 64 pairs covers all six inserts.
  EXPECT_EQ(ld32(kTable + KeyedPairArray::kStep), 64u);
  EXPECT_EQ(ld32(kTable + KeyedPairArray::kCapacity), 64u);
  EXPECT_EQ(find(0x05000008), file(5));
  EXPECT_EQ(find(0xFFFFFFFF), file(4));
  // The pair block came from the test heap, and the test gives it back itself.
  heap_.free(ld32(kTable + KeyedPairArray::kBlock));
}

TEST_F(SortedKeyTableTest, InsertingAPackageTwiceChangesNothing) {
  call_this(SortedKeyTable_Insert, loaded(0, 0x05000010));
  call_this(SortedKeyTable_Insert, loaded(1, 0x05000020));
  loaded(0, 0x05000030);  // its key changed
  // The file is recognised by its address, not its key: a check by key would not find 0x05000030
  // and would add file 0 a second time. The stored key also stays at 0x05000010, so the table does
  // not follow later key changes.
  call_this(SortedKeyTable_Insert, file(0));
  using P = std::pair<uint32_t, uint32_t>;
  EXPECT_EQ(table_pairs(), (std::vector<P>{{0x05000010, file(0)}, {0x05000020, file(1)}}));
  heap_.free(ld32(kTable + KeyedPairArray::kBlock));
}

TEST_F(SortedKeyTableTest, Array8GrowBySteps) {
  struct Case {
    int32_t capacity, step, needed, want;
  };
  // Capacity rises in whole steps until it covers the need: from 8 by 4 to reach 30 takes six
  // steps, giving 32. A need that is already met, or negative, still adds one step, 8 to 12. With
  // a step of zero or less the capacity becomes exactly what is needed.
  const Case cases[] = {{0, 64, 1, 64}, {64, 64, 65, 128}, {8, 4, 30, 32}, {8, 4, 0, 12},
                        {8, 4, -5, 12}, {0, 0, 3, 3}, {4, -2, 9, 9}};
  for (const Case& k : cases) {
    constexpr uint32_t kArray = 0x3700000;
    put_words(kArray, {static_cast<uint32_t>(k.capacity), static_cast<uint32_t>(k.step), 0, 0});
    EXPECT_EQ(call_this(Array8_Grow, kArray, static_cast<uint32_t>(k.needed)), 4);
    EXPECT_EQ(lds32(kArray), k.want) << k.capacity << " " << k.step << " " << k.needed;
    uint32_t data = ld32(kArray + KeyedPairArray::kBlock);
    ASSERT_NE(data, 0u);
    // An element takes 8 bytes, so a capacity of 64 means a block of 512.
    EXPECT_EQ(heap_.size(data), static_cast<uint32_t>(k.want) * 8);
    heap_.free(data);
  }
}

TEST_F(SortedKeyTableTest, PoolHandsOutSlotsFromTheTopOfEachBlock) {
  uint32_t pool = guest_data::PackageFilePool;
  std::vector<uint32_t> got;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(call_this(PackageFilePool_Alloc, pool), 0);
    got.push_back(c.g_eax);
  }
  uint32_t rows = ld32(pool + PackageFilePool::kBlocks);
  uint32_t b0 = ld32(rows + PackageFilePool::kRowBlock);
  uint32_t b1 = ld32(rows + 8 + PackageFilePool::kRowBlock);
  // Three slots take 3 * 46 = 138 bytes: 44 for each slot, then 2 more per slot behind them for
  // the list of free slot numbers.
  EXPECT_EQ(heap_.size(b0), 3u * 46);
  // Slots leave in the order 2, 1, 0, at +88, +44 and +0. The fourth call finds the block used up
  // and starts on slot 2 of a new one.
  EXPECT_EQ(got, (std::vector<uint32_t>{b0 + 88, b0 + 44, b0, b1 + 88}));
  EXPECT_EQ(ld32(pool + PackageFilePool::kBlockCount), 2u);
  EXPECT_EQ(ld32(pool + PackageFilePool::kCapacity), 4u);
  EXPECT_EQ(ld32(rows + PackageFilePool::kRowFree), 0u);
  EXPECT_EQ(ld32(rows + 8 + PackageFilePool::kRowFree), 2u);
  // A slot given back to the first block comes out of it again, from the last block first.
  put_words(rows, {1, b0});
  // Frees slot 1 of the first block by hand: its row now counts one free slot, and the first list
  // entry, at 3 * 44 = 132, names slot 1. The second block still has slots 1 and 0, so those go
  // out before b0 + 44 does.
  st16(b0 + 3 * 44, 1);
  call_this(PackageFilePool_Alloc, pool);
  EXPECT_EQ(c.g_eax, b1 + 44);
  call_this(PackageFilePool_Alloc, pool);
  EXPECT_EQ(c.g_eax, b1);
  call_this(PackageFilePool_Alloc, pool);
  EXPECT_EQ(c.g_eax, b0 + 44);
  heap_.free(b0);
  heap_.free(b1);
  heap_.free(rows);
}

TEST_F(SortedKeyTableTest, PoolLeftAsItWasWhenNoBlockCanBeMade) {
  uint32_t pool = guest_data::PackageFilePool;
  // Capacity 4 with no blocks leaves room for a new row, so the allocation that fails is the one
  // for the block itself. The count must stay 0, or a later call would read a row that was never
  // filled.
  put_words(pool, {4, 4, 0, 0x3700000, 3});
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_this(PackageFilePool_Alloc, pool);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(pool + PackageFilePool::kBlockCount), 0u);
  EXPECT_EQ(ld32(pool + PackageFilePool::kBlocks), 0x3700000u);
}

class OpenTest : public SortedKeyTableTest {
 protected:
  void SetUp() override {
    SortedKeyTableTest::SetUp();
    known_key_ = 0x05000077;
    // The record already has its object, so the lookup inside the open calls returns file(3)
    // without using the pool.
    st32(kRecord + PackageFileRecord::kObject, file(3));
    ensure_ = &fake(guest_addr::PackageFile_Ensure, "Ensure").pops(8).returns(0);
  }
  FakeGuestFunction* ensure_ = nullptr;
};

TEST_F(OpenTest, OpenStartsTheLoad) {
  c.call_cdecl(kTestReturn, PackageFile_Open, known_key_, 1u, 0x55u);
  EXPECT_EQ(c.g_eax, file(3));  // the Ensure answer is not used
  ASSERT_EQ(ensure_->count(), 1u);
  EXPECT_EQ(ensure_->call(0).ecx, file(3));
  EXPECT_EQ(ensure_->call(0).args[0], 1u);
  EXPECT_EQ(ensure_->call(0).args[1], 0x55u);
  // For a key the manager does not know there is no object to load, so the result is 0 and Ensure
  // is not called again.
  c.call_cdecl(kTestReturn, PackageFile_Open, 0x05000078u, 1u, 0x55u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ensure_->count(), 1u);
}

// The flag controls only the load: the object is returned either way. The test passes one argument
// after the key, yet Ensure receives two, both 0 here.
TEST_F(OpenTest, OpenIfEnabledLoadsOnlyWhileEnabled) {
  st8(guest_data::PackageOpenEnabled, 0);
  c.call_cdecl(kTestReturn, PackageFile_OpenIfEnabled, known_key_, 0u);
  EXPECT_EQ(c.g_eax, file(3));
  EXPECT_EQ(ensure_->count(), 0u);
  st8(guest_data::PackageOpenEnabled, 1);
  c.call_cdecl(kTestReturn, PackageFile_OpenIfEnabled, known_key_, 0u);
  EXPECT_EQ(c.g_eax, file(3));
  ASSERT_EQ(ensure_->count(), 1u);
  EXPECT_EQ(ensure_->call(0).args[0], 0u);
  EXPECT_EQ(ensure_->call(0).args[1], 0u);
}

}  // namespace sorted_key_table_test
