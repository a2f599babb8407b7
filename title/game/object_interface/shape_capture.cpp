// Shape capture steps and attachment points: the object's shape point (0x10000005) and second
// point (0x1000002E), captured lazily from the model's attachment points with a limited number of
// tries, their readers, the forwarder to an owner's slot 75, the record copy and the evaluation
// of every shape the object sees.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"

namespace {

// (A.x, A.y, A.z, 1.0) times the matrix into the three floats at dst.
void shape_capture_transform_point(GuestContext& c, uint32_t ret, uint32_t answer, uint32_t matrix,
                                   uint32_t dst) {
  GuestLocal v(c, Vec4::kSize);
  GuestLocal out(c, Vec4::kSize);
  GuestVec3{v.addr()}.copy_from(GuestVec3{answer + AttachPointRecord::kPoint});
  stf32(v + Vec4::kW, 1.0f);
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), matrix);
  GuestVec3{dst}.copy_from(GuestVec3{out.addr()});
}

// Converts an answer by its kind into a local shape that is not kept.
// Its three calls are the call sites first, first + 1 and first + 2.
void shape_capture_convert(GuestContext& c, GuestSite site, uint32_t first, uint32_t record) {
  GuestLocal out(c, AttachPointRecord::kConvertedSize);
  switch (ld8(record + AttachPointRecord::kKind)) {
    case AttachPointRecord::kKindOrientedBox:
      c.icall_this(site(first), guest_addr::Volume_GetOrientedBox, record, out.addr());
      break;
    case AttachPointRecord::kKindPointFrame:
      c.icall_this(site(first + 1), guest_addr::Volume_GetSphere, record, out.addr());
      break;
    case AttachPointRecord::kKindSegment:
      c.icall_cdecl(site(first + 2), guest_addr::Shape_GetCapsuleSegment, record, out.addr());
      break;
    default:
      break;
  }
}

uint8_t shape_capture_update_mode(uint8_t mode, bool world) {
  return world ? static_cast<uint8_t>((mode | GameObjectShape::kStoredWorld) &
                                      ~GameObjectShape::kStoredLocal)
               : static_cast<uint8_t>((mode | GameObjectShape::kStoredLocal) &
                                      ~GameObjectShape::kStoredWorld);
}

}  // namespace

// The base's capture step: AL = 1 when the shape point was captured now.
GUEST_FUNCTION(0x78120, GameObject_CaptureShapePoint) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + GameObject::kStepMode) & GameObjectShape::kNoShape) != 0 ||
      ld8(self + GameObject::kStepBudgetA) == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestLocal answer(c, AttachPointRecord::kSize);
  GuestLocal matrix(c, Matrix4::kSize);
  bool missed = false;
  {
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene,
                 GameObjectShape::kShapePointId, answer.addr(), GameObjectShape::kShapeQueryFlags,
                 0u);
    if (c.g_eax == 0) {
      st8(self + GameObject::kStepBudgetA, ld8(self + GameObject::kStepBudgetA) - 1);
      missed = true;
    }
  }
  if (missed) {
    matrix.release();
    answer.release();
    c.set_al(0);
    c.ret(0);
    return;
  }
  {
    c.icall_this(site(2), guest_addr::SceneNode_BuildLocalMatrix, scene, matrix.addr());
    uint16_t flags = ld16(answer + AttachPointRecord::kFlags);
    st16(self + GameObjectShape::kFlags, flags);
    if ((flags & AttachPointRecord::kFlagShape) != 0) {
      st8(self + GameObject::kStepMode, ld8(self + GameObject::kStepMode) | GameObjectShape::kIsShape);
    }
    st8(self + GameObjectShape::kKind, ld8(answer + AttachPointRecord::kKind));
    st8(self + GameObjectShape::kKindPad, 0);
    bool world = (flags & AttachPointRecord::kFlagWorld) != 0 &&
                 (ld8(self + GameObject::kStepMode) & GameObjectShape::kNeverTransform) == 0;
    if (world) {
      shape_capture_transform_point(c, site(3), answer.addr(), matrix.addr(),
                                    self + GameObjectShape::kPoint);
    } else {
      GuestVec3{self + GameObjectShape::kPoint}.copy_from(
          GuestVec3{answer + AttachPointRecord::kPoint});
    }
    st8(self + GameObject::kStepMode,
        shape_capture_update_mode(ld8(self + GameObject::kStepMode), world));
    c.icall_this(site(4), guest_addr::Matrix_GetAxisLengths, matrix.addr(),
                 self + GameObjectShape::kScale, self + GameObjectShape::kScale + Vec4::kY,
                 self + GameObjectShape::kScale + Vec4::kZ);
  }
  matrix.release();
  answer.release();
  st8(self + GameObject::kStepMode, ld8(self + GameObject::kStepMode) |
                                        GameObjectShape::kScaleCaptured | GameObjectShape::kCaptured);
  st8(self + GameObject::kStepBudgetA, 0);
  c.set_al(1);
  c.ret(0);
}

