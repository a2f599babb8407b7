// The rotary switch: its model turns about its own Z axis to a quarter turn in state 1 and back
// to 0 otherwise, easing a fraction of the remaining angle each frame, on top of the placement's
// orientation.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/small_classes/switch_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_data_packages.h"

namespace {

namespace SF = SwitchFamily;

constexpr uint32_t kRotaryQuarterTurnBits = 0xBFC90FDBu;  // -pi/2
constexpr uint32_t kRotaryEulerOrder = 5;

// Sine and cosine of an angle on the x87: FLD, FSINCOS, FSTP cos, FSTP sin.
struct RotarySinCos {
  double s, c;
};

RotarySinCos rotary_sincos(GuestContext& c, double angle) {
  c.fpush(angle);
  x87_op_fsincos(c);
  double co = c.fpop();
  double si = c.fpop();
  return {si, co};
}

// Writes the rotation matrix R(x, y, z) (row vectors, row-major) at m.
void rotary_rotation_matrix(GuestContext& c, uint32_t m, double x, double y, double z) {
  RotarySinCos ax = rotary_sincos(c, x), ay = rotary_sincos(c, y), az = rotary_sincos(c, z);
  auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
  GuestMat4 r{m};
  r.set(0, 0, static_cast<float>(mul(ay.c, az.c)));
  r.set(0, 1, static_cast<float>(c.fprec(mul(ax.c, az.s) + mul(mul(ax.s, ay.s), az.c))));
  r.set(0, 2, static_cast<float>(c.fprec(mul(ax.s, az.s) - mul(mul(ax.c, ay.s), az.c))));
  r.set(0, 3, 0.0f);
  r.set(1, 0, static_cast<float>(-mul(ay.c, az.s)));
  r.set(1, 1, static_cast<float>(c.fprec(mul(ax.c, az.c) - mul(mul(ax.s, ay.s), az.s))));
  r.set(1, 2, static_cast<float>(c.fprec(mul(ax.s, az.c) + mul(mul(ax.c, ay.s), az.s))));
  r.set(1, 3, 0.0f);
  r.set(2, 0, static_cast<float>(ay.s));
  r.set(2, 1, static_cast<float>(-mul(ax.s, ay.c)));
  r.set(2, 2, static_cast<float>(mul(ax.c, ay.c)));
  r.set(2, 3, 0.0f);
  r.set(3, 0, 0.0f);
  r.set(3, 1, 0.0f);
  r.set(3, 2, 0.0f);
  r.set(3, 3, 1.0f);
}

}  // namespace

GUEST_FUNCTION(0x196E40, SwitchVariant6_Reset) {
  uint32_t self = c.g_ecx;
  stf32(self + SwitchMember::kTurnAngle, 0.0f);
  stf32(self + SwitchMember::kTurnTarget, 0.0f);
  c.icall_this(site(1), guest_addr::SwitchObject_Activate, self);  // the switch family's base reset
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && node != 0) c.icall_this(site(2), guest_addr::CreateModelForObject, scene, node);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x196E80, SwitchVariant6_SetupFromPlacement) {
  uint32_t self = c.g_ecx;
  uint32_t n = ld32(self + RegisteredObject::kResourceNode);
  if (n != 0) {
    uint32_t flags = ld32(n + SwitchObject::kRecordOptions);
    st32(self + SwitchObject::kOptions, flags);
    st32(self + SwitchObject::kSlot37Value, flags >> 8);
    st32(self + SwitchObject::kReturnDelay, ld32(n + SwitchObject::kRecordDelay));
    if (ld32(n + SwitchObject::kRecordVariantA) != SwitchObject::kNone)
      st32(self + SwitchObject::kVariantA, ld32(n + SwitchObject::kRecordVariantA));
    if (ld32(n + SwitchObject::kRecordVariantB) != SwitchObject::kNone)
      st32(self + SwitchObject::kVariantB, ld32(n + SwitchObject::kRecordVariantB));
    st32(self + SF::kQueryFlags, ld32(n + SwitchPlacement::kQueryFlags));
    if (ld32(n + SwitchObject::kRecordFlag) != SwitchObject::kNone)
      st32(self + SwitchObject::kSwitchFlag, ld32(n + SwitchObject::kRecordFlag));
    uint32_t options = ld32(self + SwitchObject::kOptions);
    if ((options & SF::kKeepState) == 0) {
      uint32_t s = (options & SF::kInitialOne) != 0 ? 1u : 2u;
      st32(self + SwitchObject::kInitialState, s);
      st32(self + SwitchObject::kState, s);
    }
    if (ld32(self + SwitchObject::kState) == 1) {
      st32(self + SwitchMember::kTurnAngle, kRotaryQuarterTurnBits);
      st32(self + SwitchMember::kTurnTarget, kRotaryQuarterTurnBits);
    }
  }
  c.ret(0);
}

// The turn eases towards its target; the scene object's rotation is rebuilt from the turn matrix
// times the placement matrix; the update ends in the class's slot 121. Without placement data or
// scene object the turn is still eased but no rotation is built (the title would read and write
// through null pointers).
GUEST_FUNCTION(0x196F30, SwitchVariant6_Update) {
  uint32_t self = c.g_ecx;
  if (ld32(self + SwitchObject::kState) == 1) {
    if (ldf32(self + SwitchMember::kTurnTarget) == ldf32(guest_data::FloatZero)) c.vcall(site(1), self, SF::kSlotSwitched);
    st32(self + SwitchMember::kTurnTarget, kRotaryQuarterTurnBits);
  } else {
    stf32(self + SwitchMember::kTurnTarget, 0.0f);
  }
  double old = ldf32(self + SwitchMember::kTurnAngle);
  double a = c.fprec(static_cast<double>(ldf32(self + SwitchMember::kTurnTarget)) - old);
  a = c.fprec(a * static_cast<double>(ldf32(guest_data::FloatTenth)));
  a = c.fprec(a * static_cast<double>(ldf32(guest_data::BaseOverFrameRate)));
  a = c.fprec(a + old);
  stf32(self + SwitchMember::kTurnAngle, static_cast<float>(a));

  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (node != 0 && scene != 0) {
    GuestLocal turn(c, Matrix4::kSize);
    GuestLocal placed(c, Matrix4::kSize);
    GuestLocal product(c, Matrix4::kSize);
    GuestLocal angles(c, Vec4::kSize);
    double k = ldf64(guest_data::Double_2F8958);
    rotary_rotation_matrix(c, turn.addr(), k, k, static_cast<double>(ldf32(self + SwitchMember::kTurnAngle)));
    uint32_t rot = node + SwitchPlacement::kRotation;
    rotary_rotation_matrix(c, placed.addr(), ldf32(rot + Vec4::kX), ldf32(rot + Vec4::kY), ldf32(rot + Vec4::kZ));
    c.icall_std(site(2), guest_addr::Xgx_MatrixMultiply, product.addr(), turn.addr(), placed.addr());
    c.icall_this(site(3), guest_addr::RotationToEuler, product.addr(), angles.addr(), kRotaryEulerOrder);
    GuestVec4{scene + SceneObjectApi::kRotation}.copy_from(GuestVec4{angles.addr()});
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  c.vcall(site(4), self, SF::kSlotFinishUpdate);
  c.ret(0);
}
