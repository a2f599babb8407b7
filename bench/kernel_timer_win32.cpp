// Stand-alone timer for kernel exports on the Windows host objects, each next to the host primitive
// used directly: event set/wait ping-pong between two threads, uncontended guest critical
// sections, and sequential reads of a 64 MB game file through the file exports (with and without
// a read overlay attached). Windows only; run it under Wine by hand:
//
//   build/windows/wine-run.sh build/windows/bench/kernel_timer.exe [runs] [name filter|all] [nul]
//
// Per case: warm up while growing the batch until one batch takes at least 20 ms, then time `runs`
// batches (default 15) with steady_clock and report the median and the best time per operation
// and the ratio of the medians to the section's first case (the host primitive). A ping-pong
// operation is one round trip (two set/wait hand-overs); a read case also reports MB/s.
//
// Every thread here runs the bridges on its own GuestContext with a guest stack of its own, as a
// guest thread does once the call path has popped the return address. The read export writes and
// flushes a line to standard error per call; standard error goes to a log file in the temporary
// folder (or to the null device with "nul"), and the "stderr_line" case measures that line alone.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_space.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/files/io.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/overlay.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/kernel_bridge.h"
#include "runtime/kernel/threads/critical_section.h"
#include "runtime/kernel/threads/handles.h"
#include "runtime/kernel/threads/sync.h"

namespace fs = std::filesystem;

