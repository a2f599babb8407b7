// The behaviour object: construction, the shared behaviour-state entries with their animations,
// the hit timers, the reaction to the active character, the range tests against it, the attack
// notification and the posting of a record into the global RecordPool.
#include "title/game/object_core/behaviour_object.h"

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/character_distance.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/game_object_utils.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

namespace BehaviourAnim {
inline constexpr uint32_t kIdle = 0x09000002;
inline constexpr uint32_t kIdleFar = 0x09000015;
inline constexpr uint32_t kState12 = 0x09000027;
inline constexpr uint32_t kThrown = 0x09000028;
inline constexpr uint32_t kStagger = 0x09000029;
inline constexpr uint32_t kState11Near = 0x0900002A;
inline constexpr uint32_t kExit = 0x09000054;
inline constexpr uint32_t kState14 = 0x09000091;
inline constexpr uint32_t kFirstReaction = 0x09000113;
inline constexpr uint32_t kState5 = 0x09000117;
// Also used by the repeated reaction in ReactToCharacter, which enters state 11 without measuring
// a distance.
inline constexpr uint32_t kState11Far = 0x0900013B;
}  // namespace BehaviourAnim

namespace BehaviourConst {
inline constexpr uint32_t kState5Spawn = 0x04000169;
inline constexpr uint32_t kPointSpawn = 0x0400006A;
inline constexpr uint32_t kRecoveryEvent = 0x16000004;
inline constexpr uint32_t kAttackPoint = 0x1900000A;
inline constexpr uint32_t kReactFlags = 3;
// kReactFlags plus 0x100, so the character flags that can set off a reaction also put the
// character out of far range.
inline constexpr uint32_t kFarRefuseFlags = 0x103;
inline constexpr uint32_t kReactParam = 5;
// The bits of the largest finite float, stored through st32 as the starting value of both radii.
inline constexpr uint32_t kFltMaxBits = 0x7F7FFFFFu;
inline constexpr uint16_t kPostedFlags = 0x30;
inline constexpr uint16_t kHitCutsStagger = 0x01;
// A bit of the 16-bit kHitFlags. StartHitTimers sets it on the first hit and UpdateHitTimers
// clears it on recovery; in between, a further hit only restarts the stagger timer.
inline constexpr uint16_t kHitTimersRunning = 0x10;
// Two bits, 0x40 and 0x04, tested against the low byte of the query mask; either one is enough.
inline constexpr uint8_t kQueryUsesStagger = 0x44;
// Length of the stagger, and also the pause put on the state timer once UpdateHitTimers has ended
// it.
inline constexpr float kStaggerSeconds = 0.2f;
inline constexpr float kLimitSeconds = 1.0f;
inline constexpr float kReturnSeconds = 0.5f;
inline constexpr float kCutSeconds = 2.0f;
inline constexpr float kExitActionValue = 0.5f;
inline constexpr float kTint = 1.0f;
// The attack notification's words to the character's slot 121.
inline constexpr uint32_t kSlotCharacterAttack = 121;
inline constexpr uint32_t kAttackKind = 32;
}  // namespace BehaviourConst

// RunExitSequence tests the result for 0; the range tests and PostPoolRecord read straight through
// it and need a scene object to be set.
uint32_t bo_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }

void bo_flags_clear(uint32_t self, uint32_t bits) {
  st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) & ~bits);
}

void bo_flags_set(uint32_t self, uint32_t bits) {
  st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) | bits);
}

// A timer started: its seconds and the game clock now.
void bo_timer_start(uint32_t timer, float seconds) {
  stf32(timer + CountdownTimer::kRemaining, seconds);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The next value of the title's shared generator, scaled into a float.
float bo_random(GuestContext& c) {
  // The stepped seed is stored back before scaling, so each draw moves on the sequence shared with
  // other users of RandomSeed. The shift leaves at most 31 bits, which a double holds exactly.
  uint32_t state = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, state);
  double v = static_cast<double>(state >> 1);
  return static_cast<float>(
      c.fprec_mul(v, static_cast<double>(ldf32(guest_data::RandomFloatScale))));
}

