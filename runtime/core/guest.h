// The guest calling kit: the one header that translated code includes.
//
//   GUEST_FUNCTION(0x1CDDE0, Random_Int) {   // guest entry address, name
//     uint32_t self = c.g_ecx;                // c: this thread's GuestContext
//     ...
//     c.ret(0);                               // RET n
//   }
//
// See docs/translated-code.md.
#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>

#include "runtime/core/dispatch.h"
#include "runtime/core/guest_checks.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_helpers.h"
#include "runtime/core/guest_io.h"
#include "runtime/core/guest_slots.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_x87_ops.h"
#include "runtime/core/guest_string_ops.h"
#include "runtime/core/guest_unplaced_data.h"
#include "runtime/core/guest_vec.h"
#include "runtime/core/guest_eh_frame.h"
#include "runtime/core/kernel_imports.h"

// The return addresses of a translated function's call sites where the documentation gives none:
// site(n) is the function's own guest address + n for its n-th call site (1, 2, ...), so every
// return address still points into its caller. site.entry is the function's own address (0 for
// an unplaced function, whose sites are then 1, 2, ...).
struct GuestSite {
  uint32_t entry;
  constexpr uint32_t operator()(uint32_t n) const { return entry + n; }
};

// Defines the translated function `name` for the guest entry address `addr`, as the symbol list
// names it. The body sees the calling thread's GuestContext as `c`, fetched once, and its call
// sites as `site`. The build scans these declarations to generate the guest-function table and
// checks them against the symbol lists, so each function is declared exactly once, here.
//
// In the test builds with interface checks (RECOMP_GUEST_CHECKS, runtime/core/guest_checks.h) each
// call is held to the function's interface from its symbol-list row, `guest_iface::name`.
#if RECOMP_GUEST_CHECKS
#define GUEST_CHECKED_CALL(c, addr, name)                                                  \
  const GuestCallFrame frame = guest_check_enter(c, guest_iface::name, #name, true);      \
  name##_body(c, GuestSite{addr});                                                         \
  guest_check_leave(c, guest_iface::name, frame, #name);
#else
#define GUEST_CHECKED_CALL(c, addr, name) name##_body(c, GuestSite{addr});
#endif
#define GUEST_CHECKED_BODY(addr, name)                                                     \
  {                                                                                        \
    GuestContext& c = guest_ctx();                                                         \
    GUEST_CHECKED_CALL(c, addr, name)                                                      \
  }
// An unplaced function names itself in its thread's context while its body runs (see
// GuestContext::g_unplaced_fn): the return addresses of its call sites are only their numbers.
#define GUEST_UNPLACED_BODY(name)                                                          \
  {                                                                                        \
    GuestContext& c = guest_ctx();                                                         \
    const char* const outer_unplaced_fn = c.g_unplaced_fn;                                 \
    c.g_unplaced_fn = #name;                                                               \
    GUEST_CHECKED_CALL(c, 0, name)                                                         \
    c.g_unplaced_fn = outer_unplaced_fn;                                                   \
  }
#define GUEST_FUNCTION(addr, name)                                                         \
  static void name##_body(GuestContext& c, GuestSite site);                                \
  void name() GUEST_CHECKED_BODY(addr, name)                                               \
  static void name##_body([[maybe_unused]] GuestContext& c, [[maybe_unused]] GuestSite site)

// A translated function that no document gives a guest address: called directly by name, tested
// like any other, never entered in the guest-function table (the build and the start-up report
// list these functions).
#define GUEST_UNPLACED(name)                                                               \
  static void name##_body(GuestContext& c, GuestSite site);                                \
  void name() GUEST_UNPLACED_BODY(name)                                                    \
  static void name##_body([[maybe_unused]] GuestContext& c, [[maybe_unused]] GuestSite site)

// A further guest entry address `addr`, named `entry` in the symbol list, that runs the body of the
// existing translated function `fn` (a second entry point with the same code). The table then maps
// `addr` to `fn` too.
#define GUEST_ENTRY(addr, entry, fn) [[maybe_unused]] static constexpr GuestFn entry##_guest_entry = &fn

// The title's setjmp: a host setjmp on the record for the guest jump buffer. Evaluates to 0 on the
// direct return and to 1 after guest_longjmp, which has put the value into EAX.
#define GUEST_SETJMP(c, guest_buf) __builtin_setjmp(*guest_setjmp_slot(guest_buf))

// --- GuestContext members that need the rest of the kit ---------------------------------------

inline void GuestContext::call(uint32_t ret, GuestFn fn) {
  push(ret);
  fn();
}

inline bool GuestContext::icall(uint32_t ret, uint32_t target) {
  return icall_sequence(*this, ret, target);
}

inline bool GuestContext::ucall(uint32_t ret, const char* name) {
  return ucall_sequence(*this, ret, name);
}

inline void GuestContext::ijump(uint32_t target) { ijump_sequence(*this, target); }
inline void GuestContext::ijump(uint32_t target, uint32_t pops) {
  ijump_sequence(*this, target, pops);
}

namespace guest_kit_detail {

template <class T>
constexpr uint32_t arg_bytes() {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>,
                "guest arguments are integers, floats or doubles (guest addresses are uint32_t)");
  return (std::is_same_v<T, double> || (std::is_integral_v<T> && sizeof(T) == 8)) ? 8 : 4;
}

template <class T>
inline void push_one(GuestContext& c, T v) {
  if constexpr (std::is_same_v<T, float>) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    c.push(bits);
  } else if constexpr (std::is_same_v<T, double>) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    c.push(static_cast<uint32_t>(bits >> 32));
    c.push(static_cast<uint32_t>(bits));
  } else if constexpr (arg_bytes<T>() == 8) {
    auto bits = static_cast<uint64_t>(v);
    c.push(static_cast<uint32_t>(bits >> 32));
    c.push(static_cast<uint32_t>(bits));
  } else {
    static_assert(!std::is_same_v<T, long double>, "no 80-bit guest arguments");
    c.push(static_cast<uint32_t>(v));
  }
}

