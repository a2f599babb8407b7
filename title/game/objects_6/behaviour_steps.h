// Pieces shared by the animated family's three per-frame behaviour steps: the goal vector handed
// to the class's slots by address or by value, the early hooks, the timed effect and the switch
// over the animation now playing through the title's two pairs of tables.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/game_angle_maths.h"

// The animation ranges of the steps' switches.
namespace StepDispatch {
inline constexpr uint32_t kDirect = 0x090000E0u;      // handled without a table
inline constexpr uint32_t kFirstBase = 0x09000002u;   // first table: IDs 0x09000002 ..
inline constexpr uint32_t kFirstLast = 0x71;          //   .. 0x09000073
inline constexpr uint32_t kSecondBase = 0x090000E4u;  // second table from 0x090000E4
inline constexpr float kPeek = 0.1f;
inline constexpr float kResume = 10.0f;
inline constexpr float kPointReach = 30.0f;
inline constexpr uint8_t kHookA = 0x01;   // bit 0 of +608: slot 58
inline constexpr uint8_t kHookB = 0x10;   // bit 4 of +608: slot 60
inline constexpr uint8_t kHookC = 0x04;   // bit 2 of +608: slot 61
}  // namespace StepDispatch

// A thiscall of virtual slot n with the goal vector g passed by value (16 bytes).
inline void steps_vcall_goal_value(GuestContext& c, uint32_t ret, uint32_t self, uint32_t slot, uint32_t g) {
  c.vcall(ret, self, slot, ld32(g + Vec4::kX), ld32(g + Vec4::kY), ld32(g + Vec4::kZ), ld32(g + Vec4::kW));
}

// Slot 34 with 0.1: the float it leaves on the x87 stack is dropped.
inline void steps_peek(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, AnimObj::kSlotPeek, StepDispatch::kPeek);
  c.fpop();
}

// The three early hooks (slots 58, 60, 61 by bits 0, 4 and 2 of +608); true when one answered
// non-zero and the step ends at once. Uses the call sites ret, ret + 1, ret + 2.
inline bool steps_hooks(GuestContext& c, uint32_t ret, uint32_t self) {
  const struct {
    uint8_t bit;
    uint32_t slot;
  } hooks[3] = {{StepDispatch::kHookA, AnimObj::kSlotHookA},
                {StepDispatch::kHookB, AnimObj::kSlotHookB},
                {StepDispatch::kHookC, AnimObj::kSlotHookC}};
  for (uint32_t i = 0; i < 3; ++i) {
    if ((ld8(self + AnimObj::kBusyFlags) & hooks[i].bit) == 0) continue;
    c.vcall(ret + i, self, hooks[i].slot);
    if (c.al() != 0) return true;
  }
  return false;
}

// The timed effect: while the effect timer runs after its tick, slot 176 gets the effect record
// with the ramp peak x (duration - remaining) / duration. Uses the call sites ret and ret + 1.
inline void steps_effect(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CountdownTimer_TickRunning, self + AnimObj::kEffectTimer);
  if (c.al() == 0) return;
  double duration = static_cast<double>(ldf32(self + AnimObj::kEffectDuration));
  double remaining = static_cast<double>(ldf32(self + AnimObj::kEffectTimer + CountdownTimer::kRemaining));
  double ramp = c.fprec(static_cast<double>(ldf32(self + AnimObj::kEffectPeak)) *
                        c.fprec(c.fprec(duration - remaining) / duration));
  GuestLocal e(c, EffectRecord::kSize);
  guest_copy(e + EffectRecord::kWords, self + AnimObj::kEffectWords, Vec4::kSize);
  stf32(e + EffectRecord::kRamp, static_cast<float>(ramp));
  st32(e + EffectRecord::kLast, ld32(self + AnimObj::kEffectLast));
  c.vcall(ret + 1, self, AnimObj::kSlotEffect, AnimObj::kEffectMessage, e.addr());
}

// The case address the title's tables give for the animation a, or 0 for the default case.
// second_last is the last index the second table covers.
inline uint32_t steps_case_address(uint32_t a, uint32_t table_a, uint32_t index_a, uint32_t table_b,
                                   uint32_t index_b, uint32_t second_last) {
  if (a > StepDispatch::kDirect) {
    uint32_t i = a - StepDispatch::kSecondBase;
    if (i > second_last) return 0;
    return ld32(table_b + 4 * ld8(index_b + i));
  }
  uint32_t i = a - StepDispatch::kFirstBase;
  if (i > StepDispatch::kFirstLast) return 0;
  return ld32(table_a + 4 * ld8(index_a + i));
}
