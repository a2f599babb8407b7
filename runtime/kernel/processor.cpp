// Processor services, debug output and shut-down.
#include "runtime/kernel/processor.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/core/env_switches.h"
#include "runtime/core/guest_io.h"
#include "runtime/core/process_end.h"
#include "runtime/core/watch.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/kernel_log.h"

namespace {

constexpr uint64_t kConsoleClockHz = 733333333;

// Time-stamp base: set on the first guest_rdtsc.
std::mutex s_tsc_lock;
std::atomic<bool> s_tsc_ready{false};
std::atomic<uint64_t> s_tsc_freq{1};
std::atomic<uint64_t> s_tsc_base{0};

// -1 until RECOMP_CPUID_NO_SIMD is read on the first CPUID, then 0 or 1.
std::atomic<int> s_no_simd{-1};

std::atomic<uint32_t> s_port_toggle{0};

// Port notes: the first 32 distinct keys (direction << 16 | port) reported. A stored slot holds
// its key with the top bit set, so a slot that was taken but not yet written matches no key. The
// count stops at 32: nothing past the 32nd key is stored or printed, and a port polled forever
// cannot run the count over.
constexpr uint32_t kPortNotes = 32;
constexpr uint32_t kNoteStored = 0x80000000u;
std::atomic<uint32_t> s_port_keys[kPortNotes];
std::atomic<uint32_t> s_port_count{0};

// True when key was not noted before and the caller is to print its line.
bool port_note_new(uint32_t key) {
  uint32_t count = s_port_count.load(std::memory_order_acquire);
  const uint32_t seen = std::min(count, kPortNotes);
  for (uint32_t i = 0; i < seen; ++i) {
    if (s_port_keys[i].load(std::memory_order_acquire) == (key | kNoteStored)) return false;
  }
  while (count < kPortNotes) {
    if (s_port_count.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) {
      s_port_keys[count].store(key | kNoteStored, std::memory_order_release);
      return true;
    }
  }
  return false;
}

char size_letter(int size) { return size == 1 ? 'b' : size == 2 ? 'w' : 'd'; }

// Per-call traffic on standard error is printed only inside the kernel log budget.
bool traffic_logged() { return kernel_call_total() <= kernel_log_budget(); }

// A guest text for a log line: "?" for a null address.
const char* guest_text(uint32_t address) {
  return address != 0 ? reinterpret_cast<const char*>(kernel_host_ptr(address)) : "?";
}

[[noreturn]] void end_process() {
  std::fflush(stdout);
  std::fflush(stderr);
  // The process's exit handlers (the missing-file summary, the WAV capture) still run. The code is
  // 0 unless a failure was told before (a stop's box or a crash report's waiting on another thread).
  std::exit(static_cast<int>(process_exit_code(0)));
}

}  // namespace

ProcessorHooks& processor_hooks() {
  static ProcessorHooks hooks;
  return hooks;
}

// ---- CPUID, RDTSC, IN, OUT -----------------------------------------------------------------

void cpuid_emulate(uint32_t leaf, uint32_t /*sub_leaf*/, CpuidResult* out) {
  int no_simd = s_no_simd.load(std::memory_order_relaxed);
  if (no_simd < 0) {
    no_simd = env_flag(EnvSwitch::kCpuidNoSimd) ? 1 : 0;
    s_no_simd.store(no_simd, std::memory_order_relaxed);
  }
  out->ebx = 0;
  out->ecx = 0;
  switch (leaf) {
    case 0:  // highest leaf 2, "GenuineIntel" in EBX, EDX, ECX
      out->eax = 2;
      out->ebx = 0x756E6547;
      out->ecx = 0x6C65746E;
      out->edx = 0x49656E69;
      break;
    case 1:  // family 6, model 8, stepping 3
      out->eax = 0x00000683;
      out->edx = no_simd ? 0x0003F9FF : 0x0383F9FF;
      break;
    default:
      out->eax = 0x03020101;
      out->edx = 0x0C040800;
      break;
  }
}

uint64_t tsc_from_counter(uint64_t d, uint64_t f) {
  return (d % f) * kConsoleClockHz / f + (d / f) * kConsoleClockHz;
}

uint64_t guest_rdtsc() {
  if (!s_tsc_ready.load(std::memory_order_acquire)) {
    // Only the first calls take the lock; they agree on one base.
    std::lock_guard<std::mutex> hold(s_tsc_lock);
    if (!s_tsc_ready.load(std::memory_order_relaxed)) {
      const uint64_t f = processor_host_frequency();
      s_tsc_freq.store(f != 0 ? f : 1, std::memory_order_relaxed);
      s_tsc_base.store(processor_host_counter(), std::memory_order_relaxed);
      s_tsc_ready.store(true, std::memory_order_release);
    }
  }
  const uint64_t d = processor_host_counter() - s_tsc_base.load(std::memory_order_relaxed);
  return tsc_from_counter(d, s_tsc_freq.load(std::memory_order_relaxed));
}

