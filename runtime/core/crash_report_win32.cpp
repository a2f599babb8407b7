// Fault reporting: the access-violation handler, the crash report and the stack dump.
#include <windows.h>

#include <dbghelp.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "runtime/core/crash_report.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/exe_dir.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/host_file.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/message_box.h"
#include "runtime/core/process_end.h"
#include "runtime/core/watch.h"

namespace {

constexpr DWORD kAccessViolation = 0xC0000005;
constexpr uint32_t kNv2aFirst = 0xFD000000;
constexpr uint32_t kNv2aLast = 0xFDFFFFFF;
constexpr int kGuestStackWords = 256;
constexpr int kGuestStackLines = 24;
constexpr int kGuestRawWords = 20;
constexpr int kNativeStackWords = 64;
constexpr uint64_t kNativeCodeSpan = 256ull << 20;  // 256 MB above the preferred image base
constexpr int kReportFrames = 32;
constexpr const char* kCaption = "Torvale: The Ember Road";

// The thread that writes the report (0 until the first entry into the filter).
std::atomic<DWORD> g_crash_owner{0};

// The committed part of this thread's host stack, [low, high).
void thread_stack_bounds(uintptr_t* low, uintptr_t* high) {
  // The thread block's own address is at GS:[0x30].
  uintptr_t teb = 0;
  asm("movq %%gs:0x30, %0" : "=r"(teb));
  const NT_TIB* tib = reinterpret_cast<const NT_TIB*>(teb);
  *low = reinterpret_cast<uintptr_t>(tib->StackLimit);
  *high = reinterpret_cast<uintptr_t>(tib->StackBase);
}

bool on_thread_stack(uint64_t address, uintptr_t low, uintptr_t high) {
  return address >= low && address <= high - 8 && address % 8 == 0;
}

uint64_t module_base() { return reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr)); }

uint64_t preferred_image_base() {
  const auto* image = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  return nt->OptionalHeader.ImageBase;
}

// The file name of a module without its folder, in UTF-8, whatever the length of its path ("?"
// when the system gives none). One static buffer: only the report's writer calls it.
const char* module_file_name(HMODULE module) {
  static wchar_t path[kHostLongPathUnits + 1];
  static char name[kHostLongPathBytes];
  const DWORD n = GetModuleFileNameW(module, path, kHostLongPathUnits + 1);
  if (n == 0 || n > kHostLongPathUnits) return "?";
  const wchar_t* base = std::wcsrchr(path, L'\\');
  base = base != nullptr ? base + 1 : path;
  if (WideCharToMultiByte(CP_UTF8, 0, base, -1, name, sizeof name, nullptr, nullptr) <= 0) {
    return "?";
  }
  return name;
}

uint64_t fault_address(const EXCEPTION_RECORD* rec) {
  return rec->NumberParameters >= 2 ? rec->ExceptionInformation[1] : 0;
}

const char* fault_kind(const EXCEPTION_RECORD* rec) {
  return rec->NumberParameters >= 1 && rec->ExceptionInformation[0] != 0 ? "write" : "read";
}

// The guest word at a, when a lies in a mapped window.
bool guest_word(uint32_t a, uint32_t* value) {
  if (!poke_address_ok(a)) return false;
  *value = ld32(a);
  return true;
}

void print_native_stack(const CONTEXT* ctx) {
  std::fprintf(stderr, "  Native stack (first 8 return addrs):\n");
  uintptr_t low = 0;
  uintptr_t high = 0;
  thread_stack_bounds(&low, &high);
  const uint64_t code_lo = preferred_image_base();
  const uint64_t rsp = ctx->Rsp;
  for (int i = 0; i < kNativeStackWords; ++i) {
    const uint64_t at = rsp + 8ull * static_cast<uint64_t>(i);
    if (!on_thread_stack(at, low, high)) break;
    const uint64_t value = *reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(at));
    if (value == 0) break;
    if (value >= code_lo && value - code_lo < kNativeCodeSpan) {
      std::fprintf(stderr, "    [%d] 0x%llX\n", i, static_cast<unsigned long long>(value));
    }
  }
}

