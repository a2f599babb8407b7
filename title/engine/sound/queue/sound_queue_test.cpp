/*
 * Runs the queue functions against a queue laid out by hand in guest memory, with fakes standing
 * in for its virtual slots, the clock, the ageing call and the memory release. Each test writes
 * the fields it needs, calls one function, then reads back the fields and the recorded fake calls.
 * The buffer tests follow index, write pointer and fill together, since these three must change as
 * one. The timing tests share a second fixture whose clock the test moves itself.
 */
#include "title/engine/sound/queue/sound_queue.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/queue/sound_items.h"
#include "title/engine/sound/queue/sound_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"

namespace sound_queue_test {

// The two buffers lie 0x10000 bytes apart, far more than the 0x3000 a buffer holds, so a write
// into one cannot land in the other.
constexpr uint32_t kQueue = 0x500000;
constexpr uint32_t kBuf0 = 0x510000;
constexpr uint32_t kBuf1 = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlotFns = 0x531000;  // fakes behind the queue's virtual slots
constexpr uint32_t kStatus = 0x540000;
constexpr uint32_t kRecord = 0x550000;

// Lays the queue out without running the constructor, which would leave the buffer pointers null.
// Writing starts at buffer 0 and the status pointer leads to a block the tests fill.
class SoundQueueTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Six slots, 16 bytes apart: slot 0 is the deleting destructor at +0x00, slot 4 the call
    // before the flush at +0x40, and slot 5 the submit at +0x50.
    put_vtable(kVtable, {kSlotFns + 0x00, kSlotFns + 0x10, kSlotFns + 0x20, kSlotFns + 0x30,
                         kSlotFns + 0x40, kSlotFns + 0x50});
    st32(kQueue + SoundQueue::kVtable, kVtable);
    st32(kQueue + SoundQueue::kBuffers, kBuf0);
    st32(kQueue + SoundQueue::kBuffers + 4, kBuf1);
    st32(kQueue + SoundQueue::kWritePointer, kBuf0);
    st32(kQueue + SoundQueue::kStatus, kStatus);
  }
  // Stands for a consumer that accepts every buffer: it answers 1 in AL and pops its one 4-byte
  // argument. It does not touch the queue, so changes to index and fill come from the code under
  // test.
  FakeGuestFunction& submit() {
    return fake(kSlotFns + 0x50, "Submit").pops(4).does([](GuestContext& g, const FakeCall&) {
      g.set_al(1);
    });
  }
  // A record of the given type and size with a recognisable payload.
  static void put_record(uint32_t type, uint32_t size) {
    st32(kRecord + SoundCommand::kType, type);
    st32(kRecord + SoundCommand::kBytes, size);
    // The payload starts after the 8-byte header, and each word carries its own offset, so the
    // word at 12 is 0xA000000C and a shifted copy would show.
    for (uint32_t i = 8; i < size; i += 4) st32(kRecord + i, 0xA0000000u + i);
  }
  // Moves fill and write pointer together, always within buffer 0, so a test that has switched
  // buffers must set the index back to 0 first.
  void set_fill(uint32_t fill) {
    st32(kQueue + SoundQueue::kFill, fill);
    st32(kQueue + SoundQueue::kWritePointer, kBuf0 + fill);
  }
};

TEST_F(SoundQueueTest, ConstructorSetsTheInitialValuesAndClearsItsTables) {
  // With every byte set to 0xAA beforehand, a zero found later proves that the constructor wrote
  // it.
  guest_fill(kQueue, 0xAA, SoundQueue::kSize);
  EXPECT_EQ(call_this(SoundQueue_ctor, kQueue), 0);
  EXPECT_EQ(c.g_eax, kQueue);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kVtable), guest_data::SoundQueue_vtable);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kFileIndex + SoundArray::kGrowth), 16u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kListeners + SoundArray::kGrowth), 4u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kItemPool + SoundItemPool::kGrowth), 16u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kItemPool + SoundItemPool::kPerChunk), 32u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kItemPool + SoundItemPool::kChunks), 0u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kActiveList), 0u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kStreamId), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kQueue + SoundQueue::kStreamFlag), 0u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kCmd9Value), 70u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kCmd8Value), 100u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kCmd31Value), 2u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kPackageSlot), 0u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kDataLoadSent), 0u);
  // This loop and the next leave out just the word between them, the status pointer, which must
  // keep its old bytes.
  for (uint32_t off = SoundQueue::kUnused1128; off < SoundQueue::kStatus; off += 4)
    ASSERT_EQ(ld32(kQueue + off), 0u) << off;
  for (uint32_t off = SoundQueue::kBuffers; off < SoundQueue::kSize; off += 4)
    ASSERT_EQ(ld32(kQueue + off), 0u) << off;
  EXPECT_EQ(ld32(kQueue + SoundQueue::kScratch), 0xAAAAAAAAu);  // the scratch area is left
  EXPECT_EQ(ld32(kQueue + SoundQueue::kStatus), 0xAAAAAAAAu);   // set by the manager later
}

