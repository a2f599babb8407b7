// Small methods shared by the switch-post and pop-up group: constant answers, the message-ID
// store, a fade step, a model-turning step and an attachment point query.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

// The model item: the first attachment of the object's scene object, or 0.
uint32_t group_first_item(uint32_t self) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return 0;
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  if (head == 0) return 0;
  return head - TreeNode::kListNode;
}

}  // namespace

GUEST_FUNCTION(0x1887E0, WorldEntityGroup_GetZero) {
  c.fpush(ldf32(guest_data::FloatZero));
  c.ret(4);
}

GUEST_FUNCTION(0x1888D0, WorldEntityGroup_Return2) {
  c.g_eax = 2;
  c.ret(4);
}

// thiscall (message record, parameter), pops 8: keeps the message's ID for the next update.
GUEST_FUNCTION(0x1888B0, GameObject_StoreMessageId) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, ld32(c.arg(0) + EntityEvents::kRecordId));
  st32(self + EntityEvents::kEventWord592, 0);
  c.g_eax = 0;
  c.ret(8);
}

// Lowers the fade value toward its target at the fade rate and shows it on the model item.
GUEST_FUNCTION(0x188D70, WorldEntityGroup_FadeStep) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) != 0 &&
      ldf32(self + EntityFade::kValue) > ldf32(self + EntityFade::kTarget)) {
    double step = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F7768)) *
                          ldf32(guest_data::BaseOverFrameRate));
    stf32(self + EntityFade::kValue,
          static_cast<float>(c.fprec(ldf32(self + EntityFade::kValue) - step)));
    if (ldf32(self + EntityFade::kValue) < ldf32(self + EntityFade::kTarget)) {
      st32(self + EntityFade::kValue, ld32(self + EntityFade::kTarget));
    }
    uint32_t item = group_first_item(self);
    if (item != 0) {
      uint32_t value = ld32(self + EntityFade::kValue);
      st32(item + EntityFade::kItemColour + Vec4::kX, value);
      st32(item + EntityFade::kItemColour + Vec4::kY, value);
      st32(item + EntityFade::kItemColour + Vec4::kZ, value);
      st32(item + EntityFade::kItemColour + Vec4::kW, 0);
    }
  }
  c.ret(0);
}

// thiscall (f32 t), pops 4: turns the model item's yaw by t toward the heading from the point
// slot 33 supplies to the object; ST0 = that heading, or the zero constant when the point is too
// close.
GUEST_FUNCTION(0x189260, WorldEntityGroup_TurnModelToTarget) {
  uint32_t self = c.g_ecx;
  float t = c.arg_f32(0);
  float qx, qz;
  {
    GuestLocal q(c, Vec4::kSize);
    c.vcall(site(1), self, WorldEntity32EAF0::kSlotPoint, q.addr());
    qx = ldf32(q.addr() + Vec4::kX);
    qz = ldf32(q.addr() + Vec4::kZ);
  }
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  double dx = c.fprec(static_cast<double>(qx) - ldf32(pos + Vec4::kX));
  double dz = c.fprec(static_cast<double>(qz) - ldf32(pos + Vec4::kZ));
  double s = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  double zero = ldf32(guest_data::FloatZero);
  if (!(s >= zero)) {
    c.fpush(zero);
    c.ret(4);
    return;
  }
  double d = c.fprec_sqrt(s);
  if (!(d > ldf32(guest_data::FloatOne))) {
    c.fpush(zero);
    c.ret(4);
    return;
  }
  c.fpush(-dx);
  c.fpush(-dz);
  x87_op_fpatan(c);
  double heading = c.fpop();
  uint32_t item = group_first_item(self);
  if (item != 0) {
    uint32_t rot = item + SceneNode::kRotation;
    uint32_t pitch = ld32(rot + Vec4::kX), roll = ld32(rot + Vec4::kZ), w = ld32(rot + Vec4::kW);
    c.icall_cdecl(site(2), guest_addr::AngleLerp, ldf32(rot + Vec4::kY),
                  static_cast<float>(heading), t);
    stf32(rot + Vec4::kY, static_cast<float>(c.fpop()));
    st32(rot + Vec4::kX, pitch);
    st32(rot + Vec4::kZ, roll);
    st32(rot + Vec4::kW, w);
    st8(item + SceneNode::kWorldValid, 0);
  }
  c.fpush(heading);
  c.ret(4);
}

// thiscall (point record), pops 4: AL = 1 when an attachment answers the point 0x10000005 (its
// record copied out), else 0.
GUEST_FUNCTION(0x1893C0, WorldEntityGroup_QueryPoint10000005) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  bool found = false;
  if (scene != 0) {
    GuestLocal record(c, EntityFade::kPointRecordSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, EntityFade::kPointId,
                 record.addr(), 0u, 0u);
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::AttachPointRecord_Copy, out, record.addr());
      found = true;
    }
  }
  c.set_al(found ? 1 : 0);
  c.ret(4);
}
