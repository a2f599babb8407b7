/*
 * Exercises a script machine that interprets bytecode for cooperative threads, by laying out its
 * records by hand in emulated memory and checking registers and memory after the calls. A fixture
 * fills the interpreter's jump tables and virtual table, and its helpers build a machine at a
 * fixed address, write instructions, start threads and execute one instruction. The tests go from
 * binding and thread slots through variables and the frame step to the opcodes. The helpers share
 * the machine's current-thread word, so a thread must be made current before its locals are read
 * or written.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"

namespace script_machine_test {

// The record is 200 bytes: thread count at +4, budget for threads at +8, status at +12, variable
// and routine counts from +18, pointers from +24, the embedded thread at +48, sixteen slot words
// from +132 and the current thread at +196.
constexpr uint32_t kM = 0x500000;          // the machine
// An instruction takes 8 bytes: opcode, B1, B2, B3, then a 32-bit IMM. Instruction 6 is therefore
// at kCode + 48.
constexpr uint32_t kCode = 0x510000;       // instructions
// A routine record is 16 bytes: the 16-bit start index, the disabled byte at +2 and, at +14, the
// byte that makes the routine run in the embedded thread.
constexpr uint32_t kRoutines = 0x520000;   // routine table
// Holds one routine number per byte. Events below the routine count name a routine directly; those
// from 256 up read this table at event - 255, so event 258 reads byte 3.
constexpr uint32_t kEvents = 0x521000;     // event table
constexpr uint32_t kVars = 0x522000;       // machine variables
constexpr uint32_t kEmbLocals = 0x523000;  // the embedded thread's locals
// Carries the instruction index into the interpreter and back out. Without a jump it comes back
// one past the instruction that ran.
constexpr uint32_t kCursorWord = 0x524000;
constexpr uint32_t kWaitTest = 0x530000;   // virtual slot 2 of the test's machines
constexpr uint32_t kStranger = 0x531000;   // a jump-table word that names no handler
// This thread record is 84 bytes inside the machine, +48 to +132, and ends where the slot table
// begins. Its locals pointer at +8 is the machine word at +56.
constexpr uint32_t kEmbedded = kM + 48;

// The test's opcode assignment: the handlers of the interpreter's list in order from opcode 2, with
// 28 left out: every handler answers its own opcode, and 28 is the code that ends a thread.
enum Op : uint8_t {
  // SetUp pairs these values with its handler list by position, so a name inserted here without a
  // matching list entry would move the later opcodes onto other handlers.
  kArithRev = 2, kArithImm, kMove, kElse, kIfImm, kIfVar, kElseIfVar, kElseIfImm, kAndVar, kAndImm,
  kEndIf, kWhileVar, kWhileImm, kJump, kCase, kSwitch, kEndSwitch, kRepeat, kEndRepeat, kWait,
  kWaitImm, kCall, kStart, kReturn, kRandom, kJumpUnwind, kEndsThread, kJumpAbs, kAtomic, kPause, kResume,
  kRestart, kKill, kIsRunning, kTestBit, kSetBit, kTableRead, kTableWrite, kDefault, kReadClock,
  kWriteClock, kNop,
};
// Routed to the same handler as kNop. The table instructions expect this code in the instruction
// just before the first data word.
constexpr uint8_t kHeader = 56;    // the table header code
constexpr uint8_t kStrange = 50;   // a code whose table word names no handler

// Condition bytes of the test's compare table: code n picks comparison n.
enum Cond : uint8_t { kEq = 1, kGt, kLt, kGe, kLe, kNe, kNot = 8 };
// Operators of the test's operator table: number n picks body n.
enum Oper : uint8_t { kAdd = 1, kSub, kMul, kDiv, kNegMul, kNegDiv, kShl, kSar, kAnd, kOr, kXor };

// Thread records are checked by offset: +0 wait, +4 age, +8 locals pointer, +12 call frames of 4
// bytes, +36 repeat counters, +52 instruction index, +54 truth stack, +62 switch stack, +70 to +73
// the repeat, condition, call and switch depths, +74 atomic flag, +75 routine, +76 pause, +77
// budget, and +80 a mark that the open condition belongs to a while.
class ScriptMachineTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // Order matters: entries 0 to 25 serve opcodes 2 to 27 and entries 26 to 40 serve opcodes 29
    // to 43, since 28 has no entry of its own.
    const uint32_t handlers[] = {
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9267, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A92DF,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9317, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A937A,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A93A1, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9412,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A948D, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A94D9,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A953D, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9574,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A95E2, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A95F7,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9653, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A96A5,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A96B9, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A96EE,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A970E, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9723,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A975E, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A979B,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A97CF, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A97F4,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A984D, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9899,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9934, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A996A,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A99B2, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A99C1,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A99E1, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9ADD,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9BED, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9DCD,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9E4D, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9EB8,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9F00, guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9F6B,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9FE8, guest_addr::ScriptMachine_ExecuteInstruction_Entry1AA036,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1AA08C, guest_addr::ScriptMachine_ExecuteInstruction_Entry1AA0D1,
        guest_addr::ScriptMachine_ExecuteInstruction_Entry1AA10A};
    static_assert(sizeof(handlers) / 4 == 41);
    for (uint32_t op = 2; op <= 60; ++op) {
      uint32_t word = guest_addr::ScriptMachine_ExecuteInstruction_Entry1AA036;  // default
      if (op < kEndsThread) word = handlers[op - 2];
      // The gap at 28 shifts the index by one: opcode 29 takes entry 26 and opcode 43 takes entry
      // 40. From 44 on the bound fails and the default stays.
      if (op > kEndsThread && op - 3 < 41) word = handlers[op - 3];
      if (op == kEndsThread) word = guest_addr::ScriptMachine_ExecuteInstruction_Entry1AA10A;
      if (op == kHeader) word = guest_addr::ScriptMachine_ExecuteInstruction_Entry1AA10A;
      if (op == kStrange) word = kStranger;
      // Codes 0 and 1 have no table word, so the first word belongs to opcode 2.
      st32(guest_data::ScriptMachine_ExecuteInstruction_JumpTable + 4 * (op - 2), word);
    }
    const uint32_t opers[] = {
        guest_addr::Script_ApplyOperator_Entry1A8F96, guest_addr::Script_ApplyOperator_Entry1A8FA3,
        guest_addr::Script_ApplyOperator_Entry1A8FAE, guest_addr::Script_ApplyOperator_Entry1A8FBA,
        guest_addr::Script_ApplyOperator_Entry1A8FC6, guest_addr::Script_ApplyOperator_Entry1A8FD4,
        guest_addr::Script_ApplyOperator_Entry1A8FE2, guest_addr::Script_ApplyOperator_Entry1A8FEF,
        guest_addr::Script_ApplyOperator_Entry1A8FFC, guest_addr::Script_ApplyOperator_Entry1A9007,
        guest_addr::Script_ApplyOperator_Entry1A9012};
    // Word i belongs to operator i + 1: operator 1 uses the first word and 11, the exclusive or,
    // the last.
    for (uint32_t i = 0; i < 11; ++i) st32(guest_data::Script_ApplyOperator_JumpTable + 4 * i, opers[i]);
    const uint32_t conds[] = {guest_addr::Script_Compare_Entry1A906A, guest_addr::Script_Compare_Entry1A9076,
                              guest_addr::Script_Compare_Entry1A9082, guest_addr::Script_Compare_Entry1A908E,
                              guest_addr::Script_Compare_Entry1A909A, guest_addr::Script_Compare_Entry1A90A6};
    // Word i belongs to comparison i + 1. The kNot bit is no part of the index: 9 is kEq inverted,
    // not a ninth comparison.
    for (uint32_t i = 0; i < 6; ++i) st32(guest_data::Script_Compare_JumpTable + 4 * i, conds[i]);
    // Slot 0 destroys the machine, slot 1 takes opcodes above 60, and slot 2 is asked whether a
    // negative wait is over.
    put_vtable(guest_data::ScriptMachine_vtable, {guest_addr::ScriptMachine_DeletingDestruct,
                                                  guest_addr::ScriptMachine_UnhandledCommand, kWaitTest});
    // The flag is read when the call happens, so a test can end a wait between two frames by
    // setting wait_over_.
    wait_test_ = &fake(kWaitTest, "WaitTest").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.set_al(wait_over_ ? 1 : 0);
    });
    random_ = &fake(guest_addr::Random_Int, "Random").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = random_value_;
    });
  }

  // A constructed machine with 3 machine variables, 6 in all, and `routines` routines, routine r
  // starting at instruction 10 r.
  void make_machine(uint8_t routines = 8) {
    // The constructor has to run first, because it clears the pointers at +24, +28, +32 and +56
    // that are filled in below.
    call_this(ScriptMachine_Construct, kM);
    // Six variables less the three of the machine leave numbers 3 to 5 as locals, so a thread's
    // locals block is 12 bytes.
    st8(kM + 18, 6);
    st8(kM + 19, 3);
    st8(kM + 20, routines);
    st32(kM + 24, kVars);
    st32(kM + 28, kCode);
    st32(kM + 32, kRoutines);
    st32(kM + 40, kEvents);
    st32(kM + 56, kEmbLocals);
    for (uint32_t r = 0; r < routines; ++r) st16(kRoutines + 16 * r, static_cast<uint16_t>(10 * r));
  }
  // Writes the whole 8 bytes, so reusing an index leaves nothing of the instruction that stood
  // there.
  void ins(uint32_t k, uint8_t op, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0, uint32_t imm = 0) {
    uint32_t a = kCode + 8 * k;
    st8(a, op);
    st8(a + 1, b1);
    st8(a + 2, b2);
    st8(a + 3, b3);
    st32(a + 4, imm);
  }
  // A thread of `routine` in a slot (through the machine's own starter), made current.
  uint32_t thread(uint32_t routine, uint32_t start = 0) {
    // StartThread answers the slot number plus one, 0 when the slots are full and 0xFF when the
    // routine already runs. The lookup below relies on success: an answer of 1 reads the first
    // slot word at +132.
    call_this(ScriptMachine_StartThread, kM, start, routine);
    uint32_t t = ld32(kM + 132 + 4 * (c.g_eax - 1));
    st32(kM + 196, t);
    return t;
  }
  // One instruction of thread t at index k; AL.
  uint8_t step(uint32_t t, uint32_t k, uint32_t mode = 0) {
    // Local variables are found through the current-thread word, so it has to agree with the
    // thread passed to the interpreter.
    st32(kM + 196, t);
    st32(kCursorWord, k);
    // The checked number is the size of the stack arguments the callee removes, four bytes apiece:
    // three arguments make 12.
    EXPECT_EQ(call_this(ScriptMachine_ExecuteInstruction, kM, kCursorWord, t, mode), 12);
    return c.al();
  }
  uint32_t cursor() const { return ld32(kCursorWord); }
  uint32_t var(uint32_t n) {
    call_this(ScriptMachine_GetVariable, kM, n);
    return c.g_eax;
  }
  // Numbers 0 to 2 reach the shared block and 3 to 5 the locals of the current thread, so call
  // thread() before setting a local.
  void set_var(uint32_t n, uint32_t v) { call_this(ScriptMachine_SetVariable, kM, n, v); }
  uint32_t slot(uint32_t i) const { return ld32(kM + 132 + 4 * i); }

  FakeGuestFunction* wait_test_ = nullptr;
  FakeGuestFunction* random_ = nullptr;
  bool wait_over_ = false;
  uint32_t random_value_ = 0;
};

// --- construction, binding and destruction ------------------------------------------------------

TEST_F(ScriptMachineTest, ConstructLeavesAnEmptyMachine) {
  // The fill pattern tells a field the constructor writes from one it leaves alone: what still
  // reads 0x77777777 was not touched.
  guest_fill(kM, 0x77, 200);
  EXPECT_EQ(call_this(ScriptMachine_Construct, kM), 0);
  EXPECT_EQ(c.g_eax, kM);
  EXPECT_EQ(ld32(kM), guest_data::ScriptMachine_vtable);
  EXPECT_EQ(ld32(kM + 4), 0u);
  // Five is the default budget, which a started thread receives after its first step.
  EXPECT_EQ(ld32(kM + 8), 5u);
  EXPECT_EQ(ld8(kM + 21), 0u);
  for (uint32_t off : {24u, 28u, 32u, 44u, 56u}) EXPECT_EQ(ld32(kM + off), 0u) << off;
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(slot(i), 0u);
  // Left for the binding.
  EXPECT_EQ(ld32(kM + 12), 0x77777777u);
  EXPECT_EQ(ld32(kM + 40), 0x77777777u);
  EXPECT_EQ(ld32(kM + 196), 0x77777777u);
}

// Builds the chain that a bind follows: source, node, data, section, entries, layout. The links
// inside the data are offsets from the word that holds them, so a zero word stands for a missing
// link.
class ScriptBindTest : public ScriptMachineTest {
 protected:
  static constexpr uint32_t kSrc = 0x540000, kNode = 0x541000, kData = 0x542000;
  static constexpr uint32_t kSection = kData + 0x100, kEntries = kData + 0x200, kLayout = kData + 0x400;
  void SetUp() override {
    ScriptMachineTest::SetUp();
    data_ = &fake(guest_addr::ResourceNode_GetData, "GetData").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = data_missing_ ? 0 : kData;
    });
    st32(kSrc + 16, kNode);
    st32(kNode + 48, 1);
    // The offset counts from this word's own address: the word at +88 holds 0x100 - 88 = 168 to
    // reach the section.
    st32(kData + 88, kSection - (kData + 88));
    st32(kSection + 8, kEntries - (kSection + 8));
    st32(kEntries + 8, kLayout - (kEntries + 8));  // entry 1
    st16(kLayout + 20, 0x1234);
    // Five variables in all, two of the machine and three routines. The bind therefore allocates 2
    // * 4 = 8 bytes of machine variables and (5 - 2) * 4 = 12 bytes of locals for the embedded
    // thread.
    st8(kLayout + 29, 5);
    st8(kLayout + 30, 2);
    st8(kLayout + 31, 3);
    for (uint32_t r = 0; r < 3; ++r) {
      st16(kLayout + 36 + 16 * r, static_cast<uint16_t>(2 * r));
      st8(kLayout + 36 + 16 * r + 2, 1);  // disabled until bound
    }
    st8(kLayout + 4 + 1, 2);  // event 256 starts routine 2
    // The code follows the routine records directly: 36 bytes of header plus three records of 16
    // put it at layout + 84.
    uint32_t code = kLayout + 36 + 48;
    // Routine 2 starts at instruction 2 * 2 = 4, so this wait is the first thing the set-up event
    // runs.
    st8(code + 8 * 4, kWaitImm);
    st32(code + 8 * 4 + 4, 10);
    call_this(ScriptMachine_Construct, kM);
  }
  FakeGuestFunction* data_ = nullptr;
  bool data_missing_ = false;
};

TEST_F(ScriptBindTest, BindFollowsTheChainAndStartsTheSetUpEvent) {
  EXPECT_EQ(call_this(ScriptMachine_Bind, kM, kSrc), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(data_->calls()[0].ecx, kNode);
  EXPECT_EQ(ld32(kM + 44), kSrc);
  EXPECT_EQ(ld8(kM + 18), 5u);
  EXPECT_EQ(ld8(kM + 19), 2u);
  EXPECT_EQ(ld8(kM + 20), 3u);
  EXPECT_EQ(ld16(kM + 16), 0x1234u);
  EXPECT_EQ(ld32(kM + 40), kLayout + 4);
  EXPECT_EQ(ld32(kM + 36), kLayout + 22);
  EXPECT_EQ(ld32(kM + 32), kLayout + 36);
  EXPECT_EQ(ld32(kM + 28), kLayout + 84);
  for (uint32_t r = 0; r < 3; ++r) EXPECT_EQ(ld8(kLayout + 36 + 16 * r + 2), 0u);
  uint32_t vars = ld32(kM + 24);
  ASSERT_NE(vars, 0u);
  EXPECT_EQ(heap_.size(vars), 8u);
  EXPECT_EQ(ld32(vars), 0u);
  EXPECT_EQ(ld32(vars + 4), 0u);
  EXPECT_EQ(heap_.size(ld32(kM + 56)), 12u);
  // Event 256 = routine 2 (start 4): a thread that waits after its first instruction.
  uint32_t t = slot(0);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(ld32(kM + 4), 1u);
  EXPECT_EQ(ld8(t + 75), 2u);
  // Index 5 and the stored wait of 10 show that instruction 4 has already run by the time the bind
  // returns.
  EXPECT_EQ(ld16(t + 52), 5u);
  EXPECT_EQ(ld32(t), 10u);
  EXPECT_EQ(ld8(t + 77), 5u);
}

TEST_F(ScriptBindTest, BindFailsWithoutALayoutAndAllocatesNothing) {
  struct Case {
    const char* name;
    int breakage;
  };
  // The 0 in second place marks the case that has no word to clear; there the GetData fake answers
  // 0 instead.
  const uint32_t links[] = {kSrc + 16, 0, kData + 88, kSection + 8, kEntries + 8};
  for (const Case& k : {Case{"no node", 0}, Case{"no data", 1}, Case{"no section", 2}, Case{"no entries", 3},
                        Case{"no layout", 4}}) {
    uint32_t link = links[k.breakage];
    uint32_t saved = link != 0 ? ld32(link) : 0;
    if (link != 0) st32(link, 0);
    data_missing_ = k.breakage == 1;
    clear_calls();
    EXPECT_EQ(call_this(ScriptMachine_Bind, kM, kSrc), 4) << k.name;
    EXPECT_EQ(c.al(), 0) << k.name;
    // A broken chain is noticed before memory is requested, so a machine that fails to bind owns
    // no new blocks.
    EXPECT_EQ(alloc_->calls().size(), 0u) << k.name;
    EXPECT_EQ(slot(0), 0u) << k.name;
    if (link != 0) st32(link, saved);
  }
  data_missing_ = false;
  // With the links restored the same machine binds, so the failed attempts left nothing behind
  // that blocks a later one.
  call_this(ScriptMachine_Bind, kM, kSrc);
  EXPECT_EQ(c.al(), 1);
}

TEST_F(ScriptMachineTest, LoadLayoutOfAnUnboundMachineFails) {
  // The constructor leaves the source word at +44 zero, and a load without a source answers 0 in
  // AL.
  call_this(ScriptMachine_Construct, kM);
  EXPECT_EQ(call_this(ScriptMachine_LoadLayout, kM), 0);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(ScriptMachineTest, DestructFreesThreadsLocalsAndVariables) {
  make_machine();
  // make_machine points these two fields at fixed addresses that did not come from the heap. The
  // destructor frees both, so real blocks have to replace them first.
  uint32_t vars = heap_.alloc(12);
  uint32_t emb = heap_.alloc(12);
  st32(kM + 24, vars);
  st32(kM + 56, emb);
  uint32_t a = thread(1);
  uint32_t b = thread(2);
  // Fetched before the destructor runs, because the record holding this pointer is freed as well.
  uint32_t a_locals = ld32(a + 8);
  st32(b + 8, 0);  // a thread without locals frees only its record
  EXPECT_EQ(call_this(ScriptMachine_Destruct, kM), 0);
  EXPECT_FALSE(heap_.live(a));
  EXPECT_FALSE(heap_.live(a_locals));
  EXPECT_FALSE(heap_.live(b));
  EXPECT_FALSE(heap_.live(emb));
  EXPECT_FALSE(heap_.live(vars));
  EXPECT_EQ(slot(0), a);  // the slot words are left as they were
}

TEST_F(ScriptMachineTest, DeletingDestructFreesTheMachineOnBitZero) {
  expect_deleting_dtor(
      ScriptMachine_DeletingDestruct, guest_addr::MemFree,
      [this] {
        uint32_t m = heap_.alloc(200);
        call_this(ScriptMachine_Construct, m);
        st32(m, 0);  // the destructor stores the machine's table again
        return m;
      },
      [](uint32_t self, uint32_t flags) {
        if ((flags & 1) == 0) { EXPECT_EQ(ld32(self), guest_data::ScriptMachine_vtable); }  // freed: the heap's fill
      });
}

// --- events and threads ---------------------------------------------------------------------------

TEST_F(ScriptMachineTest, StartEventMapsEventsAndRefusesBadOnes) {
  make_machine(4);
  // Each routine waits in its first step, so its thread stays alive and keeps its slot for the
  // checks that follow.
  for (uint32_t r = 0; r < 4; ++r) ins(10 * r, kWaitImm, 0, 0, 0, 5);
  st8(kEvents + 3, 2);   // event 258 = routine 2
  st8(kEvents + 4, 9);   // event 259 names no routine
  struct Case {
    uint32_t event;
    uint32_t result;
    int routine;
  };
  // Event 1 is routine 1 and takes slot 0. Event 258 reads byte 3 of the event table, finds
  // routine 2 and takes slot 1. Event 4 equals the routine count and so names no routine.
  const Case cases[] = {{1, 0, 1}, {258, 1, 2}, {259, 0xFF, -1}, {4, 0xFF, -1}, {0xFFFFFFFF, 0xFF, -1}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(ScriptMachine_StartEvent, kM, k.event), 4);
    EXPECT_EQ(c.g_eax, k.result) << k.event;
    if (k.routine >= 0) {
      EXPECT_EQ(ld8(slot(k.result) + 75), static_cast<uint32_t>(k.routine));
    }
  }
  EXPECT_EQ(ld32(kM + 4), 2u);
  // A disabled routine and a routine that already runs start nothing.
  st8(kRoutines + 16 * 3 + 2, 1);
  // Routine 3 is in range, idle and has free slots, which leaves its disabled byte as the reason
  // for the 0xFF.
  call_this(ScriptMachine_StartEvent, kM, 3u);
  EXPECT_EQ(c.g_eax, 0xFFu);
  uint32_t running = slot(0);
  uint32_t wait = ld32(running);
  // A refused second start must also leave the running thread as it was, hence the comparison of
  // its wait word.
  call_this(ScriptMachine_StartEvent, kM, 1u);
  EXPECT_EQ(c.g_eax, 0xFFu);
  EXPECT_EQ(ld32(running), wait);
  EXPECT_EQ(ld32(kM + 4), 2u);
}

TEST_F(ScriptMachineTest, NewThreadTakesOneStepThenTheMachineBudget) {
  make_machine();
  // A budget other than the default 5 shows that the value in the thread is copied from the
  // machine.
  st32(kM + 8, 7);
  ins(10, kMove, 0, 0, 1, 11);   // var 0 = 11
  ins(11, kMove, 1, 0, 1, 22);   // var 1 = 22
  ins(12, kReturn);
  call_this(ScriptMachine_StartEvent, kM, 1u);
  EXPECT_EQ(c.g_eax, 0u);
  uint32_t t = slot(0);
  EXPECT_EQ(var(0), 11u);
  // The thread begins with a budget of 1, so instruction 11 has not run yet. Only after that first
  // step does +77 receive the machine's 7.
  EXPECT_EQ(var(1), 0u);
  EXPECT_EQ(ld16(t + 52), 11u);
  EXPECT_EQ(ld8(t + 77), 7u);
  EXPECT_EQ(ld8(t + 78), 0u);
  EXPECT_EQ(ld32(kM + 196), t);
}

TEST_F(ScriptMachineTest, RoutineEndingInItsFirstStepLeavesNoThread) {
  make_machine();
  // The thread is created, ends in its first step and is freed before the call returns, so the
  // caller sees 0xFF, the same answer as for a refused start.
  ins(10, kReturn);
  call_this(ScriptMachine_StartEvent, kM, 1u);
  EXPECT_EQ(c.g_eax, 0xFFu);
  EXPECT_EQ(slot(0), 0u);
  EXPECT_EQ(ld32(kM + 4), 0u);
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(ScriptMachineTest, ImmediateRoutineRunsToItsEndInTheEmbeddedThread) {
  make_machine();
  // Byte +14 of the routine record selects the embedded thread. The routine then runs to its
  // return inside the call, takes no slot and leaves the thread count at 0.
  st8(kRoutines + 16 * 2 + 14, 1);
  ins(20, kMove, 0, 0, 1, 1);
  ins(21, kWaitImm, 0, 0, 0, 30);  // stored but not obeyed
  ins(22, kMove, 3, 0, 1, 33);     // local 0 of the embedded thread
  ins(23, kReturn);
  // Leftover repeat and switch depths are planted to check that the embedded record is reset
  // before it is used again.
  st8(kEmbedded + 70, 3);
  st8(kEmbedded + 73, 2);
  // Starting from a nonzero register makes the 0 below a real answer and not a leftover.
  c.g_eax = 0x55;
  EXPECT_EQ(call_this(ScriptMachine_StartEvent, kM, 2u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(var(0), 1u);
  EXPECT_EQ(ld32(kEmbLocals), 33u);
  EXPECT_EQ(ld32(kEmbedded), 30u);
  EXPECT_EQ(ld8(kEmbedded + 75), 2u);
  EXPECT_EQ(ld8(kEmbedded + 70), 0u);
  EXPECT_EQ(ld8(kEmbedded + 73), 0u);
  EXPECT_EQ(ld32(kM + 196), kEmbedded);
  EXPECT_EQ(ld32(kM + 4), 0u);
}

TEST_F(ScriptMachineTest, SeventeenthThreadIsRefused) {
  make_machine(20);
  // Routine 16 gets a wait too, so its refusal comes from the full slot table and not from a
  // routine that ended at once.
  for (uint32_t r = 0; r < 17; ++r) ins(10 * r, kWaitImm, 0, 0, 0, 100);
  for (uint32_t r = 0; r < 16; ++r) {
    call_this(ScriptMachine_StartEvent, kM, r);
    EXPECT_EQ(c.g_eax, r);
  }
  call_this(ScriptMachine_StartEvent, kM, 16u);
  EXPECT_EQ(c.g_eax, 0xFFu);
  EXPECT_EQ(ld32(kM + 4), 16u);
  // The lower-level call reports a full table as 0, where StartEvent turns the same condition into
  // 0xFF.
  call_this(ScriptMachine_StartThread, kM, 0u, 17u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ScriptMachineTest, StartThreadTakesTheLowestFreeSlot) {
  make_machine();
  // The thread keeps only the low 16 bits of the start index, so 0x10023 is stored as 0x23.
  EXPECT_EQ(call_this(ScriptMachine_StartThread, kM, 0x10023u, 1u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  call_this(ScriptMachine_StartThread, kM, 0u, 2u);
  call_this(ScriptMachine_StartThread, kM, 0u, 3u);
  // Freeing slot 1 while slot 2 is still taken separates the lowest free slot from the next unused
  // one: the following start answers 2, which is slot 1 plus one.
  call_this(ScriptMachine_FreeThreadSlot, kM, 1u);
  EXPECT_EQ(ld32(kM + 4), 2u);
  call_this(ScriptMachine_StartThread, kM, 0u, 4u);
  EXPECT_EQ(c.g_eax, 2u);
  uint32_t t = slot(0);
  EXPECT_EQ(ld16(t + 52), 0x23u);
  // A new thread has a budget of 1 until its first step has been taken.
  EXPECT_EQ(ld8(t + 77), 1u);
  EXPECT_EQ(heap_.size(ld32(t + 8)), 12u);
  for (uint32_t off : {70u, 71u, 72u, 73u, 74u, 76u}) EXPECT_EQ(ld8(t + off), 0u) << off;
  EXPECT_EQ(ld32(t), 0u);
  EXPECT_EQ(ld32(t + 4), 0u);
  // Routine 4 already has a thread, which this call reports as 0xFF; a full table would be 0.
  call_this(ScriptMachine_StartThread, kM, 0u, 4u);
  EXPECT_EQ(c.g_eax, 0xFFu);
}

TEST_F(ScriptMachineTest, IsEventRunningLooksAtTheSlots) {
  make_machine();
  // Byte 5 of the table is event 260, so events 3 and 260 both ask about routine 3. Event 8 lies
  // just past the eight routines, 0 to 7.
  st8(kEvents + 5, 3);
  thread(3);
  struct Case {
    uint32_t event;
    uint8_t running;
  };
  for (const Case& k : {Case{3, 1}, Case{260, 1}, Case{2, 0}, Case{8, 0}, Case{0xFFFFFFFF, 0}}) {
    EXPECT_EQ(call_this(ScriptMachine_IsEventRunning, kM, k.event), 4);
    EXPECT_EQ(c.al(), k.running) << k.event;
  }
}

TEST_F(ScriptMachineTest, StepThreadsReturnsAFinishedSlotAndResumesAfterIt) {
  make_machine();
  ins(10, kWaitImm, 0, 0, 0, 50);
  ins(20, kReturn);
  ins(30, kWaitImm, 0, 0, 0, 50);
  // StartThread only records the start index, so none of the three threads has run when
  // StepThreads is called.
  uint32_t a = thread(1, 10);
  thread(2, 20);
  uint32_t b = thread(3, 30);
  EXPECT_EQ(call_this(ScriptMachine_StepThreads, kM), 0);
  // A finished thread interrupts the pass: its slot number is returned and +21 keeps 2, the slot
  // to go on from. The frame is complete only when a call answers 0xFFFFFFFF.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld8(kM + 21), 2u);
  EXPECT_EQ(slot(1), 0u);
  EXPECT_EQ(ld32(a + 4), 1u);
  EXPECT_EQ(ld32(b + 4), 0u);
  EXPECT_EQ(ld32(kEmbedded + 4), 1u);
  call_this(ScriptMachine_StepThreads, kM);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kM + 21), 0u);
  EXPECT_EQ(ld32(a + 4), 1u);
  EXPECT_EQ(ld32(b + 4), 1u);
  EXPECT_EQ(ld32(b), 50u);
  // The machine clock advances once per call and not once per complete pass, so it reads 2
  // although a and b have aged by 1.
  EXPECT_EQ(ld32(kEmbedded + 4), 2u);
}

TEST_F(ScriptMachineTest, FreeingAnUnknownOrEmptyThreadChangesNothing) {
  make_machine();
  uint32_t t = thread(1);
  // Three requests that must do nothing: an address that is in no slot, an empty slot, and a slot
  // number past the sixteen.
  EXPECT_EQ(call_this(ScriptMachine_FreeThreadRecord, kM, 0x5FFF00u), 4);
  EXPECT_EQ(call_this(ScriptMachine_FreeThreadSlot, kM, 5u), 4);
  EXPECT_EQ(call_this(ScriptMachine_FreeThreadSlot, kM, 40u), 4);
  EXPECT_EQ(ld32(kM + 4), 1u);
  EXPECT_TRUE(heap_.live(t));
  EXPECT_EQ(call_this(ScriptMachine_FreeThreadRecord, kM, t), 4);
  EXPECT_FALSE(heap_.live(t));
  EXPECT_EQ(slot(0), 0u);
  EXPECT_EQ(ld32(kM + 4), 0u);
}

// --- variables, operators and comparisons ------------------------------------------------------------

TEST_F(ScriptMachineTest, VariablesBelowTheMachineCountAreShared) {
  make_machine();
  uint32_t a = thread(1);
  uint32_t b = thread(2);
  // Variable 2 goes to the shared block whichever thread is current, while variable 3 goes to the
  // first local of a here and of b after the switch.
  st32(kM + 196, a);
  set_var(2, 42);
  set_var(3, 7);
  st32(kM + 196, b);
  EXPECT_EQ(var(2), 42u);
  EXPECT_EQ(var(3), 0x51515151u);  // b's locals are not cleared
  set_var(0x103, 9);               // only the low byte names the variable
  EXPECT_EQ(ld32(ld32(b + 8)), 9u);
  EXPECT_EQ(ld32(ld32(a + 8)), 7u);
  EXPECT_EQ(ld32(kVars + 8), 42u);
  // Past the total count, nothing is stored (the title writes past the locals block).
  set_var(6, 1);
  set_var(200, 1);
  // Variable 8 must not be reduced into range: neither this write nor the one to 0x10 may reach
  // variable 0, which is checked to be 0 at the end.
  EXPECT_EQ(call_this(ScriptMachine_SetLowVariable, kM, 8u, 5u), 8);
  EXPECT_EQ(call_this(ScriptMachine_SetLowVariable, kM, 1u, 5u), 8);
  EXPECT_EQ(ld32(kVars + 4), 5u);
  EXPECT_EQ(call_this(ScriptMachine_SetLowVariable, kM, 0x10u, 6u), 8);
  EXPECT_EQ(ld32(kVars), 0u);
}

TEST_F(ScriptMachineTest, LocalsOfAnEndedCurrentThreadAreNotWritten) {
  make_machine();
  uint32_t t = thread(1);
  uint32_t locals = ld32(t + 8);
  call_this(ScriptMachine_FreeThreadSlot, kM, 0u);
  // Freeing the slot does not reset the current-thread word, so the two writers below have to
  // notice that this thread has ended.
  EXPECT_EQ(ld32(kM + 196), t);
  set_var(4, 1);
  call_this(ScriptMachine_SetCurrentWait, kM, 3u);
  // 0xDD is what the test heap writes over freed blocks; finding it intact means that neither call
  // wrote through the old pointers.
  EXPECT_EQ(ld32(locals + 4), 0xDDDDDDDDu);
  EXPECT_EQ(ld32(t), 0xDDDDDDDDu);
}

TEST_F(ScriptMachineTest, SetCurrentWaitWritesTheCurrentThread) {
  make_machine();
  uint32_t t = thread(1);
  EXPECT_EQ(call_this(ScriptMachine_SetCurrentWait, kM, 0xFFFFFFFDu), 4);
  EXPECT_EQ(ld32(t), 0xFFFFFFFDu);
}

TEST_F(ScriptMachineTest, UnhandledCommandYieldsWithStatusNine) {
  make_machine();
  EXPECT_EQ(call_this(ScriptMachine_UnhandledCommand, kM, kCode, kCursorWord), 8);
  EXPECT_EQ(c.al(), 0xBBu);  // the yield code, in AL
  EXPECT_EQ(ld32(kM + 12), 9u);
}

TEST_F(ScriptMachineTest, ApplyOperator) {
  struct Case {
    int32_t a, b;
    uint32_t op;
    int32_t r;
  };
  // Division truncates toward zero, so -7 / 2 is -3. Shift counts use their low five bits, so 33
  // shifts by 1 and turns 1 into 2, and right shifts keep the sign: -8 becomes -4. Operators 0 and
  // 12 lie outside the table and give 0.
  const Case cases[] = {
      {5, 3, kAdd, 8},          {0x7FFFFFFF, 1, kAdd, INT32_MIN}, {5, 7, kSub, -2},      {-3, 4, kMul, -12},
      {-7, 2, kDiv, -3},        {7, -2, kDiv, -3},              {3, 4, kNegMul, -12},  {-7, 2, kNegDiv, 3},
      {1, 33, kShl, 2},         {-8, 1, kSar, -4},              {-1, 31, kSar, -1},    {12, 10, kAnd, 8},
      {12, 10, kOr, 14},        {12, 10, kXor, 6},              {5, 3, 0, 0},          {5, 3, 12, 0},
      {5, 3, 0x101, 8},  // only the low byte is the operator
      // The divisions do not fault: a zero divisor gives 0, the most negative value over -1 wraps.
      {9, 0, kDiv, 0},          {9, 0, kNegDiv, 0},             {INT32_MIN, -1, kDiv, INT32_MIN},
      {INT32_MIN, -1, kNegDiv, INT32_MIN},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_std(Script_ApplyOperator, static_cast<uint32_t>(k.a), static_cast<uint32_t>(k.b), k.op), 12);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.r) << k.a << " op " << k.op << " " << k.b;
  }
}

TEST_F(ScriptMachineTest, ApplyOperatorFollowsTheTitleTable) {
  // The table decides which body an operator number reaches.
  st32(guest_data::Script_ApplyOperator_JumpTable, guest_addr::Script_ApplyOperator_Entry1A9012);
  // Operator 1 now reaches the exclusive-or body: 12 ^ 10 = 6, where the addition would give 22.
  call_std(Script_ApplyOperator, 12u, 10u, 1u);
  EXPECT_EQ(c.g_eax, 6u);
  // A table word that matches no known body is called as a function with the same three arguments,
  // and its result is handed back unchanged.
  auto& other = fake(kStranger, "Stranger").pops(12).returns(77);
  st32(guest_data::Script_ApplyOperator_JumpTable, kStranger);
  EXPECT_EQ(call_std(Script_ApplyOperator, 12u, 10u, 1u), 12);
  EXPECT_EQ(c.g_eax, 77u);
  EXPECT_EQ(other.calls().size(), 1u);
}

TEST_F(ScriptMachineTest, Compare) {
  struct Case {
    int32_t a, b;
    uint32_t cond;
    uint8_t r;
  };
  // Operands compare as signed numbers, so -1 is below 0. Comparisons 0 and 7 have no body and
  // count as false, which kNot turns into true: conditions 8 and 15 both answer 1.
  const Case cases[] = {
      {5, 5, kEq, 1},        {5, 6, kEq, 0},          {-1, 0, kGt, 0},      {1, 0, kGt, 1},
      {-1, 0, kLt, 1},       {3, 3, kGe, 1},          {2, 3, kGe, 0},       {3, 3, kLe, 1},
      {4, 3, kLe, 0},        {4, 3, kNe, 1},          {3, 3, kNe, 0},       {5, 5, kNot + kEq, 0},
      {5, 6, kNot + kEq, 1}, {1, 2, 0, 0},            {1, 2, 7, 0},         {1, 2, kNot, 1},
      {1, 2, kNot + 7, 1},   {2, 2, 0x10 + kEq, 1},  // bits above 3 do not matter
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_std(Script_Compare, static_cast<uint32_t>(k.a), static_cast<uint32_t>(k.b), k.cond), 12);
    EXPECT_EQ(c.al(), k.r) << k.a << " cond " << k.cond << " " << k.b;
  }
}

// --- the frame step ----------------------------------------------------------------------------------

TEST_F(ScriptMachineTest, PositiveWaitCountsFramesBeforeRunning) {
  make_machine();
  ins(10, kMove, 0, 0, 1, 1);
  uint32_t t = thread(1, 10);
  // A wait of 3 costs three whole frames. The frame that brings it to 0 still runs nothing, so the
  // move happens in the fourth.
  st32(t, 3);
  for (uint32_t f = 0; f < 3; ++f) {
    EXPECT_EQ(call_this(ScriptMachine_RunThreadFrame, kM, t), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(var(0), 0u) << f;
  }
  EXPECT_EQ(ld32(t), 0u);
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  EXPECT_EQ(var(0), 1u);
}

TEST_F(ScriptMachineTest, NegativeWaitAsksSlotTwoAndResumesNextFrame) {
  make_machine();
  ins(10, kMove, 0, 0, 1, 1);
  uint32_t t = thread(1, 10);
  st32(t, 0xFFFFFFFEu);
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  // The hook receives the machine in ECX and the wait word itself as its argument, so the negative
  // number can tell one condition from another.
  ASSERT_EQ(wait_test_->calls().size(), 1u);
  EXPECT_EQ(wait_test_->calls()[0].ecx, kM);
  EXPECT_EQ(wait_test_->calls()[0].args[0], 0xFFFFFFFEu);
  EXPECT_EQ(ld32(t), 0xFFFFFFFEu);
  wait_over_ = true;
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  EXPECT_EQ(ld32(t), 0u);
  EXPECT_EQ(var(0), 0u);  // nothing in the frame the condition was met
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  EXPECT_EQ(var(0), 1u);
}

TEST_F(ScriptMachineTest, PausedThreadStillCountsItsWait) {
  make_machine();
  ins(10, kMove, 0, 0, 1, 1);
  uint32_t t = thread(1, 10);
  // The pause byte stops instructions but not the countdown: two calls use up the wait, and the
  // third finds no wait left yet still does not move the index.
  st8(t + 76, 1);
  st32(t, 2);
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  EXPECT_EQ(ld32(t), 0u);
  EXPECT_EQ(var(0), 0u);
  EXPECT_EQ(ld16(t + 52), 10u);
}

TEST_F(ScriptMachineTest, BudgetWaitAndYieldEndTheFrame) {
  make_machine();
  // The adds also fill the indices after the wait and the yield, so a frame that ran too far would
  // show up in var 0.
  for (uint32_t k = 10; k < 20; ++k) ins(k, kArithImm, 0, 0, kAdd, 1);  // var 0 += 1
  // An immediate wait of 0 is stored as 1, which is why one more frame passes before instruction
  // 14 runs.
  ins(13, kWaitImm, 0, 0, 0, 0);
  ins(16, 0);  // yields
  uint32_t t = thread(1, 10);
  st8(t + 77, 2);
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  EXPECT_EQ(var(0), 2u);
  EXPECT_EQ(ld16(t + 52), 12u);
  st8(t + 77, 5);
  call_this(ScriptMachine_RunThreadFrame, kM, t);  // 12, then the wait at 13 stops it
  EXPECT_EQ(var(0), 3u);
  EXPECT_EQ(ld16(t + 52), 14u);
  EXPECT_EQ(ld32(t), 1u);
  call_this(ScriptMachine_RunThreadFrame, kM, t);  // counts the wait down
  call_this(ScriptMachine_RunThreadFrame, kM, t);  // 14, 15, then the yield at 16
  EXPECT_EQ(var(0), 5u);
  EXPECT_EQ(ld16(t + 52), 17u);
}

TEST_F(ScriptMachineTest, BudgetOfZeroStopsAfterAnAtomicStep) {
  // The countdown never reaches 0 from 0, but a step that leaves the flag set keeps it at 0.
  make_machine();
  // var 0 equals 0, so the condition holds, and the kMove that follows makes this step end with
  // the atomic flag set.
  ins(10, kIfImm, 2, 0, kEq, 0);
  ins(11, kMove, 0, 0, 1, 1);
  uint32_t t = thread(1, 10);
  st8(t + 77, 0);
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  EXPECT_EQ(ld16(t + 52), 11u);
  EXPECT_EQ(var(0), 0u);
}

TEST_F(ScriptMachineTest, AtomicStepsDoNotUseTheBudget) {
  make_machine();
  ins(10, kAtomic, 1);
  for (uint32_t k = 11; k < 16; ++k) ins(k, kArithImm, 0, 0, kAdd, 1);
  ins(16, kAtomic, 0);
  ins(17, kArithImm, 0, 0, kAdd, 1);
  ins(18, kArithImm, 0, 0, kAdd, 1);
  uint32_t t = thread(1, 10);
  st8(t + 77, 2);
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  // Steps that end with the flag set do not count: the switch on and the five adds; the switch off
  // and the add after it use up the budget of 2.
  EXPECT_EQ(var(0), 6u);
  EXPECT_EQ(ld16(t + 52), 18u);
}

TEST_F(ScriptMachineTest, EndingThreadIsFreedWithResultEE) {
  make_machine();
  ins(10, kReturn);
  uint32_t t = thread(1, 10);
  EXPECT_EQ(call_this(ScriptMachine_RunThreadFrame, kM, t), 4);
  EXPECT_EQ(c.g_eax, 0xEEu);
  EXPECT_EQ(slot(0), 0u);
  EXPECT_FALSE(heap_.live(t));
}

TEST_F(ScriptMachineTest, ThreadKillingItselfEndsWithoutTouchingItsRecord) {
  make_machine();
  ins(10, kKill, 1);
  ins(11, kMove, 0, 0, 1, 1);
  uint32_t t = thread(1, 10);
  // Budget is left over, so the frame has to stop because the thread is gone and not because the
  // countdown ran out.
  st8(t + 77, 5);
  EXPECT_EQ(call_this(ScriptMachine_RunThreadFrame, kM, t), 4);
  EXPECT_EQ(c.g_eax, 0xEEu);
  EXPECT_EQ(var(0), 0u);
  EXPECT_EQ(ld32(kM + 4), 0u);
  EXPECT_EQ(ld16(t + 52), 0xDDDDu);  // the freed record was not written
}

// --- the interpreter: fetch and dispatch ---------------------------------------------------------------

TEST_F(ScriptMachineTest, CodesZeroAndOneYieldPastTheInstruction) {
  make_machine();
  uint32_t t = thread(1);
  for (uint8_t op : {0, 1}) {
    ins(4, op);
    EXPECT_EQ(step(t, 4), 0xBB);
    EXPECT_EQ(cursor(), 5u);
  }
}

TEST_F(ScriptMachineTest, CodesAboveSixtyGoToTheCommandHook) {
  make_machine();
  uint32_t t = thread(1);
  ins(4, 61);
  EXPECT_EQ(step(t, 4), 0xBB);
  EXPECT_EQ(ld32(kM + 12), 9u);
  EXPECT_EQ(cursor(), 5u);
  constexpr uint32_t kHook = 0x532000;
  auto& hook = fake(kHook, "Hook").pops(8).returns(0x1C);
  put_vtable(guest_data::ScriptMachine_vtable, {guest_addr::ScriptMachine_DeletingDestruct, kHook, kWaitTest});
  // The hook's answer becomes the interpreter's own answer, here 0x1C, the code that ends a
  // thread.
  ins(6, 200);
  EXPECT_EQ(step(t, 6), 0x1C);
  ASSERT_EQ(hook.calls().size(), 1u);
  EXPECT_EQ(hook.calls()[0].ecx, kM);
  // The hook gets the address of the instruction, 6 * 8 = 48 bytes into the code, and the cursor
  // word, which already points past that instruction.
  EXPECT_EQ(hook.calls()[0].args[0], kCode + 48);
  EXPECT_EQ(hook.calls()[0].args[1], kCursorWord);
  EXPECT_EQ(cursor(), 7u);
}

TEST_F(ScriptMachineTest, AnyInstructionWithCode28EndsTheThread) {
  make_machine();
  ins(10, kEndsThread);  // a no-operation handler answers its code, 0x1C
  ins(11, kMove, 0, 0, 1, 1);
  uint32_t t = thread(1, 10);
  st8(t + 77, 5);
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  EXPECT_EQ(c.g_eax, 0xEEu);
  EXPECT_EQ(var(0), 0u);
}

TEST_F(ScriptMachineTest, TableWordsPickTheHandler) {
  make_machine();
  uint32_t t = thread(1);
  ins(4, 45);  // a default entry
  EXPECT_EQ(step(t, 4), 0xBB);
  EXPECT_EQ(cursor(), 5u);
  ins(4, kNop);
  EXPECT_EQ(step(t, 4), kNop);
  // An unknown handler word is called with the interpreter's own three arguments, hence the 12
  // bytes it removes.
  auto& other = fake(kStranger, "Stranger").pops(12).returns(0x33);
  ins(4, kStrange);
  EXPECT_EQ(step(t, 4), 0x33);
  ASSERT_EQ(other.calls().size(), 1u);
  EXPECT_EQ(other.calls()[0].args[0], kCursorWord);
  EXPECT_EQ(other.calls()[0].args[1], t);
  // The same code reaches another handler when the table says so.
  st32(guest_data::ScriptMachine_ExecuteInstruction_JumpTable + 4 * (kNop - 2),
       guest_addr::ScriptMachine_ExecuteInstruction_Entry1AA036);
  ins(4, kNop);
  EXPECT_EQ(step(t, 4), 0xBB);
}

// --- control flow -----------------------------------------------------------------------------------------

TEST_F(ScriptMachineTest, IfPushesItsTruthAndJumpsWhenFalse) {
  make_machine();
  uint32_t t = thread(1);
  set_var(0, 5);
  set_var(1, 5);
  struct Case {
    uint8_t op;
    uint8_t b4_or_imm;
    uint8_t cond;
    uint8_t next;
    uint8_t truth;
    uint32_t cursor;
    uint8_t atomic;
  };
  // kIfVar takes the low part of IMM as a variable number, kIfImm as the value. A false condition
  // jumps by B1, 20 + 3 = 23. In these rows a true one sets the atomic flag when a kMove or kElse
  // follows, and not for a kNop.
  const Case cases[] = {
      {kIfImm, 5, kEq, kNop, 1, 21, 0},  {kIfImm, 6, kEq, kNop, 0, 23, 0},  {kIfVar, 1, kEq, kMove, 1, 21, 1},
      {kIfVar, 1, kNe, kElse, 0, 23, 0}, {kIfImm, 5, kEq, kElse, 1, 21, 1},
  };
  for (const Case& k : cases) {
    // With two entries already stacked, the new truth goes to byte 54 + 2 and the depth becomes 3.
    // The while mark set at +80 has to be cleared by an if.
    st8(t + 71, 2);
    st8(t + 74, 0);
    st8(t + 80, 1);
    ins(20, k.op, 3, 0, k.cond, k.b4_or_imm);
    ins(21, k.next);
    EXPECT_EQ(step(t, 20), k.op);
    EXPECT_EQ(ld8(t + 71), 3u);
    EXPECT_EQ(ld8(t + 54 + 2), k.truth);
    EXPECT_EQ(cursor(), k.cursor);
    EXPECT_EQ(ld8(t + 74), k.atomic);
    EXPECT_EQ(ld8(t + 80), 0u);
  }
}

TEST_F(ScriptMachineTest, IfElseIfElseChain) {
  // var 0 picks a branch: 1 -> var 1 = 10, 2 -> 20, else 30.
  make_machine();
  // With var 0 = 1, instruction 11 runs, then 12 and 14 find the truth already 1 and skip to 14
  // and 16. With 2, the condition at 12 holds and 13 runs. With 3, both conditions fail, and the
  // kElse at 14 lets 15 run.
  ins(10, kIfImm, 2, 0, kEq, 1);
  ins(11, kMove, 1, 0, 1, 10);
  ins(12, kElseIfImm, 2, 0, kEq, 2);
  ins(13, kMove, 1, 0, 1, 20);
  ins(14, kElse, 2);
  ins(15, kMove, 1, 0, 1, 30);
  ins(16, kEndIf);
  ins(17, kReturn);
  for (uint32_t v : {1u, 2u, 3u}) {
    set_var(0, v);
    set_var(1, 0);
    uint32_t t = thread(1, 10);
    // A budget of 0 would not do here: the kMove after a true condition sets the atomic flag,
    // which leaves the countdown at 0 and ends the frame after the first step.
    st8(t + 77, 0xFF);  // a negative budget runs until the thread ends
    call_this(ScriptMachine_RunThreadFrame, kM, t);
    EXPECT_EQ(c.g_eax, 0xEEu);
    EXPECT_EQ(var(1), v == 1 ? 10u : v == 2 ? 20u : 30u) << v;
  }
}

TEST_F(ScriptMachineTest, ElseIfAfterATakenBranchSkipsWithoutComparing) {
  make_machine();
  uint32_t t = thread(1);
  // Depth 1 with a truth of 1 stands for a branch that was already taken. var 0 equals the 0 it
  // would be compared with, so a comparison would fall through to 21 instead of skipping to 24.
  st8(t + 71, 1);
  st8(t + 54, 1);
  st8(t + 80, 1);
  ins(20, kElseIfImm, 4, 0, kEq, 0);
  EXPECT_EQ(step(t, 20), kElseIfImm);
  EXPECT_EQ(cursor(), 24u);
  EXPECT_EQ(ld8(t + 80), 1u);  // no flag changes
  // With no branch taken yet, the same instruction does compare, records its truth over the old
  // entry and clears the while mark.
  st8(t + 54, 0);
  ins(21, kMove);
  EXPECT_EQ(step(t, 20), kElseIfImm);  // var 0 = 0: true
  EXPECT_EQ(cursor(), 21u);
  EXPECT_EQ(ld8(t + 54), 1u);
  EXPECT_EQ(ld8(t + 74), 1u);
  EXPECT_EQ(ld8(t + 80), 0u);
}

TEST_F(ScriptMachineTest, AndClauseJoinsIfAndWhile) {
  make_machine();
  uint32_t t = thread(1);
  struct Case {
    uint8_t while_head;
    uint8_t imm;     // compared with var 0 = 0 for equality
    uint8_t next;
    uint8_t top;
    uint32_t cursor;
    uint8_t atomic;
  };
  // The mark at +80 tells the two kinds of head apart. An if updates the top of the truth stack
  // and jumps 30 + 2 = 32 when false; a while leaves the 9 alone and jumps to 30 + 2 + 1 = 33.
  const Case cases[] = {
      {0, 0, kMove, 1, 31, 1},  // true, followed by code 4: the flag stays
      {0, 0, kNop, 1, 31, 0},   // true, followed by another code: cleared
      {0, 1, kMove, 0, 32, 0},  // false in an if: jump by B1
      {1, 1, kMove, 9, 33, 0},  // false in a while: one further, no stack entry
      {1, 0, kMove, 9, 31, 1},
  };
  for (const Case& k : cases) {
    st8(t + 71, 1);
    st8(t + 54, 9);
    st8(t + 74, 1);
    st8(t + 80, k.while_head);
    ins(30, kAndImm, 2, 0, kEq, k.imm);
    ins(31, k.next);
    EXPECT_EQ(step(t, 30), kAndImm);
    EXPECT_EQ(ld8(t + 54), k.top);
    EXPECT_EQ(cursor(), k.cursor);
    EXPECT_EQ(ld8(t + 74), k.atomic);
  }
}

TEST_F(ScriptMachineTest, WhileLoopRunsUntilItsConditionFails) {
  // while var 0 < var 1 (the while head compares two variables): var 0 += 1; absolute jump back.
  make_machine();
  set_var(1, 4);
  // B1 leads to the jump that closes the loop, 10 + 2 = 12, and a failed while goes one further to
  // 13. Landing on 12 itself would jump straight back to the head.
  ins(10, kWhileVar, 2, 0, kLt, 1);
  ins(11, kArithImm, 0, 0, kAdd, 1);
  ins(12, kJumpAbs, 0, 0, 0, 10);
  ins(13, kReturn);
  uint32_t t = thread(1, 10);
  // From 0 the countdown goes to -1 and on down, so it does not stop the loop. This works because
  // no step here ends with the atomic flag set, which would hold it at 0.
  st8(t + 77, 0);
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  EXPECT_EQ(c.g_eax, 0xEEu);
  EXPECT_EQ(var(0), 4u);
}

TEST_F(ScriptMachineTest, SwitchAndCase) {
  make_machine();
  uint32_t t = thread(1);
  set_var(4, 7);
  ins(10, kSwitch, 0, 4);
  EXPECT_EQ(step(t, 10), kSwitch);
  EXPECT_EQ(ld8(t + 73), 1u);
  EXPECT_EQ(ld8(t + 62), 4u);  // the variable number, not its value
  // The case reads var 4 again through the stacked number. Its 7 differs from 6, so control skips
  // to 11 + 3 = 14; the next case matches and falls through to 15.
  ins(11, kCase, 3, 0, 0, 6);
  EXPECT_EQ(step(t, 11), kCase);
  EXPECT_EQ(cursor(), 14u);
  ins(14, kCase, 3, 0, 0, 7);
  EXPECT_EQ(step(t, 14), kCase);
  EXPECT_EQ(cursor(), 15u);
  ins(15, kEndSwitch);
  step(t, 15);
  EXPECT_EQ(ld8(t + 73), 0u);
}

TEST_F(ScriptMachineTest, RepeatCountsItsPasses) {
  make_machine();
  ins(10, kRepeat, 0, 5, 0);       // count from var 5
  ins(11, kArithImm, 0, 0, kAdd, 1);
  // IMM names the kRepeat, and a further pass resumes at the instruction after it, so the count is
  // not loaded again. Below, 20 leads to 21 in the same way.
  ins(12, kEndRepeat, 0, 0, 0, 10);
  ins(13, kReturn);
  uint32_t t = thread(1, 10);
  // var 5 is a local, so it can be set only after thread() has made t current.
  set_var(5, 3);
  st8(t + 77, 0);
  call_this(ScriptMachine_RunThreadFrame, kM, t);
  EXPECT_EQ(var(0), 3u);
  // A count of 0 wraps to 65,535 further passes.
  uint32_t u = thread(2);
  ins(20, kRepeat, 0, 0, 1, 0);
  step(u, 20);
  ins(21, kEndRepeat, 0, 0, 0, 20);
  EXPECT_EQ(step(u, 21), kEndRepeat);
  EXPECT_EQ(ld16(u + 36), 0xFFFFu);
  EXPECT_EQ(cursor(), 21u);
  // Setting the counter to 1 stands in for the last pass: it drops to 0, the block is closed and
  // control goes on at 22.
  st16(u + 36, 1);
  step(u, 21);
  EXPECT_EQ(cursor(), 22u);
  EXPECT_EQ(ld8(u + 70), 0u);
}

TEST_F(ScriptMachineTest, CallAndReturnRestoreTheCallersBlocks) {
  make_machine();
  uint32_t t = thread(1);
  st8(t + 71, 2);
  st8(t + 70, 1);
  st8(t + 73, 3);
  st8(t + 74, 1);
  // Routine 4 starts at instruction 10 * 4 = 40. The frame records 5 + 1 = 6 as the place to
  // return to.
  ins(5, kCall, 4, 0, 2);  // result into var 2
  EXPECT_EQ(step(t, 5), kCall);
  EXPECT_EQ(cursor(), 40u);
  EXPECT_EQ(ld8(t + 72), 1u);
  EXPECT_EQ(ld16(t + 12), 6u);
  // The frame packs its state in nibbles: 0x21 is condition depth 2 and repeat depth 1, and 0x31
  // is switch depth 3 and atomic flag 1. A depth above 15 would not fit.
  EXPECT_EQ(ld8(t + 14), 0x21u);
  EXPECT_EQ(ld8(t + 15), 0x31u);
  // The callee's state is made to differ from the caller's, so equal values after the return must
  // come from the frame.
  st8(t + 71, 5);
  st8(t + 74, 0);
  set_var(3, 99);
  struct Case {
    uint8_t b1;
    uint32_t imm;
    uint32_t value;
  };
  // B1 of the return picks the value: 0 returns 0, 1 returns IMM, and 2 returns the variable IMM
  // names, here var 3 = 99.
  for (const Case& k : {Case{0, 0, 0}, Case{1, 1234, 1234}, Case{2, 3, 99}}) {
    // A return leaves the frame's bytes in the record, so raising the call depth is enough to
    // return through the same frame again.
    st8(t + 72, 1);
    set_var(2, 0xAAAA);
    ins(44, kReturn, k.b1, 0, 0, k.imm);
    EXPECT_EQ(step(t, 44), kReturn);
    EXPECT_EQ(cursor(), 6u);
    EXPECT_EQ(ld8(t + 72), 0u);
    EXPECT_EQ(ld8(t + 71), 2u);
    EXPECT_EQ(ld8(t + 70), 1u);
    EXPECT_EQ(ld8(t + 73), 3u);
    EXPECT_EQ(ld8(t + 74), 1u);
    EXPECT_EQ(var(2), k.value);
  }
  // B3 = 15 on the call drops the value.
  st8(kCode + 8 * 5 + 3, 15);
  // The result variable is read from the call instruction in front of the return index, 6 - 1 = 5,
  // so changing that instruction after the call still decides where the value goes.
  st8(t + 72, 1);
  set_var(2, 0xAAAA);
  step(t, 44);
  EXPECT_EQ(var(2), 0xAAAAu);
  // At depth 0 the thread ends and nothing else changes.
  st8(t + 72, 0);
  EXPECT_EQ(step(t, 44), 0x1C);
  EXPECT_EQ(cursor(), 45u);
}

TEST_F(ScriptMachineTest, JumpsMoveTheCursor) {
  make_machine();
  uint32_t t = thread(1);
  ins(10, kJump, 6);
  step(t, 10);
  EXPECT_EQ(cursor(), 16u);
  ins(10, kJumpAbs, 0, 0, 0, 3);
  step(t, 10);
  EXPECT_EQ(cursor(), 3u);
  // Unwinding jump: to the depths of the routine's own frame, or to 0 outside a call.
  st8(t + 71, 6);
  st8(t + 70, 6);
  st8(t + 73, 6);
  st8(t + 72, 0);
  ins(10, kJumpUnwind, 0, 0, 0, 2);
  step(t, 10);
  EXPECT_EQ(cursor(), 2u);
  EXPECT_EQ(ld8(t + 71), 0u);
  EXPECT_EQ(ld8(t + 70), 0u);
  EXPECT_EQ(ld8(t + 73), 0u);
  // At call depth 2 the active frame is the second, at +12 + 4. Its high nibbles give condition
  // depth 3 and switch depth 4, while the call depth stays, because the jump does not leave the
  // routine.
  st8(t + 72, 2);
  st8(t + 12 + 4 + 2, 0x31);
  st8(t + 12 + 4 + 3, 0x42);
  st8(t + 74, 1);
  step(t, 10);
  EXPECT_EQ(ld8(t + 71), 3u);
  EXPECT_EQ(ld8(t + 70), 2u);
  EXPECT_EQ(ld8(t + 73), 4u);
  EXPECT_EQ(ld8(t + 72), 2u);
  EXPECT_EQ(ld8(t + 74), 1u);
}

TEST_F(ScriptMachineTest, WaitsAreAtLeastOneFrame) {
  make_machine();
  uint32_t t = thread(1);
  struct Case {
    uint8_t op, b1, b3;
    uint32_t imm;
    uint8_t atomic;
    uint32_t wait;
  };
  set_var(0, 0xFFFFFFF0u);
  set_var(1, 6);
  // kWait takes its length from variable B1, or from IMM when B3 is 1, and lifts results below 1
  // to 1: -16 in var 0 becomes 1. With the atomic flag set it stores no wait, whereas kWaitImm
  // stores its 4 regardless.
  const Case cases[] = {{kWait, 1, 0, 0, 0, 6},        {kWait, 0, 0, 0, 0, 1},  {kWait, 0, 1, 9, 0, 9},
                        {kWait, 0, 1, 0, 0, 1},        {kWait, 1, 0, 0, 1, 0},  {kWaitImm, 0, 0, 4, 1, 4},
                        {kWaitImm, 0, 0, 0xFFFFFFFF, 0, 1}};
  for (const Case& k : cases) {
    st32(t, 0);
    st8(t + 74, k.atomic);
    ins(10, k.op, k.b1, 0, k.b3, k.imm);
    EXPECT_EQ(step(t, 10), k.op);
    EXPECT_EQ(ld32(t), k.wait);
  }
}

TEST_F(ScriptMachineTest, AtomicSwitchOnlyInFrameSteps) {
  make_machine();
  uint32_t t = thread(1);
  ins(10, kAtomic, 1);
  // In mode 1 the instruction runs but leaves the flag alone; mode 0 is what lets it take effect.
  step(t, 10, 1);
  EXPECT_EQ(ld8(t + 74), 0u);
  step(t, 10, 0x100);  // only the low byte is the mode
  EXPECT_EQ(ld8(t + 74), 1u);
  ins(10, kAtomic, 0);
  step(t, 10, 0);
  EXPECT_EQ(ld8(t + 74), 0u);
}

TEST_F(ScriptMachineTest, BlockStacksStayInsideTheThreadRecord) {
  // Closing blocks that were never opened (depth 0 - 1) and nesting deeper than the record holds
  // must not write past the 84 bytes: for the embedded thread that is the slot table.
  make_machine();
  uint32_t t = kEmbedded;
  ins(10, kEndRepeat, 0, 0, 0, 0);
  ins(11, kElseIfImm, 0, 0, kEq, 0);
  ins(12, kSwitch, 0, 7);
  // Used unchecked as an index, switch depth 30 would reach byte 62 + 30 = 92 of an 84-byte
  // record. That is machine offset 140, the word of slot 2.
  st8(t + 70, 30);  // past the record these land in the slot table
  st8(t + 71, 40);
  st8(t + 73, 30);
  st32(kM + 196, t);
  step(t, 10);
  step(t, 11);
  step(t, 12);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(slot(i), 0u);
  EXPECT_EQ(ld32(kM + 196), t);
}

// --- data instructions --------------------------------------------------------------------------------------

TEST_F(ScriptMachineTest, ArithmeticAndMoves) {
  make_machine();
  uint32_t t = thread(1);
  set_var(1, 10);
  set_var(2, 3);
  struct Case {
    uint8_t op, b1, b2, b3;
    uint32_t imm;
    int32_t r;
  };
  // kArithImm computes variable B2 with IMM on the right, and kArithRev puts variable B2 on the
  // right instead. Bit 0x40 of the operator byte makes the left operand IMM itself and not the
  // variable it names.
  const Case cases[] = {
      {kArithImm, 0, 1, kSub, 4, 6},            // var 1 - 4
      {kArithRev, 0, 1, kSub, 2, -7},           // var B4 (var 2 = 3) - var 1
      {kArithRev, 0, 1, 0x40 + kSub, 50, 40},   // IMM - var 1
      {kMove, 0, 0, 1, 0xFFFFFFFB, -5},         // load immediate
      {kMove, 0, 2, 0, 0, 3},                   // copy
      {kMove, 0, 2, 0, 1, -3},                  // negate
  };
  for (const Case& k : cases) {
    ins(10, k.op, k.b1, k.b2, k.b3, k.imm);
    EXPECT_EQ(step(t, 10), k.op);
    EXPECT_EQ(static_cast<int32_t>(var(0)), k.r) << int(k.op);
  }
}

TEST_F(ScriptMachineTest, RandomIsReducedModuloTheLimit) {
  make_machine();
  uint32_t t = thread(1);
  struct Case {
    uint32_t drawn;
    int32_t n;
    uint32_t r;
  };
  // The draw is halved as an unsigned number before the remainder, and the sign of the limit is
  // dropped: 0x1F becomes 15, and with a limit of -4 the result is 15 % 4 = 3.
  const Case cases[] = {{0xFFFFFFFF, 10, 0x7FFFFFFF % 10}, {123, 1, 0}, {0x1F, -4, 15 % 4}, {0x80000001, 7, 0x40000000 % 7}};
  for (const Case& k : cases) {
    random_value_ = k.drawn;
    ins(10, kRandom, 0, 0, 1, static_cast<uint32_t>(k.n));
    step(t, 10);
    EXPECT_EQ(var(0), k.r);
  }
  EXPECT_EQ(random_->calls().back().ecx, guest_data::GameRandomSeed);
  size_t draws = random_->calls().size();
  set_var(0, 5);
  set_var(1, 0);
  // A limit of 0 stores 0 without asking for a number, so the division is avoided and the random
  // sequence does not advance.
  ins(10, kRandom, 0, 1, 0);  // limit from var 1 = 0
  step(t, 10);
  EXPECT_EQ(var(0), 0u);
  EXPECT_EQ(random_->calls().size(), draws);
}

TEST_F(ScriptMachineTest, BitInstructions) {
  make_machine();
  uint32_t t = thread(1);
  // 0x0A has bits 1 and 3 set. Bit numbers taken from a variable use their low five bits, so 33
  // tests bit 1 again.
  set_var(0, 0x0000000Au);
  set_var(1, 33);
  ins(10, kTestBit, 0, 1, 2, 0);  // bit 1 of var 0 into var 2
  step(t, 10);
  EXPECT_EQ(var(2), 1u);
  ins(10, kTestBit, 0, 1, 2, 1);  // bit var 1 = 33 = bit 1
  step(t, 10);
  EXPECT_EQ(var(2), 1u);
  ins(10, kTestBit, 0, 2, 2, 0);
  step(t, 10);
  EXPECT_EQ(var(2), 0u);
  set_var(0, 0x80000000u);
  ins(10, kTestBit, 0, 31, 2, 0);
  step(t, 10);
  EXPECT_EQ(var(2), 1u);
  set_var(0, 0x0A);
  ins(10, kSetBit, 0, 0, 1, 0);
  step(t, 10);
  EXPECT_EQ(var(0), 0x0Bu);
  ins(10, kSetBit, 0, 3, 0, 0);
  step(t, 10);
  EXPECT_EQ(var(0), 0x03u);
  // Clearing a clear bit stores nothing.
  clear_calls();
  // SetVariable is replaced only now, after the last needed write, so the count shows whether the
  // repeated clear tries to store at all.
  auto& setv = fake(guest_addr::ScriptMachine_SetVariable, "SetVariable").pops(8);
  step(t, 10);
  EXPECT_EQ(setv.calls().size(), 0u);
}

TEST_F(ScriptMachineTest, EmbeddedTables) {
  make_machine();
  uint32_t t = thread(1);
  // The header's IMM is the number of words, and the words begin at the next instruction index,
  // 31. Table instructions name that index and find the header one before it.
  ins(30, kHeader, 0, 0, 0, 3);
  put_words(kCode + 8 * 31, {100, 200, 300});
  set_var(1, 2);
  set_var(4, 31);
  struct Read {
    uint8_t b1, b2;
    uint32_t imm;
    uint32_t r;
  };
  // B2 = 1 makes B1 a literal index; with 0, B1 names a variable, and var 1 = 2 selects the third
  // word, 300. IMM with 0x10000 takes the table position from a variable, var 4 = 31. An index
  // past the three words leaves var 3 alone, so the third row's 200 is not compared.
  for (const Read& k : {Read{0, 1, 31, 100}, Read{1, 0, 31, 300}, Read{4, 0x4, 0x10000 + 4, 200} /* index 4: none */}) {
    set_var(3, 0xAAAA);
    ins(10, kTableRead, k.b1, k.b2, 3, k.imm);
    EXPECT_EQ(step(t, 10), kTableRead);
    EXPECT_EQ(var(3), k.b1 == 4 ? 0xAAAAu : k.r);
  }
  set_var(4, 31);
  ins(10, kTableRead, 0xFF, 1, 3, 0x10000 + 4);  // literal index 255: out of range
  set_var(3, 0xAAAA);
  step(t, 10);
  EXPECT_EQ(var(3), 0xAAAAu);
  // B3 = 3 marks both the index and the value as literals, so word 1 becomes 77. With B3 = 0, B1
  // and B2 are variable numbers instead.
  ins(10, kTableWrite, 1, 77, 3, 31);  // literal index and value
  step(t, 10);
  EXPECT_EQ(ld32(kCode + 8 * 31 + 4), 77u);
  set_var(0, 0xFFFFFFFF);
  ins(10, kTableWrite, 0, 1, 0, 31);  // index from var 0 = -1: nothing
  step(t, 10);
  EXPECT_EQ(ld32(kCode + 8 * 31 + 8), 300u);
  set_var(0, 2);
  step(t, 10);
  EXPECT_EQ(ld32(kCode + 8 * 31 + 8), 2u);  // value from var 1
  // No header: status 17 and a yield past the instruction.
  ins(10, kTableRead, 0, 1, 3, 20);
  EXPECT_EQ(step(t, 10), 0xBB);
  EXPECT_EQ(ld32(kM + 12), 17u);
  EXPECT_EQ(cursor(), 11u);
  st32(kM + 12, 0);
  // Instruction 19, in front of index 20, is no header. The write reports this just as the read
  // does, and clearing the status first shows that it sets 17 itself.
  ins(10, kTableWrite, 0, 1, 3, 20);
  EXPECT_EQ(step(t, 10), 0xBB);
  EXPECT_EQ(ld32(kM + 12), 17u);
}