TEST_F(SoundQueueTest, AppendCopiesTheRecordAndAdvances) {
  auto& sub = submit();
  // A start other than 0 shows that the record goes behind earlier ones: 16 bytes already there
  // plus a 16-byte record give a fill of 32.
  set_fill(16);
  put_record(SoundCommand::kStop, CmdStop::kSize);
  EXPECT_EQ(call_this(SoundQueue_Append, kQueue, kRecord), 4);
  EXPECT_EQ(sub.count(), 0u);
  EXPECT_EQ(ld32(kBuf0 + 16), SoundCommand::kStop);
  EXPECT_EQ(ld32(kBuf0 + 16 + 12), 0xA000000Cu);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kFill), 32u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kWritePointer), kBuf0 + 32);
}

// One append to try: the fill before it, the record's type and size, and whether a submit and a
// buffer switch should follow.
struct OverflowCase {
  uint32_t fill, type, size;
  bool hands_over, switches;
};

TEST_F(SoundQueueTest, AppendHandsOverOnlyWhenTheEndReserveWouldBeUsed) {
  // The first two rows sit on either side of the limit: 12224 + 56 + 8 is exactly 12288, and four
  // bytes more is over. In the last row 0 + 12288 + 8 is over as well, but the empty buffer is
  // kept and the record fills it completely.
  const OverflowCase cases[] = {
      {0x3000 - 8 - 56, SoundCommand::kStart, 56, false, false},  // ends at 0x3000 - 8
      {0x3000 - 8 - 56 + 4, SoundCommand::kStart, 56, true, true},
      {0x3000 - 8, SoundCommand::kEnd, 8, false, false},          // command 27 always fits
      {0, SoundCommand::kStart, 0x3000, true, false},              // empty: no switch
  };
  for (const auto& k : cases) {
    // A new fake on each pass starts its call count at 0, and the index is reset because the
    // second row leaves it at 1.
    auto& sub = submit();
    st32(kQueue + SoundQueue::kBufferIndex, 0);
    set_fill(k.fill);
    put_record(k.type, k.size);
    call_this(SoundQueue_Append, kQueue, kRecord);
    ASSERT_EQ(sub.count(), k.hands_over ? 1u : 0u) << k.fill;
    if (k.hands_over) {
      EXPECT_EQ(sub.call(0).ecx, kQueue);
      EXPECT_EQ(sub.call(0).args[0], 1u);
    }
    EXPECT_EQ(ld32(kQueue + SoundQueue::kBufferIndex), k.switches ? 1u : 0u) << k.fill;
    // After a switch the record opens buffer 1; otherwise it sits in buffer 0 at the old fill,
    // even when a hand-over took place.
    uint32_t start = k.switches ? kBuf1 : kBuf0 + k.fill;
    EXPECT_EQ(ld32(start), k.type);
    EXPECT_EQ(ld32(kQueue + SoundQueue::kFill), (k.switches ? 0 : k.fill) + k.size);
  }
}

