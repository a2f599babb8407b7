// The shuttle mover: set-up on the first two points of its list asset, facing and tilted along
// the path, and its four-state step (wait, travel out, wait, travel back).
#include "runtime/core/guest.h"
#include "runtime/core/guest_vec.h"
#include "runtime/core/guest_x87_ops.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/shuttle_mover.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

namespace SM = ShuttleMoverObject;

// Widens a guest float so the arithmetic stays in double until fprec rounds it.
double shuttle_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The length of the travel direction: w, x, y, z squared and summed in that order; 0.0 for a
// sum below zero or unordered.
double shuttle_length(GuestContext& c, uint32_t self) {
  // Both end points carry w = 0, so the w term adds nothing. The order still counts because fprec
  // is applied to every product and partial sum.
  uint32_t d = self + SM::kDirection;
  double sum = c.fprec(c.fprec(shuttle_f(d + Vec4::kW) * shuttle_f(d + Vec4::kW)) +
                       c.fprec(shuttle_f(d + Vec4::kX) * shuttle_f(d + Vec4::kX)));
  sum = c.fprec(sum + c.fprec(shuttle_f(d + Vec4::kY) * shuttle_f(d + Vec4::kY)));
  sum = c.fprec(sum + c.fprec(shuttle_f(d + Vec4::kZ) * shuttle_f(d + Vec4::kZ)));
  // Written as a negated comparison so that a NaN sum also returns 0.0; `sum < 0.0` would let it
  // reach the square root.
  if (!(sum >= 0.0)) return 0.0;
  return c.fprec_sqrt(sum);
}

// Restarts the one timer both waits share: the duration is copied as a raw word from the given
// address, and the present clock becomes the reference for the next update.
void shuttle_wait(uint32_t self, uint32_t seconds_field) {
  st32(self + GameObject::kWord936 + CountdownTimer::kRemaining, ld32(seconds_field));
  st32(self + GameObject::kWord936 + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The coordinates move as raw words, so no bits change. The zero w keeps the direction's w at zero
// after the subtraction.
void shuttle_copy_point(uint32_t dst, uint32_t entry) {
  st32(dst + Vec4::kX, ld32(entry + ShuttleListEntry::kX));
  st32(dst + Vec4::kY, ld32(entry + ShuttleListEntry::kY));
  st32(dst + Vec4::kZ, ld32(entry + ShuttleListEntry::kZ));
  stf32(dst + Vec4::kW, 0.0f);
}

// When the wait has run out: the sound at the object's position, then the next state.
void shuttle_leave(GuestContext& c, uint32_t ret_timer, uint32_t ret_sound, uint32_t self, uint32_t sound,
                   uint32_t next) {
  c.icall_this(ret_timer, guest_addr::CountdownTimer_Update, self + GameObject::kWord936);
  // While the timer still runs the state is left alone, so the next step comes back to the same
  // wait.
  if (c.al() == 0) return;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal pos(c, 16);
    GuestVec4{pos.addr()}.copy_from(GuestVec4{scene + SceneNode::kPosition});
    c.icall_cdecl(ret_sound, guest_addr::Sound_StartAtPoint, ld32(self + sound), pos.addr());
  }
  st32(self + GameObject::kBehaviourState, next);
}

// Eases the speed towards the cruising speed by `ease` and answers it.
double shuttle_ease(GuestContext& c, uint32_t self, uint32_t ease) {
  // Closes a fixed fraction of the remaining gap per step. With an ease of 0.25 and a cruising
  // speed of 0.5, a speed of 0 becomes 0.125 and then 0.21875, so it approaches the target
  // gradually.
  double speed = shuttle_f(self + SM::kSpeed);
  speed = c.fprec(speed + c.fprec(shuttle_f(ease) * c.fprec(shuttle_f(self + SM::kCruise) - speed)));
  stf32(self + SM::kSpeed, static_cast<float>(speed));
  // Answers the value as rounded for storage, so the distance and the movement use the same speed
  // the field holds.
  return static_cast<double>(static_cast<float>(speed));
}

// Moves the scene object by the direction times `scale`. Set-up normally leaves the direction at
// length 1, so `scale` is the distance covered, and a negative one travels back.
void shuttle_translate(GuestContext& c, uint32_t ret, uint32_t self, double scale) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t d = self + SM::kDirection;
  GuestLocal v(c, 16);
  for (uint32_t axis : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    stf32(v + axis, static_cast<float>(c.fprec(scale * shuttle_f(d + axis))));
  }
  c.icall_this(ret, guest_addr::SceneObject_Translate, scene, v.addr());
}

