/*
 * Checks the sound dispatcher at three levels: single records through SoundDispatcher_Dispatch,
 * whole batches through SoundDispatcher_Run, and the helper routines called directly.
 * SoundDispatchTest sets up the jump table, the engine pointer, the slot buffers and a record
 * whose words tell their own offsets. SoundRunTest builds on it with fakes for three engine
 * operations and a small batch writer. A batch test writes its records, marks the slots pending,
 * runs the dispatcher and then reads the fakes' calls and the dispatcher's words.
 */
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/engine/sound/manager/sound_manager.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"

namespace sound_dispatch_test {

// The addresses lie 0x10000 apart, which leaves room for the batches and records to grow without
// touching the next object.
constexpr uint32_t kDispatcher = 0x500000;
constexpr uint32_t kEngine = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kSlot0 = 0x530000;
constexpr uint32_t kSlot1 = 0x540000;

namespace a = guest_addr;

// The title's table as these tests assume it: each type alone reaches its block; the paired
// types in one of the orders the table may give.
void put_jump_table() {
  const uint32_t t = guest_data::SoundCommandJumpTable;
  // The position in the array is the type number, so an entry must not be moved or left out. Block
  // addresses do not rise with the type: type 17 goes to the block at 26024F, while type 18 goes
  // back to 260148.
  const uint32_t blocks[33] = {
      a::SoundDispatcher_Dispatch_Entry25FE7F, a::SoundDispatcher_Dispatch_Entry25FE90,
      a::SoundDispatcher_Dispatch_Entry25FEAA, a::SoundDispatcher_Dispatch_Entry25FEEB,
      a::SoundDispatcher_Dispatch_Entry25FF26, a::SoundDispatcher_Dispatch_Entry25FF48,
      a::SoundDispatcher_Dispatch_Entry25FFBF, a::SoundDispatcher_Dispatch_Entry25FFF6,
      a::SoundDispatcher_Dispatch_Entry26001C, a::SoundDispatcher_Dispatch_Entry26003E,
      a::SoundDispatcher_Dispatch_Entry260060, a::SoundDispatcher_Dispatch_Entry260082,
      a::SoundDispatcher_Dispatch_Entry2600A8, a::SoundDispatcher_Dispatch_Entry2600CA,
      a::SoundDispatcher_Dispatch_Entry2600F0, a::SoundDispatcher_Dispatch_Entry260126,
      a::SoundDispatcher_Dispatch_Entry2601A6,  // 16
      a::SoundDispatcher_Dispatch_Entry26024F, a::SoundDispatcher_Dispatch_Entry260148,
      a::SoundDispatcher_Dispatch_Entry2601C0,  // 19
      a::SoundDispatcher_Dispatch_Entry2601DA,  // 20
      a::SoundDispatcher_Dispatch_Entry260275,  // 21
      a::SoundDispatcher_Dispatch_Entry260172,  // 22
      a::SoundDispatcher_Dispatch_Entry26018C,  // 23
      a::SoundDispatcher_Dispatch_Entry2601FC, a::SoundDispatcher_Dispatch_Entry260230,
      a::SoundDispatcher_Dispatch_Entry260367,  // 26
      a::SoundDispatcher_Dispatch_Entry25FE84,  // 27
      a::SoundDispatcher_Dispatch_Entry2602AF, a::SoundDispatcher_Dispatch_Entry2602D9,
      a::SoundDispatcher_Dispatch_Entry260303, a::SoundDispatcher_Dispatch_Entry260331,
      a::SoundDispatcher_Dispatch_Entry260353};
  for (uint32_t i = 0; i < 33; ++i) st32(t + 4 * i, blocks[i]);
}

class SoundDispatchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_jump_table();
    st32(guest_data::SoundVoiceEngineInstance, kEngine);
    st32(kDispatcher + SoundDispatcher::kSlotBuffers, kSlot0);
    st32(kDispatcher + SoundDispatcher::kSlotBuffers + 4, kSlot1);
    // Each word behind the header holds 0xD0000000 plus its offset, so a wrong argument shows
    // which word was read: offset 12 holds 0xD000000C. The range reaches past the last word the
    // rows use, at offset 432.
    for (uint32_t i = 8; i < 0x200; i += 4) st32(kRecord + i, 0xD0000000u + i);
  }
  // Returns the number of argument bytes popped, 8 for the two words; the dispatcher's go-on
  // answer has to be read from c.g_eax.
  int dispatch(uint32_t type) {
    st32(kRecord, type);
    return call_this(SoundDispatcher_Dispatch, kDispatcher, type, kRecord);
  }
  // The value SetUp stored at that offset, for arguments passed by value; those passed by address
  // are written as r + offset.
  static uint32_t w(uint32_t off) { return 0xD0000000u + off; }
};

