/*
 * Drives the record arrays' resize routines, destructors and element constructors, mostly on one
 * 20-byte array at a fixed guest address. Before each test the fixture zeroes that header, gives
 * it a vtable and replaces the two Array104 clearing routines with recording fakes, so a test can
 * tell which pairs were torn down and in what order. Element blocks come from the fake title heap,
 * which answers whether a block is still live and how large it is. Results are read back from the
 * array's header in guest memory.
 */
#include "title/engine/resources/record_arrays.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_resources.h"

namespace record_arrays_test {

constexpr uint32_t kArray = 0x500000;

class RecordArraysTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // Five words cover the whole header, so step, count, capacity and data begin at 0. The vtable
    // has to be stored after the fill, which would otherwise wipe it.
    guest_fill32(kArray, 0, 5);
    st32(kArray, guest_data::WordArrayDerived_vtable);
    clear_ = &fake(guest_addr::Array104_Clear, "Array104_Clear");
    clear_four_ = &fake(guest_addr::Array104_ClearFour, "Array104_ClearFour");
  }
  // The expected 8 is the size of the two stack arguments the callee pops. The default step of -1
  // is kKeepStep, so the stored growth step stays in force unless a test passes another.
  void set_size(GuestFn fn, int32_t n, int32_t step = -1) {
    EXPECT_EQ(call_this(fn, kArray, static_cast<uint32_t>(n), static_cast<uint32_t>(step)), 8);
  }
  int32_t field(uint32_t f) const { return lds32(kArray + f); }
  uint32_t data() const { return ld32(kArray + RecordArray::kData); }
  FakeGuestFunction* clear_ = nullptr;
  FakeGuestFunction* clear_four_ = nullptr;
};

// Each case first builds a block of exactly `from` elements, then grows it once. The new capacity
// is the larger of the requested size and the old capacity plus the step: 16 to 17 gives 16 + 4 =
// 20, while 16 to 40 passes 20 and gets 40.
TEST_F(RecordArraysTest, AutomaticGrowthIsAnEighthWithinFourAnd1024) {
  const struct {
    int32_t from, to, capacity;
  } cases[] = {
      {40, 41, 45},  // 40 / 8 = 5
      {8, 9, 12},    // 1, raised to 4
      {16, 17, 20},
      {8000, 8001, 9000},     // 1000
      {16000, 16001, 17024},  // 2000, capped at 1024
      {16, 40, 40},           // beyond capacity + step: exactly the size asked
  };
  for (const auto& k : cases) {
    // Clears everything behind the vtable, so each case starts with no block and with step 0, the
    // automatic one.
    guest_fill32(kArray + 4, 0, 4);
    set_size(WordArray_SetSize, k.from);
    EXPECT_EQ(field(RecordArray::kCapacity), k.from) << "a fresh block holds exactly n";
    for (int32_t i = 0; i < k.from; ++i) st32(data() + 4 * i, 0x100 + i);
    set_size(WordArray_SetSize, k.to);
    EXPECT_EQ(field(RecordArray::kCapacity), k.capacity) << k.from;
    EXPECT_EQ(field(RecordArray::kCount), k.to) << k.from;
    EXPECT_EQ(heap_.size(data()), static_cast<uint32_t>(k.capacity) * 4) << k.from;
    EXPECT_EQ(ld32(data() + 4 * (k.from - 1)), 0x100u + k.from - 1) << "contents kept";
    for (int32_t i = k.from; i < k.to; ++i) ASSERT_EQ(ld32(data() + 4 * i), 0u) << i;
    // Frees the block before the next case zeroes the header, which would lose the only pointer to
    // it.
    set_size(WordArray_SetSize, 0);
  }
}

