/*
 * Checks the sample memory allocator on a real pool record in guest memory, then the voice
 * engine's platform operations with the scheduler, heaps and clock replaced by fakes. The pool
 * tests compare the live entries of the table after sequences of allocating and freeing. The
 * engine tests follow a request through to the fake that should receive it and check the object,
 * the arguments and the result. Some operations go through the engine's own virtual table, so that
 * fixture builds a table whose slots can be faked one by one.
 */
#include "title/engine/sound/output/sample_memory.h"

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace sample_memory_test {

constexpr uint32_t kPool = 0x500000;
constexpr uint32_t kBase = 0x1000000;
constexpr uint32_t kEngine = 0x510000;
constexpr uint32_t kBlock = 0x520000;
constexpr uint32_t kTwoMegabytes = 2u << 20;  // written so: the number equals a listed guest address

namespace a = guest_addr;

// The defaulted comparison lets whole tables be checked against a literal list of offset in KB,
// size in KB and state.
struct Entry {
  uint32_t offset, size, state;
  bool operator==(const Entry&) const = default;
};

// Starts from a 64 KB pool. The helpers also check the value returned by call_this, which is the
// number of argument bytes the routine removed: 8 for two words, 4 for one.
class SampleMemoryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The filler shows which words the set-up leaves alone.
    for (uint32_t i = 0; i < 248; i += 4) st32(kPool + i, 0xEEEEEEEE);
    EXPECT_EQ(call_this(SampleMemoryPool_Init, kPool, kBase, 64u * 1024), 8);
    EXPECT_EQ(c.g_eax, kPool);
  }
  uint32_t alloc(uint32_t bytes) {
    EXPECT_EQ(call_this(SampleMemoryPool_Alloc, kPool, bytes), 4);
    return c.g_eax;
  }
  void release(uint32_t address) { EXPECT_EQ(call_this(SampleMemoryPool_Free, kPool, address), 4); }
  uint32_t used() {
    call_this(SampleMemoryPool_UsedBytes, kPool);
    return c.g_eax;
  }
  // The entries in state free or in use, in table order.
  std::vector<Entry> live() const {
    // The entries begin after the one-word total and are 12 bytes apart. The list follows table
    // order, which need not be address order once entries have been reused.
    std::vector<Entry> v;
    for (uint32_t k = 0; k < 20; ++k) {
      uint32_t e = kPool + 4 + 12 * k;
      if (ld32(e + 8) != 0) v.push_back({ld32(e), ld32(e + 4), ld32(e + 8)});
    }
    return v;
  }
};

TEST_F(SampleMemoryTest, InitGivesOneFreeEntryOverTheBlock) {
  EXPECT_EQ(ld32(kPool), 65536u);
  EXPECT_EQ(ld32(kPool + SampleMemoryPool::kBase), kBase);
  EXPECT_EQ(live(), (std::vector<Entry>{{0, 64, 1}}));
  // This is the size word of entry 1: the set-up writes only the state of entries 1 to 19, and the
  // other two words mean nothing until a split fills them.
  EXPECT_EQ(ld32(kPool + 4 + 12 + 4), 0xEEEEEEEEu);  // the other words of unused entries stay
}

TEST_F(SampleMemoryTest, AllocationsRoundUpToWholeKilobytesAndSplitTheEntry) {
  // Rounding adds 1023 before dividing: 1 byte gives 1 KB and 1025 bytes give 2 KB. The remainder
  // of a split moves to the first unused entry, so the free part goes from 64 to 63 to 61 KB.
  EXPECT_EQ(alloc(1), kBase);
  EXPECT_EQ(alloc(1025), kBase + 1024);
  EXPECT_EQ(live(), (std::vector<Entry>{{0, 1, 2}, {1, 2, 2}, {3, 61, 1}}));
  EXPECT_EQ(used(), 3u * 1024);
  // Exactly the free entry's size: no new entry.
  EXPECT_EQ(alloc(61 * 1024), kBase + 3 * 1024);
  EXPECT_EQ(live().size(), 3u);
  // With no free entry left the result is 0, not an address.
  EXPECT_EQ(alloc(1), 0u);
}

// Merging has to work whichever neighbour is freed first. Freeing x first leaves it alone until y
// is free, then x absorbs y and the 56 KB tail in one pass; freeing y first joins it to the tail,
// and x absorbs that 60 KB entry afterwards.
TEST_F(SampleMemoryTest, FreedNeighboursMergeInEitherOrder) {
  for (int order = 0; order < 2; ++order) {
    // Sets the pool up afresh, so that both orders begin with one free entry.
    SetUp();
    uint32_t x = alloc(4096);
    uint32_t y = alloc(4096);
    release(order == 0 ? x : y);
    release(order == 0 ? y : x);
    std::vector<Entry> want = {{0, 64, 1}};
    EXPECT_EQ(live(), want) << order;
    EXPECT_EQ(used(), 0u);
  }
}

