/*
 * Connects the title's kernel imports to host functions and runs each call made through them. The
 * layout records the thunk table's address and size; installation then overwrites each ordinal
 * import with either the guest address of a data export or a synthetic address that stands for a
 * slot. A call arrives with its slot in the guest context, and dispatch looks up the bridge noted
 * for that slot, runs it and adjusts the guest stack. The slot table, the call statistics and the
 * watch settings are shared by all guest threads, so the table must be recorded and installed
 * before guest code makes calls.
 */
#include "runtime/kernel/kernel_call.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/env_switches.h"
#include "runtime/core/kernel_imports.h"
#include "runtime/core/memory_layout.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/kernel_hooks.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/kernel_os.h"

// The hooks are optional: this code tests each one for null before calling it.
KernelHooks kernel_hooks;

// The top ordinal has two names. Changing one alone stops the build instead of letting the import
// records and the bridge table disagree about the range.
static_assert(kKernelImportOrdinalMax == kKernelOrdinalMax, "one range of kernel ordinals");

namespace {

constexpr int kSlots = kKernelSlotCount;

// Argument bytes per ordinal (index = ordinal, 0..378): 4 per 32-bit stack argument, 8 per 64-bit
// one, 0 for the register-argument and variadic exports and those without arguments, -1 where the
// size is unknown (most data exports and the ordinals 367..373).
constexpr int8_t kStdcallArgs[kKernelOrdinalMax + 1] = {
    -1, 0,  16, 24, 4,  0,  4,  12, 0,  8,   // 0-9
    8,  12, 4,  4,  4,  8,  -1, 4,  4,  12,  // 10-19
    8,  16, -1, 4,  20, 12, 4,  4,  4,  16,  // 20-29
    -1, -1, 8,  8,  4,  0,  0,  4,  4,  8,   // 30-39
    -1, -1, 0,  8,  8,  16, 24, 8,  4,  4,   // 40-49
    16, 0,  0,  0,  0,  0,  0,  0,  0,  8,   // 50-59
    28, 36, 28, 20, -1, 24, 40, 8,  4,  4,   // 60-69
    -1, -1, 4,  12, 8,  20, 20, 4,  8,  20,  // 70-79
    20, 8,  12, 16, 32, 20, 0,  0,  0,  0,   // 80-89
    4,  4,  4,  8,  8,  4,  20, 4,  4,  12,  // 90-99
    4,  0,  0,  0,  0,  24, 4,  12, 12, 28,  // 100-109
    8,  8,  12, 8,  12, 8,  8,  8,  16, 12,  // 110-119
    0,  0,  0,  12, 4,  0,  0,  0,  4,  0,   // 120-129
    0,  16, 16, 8,  4,  8,  4,  4,  4,  4,   // 130-139
    4,  4,  4,  8,  8,  12, 8,  8,  8,  16,  // 140-149
    20, 4,  4,  12, 0,  4,  -1, -1, 32, 20,  // 150-159
    0,  0,  0,  4,  -1, 4,  20, 8,  8,  8,   // 160-169
    8,  4,  8,  4,  4,  12, 8,  12, 12, 4,   // 170-179
    4,  4,  12, 8,  20, 8,  4,  4,  8,  16,  // 180-189
    36, 16, 12, 16, 12, 4,  40, 12, 8,  12,  // 190-199
    40, 12, 24, 8,  16, 8,  20, 40, 28, 16,  // 200-209
    8,  20, 20, 20, 20, 12, 20, 8,  20, 32,  // 210-219
    32, 8,  12, 20, 8,  8,  20, 20, 8,  32,  // 220-229
    20, 8,  12, 12, 16, 24, 32, 32, 0,  28,  // 230-239
    0,  24, 4,  16, 20, 0,  12, 20, 4,  0,   // 240-249
    0,  0,  4,  8,  28, 40, 4,  8,  4,  -1,  // 250-259
    12, 8,  8,  8,  12, 4,  20, 12, 12, 12,  // 260-269
    12, 12, 8,  8,  8,  4,  12, 4,  4,  12,  // 270-279
    12, 12, 16, 16, 12, 12, 4,  4,  8,  8,   // 280-289
    8,  4,  16, 12, 4,  4,  4,  8,  12, 20,  // 290-299
    12, 4,  4,  4,  8,  8,  4,  4,  12, 12,  // 300-309
    20, 12, 16, 4,  12, 20, 4,  8,  4,  12,  // 310-319
    8,  0,  -1, -1, -1, -1, -1, 4,  4,  12,  // 320-329
    12, 12, 12, 12, 12, 4,  12, 8,  12, 12,  // 330-339
    28, 12, 12, 4,  12, 20, 8,  12, 20, 28,  // 340-349
    8,  8,  12, -1, -1, -1, -1, -1, 0,  4,   // 350-359
    0,  0,  0,  0,  0,  0,  4,  -1, -1, -1,  // 360-369
    -1, -1, -1, -1, 8,  8,  0,  8,  8,       // 370-378
};

// What the installation noted per thunk slot; written only during installation.
struct BridgeTable {
  uint32_t ordinal[kSlots];
  KernelBridge bridge[kSlots];
  // Bytes dispatch removes from the guest stack after the bridge. An unknown size is stored as 0
  // here and flagged in unknown_size, so that the two cases can be told apart.
  uint32_t arg_bytes[kSlots];
  uint8_t unknown_size[kSlots];
  std::atomic<uint8_t> warned[kSlots];  // the missing-bridge warning of the slot was printed
};
BridgeTable s_table{};

// Zero until a table is recorded; installation then treats the table as having no entries.
uint32_t s_thunk_address = 0;
uint32_t s_thunk_count = 0;

// Call statistics: diagnostics, updated without a lock.
std::atomic<int64_t> s_total{0};
// Indexed by ordinal, not by slot, so two slots that import the same ordinal share one count.
std::atomic<uint64_t> s_counts[kSlots];
std::atomic<uint32_t> s_last_summary{0};  // ms of the host tick counter; 0 = none yet

// Cached so that the environment is not consulted on every call; kernel_call_reset sets it back to
// -1.
std::atomic<int32_t> s_budget{-1};  // -1 until read

// Kernel watch.
std::atomic<bool> s_watch_read{false};
std::atomic<uint32_t> s_watch_address{0};
// The value last reported by the watch-all mode. The start value makes the first call report the
// word unless it happens to hold exactly this pattern.
std::atomic<uint32_t> s_watch_last{0xDEADBEEF};

// A pointer so that tests can supply their own time and trigger the periodic summary without
// waiting.
uint32_t (*s_clock)() = kernel_os_tick_ms;

// Slots are 4 bytes apart: slot 3 gives the base plus 12. This is the value written into the
// title's table, so it must stay unique per slot.
uint32_t thunk_va(uint32_t slot) { return kKernelThunkBase + 4 * slot; }

// Notes the function import of `ordinal` in `slot`; true when it has a bridge.
bool note_function_slot(uint32_t slot, uint32_t ordinal) {
  // Fills the table fields of the slot even when no bridge exists, because dispatch needs the
  // ordinal for its warning and the argument size to keep the stack balanced.
  s_table.ordinal[slot] = ordinal;
  s_table.bridge[slot] = kernel_ordinal_bridge(ordinal);
  int n = stdcall_args_for_ordinal(ordinal);
  s_table.unknown_size[slot] = n < 0 ? 1 : 0;
  s_table.arg_bytes[slot] = n < 0 ? 0 : static_cast<uint32_t>(n);
  return s_table.bridge[slot] != nullptr;
}

// True for an ordinal the runtime answers: a bridge or a data export.
bool ordinal_implemented(uint32_t ordinal) {
  // The range test comes first, so word values that are no ordinal at all are never looked up.
  return ordinal >= 1 && ordinal <= kKernelOrdinalMax &&
         (kernel_ordinal_bridge(ordinal) != nullptr || kernel_data_export_va(ordinal) != 0);
}

// Reads the ordinals straight from the title's table, so it must run before
// kernel_thunk_bridge_install replaces them with addresses. Without a recorded table or guest
// memory it reports zero imports instead of reading.
void startup_report() {
  uint32_t resolved = 0;
  uint32_t unresolved = 0;
  if (s_thunk_address != 0 && s_thunk_count != 0 && guest_base != nullptr) {
    for (uint32_t s = 0; s < s_thunk_count; ++s) {
      uint32_t w = ld32(s_thunk_address + 4 * s);
      if (w == 0) break;
      uint32_t ordinal = w & 0x7FFFFFFFu;
      if (ordinal_implemented(ordinal)) {
        ++resolved;
      } else {
        kernel_log(kKernelLogError, "THUNK", "Unresolved kernel ordinal %u", ordinal);
        ++unresolved;
      }
    }
  }
  kernel_log(kKernelLogInfo, "THUNK", "Thunk table: %u/%u resolved, %u unresolved", resolved,
             kKernelOrdinalMax, unresolved);
  if (unresolved != 0)
    kernel_log(kKernelLogWarn, "THUNK",
               "WARNING: %u kernel imports are unresolved - game may crash!", unresolved);
}

// Prints the six busiest ordinals by picking the largest unlisted count in each round. The strict
// comparison gives ties to the lower ordinal, and the list ends early when no ordinal with a count
// is left.
void print_summary(int64_t total, uint32_t o, int32_t s, uint32_t esp) {
  std::fprintf(stderr,
               "  [KERNEL] summary: %lld total calls, latest ordinal %u (slot %d) esp=0x%08X\n",
               static_cast<long long>(total), o, s, esp);
  uint8_t listed[kSlots] = {};
  for (int round = 0; round < 6; ++round) {
    int pick = -1;
    uint64_t best = 0;
    for (int i = 0; i < kSlots; ++i) {
      uint64_t n = s_counts[i].load(std::memory_order_relaxed);
      if (n != 0 && !listed[i] && n > best) {
        best = n;
        pick = i;
      }
    }
    if (pick < 0) break;
    listed[pick] = 1;
    std::fprintf(stderr, "  [KERNEL]   ordinal %3d x%llu\n", pick,
                 static_cast<unsigned long long>(best));
  }
  std::fflush(stderr);
}

// Expects g_esp at the return address the guest pushed. The steps are order-sensitive: the return
// address is saved and popped, the bridge then finds argument 0 at g_esp, and the argument bytes
// are dropped last. For ordinal 65 with g_esp at 0x1000, the bridge sees 0x1004 and the guest
// resumes with 0x1004 + 24 = 0x101C.
void dispatch(GuestContext& c) {
  if (auto safe_point = kernel_hooks.irq_safe_point) safe_point();

  int32_t s = c.g_kernel_slot;
  // Without a valid slot the argument size is unknown, so only the return address is popped and
  // the result is 0.
  if (s < 0 || s >= kSlots) {
    std::fprintf(stderr, "  [KERNEL] bad slot %d\n", s);
    c.g_eax = 0;
    c.g_esp += 4;
    return;
  }
  int64_t total = s_total.fetch_add(1, std::memory_order_relaxed) + 1;
  uint32_t o = s_table.ordinal[s];
  if (o < kKernelOrdinalMax) {
    auto& n = s_counts[o];
    n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }

  // Totals start at 1, so a budget of 0 prints nothing and a budget of 5 traces the first five
  // calls.
  if (total <= kernel_log_budget()) {
    std::fprintf(stderr, "  [KERNEL] #%lld: ordinal %u (slot %d) esp=0x%08X ret=0x%08X\n",
                 static_cast<long long>(total), o, s, c.g_esp, c.g_esp != 0 ? ld32(c.g_esp) : 0);
    std::fflush(stderr);
  }

  uint32_t now = s_clock();
  uint32_t last = s_last_summary.load(std::memory_order_relaxed);
  // The first call only starts the interval, so no summary appears before two seconds have passed.
  if (last == 0) {
    last = now;
    s_last_summary.store(now, std::memory_order_relaxed);
  }
  // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFF00 to 0x700 it is
  // 0x800, or 2048 ms. Runs with 200 calls or fewer print no summary.
  if (now - last >= 2000 && total > 200) {
    print_summary(total, o, s, c.g_esp);
    s_last_summary.store(now, std::memory_order_relaxed);
  }

  // Must happen before the pop below, while g_esp still points at the return address.
  c.g_kernel_ret = c.g_esp != 0 ? ld32(c.g_esp) : 0;
  c.g_esp += 4;

  // Must precede the load of the watched address, which stays 0 until the setting has been read.
  kernel_watch();
  uint32_t watched = s_watch_address.load(std::memory_order_relaxed);
  uint32_t before = 0;
  if (watched != 0) {
    before = ld32(watched);
    // Reports a change seen on entry, including one that guest code made between kernel calls. The
    // comparison after the bridge reports only changes that happened during the call.
    if (env_flag(EnvSwitch::kKernelWatchAll) &&
        before != s_watch_last.load(std::memory_order_relaxed)) {
      s_watch_last.store(before, std::memory_order_relaxed);
      std::fprintf(stderr, "  [KWATCH] 0x%08X = %08X before ordinal %u (call #%lld)\n", watched,
                   before, o, static_cast<long long>(total));
      std::fflush(stderr);
    }
  }

  if (KernelBridge bridge = s_table.bridge[s]) {
    bridge();
  } else {
    // The exchange lets exactly one caller per slot see 0, so concurrent calls print the warning
    // once.
    if (s_table.warned[s].exchange(1, std::memory_order_relaxed) == 0) {
      std::fprintf(stderr, "  [KERNEL] WARNING: no bridge for ordinal %u (slot %d), returning 0\n",
                   o, s);
      if (s_table.unknown_size[s])
        std::fprintf(stderr,
                     "  [KERNEL]   ordinal %u has no entry in stdcall_args_for_ordinal(). If it "
                     "takes arguments, this call is corrupting the caller's stack -- add its "
                     "argument size there before anything else.\n",
                     o);
      std::fflush(stderr);
    }
    c.g_eax = 0;
  }

  // Done for missing bridges too, since the guest expects its arguments to be gone whether or not
  // the call did anything.
  c.g_esp += s_table.arg_bytes[s];

  if (watched != 0) {
    uint32_t after = ld32(watched);
    if (after != before) {
      std::fprintf(stderr, "  [KWATCH] ordinal %u changed Xbox VA 0x%08X: %08X -> %08X\n", o,
                   watched, before, after);
      std::fflush(stderr);
    }
  }

  // The total is read again here, so calls from other threads can use up the budget meanwhile and
  // suppress this line for a call whose entry was printed.
  if (s_total.load(std::memory_order_relaxed) <= kernel_log_budget()) {
    std::fprintf(stderr, "  [KERNEL] \xE2\x86\x92 returned 0x%08X\n", c.g_eax);
    std::fflush(stderr);
  }
}

}  // namespace

