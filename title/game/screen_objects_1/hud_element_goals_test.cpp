/*
 * Runs the goal query and the count-up start against a hand-built element, element record, display
 * and goal table in guest memory. The fixture links these by address, and each test then picks the
 * query's branch by writing an element ID into the record at +28. Fields are written at literal
 * offsets, so the tests also pin the memory layout.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace hud_element_goals_test {

constexpr uint32_t kEl = 0x560000;
constexpr uint32_t kRecord = 0x561000;
constexpr uint32_t kDisplay = 0x562000;
constexpr uint32_t kGoals = 0x563000;
constexpr uint32_t kCounts = 0x564000;

class HudElementGoalsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameStateInGameScreen, kDisplay);
    st32(kEl + 768, kRecord);
    st32(kDisplay + 692, kGoals);
  }
  uint32_t query(uint32_t flag) {
    // The callee pops its single stack argument, hence the 4.
    EXPECT_EQ(call_this(HudElement_Query, kEl, flag), 4);
    return c.g_eax;
  }
};

TEST_F(HudElementGoalsTest, GoalIconsCompleteWhenEveryBitIsSet) {
  st32(kRecord + 28, 0x6100001E);
  struct Case {
    uint32_t goals, bits, want;
  };
  // Only bits below the goal count matter: 0xF with 3 goals still passes, while 0x2 with 1 goal
  // fails because bit 0 is clear. With 0 goals the loop never runs and the initial 1 stands.
  for (const Case& k : {Case{3, 0x7, 1}, Case{3, 0x5, 0}, Case{3, 0xF, 1}, Case{0, 0, 1}, Case{1, 0x2, 0}}) {
    st32(kDisplay + 696, k.goals);
    st32(kEl + 844, k.bits);
    EXPECT_EQ(query(0), k.want) << k.goals << " " << k.bits;
  }
  st32(kDisplay + 692, 0);  // no goal table
  st32(kEl + 844, 0xFFFFFFFFu);
  EXPECT_EQ(query(0), 0u);
}

TEST_F(HudElementGoalsTest, GoalListLastPositiveCount) {
  st32(kRecord + 28, 0x6100001D);
  st32(kEl + 896, kCounts);
  st32(kEl + 900, 3);
  // Goal 1 is a container goal (its present count counts).
  st32(kGoals + 24 + 16, 0x4);
  st16(kCounts + 4, 4);             // goal 0: 4 remaining
  st16(kCounts + 12 + 2, 2);        // goal 1: 2 contents present
  st16(kCounts + 12 + 4, 9);        // (its remaining count is not the one read)
  st16(kCounts + 24 + 4, 0xFFFF);   // goal 2: done
  EXPECT_EQ(query(0), 2u);  // goal 0: 4; goal 1: present 2; goal 2: done (-1)
  // With the flag set the counts are ignored and the last entry's address wins: index 2 x 12 bytes
  // = +24.
  EXPECT_EQ(query(1), kCounts + 24u);
  st32(kEl + 900, 0);
  EXPECT_EQ(query(1), 0u);
  // An ID that is neither goal icons nor goal list gives 0, even with entries present.
  st32(kRecord + 28, 0x61000015);
  st32(kEl + 900, 3);
  EXPECT_EQ(query(1), 0u);
}

TEST_F(HudElementGoalsTest, StartCountTakesTheBalance) {
  st32(guest_data::CurrencyBalance, 250);
  st32(guest_data::BaseRate, 60);
  put_floats(guest_data::Float_30B7E0, {0.75f});
  // The filler shows that the steps and the pending amount are 16-bit writes, since the
  // neighbouring halves must keep 0xAAAA.
  st32(kEl + 840, 0xAAAAAAAAu);
  st32(kEl + 856, 0xAAAAAAAAu);
  // The amount is cut to 16 bits, so 0x10028 is stored as 0x28.
  EXPECT_EQ(call_this(HudElement_StartCount, kEl, 0x10028u), 4);
  EXPECT_EQ(ld32(kEl + 844), 250u);
  EXPECT_EQ(ld16(kEl + 858), 0x28u);
  EXPECT_EQ(ld16(kEl + 840), 45u);  // 0.75 x 60
  EXPECT_EQ(ld16(kEl + 842), 0xAAAAu);
  EXPECT_EQ(ld16(kEl + 856), 0xAAAAu);
}

}  // namespace hud_element_goals_test
