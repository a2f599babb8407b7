// The shop screen's frame: the pad moves the selection round the ring, the two-step purchase
// (choose an item, then its quantity) runs on confirm and back, the owner's texts follow the
// selection, and every slot's element is animated before the base animation.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/game/screen_objects_1/shop_offer.h"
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

namespace {

namespace SS = ShopScreen;
namespace SL = ShopSlot;
namespace SHS = ShopHostScreen;

// Sounds.
constexpr uint32_t kShopMoveSound = 0x1AF0001A;
constexpr uint32_t kShopEnterSound = 0x1AF00017;
constexpr uint32_t kShopDoneSound = 0x1AF00018;
constexpr uint32_t kShopRefusedSound = 0x1AF00019;
constexpr uint32_t kShopLeaveSound = 0x1AF005F6;
// Pad bits: the held word's low byte, and the newly pressed confirm and back.
constexpr uint32_t kShopHeldPrevious = 0x88;
// Either bit of a direction mask is enough. With both directions held, previous wins because it is
// tested first.
constexpr uint32_t kShopHeldNext = 0x44;
constexpr uint32_t kShopHeldByte = 0xFF;
constexpr uint32_t kShopConfirm = 1u << 13;
// Either of the two bits, 0x8000 or 0x80000, counts as back.
constexpr uint32_t kShopBack = (1u << 15) | (1u << 19);
// Owner elements.
constexpr uint32_t kShopMainText = 0x61000006;
constexpr uint32_t kShopPriceLine = 0x6100000C;
constexpr uint32_t kShopHintA = 0x6100000E;
constexpr uint32_t kShopHintB = 0x6100000F;
constexpr uint32_t kShopFrames[2] = {0x61000046, 0x61000047};
constexpr uint32_t kShopPriceShown = 0x61000008;
constexpr uint32_t kShopAllChildren = 0xFFFFFFFFu;
// Dialogue frame animations: single item, other stock.
constexpr uint32_t kShopEnterSingle = 0x61000048;
constexpr uint32_t kShopLeaveSingle = 0x61000049;
constexpr uint32_t kShopEnterMany = 0x6100002D;
constexpr uint32_t kShopLeaveMany = 0x6100002C;
// Texts.
constexpr uint32_t kShopQuantityPrompt = 0x2800001B;
constexpr uint32_t kShopEmptyText = 0x28000038;
constexpr uint32_t kShopNoText = 0x28000000;
constexpr uint32_t kShopOwnedText = 0x2800013E;
// A refused confirm indexes this by the rank of the code's jump table target. A refused quantity
// step indexes it directly by code - 1, so the first three entries must stay in code order.
constexpr uint32_t kShopRefusalTexts[6] = {0x28000140, 0x28000141, 0x28000142, 0x2800045E, 0x2800013F, 0x280000E6};
// Covers codes 1 to 8, more than there are texts, because some codes may lead to no text.
constexpr uint32_t kShopRefusalTableEntries = 8;
constexpr uint32_t kShopItemHintA = 0x28000033;
constexpr uint32_t kShopItemHintB = 0x28000039;
constexpr uint32_t kShopQuantityHintA = 0x28000208;
constexpr uint32_t kShopQuantityHintB = 0x28000209;
constexpr uint32_t kShopPriceFormat = 0x28000034;
constexpr uint32_t kShopQuantityFormat = 0x2800013D;
constexpr uint32_t kShopPriceTextField = 680;  // the element's text shown instead of its ID
// Auto-repeat.
constexpr int32_t kShopItemRepeat = 30;
constexpr int32_t kShopItemRepeatMin = 10;
// Successive quantity delays are 20, 10, 6, 5, 4, 3 and then 2.
constexpr int32_t kShopQuantityRepeat = 20;
constexpr int32_t kShopQuantityRepeatMin = 2;
constexpr uint32_t kShopOwnerClose = 4;  // the owner's virtual slot that closes the shop
constexpr uint32_t kShopBaseStateReady = 4;
// Offset of the base state word; confirm and back are polled only while it holds
// kShopBaseStateReady.
constexpr uint32_t kShopBaseState = 728;

// One frame's working state.
struct ShopFrame {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;
  uint32_t owner;
  uint32_t slots;
  int32_t count;
  // Working selection. It reaches kSelected only at the end of the frame, so until then the old
  // and the new index can be compared.
  int32_t sel;
  // Forces the main text to be written again even though the selection has not moved.
  bool refresh = false;

