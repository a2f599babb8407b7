#include "runtime/kernel/threads/irq.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/threads/interrupts_test_fixture.h"

namespace {

// What the test routines saw.
struct Seen {
  int calls = 0;
  uint8_t irql = 0xFF;
  uint32_t esp = 0, eax = 0, ebx = 0, ecx = 0, esi = 0, arg0 = 0, arg1 = 0;
  int in_gate = -1;
};
Seen g_seen;

// A stdcall guest routine of two arguments (an interrupt routine: object, context) that claims.
void isr_claims() {
  GuestContext& c = guest_ctx();
  g_seen.calls++;
  g_seen.irql = irql_current();
  g_seen.esp = c.g_esp;
  g_seen.arg0 = c.arg(0);
  g_seen.arg1 = c.arg(1);
  g_seen.in_gate = gate_depth();
  c.g_ebx = c.g_esi = 0x5A5A5A5A;  // trashes callee registers: the runner must restore them
  c.g_eax = 1;
  c.ret(8);
}

// A runner of an interrupt source (what the vblank registers): notes what it sees.
void runner_notes() {
  GuestContext& c = guest_ctx();
  g_seen.calls++;
  g_seen.irql = irql_current();
  g_seen.esp = c.g_esp;
  g_seen.eax = c.g_eax;
  g_seen.ecx = c.g_ecx;
  c.g_eax = c.g_ebx = c.g_ecx = 0x77777777;
  c.push(1);  // leaves the stack moved
}

// A DPC routine (dpc, context, argument 1, argument 2).
std::atomic<int> g_dpc_runs{0};
void dpc_counts() {
  GuestContext& c = guest_ctx();
  g_dpc_runs++;
  g_seen.irql = irql_current();
  c.ret(16);
}

// KeSynchronizeExecution routine: one argument, answers it plus 1.
void sync_routine() {
  GuestContext& c = guest_ctx();
  g_seen.calls++;
  g_seen.in_gate = gate_depth();
  c.g_eax = c.arg(0) + 1;
  c.g_ecx = c.g_edx = 0x12121212;
  c.ret(4);
}

class IrqTest : public InterruptsTest {
 protected:
  void SetUp() override {
    InterruptsTest::SetUp();
    g_seen = Seen{};
    g_dpc_runs = 0;
  }
  void gate_on() { test_setenv("RECOMP_DISPATCH_GATE", "1"); }
  // Posts from another host thread (a source thread) and gives its answer; an answer of 1 leaves
  // the gate to that thread, which then leaves it as a source does.
  static int post_from_other_thread(int source) {
    int answer = -1;
    std::thread poster([&] {
      answer = irq_post(source);
      if (answer == 1) gate_leave_after_guest_call();
    });
    poster.join();
    return answer;
  }
};

TEST_F(IrqTest, BridgeTable) {
  static const KernelTableRow rows[] = {
      {38, bridge_HalClearSoftwareInterrupt, 4},
      {39, bridge_HalDisableSystemInterrupt, 8},
      {43, bridge_HalEnableSystemInterrupt, 8},
      {44, bridge_HalGetInterruptVector, 8},
      {48, bridge_HalRequestSoftwareInterrupt, 4},
      {98, bridge_KeConnectInterrupt, 4},
      {100, bridge_KeDisconnectInterrupt, 4},
      {103, bridge_KeGetCurrentIrql, 0},
      {109, bridge_KeInitializeInterrupt, 28},
      {129, bridge_KeRaiseIrqlToDpcLevel, 0},
      {130, bridge_KeRaiseIrqlToSynchLevel, 0},
      {153, bridge_KeSynchronizeExecution, 12},
      {160, bridge_KfRaiseIrql, 0},
      {161, bridge_KfLowerIrql, 0},
      {162, bridge_KiBugCheckData, 0},
      {163, bridge_KiUnlockDispatcherDatabase, 4},
  };
  expect_bridge_table(kernel_bridges_irq(), rows);
}

TEST_F(IrqTest, GateOffEveryPostRunsOnThePoster) {
  for (int source = 0; source < kIrqSourceCount; ++source) {
    EXPECT_EQ(irq_post(source), 2);
    EXPECT_EQ(post_from_other_thread(source), 2);
  }
  EXPECT_EQ(irq_pending_mask(), 0u);
  EXPECT_EQ(gate_depth(), 0);
}

TEST_F(IrqTest, GateOnWithoutHolderThePosterTakesTheGate) {
  gate_on();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(irq_post(kIrqVblank), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("  [IRQ] one-CPU DISPATCH gate on (RECOMP_DISPATCH_GATE), DPCs on raise on\n"),
            std::string::npos);
  EXPECT_EQ(gate_depth(), 1);
  EXPECT_NE(gate_holder(), 0u);
  gate_leave_after_guest_call();
  EXPECT_EQ(gate_depth(), 0);
  EXPECT_EQ(gate_holder(), 0u);
}

// A thread that raised IRQL to 2 holds the gate; a post from a source thread waits until the
// holder's lowering, where the source's runner runs on an interrupt stack at IRQL 16 with the
// holder's registers kept around it.
TEST_F(IrqTest, PendingInterruptRunsWhenTheHolderLowers) {
  gate_on();
  irq_set_source_runner(kIrqVblank, runner_notes);
  c.g_ecx = 2;
  EXPECT_EQ(run(bridge_KfRaiseIrql, {}), 0u);
  EXPECT_EQ(gate_depth(), 1);
  EXPECT_EQ(post_from_other_thread(kIrqVblank), 0);
  EXPECT_EQ(irq_pending_mask(), 1u);
  EXPECT_EQ(g_seen.calls, 0);

  c.g_eax = 0x11111111;
  c.g_ebx = 0x22222222;
  c.g_ecx = 0;  // KfLowerIrql(0)
  const uint32_t esp = c.g_esp;
  bridge_KfLowerIrql();
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.irql, kIrqlIsr);
  EXPECT_EQ(g_seen.esp, irq_stack_slot_esp(0));
  EXPECT_EQ(g_seen.eax, 0u);
  EXPECT_EQ(g_seen.ecx, 0u);
  EXPECT_EQ(c.g_ebx, 0x22222222u);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(irql_current(), 0);
  EXPECT_EQ(gate_depth(), 0);
  EXPECT_EQ(irq_pending_mask(), 0u);
  EXPECT_EQ(irq_source_stats(kIrqVblank).run_on_holder, 1);
  // The slot went back: the next run can take it again.
  const int slot = irq_stack_slot_acquire();
  EXPECT_EQ(slot, 0);
  irq_stack_slot_release(slot);
}

