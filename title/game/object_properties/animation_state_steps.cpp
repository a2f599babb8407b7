// The animation-state object's per-animation steps that need no turning maths, the strike on the
// active character and the two handlers other objects call.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/animation_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace {

namespace As = AnimationStateObject;

// Mode words for GameObject_ApplyModelDeltaFull. HoldInitialPose and TurnToTarget make two calls
// each: one with kDeltaAll, then one with kDeltaPhase once the new phase has been stored.
constexpr uint32_t kDeltaAll = 4;
constexpr uint32_t kDeltaPhase = 1;
constexpr uint32_t kEventIdOffset = 12;       // event record: the event ID
constexpr uint32_t kEventShow = 0x1600002F;
constexpr uint32_t kEventWord592 = 592;       // cleared with the event ID
constexpr uint32_t kShowItem = 0x020000BA;
constexpr uint32_t kHitFlagsOffset = 64;      // hit record: the hit flags
// Virtual slots called on this object, except kCharacterSlotPush, which is called on the active
// character.
constexpr uint32_t kSlotAcceptHit = 69;
constexpr uint32_t kSlotHitReaction = 70;
constexpr uint32_t kSlotStrikeValue = 32;
constexpr uint32_t kCharacterSlotPush = 122;
constexpr uint32_t kPushKind = 0x20;
constexpr float kPushForce = 10.0f;
// These bits lead to the end animation. kHeavyHitBits is a subset that also raises the starting
// phase, and kOtherHitBits counts only when no bit of this set is present.
constexpr uint32_t kHitBits = 0x001 | 0x008 | 0x010 | 0x100 | 0x200 | 0x800;
constexpr uint32_t kHeavyHitBits = 0x100 | 0x200 | 0x800;
constexpr uint32_t kOtherHitBits = 0x002 | 0x004;
constexpr uint32_t kHitAnimation = 0x0900020C;
constexpr uint32_t kScenePosition = 200;
constexpr uint32_t kSceneYaw = 220;

double st_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

}  // namespace

// Holds the first pose until the finished animations it waits for have played.
GUEST_FUNCTION(0x7EDA0, AnimationStateObject_HoldInitialPose) {
  // Called by the update in place of TurnToTarget while kStartInPose is set in the behaviour word.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyModelDeltaFull, self, kDeltaAll);
  // The phase has to be stored before the kDeltaPhase call, which gets no phase argument of its
  // own.
  stf32(self + As::kPhase, 1.0f);
  c.icall_this(site(2), guest_addr::GameObject_ApplyModelDeltaFull, self, kDeltaPhase);
  if (ld8(self + As::kAnimationFinished) != 0) {
    // Read as signed, so zero and negative counts both go on to the play branch. With a count of
    // 1, the first finished animation takes it to 0 and the next one starts 0x090000E0.
    int32_t left = static_cast<int32_t>(ld32(self + As::kFinishedToWait));
    if (left > 0) {
      st32(self + As::kFinishedToWait, static_cast<uint32_t>(left - 1));
    } else {
      c.icall_this(site(3), guest_addr::AnimationStateObject_PlayAnimation, self, 0x090000E0u, 1.0f);
      // Ends the hold. From now on the update's branch for this animation group calls TurnToTarget
      // with 1 instead of this step.
      st32(self + As::kBehaviour, ld32(self + As::kBehaviour) & ~As::kStartInPose);
    }
  }
  c.ret(0);
}

