// The animated path object: a world object that picks a random model and size, fades its model
// in, walks a point-list path turning towards each point, and counts itself into its group's
// first member when the path ends. Its animation and event IDs steer the phases.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/engine_large_routine_driver.h"

namespace {

// Animation phases as the per-frame step sees them: start builds the follower and requests the
// walk, and the walk hands over to one of the two path animations, where the end of the path
// finishes the object. Move and leave are driven by events instead and do not step the path.
constexpr uint32_t kPathAnimStart = 0x09000004;
constexpr uint32_t kPathAnimWalk = 0x090000E0;
constexpr uint32_t kPathAnimPathA = 0x0900003B;
constexpr uint32_t kPathAnimPathB = 0x09000135;
constexpr uint32_t kPathAnimMove = 0x09000028;
constexpr uint32_t kPathAnimLeave = 0x09000073;
constexpr uint32_t kPathEventSpawn = 0x16000016;
constexpr uint32_t kPathEventEnd = 0x16000020;
constexpr uint32_t kPathEventSwitch = 0x16000018;
constexpr uint32_t kPathSpawnType = 0x0400006A;
constexpr uint32_t kPathTypeA = 0x0100013A;
constexpr uint32_t kPathTypeB = 0x0100013F;
constexpr uint32_t kPathTypeC = 0x010000BF;
// Ends the model type list; it is also what gets stored as the type when that list is empty.
constexpr uint32_t kPathNoType = 0xFFFFFFFF;
constexpr uint32_t kPathFlags952Set = 0x3;
// Table slots are counted in entries, not bytes, so a direct load must multiply by 4: slot 41 lies
// at byte 164.
constexpr uint32_t kPathSlotBehaviour = 40;
constexpr uint32_t kPathSlotAfterSetup = 41;
constexpr uint32_t kPathSetupContinue = 2;
constexpr uint32_t kPathStepLive = 2;
constexpr uint32_t kPathStepEnded = 0xFFFFFFFF;
// Two render flag bits that are set and cleared together: the second set-up raises them and the
// end of the fade drops them, leaving the other bits alone.
constexpr uint8_t kPathModelFading = 0x06;
// Byte offsets of two neighbouring floats in the shape record.
constexpr uint32_t kPathShapeWidth = 32;
constexpr uint32_t kPathShapeDepth = 36;
constexpr uint32_t kPathSecondItemId = 0x0200005F;
constexpr uint32_t kPathSecondTypeId = 0x0100000D;

// Set-up floats (bits): 8.0, 18.0, 26.0, 6.0, 3.0.
constexpr uint32_t kPathBits8 = 0x41000000u;
constexpr uint32_t kPathBits18 = 0x41900000u;
constexpr uint32_t kPathBits26 = 0x41D00000u;
constexpr uint32_t kPathBits6 = 0x40C00000u;
constexpr uint32_t kPathBits3 = 0x40400000u;

// Takes the guest address of a float, not its value, and widens it so that the arithmetic runs in
// double and is rounded by the explicit fprec calls.
double path_c(uint32_t a) { return static_cast<double>(ldf32(a)); }

// The point-list asset of the follower and its point i.
uint32_t path_asset(uint32_t follower) {
  // Two loads without a null check, so the follower must already be initialised with its item and
  // asset.
  return ld32(ld32(follower + PathFollowerFields::kItem) + PathFollowerFields::kItemAsset);
}
uint32_t path_point(uint32_t asset, uint32_t i) {
  // The table offset counts from the address of its own field, so the asset and its points must
  // stay together. The index is not checked here; callers keep it below the asset's count.
  uint32_t points = guest_self_relative(asset + PointListAsset::kTableOffset);
  return points + PointListAsset::kPointSize * i;
}

}  // namespace

// (animationId): the animation, then model entry 0 bound to the phase +1440.
GUEST_FUNCTION(0x76280, AnimatedPathObject_StartAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t animation = c.arg(0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, animation);
  // The phase bound here is what the walk phase compares with 1.0 before it changes animation.
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self,
               self + AnimatedPathObject::kPhase, 0u);
  c.ret(4);
}

