// The reactive mover's per-frame update: appear, grow, rest, move, release and finished, then
// the neighbour scan, the alarm countdown and the blinking that quickens as the alarm runs out.
#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/reactive_mover.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_lists.h"

namespace {

namespace R = ReactiveMoverObject;
namespace T = ZoneTuning;

std::atomic<bool> g_update_case_reported{false};

// Reads the global record afresh on each call, field being a byte offset into it, and widens the
// float to double for the arithmetic that follows.
double tuning(uint32_t field) { return ldf32(guest_data::ZoneTuningRecord + field); }

// Asks the object for its class through virtual slot 0 and looks for the descriptor in the chain
// that starts at the answer in EAX. The object must be non-null, so both list walks below test the
// owner first. The call overwrites EAX.
bool derives_from(GuestContext& c, uint32_t ret, uint32_t object, uint32_t descriptor) {
  c.vcall(ret, object, 0);
  return class_chain_contains(c.g_eax, descriptor);
}

// Clears all four direction words as well as the speed. The move body calls this before it works
// out the step, so the step of that same update comes out as zero, while the rest of the body
// still runs.
void stop_moving(uint32_t self) {
  guest_fill32(self + R::kDirection, 0, 4);
  st32(self + R::kSpeed, 0);
  st32(self + R::kState, R::kStateRest);
}

// Takes the scale as raw float bits, so the stored value reaches the vector without another
// conversion. The vector has to lie in guest memory because the callee receives its address. W is
// 0 and not part of the scale.
void set_uniform_scale(GuestContext& c, uint32_t ret, uint32_t scene, uint32_t bits) {
  GuestLocal v(c, Vec4::kSize);
  st32(v + Vec4::kX, bits);
  st32(v + Vec4::kY, bits);
  st32(v + Vec4::kZ, bits);
  st32(v + Vec4::kW, 0);
  c.icall_this(ret, guest_addr::SceneObject_SetScale, scene, v.addr());
  v.release();
}

}  // namespace

