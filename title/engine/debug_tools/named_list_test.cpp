/*
 * Runs the guest routines of the entry pool, the growable array and the named lists against a fake
 * heap, then reads their results back from guest memory. Each test starts with two empty pools:
 * one it passes to the pool routines itself, and the global one from which the list routines take
 * their entries. Name handling and virtual deletes go to fakes, so the tests judge them by
 * recorded calls, while links, counts and indices are read from memory. The value that comes back
 * from calling a routine is the number of argument bytes it pops, which is why many calls are
 * compared with 0, 4 or 8.
 */
#include "title/engine/debug_tools/named_list.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"

namespace named_list_test {

constexpr uint32_t kPool = 0x500000;   // an EntryPool of the test
constexpr uint32_t kArray = 0x500100;  // a GrowArray16
constexpr uint32_t kSource = 0x500200;
constexpr uint32_t kList = 0x500300;   // a NamedList
constexpr uint32_t kName = 0x500400;   // the RefString handed to the add routines
constexpr uint32_t kChildDelete = 0x600000;  // slot 0 of the fake child and panel vtable
constexpr uint32_t kFakeVtable = 0x600100;
// Several expectations spell out numbers that follow from 4 blocks, such as the top block at 3 *
// 24 and the index array at 96, so a change here means changing those too.
constexpr uint32_t kBlocks = 4;

class NamedListTest : public FakeTitleHeapTest {
 protected:
  // The base class goes first because the fakes and pools set here build on its state. Each fake's
  // pops value must match its one stack argument of 4 bytes; RefString_Release takes none.
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    set_pool(kPool, kBlocks, 4);
    // The add routines take no pool argument and draw on this global pool, so it needs a block
    // count and a growth step before any entry is added.
    set_pool(guest_data::NamedListNodePool, kBlocks, 4);
    assign_ = &fake(guest_addr::RefString_Assign, "Assign").pops(4);
    release_ = &fake(guest_addr::RefString_Release, "Release");
    delete_ = &fake(kChildDelete, "Delete").pops(4);
    put_vtable(kFakeVtable, {kChildDelete});
  }
  // The words follow the EntryPool layout: capacity, growth, chunk count, chunk array, blocks per
  // chunk. Zero capacity and no array make the first allocation grow the record array as well as
  // add a chunk.
  void set_pool(uint32_t pool, uint32_t blocks, uint32_t growth) {
    put_words(pool, {0, growth, 0, 0, blocks});
  }
  uint32_t alloc(uint32_t pool) {
    c.g_ecx = pool;
    call_this(EntryPool_Alloc, pool);
    return c.g_eax;
  }
  // Goes through the pool's current array pointer on each call, so it stays right after the array
  // is reallocated. The index is a position, which changes for later chunks when an earlier one is
  // removed.
  uint32_t record(uint32_t pool, uint32_t i, uint32_t field) {
    return ld32(ld32(pool + EntryPool::kChunks) + i * EntryPool::kRecordSize + field);
  }
  // Entries of a list, head to tail.
  std::vector<uint32_t> entries(uint32_t list) {
    std::vector<uint32_t> out;
    // The head is the first word of the entry list. Unlike the remove routines, this walk also
    // returns entries whose item is 0.
    for (uint32_t e = ld32(list + NamedList::kEntries); e != 0; e = ld32(e + NamedEntry::kNext)) {
      out.push_back(e);
    }
    return out;
  }
  // NamedList_AddExisting does not return its entry in a defined way, so the new entry is read
  // from the list's tail.
  uint32_t add_leaf(uint32_t list, uint32_t value) {
    call_this(NamedList_AddExisting, list, kName, value);
    return ld32(list + NamedList::kEntries + List::kTail);
  }
  FakeGuestFunction* assign_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* delete_ = nullptr;
};

// --- the entry pool -----------------------------------------------------------------------

