// The script machine: construction, binding to a script resource, events that start routines as
// threads or run them at once, the per-frame stepping of the threads, the variables and the
// operator and comparison routines that the instructions use.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/screen_objects_1/script_machine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace SMach = ScriptMachine;
namespace SThr = ScriptThread;

uint32_t script_slot_addr(uint32_t self, uint32_t i) { return self + SMach::kSlots + 4 * i; }

// Whether t is a thread record the machine still owns: the embedded one or one in a slot. The
// current-thread word outlives the thread it names (it is left set after the thread ended), so
// writes through it are made only while it names a live record.
bool script_thread_live(uint32_t self, uint32_t t) {
  if (t == 0) return false;
  if (t == self + SMach::kEmbedded) return true;
  for (uint32_t i = 0; i < SMach::kSlotCount; ++i) {
    if (ld32(script_slot_addr(self, i)) == t) return true;
  }
  return false;
}

// Locals per thread: total variables minus machine variables, as the title computes the size.
uint32_t script_locals_bytes(uint32_t self) {
  int32_t n = static_cast<int32_t>(ld8(self + SMach::kTotalVars)) - static_cast<int32_t>(ld8(self + SMach::kMachineVars));
  return static_cast<uint32_t>(4 * n);
}

}  // namespace

GUEST_FUNCTION(0x1A8B10, ScriptMachine_Construct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ScriptMachine_vtable);
  st8(self + SMach::kResumeSlot, 0);
  st32(self + SMach::kRoutines, 0);
  st32(self + SMach::kCode, 0);
  st32(self + SMach::kVariables, 0);
  st32(self + SMach::kSource, 0);
  st32(self + SMach::kThreadCount, 0);
  guest_fill32(self + SMach::kSlots, 0, SMach::kSlotCount);
  st32(self + SMach::kBudget, SMach::kDefaultBudget);
  st32(self + SMach::kEmbedded + SThr::kLocals, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1A8BD0, ScriptMachine_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ScriptMachine_vtable);
  for (uint32_t i = 0; i < SMach::kSlotCount; ++i) {
    uint32_t t = ld32(script_slot_addr(self, i));
    if (t == 0) continue;
    uint32_t locals = ld32(t + SThr::kLocals);
    if (locals != 0) c.icall_cdecl(site(1), guest_addr::MemFree, locals);
    c.icall_cdecl(site(2), guest_addr::MemFree, t);
  }
  uint32_t embedded_locals = ld32(self + SMach::kEmbedded + SThr::kLocals);
  if (embedded_locals != 0) c.icall_cdecl(site(3), guest_addr::MemFree, embedded_locals);
  uint32_t vars = ld32(self + SMach::kVariables);
  if (vars != 0) c.icall_cdecl(site(4), guest_addr::MemFree, vars);
  c.ret(0);
}

GUEST_FUNCTION(0x1A8C30, ScriptMachine_DeletingDestruct) { deleting_dtor(c, site, ScriptMachine_Destruct); }

