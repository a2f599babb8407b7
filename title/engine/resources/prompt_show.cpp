// The prompt handle's show operation: the prompt box made, placed and registered with the
// renderer, the prompt text's markers expanded, the text word-wrapped into the box and the
// option lines written below it.
#include <string>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/memory.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/resources/prompt.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// True when the text at `at` begins with the `length` characters of the marker.
bool prompt_marker_at(uint32_t at, uint32_t marker, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i)
    if (ld8(at + i) != ld8(marker + i)) return false;
  return true;
}

}  // namespace

// (prompt record), pops 4. A failed allocation leaves the handle without a box: nothing is made
// or written.
GUEST_FUNCTION(0x1F26F0, PromptHandle_Show) {
  const uint32_t self = c.g_ecx;
  const uint32_t record = c.arg(0);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PromptBox::kSize, 0u);
  const uint32_t box = c.g_eax;
  if (box == 0) {
    c.ret(4);
    return;
  }
  c.icall_this(site(2), guest_addr::ArrayHost_ctor, box);
  st32(box + PromptBox::kVtable, guest_data::PromptBox_vtable);
  st32(box + PromptBox::kFrames, 0);
  st32(self + PromptHandle::kBox, box);
  st32(box + PromptBox::kItemFlags, PromptBox::kShowFlags);

  // Centred on the screen. The renderer's u16 at +12 is the horizontal extent here and +10 the
  // vertical one.
  const uint32_t renderer = ld32(guest_data::RendererObject);
  const int32_t w = ld16(renderer + RendererBase::kHeight);
  const int32_t h = ld16(renderer + RendererBase::kWidth);
  {
    GuestLocal rect(c, ViewRect::kSize);
    st32(rect + ViewRect::kX, static_cast<uint32_t>(w / 2 - PromptBox::kRectHalfLeft));
    st32(rect + ViewRect::kY, static_cast<uint32_t>(h / 2 - PromptBox::kRectHalfUp));
    st32(rect + ViewRect::kWidth, static_cast<uint32_t>(PromptBox::kRectWidth));
    st32(rect + ViewRect::kHeight, static_cast<uint32_t>(PromptBox::kRectHeight));
    c.icall_this(site(3), guest_addr::Console_SetRect, box, rect.addr());
  }
  stf32(box + PromptBox::kCharAspect, PromptBox::kShowCharAspect);
  const double half = static_cast<double>(ldf32(guest_data::FloatHalf));
  c.fpush(static_cast<double>(lds32(box + PromptBox::kPixelWidth)));  // FILD
  c.st(0) = c.fprec_mul(c.st(0), half);
  stf32(box + PromptBox::kScaleX, static_cast<float>(c.fpop()));
  c.fpush(static_cast<double>(lds32(box + PromptBox::kPixelHeight)));
  c.st(0) = c.fprec_mul(c.st(0), half);
  stf32(box + PromptBox::kScaleY, static_cast<float>(c.fpop()));
  st32(box + PromptBox::kAnswer, 0);
  const uint32_t kind = ld32(record + PromptRecord::kKind);
  const uint32_t count = ld16(record + PromptRecord::kOptionCount);
  st32(box + PromptBox::kKind, kind);
  st32(box + PromptBox::kCursor, ld16(record + PromptRecord::kExtra));
  st32(box + PromptBox::kOptionCount, count);
  c.icall_this(site(4), guest_addr::Renderer_AddItem, renderer, box);

  {
    GuestLocal buffer(c, PromptBox::kExpansionBytes + PromptBox::kNumberBytes);
    const uint32_t number = buffer + PromptBox::kExpansionBytes;
    // The expanded text, bounded by the buffer.
    std::string out;
    const uint32_t limit = PromptBox::kExpansionBytes - 1;
    auto put = [&](uint32_t from, uint32_t length) {
      for (uint32_t i = 0; i < length && out.size() < limit; ++i) out.push_back(ld8(from + i));
    };
    const uint32_t text = ld32(record + PromptRecord::kText);
    for (uint32_t at = text; ld8(at) != 0 && out.size() < limit;) {
      if (ld8(at) == '(') {
        if (prompt_marker_at(at, guest_data::PromptMarkerName, PromptBox::kLongMarker)) {
          const uint32_t name = ld32(record + PromptRecord::kNameText);
          put(name, guest_strlen(name));
          at += PromptBox::kLongMarker;
          continue;
        }
        if (prompt_marker_at(at, guest_data::PromptMarkerFixed, PromptBox::kLongMarker)) {
          put(guest_data::PromptInsertFixed, PromptBox::kFixedInsertLength);
          at += PromptBox::kLongMarker;
          continue;
        }
        if (prompt_marker_at(at, guest_data::PromptMarkerOption, PromptBox::kShortMarker)) {
          put(guest_data::TextPromptDefaultOption, PromptBox::kOptionInsertLength);
          at += PromptBox::kShortMarker;
          continue;
        }
        if (prompt_marker_at(at, guest_data::PromptMarkerNumber, PromptBox::kShortMarker)) {
          st8(number, 0);
          c.icall_cdecl(site(5), guest_addr::Crt_sprintf, number, guest_data::PromptNumberFormat,
                        ld32(record + PromptRecord::kNumber));
          put(number, guest_strlen(number, PromptBox::kNumberBytes - 1));
          at += PromptBox::kShortMarker;
          continue;
        }
      }
      out.push_back(ld8(at));
      ++at;
    }
    guest_write_string(buffer.addr(), out);

    // Word wrap at the box's column count: the line ends at the last blank or tab, or, without
    // one, one character before the limit (that character is lost).
    const uint32_t columns = ld16(box + TextConsole::kColumns);
    const uint32_t rows = ld16(box + TextConsole::kRows);
    uint32_t row = 0;
    auto write_line = [&](uint32_t line) {
      c.icall_this(site(6), guest_addr::Console_SetCursor, box, 0u, row);
      c.icall_cdecl(site(7), guest_addr::Console_Printf, box, line);
      ++row;
    };
    uint32_t start = buffer.addr();
    uint32_t brk = 0;
    for (uint32_t pos = buffer.addr(); ld8(pos) != 0; ++pos) {
      if (ld8(pos) == ' ' || ld8(pos) == '\t') brk = pos;
      if (pos - start >= columns) {
        if (brk != 0) {
          st8(brk, 0);
          write_line(start);
          start = brk + 1;
        } else {
          // No blank to break at: the terminator takes the last character's place.
          const uint32_t last = pos - 1;
          st8(last, 0);
          write_line(start);
          start = pos;
        }
        brk = 0;
      }
    }
    write_line(start);

    if (kind == static_cast<uint32_t>(PromptBox::kKindChoice)) {
      row = rows - count;
      for (uint32_t i = 0; i < count; ++i, ++row) {
        const uint32_t option = ld32(record + PromptRecord::kOptionTexts + 4 * i);
        if (option == 0) continue;
        c.icall_this(site(8), guest_addr::Console_SetCursor, box, PromptBox::kOptionColumn, row);
        c.icall_cdecl(site(9), guest_addr::Console_Printf, box, guest_data::PromptOptionFormat,
                      static_cast<uint32_t>(ld8(guest_data::PromptOptionMarkers + i)), option);
      }
    } else if (kind == static_cast<uint32_t>(PromptBox::kKindList)) {
      row = rows - count;
      for (uint32_t i = 0; i < count; ++i, ++row) {
        const uint32_t option = ld32(record + PromptRecord::kOptionTexts + 4 * i);
        if (option == 0) continue;
        const uint32_t column = columns / 2 - guest_strlen(option) / 2;
        c.icall_this(site(10), guest_addr::Console_SetCursor, box, column, row);
        c.icall_cdecl(site(11), guest_addr::Console_Printf, box, option);
      }
    }
  }
  c.ret(4);
}
