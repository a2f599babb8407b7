// The sampling profiler's Windows side: the thread table, the sampling loop and symbol lookup.
//
// A sweep suspends one thread at a time for one context read and resumes it before the next. While
// a thread is suspended nothing is allocated and no symbol is resolved (the thread may hold the
// heap's or the symbol services' lock); symbols are resolved only by the report, with every thread
// running.
#include <windows.h>

// After windows.h:
#include <dbghelp.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/env_switches.h"
#include "runtime/core/sampler.h"

namespace {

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

bool caller_mode() { return g_watch_high > g_watch_low; }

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

bool resolve_symbol(void* /*user*/, uint64_t address, char* name, size_t name_size, uint64_t* start,
                    uint64_t* displacement) {
  SymbolBuffer buf;
  std::memset(&buf, 0, sizeof buf);
  buf.info.SizeOfStruct = sizeof(SYMBOL_INFO);
  buf.info.MaxNameLen = kSamplerNameMax + 1;
  DWORD64 disp = 0;
  if (!SymFromAddr(GetCurrentProcess(), address, &disp, &buf.info)) return false;
  std::snprintf(name, name_size, "%s", buf.info.Name);
  *start = buf.info.Address;
  *displacement = disp;
  return true;
}

// Callers of the watched function: up to 16 frames unwound from ctx; the first 4 frames above the
// top one that lie in the program image, as depths 0 to 3. Runs while the thread is suspended.
void record_callers(const CONTEXT& ctx) {
  CONTEXT frame = ctx;
  int depth = 0;
  for (int n = 1; n < 16 && depth < 4; ++n) {
    DWORD64 image_base = 0;
    PRUNTIME_FUNCTION fn = RtlLookupFunctionEntry(frame.Rip, &image_base, nullptr);
    if (fn != nullptr) {
      void* handler_data = nullptr;
      DWORD64 establisher = 0;
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, frame.Rip, fn, &frame, &handler_data,
                       &establisher, nullptr);
    } else {
      // A leaf frame: its return address is at the stack pointer.
      if (frame.Rsp == 0) break;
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
  for (;;) {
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
}

}  // namespace

bool sampler_prepare() {
  record_program_image();
  const char* watched = env_text(EnvSwitch::kSampleCallers);
  if (watched != nullptr) {
    SymbolBuffer buf;
    std::memset(&buf, 0, sizeof buf);
    buf.info.SizeOfStruct = sizeof(SYMBOL_INFO);
    buf.info.MaxNameLen = kSamplerNameMax + 1;
    g_watch_low = g_watch_high = 0;
    if (SymFromName(GetCurrentProcess(), watched, &buf.info)) {
      g_watch_low = buf.info.Address;
      g_watch_high = g_watch_low + (buf.info.Size != 0 ? buf.info.Size : 256);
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
  if (caller_mode() && g_callers == nullptr) {
    g_callers = static_cast<SamplerSample*>(VirtualAlloc(nullptr,
                                                         kSamplerMaxCallers * sizeof(SamplerSample),
                                                         MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (g_callers == nullptr) g_watch_low = g_watch_high = 0;  // sample without callers
  }
  return true;
}

void sampler_start() {
  if (!sampler_prepare()) return;
  HANDLE thread = CreateThread(nullptr, 0, sampler_thread, nullptr, 0, nullptr);
  if (thread != nullptr) CloseHandle(thread);
}

void sampler_refresh_threads() {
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
      known = g_threads[i].id == entry.th32ThreadID;
    }
    if (known) continue;
    HANDLE h = OpenThread(THREAD_QUERY_INFORMATION | THREAD_GET_CONTEXT | THREAD_SUSPEND_RESUME,
                          FALSE, entry.th32ThreadID);
    if (h == nullptr) continue;
    g_threads[g_thread_count++] = KnownThread{entry.th32ThreadID, h};
  }
  CloseHandle(snap);
}

void sampler_sweep() {
  if (g_samples == nullptr) return;
  const DWORD self = GetCurrentThreadId();
  const bool callers = caller_mode() && g_callers != nullptr;
  for (size_t i = 0; i < g_thread_count && g_sample_count < kSamplerMaxSamples; ++i) {
    if (g_threads[i].id == self) continue;  // never suspend ourselves
    HANDLE h = g_threads[i].handle;
    if (SuspendThread(h) == static_cast<DWORD>(-1)) continue;
    alignas(16) CONTEXT ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.ContextFlags =
        callers ? (CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_FLOATING_POINT) : CONTEXT_CONTROL;
    if (GetThreadContext(h, &ctx)) {
      g_samples[g_sample_count++] = SamplerSample{static_cast<uint16_t>(i), {0, 0, 0}, ctx.Rip};
      if (callers && ctx.Rip >= g_watch_low && ctx.Rip < g_watch_high) record_callers(ctx);
    }
    ResumeThread(h);
  }
}

void sampler_report() {
  uint32_t ids[kSamplerMaxThreads];
  for (size_t i = 0; i < g_thread_count; ++i) ids[i] = g_threads[i].id;
  sampler_report_samples(g_samples, g_sample_count, ids, g_thread_count, false, resolve_symbol,
                         nullptr);
}

void sampler_period_end() {
  sampler_report();
  g_sample_count = 0;
  if (g_caller_count > 0) {
    std::fprintf(stderr, "[SAMPLE] callers of the watched function (thread = stack depth):\n");
    std::memcpy(g_samples, g_callers, g_caller_count * sizeof(SamplerSample));
    sampler_report_samples(g_samples, g_caller_count, nullptr, 0, true, resolve_symbol, nullptr);
    g_sample_count = 0;
    g_caller_count = 0;
  }
}

size_t sampler_sample_count() { return g_sample_count; }
size_t sampler_caller_count() { return g_caller_count; }
size_t sampler_thread_count() { return g_thread_count; }
uint32_t sampler_thread_id(size_t index) {
  return index < g_thread_count ? g_threads[index].id : 0;
}
