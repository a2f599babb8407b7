// The shop screen's set-up: it counts the offered items of the shop table, makes one slot per item
// and places each item's element on the ring.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/screen_objects_1/shop_offer.h"
#include "title/game/screen_objects_1/shop_ring.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace SS = ShopScreen;
namespace SL = ShopSlot;
namespace SIE = ShopItemElement;
namespace SBV = ShopScreenBaseView;

// The colour of an item that cannot be bought: (0.15, 0.6, 0.15, 1.0).
constexpr uint32_t kShopRefusedColour[4] = {0x3E19999A, 0x3F19999A, 0x3E19999A, 0x3F800000};
constexpr uint32_t kShopRectWords = 16;

}  // namespace

// Sets up one slot from its item record and returns 1 in al, or 0 when the record is null or no
// element can be attached. Owner and flags are stored before either check, so a failed slot still
// carries them. All exits pop 24 bytes, the six stack arguments; the fifth, the ring step, is not
// read here.
GUEST_FUNCTION(0x1A6600, ShopSlot_Init) {
  uint32_t self = c.g_ecx;
  uint32_t owner = c.arg(0);
  uint32_t record = c.arg(1);
  uint32_t index = c.arg(2);
  uint32_t count = c.arg(3);
  uint32_t flags = c.arg(5);
  st32(self + SL::kOwner, owner);
  st32(self + SL::kFlags, flags);
  if (record == 0) {
    c.set_al(0);
    c.ret(24);
    return;
  }
  // The attach runs with the owner as its object. The package key goes first and the element id
  // second, the reverse of their order in the record.
  c.icall_this(site(1), guest_addr::ScreenObject_AttachByKey, owner, ld32(record + ShopItemRecord::kPackageKey),
               ld32(record + ShopItemRecord::kElementId));
  uint32_t e = c.g_eax;
  st32(self + SL::kElement, e);
  if (e == 0) {
    c.set_al(0);
    c.ret(24);
    return;
  }
  // Written only once an element exists, so a failed set-up leaves the old index and count in
  // place.
  st32(self + SL::kIndex, index);
  st32(self + SL::kCount, count);
  // a = -(full turn x index / count), at the guest's precision, kept as a float.
  double turn_part = c.fprec_mul(static_cast<double>(static_cast<int32_t>(index)),
                                 static_cast<double>(ldf32(guest_data::FloatTwoPi)));
  // Slot 2 of 8 gives -(2 pi x 2 / 8), a quarter turn back, which puts the element at x = +radius
  // and z near 0. Narrowing to float must come before the sine and cosine, because they work on
  // the rounded angle.
  float a = static_cast<float>(-c.fprec_div(turn_part, static_cast<double>(static_cast<int32_t>(count))));
  stf32(e + SIE::kY, 0.0f);
  stf32(e + SIE::kW, 0.0f);
  double radius = static_cast<double>(ldf32(guest_data::Float_2F1A40));
  c.fpush(static_cast<double>(a));
  x87_op_fsin(c);
  // The pop takes back what the push left, so the x87 stack stays level. For index 0 the angle is
  // -0, and the negation turns the product into +0.
  stf32(e + SIE::kX, static_cast<float>(-c.fprec_mul(radius, c.fpop())));
  c.fpush(static_cast<double>(a));
  x87_op_fcos(c);
  stf32(e + SIE::kZ, static_cast<float>(-c.fprec_mul(radius, c.fpop())));
  st8(e + SIE::kVectorFresh, 0);
  // Or-ing keeps the other bits of the byte: 0x40 becomes 0x41.
  st8(e + SIE::kFlags124, ld8(e + SIE::kFlags124) | SIE::kFlag124Placed);
  st32(self + SL::kRecord, record);
  // The 16-bit stock is sign-extended, so 0xFFFF is kept as -1 and not as 65535.
  st32(self + SL::kStock, static_cast<uint32_t>(static_cast<int32_t>(lds16(record + ShopItemRecord::kStock))));
  st8(e + SIE::kFlags100, ld8(e + SIE::kFlags100) | SIE::kFlag100Placed);
  // The check is handed only the slot, so the record, stock and flags have to be in it by now. A
  // non-zero result means refused; otherwise the element keeps the colour it came with.
  c.icall_this(site(2), guest_addr::ShopSlot_CheckPurchase, self, 0u);
  if (c.g_eax != 0) {
    st32(e + SIE::kRed, kShopRefusedColour[0]);
    st32(e + SIE::kGreen, kShopRefusedColour[1]);
    st32(e + SIE::kBlue, kShopRefusedColour[2]);
    st32(e + SIE::kAlpha, kShopRefusedColour[3]);
  }
  c.set_al(1);
  c.ret(24);
}

