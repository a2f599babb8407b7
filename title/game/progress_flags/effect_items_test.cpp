/*
 * Runs EffectNode644_UpdateItems on a node, description and item array laid out by hand in guest
 * memory, with a small vtable whose three slots lead to fakes. SetUp gives the node a time step of
 * 1 and an item step of 2, so expected values can be worked out by hand. Tests set the item count,
 * fill items with live_item() and call update(), which returns the live count. They then compare
 * memory and the calls the fakes recorded.
 */
#include "title/game/progress_flags/effect_items.h"

#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace effect_items_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kDesc = 0x510000;
constexpr uint32_t kItems = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlot10 = 0x700000;
constexpr uint32_t kSlot11 = 0x700100;
constexpr uint32_t kSlot12 = 0x700200;

class EffectItemsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatColourMax, 255.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(kNode, kVtable);
    // Slots are 4 bytes wide, so slots 10, 11 and 12 sit at 40, 44 and 48.
    st32(kVtable + 40, kSlot10);
    st32(kVtable + 44, kSlot11);
    st32(kVtable + 48, kSlot12);
    // Zeroing the first word of the item, its age rate, is how a per-item method kills it. With
    // kill_ left at 0 no item address matches.
    per_item_ = &fake(kSlot10, "slot 10").pops(4).does([this](GuestContext&, const FakeCall& k) {
      if (k.args[0] == kill_) st32(k.args[0], 0);
    });
    fake(kSlot11, "slot 11");
    post_ = &fake(kSlot12, "slot 12").pops(4);
    step_ = &fake(guest_addr::EffectInstance_ApplyKeysForMode, "ApplyKeysForMode").pops(8);
    // Rate 2 times the 0.5 set above gives a step of 1: time goes from 3 to 4 and the counter from
    // 10 to 11.
    stf32(kNode + 372, 2.0f);
    stf32(kNode + 364, 3.0f);
    stf32(kNode + 376, 10.0f);
    st32(kNode + 392, 1);
    stf32(kNode + 384, 2.0f);
    st32(kNode + 428, kItems);
    put_floats(kNode + 204, {0, -1, 0, 0});
    put_floats(kNode + 220, {0.5f, 0.5f, 0.5f, 1});
    put_floats(kNode + 284, {1, 1, 1, 0.5f});
  }
  uint32_t item(uint32_t i) { return kItems + 156 * i; }
  // Writes position (1, 1, 1, 1) and velocity (1, 2, 3, 4) in one run, since the two vectors are
  // adjacent. The rates of colour and of the two extra vectors are left to the test.
  void live_item(uint32_t i, float rate, float age) {
    stf32(item(i), rate);
    stf32(item(i) + 4, age);
    put_floats(item(i) + 16, {1, 1, 1, 1, 1, 2, 3, 4});
    put_floats(item(i) + 80, {10, 300, -5, 255.9f});
  }
  uint32_t update() {
    EXPECT_EQ(call_this(EffectNode644_UpdateItems, kNode, kDesc), 4);
    return c.g_eax;
  }
  FakeGuestFunction *per_item_, *post_, *step_;
  uint32_t kill_ = 0;
};

TEST_F(EffectItemsTest, ItemsMoveDampAgeAndRecolour) {
  st32(kNode + 432, 4);
  live_item(0, 10, 50);
  live_item(1, 10, 95);  // dies this update
  stf32(item(2), 0.0f);  // dead already
  live_item(3, 1, 0);    // killed by the per-item method
  kill_ = item(3);
  EXPECT_EQ(update(), 1u);
  // Position is 1 + velocity x 2, except the last, whose scale of 0.5 gives 1 + 0.5 x 8 = 5.
  // Velocity is halved in x, y and z, and y also loses 1.
  EXPECT_EQ(floats_at(item(0) + 16, 8), (std::vector<float>{3, 5, 7, 5, 0.5f, 0, 1.5f, 4}));
  // From the lowest byte up: 10, 300 cut to 255, -5 raised to 0, and 255.9 cut to 255.
  EXPECT_EQ(ld32(item(0) + 144), 0xFF00FF0Au);
  EXPECT_EQ(floats_at(item(0) + 80, 4), (std::vector<float>{10, 300, -5, 255.9f}));
  EXPECT_EQ(ldf32(item(0) + 4), 70.0f);
  // 95 + 10 x 2 = 115 passes the limit of 100, so the rate is cleared.
  EXPECT_EQ(ld32(item(1)), 0u);
  EXPECT_EQ(ld32(item(1) + 12), 0xFFFFFFFFu);
  // Items 0, 1 and 3 get the call: the one that expires in this update is included, the one
  // already dead is not.
  ASSERT_EQ(per_item_->count(), 3u);
  EXPECT_EQ(per_item_->call(1).args[0], item(1));
  EXPECT_EQ(step_->count(), 3u);
  EXPECT_EQ(step_->call(0).args[1], kDesc);
  // Just item 0 is left, because the count is taken after the per-item method has killed item 3.
  EXPECT_EQ(post_->call(0).args[0], 1u);
  EXPECT_EQ(ldf32(kNode + 364), 4.0f);
  EXPECT_EQ(ldf32(kNode + 376), 11.0f);
  EXPECT_EQ(ld8(kNode + 121) & 0x20, 0x20u);
}