TEST_F(ScriptMachineTest, ClockAndAge) {
  make_machine();
  uint32_t t = thread(1);
  // The machine clock is the age field of the embedded thread. B2 chooses between it and the
  // running thread's own age.
  st32(kEmbedded + 4, 500);
  st32(t + 4, 12);
  ins(10, kReadClock, 0, 0);
  step(t, 10);
  EXPECT_EQ(var(0), 500u);
  ins(10, kReadClock, 0, 1);
  step(t, 10);
  EXPECT_EQ(var(0), 12u);
  // B3 = 1 writes IMM, while B3 = 0 writes variable B1: the second write stores var 0 = 44 and
  // ignores its IMM of 7.
  ins(10, kWriteClock, 0, 0, 1, 7);
  step(t, 10);
  EXPECT_EQ(ld32(kEmbedded + 4), 7u);
  set_var(0, 44);
  ins(10, kWriteClock, 0, 1, 0, 7);
  step(t, 10);
  EXPECT_EQ(ld32(t + 4), 44u);
}

// --- thread control ------------------------------------------------------------------------------------------

class ScriptThreadControlTest : public ScriptMachineTest {
 protected:
  // Routines 1, 2 and 3 occupy slots 0, 1 and 2, and routine 0 stays free to be started. The
  // waits, depths, ages and index 99 are nonzero so that each control instruction shows which
  // fields it resets and which it leaves.
  void SetUp() override {
    ScriptMachineTest::SetUp();
    make_machine(4);
    a_ = thread(1);
    b_ = thread(2);
    me_ = thread(3);
    for (uint32_t t : {a_, b_, me_}) {
      st32(t, 5);
      st8(t + 70, 1);
      st8(t + 71, 1);
      st8(t + 72, 1);
      st8(t + 73, 1);
      st32(t + 4, 9);
      st16(t + 52, 99);
    }
  }
  uint8_t disabled(uint32_t r) const { return ld8(kRoutines + 16 * r + 2); }
  uint32_t a_ = 0, b_ = 0, me_ = 0;
};

