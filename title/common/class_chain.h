// The title's class descriptors, shared by the classes of every library: a descriptor's first word
// points to its base class's descriptor, 0 at the root. An object is of a kind when the chain that
// starts at its class's descriptor (what its descriptor slot answers) meets the kind's descriptor.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"

// Whether the chain of base descriptors that starts at desc (desc itself included) meets want.
inline bool class_chain_contains(uint32_t desc, uint32_t want) {
  for (uint32_t d = desc; d != 0; d = ld32(d)) {
    if (d == want) return true;
  }
  return false;
}
