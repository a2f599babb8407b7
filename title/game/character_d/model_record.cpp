// Character D's model record class: creation, construction, its movement table from the game's
// data, destruction, the type descriptor, small accessors, the jump impulse and the forwarders to
// the engine's model-record base.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/character_d/character_d.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_5.h"

namespace {

// Flags for the follower's virtual slot 0, its deleting destructor; bit 0 asks it to free the
// memory as well as destroy the object.
constexpr uint32_t kCharacterDFollowerDeleteFlags = 1;

// Widens the loaded float so that the arithmetic below runs in double and narrows to float only
// when the result is stored.
double character_d_mr(uint32_t at) { return static_cast<double>(ldf32(at)); }

}  // namespace

// Rebuilds the entry table through a PackageEntryRef set up by hand in guest stack space. The
// reference gives first the number of entries and later their address. The copied table belongs to
// the record, which frees it on the next load or in Destruct.
GUEST_FUNCTION(0x119FC0, CharacterDModelRecord_LoadMoveTable) {
  uint32_t self = c.g_ecx;
  GuestLocal ref(c, PackageEntryRef::kSize, 4);
  uint32_t r = ref.addr();
  st32(r + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
  st32(r + PackageEntryRef::kTable, 0);
  st32(r + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
  c.icall_this(site(1), guest_addr::PackageEntryRef_BindByKey, r, CharacterDModelClass::kTableKey,
               CharacterDModelClass::kTableEntry);
  // A failed bind leaves n at 0 and the rest still runs: the old table is freed, zero bytes are
  // requested and, if that request gives a pointer, the count becomes 0.
  uint32_t n = 0;
  if (c.g_eax != 0) {
    c.icall_this(site(2), guest_addr::PackageEntryRef_GetItemWord, r, 0u);
    n = c.g_eax;
  }
  uint32_t table = ld32(self + CharacterDModelRecord::kEntries);
  // The old block has to go first, because the pointer to it is overwritten with the new
  // allocation below.
  if (table != 0) {
    c.icall_cdecl(site(3), guest_addr::MemFree, table);
    st32(self + CharacterDModelRecord::kEntries, 0);
  }
  c.icall_cdecl(site(4), guest_addr::MemAlloc, CharacterDMoveBlock::kSize * n, 0u);
  table = c.g_eax;
  st32(self + CharacterDModelRecord::kEntries, table);
  if (table != 0) {
    st32(self + CharacterDModelRecord::kEntryCount, n);
    c.icall_this(site(5), guest_addr::PackageEntryRef_GetItem, r, 0u);
    uint32_t src = c.g_eax;
    double scale = character_d_mr(guest_data::Float_2F0A98);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t to = table + i * CharacterDMoveBlock::kSize;
      uint32_t from = src + i * CharacterDMoveBlock::kSize;
      // The whole entry is copied before two of its fields are replaced; in the other order the
      // copy would undo both changes.
      guest_copy(to, from, CharacterDMoveBlock::kSize);
      st32(to + CharacterDMoveBlock::kParams, CharacterDModelClass::kLoadedParam0Bits);
      // The source value is scaled, not the copy. With a factor of 2, a source value of 20 is
      // stored as 40.
      stf32(to + CharacterDMoveBlock::kFloat80,
            static_cast<float>(c.fprec(character_d_mr(from + CharacterDMoveBlock::kFloat80) * scale)));
    }
    // Without entries the current block stays as it is.
    if (n != 0) guest_copy(self + CharacterDModelRecord::kBlock, table, CharacterDMoveBlock::kSize);
  }
  ref.release();
  c.ret(0);
}

// Expects the base part to be constructed already, because it adds to the flags found there.
// Construct calls it last.
GUEST_FUNCTION(0x11C380, CharacterDModelRecord_Init) {
  uint32_t self = c.g_ecx;
  uint32_t flags = self + CharacterDModelRecord::kBaseFlags;
  // ORing keeps the bits the base constructor left: 0x10 becomes 0x15 after both steps.
  st32(flags, ld32(flags) | CharacterDModelRecord::kBaseFlag0);
  st32(flags, ld32(flags) | CharacterDModelRecord::kBaseFlag2);
  // This must be zero before LoadMoveTable runs, which would otherwise take leftover memory for an
  // old table and free it.
  st32(self + CharacterDModelRecord::kEntries, 0);
  st32(self + CharacterDModelRecord::kEntryCount, 0);
  st8(self + CharacterDModelRecord::kContactsEnabled, 1);
  st8(self + CharacterDModelRecord::kJumpRemembered, 0);
  c.call_this(site(1), CharacterDModelRecord_LoadMoveTable, self);
  // An unused slot holds kNoPathId, not zero.
  guest_fill32(self + CharacterDModelRecord::kPathSlots, CharacterDModelRecord::kNoPathId,
               CharacterDModelRecord::kPathSlotCount);
  guest_fill32(self + CharacterDModelRecord::kStartPoint, 0, CharacterDModelClass::kZeroedWords);
  guest_fill32(self + CharacterDModelRecord::kFacing, 0, 4);
  c.ret(0);
}

// Runs the base constructor, sets this class's own fields and hands over to Init. EAX returns the
// record, which Create passes on as its result.
GUEST_FUNCTION(0x11D1B0, CharacterDModelRecord_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::CharacterDModelRecord_Construct_Unwind);
  c.icall_this(site(1), guest_addr::RollingBody_ctor, self);
  guest_eh_set_state(eh, 0);
  // Stored after the base constructor has run, so that this class's table is the one left in word
  // 0.
  st32(self, guest_data::CharacterDModelRecord_vtable);
  uint32_t timer = self + CharacterDModelRecord::kContactTimer;
  // The remaining time and the clock stamp are set as a pair, here and in ApplyJumpImpulse.
  st32(timer + CountdownTimer::kRemaining, 0);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  // The block comes straight from MemAlloc, and StartPath and Destruct take a nonzero value here
  // for a follower to delete, so it has to be cleared.
  st32(self + CharacterDModelRecord::kFollower, 0);
  st8(self + CharacterDModelRecord::kStopPending, 0);
  st8(self + CharacterDModelRecord::kPathsLocked, 0);
  guest_fill32(self + CharacterDModelRecord::kPosition, 0, 4);
  guest_fill32(self + CharacterDModelRecord::kPublished, 0, 4);
  c.call_this(site(2), CharacterDModelRecord_Init, self);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

// Returns 0 when the allocation fails, without calling the constructor; otherwise the caller
// receives the new record in EAX.
GUEST_FUNCTION(0x11F850, CharacterDModelRecord_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::CharacterD_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CharacterDModelRecord::kSize, 0u);
  uint32_t block = c.g_eax;
  guest_eh_set_state(eh, 0);
  uint32_t result = 0;
  if (block != 0) {
    c.call_this(site(2), CharacterDModelRecord_Construct, block);
    result = c.g_eax;
  }
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(0);
}