TEST_F(ScriptThreadControlTest, PauseAllSparesTheCurrentThreadButDisablesEveryRoutine) {
  // 0xFE selects the threads other than the current one. The routine flags do not follow that
  // exception, so routine 3 is disabled although its thread runs on.
  ins(5, kPause, 0xFE);
  step(me_, 5);
  EXPECT_EQ(ld8(a_ + 76), 1u);
  EXPECT_EQ(ld8(b_ + 76), 1u);
  EXPECT_EQ(ld8(me_ + 76), 0u);
  for (uint32_t r = 0; r < 4; ++r) EXPECT_EQ(disabled(r), 1u);
  call_this(ScriptMachine_StartEvent, kM, 0u);
  EXPECT_EQ(c.g_eax, 0xFFu);
  // Resume of all clears every pause and flag but leaves the waits.
  st32(kM + 196, me_);
  // 0xFF includes the current thread in a resume.
  ins(5, kResume, 0xFF);
  step(me_, 5);
  for (uint32_t t : {a_, b_, me_}) {
    EXPECT_EQ(ld8(t + 76), 0u);
    EXPECT_EQ(ld32(t), 5u);
  }
  for (uint32_t r = 0; r < 4; ++r) EXPECT_EQ(disabled(r), 0u);
}

TEST_F(ScriptThreadControlTest, PauseAndResumeOfOneRoutine) {
  ins(5, kPause, 3);  // its own routine: the current thread too
  step(me_, 5);
  EXPECT_EQ(ld8(me_ + 76), 1u);
  EXPECT_EQ(ld8(a_ + 76), 0u);
  EXPECT_EQ(disabled(3), 1u);
  EXPECT_EQ(disabled(1), 0u);
  ins(5, kResume, 3);
  step(me_, 5);
  EXPECT_EQ(ld8(me_ + 76), 0u);
  EXPECT_EQ(ld32(me_), 0u);  // a single resume also ends the wait
  EXPECT_EQ(ld32(a_), 5u);
  EXPECT_EQ(disabled(3), 0u);
}

