// The message handler and the open and close steps of the sliding mover, and the query, message
// and contact handlers of the three-entry switch.
#include "runtime/core/guest.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Mover = WorldEntity3301F8;
namespace Switch3 = WorldEntity3303F0;

// Bits of the axis flags word; several may be set together. The X and down bits both drive
// kOffsetY, in opposite directions, while the Z bit drives kOffsetZ.
constexpr uint32_t kMoverAxisX = 0x1;
constexpr uint32_t kMoverAxisYDown = 0x2;
constexpr uint32_t kMoverAxisZ = 0x4;

// One component toward `goal`: moved by `delta` while `moving`, then snapped when `arrived`.
template <class Moving, class Arrived>
bool mover_component_step(GuestContext& c, uint32_t at, double delta, uint32_t goal_bits,
                          Moving moving, Arrived arrived) {
  // The sum is rounded to the precision in the FPU control word, then to float when stored.
  if (moving(ldf32(at))) stf32(at, static_cast<float>(c.fprec_add(ldf32(at), delta)));
  // The value is read back after the move, so a step that overshoots is caught in the same call:
  // 1.75 + 0.5 = 2.25 against a travel of 2.0 is stored as 2.0. A component already at its goal
  // reports arrival without moving.
  if (!arrived(ldf32(at))) return false;
  // Copies the goal's raw bits, so the resting value matches it exactly whatever rounding the
  // steps gathered.
  st32(at, goal_bits);
  return true;
}

}  // namespace

// thiscall (message, parameter), pops 8: 0x16000023 and 1 request opening, 2 closing. EAX = 1
// for 0x16000023, else the message.
GUEST_FUNCTION(0x18A8A0, WorldEntity3301F8_HandleMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  if (message == Mover::kOpenMessage) {
    // Folded to 1 so that the stored request and the EAX answer are both 1.
    message = 1;
    st32(self + Mover::kRequest, message);
  } else if (message == 1 || message == 2) {
    st32(self + Mover::kRequest, message);
  }
  // A message that is not a request leaves the stored one alone and is echoed: 7 answers 7.
  c.g_eax = message;
  c.ret(8);
}

// thiscall, no arguments: moves the offsets one step toward the travel distance, AL = 1 on
// arrival. Z and down count downward and expect a negative travel; X counts upward and expects a
// positive one.
GUEST_FUNCTION(0x18A8D0, WorldEntity3301F8_StepOpen) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(self + Mover::kAxisFlags);
  double d = ldf32(self + Mover::kStep);
  float t = ldf32(self + Mover::kTravel);
  // Kept as bits beside the float, for the exact store on arrival.
  uint32_t t_bits = ld32(self + Mover::kTravel);
  bool done = false;
  if ((f & kMoverAxisZ) != 0) {
    done = mover_component_step(c, self + Mover::kOffsetZ, -d, t_bits,
                                [t](float v) { return v > t; }, [t](float v) { return v <= t; });
  }
  // An arrival on one axis ends the call, so later axes do not step in that frame. While none has
  // arrived they move together: flags 0x6 with step 0.5 take both offsets from 0 to -0.5.
  if (!done && (f & kMoverAxisYDown) != 0) {
    done = mover_component_step(c, self + Mover::kOffsetY, -d, t_bits,
                                [t](float v) { return v > t; }, [t](float v) { return v <= t; });
  }
  if (!done && (f & kMoverAxisX) != 0) {
    done = mover_component_step(c, self + Mover::kOffsetY, d, t_bits,
                                [t](float v) { return v < t; }, [t](float v) { return v >= t; });
  }
  c.set_al(done ? 1 : 0);
  c.ret(0);
}

// thiscall, no arguments: the counterpart of the open step with zero as the goal, testing the axes
// in the same order and answering AL = 1 on arrival.
GUEST_FUNCTION(0x18A9C0, WorldEntity3301F8_StepClose) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(self + Mover::kAxisFlags);
  double d = ldf32(self + Mover::kStep);
  float zero = ldf32(guest_data::FloatZero);
  bool done = false;
  if ((f & kMoverAxisZ) != 0) {
    done = mover_component_step(c, self + Mover::kOffsetZ, -d, 0u,
                                [zero](float v) { return v > zero; },
                                [zero](float v) { return v <= zero; });
  }
  if (!done && (f & kMoverAxisYDown) != 0) {
    // Opening made this offset negative, so closing adds the step: -0.25 + 0.5 = 0.25 has passed
    // zero and is stored as 0.
    done = mover_component_step(c, self + Mover::kOffsetY, d, 0u,
                                [zero](float v) { return v < zero; },
                                [zero](float v) { return v >= zero; });
  }
  if (!done && (f & kMoverAxisX) != 0) {
    done = mover_component_step(c, self + Mover::kOffsetY, -d, 0u,
                                [zero](float v) { return v > zero; },
                                [zero](float v) { return v <= zero; });
  }
  c.set_al(done ? 1 : 0);
  c.ret(0);
}

// State 4 answers AL = 1; every other state answers 0.
GUEST_FUNCTION(0x18AAC0, WorldEntity3303F0_IsActive) {
  c.set_al(ld16(c.g_ecx + Switch3::kState) == 4 ? 1 : 0);
  c.ret(0);
}

// thiscall, pops 8 although the second argument is not read. Message 3 moves the switch to state 3
// from states 2 and 5; other messages and states change nothing.
GUEST_FUNCTION(0x18AAD0, WorldEntity3303F0_HandleMessage) {
  uint32_t self = c.g_ecx;
  uint16_t state = ld16(self + Switch3::kState);
  if ((state == 2 || state == 5) && c.arg(0) == 3) st16(self + Switch3::kState, 3);
  c.ret(8);
}

GUEST_FUNCTION(0x18AB00, WorldEntity3303F0_HandleContact) {
  uint32_t self = c.g_ecx;
  uint32_t w = ld32(c.arg(0) + EntityContact::kFlags);
  uint16_t state = ld16(self + Switch3::kState);
  // Both flag bits must be present in the contact record. States 3 and 4 are left as they are, so
  // repeated contact does not send the switch from 4 back to 3.
  if ((w & WorldEntity32EAF0::kContactBit) != 0 && state != 3 && state != 4 && (w & 0x4) != 0) {
    st16(self + Switch3::kState, 3);
  }
  // The answer is 0 whether or not the state changed.
  c.g_eax = 0;
  c.ret(4);
}
