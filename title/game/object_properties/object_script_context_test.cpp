/*
 * Runs the script-context routines against guest memory laid out by hand, with a recording fake
 * behind the interpreter entry points and virtual slots they call. A case writes the fields a
 * routine reads, calls it with its this pointer in ECX, then compares the popped argument bytes,
 * AL or EAX, the changed fields and, where order matters, the call log. Starting values are often
 * deliberately wrong, so that a field or register passes only if the routine wrote it or, in some
 * cases, left it alone. The context routines come first, then the game-object routines that
 * create, run and use a context, and last the script events.
 */
#include "title/game/object_properties/object_script_context.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"

namespace object_script_context_test {

namespace Osc = ObjectScriptContext;
namespace So = ScriptedObject;
using Log = std::vector<std::string>;

// The records lie at least 0x1000 bytes apart, more than the largest offset used in any of them
// (860, the game object's context link), so a write to one can't reach another.
constexpr uint32_t kCtx = 0x500000;
constexpr uint32_t kObj = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kObjVtable = 0x540000;
constexpr uint32_t kScreen = 0x550000;
constexpr uint32_t kChar = 0x560000;
constexpr uint32_t kCharVtable = 0x561000;
// Scratch guest addresses for the fakes behind virtual slots.
constexpr uint32_t kSlot87 = 0x600010;
// These numbers do double duty: put_game_object stores them in the virtual table, and fake()
// registers a handler under the same number, so a virtual call lands in the fake.
constexpr uint32_t kSlot117 = 0x600020;
constexpr uint32_t kSlot118 = 0x600030;
constexpr uint32_t kSlot119 = 0x600040;
constexpr uint32_t kSlot126 = 0x600050;
constexpr uint32_t kSlot127 = 0x600060;

// Leaves the context record to each test, because the routines under test differ in which of its
// fields they read and which they must write.
class ObjectScriptContextTest : public GuestTest {
 protected:
  // A game object whose virtual slots 87, 117, 118 and 119 are fakes.
  void put_game_object(uint32_t self) {
    // Slot 119 is the highest one used on the game object, so 120 entries cover the table. Zeroing
    // them first leaves an address only in the four slots set below.
    for (uint32_t slot = 0; slot < 120; ++slot) st32(kObjVtable + 4 * slot, 0);
    st32(kObjVtable + 4 * So::kSlotWaitSatisfied, kSlot87);
    st32(kObjVtable + 4 * So::kSlotScriptCall117, kSlot117);
    st32(kObjVtable + 4 * So::kSlotScriptCall118, kSlot118);
    st32(kObjVtable + 4 * So::kSlotBusy119, kSlot119);
    put_object(self, kObjVtable);
  }
};

TEST_F(ObjectScriptContextTest, ConstructStartsTheTimerOnTheFrameCounter) {
  uint32_t base_ecx = 0;
  // The fake base constructor puts 0x1111 in the table word. The later check for this class's
  // table therefore holds only if the derived constructor stores its table after the base call
  // returns.
  fake(guest_addr::ScriptMachine_Construct, "ScriptMachine_Construct")
      .does([&](GuestContext& g, const FakeCall&) { base_ecx = g.g_ecx; st32(g.g_ecx, 0x1111); });
  st32(guest_data::SteppedFrameCount, 1234);
  // Fills the four words at 200 to 212 (object, script key, timer start, flags) with 9, so the
  // zeros and the 1234 expected below must come from the constructor.
  put_words(kCtx + Osc::kObject, {9, 9, 9, 9});
  EXPECT_EQ(call_this(ObjectScriptContext_Construct, kCtx), 0);
  EXPECT_EQ(base_ecx, kCtx);
  EXPECT_EQ(c.g_eax, kCtx);
  EXPECT_EQ(ld32(kCtx), guest_data::ObjectScriptContext_vtable);
  EXPECT_EQ(ld32(kCtx + Osc::kObject), 0u);
  EXPECT_EQ(ld32(kCtx + Osc::kScriptKey), 0u);
  EXPECT_EQ(ld32(kCtx + Osc::kTimerStart), 1234u);
  EXPECT_EQ(ld32(kCtx + Osc::kFlags), 0u);
}

TEST_F(ObjectScriptContextTest, DestructPutsBackItsTableAndContinuesIntoTheBase) {
  uint32_t seen = 0;
  // Samples the table word at the moment the base destructor is entered. The test never sets that
  // word itself, so the expected value proves the store happens before the jump.
  auto& base = fake(guest_addr::ScriptMachine_Destruct, "ScriptMachine_Destruct")
                   .does([&](GuestContext& g, const FakeCall&) { seen = ld32(g.g_ecx); });
  EXPECT_EQ(call_this(ObjectScriptContext_Destruct, kCtx), 0);
  ASSERT_EQ(base.count(), 1u);
  EXPECT_EQ(base.call(0).ecx, kCtx);
  // The base sees the caller's own return address because it is reached by a jump. A nested call
  // would have put a different one there.
  EXPECT_EQ(base.call(0).ret, kTestReturn);
  EXPECT_EQ(seen, guest_data::ObjectScriptContext_vtable);
}

TEST_F(ObjectScriptContextTest, DeletingDestructFreesOnBitZero) {
  fake(guest_addr::ScriptMachine_Destruct, "ScriptMachine_Destruct");
  expect_deleting_dtor(ObjectScriptContext_DeletingDestruct, guest_addr::MemFree, kCtx,
                       [&](uint32_t, uint32_t) {
                         // The base destructor must be the first logged call, so the context is
                         // torn down before its memory is released.
                         EXPECT_EQ(call_log().at(0), "ScriptMachine_Destruct");
                       });
}

TEST_F(ObjectScriptContextTest, BindWithoutAnObjectFails) {
  auto& load = fake(guest_addr::ScriptMachine_Bind, "ScriptMachine_Bind").pops(4).returns(1);
  // A stale link that Bind must overwrite: it stores the object before testing it for 0, so even
  // the refused call leaves the field at 0.
  st32(kCtx + Osc::kObject, 0x777);
  // With all bits of EAX set beforehand, AL can only read 0 if the routine clears it.
  c.g_eax = 0xFFFFFFFF;
  EXPECT_EQ(call_this(ObjectScriptContext_Bind, kCtx, 0u), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kCtx + Osc::kObject), 0u);
  EXPECT_EQ(load.count(), 0u);
}

