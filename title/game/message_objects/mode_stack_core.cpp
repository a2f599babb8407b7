// The mode-stack object's class (constructor, destructor, creator, descriptor) and its mode
// machine: the switch through the mode table's leave and enter handlers, the stack of
// interrupted modes and the follow-on mode of each phase.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"

namespace {
namespace M = ModeStackObject;

uint32_t mode_stack_row(int32_t mode) {
  return guest_data::ModeStackObject_ModeTable + M::kRowSize * static_cast<uint32_t>(mode);
}
}  // namespace

GUEST_FUNCTION(0xB98E0, ModeStackObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::EventObjectBase_Construct, self);
  st32(self, guest_data::ModeStackObject_vtable);
  st32(self + M::kLinkedA, 0);
  st32(self + M::kLinkedB, 0);
  for (uint32_t timer : {M::kModeTimer, M::kTickTimer, M::kBurstTimer}) {
    st32(self + timer + CountdownTimer::kRemaining, 0);
    st32(self + timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  guest_fill32(self + M::kActionSounds, 0, 4);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + M::kParamBlock);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xB9960, ModeStackObject_GetClassDescriptor) {
  c.g_eax = guest_data::ModeStackObject_ClassDescriptor;
  c.ret(0);
}

// AL = 0 in modes 2, 3 and 4, else 1; the rest of EAX keeps the mode.
GUEST_FUNCTION(0xB9970, ModeStackObject_IsOutsideModes2To4) {
  int32_t mode = lds32(c.g_ecx + M::kMode);
  c.g_eax = static_cast<uint32_t>(mode);
  c.set_al(mode >= 2 && mode <= 4 ? 0 : 1);
  c.ret(4);
}

// The turning sounds stop before the action sounds, then the game object goes.
GUEST_FUNCTION(0xB99B0, ModeStackObject_Destruct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + M::kTurnSounds, 0u);
  c.icall_this(site(2), guest_addr::SoundList_Stop, self + M::kActionSounds, 0u);
  c.icall_this(site(3), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0xB9990, ModeStackObject_DeletingDestructor) { deleting_dtor(c, site, ModeStackObject_Destruct); }

GUEST_FUNCTION(0xB9A20, ModeStackObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, M::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) return c.ret(0);
  c.call_this(site(2), ModeStackObject_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0xB9A80, ModeStackObject_New) { ModeStackObject_Create(); }

// The switch: the leave handler of the current mode may refuse (-1), let the mode be pushed (0),
// resume a popped mode (1) or give its own answer; then the new mode's enter handler runs with the
// resumed flag. EAX: the enter handler's answer, else the switch's.
GUEST_FUNCTION(0xB8750, ModeStackObject_SetMode) {
  uint32_t self = c.g_ecx;
  int32_t mode = lds32(c.arg_addr(0));
  uint8_t push = static_cast<uint8_t>(c.arg(1));
  uint32_t resumed = 0;
  uint32_t result = M::kGoOn;
  uint32_t leave = ld32(mode_stack_row(lds32(self + M::kMode)) + M::kRowLeave);
  if (leave != 0) {
    c.icall_this(site(1), leave, self);
    int32_t r = static_cast<int32_t>(c.g_eax);
    if (r == M::kLeaveRefuse) {
      c.g_eax = 0xFFFFFFFFu;
      return c.ret(8);
    }
    if (r == M::kLeavePushable) {
      if (push == 1) {
        // The stack holds three modes; a fourth push would write over the count, so it is dropped.
        uint32_t count = ld32(self + M::kStackCount);
        if (count < M::kStackDepth) {
          st32(self + M::kStack + 4 * count, ld32(self + M::kMode));
          st32(self + M::kStackCount, count + 1);
        }
      }
    } else if (r == M::kLeaveResume) {
      if (ld8(self + M::kPopFlag) != 1) {
        c.g_eax = M::kGoOn;
        return c.ret(8);
      }
      st8(self + M::kPopFlag, 0);
      resumed = 1;
    } else {
      result = static_cast<uint32_t>(r);
    }
  }
  st32(self + M::kMode, static_cast<uint32_t>(mode));
  uint32_t enter = ld32(mode_stack_row(mode) + M::kRowEnter);
  if (enter == 0) {
    c.g_eax = result;
    return c.ret(8);
  }
  uint32_t esp = c.g_esp;
  c.icall_this(site(2), enter, self, resumed);
  c.g_esp = esp;  // an address nothing answers for leaves its argument behind
  c.ret(8);
}

GUEST_FUNCTION(0xB8800, ModeStackObject_PopMode) {
  uint32_t self = c.g_ecx;
  st8(self + M::kPopFlag, 1);
  uint32_t count = ld32(self + M::kStackCount);
  uint32_t mode = 0;
  if (count != 0) {
    --count;
    st32(self + M::kStackCount, count);
    mode = ld32(self + M::kStack + 4 * count);
  }
  c.call_this(site(1), ModeStackObject_SetMode, self, mode, 0u);
  c.ret(0);
}

// The follow-on mode of the current one in the phase, through the phase's byte and jump tables.
GUEST_FUNCTION(0xB8830, ModeStackObject_AdvanceMode) {
  namespace A = ModeStackAdvance;
  uint32_t self = c.g_ecx;
  int32_t phase = lds32(self + EventObjectBase::kKind);
  uint32_t index = ld32(self + M::kMode) - static_cast<uint32_t>(A::kFirstMode);
  uint32_t span = phase == 0 ? A::kPhase0Span : A::kOtherSpan;
  int32_t mode = phase == 0 ? A::kPhase0Beyond : A::kOtherBeyond;
  if (index <= span) {
    uint32_t bytes = phase == 0   ? guest_data::ModeStackObject_AdvanceMode_CaseIndex0
                     : phase == 1 ? guest_data::ModeStackObject_AdvanceMode_CaseIndex1
                                  : guest_data::ModeStackObject_AdvanceMode_CaseIndex2;
    uint32_t table = phase == 0   ? guest_data::ModeStackObject_AdvanceMode_JumpTable0
                     : phase == 1 ? guest_data::ModeStackObject_AdvanceMode_JumpTable1
                                  : guest_data::ModeStackObject_AdvanceMode_JumpTable2;
    uint32_t target = ld32(table + 4 * ld8(bytes + index));
    bool known = false;
    for (const A::Body& body : A::kBodies) {
      if (target == guest_addr::ModeStackObject_AdvanceMode + body.offset) {
        mode = body.mode;
        known = true;
        break;
      }
    }
    if (!known) {
      c.ijump(target);
      return;
    }
  }
  c.call_this(site(1), ModeStackObject_SetMode, self, static_cast<uint32_t>(mode), 0u);
  c.ret(0);
}
