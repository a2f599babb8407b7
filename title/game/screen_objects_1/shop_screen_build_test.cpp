/*
 * Drives ShopSlot_Init and ShopScreen_Build against guest memory, with the routines they call
 * replaced by fakes. The first fixture supplies the ring constants, an attach that hands out scene
 * objects and a purchase check that allows the item. The flow fixture adds the table, resource and
 * allocation fakes that the whole build needs. Results are read back at raw byte offsets, so the
 * tests pin the memory layout as well as the values.
 */
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace shop_screen_build_test {

constexpr uint32_t kShop = 0x5B0000;
constexpr uint32_t kSlots = 0x5B1000;
constexpr uint32_t kItems = 0x5B2000;
constexpr uint32_t kHost = 0x5B3000;
constexpr uint32_t kElements = 0x5B4000;  // one 0x400-byte scene object per attach
constexpr float kTurn = 6.2831855f;
constexpr float kRadius = 100.0f;

// Shared ground for both routines: a test changes the attach or check fake through the pointers
// kept here.
class ShopScreenBuildTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatTwoPi, kTurn);
    stf32(guest_data::Float_2F1A40, kRadius);
    // Each attach yields the next element, 0x400 bytes further on, so slots never share one and a
    // test can work out which address a given call returned. It pops 8 bytes for its two
    // arguments.
    attach_ = &fake(guest_addr::ScreenObject_AttachByKey, "Attach").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = kElements + 0x400 * attached_++; });
    // Zero means the item can be bought; tests for a refusal override it.
    check_ = &fake(guest_addr::ShopSlot_CheckPurchase, "Check").pops(4).returns(0);
  }
  int attached_ = 0;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* check_ = nullptr;
};

