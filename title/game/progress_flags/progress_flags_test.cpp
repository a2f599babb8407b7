/*
 * Drives the set, clear, test and clear-all functions of the progress flags against guest memory,
 * with case tables the tests fill in themselves. The fixture puts all 157 mapped IDs on the
 * neutral cases, map_id moves one ID to another case, and the set, clear and test helpers make the
 * guest calls and check how many argument bytes each one pops. Flag words, derived bits and tables
 * are shared guest state, so a test that loops either rewrites them or picks a fresh ID for each
 * round.
 */
#include "title/game/progress_flags/progress_flags.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_progress_flags.h"

namespace progress_flags_test {

constexpr uint32_t kFlags = guest_data::ProgressFlags;
constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kWildCase = 0x0CC4F0;  // a table word that is none of the cases

// Set-side table: byte b selects word b of the jump table.
const std::vector<uint32_t> kSetCases = {0x0CC3E5, 0x0CC3EC, 0x0CC3F2, 0x0CC405, 0x0CC41A, 0x0CC42F};
// Test-side table, whose order differs from the set side: 0x4000 is byte 3 there but byte 2 here,
// because the set side has "none" at 1 while the own-bit case here comes last, at 5.
const std::vector<uint32_t> kTestCases = {0x0CC5D3, 0x0CC5E3, 0x0CC5B0, 0x0CC5ED, 0x0CC600, 0x0CC607};

class ProgressFlagsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t i = 0; i < 6; ++i) st32(guest_data::SetProgressFlag_JumpTable + 4 * i, kSetCases[i]);
    for (uint32_t i = 0; i < 6; ++i) st32(guest_data::TestProgressFlag_JumpTable + 4 * i, kTestCases[i]);
    // Unmapped by default: "none" on the set side, the own bit on the test side.
    for (uint32_t i = 0; i < 157; ++i) {
      st8(guest_data::SetProgressFlag_CaseIndex + i, 1);
      st8(guest_data::TestProgressFlag_CaseIndex + i, 5);
    }
  }
  // The ID must lie in 0x44000001..0x4400009D (offsets 0..156), as nothing stops a write outside
  // the tables.
  void map_id(uint32_t id, uint8_t set_case, uint8_t test_case) {
    st8(guest_data::SetProgressFlag_CaseIndex + (id - 0x44000001u), set_case);
    st8(guest_data::TestProgressFlag_CaseIndex + (id - 0x44000001u), test_case);
  }
  void set(uint32_t id) { EXPECT_EQ(call_this(SetProgressFlag, kFlags, id), 4); }
  void clear(uint32_t id) { EXPECT_EQ(call_this(ClearProgressFlag, kFlags, id), 4); }
  // AL, and *out (0xEEEEEEEE when not written).
  std::pair<uint8_t, uint32_t> test(uint32_t id) {
    st32(kOut, 0xEEEEEEEEu);
    EXPECT_EQ(call_this(TestProgressFlag, kFlags, id, kOut), 8);
    return {c.al(), ld32(kOut)};
  }
  uint32_t derived() { return ld32(guest_data::ProgressDerivedBits); }
};

// word and bit are the expected position and count only when valid is true: 0x44000021 is flag 33,
// so 32 >> 5 gives word 1 and 32 & 31 gives bit 0.
struct IdCase {
  uint32_t id;
  bool valid;
  uint32_t word;
  uint32_t bit;
};

