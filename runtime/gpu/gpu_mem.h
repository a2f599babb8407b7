// Guest-memory access of the GPU front end: every address the title controls is checked against
// the window it must lie in before it is read or written.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/core/memory_layout.h"

// The guest word check of fences and DSP words: guest memory exists; the address is not below
// 0x4000; four bytes inside [0x80000000, 0x84000000) need the contiguous window; anything else
// must end within RAM.
bool guest_word_ok(uint32_t a);

// Whether [a, a + n) lies inside guest RAM [0x4000, RAM size) or inside the contiguous window
// (when it exists). n = 0 is refused.
bool gpu_guest_range_ok(uint32_t a, uint32_t n);

inline uint8_t* gpu_guest_ptr(uint32_t a) { return mem_guest_base() + a; }
inline uint32_t gpu_read32(uint32_t a) {
  uint32_t v;
  std::memcpy(&v, gpu_guest_ptr(a), 4);
  return v;
}
inline void gpu_write32(uint32_t a, uint32_t v) { std::memcpy(gpu_guest_ptr(a), &v, 4); }
