// Distances from the controlled character, spawning a typed object at a position, setting a scene
// object's scale and preparing a RecordPool record.
#include "title/game/object_core/character_distance.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

// ST0 = the zero constant for a sum below it (or unordered), else its square root.
void character_distance_root(GuestContext& c, double sum) {
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  if (!(sum >= zero)) {
    c.fpush(zero);
    return;
  }
  c.fpush(sum);
  x87_op_fsqrt(c);
}

double character_coord(uint32_t scene, uint32_t axis) {
  return static_cast<double>(ldf32(scene + SceneNode::kPosition + axis));
}

}  // namespace

// (point); ST0 = the horizontal (x, z) distance from the active character, or the large sentinel
// when no character is active.
GUEST_FUNCTION(0x2F680, FlatDistanceFromActiveCharacter) {
  uint32_t point = c.arg(0);
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (scene == 0) {
    c.fpush(static_cast<double>(ldf32(guest_data::LargeDistanceSentinel)));
    c.ret(0);
    return;
  }
  double dx = c.fprec(static_cast<double>(ldf32(point + Vec4::kX)) - character_coord(scene, Vec4::kX));
  double dz = c.fprec(static_cast<double>(ldf32(point + Vec4::kZ)) - character_coord(scene, Vec4::kZ));
  double sum = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  character_distance_root(c, sum);
  c.ret(0);
}

// (point, yOffset); ST0 = the distance from the active character's position raised by yOffset.
GUEST_FUNCTION(0x2F6D0, DistanceFromActiveCharacter) {
  uint32_t point = c.arg(0);
  double y_offset = static_cast<double>(c.arg_f32(1));
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (scene == 0) {
    c.fpush(static_cast<double>(ldf32(guest_data::LargeDistanceSentinel)));
    c.ret(0);
    return;
  }
  double dx = c.fprec(static_cast<double>(ldf32(point + Vec4::kX)) - character_coord(scene, Vec4::kX));
  double dy = c.fprec(static_cast<double>(ldf32(point + Vec4::kY)) -
                      c.fprec(character_coord(scene, Vec4::kY) + y_offset));
  double dz = c.fprec(static_cast<double>(ldf32(point + Vec4::kZ)) - character_coord(scene, Vec4::kZ));
  double sum = c.fprec(c.fprec(dx * dx) + c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz)));
  character_distance_root(c, sum);
  c.ret(0);
}

// (resource, typeId, position x4, orientation x4, flags, tint); EAX = the spawned object or 0:
// the typed spawn with a zero resource key inserted as its second word.
GUEST_FUNCTION(0x2F750, SpawnAtPosition) {
  uint32_t words[12];
  for (int i = 0; i < 12; ++i) words[i] = c.arg(i);
  for (int i = 11; i >= 1; --i) c.push(words[i]);
  c.push(0u);
  c.push(words[0]);
  c.icall(site(1), guest_addr::SpawnTypedObject);
  c.g_esp += 52;
  c.ret(0);
}

// (vector): the scale x, y, z, w; the world transform is to be rebuilt.
GUEST_FUNCTION(0x2F610, SceneObject_SetScale) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  GuestVec4{self + SceneNode::kScale}.copy_from(GuestVec4{v});
  st8(self + SceneNode::kWorldValid, 0);
  c.ret(4);
}

GUEST_FUNCTION(0x2F7F0, PoolRecord_Init) {
  uint32_t self = c.g_ecx;
  stf32(self + PoolRecord::kFloat32, PoolRecord::kInitialFloat32);
  stf32(self + PoolRecord::kFloat36, 0.0f);
  stf32(self + PoolRecord::kFloat40, PoolRecord::kInitialFloat40);
  stf32(self + PoolRecord::kFloat44, PoolRecord::kInitialFloat44);
  stf32(self + PoolRecord::kAngle, 0.0f);
  st32(self + PoolRecord::kAngleRange, PoolRecord::kTwoPiBits);
  st32(self + PoolRecord::kWord56, 0);
  st32(self + PoolRecord::kWord60, 0);
  st16(self + PoolRecord::kHalf64, 0);
  st16(self + PoolRecord::kFlags, 0);
  c.ret(0);
}