// Follows the bound source to its script layout and caches the layout's counts and pointers.
GUEST_FUNCTION(0x1A8C50, ScriptMachine_LoadLayout) {
  uint32_t self = c.g_ecx;
  uint32_t source = ld32(self + SMach::kSource);
  // An unbound machine has no source to follow (the title would read its node from address 16).
  uint32_t node = source != 0 ? ld32(source + ScriptSource::kNode) : 0;
  if (node == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::ResourceNode_GetData, node);
  uint32_t data = c.g_eax;
  uint32_t layout = 0;
  if (data != 0) {
    uint32_t section = guest_self_relative(data + ScriptSource::kDataSection);
    uint32_t entries = section != 0 ? guest_self_relative(section + ScriptSource::kSectionEntries) : 0;
    if (entries != 0) {
      uint32_t entry = entries + ld32(node + ScriptSource::kNodeIndex) * ScriptSource::kEntrySize;
      if (entry != 0) layout = guest_self_relative(entry);
    }
  }
  if (layout == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  st8(self + SMach::kTotalVars, ld8(layout + ScriptLayout::kTotalVars));
  st8(self + SMach::kMachineVars, ld8(layout + ScriptLayout::kMachineVars));
  uint8_t routines = ld8(layout + ScriptLayout::kRoutineCount);
  st8(self + SMach::kRoutineCount, routines);
  st16(self + SMach::kLayoutWord20, ld16(layout + ScriptLayout::kWord20));
  st32(self + SMach::kEvents, layout + ScriptLayout::kEvents);
  st32(self + SMach::kBlock36, layout + ScriptLayout::kBlock);
  st32(self + SMach::kRoutines, layout + ScriptLayout::kRoutines);
  st32(self + SMach::kCode, layout + ScriptLayout::kRoutines + routines * ScriptRoutine::kSize);
  c.set_al(1);
  c.ret(0);
}

// EAX = slot + 1 of the new thread, 0xFF when the routine already has one, 0 when no slot is free.
GUEST_FUNCTION(0x1A90E0, ScriptMachine_StartThread) {
  uint32_t self = c.g_ecx;
  uint32_t start = c.arg(0);
  uint32_t routine = c.arg(1);
  if (lds32(self + SMach::kThreadCount) > 15) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  for (uint32_t i = 0; i < SMach::kSlotCount; ++i) {
    uint32_t t = ld32(script_slot_addr(self, i));
    if (t != 0 && ld8(t + SThr::kRoutine) == routine) {
      c.g_eax = SMach::kNothingStarted;
      c.ret(8);
      return;
    }
  }
  uint32_t slot = SMach::kSlotCount;
  for (uint32_t i = 0; i < SMach::kSlotCount; ++i) {
    if (ld32(script_slot_addr(self, i)) == 0) {
      slot = i;
      break;
    }
  }
  if (slot == SMach::kSlotCount) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SThr::kSize, 0u);
  uint32_t t = c.g_eax;
  if (t == 0) {
    // No room for the record: start nothing rather than build it at address 0.
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  st32(self + SMach::kThreadCount, ld32(self + SMach::kThreadCount) + 1);
  st32(script_slot_addr(self, slot), t);
  st8(t + SThr::kRepeatDepth, 0);
  st8(t + SThr::kConditionDepth, 0);
  st8(t + SThr::kCallDepth, 0);
  st8(t + SThr::kSwitchDepth, 0);
  st8(t + SThr::kAtomic, 0);
  st8(t + SThr::kPaused, 0);
  st16(t + SThr::kCursor, static_cast<uint16_t>(start));
  st8(t + SThr::kRoutine, static_cast<uint8_t>(routine));
  st8(t + SThr::kStepBudget, 1);
  c.icall_cdecl(site(2), guest_addr::MemAlloc, script_locals_bytes(self), 0u);
  st32(t + SThr::kLocals, c.g_eax);
  st8(t + SThr::kSlot, static_cast<uint8_t>(slot));
  st32(t + SThr::kWait, 0);
  st32(t + SThr::kAge, 0);
  c.g_eax = slot + 1;
  c.ret(8);
}

GUEST_FUNCTION(0x1A91D0, ScriptMachine_FreeThreadSlot) {
  uint32_t self = c.g_ecx;
  uint32_t i = c.arg(0);
  // A free or out-of-range slot has no record to release (the title would free whatever its
  // empty word leads to).
  uint32_t t = i < SMach::kSlotCount ? ld32(script_slot_addr(self, i)) : 0;
  if (t != 0) {
    uint32_t locals = ld32(t + SThr::kLocals);
    if (locals != 0) c.icall_cdecl(site(1), guest_addr::MemFree, locals);
    c.icall_cdecl(site(2), guest_addr::MemFree, t);
    st32(script_slot_addr(self, i), 0);
    st32(self + SMach::kThreadCount, ld32(self + SMach::kThreadCount) - 1);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1AA240, ScriptMachine_FreeThreadRecord) {
  uint32_t self = c.g_ecx;
  uint32_t t = c.arg(0);
  for (uint32_t i = 0; i < SMach::kSlotCount; ++i) {
    if (ld32(script_slot_addr(self, i)) != t) continue;
    uint32_t locals = ld32(t + SThr::kLocals);
    if (locals != 0) c.icall_cdecl(site(1), guest_addr::MemFree, locals);
    c.icall_cdecl(site(2), guest_addr::MemFree, t);
    st32(script_slot_addr(self, i), 0);
    st32(self + SMach::kThreadCount, ld32(self + SMach::kThreadCount) - 1);
    break;
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1A8BC0, ScriptMachine_SetCurrentWait) {
  uint32_t self = c.g_ecx;
  uint32_t t = ld32(self + SMach::kCurrent);
  if (script_thread_live(self, t)) st32(t + SThr::kWait, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x1A8F00, ScriptMachine_UnhandledCommand) {
  st32(c.g_ecx + SMach::kStatus, SMach::kStatusUnhandled);
  c.set_al(ScriptOp::kYield);
  c.ret(8);
}

GUEST_FUNCTION(0x1A8F10, ScriptMachine_GetVariable) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0) & 0xFF;
  uint32_t machine = ld8(self + SMach::kMachineVars);
  if (n < machine) {
    c.g_eax = ld32(ld32(self + SMach::kVariables) + 4 * n);
  } else {
    uint32_t t = ld32(self + SMach::kCurrent);
    c.g_eax = ld32(ld32(t + SThr::kLocals) + 4 * (n - machine));
  }
  c.ret(4);
}

// Stores stay inside the arrays the machine allocated: a number past the total count, a missing
// array or a current thread that already ended drops the store (the title writes past the block
// or into freed memory).
GUEST_FUNCTION(0x1A8F40, ScriptMachine_SetVariable) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0) & 0xFF;
  uint32_t value = c.arg(1);
  uint32_t machine = ld8(self + SMach::kMachineVars);
  if (n < machine) {
    uint32_t vars = ld32(self + SMach::kVariables);
    if (vars != 0) st32(vars + 4 * n, value);
  } else if (n < ld8(self + SMach::kTotalVars)) {
    uint32_t t = ld32(self + SMach::kCurrent);
    if (script_thread_live(self, t)) {
      uint32_t locals = ld32(t + SThr::kLocals);
      if (locals != 0) st32(locals + 4 * (n - machine), value);
    }
  }
  c.ret(8);
}

