// The exception exports. Raising never unwinds anything here: the raise exports report and return
// to the title. RtlUnwind walks the calling thread's exception-registration chain and calls each
// handler as guest code.
#include <atomic>
#include <cfenv>
#include <cstdio>

#include "runtime/core/dispatch.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/memory_layout.h"
#include "runtime/kernel/kernel_hooks.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/rtl_format.h"

RtlThreadHooks rtl_thread_hooks;

namespace {

std::atomic<int32_t> s_raise_count{0};

constexpr int kRaiseReportLimit = 10;
constexpr uint32_t kRecordSize = 80;  // the kernel's exception record
constexpr uint32_t kRecordFlags = 4;  // offset of the flags word
constexpr uint32_t kFlagUnwinding = 2;
constexpr uint32_t kFlagExitUnwind = 4;
constexpr int kUnwindMaxRecords = 64;
constexpr uint32_t kChainEnd = 0xFFFFFFFFu;

// [lo, hi) of the stack the calling thread runs on: its worker stack when it owns one (the
// 512 KB block up to its initial ESP), else the main guest stack up to its top − 16.
struct StackRange {
  uint32_t lo;
  uint32_t hi;
};

StackRange calling_thread_stack() {
  auto worker_top = rtl_thread_hooks.worker_stack_top;
  uint32_t top = worker_top != nullptr ? worker_top() : 0;
  if (top != 0) return {top - (kWorkerStackSize - 16), top};
  const MemoryLayoutInfo& layout = layout_info();
  return {layout.main_stack_base, layout.main_stack_base + layout.main_stack_size - 16};
}

}  // namespace

int32_t rtl_raise_count() { return s_raise_count.load(); }

// RtlRaiseException (record): reported (the first ten), a floating-point exception code clears
// the host's floating-point status flags, and the title goes on after the call.
void bridge_RtlRaiseException() {
  GuestContext& c = guest_ctx();
  uint32_t record = kernel_arg(c, 0);
  uint32_t code = record != 0 ? ld32(record) : 0;
  int32_t n = s_raise_count.fetch_add(1) + 1;
  if (n <= kRaiseReportLimit) {
    std::fprintf(stderr, "  [KERNEL] RtlRaiseException: record=0x%08X code=0x%08X (#%d)\n", record,
                 code, n);
    std::fflush(stderr);
  }
  if (code >= 0xC0000090u && code <= 0xC0000096u) std::feclearexcept(FE_ALL_EXCEPT);
  c.g_eax = 0;
}

void bridge_RtlRaiseStatus() {
  GuestContext& c = guest_ctx();
  std::fprintf(stderr, "  [KERNEL] RtlRaiseStatus: 0x%08X (swallowed)\n", kernel_arg(c, 0));
  std::fflush(stderr);
  c.g_eax = 0;
}

void bridge_ExRaiseException() { guest_ctx().g_eax = 0; }
void bridge_ExRaiseStatus() { guest_ctx().g_eax = 0; }

// RtlUnwind (target frame, target address, record, return value): unlinks the records above the
// target frame from the calling thread's chain, calling each one's handler with the record and
// the frame. EAX is left as it was.
void bridge_RtlUnwind() {
  GuestContext& c = guest_ctx();
  uint32_t target = kernel_arg(c, 0);
  uint32_t record = kernel_arg(c, 2);
  const uint32_t chain = c.g_fs_base;  // the head of the chain is the thread block's first word

  bool temporary = record == 0;
  if (temporary) {
    c.g_esp -= kRecordSize;
    record = c.g_esp;
    for (uint32_t k = 0; k < kRecordSize; k += 4) st32(record + k, 0);
    st32(record, STATUS_UNWIND);
  }
  st32(record + kRecordFlags,
       ld32(record + kRecordFlags) |
           (target != 0 ? kFlagUnwinding : kFlagUnwinding | kFlagExitUnwind));

  const StackRange stack = calling_thread_stack();
  uint32_t f = ld32(chain);
  uint32_t previous = 0;
  for (int walked = 0; walked < kUnwindMaxRecords; ++walked) {
    if (f == 0 || f == kChainEnd || f == target) break;
    if ((f & 3u) != 0 || f < stack.lo || f >= stack.hi) break;
    if (walked > 0 && f <= previous) break;
    uint32_t next = ld32(f);
    uint32_t handler = ld32(f + 4);
    st32(chain, next);
    GuestFn fn = guest_routine_resolve(handler);
    if (fn != nullptr) {
      c.push(0);
      c.push(0);
      c.push(f);
      c.push(record);
      c.push(0);  // return address
      int taken = kernel_enter_guest_call();
      fn();
      kernel_leave_guest_call(taken);
      c.g_esp += 16;
    }
    previous = f;
    f = next;
  }

  if (target != 0 && target != kChainEnd) st32(chain, target);
  if (temporary) c.g_esp += kRecordSize;
}
