/*
 * Runs the pair record's guest functions against a fake heap and checks the guest memory they
 * leave behind. Tests usually create a record, append to it or resize its inner array, then read
 * raw words back and ask the heap mocks how many blocks were allocated, resized or freed. Each
 * call also checks the number of argument bytes the callee removes. Memory failures are staged by
 * making the allocator return 0.
 */
#include "title/game/listeners/pair_array.h"

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_listeners.h"

namespace pair_array_test {

// Plain guest memory, not a heap block, for constructing a record in place.
constexpr uint32_t kRecord = 0x500000;

// The readers use literal offsets instead of the header's constants, so a changed constant makes
// them disagree with the code. The inner array starts at +8, which puts its allocated count at 8 +
// 4 = 12, its used count at 20 and its block pointer at 24.
class PairArrayTest : public FakeTitleHeapTest {
 protected:
  uint32_t create(uint32_t n) {
    EXPECT_EQ(call_std(SmallRecord28_Create, n), 4);
    return c.g_eax;
  }
  // The value goes before the key on the stack, the reverse of this helper's own parameter order.
  void append(uint32_t rec, uint32_t key, uint32_t value, GuestFn fn = PairArray_Append) {
    EXPECT_EQ(call_this(fn, rec, value, key), 8);
  }
  int32_t capacity(uint32_t rec) { return lds32(rec); }
  int32_t count(uint32_t rec) { return lds32(rec + 4); }
  int32_t allocated(uint32_t rec) { return lds32(rec + 12); }
  int32_t used(uint32_t rec) { return lds32(rec + 20); }
  uint32_t data(uint32_t rec) { return ld32(rec + 24); }
  uint32_t key(uint32_t rec, int i) { return ld32(data(rec) + 8u * i); }
  uint32_t value(uint32_t rec, int i) { return ld32(data(rec) + 8u * i + 4); }
  // Works on the inner array alone, so the record's capacity and count stay as they were.
  void set_size(uint32_t rec, int32_t n, uint32_t grow_by) {
    EXPECT_EQ(call_this(PairArray_SetSize, rec + 8, static_cast<uint32_t>(n), grow_by), 8);
  }
};

TEST_F(PairArrayTest, CreateBuildsTheRecord) {
  uint32_t rec = create(4);
  ASSERT_NE(rec, 0u);
  EXPECT_EQ(heap_.size(rec), 28u);
  EXPECT_EQ(ld32(rec + 8), guest_data::PairArrayInner_vtable);
  EXPECT_EQ(capacity(rec), 4);
  EXPECT_EQ(count(rec), 0);
  EXPECT_EQ(allocated(rec), 4);
  EXPECT_EQ(used(rec), 4);
  EXPECT_EQ(ld32(rec + 16), 0u);
  // Four elements of 8 bytes.
  EXPECT_EQ(heap_.size(data(rec)), 32u);
}

TEST_F(PairArrayTest, CreateFailsWithoutMemory) {
  alloc_->returns(0);
  EXPECT_EQ(create(10), 0u);
  // The one request is for the record; without it the constructor, and so the block request, never
  // runs.
  EXPECT_EQ(alloc_->count(), 1u);
}

TEST_F(PairArrayTest, FirstAppendToAnEmptyRecordAllocatesTen) {
  uint32_t rec = create(0);
  EXPECT_EQ(data(rec), 0u);
  EXPECT_EQ(alloc_->count(), 1u);  // the record only
  append(rec, 0x48000003, 0x42C80000);  // 100.0
  EXPECT_EQ(capacity(rec), 10);
  EXPECT_EQ(allocated(rec), 10);
  EXPECT_EQ(heap_.size(data(rec)), 80u);
  EXPECT_EQ(count(rec), 1);
  EXPECT_EQ(key(rec, 0), 0x48000003u);
  EXPECT_EQ(value(rec, 0), 0x42C80000u);
}

// The eleventh pair: capacity 20; the automatic step (10 / 8 -> 4) is short of it, so exactly 20.
TEST_F(PairArrayTest, EleventhPairGrowsToTwenty) {
  uint32_t rec = create(10);
  // Even values go through one appender and odd ones through the other, to show both share the
  // same state.
  for (uint32_t i = 0; i < 11; ++i) append(rec, 0x48000000 + (i & 1), 100 + i, i & 1 ? PairArray_AppendB : PairArray_Append);
  EXPECT_EQ(capacity(rec), 20);
  EXPECT_EQ(allocated(rec), 20);
  EXPECT_EQ(used(rec), 20);
  EXPECT_EQ(count(rec), 11);
  EXPECT_EQ(heap_.size(data(rec)), 160u);
  EXPECT_EQ(realloc_->count(), 1u);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(key(rec, i), 0x48000000u + (i & 1)) << i;
    EXPECT_EQ(value(rec, i), 100u + i) << i;
  }
}