TEST_F(SampleMemoryTest, FreeingAnUnknownAddressChangesNothing) {
  // x covers offsets 0 and 1. Only the offset at which an entry starts identifies it, so an
  // address 1 KB inside the block matches nothing, and neither does one far beyond the pool.
  uint32_t x = alloc(2048);
  release(x + 1024);
  release(0x7000000);
  EXPECT_EQ(live(), (std::vector<Entry>{{0, 2, 2}, {2, 62, 1}}));
}

TEST_F(SampleMemoryTest, WithoutAnUnusedEntryTheWholeFreeEntryIsHandedOut) {
  std::vector<uint32_t> blocks;
  // Each allocation splits off one more entry, so 19 of them use up the table of 20.
  for (int i = 0; i < 19; ++i) blocks.push_back(alloc(1024));  // 19 in use, one free of 45 KB
  EXPECT_EQ(live().size(), 20u);
  // The 1 KB request has nowhere to record a remainder and receives all 45 KB, which raises the
  // used total to 64 KB. Freeing it gives the 45 KB back and leaves 19.
  EXPECT_EQ(alloc(1024), kBase + 19 * 1024);
  EXPECT_EQ(used(), 64u * 1024);
  release(kBase + 19 * 1024);
  EXPECT_EQ(used(), 19u * 1024);
}

// A stand-alone engine: its first word points to a table of 48 function addresses, and the three
// pool pointers of the read scheduler are set to distinct values so that a call's ECX shows which
// pool was chosen.
class VoicePlatformTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t i = 0; i < 48; ++i) st32(0x530000 + 4 * i, 0x540000 + 16 * i);
    st32(kEngine, 0x530000);
    const uint32_t s = guest_data::ReadSchedulerInstance;
    put_words(s + ReadScheduler::kPools, {0x550000, 0x560000, 0x570000});
  }
  // The address stored in slot n of the table; the 16-byte spacing gives every slot an address of
  // its own to fake.
  static uint32_t slot(uint32_t n) { return 0x540000 + 16 * n; }
};

// A successful open returns the pool's index with a tag in the top byte: index 5 in pool 0 becomes
// 0x1000005. A failed open has to stay 0xFFFFFFFF, without a tag, and pool number 3 fails without
// reaching the scheduler.
TEST_F(VoicePlatformTest, OpenTagsTheHandleWithItsPool) {
  auto& p0 = fake(a::ReadScheduler_OpenInPool0, "Open0").pops(4).returns(5);
  auto& p1 = fake(a::ReadScheduler_OpenInPool1, "Open1").pops(4).returns(0xFFFFFFFF);
  auto& p2 = fake(a::ReadScheduler_OpenInPool2, "Open2").pops(8).returns(7);
  const struct { uint32_t pool, want; } cases[] = {
      {0, 0x1000005}, {1, 0xFFFFFFFF}, {2, 0x3000007}, {3, 0xFFFFFFFF}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(SoundVoiceEngine_OpenFile, kEngine, 0x600000u, k.pool, 0x44u), 12);
    EXPECT_EQ(c.g_eax, k.want) << k.pool;
  }
  EXPECT_EQ(p0.call(0).ecx, guest_data::ReadSchedulerInstance);
  EXPECT_EQ(p0.call(0).args[0], 0x600000u);
  EXPECT_EQ(p1.count(), 1u);
  // Only pool 2's open takes a second argument, which is why its fake removes 8 bytes.
  EXPECT_EQ(p2.call(0).args[1], 0x44u);
}