TEST_F(IrqTest, PendingInterruptRunsAtAKernelCallSafePoint) {
  gate_on();
  irq_set_source_runner(kIrqApu, runner_notes);
  irql_set_raise(2);
  EXPECT_EQ(post_from_other_thread(kIrqApu), 0);
  irq_safe_point();
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(irq_pending_mask(), 0u);
  irql_set_lower(0);
}

// A pending source that registered no runner is dropped at the holder's safe point (nothing
// could ever run it), and the sources after it in the same round still run.
TEST_F(IrqTest, PendingSourceWithoutRunnerIsDropped) {
  gate_on();
  irq_set_source_runner(kIrqApu, runner_notes);
  irql_set_raise(2);
  EXPECT_EQ(post_from_other_thread(kIrqVblank), 0);
  EXPECT_EQ(post_from_other_thread(kIrqApu), 0);
  EXPECT_EQ(irq_pending_mask(), 3u);
  irq_safe_point();
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(irq_pending_mask(), 0u);
  EXPECT_EQ(irq_source_stats(kIrqVblank).run_on_holder, 0);
  EXPECT_EQ(irq_source_stats(kIrqApu).run_on_holder, 1);
  ::testing::internal::CaptureStderr();
  irq_stats_report();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(", wait logs 0, refused 0\n"), std::string::npos) << err;
  irql_set_lower(0);
}