// The first set-up: a random model type from the class list, then the family set-up (slot 41
// follows when it answers 2).
GUEST_FUNCTION(0x762B0, AnimatedPathObject_SetupType) {
  uint32_t self = c.g_ecx;
  st32(self + AnimatedPathObject::kFlags952, ld32(self + AnimatedPathObject::kFlags952) | kPathFlags952Set);
  // The count leaves out the terminator: three types followed by it give n = 3.
  uint32_t n = 0;
  while (ld32(guest_data::AnimatedPathObject_ModelTypes + 4 * n) != kPathNoType) ++n;
  uint32_t i = 0;
  // An empty list must skip the draw, since the modulo would divide by zero. The index then stays
  // 0 and picks the terminator.
  if (n != 0) {
    c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
    // A draw of 7 over three types gives 7 % 3 = 1, the second entry.
    i = c.g_eax % n;
  }
  // Stored ahead of the family set-up, so the type is in place for that call and for the second
  // set-up, which sizes the model by it.
  st32(self + GameObject::kModelTypeId, ld32(guest_data::AnimatedPathObject_ModelTypes + 4 * i));
  c.icall_this(site(2), guest_addr::GameObjectP_Setup, self);
  uint32_t r = c.g_eax;
  st32(self + GameObject::kLifeWord, r);
  if (r == kPathSetupContinue) {
    // A tail jump: no return happens here, so slot 41 returns straight to this routine's caller
    // and its EAX becomes the answer. The object has to be put back in ECX because the set-up call
    // may have changed it.
    c.g_ecx = self;
    c.ijump(ld32(ld32(self) + 4 * kPathSlotAfterSetup));
    return;
  }
  c.g_eax = r;
  c.ret(0);
}

// (rate): pitch and yaw a share of the way towards the target point; ST0 = the yaw to it.
GUEST_FUNCTION(0x76320, AnimatedPathObject_TurnToTarget) {
  uint32_t self = c.g_ecx;
  float rate = c.arg_f32(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    // Callers pop a yaw in any case, so a value must be pushed even without a scene object.
    c.fpush(path_c(guest_data::FloatZero));
    c.ret(4);
    return;
  }
  uint32_t rotation = scene + SceneObjectApi::kRotation;
  // The angles are read before the calls, so both blends start from the rotation as it was on
  // entry.
  float pitch = ldf32(rotation + Vec4::kX);
  float yaw = ldf32(rotation + Vec4::kY);
  // The roll travels as a raw word and goes back bit for bit, with no float conversion.
  uint32_t roll = ld32(rotation + Vec4::kZ);
  // The routine writes the fourth rotation word back from a stack word it never sets; the word
  // is kept as it was.
  uint32_t fourth = ld32(rotation + Vec4::kW);
  uint32_t target = self + GameObject::kTargetPoint;
  c.icall_this(site(1), guest_addr::GameObject_ElevationToPoint, self, target);
  // Popping after each call rounds the angle to float and leaves the x87 stack level for the next
  // one.
  float e = static_cast<float>(c.fpop());
  c.icall_this(site(2), guest_addr::GameObject_YawFromPoint, self, target);
  float y = static_cast<float>(c.fpop());
  c.icall_cdecl(site(3), guest_addr::AngleLerp, pitch, e, rate);
  float p2 = static_cast<float>(c.fpop());
  c.icall_cdecl(site(4), guest_addr::AngleLerp, yaw, y, rate);
  float y2 = static_cast<float>(c.fpop());
  stf32(rotation + Vec4::kY, y2);
  stf32(rotation + Vec4::kX, p2);
  st32(rotation + Vec4::kZ, roll);
  st32(rotation + Vec4::kW, fourth);
  // The rotation was written directly, so the world-valid flag has to be cleared or the old world
  // state would still count as current.
  st8(scene + SceneObjectApi::kWorldValid, 0);
  // The answer is the full yaw to the target, not the blended yaw that was just stored.
  c.fpush(static_cast<double>(y));
  c.ret(4);
}

