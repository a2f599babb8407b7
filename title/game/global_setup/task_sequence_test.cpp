/*
 * The sequence's state machine runs here against fake tasks, holders and vtables. The fixture
 * builds a table of four holders, each producing a fixed task, and the helpers put the sequence in
 * mid-play and script what its tasks and gate answer. Tests then step the update and read the
 * sequence's fields and the recorded calls. Several transitions can happen in one update, so an
 * expected state is often the result of more than one pass through its loop.
 */
#include "title/game/global_setup/task_sequence.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace task_sequence_test {

constexpr uint32_t kSeq = 0x500000;
constexpr uint32_t kSeqVtable = 0x501000;
// Each slot gets its own address so it can be faked alone; slot 29, for example, is at 0x6011D0.
constexpr uint32_t kSeqSlots = 0x601000;  // slot n at + 16 n
constexpr uint32_t kTable = 0x502000;
constexpr uint32_t kHolderVtable = 0x503000;
constexpr uint32_t kInstantiate = 0x603000;
constexpr uint32_t kHolders = 0x504000;  // holder i at + 16 i
constexpr uint32_t kTasks = 0x510000;    // task i at + 0x1000 i
constexpr uint32_t kTaskVtable = 0x520000;
constexpr uint32_t kTaskSlots = 0x620000;  // slot n at + 16 n

class TaskSequenceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The highest slot the update calls is 29, so 32 entries cover them all for both vtables.
    for (uint32_t n = 0; n < 32; ++n) {
      st32(kSeqVtable + 4 * n, kSeqSlots + 16 * n);
      st32(kTaskVtable + 4 * n, kTaskSlots + 16 * n);
    }
    put_object(kSeq, kSeqVtable);
    put_vtable(kHolderVtable, {0x600000, 0x600004, kInstantiate});
    for (uint32_t i = 0; i < 4; ++i) {
      put_object(kHolders + 16 * i, kHolderVtable);
      st32(kHolders + 16 * i + 4, i);  // which task the holder makes
      put_object(task(i), kTaskVtable);
      st32(kTable + 8 * i, kHolders + 16 * i);
    }
    // The holder arrives in ECX and the word after its vtable picks the task: holder 1 yields
    // 0x511000.
    fake(kInstantiate, "Instantiate").does([](GuestContext& g, const FakeCall&) {
      g.g_eax = task(ld32(g.g_ecx + 4));
    });
    // The update ends by jumping here, so this fake supplies the 0 that update() expects in EAX.
    fake(guest_addr::RegisteredObject_DefaultFalse, "DefaultFalse").returns(0);
    add_notifying = &fake(guest_addr::TaskNode_AddChildNotifying, "AddChildNotifying").pops(8);
    end_slots = &fake(kTaskSlots + 16 * 4, "TaskEnd").pops(4);
    // A switch calls slot 0 on the tasks involved and ignores the answer, but the address still
    // needs something to run.
    fake(kTaskSlots, "Descriptor");
    start = &fake(kTaskSlots + 16 * 27, "Start");
    seq_end = &fake(kSeqSlots + 16 * 4, "SeqEnd").pops(4);
  }
  static uint32_t task(uint32_t i) { return kTasks + 0x1000 * i; }
  // Enters state 1 directly, without TaskSequence_Begin. The flags 0x86 are the running bit 0x80
  // plus two unrelated bits that must survive.
  void running(int32_t index, uint32_t current, uint32_t next, int32_t count) {
    st32(kSeq + TaskSequence::kState, 1);
    st32(kSeq + TaskSequence::kIndex, static_cast<uint32_t>(index));
    st32(kSeq + TaskSequence::kCurrent, current);
    st32(kSeq + TaskSequence::kNext, next);
    st32(kSeq + TaskSequence::kTable, kTable);
    st32(kSeq + TaskSequence::kCount, static_cast<uint32_t>(count));
    st32(kSeq + TaskNode::kFlags, 0x86);
  }
  // The first three answers are in the order that state 1 asks for them, and an unfavourable one
  // stops the update there. The last matters in state 2 only, where nonzero means the ended task
  // has not left the children yet. A test may call this again midway to change the script.
  void answers(uint32_t ready, uint32_t busy, uint32_t may_switch, uint32_t still_child) {
    fake(kTaskSlots + 16 * 26, "Ready").returns(ready);
    fake(guest_addr::TaskNode_IsBusy, "IsBusy").pops(4).returns(busy);
    fake(kSeqSlots + 16 * 29, "MaySwitch").returns(may_switch);
    fake(guest_addr::TaskNode_FindChildLink, "FindChildLink").pops(4).returns(still_child);
  }
  void update() {
    // A stale value in EAX makes sure the 0 comes from the final jump.
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_this(TaskSequence_Update, kSeq), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  FakeGuestFunction *add_notifying = nullptr, *end_slots = nullptr, *start = nullptr,
                    *seq_end = nullptr;
};

