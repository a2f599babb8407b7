// The reactive mover's contact test against another object's shapes, and its two touch handlers:
// a hit by the active character knocks it away horizontally, a push moves it and sets its
// direction. Each contact starts or shortens the alarm.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_2/falling_block.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/reactive_mover.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/engine_core.h"

namespace {

namespace RM = ReactiveMoverObject;

// Whether the object's class derives from the descriptor (its virtual slot 0 and the parents).
bool mover_derives(GuestContext& c, uint32_t ret, uint32_t object, uint32_t descriptor) {
  c.vcall(ret, object, 0);
  return class_chain_contains(c.g_eax, descriptor);
}

// Records which kind of object touched the mover and starts the alarm for it.
void mover_classify(GuestContext& c, GuestSite& site, uint32_t self, uint32_t other) {
  if (mover_derives(c, site(6), other, guest_data::ReactiveMoverObject_TypeDescriptor)) {
    st32(self + RM::kContactKind, RM::kContactMover);
    c.icall_this(site(7), guest_addr::ReactiveMover_StartAlarm, self, ld32(guest_data::ZoneTuningMoverContactAlarmTime));
  } else if (mover_derives(c, site(8), other, guest_data::GroupLeaderObject_TypeDescriptor)) {
    st32(self + RM::kContactKind, RM::kContactTarget);
    c.icall_this(site(9), guest_addr::ReactiveMover_StartAlarm, self,
                 ld32(guest_data::ZoneTuningTargetContactAlarmTime));
  }
}

// The end the push shares with all its entries: the alarm, EAX = 2, ESI restored, pops 4.
void mover_push_finish(GuestContext& c, GuestSite& site, uint32_t self) {
  c.icall_this(site(1), guest_addr::ReactiveMover_StartAlarm, self, ld32(guest_data::ZoneTuningPushAlarmTime));
  c.g_eax = 2;
  c.g_esi = c.pop();
  c.ret(4);
}

}  // namespace

// (shape, otherScene), pops 8; AL = whether the shape touched the other object's shape, or any
// of its volumes when that object answers to the step test.
GUEST_FUNCTION(0x50640, ReactiveMover_TestContacts) {
  uint32_t self = c.g_ecx;
  uint32_t shape = c.arg(0);
  uint32_t other_scene = c.arg(1);
  uint8_t hit = 0;
  {
    GuestLocal s(c, AttachPointRecord::kSize);
    GuestLocal result(c, RM::kContactHitSize);
    c.icall_cdecl(site(1), guest_addr::InvokeLinked324Slot75, s.addr(), other_scene);
    uint32_t other = c.g_eax != 0 ? ld32(other_scene + SceneObject::kLinkA) : 0;
    if (other != 0 && mover_derives(c, site(2), other, guest_data::GameObject_TypeDescriptor)) {
      c.icall_this(site(3), guest_addr::GameObject_TryStateStep, other);
      if (c.al() == 0) {
        c.icall_cdecl(site(4), guest_addr::ShapePair_Test, shape, s.addr(), other_scene, result.addr());
        if (c.al() != 0) {
          mover_classify(c, site, self, other);
          hit = 1;
        }
      } else {
        c.icall_this(site(5), guest_addr::SceneObject_QueryAttachments, other_scene, RM::kVolumesQuery, s.addr(), 0u,
                     0u);
        for (uint32_t answer = c.g_eax; answer != 0; answer = c.g_eax) {
          c.icall_cdecl(site(10), guest_addr::ShapePair_Test, shape, s.addr(), other_scene, result.addr());
          if (c.al() != 0) {
            mover_classify(c, site, self, other);
            hit = 1;
          }
          c.icall_this(site(11), guest_addr::SceneObject_QueryAttachments, other_scene, RM::kVolumesQuery, s.addr(),
                       0u, answer);
        }
      }
    }
  }
  c.set_al(hit);
  c.ret(8);
}