// (unused x3): switches to the leave animation once, leaving every group and the flagged list.
GUEST_FUNCTION(0x763E0, AnimatedPathObject_Leave) {
  uint32_t self = c.g_ecx;
  // The guard relies on the animation request updating the current animation; a repeated call then
  // changes nothing and still removes its three arguments.
  if (ld32(self + GameObject::kCurrentAnimation) != kPathAnimLeave) {
    // Cleared before the switch because the leave phase acts on events: an end event left over
    // from the previous animation could finish the object at once.
    st32(self + GameObject::kEventId, 0);
    c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, kPathAnimLeave);
    c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self,
                 self + AnimatedPathObject::kPhase, 0u);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0) {
      c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                   0u);
    }
    // Outside the scene check, so the object leaves the list even when it has no scene object.
    c.icall_this(site(4), guest_addr::GameObject_LeaveFlaggedList, self);
  }
  c.ret(12);
}

// (record): the object's shape, widened by its model type; EAX = 0 without a shape.
GUEST_FUNCTION(0x76440, AnimatedPathObject_ScaleLinkedPoints) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  // This call must come first, as the scaling below reads and rewrites the record's own fields in
  // place.
  c.icall_this(site(1), guest_addr::GameObject_GetShape, self, record);
  if (c.al() == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  // Multiplies one field in place: the product is rounded to the current x87 precision and then
  // again to float by the store.
  auto scale = [&](uint32_t field, uint32_t constant) {
    stf32(record + field,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(record + field)) * path_c(constant))));
  };
  uint32_t type = ld32(self + GameObject::kModelTypeId);
  // The first type has its own depth factor, while the other two use one factor for both sides, so
  // 2.0 by 2.0 becomes 3.0 by 3.0. A type outside these three keeps its shape and still answers 1.
  if (type == kPathTypeA) {
    scale(kPathShapeWidth, guest_data::FloatOneAndHalf);
    scale(kPathShapeDepth, guest_data::Float_2FD954);
  } else if (type == kPathTypeC || type == kPathTypeB) {
    scale(kPathShapeWidth, guest_data::FloatOneAndHalf);
    scale(kPathShapeDepth, guest_data::FloatOneAndHalf);
  }
  c.g_eax = 1;
  c.ret(4);
}

