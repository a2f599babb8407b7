// Small methods the game-object classes call on themselves: a snapshot of the transform, the
// animated model with a randomised start, moving under a path constraint, easing the rotation to
// zero, shrinking the model to a point and growing it back, and two wrappers over the scene
// object and its model item.
#include "title/game/object_core/game_object_utils.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_large_routine_driver.h"

namespace {

namespace GameObjectUtil {
// Slots count vtable words of four bytes, so slot 83 lies 332 bytes into the table and slot 34
// lies 136 bytes in.
inline constexpr uint32_t kSlotApplyParams = 83;   // (address of the parameter block at +1020)
inline constexpr uint32_t kSlotNotifyScale = 34;   // (float); answers a float that is dropped
inline constexpr uint32_t kParamBlock = 1020;
inline constexpr uint32_t kSnapEventId = 0x16000004u;  // the event that snaps the scale back
inline constexpr uint32_t kPointScaleBits = 0x3C23D70Au;  // 0.01
inline constexpr float kModelRate = 60.0f;
inline constexpr float kNotifyValue = 0.1f;
// AttachAnimatedModel passes channels 0, 1 and 2 with the same two settings that follow.
inline constexpr uint32_t kSlotCount = 3;
inline constexpr uint32_t kSlotByte = 6;
inline constexpr uint32_t kSlotHalf = 1;
// The bits combine: a mask of 0x05 selects X and Z.
inline constexpr uint8_t kAxisX = 0x01, kAxisY = 0x02, kAxisZ = 0x04;
}  // namespace GameObjectUtil

// The result can be 0. Callers that go straight to the transform fields need an object that has
// its scene object.
uint32_t util_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }

// W is set to 0 rather than s, and the world-valid byte is cleared because the stored world
// transform no longer matches the scale.
void util_set_uniform_scale(uint32_t scene, float s) {
  stf32(scene + SceneNode::kScale + Vec4::kX, s);
  stf32(scene + SceneNode::kScale + Vec4::kY, s);
  stf32(scene + SceneNode::kScale + Vec4::kZ, s);
  stf32(scene + SceneNode::kScale + Vec4::kW, 0.0f);
  st8(scene + SceneNode::kWorldValid, 0);
}

}  // namespace

GUEST_FUNCTION(0x30F90, GameObject_SnapshotTransform) {
  uint32_t self = c.g_ecx;
  // The scene object must exist here, as its fields are read without a test. Scale is not part of
  // the snapshot.
  uint32_t scene = util_scene(self);
  GuestVec4{self + GameObject::kSnapshotPosition}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  GuestVec4{self + GameObject::kSnapshotRotation}.copy_from(GuestVec4{scene + SceneNode::kRotation});
  c.ret(0);
}

// (mask): the group bits cleared through the asset manager's registry.
GUEST_FUNCTION(0x2F7B0, GameObject_ClearSceneGroupBits) {
  uint32_t scene = util_scene(c.g_ecx);
  uint32_t mask = c.arg(0);
  // Without a scene object the registry call is skipped, but the argument is still removed from
  // the stack.
  if (scene != 0) {
    c.icall_this(site(1), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager, mask);
  }
  c.ret(4);
}

// (value): the model item's rate word, set directly.
GUEST_FUNCTION(0x2F7D0, GameObject_SetModelRate248) {
  uint32_t item = game_scene_first_attachment(util_scene(c.g_ecx));
  // The argument is stored as a raw word without conversion: 0x3F000000 lands unchanged and reads
  // back as 0.5f.
  if (item != 0) st32(item + GameModelItem::kRate, c.arg(0));
  c.ret(4);
}

