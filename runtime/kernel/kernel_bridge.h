// Kernel bridges: one host function per kernel export ordinal, run by the kernel call path when
// translated code calls through the title's kernel thunk table.
//
// A bridge works on the calling thread's GuestContext. On entry g_esp points at the first stack
// argument (the call path has already popped the return address); argument k is the guest word at
// g_esp + 4k, a 64-bit argument takes two words, low word first. A bridge leaves g_esp as it found
// it: the call path pops the ordinal's argument bytes afterwards. Register-argument exports read
// g_ecx and g_edx (InterlockedCompareExchange its comparand from g_eax). The result goes to g_eax
// (64-bit results to g_edx:g_eax); an export without a result sets g_eax = 0.
//
// Guest address 0 becomes a null pointer; any other address a becomes guest_base + a.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"

using KernelBridge = void (*)();

struct KernelBridgeEntry {
  uint32_t ordinal;
  KernelBridge bridge;
};

inline uint32_t kernel_arg(const GuestContext& ctx, int k) {
  return ld32(ctx.g_esp + 4u * static_cast<uint32_t>(k));
}
// A 64-bit argument that starts at argument k (low word first).
inline uint64_t kernel_arg64(const GuestContext& ctx, int k) {
  return uint64_t{kernel_arg(ctx, k)} | (uint64_t{kernel_arg(ctx, k + 1)} << 32);
}
inline uint8_t* kernel_host_ptr(uint32_t a) { return a ? guest_base + a : nullptr; }
// True when the guest range [a, a + n) ends at or below the end of the 4 GB guest space. A host
// pointer plus a guest length does not wrap as a guest address does, so a bridge that hands a
// guest range to a host routine refuses one that runs past the end: it would reach host memory
// beyond the guest space. (Inside the space an unbacked page faults as it would on the console.)
inline bool kernel_range_fits(uint32_t a, uint64_t n) { return uint64_t{a} + n <= 0x100000000ull; }