// The second set-up: the class's floats, the second attachment, the model faded out with a random
// size and rate by type. EAX = 2.
GUEST_FUNCTION(0x764C0, AnimatedPathObject_SetupShape) {
  uint32_t self = c.g_ecx;
  // These floats are stored as bit patterns, which avoids any conversion; the zeros below are 0.0
  // in the same form.
  st32(self + AnimatedPathObject::kFloat1356, kPathBits8);
  st32(self + AnimatedPathObject::kFloat1368, kPathBits18);
  st32(self + AnimatedPathObject::kFloat1400, kPathBits26);
  st32(self + AnimatedPathObject::kFloat1376, kPathBits6);
  st32(self + AnimatedPathObject::kFloat1380, kPathBits3);
  st32(self + AnimatedPathObject::kFloat1364, 0);
  st32(self + AnimatedPathObject::kFloat1404, 0);
  st32(self + AnimatedPathObject::kFloat1384, 0);
  st32(self + GameObject::kQueryFlags, 0xFFFFFFFFu);
  st32(self + AnimatedPathObject::kWord564, kPathBits3);
  c.icall_this(site(1), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, kPathSecondItemId,
               kPathSecondTypeId);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = object_interface_model_item_of_scene(scene);
  // Without a model the sizing and both random draws are skipped, and the answer is still 2.
  if (item != 0) {
    st8(item + SceneNode::kRenderFlags, ld8(item + SceneNode::kRenderFlags) | kPathModelFading);
    // Four zero words are four 0.0 floats, the point from which the fade in the per-frame step
    // climbs to 1.
    guest_fill32(item + AnimatedModel::kRenderParams, 0, 4);
    // The order of the draws matters: the first one sets the size and the second the rate. Both
    // are taken before the type is looked at, so the random sequence advances by two whatever the
    // type.
    c.icall_this(site(2), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double r1 = c.fpop();
    c.icall_this(site(3), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double r2 = c.fpop();
    uint32_t type = ld32(self + GameObject::kModelTypeId);
    // These hold guest addresses of constants; the values are loaded further down. Each result is
    // base + draw x span, so a base of 1.0, a span of 2.0 and a draw of 0.5 give 2.0.
    uint32_t s_base, s_span, u_base, u_span;
    if (type == kPathTypeA) {
      s_base = guest_data::FloatOne;
      s_span = guest_data::RandomRateSpan;
      u_base = guest_data::Float_30E270;
      u_span = guest_data::Float_30E26C;
    } else if (type == kPathTypeB) {
      // Differs from the first type in the size base alone.
      s_base = guest_data::Float_30E270;
      s_span = guest_data::RandomRateSpan;
      u_base = guest_data::Float_30E270;
      u_span = guest_data::Float_30E26C;
    } else {
      // Taken by the third listed type as well as by any unlisted one.
      s_base = guest_data::Float_2F3018;
      s_span = guest_data::Float_30E27C;
      u_base = guest_data::Float_2F0AF0;
      u_span = guest_data::Float_30E278;
    }
    // Three roundings in a fixed order: the product, the sum and the store to float. Merging them
    // can change the last bit.
    float s = static_cast<float>(c.fprec(path_c(s_base) + c.fprec_mul(r1, path_c(s_span))));
    float u = static_cast<float>(c.fprec(path_c(u_base) + c.fprec_mul(r2, path_c(u_span))));
    // One size for all three axes keeps the model's proportions.
    stf32(scene + SceneObjectApi::kScale + Vec4::kX, s);
    stf32(scene + SceneObjectApi::kScale + Vec4::kY, s);
    stf32(scene + SceneObjectApi::kScale + Vec4::kZ, s);
    stf32(scene + SceneObjectApi::kScale + Vec4::kW, 0.0f);
    st8(scene + SceneObjectApi::kWorldValid, 0);
    stf32(item + AnimatedModel::kRate, u);
  }
  c.g_eax = kPathSetupContinue;
  c.ret(0);
}

// AL = 0 when the last point is reached; otherwise the target is the current point (the next one
// once the current one is close), the object turns towards it and moves.
GUEST_FUNCTION(0x76630, AnimatedPathObject_PathStep) {
  uint32_t self = c.g_ecx;
  // Nothing here checks the follower or the scene object, so callers test mode bit 0 first, which
  // the start phase sets once the follower is ready.
  uint32_t follower = ld32(self + AnimatedPathObject::kFollower);
  uint32_t asset = path_asset(follower);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t index = ld32(follower + PathFollowerFields::kIndex);
  uint32_t point = path_point(asset, index);
  // Height is left out: closeness is judged in the horizontal plane.
  double dx = c.fprec(static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kX)) -
                      static_cast<double>(ldf32(point + Vec4::kX)));
  double dz = c.fprec(static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kZ)) -
                      static_cast<double>(ldf32(point + Vec4::kZ)));
  // No square root is taken, so the constant compared below is a squared distance. With a limit of
  // 4.0, offsets of 1 and 1 give 2 and count as close.
  double q = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  if (q < path_c(guest_data::Float_2FC2AC)) {
    // Advances by at most one point per step. With three points, index 1 moves on to 2, while
    // index 2 fails 3 < 3 and the path has ended.
    if (index + 1 < ld32(asset + PointListAsset::kCount)) {
      c.icall_this(site(1), guest_addr::PathFollower_SetPoint, follower, index + 1);
      // Read back from the follower, so the point used below matches what the follower holds.
      index = ld32(follower + PathFollowerFields::kIndex);
      point = path_point(asset, index);
      // A flagged point starts the fade when it is reached; the start phase holds the fade back if
      // the path contains such a point.
      if ((ld8(point + PointListAsset::kPointFlags) & PointListAsset::kPointNoFade) != 0) {
        st8(self + AnimatedPathObject::kFading, 1);
      }
    } else {
      // Returns before the target, the turn and the move, so the object stays put in the step that
      // ends its path.
      c.set_al(0);
      c.ret(0);
      return;
    }
  }
  // Coordinates are passed as raw words. The target must be set before the turn, which reads it
  // from the object.
  c.icall_this(site(2), guest_addr::GameObject_SetTargetPoint, self, ld32(point + Vec4::kX),
               ld32(point + Vec4::kY), ld32(point + Vec4::kZ), 0u);
  // The share to turn is scaled by the frame-rate factor, so it follows the length of a step.
  float rate = static_cast<float>(
      c.fprec(path_c(guest_data::FloatTenth) * path_c(guest_data::BaseOverFrameRate)));
  c.call_this(site(3), AnimatedPathObject_TurnToTarget, self, rate);
  // Discards the yaw the turn returns; left there, it would pile up on the x87 stack step after
  // step.
  c.fpop();
  c.icall_this(site(4), guest_addr::GameObject_MoveLocalAndSnap, self);
  c.set_al(1);
  c.ret(0);
}

