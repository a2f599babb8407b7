/*
 * Feeds stick positions through a faked input sample and checks the move that the direction
 * routine picks. The fixture supplies the thresholds and the jump table that the routine reads
 * from guest data, so the tests decide which mask leads to which move. A helper writes the stick,
 * makes the call and returns AL. The tests then look at the move vector, the requested animation,
 * the alternation bits and the hand-over, along with the centred stick and the table's end case.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_2.h"

namespace stick_direction_move_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kSample = 0x510000;
// Offsets of the case labels from the routine's start. Indices 0 to 7 are moves and index 8,
// 0x26B, is the end case.
constexpr uint32_t kMoveOffsets[] = {0xE5, 0x11A, 0x14F, 0x197, 0x1DF, 0x1FA, 0x20B, 0x226, 0x26B};

// Table used here: mask 1 -> move 0 (0x1075E5), 2 -> 1, 4 -> 2, 8 -> 3, 5 -> 4, 6 -> 5, 9 -> 6,
// 10 -> 7; masks 3 and 7 -> the end case.
class StickDirectionMoveTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The diagonal threshold is set to 0.75, above the single-axis bounds of 0.5, so a stick at
    // 0.6 on one axis counts as a straight direction while 0.8 on both counts as a diagonal.
    stf32(guest_data::FloatQuarter, 0.75f);   // K_diag
    stf32(guest_data::Float_31C0D4, 0.0f);    // K_sign
    stf32(guest_data::Float_31C9CC, -0.5f);   // K_low
    stf32(guest_data::Float_2F7758, 0.5f);    // K_high
    // Indexed by mask - 1, as the routine does. Mask 5 reads entry 4, whose value 4 selects offset
    // 0x1DF; the two entries of 8 send masks 3 and 7 to the end case.
    const uint32_t by_mask[10] = {0, 1, 8, 2, 4, 5, 8, 3, 6, 7};
    for (uint32_t m = 0; m < 10; ++m) {
      st32(guest_data::CharacterB_SelectStickDirectionMove_JumpTable + 4 * m,
           guest_addr::CharacterB_SelectStickDirectionMove + kMoveOffsets[by_mask[m]]);
    }
    // The routine takes the sample's address from EAX, so the fake sets that register itself. It
    // also checks that sample index 2 is asked for.
    fake(guest_addr::Character_GetInputSample, "Sample").pops(4).does(
        [](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.args[0], 2u);
          g.g_eax = kSample;
        });
  }
  uint8_t select(float x, float y, uint32_t flag = 0) {
    // X sits at +0 and y at +4 of the sample; both are rewritten before each call.
    stf32(kSample, x);
    stf32(kSample + 4, y);
    EXPECT_EQ(call_this(CharacterB_SelectStickDirectionMove, kChar, flag), 4);
    EXPECT_EQ(c.g_ecx, kChar);  // the character comes back in ECX
    return c.al();
  }
};

TEST_F(StickDirectionMoveTest, MovesByDirection) {
  struct Case { float x, y; std::vector<float> vec; uint32_t anim; bool hand_over; };
  const Case cases[] = {
      {-0.6f, 0.0f, {2.0f, 3.5f, -1.0f, 0.0f}, 0x090000C2u, false},    // mask 1
      {0.6f, 0.0f, {-2.0f, 3.5f, -1.0f, 0.0f}, 0x090000C3u, false},    // mask 2
      {-0.8f, -0.8f, {2.0f, 5.5f, -1.0f, 0.0f}, 0x090000CAu, true},    // diagonal mask 5
      {0.8f, -0.8f, {-2.0f, 5.5f, -1.0f, 0.0f}, 0x090000CBu, true},    // mask 6
      {-0.8f, 0.8f, {2.0f, 2.5f, -1.0f, 0.0f}, 0x090000CCu, true},     // mask 9
      {0.0f, 0.8f, {0.0f, 1.5f, -1.0f, 0.0f}, 0x090000C9u, false},     // mask 8: bit 1 clear
  };
  for (const Case& k : cases) {
    clear_calls();
    auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4).returns(1);
    auto& hand = fake(guest_addr::GameObject_SetModelEntryValue, "HandOver").pops(8);
    // A nonzero start value, so that the zero checked below proves a write.
    st32(kChar + 1784, 5);
    // Both alternation bits start clear in every case, so no case depends on the flip left by the
    // one before it.
    st32(kChar + 1776, 0);
    st32(kChar + 1752, 0);
    EXPECT_EQ(select(k.x, k.y), 1u);
    EXPECT_EQ(floats_at(kChar + 2340, 4), k.vec);
    EXPECT_EQ(restart.calls()[0].args[0], k.anim);
    EXPECT_EQ(ld32(kChar + 1784), 0u);
    // The hand-over call belongs to the diagonals in this list; the straight directions must not
    // make it.
    EXPECT_EQ(hand.calls().size(), k.hand_over ? 1u : 0u);
    if (k.hand_over) {
      EXPECT_EQ(ldf32(kChar + 1752), 0.5f);
      EXPECT_EQ(hand.calls()[0].ecx, kChar);
      // The call receives the address of the 0.5f in the character, not the value, so the store
      // must come first.
      EXPECT_EQ(hand.calls()[0].args[0], kChar + 1752);
      EXPECT_EQ(hand.calls()[0].args[1], 0u);
    }
  }
}

TEST_F(StickDirectionMoveTest, AlternatingMovesFlipTheirBit) {
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4).returns(1);
  // Bit 0 starts clear, which picks C8 and sets the bit; the second call then finds it set, picks
  // C4 and clears it; the third is back at C8. Three flips leave the word at 1.
  st32(kChar + 1776, 0);
  select(0.0f, -0.6f);  // mask 4
  select(0.0f, -0.6f);
  select(0.0f, -0.6f);
  EXPECT_EQ(restart.calls()[0].args[0], 0x090000C8u);
  EXPECT_EQ(restart.calls()[1].args[0], 0x090000C4u);
  EXPECT_EQ(restart.calls()[2].args[0], 0x090000C8u);
  EXPECT_EQ(ld32(kChar + 1776), 1u);
}

TEST_F(StickDirectionMoveTest, CentredStickAndBounds) {
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4).returns(1);
  st32(kChar + 1784, 5);
  // Exactly the low and high bounds set no bit.
  EXPECT_EQ(select(-0.5f, 0.5f), 0u);
  // With no direction and flag 0 the idle animation is restarted and +1896 becomes 10.
  EXPECT_EQ(restart.calls()[0].args[0], 0x090000C6u);
  EXPECT_EQ(ld32(kChar + 1896), 10u);
  // The word at +1784 is cleared only when a direction is found, so the 5 remains.
  EXPECT_EQ(ld32(kChar + 1784), 5u);
  st32(kChar + 1896, 0);
  // A nonzero flag suppresses the idle restart: the call count stays at 1 and +1896 stays at 0,
  // though AL is still 0.
  EXPECT_EQ(select(0.0f, 0.0f, 1), 0u);
  EXPECT_EQ(restart.calls().size(), 1u);
  EXPECT_EQ(ld32(kChar + 1896), 0u);
  // Diagonal with x and y exactly the split: both high (mask 10, move 7).
  stf32(guest_data::Float_31C0D4, 0.8f);
  fake(guest_addr::GameObject_SetModelEntryValue, "HandOver").pops(8);
  EXPECT_EQ(select(0.8f, 0.8f), 1u);
  EXPECT_EQ(restart.calls().back().args[0], 0x090000CDu);
}

TEST_F(StickDirectionMoveTest, EndCaseWritesOnlyTheWord) {
  // Mask 3 cannot come from the stick; point mask 1 at the end case instead.
  st32(guest_data::CharacterB_SelectStickDirectionMove_JumpTable,
       guest_addr::CharacterB_SelectStickDirectionMove + 0x26B);
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4).returns(1);
  st32(kChar + 1784, 5);
  // A marker in the first word of the move vector, there to show that the end case leaves the
  // vector alone.
  st32(kChar + 2340, 0x1234);
  // AL follows the direction mask, not whether a move was carried out, so it is 1 even here.
  EXPECT_EQ(select(-0.6f, 0.0f), 1u);
  EXPECT_EQ(ld32(kChar + 1784), 0u);
  EXPECT_EQ(ld32(kChar + 2340), 0x1234u);
  EXPECT_TRUE(restart.calls().empty());
}

}  // namespace stick_direction_move_test