namespace {

// --- guest memory -------------------------------------------------------------------------------
constexpr uint32_t kRamSize = 0x04000000;
constexpr uint32_t kMainStack = 0x001F0000;     // top of the main thread's guest stack
constexpr uint32_t kPartnerStack = 0x002F0000;  // top of the partner thread's guest stack
constexpr uint32_t kKEvents = 0x00100000;       // two KEVENTs, 0x40 apart
constexpr uint32_t kHandles = 0x00110000;       // handle outputs
constexpr uint32_t kAttr = 0x00130000;          // OBJECT_ATTRIBUTES and the name string
constexpr uint32_t kIosb = 0x00140000;
constexpr uint32_t kOffset = 0x00140010;        // 64-bit byte offset of a read
constexpr uint32_t kReadBuffer = 0x00400000;    // 64 KB
constexpr uint32_t kLock = 0x00123450;          // a guest critical section

constexpr uint64_t kFileBytes = 64ull << 20;

bool guest_setup() {
  uint8_t* space = guest_space_reserve();
  if (space == nullptr || !guest_space_commit(space, 0, kRamSize)) return false;
  guest_base = space;
  guest_range_ram_size_set(kRamSize);
  guest_ctx().g_esp = kMainStack;
  return true;
}

// Runs an export on the calling thread's GuestContext with these stack arguments; g_eax.
uint32_t call(KernelBridge bridge, std::initializer_list<uint32_t> args) {
  GuestContext& g = guest_ctx();
  const uint32_t esp0 = g.g_esp;
  uint32_t at = esp0 - 4 * static_cast<uint32_t>(args.size());
  g.g_esp = at;
  for (uint32_t a : args) {
    st32(at, a);
    at += 4;
  }
  bridge();
  g.g_esp = esp0;
  return g.g_eax;
}

// --- the timing frame ---------------------------------------------------------------------------
struct Case {
  const char* name;
  const char* what;
  std::function<bool()> prepare;            // once, before the warm-up; false: skip with a note
  std::function<bool(uint64_t ops)> run;    // ops operations; false: the case failed
  uint64_t bytes_per_op = 0;                // reads: bytes per operation (for MB/s)
};

struct Figures {
  double median_ns;
  double best_ns;
};

bool time_batch(const Case& c, uint64_t ops, double* ns) {
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = c.run(ops);
  const auto t1 = std::chrono::steady_clock::now();
  *ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
  return ok;
}

bool measure(const Case& c, int runs, Figures* out) {
  constexpr double kMinBatchNs = 20e6;
  uint64_t ops = 16;
  double ns = 0;
  for (;;) {
    if (!time_batch(c, ops, &ns)) return false;
    if (ns >= kMinBatchNs || ops >= (1ull << 30)) break;
    ops *= 2;
  }
  std::vector<double> per_op;
  for (int i = 0; i < runs; ++i) {
    if (!time_batch(c, ops, &ns)) return false;
    per_op.push_back(ns / static_cast<double>(ops));
  }
  std::sort(per_op.begin(), per_op.end());
  *out = {per_op[per_op.size() / 2], per_op.front()};
  return true;
}

void run_section(const char* title, const std::vector<Case>& cases, int runs, const char* filter) {
  std::printf("\n%s\n", title);
  std::printf("%-26s %10s %10s %7s %9s  %s\n", "case", "median ns", "best ns", "ratio", "MB/s",
              "what");
  double base = 0;
  for (const Case& c : cases) {
    if (filter != nullptr && std::strstr(c.name, filter) == nullptr) continue;
    if (c.prepare && !c.prepare()) {
      std::printf("%-26s  (not set up)\n", c.name);
      std::fflush(stdout);
      continue;
    }
    Figures f{};
    if (!measure(c, runs, &f)) {
      std::printf("%-26s  FAILED\n", c.name);
      std::fflush(stdout);
      continue;
    }
    if (base == 0) base = f.median_ns;
    char rate[32] = "";
    if (c.bytes_per_op != 0) {
      std::snprintf(rate, sizeof rate, "%.0f",
                    static_cast<double>(c.bytes_per_op) / f.median_ns * 1e9 / (1 << 20));
    }
    std::printf("%-26s %10.1f %10.1f %7.2f %9s  %s\n", c.name, f.median_ns, f.best_ns,
                f.median_ns / base, rate, c.what);
    std::fflush(stdout);
  }
}

// --- events -------------------------------------------------------------------------------------
// Host events used directly (synchronization = auto-reset).
HANDLE g_host_ev[2];
// Guest handles of two synchronization events made by NtCreateEvent.
uint32_t g_guest_ev[2];
const uint32_t kKe0 = kKEvents;
const uint32_t kKe1 = kKEvents + 0x40;

// Runs partner(ops) on a second thread with its own guest stack while main(ops) runs here.
bool ping_pong(uint64_t ops, const std::function<void(uint64_t)>& main_side,
               const std::function<void(uint64_t)>& partner_side) {
  std::thread partner([&] {
    guest_ctx().g_esp = kPartnerStack;
    partner_side(ops);
  });
  main_side(ops);
  partner.join();
  return true;
}

std::vector<Case> event_cases() {
  std::vector<Case> cases;
  cases.push_back(Case{
      "host_set_wait", "SetEvent + WaitForSingleObject, auto-reset events",
      [] {
        for (HANDLE& h : g_host_ev) {
          if (h == nullptr) h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
          if (h == nullptr) return false;
        }
        return true;
      },
      [](uint64_t ops) {
        return ping_pong(
            ops,
            [](uint64_t n) {
              for (uint64_t i = 0; i < n; ++i) {
                SetEvent(g_host_ev[0]);
                WaitForSingleObject(g_host_ev[1], INFINITE);
              }
            },
            [](uint64_t n) {
              for (uint64_t i = 0; i < n; ++i) {
                WaitForSingleObject(g_host_ev[0], INFINITE);
                SetEvent(g_host_ev[1]);
              }
            });
      }});
  cases.push_back(Case{
      "guest_nt_set_wait", "NtSetEvent + NtWaitForSingleObject (NtCreateEvent handles)",
      [] {
        for (int i = 0; i < 2; ++i) {
          if (g_guest_ev[i] != 0) continue;
          // NtCreateEvent(handle_ptr, attributes 0, SynchronizationEvent, not signalled)
          if (call(bridge_NtCreateEvent, {kHandles + 4u * i, 0, 1, 0}) != 0) return false;
          g_guest_ev[i] = ld32(kHandles + 4u * i);
        }
        return true;
      },
      [](uint64_t ops) {
        return ping_pong(
            ops,
            [](uint64_t n) {
              for (uint64_t i = 0; i < n; ++i) {
                call(bridge_NtSetEvent, {g_guest_ev[0], 0});
                call(bridge_NtWaitForSingleObject, {g_guest_ev[1], 0, 0});
              }
            },
            [](uint64_t n) {
              for (uint64_t i = 0; i < n; ++i) {
                call(bridge_NtWaitForSingleObject, {g_guest_ev[0], 0, 0});
                call(bridge_NtSetEvent, {g_guest_ev[1], 0});
              }
            });
      }});
  cases.push_back(Case{
      "guest_ke_set_wait", "KeSetEvent + KeWaitForSingleObject (KEVENTs in guest memory)",
      [] {
        static bool done = false;
        if (!done) {
          call(bridge_KeInitializeEvent, {kKe0, 1, 0});
          call(bridge_KeInitializeEvent, {kKe1, 1, 0});
          done = true;
        }
        return true;
      },
      [](uint64_t ops) {
        return ping_pong(
            ops,
            [](uint64_t n) {
              for (uint64_t i = 0; i < n; ++i) {
                call(bridge_KeSetEvent, {kKe0, 0, 0});
                call(bridge_KeWaitForSingleObject, {kKe1, 0, 0, 0, 0});
              }
            },
            [](uint64_t n) {
              for (uint64_t i = 0; i < n; ++i) {
                call(bridge_KeWaitForSingleObject, {kKe0, 0, 0, 0, 0});
                call(bridge_KeSetEvent, {kKe1, 0, 0});
              }
            });
      }});
  cases.push_back(Case{
      "host_signal_and_wait", "SignalObjectAndWait, auto-reset events", nullptr,
      [](uint64_t ops) {
        return ping_pong(
            ops,
            [](uint64_t n) {
              for (uint64_t i = 0; i < n; ++i)
                SignalObjectAndWait(g_host_ev[0], g_host_ev[1], INFINITE, FALSE);
            },
            [](uint64_t n) {
              WaitForSingleObject(g_host_ev[0], INFINITE);
              for (uint64_t i = 1; i < n; ++i)
                SignalObjectAndWait(g_host_ev[1], g_host_ev[0], INFINITE, FALSE);
              SetEvent(g_host_ev[1]);
            });
      }});
  cases.push_back(Case{
      "guest_nt_signal_and_wait", "NtSignalAndWaitForSingleObjectEx (NtCreateEvent handles)",
      nullptr,
      [](uint64_t ops) {
        return ping_pong(
            ops,
            [](uint64_t n) {
              for (uint64_t i = 0; i < n; ++i)
                call(bridge_NtSignalAndWaitForSingleObjectEx,
                     {g_guest_ev[0], g_guest_ev[1], 0, 0, 0});
            },
            [](uint64_t n) {
              call(bridge_NtWaitForSingleObject, {g_guest_ev[0], 0, 0});
              for (uint64_t i = 1; i < n; ++i)
                call(bridge_NtSignalAndWaitForSingleObjectEx,
                     {g_guest_ev[1], g_guest_ev[0], 0, 0, 0});
              call(bridge_NtSetEvent, {g_guest_ev[1], 0});
            });
      }});
  return cases;
}

// --- critical sections --------------------------------------------------------------------------
CRITICAL_SECTION g_host_cs;
SRWLOCK g_host_srw = SRWLOCK_INIT;
std::mutex g_std_mutex;
std::recursive_mutex g_std_recursive;

std::vector<Case> critical_section_cases() {
  std::vector<Case> cases;
  cases.push_back(Case{"host_critical_section", "EnterCriticalSection + LeaveCriticalSection",
                       [] {
                         static bool done = false;
                         if (!done) InitializeCriticalSection(&g_host_cs);
                         done = true;
                         return true;
                       },
                       [](uint64_t n) {
                         for (uint64_t i = 0; i < n; ++i) {
                           EnterCriticalSection(&g_host_cs);
                           LeaveCriticalSection(&g_host_cs);
                         }
                         return true;
                       }});
  cases.push_back(Case{"host_srwlock", "AcquireSRWLockExclusive + ReleaseSRWLockExclusive",
                       nullptr, [](uint64_t n) {
                         for (uint64_t i = 0; i < n; ++i) {
                           AcquireSRWLockExclusive(&g_host_srw);
                           ReleaseSRWLockExclusive(&g_host_srw);
                         }
                         return true;
                       }});
  cases.push_back(Case{"host_std_mutex", "std::mutex lock + unlock", nullptr, [](uint64_t n) {
                         for (uint64_t i = 0; i < n; ++i) {
                           g_std_mutex.lock();
                           g_std_mutex.unlock();
                         }
                         return true;
                       }});
  cases.push_back(Case{"host_std_recursive_mutex", "std::recursive_mutex lock + unlock", nullptr,
                       [](uint64_t n) {
                         for (uint64_t i = 0; i < n; ++i) {
                           g_std_recursive.lock();
                           g_std_recursive.unlock();
                         }
                         return true;
                       }});
  cases.push_back(Case{"guest_cs_enter_leave", "guest_cs_enter + guest_cs_leave",
                       [] { return guest_cs_lookup(kLock) != nullptr; },
                       [](uint64_t n) {
                         for (uint64_t i = 0; i < n; ++i) {
                           guest_cs_enter(kLock);
                           guest_cs_leave(kLock);
                         }
                         return true;
                       }});
  cases.push_back(Case{"guest_cs_recursive", "the same, the lock already held once", nullptr,
                       [](uint64_t n) {
                         guest_cs_enter(kLock);
                         for (uint64_t i = 0; i < n; ++i) {
                           guest_cs_enter(kLock);
                           guest_cs_leave(kLock);
                         }
                         guest_cs_leave(kLock);
                         return true;
                       }});
  cases.push_back(Case{"guest_cs_try_enter_leave", "guest_cs_try_enter + guest_cs_leave", nullptr,
                       [](uint64_t n) {
                         uint32_t taken = 0;
                         for (uint64_t i = 0; i < n; ++i) {
                           taken += static_cast<uint32_t>(guest_cs_try_enter(kLock));
                           guest_cs_leave(kLock);
                         }
                         return taken == n;
                       }});
  cases.push_back(Case{"guest_rtl_enter_leave",
                       "RtlEnterCriticalSection + RtlLeaveCriticalSection exports", nullptr,
                       [](uint64_t n) {
                         for (uint64_t i = 0; i < n; ++i) {
                           call(bridge_RtlEnterCriticalSection, {kLock});
                           call(bridge_RtlLeaveCriticalSection, {kLock});
                         }
                         return true;
                       }});
  return cases;
}

// --- file reads ---------------------------------------------------------------------------------
struct FileSetup {
  fs::path root;
  fs::path game;
  fs::path big;
  fs::path overlay_sparse;  // one 16-byte span per MB (64 spans)
  fs::path overlay_dense;   // one 16-byte span per 64 KB (1,024 spans)
  bool ready = false;
};
FileSetup g_files;

void put_u32(std::string* s, uint32_t v) { s->append(reinterpret_cast<const char*>(&v), 4); }
void put_u64(std::string* s, uint64_t v) { s->append(reinterpret_cast<const char*>(&v), 8); }

// An overlay for big.bin: a 16-byte span every `stride` bytes from offset 100, each of 'Z'.
bool write_overlay(const fs::path& folder, uint64_t stride) {
  fs::create_directories(folder);
  const uint32_t spans = static_cast<uint32_t>(kFileBytes / stride);
  std::string o = "ROVL";
  put_u32(&o, 1);
  put_u32(&o, spans);
  for (uint32_t i = 0; i < spans; ++i) {
    put_u64(&o, i * stride + 100);
    put_u32(&o, 16);
    put_u32(&o, 0);
  }
  o.append(size_t{spans} * 16, 'Z');
  std::ofstream out(folder / "big.bin.ovl", std::ios::binary);
  out.write(o.data(), static_cast<std::streamsize>(o.size()));
  return static_cast<bool>(out);
}

bool files_setup() {
  if (g_files.ready) return true;
  FileSetup& f = g_files;
  f.root = fs::temp_directory_path() / "kernel_timer";
  f.game = f.root / "game";
  f.big = f.game / "media" / "big.bin";
  f.overlay_sparse = f.root / "ovl_sparse";
  f.overlay_dense = f.root / "ovl_dense";
  std::error_code ec;
  fs::remove_all(f.root, ec);
  fs::create_directories(f.game / "media");
  fs::create_directories(f.root / "appdata");
  {
    std::vector<uint8_t> chunk(1 << 20);
    std::ofstream out(f.big, std::ios::binary);
    for (uint64_t mb = 0; mb < kFileBytes >> 20; ++mb) {
      for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>((mb * 7 + i) & 0xFF);
      out.write(reinterpret_cast<const char*>(chunk.data()),
                static_cast<std::streamsize>(chunk.size()));
    }
    if (!out) return false;
  }
  if (!write_overlay(f.overlay_sparse, 1 << 20) || !write_overlay(f.overlay_dense, 64 << 10))
    return false;
  // The save folder goes under the temporary folder, not the user's own.
  SetEnvironmentVariableW(L"LOCALAPPDATA", (f.root / "appdata").wstring().c_str());
  _putenv_s("RECOMP_SAVE_DIR", "");
  paths_init(f.game.string().c_str());
  f.ready = paths_initialised();
  return f.ready;
}

// The guest handle of big.bin opened through NtCreateFile with this overlay folder (null: none).
uint32_t g_open_handle;

bool open_big(const fs::path* overlay) {
  if (!files_setup()) return false;
  if (g_open_handle != 0) {
    call(bridge_NtClose, {g_open_handle});
    g_open_handle = 0;
  }
  _putenv_s("RECOMP_READ_OVERLAY", overlay != nullptr ? overlay->string().c_str() : "");
  read_overlay_reset_for_test();
  const char* name = "D:\\media\\big.bin";
  const uint16_t n = static_cast<uint16_t>(std::strlen(name));
  st16(kAttr + 0x10, n);
  st16(kAttr + 0x12, static_cast<uint16_t>(n + 1));
  st32(kAttr + 0x14, kAttr + 0x20);
  std::memcpy(guest_base + kAttr + 0x20, name, n + 1);
  st32(kAttr, 0);
  st32(kAttr + 4, kAttr + 0x10);
  st32(kAttr + 8, 0);
  // NtCreateFile(handle, GENERIC_READ, attributes, iosb, size 0, attributes 0, share read,
  //              FILE_OPEN, FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE)
  if (call(bridge_NtCreateFile, {kHandles + 0x10, 0x80000000u, kAttr, kIosb, 0, 0, 1, 1, 0x60}) !=
      0)
    return false;
  g_open_handle = ld32(kHandles + 0x10);
  const bool attached = read_overlay_count() == 1;
  if (attached != (overlay != nullptr)) {
    std::printf("overlay %s\n", attached ? "attached without asking" : "not attached");
    return false;
  }
  return true;
}

uint64_t g_read_at;

bool guest_reads(uint64_t ops, uint32_t size) {
  for (uint64_t i = 0; i < ops; ++i) {
    if (g_read_at + size > kFileBytes) g_read_at = 0;
    st32(kOffset, static_cast<uint32_t>(g_read_at));
    st32(kOffset + 4, static_cast<uint32_t>(g_read_at >> 32));
    // NtReadFile(handle, event, apc, context, iosb, buffer, length, offset)
    if (call(bridge_NtReadFile, {g_open_handle, 0, 0, 0, kIosb, kReadBuffer, size, kOffset}) != 0 ||
        ld32(kIosb + 4) != size)
      return false;
    g_read_at += size;
  }
  return true;
}

HANDLE g_host_file = INVALID_HANDLE_VALUE;
std::vector<uint8_t> g_host_buffer(64 << 10);

bool host_open() {
  if (!files_setup()) return false;
  if (g_host_file == INVALID_HANDLE_VALUE) {
    g_host_file = CreateFileW(g_files.big.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  return g_host_file != INVALID_HANDLE_VALUE;
}

bool host_reads(uint64_t ops, uint32_t size) {
  for (uint64_t i = 0; i < ops; ++i) {
    if (g_read_at + size > kFileBytes) g_read_at = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(g_read_at);
    at.OffsetHigh = static_cast<DWORD>(g_read_at >> 32);
    DWORD got = 0;
    if (!ReadFile(g_host_file, g_host_buffer.data(), size, &got, &at) || got != size) return false;
    g_read_at += size;
  }
  return true;
}

// Checks that a read through an overlay shows the overlay's bytes (the setup is what it claims).
bool overlay_check() {
  if (!open_big(&g_files.overlay_sparse)) return false;
  g_read_at = (1 << 20);
  if (!guest_reads(1, 4096)) return false;
  const uint8_t* b = guest_base + kReadBuffer;
  const bool ok = b[99] != 'Z' && b[100] == 'Z' && b[115] == 'Z' && b[116] == ((7 + 116) & 0xFF);
  g_read_at = 0;
  return ok;
}

std::vector<Case> read_cases(uint32_t size) {
  const bool small = size == 4096;
  std::vector<Case> cases;
  cases.push_back(Case{small ? "host_read_4k" : "host_read_64k",
                       "ReadFile at an offset, same file, host buffer", host_open,
                       [size](uint64_t n) { return host_reads(n, size); }, size});
  cases.push_back(Case{small ? "guest_read_4k" : "guest_read_64k",
                       "NtReadFile at an offset, no overlay", [] { return open_big(nullptr); },
                       [size](uint64_t n) { return guest_reads(n, size); }, size});
  cases.push_back(Case{small ? "guest_read_4k_ovl64" : "guest_read_64k_ovl64",
                       "NtReadFile, overlay of 64 spans (one per MB) attached",
                       overlay_check,
                       [size](uint64_t n) { return guest_reads(n, size); }, size});
  cases.push_back(Case{small ? "guest_read_4k_ovl1024" : "guest_read_64k_ovl1024",
                       "NtReadFile, overlay of 1,024 spans (one per 64 KB) attached",
                       [] { return open_big(&g_files.overlay_dense); },
                       [size](uint64_t n) { return guest_reads(n, size); }, size});
  return cases;
}

// The read export's per-call line alone, formatted and flushed to standard error.
std::vector<Case> line_cases() {
  return {Case{"stderr_line", "the read export's stderr line alone (fprintf + fflush)", nullptr,
               [](uint64_t n) {
                 for (uint64_t i = 0; i < n; ++i) {
                   std::fprintf(stderr,
                                "  [READ] from=0x%08X ev=%08X apc=%08X @%lld want=%u got=%u "
                                "st=0x%08X  %02X %02X %02X %02X\n",
                                0x00012345u, 0u, 0u, static_cast<long long>(i * 4096), 4096u, 4096u,
                                0u, 1u, 2u, 3u, 4u);
                   std::fflush(stderr);
                 }
                 return true;
               }}};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  const char* filter = argc > 2 && std::strcmp(argv[2], "all") != 0 ? argv[2] : nullptr;
  if (runs < 1) {
    std::printf("usage: kernel_timer [runs] [name filter]\n");
    return 2;
  }
  if (!guest_setup()) {
    std::printf("kernel_timer: no guest space\n");
    return 1;
  }
  // Standard error goes where the game's does: a log file (fully buffered, as the program sets
  // it), or with "nul" the null device. The read export flushes it after every line.
  const bool to_null = argc > 3 && std::strcmp(argv[3], "nul") == 0;
  const fs::path log_path = fs::temp_directory_path() / "kernel_timer_stderr.txt";
  if (std::freopen(to_null ? "NUL" : log_path.string().c_str(), "w", stderr) == nullptr) {
    std::printf("kernel_timer: cannot redirect standard error\n");
    return 1;
  }
  std::setvbuf(stderr, nullptr, _IOFBF, 1 << 20);
  std::printf("standard error to %s\n", to_null ? "NUL" : log_path.string().c_str());
  std::printf("%d runs per case; ns per operation; ratio = median / median of the section's first "
              "case\n",
              runs);
  run_section("Event ping-pong between two threads (one round trip = two hand-overs)",
              event_cases(), runs, filter);
  run_section("Uncontended critical section, one thread", critical_section_cases(), runs, filter);
  run_section("Sequential 4 KB reads of a 64 MB game file", read_cases(4096), runs, filter);
  run_section("Sequential 64 KB reads of a 64 MB game file", read_cases(64 << 10), runs, filter);
  run_section("The read export's stderr line", line_cases(), runs, filter);
  if (g_open_handle != 0) call(bridge_NtClose, {g_open_handle});
  if (g_host_file != INVALID_HANDLE_VALUE) CloseHandle(g_host_file);
  std::error_code ec;
  if (g_files.ready) fs::remove_all(g_files.root, ec);
  std::fclose(stderr);
  if (!to_null) fs::remove(log_path, ec);
  return 0;
}
