// The progress panel item's drawing: the item, then its counter (collected items against their
// maximum, for the game or for the area the owning menu shows), or the grid's values.
#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_classes/progress_items.h"
#include "title/game/screen_classes/screen_item.h"
#include "title/game/screen_classes/switch_tables.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

namespace PPD = ProgressPanelDraw;

// The counter cases in the order of their bodies in the routine.
enum ProgressDrawCase : int32_t { kGridValues, kTotal, kZero, kCount80, kCount100, kCount40, kPercent };

// One flag for the whole program run, so what byte_switch_case notes in it outlasts a single draw.
std::atomic<bool> progress_draw_reported{false};

}  // namespace

// target: the text font, the item, then by the element's case the counter text (handed to the
// first child to show, or drawn with a shadow) or the values of the grid's cells.
GUEST_FUNCTION(0x1B49E0, ProgressPanelItem_Draw) {
  // Kept in a local because the calls below load g_ecx with their own objects.
  const uint32_t self = c.g_ecx;
  const uint32_t target = c.arg(0);
  // The buffer is part of the item, so its address stays good after this routine returns; the
  // child below relies on that.
  const uint32_t text = self + PPD::kText;
  const uint32_t record = ld32(self + ScreenItemA::kRecord);
  c.icall_this(site(1), guest_addr::Object_ResolvePackageEntry180, target, ld32(guest_data::TextIconPackage),
               PPD::kFontEntry);
  c.icall_this(site(2), guest_addr::ScreenItem_Draw, self, target);
  // Later calls overwrite g_eax, so the item's own draw result is saved here and put back at the
  // end.
  const uint32_t result = c.g_eax;

  // Stays 0 without an owning group or when the lookup finds nothing; the area counters then keep
  // their defaults and show a plain 0.
  uint32_t area = 0;
  const uint32_t group = ld32(self + ScreenItemA::kGroup);
  if (group != 0) {
    const uint32_t a = ld32(group + PPD::kGroupAreaKeyA);
    uint32_t b = ld32(group + PPD::kGroupAreaKeyB);
    // For this one first key the group's second key is ignored and a fixed one is used in its
    // place.
    if (a == PPD::kSpecialAreaA) b = PPD::kSpecialAreaB;
    c.icall_this(site(3), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, a, b);
    area = c.g_eax;
  }

  const uint32_t id = ld32(record + ScreenElementRecord::kElementId);
  // An id outside the range, or one whose table entry leads to no known body (negative rank),
  // keeps this case and shows 0.
  int32_t which = kZero;
  // The subtraction is unsigned: an id below the first case wraps to a huge value, so one
  // comparison rejects both sides of the range.
  if (id - PPD::kFirstCase < PPD::kCaseValues) {
    // The rank is used directly as a ProgressDrawCase, so the enum has to keep the order of the
    // bodies.
    const int32_t rank = byte_switch_case(guest_data::ProgressPanelItem_Draw_CaseIndex, PPD::kCaseValues,
                                          id - PPD::kFirstCase, guest_addr::ProgressPanelItem_Draw, PPD::kCases,
                                          "ProgressPanelItem_Draw", progress_draw_reported);
    if (rank >= 0) which = rank;
  }

  auto format_one = [&](uint32_t ret, uint32_t format, uint32_t a) {
    c.icall_cdecl(ret, guest_addr::Crt_sprintf, text, format, a);
  };
  auto format_pair = [&](uint32_t ret, uint32_t a, uint32_t b) {
    c.icall_cdecl(ret, guest_addr::Crt_sprintf, text, guest_data::TextNumberPairFormat, a, b);
  };
  const uint32_t flags = ld16(record + ScreenElementRecord::kElementFlags);
  // Is 0 exactly when there is no area, so each read through it below sits behind a test of area.
  const uint32_t counters = area != 0 ? ld32(area + PPD::kRecordCounters) : 0;
  bool show = which != kGridValues;
  uint32_t a = 0;
  // All ones stands for "no maximum" and selects the single-number format further down.
  uint32_t b = 0xFFFFFFFFu;
  switch (which) {
    case kTotal:
      a = ld32(guest_data::CurrencyBalance);
      break;
    case kCount80:
      // Tested before bit 0, so flags of 3 hide the counter. Nothing is formatted then, and the
      // buffer and the child keep what they had.
      if ((flags & 0x2) != 0) {
        show = false;
      } else if ((flags & 0x1) != 0) {
        // Passes 0xFFFFFFFF where the layout reset passes a kind; the answer is set against a
        // fixed 80.
        c.icall_this(site(4), guest_addr::GameProgress_CountItem, guest_data::GameProgressRecord, 0xFFFFFFFFu);
        a = c.g_eax;
        b = 80;
      } else if (area != 0) {
        c.icall_this(site(5), guest_addr::SmallObject_GetRecordCounter, area, 0xFFFFFFFFu);
        a = c.g_eax;
        b = ld32(counters + PPD::kCounter80Max);
      }
      break;
    case kCount100:
      if ((flags & 0x1) != 0) {
        c.icall_this(site(6), guest_addr::GameProgress_GetByte86, guest_data::GameProgressRecord);
        // Only the low byte is the answer, the upper bits may hold anything: 0xFFFFFF55 gives
        // 0x55, shown as 85/100.
        a = c.g_eax & 0xFFu;
        b = 100;
      } else if (area != 0) {
        a = ld32(counters + PPD::kCounter100);
        b = ld32(counters + PPD::kCounter100Max);
      }
      break;
    case kCount40:
      if ((flags & 0x1) != 0) {
        c.icall_this(site(7), guest_addr::GameProgress_GetByte87, guest_data::GameProgressRecord);
        a = c.g_eax & 0xFFu;
        b = 40;
      } else if (area != 0) {
        a = ld32(counters + PPD::kCounter40);
        b = ld32(counters + PPD::kCounter40Max);
      }
      break;
    default:
      break;
  }
  // The percentage went through the switch untouched and is formatted here, since it needs its own
  // format. The text is then shown like the other counters.
  if (which == kPercent) {
    c.icall_this(site(8), guest_addr::GameProgress_ComputeTotal, guest_data::GameProgress);
    const uint32_t total = c.g_eax;
    // All ones from the total means there is no percentage, and a plain 0 without the percent sign
    // is written.
    if (total == 0xFFFFFFFFu) {
      format_one(site(9), guest_data::ProgressCounterFormat, 0);
    } else {
      format_one(site(10), guest_data::ProgressPercentFormat, total);
    }
  } else if (show) {
    if (b == 0xFFFFFFFFu) {
      format_one(site(11), guest_data::ProgressCounterFormat, a);
    } else {
      format_pair(site(12), a, b);
    }
  }

  if (show) {
    const uint32_t child = ld32(self + PPD::kFirstChild);
    if (child != 0) {
      // The child receives the address of the item's buffer, not a copy, so a later draw that
      // formats new text changes what the child points at.
      st8(child + PPD::kChildShadow, 1);
      c.icall_this(site(13), guest_addr::ScreenObject_SetWord652, child, PPD::kNoText);
      st32(child + PPD::kChildSubText, text);
    } else {
      // The rectangle must lie in guest memory because the called routines take its guest address.
      GuestLocal locals(c, PPD::kLocals, 4);
      const uint32_t rect = locals.addr();
      c.icall_this(site(14), guest_addr::ScreenObject_GetRect192, self, rect);
      if (ld32(record + ScreenElementRecord::kResourceId) == PPD::kWideResource) {
        st32(rect + ViewRect::kWidth, ld32(rect + ViewRect::kWidth) + PPD::kWideExtra);
      }
      // Crt_ftol takes its operand from the floating-point stack and returns the truncated integer
      // in g_eax. A height of 45 with a factor of 0.25 gives 11.25, so the text moves down 11.
      c.fpush(c.fprec_mul(static_cast<double>(lds32(rect + ViewRect::kHeight)),
                          static_cast<double>(ldf32(guest_data::Float_30E270))));
      c.icall(site(15), guest_addr::Crt_ftol);
      st32(rect + ViewRect::kY, ld32(rect + ViewRect::kY) + c.g_eax);
      // The unshifted position is kept so that the front text can return to it after the shadow.
      const int32_t x = lds32(rect + ViewRect::kX);
      const int32_t y = lds32(rect + ViewRect::kY);
      st32(rect + ViewRect::kX, static_cast<uint32_t>(x + PPD::kShadowOffset));
      st32(rect + ViewRect::kY, static_cast<uint32_t>(y + PPD::kShadowOffset));
      st32(target + PPD::kTargetColour, PPD::kShadowColour);
      // The shadow goes first, so that the text drawn second covers it where they overlap.
      c.vcall(site(16), target, PPD::kSlotDrawText, text, rect, 1.0f, PPD::kCounterFormat, 0u);
      st32(rect + ViewRect::kX, static_cast<uint32_t>(x));
      st32(rect + ViewRect::kY, static_cast<uint32_t>(y));
      st32(target + PPD::kTargetColour, PPD::kTextColour);
      c.vcall(site(17), target, PPD::kSlotDrawText, text, rect, 1.0f, PPD::kCounterFormat, 0u);
    }
  }

  if (which == kGridValues) {
    GuestLocal locals(c, PPD::kLocals, 4);
    const uint32_t rect = locals.addr();
    const uint32_t colour = locals + PPD::kLocalColour;
    int32_t x = PPD::kGridLeft;
    int32_t y = PPD::kGridTop;
    int32_t column = 0;
    // The table has no count; the key kEnd closes it. That closing row also makes the look at the
    // next row's key below valid for the last cell.
    for (uint32_t row = guest_data::ProgressPanelGridTable; ld32(row + ProgressGridCell::kKey) != ProgressGridCell::kEnd;
         row += ProgressGridCell::kSize) {
      const uint32_t first = ld32(row + PPD::kGetterA);
      // A cell without a first getter, or flagged to show no values, draws nothing but still takes
      // its place in the grid.
      if (first != 0 && (ld8(row + ProgressGridCell::kFlags) & PPD::kNoValues) == 0) {
        c.icall_this(site(18), first, guest_data::GameProgressRecord);
        // The getters answer in a signed byte: 0xFF becomes -1, while 0xFFFFFF05 becomes 5.
        const int32_t p = static_cast<int8_t>(c.g_eax & 0xFFu);
        const uint32_t second = ld32(row + PPD::kGetterB);
        // A missing second getter and one that answers -1 look the same from here on: only the
        // first value is printed.
        int32_t q = -1;
        if (second != 0) {
          c.icall_this(site(19), second, guest_data::GameProgressRecord);
          q = static_cast<int8_t>(c.g_eax & 0xFFu);
        }
        if (q != -1) {
          format_pair(site(20), static_cast<uint32_t>(p), static_cast<uint32_t>(q));
        } else {
          format_one(site(21), guest_data::ProgressCounterFormat, static_cast<uint32_t>(p));
        }
        // Pass 0 is the shifted shadow, pass 1 the text at the cell's own corner.
        const uint32_t cells[2][3] = {{static_cast<uint32_t>(x + PPD::kShadowOffset),
                                       static_cast<uint32_t>(y + PPD::kShadowOffset), PPD::kShadowColour},
                                      {static_cast<uint32_t>(x), static_cast<uint32_t>(y), PPD::kTextColour}};
        for (uint32_t pass = 0; pass < 2; ++pass) {
          // The whole rectangle is written again for each pass, so nothing a draw call does to it
          // can carry over.
          st32(rect + ViewRect::kX, cells[pass][0]);
          st32(rect + ViewRect::kY, cells[pass][1]);
          st32(rect + ViewRect::kWidth, static_cast<uint32_t>(PPD::kGridCellWidth));
          st32(rect + ViewRect::kHeight, static_cast<uint32_t>(PPD::kGridCellHeight));
          c.icall_this(site(22 + 2 * pass), guest_addr::TintRamp_GetColour, self + PPD::kTint, colour);
          // The call returns the address of a colour, of which only the top byte is used. A tint
          // of 0x7F010203 and a text colour ending in 326480 give 0x7F326480, so the text fades
          // with the item's tint.
          const uint32_t alpha = ld32(c.g_eax) >> PPD::kAlphaShift;
          st32(target + PPD::kTargetColour, (cells[pass][2] & 0x00FFFFFFu) | (alpha << PPD::kAlphaShift));
          c.vcall(site(23 + 2 * pass), target, PPD::kSlotDrawText, text, rect, 1.0f, PPD::kGridFormat, 0u);
        }
      }
      ++column;
      x += PPD::kGridCellWidth;
      if (column > PPD::kGridLastColumn) {
        column = 0;
        y += PPD::kGridCellHeight;
        // The row about to start is indented by its first cell, so the next table row's key is
        // read before the loop advances to it.
        x = ld32(row + ProgressGridCell::kSize + ProgressGridCell::kKey) == ProgressPanelLayout::kWideRowKey
                ? PPD::kGridWideLeft
                : PPD::kGridLeft;
      }
    }
  }
  c.g_eax = result;
  c.ret(4);
}
