// The steering object's shared members: steering towards a point (yaw and pitch eased, then a step
// along the facing), facing the active character, the speed-scaled step value, the vertical
// margin, the signal to the active character, the approach of the target point, and the family's
// creator, destructor entries and descriptor getters.
#include "title/game/object_properties/steering_object.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/platform.h"

namespace {

namespace So = SteeringObject;

constexpr uint32_t kSoPathFlag = 8;           // byte of the range-and-path record
constexpr uint32_t kSoPathRecordBytes = 64;
constexpr uint32_t kSoPathPoint = 32;         // the point the path query answers
constexpr uint32_t kSoPoseRecordBytes = 48;
constexpr uint32_t kSoPoseMargin = 32;        // f32 of the pose record
constexpr uint32_t kSoSignalRecordBytes = 36;
constexpr uint32_t kSoSignalPosition = 20;
constexpr uint32_t kSoSignalKind = 0x20;
constexpr uint32_t kSoRotationMode = 4;
constexpr uint32_t kSoYaw = Vec4::kY;         // inside the rotation record
constexpr uint32_t kSoPitch = Vec4::kX;
constexpr float kSoDivisor = 30.0f;

double so_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

double so_atan2(GuestContext& c, double y, double x) {
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return c.fpop();
}

// Eases the scene object's yaw and pitch towards the point t (divisor as EaseAngleTowards takes
// it), then marks the transform stale. Uses call sites first .. first + 1.
void turn_towards(GuestContext& c, GuestSite site, int first, uint32_t self, uint32_t t, float divisor) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneNode::kPosition;
  // The difference stays on the x87 stack; the two angles are rounded as the arguments.
  double dx = c.fprec(so_f(pos + Vec4::kX) - so_f(t + Vec4::kX));
  double dy = c.fprec(so_f(pos + Vec4::kY) - so_f(t + Vec4::kY));
  double dz = c.fprec(so_f(pos + Vec4::kZ) - so_f(t + Vec4::kZ));
  float yaw = static_cast<float>(so_atan2(c, dx, dz));
  double h2 = c.fprec(c.fprec(dz * dz) + c.fprec(dx * dx));
  double h = (h2 < so_f(guest_data::FloatZero) || std::isnan(h2)) ? 0.0 : c.fprec_sqrt(h2);
  float pitch = static_cast<float>(-so_atan2(c, dy, h));
  GuestLocal r(c, Vec4::kSize);
  guest_copy(r.addr(), scene + SceneNode::kRotation, Vec4::kSize);
  c.icall_cdecl(site(first), guest_addr::EaseAngleTowards, r + kSoYaw, yaw, divisor);
  c.icall_cdecl(site(first + 1), guest_addr::EaseAngleTowards, r + kSoPitch, pitch, divisor);
  guest_copy(scene + SceneNode::kRotation, r.addr(), Vec4::kSize);
  st8(scene + SceneNode::kWorldValid, 0);
}

}  // namespace

// ST0 = the step value for the speed factor: from a tenth of the frame step at 0 to the top
// constant at 1, the factor held at 1 above that (with the other top constant).
GUEST_FUNCTION(0x810E0, SteeringObject_ScaledStep) {
  uint32_t self = c.g_ecx;
  double one = so_f(guest_data::FloatOne);
  double e = c.fprec(one / so_f(guest_data::FrameRateF));
  double x = so_f(self + So::kSpeed);
  double a = c.fprec(e * so_f(guest_data::Float_30039C));
  if (x > one) {
    x = one;
    a = c.fprec(e * so_f(guest_data::Float_30F3F8));
  }
  double b = c.fprec(e * so_f(guest_data::FloatTenth));
  c.fpush(c.fprec(b + c.fprec(c.fprec(a - b) * x)));
  c.ret(0);
}

// The vertical margin from the class's pose record, 1.0 when it has none.
GUEST_FUNCTION(0x81170, SteeringObject_UpdateVerticalMargin) {
  uint32_t self = c.g_ecx;
  GuestLocal record(c, kSoPoseRecordBytes);
  c.vcall(site(1), self, So::kSlotPoseRecord, record.addr());
  if ((c.g_eax & 0xFF) != 0) {
    st32(self + So::kMargin, ld32(record + kSoPoseMargin));
  } else {
    stf32(self + So::kMargin, 1.0f);
  }
  record.release();
  c.ret(0);
}

// (x, y, z, w, divisor, clamp): turn towards the point (or the point the path record answers for
// it), then step forward along the new facing, kept inside the record's vertical band on request.
GUEST_FUNCTION(0x811B0, SteeringObject_SteerToPoint) {
  uint32_t self = c.g_ecx;
  uint32_t t = c.arg_addr(0);
  float divisor = c.arg_f32(4);
  uint8_t clamp = static_cast<uint8_t>(c.arg(5));
  uint32_t range = ld32(self + So::kRangeRecord);
  if (range != 0 && ld8(range + kSoPathFlag) != 0) {
    GuestLocal record(c, kSoPathRecordBytes);
    c.icall_this(site(1), guest_addr::PathAsset_SteerQuery, range, ld32(self + RegisteredObject::kSceneObject),
                 t, record.addr(), 1u);
    if ((c.g_eax & 0xFF) != 0) guest_copy(t, record + kSoPathPoint, Vec4::kSize);
  }
  turn_towards(c, site, 2, self, t, divisor);
  c.vcall(site(4), self, So::kSlotForwardSpeed);
  float speed = static_cast<float>(c.fprec_mul(c.fpop(), so_f(guest_data::FloatMinusOne)));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal m(c, Matrix4::kSize, 16);
    GuestLocal w(c, Vec4::kSize, 16);
    GuestLocal v(c, Vec4::kSize, 16);
    GuestLocal p(c, Vec4::kSize, 16);
    guest_fill32(w.addr(), 0, 4);
    stf32(w + Vec4::kZ, speed);
    c.icall_this(site(5), guest_addr::BuildRotationMatrix, m.addr(), scene + SceneNode::kRotation,
                 kSoRotationMode);
    c.icall_std(site(6), guest_addr::Xgx_VectorTransform, v.addr(), w.addr(), m.addr());
    for (uint32_t k = 0; k < Vec4::kSize; k += 4) {
      stf32(p + k, static_cast<float>(c.fprec(so_f(scene + SceneNode::kPosition + k) + so_f(v + k))));
    }
    range = ld32(self + So::kRangeRecord);
    if (clamp != 0 && range != 0) {
      c.icall_this(site(7), guest_addr::AssetRefB_ClampHeight, range, p.addr(), p.addr(),
                   ldf32(self + So::kMargin));
    }
    guest_copy(scene + SceneNode::kPosition, p.addr(), Vec4::kSize);
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.ret(24);
}

