// The mode-stack object's scoring (points per mode, phases of 96 points, the health on the HUD),
// its proximity trigger, the timed mode handlers, its message handler and the enter handlers that
// signal the eight attachment slots.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"

namespace {
namespace M = ModeStackObject;
namespace MM = ModeStackModes;
namespace MSC = ModeStackScore;

// Goes out under one fixed key pair together with the object's own listener entry, so the message
// number alone tells receivers what happened.
void mode_stack_announce(GuestContext& c, uint32_t ret, uint32_t self, uint32_t message) {
  c.icall_this(ret, guest_addr::ListenerRegistry_NotifyKey, guest_data::ListenerRegistry,
               ld32(self + GameObject::kListenerEntry), MSC::kKey1, MSC::kKey2, message);
}

void mode_stack_notify_all_slots(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
               MSC::kAllSlotsMessage, 0u);
}

// The answer is the low byte of EAX, so it must be read before another guest call overwrites it.
bool mode_stack_timer_running(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CountdownTimer_TickRunning, self + M::kModeTimer);
  return c.al() != 0;
}

// Whether the tick timer has run out (its remaining time equals the zero constant).
bool mode_stack_tick_done(GuestContext& c, uint32_t ret, uint32_t self) {
  // The callee returns its float on the x87 stack, so exactly one pop must follow to keep that
  // stack balanced.
  c.icall_this(ret, guest_addr::CountdownTimer_UpdateB, self + M::kTickTimer);
  return c.fpop() == static_cast<double>(ldf32(guest_data::FloatZero));
}

// The remaining time is paired with the clock value it was set at, so both words are written
// together.
void mode_stack_restart_tick(uint32_t self) {
  stf32(self + M::kTickTimer + CountdownTimer::kRemaining, MM::kTickSeconds);
  st32(self + M::kTickTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}
}  // namespace

// Points for the current mode; every 96 points close a phase: the first two advance the mode,
// from the third on the closing sound plays and the health drops to 0.
GUEST_FUNCTION(0xBA380, ModeStackObject_AddModePoints) {
  uint32_t self = c.g_ecx;
  int32_t mode = lds32(self + M::kMode);
  int32_t amount = 0;
  // At 12 points mode 2 fills a phase in 8 calls, mode 3 needs 32 ticks of 3 and mode 4 needs 48
  // calls of 2. Other modes add 0 but still run through the phase check and the HUD store below.
  if (mode == 2) {
    mode_stack_announce(c, site(1), self, 2);
    amount = 12;
  } else if (mode == 3) {
    // The tick timer is only consulted in sub-state 4, and a call before it has run out adds
    // nothing, which limits mode 3 to one award per quarter second.
    if (ld32(self + M::kSubState) == MSC::kTickSubState && mode_stack_tick_done(c, site(2), self)) {
      mode_stack_restart_tick(self);
      amount = 3;
    }
  } else if (mode == 4) {
    mode_stack_announce(c, site(3), self, 3);
    amount = 2;
  }
  int32_t points = lds32(self + EventObjectBase::kPoints) + amount;
  st32(self + EventObjectBase::kPoints, static_cast<uint32_t>(points));
  // The meter falls in proportion to the points just added, so an amount of 0 leaves it as it was.
  stf32(self + EventObjectBase::kMeter,
        static_cast<float>(c.fprec_sub(ldf32(self + EventObjectBase::kMeter),
                                       c.fprec_mul(static_cast<double>(amount), ldf32(guest_data::Float_317980)))));
  uint32_t hud = guest_data::GameStateInGameScreen;
  if (points >= static_cast<int32_t>(MSC::kPhasePoints)) {
    int32_t phase = lds32(self + EventObjectBase::kKind) + 1;
    st32(self + EventObjectBase::kKind, static_cast<uint32_t>(phase));
    // Surplus points are dropped, not carried over: 90 + 12 = 102 closes the phase and the next
    // one starts from 0.
    st32(self + EventObjectBase::kPoints, 0);
    // The count is already raised here: starting from 0, the first two closings give 1 and 2 and
    // advance the mode, the third gives 3 and falls through to the ending.
    if (phase < MSC::kLastPhase) {
      c.icall_this(site(4), guest_addr::ModeStackObject_AdvanceMode, self);
      // This path returns early, so it needs its own HUD store; coming after the advance, it shows
      // the meter as that call left it.
      st32(ld32(hud) + HudMeter::kValue, ld32(self + EventObjectBase::kMeter));
      return c.ret(0);
    }
    c.icall_cdecl(site(5), guest_addr::Sound_StartAtObject, MSC::kClosingSound, ld32(self + RegisteredObject::kSceneObject));
    mode_stack_announce(c, site(6), self, 5);
    // Zeroed before the slots are notified and before the final HUD store, which then copies the
    // 0.
    stf32(self + EventObjectBase::kMeter, 0.0f);
    mode_stack_notify_all_slots(c, site(7), self);
  }
  st32(ld32(hud) + HudMeter::kValue, ld32(self + EventObjectBase::kMeter));
  c.ret(0);
}

