// The timed switch set: creator, modes, the slot lookup, the start sequence, the switch reports of
// its switches, completion, time-out and the per-frame update. The creator runs inside the
// compiler's exception frame in the title; no document gives its handler, so the frame stays out.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/timed_switch.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// The mode shares its word with the switch bits, so both must be masked apart. For example 0x06 is
// mode 2 with the bit of slot 0 set.
uint32_t switch_set_mode(uint32_t self) { return ld32(self + TimedSwitchSet::kModeWord) & TimedSwitchSet::kModeMask; }

// Arms the fields of the current mode.
void switch_set_arm(GuestContext& c, uint32_t self) {
  // The mode is read from the word, so a caller has to store a new mode before arming it.
  switch (switch_set_mode(self)) {
    case TimedSwitchSet::kIdle:
      // Idle drops the switch bits as well as the mode, so a new run starts with no switch
      // recorded: 0x3C becomes 0.
      st32(self + TimedSwitchSet::kModeWord, 0);
      break;
    case TimedSwitchSet::kShowing:
      st32(self + TimedSwitchSet::kNextOff, 0);
      stf32(self + TimedSwitchSet::kInterval,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FrameRateF)) * ldf32(guest_data::FloatThree))));
      st32(self + TimedSwitchSet::kNextShown, 0);
      break;
    case TimedSwitchSet::kSwitchingOff:
      // Switching off begins again at slot 0 and waits one interval first. At a frame rate of 60
      // the interval is 60 x 0.5 = 30.
      st32(self + TimedSwitchSet::kNextOff, 0);
      stf32(self + TimedSwitchSet::kInterval,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FrameRateF)) * ldf32(guest_data::FloatHalf))));
      break;
    // Counting has nothing to arm, because the running time is read from the display and not kept
    // in the object.
    default:
      break;
  }
}

void switch_set_display_end(uint32_t display) {
  // Without an in-game screen there is nothing to close, so both endings of the challenge can call
  // this unconditionally.
  if (display == 0) return;
  st8(display + TimedSwitchDisplay::kShown, 0);
  st32(display + TimedSwitchDisplay::kStyle, TimedSwitchDisplay::kStyleValue);
}

// Truncation toward zero, with the x86 answer 0x80000000 for a value out of range.
uint32_t switch_set_truncate(float f) {
  // The test is written as a negation so that NaN also takes this path. The lower bound rounds to
  // -2^31 as a float, so exactly -2^31 lands here too and still gets its right bit pattern.
  if (!(f > -2147483649.0f && f < 2147483648.0f)) return 0x80000000u;
  return static_cast<uint32_t>(static_cast<int32_t>(std::trunc(f)));
}

}  // namespace

// Returns the new object in EAX, or 0 when the allocation fails. Only the mode word is initialised
// here; the countdown and flag are filled by TimedSwitchSet_InitFromRecord.
GUEST_FUNCTION(0x4B0D0, TimedSwitchSet_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TimedSwitchSet::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    // Stored after the base constructor has run, so that this class's table is the one left in
    // place.
    st32(block, guest_data::TimedSwitchSet_vtable);
    st32(block + TimedSwitchSet::kModeWord, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x4B150, TimedSwitchSet_Create_Entry4B150, TimedSwitchSet_Create);

// (mode), pops 4; -1 re-arms the current mode.
GUEST_FUNCTION(0x49BC0, TimedSwitchSet_SetMode) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  if (mode != 0xFFFFFFFFu) {
    // The keep mask holds on to the six switch bits and clears bits 8-31, which the completion
    // test needs to be zero. The mode is not masked, so it must be 0 to 3; a larger value would
    // spill into the switch bits.
    st32(self + TimedSwitchSet::kModeWord, (ld32(self + TimedSwitchSet::kModeWord) & TimedSwitchSet::kKeepMask) | mode);
  }
  switch_set_arm(c, self);
  c.ret(4);
}

// (serial ID), pops 4; EAX = the slot 0..5 whose switch has that ID, or -1.
GUEST_FUNCTION(0x49C40, TimedSwitchSet_FindSlot) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  for (uint32_t s = 0; s < TimedSwitchSet::kSlots; ++s) {
    // The last argument is 0 here, while the callers that show or hide a switch pass 1. A slot
    // that yields no object is skipped, and the lowest matching slot wins.
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, s, 0u);
    if (c.g_eax != 0 && ld32(c.g_eax + TimedSwitchSet::kSwitchSerial) == id) {
      c.g_eax = s;
      return c.ret(4);
    }
  }
  c.g_eax = 0xFFFFFFFFu;
  c.ret(4);
}

