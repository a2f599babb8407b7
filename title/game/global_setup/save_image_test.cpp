/*
 * Runs the save image's guest routines on buffers at fixed guest addresses and checks the memory
 * they leave, word by word. A test fills source and target with different patterns, calls the
 * routine, then tells copied, reset and untouched words apart by the pattern they hold. The merge
 * tests work up from one pair of best values to the table of sixteen entries, and the later tests
 * cover the image's defaults, its reset and the copying of a progress record. The number a call
 * helper answers is the count of argument bytes the routine took off the stack, so 4 stands for
 * one argument and 0 for none.
 */
#include "title/game/global_setup/save_image.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/game_start_task.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"

namespace save_image_test {

constexpr uint32_t kA = 0x500000;
constexpr uint32_t kB = 0x510000;
constexpr uint32_t kSave = 0x600000;
constexpr uint32_t kImage = 0x610000;
constexpr uint32_t kSlots = 0x620000;  // three slot records, 45,648 bytes apart
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class SaveImageTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The merge cases count 0 and -2 as not set, which depends on this threshold being zero.
    stf32(guest_data::BestValueSetThreshold, 0.0f);
  }
  // Words that are never NaN as floats, different at every offset.
  static uint32_t pattern(uint32_t seed, uint32_t i) {
    // The mask clears the sign bit and the top exponent bit, so the exponent can't be all ones,
    // and the OR sets the lowest exponent bit, so the word is no zero or denormal either. With
    // seed 1 and offset 0 the result is 0x00800001. Float loads and stores therefore carry these
    // words through bit for bit.
    return ((i * 0x9E3779B1u + seed) & 0x3FFFFFFFu) | 0x00800000u;
  }
  // The pattern depends on the offset from addr and not on the address itself, so two buffers can
  // be told apart only by their seeds. Whole words are written, so bytes should be a multiple of
  // 4.
  void fill(uint32_t addr, uint32_t bytes, uint32_t seed) {
    for (uint32_t i = 0; i < bytes; i += 4) st32(addr + i, pattern(seed, i));
  }
};

struct PairCase {
  float ours, theirs, result;
};

TEST_F(SaveImageTest, PairMergeKeepsTheSmallerSetValue) {
  const PairCase cases[] = {
      {5.0f, 0.0f, 5.0f},                       // the source's value is not set
      {5.0f, 3.0f, 3.0f},                       // a smaller set value replaces
      {5.0f, 7.0f, 5.0f},                       // a larger one does not
      {0.0f, 7.0f, 7.0f},                       // an unset value takes the source's
      {-2.0f, 7.0f, 7.0f}, {kNaN, 7.0f, 7.0f},  // unordered: not set
      {5.0f, kNaN, 5.0f},                       // unordered: the source's is not set
  };
  for (const PairCase& k : cases) {
    // Both floats of the pair, at +4 and +8, get the same values, so one case checks both; the
    // word at +0 is no part of the comparison.
    put_floats(kA, {0.0f, k.ours, k.ours});
    put_floats(kB, {0.0f, k.theirs, k.theirs});
    EXPECT_EQ(call_this(BestValuePair_Merge, kA, kB), 4);
    for (uint32_t off : {4u, 8u}) {
      float got = ldf32(kA + off);
      if (std::isnan(k.result)) {
        EXPECT_TRUE(std::isnan(got));
      } else {
        EXPECT_EQ(got, k.result) << k.ours << " " << k.theirs;
      }
    }
  }
}

TEST_F(SaveImageTest, TableMergeOrsTheFlagsAndMergesTheEntriesInUse) {
  // A count of 0 shows that the flags are merged even when no entry is in use. The tables and
  // flags are written again in each pass because the merge changes its target.
  for (int32_t count : {0, 2}) {
    for (uint32_t i = 0; i < 16; ++i) {
      put_floats(kA + 12 * i + 4, {0.0f, 9.0f});
      put_floats(kB + 12 * i + 4, {4.0f, 1.0f});
    }
    st16(kA + 192, 0x0101);
    st16(kB + 192, 0x8010);
    st32(guest_data::BestValueEntryCount, static_cast<uint32_t>(count));
    EXPECT_EQ(call_this(BestValueTable_Merge, kA, kB), 4);
    // 0x0101 | 0x8010 = 0x8111: the bits of both sides survive, whatever the entry count is.
    EXPECT_EQ(ld16(kA + 192), 0x8111u);
    // With a count of 2, entries 0 and 1 become {4, 1}: the unset 0 takes the 4, and 1 is smaller
    // than 9. Entry 2 keeps {0, 9}, though its source holds values too.
    for (uint32_t i = 0; i < 3; ++i) {
      bool merged = static_cast<int32_t>(i) < count;
      EXPECT_EQ(floats_at(kA + 12 * i + 4, 2),
                merged ? (std::vector<float>{4.0f, 1.0f}) : (std::vector<float>{0.0f, 9.0f}))
          << count << " " << i;
    }
  }
}

