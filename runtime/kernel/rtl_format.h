// Runtime-library exports that do more than a lookup or a copy: the sprintf family with a
// formatter that reads the title's arguments from guest memory, the interlocked operations and
// interlocked lists on guest memory, the reader-writer lock, and the exception exports (raising
// reports and returns; unwinding walks the title's handler chain and calls each handler as guest
// code).
#pragma once

#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

// Formats `format` into dst (at most size bytes, terminator included) with the arguments read
// from guest memory at the guest address `args`: a 32-bit argument is one word, a 64-bit one (an
// I64/ll/q integer or a double) two words, low word first, read where the previous argument
// ended, as the guest's 4-byte-aligned stack holds them. Returns the number of characters stored
// before the terminator; a null dst or a size of 0 stores nothing and returns 0.
uint64_t guest_printf_format(char* dst, uint64_t size, const char* format, uint32_t args);

// Registration point for the guest thread subsystem: the top (initial ESP) of the worker stack
// that the calling thread owns, 0 on threads without one. While empty, every thread is taken to
// run on the main guest stack.
struct RtlThreadHooks {
  uint32_t (*worker_stack_top)() = nullptr;
};
extern RtlThreadHooks rtl_thread_hooks;

// RtlRaiseException calls so far (only the first ten are reported).
int32_t rtl_raise_count();

// --- bridges (arguments as the kernel bridge convention reads them) ----------------------------
void bridge_ExAcquireReadWriteLockExclusive();
void bridge_ExAcquireReadWriteLockShared();
void bridge_ExInitializeReadWriteLock();
void bridge_ExReleaseReadWriteLock();
void bridge_ExInterlockedAddLargeInteger();
void bridge_ExInterlockedAddLargeStatistic();
void bridge_ExInterlockedCompareExchange64();
void bridge_ExRaiseException();
void bridge_ExRaiseStatus();
void bridge_ExfInterlockedInsertHeadList();
void bridge_ExfInterlockedInsertTailList();
void bridge_ExfInterlockedRemoveHeadList();
void bridge_InterlockedCompareExchange();
void bridge_InterlockedDecrement();
void bridge_InterlockedIncrement();
void bridge_InterlockedExchange();
void bridge_InterlockedExchangeAdd();
void bridge_InterlockedFlushSList();
void bridge_InterlockedPopEntrySList();
void bridge_InterlockedPushEntrySList();
void bridge_RtlRaiseException();
void bridge_RtlRaiseStatus();
void bridge_RtlUnwind();
void bridge_RtlSnprintf();
void bridge_RtlSprintf();
void bridge_RtlVsnprintf();
void bridge_RtlVsprintf();

// The 27 ordinals of this domain.
std::span<const KernelBridgeEntry> kernel_bridges_rtl_format();
