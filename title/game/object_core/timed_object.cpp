// The timed object's constructor and the creators of three of its subclasses, and the small
// routines beside them: type-descriptor getters, static-word getters, the marking query-record
// update and two methods of a state-word object.
#include "title/game/object_core/timed_object.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

// EAX = this: the GameObject base, then the timed object's timers and words in the title's order.
GUEST_FUNCTION(0x31370, TimedObject_Construct) {
  // ECX is copied first because a callee may change the register; the stores below go through the
  // copy.
  uint32_t self = c.g_ecx;
  // The base constructor has to run before the stores that follow. Anything it writes to the
  // vtable word or to these fields is then replaced by the values set here, and not the other way
  // round.
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::TimedObject_vtable);
  st32(self + TimedObject::kTimerA + CountdownTimer::kRemaining, 0);
  // The clock is copied as a raw 32-bit word, so its float bits arrive unchanged. Nothing remains
  // on the timer and its last reading is the present clock, so it starts with no elapsed time to
  // account for.
  st32(self + TimedObject::kTimerA + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + TimedObject::kTimerB + CountdownTimer::kRemaining, 0);
  st32(self + TimedObject::kTimerB + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st16(self + TimedObject::kHalf1020, 0);
  // Indices 0, 5, 6 and 7 are offsets 1060, 1080, 1084 and 1088. The last loop of the constructor
  // clears indices 1 to 4, and the two loops together cover the eight words just below the -1 at
  // 1092.
  for (uint32_t i : {0u, 5u, 6u, 7u}) st32(self + TimedObject::kWords1060 + 4 * i, 0);
  // A byte store: the byte after it, at 1023, keeps whatever the allocation held.
  st8(self + TimedObject::kFlag1022, 1);
  st32(self + TimedObject::kWord1092, 0xFFFFFFFFu);
  for (uint32_t i : {3u, 2u, 1u, 0u}) st32(self + TimedObject::kWords1096 + 4 * i, 0);
  for (uint32_t i : {3u, 2u, 1u, 0u}) st32(self + TimedObject::kBlockA + 4 * i, 0);
  // Block B runs from 1160 to 1175, so its last word ends exactly at kSize (1176). Moving or
  // widening it means raising kSize too, since the creators allocate that many bytes.
  for (uint32_t i : {3u, 2u, 1u, 0u}) st32(self + TimedObject::kBlockB + 4 * i, 0);
  for (uint32_t i : {4u, 3u, 2u, 1u}) st32(self + TimedObject::kWords1060 + 4 * i, 0);
  c.g_eax = self;
  c.ret(0);
}

namespace {

// Shared body of the three creators: allocate, construct as a plain timed object, then turn it
// into the subclass by swapping the vtable. The subclasses differ here by nothing but that table.
void timed_object_create(GuestContext& c, GuestSite site, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TimedObject::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips both the constructor and the vtable store, and the 0 goes back to
  // the caller, who has to test for it.
  if (block != 0) {
    c.call_this(site(2), TimedObject_Construct, block);
    // This store must follow the constructor, which writes the TimedObject table into the same
    // word.
    st32(block, vtable);
  }
  c.g_eax = block;
}

}  // namespace

// Creators of three subclasses (EAX = the object or 0), each with a forwarder of its own.
GUEST_FUNCTION(0x316C0, TimedObject_Create2F3D08) {
  timed_object_create(c, site, guest_data::TimedObject2F3D08_vtable);
  c.ret(0);
}

// The forwarder issues no c.ret of its own, because the creator it calls has already done so; a
// second one would unbalance the guest stack. EAX passes through as the creator left it.
GUEST_FUNCTION(0x31730, TimedObject_Create2F3D08_Stub) { TimedObject_Create2F3D08(); }

