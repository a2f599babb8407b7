// The switches of the title whose jump tables name case bodies inside the routine itself, where
// no document gives the bodies' addresses: the case bodies lie in the routine in the order of the
// cases it knows, so an entry's case is the rank of its target among the table's distinct targets
// inside the routine.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "runtime/core/guest.h"

// The rank of target among the distinct entries of the table that lie in [body_begin, body_end);
// -1 when target itself lies outside (an entry that names no body of the routine).
inline int32_t routine_case_rank(uint32_t table, uint32_t entries, uint32_t body_begin,
                                 uint32_t body_end, uint32_t target) {
  if (target < body_begin || target >= body_end) return -1;
  int32_t rank = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t other = ld32(table + 4 * i);
    if (other < body_begin || other >= body_end || other >= target) continue;
    bool first = true;
    for (uint32_t j = 0; j < i; ++j) {
      if (ld32(table + 4 * j) == other) first = false;
    }
    if (first) ++rank;
  }
  return rank;
}

// The case that entry `index` of a routine's jump table names, as a rank among the `cases` it
// lists, or -1 when the entry names none of them (its target lies outside the bodies, or past the
// listed cases): the routine then takes its own "none" path. Such a word is reported once per
// routine (`reported` is the routine's flag), with the routine's name and the word.
inline int32_t routine_case_or_none(uint32_t table, uint32_t entries, uint32_t body_begin,
                                    uint32_t body_end, uint32_t index, int32_t cases,
                                    const char* routine, std::atomic<bool>& reported) {
  uint32_t target = ld32(table + 4 * index);
  int32_t rank = routine_case_rank(table, entries, body_begin, body_end, target);
  if (rank >= 0 && rank < cases) return rank;
  if (!reported.exchange(true, std::memory_order_relaxed)) {
    std::fprintf(stderr, "[title] %s: jump-table word 0x%08X names none of its cases; none taken\n",
                 routine, target);
    std::fflush(stderr);
  }
  return -1;
}
