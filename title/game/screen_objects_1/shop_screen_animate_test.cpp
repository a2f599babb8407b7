/*
 * Runs single frames of ShopScreen_Animate on a shop laid out by hand in guest memory, with the
 * routines it calls replaced by recording fakes. SetUp builds three stocked slots, an owner with
 * six findable elements and a ready base state; a test then changes a few words, sets the held or
 * pressed buttons and calls frame(). Results are read back from the shop's fields, from the text
 * IDs stored in the elements and from the recorded calls. State carries over between frames of one
 * test, so the order of the steps within a test matters.
 */
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace shop_screen_animate_test {

constexpr uint32_t kShop = 0x5E0000;
constexpr uint32_t kSlots = 0x5E1000;
constexpr uint32_t kRecords = 0x5E2000;
constexpr uint32_t kOwner = 0x5E3000;
constexpr uint32_t kOwnerVt = 0x5E3800;
constexpr uint32_t kCloseFn = 0x5E3C00;
constexpr uint32_t kPad = 0x5E4000;
// Elements are spaced widely enough for the fields at 652 and 680 to stay apart from the next
// element.
constexpr uint32_t kElements = 0x5E8000;  // 0x1000 per element
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kMain = 0x61000006;
constexpr uint32_t kPriceLine = 0x6100000C;
constexpr uint32_t kHintA = 0x6100000E;
constexpr uint32_t kHintB = 0x6100000F;
constexpr uint32_t kFrameA = 0x61000046;
constexpr uint32_t kFrameB = 0x61000047;
constexpr uint32_t kPrevious = 0x80;  // one of the two bits of each direction mask
constexpr uint32_t kNext = 0x04;
constexpr uint32_t kConfirm = 0x2000;
constexpr uint32_t kBack = 0x8000;   // one of the two bits of the back mask

class ShopScreenAnimateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A turn of 6 and a ring step of 2 let three moves complete the ring in exact floats, so
    // phases can be compared for equality.
    stf32(guest_data::FloatTwoPi, 6.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // Messages therefore last 50 frames, and the shorter purchase message 25.
    st32(guest_data::BaseRate, 25);
    st32(guest_data::ItemModeCounter, 1234);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 1);
    put_object(kOwner, kOwnerVt);
    // Byte 16 of the vtable is slot 4, the one the screen calls to close the shop.
    st32(kOwnerVt + 16, kCloseFn);
    close_ = &fake(kCloseFn, "Close").pops(4);
    // The shop's words used below are 728 base state, 788 owner, 816 slots, 820 slot count, 824
    // selection, 832 repeat delay, 836 repeat steps, 840 refusal, 844 message timer, 848 ring
    // step, 852 ring phase, 856 quantity mode and 858 price text.
    st32(kShop + 728, 4);
    st32(kShop + 788, kOwner);
    st32(kShop + 816, kSlots);
    st32(kShop + 820, 3);
    st32(kShop + 824, 0);
    st32(kShop + 844, kNone);
    stf32(kShop + 848, 2.0f);
    stf32(kShop + 852, 0.0f);
    for (uint32_t i = 0; i < 3; ++i) {
      // In a slot, offset 0 is the record, 4 the quantity, 8 the stock and 12 the flags. A stock
      // of kNone makes the slot count as more than a single item.
      st32(slot(i), kRecords + 0x40 * i);
      st32(slot(i) + 8, kNone);
      st32(kRecords + 0x40 * i + 12, 0x28000500 + i);  // description
      // The first price: 10, 20 and 30 for the three records. The second price follows at offset
      // 18.
      st16(kRecords + 0x40 * i + 16, static_cast<uint16_t>(10 * (i + 1)));
    }
    for (uint32_t id : {kMain, kPriceLine, kHintA, kHintB, kFrameA, kFrameB}) element(id);
    fake(guest_addr::Input_IsActivePadPresent, "PadPresent").returns(1);
    fake(guest_addr::Input_TakeNewlyPressed, "Take").does([this](GuestContext& g, const FakeCall& k) {
      // Presses are not used up: a bit left in pressed_ counts as newly pressed again on the next
      // frame.
      g.g_eax = k.args[0] & pressed_;
    });
    clear_ = &fake(guest_addr::Input_ClearPortEdges, "Clear");
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
    fake(guest_addr::ScreenItemB_FindElementByKey, "Find").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, kOwner);
      auto it = elements_.find(k.args[0]);
      // An unknown key yields 0, so a test that empties elements_ runs without any element texts.
      g.g_eax = it == elements_.end() ? 0 : it->second;
    });
    track_ = &fake(guest_addr::ScreenItemA_SelectTrack, "Track").pops(4).returns(1);
    play_ = &fake(guest_addr::ScreenItemA_Play, "Play").pops(8);
    hide_ = &fake(guest_addr::ScreenItemA_HideTree, "Hide").pops(8);
    show_ = &fake(guest_addr::ScreenItemA_ShowTree, "Show").pops(8);
    fake(guest_addr::ScreenObject_SetWord652, "Text").pops(4).does([](GuestContext&, const FakeCall& k) {
      // Keeps the text ID in the element itself, where text() reads it back.
      st32(k.ecx + 652, k.args[0]);
    });
    check_ = &fake(guest_addr::ShopSlot_CheckPurchase, "Check").pops(4).returns(0);
    // Differs from the record prices, so a test can tell a printed amount from the price that
    // decides visibility.
    price_ = &fake(guest_addr::ShopSlot_GetPrice, "Price").returns(40);
    inc_ = &fake(guest_addr::ShopSlot_IncrementQuantity, "Increment").returns(0);
    dec_ = &fake(guest_addr::ShopSlot_DecrementQuantity, "Decrement").returns(0);
    buy_ = &fake(guest_addr::ShopSlot_Purchase, "Purchase").returns(0);
    format_ = &fake(guest_addr::IdContainer_ResolveAndApply, "Format");
    // Four arguments: the selected flag, the selected index, and the phase and step as raw float
    // bits.
    slot_anim_ = &fake(guest_addr::ShopSlot_Animate, "SlotAnimate").pops(16);
    base_ = &fake(guest_addr::ScreenItem_Animate, "BaseAnimate").returns(0x55);
    const uint32_t body = guest_addr::ShopScreen_Animate;
    // Values 1..8: the six texts in code order at +0x100.., the join at +0x400.
    const uint32_t targets[8] = {body + 0x100, body + 0x110, body + 0x120, body + 0x130,
                                 body + 0x140, body + 0x150, body + 0x400, body + 0x400};
    for (uint32_t i = 0; i < 8; ++i) st32(guest_data::ShopScreen_Animate_JumpTable + 4 * i, targets[i]);
  }
  static uint32_t slot(uint32_t i) { return kSlots + 44 * i; }
  uint32_t element(uint32_t id) {
    // The address follows from the number of elements so far: the first lies at 0x5E8000, the
    // second at 0x5E9000.
    uint32_t e = kElements + 0x1000 * static_cast<uint32_t>(elements_.size());
    elements_[id] = e;
    return e;
  }
  // Meant for registered IDs only, because the map lookup would add a missing one with address 0.
  uint32_t text(uint32_t id) { return ld32(elements_[id] + 652); }
  // Writes the word of port 1, the active one. The upper 24 bits are set to show that they do not
  // count as directions.
  void hold(uint32_t bits) { st32(kPad + 4 + 4 * 1, 0xFFFFFF00u | bits); }
  int frame() { return call_this(ShopScreen_Animate, kShop); }
  std::vector<uint32_t> sounds() const {
    std::vector<uint32_t> out;
    for (const auto& k : sound_->calls()) out.push_back(k.args[0]);
    return out;
  }
  std::map<uint32_t, uint32_t> elements_;
  uint32_t pressed_ = 0;
  FakeGuestFunction *close_, *clear_, *sound_, *track_, *play_, *hide_, *show_, *check_, *price_, *inc_, *dec_,
      *buy_, *format_, *slot_anim_, *base_;
};