// (ignored): once the speed factor has reached 1.0, signals the active character with the
// object's position and tells the class. EAX = 1.
GUEST_FUNCTION(0x814D0, SteeringObject_SignalCharacter) {
  uint32_t self = c.g_ecx;
  if (!(so_f(self + So::kSpeed) >= so_f(guest_data::FloatOne))) {
    c.g_eax = 1;
    c.ret(4);
    return;
  }
  {
    GuestLocal record(c, kSoSignalRecordBytes);
    guest_copy(record + kSoSignalPosition, ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition,
               Vec4::kSize);
    c.vcall(site(1), self, So::kSlotSignalValue, 0.0f);
    uint32_t v = c.g_eax;
    // Without an active character there is nobody to signal.
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      c.vcall(site(2), character, So::kSlotCharacterSignal, kSoSignalKind, 0.0f, 1u, record.addr(), v);
    }
  }
  c.vcall(site(3), self, So::kSlotSignalled);
  c.g_eax = 1;
  c.ret(4);
}

// Turns towards the active character (a little above its position), without moving.
GUEST_FUNCTION(0x81560, SteeringObject_FaceActiveCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (scene == 0) {
    c.ret(0);
    return;
  }
  GuestLocal t(c, Vec4::kSize);
  guest_copy(t.addr(), scene + SceneNode::kPosition, Vec4::kSize);
  stf32(t + Vec4::kY, static_cast<float>(c.fprec(so_f(t + Vec4::kY) + so_f(guest_data::FloatOne))));
  turn_towards(c, site, 1, self, t.addr(), kSoDivisor);
  t.release();
  c.ret(0);
}

GUEST_FUNCTION(0x81790, SteeringObject_SignalOrStay) {
  st32(c.arg_addr(0), 0);
  c.ijump(guest_addr::SteeringObject_SignalOrLeave, 4);
}

GUEST_FUNCTION(0x817A0, SteeringObject_SignalOrExit) {
  st32(c.arg_addr(0), 1);
  c.ijump(guest_addr::SteeringObject_SignalOrLeave, 4);
}

// Eases the speed factor and steers to the target point; on the animation-finished event keeps the
// closest distance reached, or enters state 2 once the object comes no closer.
GUEST_FUNCTION(0x81F50, SteeringObject_ApproachTarget) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::EaseFloatTowards, self + So::kSpeed, ldf32(self + So::kTargetSpeed),
                kSoDivisor);
  uint32_t target = self + GameObject::kTargetPoint;
  c.call_this(site(2), SteeringObject_SteerToPoint, self, ldf32(target + Vec4::kX), ldf32(target + Vec4::kY),
              ldf32(target + Vec4::kZ), ldf32(target + Vec4::kW), kSoDivisor, 0u);
  if (ld32(self + GameObject::kEventId) == So::kEventAnimationDone) {
    st32(self + GameObject::kEventId, 0);
    uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    double s = 0.0;
    for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ}) {
      double d = c.fprec(so_f(pos + k) - so_f(target + k));
      s = k == Vec4::kX ? c.fprec(d * d) : c.fprec(s + c.fprec(d * d));
    }
    // Compared on the x87 stack, stored as a float.
    if (s < so_f(self + So::kClosest)) {
      stf32(self + So::kClosest, static_cast<float>(s));
    } else {
      st32(self + So::kState, So::kState2);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x82330, GetTypeDescriptor30EF9C) {
  c.g_eax = guest_data::TypeDescriptor30EF9C;
  c.ret(0);
}

GUEST_FUNCTION(0x82340, SteeringObject_DestructorEntry) {
  c.ijump(guest_addr::SteeringObject_Destruct);
}

GUEST_FUNCTION(0x82590, GetTypeDescriptor30EFBC) {
  c.g_eax = guest_data::TypeDescriptor30EFBC;
  c.ret(0);
}

GUEST_FUNCTION(0x825A0, SteeringObject_DeletingDestructorB) {
  deleting_dtor_with(c, site, [&](uint32_t self) { c.call_this(site(1), SteeringObject_DestructorEntry, self); });
}

// EAX = a new steering object (its own fields left to the set-up), or 0.
GUEST_FUNCTION(0x825C0, SteeringObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, So::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::SteeringObject_vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + So::kParams);
    st32(block + So::kRangeRecord, 0);
  }
  c.g_eax = block;
  c.ret(0);
}
