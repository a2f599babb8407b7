// Which shop items the player's progress makes available (the offer mask), and the entry lookup of
// a resource object's 20-byte entry table.
#include "runtime/core/guest.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/screen_objects_1/shop_offer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

// Binds the shop's item table through a temporary reference on the guest stack and returns in EAX
// one bit per record whose required progress bits are all set. If the binding fails, the mask is
// 0.
GUEST_FUNCTION(0x1A5BF0, ShopOffer_ComputeMask) {
  uint32_t mask = 0;
  {
    GuestLocal ref(c, PackageEntryRef::kSize, 4);
    uint32_t r = ref.addr();
    st32(r + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
    st32(r + PackageEntryRef::kTable, 0);
    st32(r + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
    c.icall_this(site(1), guest_addr::PackageEntryRef_BindByKey, r, ShopOffer::kPackageKey, ShopOffer::kEntry);
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::PackageEntryRef_GetItem, r, ShopOffer::kItem);
      // The table address is copied out of EAX at once, because the count call in the loop
      // overwrites that register.
      uint32_t records = c.g_eax;
      for (uint32_t i = 0;; ++i) {
        c.icall_this(site(3), guest_addr::PackageEntryRef_GetItemWord, r, ShopOffer::kItem);
        // The count is asked for again on each pass and compared as signed, so a zero or negative
        // count ends the loop before a record is read.
        if (static_cast<int32_t>(i) >= static_cast<int32_t>(c.g_eax)) break;
        uint32_t need = ld32(records + i * ShopItemRecord::kSize + ShopItemRecord::kAvailability) &
                        ShopItemRecord::kRequiredMask;
        // A need of 0x0A against progress 0x06 leaves 0x02, so the item stays out. The remainder
        // folds record 32 onto bit 0.
        if (need == 0 || (need & ld32(guest_data::ProgressDerivedBits)) == need) mask |= 1u << (i % 32);
      }
    }
  }
  c.g_eax = mask;
  c.ret(0);
}

GUEST_FUNCTION(0x1A5CA0, ShopOffer_HasChanged) {
  c.call_std(site(1), ShopOffer_ComputeMask);
  c.set_al(c.g_eax != ld32(guest_data::StoredShopOfferMask) ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x1A5CB0, ShopOffer_StoreMask) {
  uint32_t progress = c.arg(0);
  // A null argument selects the global progress object.
  if (progress == 0) progress = guest_data::GameProgress;
  c.call_std(site(1), ShopOffer_ComputeMask);
  st32(progress + ShopOffer::kStoredMask, c.g_eax);
  c.ret(4);
}

GUEST_FUNCTION(0x1A5E90, ResourceObj_FindEntry140) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, c.arg(0), self + ResourceEntryTable::kIds,
                ResourceEntryTable::kEntrySize);
  int32_t i = static_cast<int32_t>(c.g_eax);
  uint32_t entry = 0;
  uint32_t array = guest_self_relative(self + ResourceEntryTable::kEntries);
  // Index 2 gives array + 40. A negative index or a missing array gives 0.
  if (i >= 0 && array != 0) entry = array + static_cast<uint32_t>(i) * ResourceEntryTable::kEntrySize;
  c.g_eax = entry;
  c.ret(4);
}