// EAX = 2 while the character is away; once it came near, the switch to mode 10 (every call).
GUEST_FUNCTION(0xBA510, ModeStackObject_TriggerWhenCharacterNear) {
  uint32_t self = c.g_ecx;
  // Once the latch is 1 the distance is no longer measured, so moving away again does not undo the
  // trigger.
  if (ld8(self + M::kNearLatch) != 1) {
    double d;
    {
      GuestLocal p(c, Vec4::kSize);
      GuestVec4{p.addr()}.copy_from(GuestVec4{ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
      c.icall_cdecl(site(1), guest_addr::DistanceSquaredFromActiveCharacter, p.addr(), 0.0f);
      d = c.fpop();
    }
    // The distance is squared, so the constant is a squared limit too. The negated test makes a
    // distance equal to the limit, or a NaN, count as away.
    if (!(d < static_cast<double>(ldf32(guest_data::Float_2F0DB0)))) {
      c.g_eax = M::kGoOn;
      return c.ret(0);
    }
  }
  st8(self + M::kNearLatch, 1);
  c.icall_this(site(2), guest_addr::ModeStackObject_SetMode, self, static_cast<uint32_t>(MSC::kModeNear), 1u);
  c.ret(0);
}

GUEST_FUNCTION(0xBA590, ModeStackObject_StepTimerAndMeter) {
  uint32_t self = c.g_ecx;
  // A meter of exactly 0 holds the mode even after the timer has run out, so the advance needs
  // both an expired timer and some meter left.
  if (mode_stack_timer_running(c, site(1), self) ||
      static_cast<double>(ldf32(self + EventObjectBase::kMeter)) == static_cast<double>(ldf32(guest_data::FloatZero))) {
    c.g_eax = M::kGoOn;
    return c.ret(0);
  }
  st32(self + GameObject::kEventId, 0);
  c.g_ecx = self;
  // A tail jump: the advance runs on this routine's return address and its EAX becomes the step's
  // result, so ECX must hold the object and nothing may be left on the stack.
  c.ijump(guest_addr::ModeStackObject_AdvanceMode);
}

GUEST_FUNCTION(0xBA5D0, ModeStackObject_StepTimerAndNotify) {
  uint32_t self = c.g_ecx;
  if (!mode_stack_timer_running(c, site(1), self)) {
    st32(self + GameObject::kEventId, 0);
    c.g_ecx = self;
    c.ijump(guest_addr::ModeStackObject_AdvanceMode);
    return;
  }
  if (ld32(self + M::kSubState) == MSC::kTickSubState) c.call_this(site(2), ModeStackObject_AddModePoints, self);
  // Read again after the scoring call, because that call can close a phase and advance the mode.
  uint32_t sub = ld32(self + M::kSubState);
  // Announces changes only: going from 3 to 4 sends 4, going from 4 to 5 sends 6, and an unchanged
  // sub-state sends nothing.
  if (sub != ld32(self + M::kAnnouncedSubState)) mode_stack_announce(c, site(3), self, sub == MSC::kTickSubState ? 4 : 6);
  st32(self + M::kAnnouncedSubState, sub);
  c.g_eax = M::kGoOn;
  c.ret(0);
}

// The end of the animation returns to the interrupted mode; meanwhile the ticks score.
GUEST_FUNCTION(0xBBEC0, ModeStackObject_StepWaitForEvent) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObject::kEventId) == MM::kEventAnimationEnded) {
    // The event is consumed before the switch, so the next step does not take it for a fresh one.
    st32(self + GameObject::kEventId, 0);
    st8(self + M::kPopFlag, 1);
    // Pops the newest entry: a count of 2 becomes 1 and the mode is read from index 1. An empty
    // stack falls back to mode 0.
    uint32_t count = ld32(self + M::kStackCount);
    uint32_t mode = 0;
    if (count != 0) {
      --count;
      st32(self + M::kStackCount, count);
      mode = ld32(self + M::kStack + 4 * count);
    }
    c.icall_this(site(1), guest_addr::ModeStackObject_SetMode, self, mode, 0u);
    return c.ret(0);
  }
  if (ld32(self + M::kSubState) == MSC::kTickSubState && mode_stack_tick_done(c, site(2), self)) {
    // Score first, restart second: in mode 3 the scoring tests this same timer, and restarting it
    // beforehand would make the award 0.
    c.call_this(site(3), ModeStackObject_AddModePoints, self);
    mode_stack_restart_tick(self);
  }
  c.g_eax = M::kGoOn;
  c.ret(0);
}

