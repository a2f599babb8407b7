// The trial object's creator and type getter, and three trial classes with one static instance
// each: their constructors, creators, data getters, entry routines and screen routines.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// The fields of the trial classes written here.
namespace TrialClass {
// Bytes asked of MemAlloc. The applied-record count at +424 is the last word that fits.
inline constexpr uint32_t kSize = 428;
// The timer is embedded in the object, so its fields are addressed as this offset plus their own.
inline constexpr uint32_t kTimer = 336;        // CountdownTimer
inline constexpr uint32_t kTextStart = 352;
inline constexpr uint32_t kTextTally = 356;
inline constexpr uint32_t kTextPlain = 360;
inline constexpr uint32_t kTextPlainAlt = 364;
inline constexpr uint32_t kResultFlag = 384;
inline constexpr uint32_t kTimeLimit = 388;
// TrialObject_GetField396 returns this word and SmallObject_LinkRecordTo396 copies it into the
// filled progress record.
inline constexpr uint32_t kProgressValue = 396;
inline constexpr uint32_t kEntered = 1;
}  // namespace TrialClass

// The screen object's record of entries in use.
namespace TrialScreen {
// The record address and the count are a pair, and trial_screen writes both together so that they
// agree.
inline constexpr uint32_t kRecord = 692;
inline constexpr uint32_t kCount = 696;
// The same byte that SmallObject_ClearFlagOnGlobalObject sets back to 0.
inline constexpr uint32_t kMarked = 586;       // byte
inline constexpr uint32_t kCountA = 1;
inline constexpr uint32_t kCountB = 5;
}  // namespace TrialScreen

// Two 16-bit best values of the progress record that the second class starts at 9999.
namespace TrialProgress {
// The two values are neighbouring halfwords, so they need 16-bit stores; a 32-bit store to the
// first would overwrite the second.
inline constexpr uint32_t kBestA = 76;
inline constexpr uint32_t kBestB = 78;
inline constexpr uint16_t kUnset = 9999;
}  // namespace TrialProgress

namespace TC = TrialClass;