  // The slot at index i, or 0 when the ring has no slots.
  uint32_t slot(int32_t i) const {
    return (slots != 0 && count > 0) ? slots + static_cast<uint32_t>(i) * SL::kSize : 0u;
  }
  // Returns 0 both for a ring without slots and for a slot that holds no record, so callers need
  // only one test.
  uint32_t record(int32_t i) const {
    uint32_t s = slot(i);
    return s != 0 ? ld32(s + SL::kRecord) : 0u;
  }
  // Only a stock of exactly 1 counts; a stock of -1 is handled like larger stock.
  bool single(int32_t i) const {
    uint32_t s = slot(i);
    return s != 0 && lds32(s + SL::kStock) == 1;
  }
  uint32_t find(uint32_t n, uint32_t id) {
    c.icall_this(site(n), guest_addr::ScreenItemB_FindElementByKey, owner, id);
    return c.g_eax;
  }
  void sound(uint32_t n, uint32_t id) { c.icall_cdecl(site(n), guest_addr::Sound_Start, id); }
  void text(uint32_t n, uint32_t element, uint32_t id) {
    c.icall_this(site(n), guest_addr::ScreenObject_SetWord652, element, id);
  }
  // Uses two call sites, n for the lookup and n + 1 for the text, so callers must leave a gap of
  // two.
  void hint(uint32_t n, uint32_t id, uint32_t text_id) {
    uint32_t e = find(n, id);
    if (e != 0) text(n + 1, e, text_id);
  }
  // Both dialogue frames play and start one animation.
  void frames(uint32_t n, uint32_t animation) {
    // Each frame element takes three call sites, so one call reserves six numbers: n = 13 covers
    // 13 to 18. A missing element is skipped and the other still plays.
    for (uint32_t k = 0; k < 2; ++k) {
      uint32_t e = find(n + 3 * k, kShopFrames[k]);
      if (e == 0) continue;
      c.icall_this(site(n + 3 * k + 1), guest_addr::ScreenItemA_SelectTrack, e, animation);
      c.icall_this(site(n + 3 * k + 2), guest_addr::ScreenItemA_Play, e, 0u, 1u);
    }
  }
  // Counted in frames: a base rate of 25 gives 50.
  uint32_t message_time() const { return 2u * ld32(guest_data::BaseRate); }
};

// Reads the held word of the active port, found by its index in an array of 32-bit words, and
// keeps the low byte, where both direction masks lie.
uint32_t shop_held(uint32_t pad) {
  return ld32(pad + PadManagerBase::kHeld + 4 * ld8(guest_data::ActivePadIndex)) & kShopHeldByte;
}

// The frames until the held direction repeats: base / steps, at least the minimum.
void shop_repeat_step(uint32_t self, int32_t base, int32_t minimum) {
  // Counting up before the division makes the first divisor 1, so a fresh press gets the full base
  // delay and the division never meets 0.
  int32_t steps = lds32(self + SS::kRepeatSteps) + 1;
  st32(self + SS::kRepeatSteps, static_cast<uint32_t>(steps));
  int32_t delay = base / steps;
  if (delay < minimum) delay = minimum;
  st32(self + SS::kRepeatDelay, static_cast<uint32_t>(delay));
}

// A held direction while the repeat delay runs only counts it down.
bool shop_repeat_waiting(uint32_t self) {
  int32_t delay = lds32(self + SS::kRepeatDelay);
  // The frame that counts the delay down to 0 still waits, so a delay of 30 puts 31 frames between
  // two moves. A negative delay is never counted down and blocks the direction until it is
  // released.
  if (delay == 0) return false;
  if (delay > 0) st32(self + SS::kRepeatDelay, static_cast<uint32_t>(delay - 1));
  return true;
}

// Restarts the owner's idle count; called for moves, confirms and held quantity steps.
void shop_idle_input(uint32_t owner) { st32(owner + SHS::kIdleFrames, 0); }

}  // namespace