uint32_t port_in(uint16_t port, int size) {
  if (port == 0x80C0) {
    // Status port: its 0x20 bit follows the vblanks, or toggles on every read before the first.
    const ProcessorHooks& hooks = processor_hooks();
    const uint32_t vblanks = hooks.vblank_count ? hooks.vblank_count() : 0;
    if (vblanks != 0) return (vblanks & 1) ? 0x20 : 0;
    const uint32_t toggle = s_port_toggle.fetch_add(1) + 1;
    return (toggle & 1) ? 0x20 : 0;
  }
  if (port_note_new(port)) {
    std::fprintf(stderr, "  [PORT] in%c 0x%04X -> 0 (not modelled)\n", size_letter(size),
                 unsigned{port});
    std::fflush(stderr);
  }
  return 0;
}

void port_out(uint16_t port, uint32_t value, int size) {
  if (port_note_new(1u << 16 | port)) {
    std::fprintf(stderr, "  [PORT] out%c 0x%04X = 0x%X (ignored)\n", size_letter(size),
                 unsigned{port}, value);
    std::fflush(stderr);
  }
}

void processor_reset_for_test() {
  s_tsc_ready.store(false);
  s_tsc_base.store(0);
  s_tsc_freq.store(1);
  s_no_simd.store(-1);
  s_port_toggle.store(0);
  for (auto& key : s_port_keys) key.store(0);
  s_port_count.store(0);
}

uint32_t processor_port_notes_count() { return s_port_count.load(); }

// ---- debug exports ---------------------------------------------------------------------------

void bridge_DbgBreakPoint() {
  kernel_log(kKernelLogWarn, "HAL", "DbgBreakPoint called by title");
  processor_host_debug_break();
  guest_ctx().g_eax = 0;
}

void bridge_DbgBreakPointWithStatus() {
  processor_host_debug_break();
  guest_ctx().g_eax = 0;
}

void bridge_DbgLoadImageSymbols() { guest_ctx().g_eax = 0; }
void bridge_DbgUnLoadImageSymbols() { guest_ctx().g_eax = 0; }
void bridge_DbgPrompt() { guest_ctx().g_eax = 0; }
void bridge_KdDebuggerEnabled() { guest_ctx().g_eax = 0; }
void bridge_KdDebuggerNotPresent() { guest_ctx().g_eax = 1; }

