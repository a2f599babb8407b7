/*
 * Runs the command builders against a fake SoundQueue_Append and compares the finished records
 * word by word. The builders share one scratch area in the queue, so the fake copies each record
 * at the moment it is appended, along with three values the queue keeps. A test clears appended_,
 * calls a builder and compares the copy with the expected words: type, total size, payload.
 * Because the copy is taken during the call, the tests can also tell whether a builder updates the
 * queue before or after appending.
 */
#include "title/engine/sound/queue/sound_commands.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/queue/sound_items.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace sound_commands_test {

constexpr uint32_t kQueue = 0x500000;
constexpr uint32_t kScratch = kQueue + SoundQueue::kScratch;
constexpr uint32_t kItem = 0x510000;
// The vectors lie 16 bytes apart and hold four floats each, but a record carries only the first
// three.
constexpr uint32_t kVecA = 0x520000;
constexpr uint32_t kVecB = 0x520010;
constexpr uint32_t kVecC = 0x520020;
constexpr uint32_t kVecD = 0x520030;
constexpr uint32_t kVecE = 0x520040;
constexpr uint32_t kBlock = 0x530000;

// Each appended record as it was when the queue took it, with the queue's kept values then.
struct Appended {
  std::vector<uint32_t> words;
  // The values as they stood during the append, to be compared with what the queue holds after the
  // builder returns.
  uint32_t cmd8, cmd9, cmd31;
};

class SoundCommandsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Replaces the real append for the whole fixture; it removes one argument, the record's
    // address, which must be the scratch area.
    fake(guest_addr::SoundQueue_Append, "Append").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(k.ecx, kQueue);
          EXPECT_EQ(k.args[0], kScratch);
          Appended a;
          // The second header word is the total size in bytes, header included, so a record of
          // size 12 yields three words. A wrong size therefore also shows up as a wrong number of
          // words.
          uint32_t size = ld32(k.args[0] + 4);
          for (uint32_t i = 0; i < size; i += 4) a.words.push_back(ld32(k.args[0] + i));
          a.cmd8 = ld32(kQueue + SoundQueue::kCmd8Value);
          a.cmd9 = ld32(kQueue + SoundQueue::kCmd9Value);
          a.cmd31 = ld32(kQueue + SoundQueue::kCmd31Value);
          appended_.push_back(a);
        });
    put_floats(kVecA, {1, 2, 3, 4});
    put_floats(kVecB, {5, 6, 7, 8});
    put_floats(kVecC, {9, 10, 11, 12});
    put_floats(kVecD, {13, 14, 15, 16});
    put_floats(kVecE, {17, 18, 19, 20});
    // The top byte must not reach a record: the commands for this item carry 0x123456.
    st32(kItem + SoundItem::kSoundId, 0x1A123456);
    // The sustained start multiplies by this guest constant, so the fixture has to supply it.
    stf32(guest_data::FloatHundred, 100.0f);
  }
  // The bit pattern of a float, since records are compared as integer words; f(1) is 0x3F800000.
  static uint32_t f(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
  }
  std::vector<Appended> appended_;
};

struct SimpleCase {
  const char* name;
  std::function<int(GuestTest*)> call;
  // Argument bytes the builder must remove, four per argument; the receiver is not counted.
  int pops;
  std::vector<uint32_t> words;  // the whole record
};

TEST_F(SoundCommandsTest, SimpleBuildersWriteTheirRecords) {
  // The handle in a record is the address of this field inside the item, not a value read from it.
  const uint32_t h = kItem + SoundItem::kInstance;
  // Calls a builder on kQueue and passes on the number of argument bytes it removed.
  auto t = [this](auto fn, auto... a) { return call_this(fn, kQueue, a...); };
  // The two rows for command 11 show that only the low byte of the flag counts: 0x1FF is sent as
  // -1 and 0x101 as 1. For command 4 the -1 goes out whole, while the bank ID 0x1AE00123 is cut to
  // its low 24 bits, 0xE00123.
  const std::vector<SimpleCase> cases = {
      {"23", [&](GuestTest*) { return t(SoundQueue_PostCmd23); }, 0, {23, 8}},
      {"22", [&](GuestTest*) { return t(SoundQueue_PostCmd22); }, 0, {22, 8}},
      {"27", [&](GuestTest*) { return t(SoundQueue_PostCmd27); }, 0, {27, 8}},
      {"25", [&](GuestTest*) { return t(SoundQueue_PostCmd25, 0x1234u); }, 4, {25, 12, 0x1234}},
      {"10", [&](GuestTest*) { return t(SoundQueue_PostCmd10, 7u); }, 4, {10, 12, 7}},
      {"12", [&](GuestTest*) { return t(SoundQueue_PostCmd12, 9u); }, 4, {12, 12, 9}},
      {"11", [&](GuestTest*) { return t(SoundQueue_PostCmd11, 5u, 0x1FFu); }, 8,
       {11, 16, 5, 0xFFFFFFFF}},
      {"11+", [&](GuestTest*) { return t(SoundQueue_PostCmd11, 5u, 0x101u); }, 8, {11, 16, 5, 1}},
      {"18", [&](GuestTest*) { return t(SoundQueue_PostCmd18, 1u, 2u, 3u); }, 12,
       {18, 20, 1, 2, 3}},
      {"stop", [&](GuestTest*) { return t(SoundQueue_PostStop, kItem); }, 4,
       {7, 16, h, 0x123456}},
      {"30", [&](GuestTest*) { return t(SoundQueue_PostCmd30, kItem, kVecA, kVecB); }, 12,
       {30, 40, f(1), f(2), f(3), f(5), f(6), f(7), h, 0x123456}},
      {"14",
       [&](GuestTest*) { return t(SoundQueue_PostListener, kVecA, kVecB, kVecC, kVecD, kVecE, 3u); },
       24,
       {14, 72, f(1), f(2), f(3), f(5), f(6), f(7), f(9), f(10), f(11), f(13), f(14), f(15),
        f(17), f(18), f(19), 3}},
      {"4 all", [&](GuestTest*) { return t(SoundQueue_PostCmd4, 0xFFFFFFFFu); }, 4,
       {4, 12, 0xFFFFFFFF}},
      {"4 bank", [&](GuestTest*) { return t(SoundQueue_PostCmd4, 0x1AE00123u); }, 4,
       {4, 12, 0xE00123}},
  };
  for (const auto& k : cases) {
    appended_.clear();
    EXPECT_EQ(k.call(this), k.pops) << k.name;
    // Stops the test here if the builder appended nothing, since the next line reads the first
    // record.
    ASSERT_EQ(appended_.size(), 1u) << k.name;
    EXPECT_EQ(appended_[0].words, k.words) << k.name;
  }
}

