// Creation and destruction of the level-object classes: creators with their jump entries, the
// constructors that carry more than a base, the destructors that only stop a sound list or delete
// an owned follower, the deleting destructors, the class-descriptor getters and two empty methods.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace {

// A stopped timer stamped with the current clock (both copied as words).
void roster_stop_timer(uint32_t timer) {
  // A zero word is also 0.0f, so the timer has nothing left to run.
  st32(timer + CountdownTimer::kRemaining, 0);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The RotatorBase part that the rotator creators and the hit spinner's constructor write inline.
void roster_rotator_part(uint32_t self) {
  // A derived class overwrites this vtable, so callers must store their own after this call, not
  // before it.
  st32(self, guest_data::RotatorBase_vtable);
  // Both ends at 0 make the list empty. The block from MemAlloc is not assumed to be zeroed, and
  // leftover words here would be taken for list entries.
  st32(self + RotatorBase::kSounds + SoundOwnerList::kFirst, 0);
  st32(self + RotatorBase::kSounds + SoundOwnerList::kLast, 0);
  roster_stop_timer(self + RotatorBase::kTimer);
}

// MemAlloc(size, 0) at site(1); on success `construct` on the block. EAX = the block or 0.
template <typename Construct>
void roster_create(GuestContext& c, GuestSite site, uint32_t size, Construct construct) {
  // This helper ends without a ret, so a creator that uses it must finish with ret(0) itself.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // Kept in a local because the calls made inside construct may replace EAX, which has to hold the
  // block again at the end.
  uint32_t block = c.g_eax;
  // A failed allocation skips construction, so nothing is written near address 0 and the creator
  // answers 0.
  if (block != 0) construct(block);
  c.g_eax = block;
}

// The three keyed SmallObject constructors: (key, a2, a3, a4), ret 16.
void roster_keyed_area(GuestContext& c, GuestSite site, uint32_t vtable, bool with_flag) {
  // ECX and the four arguments are read before the base constructor runs, because that call may
  // change the registers.
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0), a2 = c.arg(1), a3 = c.arg(2), a4 = c.arg(3);
  // The base constructor goes first so that its own initialisation cannot overwrite the key and
  // the numbers stored below.
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  st32(self + SmallObject::kPackageKey, key);
  st32(self + SmallObject::kNumberA, a2);
  st32(self + SmallObject::kNumberB, a3);
  st32(self + SmallObject::kSectionKey, a4);
  // Without the flag this word stays as SmallObject_ctor left it. Of the three constructors,
  // SmallObject3B's is the one that asks for the bits.
  if (with_flag) st32(self + SmallObject::kProgressFlag, KeyedArea::kProgressFlagBits);
  st32(self, vtable);
  c.g_eax = self;
  // The callee removes its four 4-byte arguments: 4 x 4 = 16.
  c.ret(16);
}

// Creates a SmallObject-based class without parameters. Unlike the keyed constructors it stores no
// key, numbers or progress flag, so these stay as SmallObject_ctor leaves them.
void roster_area_create(GuestContext& c, GuestSite site, uint32_t vtable) {
  // roster_create spends site(1) on the allocation, so the constructor call inside the lambda
  // takes site(2). The other creators number their calls the same way.
  roster_create(c, site, ObjectClassSizes::kSmallObject, [&](uint32_t block) {
    c.icall_this(site(2), guest_addr::SmallObject_ctor, block);
    st32(block, vtable);
  });
  c.ret(0);
}

// A creator whose construction is a base constructor and the class's vtable.
void roster_base_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t base,
                        uint32_t vtable) {
  // The vtable is stored after the base constructor so that the class's own table is the one that
  // remains at offset 0.
  roster_create(c, site, size, [&](uint32_t block) {
    c.icall_this(site(2), base, block);
    st32(block, vtable);
  });
  c.ret(0);
}

// A creator of a RotatorBase class: the game-object base, the rotator part, the class's vtable.
void roster_rotator_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable) {
  // The order matters: the rotator part replaces whatever the game-object base put at offset 0,
  // and the class's vtable then replaces the rotator's. For RotatorBase itself the last two stores
  // write the same value.
  roster_create(c, site, size, [&](uint32_t block) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    roster_rotator_part(block);
    st32(block, vtable);
  });
  c.ret(0);
}

// Answers the descriptor's address as a constant. The object in ECX is not looked at, so the
// result is the same for every instance.
void roster_descriptor(GuestContext& c, uint32_t descriptor) {
  c.g_eax = descriptor;
  c.ret(0);
}

}  // namespace

