// The mode-stack object's spinning step (wind-up, spin with contact strikes, stop), the two watch
// steps that follow a companion's events with a timed scale effect, and the paired spawns at two
// attachment points.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {
namespace M = ModeStackObject;
namespace MM = ModeStackModes;
namespace SP = ModeStackSpin;

// This only looks at the event. The callers store 0 when they act on it, because a leftover end
// event would otherwise be taken for the end of the next animation.
bool mode_stack_event_ended(uint32_t self) { return ld32(self + GameObject::kEventId) == MM::kEventAnimationEnded; }

// The call site is handed in by the caller, since both watch steps share this helper. The message
// is 0 when the growing effect starts and 1 when the shrinking one has finished.
void mode_stack_announce_spin(GuestContext& c, uint32_t ret, uint32_t self, uint32_t message) {
  c.icall_this(ret, guest_addr::ListenerRegistry_NotifyKey, guest_data::ListenerRegistry,
               ld32(self + GameObject::kListenerEntry), ModeStackScore::kKey1, ModeStackScore::kKey2, message);
}

// The spin: the speed changes by the change (flipped once the timer runs low), the yaw turns by
// it and wraps once; a touch strikes the character and cuts the timer.
void mode_stack_spin(GuestContext& c, const GuestSite& site, uint32_t self) {
  // A zero in the low byte of the answer means the timer has run out. The event is cleared before
  // the request so that the stop branch waits for the stop animation's own end. There is no return
  // here: this step still turns the model and can still strike.
  if (c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + M::kModeTimer), c.al() == 0) {
    st32(self + GameObject::kEventId, 0);
    c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, SP::kAnimStop);
    st32(self + M::kEasedTarget, 0);
  }
  // The remaining time comes back on the x87 stack, and fpop has to take it off again to keep that
  // stack balanced.
  c.icall_this(site(3), guest_addr::CountdownTimer_UpdateB, self + M::kModeTimer);
  double r = c.fpop();
  double c0 = ldf32(guest_data::FloatZero);
  double flip = ldf32(guest_data::Float_2FD954);
  // The test for a positive change makes the flip happen once. After 0.25 has become -0.25 the
  // condition fails, and the speed keeps falling from step to step.
  if (r <= flip && static_cast<double>(ldf32(self + M::kSpinChange)) > c0) {
    stf32(self + M::kSpinChange, -ldf32(self + M::kSpinChange));
  }
  stf32(self + M::kSpinSpeed, static_cast<float>(c.fprec_add(ldf32(self + M::kSpinSpeed), ldf32(self + M::kSpinChange))));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t rot = scene + SceneObjectApi::kRotation;
  uint32_t words[4];
  // The four rotation words are read as raw bits, so x, z and w go back exactly as they were and
  // only the yaw passes through arithmetic and rounding.
  for (uint32_t i = 0; i < 4; ++i) words[i] = ld32(rot + 4 * i);
  double turn = ldf32(guest_data::FloatTwoPi);
  double yaw = c.fprec_add(std::bit_cast<float>(words[1]), c.fprec_mul(ldf32(self + M::kSpinSpeed), ldf32(guest_data::BaseOverFrameRate)));
  // A single correction is enough only while one step turns by less than a full turn. With a turn
  // of 6, a yaw of 6.25 becomes 0.25 and -0.5 becomes 5.5; the second case arises once the speed
  // has gone negative.
  if (yaw >= turn) {
    yaw = c.fprec_sub(yaw, turn);
  } else if (yaw < c0) {
    yaw = c.fprec_add(yaw, turn);
  }
  st32(rot + Vec4::kX, words[0]);
  stf32(rot + Vec4::kY, static_cast<float>(yaw));
  st32(rot + Vec4::kZ, words[2]);
  st32(rot + Vec4::kW, words[3]);
  // The rotation has just changed, so the scene object's valid byte is cleared after the new words
  // are in place.
  st8(scene + SceneObjectApi::kWorldValid, 0);

  uint32_t character = ld32(guest_data::ActiveCharacter);
  // A busy character ends the step before the contact test, so the timer keeps running and a later
  // step can still strike. A null character skips only this test and is dealt with again before
  // the strike.
  if (character != 0) {
    c.icall_this(site(4), guest_addr::Character_TestFlags, character, EncounterCharacter::kBusyFlags);
    if (c.g_eax != 0) return;
  }
  c.icall_cdecl(site(5), guest_addr::Object_TouchesActiveCharacter, scene, self + EventObjectBase::kRecord);
  // Without a touch, a squared ground distance below the limit also counts as contact: with a
  // limit of 4, anything closer than 2 units. The negated comparison makes an unordered result
  // (NaN) count as no contact.
  if (c.al() == 0) {
    GuestLocal p(c, Vec4::kSize);
    c.icall_this(site(6), guest_addr::Object_GetModelPosition, self, p.addr());
    // The position is read from the address the previous call left in EAX, so nothing may come
    // between these two calls.
    c.icall_cdecl(site(7), guest_addr::GroundDistanceSqFromActiveCharacter, c.g_eax);
    double d = c.fpop();
    if (!(d < static_cast<double>(ldf32(guest_data::Float_317990)))) return;
  }
  // Without an active character there is nobody to strike.
  if (character == 0) return;
  // Contact empties the timer and stamps it with the current clock. The stop animation is not
  // requested here but by the timer test at the top of a later spin step.
  st32(self + M::kModeTimer + CountdownTimer::kRemaining, 0);
  st32(self + M::kModeTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  uint32_t cp = ld32(character + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  uint32_t sp = scene + SceneObjectApi::kPosition;
  // The difference to the character stays on the x87 stack through its normalising.
  double d[4];
  // The character's position minus this object's gives a push that leads away from the object. All
  // four components take part, w included.
  for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec_sub(ldf32(cp + 4 * i), ldf32(sp + 4 * i));
  double l2 = c.fprec_mul(d[0], d[0]);
  for (uint32_t i = 1; i < 4; ++i) l2 = c.fprec_add(l2, c.fprec_mul(d[i], d[i]));
  // A difference shorter than the minimum is left as it is, which avoids dividing by a length of
  // zero. Two objects at the same point therefore give a push of zero.
  if (l2 >= c0) {
    double len = c.fprec_sqrt(l2);
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
      double s = c.fprec_div(ldf32(guest_data::FloatOne), len);
      for (double& v : d) v = c.fprec_mul(v, s);
    }
  }
  float push[4];
  // The constant that serves as the flip threshold is also the push length. With 0.5, a difference
  // of (0, 0, 2) becomes (0, 0, 1) and then (0, 0, 0.5).
  for (uint32_t i = 0; i < 4; ++i) push[i] = static_cast<float>(c.fprec_mul(d[i], flip));
  c.vcall(site(8), self, SP::kSlotHitValue);
  // The hit value is saved at once, because the strike call that follows reuses EAX.
  uint32_t value = c.g_eax;
  // The strike takes fourteen stack words: three for kind, level and 1, four for this object's
  // position, four for the push, then force, hit value and 0. The position travels as raw bits,
  // the push as floats.
  c.vcall(site(9), character, SP::kCharSlotStrike, SP::kStrikeKind, SP::kStrikeLevel, 1u, ld32(sp), ld32(sp + Vec4::kY),
          ld32(sp + Vec4::kZ), ld32(sp + Vec4::kW), push[0], push[1], push[2], push[3], SP::kStrikeForce, value, 0u);
}
}  // namespace