// With every interrupt stack taken the holder cannot run the interrupt: it stays pending (with the
// sources after it), the run counts as refused, the line comes once, and the next safe point with
// a free stack runs it.
TEST_F(IrqTest, NoFreeInterruptStackKeepsItPending) {
  gate_on();
  irq_set_source_runner(kIrqVblank, runner_notes);
  irq_set_source_runner(kIrqUsb, runner_notes);
  irql_set_raise(2);
  EXPECT_EQ(post_from_other_thread(kIrqVblank), 0);
  EXPECT_EQ(post_from_other_thread(kIrqUsb), 0);
  std::vector<int> taken;
  for (int slot; (slot = irq_stack_slot_acquire()) >= 0;) taken.push_back(slot);
  ::testing::internal::CaptureStderr();
  irq_safe_point();
  irq_safe_point();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "  [IRQ] no worker stack for the vblank interrupt on the holder; it stays pending\n");
  EXPECT_EQ(g_seen.calls, 0);
  EXPECT_EQ(irq_pending_mask(), 5u);
  irq_stack_slot_release(taken.back());
  irq_safe_point();
  EXPECT_EQ(g_seen.calls, 2);
  EXPECT_EQ(irq_pending_mask(), 0u);
  ::testing::internal::CaptureStderr();
  irq_stats_report();
  const std::string stats = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(stats.find(", refused 2\n"), std::string::npos) << stats;
  taken.pop_back();
  for (int slot : taken) irq_stack_slot_release(slot);
  irql_set_lower(0);
}

TEST_F(IrqTest, LoweringFromIsrLevelToDispatchRunsPendingInterrupts) {
  gate_on();
  irq_set_source_runner(kIrqUsb, runner_notes);
  irql_set_raise(2);
  irql_set_raise(16);
  EXPECT_EQ(post_from_other_thread(kIrqUsb), 0);
  irq_safe_point();  // refused at IRQL 16
  EXPECT_EQ(g_seen.calls, 0);
  c.g_ecx = 2;
  run(bridge_KfLowerIrql, {});
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(irql_current(), 2);
  irql_set_lower(0);
  EXPECT_EQ(gate_depth(), 0);
}

TEST_F(IrqTest, SafePointsOffPostsRunBesideTheHolder) {
  gate_on();
  test_setenv("RECOMP_IRQ_SAFE_POINTS", "0");
  irql_set_raise(2);
  EXPECT_EQ(post_from_other_thread(kIrqVblank), 2);
  EXPECT_EQ(irq_pending_mask(), 0u);
  irql_set_lower(0);
}

// A service routine that runs beside the gate holder is counted, for the statistics, and told;
// without a holder it runs beside nobody and is neither.
TEST_F(IrqTest, AnUngatedRunBesideTheHolderIsCountedAndTold) {
  gate_on();
  std::thread([] { irq_note_ungated(kIrqVblank); }).join();
  EXPECT_EQ(irq_source_stats(kIrqVblank).ungated, 0) << "no holder";
  irql_set_raise(2);  // this thread holds the gate
  ::testing::internal::CaptureStderr();
  std::thread([] { irq_note_ungated(kIrqVblank); }).join();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(irq_source_stats(kIrqVblank).ungated, 1);
  EXPECT_NE(err.find("  [IRQ] vblank ISR runs ungated beside gate holder tid "), std::string::npos)
      << err;
  irql_set_lower(0);
}

// With forced delivery a re-posted interrupt runs beside the gate holder once it has waited the
// whole hold-off (on a fake clock: 100 ms less a nanosecond is not enough, 100 ms is), and the
// wait report comes with the hold-off, not before.
TEST_F(IrqTest, ForcedRePostAfterTheHoldOff) {
  gate_on();
  test_setenv("RECOMP_IRQ_SAFE_FORCE", "1");
  test_setenv("RECOMP_IRQ_SAFE_MS", "100");
  const uint64_t t0 = 5000 * 1000000ull;
  use_fake_clock(t0);
  irql_set_raise(2);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(post_from_other_thread(kIrqVblank), 0);
  set_fake_clock(t0 + 100 * 1000000ull - 1);
  EXPECT_EQ(post_from_other_thread(kIrqVblank), 0);
  const std::string early = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(early.find("[IRQ] wait:"), std::string::npos) << early;
  EXPECT_EQ(irq_source_stats(kIrqVblank).forced, 0);
  EXPECT_EQ(irq_pending_mask(), 1u);
  ::testing::internal::CaptureStderr();
  set_fake_clock(t0 + 100 * 1000000ull);
  EXPECT_EQ(post_from_other_thread(kIrqVblank), 2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("  [IRQ] wait: vblank pending 100 ms; "), std::string::npos) << err;
  EXPECT_NE(err.find("; RECOMP_IRQ_SAFE_FORCE delivers it\n"), std::string::npos) << err;
  EXPECT_EQ(irq_source_stats(kIrqVblank).forced, 1);
  EXPECT_EQ(irq_pending_mask(), 0u);
  irql_set_lower(0);
}

