// The rotator base class: its destructor, the set-up that re-expresses the placement rotation,
// the reset of the game state's feedback fields and the looping sound driven by a speed.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/platform.h"

namespace {

// The operand travels over the guest's x87 stack: it is pushed, replaced in place by its sine and
// popped. Push and pop must stay paired so that the stack depth is unchanged afterwards.
double rotator_sin(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsin(c);
  return c.fpop();
}

double rotator_cos(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fcos(c);
  return c.fpop();
}

// The rotation matrix E(a, b, c) of the placement angles, products and sums in x87 arithmetic.
void rotator_euler_matrix(GuestContext& c, uint32_t m, double a, double b, double cc_angle) {
  double sa = rotator_sin(c, a), ca = rotator_cos(c, a);
  double sb = rotator_sin(c, b), cb = rotator_cos(c, b);
  double sc = rotator_sin(c, cc_angle), cc = rotator_cos(c, cc_angle);
  auto mul = [&](double x, double y) { return c.fprec_mul(x, y); };
  auto add = [&](double x, double y) { return c.fprec_add(x, y); };
  auto sub = [&](double x, double y) { return c.fprec_sub(x, y); };
  GuestMat4 e{m};
  // Both products enter two matrix entries, so they are formed once. With b = 0 they vanish and
  // the first two rows shrink to (cc, sc ca, sa sc) and (-sc, cc ca, sa cc).
  double ccsb = mul(cc, sb);
  double sbsc = mul(sb, sc);
  e.set(0, 0, static_cast<float>(mul(cb, cc)));
  e.set(0, 1, static_cast<float>(add(mul(sc, ca), mul(sa, ccsb))));
  e.set(0, 2, static_cast<float>(sub(mul(sa, sc), mul(ccsb, ca))));
  e.set(0, 3, 0.0f);
  e.set(1, 0, static_cast<float>(-mul(cb, sc)));
  e.set(1, 1, static_cast<float>(sub(mul(cc, ca), mul(sa, sbsc))));
  e.set(1, 2, static_cast<float>(add(mul(sa, cc), mul(sbsc, ca))));
  e.set(1, 3, 0.0f);
  e.set(2, 0, static_cast<float>(sb));
  e.set(2, 1, static_cast<float>(-mul(sa, cb)));
  e.set(2, 2, static_cast<float>(mul(cb, ca)));
  e.set(2, 3, 0.0f);
  e.set(3, 0, 0.0f);
  e.set(3, 1, 0.0f);
  e.set(3, 2, 0.0f);
  e.set(3, 3, 1.0f);
}

}  // namespace

// The guest runs this inside an exception frame whose handler's address is not known here; the
// frame adds no behaviour and is left out.
GUEST_FUNCTION(0x39E20, RotatorBase_Destruct) {
  uint32_t self = c.g_ecx;
  // The argument is 0 here but 1 in the slow-speed stop of RotatorBase_UpdateLoopSound. The stop
  // runs before the base destructor, while the object that holds the list is still whole.
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + RotatorBase::kSounds, 0u);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// Stores the defaults, then, given both a scene object and a resource node, creates the model and
// turns the node's three angles into new ones: F = E(q, -b, q) is multiplied with E(a, b, c) and
// the product is converted back to angles. The result is 2 on every path.
GUEST_FUNCTION(0x39E80, RotatorBase_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + RotatorBaseFields::kProgressFlag, RotatorBaseFields::kNoFlag);
  st8(self + RotatorBaseFields::kSoundOn, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && node != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
    double a = ldf32(node + ResourceNode::kRotation + Vec4::kX);
    // The second angle is also kept as a raw word, so the scene later receives exactly the bits of
    // the node.
    uint32_t b_word = ld32(node + ResourceNode::kRotation + Vec4::kY);
    double b = ldf32(node + ResourceNode::kRotation + Vec4::kY);
    double cc_angle = ldf32(node + ResourceNode::kRotation + Vec4::kZ);
    {
      GuestLocal e(c, Matrix4::kSize, 16);
      GuestLocal f(c, Matrix4::kSize, 16);
      GuestLocal p(c, Matrix4::kSize, 16);
      GuestLocal euler(c, Vec4::kSize, 16);
      rotator_euler_matrix(c, e.addr(), a, b, cc_angle);
      double q = ldf64(guest_data::Double_2F8958);
      rotator_euler_matrix(c, f.addr(), q, -b, q);
      // The product goes to its own buffer, leaving both inputs intact during the multiplication,
      // and is then copied over E, which the conversion takes as its object.
      c.icall_std(site(2), guest_addr::Xgx_MatrixMultiply, p.addr(), f.addr(), e.addr());
      guest_copy(e.addr(), p.addr(), Matrix4::kSize);
      c.icall_this(site(3), guest_addr::RotationToEuler, e.addr(), euler.addr(),
                   static_cast<uint32_t>(RotatorBaseFields::kEulerOrder));
      st32(scene + SceneNode::kRotation + Vec4::kX, ld32(euler + Vec4::kX));
      // The converted second angle is dropped in favour of the placement's b; the other three
      // words come from the conversion.
      st32(scene + SceneNode::kRotation + Vec4::kY, b_word);
      st32(scene + SceneNode::kRotation + Vec4::kZ, ld32(euler + Vec4::kZ));
      st32(scene + SceneNode::kRotation + Vec4::kW, ld32(euler + Vec4::kW));
      // The rotation has just changed, so the world-valid byte is cleared with it.
      st8(scene + SceneNode::kWorldValid, 0);
    }
    // Runs once the new rotation is stored, so whatever slot 41 does sees the final angles.
    c.vcall(site(4), self, LevelObjectSlots::kSlot41);
  }
  // This needs the scene object alone, so an object without a resource node still gets its group
  // mask.
  if (scene != 0) {
    c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 RotatorBaseFields::kGroupMask);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Works on the game state behind the global pointer, not on the object in ecx; that pointer must
