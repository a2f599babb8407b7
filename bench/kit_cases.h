// Micro-benchmark cases of the guest calling kit, shared by kit_bench (Google Benchmark, host) and
// kit_timer (a plain steady_clock timer that also runs under Wine).
//
// A case makes a batch of calls of one kind in a loop of its own; the harness times whole batches
// and divides by the number of calls, so neither harness adds a call per measured call.
#pragma once

#include <cstddef>
#include <cstdint>

struct KitCase {
  const char* name;
  const char* what;                 // one line for reports
  bool (*prepare)();                // sets up the lookup state the case needs; false on failure
  uint32_t (*run)(uint32_t calls);  // makes `calls` calls; returns a value for the harness to sink
};

// Reserves the guest address space, commits a guest stack, points ESP at its top and installs the
// bench table (14,016 entries over the title table's range). Prints why and returns false when
// something is missing. Once per program, before any case runs.
bool kit_cases_setup();

// The cases in report order. The first one, the plain host call, is the baseline of the ratios.
const KitCase* kit_cases(size_t* count);

// True when ESP is back at the stack top: every call popped what it pushed.
bool kit_cases_balanced();

// --- callees, defined in kit_functions.cpp --------------------------------------------------
// Translated functions behind the bench table (RET; ADD EAX, 1 / RET) and the thiscall target
// of the direct call (reads its stack argument, RET 4).
void Bench_Return();
void Bench_AddEax();
void Bench_AddArg();
// Plain host functions of the baseline: one read-modify-write of a global each.
void bench_host_a();
void bench_host_b();
// The same with the global replaced by a register of this thread's GuestContext (one
// guest_ctx() fetch each).
void bench_ctx_a();
void bench_ctx_b();