// The animation requested and model entry 0 bound to the state parameter.
void bo_animate(GuestContext& c, uint32_t ret_anim, uint32_t ret_entry, uint32_t self, uint32_t anim) {
  // The two site values come from the caller, because each guest function passes its own call
  // sites.
  c.icall_this(ret_anim, guest_addr::GameObject_RequestAnimation, self, anim);
  // The entry is given the address of kStateParam, not its value, so the callers here store the
  // parameter before calling.
  c.icall_this(ret_entry, guest_addr::GameObject_SetModelEntryValue, self, self + BehaviourObject::kStateParam, 0u);
}

// Every state entry: event cleared, parameter stored, animation and entry, then the state.
void bo_enter(GuestContext& c, uint32_t ret_anim, uint32_t ret_entry, uint32_t self, uint32_t anim, uint32_t param_bits,
              uint32_t state) {
  // param_bits is the raw bit pattern of a float; the state is written last, so the animation
  // calls still run with the old state in place. kAttackPending is left as it is, unlike in
  // EnterAnim29State.
  st32(self + GameObject::kEventId, 0);
  st32(self + BehaviourObject::kStateParam, param_bits);
  bo_animate(c, ret_anim, ret_entry, self, anim);
  st32(self + GameObject::kBehaviourState, state);
}

bool bo_timer_update(GuestContext& c, uint32_t ret, uint32_t timer) {
  // AL is non-zero once the timer has run out. The call updates the timer, so it is more than a
  // plain test and its place in a condition matters.
  c.icall_this(ret, guest_addr::CountdownTimer_Update, timer);
  return c.al() != 0;
}

}  // namespace

// ---- Construction ----

// EAX = this.
GUEST_FUNCTION(0x30CD0, BehaviourObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // Set after the base constructor has run, so that this class's vtable is the one left in the
  // object.
  st32(self, guest_data::BehaviourObject_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + BehaviourObject::kParamBlock);
  // Starting with nothing remaining means the state timer does not hold MatchesQuery back on a new
  // object.
  st32(self + BehaviourObject::kStateTimer + CountdownTimer::kRemaining, 0);
  st32(self + BehaviourObject::kStateTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.icall_this(site(3), guest_addr::RegisteredObject_SetFlag4, self);
  // With these radii the range tests accept ordinary distances until a smaller radius is stored.
  st32(self + BehaviourObject::kNearRadius, BehaviourConst::kFltMaxBits);
  st32(self + BehaviourObject::kFarRadius, BehaviourConst::kFltMaxBits);
  st32(self + BehaviourObject::kFlags, 0);
  c.g_eax = self;
  c.ret(0);
}

// EAX = a constructed object, 0 when the allocation failed.
GUEST_FUNCTION(0x30DB0, BehaviourObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, BehaviourObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), BehaviourObject_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x30D60, BehaviourObject_GetTypeDescriptor) {
  c.g_eax = guest_data::BehaviourObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x30D70, BehaviourObject_Return16) {
  c.g_eax = 16;
  c.ret(0);
}

GUEST_FUNCTION(0x30D80, BehaviourObject_Return25) {
  c.g_eax = 25;
  c.ret(0);
}

// (ignored): an attack notification pending.
GUEST_FUNCTION(0x30D90, BehaviourObject_SetFlag2) {
  // The bit is set here and in NotifyCharacterOfAttack. It is cleared on entering the stagger
  // through EnterAnim29State, states 12 and 14 and the first reaction, and when UpdateTimedState
  // or UpdateHitTimers ends a timer.
  bo_flags_set(c.g_ecx, BehaviourObject::kAttackPending);
  c.ret(4);
}

// ---- State entries ----

// (param, state): the stagger animation with any state.
GUEST_FUNCTION(0x2FD60, BehaviourObject_EnterAnim29State) {
  // StartHitTimers uses this for state 1 with parameter 0.0 and UpdateHitTimers for state 2 with
  // 1.0. EnterState10 plays the same animation but keeps kAttackPending.
  uint32_t self = c.g_ecx;
  uint32_t param = c.arg(0);
  uint32_t state = c.arg(1);
  st32(self + GameObject::kEventId, 0);
  st32(self + BehaviourObject::kStateParam, param);
  bo_animate(c, site(1), site(2), self, BehaviourAnim::kStagger);
  bo_flags_clear(self, BehaviourObject::kAttackPending);
  st32(self + GameObject::kBehaviourState, state);
  c.ret(8);
}