// One frame runs in a fixed order: movement, confirm or back, the texts of the current mode, the
// message timer, the main text, then the slots. The quantity mode byte is read afresh at several
// of these steps, so a mode change made by confirm or back already shows in the same frame's
// texts.
GUEST_FUNCTION(0x1A6D50, ShopScreen_Animate) {
  uint32_t self = c.g_ecx;
  uint32_t pad = ld32(guest_data::PadManagerObject);
  ShopFrame f{c, site, self, ld32(self + ScreenItemAView::kOwner), ld32(self + SS::kSlots),
              lds32(self + SS::kSlotCount), lds32(self + SS::kSelected)};
  // After a reset the stored index is negative. Starting from 0 leaves the two different, which
  // makes the comparison near the end write the first description.
  if (f.sel < 0) f.sel = 0;
  // A shop without slots (no item on offer) has nothing to select: the slot steps are left out
  // and only leaving works.
  bool ring = f.slot(0) != 0;

  c.icall_std(site(1), guest_addr::Input_IsActivePadPresent);
  if (c.g_eax == 0) {
    // Without an active pad the owner is asked to close and only the base animation follows;
    // selection, timer and texts stay as they are.
    c.vcall(site(2), f.owner, kShopOwnerClose, 0u);
    c.g_ecx = self;
    c.ijump(guest_addr::ScreenItem_Animate);
    return;
  }
  st32(guest_data::ScreenInputStamp, ld32(guest_data::ItemModeCounter));

  // Selection movement round the ring.
  if (ld8(self + SS::kQuantityMode) == 0 && ring) {
    uint32_t held = shop_held(pad);
    bool moved = false;
    double zero = static_cast<double>(ldf32(guest_data::FloatZero));
    double turn = static_cast<double>(ldf32(guest_data::FloatTwoPi));
    double phase = static_cast<double>(ldf32(self + SS::kRingPhase));
    double step = static_cast<double>(ldf32(self + SS::kRingStep));
    if ((held & kShopHeldPrevious) != 0) {
      if (!shop_repeat_waiting(self)) {
        f.sound(3, kShopMoveSound);
        shop_idle_input(f.owner);
        st8(f.owner + SHS::kByte416, 0);
        // Wraps backwards: with three slots, 0 becomes -1 and then 2.
        if (--f.sel < 0) f.sel += f.count;
        phase = c.fprec(phase - step);
        // Keeps the phase from going negative: with a turn of 6 and a step of 2, phase 0 becomes
        // -2 and then 4.
        if (phase < zero) phase = c.fprec(phase + turn);
        stf32(self + SS::kRingPhase, static_cast<float>(phase));
        moved = true;
      }
    } else if ((held & kShopHeldNext) != 0) {
      if (!shop_repeat_waiting(self)) {
        f.sound(4, kShopMoveSound);
        shop_idle_input(f.owner);
        st8(f.owner + SHS::kByte416, 0);
        if (++f.sel >= f.count) f.sel -= f.count;
        phase = c.fprec(phase + step);
        // The negated test also wraps a phase exactly equal to a full turn, so 4 + 2 = 6 is stored
        // as 0 and not as 6.
        if (!(phase < turn)) phase = c.fprec(phase - turn);
        stf32(self + SS::kRingPhase, static_cast<float>(phase));
        moved = true;
      }
    } else {
      // Releasing the direction clears the delay, so the next press moves at once. Switching
      // straight to the other direction does not, and that one waits out the delay.
      st32(self + SS::kRepeatDelay, 0);
      st32(self + SS::kRepeatSteps, 0);
    }
    if (moved) {
      // kSelected still names the slot being left, whose chosen quantity is dropped. It is
      // negative on the first frame after a reset, when there is no such slot.
      int32_t shown = lds32(self + SS::kSelected);
      if (shown >= 0) st32(f.slot(shown) + SL::kQuantity, 0);
      shop_repeat_step(self, kShopItemRepeat, kShopItemRepeatMin);
      st8(self + SS::kQuantityMode, 0);
    }
  }

  // The purchase dialogue.
  if (ld32(self + kShopBaseState) == kShopBaseStateReady) {
    bool confirmed = false;
    // The confirm press is not taken when there are no slots, so control falls through to the back
    // button.
    if (ring) {
      c.icall_cdecl(site(5), guest_addr::Input_TakeNewlyPressed, kShopConfirm, 1u);
      confirmed = c.g_eax != 0;
    }
    if (confirmed) {
      uint32_t slot = f.slot(f.sel);
      shop_idle_input(f.owner);
      // Remembered now because the branches below change the mode byte.
      bool item_mode = ld8(self + SS::kQuantityMode) == 0;
      if (item_mode) {
        c.icall_this(site(6), guest_addr::ShopSlot_IncrementQuantity, slot);
        // Only item mode renews the refusal code. A confirm in quantity mode judges by the code
        // already stored here.
        st32(self + SS::kRefusal, c.g_eax);
      }
      uint32_t refusal = ld32(self + SS::kRefusal);
      if (refusal != 0) {
        f.sound(7, kShopRefusedSound);
        st32(self + SS::kMessageTimer, f.message_time());
        uint32_t e = f.find(8, kShopMainText);
        // The subtraction is unsigned, so code 0xFFFFFFFF becomes 0xFFFFFFFE and fails the range
        // test. Such a code still plays the sound and starts the timer, but leaves the text alone.
        if (e != 0 && refusal - 1 < kShopRefusalTableEntries) {
          uint32_t table = guest_data::ShopScreen_Animate_JumpTable;
          int32_t rank = routine_case_rank(table, kShopRefusalTableEntries, guest_addr::ShopScreen_Animate, table,
                                           ld32(table + 4 * (refusal - 1)));
          // Targets ranked past the six texts write nothing.
          if (rank >= 0 && rank < 6) f.text(9, e, kShopRefusalTexts[rank]);
        }
      } else if (item_mode) {
        f.sound(10, kShopEnterSound);
        st8(self + SS::kQuantityMode, 1);
        st8(f.owner + SHS::kByte416, 1);
        uint32_t e = f.find(11, kShopMainText);
        if (e != 0) {
          // Stops an earlier message's countdown, since the prompt replaces its text.
          st32(self + SS::kMessageTimer, SS::kNone);
          f.text(12, e, kShopQuantityPrompt);
        }
        f.frames(13, f.single(f.sel) ? kShopEnterSingle : kShopEnterMany);  // sites 13..18
      } else {
        f.frames(19, f.single(f.sel) ? kShopLeaveSingle : kShopLeaveMany);  // sites 19..24
        // Item mode is restored before the purchase, so the rest of the frame draws the item texts
        // whatever the purchase returns.
        st8(self + SS::kQuantityMode, 0);
        c.icall_this(site(25), guest_addr::ShopSlot_Purchase, slot);
        if (c.g_eax != 0) {
          f.sound(26, kShopEnterSound);
        } else {
          f.sound(27, kShopDoneSound);
          uint32_t e = f.find(28, kShopMainText);
          if (e != 0) {
            // Half the usual message time: 50 frames become 25.
            st32(self + SS::kMessageTimer, f.message_time() >> 1);
            f.text(29, e, kShopOwnedText);
          }
        }
      }
    } else {
      // Back is looked at only in a frame without a confirm, and it works with an empty ring too.
      c.icall_cdecl(site(30), guest_addr::Input_TakeNewlyPressed, kShopBack, 1u);
      if (c.g_eax != 0) {
        c.icall_cdecl(site(31), guest_addr::Input_ClearPortEdges, kShopBack, 0u);
        if (ld8(self + SS::kQuantityMode) == 0) {
          f.sound(32, kShopLeaveSound);
          c.icall_cdecl(site(33), guest_addr::Input_ClearPortEdges, kShopBack, 0u);
          c.vcall(site(34), f.owner, kShopOwnerClose, 0u);
        } else {
          f.sound(35, kShopRefusedSound);
          // Backing out drops the chosen quantity and keeps the shop open; the refresh puts the
          // description back in place of the prompt.
          if (ring) st32(f.slot(f.sel) + SL::kQuantity, 0);
          st8(self + SS::kQuantityMode, 0);
          f.refresh = true;
          f.frames(36, f.single(f.sel) ? kShopLeaveSingle : kShopLeaveMany);  // sites 36..41
        }
      }
    }
  }

  if (ld8(self + SS::kQuantityMode) == 0) {
    // Item mode: the price line of the selected item and the two hints.
    uint32_t e = f.find(42, kShopPriceLine);
    if (e != 0) {
      // Everything under the price line is hidden first and shown again only for a price above 0,
      // so an empty slot or a free item leaves the line hidden.
      c.icall_this(site(43), guest_addr::ScreenItemA_HideTree, e, kShopAllChildren, 1u);
      uint32_t slot = f.slot(f.sel);
      uint32_t record = f.record(f.sel);
      if (record != 0) {
        // A slot flag picks which of the record's two 16-bit prices decides whether the line
        // appears. The amount printed comes from ShopSlot_GetPrice.
        uint32_t price = (ld8(slot + SL::kFlags) & SL::kFlagSecondPrice) != 0
                             ? ld16(record + ShopItemRecord::kSecondPrice)
                             : ld16(record + ShopItemRecord::kPrice);
        if (price > 0) {
          c.icall_this(site(44), guest_addr::ScreenItemA_ShowTree, e, kShopPriceShown, 1u);
          c.icall_this(site(45), guest_addr::ShopSlot_CheckPurchase, slot, 0u);
          if (c.g_eax == 2) {
            f.text(46, e, kShopOwnedText);
            // Clearing the text pointer lets the owned text's ID show instead of the last
            // formatted price.
            st32(e + kShopPriceTextField, 0);
          } else {
            f.text(47, e, kShopNoText);
            c.icall_this(site(48), guest_addr::ShopSlot_GetPrice, slot);
            c.icall_cdecl(site(49), guest_addr::IdContainer_ResolveAndApply, guest_data::TextIdContainer,
                          kShopPriceFormat, self + SS::kPriceText, SS::kPriceTextChars, c.g_eax);
            // The element receives a pointer into this screen's own buffer, so the buffer must
            // stay valid while the element displays it.
            st32(e + kShopPriceTextField, self + SS::kPriceText);
          }
        }
      }
    }
    f.hint(50, kShopHintA, kShopItemHintA);
    f.hint(52, kShopHintB, kShopItemHintB);
  } else if (ring) {
    // Quantity mode: the held direction steps the quantity (not for a single item).
    uint32_t slot = f.slot(f.sel);
    if (!f.single(f.sel)) {
      uint32_t held = shop_held(pad);
      if ((held & kShopHeldPrevious) != 0) {
        // Here the idle count restarts even while the repeat delay is running; in item mode it
        // restarts only on an actual move.
        shop_idle_input(f.owner);
        if (!shop_repeat_waiting(self)) {
          c.icall_this(site(54), guest_addr::ShopSlot_IncrementQuantity, slot);
          uint32_t code = c.g_eax;
          if (code != 0) {
            f.sound(55, kShopRefusedSound);
            st32(self + SS::kMessageTimer, f.message_time());
            uint32_t m = f.find(56, kShopMainText);
            // Only codes 1 to 3 have a text here. Others still play the refusal sound and start
            // the timer.
            if (m != 0 && code - 1 < 3) f.text(57, m, kShopRefusalTexts[code - 1]);
          } else {
            f.sound(58, kShopDoneSound);
            f.refresh = true;
          }
          // A refused step is paced like a successful one, so holding the direction at a limit
          // does not sound on every frame.
          shop_repeat_step(self, kShopQuantityRepeat, kShopQuantityRepeatMin);
        }
      } else if ((held & kShopHeldNext) != 0) {
        shop_idle_input(f.owner);
        if (!shop_repeat_waiting(self)) {
          c.icall_this(site(59), guest_addr::ShopSlot_DecrementQuantity, slot);
          if (c.g_eax == 0) {
            f.sound(60, kShopDoneSound);
            f.refresh = true;
          } else {
            f.sound(61, kShopRefusedSound);
          }
          shop_repeat_step(self, kShopQuantityRepeat, kShopQuantityRepeatMin);
        }
      } else {
        st32(self + SS::kRepeatSteps, 0);
        st32(self + SS::kRepeatDelay, 0);
      }
    }
    uint32_t e = f.find(62, kShopPriceLine);
    if (e != 0) {
      // A single item shows just the price child; other stock shows all children of the line.
      c.icall_this(site(63), guest_addr::ScreenItemA_ShowTree, e,
                   f.single(f.sel) ? kShopPriceShown : kShopAllChildren, 1u);
      f.text(64, e, kShopNoText);
      c.icall_this(site(65), guest_addr::ShopSlot_GetPrice, slot);
      uint32_t price = c.g_eax;
      uint32_t quantity = ld32(slot + SL::kQuantity);
      // Passes the quantity, the unit price and their product, such as 3, 40 and 120. Both modes
      // format into the same buffer, which is refilled before it is shown.
      c.icall_cdecl(site(66), guest_addr::IdContainer_ResolveAndApply, guest_data::TextIdContainer,
                    kShopQuantityFormat, self + SS::kPriceText, SS::kPriceTextChars, quantity, price,
                    quantity * price);
      st32(e + kShopPriceTextField, self + SS::kPriceText);
    }
    f.hint(67, kShopHintA, kShopQuantityHintA);
    f.hint(69, kShopHintB, kShopQuantityHintB);
  }

  // The message timer runs out, then the main text comes back.
  int32_t timer = lds32(self + SS::kMessageTimer);
  // 0 means expired, positive is counting and negative is idle. A timer set earlier in this frame
  // is counted down at once, so 50 is stored as 49, and the text returns one frame after the count
  // reaches 0.
  if (timer == 0) {
    st32(self + SS::kMessageTimer, SS::kNone);
    f.refresh = true;
  } else if (timer > 0) {
    st32(self + SS::kMessageTimer, static_cast<uint32_t>(timer - 1));
  }

  if (f.sel != lds32(self + SS::kSelected) || f.refresh) {
    uint32_t e = f.find(71, kShopMainText);
    if (e != 0) {
      uint32_t id;
      if (ld8(self + SS::kQuantityMode) != 0) {
        id = kShopQuantityPrompt;
      } else if (f.record(f.sel) != 0) {
        id = ld32(f.record(f.sel) + ShopItemRecord::kDescription);
      } else {
        uint32_t slot = f.slot(f.sel);
        // An empty slot shows a text only if its flag asks for one; otherwise the ID is
        // 0xFFFFFFFF.
        id = (slot != 0 && (ld8(slot + SL::kFlags) & SL::kFlagEmptyText) != 0) ? kShopEmptyText : 0xFFFFFFFFu;
      }
      f.text(72, e, id);
    }
  }
  // Must come after the comparison above, which would otherwise never see a change of selection.
  st32(self + SS::kSelected, static_cast<uint32_t>(f.sel));

  // The ring test matters when a count remains but the slot pointer is 0.
  for (int32_t i = 0; i < f.count && ring; ++i) {
    c.icall_this(site(73), guest_addr::ShopSlot_Animate, f.slot(i), i == f.sel ? 1u : 0u,
                 static_cast<uint32_t>(f.sel), ldf32(self + SS::kRingPhase), ldf32(self + SS::kRingStep));
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItem_Animate);
}