TEST_F(NamedListTest, FirstAllocationMakesAChunkAndHandsOutItsBlocksTopDown) {
  uint32_t first = alloc(kPool);
  ASSERT_EQ(alloc_->count(), 1u);
  EXPECT_EQ(alloc_->call(0).args[0], kBlocks * 26);  // 4 blocks of 24 bytes and 4 indices
  ASSERT_EQ(realloc_->count(), 1u);
  EXPECT_EQ(realloc_->call(0).args[1], 4u * 8);  // capacity 0 grew by the step of 4 records
  EXPECT_EQ(ld32(kPool + EntryPool::kCapacity), 4u);
  EXPECT_EQ(ld32(kPool + EntryPool::kChunkCount), 1u);
  uint32_t data = record(kPool, 0, EntryPool::kRecordData);
  // A new chunk gives out block 3 directly and records 3 free, without ever writing index 3 to the
  // stack.
  EXPECT_EQ(first, data + 3 * 24);
  EXPECT_EQ(record(kPool, 0, EntryPool::kRecordFree), 3u);
  // The indices start behind the blocks at 4 * 24 = 96. With index k in position k, the next
  // allocation lowers the free count to 2, reads index 2 and returns data + 48.
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ld16(data + 96 + 2 * k), k);
  EXPECT_EQ(alloc(kPool), data + 2 * 24);
  EXPECT_EQ(alloc(kPool), data + 1 * 24);
  EXPECT_EQ(alloc(kPool), data);
  EXPECT_EQ(alloc_->count(), 1u);
  // The fifth block needs a second chunk; the record array still has room.
  uint32_t fifth = alloc(kPool);
  EXPECT_EQ(alloc_->count(), 2u);
  EXPECT_EQ(realloc_->count(), 1u);
  EXPECT_EQ(ld32(kPool + EntryPool::kChunkCount), 2u);
  EXPECT_EQ(fifth, record(kPool, 1, EntryPool::kRecordData) + 3 * 24);
}

TEST_F(NamedListTest, FreedBlockIsTheNextHandedOut) {
  uint32_t a = alloc(kPool);
  uint32_t b = alloc(kPool);
  // Blocks 3 and 2 are out, so 2 are free. Freeing a writes index 3 at stack position 2 and raises
  // the count to 3, and the next allocation pops it again. Holding b keeps the count below 4, at
  // which the chunk itself would be freed.
  EXPECT_EQ(call_this(EntryPool_Free, kPool, a), 4);
  EXPECT_EQ(record(kPool, 0, EntryPool::kRecordFree), 3u);
  EXPECT_EQ(alloc(kPool), a);
  EXPECT_NE(a, b);
}

TEST_F(NamedListTest, WhollyFreeChunkIsFreedAndTheRecordsMoveDown) {
  std::vector<uint32_t> first;
  for (uint32_t i = 0; i < kBlocks; ++i) first.push_back(alloc(kPool));
  // The fifth block comes from a second chunk and stays in use, so that chunk outlives the first
  // and its record has to move from position 1 to 0.
  uint32_t second = alloc(kPool);
  uint32_t data0 = record(kPool, 0, EntryPool::kRecordData);
  uint32_t data1 = record(kPool, 1, EntryPool::kRecordData);
  for (uint32_t block : first) call_this(EntryPool_Free, kPool, block);
  ASSERT_EQ(free_->count(), 1u);
  EXPECT_EQ(free_->call(0).args[0], data0);
  EXPECT_EQ(ld32(kPool + EntryPool::kChunkCount), 1u);
  EXPECT_EQ(record(kPool, 0, EntryPool::kRecordData), data1);
  EXPECT_EQ(record(kPool, 0, EntryPool::kRecordFree), 3u);
  EXPECT_EQ(second, data1 + 3 * 24);
}

TEST_F(NamedListTest, BlockOfNoChunkChangesNothing) {
  alloc(kPool);
  uint32_t before = record(kPool, 0, EntryPool::kRecordFree);
  EXPECT_EQ(call_this(EntryPool_Free, kPool, 0x700000u), 4);
  EXPECT_EQ(record(kPool, 0, EntryPool::kRecordFree), before);
  EXPECT_EQ(free_->count(), 0u);
}

TEST_F(NamedListTest, FailedChunkAllocationAnswersZeroAndAddsNoChunk) {
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(alloc(kPool), 0u);
  EXPECT_EQ(ld32(kPool + EntryPool::kChunkCount), 0u);
}

