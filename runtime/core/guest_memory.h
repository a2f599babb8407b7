// Guest memory: the byte at guest address a lives at host address guest_base + a.
//
// Addresses are unsigned 32-bit values, so address arithmetic wraps as on the guest. Accesses have
// the guest's width and little-endian order (the host's own), need no alignment, and are not
// bounds-checked: a bad address faults in the host like a bad pointer would on the console.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Host address of guest address 0, published once the guest address space exists.
extern uint8_t* guest_base;

inline uint8_t* guest_ptr(uint32_t a) { return guest_base + a; }

template <class T>
inline T guest_load(uint32_t a) {
  T v;
  std::memcpy(&v, guest_base + a, sizeof(T));
  return v;
}
template <class T>
inline void guest_store(uint32_t a, T v) {
  std::memcpy(guest_base + a, &v, sizeof(T));
}

inline uint8_t ld8(uint32_t a) { return guest_base[a]; }
inline uint16_t ld16(uint32_t a) { return guest_load<uint16_t>(a); }
inline uint32_t ld32(uint32_t a) { return guest_load<uint32_t>(a); }
inline float ldf32(uint32_t a) { return guest_load<float>(a); }
inline double ldf64(uint32_t a) { return guest_load<double>(a); }

inline void st8(uint32_t a, uint8_t v) { guest_base[a] = v; }
inline void st16(uint32_t a, uint16_t v) { guest_store<uint16_t>(a, v); }
inline void st32(uint32_t a, uint32_t v) { guest_store<uint32_t>(a, v); }
inline void stf32(uint32_t a, float v) { guest_store<float>(a, v); }
inline void stf64(uint32_t a, double v) { guest_store<double>(a, v); }

// The title's data use self-relative offsets: a signed offset counted from the address of the
// offset field itself, 0 meaning absent. Address of what the field at `field` points to, or 0.
inline uint32_t guest_self_relative(uint32_t field) {
  uint32_t offset = ld32(field);
  return offset != 0 ? field + offset : 0;
}

// Signed views, for translated MOVSX and signed compares.
inline int8_t lds8(uint32_t a) { return static_cast<int8_t>(ld8(a)); }
inline int16_t lds16(uint32_t a) { return static_cast<int16_t>(ld16(a)); }
inline int32_t lds32(uint32_t a) { return static_cast<int32_t>(ld32(a)); }

// A guest LOCK CMPXCHG on a 32-bit word: a host atomic compare-exchange. Returns the old value.
inline uint32_t guest_cmpxchg32(uint32_t a, uint32_t expected, uint32_t desired) {
  __atomic_compare_exchange_n(reinterpret_cast<uint32_t*>(guest_base + a), &expected, desired,
                              false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return expected;
}

// Guest strings (NUL-terminated bytes). The read stops at the terminator or after max bytes.
inline uint32_t guest_strlen(uint32_t a, uint32_t max = 0xFFFFFFFFu) {
  uint32_t n = 0;
  while (n < max && ld8(a + n) != 0) ++n;
  return n;
}
inline std::string guest_string(uint32_t a, uint32_t max = 0xFFFFFFFFu) {
  std::string s;
  for (uint32_t n = 0; n < max; ++n) {
    char ch = static_cast<char>(ld8(a + n));
    if (ch == 0) break;
    s.push_back(ch);
  }
  return s;
}
// Writes s and its terminator at a.
inline void guest_write_string(uint32_t a, const std::string& s) {
  for (uint32_t n = 0; n < s.size(); ++n) st8(a + n, static_cast<uint8_t>(s[n]));
  st8(a + static_cast<uint32_t>(s.size()), 0);
}
// Byte copies between guest and host memory, wrapping per byte.
inline void guest_read_bytes(uint32_t a, void* dst, uint32_t n) {
  auto* d = static_cast<uint8_t*>(dst);
  for (uint32_t i = 0; i < n; ++i) d[i] = ld8(a + i);
}
inline void guest_write_bytes(uint32_t a, const void* src, uint32_t n) {
  auto* s = static_cast<const uint8_t*>(src);
  for (uint32_t i = 0; i < n; ++i) st8(a + i, s[i]);
}