TEST_F(ScriptThreadControlTest, RestartPutsThreadsBackAtTheirRoutineStart) {
  // Disabling the routines beforehand shows that a restart also enables them, including routines 0
  // and 3, whose threads are absent or spared.
  for (uint32_t r = 0; r < 4; ++r) st8(kRoutines + 16 * r + 2, 1);
  st8(a_ + 76, 1);
  st8(a_ + 74, 1);
  ins(5, kRestart, 0xFE);
  step(me_, 5);
  EXPECT_EQ(ld16(a_ + 52), 10u);
  EXPECT_EQ(ld16(b_ + 52), 20u);
  EXPECT_EQ(ld16(me_ + 52), 99u);
  for (uint32_t off : {70u, 71u, 72u, 73u, 76u}) EXPECT_EQ(ld8(a_ + off), 0u) << off;
  EXPECT_EQ(ld32(a_ + 4), 0u);
  EXPECT_EQ(ld32(a_), 5u);       // the wait stays
  EXPECT_EQ(ld8(a_ + 74), 1u);   // and the atomic flag
  for (uint32_t r = 0; r < 4; ++r) EXPECT_EQ(disabled(r), 0u);
  // 0xFF matches only threads of routine 255, yet clears every flag.
  st16(a_ + 52, 99);
  st8(kRoutines + 16 + 2, 1);
  ins(5, kRestart, 0xFF);
  step(me_, 5);
  EXPECT_EQ(ld16(a_ + 52), 99u);
  EXPECT_EQ(disabled(1), 0u);
  st16(b_ + 52, 99);
  ins(5, kRestart, 2);
  step(me_, 5);
  EXPECT_EQ(ld16(b_ + 52), 20u);
  EXPECT_EQ(ld16(a_ + 52), 99u);
}

