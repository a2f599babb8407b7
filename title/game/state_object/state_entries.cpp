// The opponent's state changes made outside its update's bodies: the interrupted state 22 and its
// three entries, the hit reaction, the notification handler, the choice of the next action when
// the state timer runs out, the end of the encounter, and the cone test of the sweep.
#include <bit>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kStateHit = 18;
constexpr uint32_t kStateHeld = 19;
constexpr uint32_t kStateInterrupted = 22;
constexpr uint32_t kStateNear = 9;
constexpr uint32_t kStateWalk = 11;
constexpr uint32_t kStateDeliberate = 12;
constexpr uint32_t kStateFirstWalk = 14;
constexpr uint32_t kStateCharge = 16;
constexpr uint32_t kStateSweep = 17;
constexpr uint32_t kStateVolley = 20;
constexpr uint32_t kStateTaunt = 21;
constexpr uint32_t kAnimHit = 0x0900011E;
constexpr uint32_t kAnimNear = 0x09000102;
constexpr uint32_t kAnimTaunt = 0x09000116;
constexpr uint32_t kAnimSweep = 0x09000129;
constexpr uint32_t kHitObjectKey = 0x0100008E;
constexpr uint32_t kHitObjectModel = 0x04000104;
constexpr uint32_t kHitKindA = 0x11;
constexpr uint32_t kHitKindB = 0x100;
constexpr uint8_t kHitFlagBit = 0x4;
constexpr uint32_t kTauntRow = 2;
constexpr uint32_t kPhaseFirst = 0;
constexpr uint32_t kPhaseSecond = 1;
constexpr uint32_t kPhaseThird = 2;
constexpr uint32_t kStepLast = 2;
constexpr float kGuardSeconds = 1.0f;

uint32_t entry_state(uint32_t self) { return ld32(self + GameObject::kBehaviourState); }

void entry_set_state(uint32_t self, uint32_t state) { st32(self + GameObject::kBehaviourState, state); }

// The event word cleared, then the animation requested.
void entry_anim(GuestContext& c, uint32_t ret, uint32_t self, uint32_t id) {
  st32(self + GameObject::kEventId, 0);
  c.icall_this(ret, guest_addr::GameObject_RequestAnimation, self, id);
}

// State 22 with its animation, unless the opponent is in state 18 or 19.
void entry_interrupt(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t s = entry_state(self);
  if (s == kStateHit || s == kStateHeld) return;
  entry_anim(c, ret, self, TwentyFiveIds::kAnimInterrupted);
  entry_set_state(self, kStateInterrupted);
}

// Releases the object an ID field names (when it still exists) and clears the field, for a
// non-zero field only.
void entry_release(GuestContext& c, uint32_t ret, uint32_t field) {
  uint32_t id = ld32(field);
  if (id == 0) return;
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  uint32_t o = c.g_eax;
  if (o != 0) st32(o + GameObject::kFlags, ld32(o + GameObject::kFlags) | TwentyFiveIds::kReleaseBit);
  st32(field, 0);
}

void entry_start_timer(uint32_t timer, uint32_t remaining) {
  st32(timer + CountdownTimer::kRemaining, remaining);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The gauge lowered by one hit and shown.
void entry_take_hit(GuestContext& c, uint32_t ret, uint32_t self) {
  entry_anim(c, ret, self, kAnimHit);
  float g = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + TwentyFiveStateObject::kGauge)) -
                                       static_cast<double>(ldf32(guest_data::Float_31748C))));
  stf32(self + TwentyFiveStateObject::kGauge, g);
  st32(ld32(guest_data::GameStateInGameScreen) + OpponentHud::kGauge, ld32(self + TwentyFiveStateObject::kGauge));
}

}  // namespace

GUEST_FUNCTION(0xB0420, TwentyFiveStateObject_EnterState22NoRelease) {
  entry_interrupt(c, site(1), c.g_ecx);
  c.ret(0);
}

// State 22; no throw target; the held object released.
GUEST_FUNCTION(0xB1A40, TwentyFiveStateObject_EnterState22) {
  uint32_t self = c.g_ecx;
  entry_interrupt(c, site(1), self);
  st32(self + TwentyFiveStateObject::kSpawnedObjectId, TwentyFiveStateObject::kNoSpawnedObject);
  entry_release(c, site(2), self + TwentyFiveStateObject::kHeldObjectId);
  c.ret(0);
}

