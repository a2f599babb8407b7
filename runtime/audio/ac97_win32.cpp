// The AC'97 bus master: its registers are plain memory in the MCPX aperture; the page is kept
// read-only so that every write faults, runs for real with the trap flag set, and then has the
// channels' reset bits cleared, as if the reset completed at once.
#include <windows.h>

#include <cstdio>

#include "runtime/audio/apu_register.h"
#include "runtime/core/memory_layout.h"

namespace {

// Arming makes the page read-only and installs a vectored exception handler, which a faulting
// write then enters twice. The access violation opens the page and sets the trap flag; the
// single-step exception after the write clears the reset bits and closes the page. g_page doubles
// as the armed state, and the thread-local flag links the two exceptions on one thread.
constexpr uint32_t kAc97Page = 0xFEC00000;
constexpr uint32_t kChannelControl = 0xFEC0010B;
constexpr uint32_t kTrapFlag = 0x100;

uint8_t* g_page = nullptr;
void* g_handler = nullptr;
thread_local bool t_stepping = false;

void complete_resets() {
  // The first control byte is at 0x10B in the page and the last, for n = 7, at 0x17B; only bit 1
  // is cleared.
  for (uint32_t n = 0; n < 8; ++n) g_page[kChannelControl - kAc97Page + 16 * n] &= ~0x02;
}

LONG CALLBACK ac97_trap_handler(EXCEPTION_POINTERS* ep) {
  if (g_page == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  const EXCEPTION_RECORD* rec = ep->ExceptionRecord;
  DWORD old;
  // Single steps not requested here, such as a debugger's, go on to the next handler.
  if (rec->ExceptionCode == EXCEPTION_SINGLE_STEP && t_stepping) {
    t_stepping = false;
    // Must precede the protection, or these stores would fault themselves.
    complete_resets();
    VirtualProtect(g_page, 0x1000, PAGE_READONLY, &old);
    ep->ContextRecord->EFlags &= ~kTrapFlag;
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (rec->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && rec->NumberParameters >= 2 &&
      rec->ExceptionInformation[0] == 1) {
    const auto* a = reinterpret_cast<const uint8_t*>(rec->ExceptionInformation[1]);
    if (a >= g_page && a < g_page + 0x1000) {
      VirtualProtect(g_page, 0x1000, PAGE_READWRITE, &old);
      t_stepping = true;
      ep->ContextRecord->EFlags |= kTrapFlag;
      return EXCEPTION_CONTINUE_EXECUTION;
    }
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void ac97_arm_bus_master_trap() {
  const MemoryLayoutInfo& info = layout_info();
  if (info.mcpx_aperture == nullptr) return;
  ac97_arm_bus_master_trap_at(info.mcpx_aperture + (kAc97Page - kLayoutMcpxBase));
}

void ac97_arm_bus_master_trap_at(uint8_t* page) {
  if (page == nullptr || g_page != nullptr) return;
  // Set before the page is protected, so that the handler recognises the very first fault.
  g_page = page;
  g_handler = AddVectoredExceptionHandler(1, ac97_trap_handler);
  DWORD old;
  if (g_handler != nullptr && VirtualProtect(g_page, 0x1000, PAGE_READONLY, &old)) {
    std::fprintf(stderr, "  AC97: bus-master writes trapped at 0x%08X (channel reset completes on write)\n",
                 kAc97Page);
    return;
  }
  if (g_handler != nullptr) RemoveVectoredExceptionHandler(g_handler);
  g_handler = nullptr;
  g_page = nullptr;
  std::fprintf(stderr, "  AC97: could not arm the bus-master write trap; a channel reset will spin\n");
}

void ac97_disarm_for_test() {
  if (g_handler != nullptr) RemoveVectoredExceptionHandler(g_handler);
  if (g_page != nullptr) {
    DWORD old;
    // With the handler gone, a page left read-only would turn the next write into a fault nothing
    // here resolves.
    VirtualProtect(g_page, 0x1000, PAGE_READWRITE, &old);
  }
  g_handler = nullptr;
  g_page = nullptr;
}