// (allocated before, size before, grow-by, new size) -> allocation after.
TEST_F(PairArrayTest, GrowthSteps) {
  struct Case {
    int32_t size;
    uint32_t grow_by;
    int32_t new_size;
    int32_t expect;
  };
  // A grow-by of 0 is stored and selects the automatic step, an eighth of the used count: 100 / 8
  // = 12, giving 112.
  const Case cases[] = {
      {100, 0, 110, 112},      // step 12
      {100, 0, 101, 112},
      {10, 0, 11, 14},         // step clamped up to 4
      {16000, 0, 16001, 17024},  // step clamped down to 1024
      {10, 3, 11, 13},         // a set grow-by
      {10, 3, 30, 30},         // the new size when larger than the step
  };
  for (const Case& k : cases) {
    uint32_t rec = create(static_cast<uint32_t>(k.size));
    set_size(rec, k.new_size, k.grow_by);
    EXPECT_EQ(allocated(rec), k.expect) << k.size << " -> " << k.new_size;
    EXPECT_EQ(used(rec), k.new_size);
    EXPECT_EQ(heap_.size(data(rec)), 8u * k.expect);
    // The fixture is shared by the loop, so the latest call belongs to this case.
    EXPECT_EQ(realloc_->calls().back().args[1], 8u * k.expect);
  }
}

TEST_F(PairArrayTest, ShrinkKeepsTheBlockAndZeroFreesIt) {
  uint32_t rec = create(20);
  uint32_t block = data(rec);
  set_size(rec, 5, 0xFFFFFFFFu);
  EXPECT_EQ(data(rec), block);
  EXPECT_EQ(allocated(rec), 20);
  EXPECT_EQ(used(rec), 5);
  set_size(rec, 20, 0xFFFFFFFFu);  // as many as allocated: the block still holds them
  EXPECT_EQ(data(rec), block);
  EXPECT_EQ(allocated(rec), 20);
  EXPECT_EQ(used(rec), 20);
  EXPECT_EQ(realloc_->count(), 0u);
  // The grow-by is stored before the size is looked at, so 7 survives even though the block is
  // freed.
  set_size(rec, 0, 7);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(data(rec), 0u);
  EXPECT_EQ(allocated(rec), 0);
  EXPECT_EQ(used(rec), 0);
  EXPECT_EQ(ld32(rec + 16), 7u);
  set_size(rec, 0, 0xFFFFFFFFu);  // nothing to free; grow-by kept
  EXPECT_EQ(ld32(rec + 16), 7u);
  EXPECT_EQ(free_->count(), 1u);
}

TEST_F(PairArrayTest, AppendIndicesAndSetAt) {
  uint32_t rec = create(0);
  EXPECT_EQ(call_this(PairArray_AppendIndices, rec, 3u), 4);
  EXPECT_EQ(count(rec), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(key(rec, i), 0x48000000u);
    EXPECT_EQ(value(rec, i), static_cast<uint32_t>(i));
  }
  // Arguments are value, index, key.
  EXPECT_EQ(call_this(PairArray_SetAt, rec, 0x3DCCCCCDu, 1u, 0x48000003u), 12);  // 0.1
  EXPECT_EQ(key(rec, 1), 0x48000003u);
  EXPECT_EQ(value(rec, 1), 0x3DCCCCCDu);
  EXPECT_EQ(count(rec), 3);
  EXPECT_EQ(call_this(PairArray_AppendIndices, rec, 0u), 4);
  // Read as signed, this is -1.
  EXPECT_EQ(call_this(PairArray_AppendIndices, rec, 0xFFFFFFFFu), 4);  // n <= 0: nothing
  EXPECT_EQ(count(rec), 3);
}

TEST_F(PairArrayTest, ConstructOnCallerMemory) {
  // Nines in all seven words show that the constructor writes every field itself.
  put_words(kRecord, {9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(call_this(PairArray_Construct, kRecord, 0u), 4);
  EXPECT_EQ(c.g_eax, kRecord);
  for (uint32_t off = 0; off < 28; off += 4) {
    EXPECT_EQ(ld32(kRecord + off), off == 8 ? guest_data::PairArrayInner_vtable : 0u) << off;
  }
}

TEST_F(PairArrayTest, DtorAndDelete) {
  uint32_t rec = create(3);
  uint32_t block = data(rec);
  // Wiped so that the later check proves the destructor writes the table pointer back.
  st32(rec + 8, 0);
  EXPECT_EQ(call_this(SmallRecord28_dtor, rec), 0);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(data(rec), 0u);
  EXPECT_EQ(ld32(rec + 8), guest_data::PairArrayInner_vtable);
  EXPECT_EQ(capacity(rec), 3);
  EXPECT_EQ(call_this(SmallRecord28_dtor, rec), 0);  // no block: no free
  EXPECT_EQ(free_->count(), 1u);

  uint32_t rec2 = create(2);
  uint32_t block2 = data(rec2);
  EXPECT_EQ(call_std(SmallRecord28_Delete, rec2), 4);
  EXPECT_FALSE(heap_.live(block2));
  EXPECT_FALSE(heap_.live(rec2));
  // The record goes last, after its block.
  EXPECT_EQ(free_->calls().back().args[0], rec2);
  EXPECT_EQ(call_std(SmallRecord28_Delete, 0u), 4);
  // One free from the first destructor call plus two from the delete; deleting 0 adds none.
  EXPECT_EQ(free_->count(), 3u);
}

// The heap failing the block leaves the array empty; appends then store nothing rather than
// writing through a null block.
TEST_F(PairArrayTest, FailedBlockKeepsTheArrayEmpty) {
  uint32_t rec = create(0);
  alloc_->returns(0);
  append(rec, 0x48000000, 1);
  EXPECT_EQ(data(rec), 0u);
  EXPECT_EQ(allocated(rec), 0);
  EXPECT_EQ(used(rec), 0);
  EXPECT_EQ(count(rec), 0);
  // Element 0 of a null block would land at addresses 0 and 4.
  EXPECT_EQ(ld32(0), 0u);
  EXPECT_EQ(ld32(4), 0u);
}

}  // namespace pair_array_test