TEST_F(TaskSequenceTest, ConstructorClearsAndPointsBeforeTheFirstEntry) {
  // Presets the seven words from kState to kOptions, so that each one has to be written to pass.
  for (uint32_t off = 120; off < 148; off += 4) st32(kSeq + off, 7);
  fake(guest_addr::TaskNode_InitFields, "InitFields");
  EXPECT_EQ(call_this(TaskSequence_ctor, kSeq), 0);
  EXPECT_EQ(c.g_eax, kSeq);
  EXPECT_EQ(ld32(kSeq), guest_data::TaskSequence_vtable);
  for (uint32_t off = 120; off < 148; off += 4) {
    EXPECT_EQ(ld32(kSeq + off), off == TaskSequence::kIndex ? 0xFFFFFFFFu : 0u) << off;
  }
}

TEST_F(TaskSequenceTest, DetachLeavesTheOwnerThenClears) {
  for (uint32_t off = 120; off < 148; off += 4) st32(kSeq + off, 7);
  auto& detach = fake(guest_addr::TaskNode_DetachFromOwner, "Detach");
  EXPECT_EQ(call_this(TaskSequence_Detach, kSeq), 0);
  EXPECT_EQ(detach.calls()[0].ecx, kSeq);
  for (uint32_t off = 120; off < 148; off += 4) {
    EXPECT_EQ(ld32(kSeq + off), off == TaskSequence::kIndex ? 0xFFFFFFFFu : 0u) << off;
  }
}

TEST_F(TaskSequenceTest, BeginAndStartCurrentMakeTheFirstTask) {
  fake(guest_addr::ClearField112, "ClearField112").returns(1);
  auto& add = fake(guest_addr::TaskNode_AddChildResetting, "AddChildResetting").pops(8);
  st32(kSeq + TaskSequence::kTable, kTable);
  // Begin must add the running bit to what is there: 6 becomes 0x86.
  st32(kSeq + TaskNode::kFlags, 6);
  EXPECT_EQ(call_this(TaskSequence_Begin, kSeq), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kSeq + TaskSequence::kIndex), 0u);
  EXPECT_EQ(ld32(kSeq + TaskSequence::kState), 1u);
  EXPECT_EQ(ld32(kSeq + TaskNode::kFlags), 0x86u);
  // Relies on the index 0 that Begin has just stored; it selects holder 0 and therefore task 0.
  EXPECT_EQ(call_this(TaskSequence_StartCurrent, kSeq), 0);
  EXPECT_EQ(ld32(kSeq + TaskSequence::kCurrent), task(0));
  EXPECT_EQ(add.calls()[0].ecx, kSeq);
  EXPECT_EQ(add.calls()[0].args[0], task(0));
  EXPECT_EQ(add.calls()[0].args[1], 0u);
}

TEST_F(TaskSequenceTest, TheNextTaskIsMadeWhileTheCurrentRunsAndWaitsForReadiness) {
  answers(0, 0, 1, 0);
  // With index 0 of 3 entries and no next task, the update advances to index 1 and creates task 1
  // at once, though task 0 is still running.
  running(0, task(0), 0, 3);
  update();
  EXPECT_EQ(ld32(kSeq + TaskSequence::kIndex), 1u);
  EXPECT_EQ(ld32(kSeq + TaskSequence::kNext), task(1));
  EXPECT_EQ(add_notifying->calls()[0].args[0], task(1));
  EXPECT_EQ(add_notifying->calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kSeq + TaskSequence::kState), 1u);  // the next one is not ready
  // Even a finished current task waits for a next one that is not ready.
  st32(task(0) + TaskNode::kState, 3);
  // The next task already exists, so none is created; the update stops at the readiness check
  // before it looks at the current task's state.
  update();
  EXPECT_EQ(ld32(kSeq + TaskSequence::kState), 1u);
  EXPECT_TRUE(end_slots->calls().empty());
}

