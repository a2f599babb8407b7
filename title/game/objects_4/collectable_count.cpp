// The collectable count trigger: counts the four collectable flags and shows the count on the
// in-game screen's counter display while it lives. Without a display object nothing is shown.
#include "runtime/core/guest.h"
#include "title/game/objects_4/collectable_count.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"

namespace {

uint32_t counter_display() { return ld32(guest_data::GameStateInGameScreen); }

void show_counter(uint32_t display) {
  st8(display + CollectableCounterDisplay::kShown, 1);
  st32(display + CollectableCounterDisplay::kMode, CollectableCounterDisplay::kModeCounter);
}

}  // namespace

// EAX = how many of the four flags are set.
GUEST_FUNCTION(0x5A990, CountCollectedFlags) {
  uint32_t count = 0;
  {
    GuestLocal out(c, 4);
    st32(out.addr(), 0);
    for (uint32_t i = 0; i < CollectableFlags::kCount; ++i) {
      c.icall_this(site(1 + i), guest_addr::TestProgressFlag, guest_data::ProgressFlags, CollectableFlags::kFirst + i,
                   out.addr());
      if (ld32(out.addr()) != 0) {
        count += 1;
        st32(out.addr(), 0);
      }
    }
  }
  c.g_eax = count;
  c.ret(0);
}

// EAX = 2 with the counter shown at 0 of 4, or -1 once all four are collected.
GUEST_FUNCTION(0x5B6E0, CollectableCountTrigger_ShowCount) {
  c.call_cdecl(site(1), CountCollectedFlags);
  if (c.g_eax == CollectableFlags::kCount) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  if (uint32_t display = counter_display(); display != 0) show_counter(display);
  if (uint32_t display = counter_display(); display != 0) {
    st32(display + CollectableCounterDisplay::kCount, 0);
    st32(display + CollectableCounterDisplay::kTotal, CollectableFlags::kCount);
  }
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2 with the number collected shown (a busy display keeps its mode), or -1 once all four
// are collected.
GUEST_FUNCTION(0x5B730, CollectableCountTrigger_ShowCollected) {
  c.call_cdecl(site(1), CountCollectedFlags);
  uint32_t n = c.g_eax;
  if (n == CollectableFlags::kCount) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  if (uint32_t display = counter_display(); display != 0) {
    if (ld32(display + CollectableCounterDisplay::kMode) == CollectableCounterDisplay::kModeIdle) show_counter(display);
    st32(display + CollectableCounterDisplay::kCount, n);
    st32(display + CollectableCounterDisplay::kTotal, CollectableFlags::kCount);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Hides the counter and goes on into the GameObject destructor.
GUEST_FUNCTION(0x5B6B0, CollectableCountTrigger_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::CollectableCountTrigger_vtable);
  if (uint32_t display = counter_display(); display != 0) {
    st8(display + CollectableCounterDisplay::kShown, 0);
    st32(display + CollectableCounterDisplay::kMode, CollectableCounterDisplay::kModeIdle);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_Destruct);
}
