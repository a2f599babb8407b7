// The steering object: set-up on a circle round its start or by transfer, the steering step that
// eases its yaw, pitch and roll towards a target and moves it along its heading, its readiness
// test against the active character, the state-timer query and the per-frame update.
#include <atomic>
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "runtime/core/guest_string_ops.h"
#include "runtime/core/guest_vec.h"
#include "runtime/core/guest_x87_ops.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/projectile_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace Steering {
inline constexpr uint32_t kModelType = 0x010000D0;
inline constexpr uint32_t kTransferSpawn = 0x04000200;
inline constexpr uint32_t kDuration = 1224;          // f32 timer duration on the hit event
inline constexpr uint32_t kWord1228 = 1228;          // f32
inline constexpr uint32_t kStartOnCircle = 0x1;      // GameObject +952
inline constexpr uint32_t kEarlyReact = 0x2;         // GameObject +952
inline constexpr uint32_t kEnterByTransfer = 0x4;    // GameObject +952
// Neither refusal bit stops the set-up alone; both together, 0x20080, do.
inline constexpr uint32_t kRefusedA = 1u << 17;
inline constexpr uint32_t kRefusedB = 0x80;
inline constexpr uint32_t kSetupFlags = 0x7000;      // BehaviourObject +1220
inline constexpr uint32_t kEnteredBit = 0x10;
inline constexpr uint32_t kGroupFlags = 0x66;
inline constexpr uint32_t kEventHit = 0x16000004;
inline constexpr uint32_t kEventSpawn = 0x16000023;
inline constexpr uint32_t kCharacterBusy = 0x103;
inline constexpr uint32_t kRequestSize = 72;
inline constexpr uint32_t kEntrySize = 40;
inline constexpr uint32_t kReadyState = 19;
// Counts the states from 4 to 22 that go through the case table: 22 - 4 = 18 is the last index.
inline constexpr uint32_t kIndexedStates = 19;
inline constexpr uint32_t kBodies = 9;
inline constexpr uint32_t kRotationMode = 4;
inline constexpr uint32_t kEaseMask = 5;
// Seventy degrees in radians: 70 * pi / 180 = 1.2217305.
inline constexpr float kMaxRoll = 1.2217305f;
// Placement record words.
inline constexpr uint32_t kRecFlags = 36;
inline constexpr uint32_t kRecRadius = 52;
inline constexpr uint32_t kRecWord1228 = 56;
inline constexpr uint32_t kRecRange = 60;
inline constexpr uint32_t kRecDuration = 64;
inline constexpr uint32_t kRecTransfer = 68;
}  // namespace Steering

namespace ST = Steering;

std::atomic<bool> steering_table_reported{false};

// Widening a float to double is exact, so rounding takes place only where the x87 helpers or a
// float store ask for it.
double st_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }
void st_or(uint32_t addr, uint32_t bits) { st32(addr, ld32(addr) | bits); }

// A zero in the record means that no value was given and picks the fallback; -0.0 compares equal
// to zero and does so too. Negative values are kept: a range of -3 stays -3 instead of becoming
// 20.
void st_default(uint32_t dst, uint32_t src, float fallback) {
  float v = ldf32(src);
  stf32(dst, v == 0.0f ? fallback : v);
}

}  // namespace

