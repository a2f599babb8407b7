// The per-frame updates of WorldEntity331458 and WorldEntity331748: state entry, the model
// check, the camera axes, a variant hook chosen by +1500, the point objects and the event tail.
#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

constexpr uint32_t kUpdSlotHook40 = 40;
constexpr uint32_t kUpdSlotVariant0 = 122;
constexpr uint32_t kUpdSlotVariant12 = 123;
constexpr uint32_t kUpdSlotVariantOther = 124;
constexpr uint32_t kUpdSlotVariantOther48 = 125;
constexpr uint32_t kUpdSlotTargetAsk = 175;
constexpr uint32_t kUpdSlotTargetAct = 173;
constexpr uint16_t kUpdNoTargetQuery = 0x0200;  // bit 9 of +1346
constexpr uint32_t kUpdLevelEvent = 0x16000036u;
constexpr uint32_t kUpdCameraMember = 1020;
constexpr uint32_t kUpdStepFlag = 1488;  // byte

// Common tail: the event of the frame consumed, the step flag cleared, EAX = the state word.
void upd_tail(GuestContext& c, uint32_t self) {
  // Runs only at the end of a full update, so an event that arrives while there is no model stays
  // pending. The state is read back from memory, so a change made by a hook during the frame is
  // what gets returned.
  st32(self + CreatureObj::kEvent, 0u);
  st8(self + kUpdStepFlag, 0);
  c.g_eax = ld32(self + CreatureObj::kState);
}

}  // namespace

// Runs in a fixed order: point and state first, then the target query and the event flag, and only
// then the steps that need a model item.
GUEST_FUNCTION(0x1919E0, WorldEntity331458_Update) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal v(c, Vec4::kSize, 4);
    c.vcall(site(1), self, CreatureObj::kSlotPoint, v.addr());
    c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
    st32(self + CreatureObj::kState, c.g_eax);
    // A target is asked about only when bit 9 is clear and the pointer is set; the low byte of the
    // answer decides whether slot 173 acts.
    if ((ld16(self + CreatureObj::kStepBits) & kUpdNoTargetQuery) == 0 &&
        ld32(self + CreatureObj::kTargetPointer) != 0) {
      c.vcall(site(3), self, kUpdSlotTargetAsk);
      if ((c.g_eax & 0xFF) != 0) c.vcall(site(4), self, kUpdSlotTargetAct);
    }
    uint32_t event = ld32(self + CreatureObj::kEvent);
    // A frame without an event leaves the byte alone, so the last event holds: 0x16000036 sets it
    // to 1 and any other non-zero event sets it to 0.
    if (event != 0) st8(self + WorldEntity331458Obj::kWantB, event == kUpdLevelEvent ? 1 : 0);
    if (creature_first_item(ld32(self + CreatureObj::kSceneObject)) == 0) {
      c.g_eax = 0xFFFFFFFFu;
    } else {
      c.icall_this(site(5), guest_addr::GameObject_ApplyCameraAxes, self, self + kUpdCameraMember);
      uint32_t variant = ld32(self + CreatureObj::kMode);
      // The subtraction is unsigned, so one comparison picks out 1 and 2: 3 gives 2, and -1 gives
      // 0xFFFFFFFE, both falling to the last hook.
      uint32_t hook = variant == 0 ? kUpdSlotVariant0
                                   : (variant - 1 <= 1 ? kUpdSlotVariant12 : kUpdSlotVariantOther);
      c.vcall(site(6), self, hook);
      c.vcall(site(7), self, kUpdSlotHook40);
      c.icall_this(site(8), guest_addr::WorldEntity331458_UpdatePointObjects, self);
      upd_tail(c, self);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x191AE0, WorldEntity331748_Update) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal v(c, Vec4::kSize, 4);
    c.vcall(site(1), self, CreatureObj::kSlotPoint, v.addr());
    c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
    st32(self + CreatureObj::kState, c.g_eax);
    // Done before the model check, so it happens even on frames that return -1.
    c.icall_this(site(3), guest_addr::GameObject_SetModeAndStep, self, 0u);
    if (creature_first_item(ld32(self + CreatureObj::kSceneObject)) == 0) {
      c.g_eax = 0xFFFFFFFFu;
    } else {
      c.icall_this(site(4), guest_addr::GameObject_ApplyCameraAxes, self, self + kUpdCameraMember);
      // The mode is read after the camera call, and every non-zero value shares one hook.
      c.vcall(site(5), self,
              ld32(self + CreatureObj::kMode) == 0 ? kUpdSlotVariant0 : kUpdSlotVariantOther48);
      c.icall_this(site(6), guest_addr::WorldEntity331748_UpdatePointObject, self);
      upd_tail(c, self);
    }
  }
  c.ret(0);
}
