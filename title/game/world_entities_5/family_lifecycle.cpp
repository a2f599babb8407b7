// The animated family's creators (allocate, build the AnimatedGameObjectBase part, then the
// intermediate and class fields inline), their jump stubs, the descriptor getters and the
// destructor pair of a family class that owns nothing of its own.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

// Which intermediate part is built between the common base and the class. kTimedA and kEntityE3
// set the same two words and differ only in the vtable they store; kNone adds nothing.
enum class FamilyBase { kNone, kTimedB, kTimedA, kEntityE3 };

// The patrol classes start the base's +1212 at 0 and clear their flag byte.
namespace PatrolDefaults {
inline constexpr uint32_t kWord1212 = 1212;
}  // namespace PatrolDefaults

// MemAlloc(size, 0), AnimatedGameObjectBase_Construct, the intermediate part, then `own` and the
// class's vtable. (The title keeps an exception-unwind frame around the construction; no
// document gives its handler, so none is linked here.)
template <class Own>
void lifecycle_make(GuestContext& c, GuestSite site, uint32_t size, FamilyBase base, uint32_t vtable, Own own) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t self = c.g_eax;
  // Without memory the base constructor must not run, since it would write through address 0. The
  // creator then returns 0.
  if (self == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, self);
  // Copied as a raw word, so the timer's clock field gets the exact bits of the game clock.
  uint32_t clock = ld32(guest_data::GameClock);
  switch (base) {
    case FamilyBase::kTimedB:
      // The intermediate vtable is replaced by the class's own further down. The two stores mirror
      // construction from base to derived, even where both values are equal.
      st32(self, guest_data::AnimatedChildHolder_vtable);
      st32(self + TimedAnimatedObjectB::kTimer, 0);
      st32(self + TimedAnimatedObjectB::kTimerClock, clock);
      // Has to start at 0: the destructor passes this field to we5_destroy_owned, and a leftover
      // value would be taken for an object to destroy.
      st32(self + TimedAnimatedObjectB::kEffectObject, 0);
      break;
    case FamilyBase::kTimedA:
      st32(self, guest_data::AnimatedTimedBase_vtable);
      st32(self + TimedAnimatedObjectA::kTimer, 0);
      st32(self + TimedAnimatedObjectA::kTimerClock, clock);
      break;
    case FamilyBase::kEntityE3:
      st32(self, guest_data::EntityE3_vtable);
      st32(self + TimedAnimatedObjectA::kTimer, 0);
      st32(self + TimedAnimatedObjectA::kTimerClock, clock);
      break;
    case FamilyBase::kNone:
      break;
  }
  // Runs after the base constructor and the intermediate part, so the class's values win where
  // they overlap, as with the patrol classes' +1212.
  own(self);
  st32(self, vtable);
  c.g_eax = self;
  c.ret(0);
}

// For classes that differ from their intermediate part in no field, only in the vtable or not even
// there.
void lifecycle_no_fields(uint32_t) {}

// The flag is a single byte, so the three bytes after it keep whatever the allocation held. The
// direction starts at 1, not 0.
void lifecycle_patrol_fields(uint32_t self) {
  st32(self + PatrolDefaults::kWord1212, 0);
  st8(self + EntityFamilyEPatrol::kOnReference, 0);
  st32(self + EntityFamilyEPatrol::kDirection, 1);
}

}  // namespace

// The class is its own intermediate part, so the same vtable is stored twice.
GUEST_FUNCTION(0x1827F0, TimedAnimatedObjectB_Create) {
  lifecycle_make(c, site, TimedAnimatedObjectB::kSize, FamilyBase::kTimedB, guest_data::AnimatedChildHolder_vtable,
                 lifecycle_no_fields);
}
// The creator runs on the stub's own frame and its ret serves for both, as a guest jump would. A
// further ret here would pop the stack twice; the same holds for the other stubs.
GUEST_FUNCTION(0x182880, TimedAnimatedObjectB_CreateStub) { TimedAnimatedObjectB_Create(); }

// Builds on the TimedAnimatedObjectB part and adds a second owned pointer. It has to be 0 before
// the object can be destroyed, because EntityE1_Destruct hands it to we5_destroy_owned.
GUEST_FUNCTION(0x182890, EntityE1_Create) {
  lifecycle_make(c, site, EntityE1::kSize, FamilyBase::kTimedB, guest_data::EntityE1_vtable, [](uint32_t self) {
    st32(self + EntityE1::kMarkerObject, 0);
    st8(self + EntityE1::kMarkerWanted, 0);
  });
}
GUEST_FUNCTION(0x182930, EntityE1_CreateStub) { EntityE1_Create(); }

GUEST_FUNCTION(0x182960, TimedAnimatedObjectA_Create) {
  lifecycle_make(c, site, TimedAnimatedObjectA::kSize, FamilyBase::kTimedA, guest_data::AnimatedTimedBase_vtable,
                 lifecycle_no_fields);
}
GUEST_FUNCTION(0x1829E0, TimedAnimatedObjectA_CreateStub) { TimedAnimatedObjectA_Create(); }

