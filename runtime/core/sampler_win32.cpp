// The sampling profiler's Windows side: the thread table, the sampling loop and symbol lookup.
//
// A sweep suspends one thread at a time for one context read and resumes it before the next.
// While a thread is suspended the sampler only reads its context and copies words into storage
// allocated at start: it allocates and frees nothing, prints nothing, takes no lock and calls
// neither the symbol services nor the system's unwind lookup (the thread may hold the heap's
// lock, the symbol services' state or the loader's function-table lock). In caller mode the
// suspended thread's stack is copied, and its callers are unwound from the copy once the thread
// runs again. Symbols are resolved only by the report, with every thread running: the program's
// own from the symbol table of its image file (program_symbols.h), read at the first report; any
// other module's through the system's symbol services, under their lock that the crash report
// takes too.
#include <windows.h>

// After windows.h:
#include <dbghelp.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/env_switches.h"
#include "runtime/core/exe_dir.h"
#include "runtime/core/program_symbols.h"
#include "runtime/core/sampler.h"

namespace {

// A thread of the table. Once the thread has ended its handle is closed and null: it is never
// suspended again, and its place (and id, which the report of the period still shows) is given
// up only when the period's samples have been reported.
struct KnownThread {
  DWORD id;
  HANDLE handle;
};

KnownThread g_threads[kSamplerMaxThreads];
size_t g_thread_count = 0;

SamplerSample* g_samples = nullptr;
size_t g_sample_count = 0;
SamplerSample* g_callers = nullptr;
size_t g_caller_count = 0;

uint64_t g_image_low = 0;
uint64_t g_image_high = 0;
uint64_t g_watch_low = 0;  // [low, high) of the RECOMP_SAMPLE_CALLERS function; empty when unset
uint64_t g_watch_high = 0;

// The stack of a suspended thread that is in the watched function, from its stack pointer up:
// the words its callers are unwound from. The copy ends well below the end of the storage, so
// that an unwind step that reads past the copy (a frame larger than what was copied) still reads
// the sampler's own memory; the walk stops at the end of the copy.
constexpr size_t kStackCopyBytes = 32 * 1024;
constexpr size_t kStackCopyStorage = 256 * 1024;
uint8_t* g_stack_copy = nullptr;

std::atomic<bool> g_stop{false};
HANDLE g_sampler_thread = nullptr;

bool caller_mode() { return g_watch_high > g_watch_low && g_callers != nullptr; }

bool in_image(uint64_t pc) { return pc >= g_image_low && pc < g_image_high; }

void record_program_image() {
  auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  g_image_low = reinterpret_cast<uint64_t>(base);
  g_image_high = g_image_low + nt->OptionalHeader.SizeOfImage;
}

// Symbol buffer for the system's symbol services.
struct SymbolBuffer {
  SYMBOL_INFO info;
  char name[kSamplerNameMax + 1];
};

// The program's own symbols, read once from its image file; never freed, as the sampler's buffers.
ProgramSymbols* g_program_symbols = nullptr;
ProgramGuestIndex* g_guest_index = nullptr;

const ProgramSymbols& program_symbols() {
  if (g_program_symbols == nullptr) {
    g_program_symbols = new ProgramSymbols;
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::FILE* file = n != 0 && n < MAX_PATH ? _wfopen(path, L"rb") : nullptr;
    if (file != nullptr) {
      g_program_symbols->read(file);
      std::fclose(file);
    }
    if (g_program_symbols->size() == 0) {
      std::fprintf(stderr, "[SAMPLE] the program's image holds no symbol table: its functions are "
                           "shown by address\n");
    }
  }
  return *g_program_symbols;
}

bool resolve_symbol(void* user, uint64_t address, char* name, size_t name_size, uint64_t* start,
                    uint64_t* displacement) {
  if (program_symbols_resolve(user, address, name, name_size, start, displacement)) return true;
  SymbolBuffer buf;
  std::memset(&buf, 0, sizeof buf);
  buf.info.SizeOfStruct = sizeof(SYMBOL_INFO);
  buf.info.MaxNameLen = kSamplerNameMax + 1;
  DWORD64 disp = 0;
  if (!symbols_lock()) return false;
  const bool found = SymFromAddr(GetCurrentProcess(), address, &disp, &buf.info) != FALSE;
  symbols_unlock();
  if (!found) return false;
  std::snprintf(name, name_size, "%s", buf.info.Name);
  *start = buf.info.Address;
  *displacement = disp;
  return true;
}

// Moves every general register that points into [from, from + size) by `by` bytes.
void move_stack_pointers(CONTEXT& ctx, uint64_t from, uint64_t size, int64_t by) {
  DWORD64* const regs[] = {&ctx.Rax, &ctx.Rcx, &ctx.Rdx, &ctx.Rbx, &ctx.Rsp, &ctx.Rbp,
                           &ctx.Rsi, &ctx.Rdi, &ctx.R8,  &ctx.R9,  &ctx.R10, &ctx.R11,
                           &ctx.R12, &ctx.R13, &ctx.R14, &ctx.R15};
  for (DWORD64* r : regs) {
    if (*r >= from && *r - from < size) *r = static_cast<DWORD64>(static_cast<int64_t>(*r) + by);
  }
}

// Copies the suspended thread's stack from its stack pointer up, within the committed region
// that holds it; the bytes copied.
size_t copy_stack(const CONTEXT& ctx) {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(reinterpret_cast<const void*>(ctx.Rsp), &region, sizeof region) == 0 ||
      region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
    return 0;
  }
  const uint64_t end = reinterpret_cast<uint64_t>(region.BaseAddress) + region.RegionSize;
  const size_t size = static_cast<size_t>(end - ctx.Rsp < kStackCopyBytes ? end - ctx.Rsp
                                                                          : kStackCopyBytes);
  std::memcpy(g_stack_copy, reinterpret_cast<const void*>(ctx.Rsp), size);
  return size;
}