GUEST_FUNCTION(0x1A8BA0, ScriptMachine_SetLowVariable) {
  uint32_t self = c.g_ecx;
  if ((c.arg(0) & 0xFF) < 8) c.call_this(site(1), ScriptMachine_SetVariable, self, c.arg(0), c.arg(1));
  c.ret(8);
}

// a op b for the operator numbers 1..11, whose bodies the title's jump table names; 0 otherwise.
GUEST_FUNCTION(0x1A8F80, Script_ApplyOperator) {
  int32_t a = static_cast<int32_t>(c.arg(0));
  int32_t b = static_cast<int32_t>(c.arg(1));
  uint32_t k = (c.arg(2) & 0xFF) - 1u;
  if (k > 10) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  static const uint32_t kBodies[] = {
      guest_addr::Script_ApplyOperator_Entry1A8F96, guest_addr::Script_ApplyOperator_Entry1A8FA3,
      guest_addr::Script_ApplyOperator_Entry1A8FAE, guest_addr::Script_ApplyOperator_Entry1A8FBA,
      guest_addr::Script_ApplyOperator_Entry1A8FC6, guest_addr::Script_ApplyOperator_Entry1A8FD4,
      guest_addr::Script_ApplyOperator_Entry1A8FE2, guest_addr::Script_ApplyOperator_Entry1A8FEF,
      guest_addr::Script_ApplyOperator_Entry1A8FFC, guest_addr::Script_ApplyOperator_Entry1A9007,
      guest_addr::Script_ApplyOperator_Entry1A9012};
  uint32_t target = ld32(guest_data::Script_ApplyOperator_JumpTable + 4 * k);
  uint32_t ua = static_cast<uint32_t>(a);
  uint32_t ub = static_cast<uint32_t>(b);
  // The two divisions: a zero divisor gives 0 and the most negative value over -1 wraps (the
  // title's IDIV would fault on both).
  auto quotient = [](int32_t x, int32_t y) -> uint32_t {
    if (y == 0) return 0;
    if (y == -1) return 0u - static_cast<uint32_t>(x);
    return static_cast<uint32_t>(x / y);
  };
  uint32_t r = 0;
  if (target == kBodies[0]) {
    r = ua + ub;
  } else if (target == kBodies[1]) {
    r = ua - ub;
  } else if (target == kBodies[2]) {
    r = ua * ub;
  } else if (target == kBodies[3]) {
    r = quotient(a, b);
  } else if (target == kBodies[4]) {
    r = 0u - ua * ub;
  } else if (target == kBodies[5]) {
    r = 0u - quotient(a, b);
  } else if (target == kBodies[6]) {
    r = ua << (ub & 31);
  } else if (target == kBodies[7]) {
    r = static_cast<uint32_t>(a >> (ub & 31));
  } else if (target == kBodies[8]) {
    r = ua & ub;
  } else if (target == kBodies[9]) {
    r = ua | ub;
  } else if (target == kBodies[10]) {
    r = ua ^ ub;
  } else {
    c.ijump(target, 12);
    return;
  }
  c.g_eax = r;
  c.ret(12);
}