TEST_F(SaveImageTest, DefaultsCutTheTextsAndSetTheDefaultSettings) {
  const std::string long_text(40, 'x');
  guest_write_string(guest_data::TextSaveImageDefaultA, long_text.c_str());
  guest_write_string(guest_data::TextSaveImageDefaultB, "PROFILE");
  // The fill runs one word further than the header, so a store behind the end would show in the
  // last check.
  fill(kImage, SaveImageHeader::kSize + 4, 1);
  EXPECT_EQ(call_this(SaveImage_SetDefaults, kImage), 0);
  // The text field is 32 bytes wide, so 40 characters are cut to 31 and a terminator; the second
  // text starts right behind it at +32.
  EXPECT_EQ(guest_string(kImage), std::string(31, 'x'));
  EXPECT_EQ(guest_string(kImage + 32), "PROFILE");
  EXPECT_EQ(ld32(kImage + 64), 3u);
  EXPECT_EQ(ld32(kImage + 68), 0u);
  EXPECT_EQ(ld32(kImage + 76), 0u);
  // 45,640 is also what is left of a 45,648-byte slot record after its first 8 bytes.
  EXPECT_EQ(ld32(kImage + 80), 45640u);
  // Sixteen entries of 12 bytes from +84 end at +276, where the flag half-word lies.
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(ld32(kImage + 84 + 12 * i), pattern(1, 84 + 12 * i)) << i;  // word +0 untouched
    EXPECT_EQ(ld32(kImage + 88 + 12 * i), 0u);
    EXPECT_EQ(ld32(kImage + 92 + 12 * i), 0u);
  }
  EXPECT_EQ(ld16(kImage + 276), 0u);
  EXPECT_EQ(std::vector<uint32_t>({ld32(kImage + 280), ld32(kImage + 284), ld32(kImage + 288),
                                   ld32(kImage + 292), ld32(kImage + 296), ld32(kImage + 300),
                                   ld32(kImage + 304), ld32(kImage + 308), ld32(kImage + 312)}),
            (std::vector<uint32_t>{0, 0x42B40000u /* 90.0 */, 50, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(ld32(kImage + 316), pattern(1, 316));
}

TEST_F(SaveImageTest, ResetTakesTheLiveValuesAndEmptiesEverySlot) {
  guest_write_string(guest_data::TextSaveImageDefaultA, "A");
  guest_write_string(guest_data::TextSaveImageDefaultB, "B");
  fill(guest_data::BestValueTable, 196, 2);
  // The live options hold 100 to 108, so the image shows which words are taken over: +300 must be
  // 0 and not 105, and +312 must be 1 and not 108.
  for (uint32_t i = 0; i < 9; ++i) st32(guest_data::OptionsBlock + 4 * i, 100 + i);
  fill(kSlots, 3 * 45648, 3);
  fake(guest_addr::FrontEndSave_GetSaveData, "SaveImage").returns(kImage);
  auto& slot = fake(guest_addr::FrontEndSave_GetSlotRecord, "SlotRecord").pops(4);
  // Answers the address of the record whose index is on the stack, so the three slots are separate
  // memory.
  slot.does([](GuestContext& g, const FakeCall& k) { g.g_eax = kSlots + 45648 * k.args[0]; });
  std::vector<uint32_t> reset_records;
  auto& reset = fake(guest_addr::GameProgress_Reset, "GameProgress_Reset");
  // The checks sit inside the fake because the order of clearing and resetting can't be seen once
  // the call is over. ECX points 8 bytes into the record, so -8 is its first word and +45636 its
  // last, at 45,644.
  reset.does([&](GuestContext& g, const FakeCall&) {
    reset_records.push_back(g.g_ecx);
    // The slot is already all zero when its progress image is reset.
    EXPECT_EQ(ld32(g.g_ecx - 8), 0u);
    EXPECT_EQ(ld32(g.g_ecx + 45636), 0u);
  });
  EXPECT_EQ(call_this(SaveImage_Reset, kSave), 0);
  EXPECT_EQ(slot.calls().size(), 3u);
  EXPECT_EQ(reset_records,
            (std::vector<uint32_t>{kSlots + 8, kSlots + 45648 + 8, kSlots + 2 * 45648 + 8}));
  // The 196 bytes are the sixteen entries and the word with the flags. Here the first word of an
  // entry is copied too, while the defaults leave it alone.
  for (uint32_t off = 0; off < 196; off += 4) {
    EXPECT_EQ(ld32(kImage + 84 + off), pattern(2, off)) << off;
  }
  EXPECT_EQ(std::vector<uint32_t>({ld32(kImage + 280), ld32(kImage + 284), ld32(kImage + 288),
                                   ld32(kImage + 292), ld32(kImage + 296), ld32(kImage + 300),
                                   ld32(kImage + 304), ld32(kImage + 308), ld32(kImage + 312)}),
            (std::vector<uint32_t>{100, 101, 102, 103, 104, 0, 106, 107, 1}));
}

TEST_F(SaveImageTest, MemberCopyCopiesItsLayoutButNotTheRecordVtableOrTheGap) {
  fill(kA, 284, 4);
  fill(kB, 284, 5);
  // The float lies 8 bytes into the record that starts at +92. Loading and storing it as a float
  // sets the quiet bit 0x00400000, which turns 0x7F800001 into 0x7FC00001.
  st32(kB + 92 + 8, 0x7F800001u);  // a signalling NaN in a float field comes out quiet
  EXPECT_EQ(call_this(ProgressMember_Copy, kA, kB), 4);
  EXPECT_EQ(c.g_eax, kA);
  for (uint32_t i = 0; i < 284; ++i) {
    uint8_t expected = ld8(kB + i);
    // These bytes must still hold the target's own pattern. Words are little-endian, so byte 90 is
    // word 88 shifted right by 16.
    if (i == 90 || i == 91 || (i >= 92 && i < 96))
      expected = static_cast<uint8_t>(pattern(4, i & ~3u) >> (8 * (i & 3)));
    // The NaN's bytes differ from the source by the quiet bit; the whole word is checked after the
    // loop.
    if (i >= 100 && i < 104) continue;
    EXPECT_EQ(ld8(kA + i), expected) << i;
  }
  EXPECT_EQ(ld32(kA + 100), 0x7FC00001u);
}

TEST_F(SaveImageTest, AssignCopiesTheWholeRecord) {
  fill(kA, GameProgressInit::kSize + 4, 6);
  fill(kB, GameProgressInit::kSize + 4, 7);
  EXPECT_EQ(call_this(GameProgress_Assign, kA, kB), 4);
  EXPECT_EQ(c.g_eax, kA);
  const uint32_t member = 8232;
  // The member's exceptions appear here at 8232 + 88 = 8320, where only the upper half-word stays,
  // and at 8324, where the whole word stays.
  for (uint32_t off = 0; off < GameProgressInit::kSize; off += 4) {
    uint32_t expected = ld32(kB + off);
    if (off == member + 88) {  // bytes +90 and +91 of the member stay
      expected = (ld32(kB + off) & 0xFFFF) | (pattern(6, off) & 0xFFFF0000u);
    } else if (off == member + 92) {  // the member record's vtable word stays
      expected = pattern(6, off);
    }
    ASSERT_EQ(ld32(kA + off), expected) << off;
  }
  EXPECT_EQ(ld32(kA + GameProgressInit::kSize), pattern(6, GameProgressInit::kSize));

  // Assigning a record to itself must change no word, so its contents are saved first for the
  // comparison.
  std::vector<uint32_t> before;
  for (uint32_t off = 0; off < GameProgressInit::kSize; off += 4) before.push_back(ld32(kB + off));
  call_this(GameProgress_Assign, kB, kB);
  for (uint32_t off = 0; off < GameProgressInit::kSize; off += 4) {
    ASSERT_EQ(ld32(kB + off), before[off / 4]) << off;
  }
}

}  // namespace save_image_test
