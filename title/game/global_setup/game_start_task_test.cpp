#include "title/game/global_setup/game_start_task.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"

namespace game_start_task_test {

// The areas start at least 64 KiB apart, more than the 45,768 bytes of a task, so filling one
// cannot reach the next.
constexpr uint32_t kTask = 0x500000;    // 45,768 bytes
constexpr uint32_t kRecord = 0x600000;  // a GameProgress record on its own
constexpr uint32_t kVtable = 0x700000;
// Each slot gets an address of its own, so a fake placed there shows which vtable slot was called:
// slot 14 is 0x7100E0.
constexpr uint32_t kSlots = 0x710000;  // slot n at kSlots + 16 n
// Neither 0 nor -1, the values an initialisation mostly stores, so a word that still holds it was
// not written; each byte is 0xA5, which lets single bytes be checked too.
constexpr uint32_t kPattern = 0xA5A5A5A5u;

class GameStartTaskTest : public GuestTest {
 protected:
  // Stores whole words, so a byte count that is not a multiple of 4 is rounded up.
  void fill(uint32_t addr, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) st32(addr + i, kPattern);
  }
  // The pair setter as the game state's code does it: +0 = a; +4 = b only when b is non-zero.
  FakeGuestFunction& fake_pair_set() {
    return fake(guest_addr::SmallObjectRecord_Set, "PairSet")
        .pops(8)
        .does([](GuestContext& g, const FakeCall& k) {
          st32(g.g_ecx, k.args[0]);
          // With the pair (-1, 0) that the initialisation passes, +4 stays as it was; the 0
          // expected at +4 of each checked record therefore has to come from the initialisation
          // itself.
          if (k.args[1] != 0) st32(g.g_ecx + 4, k.args[1]);
        });
  }
  // Needs memory filled with kPattern beforehand, because +36 is expected to keep it.
  void expect_member_record(uint32_t m) {
    EXPECT_EQ(ld32(m), guest_data::ProgressMemberRecord_vtable);
    // Covers the two groups of three floats as well: 0.0f has all bits clear, so a word compare is
    // enough.
    for (uint32_t off = 4; off <= 32; off += 4) EXPECT_EQ(ld32(m + off), 0u) << off;
    EXPECT_EQ(ld32(m + 36), kPattern);  // not written
    EXPECT_EQ(ld32(m + 40), 0u);
    EXPECT_EQ(ld32(m + 44), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(m + 48), 1u);
    EXPECT_EQ(ld32(m + 52), 2u);
    EXPECT_EQ(ld32(m + 56), 0u);
    for (uint32_t off = 60; off <= 88; off += 4) EXPECT_EQ(ld32(m + off), 0xFFFFFFFFu) << off;
    // The three zero blocks of eight words are adjacent, so one loop covers them up to the
    // record's end at 188.
    for (uint32_t off = 92; off <= 184; off += 4) EXPECT_EQ(ld32(m + off), 0u) << off;
  }
};

TEST_F(GameStartTaskTest, InitPoolTablesLeavesTheInitialRecord) {
  // The extra 8 bytes put the pattern behind the record; the last check of this test reads it to
  // catch a write past the end.
  fill(kRecord, GameProgressInit::kSize + 8);
  auto& pair = fake_pair_set();
  EXPECT_EQ(call_this(InitPoolTables, kRecord), 0);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(pair.calls().size(), 200u);
  EXPECT_EQ(pair.calls()[0].args[0], 0xFFFFFFFFu);
  EXPECT_EQ(pair.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kRecord + 0), 0u);
  EXPECT_EQ(ld32(kRecord + 4), 0u);
  for (uint32_t off : {8u, 12u, 16u, 8516u, 8600u, 8604u, 25000u, 25636u}) {
    EXPECT_EQ(ld32(kRecord + off), kPattern) << off;  // not written (progress flags among them)
  }
  // First and last entry check the bounds, the second checks the 32-byte stride. Entry 255 starts
  // at 20 + 8160 = 8180 and ends at 8212, where the next field begins.
  for (uint32_t i : {0u, 1u, 255u}) {
    uint32_t e = kRecord + 20 + 32 * i;
    // Both 16-bit halves are 0xFFFF, read here as one word.
    EXPECT_EQ(ld32(e), 0xFFFFFFFFu) << i;
    for (uint32_t off = 4; off < 32; off += 4) EXPECT_EQ(ld32(e + off), 0u) << i << " " << off;
  }
  EXPECT_EQ(ld32(kRecord + 8212), 0u);
  EXPECT_EQ(ld16(kRecord + 8216), 0u);
  for (uint32_t off = 8218; off <= 8222; ++off) EXPECT_EQ(ld8(kRecord + off), 0u) << off;
  // The byte after the five date bytes keeps its fill, so the clear must not be widened to whole
  // words.
  EXPECT_EQ(ld8(kRecord + 8223), 0xA5u);
  expect_member_record(kRecord + 8232 + 92);
  EXPECT_EQ(ld32(kRecord + 8232), kPattern);  // the member writes only its record
  EXPECT_EQ(ld32(kRecord + 8608), 0u);
  // Last word of the pool: 8608 + 4 * 4095 = 24988.
  EXPECT_EQ(ld32(kRecord + 24988), 0u);
  EXPECT_EQ(ld32(kRecord + 24992), 0u);
  EXPECT_EQ(ld32(kRecord + 24996), 0xFFFFFFFFu);
  // Record 199 starts at 25640 + 19900 = 45540, so its 100 bytes end exactly at kSize.
  for (uint32_t i : {0u, 199u}) {
    uint32_t r = kRecord + 25640 + 100 * i;
    EXPECT_EQ(ld32(r + 0), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(r + 4), 0u);
    for (uint32_t off = 8; off <= 44; off += 4) EXPECT_EQ(ld32(r + off), 0xFFFFFFFFu) << off;
    for (uint32_t off = 48; off <= 88; off += 4) EXPECT_EQ(ld32(r + off), 0u) << off;
    EXPECT_EQ(ld32(r + 92), 0x7FFFFFFFu);
    EXPECT_EQ(ld32(r + 96), 0xFFFFFFFFu);
  }
  EXPECT_EQ(ld32(kRecord + GameProgressInit::kSize), kPattern);
}

