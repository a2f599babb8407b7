// The tracking object's per-frame update: the character as the target point (and the
// controller's while tracking), a kept target object in attack state 3, the focus camera, a
// reaction chosen by the current animation, and the common tail of state and behaviour steps.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/group_leader.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"

namespace {
namespace G = GroupLeaderObject;

inline constexpr uint32_t kEventEnded = 0x16000004;
// Bodies that act on this event zero the object's event id first, so one event gives one action
// and is not seen again on the next frame.
inline constexpr uint32_t kEventAttack = 0x1600001A;
inline constexpr uint32_t kTracking = 1320;        // byte, = GroupLeaderObject::kFollowsCharacter
// Cleared on every pass before the reactions; the attack reaction sets it and the tail reads it in
// the same update.
inline constexpr uint32_t kEase = 1321;            // byte
inline constexpr uint32_t kLaunchArmed = 1322;     // byte
inline constexpr uint32_t kLaunchSound = 0x1AF00606;

// The caller hands in its own call site as ret, so the guest sees a return address that belongs to
// the place in the update that asked.
void tracking_delta_full(GuestContext& c, uint32_t ret, uint32_t self, uint32_t mode) {
  c.icall_this(ret, guest_addr::GameObject_ApplyModelDeltaFull, self, mode);
}

void tracking_request_24(GuestContext& c, uint32_t ret, uint32_t self) {
  // State 24 is not requested again once it is current, but the model delta is applied either way.
  if (lds32(self + G::kState) != 24) st32(self + G::kPending, 24);
  tracking_delta_full(c, ret, self, 2);
}

// The kind picks a list and the counter the word in it: counter 2 reads the list's address plus 8.
// Callers must read the word before they raise the counter, or they get the next one.
uint32_t tracking_attack_word(uint32_t self) {
  uint32_t list = ld32(guest_data::TrackingObject_AttackLists + 4 * ld32(self + EventObjectBase::kKind));
  return ld32(list + 4 * ld32(self + G::kCounter));
}
}  // namespace

