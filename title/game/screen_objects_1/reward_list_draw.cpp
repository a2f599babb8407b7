// Drawing of the reward list: one row per listed reward of the place's group (its name, an icon
// for earned or not, a highlight behind the selection), an eased scroll that brings the first
// visible row to the top, and the count of rows that fit.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_1/reward_table.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

namespace RLD = RewardListDraw;

}  // namespace

// (draw context, rectangle, place keys, colour block by value): EAX = the selected row's value, or
// -1 when it was not drawn.
GUEST_FUNCTION(0x1A8080, RewardTable_DrawList) {
  namespace RT = RewardTable;
  uint32_t self = c.g_ecx;
  uint32_t ctx = c.arg(0);
  uint32_t rect = c.arg(1);
  uint32_t keys = c.arg(2);
  // The colour block lies on the stack itself, so its address is taken instead of loading a
  // pointer. Together with the three words before it, it makes up the 44 bytes popped at the end.
  uint32_t block = c.arg_addr(3);
  uint32_t result = 0xFFFFFFFFu;
  {
    // Each call closes a fixed fraction of the remaining distance, using the target left by the
    // previous call, since the target is recomputed further down. With a factor of 0.1, a target
    // of 100 and a scroll of 0, the scroll becomes 10, then 19. Keep the order and the fprec
    // steps, because regrouping can change the rounded result.
    double target = ldf32(self + RT::kScrollTarget);
    double scroll = ldf32(self + RT::kScroll);
    double eased = c.fprec(c.fprec(c.fprec(target - scroll) * ldf32(guest_data::FloatTenth)) + scroll);
    stf32(self + RT::kScroll, static_cast<float>(eased));
    int32_t rx = lds32(rect + ViewRect::kX);
    int32_t ry = lds32(rect + ViewRect::kY);
    int32_t rw = lds32(rect + ViewRect::kWidth);
    int32_t rh = lds32(rect + ViewRect::kHeight);
    int32_t x = rx + RLD::kMargin;
    // The conversion takes its operand from the floating-point stack and returns the truncated
    // integer in EAX, so EAX must be read before another call. A larger scroll moves the first row
    // further up.
    c.fpush(ldf32(self + RT::kScroll));
    c.icall(site(1), guest_addr::Crt_ftol);
    int32_t y = ry + RLD::kMargin - static_cast<int32_t>(c.g_eax);
    int32_t w = rw - 2 * RLD::kMargin;
    // One sprite serves all rows: size, texture corners and colour are set once here, and the loop
    // changes only its position.
    GuestLocal sprite(c, RewardIconSprite::kSize, 4);
    st16(sprite + RewardIconSprite::kWidth, RLD::kIconSize);
    st16(sprite + RewardIconSprite::kHeight, RLD::kIconSize);
    stf32(sprite + RewardIconSprite::kU0, 0.0f);
    stf32(sprite + RewardIconSprite::kV0, 0.0f);
    stf32(sprite + RewardIconSprite::kU1, 1.0f);
    stf32(sprite + RewardIconSprite::kV1, 1.0f);
    st32(sprite + RewardIconSprite::kColour, screen_modulated_colour(c, site(2), block, RLD::kIconColour));
    c.icall_this(site(3), guest_addr::Object_ResolvePackageEntry180, ctx, ld32(guest_data::TextIconPackage),
                 DrawContextView::kFontId);
    st32(ctx + DrawContextView::kTextColour, screen_modulated_colour(c, site(4), block, ProgressListDraw::kTextColour));
    stf32(ctx + DrawContextView::kTextScale, 1.0f);

    uint32_t key1 = ld32(keys + WordPair::kFirst);
    uint32_t key2 = ld32(keys + WordPair::kSecond);
    uint32_t group = 0;
    uint32_t groups = ld32(self + RT::kGroups);
    for (uint32_t g = 0; g < ld16(self + RT::kGroupCount); ++g) {
      uint32_t cand = groups + g * RewardGroup::kSize;
      uint32_t k2 = ld32(cand + RewardGroup::kKey2);
      // The first key must be equal, while a zero second key on either side matches anything. Keys
      // (5, 3) accept a group (5, 0) or (5, 3) but not (5, 2). The first match in table order
      // wins, so a zero-key group placed earlier hides a more specific one.
      if (ld32(cand + RewardGroup::kKey1) == key1 && (k2 == key2 || k2 == 0 || key2 == 0)) {
        group = cand;
        break;
      }
    }
    // With no group or an empty reward pointer the loop is skipped: the old scroll target and
    // fitting count stay, and the result remains -1.
    uint32_t first = group != 0 ? ld32(group + RewardGroup::kFirst) : 0;
    if (first != 0) {
      stf32(self + RT::kScrollTarget, 0.0f);
      st16(self + RT::kFitting, 0);
      // Counts listed rewards only, whereas i walks all of them. The selected and first visible
      // indices are compared with j, so they are positions among the listed rows.
      int32_t j = 0;
      uint32_t count = ld32(group + RewardGroup::kCount);
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = first + i * RewardEntry::kSize;
        uint8_t s = 0;
        {
          GuestLocal state(c, 4, 4);
          // Cleared beforehand so that a lookup which writes nothing leaves the reward unlisted.
          st8(state.addr(), 0);
          c.icall_this(site(5), guest_addr::TwoBitIdStates_Get, guest_data::TwoBitIdStates,
                       ld32(entry + RewardEntry::kId), state.addr());
          s = ld8(state.addr());
        }
        // An unlisted reward advances neither y nor j, so it leaves no gap in the list.
        if ((s & RT::kStateListed) == 0) continue;
        GuestLocal box(c, ViewRect::kSize, 4);
        GuestLocal measure(c, TextMeasure::kSize, 4);
        c.icall_this(site(6), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer,
                     ld32(entry + RewardEntry::kName), 0u, 0u);
        uint32_t text = c.g_eax;
        st32(box + ViewRect::kX, static_cast<uint32_t>(x + RLD::kTextIndent));
        st32(box + ViewRect::kY, static_cast<uint32_t>(y));
        st32(box + ViewRect::kWidth, static_cast<uint32_t>(w - RLD::kTextIndent));
        st32(box + ViewRect::kHeight, static_cast<uint32_t>(RLD::kMeasureHeight));
        c.vcall(site(7), ctx, DrawContextView::kSlotMeasureText, measure.addr(), text, box.addr(), 1.0f);
        int32_t h = lds32(c.g_eax + TextMeasure::kHeight);
        if (h < RLD::kMinimumRowHeight) h = RLD::kMinimumRowHeight;
        // The box was measured with a provisional height; the text is drawn with the real one,
        // raised to the minimum row height.
        st32(box + ViewRect::kHeight, static_cast<uint32_t>(h));
        int32_t top = ld16(self + RT::kFirstVisible);
        if (j == top) {
          double sc = ldf32(self + RT::kScroll);
          // Adding the scroll back to y cancels the current offset and leaves the row's distance
          // from the top of the list. If the rows above take 80 and the scroll is 40, y is 40
          // below the margin and the target is 80.
          double to_top = c.fprec_sub(c.fprec_add(static_cast<double>(y), sc),
                                      static_cast<double>(ry + RLD::kMargin));
          stf32(self + RT::kScrollTarget, static_cast<float>(to_top));
        }
        // A row above the rectangle is skipped only if it lies more than one place before the
        // first visible row, so the one just before it is still drawn. Skipped rows still go
        // through the height and index steps below.
        bool skipped = (y + h < ry && j < top - 1) || ry + rh < y;
        if (!skipped) {
          c.icall_this(site(8), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer,
                       ld32(entry + RewardEntry::kName), 0u, 0u);
          c.vcall(site(9), ctx, DrawContextView::kSlotDrawText, c.g_eax, box.addr(), 1.0f,
                  ProgressListDraw::kTextAlignment, 0.0f);
          if (j == static_cast<int32_t>(ld16(self + RT::kSelected))) {
            uint32_t colour = screen_modulated_colour(c, site(10), block, ProgressListDraw::kHighlightColour);
            GuestLocal quad(c, SolidQuad::kSize, 4);
            GuestLocal area(c, ViewRect::kSize, 4);
            st32(area + ViewRect::kX, static_cast<uint32_t>(x));
            st32(area + ViewRect::kY, static_cast<uint32_t>(y));
            st32(area + ViewRect::kWidth, static_cast<uint32_t>(w));
            st32(area + ViewRect::kHeight, static_cast<uint32_t>(h));
            c.icall_cdecl(site(11), guest_addr::PictureQuad_BuildGlow, quad.addr(), area.addr(), colour);
            c.icall_this(site(12), guest_addr::SpriteQuad_Draw, quad.addr(), ctx);
            // Set only inside the drawn branch, so a selected row that was skipped reports -1.
            result = ld32(entry + RewardEntry::kValue);
          }
          st16(sprite + RewardIconSprite::kX, static_cast<uint16_t>(x + RLD::kIconIndent));
          // Centres the icon in the row: a height of 40 and an icon of 24 give an offset of 8.
          st16(sprite + RewardIconSprite::kY, static_cast<uint16_t>(y + ((h - RLD::kIconSize) >> 1)));
          uint32_t package = ld32(ld32(guest_data::GameStateInGameScreen) + ScreenGroup::kPackage);
          c.icall_this(site(13), guest_addr::SceneObject_QueryPackageEntry, ctx, package,
                       (s & RT::kStateEarned) != 0 ? RLD::kIconEarned : RLD::kIconOpen, 0u, 0u);
          c.vcall(site(14), ctx, RLD::kSlotDrawSprite, sprite.addr());
        }
        if (top <= j) {
          // Tests where the row will end once the scroll settles, not where it is now. With target
          // 100, scroll 50 and a row ending at 340, the settled bottom is 290, which fits a
          // rectangle ending at 300. The target was already set in this pass when j equalled top.
          // A row ending exactly on the edge does not count.
          double pending = c.fprec(static_cast<double>(ldf32(self + RT::kScrollTarget)) - ldf32(self + RT::kScroll));
          double bottom = c.fprec_sub(static_cast<double>(y + h), pending);
          if (static_cast<double>(ry + rh) > bottom)
            st16(self + RT::kFitting, static_cast<uint16_t>(ld16(self + RT::kFitting) + 1));
        }
        y += h + RLD::kRowGap;
        j += 1;
      }
    }
  }
  c.g_eax = result;
  c.ret(44);
}
