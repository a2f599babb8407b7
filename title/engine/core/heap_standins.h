// Host stand-ins for the routines of other parts of the title that the memory manager calls (the
// list-node inserts and the chunk array's growth), for its tests and benchmarks.
#pragma once

#include <cstdint>

#include "runtime/core/dispatch.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"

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
    {guest_addr::ListNode_InsertAfter, &StandInListNodeInsertAfter},
    {guest_addr::ListNode_InsertBefore, &StandInListNodeInsertBefore},
    {guest_addr::Array8_Grow, &StandInKeyedPairArrayReserve},
};

}  // namespace heap_testing