TEST_F(RecordArraysTest, SizeZeroFreesAndShrinkingKeepsTheBlock) {
  set_size(WordArray_SetSize, 0);
  EXPECT_EQ(alloc_->count() + free_->count(), 0u) << "nothing to free, nothing allocated";
  set_size(WordArray_SetSize, 10);
  const uint32_t block = data();
  for (uint32_t i = 0; i < 10; ++i) st32(block + 4 * i, 0x200 + i);
  set_size(WordArray_SetSize, 5);
  EXPECT_EQ(data(), block);
  EXPECT_EQ(field(RecordArray::kCapacity), 10);
  EXPECT_EQ(field(RecordArray::kCount), 5);
  // Growing from 5 to 8 fits the capacity of 10, so the block stays. Elements 5 to 7 still hold
  // 0x205 to 0x207 from before the shrink and must be zeroed again; element 8 lies past the new
  // count and keeps its value.
  set_size(WordArray_SetSize, 8);
  EXPECT_EQ(ld32(block + 4 * 4), 0x204u);
  EXPECT_EQ(ld32(block + 4 * 5), 0u) << "newly covered: zeroed";
  EXPECT_EQ(ld32(block + 4 * 7), 0u);
  EXPECT_EQ(ld32(block + 4 * 8), 0x208u) << "not covered: left";
  set_size(WordArray_SetSize, 0);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(data(), 0u);
  EXPECT_EQ(field(RecordArray::kCapacity), 0);
  // Capacity went back to 0 with the block, so this is a first allocation again: exactly 3
  // elements of 4 bytes, with no growth step added.
  set_size(WordArray_SetSize, 3);
  EXPECT_EQ(heap_.size(data()), 12u);
}

TEST_F(RecordArraysTest, TheGrowStepArgument) {
  // The first block ignores the step and holds exactly 4 elements. The step counts from the next
  // growth on: 4 + 7 = 11.
  set_size(WordArray_SetSize, 4, 7);
  EXPECT_EQ(field(RecordArray::kStep), 7);
  set_size(WordArray_SetSize, 5);
  EXPECT_EQ(field(RecordArray::kStep), 7) << "-1 keeps it";
  EXPECT_EQ(field(RecordArray::kCapacity), 11);
  set_size(WordArray_SetSize, 5, 0);
  EXPECT_EQ(field(RecordArray::kStep), 0) << "0 replaces it";
}

// Covers both ways to get a block: the first allocation and the reallocation of an existing one.
// Header fields may change only once the new block is known to exist, or count and capacity would
// describe memory the array does not have.
TEST_F(RecordArraysTest, AFailedAllocationLeavesTheArrayAsItWas) {
  alloc_->returns(0).does(nullptr);
  set_size(WordArray_SetSize, 4);
  EXPECT_EQ(data(), 0u);
  EXPECT_EQ(field(RecordArray::kCount), 0);
  EXPECT_EQ(field(RecordArray::kCapacity), 0);
  // Puts the heap-backed allocation back, so that the array owns a real block when the
  // reallocation is made to fail next.
  fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall& k) {
    g.g_eax = heap_.alloc(k.args[0]);
  });
  set_size(WordArray_SetSize, 4);
  const uint32_t block = data();
  realloc_->returns(0).does(nullptr);
  set_size(WordArray_SetSize, 40);
  EXPECT_EQ(data(), block);
  EXPECT_EQ(field(RecordArray::kCount), 4);
  EXPECT_EQ(field(RecordArray::kCapacity), 4);
}

TEST_F(RecordArraysTest, WordArrayDeletingDestructor) {
  // The object itself is a heap block here, unlike kArray, because flag 1 makes the deleting
  // destructor free it.
  const uint32_t object = heap_.alloc(20);
  guest_fill32(object, 0, 5);
  c.g_ecx = object;
  call_this(WordArray_SetSize, object, 6u, 0xFFFFFFFFu);
  const uint32_t block = ld32(object + RecordArray::kData);
  // Flag 0 tears the array down but keeps the object's memory. The base vtable is left in place
  // and the data pointer is zeroed, while the count stays 6, so the count of a destroyed array
  // says nothing about its block.
  EXPECT_EQ(call_this(WordArray_DeletingDtor, object, 0u), 4);
  EXPECT_EQ(c.g_eax, object);
  EXPECT_EQ(ld32(object), guest_data::WordArray_vtable);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(ld32(object + RecordArray::kData), 0u);
  EXPECT_EQ(lds32(object + RecordArray::kCount), 6) << "size left";
  EXPECT_TRUE(heap_.live(object));
  call_this(WordArray_DeletingDtor, object, 1u);
  EXPECT_FALSE(heap_.live(object));
}