// Pushes the active character away along the object's facing when it is within strike range.
GUEST_FUNCTION(0x7E740, AnimationStateObject_StrikeInRange) {
  uint32_t self = c.g_ecx;
  // The negated comparison also returns when either value is NaN. Equality is out of range too:
  // distance 4.5 with range 4.5 does nothing, while 4.0 strikes.
  if (!(st_f(self + As::kCharacterDistance) < st_f(self + As::kStrikeRange))) {
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  double yaw = st_f(scene + kSceneYaw);
  // Sine and cosine are taken on the emulated x87 stack. Each push is matched by a pop, so the
  // stack is level again before the virtual calls.
  c.fpush(yaw);
  x87_op_fsin(c);
  double s = c.fpop();
  c.fpush(yaw);
  x87_op_fcos(c);
  double co = c.fpop();
  double one = st_f(guest_data::FloatOne);
  // The direction is built as 1 - sin(yaw) and 1 - cos(yaw), each rounded to the precision of the
  // control word before the store. Yaw 0 gives a = 1 and b = 0.
  float a = static_cast<float>(c.fprec_sub(one, s));
  float b = static_cast<float>(c.fprec_sub(one, co));
  c.vcall(site(1), self, kSlotStrikeValue, 0.0f);
  // Slot 32's answer becomes the last argument of the push. It is saved here because the next call
  // may overwrite EAX.
  uint32_t r = c.g_eax;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t pos = scene + kScenePosition;
  // Thirteen words go to the character: kind, 0, 1, this object's own position as raw words, the
  // vector (a, 0, b, 0), the force and slot 32's answer.
  c.vcall(site(2), character, kCharacterSlotPush, kPushKind, 0u, 1u, ld32(pos + Vec4::kX),
          ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), a, 0.0f, b, 0.0f,
          kPushForce, r);
  c.ret(0);
}

// thiscall (event record, ignored), ret 8: records the event; the show event reveals the object.
GUEST_FUNCTION(0x7E8A0, AnimationStateObject_ReceiveEvent) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(c.arg(0) + kEventIdOffset);
  // The ID stays in the object until the end of the next full update, which clears it. The steps
  // compare against this field, so one event acts for one such update.
  st32(self + GameObject::kEventId, event);
  st32(self + kEventWord592, 0);
  // The update broadcasts the same item with 0 when it fires. This event sends it with 1 and
  // clears the top behaviour bit, the one the update sets on firing, so the object can fire again.
  if (event == kEventShow) {
    c.icall_this(site(1), guest_addr::SceneObject_BroadcastSlot19,
                 ld32(self + RegisteredObject::kSceneObject), kShowItem, 1u);
    st32(self + As::kBehaviour, ld32(self + As::kBehaviour) & ~As::kHiddenUntilShown);
  }
  c.g_eax = 0;
  // Eight bytes are popped because the caller passes two arguments, though only the record is
  // read.
  c.ret(8);
}

// thiscall (hit record), ret 4: an accepted hit reacts; a hard hit ends the object. EAX = 1.
GUEST_FUNCTION(0x7EE00, AnimationStateObject_ReceiveHit) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(c.arg(0) + kHitFlagsOffset);
  c.vcall(site(1), self, kSlotAcceptHit, flags);
  // Acceptance decides only the reaction call and the kHitAccepted bit. The flag handling below
  // runs for a refused hit as well.
  if (c.al() != 0) {
    c.vcall(site(2), self, kSlotHitReaction, 0.5f);
    st32(self + As::kBehaviour, ld32(self + As::kBehaviour) | As::kHitAccepted);
  }
  float phase = 0.0f;
  bool hit = (flags & kHitBits) != 0;
  // Light hits keep phase 0 and heavy ones start at 1. This matters later: when the end animation
  // finishes below the half mark the update restarts it with 1.0, otherwise it runs the end
  // sequence.
  if ((flags & kHeavyHitBits) != 0) phase = 1.0f;
  bool other = (flags & kOtherHitBits) != 0;
  if (hit) {
    // A phase above the limit is replaced by a random draw. With a limit of 1.0 a heavy hit keeps
    // 1.0; with 0.5 it takes the drawn value, say 0.25.
    if (static_cast<double>(phase) > st_f(guest_data::Float_30D778)) {
      c.icall_this(site(3), guest_addr::Random_Float, guest_data::GameRandomSeed);
      phase = static_cast<float>(c.fpop());
    }
    // The end branch is tested first, so flags 0x003, which hold a bit from both groups, end the
    // object and do not play kHitAnimation.
    c.icall_this(site(4), guest_addr::GameObject_RequestAnimation, self, As::kEndAnimation);
    stf32(self + As::kPhase, phase);
    // Passes the address of the phase field, not its value, so the store above has to come first.
    c.icall_this(site(5), guest_addr::GameObject_SetModelEntryValue, self, self + As::kPhase, 0u);
  } else if (other) {
    c.icall_this(site(6), guest_addr::AnimationStateObject_PlayAnimation, self, kHitAnimation,
                 1000.0f);
  }
  c.g_eax = 1;
  c.ret(4);
}