// (touch record), pops 4; EAX = 0 or 1. A counting hit of a resting or moving mover knocks it
// away from the active character.
GUEST_FUNCTION(0x50810, ReactiveMover_OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t flags = ld32(record + DrifterTouch::kHitFlags);
  auto answer = [&](uint32_t v) {
    c.g_eax = v;
    c.ret(4);
  };
  if ((flags & DrifterTouch::kHandled) == 0) {
    if ((flags & DrifterTouch::kOtherBits) == 0) {
      if (ld32(self + RM::kState) - RM::kStateRelease > 1) st32(self + RM::kState, RM::kStateRelease);
      return answer(1);
    }
    c.vcall(site(1), self, RM::kSlotOtherTouch);
    return answer(0);
  }
  uint32_t state = ld32(self + RM::kState);
  if (state != RM::kStateRest && state != RM::kStateMove) return answer(0);
  double zero = ldf32(guest_data::FloatZero);
  if (static_cast<double>(ldf32(self + RM::kElapsed)) == zero) return answer(1);
  st32(self + RM::kState, RM::kStateMove);
  c.icall_this(site(2), guest_addr::ReactiveMover_StartAlarm, self, ld32(guest_data::ZoneTuningHitAlarmTime));

  double speed = ldf32(self + RM::kSpeed);
  float v[4];
  for (uint32_t k = 0; k < 4; ++k) v[k] = static_cast<float>(c.fprec_mul(ldf32(self + RM::kDirection + 4 * k), speed));
  // Away from the active character, flat; without one there is nobody to knock it away from.
  float d[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
    uint32_t q = ld32(character + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
    for (uint32_t k = 0; k < 4; ++k) d[k] = static_cast<float>(c.fprec_sub(ldf32(p + 4 * k), ldf32(q + 4 * k)));
    d[1] = 0.0f;
    double l2 = c.fprec_add(c.fprec_add(c.fprec_mul(d[2], d[2]), c.fprec_mul(d[3], d[3])), c.fprec_mul(d[0], d[0]));
    if (!(l2 < zero)) {
      double l = c.fprec_sqrt(l2);
      if (l > ldf32(guest_data::NormaliseMinLength)) {
        double inv = c.fprec_div(ldf32(guest_data::FloatOne), l);
        d[0] = static_cast<float>(c.fprec_mul(d[0], inv));
        d[2] = static_cast<float>(c.fprec_mul(d[2], inv));
        d[3] = static_cast<float>(c.fprec_mul(d[3], inv));
      }
    }
  }
  double k = c.fprec_mul(ldf32(self + RM::kElapsed), ldf32(guest_data::ZoneTuningRecord + ZoneTuning::kKnockBack));
  float r[4];
  for (uint32_t i = 0; i < 4; ++i) r[i] = static_cast<float>(c.fprec_add(v[i], c.fprec_mul(d[i], k)));
  double m2 = c.fprec_mul(r[0], r[0]);
  for (uint32_t i = 1; i < 4; ++i) m2 = c.fprec_add(m2, c.fprec_mul(r[i], r[i]));
  double m = m2 < zero ? zero : c.fprec_sqrt(m2);
  stf32(self + RM::kSpeed, static_cast<float>(m));
  // A knock that leaves it standing keeps its direction: the unit vector of nothing is undefined.
  if (!(m == 0.0)) {
    double inv = c.fprec_div(ldf32(guest_data::FloatOne), m);
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(self + RM::kDirection + 4 * i, static_cast<float>(c.fprec_mul(r[i], inv)));
    }
  }
  answer(1);
}

// The push's tail from the speed increase on: drops ST0, speeds up by the push's step and moves.
// ESI = this, its saved value at [ESP].
GUEST_FUNCTION(0x50CC3, ReactiveMover_OnPush_Entry50CC3) {
  uint32_t self = c.g_esi;
  c.fpop();
  uint32_t speed = self + RM::kSpeed;
  stf32(speed, static_cast<float>(c.fprec_add(ldf32(speed), ldf32(guest_data::FloatTwo))));
  st32(self + RM::kState, RM::kStateMove);
  mover_push_finish(c, site, self);
}

// ST0 = the reciprocal length: the direction's four components are scaled by it.
GUEST_FUNCTION(0x50C8D, ReactiveMover_OnPush_Entry50C8D) {
  uint32_t dir = c.g_esi + RM::kDirection;
  for (uint32_t k = 0; k < 4; ++k) stf32(dir + 4 * k, static_cast<float>(c.fprec_mul(ldf32(dir + 4 * k), c.st(0))));
  ReactiveMover_OnPush_Entry50CC3();
}