TEST_F(ObjectScriptContextTest, BindFailsWhenTheProgramDoesNotLoad) {
  // AL is 0 while the upper 24 bits are set. Bind must look at the low byte alone; a test of the
  // whole register would take this for success.
  fake(guest_addr::ScriptMachine_Bind, "ScriptMachine_Bind").pops(4).returns(0xFFFFFF00u);
  fake(guest_addr::ScriptMachine_IsEventRunning, "IsEventRunning").pops(4).returns(1);
  EXPECT_EQ(call_this(ObjectScriptContext_Bind, kCtx, kObj), 4);
  EXPECT_EQ(c.al(), 0);
  // A failed load doesn't undo the link to the object. GameObject_CreateScriptContext copes with
  // that by destroying the context.
  EXPECT_EQ(ld32(kCtx + Osc::kObject), kObj);
  EXPECT_EQ(call_log(), (Log{"ScriptMachine_Bind"}));
}

TEST_F(ObjectScriptContextTest, BindFollowsTheMainEntry) {
  auto& load = fake(guest_addr::ScriptMachine_Bind, "ScriptMachine_Bind").pops(4).returns(1);
  auto& running = fake(guest_addr::ScriptMachine_IsEventRunning, "IsEventRunning").pops(4);
  // The fake leaves 255 in AL, so the later check for AL = 1 shows that Bind sets its own result
  // instead of passing on what StartEvent returned.
  auto& start = fake(guest_addr::ScriptMachine_StartEvent, "StartEvent").pops(4).returns(255);

  // The main entry keeps running: bit 0 set, entry 255 not started.
  running.returns(1);
  // Starts with just the timer-counter bit set. Bind must change bit 0 alone: 2 becomes 3 while
  // the main entry runs, and in the second round 3 goes back to 2.
  st32(kCtx + Osc::kFlags, 2);
  EXPECT_EQ(call_this(ObjectScriptContext_Bind, kCtx, kObj), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kCtx + Osc::kFlags), 3u);
  EXPECT_EQ(call_log(), (Log{"ScriptMachine_Bind", "IsEventRunning"}));
  EXPECT_EQ(load.call(0).ecx, kCtx);
  EXPECT_EQ(load.call(0).args[0], kObj);
  EXPECT_EQ(running.call(0).args[0], 256u);

  // It ended during the load: bit 0 cleared and entry 255 started at once.
  clear_calls();
  running.returns(0xFFFFFF00u);
  EXPECT_EQ(call_this(ObjectScriptContext_Bind, kCtx, kObj), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kCtx + Osc::kFlags), 2u);
  EXPECT_EQ(call_log(), (Log{"ScriptMachine_Bind", "IsEventRunning", "StartEvent"}));
  EXPECT_EQ(start.call(0).ecx, kCtx);
  EXPECT_EQ(start.call(0).args[0], 255u);
}