// One line per frame, walked on a copy of the faulting context.
void write_frames(FILE* f, const CONTEXT* fault_ctx) {
  CONTEXT ctx;
  std::memcpy(&ctx, fault_ctx, sizeof ctx);
  uintptr_t low = 0;
  uintptr_t high = 0;
  thread_stack_bounds(&low, &high);
  for (int frame = 0; frame < kReportFrames; ++frame) {
    const DWORD64 ip = ctx.Rip;
    if (ip == 0) break;
    HMODULE module = nullptr;
    const DWORD flags =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (GetModuleHandleExA(flags, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ip)), &module) &&
        module != nullptr) {
      std::fprintf(f, "  %s+0x%llX\n", module_file_name(module),
                   static_cast<unsigned long long>(ip - reinterpret_cast<uintptr_t>(module)));
    } else {
      std::fprintf(f, "  %s+0x%llX\n", "?", static_cast<unsigned long long>(ip));
    }
    // Both ways to the next frame read the stack at RSP: a context that has left this thread's
    // stack ends the walk rather than faulting inside the report.
    if (!on_thread_stack(ctx.Rsp, low, high)) break;
    DWORD64 image_base = 0;
    PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(ip, &image_base, nullptr);
    if (entry != nullptr) {
      PVOID handler_data = nullptr;
      DWORD64 establisher = 0;
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, ip, entry, &ctx, &handler_data, &establisher,
                       nullptr);
    } else {
      // A function without unwind data has not touched the stack: its return address is on top.
      ctx.Rip = *reinterpret_cast<const DWORD64*>(static_cast<uintptr_t>(ctx.Rsp));
      ctx.Rsp += 8;
    }
  }
}

}  // namespace

char* crash_box_text(char* out, size_t capacity, const char* path, bool saved) {
  if (capacity == 0) return out;
  if (saved) {
    std::snprintf(out, capacity,
                  "The game stopped because of an error.\n\nA crash report was saved to:\n%s\n\n"
                  "Please include it if you report the problem.",
                  path);
  } else {
    std::snprintf(out, capacity,
                  "The game stopped because of an error.\n\nA crash report could not be saved "
                  "to:\n%s",
                  path);
  }
  return out;
}

void crash_dump_stacks(uint64_t host_ip) {
  if (symbols_lock()) {
    alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + 256];
    std::memset(storage, 0, sizeof storage);
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 256;  // 255 characters and the terminator
    DWORD64 displacement = 0;
    const bool known = SymFromAddr(GetCurrentProcess(), host_ip, &displacement, symbol) != FALSE;
    symbols_unlock();
    if (known) {
      std::fprintf(stderr, "  in %s+0x%llX\n", symbol->Name,
                   static_cast<unsigned long long>(displacement));
    }
  }

  if (guest_base == nullptr) return;
  const GuestContext& c = guest_ctx();
  const uint32_t esp = c.g_esp;
  if (esp == 0) return;

  std::fprintf(stderr, "  guest stack (return addresses, innermost first):\n");
  const IcallCodeRange range = icall_code_range;
  int printed = 0;
  for (int i = 0; i < kGuestStackWords && printed < kGuestStackLines; ++i) {
    uint32_t value = 0;
    if (!guest_word(esp + 4u * static_cast<uint32_t>(i), &value)) break;
    if (range.lo < value && value < range.hi) {
      std::fprintf(stderr, "    [esp+%-4d] 0x%08X\n", i * 4, value);
      ++printed;
    }
  }
  if (printed != 0) return;

  std::fprintf(stderr, "    (no return addresses in range)\n");
  std::fprintf(stderr, "  recent ICALL targets:");
  const auto written =
      static_cast<uint32_t>(icall_recent_ring.total.load(std::memory_order_relaxed));
  for (uint32_t k = 0; k < 16; ++k) {
    std::fprintf(stderr, " %08X",
                 icall_recent_ring.slot[(written + k) & 15].load(std::memory_order_relaxed));
  }
  std::fprintf(stderr, "\n");
  for (int i = 0; i < kGuestRawWords; ++i) {
    uint32_t value = 0;
    if (!guest_word(esp + 4u * static_cast<uint32_t>(i), &value)) break;
    std::fprintf(stderr, "    raw[esp+%-4d] 0x%08X\n", i * 4, value);
  }
}