// EAX = 0.
GUEST_FUNCTION(0xBC2C0, ModeStackObject_StepTimerAndBroadcast) {
  uint32_t self = c.g_ecx;
  // Expiry only clears the sub-state; both notifications go out on every call, whether the timer
  // runs or not.
  if (!mode_stack_timer_running(c, site(1), self)) st32(self + M::kSubState, 0);
  mode_stack_notify_all_slots(c, site(2), self);
  mode_stack_announce(c, site(3), self, 6);
  c.g_eax = 0;
  c.ret(0);
}

// Messages 0..64 through the title's byte and jump tables: reset to mode 18, score, count the
// sub-state up or down, or nothing.
GUEST_FUNCTION(0xBC7F0, ModeStackObject_OnMessage) {
  namespace ME = ModeStackEvents;
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  // The comparison is unsigned, so one check keeps the byte table index within 0..64. Both stack
  // arguments are popped, though only the first is read.
  if (message > ME::kMessageSpan) return c.ret(8);
  // Two lookups: the byte for the message picks a four-byte entry, so a case index of 2 reads the
  // word at +8. The address found is then matched against the known case bodies.
  uint32_t target = ld32(guest_data::ModeStackObject_OnMessage_JumpTable + 4 * ld8(guest_data::ModeStackObject_OnMessage_CaseIndex + message));
  uint32_t base = guest_addr::ModeStackObject_OnMessage;
  int32_t mode = lds32(self + M::kMode);
  if (target == base + ME::kMessageReset) {
    // Emptied before the switch so that no earlier interrupted mode can be returned to after the
    // reset.
    st32(self + M::kStackCount, 0);
    c.icall_this(site(1), guest_addr::ModeStackObject_SetMode, self, static_cast<uint32_t>(MSC::kModeReset), 1u);
  } else if (target == base + ME::kMessageScore) {
    c.call_this(site(2), ModeStackObject_AddModePoints, self);
  } else if (target == base + ME::kMessageCountUp) {
    if (mode == 3) {
      GuestLocal p(c, Vec4::kSize);
      c.icall_this(site(3), guest_addr::Object_GetModelPosition, self, p.addr());
      c.icall_cdecl(site(4), guest_addr::Sound_StartAtPoint, MSC::kCountSound, p.addr());
    }
    // Modes 3 and 11 both count, but only mode 3 plays the sound. From 0, four such messages reach
    // sub-state 4, the one in which ticks score.
    if (mode == 3 || mode == 11) st32(self + M::kSubState, ld32(self + M::kSubState) + 1);
  } else if (target == base + ME::kMessageCountDown) {
    if (mode == 3 || mode == 11) st32(self + M::kSubState, ld32(self + M::kSubState) - 1);
  } else if (target != base + ME::kMessageNothing) {
    c.ijump(target, 8);
    return;
  }
  c.ret(8);
}