TEST_F(ShopScreenAnimateTest, WithoutPadTheOwnerClosesAndTheBaseRuns) {
  // Replaces the fake from SetUp, which reports a pad.
  fake(guest_addr::Input_IsActivePadPresent, "PadPresent").returns(0);
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"PadPresent", "Close", "BaseAnimate"}));
  EXPECT_EQ(close_->call(0).args[0], 0u);
  EXPECT_EQ(close_->call(0).ecx, kOwner);
  EXPECT_EQ(base_->call(0).ecx, kShop);
  // The stamp keeps its initial 0, because the frame ends before the counter is copied.
  EXPECT_EQ(ld32(guest_data::ScreenInputStamp), 0u);
}

TEST_F(ShopScreenAnimateTest, MovesRoundTheRingBothWays) {
  st32(kShop + 728, 0);  // no dialogue
  // Gives the slot being left a quantity, and the owner an idle count and a flag, so that the
  // clearing by the move can be seen.
  st32(slot(0) + 4, 3);
  st32(kOwner + 412, 9);
  st8(kOwner + 416, 1);
  hold(kPrevious);
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(ld32(guest_data::ScreenInputStamp), 1234u);
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x1AF0001A}));
  EXPECT_EQ(ld32(kShop + 824), 2u);            // back from slot 0: the last slot
  EXPECT_EQ(ldf32(kShop + 852), 4.0f);         // 0 - 2 + 6
  EXPECT_EQ(ld32(slot(0) + 4), 0u);            // the slot shown before loses its quantity
  EXPECT_EQ(ld32(kOwner + 412), 0u);
  EXPECT_EQ(ld8(kOwner + 416), 0u);
  EXPECT_EQ(ld32(kShop + 836), 1u);
  EXPECT_EQ(ld32(kShop + 832), 30u);
  EXPECT_EQ(text(kMain), 0x28000502u);         // the new slot's description
  ASSERT_EQ(slot_anim_->calls().size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(slot_anim_->call(i).ecx, slot(i));
    EXPECT_EQ(slot_anim_->call(i).args[0], i == 2 ? 1u : 0u);
    EXPECT_EQ(slot_anim_->call(i).args[1], 2u);
    // The slots already receive the phase of the new selection in the frame of the move.
    EXPECT_EQ(slot_anim_->call(i).args[2], 0x40800000u);  // 4.0
    EXPECT_EQ(slot_anim_->call(i).args[3], 0x40000000u);  // 2.0
  }
  EXPECT_EQ(call_log().back(), "BaseAnimate");
  // Forward from the last slot: slot 0, the phase wraps below the full turn.
  st32(kShop + 832, 0);
  hold(kNext);
  frame();
  EXPECT_EQ(ld32(kShop + 824), 0u);
  EXPECT_EQ(ldf32(kShop + 852), 0.0f);         // 4 + 2 = 6, not below 6
  EXPECT_EQ(text(kMain), 0x28000500u);
  // Releasing the direction resets the repeat.
  hold(0);
  frame();
  EXPECT_EQ(ld32(kShop + 832), 0u);
  EXPECT_EQ(ld32(kShop + 836), 0u);
}