TEST_F(ScriptThreadControlTest, KillFreesTheSelectedThreads) {
  st8(kRoutines + 16 * 2 + 2, 1);
  // Killing by routine number frees the thread's slot and record, and it also clears the routine's
  // disabled byte, so the routine can be started again.
  ins(5, kKill, 2);
  step(me_, 5);
  EXPECT_EQ(slot(1), 0u);
  EXPECT_FALSE(heap_.live(b_));
  EXPECT_EQ(ld32(kM + 4), 2u);
  EXPECT_EQ(disabled(2), 0u);
  // The current thread is spared under 0xFE: only a_ goes, which leaves me_ in slot 2 and a count
  // of 1.
  ins(5, kKill, 0xFE);
  step(me_, 5);
  EXPECT_EQ(slot(0), 0u);
  EXPECT_EQ(slot(2), me_);
  EXPECT_EQ(ld32(kM + 4), 1u);
}

TEST_F(ScriptThreadControlTest, IsRunningAndStartRoutine) {
  // B1 is the routine asked about and B3 the variable for the answer. var 4 is a local of me_, so
  // it can be read while me_ is current.
  ins(5, kIsRunning, 2, 0, 4);
  step(me_, 5);
  EXPECT_EQ(var(4), 1u);
  ins(5, kIsRunning, 0, 0, 4);
  step(me_, 5);
  EXPECT_EQ(var(4), 0u);
  // Routine 0 is listed in the event table at position 6: it is started as event 261.
  st8(kEvents + 6, 0);
  // No earlier position may name routine 0, so that the search stops at 6 and yields event 255 + 6
  // = 261.
  for (uint32_t p = 0; p < 6; ++p) st8(kEvents + p, 9);
  ins(0, kWaitImm, 0, 0, 0, 3);
  // The fake changes the current-thread word, as a real start does. The instruction has to put me_
  // back before it stores the result, since var 4 is a local.
  auto& start = fake(guest_addr::ScriptMachine_StartEvent, "StartEvent").pops(4).does([this](GuestContext& g, const FakeCall&) {
    st32(kM + 196, 0x4242);
    g.g_eax = 3;
  });
  ins(5, kStart, 0, 0, 4);
  step(me_, 5);
  ASSERT_EQ(start.calls().size(), 1u);
  EXPECT_EQ(start.calls()[0].args[0], 261u);
  EXPECT_EQ(ld32(kM + 196), me_);
  EXPECT_EQ(var(4), 3u);
}