TEST_F(ObjectScriptContextTest, WaitTestAsksTheBoundObject) {
  put_game_object(kObj);
  auto& slot87 = fake(kSlot87, "slot87").pops(4);
  st32(kCtx + Osc::kObject, kObj);
  const struct {
    uint32_t eax;
    uint8_t al;
  } cases[] = {{1, 1}, {0, 0}, {0xFFFFFF00u, 0}, {0x80, 1}};
  // The object's answer is reduced to exactly 0 or 1 from its low byte: 0x80 gives 1, while
  // 0xFFFFFF00 gives 0 because its low byte is empty.
  for (const auto& k : cases) {
    slot87.returns(k.eax);
    // 0xFFFFFFFD is wait code -3. The context doesn't interpret it; the check after the loop
    // expects the same value to reach the object.
    EXPECT_EQ(call_this(ObjectScriptContext_IsWaitSatisfied, kCtx, 0xFFFFFFFDu), 4);
    EXPECT_EQ(c.al(), k.al) << k.eax;
  }
  EXPECT_EQ(slot87.call(0).ecx, kObj);
  EXPECT_EQ(slot87.call(0).args[0], 0xFFFFFFFDu);

  st32(kCtx + Osc::kObject, 0);
  slot87.clear();
  // Code -1 is one the game object would answer with yes, so the 0 here comes from the missing
  // object and not from the code.
  EXPECT_EQ(call_this(ObjectScriptContext_IsWaitSatisfied, kCtx, 0xFFFFFFFFu), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(slot87.count(), 0u);
}

TEST_F(ObjectScriptContextTest, TimerCountsWithTheCounterItsFlagChooses) {
  st32(guest_data::SteppedFrameCount, 100);
  st32(guest_data::GameStateFrameCounter, 5000);
  // The flag word hasn't been written yet, so this relies on guest memory starting at zero there;
  // with bit 1 clear the timer uses SteppedFrameCount.
  EXPECT_EQ(call_this(ObjectScriptContext_RestartTimer, kCtx), 0);
  EXPECT_EQ(ld32(kCtx + Osc::kTimerStart), 100u);
  st32(guest_data::SteppedFrameCount, 130);
  EXPECT_EQ(call_this(ObjectScriptContext_GetElapsed, kCtx), 0);
  EXPECT_EQ(c.g_eax, 30u);
  // After the switch the elapsed value is the difference of two different counters.
  st32(kCtx + Osc::kFlags, Osc::kFlagGameCounter);
  EXPECT_EQ(call_this(ObjectScriptContext_GetElapsed, kCtx), 0);
  // 5000 - 100 = 4900: the start came from one counter and the current value from the other. A
  // script that switches counters has to restart the timer before the elapsed value means
  // anything.
  EXPECT_EQ(c.g_eax, 4900u);
  EXPECT_EQ(call_this(ObjectScriptContext_RestartTimer, kCtx), 0);
  EXPECT_EQ(ld32(kCtx + Osc::kTimerStart), 5000u);
  // Wrapping.
  st32(kCtx + Osc::kTimerStart, 0xFFFFFFF0u);
  st32(guest_data::GameStateFrameCounter, 0x10);
  EXPECT_EQ(call_this(ObjectScriptContext_GetElapsed, kCtx), 0);
  // Unsigned subtraction carries across the wrap: 0x10 - 0xFFFFFFF0 = 0x20, that is 16 ticks up to
  // zero and 16 after it.
  EXPECT_EQ(c.g_eax, 0x20u);
}

// Starts every case from a placement that passes all the checks, so a test needs to spoil only the
// part it is about. Index 0 counts as a script, since only negative indices are refused.
class CreateScriptContextTest : public ObjectScriptContextTest {
 protected:
  void SetUp() override {
    ObjectScriptContextTest::SetUp();
    st32(kObj + RegisteredObject::kResourceNode, kNode);
    st32(kNode + So::kNodeFlags, So::kNodeHasScript);
    st32(kNode + So::kNodeScriptIndex, 0);
    fake(guest_addr::ScriptMachine_Construct, "ScriptMachine_Construct");
    fake(guest_addr::ScriptMachine_IsEventRunning, "IsEventRunning").pops(4).returns(1);
    // Slot 0 must hold the deleting destructor's guest address, because a context that fails to
    // bind is destroyed through its virtual table.
    put_vtable(guest_data::ObjectScriptContext_vtable,
               {guest_addr::ObjectScriptContext_DeletingDestruct});
  }
};

TEST_F(CreateScriptContextTest, NothingWithoutAScriptOnThePlacement) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kCtx);
  // Each row breaks one condition: no node, no flags, every flag except the script bit, index -1,
  // and the lowest signed index. Read as unsigned, the last two would pass for large valid
  // indices.
  const struct {
    uint32_t node, flags, index;
  } cases[] = {{0, So::kNodeHasScript, 0},
               {kNode, 0, 0},
               {kNode, ~So::kNodeHasScript, 0},
               {kNode, So::kNodeHasScript, 0xFFFFFFFFu},
               {kNode, So::kNodeHasScript, 0x80000000u}};
  for (const auto& k : cases) {
    st32(kObj + RegisteredObject::kResourceNode, k.node);
    st32(kNode + So::kNodeFlags, k.flags);
    st32(kNode + So::kNodeScriptIndex, k.index);
    // These early exits leave the context field untouched, so 0x1111 must survive. A failed
    // allocation behaves differently and overwrites it with 0.
    st32(kObj + So::kScriptContext, 0x1111);
    c.g_eax = 0xFFFFFFFF;
    EXPECT_EQ(call_this(GameObject_CreateScriptContext, kObj), 0);
    EXPECT_EQ(c.al(), 0);
    EXPECT_EQ(ld32(kObj + So::kScriptContext), 0x1111u);
  }
  // The count isn't reset inside the loop, so this one check covers all five rows.
  EXPECT_EQ(alloc.count(), 0u);
}