// (asset ID): as the asset-path object's transfer, with this class's model.
GUEST_FUNCTION(0x5E580, SteeringObject_Transfer) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::LookupIdOrNone, c.arg(0));
  uint32_t asset = c.g_eax;
  if (asset == 0) {
    // An ID without an asset launches nothing: the object enters state 5 instead. Both exits pop
    // the one argument.
    c.icall_this(site(2), guest_addr::BehaviourObject_EnterState5, self, 1u);
    c.ret(4);
    return;
  }
  {
    GuestLocal req(c, ST::kRequestSize);
    uint32_t p = guest_self_relative(asset + AssetRecord::kPoints);
    guest_fill32(req.addr(), 0, ST::kRequestSize / 4);
    // The first entry becomes the start and the second, 40 bytes on, the target. They are copied
    // as raw words, so no float conversion touches the bits; the asset needs two entries.
    for (uint32_t axis : {Vec4::kX, Vec4::kY, Vec4::kZ}) {
      st32(req + LaunchRecord::kStart + axis, ld32(p + axis));
      st32(req + LaunchRecord::kTarget + axis, ld32(p + ST::kEntrySize + axis));
    }
    stf32(req + LaunchRecord::kSpeed, 0.15f);
    stf32(req + LaunchRecord::kGravity, -0.03f);
    st32(req + LaunchRecord::kLauncherId, ld32(self + RegisteredObject::kSerialId));
    st32(req + LaunchRecord::kModelType, ST::kModelType);
    st32(req + LaunchRecord::kModelVariant, ST::kTransferSpawn);
    c.icall_cdecl(site(3), guest_addr::ProjectileObject_Launch, req.addr());
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{req + LaunchRecord::kTarget});
    // Writing the position directly leaves the cached world transform stale, so its valid byte is
    // dropped.
    st8(scene + SceneNode::kWorldValid, 0);
  }
  // Body d of SteeringObject_Update enters state 5 once this bit is set, so an old one must not
  // survive into the new transfer.
  st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) & ~ST::kEnteredBit);
  st32(self + GameObject::kBehaviourState, 4);
  c.ret(4);
}

// Answers 2 in EAX on success and -1 when the scene object, the model or the placement record is
// absent or the flags refuse the object. The merged flag word is already stored when the refusal
// test runs; the tuning values are not.
GUEST_FUNCTION(0x5F830, SteeringObject_Setup) {
  uint32_t self = c.g_ecx;
  auto fail = [&] {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self, PointWandererModels::kVariantId,
               ST::kModelType, 0u, 1u);
  if (c.g_eax == 0) return fail();
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (rec == 0) return fail();
  // The OR only adds bits: flags already in the object still help to choose the entry below.
  uint32_t flags = ld32(self + GameObject::kWord952) | ld32(rec + ST::kRecFlags);
  st32(self + GameObject::kWord952, flags);
  if ((flags & ST::kRefusedA) != 0 && (flags & ST::kRefusedB) != 0) return fail();
  st_default(self + BehaviourTargetDistance::kOffset, rec + ST::kRecRadius, 20.0f);
  st_default(self + ST::kWord1228, rec + ST::kRecWord1228, 10.0f);
  st_default(self + BehaviourObject::kFarRadius, rec + ST::kRecRange, 20.0f);
  st_default(self + ST::kDuration, rec + ST::kRecDuration, 5.0f);
  uint32_t id = ld32(rec + ST::kRecTransfer);
  c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, ST::kGroupFlags);
  // The saved transform supplies the home position that the circle placement reads, so it has to
  // be taken first.
  c.icall_this(site(4), guest_addr::Object_SaveModelTransform, self);
  stf32(self + GameObject::kWord936 + CountdownTimer::kRemaining, 0.0f);
  st_or(self + BehaviourObject::kFlags, ST::kSetupFlags);
  // Tested first, and this branch returns, so an object with both 0x1 and 0x4 starts on the circle
  // and makes no transfer.
  if ((ld32(self + GameObject::kWord952) & ST::kStartOnCircle) != 0) {
    scene = ld32(self + RegisteredObject::kSceneObject);
    double a = c.fprec(st_f(scene + SceneNode::kRotation + Vec4::kY) - st_f(guest_data::FloatPi));
    stf32(self + GameObject::kHomeRotation + Vec4::kY, static_cast<float>(a));
    // Sine and cosine below use the angle as rounded for storage, so the placement agrees with the
    // kept home rotation.
    a = static_cast<double>(static_cast<float>(a));
    double r = st_f(self + BehaviourTargetDistance::kOffset);
    uint32_t home = self + GameObject::kHomePosition;
    {
      GuestLocal pos(c, 16);
      guest_fill32(pos.addr(), 0, 4);
      // The start is home minus r * (sin a, cos a) at home's height: home (10, 2, 20), r = 20 and
      // a = 0 give (10, 2, 0). The product keeps the x87 precision in force until the difference
      // is rounded to float.
      stf32(pos + Vec4::kX,
            static_cast<float>(c.fprec(st_f(home + Vec4::kX) - c.fprec_mul(r, x87_fsin(a)))));
      st32(pos + Vec4::kY, ld32(home + Vec4::kY));
      stf32(pos + Vec4::kZ,
            static_cast<float>(c.fprec(st_f(home + Vec4::kZ) - c.fprec_mul(r, x87_fcos(a)))));
      c.icall_this(site(5), guest_addr::SceneObject_SetPosition, scene, pos.addr());
    }
    c.icall_this(site(6), guest_addr::PickOrbitTargetPoint, self);
    c.icall_this(site(7), guest_addr::BehaviourObject_EnterState18, self);
    c.icall_this(site(8), guest_addr::GameObject_ShrinkScale, self);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  c.icall_this(site(9), guest_addr::GameObject_ShrinkModelToPoint, self);
  if ((ld32(self + GameObject::kWord952) & ST::kEnterByTransfer) != 0) {
    c.call_this(site(10), SteeringObject_Transfer, self, id);
  } else {
    c.icall_this(site(11), guest_addr::BehaviourObject_EnterState5, self, 1u);
  }
  c.icall_this(site(12), guest_addr::GameObject_SetFullScaleMode, self);
  c.g_eax = 2;
  c.ret(0);
}