// Releases what the record owns, the entry table and the follower, and clears the fields so that
// neither can be released twice. The record's own memory stays allocated; that is left to
// DeletingDestruct.
GUEST_FUNCTION(0x11C200, CharacterDModelRecord_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::CharacterDModelRecord_Construct_Unwind);
  // Puts this class's table back first, so that virtual calls during the teardown resolve at this
  // level even when a derived class has been destroyed before it.
  st32(self, guest_data::CharacterDModelRecord_vtable);
  uint32_t table = ld32(self + CharacterDModelRecord::kEntries);
  if (table != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, table);
    st32(self + CharacterDModelRecord::kEntries, 0);
    // The count is cleared with the pointer because FindEntry judges an empty table by the count
    // alone.
    st32(self + CharacterDModelRecord::kEntryCount, 0);
  }
  uint32_t follower = ld32(self + CharacterDModelRecord::kFollower);
  if (follower != 0) {
    // The follower goes through its own virtual destructor, not straight to MemFree, so that its
    // class can clean up first.
    c.vcall(site(2), follower, 0, kCharacterDFollowerDeleteFlags);
    st32(self + CharacterDModelRecord::kFollower, 0);
  }
  st32(self, guest_data::Object2f0a74_vtable);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

// Runs Destruct, then frees the record itself if the caller's flag argument asks for it.
GUEST_FUNCTION(0x11D240, CharacterDModelRecord_DeletingDestruct) {
  deleting_dtor(c, site, CharacterDModelRecord_Destruct);
}

GUEST_FUNCTION(0x11C280, CharacterDModelRecord_GetTypeDescriptor) {
  c.g_eax = guest_data::CharacterDModelRecord_TypeDescriptor;
  c.ret(0);
}

// Scales all four components, W included, by the factor that LoadMoveTable also uses. With a
// factor of 2, (1, -2, 3, 0.5) is stored as (2, -4, 6, 1). GetVelocity does not divide it out
// again, so a set followed by a get returns the scaled vector.
GUEST_FUNCTION(0x11C290, CharacterDModelRecord_SetVelocityScaled) {
  uint32_t self = c.g_ecx;
  GuestVec4 v{c.arg(0)};
  GuestVec4 out{self + CharacterDModelRecord::kVelocity};
  double scale = character_d_mr(guest_data::Float_2F0A98);
  for (int k = 0; k < 4; ++k) out.set(k, static_cast<float>(c.fprec(static_cast<double>(v.get(k)) * scale)));
  c.ret(4);
}

// Copies raw words, so the bit patterns arrive unchanged, and returns the caller's buffer in EAX.
GUEST_FUNCTION(0x11C310, CharacterDModelRecord_GetVelocity) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t vel = self + CharacterDModelRecord::kVelocity;
  st32(out + Vec4::kY, ld32(vel + Vec4::kY));
  st32(out + Vec4::kX, ld32(vel + Vec4::kX));
  st32(out + Vec4::kZ, ld32(vel + Vec4::kZ));
  st32(out + Vec4::kW, ld32(vel + Vec4::kW));
  c.g_eax = out;
  c.ret(4);
}