TEST_F(RecordArraysTest, ZeroingConstructors) {
  constexpr uint32_t kAt = 0x510000;
  // The 0x77 pattern shows an overrun: three words end at +12, and two pairs starting at +16 end
  // at +32, so the word at each of those offsets must keep the pattern.
  guest_fill(kAt, 0x77, 64);
  EXPECT_EQ(call_std(ConstructZeroWords, kAt, 3u), 0) << "cdecl";
  EXPECT_EQ(ld32(kAt + 8), 0u);
  EXPECT_EQ(ld32(kAt + 12), 0x77777777u);
  EXPECT_EQ(call_std(ConstructZeroPairs, kAt + 16, 2u), 0);
  EXPECT_EQ(ld32(kAt + 28), 0u);
  EXPECT_EQ(ld32(kAt + 32), 0x77777777u);
  call_std(ConstructZeroPairs, kAt + 32, 0u);
  EXPECT_EQ(ld32(kAt + 32), 0x77777777u);
  // With base 0 and two words, element 0 falls on address 0 and is skipped, while element 1 at
  // address 4 is still zeroed. The null check therefore applies to each element, not to the whole
  // range.
  st32(4, 0x55);
  call_std(ConstructZeroWords, 0u, 2u);  // the element at address 0 is skipped
  EXPECT_EQ(ld32(4), 0u);
  guest_fill(kAt, 0x77, 8);
  EXPECT_EQ(call_this(ZeroPair_ctor, kAt), 0);
  EXPECT_EQ(c.g_eax, kAt);
  EXPECT_EQ(ld32(kAt), 0u);
  EXPECT_EQ(ld32(kAt + 4), 0u);
}

TEST_F(RecordArraysTest, Array104ArraysBuildZeroPairsAndClearDroppedOnes) {
  set_size(Array104Array_SetSize, 3);
  const uint32_t block = data();
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ld32(block + 8 * i), 0u);
    EXPECT_EQ(ld32(block + 8 * i + 4), 0u);
  }
  // Dropping from 3 to 1 clears pairs 1 and 2, at +8 and +16, in rising order. Pair 0 stays
  // untouched and the block is kept.
  set_size(Array104Array_SetSize, 1);
  ASSERT_EQ(clear_->count(), 2u);
  EXPECT_EQ(clear_->call(0).ecx, block + 8);
  EXPECT_EQ(clear_->call(1).ecx, block + 16);
  clear_->clear();
  set_size(Array104Array_SetSize, 2);
  EXPECT_EQ(call_this(Array104Array_dtor, kArray), 0);
  EXPECT_EQ(ld32(kArray), guest_data::Array104Array_vtable);
  EXPECT_EQ(clear_->count(), 2u);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(data(), 0u);
  clear_->clear();
  // A second destruction finds no block any more, so it must not clear any pair.
  call_this(Array104Array_dtor, kArray);
  EXPECT_EQ(clear_->count(), 0u);

  const uint32_t object = heap_.alloc(20);
  guest_fill32(object, 0, 5);
  EXPECT_EQ(call_this(Array104Array_DeletingDtor, object, 1u), 4);
  EXPECT_FALSE(heap_.live(object));
}