// --- start-up and shut-down ---------------------------------------------------------------------

void kernel_init() {
  // The log is opened before the first message, and the report follows while the import table
  // still holds ordinals.
  kernel_log_open();
  kernel_log(kKernelLogInfo, "THUNK", "=== Xbox Kernel Replacement Layer initializing ===");
  kernel_log(kKernelLogInfo, "THUNK", "Kernel version: %u.%u.%u.%u (emulated)", 1u, 0u, 5849u, 1u);
  startup_report();
  kernel_log(kKernelLogInfo, "THUNK", "=== Xbox Kernel Replacement Layer ready ===");
}

void kernel_shutdown() {
  kernel_log(kKernelLogInfo, "THUNK", "=== Xbox Kernel Replacement Layer shutting down ===");
  kernel_log_close();
}

void kernel_register_with_layout() {
  // The layout reports the thunk table through this hook, so the registration must come before
  // that step; otherwise the address stays 0 unless the setter is called directly.
  layout_hooks().kernel_thunk_table_set = kernel_thunk_table_set;
}

// --- the thunk table
// ------------------------------------------------------------------------------

void kernel_thunk_table_set(uint32_t address, uint32_t count) {
  // An address of 0 changes nothing. A count of 0 updates the address but keeps the earlier count.
  if (address == 0) return;
  s_thunk_address = address;
  if (count == 0) return;
  // Limits a declared count such as 400 to 378, which bounds the slots the table itself can occupy
  // during installation.
  if (count > kKernelOrdinalMax) {
    std::fprintf(stderr, "  Kernel thunk bridge: XBE declares %u thunk slots, clamping to %d\n",
                 count, kSlots);
    count = kKernelOrdinalMax;
  }
  s_thunk_count = count;
}

