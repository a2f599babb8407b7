// Reaction start, expiry end, the hook call with pad rumble, pausing and resuming the model's
// animation rate, and the per-frame step of the record fade: operations of the game-object base
// reached through its virtual tables.
#include "runtime/core/guest.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

constexpr uint32_t kSlotHook53 = 53;
constexpr uint32_t kSlotHook55 = 55;
constexpr uint32_t kHook55Argument = 4;
constexpr uint32_t kSlotReactionAStart = 62;
constexpr uint32_t kRumbleStrength = 0x40;
constexpr uint32_t kRumbleDuration = 50;
constexpr uint16_t kEndExpiryKeep = 0xEFFE;          // clears the expiry and the long kind
constexpr uint32_t kShortTimerBits = 0x3DCCCCCDu;    // 0.1 s
constexpr uint32_t kLongReactionBits = 0x40000000u;  // 2.0 s
constexpr uint32_t kReactionBits = 0x3F4CCCCDu;      // 0.8 s
constexpr uint32_t kFadeSpawnEvent = 0x16000052;
constexpr uint32_t kFadeSpawnType = 0x0400022E;

void reactions_set_model_rate(uint32_t self, float rate) {
  uint32_t item = object_interface_model_item(self);
  if (item != 0) stf32(item + AnimatedModel::kRate, rate);
}

}  // namespace

// Clears the expiry and long-kind bits, destroys the object the expiry spawned, lets the model run.
GUEST_FUNCTION(0x77EA0, GameObject_EndExpiry) {
  uint32_t self = c.g_ecx;
  st16(self + GameObject::kHitFlags, ld16(self + GameObject::kHitFlags) & kEndExpiryKeep);
  uint32_t owned = ld32(self + GameObject::kOwnedObject);
  if (owned != 0) {
    c.icall_this(site(1), guest_addr::RegisteredObject_Destroy, owned);
    st32(self + GameObject::kOwnedObject, 0);
  }
  reactions_set_model_rate(self, 1.0f);
  c.ret(0);
}

// Own slots 53 and 55 (4), then a rumble on the active pad.
GUEST_FUNCTION(0x77EF0, GameObject_RunHooksAndRumble) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, kSlotHook53);
  c.vcall(site(2), self, kSlotHook55, kHook55Argument);
  c.icall_this(site(3), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
               static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), kRumbleStrength,
               kRumbleDuration);
  c.ret(0);
}

// (kind byte): the short timer restarts on every call; a reaction not yet on starts with the main
// timer at 2.0 s for a negative kind (the long kind), else 0.8 s, and the start hook (slot 62).
GUEST_FUNCTION(0x77F20, GameObject_StartReactionA) {
  uint32_t self = c.g_ecx;
  uint8_t kind = static_cast<uint8_t>(c.arg(0));
  st32(self + GameObject::kTimerB + CountdownTimer::kRemaining, kShortTimerBits);
  st32(self + GameObject::kTimerB + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  uint16_t state = ld16(self + GameObject::kHitFlags);
  if ((state & GameObjectApi::kStateReactionA) == 0) {
    state |= GameObjectApi::kStateReactionA;
    st16(self + GameObject::kHitFlags, state);
    if ((kind & 0x80) != 0) {
      st16(self + GameObject::kHitFlags, state | GameObjectApi::kStateLongReaction);
      st32(self + GameObject::kTimerA + CountdownTimer::kRemaining, kLongReactionBits);
    } else {
      st32(self + GameObject::kTimerA + CountdownTimer::kRemaining, kReactionBits);
    }
    st32(self + GameObject::kTimerA + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    c.vcall(site(1), self, kSlotReactionAStart);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x77FA0, GameObject_PauseModel) {
  reactions_set_model_rate(c.g_ecx, 0.0f);
  c.ret(0);
}

GUEST_FUNCTION(0x77FC0, GameObject_ResumeModel) {
  reactions_set_model_rate(c.g_ecx, 1.0f);
  c.ret(0);
}

// One step of the record fade: the level +612 falls towards +616 by a rate times the frame time
// and goes to the model item's render vector; scaled, to the scene record's colour. Event
// 0x16000052 spawns an effect on every step.
GUEST_FUNCTION(0x77FE0, GameObject_UpdateRecordFade) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.ret(0);
    return;
  }
  double level = static_cast<double>(ldf32(self + GameObjectApi::kFadeLevel));
  double target = static_cast<double>(ldf32(self + GameObjectApi::kFadeTarget));
  if (level > target) {
    c.fpush(static_cast<double>(ldf32(guest_data::Float_2F7768)));
    c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::BaseOverFrameRate)));
    c.st(0) = c.fprec_sub(level, c.st(0));
    stf32(self + GameObjectApi::kFadeLevel, static_cast<float>(c.fpop()));
    if (ldf32(self + GameObjectApi::kFadeLevel) < ldf32(self + GameObjectApi::kFadeTarget)) {
      st32(self + GameObjectApi::kFadeLevel, ld32(self + GameObjectApi::kFadeTarget));
    }
    uint32_t item = object_interface_model_item_of_scene(scene);
    if (item != 0) {
      uint32_t level_bits = ld32(self + GameObjectApi::kFadeLevel);
      uint32_t params = item + AnimatedModel::kRenderParams;
      st32(params + Vec4::kX, level_bits);
      st32(params + Vec4::kY, level_bits);
      st32(params + Vec4::kZ, level_bits);
      stf32(params + Vec4::kW, 0.0f);
    }
    c.fpush(static_cast<double>(ldf32(self + GameObjectApi::kFadeLevel)));
    c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::FloatThreeQuarters)));
    stf32(self + GameObjectApi::kFadeLevel, static_cast<float>(c.fpop()));
    c.icall_this(site(1), guest_addr::RegisteredObject_GetAttachedRecord, self);
    uint32_t record = c.g_eax;
    if (record != 0) {
      uint32_t level_bits = ld32(self + GameObjectApi::kFadeLevel);
      uint32_t colour = record + SceneRecordFade::kColour;
      st32(colour + Vec4::kX, level_bits);
      st32(colour + Vec4::kY, level_bits);
      st32(colour + Vec4::kZ, level_bits);
      stf32(colour + Vec4::kW, 0.0f);
    }
  }
  if (ld32(self + GameObject::kEventId) == kFadeSpawnEvent) {
    c.icall_cdecl(site(2), guest_addr::SpawnTypedObjectAtObject, kFadeSpawnType, scene, 0u);
  }
  c.ret(0);
}
