// The callees of the cases, in a source of their own as translated title code is: the loops in
// kit_cases.cpp cannot see into them, so every call stays a real call.
#include "bench/kit_cases.h"
#include "runtime/core/guest.h"

// The bench builds its own table, so the addresses given here are not used.
GUEST_FUNCTION(0, Bench_Return) { c.ret(0); }

GUEST_FUNCTION(0, Bench_AddEax) {
  c.g_eax += 1;
  c.ret(0);
}

GUEST_FUNCTION(0, Bench_AddArg) {
  c.g_eax += c.arg(0) ^ c.g_ecx;
  c.ret(4);
}

namespace {
uint32_t s_host_a = 0;
uint32_t s_host_b = 0;
}  // namespace

void bench_host_a() { s_host_a += 1; }
void bench_host_b() { s_host_b += 1; }

void bench_ctx_a() { guest_ctx().g_ebx += 1; }
void bench_ctx_b() { guest_ctx().g_edi += 1; }