// The per-frame behaviour: the family step, the model fade, the indicators, then the phase of
// the current animation. EAX = +944, or -1 when the object has finished.
GUEST_FUNCTION(0x76750, AnimatedPathObject_BehaviourStep) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObjectP_EnterState2, self);
  uint32_t item = object_interface_model_item(self);
  // Looked up after the family step, so a model missing by then ends the object before any phase
  // runs.
  if (item == 0) {
    c.g_eax = kPathStepEnded;
    c.ret(0);
    return;
  }
  if (ld8(self + AnimatedPathObject::kFading) != 0) {
    uint32_t params = item + AnimatedModel::kRenderParams;
    bool all = true;
    for (uint32_t i = 0; i < 4; ++i) {
      double v = static_cast<double>(ldf32(params + 4 * i));
      // v - k x (v - 1) closes the share k of the gap to 1: with k = 0.5, 0.0 goes to 0.5 and 0.8
      // to 0.9. Such steps only creep towards 1, hence the threshold and the final jump below.
      double d = c.fprec(v - path_c(guest_data::FloatOne));
      double nv = c.fprec(v - c.fprec(path_c(guest_data::Float_2F7768) * d));
      stf32(params + 4 * i, static_cast<float>(nv));
    }
    for (uint32_t i = 0; i < 4; ++i) {
      // One value short of the threshold keeps the fade going for all four. The negated test makes
      // a NaN count as short too.
      if (!(ldf32(params + 4 * i) >= ldf32(guest_data::Float_30E270))) all = false;
    }
    if (all) {
      st8(self + AnimatedPathObject::kFading, 0);
      // Closes the remaining gap exactly and drops the fading bits: flags 0x07 become 0x01.
      GuestVec4{params}.store({1.0f, 1.0f, 1.0f, 1.0f});
      st8(item + SceneNode::kRenderFlags,
          ld8(item + SceneNode::kRenderFlags) & static_cast<uint8_t>(~kPathModelFading));
    }
  }
  if (ld32(self + GameObjectApi::kModelSubEntry) != 0) {
    c.vcall(site(2), self, Indicators::kSlotUpdateSubEntry);
  }
  if (ld32(self + GameObjectApi::kMarkerItem) != 0) {
    c.vcall(site(3), self, Indicators::kSlotUpdateMarker);
  }
  // The default answer is set before the phases; slot 40 can still replace it, since the word is
  // read again at the end.
  st32(self + GameObject::kLifeWord, kPathStepLive);
  // Taken once after the family step, so an animation requested in a phase below selects its
  // branch from the next step on.
  uint32_t animation = ld32(self + GameObject::kCurrentAnimation);
  uint32_t event = ld32(self + GameObject::kEventId);
  if (animation == kPathAnimStart) {
    c.icall_cdecl(site(4), guest_addr::MemAlloc, PathFollowerFields::kSize, 0u);
    uint32_t follower = c.g_eax;
    if (follower != 0) {
      c.icall_this(site(5), guest_addr::PathFollower_Construct, follower);
      follower = c.g_eax;
    }
    // Stored even when null, so the field never keeps an older pointer after a failed allocation.
    st32(self + AnimatedPathObject::kFollower, follower);
    if (follower == 0) {
      c.g_eax = kPathStepEnded;
      c.ret(0);
      return;
    }
    c.icall_this(site(6), guest_addr::PathFollower_Init, follower,
                 ld32(self + AnimatedPathObject::kPathAssetId), 0u, 1u);
    if (c.al() == 0) {
      // Slot 0 with argument 1 is the deleting destructor. The field is cleared afterwards so that
      // no pointer to the freed follower remains.
      c.vcall(site(7), follower, 0, 1u);
      st32(self + AnimatedPathObject::kFollower, 0);
      c.g_eax = kPathStepEnded;
      c.ret(0);
      return;
    }
    // The fade is on by default, and one flagged point anywhere in the path turns it off until the
    // path step reaches such a point.
    st8(self + AnimatedPathObject::kFading, 1);
    uint32_t count = ld32(path_asset(follower) + PointListAsset::kCount);
    // The entry getter by its address (index in, entry out): slot 1 of the follower's table is
    // the point copier, which takes an output buffer and the index and removes both.
    for (uint32_t i = 0; i < count; ++i) {
      c.icall_this(site(8), guest_addr::PathFollower_GetEntry, follower, i);
      if ((ld8(c.g_eax + PointListAsset::kPointFlags) & PointListAsset::kPointNoFade) != 0) {
        st8(self + AnimatedPathObject::kFading, 0);
      }
    }
    c.call_this(site(9), AnimatedPathObject_StartAnimation, self, kPathAnimWalk);
    // Marks the follower as ready; the walk and path phases do not step the path without this bit.
    st8(self + AnimatedPathObject::kModeBits, ld8(self + AnimatedPathObject::kModeBits) | 1u);
  } else if (animation == kPathAnimMove || animation == kPathAnimLeave) {
    c.icall_this(site(10), guest_addr::GameObject_MoveLocalAndSnap, self);
    // The event is loaded again after the move instead of using the copy taken above, so a change
    // made by that call is seen.
    if (ld32(self + GameObject::kEventId) == kPathEventSpawn) {
      c.icall_cdecl(site(11), guest_addr::SpawnTypedObjectAtObject, kPathSpawnType,
                    ld32(self + RegisteredObject::kSceneObject), 0u);
    }
    if (ld32(self + GameObject::kEventId) == kPathEventEnd) {
      // Ending here skips slot 40 and leaves the event uncleared, as the other early returns do.
      c.g_eax = kPathStepEnded;
      c.ret(0);
      return;
    }
  } else if (animation == kPathAnimPathA || animation == kPathAnimPathB) {
    if ((ld8(self + AnimatedPathObject::kModeBits) & 1u) != 0) {
      c.call_this(site(12), AnimatedPathObject_PathStep, self);
      if (c.al() == 0) {
        // The counter belongs to the first member of the group, found through this object's own
        // link. With no first member, the object ends uncounted.
        c.icall_std(site(13), guest_addr::ListNode_FirstPayload, self + GameObject::kGroupLink);
        uint32_t first = c.g_eax;
        if (first != 0) {
          st32(first + AnimatedPathObject::kGroupCounter,
               ld32(first + AnimatedPathObject::kGroupCounter) + 1);
        }
        c.g_eax = kPathStepEnded;
        c.ret(0);
        return;
      }
    }
  } else if (animation == kPathAnimWalk) {
    // Needs both the event and a phase strictly below 1.0; at exactly 1.0 the walk goes on.
    if (event == kPathEventSwitch &&
        ldf32(self + AnimatedPathObject::kPhase) < ldf32(guest_data::FloatOne)) {
      uint32_t next = ld32(self + GameObject::kModelTypeId) == kPathTypeA ? kPathAnimPathB : kPathAnimPathA;
      c.call_this(site(14), AnimatedPathObject_StartAnimation, self, next);
    }
    if ((ld8(self + AnimatedPathObject::kModeBits) & 1u) != 0) {
      // The answer is ignored: at the last point a walking object merely stops moving, and ending
      // and counting are left to the path phases.
      c.call_this(site(15), AnimatedPathObject_PathStep, self);
    }
  }
  c.vcall(site(16), self, kPathSlotBehaviour);
  // Consumes the event so that it acts in one step alone. This comes after slot 40, which can
  // still read it.
  st32(self + GameObject::kEventId, 0);
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(0);
}
