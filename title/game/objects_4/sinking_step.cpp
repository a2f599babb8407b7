// The sinking behaviour object's per-frame step: the camera axes, the class's own step, then the
// body its behaviour state selects through the title's state table, and the three shared finishes.
#include <bit>

#include "runtime/core/guest.h"
#include "runtime/core/guest_vec.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/sinking_step.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// How a body ends: finish 1 (slot 34, then 2), finish 2 (the linked bit, then 3), finish 3 (slot
// 40 and 2), or a result returned at once.
enum class SinkEnd { kFinish1, kFinish2, kFinish3, kReturned };

namespace SS = SinkingStep;
namespace SBO = SinkingBehaviourObject;

// Widens a guest float to double so the sums below run in double; their results go through the
// context's fprec before they are stored as floats.
double sink_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Reads the word from guest memory at each call, so a body can see the event as it stands after
// the calls it has made.
uint32_t sink_event(uint32_t self) { return ld32(self + GameObject::kEventId); }

void sink_enter9(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::BehaviourObject_EnterState9, self, 55.0f, 0u);
}

void sink_enter11(GuestContext& c, uint32_t ret, uint32_t self, float range) {
  c.icall_this(ret, guest_addr::BehaviourObject_EnterState11, self, range, 0u);
}

// The answer is the low byte of EAX only; the upper bytes are not looked at.
bool sink_query_react(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, SS::kSlotQueryReact, 1u);
  return c.al() != 0;
}

// SpawnAtPosition(record, type, point, DefaultOrientation, 0, 1.0).
void sink_spawn(GuestContext& c, uint32_t ret, uint32_t record, uint32_t type, float x, float y, float z, float w) {
  // The orientation is read from guest memory at the time of the spawn and passed by value, so the
  // callee gets twelve words: record, type, four of point, four of orientation, then 0 and 1.0.
  GuestVec4 o{guest_data::DefaultOrientation};
  c.icall_cdecl(ret, guest_addr::SpawnAtPosition, record, type, x, y, z, w, o.get(0), o.get(1), o.get(2), o.get(3), 0u,
                1.0f);
}

// Works in three exclusive ways: the spawn event places the effect and starts timer B, a hit goes
// to ReactToHit, and any other event lets the effect region grow while timer B runs. Each of them
// ends in finish 1.
SinkEnd sink_body_effect(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t event = sink_event(self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (event == SS::kEventSpawnEffect) {
    // The point has to lie in guest memory because the query writes it through a guest address; it
    // counts as filled only when EAX comes back non-zero.
    GuestLocal point(c, 16);
    c.icall_this(site(10), guest_addr::SceneObject_QueryAttachments, scene, SS::kEffectPointId, point.addr(),
                 SS::kQueryFlags, 0u);
    if (c.g_eax != 0) {
      c.icall_this(site(11), guest_addr::SceneObject_GetFirstAttachment, scene);
      uint32_t first = c.g_eax;
      if (first != 0) {
        // The point is kept in the object because later steps test the region around it, long
        // after this local is gone.
        GuestVec4{self + SBO::kEffectPoint}.copy_from(GuestVec4{point.addr()});
        // Timer B is started by hand: the time left and the clock it is measured from must be set
        // together. The clock is copied as a raw word, so no float conversion touches it.
        stf32(self + SBO::kTimerB + CountdownTimer::kRemaining, 0.4f);
        st32(self + SBO::kTimerB + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        GuestVec4 p{self + SBO::kEffectPoint};
        sink_spawn(c, site(12), ld32(first + SS::kAttachmentRecord), SS::kEffectType, p.get(0), p.get(1), p.get(2),
                   p.get(3));
      }
    }
    // Cleared even when the query or the attachment gave nothing, so a failed spawn is not tried
    // again in the next step.
    st32(self + GameObject::kEventId, 0);
    return SinkEnd::kFinish1;
  }
  if (event == SS::kEventHit) {
    c.icall_this(site(13), guest_addr::SinkingBehaviourObject_ReactToHit, self);
    return SinkEnd::kFinish1;
  }
  c.icall_this(site(14), guest_addr::CountdownTimer_TickRunning, self + SBO::kTimerB);
  // With timer B not running there is no effect region, so neither the emitter nor the character
  // test is reached.
  if (c.al() == 0) return SinkEnd::kFinish1;
  c.icall_this(site(15), guest_addr::GameObject_UpdatePoint41, self, SS::kEmitterId);
  c.icall_this(site(16), guest_addr::CountdownTimer_UpdateB, self + SBO::kTimerB);
  // The timer's value comes back on the x87 stack and must be popped exactly once to keep that
  // stack balanced.
  double r = c.fpop();
  // The smaller the timer's value, the larger the radius. With constants 0.4, 0.5 and 4 and a
  // timer value of 0.15, it is (0.4 - 0.15) * 0.5 * 4 = 0.5.
  double radius = c.fprec_sub(sink_f(guest_data::Float_2F7758), r);
  radius = c.fprec(radius * sink_f(guest_data::Float_2FD954));
  radius = c.fprec(radius * sink_f(guest_data::FloatFour));
  stf32(self + SBO::kEffectRadius, static_cast<float>(radius));
  c.icall_this(site(17), guest_addr::GameObject_TestActiveCharacterAtPoint, self, SS::kCharacterMessage,
               self + SBO::kEffectRegion);
  // The bit is only ever added here; the step itself does not take it away when the character is
  // outside.
  if (c.al() != 0) st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) | SS::kCharacterInRegion);
  return SinkEnd::kFinish1;
}