void kernel_thunk_table_get(uint32_t* address, uint32_t* count) {
  if (address != nullptr) *address = s_thunk_address;
  if (count != nullptr) *count = s_thunk_count;
}

// Rewrites the recorded table in guest memory and fills the slot table to match, then scans the
// words just below it. It returns the number of ordinal imports found, including those without a
// bridge, so the result equals bridged plus stub entries.
int kernel_thunk_bridge_install() {
  if (auto mark = kernel_hooks.guest_thread_mark) mark();
  if (auto start = kernel_hooks.cpu_lock_thread_start) start();

  const uint32_t table = s_thunk_address;
  // Without a recorded table there are no slots to rewrite.
  const uint32_t count = table != 0 ? s_thunk_count : 0;
  int resolved = 0;
  int bridged = 0;
  int stub = 0;
  std::fprintf(stderr, "  Kernel thunk bridge: resolving %d entries at 0x%08X\n",
               static_cast<int>(count), table);

  KernelProtectSave table_save = kernel_os_make_writable(table, count * 4);
  // Runs before the loop, which asks for the guest address of each data export.
  kernel_data_init();
  // Stand-ins that call an export through the title's own slot look the slot up by ordinal.
  kernel_import_slots_reset();

  for (uint32_t s = 0; s < count; ++s) {
    uint32_t at = table + 4 * s;
    uint32_t w = ld32(at);
    if ((w & 0x80000000u) == 0) continue;  // an import by name, or the terminator
    uint32_t ordinal = w & 0x7FFFFFFFu;
    s_table.ordinal[s] = ordinal;
    kernel_import_slot_record(ordinal, at);
    ++resolved;
    // Data exports are read by the guest rather than called, so their entry receives the address
    // of the data itself and no bridge is noted for the slot.
    if (uint32_t va = kernel_data_export_va(ordinal)) {
      st32(at, va);
      ++bridged;
      continue;
    }
    if (note_function_slot(s, ordinal)) {
      ++bridged;
    } else {
      ++stub;
      std::fprintf(stderr,
                   "  [KERNEL] unbridged function thunk: ordinal %lu (slot %u, VA 0x%08X)\n",
                   static_cast<unsigned long>(ordinal), s, thunk_va(s));
    }
    // Written for imports without a bridge as well: a call to one then reaches dispatch, which
    // warns and returns 0, instead of jumping to a raw ordinal value.
    st32(at, thunk_va(s));
  }

  // Extra thunks: ordinal words in the 16 words directly below the table take the slots after
  // the table's own. Only a word that is an ordinal import (bit 31 set, ordinal 1..378) is one;
  // any other word there is the title's data and stays as it is. The scan never reaches below
  // guest address 0.
  const uint32_t below = table != 0 ? (table / 4 < 16 ? table / 4 : 16) : 0;
  // Covers exactly the words scanned: a table at 0x20 has 8 words below it and the range starts at
  // 0, while from 0x40 upwards it is 16 words, or 64 bytes.
  KernelProtectSave below_save = kernel_os_make_writable(table - 4 * below, 4 * below);
  for (uint32_t i = 1; i <= below; ++i) {
    uint32_t at = table - 4 * i;
    uint32_t w = ld32(at);
    uint32_t ordinal = w & 0x7FFFFFFFu;
    if ((w & 0x80000000u) == 0 || ordinal < 1 || ordinal > kKernelOrdinalMax) continue;
    // The slot follows the distance from the table, not the number of thunks found. With a count
    // of 10, the word directly below the table gets slot 11 and the next one 12, and a skipped
    // word leaves its slot unused.
    uint32_t s = count + i;
    // Later words would only get higher slots, so the scan can stop here.
    if (s >= kKernelThunkSlots) break;
    bool has_bridge = note_function_slot(s, ordinal);
    kernel_import_slot_record(ordinal, at);
    ++resolved;
    st32(at, thunk_va(s));
    std::fprintf(stderr, "  [KERNEL] extra thunk at 0x%08X: ordinal %u (slot %d)\n", at, ordinal,
                 static_cast<int>(s));
    if (has_bridge) {
      ++bridged;
    } else {
      ++stub;
    }
  }
  // Restored in reverse order because the two ranges touch and may share a page; the second save
  // may then have recorded the page as already writable.
  kernel_os_restore(below_save);
  kernel_os_restore(table_save);

  // Comes after both loops, so the entry is registered only when the slots it looks up are filled.
  kernel_call_entry_register(kernel_call_entry);
  std::fprintf(stderr, "  Kernel thunk bridge: %d/%d resolved (%d bridged, %d stub)\n", resolved,
               static_cast<int>(count), bridged, stub);
  std::fprintf(stderr, "  Synthetic VA range: 0x%08X-0x%08X\n", kKernelThunkBase,
               kKernelThunkBase + 4 * static_cast<uint32_t>(resolved) - 4);
  return resolved;
}