// The tails take their fill values from the caller's registers. Two distinct values show which
// register feeds which word: the EDX words lie in the block that a full reset leaves at -1, the
// EAX words in the zero blocks.
TEST_F(GameStartTaskTest, ResetTailsStoreTheRemainingWordsFromEaxAndEdx) {
  struct Tail {
    GuestFn fn;
    std::vector<uint32_t> eax_words, edx_words;
  };
  const Tail tails[] = {
      {ProgressMemberRecord_ResetTail1,
       {172, 176, 180, 112, 116, 120, 144, 148, 152, 184},
       {80, 84, 88}},
      {ProgressMemberRecord_ResetTail2, {112, 144, 176, 116, 148, 180, 120, 152, 184}, {84, 88}},
      {ProgressMemberRecord_ResetTail3, {116, 148, 180, 120, 152, 184}, {84, 88}},
  };
  for (const Tail& t : tails) {
    fill(kRecord, 192);
    c.g_eax = 0x11111111u;
    c.g_edx = 0x22222222u;
    EXPECT_EQ(call_this(t.fn, kRecord), 0);
    // Compares every word, including the one behind the 188-byte record, so an unlisted store
    // fails as surely as a missing one.
    for (uint32_t off = 0; off < 192; off += 4) {
      uint32_t expected = kPattern;
      for (uint32_t w : t.eax_words) expected = (w == off) ? 0x11111111u : expected;
      for (uint32_t w : t.edx_words) expected = (w == off) ? 0x22222222u : expected;
      EXPECT_EQ(ld32(kRecord + off), expected) << off;
    }
  }
}

TEST_F(GameStartTaskTest, MemberDestructorsPutTheRecordVtableBack) {
  // Large enough to hold all three objects, at +0, +0x1000 and +0x2000, so none starts with the
  // vtable already in place.
  fill(kRecord, 32768);
  EXPECT_EQ(call_this(PoolTables_dtor, kRecord), 0);
  // 8324 is the member at 8232 plus its record at 92.
  EXPECT_EQ(ld32(kRecord + 8324), guest_data::ProgressMemberRecord_vtable);
  EXPECT_EQ(call_this(ProgressMember_dtor, kRecord + 0x1000), 0);
  EXPECT_EQ(ld32(kRecord + 0x1000 + 92), guest_data::ProgressMemberRecord_vtable);
  expect_deleting_dtor(ProgressMemberRecord_DeletingDtor, guest_addr::MemFree, kRecord + 0x2000,
                       [&](uint32_t self, uint32_t) {
                         EXPECT_EQ(ld32(self), guest_data::ProgressMemberRecord_vtable);
                       });
}

TEST_F(GameStartTaskTest, ConstructorEmbedsAnInitialRecordAndPointsToIt) {
  fill(kTask, 256);
  fake(guest_addr::TaskNode_InitFields, "InitFields");
  fake_pair_set();
  EXPECT_EQ(call_this(GameStartTask_ctor, kTask), 0);
  EXPECT_EQ(c.g_eax, kTask);
  EXPECT_EQ(ld32(kTask), guest_data::GameStartTask_vtable);
  EXPECT_EQ(ld32(kTask + 8), kTask);
  EXPECT_EQ(ld32(kTask + 120), 0u);
  EXPECT_EQ(ld32(kTask + 45764), kTask + 124);
  EXPECT_EQ(ld32(kTask + 124 + 25640), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kTask + 124 + 8232 + 92), guest_data::ProgressMemberRecord_vtable);

  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  // Clears the embedded record's vtable (124 + 8324 = 8448), so that the next check sees the
  // destructor's store and not the constructor's.
  st32(kTask + 8448, 0);
  // The flag 1 asks for the memory to be freed as well, hence the single MemFree call below; the 4
  // is the size of that stack argument.
  EXPECT_EQ(call_this(GameStartTask_DeletingDtor, kTask, 1u), 4);
  EXPECT_EQ(ld32(kTask + 8448), guest_data::ProgressMemberRecord_vtable);
  EXPECT_EQ(ld32(kTask), guest_data::TaskNode_vtable);
  EXPECT_EQ(mem_free.calls().size(), 1u);
}

