// Model motion deltas: the turn and the movement the object's animated model reports since the
// last query, applied to the object's scene object.
#include "runtime/core/guest.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint8_t kDeltaTurn = 0x01;
constexpr uint8_t kDeltaMove = 0x02;
// Moves on its own, without kDeltaMove; with both set the movement is still applied once,
// flattened.
constexpr uint8_t kDeltaMoveFlat = 0x04;

}  // namespace

// (flags, weights): AL = the model's status byte, 8 without a model item.
GUEST_FUNCTION(0x77710, GameObject_ApplyModelDelta) {
  uint32_t self = c.g_ecx;
  uint8_t flags = static_cast<uint8_t>(c.arg(0));
  uint32_t weights = c.arg(1);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // A zero scene also yields item 0, so past the check below the scene can be used without another
  // test.
  uint32_t item = object_interface_model_item_of_scene(scene);
  if (item == 0) {
    c.set_al(MotionRecord::kStatusNoModel);
    c.ret(8);
    return;
  }
  uint8_t status;
  {
    // The inner braces end the guest locals before c.ret pops the two arguments; status is
    // declared outside to outlive them.
    GuestLocal rec(c, MotionRecord::kSize);
    GuestLocal angles(c, Vec4::kSize);
    GuestLocal matrix(c, Matrix4::kSize);
    GuestLocal moved(c, Vec4::kSize);
    c.icall_this(site(1), guest_addr::AnimatedModel_QueryMotion, item, rec.addr(),
                 MotionRecord::kQuerySelector, MotionRecord::kQueryFlags);
    // Taken at once, because the calls below may overwrite EAX.
    status = c.al();
    if ((flags & kDeltaTurn) != 0) {
      c.icall_this(site(2), guest_addr::Transform_GetAngles, rec + MotionRecord::kTurn,
                   angles.addr(), kObjectInterfaceRotationMode);
      for (uint32_t i = 0; i < 4; ++i) {
        c.fpush(static_cast<double>(ldf32(angles + 4 * i)));
        // Each angle is scaled by its own weight at the current FPU precision, then rounded to a
        // float: angles (0.5, 1, 1.5, 2) with weights (1, 1, 1, 0) become (0.5, 1, 1.5, 0).
        c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(weights + 4 * i)));
        stf32(angles + 4 * i, static_cast<float>(c.fpop()));
      }
      c.icall_this(site(3), guest_addr::SceneObject_AddVector216, scene, angles.addr());
      // Must follow the addition, so that the yaw being wrapped already includes the turn. The
      // result comes back on the FPU stack and the pop below keeps it balanced.
      c.icall_cdecl(site(4), guest_addr::WrapAngle, ldf32(scene + SceneObjectApi::kYaw));
      stf32(scene + SceneObjectApi::kYaw, static_cast<float>(c.fpop()));
      // The yaw was stored directly, so the cached world matrix has to be marked for rebuilding.
      st8(scene + SceneObjectApi::kWorldValid, 0);
    }
    if ((flags & (kDeltaMove | kDeltaMoveFlat)) != 0) {
      // Built after the turn, so with both kinds of flag the movement follows the new orientation.
      c.icall_this(site(5), guest_addr::BuildRotationMatrix, matrix.addr(),
                   scene + SceneObjectApi::kRotation, kObjectInterfaceRotationMode);
      c.icall_std(site(6), guest_addr::Xgx_VectorTransform, moved.addr(),
                  rec + MotionRecord::kMovement, matrix.addr());
      // Cleared after the transform: the vertical part is dropped in the scene's frame, not in the
      // model's own.
      if ((flags & kDeltaMoveFlat) != 0) stf32(moved + Vec4::kY, 0.0f);
      c.icall_this(site(7), guest_addr::SceneObject_Translate, scene, moved.addr());
    }
  }
  c.set_al(status);
  c.ret(8);
}

// (out, flags): out = the raw movement; with flags bit 1 turned into the object's orientation and
// applied. AL = the model's status byte, 8 (out untouched) without a model item.
GUEST_FUNCTION(0x77630, GameObject_ApplyModelOffset) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint8_t flags = static_cast<uint8_t>(c.arg(1));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = object_interface_model_item_of_scene(scene);
  if (item == 0) {
    c.set_al(MotionRecord::kStatusNoModel);
    c.ret(8);
    return;
  }
  uint8_t status;
  {
    GuestLocal rec(c, MotionRecord::kSize);
    GuestLocal matrix(c, Matrix4::kSize);
    c.icall_this(site(1), guest_addr::AnimatedModel_QueryMotion, item, rec.addr(),
                 MotionRecord::kQuerySelector, MotionRecord::kQueryFlags);
    status = c.al();
    // Copied before the flag test, so the caller gets the movement even when nothing is applied.
    GuestVec4{out}.copy_from(GuestVec4{rec + MotionRecord::kMovement});
    // The flat bit 0x04 has no effect in this function.
    if ((flags & kDeltaMove) != 0) {
      c.icall_this(site(2), guest_addr::BuildRotationMatrix, matrix.addr(),
                   scene + SceneObjectApi::kRotation, kObjectInterfaceRotationMode);
      // Source and destination are the same vector, so the caller's out ends up holding the turned
      // movement that is applied.
      c.icall_std(site(3), guest_addr::Xgx_VectorTransform, out, out, matrix.addr());
      c.icall_this(site(4), guest_addr::SceneObject_Translate, scene, out);
    }
  }
  c.set_al(status);
  c.ret(8);
}
