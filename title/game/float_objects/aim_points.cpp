// Where the charge slots aim from and at: the world point of the active character's attachment
// point, the point an object is aimed at, and the active character's forward axis with the
// rotation of its model.
#include "title/game/float_objects/float_objects_shared.h"

namespace {

// The unturned forward axis (0, 0, -1, 0).
void aim_points_put_axis(uint32_t out) {
  stf32(out + Vec4::kX, 0.0f);
  stf32(out + Vec4::kY, 0.0f);
  stf32(out + Vec4::kZ, -1.0f);
  stf32(out + Vec4::kW, 0.0f);
}

}  // namespace

// (out): AL = 1 with out = the attachment point's position, AL = 0 with out untouched.
GUEST_FUNCTION(0x0E1D90, ActiveCharacter_GetAttachPoint06) {
  uint32_t out = c.arg(0);
  uint32_t found = 0;
  {
    GuestLocal rec(c, AttachPointQuery::kSize);
    uint32_t scene = ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, SpawnedEffect::kAttachPoint,
                 rec.addr(), 1u, 0u);
    found = c.g_eax;
    if (found != 0) guest_copy(out, rec.addr() + AttachPointQuery::kPoint, Vec4::kSize);
  }
  c.set_al(found != 0 ? 1 : 0);
  c.ret(4);
}

// (out, object, unused): out = what the object's linked object answers, else its position.
GUEST_FUNCTION(0x0E1DE0, Object_GetTargetPoint) {
  uint32_t out = c.arg(0);
  uint32_t object = c.arg(1);
  {
    GuestLocal rec(c, AttachPointQuery::kSize);
    uint32_t scene = ld32(object + RegisteredObject::kSceneObject);
    c.icall_cdecl(site(1), guest_addr::InvokeLinked324Slot75, rec.addr(), scene);
    if (c.al() != 0) {
      guest_copy(out, rec.addr() + AttachPointQuery::kPoint, Vec4::kSize);
    } else {
      guest_copy(out, ld32(object + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition, Vec4::kSize);
    }
  }
  c.ret(12);
}

// (out): the vector (0, 0, -1, 0) turned by the scene object's rotation plus its model's rotation,
// angle by angle. The guest reads the character, its scene object and the model item without a
// test; without a character or scene object the axis stays unturned, without a model item the
// scene object's rotation alone turns it.
GUEST_FUNCTION(0x0E2410, ActiveCharacter_GetForwardAxis) {
  uint32_t out = c.arg(0);
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  uint32_t scene = ch == 0 ? 0 : ld32(ch + RegisteredObject::kSceneObject);
  if (scene == 0) {
    aim_points_put_axis(out);
    c.ret(4);
    return;
  }
  uint32_t item = object_interface_model_item_of_scene(scene);
  {
    GuestLocal angles(c, Vec4::kSize);
    GuestLocal matrix(c, Matrix4::kSize);
    GuestLocal axis(c, Vec4::kSize);
    GuestLocal result(c, Vec4::kSize);
    for (uint32_t i = 0; i < 4; ++i) {
      double a = static_cast<double>(ldf32(scene + SceneObjectApi::kRotation + 4 * i));
      if (item != 0) a = c.fprec(a + static_cast<double>(ldf32(item + SceneObjectApi::kRotation + 4 * i)));
      stf32(angles.addr() + 4 * i, static_cast<float>(a));
    }
    c.icall_this(site(1), guest_addr::BuildRotationMatrix, matrix.addr(), angles.addr(), 4u);
    aim_points_put_axis(axis.addr());
    c.icall_std(site(2), guest_addr::Xgx_VectorTransform, result.addr(), axis.addr(), matrix.addr());
    guest_copy(out, result.addr(), Vec4::kSize);
  }
  c.ret(4);
}