// One update bit for bit: the node time step 1.5611 x 0.0412 stays on the x87 stack for the time
// and the counter; each move scale x (velocity x step), each damped velocity + acceleration and
// the age step stay on the stack for their sums. Worked out with exact fractions, each step
// rounded to 53 or 24 bits and the stores to float: time, counter, position, velocity, age.
TEST_F(EffectItemsTest, UpdateBitExact) {
  st32(kNode + 432, 1);
  stf32(guest_data::BaseOverFrameRate, 0.0412f);
  stf32(kNode + 372, 1.5611f);
  stf32(kNode + 384, 2.0532f);
  put_floats(kNode + 204, {-0.4729f, -0.3142f, -0.0424f, 0});
  put_floats(kNode + 220, {0.8424f, 0.834f, 0.8412f, 1});
  put_floats(kNode + 284, {1.9194f, 1.197f, 1.6618f, 0});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;
  };
  const Case cases[] = {
      {0x037F, {0x3E83F386u, 0x3E55D435u, 0x3F5746ABu, 0x3E3185F5u, 0x3F20E0A6u, 0x3E066B74u, 0x3EB10562u, 0x3D987567u,
                0x41B4152Du}},
      {0x007F, {0x3E83F386u, 0x3E55D436u, 0x3F5746AEu, 0x3E3185F8u, 0x3F20E0A6u, 0x3E066B72u, 0x3EB10561u, 0x3D987568u,
                0x41B4152Cu}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The update overwrites these inputs, so they are set again for each control word; otherwise
    // the second case would start from the first one's results.
    stf32(kNode + 364, 0.1934f);
    stf32(kNode + 376, 0.1445f);
    stf32(item(0), 4.5026f);
    stf32(item(0) + 4, 13.2656f);
    put_floats(item(0) + 16, {-1.9855f, -1.7714f, 0.1545f, 0, 0.7172f, 0.7913f, 0.1389f, 0});
    EXPECT_EQ(update(), 1u);
    std::vector<uint32_t> got{bits(ldf32(kNode + 364)), bits(ldf32(kNode + 376))};
    for (float f : floats_at(item(0) + 16, 3)) got.push_back(bits(f));
    for (float f : floats_at(item(0) + 32, 3)) got.push_back(bits(f));
    got.push_back(bits(ldf32(item(0) + 4)));
    // Bit patterns are compared, as most of the outputs differ between the two precisions by a few
    // units in the last place at most.
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

TEST_F(EffectItemsTest, RatesScaleWithTheItemStep) {
  st32(kNode + 432, 1);
  live_item(0, 1, 0);
  put_floats(item(0) + 48, {1, 1, 1, 1, 2, 2, 2, 2});
  put_floats(item(0) + 96, {1, 2, 3, 4, 0.5f, 0.5f, 0.5f, 0.5f, -1, -1, -1, -1});
  update();
  // The first vector takes the rates at 112 (1 + 0.5 x 2), the second those at 128 (2 - 1 x 2).
  EXPECT_EQ(floats_at(item(0) + 48, 8), (std::vector<float>{2, 2, 2, 2, 0, 0, 0, 0}));
  // The stored colour is advanced without limits, so 304 and 263.9 stay above 255.
  EXPECT_EQ(floats_at(item(0) + 80, 4), (std::vector<float>{12, 304, 1, 263.9f}));
}

TEST_F(EffectItemsTest, NoItemsStillCallsThePostMethod) {
  // Read as signed this is -1, so the loop is not entered, while the post-item method still
  // receives a count of 0.
  st32(kNode + 432, 0xFFFFFFFFu);
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(post_->call(0).args[0], 0u);
  EXPECT_EQ(step_->count(), 0u);
}

TEST_F(EffectItemsTest, TimeLimitAndDamping) {
  // Time 99.5 + 2 x 0.5 passes 100: restarts at 0, the damping left as it was.
  stf32(kNode + 364, 99.5f);
  put_floats(kDesc + 132, {0.5f, 0.5f, 0.5f});
  update();
  EXPECT_EQ(ldf32(kNode + 364), 0.0f);
  EXPECT_EQ(floats_at(kNode + 220, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
  // With bit 0 of the description's flags the time runs on; damping = base ^ (1 / t).
  stf32(kNode + 364, 99.5f);
  st8(kDesc + 48, 1);
  update();
  EXPECT_EQ(ldf32(kNode + 364), 100.5f);
  // The update just above ran with a non-zero time and changed the damping, so it is put back
  // before the next check.
  put_floats(kNode + 220, {0.5f, 0.5f, 0.5f, 1});
  stf32(kNode + 364, 3.0f);  // t = 4: e = 0.25
  put_floats(kDesc + 132, {0.0625f, 0.0f, 1.0f});
  update();
  // 0.0625 ^ 0.25 = 0.5, with a tolerance because it goes through the power routine.
  EXPECT_NEAR(ldf32(kNode + 220), 0.5f, 1e-6f);
  EXPECT_EQ(ldf32(kNode + 224), 0.5f);  // a base of Z leaves it
  EXPECT_EQ(ldf32(kNode + 228), 1.0f);
  // Counting down.
  st32(kNode + 392, 0);
  stf32(kNode + 376, 10.0f);
  update();
  EXPECT_EQ(ldf32(kNode + 376), 9.0f);
}

}  // namespace effect_items_test
