// The growth rule of the engine's growable arrays {capacity, growth step, count, data}.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/symbols/engine_core.h"

// New capacity = capacity + step, raised by further steps while below `needed` (when positive);
// the block is resized with MemRealloc (at `ret`) to that many elements of `element` bytes. Two
// cases are made safe: a step of 0 or less, which would never reach `needed`, takes `needed`
// itself; and a reallocation that fails leaves the array as it was, so the capacity never
// exceeds the block.
inline void grow_array(GuestContext& c, uint32_t ret, uint32_t array, int32_t needed,
                       uint32_t element) {
  const int32_t step = static_cast<int32_t>(ld32(array + RenderList::kGrowthStep));
  int32_t capacity = static_cast<int32_t>(ld32(array + RenderList::kCapacity)) + step;
  if (needed > 0) {
    if (step <= 0) {
      if (capacity < needed) capacity = needed;
    } else {
      while (capacity < needed) capacity += step;
    }
  }
  const uint32_t bytes = static_cast<uint32_t>(capacity) * element;
  c.icall_cdecl(ret, guest_addr::MemRealloc, ld32(array + RenderList::kRecords), bytes);
  if (c.g_eax == 0 && bytes != 0) return;
  st32(array + RenderList::kRecords, c.g_eax);
  st32(array + RenderList::kCapacity, static_cast<uint32_t>(capacity));
}
