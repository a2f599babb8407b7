// Nine world-entity classes of the switch-post group: their constructors, factories (each with
// the jump stub the class tables may name instead), destructors and type-descriptor getters.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Post = WorldEntity32EAF0;
namespace PopUp = WorldEntity32ECD8;
namespace Tipper = WorldEntity32F3A0;

// Leaves the answer in EAX and pops nothing, as suits a getter without stack arguments.
void group_class_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

// Sets a timer to run out with the current game clock as its last reading. The clock is copied as
// raw bits, so no rounding can make the two differ.
void stamp_group_timer(uint32_t timer) {
  st32(timer + CountdownTimer::kRemaining, 0);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// MemAlloc(size, 0) inside the compiler's exception frame; the construction runs on success.
// EAX = the object or 0.
template <class Construct>
void group_class_create(GuestContext& c, GuestSite site, uint32_t handler, uint32_t size,
                        Construct construct) {
  uint32_t eh = guest_eh_link(c, handler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 tells the exception handler that a constructor is running on the block, and -1 that
    // it has finished. With a null block neither is set, and only the frame is unlinked.
    guest_eh_set_state(eh, 0);
    construct(block);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  // Written again because the constructor and the calls around it change EAX; a failed allocation
  // gives 0 here.
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

// --- type descriptors ----------------------------------------------------------------------------

GUEST_FUNCTION(0x189950, GetTypeDescriptor32EAB4) { group_class_answer(c, guest_data::TypeDescriptor32EAB4); }
// The number in a getter's name is that of its descriptor, not of a class below, so the names do
// not show which class a getter belongs to.
GUEST_FUNCTION(0x1899F0, GetTypeDescriptor32EAC4) { group_class_answer(c, guest_data::TypeDescriptor32EAC4); }
GUEST_FUNCTION(0x189B80, GetTypeDescriptor32EEFC) { group_class_answer(c, guest_data::TypeDescriptor32EEFC); }
GUEST_FUNCTION(0x189C30, GetTypeDescriptor32EEBC) { group_class_answer(c, guest_data::TypeDescriptor32EEBC); }
GUEST_FUNCTION(0x18A5C0, GetTypeDescriptor32EF0C) { group_class_answer(c, guest_data::TypeDescriptor32EF0C); }
GUEST_FUNCTION(0x18A5D0, GetTypeDescriptor32EECC) { group_class_answer(c, guest_data::TypeDescriptor32EECC); }
GUEST_FUNCTION(0x18A5E0, GetTypeDescriptor32EEDC) { group_class_answer(c, guest_data::TypeDescriptor32EEDC); }
GUEST_FUNCTION(0x18A5F0, GetTypeDescriptor32EEEC) { group_class_answer(c, guest_data::TypeDescriptor32EEEC); }
GUEST_FUNCTION(0x18A670, GetTypeDescriptor32EF1C) { group_class_answer(c, guest_data::TypeDescriptor32EF1C); }

// --- constructors --------------------------------------------------------------------------------

GUEST_FUNCTION(0x189890, WorldEntity32EAF0_Construct) {
  uint32_t self = c.g_ecx;
  // The object is built in layers: GameObject, then SwitchFollowerObject, whose constructor is
  // written out here, then the class itself. The exception state rises from 0 to 1 as the layers
  // are completed, so the handler can tell how much has been built.
  uint32_t eh = guest_eh_link(c, guest_addr::WorldEntity32EAF0_Construct_ExceptionHandler);
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  guest_eh_set_state(eh, 0);
  // Stored before the reset, so a virtual call made during it reaches SwitchFollowerObject's
  // methods and not those of the class still to be built.
  st32(self, guest_data::SwitchFollowerObject_vtable);
  c.icall_this(site(2), guest_addr::SwitchFollowerObject_Reset, self);
  guest_eh_set_state(eh, 1);
  // Replaces the intermediate vtable once that layer is complete. The parameter block and the
  // fields below belong to the final class and are set up after this.
  st32(self, guest_data::WorldEntity32EAF0_vtable);
  c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, self + Post::kParams);
  stamp_group_timer(self + Post::kTimer);
  st32(self + Post::kTimer + CountdownTimer::kRemaining, 0);
  // A 16-bit store, so it clears the byte at kLinked and the one after it together.
  st16(self + Post::kLinked, 0);
  st32(self + GameObject::kBehaviourState, 2);
  // Starting values for the range, the cooldown and the three entries. They are the same for each
  // new object, as nothing is read from a resource here.
  st32(self + Post::kRange, Post::kRangeBits);
  st32(self + Post::kCooldown, Post::kCooldownBits);
  st32(self + Post::kIdleEntry, Post::kDefaultIdle);
  st32(self + Post::kActiveEntry, Post::kDefaultActive);
  st32(self + Post::kHitEntry, Post::kDefaultHit);
  st8(self + Post::kEnabled, 1);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

// Works without an exception frame, unlike the constructor above. The order is still base, vtable,
// parameter block, fields: the base constructor comes first because it would otherwise overwrite
// the vtable and the fields.
GUEST_FUNCTION(0x189960, WorldEntity32ECD8_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::WorldEntity32ECD8_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + PopUp::kParams);
  // Both timers start run out and read the same clock, so neither is ahead of the other at the
  // start.
  stamp_group_timer(self + PopUp::kGuardTimer);
  stamp_group_timer(self + PopUp::kReappearTimer);
  st32(self + PopUp::kGuardTimer + CountdownTimer::kRemaining, 0);
  st32(self + PopUp::kReappearTimer + CountdownTimer::kRemaining, 0);
  // Clears two bytes with one store. The two speeds that follow start at zero as well, while the
  // ranges and the guard time get fixed starting values.
  st16(self + PopUp::kStateWord, 0);
  st32(self + PopUp::kSpeed, 0);
  st32(self + PopUp::kRandomSpeed, 0);
  st32(self + GameObject::kBehaviourState, 2);
  st32(self + PopUp::kNearRange, PopUp::kNearBits);
  st32(self + PopUp::kFarRange, PopUp::kFarBits);
  st32(self + PopUp::kGuardTime, PopUp::kGuardBits);
  c.g_eax = self;
  c.ret(0);
}

// Builds on TimedObject, so the base constructor takes care of the inherited fields and only those
// from this class's own timer onwards are set here.
GUEST_FUNCTION(0x18A550, WorldEntity32F3A0_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TimedObject_Construct, self);
  st32(self, guest_data::WorldEntity32F3A0_vtable);
  stamp_group_timer(self + Tipper::kTimer);
  // The state and the sound flags are 16 bits wide each; a 32-bit store here would also write the
  // two bytes after them.
  st16(self + Tipper::kState, 0);
  st16(self + Tipper::kSoundFlags, 0);
  st32(self + Tipper::kTimer + CountdownTimer::kRemaining, 0);
  // The five settings are stored as single-precision bits, so a new value means a new bit pattern
  // and not just a new decimal in the comment beside it. The tip step of 0.2 is twenty times the
  // return step of 0.01.
  st32(self + Tipper::kSettleTime, 0x3F266666);   // 0.65
  st32(self + Tipper::kHoldTime, 0x40000000);     // 2.0
  st32(self + Tipper::kLoadThreshold, 0x3F800000);  // 1.0
  st32(self + Tipper::kTipStep, 0x3E4CCCCD);      // 0.2
  st32(self + Tipper::kReturnStep, 0x3C23D70A);   // 0.01
  c.g_eax = self;
  c.ret(0);
}

// --- factories -----------------------------------------------------------------------------------

GUEST_FUNCTION(0x189A10, WorldEntity32EAF0_Create) {
  // The allocation in group_class_create is call site 1, so the constructor call in the lambda is
  // numbered 2. The factories below follow the same numbering.
  group_class_create(c, site, guest_addr::WorldEntity32EAF0_Create_ExceptionHandler, Post::kSize,
                     [&](uint32_t block) { c.call_this(site(2), WorldEntity32EAF0_Construct, block); });
}
// Runs the factory itself, so its result in EAX and its return serve the stub as well. The other
// stubs below work the same way.
GUEST_FUNCTION(0x189A70, WorldEntity32EAF0_CreateStub) { WorldEntity32EAF0_Create(); }

GUEST_FUNCTION(0x189A80, WorldEntity32ECD8_Create) {
  // Uses the exception handler of the factory above. The factories after this one share
  // WorldEntityFactory_ExceptionHandler instead.
  group_class_create(c, site, guest_addr::WorldEntity32EAF0_Create_ExceptionHandler, PopUp::kSize,
                     [&](uint32_t block) { c.call_this(site(2), WorldEntity32ECD8_Construct, block); });
}
GUEST_FUNCTION(0x189AE0, WorldEntity32ECD8_CreateStub) { WorldEntity32ECD8_Create(); }

GUEST_FUNCTION(0x189C40, WorldEntity32F1A0_Create) {
  group_class_create(c, site, guest_addr::WorldEntityFactory_ExceptionHandler,
                     WorldEntity32F1A0::kSize, [&](uint32_t block) {
                       // The constructor is written out in place: the base, then the vtable over
                       // the base's own, then two zero words for the sound list.
                       // WorldEntity32F1A0_Destruct hands that list to the sound calls, so it must
                       // not keep what was in the memory before.
                       c.icall_this(site(2), guest_addr::HandleTimedObject_Construct, block);
                       st32(block, guest_data::WorldEntity32F1A0_vtable);
                       guest_fill32(block + WorldEntity32F1A0::kSounds, 0, 2);
                     });
}
GUEST_FUNCTION(0x189CC0, WorldEntity32F1A0_CreateStub) { WorldEntity32F1A0_Create(); }

GUEST_FUNCTION(0x18A030, WorldEntity32EFA0_Create) {
  // The same base as the class above but without a sound list: only the vtable is stored after the
  // base constructor, so there is nothing extra to set.
  group_class_create(c, site, guest_addr::WorldEntityFactory_ExceptionHandler, 1180u,
                     [&](uint32_t block) {
                       c.icall_this(site(2), guest_addr::HandleTimedObject_Construct, block);
                       st32(block, guest_data::WorldEntity32EFA0_vtable);
                     });
}
GUEST_FUNCTION(0x18A0B0, WorldEntity32EFA0_CreateStub) { WorldEntity32EFA0_Create(); }

GUEST_FUNCTION(0x18A600, WorldEntity32F3A0_Create) {
  group_class_create(c, site, guest_addr::WorldEntityFactory_ExceptionHandler, Tipper::kSize,
                     [&](uint32_t block) { c.call_this(site(2), WorldEntity32F3A0_Construct, block); });
}
GUEST_FUNCTION(0x18A660, WorldEntity32F3A0_CreateStub) { WorldEntity32F3A0_Create(); }

GUEST_FUNCTION(0x18A680, WorldEntity32F590_Create) {
  // This class and WorldEntity32F780 below have the same size and the same base, so a new object
  // of one differs from the other only in its vtable.
  group_class_create(c, site, guest_addr::WorldEntityFactory_ExceptionHandler, 1176u,
                     [&](uint32_t block) {
                       c.icall_this(site(2), guest_addr::TimedObject_Construct, block);
                       st32(block, guest_data::WorldEntity32F590_vtable);
                     });
}
GUEST_FUNCTION(0x18A6F0, WorldEntity32F590_CreateStub) { WorldEntity32F590_Create(); }

GUEST_FUNCTION(0x18A700, WorldEntity32F780_Create) {
  group_class_create(c, site, guest_addr::WorldEntityFactory_ExceptionHandler, 1176u,
                     [&](uint32_t block) {
                       c.icall_this(site(2), guest_addr::TimedObject_Construct, block);
                       st32(block, guest_data::WorldEntity32F780_vtable);
                     });
}
GUEST_FUNCTION(0x18A770, WorldEntity32F780_CreateStub) { WorldEntity32F780_Create(); }

GUEST_FUNCTION(0x18A780, WorldEntity32F970_Create) {
  // Built straight on GameObject, unlike its neighbours, and allocated with 1024 bytes where the
  // two classes before it take 1176. The size must cover whatever the base constructor writes.
  group_class_create(c, site, guest_addr::WorldEntityFactory_ExceptionHandler, 1024u,
                     [&](uint32_t block) {
                       c.icall_this(site(2), guest_addr::GameObject_Construct, block);
                       st32(block, guest_data::WorldEntity32F970_vtable);
                     });
}
GUEST_FUNCTION(0x18A7F0, WorldEntity32F970_CreateStub) { WorldEntity32F970_Create(); }

GUEST_FUNCTION(0x18A800, WorldEntity32FB58_Create) {
  group_class_create(c, site, guest_addr::WorldEntityFactory_ExceptionHandler,
                     WorldEntity32FB58::kSize, [&](uint32_t block) {
                       // On top of the base constructor only the vtable is stored; this factory
                       // gives no other field a value.
                       c.icall_this(site(2), guest_addr::TimedObject_Construct, block);
                       st32(block, guest_data::WorldEntity32FB58_vtable);
                     });
}
GUEST_FUNCTION(0x18A870, WorldEntity32FB58_CreateStub) { WorldEntity32FB58_Create(); }

// --- destructors ---------------------------------------------------------------------------------

// Stops the sounds still playing, drops every item of the owner list, then the base.
GUEST_FUNCTION(0x189D50, WorldEntity32F1A0_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::WorldEntity32F1A0_Destruct_ExceptionHandler);
  // Puts this class's vtable back first, so virtual calls made during the clean-up reach its own
  // methods even if the destructor was entered from a derived class.
  st32(self, guest_data::WorldEntity32F1A0_vtable);
  guest_eh_set_state(eh, 0);
  uint32_t sounds = self + WorldEntity32F1A0::kSounds;
  c.icall_this(site(1), guest_addr::SoundList_IsAnyActive, sounds);
  // Asked first because the stop call is wanted only when something is playing. The release on the
  // next line runs in either case, so a silent list is emptied too.
  if (c.al() != 0) c.icall_this(site(2), guest_addr::Sound_StopList, sounds);
  c.icall_this(site(3), guest_addr::SoundList_Stop, sounds, 0u);
  // The object's own part is finished here. Leaving state 0 before the base destructor is called
  // keeps the handler from treating the base as still to be destroyed.
  guest_eh_set_state(eh, -1);
  c.icall_this(site(4), guest_addr::HandleTimedObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x18A220, WorldEntity32F1A0_DeletingDestruct) {
  deleting_dtor(c, site, WorldEntity32F1A0_Destruct);
}

// The destructor of the HandleTimedObject classes without members of their own.
GUEST_FUNCTION(0x18A0A0, HandleTimedObject_DestructStub) {
  // Jumps instead of calling, so the base destructor works on the same ECX and returns to the
  // stub's caller.
  c.ijump(guest_addr::HandleTimedObject_Destruct);
}
