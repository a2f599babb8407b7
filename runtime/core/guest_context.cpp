#include "runtime/core/guest_context.h"

#include "runtime/core/guest_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#if defined(_WIN32)
thread_local constinit GuestContext t_guest_context;
#else
thread_local constinit GuestContext t_guest_context __attribute__((tls_model("local-exec")));
#endif

HostJmpBuf* guest_setjmp_slot(uint32_t guest_buf) {
  GuestContext& c = guest_ctx();
  for (int i = 0; i < c.g_setjmp_count; ++i) {
    if (c.g_setjmp[i].guest_buf == guest_buf) return &c.g_setjmp[i].host_buf;
  }
  int i = c.g_setjmp_count;
  if (i < kGuestSetjmpRecords) {
    c.g_setjmp_count = i + 1;
  } else {
    i = kGuestSetjmpRecords - 1;  // a 33rd live record takes over the newest one
  }
  c.g_setjmp[i].guest_buf = guest_buf;
  return &c.g_setjmp[i].host_buf;
}

uint32_t guest_longjmp(uint32_t guest_buf, uint32_t value) {
  GuestContext& c = guest_ctx();
  int i = c.g_setjmp_count - 1;
  while (i >= 0 && c.g_setjmp[i].guest_buf != guest_buf) --i;
  if (i < 0) return 0;
  // The title's jump buffer: EBP, EBX, EDI, ESI, ESP.
  uint32_t ebp = ld32(guest_buf);
  c.g_ebx = ld32(guest_buf + 4);
  c.g_edi = ld32(guest_buf + 8);
  c.g_esi = ld32(guest_buf + 12);
  c.g_esp = ld32(guest_buf + 16) + 4;
  c.g_ebp = ebp;
  c.g_ebp_frame = ebp;
  c.g_setjmp_count = i + 1;
  // The setjmp site finds the value in EAX; the host jump itself always returns 1 there.
  c.g_eax = value != 0 ? value : 1;
#if defined(__SANITIZE_ADDRESS__)
  __asan_handle_no_return();
#endif
  __builtin_longjmp(c.g_setjmp[i].host_buf, 1);
}