// ---- Constructors ----

GUEST_FUNCTION(0x41DB0, HitSpinner_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  roster_rotator_part(self);
  st32(self, guest_data::HitSpinner_vtable);
  // From here on come the class's own parts. The object ends up with two timers and two sound
  // lists, the rotator part's and these, at separate offsets; HitSpinner_Destruct stops the list
  // added here before it calls the base destructor.
  roster_stop_timer(self + HitSpinner::kTimer);
  st32(self + HitSpinner::kSounds + SoundOwnerList::kFirst, 0);
  st32(self + HitSpinner::kSounds + SoundOwnerList::kLast, 0);
  c.g_eax = self;
  c.ret(0);
}

// Gives defined values to the timers, the sound list and the placement flags. The level, the phase
// lengths and the mode are not written here; CycleSpinner_Setup must run before the update can
// rely on them.
GUEST_FUNCTION(0x422F0, CycleSpinner_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::CycleSpinner_vtable);
  roster_stop_timer(self + CycleSpinner::kTimerA);
  roster_stop_timer(self + CycleSpinner::kTimerB);
  st32(self + CycleSpinner::kSounds + SoundOwnerList::kFirst, 0);
  st32(self + CycleSpinner::kSounds + SoundOwnerList::kLast, 0);
  // CycleSpinner_Setup tests these flags even when there is no scene object to load them for, so
  // they need a defined value from the start.
  st32(self + CycleSpinner::kPlacementFlags, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x41B40, SmallObject3B_Construct) {
  roster_keyed_area(c, site, guest_data::SmallObject3B_vtable, true);
}
GUEST_FUNCTION(0x41C10, SmallObject150_Construct) {
  roster_keyed_area(c, site, guest_data::SmallObject150_vtable, false);
}
GUEST_FUNCTION(0x41CD0, SmallObject151_Construct) {
  roster_keyed_area(c, site, guest_data::SmallObject151_vtable, false);
}

// ---- Creators ----

GUEST_FUNCTION(0x41B90, SmallObject3B_Create) {
  roster_area_create(c, site, guest_data::SmallObject3B_vtable);
}
GUEST_FUNCTION(0x41C50, SmallObject150_Create) {
  roster_area_create(c, site, guest_data::SmallObject150_vtable);
}
GUEST_FUNCTION(0x41D10, SmallObject151_Create) {
  roster_area_create(c, site, guest_data::SmallObject151_vtable);
}

GUEST_FUNCTION(0x42470, RotatorBase_Create) {
  roster_rotator_create(c, site, ObjectClassSizes::kRotatorBase, guest_data::RotatorBase_vtable);
}
// A second address for the same creator: a call through it allocates, constructs and returns just
// as a direct call does. The other GUEST_ENTRY lines pair up with their creators in the same way.
GUEST_ENTRY(0x42500, RotatorBase_Create_Entry42500, RotatorBase_Create);

GUEST_FUNCTION(0x42510, HitSpinner_Create) {
  // Goes through the full constructor instead of roster_rotator_create, because the class has a
  // timer and a sound list beyond the rotator part.
  roster_create(c, site, ObjectClassSizes::kHitSpinner,
                [&](uint32_t block) { c.call_this(site(2), HitSpinner_Construct, block); });
  c.ret(0);
}
GUEST_ENTRY(0x42570, HitSpinner_Create_Entry42570, HitSpinner_Create);

GUEST_FUNCTION(0x42580, FlipWheel_Create) {
  roster_rotator_create(c, site, ObjectClassSizes::kFlipWheel, guest_data::FlipWheel_vtable);
}
GUEST_ENTRY(0x42610, FlipWheel_Create_Entry42610, FlipWheel_Create);

GUEST_FUNCTION(0x42620, PushWheel_Create) {
  roster_rotator_create(c, site, ObjectClassSizes::kPushWheel, guest_data::PushWheel_vtable);
}
GUEST_ENTRY(0x426B0, PushWheel_Create_Entry426B0, PushWheel_Create);

GUEST_FUNCTION(0x426C0, CarriedObject_Create) {
  // This class builds on TimedObject_Construct, as do RisingPlatform and PistonBumper.
  // HeightPlatform and TwoStateObject use the plain GameObject_Construct, so the base argument
  // must be checked when one of these creators is copied.
  roster_base_create(c, site, ObjectClassSizes::kCarriedObject, guest_addr::TimedObject_Construct,
                     guest_data::CarriedObject_vtable);
}
GUEST_ENTRY(0x42730, CarriedObject_Create_Entry42730, CarriedObject_Create);

