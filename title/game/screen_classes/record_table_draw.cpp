// The record table item's drawing: the item, then per row of the chosen entry its name and its
// two recorded times, the chosen cell highlighted.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/screen_classes/record_table.h"
#include "title/game/screen_classes/screen_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

namespace RTD = RecordTableDraw;

// The call sites of one time's drawing; the first and the second time each have their own.
struct RecordTimeSites {
  uint32_t minutes, ceil, seconds, format, measure, draw, modulate, glow, quad;
};

// Frames to "minutes, seconds" in the item's text, measured and drawn right-aligned in the row
// `margin` units from its right edge; the box is left in the locals for the highlight.
void record_draw_time(GuestContext& c, const RecordTimeSites& at, uint32_t locals, uint32_t target,
                      float frames, uint32_t margin) {
  const uint32_t rect = locals + RTD::kRect;
  const uint32_t box = locals + RTD::kBox;
  const uint32_t text = locals + RTD::kText;
  const double fps = x87_step::fild_unsigned(c, ld32(guest_data::BaseRate));  // an unsigned count
  const double k = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), fps);
  const double t = static_cast<double>(frames);
  c.fpush(c.fprec_add(c.fprec_div(t, c.fprec_mul(60.0, fps)), k));
  c.icall(at.minutes, guest_addr::Crt_ftol);
  const int32_t minutes = static_cast<int32_t>(c.g_eax);
  const double rest = c.fprec_sub(c.fprec_mul(t, k), static_cast<double>(60 * minutes));
  c.icall_cdecl(at.ceil, guest_addr::Crt_ceil, rest);
  c.icall(at.seconds, guest_addr::Crt_ftol);
  const uint32_t seconds = c.g_eax;
  c.icall_cdecl(at.format, guest_addr::Crt_sprintf, text, guest_data::RecordTimeFormat,
                static_cast<uint32_t>(minutes), seconds);
  const int32_t x = lds32(rect + ViewRect::kX);
  const int32_t inner = lds32(rect + ViewRect::kWidth) - static_cast<int32_t>(margin);
  guest_copy(box, rect, ViewRect::kSize);
  st32(box + ViewRect::kWidth, static_cast<uint32_t>(inner));
  c.vcall(at.measure, target, RTD::kSlotMeasure, locals + RTD::kMeasured, text, box, 1.0f);
  const uint32_t measured = c.g_eax;
  const int32_t w = lds32(measured + RTD::kMeasuredWidth);
  const int32_t h = lds32(measured + RTD::kMeasuredHeight);
  st32(box + ViewRect::kX, static_cast<uint32_t>(x + inner - w - 2));
  st32(box + ViewRect::kWidth, static_cast<uint32_t>(w + 1));
  st32(box + ViewRect::kHeight, static_cast<uint32_t>(h + 1));
  c.vcall(at.draw, target, RTD::kSlotDrawText, text, box, 1.0f, RTD::kTimeFormat, 0u);
}

// The glow quad over the time's box, in the highlight colour under the item's tint.
void record_highlight(GuestContext& c, const RecordTimeSites& at, uint32_t self, uint32_t locals,
                      uint32_t target) {
  c.icall_this(at.modulate, guest_addr::TintRamp_ModulateColour, self + ScreenItemA::kTint,
               locals + RTD::kColour, RTD::kHighlightColour);
  c.icall_cdecl(at.glow, guest_addr::PictureQuad_BuildGlow, locals + RTD::kQuad, locals + RTD::kBox,
                ld32(locals + RTD::kColour));
  c.icall_this(at.quad, guest_addr::SpriteQuad_Draw, locals + RTD::kQuad, target);
}

}  // namespace

// target. With no entry available (index -1) only the item itself is drawn: there are no rows
// to show.
GUEST_FUNCTION(0x1B7530, RecordTableItem_Draw) {
  const uint32_t self = c.g_ecx;
  const uint32_t target = c.arg(0);
  uint32_t result = 0;
  {
    GuestLocal locals(c, RTD::kLocals, 4);
    const uint32_t rect = locals + RTD::kRect;
    c.icall_this(site(1), guest_addr::ScreenObject_GetRect192, self, rect);
    c.icall_this(site(2), guest_addr::ScreenItem_Draw, self, target);
    result = c.g_eax;
    const int32_t entry = static_cast<int8_t>(ld8(self + RecordTableItem::kEntryIndex));
    if (entry >= 0 && entry < static_cast<int32_t>(RecordTableItem::kEntries)) {
      const uint32_t rows = ld32(record_table_entry(static_cast<uint32_t>(entry)) + RecordTableEntry::kRows);
      const RecordTimeSites first{site(6), site(7), site(8), site(9), site(10), site(11), site(12), site(13), site(14)};
      const RecordTimeSites second{site(15), site(16), site(17), site(18), site(19), site(20), site(21), site(22), site(23)};
      for (uint32_t k = 0; k < RecordTableItem::kRows; ++k) {
        const uint32_t row = rows + k * RecordTableEntry::kRowSize;
        c.icall_this(site(3), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer,
                     ld32(row + RecordTableEntry::kRowName), 0u, 0u);
        c.vcall(site(4), target, RTD::kSlotDrawName, c.g_eax, rect, 1.0f, RTD::kNameFormat, 0u);
        c.icall_this(site(5), guest_addr::KeyedWordTable_Find, guest_data::BestValueTable,
                     ld32(row + RecordTableEntry::kRowKey));
        const uint32_t rec = c.g_eax;
        if (rec != 0) {
          const bool chosen_row = ld8(self + RecordTableItem::kRowIndex) == k;
          record_draw_time(c, first, locals.addr(), target, ldf32(rec + RTD::kFirstTime), RTD::kFirstMargin);
          if (chosen_row && ld8(self + RecordTableItem::kColumnFlag) == 1) {
            record_highlight(c, first, self, locals.addr(), target);
          }
          record_draw_time(c, second, locals.addr(), target, ldf32(rec + RTD::kSecondTime), RTD::kSecondMargin);
          if (chosen_row && ld8(self + RecordTableItem::kColumnFlag) == 0) {
            record_highlight(c, second, self, locals.addr(), target);
          }
        }
        st32(rect + ViewRect::kY, ld32(rect + ViewRect::kY) + RTD::kRowStep);
      }
    }
  }
  c.g_eax = result;
  c.ret(4);
}
