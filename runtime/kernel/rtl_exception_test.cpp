// Tests of the exception exports: raising reports and returns; unwinding walks the calling
// thread's handler chain (on the main guest stack or on a worker stack), calls each handler as
// guest code and stops at the target frame or at a broken chain.
#include <cfenv>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/guest_alloc.h"
#include "runtime/core/testing/guest_test.h"
#include "runtime/kernel/kernel_hooks.h"
#include "runtime/kernel/rtl_format.h"

namespace {

constexpr uint32_t kRecord = 0x100000;  // an exception record of the title
constexpr uint32_t kHandler1 = 0x150000;
constexpr uint32_t kHandler2 = 0x150100;
constexpr uint32_t kHandler3 = 0x150200;
constexpr uint32_t kNoHandler = 0x150999;  // nothing translated there
constexpr uint32_t kChainEnd = 0xFFFFFFFF;

// Fixture that builds handler chains by hand in guest memory and calls the bridges directly. A
// registration record here is two words, the next record and then the handler address, and the
// chain head is the word at c.g_fs_base.
class RtlExceptionTest : public GuestTest {
 protected:
  // Three registration records in ascending order above the ESP of the call.
  static constexpr uint32_t kRec1 = kStackTop - 0x300;
  static constexpr uint32_t kRec2 = kStackTop - 0x200;
  static constexpr uint32_t kRec3 = kStackTop - 0x100;
  static constexpr uint32_t kCallEsp = kStackTop - 0x1000;

  void SetUp() override {
    GuestTest::SetUp();
    // The call runs well below the three records, because the argument pushes, the 80-byte
    // temporary record and the handler arguments all grow downwards and would otherwise overwrite
    // the chain under test.
    c.g_esp = kCallEsp;
  }
  void TearDown() override {
    // These hooks are globals that outlive the test, so a lambda left installed would still be
    // called by the next test that unwinds.
    rtl_thread_hooks = RtlThreadHooks{};
    kernel_hooks.cpu_lock_enter_guest_call = nullptr;
    kernel_hooks.cpu_lock_leave_guest_call = nullptr;
    GuestTest::TearDown();
  }

  // Writes the chain in list order without sorting or checking it; the walk itself demands
  // ascending addresses. The last record links to kChainEnd, and an empty list puts kChainEnd
  // straight into the head.
  void put_chain(std::initializer_list<std::pair<uint32_t, uint32_t>> records) {
    std::vector<std::pair<uint32_t, uint32_t>> r(records);
    st32(c.g_fs_base, r.empty() ? kChainEnd : r.front().first);
    for (size_t k = 0; k < r.size(); ++k) {
      st32(r[k].first, k + 1 < r.size() ? r[k + 1].first : kChainEnd);
      st32(r[k].first + 4, r[k].second);
    }
  }

  // RtlUnwind (target frame, target address, record, return value); checks ESP and EAX.
  void unwind(uint32_t target, uint32_t record) {
    // Arguments go on last to first, so the target ends up at ESP as argument 0 and the record as
    // argument 2. 0x77 and 0x12345678 are fillers that the bridge does not read.
    c.push(0x77);
    c.push(record);
    c.push(0x12345678);
    c.push(target);
    // Taken after the pushes: the bridge must leave the four words in place, and the helper drops
    // them itself with the += 16 below.
    uint32_t esp = c.g_esp;
    c.g_eax = 0x5555;
    bridge_RtlUnwind();
    EXPECT_EQ(c.g_esp, esp);
    EXPECT_EQ(c.g_eax, 0x5555u) << "EAX is left as it was";
    c.g_esp += 16;
  }

