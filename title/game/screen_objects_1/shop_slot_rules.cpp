// The rules of the shop: a slot's price, its quantity steps, whether a purchase is allowed (with
// a numbered refusal), the purchase itself against the progress record, and whether an item is
// offered at all.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/game/screen_objects_1/shop_offer.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace SIR = ShopItemRecord;
namespace SL = ShopSlot;
namespace GPR = GameProgressRecord;

// Item IDs with rules of their own.
constexpr uint32_t kShopUpgradeFirst = 0x28000598;  // five capacity upgrades, every second ID
constexpr uint32_t kShopUpgradeLast = 0x280005A0;
// Covers each ID from the first to the last upgrade, 0x598 to 0x5A0 inclusive, so the odd IDs
// between the upgrades have entries too.
constexpr uint32_t kShopUpgradeTableEntries = 9;
constexpr uint32_t kShopCountdownItem = 0x28000461;
constexpr uint32_t kShopGroupAItem = 0x28000116;
constexpr uint32_t kShopTableFirst = 0x28000032;   // the range the title's byte tables cover
// Both ends are included, so a byte table has 0xBC - 0x32 + 1 = 139 entries.
constexpr uint32_t kShopTableLast = 0x280000BC;

// The capacity groups of the upgrades, in the order of their IDs.
constexpr uint32_t kShopUpgradeGroups[5] = {GPR::kGroupB, GPR::kGroupC, GPR::kGroupD, GPR::kGroupE,
                                            GPR::kGroupA};
// The counter groups of the table's first four cases.
constexpr uint32_t kShopTableGroups[4] = {GPR::kGroupB, GPR::kGroupC, GPR::kGroupD, GPR::kGroupE};

// Cases of the byte tables past the four counter groups.
constexpr uint32_t kShopCheckTally = 4;
// The check and the purchase each have a byte table of their own, so the same value 4 can mean a
// tally in one and a screen switch in the other.
constexpr uint32_t kShopPurchaseSwitch = 4;
constexpr uint32_t kShopCaseScreenState = 5;

// ShopSlot_CheckPurchase returns these in eax, with 0 for allowed. kShopSwitched is the exception:
// only ShopSlot_Purchase returns it, to say that the purchase was handed to another screen and is
// not paid yet.
enum : uint32_t {
  kShopAllowed = 0,
  kShopRefusedPrice = 1,
  kShopRefusedOwned = 2,
  kShopRefusedCapacity = 3,
  kShopRefusedTally = 4,
  kShopSwitched = 5,
  kShopRefusedBits = 6,
};

// A mask of 0 counts as fully set, so ShopSlot_CheckPurchase tests its masks for nonzero before
// asking.
bool shop_all_bits_set(uint32_t bits) {
  return (ld32(guest_data::ProgressDerivedBits) & bits) == bits;
}

// The counters are signed bytes: 0xFF reads as -1, not 255.
int32_t shop_counter(uint32_t group, uint32_t field) {
  return static_cast<int8_t>(ld8(guest_data::GameProgressRecord + group + field));
}

// The case an ID of the title's range takes: the byte of its table (0 to 3 the counter groups, then
// the two screen cases; any other byte takes none of them).
uint32_t shop_table_case(uint32_t table, uint32_t id) { return ld8(table + (id - kShopTableFirst)); }

// Wraps as unsigned and then raises a negative balance to 0: a balance of 15 and a cost of 20
// leave 0. It does not report the shortfall.
void shop_charge(int32_t cost) {
  int32_t balance = static_cast<int32_t>(static_cast<uint32_t>(lds32(guest_data::CurrencyBalance)) -
                                         static_cast<uint32_t>(cost));
  if (balance < 0) balance = 0;
  st32(guest_data::CurrencyBalance, static_cast<uint32_t>(balance));
}

}  // namespace

// Returns a 16-bit price zero-extended, so 0xFFFE is 65534 and not negative. A slot without a
// record yields 0xFFFFFFFF.
GUEST_FUNCTION(0x1A4B50, ShopSlot_GetPrice) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + SL::kRecord);
  if (record == 0) {
    c.g_eax = 0xFFFFFFFFu;
  } else if ((ld8(self + SL::kFlags) & SL::kFlagSecondPrice) != 0) {
    c.g_eax = ld16(record + SIR::kSecondPrice);
  } else {
    c.g_eax = ld16(record + SIR::kPrice);
  }
  c.ret(0);
}

