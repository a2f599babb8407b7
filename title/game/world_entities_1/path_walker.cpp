// The path walker's factory, set-up from its placement data, the two point routines that place it
// at a point and choose its target point, and its interaction method.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/path_walker.h"
#include "title/game/world_entities_1/world_objects.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

// Slots 41 and 32 are called on the walker itself, slot 122 on the active character.
constexpr uint32_t kWalkerSetupSlot = 41;
constexpr uint32_t kWalkerValueSlot = 32;
constexpr uint32_t kWalkerStrikeSlot = 122;
constexpr uint32_t kWalkerStrikeKind = 32;
constexpr uint32_t kWalkerStrikeWord2 = 4;
constexpr uint32_t kWalkerStrikeRangeBits = 0x41200000u;  // 10.0
// The two masks share bits 0 and 1; this one adds bit 9, the next adds bit 8.
constexpr uint32_t kWalkerBusyFlags = 0x203;
constexpr uint32_t kWalkerHeldFlags = 0x103;
constexpr uint32_t kWalkerTakenBit = 2;

// Point `index` of the walker's asset, or 0 when the asset or its point array is missing or the
// index lies outside the points (the guest has no guard there: such an index changes nothing).
uint32_t walker_point(GuestContext& c, uint32_t ret, uint32_t self, int32_t index, uint32_t* count) {
  // The caller passes its own call site in ret, so the lookup made by this shared helper still
  // carries the site of the routine that uses it.
  c.icall_this(ret, guest_addr::AssetManager_Find, guest_data::AssetManager, ld32(self + PathWalker322E60::kAsset));
  uint32_t asset = c.g_eax;
  if (asset == 0) return 0;
  *count = ld32(asset + PointListAsset::kCount);
  // The stored offset is relative to its own field, and a result of 0 counts as no point array.
  uint32_t points = guest_self_relative(asset + PointListAsset::kTableOffset);
  // The comparison is signed, so -1 is rejected; with a count of 3 the indices 0 to 2 pass. The
  // count has already been written by now, but callers use it only when a point comes back.
  if (points == 0 || index < 0 || index >= lds32(asset + PointListAsset::kCount)) return 0;
  return points + static_cast<uint32_t>(index) * PointEntry::kSize;
}

}  // namespace

