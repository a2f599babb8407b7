// Small-object classes BC48, BD88 and BEC8: set-ups, the tables they hand to the current screen
// object, their updates against the screen's counts, BC48's deselect and the link records.
#include "runtime/core/guest.h"
#include "title/game/object_interface/small_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

constexpr uint32_t kSobBC48TextIds[4] = {0x28000101, 0x28000102, 0x28000103, 0x28000115};
constexpr uint32_t kSobBEC8TextIds[3] = {0x28000108, 0x28000109, 0x2800010A};
constexpr uint16_t kSobLaunchCounts = 9999;
constexpr uint32_t kSobLaunchCountNext = 2;      // the second 16-bit word after the first
constexpr uint32_t kSobBC48Word388 = 180;
constexpr uint32_t kSobBC48Word396 = 5;
constexpr uint32_t kSobBC48TableCount = 5;
constexpr uint32_t kSobBEC8FlagId = 0x4400001C;
constexpr uint32_t kSobBEC8SearchArgument = 4;
constexpr uint32_t kSobBEC8EntryFlagAmount = 0x10;
constexpr uint32_t kSobScreenValue = 568;         // f32 of the screen object
constexpr uint32_t kSobScreenActive = 586;        // byte of the screen object
constexpr uint32_t kSobSlotReached = 58;
constexpr uint32_t kSobSlotNear = 59;
constexpr uint32_t kSobGoalDone = 2;
constexpr uint32_t kSobGoalPending = 1;
constexpr uint32_t kSobBD88Mode = 4;
constexpr uint32_t kSobBD88Node = 0x0B0000CC;
constexpr uint32_t kSobBEC8Mode = 3;
constexpr uint32_t kSobBEC8Key = 0x4100006B;
constexpr uint32_t kSobAnyKey = 0xFFFFFFFF;

void sob_show_table(uint32_t table, uint32_t count) {
  st32(ld32(guest_data::GameStateInGameScreen) + ScreenObjectTable::kTable, table);
  st32(ld32(guest_data::GameStateInGameScreen) + ScreenObjectTable::kCount, count);
}

void sob_mark_record(uint32_t self, uint32_t record, uint32_t mode) {
  st32(record + SmallObjectLinkRecord::kWord36, ld32(self + SmallObjectFields::kWord396));
  st32(record + SmallObjectLinkRecord::kMode, mode);
  st32(record + SmallObjectLinkRecord::kFlags56, ld32(record + SmallObjectLinkRecord::kFlags56) | 1u);
}

}  // namespace

GUEST_FUNCTION(0x6EF70, SmallObjectBC48_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_ResetTextIds, self);
  st16(guest_data::ProgressLaunchCountB, kSobLaunchCounts);
  st16(guest_data::ProgressLaunchCountB + kSobLaunchCountNext, kSobLaunchCounts);
  for (uint32_t i = 0; i < 3; ++i) st32(self + SmallObjectFields::kTextIds + 4 * i, kSobBC48TextIds[i]);
  st32(self + SmallObjectFields::kTextId364, kSobBC48TextIds[3]);
  st32(self + SmallObjectFields::kWord388, kSobBC48Word388);
  st32(self + SmallObjectFields::kWord396, kSobBC48Word396);
  c.ret(0);
}

GUEST_FUNCTION(0x6EFD0, SmallObjectBC48_SetScreenTable) {
  sob_show_table(guest_data::SmallObjectBC48_ScreenTable, kSobBC48TableCount);
  c.ijump(guest_addr::SmallObject_SyncKeyPair);
}

// The screen group's goal status: 2 calls slot 58, 1 sets +308; otherwise slot 59 when the
// screen's value is 0.0 and +388 is set. Then the shared timed start.
GUEST_FUNCTION(0x6F000, SmallObjectBC48_Update) {
  uint32_t self = c.g_ecx;
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  if (screen != 0) {
    c.icall_this(site(1), guest_addr::ScreenGroup_GoalStatus, screen, 0u);
    uint32_t r = c.g_eax;
    if (r == kSobGoalDone) {
      c.vcall(site(2), self, kSobSlotReached);
    } else if (r == kSobGoalPending) {
      st8(self + SmallObjectFields::kByte308, 1);
    } else if (ldf32(screen + kSobScreenValue) == 0.0f && ld32(self + SmallObjectFields::kWord388) != 0) {
      c.vcall(site(3), self, kSobSlotNear);
    }
  }
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_StartWithId);
}