namespace {
// The common enter steps; `value(i)` is the number slot i is sent. EAX = 2.
template <class Value>
void mode_stack_signal_slots(GuestContext& c, const GuestSite& site, Value value, bool clear_sub, bool draw) {
  uint32_t self = c.g_ecx;
  bool resumed = static_cast<uint8_t>(c.arg(0)) != 0;
  st32(self + GameObject::kEventId, 0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, MM::kAnimChain);
  st8(self + M::kTrack, 0);
  // A resumed mode keeps its remaining time and sub-state, and the slots are not signalled a
  // second time.
  if (!resumed) {
    stf32(self + M::kModeTimer + CountdownTimer::kRemaining, MSC::kSignalSeconds);
    st32(self + M::kModeTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    if (clear_sub) st32(self + M::kSubState, 0);
    uint32_t k = 0;
    if (draw) {
      c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
      // The draw gives 0..6 while the slots run 0..7, so slot 7 is never the one picked.
      k = c.g_eax % 7;
    }
    for (uint32_t i = 0; i < MSC::kSlotCount; ++i) {
      c.icall_std(site(3), guest_addr::SmallRecord28_Create, MSC::kSlotRecordPairs);
      uint32_t record = c.g_eax;
      // A failed allocation skips just this slot; the others are still signalled.
      if (record == 0) continue;
      c.icall_this(site(4), guest_addr::PairArray_AppendB, record, value(i, k), MSC::kSlotValueKey);
      c.icall_this(site(5), guest_addr::ListenerRegistry_NotifyAttachment, guest_data::ListenerRegistry, self, record, i,
                   MSC::kSlotMessage);
      // The record belongs to this loop: it is destroyed and its memory freed right after the
      // notification, so each slot gets a new one.
      c.icall_this(site(6), guest_addr::SmallRecord28_dtor, record);
      c.icall_cdecl(site(7), guest_addr::MemFree, record);
    }
  }
  c.g_eax = M::kGoOn;
  c.ret(4);
}
}  // namespace

// Every slot gets the same number, 5, and the sub-state is left alone.
GUEST_FUNCTION(0xBC900, ModeStackObject_EnterSignalSlotsA) {
  mode_stack_signal_slots(c, site, [](uint32_t, uint32_t) { return 5u; }, false, false);
}

// Slots 0, 2, 4 and 6 get 6 and the odd ones get 3; a fresh entry also sets the sub-state to 0.
GUEST_FUNCTION(0xBC990, ModeStackObject_EnterSignalSlotsB) {
  mode_stack_signal_slots(c, site, [](uint32_t i, uint32_t) { return (i & 1) != 0 ? 3u : 6u; }, true, false);
}

// One drawn slot gets 2 and the rest get 4: with k = 3, slot 3 is the odd one out.
GUEST_FUNCTION(0xBCA40, ModeStackObject_EnterSignalSlotsC) {
  mode_stack_signal_slots(c, site, [](uint32_t i, uint32_t k) { return i == k ? 2u : 4u; }, false, true);
}