TEST_F(TaskSequenceTest, ASwitchEndsTheCurrentAndCompletesOnceItLeft) {
  answers(1, 0, 1, 1);              // the ended task is still a child
  running(1, task(0), task(1), 2);  // the next task is the table's last
  // Ends task 0, enters state 2 and, in the same call, finds the task still among the children and
  // stops there.
  update();
  EXPECT_EQ(ld32(kSeq + TaskSequence::kState), 2u);
  ASSERT_EQ(end_slots->calls().size(), 1u);
  EXPECT_EQ(end_slots->calls()[0].ecx, task(0));
  EXPECT_EQ(end_slots->calls()[0].args[0], 0u);
  update();  // stays in state 2 while the task remains a child
  EXPECT_EQ(ld32(kSeq + TaskSequence::kState), 2u);
  EXPECT_TRUE(start->calls().empty());

  answers(1, 0, 0, 0);  // it has left; the gate holds the next look at the table
  // Moves the next task into current, starts it through slot 27 and goes round again in state 1.
  // Index 1 is the last of 2 entries, so no further task is created.
  update();
  EXPECT_EQ(ld32(kSeq + TaskSequence::kCurrent), task(1));
  EXPECT_EQ(ld32(kSeq + TaskSequence::kNext), 0u);
  EXPECT_EQ(ld32(kSeq + TaskSequence::kState), 1u);
  ASSERT_EQ(start->calls().size(), 1u);
  EXPECT_EQ(start->calls()[0].ecx, task(1));
}

TEST_F(TaskSequenceTest, ALastTaskEndsTheSequenceUnlessItStays) {
  for (uint32_t options : {0u, 1u}) {
    // Both rounds share the fakes, so the counts below would otherwise add up.
    clear_calls();
    answers(1, 0, 1, 0);
    running(0, task(0), 0, 1);  // one entry: no next task is ever made
    st32(kSeq + TaskSequence::kOptions, options);
    st32(task(0) + TaskNode::kState, 4);
    update();
    EXPECT_EQ(ld32(kSeq + TaskSequence::kState), 1u);  // waits for state 3
    st32(task(0) + TaskNode::kState, 3);
    update();  // ends it, switches, finds no next: running bit cleared, back to state 1
    EXPECT_EQ(end_slots->calls().size(), 1u);
    EXPECT_EQ(ld32(kSeq + TaskSequence::kCurrent), 0u);
    EXPECT_EQ(ld32(kSeq + TaskNode::kFlags), 0x06u);
    // In the final pass there is neither a current nor a next task; the sequence then ends itself
    // through its own slot 4 unless option bit 0 is set.
    EXPECT_EQ(seq_end->calls().size(), options == 0 ? 1u : 0u);
    EXPECT_TRUE(add_notifying->calls().empty());
  }
}

TEST_F(TaskSequenceTest, IntroPausesThirtyFramesBetweenSwitches) {
  answers(1, 0, 0, 0);
  // Replaces the scripted MaySwitch answer with the real gate, so the pause alone decides when to
  // switch.
  map(kSeqSlots + 16 * 29, IntroSequence_CanAdvance);
  running(0, task(0), task(1), 3);
  st32(kSeq + IntroSequence::kPause, 30);
  int frames = 0;
  // The limit of 100 keeps a switch that never comes from hanging the test.
  while (ld32(kSeq + TaskSequence::kCurrent) == task(0) && frames < 100) {
    EXPECT_EQ(call_this(IntroSequence_Update, kSeq), 0);
    ++frames;
  }
  // The pause is counted down before the gate is asked, so the 30th update takes it from 1 to 0
  // and switches in that same call.
  EXPECT_EQ(frames, 30);
  // After the switch, the same update creates the following task and asks the gate again. The
  // re-armed pause refuses, which prevents two switches in one frame.
  EXPECT_EQ(ld32(kSeq + IntroSequence::kPause), 30u);  // re-armed by the switch
  EXPECT_EQ(call_this(IntroSequence_CanAdvance, kSeq), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace task_sequence_test
