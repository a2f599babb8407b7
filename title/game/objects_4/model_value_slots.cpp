// Animation requests with a value the model reads through one of two alternating float slots, so
// that it always reads a slot written for the current request.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace {

namespace ModelValueSlots {
inline constexpr uint32_t kSlot0 = 1020;     // f32
inline constexpr uint32_t kSlot1 = 1024;     // f32
inline constexpr uint32_t kSelector = 1028;  // non-zero: slot 1 current
}  // namespace ModelValueSlots

}  // namespace

// (value): the other slot becomes current, model entry 0 points at it, then it takes the value.
GUEST_FUNCTION(0x61580, GameObject_SetModelValueSlot) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t selector = ld32(self + ModelValueSlots::kSelector) == 0 ? 1u : 0u;
  st32(self + ModelValueSlots::kSelector, selector);
  uint32_t slot = self + (selector != 0 ? ModelValueSlots::kSlot1 : ModelValueSlots::kSlot0);
  c.icall_this(site(1), guest_addr::GameObject_SetModelEntryValue, self, slot, 0u);
  st32(slot, value);
  c.ret(4);
}

// ST0 = the current slot; EAX = the selector.
GUEST_FUNCTION(0x615E0, GameObject_GetModelValueSlot) {
  uint32_t self = c.g_ecx;
  uint32_t selector = ld32(self + ModelValueSlots::kSelector);
  c.g_eax = selector;
  c.fpush(x87_load_f32(self + (selector != 0 ? ModelValueSlots::kSlot1 : ModelValueSlots::kSlot0)));
  c.ret(0);
}

// (animationId, value, restart): the animation (restarted when asked), the value slot, +588 = 0.
GUEST_FUNCTION(0x61600, RequestAnimationEx) {
  uint32_t self = c.g_ecx;
  uint32_t animation = c.arg(0);
  uint32_t value = c.arg(1);
  bool restart = (c.arg(2) & 0xFF) != 0;
  c.icall_this(site(1), restart ? guest_addr::GameObject_RestartAnimation : guest_addr::GameObject_RequestAnimation,
               self, animation);
  c.call_this(site(2), GameObject_SetModelValueSlot, self, value);
  st32(self + GameObject::kEventId, 0);
  c.ret(12);
}
