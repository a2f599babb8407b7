/*
 * Calls the small guest queries at one made-up character address and checks what each leaves in
 * EAX, AL or guest memory, along with the number of bytes it pops. The base fixture writes the
 * three float constants that the probe queries read. The state-group fixture adds a fake history
 * routine and fills the routine's own case and jump tables, so the expected answers follow from
 * tables built here. Each row of a case table rewrites the fields it depends on before it calls.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace probe_queries_test {

namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;

constexpr uint32_t kChar = 0x500000;
constexpr float kLow = 2.5f;   // the float at 0x2F0AF0 in these tests
// Smaller than kLow despite the names, because the two are thresholds for different fields: the
// offset is held against kLow and the measure against kHigh.
constexpr float kHigh = 1.0f;  // FloatOne
// Ordered comparisons with NaN are false, so a NaN in either field has to turn the full test down.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class ProbeQueriesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::Float_2F0AF0, kLow);
    stf32(guest_data::FloatOne, kHigh);
    stf32(guest_data::FloatZero, -7.0f);  // a recognisable default
  }
  // Returns AL alone as a bool and checks the 4 popped bytes on every call, so each row also
  // covers the stack clean-up.
  bool test(uint32_t code) {
    EXPECT_EQ(call_this(Character_TestFlag4840Floats, kChar, code), 4);
    return c.al() != 0;
  }
};

// The code10 column follows the hit byte alone, while full also needs both floats to pass. With
// offset 2.4 and measure 5.0, code 10 answers true, but any other code fails at 2.4 >= 2.5.
TEST_F(ProbeQueriesTest, FlagTestThresholds) {
  struct Case {
    uint8_t hit;
    float offset, measure;
    bool code10, full;
  } cases[] = {
      {1, kLow, 1.5f, true, true},          // offset equal to its threshold passes
      {1, kLow, kHigh, true, false},        // measure equal to its threshold fails
      {1, 2.4f, 5.0f, true, false},         // offset below
      {1, 9.0f, 0.5f, true, false},         // measure below
      {1, kNaN, 5.0f, true, false},         // NaN offset
      {1, 9.0f, kNaN, true, false},         // NaN measure
      {0, 9.0f, 5.0f, false, false},        // no surface found
  };
  for (const Case& k : cases) {
    st8(kChar + S3::kProbeHit, k.hit);
    stf32(kChar + S3::kProbeOffset, k.offset);
    stf32(kChar + S3::kProbeMeasure, k.measure);
    EXPECT_EQ(test(10), k.code10) << k.offset << " " << k.measure;
    // The value next to 10 and the two ends of the range show that no code but 10 among these
    // skips the float tests.
    for (uint32_t code : {0u, 1u, 11u, 0xFFFFFFFFu}) EXPECT_EQ(test(code), k.full) << k.offset << " " << k.measure;
  }
}

TEST_F(ProbeQueriesTest, OffsetOrDefault) {
  constexpr uint32_t kOut = 0x510000;
  stf32(kChar + S3::kProbeOffset, 3.25f);
  st8(kChar + S3::kProbeHit, 1);
  // The low byte starts at 0 under a filled upper part, so the 1 read from AL below has to come
  // from the routine.
  c.g_eax = 0xAAAAAA00u;
  EXPECT_EQ(call_this(CharacterA_GetProbeOffsetOrDefault, kChar, 0u, kOut, 0u), 12);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ldf32(kOut), 3.25f);
  st8(kChar + S3::kProbeHit, 0);  // an old offset stays in the field but is not used
  EXPECT_EQ(call_this(CharacterA_GetProbeOffsetOrDefault, kChar, 0u, kOut, 0u), 12);
  EXPECT_EQ(c.al(), 1);
  // The fixture puts -7 where the routine reads its zero, which proves the default is loaded from
  // guest memory and is not a literal 0.
  EXPECT_EQ(ldf32(kOut), -7.0f);
}

// 0x1000 is bit 12 and 0x2000 is bit 13 of the flags word. The gate is a single bit of the
// progress word: 0x2000 there forces both answers to 0, while every other bit set (~0x2000) leaves
// them alone.
TEST_F(ProbeQueriesTest, SurfaceBitsAreGatedByProgress) {
  struct Case {
    uint32_t flags, progress;
    uint8_t bit12, bit13;
  } cases[] = {
      {0, 0, 0, 0},
      {0x1000, 0, 1, 0},
      {0x2000, 0, 0, 1},
      {0x3000, 0, 1, 1},
      {0x3000, 0x2000, 0, 0},
      {0x3000, ~0x2000u, 1, 1},
      {~0x3000u, 0, 0, 0},
  };
  for (const Case& k : cases) {
    st32(kChar + CA::kInputFlags, k.flags);
    st32(guest_data::ProgressDerivedBits, k.progress);
    EXPECT_EQ(call_this(CharacterA_TestFlag1356Bit12Gated, kChar, 0u), 4);
    EXPECT_EQ(c.al(), k.bit12);
    EXPECT_EQ(call_this(CharacterA_TestFlag1356Bit13Gated, kChar, 0u), 4);
    EXPECT_EQ(c.al(), k.bit13);
  }
}

// 0x80000002 ^ 1 gives 0x80000003 and a second call restores it, so the neighbouring bit and the
// top bit survive. The arguments 5 and 6 must not influence the result.
TEST_F(ProbeQueriesTest, ToggleFlipsBitZeroOnly) {
  st32(kChar + ToggledObject::kFlags, 0x80000002u);
  EXPECT_EQ(call_this(Object_ToggleFlag1052Bit0, kChar, 5u, 6u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kChar + ToggledObject::kFlags), 0x80000003u);
  call_this(Object_ToggleFlag1052Bit0, kChar, 0u, 0u);
  EXPECT_EQ(ld32(kChar + ToggledObject::kFlags), 0x80000002u);
}

class StateGroupTest : public ProbeQueriesTest {
 protected:
  void SetUp() override {
    ProbeQueriesTest::SetUp();
    // The lambda reads latest_ at call time, so a test changes the reported state by assigning the
    // member, without installing the fake again.
    history_ = &fake(guest_addr::Character_GetStateHistory, "History").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = latest_; });
    // The jump tables hold absolute addresses, since the routine compares each entry with its own
    // entry address plus an offset.
    uint32_t entry = guest_addr::CharacterA_TestStateGroup;
    // Mode 0 labels: 0 true, 1 base. Mode 1 labels: 0 queued test, 1 true, 2 base.
    put_words(guest_data::CharacterA_TestStateGroup_Mode0JumpTable, {entry + 0x77, entry + 0x79});
    put_words(guest_data::CharacterA_TestStateGroup_Mode1JumpTable, {entry + 0x49, entry + 0x77, entry + 0x79});
    // Every state gets the "base" label first, and the single-state overrides have to come after
    // these two loops. Bytes are indexed by state minus the first state: state 25 in mode 0 is
    // byte 21.
    for (uint32_t s = 4; s <= 54; ++s) st8(guest_data::CharacterA_TestStateGroup_Mode0CaseIndex + s - 4, 1);
    for (uint32_t s = 33; s <= 54; ++s) st8(guest_data::CharacterA_TestStateGroup_Mode1CaseIndex + s - 33, 2);
    st8(guest_data::CharacterA_TestStateGroup_Mode0CaseIndex + 25 - 4, 0);   // 25 in group 0
    st8(guest_data::CharacterA_TestStateGroup_Mode0CaseIndex + 54 - 4, 0);   // 54 in group 0
    st8(guest_data::CharacterA_TestStateGroup_Mode1CaseIndex + 40 - 33, 1);  // 40 in group 1
    st8(guest_data::CharacterA_TestStateGroup_Mode1CaseIndex + 33 - 33, 0);  // 33: queued test
  }
  uint8_t group(uint32_t mode) {
    EXPECT_EQ(call_this(CharacterA_TestStateGroup, kChar, mode), 4);
    return c.al();
  }
  uint32_t latest_ = 0;
  FakeGuestFunction* history_;
};

TEST_F(StateGroupTest, GroupsFollowTheTitleTables) {
  struct Case {
    uint32_t latest, word2076, queued, mode;
    uint8_t want;
  } cases[] = {
      {25, 0, 0, 0, 1},   // in group 0
      {25, 0, 0, 2, 1},   // other modes: base, true for 25 with +2076 = 0
      {25, 3, 0, 2, 0},
      {25, 3, 0, 0, 1},   // the table answers, not the base
      {54, 0, 0, 0, 1},
      {5, 0, 0, 0, 0},    // label "base"
      {3, 0, 0, 0, 0},    // below the table
      {55, 0, 0, 0, 0},   // above the table
      {40, 0, 0, 1, 1},
      {41, 0, 0, 1, 0},
      {25, 0, 49, 1, 1},  // below 33 in mode 1: base
      {33, 0, 49, 1, 1},  // queued test
      {33, 0, 48, 1, 0},
      {3, 0, 0, 1, 0},
  };
  for (const Case& k : cases) {
    latest_ = k.latest;
    st32(kChar + S3::kStateMode, k.word2076);
    st32(kChar + CA::kQueuedState, k.queued);
    // Clears the record so that the counts and call(0) below belong to this row.
    clear_calls();
    EXPECT_EQ(group(k.mode), k.want) << k.latest << " mode " << k.mode;
    // Modes 0 and 1 read the history a second time before the range check, so even states 3 and 55
    // cost two reads. Other modes return after the first.
    uint32_t asks = (k.mode == 0 || k.mode == 1) ? 2u : 1u;
    EXPECT_EQ(history_->count(), asks);
    EXPECT_EQ(history_->call(0).args[0], 0u);
    EXPECT_EQ(history_->call(0).ecx, kChar);
  }
}

TEST_F(StateGroupTest, BaseAnswerOnATableLabel) {
  // The second history read decides the group; the first gives the base.
  int n = 0;
  // The first read of 25 makes the base 1, and the second read of 6 picks the "base" label, so the
  // answer is 1. Had 6 served for both reads, the base would have been 0.
  history_->does([&n](GuestContext& g, const FakeCall&) { g.g_eax = n++ == 0 ? 25u : 6u; });
  st32(kChar + S3::kStateMode, 0);
  EXPECT_EQ(group(0), 1);
}

}  // namespace probe_queries_test
