/*
 * Holds guest calls to their declared interfaces at run time, from both sides of the call. On the
 * callee's side, the enter check snapshots ESP and the x87 TOP, and the leave check compares them
 * with the registers at return, then overwrites what the interface leaves undefined. Those
 * overwrites are what a later enter check recognises in an argument register. On the caller's
 * side, a begin/end pair compares ESP across the call. Findings go through one report function, to
 * the installed reporter or to stderr.
 */
#include "runtime/core/guest_checks.h"

#include <atomic>
#include <cstdio>

#include "runtime/core/dispatch.h"

namespace {

std::atomic<GuestCheckReporter> s_reporter{nullptr};

// The argument registers a caller must have set, with the pattern a call leaves in each.
struct ArgRegister {
  uint16_t bit;
  const char* name;
  uint32_t GuestContext::*reg;
  uint32_t pattern;
};
constexpr ArgRegister kArgRegisters[] = {
    {guest_reg::kEcx, "ECX", &GuestContext::g_ecx, kGuestClobberEcx},
    {guest_reg::kEdx, "EDX", &GuestContext::g_edx, kGuestClobberEdx},
    {guest_reg::kEax, "EAX", &GuestContext::g_eax, kGuestClobberEax},
};

// For a this-call or fastcall the convention alone decides, so a row with args 0 still has its ECX
// checked; other conventions rely on the declared bits.
uint16_t arg_registers(const GuestIface& f) {
  switch (f.conv) {
    case GuestConv::kThiscall:
      return guest_reg::kEcx;
    case GuestConv::kFastcall:
      return guest_reg::kEcx | guest_reg::kEdx;
    default:
      return f.args;
  }
}

}  // namespace

void guest_check_set_reporter(GuestCheckReporter reporter) { s_reporter.store(reporter); }
GuestCheckReporter guest_check_reporter() { return s_reporter.load(); }

void guest_check_report(const char* function, uint32_t guest, const char* what) {
  // Loaded once, so the null test and the call use the same pointer even if another thread swaps
  // the reporter.
  GuestCheckReporter r = s_reporter.load();
  if (r != nullptr) {
    r(function, guest, what);
    return;
  }
  if (function != nullptr) {
    std::fprintf(stderr, "[CHECK] %s: %s\n", function, what);
  } else {
    std::fprintf(stderr, "[CHECK] guest 0x%08X: %s\n", guest, what);
  }
  std::fflush(stderr);
}

void guest_check_clobber(GuestContext& c, const GuestIface& f) {
  const uint16_t defined = f.result | f.keeps;
  if ((defined & (guest_reg::kEax | guest_reg::kEdxEax)) == 0) {
    // AX is tested before AL, so the wider part survives if both are declared. With AL alone,
    // 0x12345601 becomes 0xA5A5A501.
    if ((defined & guest_reg::kAx) != 0) {
      c.g_eax = (kGuestClobberEax & 0xFFFF0000u) | (c.g_eax & 0xFFFFu);
    } else if ((defined & guest_reg::kAl) != 0) {
      c.g_eax = (kGuestClobberEax & 0xFFFFFF00u) | (c.g_eax & 0xFFu);
    } else {
      c.g_eax = kGuestClobberEax;
    }
  }
  if ((defined & guest_reg::kEcx) == 0) c.g_ecx = kGuestClobberEcx;
  if ((defined & (guest_reg::kEdx | guest_reg::kEdxEax)) == 0) c.g_edx = kGuestClobberEdx;
}

GuestCallFrame guest_check_enter(GuestContext& c, const GuestIface& f, const char* function,
                                 bool body) {
  const uint16_t args = arg_registers(f);
  for (const ArgRegister& r : kArgRegisters) {
    if ((args & r.bit) != 0 && c.*r.reg == r.pattern) {
      char what[128];
      std::snprintf(what, sizeof what,
                    "entered with %s = 0x%08X, what an earlier call left: the caller did not set "
                    "the %s it takes",
                    r.name, r.pattern, r.name);
      guest_check_report(function, 0, what);
    }
  }
  GuestCallFrame k{c.g_esp, c.g_fpu_top};
  // Planted only after the argument check above, which must see the caller's own values.
  if (body && !f.unchecked) {
    if (!guest_iface_takes_ecx(f) && (f.keeps & guest_reg::kEcx) == 0) c.g_ecx = kGuestClobberEcx;
    if (guest_iface_sets_eax(f)) {
      c.g_eax = kGuestClobberEax;
      k.eax_pattern = true;
    }
  }
  return k;
}

void guest_check_leave(GuestContext& c, const GuestIface& f, const GuestCallFrame& k,
                       const char* function) {
  if (f.unchecked) return;
  // ESP on entry points at the return address, so a plain return gives 4 and one that pops 4 bytes
  // of arguments gives 8.
  const uint32_t removed = c.g_esp - k.esp;
  if (removed != 4u + f.pops) {
    char what[128];
    std::snprintf(what, sizeof what,
                  "returned with ESP up by %d (its return address and %d bytes), its interface "
                  "removes %u bytes",
                  static_cast<int32_t>(removed), static_cast<int32_t>(removed) - 4, f.pops);
    guest_check_report(function, 0, what);
  }
  // A push lowers TOP, so entry minus exit counts pushes modulo 8: TOP 0 to 7 gives 1. A declared
  // delta of -1 is masked to 7 to match.
  const int depth = static_cast<int>((k.top - c.g_fpu_top) & 7u);
  const int want = guest_iface_x87_delta(f) & 7;
  if (depth != want) {
    char what[128];
    std::snprintf(what, sizeof what,
                  "left the x87 stack %d register(s) deeper (mod 8), its interface %d", depth,
                  guest_iface_x87_delta(f));
    guest_check_report(function, 0, what);
  }
  // Must precede the clobber below, which can write this same pattern into EAX.
  if (k.eax_pattern && c.g_eax == kGuestClobberEax) {
    guest_check_report(function, 0,
                       "declared a result and set none: EAX still holds 0xA5A5A5A5, the pattern it "
                       "was entered with");
  }
  guest_check_clobber(c, f);
}

GuestCallerFrame guest_check_call_begin(const GuestContext& c) {
  return {c.g_esp, dispatch_skipped_calls.load(std::memory_order_relaxed)};
}

void guest_check_call_end(const GuestContext& c, const GuestCallerFrame& k, uint32_t pushed,
                          uint32_t callee_removes, uint32_t target, const char* name) {
  const uint32_t after_push = k.esp_before - pushed;
  if (c.g_esp == after_push + callee_removes) return;
  // A skipped call leaves its arguments pushed, so ESP says nothing about the callee once the
  // count has moved.
  if (dispatch_skipped_calls.load(std::memory_order_relaxed) != k.skipped) return;
  char what[160];
  std::snprintf(what, sizeof what,
                "the callee removed %d bytes of arguments where the caller's call form expects %u "
                "(%u pushed)",
                static_cast<int32_t>(c.g_esp - after_push), callee_removes, pushed);
  guest_check_report(name, target, what);
}
