// Object shape and overlap push-out: the 48-byte shape record a game object gives of itself
// (taken from its owned object's attachment, or built from its captured shape and its local
// matrix), and the base routine that pushes the object out of another shape.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kOwnedQueryFlags = 32;
constexpr uint16_t kFromOwnedObject = 0x08;
// The result record of the shape-pair test: the push-out vector at +8.
constexpr uint32_t kPushOut = 8;
constexpr uint32_t kPairResultSize = 64;

}  // namespace

// (out): AL = 1 with out = the object's shape, 0 when it has none now.
GUEST_FUNCTION(0x7A700, GameObject_GetShape) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  if ((ld8(self + GameObject::kStepMode) & GameObjectShape::kNoShape) != 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  if ((ld8(self + GameObject::kStepMode) & GameObjectShape::kCaptured) == 0) {
    c.vcall(site(1), self, GameObjectShape::kSlotCaptureStep);
    if (c.al() == 0) {
      c.set_al(0);
      c.ret(4);
      return;
    }
  }
  uint8_t result = 1;
  {
    GuestLocal buffer(c, AttachPointRecord::kSize);
    GuestLocal matrix(c, Matrix4::kSize);
    GuestLocal lengths(c, Vec4::kSize);
    bool done = false;
    uint32_t owned = ld32(self + GameObject::kOwnedObject);
    if (owned != 0) {
      uint32_t owned_scene = ld32(owned + RegisteredObject::kSceneObject);
      if (owned_scene != 0) {
        c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, owned_scene,
                     GameObjectShape::kShapePointId, buffer.addr(), kOwnedQueryFlags, 0u);
        if (c.g_eax != 0) {
          guest_copy(out, buffer.addr(), AttachPointRecord::kSize);
          st16(out + AttachPointRecord::kFlags,
               ld16(out + AttachPointRecord::kFlags) | kFromOwnedObject);
          done = true;
        }
      }
    }
    if (!done) {
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      c.icall_this(site(3), guest_addr::SceneNode_BuildLocalMatrix, scene, matrix.addr());
      GuestVec3{out + AttachPointRecord::kPoint}.copy_from(GuestVec3{self + GameObjectShape::kPoint});
      stf32(out + AttachPointRecord::kPoint + Vec4::kW, 1.0f);
      if ((ld8(self + GameObject::kStepMode) & GameObjectShape::kStoredLocal) != 0) {
        c.icall_std(site(4), guest_addr::Xgx_VectorTransform, out + AttachPointRecord::kPoint,
                    out + AttachPointRecord::kPoint, matrix.addr());
      }
      c.icall_this(site(5), guest_addr::Matrix_GetAxisLengths, matrix.addr(),
                   lengths + Vec4::kX, lengths + Vec4::kY, lengths + Vec4::kZ);
      float lx = ldf32(lengths + Vec4::kX);
      float ly = ldf32(lengths + Vec4::kY);
      float lz = ldf32(lengths + Vec4::kZ);
      float m;
      if (lx < ly) {
        m = ly < lz ? lz : ly;
      } else {
        m = lx < lz ? lz : lx;
      }
      float floor = ldf32(guest_data::NormaliseMinLength_2F03A0);
      if (m < floor) m = floor;
      for (uint32_t i = 0; i < 3; ++i) {
        stf32(out + AttachPointRecord::kExtents + 4 * i,
              static_cast<float>(c.fprec(
                  static_cast<double>(ldf32(self + GameObjectShape::kScale + 4 * i)) *
                  static_cast<double>(m))));
      }
      c.icall_this(site(6), guest_addr::MatrixToQuat, out + AttachPointRecord::kRotation,
                   matrix.addr());
      st16(out + AttachPointRecord::kFlags, ld16(self + GameObjectShape::kFlags));
      st8(out + AttachPointRecord::kKind, ld8(self + GameObjectShape::kKind));
    }
  }
  c.set_al(result);
  c.ret(4);
}

// (otherShape, sceneObject): AL = 1 when the shape of the scene object's owner overlaps the
// other shape and this object was pushed out by the test's vector.
GUEST_FUNCTION(0x7A920, GameObject_ResolveShapeOverlap) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  uint32_t scene_arg = c.arg(1);
  uint8_t moved = 0;
  {
    GuestLocal shape(c, AttachPointRecord::kSize);
    GuestLocal result(c, kPairResultSize);
    c.vcall(site(1), ld32(scene_arg + SceneObject::kLinkA), GameObjectShape::kSlotShape,
            shape.addr());
    if (c.g_eax != 0) {
      c.icall_cdecl(site(2), guest_addr::ShapePair_Test, other, shape.addr(), scene_arg,
                    result.addr());
      if (c.al() != 0) {
        uint32_t s = ld32(self + RegisteredObject::kSceneObject);
        for (uint32_t i = 0; i < 3; ++i) {
          uint32_t p = s + SceneObjectApi::kPosition + 4 * i;
          stf32(p, static_cast<float>(c.fprec(static_cast<double>(ldf32(p)) -
                                              static_cast<double>(ldf32(result + kPushOut + 4 * i)))));
        }
        st8(s + SceneObjectApi::kWorldValid, 0);
        moved = 1;
      }
    }
  }
  c.set_al(moved);
  c.ret(8);
}
