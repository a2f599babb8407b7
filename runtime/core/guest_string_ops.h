// The string instructions MOVS and STOS (bytes and dwords, single and REP) on the GuestContext,
// and plain block copies and fills between guest addresses.
//
//   c.g_esi = src; c.g_edi = dst; c.g_ecx = n;
//   x86_rep_movsd(c);          // REP MOVSD: ESI, EDI advanced by 4n (down while DF=1), ECX = 0
//   guest_copy(dst, src, 64);  // a block copy the guest does in a loop of its own (memmove)
//
// The instructions follow the direction flag c.g_df: elements step upwards while it is 0 and
// downwards while it is 1. They act element by element as the processor does, so a copy whose
// destination lies just ahead of its source in the direction of travel repeats the first
// elements (a forward REP MOVSB with EDI = ESI + 1 spreads the first byte). Addresses wrap at
// 4 GB: a block that runs past 0xFFFFFFFF goes on at guest 0, and no access ever reaches past
// the top of the guest space (a dword at 0xFFFFFFFE is bytes FFFFFFFE, FFFFFFFF, 0 and 1).
//
// The REP forms leave ESI and EDI past the last element and ECX = 0; with ECX = 0 they change
// nothing. The single forms move one element and leave ECX alone. STOSB stores AL, STOSD EAX.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"

namespace guest_string_detail {

inline constexpr uint64_t kSpace = 0x100000000ull;

// [a, a + n) lies below 4 GB without wrapping.
inline bool flat(uint32_t a, uint64_t n) { return uint64_t{a} + n <= kSpace; }

// A dword that may straddle the top of the guest space, byte by byte there.
inline uint32_t load32(uint32_t a) {
  if (a <= 0xFFFFFFFCu) return ld32(a);
  return static_cast<uint32_t>(ld8(a)) | static_cast<uint32_t>(ld8(a + 1)) << 8 |
         static_cast<uint32_t>(ld8(a + 2)) << 16 | static_cast<uint32_t>(ld8(a + 3)) << 24;
}
inline void store32(uint32_t a, uint32_t v) {
  if (a <= 0xFFFFFFFCu) {
    st32(a, v);
    return;
  }
  for (uint32_t i = 0; i < 4; ++i) st8(a + i, static_cast<uint8_t>(v >> (8 * i)));
}

// The lowest address of `count` elements of `size` bytes whose first element is at `first`,
// stepping down while down is set.
inline uint32_t span_low(uint32_t first, uint32_t count, uint32_t size, bool down) {
  return down ? first - (count - 1) * size : first;
}

// Element-by-element MOVS of count elements of size 1 or 4.
inline void movs_elements(uint32_t dst, uint32_t src, uint32_t count, uint32_t size, bool down) {
  const uint32_t step = down ? 0u - size : size;
  for (uint32_t i = 0; i < count; ++i) {
    if (size == 1) {
      st8(dst, ld8(src));
    } else {
      store32(dst, load32(src));
    }
    dst += step;
    src += step;
  }
}

// MOVS of count elements: one host move where the element order cannot show (no element reads
// what an earlier one wrote, and neither block wraps), element by element otherwise.
inline void movs(uint32_t dst, uint32_t src, uint32_t count, uint32_t size, bool down) {
  if (count == 0 || dst == src) return;
  const uint64_t bytes = uint64_t{count} * size;
  const uint32_t dst_low = span_low(dst, count, size, down);
  const uint32_t src_low = span_low(src, count, size, down);
  // Upwards an element reads ahead of what was written while the destination does not start
  // inside the source; downwards while the source does not start inside the destination.
  const uint32_t ahead = down ? src - dst : dst - src;
  const bool rereads = ahead < bytes;
  // A block whose span runs past the top (or, stepping down, below guest 0) is not flat.
  if (!rereads && flat(dst_low, bytes) && flat(src_low, bytes)) {
    std::memmove(guest_ptr(dst_low), guest_ptr(src_low), static_cast<size_t>(bytes));
    return;
  }
  movs_elements(dst, src, count, size, down);
}

// Fills count dwords upwards from a, splitting at the top of the guest space.
inline void fill32_up(uint32_t a, uint32_t word, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i, a += 4) store32(a, word);
}

}  // namespace guest_string_detail

