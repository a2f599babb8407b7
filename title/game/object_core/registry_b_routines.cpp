// Set-up and per-frame step routines of class-registry-B objects: model attachment with primed
// fields, the plain step, an oscillating step with a jump, and a height-range step.
#include "title/game/object_core/registry_b_routines.h"

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_angle_maths.h"

namespace {

namespace RegistryBConst {
inline constexpr uint32_t kModelType = 0x0100000Bu;
inline constexpr uint32_t kModel17 = 0x02000017u;
inline constexpr uint32_t kModel16 = 0x02000016u;
inline constexpr uint16_t kModelHalf = 16;
inline constexpr float kModelFloat = 0.5f;
inline constexpr float kTimedA = 0.8f, kTimedB = 1.2f, kTimedC = 0.0f;
inline constexpr float kTimedValue = 30.0f;
inline constexpr uint32_t kSetupPlain = 1, kSetupTimed = 32;
}  // namespace RegistryBConst

// Widening a float to double is exact, so precision is lost at the marked arithmetic steps and at
// the stores, not on loading.
double rb_f(uint32_t a) { return static_cast<double>(ldf32(a)); }
// The pointer can be 0; the Init routines below test it before doing anything else and return -1.
uint32_t rb_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }

// The two models used below differ just in the variant. The caller passes its own call-site value,
// since the call is made on its behalf.
void rb_attach(GuestContext& c, uint32_t ret, uint32_t self, uint32_t variant) {
  c.icall_this(ret, guest_addr::GameObject_AttachModelResource, self, variant, RegistryBConst::kModelType, 0u, 0u, 1u);
}

double rb_sin(GuestContext& c, double v) {
  // Push and pop balance, so the x87 stack is as deep afterwards as before. The angle is in
  // radians. A library sine may differ in the last bits, which would change stored floats.
  c.fpush(v);
  x87_op_fsin(c);
  return c.fpop();
}

double rb_cos(GuestContext& c, double v) {
  c.fpush(v);
  x87_op_fcos(c);
  return c.fpop();
}

// Snapshot and the two model-slot clears every step begins with.
void rb_step_start(GuestContext& c, GuestSite site, uint32_t self) {
  // The snapshot comes first, before this frame's movement. Sites 1 to 3 are used up here, so the
  // step routines number their own calls from 4.
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
}

}  // namespace