GUEST_FUNCTION(0x42740, HeightPlatform_Create) {
  roster_base_create(c, site, ObjectClassSizes::kHeightPlatform, guest_addr::GameObject_Construct,
                     guest_data::HeightPlatform_vtable);
}
GUEST_ENTRY(0x427B0, HeightPlatform_Create_Entry427B0, HeightPlatform_Create);

GUEST_FUNCTION(0x427C0, RisingPlatform_Create) {
  roster_base_create(c, site, ObjectClassSizes::kRisingPlatform, guest_addr::TimedObject_Construct,
                     guest_data::RisingPlatform_vtable);
}
GUEST_ENTRY(0x42830, RisingPlatform_Create_Entry42830, RisingPlatform_Create);

GUEST_FUNCTION(0x42840, PistonBumper_Create) {
  roster_base_create(c, site, ObjectClassSizes::kPistonBumper, guest_addr::TimedObject_Construct,
                     guest_data::PistonBumper_vtable);
}
GUEST_ENTRY(0x428B0, PistonBumper_Create_Entry428B0, PistonBumper_Create);

GUEST_FUNCTION(0x428C0, CycleSpinner_Create) {
  // Shares CycleSpinner_Construct with direct callers, so a field initialised there is covered on
  // this path too.
  roster_create(c, site, ObjectClassSizes::kCycleSpinner,
                [&](uint32_t block) { c.call_this(site(2), CycleSpinner_Construct, block); });
  c.ret(0);
}
GUEST_ENTRY(0x42920, CycleSpinner_Create_Entry42920, CycleSpinner_Create);

GUEST_FUNCTION(0x42930, PathPatroller_Create) {
  roster_create(c, site, ObjectClassSizes::kPathPatroller, [&](uint32_t block) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::PathPatroller_vtable);
    // kFollower is not written here. PathPatroller_Destruct treats a non-zero word there as an
    // object to delete, so it must hold 0 or a live follower by the time the object is destroyed.
    roster_stop_timer(block + PathPatroller::kTimerA);
    roster_stop_timer(block + PathPatroller::kTimerB);
  });
  c.ret(0);
}
GUEST_ENTRY(0x429D0, PathPatroller_Create_Entry429D0, PathPatroller_Create);

GUEST_FUNCTION(0x429E0, TwoStateObject_Create) {
  roster_base_create(c, site, ObjectClassSizes::kTwoStateObject, guest_addr::GameObject_Construct,
                     guest_data::TwoStateObject_vtable);
}
GUEST_ENTRY(0x42A50, TwoStateObject_Create_Entry42A50, TwoStateObject_Create);

// ---- Destructors ----

GUEST_FUNCTION(0x41E40, HitSpinner_Destruct) {
  // Tears down in the reverse order of construction: the class's own sound list is stopped while
  // the object is still whole, and the base destructor runs last.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + HitSpinner::kSounds, 0u);
  c.icall_this(site(2), guest_addr::RotatorBase_Destruct, self);
  c.ret(0);
}

// Adds nothing to the rotator base's destructor.
GUEST_FUNCTION(0x42290, FlipWheel_Destruct) {
  // A tail jump: the base destructor runs with the same ECX and stack, and its return ends this
  // call, so there is no ret here.
  c.ijump(guest_addr::RotatorBase_Destruct);
}

