/*
 * Drives GroupSpawner_Setup and GroupSpawner_CountLiveMembers against a hand-built record and
 * group chain in guest memory. The fixture links the record to an object that has a scene object,
 * and gives the shared constants and the clock known values. The set-up tests that get past the
 * guard need Random_Float and the model creation faked first, since the set-up calls both. Raw
 * offsets are used in place of the named fields, so a changed layout constant shows up as a
 * failure.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"

namespace group_spawner_setup_test {

using namespace object_interface_support;

constexpr uint32_t kRecord = 0x540000;

class GroupSpawnerSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    st32(kObj + 16, kRecord);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::GameClock, 17.5f);
    // The five words at +52 to +68 get 11 to 15, all different, so a copy into the wrong field
    // would show.
    for (uint32_t i = 0; i < 5; ++i) st32(kRecord + 52 + 4 * i, 11 + i);
    stf32(kRecord + 72, 2.5f);
    stf32(kRecord + 76, 1.5f);
  }
};

TEST_F(GroupSpawnerSetupTest, ReadsTheRecord) {
  auto& rnd = fake(guest_addr::Random_Float, "Rand").returns_st0(0.375);
  auto& model = fake(guest_addr::Object_CreateModelFromMember16, "Model").returns(0x5F0000);
  // Non-zero leftovers here and in the state word prove that the set-up clears both.
  st32(kObj + 1044, 9);
  st32(kObj + 956, 7);
  EXPECT_EQ(call_this(GroupSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1020), 11u);
  EXPECT_EQ(ld32(kObj + 1024), 12u);
  EXPECT_EQ(ld32(kObj + 1028), 13u);
  EXPECT_EQ(ld32(kObj + 1032), 14u);
  EXPECT_EQ(ld32(kObj + 1036), 15u);
  EXPECT_EQ(ld32(kObj + 1040), 15u);
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  EXPECT_EQ(ldf32(kObj + 1056), 2.5f);
  EXPECT_EQ(ldf32(kObj + 1060), 1.5f);
  // The timer's 1.5 is the random 0.375 times 4.0; it merely equals the record's delay, checked
  // just above.
  EXPECT_EQ(ldf32(kObj + 1048), 1.5f);
  EXPECT_EQ(ldf32(kObj + 1052), 17.5f);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  ASSERT_EQ(model.calls().size(), 1u);
  EXPECT_EQ(model.call(0).ecx, kObj);
}

TEST_F(GroupSpawnerSetupTest, DefaultsOfIntervalAndDelay) {
  fake(guest_addr::Random_Float, "Rand").returns_st0(0.0);
  fake(guest_addr::Object_CreateModelFromMember16, "Model").returns(0);
  const float intervals[] = {0.0f, -1.0f};
  for (float interval : intervals) {
    stf32(kRecord + 72, interval);
    stf32(kRecord + 76, -2.0f);
    // The stale 8.0 must end as 0, which shows that a negative record delay resets the field
    // rather than leaving it untouched.
    stf32(kObj + 1060, 8.0f);
    EXPECT_EQ(call_this(GroupSpawner_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kObj + 1056), 3.0f);
    EXPECT_EQ(ldf32(kObj + 1060), 0.0f);
  }
}

TEST_F(GroupSpawnerSetupTest, WithoutSceneOrRecord) {
  auto& model = fake(guest_addr::Object_CreateModelFromMember16, "Model");
  st32(kObj + 16, 0);
  // The marker 99 must survive both refusals, first without a record, then with the record back
  // but no scene object.
  st32(kObj + 1020, 99);
  EXPECT_EQ(call_this(GroupSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObj + 16, kRecord);
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(GroupSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1020), 99u);
  EXPECT_TRUE(model.calls().empty());
}

TEST_F(GroupSpawnerSetupTest, CountsLiveMembers) {
  EXPECT_EQ(call_this(GroupSpawner_CountLiveMembers, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Nodes: member A, an empty node, member B (leaving), member C.
  constexpr uint32_t kNodes = 0x550000, kA = 0x560000, kB = 0x561000, kC = 0x562000;
  // Nodes lie 16 bytes apart, with the next pointer at +4 and the owner at +8.
  const uint32_t payloads[] = {kA, 0, kB, kC};
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t node = kNodes + 16 * i;
    st32(node + 8, payloads[i]);
    st32(node + 4, i < 3 ? node + 16 : 0);
  }
  st32(kObj + 888, kNodes);
  // State 0x02 has bit 0 clear, so A still counts. With C that makes 2, as the empty node and B
  // drop out.
  st8(kA + 956, 0x02);
  st8(kB + 956, 0x01);
  st8(kC + 956, 0x00);
  EXPECT_EQ(call_this(GroupSpawner_CountLiveMembers, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
}

}  // namespace group_spawner_setup_test