// memmove between guest blocks: n bytes from src to dst, as if through a buffer. Blocks that
// wrap at 4 GB are copied byte by byte in the direction that keeps the source intact.
inline void guest_copy(uint32_t dst, uint32_t src, uint32_t n) {
  using namespace guest_string_detail;
  if (n == 0 || dst == src) return;
  if (flat(dst, n) && flat(src, n)) {
    std::memmove(guest_ptr(dst), guest_ptr(src), n);
  } else if (dst - src < n) {
    // The destination starts inside the source: copy from the top down.
    for (uint32_t i = n; i-- > 0;) st8(dst + i, ld8(src + i));
  } else {
    for (uint32_t i = 0; i < n; ++i) st8(dst + i, ld8(src + i));
  }
}

// n bytes of value from dst upwards.
inline void guest_fill(uint32_t dst, uint8_t value, uint32_t n) {
  using namespace guest_string_detail;
  if (flat(dst, n)) {
    std::memset(guest_ptr(dst), value, n);
    return;
  }
  const uint32_t below_top = static_cast<uint32_t>(kSpace - dst);
  std::memset(guest_ptr(dst), value, below_top);
  std::memset(guest_ptr(0), value, n - below_top);
}

// count dwords of word from dst upwards.
inline void guest_fill32(uint32_t dst, uint32_t word, uint32_t count) {
  guest_string_detail::fill32_up(dst, word, count);
}

// --- MOVS ---------------------------------------------------------------------------------------

// MOVSB: [EDI] = [ESI] (one byte); ESI and EDI step by 1.
inline void x86_movsb(GuestContext& c) {
  st8(c.g_edi, ld8(c.g_esi));
  const uint32_t step = c.g_df ? 0xFFFFFFFFu : 1u;
  c.g_esi += step;
  c.g_edi += step;
}

// MOVSD: [EDI] = [ESI] (one dword); ESI and EDI step by 4.
inline void x86_movsd(GuestContext& c) {
  using namespace guest_string_detail;
  store32(c.g_edi, load32(c.g_esi));
  const uint32_t step = c.g_df ? 0xFFFFFFFCu : 4u;
  c.g_esi += step;
  c.g_edi += step;
}

// REP MOVSB: ECX bytes from ESI to EDI.
inline void x86_rep_movsb(GuestContext& c) {
  const uint32_t n = c.g_ecx;
  const bool down = c.g_df != 0;
  guest_string_detail::movs(c.g_edi, c.g_esi, n, 1, down);
  const uint32_t moved = down ? 0u - n : n;
  c.g_esi += moved;
  c.g_edi += moved;
  c.g_ecx = 0;
}

// REP MOVSD: ECX dwords from ESI to EDI.
inline void x86_rep_movsd(GuestContext& c) {
  const uint32_t n = c.g_ecx;
  const bool down = c.g_df != 0;
  guest_string_detail::movs(c.g_edi, c.g_esi, n, 4, down);
  const uint32_t moved = down ? 0u - 4 * n : 4 * n;
  c.g_esi += moved;
  c.g_edi += moved;
  c.g_ecx = 0;
}

// --- STOS ---------------------------------------------------------------------------------------

// STOSB: [EDI] = AL; EDI steps by 1.
inline void x86_stosb(GuestContext& c) {
  st8(c.g_edi, c.al());
  c.g_edi += c.g_df ? 0xFFFFFFFFu : 1u;
}

// STOSD: [EDI] = EAX; EDI steps by 4.
inline void x86_stosd(GuestContext& c) {
  guest_string_detail::store32(c.g_edi, c.g_eax);
  c.g_edi += c.g_df ? 0xFFFFFFFCu : 4u;
}

// REP STOSB: ECX bytes of AL at EDI.
inline void x86_rep_stosb(GuestContext& c) {
  using namespace guest_string_detail;
  const uint32_t n = c.g_ecx;
  if (n == 0) return;
  const bool down = c.g_df != 0;
  guest_fill(span_low(c.g_edi, n, 1, down), c.al(), n);
  c.g_edi += down ? 0u - n : n;
  c.g_ecx = 0;
}

// REP STOSD: ECX dwords of EAX at EDI.
inline void x86_rep_stosd(GuestContext& c) {
  using namespace guest_string_detail;
  const uint32_t n = c.g_ecx;
  if (n == 0) return;
  const bool down = c.g_df != 0;
  fill32_up(span_low(c.g_edi, n, 4, down), c.g_eax, n);
  c.g_edi += down ? 0u - 4 * n : 4 * n;
  c.g_ecx = 0;
}
