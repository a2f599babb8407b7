// The movers' motion record: constructor, creator, its three small methods, the copy of a
// placement node's motion parameters into it, and two descriptor getters of the group.
#include "runtime/core/guest.h"
#include "title/game/class_registry_b/motion_record_b.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"

// The base constructor runs first, and the fields and table written afterwards replace what it
// left in those places. The factor and parameters get nonzero defaults, which later remain in
// force wherever a placement node supplies zero.
GUEST_FUNCTION(0x93540, MotionRecordB_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::MotionBody_ctor, self);
  st16(self + MoverMotionRecord::kFlags, 0);
  st32(self + MoverMotionRecord::kValue248, 0);
  st32(self + MoverMotionRecord::kValue252, 0);
  st32(self + MoverMotionRecord::kValue256, 0);
  st32(self + MoverMotionRecord::kScaledValue, 0);
  st32(self + MoverMotionRecord::kParamE, MoverMotionRecord::kOneBits);
  st32(self + MoverMotionRecord::kFactor, MoverMotionRecord::kOneBits);
  st32(self + MoverMotionRecord::kParamD, MoverMotionRecord::kOneBits);
  st32(self + MoverMotionRecord::kParamA, MoverMotionRecord::kOneBits);
  st32(self, guest_data::MotionRecordB_vtable_3138B8);
  st32(self + MoverMotionRecord::kParamB, MoverMotionRecord::kTenthBits);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x93DB0, MotionRecordB_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::MotionRecordB_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MoverMotionRecord::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 is set only once a block exists, so the unwind handler can tell that the constructor
    // was interrupted while holding memory.
    guest_eh_set_state(eh, 0);
    c.call_this(site(2), MotionRecordB_Construct, block);
  }
  // The frame is unlinked on both paths, and a failed allocation then returns 0.
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

// Each call subtracts one step with no lower limit: a speed of 1 with a step of 0.75 becomes 0.25,
// then -0.5. The result in al is 1 on every call.
GUEST_FUNCTION(0x934F0, MotionRecordB_StepVerticalSpeed) {
  uint32_t self = c.g_ecx;
  float v = ldf32(self + MoverMotionRecord::kVerticalSpeed) - ldf32(self + MoverMotionRecord::kVerticalStep);
  stf32(self + MoverMotionRecord::kVerticalSpeed, v);
  c.set_al(1);
  c.ret(0);
}

// (value, factor): the factor kept bit for bit, the value scaled by it.
GUEST_FUNCTION(0x93500, MotionRecordB_SetFactorAndValue) {
  // The arguments 4 and 0.5 store a factor of 0.5 and a scaled value of 2. The factor is kept for
  // later calls to MotionRecordB_ScaleValue.
  uint32_t self = c.g_ecx;
  float value = c.arg_f32(0);
  uint32_t factor_bits = c.arg(1);
  st32(self + MoverMotionRecord::kFactor, factor_bits);
  stf32(self + MoverMotionRecord::kScaledValue, value * c.arg_f32(1));
  c.ret(8);
}

// Replaces the scaled value instead of accumulating it: with a stored factor of 0.5, an argument
// of 10 gives 5 whatever was there before.
GUEST_FUNCTION(0x93520, MotionRecordB_ScaleValue) {
  uint32_t self = c.g_ecx;
  stf32(self + MoverMotionRecord::kScaledValue, ldf32(self + MoverMotionRecord::kFactor) * c.arg_f32(0));
  c.ret(4);
}

// Copies the node's flags word into +952 and, with a linked record, its motion flags and every
// parameter the node sets (a zero keeps the record's own value).
GUEST_FUNCTION(0x935B0, GameObject_ApplyNodeMotionParams) {
  uint32_t self = c.g_ecx;
  // An object without a placement node is left entirely unchanged.
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) {
    c.ret(0);
    return;
  }
  // Written before the record is looked up, so the object gets the flags word even when no motion
  // record is linked.
  st32(self + GameObject::kWord952, ld32(node + MoverNode::kFlags));
  uint32_t record = ld32(ld32(self + RegisteredObject::kSceneObject) + SceneObject::kLinkB);
  if (record == 0) {
    c.ret(0);
    return;
  }
  // The node's bits are added to the record's; a bit already set is not cleared by a node that
  // lacks it.
  st16(record + MoverMotionRecord::kFlags,
       static_cast<uint16_t>(ld16(record + MoverMotionRecord::kFlags) | ld16(node + MoverNode::kMotionFlags)));
  float zero = ldf32(guest_data::FloatZero);
  struct Row {
    uint32_t from, to;
  };
  for (Row r : {Row{MoverNode::kParamA, MoverMotionRecord::kParamA}, Row{MoverNode::kParamB, MoverMotionRecord::kParamB},
                Row{MoverNode::kFactor, MoverMotionRecord::kFactor}, Row{MoverNode::kParamD, MoverMotionRecord::kParamD},
                Row{MoverNode::kParamE, MoverMotionRecord::kParamE}}) {
    // The test is made on the float but the copy on the raw bits, so the value arrives exactly. A
    // node with parameter A at 0 and B at 0.3 changes only B. A new factor does not recompute the
    // scaled value, which changes only when one of the two methods above is called.
    if (!(ldf32(node + r.from) == zero)) st32(record + r.to, ld32(node + r.from));
  }
  c.ret(0);
}

GUEST_FUNCTION(0x935A0, GetTypeDescriptor313810) {
  c.g_eax = guest_data::ClassDescriptor_313810;
  c.ret(0);
}

GUEST_FUNCTION(0x93A50, GetTypeDescriptor313800) {
  c.g_eax = guest_data::ClassDescriptor_313800;
  c.ret(0);
}
