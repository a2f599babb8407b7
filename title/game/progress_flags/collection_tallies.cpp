// Collection tallies and completion milestones: credits to a small object's counters go to the
// object's record and to a tally byte of the game-progress record; every credit then checks the
// per-kind milestones and the completion total and tells the save flow to capture the progress.
#include "title/game/progress_flags/collection_tallies.h"

#include "runtime/core/guest.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_object_core.h"

namespace {

// The object argument, or the small object at the active character when it is 0.
uint32_t tally_resolve_object(GuestContext& c, GuestSite site, uint32_t n, uint32_t object) {
  if (object != 0) return object;
  c.icall_cdecl(site(n), guest_addr::FindSmallObjectAtCharacter, 0u);
  return c.g_eax;
}

void tally_add_byte(uint32_t at, uint32_t amount) {
  st8(at, static_cast<uint8_t>(ld8(at) + static_cast<uint8_t>(amount)));
}

}  // namespace

// Per-kind byte totals over all registered objects; a kind at 10 or more sets its bit in the
// milestone word and, once per record, requests its message. A completion total of 100 or more
// requests the completion message, pauses and sets the completion flag, on every check.
GUEST_FUNCTION(0x0CF710, GameProgress_CheckMilestones) {
  uint32_t self = c.g_ecx;
  uint8_t totals[CollectionTally::kKindCount] = {};
  for (int32_t i = 0; i < lds32(guest_data::SmallObjectRegistryCount); ++i) {
    uint32_t object = ld32(guest_data::SmallObjectRegistry + 4 * static_cast<uint32_t>(i));
    if (object == 0) continue;
    for (uint32_t j = 0; j < CollectionTally::kKindCount; ++j) {
      c.icall_this(site(1), guest_addr::SmallObject_GetRecordCounter, object, CollectionTally::kFirstKind + j);
      totals[j] = static_cast<uint8_t>(totals[j] + static_cast<uint8_t>(c.g_eax));
    }
  }
  for (uint32_t j = 0; j < CollectionTally::kKindCount; ++j) {
    if (totals[j] < CollectionTally::kKindMilestone) continue;
    st16(guest_data::MenuUnlockBits,
         static_cast<uint16_t>(ld16(guest_data::MenuUnlockBits) | (1u << j)));
    uint32_t shown = self + GameProgressRecord::kMilestones;
    if ((ld8(shown) & (1u << j)) != 0) continue;
    c.icall_this(site(2), guest_addr::ScreenObject_Member396Request, ld32(guest_data::GameStateInGameScreen),
                 CollectionTally::kKindMessage + j, CollectionTally::kMessageTime);
    st8(shown, static_cast<uint8_t>(ld8(shown) | (1u << j)));
  }
  c.icall_this(site(3), guest_addr::GameProgress_ComputeTotal, guest_data::GameProgress);
  if (static_cast<int32_t>(c.g_eax) >= CollectionTally::kCompletionTotal) {
    c.icall_this(site(4), guest_addr::ScreenGroup_ShowText264, ld32(guest_data::GameStateInGameScreen),
                 CollectionTally::kCompletionMessage, CollectionTally::kMessageTime, CollectionTally::kCompletionHold);
    c.icall_this(site(5), guest_addr::GameState_Pause, guest_data::GameState, 0u);
    c.icall_this(site(6), guest_addr::SetProgressFlag, guest_data::ProgressFlags, CollectionTally::kCompletionFlag);
  }
  c.ret(0);
}

// EAX = the object's new word +52, or -1 when there is no object.
GUEST_FUNCTION(0x0CF820, GameProgress_AddObjectCount52) {
  uint32_t self = c.g_ecx;
  uint32_t amount = c.arg(0);
  uint32_t object = tally_resolve_object(c, site, 1, c.arg(1));
  if (object == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(8);
    return;
  }
  uint32_t word = ld32(object + ProgressSmallObject::kRecord) + ProgressSmallObject::kRecordCount52;
  uint32_t value = ld32(word) + amount;
  st32(word, value);
  tally_add_byte(self + GameProgressRecord::kTally52, amount);
  c.call_this(site(2), GameProgress_CheckMilestones, self);
  c.icall_cdecl(site(3), guest_addr::FrontEndSave_CaptureProgress);
  c.g_eax = value;
  c.ret(8);
}