TEST_F(SoundCommandsTest, UnloadOfAnIdThatIsNoBankIsOnlyRecorded) {
  // The argument is removed even though nothing is appended; the refused ID is kept whole, top
  // byte included.
  EXPECT_EQ(call_this(SoundQueue_PostCmd4, kQueue, 0x1A000123u), 4);  // bits 21..23 clear
  EXPECT_TRUE(appended_.empty());
  EXPECT_EQ(ld32(guest_data::LastRefusedUnloadId), 0x1A000123u);
}

TEST_F(SoundCommandsTest, KeptValuesAreStoredAfterOrBeforeAppending) {
  // Old values that differ from the new ones, so the copies taken during the append reveal the
  // order: commands 8 and 9 still show 100 and 70, while command 31 already shows 4.
  st32(kQueue + SoundQueue::kCmd8Value, 100);
  st32(kQueue + SoundQueue::kCmd9Value, 70);
  st32(kQueue + SoundQueue::kCmd31Value, 2);
  call_this(SoundQueue_PostCmd8, kQueue, 40u);
  call_this(SoundQueue_PostCmd9, kQueue, 50u);
  call_this(SoundQueue_PostCmd31, kQueue, 4u);
  ASSERT_EQ(appended_.size(), 3u);
  EXPECT_EQ(appended_[0].words, (std::vector<uint32_t>{8, 12, 40}));
  EXPECT_EQ(appended_[0].cmd8, 100u);  // after
  EXPECT_EQ(appended_[1].words, (std::vector<uint32_t>{9, 12, 50}));
  EXPECT_EQ(appended_[1].cmd9, 70u);   // after
  EXPECT_EQ(appended_[2].words, (std::vector<uint32_t>{31, 12, 4}));
  EXPECT_EQ(appended_[2].cmd31, 4u);   // before
  EXPECT_EQ(ld32(kQueue + SoundQueue::kCmd8Value), 40u);
  EXPECT_EQ(ld32(kQueue + SoundQueue::kCmd9Value), 50u);
}

TEST_F(SoundCommandsTest, FadeOutWithFlagZeroClearsTheCurrentStream) {
  // The decision rests on the low byte: 0x100 counts as 0 and clears the stream although the word
  // is not 0. 0xFF is sent as -1 and leaves the stream in place.
  const struct { uint32_t flag, sent; bool clears; } cases[] = {
      {0x100, 0, true}, {0xFF, 0xFFFFFFFF, false}, {1, 1, false}};
  for (const auto& k : cases) {
    appended_.clear();
    // Seeded again for each case, because the first one clears both fields.
    st32(kQueue + SoundQueue::kStreamId, 0x1B000005);
    st8(kQueue + SoundQueue::kStreamFlag, 3);
    EXPECT_EQ(call_this(SoundQueue_PostCmd13, kQueue, 9u, k.flag), 8);
    ASSERT_EQ(appended_.size(), 1u);
    EXPECT_EQ(appended_[0].words, (std::vector<uint32_t>{13, 16, 9, k.sent}));
    EXPECT_EQ(ld32(kQueue + SoundQueue::kStreamId), k.clears ? 0xFFFFFFFFu : 0x1B000005u);
    EXPECT_EQ(ld8(kQueue + SoundQueue::kStreamFlag), k.clears ? 0u : 3u);
  }
}