// AL = the signed comparison that the low three bits of the condition pick through the title's
// jump table (false for 0 and 7), inverted when bit 3 is set.
GUEST_FUNCTION(0x1A9050, Script_Compare) {
  int32_t a = static_cast<int32_t>(c.arg(0));
  int32_t b = static_cast<int32_t>(c.arg(1));
  uint32_t cond = c.arg(2) & 0xFF;
  bool r = false;
  uint32_t k = (cond & 7) - 1u;
  if (k <= 5) {
    static const uint32_t kBodies[] = {guest_addr::Script_Compare_Entry1A906A, guest_addr::Script_Compare_Entry1A9076,
                                       guest_addr::Script_Compare_Entry1A9082, guest_addr::Script_Compare_Entry1A908E,
                                       guest_addr::Script_Compare_Entry1A909A, guest_addr::Script_Compare_Entry1A90A6};
    uint32_t target = ld32(guest_data::Script_Compare_JumpTable + 4 * k);
    if (target == kBodies[0]) {
      r = a == b;
    } else if (target == kBodies[1]) {
      r = a > b;
    } else if (target == kBodies[2]) {
      r = a < b;
    } else if (target == kBodies[3]) {
      r = a >= b;
    } else if (target == kBodies[4]) {
      r = a <= b;
    } else if (target == kBodies[5]) {
      r = a != b;
    } else {
      c.ijump(target, 12);
      return;
    }
  }
  if ((cond & 8) != 0) r = !r;
  c.set_al(r ? 1 : 0);
  c.ret(12);
}