GUEST_FUNCTION(0x0CF880, GameProgress_AddObjectCount48) {
  uint32_t self = c.g_ecx;
  uint32_t amount = c.arg(0);
  uint32_t object = tally_resolve_object(c, site, 1, c.arg(1));
  if (object == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(8);
    return;
  }
  uint32_t word = ld32(object + ProgressSmallObject::kRecord) + ProgressSmallObject::kRecordCount48;
  uint32_t value = ld32(word) + amount;
  st32(word, value);
  tally_add_byte(self + GameProgressRecord::kTally48, amount);
  c.call_this(site(2), GameProgress_CheckMilestones, self);
  c.icall_cdecl(site(3), guest_addr::FrontEndSave_CaptureProgress);
  c.g_eax = value;
  c.ret(8);
}

// Kind -1: the kind tally byte; otherwise the sum of the kind's counter over the registry.
GUEST_FUNCTION(0x0CF8E0, GameProgress_CountItem) {
  int32_t kind = static_cast<int32_t>(c.arg(0));
  if (kind == CollectionTally::kAnyKind) {
    c.g_eax = static_cast<uint32_t>(lds8(c.g_ecx + GameProgressRecord::kTallyKinds));
    c.ret(4);
    return;
  }
  uint32_t sum = 0;
  for (int32_t i = 0; i < lds32(guest_data::SmallObjectRegistryCount); ++i) {
    uint32_t object = ld32(guest_data::SmallObjectRegistry + 4 * static_cast<uint32_t>(i));
    if (object == 0) continue;
    c.icall_this(site(1), guest_addr::SmallObject_GetRecordCounter, object, static_cast<uint32_t>(kind));
    sum += c.g_eax;
  }
  c.g_eax = sum;
  c.ret(4);
}

// EAX = the kind's new count, or -1 when there is no object.
GUEST_FUNCTION(0x0CF930, GameProgress_AddObjectKindCount) {
  uint32_t self = c.g_ecx;
  uint32_t amount = c.arg(0);
  uint32_t kind = c.arg(1);
  if (static_cast<int32_t>(kind) == CollectionTally::kAnyKind) kind = CollectionTally::kDefaultKind;
  uint32_t object = tally_resolve_object(c, site, 1, c.arg(2));
  if (object == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(12);
    return;
  }
  c.icall_this(site(2), guest_addr::SmallObject_GetRecordCounter, object, kind);
  c.icall_this(site(3), guest_addr::SmallObject_SetRecordCounter, object, c.g_eax + amount, kind);
  c.icall_this(site(4), guest_addr::SmallObject_GetRecordCounter, object, kind);
  uint32_t result = c.g_eax;
  tally_add_byte(self + GameProgressRecord::kTallyKinds, amount);
  c.call_this(site(5), GameProgress_CheckMilestones, self);
  c.icall_cdecl(site(6), guest_addr::FrontEndSave_CaptureProgress);
  c.g_eax = result;
  c.ret(12);
}

// Marks the small object at the active character, then starts the game-progress transition.
GUEST_FUNCTION(0x0CF6F0, FlagSmallObjectAtCharacter) {
  c.icall_cdecl(site(1), guest_addr::FindSmallObjectAtCharacter, 0u);
  if (c.g_eax != 0) {
    uint32_t flags = c.g_eax + ProgressSmallObject::kFlags;
    st32(flags, ld32(flags) | ProgressSmallObject::kFlagAtCharacter);
  }
  c.g_ecx = guest_data::GameState;
  c.ijump(guest_addr::GameState_TransitionTo43ace8);
}
