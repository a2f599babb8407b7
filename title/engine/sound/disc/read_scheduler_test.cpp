/*
 * Checks how the disc read scheduler and its pools are built, initialised and destroyed, on guest
 * memory with a fake heap and fake virtual functions. The fixture fills the scheduler's storage
 * with 0xEE, so a test can tell a field that was written from one left alone. The initialisation
 * tests construct first, then swap in a table of fakes, because the initialiser calls through the
 * object's table. The allocation failure tests plant a marker near guest address 0 and check that
 * it survives.
 */
#include "title/engine/sound/disc/read_scheduler.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"

namespace read_scheduler_test {

namespace a = guest_addr;
namespace d = guest_data;

constexpr uint32_t kScheduler = 0x600000;
constexpr uint32_t kSchedulerTable = 0x610000;
constexpr uint32_t kEngine = 0x510000;
constexpr uint32_t kEngineTable = 0x511000;
// These three stand in as function addresses: they go into the tables' slots, and the fakes
// registered under them answer the virtual calls.
constexpr uint32_t kAllocBlock = 0x120000;
constexpr uint32_t kTime = 0x120100;
constexpr uint32_t kStartUp = 0x120200;

class ReadSchedulerTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // Must come before construction, since later checks for 0xEE rely on it to show which fields
    // neither constructor nor initialiser wrote.
    guest_fill(kScheduler, 0xEE, ReadScheduler::kSize);
    st32(d::SoundVoiceEngineInstance, kEngine);
    put_object(kEngine, kEngineTable);
    st32(kEngineTable + 4 * SoundVoiceEngine::kSlotAllocBlock, kAllocBlock);
    // The callee removes its two arguments, 8 bytes. The fixed result makes the slot buffer
    // addresses predictable.
    block_ = &fake(kAllocBlock, "AllocBlock").pops(8).returns(0x900000);
    time_ = &fake(kTime, "Time").returns(1234);
    start_up_ = &fake(kStartUp, "StartUp");
  }
  void construct() {
    // The value compared is the bytes of arguments the callee pops: 0 here, 20 for the
    // initialiser's five words.
    EXPECT_EQ(call_this(ReadScheduler_Construct, kScheduler), 0);
    EXPECT_EQ(c.g_eax, kScheduler);
  }
  void init(uint32_t keep0, uint32_t keep2, uint32_t chunk, uint32_t sector, uint32_t poll) {
    // Replaces the table the constructor stored, so this has to follow construct(); the time and
    // start-up slots then lead to the fakes.
    put_object(kScheduler, kSchedulerTable);
    st32(kSchedulerTable + 4 * ReadScheduler::kSlotTime, kTime);
    st32(kSchedulerTable + 4 * ReadScheduler::kSlotStartUp, kStartUp);
    EXPECT_EQ(call_this(ReadScheduler_Init, kScheduler, keep0, keep2, chunk, sector, poll), 20);
  }
  FakeGuestFunction* block_ = nullptr;
  FakeGuestFunction* time_ = nullptr;
  FakeGuestFunction* start_up_ = nullptr;
};

