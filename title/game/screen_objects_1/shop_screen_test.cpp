/*
 * Checks the shop screen's life cycle and its handling of messages from the confirm dialog, using
 * faked engine calls and raw field offsets. The fixture links a host, a dialog, a sender and a
 * slot array in guest memory, and handle() sends one message code through
 * ShopScreen_HandleMessage. The purchase tests then compare the balance, the selected slot, the
 * host's fields and the order of calls. The sender's class and the message code together decide
 * whether the shop acts or the base handler does.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace shop_screen_test {

constexpr uint32_t kShop = 0x560000;
constexpr uint32_t kSlots = 0x561000;
constexpr uint32_t kHost = 0x562000;
constexpr uint32_t kDialog = 0x563000;
constexpr uint32_t kDialogVt = 0x564000;
constexpr uint32_t kDialogClose = 0x565000;
constexpr uint32_t kSender = 0x566000;
constexpr uint32_t kSenderVt = 0x567000;
constexpr uint32_t kClassSlot = 0x568000;
constexpr uint32_t kMessage = 0x569000;
constexpr uint32_t kParam = 0x56A000;

// By default the sender reports the confirm dialog's class, so messages count as the dialog's
// until a test replaces the ClassOf fake.
class ShopScreenTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::MainScreenObjectPtr, kHost);
    st32(guest_data::ShopConfirmDialogInstance, kDialog);
    put_object(kDialog, kDialogVt);
    // The dialog is closed through its vtable, so the fake is planted in the entry at byte 16.
    st32(kDialogVt + 16, kDialogClose);
    close_ = &fake(kDialogClose, "DialogClose").pops(4);
    put_object(kSender, kSenderVt);
    // The first vtable entry is the class query; its answer is what the handler tells senders
    // apart by.
    st32(kSenderVt, kClassSlot);
    fake(kClassSlot, "ClassOf").returns(guest_data::ShopConfirmDialog_ClassRecord);
    base_ = &fake(guest_addr::TaskNode_HandleMessage, "BaseHandler").pops(12);
    fake(guest_addr::ShopSlot_GetPrice, "Price").returns(30);
    inc_ = &fake(guest_addr::ShopSlot_IncrementQuantity, "Increment").returns(2);
    fake(guest_addr::TaskNode_AddHold64Recursive, "Hold").pops(4);
    fake(guest_addr::TaskNode_ReleaseHold64Recursive, "Release64").pops(4);
    fake(guest_addr::TaskNode_ReleaseHoldRecursive, "Release68").pops(4);
    st32(kShop + 816, kSlots);
    // Selects slot 1, which is why slot() points 44 bytes, one slot, into the array.
    st32(kShop + 824, 1);
  }
  uint32_t slot() const { return kSlots + 44; }
  // The code sits at byte 8 of the message. The result is the number of argument bytes popped, 12
  // for three words.
  int handle(uint32_t code) {
    st32(kMessage + 8, code);
    return call_this(ShopScreen_HandleMessage, kShop, kMessage, kSender, kParam);
  }
  FakeGuestFunction* close_ = nullptr;
  FakeGuestFunction* base_ = nullptr;
  FakeGuestFunction* inc_ = nullptr;
};

TEST_F(ShopScreenTest, ConstructCreateResetRelease) {
  fake(guest_addr::ScreenItemA_Construct, "BaseConstruct");
  // Fills the shop's own words with a pattern, so the zeros checked below must come from the
  // constructor and not from fresh memory.
  for (uint32_t a = 816; a < 860; a += 4) st32(kShop + a, 0xA5A5A5A5u);
  EXPECT_EQ(call_this(ShopScreen_Construct, kShop), 0);
  EXPECT_EQ(c.g_eax, kShop);
  EXPECT_EQ(ld32(kShop), guest_data::ShopScreen_vtable);
  for (uint32_t a : {816u, 820u, 824u, 832u, 836u}) EXPECT_EQ(ld32(kShop + a), 0u) << a;
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x570000);
  EXPECT_EQ(call_std(ShopScreen_Create), 0);
  EXPECT_EQ(c.g_eax, 0x570000u);
  EXPECT_EQ(alloc.call(0).args[0], 940u);
  EXPECT_EQ(ld32(0x570000), guest_data::ShopScreen_vtable);
  // With no memory the create routine must return null.
  alloc.returns(0);
  call_std(ShopScreen_Create);
  EXPECT_EQ(c.g_eax, 0u);
  fake(guest_addr::ClearField112, "Clear112").returns(1);
  EXPECT_EQ(call_this(ShopScreen_Reset, kShop), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kShop + 824), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kShop + 844), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kShop + 848), 0x3EDF66F3u);  // 25 degrees in radians
  EXPECT_EQ(ld8(kShop + 856), 0u);
  EXPECT_EQ(ld32(kShop + 632), 0x01000028u);
  EXPECT_EQ(ld32(kShop + 640), 0x08000001u);
  auto& free_ = fake(guest_addr::MemFree, "MemFree");
  fake(guest_addr::ScreenObject_ReleaseResource, "BaseRelease");
  st32(kShop + 816, kSlots);
  call_this(ShopScreen_ReleaseResource, kShop);
  // The second release finds the pointer already zeroed, so the array is freed only once.
  call_this(ShopScreen_ReleaseResource, kShop);
  EXPECT_EQ(free_.count(), 1u);
  EXPECT_EQ(ld32(kShop + 816), 0u);
}

// An accepted purchase takes the price, copies both parameter words to the slot and to the host,
// sets the quantity back to 1 and closes the dialog.
TEST_F(ShopScreenTest, AcceptedPurchasePaysAndRecordsTheSwitch) {
  st32(slot() + 4, 2);
  st32(guest_data::CurrencyBalance, 100);
  put_words(kParam, {5, 0x4A000010});
  // Non-zero beforehand, to show that closing clears both dialog fields.
  st32(kDialog + 84, 9);
  st32(kDialog + 352, 9);
  EXPECT_EQ(handle(2), 12);
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 40u);  // 2 x 30
  EXPECT_EQ(ld32(slot() + 36), 5u);
  EXPECT_EQ(ld32(slot() + 40), 0x4A000010u);
  EXPECT_EQ(ld32(kHost + 404), 5u);
  EXPECT_EQ(ld32(kHost + 408), 0x4A000010u);
  EXPECT_EQ(ld8(kHost + 402), 1u);
  // The faked Increment only returns a number and changes no memory, so this 1 is written by the
  // handler itself.
  EXPECT_EQ(ld32(slot() + 4), 1u);
  EXPECT_EQ(inc_->call(0).ecx, slot());
  EXPECT_EQ(ld32(kShop + 840), 2u);
  EXPECT_EQ(close_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kDialog + 84), 0u);
  EXPECT_EQ(ld32(kDialog + 352), 0u);
  // The order matters: the hold goes on before the dialog closes, and both releases follow the
  // close.
  EXPECT_EQ(call_log().last(4), (std::vector<std::string>{"Hold", "DialogClose", "Release64", "Release68"}));
  // Paying more than the balance leaves 0.
  st32(slot() + 4, 5);
  handle(2);
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 0u);
}

TEST_F(ShopScreenTest, AcceptanceWithoutPurchaseChangesNothing) {
  st32(slot() + 4, 1);
  st32(guest_data::CurrencyBalance, 100);
  // 0xFFFFFFFF as the second word marks an acceptance with nothing bought: no payment, no host
  // flag and no closing.
  put_words(kParam, {5, 0xFFFFFFFFu});
  EXPECT_EQ(handle(2), 12);
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 100u);
  EXPECT_EQ(close_->count(), 0u);
  EXPECT_EQ(ld8(kHost + 402), 0u);
}

// Declining takes one off the quantity but never goes below 1: 3 becomes 2, while 1 stays 1. The
// dialog closes both times.
TEST_F(ShopScreenTest, DeclineStepsTheQuantityBack) {
  st32(slot() + 4, 3);
  handle(1);
  EXPECT_EQ(ld32(slot() + 4), 2u);
  st32(slot() + 4, 1);
  handle(1);
  EXPECT_EQ(ld32(slot() + 4), 1u);
  EXPECT_EQ(close_->count(), 2u);
  EXPECT_EQ(inc_->count(), 0u);
}

// Two ways to miss: an unhandled code from the dialog, and a handled code from a sender of another
// class. Both must reach the base handler, with the message, sender and parameter passed on
// unchanged.
TEST_F(ShopScreenTest, OtherMessagesGoToTheBase) {
  EXPECT_EQ(handle(3), 12);  // the base handler's, which has no result
  fake(kClassSlot, "ClassOf").returns(0x12345);
  EXPECT_EQ(handle(2), 12);
  EXPECT_EQ(base_->count(), 2u);
  EXPECT_EQ(base_->call(1).args[0], kMessage);
  EXPECT_EQ(base_->call(1).args[1], kSender);
  EXPECT_EQ(base_->call(1).args[2], kParam);
  EXPECT_EQ(close_->count(), 0u);
}

}  // namespace shop_screen_test
