#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/platform.h"

namespace heap_bar_test {

constexpr uint32_t kPanel = 0x400000;
constexpr uint32_t kVtable = 0x401000;
constexpr uint32_t kBox = 0x402000;
constexpr uint32_t kLine = 0x402100;

struct Shape {
  uint32_t colour;
  int32_t x1, y1, x2, y2;
  bool operator==(const Shape& o) const {
    return colour == o.colour && x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
  }
};

class HeapBarTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kPanel, kVtable);
    st32(kVtable + 4 * 53, kBox);
    st32(kVtable + 4 * 51, kLine);
    auto record = [](std::vector<Shape>& to) {
      return [&to](GuestContext&, const FakeCall& k) {
        to.push_back({k.args[0], static_cast<int32_t>(k.args[1]), static_cast<int32_t>(k.args[2]),
                      static_cast<int32_t>(k.args[3]), static_cast<int32_t>(k.args[4])});
      };
    };
    fake(kBox, "box").pops(20).does(record(boxes_));
    fake(kLine, "line").pops(20).does(record(lines_));
    fake(guest_addr::EmptyFunction, "EmptyFunction");
    stf32(guest_data::FloatZero, 0.0f);
    st32(kPanel + 32, 210);  // width: 200 pixels of bar
    st32(kPanel + 624, 7);
    st32(kPanel + 628, 0x80808080u);
  }
  void heap(uint32_t slot, uint32_t at, uint32_t size, uint32_t a, uint32_t b, uint32_t e) {
    st32(slot, at);
    st32(at + 104, size);
    st32(at + 116, a);
    st32(at + 120, b);
    st32(at + 124, e);
  }
  std::vector<Shape> boxes_;
  std::vector<Shape> lines_;
};

// The second and fourth heaps: 1000 and 3000 bytes of a 4000 total over 200 pixels.
TEST_F(HeapBarTest, PresentHeapsGetProportionalStretchesAndBoxes) {
  heap(guest_data::HeapTableSlot1, 0x500000, 1000, 100, 200, 300);
  heap(guest_data::HeapTableSlot3, 0x510000, 3000, 1000, 0, 20);
  st32(kPanel + 636, 4000);
  EXPECT_EQ(call_this(HeapSumPanel_Draw, kPanel), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(lines_, (std::vector<Shape>{{0x80808080u, 5, 0, 5, 10},
                                        {0x80808080u, 56, 0, 56, 10},
                                        {0x80808080u, 206, 0, 206, 10}}));
  ASSERT_EQ(boxes_.size(), 7u);
  EXPECT_EQ(boxes_[0], (Shape{0x80808080u, 5, 0, 205, 7}));
  EXPECT_EQ(boxes_[1], (Shape{0xFF800080u, 6, 1, 11, 6}));
  EXPECT_EQ(boxes_[2], (Shape{0xFF008000u, 11, 1, 21, 6}));
  EXPECT_EQ(boxes_[3], (Shape{0xFF808000u, 21, 1, 36, 6}));
  EXPECT_EQ(boxes_[4], (Shape{0xFF800080u, 56, 1, 106, 6}));
  EXPECT_EQ(boxes_[6], (Shape{0xFF808000u, 106, 1, 107, 6}));
  EXPECT_EQ(ld32(guest_data::HeapBarColourFlags), 7u);
}

// Words of 2^31 and above are loaded with 2^32 added, under the precision control. The scale
// 620 / 0x80000081 is the float 0x349AFFFF at both control words; the size 0xC0000081 rounds to
// 0xC0000100 at 0x007F, and the product rounds to 930.0, while at 0x037F the product
// 929.99994... stores as a float below 930 and truncates to 929. Worked out with exact fractions.
TEST_F(HeapBarTest, UnsignedWordsRoundAtTheControlWord) {
  put_floats(guest_data::FloatTwoPow32, {4294967296.0f});
  st32(kPanel + 32, 630);
  st32(kPanel + 636, 0x80000081u);
  heap(guest_data::HeapTable, 0x500000, 0xC0000081u, 0xC0000081u, 0, 0);
  const struct {
    uint16_t cw;
    int32_t width;
  } cases[] = {{0x007F, 930}, {0x037F, 929}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    lines_.clear();
    boxes_.clear();
    EXPECT_EQ(call_this(HeapSumPanel_Draw, kPanel), 0);
    EXPECT_EQ(lines_, (std::vector<Shape>{{0x80808080u, 5, 0, 5, 10},
                                          {0x80808080u, 6 + k.width, 0, 6 + k.width, 10}}))
        << std::hex << k.cw;
    ASSERT_EQ(boxes_.size(), 4u) << std::hex << k.cw;
    EXPECT_EQ(boxes_[1], (Shape{0xFF800080u, 6, 1, 6 + k.width, 6})) << std::hex << k.cw;
  }
}

TEST_F(HeapBarTest, RaisedBarAndNoHeaps) {
  st8(kPanel + 632, 1);
  EXPECT_EQ(call_this(HeapSumPanel_Draw, kPanel), 0);
  EXPECT_EQ(boxes_, (std::vector<Shape>{{0x80808080u, 5, 3, 205, 10}}));
  EXPECT_EQ(lines_, (std::vector<Shape>{{0x80808080u, 5, 0, 5, 10}}));
}

// A total equal to the title's zero constant gives scale 0: marks at 6, empty boxes.
TEST_F(HeapBarTest, ZeroTotalDrawsEverythingAtTheStart) {
  heap(guest_data::HeapTable, 0x500000, 1000, 100, 200, 300);
  st32(kPanel + 636, 0);
  EXPECT_EQ(call_this(HeapSumPanel_Draw, kPanel), 0);
  EXPECT_EQ(lines_.back(), (Shape{0x80808080u, 6, 0, 6, 10}));
  EXPECT_EQ(boxes_[1], (Shape{0xFF800080u, 6, 1, 6, 6}));
  // The colours are written once: a changed colour word stays.
  st32(guest_data::HeapBarColourA, 0x12345678u);
  EXPECT_EQ(call_this(HeapSumPanel_Draw, kPanel), 0);
  EXPECT_EQ(ld32(guest_data::HeapBarColourA), 0x12345678u);
}

}  // namespace heap_bar_test
