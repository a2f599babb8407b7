// The ramp value object: creator, destructor entry, set-up, the behaviour-mode setter and the ramp
// steps with the per-frame update. The creator runs inside the compiler's exception frame in the
// title; no document gives its handler, so the frame stays out.
#include "title/game/objects_2/ramp_value.h"

#include <array>

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_state_object.h"

namespace {

// The entry routine of each mode body, in the bodies' guest order.
const std::array<uint32_t, RampValueObject::kModes> kModeEntries = {
    guest_addr::ThreeStageObject_EnterMode0, guest_addr::ThreeStageObject_EnterMode1, guest_addr::EmptyFunction,
    guest_addr::ThreeStageObject_EnterMode3, guest_addr::ThreeStageObject_EnterMode4, guest_addr::ThreeStageObject_EnterMode5,
    guest_addr::ThreeStageObject_EnterMode6, guest_addr::ThreeStageObject_EnterMode7, guest_addr::ThreeStageObject_EnterMode8,
    guest_addr::ThreeStageObject_EnterMode9, guest_addr::ThreeStageObject_EnterMode10, guest_addr::ThreeStageObject_EnterMode11,
};

// At the limit: state 4 ends in 2 and state 3 in 1 (the limit reset), any other running state
// returns to 0.
void ramp_reached(uint32_t self, uint32_t ending, uint32_t ends_in) {
  st32(self + RampValueObject::kValue, ld32(self + RampValueObject::kLimit));
  uint32_t s = ld32(self + RampValueObject::kRamp);
  if (s == ending) {
    st32(self + RampValueObject::kLimit, 0);
    st32(self + RampValueObject::kPreviousRamp, ending);
    st32(self + RampValueObject::kRamp, ends_in);
  } else if (s != 0) {
    st32(self + RampValueObject::kPreviousRamp, s);
    st32(self + RampValueObject::kRamp, 0);
  }
}

}  // namespace

GUEST_FUNCTION(0x48260, RampValueObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RampValueObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::RidePlatform_Construct, block);
    st32(block, guest_data::RampValueObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x482D0, RampValueObject_Create_Entry482D0, RampValueObject_Create);

// The base class's destructor, unchanged.
GUEST_FUNCTION(0x47520, RampValueObject_Destruct) { c.ijump(guest_addr::RidePlatform_Destruct); }

// Parks a running ramp, then continues in the base set-up, whose result it returns.
GUEST_FUNCTION(0x47530, RampValueObject_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + RampValueObject::kStep, RampValueObject::kStepBits);
  st32(self + RampValueObject::kLimit, 0);
  uint32_t s = ld32(self + RampValueObject::kRamp);
  if (s != 0) {
    st32(self + RampValueObject::kPreviousRamp, s);
    st32(self + RampValueObject::kRamp, 0);
  }
  c.ijump(guest_addr::RidePlatform_Setup);
}

// (new mode), pops 4. Leaving mode 7 releases the held object; mode 11 is entered only from modes
// 0 and 1. A table word that names none of the bodies runs no entry routine.
GUEST_FUNCTION(0x47370, RampValueObject_SetMode) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t old = ld32(self + RampValueObject::kMode);
  if (mode == old) return c.ret(4);
  if (old == RampValueObject::kModeHolding) c.icall_this(site(1), guest_addr::ThreeStageObject_LeaveMode7, self);
  if (mode == RampValueObject::kModeHit && ld32(self + RampValueObject::kMode) > 1) return c.ret(4);
  st32(self + RampValueObject::kPreviousMode, old);
  st32(self + RampValueObject::kMode, mode);
  if (mode < RampValueObject::kModes) {
    uint32_t body = ld32(guest_data::RampValueObject_SetMode_JumpTable + 4 * mode) - site.entry;
    for (uint32_t i = 0; i < RampValueObject::kModes; ++i) {
      if (body == RampValueObject::kModeBodyFirst + i * RampValueObject::kModeBodyStride) {
        c.icall_this(site(2 + i), kModeEntries[i], self);
        break;
      }
    }
  }
  c.ret(4);
}

GUEST_FUNCTION(0x47560, RampValueObject_StepDown) {
  uint32_t self = c.g_ecx;
  double v = c.fprec(static_cast<double>(ldf32(self + RampValueObject::kValue)) - ldf32(self + RampValueObject::kStep));
  stf32(self + RampValueObject::kValue, static_cast<float>(v));
  if (v <= static_cast<double>(ldf32(self + RampValueObject::kLimit))) {
    ramp_reached(self, RampValueObject::kRampDownEnding, 2);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x475D0, RampValueObject_StepUp) {
  uint32_t self = c.g_ecx;
  double v = c.fprec(static_cast<double>(ldf32(self + RampValueObject::kValue)) + ldf32(self + RampValueObject::kStep));
  stf32(self + RampValueObject::kValue, static_cast<float>(v));
  if (v >= static_cast<double>(ldf32(self + RampValueObject::kLimit))) {
    ramp_reached(self, RampValueObject::kRampUpEnding, 1);
  }
  c.ret(0);
}

// Steps the ramp as its state's table entry says, then continues in virtual slot 124.
GUEST_FUNCTION(0x482E0, RampValueObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t s = ld32(self + RampValueObject::kRamp);
  if (s < RampValueObject::kRampStates) {
    uint32_t body = ld32(guest_data::RampValueObject_Update_JumpTable + 4 * s) - site.entry;
    if (body == RampValueObject::kBodyStepDown) c.call_this(site(1), RampValueObject_StepDown, self);
    if (body == RampValueObject::kBodyStepUp) c.call_this(site(2), RampValueObject_StepUp, self);
  }
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * RampValueObject::kSlotAfterUpdate));
}