namespace {

constexpr uint32_t kSlotModelStep = 34;
constexpr float kModelStep = 0.1f;
constexpr uint32_t kStrikeEvent = 0x1600001A;
// Both tables are indexed by the which argument. The update passes 0 for animation 0x09000062 and
// 1 for 0x090000E0, the same pair as kReplayAnimations, so the orders must stay in step.
constexpr uint32_t kTurnAnimations[2] = {0x09000003, 0x09000011};
constexpr uint32_t kRestAnimation = 0x0900002A;
constexpr uint32_t kReplayAnimations[2] = {0x09000062, 0x090000E0};
constexpr uint32_t kReplayBase = 8;
constexpr uint32_t kReplaySpread = 7;

}  // namespace

// thiscall (which), ret 4: the turn animation's step; strikes at its event and picks the next
// animation once it has finished.
GUEST_FUNCTION(0x7EAF0, AnimationStateObject_EnterTurnAnimation) {
  uint32_t self = c.g_ecx;
  // Any non-zero argument becomes 1, which keeps the table index in range.
  uint32_t which = c.arg(0) != 0 ? 1 : 0;
  c.vcall(site(1), self, kSlotModelStep, kModelStep);
  // Slot 34 leaves a float on the x87 stack. It is not needed, but must be popped or the stack
  // would grow with each step.
  c.fpop();
  c.icall_this(site(2), guest_addr::GameObject_ApplyModelDeltaFull, self, kDeltaAll);
  // The strike needs both the event and a phase strictly above 1.5: exactly 1.5 does not strike,
  // 1.75 does.
  if (ld32(self + GameObject::kEventId) == kStrikeEvent &&
      st_f(self + As::kPhase) > st_f(guest_data::FloatOneAndHalf)) {
    c.icall_this(site(3), guest_addr::AnimationStateObject_StrikeInRange, self);
  }
  if (ld8(self + As::kAnimationFinished) != 0) {
    // Phase 0.25 goes on to the turning animation and sets a loop count; 0.5 or more goes to the
    // rest animation.
    if (st_f(self + As::kPhase) < st_f(guest_data::FloatHalf)) {
      c.icall_this(site(4), guest_addr::AnimationStateObject_PlayAnimation, self,
                   kTurnAnimations[which], 1.0f);
      c.icall_this(site(5), guest_addr::Random_Int, guest_data::GameRandomSeed);
      // Only the low three bits of the random number are used, giving 8 to 15 loops whatever its
      // sign. For 0x1235 it is 8 + 5 = 13.
      st32(self + As::kFinishedToWait, kReplayBase + (c.g_eax & kReplaySpread));
    } else {
      c.icall_this(site(6), guest_addr::AnimationStateObject_PlayAnimation, self, kRestAnimation,
                   1000.0f);
    }
  }
  c.ret(4);
}

