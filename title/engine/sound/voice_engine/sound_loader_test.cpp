/*
 * Drives the sound loader's state machine one step at a time against two files held in host
 * memory. Fakes on the engine's table play the file system and the allocator: a read copies its
 * bytes at once, while a separate flag decides when the loader is told that it is done. Each test
 * shapes the headers and engine fields, calls start(), then steps and checks the state, the fields
 * and the recorded calls. Guest memory is expected to start zeroed, which leaves the loader idle.
 */
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace sound_loader_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;

constexpr uint32_t kEngine = 0x600000;
constexpr uint32_t kEngineTable = 0x620000;
constexpr uint32_t kFakes = 0x4D0000;   // slot n at kFakes + 16 n
constexpr uint32_t kNames = 0x700000;   // two name blocks, 0x200 apart
constexpr uint32_t kBlocks = 0x800000;  // AllocBlock hands out 64 KB apart
// These are the handles the open fake returns, and also the keys of files_.
constexpr uint32_t kFile1 = 5;
constexpr uint32_t kFile2 = 6;

class SoundLoaderTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kEngine, kEngineTable);
    for (uint32_t slot = 0; slot < 48; ++slot) st32(kEngineTable + 4 * slot, kFakes + 16 * slot);
    // The loader's cases in the title's table: states 1..7 in order, state 0 at the routine's end.
    for (uint32_t s = 0; s < 8; ++s)
      st32(d::SoundVoiceEngine_StepLoader_JumpTable + 4 * s,
           a::SoundVoiceEngine_StepLoader + (s == 0 ? 0x400 : 0x10 * s));
    // Tells the files apart by the address of the name passed in, which lies inside the engine,
    // and not by the name's contents.
    open_ = &slot(e::kSlotOpenFile, "Open", 12).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = open_fails_ ? 0xFFFFFFFF : (k.args[0] == kEngine + e::kFile1Name ? kFile1 : kFile2);
    });
    slot(e::kSlotCloseFile, "Close", 4);
    // The arguments are handle, offset, size, buffer and tag. The copy stops at the end of the
    // stored file.
    read_ = &slot(e::kSlotReadFile, "Read", 20).does([this](GuestContext&, const FakeCall& k) {
      const std::vector<uint8_t>& file = files_[k.args[0]];
      for (uint32_t i = 0; i < k.args[2] && k.args[1] + i < file.size(); ++i)
        st8(k.args[3] + i, file[k.args[1] + i]);
    });
    done_ = &slot(e::kSlotIsReadDone, "Done", 4).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = done_flag_;
    });
    // Hands out blocks upwards and never reuses a freed one, so a block's address follows from the
    // order of allocation: the first is 0x800000 and the second 0x810000.
    alloc_ = &slot(e::kSlotAllocBlock, "Alloc", 8).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = next_block_;
      next_block_ += 0x10000;
    });
    free_ = &slot(e::kSlotFreeBlock, "Free", 4);
    reserve_ = &slot(e::kSlotReserveSampleMemory, "Reserve", 4);
    log_ = &slot(e::kSlotLog, "Log", 0);
    st32(kNames + 0x200 + 32, 1);  // file 2 is named
    // Version 4 and kind 1 are what the loader accepts for file 1. File 2 may have kind 0, as the
    // loader checks neither field there.
    header(kFile1, 4, 1, 0x800, 40);
    header(kFile2, 4, 0, 0x1000, 10, 0xABCD);
    // File 1's data block: two bank records at +16, a second area at +40.
    put_file_words(kFile1, 0x800, {2, 16, 0, 40, 1, 100, 1, 2, 50, 0});
    // A third word lies past the 10 bytes the header declares, so that reading too much would
    // show.
    put_file_words(kFile2, 0x1000, {0x11111111, 0x22222222, 0x33333333});
  }
  FakeGuestFunction& slot(uint32_t n, const std::string& name, uint32_t pops) {
    return fake(kFakes + 16 * n, name).pops(pops);
  }
  void header(uint32_t file, int32_t version, int32_t kind, uint32_t offset, uint32_t size,
              uint32_t value = 0) {
    std::vector<uint8_t>& f = files_[file];
    // Growing fills with zeros and happens once, so a test can rewrite the header and keep the
    // data words.
    if (f.size() < 0x2000) f.resize(0x2000);
    auto put = [&f](uint32_t at, uint32_t w) { std::memcpy(&f[at], &w, 4); };
    put(SoundFileHeader::kVersion, static_cast<uint32_t>(version));
    put(SoundFileHeader::kKind, static_cast<uint32_t>(kind));
    put(SoundFileHeader::kDataOffset, offset);
    put(SoundFileHeader::kDataSize, size);
    put(SoundFileHeader::kFile2Value, value);
  }
  void put_file_words(uint32_t file, uint32_t at, const std::vector<uint32_t>& words) {
    std::vector<uint8_t>& f = files_[file];
    if (f.size() < 0x2000) f.resize(0x2000);
    for (size_t i = 0; i < words.size(); ++i) std::memcpy(&f[at + 4 * i], &words[i], 4);
  }
  void start() {
    EXPECT_EQ(call_this(SoundVoiceEngine_StartLoad, kEngine, kNames, kNames + 0x200), 8);
  }
  uint32_t state() const { return ld32(kEngine + e::kLoaderState); }
  void step() { EXPECT_EQ(call_this(SoundVoiceEngine_StepLoader, kEngine), 0); }
  // Records the state after each step. The limit of 20 turns a loader that gets stuck into a
  // failed comparison instead of an endless loop.
  std::vector<uint32_t> run() {
    std::vector<uint32_t> states;
    for (int i = 0; i < 20 && state() != 0; ++i) {
      step();
      states.push_back(state());
    }
    return states;
  }
  FakeGuestFunction *open_ = nullptr, *read_ = nullptr, *done_ = nullptr, *alloc_ = nullptr,
                    *free_ = nullptr, *reserve_ = nullptr, *log_ = nullptr;
  std::map<uint32_t, std::vector<uint8_t>> files_;
  uint32_t done_flag_ = 1;
  // Makes the open fake return 0xFFFFFFFF for either file.
  bool open_fails_ = false;
  uint32_t next_block_ = kBlocks;
};

