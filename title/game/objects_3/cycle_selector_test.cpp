/*
 * Runs the angle stepping, the setup and the update in simulated guest memory, where an object,
 * its scene and its vtable sit at fixed addresses and engine functions are replaced by fakes. The
 * fixture seeds the float constants and a working angle difference, so the stepping can be checked
 * alone. The setup and update tests write object fields by raw offset, make the call and read the
 * fields back. Both call their function twice, because the second call starts from a different
 * condition: a scene now present, or a heading already at its target.
 */
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace cycle_selector_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x530000;

class CycleSelectorTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_3026CC, 0.0f);
    stf32(guest_data::FloatTwoPi, 6.2831855f);
    // AngleDifference(x, y): y - x brought within half a turn.
    fake(guest_addr::AngleDifference, "AngleDifference").does([](GuestContext& g, const FakeCall& k) {
      double d = static_cast<double>(std::bit_cast<float>(k.args[1])) - std::bit_cast<float>(k.args[0]);
      // From 0.01 to 6.27 the raw difference is 6.26, more than pi, so it becomes about -0.023 and
      // the short way leads down through zero.
      if (d > std::numbers::pi) d -= 2 * std::numbers::pi;
      if (d < -std::numbers::pi) d += 2 * std::numbers::pi;
      g.fpush(d);
    });
    st32(kObj, kVtable);
    st32(kVtable + 4 * 37, 0x600000);
    fake(0x600000, "Slot37").pops(8);
  }
  // The 12 is the three 4-byte arguments the callee removes. The result comes back on the x87
  // stack and has to be popped there.
  float step(float current, float target, float s) {
    EXPECT_EQ(call_std(StepAngleTowards, current, target, s), 12);
    return static_cast<float>(c.fpop());
  }
};

TEST_F(CycleSelectorTest, StepAngleTowardsStopsOnTheTarget) {
  EXPECT_FLOAT_EQ(step(1.0f, 2.0f, 0.02f), 1.02f);
  // Only 0.01 is left, less than the 0.02 step, so the target itself is returned and not 2.01.
  EXPECT_FLOAT_EQ(step(1.99f, 2.0f, 0.02f), 2.0f);
  EXPECT_FLOAT_EQ(step(2.0f, 1.0f, 0.02f), 1.98f);
  // The short way is down: 0.01 - 0.02 is below zero, so a full turn is added to give about
  // 6.2732.
  EXPECT_NEAR(step(0.01f, 6.27f, 0.02f), 0.01f - 0.02f + 6.2831855f, 1e-5);
  EXPECT_FLOAT_EQ(step(6.273185f, 6.27f, 0.02f), 6.27f);
  EXPECT_NEAR(step(6.27f, 0.1f, 0.02f), 6.29f - 6.2831855f, 1e-5);  // up across the turn
}

TEST_F(CycleSelectorTest, SetupTakesTheHeadingAndAttachesTheParts) {
  put_floats(guest_data::CycleSelectorAngles, {0.0f, 1.25f, 2.5f});
  st32(kObj + 1056, 1);
  // No scene object is set yet, but the heading is still taken: index 1 at +1056 picks 1.25, which
  // goes to both +1044 and +1048.
  call_this(CycleSelectorObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kObj + 1044, 2), (std::vector<float>{1.25f, 1.25f}));
  st32(kObj + 4, kScene);
  put_words(guest_data::CycleSelectorPartIds, {0x11, 0x12, 0x13, 0x14, 0x15});
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x560000);
  auto& item = fake(guest_addr::CreateItemForTypedRecord, "CreateItem").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[1] == 0x13 ? 0 : 0x570000 + 0x1000 * (k.args[1] - 0x11);
  });
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  // A marker in the third part slot (1020 + 4 * 2), whose ID 0x13 makes the fake return null.
  st32(kObj + 1028, 0xDEAD);
  call_this(CycleSelectorObject_Setup, kObj);
  EXPECT_EQ(find.call(0).args[0], 0x010000A2u);
  EXPECT_EQ(item.calls().size(), 5u);
  EXPECT_EQ(attach.calls().size(), 4u);
  EXPECT_EQ(ld8(kScene + 128), 4u);
  EXPECT_EQ(ld32(kObj + 1020), 0x570000u);
  EXPECT_EQ(ld32(kObj + 1028), 0xDEADu);  // the part not made leaves its slot
  EXPECT_EQ(ld32(kObj + 1036), 0x574000u);
  EXPECT_EQ(ld8(0x571000 + 128), 4u);
  EXPECT_EQ(ld8(0x571000 + 124), 0x13u);
}

TEST_F(CycleSelectorTest, UpdateEasesTheHeadingAndSpinsFourParts) {
  // With 0.5 here, +1040 is expected to go from 1.5 to 2.0.
  stf32(guest_data::FloatHundredth, 0.5f);
  stf32(guest_data::Float_302A9C, 6.0f);
  put_floats(guest_data::CycleSelectorPartDivisors, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(guest_data::CycleSelectorAngles, {0.0f, 1.0f});
  st32(kObj + 1056, 1);
  stf32(kObj + 1044, 0.99f);
  stf32(kObj + 1040, 1.5f);
  st32(kObj + 4, kScene);
  constexpr uint32_t kData = 0x580000, kDataScene = 0x581000;
  st32(kData + 4, kDataScene);
  fake(guest_addr::RegisteredObject_GetResourceData, "GetData").pops(8).returns(kData);
  for (uint32_t k = 0; k < 5; ++k) st32(kObj + 1020 + 4 * k, 0x590000 + 0x1000 * k);
  put_floats(0x590000 + 216, {9.0f, 9.0f, 9.0f, 9.0f});
  call_this(CycleSelectorObject_Update, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1040), 2.0f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1048), 1.0f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1044), 1.0f);  // 0.01 short: reaches the target
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 1.0f);
  EXPECT_FLOAT_EQ(ldf32(kDataScene + 220), 1.0f);
  EXPECT_EQ(floats_at(0x590000 + 216, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));  // part 0 never turns
  for (uint32_t k = 1; k < 5; ++k) {
    uint32_t part = 0x590000 + 0x1000 * k;
    // Part k goes with divisor k - 1 of the table, so with +1040 at 2.0 the four parts get 12, 6,
    // 4 and 3.
    EXPECT_FLOAT_EQ(ldf32(part + 220), 2.0f * (6.0f / static_cast<float>(k)));
    EXPECT_EQ(ld32(part + 216), 0u);
  }
  // Drops the first update's calls, so the loop below looks at the second update alone.
  clear_calls();
  call_this(CycleSelectorObject_Update, kObj);  // at the target: no step
  for (const std::string& n : call_log()) EXPECT_NE(n, "AngleDifference");
}

}  // namespace cycle_selector_test