// --- ordinals
// -------------------------------------------------------------------------------------

int stdcall_args_for_ordinal(uint32_t ordinal) {
  // Returns -1 both for ordinals above the range and for those whose size is unknown, so callers
  // must test for a negative value before using it as a size.
  return ordinal <= kKernelOrdinalMax ? kStdcallArgs[ordinal] : -1;
}

KernelBridge kernel_ordinal_bridge(uint32_t ordinal) {
  struct Map {
    KernelBridge bridge[kKernelOrdinalMax + 1] = {};
    Map() { kernel_bridge_map_build(kernel_bridge_tables(), bridge); }
  };
  // Built once, on the first lookup, and thread-safe because it is a function-local static.
  // Ordinal 0 is within the array but stays null, since the build refuses it.
  static const Map map;
  return ordinal <= kKernelOrdinalMax ? map.bridge[ordinal] : nullptr;
}

// Flattens the domain tables into one array indexed by ordinal. The first valid entry for an
// ordinal wins; out-of-range ordinals, null bridges and duplicates are skipped and counted, so a
// result of 0 means that the tables are consistent.
int kernel_bridge_map_build(std::span<const std::span<const KernelBridgeEntry>> tables,
                            KernelBridge (&map)[kKernelOrdinalMax + 1]) {
  // Needed because a non-null element counts as taken; leftovers in the caller's array would cause
  // valid entries to be refused.
  for (KernelBridge& b : map) b = nullptr;
  int refused = 0;
  for (const auto& table : tables) {
    for (const KernelBridgeEntry& e : table) {
      if (e.ordinal < 1 || e.ordinal > kKernelOrdinalMax || e.bridge == nullptr ||
          map[e.ordinal] != nullptr) {
        ++refused;
        continue;
      }
      map[e.ordinal] = e.bridge;
    }
  }
  return refused;
}