// EAX = 2, or what the state change answers when that is not 2.
GUEST_FUNCTION(0xC0330, TrackingObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t base = guest_addr::TrackingObject_Update;
  // The result is 64 bits wide so that -1 cannot be mistaken for an answer: an EAX of 0xFFFFFFFF
  // widens to 4294967295.
  static constexpr int64_t kJumped = -1;
  uint32_t jump = 0;
  // The work sits in a lambda so that its guest locals are destroyed before the final jump or
  // return, whichever way it ends.
  auto run = [&]() -> int64_t {
    c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + EventObjectBase::kParamBlock);
    c.icall_this(site(2), guest_addr::GroupLeaderObject_RunScript, self);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // o is the object's position, cp the character's, t the point to turn towards, and work a
    // scratch vector that several steps below reuse.
    GuestLocal o(c, Vec4::kSize);
    GuestLocal cp(c, Vec4::kSize);
    GuestLocal t(c, Vec4::kSize);
    GuestLocal work(c, Vec4::kSize);
    GuestVec4{o.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
    GuestVec4{cp.addr()}.copy_from(GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition});
    double d2 = 0;
    for (uint32_t k = 0; k < 4; ++k) {
      // Each difference is rounded to a float, while the products and their sum stay at the x87
      // precision. The fourth component counts too: differences 3, 0, 4, 0 give 25, left squared
      // for UpdateState.
      double d = static_cast<float>(c.fprec_sub(ldf32(o + 4 * k), ldf32(cp + 4 * k)));
      d2 = k == 0 ? c.fprec_mul(d, d) : c.fprec_add(d2, c.fprec_mul(d, d));
    }
    // Taken now because the reactions and the tail may zero the event id, and UpdateState still
    // needs to know that the event came.
    bool ended = ld32(self + GameObject::kEventId) == kEventEnded;
    GuestVec4{t.addr()}.copy_from(GuestVec4{cp.addr()});
    c.icall_this(site(3), guest_addr::GameObject_SetTargetPoint, self, ld32(cp.addr()), ld32(cp + Vec4::kY), ld32(cp + Vec4::kZ),
                 ld32(cp + Vec4::kW));
    if (lds32(self + G::kPlanned) == 3) {
      uint32_t target = ld32(self + G::kTargetId);
      bool kept = false;
      // 0xFFFFFFFF stands for no target, so no lookup is made. An id that no longer finds an
      // object is treated the same way, and a new target is chosen.
      if (target != 0xFFFFFFFFu) {
        c.icall_this(site(4), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, target, 0u);
        kept = c.g_eax != 0;
      }
      if (!kept) {
        st32(work.addr(), 2);
        c.icall_this(site(5), guest_addr::GroupLeaderObject_ChooseTarget, self, work.addr());
        c.icall_this(site(6), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + G::kTargetId), 0u);
        uint32_t x = c.g_eax;
        // The new choice may find no object either; then t stays at the character's position and
        // no turn is made.
        if (x != 0) {
          GuestVec4{t.addr()}.copy_from(GuestVec4{ld32(x + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
          c.icall_this(site(7), guest_addr::GroupLeaderObject_TurnTowardsTarget, self, t.addr());
        }
      }
    }
    c.icall_this(site(8), guest_addr::EventObjectBase_SyncCamera, self);
    // The byte still holds what an earlier update or the script left, because the reactions come
    // further down. A change they make reaches the controller on the next update.
    if (ld8(self + kTracking) != 0) {
      GuestVec4{work.addr()}.copy_from(GuestVec4{cp.addr()});
      stf32(work + Vec4::kY, static_cast<float>(c.fprec_add(ldf32(cp + Vec4::kY), ldf32(guest_data::FloatTwo))));
      c.icall_this(site(9), guest_addr::GameObject_SetControllerTarget, self, work.addr(), 1u);
    } else {
      c.icall_this(site(10), guest_addr::GameObject_ReleaseControllerTarget, self);
    }
    st8(self + kEase, 0);

    // The reaction by the current animation.
    uint32_t a = ld32(self + GameObject::kCurrentAnimation);
    uint32_t body = 0;  // offset of the body from the routine's entry, 0 none
    bool attack = false, launch = false, notice = false;
    if (a >= 0x090001B3 && a <= 0x090001F2) {
      // Two steps cover these 64 animations: a byte gives the case number, and the case number an
      // address. Taking off the routine's entry turns it into the offset the switch compares.
      body = ld32(guest_data::TrackingObject_Update_JumpTableHigh + 4 * ld8(guest_data::TrackingObject_Update_CaseIndexHigh + (a - 0x090001B3))) - base;
    } else if (a == 0x090001B2) {
      attack = true;
    } else if (a >= 0x0900019A && a <= 0x090001A2) {
      // The nine animations here index their table directly, without the byte step: 0x0900019C
      // takes the third entry.
      body = ld32(guest_data::TrackingObject_Update_JumpTableLow + 4 * (a - 0x0900019A)) - base;
    } else if (a == 0x09000199 || a == 0x09000054) {
      body = 0x376;
    } else if (a == 0x09000195) {
      st8(self + kTracking, 0);
    } else if (a == 0x09000194) {
      launch = true;
    } else if (a == 0x0900018C) {
      notice = true;
    } else if (a == 0x0900018B) {
      body = 0x28C;
    }
    // Two of the bodies end in the same event check, which runs once after the switch.
    bool event_step = false;
    switch (body) {
      case 0:
      case 0x8D9:
        break;
      case 0x28C: {
        st8(self + kTracking, 1);
        // The turn waits for the frame in which the ended event is seen, while the weighted delta
        // below is applied on every frame of this body.
        if (ended) c.icall_this(site(11), guest_addr::GroupLeaderObject_TurnTowardsTarget, self, t.addr());
        stf32(work + Vec4::kX, 0.0f);
        st32(work + Vec4::kY, ld32(self + G::kTurnWeight));
        stf32(work + Vec4::kZ, 0.0f);
        st32(work + Vec4::kW, 0);
        c.icall_this(site(12), guest_addr::GameObject_ApplyModelDelta, self, 1u, work.addr());
        break;
      }
      case 0x376:
        st8(self + kTracking, 0);
        break;
      case 0x59B:
        st8(self + kTracking, 0);
        if (ld32(self + GameObject::kEventId) == kEventAttack) {
          st32(self + GameObject::kEventId, 0);
          // The attack word is read at the current counter, and the counter moves on afterwards,
          // so successive events walk through the list.
          c.icall_this(site(13), guest_addr::GroupLeaderObject_SpawnAimedObject, self, cp.addr(), tracking_attack_word(self));
          st32(self + G::kCounter, ld32(self + G::kCounter) + 1);
        }
        break;
      case 0x5E6:
        st8(self + kTracking, 0);
        if (ld32(self + GameObject::kEventId) == kEventAttack) {
          st32(self + GameObject::kEventId, 0);
          c.icall_this(site(14), guest_addr::GroupLeaderObject_ReleaseTarget, self);
        }
        break;
      case 0x60F:
        st8(self + kTracking, 0);
        event_step = true;
        break;
      case 0x6C1:
        if (ld32(self + GameObject::kEventId) == kEventAttack) {
          st32(self + GameObject::kEventId, 0);
          c.icall_this(site(15), guest_addr::GroupLeaderObject_SpawnChild, self);
          st32(self + G::kCounter, ld32(self + G::kCounter) + 1);
        }
        break;
      case 0x6E9:
        if (ended) {
          st32(self + G::kCounter, 3);
          st8(self + kTracking, 1);
        }
        break;
      case 0x703:
        st8(self + kTracking, 1);
        // A zero counter means the listeners have not yet agreed. A refusal leaves it at 0 and the
        // question is put again next frame; acceptance sets 1, which stops the asking.
        if (ld32(self + G::kCounter) == 0) {
          c.icall_this(site(16), guest_addr::GroupLeaderObject_NotifyKeyedListeners, self);
          if (c.al() != 0) {
            c.icall_this(site(17), guest_addr::GroupLeaderObject_NextListedId, self);
            uint32_t r = c.g_eax;
            st32(self + G::kPlanned, r);
            st32(self + G::kCounter, 1);
            // The listed id becomes the planned state in any case, but it is made pending just
            // when it differs from the current state.
            if (r != ld32(self + G::kState)) st32(self + G::kPending, r);
          }
        }
        tracking_delta_full(c, site(18), self, 1);
        break;
      case 0x750:
        st8(self + kTracking, 0);
        tracking_delta_full(c, site(18), self, 2);
        break;
      case 0x765: {
        st8(self + kTracking, 1);
        int32_t kind = lds32(self + EventObjectBase::kKind);
        uint32_t step = guest_data::GroupLeaderObject_ScriptSteps + GroupLeaderScriptStep::kSize * ld32(self + G::kStep);
        if (kind == 1) {
          uint32_t goal = self + G::kNearPoint;
          c.icall_cdecl(site(19), guest_addr::DistanceSquaredXZ, goal, o.addr());
          double q = c.fpop();
          // The limits are compared with a squared distance, so a limit of 100 would mean 10
          // units. On arrival state 24 is requested and the break skips the movement.
          if (q < static_cast<double>(ldf32(guest_data::FloatTenThousandth))) {
            tracking_request_24(c, site(20), self);
            break;
          }
          float s = 0.5f, r = 0.05f;
          if (q < static_cast<double>(ldf32(guest_data::FloatHundred))) {
            double z = ldf32(guest_data::FloatZero);
            // Close to the goal the step shrinks in proportion to the remaining distance, so the
            // object slows down instead of overshooting. Further away the step is a fixed 0.5,
            // with the faster turn.
            s = static_cast<float>(c.fprec_mul(ldf32(guest_data::Float_2F0AA4), q >= z ? c.fprec_sqrt(q) : z));
            r = 0.03f;
          }
          c.icall_this(site(21), guest_addr::GameObject_TurnTowardsTarget, self, r);
          // The turn leaves a value on the x87 stack that is not wanted here; it has to be popped
          // to keep the stack level.
          c.fpop();
          // The step is made on a copy of the position taken at the start of the update, and the
          // result is then stored through Object_SetModelPosition.
          GuestVec4{work.addr()}.copy_from(GuestVec4{o.addr()});
          c.icall_cdecl(site(22), guest_addr::StepVectorTowards, work.addr(), goal, s, 1u);
          c.fpop();
          c.icall_this(site(23), guest_addr::Object_SetModelPosition, self, ld32(work.addr()), ld32(work + Vec4::kY),
                       ld32(work + Vec4::kZ), ld32(work + Vec4::kW));
          tracking_delta_full(c, site(24), self, 2);
        } else if (kind == 2 && ld32(step + GroupLeaderScriptStep::kOp) == GroupLeaderScriptStep::kEndMark) {
          tracking_request_24(c, site(20), self);
        } else {
          tracking_delta_full(c, site(24), self, 2);
        }
        break;
      }
      case 0x8A2:
        st8(self + kTracking, 0);
        c.icall_this(site(25), guest_addr::GameObject_TurnTowardsTarget, self, 0.05f);
        c.fpop();
        tracking_delta_full(c, site(26), self, 2);
        event_step = true;
        break;
      default:
        // An offset with no body here is continued at its guest address. The camera, script and
        // target work above stays done, but the tail below is skipped.
        jump = base + body;
        return kJumped;
    }
    if (event_step && ld32(self + GameObject::kEventId) == kEventAttack) {
      st32(self + GameObject::kEventId, 0);
      c.icall_this(site(27), guest_addr::GroupLeaderObject_SpawnMemberFormation, self);
    }
    if (attack) {
      st8(self + kTracking, 1);
      if (ld32(self + GameObject::kEventId) == kEventAttack) {
        // The event is used up even when the planned state is none of 6, 4 and 5 and nothing is
        // spawned or loaded.
        st32(self + GameObject::kEventId, 0);
        int32_t state = lds32(self + G::kPlanned);
        if (state == 6) {
          c.icall_this(site(28), guest_addr::GroupLeaderObject_LoadResources, self, 1u);
          st32(self + G::kCounter, ld32(self + G::kCounter) + 1);
        } else if (state == 4) {
          c.icall_this(site(29), guest_addr::GroupLeaderObject_SpawnRing, self);
          st32(self + G::kCounter, 3);
        } else if (state == 5) {
          c.icall_this(site(30), guest_addr::GroupLeaderObject_SpawnAimedObject, self, cp.addr(), tracking_attack_word(self));
          st32(self + G::kCounter, ld32(self + G::kCounter) + 1);
        }
      }
      // Outside the event check, so planned state 5 eases the yaw on every frame of this
      // animation, not just when an attack event arrives.
      if (lds32(self + G::kPlanned) == 5) st8(self + kEase, 1);
    }
    if (notice) {
      double k = ldf32(guest_data::Float_317F54);
      c.icall_cdecl(site(31), guest_addr::DistanceSquared3D, cp.addr(), o.addr());
      double now = c.fpop();
      if (now < k) {
        // kReference holds the character's position stored at the end of an earlier update, so the
        // two distances detect a crossing. With a limit of 100, going from 121 to 81 notifies
        // once; the next frame starts from 81 and does not.
        c.icall_cdecl(site(32), guest_addr::DistanceSquared3D, self + G::kReference, o.addr());
        double before = c.fpop();
        if (before > k) {
          c.icall_this(site(33), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self, 1u, 3u);
          if (lds32(self + G::kPending) < 25 && lds32(self + G::kState) != 25) {
            st32(self + G::kPending, 25);
            // Clearing kSettled makes the tail below apply the pending state 25 in this same
            // update. The test above spares a pending state of 25 or more.
            st8(self + G::kSettled, 0);
          }
        }
      }
    }
    if (launch) {
      st8(self + kTracking, 0);
      bool go = ld8(self + kLaunchArmed) == 1;
      // The touch test is made just when the launch is armed; either one failing skips the sound
      // and the launch, but the delta at the end still runs.
      if (go) {
        c.icall_cdecl(site(34), guest_addr::Object_TouchesActiveCharacter, scene, self + EventObjectBase::kRecord);
        go = c.al() != 0;
      }
      if (go) {
        c.icall_cdecl(site(35), guest_addr::Sound_Start, kLaunchSound);
        GuestLocal pa(c, Vec4::kSize);
        GuestLocal pb(c, Vec4::kSize);
        GuestLocal pq(c, Vec4::kSize);
        c.icall_this(site(36), guest_addr::Object_GetModelPosition, self, pa.addr());
        c.icall_this(site(37), guest_addr::Object_GetModelPosition, self, pb.addr());
        c.icall_this(site(38), guest_addr::Object_GetModelPosition, ld32(guest_data::ActiveCharacter), pq.addr());
        // The line to the character stays on the x87 stack through its normalising.
        double v[4];
        for (uint32_t k = 0; k < 4; ++k) v[k] = c.fprec_sub(ldf32(pq + 4 * k), ldf32(pb + 4 * k));
        double m = c.fprec_mul(v[0], v[0]);
        for (uint32_t k = 1; k < 4; ++k) m = c.fprec_add(m, c.fprec_mul(v[k], v[k]));
        // A line too short to normalise keeps its raw components, which avoids dividing by a
        // length near zero.
        if (m >= static_cast<double>(ldf32(guest_data::FloatZero))) {
          double len = c.fprec_sqrt(m);
          if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
            double s = c.fprec_div(ldf32(guest_data::FloatOne), len);
            for (double& x : v) x = c.fprec_mul(x, s);
          }
        }
        double kk = ldf32(guest_data::Float_2FD954);
        // x, y and z are scaled and rounded to floats here, after the normalising; the fourth
        // component is rounded without the scale.
        float l[4] = {static_cast<float>(c.fprec_mul(kk, v[0])), static_cast<float>(c.fprec_mul(kk, v[1])),
                      static_cast<float>(c.fprec_mul(kk, v[2])), static_cast<float>(v[3])};
        // This answer has to be saved before the next virtual call, which takes it as an argument
        // and may overwrite EAX.
        c.vcall(site(39), self, 32);
        uint32_t n = c.g_eax;
        c.vcall(site(40), ld32(guest_data::ActiveCharacter), 122, 32u, 5u, 1u, l[0], l[1], l[2], l[3], ld32(pa.addr()),
                ld32(pa + Vec4::kY), ld32(pa + Vec4::kZ), ld32(pa + Vec4::kW), 10.0f, n, 0u);
      }
      tracking_delta_full(c, site(41), self, 1);
    }

    // The tail.
    if (ld8(self + G::kSettled) == 0 || ld32(self + GameObject::kEventId) == kEventEnded || lds32(self + G::kState) == G::kClosing) {
      st32(self + GameObject::kEventId, 0);
      c.icall_this(site(42), guest_addr::GroupLeaderObject_ApplyPendingState, self);
      // An answer other than 2 ends the update at once: the state step, the easing and the refresh
      // of kReference are all left out.
      if (c.g_eax != 2) return c.g_eax;
    }
    c.icall_this(site(43), guest_addr::GroupLeaderObject_UpdateState, self, static_cast<float>(d2), ended ? 1u : 0u);
    if (ld8(self + kEase) == 1) {
      GuestVec4{work.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kRotation});
      c.icall_this(site(44), guest_addr::GameObject_YawFromTarget, self);
      float target = static_cast<float>(c.fpop());
      c.icall_cdecl(site(45), guest_addr::EaseAngleTowards, work.addr() + Vec4::kY, target, 5.0f);
      GuestVec4{scene + SceneObjectApi::kRotation}.copy_from(GuestVec4{work.addr()});
      // The rotation was written straight into the scene object, so the flag is cleared to mark
      // its world data as out of date.
      st8(scene + SceneObjectApi::kWorldValid, 0);
    }
    // Stored last because the crossing test above needs the older position; moved up, both
    // distances would be equal and the notice could not fire.
    GuestVec4{self + G::kReference}.copy_from(GuestVec4{cp.addr()});
    c.icall_this(site(46), guest_addr::EventObjectBase_DropFinishedSpawns, self);
    return 2;
  };
  int64_t result = run();
  // The guest locals are gone by now, so the jump leaves with the stack as it was on entry to the
  // lambda.
  if (result == kJumped) {
    c.ijump(jump);
    return;
  }
  c.g_eax = static_cast<uint32_t>(result);
  c.ret(0);
}