TEST_F(ShopScreenAnimateTest, HeldDirectionRepeatsAtGrowingPace) {
  st32(kShop + 728, 0);
  // Without elements the text steps drop out, leaving the move sound as the mark of a step.
  elements_.clear();
  hold(kNext);
  std::vector<int> moves;
  for (int n = 0; n < 70; ++n) {
    size_t before = sound_->calls().size();
    frame();
    if (sound_->calls().size() != before) moves.push_back(n);
  }
  // Delays of 30, 15, 10 and 10 plus the frame of the move itself give gaps of 31, 16, 11 and 11.
  EXPECT_EQ(moves, (std::vector<int>{0, 31, 47, 58, 69}));
}

TEST_F(ShopScreenAnimateTest, QuantityStepsRepeatAtGrowingPace) {
  st32(kShop + 728, 0);
  st8(kShop + 856, 1);
  elements_.clear();
  hold(kPrevious);
  std::vector<int> steps;
  for (int n = 0; n < 61; ++n) {
    size_t before = inc_->calls().size();
    frame();
    if (inc_->calls().size() != before) steps.push_back(n);
  }
  // Delays 20, 10, 6, 5, 4, 3, 2, 2.
  EXPECT_EQ(steps, (std::vector<int>{0, 21, 32, 39, 45, 50, 54, 57, 60}));
  EXPECT_EQ(ld32(kShop + 824), 0u);  // the selection does not move in quantity mode
}

