// The guest-function table and indirect calls.
//
// Every translated guest function is a host function without arguments; the table maps guest entry
// addresses to them. Indirect calls of translated code (function pointers, virtual slots, the
// kernel thunk table) go through icall_sequence(); the runtime finds the guest routines it starts
// by address (thread starts, DPCs, interrupt routines, completion routines, exception handlers,
// device callbacks) with guest_routine_resolve(), which resolves what such a call resolves.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"

#include <emmintrin.h>

struct DispatchEntry {
  uint32_t guest;  // guest entry address
  uint32_t zero;
  GuestFn fn;
};

// Range of the flat table: one host-function slot per guest address in [first, last].
inline constexpr uint32_t kDispatchFirst = 0x11000;
inline constexpr uint32_t kDispatchLast = 0x2EE0C5;
inline constexpr uint32_t kDispatchFlatCount = kDispatchLast - kDispatchFirst + 1;  // 3,002,566

// Synthetic kernel thunk addresses: 0xFE000000 + 4 x slot, slot below 378.
inline constexpr uint32_t kKernelThunkBase = 0xFE000000;
inline constexpr uint32_t kKernelThunkSlots = 378;

// The table in use: sorted by guest address, no duplicates. The program installs the generated
// title table at start-up; tests install their own. Installing a table drops the flat table and
// the index.
void dispatch_set_table(const DispatchEntry* entries, size_t count);
const DispatchEntry* dispatch_table(size_t* count);

// Translated functions that no document gives a guest address, by their symbol-list name: a
// call from another library goes through this table (ucall_sequence), so each library builds and
// tests alone. Sorted by name (strcmp order), no duplicates. The program installs the generated
// title table at start-up; tests install their own.
struct UnplacedEntry {
  const char* name;
  GuestFn fn;
};
void dispatch_set_unplaced(const UnplacedEntry* entries, size_t count);
const UnplacedEntry* dispatch_unplaced(size_t* count);
// The function of that name, or null.
GuestFn dispatch_lookup_unplaced(const char* name);

// A guest address for an unplaced function where the title hands a routine's address on (a
// callback the graphics library calls later, a routine pointer stored in a record): a synthetic
// address outside the image, kUnplacedBase + 4 x the function's place in the table installed, which
// indirect calls resolve to it. 0 for a name the table does not hold. Installing another table
// changes these addresses. The range [kUnplacedBase, kUnplacedEnd) lies between the tiled alias
// of contiguous memory (0xF0000000, 64 MB) and the NV2A register aperture (0xFD000000), where the
// guest layout maps nothing and no kernel or device address falls.
inline constexpr uint32_t kUnplacedBase = 0xFC000000;
inline constexpr uint32_t kUnplacedEnd = 0xFD000000;
uint32_t unplaced_guest_address(const char* name);
// The unplaced function at such an address, or null.
GuestFn unplaced_target(uint32_t guest);

// Where the loaded image's table of some bindings is, when its address is not known as such: the
// one of `tables` whose slot `anchor_slot` holds `anchor_word` (a placed function's address).
// A single table with an anchor is a known table whose binding rests on a reading of its slot
// order: the anchor is the placed function the reading puts at that slot.
//
// A table found by the rule has no known length: its slots end where the next table the symbol
// lists know of starts (another of `tables`, any listed virtual table), `table_ends[k]` for
// tables[k] (0 where none follows). A known table with an anchor has no `table_ends`.
struct ImageTableRule {
  const char* name;        // the table's name in the slot list
  const uint32_t* tables;  // the tables it may be
  uint32_t table_count;
  uint32_t anchor_slot;
  uint32_t anchor_word;
  const uint32_t* table_ends;  // parallel to `tables`, or null
};

// An unplaced function that the loaded image's virtual table binds: the word at table + 4 x slot
// is the function's guest address. Where the image fixes which of several slots holds it, each
// is named and the binding takes the one whose word nothing else answers. Generated from the slot
// list (title/symbols/slots.list) with the program's table.
struct ImageBinding {
  const char* name;
  GuestFn fn;
  uint32_t table;  // the table's address; 0 when `rule` finds the table
  uint32_t slot_count;  // 1 to 8
  uint16_t slots[8];
  const ImageTableRule* rule;  // null for a known table without an anchor
};