TEST_F(RecordArraysTest, CellStatesGetAnEmptyItemArray) {
  set_size(CellStateArray_SetSize, 2);
  const uint32_t block = data();
  EXPECT_EQ(heap_.size(block), 2 * CellState::kSize);
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t s = block + CellState::kSize * i;
    EXPECT_EQ(ld32(s + CellState::kChildHead), 0u);
    EXPECT_EQ(ld32(s + CellState::kChildTail), 0u);
    EXPECT_EQ(ld32(s + CellState::kItems), guest_data::Array104ArrayDerived_vtable);
    // The four words behind the embedded array's vtable are its capacity, step, count and data: an
    // empty array with automatic growth.
    for (uint32_t f = 4; f < 20; f += 4) EXPECT_EQ(ld32(s + CellState::kItems + f), 0u);
    for (uint32_t f = 0; f < 16; f += 4) EXPECT_EQ(ld32(s + CellState::kLoadedItems + f), 0u);
    EXPECT_EQ(ld8(s + CellState::kLoaded), 0x51u) << "left for the cell set's reset";
    EXPECT_EQ(ld32(s + CellState::kNext), 0x51515151u);
  }
  // An item array of cell 1 with a block: shrinking tears it down.
  const uint32_t items = block + CellState::kSize + CellState::kItems;
  c.g_ecx = items;
  call_this(Array104Array_SetSize, items, 2u, 0xFFFFFFFFu);
  const uint32_t pairs = ld32(items + RecordArray::kData);
  // Dropping cell 1 destroys its embedded item array: both pairs are cleared, their block is freed
  // and the base vtable is left behind. The cell block itself stays allocated.
  set_size(CellStateArray_SetSize, 1);
  EXPECT_EQ(ld32(items), guest_data::Array104Array_vtable);
  EXPECT_FALSE(heap_.live(pairs));
  EXPECT_EQ(clear_->count(), 2u);

  const uint32_t object = heap_.alloc(20);
  guest_fill32(object, 0, 5);
  c.g_ecx = object;
  call_this(CellStateArray_SetSize, object, 3u, 0xFFFFFFFFu);
  const uint32_t states = ld32(object + RecordArray::kData);
  EXPECT_EQ(call_this(CellStateArray_DeletingDtor, object, 1u), 4);
  EXPECT_FALSE(heap_.live(states));
  EXPECT_FALSE(heap_.live(object));
}

TEST_F(RecordArraysTest, PackageObjectsAreBuiltAndTornDown) {
  // Package objects are built by one call for the whole range, which receives the first new
  // element and the number of elements.
  auto& construct = fake(guest_addr::PackageObject_ConstructArray, "PackageObject_ConstructArray");
  set_size(PackageObjectArray_SetSize, 2);
  const uint32_t block = data();
  ASSERT_EQ(construct.count(), 1u);
  EXPECT_EQ(construct.call(0).args[0], block);
  EXPECT_EQ(construct.call(0).args[1], 2u);
  // Empties the log, so that the order checked below holds only calls made by the teardown.
  clear_calls();
  set_size(PackageObjectArray_SetSize, 1);
  const uint32_t parts = block + PackageObject::kSize + PackageObject::kParts;
  // One ClearFour call handles the four pairs together, then each pair is cleared singly from last
  // to first, at +24, +16, +8 and +0 of the parts. The dropped element is number 1, so its parts
  // start at 156 + 96 = 252 in the block.
  EXPECT_THAT(call_log(),
              ::testing::ElementsAre("Array104_ClearFour", "Array104_Clear", "Array104_Clear",
                                     "Array104_Clear", "Array104_Clear"));
  EXPECT_EQ(clear_four_->call(0).ecx, parts);
  EXPECT_EQ(clear_->call(0).ecx, parts + 24);
  EXPECT_EQ(clear_->call(1).ecx, parts + 16);
  EXPECT_EQ(clear_->call(2).ecx, parts + 8);
  EXPECT_EQ(clear_->call(3).ecx, parts);

  // Flag 0 is needed because kArray is a fixed address, not a heap block. The second ClearFour
  // call comes from element 0, which survived the shrink.
  EXPECT_EQ(call_this(PackageObjectArray_DeletingDtor, kArray, 0u), 4);
  EXPECT_EQ(ld32(kArray), guest_data::PackageObjectArray_vtable);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(clear_four_->count(), 2u);
}

}  // namespace record_arrays_test