TEST_F(VoicePlatformTest, CloseReadAndCancelGoToTheTagsPool) {
  auto& release = fake(a::ReadRequestPool_Release, "Release").pops(4);
  auto& queue = fake(a::ReadRequestPool_Queue, "Queue").pops(20);
  auto& cancel = fake(a::ReadRequestPool_Cancel, "Cancel").pops(4);
  // Tag 2 selects the second pool pointer, 0x560000. Tags 4, 0xFF and 0 belong to no pool, so
  // those calls are dropped.
  call_this(SoundVoiceEngine_CloseFile, kEngine, 0x2000003u);
  call_this(SoundVoiceEngine_CloseFile, kEngine, 0x4000003u);
  call_this(SoundVoiceEngine_CloseFile, kEngine, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(SoundVoiceEngine_ReadFile, kEngine, 0x3000001u, 1u, 2u, 3u, 4u), 20);
  call_this(SoundVoiceEngine_ReadFile, kEngine, 0x0000001u, 1u, 2u, 3u, 4u);
  call_this(SoundVoiceEngine_CancelRead, kEngine, 0x1000009u);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.call(0).ecx, 0x560000u);
  // The handle is passed on with its tag still in place.
  EXPECT_EQ(release.call(0).args[0], 0x2000003u);
  ASSERT_EQ(queue.count(), 1u);
  EXPECT_EQ(queue.call(0).ecx, 0x570000u);
  EXPECT_EQ(std::vector<uint32_t>(queue.call(0).args, queue.call(0).args + 5),
            (std::vector<uint32_t>{0x3000001, 1, 2, 3, 4}));
  EXPECT_EQ(cancel.call(0).ecx, 0x550000u);
}

