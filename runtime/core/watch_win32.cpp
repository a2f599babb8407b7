// The Windows side of the device traps, the write watch and the watchdog.
//
// The write watch makes the host page that holds the watched word read-only. A write to that page
// faults; the vectored handler makes the page writable again, marks this thread and sets the trap
// flag, so the write completes and a single-step exception arrives after it. That exception reports
// the change and makes the page read-only again.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "runtime/core/device_traps.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/watch.h"

namespace {

constexpr DWORD kTrapFlag = 0x100;
constexpr uintptr_t kHostPage = 4096;

// Guest addresses of the registers of the emulated APU (trapped ones and the DSP memory beside).
constexpr uint32_t kApuFirst = 0xFE800000;
constexpr uint32_t kApuLast = 0xFE87FFFF;

std::mutex g_arm_lock;               // serialises watch_arm (start-up and the resolver thread)
std::atomic<bool> g_armed{false};    // the handler works only while this is set
uint32_t g_watch_guest = 0;          // the watched guest address (remembered even when not armed)
uint8_t* g_watch_page = nullptr;     // the host page holding it
std::atomic<uint32_t> g_last_value;  // last value seen
PVOID g_handler = nullptr;
DWORD g_step_slot = TLS_OUT_OF_INDEXES;  // per thread: a single step is pending

void report_change() {
  const uint32_t now = ld32(g_watch_guest);
  uint32_t old = g_last_value.load(std::memory_order_relaxed);
  // Another thread may report the same change; only the one that moves the value on prints it.
  do {
    if (now == old) return;
  } while (!g_last_value.compare_exchange_weak(old, now, std::memory_order_relaxed));
  char text[2048];
  watch_format_change(text, sizeof text, g_watch_guest, old, now, guest_ctx().g_esp,
                      env_flag(EnvSwitch::kWatchRaw), watch_address_check());
  std::fputs(text, stderr);
  std::fflush(stderr);
}

LONG CALLBACK watch_write_handler(EXCEPTION_POINTERS* ep) {
  if (!g_armed.load(std::memory_order_acquire) || ep == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  const EXCEPTION_RECORD* rec = ep->ExceptionRecord;
  // The interrupted code may be between a failing call and its GetLastError.
  const DWORD last_error = GetLastError();
  LONG result = EXCEPTION_CONTINUE_SEARCH;
  if (rec->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && rec->NumberParameters >= 2 &&
      rec->ExceptionInformation[0] == 1) {
    const uintptr_t at = rec->ExceptionInformation[1];
    const uintptr_t page = reinterpret_cast<uintptr_t>(g_watch_page);
    DWORD old_protect = 0;
    // If the page cannot be made writable the write would only fault again: pass it on.
    if (at - page < kHostPage &&
        VirtualProtect(g_watch_page, kHostPage, PAGE_READWRITE, &old_protect)) {
      TlsSetValue(g_step_slot, reinterpret_cast<void*>(1));
      ep->ContextRecord->EFlags |= kTrapFlag;
      result = EXCEPTION_CONTINUE_EXECUTION;
    }
  } else if (rec->ExceptionCode == EXCEPTION_SINGLE_STEP && TlsGetValue(g_step_slot) != nullptr) {
    TlsSetValue(g_step_slot, nullptr);
    report_change();
    DWORD old_protect = 0;
    VirtualProtect(g_watch_page, kHostPage, PAGE_READONLY, &old_protect);
    ep->ContextRecord->EFlags &= ~kTrapFlag;
    result = EXCEPTION_CONTINUE_EXECUTION;
  }
  SetLastError(last_error);
  return result;
}

uint32_t g_watchdog_seconds = 0;
const GuestContext* g_watchdog_ctx = nullptr;

DWORD WINAPI watchdog_thread(LPVOID) {
  // Seconds up to 2^32 - 1 overflow a 32-bit millisecond count; sleep in chunks below INFINITE.
  uint64_t left = uint64_t{g_watchdog_seconds} * 1000;
  while (left > 0) {
    const DWORD chunk = left > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<DWORD>(left);
    Sleep(chunk);
    left -= chunk;
  }
  watchdog_fire(g_watchdog_seconds, *g_watchdog_ctx);
}

}  // namespace

bool watch_exception_handler(_EXCEPTION_POINTERS* ep) {
  if (ep == nullptr || ep->ExceptionRecord == nullptr) return false;
  const EXCEPTION_RECORD* rec = ep->ExceptionRecord;
  if (rec->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || rec->NumberParameters < 2) return false;
  uint32_t guest = 0;
  if (!host_to_guest_va(reinterpret_cast<const void*>(rec->ExceptionInformation[1]), &guest)) {
    return false;
  }
  const DeviceTrapHooks& hooks = device_trap_hooks();
  if (guest >= kApuFirst && guest <= kApuLast) {
    if (hooks.apu_state == nullptr || hooks.apu_mmio_fault == nullptr) return false;
    return hooks.apu_mmio_fault(ep->ContextRecord, guest, rec->ExceptionInformation[0] != 0);
  }
  if (hooks.ohci_is_mmio_address != nullptr && hooks.ohci_mmio_fault != nullptr &&
      hooks.ohci_is_mmio_address(guest)) {
    return hooks.ohci_mmio_fault(ep->ContextRecord, guest) != 0;
  }
  return false;
}

bool watch_is_armed() { return g_armed.load(std::memory_order_acquire); }

bool watch_arm(uint32_t guest) {
  std::lock_guard<std::mutex> lock(g_arm_lock);
  if (g_armed.load(std::memory_order_acquire)) {
    // The one handler serves one page; a second watch would leave the first page read-only with
    // nothing to let its writes through.
    std::fprintf(stderr, "  WATCH: 0x%08X not armed; 0x%08X is already watched\n", guest,
                 g_watch_guest);
    return false;
  }
  g_watch_guest = guest;
  if (!watch_address_check()(guest)) {
    std::fprintf(stderr, "  WATCH: 0x%08X is not in a mapped window; not armed\n", guest);
    return false;
  }
  uint8_t* page = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(guest_base + guest) &
                                             ~(kHostPage - 1));
  // Only an ordinary writable page can be watched: a device's no-access register page must keep
  // trapping every access, and its word cannot be read here.
  MEMORY_BASIC_INFORMATION info{};
  const bool writable = VirtualQuery(page, &info, sizeof info) == sizeof info &&
                        info.State == MEM_COMMIT && info.Protect == PAGE_READWRITE;
  if (g_step_slot == TLS_OUT_OF_INDEXES) g_step_slot = TlsAlloc();
  if (!writable || g_step_slot == TLS_OUT_OF_INDEXES) {
    std::fprintf(stderr, "  WATCH: cannot trap 0x%08X; not armed\n", guest);
    return false;
  }
  const uint32_t current = ld32(guest);
  g_last_value.store(current, std::memory_order_relaxed);
  g_watch_page = page;
  g_handler = AddVectoredExceptionHandler(1, watch_write_handler);
  g_armed.store(true, std::memory_order_release);
  DWORD old_protect = 0;
  if (g_handler == nullptr || !VirtualProtect(page, kHostPage, PAGE_READONLY, &old_protect)) {
    g_armed.store(false, std::memory_order_release);
    if (g_handler != nullptr) RemoveVectoredExceptionHandler(g_handler);
    g_handler = nullptr;
    std::fprintf(stderr, "  WATCH: cannot trap 0x%08X; not armed\n", guest);
    return false;
  }
  std::fprintf(stderr, "  WATCH: writes to the page of 0x%08X are trapped (current %08X)\n", guest,
               current);
  return true;
}

bool watchdog_start() {
  const uint32_t seconds = watchdog_seconds();
  if (seconds == 0) return false;
  g_watchdog_seconds = seconds;
  g_watchdog_ctx = &guest_ctx();
  HANDLE thread = CreateThread(nullptr, 0, watchdog_thread, nullptr, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}
