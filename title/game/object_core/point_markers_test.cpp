/*
 * Runs the marker functions on a fake heap and compares two views of the same points: the linked
 * list of markers and the packed array. Adding puts a marker at the head of the list but its point
 * at the end of the array, so the two orders differ until a removal rebuilds the array from the
 * list. Points are told apart by their first word.
 */
#include "title/game/object_core/point_markers.h"

#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_object_core.h"

namespace point_markers_test {

constexpr uint32_t kBlock = 0x500000;
constexpr uint32_t kRecord = 0x510000;
const uint32_t kAm = guest_data::AssetManager;

class PointMarkersTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(kAm + 48, kBlock);
    st32(kBlock, kRecord);
    // Growth adds this step until the needed size is reached, so it must be above 0 or the first
    // append would never finish.
    st32(kRecord + 76 + 4, 2);  // growth step
    // Stands in for the package lookup: it writes a 16-bit code through its first argument, 0x0302
    // for a point starting with 2, and 0xFFFF for 99.
    locate_ = &fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does([](GuestContext& g, const FakeCall& k) {
      uint32_t x = ld32(k.args[1]);
      st16(k.args[0], x == 99 ? 0xFFFF : static_cast<uint16_t>(0x0300 + x));
      g.g_eax = k.args[0];
    });
  }
  // The point is passed by value as four stack words, hence the 16 bytes popped.
  uint32_t add(uint32_t x) {
    EXPECT_EQ(call_this(AssetManager_AddPointMarker, kAm, x, x + 1, x + 2, 0x3F800000u), 16);
    return c.g_eax;
  }
  std::vector<uint32_t> list() {
    std::vector<uint32_t> v;
    // The next pointer is the marker's first word, so loading the marker's address steps along the
    // list.
    for (uint32_t m = ld32(kAm + 152); m != 0; m = ld32(m)) v.push_back(ld32(m + 16));
    return v;
  }
  std::vector<uint32_t> array() {
    std::vector<uint32_t> v;
    uint32_t data = ld32(kRecord + 76 + 12);
    for (uint32_t i = 0; i < ld32(kRecord + 76 + 8); ++i) v.push_back(ld32(data + 16 * i));
    return v;
  }
  FakeGuestFunction* locate_ = nullptr;
};

TEST_F(PointMarkersTest, NewestMarkerHeadsTheListButTheArrayAppends) {
  uint32_t m1 = add(1), m2 = add(2), m3 = add(3);
  EXPECT_EQ(list(), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(array(), (std::vector<uint32_t>{1, 2, 3}));
  // The first marker went into an empty list and so became the tail; later ones leave the tail
  // alone.
  EXPECT_EQ(ld32(kAm + 156), m1);
  EXPECT_EQ(ld32(kAm + 160), 3u);
  EXPECT_EQ(ld32(m3 + 4), 0u);
  EXPECT_EQ(ld32(m2 + 4), m3);
  EXPECT_EQ(ld32(m1 + 8), kAm + 152);
  EXPECT_EQ(ld32(m2 + 12), m2);
  EXPECT_EQ(ld32(m2 + 36), 0u);
  EXPECT_EQ(std::vector<uint32_t>({ld32(m2 + 16), ld32(m2 + 20), ld32(m2 + 24), ld32(m2 + 28)}),
            (std::vector<uint32_t>{2, 3, 4, 0x3F800000u}));
  EXPECT_EQ(ld16(m2 + 32), 0x0302u);
  EXPECT_EQ(locate_->call(0).ecx, kAm);
  EXPECT_EQ(alloc_->call(0).args[0], 40u);
  // Rebuilding walks from the head, which turns 1, 2, 3 into 3, 2, 1.
  call_this(AssetManager_RebuildPointArray, kAm);
  EXPECT_EQ(array(), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(ld32(kRecord + 76 + 4), 2u);  // the step stays
}

TEST_F(PointMarkersTest, UnplacedPointAndFailedAllocation) {
  uint32_t m = add(99);
  EXPECT_EQ(ld16(m + 32), 0xFFFFu);
  // When the allocation fails, the function returns 0 before touching the list or the array.
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(add(5), 0u);
  EXPECT_EQ(list(), (std::vector<uint32_t>{99}));
  EXPECT_EQ(array(), (std::vector<uint32_t>{99}));
}

TEST_F(PointMarkersTest, RemovingAndAgeing) {
  uint32_t m1 = add(1), m2 = add(2), m3 = add(3), m4 = add(4);
  // One update left for m1, none counted for m2, which is therefore permanent, and three for m3.
  st32(m1 + 36, 1);
  st32(m2 + 36, 0);
  st32(m3 + 36, 3);
  EXPECT_EQ(call_this(ListNode_RemoveAndFree, kAm, m4), 4);
  EXPECT_FALSE(heap_.live(m4));
  EXPECT_EQ(list(), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(array(), (std::vector<uint32_t>{3, 2, 1}));
  call_this(AssetManager_AgePointMarkers, kAm);
  EXPECT_EQ(list(), (std::vector<uint32_t>{3, 2}));
  EXPECT_EQ(array(), (std::vector<uint32_t>{3, 2}));
  EXPECT_FALSE(heap_.live(m1));
  EXPECT_EQ(ld32(m3 + 36), 2u);
  EXPECT_EQ(ld32(kAm + 156), m2);
  // m3 has 2 left and goes on the second pass; the remaining passes must leave m2 in place.
  for (int i = 0; i < 5; ++i) call_this(AssetManager_AgePointMarkers, kAm);
  EXPECT_EQ(list(), (std::vector<uint32_t>{2}));
  EXPECT_EQ(ld32(m2 + 36), 0u);
  call_this(ListNode_RemoveAndFree, kAm, m2);
  EXPECT_EQ(list(), (std::vector<uint32_t>{}));
  EXPECT_EQ(ld32(kAm + 156), 0u);
  EXPECT_EQ(ld32(kAm + 160), 0u);
  // Capacity, count and data are all 0: the rebuild frees the block and finds no marker to append.
  EXPECT_EQ(std::vector<uint32_t>({ld32(kRecord + 76), ld32(kRecord + 84), ld32(kRecord + 88)}),
            (std::vector<uint32_t>{0, 0, 0}));
}

TEST_F(PointMarkersTest, AppendGrowsByWholeSteps) {
  constexpr uint32_t kArr = 0x520000, kValue = 0x521000;
  put_words(kValue, {7, 8, 9, 10});
  put_words(kArr, {0, 16, 0, 0});
  struct Case {
    // With a step of 16, appending 0 allocates nothing, and the 17th point raises the capacity to
    // 32. Adding 40 needs 57, so it passes 48 and reaches 64 in a single reallocation; the last 7
    // fit exactly, which leaves three reallocations in all.
    uint32_t count, index, capacity, size;
  } cases[] = {{0, 0, 0, 0}, {16, 0, 16, 16}, {1, 16, 32, 17}, {40, 17, 64, 57}, {7, 57, 64, 64}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(PointArray_AppendCopies, kArr, kValue, k.count), 8);
    EXPECT_EQ(c.g_eax, k.index);
    EXPECT_EQ(ld32(kArr), k.capacity);
    EXPECT_EQ(ld32(kArr + 8), k.size);
  }
  uint32_t data = ld32(kArr + 12);
  EXPECT_EQ(heap_.size(data), 64u * 16);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(ld32(data + 16 * i + 12), 10u) << i;
  EXPECT_EQ(realloc_->count(), 3u);
}

}  // namespace point_markers_test
