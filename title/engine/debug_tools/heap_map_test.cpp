#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"

namespace heap_map_test {

constexpr uint32_t kPage = 0x400000;
constexpr uint32_t kHeap = 0x500000;
constexpr uint32_t kB0 = 0x600000;  // 64 bytes: two cells, free to hover
constexpr uint32_t kB1 = 0x600040;  // 32 bytes: one cell, flag bit 0 set
constexpr uint32_t kB2 = 0x600060;  // 320 bytes: ten cells, over the end of row 0
constexpr uint32_t kEnd = 0x6001A0;
constexpr uint32_t kPointer = 0x410000;

class HeapMapTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::HeapTable, kHeap);
    st32(kHeap + 4, kB0);
    st32(kHeap + 8, kEnd);
    put_words(kHeap + 104, {0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000});
    st32(kB0 + 8, 48);
    st32(kB1 + 8, 16 | 1);
    st32(kB2 + 8, 304 | 4);
    guest_write_string(kB0 + 16, "Ab\x01");
    // A page at (1000, 500) of 180 x 152: a 40 x 40 map, 4-pixel cells of 32 bytes, 10 per row.
    put_words(kPage + 24, {1000, 500, 180, 152});
    put_words(kPage + 648, {1, 0, 1});
    st32(guest_data::PointerInputObject, kPointer);
    fake(guest_addr::Heap_LargestFree_Entry1D8550, "largest").returns(kB2);
    kind_ = &fake(guest_addr::Block_ClassValue, "kind").returns(0x420000);
    cursor_ = &fake(guest_addr::Console_SetCursor, "cursor").pops(8);
    fake(guest_addr::Console_Printf, "printf").does([this](GuestContext&, const FakeCall& k) {
      prints_.push_back({k.args[1], k.args[2], k.args[3]});
    });
  }
  void point(int32_t mx, int32_t my) {
    put_words(kPointer, {static_cast<uint32_t>(1000 + mx), static_cast<uint32_t>(500 + my)});
  }
  uint32_t described() {
    for (const auto& p : prints_) {
      if (p[0] == guest_data::HeapMapBlockFormat) return p[1];
    }
    return 0;
  }
  std::vector<std::vector<uint32_t>> prints_;
  FakeGuestFunction* kind_ = nullptr;
  FakeGuestFunction* cursor_ = nullptr;
};

TEST_F(HeapMapTest, CountersAreAlwaysPrinted) {
  point(-50, -50);
  EXPECT_EQ(call_this(InspectorPage_DrawHeapMap, kPage), 0);
  ASSERT_EQ(prints_.size(), 8u);
  EXPECT_EQ(prints_[0], (std::vector<uint32_t>{guest_data::TextHeapIndexFormat, 0, 0x2000}));
  EXPECT_EQ(prints_[2],
            (std::vector<uint32_t>{guest_data::HeapMapRegionFormat, 0x1000, prints_[2][2]}));
  EXPECT_EQ(prints_[4], (std::vector<uint32_t>{guest_data::HeapMapFreeFormat, 0x3000, 304}));
  EXPECT_EQ(prints_[7][1], 0x6000u);
  EXPECT_EQ(cursor_->count(), 0u);
  EXPECT_EQ(ld32(guest_data::HeapMapColours), 0xFF000040u);
  EXPECT_EQ(ld32(guest_data::HeapMapColours + 36), 0xFF707000u);
}

TEST_F(HeapMapTest, TheBlockUnderThePointerIsDescribed) {
  struct Case {
    int32_t mx, my;
    uint32_t block;
  };
  const Case cases[] = {{134, 26, kB0},  // row 0, cells 0-1
                        {140, 26, 0},    // cell 2: a flagged block
                        {170, 27, kB2},  // row 0, cell 9
                        {133, 29, kB2},  // row 1, cell 0
                        {145, 29, 0},    // row 1, cell 3: past the last block
                        {172, 26, 0}};   // right of the map
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mx);
    prints_.clear();
    point(k.mx, k.my);
    EXPECT_EQ(call_this(InspectorPage_DrawHeapMap, kPage), 0);
    EXPECT_EQ(described(), k.block == 0 ? 0 : k.block + 16);
  }
}

TEST_F(HeapMapTest, DescriptionLinesOfABlock) {
  point(134, 26);
  EXPECT_EQ(call_this(InspectorPage_DrawHeapMap, kPage), 0);
  EXPECT_EQ(cursor_->call(0).args[1], 18u);
  EXPECT_EQ(kind_->call(0).ecx, kB0);
  // After the counters: block, size, kind, flags, line end, 8 words with 2 separators, the
  // bytes' header and 32 bytes.
  ASSERT_EQ(prints_.size(), 8u + 5 + 10 + 1 + 32);
  EXPECT_EQ(prints_[9], (std::vector<uint32_t>{guest_data::HeapMapSizeFormat, 48, prints_[9][2]}));
  EXPECT_EQ(prints_[10][1], 0x420000u);
  EXPECT_EQ(prints_[11][1], 0u);
  EXPECT_EQ(prints_[24], (std::vector<uint32_t>{guest_data::TextCharFormat, 'A', prints_[24][2]}));
  EXPECT_EQ(prints_[26][0], guest_data::HeapMapDotFormat);
}

// Scrolling one row hides row 0: row 1 moves up to the top.
TEST_F(HeapMapTest, ScrolledRowsAreNotVisible) {
  stf32(kPage + 644, 1.0f);
  point(134, 26);
  EXPECT_EQ(call_this(InspectorPage_DrawHeapMap, kPage), 0);
  EXPECT_EQ(described(), kB2 + 16);
}

// A zero view would divide by zero: nothing is laid out, the counters are still printed.
TEST_F(HeapMapTest, ZeroViewLaysNothingOut) {
  st32(kPage + 656, 0);
  point(134, 26);
  EXPECT_EQ(call_this(InspectorPage_DrawHeapMap, kPage), 0);
  EXPECT_EQ(described(), 0u);
  EXPECT_EQ(prints_.size(), 8u);
}

}  // namespace heap_map_test
