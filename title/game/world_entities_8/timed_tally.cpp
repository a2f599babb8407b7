// The timed tally: counts messages from its linked objects and, when the count reaches their
// number before the time shown on the in-game screen runs out, sets its progress flag and tells
// its listeners; a time-out switches the linked objects back off and starts again from zero.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_2/countdown_event.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace TT = TimedTally;

// Offsets of the update's case bodies from its entry, as the title's table names them.
constexpr uint32_t kTallyBodyStarted = 0x1B;
constexpr uint32_t kTallyBodyCounting = 0x68;
constexpr uint32_t kTallyBodyTimedOut = 0xEB;
constexpr uint32_t kTallyBodyReached = 0x126;

uint32_t tally_flags(uint32_t self) { return ld32(self + TT::kPlacementFlags); }

}  // namespace

GUEST_FUNCTION(0x197640, TimedTallyObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::TimedTallyObject_vtable);
  st32(self + TT::kCleared1020, 0u);
  st32(self + TT::kBuiltClock, ld32(guest_data::GameClock));
  st32(self + TT::kCount, 0u);
  st32(self + TT::kTarget, 0u);
  st32(self + TT::kProgressFlag, 0u);
  st32(self + TT::kState, TT::kStateOpen);
  st32(self + TT::kTimeLimit, TT::kDefaultTimeLimitBits);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x197D50, TimedTallyObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TT::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.call_this(site(2), TimedTallyObject_Construct, self);
    self = c.g_eax;
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x197DB0, TimedTallyObject_CreateAlias) { TimedTallyObject_Create(); }

GUEST_FUNCTION(0x198050, TimedTallyObjectB_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TT::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.call_this(site(2), TimedTallyObject_Construct, self);
    self = c.g_eax;
    st32(self, guest_data::TimedTallyObjectB_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1980C0, TimedTallyObjectB_CreateAlias) { TimedTallyObjectB_Create(); }

// Takes the timer display off the screen, then continues in the GameObject destructor. Without a
// screen object the two stores are skipped (the title would write into page zero).
GUEST_FUNCTION(0x197DD0, TimedTallyObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::TimedTallyObject_vtable);
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  if (screen != 0) st8(screen + CountdownDisplay::kElementB, 0);
  screen = ld32(guest_data::GameStateInGameScreen);
  if (screen != 0) st8(screen + CountdownDisplay::kElementA, 0);
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x197270, TimedTallyObject_DeletingDtor) { deleting_dtor(c, site, TimedTallyObject_Destruct); }

// Adds the number of linked objects to the target count; EAX = the new target.
GUEST_FUNCTION(0x196C80, TimedTallyObject_CountLinks) {
  uint32_t self = c.g_ecx;
  int32_t added = 0;
  if ((tally_flags(self) & TT::kFlagChain) != 0) {
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    while (node != 0) {
      c.icall_this(site(1), guest_addr::ResourceNode_GetChild, node, 0u);
      node = c.g_eax;
      if (node != 0) ++added;
    }
  } else {
    for (uint32_t slot = 0; slot < TT::kLinkSlots; ++slot) {
      c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceChildIndex, self, slot);
      if (c.g_eax == 0xFFFFFFFFu) break;
      ++added;
    }
  }
  uint32_t target = ld32(self + TT::kTarget) + static_cast<uint32_t>(added);
  st32(self + TT::kTarget, target);
  c.g_eax = target;
  c.ret(0);
}

// Switches the linked objects of slots 0..5 on or off, with an effect at each when asked.
GUEST_FUNCTION(0x196CF0, TimedTallyObject_SwitchLinks) {
  uint32_t self = c.g_ecx;
  uint32_t on = ld8(c.arg_addr(0));
  uint32_t effects = ld8(c.arg_addr(1));
  if ((tally_flags(self) & TT::kFlagChain) == 0) {
    for (uint32_t slot = 0; slot < TT::kLinkSlots; ++slot) {
      c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, slot, 1u);
      uint32_t linked = c.g_eax;
      if (linked == 0) continue;
      c.icall_this(site(2), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
                   on != 0 ? TT::kMsgLinkOn : TT::kMsgLinkOff, slot);
      c.vcall(site(3), linked, TT::kSlotLinkSwitch, on);
      uint32_t scene = ld32(linked + RegisteredObject::kSceneObject);
      if (effects != 0 && scene != 0) {
        uint32_t pos = scene + SceneObjectApi::kPosition;
        c.icall_cdecl(site(4), guest_addr::CreateTypedObject, ld32(self + GameObject::kModelTypeId),
                      on != 0 ? TT::kEffectOn : TT::kEffectOff, ld32(pos), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ),
                      ld32(pos + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
      }
    }
  }
  c.ret(8);
}

