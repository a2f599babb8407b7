// Processor services, debug output and shut-down.
//
// Translated code cannot execute CPUID, RDTSC, IN and OUT; it calls cpuid_emulate, guest_rdtsc,
// port_in and port_out, which answer as the console's processor and I/O ports would. The kernel
// exports of this area end the program (HalReturnToFirmware, HalInitiateShutdown), report bug
// checks, and turn the debug exports (breakpoints, DbgPrint, assertions) into host log lines.
// No Windows header.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

// ---- services for translated code ------------------------------------------------------------

struct CpuidResult {
  uint32_t eax;
  uint32_t ebx;
  uint32_t ecx;
  uint32_t edx;
};

// The console's processor identification for a leaf (the sub-leaf is ignored); the caller copies
// the record to g_eax, g_ebx, g_ecx, g_edx. RECOMP_CPUID_NO_SIMD (read on the first call) clears
// MMX, FXSR and SSE from leaf 1.
void cpuid_emulate(uint32_t leaf, uint32_t sub_leaf, CpuidResult* out);
// The console's 733,333,333 Hz time-stamp counter, counted from the first call; the caller puts it
// in g_edx:g_eax.
uint64_t guest_rdtsc();
// Port input and output; size code 1 byte, 2 word, anything else doubleword. Only the status port
// 0x80C0 reads something (its vblank bit); the rest read 0 and writes are dropped, each distinct
// port and direction reported once (the first 32).
uint32_t port_in(uint16_t port, int size);
void port_out(uint16_t port, uint32_t value, int size);
// Makes the kit's CPUID, RDTSC, IN and OUT routines (runtime/core/guest_io.h) answer with the four
// functions above; start-up calls it before the title runs.
void processor_register_io();

// ---- kernel bridges ---------------------------------------------------------------------------

std::span<const KernelBridgeEntry> kernel_bridges_processor();

void bridge_DbgBreakPoint();
void bridge_DbgBreakPointWithStatus();
void bridge_DbgLoadImageSymbols();
void bridge_DbgPrint();
void bridge_DbgPrompt();
void bridge_DbgUnLoadImageSymbols();
void bridge_HalReturnToFirmware();
void bridge_KdDebuggerEnabled();
void bridge_KdDebuggerNotPresent();
void bridge_KeBugCheck();
void bridge_KeBugCheckEx();
void bridge_RtlAssert();
void bridge_READ_PORT_BUFFER_UCHAR();
void bridge_READ_PORT_BUFFER_USHORT();
void bridge_READ_PORT_BUFFER_ULONG();
void bridge_WRITE_PORT_BUFFER_UCHAR();
void bridge_WRITE_PORT_BUFFER_USHORT();
void bridge_WRITE_PORT_BUFFER_ULONG();
void bridge_RtlRip();
void bridge_HalInitiateShutdown();

// Registration points for the subsystems this area asks, filled during start-up; a point left
// empty is skipped (no vblank count reads as 0, no video player as not playing).
struct ProcessorHooks {
  // The number of vblanks so far.
  uint32_t (*vblank_count)() = nullptr;
  // Prints the missing-file summary once per process (reason "firmware" here).
  void (*missing_files_report)(const char* reason) = nullptr;
  // Non-zero while the host movie player plays a video.
  int (*fmv_host_playing)() = nullptr;
};
ProcessorHooks& processor_hooks();

// ---- building blocks shared with the host side and the tests ----------------------------------

// Counter ticks d at frequency f as 733,333,333 Hz cycles (unsigned 64-bit arithmetic).
uint64_t tsc_from_counter(uint64_t d, uint64_t f);

// The host's performance counter and its frequency (processor_win32.cpp / processor_posix.cpp).
uint64_t processor_host_counter();
uint64_t processor_host_frequency();
// Breaks into the host debugger when one is attached; nothing otherwise.
void processor_host_debug_break();
// Sleeps the calling thread.
void processor_host_sleep_ms(uint32_t ms);

// Forgets the time-stamp base, the no-SIMD flag, the port-0x80C0 toggle and the port notes, as at
// start (for tests).
void processor_reset_for_test();
// The number of port keys noted so far (at most 32).
uint32_t processor_port_notes_count();