// (target x4, divisors x4 by value): pops 32.
GUEST_FUNCTION(0x5E690, SteeringObject_SteerTo) {
  // Turns first and moves second: yaw and pitch ease towards the target, roll follows from how far
  // the yaw turned, and then the position advances along the new rotation. An object that faces
  // away therefore comes round in a curve.
  uint32_t self = c.g_ecx;
  uint32_t t = c.arg_addr(0);
  uint32_t dv = c.arg_addr(4);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneNode::kPosition;
  {
    GuestLocal r(c, 16);
    GuestVec4{r.addr()}.copy_from(GuestVec4{scene + SceneNode::kRotation});
    double dx = c.fprec(st_f(pos + Vec4::kX) - st_f(t + Vec4::kX));
    double dy = c.fprec(st_f(pos + Vec4::kY) - st_f(t + Vec4::kY));
    double dz = c.fprec(st_f(pos + Vec4::kZ) - st_f(t + Vec4::kZ));
    // FPATAN takes atan2 of the value pushed first over the second, here atan2(dx, dz). As the
    // differences are position minus target, this yaw points the local +z away from the target,
    // which suits the movement along -z below.
    c.fpush(dx);
    c.fpush(dz);
    x87_op_fpatan(c);
    float h = static_cast<float>(c.fpop());
    double sum = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
    double l = sum < 0.0 ? 0.0 : c.fprec_sqrt(sum);
    float yaw_before = ldf32(r + Vec4::kY);
    c.icall_cdecl(site(1), guest_addr::EaseAngleTowards, r + Vec4::kY, h, ldf32(dv + Vec4::kY));
    c.fpush(dy);
    c.fpush(l);
    x87_op_fpatan(c);
    // The pitch is negative when the object is above the target: dy = 10 over a level length of 10
    // gives -pi/4.
    float p = static_cast<float>(-c.fpop());
    c.icall_cdecl(site(2), guest_addr::EaseAngleTowards, r + Vec4::kX, p, ldf32(dv + Vec4::kX));
    // Wrapping the change keeps a step across the seam at pi small instead of almost a full turn.
    c.icall_cdecl(site(3), guest_addr::WrapAngle,
                  static_cast<float>(c.fprec(st_f(r + Vec4::kY) - static_cast<double>(yaw_before))));
    // The roll grows with the turn: with a factor of 50, a yaw step of 0.01 radians asks for a
    // roll of 0.5. Past either limit read from guest data the roll becomes plus or minus kMaxRoll.
    double w = c.fprec_mul(c.fpop(), st_f(guest_data::FloatFifty));
    float roll = static_cast<float>(w);
    if (w > st_f(guest_data::Float_306E74)) {
      roll = ST::kMaxRoll;
    } else if (w < st_f(guest_data::Float_306E70)) {
      roll = -ST::kMaxRoll;
    }
    c.icall_cdecl(site(4), guest_addr::EaseAngleTowards, r + Vec4::kZ, roll, ldf32(dv + Vec4::kZ));
    GuestVec4{scene + SceneNode::kRotation}.copy_from(GuestVec4{r.addr()});
    st8(scene + SceneNode::kWorldValid, 0);
    GuestLocal o(c, 16);
    GuestLocal m(c, Matrix4::kSize);
    GuestLocal v(c, 16);
    GuestLocal out(c, 16);
    c.icall_this(site(5), guest_addr::GameObject_ApplyModelOffset, self, o.addr(), 0u);
    // The speed varies with the eased pitch, not the wanted one; its sign picks the factor a, and
    // level flight has a gain of 0.
    double q = st_f(r + Vec4::kX);
    double a = 1.0;  // also for an unordered q
    if (q < 0.0) {
      a = st_f(guest_data::Float_2EE920);
    } else if (q > 0.0) {
      a = st_f(guest_data::Float_306E6C);
    }
    double cl = q;
    if (q > st_f(guest_data::FloatSixthPi)) {
      cl = st_f(guest_data::FloatSixthPi);
    } else if (q < st_f(guest_data::Float_306E64)) {
      cl = st_f(guest_data::Float_306E64);
    }
    // With a base factor of 1, a = 2, a pitch of 0.25 and an offset z of -2, the gain is 0.5 and
    // the speed 2 * 1.5 = 3.
    double gain = c.fprec(c.fprec(st_f(guest_data::Float_306E60) * std::fabs(cl)) * a);
    double speed = c.fprec(std::fabs(st_f(o + Vec4::kZ)) * c.fprec(st_f(guest_data::FloatOne) + gain));
    c.icall_this(site(6), guest_addr::BuildRotationMatrix, m.addr(), r.addr(), ST::kRotationMode);
    guest_fill32(v.addr(), 0, 4);
    stf32(v + Vec4::kZ, static_cast<float>(-speed));
    c.icall_std(site(7), guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), m.addr());
    // w takes part too: v.w is 0, so a plain rotation adds 0 and the position's w stays as it was.
    for (uint32_t axis : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
      stf32(pos + axis, static_cast<float>(c.fprec(st_f(pos + axis) + st_f(out + axis))));
    }
    st8(scene + SceneNode::kWorldValid, 0);
  }
  // Measured again after the move and without height. With the limit at 4 the object must be less
  // than 2 units away: from z = 3 a step of 2 leaves 1, and a new target is picked.
  double ex = c.fprec(st_f(pos + Vec4::kX) - st_f(t + Vec4::kX));
  double ez = c.fprec(st_f(pos + Vec4::kZ) - st_f(t + Vec4::kZ));
  if (c.fprec(c.fprec(ex * ex) + c.fprec(ez * ez)) < st_f(guest_data::FloatFour)) {
    c.icall_this(site(8), guest_addr::PickOrbitTargetPoint, self);
  }
  c.ret(32);
}

