// The five game-object classes' constructors and creators, the child spawner's deleting
// destructor, and the small methods that lie among them.
#include "runtime/core/guest.h"
#include "runtime/core/guest_helpers.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kFiveTypedId = 0x04000052;
constexpr uint32_t kFiveFlagShift = 14;

// A timer that has run out, as a constructor leaves it.
void five_expired(uint32_t timer) {
  // Both words are written because MemAlloc's block may hold old data. The clock is copied as raw
  // bits, so its stamp equals GameClock exactly.
  stf32(timer + CountdownTimer::kRemaining, 0.0f);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

void five_float(GuestContext& c, uint32_t addr) {
  // The answer goes on the x87 stack and the caller must pop it; EAX is left alone. The word is
  // read at each call, so a later change to the guest data shows in the answer.
  c.fpush(x87_load_f32(addr));
  c.ret(0);
}

void five_value(GuestContext& c, uint32_t value) {
  // Used both for plain constants and to hand back an object's address. Setting EAX last matters
  // in the creators, where the calls before it have overwritten the register.
  c.g_eax = value;
  c.ret(0);
}

// MemAlloc(size, 0); the block, or 0.
uint32_t five_alloc(GuestContext& c, GuestSite site, uint32_t size) {
  // This uses up site(1), so the calls a creator makes itself are numbered from site(2).
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  return c.g_eax;
}

}  // namespace

GUEST_FUNCTION(0x6EA30, TwoModeAttacker_Construct) {
  // The pointer is saved first because the calls below load ECX with their own objects.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // The vtable goes in after the base constructor has run, so the class's own table is the one
  // that remains.
  st32(self, guest_data::TwoModeAttacker_vtable);
  five_expired(self + TwoModeAttacker::kAttackTimer);
  five_expired(self + TwoModeAttacker::kHitTimer);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + TwoModeAttacker::kParams);
  // The list pointer is cleared by hand; neither the timers nor the parameter block cover this
  // word.
  st32(self + TwoModeAttacker::kPointList, 0);
  five_value(c, self);
}

GUEST_FUNCTION(0x6EC90, TwoModeAttacker_Create) {
  uint32_t self = five_alloc(c, site, TwoModeAttacker::kSize);
  // When the allocation fails the constructor is skipped and the creator answers 0, so callers
  // must test the result.
  if (self != 0) c.call_this(site(2), TwoModeAttacker_Construct, self);
  five_value(c, self);
}

// Forwards to the creator and leaves its EAX, the new object or 0, as the answer.
GUEST_FUNCTION(0x6ECF0, TwoModeAttacker_CreateEntry) { TwoModeAttacker_Create(); }

GUEST_FUNCTION(0x6EAC0, ThreeTimerObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::ThreeTimerObject_vtable);
  five_expired(self + ThreeTimerObjectParts::kPauseTimer);
  five_expired(self + ThreeTimerObjectParts::kWatchTimer);
  five_expired(self + ThreeTimerObjectParts::kReaimTimer);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + ThreeTimerObjectParts::kParams);
  // The offset comes from ResourceSpawner's layout, so changing that constant moves this store as
  // well.
  st32(self + ResourceSpawner::kPointList, 0);
  five_value(c, self);
}

GUEST_FUNCTION(0x6EDA0, ThreeTimerObject_Create) {
  uint32_t self = five_alloc(c, site, ThreeTimerObjectParts::kSize);
  if (self != 0) c.call_this(site(2), ThreeTimerObject_Construct, self);
  five_value(c, self);
}

GUEST_FUNCTION(0x6EE00, ThreeTimerObject_CreateEntry) { ThreeTimerObject_Create(); }

// Construction is written out here, as this class has no separate constructor function. Its timer
// closes the object: offset 1020 plus 8 bytes gives the size of 1028.
GUEST_FUNCTION(0x6EB20, FadingPushHazard_Create) {
  uint32_t self = five_alloc(c, site, FadingPushHazardParts::kSize);
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, guest_data::FadingPushHazard_vtable);
    five_expired(self + FadingPushHazard::kActiveTimer);
  }
  five_value(c, self);
}

GUEST_FUNCTION(0x6EBA0, FadingPushHazard_CreateEntry) { FadingPushHazard_Create(); }