// (callHook): spawns the state-5 effect at the object, then enters state 5.
GUEST_FUNCTION(0x2F4F0, BehaviourObject_EnterState5) {
  uint32_t self = c.g_ecx;
  // Only the low byte of the argument counts, so 0x100 would read as no hook.
  uint8_t hook = static_cast<uint8_t>(c.arg(0));
  c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, BehaviourConst::kState5Spawn, bo_scene(self), 0u);
  bo_enter(c, site(2), site(3), self, BehaviourAnim::kState5, 0, 5);
  if (hook != 0) {
    // The hook runs when state 5 is already in place. It returns a float on the FPU stack, and
    // without the pop that entry would stay there.
    c.vcall(site(4), self, BehaviourObject::kSlotState5Hook);
    c.fpop();
  }
  c.ret(4);
}

// (param, returnState).
GUEST_FUNCTION(0x2F560, BehaviourObject_EnterState10) {
  uint32_t self = c.g_ecx;
  uint32_t param = c.arg(0);
  // UpdateTimedState writes this state back when kTimerA runs out; the timer itself is not started
  // here.
  st32(self + BehaviourObject::kReturnState, c.arg(1));
  bo_enter(c, site(1), site(2), self, BehaviourAnim::kStagger, param, 10);
  c.ret(8);
}

// (hit); AL = 1 when the hit threw the object into state 3.
GUEST_FUNCTION(0x2F5B0, BehaviourObject_EnterState3OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t hit = c.arg(0);
  uint8_t answer = 0;
  // Without the bit nothing in the object changes, and AL = 0 leaves the hit to the caller.
  if ((ld8(hit + HitRecord::kFlags) & HitRecord::kThrows) != 0) {
    bo_enter(c, site(1), site(2), self, BehaviourAnim::kThrown, 0, 3);
    answer = 1;
  }
  c.set_al(answer);
  c.ret(4);
}

namespace {

// States 9 and 11: the near or far animation by the distance to the active character.
void bo_enter_by_distance(GuestContext& c, GuestSite site, uint32_t first_site, uint32_t self, float range,
                          uint32_t param, uint32_t near_anim, uint32_t far_anim, uint32_t state) {
  // Takes three consecutive site numbers from first_site: 1 to 3 for state 9, and 2 to 4 for state
  // 11, whose site 1 is the reaction call.
  uint32_t scene = bo_scene(self);
  c.icall_cdecl(site(first_site), guest_addr::DistanceFromActiveCharacter, scene + SceneNode::kPosition, 0.0f);
  double d = c.fpop();
  // A distance equal to the range picks the far animation: with range 10, 9.9 is near and 10 is
  // far. The negated comparison also sends an unordered (NaN) distance to the near one.
  uint32_t anim = !(d >= static_cast<double>(range)) ? near_anim : far_anim;
  st32(self + GameObject::kEventId, 0);
  stf32(self + BehaviourObject::kStateParam, bo_random(c));
  bo_animate(c, site(first_site + 1), site(first_site + 2), self, anim);
  // The caller's param goes to GameObject's kStateParameter; BehaviourObject's kStateParam, a
  // separate field, has just received the random value. The two must not be swapped.
  st32(self + GameObject::kStateParameter, param);
  st32(self + GameObject::kBehaviourState, state);
}

}  // namespace

// (range, param).
GUEST_FUNCTION(0x2F8F0, BehaviourObject_EnterState9) {
  bo_enter_by_distance(c, site, 1, c.g_ecx, c.arg_f32(0), c.arg(1), BehaviourAnim::kIdle, BehaviourAnim::kIdleFar, 9);
  c.ret(8);
}