// thiscall (which), ret 4: turns towards the target through the animation phase and replays the
// turn when the loop count runs out, the target leaves the area or the character comes near.
GUEST_FUNCTION(0x7EBC0, AnimationStateObject_TurnToTarget) {
  uint32_t self = c.g_ecx;
  uint32_t which = c.arg(0) != 0 ? 1 : 0;
  {
    // The inner block ends this guest local before c.ret runs. The update gets the same order with
    // t.release().
    GuestLocal t(c, 16, 4);
    // A set target pointer selects the point stored in the object; the pointer itself is not
    // followed. Otherwise the active character's position is used, and the update has already
    // returned if that scene object is null.
    uint32_t src = ld32(self + GameObject::kTargetPointer) != 0
                       ? self + GameObject::kTargetPoint
                       : ld32(guest_data::ActiveCharacterSceneObject) + kScenePosition;
    guest_copy(t.addr(), src, Vec4::kSize);
    c.icall_this(site(1), guest_addr::GameObject_ApplyModelDeltaFull, self, kDeltaAll);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t pos = scene + kScenePosition;
    // The x offset is pushed first, so the arctangent is atan2(dx, dz) of target to object. Object
    // at the origin and target at (-1, -1) give atan2(1, 1), about 0.785.
    c.fpush(c.fprec(st_f(pos + Vec4::kX) - st_f(t + Vec4::kX)));
    c.fpush(c.fprec(st_f(pos + Vec4::kZ) - st_f(t + Vec4::kZ)));
    x87_op_fpatan(c);
    double angle = c.fprec_sub(c.fpop(), st_f(scene + kSceneYaw));
    c.icall_cdecl(site(2), guest_addr::WrapAngle, static_cast<float>(angle));
    double d = c.fpop();
    // A wrapped angle of 0 gives phase 1, and turning either way moves the phase above or below
    // it. With a factor of 2 and an angle of 0.5 the phase is 2.
    double phase =
        c.fprec(st_f(guest_data::FloatOne) + c.fprec_mul(st_f(guest_data::Float_30EAA4), d));
    stf32(self + As::kPhase, static_cast<float>(phase));
    c.icall_this(site(3), guest_addr::GameObject_ApplyModelDeltaFull, self, kDeltaPhase);
    if (ld8(self + As::kAnimationFinished) != 0) {
      bool again = false;
      int32_t left = static_cast<int32_t>(ld32(self + As::kFinishedToWait));
      if (left > 0) {
        st32(self + As::kFinishedToWait, static_cast<uint32_t>(left - 1));
      } else {
        // The count has run out, so the turn replays and the cooldown gets a base plus a random
        // share: 2 + 4 x 0.25 = 3 with the values in the tests.
        again = true;
        c.icall_this(site(4), guest_addr::Random_Float, guest_data::GameRandomSeed);
        double r = c.fpop();
        double v = c.fprec(st_f(guest_data::BodyImpulseLimit) +
                           c.fprec_mul(st_f(guest_data::Float_2F0A9C), r));
        stf32(self + As::kCooldown, static_cast<float>(v));
      }
      // Tests the same copied point that gave the angle. Leaving the area forces a replay even
      // while loops remain.
      c.icall_this(site(5), guest_addr::GameObject_TestPositionInArea, self, ld32(t + Vec4::kX),
                   ld32(t + Vec4::kY), ld32(t + Vec4::kZ), ld32(t + Vec4::kW));
      if (c.al() == 0) again = true;
      // Near means within one and a half strike ranges: for range 2, a distance of 2.5 is below 3
      // and counts.
      bool near = st_f(self + As::kCharacterDistance) <
                  c.fprec(st_f(guest_data::FloatOneAndHalf) * st_f(self + As::kStrikeRange));
      if (near || again) {
        // Only variant 1 with the character near passes 2.0, which is above the 1.5 that
        // EnterTurnAnimation requires for a strike; 1.0 is not.
        float next = which == 1 && near ? 2.0f : 1.0f;
        c.icall_this(site(6), guest_addr::AnimationStateObject_PlayAnimation, self,
                     kReplayAnimations[which], next);
      }
    }
  }
  c.ret(4);
}
