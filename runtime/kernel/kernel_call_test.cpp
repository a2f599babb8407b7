// The kernel call path: thunk-table installation (slots, data exports, extra thunks), the
// synthetic addresses, the dispatcher (pops, missing bridges, bad slots, per-call lines, summaries,
// the watch), the ordinal tables and the start-up report.
#include "runtime/kernel/kernel_call.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/guest_alloc_test_util.h"
#include "runtime/core/kernel_imports.h"
#include "runtime/core/memory_layout.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/kernel_hooks.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/kernel_test_util.h"

namespace {

// The table sits well above guest 0 so that tests can plant words below it for the extra-thunk
// scan. Even a full table of 378 words ends at 0x205E8, clear of the word at 0x30000 that the
// watch tests use.
constexpr uint32_t kTable = 0x20000;
constexpr uint32_t kOrd = 0x80000000u;  // an import by ordinal

// What the test bridge saw on its last call.
struct Seen {
  // Bridges take no parameters and return nothing, so the test bridge leaves its observations in
  // this global record. SetUp clears it, and a test that checks several calls clears it again
  // before each one.
  int calls = 0;
  uint32_t esp = 0;
  uint32_t arg0 = 0;
  uint32_t ret = 0;
};
Seen g_seen;

// Reads the stack as a bridge finds it: the return address is already popped into g_kernel_ret, so
// g_esp points at the first argument. With no arguments passed, arg0 is just whatever word lies
// there. The value 0x600D in g_eax is what the tests look for as the call's result.
void test_bridge() {
  GuestContext& c = guest_ctx();
  ++g_seen.calls;
  g_seen.esp = c.g_esp;
  g_seen.arg0 = ld32(c.g_esp);
  g_seen.ret = c.g_kernel_ret;
  c.g_eax = 0x600D;
}

// Guest address that watch_writer_bridge increments. A test must set it before calling through
// that bridge, and to the same address as RECOMP_KERNEL_WATCH if the watch is to see the change.
uint32_t g_watched = 0;
void watch_writer_bridge() {
  st32(g_watched, ld32(g_watched) + 1);
  guest_ctx().g_eax = 0;
}

// Time in milliseconds reported by test_clock. Tests move it by hand, so the summary interval can
// be checked to the millisecond without waiting.
uint32_t g_now = 0;
uint32_t test_clock() { return g_now; }

// Cleared before and after each test, so that neither the environment of the person running the
// tests nor an earlier test can change what gets printed.
const char* const kEnv[] = {"RECOMP_KERNEL_LOG_BUDGET", "RECOMP_KERNEL_WATCH",
                            "RECOMP_KERNEL_WATCH_ALL",  "RECOMP_CMDLINE",
                            "XBOX_LOG_LEVEL",           "XBOX_KERNEL_LOG"};

// Gives each test a guest context, an empty thunk record and a silent per-call log. The usual
// order in a test is table(), install(), perhaps kernel_slot_bridge_set(), then calls:
// installation notes each slot's bridge, so a replacement set before it would not be the last
// word.
class KernelCallTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (const char* name : kEnv) kernel_test_setenv(name, nullptr);
    kernel_test_setenv("RECOMP_KERNEL_LOG_BUDGET", "0");  // quiet unless a test asks
    // The budget and the watch are read from the environment once and then kept, so the reset is
    // what lets a test's own settings take effect on its first kernel call.
    kernel_call_reset();
    kernel_data_reset();
    guest_alloc_configure(test_layout());
    g_seen = Seen{};
  }
  void TearDown() override {
    kernel_call_reset();
    for (const char* name : kEnv) kernel_test_setenv(name, nullptr);
    GuestTest::TearDown();
  }

  // Writes the table's words (and the zero terminator) and records it.
  void table(const std::vector<uint32_t>& words) {
    // The terminator is written but not counted: five words occupy kTable to kTable + 16, the zero
    // goes to kTable + 20, and the recorded count is 5.
    for (size_t i = 0; i < words.size(); ++i) st32(kTable + 4 * static_cast<uint32_t>(i), words[i]);
    st32(kTable + 4 * static_cast<uint32_t>(words.size()), 0);
    kernel_thunk_table_set(kTable, static_cast<uint32_t>(words.size()));
  }
  // Returns what the installation printed. GoogleTest allows one stderr capture at a time, so this
  // must not be called while a test is capturing; the same holds for call_slot_err.
  std::string install() {
    testing::internal::CaptureStderr();
    kernel_thunk_bridge_install();
    return testing::internal::GetCapturedStderr();
  }
  // Before install() this is the raw import word; afterwards it is a variable's address, a
  // synthetic address, or the unchanged word of an import by name.
  uint32_t slot_word(uint32_t s) { return ld32(kTable + 4 * s); }

  // An indirect call through the thunk slot s; returns the argument bytes the call popped.
  template <class... A>
  int call_slot(uint32_t s, A... args) {
    return icall_std(slot_word(s), args...);
  }
  template <class... A>
  std::string call_slot_err(uint32_t s, A... args) {
    // Drops the popped byte count. A test that needs both the count and the output captures stderr
    // itself and uses call_slot.
    testing::internal::CaptureStderr();
    call_slot(s, args...);
    return testing::internal::GetCapturedStderr();
  }
};

// The search resumes one character after each match, so overlapping matches would count too; the
// line prefixes searched for here cannot overlap themselves.
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// --- synthetic addresses ----------------------------------------------------------------------

