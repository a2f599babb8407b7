/*
 * Drives ShopSlot_Animate against hand-built guest memory: a slot, its item record and the element
 * it animates. SetUp loads the float constants and the jump table and fakes the purchase check and
 * the vector setter; animate() then stores a spin speed in the slot and makes one call. The tests
 * read back the element's colour at +76, its vector at +216, the slot's speed at +24 and the first
 * word of the progress record. The constants are sums of a few powers of two, so most results can
 * be compared exactly.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"

namespace shop_slot_animate_test {

constexpr uint32_t kSlot = 0x5C0000;
constexpr uint32_t kRecord = 0x5C1000;
constexpr uint32_t kElement = 0x5C2000;

class ShopSlotAnimateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // As an x87 control word this masks the exceptions and selects 24-bit precision with rounding
    // to nearest, so the arithmetic matches plain float expectations.
    c.g_fpu_cw = 0x007F;
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2FABC0, 0.25f);
    stf32(guest_data::FloatSixTenths, 0.5f);
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::WindClothMeshWindY, 0.25f);   // spin-up step
    stf32(guest_data::Float_2F0AA4, 1.0f);          // speed limit
    stf32(guest_data::Float_33605C, 0.125f);        // spin-down step
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::BaseOverFrameRate, 2.0f);
    // A full turn is 6.0 in these tests, which makes the wrap at the end of a turn exact: 6.25
    // comes back as 0.25.
    stf32(guest_data::FloatTwoPi, 6.0f);
    st32(kSlot, kRecord);
    st32(kSlot + 32, kElement);
    st32(kRecord + 8, 0x28000001);
    put_floats(kElement + 76, {1.0f, 0.0f, 0.5f, 0.75f});
    put_floats(kElement + 216, {7.0f, 1.0f, 8.0f, 9.0f});
    // Starts at 1 so that a test can tell whether the call cleared it: a selected slot does, an
    // unselected one at rest does not.
    st8(kElement + 126, 1);
    check_ = &fake(guest_addr::ShopSlot_CheckPurchase, "Check").pops(4).returns(0);
    // The fake copies the four floats into written_ but leaves the element alone. A change at +216
    // therefore means a direct write, and a change in written_ means the setter was used.
    set_ = &fake(guest_addr::SceneObject_SetVector216, "SetVector").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { written_ = floats_at(k.args[0], 4); });
    const uint32_t base = guest_addr::ShopSlot_Animate;
    // d = 0..6: bodies 1, 4, 2, 8 lie at +0x100..+0x130; +0x180 is the join.
    const uint32_t targets[7] = {base + 0x110, base + 0x180, base + 0x100, base + 0x130,
                                 base + 0x180, base + 0x120, base + 0x180};
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::ShopSlot_Animate_JumpTable + 4 * i, targets[i]);
  }
  // Passes the selection with all upper bits set, so the tests only pass if the callee looks at
  // the low byte alone. The result is the number of argument bytes popped, 16 for the four stack
  // arguments.
  int animate(bool selected, float spin) {
    stf32(kSlot + 24, spin);
    return call_this(ShopSlot_Animate, kSlot, selected ? 0xFFFFFF01u : 0xFFFFFF00u, 3u, 0.5f, 0.25f);
  }
  FakeGuestFunction* check_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
  std::vector<float> written_;
};

TEST_F(ShopSlotAnimateTest, NothingWithoutElement) {
  st32(kSlot + 32, 0);
  EXPECT_EQ(animate(true, 0.0f), 16);
  // The empty log shows that a missing element ends the call before even the purchase check.
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ShopSlotAnimateTest, ColourEasesTowardsItsTarget) {
  // f = 0.5: each channel moves half way.
  animate(false, 0.0f);
  EXPECT_EQ(check_->call(0).ecx, kSlot);
  // Animate asks the check without the quantity flag, so the colour answers whether one unit can
  // be bought.
  EXPECT_EQ(check_->call(0).args[0], 0u);
  // The allowed target is 1.0 in every channel: 0.0 goes to 0.5, 0.5 to 0.75 and 0.75 to 0.875.
  EXPECT_EQ(floats_at(kElement + 76, 4), (std::vector<float>{1.0f, 0.5f, 0.75f, 0.875f}));
  check_->returns(3);  // refused: (0.25, 0.5, 0.25, 1.0)
  put_floats(kElement + 76, {1.0f, 0.0f, 0.5f, 0.75f});
  animate(false, 0.0f);
  EXPECT_EQ(floats_at(kElement + 76, 4), (std::vector<float>{0.625f, 0.25f, 0.375f, 0.875f}));
}

TEST_F(ShopSlotAnimateTest, UnselectedAtRestIsLeftAlone) {
  EXPECT_EQ(animate(false, 0.0f), 16);
  EXPECT_EQ(set_->calls().size(), 0u);
  EXPECT_EQ(ld8(kElement + 126), 1u);
  EXPECT_EQ(ldf32(kElement + 220), 1.0f);
  EXPECT_EQ(ld32(guest_data::GameProgressRecord), 0u);
}

TEST_F(ShopSlotAnimateTest, UnselectedSpinsDown) {
  // 0.5 - 0.125 = 0.375; angle 1 + 0.375 x 2 = 1.75, through the setter.
  EXPECT_EQ(animate(false, 0.5f), 16);
  EXPECT_EQ(ldf32(kSlot + 24), 0.375f);
  ASSERT_EQ(set_->calls().size(), 1u);
  EXPECT_EQ(set_->call(0).ecx, kElement);
  // Call sites are told apart by return address, the routine's entry plus the site number; the
  // setter is site 2.
  EXPECT_EQ(set_->call(0).ret, guest_addr::ShopSlot_Animate + 2);
  EXPECT_EQ(written_, (std::vector<float>{7.0f, 1.75f, 8.0f, 9.0f}));
  EXPECT_EQ(ldf32(kElement + 220), 1.0f);  // the fake wrote nothing
  // Below zero the speed stops at 0 and the angle is written unchanged.
  animate(false, 0.0625f);
  // 0.0625 - 0.125 would be negative, so the speed is held at 0 and the angle gains 0 x 2.
  EXPECT_EQ(ldf32(kSlot + 24), 0.0f);
  EXPECT_EQ(written_, (std::vector<float>{7.0f, 1.0f, 8.0f, 9.0f}));
}

TEST_F(ShopSlotAnimateTest, SelectedSpinsUpAndWrapsOnce) {
  // Speed 0 starts on the same frame: 0.25, angle 1 + 0.5.
  animate(true, 0.0f);
  EXPECT_EQ(ldf32(kSlot + 24), 0.25f);
  EXPECT_EQ(floats_at(kElement + 216, 4), (std::vector<float>{7.0f, 1.5f, 8.0f, 9.0f}));
  EXPECT_EQ(ld8(kElement + 126), 0u);
  // A selected slot writes its angle into the element directly; only the spin-down path goes
  // through the setter.
  EXPECT_EQ(set_->calls().size(), 0u);
  // Above the limit the speed becomes 0.05.
  animate(true, 0.875f);
  // 0.875 + 0.25 = 1.125 passes the limit of 1.0. The word is compared by its bits because 0.05
  // has no exact binary form.
  EXPECT_EQ(ld32(kSlot + 24), 0x3D4CCCCDu);
  // Exactly the full turn is kept; above it one turn comes off.
  stf32(kElement + 220, 5.5f);
  animate(true, 0.0f);  // 5.5 + 0.5 = 6.0
  EXPECT_EQ(ldf32(kElement + 220), 6.0f);
  stf32(kElement + 220, 5.75f);
  animate(true, 0.0f);  // 6.25 - 6
  EXPECT_EQ(ldf32(kElement + 220), 0.25f);
}

TEST_F(ShopSlotAnimateTest, SelectedSpecialItemsSetTheSelector) {
  // d, the word after.
  struct Case { uint32_t d; uint32_t want; } cases[] = {
      {0, 4}, {1, 0x77}, {2, 1}, {3, 8}, {4, 0x77}, {5, 2}, {6, 0x77}, {7, 0x77}, {0xFFFFFFFFu, 0x77}};
  // The values 7 and 0xFFFFFFFF lie just past either end of the seven-entry table, so both bounds
  // of the range are tried.
  for (const auto& k : cases) {
    st32(guest_data::GameProgressRecord, 0x77);
    // For d = 0xFFFFFFFF the sum wraps to 0x280000B5, one below the first special ID.
    st32(kRecord + 8, 0x280000B6 + k.d);
    animate(true, 0.0f);
    EXPECT_EQ(ld32(guest_data::GameProgressRecord), k.want) << k.d;
  }
  // Not for an unselected slot, nor with a refusal code of 6 or more.
  st32(kRecord + 8, 0x280000B6 + 2);
  st32(guest_data::GameProgressRecord, 0x77);
  animate(false, 0.5f);
  EXPECT_EQ(ld32(guest_data::GameProgressRecord), 0x77u);
  check_->returns(6);
  animate(true, 0.0f);
  EXPECT_EQ(ld32(guest_data::GameProgressRecord), 0x77u);
  // 5 is the highest code that still lets the selector be written, the other side of the bound
  // tried with 6.
  check_->returns(5);
  animate(true, 0.0f);
  EXPECT_EQ(ld32(guest_data::GameProgressRecord), 1u);
  check_->returns(0xFFFFFFFFu);  // signed: -1 is below 6
  st32(guest_data::GameProgressRecord, 0x77);
  animate(true, 0.0f);
  EXPECT_EQ(ld32(guest_data::GameProgressRecord), 1u);
}

}  // namespace shop_slot_animate_test
