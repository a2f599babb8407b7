/*
 * Drives the scheduler's pass on objects laid out by hand in guest memory, with the virtual calls
 * of the scheduler and its three pools replaced by fakes. A test queues records, sets what the
 * poll, delivery or clock answers, runs one or more passes and then looks at the record words and
 * at the reads that were started. By default a read completes and is accepted in the pass that
 * starts it, so one pass stands for one chunk; tests of pending, refused or kept reads change
 * those answers between passes.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace read_pass_test {

namespace a = guest_addr;
namespace d = guest_data;

constexpr uint32_t kScheduler = 0x600000;
constexpr uint32_t kSchedulerTable = 0x610000;
constexpr uint32_t kPoolTables = 0x611000;  // one table per pool, 0x100 apart
constexpr uint32_t kPools = 0x620000;       // 0x100 apart
constexpr uint32_t kRecords = 0x700000;     // each pool's records, 0x10000 apart
constexpr uint32_t kEngine = 0x680000;
constexpr uint32_t kFakes = 0x4D0000;      // scheduler slot n at kFakes + 16 n
constexpr uint32_t kPoolFakes = 0x4D1000;  // pool k's slot n at kPoolFakes + 0x100 k + 16 n
constexpr uint32_t kDest = 0x1000000;

uint32_t pool(uint32_t k) { return kPools + 0x100 * k; }
// The 0x10000 spacing must stay above a pool's count times the record size, or the pools' records
// would overlap.
uint32_t record(uint32_t k, uint32_t i) {
  return kRecords + 0x10000 * k + i * DiscReadRequest::kSize;
}

class ReadPassTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kScheduler, kSchedulerTable);
    // Gives each table entry its own address, 16 bytes apart, so that a fake can be installed for
    // a slot by number.
    for (uint32_t slot = 0; slot < 12; ++slot) st32(kSchedulerTable + 4 * slot, kFakes + 16 * slot);
    open_ = &fake(kFakes + 16 * ReadScheduler::kSlotOpen, "Open").pops(4).returns(1);
    read_ = &fake(kFakes + 16 * ReadScheduler::kSlotStartRead, "Read").pops(12);
    close_ = &fake(kFakes + 16 * ReadScheduler::kSlotClose, "Close").pops(4);
    // 1 is the answer for a completed read.
    poll_ = &fake(kFakes + 16 * ReadScheduler::kSlotPoll, "Poll").returns(1);
    // A clock that stands still at 100 makes busy times 0 and keeps the statistics period from
    // closing unless a test sets a later time.
    time_ = &fake(kFakes + 16 * ReadScheduler::kSlotTime, "Time").returns(100);
    log_ = &fake(kFakes + 16 * ReadScheduler::kSlotLog, "Log");
    printf_ = &fake(a::Crt_printf, "Printf");
    // Powers of two, as the cursor's wrap by mask requires.
    const uint32_t counts[3] = {64, 64, 16};
    for (uint32_t k = 0; k < 3; ++k) {
      uint32_t table = kPoolTables + 0x100 * k;
      // Slot 0 takes a delivered chunk, slot 1 says whether a kept slot is free, and slot 2
      // returns the pool's kind.
      for (uint32_t slot = 0; slot < 3; ++slot)
        st32(table + 4 * slot, kPoolFakes + 0x100 * k + 16 * slot);
      deliver_[k] = &fake(kPoolFakes + 0x100 * k, "Deliver" + std::to_string(k)).pops(8).returns(1);
      slot_free_[k] = &fake(kPoolFakes + 0x100 * k + 16, "SlotFree").pops(4).returns(1);
      fake(kPoolFakes + 0x100 * k + 32, "Kind").returns(k);
      put_object(pool(k), table);
      put_words(pool(k) + ReadRequestPool::kRecords,
                {kRecords + 0x10000 * k, 0, counts[k], kScheduler});
      st32(kScheduler + ReadScheduler::kPools + 4 * k, pool(k));
      // Records start out free, so the pick passes over those a test has not queued.
      for (uint32_t i = 0; i < counts[k]; ++i) st32(record(k, i), DiscReadRequest::kStateFree);
    }
    st32(d::SoundVoiceEngineInstance, kEngine);
    // 131072 bytes, the limit behind the chunk sizes expected below.
    st32(kScheduler + ReadScheduler::kChunkBytes, 0x20000);
    st32(kScheduler + ReadScheduler::kSectorBytes, 2048);
    // Without pending work a pass does not look for a request at all.
    st8(d::ReadWorkPending, 1);
  }
  // A queued request of pool k, record i.
  uint32_t queue(uint32_t k, uint32_t i, uint32_t bytes, uint32_t priority, uint32_t offset = 0) {
    uint32_t r = record(k, i);
    st32(r, DiscReadRequest::kStateQueued);
    st32(r + DiscReadRequest::kOpen, 1);
    st32(r + DiscReadRequest::kBytesLeft, bytes);
    st32(r + DiscReadRequest::kExactLeft, bytes);
    st32(r + DiscReadRequest::kPriority, priority);
    st32(r + DiscReadRequest::kFileOffset, offset);
    st32(r + DiscReadRequest::kReadDestination, kDest);
    return r;
  }
  // Returns the busy flag that the pass leaves in EAX.
  uint32_t pass() {
    EXPECT_EQ(call_this(ReadScheduler_Update, kScheduler), 0);
    return c.g_eax;
  }
  // The request each read went to, in order.
  std::vector<uint32_t> reads() const {
    std::vector<uint32_t> v;
    for (const FakeCall& k : read_->calls()) v.push_back(k.args[0]);
    return v;
  }
  FakeGuestFunction* open_ = nullptr;
  FakeGuestFunction* read_ = nullptr;
  FakeGuestFunction* close_ = nullptr;
  FakeGuestFunction* poll_ = nullptr;
  FakeGuestFunction* time_ = nullptr;
  FakeGuestFunction* log_ = nullptr;
  FakeGuestFunction* printf_ = nullptr;
  FakeGuestFunction* deliver_[3] = {};
  FakeGuestFunction* slot_free_[3] = {};
};

TEST_F(ReadPassTest, NothingToReadClearsTheWork) {
  // Set beforehand to show that a pass with nothing to read clears it.
  st32(kScheduler + ReadScheduler::kBusy, 1);
  EXPECT_EQ(pass(), 0u);
  EXPECT_EQ(ld8(d::ReadWorkPending), 0u);
  st8(d::ReadWorkPending, 1);
  st32(kScheduler + ReadScheduler::kFilterOn, 1);
  EXPECT_EQ(pass(), 0u);
  EXPECT_EQ(ld8(d::ReadWorkPending), 1u) << "kept while the group filter is on";
  EXPECT_EQ(read_->count(), 0u);
}

TEST_F(ReadPassTest, PoolOneBeforePoolZeroBeforePoolTwo) {
  uint32_t r2 = queue(2, 0, 100, 0);
  uint32_t r0 = queue(0, 0, 100, 5);
  // The worst priority word of the three, yet read first: the order of the pools comes before
  // priority.
  uint32_t r1 = queue(1, 0, 100, 0x0F000000);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pass(), 1u);
  EXPECT_EQ(reads(), (std::vector<uint32_t>{r1, r0, r2}));
  EXPECT_EQ(ld32(r1), DiscReadRequest::kStateIdle) << "kinds 0 and 1 end idle";
  EXPECT_EQ(ld32(r0), DiscReadRequest::kStateIdle);
  EXPECT_EQ(ld32(r2 + DiscReadRequest::kCancel), 1u) << "kind 2 is cancelled for the next pass";
  EXPECT_EQ(ld32(r2 + DiscReadRequest::kFinished), 1u);
  EXPECT_EQ(ld32(pool(1) + ReadRequestPool::kCursor), 1u);
  // This pass finds nothing to read, but its cleanup runs before that and frees the record.
  pass();
  EXPECT_EQ(ld32(r2), DiscReadRequest::kStateFree) << "freed by the next pass";
  EXPECT_EQ(close_->count(), 1u);
}

TEST_F(ReadPassTest, ChunksOfPoolZeroAndAWholePoolOneRead) {
  uint32_t r1 = queue(1, 3, 1 << 20, 0);
  uint32_t r0 = queue(0, 0, 300000, 0);
  // The first pass serves pool 1; the other three read the 300000 bytes of pool 0 in chunks.
  for (int i = 0; i < 4; ++i) pass();
  ASSERT_EQ(read_->count(), 4u);
  EXPECT_EQ(read_->call(0).args[0], r1);
  EXPECT_EQ(read_->call(0).args[2], 1u << 20) << "one read, no chunk limit";
  EXPECT_EQ(read_->call(1).args[2], 131072u);
  EXPECT_EQ(read_->call(2).args[2], 131072u);
  EXPECT_EQ(read_->call(3).args[2], 300000u - 262144u);
  EXPECT_EQ(read_->call(2).args[1], kDest + 131072) << "the destination moves on";
  EXPECT_EQ(ld32(r0 + DiscReadRequest::kBytesLeft), 0u);
  EXPECT_EQ(ld32(r0 + DiscReadRequest::kFileOffset), 300000u);
  EXPECT_EQ(ld32(r0 + DiscReadRequest::kFinished), 1u);
  EXPECT_EQ(deliver_[0]->count(), 3u);
  EXPECT_EQ(deliver_[0]->call(0).args[0], r0);
}

TEST_F(ReadPassTest, PriorityThenVisitingOrder) {
  // From cursor 10, record 12 is reached after two steps and record 3 only after wrapping. The
  // cursor moves by one per finished request, which leaves that order unchanged.
  st32(pool(0) + ReadRequestPool::kCursor, 10);
  uint32_t early = queue(0, 3, 100, 7);
  uint32_t later = queue(0, 12, 100, 7);
  uint32_t urgent = queue(0, 40, 100, 2);
  for (int i = 0; i < 3; ++i) pass();
  EXPECT_EQ(reads(), (std::vector<uint32_t>{urgent, later, early}))
      << "equal priorities in order from the cursor";
}

TEST_F(ReadPassTest, WithPartsAFartherRequestMustAlsoBeNearer) {
  st32(kScheduler + ReadScheduler::kPartTableValid, 1);
  st32(kScheduler + ReadScheduler::kHeadPosition, 1000);
  // Distance 200 from the head, against 899000 for the other; as record 0 it is also visited
  // first.
  uint32_t near = queue(0, 0, 100, 9, 1200);
  uint32_t far_urgent = queue(0, 1, 100, 1, 900000);
  pass();
  EXPECT_EQ(reads(), (std::vector<uint32_t>{near})) << "lower priority but farther: not chosen";
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kHeadPosition), 1300u) << "its position plus the read";
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kPeriodLargestSeek), 200u);
  (void)far_urgent;
}

TEST_F(ReadPassTest, APartFileSitsAtItsPartsBase) {
  st32(kScheduler + ReadScheduler::kPartTableValid, 1);
  st32(kScheduler + ReadScheduler::kPartBases + 4 * 2, 50000);
  uint32_t r = queue(0, 0, 100, 0, 300);
  st16(r + DiscReadRequest::kPartFile, 1);
  st32(r + DiscReadRequest::kPartNumber, 2);
  pass();
  // 50000 for the part, 300 for the file offset and 100 for the bytes read.
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kHeadPosition), 50400u);
  r = queue(0, 1, 100, 0, 300);
  st16(r + DiscReadRequest::kPartFile, 1);
  st32(r + DiscReadRequest::kPartNumber, 999);
  pass();
  // Just 300 + 100: the request is still read, with its file offset taken as the position.
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kHeadPosition), 400u)
      << "a part past the table has no base";
}

TEST_F(ReadPassTest, GroupFilterReadsGroupZeroFirstAndOnlyTheFilterGroup) {
  st32(kScheduler + ReadScheduler::kFilterOn, 1);
  st32(kScheduler + ReadScheduler::kFilterGroup, 0x05000000);
  uint32_t other = queue(0, 0, 100, 0x07000000);
  uint32_t wanted = queue(0, 1, 100, 0x05000001);
  // The top byte is zero, which makes it group 0 whatever the low bits say.
  uint32_t zero = queue(0, 2, 100, 0x00000009);
  // Two passes more than there are requests to serve, to show that group 7 stays unread.
  for (int i = 0; i < 4; ++i) pass();
  EXPECT_EQ(reads(), (std::vector<uint32_t>{zero, wanted}));
  EXPECT_EQ(printf_->count(), 1u);
  EXPECT_EQ(printf_->call(0).args[0], d::TextReadGroupZero);
  EXPECT_EQ(ld32(other), DiscReadRequest::kStateQueued);
}

TEST_F(ReadPassTest, StatisticsPeriodClosesAfterMoreThanAThousandCounts) {
  // The busy times add up to 500, less than the elapsed 1001, so the shares are taken of the
  // elapsed time: 100 x 100 / 1001 gives 9 for the second.
  put_words(kScheduler + ReadScheduler::kBusyTimes, {300, 100, 100});
  st32(kScheduler + ReadScheduler::kPeriodStart, 0);
  st32(kScheduler + ReadScheduler::kPeriodLargestSeek, 77);
  time_->returns(1000);
  pass();
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kBusyTimes), 300u)
      << "exactly 1000: the period goes on";
  time_->returns(1001);
  pass();
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kShare0), 29u) << "300 x 100 / 1001";
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kShare1), 9u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kBusyTimes), 0u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kLargestSeek), 77u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kPeriodLargestSeek), 0u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kPeriodStart), 1001u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kLastPass), 1001u);
  // The new period began at 1001, so 1999 have elapsed at 3000. The busy total of 5000 is larger
  // and becomes the divisor.
  put_words(kScheduler + ReadScheduler::kBusyTimes, {5000, 0, 0});
  time_->returns(3000);
  pass();
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kShare0), 100u) << "over the busy total, capped";
}

TEST_F(ReadPassTest, PoolTwoStatusWordsAndCleanup) {
  uint32_t r = record(2, 3);
  put_words(r, {DiscReadRequest::kStateQueued});
  st32(r + DiscReadRequest::kFinished, 1);
  // Shifted up by 8, with 0x80 for finished and 1 for queued, this gives the 0x12345681 expected
  // below.
  st32(r + DiscReadRequest::kTag, 0x123456);
  st32(r + DiscReadRequest::kReleaseRequested, 1);
  st32(r + DiscReadRequest::kOpen, 1);
  uint32_t r0 = queue(0, 5, 100, 0);
  st32(r0 + DiscReadRequest::kCancel, 1);
  st32(r0 + DiscReadRequest::kReleaseRequested, 1);
  pass();
  EXPECT_EQ(ld32(kEngine + SoundVoiceEngine::kStatus + 4 * 3), 0x12345681u)
      << "written before the cleanup";
  // An untouched record shows the bare free state, 3.
  EXPECT_EQ(ld32(kEngine + SoundVoiceEngine::kStatus + 4 * 4), 3u);
  EXPECT_EQ(ld32(r), DiscReadRequest::kStateFree) << "released while queued: cancelled and freed";
  EXPECT_EQ(ld32(r + DiscReadRequest::kReleaseRequested), 0u);
  EXPECT_EQ(ld32(r0), DiscReadRequest::kStateFree);
  EXPECT_EQ(ld32(r0 + DiscReadRequest::kReleaseRequested), 1u) << "pools 0 and 1 keep it";
  EXPECT_EQ(ld32(r0 + DiscReadRequest::kHandle), 0xFFFFFFFFu);
  EXPECT_EQ(close_->count(), 2u);
  EXPECT_EQ(read_->count(), 0u);
}

TEST_F(ReadPassTest, FailedPendingAndRefusedReads) {
  uint32_t r = queue(0, 0, 100, 0);
  // 2 is the answer for a failed read; it arrives in the same pass that starts the read.
  poll_->returns(2);
  pass();
  EXPECT_EQ(ld32(r), DiscReadRequest::kStateQueued) << "a failed read is queued again";
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kReadInFlight), 0u);
  // The poll is called directly here because the pass puts its busy flag in EAX over the poll's
  // answer.
  EXPECT_EQ(call_this(ReadScheduler_PollRead, kScheduler), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // 0 stands for a read still going on.
  poll_->returns(0);
  pass();
  EXPECT_EQ(ld32(r), DiscReadRequest::kStateReading);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kReadInFlight), 1u);
  size_t started = read_->count();
  pass();
  EXPECT_EQ(read_->count(), started) << "no second read while one is in flight";
  poll_->returns(1);
  // The read is complete but the consumer turns it down, so nothing may be counted yet.
  deliver_[0]->returns(0);
  pass();
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kReadInFlight), 1u) << "refused: offered again";
  EXPECT_EQ(ld32(r + DiscReadRequest::kBytesLeft), 100u);
  deliver_[0]->returns(1);
  pass();
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kReadInFlight), 0u);
  EXPECT_EQ(ld32(r), DiscReadRequest::kStateIdle);
}

TEST_F(ReadPassTest, AReleasedReadIsNotDelivered) {
  uint32_t r = queue(2, 4, 100, 0);
  poll_->returns(0);
  pass();
  // Released while being read, so the pass leaves it to the poll and does not cancel it as it
  // would a queued one.
  st32(r + DiscReadRequest::kReleaseRequested, 1);
  poll_->returns(1);
  pass();
  EXPECT_EQ(deliver_[2]->count(), 0u);
  EXPECT_EQ(ld32(r + DiscReadRequest::kFinished), 1u);
  EXPECT_EQ(ld32(r + DiscReadRequest::kCancel), 1u)
      << "kind 2: cancelled, for the next pass to free";
  EXPECT_EQ(ld32(r), DiscReadRequest::kStateIdle);
  pass();
  EXPECT_EQ(ld32(r), DiscReadRequest::kStateFree);
}

TEST_F(ReadPassTest, AFileThatDoesNotOpenIsLoggedAndStaysQueued) {
  uint32_t r = queue(1, 0, 100, 0);
  // Undoes the open flag set by queue(), so the pass has to open the file itself.
  st32(r + DiscReadRequest::kOpen, 0);
  open_->returns(0);
  pass();
  EXPECT_EQ(ld32(r), DiscReadRequest::kStateQueued);
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], d::TextReadOpenFailed);
  EXPECT_EQ(log_->call(0).args[2], r + DiscReadRequest::kFileName);
  open_->returns(1);
  // Nothing is queued anew: the request and the work flag outlived the failed open, so this pass
  // opens the file and reads it.
  pass();
  EXPECT_EQ(ld32(r + DiscReadRequest::kOpen), 1u);
  EXPECT_EQ(ld32(r), DiscReadRequest::kStateIdle);
}

TEST_F(ReadPassTest, CacheModeKeepsChunksInSlotBuffersUntilGivenBack) {
  st32(d::ReadCacheMode, 1);
  // The first flag belongs to kind 0, so chunks of pool 0 are kept.
  st32(d::ReadKeepFlags, 1);
  put_words(kScheduler + ReadScheduler::kSlotBuffers, {0x2000000, 0x2100000, 0, 0, 0, 0});
  uint32_t r = queue(0, 0, 100, 0);
  // 60 of the 100 bytes read are useful, which lets the two remaining counts be told apart.
  st32(r + DiscReadRequest::kExactLeft, 60);
  slot_free_[0]->returns(0);
  pass();
  EXPECT_EQ(read_->call(0).args[1], 0x2000000u) << "into slot buffer 0";
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kSlotStates), 2u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kKeptRequests), r);
  EXPECT_EQ(ld32(r + DiscReadRequest::kExactLeft), 0u) << "60 useful bytes";
  EXPECT_EQ(ld32(r), DiscReadRequest::kStateQueued) << "kept: not finished yet";
  // Slot 0 is still held. Slot 1 is free, but the request has no bytes left and is not picked
  // again.
  pass();
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kKeptSlotBusy), 1u);
  slot_free_[0]->returns(1);
  // The slot is given back, its entry cleared and the request finished, all at the start of this
  // pass.
  pass();
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kSlotStates), 0u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kKeptRequests), 0u);
  EXPECT_EQ(ld32(r), DiscReadRequest::kStateIdle);
  EXPECT_EQ(ld32(r + DiscReadRequest::kFinished), 1u);
}

TEST_F(ReadPassTest, TheEntryRunsThePass) {
  EXPECT_EQ(call_this(ReadScheduler_UpdateEntry, kScheduler), 0);
  // The time from the fake clock, which the pass stores at its end, shows that the entry ran it
  // through.
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kLastPass), 100u);
}

}  // namespace read_pass_test