TEST_F(ReadSchedulerTest, ConstructionBuildsThreePoolsOfFreeRecords) {
  construct();
  EXPECT_EQ(ld32(kScheduler), d::ReadSchedulerBase_vtable);
  for (uint32_t off : {ReadScheduler::kPaused, ReadScheduler::kCurrentSlot,
                       ReadScheduler::kPartTableValid, ReadScheduler::kFilterOn})
    EXPECT_EQ(ld32(kScheduler + off), 0u) << off;
  // The constructor leaves this field alone; clearing it is the initialiser's work.
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kBusy), 0xEEEEEEEEu);
  struct Pool {
    uint32_t vtable, count;
  };
  // Counts are written out rather than taken from the header, so a changed constant there fails
  // the test.
  const Pool pools[] = {{d::ReadRequestPool0_vtable, 64},
                        {d::ReadRequestPool1_vtable, 64},
                        {d::ReadRequestPool2_vtable, 16}};
  for (uint32_t k = 0; k < 3; ++k) {
    uint32_t pool = ld32(kScheduler + ReadScheduler::kPools + 4 * k);
    ASSERT_NE(pool, 0u);
    EXPECT_EQ(heap_.size(pool), ReadRequestPool::kSize);
    EXPECT_EQ(ld32(pool + ReadRequestPool::kVtable), pools[k].vtable);
    EXPECT_EQ(ld32(pool + ReadRequestPool::kCursor), 0u);
    EXPECT_EQ(ld32(pool + ReadRequestPool::kCount), pools[k].count);
    EXPECT_EQ(ld32(pool + ReadRequestPool::kOwner), kScheduler);
    uint32_t records = ld32(pool + ReadRequestPool::kRecords);
    // For example 64 * 472 = 30208 bytes for the first two pools and 16 * 472 = 7552 for the
    // third.
    EXPECT_EQ(heap_.size(records), pools[k].count * DiscReadRequest::kSize);
    for (uint32_t i = 0; i < pools[k].count; ++i) {
      uint32_t r = records + i * DiscReadRequest::kSize;
      EXPECT_EQ(ld32(r + DiscReadRequest::kState), DiscReadRequest::kStateFree);
      EXPECT_EQ(ld32(r + DiscReadRequest::kHandle), 0xFFFFFFFFu);
      EXPECT_EQ(ld32(r + DiscReadRequest::kPriority), 15u);
      for (uint32_t off : {DiscReadRequest::kOpen, DiscReadRequest::kCancel,
                           DiscReadRequest::kFinished, DiscReadRequest::kReleaseRequested})
        EXPECT_EQ(ld32(r + off), 0u);
      EXPECT_EQ(ld32(r + DiscReadRequest::kBytesLeft), 0x51515151u) << "left as allocated";
    }
  }
}

TEST_F(ReadSchedulerTest, AFailedPoolAllocationLeavesThatPoolZeroAndWritesNothingAtZero) {
  int n = 0;
  alloc_->does([this, &n](GuestContext& g, const FakeCall& k) {
    // Only requests of 20 bytes, the pool objects, advance the counter; the record arrays are
    // larger and pass through. The second such request is therefore pool 1, whichever arrays are
    // allocated in between.
    g.g_eax = (k.args[0] == ReadRequestPool::kSize && ++n == 2) ? 0 : heap_.alloc(k.args[0]);
  });
  // With a pool pointer of 0, an unguarded owner store would land on this very address.
  st32(ReadRequestPool::kOwner, 0xCAFEF00D);
  construct();
  EXPECT_NE(ld32(kScheduler + ReadScheduler::kPool0), 0u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kPool1), 0u);
  EXPECT_NE(ld32(kScheduler + ReadScheduler::kPool2), 0u);
  EXPECT_EQ(ld32(ReadRequestPool::kOwner), 0xCAFEF00Du);
}

TEST_F(ReadSchedulerTest, APoolWithoutItsRecordArrayWritesNoRecord) {
  constexpr uint32_t kPool = 0x620000;
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // The handle of record 0 would fall here if the array pointer were 0, and would be overwritten
  // with 0xFFFFFFFF.
  st32(DiscReadRequest::kHandle, 0x12345678);
  EXPECT_EQ(call_this(ReadRequestPool_Construct, kPool, 16u), 4);
  EXPECT_EQ(ld32(kPool + ReadRequestPool::kRecords), 0u);
  // The count is stored before the allocation, so it reads 16 even though there are no records.
  EXPECT_EQ(ld32(kPool + ReadRequestPool::kCount), 16u);
  EXPECT_EQ(ld32(DiscReadRequest::kHandle), 0x12345678u);
}