// State 22; the guard timer stopped; the held and end objects released.
GUEST_FUNCTION(0xB1AB0, TwentyFiveStateObject_EnterState22ReleaseAll) {
  uint32_t self = c.g_ecx;
  entry_interrupt(c, site(1), self);
  entry_start_timer(self + TwentyFiveStateObject::kGuardTimer, 0);
  entry_release(c, site(2), self + TwentyFiveStateObject::kHeldObjectId);
  entry_release(c, site(3), self + TwentyFiveStateObject::kEndObjectId);
  c.ret(0);
}

// (message, parameter): 0 interrupts, 1 interrupts and drops the held object; others nothing.
GUEST_FUNCTION(0xB1E30, TwentyFiveStateObject_OnMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  if (message == 0) {
    c.call_this(site(1), TwentyFiveStateObject_EnterState22NoRelease, self);
  } else if (message == 1) {
    c.call_this(site(2), TwentyFiveStateObject_EnterState22, self);
  }
  c.ret(8);
}

// (hit source): in states 12 and 16 a hit of kind A (with a hit object at point 0x1000003E) or of
// kind B lowers the gauge and enters state 18.
GUEST_FUNCTION(0xB1350, TwentyFiveStateObject_OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t h = c.arg(0);
  auto open = [&] {
    uint32_t s = entry_state(self);
    return s == kStateDeliberate || s == kStateCharge;
  };
  if ((ld32(h + HitSource::kKind) & kHitKindA) != 0 && open() && (ld8(h + HitSource::kFlags) & kHitFlagBit) != 0) {
    entry_take_hit(c, site(1), self);
    c.icall_cdecl(site(2), guest_addr::TwentyFiveStateObject_EnsureAttachedObject, kHitObjectKey, kHitObjectModel,
                  ld32(self + RegisteredObject::kSerialId), TwentyFiveIds::kPointHit, 0u);
    entry_set_state(self, kStateHit);
    st8(self + TwentyFiveStateObject::kHitTaken, 1);
  }
  if ((ld32(h + HitSource::kKind) & kHitKindB) != 0 && open() && (ld8(h + HitSource::kFlags56) & kHitFlagBit) != 0) {
    entry_take_hit(c, site(3), self);
    entry_set_state(self, kStateHit);
    st8(self + TwentyFiveStateObject::kHitTaken, 1);
  }
  c.ret(4);
}

// (f32 squared horizontal distance to the character).
GUEST_FUNCTION(0xB1890, TwentyFiveStateObject_ChooseNextAction) {
  uint32_t self = c.g_ecx;
  double x = static_cast<double>(c.arg_f32(0));
  if (x < static_cast<double>(ldf32(guest_data::Float_2FD964))) {
    entry_anim(c, site(1), self, kAnimNear);
    entry_set_state(self, kStateNear);
    c.ret(4);
    return;
  }
  c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + TwentyFiveStateObject::kStateTimer);
  if (c.al() != 0) {
    c.ret(4);
    return;
  }
  if (ld8(self + TwentyFiveStateObject::kHitTaken) == 1) {
    st8(self + TwentyFiveStateObject::kHitTaken, 0);
    st32(self + GameObject::kEventId, 0);
    entry_set_state(self, kStateTaunt);
    c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, kAnimTaunt);
  } else if (ld8(self + TwentyFiveStateObject::kRecovering) == 1) {
    st8(self + TwentyFiveStateObject::kRecovering, 0);
    if (ld32(guest_data::DurationRowSelector) == kTauntRow) {
      entry_anim(c, site(4), self, kAnimTaunt);
      entry_set_state(self, kStateTaunt);
    }
  } else {
    uint32_t phase = ld32(self + TwentyFiveStateObject::kPhase);
    if (phase == kPhaseFirst) {
      entry_anim(c, site(5), self, TwentyFiveIds::kAnimWalk);
      entry_set_state(self, kStateWalk);
    } else if (phase == kPhaseSecond) {
      uint32_t next = kStateWalk;
      if (ld8(self + TwentyFiveStateObject::kPhaseOneSeen) == 0) {
        st8(self + TwentyFiveStateObject::kPhaseOneSeen, 1);
        next = kStateFirstWalk;
      }
      entry_anim(c, site(6), self, TwentyFiveIds::kAnimWalk);
      entry_set_state(self, next);
    } else if (phase == kPhaseThird) {
      int32_t step = lds32(self + TwentyFiveStateObject::kStep);
      if (step > 0 && step <= static_cast<int32_t>(kStepLast)) {
        st32(self + TwentyFiveStateObject::kVolleyCount, 0);
        c.icall_this(site(7), guest_addr::GameObject_RequestAnimation, self, kAnimTaunt);
        entry_set_state(self, kStateVolley);
      } else {
        entry_start_timer(self + TwentyFiveStateObject::kStateTimer,
                          twenty_five_row_word(self, DurationTable::kSweepTime));
        entry_anim(c, site(8), self, kAnimSweep);
        entry_set_state(self, kStateSweep);
        stf32(self + TwentyFiveStateObject::kGuardTimer + CountdownTimer::kRemaining, kGuardSeconds);
        st32(self + TwentyFiveStateObject::kGuardTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      }
    }
  }
  c.ret(4);
}

