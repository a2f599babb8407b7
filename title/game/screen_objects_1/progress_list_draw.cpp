// The progress list screen's drawing: the eased scroll, the clipped list of the current page's
// rows with the selection highlighted, and the value and page title elements of the owning screen.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace {

namespace PLD = ProgressListDraw;

// A colour modulated by the screen's own colour block.
uint32_t progress_draw_modulate(GuestContext& c, uint32_t ret, uint32_t self, uint32_t colour) {
  // Hands over the address of this screen's own colour block, so every colour that Draw passes
  // through here follows the screen's current tint, whichever element it ends up on.
  return screen_modulated_colour(c, ret, self + ScreenItemAView::kColour, colour);
}

}  // namespace

// Writes a packed colour into the four float channels of a colour block.
GUEST_FUNCTION(0x19D2F0, ColourBlock_SetPacked) {
  // The lowest byte goes to the first channel and the highest to the fourth, each times one shared
  // factor. With the factor of 1/128 that the tests load, 0x80FF4001 gives 1/128, 0.5, 255/128 and
  // 1.0. Nothing is clamped, so a byte above 0x80 gives a channel above 1.
  uint32_t block = c.g_ecx;
  uint32_t colour = c.arg(0);
  double k = ldf32(guest_data::Float_335970);
  const uint32_t channels[4] = {ColourBlock::kChannel0, ColourBlock::kChannel1, ColourBlock::kChannel2,
                                ColourBlock::kChannel3};
  for (uint32_t b = 0; b < 4; ++b) {
    double byte = static_cast<double>((colour >> (8 * b)) & 0xFF);
    // The product is rounded by the guest's x87 control word first and then narrowed to a float
    // for the store.
    stf32(block + channels[b], static_cast<float>(c.fprec_mul(byte, k)));
  }
  c.ret(4);
}

