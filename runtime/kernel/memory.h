// The memory exports: the kernel's pool, contiguous-memory, system-memory, kernel-stack, I/O-space
// and virtual-memory exports on the runtime's allocators (the guest heap, the contiguous arena,
// the page bump allocator) and on the extended virtual-memory area, and the query exports.
//
// Portable; the host's page protection and memory status sit behind memory_os.h.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

// The host protection for a guest protection value: the low byte when it names one of
// PAGE_NOACCESS, PAGE_READONLY, PAGE_WRITECOPY, PAGE_EXECUTE, PAGE_EXECUTE_READ or
// PAGE_EXECUTE_READWRITE; PAGE_READWRITE otherwise.
uint32_t memory_host_protection(uint32_t guest_protect);

void bridge_ExAllocatePool();
void bridge_ExAllocatePoolWithTag();
void bridge_ExFreePool();
void bridge_ExQueryPoolBlockSize();
void bridge_MmGlobalData();
void bridge_MmAllocateContiguousMemory();
void bridge_MmAllocateContiguousMemoryEx();
void bridge_MmAllocateSystemMemory();
void bridge_MmClaimGpuInstanceMemory();
void bridge_MmCreateKernelStack();
void bridge_MmDeleteKernelStack();
void bridge_MmFreeContiguousMemory();
void bridge_MmFreeSystemMemory();
void bridge_MmGetPhysicalAddress();
void bridge_MmIsAddressValid();
void bridge_MmLockUnlockBufferPages();
void bridge_MmLockUnlockPhysicalPage();
void bridge_MmMapIoSpace();
void bridge_MmPersistContiguousMemory();
void bridge_MmQueryAddressProtect();
void bridge_MmQueryAllocationSize();
void bridge_MmQueryStatistics();
void bridge_MmSetAddressProtect();
void bridge_MmUnmapIoSpace();
void bridge_NtAllocateVirtualMemory();
void bridge_NtFreeVirtualMemory();
void bridge_NtProtectVirtualMemory();
void bridge_NtQueryVirtualMemory();
void bridge_MmDbgAllocateMemory();
void bridge_MmDbgFreeMemory();
void bridge_MmDbgQueryAvailablePages();
void bridge_MmDbgReleaseAddress();
void bridge_MmDbgWriteCheck();

std::span<const KernelBridgeEntry> kernel_bridges_memory();

// Forgets the counters, message budgets, clamped reservations and the heap reclaim switch (read
// again from RECOMP_HEAP_RECLAIM on next use).
void memory_reset_for_test();