// Callers of the watched function, unwound (with every thread running) from a context and the
// copy of its stack: up to 16 frames; the first 4 frames above the top one that lie in the
// program image, as depths 0 to 3. Before each step the registers that point into the original
// stack (the stack pointer, a frame pointer, one restored from the copy) are moved onto the copy;
// a frame whose stack lies outside the copy ends the walk.
void record_callers(CONTEXT frame, size_t copied) {
  const uint64_t original = frame.Rsp;
  const uint64_t copy = reinterpret_cast<uint64_t>(g_stack_copy);
  const int64_t to_copy = static_cast<int64_t>(copy - original);
  int depth = 0;
  for (int n = 1; n < 16 && depth < 4; ++n) {
    move_stack_pointers(frame, original, copied, to_copy);
    if (frame.Rsp < copy || frame.Rsp + 8 > copy + copied) break;
    DWORD64 image_base = 0;
    PRUNTIME_FUNCTION fn = RtlLookupFunctionEntry(frame.Rip, &image_base, nullptr);
    if (fn != nullptr) {
      void* handler_data = nullptr;
      DWORD64 establisher = 0;
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, frame.Rip, fn, &frame, &handler_data,
                       &establisher, nullptr);
    } else {
      // A leaf frame: its return address is at the stack pointer.
      frame.Rip = *reinterpret_cast<const DWORD64*>(frame.Rsp);
      frame.Rsp += 8;
    }
    if (frame.Rip == 0) break;
    if (!in_image(frame.Rip)) continue;
    if (g_caller_count >= kSamplerMaxCallers) break;
    g_callers[g_caller_count++] = SamplerSample{static_cast<uint16_t>(depth), {0, 0, 0}, frame.Rip};
    ++depth;
  }
}

