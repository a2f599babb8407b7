// Placement of an object at its snapshot position plus an offset that turns with the object, and
// the swing placement built on it.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/swing_rotation.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/platform.h"

// thiscall (offset), pops 4: scene position = snapshot + offset x R(scene angles).
GUEST_FUNCTION(0x189E70, GameObject_PlaceAtRotatedOffset) {
  uint32_t self = c.g_ecx;
  uint32_t offset = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal frame(c, Matrix4::kSize + Vec4::kSize);
    uint32_t m = frame.addr();
    uint32_t out = m + Matrix4::kSize;
    uint32_t rot = scene + SceneNode::kRotation;
    build_entity_rotation(c, m, ldf32(rot + Vec4::kX), ldf32(rot + Vec4::kY),
                          ldf32(rot + Vec4::kZ));
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, out, offset, m);
    uint32_t pos = scene + SceneNode::kPosition;
    uint32_t snap = self + GameObject::kSnapshotPosition;
    for (uint32_t k = 0; k < 4; ++k) {
      stf32(pos + 4 * k, static_cast<float>(c.fprec(static_cast<double>(ldf32(snap + 4 * k)) +
                                                     ldf32(out + 4 * k))));
    }
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.ret(4);
}

// thiscall (f32 angle, f32 amplitude, f32 bias), pops 12: the offset {bias + amplitude x
// sin(angle), 0, 0, 0}.
GUEST_FUNCTION(0x18A240, GameObject_PlaceAtSwingOffset) {
  uint32_t self = c.g_ecx;
  float angle = c.arg_f32(0), amplitude = c.arg_f32(1), bias = c.arg_f32(2);
  {
    GuestLocal v(c, Vec4::kSize);
    c.fpush(angle);
    x87_op_fsin(c);
    double s = c.fpop();
    double x = c.fprec(c.fprec_mul(amplitude, s) + bias);
    stf32(v.addr() + Vec4::kX, static_cast<float>(x));
    st32(v.addr() + Vec4::kY, 0);
    st32(v.addr() + Vec4::kZ, 0);
    st32(v.addr() + Vec4::kW, 0);
    c.call_this(site(1), GameObject_PlaceAtRotatedOffset, self, v.addr());
  }
  c.ret(12);
}
