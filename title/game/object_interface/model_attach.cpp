// Attaching model resources: the data record, the variant and the kind of item a game object's
// model is built from, the model scale copied into the scene object, and the new item appended to
// the scene object's attachments (the first one made becomes the object's model item).
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

constexpr uint32_t kOptionAnimatedItem = 0x01;
// A caller's variant of this class is replaced by the resource's, whatever class the resource's
// has, provided the resource's is not 0.
constexpr uint32_t kClassVariantSoft = 0x02;  // gives way to the resource's variant
constexpr uint32_t kClassVariant3 = 0x03;
constexpr uint32_t kClassVariant4 = 0x04;

// A float copied through the x87 (FLD / FSTP).
void model_attach_copy_float(uint32_t dst, uint32_t src) {
  stf32(dst, static_cast<float>(x87_load_f32(src)));
}

}  // namespace

// (variantId, typeId, options, resource, useScale): EAX = the new item, or 0.
GUEST_FUNCTION(0x77260, GameObject_AttachModelResource) {
  uint32_t self = c.g_ecx;
  uint32_t variant_arg = c.arg(0);
  uint32_t type_arg = c.arg(1);
  uint32_t options = c.arg(2);
  uint32_t resource = c.arg(3);
  uint8_t use_scale = static_cast<uint8_t>(c.arg(4));

  // A resource passed in takes precedence over the object's own node. Both may be 0, so later uses
  // test r first.
  uint32_t r = resource != 0 ? resource : ld32(self + RegisteredObject::kResourceNode);
  uint32_t v = variant_arg;
  uint32_t record = 0;
  uint32_t type = 0;
  // kGeneral means the resource has not settled the type, kType means a type ID still has to be
  // looked up, and kRecord means the record is already in hand. On kRecord the object's
  // kModelTypeId is left as it was.
  enum class Path { kGeneral, kType, kRecord } path = Path::kGeneral;

  if (use_scale != 0 && r != 0) {
    c.icall_this(site(1), guest_addr::ResourceNode_GetIndexedRecord, r);
    uint32_t s = c.g_eax;
    model_attach_copy_float(self + GameObject::kScale, s + ModelScaleRecord::kScaleX);
    model_attach_copy_float(self + GameObject::kScale + Vec4::kY, s + ModelScaleRecord::kScaleY);
    model_attach_copy_float(self + GameObject::kScale + Vec4::kZ, s + ModelScaleRecord::kScaleZ);
    // With a variant of 0 the resource contributes its scale alone; variant and type stay with the
    // caller.
    uint32_t i = ld32(r + ResourceNodeModel::kVariantId);
    if (i != 0) {
      uint32_t cls = object_interface_id_class(i);
      // Class 3 or 4 of the resource wins outright. Otherwise the caller's class decides:
      // 0x02000175 gives way to 0x01000010, while 0x03000030 stays against 0x02000010.
      if (cls == kClassVariant4 || cls == kClassVariant3) {
        v = i;
      } else if (object_interface_id_class(variant_arg) == kClassVariantSoft) {
        v = i;
      }
      uint32_t own_type = ld32(r + ResourceNodeModel::kTypeId);
      if (own_type != 0) {
        type = own_type;
        path = Path::kType;
      } else {
        c.icall_this(site(2), guest_addr::ResourceNode_FindTypeRecord, r);
        if (c.g_eax != 0) {
          record = c.g_eax;
          path = Path::kRecord;
        }
      }
    }
  }

  // Also reached when the resource supplied a variant but neither a type ID nor a type record; v
  // then keeps the resource's variant.
  if (path == Path::kGeneral) {
    if (type_arg != 0) {
      type = type_arg;
      path = Path::kType;
    } else if (r != 0) {
      c.icall_this(site(3), guest_addr::ResourceNode_FindTypeRecord, r);
      record = c.g_eax;
      st32(self + GameObject::kModelTypeId,
           ld32(ld32(record + ModelDataRecord::kData) + ModelDataRecord::kDataTypeId));
    }
  }
  // Tested separately, not as an else, because the block above may just have switched the path to
  // kType.
  if (path == Path::kType) {
    // Stored before the lookup, so the new type ID remains even when no record is found.
    st32(self + GameObject::kModelTypeId, type);
    c.icall_cdecl(site(4), guest_addr::SortedKeyTable_Find, type);
    record = c.g_eax;
  }

  // Checked after the type is resolved: without a scene object the type ID may have changed, but
  // the variant ID has not.
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0;
    c.ret(20);
    return;
  }
  // Runs whatever use_scale was and before the record test, so a failed attachment still refreshes
  // the scene object's scale.
  model_attach_copy_float(scene + SceneObjectApi::kScale, self + GameObject::kScale);
  model_attach_copy_float(scene + SceneObjectApi::kScale + Vec4::kY,
                          self + GameObject::kScale + Vec4::kY);
  model_attach_copy_float(scene + SceneObjectApi::kScale + Vec4::kZ,
                          self + GameObject::kScale + Vec4::kZ);
  stf32(scene + SceneObjectApi::kScale + Vec4::kW, 0.0f);
  st8(scene + SceneObjectApi::kWorldValid, 0);
  if (record == 0) {
    c.g_eax = 0;
    c.ret(20);
    return;
  }
  // Written before the item is made; a creation that answers 0 still leaves the new variant here.
  st32(self + GameObject::kModelVariantId, v);
  uint32_t item;
  if ((options & kOptionAnimatedItem) != 0) {
    c.icall_cdecl(site(5), guest_addr::AnimatedModelEx_CreateFromPackage, record, v);
    item = c.g_eax;
    if (item != 0) {
      // The controller is set up before the item is attached to the scene object.
      c.icall_this(site(6), guest_addr::Object_EnsureSubObjects, item,
                   AnimatedModelItem::kSubObjectController);
      c.icall_this(site(7), guest_addr::SceneObject_Attach, scene, item);
    }
  } else {
    c.icall_cdecl(site(8), guest_addr::CreateItemForTypedRecord, record, v);
    item = c.g_eax;
    if (item != 0) c.icall_this(site(9), guest_addr::SceneObject_Attach, scene, item);
  }
  // Five 4-byte arguments make the 20 bytes that every exit pops.
  c.g_eax = item;
  c.ret(20);
}
