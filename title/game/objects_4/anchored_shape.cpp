// The shape of an object stretched between an anchor and its position, and the set-up of the
// range-parameter object.
#include "runtime/core/guest.h"
#include "runtime/core/guest_vec.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_4/anchored_shape.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/platform.h"

namespace {

// The shape's radius: the second of the captured axis lengths.
constexpr uint32_t kShapeRadius = GameObjectShape::kScale + Vec4::kY;

}  // namespace

// (record): AL = 1 with the record filled; 0 when the state step refused.
GUEST_FUNCTION(0x5B010, AnchoredObject_GetShape) {
  // The centre starts midway between anchor and position, then moves back along the object's local
  // y axis by half the radius. The record is filled in place, so the later steps read what the
  // earlier ones stored.
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  if ((ld32(self + GameObject::kWord952) & AnchoredShapeObject::kUseBaseShape) != 0) {
    // This is a tail jump: the base routine sees the same object and argument, pops the argument
    // itself and returns straight to the caller, so no ret follows here.
    c.g_ecx = self;
    c.ijump(guest_addr::GameObject_GetShape, 4);
    return;
  }
  if ((ld8(self + GameObject::kStepMode) & AnchoredShapeObject::kSkipStateStep) == 0) {
    c.vcall(site(1), self, GameObjectShape::kSlotCaptureStep);
    // A refusal leaves before the first store, so the caller's record keeps its old contents.
    if (c.al() == 0) {
      c.set_al(0);
      c.ret(4);
      return;
    }
  }
  const double k = static_cast<double>(ldf32(guest_data::FloatHalf));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t anchor = self + AnchoredShapeObject::kAnchor;
  uint32_t pos = scene + SceneNode::kPosition;
  for (uint32_t axis : {Vec4::kX, Vec4::kY, Vec4::kZ}) {
    double a = static_cast<double>(ldf32(anchor + axis));
    // Each step is rounded by fprec and the result narrows to float just at the store. Rewriting
    // this as a plain average can change the last bit. For anchor 10 and position 14, d is 4 and
    // the centre 12.
    double d = c.fprec(static_cast<double>(ldf32(pos + axis)) - a);
    stf32(record + AttachPointRecord::kPoint + axis, static_cast<float>(c.fprec(a + c.fprec(d * k))));
  }
  stf32(record + AttachPointRecord::kPoint + Vec4::kW, 1.0f);
  double radius = static_cast<double>(ldf32(self + kShapeRadius));
  {
    GuestLocal matrix(c, Matrix4::kSize);
    GuestLocal up(c, 16);
    GuestLocal t(c, 16);
    c.icall_this(site(2), guest_addr::SceneNode_BuildLocalMatrix, scene, matrix.addr());
    stf32(up + Vec4::kX, 0.0f);
    // With w at 0 the matrix's translation drops out and the offset is just turned and scaled.
    // Radius 2 gives (0, 1, 0, 0), which transforms to row 1 of the matrix.
    stf32(up + Vec4::kY, static_cast<float>(c.fprec(k * radius)));
    stf32(up + Vec4::kZ, 0.0f);
    stf32(up + Vec4::kW, 0.0f);
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, t.addr(), up.addr(), matrix.addr());
    for (uint32_t axis : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
      uint32_t at = record + AttachPointRecord::kPoint + axis;
      // w is reduced as well, so it stays 1 only while the transformed offset has w 0.
      stf32(at, static_cast<float>(c.fprec(static_cast<double>(ldf32(at)) - static_cast<double>(ldf32(t + axis)))));
    }
  }
  // The first extent is half the length, but the other two take the full radius: length 8 and
  // radius 2 give (4, 2, 2).
  stf32(record + AttachPointRecord::kExtents,
        static_cast<float>(c.fprec(k * static_cast<double>(ldf32(self + AnchoredShapeObject::kLength)))));
  stf32(record + AttachPointRecord::kExtentY, static_cast<float>(radius));
  stf32(record + AttachPointRecord::kExtentZ, static_cast<float>(radius));
  {
    GuestLocal angles(c, 16);
    uint32_t rot = scene + SceneNode::kRotation;
    stf32(angles + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(rot + Vec4::kX)) -
                                                        static_cast<double>(ldf32(guest_data::FloatHalfPi)))));
    // The other angles are copied as raw words, which keeps their bits exactly; x alone goes
    // through arithmetic.
    st32(angles + Vec4::kY, ld32(rot + Vec4::kY));
    st32(angles + Vec4::kZ, ld32(rot + Vec4::kZ));
    st32(angles + Vec4::kW, ld32(rot + Vec4::kW));
    c.icall_this(site(4), guest_addr::QuatFromEuler, record + AttachPointRecord::kRotation, angles.addr(),
                 AnchoredShapeObject::kEulerOrder);
  }
  st16(record + AttachPointRecord::kFlags, ld16(self + GameObjectShape::kFlags));
  st8(record + AttachPointRecord::kKind, ld8(self + GameObjectShape::kKind));
  c.set_al(1);
  c.ret(4);
}

GUEST_FUNCTION(0x5B2A0, RangeParamObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // Both the scene object and the placement node are needed. Without either the answer is -1 and
  // no field has been written.
  if (ld32(self + RegisteredObject::kSceneObject) == 0 || node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  float unset = ldf32(guest_data::FloatZero);
  // The node stores the second range before the first, the reverse of the object's order, so a
  // block copy of the pair would swap them.
  float first = ldf32(node + RangeParams::kFirstRange);
  // A range equal to zero counts as not given and becomes 10; other values, negative ones
  // included, pass through.
  stf32(self + RangeParamObject::kFirstRange, first == unset ? 10.0f : first);
  float second = ldf32(node + RangeParams::kSecondRange);
  stf32(self + RangeParamObject::kSecondRange, second == unset ? 10.0f : second);
  st32(self + RangeParamObject::kWordA, ld32(node + RangeParams::kWordA));
  st32(self + RangeParamObject::kWordB, ld32(node + RangeParams::kWordB));
  st32(self + GameObject::kBehaviourState, 0);
  // The timer is a float moved as a raw word, so no rounding or conversion takes place.
  st32(self + GameObject::kWord936, ld32(node + RangeParams::kTimer));
  st32(self + GameObject::kConstructClock, ld32(guest_data::GameClock));
  c.g_eax = 2;
  c.ret(0);
}
