// Small methods beside the first class group: the emitter row's state gate, a second entry of the
// motion setter, the part keys of the turret classes, the start of a two-slot motion and three
// flagged-object query tests.
#include "runtime/core/guest.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_small_classes.h"

namespace {

inline constexpr uint32_t kAnimation73 = 0x09000073u;

// Arms one motion slot at rest: amplitude -0.5, displacement 0, step limit 0.75, state running.
void arm_slot(uint32_t self, uint32_t slot, uint32_t state) {
  st32(self + slot + SlotObject::kAmplitude, SlotObject::kStartAmplitudeBits);
  st32(self + slot + SlotObject::kDisplacement, 0);
  st32(self + slot + SlotObject::kStepLimit, SlotObject::kStartStepLimitBits);
  st32(self + state, SlotObject::kRunning);
}

}  // namespace

GUEST_FUNCTION(0xA8C70, EmitterRowObject_StepIfState1) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObject::kBehaviourState) == EmitterRowObject::kStepState) {
    c.icall_this(site(1), guest_addr::HelixColumn_Update, self);
  }
  c.g_eax = 2;
  c.ret(0);
}

// A second entry of the motion setter: the same argument, effect and clean-up.
GUEST_FUNCTION(0xA8E30, Object_SetMotionFromVector) {
  c.ijump(guest_addr::Character_SetMotionFromVector, 4);
}

GUEST_FUNCTION(0xA8E40, Object_InitIdFields1052) {
  uint32_t self = c.g_ecx;
  st32(self + SlotObject::kIdField, SlotObject::kIdFieldValue);
  st32(self + SlotObject::kPartKey0, SlotObject::kPartKey0Value);
  st32(self + SlotObject::kPartKey1, SlotObject::kPartKey1Value);
  st32(self + SlotObject::kPartKey2, SlotObject::kPartKey2Value);
  c.ret(0);
}

GUEST_FUNCTION(0xA8E70, Object_ArmSlotVector) {
  uint32_t self = c.g_ecx;
  uint32_t slot = c.arg(0);
  if (ld32(self + SlotObject::kSlot0State) == SlotObject::kIdle && slot == 0) {
    arm_slot(self, SlotObject::kSlot0, SlotObject::kSlot0State);
  }
  if (ld32(self + SlotObject::kSlot1State) == SlotObject::kIdle && slot == 1) {
    arm_slot(self, SlotObject::kSlot1, SlotObject::kSlot1State);
  }
  c.g_eax = 0;
  c.ret(4);
}

GUEST_FUNCTION(0xA8EE0, Object_MatchQuery1044) {
  uint32_t q = c.arg(0);
  bool match = ld32(c.g_ecx + SlotObject::kSlot0State) != SlotObject::kBroken &&
               (q & QueryWord::kExcludeB) == 0 && (q & QueryWord::kMatchBit) != 0;
  c.set_al(match ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0xA8F10, Object_MatchQuery1020) {
  uint32_t q = c.arg(0);
  bool match = ld32(c.g_ecx + SlotObject::kBurstState) != SlotObject::kBroken &&
               (q & (QueryWord::kExcludeA | QueryWord::kExcludeB)) == 0 && (q & QueryWord::kMatchBit) != 0;
  c.set_al(match ? 1 : 0);
  c.ret(4);
}

// The scene object is read without a test: the object must have one.
GUEST_FUNCTION(0xA8F40, Object_MatchNotAnimation73) {
  uint32_t scene = ld32(c.g_ecx + RegisteredObject::kSceneObject);
  c.set_al(ld32(scene + SceneFields::kCurrentAnimation) != kAnimation73 ? 1 : 0);
  c.ret(4);
}
