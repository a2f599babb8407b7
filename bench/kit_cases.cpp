#include "bench/kit_cases.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "runtime/core/guest.h"
#include "runtime/core/guest_space.h"

namespace {

// As many entries as the title table, from its first to its last address.
constexpr uint32_t kEntries = 14016;
constexpr uint32_t kStackBase = 0x780000;
constexpr uint32_t kStackSize = 0x100000;
constexpr uint32_t kStackTop = kStackBase + kStackSize - 16;
constexpr uint32_t kReturnAddress = 0x00012345;  // pushed and popped, never returned to
constexpr uint32_t kSelf = 0x00800000;           // ECX of the thiscall, never dereferenced

std::vector<DispatchEntry> s_table;  // sorted by guest address
std::vector<uint32_t> s_targets;     // guest addresses in visiting order
std::vector<GuestFn> s_host_order;   // bench_host_a/b, split as the table's functions
std::vector<GuestFn> s_ctx_order;    // bench_ctx_a/b, split the same way
uint32_t s_cursor = 0;               // next position in the visiting order
// The call pattern of real code: a few call sites, each calling a handful of targets in turn.
constexpr uint32_t kSites = 8, kSiteTargets = 4;
uint32_t s_site_targets[kSites][kSiteTargets];
GuestFn s_site_host[kSites][kSiteTargets];  // bench_host_a/b, as the sites' targets' functions

// Fixed xorshift: every run builds the same table and visits it in the same order.
struct Xorshift {
  uint32_t s = 0x9E3779B9u;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

// Hides which function the pointer holds, so the call stays indirect.
inline GuestFn opaque(GuestFn fn) {
  asm volatile("" : "+r"(fn));
  return fn;
}

void advance(uint32_t& k) {
  if (++k == kEntries) k = 0;
}

// Calls through a sequence of host function pointers (cases 1 and 5).
uint32_t run_pointer_calls(const GuestFn* order, uint32_t calls) {
  uint32_t k = s_cursor;
  for (uint32_t i = 0; i < calls; ++i) {
    opaque(order[k])();
    advance(k);
  }
  s_cursor = k;
  return k;
}

uint32_t run_host_calls(uint32_t calls) { return run_pointer_calls(s_host_order.data(), calls); }
uint32_t run_ctx_calls(uint32_t calls) { return run_pointer_calls(s_ctx_order.data(), calls); }

// Guest indirect calls by address, with whatever lookup is installed (cases 2 and 3).
uint32_t run_icalls(uint32_t calls) {
  GuestContext& c = guest_ctx();
  const uint32_t* targets = s_targets.data();
  uint32_t k = s_cursor;
  for (uint32_t i = 0; i < calls; ++i) {
    c.icall(kReturnAddress, targets[k]);
    advance(k);
  }
  s_cursor = k;
  return c.g_eax;
}

// Guest indirect calls from eight call sites, each going round its four targets (calls is a
// multiple of 8).
uint32_t run_site_icalls(uint32_t calls) {
  GuestContext& c = guest_ctx();
  const auto& t = s_site_targets;
  for (uint32_t i = 0, j = 0; i < calls; i += kSites, j = (j + 1) & (kSiteTargets - 1)) {
    c.icall(kReturnAddress, t[0][j]);
    c.icall(kReturnAddress, t[1][j]);
    c.icall(kReturnAddress, t[2][j]);
    c.icall(kReturnAddress, t[3][j]);
    c.icall(kReturnAddress, t[4][j]);
    c.icall(kReturnAddress, t[5][j]);
    c.icall(kReturnAddress, t[6][j]);
    c.icall(kReturnAddress, t[7][j]);
  }
  return c.g_eax;
}

// Host calls through pointers with the same pattern: eight call sites, each going round four
// host functions, the function at each step being the one the guest target there runs.
uint32_t run_site_host_calls(uint32_t calls) {
  const auto& f = s_site_host;
  for (uint32_t i = 0, j = 0; i < calls; i += kSites, j = (j + 1) & (kSiteTargets - 1)) {
    opaque(f[0][j])();
    opaque(f[1][j])();
    opaque(f[2][j])();
    opaque(f[3][j])();
    opaque(f[4][j])();
    opaque(f[5][j])();
    opaque(f[6][j])();
    opaque(f[7][j])();
  }
  return calls;
}

// Direct translated thiscall with one stack argument (case 4).
uint32_t run_direct_calls(uint32_t calls) {
  GuestContext& c = guest_ctx();
  for (uint32_t i = 0; i < calls; ++i) c.call_this(kReturnAddress, Bench_AddArg, kSelf, i);
  return c.g_eax;
}

bool prepare_nothing() { return true; }

bool all_targets_resolve() {
  for (uint32_t t : s_targets) {
    if (dispatch_lookup(t) == nullptr) {
      std::fprintf(stderr, "kit bench: 0x%08X does not resolve\n", t);
      return false;
    }
  }
  return true;
}

bool prepare_flat() {
  if (!dispatch_build_flat_table()) {
    std::fprintf(stderr, "kit bench: no memory for the flat table\n");
    return false;
  }
  return all_targets_resolve();
}

bool prepare_search() {
  dispatch_set_table(s_table.data(), s_table.size());  // drops the flat table
  return all_targets_resolve();
}

const KitCase kCases[] = {
    {"host_icall", "plain host call through a function pointer", prepare_nothing, run_host_calls},
    {"guest_icall_flat", "GuestContext::icall by guest address, index and flat table", prepare_flat,
     run_icalls},
    {"guest_icall_search", "GuestContext::icall by guest address, binary search", prepare_search,
     run_icalls},
    {"guest_icall_sites", "GuestContext::icall from 8 call sites of 4 targets each, indexed",
     prepare_flat, run_site_icalls},
    {"host_icall_sites", "plain host calls through pointers, the sites' pattern of functions",
     prepare_nothing, run_site_host_calls},
    {"guest_call_this", "direct call_this with one stack argument, callee RET 4", prepare_nothing,
     run_direct_calls},
    {"guest_ctx_access", "host call through a pointer + one guest_ctx() access", prepare_nothing,
     run_ctx_calls},
};

}  // namespace

bool kit_cases_setup() {
  uint8_t* space = guest_space_reserve();
  if (space == nullptr) {
    std::fprintf(stderr, "kit bench: cannot reserve a guest address space\n");
    return false;
  }
  if (!guest_space_commit(space, kStackBase, kStackSize)) {
    std::fprintf(stderr, "kit bench: cannot commit the guest stack\n");
    return false;
  }
  guest_base = space;
  GuestContext& c = guest_ctx();
  c = GuestContext{};
  c.g_esp = kStackTop;

  // Entry addresses evenly spread from kDispatchFirst to kDispatchLast, the inner ones moved by
  // up to 64 bytes either way (the mean gap is 214, so the order holds).
  Xorshift rng;
  std::vector<uint32_t> addresses(kEntries);
  const uint64_t span = kDispatchLast - kDispatchFirst;
  for (uint32_t i = 0; i < kEntries; ++i) {
    uint32_t a = kDispatchFirst + static_cast<uint32_t>(i * span / (kEntries - 1));
    if (i != 0 && i != kEntries - 1) a = a - 64 + rng.next() % 129;
    addresses[i] = a;
  }

  // Visiting order: a shuffle of all entries, so the lookups land all over the table. The first
  // half of the order calls Bench_Return, the second half Bench_AddEax, and the host cases split
  // their pair the same way: the host function behind the call site changes only twice per pass.
  // (A target that changes on every call is mispredicted on every call, which would swamp what
  // the cases are about, in every case alike.)
  std::vector<uint32_t> order(kEntries);
  for (uint32_t i = 0; i < kEntries; ++i) order[i] = i;
  for (uint32_t i = kEntries - 1; i > 0; --i) std::swap(order[i], order[rng.next() % (i + 1)]);

  s_table.assign(kEntries, DispatchEntry{});
  s_targets.resize(kEntries);
  s_host_order.resize(kEntries);
  s_ctx_order.resize(kEntries);
  for (uint32_t k = 0; k < kEntries; ++k) {
    bool second = k >= kEntries / 2;
    uint32_t entry = order[k];
    s_table[entry] = {addresses[entry], 0, second ? Bench_AddEax : Bench_Return};
    s_targets[k] = addresses[entry];
    s_host_order[k] = second ? bench_host_b : bench_host_a;
    s_ctx_order[k] = second ? bench_ctx_b : bench_ctx_a;
  }
  for (uint32_t site = 0; site < kSites; ++site) {
    for (uint32_t k = 0; k < kSiteTargets; ++k) {
      const uint32_t entry = rng.next() % kEntries;
      s_site_targets[site][k] = addresses[entry];
      s_site_host[site][k] = s_table[entry].fn == Bench_AddEax ? bench_host_b : bench_host_a;
    }
  }
  dispatch_set_table(s_table.data(), s_table.size());
  // The loaded program knows its code range; the indirect call tests every target against it.
  icall_code_range = {kDispatchFirst, kDispatchLast + 1};
  return true;
}

const KitCase* kit_cases(size_t* count) {
  *count = sizeof kCases / sizeof kCases[0];
  return kCases;
}

bool kit_cases_balanced() { return guest_ctx().g_esp == kStackTop; }