TEST_F(KernelCallTest, SyntheticAddressEdges) {
  // One import is enough. Installation registers kernel_call_entry with the lookup, and the
  // accepted address range depends on the 378 possible slots, not on the size of this table.
  table({kOrd | 321});
  install();
  // The slot is the offset from 0xFE000000 divided by 4, rounded down: 0xFE0005E7 gives 0x5E7 / 4
  // = 377, the last slot. The next address, 0xFE0005E8, would be slot 378 and is refused.
  struct Case {
    uint32_t address;
    int slot;  // -1: not a kernel address
  } cases[] = {{0xFE000000, 0},   {0xFE000003, 0},   {0xFE000004, 1},
               {0xFE0005E4, 377}, {0xFE0005E7, 377}, {0xFE0005E8, -1},
               {0xFDFFFFFC, -1},  {0xFFFFFFFF, -1},  {0x00000000, -1}};
  for (const Case& k : cases) {
    // A marker no lookup produces. It shows that a refused address leaves g_kernel_slot untouched,
    // while an accepted one overwrites it.
    c.g_kernel_slot = -7;
    GuestFn fn = kernel_thunk_target(k.address);
    if (k.slot < 0) {
      EXPECT_EQ(fn, nullptr) << std::hex << k.address;
      EXPECT_EQ(c.g_kernel_slot, -7);
    } else {
      EXPECT_EQ(fn, &kernel_call_entry) << std::hex << k.address;
      EXPECT_EQ(c.g_kernel_slot, k.slot) << std::hex << k.address;
    }
  }
}

// --- installation -----------------------------------------------------------------------------