inline void push_reversed(GuestContext&) {}
template <class T, class... R>
inline void push_reversed(GuestContext& c, T first, R... rest) {
  push_reversed(c, rest...);
  push_one(c, first);
}

}  // namespace guest_kit_detail

// Bytes that the arguments take on the guest stack.
template <class... A>
constexpr uint32_t guest_arg_bytes() {
  return (0u + ... + guest_kit_detail::arg_bytes<A>());
}

template <class... A>
void GuestContext::push_args(A... args) {
  guest_kit_detail::push_reversed(*this, args...);
}

// With interface checks, every call form holds its callee to what the form expects of it: the
// callee of a this-call or stdcall form removes the arguments pushed, that of a cdecl form none.
// A call that is skipped (nothing answers for its target) leaves the stack as its callee would
// have: a this-call or stdcall form then drops the arguments itself, so that the caller's stack
// stays balanced.
#if RECOMP_GUEST_CHECKS
#define GUEST_CALL_BEGIN const GuestCallerFrame check_frame = guest_check_call_begin(*this)
#define GUEST_CALL_END(callee_removes, target, name) \
  guest_check_call_end(*this, check_frame, guest_arg_bytes<A...>(), callee_removes, target, name)
#else
#define GUEST_CALL_BEGIN static_cast<void>(0)
#define GUEST_CALL_END(callee_removes, target, name) static_cast<void>(0)
#endif

template <class... A>
void GuestContext::call_this(uint32_t ret, GuestFn fn, uint32_t self, A... args) {
  GUEST_CALL_BEGIN;
  push_args(args...);
  g_ecx = self;
  call(ret, fn);
  GUEST_CALL_END(guest_arg_bytes<A...>(), 0, nullptr);
}

template <class... A>
void GuestContext::call_std(uint32_t ret, GuestFn fn, A... args) {
  GUEST_CALL_BEGIN;
  push_args(args...);
  call(ret, fn);
  GUEST_CALL_END(guest_arg_bytes<A...>(), 0, nullptr);
}

template <class... A>
void GuestContext::call_cdecl(uint32_t ret, GuestFn fn, A... args) {
  GUEST_CALL_BEGIN;
  push_args(args...);
  call(ret, fn);
  GUEST_CALL_END(0, 0, nullptr);
  g_esp += guest_arg_bytes<A...>();
}