// AL = 1 when the reaction to the active character changed the state.
GUEST_FUNCTION(0x2F980, BehaviourObject_ReactToCharacter) {
  // The first reaction asks for its own animation and state 15; later ones go straight to state
  // 11. AL = 1 tells EnterState11, EnterState12 and EnterState14 to drop the state they were about
  // to enter.
  uint32_t self = c.g_ecx;
  uint8_t answer = 0;
  if ((ld32(self + BehaviourObject::kFlags) & BehaviourObject::kReactsToCharacter) != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, ld32(guest_data::ActiveCharacter), BehaviourConst::kReactFlags);
    if (c.g_eax != 0) {
      // Drawn before the branch, so the shared seed advances and kStateParam is overwritten even
      // when the first reaction is not taken up and AL stays 0.
      stf32(self + BehaviourObject::kStateParam, bo_random(c));
      if ((ld32(self + BehaviourObject::kFlags) & BehaviourObject::kReacted) != 0) {
        st32(self + GameObject::kEventId, 0);
        bo_animate(c, site(2), site(3), self, BehaviourAnim::kState11Far);
        st32(self + GameObject::kStateParameter, BehaviourConst::kReactParam);
        st32(self + GameObject::kBehaviourState, 11);
        answer = 1;
      } else {
        // Set before the request, so a first reaction whose animation was not taken up is not
        // tried again; the next call uses the state 11 branch.
        bo_flags_set(self, BehaviourObject::kReacted);
        c.icall_this(site(4), guest_addr::GameObject_RequestAnimation, self, BehaviourAnim::kFirstReaction);
        // Asking for the animation does not guarantee it: event, state and attack flag change only
        // if it has become the current one.
        if (ld32(self + GameObject::kCurrentAnimation) == BehaviourAnim::kFirstReaction) {
          st32(self + GameObject::kEventId, 0);
          c.icall_this(site(5), guest_addr::GameObject_SetModelEntryValue, self, self + BehaviourObject::kStateParam,
                       0u);
          bo_flags_clear(self, BehaviourObject::kAttackPending);
          st32(self + GameObject::kBehaviourState, 15);
          answer = 1;
        }
      }
    }
  }
  c.set_al(answer);
  c.ret(0);
}

// (range, param): state 11 unless the reaction to the character took over.
GUEST_FUNCTION(0x302C0, BehaviourObject_EnterState11) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), BehaviourObject_ReactToCharacter, self);
  // After a reaction the object may be in state 15 instead of 11, and range and param are not
  // used.
  if (c.al() != 1) {
    bo_enter_by_distance(c, site, 2, self, c.arg_f32(0), c.arg(1), BehaviourAnim::kState11Near,
                         BehaviourAnim::kState11Far, 11);
  }
  c.ret(8);
}

namespace {

void bo_enter_unless_reacting(GuestContext& c, GuestSite site, uint32_t self, uint32_t param, uint32_t anim,
                              uint32_t state) {
  // The reaction comes first because it may set a state of its own, which the writes below would
  // replace.
  c.call_this(site(1), BehaviourObject_ReactToCharacter, self);
  if (c.al() != 0) return;
  st32(self + GameObject::kEventId, 0);
  // Also replaces the random value that ReactToCharacter may have left in kStateParam while
  // answering 0.
  st32(self + BehaviourObject::kStateParam, param);
  bo_animate(c, site(2), site(3), self, anim);
  bo_flags_clear(self, BehaviourObject::kAttackPending);
  st32(self + GameObject::kBehaviourState, state);
}

}  // namespace

// (param).
GUEST_FUNCTION(0x2FA80, BehaviourObject_EnterState12) {
  bo_enter_unless_reacting(c, site, c.g_ecx, c.arg(0), BehaviourAnim::kState12, 12);
  c.ret(4);
}

// (param).
GUEST_FUNCTION(0x30360, BehaviourObject_EnterState14) {
  bo_enter_unless_reacting(c, site, c.g_ecx, c.arg(0), BehaviourAnim::kState14, 14);
  c.ret(4);
}

// (hookArg, param): the exit hooks, then state 16.
GUEST_FUNCTION(0x2FAD0, BehaviourObject_RunExitSequence) {
  // The hooks run while the old state is still in place; state 16 is written only at the end.
  // UpdateHitTimers calls this with hook argument 0 and parameter 0.0 when the hit limit runs out.
  uint32_t self = c.g_ecx;
  uint32_t hook_arg = c.arg(0);
  uint32_t param = c.arg(1);
  uint32_t scene = bo_scene(self);
  // The scene pointer is tested before its group mask is read, and the clear is skipped when group
  // bit 1 is not set.
  if ((ld32(self + BehaviourObject::kFlags) & BehaviourObject::kClearGroupOnExit) != 0 && scene != 0 &&
      (ld32(scene + SceneObject::kGroupMask) & 1) != 0) {
    c.icall_this(site(1), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager, 1u);
  }
  if ((ld32(self + BehaviourObject::kFlags) & BehaviourObject::kRunExitHook) != 0) {
    c.vcall(site(2), self, BehaviourObject::kSlotExitHook);
    // From here on PostPoolRecord posts nothing for this object.
    bo_flags_set(self, BehaviourObject::kExitHookRan);
  }
  // The same hook UpdateTimedState calls when the stagger ends, so it also has to cope with an
  // exit.
  c.vcall(site(3), self, BehaviourObject::kSlotTimerExpired);
  // The hook argument serves only this test; its AL decides whether the exit action runs.
  c.vcall(site(4), self, BehaviourObject::kSlotExitTest, hook_arg);
  if (c.al() != 0) c.vcall(site(5), self, BehaviourObject::kSlotExitAction, BehaviourConst::kExitActionValue);
  bo_enter(c, site(6), site(7), self, BehaviourAnim::kExit, param, 16);
  c.ret(8);
}

