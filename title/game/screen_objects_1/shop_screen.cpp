// The shop screen class: construction, reset, release of its slots, and its handling of the
// answer to the purchase question.
#include "runtime/core/guest.h"
#include "title/game/screen_objects_1/shop_offer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace SS = ShopScreen;
namespace SM = ShopMessage;

// Both constructors run this after ScreenItemA_Construct, so the object ends up with the shop
// screen's own vtable. The message timer, the ring values and the quantity mode are not set here
// but in ShopScreen_Reset.
void shop_screen_fields(uint32_t self) {
  st32(self + SS::kSlots, 0);
  st32(self + SS::kSlotCount, 0);
  st32(self + SS::kSelected, 0);
  st32(self + SS::kRepeatDelay, 0);
  st32(self + SS::kRepeatSteps, 0);
  st32(self, guest_data::ShopScreen_vtable);
}

}  // namespace

GUEST_FUNCTION(0x1A4B90, ShopScreen_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenItemA_Construct, self);
  shop_screen_fields(self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1A5780, ShopScreen_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SS::kSize, 0u);
  uint32_t p = c.g_eax;
  // A failed allocation skips construction, and the caller receives 0.
  if (p != 0) {
    c.icall_this(site(2), guest_addr::ScreenItemA_Construct, p);
    shop_screen_fields(p);
  }
  c.g_eax = p;
  c.ret(0);
}

GUEST_FUNCTION(0x1A4BD0, ShopScreen_Reset) {
  uint32_t self = c.g_ecx;
  // kNone reads as negative, so the next ShopScreen_Animate starts on slot 0, sees that the stored
  // index differs and writes the main text.
  st32(self + SS::kSelected, SS::kNone);
  st32(self + SS::kRepeatDelay, 0);
  st32(self + SS::kRepeatSteps, 0);
  st32(self + SS::kRefusal, 0);
  // A negative timer means no message is running; 0 would count as one that has just expired.
  st32(self + SS::kMessageTimer, SS::kNone);
  // Stored as a raw bit pattern because ShopScreen_Animate reads this word back as a float.
  st32(self + SS::kRingStep, SS::kRingStepBits);
  stf32(self + SS::kRingPhase, 0.0f);
  st8(self + SS::kQuantityMode, 0);
  st32(self + SS::kResourceId, SS::kResourceIdValue);
  st32(self + SS::kResourceId2, SS::kResourceId2Value);
  c.g_ecx = self;
  c.ijump(guest_addr::ClearField112);
}

GUEST_FUNCTION(0x1A4C30, ShopScreen_ReleaseResource) {
  uint32_t self = c.g_ecx;
  uint32_t slots = ld32(self + SS::kSlots);
  if (slots != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, slots);
    // Clearing the pointer keeps a second release from freeing the block again. The slot count
    // stays, so readers must test the pointer too, as ShopFrame::slot does.
    st32(self + SS::kSlots, 0);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_ReleaseResource);
}

// The answer to the purchase question from the confirmation dialog: a decline steps the quantity
// back, an acceptance pays and records the character switch; other messages go to the base.
GUEST_FUNCTION(0x1A5A40, ShopScreen_HandleMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  uint32_t sender = c.arg(1);
  uint32_t parameter = c.arg(2);
  c.vcall(site(1), sender, 0);
  uint32_t code = ld32(message + SM::kCode);
  // The sender's first virtual call returns its class record. Both the class and the code must
  // match before the message is treated as an answer.
  if (c.g_eax != guest_data::ShopConfirmDialog_ClassRecord || (code != SM::kDeclined && code != SM::kAccepted)) {
    c.icall_this(site(2), guest_addr::TaskNode_HandleMessage, self, message, sender, parameter);
    c.ret(12);
    return;
  }
  uint32_t slot = ld32(self + SS::kSlots) + ld32(self + SS::kSelected) * ShopSlot::kSize;
  uint32_t host = ld32(guest_data::MainScreenObjectPtr);
  if (code == SM::kDeclined) {
    // The quantity never drops below 1 here: 3 becomes 2, but 1 stays 1.
    if (lds32(slot + ShopSlot::kQuantity) > 1) st32(slot + ShopSlot::kQuantity, ld32(slot + ShopSlot::kQuantity) - 1);
  } else {
    // An acceptance without a record returns before anything is paid, and also before the closing
    // steps at the end.
    if (ld32(parameter + SM::kRecord) == SS::kNone) {
      c.ret(12);
      return;
    }
    st32(slot + ShopSlot::kValueA, ld32(parameter + SM::kTarget));
    st32(slot + ShopSlot::kValueB, ld32(parameter + SM::kRecord));
    st32(host + ShopHostScreen::kSwitchIndex, ld32(parameter + SM::kTarget));
    st8(host + ShopHostScreen::kSwitchPending, 1);
    st32(host + ShopHostScreen::kSwitchRecord, ld32(parameter + SM::kRecord));
    c.icall_this(site(3), guest_addr::ShopSlot_GetPrice, slot);
    int32_t cost = lds32(slot + ShopSlot::kQuantity) * static_cast<int32_t>(c.g_eax);
    int32_t balance = lds32(guest_data::CurrencyBalance) - cost;
    // The balance stops at 0: with 60 left, a quantity of 2 at price 40 gives -20, which is stored
    // as 0.
    if (balance < 0) balance = 0;
    st32(guest_data::CurrencyBalance, static_cast<uint32_t>(balance));
    // This has to follow the cost calculation, which charges for the quantity as it was before the
    // step back.
    if (lds32(slot + ShopSlot::kQuantity) > 1) st32(slot + ShopSlot::kQuantity, ld32(slot + ShopSlot::kQuantity) - 1);
    c.icall_this(site(4), guest_addr::ShopSlot_IncrementQuantity, slot);
    st32(self + SS::kRefusal, c.g_eax);
  }
  // Decline and acceptance both end here: the dialog is held, closed through its virtual slot and
  // stripped of its two words, then the host's holds are released.
  uint32_t dialog = ld32(guest_data::ShopConfirmDialogInstance);
  c.icall_this(site(5), guest_addr::TaskNode_AddHold64Recursive, dialog, 0u);
  c.vcall(site(6), dialog, SM::kSlotClose, 1u);
  st32(dialog + SM::kDialogWord, 0);
  st32(dialog + SM::kDialogNode, 0);
  c.icall_this(site(7), guest_addr::TaskNode_ReleaseHold64Recursive, host, 1u);
  c.icall_this(site(8), guest_addr::TaskNode_ReleaseHoldRecursive, host, 1u);
  c.ret(12);
}