// Moves the object first and tests the area afterwards, so the test sees the position the move has
// left. Inside the area only a hit matters; outside it the fall is prepared for sink_body_fall,
// which reads the surface height stored here.
SinkEnd sink_body_walk(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_this(site(20), guest_addr::GameObject_ApplyModelDeltaFull, self, 2u);
  c.icall_this(site(21), guest_addr::PointListAsset_TestPosition, ld32(self + SBO::kAreaRef),
               scene + SceneNode::kPosition);
  if (c.al() != 0) {
    if (sink_event(self) == SS::kEventHit) sink_enter11(c, site(22), self, 25.0f);
  } else {
    // Out of the area: find the surface ahead and start the fall.
    uint32_t pos = scene + SceneNode::kPosition;
    // Subtracting the sine and cosine of yaw + pi is the same as adding those of yaw, so the probe
    // lies ahead of the object. At yaw 0 and a reach of 3, x 10 and z 20 give a probe at x 10, z
    // 23.
    double a = c.fprec(sink_f(scene + SceneNode::kRotation + Vec4::kY) + sink_f(guest_data::FloatPi));
    double reach = sink_f(guest_data::FloatThree);
    float px =
        static_cast<float>(c.fprec(sink_f(pos + Vec4::kX) - c.fprec_mul(x87_fsin(a), reach)));
    float pz =
        static_cast<float>(c.fprec(sink_f(pos + Vec4::kZ) - c.fprec_mul(x87_fcos(a), reach)));
    {
      GuestLocal out(c, 16);
      c.icall_cdecl(site(23), guest_addr::FindGroundBelowPoint, px, ldf32(pos + Vec4::kY), pz, ldf32(pos + Vec4::kW),
                    out.addr(), 0u);
      // The stored height lies a little above the ground found: with a constant of 0.5, ground at
      // -3 gives -2.5. The splash later takes the same constant off again.
      stf32(self + SBO::kSurfaceHeight,
            static_cast<float>(c.fprec(sink_f(out + Vec4::kY) + sink_f(guest_data::Float_2FD954))));
    }
    c.icall_this(site(24), guest_addr::SetProgressFlag, guest_data::ProgressFlags, ld32(self + SBO::kProgressFlag));
    st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) | SBO::kFalling);
    c.icall_this(site(25), guest_addr::BehaviourObject_RunExitSequence, self, 0u, 0u);
  }
  uint32_t linked = ld32(scene + SceneObject::kLinkB);
  if (linked != 0) {
    // One byte is enough because the bit lies in the low byte of the word: 0x21 becomes 0x01.
    // Finish 3 must follow, since the other two finishes pass this same bit to SetLinkedWordBits.
    st8(linked + SceneObject::kLinkFlags, static_cast<uint8_t>(ld8(linked + SceneObject::kLinkFlags) & ~SS::kLinkedBit));
  }
  return SinkEnd::kFinish3;
}

