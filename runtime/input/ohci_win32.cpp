// The host controllers on Windows: the register pages made no-access, the faulting accesses
// decoded and carried out on the controller model, and the controller thread.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "runtime/core/mmio_decode.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/input/input.h"
#include "runtime/input/ohci.h"
#include "runtime/input/pad_feed.h"

namespace {

std::atomic<bool> s_init_done{false};

DWORD WINAPI ohci_thread(void*) {
  GuestContext& c = guest_ctx();
  const uint32_t tib = runtime_thread_block_alloc();
  if (tib == 0) {
    std::fprintf(stderr, "  [OHCI0] no TIB for the controller thread; not delivering interrupts\n");
    std::fflush(stderr);
  } else {
    c.g_fs_base = tib;
  }
  // The pads are served for the whole run: the title's pad feed on every pass, the controller
  // whenever the title has started it (and the thread can run its interrupt routine).
  for (;;) {
    Sleep(4);
    pad_feed_pump(ohci_pad_feed());
    if (tib != 0) ohci_pass();
  }
}

}  // namespace

void ohci_init() {
  if (s_init_done.exchange(true)) return;
  if (!env_set(EnvSwitch::kUsb)) return;
  // The device lives for the rest of the run: the trap and the controller thread use it.
  OhciHostOps ops = ohci_default_host_ops();
  ops.tick_ms = [] { return static_cast<uint64_t>(GetTickCount64()); };
  ohci_set_current(ohci_create(ohci_config_from_switches(), ops));
  if (guest_base == nullptr) {
    std::fprintf(stderr, "  OHCI: guest memory not mapped yet; disabled\n");
    ohci_set_enabled(false);
    return;
  }
  for (uint32_t page : {kOhciBase0, kOhciBase1}) {
    DWORD old = 0;
    if (!VirtualProtect(guest_base + page, kOhciPageSize, PAGE_NOACCESS, &old)) {
      ohci_set_enabled(false);
      std::fprintf(stderr, "  OHCI: cannot trap 0x%08X (error %lu); disabled\n", page,
                   GetLastError());
      return;
    }
  }
  std::fprintf(stderr,
               "  OHCI: two controllers at 0x%08X and 0x%08X, %d ports each, one device on HC0 "
               "port 1\n",
               kOhciBase0, kOhciBase1, 4);
  HANDLE thread = CreateThread(nullptr, 0, ohci_thread, nullptr, 0, nullptr);
  if (thread != nullptr) CloseHandle(thread);
}

bool ohci_is_mmio_address(uint32_t guest) {
  return ohci_enabled() && ohci_controller_at(guest) != nullptr;
}

int ohci_mmio_fault(void* context, uint32_t guest) {
  OhciController* r = ohci_controller_at(guest);
  if (r == nullptr) return 0;
  const uint32_t offset = guest - r->base;
  uint32_t undecoded = 0;
  {
    // The whole instruction is one register access, a read-modify-write one included.
    std::lock_guard<std::mutex> hold(r->lock);
    if (mmio_emulate_access(context, offset, r, ohci_mmio_read, ohci_mmio_write) != 0) return 1;
    undecoded = ++r->undecoded;
  }
  if (undecoded <= 20) {
    const auto* ip = reinterpret_cast<const uint8_t*>(static_cast<CONTEXT*>(context)->Rip);
    std::fprintf(stderr, "  [OHCI%d] undecoded access at +0x%03X: %02X %02X %02X %02X %02X %02X\n",
                 static_cast<int>(r->index), offset, ip[0], ip[1], ip[2], ip[3], ip[4], ip[5]);
  }
  return 0;
}
