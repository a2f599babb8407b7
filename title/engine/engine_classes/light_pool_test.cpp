/*
 * Exercises the light pool on a fake heap, from construction and release through allocation, leaf
 * assignment, selection and picking. The fixture builds a pool at a fixed address before each test
 * and clears it afterwards, so that chunks allocated by a test go back to the heap. World and box
 * routines are faked with chosen answers, which lets the tests predict the marked rows and the
 * picked records exactly. Some tests write flags, rows or the leaf list straight into guest memory
 * to set up a state without going through the function that normally produces it.
 */
#include "title/engine/engine_classes/light_pool.h"

#include <bit>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace light_pool_test {

constexpr uint32_t kPool = 0x500000;
constexpr uint32_t kWorld = 0x520000;
constexpr uint32_t kTree = 0x521000;
constexpr uint32_t kBox = 0x530000;

// Tests share the pool at kPool, while the destructor tests place their own pools on the heap
// because those may be freed.
class LightPoolTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // A scale of 0.5 keeps the expected colours exact in floating point: byte 3 becomes 1.5.
    stf32(guest_data::PadPressureScale, 0.5f);  // the colour scale as the tests set it
    stf32(guest_data::FloatOne, 1.0f);
    call_this(LightPool_Construct, kPool);
  }
  void TearDown() override {
    // Has to run before the base teardown, while the fake heap can still take the chunks back.
    call_this(LightPool_Clear, kPool);
    FakeTitleHeapTest::TearDown();
  }
  uint32_t alloc() {
    EXPECT_EQ(call_this(LightPool_AllocRecord, kPool), 0);
    return c.g_eax;
  }
  // Computes the address separately from the pool's own helper, so the two can be checked against
  // each other.
  uint32_t record(uint32_t i) {
    return ld32(kPool + LightPool::kChunks + 4 * (i / 16)) + (i % 16) * LightRecord::kSize;
  }
  std::vector<uint8_t> list() {
    std::vector<uint8_t> out;
    for (uint32_t j = 0; j < ld32(kPool + LightPool::kLeafListLength); ++j)
      out.push_back(ld8(kPool + LightPool::kLeafList + j));
    return out;
  }
  // Static, so that the fakes' lambdas can call it without capturing the fixture.
  static void put_words_static(uint32_t at, std::vector<uint32_t> w) {
    for (size_t i = 0; i < w.size(); ++i) st32(at + 4 * static_cast<uint32_t>(i), w[i]);
  }
  static void put_floats_static(uint32_t at, std::vector<float> w) {
    for (size_t i = 0; i < w.size(); ++i) stf32(at + 4 * static_cast<uint32_t>(i), w[i]);
  }
  void select(uint32_t leaf) { EXPECT_EQ(call_this(LightPool_SelectLeaf, kPool, leaf), 4); }
};