long access_violation_handler(struct _EXCEPTION_POINTERS* ep) {
  const EXCEPTION_RECORD* rec = ep->ExceptionRecord;
  if (rec->ExceptionCode != kAccessViolation) return EXCEPTION_CONTINUE_SEARCH;
  const uint64_t fault = fault_address(rec);

  // Faults in the NV2A window are left to the handlers behind this one, unreported.
  uint32_t guest = 0;
  if (host_to_guest_va(reinterpret_cast<const void*>(static_cast<uintptr_t>(fault)), &guest) &&
      guest >= kNv2aFirst && guest <= kNv2aLast) {
    return EXCEPTION_CONTINUE_SEARCH;
  }

  if (watch_exception_handler(ep)) return EXCEPTION_CONTINUE_EXECUTION;

  const CONTEXT* ctx = ep->ContextRecord;
  std::fprintf(stderr, "[CRASH] Access violation at RIP=0x%llX, fault addr=0x%llX (%s)\n",
               static_cast<unsigned long long>(ctx->Rip), static_cast<unsigned long long>(fault),
               fault_kind(rec));
  const GuestContext& c = guest_ctx();
  std::fprintf(stderr, "  Xbox regs: eax=0x%08X ecx=0x%08X edx=0x%08X esp=0x%08X\n", c.g_eax,
               c.g_ecx, c.g_edx, c.g_esp);
  std::fprintf(stderr, "  Xbox regs: ebx=0x%08X esi=0x%08X edi=0x%08X\n", c.g_ebx, c.g_esi,
               c.g_edi);
  std::fprintf(stderr, "  Xbox VA of fault: 0x%08X\n",
               static_cast<uint32_t>(fault - reinterpret_cast<uintptr_t>(guest_base)));
  crash_dump_stacks(ctx->Rip);
  print_native_stack(ctx);
  std::fflush(stderr);
  return EXCEPTION_CONTINUE_SEARCH;
}

long crash_report_filter(struct _EXCEPTION_POINTERS* ep) {
  const DWORD me = GetCurrentThreadId();
  DWORD owner = 0;
  if (!g_crash_owner.compare_exchange_strong(owner, me)) {
    // A fault inside the report's own writing ends the process at once. Any other thread waits:
    // ending the process now would cut the report and the message box short; the writer ends it.
    if (owner == me) return EXCEPTION_EXECUTE_HANDLER;
    for (;;) Sleep(INFINITE);
  }
  // From here on the crash is a failure told: an end that comes while its box waits (the game
  // window closed) ends with the exception's code too.
  failure_told(ep->ExceptionRecord->ExceptionCode);

  std::fflush(stderr);
  // Static: a folder's path may be as long as a path can be, and the faulting thread's stack may
  // be nearly spent. Only this one thread gets here.
  static char path[kExeDirCapacity + 16];
  std::snprintf(path, sizeof path, "%s\\crash.txt", exe_dir);
  const EXCEPTION_RECORD* rec = ep->ExceptionRecord;
  // Made anew (an old report or a link of that name goes first), in a folder of any length.
  FILE* f = host_file_open(path, "w");
  bool saved = false;
  if (f != nullptr) {
    std::fprintf(f, "Torvale: The Ember Road (PC port %s) crash report\n", kCrashReportVersion);
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::fprintf(f, "%04u-%02u-%02u %02u:%02u:%02u\n\n", unsigned{now.wYear}, unsigned{now.wMonth},
                 unsigned{now.wDay}, unsigned{now.wHour}, unsigned{now.wMinute},
                 unsigned{now.wSecond});
    const uintptr_t address = reinterpret_cast<uintptr_t>(rec->ExceptionAddress);
    std::fprintf(f, "exception %08lX at %p (exe+0x%llX)\n", rec->ExceptionCode,
                 rec->ExceptionAddress, static_cast<unsigned long long>(address - module_base()));
    if (rec->ExceptionCode == kAccessViolation) {
      std::fprintf(f, "%s of %llX\n", fault_kind(rec),
                   static_cast<unsigned long long>(fault_address(rec)));
    }
    const GuestContext& c = guest_ctx();
    std::fprintf(f, "guest eax %08X ebx %08X ecx %08X edx %08X esi %08X edi %08X esp %08X\n\n",
                 c.g_eax, c.g_ebx, c.g_ecx, c.g_edx, c.g_esi, c.g_edi, c.g_esp);
    std::fprintf(f, "stack:\n");
    write_frames(f, ep->ContextRecord);
    // A report that did not reach the disk whole is not claimed as saved.
    const bool written = std::ferror(f) == 0;
    saved = std::fclose(f) == 0 && written;
  }

  char text[kCrashBoxTextSize];
  crash_box_text(text, sizeof text, path, saved);
  message_box(nullptr, text, kCaption, MB_OK | MB_ICONERROR | MB_TOPMOST);
  return EXCEPTION_EXECUTE_HANDLER;
}
