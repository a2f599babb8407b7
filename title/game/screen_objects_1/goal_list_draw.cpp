// The goal list of the in-game display: measures the goal names to size and centre the column in
// the element's box, then draws each goal's icon, count and name, and the rows of the fixed table
// that the player's registered place selects.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_1/goal_list.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/game/screen_objects_1/text_panel.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace {

namespace GL = GoalList;
namespace SG = ScreenGroup;

// A run of consecutive rows in guest memory. The count stays 0 whenever rows is 0, so the loops
// over it need no separate test.
struct GoalListFixedTable {
  uint32_t rows = 0;   // guest address of the first row, 0 = none
  int32_t count = 0;
};

// The fixed table of the registered place: by the title's byte table for the places it covers.
// A byte of 0 selects the first table and 1 the second; any other value selects none.
GoalListFixedTable goal_list_fixed_table(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
  GoalListFixedTable t;
  if (c.g_eax == 0) return t;
  // The subtraction is unsigned, so a key below the first place wraps to a huge index and the one
  // comparison that follows rejects both ends. That check has to come before the byte load, since
  // the table is only indexed for places in this range.
  uint32_t k = ld32(c.g_eax + GL::kPlaceKey) - GL::kFirstPlace;
  if (k > GL::kLastPlace - GL::kFirstPlace) return t;
  uint8_t which = ld8(guest_data::GoalList_Draw_CaseIndex + k);
  if (which == GL::kCaseTableA) {
    t.rows = guest_data::GoalList_FixedRowsA;
    t.count = GL::kTableARows;
  } else if (which == GL::kCaseTableB) {
    t.rows = guest_data::GoalList_FixedRowsB;
    t.count = GL::kTableBRows;
  }
  return t;
}

void goal_list_rect(uint32_t at, int32_t x, int32_t y, int32_t w, int32_t h) {
  st32(at + ViewRect::kX, static_cast<uint32_t>(x));
  st32(at + ViewRect::kY, static_cast<uint32_t>(y));
  st32(at + ViewRect::kWidth, static_cast<uint32_t>(w));
  st32(at + ViewRect::kHeight, static_cast<uint32_t>(h));
}

// The locals of the draw: the element's box and the records handed to the context.
struct GoalListFrame {
  uint32_t box;
  uint32_t measure_box;
  uint32_t measured;
  uint32_t sprite;
  uint32_t text;
  uint32_t rect;
  uint32_t shadow;
};

int32_t goal_list_box(const GoalListFrame& f, uint32_t field) { return lds32(f.box + field); }

// The widest of the names measured in the measuring box.
int32_t goal_list_measure(GuestContext& c, uint32_t first_site, const GoalListFrame& f, uint32_t ctx, uint32_t name,
                          int32_t widest) {
  uint32_t t = screen_text_resolve(c, first_site, name);
  c.vcall(first_site + 1, ctx, GL::kSlotMeasureText, f.measured, t, f.measure_box, 1.0f);
  // The context's call returns the address of the measurement in eax, and its first word is the
  // width. Starting from the caller's running maximum lets the loops chain: 120 and then 140 gives
  // 140.
  int32_t w = lds32(c.g_eax);
  return w > widest ? w : widest;
}

// The icon of a row at the right of the column.
void goal_list_icon(GuestContext& c, uint32_t first_site, const GoalListFrame& f, uint32_t ctx, uint32_t package,
                    uint32_t icon, int32_t x, int32_t y) {
  // Only the position changes from row to row; GoalList_Draw fills the sprite's colour, size and
  // scale once beforehand. The coordinates are cut to 16 bits.
  st16(f.sprite + GoalSprite::kX, static_cast<uint16_t>(x));
  st16(f.sprite + GoalSprite::kY, static_cast<uint16_t>(y));
  // The sprite record carries no icon ID, so the icon has to be handed to the context by this call
  // before the sprite is drawn.
  c.icall_this(first_site, guest_addr::SceneObject_QueryPackageEntry, ctx, package, icon, 0u, 0u);
  c.vcall(first_site + 1, ctx, GL::kSlotSprite, f.sprite);
}

