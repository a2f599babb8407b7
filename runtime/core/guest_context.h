// The guest register file: one GuestContext per host thread, in thread-local storage.
//
// Translated functions fetch it once (guest_ctx()) and work on it through a reference; on
// toolchains that emulate thread_local every access through guest_ctx() is a function call, so
// never call it per register access.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"

// A translated guest function: a host function without arguments that works on the calling
// thread's GuestContext and on guest memory.
using GuestFn = void (*)();

// One 128-bit XMM register. Lanes are numbered from the low end.
union Xmm {
  uint8_t u8[16];
  uint16_t u16[8];
  uint32_t u32[4];
  uint64_t u64[2];
  float f32[4];
};
static_assert(sizeof(Xmm) == 16, "Xmm is 128 bits");

// Host jump buffer for the title's setjmp/longjmp (used with __builtin_setjmp, five words).
using HostJmpBuf = void* [5];

struct GuestSetjmpRecord {
  uint32_t guest_buf;  // guest address of the title's jump buffer
  HostJmpBuf host_buf;
};

inline constexpr int kGuestSetjmpRecords = 32;

// x87 status-word condition bits (TOP is kept apart in g_fpu_top).
inline constexpr uint32_t kFpuC0 = 0x0100;
inline constexpr uint32_t kFpuC1 = 0x0200;
inline constexpr uint32_t kFpuC2 = 0x0400;
inline constexpr uint32_t kFpuC3 = 0x4000;

// Initial values of every new thread.
inline constexpr uint32_t kInitialFsBase = 0x4000;
inline constexpr uint32_t kInitialFpuSw = 0x4000;
inline constexpr uint32_t kInitialFpuCw = 0x037F;
inline constexpr uint32_t kInitialEflags = 0x202;
inline constexpr uint32_t kInitialMxcsr = 0x1F80;

struct GuestContext {
  // Register file, in this order.
  uint32_t g_fs_base = kInitialFsBase;  // guest address of the thread block; FS:[n] = g_fs_base + n
  uint32_t g_esp = 0;
  uint32_t g_ebp = 0;  // EBP as a general register
  uint32_t g_edi = 0;
  uint32_t g_esi = 0;
  uint32_t g_ebx = 0;
  uint32_t g_ebp_frame = 0;  // frame of the innermost frame function
  uint32_t g_edx = 0;
  uint32_t g_ecx = 0;
  uint32_t g_eax = 0;                  // also every kernel call's result
  uint32_t g_fpu_sw = kInitialFpuSw;   // status word without TOP
  uint32_t g_fpu_cw = kInitialFpuCw;   // control word: precision bits 8-9, rounding bits 10-11
  uint32_t g_eflags = kInitialEflags;  // image for PUSHFD/POPFD only
  uint32_t g_df = 0;                   // direction flag, 0 or 1
  int32_t g_fpu_cmp = 0;               // last x87 compare: -1 less, 0 equal, 1 greater, 2 unordered
  uint32_t g_mxcsr = kInitialMxcsr;    // rounding bits 13-14
  uint32_t g_fpu_top = 0;              // x87 TOP, 0..7
  uint64_t g_mm[8] = {};
  Xmm g_xmm[8] = {};
  double g_st[8] = {};  // x87 data registers in register-file order
  int32_t g_setjmp_count = 0;
  GuestSetjmpRecord g_setjmp[kGuestSetjmpRecords] = {};

  // Per-thread state of the kernel call path, beside the registers.
  int32_t g_kernel_slot = -1;  // slot of the kernel call in progress
  uint32_t g_kernel_ret = 0;   // guest return address of the kernel call in progress

  // The translated function without a guest address that runs on this thread (its symbol-list
  // name), or null: its call sites have only their numbers for return addresses (site(n) = n), so
  // the report of a call it makes that is skipped names it by this. Each such function sets it
  // around its body and puts back what it found (a guest_longjmp out of one leaves it naming that
  // function until the function that set the jump returns).
  const char* g_unplaced_fn = nullptr;

  // --- guest stack -----------------------------------------------------------------------
  void push(uint32_t v) {
    g_esp -= 4;
    st32(g_esp, v);
  }
  uint32_t pop() {
    uint32_t v = ld32(g_esp);
    g_esp += 4;
    return v;
  }
  // Stack argument i (0-based) of the running function, read while ESP is as on entry
  // (the return address at [ESP], argument 0 at [ESP + 4]).
  uint32_t arg(int i) const { return ld32(g_esp + 4 + 4 * static_cast<uint32_t>(i)); }
  // The guest address of stack argument i while ESP is as it was on entry (arg(i) reads it).
  uint32_t arg_addr(int i) const { return g_esp + 4 + 4 * static_cast<uint32_t>(i); }
  float arg_f32(int i) const { return ldf32(g_esp + 4 + 4 * static_cast<uint32_t>(i)); }
  // RET n: drop the return address and n bytes of arguments.
  void ret(uint32_t n = 0) { g_esp += 4 + n; }

