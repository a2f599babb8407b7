// The timed follower record: a PathFollower with a countdown timer and further words that its
// owners and its own methods use.
#include "runtime/core/guest.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"

// The timer is cleared before and after the stamp; the words from +68 are left as they were.
GUEST_FUNCTION(0x39C60, PathFollowerTimed_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::PathFollower_Construct, self);
  st32(self, guest_data::PathFollowerTimed_vtable);
  uint32_t timer = self + PathFollowerTimed::kBlendTimer;
  st32(timer + CountdownTimer::kRemaining, 0);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(timer + CountdownTimer::kRemaining, 0);
  c.g_eax = self;
  c.ret(0);
}