GUEST_FUNCTION(0x6EBF0, RespawningAttacker_Create) {
  uint32_t self = five_alloc(c, site, RespawningAttacker::kSize);
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, guest_data::RespawningAttacker_vtable);
    five_expired(self + RespawningAttacker::kTimer);
    // The parameter block is built last, after the vtable and timer, in the same order as in the
    // two standalone constructors.
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, self + RespawningAttacker::kParams);
  }
  five_value(c, self);
}

GUEST_FUNCTION(0x6EC80, RespawningAttacker_CreateEntry) { RespawningAttacker_Create(); }

GUEST_FUNCTION(0x6ED10, ChildSpawner_Create) {
  uint32_t self = five_alloc(c, site, ChildSpawnerParts::kSize);
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, guest_data::ChildSpawner_vtable);
    // Besides the vtable, the timer is all that is set here. Other fields keep what the base
    // constructor or the allocation left in them.
    five_expired(self + ChildSpawnerParts::kTimer);
  }
  five_value(c, self);
}

GUEST_FUNCTION(0x6ED90, ChildSpawner_CreateEntry) { ChildSpawner_Create(); }

// The class has no destructor body of its own: the shared helper is given ChainHeadObject_Destruct
// to run before the block is released.
GUEST_FUNCTION(0x6E610, ChildSpawner_DeletingDestructor) { deleting_dtor(c, site, ChainHeadObject_Destruct); }

// The answer is the descriptor's guest address, not the data stored there; the record getters work
// the same way.
GUEST_FUNCTION(0x6E9A0, GetTypeDescriptor_30A72C) { five_value(c, guest_data::TypeDescriptor30A72C); }
GUEST_FUNCTION(0x6E9B0, GetTitleRecord_323044) { five_value(c, guest_data::TitleRecord323044); }

// AL = 0, the rest of EAX as it was.
GUEST_FUNCTION(0x6E9C0, ReturnFalse) {
  // Only the low byte is cleared, so 0x12345678 becomes 0x12345600. Callers may rely on AL alone.
  c.g_eax &= ~0xFFu;
  c.ret(0);
}

GUEST_FUNCTION(0x6E9D0, GetTypedId_04000052) { five_value(c, kFiveTypedId); }

// (ignored): AL = 1 when bit 14 of the flag word is clear; the rest of EAX is the shifted word.
GUEST_FUNCTION(0x6E9E0, IsFlag4000Clear) {
  // For 0xBFFFFFFF the shift gives 0x2FFFF. The upper part 0x2FF00 is kept and the low bit, being
  // 1, is inverted to 0, so AL says the flag is set. Bits 15 to 21 of the word are masked away.
  uint32_t v = ld32(c.g_ecx + GameObject::kWord952) >> kFiveFlagShift;
  c.g_eax = (v & ~0xFFu) | ((v & 1u) ^ 1u);
  c.ret(4);
}

GUEST_FUNCTION(0x6E9F0, GetTitleFloat_30B1D8) { five_float(c, guest_data::Float_30B1D8); }
GUEST_FUNCTION(0x6EA00, GetTitleFloat_2F23DC) { five_float(c, guest_data::FloatOneAndHalf); }
GUEST_FUNCTION(0x6EA10, GetTitleFloat_2F7764) { five_float(c, guest_data::FloatThreeQuarters); }
GUEST_FUNCTION(0x6EA20, GetTypeDescriptor_30A74C) { five_value(c, guest_data::TypeDescriptor30A74C); }
GUEST_FUNCTION(0x6EA90, GetTitleRecord_3230C4) { five_value(c, guest_data::TitleRecord3230C4); }
GUEST_FUNCTION(0x6EAA0, GetTitleFloat_30A208) { five_float(c, guest_data::Float_30A208); }
GUEST_FUNCTION(0x6EAB0, GetTitleFloat_30B5D0) { five_float(c, guest_data::TurnTwistWindowEndDefault); }
GUEST_FUNCTION(0x6EBB0, GetTitleRecord_323114) { five_value(c, guest_data::TitleRecord323114); }
GUEST_FUNCTION(0x6EBC0, GetTitleFloat_30B7E0) { five_float(c, guest_data::Float_30B7E0); }
GUEST_FUNCTION(0x6EBD0, GetTitleFloat_2EF21C) { five_float(c, guest_data::FloatOne); }
GUEST_FUNCTION(0x6EBE0, GetTitleFloat_2F1DB8) { five_float(c, guest_data::Float_2F1DB8); }
GUEST_FUNCTION(0x6ED00, GetTypeDescriptor_30A76C) { five_value(c, guest_data::TypeDescriptor30A76C); }