// (variantId, typeId, options, applyParams); EAX = the attached model item, or 0.
GUEST_FUNCTION(0x2F830, GameObject_AttachAnimatedModel) {
  // ECX need not survive a call, so the object address is taken before the first one.
  uint32_t self = c.g_ecx;
  uint32_t variant = c.arg(0);
  uint32_t type = c.arg(1);
  uint32_t options = c.arg(2);
  // Only the low byte decides: 0x100 counts as no, 0x01 as yes.
  uint8_t apply = static_cast<uint8_t>(c.arg(3));
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, variant, type, options, 0u, 1u);
  // Later calls overwrite EAX, so the item is kept here and put back just before the return.
  uint32_t item = c.g_eax;
  // With no item the routine leaves early with EAX still 0, and no random number is drawn from the
  // seed.
  if (item == 0) {
    c.ret(16);
    return;
  }
  for (uint32_t i = 0; i < GameObjectUtil::kSlotCount; ++i) {
    // The three calls use sites 2 to 4, which is why the next one is site 5.
    c.icall_this(site(2 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i, GameObjectUtil::kSlotByte,
                 GameObjectUtil::kSlotHalf);
  }
  c.icall_this(site(5), guest_addr::RateNode_SetRate, item, GameObjectUtil::kModelRate);
  c.icall_this(site(6), guest_addr::Random_Float, guest_data::GameRandomSeed);
  // The random float arrives in st(0) and is scaled and offset there, then rounded once when
  // popped. With 0.5 drawn, a scale of 4 and an offset of 1, the start value is 3.
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::ModelStartValueScale)));
  c.st(0) = c.fprec_add(c.st(0), static_cast<double>(ldf32(guest_data::Float_2F3018)));
  float start = static_cast<float>(c.fpop());
  // The start value goes to the scene object's first attachment, looked up afresh, which need not
  // be the item returned by the attach call.
  uint32_t first = game_scene_first_attachment(util_scene(self));
  if (first != 0) stf32(first + GameModelItem::kStartValue, start);
  // This comes last, so the virtual method runs with the channels, rate and start value already
  // set.
  if (apply != 0) c.vcall(site(7), self, GameObjectUtil::kSlotApplyParams, self + GameObjectUtil::kParamBlock);
  c.g_eax = item;
  c.ret(16);
}

// (follower, deltaParam, margin); AL = 1 when the follower's window or path moved the object.
GUEST_FUNCTION(0x2FDB0, GameObject_MoveAndConstrain) {
  uint32_t self = c.g_ecx;
  uint32_t follower = c.arg(0);
  uint32_t delta = c.arg(1);
  uint32_t margin = c.arg(2);
  // The delta is applied before the position is read, so the constraints work on the position it
  // leaves behind.
  c.icall_this(site(1), guest_addr::GameObject_ApplyModelDeltaFull, self, delta);
  bool changed = false;
  // Without a follower the delta still takes effect, yet AL is 0: the answer reports the
  // constraints, not the movement.
  if (follower != 0) {
    uint32_t scene = util_scene(self);
    // Both constraint calls read and write this scratch copy in place, so the scene object keeps
    // its position until a change is confirmed.
    GuestLocal v(c, Vec4::kSize, 4);
    GuestVec4{v.addr()}.copy_from(GuestVec4{scene + SceneNode::kPosition});
    c.icall_this(site(2), guest_addr::AssetRefB_ClampHeight, follower, v.addr(), v.addr(), margin);
    // The whole of EAX counts here, so 0x100 means changed. The projection below answers in AL
    // alone, so 0xFFFFFF00 means unchanged.
    if (c.g_eax != 0) changed = true;
    // The projection receives the position as the height clamp left it, so swapping the two calls
    // could give another result.
    c.icall_this(site(3), guest_addr::PathAsset_ProjectPosition, follower, v.addr(), v.addr(), margin);
    if (c.al() != 0) changed = true;
    if (changed) {
      GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{v.addr()});
      st8(scene + SceneNode::kWorldValid, 0);
    }
  }
  c.set_al(changed ? 1 : 0);
  c.ret(12);
}