// --- calls
// ----------------------------------------------------------------------------------------

void kernel_call_entry() {
  GuestContext& c = guest_ctx();
  int32_t slot = c.g_kernel_slot;
  // The slot is checked here as well as in dispatch, because the ordinal is needed for the hook
  // before dispatch runs; a bad slot is passed on as ordinal 0.
  uint32_t ordinal = slot >= 0 && slot < kSlots ? s_table.ordinal[slot] : 0;
  auto after = kernel_hooks.cpu_lock_after_kernel_call;
  // A non-zero answer is remembered across the call, and only then does the second hook run
  // afterwards, which keeps the two hooks paired.
  int took = after != nullptr ? after(0, ordinal) : 0;
  dispatch(c);
  if (took != 0) {
    if (auto at = kernel_hooks.cpu_lock_at_kernel_call) at();
  }
}

// Runs the same call without the two CPU lock hooks that kernel_call_entry places around it.
void kernel_call_dispatch() { dispatch(guest_ctx()); }

int32_t kernel_log_budget() {
  int32_t budget = s_budget.load(std::memory_order_relaxed);
  // Only values of 0 and above count as cached. A negative setting is read again on each call, and
  // it prints nothing because totals are never negative.
  if (budget >= 0) return budget;
  budget = static_cast<int32_t>(env_int(EnvSwitch::kKernelLogBudget));
  s_budget.store(budget, std::memory_order_relaxed);
  return budget;
}