// One expected call: the type to dispatch, the routine it must reach, how that routine cleans the
// stack, whether ECX must be the engine, and the leading arguments.
struct CaseRow {
  uint32_t type;
  uint32_t callee;
  uint32_t pops;            // 0: cdecl
  bool engine_this;
  std::vector<uint32_t> args;
};

TEST_F(SoundDispatchTest, EveryTypeReachesItsOperation) {
  const uint32_t r = kRecord;
  // Types 0, 26 and 27 call no operation and are tested further down, and type 5 is covered by the
  // batch tests because it depends on the stop list. Offsets such as 8, 20, 32, 44 and 56 for the
  // listener pin the record layouts.
  const std::vector<CaseRow> rows = {
      {1, a::SoundVoiceEngine_Init, 0, true, {}},
      {2, a::SoundVoiceEngine_StartLoad, 8, true, {r + 8, r + 424}},
      {3, a::SoundVoiceEngine_QueueBankRequest, 8, true, {w(8), r + 12}},
      {4, a::SoundVoiceEngine_UnloadBanks, 4, true, {w(8)}},
      {6, a::SoundMusic_Request, 0, false, {w(8), w(12), w(16), w(20), w(24), r + 32, w(28)}},
      {7, a::SoundVoiceEngine_StopSounds, 8, true, {w(8), w(12)}},
      {8, a::SoundVoiceEngine_SetValue528, 4, true, {w(8)}},
      {9, a::SoundVoiceEngine_SetMusicLevel, 4, true, {w(8)}},
      {10, a::SoundVoiceEngine_FadeInAll, 4, true, {w(8)}},
      {11, a::SoundVoiceEngine_StartGlobalFade, 8, true, {w(8), w(12)}},
      {12, a::SoundVoiceEngine_FadeInMusic, 4, true, {w(8)}},
      {13, a::SoundVoiceEngine_FadeOutMusic, 8, true, {w(8), w(12)}},
      {14, a::SoundVoiceEngine_SetListener, 24, true, {r + 8, r + 20, r + 32, r + 44, r + 56, w(68)}},
      {15, a::SoundVoiceEngine_SetListenerMode, 4, true, {w(8)}},
      {16, a::SoundVoiceEngine_ResumeAll, 0, true, {}},
      {17, a::SoundVoiceEngine_StartSoundSustained, 8, true, {w(8), w(12)}},
      {18, a::SoundVoiceEngine_SetMasterTarget, 12, true, {w(8), w(12), w(16)}},
      {19, a::SoundVoiceEngine_SuspendAll, 0, true, {}},
      {20, a::SoundVoiceEngine_SetImmediateMode, 4, true, {w(8)}},
      {21, a::SoundVoiceEngine_SetOptions, 28, true, {w(8), w(12), w(16), w(20), w(24), w(28), w(32)}},
      {22, a::SoundVoiceEngine_SetSignalFlag, 0, true, {}},
      {23, a::SoundVoiceEngine_ClearSignalFlag, 0, true, {}},
      {24, a::SoundDispatch_ReadBankFile, 0, false, {r + 8, w(424), w(428), w(432)}},
      {25, a::SoundDispatch_ReleaseRead, 0, false, {w(8)}},
      {28, a::SoundVoiceEngine_SetSoundLevel, 12, true, {w(8), w(12), w(16)}},
      {29, a::SoundVoiceEngine_SetSoundValue820, 12, true, {w(8), w(12), w(16)}},
      {30, a::SoundVoiceEngine_SetSoundPosition, 16, true, {r + 8, r + 20, w(32), w(36)}},
      {31, a::SoundVoiceEngine_SetOutputMode, 4, true, {w(8)}},
      {32, a::SoundDispatch_RegisterPartFiles, 0, false, {w(8), r + 12}},
  };
  fake(a::EmptyFunction, "EmptyFunction");
  for (const auto& k : rows) {
    // The fake answers 0, so the 1 expected in EAX below proves that Dispatch sets its own result
    // and does not pass on the operation's.
    auto& f = fake(k.callee, "op").pops(k.pops).returns(0);
    clear_calls();
    EXPECT_EQ(dispatch(k.type), 8) << k.type;
    EXPECT_EQ(c.g_eax, 1u) << k.type;
    ASSERT_EQ(f.count(), 1u) << k.type;
    if (k.engine_this) {
      EXPECT_EQ(f.call(0).ecx, kEngine) << k.type;
    }
    // The row's argument count decides how many words are compared; a row with an empty list
    // checks the call and ECX alone.
    EXPECT_EQ(std::vector<uint32_t>(f.call(0).args, f.call(0).args + k.args.size()), k.args)
        << k.type;
  }
}