// (axisMask, divisor): the selected rotation angles eased towards zero; the transform is to be
// rebuilt whatever the mask.
GUEST_FUNCTION(0x2FE70, GameObject_EaseRotationToZero) {
  uint32_t self = c.g_ecx;
  uint8_t mask = static_cast<uint8_t>(c.arg(0));
  float divisor = c.arg_f32(1);
  uint32_t scene = util_scene(self);
  {
    GuestLocal r(c, Vec4::kSize, 4);
    // The angles are eased in a scratch copy; W is carried through untouched.
    GuestVec4{r.addr()}.copy_from(GuestVec4{scene + SceneNode::kRotation});
    const struct {
      uint8_t bit;
      uint32_t axis;
    } axes[] = {{GameObjectUtil::kAxisX, Vec4::kX}, {GameObjectUtil::kAxisY, Vec4::kY}, {GameObjectUtil::kAxisZ, Vec4::kZ}};
    uint32_t n = 0;
    for (const auto& a : axes) {
      // The count also advances for an axis that is skipped, so each axis keeps its own call site:
      // Z is site 3 even when X and Y are masked out.
      ++n;
      if ((mask & a.bit) != 0) c.icall_cdecl(site(n), guest_addr::EaseAngleTowards, r + a.axis, 0.0f, divisor);
    }
    GuestVec4{scene + SceneNode::kRotation}.copy_from(GuestVec4{r.addr()});
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.ret(8);
}

// Works only with a model item; without one, scale, world-valid byte and flags stay as they are.
// RestoreModelScale undoes the shrink, and clears the flag only on its snap event.
GUEST_FUNCTION(0x2FF30, GameObject_ShrinkModelToPoint) {
  uint32_t scene = util_scene(c.g_ecx);
  uint32_t item = game_scene_first_attachment(scene);
  if (item != 0) {
    st32(scene + SceneNode::kScale + Vec4::kX, GameObjectUtil::kPointScaleBits);
    st32(scene + SceneNode::kScale + Vec4::kY, GameObjectUtil::kPointScaleBits);
    st32(scene + SceneNode::kScale + Vec4::kZ, GameObjectUtil::kPointScaleBits);
    st32(scene + SceneNode::kScale + Vec4::kW, 0);
    st8(scene + SceneNode::kWorldValid, 0);
    // The flag is ORed in so the other draw bits survive: 0x81 becomes 0x83.
    st8(item + GameModelItem::kDrawFlags, ld8(item + GameModelItem::kDrawFlags) | GameModelItem::kShrunk);
  }
  c.ret(0);
}

// (divisor, notify); AL = 1 only when the snap event restored the full scale.
GUEST_FUNCTION(0x2FF70, GameObject_RestoreModelScale) {
  uint32_t self = c.g_ecx;
  float divisor = c.arg_f32(0);
  uint8_t notify = static_cast<uint8_t>(c.arg(1));
  // The notification is sent before the model item is looked up, so it goes out even when there is
  // nothing to scale.
  if (notify != 0) {
    c.vcall(site(1), self, GameObjectUtil::kSlotNotifyScale, GameObjectUtil::kNotifyValue);
    // The method returns its float on the x87 stack; left there, each call would use up one of the
    // eight registers.
    c.fpop();
  }
  uint32_t scene = util_scene(self);
  uint32_t item = game_scene_first_attachment(scene);
  uint8_t answer = 0;
  if (item != 0) {
    // On the snap event the scale jumps to 1 with no easing, the shrunk bit is cleared (0x83
    // becomes 0x81) and AL becomes 1.
    if (ld32(self + GameObject::kEventId) == GameObjectUtil::kSnapEventId) {
      stf32(scene + SceneNode::kScale + Vec4::kX, 1.0f);
      stf32(scene + SceneNode::kScale + Vec4::kY, 1.0f);
      stf32(scene + SceneNode::kScale + Vec4::kZ, 1.0f);
      stf32(scene + SceneNode::kScale + Vec4::kW, 0.0f);
      st8(scene + SceneNode::kWorldValid, 0);
      st8(item + GameModelItem::kDrawFlags, ld8(item + GameModelItem::kDrawFlags) & ~GameModelItem::kShrunk);
      answer = 1;
    } else {
      float s;
      {
        GuestLocal value(c, 4, 4);
        // Only X is eased, and the result is given to all three axes: a scale of (0.5, 0.4, 0.3)
        // continues uniformly from 0.5. The shrunk bit stays set and AL stays 0 on this path, even
        // when the easing reaches 1.
        st32(value.addr(), ld32(scene + SceneNode::kScale + Vec4::kX));
        c.icall_cdecl(site(2), guest_addr::EaseFloatTowards, value.addr(), 1.0f, divisor);
        s = ldf32(value.addr());
      }
      util_set_uniform_scale(scene, s);
    }
  }
  c.set_al(answer);
  c.ret(8);
}