  // --- calls ------------------------------------------------------------------------------------
  // Every call takes the guest return address (the address of the instruction after the guest
  // CALL) first. Arguments are pushed right to left; integers take 4 bytes (8 for 64-bit ones),
  // floats 4, doubles 8. The callee pops for thiscall and stdcall, the caller for cdecl.
  inline void call(uint32_t ret, GuestFn fn);
  // True when a function ran; false when the call was skipped (nothing answers for the target:
  // reported, EAX = 0, ESP as before the call, the arguments still pushed).
  inline bool icall(uint32_t ret, uint32_t target);
  inline void ijump(uint32_t target);
  inline void ijump(uint32_t target, uint32_t pops);
  // A translated function without a guest address, by its symbol-list name (guest_unplaced::X),
  // when it lies in another library: found at run time in the table of unplaced functions.
  inline bool ucall(uint32_t ret, const char* name);
  template <class... A>
  void push_args(A... args);
  template <class... A>
  void call_this(uint32_t ret, GuestFn fn, uint32_t self, A... args);
  template <class... A>
  void call_std(uint32_t ret, GuestFn fn, A... args);
  template <class... A>
  void call_cdecl(uint32_t ret, GuestFn fn, A... args);
  template <class... A>
  void icall_this(uint32_t ret, uint32_t target, uint32_t self, A... args);
  template <class... A>
  void icall_std(uint32_t ret, uint32_t target, A... args);
  template <class... A>
  void icall_cdecl(uint32_t ret, uint32_t target, A... args);
  template <class... A>
  void ucall_this(uint32_t ret, const char* name, uint32_t self, A... args);
  template <class... A>
  void ucall_std(uint32_t ret, const char* name, A... args);
  template <class... A>
  void ucall_cdecl(uint32_t ret, const char* name, A... args);
  // thiscall through virtual slot n of the object at self (the word at vtable + 4 x n).
  template <class... A>
  void vcall(uint32_t ret, uint32_t self, uint32_t slot, A... args);

  // --- frame functions (PUSH EBP / MOV EBP, ESP) -----------------------------------------------
  // Prologue: pushes the frame mirror and makes the new ESP the frame; returns the frame pointer.
  uint32_t frame_enter() {
    push(g_ebp_frame);
    g_ebp_frame = g_ebp = g_esp;
    return g_esp;
  }
  // Before every call a frame function makes: publish its frame pointer again.
  void frame_sync(uint32_t fp) { g_ebp_frame = g_ebp = fp; }
  // Epilogue (MOV ESP, EBP / POP EBP or LEAVE): the saved word is dropped, EBP is not written.
  void frame_leave(uint32_t fp) { g_esp = fp + 4; }

  // --- x87 register stack --------------------------------------------------------------------
  double& st(int i) { return g_st[(g_fpu_top + static_cast<uint32_t>(i)) & 7]; }
  void fpush(double v) {
    g_fpu_top = (g_fpu_top - 1) & 7;
    g_st[g_fpu_top] = v;
  }
  double fpop() {
    double v = g_st[g_fpu_top];
    g_fpu_top = (g_fpu_top + 1) & 7;
    return v;
  }
  // The result of an x87 arithmetic step under the current precision control: rounded to single
  // precision when bits 8-9 of the control word are 00, the double itself otherwise.
  inline double fprec(double x) const;
  // A float argument means C++ has already done the step in float (float op float rounds to 24
  // bits at once, whatever the control word): the x87 would have kept it. Convert an operand to
  // double before the operation, so the step is the guest's and fprec alone rounds it.
  double fprec(float x) const = delete;
  // The same step done and rounded in one go, for an operand that may carry more than 24
  // significant bits (an integer, a 64-bit real, a result of a wider control): rounding a op b to
  // the double first could land on a midpoint the exact result is not on.
  inline double fprec_add(double a, double b) const;
  inline double fprec_sub(double a, double b) const;
  inline double fprec_mul(double a, double b) const;
  inline double fprec_div(double a, double b) const;
  inline double fprec_sqrt(double a) const;
  // Compare a with b as FCOM does: sets g_fpu_cmp and the condition bits of g_fpu_sw.
  inline void fcom(double a, double b);
  // FNSTSW AX: AX = status word | TOP << 11, the upper half of EAX kept.
  void fnstsw_ax() { g_eax = (g_eax & 0xFFFF0000u) | ((g_fpu_sw | (g_fpu_top << 11)) & 0xFFFFu); }