TEST_F(IrqTest, KeGetCurrentIrqlAnswersTheThreadsLevel) {
  guest_thread_mark();
  EXPECT_EQ(run(bridge_KeGetCurrentIrql, {}), 0u);
  EXPECT_EQ(run(bridge_KeRaiseIrqlToDpcLevel, {}), 0u);
  EXPECT_EQ(run(bridge_KeGetCurrentIrql, {}), 2u);
  EXPECT_EQ(ld8(kThreadBlock + kTibIrql), 2);  // mirrored into the thread block on a guest thread
  c.g_ecx = 5;
  EXPECT_EQ(run(bridge_KfRaiseIrql, {}), 2u);
  EXPECT_EQ(run(bridge_KeGetCurrentIrql, {}), 5u);
  // Another thread has its own level.
  uint32_t other = 0xFF;
  std::thread([&] {
    bridge_KeGetCurrentIrql();
    other = guest_ctx().g_eax;
  }).join();
  EXPECT_EQ(other, 0u);
  c.g_ecx = 0;
  run(bridge_KfLowerIrql, {});
  EXPECT_EQ(run(bridge_KeGetCurrentIrql, {}), 0u);
}

TEST_F(IrqTest, RaiseToDispatchRunsQueuedDpcsBeforeItReturns) {
  gate_on();
  guest_thread_mark();
  map(kRoutine + 0x40, dpc_counts);
  timer_thread_autostart_set(false);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t dpc = kObj + 0x40 * i;
    run(bridge_KeInitializeDpc, {dpc, kRoutine + 0x40, i});
    EXPECT_EQ(run(bridge_KeInsertQueueDpc, {dpc, 0, 0}), 1u);
  }
  c.g_ebx = 0xABCD;
  c.g_ecx = 2;
  EXPECT_EQ(run(bridge_KfRaiseIrql, {}), 0u);
  EXPECT_EQ(g_dpc_runs.load(), 3);
  EXPECT_EQ(g_seen.irql, 2);
  EXPECT_FALSE(dpc_ring_pending());
  EXPECT_EQ(c.g_ebx, 0xABCDu);
  c.g_ecx = 0;
  run(bridge_KfLowerIrql, {});
}

TEST_F(IrqTest, InterruptRoutineGetsObjectAndContextAtIsrLevel) {
  map(kRoutine, isr_claims);
  const uint32_t object = connect(3, kRoutine, 0xC0DE, kObj);
  EXPECT_EQ(interrupt_object_for_vector(3), object);
  const uint32_t esp = c.g_esp;
  EXPECT_EQ(interrupt_call_isr(3), 1);
  EXPECT_EQ(g_seen.arg0, object);
  EXPECT_EQ(g_seen.arg1, 0xC0DEu);
  EXPECT_EQ(g_seen.irql, kIrqlIsr);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(irql_current(), 0);
  EXPECT_EQ(interrupt_call_isr(4), -1);
  EXPECT_EQ(interrupt_call_isr(40), -1);
}