  uint32_t head() { return ld32(c.g_fs_base); }
};

// Kept at namespace scope so that the captureless hook lambdas can reach them; the test resets
// both before it installs the hooks.
int s_enter_calls = 0;
std::vector<int> s_leave_args;

TEST_F(RtlExceptionTest, UnwindCallsTheHandlersAboveTheTargetFrame) {
  std::vector<uint32_t> heads_seen;
  // Reads the chain head while the handler is running, which is the only moment that shows whether
  // the record was unlinked before or after the call.
  auto note_head = [&heads_seen](GuestContext& g, const FakeCall&) {
    heads_seen.push_back(ld32(g.g_fs_base));
  };
  auto& h1 = fake(kHandler1, "h1").does(note_head);
  auto& h2 = fake(kHandler2, "h2").does(note_head);
  auto& h3 = fake(kHandler3, "h3");
  put_chain({{kRec1, kHandler1}, {kRec2, kHandler2}, {kRec3, kHandler3}});
  // The flags word starts at 1, so the 3 expected after the unwind is 1 | 2: the title's bit
  // survives beside the unwinding flag.
  put_words(kRecord, {0xC0000005, 1});
  s_enter_calls = 0;
  s_leave_args.clear();
  // Returns a different number each time, 1 and then 2, so the leave hook's log proves that each
  // call hands back the value its own enter returned.
  kernel_hooks.cpu_lock_enter_guest_call = [] { return ++s_enter_calls; };
  kernel_hooks.cpu_lock_leave_guest_call = [](int taken) { s_leave_args.push_back(taken); };

  unwind(kRec3, kRecord);

  EXPECT_EQ(call_log(), (std::vector<std::string>{"h1", "h2"}));
  ASSERT_EQ(h1.count(), 1u);
  ASSERT_EQ(h2.count(), 1u);
  EXPECT_EQ(h3.count(), 0u);
  EXPECT_EQ(h1.call(0).ret, 0u);
  EXPECT_EQ(h1.call(0).args[0], kRecord);
  EXPECT_EQ(h1.call(0).args[1], kRec1);
  EXPECT_EQ(h1.call(0).args[2], 0u);
  EXPECT_EQ(h1.call(0).args[3], 0u);
  EXPECT_EQ(h2.call(0).args[1], kRec2);
  EXPECT_EQ(heads_seen, (std::vector<uint32_t>{kRec2, kRec3})) << "unlinked before it runs";
  EXPECT_EQ(head(), kRec3);
  EXPECT_EQ(ld32(kRecord + 4), 3u) << "unwinding flag ORed into the title's flags";
  EXPECT_EQ(s_enter_calls, 2);
  EXPECT_EQ(s_leave_args, (std::vector<int>{1, 2})) << "each call bracketed by the CPU lock";
}

// The walk compares with the target before it touches a record, so it ends at once, and the final
// store writes back the head that was already there.
TEST_F(RtlExceptionTest, TargetAtTheHeadCallsNothing) {
  auto& h1 = fake(kHandler1, "h1");
  put_chain({{kRec1, kHandler1}, {kRec2, kHandler1}});
  put_words(kRecord, {0xC0000005, 0});
  unwind(kRec1, kRecord);
  EXPECT_EQ(h1.count(), 0u);
  EXPECT_EQ(head(), kRec1);
}

TEST_F(RtlExceptionTest, WithoutARecordHandlersSeeATemporaryUnwindRecord) {
  struct Seen {
    uint32_t code;
    uint32_t flags;
    uint32_t record;
    uint32_t esp;
  };
  std::vector<Seen> seen;
  auto& h = fake(kHandler1, "h").does([&seen](GuestContext& g, const FakeCall& call) {
    seen.push_back({ld32(call.args[0]), ld32(call.args[0] + 4), call.args[0], g.g_esp});
  });
  // Target 0 is an exit unwind: flags 2 | 4 = 6 and all three records run. Target kRec3 gives
  // flags 2 and stops after two.
  for (uint32_t target : {0u, kRec3}) {
    seen.clear();
    h.clear();
    put_chain({{kRec1, kHandler1}, {kRec2, kHandler1}, {kRec3, kHandler1}});
    // The bridge takes 80 bytes below this ESP for its record, and each call then pushes five
    // words, which is why handlers see ESP 20 below the record.
    uint32_t esp_before_call = c.g_esp - 16;  // after the four argument words
    unwind(target, 0);
    const uint32_t flags = target == 0 ? 6u : 2u;
    ASSERT_EQ(seen.size(), target == 0 ? 3u : 2u);
    for (const Seen& s : seen) {
      EXPECT_EQ(s.code, 0xC0000027u);
      EXPECT_EQ(s.flags, flags);
      EXPECT_EQ(s.record, esp_before_call - 80) << "on the guest stack below the arguments";
      EXPECT_EQ(s.esp, s.record - 20) << "four arguments and a return address below it";
    }
    // With no target the bridge skips its final store, so the head keeps the last record's link,
    // kChainEnd.
    EXPECT_EQ(head(), target == 0 ? kChainEnd : kRec3);
  }
}

// A handler that resolves to nothing does not end the walk: the head has already moved to the next
// record by then, so only the call is left out.
TEST_F(RtlExceptionTest, UnresolvedHandlersAreSkipped) {
  auto& h = fake(kHandler1, "h");
  put_chain({{kRec1, kNoHandler}, {kRec2, 0}, {kRec3, kHandler1}});
  put_words(kRecord, {0xC0000005, 0});
  unwind(0, kRecord);
  ASSERT_EQ(h.count(), 1u);
  EXPECT_EQ(h.call(0).args[1], kRec3);
  EXPECT_EQ(head(), kChainEnd);
}

// The handler has no fixed guest address, so the chain holds the one that unplaced_guest_address
// returns and the walk has to resolve it like any other. The second record resolves to nothing and
// adds no call.
TEST_F(RtlExceptionTest, UnplacedHandlersRunByTheirSyntheticAddresses) {
  auto& h = fake_unplaced("RtlException_TestUnplacedHandler");
  const uint32_t handler = unplaced_guest_address("RtlException_TestUnplacedHandler");
  ASSERT_NE(handler, 0u);
  put_chain({{kRec1, handler}, {kRec2, kNoHandler}});
  put_words(kRecord, {0xC0000005, 0});
  unwind(0, kRecord);
  ASSERT_EQ(h.count(), 1u);
  EXPECT_EQ(h.call(0).args[0], kRecord);
  EXPECT_EQ(h.call(0).args[1], kRec1);
}

TEST_F(RtlExceptionTest, UnwindStopsAtABrokenChain) {
  struct BrokenCase {
    const char* name;
    uint32_t second;  // the record that follows kRec2
  };
  // Each value trips one of the checks made before a record is read: the range test for the first
  // three, the low two bits for kRec3 + 2, the ascending rule for kRec2 - 0x40, and the zero test.
  const BrokenCase cases[] = {
      {"outside the stack", 0x00200000},      {"above the stack's top - 16", kStackTop},
      {"below the stack", kStackBase - 0x10}, {"misaligned", kRec3 + 2},
      {"not ascending", kRec2 - 0x40},        {"zero", 0},
  };
  auto& h = fake(kHandler1, "h");
  put_words(kRecord, {0xC0000005, 0});
  for (const BrokenCase& bc : cases) {
    h.clear();
    put_chain({{kRec2, kHandler1}});
    st32(kRec2, bc.second);
    // Where the bad link still points into the stack, a complete record is planted there, so a
    // walk that failed to stop would run the handler a second time and the count would be 2.
    if (bc.second >= kStackBase && bc.second < kStackTop && bc.second != 0) {
      put_words(bc.second, {kChainEnd, kHandler1});
    }
    unwind(0, kRecord);
    EXPECT_EQ(h.count(), 1u) << bc.name;
    // The link is stored as the new head before it is checked, so the bad value itself stays
    // behind as the head.
    EXPECT_EQ(head(), bc.second) << bc.name;
  }
}

TEST_F(RtlExceptionTest, UnwindWalksAtMost64Records) {
  auto& h = fake(kHandler1, "h");
  // 70 records of 16 bytes take 0x460 bytes, so from top - 0x800 they fit inside the stack and
  // above the ESP of the call. Only the limit of 64 can end the walk early.
  const uint32_t first = kStackTop - 0x800;
  st32(c.g_fs_base, first);
  for (uint32_t k = 0; k < 70; ++k) put_words(first + 16 * k, {first + 16 * (k + 1), kHandler1});
  st32(first + 16 * 69, kChainEnd);
  put_words(kRecord, {0xC0000005, 0});
  unwind(0, kRecord);
  EXPECT_EQ(h.count(), 64u);
  // Records 0 to 63 are unlinked, which leaves the head on record 64, the first one not visited.
  EXPECT_EQ(head(), first + 16 * 64);
}

// The calling thread's worker stack, as the guest thread subsystem reports it.
thread_local uint32_t t_worker_top = 0;

TEST_F(RtlExceptionTest, UnwindWalksRecordsOnAWorkerStack) {
  guest_alloc_configure(
      GuestAllocLayout{kStackBase + kStackSize, kRamSize, kThreadBlock, 0, 0, 0x10000, 0x300000});
  testing::internal::CaptureStderr();
  const uint32_t top = worker_stack_alloc();
  testing::internal::GetCapturedStderr();
  ASSERT_NE(top, 0u);
  // The answer differs by thread: the worker sets its own copy to top, while the test's thread
  // keeps 0 and so falls back to the range of the main stack.
  rtl_thread_hooks.worker_stack_top = [] { return t_worker_top; };

  auto& h1 = fake(kHandler1, "h1");
  auto& h2 = fake(kHandler2, "h2");
  const uint32_t block = kThreadBlock + 0x100;  // the worker's own thread block
  const uint32_t w1 = top - 0x200;
  const uint32_t w2 = top - 0x100;
  // Mirrors the lower bound the bridge computes: the initial ESP lies 16 bytes below the end of
  // the block, so this is the block's first word.
  const uint32_t stack_bottom = top - (kWorkerStackSize - 16);
  put_words(kRecord, {0xC0000005, 0});

  // Runs one unwind on a fresh thread with its own chain head at block. Joining before returning
  // lets the checks read the counts and the head without a race.
  auto run_worker = [&](uint32_t chain_head) {
    std::thread worker([&] {
      t_worker_top = top;
      GuestContext& w = guest_ctx();
      w = GuestContext{};
      w.g_fs_base = block;
      w.g_esp = top - 0x1000;
      st32(block, chain_head);
      w.push(0);
      w.push(kRecord);
      w.push(0);
      w.push(0);  // no target frame
      bridge_RtlUnwind();
    });
    worker.join();
  };

  // Both records lie on the worker's stack: both handlers run and the chain ends empty.
  put_words(w1, {w2, kHandler1});
  put_words(w2, {kChainEnd, kHandler2});
  run_worker(w1);
  EXPECT_EQ(h1.count(), 1u);
  EXPECT_EQ(h2.count(), 1u);
  EXPECT_EQ(ld32(block), kChainEnd);

  // The lowest word of the worker stack is inside; its top (the initial ESP) is not.
  h1.clear();
  h2.clear();
  // The next link is top itself, where a valid record is planted. The upper bound is exclusive, so
  // h2 must not run and top stays behind as the head.
  put_words(stack_bottom, {top, kHandler1});
  put_words(top, {kChainEnd, kHandler2});
  run_worker(stack_bottom);
  EXPECT_EQ(h1.count(), 1u);
  EXPECT_EQ(h2.count(), 0u);
  EXPECT_EQ(ld32(block), top);

  // The main thread does not own the worker stack: its records there are foreign.
  h1.clear();
  put_chain({{w1, kHandler1}});
  unwind(0, kRecord);
  EXPECT_EQ(h1.count(), 0u);
  EXPECT_EQ(head(), w1);
  testing::internal::CaptureStderr();
  worker_stack_free(top);
  testing::internal::GetCapturedStderr();
}

TEST_F(RtlExceptionTest, RaiseExceptionReportsTheFirstTenAndReturns) {
  put_words(kRecord, {0xE06D7363, 0});
  // The raise counter runs for the whole process and has no reset, so the expectations count from
  // whatever earlier tests left in it.
  const int32_t before = rtl_raise_count();
  testing::internal::CaptureStderr();
  for (int k = 0; k < 12; ++k) {
    c.push(kRecord);
    uint32_t esp = c.g_esp;
    c.g_eax = 0x99;
    bridge_RtlRaiseException();
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(c.g_esp, esp);
    c.g_esp += 4;
  }
  // A null record is the thirteenth raise: the bridge takes its code as 0 instead of loading from
  // address 0, and still counts it.
  c.push(0);
  bridge_RtlRaiseException();
  c.g_esp += 4;
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rtl_raise_count(), before + 13);
  std::string expected;
  // Only raises numbered up to 10 print. With before = 0, calls 1 to 10 give a line each and 11 to
  // 13 are merely counted; with before = 2, the lines run from 3 to 10.
  for (int n = before + 1; n <= before + 13 && n <= 10; ++n) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "  [KERNEL] RtlRaiseException: record=0x%08X code=0x%08X (#%d)\n",
                  n == before + 13 ? 0u : kRecord, n == before + 13 ? 0u : 0xE06D7363u, n);
    expected += line;
  }
  EXPECT_EQ(err, expected);
}