// (spawn); EAX = -1: the point spawn when asked and a model item exists, then the exit and spawn
// hooks.
GUEST_FUNCTION(0x2FB90, BehaviourObject_SpawnAtPoint) {
  // The flag and the model item govern the spawn alone: with either one absent, both hooks still
  // run and EAX is still -1.
  uint32_t self = c.g_ecx;
  uint8_t spawn = static_cast<uint8_t>(c.arg(0));
  uint32_t item = game_scene_first_attachment(bo_scene(self));
  if (spawn != 0 && item != 0) {
    GuestLocal p(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::GameObject_GetPointPosition, self, p.addr());
    uint32_t o = guest_data::DefaultOrientation;
    // Position and orientation are passed word by word as raw bits, four words each, after the
    // item's resource and the spawn id.
    c.icall_cdecl(site(2), guest_addr::SpawnAtPosition, ld32(item + GameModelItem::kResource), BehaviourConst::kPointSpawn,
                  ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(o + Vec4::kX),
                  ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, BehaviourConst::kTint);
  }
  // Called without looking at kRunExitHook and without setting kExitHookRan, unlike in
  // RunExitSequence, so this path does not stop PostPoolRecord.
  c.vcall(site(3), self, BehaviourObject::kSlotExitHook);
  c.vcall(site(4), self, BehaviourObject::kSlotSpawnHook);
  c.g_eax = 0xFFFFFFFFu;
  c.ret(4);
}

// ---- Timers, hits and queries ----

// Back to the return state when the stagger timer runs out.
GUEST_FUNCTION(0x304A0, BehaviourObject_UpdateTimedState) {
  uint32_t self = c.g_ecx;
  if (bo_timer_update(c, site(1), self + GameObject::kTimerA)) {
    c.vcall(site(2), self, BehaviourObject::kSlotTimerExpired);
    // For the next half second MatchesQuery answers 0, as it needs the state timer to have run
    // out.
    bo_timer_start(self + BehaviourObject::kStateTimer, BehaviourConst::kReturnSeconds);
    // Takes back the state that EnterState10 or CheckTimerOnHit stored.
    st32(self + GameObject::kBehaviourState, ld32(self + BehaviourObject::kReturnState));
    bo_flags_clear(self, BehaviourObject::kAttackPending);
  }
  c.ret(0);
}

// (hit); AL = 1 when the hit cut the stagger short or reset the state.
GUEST_FUNCTION(0x30410, BehaviourObject_CheckTimerOnHit) {
  uint32_t self = c.g_ecx;
  uint8_t flags = ld8(c.arg(0) + HitRecord::kFlags);
  if ((flags & HitRecord::kCutsStagger) != 0) {
    // The timer is updated before kHitFlags is looked at, so it moves on even when the hit cannot
    // cut the stagger.
    bool ran_out = bo_timer_update(c, site(1), self + GameObject::kTimerA);
    if (!ran_out && (ld16(self + GameObject::kHitFlags) & BehaviourConst::kHitCutsStagger) != 0) {
      // Zeroing what remains lets UpdateTimedState see the stagger as over at its next update,
      // while the 2 seconds on the state timer hold off queries. The reset test below is skipped.
      st32(self + GameObject::kTimerA + CountdownTimer::kRemaining, 0);
      bo_timer_start(self + BehaviourObject::kStateTimer, BehaviourConst::kCutSeconds);
      c.set_al(1);
      c.ret(4);
      return;
    }
  }
  uint8_t answer = 0;
  if ((flags & HitRecord::kResets) != 0) {
    // In state 0 there is nothing to leave or save, yet the answer is still 1; saving here would
    // overwrite the return state with 0.
    if (ld32(self + GameObject::kBehaviourState) != 0) {
      // The hook runs before the state changes, so it still sees the old one. Leaving state 4, for
      // example, ends with return state 4 and state 0.
      c.vcall(site(2), self, BehaviourObject::kSlotLeaveState);
      st32(self + BehaviourObject::kReturnState, ld32(self + GameObject::kBehaviourState));
      st32(self + GameObject::kBehaviourState, 0);
    }
    answer = 1;
  }
  c.set_al(answer);
  c.ret(4);
}