TEST_F(SoundLoaderTest, AFirstLoadReadsBothFiles) {
  start();
  EXPECT_EQ(state(), 1u);
  // One step per state, with no repeats because the done flag is set from the start.
  EXPECT_EQ(run(), (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 0}));
  uint32_t block = ld32(kEngine + e::kFile1Data);
  EXPECT_EQ(block, kBlocks + 0x10000) << "after the header buffer";
  EXPECT_EQ(ld32(block + SoundDataBlock::kRecords), block + 16) << "relocated";
  EXPECT_EQ(ld32(block + SoundDataBlock::kEntries), block + 40);
  EXPECT_EQ(ld32(kEngine + e::kFile1HasEntries), 1u);
  EXPECT_EQ(ld32(kEngine + e::kFile1Loaded), 1u);
  ASSERT_EQ(reserve_->count(), 1u);
  // Only the first record counts, as the second has kind 0: 100 KB, or 102400 bytes.
  EXPECT_EQ(reserve_->call(0).args[0], (100u * 1 + 50u * 0) << 10);
  EXPECT_EQ(ld32(kEngine + e::kGroups + 104 * SoundGroup::kSize + SoundGroup::kReload), 1u);
  EXPECT_EQ(ld32(d::StreamBankBase), 0xABCDu);
  uint32_t buffer = ld32(d::StreamBankTable);
  EXPECT_EQ(ld32(buffer), 0x11111111u);
  EXPECT_EQ(ld32(buffer + 4), 0x22222222u);
  EXPECT_EQ(ld32(buffer + 8), 0u) << "10 bytes are read as two whole words";
  EXPECT_EQ(ld32(d::StreamReady), 1u);
  EXPECT_EQ(ld32(kEngine + e::kHeaderValid), 1u);
  EXPECT_EQ(free_->count(), 2u) << "both header buffers";
  // The reads come in the order header 1, data 1, header 2, data 2, so call 3 is the last one.
  EXPECT_EQ(read_->call(3).args[2], 8u) << "file 2: 10 bytes read as 8";
  EXPECT_EQ(read_->call(0).args[4], 0x2000000u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLoadHeaderGood);
}