// The game is paused without marking its transition object; the screen's byte +586 cleared.
GUEST_FUNCTION(0x6F080, SmallObjectBC48_Deselect) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameState_Pause, guest_data::GameState, 0u);
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  if (screen != 0) st8(screen + kSobScreenActive, 0);
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_ClearFlagOnGlobalObject);
}

// (a, b): EAX = the shared record filled from the two vectors, mode 4, node 0x0B0000CC.
GUEST_FUNCTION(0x6F210, SmallObjectBD88_LinkRecord) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  c.icall_this(site(1), guest_addr::Update43cd6c, self, a, b);
  uint32_t record = c.g_eax;
  sob_mark_record(self, record, kSobBD88Mode);
  st32(record + SmallObjectLinkRecord::kNodeIndex, kSobBD88Node);
  c.g_eax = record;
  c.ret(8);
}

GUEST_FUNCTION(0x6F3B0, SmallObjectBEC8_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_ResetTextIds, self);
  for (uint32_t i = 0; i < 3; ++i) st32(self + SmallObjectFields::kTextIds + 4 * i, kSobBEC8TextIds[i]);
  st32(self + SmallObjectFields::kFlagId, kSobBEC8FlagId);
  st32(guest_data::CreatureSearchArgument, kSobBEC8SearchArgument);
  st32(self + SmallObjectFields::kWord320, 0xFFFFFFFFu);
  c.ret(0);
}

GUEST_FUNCTION(0x6F400, SmallObjectBEC8_Select) { c.ijump(guest_addr::TrialObject_Begin); }

GUEST_FUNCTION(0x6F410, SmallObjectBEC8_Deselect) { c.ijump(guest_addr::SmallObject_ClearFlagOnGlobalObject); }

// The table, with the amount +392 published in its entry (flag 0x10) when it is positive.
GUEST_FUNCTION(0x6F420, SmallObjectBEC8_SetScreenTable) {
  uint32_t self = c.g_ecx;
  uint32_t table = guest_data::SmallObjectBEC8_ScreenTable;
  sob_show_table(table, 1);
  int32_t amount = lds32(self + SmallObjectFields::kAmount);
  if (amount > 0) {
    st32(table + ScreenObjectTable::kEntryFlags, ld32(table + ScreenObjectTable::kEntryFlags) | kSobBEC8EntryFlagAmount);
    st32(table + ScreenObjectTable::kEntryValue, static_cast<uint32_t>(amount));
  }
  c.ijump(guest_addr::SmallObject_SyncKeyPair);
}

// Word +4 of the screen element's last record reaching +392 calls slot 58; else word +2 below
// +392 calls slot 59. Then the shared timed start.
GUEST_FUNCTION(0x6F460, SmallObjectBEC8_Update) {
  uint32_t self = c.g_ecx;
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  c.icall_this(site(1), guest_addr::ScreenGroup_ListEntryWord4, screen);
  int32_t w4 = static_cast<int16_t>(c.g_eax);
  if (w4 >= lds32(self + SmallObjectFields::kAmount)) {
    c.vcall(site(2), self, kSobSlotReached);
  } else {
    c.icall_this(site(3), guest_addr::ScreenGroup_ListEntryWord2, screen);
    int32_t w2 = static_cast<int16_t>(c.g_eax);
    if (w2 < lds32(self + SmallObjectFields::kAmount)) c.vcall(site(4), self, kSobSlotNear);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_StartWithId);
}

// (a, b): EAX = the shared record keyed to 0x4100006B, mode 3, with the node of that key.
GUEST_FUNCTION(0x6F4B0, SmallObjectBEC8_LinkRecord) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  c.icall_this(site(1), guest_addr::SmallObject_LinkRecordTo396, self, a, b);
  uint32_t record = c.g_eax;
  sob_mark_record(self, record, kSobBEC8Mode);
  st32(record + SmallObjectLinkRecord::kKey, kSobBEC8Key);
  c.icall_this(site(2), guest_addr::SmallObject_CallMember240WithId, self, kSobBEC8Key, kSobAnyKey, kSobAnyKey);
  st32(record + SmallObjectLinkRecord::kNodeIndex, c.g_eax);
  c.g_eax = record;
  c.ret(8);
}