TEST_F(SoundQueueTest, FlushOfAnEmptyQueueAppendsCommandZeroAndHandsOverFiftyTimes) {
  auto& before = fake(kSlotFns + 0x40, "BeforeFlush");
  auto& sub = submit();
  EXPECT_EQ(call_this(SoundQueue_Flush, kQueue), 0);
  EXPECT_EQ(ld32(kBuf0 + SoundCommand::kType), SoundCommand::kShutdown);
  EXPECT_EQ(ld32(kBuf0 + SoundCommand::kBytes), 8u);
  EXPECT_EQ(before.count(), 1u);
  ASSERT_EQ(sub.count(), 50u);
  for (const auto& k : sub.calls()) EXPECT_EQ(k.args[0], 1u);
  // The 8-byte command fits, so the append submits nothing and the slot 4 call comes first in the
  // log.
  EXPECT_EQ(call_log().front(), "BeforeFlush");
  // Only the first hand-over had a fill: one switch, to buffer 1.
  EXPECT_EQ(ld32(kQueue + SoundQueue::kBufferIndex), 1u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kWritePointer), kBuf1);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kFill), 0u);
}

TEST_F(SoundQueueTest, ShutdownFlushesDeletesAndClearsTheObject) {
  fake(kSlotFns + 0x40, "BeforeFlush");
  auto& sub = submit();
  auto& del = fake(kSlotFns + 0x00, "Delete").pops(4);
  st32(guest_data::SoundQueueObject, kQueue);
  EXPECT_EQ(call_std(SoundQueue_Shutdown), 0);
  EXPECT_EQ(sub.count(), 50u);
  ASSERT_EQ(del.count(), 1u);
  EXPECT_EQ(del.call(0).ecx, kQueue);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(guest_data::SoundQueueObject), 0u);
  // Without a queue nothing happens.
  clear_calls();
  // The global was cleared by the first shutdown, so this second call must make no calls at all,
  // not even a hand-over.
  call_std(SoundQueue_Shutdown);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SoundQueueTest, SetObjectPublishesTheQueue) {
  // This function is cdecl, so the test pushes the argument and removes it again itself instead of
  // using the helper for member calls.
  c.push(kQueue);
  c.call(kTestReturn, SoundQueue_SetObject);
  c.pop();
  EXPECT_EQ(ld32(guest_data::SoundQueueObject), kQueue);
  EXPECT_EQ(c.al(), 1);  // a true in AL
}

// Adds a clock that returns now_ at the moment of the call, so a test moves time by assigning to
// it, and an ageing fake whose count shows how often a hand-over was attempted.
class SoundQueueTickTest : public SoundQueueTest {
 protected:
  void SetUp() override {
    SoundQueueTest::SetUp();
    clock_ = &fake(guest_addr::EngineClock_ElapsedMilliseconds, "Clock").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = now_; });
    age_ = &fake(guest_addr::SoundQueue_AgeRecentStarts, "Age");
  }
  uint32_t now_ = 0;
  FakeGuestFunction* clock_ = nullptr;
  FakeGuestFunction* age_ = nullptr;
};

TEST_F(SoundQueueTickTest, HandsOverAtMostOncePerInterval) {
  auto& sub = submit();
  set_fill(8);
  // The last hand-over time is still 0, so 100 ms is well past the interval of 16. After that, 115
  // is 15 ms later and too early, while 116 is exactly 16 and enough.
  now_ = 100;
  EXPECT_EQ(call_this(SoundQueue_Tick, kQueue, 16u), 4);
  EXPECT_EQ(clock_->call(0).ecx, guest_data::GlobalEngineClock);
  ASSERT_EQ(sub.count(), 1u);
  EXPECT_EQ(sub.call(0).args[0], 0u);
  EXPECT_EQ(age_->count(), 1u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kBufferIndex), 1u);
  now_ = 115;
  call_this(SoundQueue_Tick, kQueue, 16u);
  EXPECT_EQ(sub.count(), 1u);
  EXPECT_EQ(age_->count(), 1u);
  now_ = 116;
  call_this(SoundQueue_Tick, kQueue, 16u);
  EXPECT_EQ(sub.count(), 2u);
  EXPECT_EQ(age_->count(), 2u);
  // Fill 0 at the second hand-over: no switch.
  EXPECT_EQ(ld32(kQueue + SoundQueue::kBufferIndex), 1u);
}

