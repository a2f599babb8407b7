// The bobbing timed-pair object and the spinning rate objects, and the set-up that only stores
// the node's rate word.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/platform.h"

namespace {

// The node's word +52 replaces the field when it is non-zero (an integer test).
void bob_take_node_word(uint32_t self, uint32_t field) {
  // A null node or a zero word leaves the field as it was. Because the bits are tested, a word of
  // -0.0 (0x80000000) would be copied while +0.0 is not.
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    uint32_t w = ld32(node + PlacedParamWords::kWord52);
    if (w != 0) st32(self + field, w);
  }
}

}  // namespace

GUEST_FUNCTION(0x56E40, TimedPairObject_Setup) {
  uint32_t self = c.g_ecx;
  // Without a scene object the set-up gives up with -1 before it has attached a model, changed a
  // field or called the set-up slot.
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, BobSpin::kPairModel, 0u, 0u, 0u, 1u);
  c.icall_this(site(2), guest_addr::Object_SaveModelTransform, self);
  bob_take_node_word(self, BobSpin::kAmplitude);
  // Called last, so the slot finds the amplitude already settled.
  c.vcall(site(3), self, PlacedSlots::kSetupDone, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// Turns the phase into a height that stays between 0 and the amplitude: the sine plus 1, times
// half the amplitude. Amplitude 4 and phase 0.5 give (0.479 + 1) x 2, about 2.96. The phase is
// wrapped here but not advanced.
GUEST_FUNCTION(0x56EA0, TimedPairObject_Update) {
  uint32_t self = c.g_ecx;
  float s = static_cast<float>(c.fprec_mul(ldf32(self + BobSpin::kAmplitude), ldf32(guest_data::FloatHalf)));
  // Taken before the offset changes, while the move at the end comes after the new offset is
  // stored.
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  float turn = ldf32(guest_data::FloatTwoPi);
  // At most one turn comes off per update. A phase of 15 becomes about 8.72, and drops below a
  // turn at the next update.
  if (ldf32(self + BobSpin::kPhase) > turn) {
    stf32(self + BobSpin::kPhase, static_cast<float>(c.fprec_sub(ldf32(self + BobSpin::kPhase), turn)));
  }
  c.fpush(ldf32(self + BobSpin::kPhase));
  x87_op_fsin(c);
  double sn = c.fpop();
  stf32(self + BobSpin::kOffsetY,
        static_cast<float>(c.fprec_mul(c.fprec_add(sn, ldf32(guest_data::FloatOne)), s)));
  c.icall_this(site(2), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (one word, not read), pops 4.
GUEST_FUNCTION(0x56F10, SetupStoreNodeWord1020) {
  // Unlike the two set-ups that attach a model, this one works without a scene object.
  uint32_t self = c.g_ecx;
  bob_take_node_word(self, BobSpin::kRate);
  c.vcall(site(1), self, PlacedSlots::kSetupDone, 0u, 0u);
  c.g_eax = 2;
  c.ret(4);
}

GUEST_FUNCTION(0x57070, RateObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, BobSpin::kRateModel, 0u, 0u, 0u, 1u);
  c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, BobSpin::kGroupMask);
  bob_take_node_word(self, BobSpin::kRate);
  c.vcall(site(3), self, PlacedSlots::kSetupDone, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// Adds factor x rate to the scene object's z angle. The product is used only when the factor is
// above the threshold; otherwise the step is 0, but the angle is still reduced and the transform
// still marked.
GUEST_FUNCTION(0x570D0, RateObject_SpinUpdate) {
  uint32_t self = c.g_ecx;
  double rate = 0.0;
  float factor = ldf32(self + BobSpin::kFactor);
  if (factor > ldf32(guest_data::FloatThreeTenths)) rate = c.fprec_mul(factor, ldf32(self + BobSpin::kRate));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.fpush(c.fprec_add(ldf32(scene + BobSpin::kSceneAngleZ), rate));
    // The value goes on the x87 stack first and the modulus second, the order fmod needs. The
    // remainder keeps the sign of the value, so -0.5 stays -0.5, while 7.0 becomes about 0.717.
    c.fpush(ldf64(guest_data::DoubleTwoPi));
    c.icall(site(1), guest_addr::Crt_fmod);
    stf32(scene + BobSpin::kSceneAngleZ, static_cast<float>(c.fpop()));
    // Cleared after each write of the angle, so that a transform built from the old angle does not
    // count as valid.
    st8(scene + PlacedScene::kTransformValid, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (message, record), pops 8: the factor from the record's first pair.
GUEST_FUNCTION(0x57130, RateObject_Receive) {
  uint32_t record = c.arg(1);
  if (record != 0) {
    // Two steps of indirection, then a plain word copy that keeps the float's bits. A null record
    // leaves the old factor in place; the pointer inside the record is not tested.
    st32(c.g_ecx + BobSpin::kFactor, ld32(ld32(record + BobSpin::kParamRecord) + BobSpin::kParamValue));
  }
  c.ret(8);
}