// EAX = 2, or -1 without a scene object.
GUEST_FUNCTION(0x30EF0, RegistryBObject_InitModel17) {
  uint32_t self = c.g_ecx;
  if (rb_scene(self) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  rb_attach(c, site(1), self, RegistryBConst::kModel17);
  // The set-up slot is called after the model has been attached.
  c.vcall(site(2), self, RegistryBFields::kSlotSetup37, RegistryBConst::kSetupPlain, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// Does what RegistryBObject_InitModel17 does, but also starts the timed values and presets the
// value at kValue1060, both before the set-up slot is called, and passes that slot kSetupTimed.
// EAX is 2, or -1 without a scene object.
GUEST_FUNCTION(0x30F30, RegistryBObject_InitModel17Timed) {
  uint32_t self = c.g_ecx;
  if (rb_scene(self) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  rb_attach(c, site(1), self, RegistryBConst::kModel17);
  c.icall_this(site(2), guest_addr::Object_StartTimedValues, self, RegistryBConst::kTimedA, RegistryBConst::kTimedB,
               RegistryBConst::kTimedC);
  stf32(self + RegistryBFields::kValue1060, RegistryBConst::kTimedValue);
  c.vcall(site(3), self, RegistryBFields::kSlotSetup37, RegistryBConst::kSetupTimed, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2.
GUEST_FUNCTION(0x31000, RegistryBObject_PlainStep) {
  uint32_t self = c.g_ecx;
  rb_step_start(c, site, self);
  c.icall_this(site(4), guest_addr::Object_UpdateMotionRecordLoad, self);
  // Movement is carried out last, after the model slots are cleared and the motion record is
  // updated.
  c.icall_this(site(5), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2, or -1 without a scene object: the model, its record primed, and the home and raised
// points.
GUEST_FUNCTION(0x311E0, RegistryBObject_InitHeightRange) {
  uint32_t self = c.g_ecx;
  uint32_t scene = rb_scene(self);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  rb_attach(c, site(1), self, RegistryBConst::kModel16);
  // The link is read after the attach call, so a model put there by it is found. With no model the
  // priming is skipped, but both points are still set.
  uint32_t model = ld32(scene + RegistryBModel::kSceneLink);
  if (model != 0) {
    st16(model + RegistryBModel::kHalf224, RegistryBConst::kModelHalf);
    stf32(model + RegistryBModel::kFloat228, RegistryBConst::kModelFloat);
  }
  // Both points start at the scene object's position, and then the second is lifted. With y at 10
  // and a height constant of 4, home stays at 10 and raised becomes 14.
  GuestVec4{self + RegistryBFields::kHome}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  GuestVec4{self + RegistryBFields::kRaised}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  uint32_t raised_y = self + RegistryBFields::kRaised + Vec4::kY;
  stf32(raised_y, static_cast<float>(c.fprec(rb_f(raised_y) + rb_f(guest_data::RaisedPointHeight))));
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2: the point's y moves by the model's value within the home and raised heights.
GUEST_FUNCTION(0x312A0, RegistryBObject_HeightRangeStep) {
  uint32_t self = c.g_ecx;
  rb_step_start(c, site, self);
  c.icall_this(site(4), guest_addr::Object_UpdateMotionRecordLoad, self);
  uint32_t y = self + RegistryBFields::kPoint + Vec4::kY;
  uint32_t model = ld32(rb_scene(self) + RegistryBModel::kSceneLink);
  float old = ldf32(y);
  // Holds the old height for now; once the new height is settled, the difference replaces it.
  stf32(self + RegistryBFields::kValue1060, old);
  stf32(y, static_cast<float>(c.fprec(static_cast<double>(old) +
                                      c.fprec(rb_f(model + RegistryBModel::kFloat232) *
                                              rb_f(guest_data::Float_2F3888)))));
  double home = rb_f(self + RegistryBFields::kHome + Vec4::kY);
  // The stored float is read back for the comparison, so the limit applies to the rounded value.
  // The lower limit comes first; if the two ever crossed, the raised height would win.
  if (rb_f(y) < home) stf32(y, static_cast<float>(home));
  double raised = rb_f(self + RegistryBFields::kRaised + Vec4::kY);
  if (rb_f(y) > raised) stf32(y, static_cast<float>(raised));
  uint32_t drop = self + RegistryBFields::kValue1060;
  // Old height minus new, taken after the limits so that it matches the real movement: from 10 to
  // 12 gives -2, and a fall gives a positive number. It must be ready before MoveAndCarry is
  // called.
  stf32(drop, static_cast<float>(c.fprec(rb_f(drop) - rb_f(y))));
  c.icall_this(site(5), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2, or -1 without a linked model record: an idle oscillation, or a jump while asked.
GUEST_FUNCTION(0x31030, RegistryBObject_OscillateStep) {
  uint32_t self = c.g_ecx;
  // The counter is converted as unsigned, so values from 0x80000000 up don't turn negative and
  // throw the phase off.
  double t = c.fprec_mul(x87_step::fild_unsigned(c, ld32(guest_data::FrameCounter)),  // unsigned
                         rb_f(guest_data::FloatTenth));
  uint32_t scene = rb_scene(self);
  uint32_t model = ld32(scene + RegistryBModel::kSceneLink);
  // Leaves before the snapshot and the slot clears, so an object without a model is not changed by
  // this step.
  if (model == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  rb_step_start(c, site, self);
  c.icall_this(site(4), guest_addr::TimedObject_StepTimers, self);
  double amp3 = rb_f(guest_data::FloatThousandth);
  uint32_t osc = self + RegistryBFields::kOscillation;
  // Read after StepTimers, so a change it makes to the flags counts in this frame.
  uint16_t flags = ld16(self + RegistryBFields::kFlags560);
  if ((flags & RegistryBFields::kJumpAsked) == 0) {
    // Without a jump the four components are computed afresh from t, not added up, so no error
    // builds up over frames. Y mixes sin(2t) with cos(t), while x and z follow one wave each.
    stf32(osc + Vec4::kW, 0.0f);
    stf32(osc + Vec4::kX,
          static_cast<float>(c.fprec_mul(rb_f(guest_data::Float_2F3880), rb_sin(c, t))));
    double two_t = c.fprec(t + t);
    stf32(osc + Vec4::kY, static_cast<float>(c.fprec(rb_f(guest_data::FloatTenth) *
                                                     c.fprec_add(rb_sin(c, two_t), rb_cos(c, t)))));
    double ft = c.fprec(rb_f(guest_data::PortalFadeScale) * t);
    stf32(osc + Vec4::kZ, static_cast<float>(c.fprec_mul(amp3, rb_cos(c, ft))));
  } else if ((ld32(self + RegistryBFields::kState956) & 1) == 0) {
    // First frame of a jump: the speed is worked out from the value at kValue1060 and bit 0 of the
    // state marks the jump as running. The height starts to change in the next frame.
    c.icall_this(site(5), guest_addr::SqrtScaledSpeed, model, ldf32(self + RegistryBFields::kValue1060));
    st32(self + RegistryBFields::kState956, ld32(self + RegistryBFields::kState956) | 1);
  } else {
    uint32_t height = osc + Vec4::kY;
    // The height grows by the scaled vertical speed, which has to turn negative for the jump to
    // end.
    stf32(height, static_cast<float>(c.fprec(rb_f(height) + c.fprec(rb_f(guest_data::Float_2F0A98) *
                                                                     rb_f(model + RegistryBModel::kVerticalSpeed)))));
    if (rb_f(height) <= rb_f(guest_data::FloatZero)) {
      // On reaching zero or below, all four components are cleared, which removes any overshoot
      // under the ground level. Dropping bit 0 of the state lets a later jump work out its speed
      // again.
      guest_fill32(osc, 0u, 4);
      st32(self + RegistryBFields::kState956, ld32(self + RegistryBFields::kState956) & ~1u);
      // The flags keep the bits in kJumpKeep and gain kJumpEnded. The cast is needed because the
      // operands are promoted to int.
      st16(self + RegistryBFields::kFlags560, static_cast<uint16_t>((ld16(self + RegistryBFields::kFlags560) &
                                                                     RegistryBFields::kJumpKeep) |
                                                                    RegistryBFields::kJumpEnded));
    }
  }
  {
    // The vector lives in guest memory because the called routine takes its address. The block
    // ends its life before MoveAndCarry runs.
    GuestLocal v(c, Vec4::kSize, 4);
    stf32(v + Vec4::kX,
          static_cast<float>(c.fprec_mul(rb_f(guest_data::Float_2F387C), rb_sin(c, t))));
    stf32(v + Vec4::kY, 0.0f);
    double ht = c.fprec(rb_f(guest_data::FloatHalf) * t);
    stf32(v + Vec4::kZ, static_cast<float>(c.fprec_mul(amp3, rb_cos(c, ht))));
    stf32(v + Vec4::kW, 0.0f);
    // Reached from all three branches, so this sway goes on during a jump as well.
    c.icall_this(site(6), guest_addr::SceneObject_AddVector216, scene, v.addr());
  }
  c.icall_this(site(7), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}
