// The TLS slot behind guest_ctx() on Windows.
#include <windows.h>

#include <mutex>

#include "runtime/core/guest_context.h"

uint32_t guest_ctx_tls_index = 0xFFFFFFFFu;

GuestContext& guest_ctx_bind() {
  static std::once_flag once;
  std::call_once(once, [] {
    DWORD index = TlsAlloc();
    // Only the first 64 slots live inside the thread block; with a later index every access takes
    // this slower path, which stays correct.
    if (index != TLS_OUT_OF_INDEXES && index < 64) guest_ctx_tls_index = index;
  });
  GuestContext* ctx = &t_guest_context;
  if (guest_ctx_tls_index < 64) TlsSetValue(guest_ctx_tls_index, ctx);
  return *ctx;
}