// One frame of one thread: count down or test its wait, honour the pause, then run instructions
// until its budget is spent or it waits, yields or ends. EAX = 0xEE when it ended and was freed.
GUEST_FUNCTION(0x1AA2A0, ScriptMachine_RunThreadFrame) {
  uint32_t self = c.g_ecx;
  uint32_t t = c.arg(0);
  st32(self + SMach::kCurrent, t);
  uint32_t result = 0;
  {
    GuestLocal cursor(c, 4, 4);
    st32(cursor.addr(), ld16(t + SThr::kCursor));
    int32_t n = lds8(t + SThr::kStepBudget);
    int32_t w = lds32(t + SThr::kWait);
    bool run = false;
    if (w > 0) {
      st32(t + SThr::kWait, static_cast<uint32_t>(w - 1));
    } else if (w < 0) {
      c.vcall(site(1), self, SMach::kSlotWaitTest, static_cast<uint32_t>(w));
      if (c.al() != 0) c.call_this(site(2), ScriptMachine_SetCurrentWait, self, 0u);
    } else if (ld8(t + SThr::kPaused) != 1) {
      run = true;
    }
    if (run) {
      uint8_t r = 0;
      bool ended = false;
      bool gone = false;
      do {
        c.icall_this(site(3), guest_addr::ScriptMachine_ExecuteInstruction, self, cursor.addr(), t, 0u);
        r = c.al();
        // A kill instruction may have freed this very thread: it has ended, and its record is
        // no longer read or written.
        if (!script_thread_live(self, t)) {
          gone = true;
          break;
        }
        if (ld32(t + SThr::kWait) != 0) break;
        if (ld8(t + SThr::kAtomic) == 0) n -= 1;
        if (r == ScriptOp::kEnded) {
          ended = true;
          break;
        }
        if (r == ScriptOp::kYield) break;
      } while (n != 0);
      if (gone) {
        result = SMach::kThreadEnded;
      } else if (ended || r == ScriptOp::kEnded) {
        c.call_this(site(4), ScriptMachine_FreeThreadRecord, self, t);
        result = SMach::kThreadEnded;
      } else {
        st16(t + SThr::kCursor, static_cast<uint16_t>(ld32(cursor.addr())));
      }
    }
  }
  c.g_eax = result;
  c.ret(4);
}

// Runs a routine to its end (or first yield) in the embedded thread.
GUEST_FUNCTION(0x1AA200, ScriptMachine_RunImmediate) {
  uint32_t self = c.g_ecx;
  uint32_t embedded = self + SMach::kEmbedded;
  st8(embedded + SThr::kRepeatDepth, 0);
  st8(embedded + SThr::kConditionDepth, 0);
  st8(embedded + SThr::kCallDepth, 0);
  st8(embedded + SThr::kSwitchDepth, 0);
  st32(self + SMach::kCurrent, embedded);
  uint32_t cursor = c.arg_addr(0);
  uint8_t r = 0;
  do {
    c.icall_this(site(1), guest_addr::ScriptMachine_ExecuteInstruction, self, cursor, embedded, 1u);
    r = c.al();
  } while (r != ScriptOp::kEnded && r != ScriptOp::kYield);
  c.g_eax = 0;
  c.ret(4);
}

// EAX = the slot of the started thread, 0 after an immediate run, 0xFF when nothing runs.
GUEST_FUNCTION(0x1A8CE0, ScriptMachine_StartEvent) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ScriptMachine_LoadLayout, self);
  int32_t r = static_cast<int32_t>(c.arg(0));
  if (r > SMach::kFirstTableEvent - 1) r = ld8(ld32(self + SMach::kEvents) + static_cast<uint32_t>(r - SMach::kFirstTableEvent));
  if (r < 0 || r >= static_cast<int32_t>(ld8(self + SMach::kRoutineCount))) {
    c.g_eax = SMach::kNothingStarted;
    c.ret(4);
    return;
  }
  uint32_t e = ld32(self + SMach::kRoutines) + static_cast<uint32_t>(r) * ScriptRoutine::kSize;
  if (ld8(e + ScriptRoutine::kDisabled) != 0) {
    c.g_eax = SMach::kNothingStarted;
    c.ret(4);
    return;
  }
  if (ld8(e + ScriptRoutine::kImmediate) != 0) {
    st8(self + SMach::kEmbedded + SThr::kRoutine, static_cast<uint8_t>(r));
    c.call_this(site(2), ScriptMachine_RunImmediate, self, static_cast<uint32_t>(ld16(e + ScriptRoutine::kStart)));
    c.ret(4);
    return;
  }
  c.call_this(site(3), ScriptMachine_StartThread, self, static_cast<uint32_t>(ld16(e + ScriptRoutine::kStart)),
              static_cast<uint32_t>(r));
  uint32_t s = c.g_eax;
  if (s == 0 || s == SMach::kNothingStarted) {
    c.g_eax = SMach::kNothingStarted;
    c.ret(4);
    return;
  }
  uint32_t slot = script_slot_addr(self, s - 1);
  c.call_this(site(4), ScriptMachine_RunThreadFrame, self, ld32(slot));
  uint32_t t = ld32(slot);
  if (t != 0) {
    st8(t + SThr::kStepBudget, ld8(self + SMach::kBudget));
    c.g_eax = s - 1;
  } else {
    c.g_eax = SMach::kNothingStarted;
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1A8D90, ScriptMachine_IsEventRunning) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ScriptMachine_LoadLayout, self);
  int32_t r = static_cast<int32_t>(c.arg(0));
  if (r > SMach::kFirstTableEvent - 1) r = ld8(ld32(self + SMach::kEvents) + static_cast<uint32_t>(r - SMach::kFirstTableEvent));
  uint8_t found = 0;
  if (r >= 0 && r < static_cast<int32_t>(ld8(self + SMach::kRoutineCount))) {
    for (uint32_t i = 0; i < SMach::kSlotCount; ++i) {
      uint32_t t = ld32(script_slot_addr(self, i));
      if (t != 0 && ld8(t + SThr::kRoutine) == static_cast<uint32_t>(r)) {
        found = 1;
        break;
      }
    }
  }
  c.set_al(found);
  c.ret(4);
}

