// The heap usage bar: the four title heaps side by side, each stretch proportional to its size
// with three counter boxes on the same scale.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/core/heap.h"
#include "title/engine/core/memory.h"
#include "title/engine/debug_tools/debug_pages.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_3.h"

namespace {

// A colour written once, lowest byte first, under its one-time bit.
void heap_bar_colour(uint32_t word, uint32_t bit, uint32_t colour) {
  const uint32_t flags = ld32(guest_data::HeapBarColourFlags);
  if ((flags & bit) != 0) return;
  st32(guest_data::HeapBarColourFlags, flags | bit);
  for (uint32_t i = 0; i < 4; ++i) st8(word + i, static_cast<uint8_t>(colour >> (8 * i)));
}

// trunc(scale x value): the word loaded as an unsigned number, the product under the precision
// control, truncated from the single-precision float.
int32_t heap_bar_width(GuestContext& c, float scale, uint32_t value) {
  const float product = static_cast<float>(
      c.fprec_mul(static_cast<double>(scale), x87_step::fild_unsigned(c, value)));
  return sse_cvt_to_int32(product, 0, true);
}

void heap_bar_slot(GuestContext& c, uint32_t ret, uint32_t panel, uint32_t slot, uint32_t colour,
                   int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  c.vcall(ret, panel, slot, colour, static_cast<uint32_t>(x1), static_cast<uint32_t>(y1),
          static_cast<uint32_t>(x2), static_cast<uint32_t>(y2));
}

}  // namespace

// The bar: background, a mark at the end of each present heap's stretch, and the boxes of its
// counters. AL = 1.
GUEST_FUNCTION(0x1DD7B0, HeapSumPanel_Draw) {
  const uint32_t self = c.g_ecx;
  heap_bar_colour(guest_data::HeapBarColourA, HeapBar::kFlagA, HeapBar::kColourA);
  heap_bar_colour(guest_data::HeapBarColourB, HeapBar::kFlagB, HeapBar::kColourB);
  heap_bar_colour(guest_data::HeapBarColourC, HeapBar::kFlagC, HeapBar::kColourC);
  c.icall(site(1), guest_addr::EmptyFunction);
  const int32_t width = lds32(self + TextConsole::kWindowRect + TextConsole::kRectWidth);
  // The total and the span are unsigned words loaded onto the x87 stack; only the scale is stored.
  const double total = x87_step::fild_unsigned(c, ld32(self + HeapSumPanel::kTotal));
  float scale = 0.0f;
  if (total != static_cast<double>(ldf32(guest_data::FloatZero))) {
    const uint32_t span = static_cast<uint32_t>(width - 2 * HeapBar::kEdge);
    scale = static_cast<float>(c.fprec_div(x87_step::fild_unsigned(c, span), total));
  }
  const bool raised = ld8(self + HeapSumPanel::kByte632) != 0;
  const int32_t d = raised ? HeapBar::kInset : 0;
  const uint32_t colour = ld32(self + HeapSumPanel::kPanelColour);
  const int32_t h = lds32(self + HeapSumPanel::kWord624);
  heap_bar_slot(c, site(2), self, HeapBar::kBoxSlot, colour, HeapBar::kEdge, d,
                width - HeapBar::kEdge, d + h);
  const int32_t mark_top = raised ? d - HeapBar::kMarkOver : d;
  const int32_t mark_bottom = raised ? d + h : d + h + HeapBar::kMarkOver;
  heap_bar_slot(c, site(3), self, HeapBar::kLineSlot, colour, HeapBar::kEdge, mark_top,
                HeapBar::kEdge, mark_bottom);
  const uint32_t slots[HeapSumPanel::kHeaps] = {guest_data::HeapTable, guest_data::HeapTableSlot1,
                                                guest_data::HeapTableSlot2,
                                                guest_data::HeapTableSlot3};
  int32_t x = HeapBar::kStart;
  for (uint32_t slot : slots) {
    const uint32_t heap = ld32(slot);
    if (heap == 0) continue;
    x += heap_bar_width(c, scale, ld32(heap + Heap::kRegionSize));
    heap_bar_slot(c, site(4), self, HeapBar::kLineSlot, colour, x, mark_top, x, mark_bottom);
  }
  x = HeapBar::kStart;
  for (uint32_t slot : slots) {
    const uint32_t heap = ld32(slot);
    if (heap == 0) continue;
    const int32_t a = heap_bar_width(c, scale, ld32(heap + HeapBar::kCounterA));
    const int32_t b = heap_bar_width(c, scale, ld32(heap + HeapBar::kCounterB));
    const int32_t e = heap_bar_width(c, scale, ld32(heap + HeapBar::kCounterC));
    heap_bar_slot(c, site(5), self, HeapBar::kBoxSlot, ld32(guest_data::HeapBarColourA), x, d + 1,
                  x + a, d + h - 1);
    heap_bar_slot(c, site(6), self, HeapBar::kBoxSlot, ld32(guest_data::HeapBarColourB), x + a,
                  d + 1, x + a + b, d + h - 1);
    heap_bar_slot(c, site(7), self, HeapBar::kBoxSlot, ld32(guest_data::HeapBarColourC), x + a + b,
                  d + 1, x + a + b + e, d + h - 1);
    x += heap_bar_width(c, scale, ld32(heap + Heap::kRegionSize));
  }
  c.set_al(1);
  c.ret(0);
}