// A text drawn twice through `slot`: a dark copy moved by 2 pixels, then the coloured one.
void goal_list_shadowed(GuestContext& c, uint32_t first_site, const GoalListFrame& f, uint32_t ctx, uint32_t slot,
                        uint32_t text, uint32_t alignment, int32_t x, int32_t y, int32_t w, int32_t h) {
  goal_list_rect(f.rect, x, y, w, h);
  goal_list_rect(f.shadow, x + GL::kShadowOffset, y + GL::kShadowOffset, w, h);
  // The colour is state of the context, not an argument, so it must be set before each pass. The
  // dark pass goes first so that the coloured text lies on top, and the context is left with the
  // text colour.
  st32(ctx + DrawContextView::kTextColour, GL::kShadowColour);
  c.vcall(first_site, ctx, slot, text, f.shadow, 1.0f, alignment, 0u);
  st32(ctx + DrawContextView::kTextColour, GL::kTextColour);
  c.vcall(first_site + 1, ctx, slot, text, f.rect, 1.0f, alignment, 0u);
}

int32_t goal_list_min(int32_t a, int32_t b) { return a < b ? a : b; }

}  // namespace

// Works in three stages: settle which rows apply, fit and centre the box around the widest name,
// then draw from the top with one running offset. Both return paths hand back the base draw's eax
// and pop the one argument.
GUEST_FUNCTION(0x1A3580, GoalList_Draw) {
  namespace GE = GoalEntryView;
  namespace GC = GoalCountView;
  uint32_t self = c.g_ecx;
  uint32_t ctx = c.arg(0);
  // One block holds four rectangles (box, measuring box, text, shadow), the measurement, the
  // sprite and the number buffer, laid end to end in the order of the addresses below. A new
  // record needs its size added here.
  GuestLocal locals(c, 3 * ViewRect::kSize + TextMeasure::kSize + GoalSprite::kSize + GL::kTextBufferSize +
                           ViewRect::kSize, 4);
  GoalListFrame f{};
  f.box = locals.addr();
  f.measure_box = f.box + ViewRect::kSize;
  f.measured = f.measure_box + ViewRect::kSize;
  f.sprite = f.measured + TextMeasure::kSize;
  f.text = f.sprite + GoalSprite::kSize;
  f.rect = f.text + GL::kTextBufferSize;
  f.shadow = f.rect + ViewRect::kSize;

  c.icall_this(site(1), guest_addr::ScreenObject_GetRect192, self, f.box);
  c.icall_this(site(2), guest_addr::ScreenItem_Draw, self, ctx);
  // Later calls overwrite eax, so the base draw's result is kept here and put back before
  // returning.
  uint32_t result = c.g_eax;
  uint32_t owner = ld32(self + ScreenItemAView::kOwner);
  bool pair_mode = lds32(owner + GL::kOwnerMode) == GL::kModeValueAndMaximum;
  int32_t row_w = pair_mode ? GL::kRowWidthPair : GL::kRowWidthSingle;
  GoalListFixedTable fixed = goal_list_fixed_table(c, site(3));
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  c.icall_this(site(4), guest_addr::ScreenItemB_FindElement, display, GL::kElement, GL::kSelector, GL::kElementType);
  uint32_t element = c.g_eax;

  st32(f.sprite + GoalSprite::kColour, GoalSprite::kNeutral);
  st16(f.sprite + GoalSprite::kWidth, static_cast<uint16_t>(GL::kIconSize));
  st16(f.sprite + GoalSprite::kHeight, static_cast<uint16_t>(GL::kIconSize));
  st32(f.sprite + GoalSprite::kWord12, 0);
  st32(f.sprite + GoalSprite::kWord16, 0);
  stf32(f.sprite + GoalSprite::kScaleX, 1.0f);
  stf32(f.sprite + GoalSprite::kScaleY, 1.0f);
  st32(f.sprite + GoalSprite::kOwner, owner);

  bool special = ld8(display + SG::kCounterMode) != 0;
  int32_t goal_rows = element != 0 ? lds32(element + HudElementBuffer::kCount) : 0;
  uint32_t goals = ld32(display + SG::kGoalTable);
  bool draw_goals = false;
  bool measure = false;
  int32_t margin = 0;
  if (element == 0) {
    if (fixed.rows == 0) {
      c.g_eax = result;
      locals.release();
      c.ret(4);
      return;
    }
    // Fixed rows carry an icon but no number, so without goals the strip on the right shrinks to
    // one icon: in a box 400 wide the names are measured in 368.
    row_w = GL::kRowWidthFixedOnly;
    measure = true;
    margin = GL::kFixedOnlyMargin;
  } else if (!(goals == 0 && !(special && ld32(display + SG::kCounterKind) != 0))) {
    // Goals are listed when the goal table exists, or when the special counter is on with a
    // nonzero kind. With neither, both flags stay false and any fixed rows use the box as
    // reported.
    measure = true;
    draw_goals = true;
    margin = row_w + GL::kGoalMargin;
  }

  if (measure) {
    goal_list_rect(f.measure_box, goal_list_box(f, ViewRect::kX), 0, goal_list_box(f, ViewRect::kWidth) - row_w,
                   GL::kMeasureHeight);
    int32_t widest = 0;
    if (element != 0 && special) {
      // Every goal row shows this same name in the special case, so measuring it once is enough;
      // fixed names do not enter the width then.
      widest = goal_list_measure(c, site(5), f, ctx, GL::kSpecialName, widest);
    } else {
      for (int32_t r = 0; r < goal_rows; ++r) {
        uint32_t rec = goals + static_cast<uint32_t>(r) * GE::kSize;
        widest = goal_list_measure(c, site(7), f, ctx, ld32(rec + GE::kName), widest);
      }
      for (int32_t r = 0; r < fixed.count; ++r) {
        uint32_t row = fixed.rows + static_cast<uint32_t>(r) * GoalFixedRow::kSize;
        widest = goal_list_measure(c, site(9), f, ctx, ld32(row + GoalFixedRow::kName), widest);
      }
    }
    int32_t cw = widest + margin;
    // x is moved while the box still holds its old width; storing the new width first would make
    // the shift zero. The right shift rounds down: widths 401 and 586 give -185 >> 1 = -93, so an
    // x of 100 becomes 7.
    st32(f.box + ViewRect::kX,
         static_cast<uint32_t>(goal_list_box(f, ViewRect::kX) + ((goal_list_box(f, ViewRect::kWidth) - cw) >> 1)));
    st32(f.box + ViewRect::kWidth, static_cast<uint32_t>(cw));
  }

  int32_t bx = goal_list_box(f, ViewRect::kX);
  int32_t by = goal_list_box(f, ViewRect::kY);
  int32_t bw = goal_list_box(f, ViewRect::kWidth);
  int32_t icon_x = bx + bw - row_w;
  uint32_t package = ld32(display + SG::kPackage);
  int32_t offset = 0;
  if (draw_goals) {
    uint32_t counts = ld32(element + HudElementBuffer::kEntries);
    for (int32_t r = 0; r < goal_rows; ++r, offset += GL::kRowHeight) {
      // In the special case goals may be 0, so rec is then only a number, and the tests of special
      // must come before any load through it.
      uint32_t rec = goals + static_cast<uint32_t>(r) * GE::kSize;
      uint32_t ent = counts + static_cast<uint32_t>(r) * GC::kSize;
      int32_t y = by + offset;
      uint32_t icon = special ? GL::kSpecialIcon : ld32(rec + GE::kIcon);
      uint32_t name = special ? GL::kSpecialName : ld32(rec + GE::kName);
      goal_list_icon(c, site(11), f, ctx, package, icon, icon_x, y);

      int32_t v = 0;
      uint32_t m = GL::kNoMaximum;
      if (pair_mode) {
        if (special) {
          v = lds32(display + SG::kCounterShown);
          m = ld32(display + SG::kCounterTotal);
        } else {
          // The flags are tested in a fixed order and the first match decides. With the capped
          // flag, 5 remaining and a base of 3 give 3 of 3.
          uint32_t flags = ld32(rec + GE::kFlags);
          int32_t base = lds32(rec + GE::kBase);
          // The counts are signed 16-bit values: a remaining of 0xFFFF is -1, which the
          // remaining-only case shows as 0.
          int32_t remaining = static_cast<int16_t>(ld16(ent + GC::kRemaining));
          int32_t total = static_cast<int16_t>(ld16(ent + GC::kTotal));
          if ((flags & GE::kCapped) != 0) {
            v = goal_list_min(remaining, base);
            m = static_cast<uint32_t>(base);
          } else if ((flags & GE::kContents) != 0) {
            int32_t container = static_cast<int16_t>(ld16(ent + GC::kContainer));
            int32_t present = static_cast<int16_t>(ld16(ent + GC::kPresent));
            v = goal_list_min(container - present, base);
            m = static_cast<uint32_t>(base);
          } else if ((flags & GE::kRemainingOnly) != 0) {
            v = remaining < 0 ? 0 : remaining;
          } else {
            // A total of 7 with 2 remaining gives 5 of 7. A negative remaining would push the
            // difference above the total, so it is capped there.
            v = goal_list_min(total - remaining, total);
            m = static_cast<uint32_t>(total);
          }
        }
      } else if (special) {
        v = lds32(display + SG::kCounterTotal);
      } else {
        // With one number the row shows the target rather than the progress, so the remaining and
        // present counts play no part.
        uint32_t flags = ld32(rec + GE::kFlags);
        int32_t base = lds32(rec + GE::kBase);
        if ((flags & (GE::kCapped | GE::kContents)) != 0) {
          v = base;
        } else if ((flags & GE::kBasePlusOne) != 0) {
          v = base + 1;
        } else if ((flags & GE::kContainer) != 0) {
          v = static_cast<int16_t>(ld16(ent + GC::kContainer));
        } else {
          v = static_cast<int16_t>(ld16(ent + GC::kTotal));
        }
      }
      // All rows share the text buffer, so a number is formatted and drawn before the next row
      // reuses it.
      if (m == GL::kNoMaximum) {
        c.icall_cdecl(site(13), guest_addr::Crt_sprintf, f.text, guest_data::PromptNumberFormat,
                      static_cast<uint32_t>(v));
      } else {
        c.icall_cdecl(site(14), guest_addr::Crt_sprintf, f.text, guest_data::TextNumberPairFormat,
                      static_cast<uint32_t>(v), m);
      }
      goal_list_shadowed(c, site(15), f, ctx, GL::kSlotDrawString, f.text, GL::kNumberAlignment,
                         icon_x + GL::kIconSize, y, row_w - GL::kIconSize, GL::kRowHeight);
      uint32_t t = screen_text_resolve(c, site(17), name);
      goal_list_shadowed(c, site(18), f, ctx, GL::kSlotDrawText, t, GL::kNameAlignment, bx, y, bw - row_w,
                         GL::kRowHeight);
    }
  }
  // The offset goes on from the last goal row, so the fixed rows follow directly; with no goals
  // drawn it is still 0 and they start at the top of the box.
  for (int32_t r = 0; r < fixed.count; ++r, offset += GL::kRowHeight) {
    uint32_t row = fixed.rows + static_cast<uint32_t>(r) * GoalFixedRow::kSize;
    int32_t y = by + offset;
    goal_list_icon(c, site(20), f, ctx, package, ld32(row + GoalFixedRow::kIcon), icon_x, y);
    uint32_t t = screen_text_resolve(c, site(22), ld32(row + GoalFixedRow::kName));
    goal_list_shadowed(c, site(23), f, ctx, GL::kSlotDrawText, t, GL::kNameAlignment, bx, y, bw - row_w,
                       GL::kRowHeight);
  }
  c.g_eax = result;
  locals.release();
  c.ret(4);
}