// Steps the threads from the resume slot on; EAX = the slot of a thread that ended (the next call
// continues after it), or -1 once the last slot was stepped.
GUEST_FUNCTION(0x1A8DF0, ScriptMachine_StepThreads) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ScriptMachine_LoadLayout, self);
  uint32_t clock = self + SMach::kEmbedded + SThr::kAge;
  st32(clock, ld32(clock) + 1);
  for (uint32_t i = ld8(self + SMach::kResumeSlot); i < SMach::kSlotCount; ++i) {
    uint32_t t = ld32(script_slot_addr(self, i));
    if (t == 0) continue;
    c.call_this(site(2), ScriptMachine_RunThreadFrame, self, t);
    if (c.g_eax == SMach::kThreadEnded) {
      st8(self + SMach::kResumeSlot, static_cast<uint8_t>(i + 1));
      c.g_eax = i;
      c.ret(0);
      return;
    }
    uint32_t current = ld32(self + SMach::kCurrent);
    st32(current + SThr::kAge, ld32(current + SThr::kAge) + 1);
  }
  st8(self + SMach::kResumeSlot, 0);
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
}

GUEST_FUNCTION(0x1A8E50, ScriptMachine_Bind) {
  uint32_t self = c.g_ecx;
  st32(self + SMach::kSource, c.arg(0));
  c.call_this(site(1), ScriptMachine_LoadLayout, self);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t machine = ld8(self + SMach::kMachineVars);
  c.icall_cdecl(site(2), guest_addr::MemAlloc, 4 * machine, 0u);
  uint32_t vars = c.g_eax;
  st32(self + SMach::kVariables, vars);
  if (vars != 0) guest_fill32(vars, 0, machine);
  c.icall_cdecl(site(3), guest_addr::MemAlloc, script_locals_bytes(self), 0u);
  st32(self + SMach::kEmbedded + SThr::kLocals, c.g_eax);
  st8(self + SMach::kEmbedded + SThr::kSlot, 0);
  st32(self + SMach::kEmbedded + SThr::kWait, 0);
  st32(self + SMach::kEmbedded + SThr::kAge, 0);
  uint32_t routines = ld32(self + SMach::kRoutines);
  if (routines != 0) {
    uint32_t count = ld8(self + SMach::kRoutineCount);
    for (uint32_t r = 0; r < count; ++r) st8(routines + r * ScriptRoutine::kSize + ScriptRoutine::kDisabled, 0);
  }
  c.call_this(site(4), ScriptMachine_StartEvent, self, SMach::kSetupEvent);
  c.set_al(1);
  c.ret(4);
}