// EAX = 1 when the timer has run out, the character is within range and not ahead of the object's
// front quarter, and carries none of the flags 0x103.
GUEST_FUNCTION(0x5EA40, SteeringObject_IsReady) {
  // The tests run in order and stop at the first failure, so the timer is not updated here while
  // the character carries a busy flag.
  uint32_t self = c.g_ecx;
  auto answer = [&](uint32_t v) {
    c.g_eax = v;
    c.ret(0);
  };
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, ch, ST::kCharacterBusy);
    if (c.g_eax != 0) return answer(0);
  }
  c.icall_this(site(2), guest_addr::CountdownTimer_Update, self + GameObject::kWord936);
  if (c.al() == 0) return answer(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneNode::kPosition;
  c.icall_cdecl(site(3), guest_addr::FlatDistanceFromActiveCharacter, pos);
  // Written as a negated less-than, so an unordered distance is refused like one equal to the
  // range.
  if (!(c.fpop() < st_f(self + BehaviourObject::kFarRadius))) return answer(0);
  uint32_t cp = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
  c.fpush(c.fprec(st_f(pos + Vec4::kX) - st_f(cp + Vec4::kX)));
  c.fpush(c.fprec(st_f(pos + Vec4::kZ) - st_f(cp + Vec4::kZ)));
  x87_op_fpatan(c);
  // Adding pi and taking off the yaw makes 0 mean directly opposite to the direction of travel.
  // With the object at the origin and yaw 0, a character at z = -5 gives pi and a ready answer;
  // one at z = 5 wraps to 0 and is refused.
  double b = c.fprec_add(c.fpop(), st_f(guest_data::FloatPi));
  b = c.fprec(b - st_f(scene + SceneNode::kRotation + Vec4::kY));
  c.icall_cdecl(site(4), guest_addr::WrapAngle, static_cast<float>(b));
  double w = c.fpop();
  answer(std::fabs(w) > st_f(guest_data::FloatQuarterPi) ? 1u : 0u);
}