// Reads each binding's word in the loaded image, [image_lo, image_hi), and enters {word ->
// function} into the installed table (after the image is loaded, before the flat table and the
// index are built). A rule's table is found first: exactly one of its tables must hold the
// anchor, else the rule is reported once and none of its bindings is made; a binding whose slot
// lies past the found table's end (table_ends) is reported and not made. A table whose slots
// lie outside the loaded image is reported and binds nothing. A slot counts when its word lies in
// the title's code (icall_code_range) and is no entry of the table; a binding is made when
// exactly one of its slots counts once the rows of several slots have given up the words that
// other bindings take (single slots' words first, then, round by round, the words other rows of
// several slots are left with alone), no other function's binding still holds that word, and every
// binding of the same function agrees on it. Every binding not made is reported once, with why; a summary line
// gives the count made. Answers the number of functions bound.
size_t dispatch_bind_image(const ImageBinding* bindings, size_t count, uint32_t image_lo,
                           uint32_t image_hi);

// Builds the flat table and the index once; false when the flat table could not be allocated
// (lookups then use the index, or the binary search without one).
bool dispatch_build_flat_table();
// Binary search of the table (what dispatch_lookup does without the flat table and the index).
GuestFn dispatch_search(uint32_t guest);

// Lookup steps of an indirect call after the table: reserved per-file local targets (always null)
// and the synthetic kernel addresses.
inline GuestFn icall_local_lookup(uint32_t) { return nullptr; }
GuestFn kernel_thunk_target(uint32_t guest);
// The common kernel entry that kernel_thunk_target hands back; registered by the kernel
// replacement. Until then a kernel thunk address resolves to nothing.
void kernel_call_entry_register(GuestFn entry);

// Reports of skipped calls. Each skipped call (a target nothing answers for) counts in
// dispatch_skipped_calls, which the interface checks of the test builds read to leave the stack of
// such a call alone, and in the count of its target: a bounded table shared by the three reports
// (an unresolved address, a target that is not code, an unplaced function that is not linked),
// claimed and counted without a lock. A target's line is printed at its 1st, 10th, 100th ... call
// with its count; once the table is full a line says so, and the calls of targets not in it are
// counted per report and printed at the 1st, 10th, 100th ... such call, naming the target. A null
// target is counted per caller and its line names the call's return address (ret; 0 where none is
// known), so the log names each caller.
extern std::atomic<uint64_t> dispatch_skipped_calls;
inline constexpr size_t kSkippedCallTargets = 1024;  // places in the table of skipped-call targets
void icall_report_unresolved(uint32_t guest, uint32_t ret = 0);
void icall_report_unplaced(const char* name);
void icall_skip_wild_target(uint32_t guest, uint32_t ret);
// The summary of the skipped calls: one line per target (its report, its count; a null target
// one line per caller, with its return address), most calls first, and the calls of targets not in the table.
// Printed once per process, and only when a call was skipped: registered among the process's exit
// handlers at the first skipped call (a return from main, std::exit, HalReturnToFirmware), and
// called by the paths that end the process without them (an output window's close through
// exit_notify, the game window's close, process_end_portable).
void dispatch_report_summary();
void unimpl_trap(const char* instruction, uint32_t guest);
// Where the title stops the guest thread on a violated internal precondition (a routine that
// spins on itself): reports the routine, its guest address and the file the stop concerns (when
// the stop knows one; null otherwise) on standard error, prints the summary of the skipped calls,
// and ends the program through the stop's end: the one the program registers (it tells the player
// and ends the process in order), or, without one, abort. One stop ends the program: a stop on
// another thread meanwhile waits for that end. Before its line the stop is noted as a failure told
// with kTitleStopExitCode (process_end.h), so that every end of the program from then on (the game
// window closed while the stop's box waits) ends with that code.
[[noreturn]] void title_precondition_stop(const char* routine, uint32_t guest,
                                          const char* file = nullptr);
// The exit code of the program after a stop of the title.
inline constexpr uint32_t kTitleStopExitCode = 3;
// The end of the program after a stop; it must not return.
using TitleStopEnd = void (*)(const char* routine, uint32_t guest, const char* file);
void title_stop_end_set(TitleStopEnd end);

// [lo, hi) of the executable sections of the loaded image; hi = 0 means no range is known.
struct IcallCodeRange {
  uint32_t lo;
  uint32_t hi;
};
extern IcallCodeRange icall_code_range;

