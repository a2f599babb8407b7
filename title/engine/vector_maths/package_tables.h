// Tables of the data packages that the vector-maths routines walk.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"

// The address of entry i of an IdTable (entries of `size` bytes from the self-relative offset at
// table + 4), or an offset from 0 when that offset is absent, as the title computes it.
inline uint32_t id_table_entry(uint32_t table, uint32_t i, uint32_t size) {
  return guest_self_relative(table + 4) + size * i;
}