// Never goes below 1. At 1 or less it returns 0xFFFFFFFF and leaves the quantity as it is.
GUEST_FUNCTION(0x1A4B70, ShopSlot_DecrementQuantity) {
  uint32_t self = c.g_ecx;
  int32_t q = lds32(self + SL::kQuantity);
  if (q > 1) {
    st32(self + SL::kQuantity, static_cast<uint32_t>(q - 1));
    c.g_eax = 0;
  } else {
    c.g_eax = 0xFFFFFFFFu;
  }
  c.ret(0);
}

// Runs the tests in a fixed order and returns the first refusal: ownership, required bits, stock,
// price, then the rule for the item's ID. The argument chooses whether price and capacity are
// worked out for the slot's quantity or for one unit.
GUEST_FUNCTION(0x1A5050, ShopSlot_CheckPurchase) {
  uint32_t self = c.g_ecx;
  bool use_quantity = (c.arg(0) & 0xFFu) != 0;
  uint32_t record = ld32(self + SL::kRecord);
  uint32_t code = kShopAllowed;
  // An empty slot is allowed, so callers that need a real item must test the record themselves, as
  // ShopSlot_IncrementQuantity does.
  if (record == 0) {
    c.g_eax = code;
    c.ret(4);
    return;
  }
  int32_t quantity = lds32(self + SL::kQuantity);
  int32_t stock = lds32(self + SL::kStock);
  int32_t n = use_quantity ? quantity : 1;
  uint32_t granted = ld32(record + SIR::kGranted);
  uint32_t required = ld32(record + SIR::kAvailability) & SIR::kRequiredMask;
  uint32_t id = ld32(record + SIR::kId);
  int32_t balance = lds32(guest_data::CurrencyBalance);
  // Owning all the granted bits refuses the item unless the record's stock is marked unlimited;
  // such items can be bought again.
  if (granted != 0 && shop_all_bits_set(granted) && ld16(record + SIR::kStock) != SIR::kUnlimitedStock) {
    code = kShopRefusedOwned;
  } else if (required != 0 && !shop_all_bits_set(required)) {
    code = kShopRefusedBits;
  } else if (quantity > stock && stock != -1) {
    // Compares the slot's own quantity even when the caller asked about one unit. A stock of -1
    // sets no limit, and a stock of 0 refuses a quantity of 1.
    code = kShopRefusedOwned;
  } else {
    c.call_this(site(1), ShopSlot_GetPrice, self);
    int32_t price = static_cast<int32_t>(c.g_eax);
    int32_t cost = use_quantity ? static_cast<int32_t>(static_cast<uint32_t>(price) * static_cast<uint32_t>(quantity))
                                : price;
    // Both sides are signed, so a negative balance cannot pay even a price of 0.
    if (cost > balance) {
      code = kShopRefusedPrice;
    } else if (id >= kShopUpgradeFirst && id <= kShopUpgradeLast && ((id - kShopUpgradeFirst) & 1u) == 0) {
      // Upgrades sit on every second ID, so 0x2800059C gives 4 / 2 = 2, the third group.
      uint32_t group = kShopUpgradeGroups[(id - kShopUpgradeFirst) / 2];
      int32_t amount = lds16(record + SIR::kAmount);
      // The raised maximum may reach the group's kThird value but not pass it. With amount 5,
      // quantity 2 and a maximum of 10 the sum is 20: refused at a limit of 19, allowed at 20.
      if (amount * n + shop_counter(group, CappedCounter8::kMax) > shop_counter(group, CappedCounter8::kThird)) {
        code = kShopRefusedOwned;
      }
    } else if (id == kShopCountdownItem) {
      // This branch writes to the progress record although it belongs to a check: each call that
      // gets here resets the countdown to its full length and then allows the item.
      st32(guest_data::GameProgressRecord + GPR::kCountdown,
           ld32(guest_data::GameProgressRecord + GPR::kCountdownLength));
    } else if (id == kShopGroupAItem) {
      if (shop_counter(GPR::kGroupA, CappedCounter8::kCounter) + n > shop_counter(GPR::kGroupA, CappedCounter8::kMax)) {
        code = kShopRefusedCapacity;
      }
    } else if (id >= kShopTableFirst && id <= kShopTableLast) {
      uint32_t which = shop_table_case(guest_data::ShopSlot_CheckPurchase_CaseIndex, id);
      if (which < 4) {
        uint32_t group = kShopTableGroups[which];
        if (shop_counter(group, CappedCounter8::kCounter) + n > shop_counter(group, CappedCounter8::kMax)) {
          code = kShopRefusedCapacity;
        }
      } else if (which == kShopCheckTally) {
        // Such an item is sold one at a time, and the quantity is tested whatever the argument
        // says. A refusal here makes neither of the area calls.
        if (quantity > 1) {
          code = kShopRefusedOwned;
        } else {
          // The first call comes before the count on the same table. The count is read as signed,
          // so 0 and negative results both refuse.
          c.icall_this(site(2), guest_addr::AreaFlags_SetCurrentFromCharacter, guest_data::AreaFlagTable);
          c.icall_this(site(3), guest_addr::AreaFlags_CountWorldMarkers, guest_data::AreaFlagTable);
          if (static_cast<int32_t>(c.g_eax) <= 0) code = kShopRefusedTally;
        }
      } else if (which == kShopCaseScreenState) {
        uint32_t host = ld32(guest_data::MainScreenObjectPtr);
        if (quantity > 1) {
          code = kShopRefusedOwned;
        } else if (host != 0 && ld8(host + ShopHostScreen::kSwitchPending) != 0) {
          code = kShopRefusedOwned;
        }
      }
    }
  }
  // The calls above leave their own results in eax, so the code is loaded only here.
  c.g_eax = code;
  c.ret(4);
}

