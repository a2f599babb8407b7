// The path mover: creator, speed profile along the path, the follow step that turns the object
// with the distance covered and reverses it at the ends, and its pushes of the active character.
// The creator runs inside the compiler's exception frame in the title; no document gives its
// handler, so the frame stays out.
#include "title/game/objects_2/path_mover.h"

#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/path_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_character_g.h"

namespace {

// sqrt(q), or the title's zero for q below it.
double path_mover_root(GuestContext& c, double q) {
  double zero = ldf32(guest_data::FloatZero);
  if (q < zero) return zero;
  return c.fprec_sqrt(q);
}

uint32_t path_mover_bits(float f) { return std::bit_cast<uint32_t>(f); }

}  // namespace

GUEST_FUNCTION(0x43150, PathMoverObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PathMoverObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::HandleTimedObject_Construct, block);
    st32(block, guest_data::PathMoverObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x431C0, PathMoverObject_Create_Entry431C0, PathMoverObject_Create);

GUEST_FUNCTION(0x431D0, PathMoverObject_UpdateSpeed) {
  uint32_t self = c.g_ecx;
  uint32_t follower = ld32(self + PathMoverObject::kFollower);
  double d = ldf32(follower + PathFollowerState::kDistance);
  double ramp = ldf32(self + PathMoverObject::kRamp);
  double accel = ldf32(self + PathMoverObject::kAcceleration);
  double floor_speed = ldf32(guest_data::FloatTenThousandth);
  bool backwards = (ld32(self + PathMoverObject::kState) & PathMoverObject::kBackwards) != 0;
  double speed = ldf32(self + PathMoverObject::kTopSpeed);
  auto ramp_speed = [&](double along) {
    double q = c.fprec(c.fprec_add(along, along) / accel);
    return c.fprec(accel * path_mover_root(c, q));
  };
  if (d < ramp) {
    speed = ramp_speed(d);
    if (!backwards && speed < floor_speed) speed = c.fprec(floor_speed + speed);
  } else {
    double e = c.fprec(static_cast<double>(ldf32(self + PathMoverObject::kLength)) - d);
    if (e < ramp) {
      speed = ramp_speed(e);
      if (backwards && speed < floor_speed) speed = c.fprec(floor_speed + speed);
    }
  }
  float stored = static_cast<float>(speed);
  stf32(self + PathMoverObject::kSpeed, stored);
  double turn = ldf32(guest_data::FloatTwoPi);
  double spin = c.fprec(turn * c.fprec(stored / c.fprec(turn * ldf32(self + PathMoverObject::kRadius))));
  stf32(self + PathMoverObject::kSpin, static_cast<float>(spin));
  c.ret(0);
}

// Continues in TimedObject_MoveAndCarry, whose result it returns.
GUEST_FUNCTION(0x432F0, PathMoverObject_FollowPath) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  uint32_t follower = ld32(self + PathMoverObject::kFollower);
  c.icall_this(site(4), guest_addr::PathFollower_Advance, follower, ldf32(self + PathMoverObject::kSpeed), 1u);
  c.icall_this(site(5), guest_addr::PathFollower_AtEnd, follower);
  if (c.al() == 0) {
    GuestVec4{self + PathMoverObject::kBasePosition}.copy_from(GuestVec4{follower + PathFollowerState::kPoint});
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    double angle = ldf32(scene + SceneObjectApi::kRotation);
    double spin = ldf32(self + PathMoverObject::kSpin);
    bool backwards = (ld32(self + PathMoverObject::kState) & PathMoverObject::kBackwards) != 0;
    float turned = static_cast<float>(backwards ? c.fprec(angle - spin) : c.fprec(spin + angle));
    c.icall_cdecl(site(6), guest_addr::WrapAngle, turned);
    stf32(scene + SceneObjectApi::kRotation, static_cast<float>(c.fpop()));
    st8(scene + SceneObjectApi::kWorldValid, 0);
  } else {
    st32(self + PathMoverObject::kState, ld32(self + PathMoverObject::kState) ^ PathMoverObject::kBackwards);
    st16(follower + PathFollowerState::kFlags, ld16(follower + PathFollowerState::kFlags) ^ PathFollowerState::kBackwardsFlag);
    st8(follower + PathFollowerState::kState, static_cast<uint8_t>(0u - ld8(follower + PathFollowerState::kState)));
  }
  c.g_ecx = self;
  c.ijump(guest_addr::TimedObject_MoveAndCarry);
}