// (mode): the mode byte and five tries; slot 74 up to five times until one answers true.
GUEST_FUNCTION(0x782E0, GameObject_SetModeAndStep) {
  uint32_t self = c.g_ecx;
  st8(self + GameObject::kStepMode, static_cast<uint8_t>(c.arg(0)));
  st8(self + GameObject::kStepBudgetA, GameObjectShape::kModeTries);
  uint8_t result = 0;
  for (uint32_t i = 0; i < GameObjectShape::kModeTries; ++i) {
    c.vcall(site(1), self, GameObjectShape::kSlotCaptureStep);
    result = c.al();
    if (result != 0) {
      result = 1;
      break;
    }
  }
  c.set_al(result);
  c.ret(4);
}

// AL = 0 while an owned object is set or the capture fails, else whether the shape is a shape.
GUEST_FUNCTION(0x780E0, GameObject_TryStateStep) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObject::kOwnedObject) != 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  if ((ld8(self + GameObject::kStepMode) & GameObjectShape::kCaptured) == 0) {
    c.vcall(site(1), self, GameObjectShape::kSlotCaptureStep);
    if (c.al() == 0) {
      c.set_al(0);
      c.ret(0);
      return;
    }
  }
  c.set_al((ld8(self + GameObject::kStepMode) & GameObjectShape::kIsShape) != 0 ? 1 : 0);
  c.ret(0);
}

// (out, sceneObject): EAX = slot 75 of the scene object's owner with (out).
GUEST_FUNCTION(0x78320, InvokeLinked324Slot75) {
  uint32_t owner = ld32(c.arg(1) + SceneObject::kLinkA);
  c.vcall(site(1), owner, GameObjectShape::kSlotShape, c.arg(0));
  c.ret(0);
}

// (source): member by member; EAX = this.
GUEST_FUNCTION(0x78340, AttachPointRecord_Copy) {
  uint32_t self = c.g_ecx;
  uint32_t src = c.arg(0);
  auto copy_float = [](uint32_t dst, uint32_t from) {
    stf32(dst, static_cast<float>(x87_load_f32(from)));
  };
  st32(self + AttachPointRecord::kPoint, ld32(src + AttachPointRecord::kPoint));
  for (uint32_t i = 1; i < 4; ++i) {
    copy_float(self + AttachPointRecord::kPoint + 4 * i, src + AttachPointRecord::kPoint + 4 * i);
  }
  st32(self + AttachPointRecord::kRotation, ld32(src + AttachPointRecord::kRotation));
  for (uint32_t i = 1; i < 4; ++i) {
    copy_float(self + AttachPointRecord::kRotation + 4 * i,
               src + AttachPointRecord::kRotation + 4 * i);
  }
  st32(self + AttachPointRecord::kExtents, ld32(src + AttachPointRecord::kExtents));
  st32(self + AttachPointRecord::kExtentY, ld32(src + AttachPointRecord::kExtentY));
  st32(self + AttachPointRecord::kExtentZ, ld32(src + AttachPointRecord::kExtentZ));
  st16(self + AttachPointRecord::kFlags, ld16(src + AttachPointRecord::kFlags));
  st8(self + AttachPointRecord::kByte46, ld8(src + AttachPointRecord::kByte46));
  st8(self + AttachPointRecord::kKind, ld8(src + AttachPointRecord::kKind));
  c.g_eax = self;
  c.ret(4);
}