// EAX = 2, or what the return to the interrupted mode answers when the stop animation ends.
GUEST_FUNCTION(0xBBA90, ModeStackObject_StepMovement) {
  uint32_t self = c.g_ecx;
  uint32_t result = M::kGoOn;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  // The animation is read once, before any request, so exactly one branch at most runs per step
  // and a newly requested animation is handled from the next step on.
  uint32_t animation = ld32(self + GameObject::kCurrentAnimation);
  if (animation == SP::kAnimSpin) {
    mode_stack_spin(c, site, self);
  } else if (animation == SP::kAnimWindUp) {
    if (mode_stack_event_ended(self)) {
      st32(self + GameObject::kEventId, 0);
      c.icall_this(site(10), guest_addr::GameObject_RequestAnimation, self, SP::kAnimSpin);
      // Speed and change are constants given as float bit patterns, hence st32 and not stf32.
      // Setting them here gives each spin the same start, whatever the last one left behind.
      st32(self + M::kSpinChange, SP::kChangeBits);
      st32(self + M::kSpinSpeed, SP::kSpeedBits);
    }
    c.icall_this(site(11), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
  } else if (animation == SP::kAnimStop) {
    if (mode_stack_event_ended(self)) {
      // Only the effect bit is dropped from the owner's flags; 0xF becomes 7.
      if (owner != 0) st32(owner + ModeStackSetup::kOwnerFlags, ld32(owner + ModeStackSetup::kOwnerFlags) & ~ModeStackSetup::kOwnerEffectBit);
      st32(self + GameObject::kEventId, 0);
      c.icall_this(site(12), guest_addr::ModeStackObject_PopMode, self);
      // The answer is saved now because the model delta call below overwrites EAX.
      result = c.g_eax;
    }
    c.icall_this(site(13), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
  }
  // Each step covers a fixed fraction of the way that is left, whichever animation is playing.
  // With a factor of 0.5 and a target of 1, the value goes from 0 to 0.5 and then to 0.75.
  float eased = static_cast<float>(c.fprec_add(ldf32(self + M::kEased),
      c.fprec_mul(ldf32(guest_data::FloatHundredth), c.fprec_sub(ldf32(self + M::kEasedTarget), ldf32(self + M::kEased)))));
  stf32(self + M::kEased, eased);
  // The owner is read again because the calls above, popping the mode among them, may have changed
  // the pointer.
  owner = ld32(guest_data::CameraOwnerPtr);
  if (owner != 0) stf32(owner + ModeStackSetup::kOwnerEffect, eased);
  c.g_eax = result;
  c.ret(0);
}

namespace {
// The shared part of the two watch steps; true when the companion's end advanced the mode.
bool mode_stack_watch_events(GuestContext& c, uint32_t self) {
  uint32_t watched = ld32(self + M::kWatched);
  if (watched != 0) {
    uint32_t e = ld32(watched + SP::kCompanionEvent);
    // The companion's event stays in its field, so only a change is taken over as pending. Without
    // the copy of the last one seen, the same event would restart the effect on every step.
    if (e != ld32(self + M::kCompanionEventSeen)) {
      st32(self + M::kCompanionEventSeen, e);
      st32(self + M::kCompanionEventPending, e);
    }
  }
  if (ld32(self + M::kCompanionEventPending) == MM::kEventAnimationEnded) {
    st32(self + M::kCompanionEventPending, 0);
    // The companion is forgotten before the jump, so later steps do not read from an object whose
    // sequence has ended.
    st32(self + M::kWatched, 0);
    c.g_ecx = self;
    // This is a tail jump: AdvanceMode returns to the step's own caller with its own EAX. A caller
    // that gets true must therefore return at once, without setting EAX or calling c.ret.
    c.ijump(guest_addr::ModeStackObject_AdvanceMode);
    return true;
  }
  return false;
}

void mode_stack_start_effect(uint32_t self) {
  // Clearing the pending event makes it start the effect once; the start time is copied from the
  // clock as raw bits.
  st32(self + M::kCompanionEventPending, 0);
  st8(self + M::kScaleRunning, 1);
  st32(self + M::kScaleStart, ld32(guest_data::GameClock));
}

void mode_stack_item_scale(uint32_t item, float s) {
  // The scale is uniform: x, y and z get the same value and w is zero. The valid byte is cleared
  // afterwards because the transform has changed.
  for (uint32_t i = 0; i < 3; ++i) stf32(item + SP::kItemScale + 4 * i, s);
  st32(item + SP::kItemScale + Vec4::kW, 0);
  st8(item + SP::kItemWorldValid, 0);
}

void mode_stack_spawn_effect(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_cdecl(ret, guest_addr::SpawnTypedObjectAtObjectPosition, ModeStackSetup::kPackageSetKey, SP::kEffectType,
                ld32(self + RegisteredObject::kSceneObject), 0u);
}

// (cFlip x cRate) x t since the effect started.
double mode_stack_effect_ramp(GuestContext& c, uint32_t self, double* t) {
  *t = c.fprec_sub(ldf32(guest_data::GameClock), ldf32(self + M::kScaleStart));
  // The two constants are multiplied before t comes in. That order matters because each product is
  // rounded at the current x87 precision.
  return c.fprec_mul(c.fprec_mul(ldf32(guest_data::Float_2FD954), ldf32(guest_data::Float_3090D0)), *t);
}
}  // namespace

// The companion's events: its end advances the mode; event 0x1600001B starts the shrinking of the
// model, which at its end notes the orientation on the package set's object and announces 1.
GUEST_FUNCTION(0xBBF50, ModeStackObject_StepWatchTargetA) {
  uint32_t self = c.g_ecx;
  if (mode_stack_watch_events(c, self)) return;
  if (ld32(self + M::kCompanionEventPending) == SP::kEventEffect) mode_stack_start_effect(self);
  uint32_t item = object_interface_model_item(self);
  // Without a model item the running byte stays set and time goes on, so an item that appears
  // later takes the scale for the time elapsed by then.
  if (ld8(self + M::kScaleRunning) == 1 && item != 0) {
    double t = 0;
    double ramp = mode_stack_effect_ramp(c, self, &t);
    float s;
    if (t <= static_cast<double>(ldf32(guest_data::Float_2F0AF0))) {
      s = static_cast<float>(c.fprec_sub(ldf32(guest_data::FloatFive), ramp));
    } else {
      // Clearing the running byte first makes this ending run once; the two item bits that the
      // growing effect sets are removed here.
      st8(self + M::kScaleRunning, 0);
      st8(item + SP::kItemFlags, static_cast<uint8_t>(ld8(item + SP::kItemFlags) & ~SP::kItemBitA));
      st8(item + SP::kItemFlags, static_cast<uint8_t>(ld8(item + SP::kItemFlags) & ~SP::kItemBitB));
      mode_stack_spawn_effect(c, site(1), self);
      // Each lookup can fail: no set, index 0xFFFFFFFF, no node, no object or no scene object. A
      // failure skips only the copying of the orientation; the announcement and the final scale
      // still follow.
      c.icall_this(site(2), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, ModeStackSetup::kPackageSetKey, 0u);
      uint32_t set = c.g_eax;
      if (set != 0) {
        c.icall_this(site(3), guest_addr::SmallObject_CallMember240WithId, set, ModeStackScore::kKey1, ModeStackScore::kKey2,
                     0xFFFFFFFFu);
        uint32_t index = c.g_eax;
        if (index != 0xFFFFFFFFu) {
          c.icall_this(site(4), guest_addr::SmallObject_CallMember240, set, index);
          uint32_t node = c.g_eax;
          uint32_t object = node != 0 ? ld32(node + ModeStackNode::kObject) : 0;
          uint32_t g = object != 0 ? ld32(object + RegisteredObject::kSceneObject) : 0;
          if (g != 0) {
            GuestLocal v(c, Vec4::kSize);
            c.icall_this(site(5), guest_addr::Object_GetModelVector216, self, v.addr());
            c.icall_this(site(6), guest_addr::SceneObject_SetVector216, g, v.addr());
          }
        }
      }
      mode_stack_announce_spin(c, site(7), self, 1);
      // The last scale is a constant and not the ramp's value, so it does not depend on how far
      // past the limit this step fell.
      s = SP::kShrunkScale;
    }
    mode_stack_item_scale(item, s);
  }
  c.g_eax = M::kGoOn;
  c.ret(0);
}

// The same watch with a growing effect that starts with a spawn and announcement 0.
GUEST_FUNCTION(0xBC140, ModeStackObject_StepWatchTargetB) {
  uint32_t self = c.g_ecx;
  if (mode_stack_watch_events(c, self)) return;
  uint32_t item = object_interface_model_item(self);
  if (ld32(self + M::kCompanionEventPending) == SP::kEventEffect) {
    mode_stack_start_effect(self);
    // Only the flags need the item. The spawn and the announcement below take place without one as
    // well.
    if (item != 0) {
      st8(item + SP::kItemFlags, static_cast<uint8_t>(ld8(item + SP::kItemFlags) | SP::kItemBitA));
      st8(item + SP::kItemWorldValid, 0);
      st8(item + SP::kItemFlags, static_cast<uint8_t>(ld8(item + SP::kItemFlags) | SP::kItemBitB));
    }
    mode_stack_spawn_effect(c, site(1), self);
    mode_stack_announce_spin(c, site(2), self, 0);
  }
  // A start in this same step goes straight on to here, so the model gets its small starting scale
  // at t = 0 before the step ends.
  if (ld8(self + M::kScaleRunning) == 1 && item != 0) {
    double t = 0;
    double ramp = mode_stack_effect_ramp(c, self, &t);
    float s;
    if (t <= static_cast<double>(ldf32(guest_data::Float_2F0AF0))) {
      s = static_cast<float>(c.fprec_add(ldf32(guest_data::Float_2FD954), ramp));
    } else {
      st8(self + M::kScaleRunning, 0);
      // Past the limit the growth ends exactly on the constant from which the shrinking effect
      // starts.
      s = ldf32(guest_data::FloatFive);
    }
    mode_stack_item_scale(item, s);
  }
  c.g_eax = M::kGoOn;
  c.ret(0);
}

// Pairs of objects at the attachment points of the keys: n = 0 the second key, 1 the first, 2 or
// more both. EAX = the last index tried plus 1. Without an active character the creation record
// carries the origin in its place.
GUEST_FUNCTION(0xBA170, ModeStackObject_SpawnObjects) {
  uint32_t self = c.g_ecx;
  int32_t n = lds32(c.arg_addr(0));
  // The bounds select the keys: n = 0 gives 1 to 1, n = 1 gives 0 to 0, and other values, negative
  // ones included, give 0 to 1.
  uint32_t first = n == 0 ? 1 : 0;
  uint32_t last = n == 1 ? 0 : 1;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t index = first;
  for (index = first; index <= last; ++index) {
    GuestLocal q(c, SP::kQueryRecordSize);
    GuestLocal v(c, Vec4::kSize);
    GuestLocal angles(c, Vec4::kSize);
    GuestLocal record(c, SP::kRecordWords * 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, SP::kPointKeys[index], q.addr(), 0u, 0u);
    // A key without an attachment point is skipped but still counted, so the result says nothing
    // about how many pairs were made.
    if (c.g_eax == 0) continue;
    GuestVec4{v.addr()}.copy_from(GuestVec4{q.addr()});
    c.icall_this(site(2), guest_addr::Transform_GetAngles, q.addr() + SP::kQueryRotation, angles.addr(), SP::kAnglesMode);
    static constexpr uint32_t kIds[6] = {0x010000ED, 0x02000108, 0x010000ED, 0x0400024F, 0x01000167, 0x04000212};
    // The creation record starts with six id words, followed by four words of character position
    // and four floats, 14 words or 56 bytes in all.
    for (uint32_t i = 0; i < 6; ++i) st32(record + 4 * i, kIds[i]);
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      GuestVec4{record + SP::kRecordCharacter}.copy_from(
          GuestVec4{ld32(character + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
    } else {
      guest_fill32(record + SP::kRecordCharacter, 0, 4);
    }
    static constexpr float kTail[4] = {0.02f, 0.04363323f, 1.0f, 9.0f};
    for (uint32_t i = 0; i < 4; ++i) stf32(record + SP::kRecordTail + 4 * i, kTail[i]);
    c.icall_this(site(3), guest_addr::RegisteredObject_CreateFromFactory, self, SP::kFactoryKey41, SP::kFactoryKey42, v.addr(),
                 angles.addr(), record.addr());
    uint32_t d[4];
    for (uint32_t i = 0; i < 4; ++i) d[i] = ld32(guest_data::DefaultOrientation + 4 * i);
    // The second object of the pair appears at the same point but with the default orientation,
    // not the angles found at the attachment.
    c.icall_cdecl(site(4), guest_addr::SpawnTypedObject, 0u, ModeStackSetup::kPackageSetKey, SP::kPairType, ld32(v.addr()),
                  ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW), d[0], d[1], d[2], d[3], 0u, 1.0f);
  }
  // The loop leaves the index one past the last key: 1 for n = 1, otherwise 2.
  c.g_eax = index;
  c.ret(4);
}