GUEST_FUNCTION(0x1641D0, PathWalker322E60_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PathWalker322E60::kSize, 0u);
  uint32_t block = c.g_eax;
  // If the allocation fails, no constructor runs and the caller gets 0.
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + PathWalker322E60::kParams);
    // The vtable is stored after the base constructor has run, so nothing that constructor leaves
    // in word 0 can replace it.
    st32(block, guest_data::PathWalker322E60_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

// A second entry address for the same factory. New already sets eax and performs the guest return,
// so another c.ret here would unbalance the guest stack.
GUEST_FUNCTION(0x164250, PathWalker322E60_Create) { PathWalker322E60_New(); }

GUEST_FUNCTION(0x1641C0, PathWalker322E60_GetTypeDescriptor) {
  c.g_eax = guest_data::PathWalker322E60_TypeDescriptor;
  c.ret(0);
}

// Moves the walker's scene object onto point arg 0 and records the asset's point count. With an
// unusable index, position and count keep their values. The scene object must exist, which Setup
// tests before calling here.
GUEST_FUNCTION(0x163C30, PathWalker322E60_PlaceAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t count = 0;
  uint32_t p = walker_point(c, site(1), self, lds32(c.arg_addr(0)), &count);
  if (p != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t pos = scene + SceneNode::kPosition;
    // Coordinates are moved as raw words, so their bits arrive unchanged.
    st32(pos + Vec4::kX, ld32(p + PointEntry::kX));
    st32(pos + Vec4::kY, ld32(p + PointEntry::kY));
    st32(pos + Vec4::kZ, ld32(p + PointEntry::kZ));
    st32(pos + Vec4::kW, 0);
    // The position has just changed, so the node's world data must no longer count as valid;
    // rotation writes need the same step.
    st8(scene + SceneNode::kWorldValid, 0);
    st32(self + PathWalker322E60::kCount, count);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x163CB0, PathWalker322E60_SetTargetPoint) {
  uint32_t self = c.g_ecx;
  int32_t index = lds32(c.arg_addr(0));
  // The index is stored before the lookup, so it changes even when no such point exists; the
  // target vector and the nearest distance then keep their old values.
  st32(self + PathWalker322E60::kTargetIndex, static_cast<uint32_t>(index));
  uint32_t count = 0;
  uint32_t p = walker_point(c, site(1), self, index, &count);
  if (p != 0) {
    uint32_t t = self + PathWalker322E60::kTarget;
    st32(t + Vec4::kX, ld32(p + PointEntry::kX));
    st32(t + Vec4::kY, ld32(p + PointEntry::kY));
    st32(t + Vec4::kZ, ld32(p + PointEntry::kZ));
    st32(t + Vec4::kW, 0);
    // Starts again from 1000.0, so a distance kept for the previous target does not carry over.
    st32(self + PathWalker322E60::kNearest, PathWalker322E60::kFarBits);
  }
  c.ret(4);
}

// Resets the path state, copies the placement data and puts the walker on its first point. It
// returns -1 if the slot 41 call does, otherwise 2, also when the model or placement node is
// missing and the defaults stay in place.
GUEST_FUNCTION(0x163D30, PathWalker322E60_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::PhasedObject_ResetBlock, self);
  st32(self + PathWalker322E60::kMode, 0);
  st32(self + PathWalker322E60::kPathFlags, 0);
  st32(self + PathWalker322E60::kAsset, 0);
  st32(self + PathWalker322E60::kWord1192, 0);
  st32(self + PathWalker322E60::kPathRead, 0);
  st32(self + PathWalker322E60::kPrevious, 0);
  // With previous at 0, the walker starts on point 0 and heads for point 1. In a one-point asset
  // index 1 is out of range, so no target vector is written.
  st32(self + PathWalker322E60::kTargetIndex, 1);
  st32(self + PathWalker322E60::kCount, 0);
  st8(self + PathWalker322E60::kDirection, 0);
  uint32_t model = ld32(self + RegisteredObject::kSceneObject);
  auto done = [&](uint32_t eax) {
    c.g_eax = eax;
    c.ret(0);
  };
  if (model == 0) return done(2);
  st8(model + SceneNode::kRotationMode, PathWalker322E60::kRotationOrder);
  st8(model + SceneNode::kWorldValid, 0);
  c.vcall(site(2), self, kWalkerSetupSlot);
  if (c.g_eax == 0xFFFFFFFFu) return done(0xFFFFFFFFu);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) return done(2);
  // The asset ID must be in place before the two point routines below, which look the asset up
  // through this field.
  st32(self + PathWalker322E60::kAsset, ld32(node + PathWalkerNode::kAsset));
  st32(self + PathWalker322E60::kMode, ld32(node + PathWalkerNode::kMode));
  st32(self + PathWalker322E60::kPathFlags, ld32(node + PathWalkerNode::kFlags));
  st32(self + PathWalker322E60::kPathRead, 1);
  c.call_this(site(3), PathWalker322E60_PlaceAtPoint, self, ld32(self + PathWalker322E60::kPrevious));
  c.call_this(site(4), PathWalker322E60_SetTargetPoint, self, ld32(self + PathWalker322E60::kTargetIndex));
  uint32_t mode = ld32(self + PathWalker322E60::kMode);
  if (mode == PathWalker322E60::kModeSurface)
    c.icall_this(site(5), guest_addr::PathWalker322E60_AlignToSurface, self, 1u);
  model = ld32(self + RegisteredObject::kSceneObject);
  if (mode == PathWalker322E60::kModeFlipped) {
    // A z angle of pi is half a turn, which puts the walker upside down; x and y keep their
    // angles.
    st32(model + SceneNode::kRotation + Vec4::kZ, PathWalker322E60::kPiBits);
    st8(model + SceneNode::kWorldValid, 0);
  }
  if (model != 0) c.icall_this(site(6), guest_addr::SceneObject_SetGroupMask, model, guest_data::AssetManager, 1u);
  c.icall_this(site(7), guest_addr::GameObject_SetFlags, self, 1u);
  done(2);
}

// Marks the record as taken and returns 1 in every case. The strike call on the active character
// is made only when that character and its scene object exist and both flag tests give 0.
GUEST_FUNCTION(0x162F80, PathWalker322E60_OnInteraction) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  st32(rec + InteractionRecord::kResult, ld32(rec + InteractionRecord::kResult) | kWalkerTakenBit);
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
  if (ch != 0 && cs != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, ch, kWalkerBusyFlags);
    bool busy = c.g_eax != 0;
    if (!busy) {
      c.icall_this(site(2), guest_addr::Character_TestFlags, ch, kWalkerHeldFlags);
      busy = c.g_eax != 0;
    }
    if (!busy) {
      // The angle comes from the character's scene object, while the position passed below is the
      // walker's own.
      uint32_t yaw = ld32(cs + SceneNode::kRotation + Vec4::kY);
      c.vcall(site(3), self, kWalkerValueSlot);
      uint32_t v = c.g_eax;
      uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
      // Passes fourteen words, with floats as raw bits; the yaw is the ninth and the slot 32
      // result the thirteenth.
      c.vcall(site(4), ch, kWalkerStrikeSlot, kWalkerStrikeKind, kWalkerStrikeWord2, 1u, ld32(pos + Vec4::kX),
              ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), 0u, yaw, 0u, 0u,
              kWalkerStrikeRangeBits, v, 0u);
    }
  }
  c.g_eax = 1;
  c.ret(4);
}