TEST_F(SoundQueueTickTest, ARefusedHandOverKeepsTheBufferButStillAges) {
  // Replaces the accepting submit with one that answers 0, so index and fill must stay as they
  // were.
  fake(kSlotFns + 0x50, "Submit").pops(4).does([](GuestContext& g, const FakeCall&) {
    g.set_al(0);
  });
  set_fill(8);
  now_ = 50;
  call_this(SoundQueue_Tick, kQueue, 16u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kBufferIndex), 0u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kFill), 8u);
  EXPECT_EQ(age_->count(), 1u);
}

TEST_F(SoundQueueTickTest, SamplesTheStatisticsOnlyAfterMoreThanASecond) {
  submit();
  // The four words are adjacent in the status block: 7 lands in the single statistic and 11, 12
  // and 13 in the group of three right after it.
  put_words(kStatus + SoundEngineStatus::kStat620, {7, 11, 12, 13});
  st32(kQueue + SoundQueue::kSampleCounter, 5);
  // Index 99 is the newest entry, so these two markers should be found at index 98 after one
  // sample.
  st32(kQueue + SoundQueue::kHistory2 + 99 * 4, 0x99);
  st32(kQueue + SoundQueue::kHistory1 + 99 * 12, 0x98);
  now_ = 1000;
  call_this(SoundQueue_Tick, kQueue, 16u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kLastSample), 0u);  // exactly 1000: no sample
  EXPECT_EQ(ld32(kQueue + SoundQueue::kSampleCounter), 5u);
  now_ = 1001;
  // Only 1 ms has passed since the hand-over at 1000, less than the interval of 16, so this call
  // takes the sample without submitting.
  call_this(SoundQueue_Tick, kQueue, 16u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kLastSample), 1001u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kHistory2 + 98 * 4), 0x99u);  // shifted down
  EXPECT_EQ(ld32(kQueue + SoundQueue::kHistory2 + 99 * 4), 7u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kHistory1 + 98 * 12), 0x98u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kHistory1 + 99 * 12 + 0), 11u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kHistory1 + 99 * 12 + 8), 13u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kHistory3 + 99 * 4), 5u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kSampleCounter), 0u);
}

TEST_F(SoundQueueTest, SmallSettersAndReaders) {
  // Both arguments are wider than a byte, to show that only 0xFF and 0x02 are kept. The 8 returned
  // is the two arguments popped.
  EXPECT_EQ(call_this(SoundQueue_SetModeFlags, kQueue, 0x1FFu, 0x202u), 8);
  EXPECT_EQ(ld8(kQueue + SoundQueue::kModeA), 0xFFu);
  EXPECT_EQ(ld8(kQueue + SoundQueue::kModeB), 0x02u);
  st32(kQueue + SoundQueue::kCmd9Value, 55);
  st32(kQueue + SoundQueue::kCmd31Value, 4);
  EXPECT_EQ(call_this(SoundQueue_GetCmd9Value, kQueue), 0);
  EXPECT_EQ(c.g_eax, 55u);
  EXPECT_EQ(call_this(SoundQueue_GetCmd31Value, kQueue), 0);
  EXPECT_EQ(c.g_eax, 4u);
}

TEST_F(SoundQueueTest, PackageSlotStateIsReadForIndicesZeroToFifteenOnly) {
  for (uint32_t i = 0; i < 16; ++i) st32(kStatus + 4 * i, 0x100 + i);
  // The word right after the sixteen slots gets a value of its own, so reading index 16 without
  // the range check would return 0xBAD instead of 0.
  st32(kStatus + 64, 0xBAD);
  const struct { uint32_t index, want; } cases[] = {
      {0, 0x100}, {15, 0x10F}, {16, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(SoundQueue_GetPackageSlot, kQueue, k.index), 4);
    EXPECT_EQ(c.g_eax, k.want) << k.index;
  }
}