// The title may hand KeInitializeInterrupt an unplaced function's synthetic address (the graphics
// stand-in's vertical-blank routine): the interrupt runs it as it runs a placed routine.
TEST_F(IrqTest, UnplacedInterruptRoutineRunsByItsSyntheticAddress) {
  // Vector 3 is the vertical blank's: connecting it would start the timer thread, whose thread
  // block, allocated while the routine runs here, is written beside what the routine reads.
  timer_thread_autostart_set(false);
  uint8_t irql = 0xFF;
  auto& isr = fake_unplaced("Irq_TestUnplacedIsr").pops(8).returns(1).does(
      [&](GuestContext&, const FakeCall&) { irql = irql_current(); });
  const uint32_t routine = unplaced_guest_address("Irq_TestUnplacedIsr");
  ASSERT_NE(routine, 0u);
  const uint32_t object = connect(3, routine, 0xC0DE, kObj);
  const uint32_t esp = c.g_esp;
  EXPECT_EQ(interrupt_call_isr(3), 1);
  ASSERT_EQ(isr.count(), 1u);
  EXPECT_EQ(isr.call(0).args[0], object);
  EXPECT_EQ(isr.call(0).args[1], 0xC0DEu);
  EXPECT_EQ(irql, kIrqlIsr);
  EXPECT_EQ(c.g_esp, esp);
}

TEST_F(IrqTest, DisconnectedInterruptNoLongerFires) {
  map(kRoutine, isr_claims);
  const uint32_t object = connect(5, kRoutine, 0, kObj);
  st8(object + kKInterruptConnected, 1);
  EXPECT_EQ(run(bridge_KeDisconnectInterrupt, {object}), 1u);
  EXPECT_EQ(ld8(object + kKInterruptConnected), 0);
  EXPECT_EQ(interrupt_object_for_vector(5), 0u);
  EXPECT_EQ(interrupt_call_isr(5), -1);
  EXPECT_EQ(g_seen.calls, 0);
  // Disconnecting an object that is not connected leaves other vectors alone.
  connect(3, kRoutine, 0, kObj + 0x40);
  EXPECT_EQ(run(bridge_KeDisconnectInterrupt, {kObj + 0x80}), 0u);
  EXPECT_EQ(interrupt_object_for_vector(3), kObj + 0x40);
}

TEST_F(IrqTest, KeInitializeInterruptChecksItsRecord) {
  std::memset(guest_ptr(kObj), 0xEE, 64);
  run(bridge_KeInitializeInterrupt, {kObj, 0x1111, 0x2222, 3, 5, 0, 0});
  EXPECT_EQ(ld32(kObj), 0x1111u);
  EXPECT_EQ(ld32(kObj + 4), 0x2222u);
  EXPECT_EQ(ld32(kObj + 8), 3u);
  EXPECT_EQ(ld32(kObj + 40), 0u);
  EXPECT_EQ(ld8(kObj + 44), 0xEE);
  std::string err;
  run_err(bridge_KeInitializeInterrupt, {0x0FF0, 1, 2, 3, 0, 0, 0}, &err);
  EXPECT_NE(err.find("KeInitializeInterrupt: buffer 0x00000FF0 length 44"), std::string::npos);
  // A connect of a vector beyond the table stores nothing.
  st32(kObj + 8, 32);
  EXPECT_EQ(run(bridge_KeConnectInterrupt, {kObj}), 1u);
  for (uint32_t v = 0; v < kInterruptVectors; ++v) EXPECT_EQ(interrupt_object_for_vector(v), 0u);
}