void bridge_DbgPrint() {
  GuestContext& c = guest_ctx();
  const uint32_t format = kernel_arg(c, 0);
  if (format != 0 && traffic_logged()) {
    // The format text itself, unformatted: its arguments are not used.
    const char* text = reinterpret_cast<const char*>(kernel_host_ptr(format));
    const size_t n = strnlen(text, 512);
    std::fwrite(text, 1, n, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  c.g_eax = 0;
}

void bridge_KeBugCheck() {
  GuestContext& c = guest_ctx();
  std::fprintf(stderr, "  [KERNEL] *** KeBugCheck: code=0x%08X ***\n", kernel_arg(c, 0));
  std::fflush(stderr);
  c.g_eax = 0;
}

void bridge_KeBugCheckEx() {
  GuestContext& c = guest_ctx();
  std::fprintf(
      stderr, "  [KERNEL] *** KeBugCheckEx: code=0x%08X (0x%08X, 0x%08X, 0x%08X, 0x%08X) ***\n",
      kernel_arg(c, 0), kernel_arg(c, 1), kernel_arg(c, 2), kernel_arg(c, 3), kernel_arg(c, 4));
  std::fflush(stderr);
  c.g_eax = 0;
}

void bridge_RtlAssert() {
  GuestContext& c = guest_ctx();
  kernel_log(kKernelLogError, "RTL", "RtlAssert: %s:%u %s", guest_text(kernel_arg(c, 1)),
             kernel_arg(c, 2), guest_text(kernel_arg(c, 0)));
  c.g_eax = 0;
}

void bridge_RtlRip() {
  GuestContext& c = guest_ctx();
  kernel_log(kKernelLogError, "RTL", "RtlRip: %s - %s: %s", guest_text(kernel_arg(c, 0)),
             guest_text(kernel_arg(c, 1)), guest_text(kernel_arg(c, 2)));
  c.g_eax = 0;
}

// ---- port buffers ----------------------------------------------------------------------------

// The port argument is taken as a guest address: reads copy guest memory, writes do nothing.
static void read_port_buffer(uint32_t unit) {
  GuestContext& c = guest_ctx();
  const uint32_t port = kernel_arg(c, 0);
  const uint32_t buffer = kernel_arg(c, 1);
  // The byte count is taken in 64 bits; a range that runs past the end of the guest space is
  // refused.
  const uint64_t bytes = uint64_t{kernel_arg(c, 2)} * unit;
  if (port != 0 && buffer != 0 && kernel_range_fits(port, bytes) &&
      kernel_range_fits(buffer, bytes)) {
    std::memmove(kernel_host_ptr(buffer), kernel_host_ptr(port), static_cast<size_t>(bytes));
  }
  c.g_eax = 0;
}

void bridge_READ_PORT_BUFFER_UCHAR() { read_port_buffer(1); }
void bridge_READ_PORT_BUFFER_USHORT() { read_port_buffer(2); }
void bridge_READ_PORT_BUFFER_ULONG() { read_port_buffer(4); }
void bridge_WRITE_PORT_BUFFER_UCHAR() { guest_ctx().g_eax = 0; }
void bridge_WRITE_PORT_BUFFER_USHORT() { guest_ctx().g_eax = 0; }
void bridge_WRITE_PORT_BUFFER_ULONG() { guest_ctx().g_eax = 0; }

// ---- shut-down -------------------------------------------------------------------------------

void bridge_HalReturnToFirmware() {
  GuestContext& c = guest_ctx();
  const uint32_t routine = kernel_arg(c, 0);

  const uint32_t page_var = kernel_data_export_va(164);
  const uint32_t page = page_var != 0 ? ld32(page_var) : 0;
  if (page != 0) {
    char path[64];
    const char* raw = reinterpret_cast<const char*>(kernel_host_ptr(page + 8));
    const size_t n = strnlen(raw, 63);
    std::memcpy(path, raw, n);
    path[n] = '\0';
    std::fprintf(stderr, "  [KERNEL] launch data page 0x%08X: type=%u titleid=0x%08X path='%s'\n",
                 page, ld32(page), ld32(page + 4), path);
    std::fputs("  [KERNEL]   launch data:", stderr);
    for (uint32_t i = 0; i < 8; ++i) std::fprintf(stderr, " %08X", ld32(page + 1024 + 4 * i));
    std::fputs("\n", stderr);
  } else {
    std::fputs("  [KERNEL] no launch data page set\n", stderr);
  }

  std::fprintf(stderr, "  [KERNEL] exit requested, guest esp=0x%08X:\n", c.g_esp);
  // Stack words while the whole word lies in RAM above the first 64 KB.
  for (uint32_t i = 0; i < 200; ++i) {
    const uint64_t a = uint64_t{c.g_esp} + 4ull * i;
    if (a < 0x10000 || a + 4 > 0x04000000) break;
    const uint32_t address = static_cast<uint32_t>(a);
    std::fprintf(stderr, "    GS %08X %08X\n", address, ld32(address));
  }
  std::fflush(stderr);

  peek_dump("exit peek");

  std::fprintf(stderr, "  [KERNEL] HalReturnToFirmware: routine=%u - title is exiting\n", routine);
  std::fflush(stderr);

  const ProcessorHooks& hooks = processor_hooks();
  if (hooks.missing_files_report) hooks.missing_files_report("firmware");

  if (hooks.fmv_host_playing && hooks.fmv_host_playing()) {
    // Let a playing video finish, for at most a minute.
    int waited = 0;
    do {
      processor_host_sleep_ms(50);
      waited += 50;
      if (!hooks.fmv_host_playing()) break;
    } while (waited < 60000);
    if (waited > 0)
      std::fprintf(stderr, "  [KERNEL] waited %dms for the video to finish\n", waited);
  }

  kernel_log(kKernelLogInfo, "HAL", "HalReturnToFirmware: routine=%u (exiting)", routine);
  std::fprintf(stderr, "[EXIT] HalReturnToFirmware routine=%u\n", routine);
  end_process();
}

void bridge_HalInitiateShutdown() {
  kernel_log(kKernelLogInfo, "HAL", "HalInitiateShutdown (exiting)");
  std::fputs("[EXIT] HalInitiateShutdown\n", stderr);
  end_process();
}

std::span<const KernelBridgeEntry> kernel_bridges_processor() {
  static const KernelBridgeEntry table[] = {
      {5, bridge_DbgBreakPoint},
      {6, bridge_DbgBreakPointWithStatus},
      {7, bridge_DbgLoadImageSymbols},
      {8, bridge_DbgPrint},
      {10, bridge_DbgPrompt},
      {11, bridge_DbgUnLoadImageSymbols},
      {49, bridge_HalReturnToFirmware},
      {88, bridge_KdDebuggerEnabled},
      {89, bridge_KdDebuggerNotPresent},
      {95, bridge_KeBugCheck},
      {96, bridge_KeBugCheckEx},
      {264, bridge_RtlAssert},
      {329, bridge_READ_PORT_BUFFER_UCHAR},
      {330, bridge_READ_PORT_BUFFER_USHORT},
      {331, bridge_READ_PORT_BUFFER_ULONG},
      {332, bridge_WRITE_PORT_BUFFER_UCHAR},
      {333, bridge_WRITE_PORT_BUFFER_USHORT},
      {334, bridge_WRITE_PORT_BUFFER_ULONG},
      {352, bridge_RtlRip},
      {360, bridge_HalInitiateShutdown},
  };
  return table;
}

void processor_register_io() {
  guest_io_hooks.cpuid = [](uint32_t leaf, uint32_t sub_leaf, uint32_t out[4]) {
    CpuidResult r{};
    cpuid_emulate(leaf, sub_leaf, &r);
    out[0] = r.eax;
    out[1] = r.ebx;
    out[2] = r.ecx;
    out[3] = r.edx;
  };
  guest_io_hooks.rdtsc = guest_rdtsc;
  guest_io_hooks.port_in = port_in;
  guest_io_hooks.port_out = port_out;
}