// (unused): AL = the state timer's run-out answer outside state 16 and the states from 18 up.
GUEST_FUNCTION(0x5D8D0, SteeringObject_IsStateTimerDone) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  // States 0 to 15 and 17 ask the timer; for the others it is left alone and AL is 0.
  if (state != 16 && state < 18) {
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + GameObject::kWord936);
  } else {
    c.set_al(0);
  }
  c.ret(4);
}

// EAX = 2, or the spawn's answer on the closing hit. The state picks one of nine bodies (a to i,
// in the routine in that order) through the title's two-level table.
GUEST_FUNCTION(0x5EAE0, SteeringObject_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + BehaviourObject::kParamBlock);
  c.vcall(site(2), self, 43);
  // The subtraction is unsigned, so state 3 wraps to 0xFFFFFFFF and fails the range test just as
  // state 23 does with 19.
  uint32_t s = ld32(self + GameObject::kBehaviourState) - 4;
  bool slot34 = false;
  if (s < ST::kIndexedStates) {
    uint32_t index = ld8(guest_data::SteeringObject_Update_CaseIndex + s);
    int32_t body = routine_case_or_none(guest_data::SteeringObject_Update_JumpTable, ST::kBodies,
                                        guest_addr::SteeringObject_Update, guest_data::SteeringObject_Update_JumpTable,
                                        index, ST::kBodies, "SteeringObject_Update", steering_table_reported);
    // Read after the two calls above, so it includes any change they make; bodies b and c read it
    // again after their own calls.
    uint32_t event = ld32(self + GameObject::kEventId);
    switch (body) {
      case 0: {  // a
        GuestVec4 t{self + GameObject::kTargetPoint};
        c.call_this(site(3), SteeringObject_SteerTo, self, t.get(0), t.get(1), t.get(2), t.get(3), 20.0f, 20.0f, 20.0f,
                    0.0f);
        c.call_this(site(4), SteeringObject_IsReady, self);
        if (c.g_eax != 0) st32(self + GameObject::kBehaviourState, ST::kReadyState);
        c.g_eax = 2;
        c.ret(0);
        return;
      }
      case 1: {  // b
        GuestVec4 t{ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition};
        float ty = static_cast<float>(c.fprec(static_cast<double>(t.get(1)) + st_f(guest_data::FloatThree)));
        c.call_this(site(5), SteeringObject_SteerTo, self, t.get(0), ty, t.get(2), t.get(3), 10.0f, 10.0f, 10.0f, 0.0f);
        if (ld32(self + GameObject::kEventId) == ST::kEventHit) {
          c.icall_this(site(6), guest_addr::BehaviourObject_EnterState20, self, 0.0f);
        }
        c.g_eax = 2;
        c.ret(0);
        return;
      }
      case 2:  // c
        c.icall_this(site(7), guest_addr::GameObject_EaseRotationToZero, self, ST::kEaseMask, 10.0f);
        if (ld32(self + GameObject::kEventId) == ST::kEventHit) {
          // The state parameter decides what follows the hit: exactly 0 leads to state 12,
          // anything else to state 18.
          if (ldf32(self + BehaviourObject::kStateParam) == 0.0f) {
            c.icall_this(site(8), guest_addr::BehaviourObject_EnterState12, self, 0.0f);
          } else {
            c.icall_this(site(9), guest_addr::BehaviourObject_EnterState18, self);
          }
        }
        c.g_eax = 2;
        c.ret(0);
        return;
      case 3:  // d
        if ((ld32(self + BehaviourObject::kFlags) & ST::kEnteredBit) != 0) {
          c.icall_this(site(10), guest_addr::BehaviourObject_EnterState5, self, 1u);
        }
        break;
      case 4:  // e
        c.icall_this(site(11), guest_addr::GameObject_RestoreModelScale, self, 10.0f, 1u);
        if (c.al() != 0) c.icall_this(site(12), guest_addr::BehaviourObject_EnterState22, self);
        break;
      case 5:  // f
        // Flag and event are tested first, as SteeringObject_IsReady also updates the timer.
        if ((ld32(self + GameObject::kWord952) & ST::kEarlyReact) != 0 && event == ST::kEventHit) {
          c.call_this(site(13), SteeringObject_IsReady, self);
          if (c.g_eax != 0) c.icall_this(site(14), guest_addr::BehaviourObject_EnterState12, self, 0.0f);
        }
        slot34 = true;
        break;
      case 6:  // g
        break;
      case 7:  // h
        if (event == ST::kEventSpawn) {
          // The event is used up before firing, so the same one does not fire again on the next
          // update.
          st32(self + GameObject::kEventId, 0);
          c.icall_this(site(15), guest_addr::FireAimedEntityAtCharacter, self);
        } else if (event == ST::kEventHit) {
          // Restarts the wait: the duration is copied as raw float bits, and the clock reading
          // marks now as its start.
          st32(self + GameObject::kWord936 + CountdownTimer::kRemaining, ld32(self + ST::kDuration));
          st32(self + GameObject::kWord936 + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
          if ((ld32(self + GameObject::kWord952) & ST::kStartOnCircle) != 0) {
            c.icall_this(site(16), guest_addr::BehaviourObject_EnterState22, self);
          } else {
            c.icall_this(site(17), guest_addr::SetTargetBehindHome, self);
            c.icall_this(site(18), guest_addr::BehaviourObject_EnterState20, self, 1.0f);
          }
        } else {
          c.icall_this(site(19), guest_addr::GameObject_EaseRotationToZero, self, ST::kEaseMask, 10.0f);
        }
        slot34 = true;
        break;
      case 8:  // i
        if (event == ST::kEventHit) {
          c.icall_this(site(20), guest_addr::BehaviourObject_SpawnAtPoint, self, 1u);
          // Leaves before the shared ending, which would overwrite the spawn's answer in EAX with
          // 2.
          c.ret(0);
          return;
        }
        break;
      default:
        break;
    }
  }
  if (slot34) {
    c.vcall(site(21), self, 34, 0.1f);
    // The virtual call leaves a float on the x87 stack that is not used here; without the pop it
    // would stay there after the update.
    c.fpop();
  }
  c.g_eax = 2;
  c.ret(0);
}