TEST_F(ShopScreenAnimateTest, ConfirmEntersQuantityMode) {
  st32(slot(1) + 8, 1);  // a single item
  st32(kShop + 824, 1);
  pressed_ = kConfirm;
  frame();
  EXPECT_EQ(inc_->call(0).ecx, slot(1));
  // No move sound comes first, since no direction is held in this frame.
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x1AF00017}));
  EXPECT_EQ(ld8(kShop + 856), 1u);
  EXPECT_EQ(ld8(kOwner + 416), 1u);
  EXPECT_EQ(text(kMain), 0x2800001Bu);
  EXPECT_EQ(ld32(kShop + 844), kNone);
  ASSERT_EQ(track_->calls().size(), 2u);
  EXPECT_EQ(track_->call(0).ecx, elements_[kFrameA]);
  EXPECT_EQ(track_->call(1).ecx, elements_[kFrameB]);
  EXPECT_EQ(track_->call(0).args[0], 0x61000048u);
  EXPECT_EQ(play_->call(1).args[0], 0u);
  EXPECT_EQ(play_->call(1).args[1], 1u);
  // Quantity-mode texts on the same frame; a single item does not step.
  hold(kPrevious);
  EXPECT_EQ(show_->call(0).args[0], 0x61000008u);
  EXPECT_EQ(text(kPriceLine), 0x28000000u);
  EXPECT_EQ(text(kHintA), 0x28000208u);
  EXPECT_EQ(text(kHintB), 0x28000209u);
  EXPECT_EQ(format_->call(0).args[0], guest_data::TextIdContainer);
  EXPECT_EQ(format_->call(0).args[1], 0x2800013Du);
  EXPECT_EQ(format_->call(0).args[2], kShop + 858);
  // The buffer size in characters, which happens to equal the faked price checked next.
  EXPECT_EQ(format_->call(0).args[3], 40u);
  EXPECT_EQ(format_->call(0).args[5], 40u);  // price
  EXPECT_EQ(ld32(elements_[kPriceLine] + 680), kShop + 858);
  pressed_ = 0;
  frame();
  // The one call is the confirm's own; the held direction added none.
  EXPECT_EQ(inc_->calls().size(), 1u);
  // Other stock plays the other animation.
  st32(slot(1) + 8, 5);
  st8(kShop + 856, 0);
  pressed_ = kConfirm;
  frame();
  // Calls 0 and 1 belong to the first confirm, so the second one starts at index 2.
  EXPECT_EQ(track_->call(2).args[0], 0x6100002Du);
}

