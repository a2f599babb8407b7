// Stand-in for the title image's start-up code: the entry point and the first thread's start-up.
#include "title/platform/crt_startup.h"

#include <atomic>
#include <cstdio>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

// Set while the entry point waits in the kernel for the title's first thread: the kernel then
// enters the entry point again as that thread's start routine (see Crt_Start).
std::atomic<bool> s_crt_first_thread_pending{false};

}  // namespace

// The image's entry point. Start-up calls it without pushing a return address. It creates the
// title's first system thread through the title's import slot:
//   PsCreateSystemThreadEx(&handle, 0, stack size, 0, &thread id, 0, 0, FALSE, FALSE,
//                          start routine)
// The kernel runs that thread here and returns when it has ended. No TLS size is passed: the
// memory layout has already built the main thread's TLS from the image.
//
// The kernel finds a start routine by its guest address, and the image's own thread start-up
// routine has none that is known. So the entry point names itself as the start routine: entered
// again by the kernel while its request is pending, it runs the thread start-up in its place
// (a tail jump; the start-up pops the two start contexts).
GUEST_FUNCTION(0x26D329, Crt_Start) {
  if (s_crt_first_thread_pending.exchange(false)) {
    Crt_ThreadStartup();
    return;
  }
  const uint32_t slot = kernel_import_slot(CrtStart::kCreateThreadOrdinal);
  if (slot == 0) {
    std::fprintf(stderr,
                 "  [CRT] the image imports no PsCreateSystemThreadEx; no thread started\n");
    std::fflush(stderr);
    c.ret(0);
    return;
  }
  {
    GuestLocal ids(c, WordPair::kSize);  // {thread handle, thread id}
    st32(ids + WordPair::kFirst, 0);
    st32(ids + WordPair::kSecond, 0);
    const uint32_t esp = c.g_esp;
    s_crt_first_thread_pending = true;
    c.icall_std(site(1), ld32(slot), ids.addr(), 0u, CrtStart::kMainThreadStack, 0u,
                ids + WordPair::kSecond, 0u, 0u, 0u, 0u, guest_addr::Crt_Start);
    // Still set when the kernel started no thread: a later entry is a new start.
    s_crt_first_thread_pending = false;
    c.g_esp = esp;
  }
  c.ret(0);
}

// The first thread's start-up routine (stdcall: the two start contexts, unused): the title's
// control word (FLDCW: single precision from here on, for the initialisers and everything the
// main routine runs on this thread), the title's global initialisers, then the title's main
// routine. ESP is taken back after the calls, as a frame would, so a call the kit cannot make
// leaves nothing behind.
GUEST_UNPLACED(Crt_ThreadStartup) {
  c.g_fpu_cw = CrtStart::kTitleFpuControlWord;
  const uint32_t esp = c.g_esp;
  c.ucall_cdecl(site(1), guest_unplaced::Crt_RunInitialisers);
  c.ucall_cdecl(site(2), guest_unplaced::TitleMain);
  c.g_esp = esp;
  c.ret(8);
}
