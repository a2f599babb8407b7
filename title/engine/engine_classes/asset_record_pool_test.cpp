/*
 * Exercises the pool against a fake heap and fake record routines, so block sizes, live blocks and
 * the order of constructor and destructor calls can all be observed. Each construction stamps a
 * new serial number into the record, which tells a renewed record from one that was merely copied.
 * Teardown destroys the pool and expects no live block, so each test also checks for leaks,
 * including those that make an allocation fail.
 */
#include "title/engine/engine_classes/asset_record_pool.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"

namespace asset_record_pool_test {

constexpr uint32_t kPool = 0x500000;
constexpr uint32_t kRecordVt = 0x560000;
constexpr uint32_t kRecordDtor = 0x570000;
constexpr uint32_t kRecord = AssetRecordPool::kRecordSize;

class AssetRecordPoolTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // Slot 0 of the record table is the one the pool calls to destroy a record.
    st32(kRecordVt, kRecordDtor);
    // The record constructor marks the record: its table and a construction serial at +4.
    ctor_ = &fake(guest_addr::PackageTexture_ctor, "PackageTexture_ctor")
                 .does([this](GuestContext& g, const FakeCall& k) {
                   // The table must be written here, because the pool later destroys the record
                   // through it.
                   st32(k.ecx, kRecordVt);
                   st32(k.ecx + 4, ++serial_);
                   g.g_eax = k.ecx;
                 });
    dtor_ = &fake(kRecordDtor, "Record_Destroy").pops(4);
  }
  void TearDown() override {
    call_this(AssetRecordPool_Destroy, kPool);
    EXPECT_EQ(heap_.live_count(), 0);
    FakeTitleHeapTest::TearDown();
  }
  bool init(uint32_t count) {
    EXPECT_EQ(call_this(AssetRecordPool_Init, kPool, count), 4);
    return c.al() != 0;
  }
  int32_t allocate() {
    EXPECT_EQ(call_this(AssetRecordPool_Allocate, kPool), 0);
    return static_cast<int32_t>(c.g_eax);
  }
  uint32_t chunk(uint32_t ci) { return ld32(ld32(kPool + AssetRecordPool::kChunks) + 4 * ci); }
  uint32_t bitmap_word(uint32_t ci, uint32_t w) {
    return ld32(ld32(kPool + AssetRecordPool::kBitmaps) + 16 * ci + 4 * w);
  }
  // Makes the n-th MemAlloc from now fail.
  void fail_alloc(int n) {
    fake(guest_addr::MemAlloc, "MemAlloc")
        .does([this, n](GuestContext& g, const FakeCall& k) mutable {
          // The counter passes zero only once, so allocations after the failing one succeed again.
          g.g_eax = --n == 0 ? 0u : heap_.alloc(k.args[0]);
        });
  }
  uint32_t serial_ = 0;
  FakeGuestFunction* ctor_ = nullptr;
  FakeGuestFunction* dtor_ = nullptr;
};

TEST_F(AssetRecordPoolTest, InitChunksOf64) {
  EXPECT_TRUE(init(64));
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kChunkCount), 1u);
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kLastCount), 64u);
  // Init builds no bitmaps; the first allocation does.
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kBitmaps), 0u);
  EXPECT_EQ(ctor_->count(), 64u);
  call_this(AssetRecordPool_Destroy, kPool);
  EXPECT_EQ(dtor_->count(), 64u);
  EXPECT_EQ(dtor_->call(0).args[0], 0u);
  EXPECT_TRUE(init(65));
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kChunkCount), 2u);
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kHighWater), 65u);
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kLastCount), 1u);
  // The last chunk has room for its single record only, 80 bytes.
  EXPECT_EQ(heap_.size(chunk(1)), kRecord);
  // The first Init made calls 0 to 63, so call 64 is the first of the second Init.
  EXPECT_EQ(ctor_->call(64).ecx, chunk(0));  // constructed in address order
  EXPECT_TRUE(init(0));                      // 0 destroys
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kChunks), 0u);
}