// EAX = 2, or -1 once finished.
GUEST_FUNCTION(0x4FC30, ReactiveMover_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The difference has to be taken before the next line overwrites the last clock. With the clock
  // at 10.5 and the last one at 10.0 the elapsed time is 0.5. This happens in the finished state
  // too.
  stf32(self + R::kElapsed, static_cast<float>(c.fprec_sub(ldf32(guest_data::GameClock), ldf32(self + R::kLastClock))));
  st32(self + R::kLastClock, ld32(guest_data::GameClock));
  GuestLocal pos(c, Vec4::kSize);
  // Working copy of the scene position. The move body advances it, the other bodies leave it
  // alone, and the tail stores it as the previous position.
  GuestVec4{pos.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
  double zero = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);

  uint32_t state = ld32(self + R::kState);
  int32_t body = -1;
  // The state is compared unsigned, so anything outside 0 to 5 leaves body at -1 and only the
  // common tail runs.
  if (state <= 5) {
    // The state selects a table word, and the word selects the body. If the words for states 1 and
    // 2 were exchanged, state 1 would run the rest body, so the case labels below number bodies
    // and not states.
    body = routine_case_or_none(guest_data::ReactiveMover_Update_JumpTable, R::kStates, site.entry,
                                guest_data::ReactiveMover_Update_JumpTable, state, R::kStates, "ReactiveMover_Update",
                                g_update_case_reported);
  }
  switch (body) {
    case 0: {  // appear
      // Set before the package lookup, so the appear step runs once even when the package is not
      // found. In that case the scale is not written here and growth starts from the value already
      // in the object.
      st32(self + R::kState, R::kStateGrow);
      c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, R::kZoneKey);
      uint32_t pkg = c.g_eax;
      if (pkg != 0) {
        c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, pkg, R::kItemType);
        uint32_t item = c.g_eax;
        if (item != 0) c.icall_this(site(3), guest_addr::SceneObject_Attach, scene, item);
        c.icall_this(site(4), guest_addr::GameObject_ApplyToFirstModelItem, self, 0u);
        if (item != 0) st8(item + R::kItemFlag, R::kItemFlagValue);
        st32(self + R::kScale, R::kSmallScaleBits);
        set_uniform_scale(c, site(5), scene, R::kSmallScaleBits);
        GuestLocal v(c, Vec4::kSize);
        c.icall_this(site(6), guest_addr::Object_GetModelVector216, self, v.addr());
        c.icall_this(site(7), guest_addr::Random_Float, guest_data::GameRandomSeed);
        double r = c.fpop();
        // Only Y is turned, by the random number times the degree factor: 0.5 + 2 x 0.25 gives
        // 1.0. X, Z and W go back as the words that were read.
        float yaw = static_cast<float>(c.fprec_add(ldf32(v + Vec4::kY),
                                                   c.fprec_mul(ldf32(guest_data::FloatDegreesToRadians), r)));
        c.icall_this(site(8), guest_addr::Object_SetModelVector216, self, ld32(v + Vec4::kX), yaw,
                     ld32(v + Vec4::kZ), ld32(v + Vec4::kW));
        v.release();
        c.icall_this(site(9), guest_addr::Object_SetModelGroupMask, self, R::kGroupMask);
        c.icall_this(site(10), guest_addr::GameObject_SetFlags, self, R::kQueryFlags);
      }
      // Outside the package test, so the spawn happens with or without the item.
      c.icall_cdecl(site(11), guest_addr::SpawnTypedObjectAtObject, R::kAppearSpawn, scene, 0u);
      break;
    }
    case 1: {  // grow
      // The product goes into the sum without being stored as a float first, which keeps the
      // rounding that the control word asks for. A rate of 0.25 and a frame factor of 0.5 add
      // 0.125 per update.
      float s = static_cast<float>(c.fprec_add(ldf32(self + R::kScale),
                                               c.fprec_mul(ldf32(guest_data::Float_2FE58C), ldf32(guest_data::BaseOverFrameRate))));
      stf32(self + R::kScale, s);
      // Reaching exactly 1 also ends the growth, and an overshoot such as 1.025 is cut back to 1
      // before the scale is applied below.
      if (!(static_cast<double>(s) < one)) {
        stf32(self + R::kScale, 1.0f);
        st32(self + R::kState, R::kStateRest);
      }
      set_uniform_scale(c, site(12), scene, ld32(self + R::kScale));
      break;
    }
    case 2:  // rest
      // Runs on every update at rest. It ends the sound that the move body may have started or
      // updated in the very update that stopped the mover.
      c.icall_this(site(13), guest_addr::ReactiveMover_StopMoveSound, self);
      c.icall_this(site(14), guest_addr::GameObject_ShapeTestOthers, self, R::kContactFlags);
      break;
    case 3: {  // move
      // Read once and used twice: a rolling mover neither slows down nor leaves a trail, but it
      // still obeys the zone check below.
      bool rolling = ld8(self + R::kRolling) != 0;
      if (!rolling) {
        double v = ldf32(self + R::kSpeed);
        // Drag grows with the square of the speed. Speed 4, drag 0.125 and 0.5 elapsed give 4 -
        // 0.5 x (0.125 x 16) = 3.
        float speed = static_cast<float>(c.fprec_sub(
            v, c.fprec_mul(ldf32(self + R::kElapsed), c.fprec_mul(tuning(T::kDrag), c.fprec_mul(v, v)))));
        stf32(self + R::kSpeed, speed);
        if (static_cast<double>(speed) < tuning(T::kStopSpeed)) stop_moving(self);
      }
      // Asked before the step is computed, so a mover found outside the zone does not advance in
      // this update.
      c.icall_this(site(15), guest_addr::ReactiveMover_HasLeftZone, self);
      if (c.al() == 1) stop_moving(self);
      GuestLocal step(c, Vec4::kSize);
      // Uses the speed after the slow-down, or 0 if one of the checks above stopped the mover.
      double s = c.fprec_mul(ldf32(self + R::kElapsed), ldf32(self + R::kSpeed));
      for (uint32_t i = 0; i < 4; ++i) {
        // Each component is rounded to a float before it is added, so the position advances by the
        // same values that the sound calls receive in step.
        float d = static_cast<float>(c.fprec_mul(ldf32(self + R::kDirection + 4 * i), s));
        stf32(step + 4 * i, d);
        stf32(pos + 4 * i, static_cast<float>(c.fprec_add(ldf32(pos + 4 * i), d)));
      }
      c.icall_this(site(16), guest_addr::Object_SetModelPosition, self, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                   ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
      if (!rolling) {
        // Read from the scene again after the position call and not taken from pos. The update
        // that stops the mover still leaves this last trail object.
        GuestVec4 at{scene + SceneObjectApi::kPosition};
        GuestVec4 o{guest_data::DefaultOrientation};
        c.icall_cdecl(site(17), guest_addr::CreateTypedObject, R::kZoneKey, R::kTrailSpawn, ld32(at.at(0)),
                      ld32(at.at(1)), ld32(at.at(2)), ld32(at.at(3)), ld32(o.at(0)), ld32(o.at(1)), ld32(o.at(2)),
                      ld32(o.at(3)), 0u, 1.0f);
      }
      c.icall_this(site(18), guest_addr::GameObject_ShapeTestOthers, self, R::kContactFlags);
      c.icall_this(site(19), guest_addr::ReactiveMover_ZoneEdgeStep, self);
      // A move sound that is already active gets the new position and step. Otherwise a new one is
      // started, so repeated updates do not stack copies of it.
      c.icall_this(site(20), guest_addr::SoundList_IsIdActive, self + R::kSounds, R::kMoveSound);
      if (c.al() != 0) {
        c.icall_this(site(21), guest_addr::SoundList_SendCmd30, self + R::kSounds, pos.addr(), step.addr());
      } else {
        c.icall_this(site(22), guest_addr::SoundQueue_StartOnList, self + R::kSounds, R::kMoveSound, pos.addr(),
                     step.addr(), 0xFFFFFFFFu, 0u);
      }
      step.release();
      break;
    }
    case 4: {  // release
      // Written first, so the body runs once: the tail leaves states 4 and 5 alone and the next
      // update returns -1.
      st32(self + R::kState, R::kStateFinished);
      // The release point is copied because the distance calls need its address, and the neighbour
      // walk and the sphere hits measure from the same spot throughout.
      GuestLocal at(c, Vec4::kSize);
      GuestVec4{at.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
      GuestVec4 o{guest_data::DefaultOrientation};
      c.icall_cdecl(site(23), guest_addr::CreateTypedObject, R::kZoneKey, R::kReleaseSpawn, ld32(at + Vec4::kX),
                    ld32(at + Vec4::kY), ld32(at + Vec4::kZ), ld32(at + Vec4::kW), ld32(o.at(0)), ld32(o.at(1)),
                    ld32(o.at(2)), ld32(o.at(3)), 0u, 1.0f);
      c.icall_cdecl(site(24), guest_addr::Sound_StartAtObject, R::kReleaseSound, scene);
      // Rumble by the distance to the character.
      c.icall_cdecl(site(25), guest_addr::FlatDistanceFromActiveCharacter, at.addr());
      double d = c.fpop();
      if (d < ldf32(guest_data::Float_2FD964)) {
        // The distance is used as a square, hence the root. With factor 0.5, d = 16 gives 0.5 x (5
        // - 4) = 0.5; the result is then held between 0 and 1.
        double x = c.fprec_mul(ldf32(guest_data::Float_2F61A0), c.fprec_sub(ldf32(guest_data::FloatFive), c.fprec_sqrt(d)));
        if (x > one) {
          x = one;
        } else if (x < zero) {
          x = zero;
        }
        c.fpush(c.fprec_mul(ldf32(guest_data::Float_2F61A4), x));
        c.icall(site(26), guest_addr::Crt_ftol);
        int32_t n = static_cast<int32_t>(c.g_eax);
        // The float was truncated by the call above, so 255 x 0.5 = 127.5 becomes 127. The cap
        // compares signed values.
        uint32_t strength = n < static_cast<int32_t>(R::kRumbleMax) ? static_cast<uint32_t>(n) : R::kRumbleMax;
        c.icall_this(site(27), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                     static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), strength, R::kRumbleTime);
      }
      // Neighbours: shorten other movers' alarms, notify the targets in reach.
      bool hit_character = true;
      c.icall_std(site(28), guest_addr::ListNode_First, self + GameObject::kGroupLink);
      for (uint32_t node = c.g_eax; node != 0; node = ld32(node + ListNode::kNext)) {
        uint32_t other = ld32(node + ListNode::kOwner);
        // An entry without an owner has no position to measure: it is passed over.
        if (other == self || other == 0) continue;
        uint32_t opos = ld32(other + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
        // Only X and Z count, so a height difference does not matter. The radii are squared below
        // instead of taking a root.
        double dx = c.fprec_sub(ldf32(opos + Vec4::kX), ldf32(at + Vec4::kX));
        double dz = c.fprec_sub(ldf32(opos + Vec4::kZ), ldf32(at + Vec4::kZ));
        double d2 = c.fprec_add(c.fprec_mul(dz, dz), c.fprec_mul(dx, dx));
        if (derives_from(c, site(29), other, guest_data::ReactiveMoverObject_TypeDescriptor)) {
          double r1 = tuning(T::kMoverInner);
          double r2 = tuning(T::kMoverOuter);
          // Within the inner radius the alarm argument is 0, between the two radii it is the tuned
          // time, and from the outer radius on nothing happens. With radii 2 and 4, distances 1.5,
          // 3 and 5 show the three outcomes.
          if (d2 < c.fprec_mul(r1, r1)) {
            c.icall_this(site(30), guest_addr::ReactiveMover_StartAlarm, other, 0.0f);
          } else if (d2 < c.fprec_mul(r2, r2)) {
            c.icall_this(site(31), guest_addr::ReactiveMover_StartAlarm, other,
                         ld32(guest_data::ZoneTuningRecord + T::kMoverAlarm));
          }
        } else if (derives_from(c, site(32), other, guest_data::GroupLeaderObject_TypeDescriptor)) {
          double r = tuning(T::kTargetReach);
          // When the contact kind is already the target kind, distance is not asked and every
          // group leader in the list is handled.
          if (ld32(self + R::kContactKind) != R::kContactTarget && !(d2 < c.fprec_mul(r, r))) continue;
          c.icall_this(site(33), guest_addr::Character_TestFlags, ld32(guest_data::ActiveCharacter), R::kCharacterBusy);
          if (c.g_eax == 0) c.vcall(site(34), other, R::kSlotMessage, R::kMessageRelease, 0u);
          // Independent of the busy test above: the gate is asked even when no message was sent.
          if (lds32(guest_data::ProgressClampedValue) <= static_cast<int32_t>(R::kProgressLimit)) {
            c.icall_this(site(35), guest_addr::GroupLeaderObject_TestModeGate, other);
            if (c.g_eax == 1) hit_character = false;
          }
        }
      }
      // The character in reach is hit away from the object.
      uint32_t character = ld32(guest_data::ActiveCharacter);
      // Without an active character the whole push is left out.
      if (character != 0) {
        c.icall_this(site(36), guest_addr::Character_TestFlags, character, R::kCharacterImmune);
        if (c.g_eax == 0 && hit_character) {
          c.icall_cdecl(site(37), guest_addr::DistanceSquaredFromActiveCharacter, at.addr(), 0.0f);
          double d2 = c.fpop();
          double reach = tuning(T::kCharacterReach);
          if (d2 < c.fprec_mul(reach, reach)) {
            GuestLocal a(c, Vec4::kSize);
            GuestLocal b(c, Vec4::kSize);
            GuestLocal e(c, Vec4::kSize);
            c.icall_this(site(38), guest_addr::Object_GetModelPosition, self, a.addr());
            c.icall_this(site(39), guest_addr::Object_GetModelPosition, character, b.addr());
            uint32_t dw[4];
            for (uint32_t i = 0; i < 4; ++i) {
              // Points from the mover to the character and keeps its length; it is not normalised.
              // Mover (1, 2, 3) and character (4, 2, 7) give (3, 0, 4).
              float v = static_cast<float>(c.fprec_sub(ldf32(b + 4 * i), ldf32(a + 4 * i)));
              stf32(b + 4 * i, v);
              dw[i] = ld32(b + 4 * i);
            }
            c.icall_this(site(40), guest_addr::Object_GetModelPosition, self, e.addr());
            c.vcall(site(41), self, R::kSlotPushValue);
            uint32_t k = c.g_eax;
            c.vcall(site(42), character, R::kSlotCharacterPush, R::kPushCode, 0u, 1u, ld32(e + Vec4::kX),
                    ld32(e + Vec4::kY), ld32(e + Vec4::kZ), ld32(e + Vec4::kW), dw[0], dw[1], dw[2], dw[3],
                    R::kPushStrengthBits, k, 0u);
            e.release();
            b.release();
            a.release();
          }
        }
      }
      // Flagged objects below their use limit are hit with a sphere at the release point.
      for (uint32_t node = ld32(guest_data::FlaggedObjectList); node != 0; node = ld32(node + ListNode::kNext)) {
        uint32_t other = ld32(node + ListNode::kOwner);
        if (other == 0) continue;
        if (!derives_from(c, site(43), other, guest_data::TypeDescriptor328A74)) continue;
        int32_t limit = lds32(other + ReleaseFlaggedObject::kLimit);
        // A negative limit counts as no limit and is a hit at once. Otherwise n is the count minus
        // the limit: below 0 hits, 0 and 1 hit only if the level is low enough, 2 and more never
        // hit. Limit 3 with count 4 gives n = 1.
        int32_t n = limit >= 0 ? lds32(other + ReleaseFlaggedObject::kCount) - limit : limit;
        if (n < 2 && (n < 0 || static_cast<double>(ldf32(other + ReleaseFlaggedObject::kLevel)) <=
                                   ldf32(guest_data::Float_2F0DB0))) {
          c.icall_cdecl(site(44), guest_addr::GameObject_HitWithSphere, other, ld32(at + Vec4::kX), ld32(at + Vec4::kY),
                        ld32(at + Vec4::kZ), ld32(at + Vec4::kW), R::kSphereRadiusBits, R::kSphereFlags);
        }
      }
      at.release();
      break;
    }
    case 5:
      // Leaves without the tail, so neither the alarm nor the previous position changes. The local
      // still has to be released before returning.
      pos.release();
      c.g_eax = 0xFFFFFFFFu;
      return c.ret(0);
    default:
      break;
  }

  // Common tail.
  c.icall_this(site(45), guest_addr::ReactiveMover_ScanNeighbours, self);
  uint32_t alarm = self + R::kAlarm;
  // A countdown at 0 is left alone, its clock included. A running one loses the time since its own
  // last clock and is held at 0.
  if (static_cast<double>(ldf32(alarm + CountdownTimer::kRemaining)) != zero) {
    float left = static_cast<float>(c.fprec_sub(
        ldf32(alarm + CountdownTimer::kRemaining),
        c.fprec_sub(ldf32(guest_data::GameClock), ldf32(alarm + CountdownTimer::kLastClock))));
    if (!(static_cast<double>(left) > zero)) left = 0.0f;
    stf32(alarm + CountdownTimer::kRemaining, left);
    st32(alarm + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  double v = ldf32(alarm + CountdownTimer::kRemaining);
  bool blinking = ld8(self + R::kBlinking) == 1;
  // Blinking is latched: once the flag is set, nothing in this routine clears it.
  if (!blinking && v < ldf32(self + R::kBlinkBelow)) {
    st8(self + R::kBlinking, 1);
    blinking = true;
  }
  if (blinking) {
    uint8_t old = ld8(self + R::kBlinkOn);
    uint8_t now = old;
    // The alarm counts down, so the time since the last toggle is the old remaining time minus the
    // new one: 5.0 - 4.4 = 0.6 exceeds an interval of 0.5 and toggles.
    if (c.fprec_sub(ldf32(self + R::kBlinkAt), v) > ldf32(self + R::kBlinkInterval)) {
      stf32(self + R::kBlinkAt, static_cast<float>(v));
      // The interval is a fraction of the time left, which quickens the blinking. At 4.4 left and
      // 0.25 it is 1.1; a result below the threshold is replaced by the fixed floor.
      float interval = static_cast<float>(c.fprec_mul(ldf32(guest_data::Float_2FE58C), v));
      stf32(self + R::kBlinkInterval, interval);
      if (static_cast<double>(interval) < ldf32(guest_data::Float_2F0AA4)) st32(self + R::kBlinkInterval, R::kBlinkFloorBits);
      now = static_cast<uint8_t>(1 - old);
    }
    if (now == 1) {
      // The sound marks only the change from off to on, while the model call is repeated on every
      // blinking update.
      if (old == 0) c.icall_cdecl(site(46), guest_addr::Sound_StartAtObject, R::kBlinkSound, scene);
      c.icall_this(site(47), guest_addr::GameObject_ApplyToFirstModelItem, self, 1u);
    } else if (now == 0) {
      c.icall_this(site(48), guest_addr::GameObject_ApplyToFirstModelItem, self, 0u);
    }
    st8(self + R::kBlinkOn, now);
  }
  c.icall_this(site(49), guest_addr::CountdownTimer_TickRunning, alarm);
  // The unsigned subtraction excludes just states 4 and 5: 2 - 4 wraps to a huge number and 7 - 4
  // is 3, so both go to release. The release body itself runs on the next update.
  if (c.al() == 0 && ld32(self + R::kState) - R::kStateRelease > 1) st32(self + R::kState, R::kStateRelease);
  c.vcall(site(50), self, R::kSlotAfterUpdate);
  GuestVec4{self + R::kPrevPosition}.copy_from(GuestVec4{pos.addr()});
  pos.release();
  c.g_eax = 2;
  c.ret(0);
}