TEST_F(GameStartTaskTest, BeginPutsTheGameStateUnderTheRoot) {
  auto& add = fake(guest_addr::TaskNode_AddChildResetting, "AddChildResetting").pops(8);
  EXPECT_EQ(call_this(GameStartTask_Begin, kTask), 0);
  EXPECT_EQ(add.calls()[0].ecx, guest_data::FrontEndRoot);
  EXPECT_EQ(add.calls()[0].args[0], guest_data::GameState);
  EXPECT_EQ(add.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kTask + 120), 1u);
}

class GameStartTaskStepTest : public GameStartTaskTest {
 protected:
  void SetUp() override {
    GameStartTaskTest::SetUp();
    for (uint32_t n = 0; n < 20; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
    put_object(kTask, kVtable);
    // The constructor does not run here, so the pointer it would set is stored by hand.
    st32(kTask + GameStartTask::kProgressPtr, kTask + 124);
    handover = &fake(kSlots + 16 * 14, "HandOver").returns(0x55);
    start = &fake(guest_addr::GameState_BeginLoadHeld, "StartTransition").pops(4).returns(1);
    fake(guest_addr::GameState_Pause, "Pause").pops(4);
    fake(guest_addr::TaskNode_AddHoldRecursive, "AddHold").pops(4);
  }
  void run(uint32_t state, uint32_t game_state, uint32_t idle, uint32_t settled) {
    clear_calls();
    fake(guest_addr::GameState_CanPrepareTransition, "IsIdle").returns(idle);
    fake(guest_addr::TaskNode_CanPrepareChildren, "Settled").pops(4).returns(settled);
    st32(guest_data::GameStateTaskState, game_state);
    st32(kTask + GameStartTask::kState, state);
    // A junk EAX, so a result of 0 must have been set by the step.
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_this(GameStartTask_Step, kTask), 0);
  }
  FakeGuestFunction* handover = nullptr;
  FakeGuestFunction* start = nullptr;
};

TEST_F(GameStartTaskStepTest, WaitsForTheGameState) {
  run(1, 2, 1, 1);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kTask + 120), 1u);
}

TEST_F(GameStartTaskStepTest, RunsFromOneToThreeInOneCallAndWaitsForTheChildren) {
  // The game state is ready, so one call passes through states 1 and 2 and stops in 3, since the
  // children are not settled.
  run(1, 3, 1, 0);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"StartTransition", "Pause", "AddHold", "IsIdle", "Settled"}));
  EXPECT_EQ(start->calls()[0].ecx, guest_data::GameState);
  EXPECT_EQ(start->calls()[0].args[0], kTask + 124);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kTask + 120), 3u);
}

TEST_F(GameStartTaskStepTest, WaitsForTheTransitionThenHandsOverToSlot14) {
  // Game state 0 is not the ready value, yet the second run completes: from state 2 on the step no
  // longer waits for it.
  run(2, 0, 0, 1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"IsIdle"}));
  EXPECT_EQ(ld32(kTask + 120), 2u);
  run(2, 0, 1, 1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"IsIdle", "Settled", "HandOver"}));
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(handover->calls()[0].ecx, kTask);
  // The slot returns straight to the test's own return address, so the step must jump to it
  // instead of calling it.
  EXPECT_EQ(handover->calls()[0].ret, kTestReturn);
}

TEST_F(GameStartTaskTest, EndUndoesThePauseAndTheHoldThenEndsTheTask) {
  for (uint32_t n = 0; n < 20; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
  put_object(kTask, kVtable);
  auto& resume = fake(guest_addr::GameState_Resume, "Resume").pops(4);
  auto& release = fake(guest_addr::TaskNode_ReleaseHoldRecursive, "ReleaseHold").pops(4);
  fake(guest_addr::GameState_ReleaseTransitionHold, "ClearTransitionFlag");
  auto& end = fake(kSlots + 16 * 4, "End").pops(4);
  EXPECT_EQ(call_this(GameStartTask_End, kTask), 0);
  EXPECT_EQ(c.g_eax, 1u);
  // The order matters: pause and holds are undone before slot 4 ends the task.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Resume", "ReleaseHold", "ClearTransitionFlag", "End"}));
  EXPECT_EQ(resume.calls()[0].args[0], 1u);
  EXPECT_EQ(release.calls()[0].ecx, guest_data::GameState);
  EXPECT_EQ(release.calls()[0].args[0], 0u);
  EXPECT_EQ(end.calls()[0].args[0], 0u);
}

}  // namespace game_start_task_test
