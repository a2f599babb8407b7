// Shared game-object routines: storing a target point, turning the scene object or the model
// towards a point, telling the group head that a member is done and the active character's
// proximity test.
#include "runtime/core/guest.h"
#include "runtime/core/guest_string_ops.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"

namespace {

namespace AimItem {
inline constexpr uint32_t kNodeOffset = 4;  // an attachment's list node lies at item +4
inline constexpr uint32_t kSlotTypeDescriptor = 0;
}  // namespace AimItem

// Writes the angle and marks the scene object's world matrix stale.
void aim_store(uint32_t scene, uint32_t field, double angle) {
  stf32(scene + field, static_cast<float>(angle));
  st8(scene + SceneObjectApi::kWorldValid, 0);
}

}  // namespace

// EAX = this + 740.
GUEST_FUNCTION(0x63C10, GameObject_SetTargetPointOnly) {
  uint32_t self = c.g_ecx;
  uint32_t t = self + GameObject::kTargetPoint;
  st32(t + Vec4::kX, c.arg(0));
  st32(t + Vec4::kY, c.arg(1));
  st32(t + Vec4::kZ, c.arg(2));
  st32(t + Vec4::kW, c.arg(3));
  st32(self + GameObject::kTargetPointer, t);
  c.g_eax = t;
  c.ret(16);
}

// (rate): pitch and yaw a share of the way towards the target point; ST0 = the yaw to it.
GUEST_FUNCTION(0x63DF0, GameObject_PitchYawTowardsTarget) {
  uint32_t self = c.g_ecx;
  float rate = c.arg_f32(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.fpush(static_cast<double>(ldf32(guest_data::FloatZero)));
    c.ret(4);
    return;
  }
  uint32_t rot = scene + SceneObjectApi::kRotation;
  float p0 = ldf32(rot + Vec4::kX);
  float y0 = ldf32(rot + Vec4::kY);
  c.icall_this(site(1), guest_addr::GameObject_ElevationToPoint, self, self + GameObject::kTargetPoint);
  float e = static_cast<float>(c.fpop());
  c.icall_this(site(2), guest_addr::GameObject_YawFromPoint, self, self + GameObject::kTargetPoint);
  float y = static_cast<float>(c.fpop());
  c.icall_cdecl(site(3), guest_addr::AngleLerp, p0, e, rate);
  aim_store(scene, SceneObjectApi::kRotation + Vec4::kX, c.fpop());
  c.icall_cdecl(site(4), guest_addr::AngleLerp, y0, y, rate);
  aim_store(scene, SceneObjectApi::kRotation + Vec4::kY, c.fpop());
  c.fpush(static_cast<double>(y));
  c.ret(4);
}

// (rate): the model's pitch and yaw a share of the way towards the active character; ST0 = the yaw
// to the character.
GUEST_FUNCTION(0x64060, GameObject_AimModelAtActiveCharacter) {
  uint32_t self = c.g_ecx;
  float rate = c.arg_f32(0);
  GuestLocal v(c, Vec4::kSize);
  guest_copy(v.addr(), ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition, Vec4::kSize);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = scene != 0 ? ld32(scene + SceneObject::kAttachHead) : 0;
  if (node == 0 || node == AimItem::kNodeOffset) {
    v.release();
    c.fpush(static_cast<double>(ldf32(guest_data::FloatZero)));
    c.ret(4);
    return;
  }
  uint32_t item = node - AimItem::kNodeOffset;
  uint32_t rot = item + SceneObjectApi::kRotation;
  float r0 = ldf32(rot + Vec4::kX);
  float r1 = ldf32(rot + Vec4::kY);
  uint32_t r2 = ld32(rot + Vec4::kZ);
  c.icall_this(site(1), guest_addr::GameObject_ElevationToPoint, self, v.addr());
  float e = static_cast<float>(c.fpop());
  c.icall_this(site(2), guest_addr::GameObject_YawFromPoint, self, v.addr());
  float y = static_cast<float>(c.fpop());
  c.icall_cdecl(site(3), guest_addr::AngleLerp, r0, e, rate);
  float a = static_cast<float>(c.fpop());
  c.icall_cdecl(site(4), guest_addr::AngleLerp, r1, y, rate);
  stf32(rot + Vec4::kY, static_cast<float>(c.fpop()));
  stf32(rot + Vec4::kX, a);
  st32(rot + Vec4::kZ, r2);
  st8(item + SceneObjectApi::kWorldValid, 0);
  v.release();
  c.fpush(static_cast<double>(y));
  c.ret(4);
}

// (flag): the head of the object's group chain counts it when the head is a model spawner.
GUEST_FUNCTION(0x63E90, GameObject_NotifyGroupHead) {
  uint32_t self = c.g_ecx;
  uint32_t flag = c.arg(0);
  c.icall_std(site(1), guest_addr::ListNode_FirstPayload, self + GameObject::kGroupLink);
  uint32_t head = c.g_eax;
  if (head != 0) {
    c.vcall(site(2), head, AimItem::kSlotTypeDescriptor);
    if (class_chain_contains(c.g_eax, guest_data::ModelSpawner_TypeDescriptor)) {
      c.icall_this(site(3), guest_addr::ModelSpawner_MemberGone, head, self, flag);
    }
  }
  c.ret(4);
}

// (ignored): AL = whether the active character is within the squared limit; AH = the high byte
// of the comparison's status word.
GUEST_FUNCTION(0x63EE0, GameObject_IsActiveCharacterNear) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_cdecl(site(1), guest_addr::DistanceSquaredFromActiveCharacter, scene + SceneObjectApi::kPosition, 0.0f);
  double d = c.fpop();
  c.fcom(d, ldf32(guest_data::FloatTen));
  c.fnstsw_ax();
  c.set_al(c.g_fpu_cmp == 1 ? 0 : 1);
  c.ret(4);
}