TEST_F(NamedListTest, DestroyFreesEveryChunkThenTheRecords) {
  for (uint32_t i = 0; i < kBlocks + 1; ++i) alloc(kPool);
  // Addresses are collected beforehand because the records are freed too. They must go last, since
  // the routine reads each chunk's data pointer from them.
  uint32_t records = ld32(kPool + EntryPool::kChunks);
  uint32_t data0 = record(kPool, 0, EntryPool::kRecordData);
  uint32_t data1 = record(kPool, 1, EntryPool::kRecordData);
  EXPECT_EQ(call_this(EntryPool_Destroy, kPool), 0);
  ASSERT_EQ(free_->count(), 3u);
  EXPECT_EQ(free_->call(0).args[0], data0);
  EXPECT_EQ(free_->call(1).args[0], data1);
  EXPECT_EQ(free_->call(2).args[0], records);
}

// --- the growable array -----------------------------------------------------------------------

TEST_F(NamedListTest, GrowArraySetAtGrowsByWholeSteps) {
  struct Case {
    uint32_t capacity, count, index;
    uint32_t new_capacity, new_count;
    bool grows;
  };
  const Case cases[] = {
      {0, 0, 0, 4, 1, true},     // the first element
      {4, 1, 9, 12, 10, true},   // 4 + 4 = 8 cannot hold index 9: 12; the gap is left as it is
      {4, 2, 3, 4, 4, false},    // inside the storage, past the count
      {4, 4, 1, 4, 4, false},    // below the count: the count stays
  };
  put_words(kSource, {0x11111111, 0x22222222, 0x33333333, 0x44444444});
  for (const Case& k : cases) {
    // Clears the calls of the previous case, so the count below covers this case alone.
    realloc_->clear();
    uint32_t data = k.capacity ? heap_.alloc(k.capacity * 16) : 0;
    put_words(kArray, {k.capacity, 4, k.count, data});
    EXPECT_EQ(call_this(GrowArray16_SetAt, kArray, k.index, kSource), 8);
    EXPECT_EQ(realloc_->count(), k.grows ? 1u : 0u) << k.index;
    if (k.grows) {
      EXPECT_EQ(realloc_->call(0).args[1], k.new_capacity * 16) << k.index;
    }
    EXPECT_EQ(ld32(kArray + GrowArray16::kCapacity), k.new_capacity) << k.index;
    EXPECT_EQ(ld32(kArray + GrowArray16::kCount), k.new_count) << k.index;
    // The data pointer is read after the call because growing may have moved the storage. The
    // first and last words stand for the whole 16-byte copy.
    uint32_t at = ld32(kArray + GrowArray16::kData) + k.index * 16;
    EXPECT_EQ(ld32(at), 0x11111111u);
    EXPECT_EQ(ld32(at + 12), 0x44444444u);
  }
}

// --- named lists ------------------------------------------------------------------------------

TEST_F(NamedListTest, ConstructorMakesAnEmptyRootList) {
  // A non-zero fill makes any field the constructor fails to set show up in the checks below.
  guest_fill(kList, 0xEE, NamedList::kSize);
  EXPECT_EQ(call_this(NamedList_ctor, kList), 0);
  EXPECT_EQ(c.g_eax, kList);
  EXPECT_EQ(ld32(kList), guest_data::NamedList_vtable);
  EXPECT_EQ(ld8(kList + NamedList::kRootFlag), 1u);
  for (uint32_t off : {NamedList::kEntries, NamedList::kEntries + List::kTail,
                       NamedList::kMenuOwner, NamedList::kPanel}) {
    EXPECT_EQ(ld32(kList + off), 0u) << off;
  }
  for (uint32_t off : {NamedList::kHasCloseButton, NamedList::kHasPinButton, NamedList::kPinned}) {
    EXPECT_EQ(ld8(kList + off), 0u) << off;
  }
}