TEST_F(SoundLoaderTest, ALaterLoadStartsAtTheSecondFileAndOnlyWhenIdle) {
  st32(kEngine + e::kFile1Loaded, 1);
  start();
  EXPECT_EQ(state(), 4u);
  // Changes the caller's block after the first start. The engine's copy staying 0 shows that the
  // second start was refused.
  st32(kNames, 0x5555);
  start();
  EXPECT_EQ(ld32(kEngine + e::kFile1Name), 0u) << "not idle: nothing copied";
  EXPECT_EQ(run(), (std::vector<uint32_t>{5, 6, 7, 0}));
  // Sample memory is reserved in state 3, which this load skips.
  EXPECT_EQ(reserve_->count(), 0u);
}

TEST_F(SoundLoaderTest, HeaderChecks) {
  header(kFile1, -1, 2, 0x800, 40);
  start();
  // Two steps are needed: the first opens the file and reads the header, the second checks it.
  step();
  step();
  EXPECT_EQ(ld32(kEngine + e::kHeaderValid), 1u) << "version -1 takes any kind";
  ASSERT_GE(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLoadAnyVersion);

  // Puts back by hand what the case above changed, so that the next start finds the loader idle
  // and begins at file 1.
  st32(kEngine + e::kHeaderValid, 0);
  st32(kEngine + e::kLoaderState, 0);
  st32(kEngine + e::kFile1Loaded, 0);
  // A fresh fake starts its count at zero, so the calls below belong to this case alone.
  log_ = &slot(e::kSlotLog, "Log", 0);
  header(kFile1, 3, 1, 0x800, 40);
  start();
  step();
  step();
  ASSERT_EQ(log_->count(), 2u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLoadVersionOlder);
  EXPECT_EQ(log_->call(1).args[1], d::TextLoadVersionWanted);
  EXPECT_EQ(log_->call(1).args[2], 4u);
  EXPECT_EQ(log_->call(1).args[3], 3u);
  // Reads now report that they are not done, so reaching state 0 proves that the loader did not
  // poll.
  done_flag_ = 0;
  step();
  EXPECT_EQ(state(), 0u) << "a bad header ends the load without waiting";
  EXPECT_EQ(ld32(kEngine + e::kFile1Loaded), 1u);

  st32(kEngine + e::kFile1Loaded, 0);
  log_ = &slot(e::kSlotLog, "Log", 0);
  // The version is right but the kind, 3, is above the wanted 1. The header is first accepted and
  // then rejected within the same step.
  header(kFile1, 4, 3, 0x800, 40);
  done_flag_ = 1;
  start();
  step();
  step();
  EXPECT_EQ(ld32(kEngine + e::kHeaderValid), 0u);
  ASSERT_EQ(log_->count(), 2u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLoadKindHigher);
  EXPECT_EQ(log_->call(1).args[3], 3u);
}

TEST_F(SoundLoaderTest, NoDataBlockReservesNothing) {
  // A data size of 4 is the mark for a file without data.
  header(kFile1, 4, 1, 0x800, 4);
  start();
  step();
  size_t allocs = alloc_->count();
  step();
  EXPECT_EQ(alloc_->count(), allocs);
  EXPECT_EQ(ld32(kEngine + e::kFile1Data), 0u);
  step();
  // The reservation is still made once, with 0 bytes.
  ASSERT_EQ(reserve_->count(), 1u);
  EXPECT_EQ(reserve_->call(0).args[0], 0u);
}

TEST_F(SoundLoaderTest, WaitingAndRetryingChangeNothing) {
  open_fails_ = true;
  start();
  step();
  EXPECT_EQ(state(), 1u) << "the open is tried again";
  EXPECT_EQ(alloc_->count(), 0u);
  open_fails_ = false;
  step();
  EXPECT_EQ(state(), 2u);
  done_flag_ = 0;
  // Counts the calls so far, so that the one added by a waiting step can be told apart.
  size_t calls = call_log().size();
  step();
  EXPECT_EQ(state(), 2u);
  EXPECT_EQ(call_log().size(), calls + 1) << "only the done test";
}

TEST_F(SoundLoaderTest, AMissingSecondFileEndsTheLoad) {
  // Clears the word that SetUp had set to name the second file.
  st32(kNames + 0x200 + 32, 0);
  st32(kEngine + e::kFile1Loaded, 1);
  start();
  step();
  EXPECT_EQ(state(), 0u);
  ASSERT_EQ(log_->count(), 3u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLoadRule);
  EXPECT_EQ(log_->call(1).args[1], d::TextLoadNoSecondFile);
  EXPECT_EQ(log_->call(2).args[1], d::TextLoadRule);
}

}  // namespace sound_loader_test
