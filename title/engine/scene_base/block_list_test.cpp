/*
 * Drives the block list's append, ageing and release against a fake title heap, so that block
 * sizes, live allocations and failed requests can be checked. Each test starts from an owner
 * without blocks, appends from one shared source buffer and reads the owner and block fields back.
 * Ageing is counted in passes, and an append to a block starts its count again.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/scene_base/block_list.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"

namespace block_list_test {

constexpr uint32_t kOwner = 0x500000;
constexpr uint32_t kRecord = 0x510000;

class BlockListTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    alloc_->does([this](GuestContext& g, const FakeCall& k) {
      // Each block request must carry the allocation flags from DataBlock.
      EXPECT_EQ(k.args[1], 3u) << "block flags";
      g.g_eax = heap_.alloc(k.args[0]);
    });
    // In field order: capacity, step, count, blocks. The step has to be above 0 for the growth
    // loop in append to reach the needed count.
    put_words(kOwner + BlockList::kCapacity, {0, 4, 0, 0});
    // 2100 words are 8400 bytes, more than the largest append here, and each word differs.
    for (uint32_t k = 0; k < 2100; ++k) st32(kRecord + 4 * k, 0xC0000000u + k);
  }
  void append(uint32_t size) { EXPECT_EQ(call_this(BlockList_Append, kOwner, kRecord, size), 8); }
  void age() { EXPECT_EQ(call_this(BlockList_Age, kOwner), 0); }
  uint32_t count() const { return ld32(kOwner + BlockList::kCount); }
  // Reads the slot afresh on each call, so it gives 0 once ageing has freed that block.
  uint32_t block(uint32_t i) const { return ld32(ld32(kOwner + BlockList::kBlocks) + 4 * i); }
};

TEST_F(BlockListTest, AppendPacksRecordsIntoABlock) {
  st8(guest_data::BlockListAppended, 0);
  append(16);
  append(20);
  EXPECT_EQ(ld8(guest_data::BlockListAppended), 1u);
  ASSERT_EQ(count(), 1u);
  uint32_t b = block(0);
  EXPECT_EQ(heap_.size(b), 8192u);
  EXPECT_EQ(ld32(b + DataBlock::kUsed), 36u);
  EXPECT_EQ(lds32(b + DataBlock::kAge), 32);
  EXPECT_EQ(ld32(b + 16), 0xC0000000u);
  // The data starts at byte 16 of the block, and the first record takes 16 bytes more.
  EXPECT_EQ(ld32(b + 16 + 16), 0xC0000000u) << "the second record behind the first";
  EXPECT_EQ(ld32(kOwner + BlockList::kCapacity), 4u);
}

TEST_F(BlockListTest, ARecordThatFillsTheRoomExactlyGoesToAnotherBlock) {
  append(8000);
  uint32_t first = block(0);
  append(176);  // 8176 - 8000 = 176 free: not strictly more
  ASSERT_EQ(count(), 2u);
  // The full mark keeps later appends from trying this block, even small ones that would fit,
  // until an ageing pass clears it.
  EXPECT_EQ(ld8(first + DataBlock::kFull), 1u);
  EXPECT_EQ(ld32(first + DataBlock::kUsed), 8000u);
  EXPECT_EQ(ld32(block(1) + DataBlock::kUsed), 176u);
  append(100);  // the full block is skipped
  EXPECT_EQ(ld32(block(1) + DataBlock::kUsed), 276u);
}

TEST_F(BlockListTest, AgeingEmptiesBlocksAndFreesThemAfter33Passes) {
  append(16);
  uint32_t b = block(0);
  age();
  age();
  EXPECT_EQ(lds32(b + DataBlock::kAge), 30);
  EXPECT_EQ(ld32(b + DataBlock::kUsed), 0u);
  // The append set the age to 32 and each pass takes one off. Pass 32 finds 1 and leaves 0, and
  // only pass 33 finds 0 and frees the block.
  for (int pass = 3; pass <= 32; ++pass) age();
  EXPECT_TRUE(heap_.live(b)) << "32 passes";
  age();
  EXPECT_FALSE(heap_.live(b)) << "the 33rd";
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(ld32(kOwner + BlockList::kBlocks), 0u);
  EXPECT_EQ(ld32(kOwner + BlockList::kCapacity), 0u);
  EXPECT_EQ(heap_.live_count(), 0) << "the pointer array went with the last slot";
}

TEST_F(BlockListTest, AFreedSlotIsReusedAndTrailingSlotsDropOnePerPass) {
  // Two records of 8000 bytes exceed the 8176 of one block, so each gets its own.
  append(8000);
  append(8000);
  append(8000);
  ASSERT_EQ(count(), 3u);
  // Blocks 1 and 2 age out while block 0 keeps receiving records.
  for (int pass = 0; pass < 33; ++pass) {
    age();
    // The pass has just emptied block 0, so the record goes there and sets its age back to 32.
    append(16);
  }
  EXPECT_EQ(block(1), 0u);
  EXPECT_EQ(block(2), 0u);
  EXPECT_EQ(count(), 2u) << "one trailing empty slot dropped per pass";
  age();
  append(16);
  EXPECT_EQ(count(), 1u);
  // A new block takes the first empty slot before the array grows.
  append(8000);
  // Block 0 holds 16 bytes, so the first 8000 still fit in its 8160 free. This record finds 160
  // left and gets a block at slot 1, within the capacity of 4.
  append(8000);
  EXPECT_EQ(count(), 2u);
  EXPECT_NE(block(1), 0u);
}

TEST_F(BlockListTest, FreeAllReleasesEverything) {
  append(8000);
  append(8000);
  EXPECT_EQ(call_this(BlockList_FreeAll, kOwner), 0);
  EXPECT_EQ(heap_.live_count(), 0);
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(ld32(kOwner + BlockList::kBlocks), 0u);
  EXPECT_EQ(ld32(kOwner + BlockList::kCapacity), 0u);
}

// The title copies a record of a whole data area or more past the end of a fresh block, and uses
// a new block or array untested: such records are dropped instead.
TEST_F(BlockListTest, RecordsThatCannotBeStoredAreDropped) {
  // Exactly the data area's size is already too much, and is refused before anything is allocated.
  append(8176);
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  append(16);
  EXPECT_EQ(count(), 0u);
  alloc_->does([this](GuestContext& g, const FakeCall& k) { g.g_eax = heap_.alloc(k.args[0]); });
  // The block is allocated before the pointer array grows from capacity 0, so a failed resize has
  // a block to give back.
  realloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  append(16);
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(heap_.live_count(), 0) << "the new block was given back";
}

}  // namespace block_list_test
