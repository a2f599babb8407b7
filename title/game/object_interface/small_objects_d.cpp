// Small-object classes D068, D1A8, D2E8 and D638: their screen tables, set-up and the screen
// counters and starts that hand over to the shared small-object routines.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/object_interface/small_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

constexpr uint32_t kD638TextIds[4] = {0x280001BA, 0x280001BC, 0x280001BB, 0x28000115};
constexpr uint32_t kSmallSlotGoal = 58;
constexpr uint32_t kSmallSlotNoProgress = 60;

uint32_t small_d_screen() { return ld32(guest_data::GameStateInGameScreen); }

void small_d_counters(GuestContext& c, GuestSite site, uint32_t first, uint32_t self) {
  c.icall_this(site(first), guest_addr::SmallObject_SumChildValues, self);
  uint32_t sum = c.g_eax;
  c.icall_this(site(first + 1), guest_addr::SmallObject_UpdateChildTimers, self);
  uint32_t timers = c.g_eax;
  st32(small_d_screen() + ScreenCounters::kSum, sum);
  st32(small_d_screen() + ScreenCounters::kTimers, timers);
}

}  // namespace

GUEST_FUNCTION(0x73990, SmallObjectD068_SetScreenTable) {
  st32(small_d_screen() + ScreenObjectTable::kTable, guest_data::SmallObjectD068_ScreenTable);
  st32(small_d_screen() + ScreenObjectTable::kCount, 1);
  c.ijump(guest_addr::SmallObject_SyncKeyPair);
}

// Slot 58 when the screen group's goal answers; then the shared timed start.
GUEST_FUNCTION(0x739C0, SmallObjectD068_Start) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenGroup_GoalStatus, small_d_screen(), 0u);
  if (c.g_eax != 0) c.vcall(site(2), self, kSmallSlotGoal);
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_StartWithId);
}

GUEST_FUNCTION(0x73B50, SmallObjectD1A8_SetScreenTable) {
  st32(small_d_screen() + ScreenObjectTable::kTable, guest_data::SmallObjectD1A8_ScreenTable);
  st32(small_d_screen() + ScreenObjectTable::kCount, 5);
  c.ijump(guest_addr::SmallObject_SyncKeyPair);
}

GUEST_FUNCTION(0x74510, SmallObjectD638_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_ResetTextIds, self);
  for (uint32_t i = 0; i < 4; ++i) st32(self + SmallObjectFields::kTextIds + 4 * i, kD638TextIds[i]);
  st32(self + SmallObjectFields::kWord320, 0xFFFFFFFFu);
  c.ret(0);
}

GUEST_FUNCTION(0x74550, SmallObjectD638_JumpToBaseRoutine) {
  c.ijump(guest_addr::TrialObject_RecordBest);
}

// The shared select, then the screen shows the counters.
GUEST_FUNCTION(0x74560, SmallObjectD638_FillScreenCounters) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TrialObject_Begin, self);
  stf32(small_d_screen() + ScreenCounters::kScale, 1.0f);
  small_d_counters(c, site, 2, self);
  st8(small_d_screen() + ScreenCounters::kShown, 1);
  st32(small_d_screen() + ScreenCounters::kWord608, 0);
  c.ret(0);
}

// The screen's scale from the progress counter (slot 60 while it is 0) and the counters; then the
// shared timed start.
GUEST_FUNCTION(0x745C0, SmallObjectD638_Start) {
  uint32_t self = c.g_ecx;
  if (small_d_screen() != 0) {
    uint32_t counter = ld32(guest_data::ProgressClampedValue);
    c.fpush(x87_step::fild_unsigned(c, counter));  // read as unsigned
    c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::Float_30D630)));
    stf32(small_d_screen() + ScreenCounters::kScale, static_cast<float>(c.fpop()));
    if (counter == 0) c.vcall(site(1), self, kSmallSlotNoProgress);
    small_d_counters(c, site, 2, self);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_StartWithId);
}

GUEST_FUNCTION(0x74640, SmallObjectD638_HideScreen) {
  st8(small_d_screen() + ScreenCounters::kShown, 0);
  st32(small_d_screen() + ScreenCounters::kWord608, 0);
  c.ijump(guest_addr::SmallObject_ClearFlagOnGlobalObject);
}