TEST_F(SoundDispatchTest, LoadAndBankCommandsPrintTheirNamesToNothingFirst) {
  auto& print = fake(a::EmptyFunction, "EmptyFunction");
  fake(a::SoundVoiceEngine_StartLoad, "StartLoad").pops(8);
  fake(a::SoundVoiceEngine_QueueBankRequest, "QueueBank").pops(8);
  dispatch(2);
  dispatch(3);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"EmptyFunction", "StartLoad", "EmptyFunction", "QueueBank"}));
  // The names start 36 bytes into a block: the blocks at 8 and 424 give 44 and 460, and the bank
  // block at 12 gives 48.
  EXPECT_EQ(std::vector<uint32_t>(print.call(0).args, print.call(0).args + 3),
            (std::vector<uint32_t>{guest_data::TextTraceStartLoad, kRecord + 44, kRecord + 460}));
  EXPECT_EQ(std::vector<uint32_t>(print.call(1).args, print.call(1).args + 3),
            (std::vector<uint32_t>{guest_data::TextTraceQueueBank, w(8), kRecord + 48}));
}

TEST_F(SoundDispatchTest, EndTypesAnswerZeroAndTypesAbove32AreSkipped) {
  auto& print = fake(a::EmptyFunction, "EmptyFunction");
  EXPECT_EQ(dispatch(0), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(print.count(), 1u);  // the block of type 0 prints first
  EXPECT_EQ(dispatch(27), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(print.count(), 1u);
  // Type 26 has a table entry whose block does nothing, whereas 33 and 0xFFFFFFFF are turned away
  // before the table is read. All three answer 1 and call nothing.
  for (uint32_t type : {26u, 33u, 0xFFFFFFFFu}) {
    clear_calls();
    EXPECT_EQ(dispatch(type), 8);
    EXPECT_EQ(c.g_eax, 1u) << type;
    EXPECT_TRUE(call_log().empty()) << type;
  }
}

// Batches of records built in a slot buffer.
class SoundRunTest : public SoundDispatchTest {
 protected:
  // The base set-up comes first for the table and buffers. The pops values must match the argument
  // bytes, 32 for the eight words of a start, or the stack would be off after the call.
  void SetUp() override {
    SoundDispatchTest::SetUp();
    start_ = &fake(a::SoundVoiceEngine_StartSound, "Start").pops(32);
    stop_ = &fake(a::SoundVoiceEngine_StopSounds, "Stop").pops(8);
    level_ = &fake(a::SoundVoiceEngine_SetMusicLevel, "Level").pops(4);
    fake(a::EmptyFunction, "EmptyFunction");
  }
  // Writes records one behind another, with at as the place of the next one. Each method fills the
  // header, then the payload, then moves at on by the same size it stored, because the dispatcher
  // finds the next record through that size.
  struct Batch {
    uint32_t at;
    void start(uint32_t handle, uint32_t id) {
      put(SoundCommand::kStart, CmdStart::kSize);
      st32(at + CmdStart::kHandle, handle);
      st32(at + CmdStart::kId, id);
      at += CmdStart::kSize;
    }
    void stop(uint32_t handle, uint32_t id) {
      put(SoundCommand::kStop, CmdStop::kSize);
      st32(at + CmdStop::kHandle, handle);
      st32(at + CmdStop::kId, id);
      at += CmdStop::kSize;
    }
    void word(uint32_t type, uint32_t v) {
      put(type, CmdWord::kSize);
      st32(at + CmdWord::kValue, v);
      at += CmdWord::kSize;
    }
    // An end record is a bare 8-byte header. Since at moves on as usual, a test can add records
    // behind it to show that they are not run.
    void end(uint32_t type = SoundCommand::kEnd) {
      put(type, 8);
      at += 8;
    }
    // Leaves at where it is, so the caller can still address the payload from the start of the
    // record.
    void put(uint32_t type, uint32_t size) {
      st32(at, type);
      st32(at + 4, size);
    }
  };
  // Marks the slot the way SoundDispatcher_Accept does, with the buffer's address in the pending
  // word.
  void pend(uint32_t slot) {
    st32(kDispatcher + SoundDispatcher::kPending + 4 * slot, slot == 0 ? kSlot0 : kSlot1);
  }
  int run() { return call_this(SoundDispatcher_Run, kDispatcher); }
  FakeGuestFunction* start_ = nullptr;
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* level_ = nullptr;
};

TEST_F(SoundRunTest, AStartStoppedLaterInTheBatchIsDropped) {
  Batch b{kSlot0};
  b.start(0x1000, 5);
  b.start(0x2000, 6);
  b.stop(0x1000, 5);
  b.end();
  pend(0);
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(start_->count(), 1u);
  // The handle is the fourth argument of a start, after the ID and the two addresses, so 0x2000
  // shows that the second start got through.
  EXPECT_EQ(start_->call(0).args[3], 0x2000u);
  ASSERT_EQ(stop_->count(), 1u);
  EXPECT_EQ(stop_->call(0).args[0], 0x1000u);
  EXPECT_EQ(ld32(kDispatcher + SoundDispatcher::kPending), 0u);
}

TEST_F(SoundRunTest, OnlyTheFirstNineteenStopsAreSearched) {
  Batch b{kSlot0};
  b.start(0x1013, 1);  // matches the 20th stop: entry 19, which the search does not reach
  b.start(0x1012, 1);  // matches the 19th stop: entry 18
  // The handles run from 0x1000 to 0x1014. Entries 0 to 18 take the first nineteen, 0x1013 goes
  // into entry 19, and 0x1014 then overwrites it there.
  for (uint32_t i = 0; i < 21; ++i) b.stop(0x1000 + i, 1);
  b.end();
  pend(0);
  run();
  EXPECT_EQ(lds32(kDispatcher + SoundDispatcher::kStopCount), 19);
  EXPECT_EQ(ld32(kDispatcher + SoundDispatcher::kStopList + 19 * 8), 0x1014u);  // the last stop
  ASSERT_EQ(start_->count(), 1u);
  EXPECT_EQ(start_->call(0).args[3], 0x1013u);
  EXPECT_EQ(stop_->count(), 21u);
}

TEST_F(SoundRunTest, ABatchEndsAtItsFirstEndCommandAndSlotZeroRunsFirst) {
  // Slot 1 is written first on purpose: the expected order 1, 2, 11 must come from the slot
  // numbers and not from the order of writing.
  Batch b1{kSlot1};
  b1.word(SoundCommand::kMusicLevel, 11);
  b1.end(SoundCommand::kShutdown);
  b1.word(SoundCommand::kMusicLevel, 12);  // after the end: not run
  b1.end();
  Batch b0{kSlot0};
  b0.word(SoundCommand::kMusicLevel, 1);
  // The type has no operation, but its size word must still be right for the walk to land on the
  // stop that follows.
  b0.word(33, 0);  // skipped
  b0.stop(0x3000, 7);
  b0.word(SoundCommand::kMusicLevel, 2);
  b0.end();
  b0.word(SoundCommand::kMusicLevel, 3);
  pend(0);
  pend(1);
  run();
  ASSERT_EQ(level_->count(), 3u);
  EXPECT_EQ(level_->call(0).args[0], 1u);
  EXPECT_EQ(level_->call(1).args[0], 2u);
  EXPECT_EQ(level_->call(2).args[0], 11u);
  EXPECT_EQ(ld32(kDispatcher + SoundDispatcher::kPending), 0u);
  EXPECT_EQ(ld32(kDispatcher + SoundDispatcher::kPending + 4), 0u);
  // A slot that is not pending is not walked.
  clear_calls();
  // Both batches are still in their buffers; the pending words cleared by the first run are what
  // keeps them from running again.
  run();
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SoundRunTest, AStopInTheOtherSlotDropsTheStartToo) {
  Batch b0{kSlot0};
  b0.start(0x4000, 9);
  b0.end();
  Batch b1{kSlot1};
  // The stop lies in the slot that runs second, so the start can be dropped only if both slots are
  // searched for stops before either is run.
  b1.stop(0x4000, 9);
  b1.end();
  pend(0);
  pend(1);
  run();
  EXPECT_EQ(start_->count(), 0u);
  EXPECT_EQ(stop_->count(), 1u);
}

TEST_F(SoundDispatchTest, StopListSearchComparesBothWords) {
  put_words(kDispatcher + SoundDispatcher::kStopList, {1, 2, 3, 4, 5, 6});
  st32(kDispatcher + SoundDispatcher::kStopCount, 2);
  // The pair 5, 6 is in memory but in entry 2, beyond the count of 2. The pair 1, 4 takes its
  // words from two different entries, so it must not match.
  const struct { uint32_t h, id, want; } cases[] = {{1, 2, 1}, {3, 4, 1}, {5, 6, 0}, {1, 4, 0}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(SoundDispatcher_IsStopListed, kDispatcher, k.h, k.id), 8);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

TEST_F(SoundDispatchTest, BankFileReadOpensInPoolTwoAndReadsTheBlocksSpan) {
  put_vtable(0x550000, {});
  // Entry i points at 0x560000 + 16 * i, which gives each virtual slot an address of its own. The
  // fakes thus sit on entries 23 and 25, and a call through another slot would miss them.
  for (uint32_t i = 0; i < 30; ++i) st32(0x550000 + 4 * i, 0x560000 + 16 * i);
  st32(kEngine, 0x550000);
  auto& open = fake(0x560000 + 16 * 23, "Open").pops(12).returns(0x3000005);
  auto& read = fake(0x560000 + 16 * 25, "Read").pops(20);
  const uint32_t block = kRecord + 8;
  st32(block + SoundNameBlock::kFileOffset, 0x8000);
  st32(block + SoundNameBlock::kLength, 0x1234);
  // The arguments are pushed last to first: open flag, flags, destination, block. The routine pops
  // none of them, so the test takes the 16 bytes off after the call.
  c.push(1u);
  c.push(0x77u);
  c.push(0x900000u);
  c.push(block);
  c.call(kTestReturn, SoundDispatch_ReadBankFile);
  c.g_esp += 16;
  ASSERT_EQ(open.count(), 1u);
  EXPECT_EQ(open.call(0).ecx, kEngine);
  EXPECT_EQ(std::vector<uint32_t>(open.call(0).args, open.call(0).args + 3),
            (std::vector<uint32_t>{block, 2, 1}));
  ASSERT_EQ(read.count(), 1u);
  // The first word is the handle the fake open returned, the next two come from the block, and the
  // last two are the destination and flags as pushed.
  EXPECT_EQ(std::vector<uint32_t>(read.call(0).args, read.call(0).args + 5),
            (std::vector<uint32_t>{0x3000005, 0x8000, 0x1234, 0x900000, 0x77}));
}

TEST_F(SoundDispatchTest, ReleaseAndPartFilesGoToTheReadScheduler) {
  // The pool word holds a pointer, so the release must see 0x570000 in ECX, while the part files
  // call gets the scheduler's own address.
  st32(guest_data::ReadSchedulerInstance + ReadScheduler::kPool2, 0x570000);
  auto& release = fake(a::ReadRequestPool_Release, "Release").pops(4);
  auto& parts = fake(a::ReadScheduler_RegisterPartFiles, "Parts").pops(8);
  c.push(0x1234u);
  c.call(kTestReturn, SoundDispatch_ReleaseRead);
  c.g_esp += 4;
  c.push(kRecord + 12);
  c.push(3u);
  c.call(kTestReturn, SoundDispatch_RegisterPartFiles);
  c.g_esp += 8;
  EXPECT_EQ(release.call(0).ecx, 0x570000u);
  // The low byte of the pushed 0x1234.
  EXPECT_EQ(release.call(0).args[0], 0x34u);
  EXPECT_EQ(parts.call(0).ecx, guest_data::ReadSchedulerInstance);
  EXPECT_EQ(parts.call(0).args[0], 3u);
  EXPECT_EQ(parts.call(0).args[1], kRecord + 12);
}

}  // namespace sound_dispatch_test
