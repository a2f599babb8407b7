// In-place sorts of render sort entries {key, record, item, kind} by their key: a bubble sort that
// shortens each pass and stops after a pass without an exchange, so it is stable and an array
// already in order costs one pass.
#include "runtime/core/guest.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

constexpr uint32_t kSortEntryBytes = 16;

template <class Before>
void sort_entries(uint32_t entries, int32_t count, Before before) {
  for (int32_t n = count - 1; n >= 0; --n) {
    bool swapped = false;
    for (int32_t i = 1; i <= n; ++i) {
      const uint32_t a = entries + static_cast<uint32_t>(i - 1) * kSortEntryBytes;
      const uint32_t b = a + kSortEntryBytes;
      if (before(ldf32(b), ldf32(a))) {
        uint8_t tmp[kSortEntryBytes];
        for (uint32_t k = 0; k < kSortEntryBytes; ++k) tmp[k] = ld8(a + k);
        guest_copy(a, b, kSortEntryBytes);
        for (uint32_t k = 0; k < kSortEntryBytes; ++k) st8(b + k, tmp[k]);
        swapped = true;
      }
    }
    if (!swapped) return;
  }
}

}  // namespace

// cdecl (entries, count): smallest key first; a key that is not a number never moves.
GUEST_UNPLACED(RenderSortEntry_SortAscending) {
  sort_entries(c.arg(0), static_cast<int32_t>(c.arg(1)), [](float x, float y) { return x < y; });
  c.ret(0);
}

// cdecl (entries, count): largest key first.
GUEST_UNPLACED(RenderSortEntry_SortDescending) {
  sort_entries(c.arg(0), static_cast<int32_t>(c.arg(1)), [](float x, float y) { return x > y; });
  c.ret(0);
}
