// Two-level switches of the screen classes whose byte table is known: each case value's byte
// picks a word of the jump table, which the compiler lays out directly in front of the byte
// table, one word per distinct byte value (0 to the highest).
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"

// The case that value `index` of the byte table selects, as a rank among the `cases` whose
// bodies lie in the routine in order from `routine`; -1 for a word that names none of them.
inline int32_t byte_switch_case(uint32_t byte_table, uint32_t values, uint32_t index, uint32_t routine,
                                int32_t cases, const char* name, std::atomic<bool>& reported) {
  uint32_t highest = 0;
  for (uint32_t i = 0; i < values; ++i) {
    uint32_t b = ld8(byte_table + i);
    if (b > highest) highest = b;
  }
  const uint32_t words = highest + 1;
  const uint32_t jump_table = byte_table - 4 * words;
  return routine_case_or_none(jump_table, words, routine, jump_table, ld8(byte_table + index), cases, name,
                              reported);
}
