// Placed game objects whose model and orientation come from their resource node, and the spin
// step that turns them at the node's rate.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Shared body of the two set-up entries, which differ in clear_word. The answer is 2 whether or
// not a model was made.
void placed_set_up_model(GuestContext& c, GuestSite site, bool clear_word) {
  uint32_t self = c.g_ecx;
  if (clear_word) st32(self + NodePlacedObject::kWord1020, 0);
  uint32_t scene = ld32(self + NodePlacedObject::kSceneObject);
  // The node counts as 0 when there is no scene object, so the one test below covers either
  // pointer missing.
  uint32_t node = scene != 0 ? ld32(self + NodePlacedObject::kNode) : 0;
  if (node != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
    uint32_t o = scene + NodePlacedObject::kSceneOrientation;
    uint32_t n = node + NodePlacedObject::kNodeOrientation;
    st32(o + Vec4::kX, ld32(n + Vec4::kX));
    st32(o + Vec4::kZ, ld32(n + Vec4::kZ));
    // W is set to 0 and not copied: a node vector (0.5, 1.5, 2.5, 9) arrives as (0.5, 1.5, 2.5,
    // 0).
    st32(o + Vec4::kW, 0);
    st32(o + Vec4::kY, ld32(n + Vec4::kY));
    // The orientation was written directly, so the valid mark has to be dropped here as well.
    st8(scene + NodePlacedObject::kSceneTransformValid, 0);
    c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 NodePlacedObject::kGroupMask);
  }
  c.g_eax = 2;
  c.ret(0);
}

}  // namespace

// The word at 1020 is cleared even if the scene object or the node is missing.
GUEST_FUNCTION(0x111390, GameObject_SetUpModelFromNode) { placed_set_up_model(c, site, true); }

GUEST_FUNCTION(0x1114D0, GameObject_SetUpModelFromNodeKeep1020) { placed_set_up_model(c, site, false); }

// Adds half the node's rate to the orientation components picked by the node's flags. A missing
// node answers kFailed; the other exits answer 2.
GUEST_FUNCTION(0x111420, GameObject_SpinByNodeRate) {
  uint32_t self = c.g_ecx;
  c.g_eax = 2;
  // Tested before the node, so a missing node is no failure while no character is active.
  if (ld32(guest_data::ActiveCharacter) == 0) {
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + NodePlacedObject::kNode);
  if (node == 0) {
    c.g_eax = NodePlacedObject::kFailed;
    c.ret(0);
    return;
  }
  double step = c.fprec(static_cast<double>(ldf32(node + NodePlacedObject::kNodeSpinRate)) *
                        ldf32(guest_data::FloatHalf));
  // The negated comparison also leaves on a NaN, on a negative rate and on a step equal to the
  // bound.
  if (!(step > ldf32(guest_data::FloatTenThousandth))) {
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + NodePlacedObject::kSceneObject);
  uint32_t flags = ld32(node + NodePlacedObject::kNodeFlags);
  {
    // The new orientation is built in guest memory because the setter takes a guest address.
    GuestLocal v(c, 16);
    GuestVec4 o{scene + NodePlacedObject::kSceneOrientation};
    GuestVec4 out{v.addr()};
    const uint32_t axes[3] = {NodePlacedObject::kSpinAxis0, NodePlacedObject::kSpinAxis1, NodePlacedObject::kSpinAxis2};
    for (int i = 0; i < 3; ++i) {
      double x = o.get(i);
      if ((flags & axes[i]) != 0) x = c.fprec(x + step);
      out.set(i, static_cast<float>(x));
    }
    // W is moved as a raw word and never turns.
    st32(v + Vec4::kW, ld32(o.at(3)));
    c.icall_this(site(1), guest_addr::SceneObject_SetVector216, scene, v.addr());
  }
  c.g_eax = 2;
  c.ret(0);
}
