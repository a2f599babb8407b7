// The HudElement's draw step: icon colours, the base draw, then what the element shows: the goal
// list's icons, count text or bars, the goal icons of completed goals, or the value text.
#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/screen_objects_1/hud_element_state.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace {

namespace HD = HudDraw;
namespace IV = HudItemView;
namespace HB = HudElementBuffer;

// One flag is shared by the draws of all elements and handed to the counter icon lookup; being
// atomic, it can be touched from several threads without a data race.
std::atomic<bool> g_draw_icon_reported{false};

// Draws the text at `text` twice through the drawing object's text slot: the shadow colour at
// (x + shadow_dx, y + 2), then the text colour at (x + text_dx, y), 150 wide and `height` tall.
void hud_draw_text_pair(GuestContext& c, const GuestSite& site, uint32_t first, uint32_t drawer, uint32_t text,
                        int32_t x, int32_t y, int32_t height, int32_t shadow_dx, int32_t text_dx) {
  {
    // Both draws share this guest rectangle. The second rewrites x and y alone, so width and
    // height must survive the first call.
    GuestLocal rect(c, ViewRect::kSize, 4);
    st32(drawer + DrawContextView::kTextColour, HD::kShadow);
    st32(rect + ViewRect::kX, static_cast<uint32_t>(x + shadow_dx));
    st32(rect + ViewRect::kY, static_cast<uint32_t>(y + HD::kShadowDy));
    st32(rect + ViewRect::kWidth, static_cast<uint32_t>(HD::kTextWidth));
    st32(rect + ViewRect::kHeight, static_cast<uint32_t>(height));
    c.vcall(site(first), drawer, HD::kSlotDrawText, text, rect.addr(), HD::kScale, HD::kAlignment, 0u);
    // The shadow goes first so that the text lies on top of it. The drawing object keeps the text
    // colour afterwards, as the earlier colour is not saved.
    st32(drawer + DrawContextView::kTextColour, HD::kText);
    st32(rect + ViewRect::kX, static_cast<uint32_t>(x + text_dx));
    st32(rect + ViewRect::kY, static_cast<uint32_t>(y));
    c.vcall(site(first + 1), drawer, HD::kSlotDrawText, text, rect.addr(), HD::kScale, HD::kAlignment, 0u);
  }
}

// The screen rectangle of an item: {x, y, width, height}.
struct HudRect {
  int32_t x, y, w, h;
};

// The callee fills a rectangle in guest memory that lasts only as long as the inner block, so its
// fields are copied into the host struct before the block ends.
HudRect hud_item_rect(GuestContext& c, uint32_t ret, uint32_t item) {
  HudRect r{};
  {
    GuestLocal out(c, ViewRect::kSize, 4);
    c.icall_this(ret, guest_addr::ScreenObject_GetRect192, item, out.addr());
    r = {lds32(out + ViewRect::kX), lds32(out + ViewRect::kY), lds32(out + ViewRect::kWidth),
         lds32(out + ViewRect::kHeight)};
  }
  return r;
}

// A count the title treats as unsigned, loaded onto the x87 stack.
double hud_u32(const GuestContext& c, uint32_t v) { return x87_step::fild_unsigned(c, v); }

}  // namespace