// Raises the quantity on trial and keeps it only if the check allows it; otherwise it returns the
// refusal code. At a stock of 3, going from 3 to 4 returns 2 and leaves 3.
GUEST_FUNCTION(0x1A5460, ShopSlot_IncrementQuantity) {
  uint32_t self = c.g_ecx;
  if (ld32(self + SL::kRecord) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // The quantity must be stored before the check, which reads it from the slot rather than from an
  // argument.
  st32(self + SL::kQuantity, ld32(self + SL::kQuantity) + 1);
  c.call_this(site(1), ShopSlot_CheckPurchase, self, 1u);
  uint32_t code = c.g_eax;
  if (code != 0) st32(self + SL::kQuantity, ld32(self + SL::kQuantity) - 1);
  c.g_eax = code;
  c.ret(0);
}

// Applies the item's effect, then takes the payment and reduces the stock. It does not call
// ShopSlot_CheckPurchase, so refusals must be settled before it is called. Without a record or
// with a quantity of 0 or less it only clears the quantity and returns 0.
GUEST_FUNCTION(0x1A5490, ShopSlot_Purchase) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + SL::kRecord);
  int32_t q = lds32(self + SL::kQuantity);
  if (record != 0 && q > 0) {
    // Done before the branches, so the bits are granted on the screen-switch path too, which
    // returns before any payment.
    st32(guest_data::ProgressDerivedBits, ld32(guest_data::ProgressDerivedBits) | ld32(record + SIR::kGranted));
    uint32_t id = ld32(record + SIR::kId);
    uint32_t progress = guest_data::GameProgressRecord;
    if (id >= kShopUpgradeFirst && id - kShopUpgradeFirst < kShopUpgradeTableEntries) {
      // Every ID of the stretch goes through the title's table; the five upgrade bodies lie in the
      // order of their groups, and any other target is the join after them.
      uint32_t table = guest_data::ShopSlot_Purchase_JumpTable;
      int32_t rank = routine_case_rank(table, kShopUpgradeTableEntries, guest_addr::ShopSlot_Purchase,
                                       guest_data::ShopSlot_Purchase_CaseIndex,
                                       ld32(table + 4 * (id - kShopUpgradeFirst)));
      // Any other rank changes no counter, but the purchase still goes on to payment and stock
      // below.
      if (rank >= 0 && rank < 5) {
        uint32_t group = progress + kShopUpgradeGroups[rank];
        uint8_t amount = ld8(record + SIR::kAmount);
        // Byte arithmetic: only the low byte of the amount counts, and the sum wraps at 256. An
        // amount of 0x0103 bought twice raises a maximum of 10 to 16.
        st8(group + CappedCounter8::kMax,
            static_cast<uint8_t>(ld8(group + CappedCounter8::kMax) + amount * static_cast<uint8_t>(q)));
        st8(group + CappedCounter8::kZero, static_cast<uint8_t>(ld8(group + CappedCounter8::kZero) + q));
      }
    } else if (id == kShopGroupAItem) {
      uint32_t group = progress + GPR::kGroupA;
      // The sum is narrowed to a signed byte before the clamps, so 126 + 5 = 131 becomes -125 and
      // ends at 0, while 9 + 3 against a cap of 10 ends at 10.
      int8_t count = static_cast<int8_t>(ld8(group + CappedCounter8::kCounter) + q);
      int8_t cap = static_cast<int8_t>(ld8(group + CappedCounter8::kMax));
      if (count < 0) count = 0;
      if (count > cap) count = cap;
      st8(group + CappedCounter8::kCounter, static_cast<uint8_t>(count));
    } else if (id >= kShopTableFirst && id <= kShopTableLast) {
      uint32_t which = shop_table_case(guest_data::ShopSlot_Purchase_CaseIndex, id);
      uint32_t host = ld32(guest_data::MainScreenObjectPtr);
      if (which < 4) {
        uint32_t group = progress + kShopTableGroups[which];
        // Added without a clamp; the capacity limit for these groups is applied in
        // ShopSlot_CheckPurchase.
        st8(group + CappedCounter8::kCounter, static_cast<uint8_t>(ld8(group + CappedCounter8::kCounter) + q));
      } else if (which == kShopPurchaseSwitch) {
        if (host != 0) {
          // Both holds are placed before the switch. ShopSlot_Accept and ShopSlot_Decline release
          // them again when the question is answered.
          c.icall_this(site(1), guest_addr::TaskNode_AddHold64Recursive, host, 1u);
          c.icall_this(site(2), guest_addr::TaskNode_AddHoldRecursive, host, 1u);
        }
        c.icall_cdecl(site(3), guest_addr::SwitchActiveScreens, 1u, self);
        // Leaves without payment and with quantity and stock unchanged. ShopSlot_Accept needs the
        // quantity to work out the charge, and either answer clears it.
        c.g_eax = kShopSwitched;
        c.ret(0);
        return;
      } else if (which == kShopCaseScreenState) {
        if (host != 0) {
          // With the pending byte set, ShopSlot_CheckPurchase refuses another item of this case.
          // The kNone record keeps ShopSlot_Accept charging, since no real target is recorded.
          st8(host + ShopHostScreen::kSwitchPending, 1);
          st32(host + ShopHostScreen::kSwitchRecord, ShopHostScreen::kNone);
        }
      }
    }
    c.call_this(site(4), ShopSlot_GetPrice, self);
    shop_charge(static_cast<int32_t>(static_cast<uint32_t>(q) * c.g_eax));
    int32_t stock = lds32(self + SL::kStock);
    // A stock of -1 or 0 is left alone, so an unlimited stock does not count down.
    if (stock > 0) st32(self + SL::kStock, static_cast<uint32_t>(stock - q));
  }
  st32(self + SL::kQuantity, 0);
  c.g_eax = 0;
  c.ret(0);
}