// (contact record), pops 4; EAX = 1 (the plain push, or no character) or 2.
GUEST_FUNCTION(0x43430, PathMoverObject_PushCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  if ((ld8(self + PathMoverObject::kOptions) & PathMoverObject::kPushKindPlain) != 0) {
    if (character == 0) {
      c.g_eax = 1;
      return c.ret(4);
    }
    c.vcall(site(1), self, PathMoverObject::kSlotPushValue);
    uint32_t r = c.g_eax;
    GuestVec4 g{guest_data::DefaultOrientation};
    c.vcall(site(2), character, PathMoverContact::kSlotCharacterPush, PathMoverObject::kPushCode, 1u, 1u,
            ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW),
            ld32(g.at(0)), ld32(g.at(1)), ld32(g.at(2)), ld32(g.at(3)), 0u, r, 0u);
    c.g_eax = 1;
    return c.ret(4);
  }
  uint32_t cpos = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
  // d = the character's position - this object's goes into the arc tangent unstored.
  c.fpush(c.fprec(static_cast<double>(ldf32(cpos + Vec4::kX)) - ldf32(pos + Vec4::kX)));
  c.fpush(c.fprec(static_cast<double>(ldf32(cpos + Vec4::kZ)) - ldf32(pos + Vec4::kZ)));
  x87_op_fpatan(c);
  double theta = c.fprec_add(c.fpop(), ldf32(guest_data::FloatPi));
  double one = ldf32(guest_data::FloatOne);
  double kb = ldf32(guest_data::FloatThree);
  c.fpush(theta);
  x87_op_fsin(c);
  double sin_t = c.fpop();
  c.fpush(theta);
  x87_op_fcos(c);
  double cos_t = c.fpop();
  float a = static_cast<float>(c.fprec(one - c.fprec_mul(kb, sin_t)));
  float b = static_cast<float>(c.fprec(one - c.fprec_mul(kb, cos_t)));
  c.vcall(site(3), self, PathMoverObject::kSlotPushValue);
  uint32_t r = c.g_eax;
  c.vcall(site(4), character, PathMoverContact::kSlotCharacterPush, PathMoverObject::kPushCode, 0u, 1u,
          ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW),
          path_mover_bits(a), 0u, path_mover_bits(b), 0u, PathMoverObject::kTenBits, r, 0u);
  st32(record + PathMoverContact::kRecordFlags, ld32(record + PathMoverContact::kRecordFlags) | PathMoverContact::kRecordPushed);
  c.g_eax = 2;
  c.ret(4);
}

// (unused word), pops 4; AL = the active character is not in behaviour state 67. Without an
// active character (the title reads through the null word) the answer is true.
GUEST_FUNCTION(0x43410, PathMoverObject_CharacterNotInState67) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  bool not_in = character == 0 ||
                ld32(character + PathMoverContact::kCharacterState) != PathMoverContact::kStateExcluded;
  c.set_al(not_in ? 1 : 0);
  c.ret(4);
}

// (other object, unused word), pops 8.
GUEST_FUNCTION(0x43620, PathMoverObject_PushKind6Character) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  c.icall_this(site(1), guest_addr::Object_AddRider, self, other, 0u);
  if (other == ld32(guest_data::ActiveCharacter) && other != 0 &&
      ld32(other + PathMoverContact::kCharacterKind) == PathMoverContact::kKindPushed) {
    uint32_t opos = ld32(other + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
    uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
    float d[4];
    for (uint32_t i = 0; i < 4; ++i) {
      d[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(opos + 4 * i)) - ldf32(pos + 4 * i)));
    }
    float n[4] = {d[0], std::bit_cast<float>(PathMoverContact::kUpBits), d[2], d[3]};
    double t = c.fprec(c.fprec(static_cast<double>(d[2]) * d[2]) + c.fprec(static_cast<double>(d[3]) * d[3]));
    t = c.fprec(c.fprec(static_cast<double>(d[0]) * d[0]) + t);
    double s = c.fprec(static_cast<double>(ldf32(guest_data::Float_2FABC4)) + t);
    if (!(s < static_cast<double>(ldf32(guest_data::FloatZero)))) {
      double len = c.fprec_sqrt(s);
      if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
        double inv = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
        n[0] = static_cast<float>(c.fprec(d[0] * inv));
        n[1] = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F61A0)) * inv));
        n[2] = static_cast<float>(c.fprec(d[2] * inv));
        n[3] = static_cast<float>(c.fprec(d[3] * inv));
      }
    }
    double ke = ldf32(guest_data::Float_2FABC0);
    GuestLocal v(c, 16);
    GuestVec4 vv{v.addr()};
    for (int i = 0; i < 4; ++i) vv.set(i, static_cast<float>(c.fprec(ke * n[i])));
    uint32_t motion = ld32(other + PathMoverContact::kCharacterMotion);
    GuestVec4{motion + PathMoverContact::kMotionVelocity}.copy_from(vv);
    c.vcall(site(2), motion, PathMoverContact::kSlotMotionApply, v.addr(), 1.0f);
    v.release();
    st32(other + PathMoverContact::kCharacterTimer + CountdownTimer::kRemaining, PathMoverContact::kTimerBits);
    st32(other + PathMoverContact::kCharacterTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.ret(8);
}