// Most recent indirect-call targets, for diagnostics. Written without locks: a lost increment or
// a mixed ring only affects reports. The next slot written is total modulo 16.
struct IcallRecentRing {
  std::atomic<uint32_t> slot[16];
  std::atomic<uint64_t> total;
};
extern IcallRecentRing icall_recent_ring;

// Clears the ring, the counters and the table of skipped-call targets, and lets the summary print
// again (tests start from a clean state).
void dispatch_reset_diagnostics();

// One host-function slot per guest address from kDispatchFirst (null where no function begins);
// null until dispatch_build_flat_table() succeeds. Read-only once built.
extern GuestFn* dispatch_flat_table;

// The index in front of it: a hash of the table's entry addresses into buckets of eight, one
// cache line each (the eight addresses, then the eight functions as distances from
// dispatch_index_base), at most about half full, so that the title's 14,000 entries take 256 KB and
// stay in the processor's cache, where the flat table's 24 MB miss it on most spread-out calls; a
// lookup compares a bucket's eight addresses at once and almost never goes on to the next bucket
// (only past a full one). Address 0xFFFFFFFF (kDispatchIndexFree) marks a free slot: no function
// begins there, and no target inside a code range can equal it. An address the index does not hold
// is no entry when the index holds every entry (`complete`); otherwise the flat table or the search
// answers for it. It answers as the search does, also for an entry outside the flat table's range.
// Built with the flat table, before any second guest thread exists; read-only once built. Until
// then, and after a table is installed, it is an empty index of two free buckets (never complete),
// so that a lookup needs no test for its absence.
struct alignas(64) DispatchBucket {
  uint32_t guest[8];
  int32_t distance[8];
};
struct DispatchIndex {
  const DispatchBucket* buckets;
  uint32_t shift;  // 32 - log2 of the bucket count
  uint32_t mask;   // bucket count - 1
  bool complete;
};
inline constexpr uint32_t kDispatchIndexFree = 0xFFFFFFFF;
extern DispatchIndex dispatch_index;
void dispatch_index_base();
inline uint32_t dispatch_index_hash(uint32_t guest, uint32_t shift) {
  return (guest * 0x9E3779B1u) >> shift;
}

// Where a bucket's eight slots hold `t`: two bits for each slot, slot k at bits 2k and 2k + 1.
inline unsigned dispatch_bucket_hits(const DispatchBucket& b, uint32_t t) {
  const __m128i key = _mm_set1_epi32(static_cast<int>(t));
  const auto* g = reinterpret_cast<const __m128i*>(b.guest);
  const __m128i low = _mm_cmpeq_epi32(_mm_load_si128(g), key);
  const __m128i high = _mm_cmpeq_epi32(_mm_load_si128(g + 1), key);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi32(low, high)));
}

// The function of the first slot in `hits`.
inline GuestFn dispatch_bucket_fn(const DispatchBucket& b, unsigned hits) {
  // Bit 2k of hits is slot k, whose distance lies 4k bytes into the distances.
  const auto* distances = reinterpret_cast<const char*>(b.distance);
  int32_t distance;
  std::memcpy(&distance, distances + 2 * static_cast<size_t>(__builtin_ctz(hits)), 4);
  return reinterpret_cast<GuestFn>(reinterpret_cast<intptr_t>(&dispatch_index_base) + distance);
}

// Translated host function for a guest entry address, or null; only entry points are found. With
// the index this is one cache line, compared in two steps.
inline GuestFn dispatch_lookup(uint32_t t) {
  const DispatchIndex index = dispatch_index;
  if (t == kDispatchIndexFree) [[unlikely]] {
    return dispatch_search(t);  // never in the index
  }
  for (uint32_t i = dispatch_index_hash(t, index.shift);; i = (i + 1) & index.mask) {
    const DispatchBucket& b = index.buckets[i];
    const unsigned hits = dispatch_bucket_hits(b, t);
    if (hits != 0) return dispatch_bucket_fn(b, hits);
    if (b.guest[7] == kDispatchIndexFree) break;  // a bucket with a free slot never overflowed
  }
  if (index.complete) return nullptr;
  GuestFn* flat = dispatch_flat_table;
  if (flat != nullptr) {
    uint32_t i = t - kDispatchFirst;
    return i < kDispatchFlatCount ? flat[i] : nullptr;
  }
  return dispatch_search(t);
}