TEST_F(ShopScreenAnimateTest, RefusedConfirmShowsTheTableText) {
  // 0x77 marks a text that must stay untouched: 7 and 8 are in the table but have no text, while 9
  // and kNone lie outside it.
  struct Case { uint32_t code, text; } cases[] = {
      {1, 0x28000140}, {3, 0x28000142}, {4, 0x2800045E}, {6, 0x280000E6}, {7, 0x77}, {8, 0x77}, {9, 0x77},
      {kNone, 0x77}};
  pressed_ = kConfirm;
  for (const auto& k : cases) {
    st32(elements_[kMain] + 652, 0x77);
    st8(kShop + 856, 0);
    inc_->returns(k.code);
    // Clears the countdown of the previous case, so the 49 below must come from this frame.
    st32(kShop + 844, kNone);
    frame();
    EXPECT_EQ(ld32(kShop + 840), k.code);
    EXPECT_EQ(sounds().back(), 0x1AF00019u);
    EXPECT_EQ(ld32(kShop + 844), 49u) << k.code;  // 2 x 25, counted down once this frame
    EXPECT_EQ(text(kMain), k.text) << k.code;
    EXPECT_EQ(ld8(kShop + 856), 0u);
  }
}

TEST_F(ShopScreenAnimateTest, ConfirmInQuantityModeBuys) {
  st8(kShop + 856, 1);
  st32(slot(0) + 4, 2);
  pressed_ = kConfirm;
  frame();
  // In quantity mode confirm relies on the stored refusal, here 0, and does not ask the slot
  // again.
  EXPECT_EQ(inc_->calls().size(), 0u);
  EXPECT_EQ(track_->call(0).args[0], 0x6100002Cu);
  EXPECT_EQ(buy_->call(0).ecx, slot(0));
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x1AF00018}));
  EXPECT_EQ(ld8(kShop + 856), 0u);
  // Half of the 50-frame message time is 25, less the countdown in the same frame.
  EXPECT_EQ(ld32(kShop + 844), 24u);  // the rate, counted down once
  EXPECT_EQ(text(kMain), 0x2800013Eu);
  // A screen switch plays the enter sound instead.
  st8(kShop + 856, 1);
  buy_->returns(5);
  frame();
  EXPECT_EQ(sounds().back(), 0x1AF00017u);
}

TEST_F(ShopScreenAnimateTest, BackLeavesOrEndsTheQuantityChoice) {
  pressed_ = kBack;
  frame();
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x1AF005F6}));
  // Leaving clears the back edges twice, before and after the sound.
  ASSERT_EQ(clear_->calls().size(), 2u);
  EXPECT_EQ(clear_->call(0).args[0], (1u << 15) | (1u << 19));
  EXPECT_EQ(clear_->call(0).args[1], 0u);
  EXPECT_EQ(close_->call(0).args[0], 0u);
  // In quantity mode back clears the quantity and refreshes the main text.
  st8(kShop + 856, 1);
  st32(slot(0) + 4, 4);
  frame();
  EXPECT_EQ(sounds().back(), 0x1AF00019u);
  EXPECT_EQ(close_->calls().size(), 1u);
  // Ending the quantity choice clears the edges only once, which brings the total from 2 to 3.
  EXPECT_EQ(clear_->calls().size(), 3u);
  EXPECT_EQ(ld32(slot(0) + 4), 0u);
  EXPECT_EQ(ld8(kShop + 856), 0u);
  EXPECT_EQ(track_->call(0).args[0], 0x6100002Cu);
  EXPECT_EQ(text(kMain), 0x28000500u);
}