// Leaves the mode at counting with all six bits set. TimedSwitchSet_Update recognises that word as
// completed and then neither abandons the set nor times it out.
GUEST_FUNCTION(0x49C80, TimedSwitchSet_Complete) {
  uint32_t self = c.g_ecx;
  switch_set_display_end(ld32(guest_data::GameStateInGameScreen));
  c.icall_std(site(1), guest_addr::ScreenCmd_SetFlag582, 0u);
  c.icall_this(site(2), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self, 1u,
               TimedSwitchSet::kListenerSlot);
  uint32_t flag = ld32(self + TimedSwitchSet::kFlag);
  if (flag != 0) c.icall_this(site(3), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
  c.vcall(site(4), self, TimedSwitchSet::kSlotSpawn, TimedSwitchSet::kEffectPackage, TimedSwitchSet::kEffect, 1u, 1u);
  c.ret(0);
}

// Keeps the switch bits for now; they are cleared when the last slot has been switched off and the
// mode returns to idle.
GUEST_FUNCTION(0x49CF0, TimedSwitchSet_TimeOut) {
  uint32_t self = c.g_ecx;
  switch_set_display_end(ld32(guest_data::GameStateInGameScreen));
  c.icall_std(site(1), guest_addr::ScreenCmd_SetFlag582, 0u);
  c.call_this(site(2), TimedSwitchSet_SetMode, self, TimedSwitchSet::kSwitchingOff);
  c.ret(0);
}

// EAX = 2.
GUEST_FUNCTION(0x4A830, TimedSwitchSet_InitFromRecord) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, Objects2::kSlotSetFlags37, 0u, 0u);
  // The defaults go in first, so an object without a record gets a countdown of 90 and no progress
  // flag.
  st32(self + TimedSwitchSet::kCountdown, TimedSwitchSet::kDefaultCountdown);
  st32(self + TimedSwitchSet::kFlag, 0);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record != 0) {
    // The fraction is dropped, so 45.9 seconds gives a countdown of 45.
    st32(self + TimedSwitchSet::kCountdown, switch_set_truncate(ldf32(record + TimedSwitchSet::kRecordSeconds)));
    st32(self + TimedSwitchSet::kFlag, ld32(record + TimedSwitchSet::kRecordFlag));
  }
  // Arms whatever mode the word already holds. An idle set also loses its switch bits here.
  switch_set_arm(c, self);
  c.g_eax = 2;
  c.ret(0);
}

// (serial ID), pops 4: records the switch's bit, plays the sound of the count, shows it, and
// completes the set at six.
GUEST_FUNCTION(0x4A8E0, TimedSwitchSet_SetSwitch) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), TimedSwitchSet_FindSlot, self, c.arg(0));
  uint32_t s = c.g_eax;
  // A failed lookup returns -1, which is above 5 as an unsigned number, so this one test rejects
  // it before the shift.
  if (s >= TimedSwitchSet::kSlots) return c.ret(4);
  uint32_t word = ld32(self + TimedSwitchSet::kModeWord) | (1u << (s + TimedSwitchSet::kFirstBit));
  st32(self + TimedSwitchSet::kModeWord, word);
  // Counting the bits, not the calls, means a repeated report of one switch does not advance the
  // count. With 0x06 and slot 2 the word becomes 0x16, whose switch part is 5, so n is 2.
  uint32_t n = static_cast<uint32_t>(std::popcount((word >> TimedSwitchSet::kFirstBit) & 0x3Fu));
  // The bit was set just above, so n is at least 1 and the sound IDs run from the first one to the
  // first plus 5.
  c.icall_cdecl(site(2), guest_addr::Sound_Start, TimedSwitchSet::kFirstSound + n - 1);
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  if (display != 0) {
    st32(display + TimedSwitchDisplay::kCount, n);
    st32(display + TimedSwitchDisplay::kTotal, TimedSwitchSet::kSlots);
  }
  if (n == TimedSwitchSet::kSlots) c.call_this(site(3), TimedSwitchSet_Complete, self);
  c.ret(4);
}

// (serial ID), pops 4; EAX = 0 (idle or not one of the set's switches), 1 (off) or 2 (set).
GUEST_FUNCTION(0x4A9B0, TimedSwitchSet_GetSwitchState) {
  uint32_t self = c.g_ecx;
  uint32_t result = 0;
  // Idle answers 0 before any lookup, even for a switch that belongs to the set.
  if (switch_set_mode(self) != TimedSwitchSet::kIdle) {
    c.call_this(site(1), TimedSwitchSet_FindSlot, self, c.arg(0));
    uint32_t s = c.g_eax;
    if (s < TimedSwitchSet::kSlots) {
      result = (ld32(self + TimedSwitchSet::kModeWord) & (1u << (s + TimedSwitchSet::kFirstBit))) != 0 ? 2 : 1;
    }
  }
  c.g_eax = result;
  c.ret(4);
}

