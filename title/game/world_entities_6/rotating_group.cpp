// The rotating group: turns its yaw and carries the objects of its resource slots 0 to 7 along,
// each placed at its recorded position turned about the group by the group's rotation.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/swing_rotation.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/platform.h"

namespace {

namespace Group = WorldEntity3305E8;

}  // namespace

// Records where each carried object stands at the start, which Update later treats as the fixed
// reference for every placement. Without a scene object it returns -1 before making any call;
// otherwise it returns 2.
GUEST_FUNCTION(0x18B1E0, WorldEntity3305E8_Init) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, Group::kModelVariant, 0u,
               0u, 0u, 1u);
  // The field is read again because the attach call has run since the first test.
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 3u);
  }
  c.vcall(site(3), self, EntitySlots::kSlot37, 0u, 0u);
  c.icall_this(site(4), guest_addr::Object_SaveModelTransform, self);
  for (uint32_t i = 0; i < Group::kCarried; ++i) {
    uint32_t pos = self + Group::kPositions + i * Vec4::kSize;
    uint32_t rot = self + Group::kRotations + i * Vec4::kSize;
    // Both records are zeroed before the lookup, so a slot with no data or no scene object ends up
    // with zeros and not with old memory contents.
    guest_fill32(pos, 0, 4);
    guest_fill32(rot, 0, 4);
    c.icall_this(site(5), guest_addr::RegisteredObject_GetResourceData, self, i, 1u);
    uint32_t data = c.g_eax;
    uint32_t t = data != 0 ? ld32(data + RegisteredObject::kSceneObject) : 0;
    if (t != 0) {
      GuestVec4{pos}.copy_from(GuestVec4{t + SceneNode::kPosition});
      GuestVec4{rot}.copy_from(GuestVec4{t + SceneNode::kRotation});
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// Sets the group's angles, builds one rotation from them, and places each carried object from its
// record. Because the records never change here, rounding errors in the carried objects do not
// build up from one update to the next.
GUEST_FUNCTION(0x18B2D0, WorldEntity3305E8_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t srot = scene + SceneNode::kRotation;
  float a[4];
  // A zero rate holds the group at its home yaw plus the yaw offset, worked out afresh each time.
  // Any other rate is added to the present yaw once per call, with no scaling by elapsed time.
  if (ldf32(self + Group::kRate) == ldf32(guest_data::FloatZero)) {
    uint32_t start = self + GameObject::kHomeRotation;
    a[0] = ldf32(start + Vec4::kX);
    // The sum is made in double, rounded by fprec to the guest FPU's precision and then stored as
    // float, so results depend on the guest control word.
    a[1] = static_cast<float>(c.fprec(static_cast<double>(ldf32(start + Vec4::kY)) +
                                      ldf32(self + Group::kYawOffset)));
    a[2] = ldf32(start + Vec4::kZ);
    a[3] = ldf32(start + Vec4::kW);
  } else {
    a[0] = ldf32(srot + Vec4::kX);
    float yaw = static_cast<float>(
        c.fprec(static_cast<double>(ldf32(srot + Vec4::kY)) + ldf32(self + Group::kRate)));
    c.icall_cdecl(site(1), guest_addr::WrapAngle, yaw);
    // WrapAngle leaves its result on the guest FPU stack, and this pop both fetches it and keeps
    // the stack balanced.
    a[1] = static_cast<float>(c.fpop());
    a[2] = ldf32(srot + Vec4::kZ);
    a[3] = ldf32(srot + Vec4::kW);
  }
  for (uint32_t k = 0; k < 4; ++k) stf32(srot + 4 * k, a[k]);
  // The angles have just changed, so the world transform may no longer count as valid.
  st8(scene + SceneNode::kWorldValid, 0);
  {
    // One guest frame holds the matrix, then the difference vector, then the transformed result.
    // The inner scope ends the frame before the return.
    GuestLocal frame(c, Matrix4::kSize + 2 * Vec4::kSize);
    uint32_t m = frame.addr();
    uint32_t d = m + Matrix4::kSize;
    uint32_t o = d + Vec4::kSize;
    build_entity_rotation(c, m, a[0], a[1], a[2]);
    for (uint32_t i = 0; i < Group::kCarried; ++i) {
      c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, i, 0u);
      uint32_t data = c.g_eax;
      uint32_t t = data != 0 ? ld32(data + RegisteredObject::kSceneObject) : 0;
      if (t == 0) continue;
      uint32_t pos = self + Group::kPositions + i * Vec4::kSize;
      uint32_t rot = self + Group::kRotations + i * Vec4::kSize;
      uint32_t p = scene + SceneNode::kPosition;
      float pv[4];
      for (uint32_t k = 0; k < 4; ++k) {
        pv[k] = ldf32(p + 4 * k);
        // Takes the recorded position relative to the group's present position, so the turn is
        // about the group. With the group at (10, 0, 10) and a record of (12, 1, 10) the
        // difference is (2, 1, 0), and with no turn the object lands on (12, 1, 10) again.
        stf32(d + 4 * k, static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + 4 * k)) - pv[k])));
      }
      c.icall_std(site(3), guest_addr::Xgx_VectorTransform, o, d, m);
      for (uint32_t k = 0; k < 4; ++k) {
        stf32(t + SceneNode::kPosition + 4 * k,
              static_cast<float>(c.fprec(static_cast<double>(pv[k]) + ldf32(o + 4 * k))));
      }
      st8(t + SceneNode::kWorldValid, 0);
      for (uint32_t k = 0; k < 4; ++k) {
        // Angles are added component by component: a recorded yaw of 0.5 under a group yaw of 1.5
        // gives 2.0. The sum is not wrapped.
        stf32(t + SceneNode::kRotation + 4 * k,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(rot + 4 * k)) + a[k])));
      }
      st8(t + SceneNode::kWorldValid, 0);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x18B6F0, WorldEntity3305E8_InitFromResource) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + GameObject::kWord952, ld32(node + EntityClassParams::kWord36));
    uint32_t rate = ld32(node + EntityClassParams::kWord52);
    // The rate is tested as raw bits, so a zero word keeps the rate already set. The word at 952
    // is copied even when it is zero.
    if (rate != 0) st32(self + Group::kRate, rate);
  }
  c.g_eax = 2;
  c.ret(0);
}
