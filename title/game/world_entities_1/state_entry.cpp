// The world entity's state-entry routines: each clears the last animation event, requests one
// animation with the model parameter +1192 handed to model entry 0, and records the new state or
// animation phase; and the routines that open and close the entity when an animation ends.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/game/object_core/game_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

constexpr uint32_t kEntryState0 = 0;
constexpr uint32_t kEntryState1 = 1;
constexpr uint32_t kEntryState2 = 2;
constexpr uint32_t kEntryState5 = 5;
constexpr uint32_t kEntryState7 = 7;
constexpr uint32_t kEntryState11 = 11;

// One step of the shared inline generator, scaled to [0, 1) as the guest does it.
uint32_t state_entry_random_bits(GuestContext& c) {
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  double v = static_cast<double>(static_cast<int32_t>(seed >> 1));
  v = c.fprec_mul(v, static_cast<double>(ldf32(guest_data::RandomFloatScale)));
  float f = static_cast<float>(v);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// +588 = 0, +1192 = param, the animation and model entry 0; the call sites 1 and 2.
void state_entry_common(GuestContext& c, GuestSite site, uint32_t self, uint32_t param, uint32_t anim) {
  st32(self + GameObject::kEventId, 0);
  st32(self + WorldEntity::kModelParam, param);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, anim);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + WorldEntity::kModelParam, 0u);
}

}  // namespace

GUEST_FUNCTION(0x15D120, WorldEntity_EnterState0) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, 0);
  uint32_t r = state_entry_random_bits(c);
  state_entry_common(c, site, self, r, WorldEntityAnim::kIdle);
  c.icall_this(site(3), guest_addr::GameObject_UnhighlightAttachment, self);
  st32(self + GameObject::kBehaviourState, kEntryState0);
  c.ret(0);
}

GUEST_FUNCTION(0x15CCA0, WorldEntity_EnterState1) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint16_t code = static_cast<uint16_t>(c.arg(1));
  st32(self + GameObject::kEventId, 0);
  st32(self + WorldEntity::kModelParam, value);
  st16(self + WorldEntity::kState1Code, code);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, WorldEntityAnim::kState1);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + WorldEntity::kModelParam, 0u);
  st32(self + GameObject::kBehaviourState, kEntryState1);
  c.ret(8);
}

GUEST_FUNCTION(0x15D190, WorldEntity_EnterState2) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, 0);
  uint32_t r = state_entry_random_bits(c);
  state_entry_common(c, site, self, r, WorldEntityAnim::kState2);
  st32(self + GameObject::kBehaviourState, kEntryState2);
  c.ret(0);
}

GUEST_FUNCTION(0x15CD80, WorldEntity_EnterState5) {
  uint32_t self = c.g_ecx;
  state_entry_common(c, site, self, 0u, WorldEntityAnim::kState5);
  st8(self + WorldEntity::kPhase, WorldEntity::kPhaseTurnWait);
  st32(self + GameObject::kBehaviourState, kEntryState5);
  c.ret(0);
}

GUEST_FUNCTION(0x15CD40, WorldEntity_EnterState11) {
  uint32_t self = c.g_ecx;
  state_entry_common(c, site, self, 0u, WorldEntityAnim::kState11);
  st32(self + GameObject::kBehaviourState, kEntryState11);
  c.ret(0);
}

GUEST_FUNCTION(0x15CCF0, WorldEntity_StartAnim25) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t state = c.arg(1);
  state_entry_common(c, site, self, value, WorldEntityAnim::kOpen);
  st8(self + WorldEntity::kPhase, WorldEntity::kPhaseOpen);
  st32(self + GameObject::kBehaviourState, state);
  c.ret(8);
}

GUEST_FUNCTION(0x15CDD0, WorldEntity_StartAnim27) {
  uint32_t self = c.g_ecx;
  state_entry_common(c, site, self, 0u, WorldEntityAnim::kClose);
  st8(self + WorldEntity::kPhase, WorldEntity::kPhaseClosed);
  c.ret(0);
}

// Closed: opens (same state, phase 0x80) when the animation has ended and open is set. Open:
// closes when the animation has ended and open is clear. The end event is consumed either way.
GUEST_FUNCTION(0x15CE10, WorldEntity_ToggleOnAnimationEnd) {
  uint32_t self = c.g_ecx;
  uint8_t open = static_cast<uint8_t>(c.arg(0));
  uint8_t phase = ld8(self + WorldEntity::kPhase);
  bool ended = ld32(self + GameObject::kEventId) == WorldEntity::kEventAnimationEnd;
  if (phase == WorldEntity::kPhaseClosed && ended) {
    st32(self + GameObject::kEventId, 0);
    if (open != 0)
      c.icall_this(site(1), guest_addr::WorldEntity_StartAnim25, self, WorldEntity::kOneBits,
                   ld32(self + GameObject::kBehaviourState));
  } else if (phase == WorldEntity::kPhaseOpen && ended) {
    st32(self + GameObject::kEventId, 0);
    if (open == 0) c.icall_this(site(2), guest_addr::WorldEntity_StartAnim27, self);
  }
  c.ret(4);
}

namespace {

// The close-on-request step shared by both forms; call sites from first on.
void close_on_request_step(GuestContext& c, GuestSite site, uint32_t first, uint32_t self, uint8_t open) {
  uint8_t phase = ld8(self + WorldEntity::kPhase);
  if (phase == WorldEntity::kPhaseClosed) {
    if (ld32(self + GameObject::kEventId) == WorldEntity::kEventCloseHook)
      c.vcall(site(first), self, WorldEntity::kSlotCloseHook121);
  } else if (phase == WorldEntity::kPhaseOpen) {
    if (open == 0) {
      c.icall_this(site(first + 1), guest_addr::WorldEntity_StartAnim27, self);
      st32(self + GameObject::kBehaviourState, kEntryState7);
    }
  }
}

}  // namespace

GUEST_FUNCTION(0x15CED0, WorldEntity_CloseOnRequest) {
  close_on_request_step(c, site, 1, c.g_ecx, static_cast<uint8_t>(c.arg(0)));
  c.ret(4);
}

GUEST_FUNCTION(0x15DD40, WorldEntity_CloseOnRequestB) {
  uint32_t self = c.g_ecx;
  uint8_t open = static_cast<uint8_t>(c.arg(0));
  {
    GuestLocal aim(c, 16, 4);
    c.vcall(site(1), self, WorldEntity::kSlotAimPoint, aim.addr());
    guest_copy(self + GameObject::kTargetPoint, aim.addr(), 16);
  }
  close_on_request_step(c, site, 2, self, open);
  c.ret(4);
}