void set_timer_resolution() {
  HMODULE winmm = LoadLibraryA("winmm.dll");
  if (winmm == nullptr) return;
  using TimeBeginPeriod = UINT(WINAPI*)(UINT);
  auto begin = reinterpret_cast<TimeBeginPeriod>(
      reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")));
  if (begin != nullptr) begin(1);
}

DWORD WINAPI sampler_thread(LPVOID) {
  set_timer_resolution();
  ULONGLONG last_refresh = 0;
  ULONGLONG last_report = GetTickCount64();
  bool refreshed = false;
  while (!g_stop.load()) {
    const ULONGLONG now = GetTickCount64();
    if (!refreshed || now - last_refresh > 1000) {
      sampler_refresh_threads();
      last_refresh = now;
      refreshed = true;
    }
    sampler_sweep();
    if (GetTickCount64() - last_report >= 10000) {
      sampler_period_end();
      last_report = GetTickCount64();
    }
    Sleep(1);
  }
  return 0;
}

// At the process's exit: the sampler leaves its loop between two steps, so that the exit handlers
// and the runtime library's last flush neither run beside a sweep nor find the sampler cut off in
// the middle of a report, holding the standard error stream. A sampler that does not come back
// within a few seconds (a long report) is left to the end of the process.
void sampler_stop_at_exit() {
  g_stop.store(true);
  if (g_sampler_thread != nullptr) WaitForSingleObject(g_sampler_thread, 5000);
}

// The places of threads that ended, given up once their samples were reported.
void drop_ended_threads() {
  size_t kept = 0;
  for (size_t i = 0; i < g_thread_count; ++i) {
    if (g_threads[i].handle != nullptr) g_threads[kept++] = g_threads[i];
  }
  g_thread_count = kept;
}

}  // namespace

