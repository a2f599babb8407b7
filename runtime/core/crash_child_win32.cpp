// A program that installs the fault handlers as start-up does and then faults in the way its
// argument names. The crash report tests run it and read its exit code, its standard error and
// the crash.txt it leaves beside itself.
//
// Exit codes other than the fault's own: 2 unknown scenario or no fault happened, 3 set-up failed,
// 98 the scenario cannot run on this machine.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/core/crash_report.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/exe_dir.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_space.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/process_end.h"
#include "runtime/core/xbe.h"
#include "runtime/core/xbe_test_writer.h"

// A leaf function without unwind data: it stores 1 through its argument and returns.
extern "C" void crash_leaf_store(uint32_t* p);
asm(".text\n"
    ".globl crash_leaf_store\n"
    "crash_leaf_store:\n"
    "  movl $1, (%rcx)\n"
    "  ret\n");

namespace {

constexpr uint32_t kOwnStackGuest = 0x00780000;
constexpr uint32_t kOwnStackSize = 0x10000;
constexpr uint32_t kUnmapped = 0x90000000;  // no window of the guest space lies there

char g_stderr_buffer[1 << 20];

uint32_t* volatile g_null = nullptr;

void mark_registers(uint32_t esp) {
  GuestContext& c = guest_ctx();
  c.g_eax = 0x11111111;
  c.g_ecx = 0x22222222;
  c.g_edx = 0x33333333;
  c.g_ebx = 0x44444444;
  c.g_esi = 0x55555555;
  c.g_edi = 0x66666666;
  c.g_esp = esp;
}

// Eighteen indirect-call targets 0x20001..0x20012: the ring keeps the last sixteen.
void note_targets() {
  for (uint32_t i = 1; i <= 18; ++i) icall_note_target(0x00020000 + i);
}

// A guest space of its own: reserved, with one committed stack range.
bool own_guest_space() {
  uint8_t* base = guest_space_reserve();
  if (base == nullptr || !guest_space_commit(base, kOwnStackGuest, kOwnStackSize)) return false;
  guest_base = base;
  icall_code_range = {0x11000, 0x2EE0C6};
  mark_registers(kOwnStackGuest + 0x8000);
  note_targets();
  return true;
}

// The real memory layout from a small image with code at 0x11000..0x13000.
bool real_layout() {
  TestXbe x;
  x.sections = {TestXbeSection{".text", kXbeSectionExecutable, 0x11000, 0x2000,
                               std::vector<uint8_t>(0x1000, 0x90)}};
  const std::vector<uint8_t> image = test_xbe_write(x);
  if (!xbox_MemoryLayoutInit(image.data(), image.size())) return false;
  guest_base = mem_guest_base();
  note_targets();
  return guest_base != nullptr;
}

// Two threads that fault on a null pointer as close together as they can.
HANDLE g_go = nullptr;

DWORD WINAPI fault_when_told(void*) {
  WaitForSingleObject(g_go, INFINITE);
  *g_null = 1;
  return 0;
}

int two_threads() {
  g_go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE threads[2] = {CreateThread(nullptr, 0, fault_when_told, nullptr, 0, nullptr),
                       CreateThread(nullptr, 0, fault_when_told, nullptr, 0, nullptr)};
  if (g_go == nullptr || threads[0] == nullptr || threads[1] == nullptr) return 3;
  Sleep(50);
  SetEvent(g_go);
  WaitForMultipleObjects(2, threads, TRUE, 10000);
  return 2;
}

// The report of a fault made as the system makes it (the filter called with the fault's record
// and context), and then an end of the process as the game window's close ends it while the
// report's box waits: that end gives the fault's code, not its own 0.
int closed_after_the_report() {
  CONTEXT context;
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
  record.NumberParameters = 2;
  record.ExceptionInformation[0] = 1;  // a write
  record.ExceptionInformation[1] = 0;
  EXCEPTION_POINTERS pointers{&record, &context};
  crash_report_filter(&pointers);
  process_end(0);
}

int run(const char* scenario) {
  if (std::strcmp(scenario, "guest-read") == 0) {
    if (!own_guest_space()) return 3;
    volatile uint32_t v = ld32(kUnmapped);
    (void)v;
  } else if (std::strcmp(scenario, "guest-write") == 0) {
    if (!own_guest_space()) return 3;
    st32(kUnmapped + 0x10, 7);
  } else if (std::strcmp(scenario, "host-null-leaf") == 0) {
    crash_leaf_store(g_null);
  } else if (std::strcmp(scenario, "closed-after-the-report") == 0) {
    return closed_after_the_report();
  } else if (std::strcmp(scenario, "two-threads") == 0) {
    return two_threads();
  } else if (std::strcmp(scenario, "nv2a-guest") == 0) {
    // A guest access into the NV2A window, which this guest space leaves unmapped.
    if (!own_guest_space()) return 3;
    st32(0xFD000010, 7);
  } else if (std::strcmp(scenario, "nv2a-host") == 0) {
    // A host address in 0xFD000000..0xFDFFFFFF that is no guest address at all.
    auto* p = reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(0xFD000010));
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(const_cast<uint32_t*>(p), &info, sizeof info) == 0 || info.State != MEM_FREE) {
      return 98;
    }
    *p = 7;
  } else if (std::strcmp(scenario, "unsaved") == 0) {
    // The report's folder does not exist: nothing can be written.
    char missing[kExeDirCapacity];
    const int n = std::snprintf(missing, sizeof missing, "%s\\no such folder", exe_dir);
    if (n < 0 || n >= kExeDirCapacity) return 98;
    std::memcpy(exe_dir, missing, static_cast<size_t>(n) + 1);
    crash_leaf_store(g_null);
  } else if (std::strcmp(scenario, "layout-stack") == 0) {
    // Return addresses on the main guest stack, among other words.
    if (!real_layout()) return 3;
    const uint32_t esp = layout_info().main_stack_base + 0x1000;
    st32(esp + 0, 0x00000001);
    st32(esp + 8, 0x00011234);
    st32(esp + 12, 0x00013000);  // the end of the code range is outside it
    st32(esp + 20, 0x00012FFF);
    mark_registers(esp);
    volatile uint32_t v = ld32(kUnmapped);
    (void)v;
  } else if (std::strcmp(scenario, "layout-stack-edge") == 0) {
    // A guest stack pointer 16 words below the end of the contiguous window: the words above it
    // are not mapped.
    if (!real_layout()) return 3;
    if (layout_info().contig_window == nullptr) return 98;
    const uint32_t esp = kLayoutContigBase + kLayoutContigSize - 64;
    for (uint32_t i = 0; i < 16; ++i) st32(esp + 4 * i, 0xC0DE0000 + i);
    mark_registers(esp);
    volatile uint32_t v = ld32(kUnmapped);
    (void)v;
  } else {
    return 2;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Standard error as start-up leaves it: fully buffered, so the handlers must flush it.
  std::setvbuf(stderr, g_stderr_buffer, _IOFBF, sizeof g_stderr_buffer);
  exe_dir_init();
  SetUnhandledExceptionFilter(crash_report_filter);
  symbols_init();
  AddVectoredExceptionHandler(1, access_violation_handler);
  const int result = run(argc > 1 ? argv[1] : "");
  std::fflush(stderr);
  return result;
}