// Covers both ends of the range and the class check, which wants the 0x44 bits set but lets other
// top bits through, so 0x45000001 reaches flag 1 and 0xC4000002 flag 2.
TEST_F(ProgressFlagsTest, IdsAddressTheirWordAndBit) {
  const IdCase cases[] = {
      {0x44000000u, false, 0, 0}, {0x44000001u, true, 0, 0},   {0x44000020u, true, 0, 31},
      {0x44000021u, true, 1, 0},  {0x44000200u, true, 15, 31}, {0x44000201u, false, 0, 0},
      {0x45000001u, true, 0, 0},  {0xC4000002u, true, 0, 1},   {0x40000001u, false, 0, 0},
      {0x04000001u, false, 0, 0}, {0x44FFFFFFu, false, 0, 0},
  };
  for (const IdCase& k : cases) {
    SCOPED_TRACE(k.id);
    guest_fill32(kFlags, 0, 16);
    set(k.id);
    for (uint32_t w = 0; w < 16; ++w) {
      uint32_t want = (k.valid && w == k.word) ? (1u << k.bit) : 0u;
      EXPECT_EQ(ld32(kFlags + 4 * w), want) << "word " << w;
    }
    auto [al, out] = test(k.id);
    EXPECT_EQ(al, k.valid ? 1u : 0u);
    EXPECT_EQ(out, k.valid ? 1u : 0xEEEEEEEEu);
    // From all ones, a clear that touched a wrong bit or word would show, and an invalid ID must
    // change nothing.
    guest_fill32(kFlags, 0xFFFFFFFFu, 16);
    clear(k.id);
    for (uint32_t w = 0; w < 16; ++w) {
      uint32_t want = (k.valid && w == k.word) ? ~(1u << k.bit) : 0xFFFFFFFFu;
      EXPECT_EQ(ld32(kFlags + 4 * w), want) << "word " << w;
    }
  }
  EXPECT_EQ(derived(), 0u);
}

TEST_F(ProgressFlagsTest, SettingAMappedFlagRaisesItsDerivedBit) {
  const uint32_t want[] = {0x1, 0, 0x10, 0x4000, 0x8000, 0x10000};
  for (uint8_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    // Flags 16..21 are bits 15..20 of word 0. Each round needs its own ID, since the words are not
    // cleared in between and an already set flag skips the derived bit.
    uint32_t id = 0x44000010u + k;
    map_id(id, k, 5);
    // The unrelated top bit must survive, which shows that the case is ORed in and not stored over
    // the word.
    st32(guest_data::ProgressDerivedBits, 0x80000000u);
    set(id);
    EXPECT_EQ(derived(), 0x80000000u | want[k]);
    EXPECT_EQ(ld32(kFlags) & (1u << (0xF + k)), 1u << (0xF + k));
  }
}

TEST_F(ProgressFlagsTest, AlreadySetFlagLeavesTheDerivedBitsAlone) {
  map_id(0x44000003u, 0, 5);
  st32(kFlags, 0x4);
  set(0x44000003u);
  EXPECT_EQ(derived(), 0u);
}

TEST_F(ProgressFlagsTest, OnlyClass44IdsUpTo9DAreMapped) {
  map_id(0x4400009Du, 2, 5);
  set(0x4400009Du);
  EXPECT_EQ(derived(), 0x10u);
  // Offset 157 would be the byte after the table: make it point at an OR case to show it is not read.
  st8(guest_data::SetProgressFlag_CaseIndex + 157, 0);
  st32(guest_data::ProgressDerivedBits, 0);
  set(0x4400009Eu);
  EXPECT_EQ(derived(), 0u);
  // Flag 157 has index 156 = 4 * 32 + 28, hence word 4 at byte 16, bit 28; flag 158 is the next
  // bit.
  EXPECT_EQ(ld32(kFlags + 16), (1u << 28) | (1u << 29));  // flags 157 and 158
  // Top byte 0x45: flag 1, never the derived bits.
  map_id(0x44000001u, 0, 0);
  set(0x45000001u);
  EXPECT_EQ(derived(), 0u);
  EXPECT_EQ(ld32(kFlags) & 1u, 1u);
  EXPECT_EQ(test(0x45000001u), std::make_pair(uint8_t{1}, 1u));
}

