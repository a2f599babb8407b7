#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/vector_maths/point_grid.h"
#include "title/table/engine_vector_maths_functions.h"

namespace {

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
  const Case cases[] = {
      {60, 4, 2}, {45, 4, 3}, {90, 4, 1}, {200, 4, 1}, {200, 0, 1}, {0, 1, 1},
      {10, 0, 1}, {10, 7, 4}, {59, 4, 3}, {0, 9, 4},   {180, 2, 1}, {89, 2, 2},
  };
  for (const Case& k : cases) {
    st32(kGrid + kGridRows, k.rows);
    st32(kGrid + kGridSegments, 77);
    EXPECT_EQ(call_this(SegmentCount_Set, kGrid, k.request), 4);
    EXPECT_EQ(c.g_eax, k.stored) << k.rows << " rows, request " << k.request;
    EXPECT_EQ(ld32(kGrid + kGridSegments), k.stored);
  }
}

TEST_F(PointGridTest, SetPointWritesIntoTheCurrentRow) {
  st32(kGrid + kGridCells, kCells);
  st32(kGrid + kGridColumns, 5);
  st32(kGrid + kGridCurrentRow, 2);
  put_words(kPoint, {0x3F800000, 0x7FA00001, 0x80000000, 0x40400000});  // y: a signalling NaN
  EXPECT_EQ(call_this(PointGrid_SetPoint, kGrid, kPoint, 3u), 8);
  uint32_t cell = kCells + 16 * (2 * 5 + 3);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(cell + 4 * i), ld32(kPoint + 4 * i)) << i;
  EXPECT_EQ(ld8(kGrid + kGridWritten), 1);
  EXPECT_EQ(c.g_xmm[5].u32[0], 0x7FA00001u);
  EXPECT_EQ(c.g_xmm[7].u32[0], 0x40400000u);
  EXPECT_EQ(c.g_xmm[7].u32[1], 0u);
}

TEST_F(PointGridTest, SetPointDoesNothingWhenLockedOrWithoutCells) {
  put_words(kPoint, {1, 2, 3, 4});
  st32(kGrid + kGridCells, kCells);
  st8(kGrid + kGridLock, 3);
  c.g_eax = 0xAABBCC00;
  EXPECT_EQ(call_this(PointGrid_SetPoint, kGrid, kPoint, 0u), 8);
  EXPECT_EQ(c.g_eax, 0xAABBCC03u) << "AL = the lock byte";
  EXPECT_EQ(ld32(kCells), 0u);
  EXPECT_EQ(ld8(kGrid + kGridWritten), 0);
  st8(kGrid + kGridLock, 0);
  st32(kGrid + kGridCells, 0);
  call_this(PointGrid_SetPoint, kGrid, kPoint, 0u);
  EXPECT_EQ(ld8(kGrid + kGridWritten), 0);
}

TEST_F(PointGridTest, ConstructorDestructorAndClass) {
  auto& base_ctor = fake(0x2576B0, "EffectNode_ctor").does([](GuestContext&, const FakeCall& k) {
    st32(k.ecx, 0x33B428);
  });
  put_words(kGrid + kGridArray124, {9, 9, 9, 9});
  EXPECT_EQ(call_this(PointGrid_ctor, kGrid), 0);
  EXPECT_EQ(base_ctor.count(), 1u);
  EXPECT_EQ(c.g_eax, kGrid);
  EXPECT_EQ(ld32(kGrid), kPointGridVtable);
  for (uint32_t off : {kGridArray124, kGridCells, kGridArray132, kGridBlock}) {
    EXPECT_EQ(ld32(kGrid + off), 0u) << off;
  }
  call_this(PointGrid_GetClass, kGrid);
  EXPECT_EQ(c.g_eax, kPointGridClass);

  auto& mem_free = fake(0x1B7D90, "MemFree");
  auto& base_dtor = fake(0x257550, "EffectNode_dtor");
  st32(kGrid + kGridBlock, 0x600000);
  EXPECT_EQ(call_this(PointGrid_dtor, kGrid), 0);
  ASSERT_EQ(mem_free.count(), 1u);
  EXPECT_EQ(mem_free.call(0).args[0], 0x600000u);
  EXPECT_EQ(ld32(kGrid + kGridBlock), 0u);
  ASSERT_EQ(base_dtor.count(), 1u);
  EXPECT_EQ(base_dtor.call(0).ecx, kGrid);
  EXPECT_EQ(base_dtor.call(0).ret, kTestReturn) << "continues into the base destructor";
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"EffectNode_ctor", "MemFree", "EffectNode_dtor"}));
}

TEST_F(PointGridTest, EmitterCreateContinuesIntoTheConstructorOrAnswersZero) {
  uint32_t answer = 0x600000;
  auto& alloc = fake(0x1B7D20, "MemAlloc").does([&](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[0], kEmitterSize);
    EXPECT_EQ(k.args[1], 0u);
    g.g_eax = answer;
  });
  auto& ctor = fake(0x25E280, "Emitter_ctor").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.ecx;
  });
  EXPECT_EQ(call_std(Emitter_Create), 0);
  EXPECT_EQ(c.g_eax, 0x600000u);
  ASSERT_EQ(ctor.count(), 1u);
  EXPECT_EQ(ctor.call(0).ecx, 0x600000u);
  answer = 0;
  EXPECT_EQ(call_std(Emitter_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 1u);
  EXPECT_EQ(alloc.count(), 2u);
}

TEST_F(PointGridTest, SetChangedMarksTheGrid) {
  call_this(PointGrid_SetChanged, kGrid);
  EXPECT_EQ(ld8(kGrid + kGridChanged), 1);
}

}  // namespace