TEST_F(ShopScreenBuildTest, InitPlacesTheElementOnTheRing) {
  const uint32_t slot = kSlots;
  const uint32_t rec = kItems;
  // The record has the element id at 0, the package key at 4 and the 16-bit stock at 20.
  st32(rec, 0x61000111);
  st32(rec + 4, 0x01000077);
  st16(rec + 20, 0xFFFF);
  const uint32_t e = kElements;
  // Bits set beforehand show that the flag bytes are or-ed and not overwritten: 0x81 must become
  // 0x85 and 0x40 must become 0x41. The byte at 126 starts at 1 so that its clearing can be seen.
  st8(e + 100, 0x81);
  st8(e + 124, 0x40);
  st8(e + 126, 1);
  stf32(e + 76, 0.5f);
  // The returned 24 is the number of argument bytes popped, six words.
  EXPECT_EQ(call_this(ShopSlot_Init, slot, kShop, rec, 0u, 8u, 0.7f, 4u), 24);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(attach_->call(0).ecx, kShop);
  EXPECT_EQ(attach_->call(0).args[0], 0x01000077u);
  EXPECT_EQ(attach_->call(0).args[1], 0x61000111u);
  EXPECT_EQ(check_->call(0).ecx, slot);
  EXPECT_EQ(check_->call(0).args[0], 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Check"}));
  EXPECT_EQ(ld32(slot), rec);
  EXPECT_EQ(ld32(slot + 8), 0xFFFFFFFFu);  // sign-extended
  EXPECT_EQ(ld32(slot + 12), 4u);
  EXPECT_EQ(ld32(slot + 16), 0u);
  EXPECT_EQ(ld32(slot + 20), 8u);
  EXPECT_EQ(ld32(slot + 28), kShop);
  EXPECT_EQ(ld32(slot + 32), e);
  // Slot 0 at angle 0: x = -(r sin 0), z = -r.
  EXPECT_EQ(ld32(e + 200), 0u);  // a = -0: -(r x sin -0) = +0
  EXPECT_EQ(ldf32(e + 204), 0.0f);
  EXPECT_EQ(ldf32(e + 208), -kRadius);
  EXPECT_EQ(ldf32(e + 212), 0.0f);
  EXPECT_EQ(ld8(e + 100), 0x85u);
  EXPECT_EQ(ld8(e + 124), 0x41u);
  EXPECT_EQ(ld8(e + 126), 0u);
  EXPECT_EQ(ldf32(e + 76), 0.5f);  // buyable: colour untouched
}

TEST_F(ShopScreenBuildTest, InitAngleAndRefusedColour) {
  // Slot 2 of 8: a = -(turn x 2 / 8), a quarter turn back.
  st16(kItems + 20, 3);
  // Any non-zero code refuses the item; 2 stands for one of them here.
  check_->returns(2);
  // The precision bits of this control word are 00, so x87 arithmetic rounds to 24 bits.
  c.g_fpu_cw = 0x007F;
  call_this(ShopSlot_Init, kSlots, kShop, kItems, 2u, 8u, 0.0f, 0u);
  const uint32_t e = kElements;
  float a = -static_cast<float>(static_cast<double>(kTurn) * 2 / 8);
  EXPECT_NEAR(a, -std::numbers::pi_v<float> / 2, 1e-6f);
  EXPECT_EQ(ldf32(e + 200), -static_cast<float>(kRadius * std::sin(static_cast<double>(a))));
  // x = -(100 x sin(-pi/2)) = 100. The tolerance is needed because the float angle is not exactly
  // a quarter turn.
  EXPECT_NEAR(ldf32(e + 200), 100.0f, 1e-4f);
  EXPECT_NEAR(ldf32(e + 208), 0.0f, 1e-4f);
  EXPECT_EQ(ld32(kSlots + 8), 3u);
  // Compared as raw bits, since the refused colour is stored as bit patterns.
  EXPECT_EQ(ld32(e + 76), 0x3E19999Au);
  EXPECT_EQ(ld32(e + 80), 0x3F19999Au);
  EXPECT_EQ(ld32(e + 84), 0x3E19999Au);
  EXPECT_EQ(ld32(e + 88), 0x3F800000u);
}

// Slot 3 of 27: a = -(turn x 3 / 27) at the control word's precision, stored as a float, then
// x = -(100 x sin a) and z = -(100 x cos a). Expected bits worked out apart with exact fractions
// (the sine and cosine of the C library on the float angle).
TEST_F(ShopScreenBuildTest, InitAngleAtBothPrecisions) {
  // 0x037F selects 64-bit precision and 0x007F 24-bit. The angle is about -0.698, giving x near
  // 64.28 and z near -76.60. The two settings change only the last bit of z, while x comes out the
  // same.
  const struct {
    uint16_t cw;
    uint32_t z;
  } cases[] = {{0x037F, 0xC2993579}, {0x007F, 0xC299357A}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // Has to be taken before the call, because the attach fake moves attached_ on.
    const uint32_t e = kElements + 0x400 * attached_;  // each call attaches a new element
    call_this(ShopSlot_Init, kSlots, kShop, kItems, 3u, 27u, 0.0f, 0u);
    EXPECT_EQ(ld32(e + 200), 0x42808EBAu);
    EXPECT_EQ(ld32(e + 208), k.z);
  }
}

// Covers both early exits in turn: a null record first, then an attach that returns nothing.
TEST_F(ShopScreenBuildTest, InitFailures) {
  // A marker in the index field; it must survive both failures.
  st32(kSlots + 16, 0x77);
  // With no record the attach is never reached, yet owner and flags are already stored.
  EXPECT_EQ(call_this(ShopSlot_Init, kSlots, kShop, 0u, 1u, 2u, 0.0f, 5u), 24);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kSlots + 28), kShop);
  EXPECT_EQ(ld32(kSlots + 12), 5u);
  EXPECT_EQ(attach_->calls().size(), 0u);
  // Now the attach is reached and fails, so the slot gets a null element and the purchase check is
  // not run.
  attach_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(call_this(ShopSlot_Init, kSlots, kShop, kItems, 1u, 2u, 0.0f, 5u), 24);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kSlots + 32), 0u);
  EXPECT_EQ(ld32(kSlots + 16), 0x77u);
  EXPECT_EQ(ld32(kSlots), 0u);
  EXPECT_EQ(check_->calls().size(), 0u);
}

// Adds a table of four 32-byte records, of which two are offered, for running the whole build.
class ShopScreenBuildFlowTest : public ShopScreenBuildTest {
 protected:
  void SetUp() override {
    ShopScreenBuildTest::SetUp();
    rect_ = &fake(guest_addr::ScreenObject_GetRect192, "Rect").pops(4);
    bind_ = &fake(guest_addr::PackageEntryRef_BindByKey, "Bind").pops(8).returns(0x5BF000);
    item_ = &fake(guest_addr::PackageEntryRef_GetItem, "Item").pops(4).returns(kItems);
    fake(guest_addr::PackageEntryRef_GetItemWord, "Count").pops(4).returns(4);
    // Items 1 and 3 are offered.
    fake(guest_addr::ShopItem_IsOffered, "Offered").pops(4).does([](GuestContext& g, const FakeCall& k) {
      // Record 1 lies 32 bytes in, so 32 / 32 % 2 = 1 and it is offered; record 2 gives 0 and is
      // not.
      g.g_eax = ((k.args[0] - kItems) / 32) % 2;
    });
    res_ = &fake(guest_addr::ScreenObject_CreateResource, "Resource").returns(1);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kSlots);
    for (uint32_t i = 0; i < 4; ++i) st32(kItems + 32 * i, 0x61000100 + i);
    // Fills the 88 bytes of two slots with a pattern, so words that the build leaves alone can be
    // told from words it clears.
    for (uint32_t a = 0; a < 88; a += 4) st32(kSlots + a, 0xA5A5A5A5u);
    // Earlier values for the slot pointer, slot count and screen flags, so a test can tell kept
    // fields from written ones.
    st32(kShop + 816, 0x1234);
    st32(kShop + 820, 9);
    st32(kShop + 180, 0x3);
  }
  FakeGuestFunction *rect_, *bind_, *item_, *res_, *alloc_;
};

