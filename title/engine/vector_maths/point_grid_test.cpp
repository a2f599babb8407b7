/*
 * Runs the PointGrid routines and Emitter_Create against guest memory at fixed addresses and
 * checks the registers, stored fields and stack bytes popped that they leave behind. Grid fields
 * are written directly before a call, so the segment-count, point and changed-mark tests need no
 * constructed grid. Allocation, freeing and the neighbouring constructors and destructors are
 * replaced by fakes, whose counts, arguments and shared log show what was called and in which
 * order.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/vector_maths/point_grid.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_vector_maths.h"

namespace point_grid_test {

constexpr uint32_t kGrid = 0x500000;
constexpr uint32_t kCells = 0x510000;
constexpr uint32_t kPoint = 0x520000;

class PointGridTest : public GuestTest {};

TEST_F(PointGridTest, SegmentCountKeepsTheProductWithTheRowsBelow180) {
  struct Case {
    uint32_t rows;
    uint32_t request;
    uint32_t stored;
  };
  // With 60 rows and a request of 4, the product goes 240, 180, 120, so 2 is stored; 180 itself is
  // already too large. With 200 rows the count stops at 1 although 200 is still over the limit,
  // and 0 rows leave only the cap of 4.
  const Case cases[] = {
      {60, 4, 2}, {45, 4, 3}, {90, 4, 1}, {200, 4, 1}, {200, 0, 1}, {0, 1, 1},
      {10, 0, 1}, {10, 7, 4}, {59, 4, 3}, {0, 9, 4},   {180, 2, 1}, {89, 2, 2},
  };
  for (const Case& k : cases) {
    st32(kGrid + PointGrid::kRows, k.rows);
    // 77 is no possible result, so a call that stored nothing would fail the check.
    st32(kGrid + PointGrid::kSegments, 77);
    EXPECT_EQ(call_this(SegmentCount_Set, kGrid, k.request), 4);
    EXPECT_EQ(c.g_eax, k.stored) << k.rows << " rows, request " << k.request;
    EXPECT_EQ(ld32(kGrid + PointGrid::kSegments), k.stored);
  }
}

TEST_F(PointGridTest, SetPointWritesIntoTheCurrentRow) {
  st32(kGrid + PointGrid::kCells, kCells);
  st32(kGrid + PointGrid::kColumns, 5);
  st32(kGrid + PointGrid::kCurrentRow, 2);
  // Loading a signalling NaN through x87 would set its quiet bit, so this y shows that the copy
  // keeps the exact bits.
  put_words(kPoint, {0x3F800000, 0x7FA00001, 0x80000000, 0x40400000});  // y: a signalling NaN
  EXPECT_EQ(call_this(PointGrid_SetPoint, kGrid, kPoint, 3u), 8);
  // Row 2 of 5 columns plus column 3 is cell 13, which is 208 bytes into the cells.
  uint32_t cell = kCells + 16 * (2 * 5 + 3);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(cell + 4 * i), ld32(kPoint + 4 * i)) << i;
  EXPECT_EQ(ld8(kGrid + PointGrid::kWritten), 1);
  EXPECT_EQ(c.g_xmm[5].u32[0], 0x7FA00001u);
  EXPECT_EQ(c.g_xmm[7].u32[0], 0x40400000u);
  EXPECT_EQ(c.g_xmm[7].u32[1], 0u);
}

TEST_F(PointGridTest, SetPointDoesNothingWhenLockedOrWithoutCells) {
  put_words(kPoint, {1, 2, 3, 4});
  st32(kGrid + PointGrid::kCells, kCells);
  // Any nonzero lock byte blocks the write, not just 1.
  st8(kGrid + PointGrid::kLock, 3);
  EXPECT_EQ(call_this(PointGrid_SetPoint, kGrid, kPoint, 0u), 8);
  EXPECT_EQ(ld32(kCells), 0u);
  EXPECT_EQ(ld8(kGrid + PointGrid::kWritten), 0);
  // The lock is cleared so that the absent cells alone must stop the second call.
  st8(kGrid + PointGrid::kLock, 0);
  st32(kGrid + PointGrid::kCells, 0);
  call_this(PointGrid_SetPoint, kGrid, kPoint, 0u);
  EXPECT_EQ(ld8(kGrid + PointGrid::kWritten), 0);
}

TEST_F(PointGridTest, ConstructorDestructorAndClass) {
  auto& base_ctor = fake(guest_addr::EffectNode_ctor, "EffectNode_ctor")
                        .does([](GuestContext&, const FakeCall& k) {
                          // Storing the base's table here proves that the grid's own table is
                          // written after the base constructor returns.
                          st32(k.ecx, guest_data::EffectNode_vtable);
                        });
  // The four words from the column table to the block are adjacent, so this fills exactly the
  // fields the constructor must clear.
  put_words(kGrid + PointGrid::kColumnTable, {9, 9, 9, 9});
  EXPECT_EQ(call_this(PointGrid_ctor, kGrid), 0);
  EXPECT_EQ(base_ctor.count(), 1u);
  EXPECT_EQ(c.g_eax, kGrid);
  EXPECT_EQ(ld32(kGrid), guest_data::PointGrid_vtable);
  for (uint32_t off :
       {PointGrid::kColumnTable, PointGrid::kCells, PointGrid::kOffsets, PointGrid::kBlock}) {
    EXPECT_EQ(ld32(kGrid + off), 0u) << off;
  }
  call_this(PointGrid_GetClass, kGrid);
  EXPECT_EQ(c.g_eax, guest_data::PointGrid_ClassDescriptor);

  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  auto& base_dtor = fake(guest_addr::EffectNode_dtor, "EffectNode_dtor");
  st32(kGrid + PointGrid::kBlock, 0x600000);
  EXPECT_EQ(call_this(PointGrid_dtor, kGrid), 0);
  ASSERT_EQ(mem_free.count(), 1u);
  EXPECT_EQ(mem_free.call(0).args[0], 0x600000u);
  EXPECT_EQ(ld32(kGrid + PointGrid::kBlock), 0u);
  ASSERT_EQ(base_dtor.count(), 1u);
  EXPECT_EQ(base_dtor.call(0).ecx, kGrid);
  EXPECT_EQ(base_dtor.call(0).ret, kTestReturn) << "continues into the base destructor";
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"EffectNode_ctor", "MemFree", "EffectNode_dtor"}));
}

TEST_F(PointGridTest, EmitterCreateContinuesIntoTheConstructorOrAnswersZero) {
  uint32_t answer = 0x600000;
  auto& alloc =
      fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall& k) {
        EXPECT_EQ(k.args[0], PointGrid::kEmitterSize);
        EXPECT_EQ(k.args[1], 0u);
        g.g_eax = answer;
      });
  auto& ctor =
      fake(guest_addr::Emitter_ctor, "Emitter_ctor").does([](GuestContext& g, const FakeCall& k) {
        g.g_eax = k.ecx;
      });
  EXPECT_EQ(call_std(Emitter_Create), 0);
  EXPECT_EQ(c.g_eax, 0x600000u);
  ASSERT_EQ(ctor.count(), 1u);
  EXPECT_EQ(ctor.call(0).ecx, 0x600000u);
  // The fake allocator captures this by reference, so the next call sees a failed allocation and
  // must not reach the constructor.
  answer = 0;
  EXPECT_EQ(call_std(Emitter_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 1u);
  EXPECT_EQ(alloc.count(), 2u);
}

TEST_F(PointGridTest, SetChangedMarksTheGrid) {
  call_this(PointGrid_SetChanged, kGrid);
  EXPECT_EQ(ld8(kGrid + PointGrid::kChanged), 1);
}

}  // namespace point_grid_test