TEST_F(LightPoolTest, ConstructClearAndDestroy) {
  EXPECT_EQ(ld32(kPool), guest_data::LightPool_vtable);
  EXPECT_EQ(ld32(kPool + LightPool::kCurrentLeaf), 0xFFFFu);
  alloc();
  // Sets a mark by hand, so that the check after the clear can tell a kept row from a zeroed one.
  st32(kPool + LightPool::kLeafRows, 1);
  call_this(LightPool_Clear, kPool);
  EXPECT_EQ(ld32(kPool + LightPool::kChunks), 0u);
  EXPECT_EQ(ld32(kPool + LightPool::kRecordCount), 0u);
  EXPECT_EQ(ld32(kPool + LightPool::kLeafRows), 1u);  // the leaf table is kept
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(LightPoolTest, DestroyIsTheDeletingDestructor) {
  // A fresh pool on the heap for each run: the destructor may release it.
  auto place = [&] {
    // The list length is the last field the pool code uses, so its offset plus 4 bytes is enough
    // room.
    uint32_t p = heap_.alloc(LightPool::kLeafListLength + 4);
    call_this(LightPool_Construct, p);
    return p;
  };
  expect_deleting_dtor(LightPool_Destroy, guest_addr::MemFree, place,
                       [&](uint32_t self, uint32_t flags) {
                         if (flags & 1) return;  // released: the fake heap has overwritten it
                         EXPECT_EQ(ld32(self), guest_data::LightPool_vtable);
                         EXPECT_EQ(ld32(self + LightPool::kCurrentLeaf), 0xFFFFu);
                       });
}

// A pool in use: records in chunks 0 and 1, a chunk in slot 3 behind an empty slot 2, marks, a
// list and a current leaf, and another word where the table goes. The destructor stores the
// table, releases every chunk in slot order (before the object itself), clears the counters and
// keeps the leaf table.
TEST_F(LightPoolTest, DestroyReleasesEveryChunkBeforeTheObject) {
  // A value that differs from the pool's table, so the later check proves that the destructor
  // stored the table itself.
  constexpr uint32_t kOtherTable = 0x0BADF00Du;
  std::vector<uint32_t> chunks;
  auto place = [&] {
    uint32_t p = heap_.alloc(LightPool::kLeafListLength + 4);
    call_this(LightPool_Construct, p);
    // Sixteen records fill chunk 0, and the seventeenth forces chunk 1.
    for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(call_this(LightPool_AllocRecord, p), 0);
    uint32_t third = heap_.alloc(LightPool::kChunkBytes);
    // Slot 2 stays empty in front of this chunk, so a clear that stopped at the first empty slot
    // would miss it.
    st32(p + LightPool::kChunks + 4 * 3, third);
    chunks = {ld32(p + LightPool::kChunks), ld32(p + LightPool::kChunks + 4), third};
    EXPECT_NE(chunks[0], 0u);
    EXPECT_NE(chunks[1], 0u);
    st32(p, kOtherTable);
    // Marks records 0, 1 and 16 in the row of leaf 5.
    st32(p + LightPool::kLeafRows + 5 * LightPool::kRowSize, 0x00010003u);
    st32(p + LightPool::kHighestRow, 5);
    st32(p + LightPool::kCurrentLeaf, 5);
    st8(p + LightPool::kLeafList, 1);
    st32(p + LightPool::kLeafListLength, 1);
    return p;
  };
  expect_deleting_dtor(
      LightPool_Destroy, guest_addr::MemFree, place, [&](uint32_t self, uint32_t flags) {
        std::vector<uint32_t> freed;
        for (const FakeCall& k : free_->calls()) freed.push_back(k.args[0]);
        std::vector<uint32_t> want = chunks;
        // The object itself is freed only when bit 0 of the flags is set, and then after its
        // chunks.
        if (flags & 1) want.push_back(self);
        EXPECT_EQ(freed, want) << "the chunks in slot order, then the object when bit 0 is set";
        for (uint32_t chunk : chunks) EXPECT_FALSE(heap_.live(chunk));
        if (flags & 1) return;  // released: the fake heap has overwritten it
        EXPECT_EQ(ld32(self), guest_data::LightPool_vtable);
        EXPECT_EQ(words_at(self + LightPool::kChunks, LightPool::kChunkCount),
                  std::vector<uint32_t>(LightPool::kChunkCount, 0u));
        EXPECT_EQ(ld32(self + LightPool::kRecordCount), 0u);
        EXPECT_EQ(ld32(self + LightPool::kHighestRow), 0u);
        EXPECT_EQ(ld32(self + LightPool::kLeafListLength), 0u);
        EXPECT_EQ(ld32(self + LightPool::kCurrentLeaf), 0xFFFFu);
        EXPECT_EQ(ld32(self + LightPool::kLeafRows + 5 * LightPool::kRowSize), 0x00010003u)
            << "the leaf table is kept";
      });
}

TEST_F(LightPoolTest, AllocationTakesTheHighestFreeRecord) {
  for (uint32_t i = 0; i < 10; ++i) {
    uint32_t r = alloc();
    // No record is free at this point, so each call takes the next number.
    EXPECT_EQ(r, record(i));
  }
  // A fresh chunk's records start free and changed; only the taken ones are in use.
  EXPECT_EQ(ld8(record(12) + LightRecord::kInUse), 0);
  EXPECT_EQ(ld8(record(12) + LightRecord::kChanged), 1);
  // Ten records fit in one chunk of 16, so the heap was asked once.
  EXPECT_EQ(alloc_->count(), 1u);
  st8(record(3) + LightRecord::kInUse, 0);
  st8(record(7) + LightRecord::kInUse, 0);
  // Leaves a stale mode on the released record, to show that allocation resets it.
  st8(record(7) + LightRecord::kPointMode, 1);
  uint32_t first = alloc(), second = alloc(), third = alloc();
  EXPECT_EQ(first, record(7));
  EXPECT_EQ(ld8(record(7) + LightRecord::kPointMode), 0);
  EXPECT_EQ(second, record(3));
  // Both released records are taken again, so the third call has to extend the pool to number 10.
  EXPECT_EQ(third, record(10));
  // Exhaustion: 128 records in use give 0.
  while (ld32(kPool + LightPool::kRecordCount) < 128) alloc();
  // The loop above stops at a count of 128 with every record in use, so neither reuse nor growth
  // is possible.
  EXPECT_EQ(alloc(), 0u);
  EXPECT_EQ(ld32(kPool + LightPool::kRecordCount), 128u);
}

TEST_F(LightPoolTest, RecordInitialisers) {
  uint32_t r = alloc();
  EXPECT_EQ(call_this(LightRecord_Init, r, 0x04030201u, 7.0f, 9.0f), 12);
  // Bytes 1, 2, 3 and 4 from the low end, each times 0.5.
  EXPECT_EQ(floats_at(r + LightRecord::kColour, 4), (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
  // Point and position together, eight floats from the start of the record.
  EXPECT_EQ(floats_at(r, 8), std::vector<float>(8, 0.0f));
  EXPECT_EQ(ldf32(r + LightRecord::kRange), 9.0f);
  EXPECT_EQ(ld8(r + LightRecord::kHasPosition), 0);
  constexpr uint32_t kPos = 0x540000;
  put_floats(kPos, {1, 2, 3, 4});
  EXPECT_EQ(call_this(LightRecord_InitAt, r, 0xFF000000u, kPos, 7.0f, 5.0f), 16);
  EXPECT_EQ(floats_at(r + LightRecord::kPosition, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld8(r + LightRecord::kHasPosition), 1);
  // The top byte 0xFF goes to the fourth lane: 255 * 0.5 = 127.5.
  EXPECT_EQ(ldf32(r + LightRecord::kColour + 12), 127.5f);
  st32(r + LightRecord::kPacked, 0x00000002u);
  EXPECT_EQ(call_this(LightRecord_UpdateColour, r), 0);
  // The old 127.5 is gone from the last lane, so all four lanes are recomputed and not just the
  // one that changed.
  EXPECT_EQ(floats_at(r + LightRecord::kColour, 4), (std::vector<float>{1.0f, 0, 0, 0}));
}

TEST_F(LightPoolTest, AssignSelectAndRebuild) {
  uint32_t r0 = alloc(), r1 = alloc();
  // Record 0 takes the point path and record 1 the sphere path, so one assignment covers both.
  st8(r0 + LightRecord::kPointMode, 1);
  put_floats(r0, {1, 2, 3, 4});
  put_floats(r1, {5, 6, 7, 8});
  stf32(r1 + LightRecord::kRange, 2.5f);
  // The plane tree is reached through a distance counted from the field's own address.
  st32(kWorld + LightWorld::kPlaneTree, kTree - (kWorld + LightWorld::kPlaneTree));
  auto& find = fake(guest_addr::PlaneTree_FindLeaf, "PlaneTree_FindLeaf").pops(16).returns(5);
  auto& sphere = fake(guest_addr::Section_CollectCellsInSphere, "Section_CollectCellsInSphere")
                     .pops(12)
                     .does([](GuestContext& g, const FakeCall& k) {
                       // Three leaves, of which 300 lies beyond the 256 rows and must be dropped
                       // without stopping the loop before 5.
                       put_words_static(k.args[2], {2, 300, 5});
                       g.g_eax = 3;
                     });
  EXPECT_EQ(call_this(LightPool_AssignToLeaves, kPool, kWorld), 4);
  ASSERT_EQ(find.count(), 1u);
  EXPECT_EQ(find.call(0).ecx, kTree);
  // Argument 2 is the point's Z; the coordinates are passed as raw float bits.
  EXPECT_EQ(std::bit_cast<float>(find.call(0).args[2]), 3.0f);
  ASSERT_EQ(sphere.count(), 1u);
  EXPECT_EQ(sphere.call(0).ecx, kWorld);
  EXPECT_EQ(floats_at(sphere.call(0).args[0], 3), (std::vector<float>{5, 6, 7}));
  EXPECT_EQ(std::bit_cast<float>(sphere.call(0).args[1]), 2.5f);
  EXPECT_EQ(ld32(kPool + LightPool::kHighestRow), 5u);  // leaf 300 has no row
  EXPECT_EQ(ld8(r0 + LightRecord::kChanged), 0);
  select(5);
  // Leaf 5 was marked by both paths, and the list comes out in record order.
  EXPECT_EQ(list(), (std::vector<uint8_t>{0, 1}));
  select(2);
  EXPECT_EQ(list(), (std::vector<uint8_t>{1}));
  // With the row emptied behind the pool's back, an unchanged list proves that the second
  // selection did not read it.
  st32(kPool + LightPool::kLeafRows + 2 * 16, 0);  // same leaf again: nothing rebuilt
  select(2);
  EXPECT_EQ(list(), (std::vector<uint8_t>{1}));
  select(300);  // no row: the list stays
  EXPECT_EQ(list(), (std::vector<uint8_t>{1}));
  select(7);  // an empty row
  EXPECT_TRUE(list().empty());
  // A changed record clears its old bits and forces the next selection to rebuild.
  st8(r1 + LightRecord::kInUse, 0);
  st8(r1 + LightRecord::kChanged, 1);
  call_this(LightPool_AssignToLeaves, kPool, kWorld);
  EXPECT_EQ(ld32(kPool + LightPool::kCurrentLeaf), 0xFFFFu);
  select(5);
  // Record 1 has left the row. Record 0 keeps its bit although it was not assigned again, because
  // only the changed record's bits are cleared.
  EXPECT_EQ(list(), (std::vector<uint8_t>{0}));
}

TEST_F(LightPoolTest, PickAtMostFourInListOrder) {
  // The box's centre (1, 2, 3) and q = 4 from the box routine; the world matrix is the identity.
  fake(guest_addr::BoundingBox_CentreAndDiagonalSq, "BoundingBox_CentreAndDiagonalSq")
      .pops(4)
      .does([](GuestContext& g, const FakeCall& k) {
        // The 9 in W is a decoy that the pool replaces with 1 before the transform.
        put_floats_static(k.args[0], {1, 2, 3, 9});
        g.fpush(4.0);
      });
  // Diagonal elements of a 4 by 4 float matrix are 20 bytes apart.
  for (uint32_t i = 0; i < 4; ++i) stf32(guest_data::WorldMatrix + 20 * i, 1.0f);
  // Records 0..5 at distance 2 along x with ranges: s = 4 - r^2 against q = 4.
  const float ranges[] = {1.0f, 0.0f, 0.5f, 2.0f, 1.5f, 3.0f};  // record 1: s = q, not picked
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t r = alloc();
    // The points differ from the centre only in x, by 3 - 1 = 2, so the squared distance is 4.
    put_floats(r, {3, 2, 3, 1});
    stf32(r + LightRecord::kRange, ranges[i]);
    // The list is written directly, so no leaf has to be assigned or selected first.
    st8(kPool + LightPool::kLeafList + i, static_cast<uint8_t>(i));
  }
  st32(kPool + LightPool::kLeafListLength, 6);
  EXPECT_EQ(call_this(LightPool_PickForBox, kPool, kBox), 4);
  // Records 0, 2, 3 and 4 give s = 3, 3.75, 0 and 1.75, all below 4. Record 5 would pass as well
  // with s = -5, but the four places are taken.
  EXPECT_EQ(ld32(guest_data::PickedLightCount), 4u);
  EXPECT_EQ(ld32(guest_data::PickedLights), record(0));
  EXPECT_EQ(ld32(guest_data::PickedLights + 4), record(2));
  EXPECT_EQ(ld32(guest_data::PickedLights + 12), record(4));
  // An empty list: count 0, the array untouched.
  st32(kPool + LightPool::kLeafListLength, 0);
  call_this(LightPool_PickForBox, kPool, kBox);
  EXPECT_EQ(ld32(guest_data::PickedLightCount), 0u);
  EXPECT_EQ(ld32(guest_data::PickedLights), record(0));
}

}  // namespace light_pool_test