TEST_F(CreateScriptContextTest, MakesAndBindsTheContext) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kCtx);
  auto& load = fake(guest_addr::ScriptMachine_Bind, "ScriptMachine_Bind").pops(4).returns(1);
  EXPECT_EQ(call_this(GameObject_CreateScriptContext, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kObj + So::kScriptContext), kCtx);
  EXPECT_EQ(alloc.call(0).args[0], 216u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  // The order matters: the base constructor has to run before Bind uses the context. StartEvent is
  // absent because the fixture reports the main entry as still running.
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "ScriptMachine_Construct", "ScriptMachine_Bind",
                             "IsEventRunning"}));
  EXPECT_EQ(load.call(0).args[0], kObj);
  EXPECT_EQ(ld32(kCtx + Osc::kObject), kObj);
  EXPECT_EQ(ld32(kCtx), guest_data::ObjectScriptContext_vtable);
}

TEST_F(CreateScriptContextTest, DestroysAContextThatCannotBind) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kCtx);
  fake(guest_addr::ScriptMachine_Bind, "ScriptMachine_Bind").pops(4).returns(0);
  auto& destroy = fake(guest_addr::ObjectScriptContext_DeletingDestruct, "DeletingDestruct").pops(4);
  EXPECT_EQ(call_this(GameObject_CreateScriptContext, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  // The field held the context while Bind ran and must be cleared after the destruction, or the
  // per-frame run would step a context that no longer exists.
  EXPECT_EQ(ld32(kObj + So::kScriptContext), 0u);
  ASSERT_EQ(destroy.count(), 1u);
  EXPECT_EQ(destroy.call(0).ecx, kCtx);
  // Argument 1 has bit 0 set, which asks the deleting destructor to release the memory as well as
  // tear the context down.
  EXPECT_EQ(destroy.call(0).args[0], 1u);
}

TEST_F(CreateScriptContextTest, AllocationFailureLeavesNoContext) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  // The allocation result is stored before it is tested, so an old pointer is replaced by 0 even
  // though no context gets made.
  st32(kObj + So::kScriptContext, 0x1111);
  EXPECT_EQ(call_this(GameObject_CreateScriptContext, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObj + So::kScriptContext), 0u);
  EXPECT_EQ(call_log(), (Log{"MemAlloc"}));
}

