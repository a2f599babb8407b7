// The setters through which game code places and turns scene nodes: set or add one 16-byte vector
// (the position at +200 or the rotation vector at +216) and mark the cached local matrix stale, so
// that the next transform pass rebuilds it. Nothing else of the node is touched; no calls.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// All four words of the argument are read before any field is written.
void scene_setter_store(uint32_t node, uint32_t field, uint32_t vec) {
  uint32_t x = ld32(vec + Vec4::kX);
  uint32_t y = ld32(vec + Vec4::kY);
  uint32_t z = ld32(vec + Vec4::kZ);
  uint32_t w = ld32(vec + Vec4::kW);
  st32(node + field + Vec4::kX, x);
  st32(node + field + Vec4::kY, y);
  st32(node + field + Vec4::kZ, z);
  st32(node + field + Vec4::kW, w);
  st8(node + SceneNode::kWorldValid, 0);
}

// The four float sums go into a temporary before any field is written (so a node's own vector as
// the argument doubles it); the fourth component is summed like the others.
void scene_setter_add(GuestContext& c, uint32_t node, uint32_t field, uint32_t vec) {
  static constexpr uint32_t kComponents[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
  float sums[4];
  for (int i = 0; i < 4; ++i) {
    double a = static_cast<double>(ldf32(node + field + kComponents[i]));
    double b = static_cast<double>(ldf32(vec + kComponents[i]));
    sums[i] = static_cast<float>(c.fprec(a + b));
  }
  for (int i = 0; i < 4; ++i) stf32(node + field + kComponents[i], sums[i]);
  st8(node + SceneNode::kWorldValid, 0);
}

}  // namespace

GUEST_FUNCTION(0x1B560, SceneObject_SetPosition) {
  scene_setter_store(c.g_ecx, SceneNode::kPosition, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x1B590, SceneObject_SetVector216) {
  scene_setter_store(c.g_ecx, SceneNode::kRotation, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x1B5D0, SceneObject_Translate) {
  scene_setter_add(c, c.g_ecx, SceneNode::kPosition, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x1B660, SceneObject_AddVector216) {
  scene_setter_add(c, c.g_ecx, SceneNode::kRotation, c.arg(0));
  c.ret(4);
}
