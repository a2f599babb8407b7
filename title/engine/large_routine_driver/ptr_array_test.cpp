/*
 * Runs the pointer-array routines on an array header at a fixed guest address, with its entries on
 * a fake heap, and the triangle test on points and vertices written to guest memory. Results come
 * back through EAX or AL, which the small helpers read after each call.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"

namespace ptr_array_test {

constexpr uint32_t kArray = 0x500000;

class PtrArrayTest : public FakeTitleHeapTest {
 protected:
  // The values must fit the capacity. A capacity of 0 or less gets no block, so values must then
  // be empty.
  void put_array(int32_t capacity, int32_t step, std::vector<uint32_t> values) {
    uint32_t block = capacity > 0 ? heap_.alloc(static_cast<uint32_t>(capacity) * 4) : 0;
    for (size_t i = 0; i < values.size(); ++i) st32(block + 4 * static_cast<uint32_t>(i), values[i]);
    put_words(kArray, {static_cast<uint32_t>(capacity), static_cast<uint32_t>(step),
                       static_cast<uint32_t>(values.size()), block});
  }
  int32_t index_of(uint32_t v) {
    call_std(PtrArray_IndexOf, kArray, v);
    return static_cast<int32_t>(c.g_eax);
  }
  int32_t add(uint32_t v) {
    EXPECT_EQ(call_std(PtrArray_AddUnique, kArray, v), 0);
    return static_cast<int32_t>(c.g_eax);
  }
};

TEST_F(PtrArrayTest, IndexOfFindsTheFirst) {
  put_words(kArray, {0, 4, 0, 0});
  EXPECT_EQ(index_of(5), -1);
  put_array(4, 4, {7, 9, 7});
  EXPECT_EQ(index_of(7), 0);
  EXPECT_EQ(index_of(9), 1);
  EXPECT_EQ(index_of(8), -1);
  EXPECT_EQ(add(7), 0);
  EXPECT_EQ(ld32(kArray + PtrArray::kCount), 3u);
}

TEST_F(PtrArrayTest, AddUniqueGrowsByTheStep) {
  put_array(4, 4, {1, 2, 3, 4});
  // Capacity 4 is less than the 5 needed, so one step of 4 makes it 8.
  EXPECT_EQ(add(5), 3);  // the count before minus one
  EXPECT_EQ(realloc_->count(), 1u);
  EXPECT_EQ(ld32(kArray + PtrArray::kCapacity), 8u);
  EXPECT_EQ(ld32(kArray + PtrArray::kCount), 5u);
  EXPECT_EQ(ld32(ld32(kArray + PtrArray::kEntries) + 16), 5u);
  put_words(kArray, {0, 3, 0, 0});
  // The result goes unchecked: an old count of 0 gives -1, the same value as a failed growth.
  add(11);
  EXPECT_EQ(ld32(kArray + PtrArray::kCapacity), 3u);
  EXPECT_EQ(ld32(ld32(kArray + PtrArray::kEntries)), 11u);
}

TEST_F(PtrArrayTest, AddUniqueWithAFailingHeapStoresNothing) {
  // With a count of 1 success would return 0, so -1 can be told apart as the failure.
  put_array(1, 1, {1});
  uint32_t block = ld32(kArray + PtrArray::kEntries);
  fake(guest_addr::MemRealloc, "MemRealloc").returns(0);
  EXPECT_EQ(add(2), -1);
  EXPECT_EQ(ld32(kArray + PtrArray::kEntries), block);
  EXPECT_EQ(ld32(kArray + PtrArray::kCount), 1u);
  EXPECT_EQ(ld32(kArray + PtrArray::kCapacity), 1u);
}

class PointInTriangleTest : public GuestTest {
 protected:
  uint8_t inside(float x, float z, std::vector<float> xz) {
    uint32_t p = 0x500000, v = 0x501000;
    put_floats(p, {x, 123.0f, z, 0.0f});
    // The heights differ widely from the point's 123 to show that Y plays no part.
    for (uint32_t i = 0; i < 3; ++i) put_floats(v + 16 * i, {xz[2 * i], -50.0f * i, xz[2 * i + 1], 0.0f});
    EXPECT_EQ(call_this(Point_InTriangleXZ, p, v), 4);
    return c.al();
  }
};

TEST_F(PointInTriangleTest, Cases) {
  std::vector<float> t = {0, 0, 10, 0, 0, 10};
  EXPECT_EQ(inside(2, 2, t), 1u);
  EXPECT_EQ(inside(8, 8, t), 0u);
  EXPECT_EQ(inside(-1, 2, t), 0u);
  std::vector<float> apex = {0, 0, 4, 5, 8, 0};
  // The ray passes through the apex: both edges meeting there count, and 2 crossings mean outside.
  EXPECT_EQ(inside(1, 5, apex), 0u);
  EXPECT_EQ(inside(3, 4, apex), 0u);
  EXPECT_EQ(inside(4, 2, apex), 1u);
  std::vector<float> line = {0, 0, 2, 2, 4, 4};
  EXPECT_EQ(inside(1, 2, line), 0u);
  EXPECT_EQ(inside(3, 1, line), 0u);
}

}  // namespace ptr_array_test
