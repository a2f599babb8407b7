// Parameter-block colour and model replacement: the colour words of an object's member block,
// derived from its resource data or sampled from the world, or copied from another block; and the
// swap of the object's animated model for one of another type.
#include "runtime/core/guest.h"
#include "title/engine/lists/model_item.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

constexpr uint8_t kNodeMarkedForRemoval = 0x10;

}  // namespace

// (block): the block's colour from the resource node's packed colour (limited to 0.25..0.7) or,
// without one, from the world at the object's position, adjusted by the shared colour grade.
GUEST_FUNCTION(0x78D90, GameObject_ProcessNodeWord144) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t packed = node != 0 ? ld32(node + ParamColour::kNodePacked) : 0;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal result(c, Vec4::kSize);
    GuestLocal rgb(c, Vec4::kSize);
    if (packed == 0) {
      c.icall_cdecl(site(1), guest_addr::SampleGroundColour, result.addr(),
                    scene + SceneObjectApi::kPosition, ParamColour::kSampleUpBits,
                    ParamColour::kSampleDownBits);
      GuestVec3{rgb.addr()}.copy_from(GuestVec3{result.addr()});
    } else {
      double k1 = static_cast<double>(ldf32(guest_data::Float_30E5F8));
      double k2 = static_cast<double>(ldf32(guest_data::Float_30E5F4));
      // The three channels stay on the x87 stack through their limits; each is rounded where it
      // is stored.
      double value[3];
      for (uint32_t i = 0; i < 3; ++i) {
        double b = static_cast<double>(ld8(node + ParamColour::kNodePacked + i));
        value[i] = c.fprec(c.fprec(b * k1) * k2);
      }
      double high = static_cast<double>(ldf32(guest_data::Float_2F1DB8));
      double low = static_cast<double>(ldf32(guest_data::FloatQuarter));
      for (uint32_t i = 0; i < 3; ++i) {
        double v = value[i];
        if (v > high) {
          st32(rgb + 4 * i, ParamColour::kHighBits);
        } else if (v < low) {
          st32(rgb + 4 * i, ParamColour::kLowBits);
        } else {
          stf32(rgb + 4 * i, static_cast<float>(value[i]));
        }
      }
    }
    c.icall_this(site(2), guest_addr::ColourGrade_Apply, guest_data::SharedColourGrade,
                 result.addr(), rgb.addr());
    uint32_t adjusted = c.g_eax;
    uint32_t r = ld32(adjusted + Vec4::kX);
    uint32_t g = ld32(adjusted + Vec4::kY);
    uint32_t b = ld32(adjusted + Vec4::kZ);
    st32(block + ParamColour::kColour + Vec4::kX, r);
    st32(block + ParamColour::kColour + Vec4::kY, g);
    st32(block + ParamColour::kColour + Vec4::kZ, b);
    stf32(block + ParamColour::kFourth, 0.0f);
    c.vcall(site(3), self, ParamColour::kSlotColourStep, block, 0u, 0u, ParamColour::kStepArgABits,
            ParamColour::kStepArgBBits, r, g, b);
  }
  c.ret(4);
}

// (source, target, owner): target takes source's colour; the class's colour slots run; owner's
// scene object takes target as its record.
GUEST_FUNCTION(0x78D00, GameObject_CopyParamColour) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t target = c.arg(1);
  uint32_t owner = c.arg(2);
  if (source != 0 && target != 0) {
    for (uint32_t i = 0; i < 3; ++i) {
      stf32(target + ParamColour::kColour + 4 * i,
            static_cast<float>(x87_load_f32(source + ParamColour::kColour + 4 * i)));
    }
    stf32(target + ParamColour::kFourth, 0.0f);
    c.vcall(site(1), self, ParamColour::kSlotColourRecord, target, 0u,
            source + ParamColour::kWord52, source + ParamColour::kWord4);
    c.vcall(site(2), self, ParamColour::kSlotColourStep, target, 1u, 0u, 0u, 0u, 0u, 0u, 0u);
    c.vcall(site(3), self, ParamColour::kSlotColourStep, target, 2u, 0u, 0u, 0u, 0u, 0u, 0u);
    if (owner != 0) c.icall_this(site(4), guest_addr::RegisteredObject_SetValue492, owner, target);
  }
  c.ret(12);
}

// (typeId): a new model of that type from the object's own type record, appended behind the old
// one, which is marked for removal; nothing when the model is of that type already.
GUEST_FUNCTION(0x79B10, GameObject_ReplaceModel) {
  uint32_t self = c.g_ecx;
  uint32_t type = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t old = object_interface_model_item_of_scene(scene);
  if (old != 0 && ld32(old + ModelItem::kTypedId) == type) {
    c.ret(4);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::CreateModelItem);
  uint32_t item = c.g_eax;
  c.icall_this(site(2), guest_addr::ResourceNode_FindTypeRecord,
               ld32(self + RegisteredObject::kResourceNode));
  uint32_t record = c.g_eax;
  c.vcall(site(3), item, ModelRecordObject::kSlotBind, record, type);
  if (c.al() != 0) {
    old = object_interface_model_item_of_scene(scene);
    if (old != 0) st8(old + ModelItem::kFlags, ld8(old + ModelItem::kFlags) | kNodeMarkedForRemoval);
    c.icall_this(site(4), guest_addr::SceneObject_Attach, scene, item);
  }
  c.ret(4);
}