// Zero is ignored, so this method cannot clear the field. EAX returns the argument, not the field:
// with 9 stored, passing 0 returns 0 and leaves 9.
GUEST_FUNCTION(0x11C340, CharacterDModelRecord_SetWord68) {
  uint32_t value = c.arg(0);
  if (value != 0) st32(c.g_ecx + CharacterDModelRecord::kWord68, value);
  c.g_eax = value;
  c.ret(4);
}

// Writes both copies of the position so that they agree afterwards; the velocity and the scene
// object are not touched.
GUEST_FUNCTION(0x11C350, CharacterDModelRecord_SetPosition) {
  uint32_t self = c.g_ecx;
  GuestVec4 v{c.arg(0)};
  GuestVec4{self + CharacterDModelRecord::kPosition}.copy_from(v);
  GuestVec4{self + CharacterDModelRecord::kPublished}.copy_from(v);
  c.ret(4);
}

// Spends the stored impulse once: it starts the sound, adds to the upward velocity as far as the
// rise limit and the surface allow, then clears the impulse and starts the contact pause.
GUEST_FUNCTION(0x1197A0, CharacterDModelRecord_ApplyJumpImpulse) {
  uint32_t self = c.g_ecx;
  float j = ldf32(self + CharacterDModelRecord::kJumpImpulse);
  // An impulse equal to the threshold does not count, and the negated test sends a NaN out here
  // too. The stored impulse stays as it is.
  if (!(j > ldf32(guest_data::FloatHundredth))) {
    c.ret(0);
    return;
  }
  // The sound comes before the surface test, so it is heard even when the velocity ends up
  // unchanged.
  c.icall_cdecl(site(1), guest_addr::Sound_StartAtObject, CharacterDModelClass::kJumpSound,
                ld32(self + CharacterDModelRecord::kSceneObject));
  uint32_t vel = self + CharacterDModelRecord::kVelocity;
  double zero = character_d_mr(guest_data::FloatZero);
  double jump = j;
  // t is the amount by which the new upward speed would pass the limit. At rest with an impulse of
  // 1 and a limit of 0.5, t is 0.5 and the jump is cut to 0.5.
  double t = c.fprec(c.fprec(character_d_mr(vel + Vec4::kY) + jump) - character_d_mr(self + CharacterDModelRecord::kRiseLimit));
  if (t > zero) {
    jump = c.fprec(jump - t);
    // A body already above the limit must not be slowed: with speed 0.75, impulse 0.25 and limit
    // 0.5, the jump would come to -0.25 and is raised to 0.
    if (jump < zero) jump = zero;
  }
  // A surface whose up vector has a Y of 0.3 or less gives no lift, yet the impulse is still spent
  // and the pause still starts below.
  if (ldf32(self + CharacterDModelRecord::kUp + Vec4::kY) > ldf32(guest_data::FloatThreeTenths)) {
    uint32_t w[4];
    // Only Y goes through float arithmetic; the other three words are written back bit for bit.
    for (uint32_t k = 0; k < 4; ++k) w[k] = ld32(vel + 4 * k);
    float y;
    std::memcpy(&y, &w[1], 4);
    y = static_cast<float>(c.fprec(static_cast<double>(y) + jump));
    std::memcpy(&w[1], &y, 4);
    for (uint32_t k = 0; k < 4; ++k) st32(vel + 4 * k, w[k]);
  }
  // With the impulse cleared, another call stops at the threshold test until a new one is stored.
  st32(self + CharacterDModelRecord::kJumpImpulse, 0);
  uint32_t timer = self + CharacterDModelRecord::kContactTimer;
  stf32(timer + CountdownTimer::kRemaining, CharacterDModelClass::kContactPause);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.ret(0);
}

// The base methods, reached with the caller's stack and ECX unchanged.
GUEST_FUNCTION(0x1185E0, CharacterDModelRecord_ForwardJump) {
  // 12 is the size in bytes of the three stack arguments the base method removes; the forwarder
  // itself pushes and pops nothing.
  c.ijump(guest_addr::RollingBody_SetRiseSpeed, 12);
}
GUEST_FUNCTION(0x1185F0, CharacterDModelRecord_ForwardSetMoveDirection) {
  c.ijump(guest_addr::RollingBody_SetSteering, 8);
}
GUEST_FUNCTION(0x118600, CharacterDModelRecord_ForwardStep) {
  c.ijump(guest_addr::RollingBody_Step);
}
GUEST_FUNCTION(0x118610, CharacterDModelRecord_ForwardReturnTrue) {
  c.ijump(guest_addr::ReturnTrue);
}