// (two words, not read), pops 8: each call in the start sequence shows the next switch; the seventh
// starts the countdown.
GUEST_FUNCTION(0x4AE60, TimedSwitchSet_Start) {
  uint32_t self = c.g_ecx;
  // The mode is read again below, so the call that leaves idle also shows slot 0.
  if (switch_set_mode(self) == TimedSwitchSet::kIdle) c.call_this(site(1), TimedSwitchSet_SetMode, self, TimedSwitchSet::kShowing);
  if (switch_set_mode(self) == TimedSwitchSet::kShowing) {
    int32_t n = lds32(self + TimedSwitchSet::kNextShown);
    if (n < static_cast<int32_t>(TimedSwitchSet::kSlots)) {
      c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, static_cast<uint32_t>(n), 1u);
      // An empty slot still uses up its call, so the sequence always takes six calls before the
      // one that starts the countdown.
      if (c.g_eax != 0) c.icall_this(site(3), guest_addr::TimedSwitch_SetState, c.g_eax, 1u, 1u);
      st32(self + TimedSwitchSet::kNextShown, static_cast<uint32_t>(n + 1));
    } else {
      c.icall_std(site(4), guest_addr::ScreenCmd_SetScaledValue, ld32(self + TimedSwitchSet::kCountdown));
      c.icall_std(site(5), guest_addr::ScreenCmd_SetFlag582, 1u);
      uint32_t display = ld32(guest_data::GameStateInGameScreen);
      if (display != 0) {
        st32(display + TimedSwitchDisplay::kCount, 0);
        st32(display + TimedSwitchDisplay::kTotal, TimedSwitchSet::kSlots);
        st8(display + TimedSwitchDisplay::kShown, 1);
        st32(display + TimedSwitchDisplay::kStyle, TimedSwitchDisplay::kStyleValue);
      }
      // Once counting, further calls pass both mode tests without effect, so the countdown cannot
      // be restarted midway.
      c.call_this(site(6), TimedSwitchSet_SetMode, self, TimedSwitchSet::kCounting);
    }
  }
  c.ret(8);
}

// EAX = 2.
GUEST_FUNCTION(0x4AD50, TimedSwitchSet_Update) {
  uint32_t self = c.g_ecx;
  // The OR hides the mode: 0xFE gives 0xFF and is completed, 0x3E gives 0x3F and is not. It relies
  // on bits 8-31 being zero.
  auto completed = [&]() { return (ld32(self + TimedSwitchSet::kModeWord) | TimedSwitchSet::kModeMask) == TimedSwitchSet::kCompleted; };
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, character, TimedSwitchSet::kAbandonFlags);
    if (c.g_eax != 0 && !completed()) {
      c.icall_std(site(2), guest_addr::ScreenCmd_SetFlag582, 0u);
      // Clears mode and switch bits together, so both mode blocks below see an idle set and do
      // nothing in this call.
      st32(self + TimedSwitchSet::kModeWord, 0);
    }
  }
  double zero = ldf32(guest_data::FloatZero);
  if (switch_set_mode(self) == TimedSwitchSet::kSwitchingOff) {
    float t = ldf32(self + TimedSwitchSet::kInterval);
    // One slot is handled each time the interval runs out, and the negated test lets a NaN
    // interval count as run out.
    if (!(static_cast<double>(t) > zero)) {
      stf32(self + TimedSwitchSet::kInterval,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FrameRateF)) * ldf32(guest_data::FloatHalf))));
      uint32_t k = ld32(self + TimedSwitchSet::kNextOff);
      c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceData, self, k, 1u);
      if (c.g_eax != 0) c.icall_this(site(4), guest_addr::TimedSwitch_SetState, c.g_eax, 0u, 1u);
      st32(self + TimedSwitchSet::kNextOff, k + 1);
      // After slot 5 the set goes idle in the same call, which also clears the switch bits.
      if (k + 1 > 5) c.call_this(site(5), TimedSwitchSet_SetMode, self, TimedSwitchSet::kIdle);
    } else {
      stf32(self + TimedSwitchSet::kInterval,
            static_cast<float>(c.fprec(static_cast<double>(t) - ldf32(guest_data::BaseOverFrameRate))));
    }
  }
  // Placed after the switching-off block, so the interval armed by a time-out is first reduced in
  // the next update. Without a display there is no time to read and the set keeps counting.
  if (switch_set_mode(self) == TimedSwitchSet::kCounting && !completed()) {
    uint32_t display = ld32(guest_data::GameStateInGameScreen);
    if (display != 0 && static_cast<double>(ldf32(display + TimedSwitchDisplay::kTime)) <= zero) {
      c.call_this(site(6), TimedSwitchSet_TimeOut, self);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