// EAX = 2: the type-1 camera back, the phase-2 object released, then the base's end of the links
// and of the display.
GUEST_FUNCTION(0xB1850, TwentyFiveStateObject_Finish) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::EventObjectBase_LeaveFocusCamera, self);
  entry_release(c, site(2), self + TwentyFiveStateObject::kPhaseTwoObjectId);
  c.g_ecx = self;
  c.ijump(guest_addr::EventObjectBase_EndAndRelease);
}

// (point P, direction D, out): AL = 1 with the character's target point in out when it lies in
// range and within the angle about D that narrows with its squared distance; EAX = 0 otherwise.
GUEST_FUNCTION(0xB1B50, TwentyFiveStateObject_IsTargetInCone) {
  uint32_t p = c.arg(0);
  uint32_t d = c.arg(1);
  uint32_t out = c.arg(2);
  uint32_t scene = ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject);
  uint32_t t[4];
  for (uint32_t i = 0; i < 4; ++i) t[i] = ld32(scene + SceneObjectApi::kPosition + 4 * i);
  {
    GuestLocal buf(c, Vec4::kSize);
    c.icall_cdecl(site(1), guest_addr::InvokeLinked324Slot75, buf.addr(), scene);
    if (c.g_eax != 0) {
      for (uint32_t i = 0; i < 4; ++i) t[i] = ld32(buf + 4 * i);
    }
  }
  // d = T - P stays on the x87 stack through the normalising and the dot product.
  double v[4];
  for (uint32_t i = 0; i < 4; ++i) v[i] = c.fprec_sub(std::bit_cast<float>(t[i]), ldf32(p + 4 * i));
  auto sq = [&](double a) { return c.fprec_mul(a, a); };
  double q = c.fprec_add(c.fprec_add(sq(v[0]), sq(v[1])), sq(v[2]));
  if (!(q < static_cast<double>(ldf32(guest_data::FloatHundred)))) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  double one = static_cast<double>(ldf32(guest_data::FloatOne));
  if (q >= static_cast<double>(ldf32(guest_data::FloatZero))) {
    double len = c.fprec_sqrt(q);
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double k = c.fprec(one / len);
      for (uint32_t i = 0; i < 3; ++i) v[i] = c.fprec_mul(v[i], k);
    }
  }
  double cap = static_cast<double>(ldf32(guest_data::Float_2F0DA4));
  double m = q > cap ? cap : q;
  double threshold = c.fprec(
      static_cast<double>(ldf32(guest_data::ConeAngleBase)) +
      c.fprec(static_cast<double>(ldf32(guest_data::Float_306E74)) *
              c.fprec(one - c.fprec(static_cast<double>(ldf32(guest_data::Float_315084)) * m))));
  double dot = c.fprec_mul(ldf32(d + Vec4::kX), v[0]);
  dot = c.fprec_add(dot, c.fprec_mul(ldf32(d + Vec4::kY), v[1]));
  dot = c.fprec_add(dot, c.fprec_mul(ldf32(d + Vec4::kZ), v[2]));
  dot = c.fprec(dot + c.fprec(static_cast<double>(ldf32(d + Vec4::kW)) *
                              static_cast<double>(ldf32(guest_data::FloatZero))));
  double angle;
  if (dot < static_cast<double>(ldf32(guest_data::FloatMinusOne))) {
    angle = static_cast<double>(ldf32(guest_data::FloatPi));
  } else if (dot <= one) {
    c.fpush(dot);
    c.icall(site(2), guest_addr::Crt_acos);
    angle = c.fpop();
  } else {
    angle = static_cast<double>(ldf32(guest_data::FloatZero));
  }
  if (angle < threshold) {
    for (uint32_t i = 0; i < 4; ++i) st32(out + 4 * i, t[i]);
    c.set_al(1);
  } else {
    c.g_eax = 0;
  }
  c.ret(12);
}
