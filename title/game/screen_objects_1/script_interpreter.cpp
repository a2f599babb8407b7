// The script interpreter: one instruction of one thread per call. The title's jump table picks a
// handler for the codes 2 to 60; codes above go to the machine's command hook (virtual slot 1).
#include "runtime/core/guest.h"
#include "title/game/screen_objects_1/script_machine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace SMach = ScriptMachine;
namespace SThr = ScriptThread;
namespace SOp = ScriptOp;

// Handlers are identified by the address that the guest's jump table yields, not by the
// instruction code. Variable and immediate forms of one operation share a case in the switch and
// test the handler to choose the second operand.
enum class ScriptHandler {
  kArithReversed,
  kArithImmediate,
  kMove,
  kElse,
  kIfImmediate,
  kIfVariable,
  kElseIfVariable,
  kElseIfImmediate,
  kAndVariable,
  kAndImmediate,
  kEndIf,
  kWhileVariable,
  kWhileImmediate,
  kJumpForward,
  kCase,
  kSwitch,
  kEndSwitch,
  kRepeat,
  kEndRepeat,
  kWait,
  kWaitImmediate,
  kCall,
  kStartRoutine,
  kReturn,
  kRandom,
  kJumpUnwinding,
  kJumpAbsolute,
  kAtomic,
  kPause,
  kResume,
  kRestart,
  kKill,
  kIsRunning,
  kTestBit,
  kSetBit,
  kTableRead,
  kTableWrite,
  kDefault,
  kReadClock,
  kWriteClock,
  kNop,
  kNone,
};

struct ScriptHandlerEntry {
  uint32_t address;
  ScriptHandler handler;
};

// Maps jump table targets to handlers. The mapping from codes to targets stays in guest memory, so
// codes that share a target need just one row here.
const ScriptHandlerEntry kScriptHandlers[] = {
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9267, ScriptHandler::kArithReversed},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A92DF, ScriptHandler::kArithImmediate},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9317, ScriptHandler::kMove},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A937A, ScriptHandler::kElse},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A93A1, ScriptHandler::kIfImmediate},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9412, ScriptHandler::kIfVariable},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A948D, ScriptHandler::kElseIfVariable},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A94D9, ScriptHandler::kElseIfImmediate},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A953D, ScriptHandler::kAndVariable},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9574, ScriptHandler::kAndImmediate},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A95E2, ScriptHandler::kEndIf},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A95F7, ScriptHandler::kWhileVariable},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9653, ScriptHandler::kWhileImmediate},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A96A5, ScriptHandler::kJumpForward},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A96B9, ScriptHandler::kCase},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A96EE, ScriptHandler::kSwitch},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A970E, ScriptHandler::kEndSwitch},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9723, ScriptHandler::kRepeat},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A975E, ScriptHandler::kEndRepeat},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A979B, ScriptHandler::kWait},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A97CF, ScriptHandler::kWaitImmediate},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A97F4, ScriptHandler::kCall},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A984D, ScriptHandler::kStartRoutine},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9899, ScriptHandler::kReturn},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9934, ScriptHandler::kRandom},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A996A, ScriptHandler::kJumpUnwinding},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A99B2, ScriptHandler::kJumpAbsolute},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A99C1, ScriptHandler::kAtomic},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A99E1, ScriptHandler::kPause},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9ADD, ScriptHandler::kResume},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9BED, ScriptHandler::kRestart},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9DCD, ScriptHandler::kKill},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9E4D, ScriptHandler::kIsRunning},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9EB8, ScriptHandler::kTestBit},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9F00, ScriptHandler::kSetBit},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9F6B, ScriptHandler::kTableRead},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1A9FE8, ScriptHandler::kTableWrite},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1AA036, ScriptHandler::kDefault},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1AA08C, ScriptHandler::kReadClock},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1AA0D1, ScriptHandler::kWriteClock},
    {guest_addr::ScriptMachine_ExecuteInstruction_Entry1AA10A, ScriptHandler::kNop},
};

// An address without a row gives kNone, on which the caller jumps to the guest address itself.
ScriptHandler script_handler_for(uint32_t target) {
  for (const ScriptHandlerEntry& e : kScriptHandlers) {
    if (e.address == target) return e.handler;
  }
  return ScriptHandler::kNone;
}

