// Two small methods of the beam emitter: the release of its end-effect object and the state
// setter.
#include "runtime/core/guest.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_6.h"

// Destroys the end-effect object +1020 once and forgets it.
GUEST_FUNCTION(0x8A430, BeamEmitter_DestroyEndEffect) {
  uint32_t self = c.g_ecx;
  uint32_t effect = ld32(self + BeamEmitterState::kEndEffect);
  if (effect != 0) {
    c.icall_this(site(1), guest_addr::RegisteredObject_Destroy, effect);
    st32(self + BeamEmitterState::kEndEffect, 0);
  }
  c.ret(0);
}

// (state, unused): stores the state (1 = on) and answers it in EAX.
GUEST_FUNCTION(0x8A450, BeamEmitter_SetState) {
  uint32_t self = c.g_ecx;
  uint32_t state = c.arg(0);
  st32(self + BeamEmitterState::kState, state);
  c.g_eax = state;
  c.ret(8);
}