TEST_F(NamedListTest, AddAppendsAnEntryWithAnEmptyChildList) {
  call_this(NamedList_ctor, kList);
  uint32_t leaf = add_leaf(kList, 5);
  EXPECT_EQ(call_this(NamedList_AddExisting, kList, kName, 6u), 8);
  // Unlinks the entry with value 6, so the next one added must follow the leaf directly. Its name
  // assignment still counts towards the three expected below.
  call_this(NamedList_RemoveNth, kList, 1u);
  EXPECT_EQ(call_this(NamedList_Add, kList, kName, 0x77u), 8);
  uint32_t child = c.g_eax;
  ASSERT_NE(child, 0u);
  std::vector<uint32_t> es = entries(kList);
  ASSERT_EQ(es.size(), 2u);
  EXPECT_EQ(es[0], leaf);
  uint32_t e = es[1];
  // An entry is its own item; the remove routines skip entries whose item is 0.
  EXPECT_EQ(ld32(e + NamedEntry::kItem), e);
  EXPECT_EQ(ld32(e + NamedEntry::kValue), 0x77u);
  EXPECT_EQ(ld32(e + NamedEntry::kChild), child);
  EXPECT_EQ(ld32(leaf + NamedEntry::kChild), 0u);
  EXPECT_EQ(ld32(leaf + NamedEntry::kValue), 5u);
  EXPECT_EQ(heap_.size(child), NamedList::kSize);
  EXPECT_EQ(ld32(child), guest_data::NamedList_vtable);
  // The child is initialised like a root list with flag 1, and NamedList_Add then clears the flag.
  EXPECT_EQ(ld8(child + NamedList::kRootFlag), 0u);
  EXPECT_EQ(ld32(child + NamedList::kEntries), 0u);
  // The name is assigned into the entry's cleared name field.
  ASSERT_EQ(assign_->count(), 3u);
  EXPECT_EQ(assign_->call(2).ecx, e + NamedEntry::kName);
  EXPECT_EQ(assign_->call(2).args[0], kName);
}

TEST_F(NamedListTest, AddWithoutMemoryForTheChildAddsALeafAndAnswersZero) {
  call_this(NamedList_ctor, kList);
  alloc_->does([this](GuestContext& g, const FakeCall& k) {
    // Only the 28-byte child request fails. The pool's chunk of 4 * 26 = 104 bytes is still
    // granted, so the entry itself exists.
    g.g_eax = k.args[0] == NamedList::kSize ? 0 : heap_.alloc(k.args[0]);
  });
  call_this(NamedList_Add, kList, kName, 3u);
  EXPECT_EQ(c.g_eax, 0u);
  std::vector<uint32_t> es = entries(kList);
  ASSERT_EQ(es.size(), 1u);
  EXPECT_EQ(ld32(es[0] + NamedEntry::kChild), 0u);
}

