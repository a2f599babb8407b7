// File reads, writes and close: NtReadFile / NtWriteFile at an explicit offset or the current
// position with their completion (IO_STATUS_BLOCK, event, APC), the deferred truncation, the read
// overlays, the optional "pending" answer for asynchronous handles, the close of host handles and
// the wait for file writes to settle before the program ends (window close, return to firmware).
//
// No Windows header: the host calls go through files_os.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

// The settle wait of the window close and of the return to firmware.
inline constexpr uint32_t kWriteSettleQuietMs = 1500;
inline constexpr uint32_t kWriteSettleLimitMs = 8000;

// The clock and the sleep of the write clock and the settle wait (null members: the host tick
// count and processor_host_sleep_ms). Tests install a fake clock whose sleep moves it.
struct WriteClocks {
  uint32_t (*tick_ms)() = nullptr;
  void (*sleep_ms)(uint32_t ms) = nullptr;
};
WriteClocks& write_clocks();

// Records a successful write now (the tick count of the write clock).
void file_note_write();
// Tick of the last successful write; 0 before the first.
uint32_t file_last_write_tick();
// Returns once no write has happened for `quiet` ms, or `limit` ms after the call.
void file_wait_writes_settled(uint32_t quiet_ms, uint32_t limit_ms);
// RECOMP_ASYNC_IO set (read once).
bool async_io_enabled();

// Closes a host handle the file layer may know: runs a pending truncation, drops the directory
// scan and the read overlay. 0, or 0xC0000008 for 0 and for the invalid-handle value.
uint32_t file_close(uint64_t handle);

// Back ends on host handles (status; io gets {Status, Information}).
struct HostIoStatus {
  uint32_t status = 0;
  uint32_t information = 0;
};
uint32_t nt_read_file_host(uint64_t handle, HostIoStatus* io, uint8_t* buffer, uint32_t length,
                           const int64_t* offset);
uint32_t nt_write_file_host(uint64_t handle, HostIoStatus* io, const uint8_t* buffer,
                            uint32_t length, const int64_t* offset);

std::span<const KernelBridgeEntry> kernel_bridges_io();
void bridge_NtReadFile();
void bridge_NtWriteFile();
void bridge_NtFlushBuffersFile();
void bridge_NtReadFileScatter();
void bridge_NtWriteFileGather();
void bridge_NtCreateIoCompletion();
void bridge_NtQueryIoCompletion();
void bridge_NtRemoveIoCompletion();
void bridge_NtSetIoCompletion();
void bridge_NtUserIoApcDispatcher();

// Duplicates a host handle the file layer may know (files_os_duplicate), a file's pending
// truncation run first: it belongs to the file that both handles reach, whichever is used or
// closed first. False with the host error in *error.
bool file_duplicate(uint64_t handle, uint64_t* out, uint32_t* error);

// Registers file_close, file_duplicate and the asynchronous-list removal with the handle table.
void files_register_handle_hooks();

// For tests: the last-write tick (0: none), the asynchronous-I/O switch read again and the host
// write clock back.
void io_reset_for_test();