// (hit); AL = 1 when the hit starts (or restarts) the hit timers.
GUEST_FUNCTION(0x304F0, BehaviourObject_StartHitTimers) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(c.arg(0) + HitRecord::kFlags);
  // kStartsNothing wins when a hit carries both bits.
  if ((flags & HitRecord::kStartsNothing) != 0 || (flags & HitRecord::kStartsTimers) == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint16_t hit_flags = ld16(self + GameObject::kHitFlags);
  if ((hit_flags & BehaviourConst::kHitTimersRunning) != 0) {
    // Only the 0.2 second stagger is renewed, not the limit in kTimerB. Hits at 0, 0.15 and 0.3
    // seconds keep the object staggered, but the limit still ends 1 second after the first.
    bo_timer_start(self + GameObject::kTimerA, BehaviourConst::kStaggerSeconds);
  } else {
    // The other hit flags are kept; kHitCutsStagger lives in the same word.
    st16(self + GameObject::kHitFlags, hit_flags | BehaviourConst::kHitTimersRunning);
    bo_timer_start(self + GameObject::kTimerB, BehaviourConst::kLimitSeconds);
    bo_timer_start(self + GameObject::kTimerA, BehaviourConst::kStaggerSeconds);
    c.call_this(site(1), BehaviourObject_EnterAnim29State, self, 0.0f, 1u);
  }
  c.set_al(1);
  c.ret(4);
}

// The hit limit ends in the exit sequence; the stagger of a recovering object ends in state 2.
GUEST_FUNCTION(0x30570, BehaviourObject_UpdateHitTimers) {
  uint32_t self = c.g_ecx;
  // The limit is tested first, so it wins when both timers run out together. The stagger timer is
  // updated only while the recovery event is in kEventId, because the condition below stops at the
  // first false part.
  if (bo_timer_update(c, site(1), self + GameObject::kTimerB)) {
    c.call_this(site(2), BehaviourObject_RunExitSequence, self, 0u, 0.0f);
  } else if (ld32(self + GameObject::kEventId) == BehaviourConst::kRecoveryEvent &&
             bo_timer_update(c, site(3), self + GameObject::kTimerA)) {
    // Clearing the bit makes the next hit a first one again, with a fresh limit in kTimerB.
    st16(self + GameObject::kHitFlags, ld16(self + GameObject::kHitFlags) & ~BehaviourConst::kHitTimersRunning);
    bo_timer_start(self + BehaviourObject::kStateTimer, BehaviourConst::kStaggerSeconds);
    bo_flags_clear(self, BehaviourObject::kAttackPending);
    c.call_this(site(4), BehaviourObject_EnterAnim29State, self, 1.0f, 2u);
  }
  c.ret(0);
}

// (mask); AL = 1 when the query flags match, the state timer has run out and the object is not in
// the state slot 121 names (and, for the stagger bits, the stagger timer has run out too).
GUEST_FUNCTION(0x303B0, BehaviourObject_MatchesQuery) {
  // The tests run in order: a mask that does not match leaves both timers alone and calls no hook.
  uint32_t self = c.g_ecx;
  uint32_t mask = c.arg(0);
  uint8_t answer = 0;
  if ((ld32(self + GameObject::kQueryFlags) & mask) != 0 &&
      bo_timer_update(c, site(1), self + BehaviourObject::kStateTimer)) {
    // The hook answers in EAX the one state in which the object does not match.
    c.vcall(site(2), self, BehaviourObject::kSlotQueryState);
    if (c.g_eax != ld32(self + GameObject::kBehaviourState)) {
      // Only the low byte of the mask is looked at: 0x04 or 0x40 also asks for the stagger timer,
      // 0x400 does not.
      if ((static_cast<uint8_t>(mask) & BehaviourConst::kQueryUsesStagger) != 0) {
        answer = bo_timer_update(c, site(3), self + GameObject::kTimerA) ? 1 : 0;
      } else {
        answer = 1;
      }
    }
  }
  c.set_al(answer);
  c.ret(4);
}