// EAX = 2. The title links its exception frame around the follower's construction; no document
// gives its handler, so the frame stays out.
GUEST_FUNCTION(0x447F0, PathMoverObject_SetUp) {
  uint32_t self = c.g_ecx;
  st32(self + PathMoverObject::kState, 0);
  st32(self + PathMoverObject::kPathId, 0);
  st32(self + PathMoverObject::kFollower, 0);
  st32(self + PathMoverObject::kSpeed, PathMoverObject::kDefaultSpeedBits);
  st32(self + PathMoverObject::kAcceleration, PathMoverObject::kDefaultAccelBits);
  st32(self + PathMoverObject::kRadius, PathMoverObject::kDefaultRadiusBits);
  st32(self + PathMoverObject::kOptions, 0);
  st32(self + PathMoverObject::kSpin, PathMoverObject::kDefaultSpinBits);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && record != 0) {
    st32(self + PathMoverObject::kOptions, ld32(record + PathMoverRecord::kFlags));
    st32(self + PathMoverObject::kPathId, ld32(record + PathMoverRecord::kPathId));
    double k0 = ldf32(guest_data::Float_2FABC8);
    auto limited = [&](uint32_t field, uint32_t from, uint32_t fallback) {
      st32(self + field, static_cast<double>(ldf32(record + from)) < k0 ? fallback : ld32(record + from));
    };
    limited(PathMoverObject::kAcceleration, PathMoverRecord::kAcceleration, PathMoverObject::kDefaultAccelBits);
    limited(PathMoverObject::kSpeed, PathMoverRecord::kSpeed, PathMoverObject::kDefaultSpeedBits);
    limited(PathMoverObject::kRadius, PathMoverRecord::kRadius, PathMoverObject::kDefaultRadiusBits);
    double k1 = ldf32(guest_data::Float_2F0A98);
    double k2 = ldf32(guest_data::FloatTwoPi);
    stf32(self + PathMoverObject::kAcceleration,
          static_cast<float>(-c.fprec(static_cast<double>(ldf32(self + PathMoverObject::kAcceleration)) * k1)));
    double v = c.fprec(static_cast<double>(ldf32(self + PathMoverObject::kSpeed)) * k1);
    stf32(self + PathMoverObject::kSpeed, static_cast<float>(v));
    stf32(self + PathMoverObject::kSpin,
          static_cast<float>(c.fprec(k2 * c.fprec(v / c.fprec(static_cast<double>(ldf32(self + PathMoverObject::kRadius)) * k2)))));
    uint32_t id = ld32(self + PathMoverObject::kPathId);
    if ((id & PathMoverObject::kPathClassMask) == PathMoverObject::kPathClass &&
        (id & PathMoverObject::kPathNumberMask) != 0) {
      c.icall_cdecl(site(1), guest_addr::MemAlloc, PathMoverFollower::kSize, 0u);
      uint32_t follower = c.g_eax;
      if (follower != 0) c.icall_this(site(2), guest_addr::PathFollower_Construct, follower);
      st32(self + PathMoverObject::kFollower, follower);
      if (follower != 0) {
        c.icall_this(site(3), guest_addr::PathFollower_Init, follower, id, 0u, 1u);
        if (c.al() == 0) {
          st32(self + PathMoverObject::kOptions, ld32(self + PathMoverObject::kOptions) | PathMoverObject::kInitFailed);
          c.vcall(site(4), follower, PathMoverFollower::kSlotDelete, 1u);
          st32(self + PathMoverObject::kFollower, 0);
        } else {
          GuestLocal v4(c, 16);
          c.icall_this(site(5), guest_addr::PathFollower_GetEntry, follower, 0u);
          uint32_t entry = c.g_eax;
          st32(v4 + Vec4::kX, ld32(entry + PathMoverFollower::kEntryX));
          st32(v4 + Vec4::kY, ld32(entry + PathMoverFollower::kEntryY));
          st32(v4 + Vec4::kZ, ld32(entry + PathMoverFollower::kEntryZ));
          st32(v4 + Vec4::kW, 0);
          c.icall_this(site(6), guest_addr::SceneObject_SetPosition, scene, v4.addr());
          uint32_t asset = ld32(ld32(follower + PathMoverFollower::kAssetRef) + PathMoverFollower::kRefAsset);
          uint32_t n = ld32(asset + PathMoverFollower::kAssetCount);
          c.vcall(site(7), follower, PathMoverFollower::kSlotMeasure, n - 1);
          stf32(self + PathMoverObject::kLength, static_cast<float>(c.fpop()));
          st32(follower + PathMoverFollower::kIndex, 0);
          c.icall_this(site(8), guest_addr::PathFollower_GetSegmentVector, follower, v4.addr());
          c.fpush(ldf32(v4 + Vec4::kX));
          c.fpush(ldf32(v4 + Vec4::kZ));
          x87_op_fpatan(c);
          float heading = static_cast<float>(c.fpop());
          uint32_t rot = scene + SceneObjectApi::kRotation;
          st32(v4 + Vec4::kX, ld32(rot + Vec4::kX));
          stf32(v4 + Vec4::kY, heading);
          st32(v4 + Vec4::kZ, ld32(rot + Vec4::kZ));
          st32(v4 + Vec4::kW, ld32(rot + Vec4::kW));
          c.icall_this(site(9), guest_addr::SceneObject_SetVector216, scene, v4.addr());
        }
      }
    }
    c.icall_this(site(10), guest_addr::CreateModelForObject, scene, record);
  }
  st32(self + PathMoverObject::kTopSpeed, ld32(self + PathMoverObject::kSpeed));
  if ((ld32(self + PathMoverObject::kOptions) & PathMoverObject::kFixedSpeed) == 0) {
    st32(self + PathMoverObject::kSpeed, 0);
    float a = std::fabs(ldf32(self + PathMoverObject::kAcceleration));
    stf32(self + PathMoverObject::kAcceleration, a);
    double q = c.fprec(static_cast<double>(ldf32(self + PathMoverObject::kTopSpeed)) / a);
    stf32(self + PathMoverObject::kRampTime, static_cast<float>(q));
    stf32(self + PathMoverObject::kRamp, static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) *
                                                                     c.fprec(c.fprec(q * q) * a))));
  }
  // The title sets the group mask on a missing scene object too, writing near guest 0; an object
  // without one is left alone instead.
  if (scene != 0) {
    c.icall_this(site(11), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 Objects2::kGroupMaskShown);
  }
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2: without a follower the object spins in place at its spin rate.
GUEST_FUNCTION(0x44AF0, PathMoverObject_Update) {
  uint32_t self = c.g_ecx;
  if (ld32(self + PathMoverObject::kFollower) == 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    float turned = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + PathMoverObject::kSpin)) +
                                              ldf32(scene + SceneObjectApi::kRotation)));
    c.icall_cdecl(site(1), guest_addr::WrapAngle, turned);
    stf32(scene + SceneObjectApi::kRotation, static_cast<float>(c.fpop()));
    st8(scene + SceneObjectApi::kWorldValid, 0);
  } else {
    if ((ld8(self + PathMoverObject::kOptions) & PathMoverObject::kFixedSpeed) == 0) {
      c.call_this(site(2), PathMoverObject_UpdateSpeed, self);
    }
    c.call_this(site(3), PathMoverObject_FollowPath, self);
  }
  c.g_eax = 2;
  c.ret(0);
}