TEST_F(ObjectScriptContextTest, RunScriptStartsEntry255OnceAfterTheMainEntryEnds) {
  auto& running = fake(guest_addr::ScriptMachine_IsEventRunning, "IsEventRunning").pops(4);
  auto& start = fake(guest_addr::ScriptMachine_StartEvent, "StartEvent").pops(4).returns(3);
  auto& step = fake(guest_addr::ScriptMachine_StepThreads, "StepThreads");
  st32(kObj + So::kScriptContext, kCtx);
  // Both bits are set so that the second frame can show that just the main-entry bit is dropped,
  // from 3 to 2.
  st32(kCtx + Osc::kFlags, Osc::kFlagMainRunning | Osc::kFlagGameCounter);

  running.returns(1);
  EXPECT_EQ(call_this(GameObject_RunScript, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"IsEventRunning", "StepThreads"}));
  EXPECT_EQ(running.call(0).args[0], 256u);
  EXPECT_EQ(step.call(0).ecx, kCtx);

  clear_calls();
  running.returns(0);
  EXPECT_EQ(call_this(GameObject_RunScript, kObj), 0);
  // StartEvent comes before StepThreads, so entry 255 is already started when this same frame
  // steps the threads.
  EXPECT_EQ(call_log(), (Log{"IsEventRunning", "StartEvent", "StepThreads"}));
  EXPECT_EQ(start.call(0).args[0], 255u);
  EXPECT_EQ(ld32(kCtx + Osc::kFlags), Osc::kFlagGameCounter);

  clear_calls();
  EXPECT_EQ(call_this(GameObject_RunScript, kObj), 0);
  // The fake would still report the main entry as ended, but with bit 0 clear the question isn't
  // asked again. That is what keeps entry 255 from starting every frame.
  EXPECT_EQ(call_log(), (Log{"StepThreads"}));

  clear_calls();
  st32(kObj + So::kScriptContext, 0);
  EXPECT_EQ(call_this(GameObject_RunScript, kObj), 0);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ObjectScriptContextTest, SetScriptVariable5FromTheFlagByte) {
  auto& set = fake(guest_addr::ScriptMachine_SetLowVariable, "SetLowVariable").pops(8);
  st32(kObj + So::kScriptContext, kCtx);
  // Only the low byte of the argument counts: 0xFF becomes 1, while 0x100 and 0xFFFFFF00 become 0
  // although the whole word isn't zero.
  const struct {
    uint32_t arg, value;
  } cases[] = {{0, 0}, {1, 1}, {0xFF, 1}, {0x100, 0}, {0xFFFFFF00u, 0}};
  for (const auto& k : cases) {
    set.clear();
    EXPECT_EQ(call_this(GameObject_SetScriptVariable5, kObj, k.arg), 4);
    ASSERT_EQ(set.count(), 1u);
    EXPECT_EQ(set.call(0).ecx, kCtx);
    EXPECT_EQ(set.call(0).args[0], 5u);
    EXPECT_EQ(set.call(0).args[1], k.value) << k.arg;
  }
  set.clear();
  st32(kObj + So::kScriptContext, 0);
  EXPECT_EQ(call_this(GameObject_SetScriptVariable5, kObj, 1u), 4);
  EXPECT_EQ(set.count(), 0u);
}

