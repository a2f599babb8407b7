// Script commands on the player's progress record, the counters of the current level object,
// level objects found by key and the heads-up screen object.
#include "title/game/object_properties/progress_commands.h"

#include "runtime/core/guest.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_properties/object_script_context.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace Sl = ScriptLevel;
namespace Ss = ScriptScreen;

// The eight consecutive keys 0x4200004D to 0x42000054 own the level counters; a key's distance
// from the first is its index into the guest's tables.
constexpr uint32_t kFirstKey = 0x4200004D;
constexpr uint32_t kKeyCount = 8;
constexpr uint32_t kAnyKind = 0xFFFFFFFFu;  // the record routines' "all eight counters"
constexpr uint32_t kScaledSelector = 5;

// The counter +16 of the progress record becomes t, bounded by its maximum +17; a negative t
// gives 0 (all signed 8-bit).
void set_counter16(uint32_t record, int8_t t) {
  // Both bytes are read back as signed, so a stored maximum of 0xFF counts as -1. With that
  // maximum a request for 7 stores -1, since the maximum is applied to non-negative requests
  // without a second check against zero.
  int8_t max = static_cast<int8_t>(ld8(record + ScriptLevel::kCounterMax));
  int8_t value = t < 0 ? 0 : (max < t ? max : t);
  st8(record + GameProgressRecord::kGroupA, static_cast<uint8_t>(value));
}

int8_t counter16(uint32_t record) {
  return static_cast<int8_t>(ld8(record + GameProgressRecord::kGroupA));
}

// The kind (2..9) a level-counter table entry selects, by its body's offset from the routine's
// entry; -1 for a key outside the eight.
template <size_t N>
uint32_t table_kind(GuestContext& c, uint32_t table, const uint32_t (&bodies)[N], uint32_t key,
                    uint32_t entry) {
  // The subtraction is unsigned, so a key below the first wraps to a huge index and the one
  // comparison rejects keys on both sides of the range.
  uint32_t index = key - kFirstKey;
  if (index >= kKeyCount) return kAnyKind;
  // The table holds absolute code addresses. Taking off the routine's entry makes them comparable
  // with the offsets listed below: 0x7B725 in the table of the routine at 0x7B6F0 gives 0x35, the
  // second body, hence kind 3.
  uint32_t target = ld32(table + 4 * index);
  for (uint32_t i = 0; i < N; ++i) {
    if (bodies[i] == target - entry) return 2 + i;
  }
  (void)c;
  // A table entry that matches none of the listed bodies ends up here too, with the same result as
  // a foreign key.
  return kAnyKind;
}

// Body offsets of the three level-counter routines, in the order of kinds 2..9.
constexpr uint32_t kCountBodies[] = {0x22, 0x35, 0x48, 0x5B, 0x6E, 0x81, 0x94, 0xA7};
// The offsets are relative to each routine's own entry, so the three lists can't be exchanged.
// Their order carries the meaning, because the position in the list plus 2 is the kind.
constexpr uint32_t kDecrementBodies[] = {0x33, 0x3A, 0x41, 0x48, 0x4F, 0x56, 0x5D, 0x64};
constexpr uint32_t kGetBodies[] = {0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x8F, 0xA0, 0xB1};

// The caller passes its own call site as ret. The result is 0 when there is no current level, and
// callers test for that before using it.
uint32_t current_level(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
  return c.g_eax;
}

// Looks the key up in the registry with a second key of 0; callers treat a result of 0 as not
// found and do nothing more with it.
uint32_t find_level(GuestContext& c, uint32_t ret, uint32_t key) {
  c.icall_this(ret, guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, key, 0u);
  return c.g_eax;
}

// The pointer is read afresh by each command and may be 0, in which case the screen commands below
// leave memory alone.
uint32_t screen() { return ld32(guest_data::GameStateInGameScreen); }

}  // namespace

// The record comes in ECX, and the byte goes out in AL without sign extension: a counter of -7
// reads as 0xF9.
GUEST_FUNCTION(0x7BAF0, GameProgress_GetCounter16) {
  c.set_al(ld8(c.g_ecx + GameProgressRecord::kGroupA));
  c.ret(0);
}

// Just the low byte of the argument counts: 0x150 sets 0x50, which is 80, and 0xFFFFFFFF is -1 and
// so sets 0.
GUEST_FUNCTION(0x7BB00, GameProgress_SetCounter16) {
  set_counter16(c.g_ecx, static_cast<int8_t>(c.arg(0) & 0xFF));
  c.ret(4);
}

