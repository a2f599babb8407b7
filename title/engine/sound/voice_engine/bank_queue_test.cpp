/*
 * Drives the bank queue's step function on an engine laid out in guest memory, with its virtual
 * slots and helper functions replaced by recording fakes. The fixture queues one request and
 * prepares the three blocks that the fake reads hand out: header, ID table and sample table. A
 * test changes flags or fake answers, calls step(), then checks the step number, the ring's read
 * index, the group record and the recorded calls. The answers of IsReadDone and IsSampleDataLoaded
 * decide how far one step gets, so they have to be set before it. The last two tests call the
 * unload functions directly.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"

namespace bank_queue_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;
using engine_testing::group;
using engine_testing::kEngine;

constexpr uint32_t kSlotFakes = 0x4D0000;  // the engine's slot n answers at kSlotFakes + 16 n
constexpr uint32_t kHeader = 0x700000;
constexpr uint32_t kIds = 0x710000;
constexpr uint32_t kSamples = 0x720000;
constexpr uint32_t kInfo = 0x730000;  // bank parameter records, 12 bytes each
constexpr uint32_t kText = 0x740000;
constexpr uint32_t kData = 0x1900000;  // sample data (only its address is used)
// The low byte, 5, picks the parameter record in the Info fake: kInfo + 5 * 12.
constexpr uint32_t kKey = 0x21000005;
constexpr uint32_t kSlot = 3;  // the group slot the key gets

class BankQueueTest : public GuestTest {
 protected:
  // Runs before each test and again inside the read failure test, so whatever a test relies on has
  // to be rebuilt here. fail_read_ is the exception: it keeps its value.
  void SetUp() override {
    GuestTest::SetUp();
    std::vector<std::pair<uint32_t, uint32_t>> slots;
    for (uint32_t n = 0; n < engine_testing::kSlots; ++n) slots.push_back({n, kSlotFakes + 16 * n});
    engine_testing::place_engine({});
    for (const auto& s : slots) st32(engine_testing::kVtable + 4 * s.first, s.second);
    // 0xFFFFFFFF marks a free slot. The loop below then takes slots 0 to 2 with other keys, which
    // makes slot 3 the first free one.
    guest_fill32(kEngine + e::kGroupKeys, 0xFFFFFFFF, e::kGroupCount);
    for (uint32_t i = 0; i < kSlot; ++i) st32(kEngine + e::kGroupKeys + 4 * i, 0x21000100 + i);
    st32(kEngine + e::kFile1Loaded, 1);
    st32(kEngine + e::kHeaderValid, 1);
    queue(kKey);

    log_ = &slot(e::kSlotLog, "Log", 0);
    // Both polls, this one and IsSampleDataLoaded, answer "not yet" by default, so a load stops at
    // each wait until the test changes the answer.
    done_ = &slot(e::kSlotIsReadDone, "IsReadDone", 4).returns(0);
    close_ = &slot(e::kSlotCloseFile, "CloseFile", 4);
    begin_ = &slot(e::kSlotBeginBankLoad, "BeginBankLoad", 4);
    end_ = &slot(e::kSlotEndBankLoad, "EndBankLoad", 0);
    free_ = &slot(e::kSlotFreeBlock, "FreeBlock", 4);
    load_ = &slot(e::kSlotLoadSampleData, "LoadSampleData", 8).returns(kData);
    loaded_ = &slot(e::kSlotIsSampleDataLoaded, "IsSampleDataLoaded", 0).returns(0);
    register_ = &slot(e::kSlotRegisterSample, "RegisterSample", 4);
    stop_ = &fake(a::SoundVoiceEngine_StopGroup, "StopGroup").pops(4);
    fake(a::SoundVoiceEngine_FindSoundForSample, "SampleText").pops(8).returns(kText);
    // Bank information: kind 10 and 64 KB unless a test says otherwise.
    info_ = &fake(a::SoundVoiceEngine_FindEntryParams, "Info").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          // A record is filled in only while its kind is 0. Words a test puts there before the
          // step therefore survive, as long as their kind is not 0.
          const uint32_t at = kInfo + (k.args[0] & 0xFF) * SoundBankParams::kSize;
          if (ld32(at + SoundBankParams::kKind) == 0) {
            st32(at + SoundBankParams::kRecordId, 0x77);
            st32(at + SoundBankParams::kSizeKb, 64);
            st32(at + SoundBankParams::kKind, 10);
          }
          g.g_eax = at;
        });
    // The reads hand out the header, then the ID table, then the sample table.
    read_ = &fake(a::SoundVoiceEngine_OpenAndRead, "OpenAndRead").pops(20).does(
        [this](GuestContext& g, const FakeCall& k) {
          // The count already includes the current call, so the three reads give the handles
          // 0x4401, 0x4402 and 0x4403, and the index below starts at 0.
          st32(k.args[1], 0x4400 + static_cast<uint32_t>(read_->count()));
          const uint32_t blocks[] = {kHeader, kIds, kSamples};
          // A failed read answers 0, as OpenAndRead does when it has no block. With fail_read_ at
          // 0 nothing matches, because the count is at least 1 here.
          g.g_eax = fail_read_ == read_->count() ? 0 : blocks[(read_->count() - 1) % 3];
        });
    // Offset and size of the ID table, then of the sample table. They come back as the offset and
    // byte arguments of the second and third read.
    put_words(kHeader + SoundBankHeader::kIdBlockOffset, {0x800, 0x100, 0x1000, 0x48});
    put_words(kHeader + SoundBankHeader::kNameWord16, {0xAAA, 0xBBB});
    // Both tables begin with their entry count, and the entries follow 4 bytes in.
    st32(kIds, 2);
    st32(kSamples, 2);
    sample(0, 0x100, 50, 10, 5);
    sample(1, 0x200, 20, 20, 7);  // its loop start is not below its end: cleared
  }
  // Installs a fake at the address SetUp stored in vtable entry n. pops is the number of argument
  // bytes the callee removes from the stack; it is 0 for Log, whose argument list varies.
  FakeGuestFunction& slot(uint32_t n, const std::string& name, uint32_t pops) {
    return fake(kSlotFakes + 16 * n, name).pops(pops);
  }
  // Writes the request straight into the ring, without QueueBankRequest, so no note is logged and
  // the test needs no name block. The 0x5A filling lets a test recognise the names after they have
  // been copied elsewhere.
  void queue(uint32_t key) {
    const uint32_t w = ld32(kEngine + e::kBankRingWrite);
    const uint32_t r = kEngine + e::kBankRing + w * SoundBankRequest::kSize;
    st32(r + SoundBankRequest::kKey, key);
    guest_fill(r + SoundBankRequest::kNames, 0x5A, SoundNameBlock::kSize);
    st32(kEngine + e::kBankRingWrite, (w + 1) % 10);
  }
  uint32_t record(uint32_t i) { return kSamples + 4 + i * SoundSampleRecord::kSize; }
  void sample(uint32_t i, uint32_t bytes, uint32_t end, uint32_t loop, uint32_t offset) {
    st32(record(i) + SoundSampleRecord::kDataSize, bytes);
    st32(record(i) + SoundSampleRecord::kLength, end);
    st32(record(i) + SoundSampleRecord::kBankOffset, offset);
    st32(record(i) + SoundSampleRecord::kLoopStart, loop);
  }
  // call_this gives the argument bytes popped on return. The step function takes no stack
  // arguments, hence 0.
  void step() { EXPECT_EQ(call_this(SoundVoiceEngine_StepBankQueue, kEngine), 0); }
  // Values the tests meet: 0 idle, 1 waiting for an unload, 2 header read in flight, 6 waiting for
  // the sample data.
  uint32_t state() { return ld32(kEngine + e::kBankStep); }
  uint32_t read_index() { return ld32(kEngine + e::kBankRingRead); }
  // The key goes into the engine's key table and into the group's own record, so that both agree
  // as they do after a finished load.
  void loaded_group(uint32_t slot, uint32_t key) {
    st32(kEngine + e::kGroupKeys + 4 * slot, key);
    st32(group(slot) + SoundGroup::kLoaded, 1);
    st32(group(slot) + SoundGroup::kBankKey, key);
  }

  FakeGuestFunction *log_, *done_, *close_, *begin_, *end_, *free_, *load_, *loaded_, *register_,
      *stop_, *info_, *read_;
  size_t fail_read_ = 0;  // the read (1, 2, 3) that fails, 0 none
};

TEST_F(BankQueueTest, ABankLoadsStepByStepAndFadesIn) {
  const uint32_t g = group(kSlot);
  // Stale values, so that the zeros checked after the first step prove that taking the request
  // resets both fields.
  st32(g + SoundGroup::kStopState, 9);
  st32(g + SoundGroup::kLoadStatus, 9);
  step();
  EXPECT_EQ(state(), 2u) << "the header read is in flight";
  EXPECT_EQ(ld32(kEngine + e::kGroupKeys + 4 * kSlot), kKey) << "the key claimed a free slot";
  ASSERT_EQ(begin_->count(), 1u);
  // The same value that OpenAndRead passes as the last argument of its file read.
  EXPECT_EQ(begin_->call(0).args[0], 0x3000000u);
  ASSERT_EQ(read_->count(), 1u);
  const uint32_t names = kEngine + e::kBankRing + SoundBankRequest::kNames;
  // The header is read from offset 0, 64 bytes, with allocation flag 1, and its name comes from
  // the ring record. The two table reads use flag 0 and the copied name block.
  EXPECT_EQ(std::vector<uint32_t>(read_->call(0).args, read_->call(0).args + 5),
            (std::vector<uint32_t>{names, d::SoundBankFileHandle, 0, 64, 1}));
  EXPECT_EQ(ld32(d::SoundBankHeaderBuffer), kHeader);
  EXPECT_EQ(ld32(g + SoundGroup::kLoadStatus), 0u);
  EXPECT_EQ(ld32(g + SoundGroup::kStopState), 0u);
  step();
  EXPECT_EQ(state(), 2u) << "waits for the read";
  EXPECT_EQ(read_->count(), 1u);

  // Every read completes at once: the ID and sample tables follow in one call, then the data.
  done_->returns(1);
  step();
  EXPECT_EQ(state(), 6u);
  // One close per finished read, in the order the files were opened.
  ASSERT_EQ(close_->count(), 3u);
  EXPECT_EQ(close_->call(0).args[0], 0x4401u);
  EXPECT_EQ(close_->call(2).args[0], 0x4403u);
  const uint32_t copy = d::SoundBankLoadCopy;
  EXPECT_EQ(std::vector<uint32_t>(read_->call(1).args, read_->call(1).args + 5),
            (std::vector<uint32_t>{copy, d::SoundBankFileHandle, 0x800, 0x100, 0}));
  EXPECT_EQ(std::vector<uint32_t>(read_->call(2).args, read_->call(2).args + 5),
            (std::vector<uint32_t>{copy, d::SoundBankFileHandle, 0x1000, 0x48, 0}));
  // The copy holds the names from the ring (0x5A bytes), except that these two fields are replaced
  // by the words at kNameWord16 in the header.
  EXPECT_EQ(ld32(copy + SoundNameBlock::kFileOffset), 0xAAAu);
  EXPECT_EQ(ld32(copy + SoundNameBlock::kLength), 0xBBBu);
  EXPECT_EQ(ld32(copy), 0x5A5A5A5Au);
  // The group keeps both the block address, which is needed to free it later, and the address of
  // the first entry, 4 bytes further on behind the count.
  EXPECT_EQ(ld32(g + SoundGroup::kIdBlock), kIds);
  EXPECT_EQ(ld32(g + SoundGroup::kEntryCount), 2u);
  EXPECT_EQ(ld32(g + SoundGroup::kEntries), kIds + 4);
  EXPECT_EQ(ld32(g + SoundGroup::kSampleBlock), kSamples);
  EXPECT_EQ(ld32(g + SoundGroup::kSamples), kSamples + 4);
  EXPECT_EQ(ld32(g + SoundGroup::kSampleCount), 2u);
  ASSERT_EQ(load_->count(), 1u);
  EXPECT_EQ(load_->call(0).args[0], copy);
  // The parameter record gives the size in KB, the call takes bytes: 64 * 1024 = 65536.
  EXPECT_EQ(load_->call(0).args[1], 64u * 1024);
  EXPECT_EQ(ld32(g + SoundGroup::kLoaded), 0u) << "not searchable before the end";
  step();
  EXPECT_EQ(state(), 6u) << "waits for the sample data";
  EXPECT_EQ(register_->count(), 0u);

  loaded_->returns(1);
  step();
  EXPECT_EQ(state(), 0u);
  EXPECT_EQ(read_index(), 1u);
  ASSERT_EQ(register_->count(), 2u);
  EXPECT_EQ(register_->call(0).args[0], record(0));
  EXPECT_EQ(register_->call(1).args[0], record(1));
  // Samples lie one after the other in the loaded data. The first has 0x100 bytes, so the second
  // starts at kData + 0x100; its 0x200 bytes bring the cursor to kData + 0x300.
  EXPECT_EQ(ld32(record(0) + SoundSampleRecord::kDataOrSlot), kData);
  EXPECT_EQ(ld32(record(1) + SoundSampleRecord::kDataOrSlot), kData + 0x100);
  // A loop start has to lie below the sample's end: 10 is below 50 and stays, 20 is not below 20
  // and becomes 0 with a note in the log.
  EXPECT_EQ(ld32(record(0) + SoundSampleRecord::kLoopStart), 10u);
  EXPECT_EQ(ld32(record(1) + SoundSampleRecord::kLoopStart), 0u);
  EXPECT_EQ(ld32(record(1) + SoundSampleRecord::kBankOffset), 7u) << "+ the group's +36 (0)";
  EXPECT_EQ(ld32(d::SoundBankDataCursor), kData + 0x300);
  EXPECT_EQ(ld32(d::SoundBankDataStart), kData);
  EXPECT_EQ(ld32(g + SoundGroup::kSampleBase), kData);
  ASSERT_EQ(log_->count(), 1u) << "the bad loop only";
  EXPECT_EQ(log_->call(0).args[1], d::TextLogSampleBadLoop);
  EXPECT_EQ(log_->call(0).args[2], kText);
  EXPECT_EQ(ld32(g + SoundGroup::kLoaded), 1u);
  // StepGroupUnload compares the load status with this 7 before it releases samples and lowers the
  // count of pending unloads.
  EXPECT_EQ(ld32(g + SoundGroup::kLoadStatus), 7u);
  EXPECT_EQ(ld32(g + SoundGroup::kBankKey), kKey);
  const uint32_t fader = g + SoundGroup::kFader;
  // The fade-in starts at level 0. Immediate mode, tested next, leaves the fader at state 0 and
  // level 10000000 instead.
  EXPECT_EQ(ld32(fader + SoundFader::kState), 1u);
  EXPECT_EQ(ld32(fader + SoundFader::kLevel), 0u);
  EXPECT_EQ(ld32(fader + SoundFader::kRate), 10000u);
  EXPECT_EQ(ld8(fader + SoundFader::kGroup), 1u);
  // Only the header goes back. The ID and sample blocks stay, since the group points into them
  // until StepGroupUnload frees them.
  ASSERT_EQ(free_->count(), 1u);
  EXPECT_EQ(free_->call(0).args[0], kHeader);
  EXPECT_EQ(end_->count(), 2u) << "once the data is in, once at the end";

  step();
  EXPECT_EQ(read_->count(), 3u) << "the ring is empty";
}

// Both polls answer 1 from the start, so nothing holds the load back. The note about the bad loop
// of sample 1 comes first in the log, which puts the diagnostic note at index 1.
TEST_F(BankQueueTest, ImmediateModeAndDiagnostics) {
  st32(kEngine + e::kImmediateMode, 1);
  st32(kEngine + e::kDiagFadeLog, 1);
  done_->returns(1);
  loaded_->returns(1);
  step();
  EXPECT_EQ(state(), 0u) << "the whole load in one call";
  const uint32_t fader = group(kSlot) + SoundGroup::kFader;
  EXPECT_EQ(ld32(fader + SoundFader::kState), 0u);
  EXPECT_EQ(ld32(fader + SoundFader::kLevel), 10000000u);
  ASSERT_EQ(log_->count(), 2u);
  EXPECT_EQ(log_->call(1).args[1], d::TextLogBankSamplesLoaded);
  EXPECT_EQ(log_->call(1).args[2], 2u);
  EXPECT_EQ(log_->call(1).args[3], kSlot);
}

// The read index tells the two outcomes apart: it stays when the request waits and advances when
// the request is dropped. No read starts in any of the cases. Each waiting condition is undone
// before the next case, because the same engine is used throughout.
TEST_F(BankQueueTest, RequestsThatWaitOrAreDropped) {
  // Sound file 1 not read yet: wait.
  st32(kEngine + e::kFile1Loaded, 0);
  step();
  EXPECT_EQ(read_index(), 0u);
  EXPECT_EQ(read_->count(), 0u);
  st32(kEngine + e::kFile1Loaded, 1);
  // An unload in progress: wait.
  st32(kEngine + e::kPendingUnloads, 1);
  step();
  EXPECT_EQ(read_index(), 0u);
  EXPECT_EQ(state(), 0u);
  st32(kEngine + e::kPendingUnloads, 0);
  // Already loaded and not flagged for reload: dropped.
  st32(group(kSlot) + SoundGroup::kLoaded, 1);
  // The key lands on slot 3, whose group is marked loaded while its reload flag is 0. The drop is
  // silent: the log is still empty when the next case counts it.
  step();
  EXPECT_EQ(read_index(), 1u);
  EXPECT_EQ(read_->count(), 0u);
  // File 1's header not valid: a note and dropped.
  queue(kKey);
  st32(kEngine + e::kHeaderValid, 0);
  // Group 3 is still marked loaded, yet the header note appears, so the header is checked before
  // the loaded flag.
  step();
  EXPECT_EQ(read_index(), 2u);
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLogBankLoadDisabled);
  st32(kEngine + e::kHeaderValid, 1);
  // No free group slot: a note naming line 522 and dropped.
  guest_fill32(kEngine + e::kGroupKeys, 0x21000200, e::kGroupCount);
  // The table is now full of a key that neither equals kKey nor marks a free slot, so the search
  // finds no match and no room.
  queue(kKey);
  step();
  EXPECT_EQ(read_index(), 3u);
  ASSERT_EQ(log_->count(), 2u);
  EXPECT_EQ(log_->call(1).args[1], d::TextLogBankNoSlot);
  EXPECT_EQ(log_->call(1).args[2], d::TextBankQueueSourceName);
  EXPECT_EQ(log_->call(1).args[3], 522u);
  EXPECT_EQ(read_->count(), 0u);
}

// The reload flag makes the difference from the dropped request above: the loaded group is read
// again, and the flag is cleared when the request is taken.
TEST_F(BankQueueTest, AReloadIsServedAgain) {
  st32(group(kSlot) + SoundGroup::kLoaded, 1);
  st32(group(kSlot) + SoundGroup::kReload, 1);
  st32(kEngine + e::kGroupKeys + 4 * kSlot, kKey);
  step();
  EXPECT_EQ(state(), 2u);
  EXPECT_EQ(ld32(group(kSlot) + SoundGroup::kReload), 0u);
}

// failing_read counts from 1: header, ID table, sample table. freed lists the blocks expected
// back, in the order of the FreeBlock calls.
struct ReadFailCase {
  size_t failing_read;
  std::vector<uint32_t> freed;
};

TEST_F(BankQueueTest, AReadThatDoesNotStartDropsTheRequestAndFreesWhatWasRead) {
  const ReadFailCase cases[] = {{1, {}}, {2, {kHeader}}, {3, {kHeader, kIds}}};
  for (const ReadFailCase& k : cases) {
    // Each case needs a fresh ring and fakes whose counts start at 0. fail_read_ is not reset by
    // SetUp, so it is set anew each time.
    SetUp();
    fail_read_ = k.failing_read;
    done_->returns(1);
    step();
    EXPECT_EQ(state(), 0u) << k.failing_read;
    EXPECT_EQ(read_index(), 1u) << k.failing_read;
    // EndBankLoad runs on the failure path too, once instead of the two times of a complete load.
    EXPECT_EQ(end_->count(), 1u) << k.failing_read;
    std::vector<uint32_t> freed;
    for (const FakeCall& f : free_->calls()) freed.push_back(f.args[0]);
    EXPECT_EQ(freed, k.freed) << k.failing_read;
    EXPECT_EQ(ld32(group(kSlot) + SoundGroup::kLoaded), 0u);
    EXPECT_EQ(load_->count(), 0u);
    TearDown();
  }
  // Google Test runs TearDown after the body, and the loop has already torn down its last case, so
  // this gives it a fixture to take down.
  SetUp();
}

// LoadSampleData answering 0 ends the load within the step. The group's voices are stopped and its
// load status still becomes 7, but the loaded flag stays 0. The single log entry shows that the
// samples were not processed, or the bad loop would have been noted as well.
TEST_F(BankQueueTest, MissingSampleDataFailsTheLoad) {
  load_->returns(0);
  done_->returns(1);
  step();
  EXPECT_EQ(state(), 0u);
  ASSERT_EQ(stop_->count(), 1u);
  EXPECT_EQ(stop_->call(0).args[0], kSlot);
  EXPECT_EQ(ld32(group(kSlot) + SoundGroup::kLoaded), 0u);
  EXPECT_EQ(ld32(group(kSlot) + SoundGroup::kLoadStatus), 7u);
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLogBankLoadFailed);
  EXPECT_EQ(log_->call(0).args[2], kKey);
  EXPECT_EQ(register_->count(), 0u);
  EXPECT_EQ(free_->count(), 1u);
}

// With a count of 0 no sample data is requested. IsSampleDataLoaded still answers 0 here, so
// reaching state 0 shows that the wait for the data is skipped.
TEST_F(BankQueueTest, AnEmptySampleTableStillLoadsTheBank) {
  st32(kSamples, 0);
  done_->returns(1);
  step();
  EXPECT_EQ(state(), 0u);
  EXPECT_EQ(load_->count(), 0u);
  EXPECT_EQ(ld32(group(kSlot) + SoundGroup::kLoaded), 1u);
  ASSERT_GE(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLogBankNoSamples);
}

TEST_F(BankQueueTest, AResidentBankFirstUnloadsItsFamilyAndWaits) {
  // The request's bank (key & 0xFF = 5) is resident in family 0x40; group 0 is of the same
  // family, group 1 of another, group 2 of the family but already unloading.
  put_words(kInfo + 5 * 12, {0x40, 64, 1});
  // A record's words are family (record ID), size in KB and kind, where kind 1 means resident.
  // These groups replace the filler keys in slots 0 to 2; slot 3 stays free for the request.
  loaded_group(0, 0x21000010);
  put_words(kInfo + 0x10 * 12, {0x40, 8, 10});
  loaded_group(1, 0x21000011);
  put_words(kInfo + 0x11 * 12, {0x41, 8, 10});
  loaded_group(2, 0x21000012);
  put_words(kInfo + 0x12 * 12, {0x40, 8, 10});
  st32(group(2) + SoundGroup::kUnloading, 1);
  step();
  EXPECT_EQ(state(), 1u) << "waits for the unload";
  EXPECT_EQ(ld32(group(0) + SoundGroup::kUnloading), 1u);
  EXPECT_EQ(ld32(group(1) + SoundGroup::kUnloading), 0u);
  // Only group 0 is counted. Group 2 was already flagged, and asking it again would count one
  // unload twice.
  EXPECT_EQ(ld32(kEngine + e::kPendingUnloads), 1u);
  EXPECT_EQ(begin_->count(), 0u);
  // Stands for the finished unload: StepGroupUnload lowers this count when it frees a loaded
  // group. The next step then goes on to the header read.
  st32(kEngine + e::kPendingUnloads, 0);
  step();
  EXPECT_EQ(state(), 2u);
}

TEST_F(BankQueueTest, UnloadingABankFadesItsGroupOut) {
  loaded_group(1, 0x21000011);
  loaded_group(4, 0x21000044);
  // The 4 is the number of argument bytes popped, not the group. Slot 3 is free, so the lookup has
  // to get past a gap to find group 4.
  EXPECT_EQ(call_this(SoundVoiceEngine_UnloadBank, kEngine, 0x21000044u), 4);
  const uint32_t g = group(4);
  EXPECT_EQ(ld32(g + SoundGroup::kUnloading), 1u);
  EXPECT_EQ(ld32(g + SoundGroup::kStopState), 1u);
  // State -1 is the fade-out, the counterpart of the 1 that a finished load sets.
  EXPECT_EQ(ld32(g + SoundGroup::kFader + SoundFader::kState), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kEngine + e::kPendingUnloads), 1u);
  EXPECT_EQ(stop_->count(), 0u) << "the fader's end stops the voices";
  // Already unloading, not loaded, or not there: nothing.
  for (uint32_t key : {0x21000044u, 0x21000100u, 0x21999999u})
    EXPECT_EQ(call_this(SoundVoiceEngine_UnloadBank, kEngine, key), 4);
  // The three keys in turn: group 4 again, the filler key of slot 0 whose group is not loaded, and
  // a key in no slot. A second count for group 4 would leave the total above 0 after its single
  // unload.
  EXPECT_EQ(ld32(kEngine + e::kPendingUnloads), 1u);
  EXPECT_EQ(log_->count(), 0u);

  // Immediate mode stops the voices in the same call; the diagnostics list the other banks.
  st32(kEngine + e::kImmediateMode, 1);
  st32(kEngine + e::kDiagFadeLog, 1);
  EXPECT_EQ(call_this(SoundVoiceEngine_UnloadBank, kEngine, 0x21000011u), 4);
  ASSERT_EQ(stop_->count(), 1u);
  EXPECT_EQ(stop_->call(0).args[0], 1u);
  std::vector<uint32_t> formats;
  for (const FakeCall& k : log_->calls()) formats.push_back(k.args[1]);
  EXPECT_EQ(formats, (std::vector<uint32_t>{d::TextLogLoadedBanksHeader, d::TextSeparator,
                                            d::TextLogBankUnload}))
      << "group 4 is unloading and group 1 is the one named";
}

// Only record 0x10 is given kind 1. Groups 1 and 2 get the Info fake's default kind 10 and may be
// unloaded.
TEST_F(BankQueueTest, TheUnloadCommandKeepsResidentBanks) {
  loaded_group(0, 0x21000010);
  put_words(kInfo + 0x10 * 12, {0x40, 8, 1});
  loaded_group(1, 0x21000011);
  loaded_group(2, 0x21000012);
  st32(kEngine + e::kGroupKeys + 4 * 3, 0xFFFFFFFF);
  EXPECT_EQ(call_this(SoundVoiceEngine_UnloadBanks, kEngine, 0x21000010u), 4);
  EXPECT_EQ(ld32(group(0) + SoundGroup::kUnloading), 0u) << "resident";
  EXPECT_EQ(call_this(SoundVoiceEngine_UnloadBanks, kEngine, 0x21000012u), 4);
  EXPECT_EQ(ld32(group(2) + SoundGroup::kUnloading), 1u);
  // 0xFFFFFFFF asks for all banks. Group 0 is kept as resident and group 2 is already unloading,
  // so only group 1 is added and the pending count ends at 2.
  EXPECT_EQ(call_this(SoundVoiceEngine_UnloadBanks, kEngine, 0xFFFFFFFFu), 4);
  EXPECT_EQ(ld32(group(0) + SoundGroup::kUnloading), 0u);
  EXPECT_EQ(ld32(group(1) + SoundGroup::kUnloading), 1u);
  EXPECT_EQ(ld32(kEngine + e::kPendingUnloads), 2u);
}

}  // namespace bank_queue_test