// A byte of a thread's stacks: writes that would leave the 84-byte record are dropped (the title
// writes past it when a script nests deeper than the stacks hold or closes a block it never
// opened; for the embedded thread that would be the machine's slot table).
void script_thread_st8(uint32_t t, uint32_t offset, uint8_t v) {
  // The offset is unsigned, so one upper check is enough. A stack index that wrapped from 0 to 255
  // also lies beyond the record and is dropped.
  if (offset < SThr::kSize) st8(t + offset, v);
}
// Both bytes must fit: in an 84-byte record offset 82 is the last one accepted.
void script_thread_st16(uint32_t t, uint32_t offset, uint16_t v) {
  if (offset + 2 <= SThr::kSize) st16(t + offset, v);
}

// One step's view of the instruction and the machine, with the variable access that the handlers
// share.
struct ScriptStep {
  GuestContext& c;
  // Turns a call number into the return address for that call; the numbers passed to it are
  // distinct throughout the function.
  GuestSite site;
  uint32_t self;
  uint32_t ins;
  uint32_t cursor;  // guest address of the 32-bit cursor
  uint32_t k;       // index of this instruction

  uint8_t b1() const { return ld8(ins + SOp::kB1); }
  uint8_t b2() const { return ld8(ins + SOp::kB2); }
  uint8_t b3() const { return ld8(ins + SOp::kB3); }
  // The low byte of the immediate word doubles as a fourth operand byte, so an instruction holds
  // either a 32-bit constant or a variable number there.
  uint8_t b4() const { return ld8(ins + SOp::kImm); }
  uint32_t imm() const { return ld32(ins + SOp::kImm); }

  uint32_t get(uint32_t n, uint32_t at) {
    c.icall_this(site(at), guest_addr::ScriptMachine_GetVariable, self, n);
    return c.g_eax;
  }
  void set(uint32_t n, uint32_t v, uint32_t at) {
    c.icall_this(site(at), guest_addr::ScriptMachine_SetVariable, self, n, v);
  }
  // The third operand byte selects the comparison, so callers are instructions that keep it free
  // for that. The answer is in AL alone; the rest of EAX is ignored.
  bool compare(uint32_t a, uint32_t b, uint32_t at) {
    c.icall_std(site(at), guest_addr::Script_Compare, a, b, static_cast<uint32_t>(b3()));
    return c.al() != 0;
  }
  // The operator is a parameter instead of b3() because the reversed form must first strip its
  // immediate flag.
  uint32_t apply(uint32_t a, uint32_t b, uint32_t op, uint32_t at) {
    c.icall_std(site(at), guest_addr::Script_ApplyOperator, a, b, op);
    return c.g_eax;
  }
  // The cursor already holds k + 1 when a handler runs, so a handler that does not call this falls
  // through to the next instruction.
  void jump_to(uint32_t index) { st32(cursor, index); }
  // Looks at the record after this one in the code, not at the cursor, so the answer is the same
  // after a jump has been made.
  uint8_t next_code() const { return ld8(ld32(self + SMach::kCode) + (k + 1) * SOp::kSize + SOp::kCode); }
  // True when the condition goes on in the next instruction. The condition handlers then keep the
  // thread atomic until the chain is decided.
  bool next_is_atomic() const {
    uint8_t n = next_code();
    return n == SOp::kAtomicFollow4 || n == SOp::kAtomicFollow5;
  }
  // The number is not checked here; it must be below the machine's routine count.
  uint32_t routine_entry(uint32_t r) const { return ld32(self + SMach::kRoutines) + r * ScriptRoutine::kSize; }
};

// The depth counts the entries, so the top one sits at depth - 1.
uint8_t script_condition_top(uint32_t t) {
  return ld8(t + SThr::kConditions + static_cast<uint8_t>(ld8(t + SThr::kConditionDepth) - 1));
}
// With a depth of 0 the index wraps to 255, and script_thread_st8 drops the write.
void script_set_condition_top(uint32_t t, uint8_t v) {
  script_thread_st8(t, SThr::kConditions + static_cast<uint8_t>(ld8(t + SThr::kConditionDepth) - 1), v);
}

