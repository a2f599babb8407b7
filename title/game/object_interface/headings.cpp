// Headings: turning an object about its vertical axis towards its target point (an explicit
// point, its home point, or the active character) or towards the active character once it is
// far enough away, gradually or at once, the guarded variants that do not swing round for a
// target close behind, and the pose-slot store.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"

namespace {

// Step 1: with no target set the target point follows the active character.
void headings_refresh_target(uint32_t self) {
  if (ld32(self + GameObject::kTargetPointer) == 0) {
    GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{
        ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition});
  }
}

// The heading is the arc tangent as the x87 leaves it; a routine that calls out before it uses the
// heading again keeps it in a float across the call (heading_kept).
struct HeadingTo {
  double dx, dz;
  double h;
};

// dx = S.x - p.x, dz = S.z - p.z and h = atan2(dx, dz) (FPATAN with dx as the first operand).
HeadingTo headings_to(GuestContext& c, uint32_t scene, uint32_t point) {
  HeadingTo r;
  r.dx = c.fprec(static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kX)) -
                 static_cast<double>(ldf32(point + Vec4::kX)));
  r.dz = c.fprec(static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kZ)) -
                 static_cast<double>(ldf32(point + Vec4::kZ)));
  c.fpush(r.dx);
  c.fpush(r.dz);
  x87_op_fpatan(c);
  r.h = c.fpop();
  return r;
}

// Step 4: the stored yaw w for the heading h, wrapped into the half turn.
float headings_wrap(GuestContext& c, uint32_t ret, double h) {
  double half = static_cast<double>(ldf32(guest_data::FloatPi));
  if (std::fabs(h) < half) return static_cast<float>(h);
  c.fpush(h);
  c.fpush(ldf64(guest_data::DoubleTwoPi));
  c.icall_cdecl(ret, guest_addr::Crt_fmod);
  double r = c.fpop();
  if (std::fabs(r) < half) return static_cast<float>(r);
  double full = static_cast<double>(ldf32(guest_data::FloatTwoPi));
  if (h >= static_cast<double>(ldf32(guest_data::FloatZero))) {
    return static_cast<float>(c.fprec_sub(r, full));
  }
  return static_cast<float>(c.fprec_add(r, full));
}

double heading_kept(const HeadingTo& t) { return static_cast<float>(t.h); }

void headings_store_yaw(uint32_t scene, float yaw) {
  stf32(scene + SceneObjectApi::kYaw, yaw);
  st8(scene + SceneObjectApi::kWorldValid, 0);
}

// Step 3: whether a guarded variant turns. The calls are call sites `ret`.
bool headings_guard_turns(GuestContext& c, uint32_t ret, uint32_t scene, HeadingTo& t,
                          float radius) {
  c.icall_cdecl(ret, guest_addr::AngleDifference, ldf32(scene + SceneObjectApi::kYaw),
                static_cast<float>(t.h));
  t.h = heading_kept(t);
  double d = c.fpop();
  double limit = static_cast<double>(ldf32(guest_data::FloatQuarterPi));
  if (!(std::fabs(d) > limit)) return true;
  double r2 = c.fprec(static_cast<double>(radius) * static_cast<double>(radius));
  double flat = c.fprec(c.fprec_mul(t.dx, t.dx) + c.fprec_mul(t.dz, t.dz));
  return !(r2 > flat);
}

// Steps 1 to 4 of the active-character routines: whether the character is far enough away, and
// the heading from it.
bool headings_character_far(GuestContext& c, uint32_t scene, HeadingTo& t) {
  uint32_t ch = ld32(guest_data::ActiveCharacterSceneObject);
  double d[4];
  for (uint32_t i = 0; i < 4; ++i) {
    d[i] = c.fprec(static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + 4 * i)) -
                   static_cast<double>(ldf32(ch + SceneObjectApi::kPosition + 4 * i)));
  }
  double q = c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[2] * d[2]));
  if (!(q >= static_cast<double>(ldf32(guest_data::FloatZero)))) return false;
  c.fpush(q);
  x87_op_fsqrt(c);
  double len = c.fpop();
  if (!(len > static_cast<double>(ldf32(guest_data::FloatOne)))) return false;
  t.dx = d[0];
  t.dz = d[2];
  c.fpush(d[0]);
  c.fpush(d[2]);
  x87_op_fpatan(c);
  t.h = c.fpop();
  return true;
}

}  // namespace

// ST0 = the heading from the target to the object.
GUEST_FUNCTION(0x7A3D0, GameObject_YawFromTarget) {
  uint32_t self = c.g_ecx;
  headings_refresh_target(self);
  HeadingTo t = headings_to(c, ld32(self + RegisteredObject::kSceneObject),
                            self + GameObject::kTargetPoint);
  c.fpush(t.h);
  c.ret(0);
}