// (drawing object) EAX = the base draw's result, 0 for a hidden element.
GUEST_FUNCTION(0x19E730, HudElement_Draw) {
  // ECX is saved at once because the calls below load it with other objects. The single stack
  // argument is popped by ret(4) on each way out.
  uint32_t self = c.g_ecx;
  uint32_t drawer = c.arg(0);
  // A hidden element in screen state 3 still passes the draw on through slot 22, but EAX is then
  // forced to 0, whatever that call returned.
  if (lds16(self + HudElementState::kVisibility) == 0) {
    if (lds32(self + IV::kScreenState) == 3) c.vcall(site(1), self, 22, drawer);
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t record = ld32(self + IV::kRecord);
  uint32_t id = ld32(record + ElementRecordView::kElementId);
  int32_t value = lds32(self + HudElementValue::kValue);
  // Icon colours are settled ahead of the base draw so that this draw can already use them. Here a
  // nonzero value, even a negative one, counts as lit.
  if (id == HD::kLitIcon) {
    c.icall_this(site(2), guest_addr::ColourBlock_SetPacked, self + IV::kColour, value != 0 ? HD::kLit : HD::kDimmed);
  } else if (id == HD::kThresholdIcon) {
    // Reaching the threshold lights the icon. Below it, the progress record's byte decides: with
    // threshold 10 and value 7, a byte of 12 dims the icon, while a byte of 8 forwards the draw
    // and skips the rest of this routine.
    uint32_t colour = HD::kLit;
    if (value < lds16(record + HD::kThreshold)) {
      if (static_cast<int32_t>(ld8(guest_data::GameProgressRecord + HD::kCounterMax)) <
          lds32(record + HD::kThreshold)) {
        // EAX stays as the forwarded call left it; the base draw does not run on this path.
        c.icall_this(site(3), guest_addr::TaskNode_ForwardSlot22IfState3, self, drawer);
        c.ret(4);
        return;
      }
      colour = HD::kDimmed;
    }
    c.icall_this(site(4), guest_addr::ColourBlock_SetPacked, self + IV::kColour, colour);
  }
  // Resolved on the drawing object before the text calls further down, and done even when the
  // element turns out to show no text.
  c.icall_this(site(5), guest_addr::Object_ResolvePackageEntry180, drawer, ld32(guest_data::TextIconPackage),
               HD::kFontId);
  c.icall_this(site(6), guest_addr::ScreenItem_Draw, self, drawer);
  // Later calls overwrite EAX, so the base draw's result is kept here and put back at the end.
  uint32_t result = c.g_eax;
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  // The buffer is part of the element, so the pointers stored in its children below remain valid
  // after this routine returns, for as long as the element exists.
  uint32_t text = self + HudElementState::kText;

  if (id == HudElementId::kGoalList) {
    int32_t k = lds32(self + HB::kSelected);
    uint32_t goals = ld32(display + ScreenGroup::kGoalTable);
    bool own_counter = ld8(display + ScreenGroup::kCounterMode) != 0;
    // A goal needs a selected index and a goal table. The display's own counter needs neither, so
    // k can be negative or goals 0 in here, and g must not be read in that mode.
    if ((k >= 0 && goals != 0) || own_counter) {
      uint32_t e = ld32(self + HB::kEntries) + static_cast<uint32_t>(k) * GoalCountEntry::kSize;
      uint32_t g = goals + static_cast<uint32_t>(k) * GoalTableEntry::kSize;
      int32_t total, remaining;
      uint32_t flags, icon;
      if (!own_counter) {
        total = lds16(e + HudGoalView::kTotal);
        remaining = lds16(e + GoalCountEntry::kRemaining);
        flags = ld32(g + GoalTableEntry::kFlags);
        icon = ld32(g + HudGoalView::kIcon);
      } else {
        total = lds32(display + ScreenGroup::kCounterTotal);
        remaining = lds32(display + ScreenGroup::kCounterShown);
        // Bit 0 makes the count below use the remaining number directly.
        flags = 1;
        icon = HD::kNoIcon;
        // The subtraction is unsigned, so a kind below the first one wraps to a huge index and
        // fails the single comparison that follows.
        uint32_t index = ld32(display + ScreenGroup::kCounterKind) - HD::kFirstCounterKind;
        if (index <= HD::kCounterKindLast) {
          int32_t which = routine_case_or_none(guest_data::HudElement_Draw_JumpTable, HD::kCounterIconEntries,
                                               guest_addr::HudElement_Draw, guest_data::HudElement_Draw_JumpTable, index,
                                               5, "HudElement_Draw", g_draw_icon_reported);
          // A negative result means no matching case; the icon then stays at kNoIcon and the
          // children keep the pictures they have.
          if (which >= 0) icon = HD::kCounterIcons[which];
        }
      }
      // With total 5 and remaining 2, bit 0 gives 2 and its absence gives 3, the number already
      // done.
      int32_t count = (flags & 1) != 0 ? remaining : total - remaining;
      if ((ld8(record + HD::kRecordByte3) & 1) == 0) {
        // Icons: one per item, or one icon and the count when there are more than it can show.
        int32_t shown = lds32(self + IV::kIconCount) < total ? HD::kTooManyShown : total;
        int32_t j = 0;
        // The counter j moves with the chain even on continue, so it is always the child's
        // position. Children from position shown onward are hidden.
        for (uint32_t ch = ld32(self + IV::kFirstChild); ch != 0; ch = ld32(ch + IV::kNextSibling), ++j) {
          if (j >= shown) {
            c.icall_this(site(7), guest_addr::ScreenItemA_HideTree, ch, HudGoalFly::kAllChildren, 1u);
            continue;
          }
          c.icall_this(site(8), guest_addr::ScreenItemA_ShowTree, ch, HudGoalFly::kAllChildren, 1u);
          if (shown == total) {
            // The first count children are lit: with total 5 and count 3, positions 0 to 2 are
            // lit, 3 and 4 dimmed.
            c.icall_this(site(9), guest_addr::ColourBlock_SetPacked, ch + IV::kColour,
                         j < count ? HD::kLit : HD::kDimmed);
          } else if (j == 0) {
            uint32_t second = (flags & HudGoalView::kBar10) != 0 ? ld32(g + HudGoalView::kBaseCount)
                                                                 : static_cast<uint32_t>(total);
            c.icall_cdecl(site(10), guest_addr::Crt_sprintf, text, guest_data::TextNumberPairFormat,
                          static_cast<uint32_t>(count), second);
            // The number pair starts at the icon's right edge: an icon at x 100 and 32 wide puts
            // it at 132, plus the shadow or text offset. The helper uses call sites 12 and 13,
            // which is why the next one is 14.
            HudRect r = hud_item_rect(c, site(11), ch);
            hud_draw_text_pair(c, site, 12, drawer, text, r.x + r.w, r.y, r.h, HD::kChildShadowDx, HD::kChildTextDx);
          } else {
            // Only child 0 stands beside the number pair, so the others are hidden again although
            // ShowTree has just run on them.
            c.icall_this(site(14), guest_addr::ScreenItemA_HideTree, ch, HudGoalFly::kAllChildren, 1u);
          }
          if (icon != HD::kNoIcon) c.icall_this(site(15), guest_addr::ScreenObject_SetWord652, ch, icon);
        }
      } else {
        // Bars: every child after the first, the first of them bar 0.
        uint32_t bar_flags = own_counter ? 0 : ld32(g + GoalTableEntry::kFlags);
        // With the display's own counter bar_flags is 0, which steers the bars to the branches
        // that read the display and keeps g from being read.
        int32_t b = 0;
        // The first child gets no bar width; with fewer than two children the loop does not run.
        uint32_t first = ld32(self + IV::kFirstChild);
        for (uint32_t ch = first != 0 ? ld32(first + IV::kNextSibling) : 0; ch != 0;
             ch = ld32(ch + IV::kNextSibling), ++b) {
          double f;
          int32_t e0 = lds16(e + HudGoalView::kContents), e2 = lds16(e + GoalCountEntry::kPresent);
          int32_t e4 = lds16(e + GoalCountEntry::kRemaining), e6 = lds16(e + HudGoalView::kTotal);
          if (b == 0) {
            if ((bar_flags & HudGoalView::kBar10) != 0) {
              // With base 2, e0 = 11 and e2 = 6 this is 1 - 5 / 10 = 0.5. The differences are
              // loaded as unsigned, so a negative one turns into a number near 4294967296 before
              // the division.
              int32_t base = lds32(g + HudGoalView::kBaseCount);
              f = c.fprec(1.0 - c.fprec_div(hud_u32(c, static_cast<uint32_t>(e2 - base + 1)),
                                            hud_u32(c, static_cast<uint32_t>(e0 - base + 1))));
            } else if ((bar_flags & HudGoalView::kBar20) != 0) {
              // With e4 = 3, e0 = 10 and base 4 the bar is 3 / 6 = 0.5.
              int32_t base = lds32(g + HudGoalView::kBaseCount);
              f = c.fprec_div(hud_u32(c, static_cast<uint32_t>(e4)),
                              hud_u32(c, static_cast<uint32_t>(e0 - base)));
            } else if ((bar_flags & HudGoalView::kBar40) != 0) {
              // With e4 = 4, e6 = 10 and base 2 the bar is 1 - 2 / 8 = 0.75.
              int32_t base = lds32(g + HudGoalView::kBaseCount);
              f = c.fprec(1.0 - c.fprec_div(hud_u32(c, static_cast<uint32_t>(e4 - base)),
                                            hud_u32(c, static_cast<uint32_t>(e6 - base))));
            } else {
              f = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) -
                          static_cast<double>(ldf32(display + ScreenGroup::kGoalFraction)));
            }
          } else if ((bar_flags & HudGoalView::kBar10) != 0) {
            f = c.fprec_div(hud_u32(c, static_cast<uint32_t>(e4)),
                            hud_u32(c, ld32(g + HudGoalView::kBaseCount)));
          } else if ((bar_flags & HudGoalView::kBar20) != 0) {
            // Works out as (e0 - e2) / base: with e0 = 10, e2 = 7 and base 6 it is 1 - 3 / 6 =
            // 0.5.
            int32_t base = lds32(g + HudGoalView::kBaseCount);
            f = c.fprec(1.0 - c.fprec_div(hud_u32(c, static_cast<uint32_t>(e2 - e0 + base)),
                                          hud_u32(c, static_cast<uint32_t>(base))));
          } else {
            // A shown count of 3 out of 4 leaves the bar at 0.25.
            f = c.fprec(1.0 - c.fprec_div(hud_u32(c, ld32(display + ScreenGroup::kCounterShown)),
                                          hud_u32(c, ld32(display + ScreenGroup::kCounterTotal))));
          }
          // The ratios can leave the range 0 to 1, for instance when a part exceeds its whole, and
          // f scales the full width next.
          f = hud_clamp_unit(f);
          double full = static_cast<double>(ldf32(ch + IV::kFullWidth));
          double target = c.fprec(full * f);
          double width = static_cast<double>(ldf32(ch + IV::kWidth));
          // A rebuilt element jumps to its target width; otherwise the bar closes part of the gap
          // per draw. With 0.25 in FloatQuarter, a width of 40 and a target of 80 give 50, then
          // 57.5. Intermediate results pass through fprec, so regrouping the terms may change the
          // last bits.
          if (ld8(self + HudElementState::kRebuild) == 0)
            width = c.fprec(width + c.fprec(c.fprec(target - width) *
                                             static_cast<double>(ldf32(guest_data::FloatQuarter))));
          else
            width = target;
          float w = static_cast<float>(width);
          // A bar is kept at least 4 wide, even at f = 0. The raised width is stored, so the next
          // draw eases from it.
          if (w < ldf32(guest_data::FloatFour)) w = 4.0f;
          stf32(ch + IV::kWidth, w);
          // Bars after bar 0 are pinned on the right: left edge 10, full width 100 and w = 30 give
          // x = 80, ending at 110. Bar 0 keeps its x and changes at its right end.
          if (b != 0)
            stf32(ch + IV::kX, static_cast<float>(c.fprec(c.fprec(static_cast<double>(ldf32(ch + IV::kLeftEdge)) + full) -
                                                          static_cast<double>(w))));
        }
      }
    }
  } else if (id == HudElementId::kGoalIcons) {
    // The chain runs from the last goal down to goal 0. With 3 goals and value 0b101, the first
    // item shows goal 2, the second is hidden, the third shows goal 0, and items beyond that are
    // hidden because i is negative.
    int32_t i = lds32(display + ScreenGroup::kGoalCount) - 1;
    uint32_t goals = ld32(display + ScreenGroup::kGoalTable);
    for (uint32_t item = ld32(self + IV::kSecondChain); item != 0; item = ld32(item + IV::kNextInSecondChain), --i) {
      // The mask keeps the shift count within 0 to 31; goal 32 would therefore read bit 0 again.
      if (i >= 0 && (static_cast<uint32_t>(value) & (1u << (i & 31))) != 0) {
        c.icall_this(site(16), guest_addr::ScreenObject_SetWord652, item,
                     ld32(goals + static_cast<uint32_t>(i) * GoalTableEntry::kSize + HudGoalView::kIcon));
        c.icall_this(site(17), guest_addr::ScreenItemA_ShowTree, item, HudGoalFly::kAllChildren, 1u);
      } else {
        c.icall_this(site(18), guest_addr::ScreenItemA_HideTree, item, HudGoalFly::kAllChildren, 1u);
      }
    }
  } else if (ld8(self + HudElementState::kAsText) != 0) {
    // A second value of -1 means there is none, and the main value is printed instead.
    int32_t second = lds32(self + HudElementState::kSecond);
    uint32_t v = static_cast<uint32_t>(second != -1 ? second : value);
    uint32_t c0 = ld32(self + IV::kFirstChild);
    int32_t number = lds16(self + HudElementState::kSecondNumber);
    // The halfword is read with its sign, so a stored 0xFFFF arrives here as -1 and selects the
    // single-number format.
    if (number != -1) {
      c.icall_cdecl(site(19), guest_addr::Crt_sprintf, text, guest_data::TextNumberPairFormat, v,
                    static_cast<uint32_t>(number));
    } else {
      uint32_t format = guest_data::ProgressCounterFormat;
      // The alternative format applies only when the main value is printed and a first child
      // exists whose record flags, returned in EAX, have bit 0 set.
      if (second == -1 && c0 != 0) {
        c.icall_this(site(20), guest_addr::ScreenItem_GetRecordFlags, c0);
        if ((c.g_eax & 1) != 0) format = guest_data::HudTextNumberAltFormat;
      }
      c.icall_cdecl(site(21), guest_addr::Crt_sprintf, text, format, v);
    }
    if (c0 != 0) {
      // With a child present, the text is handed to it by pointer instead of being drawn here.
      st8(c0 + IV::kTextVisible, HD::kTextVisibleFlag);
      c.icall_this(site(22), guest_addr::ColourBlock_SetPacked, c0 + IV::kColour, HD::kChildText);
      c.icall_this(site(23), guest_addr::ScreenObject_SetWord652, c0, HD::kTextPicture);
      st32(c0 + IV::kTextPointer, text);
      c.icall_this(site(24), guest_addr::ScreenItemA_FindChildByKey, self, HD::kCountUpChild);
      uint32_t c1 = c.g_eax;
      if (c1 != 0) {
        // A pending amount of 0 or more replaces the text with the main value and shows the
        // count-up child. Both children point at the same buffer, so the first one is hidden to
        // keep the number from appearing twice. A negative pending amount swaps them back.
        if (lds16(self + HudElementValue::kPending) >= 0) {
          c.icall_cdecl(site(25), guest_addr::Crt_sprintf, text, guest_data::ProgressCounterFormat,
                        static_cast<uint32_t>(value));
          c.icall_this(site(26), guest_addr::ScreenItemA_ShowTree, c1, HudGoalFly::kAllChildren, 1u);
          c.icall_this(site(27), guest_addr::ColourBlock_SetPacked, c1 + IV::kColour, HD::kChildText);
          c.icall_this(site(28), guest_addr::ScreenObject_SetWord652, c1, HD::kTextPicture);
          st8(c1 + IV::kTextVisible, HD::kTextVisibleFlag);
          st32(c1 + IV::kTextPointer, text);
          c.icall_this(site(29), guest_addr::ScreenItemA_HideTree, c0, HudGoalFly::kAllChildren, 1u);
        } else {
          c.icall_this(site(30), guest_addr::ScreenItemA_HideTree, c1, HudGoalFly::kAllChildren, 1u);
          c.icall_this(site(31), guest_addr::ScreenItemA_ShowTree, c0, HudGoalFly::kAllChildren, 1u);
        }
      }
    } else {
      // Without a child the element draws the text itself, starting at its own right edge.
      HudRect r = hud_item_rect(c, site(32), self);
      hud_draw_text_pair(c, site, 33, drawer, text, r.x + r.w, r.y, r.h, HD::kShadowDx, 0);
    }
  }
  // Reached only by a full draw. The early exits leave the mark set, so an element that was hidden
  // after a rebuild still jumps its bars to their targets when it is next drawn.
  st8(self + HudElementState::kRebuild, 0);
  c.g_eax = result;
  c.ret(4);
}