// Draws in three stages: the clipped rows, which need the package entry to bind, then the full
// clip and the owner's two elements, then the base class's drawing. The last two stages run
// whether or not the package bound. The pass also leaves results for later frames: the scroll
// target that the next Draw eases to, and the count of fitting rows that Update uses to move the
// first visible row.
GUEST_FUNCTION(0x19D670, ProgressListScreen_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t ctx = c.arg(0);
  // Stays -1 unless the selected row is really reached and drawn below; the value element is then
  // given -1 instead of an old value.
  int32_t value = -1;
  {
    // The reference is a guest stack local, and the inner block ends its life before the closing
    // calls and the return.
    GuestLocal ref(c, PackageEntryRef::kSize, 4);
    uint32_t r = ref.addr();
    st32(r + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
    st32(r + PackageEntryRef::kTable, 0);
    st32(r + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
    c.icall_this(site(1), guest_addr::PackageEntryRef_BindByKey, r, ProgressListScreen::kPackageKey,
                 ProgressListScreen::kPackageEntry);
    // When the bind fails, the scroll, its target and the fitting count keep their old values and
    // no row is touched.
    if (c.g_eax != 0) {
      // Ease the scroll towards its target.
      double target = ldf32(self + ProgressListScreen::kScrollTarget);
      double scroll = ldf32(self + ProgressListScreen::kScroll);
      // Each of the three steps is rounded on its own by the control word, so they can't be merged
      // without changing result bits. With scroll 2, target 10 and a factor of 0.5 the new scroll
      // is 6. The target read here is the one left by the previous frame.
      double eased = c.fprec(c.fprec(c.fprec(target - scroll) * ldf32(guest_data::Float_2F61A0)) + scroll);
      stf32(self + ProgressListScreen::kScroll, static_cast<float>(eased));
      GuestLocal rect(c, ViewRect::kSize, 4);
      c.icall_this(site(2), guest_addr::ScreenObject_GetRect192, self, rect.addr());
      int32_t x = lds32(rect + ViewRect::kX);
      int32_t y = lds32(rect + ViewRect::kY);
      int32_t w = lds32(rect + ViewRect::kWidth);
      int32_t h = lds32(rect + ViewRect::kHeight);
      int32_t row_x = x + PLD::kMargin;
      int32_t row_w = w - 2 * PLD::kMargin;
      // The conversion routine takes its operand from the x87 stack and answers in EAX, dropping
      // the fraction.
      c.fpush(ldf32(self + ProgressListScreen::kScroll));
      c.icall(site(3), guest_addr::Crt_ftol);
      // A larger scroll moves the rows up: with y 50, scroll 6 and a margin of 5 the first listed
      // row starts at 49, one unit above the rectangle.
      int32_t row_y = y - static_cast<int32_t>(c.g_eax) + PLD::kMargin;
      int32_t bottom = y + h;
      // Clip to the screen's rectangle.
      st32(ctx + DrawContextView::kClipX, static_cast<uint32_t>(x));
      st32(ctx + DrawContextView::kClipY, static_cast<uint32_t>(y));
      st32(ctx + DrawContextView::kClipWidth, static_cast<uint32_t>(w));
      st32(ctx + DrawContextView::kClipHeight, static_cast<uint32_t>(h));
      // The clip is both stored in the context's fields and passed to its virtual method, so the
      // two must be given the same rectangle.
      c.vcall(site(4), ctx, DrawContextView::kSlotSetClip, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
              static_cast<uint32_t>(w), static_cast<uint32_t>(h));
      c.icall_this(site(5), guest_addr::Object_ResolvePackageEntry180, ctx, ld32(guest_data::TextIconPackage),
                   DrawContextView::kFontId);
      st32(ctx + DrawContextView::kTextColour, progress_draw_modulate(c, site(6), self, PLD::kTextColour));
      stf32(ctx + DrawContextView::kTextScale, 1.0f);
      // Cleared only after the easing has read it. The loop sets it again when it meets the first
      // visible row; if no listed row gets that far, it stays 0 and the list eases back to the
      // top.
      stf32(self + ProgressListScreen::kScrollTarget, 0.0f);
      st32(self + ProgressListScreen::kFitting, 0);

      c.icall_this(site(7), guest_addr::PackageEntryRef_GetItem, r, ProgressListScreen::kRowItem);
      uint32_t rows = c.g_eax;
      // Counts listed rows only, while i walks all the records. The selection and the first
      // visible row are positions in j, not record numbers.
      int32_t j = 0;
      // Rows that start at or below the bottom edge end the loop, so a selection further down is
      // neither highlighted nor gives its value.
      for (int32_t i = 0; row_y < bottom && i < lds32(self + ProgressListScreen::kRowCount); ++i) {
        c.icall_this(site(8), guest_addr::ProgressListScreen_IsRowListed, self, r, static_cast<uint32_t>(i));
        // An unlisted row takes no space: neither row_y nor j moves.
        if (c.al() == 0) continue;
        uint32_t rec = rows + static_cast<uint32_t>(i) * ProgressRowRecord::kSize;
        GuestLocal box(c, ViewRect::kSize, 4);
        GuestLocal measure(c, TextMeasure::kSize, 4);
        c.icall_this(site(9), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer,
                     ld32(rec + ProgressRowRecord::kName), 0u, 0u);
        uint32_t text = c.g_eax;
        st32(box + ViewRect::kX, static_cast<uint32_t>(row_x));
        st32(box + ViewRect::kY, static_cast<uint32_t>(row_y));
        st32(box + ViewRect::kWidth, static_cast<uint32_t>(row_w));
        // A provisional height for measuring only; the measured one replaces it before the box is
        // used for drawing.
        st32(box + ViewRect::kHeight, static_cast<uint32_t>(PLD::kMeasureHeight));
        c.vcall(site(10), ctx, DrawContextView::kSlotMeasureText, measure.addr(), text, box.addr(), 1.0f);
        int32_t hgt = lds32(c.g_eax + TextMeasure::kHeight);
        // Short names still take a full row: a measured 20 becomes 32 with the minimum the tests
        // expect.
        if (hgt < PLD::kMinimumRowHeight) hgt = PLD::kMinimumRowHeight;
        st32(box + ViewRect::kHeight, static_cast<uint32_t>(hgt));
        int32_t first = lds32(self + ProgressListScreen::kFirstVisible);
        // One row above the first visible one is drawn too, as part of it can lie inside the clip
        // while the scroll is still easing. Rows higher than that are measured but not drawn,
        // because their heights are needed to place the rows below.
        if (j >= first - 1) {
          if (j == first) {
            double s = ldf32(self + ProgressListScreen::kScroll);
            // Adding the scroll back and taking off the list's top gives the row's distance from
            // the start of the list: 6 + 91 - 55 = 42. Reaching that scroll puts the row at the
            // top margin.
            double top = c.fprec_sub(c.fprec_add(s, static_cast<double>(row_y)),
                                     static_cast<double>(y + PLD::kMargin));
            stf32(self + ProgressListScreen::kScrollTarget, static_cast<float>(top));
          }
          c.icall_this(site(11), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer,
                       ld32(rec + ProgressRowRecord::kName), 0u, 0u);
          c.vcall(site(12), ctx, DrawContextView::kSlotDrawText, c.g_eax, box.addr(), 1.0f,
                  PLD::kTextAlignment, 0.0f);
          if (j == lds32(self + ProgressListScreen::kSelected)) {
            GuestLocal quad(c, SolidQuad::kSize, 4);
            GuestLocal area(c, ViewRect::kSize, 4);
            st32(area + ViewRect::kX, static_cast<uint32_t>(row_x));
            st32(area + ViewRect::kY, static_cast<uint32_t>(row_y));
            st32(area + ViewRect::kWidth, static_cast<uint32_t>(row_w));
            st32(area + ViewRect::kHeight, static_cast<uint32_t>(hgt));
            uint32_t colour = progress_draw_modulate(c, site(13), self, PLD::kHighlightColour);
            c.icall_cdecl(site(14), guest_addr::PictureQuad_BuildGlow, quad.addr(), area.addr(), colour);
            c.icall_this(site(15), guest_addr::SpriteQuad_Draw, quad.addr(), ctx);
            // Taken only from the highlighted row, by its record, and shown later by the owner's
            // value element.
            value = lds32(rec + ProgressRowRecord::kValue);
          }
        }
        // The first visible row has already set the new target by now, so the scroll still to come
        // is known for it and for the rows after it.
        if (j >= first) {
          double pending = c.fprec(static_cast<double>(ldf32(self + ProgressListScreen::kScrollTarget)) -
                                   ldf32(self + ProgressListScreen::kScroll));
          // Judges the row where it will rest, not where it is now. With 36 still to scroll, a row
          // at 91 that is 40 high with a gap of 10 ends at 105; it counts for a bottom of 110 but
          // not for 104.
          double end = c.fprec_sub(static_cast<double>(row_y + hgt + PLD::kRowGap), pending);
          if (static_cast<double>(bottom) > end)
            st32(self + ProgressListScreen::kFitting, ld32(self + ProgressListScreen::kFitting) + 1);
        }
        row_y += hgt + PLD::kRowGap;
        j += 1;
      }
    }
  }
  // Back to the full viewport.
  st32(ctx + DrawContextView::kClipX, ld32(ctx + DrawContextView::kViewportX));
  st32(ctx + DrawContextView::kClipY, ld32(ctx + DrawContextView::kViewportY));
  st32(ctx + DrawContextView::kClipWidth, ld32(ctx + DrawContextView::kViewportWidth));
  st32(ctx + DrawContextView::kClipHeight, ld32(ctx + DrawContextView::kViewportHeight));
  // The call gets a zero origin and only the low 16 bits of the sizes, whereas the fields above
  // keep the whole words: 0x12340280 is stored as it is but passed as 0x280.
  c.vcall(site(16), ctx, DrawContextView::kSlotSetClip, 0u, 0u,
          static_cast<uint32_t>(ld16(ctx + DrawContextView::kViewportWidth)),
          static_cast<uint32_t>(ld16(ctx + DrawContextView::kViewportHeight)));

  uint32_t owner = ld32(self + ScreenItemAView::kOwner);
  c.icall_this(site(17), guest_addr::ScreenItemB_FindElementByKey, owner, PLD::kValueElement);
  uint32_t e = c.g_eax;
  // An owner without this element is allowed; the update is skipped.
  if (e != 0) {
    st32(e + ScreenElementItemView::kStyle, PLD::kStylePlain);
    uint32_t colour = progress_draw_modulate(c, site(18), self, PLD::kTextColour);
    c.call_this(site(19), ColourBlock_SetPacked, e + ScreenItemAView::kColour, colour);
    c.icall_this(site(20), guest_addr::ScreenObject_SetWord652, e, static_cast<uint32_t>(value));
    st8(e + ScreenElementItemView::kShadowFlag, 1);
    uint32_t shadow = progress_draw_modulate(c, site(21), self, PLD::kShadowColour);
    c.call_this(site(22), ColourBlock_SetPacked, e + ScreenElementItemView::kShadowColour, shadow);
    // The three words at the start of the block lie before its channels, so these stores leave the
    // packed shadow colour just written intact.
    stf32(e + ScreenElementItemView::kShadowColour, 1.0f);
    st32(e + ScreenElementItemView::kShadowWord1, 0);
    st32(e + ScreenElementItemView::kShadowWord2, 0);
  }
  c.icall_this(site(23), guest_addr::ScreenItemB_FindElementByKey, owner, PLD::kTitleElement);
  uint32_t e2 = c.g_eax;
  if (e2 != 0) {
    uint32_t page = self + ProgressListScreen::kPages +
                    ld32(self + ProgressListScreen::kPage) * ProgressPageEntry::kSize;
    uint32_t menu = ld32(guest_data::AreaMenuScreenObject);
    // The whole 16-bit mask must be equal, so a page that has further bits set is not special. The
    // menu's mode is read only when the mask matches.
    bool special = ld16(page + ProgressPageEntry::kMask) == PLD::kSpecialPageMask &&
                   ld32(menu + ProgressListScreen::kAreaMenuMode) != ProgressListScreen::kAreaMenuNoPages;
    st32(e2 + ScreenElementItemView::kStyle, special ? PLD::kStyleSpecialPage : PLD::kStylePlain);
    uint32_t colour = progress_draw_modulate(c, site(24), self, PLD::kTextColour);
    c.call_this(site(25), ColourBlock_SetPacked, e2 + ScreenItemAView::kColour, colour);
    c.icall_this(site(26), guest_addr::ScreenObject_SetWord652, e2, ld32(page + ProgressPageEntry::kTitle));
  }
  c.g_ecx = self;
  // The base drawing comes last, and its EAX is what the caller receives.
  c.icall_this(site(27), guest_addr::ScreenItem_Draw, self, ctx);
  c.ret(4);
}