TEST_F(ShopScreenAnimateTest, ItemModePriceLine) {
  // Flag value 4 selects the second price, written on the next line at offset 18 of the first
  // record.
  st32(slot(0) + 12, 4);
  st16(kRecords + 18, 55);
  frame();
  EXPECT_EQ(hide_->call(0).args[0], kNone);
  EXPECT_EQ(hide_->call(0).args[1], 1u);
  EXPECT_EQ(show_->call(0).args[0], 0x61000008u);
  EXPECT_EQ(check_->call(0).args[0], 0u);
  EXPECT_EQ(text(kPriceLine), 0x28000000u);
  EXPECT_EQ(format_->call(0).args[1], 0x28000034u);
  // The printed amount is the 40 from the price call, not the 55 in the record.
  EXPECT_EQ(format_->call(0).args[4], 40u);
  EXPECT_EQ(ld32(elements_[kPriceLine] + 680), kShop + 858);
  EXPECT_EQ(text(kHintA), 0x28000033u);
  EXPECT_EQ(text(kHintB), 0x28000039u);
  // Owned: the owned text and no formatted text.
  check_->returns(2);
  frame();
  EXPECT_EQ(text(kPriceLine), 0x2800013Eu);
  EXPECT_EQ(ld32(elements_[kPriceLine] + 680), 0u);
  // A price of 0 (the selected price) leaves the line hidden.
  st16(kRecords + 18, 0);
  frame();
  // The two calls come from the earlier frames; this one added none, although the first price is
  // still 10.
  EXPECT_EQ(show_->calls().size(), 2u);
}

TEST_F(ShopScreenAnimateTest, QuantityStepRefusalsAndDecrement) {
  st8(kShop + 856, 1);
  hold(kPrevious);
  inc_->returns(2);
  frame();
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x1AF00019}));
  // Code 2 takes the second refusal text.
  EXPECT_EQ(text(kMain), 0x28000141u);
  EXPECT_EQ(ld32(kShop + 844), 49u);
  inc_->returns(4);  // no text for other codes
  // Ends the delay begun by the previous step, so this frame steps again and does not just wait.
  st32(kShop + 832, 0);
  frame();
  EXPECT_EQ(text(kMain), 0x28000141u);
  hold(kNext);
  st32(kShop + 832, 0);
  // Any nonzero result of the decrement counts as refused and changes no text.
  dec_->returns(kNone);
  frame();
  EXPECT_EQ(sounds().back(), 0x1AF00019u);
  st32(kShop + 832, 0);
  dec_->returns(0);
  frame();
  EXPECT_EQ(sounds().back(), 0x1AF00018u);
  EXPECT_EQ(text(kMain), 0x2800001Bu);  // refreshed: the quantity prompt
}

TEST_F(ShopScreenAnimateTest, MessageTimerExpiresIntoTheDescription) {
  st32(kShop + 844, 1);
  frame();
  EXPECT_EQ(ld32(kShop + 844), 0u);
  // The element still has its initial 0, since reaching 0 and refreshing happen in separate
  // frames.
  EXPECT_EQ(ld32(elements_[kMain] + 652), 0u);  // no change of selection, no refresh yet
  frame();
  EXPECT_EQ(ld32(kShop + 844), kNone);
  EXPECT_EQ(text(kMain), 0x28000500u);
  // An empty slot shows its text by flag bit 0.
  st32(slot(0), 0);
  st32(slot(0) + 12, 1);
  st32(kShop + 844, 0);
  frame();
  EXPECT_EQ(text(kMain), 0x28000038u);
  st32(slot(0) + 12, 0);
  st32(kShop + 844, 0);
  frame();
  EXPECT_EQ(text(kMain), kNone);
}

TEST_F(ShopScreenAnimateTest, EmptyRingOnlyLeaves) {
  st32(kShop + 820, 0);
  st32(kShop + 816, 0);
  hold(kNext);
  // Both buttons are pressed, but confirm is not polled without slots, so back is the one that
  // acts.
  pressed_ = kConfirm | kBack;
  frame();
  EXPECT_EQ(inc_->calls().size(), 0u);
  EXPECT_EQ(slot_anim_->calls().size(), 0u);
  EXPECT_EQ(close_->calls().size(), 1u);
  // The held direction moved nothing either, since movement also needs slots.
  EXPECT_EQ(ld32(kShop + 824), 0u);
  EXPECT_EQ(call_log().back(), "BaseAnimate");
}

}  // namespace shop_screen_animate_test
