// The creators of the returning projectile and the path-animated object, the projectile's
// constructor, their jump entries, and the small animation-state methods.
#include "runtime/core/guest.h"
#include "title/game/gameplay_helpers/path_animated.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"

// The creators' bodies run under the compiler's exception frame; no document gives its handler,
// and it carries no behaviour (a failed allocation gives 0), so it is left out.

GUEST_FUNCTION(0x15A860, ReturningProjectile_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // Stored after the base constructor has run, so that this type's table is the one left in place.
  st32(self, guest_data::ReturningProjectile_vtable);
  st32(self + ReturningProjectile::kStopTimer, 0);
  // The timer starts at zero together with the clock value it was set at.
  st32(self + ReturningProjectile::kStopTimerClock, ld32(guest_data::GameClock));
  st32(self + ReturningProjectile::kWord1032, 0);
  st32(self + ReturningProjectile::kFlightState, 0);
  st32(self + ReturningProjectile::kOwned, 0);
  guest_fill32(self + ReturningProjectile::kRotation, 0, 4);
  st32(self + ReturningProjectile::kThrowerSerial, 0);
  st8(self + ReturningProjectile::kSentBack, 0);
  c.g_eax = self;
  c.ret(0);
}

// Returns the new object, or 0 when the allocation fails, so callers must be ready for a null
// result.
GUEST_FUNCTION(0x15AA70, ReturningProjectile_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ReturningProjectile::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.call_this(site(2), ReturningProjectile_Construct, block);
  // Sets the result from the saved block, so it does not depend on what the constructor left in
  // eax.
  c.g_eax = block;
  c.ret(0);
}

// Has no return of its own: the body it enters performs the single c.ret for this call.
GUEST_FUNCTION(0x15AAD0, ReturningProjectile_Create_Jump) { ReturningProjectile_Create(); }

// Constructs in place instead of calling a separate constructor. The base runs first, so the
// vtable and model values stored after it are the ones that remain.
GUEST_FUNCTION(0x15A8D0, PathAnimatedObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PathAnimatedObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, block);
    st32(block, guest_data::PathAnimatedObject_vtable);
    st32(block + PathAnimatedObject::kSpawnValue, 0);
    st32(block + PathAnimatedObject::kSpawnClock, ld32(guest_data::GameClock));
    st32(block + PathAnimatedObject::kModelVariant, PathAnimatedObject::kModelVariantId);
    st32(block + PathAnimatedObject::kModelType, PathAnimatedObject::kModelTypeId);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x15A970, PathAnimatedObject_Create_Jump) { PathAnimatedObject_Create(); }

// Restarts the object on animation 25 at rate 1 and enters state 1, the state in which
// Object_MarkArgIfState1 marks its record.
GUEST_FUNCTION(0x15AAE0, Obj320F00_StartAnim25) {
  uint32_t self = c.g_ecx;
  st32(self + AnimStateObject::kEvent, 0);
  stf32(self + AnimStateObject::kRate, 1.0f);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, AnimStateObject::kAnim25);
  // Takes the address of the rate, not its value, so the rate has to be stored before this call.
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + AnimStateObject::kRate, 0u);
  st32(self + AnimStateObject::kState, 1);
  c.ret(0);
}

// Differs from the animation 25 start in its rate of 0 and in leaving the state word alone, so an
// object in state 1 stays in it.
GUEST_FUNCTION(0x15AB20, Obj320F00_StartAnim27) {
  uint32_t self = c.g_ecx;
  st32(self + AnimStateObject::kEvent, 0);
  stf32(self + AnimStateObject::kRate, 0.0f);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, AnimStateObject::kAnim27);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + AnimStateObject::kRate, 0u);
  c.ret(0);
}

// Answers in al only, so callers must not test the whole of eax. In state 1 it adds bit 2 to the
// record's flags, for example 5 becomes 7; in other states the record is untouched.
GUEST_FUNCTION(0x15AB60, Object_MarkArgIfState1) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  if (ld32(self + AnimStateObject::kState) == 1) {
    st32(record + AnimStateObject::kRecordFlags, ld32(record + AnimStateObject::kRecordFlags) | 2);
    c.set_al(1);
  } else {
    c.set_al(0);
  }
  c.ret(4);
}

// Takes one stack argument off without reading it.
GUEST_FUNCTION(0x15AB80, Object_SetState2) {
  st32(c.g_ecx + AnimStateObject::kState, 2);
  c.g_eax = 2;
  c.ret(4);
}