TEST_F(ObjectScriptContextTest, ObjectAnswersItsWaitCodes) {
  put_game_object(kObj);
  auto& busy = fake(kSlot119, "slot119");
  // The last column shows that slot 119 is consulted for -3 alone. Codes -5 and -1 are satisfied
  // even though the object reports busy, and their neighbours -6 and -2 are refused, so the codes
  // are matched singly and not as a range.
  const struct {
    int32_t code;
    uint32_t busy_eax;
    uint8_t al;
    size_t busy_calls;
  } cases[] = {{-5, 1, 1, 0}, {-1, 1, 1, 0}, {-3, 0, 1, 1}, {-3, 1, 0, 1},
               {-3, 0xFFFFFF00u, 1, 1}, {-6, 0, 0, 0}, {-10, 0, 0, 0}, {0, 0, 0, 0},
               {3, 0, 0, 0}, {-2, 0, 0, 0}};
  for (const auto& k : cases) {
    busy.clear();
    busy.returns(k.busy_eax);
    c.g_eax = 0xFFFFFFFF;
    EXPECT_EQ(call_this(GameObject_IsScriptWaitSatisfied, kObj, static_cast<uint32_t>(k.code)), 4);
    EXPECT_EQ(c.al(), k.al) << k.code;
    EXPECT_EQ(busy.count(), k.busy_calls) << k.code;
  }
}