TEST_F(NamedListTest, RemoveNthCountsOnlyEntriesWithAnItem) {
  call_this(NamedList_ctor, kList);
  uint32_t a = add_leaf(kList, 1);
  uint32_t b = add_leaf(kList, 2);
  uint32_t d = add_leaf(kList, 3);
  st32(a + NamedEntry::kItem, 0);  // not counted
  // With a skipped, b is number 0 and d is number 1, so d is unlinked. Asking for number 1 again
  // then finds only b and answers 0.
  EXPECT_EQ(call_this(NamedList_RemoveNth, kList, 1u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(entries(kList), (std::vector<uint32_t>{a, b}));
  EXPECT_EQ(release_->count(), 0u);  // unlinked, not freed
  EXPECT_EQ(ld32(d + NamedEntry::kValue), 3u);
  call_this(NamedList_RemoveNth, kList, 1u);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(NamedListTest, RemoveByValueSearchesSubtreesOnlyWhenRecursive) {
  call_this(NamedList_ctor, kList);
  call_this(NamedList_Add, kList, kName, 1u);
  uint32_t child = c.g_eax;
  // The value 9 sits both below the first entry and at the top level after it. A recursive search
  // would reach this deep one first, so the first call shows that the flag is honoured.
  uint32_t deep = add_leaf(child, 9);
  uint32_t top = add_leaf(kList, 9);
  // Not recursive: the top-level entry with 9 is the one removed.
  EXPECT_EQ(call_this(NamedList_RemoveByValue, kList, 9u, 0u), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(entries(kList).size(), 1u);
  EXPECT_EQ(entries(child), (std::vector<uint32_t>{deep}));
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).ecx, top + NamedEntry::kName);
  // Not recursive again: nothing at the top level.
  call_this(NamedList_RemoveByValue, kList, 9u, 0u);
  EXPECT_EQ(c.al(), 0u);
  // Recursive: found in the child's subtree.
  call_this(NamedList_RemoveByValue, kList, 9u, 1u);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(entries(child).empty());
}

TEST_F(NamedListTest, RemoveByValueDeletesTheChildOfTheRemovedEntry) {
  call_this(NamedList_ctor, kList);
  uint32_t e = add_leaf(kList, 4);
  put_object(0x500500, kFakeVtable);
  // Swaps the leaf's empty child for a fake object, so that the delete through virtual slot 0 is
  // recorded.
  st32(e + NamedEntry::kChild, 0x500500);
  call_this(NamedList_RemoveByValue, kList, 4u, 0u);
  ASSERT_EQ(delete_->count(), 1u);
  EXPECT_EQ(delete_->call(0).ecx, 0x500500u);
  EXPECT_EQ(delete_->call(0).args[0], 1u);
}

TEST_F(NamedListTest, ClearFreesEveryEntryHeadFirst) {
  call_this(NamedList_ctor, kList);
  uint32_t a = add_leaf(kList, 1);
  uint32_t b = add_leaf(kList, 2);
  EXPECT_EQ(call_this(NamedList_Clear, kList), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(entries(kList).empty());
  ASSERT_EQ(release_->count(), 2u);
  EXPECT_EQ(release_->call(0).ecx, a + NamedEntry::kName);
  EXPECT_EQ(release_->call(1).ecx, b + NamedEntry::kName);
  // Both blocks went back: the pool's one chunk was freed.
  EXPECT_EQ(ld32(guest_data::NamedListNodePool + EntryPool::kChunkCount), 0u);
}

TEST_F(NamedListTest, DestructorFreesEntriesAndDeletesThePanel) {
  call_this(NamedList_ctor, kList);
  uint32_t a = add_leaf(kList, 1);
  add_leaf(kList, 2);
  put_object(0x500600, kFakeVtable);
  st32(kList + NamedList::kPanel, 0x500600);
  // Wipes the table pointer so the check below proves that the destructor stores it again.
  st32(kList, 0);
  EXPECT_EQ(call_this(NamedList_dtor, kList), 0);
  EXPECT_EQ(ld32(kList), guest_data::NamedList_vtable);
  EXPECT_EQ(release_->count(), 2u);
  ASSERT_EQ(delete_->count(), 1u);
  EXPECT_EQ(delete_->call(0).ecx, 0x500600u);
  EXPECT_EQ(delete_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kList + NamedList::kPanel), 0u);
  // Only the address is compared: the entry's chunk has already been freed, so the list must not
  // be walked here.
  EXPECT_EQ(ld32(kList + NamedList::kEntries), a);  // the links are left as they were
  EXPECT_EQ(ld32(guest_data::NamedListNodePool + EntryPool::kChunkCount), 0u);
}

TEST_F(NamedListTest, DeletingDestructor) {
  expect_deleting_dtor(
      NamedList_DeletingDtor, guest_addr::MemFree,
      [this] {
        // The list has to be a heap block of its own, because the deleting destructor frees it
        // when bit 0 of the flags is set.
        uint32_t list = heap_.alloc(NamedList::kSize);
        c.g_ecx = list;
        call_this(NamedList_ctor, list);
        st32(list, 0);  // the destructor stores the list's table again
        return list;
      },
      [this](uint32_t self, uint32_t flags) {
        if ((flags & 1) == 0) { EXPECT_EQ(ld32(self), guest_data::NamedList_vtable); }  // freed: the heap's fill
        // The list has no entries, so no name may be released.
        EXPECT_EQ(release_->count(), 0u);
      });
}

}  // namespace named_list_test
