// The processor instructions that translated code cannot execute itself: CPUID, RDTSC, IN and
// OUT. Translated code calls these kit routines; the kernel replacement answers them as the
// console's processor and I/O ports would, through the hooks it registers at start-up. Until then
// (and in tests that register nothing) CPUID and RDTSC give zeros, IN reads zero and OUT is
// dropped.
#pragma once

#include <cstdint>

#include "runtime/core/guest_context.h"

struct GuestIoHooks {
  void (*cpuid)(uint32_t leaf, uint32_t sub_leaf, uint32_t out[4]) = nullptr;  // EAX EBX ECX EDX
  uint64_t (*rdtsc)() = nullptr;
  uint32_t (*port_in)(uint16_t port, int size) = nullptr;  // size 1 byte, 2 word, 4 doubleword
  void (*port_out)(uint16_t port, uint32_t value, int size) = nullptr;
};
extern GuestIoHooks guest_io_hooks;

// CPUID: leaf in EAX, sub-leaf in ECX; results in EAX, EBX, ECX, EDX.
inline void guest_cpuid(GuestContext& c) {
  uint32_t r[4] = {0, 0, 0, 0};
  if (guest_io_hooks.cpuid != nullptr) guest_io_hooks.cpuid(c.g_eax, c.g_ecx, r);
  c.g_eax = r[0];
  c.g_ebx = r[1];
  c.g_ecx = r[2];
  c.g_edx = r[3];
}

// RDTSC: the time-stamp counter in EDX:EAX.
inline void guest_rdtsc_op(GuestContext& c) {
  uint64_t t = guest_io_hooks.rdtsc != nullptr ? guest_io_hooks.rdtsc() : 0;
  c.g_eax = static_cast<uint32_t>(t);
  c.g_edx = static_cast<uint32_t>(t >> 32);
}

// IN AL/AX/EAX, port: the lower 1, 2 or 4 bytes of EAX take the value; the rest of EAX stays.
inline void guest_in(GuestContext& c, uint16_t port, int size) {
  uint32_t v = guest_io_hooks.port_in != nullptr ? guest_io_hooks.port_in(port, size) : 0;
  if (size == 1)
    c.g_eax = (c.g_eax & 0xFFFFFF00u) | (v & 0xFFu);
  else if (size == 2)
    c.g_eax = (c.g_eax & 0xFFFF0000u) | (v & 0xFFFFu);
  else
    c.g_eax = v;
}

// OUT port, AL/AX/EAX.
inline void guest_out(GuestContext& c, uint16_t port, int size) {
  uint32_t v = size == 1 ? (c.g_eax & 0xFFu) : size == 2 ? (c.g_eax & 0xFFFFu) : c.g_eax;
  if (guest_io_hooks.port_out != nullptr) guest_io_hooks.port_out(port, v, size);
}