TEST_F(ObjectScriptContextTest, FixedAnswers) {
  EXPECT_EQ(call_this(ReturnTrueOneArg, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 1u);  // AL alone is the answer
  EXPECT_EQ(call_this(Return10000, kObj), 0);
  EXPECT_EQ(c.g_eax, 10000u);
  // The call before left 10000 in EAX, so it is cleared here to make the next check meaningful.
  c.g_eax = 0;
  EXPECT_EQ(call_this(Return10000OneArg, kObj, 5u), 4);
  EXPECT_EQ(c.g_eax, 10000u);
}

TEST_F(ObjectScriptContextTest, ForwardToSlot117ReturnsStraightToTheCaller) {
  put_game_object(kObj);
  auto& slot = fake(kSlot117, "slot117").pops(8).returns(0x42);
  // The 8 popped bytes are the slot's own: the forwarder jumps, so the slot's return cleans up
  // both arguments and goes straight back to the caller.
  EXPECT_EQ(call_this(GameObject_ForwardToSlot117, kObj, 7u, 9u), 8);
  ASSERT_EQ(slot.count(), 1u);
  EXPECT_EQ(slot.call(0).ecx, kObj);
  EXPECT_EQ(slot.call(0).ret, kTestReturn);
  EXPECT_EQ(slot.call(0).args[0], 7u);
  EXPECT_EQ(slot.call(0).args[1], 9u);
  EXPECT_EQ(c.g_eax, 0x42u);
}

TEST_F(ObjectScriptContextTest, ScriptKeyToSlot118) {
  put_game_object(kObj);
  // The slot pops its four arguments (16 bytes) itself, while the routine still pops just the one
  // it received, hence 4 in the check below.
  auto& slot = fake(kSlot118, "slot118").pops(16).returns(0x55);
  st32(kObj + So::kScriptContext, kCtx);
  st32(kCtx + Osc::kScriptKey, 0x77);
  EXPECT_EQ(call_this(GameObject_ScriptKeyToSlot118, kObj, 0x1234u), 4);
  // Nothing writes EAX after the virtual call, so the slot's result becomes the routine's result.
  EXPECT_EQ(c.g_eax, 0x55u);
  ASSERT_EQ(slot.count(), 1u);
  EXPECT_EQ(slot.call(0).ecx, kObj);
  EXPECT_EQ(slot.call(0).args[0], 0x77u);
  EXPECT_EQ(slot.call(0).args[1], 0x1234u);
  EXPECT_EQ(slot.call(0).args[2], 1u);
  EXPECT_EQ(slot.call(0).args[3], 1u);
}

TEST_F(ObjectScriptContextTest, ScriptKeyToSlot118FlaggedByTheLevelPackage) {
  put_game_object(kObj);
  auto& slot = fake(kSlot118, "slot118").pops(16).returns(0x118);
  auto& registered = fake(guest_addr::SmallObject_GetRegistered, "SmallObject_GetRegistered");
  st32(kObj + So::kScriptContext, kCtx);
  st32(kCtx + Osc::kScriptKey, 0x99);
  // The rows cover both sources of the level object. If the node has an owner, the registered
  // object isn't looked up (0 calls); with no node, or a node without an owner, it is looked up
  // once. The last row finds no owner either way, so the flag stays 1 even though the key in
  // memory is one of the two quiet ones.
  const struct {
    uint32_t node, node_owner, registered, key, flag;
    size_t registered_calls;
  } cases[] = {
      {kNode, kOwner, 0, 0x0100015C, 0, 0},  {kNode, kOwner, 0, 0x010000A9, 0, 0},
      {kNode, kOwner, 0, 0x01000001, 1, 0},  {0, 0, kOwner, 0x010000A9, 0, 1},
      {kNode, 0, kOwner, 0x0100015C, 0, 1},  {kNode, 0, 0, 0x0100015C, 1, 1},
  };
  for (const auto& k : cases) {
    slot.clear();
    registered.clear();
    registered.returns(k.registered);
    st32(kObj + RegisteredObject::kResourceNode, k.node);
    st32(kNode + ResourceNode::kOwner, k.node_owner);
    st32(kOwner + SmallObject::kPackageKey, k.key);
    EXPECT_EQ(call_this(GameObject_ScriptKeyToSlot118Flagged, kObj, 0x44u), 4);
    ASSERT_EQ(slot.count(), 1u);
    EXPECT_EQ(slot.call(0).args[0], 0x99u);
    EXPECT_EQ(slot.call(0).args[1], 0x44u);
    EXPECT_EQ(slot.call(0).args[2], 0u);
    EXPECT_EQ(slot.call(0).args[3], k.flag) << std::hex << k.key;
    ASSERT_EQ(registered.count(), k.registered_calls);
    if (k.registered_calls != 0) {
      EXPECT_EQ(registered.call(0).ecx, guest_data::GameProgress);
    }
  }
}

TEST_F(ObjectScriptContextTest, CharacterEventsCallTheActiveCharacter) {
  put_vtable(kCharVtable, {});
  // Slots 126 and 127 lie beyond the 120 entries of the game object's table, so the character gets
  // a table of its own.
  st32(kCharVtable + 4 * 126, kSlot126);
  st32(kCharVtable + 4 * 127, kSlot127);
  put_object(kChar, kCharVtable);
  auto& s126 = fake(kSlot126, "slot126").pops(4);
  auto& s127 = fake(kSlot127, "slot127").pops(4);
  st32(guest_data::ActiveCharacter, kChar);
  EXPECT_EQ(call_this(GameObject_HandleScriptEvent, kObj, 100u), 4);
  EXPECT_EQ(call_this(GameObject_HandleScriptEvent, kObj, 101u), 4);
  EXPECT_EQ(call_log(), (Log{"slot126", "slot127"}));
  EXPECT_EQ(s126.call(0).ecx, kChar);
  EXPECT_EQ(s126.call(0).args[0], 0u);
  EXPECT_EQ(s127.call(0).args[0], 0u);

  clear_calls();
  // With no active character both events are still accepted and pop their argument, but no virtual
  // call is made.
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_this(GameObject_HandleScriptEvent, kObj, 100u), 4);
  EXPECT_EQ(call_this(GameObject_HandleScriptEvent, kObj, 101u), 4);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ObjectScriptContextTest, ScreenAndCounterEvents) {
  st32(guest_data::GameStateInGameScreen, kScreen);
  EXPECT_EQ(call_this(GameObject_HandleScriptEvent, kObj, 10u), 4);
  EXPECT_EQ(ld32(kScreen + ScriptScreen::kCounterShown), 5u);
  EXPECT_EQ(ld32(kScreen + ScriptScreen::kCounterTotal), 50u);
  EXPECT_EQ(ld8(kScreen + ScriptScreen::kShown), 1u);
  EXPECT_EQ(ld32(kScreen + ScriptScreen::kCounterKind), 3u);

  st32(kObj + So::kScriptContext, kCtx);
  st32(kCtx + Osc::kFlags, Osc::kFlagMainRunning);
  EXPECT_EQ(call_this(GameObject_HandleScriptEvent, kObj, 7u), 4);
  // 1 | 2 = 3: switching the timer to the game-state counter must not lose the main-entry bit,
  // which the per-frame run still needs to start entry 255.
  EXPECT_EQ(ld32(kCtx + Osc::kFlags), 3u);

  // Other events change nothing.
  st32(kObj + So::kScriptContext, 0);
  // Event 7 has no context to mark here, and 11 matches none of the handled codes; both must
  // simply return.
  EXPECT_EQ(call_this(GameObject_HandleScriptEvent, kObj, 7u), 4);
  EXPECT_EQ(call_this(GameObject_HandleScriptEvent, kObj, 11u), 4);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ObjectScriptContextTest, SwitchEventTurnsOnTheSwitchResources) {
  // Slot 1: a switch's subclass; slot 3: an unrelated class; slot 5: a switch; others empty.
  constexpr uint32_t kDataVtable = 0x570000;
  constexpr uint32_t kOtherVtable = 0x571000;
  constexpr uint32_t kSubDescriptor = 0x572000;
  constexpr uint32_t kOtherDescriptor = 0x573000;
  constexpr uint32_t kDescSlot = 0x600070;
  constexpr uint32_t kOtherDescSlot = 0x600080;
  // The first word of a descriptor links to its parent. The subclass therefore reaches the switch
  // descriptor in one step, while the unrelated class ends at 0 without meeting it.
  st32(kSubDescriptor, guest_data::SwitchObject_TypeDescriptor);
  st32(kOtherDescriptor, 0);
  put_vtable(kDataVtable, {kDescSlot});
  put_vtable(kOtherVtable, {kOtherDescSlot});
  const uint32_t data[8] = {0, 0x580000, 0, 0x581000, 0, 0x582000, 0, 0};
  put_object(data[1], kDataVtable);
  put_object(data[3], kOtherVtable);
  put_object(data[5], kDataVtable);
  // Answers by slot number, so the empty slots return 0, and the handler has to skip those before
  // it makes a virtual call on the data.
  auto& get = fake(guest_addr::RegisteredObject_GetResourceData, "GetResourceData")
                  .pops(8)
                  .does([&](GuestContext& g, const FakeCall& k) { g.g_eax = data[k.args[0]]; });
  // Slots 1 and 5 share one virtual table, so the fake tells the objects apart by ECX: the first
  // reports the subclass descriptor, the other the switch descriptor itself.
  fake(kDescSlot, "descriptor").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = g.g_ecx == data[1] ? kSubDescriptor : guest_data::SwitchObject_TypeDescriptor;
  });
  fake(kOtherDescSlot, "descriptor").returns(kOtherDescriptor);
  auto& turn_on = fake(guest_addr::SwitchObject_TurnOn, "TurnOn");
  EXPECT_EQ(call_this(GameObject_HandleScriptEvent, kObj, 0x16000022u), 4);
  // An empty slot must not end the search: slot 0 is already empty, yet all eight are asked for.
  ASSERT_EQ(get.count(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(get.call(i).ecx, kObj);
    EXPECT_EQ(get.call(i).args[0], i);
    EXPECT_EQ(get.call(i).args[1], 0u);
  }
  // Slot 1 qualifies through its parent and slot 5 by direct match, in slot order; the object in
  // slot 3 is left alone.
  ASSERT_EQ(turn_on.count(), 2u);
  EXPECT_EQ(turn_on.call(0).ecx, data[1]);
  EXPECT_EQ(turn_on.call(1).ecx, data[5]);
}

}  // namespace object_script_context_test
