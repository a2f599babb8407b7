// The companion's own animation requests: switch the model's animation when the ID differs, settle
// back to the base animation, and the request character code makes while the object follows it.
#include "runtime/core/guest.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// The switch to `id` on the model item: the item's entry changes from the current ID and the
// scene object records the new one. The item is not tested.
void switch_companion_animation(GuestContext& c, uint32_t ret, uint32_t self, uint32_t id) {
  uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  uint32_t item = head != 0 ? head - AttachedItem::kNode : 0;
  uint32_t current = ld32(scene + SceneObjectApi::kCurrentAnimation);
  if (id == current) return;
  c.icall_this(ret, guest_addr::ResourceObj_SelectEntry140, item, current, id,
               CompanionIds::kSwitchMessage);
  st32(ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kCurrentAnimation, id);
}

}  // namespace

GUEST_FUNCTION(0x09CE90, ThirteenModeObject_RequestAnimation) {
  switch_companion_animation(c, site(1), c.g_ecx, c.arg(0));
  c.ret(4);
}

// thiscall (force): with bit 0 of force the base animation at once; else only when the object's
// event is the idle event. Last, model entry 0 gets the address of the move-speed level.
GUEST_FUNCTION(0x09D280, ThirteenModeObject_SettleIdleAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t force = c.arg(0) & 0xFFu;
  if ((force & 1u) != 0) switch_companion_animation(c, site(1), self, CompanionIds::kBaseAnimation);
  uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
  if (ld32(scene + SceneObjectApi::kCurrentAnimation) != CompanionIds::kBaseAnimation &&
      ld32(self + ThirteenModeObject::kItemEvent) == CompanionIds::kIdleEvent) {
    c.call_this(site(2), ThirteenModeObject_RequestAnimation, self, CompanionIds::kBaseAnimation);
  }
  c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self,
               guest_data::MoveSpeedLevel, 0u);
  c.ret(4);
}

// thiscall (id) -> AL = 1: the request only takes effect in mode 3.
GUEST_FUNCTION(0x09D220, ThirteenModeObject_RequestAnimationInMode3) {
  uint32_t self = c.g_ecx;
  if (lds32(self + ThirteenModeObject::kMode) == ThirteenModeObject::kModeFollow) {
    switch_companion_animation(c, site(1), self, c.arg(0));
  }
  c.set_al(1);
  c.ret(4);
}