TEST_F(RtlExceptionTest, FloatingPointCodesClearTheHostFlags) {
  // Codes on both edges of the inclusive range 0xC0000090 to 0xC0000096, one inside it, and the
  // nearest neighbour outside on each side.
  struct {
    uint32_t code;
    bool clears;
  } cases[] = {{0xC000008F, false},
               {0xC0000090, true},
               {0xC0000093, true},
               {0xC0000096, true},
               {0xC0000097, false}};
  for (const auto& fc : cases) {
    put_words(kRecord, {fc.code, 0});
    // Raised afresh for each case, since a clearing case before it would leave nothing to observe.
    std::feraiseexcept(FE_DIVBYZERO);
    ASSERT_NE(std::fetestexcept(FE_DIVBYZERO), 0);
    c.push(kRecord);
    testing::internal::CaptureStderr();
    bridge_RtlRaiseException();
    testing::internal::GetCapturedStderr();
    c.g_esp += 4;
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO) == 0, fc.clears) << std::hex << fc.code;
  }
  // The last case leaves the flag set on the host thread, so it is cleared here before other tests
  // run.
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST_F(RtlExceptionTest, RaiseStatusAndTheExRaisesReturnZero) {
  c.push(0xC0000017);
  uint32_t esp = c.g_esp;
  testing::internal::CaptureStderr();
  c.g_eax = 1;
  bridge_RtlRaiseStatus();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [KERNEL] RtlRaiseStatus: 0xC0000017 (swallowed)\n");
  EXPECT_EQ(c.g_eax, 0u);
  // Neither of these two reads an argument or prints. EAX is set to 1 before each, so the 0 must
  // come from the bridge, and ESP must still point at the pushed status.
  for (KernelBridge b : {&bridge_ExRaiseException, &bridge_ExRaiseStatus}) {
    c.g_eax = 1;
    b();
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(c.g_esp, esp);
  }
  c.g_esp += 4;
}

}  // namespace