TEST_F(KernelCallTest, InstallRewritesOrdinalSlotsOnly) {
  // One word of each kind: a data export, a function with a bridge, an import by name (bit 31
  // clear), an ordinal in range without a bridge, and an ordinal above 378. The last two still get
  // synthetic addresses, so a call through them reaches the dispatcher and its warning.
  table({kOrd | 156, kOrd | 321, 0x00012345, kOrd | 370, kOrd | 500});
  std::string err = install();
  uint32_t k = kernel_data_base();
  EXPECT_EQ(slot_word(0), k + 0x20);  // KeTickCount: the variable itself
  EXPECT_EQ(slot_word(1), 0xFE000004u);
  EXPECT_EQ(slot_word(2), 0x00012345u);  // an import by name stays
  // The synthetic address follows the position in the table, not the number of functions seen so
  // far: slot 3 gives 4 * 3 = 0x0C although slots 0 and 2 received no synthetic address.
  EXPECT_EQ(slot_word(3), 0xFE00000Cu);
  EXPECT_EQ(slot_word(4), 0xFE000010u);
  EXPECT_EQ(slot_word(5), 0u);

  EXPECT_NE(err.find("  Kernel thunk bridge: resolving 5 entries at 0x00020000\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("  Kernel data exports: initialized at Xbox VA"), std::string::npos);
  EXPECT_NE(err.find("  [KERNEL] unbridged function thunk: ordinal 370 (slot 3, VA 0xFE00000C)\n"),
            std::string::npos);
  EXPECT_NE(err.find("  [KERNEL] unbridged function thunk: ordinal 500 (slot 4, VA 0xFE000010)\n"),
            std::string::npos);
  // The import by name is left out of the 4. The data export counts as bridged along with ordinal
  // 321; ordinals 370 and 500 are the two stubs.
  EXPECT_NE(err.find("  Kernel thunk bridge: 4/5 resolved (2 bridged, 2 stub)\n"),
            std::string::npos);
  EXPECT_NE(err.find("  Synthetic VA range: 0xFE000000-0xFE00000C\n"), std::string::npos);
  // The data export comes first: kernel_data_init ran before the slot pass.
  EXPECT_LT(err.find("Kernel data exports"), err.find("unbridged"));
}

// Each ordinal's slot, for stand-ins that call through the title's own slot: the first slot of
// the table (or, after it, of the extra thunks below it) that imports the ordinal.
TEST_F(KernelCallTest, InstallRecordsTheSlotOfEachImport) {
  // Ordinal 255 appears twice, so its first slot must win. Ordinal 16 is both in the table (slot
  // 5, kTable + 20) and below it at kTable - 8, so the table must win over the extra thunk.
  table({kOrd | 156, kOrd | 255, 0x00012345, kOrd | 255, kOrd | 500, kOrd | 16});
  st32(kTable - 4, kOrd | 1);
  st32(kTable - 8, kOrd | 16);
  EXPECT_EQ(kernel_import_slot(255), 0u) << "nothing before the installation";
  install();
  EXPECT_EQ(kernel_import_slot(156), kTable);  // a data import has its slot too
  EXPECT_EQ(kernel_import_slot(255), kTable + 4);
  EXPECT_EQ(kernel_import_slot(16), kTable + 20);
  EXPECT_EQ(kernel_import_slot(1), kTable - 4);
  // Ordinal 500 did get a synthetic address in the table, but it lies above 378 and so has no
  // recorded slot. Ordinal 2 was not imported at all. Both answer 0.
  EXPECT_EQ(kernel_import_slot(500), 0u);
  EXPECT_EQ(kernel_import_slot(2), 0u);
  // The slot now holds the synthetic address of its bridge.
  EXPECT_EQ(ld32(kernel_import_slot(255)), 0xFE000004u);

  // A second installation records its own table only.
  table({kOrd | 2});
  install();
  EXPECT_EQ(kernel_import_slot(2), kTable);
  EXPECT_EQ(kernel_import_slot(255), 0u);
  kernel_call_reset();
  EXPECT_EQ(kernel_import_slot(2), 0u);
}

// An import by name keeps its original word, so the call looks up 0x00012345 itself. That lookup
// fails before the dispatcher is reached, which is why the kernel call total stays 0.
TEST_F(KernelCallTest, CallThroughANameImportIsNoKernelCall) {
  table({0x00012345});
  install();
  testing::internal::CaptureStderr();
  call_slot(0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(kernel_call_total(), 0);
  EXPECT_NE(err.find("[ICALL] Failed to resolve VA 0x00012345"), std::string::npos) << err;
}

TEST_F(KernelCallTest, TableRecordEdges) {
  // Starting from 1 shows that the getter really writes zeros when nothing is recorded, rather
  // than leaving the variables alone.
  uint32_t a = 1, n = 1;
  kernel_thunk_table_set(0, 12);  // records nothing
  kernel_thunk_table_get(&a, &n);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(n, 0u);
  kernel_thunk_table_set(0x30000, 0);  // the address only
  // Either output pointer may be null; the getter then fills only the other one.
  kernel_thunk_table_get(&a, nullptr);
  kernel_thunk_table_get(nullptr, &n);
  EXPECT_EQ(a, 0x30000u);
  EXPECT_EQ(n, 0u);
  testing::internal::CaptureStderr();
  kernel_thunk_table_set(0x30000, 400);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  Kernel thunk bridge: XBE declares 400 thunk slots, clamping to 378\n");
  kernel_thunk_table_get(&a, &n);
  EXPECT_EQ(n, 378u);
}

// With no table recorded, address and count are both 0. The scan for extra thunks has to be
// skipped in that state, because 0 - 4 wraps to 0xFFFFFFFC.
TEST_F(KernelCallTest, InstallWithoutATableReadsNothingBelowGuestZero) {
  // Guest 0xFFFFFFC0.. is not committed: reading the words below a table at 0 would fault.
  std::string err = install();
  EXPECT_NE(err.find("  Kernel thunk bridge: resolving 0 entries at 0x00000000\n"),
            std::string::npos);
  EXPECT_NE(err.find("  Kernel thunk bridge: 0/0 resolved (0 bridged, 0 stub)\n"),
            std::string::npos);
  EXPECT_EQ(err.find("extra thunk"), std::string::npos);
}

TEST_F(KernelCallTest, ExtraThunkScanStopsAtGuestZero) {
  // A table at guest 8 has two words below it; the scan reads those and nothing further down.
  constexpr uint32_t kLow = 8;
  st32(kLow, kOrd | 321);
  st32(kLow + 4, 0);
  st32(4, kOrd | 16);
  // Bit 31 is clear, so this word is not an import and must come through the installation
  // unchanged.
  st32(0, 0x12345678);
  kernel_thunk_table_set(kLow, 1);
  std::string err = install();
  // The word i places below a table of n entries gets slot n + i. Here n = 1 and i = 1, so slot 2
  // and address 0xFE000008; slot 1, level with the terminator, is left unused.
  EXPECT_EQ(ld32(4), 0xFE000008u);  // slot 1 + 1
  EXPECT_EQ(ld32(0), 0x12345678u);
  EXPECT_NE(err.find("  [KERNEL] extra thunk at 0x00000004: ordinal 16 (slot 2)\n"),
            std::string::npos)
      << err;
}

// A word below the table counts as a thunk only if bit 31 is set and the rest is an ordinal from 1
// to 378. Words that fail this are stepped over, not taken as the end of the scan: the one at
// kTable - 24 is found behind four that are not thunks.
TEST_F(KernelCallTest, ExtraThunksBelowTheTable) {
  std::vector<uint32_t> words(112, kOrd | 321);
  table(words);
  st32(kTable - 4, 0x80000010);   // ordinal 16: a thunk word (no data-export test here)
  st32(kTable - 8, 0x80001234);   // bit 31 set, but no ordinal: the title's data
  st32(kTable - 12, 0xFFFFFFFF);  // likewise
  st32(kTable - 16, 0x80000000);  // ordinal 0: likewise
  st32(kTable - 20, 0x00000179);  // bit 31 clear
  st32(kTable - 24, 0x80000179);  // ordinal 377
  std::string err = install();
  // 112 table entries plus distance 1 give slot 113, and 4 * 113 = 0x1C4. Skipped words still use
  // up their slot numbers, so the thunk six words down gets 112 + 6 = 118, at offset 0x1D8, not
  // 114.
  EXPECT_EQ(ld32(kTable - 4), 0xFE0001C4u);  // slot 113
  EXPECT_EQ(ld32(kTable - 8), 0x80001234u);
  EXPECT_EQ(ld32(kTable - 12), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kTable - 16), 0x80000000u);
  EXPECT_EQ(ld32(kTable - 20), 0x00000179u);
  EXPECT_EQ(ld32(kTable - 24), 0xFE0001D8u);  // slot 118
  EXPECT_NE(err.find("  [KERNEL] extra thunk at 0x0001FFFC: ordinal 16 (slot 113)\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("  [KERNEL] extra thunk at 0x0001FFE8: ordinal 377 (slot 118)\n"),
            std::string::npos);
  EXPECT_EQ(count_of(err, "extra thunk"), 2);
  // The total counts the table's 112 ordinals and both extra thunks, while the figure after the
  // slash is the table size alone, so the first number can be the larger.
  EXPECT_NE(err.find("  Kernel thunk bridge: 114/112 resolved ("), std::string::npos) << err;

  // Slot 113 is a function slot of ordinal 16: no bridge, unknown size.
  c.g_eax = 0x1234;
  testing::internal::CaptureStderr();
  EXPECT_EQ(icall_std(0xFE0001C4), 0);
  std::string call = testing::internal::GetCapturedStderr();
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_NE(call.find("no bridge for ordinal 16 (slot 113)"), std::string::npos) << call;
  EXPECT_EQ(kernel_call_count(16), 1u);
}

// With 376 entries the first word below the table gets slot 377, the last one. The second would
// need slot 378, so it and the words further down keep their values although they are valid
// imports.
TEST_F(KernelCallTest, ExtraThunksNeverPassTheLastSlot) {
  std::vector<uint32_t> words(376, kOrd | 321);
  table(words);
  for (uint32_t i = 1; i <= 4; ++i) st32(kTable - 4 * i, kOrd | 5);
  std::string err = install();
  EXPECT_EQ(ld32(kTable - 4), 0xFE0005E4u);  // slot 377
  EXPECT_EQ(ld32(kTable - 8), kOrd | 5);     // slot 378 would be out of range
  EXPECT_EQ(count_of(err, "extra thunk"), 1);
}

// --- calls ------------------------------------------------------------------------------------

TEST_F(KernelCallTest, BridgeSeesArgumentsAndPopsItsOrdinalsBytes) {
  // Ordinals with 0, 8, 16, 40 argument bytes and one whose size is unknown.
  table({kOrd | 51, kOrd | 374, kOrd | 2, kOrd | 255, kOrd | 369});
  install();
  // Only the bridge is replaced. The argument size that installation noted for the ordinal stays
  // in force, so the pops below are those of the real ordinals.
  for (int s = 0; s < 5; ++s) kernel_slot_bridge_set(s, test_bridge);
  // The same ten arguments are pushed each time, so the popped bytes come from the ordinal's size
  // and not from what the caller pushed. Ordinal 369 has size -1 (unknown), which pops nothing
  // beyond the return address.
  struct Case {
    uint32_t slot;
    int popped;
  } cases[] = {{0, 0}, {1, 8}, {2, 16}, {3, 40}, {4, 0}};
  for (const Case& k : cases) {
    g_seen = Seen{};
    uint32_t esp = c.g_esp;
    int popped =
        call_slot(k.slot, 0xA0u, 0xA1u, 0xA2u, 0xA3u, 0xA4u, 0xA5u, 0xA6u, 0xA7u, 0xA8u, 0xA9u);
    EXPECT_EQ(popped, k.popped) << k.slot;
    EXPECT_EQ(g_seen.calls, 1);
    // Ten arguments of 4 bytes lower the stack by 40. The return address below them is already
    // gone when the bridge runs.
    EXPECT_EQ(g_seen.esp, esp - 40) << "g_esp points at the first argument";
    EXPECT_EQ(g_seen.arg0, 0xA0u);
    EXPECT_EQ(g_seen.ret, kTestReturn);
    EXPECT_EQ(c.g_eax, 0x600Du);
  }
  EXPECT_EQ(kernel_call_total(), 5);
}

// No replacement bridge is set here, so this covers the bridge that the installation itself noted
// for the slot. The answer must be nonzero and the same on both calls.
TEST_F(KernelCallTest, RealBridgeAnswersThroughTheTable) {
  table({kOrd | 321});
  install();
  c.g_eax = 0;
  EXPECT_EQ(call_slot(0), 0);
  uint32_t key = c.g_eax;
  EXPECT_NE(key, 0u);
  EXPECT_EQ(call_slot(0), 0);
  EXPECT_EQ(c.g_eax, key);
  EXPECT_EQ(kernel_call_count(321), 2u);
}

TEST_F(KernelCallTest, MissingBridgeWarnsOnceAndPopsTheReturnAddress) {
  table({kOrd | 370, kOrd | 2});
  install();
  // Separates the two conditions: ordinal 370 has neither a bridge nor a known size and prints
  // both warnings, while ordinal 2 lacks only its bridge, prints one line and still pops its 16
  // bytes.
  kernel_slot_bridge_set(1, nullptr);  // ordinal 2 without its bridge: the size is known (16)
  c.g_eax = 0xFFFF;
  uint32_t esp = c.g_esp;
  testing::internal::CaptureStderr();
  EXPECT_EQ(call_slot(0), 0);
  std::string first = testing::internal::GetCapturedStderr();
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(first,
            "  [KERNEL] WARNING: no bridge for ordinal 370 (slot 0), returning 0\n"
            "  [KERNEL]   ordinal 370 has no entry in stdcall_args_for_ordinal(). If it takes "
            "arguments, this call is corrupting the caller's stack -- add its argument size there "
            "before anything else.\n");
  // The second call prints nothing, but g_eax must still be cleared; the once-only rule covers the
  // message, not the result.
  c.g_eax = 0xFFFF;
  EXPECT_EQ(call_slot_err(0), "");  // warned once per slot
  EXPECT_EQ(c.g_eax, 0u);

  testing::internal::CaptureStderr();
  EXPECT_EQ(call_slot(1, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [KERNEL] WARNING: no bridge for ordinal 2 (slot 1), returning 0\n");
}

// Enters the dispatcher directly, without a lookup, so the test sets the slot and pushes the
// return address itself. A bad slot has no ordinal and thus no argument size: only those 4 bytes
// are popped, the result is 0 and the call is not counted.
TEST_F(KernelCallTest, BadSlotPopsOnlyTheReturnAddress) {
  for (int slot : {-1, 378, 100000}) {
    c.g_kernel_slot = slot;
    c.g_eax = 0x77;
    c.push(kTestReturn);
    uint32_t esp = c.g_esp;
    testing::internal::CaptureStderr();
    kernel_call_entry();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  [KERNEL] bad slot " + std::to_string(slot) + "\n");
    EXPECT_EQ(c.g_esp, esp + 4);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(kernel_call_total(), 0);
}

TEST_F(KernelCallTest, HooksRunAroundTheCall) {
  // The hooks and the bridge are plain function pointers, so their lambdas cannot capture locals.
  // Static variables carry the results out, and since they outlive the test body, order is cleared
  // first.
  static std::vector<std::string> order;
  static uint32_t lock_ordinal;
  order.clear();
  // kernel_hooks is global. The copy is put back before the expectations so that later tests do
  // not run with these lambdas.
  KernelHooks saved = kernel_hooks;
  kernel_hooks.irq_safe_point = [] { order.push_back("safe point"); };
  // Returning 1 reports the lock as taken, which makes the dispatcher run cpu_lock_at_kernel_call
  // once the bridge is done. With 0, as in the next test, that step is skipped.
  kernel_hooks.cpu_lock_after_kernel_call = [](int reason, uint32_t ordinal) {
    order.push_back("after " + std::to_string(reason));
    lock_ordinal = ordinal;
    return 1;
  };
  kernel_hooks.cpu_lock_at_kernel_call = [] { order.push_back("at"); };
  kernel_hooks.guest_thread_mark = [] { order.push_back("mark"); };
  kernel_hooks.cpu_lock_thread_start = [] { order.push_back("thread start"); };
  table({kOrd | 374});
  install();
  kernel_slot_bridge_set(0, [] { order.push_back("bridge"); });
  call_slot(0, 1u, 2u);
  kernel_hooks = saved;
  EXPECT_EQ(order, (std::vector<std::string>{"mark", "thread start", "after 0", "safe point",
                                             "bridge", "at"}));
  EXPECT_EQ(lock_ordinal, 374u);
}

TEST_F(KernelCallTest, LockHookNotTakenSkipsTheReturnStep) {
  static int at_calls = 0;
  KernelHooks saved = kernel_hooks;
  kernel_hooks.cpu_lock_after_kernel_call = [](int, uint32_t) { return 0; };
  kernel_hooks.cpu_lock_at_kernel_call = [] { ++at_calls; };
  table({kOrd | 321});
  install();
  call_slot(0);
  kernel_hooks = saved;
  EXPECT_EQ(at_calls, 0);
}

// --- diagnostics ------------------------------------------------------------------------------

TEST_F(KernelCallTest, LogBudgetParsing) {
  // The base follows the prefix: "0x10" is 16 and "010" is octal 8. Text that is no number gives
  // 0, not the default of 200, which applies only when the variable is unset; a value too large
  // for 32 bits stops at INT32_MAX.
  struct Case {
    const char* text;  // null: unset
    int32_t budget;
  } cases[] = {{nullptr, 200}, {"0", 0},   {"-5", 0},   {"0x10", 16},
               {"010", 8},     {"25", 25}, {"junk", 0}, {"99999999999", INT32_MAX}};
  for (const Case& k : cases) {
    kernel_call_reset();
    kernel_test_setenv("RECOMP_KERNEL_LOG_BUDGET", k.text);
    EXPECT_EQ(kernel_log_budget(), k.budget) << (k.text ? k.text : "unset");
    // Changing the variable after the first read must have no effect until kernel_call_reset.
    kernel_test_setenv("RECOMP_KERNEL_LOG_BUDGET", "7");
    EXPECT_EQ(kernel_log_budget(), k.budget) << "read once";
  }
}

TEST_F(KernelCallTest, PerCallLinesWhileWithinTheBudget) {
  struct Case {
    const char* budget;
    int lines;
  } cases[] = {{"0", 0}, {"-5", 0}, {"0x10", 16}};
  for (const Case& k : cases) {
    // The reset drops the cached budget, but also the table and the slots, so each case has to
    // record, install and set its bridge again.
    kernel_call_reset();
    kernel_test_setenv("RECOMP_KERNEL_LOG_BUDGET", k.budget);
    table({kOrd | 374});
    install();
    kernel_slot_bridge_set(0, test_bridge);
    testing::internal::CaptureStderr();
    // Twenty calls exceed the largest budget of 16, so the case shows both that lines are printed
    // and that they stop.
    for (int i = 0; i < 20; ++i) call_slot(0, 1u, 2u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(err, "  [KERNEL] #"), k.lines) << k.budget;
    EXPECT_EQ(count_of(err, "  [KERNEL] \xE2\x86\x92 returned 0x0000600D\n"), k.lines) << k.budget;
  }
}

TEST_F(KernelCallTest, PerCallLineFormat) {
  kernel_test_setenv("RECOMP_KERNEL_LOG_BUDGET", "1");
  table({kOrd | 321, kOrd | 374});
  install();
  kernel_slot_bridge_set(1, test_bridge);
  // The line logs g_esp as it is on entry, still at the return address: 8 bytes for two arguments
  // and 4 for the address below the current value. A bridge sees g_esp 4 higher.
  uint32_t esp = c.g_esp - 8 - 4;  // at the return address
  std::string err = call_slot_err(1, 5u, 6u);
  char expect[160];
  std::snprintf(expect, sizeof expect,
                "  [KERNEL] #1: ordinal 374 (slot 1) esp=0x%08X ret=0x00C0FFEE\n"
                "  [KERNEL] \xE2\x86\x92 returned 0x0000600D\n",
                esp);
  EXPECT_EQ(err, expect);
  EXPECT_EQ(call_slot_err(1, 5u, 6u), "");  // call 2 is past the budget
}

// A summary needs more than 200 calls in total and at least 2000 ms since the last summary time,
// which the first call sets. It lists the six most called ordinals, highest count first.
TEST_F(KernelCallTest, SummaryTimingAndOrdering) {
  kernel_call_clock_set(test_clock);
  // Seven ordinals without arguments.
  const uint32_t ords[] = {8, 5, 1, 35, 36, 51, 52};
  std::vector<uint32_t> words;
  for (uint32_t o : ords) words.push_back(kOrd | o);
  table(words);
  install();
  for (int s = 0; s < 7; ++s) kernel_slot_bridge_set(s, test_bridge);
  // Calls per slot: ordinals 8 and 5 tie; 52 is the seventh and is not listed.
  const int calls[] = {60, 60, 50, 40, 30, 10, 1};

  g_now = 1000;
  std::string err;
  testing::internal::CaptureStderr();
  call_slot(6);  // the first call sets the summary time
  g_now = 5000;  // long past 2 s, but the summary waits for the 201st call
  // One call of slot 6 has already been made, so its count is reduced by one. The running total is
  // 1 + 60 + 60 + 50 = 171 when slot 3 starts, so call 201 falls on slot 3, whose ordinal is 35.
  for (int s = 0; s < 7; ++s)
    for (int i = 0; i < calls[s] - (s == 6 ? 1 : 0); ++i) {
      // Swaps the capture once 199 calls are done, so that err holds the output of those calls
      // only. Call 200 goes into the second capture, where the check that the summary starts at
      // position 0 shows that it printed nothing either.
      if (kernel_call_total() == 199)
        err = testing::internal::GetCapturedStderr(), testing::internal::CaptureStderr();
      call_slot(static_cast<uint32_t>(s));
    }
  std::string rest = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "") << "no summary up to call 199";
  EXPECT_EQ(kernel_call_total(), 251);
  // The 201st call (slot 3, ordinal 35) prints the first summary; the later ones are within 2 s.
  char head[128];
  std::snprintf(head, sizeof head,
                "  [KERNEL] summary: 201 total calls, latest ordinal 35 (slot 3) esp=0x%08X\n",
                c.g_esp - 4);
  EXPECT_EQ(rest.find(head), 0u) << rest;
  // The first summary sets the summary time to 5000, and the clock stands still for the 50 calls
  // after it, so no second one may appear.
  EXPECT_EQ(count_of(rest, "summary:"), 1);

  // At 6999 it is still too early; at 7000 (2000 ms after the last summary) the next one prints.
  g_now = 6999;
  EXPECT_EQ(call_slot_err(0), "");
  g_now = 7000;
  std::string second = call_slot_err(0);
  EXPECT_EQ(second.substr(0, second.find('\n') + 1)
                .find("  [KERNEL] summary: 253 total calls, latest ordinal 8 (slot 0)"),
            0u)
      << second;
  // Slot 0 was called 60 times in the loop and once each at 6999 and 7000, giving 62. Ordinal 52,
  // with a single call, is seventh and drops off the list.
  EXPECT_EQ(second.substr(second.find('\n') + 1),
            "  [KERNEL]   ordinal   8 x62\n"
            "  [KERNEL]   ordinal   5 x60\n"
            "  [KERNEL]   ordinal   1 x50\n"
            "  [KERNEL]   ordinal  35 x40\n"
            "  [KERNEL]   ordinal  36 x30\n"
            "  [KERNEL]   ordinal  51 x10\n");
  // Puts back the host tick counter, so that later tests do not depend on g_now.
  kernel_call_clock_set(nullptr);
}

TEST_F(KernelCallTest, SummaryTiesGoToTheLowerOrdinal) {
  kernel_call_clock_set(test_clock);
  // The higher ordinal gets the lower slot, so an ordering by slot instead of by ordinal would
  // fail the tie check below.
  table({kOrd | 9, kOrd | 4});
  install();
  kernel_slot_bridge_set(0, test_bridge);
  kernel_slot_bridge_set(1, test_bridge);
  g_now = 100;
  // These 300 calls pass the 200-call limit while the clock stays at 100, so no summary appears
  // yet. The next one is due at 100 + 2000 = 2100, and the one after that at 4100.
  for (int i = 0; i < 150; ++i) {
    call_slot(0, 1u, 2u);
    call_slot(1, 3u);
  }
  g_now = 2100;
  std::string err = call_slot_err(1, 3u);  // call 301: ordinal 4 x151, ordinal 9 x150
  EXPECT_NE(err.find("  [KERNEL]   ordinal   4 x151\n  [KERNEL]   ordinal   9 x150\n"),
            std::string::npos)
      << err;
  g_now = 4100;
  err = call_slot_err(0, 1u, 2u);  // 151 each: the lower ordinal first
  EXPECT_NE(err.find("  [KERNEL]   ordinal   4 x151\n  [KERNEL]   ordinal   9 x151\n"),
            std::string::npos)
      << err;
  kernel_call_clock_set(nullptr);
}

TEST_F(KernelCallTest, WatchPrintsChangesOnly) {
  g_watched = 0x30000;
  // Must be set before the first kernel call, since the watch address is read once.
  kernel_test_setenv("RECOMP_KERNEL_WATCH", "0x30000");
  table({kOrd | 374, kOrd | 5});
  install();
  kernel_slot_bridge_set(0, watch_writer_bridge);
  kernel_slot_bridge_set(1, test_bridge);
  st32(g_watched, 0x41);
  EXPECT_EQ(call_slot_err(0, 0u, 0u),
            "  [KWATCH] ordinal 374 changed Xbox VA 0x00030000: 00000041 -> 00000042\n");
  // test_bridge does not write guest memory, so the word is equal before and after the call and no
  // line is printed.
  EXPECT_EQ(call_slot_err(1), "");  // the word did not change
}

TEST_F(KernelCallTest, WatchAllPrintsTheValueBeforeWhenItMoved) {
  g_watched = 0x30000;
  // 196608 is 0x30000: the address is accepted in decimal as well as in hexadecimal.
  kernel_test_setenv("RECOMP_KERNEL_WATCH", "196608");  // decimal
  kernel_test_setenv("RECOMP_KERNEL_WATCH_ALL", "1");
  table({kOrd | 5, kOrd | 374});
  install();
  kernel_slot_bridge_set(0, test_bridge);
  kernel_slot_bridge_set(1, watch_writer_bridge);
  st32(g_watched, 0xDEADBEEF);  // equals the initial "last printed" value: no line
  EXPECT_EQ(call_slot_err(0), "");
  st32(g_watched, 5);
  EXPECT_EQ(call_slot_err(0), "  [KWATCH] 0x00030000 = 00000005 before ordinal 5 (call #2)\n");
  EXPECT_EQ(call_slot_err(0), "");  // same value as last printed
  EXPECT_EQ(call_slot_err(1, 0u, 0u),
            "  [KWATCH] ordinal 374 changed Xbox VA 0x00030000: 00000005 -> 00000006\n");
  // The change line of call 4 does not update the last printed value, which is still 5 from call
  // 2. The word now holds 6, so the line before call 5 appears.
  EXPECT_EQ(call_slot_err(0), "  [KWATCH] 0x00030000 = 00000006 before ordinal 5 (call #5)\n");
}

// --- ordinal tables ---------------------------------------------------------------------------

TEST_F(KernelCallTest, ArgumentBytesPerOrdinal) {
  // 0 and -1 mean different things: 0 is a function known to take no arguments, -1 an ordinal
  // whose size is unknown, such as a data export, 367..373 or a number outside 1..378. The
  // dispatcher pops no argument bytes for either, but a missing bridge gets the extra stack
  // warning only for -1.
  struct Case {
    uint32_t ordinal;
    int bytes;
  } cases[] = {{0, -1},   {1, 0},    {2, 16},   {8, 0},    {16, -1},        {42, 0},   {51, 0},
               {58, 0},   {66, 40},  {86, 0},   {88, 0},   {96, 20},        {158, 32}, {160, 0},
               {161, 0},  {190, 36}, {196, 40}, {250, 0},  {255, 40},       {282, 16}, {321, 0},
               {322, -1}, {329, 12}, {361, 0},  {364, 0},  {366, 4},        {367, -1}, {373, -1},
               {374, 8},  {376, 0},  {378, 8},  {379, -1}, {0xFFFFFFFF, -1}};
  for (const auto& k : cases) EXPECT_EQ(stdcall_args_for_ordinal(k.ordinal), k.bytes) << k.ordinal;
  int unknown = 0;
  for (uint32_t o = 1; o <= 378; ++o) {
    int n = stdcall_args_for_ordinal(o);
    // Stack arguments are whole 32-bit words, so a known size is a multiple of 4; the largest here
    // is 40 bytes, ten arguments.
    EXPECT_TRUE(n == -1 || (n >= 0 && n <= 40 && n % 4 == 0)) << o;
    unknown += n < 0;
  }
  EXPECT_EQ(unknown, 30);  // 23 data exports and 367..373
}

TEST_F(KernelCallTest, BridgeTablesClaimEachOrdinalOnce) {
  // Left uninitialised on purpose, as kernel_bridge_map_build sets all entries to null before
  // filling them.
  KernelBridge map[kKernelOrdinalMax + 1];
  EXPECT_EQ(kernel_bridge_map_build(kernel_bridge_tables(), map), 0)
      << "an ordinal is listed twice, or outside 1..378, or without a bridge";
  // Compares the lookup with a freshly built map, and checks that no ordinal is both a function
  // and a data export. Such an overlap would leave it open whether its slot gets a synthetic
  // address or a variable's address.
  for (uint32_t o = 0; o <= kKernelOrdinalMax; ++o) {
    EXPECT_EQ(kernel_ordinal_bridge(o), map[o]) << o;
    if (map[o] == nullptr) continue;
    EXPECT_EQ(kernel_data_export_va(o), 0u) << "ordinal " << o << " is a data export";
    EXPECT_FALSE(o >= 367 && o <= 373) << o;
  }
  EXPECT_EQ(kernel_ordinal_bridge(0), nullptr);
  EXPECT_EQ(kernel_ordinal_bridge(379), nullptr);
  EXPECT_EQ(kernel_ordinal_bridge(321), &bridge_XboxEEPROMKey);
}

// Exists for its address, which differs from that of test_bridge and so shows which claim on an
// ordinal was kept.
void other_bridge() {}

TEST_F(KernelCallTest, DuplicateOrdinalIsDetected) {
  const KernelBridgeEntry first[] = {{5, test_bridge}, {9, test_bridge}};
  const KernelBridgeEntry second[] = {
      {9, other_bridge}, {0, other_bridge}, {379, other_bridge}, {12, nullptr}};
  const std::span<const KernelBridgeEntry> tables[] = {first, second};
  KernelBridge map[kKernelOrdinalMax + 1];
  // The four refusals are the second claim on 9, the ordinals 0 and 379 outside the range, and the
  // null bridge for 12. Ordinals 5 and 9 from the first table are accepted.
  EXPECT_EQ(kernel_bridge_map_build(tables, map), 4);
  EXPECT_EQ(map[9], &test_bridge);  // the first claim stays
  EXPECT_EQ(map[5], &test_bridge);
  EXPECT_EQ(map[12], nullptr);
}

// --- start-up report --------------------------------------------------------------------------

class KernelInitTest : public KernelCallTest {
 protected:
  void SetUp() override {
    // Has to come first: the base SetUp clears XBOX_KERNEL_LOG, so a path set before it would be
    // lost.
    KernelCallTest::SetUp();
    saved_threshold_ = kernel_log_threshold();
    kernel_log_threshold_set(kKernelLogInfo);
    kernel_test_setenv("XBOX_KERNEL_LOG", log_.path.string().c_str());
  }
  void TearDown() override {
    // run_init already closes the log through kernel_shutdown; this covers a test that does not
    // call it. The threshold is global and is put back as well.
    kernel_log_close();
    kernel_log_threshold_set(saved_threshold_);
    KernelCallTest::TearDown();
  }
  // The log's lines without their time stamps.
  std::vector<std::string> run_init() {
    // Shuts down before reading, because that closes the log and so completes the file. The first
    // 15 characters of a line, its time stamp, are cut off; a shorter line is kept whole.
    kernel_init();
    kernel_shutdown();
    std::vector<std::string> out;
    for (const std::string& line : kernel_test_lines(kernel_test_read_file(log_.path)))
      out.push_back(line.size() > 15 ? line.substr(15) : line);
    return out;
  }

  KernelTestTempFile log_{"kernel_init_test.log"};
  int saved_threshold_ = kKernelLogInfo;
};

TEST_F(KernelInitTest, ReportCountsWhatTheRuntimeAnswers) {
  // 321 has a bridge; 156 is a data export; 370 and 999 are answered by nothing.
  table({kOrd | 321, kOrd | 156, kOrd | 370, kOrd | 999});
  // The report runs on the raw import words, without an installation. Its denominator is the fixed
  // maximum of 378, not the four entries of this table, and each unresolved ordinal gets a line of
  // its own ahead of the totals.
  EXPECT_EQ(run_init(),
            (std::vector<std::string>{
                "INFO  [THUNK ] === Xbox Kernel Replacement Layer initializing ===",
                "INFO  [THUNK ] Kernel version: 1.0.5849.1 (emulated)",
                "ERROR [THUNK ] Unresolved kernel ordinal 370",
                "ERROR [THUNK ] Unresolved kernel ordinal 999",
                "INFO  [THUNK ] Thunk table: 2/378 resolved, 2 unresolved",
                "WARN  [THUNK ] WARNING: 2 kernel imports are unresolved - game may crash!",
                "INFO  [THUNK ] === Xbox Kernel Replacement Layer ready ===",
                "INFO  [THUNK ] === Xbox Kernel Replacement Layer shutting down ==="}));
}

TEST_F(KernelInitTest, ImplementedImportsNeverWarn) {
  // Data exports (22, 30, 31, 157 among them) and every ordinal with a bridge count as resolved.
  std::vector<uint32_t> words;
  // Collects the ordinals the runtime can answer, by a bridge or as a data export, so the expected
  // total follows the tables when ordinals are added.
  for (uint32_t o = 1; o <= kKernelOrdinalMax && words.size() < 378; ++o)
    if (kernel_ordinal_bridge(o) != nullptr || kernel_data_export_va(o) != 0)
      words.push_back(kOrd | o);
  table(words);
  std::vector<std::string> lines = run_init();
  ASSERT_GE(lines.size(), 3u);
  // The totals come third, right after the two banner lines, only because no ordinal is
  // unresolved; otherwise an error line would stand here.
  EXPECT_EQ(lines[2], "INFO  [THUNK ] Thunk table: " + std::to_string(words.size()) +
                          "/378 resolved, 0 unresolved");
  // Leaving out the first letter lets the search match the word with or without a capital.
  for (const std::string& l : lines) EXPECT_EQ(l.find("nresolved kernel"), std::string::npos) << l;
  for (const std::string& l : lines) EXPECT_EQ(l.find("game may crash"), std::string::npos) << l;
}

TEST_F(KernelInitTest, ReportWalkStopsAtAZeroWord) {
  // The recorded count is 3, yet the walk ends at the zero in slot 1. Ordinal 370 behind it is
  // therefore neither counted nor reported as unresolved.
  table({kOrd | 321, 0, kOrd | 370});
  std::vector<std::string> lines = run_init();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "INFO  [THUNK ] Thunk table: 1/378 resolved, 0 unresolved");
}

TEST_F(KernelInitTest, ReportWithoutATable) {
  std::vector<std::string> lines = run_init();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "INFO  [THUNK ] Thunk table: 0/378 resolved, 0 unresolved");
}

TEST_F(KernelInitTest, LayoutRegistrationPointHandsOverTheTable) {
  // The layout hooks are global, so the earlier pointer is kept and put back once the hand-over
  // has been tried.
  auto saved = layout_hooks().kernel_thunk_table_set;
  kernel_register_with_layout();
  ASSERT_NE(layout_hooks().kernel_thunk_table_set, nullptr);
  // Calls the hook the way the layout would. The values must arrive in the same record that
  // kernel_thunk_table_get reads.
  layout_hooks().kernel_thunk_table_set(0x40000, 3);
  layout_hooks().kernel_thunk_table_set = saved;
  uint32_t a = 0, n = 0;
  kernel_thunk_table_get(&a, &n);
  EXPECT_EQ(a, 0x40000u);
  EXPECT_EQ(n, 3u);
}

}  // namespace