int64_t kernel_call_total() { return s_total.load(std::memory_order_relaxed); }

uint64_t kernel_call_count(uint32_t ordinal) {
  return ordinal < kKernelOrdinalMax ? s_counts[ordinal].load(std::memory_order_relaxed) : 0;
}

void kernel_watch() {
  // Pairs with the release store below: a thread that sees the flag also sees the address. Threads
  // that arrive together may each read the setting, which is harmless because they store the same
  // value.
  if (s_watch_read.load(std::memory_order_acquire)) return;
  const auto address = static_cast<uint32_t>(env_int(EnvSwitch::kKernelWatch));
  s_watch_address.store(address, std::memory_order_relaxed);
  s_watch_read.store(true, std::memory_order_release);
}

// --- for tests
// ------------------------------------------------------------------------------------

void kernel_call_clock_set(uint32_t (*clock)()) {
  // Null selects the real tick counter again, so a test can undo its own clock.
  s_clock = clock != nullptr ? clock : kernel_os_tick_ms;
}

void kernel_slot_bridge_set(int slot, KernelBridge bridge) {
  // Replaces only the bridge; the ordinal and argument size noted for the slot stay, so dispatch
  // still pops the size recorded earlier. Slots out of range are ignored.
  if (slot >= 0 && slot < kSlots) s_table.bridge[slot] = bridge;
}

// Returns this code's state to what it was before a table was recorded, including the one-time
// warnings, so that they print again. It does not restore the import words that installation
// overwrote in guest memory, and it leaves kernel_hooks and the ordinal-to-bridge map alone.
void kernel_call_reset() {
  s_thunk_address = 0;
  s_thunk_count = 0;
  kernel_import_slots_reset();
  for (int s = 0; s < kSlots; ++s) {
    s_table.ordinal[s] = 0;
    s_table.bridge[s] = nullptr;
    s_table.arg_bytes[s] = 0;
    s_table.unknown_size[s] = 0;
    s_table.warned[s].store(0, std::memory_order_relaxed);
    s_counts[s].store(0, std::memory_order_relaxed);
  }
  s_total.store(0, std::memory_order_relaxed);
  s_last_summary.store(0, std::memory_order_relaxed);
  s_budget.store(-1, std::memory_order_relaxed);
  s_watch_read.store(false, std::memory_order_relaxed);
  s_watch_address.store(0, std::memory_order_relaxed);
  s_watch_last.store(0xDEADBEEF, std::memory_order_relaxed);
  s_clock = kernel_os_tick_ms;
}