TEST_F(ShopScreenBuildFlowTest, BuildsOneSlotPerOfferedItem) {
  st32(guest_data::MainScreenObjectPtr, kHost);
  // The host's offer byte, which turns on the second-price flag (4) in the slots.
  st8(kHost + 401, 1);
  EXPECT_EQ(call_this(ShopScreen_Build, kShop), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(rect_->call(0).ecx, kShop);
  EXPECT_EQ(bind_->call(0).args[0], 0x01000050u);
  EXPECT_EQ(bind_->call(0).args[1], 0x14000020u);
  // The table reference is a guest local with no fixed address, so it is taken from the recorded
  // bind call.
  uint32_t ref = bind_->call(0).ecx;
  EXPECT_EQ(item_->call(0).ecx, ref);
  EXPECT_EQ(item_->call(0).args[0], 0u);
  EXPECT_EQ(ld32(kShop + 820), 2u);
  // Two offered items split the turn in half, so the step is pi.
  EXPECT_EQ(ldf32(kShop + 848), static_cast<float>(static_cast<double>(kTurn) / 2));
  // The ring bit is added to the 0x3 already there.
  EXPECT_EQ(ld32(kShop + 180), 0x1003u);
  EXPECT_EQ(res_->call(0).ecx, kShop);
  EXPECT_EQ(ldf32(kShop + 428), 640.0f);
  EXPECT_EQ(ldf32(kShop + 432), 480.0f);
  EXPECT_EQ(ldf32(kShop + 436), 1.0f);
  EXPECT_EQ(ldf32(kShop + 440), 1.0f);
  EXPECT_EQ(alloc_->call(0).args[0], 88u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kShop + 816), kSlots);
  for (uint32_t k = 0; k < 2; ++k) {
    uint32_t s = kSlots + 44 * k;
    // Slot 0 holds item 1 and slot 1 holds item 3, so skipped items leave no gaps.
    EXPECT_EQ(ld32(s), kItems + 32 * (2 * k + 1)) << k;
    EXPECT_EQ(ld32(s + 4), 0u);
    EXPECT_EQ(ld32(s + 12), 4u);  // second price for every slot
    EXPECT_EQ(ld32(s + 16), k);
    EXPECT_EQ(ld32(s + 20), 2u);
    EXPECT_EQ(ldf32(s + 24), 0.0f);
    EXPECT_EQ(ld32(s + 28), kShop);
    EXPECT_EQ(ld32(s + 32), kElements + 0x400 * k);
    EXPECT_EQ(ld32(s + 36), 0xA5A5A5A5u);  // left to the purchase
    EXPECT_EQ(attach_->call(k).args[1], 0x61000101u + 2 * k);
  }
  EXPECT_EQ(ld32(kShop + 92), 2u);
}

// Three failures run one after another on the same shop, each a step further into the build, and
// fields written by one stage carry into the next. Every stage must still write the task word or
// return 1.
TEST_F(ShopScreenBuildFlowTest, FailuresStillReportSuccess) {
  // No table: the slots stay as they were.
  bind_->returns(0);
  EXPECT_EQ(call_this(ShopScreen_Build, kShop), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kShop + 816), 0x1234u);
  EXPECT_EQ(ld32(kShop + 820), 9u);
  EXPECT_EQ(ld32(kShop + 92), 2u);
  EXPECT_EQ(res_->calls().size(), 0u);
  // No resource: counted, but nothing allocated.
  bind_->returns(1);
  res_->returns(0);
  call_this(ShopScreen_Build, kShop);
  EXPECT_EQ(ld32(kShop + 820), 2u);
  EXPECT_EQ(alloc_->calls().size(), 0u);
  EXPECT_EQ(ld32(kShop + 816), 0x1234u);
  // No room: no slot array and no slot set-up; the flags come without the host's offer.
  res_->returns(1);
  alloc_->returns(0);
  // Cleared so that the 2 expected below can only come from this last build.
  st32(kShop + 92, 0);
  call_this(ShopScreen_Build, kShop);
  EXPECT_EQ(ld32(kShop + 816), 0u);
  EXPECT_EQ(ld32(kShop + 820), 2u);
  EXPECT_EQ(attach_->calls().size(), 0u);
  EXPECT_EQ(ld32(kShop + 92), 2u);
  EXPECT_EQ(c.g_eax, 1u);
}

}  // namespace shop_screen_build_test
