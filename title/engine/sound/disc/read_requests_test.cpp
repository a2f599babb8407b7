/*
 * Runs the read request operations against a scheduler and three pools laid out by hand in guest
 * memory, then reads the record words back to see what changed. The base fixture points the object
 * tables at fake functions, so logging, the abort notice and the pool's kind show up as counted
 * calls with their arguments. A second fixture builds on it and fakes the open, sort key, size and
 * close steps for registering part files. Records start out free, so a test that needs another
 * state claims the record or stores the state first.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace read_requests_test {

namespace a = guest_addr;
namespace d = guest_data;

constexpr uint32_t kScheduler = 0x600000;
constexpr uint32_t kSchedulerTable = 0x610000;
constexpr uint32_t kPoolTable = 0x611000;
constexpr uint32_t kPools = 0x620000;    // three pools, 0x100 apart
constexpr uint32_t kRecords = 0x700000;  // each pool's records, 0x10000 apart
constexpr uint32_t kBlock = 0x680000;    // a SoundNameBlock
// From here on, the guest addresses at which the fakes are installed; the scheduler's and pools'
// tables are filled with them.
constexpr uint32_t kLog = 0x120000;
constexpr uint32_t kAbort = 0x120100;
constexpr uint32_t kKind = 0x120200;
constexpr uint32_t kOpen = 0x120300;
constexpr uint32_t kClose = 0x120400;
constexpr uint32_t kSize = 0x120500;
constexpr uint32_t kSortKey = 0x120600;

uint32_t pool(uint32_t k) { return kPools + 0x100 * k; }
// Same arithmetic as read_record but without its bounds check, so a test can also reach memory
// past a pool's end.
uint32_t record(uint32_t k, uint32_t i) {
  return kRecords + 0x10000 * k + i * DiscReadRequest::kSize;
}

class ReadRequestsTest : public GuestTest {
 protected:
  // The base SetUp must run first; what follows writes to guest memory and installs fakes on top
  // of it.
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kScheduler, kSchedulerTable);
    // Slots are indices into a table of 32-bit addresses, hence the factor of 4.
    st32(kSchedulerTable + 4 * ReadScheduler::kSlotLog, kLog);
    st32(kSchedulerTable + 4 * ReadScheduler::kSlotAbortNotice, kAbort);
    st32(kSchedulerTable + 4 * ReadScheduler::kSlotOpen, kOpen);
    st32(kSchedulerTable + 4 * ReadScheduler::kSlotClose, kClose);
    st32(kSchedulerTable + 4 * ReadScheduler::kSlotFileSize, kSize);
    st32(kSchedulerTable + 4 * ReadScheduler::kSlotSortKey, kSortKey);
    st32(kPoolTable + 4 * ReadRequestPool::kSlotKind, kKind);
    st32(kScheduler + ReadScheduler::kSectorBytes, 2048);
    // Powers of two, because the search in ReadRequestPool_Open wraps with an AND of count - 1.
    // The three sizes differ, so index 0x20 fits pool 0 but not pool 2.
    const uint32_t counts[3] = {64, 8, 16};
    for (uint32_t k = 0; k < 3; ++k) {
      put_object(pool(k), kPoolTable);
      // Consecutive words of the pool: the record array comes first, the count third and the
      // owning scheduler fourth.
      put_words(pool(k) + ReadRequestPool::kRecords,
                {kRecords + 0x10000 * k, 0, counts[k], kScheduler});
      st32(kScheduler + ReadScheduler::kPools + 4 * k, pool(k));
      // The state is the record's first word. It has to be stored, since the free state is 3 and a
      // zero word would read as idle, which a claim refuses.
      for (uint32_t i = 0; i < counts[k]; ++i) st32(record(k, i), DiscReadRequest::kStateFree);
    }
    log_ = &fake(kLog, "Log");
    abort_ = &fake(kAbort, "Abort");
    kind_ = &fake(kKind, "Kind").returns(2);
    // A non-zero pattern makes the copied name block recognisable in the record. It also leaves
    // the part-file flag non-zero, so a test that wants a plain file clears kBuilt itself.
    guest_fill(kBlock, 0x42, SoundNameBlock::kSize);
    put_name("SOUND.012");
  }
  // Clears the whole field first because the part number search does not stop at the terminator: a
  // '.' left behind a shorter name would still be found.
  void put_name(const std::string& name) {
    guest_fill(kBlock + SoundNameBlock::kNames, 0, SoundNameBlock::kNameBytes);
    guest_write_string(kBlock + SoundNameBlock::kNames, name.c_str());
  }
  // Claim takes (key, block) while Open takes (block, key). Both helpers also check that the
  // callee popped its two arguments, 8 bytes.
  uint32_t claim(uint32_t k, uint32_t key) {
    EXPECT_EQ(call_this(ReadRequestPool_Claim, pool(k), key, kBlock), 8);
    return c.g_eax;
  }
  uint32_t open(uint32_t k, uint32_t key) {
    EXPECT_EQ(call_this(ReadRequestPool_Open, pool(k), kBlock, key), 8);
    return c.g_eax;
  }
  FakeGuestFunction* log_ = nullptr;
  FakeGuestFunction* abort_ = nullptr;
  FakeGuestFunction* kind_ = nullptr;
};

TEST_F(ReadRequestsTest, ClaimTakesTheKeysLowByteAndTagsWithTheRest) {
  uint32_t r = record(0, 0x34);
  // Stale values in the finished and release words, which are neighbours. Claim must leave both
  // alone, since Queue resets them.
  put_words(r + DiscReadRequest::kFinished, {7, 8});
  st16(kBlock + SoundNameBlock::kBuilt, 0);
  EXPECT_EQ(claim(0, 0x1234), 0x34u);
  EXPECT_EQ(ld32(r + DiscReadRequest::kState), DiscReadRequest::kStateIdle);
  EXPECT_EQ(ld32(r + DiscReadRequest::kTag), 0x12u);
  EXPECT_EQ(ld32(r + DiscReadRequest::kOpen), 0u);
  EXPECT_EQ(ld32(r + DiscReadRequest::kCancel), 0u);
  EXPECT_EQ(ld32(r + DiscReadRequest::kFinished), 7u) << "left for the queueing to clear";
  EXPECT_EQ(ld32(r + DiscReadRequest::kReleaseRequested), 8u);
  EXPECT_EQ(guest_string(r + DiscReadRequest::kFileName), "SOUND.012");
  EXPECT_EQ(ld32(r + DiscReadRequest::kNameBlock), 0x42424242u);
  EXPECT_EQ(claim(0, 0x34), 0xFFFFFFFFu) << "taken";
  // The index is the low byte, 5. The key shifted right by 8 as a signed number stays -1; a
  // logical shift would give 0x00FFFFFF.
  EXPECT_EQ(claim(0, 0xFFFFFF05), 5u);
  EXPECT_EQ(ld32(record(0, 5) + DiscReadRequest::kTag), 0xFFFFFFFFu) << "arithmetic shift";
}

TEST_F(ReadRequestsTest, ClaimOfARecordPastThePoolIsRefused) {
  // Marked free so that the index check alone can refuse the claim; without it the state test
  // would pass.
  st32(record(2, 0x20), DiscReadRequest::kStateFree);  // memory past the 16 records
  EXPECT_EQ(claim(2, 0x20), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(record(2, 0x20)), DiscReadRequest::kStateFree);
}

TEST_F(ReadRequestsTest, APartFileGetsItsNumberFromTheExtension) {
  struct Case {
    std::string name;
    uint32_t number;
  };
  const Case cases[] = {
      {"SOUND.012", 12},
      {"MUSIC.255", 255},
      {"A.B.007", 1780},  // "B.0": 100 x 18 + 10 x -2 + 0, the digits are not checked
      {"NODOT", 0xAAAA},
  };
  uint32_t i = 0;
  for (const Case& k : cases) {
    put_name(k.name);
    st16(kBlock + SoundNameBlock::kBuilt, 1);
    // A marker that shows whether the claim stored a number; with no '.' in the name it must
    // survive.
    st32(record(0, i) + DiscReadRequest::kPartNumber, 0xAAAA);
    EXPECT_EQ(claim(0, i), i);
    EXPECT_EQ(ld32(record(0, i) + DiscReadRequest::kPartNumber), k.number) << k.name;
    ++i;
  }
}

TEST_F(ReadRequestsTest, OpenWithAnyKeySearchesFromTheCursorAndWraps) {
  // The order is (5 + t) & 7. The first open passes the taken records 5, 6, 7 and 0 and gets 1;
  // the second finds 1 taken as well and goes on to 3. The third tries all eight, fails and logs
  // once.
  st32(pool(1) + ReadRequestPool::kCursor, 5);
  for (uint32_t i = 0; i < 8; ++i) st32(record(1, i), DiscReadRequest::kStateIdle);
  st32(record(1, 1), DiscReadRequest::kStateFree);
  st32(record(1, 3), DiscReadRequest::kStateFree);
  EXPECT_EQ(open(1, 0xFFFFFFFF), 1u) << "5, 6, 7, 0, 1";
  EXPECT_EQ(open(1, 0xFFFFFFFF), 3u);
  EXPECT_EQ(log_->count(), 0u);
  EXPECT_EQ(open(1, 0xFFFFFFFF), 0xFFFFFFFFu);
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[0], kScheduler);
  EXPECT_EQ(log_->call(0).args[1], d::TextReadPoolFull);
}

TEST_F(ReadRequestsTest, OpenWithAKeyAnswersItsLowByte) {
  EXPECT_EQ(open(2, 0x0A0B), 0x0Bu);
  EXPECT_EQ(ld32(record(2, 0x0B) + DiscReadRequest::kTag), 0x0Au);
  // A keyed open tries its one record and does not search on, although other records in the pool
  // are free.
  EXPECT_EQ(open(2, 0x0B), 0xFFFFFFFFu);
}

TEST_F(ReadRequestsTest, SchedulerOpensPlainFilesInPoolsZeroAndOneAndKeyedOnesInPoolTwo) {
  // Set before each open to tell the pools apart: pools 0 and 1 clear the flag in the caller's
  // block, while pool 2 keeps it and so parses the part number.
  st16(kBlock + SoundNameBlock::kBuilt, 1);
  EXPECT_EQ(call_this(ReadScheduler_OpenInPool0, kScheduler, kBlock), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld16(kBlock + SoundNameBlock::kBuilt), 0u);
  EXPECT_EQ(ld32(record(0, 0)), DiscReadRequest::kStateIdle);
  st16(kBlock + SoundNameBlock::kBuilt, 1);
  EXPECT_EQ(call_this(ReadScheduler_OpenInPool1, kScheduler, kBlock), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(record(1, 0)), DiscReadRequest::kStateIdle);
  st16(kBlock + SoundNameBlock::kBuilt, 1);
  // Pops 8 bytes, not 4, because the scheduler's entry continues in the pool's own open, which
  // returns for both arguments. Key 0x0307 means record 7 with tag 3.
  EXPECT_EQ(call_this(ReadScheduler_OpenInPool2, kScheduler, kBlock, 0x0307u), 8);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(ld16(kBlock + SoundNameBlock::kBuilt), 1u) << "kept for pool 2";
  EXPECT_EQ(ld32(record(2, 7) + DiscReadRequest::kPartNumber), 12u);
}

TEST_F(ReadRequestsTest, QueueWidensTheSpanToWholeSectors) {
  claim(0, 3);
  uint32_t r = record(0, 3);
  constexpr uint32_t kDest = 0x800000;
  struct Case {
    uint32_t base, offset, bytes, sector;
    uint32_t start, read_bytes, read_dest;
  };
  // First case: 3000 lies 952 bytes into the sector at 2048, so the read starts at 2048, the
  // destination moves back by 952, and 100 + 952 = 1052 bytes round up to 2048. Second case: base
  // and offset add up to 1048, so the read starts at 0 and 2048 + 1048 = 3096 bytes round up to
  // 4096.
  const Case cases[] = {
      {0, 3000, 100, 2048, 2048, 2048, kDest - 952},
      {1000, 48, 2048, 2048, 0, 4096, kDest - 1048},
      {0, 4096, 1, 2048, 4096, 2048, kDest},
      {0, 3001, 7, 0, 3001, 7, kDest},  // no sectors: nothing aligned
  };
  for (const Case& k : cases) {
    st32(r + DiscReadRequest::kBaseOffset, k.base);
    st32(kScheduler + ReadScheduler::kSectorBytes, k.sector);
    // Finished and release-requested are set beforehand, and the pending flag is cleared, so each
    // case proves that queueing writes them.
    put_words(r + DiscReadRequest::kFinished, {1, 1});
    st8(d::ReadWorkPending, 0);
    // The handle carries kind 1 in its top byte; the pool masks that off and uses index 3.
    EXPECT_EQ(call_this(ReadRequestPool_Queue, pool(0), 0x01000003u, k.offset, k.bytes, kDest,
                        0x05000009u),
              20);
    EXPECT_EQ(ld32(r + DiscReadRequest::kState), DiscReadRequest::kStateQueued);
    EXPECT_EQ(ld32(r + DiscReadRequest::kFileOffset), k.start) << k.offset;
    EXPECT_EQ(ld32(r + DiscReadRequest::kBytesLeft), k.read_bytes);
    EXPECT_EQ(ld32(r + DiscReadRequest::kReadDestination), k.read_dest);
    EXPECT_EQ(ld32(r + DiscReadRequest::kExactLeft), k.bytes);
    EXPECT_EQ(ld32(r + DiscReadRequest::kCallerDestination), kDest);
    EXPECT_EQ(ld32(r + DiscReadRequest::kPriority), 0x05000009u);
    EXPECT_EQ(ld32(r + DiscReadRequest::kFinished), 0u);
    EXPECT_EQ(ld32(r + DiscReadRequest::kReleaseRequested), 0u);
    EXPECT_EQ(ld8(d::ReadWorkPending), 1u);
  }
  EXPECT_EQ(log_->count(), 0u);
}

TEST_F(ReadRequestsTest, QueueRefusesAMisalignedDestination) {
  claim(0, 3);
  uint32_t r = record(0, 3);
  // With base 0, offset 2048 is a sector start and the destination is not moved, so its odd
  // address fails the word check. The check is on the moved address: offset 2049 would shift it
  // back to 0x800000 and pass.
  st32(r + DiscReadRequest::kBaseOffset, 0);
  EXPECT_EQ(call_this(ReadRequestPool_Queue, pool(0), 3u, 2048u, 10u, 0x800001u, 1u), 20);
  EXPECT_EQ(ld32(r + DiscReadRequest::kState), DiscReadRequest::kStateIdle);
  EXPECT_EQ(ld32(r + DiscReadRequest::kExactLeft), 10u) << "already written";
  EXPECT_EQ(ld32(r + DiscReadRequest::kCallerDestination), 0x800001u);
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], d::TextReadMisaligned);
  EXPECT_EQ(ld8(d::ReadWorkPending), 0u);
  // A failed open's handle names no record: nothing is written.
  EXPECT_EQ(call_this(ReadRequestPool_Queue, pool(0), 0xFFFFFFFFu, 0u, 10u, 0x800000u, 1u), 20);
}

TEST_F(ReadRequestsTest, CancelFlagsIdleAndQueuedRequestsAndLogsTheOthers) {
  // The states are 0 idle, 1 queued, 2 reading and 3 free; the same number serves as record index
  // and handle.
  for (uint32_t state : {0u, 1u, 2u, 3u}) {
    uint32_t r = record(1, state);
    st32(r, state);
    st32(r + DiscReadRequest::kCancel, 0);
    // A new fake starts its count at zero, so each state's log calls are counted alone.
    log_ = &fake(kLog, "Log");
    EXPECT_EQ(call_this(ReadRequestPool_Cancel, pool(1), state), 4);
    if (state < 2) {
      EXPECT_EQ(ld32(r + DiscReadRequest::kCancel), 1u);
      EXPECT_EQ(log_->count(), 0u);
    } else {
      EXPECT_EQ(ld32(r + DiscReadRequest::kCancel), 0u);
      ASSERT_EQ(log_->count(), 3u);
      EXPECT_EQ(log_->call(0).args[1], d::TextReadCancelName);
      EXPECT_EQ(log_->call(0).args[2], r + DiscReadRequest::kFileName);
      EXPECT_EQ(log_->call(1).args[1], d::TextReadCancelState);
      EXPECT_EQ(log_->call(1).args[2], state);
      EXPECT_EQ(log_->call(2).args[1], d::TextReadCancelKind);
      EXPECT_EQ(log_->call(2).args[2], 2u) << "the pool's kind";
    }
  }
}

TEST_F(ReadRequestsTest, ReleaseByState) {
  struct Case {
    uint32_t state, released, want_released;
    bool abort, log;
  };
  // A reading request gives the abort notice once: with the flag already 1, release returns before
  // looking at the state. A flag of 5 is not 1, so that queued request still takes the normal
  // path, without notice or log.
  const Case cases[] = {
      {0, 0, 0, false, false}, {1, 0, 1, false, false}, {2, 0, 1, true, false},
      {3, 0, 0, false, true},  {2, 1, 1, false, false}, {1, 5, 1, false, false},
  };
  uint32_t i = 0;
  for (const Case& k : cases) {
    uint32_t r = record(2, i);
    st32(r, k.state);
    st32(r + DiscReadRequest::kReleaseRequested, k.released);
    abort_ = &fake(kAbort, "Abort");
    log_ = &fake(kLog, "Log");
    EXPECT_EQ(call_this(ReadRequestPool_Release, pool(2), i), 4);
    if (k.released != 5) {
      EXPECT_EQ(ld32(r + DiscReadRequest::kReleaseRequested), k.want_released) << i;
    }
    EXPECT_EQ(abort_->count(), k.abort ? 1u : 0u) << i;
    if (k.abort) {
      // The notice goes to the pool's owner, not to the pool.
      EXPECT_EQ(abort_->call(0).ecx, kScheduler);
    }
    EXPECT_EQ(log_->count(), k.log ? 1u : 0u) << i;
    ++i;
  }
}

TEST_F(ReadRequestsTest, DoneWhenReleasedAndNotReadingOrFreeOrIdle) {
  struct Case {
    uint32_t state, released, done;
  };
  // Release makes a queued request done at once, but a reading one stays not done until it leaves
  // the reading state.
  const Case cases[] = {{0, 0, 1}, {1, 0, 0}, {2, 0, 0}, {3, 0, 1},
                        {1, 1, 1}, {2, 1, 0}, {0, 1, 1}};
  for (const Case& k : cases) {
    uint32_t r = record(1, 4);
    st32(r, k.state);
    st32(r + DiscReadRequest::kReleaseRequested, k.released);
    // Kind 2 selects the second pool, so the direct call and the one through the scheduler must
    // agree on the same record.
    EXPECT_EQ(call_this(ReadRequestPool_IsDone, pool(1), 0x02000004u), 4);
    EXPECT_EQ(c.g_eax, k.done) << k.state << " " << k.released;
    EXPECT_EQ(call_this(ReadScheduler_IsDone, kScheduler, 0x02000004u), 4);
    EXPECT_EQ(c.g_eax, k.done);
  }
}

TEST_F(ReadRequestsTest, SchedulerDonePicksThePoolByTheHandlesKind) {
  st32(record(0, 1), DiscReadRequest::kStateQueued);
  st32(record(1, 1), DiscReadRequest::kStateIdle);
  st32(record(2, 1), DiscReadRequest::kStateQueued);
  struct Case {
    uint32_t handle, done;
  };
  // Kinds count from 1, so kind k uses pool k - 1. Kinds 0, 4 and 0xFF name no pool and answer
  // done, so polling the -1 of a failed open does not wait forever.
  const Case cases[] = {{0x01000001, 0}, {0x02000001, 1}, {0x03000001, 0},
                        {0x00000001, 1}, {0x04000001, 1}, {0xFFFFFFFF, 1}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(ReadScheduler_IsDone, kScheduler, k.handle), 4);
    EXPECT_EQ(c.g_eax, k.done) << std::hex << k.handle;
  }
}

// Adds the file side of registration. The fakes share names_: the open fake appends a name, and
// the key and size fakes answer for the last one, so they depend on each part being opened before
// it is asked about.
class PartFilesTest : public ReadRequestsTest {
 protected:
  void SetUp() override {
    ReadRequestsTest::SetUp();
    // The format gives at least three digits, so "MUSIC." and part 1 become "MUSIC.001".
    guest_write_string(d::TextPartFileName, "%s%03d");
    put_name("MUSIC.000");
    open_ = &fake(kOpen, "Open").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      names_.push_back(guest_string(k.args[0] + DiscReadRequest::kFileName));
      // Compared after the name is added, so fail_at_ counts opens from 1 and its default 0 never
      // fails one.
      g.g_eax = names_.size() == fail_at_ ? 0 : 1;
    });
    fake(kSortKey, "SortKey").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = keys_[names_.size() - 1];
    });
    fake(kSize, "Size").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = sizes_[names_.size() - 1];
    });
    close_ = &fake(kClose, "Close").pops(4);
    // Marks the first four bases, so an entry that was not written can be told from a base of 0.
    guest_fill32(kScheduler + ReadScheduler::kPartBases, 0xEEEEEEEE, 4);
    st32(kScheduler + ReadScheduler::kPartTableValid, 0);
  }
  uint32_t base(uint32_t i) const { return ld32(kScheduler + ReadScheduler::kPartBases + 4 * i); }
  FakeGuestFunction* open_ = nullptr;
  FakeGuestFunction* close_ = nullptr;
  std::vector<std::string> names_;
  std::vector<uint32_t> keys_ = {0x10030, 0x20010, 0x30020};  // only the low 16 bits count
  std::vector<uint32_t> sizes_ = {100, 200, 400};
  size_t fail_at_ = 0;
};

// The low key halves 0x30, 0x10 and 0x20 put the parts in the order 1, 2, 0. Their bases are the
// running sums 0, 200 and 200 + 400 = 600.
TEST_F(PartFilesTest, PartsAreBasedInDiscOrder) {
  EXPECT_EQ(call_this(ReadScheduler_RegisterPartFiles, kScheduler, 3u, kBlock), 8);
  EXPECT_EQ(names_, (std::vector<std::string>{"MUSIC.000", "MUSIC.001", "MUSIC.002"}));
  EXPECT_EQ(close_->count(), 3u);
  EXPECT_EQ(base(1), 0u) << "key 0x10 comes first";
  EXPECT_EQ(base(2), 200u);
  EXPECT_EQ(base(0), 600u);
  EXPECT_EQ(base(3), 0xEEEEEEEEu);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kPartTableValid), 1u);
  // One header and three lines. The lines follow part numbers, not disc order, so the last one is
  // part 2 with base 200.
  ASSERT_EQ(log_->count(), 4u);
  EXPECT_EQ(log_->call(0).args[1], d::TextPartTableHeader);
  EXPECT_EQ(log_->call(3).args[1], d::TextPartTableLine);
  EXPECT_EQ(log_->call(3).args[2], 2u);
  EXPECT_EQ(log_->call(3).args[3], 200u);
}

// The sort swaps on strictly greater keys. That keeps part 0 ahead of part 1, and it also lets the
// sort end, since swapping equal neighbours would set the swapped flag on every pass.
TEST_F(PartFilesTest, EqualKeysKeepTheirOrder) {
  keys_ = {5, 5, 1};
  EXPECT_EQ(call_this(ReadScheduler_RegisterPartFiles, kScheduler, 3u, kBlock), 8);
  EXPECT_EQ(base(2), 0u);
  EXPECT_EQ(base(0), 400u);
  EXPECT_EQ(base(1), 500u);
}

TEST_F(PartFilesTest, AFailedOpenLeavesTheTableInvalid) {
  fail_at_ = 2;
  EXPECT_EQ(call_this(ReadScheduler_RegisterPartFiles, kScheduler, 3u, kBlock), 8);
  EXPECT_EQ(open_->count(), 2u);
  // Just the first part is closed; the failed open returned nothing to close. Bases are stored
  // after all parts have opened, so none is written here.
  EXPECT_EQ(close_->count(), 1u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kPartTableValid), 0u);
  EXPECT_EQ(base(0), 0xEEEEEEEEu);
  EXPECT_EQ(log_->count(), 0u);
}

TEST_F(PartFilesTest, ANameWithoutADotIsUsedWhole) {
  put_name("TRACK");
  keys_ = {1};
  EXPECT_EQ(call_this(ReadScheduler_RegisterPartFiles, kScheduler, 1u, kBlock), 8);
  EXPECT_EQ(names_, (std::vector<std::string>{"TRACK000"}));
}

TEST_F(PartFilesTest, PartsPastTheTableGetNoBase) {
  // Equal keys and sizes of 1 make each part's base its own number, so the last table entry, 255,
  // must hold 255.
  keys_.assign(258, 0);
  sizes_.assign(258, 1);
  // Marks the flag and the word after it. The flag is set to 1 after the bases are stored, which
  // would hide a stray base there, so the second word is the one that can show an overrun.
  guest_fill32(kScheduler + ReadScheduler::kPartTableValid, 0xEEEEEEEE, 2);
  EXPECT_EQ(call_this(ReadScheduler_RegisterPartFiles, kScheduler, 258u, kBlock), 8);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kPartBases + 4 * 255), 255u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kPartTableValid), 1u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kPartTableValid + 4), 0xEEEEEEEEu)
      << "nothing written past the 256 entries";
}

}  // namespace read_requests_test