// Takes the record on the stack and returns 0 or 1 in al. It decides whether an item is listed at
// all; price, stock and capacity are left to ShopSlot_CheckPurchase.
GUEST_FUNCTION(0x1A5810, ShopItem_IsOffered) {
  uint32_t record = c.arg(0);
  uint8_t offered = 1;
  if (record == 0) {
    offered = 0;
  } else {
    uint32_t f = ld32(record + SIR::kAvailability);
    // Required bits are looked at only when one of the condition flags is set too: 0x00000004
    // alone is offered at once, while 0x20000004 needs bit 0x4.
    if ((f & SIR::kConditions) != 0) {
      uint32_t required = f & SIR::kRequiredMask;
      uint32_t host = ld32(guest_data::MainScreenObjectPtr);
      if ((f & SIR::kOneTime) != 0 && shop_all_bits_set(ld32(record + SIR::kGranted))) {
        offered = 0;
      } else if (required != 0 && !shop_all_bits_set(required)) {
        offered = 0;
      } else if (host != 0) {
        // Without a host screen neither flag has an effect. With a host, a record carrying both is
        // refused whichever way the offer byte stands.
        bool offer = ld8(host + ShopHostScreen::kOfferFlag) != 0;
        if ((f & SIR::kOnlyWithOffer) != 0 && !offer) offered = 0;
        if ((f & SIR::kOnlyWithoutOffer) != 0 && offer) offered = 0;
      }
    }
  }
  c.set_al(offered);
  c.ret(4);
}