// ST0 = w squared, ST1 = the sum of the other three: the last addition, then the length.
GUEST_FUNCTION(0x50C5F, ReactiveMover_OnPush_Entry50C5F) {
  double a = c.fpop();
  c.st(0) = c.fprec_add(c.st(0), a);
  if (c.st(0) < static_cast<double>(ldf32(guest_data::FloatZero))) return ReactiveMover_OnPush_Entry50CC3();
  x87_op_fsqrt(c);
  if (!(c.st(0) > static_cast<double>(ldf32(guest_data::NormaliseMinLength)))) return ReactiveMover_OnPush_Entry50CC3();
  c.st(0) = c.fprec_div(ldf32(guest_data::FloatOne), c.st(0));
  ReactiveMover_OnPush_Entry50C8D();
}

// ST0 = w, ST1 = the sum of the squares of x, y and z.
GUEST_FUNCTION(0x50C5D, ReactiveMover_OnPush_Entry50C5D) {
  c.st(0) = c.fprec_mul(c.st(0), c.st(0));
  ReactiveMover_OnPush_Entry50C5F();
}

// ST0 = y squared, ST1 = x squared, ST2 = z, ST3 = w.
GUEST_FUNCTION(0x50C53, ReactiveMover_OnPush_Entry50C53) {
  double a = c.fpop();
  c.st(0) = c.fprec_add(c.st(0), a);
  std::swap(c.st(0), c.st(1));
  c.st(0) = c.fprec_mul(c.st(0), c.st(0));
  a = c.fpop();
  c.st(0) = c.fprec_add(c.st(0), a);
  std::swap(c.st(0), c.st(1));
  ReactiveMover_OnPush_Entry50C5D();
}

// ST0..ST3 = the direction's x, y, z, w.
GUEST_FUNCTION(0x50C4D, ReactiveMover_OnPush_Entry50C4D) {
  c.st(0) = c.fprec_mul(c.st(0), c.st(0));
  std::swap(c.st(0), c.st(1));
  c.st(0) = c.fprec_mul(c.st(0), c.st(0));
  ReactiveMover_OnPush_Entry50C53();
}

// ST0..ST2 = the direction's y, z, w: x is loaded and the squared length summed.
GUEST_FUNCTION(0x50C45, ReactiveMover_OnPush_Entry50C45) {
  c.fpush(ldf32(c.g_esi + RM::kDirection + Vec4::kX));
  ReactiveMover_OnPush_Entry50C4D();
}

// (touch record), pops 4; EAX = 2. Marks the record; a resting or moving mover is displaced by
// it and takes its direction; every push starts or shortens the alarm.
GUEST_FUNCTION(0x50B80, ReactiveMover_OnPush) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  c.push(c.g_esi);
  c.g_esi = self;
  st32(record + DrifterTouch::kFlags, ld32(record + DrifterTouch::kFlags) | DrifterTouch::kHandled);
  uint32_t state = ld32(self + RM::kState);
  if (state != RM::kStateRest && state != RM::kStateMove) return mover_push_finish(c, site, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneObjectApi::kPosition;
  stf32(pos + Vec4::kX, static_cast<float>(c.fprec_add(ldf32(pos + Vec4::kX), ldf32(record + DrifterTouch::kOffsetX))));
  stf32(pos + Vec4::kZ, static_cast<float>(c.fprec_add(ldf32(pos + Vec4::kZ), ldf32(record + DrifterTouch::kOffsetZ))));
  st8(scene + SceneObjectApi::kWorldValid, 0);
  uint32_t dir = self + RM::kDirection;
  st32(dir + Vec4::kX, ld32(record + DrifterTouch::kOffsetX));
  st32(dir + Vec4::kY, 0);
  st32(dir + Vec4::kZ, ld32(record + DrifterTouch::kOffsetZ));
  st32(dir + Vec4::kW, 0);
  c.fpush(ldf32(dir + Vec4::kW));
  c.fpush(ldf32(dir + Vec4::kZ));
  c.fpush(ldf32(dir + Vec4::kY));
  ReactiveMover_OnPush_Entry50C45();
}
