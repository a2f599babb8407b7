// Helpers shared by the runtime-library bridges: the guest's counted-string records, ASCII case
// and argument access.
#pragma once

#include <cstdint>

#include "runtime/kernel/kernel_bridge.h"

namespace rtl {

// A counted string (ANSI or Unicode): u16 length and maximum length in bytes, then the buffer.
struct CountedString {
  uint16_t length;
  uint16_t maximum;
  uint32_t buffer;
};

inline CountedString load_string(uint32_t record) {
  return {ld16(record), ld16(record + 2), ld32(record + 4)};
}
inline void store_string(uint32_t record, const CountedString& s) {
  st16(record, s.length);
  st16(record + 2, s.maximum);
  st32(record + 4, s.buffer);
}

// The largest value a u16 length field can hold: lengths computed above it are clamped or
// refused rather than left to wrap.
inline constexpr uint32_t kMaxCountedLength = 0xFFFF;

inline uint32_t ascii_lower(uint32_t ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; }
inline uint32_t ascii_upper(uint32_t ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; }

inline uint32_t arg(int k) { return kernel_arg(guest_ctx(), k); }
// A BOOLEAN argument: only its low byte carries the value.
inline bool flag_arg(int k) { return (arg(k) & 0xFF) != 0; }
inline void set_result(uint32_t eax) { guest_ctx().g_eax = eax; }

}  // namespace rtl