inline void icall_note_target(uint32_t t) {
  constexpr auto r = std::memory_order_relaxed;
  const uint64_t n = icall_recent_ring.total.load(r);
  icall_recent_ring.slot[n & 15].store(t, r);
  icall_recent_ring.total.store(n + 1, r);
}

// Resolves an indirect target through the lookup chain: local, table, unplaced function, kernel
// thunk.
inline GuestFn icall_resolve(uint32_t t) {
  GuestFn fn = icall_local_lookup(t);
  if (fn == nullptr) fn = dispatch_lookup(t);
  if (fn == nullptr && t >= kKernelThunkBase) {
    fn = kernel_thunk_target(t);
  } else if (fn == nullptr && t >= kUnplacedBase && t < kUnplacedEnd) {
    fn = unplaced_target(t);
  }
  return fn;
}

// The host function of a guest routine that the runtime starts by its guest address (a thread
// start routine, an APC or I/O completion routine, a DPC or timer routine, an interrupt service
// routine, a synchronisation routine, an exception handler): what an indirect call to that address
// resolves to (icall_resolve), so a routine the title hands on as an unplaced function's synthetic
// address runs as it would when called. Null for address 0 and for an address nothing answers
// for. A kernel thunk address notes its slot in the calling thread's kernel-call slot, as a call
// does: the routine is meant to run on the thread that resolved it.
inline GuestFn guest_routine_resolve(uint32_t guest) {
  return guest != 0 ? icall_resolve(guest) : nullptr;
}

// The indirect-call sequence: push the return address, note the target, test it against the
// code range and call what it resolves to. A wild or unresolved target is reported and skipped
// with EAX = 0 and ESP as before the call.
//
// Out of line, one copy for every call site, and lean: a target inside the known code range that
// the index holds in its first bucket (nearly every entry) costs the range test, a hash, one
// cache line, the push, the note and a jump into the target, with no frame of its own; anything
// else (no code range known, a wild target, an address the index does not hold, no index built, a
// kernel thunk or an unplaced function) goes on to the whole sequence, which does every step
// itself. A copy expanded at each call site measured slower where several sites call changing
// targets (about 4 ns a call against 2.6 on the machine of docs/benchmarks.md): the stores of ESP
// and the return address that the callee's RET then reads were spread over every site.
// True when a function ran, false when the call was skipped.
bool icall_sequence(GuestContext& c, uint32_t ret, uint32_t t);

// A call of an unplaced function of another library by name: push the return address and call
// what the name resolves to. A name that nothing answers for is reported and skipped with EAX = 0
// and ESP as before the call.
inline bool ucall_sequence(GuestContext& c, uint32_t ret, const char* name) {
  uint32_t esp = c.g_esp;
  c.g_esp = esp - 4;
  st32(c.g_esp, ret);
  GuestFn fn = dispatch_lookup_unplaced(name);
  if (fn == nullptr) {
    icall_report_unplaced(name);
    c.g_eax = 0;
    c.g_esp = esp;
    return false;
  }
  fn();
  return true;
}

// The report of a jump whose target nothing answers for: as a call's, a target that is not code
// (a zero table word) apart from an unresolved one. A jump has no return address of its own (a
// jump-table jump inside a routine finds its locals at ESP), so none is named.
void ijump_report(uint32_t t);

// An indirect jump (JMP through a register, memory or a jump table entry that is not a known case):
// the target runs in place of the jump on the current frame. When nothing resolves, the target
// is reported, the return address of the running function is dropped and EAX = 0.
inline void ijump_sequence(GuestContext& c, uint32_t t) {
  GuestFn fn = icall_resolve(t);
  if (fn == nullptr) {
    ijump_report(t);
    c.g_esp += 4;
    c.g_eax = 0;
    return;
  }
  fn();
}

// The same jump from a routine that removes `pops` bytes of arguments (a jump-table word that is
// none of its known cases, in a thiscall or stdcall routine): when nothing resolves, the routine
// returns as all its returns do, dropping the return address and its arguments, so that the
// caller's stack stays balanced.
inline void ijump_sequence(GuestContext& c, uint32_t t, uint32_t pops) {
  GuestFn fn = icall_resolve(t);
  if (fn == nullptr) {
    ijump_report(t);
    c.g_esp += 4 + pops;
    c.g_eax = 0;
    return;
  }
  fn();
}
