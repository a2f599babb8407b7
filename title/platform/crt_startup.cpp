// Stand-in for the title image's start-up code: the entry point and the first thread's start-up.
#include "title/platform/crt_startup.h"

#include <cstdio>

#include "runtime/core/guest.h"

namespace {

// Written by start-up before any guest code runs; only read afterwards.
uint32_t s_thread_import = 0;

}  // namespace

void crt_startup_note_imports(uint32_t thunk_table, uint32_t count) {
  s_thread_import = 0;
  if (thunk_table == 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t slot = thunk_table + 4 * i;
    if (ld32(slot) == (0x80000000u | kCrtOrdinalCreateThread)) {
      s_thread_import = slot;
      return;
    }
  }
}

uint32_t crt_startup_thread_import() { return s_thread_import; }

// The image's entry point. Start-up calls it without pushing a return address. It creates the
// title's first system thread:
//   PsCreateSystemThreadEx(&handle, 0, stack size, 0, &thread id, main routine, 0, FALSE, FALSE,
//                          thread start-up)
// The kernel runs that thread here and returns when the title's main routine has ended. No TLS
// size is passed: the memory layout has already built the main thread's TLS from the image.
GUEST_FUNCTION(0x26D329, Crt_Start) {
  const uint32_t slot = s_thread_import;
  if (slot == 0) {
    std::fprintf(stderr, "  [CRT] the image imports no PsCreateSystemThreadEx; no thread started\n");
    std::fflush(stderr);
    c.ret(0);
    return;
  }
  {
    GuestLocal ids(c, 8);  // +0 thread handle, +4 thread id
    st32(ids + 0, 0);
    st32(ids + 4, 0);
    const uint32_t esp = c.g_esp;
    c.icall_std(kCrtEntryPoint + 1, ld32(slot), ids.addr(), 0u, kCrtMainThreadStack, 0u, ids + 4,
                kCrtTitleMainRoutine, 0u, 0u, 0u, kCrtThreadStartup);
    c.g_esp = esp;
  }
  c.ret(0);
}

// The first thread's start-up routine (stdcall: start routine, start context): the global
// initialisers, then the start routine with its context. ESP is taken back after the calls, as a
// frame would, so a call that the kit skipped (its arguments still pushed) leaves nothing behind.
GUEST_FUNCTION(0x26D3E0, Crt_ThreadStartup) {
  const uint32_t routine = c.arg(0);
  const uint32_t context = c.arg(1);
  const uint32_t esp = c.g_esp;
  c.icall_cdecl(kCrtThreadStartup + 1, kCrtGlobalInitialisers);
  c.icall_std(kCrtThreadStartup + 2, routine, context);
  c.g_esp = esp;
  c.ret(8);
}