// Walks the shop table twice, first to count the offered items and then to fill one slot for each.
// The result is 1 on every path, so a failure shows only in the slot count and slot pointer.
GUEST_FUNCTION(0x1A6B70, ShopScreen_Build) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal ref(c, PackageEntryRef::kSize, 4);
    GuestLocal rect(c, kShopRectWords, 4);
    uint32_t r = ref.addr();
    st32(r + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
    st32(r + PackageEntryRef::kTable, 0);
    st32(r + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
    c.icall_this(site(1), guest_addr::ScreenObject_GetRect192, self, rect.addr());
    uint32_t host = ld32(guest_data::MainScreenObjectPtr);
    // A missing host screen counts as no second price. The flag is worked out once and handed to
    // every slot.
    uint32_t flags = (host != 0 && ld8(host + ShopHostScreen::kOfferFlag) != 0) ? SL::kFlagSecondPrice : 0u;
    c.icall_this(site(2), guest_addr::PackageEntryRef_BindByKey, r, ShopOffer::kPackageKey, ShopOffer::kEntry);
    if (c.g_eax != 0) {
      // Reset only after the table is bound, so a failed bind leaves the earlier count and slots
      // untouched.
      st32(self + SS::kSlotCount, 0);
      c.icall_this(site(3), guest_addr::PackageEntryRef_GetItem, r, ShopOffer::kItem);
      uint32_t items = c.g_eax;
      for (uint32_t i = 0;; ++i) {
        c.icall_this(site(4), guest_addr::PackageEntryRef_GetItemWord, r, ShopOffer::kItem);
        // The compare is signed, so a negative item count ends the loop at once.
        if (static_cast<int32_t>(i) >= static_cast<int32_t>(c.g_eax)) break;
        c.icall_std(site(5), guest_addr::ShopItem_IsOffered, items + i * ShopItemRecord::kSize);
        if (c.al() != 0) st32(self + SS::kSlotCount, ld32(self + SS::kSlotCount) + 1);
      }
      int32_t count = lds32(self + SS::kSlotCount);
      // With no offered item the step divides by zero as the title does; the slot code then has
      // no slot to select (the per-frame routine leaves an empty ring alone).
      stf32(self + SS::kRingStep, static_cast<float>(c.fprec_div(static_cast<double>(ldf32(guest_data::FloatTwoPi)),
                                                                 static_cast<double>(count))));
      st32(self + SBV::kScreenFlags, ld32(self + SBV::kScreenFlags) | SBV::kFlag180Ring);
      c.icall_this(site(6), guest_addr::ScreenObject_CreateResource, self);
      if (c.al() != 0) {
        stf32(self + SBV::kPosX, SBV::kCentreX);
        stf32(self + SBV::kPosY, SBV::kCentreY);
        stf32(self + SBV::kScaleX, SBV::kUnitScale);
        stf32(self + SBV::kScaleY, SBV::kUnitScale);
        // Two offered items at 44 bytes a slot ask for 88 bytes.
        c.icall_cdecl(site(7), guest_addr::MemAlloc, ld32(self + SS::kSlotCount) * SL::kSize, 0u);
        uint32_t slots = c.g_eax;
        if (slots == 0) {
          st32(self + SS::kSlots, 0);
        } else {
          // ShopSlot_Init does not write the quantity or the spin, so both get their starting zero
          // here. Index and count are left for it to fill.
          for (int32_t k = 0; k < count; ++k) {
            uint32_t s = slots + static_cast<uint32_t>(k) * SL::kSize;
            st32(s + SL::kRecord, 0);
            st32(s + SL::kQuantity, 0);
            st32(s + SL::kStock, 0);
            st32(s + SL::kFlags, 0);
            st32(s + SL::kSpin, 0);
            st32(s + SL::kOwner, 0);
            st32(s + SL::kElement, 0);
          }
          st32(self + SS::kSlots, slots);
          uint32_t k = 0;
          c.icall_this(site(8), guest_addr::PackageEntryRef_GetItem, r, ShopOffer::kItem);
          items = c.g_eax;
          for (uint32_t i = 0;; ++i) {
            c.icall_this(site(9), guest_addr::PackageEntryRef_GetItemWord, r, ShopOffer::kItem);
            // i walks the whole table while k moves only on offered items: with items 1 and 3
            // offered, they land in slots 0 and 1. The first pass sized the array, so both passes
            // must apply the same offer test to keep k inside it.
            if (static_cast<int32_t>(i) >= static_cast<int32_t>(c.g_eax)) break;
            uint32_t record = items + i * ShopItemRecord::kSize;
            c.icall_std(site(10), guest_addr::ShopItem_IsOffered, record);
            if (c.al() == 0) continue;
            // The result is not looked at. A slot whose attach failed keeps a null element, which
            // ShopSlot_Animate skips.
            c.call_this(site(11), ShopSlot_Init, slots + k * SL::kSize, self, record, k,
                        ld32(self + SS::kSlotCount), ldf32(self + SS::kRingStep), flags);
            ++k;
          }
        }
      }
    }
  }
  // Outside the table block, so it is written after a failed bind, resource or allocation too.
  st32(self + SBV::kTaskWord92, SBV::kBuiltTaskWord);
  c.g_eax = 1;
  c.ret(0);
}