namespace {

// AL = 1 when the active character is within radius (doubled in its states 17 and 18).
void bo_range_test(GuestContext& c, GuestSite site, uint32_t self, uint32_t radius_field, bool far_test) {
  uint8_t flat = static_cast<uint8_t>(c.arg(0));
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // The flags are tested only when there is a character; without one the factor stays 1 and the
  // distance is still asked for.
  if (far_test && character != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, character, BehaviourConst::kFarRefuseFlags);
    if (c.g_eax != 0) {
      c.set_al(0);
      return;
    }
  }
  double factor = 1.0;
  if (character != 0) {
    c.icall_this(site(2), guest_addr::Character_IsInState17Or18, character);
    if (c.al() != 0) factor = 2.0;
  }
  uint32_t point = bo_scene(self) + SceneNode::kPosition;
  if (flat != 0) {
    c.icall_cdecl(site(3), guest_addr::FlatDistanceFromActiveCharacter, point);
  } else {
    c.icall_cdecl(site(4), guest_addr::DistanceFromActiveCharacter, point, 0.0f);
  }
  double d = c.fpop();
  double reach = c.fprec(static_cast<double>(ldf32(self + radius_field)) * factor);
  // The edge counts as inside: radius 5 in state 17 reaches 10, so a distance of 10 still passes.
  // An unordered (NaN) distance gives 0.
  c.set_al(reach >= d ? 1 : 0);
}

}  // namespace

// (flat); AL = 1 when the active character is within the near radius.
GUEST_FUNCTION(0x2FC50, BehaviourObject_IsCharacterNear) {
  bo_range_test(c, site, c.g_ecx, BehaviourObject::kNearRadius, false);
  c.ret(4);
}

// (flat); AL = 1 when the active character is within the far radius and its flags allow it.
GUEST_FUNCTION(0x2FCD0, BehaviourObject_IsCharacterInFarRange) {
  bo_range_test(c, site, c.g_ecx, BehaviourObject::kFarRadius, true);
  c.ret(4);
}

// AL = 1 when the attack event reached the character and it was told.
GUEST_FUNCTION(0x305F0, BehaviourObject_NotifyCharacterOfAttack) {
  uint32_t self = c.g_ecx;
  // Comes before the touch test, so that the test runs with the attack point already updated.
  c.icall_this(site(1), guest_addr::GameObject_UpdatePoint41, self, BehaviourConst::kAttackPoint);
  uint8_t answer = 0;
  {
    GuestLocal rec(c, AttackEventRecord::kBytes, 4);
    // These two words are given their values before the touch test receives the record.
    st32(rec + AttackEventRecord::kWord56, 0xFFFFFFFFu);
    st32(rec + AttackEventRecord::kWord68, 0);
    c.icall_cdecl(site(2), guest_addr::Object_TouchesActiveCharacter, bo_scene(self), rec.addr());
    if (c.al() != 0) {
      c.vcall(site(3), self, BehaviourObject::kSlotAttackWord);
      // Kept in a local because the next call overwrites EAX.
      uint32_t word = c.g_eax;
      // The character receives a pointer to rec, a guest local that exists only until this block
      // ends.
      c.vcall(site(4), ld32(guest_data::ActiveCharacter), BehaviourConst::kSlotCharacterAttack,
              BehaviourConst::kAttackKind, 0u, 1u, rec.addr(), word, 0u);
      // Set only after a touch; a miss leaves an earlier pending notification as it was.
      bo_flags_set(self, BehaviourObject::kAttackPending);
      answer = 1;
    }
  }
  c.set_al(answer);
  c.ret(0);
}