TEST_F(AssetRecordPoolTest, FirstAllocationSealsAndFillsTheShortChunk) {
  init(65);
  uint32_t short_chunk = chunk(1);
  uint32_t serial0 = ld32(short_chunk + 4);
  // Initial records hold indices 0 to 64, so the lowest free one is slot 1 of chunk 1.
  EXPECT_EQ(allocate(), 65);
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kHighWater), 66u);
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kLastCount), 64u);
  EXPECT_NE(chunk(1), short_chunk);
  EXPECT_FALSE(heap_.live(short_chunk));
  EXPECT_EQ(ld32(chunk(1) + 4), serial0);  // the existing record copied byte for byte
  EXPECT_EQ(bitmap_word(0, 0), 0xFFFFFFFFu);
  // A full chunk has all four words set, though 64 records need only two.
  EXPECT_EQ(bitmap_word(0, 3), 0xFFFFFFFFu);
  // Bit 0 is the initial record and bit 1 the one just allocated.
  EXPECT_EQ(bitmap_word(1, 0), 3u);
  EXPECT_EQ(bitmap_word(1, 1), 0u);
}

TEST_F(AssetRecordPoolTest, FreeRenewsAndTheLowestFreeBitComesBack) {
  init(64);
  EXPECT_EQ(allocate(), 64);  // the first chunk is full: a new chunk
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kChunkCount), 2u);
  // Drops the call made when the allocation above renewed its slot, so that only Free's is
  // counted.
  dtor_->clear();
  uint32_t before = ld32(chunk(0) + 3 * kRecord + 4);
  EXPECT_EQ(call_this(AssetRecordPool_Free, kPool, 3u), 4);
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(dtor_->count(), 1u);
  EXPECT_EQ(dtor_->call(0).ecx, chunk(0) + 3 * kRecord);
  EXPECT_NE(ld32(chunk(0) + 3 * kRecord + 4), before);  // constructed again
  // Bit 3 is cleared: 0xFFFFFFFF without 0x8.
  EXPECT_EQ(bitmap_word(0, 0), 0xFFFFFFF7u);
  EXPECT_EQ(allocate(), 3);
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kHighWater), 65u);  // never lowered
}

TEST_F(AssetRecordPoolTest, IndexOf) {
  init(65);
  const struct {
    uint32_t address;
    int32_t index;
  } cases[] = {{chunk(0), 0},
               {chunk(0) + 5 * kRecord, 5},
               {chunk(0) + 5 * kRecord + 79, 5},
               {chunk(1) + 2 * kRecord, 66},  // the full span counts, even for the short chunk
               {chunk(0) - 1, -1},
               {0x10, -1}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(AssetRecordPool_IndexOf, kPool, k.address), 4);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.index) << std::hex << k.address;
  }
}

TEST_F(AssetRecordPoolTest, InitFailureLeavesADestroyablePool) {
  fail_alloc(3);  // the array, chunk 0, then chunk 1 fails
  // 200 records need four chunks; only chunk 0 is obtained, and its 64 records are all that
  // Destroy may touch.
  EXPECT_FALSE(init(200));
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kChunkCount), 1u);
  dtor_->clear();
  call_this(AssetRecordPool_Destroy, kPool);
  EXPECT_EQ(dtor_->count(), 64u);
}

TEST_F(AssetRecordPoolTest, AllocationFailuresLeaveThePoolUnchanged) {
  init(65);
  fail_alloc(2);  // the bitmaps succeed, the full chunk fails
  EXPECT_EQ(allocate(), -1);
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kBitmaps), 0u);  // unsealed again
  EXPECT_EQ(ld32(kPool + AssetRecordPool::kLastCount), 1u);
  fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall& k) {
    g.g_eax = heap_.alloc(k.args[0]);
  });
  // Sealing starts over from the untouched short chunk, and the retry gives the index it would
  // have given at first.
  EXPECT_EQ(allocate(), 65);
  // Growing: a failed chunk or bitmap allocation gives back what was taken.
  for (int fail = 1; fail <= 3; ++fail) {
    // Just the last chunk can have free slots here, as the seal marked the earlier one full. Its
    // first two bitmap words cover all 64 records.
    uint32_t n = ld32(kPool + AssetRecordPool::kChunkCount);
    // Fill every free slot first so that the next allocation must grow.
    while (bitmap_word(n - 1, 0) != 0xFFFFFFFFu || bitmap_word(n - 1, 1) != 0xFFFFFFFFu) allocate();
    int live = heap_.live_count();
    // 1 fails the pointer array, 2 the chunk and 3 the bitmaps.
    fail_alloc(fail);
    EXPECT_EQ(allocate(), -1) << fail;
    // An equal count shows that blocks taken before the failure were freed and the old ones kept.
    EXPECT_EQ(heap_.live_count(), live);
    EXPECT_EQ(ld32(kPool + AssetRecordPool::kChunkCount), n);
    fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = heap_.alloc(k.args[0]);
    });
  }
}

}  // namespace asset_record_pool_test
