// The convoy spawner's update: a traveller every four seconds on the spawner's path, linked into
// its chain, and every traveller's position offered to the extenders in its resource slots.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace {

namespace Convoy = PathConvoy;

constexpr uint32_t kExtenderSlots = 8;

// A copy of the object's scene position; an object without a scene object gives the origin.
void copy_scene_position(uint32_t obj, uint32_t to) {
  uint32_t scene = ld32(obj + RegisteredObject::kSceneObject);
  if (scene != 0) {
    GuestVec4{to}.copy_from(GuestVec4{scene + Convoy::kScenePosition});
  } else {
    guest_fill32(to, 0, 4);
  }
}

}  // namespace

GUEST_FUNCTION(0x58AF0, TimerIdObjectA_Update) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal p(c, Vec4::kSize), q(c, Vec4::kSize);
    copy_scene_position(self, p.addr());
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + Convoy::kTimer);
    if (c.al() != 0) {
      c.icall_this(site(2), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory,
                   Convoy::kSpawnKey41, Convoy::kSpawnKey42, p.addr(), 0u, 0u);
      uint32_t obj = c.g_eax;
      if (obj != 0) {
        c.icall_this(site(3), guest_addr::GameObject_StartPathFollower, obj,
                     ld32(self + Convoy::kPathId), 0u);
        c.icall_this(site(4), guest_addr::ListNode_InsertAfterIfUnlinked, self + Convoy::kChainNode,
                     obj + Convoy::kChainNode);
      }
      st32(self + Convoy::kTimer + CountdownTimer::kRemaining, Convoy::kTimerBits);
      st32(self + Convoy::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
    c.icall_std(site(5), guest_addr::ListNode_NextPayload, self + Convoy::kChainNode);
    uint32_t traveller = c.g_eax;
    while (traveller != 0) {
      // A traveller without a scene object has no position to offer.
      bool placed = ld32(traveller + RegisteredObject::kSceneObject) != 0;
      for (uint32_t slot = 0; placed && slot < kExtenderSlots; ++slot) {
        c.icall_this(site(6), guest_addr::RegisteredObject_GetResourceData, self, slot, 0u);
        uint32_t extender = c.g_eax;
        if (extender == 0) continue;
        copy_scene_position(traveller, q.addr());
        c.icall_this(site(7), guest_addr::ExtenderObject_Approach, extender, q.addr(),
                     ld32(traveller + RegisteredObject::kSerialId));
      }
      c.icall_std(site(8), guest_addr::ListNode_NextPayload, traveller + Convoy::kChainNode);
      traveller = c.g_eax;
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