// Runs in two phases told apart by kSinking: first the animation moves the object down to the
// stored surface height, then an eased speed lowers it to a second height. The same field holds
// both heights in turn.
SinkEnd sink_body_fall(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestLocal p(c, 16);
  GuestVec4{p.addr()}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  double y = sink_f(p + Vec4::kY);
  double h = sink_f(self + SBO::kSurfaceHeight);
  if ((ld32(self + GameObject::kWord952) & SBO::kSinking) == 0) {
    // Written as a negated comparison so that a NaN height counts as above the surface and the
    // fall goes on.
    if (!(y <= h)) {
      // Still falling: move by the animation's delta turned into the object's orientation.
      GuestLocal off(c, 16);
      GuestLocal m(c, Matrix4::kSize);
      GuestLocal v(c, 16);
      // Zeroed first, so that a component the callee leaves unwritten adds nothing to the move.
      guest_fill32(off.addr(), 0, 4);
      c.icall_this(site(30), guest_addr::GameObject_ApplyModelOffset, self, off.addr(), 0u);
      c.icall_this(site(31), guest_addr::BuildRotationMatrix, m.addr(), scene + SceneNode::kRotation,
                   SS::kRotationMode);
      c.icall_std(site(32), guest_addr::Xgx_VectorTransform, v.addr(), off.addr(), m.addr());
      for (uint32_t axis : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
        stf32(p + axis, static_cast<float>(c.fprec(sink_f(p + axis) + sink_f(v + axis))));
      }
      // Here the whole position goes through the setter; the sinking phase below writes Y in place
      // and has to reset the world flag itself.
      c.icall_this(site(33), guest_addr::SceneObject_SetPosition, scene, p.addr());
    } else {
      // At the surface: the splash, then the sinking starts below a lowered height.
      c.icall_this(site(34), guest_addr::SceneObject_GetFirstAttachment, scene);
      uint32_t first = c.g_eax;
      // Only the splash depends on the attachment. Without one the sinking still starts.
      if (first != 0) {
        c.icall_this(site(35), guest_addr::GameObject_GetPointPosition, self, p.addr());
        // Takes off what the walk body added, which puts the splash back at ground height: a
        // stored height of 4 gives 3.5 with a constant of 0.5. Only x, z and w come from the point
        // asked for.
        float sy = static_cast<float>(c.fprec(h - sink_f(guest_data::Float_2FD954)));
        sink_spawn(c, site(36), ld32(first + SS::kAttachmentRecord), SS::kSplashType, ldf32(p + Vec4::kX), sy,
                   ldf32(p + Vec4::kZ), ldf32(p + Vec4::kW));
      }
      stf32(self + SBO::kSinkSpeed, 0.0f);
      st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) | SBO::kSinking);
      // From here on the field means the height at which the sinking ends. It is worked out from
      // h, read before the change; a height of 4 becomes 3 with a constant of 1.
      stf32(self + SBO::kSurfaceHeight, static_cast<float>(c.fprec(h - sink_f(guest_data::Float_306E5C))));
    }
  } else {
    double s = sink_f(self + SBO::kSinkSpeed);
    // Closes a fixed share of the gap to the target speed in each step. With a share of 0.5 and a
    // target of 0.01, the speed goes 0, 0.005, 0.0075 and so on.
    s = c.fprec(s + c.fprec(sink_f(guest_data::Float_2F61A0) * c.fprec(sink_f(guest_data::FloatHundredth) - s)));
    stf32(self + SBO::kSinkSpeed, static_cast<float>(s));
    // The speed is narrowed to float first, so the distance moved is exactly the speed just
    // stored.
    double y2 = c.fprec(y - static_cast<double>(static_cast<float>(s)));
    if (!(y2 <= h)) {
      stf32(scene + SceneNode::kPosition + Vec4::kY, static_cast<float>(y2));
      // Y was written behind the setter's back, so the world data must be marked stale by hand.
      st8(scene + SceneNode::kWorldValid, 0);
    } else {
      // The last step leaves the position as it was and skips the finishes, so that the spawn's
      // EAX reaches the caller.
      c.icall_this(site(37), guest_addr::BehaviourObject_SpawnAtPoint, self, 0u);
      return SinkEnd::kReturned;
    }
  }
  // Checked after either phase, but not in the step that ends the sinking, which has already
  // returned.
  if (sink_event(self) == SS::kEventDetach) {
    if ((ld8(scene + SceneObject::kGroupMask) & SS::kGroupBit) != 0) {
      c.icall_this(site(38), guest_addr::GameObject_ClearSceneGroupBits, self, 1u);
    }
    c.icall_this(site(39), guest_addr::GameObject_RemoveAttachment, self);
  }
  return SinkEnd::kFinish2;
}

}  // namespace