// Works on the global record whatever ECX holds. The sum is narrowed to 8 bits before it is
// bounded, so 100 + 30 wraps to -126 and stores 0, while 100 + 25 with a maximum of 120 stores
// 120.
GUEST_FUNCTION(0x7C6F0, GameProgress_AddCounter16) {
  uint32_t record = guest_data::GameProgressRecord;
  set_counter16(record, static_cast<int8_t>(counter16(record) + static_cast<int8_t>(c.arg(0))));
  c.ret(4);
}

// The amount is the signed low byte of the argument, so 0x103 takes off 3. A result below zero
// stores 0.
GUEST_FUNCTION(0x7C720, GameProgress_SubtractCounter16) {
  uint32_t record = guest_data::GameProgressRecord;
  set_counter16(record, static_cast<int8_t>(counter16(record) - static_cast<int8_t>(c.arg(0))));
  c.ret(4);
}

// Unlike the 8-bit counter above, this is a full 32-bit word with no maximum. The difference is
// judged as signed: 6 less 7 is -1 and stores 0.
GUEST_FUNCTION(0x7C140, GameProgress_SubtractCounter8) {
  uint32_t word = guest_data::GameProgressRecord + GameProgressRecord::kBalance;
  int32_t value = static_cast<int32_t>(ld32(word) - c.arg(0));
  st32(word, value < 0 ? 0u : static_cast<uint32_t>(value));
  c.ret(4);
}

GUEST_FUNCTION(0x7B6F0, ScriptCmd_CountLevelItem) {
  c.icall_cdecl(site(1), guest_addr::CharacterKeyFromKind, c.arg(0));
  uint32_t kind = table_kind(c, guest_data::ScriptCmd_CountLevelItem_JumpTable, kCountBodies,
                             c.g_eax, site.entry);
  // A key without a counter of its own must stop here, since kAnyKind would address the eight
  // counters together.
  if (kind != kAnyKind) {
    c.icall_this(site(2), guest_addr::GameProgress_AddObjectKindCount,
                 guest_data::GameProgressRecord, 1u, kind, 0u);
  }
  c.ret(4);
}

// Reads the counter of the current level, takes one off and writes it back under the same kind;
// without a current level neither counter routine is called.
GUEST_FUNCTION(0x7B7D0, ScriptCmd_DecrementLevelCounter) {
  uint32_t x = c.arg(0);
  uint32_t level = current_level(c, site(1));
  if (level == 0) {
    c.ret(4);
    return;
  }
  c.icall_cdecl(site(2), guest_addr::CharacterKeyFromKind, x);
  uint32_t kind = table_kind(c, guest_data::ScriptCmd_DecrementLevelCounter_JumpTable,
                             kDecrementBodies, c.g_eax, site.entry);
  c.icall_this(site(3), guest_addr::SmallObject_GetRecordCounter, level, kind);
  // The check after the subtraction keeps an empty counter at 0 instead of storing -1.
  int32_t count = static_cast<int32_t>(c.g_eax) - 1;
  if (count < 0) count = 0;
  c.icall_this(site(4), guest_addr::SmallObject_SetRecordCounter, level,
               static_cast<uint32_t>(count), kind);
  c.ret(4);
}