TEST_F(SoundQueueTest, IdListAnswersTrueWhileOffAndComparesTheLowBits) {
  // The first row's ID is nowhere in the list, so its true answer can only come from the list
  // being off.
  const struct { uint32_t enabled, id; bool want; } cases[] = {
      {0, 0x12345678, true},
      {1, 0x1A000042, true},   // its low 24 bits are in the list
      {1, 0x1A000007, true},   // the tenth word
      {1, 0x1A000043, false},
  };
  // The filler 0x99 matches none of the IDs asked for, so the two hits depend on words 3 and 9.
  // The latter proves that the search reaches the end of the list.
  for (uint32_t i = 0; i < 10; ++i) st32(kStatus + SoundEngineStatus::kIdList + 4 * i, 0x99);
  st32(kStatus + SoundEngineStatus::kIdList + 4 * 3, 0x42);
  st32(kStatus + SoundEngineStatus::kIdList + 4 * 9, 0x07);
  for (const auto& k : cases) {
    st32(kStatus + SoundEngineStatus::kIdListEnabled, k.enabled);
    EXPECT_EQ(call_this(SoundQueue_IsIdListed, kQueue, k.id), 4);
    EXPECT_EQ(c.al(), k.want ? 1 : 0) << std::hex << k.id;
  }
}

TEST_F(SoundQueueTest, OutputCodeMarksItsByteOfThePackageTable) {
  // A byte of -1 means that no mark is expected: once for the value that stands for no code, and
  // once for a code that has no byte.
  const struct { uint32_t code; int byte; } cases[] = {
      {0x4000000, 0}, {0x3000000, 1}, {0x2000000, 2}, {0x1000000, 3}, {0, 3},
      {0xFFFFFFFF, -1}, {0x5000000, -1}};
  for (const auto& k : cases) {
    // The function never clears marks, so the four bytes are zeroed before each row.
    st32(guest_data::SoundOutputCodeTable, 0);
    st32(kStatus + SoundEngineStatus::kOutputCode, k.code);
    call_this(SoundQueue_CopyOutputCode, kQueue);
    for (int b = 0; b < 4; ++b)
      EXPECT_EQ(ld8(guest_data::SoundOutputCodeTable + b), b == k.byte ? 8u : 0u) << k.code;
  }
}

TEST_F(SoundQueueTest, DestructorFreesItemsTablesListenersAndArrays) {
  auto& free_all = fake(guest_addr::SoundQueue_FreeAllItems, "FreeAll").pops(4);
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  auto& destroy = fake(0x560100, "BankDestroy").pops(4);
  // The destroy fake is the second entry of the table, so the destructor has to call slot 1 of
  // each reference.
  put_vtable(0x560000, {0x560200, 0x560100});
  const uint32_t refs = 0x561000, ref = 0x562000;
  st32(ref, 0x560000);
  // The same reference appears twice around a null: three entries but two destroy calls, which
  // shows that the null is skipped and the loop goes on.
  put_words(refs, {ref, 0, ref});
  put_words(guest_data::SoundBankList, {4, 4, 3, refs});
  put_words(kQueue + SoundQueue::kListeners, {4, 4, 2, 0x570000});
  put_words(0x570000, {0x571000, 0x572000});
  put_words(kQueue + SoundQueue::kItemPool, {16, 16, 1, 0x580000, 32});
  // A pool entry is 8 bytes with the chunk's address in the second word, so 0x581000 must be freed
  // and the 3 must not.
  put_words(0x580000, {3, 0x581000});
  st32(kQueue + SoundQueue::kFileIndex + SoundArray::kData, 0x590000);
  EXPECT_EQ(call_this(SoundQueue_dtor, kQueue), 0);
  EXPECT_EQ(ld32(kQueue), guest_data::SoundQueue_vtable);
  ASSERT_EQ(free_all.count(), 1u);
  EXPECT_EQ(free_all.call(0).args[0], 0u);
  ASSERT_EQ(destroy.count(), 2u);
  EXPECT_EQ(destroy.call(0).args[0], 1u);
  EXPECT_EQ(ld32(guest_data::SoundBankList + SoundArray::kCount), 3u);  // the list stays
  std::vector<uint32_t> freed;
  for (const auto& k : mem_free.calls()) freed.push_back(k.args[0]);
  // The order matters: both listeners, then the chunk, and only then the arrays for chunks,
  // listeners and file index, since the loops read their pointers from those arrays.
  EXPECT_EQ(freed, (std::vector<uint32_t>{0x571000, 0x572000, 0x581000, 0x580000, 0x570000,
                                          0x590000}));
  EXPECT_EQ(call_log().front(), "FreeAll");
}

}  // namespace sound_queue_test