TEST_F(SoundCommandsTest, SustainedStartScalesTheLevelAndTruncates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Truncation goes toward zero: 0.999 becomes 99.9 and then 99, -0.014 becomes -1.4 and then -1.
  // 3e7 gives 3e9, above the signed maximum of 2147483647, and so yields 0x80000000, as does a
  // NaN.
  const struct { float level; uint32_t want; } cases[] = {
      {0.5f, 50}, {0.999f, 99}, {-0.014f, 0xFFFFFFFFu}, {3e7f, 0x80000000u}, {nan, 0x80000000u}};
  for (const auto& k : cases) {
    appended_.clear();
    EXPECT_EQ(call_this(SoundQueue_PostCmd17, kQueue, 0x1A0000AAu, k.level), 8);
    ASSERT_EQ(appended_.size(), 1u);
    EXPECT_EQ(appended_[0].words, (std::vector<uint32_t>{17, 16, 0xAA, k.want})) << k.level;
  }
}

TEST_F(SoundCommandsTest, StreamRequestCopiesTheBlockOnlyWhenGiven) {
  // Each word holds its own byte offset plus a marker, so a shifted or shortened copy shows at
  // either end.
  for (uint32_t i = 0; i < SoundNameBlock::kSize; i += 4) st32(kBlock + i, 0xB0000000u + i);
  EXPECT_EQ(call_this(SoundQueue_PostCmd6, kQueue, 0xF005u, 2u, 3u, 4u, 0xFFFFFFFFu, kBlock, 6u),
            28);
  ASSERT_EQ(appended_.size(), 1u);
  const auto& w = appended_[0].words;
  // 448 bytes are 112 words: eight for the header and the six values, then 104 for the block, at
  // indexes 8 to 111.
  ASSERT_EQ(w.size(), 448u / 4);
  EXPECT_EQ(std::vector<uint32_t>(w.begin(), w.begin() + 8),
            (std::vector<uint32_t>{6, 448, 0xF005, 2, 3, 4, 0xFFFFFFFF, 6}));
  // The first and last words of the block prove that all 416 bytes arrived, the last one from
  // offset 412.
  EXPECT_EQ(w[8], 0xB0000000u);
  EXPECT_EQ(w[111], 0xB0000000u + 412);
  // Without a block the bytes from +32 are whatever the scratch area held.
  guest_fill(kScratch + CmdStream::kBlock, 0x5A, SoundNameBlock::kSize);
  // Drops the first record so that index 0 below is the one built without a block.
  appended_.clear();
  call_this(SoundQueue_PostCmd6, kQueue, 1u, 2u, 3u, 4u, 5u, 0u, 6u);
  ASSERT_EQ(appended_.size(), 1u);
  EXPECT_EQ(appended_[0].words.size(), 112u);
  EXPECT_EQ(appended_[0].words[8], 0x5A5A5A5Au);
  EXPECT_EQ(appended_[0].words[111], 0x5A5A5A5Au);
}

TEST_F(SoundCommandsTest, StartNotesTheRecentStartBeforeAppending) {
  // Removes two arguments, the ID and the handle. PostStart passes the ID on as given, without
  // masking it.
  auto& note = fake(guest_addr::SoundQueue_NoteRecentStart, "Note").pops(8);
  EXPECT_EQ(call_this(SoundQueue_PostStart, kQueue, 0x123456u, kVecA, kVecB, 0x510018u,
                      0xFFFFFFFFu, 10u, 200u, 7u),
            32);
  ASSERT_EQ(note.count(), 1u);
  EXPECT_EQ(note.call(0).ecx, kQueue);
  EXPECT_EQ(note.call(0).args[0], 0x123456u);
  EXPECT_EQ(note.call(0).args[1], 0x510018u);
  // The log lists the fakes in the order they were called, so the start must be noted before its
  // record is appended.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Note", "Append"}));
  ASSERT_EQ(appended_.size(), 1u);
  EXPECT_EQ(appended_[0].words,
            (std::vector<uint32_t>{5, 56, 0x123456, f(1), f(2), f(3), f(5), f(6), f(7), 0x510018,
                                   0xFFFFFFFF, 10, 200, 7}));
}

TEST_F(SoundCommandsTest, BankRequestCopiesTheBlockAndItsThreeWords) {
  // Each word of the block equals its byte offset, which makes the position of any copied word
  // readable.
  for (uint32_t i = 0; i < SoundNameBlock::kSize; i += 4) st32(kBlock + i, i);
  EXPECT_EQ(call_this(SoundQueue_PostBankRequest, kQueue, kBlock, 0x800000u, 3u, 1u), 16);
  ASSERT_EQ(appended_.size(), 1u);
  const auto& w = appended_[0].words;
  // 436 bytes are 109 words: two for the header, 104 for the block and three for the destination,
  // the flags and the open flag.
  ASSERT_EQ(w.size(), 436u / 4);
  EXPECT_EQ(w[0], 24u);
  EXPECT_EQ(w[2], 0u);
  // Word 103 is the last of the block, at offset 412; the three separate values follow it
  // directly.
  EXPECT_EQ(w[2 + 103], 412u);
  EXPECT_EQ(w[106], 0x800000u);
  EXPECT_EQ(w[107], 3u);
  EXPECT_EQ(w[108], 1u);
}

}  // namespace sound_commands_test
