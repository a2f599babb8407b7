// File reads, writes and close: the write clock, the settle wait and the exports that need no
// host file (see io.h).
#include "runtime/kernel/files/io.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/dispatch.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/guest.h"
#include "runtime/kernel/kernel_hooks.h"
#include "runtime/kernel/kernel_os.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/processor.h"

namespace {

// Stamps successful file writes with a millisecond tick and lets a caller block until the writes
// have gone quiet. The stamp is one atomic shared by writers and waiters, and both sides take the
// time through write_clocks(), so a replaced clock moves them together. The exports below touch no
// host file; NtUserIoApcDispatcher is the one that runs guest code.
std::atomic<uint32_t> g_last_write{0};
std::atomic<int> g_async_io{-1};

uint32_t write_tick_ms() {
  const auto tick = write_clocks().tick_ms;
  return tick != nullptr ? tick() : kernel_os_tick_ms();
}

void write_sleep_ms(uint32_t ms) {
  const auto sleep = write_clocks().sleep_ms;
  if (sleep != nullptr) {
    sleep(ms);
  } else {
    processor_host_sleep_ms(ms);
  }
}

}  // namespace

WriteClocks& write_clocks() {
  static WriteClocks clocks;
  return clocks;
}

void file_note_write() {
  uint32_t now = write_tick_ms();
  if (now == 0) now = 1;  // 0 means "no write yet"
  g_last_write.store(now, std::memory_order_release);
}

uint32_t file_last_write_tick() { return g_last_write.load(std::memory_order_acquire); }

void file_wait_writes_settled(uint32_t quiet_ms, uint32_t limit_ms) {
  const uint32_t entry = write_tick_ms();
  for (;;) {
    // The last write is read before the clock: in the other order a write landing in between could
    // be newer than `now`, and the unsigned age would wrap to a huge value and end the wait early.
    const uint32_t last = file_last_write_tick();
    const uint32_t now = write_tick_ms();
    // Unsigned subtraction keeps the age right across a tick wrap: last 0xFFFFFF00 and now
    // 0x00000100 give 512 ms.
    if (last == 0 || now - last >= quiet_ms) return;
    // Measured from entry, so a steady stream of writes cannot hold the caller much past the
    // limit.
    if (now - entry >= limit_ms) return;
    write_sleep_ms(20);
  }
}

bool async_io_enabled() {
  int v = g_async_io.load(std::memory_order_acquire);
  // -1 means the switch has not been read yet.
  if (v < 0) {
    v = env_flag(EnvSwitch::kAsyncIo) ? 1 : 0;
    g_async_io.store(v, std::memory_order_release);
  }
  return v == 1;
}

namespace {

void read_args_only(int count) {
  GuestContext& c = guest_ctx();
  for (int k = 0; k < count; ++k) (void)kernel_arg(c, k);
  c.g_eax = STATUS_SUCCESS;
}

}  // namespace

void bridge_NtReadFileScatter() { read_args_only(8); }
void bridge_NtWriteFileGather() { read_args_only(8); }
void bridge_NtCreateIoCompletion() { read_args_only(4); }
void bridge_NtQueryIoCompletion() { read_args_only(5); }
void bridge_NtRemoveIoCompletion() { read_args_only(5); }
void bridge_NtSetIoCompletion() { read_args_only(5); }

void bridge_NtUserIoApcDispatcher() {
  GuestContext& c = guest_ctx();
  const uint32_t context = kernel_arg(c, 0);
  const uint32_t iosb = kernel_arg(c, 1);
  const uint32_t status = iosb != 0 ? ld32(iosb) : 0;
  const uint32_t information = iosb != 0 ? ld32(iosb + 4) : 0;

  GuestFn routine = guest_routine_resolve(context);
  if (routine == nullptr) {
    std::fprintf(stderr,
                 "  [KERNEL] NtUserIoApcDispatcher: completion routine 0x%08X not in dispatch\n",
                 context);
    c.g_eax = 0;
    return;
  }
  // Saved before the pushes, so the restore undoes them too. The arguments go on last first, which
  // leaves status on top.
  const GuestRegisters saved = GuestRegisters::save(c);
  c.push(iosb);
  c.push(information);
  c.push(status);
  const int taken = kernel_enter_guest_call();
  c.call(0, routine);
  kernel_leave_guest_call(taken);
  saved.restore(c);
  // Set after the restore, which could otherwise overwrite it.
  c.g_eax = 0;
}

void io_reset_for_test() {
  g_last_write.store(0);
  g_async_io.store(-1);
  write_clocks() = WriteClocks{};
}