// (rate): the yaw a share of the way towards the target; ST0 = the heading.
GUEST_FUNCTION(0x7A330, GameObject_TurnTowardsTarget) {
  uint32_t self = c.g_ecx;
  float rate = c.arg_f32(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  headings_refresh_target(self);
  HeadingTo t = headings_to(c, scene, self + GameObject::kTargetPoint);
  c.icall_cdecl(site(1), guest_addr::AngleLerp, ldf32(scene + SceneObjectApi::kYaw),
                  static_cast<float>(t.h), rate);
  headings_store_yaw(scene, static_cast<float>(c.fpop()));
  c.fpush(heading_kept(t));
  c.ret(4);
}

// (radius, rate): as GameObject_TurnTowardsTarget unless the target stands behind the object
// within the radius; ST0 = the heading when it turned, else the yaw.
GUEST_FUNCTION(0x79EF0, GameObject_TurnTowardsTargetGuarded) {
  uint32_t self = c.g_ecx;
  float radius = c.arg_f32(0);
  float rate = c.arg_f32(1);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  headings_refresh_target(self);
  HeadingTo t = headings_to(c, scene, self + GameObject::kTargetPoint);
  if (headings_guard_turns(c, site(1), scene, t, radius)) {
    c.icall_cdecl(site(2), guest_addr::AngleLerp, ldf32(scene + SceneObjectApi::kYaw),
                  static_cast<float>(t.h), rate);
    headings_store_yaw(scene, static_cast<float>(c.fpop()));
    c.fpush(t.h);
  } else {
    c.fpush(static_cast<double>(ldf32(scene + SceneObjectApi::kYaw)));
  }
  c.ret(8);
}

// The yaw set to the heading, wrapped into the half turn; ST0 = the heading unwrapped.
GUEST_FUNCTION(0x7A240, GameObject_FaceTarget) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  headings_refresh_target(self);
  HeadingTo t = headings_to(c, scene, self + GameObject::kTargetPoint);
  headings_store_yaw(scene, headings_wrap(c, site(1), t.h));
  c.fpush(t.h);
  c.ret(0);
}

// (radius): as GameObject_FaceTarget unless the target stands behind the object within the
// radius; ST0 = the heading when it turned, else the yaw.
GUEST_FUNCTION(0x7A070, GameObject_FaceTargetGuarded) {
  uint32_t self = c.g_ecx;
  float radius = c.arg_f32(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  headings_refresh_target(self);
  HeadingTo t = headings_to(c, scene, self + GameObject::kTargetPoint);
  if (headings_guard_turns(c, site(1), scene, t, radius)) {
    headings_store_yaw(scene, headings_wrap(c, site(2), t.h));
    c.fpush(t.h);
  } else {
    c.fpush(static_cast<double>(ldf32(scene + SceneObjectApi::kYaw)));
  }
  c.ret(4);
}

// The target becomes the home point.
GUEST_FUNCTION(0x6F830, GameObject_TargetHomePoint) {
  uint32_t self = c.g_ecx;
  st8(self + GameObject::kTargetModeFlags,
      ld8(self + GameObject::kTargetModeFlags) & static_cast<uint8_t>(~GameObjectApi::kTargetFixedPoint));
  GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{self + GameObject::kHomePosition});
  st8(self + GameObject::kTargetModeFlags,
      ld8(self + GameObject::kTargetModeFlags) | GameObjectApi::kTargetHomePoint);
  st32(self + GameObject::kTargetPointer, self + GameObject::kTargetPoint);
  c.ret(0);
}

// (rate): once the active character is farther than the limit, the yaw a share of the way
// towards the heading from it; ST0 = the heading, or the title's zero without a turn.
GUEST_FUNCTION(0x79C30, GameObject_TurnTowardsActiveCharacter) {
  uint32_t self = c.g_ecx;
  float rate = c.arg_f32(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  HeadingTo t{};
  if (headings_character_far(c, scene, t)) {
    c.icall_cdecl(site(1), guest_addr::AngleLerp, ldf32(scene + SceneObjectApi::kYaw),
                  static_cast<float>(t.h), rate);
    headings_store_yaw(scene, static_cast<float>(c.fpop()));
    c.fpush(heading_kept(t));
  } else {
    c.fpush(static_cast<double>(ldf32(guest_data::FloatZero)));
  }
  c.ret(4);
}

// Once the active character is farther than the limit, the yaw set to the heading from it,
// wrapped; ST0 = the heading unwrapped, or the title's zero without a turn.
GUEST_FUNCTION(0x79D60, GameObject_FaceActiveCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  HeadingTo t{};
  if (headings_character_far(c, scene, t)) {
    headings_store_yaw(scene, headings_wrap(c, site(1), t.h));
    c.fpush(t.h);
  } else {
    c.fpush(static_cast<double>(ldf32(guest_data::FloatZero)));
  }
  c.ret(0);
}

// (record, index, position, rotation): slot index takes the rotation, normalised when its length
// is above the limit, and the position.
GUEST_FUNCTION(0x78BA0, PoseTable_SetSlot) {
  uint32_t record = c.arg(0);
  uint32_t index = c.arg(1);
  uint32_t position = c.arg(2);
  uint32_t rotation = c.arg(3);
  if (record != 0) {
    if (rotation != 0) {
      uint32_t r = record + PoseTable::kRotations + PoseTable::kSlotSize * index;
      GuestVec4{r}.copy_from(GuestVec4{rotation});
      double s = 0;
      for (uint32_t i = 0; i < 4; ++i) {
        double v = static_cast<double>(ldf32(r + 4 * i));
        double sq = c.fprec(v * v);
        s = i == 0 ? sq : c.fprec(s + sq);
      }
      if (s >= static_cast<double>(ldf32(guest_data::FloatZero))) {
        c.fpush(s);
        x87_op_fsqrt(c);
        double n = c.fpop();
        if (n > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
          double k = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), n);
          for (uint32_t i = 0; i < 4; ++i) {
            stf32(r + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(r + 4 * i)) * k)));
          }
        }
      }
    }
    if (position != 0) {
      GuestVec4{record + PoseTable::kPositions + PoseTable::kSlotSize * index}.copy_from(
          GuestVec4{position});
    }
  }
  c.ret(16);
}