bool sampler_prepare() {
  record_program_image();
  const char* watched = env_text(EnvSwitch::kSampleCallers);
  g_watch_low = g_watch_high = 0;
  if (watched != nullptr) {
    // A function of the program by its name as the report shows it, else any module's.
    uint32_t rva = 0;
    uint32_t size = 0;
    SymbolBuffer buf;
    std::memset(&buf, 0, sizeof buf);
    buf.info.SizeOfStruct = sizeof(SYMBOL_INFO);
    buf.info.MaxNameLen = kSamplerNameMax + 1;
    if (program_symbols().find_shown_name(watched, &rva, &size)) {
      g_watch_low = g_image_low + rva;
      g_watch_high = g_watch_low + (size != 0 ? size : 256);
    } else if (symbols_lock()) {
      if (SymFromName(GetCurrentProcess(), watched, &buf.info)) {
        g_watch_low = buf.info.Address;
        g_watch_high = g_watch_low + (buf.info.Size != 0 ? buf.info.Size : 256);
      }
      symbols_unlock();
    }
    std::fprintf(stderr, "[SAMPLE] watching %s at %llX-%llX\n", watched,
                 static_cast<unsigned long long>(g_watch_low),
                 static_cast<unsigned long long>(g_watch_high));
  }
  if (g_samples == nullptr) {
    g_samples = static_cast<SamplerSample*>(VirtualAlloc(nullptr,
                                                         kSamplerMaxSamples * sizeof(SamplerSample),
                                                         MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (g_samples == nullptr) return false;
  }
  if (g_watch_high > g_watch_low) sampler_watch(g_watch_low, g_watch_high);
  return true;
}

void sampler_watch(uint64_t low, uint64_t high) {
  g_watch_low = low;
  g_watch_high = high;
  if (high <= low) return;
  if (g_callers == nullptr) {
    g_callers = static_cast<SamplerSample*>(VirtualAlloc(nullptr,
                                                         kSamplerMaxCallers * sizeof(SamplerSample),
                                                         MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  }
  if (g_stack_copy == nullptr) {
    g_stack_copy = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, kStackCopyStorage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  }
  if (g_callers == nullptr || g_stack_copy == nullptr) g_watch_low = g_watch_high = 0;
}

void sampler_start() {
  if (g_sampler_thread != nullptr || !sampler_prepare()) return;
  g_stop.store(false);
  g_sampler_thread = CreateThread(nullptr, 0, sampler_thread, nullptr, 0, nullptr);
  if (g_sampler_thread != nullptr) std::atexit(sampler_stop_at_exit);
}

void sampler_refresh_threads() {
  // Ended threads first: their handles are closed, so that they are not suspended again and a
  // new thread that gets an ended one's id is taken in as the new thread it is.
  for (size_t i = 0; i < g_thread_count; ++i) {
    HANDLE h = g_threads[i].handle;
    if (h != nullptr && WaitForSingleObject(h, 0) == WAIT_OBJECT_0) {
      CloseHandle(h);
      g_threads[i].handle = nullptr;
    }
  }
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return;
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snap, &entry); more && g_thread_count < kSamplerMaxThreads;
       more = Thread32Next(snap, &entry)) {
    // The calling thread (the sampler itself) is never suspended.
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
    bool known = false;
    for (size_t i = 0; i < g_thread_count && !known; ++i) {
      known = g_threads[i].handle != nullptr && g_threads[i].id == entry.th32ThreadID;
    }
    if (known) continue;
    HANDLE h = OpenThread(
        THREAD_QUERY_INFORMATION | THREAD_GET_CONTEXT | THREAD_SUSPEND_RESUME | SYNCHRONIZE, FALSE,
        entry.th32ThreadID);
    if (h == nullptr) continue;
    g_threads[g_thread_count++] = KnownThread{entry.th32ThreadID, h};
  }
  CloseHandle(snap);
}

void sampler_sweep() {
  if (g_samples == nullptr) return;
  const DWORD self = GetCurrentThreadId();
  const bool callers = caller_mode();
  for (size_t i = 0; i < g_thread_count && g_sample_count < kSamplerMaxSamples; ++i) {
    HANDLE h = g_threads[i].handle;
    if (h == nullptr || g_threads[i].id == self) continue;  // ended, or ourselves
    if (SuspendThread(h) == static_cast<DWORD>(-1)) continue;
    alignas(16) CONTEXT ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.ContextFlags =
        callers ? (CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_FLOATING_POINT) : CONTEXT_CONTROL;
    const bool read = GetThreadContext(h, &ctx) != FALSE;
    const bool watched = read && callers && ctx.Rip >= g_watch_low && ctx.Rip < g_watch_high;
    const size_t copied = watched ? copy_stack(ctx) : 0;
    ResumeThread(h);
    if (!read) continue;
    g_samples[g_sample_count++] = SamplerSample{static_cast<uint16_t>(i), {0, 0, 0}, ctx.Rip};
    if (copied != 0) record_callers(ctx, copied);
  }
}

namespace {

// The resolver of one report: the program's symbols over the guest tables installed now (the
// image's bindings enter functions after start-up).
ProgramResolver report_resolver() {
  if (g_guest_index == nullptr) g_guest_index = new ProgramGuestIndex;
  g_guest_index->take_installed_tables();
  return {&program_symbols(), g_guest_index, g_image_low, g_image_high - g_image_low};
}

}  // namespace

void sampler_report() {
  uint32_t ids[kSamplerMaxThreads];
  for (size_t i = 0; i < g_thread_count; ++i) ids[i] = g_threads[i].id;
  ProgramResolver resolver = report_resolver();
  sampler_report_samples(g_samples, g_sample_count, ids, g_thread_count, false, resolve_symbol,
                         &resolver);
}

void sampler_period_end() {
  sampler_report();
  g_sample_count = 0;
  if (g_caller_count > 0) {
    std::fprintf(stderr, "[SAMPLE] callers of the watched function (thread = stack depth):\n");
    std::memcpy(g_samples, g_callers, g_caller_count * sizeof(SamplerSample));
    ProgramResolver resolver = report_resolver();
    sampler_report_samples(g_samples, g_caller_count, nullptr, 0, true, resolve_symbol, &resolver);
    g_sample_count = 0;
    g_caller_count = 0;
  }
  drop_ended_threads();
}

size_t sampler_sample_count() { return g_sample_count; }
size_t sampler_caller_count() { return g_caller_count; }
const SamplerSample* sampler_callers() { return g_callers; }
size_t sampler_thread_count() { return g_thread_count; }
uint32_t sampler_thread_id(size_t index) {
  return index < g_thread_count ? g_threads[index].id : 0;
}
bool sampler_thread_live(size_t index) {
  return index < g_thread_count && g_threads[index].handle != nullptr;
}
