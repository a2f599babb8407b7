// Interfaces of guest functions, and the checks that hold calls to them in the test builds.
//
// Every guest function's interface is declared once, in its row of the symbol lists (how it is
// called, the stack bytes it removes, its result, and the scratch registers it defines for its
// callers beyond the result); the generator turns each row into a `guest_iface::Name` constant
// and a table by address and name that the test fixture's fakes follow.
//
// With RECOMP_GUEST_CHECKS (the host build, which runs every title test and ships nothing), every
// translated function checks itself against its interface on each call, and every call the kit
// makes checks that the callee removed what the caller pushed:
//  - on entry, a register the routine takes (ECX for a this-call) must not hold the pattern a
//    previous call left in it: the caller never set it;
//  - then a translated body (not an `unchecked` one, which hands its registers on to where it
//    jumps) is entered with the patterns where the interface says its caller leaves nothing: ECX
//    when it takes no ECX and keeps none for its callers (a body that reads it reads the pattern),
//    and EAX when it declares a result in EAX (AL, AX, EAX or EDX:EAX) and takes no EAX, so that a
//    return with the pattern still in EAX is a result declared and never set (unless the row says
//    that on some path the result is the caller's EAX unchanged, `callers_eax`);
//  - on return, ESP must have gone up by 4 + the bytes it removes, and the x87 stack must be one
//    deeper for an ST0 result and one less for each x87 register it takes;
//  - then the scratch registers that are no part of its result and that it does not keep for its
//    callers are overwritten with a pattern: EAX whole (no result or an ST0 result), EAX's upper
//    three bytes (an AL result) or two (AX), ECX, and EDX unless the result is EDX:EAX. A caller
//    that reads what its callee leaves undefined then reads the pattern.
// The shipped program is built without RECOMP_GUEST_CHECKS and pays nothing.
#pragma once

#include <cstdint>

#include "runtime/core/guest_context.h"

enum class GuestConv : uint8_t { kCdecl, kStdcall, kThiscall, kFastcall, kRegs };

// Registers, as bits: results, kept registers and argument registers.
namespace guest_reg {
inline constexpr uint16_t kEax = 1u << 0;
inline constexpr uint16_t kEcx = 1u << 1;
inline constexpr uint16_t kEdx = 1u << 2;
inline constexpr uint16_t kEbx = 1u << 3;
inline constexpr uint16_t kEsi = 1u << 4;
inline constexpr uint16_t kEdi = 1u << 5;
inline constexpr uint16_t kEbp = 1u << 6;
inline constexpr uint16_t kSt0 = 1u << 7;  // an x87 value taken from (or given on) the stack
inline constexpr uint16_t kSt1 = 1u << 8;
inline constexpr uint16_t kAl = 1u << 9;  // results only
inline constexpr uint16_t kAx = 1u << 10;
inline constexpr uint16_t kEdxEax = 1u << 11;
inline constexpr uint16_t kFlags = 1u << 12;
}  // namespace guest_reg

struct GuestIface {
  GuestConv conv;
  uint16_t pops;       // stack-argument bytes the routine removes (its RET n)
  uint16_t result;     // guest_reg bits: kAl, kAx, kEax, kEdxEax, kSt0, kFlags (0: none)
  uint16_t keeps;      // scratch registers (kEax, kEcx, kEdx) it defines for its callers
  uint16_t args;       // registers its arguments come in (kEcx for a this-call; kSt0/kSt1 taken)
  bool unchecked;      // it does not return in the ordinary way: no exit checks
  bool callers_eax = false;  // on some path its result is the EAX its caller left, unchanged
};

// What a scratch register holds after a call that leaves it undefined.
inline constexpr uint32_t kGuestClobberEax = 0xA5A5A5A5u;
inline constexpr uint32_t kGuestClobberEcx = 0xECECECECu;
inline constexpr uint32_t kGuestClobberEdx = 0xEDEDEDEDu;

// The x87 registers a call adds to the stack (an ST0 result) minus those it takes.
constexpr int guest_iface_x87_delta(const GuestIface& f) {
  return ((f.result & guest_reg::kSt0) != 0 ? 1 : 0) - ((f.args & guest_reg::kSt0) != 0 ? 1 : 0) -
         ((f.args & guest_reg::kSt1) != 0 ? 1 : 0);
}

// A fault found by the checks: `function` names the routine (or is null, with its address in
// `guest`). The test fixture turns each into a failure of the running test; without a reporter
// they are printed.
using GuestCheckReporter = void (*)(const char* function, uint32_t guest, const char* what);
void guest_check_set_reporter(GuestCheckReporter reporter);
GuestCheckReporter guest_check_reporter();
void guest_check_report(const char* function, uint32_t guest, const char* what);

// The registers a call's return leaves undefined, overwritten as the interface says.
void guest_check_clobber(GuestContext& c, const GuestIface& f);

// Whether a routine's interface has it take ECX (a this-call, fastcall, or ECX among regs=).
constexpr bool guest_iface_takes_ecx(const GuestIface& f) {
  return f.conv == GuestConv::kThiscall || f.conv == GuestConv::kFastcall ||
         (f.args & guest_reg::kEcx) != 0;
}

// Whether a translated body is entered with the pattern in EAX: it declares a result in EAX (or a
// part of it), takes no EAX, and sets the result on every path.
constexpr bool guest_iface_sets_eax(const GuestIface& f) {
  return !f.unchecked && !f.callers_eax && (f.args & guest_reg::kEax) == 0 &&
         (f.result & (guest_reg::kAl | guest_reg::kAx | guest_reg::kEax | guest_reg::kEdxEax)) != 0;
}

// Entry and exit checks of a translated function (or a fake) against its interface.
struct GuestCallFrame {
  uint32_t esp;  // ESP on entry (pointing at the return address)
  uint32_t top;  // x87 TOP on entry
  bool eax_pattern = false;  // entered with the pattern in EAX: the result must replace it
};
// The register check on entry, for a fake as for a translated body; a translated body (`body`)
// then gets the entry patterns above.
GuestCallFrame guest_check_enter(GuestContext& c, const GuestIface& f, const char* function,
                                 bool body = false);
void guest_check_leave(GuestContext& c, const GuestIface& f, const GuestCallFrame& k,
                       const char* function);

// The caller's side of a call the kit made: the callee must have removed what the call form
// expects of it (the `pushed` bytes for a this-call or stdcall form, none for a cdecl form, whose
// arguments the kit removes after), unless the call was skipped (nothing answered for its target).
// `name` (or else `target`) says which call it was.
struct GuestCallerFrame {
  uint32_t esp_before;  // ESP before the arguments were pushed
  uint64_t skipped;     // the skipped-call count at the call
};
GuestCallerFrame guest_check_call_begin(const GuestContext& c);
void guest_check_call_end(const GuestContext& c, const GuestCallerFrame& k, uint32_t pushed,
                          uint32_t callee_removes, uint32_t target, const char* name);