// Leaves no time remaining and stamps the timer with the current game clock, copied as a raw word.
void trial_start_timer(uint32_t self) {
  stf32(self + TC::kTimer + CountdownTimer::kRemaining, 0.0f);
  st32(self + TC::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// MemAlloc, the SmallObject constructor at level 0, the trial vtable and timer, then vtable.
void trial_create(GuestContext& c, GuestSite site, uint32_t handler, uint32_t vtable) {
  // The result is the new object, or 0 when the allocation fails, in which case construction is
  // skipped. Unlike trial_construct, this path stores no keys and does not call
  // SmallObject_ResetLink.
  uint32_t eh = guest_eh_link(c, handler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TC::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 covers the span in which the block is allocated but its constructor has not
    // finished; -1 says that no cleanup is pending.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::SmallObject_ctor, block);
    guest_eh_set_state(eh, -1);
    // The vtables go in from base to derived, as nested constructors would do it. For
    // TrialObject_Create both are the same, so the last store changes nothing.
    st32(block, guest_data::TrialObject_vtable);
    trial_start_timer(block);
    st32(block, vtable);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

// (key220, word140, word144, key224): EAX = this.
void trial_construct(GuestContext& c, GuestSite site, uint32_t handler, uint32_t vtable) {
  // ECX and the arguments are saved first, because a called routine is free to overwrite ECX.
  uint32_t self = c.g_ecx;
  uint32_t key220 = c.arg(0), word140 = c.arg(1), word144 = c.arg(2), key224 = c.arg(3);
  uint32_t eh = guest_eh_link(c, handler);
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  // From here the base part is built, and the state stays 0 until the unlink, so it also covers
  // the SmallObject_ResetLink call.
  guest_eh_set_state(eh, 0);
  st32(self, guest_data::TrialObject_vtable);
  trial_start_timer(self);
  // Must be stored before SmallObject_ResetLink, which reads this key from the object to register
  // it with the best-value table.
  st32(self + SmallObject::kPackageKey, key220);
  st32(self + SmallObject::kNumberA, word140);
  st32(self, vtable);
  st32(self + SmallObject::kSectionKey, key224);
  st32(self + SmallObject::kNumberB, word144);
  c.icall_this(site(2), guest_addr::SmallObject_ResetLink, self);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  // Four words of arguments, 16 bytes, are popped by the routine itself.
  c.ret(16);
}

// Shared ending of the getters, which take no stack arguments and so pop nothing.
void trial_answer(GuestContext& c, uint32_t v) {
  c.g_eax = v;
  c.ret(0);
}

// The base entry routine, then the class's text IDs; EAX stays the base's 1.
template <class Fill>
void trial_enter(GuestContext& c, GuestSite site, Fill fill) {
  // The fill runs after the base call, so the class's values stand over whatever that call stored
  // in the same fields.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_ResetTextIds, self);
  uint32_t eax = c.g_eax;
  fill(self);
  c.g_eax = eax;
  c.ret(0);
}

// Points the in-game screen at a table of records and gives its length; 0 and 0 detach it. The
// screen object must exist. No register is touched, so ECX still holds the object when the callers
// jump on.
void trial_screen(uint32_t record, uint32_t count) {
  uint32_t s = ld32(guest_data::GameStateInGameScreen);
  st32(s + TrialScreen::kRecord, record);
  st32(s + TrialScreen::kCount, count);
}

}  // namespace

// These four answer the descriptor's address itself and load nothing from it.
GUEST_FUNCTION(0x63170, TrialObject_GetTypeDescriptor) { trial_answer(c, guest_data::TrialObject_TypeDescriptor); }
GUEST_FUNCTION(0x633B0, TrialObjectA_GetTypeDescriptor) { trial_answer(c, guest_data::TrialObjectA_TypeDescriptor); }
GUEST_FUNCTION(0x63620, TrialObjectB_GetTypeDescriptor) { trial_answer(c, guest_data::TrialObjectB_TypeDescriptor); }
GUEST_FUNCTION(0x63AE0, TrialObjectC_GetTypeDescriptor) { trial_answer(c, guest_data::TrialObjectC_TypeDescriptor); }

GUEST_FUNCTION(0x63180, TrialObject_Create) {
  trial_create(c, site, guest_addr::TrialObject_Create_ExceptionHandler, guest_data::TrialObject_vtable);
}
GUEST_FUNCTION(0x63470, TrialObjectA_Create) {
  trial_create(c, site, guest_addr::TrialObjectA_Create_ExceptionHandler, guest_data::TrialObjectA_vtable);
}
GUEST_FUNCTION(0x636C0, TrialObjectB_Create) {
  trial_create(c, site, guest_addr::TrialObjectB_Create_ExceptionHandler, guest_data::TrialObjectB_vtable);
}
GUEST_FUNCTION(0x63B80, TrialObjectC_Create) {
  trial_create(c, site, guest_addr::TrialObjectC_Create_ExceptionHandler, guest_data::TrialObjectC_vtable);
}

GUEST_FUNCTION(0x633C0, TrialObjectA_Construct) {
  trial_construct(c, site, guest_addr::TrialObjectA_Construct_ExceptionHandler, guest_data::TrialObjectA_vtable);
}
GUEST_FUNCTION(0x63630, TrialObjectB_Construct) {
  trial_construct(c, site, guest_addr::TrialObjectB_Construct_ExceptionHandler, guest_data::TrialObjectB_vtable);
}
GUEST_FUNCTION(0x63AF0, TrialObjectC_Construct) {
  trial_construct(c, site, guest_addr::TrialObjectC_Construct_ExceptionHandler, guest_data::TrialObjectC_vtable);
}

// Passes TaskNode_DestructJump as the destructor, with no teardown step for the trial's own
// fields.
GUEST_FUNCTION(0x63450, TrialObject_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::TaskNode_DestructJump);
}

// The value getters load their word from guest data on each call, so a changed word is seen at
// once, while the record getters return an address.
GUEST_FUNCTION(0x63310, TrialObjectA_GetValueA) { trial_answer(c, ld32(guest_data::TrialObjectA_ValueA)); }
GUEST_FUNCTION(0x63320, TrialObjectA_GetValueB) { trial_answer(c, ld32(guest_data::TrialObjectA_ValueB)); }
GUEST_FUNCTION(0x63330, TrialObjectA_GetRecord) { trial_answer(c, guest_data::TrialObjectA_Record); }
GUEST_FUNCTION(0x63500, TrialObjectB_GetValueA) { trial_answer(c, ld32(guest_data::TrialObjectB_ValueA)); }
GUEST_FUNCTION(0x63510, TrialObjectB_GetValueB) { trial_answer(c, ld32(guest_data::TrialObjectB_ValueB)); }
GUEST_FUNCTION(0x63520, TrialObjectB_GetRecord) { trial_answer(c, guest_data::TrialObjectB_Record); }
GUEST_FUNCTION(0x63A70, TrialObjectC_GetValueA) { trial_answer(c, ld32(guest_data::TrialObjectC_ValueA)); }
GUEST_FUNCTION(0x63A80, TrialObjectC_GetValueB) { trial_answer(c, ld32(guest_data::TrialObjectC_ValueB)); }
GUEST_FUNCTION(0x63A90, TrialObjectC_GetRecord) { trial_answer(c, guest_data::TrialObjectC_Record); }

// Of the three entry routines only this one stores word 196; with 300 there,
// SmallObject_IsField196Positive answers 1.
GUEST_FUNCTION(0x63340, TrialObjectA_Enter) {
  trial_enter(c, site, [](uint32_t self) {
    st32(self + TC::kTextStart, 0x280001B8);
    st32(self + TC::kTextTally, 0x280001B9);
    st32(self + TC::kTextPlain, 0x28000753);
    st32(self + TC::kProgressValue, 4);
    st32(self + SmallObject::kWord196, 300);
  });
}

// The only one of the three that stores a time limit and a result flag. TrialObject_AdjustLimit
// then moves the limit: 180 with a delta of 20 gives 200.
GUEST_FUNCTION(0x63530, TrialObjectB_Enter) {
  trial_enter(c, site, [](uint32_t self) {
    // These two lie in the global progress record, not in the object, so each entry overwrites the
    // values left there before.
    st16(guest_data::GameProgressRecord + TrialProgress::kBestA, TrialProgress::kUnset);
    st16(guest_data::GameProgressRecord + TrialProgress::kBestB, TrialProgress::kUnset);
    st32(self + TC::kTextStart, 0x28000101);
    st32(self + TC::kTextTally, 0x28000102);
    st32(self + TC::kTextPlain, 0x28000103);
    st32(self + TC::kTextPlainAlt, 0x28000115);
    st32(self + TC::kResultFlag, 0x44000018);
    st32(self + TC::kTimeLimit, 180);
    st32(self + TC::kProgressValue, 5);
  });
}

// Uses the same alternate text as the second class, 0x28000115. The time limit and the result flag
// are not written here and keep what the base call leaves.
GUEST_FUNCTION(0x63AA0, TrialObjectC_Enter) {
  trial_enter(c, site, [](uint32_t self) {
    st32(self + TC::kTextStart, 0x28000105);
    st32(self + TC::kTextTally, 0x28000106);
    st32(self + TC::kTextPlain, 0x28000107);
    st32(self + TC::kTextPlainAlt, 0x28000115);
    st32(self + TC::kProgressValue, 3);
  });
}

// The records are in place before SmallObject_SyncKeyPair starts. As it is reached by a jump, it
// returns straight to this routine's caller.
GUEST_FUNCTION(0x63380, TrialObjectA_Sync) {
  trial_screen(guest_data::TrialObjectA_ScreenRecords, TrialScreen::kCountA);
  c.ijump(guest_addr::SmallObject_SyncKeyPair);
}

GUEST_FUNCTION(0x635A0, TrialObjectB_Sync) {
  trial_screen(guest_data::TrialObjectB_ScreenRecords, TrialScreen::kCountB);
  c.ijump(guest_addr::SmallObject_SyncKeyPair);
}

// Undoes the pair set by TrialObjectB_Sync before the base routine runs, so the screen no longer
// refers to this class's records by then.
GUEST_FUNCTION(0x635D0, TrialObjectB_Leave) {
  trial_screen(0, 0);
  st32(guest_data::GameProgressRecord + GameProgressRecord::kWord280, 1);
  c.ijump(guest_addr::TrialObject_Leave);
}

// EAX = the screen object, marked, or 0.
GUEST_FUNCTION(0x63600, TrialObjectB_Begin) {
  // A call and not a jump, since the screen still has to be marked afterwards. The screen pointer
  // is read only after it returns, so a change made during the call is seen.
  c.icall_this(site(1), guest_addr::TrialObject_Begin, c.g_ecx);
  uint32_t s = ld32(guest_data::GameStateInGameScreen);
  // Without a screen there is nothing to mark, and the 0 goes on to EAX as the answer.
  if (s != 0) st8(s + TrialScreen::kMarked, 1);
  c.g_eax = s;
  c.ret(0);
}