TEST_F(IrqTest, InterruptStacksLeaveTheUpperHalfOfTheMainStack) {
  struct Case {
    uint32_t size;
    int slots;
  };
  static const Case cases[] = {{0x800000, 16}, {0x1000000, 16}, {0x200000, 4},
                               {0x100000, 2},  {0x60000, 0},    {0, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(irq_stack_slot_count_for(k.size), k.slots) << k.size;
    // The highest slot ends at or below the middle of the stack.
    EXPECT_LE(uint64_t{kIrqStackSize} * k.slots, uint64_t{k.size} / 2) << k.size;
  }
  // The layout's default main stack (8 MB) holds all 16; each can be taken once.
  EXPECT_EQ(irq_stack_slot_count(), 16);
  int taken[16];
  for (int i = 0; i < 16; ++i) {
    taken[i] = irq_stack_slot_acquire();
    EXPECT_EQ(taken[i], i);
    EXPECT_EQ(irq_stack_slot_esp(i), kStackBase + i * kIrqStackSize + kIrqStackEspOffset);
  }
  EXPECT_EQ(irq_stack_slot_acquire(), -1);
  for (int slot : taken) irq_stack_slot_release(slot);
}

TEST_F(IrqTest, KeSynchronizeExecutionRunsTheRoutineUnderTheGate) {
  gate_on();
  map(kRoutine, sync_routine);
  c.g_ecx = 0x1;
  c.g_edx = 0x2;
  EXPECT_EQ(run(bridge_KeSynchronizeExecution, {kObj, kRoutine, 41}), 42u);
  EXPECT_EQ(g_seen.in_gate, 1);
  EXPECT_EQ(c.g_ecx, 0x1u);
  EXPECT_EQ(c.g_edx, 0x2u);
  EXPECT_EQ(gate_depth(), 0);
  std::string err;
  EXPECT_EQ(run_err(bridge_KeSynchronizeExecution, {kObj, kRoutine + 4, 0}, &err), 0u);
  EXPECT_EQ(err, "  [KERNEL] KeSynchronizeExecution: routine 0x00200004 not in dispatch\n");
}

TEST_F(IrqTest, KeSynchronizeExecutionRunsAnUnplacedRoutine) {
  auto& sync = fake_unplaced("Irq_TestUnplacedSync").pops(4).returns(7);
  const uint32_t routine = unplaced_guest_address("Irq_TestUnplacedSync");
  ASSERT_NE(routine, 0u);
  EXPECT_EQ(run(bridge_KeSynchronizeExecution, {kObj, routine, 41}), 7u);
  ASSERT_EQ(sync.count(), 1u);
  EXPECT_EQ(sync.call(0).args[0], 41u);
}

TEST_F(IrqTest, SmallExportsAnswerAsTheKernel) {
  EXPECT_EQ(run(bridge_HalGetInterruptVector, {0x1A3, kObj}), 0x1A3u);
  EXPECT_EQ(ld8(kObj), 0xA3);
  EXPECT_EQ(run(bridge_HalGetInterruptVector, {7, 0}), 7u);
  EXPECT_EQ(run(bridge_KiBugCheckData, {}), kernel_data_base() + 0x500);
  EXPECT_EQ(run(bridge_KeRaiseIrqlToSynchLevel, {}), 0u);
  EXPECT_EQ(run(bridge_HalEnableSystemInterrupt, {1, 2}), 0u);
}

TEST_F(IrqTest, IrqlTraceAndLowerBugLines) {
  test_setenv("RECOMP_IRQL_TRACE", "1");
  ::testing::internal::CaptureStderr();
  irql_set_raise(2);
  c.g_ecx = 5;  // "lowering" upwards from 2 to 5
  bridge_KfLowerIrql();
  irql_set_lower(0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(" raise 0->2 depth=1\n"), std::string::npos);
  EXPECT_NE(err.find("KfLowerIrql(5) while at 2 -- counted as a raise, depth is now stuck\n"),
            std::string::npos);
  EXPECT_NE(err.find(" lower 5->0 depth=0\n"), std::string::npos);
  EXPECT_EQ(irql_raised_thread_count(), 0);
}

// The report of the raised threads tells where each raised: the guest's return address (the word
// at its stack pointer when it raised) and that stack pointer; a thread that lowered again is no
// longer listed.
TEST_F(IrqTest, TheHoldReportTellsWhereEachThreadRaised) {
  c.push(0x00123456);  // the return address of the guest's call
  const uint32_t esp = c.g_esp;
  c.g_ecx = 2;
  bridge_KfRaiseIrql();
  ::testing::internal::CaptureStderr();
  irql_hold_report();
  const std::string raised = ::testing::internal::GetCapturedStderr();
  c.g_ecx = 0;
  bridge_KfLowerIrql();
  c.g_esp += 4;
  ::testing::internal::CaptureStderr();
  irql_hold_report();
  const std::string lowered = ::testing::internal::GetCapturedStderr();
  char where[64];
  std::snprintf(where, sizeof where, ", guest ret 00123456 (esp %08X)\n", esp);
  EXPECT_EQ(raised.find("  [IRQLHOLD] depth=1 transitions=1, raised threads:\n"), 0u) << raised;
  EXPECT_NE(raised.find(where), std::string::npos) << raised;
  EXPECT_EQ(lowered, "  [IRQLHOLD] depth=0 transitions=2, raised threads:\n");
}

}  // namespace