GUEST_FUNCTION(0x31740, TimedObject_Create2F3EF8) {
  timed_object_create(c, site, guest_data::TimedObject2F3EF8_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x317B0, TimedObject_Create2F3EF8_Stub) { TimedObject_Create2F3EF8(); }

GUEST_FUNCTION(0x317C0, TimedObject_Create2F40E8) {
  timed_object_create(c, site, guest_data::TimedObject2F40E8_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x31830, TimedObject_Create2F40E8_Stub) { TimedObject_Create2F40E8(); }

// ---- Type descriptors of the title's classes (virtual slot 0) ----

GUEST_FUNCTION(0x31440, GetTypeDescriptor31440) {
  // The answer is the descriptor's address, a constant. Nothing is loaded from memory and the
  // object in ECX is not looked at; the getters below work the same way.
  c.g_eax = guest_data::TypeDescriptor3137F0;
  c.ret(0);
}

GUEST_FUNCTION(0x31450, GetTypeDescriptor31450) {
  c.g_eax = guest_data::TypeDescriptor2F379C;
  c.ret(0);
}

GUEST_FUNCTION(0x314A0, GetTypeDescriptor314A0) {
  c.g_eax = guest_data::TypeDescriptor2F37AC;
  c.ret(0);
}

GUEST_FUNCTION(0x314F0, GetTypeDescriptor314F0) {
  c.g_eax = guest_data::TypeDescriptor2F37BC;
  c.ret(0);
}

GUEST_FUNCTION(0x31690, GetTypeDescriptor31690) {
  c.g_eax = guest_data::TypeDescriptor2F37CC;
  c.ret(0);
}

GUEST_FUNCTION(0x316A0, GetTypeDescriptor316A0) {
  c.g_eax = guest_data::TypeDescriptor2F37DC;
  c.ret(0);
}

GUEST_FUNCTION(0x316B0, GetTypeDescriptor316B0) {
  c.g_eax = guest_data::TypeDescriptor2F37EC;
  c.ret(0);
}

GUEST_FUNCTION(0x31880, GetTypeDescriptor31880) {
  c.g_eax = guest_data::TypeDescriptor2F42D4;
  c.ret(0);
}

GUEST_FUNCTION(0x31F00, GetTypeDescriptor31F00) {
  c.g_eax = guest_data::TypeDescriptor2F448C;
  c.ret(0);
}

GUEST_FUNCTION(0x32790, GetTypeDescriptor32790) {
  c.g_eax = guest_data::TypeDescriptor2F447C;
  c.ret(0);
}

GUEST_FUNCTION(0x32930, GetTypeDescriptor32930) {
  c.g_eax = guest_data::TypeDescriptor2F43FC;
  c.ret(0);
}

GUEST_FUNCTION(0x32980, GetTypeDescriptor32980) {
  c.g_eax = guest_data::TypeDescriptor2F440C;
  c.ret(0);
}

GUEST_FUNCTION(0x329D0, GetTypeDescriptor329D0) {
  c.g_eax = guest_data::TypeDescriptor2F449C;
  c.ret(0);
}

GUEST_FUNCTION(0x32A10, GetTypeDescriptor32A10) {
  c.g_eax = guest_data::TypeDescriptor2F43EC;
  c.ret(0);
}

GUEST_FUNCTION(0x32CC0, GetTypeDescriptor32CC0) {
  c.g_eax = guest_data::TypeDescriptor2F441C;
  c.ret(0);
}

GUEST_FUNCTION(0x32CD0, GetTypeDescriptor32CD0) {
  c.g_eax = guest_data::TypeDescriptor33628C;
  c.ret(0);
}

GUEST_FUNCTION(0x32CE0, GetTypeDescriptor32CE0) {
  c.g_eax = guest_data::TypeDescriptor2F444C;
  c.ret(0);
}

GUEST_FUNCTION(0x33AA0, GetTypeDescriptor33AA0) {
  c.g_eax = guest_data::TypeDescriptor2F446C;
  c.ret(0);
}

GUEST_FUNCTION(0x33E00, GetTypeDescriptor33E00) {
  c.g_eax = guest_data::TypeDescriptor2F442C;
  c.ret(0);
}

GUEST_FUNCTION(0x33E20, GetTypeDescriptor33E20) {
  c.g_eax = guest_data::TypeDescriptor2F443C;
  c.ret(0);
}

GUEST_FUNCTION(0x33F30, GetTypeDescriptor33F30) {
  c.g_eax = guest_data::TypeDescriptor2F445C;
  c.ret(0);
}

// ---- Static words and records of the title's data ----

GUEST_FUNCTION(0x31840, GetStaticWord31840) {
  // Loaded afresh on every call, so a later change to the word is seen by the next caller.
  c.g_eax = ld32(guest_data::StaticWord34874C);
  c.ret(0);
}

GUEST_FUNCTION(0x31850, GetStaticAddress31850) {
  // Here the caller gets the record's address, not its contents, unlike the word getters around
  // it.
  c.g_eax = guest_data::StaticRecord348750;
  c.ret(0);
}

GUEST_FUNCTION(0x31960, GetStaticWord31960) {
  c.g_eax = ld32(guest_data::StaticWord348E68);
  c.ret(0);
}

GUEST_FUNCTION(0x31970, GetStaticAddress31970) {
  c.g_eax = guest_data::StaticRecord348E6C;
  c.ret(0);
}

GUEST_FUNCTION(0x34320, GetStaticWord34320) {
  c.g_eax = ld32(guest_data::StaticWord348E88);
  c.ret(0);
}

GUEST_FUNCTION(0x34330, GetStaticWord34330) {
  c.g_eax = ld32(guest_data::StaticWord348E8C);
  c.ret(0);
}

GUEST_FUNCTION(0x34340, GetStaticAddress34340) {
  c.g_eax = guest_data::StaticRecord4486F4;
  c.ret(0);
}

// (a, b); EAX = the global query record, filled and marked.
GUEST_FUNCTION(0x31860, QueryRecord_UpdateAndMark) {
  c.icall_this(site(1), guest_addr::Update43cd6c, c.g_ecx, c.arg(0), c.arg(1));
  // The update's answer is kept so that it can be handed back in EAX after the marks are stored.
  uint32_t record = c.g_eax;
  // Both marks come after the update, which may write these words itself. They go to the fixed
  // global record and not through the returned pointer.
  st32(guest_data::ObjectTableCursor + QueryRecord::kWord52, 1);
  st32(guest_data::ObjectTableCursor + QueryRecord::kWord36, 1);
  c.g_eax = record;
  c.ret(8);
}

// (flags); AL = 1 for flags with bits 0x800 and 0x10000 in state 1 or 4.
GUEST_FUNCTION(0x34350, StateObject_MatchesFlags) {
  uint32_t flags = c.arg(0);
  uint32_t state = ld32(c.g_ecx + StateObject::kState);
  // Both bits are required and further bits do no harm: 0xFFFFFFFF masked with 0x10800 gives
  // 0x10800 and passes, while 0x800 alone stays 0x800 and fails.
  bool match = (flags & StateObject::kNeededFlags) == StateObject::kNeededFlags && (state == 1 || state == 4);
  // The answer is in AL, so a caller should test that byte and not the whole of EAX.
  c.set_al(match ? 1 : 0);
  c.ret(4);
}

// (unused); EAX = 1: the state steps on up to the last one.
GUEST_FUNCTION(0x34380, StateObject_AdvanceState) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + StateObject::kState);
  // The comparison is unsigned and the state saturates: 5 becomes 6, 6 stays 6, and 0xFFFFFFFF is
  // left alone instead of wrapping to 0.
  if (state < StateObject::kLastState) st32(self + StateObject::kState, state + 1);
  // EAX is 1 even when the state did not move, so it does not tell the caller whether a step was
  // taken.
  c.g_eax = 1;
  // The argument is not read, but its four bytes still have to be popped.
  c.ret(4);
}