TEST_F(ProgressFlagsTest, TestAnswersFromTheDerivedBitAndSetsTheFlag) {
  const uint32_t bits[] = {0x1, 0x10, 0x4000, 0x8000, 0x10000};
  // The set case that raises the same bit as test case k, needed because the two tables are
  // ordered differently.
  const uint8_t set_side[] = {0, 2, 3, 4, 5};
  for (uint8_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    uint32_t id = 0x44000041u + k;  // flag 65 + k: word 2, bit k
    map_id(id, set_side[k], k);
    guest_fill32(kFlags, 0, 16);
    // Derived bit clear: 0, even with the flag's own bit set; the flag stays as it is.
    st32(guest_data::ProgressDerivedBits, ~bits[k]);
    st32(kFlags + 8, 1u << k);
    EXPECT_EQ(test(id), std::make_pair(uint8_t{1}, 0u));
    EXPECT_EQ(ld32(kFlags + 8), 1u << k);
    // Derived bit raised, flag clear: 1, and the flag is set again.
    st32(kFlags + 8, 0);
    st32(guest_data::ProgressDerivedBits, bits[k]);
    EXPECT_EQ(test(id), std::make_pair(uint8_t{1}, 1u));
    EXPECT_EQ(ld32(kFlags + 8), 1u << k);
    // The answer 1 goes through SetProgressFlag, which ORs in the same bit again, so the derived
    // word does not change.
    EXPECT_EQ(derived(), bits[k]);
  }
}

// Clearing touches only the flag word, so the raised derived bit makes the next test answer 1 and
// set flag 5 (0x10) again.
TEST_F(ProgressFlagsTest, ClearedFlagWithRaisedDerivedBitStillTestsSet) {
  map_id(0x44000005u, 3, 2);  // set: OR 0x4000; test: bit 0x4000
  set(0x44000005u);
  EXPECT_EQ(derived(), 0x4000u);
  clear(0x44000005u);
  EXPECT_EQ(ld32(kFlags), 0u);
  EXPECT_EQ(derived(), 0x4000u);
  EXPECT_EQ(test(0x44000005u), std::make_pair(uint8_t{1}, 1u));
  EXPECT_EQ(ld32(kFlags), 0x10u);
}

TEST_F(ProgressFlagsTest, OwnBitCaseTestsLikeAnUnmappedId) {
  map_id(0x44000007u, 0, 5);
  // With all derived bits raised, an answer of 0 can only come from the flag's own bit, 0x40 for
  // flag 7.
  st32(guest_data::ProgressDerivedBits, 0xFFFFFFFFu);
  EXPECT_EQ(test(0x44000007u), std::make_pair(uint8_t{1}, 0u));
  st32(kFlags, 0x40);
  EXPECT_EQ(test(0x44000007u), std::make_pair(uint8_t{1}, 1u));
}

TEST_F(ProgressFlagsTest, TableWordsOutsideTheCasesJumpThere) {
  put_words(guest_data::SetProgressFlag_JumpTable + 4 * 6, {kWildCase});
  put_words(guest_data::TestProgressFlag_JumpTable + 4 * 6, {kWildCase});
  map_id(0x44000009u, 6, 6);
  // The jump takes over the return, so the fake must pop what the caller pushed: 4 bytes for the
  // set call, 8 for the test call below.
  auto& f = fake(kWildCase, "wild case").pops(4).returns(1);
  set(0x44000009u);
  ASSERT_EQ(f.calls().size(), 1u);
  EXPECT_EQ(ld32(kFlags), 0x100u);  // the flag was set before the jump
  f.pops(8);
  st32(kOut, 0);
  EXPECT_EQ(call_this(TestProgressFlag, kFlags, 0x44000009u, kOut), 8);
  EXPECT_EQ(f.calls().size(), 2u);
}

TEST_F(ProgressFlagsTest, ClearAllZeroesTheWordsButNotTheDerivedBits) {
  // One word more than the flags occupy, so the check at offset 64 shows that the clear stops
  // after 16 words.
  guest_fill32(kFlags, 0xFFFFFFFFu, 17);
  st32(guest_data::ProgressDerivedBits, 0x11u);
  c.g_eax = 7;
  EXPECT_EQ(call_this(ProgressFlags_ClearAll, kFlags), 0);
  EXPECT_EQ(c.g_eax, 0u);
  for (uint32_t w = 0; w < 16; ++w) EXPECT_EQ(ld32(kFlags + 4 * w), 0u);
  EXPECT_EQ(ld32(kFlags + 64), 0xFFFFFFFFu);
  EXPECT_EQ(derived(), 0x11u);
  EXPECT_EQ(call_this(ProgressFlags_SaveLayoutValue, 0u), 0);
  EXPECT_EQ(c.g_eax, 65u);
}

}  // namespace progress_flags_test