// EAX = 2, or the -1 of the spawn at the point in the step in which the sinking ends.
GUEST_FUNCTION(0x5D220, SinkingBehaviourObject_Step) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + BehaviourObject::kParamBlock);
  c.vcall(site(2), self, SS::kSlotBeforeStep);
  SinkEnd end = SinkEnd::kFinish2;
  // The subtraction is unsigned, so states below 9 wrap to huge values and one comparison rejects
  // both sides: 8 becomes 0xFFFFFFFF and 19 becomes 10. Such states run no body and take finish 2.
  uint32_t k = ld32(self + GameObject::kBehaviourState) - SS::kFirstState;
  if (k < SS::kStates) {
    // The table lives in guest memory, so the choice is made on the address found there and not on
    // the state number; state 11 reads the third word.
    uint32_t body = ld32(guest_data::SinkingBehaviourObject_Step_JumpTable + 4 * k);
    // Taken after the class's own step, so an event set or cleared there is seen. Bodies that make
    // calls before testing the event read it again.
    uint32_t event = sink_event(self);
    switch (body) {
      case SS::kBodyHitReturn:
        if (event == SS::kEventHit) {
          // A return state other than 9 or 11 enters nothing, yet finish 1 still runs.
          uint32_t back = ld32(self + BehaviourObject::kReturnState);
          if (back == 9) sink_enter9(c, site(3), self);
          else if (back == 11) sink_enter11(c, site(4), self, 25.0f);
        }
        end = SinkEnd::kFinish1;
        break;
      case SS::kBodyHitReact:
        if (event == SS::kEventHit) {
          // Cleared before the object is asked, so the hit is already used up when the query and
          // the state change run.
          st32(self + GameObject::kEventId, 0);
          if (sink_query_react(c, site(5), self)) {
            c.icall_this(site(6), guest_addr::BehaviourObject_EnterState10, self, 0.0f, 11u);
          } else {
            sink_enter9(c, site(7), self);
          }
        }
        end = SinkEnd::kFinish2;
        break;
      case SS::kBodyTimerA: {
        c.icall_this(site(40), guest_addr::CountdownTimer_Update, self + SBO::kTimerA);
        if (c.al() != 0) {
          c.icall_this(site(41), guest_addr::SinkingBehaviourObject_ReactToDistance, self);
          // Once the distance reaction has acted, a pending hit is neither handled nor cleared in
          // this step, and the finish changes from 1 to 2.
          if (c.al() != 0) {
            end = SinkEnd::kFinish2;
            break;
          }
        }
        if (sink_event(self) == SS::kEventHit) {
          st32(self + GameObject::kEventId, 0);
          if (sink_query_react(c, site(42), self)) {
            sink_enter11(c, site(43), self, 25.0f);
          } else {
            c.icall_this(site(44), guest_addr::BehaviourObject_EnterState10, self, 1.0f, 9u);
          }
        }
        end = SinkEnd::kFinish1;
        break;
      }
      case SS::kBodyHitOrIdle:
        if (event == SS::kEventHit) {
          c.icall_this(site(45), guest_addr::SinkingBehaviourObject_ReactToHit, self);
        } else {
          c.vcall(site(46), self, SS::kSlotIdleStep);
        }
        end = SinkEnd::kFinish1;
        break;
      case SS::kBodyEffect:
        end = sink_body_effect(c, site, self);
        break;
      case SS::kBodyHitIdle:
        if (event == SS::kEventHit) sink_enter11(c, site(47), self, 25.0f);
        end = SinkEnd::kFinish2;
        break;
      case SS::kBodyWalk:
        end = sink_body_walk(c, site, self);
        break;
      case SS::kBodyHitIdleFar:
        if (event == SS::kEventHit) sink_enter11(c, site(48), self, std::bit_cast<float>(RegisteredObject::kFarthestBits));
        end = SinkEnd::kFinish2;
        break;
      case SS::kBodyFallSink:
        end = sink_body_fall(c, site, self);
        break;
      case SS::kBodyFinish:
        end = SinkEnd::kFinish2;
        break;
      default:
        // An entry naming none of the bodies: followed through the runtime's dispatch.
        c.ijump(body);
        // The jump leaves the caller's return address in place, so the target returns straight to
        // the caller; no finish may run here.
        return;
    }
  }
  if (end == SinkEnd::kReturned) {
    c.ret(0);
    return;
  }
  if (end == SinkEnd::kFinish1) {
    c.vcall(site(50), self, SS::kSlotFinishStep, 0.1f);
    c.fpop();
  }
  // Finish 1 falls through into finish 2, so its slot 34 call comes before the linked bit.
  if (end == SinkEnd::kFinish1 || end == SinkEnd::kFinish2) {
    c.icall_this(site(51), guest_addr::GameObject_SetLinkedWordBits, self, SS::kLinkedBit);
  }
  c.vcall(site(52), self, SS::kSlotAfterStep);
  // Set last because the calls above leave their own results in EAX.
  c.g_eax = 2;
  c.ret(0);
}
