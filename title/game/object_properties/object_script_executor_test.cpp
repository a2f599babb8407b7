/*
 * Runs the executor one instruction at a time against a fake context, object and set of callees.
 * The fixture plants a case address in the jump table, fills in an instruction and calls the
 * routine, so a test picks a body by its guest address rather than by opcode number. The fakes
 * record receiver, arguments and order of calls, which the tests compare with the operands they
 * supplied. Those records build up over successive runs, so loops clear them before checking
 * counts or the first call.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_properties/object_script_context.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_object_modes.h"

namespace object_script_executor_test {

namespace Osc = ObjectScriptContext;
namespace Si = ScriptInstruction;
using Log = std::vector<std::string>;

// The guest blocks are 0x10000 apart, so the receiver recorded by a fake shows plainly whether the
// context or the object was passed.
constexpr uint32_t kCtx = 0x500000;
constexpr uint32_t kObj = 0x510000;
constexpr uint32_t kObjVtable = 0x520000;
constexpr uint32_t kInsn = 0x530000;
constexpr uint32_t kPc = 0x530100;
// Slot 93, for example, has its fake at 0x6005D0.
constexpr uint32_t kSlotFakes = 0x600000;  // the fake of slot n at kSlotFakes + 16n


class ExecutorTest : public GuestTest {
 protected:
  // Prepares a bound object with a full vtable and the three interpreter calls that the bodies
  // share. Tests that need an unbound context or other callees change this afterwards.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kCtx + Osc::kObject, kObj);
    put_object(kObj, kObjVtable);
    // Slots 0 to 119 cover the highest one the executor calls, 116.
    for (uint32_t n = 0; n < 120; ++n) st32(kObjVtable + 4 * n, kSlotFakes + 16 * n);
    // Answers 1000 plus the index, so a value read from a variable cannot be mistaken for the
    // operand byte itself: index 9 gives 1009.
    get_ = &fake(guest_addr::ScriptMachine_GetVariable, "GetVariable").pops(4).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = 1000 + k.args[0]; });
    set_ = &fake(guest_addr::ScriptMachine_SetVariable, "SetVariable").pops(8);
    wait_ = &fake(guest_addr::ScriptMachine_SetCurrentWait, "SetWait").pops(4);
  }
  // The slot methods remove their own stack arguments, so pops must be four times the argument
  // count or the guest stack ends up unbalanced.
  FakeGuestFunction& slot_fake(uint32_t n, uint32_t pops) {
    return fake(kSlotFakes + 16 * n, "slot" + std::to_string(n)).pops(pops);
  }
  // Runs opcode 61 + k with table entry k = the body at guest address `at`.
  int run(uint32_t at, uint32_t v = 0, uint8_t a = 0, uint8_t d = 0, uint8_t opcode = 70) {
    // The default opcode 70 uses entry 9, at byte offset 36. The entry is rewritten on each run,
    // so one opcode can reach any body.
    st32(guest_data::ObjectScript_ExecuteOpcode_JumpTable + 4 * (opcode - 61u), at);
    st8(kInsn + Si::kOpcode, opcode);
    st8(kInsn + Si::kOperandByte, a);
    st8(kInsn + Si::kDestination, d);
    st32(kInsn + Si::kOperand, v);
    // Fills EAX with ones beforehand, so the expected answer in AL can only come from the call and
    // not from an earlier run.
    c.g_eax = 0xFFFFFFFFu;
    // Yields the number of argument bytes popped; 8 covers the instruction and the program
    // counter.
    return call_this(ObjectScript_ExecuteOpcode, kCtx, kInsn, kPc);
  }
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
  FakeGuestFunction* wait_ = nullptr;
};

// Bodies of the routine, by the guest addresses its table holds.
constexpr uint32_t kScriptKey = 0x7CCB4;
// Offset 0xB3C from the routine's entry 0x7CC80, the body that only reports failure.
constexpr uint32_t kFail = 0x7D7BC;

// Uses the two ends of the table: opcode 61 reads entry 0 and opcode 180 reads entry 119.
TEST_F(ExecutorTest, OpcodesSelectTheirTableEntryAndAnswerTheOpcode) {
  EXPECT_EQ(run(kScriptKey, 0x1234, 0, 0, 61), 8);
  EXPECT_EQ(c.g_eax & 0xFF, 61u);
  EXPECT_EQ(ld32(kCtx + Osc::kScriptKey), 0x1234u);
  EXPECT_EQ(run(kScriptKey, 0x5678, 0, 0, 180), 8);
  EXPECT_EQ(c.g_eax & 0xFF, 180u);
  EXPECT_EQ(ld32(kCtx + Osc::kScriptKey), 0x5678u);
  // Success does not write the status word, so it still has its initial zero.
  EXPECT_EQ(ld32(kCtx + Osc::kStatus), 0u);
}

// Takes the three ways to fail in turn: opcode out of range, failing body, no object. The unbound
// case comes last because it clears the object pointer that the other two need.
TEST_F(ExecutorTest, FailsUnboundBeyond180AndWithoutABody) {
  // Opcode 181 fails without reading the table (whose word past the end names a body).
  st32(guest_data::ObjectScript_ExecuteOpcode_JumpTable + 4 * 120, kScriptKey);
  st8(kInsn + Si::kOpcode, 181);
  st32(kInsn + Si::kOperand, 7);
  EXPECT_EQ(call_this(ObjectScript_ExecuteOpcode, kCtx, kInsn, kPc), 8);
  EXPECT_EQ(c.g_eax & 0xFF, 187u);
  EXPECT_EQ(ld32(kCtx + Osc::kStatus), 9u);
  // Would be 7 if the bounds check had let opcode 181 through to the planted word.
  EXPECT_EQ(ld32(kCtx + Osc::kScriptKey), 0u);

  // The executor does not reset the status, so it is cleared by hand; otherwise the 9 from the
  // previous failure would satisfy the next check.
  st32(kCtx + Osc::kStatus, 0);
  EXPECT_EQ(run(kFail), 8);
  EXPECT_EQ(c.g_eax & 0xFF, 187u);
  EXPECT_EQ(ld32(kCtx + Osc::kStatus), 9u);

  st32(kCtx + Osc::kStatus, 0);
  st32(kCtx + Osc::kObject, 0);
  EXPECT_EQ(run(kScriptKey, 0x99), 8);
  EXPECT_EQ(c.g_eax & 0xFF, 187u);
  EXPECT_EQ(ld32(kCtx + Osc::kStatus), 9u);
  // Still zero although the table entry names a working body, which shows that the object is
  // tested before the body is chosen.
  EXPECT_EQ(ld32(kCtx + Osc::kScriptKey), 0u);
}

// Rows sit on both sides of each limit. 0x01000000 is the smallest literal id, 255 the smallest
// literal magnitude, and 0xFFFFFFFF is negative when signed, so it reads variable 255 and passes
// 1255.
TEST_F(ExecutorTest, OperandByIdAndByMagnitude) {
  auto& add = fake(guest_addr::ScriptCmd_AddKeyPackages, "AddKeyPackages").pops(4);
  auto& slot103 = slot_fake(103, 4);
  const struct {
    uint32_t offset, v;
    FakeGuestFunction* callee;
    uint32_t passed;
    int reads;
  } cases[] = {
      {0x7D5C4, 0x09000004u, &add, 0x09000004u, 0},
      {0x7D5C4, 0x00000012u, &add, 1000 + 0x12, 1},
      {0x7D5C4, 0x01000000u, &add, 0x01000000u, 0},
      {0x7D014, 300, &slot103, 300, 0},
      {0x7D014, 255, &slot103, 255, 0},
      {0x7D014, 254, &slot103, 1000 + 254, 1},
      {0x7D014, 0xFFFFFFFFu, &slot103, 1000 + 0xFF, 1},
  };
  for (const auto& k : cases) {
    // Several rows share one callee, so both records are emptied to make the counts belong to the
    // current row.
    k.callee->clear();
    get_->clear();
    EXPECT_EQ(run(k.offset, k.v), 8);
    EXPECT_EQ(c.g_eax & 0xFF, 70u);
    ASSERT_EQ(k.callee->count(), 1u);
    EXPECT_EQ(k.callee->call(0).ecx, kObj);
    EXPECT_EQ(k.callee->call(0).args[0], k.passed) << std::hex << k.v;
    // Proves that a literal operand causes no variable read at all, not merely that the right
    // value arrived.
    EXPECT_EQ(static_cast<int>(get_->count()), k.reads) << std::hex << k.v;
    if (k.reads != 0) {
      EXPECT_EQ(get_->call(0).ecx, kCtx);
    }
  }
}

TEST_F(ExecutorTest, WaitBodiesCallTheirSlotThenSetTheWaitCode) {
  const struct {
    uint32_t offset, slot, argc;
    int32_t code;
  } cases[] = {
      {0x7CDE3, 93, 1, -10}, {0x7CEE5, 95, 0, -1},
      {0x7CF01, 98, 1, -5},  {0x7CF33, 98, 1, -5},
      {0x7D07F, 106, 1, -3}, {0x7D0B3, 107, 1, -3},
  };
  for (const auto& k : cases) {
    clear_calls();
    wait_->clear();
    slot_fake(k.slot, 4 * k.argc);
    // The operand has a nonzero top byte, so the bodies that accept an id take it literally and
    // read no variable.
    EXPECT_EQ(run(k.offset, 0x0A000001u, 3), 8);
    EXPECT_EQ(c.g_eax & 0xFF, 70u);
    ASSERT_EQ(wait_->count(), 1u) << k.slot;
    EXPECT_EQ(call_log().back(), "SetWait");
    // Only the last two log entries are compared, because the first slot 98 row also logs a
    // GetVariable call ahead of them.
    EXPECT_EQ(call_log().at(call_log().size() - 2), "slot" + std::to_string(k.slot));
    EXPECT_EQ(wait_->call(0).ecx, kCtx);
    EXPECT_EQ(wait_->call(0).args[0], static_cast<uint32_t>(k.code));
  }
  // Wait code -6 alone.
  clear_calls();
  wait_->clear();
  EXPECT_EQ(run(0x7CF7B), 8);
  EXPECT_EQ(call_log(), (Log{"SetWait"}));
  EXPECT_EQ(wait_->call(0).args[0], static_cast<uint32_t>(-6));
}

TEST_F(ExecutorTest, SlotBodiesPassTheirArguments) {
  const struct {
    uint32_t offset, slot;
    std::vector<uint32_t> args;
  } cases[] = {
      {0x7CCC6, 108, {}},
      {0x7CCEC, 88, {}},
      {0x7CF68, 100, {}},
      {0x7CD33, 89, {0xCAFE}},
      {0x7D787, 116, {0xCAFE}},
      {0x7D14D, 99, {1000 + 9}},
      {0x7D176, 99, {9}},
  };
  for (const auto& k : cases) {
    auto& s = slot_fake(k.slot, 4 * static_cast<uint32_t>(k.args.size()));
    // Both operands are supplied in every row, 0xCAFE as V and 9 as A, so a body that picks the
    // wrong one gives a visible mismatch.
    EXPECT_EQ(run(k.offset, 0xCAFE, 9), 8);
    ASSERT_EQ(s.count(), 1u) << k.slot;
    EXPECT_EQ(s.call(0).ecx, kObj);
    for (size_t i = 0; i < k.args.size(); ++i) EXPECT_EQ(s.call(0).args[i], k.args[i]) << k.slot;
  }
}

TEST_F(ExecutorTest, ResultsAndFlagsAreStoredIntoTheDestination) {
  // The value uses all four bytes, so storing only AL would be noticed.
  slot_fake(94, 4).returns(0x12345678u);
  EXPECT_EQ(run(0x7CD10, 0, 0, 6), 8);
  ASSERT_EQ(set_->count(), 1u);
  EXPECT_EQ(set_->call(0).ecx, kCtx);
  EXPECT_EQ(set_->call(0).args[0], 6u);
  EXPECT_EQ(set_->call(0).args[1], 0x12345678u);

  auto& loaded = fake(guest_addr::ScriptCmd_IsAssetLoaded, "IsAssetLoaded").pops(4);
  // The first value has high bits set but AL zero and must store 0; the last has AL = 0x80 and
  // must store exactly 1.
  for (uint32_t eax : {0xFFFFFF00u, 0x00000001u, 0x00000080u}) {
    set_->clear();
    loaded.returns(eax);
    EXPECT_EQ(run(0x7D2CE, 0x44, 0, 2), 8);
    // This fake is not cleared in the loop, so the newest call is found through the count.
    EXPECT_EQ(loaded.call(loaded.count() - 1).args[0], 0x44u);
    ASSERT_EQ(set_->count(), 1u);
    EXPECT_EQ(set_->call(0).args[0], 2u);
    EXPECT_EQ(set_->call(0).args[1], (eax & 0xFF) != 0 ? 1u : 0u);
  }

  set_->clear();
  // EAX starts as all ones, so the stored 0 has to be the body's own constant.
  EXPECT_EQ(run(0x7D670, 0, 0, 4), 8);
  EXPECT_EQ(set_->call(0).args[1], 0u);
}

// The rows pair the answer in AL with what the callee writes. A true answer keeps a written 0,
// while a false one gives -1 even after a 1 was written, and high bits above a zero AL do not make
// it true.
TEST_F(ExecutorTest, ProgressFlagTestStoresTheValueOrMinusOne) {
  auto& test = fake(guest_addr::TestProgressFlag, "TestProgressFlag").pops(8);
  const struct {
    uint32_t al, written, stored;
  } cases[] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0xFFFFFFFFu}, {0xFFFFFF00u, 0, 0xFFFFFFFFu}};
  for (const auto& k : cases) {
    set_->clear();
    test.clear();
    uint32_t seen = 0;
    test.returns(k.al).does([&, k](GuestContext&, const FakeCall& call) {
      // Captures the local before overwriting it, to show that the callee finds -1 there on entry.
      seen = ld32(call.args[1]);
      st32(call.args[1], k.written);
    });
    EXPECT_EQ(run(0x7CFBB, 0x2A, 0, 5), 8);
    ASSERT_EQ(test.count(), 1u);
    EXPECT_EQ(test.call(0).ecx, guest_data::ProgressFlags);
    EXPECT_EQ(test.call(0).args[0], 0x2Au);
    EXPECT_EQ(seen, 0xFFFFFFFFu);
    ASSERT_EQ(set_->count(), 1u);
    EXPECT_EQ(set_->call(0).args[0], 5u);
    EXPECT_EQ(set_->call(0).args[1], k.stored);
  }
}

TEST_F(ExecutorTest, ProgressRecordBodies) {
  uint32_t record = guest_data::GameProgressRecord;
  // The two words start out different, so copying one over the other instead of adding to both
  // would fail: -5 must give -2 and 95.
  st32(record + GameProgressRecord::kBalance, 3);
  st32(record + GameProgressRecord::kBalanceCopy, 100);
  EXPECT_EQ(run(0x7D34F, static_cast<uint32_t>(-5)), 8);
  EXPECT_EQ(ld32(record + GameProgressRecord::kBalance), static_cast<uint32_t>(-2));
  EXPECT_EQ(ld32(record + GameProgressRecord::kBalanceCopy), 95u);

  EXPECT_EQ(run(0x7D389, 0, 0, 1), 8);
  EXPECT_EQ(set_->call(0).args[1], static_cast<uint32_t>(-2));

  set_->clear();
  // 0xFE is -2 as a signed byte; zero extension would store 254.
  st8(record + GameProgressRecord::kGroupA, 0xFE);
  EXPECT_EQ(run(0x7D72E, 0, 0, 1), 8);
  EXPECT_EQ(set_->call(0).args[1], static_cast<uint32_t>(-2));
}

TEST_F(ExecutorTest, ActiveCharacterAndCompanionAreTestedFirst) {
  auto& enter = fake(guest_addr::Character_TryEnterState63, "TryEnterState63").pops(4);
  auto& mode = fake(guest_addr::ThirteenModeObject_EnterMode10WithValue, "EnterMode10").pops(4);
  // Both global pointers are still zero here, so neither callee may run, yet the opcode must still
  // be answered as executed.
  EXPECT_EQ(run(0x7CD86, 5), 8);
  EXPECT_EQ(run(0x7D558, 5), 8);
  EXPECT_EQ(c.g_eax & 0xFF, 70u);
  EXPECT_EQ(enter.count() + mode.count(), 0u);
  st32(guest_data::ActiveCharacter, 0x700000);
  st32(guest_data::CurrentThirteenModeObject, 0x710000);
  EXPECT_EQ(run(0x7CD86, 5), 8);
  EXPECT_EQ(run(0x7D558, 6), 8);
  ASSERT_EQ(enter.count(), 1u);
  EXPECT_EQ(enter.call(0).ecx, 0x700000u);
  EXPECT_EQ(enter.call(0).args[0], 5u);
  ASSERT_EQ(mode.count(), 1u);
  EXPECT_EQ(mode.call(0).ecx, 0x710000u);
  EXPECT_EQ(mode.call(0).args[0], 6u);
}

TEST_F(ExecutorTest, CommandsWithTwoArgumentsAndOtherReceivers) {
  auto& model = fake(guest_addr::ScriptCmd_ModelCall19, "ModelCall19").pops(8);
  auto& release = fake(guest_addr::PackageRefList_Release, "Release").pops(4);
  // No pops are declared, since this callee is cdecl and leaves its arguments for the caller to
  // remove.
  auto& state = fake(guest_addr::PackageObject_SetState128ById, "SetState128");
  auto& slot120 = fake(guest_addr::ScriptCmd_ActiveCharacterSlot120, "Slot120").pops(4);
  EXPECT_EQ(run(0x7D208, 0x31), 8);
  EXPECT_EQ(model.call(0).args[0], 0x31u);
  EXPECT_EQ(model.call(0).args[1], 0u);
  EXPECT_EQ(run(0x7D2B6, 0x32), 8);
  // The list lies 532 bytes into the object, so the receiver is neither the object itself nor a
  // pointer loaded from it.
  EXPECT_EQ(release.call(0).ecx, kObj + 532);
  EXPECT_EQ(release.call(0).args[0], 0x32u);
  EXPECT_EQ(run(0x7D4C4, 0x33), 8);
  EXPECT_EQ(state.call(0).args[0], 0x33u);
  EXPECT_EQ(state.call(0).args[1], 1u);
  // The low byte of 0x100 is zero, so this catches a test that looks at less than the whole word.
  EXPECT_EQ(run(0x7D30D, 0x100), 8);
  EXPECT_EQ(slot120.call(0).args[0], 1u);
  EXPECT_EQ(run(0x7D30D, 0), 8);
  EXPECT_EQ(slot120.call(1).args[0], 0u);
}

TEST_F(ExecutorTest, TimerBodiesRunOnTheContext) {
  auto& restart = fake(guest_addr::ObjectScriptContext_RestartTimer, "RestartTimer");
  auto& elapsed = fake(guest_addr::ObjectScriptContext_GetElapsed, "GetElapsed").returns(42);
  EXPECT_EQ(run(0x7D75B), 8);
  EXPECT_EQ(restart.call(0).ecx, kCtx);
  EXPECT_EQ(run(0x7D76B, 0, 0, 3), 8);
  EXPECT_EQ(elapsed.call(0).ecx, kCtx);
  EXPECT_EQ(set_->call(0).args[0], 3u);
  EXPECT_EQ(set_->call(0).args[1], 42u);
}

TEST_F(ExecutorTest, AnUnknownTableWordGoesThroughTheIndirectBranch) {
  // This address matches no case, so the executor jumps there. The target pops 8 because it takes
  // over the executor's own two arguments.
  auto& other = fake(0x650000, "elsewhere").pops(8).returns(0x77);
  EXPECT_EQ(run(0x650000), 8);
  ASSERT_EQ(other.count(), 1u);
  // The target sees the test's return address, so it was reached by a jump and returns straight to
  // the executor's caller.
  EXPECT_EQ(other.call(0).ret, kTestReturn);
  // The answer is the target's 0x77 and not opcode 70, so the common exit did not run afterwards.
  EXPECT_EQ(c.al(), 0x77u);  // the executor answers in AL
}

}  // namespace object_script_executor_test
