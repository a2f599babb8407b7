/*
 * Checks how an ID maps to its two bits, how states are raised and read, and when the changed flag
 * is set and taken. The tests work directly on the guest address of the states, five words
 * followed by the flag byte at offset 20. Most results are compared with the raw words, so the
 * tests fix the bit layout as well as the answers.
 */
#include "title/game/progress_flags/two_bit_states.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_progress_flags.h"

namespace two_bit_states_test {

constexpr uint32_t kStates = guest_data::TwoBitIdStates;
constexpr uint32_t kOut = 0x500000;

class TwoBitStatesTest : public GuestTest {
 protected:
  void raise(uint32_t id, uint32_t value) { EXPECT_EQ(call_this(TwoBitIdStates_Raise, kStates, id, value), 8); }
  // AL, and the byte read (0xEE when not written).
  std::pair<uint8_t, uint8_t> get(uint32_t id) {
    st8(kOut, 0xEE);
    EXPECT_EQ(call_this(TwoBitIdStates_Get, kStates, id, kOut), 8);
    return {c.al(), ld8(kOut)};
  }
  uint8_t take() {
    EXPECT_EQ(call_this(TwoBitIdStates_TakeChanged, kStates), 0);
    return c.al();
  }
};

TEST_F(TwoBitStatesTest, LocateMapsIdsToWordAndBit) {
  struct Case {
    uint32_t id;
    bool valid;
    uint32_t word, bit;
  };
  // ID n starts at bit 2n - 2: 0x11 gives 32, word 1 bit 0, and 0x50 gives 158, word 4 bit 30,
  // while 0x51 gives 160 and is past the end. The class check only asks that the bits of 0x45 are
  // set, so 0x47 passes and 0x44 does not.
  const Case cases[] = {{0x45000001u, true, 0, 0},  {0x45000010u, true, 0, 30}, {0x45000011u, true, 1, 0},
                        {0x45000050u, true, 4, 30}, {0x45000051u, false, 0, 0}, {0x45000000u, false, 0, 0},
                        {0x47000001u, true, 0, 0},  {0x44000001u, false, 0, 0}, {0x45800000u, false, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    st32(kOut, 0xEEEEEEEEu);
    st32(kOut + 4, 0xEEEEEEEEu);
    EXPECT_EQ(call_this(TwoBitIdStates_Locate, kStates, k.id, kOut, kOut + 4), 12);
    EXPECT_EQ(c.al(), k.valid ? 1u : 0u);
    // The marker values must survive an invalid ID: neither output is written then.
    EXPECT_EQ(ld32(kOut), k.valid ? k.word : 0xEEEEEEEEu);
    EXPECT_EQ(ld32(kOut + 4), k.valid ? k.bit : 0xEEEEEEEEu);
  }
}

TEST_F(TwoBitStatesTest, RaisesOnlyAddBitsAndMarkALowBitChange) {
  raise(0x45000050u, 2);  // state 80: bits 30 and 31 of word 4
  EXPECT_EQ(ld32(kStates + 16), 0x80000000u);
  EXPECT_EQ(ld8(kStates + 20), 0u);
  raise(0x45000050u, 1);
  EXPECT_EQ(ld32(kStates + 16), 0xC0000000u);
  EXPECT_EQ(ld8(kStates + 20), 1u);
  EXPECT_EQ(get(0x45000050u), std::make_pair(uint8_t{1}, uint8_t{3}));
  EXPECT_EQ(take(), 1u);
  // Taking the flag also clears it, so a second take finds 0.
  EXPECT_EQ(take(), 0u);
  // The low bit already set: no change marked; 0 and 4 and above change nothing.
  raise(0x45000050u, 3);
  EXPECT_EQ(ld8(kStates + 20), 0u);
  // 0x104 is refused because only its low byte, 4, is looked at.
  for (uint32_t v : {0u, 4u, 0xFFu, 0x104u}) raise(0x45000002u, v);
  EXPECT_EQ(ld32(kStates), 0u);
  EXPECT_EQ(ld8(kStates + 20), 0u);
  // 0x103: the low byte 3 counts.
  raise(0x47000002u, 0x103u);
  // State 2 lies at bits 2 and 3, so 3 becomes 0xC.
  EXPECT_EQ(ld32(kStates), 0xCu);
  EXPECT_EQ(ld8(kStates + 20), 1u);
  // An invalid ID changes nothing.
  raise(0x45000051u, 1);
  raise(0x45000000u, 1);
  EXPECT_EQ(ld32(kStates + 16), 0xC0000000u);
}

TEST_F(TwoBitStatesTest, GetReadsTwoBitsAndRejectsInvalidIds) {
  st32(kStates + 4, 0x00000009u);  // state 17 = 1, state 18 = 2
  EXPECT_EQ(get(0x45000011u), std::make_pair(uint8_t{1}, uint8_t{1}));
  EXPECT_EQ(get(0x45000012u), std::make_pair(uint8_t{1}, uint8_t{2}));
  EXPECT_EQ(get(0x45000013u), std::make_pair(uint8_t{1}, uint8_t{0}));
  EXPECT_EQ(get(0x45000051u), std::make_pair(uint8_t{0}, uint8_t{0xEE}));
}

TEST_F(TwoBitStatesTest, ClearZeroesTheWordsAndTheFlag) {
  // Fills 24 bytes, three more than the states and the flag take up, to show that the clear stops
  // after byte 20.
  guest_fill(kStates, 0xFF, 24);
  c.g_eax = 9;
  EXPECT_EQ(call_this(TwoBitIdStates_Clear, kStates), 0);
  EXPECT_EQ(c.g_eax, 0u);
  for (uint32_t i = 0; i < 21; ++i) EXPECT_EQ(ld8(kStates + i), 0u) << i;
  EXPECT_EQ(ld8(kStates + 21), 0xFFu);
}

}  // namespace two_bit_states_test