TEST_F(ReadSchedulerTest, InitialisationAsAtStartUpKeepsNothing) {
  construct();
  // Non-zero values beforehand prove that the initialiser itself writes the zeros.
  guest_fill32(d::ReadKeepFlags, 7, 3);
  st32(d::ReadCacheMode, 7);
  st32(d::ReadWorkPending, 0x01010101);
  // The poll argument has a low byte of 0 under non-zero upper bytes: only that byte is stored,
  // turning 0xEEEEEEEE into 0xEEEEEE00.
  init(0, 0, 0x20000, 2048, 0x1234500);
  EXPECT_EQ(ld32(d::ReadCacheMode), 0u);
  EXPECT_EQ(ld32(d::ReadKeepFlags), 0u);
  EXPECT_EQ(ld32(d::ReadKeepFlags + 4), 0u);
  EXPECT_EQ(ld32(d::ReadKeepFlags + 8), 0u);
  EXPECT_EQ(ld32(d::ReadWorkPending), 0x01010100u) << "one byte";
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kChunkBytes), 0x20000u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kSectorBytes), 2048u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kPollMode), 0xEEEEEE00u) << "one byte";
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kPeriodStart), 1234u);
  for (uint32_t off : {ReadScheduler::kKeptSlotBusy, ReadScheduler::kReadInFlight,
                       ReadScheduler::kBusy, ReadScheduler::kUsefulBytes, ReadScheduler::kBusyTimes,
                       ReadScheduler::kBusyTimes + 8, ReadScheduler::kLargestSeek,
                       ReadScheduler::kPeriodLargestSeek, ReadScheduler::kHeadPosition})
    EXPECT_EQ(ld32(kScheduler + off), 0u) << off;
  // Covers the buffers, states and kept requests, six words that are written only in cache mode.
  // It stops before the current slot, which the constructor has zeroed.
  for (uint32_t off = ReadScheduler::kSlotBuffers; off < ReadScheduler::kCurrentSlot; off += 4)
    EXPECT_EQ(ld32(kScheduler + off), 0xEEEEEEEEu) << "slot fields as constructed";
  EXPECT_EQ(block_->count(), 0u);
  EXPECT_EQ(start_up_->count(), 1u);
  EXPECT_EQ(start_up_->call(0).ecx, kScheduler);
}

TEST_F(ReadSchedulerTest, CacheModeReservesTwoSlotBuffersWithASectorInFront) {
  construct();
  init(1, 0, 0x1000, 0x200, 1);
  EXPECT_EQ(ld32(d::ReadCacheMode), 1u);
  EXPECT_EQ(ld32(d::ReadKeepFlags), 1u);
  ASSERT_EQ(block_->count(), 1u);
  EXPECT_EQ(block_->call(0).ecx, kEngine);
  // 0x2000 + 0x600 = 0x2600 bytes. The first buffer spans 0x900200 to 0x901200, the second
  // 0x901400 to 0x902400, which leaves one more sector at the block's end.
  EXPECT_EQ(block_->call(0).args[0], 2u * 0x1000 + 3 * 0x200);
  EXPECT_EQ(block_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kSlotBuffers), 0x900200u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kSlotBuffers + 4), 0x900200u + 0x1000 + 0x200);
  for (uint32_t off = ReadScheduler::kSlotStates; off < ReadScheduler::kCurrentSlot; off += 4)
    EXPECT_EQ(ld32(kScheduler + off), 0u);
  // The hook has to run last, when the buffers and slot states are already in place.
  EXPECT_EQ(call_log().back(), "StartUp");

  struct Case {
    uint32_t keep0, keep2, cache;
  };
  // Only a keep value of exactly 1 turns cache mode on; a 2 does not, yet it is still stored
  // unchanged as the keep flag.
  const Case cases[] = {{0, 1, 1}, {2, 0, 0}, {0, 2, 0}};
  for (const Case& k : cases) {
    init(k.keep0, k.keep2, 0x1000, 0x200, 0);
    EXPECT_EQ(ld32(d::ReadCacheMode), k.cache);
    EXPECT_EQ(ld32(d::ReadKeepFlags + 8), k.keep2);
  }
}

TEST_F(ReadSchedulerTest, DeletingDestructors) {
  auto place = [this] { return heap_.alloc(ReadScheduler::kSize); };
  // A freed object is poisoned: its table is checked where it stays.
  auto base_table = [](uint32_t self, uint32_t flags) {
    // Bit 0 of the flags asks for the memory to be freed, so the table can be read back only when
    // it is clear.
    if ((flags & 1) == 0) {
      EXPECT_EQ(ld32(self), d::ReadSchedulerBase_vtable);
    }
  };
  expect_deleting_dtor(ReadScheduler_DeletingDtor, a::MemFree, place, base_table);
  // This one runs ReadScheduler_Destruct, while the other two hand a table address to the helper;
  // the stored base table is the same as for the base scheduler.
  expect_deleting_dtor(DiscReadScheduler_DeletingDtor, a::MemFree, place, base_table);
  // The scheduler-sized block from place is more than the 20 bytes a pool needs.
  expect_deleting_dtor(ReadRequestPoolBase_DeletingDtor, a::MemFree, place,
                       [](uint32_t self, uint32_t flags) {
                         if ((flags & 1) == 0) {
                           EXPECT_EQ(ld32(self), d::ReadRequestPoolBase_vtable);
                         }
                       });
}

}  // namespace read_scheduler_test
