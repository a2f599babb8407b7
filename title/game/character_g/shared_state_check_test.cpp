/*
 * Checks the state-5 trigger, the clearing of the selection record and the look-up of the selected
 * object, with the called routines replaced by fakes. The trigger runs from a table of heights,
 * values and limits, while the other two tests work on a record of plain words whose contents are
 * compared afterwards.
 */
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_core.h"

namespace shared_state_check_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kSlots = 0x530000;

class SharedStateCheckTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The trigger follows the character's +4 to the scene object and that object's +328 to the
    // record whose +336 it compares.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    stf32(guest_data::FloatThree, 3.0f);
  }
};

struct TriggerCase { float height; int32_t value; int32_t limit; bool fires; };
const TriggerCase kTriggerCases[] = {
    {2.9f, 100, 0, false},                                        // too low
    {3.0f, 11, 10, true},                                         // at the threshold
    {3.0f, 10, 10, false},                                        // equal to the limit
    {std::numeric_limits<float>::quiet_NaN(), 1, 0, true},        // NaN passes the height test
    {5.0f, 0, -1, true},                                          // negative limit
    {5.0f, -5, -4, false},                                        // signed compare
};

TEST_F(SharedStateCheckTest, State5TriggerTable) {
  for (const TriggerCase& k : kTriggerCases) {
    clear_calls();
    // The state setter removes its own three argument words, 12 bytes.
    auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    stf32(kChar + 1848, k.height);
    st32(kRecord + 336, static_cast<uint32_t>(k.value));
    // Leaves old bits in EAX, since the method sets only AL; AL starts at 0, so a 1 must come from
    // the method.
    c.g_eax = 0xABCDEF00u;
    EXPECT_EQ(call_this(Character_CheckState5Trigger, kChar, static_cast<uint32_t>(k.limit)), 4);
    EXPECT_EQ(c.al(), k.fires ? 1 : 0) << k.height << " " << k.value;
    ASSERT_EQ(set.calls().size(), k.fires ? 1u : 0u);
    if (k.fires) {
      EXPECT_EQ(set.calls()[0].ecx, kChar);
      EXPECT_EQ(set.calls()[0].args[0], 5u);
      EXPECT_EQ(set.calls()[0].args[1], 0u);
      EXPECT_EQ(set.calls()[0].args[2], 0u);
    }
  }
}

TEST_F(SharedStateCheckTest, ClearZeroesOnlyTheIds) {
  for (uint32_t i = 0; i < 16; ++i) st32(kSlots + 4 * i, 0x1000 + i);
  EXPECT_EQ(call_this(SlotRecord_Clear, kSlots), 0);
  EXPECT_EQ(c.g_eax, 0u);
  for (uint32_t i = 0; i < 16; ++i) {
    // Words 2, 5, 8 and 11 are the candidates' IDs, 12 bytes apart from +8; word 14, at +56, is
    // the selection. The others must keep their filler.
    bool id = i == 2 || i == 5 || i == 8 || i == 11 || i == 14;
    EXPECT_EQ(ld32(kSlots + 4 * i), id ? 0u : 0x1000 + i) << i;
  }
}

TEST_F(SharedStateCheckTest, LookupFindsTheSelectedIdInCategoryZero) {
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0x777);
  st32(kSlots + 56, 42);
  EXPECT_EQ(call_this(LookupRegistryObjectByField56, kSlots), 0);
  EXPECT_EQ(c.g_eax, 0x777u);
  ASSERT_EQ(find.calls().size(), 1u);
  EXPECT_EQ(find.calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(find.calls()[0].args[0], 42u);
  EXPECT_EQ(find.calls()[0].args[1], 0u);
}

}  // namespace shared_state_check_test