TEST_F(ScriptThreadControlTest, StarterKilledByTheRoutineItStartsIsLeftAlone) {
  // me_ (routine 3) starts routine 0, whose first step kills routine 3: the result is not stored
  // into the freed thread's locals, and its frame ends as if it had ended.
  guest_fill(kEvents, 9, 16);
  ins(0, kKill, 3);
  ins(30, kStart, 0, 0, 4);  // result into var 4, a local
  // SetUp gave the thread a wait of 5, which would otherwise use up this frame without running the
  // start instruction.
  st32(me_, 0);
  st8(me_ + 77, 5);
  st16(me_ + 52, 30);
  // Kept here because the locals pointer can no longer be read once the record has been freed.
  uint32_t locals = ld32(me_ + 8);
  EXPECT_EQ(call_this(ScriptMachine_RunThreadFrame, kM, me_), 4);
  EXPECT_EQ(c.g_eax, 0xEEu);
  EXPECT_FALSE(heap_.live(me_));
  EXPECT_EQ(ld32(locals + 4), 0xDDDDDDDDu);
  EXPECT_EQ(ld16(me_ + 52), 0xDDDDu);
  EXPECT_EQ(ld8(slot(3) + 75), 0u);  // the new thread runs on
  // Routine 0's new thread takes the place of me_ in the count: a_, b_ and the thread in slot 3.
  EXPECT_EQ(ld32(kM + 4), 3u);
}

TEST_F(ScriptThreadControlTest, StartRoutineStartsAThreadInsideTheInstruction) {
  // The wait keeps the new thread alive after its first step, so its slot and wait word can be
  // checked when the instruction returns.
  ins(0, kWaitImm, 0, 0, 0, 3);
  ins(5, kStart, 0, 0, 4);  // routine 0, not in the event table
  guest_fill(kEvents, 9, 16);
  step(me_, 5);
  EXPECT_EQ(var(4), 3u);  // slot 3
  EXPECT_EQ(ld32(slot(3)), 3u);
  EXPECT_EQ(ld32(kM + 196), me_);
  // The refusal code is stored like a slot number, so a script can tell 0xFF from the valid slots
  // 0 to 15.
  step(me_, 5);  // already running
  EXPECT_EQ(var(4), 0xFFu);
}

}  // namespace script_machine_test