// Has no timer part: after the base constructor only the vtable changes. EntityE5 is built the
// same way with another vtable.
GUEST_FUNCTION(0x182A40, EntityE2_Create) {
  lifecycle_make(c, site, EntityFamilyE::kBaseSize, FamilyBase::kNone, guest_data::EntityE2_vtable, lifecycle_no_fields);
}
GUEST_FUNCTION(0x182AB0, EntityE2_CreateStub) { EntityE2_Create(); }

GUEST_FUNCTION(0x182AC0, EntityE3_Create) {
  lifecycle_make(c, site, EntityFamilyE::kEntityE3Size, FamilyBase::kEntityE3, guest_data::EntityE3_vtable,
                 lifecycle_no_fields);
}
GUEST_FUNCTION(0x182B40, EntityE3_CreateStub) { EntityE3_Create(); }

// Goes through EntityE3's part first, so it has that class's size and timer and ends up with its
// own vtable.
GUEST_FUNCTION(0x182B50, EntityE4_Create) {
  lifecycle_make(c, site, EntityFamilyE::kEntityE3Size, FamilyBase::kEntityE3, guest_data::EntityE4_vtable,
                 lifecycle_no_fields);
}
GUEST_FUNCTION(0x182BE0, EntityE4_CreateStub) { EntityE4_Create(); }

// Timer part of TimedAnimatedObjectA plus the patrol fields. EntityE8 repeats this with a
// different vtable, so a change to the patrol defaults reaches both.
GUEST_FUNCTION(0x182BF0, EntityE6_Create) {
  lifecycle_make(c, site, EntityFamilyE::kPatrolSize, FamilyBase::kTimedA, guest_data::EntityE6_vtable,
                 lifecycle_patrol_fields);
}
GUEST_FUNCTION(0x182C90, EntityE6_CreateStub) { EntityE6_Create(); }

GUEST_FUNCTION(0x182CA0, EntityE5_Create) {
  lifecycle_make(c, site, EntityFamilyE::kBaseSize, FamilyBase::kNone, guest_data::EntityE5_vtable, lifecycle_no_fields);
}
GUEST_FUNCTION(0x182D10, EntityE5_CreateStub) { EntityE5_Create(); }

// Same size and fields as TimedAnimatedObjectA; only the final vtable tells the two apart.
GUEST_FUNCTION(0x182D20, EntityE7_Create) {
  lifecycle_make(c, site, TimedAnimatedObjectA::kSize, FamilyBase::kTimedA, guest_data::EntityE7_vtable,
                 lifecycle_no_fields);
}
GUEST_FUNCTION(0x182DB0, EntityE7_CreateStub) { EntityE7_Create(); }

GUEST_FUNCTION(0x182DD0, EntityE8_Create) {
  lifecycle_make(c, site, EntityFamilyE::kPatrolSize, FamilyBase::kTimedA, guest_data::EntityE8_vtable,
                 lifecycle_patrol_fields);
}
GUEST_FUNCTION(0x182E70, EntityE8_CreateStub) { EntityE8_Create(); }

// Returns a fixed guest address and never reads the object, as do the getters that follow. The one
// for descriptor 2 is in family_owned.cpp.
GUEST_FUNCTION(0x1827E0, EntityFamilyE_GetDescriptor0) {
  c.g_eax = guest_data::EntityFamilyE_TypeDescriptor0;
  c.ret(0);
}
GUEST_FUNCTION(0x182940, EntityFamilyE_GetDescriptor3) {
  c.g_eax = guest_data::EntityFamilyE_TypeDescriptor3;
  c.ret(0);
}
GUEST_FUNCTION(0x182950, EntityFamilyE_GetDescriptor4) {
  c.g_eax = guest_data::EntityFamilyE_TypeDescriptor4;
  c.ret(0);
}
GUEST_FUNCTION(0x182A30, EntityFamilyE_GetDescriptor6) {
  c.g_eax = guest_data::EntityFamilyE_TypeDescriptor6;
  c.ret(0);
}
GUEST_FUNCTION(0x1829F0, EntityFamilyE_GetDescriptor7) {
  c.g_eax = guest_data::EntityFamilyE_TypeDescriptor7;
  c.ret(0);
}
GUEST_FUNCTION(0x182DC0, EntityFamilyE_GetDescriptor9) {
  c.g_eax = guest_data::EntityFamilyE_TypeDescriptor9;
  c.ret(0);
}

// A guest jump into the base destructor: it returns straight to the caller.
GUEST_FUNCTION(0x182A20, EntityFamilyE_Destruct) { c.ijump(guest_addr::AnimatedGameObjectBase_Destruct); }

// The shared helper runs the destructor above and frees the memory according to the flag argument,
// so the free must come after the base destructor has finished.
GUEST_FUNCTION(0x182A00, EntityFamilyE_DeletingDestruct) { deleting_dtor(c, site, EntityFamilyE_Destruct); }