TEST_F(VoicePlatformTest, SchedulerSwitches) {
  const uint32_t s = guest_data::ReadSchedulerInstance;
  // Only the tag of the handle becomes the filter group: 0x2000123 is cut to 0x2000000.
  EXPECT_EQ(call_this(SoundVoiceEngine_BeginBankLoad, kEngine, 0x2000123u), 4);
  EXPECT_EQ(ld32(s + ReadScheduler::kFilterGroup), 0x2000000u);
  EXPECT_EQ(ld32(s + ReadScheduler::kFilterOn), 1u);
  call_this(SoundVoiceEngine_EndBankLoad, kEngine);
  EXPECT_EQ(ld32(s + ReadScheduler::kFilterOn), 0u);
  call_this(SoundVoiceEngine_PauseReads, kEngine);
  EXPECT_EQ(ld32(s + ReadScheduler::kPaused), 1u);
  call_this(SoundVoiceEngine_ResumeReads, kEngine);
  EXPECT_EQ(ld32(s + ReadScheduler::kPaused), 0u);
  auto& done = fake(a::ReadScheduler_IsDone, "Done").pops(4).returns(1);
  EXPECT_EQ(call_this(SoundVoiceEngine_IsReadDone, kEngine, 0x1000002u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // The question goes to the scheduler itself, not to one of its pools.
  EXPECT_EQ(done.call(0).ecx, s);
}

TEST_F(VoicePlatformTest, ReservationHappensOnceWithEightMegabytesForSmallRequests) {
  st32(guest_data::HeapTableSlot1, 0x580000);
  auto& heap = fake(a::Heap_Alloc, "HeapAlloc").pops(8).returns(0x2000000);
  fake(a::MemAlloc, "MemAlloc").returns(0x590000);
  // Zero is below the 1 MB limit and becomes 8 MB; two megabytes is used as asked.
  for (uint32_t bytes : {0u, kTwoMegabytes}) {
    // The block word is the guard against a second reservation, so it is cleared to let the second
    // size through.
    st32(guest_data::SampleMemoryBlock, 0);
    EXPECT_EQ(call_this(SoundVoiceEngine_ReserveSampleMemory, kEngine, bytes), 4);
    EXPECT_EQ(c.g_eax, 1u);
  }
  EXPECT_EQ(heap.call(0).ecx, 0x580000u);
  EXPECT_EQ(heap.call(0).args[0], 0x800000u);
  EXPECT_EQ(heap.call(1).args[0], kTwoMegabytes);
  EXPECT_EQ(ld32(guest_data::SampleMemoryPoolInstance), 0x590000u);
  // The new pool record has been set up over the heap block: its base is the heap's address and
  // its first word the size.
  EXPECT_EQ(ld32(0x590000 + SampleMemoryPool::kBase), 0x2000000u);
  EXPECT_EQ(ld32(0x590000), kTwoMegabytes);
  // A second reservation does nothing.
  call_this(SoundVoiceEngine_ReserveSampleMemory, kEngine, 0u);
  EXPECT_EQ(heap.count(), 2u);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(VoicePlatformTest, BlocksFromHeapZeroKeepAMarginOnEitherSide) {
  st32(guest_data::HeapTable, 0x580000);
  auto& heap = fake(a::Heap_Alloc, "HeapAlloc").pops(8).returns(0x2000000);
  auto& free = fake(a::Heap_FreeUser, "HeapFree").pops(4);
  // 2048 spare bytes on either side make 100 + 4096 bytes, and the caller gets the address 0x800
  // past the start of the heap block.
  EXPECT_EQ(call_this(SoundVoiceEngine_AllocBlock, kEngine, 100u, 1u), 8);
  EXPECT_EQ(c.g_eax, 0x2000800u);
  EXPECT_EQ(heap.call(0).args[0], 100u + 4096);
  EXPECT_EQ(heap.call(0).args[1], 0u);
  // A failed allocation has to come back as 0, not as 0 plus the margin.
  heap.returns(0);
  call_this(SoundVoiceEngine_AllocBlock, kEngine, 100u, 1u);
  EXPECT_EQ(c.g_eax, 0u);
  // 2048 is what a null heap block would look like with the margin added, so it is ignored like 0.
  for (uint32_t p : {0u, 2048u}) EXPECT_EQ(call_this(SoundVoiceEngine_FreeBlock, kEngine, p), 4);
  EXPECT_EQ(free.count(), 0u);
  call_this(SoundVoiceEngine_FreeBlock, kEngine, 0x2000800u);
  EXPECT_EQ(free.call(0).ecx, 0x580000u);
  EXPECT_EQ(free.call(0).args[0], 0x2000000u);
}

TEST_F(VoicePlatformTest, SampleDataLoadReadsWholeSectorsAndIsPolledToTheEnd) {
  st32(guest_data::SampleMemoryPoolInstance, kPool);
  auto& alloc = fake(a::SampleMemoryPool_Alloc, "PoolAlloc").pops(4).returns(0x3000000);
  // Slots 23, 25, 29 and 24 are the open, read, done and close operations, reached through the
  // engine's table.
  auto& open = fake(slot(23), "Open").pops(12).returns(0x1000004);
  auto& read = fake(slot(25), "Read").pops(20);
  st8(kBlock + SoundNameBlock::kNames, 'a');
  st32(kBlock + SoundNameBlock::kFileOffset, 0x4000);
  // 5000 bytes need three sectors of 2048, so 6144 bytes are allocated and read.
  st32(kBlock + SoundNameBlock::kLength, 5000);
  EXPECT_EQ(call_this(SoundVoiceEngine_LoadSampleData, kEngine, kBlock, 0u), 8);
  EXPECT_EQ(c.g_eax, 0x3000000u);
  EXPECT_EQ(alloc.call(0).args[0], 6144u);
  EXPECT_EQ(std::vector<uint32_t>(open.call(0).args, open.call(0).args + 3),
            (std::vector<uint32_t>{kBlock, 0, 0xFFFFFFFF}));
  // The last two values are equal only in this set-up: one is the destination from the pool, the
  // other the sample-data read priority.
  EXPECT_EQ(std::vector<uint32_t>(read.call(0).args, read.call(0).args + 5),
            (std::vector<uint32_t>{0x1000004, 0x4000, 6144, 0x3000000, 0x3000000}));
  EXPECT_EQ(ld32(guest_data::SoundLoadFileHandle), 0x1000004u);
  // A larger size in the second argument enlarges only the allocation, to five sectors or 10240
  // bytes; the read keeps the length from the block.
  call_this(SoundVoiceEngine_LoadSampleData, kEngine, kBlock, 10000u);
  EXPECT_EQ(alloc.call(1).args[0], 10240u);
  EXPECT_EQ(read.call(1).args[2], 6144u);
  // Polling: not done, then done (closed, handle cleared), then nothing pending.
  int done = 0;
  // The fake reads the variable on every call, so the test can finish the read between two polls.
  fake(slot(29), "Done").pops(4).does([&](GuestContext& g, const FakeCall&) { g.g_eax = done; });
  auto& close = fake(slot(24), "Close").pops(4);
  EXPECT_EQ(call_this(SoundVoiceEngine_IsSampleDataLoaded, kEngine), 0);
  EXPECT_EQ(c.g_eax, 0u);
  done = 1;
  call_this(SoundVoiceEngine_IsSampleDataLoaded, kEngine);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(close.call(0).args[0], 0x1000004u);
  EXPECT_EQ(ld32(guest_data::SoundLoadFileHandle), 0xFFFFFFFFu);
  // With no handle pending the answer is still 1, and the file is not closed a second time.
  call_this(SoundVoiceEngine_IsSampleDataLoaded, kEngine);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(close.count(), 1u);
}

// Each call gets one step further than the one before: no block, an empty name, no pool memory, no
// file handle. The call counts show that a refusal stops the later steps.
TEST_F(VoicePlatformTest, SampleDataLoadRefusals) {
  st32(guest_data::SampleMemoryPoolInstance, kPool);
  auto& alloc = fake(a::SampleMemoryPool_Alloc, "PoolAlloc").pops(4).returns(0);
  auto& open = fake(slot(23), "Open").pops(12).returns(0xFFFFFFFF);
  call_this(SoundVoiceEngine_LoadSampleData, kEngine, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(SoundVoiceEngine_LoadSampleData, kEngine, kBlock, 0u);  // empty name
  EXPECT_EQ(alloc.count(), 0u);
  st8(kBlock + SoundNameBlock::kNames, 'a');
  call_this(SoundVoiceEngine_LoadSampleData, kEngine, kBlock, 0u);  // no memory
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(open.count(), 0u);
  alloc.returns(0x3000000);
  call_this(SoundVoiceEngine_LoadSampleData, kEngine, kBlock, 0u);  // no handle
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(guest_data::SoundLoadFileHandle), 0xFFFFFFFFu);
}

// Negative numbers and NaN give 0 where a plain square root would give NaN, which would also fail
// every equality check.
TEST_F(VoicePlatformTest, SquareRootIsZeroForNegativesAndNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct { float x; double want; } cases[] = {{-4.0f, 0.0}, {nan, 0.0}, {16.0f, 4.0},
                                                    {2.0f, std::sqrt(2.0)}, {0.0f, 0.0}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(SoundVoiceEngine_SquareRoot, kEngine, k.x), 4);
    // The result comes back on the x87 stack, and popping it leaves the stack level for the next
    // case. The root of 2 is compared as a double, so it must not be rounded to float.
    EXPECT_EQ(c.fpop(), k.want) << k.x;
  }
}

TEST_F(VoicePlatformTest, SmallOperations) {
  auto& init = fake(slot(12), "InitVoices");
  EXPECT_EQ(call_this(SoundVoiceEngine_InitPlatform, kEngine), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(init.call(0).ecx, kEngine);
  fake(a::Xapi_GetTickCount, "Tick").returns(12345);
  EXPECT_EQ(call_this(SoundVoiceEngine_GetTime, kEngine), 0);
  EXPECT_EQ(c.g_eax, 12345u);
  st32(guest_data::SoundChannelManagerInstance, 0x5A0000);
  auto& reset = fake(a::SoundChannelManager_Reset, "Reset");
  EXPECT_EQ(call_this(SoundVoiceEngine_ResetChannels, kEngine), 0);
  EXPECT_EQ(reset.call(0).ecx, 0x5A0000u);
  st32(guest_data::SoundMixerInstance, 0x5B0000);
  stf32(guest_data::FloatHundredth, 0.01f);
  EXPECT_EQ(call_this(SoundVoiceEngine_SetReverbReturn, kEngine, 30.0f), 4);
  // The argument is a percentage: 30 is stored as about 0.3.
  EXPECT_EQ(ldf32(0x5B0000 + SoundMixer::kReverbReturn), 30.0f * 0.01f);
  // The arguments are unused, but the six words still have to be removed from the stack.
  EXPECT_EQ(call_this(SoundVoiceEngine_IgnoreSix, kEngine, 1u, 2u, 3u, 4u, 5u, 6u), 24);
  EXPECT_EQ(call_this(SoundVoiceEngine_ReturnOne, kEngine, 9u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  auto& pool_free = fake(a::SampleMemoryPool_Free, "PoolFree").pops(4);
  st32(guest_data::SampleMemoryPoolInstance, kPool);
  // Address 0 is dropped before the pool is asked, so only the second call is counted.
  call_this(SoundVoiceEngine_FreeSampleData, kEngine, 0u);
  call_this(SoundVoiceEngine_FreeSampleData, kEngine, 0x3000000u);
  ASSERT_EQ(pool_free.count(), 1u);
  EXPECT_EQ(pool_free.call(0).ecx, kPool);
  EXPECT_EQ(call_this(SoundChannelManager_Enable, 0x5C0000u), 0);
  EXPECT_EQ(ld8(0x5C0000 + SoundChannelManager::kEnabled), 1u);
  call_this(SoundChannelManager_Disable, 0x5C0000u);
  EXPECT_EQ(ld8(0x5C0000 + SoundChannelManager::kEnabled), 0u);
  auto& mem_free = fake(a::MemFree, "MemFree");
  auto& dtor = fake(a::SoundVoiceEngineBase_dtor, "BaseDtor");
  // With flag 1 the base destructor runs and the engine's own memory is freed as well.
  EXPECT_EQ(call_this(SoundVoiceEngine_DeletingDtor, kEngine, 1u), 4);
  EXPECT_EQ(dtor.count(), 1u);
  EXPECT_EQ(mem_free.call(0).args[0], kEngine);
}

}  // namespace sample_memory_test