// Sets the disabled flag of one routine, or of every routine.
void script_set_disabled(uint32_t self, uint32_t routine, bool all, uint8_t v) {
  uint32_t routines = ld32(self + SMach::kRoutines);
  if (all) {
    // The routine number is ignored in this branch, so callers may pass a selector that names no
    // routine.
    uint32_t count = ld8(self + SMach::kRoutineCount);
    for (uint32_t r = 0; r < count; ++r) st8(routines + r * ScriptRoutine::kSize + ScriptRoutine::kDisabled, v);
  } else {
    st8(routines + routine * ScriptRoutine::kSize + ScriptRoutine::kDisabled, v);
  }
}

}  // namespace

// Takes the address of the cursor, the thread whose stacks are used and a mode byte, with the
// machine in ECX. It fetches the instruction at the cursor, runs its handler and answers in AL:
// the code itself for a normal step, or the yield or ended value.
GUEST_FUNCTION(0x1A9220, ScriptMachine_ExecuteInstruction) {
  uint32_t self = c.g_ecx;
  uint32_t cursor = c.arg(0);
  uint32_t t = c.arg(1);
  uint32_t mode = c.arg(2) & 0xFF;
  uint32_t k = ld32(cursor);
  uint32_t ins = ld32(self + SMach::kCode) + k * SOp::kSize;
  // Advanced before the handler runs: jumps overwrite it, and a call saves it as the return index.
  st32(cursor, k + 1);
  uint8_t code = ld8(ins + SOp::kCode);
  if (code > SOp::kLastTableCode) {
    // The hook gets the cursor's address, already advanced, so it can redirect the thread. Its own
    // AL is the result of the step.
    c.vcall(site(1), self, SMach::kSlotCommand, ins, cursor);
    c.ret(12);
    return;
  }
  // Codes below the table yield with the cursor already past them.
  if (code < SOp::kFirstTableCode) {
    c.set_al(SOp::kYield);
    c.ret(12);
    return;
  }
  // Entries are 4 bytes and start at the first table code: code 2 reads entry 0, code 60 entry 58.
  uint32_t target = ld32(guest_data::ScriptMachine_ExecuteInstruction_JumpTable + 4 * (code - SOp::kFirstTableCode));
  ScriptHandler h = script_handler_for(target);
  if (h == ScriptHandler::kNone) {
    c.ijump(target, 12);
    return;
  }
  ScriptStep s{c, site, self, ins, cursor, k};
  // Waits, clocks and the thread selectors act on the machine's current thread, while the block
  // and call stacks belong to t. Read once, before a handler can start another thread.
  uint32_t current = ld32(self + SMach::kCurrent);
  // Handlers leave this alone unless the thread must yield or has ended.
  uint8_t result = code;
  switch (h) {
    // The variable in b2 is the second operand here; the first is the immediate or the variable in
    // b4. The flag in b3 marks the immediate form and is subtracted to leave the plain operator.
    case ScriptHandler::kArithReversed: {
      uint32_t v;
      if ((s.b3() & SOp::kImmediateOperand) != 0) {
        uint32_t b = s.get(s.b2(), 2);
        v = s.apply(s.imm(), b, static_cast<uint32_t>(s.b3() - SOp::kImmediateOperand) & 0xFF, 3);
      } else {
        uint32_t b = s.get(s.b2(), 4);
        uint32_t a = s.get(s.b4(), 5);
        v = s.apply(a, b, s.b3(), 6);
      }
      s.set(s.b1(), v, 7);
      break;
    }
    // The opposite order to the reversed form: the variable comes first and the immediate second,
    // and b3 is the operator as it stands.
    case ScriptHandler::kArithImmediate: {
      uint32_t a = s.get(s.b2(), 8);
      s.set(s.b1(), s.apply(a, s.imm(), s.b3(), 9), 10);
      break;
    }
    // A nonzero b3 stores the immediate. Otherwise the immediate word is a negate flag for the
    // variable in b2; the negation wraps, so 5 becomes 0xFFFFFFFB.
    case ScriptHandler::kMove: {
      uint32_t v;
      if (s.b3() != 0) {
        v = s.imm();
      } else if (s.imm() == 0) {
        v = s.get(s.b2(), 11);
      } else {
        v = 0u - s.get(s.b2(), 12);
      }
      s.set(s.b1(), v, 13);
      break;
    }
    // A top entry of 1 means that an earlier branch was taken, so the else body is skipped.
    case ScriptHandler::kElse:
      if (script_condition_top(t) == 1) s.jump_to(k + s.b1());
      break;
    // Pushes the outcome, 1 or 0, for the else, else-if and end-if that follow. A false condition
    // jumps relative to this instruction: k = 10 with b1 = 4 continues at 14. Clearing the while
    // mark tells a following "and" that it extends an if.
    case ScriptHandler::kIfImmediate:
    case ScriptHandler::kIfVariable: {
      uint32_t a = s.get(s.b2(), 14);
      uint32_t b = h == ScriptHandler::kIfImmediate ? s.imm() : s.get(s.b4(), 15);
      bool r = s.compare(a, b, 16);
      uint8_t depth = ld8(t + SThr::kConditionDepth);
      script_thread_st8(t, SThr::kConditions + depth, r ? 1 : 0);
      script_thread_st8(t, SThr::kConditionDepth, static_cast<uint8_t>(depth + 1));
      if (r) {
        if (s.next_is_atomic()) st8(t + SThr::kAtomic, 1);
      } else {
        s.jump_to(k + s.b1());
      }
      st8(t + SThr::kWhileHead, 0);
      break;
    }
    // If an earlier branch was taken, this skips ahead without evaluating anything. Otherwise it
    // reuses the entry pushed by the if, so a single end-if closes the whole chain.
    case ScriptHandler::kElseIfVariable:
    case ScriptHandler::kElseIfImmediate: {
      if (script_condition_top(t) == 1) {
        s.jump_to(k + s.b1());
        break;
      }
      uint32_t a = s.get(s.b2(), 17);
      uint32_t b = h == ScriptHandler::kElseIfImmediate ? s.imm() : s.get(s.b4(), 18);
      if (s.compare(a, b, 19)) {
        script_set_condition_top(t, 1);
        if (s.next_is_atomic()) st8(t + SThr::kAtomic, 1);
      } else {
        s.jump_to(k + s.b1());
      }
      st8(t + SThr::kWhileHead, 0);
      break;
    }
    case ScriptHandler::kEndIf:
      script_thread_st8(t, SThr::kConditionDepth, static_cast<uint8_t>(ld8(t + SThr::kConditionDepth) - 1));
      break;
    // Extends the preceding if or while, told apart by the while mark. An if has a condition entry
    // to update; a while pushed none, so the top entry belongs to some outer block and must stay
    // untouched. In a three-part condition the first "and" sees another one following and keeps
    // the thread atomic, and the last clears the flag.
    case ScriptHandler::kAndVariable:
    case ScriptHandler::kAndImmediate: {
      uint32_t a = s.get(s.b2(), 20);
      uint32_t b = h == ScriptHandler::kAndImmediate ? s.imm() : s.get(s.b4(), 21);
      bool r = s.compare(a, b, 22);
      bool while_head = ld8(t + SThr::kWhileHead) != 0;
      if (!while_head) script_set_condition_top(t, r ? 1 : 0);
      if (!s.next_is_atomic()) st8(t + SThr::kAtomic, 0);
      if (!r) {
        // The distances count from different places: with k = 20 and b1 = 5 a while goes to 26, an
        // if to 25.
        s.jump_to(while_head ? k + 1 + s.b1() : k + s.b1());
        st8(t + SThr::kAtomic, 0);
      }
      break;
    }
    // Nothing is pushed, so leaving the loop needs no clean-up. The exit distance counts from the
    // next instruction, unlike that of an if.
    case ScriptHandler::kWhileVariable:
    case ScriptHandler::kWhileImmediate: {
      uint32_t a = s.get(s.b2(), 23);
      uint32_t b = h == ScriptHandler::kWhileImmediate ? s.imm() : s.get(s.b4(), 24);
      if (!s.compare(a, b, 25)) s.jump_to(k + 1 + s.b1());
      st8(t + SThr::kWhileHead, 1);
      if (s.next_is_atomic()) st8(t + SThr::kAtomic, 1);
      break;
    }
    // The distance is an unsigned byte, so it reaches k + 255 at most; going backwards takes the
    // absolute jump.
    case ScriptHandler::kJumpForward:
      s.jump_to(k + s.b1());
      break;
    // The switch stack holds a variable's number, so the value is fetched again for each case. A
    // mismatch skips to k + b1.
    case ScriptHandler::kCase: {
      uint8_t var = ld8(t + SThr::kSwitches + static_cast<uint8_t>(ld8(t + SThr::kSwitchDepth) - 1));
      if (s.get(var, 26) != s.imm()) s.jump_to(k + s.b1());
      break;
    }
    case ScriptHandler::kSwitch: {
      uint8_t depth = ld8(t + SThr::kSwitchDepth);
      script_thread_st8(t, SThr::kSwitches + depth, s.b2());
      script_thread_st8(t, SThr::kSwitchDepth, static_cast<uint8_t>(depth + 1));
      break;
    }
    case ScriptHandler::kEndSwitch:
      script_thread_st8(t, SThr::kSwitchDepth, static_cast<uint8_t>(ld8(t + SThr::kSwitchDepth) - 1));
      break;
    // The count is kept in 16 bits on the thread's repeat stack, and the test comes at the end of
    // the block, after the body has run.
    case ScriptHandler::kRepeat: {
      uint32_t count = s.b3() != 0 ? s.imm() : s.get(s.b2(), 27);
      uint8_t depth = ld8(t + SThr::kRepeatDepth);
      script_thread_st16(t, SThr::kRepeats + 2u * depth, static_cast<uint16_t>(count));
      script_thread_st8(t, SThr::kRepeatDepth, static_cast<uint8_t>(depth + 1));
      break;
    }
    // A count of 3 goes to 2 and 1, jumping back each time, then to 0, which pops the entry.
    case ScriptHandler::kEndRepeat: {
      uint8_t top = static_cast<uint8_t>(ld8(t + SThr::kRepeatDepth) - 1);
      uint32_t at = SThr::kRepeats + 2u * top;
      uint16_t n = static_cast<uint16_t>(ld16(t + at) - 1);
      script_thread_st16(t, at, n);
      if (n != 0) {
        // The + 1 lands behind the instruction that the immediate names. If that is the repeat
        // itself, the body runs again without pushing a new count.
        s.jump_to(s.imm() + 1);
      } else {
        script_thread_st8(t, SThr::kRepeatDepth, top);
      }
      break;
    }
    // An atomic thread ignores this wait, and the variable is not even read. Otherwise the wait is
    // at least 1: 0 and negative values are raised to it.
    case ScriptHandler::kWait: {
      if (ld8(current + SThr::kAtomic) != 0) break;
      int32_t w = static_cast<int32_t>(s.b3() != 0 ? s.imm() : s.get(s.b1(), 28));
      st32(current + SThr::kWait, static_cast<uint32_t>(w < 1 ? 1 : w));
      break;
    }
    // Unlike the form above, this one sets the wait even while the thread is atomic.
    case ScriptHandler::kWaitImmediate: {
      int32_t w = static_cast<int32_t>(s.imm());
      st32(current + SThr::kWait, static_cast<uint32_t>(w < 1 ? 1 : w));
      break;
    }
    // Pushes a frame with the return index, already k + 1, and the present block depths, then
    // continues at the routine's start. The callee's blocks stack on top of the caller's.
    case ScriptHandler::kCall: {
      uint8_t depth = ld8(t + SThr::kCallDepth);
      uint32_t frame = SThr::kFrames + depth * ScriptCallFrame::kSize;
      script_thread_st16(t, frame + ScriptCallFrame::kReturn, static_cast<uint16_t>(ld32(cursor)));
      // Two values share a byte, four bits each: a condition depth of 3 with the atomic flag set
      // is stored as 0x31.
      script_thread_st8(t, frame + ScriptCallFrame::kConditionAtomic,
                        static_cast<uint8_t>(ld8(t + SThr::kConditionDepth) * 16 + ld8(t + SThr::kAtomic)));
      script_thread_st8(t, frame + ScriptCallFrame::kSwitchRepeat,
                        static_cast<uint8_t>(ld8(t + SThr::kSwitchDepth) * 16 + ld8(t + SThr::kRepeatDepth)));
      s.jump_to(ld16(s.routine_entry(s.b1()) + ScriptRoutine::kStart));
      script_thread_st8(t, SThr::kCallDepth, static_cast<uint8_t>(depth + 1));
      break;
    }
    case ScriptHandler::kReturn: {
      uint8_t depth = ld8(t + SThr::kCallDepth);
      // Returning from the outermost level ends the thread; its stacks stay as they are.
      if (depth == 0) {
        result = SOp::kEnded;
        break;
      }
      depth = static_cast<uint8_t>(depth - 1);
      script_thread_st8(t, SThr::kCallDepth, depth);
      uint32_t frame = t + SThr::kFrames + depth * ScriptCallFrame::kSize;
      uint32_t back = ld16(frame + ScriptCallFrame::kReturn);
      uint8_t ca = ld8(frame + ScriptCallFrame::kConditionAtomic);
      uint8_t sr = ld8(frame + ScriptCallFrame::kSwitchRepeat);
      s.jump_to(back);
      // Going back to the saved depths discards blocks that the routine left open.
      st8(t + SThr::kAtomic, ca & 15);
      st8(t + SThr::kConditionDepth, ca >> 4);
      st8(t + SThr::kRepeatDepth, sr & 15);
      st8(t + SThr::kSwitchDepth, sr >> 4);
      uint32_t value = 0;
      // b1 picks the value returned: 0 gives 0, 1 the immediate, anything else the variable in b4.
      if (s.b1() == 1) {
        value = s.imm();
      } else if (s.b1() != 0) {
        value = s.get(s.b4(), 29);
      }
      // The instruction before the return index is the call itself, and its third operand byte
      // names the variable for the result: a return to 41 looks at record 40.
      uint8_t into = ld8(ld32(self + SMach::kCode) + (back - 1) * SOp::kSize + SOp::kB3);
      if (into != SOp::kDropResult) s.set(into, value, 30);
      break;
    }
    // Jumps out of nested blocks within one routine. The depths go back to what they were on
    // entry, zero at the outermost level or the values in the newest frame, which is read but not
    // popped. The atomic flag is kept.
    case ScriptHandler::kJumpUnwinding: {
      uint8_t depth = ld8(t + SThr::kCallDepth);
      if (depth == 0) {
        st8(t + SThr::kConditionDepth, 0);
        st8(t + SThr::kRepeatDepth, 0);
        st8(t + SThr::kSwitchDepth, 0);
      } else {
        uint32_t frame = t + SThr::kFrames + static_cast<uint8_t>(depth - 1) * ScriptCallFrame::kSize;
        uint8_t ca = ld8(frame + ScriptCallFrame::kConditionAtomic);
        uint8_t sr = ld8(frame + ScriptCallFrame::kSwitchRepeat);
        st8(t + SThr::kConditionDepth, ca >> 4);
        st8(t + SThr::kRepeatDepth, sr & 15);
        st8(t + SThr::kSwitchDepth, sr >> 4);
      }
      s.jump_to(s.imm());
      break;
    }
    case ScriptHandler::kJumpAbsolute:
      s.jump_to(s.imm());
      break;
    case ScriptHandler::kAtomic:
      // A nonzero mode leaves the flag as it was.
      if (mode == 0) st8(t + SThr::kAtomic, s.b1() != 0 ? 1 : 0);
      break;
    // A number listed among the machine's event bytes is started as the table event of that
    // position, the first match winning; otherwise the number is passed on unchanged.
    case ScriptHandler::kStartRoutine: {
      uint32_t number = s.b1();
      uint32_t events = ld32(self + SMach::kEvents);
      for (uint32_t p = 0; p < SMach::kEventCount; ++p) {
        if (ld8(events + p) == s.b1()) {
          number = static_cast<uint32_t>(SMach::kFirstTableEvent) + p;
          break;
        }
      }
      // Saved around the start so that the thread running this instruction is still the current
      // one afterwards.
      uint32_t saved = ld32(self + SMach::kCurrent);
      c.icall_this(site(31), guest_addr::ScriptMachine_StartEvent, self, number);
      uint32_t started = c.g_eax;
      st32(self + SMach::kCurrent, saved);
      s.set(s.b3(), started, 32);
      break;
    }
    case ScriptHandler::kRandom: {
      int32_t n = static_cast<int32_t>(s.b3() != 0 ? s.imm() : s.get(s.b2(), 33));
      uint32_t v = 0;
      // A range of 0 yields 0 without drawing a number.
      if (n != 0) {
        c.icall_this(site(34), guest_addr::Random_Int, guest_data::GameRandomSeed);
        // Dropping the lowest bit makes the number non-negative as a signed value, so the
        // remainder is too. With n = 10, a draw of 47 becomes 23 and gives 3.
        int32_t drawn = static_cast<int32_t>(c.g_eax >> 1);
        v = static_cast<uint32_t>(n == -1 ? 0 : drawn % n);
      }
      s.set(s.b1(), v, 35);
      break;
    }
    // A zero immediate means that b2 is the bit number itself, otherwise it names the variable
    // holding it. The number is taken modulo 32, so 35 tests bit 3.
    case ScriptHandler::kTestBit: {
      uint32_t shift = s.imm() == 0 ? s.b2() : s.get(s.b2(), 36);
      int32_t v = static_cast<int32_t>(s.get(s.b1(), 37));
      s.set(s.b3(), static_cast<uint32_t>(v >> (shift & 31)) & 1, 38);
      break;
    }
    case ScriptHandler::kSetBit: {
      uint32_t shift = s.imm() == 0 ? s.b2() : s.get(s.b2(), 39);
      uint32_t m = 1u << (shift & 31);
      uint32_t v = s.get(s.b1(), 40);
      if (s.b3() != 0) {
        // Subtracting clears the bit because it is known to be set: 12 - 4 = 8 for bit 2. If it is
        // already clear, the variable is not written.
        s.set(s.b1(), v | m, 41);
      } else if ((v & m) != 0) {
        s.set(s.b1(), v - m, 42);
      }
      break;
    }
    // Tables live among the instructions. The table number is the index of the record where the
    // elements begin, and the record before it is the header with the element count.
    case ScriptHandler::kTableRead:
    case ScriptHandler::kTableWrite: {
      bool write = h == ScriptHandler::kTableWrite;
      uint32_t table = (s.imm() & SOp::kIndirectTable) != 0 ? s.get(s.b4(), 43) : s.imm();
      // Reads and writes flag a literal index in different operands: b2 for a read, bit 0 of b3
      // for a write. Bit 1 of b3 marks a literal value to write.
      bool literal_index = write ? (s.b3() & 1) != 0 : s.b2() != 0;
      int32_t i = static_cast<int32_t>(literal_index ? s.b1() : s.get(s.b1(), 44));
      uint32_t code_base = ld32(self + SMach::kCode);
      uint32_t header = code_base + (table - 1) * SOp::kSize;
      // Without a header in that place the machine's status records the failure and the thread
      // yields.
      if (ld8(header + SOp::kCode) != SOp::kTableHeader) {
        st32(self + SMach::kStatus, SMach::kStatusNoTable);
        result = SOp::kYield;
        break;
      }
      int32_t last = static_cast<int32_t>(ld32(header + SOp::kImm) - 1u);
      // An index outside the table is skipped as a normal step, leaving table and variable
      // unchanged. A count of 0 makes last -1, which refuses any index.
      if (i < 0 || i > last) break;
      uint32_t element = code_base + table * SOp::kSize + 4 * static_cast<uint32_t>(i);
      if (write) {
        // Changes the script's code in place, so later reads of the table by any thread of this
        // machine see the new value.
        st32(element, (s.b3() & 2) != 0 ? s.b2() : s.get(s.b2(), 45));
      } else {
        s.set(s.b3(), ld32(element), 46);
      }
      break;
    }
    // b2 = 0 selects the clock of the thread embedded in the machine, anything else that of the
    // current thread.
    case ScriptHandler::kReadClock:
      s.set(s.b1(), s.b2() == 0 ? ld32(self + SMach::kEmbedded + SThr::kAge) : ld32(current + SThr::kAge), 47);
      break;
    case ScriptHandler::kWriteClock: {
      uint32_t v = s.b3() != 0 ? s.imm() : s.get(s.b1(), 48);
      st32(s.b2() == 0 ? self + SMach::kEmbedded + SThr::kAge : current + SThr::kAge, v);
      break;
    }
    // These four scan the thread slots for threads running the routine in b1, or address all
    // threads when b1 is kAllThreads or above.
    case ScriptHandler::kPause:
    case ScriptHandler::kResume:
    case ScriptHandler::kRestart:
    case ScriptHandler::kIsRunning: {
      uint8_t sel = s.b1();
      bool all = sel >= SOp::kAllThreads;
      bool any = false;
      for (uint32_t i = 0; i < SMach::kSlotCount; ++i) {
        uint32_t th = ld32(self + SMach::kSlots + 4 * i);
        if (th == 0) continue;
        bool same = ld8(th + SThr::kRoutine) == sel;
        switch (h) {
          case ScriptHandler::kPause:
            // Pausing all spares the current thread; pausing by routine does not.
            if (all ? th != current : same) st8(th + SThr::kPaused, 1);
            break;
          case ScriptHandler::kResume:
            // Resuming all keeps the remaining waits, while resuming one routine also cancels its
            // threads' waits.
            if (all) {
              st8(th + SThr::kPaused, 0);
            } else if (same) {
              st8(th + SThr::kPaused, 0);
              st32(th + SThr::kWait, 0);
            }
            break;
          case ScriptHandler::kRestart:
            // Each thread goes back to the start of its own routine with empty stacks and a zero
            // clock. Its wait and atomic flag are kept.
            if (same || (sel == SOp::kAllThreads && th != current)) {
              st16(th + SThr::kCursor, ld16(s.routine_entry(ld8(th + SThr::kRoutine)) + ScriptRoutine::kStart));
              st8(th + SThr::kPaused, 0);
              st8(th + SThr::kConditionDepth, 0);
              st8(th + SThr::kRepeatDepth, 0);
              st8(th + SThr::kSwitchDepth, 0);
              st8(th + SThr::kCallDepth, 0);
              st32(th + SThr::kAge, 0);
            }
            break;
          default:
            // Paused threads count as running, and the selector for all threads gets no special
            // treatment here.
            if (same) any = true;
            break;
        }
      }
      if (h == ScriptHandler::kIsRunning) {
        s.set(s.b3(), any ? 1 : 0, 49);
      } else {
        // Marks the routine records too, whether or not a thread is running them: pause sets the
        // disabled flag, resume and restart clear it.
        script_set_disabled(self, sel, all, h == ScriptHandler::kPause ? 1 : 0);
      }
      break;
    }
    case ScriptHandler::kKill: {
      uint8_t sel = s.b1();
      for (uint32_t i = 0; i < SMach::kSlotCount; ++i) {
        uint32_t th = ld32(self + SMach::kSlots + 4 * i);
        if (th == 0) continue;
        // Killing all spares the current thread, but naming its routine frees it as well, so the
        // thread must not be touched after this loop.
        if (ld8(th + SThr::kRoutine) == sel || (sel == SOp::kAllThreads && th != current))
          c.icall_this(site(50), guest_addr::ScriptMachine_FreeThreadSlot, self, i);
      }
      // Clears the flag, so that a routine paused earlier does not stay disabled once its threads
      // are gone.
      script_set_disabled(self, sel, sel >= SOp::kAllThreads, 0);
      break;
    }
    case ScriptHandler::kDefault:
      result = SOp::kYield;
      break;
    case ScriptHandler::kNop:
    // Listed for completeness of the switch; kNone has already left through the jump above.
    case ScriptHandler::kNone:
      break;
  }
  // Set last, because the guest calls made by the handlers leave their own results in EAX.
  c.set_al(result);
  c.ret(12);
}