// EAX = what the RecordPool answers for the posted record; AL = 0 when nothing was posted.
GUEST_FUNCTION(0x30670, BehaviourObject_PostPoolRecord) {
  uint32_t self = c.g_ecx;
  // The bit comes from RunExitSequence, so an object whose exit hook ran there is no longer
  // posted.
  if ((ld32(self + BehaviourObject::kFlags) & BehaviourObject::kExitHookRan) != 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  {
    // The segment routine writes past the 80 bytes the hook fills (its word at segment +32 is the
    // buffer's +80 and more follows), so the buffer gets room for the whole segment record.
    GuestLocal buffer(c, PoolBuffer::kBytes + 16, 4);
    GuestLocal rec(c, PoolRecord::kSize, 4);
    c.vcall(site(1), self, BehaviourObject::kSlotFillPoolBuffer, buffer.addr());
    // The hook can decline; then neither the record nor the pool is touched.
    if (c.al() == 0) {
      c.set_al(0);
    } else {
      uint32_t scene = bo_scene(self);
      // Carried as raw float bits. For a volume it is replaced below by one of two sizes, the
      // choice resting on kUseAltSize.
      uint32_t size = ld32(buffer + PoolBuffer::kSize);
      c.icall_this(site(2), guest_addr::PoolRecord_Init, rec.addr());
      float y0 = ldf32(scene + SceneNode::kPosition + Vec4::kY);
      if (ld8(buffer + PoolBuffer::kKind) == PoolBuffer::kKindVolume) {
        // The segment is written into the same buffer, and kSegmentSize is read from there
        // afterwards, so this call has to come before the choice of size.
        c.icall_this(site(3), guest_addr::Volume_GetSegment, buffer.addr(), buffer + PoolBuffer::kSegment);
        size = (ld8(buffer + PoolBuffer::kOptions) & PoolBuffer::kUseAltSize) != 0
                   ? ld32(buffer + PoolBuffer::kAltSize)
                   : ld32(buffer + PoolBuffer::kSegmentSize);
      }
      // The point is written to the start of rec and read back below through kPosition, so that
      // field has to stay first in the record.
      c.icall_this(site(4), guest_addr::GameObject_GetPointPosition, self, rec.addr());
      st32(rec + PoolRecord::kFloat40, size);
      // Reading the stored word back as a float turns the carried bits into a number for the
      // products below.
      float size_f = ldf32(rec + PoolRecord::kFloat40);
      // The height of the point above the scene object has to be taken before the record's Y is
      // replaced: a point at Y 7 over an object at Y 5 gives 2 here and leaves Y 5 in the
      // position.
      stf32(rec + PoolRecord::kFloat32,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(rec + PoolRecord::kPosition + Vec4::kY)) -
                                       static_cast<double>(y0))));
      stf32(rec + PoolRecord::kPosition + Vec4::kY, y0);
      // With the constants at 0.3 and 0.5, as their names say, a size of 2 gives 0.6 here and 1.0
      // in kFloat44.
      stf32(rec + PoolRecord::kFloat36, static_cast<float>(c.fprec(static_cast<double>(size_f) *
                                                                   static_cast<double>(ldf32(guest_data::FloatThreeTenths)))));
      stf32(rec + PoolRecord::kFloat44,
            static_cast<float>(c.fprec(static_cast<double>(size_f) * static_cast<double>(ldf32(guest_data::FloatHalf)))));
      st32(rec + PoolRecord::kAngle, ld32(scene + SceneNode::kRotation + Vec4::kY));
      // A range of two pi, so the angle above does not narrow the record to one side.
      st32(rec + PoolRecord::kAngleRange, PoolRecord::kTwoPiBits);
      st32(rec + PoolRecord::kWord60, 0);
      c.vcall(site(5), self, BehaviourObject::kSlotPoolWord);
      // Only the low 16 bits of the hook's answer are kept.
      st16(rec + PoolRecord::kHalf64, static_cast<uint16_t>(c.g_eax));
      st16(rec + PoolRecord::kFlags,
           (ld32(self + BehaviourObject::kFlags) & BehaviourObject::kPostFlag30) != 0 ? BehaviourConst::kPostedFlags : 0);
      c.icall_cdecl(site(6), guest_addr::TargetPoint_Refresh, self, rec.addr());
      // Has to stay the last call, because the EAX it leaves is this method's answer.
      c.icall_this(site(7), guest_addr::RecordPool_Add, guest_data::RecordPool, rec.addr());
    }
  }
  c.ret(0);
}
