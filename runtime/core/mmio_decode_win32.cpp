// The trapped-access decoder on a Windows x64 thread context.
#include <windows.h>

#include "runtime/core/mmio_decode.h"

// ctx.gpr below is a bare pointer to Rax, so register number n has to lie n * 8 bytes after it:
// RSP is 4, R8 is 8 and R15 is 15.
static_assert(offsetof(CONTEXT, Rsp) - offsetof(CONTEXT, Rax) == 4 * sizeof(DWORD64) &&
                  offsetof(CONTEXT, R8) - offsetof(CONTEXT, Rax) == 8 * sizeof(DWORD64) &&
                  offsetof(CONTEXT, R15) - offsetof(CONTEXT, Rax) == 15 * sizeof(DWORD64),
              "the context's general registers are contiguous in encoding order");

int mmio_emulate_access(void* host_context, uint32_t offset, void* device, MmioReadFn read,
                        MmioWriteFn write) {
  auto* c = static_cast<CONTEXT*>(host_context);
  MmioDecodeContext ctx;
  // These pointers alias the saved thread context, so whatever is written through them is what the
  // thread resumes with.
  ctx.gpr = reinterpret_cast<uint64_t*>(&c->Rax);
  ctx.eflags = reinterpret_cast<uint32_t*>(&c->EFlags);
  ctx.rip = reinterpret_cast<uint64_t*>(&c->Rip);
  return mmio_decode_access(ctx, device, offset, read, write) ? 1 : 0;
}
