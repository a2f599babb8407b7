/*
 * Calls the four bank request functions one at a time on an engine built in guest memory, and
 * checks the memory they change and the calls they make. The engine's vtable points at recording
 * fakes, so file access, allocation and release are seen only as arguments and answers. Ring,
 * parameter data and group records are written by hand in the layout the functions read, and the
 * tests repeat calls on the same engine to show what one call leaves behind for the next.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/platform.h"

namespace bank_requests_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;

constexpr uint32_t kEngine = 0x600000;
constexpr uint32_t kEngineTable = 0x620000;
constexpr uint32_t kFakes = 0x4D0000;  // slot n at kFakes + 16 n
constexpr uint32_t kBody = 0x700000;
constexpr uint32_t kBlock = 0x710000;  // file 1's data block

uint32_t voice(uint32_t i) { return kEngine + e::kVoices + i * SoundVoice::kSize; }
uint32_t group(uint32_t i) { return kEngine + e::kGroups + i * SoundGroup::kSize; }

class BankRequestsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kEngine, kEngineTable);
    // Vtable entry n holds the address where slot() installs its fake, so the two formulas have to
    // stay the same.
    for (uint32_t slot = 0; slot < 48; ++slot) st32(kEngineTable + 4 * slot, kFakes + 16 * slot);
    // Log and printf take a varying argument list, so the caller clears the stack and the fakes
    // pop nothing.
    log_ = &slot(e::kSlotLog, "Log", 0);
    free_ = &slot(e::kSlotFreeBlock, "Free", 4);
    release_ = &slot(e::kSlotReleaseSample, "ReleaseSample", 4);
    data_ = &slot(e::kSlotReleaseSampleData, "ReleaseData", 4);
    printf_ = &fake(a::Crt_printf, "Printf");
    // StepGroupUnload calls this for its trace output whenever it gets past the check for active
    // voices.
    fake(a::EmptyFunction, "Empty");
  }
  FakeGuestFunction& slot(uint32_t n, const std::string& name, uint32_t pops) {
    return fake(kFakes + 16 * n, name).pops(pops);
  }
  FakeGuestFunction *log_ = nullptr, *free_ = nullptr, *release_ = nullptr, *data_ = nullptr,
                    *printf_ = nullptr;
};

TEST_F(BankRequestsTest, RequestsFillTheRingOfTen) {
  guest_fill(kBody, 0x42, 416);
  // Starting at 8 puts the three requests into records 8, 9 and 0, and (0 + 1) % 10 leaves the
  // write index at 1.
  st32(kEngine + e::kBankRingWrite, 8);
  for (uint32_t key : {0x21000001u, 0x21000002u, 0x21000003u})
    EXPECT_EQ(call_this(SoundVoiceEngine_QueueBankRequest, kEngine, key, kBody), 8);
  EXPECT_EQ(ld32(kEngine + e::kBankRingWrite), 1u) << "9 wraps to 0";
  EXPECT_EQ(ld32(kEngine + e::kBankRing + 8 * SoundBankRequest::kSize), 0x21000001u);
  EXPECT_EQ(ld32(kEngine + e::kBankRing + 9 * SoundBankRequest::kSize), 0x21000002u);
  EXPECT_EQ(ld32(kEngine + e::kBankRing), 0x21000003u);
  // The last of the 416 copied bytes: 412 + 4 = 416. The next record's key, checked below, would
  // be 0x42424242 if the copy ran on.
  EXPECT_EQ(ld32(kEngine + e::kBankRing + SoundBankRequest::kNames + 412), 0x42424242u);
  EXPECT_EQ(ld32(kEngine + e::kBankRing + SoundBankRequest::kSize), 0u) << "416 bytes only";
  EXPECT_EQ(log_->count(), 0u);
  // The fade log flag alone enables the first note. The second needs the diagnostic flags and a
  // pending unload count other than 0, which it reports as its last argument.
  st32(kEngine + e::kDiagFadeLog, 1);
  st32(kEngine + e::kDiagFlags, 1);
  st32(kEngine + e::kPendingUnloads, 2);
  call_this(SoundVoiceEngine_QueueBankRequest, kEngine, 7u, kBody);
  ASSERT_EQ(log_->count(), 2u);
  EXPECT_EQ(log_->call(0).args[1], d::TextBankQueue);
  EXPECT_EQ(log_->call(1).args[1], d::TextBankQueueLoaded);
  EXPECT_EQ(log_->call(1).args[3], 2u);
}

TEST_F(BankRequestsTest, OpenAndReadStartsAReadIntoANewBlock) {
  constexpr uint32_t kHandleOut = 0x720000;
  // The three answers of OpenAndRead are tested by changing these fakes: file and block available,
  // no block, file not opened.
  auto& open = slot(e::kSlotOpenFile, "Open", 12).returns(9);
  auto& alloc = slot(e::kSlotAllocBlock, "Alloc", 8).returns(0x900000);
  auto& read = slot(e::kSlotReadFile, "Read", 20);
  auto& close = slot(e::kSlotCloseFile, "Close", 4);
  EXPECT_EQ(call_this(SoundVoiceEngine_OpenAndRead, kEngine, kBody, kHandleOut, 64u, 4096u, 1u),
            20);
  EXPECT_EQ(c.g_eax, 0x900000u);
  EXPECT_EQ(ld32(kHandleOut), 9u);
  EXPECT_EQ(open.call(0).args[0], kBody);
  EXPECT_EQ(alloc.call(0).args[0], 4096u);
  EXPECT_EQ(alloc.call(0).args[1], 1u);
  EXPECT_EQ(std::vector<uint32_t>(read.call(0).args, read.call(0).args + 5),
            (std::vector<uint32_t>{9, 64, 4096, 0x900000, 0x3000000}));
  // The handle is stored before the block is requested, so without a block the file is closed
  // again but the caller's variable keeps the 9.
  alloc.returns(0);
  EXPECT_EQ(call_this(SoundVoiceEngine_OpenAndRead, kEngine, kBody, kHandleOut, 64u, 4096u, 0u),
            20);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(close.call(0).args[0], 9u);
  EXPECT_EQ(log_->call(0).args[1], d::TextBankNoBlock);
  EXPECT_EQ(ld32(kHandleOut), 9u) << "the closed handle stays";
  open.returns(0xFFFFFFFF);
  EXPECT_EQ(call_this(SoundVoiceEngine_OpenAndRead, kEngine, kBody, kHandleOut, 64u, 4096u, 0u),
            20);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kHandleOut), 0xFFFFFFFFu);
  // Two allocations from the first two calls; the failed open returns before asking for a block.
  EXPECT_EQ(alloc.count(), 2u);
}

TEST_F(BankRequestsTest, ParameterRecordsByTheKeysNumber) {
  st32(kEngine + e::kFile1Data, kBlock);
  st32(kEngine + e::kFile1HasEntries, 1);
  // Two counted lists: parameter records of three words at +0x100, key entries of two words at
  // +0x200. A key entry leads to a record by the record's ID, not by its position.
  put_words(kBlock, {2, kBlock + 0x100, 2, kBlock + 0x200});
  put_words(kBlock + 0x100, {7, 300, 1, 8, 500, 0});
  put_words(kBlock + 0x200, {0x00010, 8, 0x00011, 7});
  // The lookup keeps the low 20 bits, so all three keys become 0x11. That entry names record 7,
  // the first one; key 0x10 names record 8, which is 12 bytes further on.
  for (uint32_t key : {0x00011u, 0x21000011u, 0xFFF00011u}) {
    EXPECT_EQ(call_this(SoundVoiceEngine_FindEntryParams, kEngine, key), 4);
    EXPECT_EQ(c.g_eax, kBlock + 0x100) << std::hex << key;
  }
  EXPECT_EQ(call_this(SoundVoiceEngine_FindEntryParams, kEngine, 0x10u), 4);
  EXPECT_EQ(c.g_eax, kBlock + 0x10C);
  // The default record is written at the start of every call, so it is filled in although each
  // lookup so far has found its key.
  EXPECT_EQ(
      std::vector<uint32_t>({ld32(d::SoundEntryParamsDefault), ld32(d::SoundEntryParamsDefault + 4),
                             ld32(d::SoundEntryParamsDefault + 8)}),
      (std::vector<uint32_t>{0, 0, 10}));
  EXPECT_EQ(printf_->count(), 0u);
  EXPECT_EQ(call_this(SoundVoiceEngine_FindEntryParams, kEngine, 0x99u), 4);
  EXPECT_EQ(c.g_eax, d::SoundEntryParamsDefault);
  // With two entries that is 2 + 3 * 2 + 1 = 9. The key is printed as it was passed, before
  // masking.
  EXPECT_EQ(printf_->count(), 9u) << "two lines, three per entry, the end";
  EXPECT_EQ(printf_->call(1).args[1], 0x99u);
  EXPECT_EQ(ld32(kEngine + e::kFile1HasEntries), 0u);
  EXPECT_EQ(call_this(SoundVoiceEngine_FindEntryParams, kEngine, 0x10u), 4);
  EXPECT_EQ(c.g_eax, d::SoundEntryParamsDefault) << "switched off from then on";
}

TEST_F(BankRequestsTest, AGroupIsUnloadedOnceNoVoiceUsesIt) {
  uint32_t g = group(4);
  // The fields by word: sample block, sample count, first sample record, ID block, two zeros, the
  // loaded and unloading flags, bank key, extra block, sample data.
  put_words(g, {0xA000, 2, 0xB000, 0xC000, 0, 0, 1, 1, 0x21000004, 0xD000, 0xE000});
  st32(g + SoundGroup::kLoadStatus, 7);
  st32(g + SoundGroup::kStopState, 2);
  st32(kEngine + e::kPendingUnloads, 3);
  st32(voice(0) + SoundVoice::kGroup, 4);
  // 240 is a multiple of 120, so this waiting call logs its note; an order of 241 would wait
  // silently.
  st32(voice(0) + SoundVoice::kOrder, 240);
  st32(kEngine + e::kActiveHead, voice(0));
  EXPECT_EQ(call_this(SoundVoiceEngine_StepGroupUnload, kEngine, 4u), 4);
  EXPECT_EQ(ld32(g + SoundGroup::kStopState), 2u) << "a voice still plays";
  EXPECT_EQ(log_->count(), 1u) << "a note on multiples of 120";
  EXPECT_EQ(free_->count(), 0u);
  // The voice stays in the active list but now belongs to group 5. Only voices of the group itself
  // hold up its unload.
  st32(voice(0) + SoundVoice::kGroup, 5);
  EXPECT_EQ(call_this(SoundVoiceEngine_StepGroupUnload, kEngine, 4u), 4);
  EXPECT_EQ(ld32(g + SoundGroup::kStopState), 3u);
  EXPECT_EQ(ld32(kEngine + e::kPendingUnloads), 2u);
  ASSERT_EQ(data_->count(), 1u);
  EXPECT_EQ(data_->call(0).args[0], 0xE000u);
  ASSERT_EQ(release_->count(), 2u);
  // The second sample record, 32 bytes after the first.
  EXPECT_EQ(release_->call(1).args[0], 0xB000u + 32);
  ASSERT_EQ(free_->count(), 3u);
  EXPECT_EQ(free_->call(0).args[0], 0xC000u);
  // The ID block goes first, then the sample block, and the extra block only because its word is
  // not 0.
  EXPECT_EQ(free_->call(1).args[0], 0xA000u);
  EXPECT_EQ(free_->call(2).args[0], 0xD000u);
  EXPECT_EQ(ld32(g + SoundGroup::kLoaded), 0u);
  EXPECT_EQ(ld32(g + SoundGroup::kUnloading), 0u);
}

// With a load status other than 7 the sample data, the sample records and the pending count are
// left alone, while the ID and sample blocks are still freed. The note about releasing belongs to
// the skipped part, so only the final note is logged.
TEST_F(BankRequestsTest, AnUnfinishedGroupIsFreedWithoutReleasingSamples) {
  uint32_t g = group(1);
  put_words(g, {0xA000, 2, 0xB000, 0xC000, 0, 0, 1, 1, 0x21000004, 0, 0xE000});
  st32(g + SoundGroup::kLoadStatus, 3);
  st32(kEngine + e::kPendingUnloads, 3);
  st32(kEngine + e::kDiagFadeLog, 1);
  EXPECT_EQ(call_this(SoundVoiceEngine_StepGroupUnload, kEngine, 1u), 4);
  EXPECT_EQ(release_->count(), 0u);
  EXPECT_EQ(data_->count(), 0u);
  EXPECT_EQ(ld32(kEngine + e::kPendingUnloads), 3u);
  EXPECT_EQ(free_->count(), 2u) << "no extra block";
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], d::TextUnloadDone);
  EXPECT_EQ(log_->call(0).args[2], 0x21000004u);
}

}  // namespace bank_requests_test