  // --- flags -----------------------------------------------------------------------------------
  void popfd_value(uint32_t v) {
    g_eflags = (v & 0x247FD5u) | 2u;
    g_df = (v >> 10) & 1u;
  }
  uint32_t pushfd_value() const { return (g_eflags & ~0x400u) | (g_df << 10) | 2u; }
  void popfd() { popfd_value(pop()); }
  void pushfd() { push(pushfd_value()); }

  // --- results ---------------------------------------------------------------------------------
  uint8_t al() const { return static_cast<uint8_t>(g_eax); }
  uint16_t ax() const { return static_cast<uint16_t>(g_eax); }
  uint64_t edx_eax() const { return (static_cast<uint64_t>(g_edx) << 32) | g_eax; }
  void set_edx_eax(uint64_t v) {
    g_eax = static_cast<uint32_t>(v);
    g_edx = static_cast<uint32_t>(v >> 32);
  }
  // Write only AL / AX, keeping the rest of EAX (results defined only in AL or AX).
  void set_al(uint8_t v) { g_eax = (g_eax & 0xFFFFFF00u) | v; }
  void set_ax(uint16_t v) { g_eax = (g_eax & 0xFFFF0000u) | v; }
};

// The general registers and ESP of a thread, for runtime code that runs a guest routine (a DPC, an
// APC, a completion routine) in the middle of the thread's own guest work and then puts the
// interrupted registers back.
struct GuestRegisters {
  uint32_t eax, ecx, edx, ebx, esi, edi, esp;

  static GuestRegisters save(const GuestContext& c) {
    return {c.g_eax, c.g_ecx, c.g_edx, c.g_ebx, c.g_esi, c.g_edi, c.g_esp};
  }
  void restore(GuestContext& c) const {
    c.g_eax = eax;
    c.g_ecx = ecx;
    c.g_edx = edx;
    c.g_ebx = ebx;
    c.g_esi = esi;
    c.g_edi = edi;
    c.g_esp = esp;
  }
};

// Local-exec: the context lives in the executable itself, so its accesses need no linker rewrite
// (with the default model the linker can turn an `add` into a `lea`, after which the sanitizer's
// null check on the context reads flags that nothing set).
#if defined(_WIN32)
extern thread_local constinit GuestContext t_guest_context;
#else
extern thread_local constinit GuestContext t_guest_context __attribute__((tls_model("local-exec")));
#endif

#if defined(_WIN32)
// The Windows toolchain emulates thread_local through a library call that takes a lock, which
// costs tens of nanoseconds per access. The hot path reads a pointer to this thread's context
// from the thread's own TLS slot in its thread environment block instead (as TlsGetValue does);
// the first access on a thread fills the slot.
extern uint32_t guest_ctx_tls_index;  // a TLS index below 64, or 0xFFFFFFFF until allocated
GuestContext& guest_ctx_bind();

inline GuestContext& guest_ctx() {
  uint32_t index = guest_ctx_tls_index;
  if (__builtin_expect(index < 64, 1)) {
    char* teb;
    __asm__("movq %%gs:0x30, %0" : "=r"(teb));  // the thread environment block's own address
    GuestContext* ctx;
    __builtin_memcpy(&ctx, teb + 0x1480 + 8 * index, sizeof ctx);  // TlsSlots[index]
    if (__builtin_expect(ctx != nullptr, 1)) return *ctx;
  }
  return guest_ctx_bind();
}
#else
// The calling thread's register file. Fetch once per function.
inline GuestContext& guest_ctx() { return t_guest_context; }
#endif

// Host jump buffer for the guest jump buffer at guest_buf (see GUEST_SETJMP in guest.h).
HostJmpBuf* guest_setjmp_slot(uint32_t guest_buf);
// Long jump to the newest record for guest_buf: restores EBX, EDI, ESI, ESP, EBP and the frame
// mirror from the guest jump buffer, puts the value (1 when 0) into EAX and does not return.
// Returns 0 only when no record matches; the title's own longjmp then runs.
uint32_t guest_longjmp(uint32_t guest_buf, uint32_t value);