// already be set.
GUEST_FUNCTION(0x3A190, RotatorBase_ResetGameStateObject) {
  uint32_t object = ld32(guest_data::GameStateInGameScreen);
  st8(object + GameFeedback::kOn, 0);
  st8(object + GameFeedback::kOff, 0);
  st32(object + GameFeedback::kWord612, 0);
  st32(object + GameFeedback::kLevel, 0);
  c.g_eax = 2;
  c.ret(0);
}

// Takes value and scale as two floats, so each exit pops 8 bytes. Without a sound queue nothing
// changes, not even the sound-on byte. A slow value stops the loop; otherwise the loop is started
// if needed and its level is set.
GUEST_FUNCTION(0x3A1C0, RotatorBase_UpdateLoopSound) {
  uint32_t self = c.g_ecx;
  float value = c.arg_f32(0);
  float scale = c.arg_f32(1);
  uint32_t list = self + RotatorBase::kSounds;
  if (ld32(guest_data::SoundQueueObject) == 0) {
    c.ret(8);
    return;
  }
  // A NaN is not less than the threshold and keeps the loop.
  if (std::fabs(static_cast<double>(value)) < static_cast<double>(ldf32(guest_data::FloatThousandth))) {
    c.icall_this(site(1), guest_addr::SoundList_Stop, list, 1u);
    st8(self + RotatorBaseFields::kSoundOn, 0);
    c.ret(8);
    return;
  }
  // The byte keeps a running loop from being started again on each update; the slow branch above
  // clears it, which allows a fresh start.
  if (ld8(self + RotatorBaseFields::kSoundOn) == 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    {
      GuestLocal zero(c, Vec4::kSize);
      guest_fill32(zero.addr(), 0, 4);
      c.icall_this(site(2), guest_addr::SoundQueue_StartOnList, list, RotatorBaseFields::kLoopSound,
                   scene + SceneNode::kPosition, zero.addr(), 0u, 0u);
    }
    st8(self + RotatorBaseFields::kSoundOn, 1);
  }
  double c1 = ldf32(guest_data::FloatHundred);
  double zero_constant = ldf32(guest_data::FloatZero);
  // The quotient is rounded first, then the product, then the result is narrowed to float.
  // Regrouping this as value x 100 / scale could move a result across a whole number and change
  // the truncated level.
  float level = static_cast<float>(c.fprec(static_cast<double>(value) * c.fprec(c1 / scale)));
  // A level not above the constant, or a NaN, is replaced by the default. With both at 30, a level
  // of 25 becomes 30 and 40 stays 40.
  double m = static_cast<double>(ldf32(guest_data::Float_2F4CD0)) < static_cast<double>(level)
                 ? static_cast<double>(level)
                 : static_cast<double>(RotatorBaseFields::kLevelCeilingDefault);
  double out;
  // Tested before the clamp, because the default chosen above would otherwise give a zero value an
  // audible level.
  if (static_cast<double>(value) == zero_constant) {
    out = zero_constant;
  } else if (m > c1) {
    out = c1;
  } else if (m < zero_constant) {
    out = zero_constant;
  } else {
    out = m;
  }
  c.fpush(out);
  // The conversion takes its operand from the x87 stack and leaves the truncated integer in eax,
  // which the next call must use at once.
  c.icall(site(3), guest_addr::Crt_ftol);
  c.icall_this(site(4), guest_addr::SoundList_SetValueAll, list, c.g_eax);
  c.ret(8);
}
