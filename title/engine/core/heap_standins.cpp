#include "title/engine/core/heap_standins.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace heap_testing {

int g_reserve_stuck = 0;

void StandInListNodeInsertAfter() {
  GuestContext& g = guest_ctx();
  uint32_t node = g.g_ecx;
  uint32_t n = g.arg(0);
  uint32_t next = ld32(node + 4);
  st32(n, node);
  st32(n + 4, next);
  if (next != 0) st32(next, n);
  st32(node + 4, n);
  g.ret(4);
}

void StandInListNodeInsertBefore() {
  GuestContext& g = guest_ctx();
  uint32_t node = g.g_ecx;
  uint32_t n = g.arg(0);
  uint32_t prev = ld32(node);
  st32(n, prev);
  st32(n + 4, node);
  if (prev != 0) st32(prev + 4, n);
  st32(node, n);
  g.ret(4);
}

// KeyedPairArray_Reserve: capacity + step, further steps while below a positive minimum, then
// MemRealloc of the pair block. A step that can never reach the minimum is counted and given up.
void StandInKeyedPairArrayReserve() {
  GuestContext& g = guest_ctx();
  uint32_t self = g.g_ecx;
  int32_t minimum = lds32(g.arg_addr(0));
  int32_t step = lds32(self + 4);
  int32_t capacity = lds32(self) + step;
  if (minimum > 0 && capacity < minimum) {
    if (step <= 0) {
      ++g_reserve_stuck;
      g.ret(4);
      return;
    }
    while (capacity < minimum) capacity += step;
  }
  g.icall_cdecl(guest_addr::Array8_Grow + 1, guest_addr::MemRealloc, ld32(self + 12),
                8 * static_cast<uint32_t>(capacity));  // MemRealloc
  st32(self, static_cast<uint32_t>(capacity));
  st32(self + 12, g.g_eax);
  g.ret(4);
}

}  // namespace heap_testing
