// The arc thrower's allocation and its event handler: on the hook event it spawns a projectile
// (or a configured entity) at a point, on the animation end it plays the follow animation or
// hands over to its target slot, and starts its countdown.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/arc_thrower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

constexpr uint32_t kThrowerVariant = 0x0300002Eu;
constexpr uint32_t kThrowerHookEvent = 0x1600001Au;
constexpr uint32_t kThrowerEndEvent = 0x16000004u;
constexpr uint32_t kThrowerOptConfigured = 0x200;
constexpr float kThrowerDefaultCountdown = 4.0f;
constexpr uint32_t kThrowerSlot176 = 176;
constexpr uint32_t kThrowerSlot176Kind = 0x20;
constexpr uint32_t kThrowerNodeCountdown = 84;  // f32 of the resource node

}  // namespace

GUEST_FUNCTION(0x1623C0, Entity322740_New) {
  // A failed allocation answers 0 before anything is constructed, so a caller has to test the
  // result before using it.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ArcThrower::kSize, 0u);
  uint32_t n = c.g_eax;
  if (n == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, n);
  // The vtable and the two ids are stored after the base constructor has run, so nothing it writes
  // to those fields can replace them.
  st32(n, guest_data::ArcThrower_vtable);
  stf32(n + ArcThrower::kOwnTimer + CountdownTimer::kRemaining, 0.0f);
  // The timer begins with nothing remaining and the current clock as its last reading, copied as a
  // raw word so the float keeps its bits.
  st32(n + ArcThrower::kOwnTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(n + GameObject::kModelVariantId, kThrowerVariant);
  st32(n + GameObject::kModelTypeId, ArcThrower::kDefaultModelType);
  c.g_eax = n;
  c.ret(0);
}

// A second entry point for the same allocation. The inner call already does the guest return, so
// another ret here would pop the stack twice.
GUEST_FUNCTION(0x162460, Entity322740_Create) { Entity322740_New(); }

GUEST_FUNCTION(0x162470, Entity322740_HandleEvent) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  c.vcall(site(1), self, ArcThrower::kSlotStride34, 0.1f);
  c.fpop();  // the slot's x87 result is dropped
  // Both slots run for each event; the event id is read only after them.
  c.vcall(site(2), self, kThrowerSlot176, kThrowerSlot176Kind, 0u);
  if (ld32(self + GameObject::kEventId) == kThrowerHookEvent) {
    if ((ld32(self + ArcThrower::kOptions) & kThrowerOptConfigured) != 0) {
      c.icall_this(site(3), guest_addr::ArcThrower_SpawnConfigured, self, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                   ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
    } else {
      // The point is moved in a local copy, so the caller's vector stays as it was.
      float q[4] = {ldf32(p + Vec4::kX), ldf32(p + Vec4::kY), ldf32(p + Vec4::kZ), ldf32(p + Vec4::kW)};
      uint32_t k = ld32(guest_data::ActiveCharacter);
      // The guest reads the character without a test: without one the point is used unchanged.
      uint32_t s = k != 0 ? ld32(k + RegisteredObject::kSceneObject) : 0;
      if (s != 0 && ld32(s + SceneObject::kLinkB) != 0) {
        for (uint32_t i = 0; i < 4; ++i) {
          // Adds the distance from the character's reference point to its scene position, w
          // included. Position (5, 5, 5, 1) and reference (4, 5, 3, 1) turn the point (1, 2, 3, 4)
          // into (2, 2, 5, 4).
          float d = ldf32(s + SceneNode::kPosition + 4 * i) - ldf32(k + CharacterObject::kReferencePoint + 4 * i);
          q[i] = q[i] + d;
        }
      }
      uint32_t w[4];
      std::memcpy(w, q, 16);
      c.icall_this(site(4), guest_addr::Entity322740_SpawnObject4100012D, self, w[0], w[1], w[2], w[3]);
    }
  }
  if (ld32(self + GameObject::kEventId) == kThrowerEndEvent) {
    stf32(self + ArcThrower::kCountdownLength, 0.0f);
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    // A missing node and a node value of 0 both leave the length at 0, which the next test
    // replaces with the default of 4.
    if (node != 0) st32(self + ArcThrower::kCountdownLength, ld32(node + kThrowerNodeCountdown));
    if (ldf32(self + ArcThrower::kCountdownLength) == ldf32(guest_data::FloatZero))
      stf32(self + ArcThrower::kCountdownLength, kThrowerDefaultCountdown);
    c.vcall(site(5), self, ArcThrower::kSlotProbe177, p, 1.0f);
    // Handing over needs both a 0 from the probe and a non-zero asset word; otherwise the thrower
    // plays its own follow animation.
    if (c.g_eax == 0 && ld32(self + ArcThrower::kAssetRef) != 0) {
      c.vcall(site(6), self, ArcThrower::kSlotTarget137);
    } else {
      stf32(self + ArcThrower::kAnimValue, 0.0f);
      c.icall_this(site(7), guest_addr::GameObject_RequestAnimation, self, ArcThrower::kAnim185);
      // The entry value is passed by address, so it has to be zeroed before this call.
      c.icall_this(site(8), guest_addr::GameObject_SetModelEntryValue, self, self + ArcThrower::kAnimValue, 0u);
      // Clears the stopped bit alone: 0x11 becomes 0x01.
      st8(self + ArcThrower::kFlags1348, ld8(self + ArcThrower::kFlags1348) & static_cast<uint8_t>(~ArcThrower::kStopped));
    }
    // Both branches arrive here. The remaining time and the clock reading are set together, so the
    // countdown runs from this moment.
    st32(self + ArcThrower::kTimerA + CountdownTimer::kRemaining, ld32(self + ArcThrower::kCountdownLength));
    st32(self + ArcThrower::kTimerA + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.ret(4);
}