// AL = 1 when the second point was captured now.
GUEST_FUNCTION(0x783B0, GameObject_CapturePoint2E) {
  uint32_t self = c.g_ecx;
  if (ld8(self + GameObject::kStepBudgetB) == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestLocal answer(c, AttachPointRecord::kSize);
  GuestLocal matrix(c, Matrix4::kSize);
  bool missed = false;
  {
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene,
                 GameObjectShape::kSecondPointId, answer.addr(),
                 GameObjectShape::kSecondQueryFlags, 0u);
    if (c.g_eax == 0) {
      st8(self + GameObject::kStepBudgetB, ld8(self + GameObject::kStepBudgetB) - 1);
      missed = true;
    }
  }
  if (missed) {
    matrix.release();
    answer.release();
    c.set_al(0);
    c.ret(0);
    return;
  }
  {
    c.icall_this(site(2), guest_addr::SceneNode_BuildLocalMatrix, scene, matrix.addr());
    stf32(self + GameObjectShape::kSecondPointW, 1.0f);
    bool world = (ld16(answer + AttachPointRecord::kFlags) & AttachPointRecord::kFlagWorld) != 0;
    if (world) {
      shape_capture_transform_point(c, site(3), answer.addr(), matrix.addr(),
                                    self + GameObjectShape::kSecondPoint);
    } else {
      GuestVec3{self + GameObjectShape::kSecondPoint}.copy_from(
          GuestVec3{answer + AttachPointRecord::kPoint});
    }
    st8(self + GameObject::kInterfaceOptions,
        shape_capture_update_mode(ld8(self + GameObject::kInterfaceOptions), world) |
            GameObjectShape::kCaptured);
  }
  matrix.release();
  answer.release();
  st8(self + GameObject::kStepBudgetB, 0);
  c.set_al(1);
  c.ret(0);
}

// (out): AL = 1 with out = the second point (turned by the current local matrix when stored
// local) and w = 0.0; AL = 0 and out untouched when it cannot be captured.
GUEST_FUNCTION(0x784F0, GameObject_GetPoint2E) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  if ((ld8(self + GameObject::kInterfaceOptions) & GameObjectShape::kCaptured) == 0) {
    c.call_this(site(1), GameObject_CapturePoint2E, self);
    if (c.al() == 0) {
      c.ret(4);
      return;
    }
  }
  {
    GuestLocal v(c, Vec4::kSize);
    GuestLocal matrix(c, Matrix4::kSize);
    GuestVec4{v.addr()}.copy_from(GuestVec4{self + GameObjectShape::kSecondPoint});
    if ((ld8(self + GameObject::kInterfaceOptions) & GameObjectShape::kStoredLocal) != 0) {
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      c.icall_this(site(2), guest_addr::SceneNode_BuildLocalMatrix, scene, matrix.addr());
      c.icall_std(site(3), guest_addr::Xgx_VectorTransform, v.addr(), v.addr(), matrix.addr());
    }
    GuestVec3{out}.copy_from(GuestVec3{v.addr()});
    stf32(out + Vec4::kW, 0.0f);
  }
  c.set_al(1);
  c.ret(4);
}

// ST0 = the second point's height above the object (world) or its captured local height; the
// title's zero when it cannot be captured.
GUEST_FUNCTION(0x785B0, GameObject_QueryValue836) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + GameObject::kInterfaceOptions) & GameObjectShape::kCaptured) == 0) {
    c.call_this(site(1), GameObject_CapturePoint2E, self);
    if (c.al() == 0) {
      c.fpush(static_cast<double>(ldf32(guest_data::FloatZero)));
      c.ret(0);
      return;
    }
  }
  c.fpush(static_cast<double>(ldf32(self + GameObjectShape::kSecondPointY)));
  if ((ld8(self + GameObject::kInterfaceOptions) & GameObjectShape::kStoredWorld) != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    c.st(0) = c.fprec_sub(c.st(0),
                          static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kY)));
  }
  c.ret(0);
}

// Every shape the object sees, converted and dropped: the answers of point 0x10000005 (when the
// shape is captured and is a shape), the shape of slot 75, and the second point.
GUEST_FUNCTION(0x785F0, GameObject_EvaluateShapes) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal record(c, AttachPointRecord::kSize);
    GuestLocal point(c, Vec4::kSize);
    if (ld32(self + GameObject::kOwnedObject) == 0) {
      bool captured = (ld8(self + GameObject::kStepMode) & GameObjectShape::kCaptured) != 0;
      if (!captured) {
        c.vcall(site(1), self, GameObjectShape::kSlotCaptureStep);
        captured = c.al() != 0;
      }
      if (captured && (ld8(self + GameObject::kStepMode) & GameObjectShape::kIsShape) != 0) {
        uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
        uint32_t previous = 0;
        for (;;) {
          c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, scene,
                       GameObjectShape::kShapePointId, record.addr(), 0u, previous);
          previous = c.g_eax;
          if (previous == 0) break;
          shape_capture_convert(c, site, 3, record.addr());
        }
      }
    }
    c.vcall(site(6), self, GameObjectShape::kSlotShape, record.addr());
    if (c.g_eax != 0) shape_capture_convert(c, site, 7, record.addr());
    c.call_this(site(10), GameObject_GetPoint2E, self, point.addr());
  }
  c.ret(0);
}