// Set-up and reset: the state normalised, the stage chosen from it, the placement values taken
// and the linked objects counted (and switched off when they are switched by the tally).
GUEST_FUNCTION(0x197300, TimedTallyObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + TT::kState) & 3u;
  if (state == 3) state = TT::kStateCompleted;
  if (state == 0) state = TT::kStateOpen;
  st32(self + TT::kState, state);
  st32(self + TT::kStage, (state & 2u) == 0 ? TT::kStageReached : TT::kStageWaiting);
  c.vcall(site(1), self, TT::kSlotBaseSetUp, 0u, 0u);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + TT::kPlacementFlags, ld32(node + TT::kNodeFlags));
    if (ld32(node + TT::kNodeTimeLimit) != 0) st32(self + TT::kTimeLimit, ld32(node + TT::kNodeTimeLimit));
    st32(self + TT::kProgressFlag, ld32(node + TT::kNodeProgressFlag));
    if (ld32(self + TT::kProgressFlag) == TT::kNoFlag) st32(self + TT::kProgressFlag, 0u);
  }
  c.call_this(site(2), TimedTallyObject_CountLinks, self);
  if ((tally_flags(self) & TT::kFlagLowBits) == TT::kFlagSwitchLinks) {
    for (uint32_t slot = 0; slot < TT::kLinkSlots; ++slot) {
      c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceData, self, slot, 1u);
      uint32_t linked = c.g_eax;
      if (linked == 0) continue;
      c.icall_this(site(4), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
                   TT::kMsgLinkOff, slot);
      c.vcall(site(5), linked, TT::kSlotLinkSwitch, 0u);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// The timed update. Stages 1..4 go through the title's table; a table word that names none of the
// four bodies is followed as the title would. Without a screen object the display steps are
// skipped and the time-out cannot happen (the title reads the screen through a null pointer).
GUEST_FUNCTION(0x197400, TimedTallyObject_Update) {
  uint32_t self = c.g_ecx;
  int32_t stage = lds32(self + TT::kStage);
  if (stage >= TT::kStageStarted && stage <= TT::kStageReached) {
    uint32_t target = ld32(guest_data::TimedTallyObject_Update_JumpTable + 4 * static_cast<uint32_t>(stage - 1));
    uint32_t base = guest_addr::TimedTallyObject_Update;
    if (target == base + kTallyBodyStarted) {
      uint32_t screen = ld32(guest_data::GameStateInGameScreen);
      if (screen != 0) {
        st8(screen + CountdownDisplay::kElementB, 1);
        c.icall_this(site(1), guest_addr::ScreenObject_SetScaledFloat568B, screen, ldf32(self + TT::kTimeLimit));
        screen = ld32(guest_data::GameStateInGameScreen);
        c.icall_this(site(2), guest_addr::ScreenGroup_SelectElement, screen, TT::kTimerSelector);
        screen = ld32(guest_data::GameStateInGameScreen);
        st8(screen + CountdownDisplay::kElementA, 1);
      }
      st32(self + TT::kStage, TT::kStageCounting);
    } else if (target == base + kTallyBodyCounting) {
      uint32_t screen = ld32(guest_data::GameStateInGameScreen);
      if (lds32(self + TT::kCount) >= lds32(self + TT::kTarget)) {
        if (screen != 0) {
          st8(screen + CountdownDisplay::kElementB, 0);
          st8(screen + CountdownDisplay::kElementA, 0);
        }
        st32(self + TT::kStage, TT::kStageReached);
        uint32_t flag = ld32(self + TT::kProgressFlag);
        if (flag != 0) c.icall_this(site(3), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
      } else if (screen != 0 && ldf32(screen + CountdownDisplay::kTime) == ldf32(guest_data::FloatZero)) {
        st8(screen + CountdownDisplay::kElementB, 0);
        st32(self + TT::kStage, TT::kStageTimedOut);
      }
    } else if (target == base + kTallyBodyTimedOut) {
      if ((tally_flags(self) & TT::kFlagSwitchLinks) != 0) c.call_this(site(4), TimedTallyObject_SwitchLinks, self, 0u, 1u);
      c.icall_this(site(5), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                   TT::kMsgFailed, 0u);
      st32(self + TT::kCount, 0u);
      st32(self + TT::kStage, TT::kStageWaiting);
    } else if (target == base + kTallyBodyReached) {
      c.icall_this(site(6), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                   TT::kMsgCompleted, 0u);
      st32(self + TT::kState, TT::kStateCompleted);
      st32(self + TT::kStage, TT::kStageDone);
    } else {
      c.ijump(target);
      return;
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// The untimed update: no display, no time-out, no progress flag.
GUEST_FUNCTION(0x196DD0, TimedTallyObject_UpdateUntimed) {
  uint32_t self = c.g_ecx;
  int32_t stage = lds32(self + TT::kStage);
  if (stage == TT::kStageStarted) {
    st32(self + TT::kStage, TT::kStageCounting);
  } else if (stage == TT::kStageCounting) {
    if (lds32(self + TT::kCount) >= lds32(self + TT::kTarget)) st32(self + TT::kStage, TT::kStageReached);
  } else if (stage == TT::kStageReached) {
    c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                 TT::kMsgCompleted, 0u);
    st32(self + TT::kState, TT::kStateCompleted);
    st32(self + TT::kStage, TT::kStageDone);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Messages: the failure broadcast is ignored; a start message begins the tally, counting messages
// (bit 0) count while it runs.
GUEST_FUNCTION(0x197570, TimedTallyObject_OnMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  if ((message & TT::kMsgFailed) == 0) {
    int32_t stage = lds32(self + TT::kStage);
    uint32_t flags = tally_flags(self);
    if (stage == TT::kStageWaiting) {
      if ((flags & TT::kFlagAnyMessageStarts) != 0) {
        if ((message & TT::kMsgCount) != 0) st32(self + TT::kCount, ld32(self + TT::kCount) + 1);
        st32(self + TT::kStage, TT::kStageStarted);
      } else if ((message & TT::kMsgStart) != 0) {
        st32(self + TT::kStage, TT::kStageStarted);
        if ((flags & TT::kFlagSwitchLinks) != 0) {
          // Continues in the switch routine with its own two arguments replaced by (1, 1).
          st32(c.arg_addr(0), 1u);
          st32(c.arg_addr(1), 1u);
          c.g_ecx = self;
          TimedTallyObject_SwitchLinks();
          return;
        }
      }
    } else if (stage == TT::kStageStarted || stage == TT::kStageCounting) {
      if ((message & TT::kMsgCount) != 0) st32(self + TT::kCount, ld32(self + TT::kCount) + 1);
    }
  }
  c.ret(8);
}
