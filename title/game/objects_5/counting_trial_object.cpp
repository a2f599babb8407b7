// The counting trial: a trial whose screen shows a count against a limit; its constructor,
// creator, type getter, record getters and methods.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

constexpr uint32_t kCountTextA = 0x280000AD;
constexpr uint32_t kCountTextB = 0x280000AE;
constexpr uint32_t kCountTextC = 0x280000AF;
constexpr uint32_t kCountProgressFlag = 0x4400000E;
constexpr uint32_t kCountTargetLimit = 2;
constexpr uint32_t kCountShownStart = 10;
constexpr uint32_t kCountLinkKind = 3;
constexpr uint32_t kCountLinkId = 0x4100006B;
constexpr uint32_t kCountNone = 0xFFFFFFFFu;

// The trial base: the SmallObject constructor, the trial's vtable and its timer.
void counting_base(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::SmallObject_ctor, self);
  st32(self, guest_data::TrialObject_vtable);
  stf32(self + CountingTrialObject::kTimer + CountdownTimer::kRemaining, 0.0f);
  // Nothing remains on the timer, and its clock starts at the present reading.
  st32(self + CountingTrialObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// (key220, word140, word144, key224): EAX = this.
GUEST_FUNCTION(0x67AA0, CountingTrialObject_Construct) {
  uint32_t self = c.g_ecx;
  // The arguments are copied to locals before any guest call is made.
  uint32_t key = c.arg(0), w140 = c.arg(1), w144 = c.arg(2), key2 = c.arg(3);
  uint32_t eh = guest_eh_link(c, guest_addr::CountingTrialObject_Construct_Unwind);
  counting_base(c, site(1), self);
  // State 0 is set only once the base is built, so the unwind handler can tell a constructed base
  // from one that is not there yet.
  guest_eh_set_state(eh, 0);
  st32(self + CountingTrialObject::kKey, key);
  st32(self + CountingTrialObject::kFirstParam, w140);
  st32(self + CountingTrialObject::kSecondParam, w144);
  st32(self + CountingTrialObject::kSecondKey, key2);
  st32(self, guest_data::CountingTrialObject_vtable);
  // The link reset runs after the keys and the final vtable are in place, so it sees the finished
  // object.
  c.icall_this(site(2), guest_addr::SmallObject_ResetLink, self);
  // The exception link must be taken off before returning, because it belongs to this call's
  // frame.
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(16);
}

// The base set-up only: no keys, no link reset.
GUEST_FUNCTION(0x67B30, CountingTrialObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CountingTrialObject::kSize, 0u);
  uint32_t self = c.g_eax;
  // A failed allocation skips the set-up and returns 0, so callers have to check the result.
  if (self != 0) {
    counting_base(c, site(2), self);
    st32(self, guest_data::CountingTrialObject_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x67A90, CountingTrialObject_GetTypeDescriptor) {
  c.g_eax = guest_data::CountingTrialObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x67900, CountingTrialObject_GetRecordWord24) {
  // The value comes from one shared screen record and does not depend on the object.
  c.g_eax = ld32(guest_data::CountingTrialScreenRecord + TrialScreenRecord::kWord24);
  c.ret(0);
}

GUEST_FUNCTION(0x67910, CountingTrialObject_GetRecordWord28) {
  c.g_eax = ld32(guest_data::CountingTrialScreenRecord + TrialScreenRecord::kWord28);
  c.ret(0);
}

GUEST_FUNCTION(0x67920, CountingTrialObject_GetRecordPart32) {
  // Unlike the two getters before it, this one returns an address inside the shared record, not a
  // loaded value, so changes to the record stay visible through it.
  c.g_eax = guest_data::CountingTrialScreenRecord + TrialScreenRecord::kPart32;
  c.ret(0);
}

// The base's entry, then the texts, the progress flag, the target limit and no count yet.
GUEST_FUNCTION(0x67930, CountingTrialObject_Enter) {
  uint32_t self = c.g_ecx;
  // The reset runs first, because the ids stored below would be lost if it came after them.
  c.icall_this(site(1), guest_addr::SmallObject_ResetTextIds, self);
  st32(self + CountingTrialObject::kTextA, kCountTextA);
  st32(self + CountingTrialObject::kTextB, kCountTextB);
  st32(self + CountingTrialObject::kTextC, kCountTextC);
  st32(self + CountingTrialObject::kProgressFlag, kCountProgressFlag);
  // This target is a global and not a field, so entering the trial changes it for every reader.
  st32(guest_data::CreatureSearchArgument, kCountTargetLimit);
  st32(self + CountingTrialObject::kCounter, kCountNone);
  c.ret(0);
}

// The jump leaves ECX and the stack as they were, so the base function works on the same object
// and returns to the original caller.
GUEST_FUNCTION(0x67980, CountingTrialObject_SyncKeyPairStub) { c.ijump(guest_addr::SmallObject_SyncKeyPair); }

// The screen record installed with the limit, then the base's activation.
GUEST_FUNCTION(0x67990, CountingTrialObject_Activate) {
  uint32_t self = c.g_ecx;
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  uint32_t record = guest_data::CountingTrialScreenRecord;
  st32(screen + CountingScreen::kRecord, record);
  st32(screen + CountingScreen::kGoalCount, 1);
  // Both shown numbers start at 10 and are replaced by the sums at the first Update.
  st32(screen + CountingScreen::kShownA, kCountShownStart);
  st32(screen + CountingScreen::kShownB, kCountShownStart);
  int32_t limit = lds32(self + CountingTrialObject::kLimit);
  // Only a positive limit is put into the shared record, stored one lower: a limit of 5 is written
  // as 4. With 0 or less, both words keep what they held.
  if (limit > 0) {
    st32(record + TrialScreenRecord::kFlags, ld32(record + TrialScreenRecord::kFlags) | TrialScreenRecord::kLimitShown);
    st32(record + TrialScreenRecord::kLimitMinusOne, static_cast<uint32_t>(limit - 1));
  }
  // The base activation expects the object in ECX and is entered by a jump, so it returns directly
  // to the caller.
  c.g_ecx = self;
  c.ijump(guest_addr::TrialObject_ActivateWithScreen);
}

// Below the limit the class's slot 59 runs; the sums go to the screen; then the base update.
GUEST_FUNCTION(0x679F0, CountingTrialObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  c.icall_this(site(1), guest_addr::ScreenGroup_ListEntryWord4, screen);
  // The comparison is signed and strict: with a limit of 5, a screen value of 4 makes the virtual
  // call and 5 does not.
  if (static_cast<int32_t>(c.g_eax) < lds32(self + CountingTrialObject::kLimit)) {
    c.vcall(site(2), self, CountingTrialObject::kSlotLimitReached);
  }
  // The child values are summed before the child timers are updated, so the second shown number
  // reflects the children as they stood before this update's timer step.
  c.icall_this(site(3), guest_addr::SmallObject_SumChildValues, self);
  st32(screen + CountingScreen::kShownB, c.g_eax);
  c.icall_this(site(4), guest_addr::SmallObject_UpdateChildTimers, self);
  st32(screen + CountingScreen::kShownA, c.g_eax);
  // The calls above may have changed ECX, so the object is put back before control passes to the
  // base.
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_StartWithId);
}

// (a, b): the linked record filled for the counting trial; EAX = the record.
GUEST_FUNCTION(0x67A40, CountingTrialObject_LinkRecord) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_LinkRecordTo396, self, c.arg(0), c.arg(1));
  // The record is kept in a local because the later member call overwrites EAX. It is written to
  // directly, so the link call must yield a valid address.
  uint32_t record = c.g_eax;
  st32(record + CountingLinkRecord::kKind, kCountLinkKind);
  // Only the lowest flag bit is added; the others stay as the link call left them.
  st32(record + CountingLinkRecord::kFlags, ld32(record + CountingLinkRecord::kFlags) | 1u);
  st32(record + CountingLinkRecord::kId, kCountLinkId);
  // The same id goes into the record and into this call, so the stored member value belongs to the
  // id beside it.
  c.icall_this(site(2), guest_addr::SmallObject_CallMember240WithId, self, kCountLinkId, kCountNone, kCountNone);
  st32(record + CountingLinkRecord::kMemberValue, c.g_eax);
  c.g_eax = record;
  c.ret(8);
}
