// Host stand-ins for the routines of other parts of the title that the memory manager calls (the
// list-node inserts and the chunk array's growth), for its tests and benchmarks.
#pragma once

#include <cstdint>

#include "runtime/core/dispatch.h"

namespace heap_testing {

void StandInListNodeInsertAfter();
void StandInListNodeInsertBefore();
void StandInKeyedPairArrayReserve();

// Number of calls of the chunk-array growth whose growth step could never reach the minimum.
extern int g_reserve_stuck;

struct HeapStandIn {
  uint32_t guest;
  GuestFn fn;
};
// The stand-ins and the guest addresses they answer at.
inline constexpr HeapStandIn kHeapStandIns[] = {
    {0x1F5DC0, &StandInListNodeInsertAfter},
    {0x1F5DE0, &StandInListNodeInsertBefore},
    {0x1C20D0, &StandInKeyedPairArrayReserve},
};

}  // namespace heap_testing
