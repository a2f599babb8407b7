/*
 * Tests the two answers to the shop's purchase question, ShopSlot_Decline and ShopSlot_Accept,
 * with every guest routine they call replaced by a fake. SetUp builds a shop with an array of
 * slots, a priced record, a host screen and a display; check_restore() then verifies the seven
 * restoring calls both answers begin with. The tests go on to the text, timer, balance and switch
 * fields. Several tests call an answer more than once on the same memory, so later expectations
 * depend on the state left by earlier calls.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace shop_slot_dialog_test {

constexpr uint32_t kShop = 0x5A0000;
constexpr uint32_t kSlots = 0x5A1000;
constexpr uint32_t kRecord = 0x5A2000;
constexpr uint32_t kHost = 0x5A3000;
constexpr uint32_t kDisplay = 0x5A4000;
constexpr uint32_t kOwner = 0x5A5000;
constexpr uint32_t kElement = 0x5A6000;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// The order of the calls in shop_restore_screens; the last two differ only in their selector
// argument.
const std::vector<std::string> kRestore = {"Release64", "Release", "SelectTrack", "PlayElements",
                                           "SetHeldBack", "ApplyTimed", "ApplyTimed"};

class ShopSlotDialogTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::MainScreenObjectPtr, kHost);
    st32(guest_data::GameStateInGameScreen, kDisplay);
    st32(guest_data::BaseRate, 30);
    rel64_ = &fake(guest_addr::TaskNode_ReleaseHold64Recursive, "Release64").pops(4);
    rel_ = &fake(guest_addr::TaskNode_ReleaseHoldRecursive, "Release").pops(4);
    // pops() gives the argument bytes the callee removes, 4 for each stack argument. Sound_Start
    // has none because it is called as cdecl and the caller cleans up.
    track_ = &fake(guest_addr::ScreenItemB_SelectTrack, "SelectTrack").pops(4).returns(1);
    play_ = &fake(guest_addr::ScreenItemB_PlayElements, "PlayElements").pops(8);
    held_ = &fake(guest_addr::ScreenGroup_SetHeldBack, "SetHeldBack").pops(8);
    timed_ = &fake(guest_addr::ScreenGroup_ApplyTimed, "ApplyTimed").pops(8);
    find_ = &fake(guest_addr::ScreenItemB_FindElementByKey, "Find").pops(4).returns(kElement);
    text_ = &fake(guest_addr::ScreenObject_SetWord652, "SetText").pops(4);
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
    // Offsets are written as plain numbers, so a changed layout constant makes these tests fail.
    // In the shop, +788 is the owner, +816 the slot array, +824 the selected index and +844 the
    // message timer.
    st32(kShop + 788, kOwner);
    st32(kShop + 816, kSlots);
    st32(kShop + 824, 1);
    st32(kShop + 844, 77);
    st32(slot(), kRecord);
    // The quantity is 3, and the flags at +12 are not set here, so the first price of 40 applies
    // unless a test sets the second-price bit.
    st32(slot() + 4, 3);
    st32(slot() + 28, kShop);
    st32(kRecord + 12, 0x28000999);
    st16(kRecord + 16, 40);
    st16(kRecord + 18, 15);
    st32(guest_data::CurrencyBalance, 500);
  }
  // Slot 1 of the array at 44 bytes a slot. It matches the selected index from SetUp, so the
  // answering slot is also the selected one by default.
  static uint32_t slot() { return kSlots + 44; }
  // Checks only the start of the log, since each answer adds calls of its own. The entry address
  // is passed in because return addresses are that entry plus the site number, 1 for the first
  // call.
  void check_restore(uint32_t entry) {
    auto log = call_log();
    ASSERT_GE(log.size(), kRestore.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + kRestore.size()), kRestore);
    EXPECT_EQ(rel64_->call(0).ecx, kHost);
    EXPECT_EQ(rel64_->call(0).args[0], 1u);
    EXPECT_EQ(rel64_->call(0).ret, entry + 1);
    EXPECT_EQ(rel_->call(0).ecx, kHost);
    EXPECT_EQ(rel_->call(0).args[0], 1u);
    EXPECT_EQ(track_->call(0).ecx, kHost);
    EXPECT_EQ(track_->call(0).args[0], 0x61000028u);
    EXPECT_EQ(play_->call(0).args[0], 0u);
    EXPECT_EQ(play_->call(0).args[1], 1u);
    EXPECT_EQ(held_->call(0).ecx, kDisplay);
    EXPECT_EQ(held_->call(0).args[0], kNone);
    EXPECT_EQ(held_->call(0).args[1], 0u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(timed_->call(i).ecx, kDisplay);
      EXPECT_EQ(timed_->call(i).args[0], i == 0 ? 0u : 4u);
      EXPECT_EQ(timed_->call(i).args[1], 0xBF800000u);  // -1.0
      EXPECT_EQ(timed_->call(i).ret, entry + 6 + i);
    }
  }
  FakeGuestFunction *rel64_, *rel_, *track_, *play_, *held_, *timed_, *find_, *text_, *sound_;
};

TEST_F(ShopSlotDialogTest, DeclineRestoresAndShowsTheDescription) {
  EXPECT_EQ(call_this(ShopSlot_Decline, slot()), 0);
  check_restore(guest_addr::ShopSlot_Decline);
  EXPECT_EQ(find_->call(0).ecx, kOwner);
  EXPECT_EQ(find_->call(0).args[0], 0x61000006u);
  EXPECT_EQ(text_->call(0).ecx, kElement);
  EXPECT_EQ(text_->call(0).args[0], 0x28000999u);
  EXPECT_EQ(ld32(kShop + 844), 0u);
  EXPECT_EQ(ld32(slot() + 4), 0u);
  EXPECT_EQ(sound_->calls().size(), 0u);
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 500u);
}

TEST_F(ShopSlotDialogTest, DeclineTextOfTheSelectedSlotWithoutItem) {
  // The selected slot is another one than the answering slot.
  st32(kShop + 824, 0);
  st32(kSlots, 0);
  st32(kSlots + 12, 1);
  call_this(ShopSlot_Decline, slot());
  EXPECT_EQ(text_->call(0).args[0], 0x28000038u);
  // Every bit of the low byte but bit 0 is set, which pins the empty-text flag to that one bit.
  st32(kSlots + 12, 0xFE);
  call_this(ShopSlot_Decline, slot());
  EXPECT_EQ(text_->call(1).args[0], kNone);
  // Without the element only the text and timer are skipped.
  find_->returns(0);
  // A nonzero timer and quantity make it visible that the first is kept and the second still
  // cleared.
  st32(kShop + 844, 5);
  st32(slot() + 4, 2);
  call_this(ShopSlot_Decline, slot());
  EXPECT_EQ(text_->calls().size(), 2u);
  EXPECT_EQ(ld32(kShop + 844), 5u);
  EXPECT_EQ(ld32(slot() + 4), 0u);
}

TEST_F(ShopSlotDialogTest, AcceptChargesShowsAndRecords) {
  st32(slot() + 12, 4);  // second price: 3 x 15
  EXPECT_EQ(call_this(ShopSlot_Accept, slot(), 6u, 0x4A000002u), 8);
  check_restore(guest_addr::ShopSlot_Accept);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00018u);
  // 500 - 3 x 15 = 455.
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 455u);
  EXPECT_EQ(ld32(kShop + 844), 120u);  // 4 x 30
  EXPECT_EQ(text_->call(0).args[0], 0x28000743u);
  EXPECT_EQ(ld8(kHost + 402), 1u);
  EXPECT_EQ(ld32(kHost + 404), 6u);
  EXPECT_EQ(ld32(kHost + 408), 0x4A000002u);
  EXPECT_EQ(ld32(slot() + 4), 0u);
  // A recorded purchase is not charged again; the pair is overwritten.
  st32(slot() + 4, 2);
  // The first acceptance left the pending byte at 1 with a real record, so this one skips both the
  // sound and the charge.
  call_this(ShopSlot_Accept, slot(), 7u, kNone);
  EXPECT_EQ(sound_->calls().size(), 1u);
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 455u);
  EXPECT_EQ(ld32(kHost + 404), 7u);
  EXPECT_EQ(ld32(kHost + 408), kNone);
  // A recorded second value of -1 lets the next accept charge again.
  st32(slot() + 4, 1);
  st32(slot() + 12, 0);
  call_this(ShopSlot_Accept, slot(), 8u, 9u);
  EXPECT_EQ(sound_->calls().size(), 2u);
  // The flags are back to 0, so one unit costs the first price: 455 - 40 = 415.
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 415u);
}

TEST_F(ShopSlotDialogTest, AcceptEdgeCharges) {
  // Quantity 0 charges nothing but still records and shows the confirmation.
  st32(slot() + 4, 0);
  call_this(ShopSlot_Accept, slot(), 1u, 2u);
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 500u);
  EXPECT_EQ(text_->call(0).args[0], 0x28000743u);
  EXPECT_EQ(ld32(kHost + 408), 2u);
  // An overcharge leaves 0; a slot without record charges -1 per unit.
  st8(kHost + 402, 0);
  st32(slot() + 4, 20);
  call_this(ShopSlot_Accept, slot(), 1u, 2u);
  // 20 x 40 = 800 exceeds 500, and the negative result becomes 0.
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 0u);
  st8(kHost + 402, 0);
  st32(slot(), 0);
  st32(slot() + 4, 3);
  call_this(ShopSlot_Accept, slot(), 1u, 2u);
  // The price is 0xFFFFFFFF here, so 0 - 3 x 0xFFFFFFFF wraps to 3.
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 3u);
  // Without the element the timer stays.
  find_->returns(0);
  st32(kShop + 844, 9);
  call_this(ShopSlot_Accept, slot(), 1u, 2u);
  EXPECT_EQ(ld32(kShop + 844), 9u);
  // One text for each of the three earlier acceptances and none for the last.
  EXPECT_EQ(text_->calls().size(), 3u);
}

}  // namespace shop_slot_dialog_test