GUEST_FUNCTION(0x7B880, ScriptCmd_GetLevelCounter) {
  uint32_t x = c.arg(0);
  uint32_t level = current_level(c, site(1));
  if (level == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.icall_cdecl(site(2), guest_addr::CharacterKeyFromKind, x);
  uint32_t kind = table_kind(c, guest_data::ScriptCmd_GetLevelCounter_JumpTable, kGetBodies,
                             c.g_eax, site.entry);
  // The getter's EAX is left as the command's own result. A key outside the eight asks for
  // kAnyKind and so yields the sum of the counters.
  c.icall_this(site(3), guest_addr::SmallObject_GetRecordCounter, level, kind);
  c.ret(4);
}

GUEST_FUNCTION(0x7B970, ScriptCmd_AddLevelRecordWord52) {
  c.icall_this(site(1), guest_addr::GameProgress_AddObjectCount52, guest_data::GameProgressRecord,
               c.arg(0), 0u);
  c.ret(4);
}

GUEST_FUNCTION(0x7C170, ScriptCmd_ReduceLevelRecordWord52) {
  uint32_t amount = c.arg(0);
  uint32_t level = current_level(c, site(1));
  if (level != 0) {
    // The level object holds a pointer to its record, and the word lies in the record, not in the
    // level. Reducing 10 by 3 leaves 7, and reducing that by 9 leaves 0.
    uint32_t word = ld32(level + SmallObject::kRecord) + Sl::kRecordWord52;
    int32_t value = static_cast<int32_t>(ld32(word) - amount);
    st32(word, value < 0 ? 0u : static_cast<uint32_t>(value));
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7C460, ScriptCmd_EnterSmallObject) {
  uint32_t key = c.arg(0);
  uint32_t transition = ld32(guest_data::OverlayObjectPtr);
  // What is handed on is the address of the transition's point, not its contents; 0 tells the
  // callee that there is no transition object.
  uint32_t point = transition != 0 ? transition + ScriptTransition::kPoint : 0;
  c.icall_this(site(1), guest_addr::GameState_EnterSmallObject, guest_data::GameState, key,
               0xFFFFFFFFu, point);
  c.ret(4);
}

GUEST_FUNCTION(0x7C4A0, ScriptCmd_ActivateSmallObject) {
  uint32_t level = find_level(c, site(1), c.arg(0));
  if (level != 0) c.icall_this(site(2), guest_addr::GameState_OpenNode, guest_data::GameState, level);
  c.ret(4);
}

// A key that finds no level answers 0, the same as a level in a state other than 2 or 3.
GUEST_FUNCTION(0x7C4D0, ScriptCmd_IsSmallObjectBusy) {
  uint32_t level = find_level(c, site(1), c.arg(0));
  uint8_t busy = 0;
  if (level != 0) {
    uint32_t state = ld32(level + Sl::kState);
    busy = state == Sl::kBusyStateA || state == Sl::kBusyStateB ? 1 : 0;
  }
  c.set_al(busy);
  c.ret(4);
}

GUEST_FUNCTION(0x7C500, ScriptCmd_PokeSmallObject) {
  uint32_t level = find_level(c, site(1), c.arg(0));
  if (level != 0) {
    c.icall_this(site(2), guest_addr::GameState_PokeChildNode, guest_data::GameState, level);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7BDC0, ScriptCmd_StepScreenIfWord456) {
  uint32_t value = c.arg(0);
  uint32_t s = screen();
  if (s != 0) {
    // The getter answers in EAX, which has to be compared before the next call replaces it.
    c.icall_this(site(1), guest_addr::ScreenObject_GetWord456, s);
    if (c.g_eax == value) c.icall_this(site(2), guest_addr::ScreenObject_StepMember396, s, 0u);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7C3C0, ScreenCmd_SetScaledValue) {
  uint32_t s = screen();
  if (s != 0) {
    // The value is stored before element 5 is selected; the test holds the two calls to this
    // order.
    c.icall_this(site(1), guest_addr::ScreenObject_SetScaledFloat568, s, c.arg(0));
    c.icall_this(site(2), guest_addr::ScreenGroup_SelectElement, s, kScaledSelector);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7C3F0, ScreenCmd_SetFlag582) {
  uint32_t s = screen();
  if (s != 0) {
    // The whole word is tested, so 0x100 counts as on although its low byte is zero. Both flags
    // receive the same value.
    uint8_t on = c.arg(0) != 0 ? 1 : 0;
    st8(s + Ss::kTimerShown, on);
    st8(s + Ss::kTimerRunning, on);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7C420, ScreenCmd_UpdateElements) {
  uint32_t s = screen();
  if (s != 0) c.icall_this(site(1), guest_addr::ScreenGroup_AddTimeBonus, s, c.arg(0), 0u);
  c.ret(4);
}

GUEST_FUNCTION(0x7C440, ScreenCmd_UpdateElementsNegated) {
  uint32_t s = screen();
  // Negation is modulo 2^32: an argument of 3 is passed as 0xFFFFFFFD, which is -3 to a signed
  // reader.
  if (s != 0) c.icall_this(site(1), guest_addr::ScreenGroup_AddTimeBonus, s, 0u - c.arg(0), 0u);
  c.ret(4);
}

GUEST_FUNCTION(0x7C620, ScreenCmd_SetValue608) {
  uint32_t s = screen();
  uint32_t v = c.arg(0);
  if (s != 0) {
    // The shown flag follows from the value, so a value of 0 hides the counter and also becomes
    // its kind.
    st8(s + Ss::kShown, v != 0 ? 1 : 0);
    st32(s + Ss::kCounterKind, v);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7C660, ScreenCmd_SetValue600) {
  uint32_t s = screen();
  // The value is stored as given; the floor at zero belongs to ScreenCmd_AddValue600.
  if (s != 0) st32(s + Ss::kCounterShown, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x7C680, ScreenCmd_SetValue604) {
  uint32_t s = screen();
  if (s != 0) st32(s + Ss::kCounterTotal, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x7C6A0, ScreenCmd_AddValue600) {
  uint32_t s = screen();
  if (s != 0) {
    // The argument may be negative: 3 plus 0xFFFFFFF6 (-10) is -7, which is stored as 0.
    int32_t value = static_cast<int32_t>(ld32(s + Ss::kCounterShown) + c.arg(0));
    st32(s + Ss::kCounterShown, value < 0 ? 0u : static_cast<uint32_t>(value));
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7C6D0, ScreenCmd_GetValue600) {
  uint32_t s = screen();
  c.g_eax = s != 0 ? ld32(s + Ss::kCounterShown) : 0;
  c.ret(0);
}

GUEST_FUNCTION(0x7B9E0, ScriptCmd_IsFrontScreenItemChanged) {
  uint32_t item = ld32(guest_data::MainScreenObjectPtr);
  if (item == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_std(site(1), guest_addr::ShopOffer_HasChanged);
  // Just a low byte of exactly 1 counts as changed. 0x101 gives 1, while 2 and 0xFF give 0.
  c.g_eax = (c.g_eax & 0xFF) == 1 ? 1u : 0u;
  c.ret(0);
}

namespace {

namespace St = ScriptTransition;

// The rate 1/n of the transition; its word +632 is kept while `keep` holds for the old rate
// against the title's zero (or the two are unordered), else cleared.
template <class Keep>
void set_transition_rate(GuestContext& c, int32_t n, bool negative, Keep keep) {
  // A count of 0 does not trap but gives an infinity, which is then stored as the rate.
  double r = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), static_cast<double>(n));
  uint32_t t = ld32(guest_data::OverlayObjectPtr);
  if (t == 0) return;
  double old = static_cast<double>(ldf32(t + St::kRate));
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  // A NaN differs from itself, which is how an unordered pair is recognised; the word is then left
  // as it was.
  bool unordered = old != old || zero != zero;
  // This has to look at the old rate, so it precedes the store below. Going forwards, an old rate
  // of 0.5 keeps the word, while 0 or -0.5 clears it.
  if (!unordered && !keep(old, zero)) st32(t + St::kWord632, 0);
  // The sign is applied to the finished quotient, so a negative n turns the direction round: the
  // backwards command with -2 stores +0.5.
  stf32(t + St::kRate, static_cast<float>(negative ? -r : r));
}

}  // namespace

// (n), ret 4: the transition runs forwards at 1/n.
GUEST_FUNCTION(0x7C750, ScriptCmd_SetTransitionRate) {
  set_transition_rate(c, static_cast<int32_t>(c.arg(0)), false,
                      [](double old, double zero) { return old > zero; });
  c.ret(4);
}

// (n), ret 4: the transition runs backwards at 1/n.
GUEST_FUNCTION(0x7C7A0, ScriptCmd_SetTransitionRateNegative) {
  set_transition_rate(c, static_cast<int32_t>(c.arg(0)), true,
                      [](double old, double zero) { return old < zero; });
  c.ret(4);
}

// thiscall: the level object that owns this object starts its transition.
GUEST_FUNCTION(0x7C530, ScriptCmd_StartOwnerTransition) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceOwner, self);
  uint32_t owner = c.g_eax;
  if (owner == 0) {
    c.ret(0);
    return;
  }
  uint32_t t = ld32(guest_data::OverlayObjectPtr);
  uint32_t point = t != 0 ? t + St::kPoint : 0;
  c.icall_this(site(2), guest_addr::TaskNode_SetRamp, owner, point, 1u, 0.0f);
  // The flag is ORed in so that the owner's other task flags survive: 0x1 becomes 0x801.
  st32(owner + St::kOwnerFlags, ld32(owner + St::kOwnerFlags) | St::kOwnerTransitioning);
  // The guest uses the transition object unchecked here; without one there is no rate to set.
  if (t != 0) {
    double old = static_cast<double>(ldf32(t + St::kRate));
    double zero = static_cast<double>(ldf32(guest_data::FloatZero));
    bool unordered = old != old || zero != zero;
    // The same test as for a forwards rate, because the start rate is positive: a transition that
    // stood still or ran backwards loses its word.
    if (!unordered && !(old > zero)) st32(t + St::kWord632, 0);
    // The rate is written as a bit pattern, so the stored float is exact and no conversion takes
    // part.
    st32(t + St::kRate, St::kStartRateBits);
  }
  // The owner's virtual start comes last, when the ramp, the flag and the rate are already in
  // place for it to see.
  c.vcall(site(3), owner, St::kOwnerSlotStart, 0u);
  c.ret(0);
}
