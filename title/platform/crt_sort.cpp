// The C runtime's qsort over guest memory, with a guest comparison function.
#include <algorithm>
#include <vector>

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

namespace {

// Merge sort of element indices by the guest comparison. The elements stay where they are while
// the comparison runs (it is handed pointers into the unchanged array), so a comparison that is
// not a consistent order can only give an odd order, never touch memory outside the array.
void crt_sort_indices(GuestContext& c, GuestSite site, uint32_t base, uint32_t width,
                      uint32_t compare, std::vector<uint32_t>& order) {
  std::vector<uint32_t> buffer(order.size());
  for (size_t run = 1; run < order.size(); run *= 2) {
    for (size_t lo = 0; lo < order.size(); lo += 2 * run) {
      size_t mid = std::min(lo + run, order.size());
      size_t hi = std::min(lo + 2 * run, order.size());
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        c.icall_cdecl(site(1), compare, base + order[i] * width, base + order[j] * width);
        // Take the right element only when the left one sorts strictly after it. Asking "is the
        // left above the right" also orders comparisons that only ever answer 1 or 0.
        buffer[k++] = static_cast<int32_t>(c.g_eax) > 0 ? order[j++] : order[i++];
      }
      while (i < mid) buffer[k++] = order[i++];
      while (j < hi) buffer[k++] = order[j++];
    }
    order.swap(buffer);
  }
}

}  // namespace

// qsort(base, count, width, compare): sorts count elements of width bytes in place, ascending by
// compare(a, b) (negative, 0 or positive); cdecl, no result.
GUEST_FUNCTION(0x274F00, Crt_qsort) {
  uint32_t base = c.arg(0);
  uint32_t count = c.arg(1);
  uint32_t width = c.arg(2);
  uint32_t compare = c.arg(3);
  if (count > 1 && width != 0) {
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    crt_sort_indices(c, site, base, width, compare, order);
    std::vector<uint8_t> sorted(static_cast<size_t>(count) * width);
    for (uint32_t i = 0; i < count; ++i) {
      for (uint32_t b = 0; b < width; ++b) sorted[i * width + b] = ld8(base + order[i] * width + b);
    }
    for (uint32_t i = 0; i < count * width; ++i) st8(base + i, sorted[i]);
  }
  c.ret(0);
}
