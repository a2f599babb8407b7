// The static trial: a trial with fixed texts and settings that pauses the game and marks its
// stage record on the screen; its constructor, creator, getters and overrides.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kStaticTextA = 0x280001B8;
constexpr uint32_t kStaticTextB = 0x280001B9;
constexpr uint32_t kStaticTextC = 0x28000753;
constexpr uint32_t kStaticStage = 4;
constexpr uint32_t kStaticValue = 500;

// The trial base: the SmallObject constructor, the trial's vtable and its timer.
void static_trial_base(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::SmallObject_ctor, self);
  st32(self, guest_data::TrialObject_vtable);
  stf32(self + StaticTrialObject::kTimer + CountdownTimer::kRemaining, 0.0f);
  st32(self + StaticTrialObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// (key, a2, a3, key2): EAX = this.
GUEST_FUNCTION(0x69C60, StaticTrialObject_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0), a2 = c.arg(1), a3 = c.arg(2), key2 = c.arg(3);
  uint32_t eh = guest_eh_link(c, guest_addr::StaticTrialObject_Construct_Unwind);
  static_trial_base(c, site(1), self);
  guest_eh_set_state(eh, 0);
  st32(self + StaticTrialObject::kKey, key);
  st32(self + StaticTrialObject::kFirstParam, a2);
  st32(self + StaticTrialObject::kSecondParam, a3);
  st32(self + StaticTrialObject::kSecondKey, key2);
  st32(self, guest_data::StaticTrialObject_vtable);
  c.icall_this(site(2), guest_addr::SmallObject_ResetLink, self);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(16);
}

// The base set-up only: no keys, no link reset. EAX = the object or 0.
GUEST_FUNCTION(0x69CF0, StaticTrialObject_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::StaticTrialObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, StaticTrialObject::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    guest_eh_set_state(eh, 0);
    static_trial_base(c, site(2), self);
    st32(self, guest_data::StaticTrialObject_vtable);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x69B80, StaticTrialObject_GetValueA) {
  c.g_eax = ld32(guest_data::StaticTrialScreenRecord + TrialScreenRecord::kWord24);
  c.ret(0);
}

GUEST_FUNCTION(0x69B90, StaticTrialObject_GetValueB) {
  c.g_eax = ld32(guest_data::StaticTrialScreenRecord + TrialScreenRecord::kWord28);
  c.ret(0);
}

GUEST_FUNCTION(0x69BA0, StaticTrialObject_GetRecord) {
  c.g_eax = guest_data::StaticTrialScreenRecord + TrialScreenRecord::kPart32;
  c.ret(0);
}

GUEST_FUNCTION(0x69BB0, StaticTrialObject_Enter) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_ResetTextIds, self);
  st32(self + StaticTrialObject::kTextA, kStaticTextA);
  st32(self + StaticTrialObject::kTextB, kStaticTextB);
  st32(self + StaticTrialObject::kTextC, kStaticTextC);
  st32(self + StaticTrialObject::kStage, kStaticStage);
  st32(self + StaticTrialObject::kValue196, kStaticValue);
  c.ret(0);
}

// The game paused, then the base's flag clear.
GUEST_FUNCTION(0x69BF0, StaticTrialObject_Pause) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameState_Pause, guest_data::GameState, 0u);
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_ClearFlagOnGlobalObject);
}

// The stage record put on the screen object, then the key-pair sync.
GUEST_FUNCTION(0x69C10, StaticTrialObject_Sync) {
  uint32_t self = c.g_ecx;
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  st32(screen + CountingScreen::kRecord, guest_data::StaticTrialScreenRecord);
  st32(screen + CountingScreen::kGoalCount, 1);
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_SyncKeyPair);
}