template <class... A>
void GuestContext::icall_this(uint32_t ret, uint32_t target, uint32_t self, A... args) {
  GUEST_CALL_BEGIN;
  push_args(args...);
  g_ecx = self;
  if (!icall(ret, target)) g_esp += guest_arg_bytes<A...>();  // as the callee would
  GUEST_CALL_END(guest_arg_bytes<A...>(), target, nullptr);
}

template <class... A>
void GuestContext::icall_std(uint32_t ret, uint32_t target, A... args) {
  GUEST_CALL_BEGIN;
  push_args(args...);
  if (!icall(ret, target)) g_esp += guest_arg_bytes<A...>();  // as the callee would
  GUEST_CALL_END(guest_arg_bytes<A...>(), target, nullptr);
}

template <class... A>
void GuestContext::icall_cdecl(uint32_t ret, uint32_t target, A... args) {
  GUEST_CALL_BEGIN;
  push_args(args...);
  icall(ret, target);
  GUEST_CALL_END(0, target, nullptr);
  g_esp += guest_arg_bytes<A...>();
}

template <class... A>
void GuestContext::ucall_this(uint32_t ret, const char* name, uint32_t self, A... args) {
  GUEST_CALL_BEGIN;
  push_args(args...);
  g_ecx = self;
  if (!ucall(ret, name)) g_esp += guest_arg_bytes<A...>();  // as the callee would
  GUEST_CALL_END(guest_arg_bytes<A...>(), 0, name);
}

template <class... A>
void GuestContext::ucall_std(uint32_t ret, const char* name, A... args) {
  GUEST_CALL_BEGIN;
  push_args(args...);
  if (!ucall(ret, name)) g_esp += guest_arg_bytes<A...>();  // as the callee would
  GUEST_CALL_END(guest_arg_bytes<A...>(), 0, name);
}

template <class... A>
void GuestContext::ucall_cdecl(uint32_t ret, const char* name, A... args) {
  GUEST_CALL_BEGIN;
  push_args(args...);
  ucall(ret, name);
  GUEST_CALL_END(0, 0, name);
  g_esp += guest_arg_bytes<A...>();
}

#undef GUEST_CALL_BEGIN
#undef GUEST_CALL_END

// With interface checks, a call through a slot that the slot list declares is held to the row of
// the function the slot holds: the bytes pushed are those it removes (runtime/core/guest_slots.h).
template <class... A>
void GuestContext::vcall(uint32_t ret, uint32_t self, uint32_t slot, A... args) {
  const uint32_t table = ld32(self);
  uint32_t target = ld32(table + 4 * slot);
#if RECOMP_GUEST_CHECKS
  const GuestSlotRow* declared = guest_declared_slot(table, slot);
  if (declared != nullptr) {
    guest_check_vcall(table, slot, guest_arg_bytes<A...>());
    const GuestSlotCall previous = guest_slot_call_enter(declared, target);
    icall_this(ret, target, self, args...);
    guest_slot_call_leave(previous);
    return;
  }
#endif
  icall_this(ret, target, self, args...);
}

// A buffer on the guest stack for locals whose guest address is passed on (vectors, matrices,
// records built on the stack): ESP goes down by size and is aligned down; the buffer's guest
// address is addr(). The scope's end gives the stack back (ESP as before), so put the function's
// RET after the scope or release() the buffer first.
class GuestLocal {
 public:
  GuestLocal(GuestContext& c, uint32_t size, uint32_t align = 4) : c_(c), saved_(c.g_esp) {
    c.g_esp = (c.g_esp - size) & ~(align - 1);
    addr_ = c.g_esp;
  }
  ~GuestLocal() { release(); }
  GuestLocal(const GuestLocal&) = delete;
  GuestLocal& operator=(const GuestLocal&) = delete;

  uint32_t addr() const { return addr_; }
  uint32_t operator+(uint32_t offset) const { return addr_ + offset; }

  void release() {
    if (!live_) return;
    // ESP above the buffer here means a RET ran inside the scope.
    assert(c_.g_esp <= addr_ && "guest locals released after RET");
    c_.g_esp = saved_;
    live_ = false;
  }

 private:
  GuestContext& c_;
  uint32_t saved_;
  uint32_t addr_;
  bool live_ = true;
};