GUEST_FUNCTION(0x42370, CycleSpinner_Destruct) {
  uint32_t self = c.g_ecx;
  // CycleSpinner has no rotator part, so after its one sound list is stopped the game-object
  // destructor follows directly.
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + CycleSpinner::kSounds, 0u);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// The follower is deleted but its pointer is left as it was: nothing reads it afterwards.
GUEST_FUNCTION(0x42400, PathPatroller_Destruct) {
  uint32_t self = c.g_ecx;
  // Puts this class's vtable back first, as C++ destructors do, so that virtual calls made during
  // destruction resolve to this class's methods.
  st32(self, guest_data::PathPatroller_vtable);
  uint32_t follower = ld32(self + PathPatroller::kFollower);
  // Argument 1 has bit 0 set, which asks the follower to free its memory as well as destroy
  // itself. A null follower is skipped.
  if (follower != 0) c.vcall(site(1), follower, GameObjectSlots::kDeleteSelf, 1u);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// ---- Deleting destructors ----

GUEST_FUNCTION(0x41D90, RotatorBase_DeletingDtor) {
  // deleting_dtor runs the given destructor and then frees the block if bit 0 of the caller's
  // argument is set; with the bit clear the memory stays allocated. The base destructor is given
  // by guest address, the ones below as functions defined above.
  deleting_dtor(c, site, guest_addr::RotatorBase_Destruct);
}
GUEST_FUNCTION(0x41E20, HitSpinner_DeletingDtor) { deleting_dtor(c, site, HitSpinner_Destruct); }
GUEST_FUNCTION(0x42270, FlipWheel_DeletingDtor) { deleting_dtor(c, site, FlipWheel_Destruct); }
GUEST_FUNCTION(0x42350, CycleSpinner_DeletingDtor) {
  deleting_dtor(c, site, CycleSpinner_Destruct);
}
GUEST_FUNCTION(0x423E0, PathPatroller_DeletingDtor) {
  deleting_dtor(c, site, PathPatroller_Destruct);
}

// ---- Class-descriptor getters ----

GUEST_FUNCTION(0x41B30, SmallObject3B_GetClassDescriptor) {
  roster_descriptor(c, guest_data::SmallObject3B_ClassDescriptor);
}
GUEST_FUNCTION(0x41C00, SmallObject150_GetClassDescriptor) {
  roster_descriptor(c, guest_data::SmallObject150_ClassDescriptor);
}
GUEST_FUNCTION(0x41CC0, SmallObject151_GetClassDescriptor) {
  roster_descriptor(c, guest_data::SmallObject151_ClassDescriptor);
}
GUEST_FUNCTION(0x41D80, RotatorBase_GetClassDescriptor) {
  roster_descriptor(c, guest_data::RotatorBase_ClassDescriptor);
}
GUEST_FUNCTION(0x41E10, HitSpinner_GetClassDescriptor) {
  roster_descriptor(c, guest_data::HitSpinner_ClassDescriptor);
}
GUEST_FUNCTION(0x42260, FlipWheel_GetClassDescriptor) {
  roster_descriptor(c, guest_data::FlipWheel_ClassDescriptor);
}
GUEST_FUNCTION(0x422A0, PushWheel_GetClassDescriptor) {
  roster_descriptor(c, guest_data::PushWheel_ClassDescriptor);
}
GUEST_FUNCTION(0x422B0, CarriedObject_GetClassDescriptor) {
  roster_descriptor(c, guest_data::CarriedObject_ClassDescriptor);
}
GUEST_FUNCTION(0x422C0, HeightPlatform_GetClassDescriptor) {
  roster_descriptor(c, guest_data::HeightPlatform_ClassDescriptor);
}
GUEST_FUNCTION(0x422D0, RisingPlatform_GetClassDescriptor) {
  roster_descriptor(c, guest_data::RisingPlatform_ClassDescriptor);
}
GUEST_FUNCTION(0x422E0, PistonBumper_GetClassDescriptor) {
  roster_descriptor(c, guest_data::PistonBumper_ClassDescriptor);
}
GUEST_FUNCTION(0x42340, CycleSpinner_GetClassDescriptor) {
  roster_descriptor(c, guest_data::CycleSpinner_ClassDescriptor);
}
GUEST_FUNCTION(0x423D0, PathPatroller_GetClassDescriptor) {
  roster_descriptor(c, guest_data::PathPatroller_ClassDescriptor);
}
GUEST_FUNCTION(0x42460, TwoStateObject_GetClassDescriptor) {
  roster_descriptor(c, guest_data::TwoStateObject_ClassDescriptor);
}
GUEST_FUNCTION(0x42BF0, ClassDescriptorGetter2fa69c) {
  roster_descriptor(c, guest_data::ClassDescriptor_2FA69C);
}
GUEST_FUNCTION(0x42CB0, ClassDescriptorGetter2fa6cc) {
  roster_descriptor(c, guest_data::ClassDescriptor_2FA6CC);
}
// The symbol says TypeDescriptor rather than ClassDescriptor, but it is answered in the same way
// as the others.
GUEST_FUNCTION(0x42A90, SmallObject133_GetClassDescriptor) {
  roster_descriptor(c, guest_data::SmallObject133_TypeDescriptor);
}

// ---- Empty methods that fill vtable slots ----

GUEST_FUNCTION(0x41D78, EmptyMethodA) { c.ret(0); }
// Like EmptyMethodA, this leaves EAX and the object as they were and removes no stack arguments,
// so it fits slots that are called without any.
GUEST_FUNCTION(0x42896, EmptyMethodB) { c.ret(0); }
