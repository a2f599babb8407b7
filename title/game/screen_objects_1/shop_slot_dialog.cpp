// The close of a shop slot's purchase question: both answers restore the screens the question
// covered; an acceptance also charges the purchase, shows its confirmation and records the switch
// target in the host screen.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/game/screen_objects_1/shop_offer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace SL = ShopSlot;
namespace SS = ShopScreen;
namespace SHS = ShopHostScreen;

constexpr uint32_t kShopQuestionShowTrack = 0x61000028;
constexpr uint32_t kShopMainTextElement = 0x61000006;
constexpr uint32_t kShopConfirmedText = 0x28000743;
constexpr uint32_t kShopEmptySlotText = 0x28000038;
constexpr uint32_t kShopChargeSound = 0x1AF00018;
// Multiplied by BaseRate when the timer is set, so a base rate of 30 gives 4 x 30 = 120.
constexpr uint32_t kShopConfirmedSeconds = 4;
constexpr uint32_t kShopDisplayAll = 0xFFFFFFFFu;
constexpr uint32_t kShopDisplaySelector0 = 0;
constexpr uint32_t kShopDisplaySelector4 = 4;

// Steps shared by both answers: the host screen takes input again and replays its elements, and
// the in-game display comes back.
void shop_restore_screens(GuestContext& c, const GuestSite& site) {
  // Uses call sites 1 to 7, so both callers number their own sites from 8. The two releases undo
  // the holds that ShopSlot_Purchase adds to the host before it switches screens.
  uint32_t host = ld32(guest_data::MainScreenObjectPtr);
  c.icall_this(site(1), guest_addr::TaskNode_ReleaseHold64Recursive, host, 1u);
  c.icall_this(site(2), guest_addr::TaskNode_ReleaseHoldRecursive, host, 1u);
  c.icall_this(site(3), guest_addr::ScreenItemB_SelectTrack, host, kShopQuestionShowTrack);
  c.icall_this(site(4), guest_addr::ScreenItemB_PlayElements, host, 0u, 1u);
  // The display pointer is loaded again before each of the three calls, so each one works on
  // whatever the global holds after the call before it. The host is read once for its four calls.
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  c.icall_this(site(5), guest_addr::ScreenGroup_SetHeldBack, display, kShopDisplayAll, 0u);
  display = ld32(guest_data::GameStateInGameScreen);
  c.icall_this(site(6), guest_addr::ScreenGroup_ApplyTimed, display, kShopDisplaySelector0, -1.0f);
  display = ld32(guest_data::GameStateInGameScreen);
  c.icall_this(site(7), guest_addr::ScreenGroup_ApplyTimed, display, kShopDisplaySelector4, -1.0f);
}

// The shop's main message text element on its owner screen, or 0.
uint32_t shop_main_text(GuestContext& c, uint32_t ret, uint32_t shop) {
  c.icall_this(ret, guest_addr::ScreenItemB_FindElementByKey, ld32(shop + ScreenItemAView::kOwner),
               kShopMainTextElement);
  return c.g_eax;
}

}  // namespace

// Restores the screens, then puts the text of the shop's selected slot back into the main text
// element. The selected slot is looked up through the shop and need not be the slot that got the
// answer; only the answering slot's quantity is cleared. Nothing is charged.
GUEST_FUNCTION(0x1A6970, ShopSlot_Decline) {
  uint32_t self = c.g_ecx;
  shop_restore_screens(c, site);
  uint32_t shop = ld32(self + SL::kOwner);
  uint32_t element = shop_main_text(c, site(8), shop);
  if (element != 0) {
    // Slots lie in one array, so the address is base plus index times size: with 44-byte slots,
    // index 1 is base + 44.
    uint32_t selected = ld32(shop + SS::kSlots) + ld32(shop + SS::kSelected) * SL::kSize;
    uint32_t record = ld32(selected + SL::kRecord);
    uint32_t text;
    if (record != 0) {
      text = ld32(record + ShopItemRecord::kDescription);
    } else {
      text = (ld8(selected + SL::kFlags) & SL::kFlagEmptyText) != 0 ? kShopEmptySlotText : 0xFFFFFFFFu;
    }
    c.icall_this(site(9), guest_addr::ScreenObject_SetWord652, element, text);
    // The timer is cleared only along with a text change; without the element it keeps running as
    // it was.
    st32(shop + SS::kMessageTimer, 0);
  }
  st32(self + SL::kQuantity, 0);
  c.ret(0);
}

// Takes the switch index and record as two stack arguments and pops them itself. The order
// matters: the charge depends on the host's old switch state and on the slot's quantity, so both
// are overwritten only at the end.
GUEST_FUNCTION(0x1A6A40, ShopSlot_Accept) {
  uint32_t self = c.g_ecx;
  uint32_t first = c.arg(0);
  uint32_t second = c.arg(1);
  shop_restore_screens(c, site);
  uint32_t host = ld32(guest_data::MainScreenObjectPtr);
  // Charges unless a switch is already pending with a real record. ShopSlot_Purchase's
  // screen-state case leaves the pending byte set with kNone as the record, and that state still
  // charges here.
  if (ld8(host + SHS::kSwitchPending) == 0 || ld32(host + SHS::kSwitchRecord) == SHS::kNone) {
    c.icall_cdecl(site(8), guest_addr::Sound_Start, kShopChargeSound);
    uint32_t record = ld32(self + SL::kRecord);
    uint32_t price = 0xFFFFFFFFu;
    if (record != 0) {
      price = (ld8(self + SL::kFlags) & SL::kFlagSecondPrice) != 0 ? ld16(record + ShopItemRecord::kSecondPrice)
                                                                    : ld16(record + ShopItemRecord::kPrice);
    }
    // Multiplies and subtracts unsigned so that overflow wraps, then reads the result as signed.
    // 500 - 3 x 15 = 455, while 500 - 20 x 40 = -300 is raised to 0.
    int32_t balance = static_cast<int32_t>(ld32(guest_data::CurrencyBalance) - ld32(self + SL::kQuantity) * price);
    if (balance < 0) balance = 0;
    st32(guest_data::CurrencyBalance, static_cast<uint32_t>(balance));
  }
  uint32_t shop = ld32(self + SL::kOwner);
  uint32_t element = shop_main_text(c, site(9), shop);
  if (element != 0) {
    st32(shop + SS::kMessageTimer, kShopConfirmedSeconds * ld32(guest_data::BaseRate));
    c.icall_this(site(10), guest_addr::ScreenObject_SetWord652, element, kShopConfirmedText);
  }
  // Recorded whether or not a charge was made or the text element was found, so a second
  // acceptance replaces the pair.
  st8(host + SHS::kSwitchPending, 1);
  st32(host + SHS::kSwitchIndex, first);
  st32(host + SHS::kSwitchRecord, second);
  st32(self + SL::kQuantity, 0);
  c.ret(8);
}