// Arrived at an end: distance and speed set, the wait started, the object put on the point.
void shuttle_arrive(GuestContext& c, uint32_t ret, uint32_t self, uint32_t travelled, uint32_t wait, uint32_t point,
                    uint32_t next) {
  // `travelled` holds float bits, not an integer: the caller passes the stored length word, or 0u
  // for 0.0.
  st32(self + SM::kTravelled, travelled);
  stf32(self + SM::kSpeed, 0.0f);
  shuttle_wait(self, self + wait);
  // Placing the object exactly on the point drops any overshoot. With a length of 10, going from
  // 9.9 at speed 0.3 gives 10.2, but the trip back starts from 10, so errors do not build up over
  // the laps.
  c.icall_this(ret, guest_addr::SceneObject_SetPosition, ld32(self + RegisteredObject::kSceneObject), self + point);
  st32(self + GameObject::kBehaviourState, next);
}

}  // namespace

// Answers 2 when ready and 0xFFFFFFFF when the scene object, model, resource node or list is
// missing. Parameters are copied before the list lookup, so a failure there leaves them already
// written. The direction is kept at full length until both angles and the path length have been
// taken from it.
GUEST_FUNCTION(0x5C820, ShuttleMoverObject_Setup) {
  uint32_t self = c.g_ecx;
  auto fail = [&] {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  if (ld32(self + RegisteredObject::kSceneObject) == 0) return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, SM::kModelVariant, 0u, 0u, 0u, 1u);
  if (c.g_eax == 0) return fail();
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) return fail();
  st32(self + SM::kWaitStart, ld32(node + ShuttleParams::kWaitStart));
  st32(self + SM::kWaitEnd, ld32(node + ShuttleParams::kWaitEnd));
  float cruise = ldf32(node + ShuttleParams::kCruise);
  // A cruising speed of zero would never move the shuttle, so it is replaced by 0.5.
  stf32(self + SM::kCruise, cruise == 0.0f ? 0.5f : cruise);
  st32(self + SM::kSoundFromEnd, ld32(node + ShuttleParams::kSoundFromEnd));
  st32(self + SM::kSoundFromStart, ld32(node + ShuttleParams::kSoundFromStart));
  st32(self + GameObject::kWord952, ld32(node + ShuttleParams::kFlags));
  c.icall_cdecl(site(2), guest_addr::LookupIdOrNone, ld32(node + ShuttleParams::kListId));
  uint32_t list = c.g_eax;
  if (list == 0) return fail();
  c.icall_this(site(3), guest_addr::ListAsset_GetEntry, list, 0u);
  uint32_t e0 = c.g_eax;
  c.icall_this(site(4), guest_addr::ListAsset_GetEntry, list, 1u);
  uint32_t e1 = c.g_eax;
  shuttle_copy_point(self + SM::kStart, e0);
  shuttle_copy_point(self + SM::kEnd, e1);
  for (uint32_t axis : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    stf32(self + SM::kDirection + axis,
          static_cast<float>(c.fprec(shuttle_f(self + SM::kEnd + axis) - shuttle_f(self + SM::kStart + axis))));
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t d = self + SM::kDirection;
  float yaw;
  // This reads the flags word stored above, so that copy has to come first. With the bit set the
  // scene object keeps its present yaw.
  if ((ld32(self + GameObject::kWord952) & SM::kKeepYaw) == 0) {
    // fpatan divides the value pushed first by the one pushed last, so x must go before z. A path
    // along +z gives yaw 0, and one along +x gives half pi.
    c.fpush(shuttle_f(d + Vec4::kX));
    c.fpush(shuttle_f(d + Vec4::kZ));
    x87_op_fpatan(c);
    yaw = static_cast<float>(c.fpop());
  } else {
    yaw = ldf32(scene + SceneNode::kRotation + Vec4::kY);
  }
  double length = shuttle_length(c, self);
  // The sine of the path's slope. Rounding can carry it slightly past 1 or -1, where asin has no
  // result, so the branches below substitute plus or minus half pi.
  double s = c.fprec(shuttle_f(d + Vec4::kY) / length);
  double a;
  if (s > shuttle_f(guest_data::FloatOne)) {
    a = shuttle_f(guest_data::FloatHalfPi);
  } else if (s < shuttle_f(guest_data::FloatMinusOne)) {
    a = shuttle_f(guest_data::FloatMinusHalfPi);
  } else {
    c.fpush(s);
    c.icall_cdecl(site(5), guest_addr::Crt_asin);
    a = c.fpop();
  }
  // Measures the tilt from straight up: a level path has a = 0 and gives half pi, a vertical climb
  // gives 0 and a vertical drop gives pi.
  double pitch = c.fprec_sub(shuttle_f(guest_data::FloatHalfPi), a);
  {
    GuestLocal angles(c, 16);
    stf32(angles + Vec4::kX, static_cast<float>(pitch));
    stf32(angles + Vec4::kY, yaw);
    stf32(angles + Vec4::kZ, 0.0f);
    stf32(angles + Vec4::kW, 1.0f);
    c.icall_this(site(6), guest_addr::SceneObject_SetVector216, scene, angles.addr());
  }
  // Must be measured before the loop below rescales the direction, since this is the travel
  // distance stored in kLength.
  length = shuttle_length(c, self);
  // A direction too short to normalise is left as it is, which avoids scaling by a huge factor.
  // Otherwise (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
  if (length > shuttle_f(guest_data::NormaliseMinLength)) {
    double f = c.fprec(shuttle_f(guest_data::FloatOne) / length);
    for (uint32_t axis : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
      stf32(d + axis, static_cast<float>(c.fprec(shuttle_f(d + axis) * f)));
    }
  }
  stf32(self + SM::kLength, static_cast<float>(length));
  stf32(self + SM::kTravelled, 0.0f);
  stf32(self + SM::kSpeed, 0.0f);
  c.icall_this(site(7), guest_addr::SceneObject_SetPosition, scene, self + SM::kStart);
  c.icall_this(site(8), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  st32(self + GameObject::kBehaviourState, 0);
  // The first wait has its own duration in the node; later waits at the start use kWaitStart.
  shuttle_wait(self, node + ShuttleParams::kFirstWait);
  c.g_eax = 2;
  c.ret(0);
}

// Runs one state per call and answers 2 in the ordinary case. The table entry, not the state
// number, picks the body, and a state of 4 or more does nothing.
GUEST_FUNCTION(0x5CBB0, ShuttleMoverObject_Step) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  if (state < SM::kStates) {
    uint32_t body = ld32(guest_data::ShuttleMoverObject_Step_JumpTable + 4 * state);
    switch (body) {
      case SM::kBodyWaitStart:
        shuttle_leave(c, site(1), site(2), self, SM::kSoundFromStart, 1);
        break;
      case SM::kBodyOut: {
        double speed = shuttle_ease(c, self, guest_data::Float_2F0AA4);
        double dist = c.fprec(shuttle_f(self + SM::kTravelled) + speed);
        stf32(self + SM::kTravelled, static_cast<float>(dist));
        // Compares the distance as rounded for storage. On the arriving step the object is not
        // translated; shuttle_arrive puts it on the end point instead.
        if (!(static_cast<double>(static_cast<float>(dist)) >= shuttle_f(self + SM::kLength))) {
          shuttle_translate(c, site(3), self, speed);
        } else {
          shuttle_arrive(c, site(4), self, ld32(self + SM::kLength), SM::kWaitEnd, SM::kEnd, 2);
        }
        break;
      }
      case SM::kBodyWaitEnd:
        shuttle_leave(c, site(5), site(6), self, SM::kSoundFromEnd, 3);
        break;
      case SM::kBodyBack: {
        double speed = shuttle_ease(c, self, guest_data::Float_2EE920);
        // The way back counts the same distance down from the length to zero, so no second counter
        // is needed.
        double dist = c.fprec(shuttle_f(self + SM::kTravelled) - speed);
        stf32(self + SM::kTravelled, static_cast<float>(dist));
        // From 0.2 at speed 0.3 the distance falls to about -0.1, which counts as arrival;
        // shuttle_arrive then resets it to 0 and the cycle starts again at state 0.
        if (!(static_cast<double>(static_cast<float>(dist)) <= 0.0)) {
          shuttle_translate(c, site(7), self, -speed);
        } else {
          shuttle_arrive(c, site(8), self, 0u, SM::kWaitStart, SM::kStart, 0);
        }
        break;
      }
      default:
        // An entry naming none of the bodies: followed through the runtime's dispatch.
        c.ijump(body);
        return;
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
