// Factories, creation wrappers, constructors, destructors and the one-line constant methods of the
// object classes of this range. (The exception frames the title's compiler keeps around these
// constructions are left out: no document gives their handlers' addresses.)
#include "title/game/angle_maths/class_construction.h"
#include "title/game/angle_maths/spinning.h"
#include "title/game/angle_maths/stage_switch.h"
#include "title/game/angle_maths/stepped_value.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_float_objects.h"

namespace {

// Answers a getter with a value that is already worked out: the result goes into EAX and c.ret(0)
// takes no stack arguments off. The getters at the end choose what it means, passing either a
// guest address as it stands or the word loaded from one.
void construction_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

// MemAlloc(size, 0); the construction runs on a block that was given; EAX = the block or 0.
template <class Construct>
void construction_factory(GuestContext& c, GuestSite site, uint32_t size, Construct construct) {
  // The allocation takes site(1), so the construct callbacks number their own calls from site(2).
  // A new call added before the callback would have to keep those numbers apart.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // The block is copied out of EAX at once, because the constructors called next leave their own
  // results in that register.
  uint32_t block = c.g_eax;
  // When the allocator answers 0 the callback is skipped, so no constructor or field store runs
  // against address 0, and the caller receives that 0.
  if (block != 0) construct(block);
  // EAX is set again from the saved copy, so the callbacks need not care what their last call left
  // there.
  c.g_eax = block;
  c.ret(0);
}

// The keyed constructor: SmallObject base, the class's vtable, then the four keys.
void construction_keyed_small_object(GuestContext& c, GuestSite site, uint32_t vtable) {
  // The object pointer and the four arguments are read before the base constructor runs, since ecx
  // need not survive a call. The helper does not return to the guest caller itself: the function
  // using it must finish with c.ret(16), which removes the four 4-byte arguments.
  uint32_t self = c.g_ecx;
  uint32_t a1 = c.arg(0), a2 = c.arg(1), a3 = c.arg(2), a4 = c.arg(3);
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  // The vtable goes in after the base constructor, so the class's own table is the one left in
  // word 0 whatever the base stored there. Reversing the two steps could leave the object with the
  // base's methods.
  st32(self, vtable);
  // The arguments do not land under matching names: the first goes to kKey1, the second and third
  // to the two plain words, and the fourth to kKey2.
  st32(self + KeyedSmallObject::kKey1, a1);
  st32(self + KeyedSmallObject::kWord140, a2);
  st32(self + KeyedSmallObject::kWord144, a3);
  st32(self + KeyedSmallObject::kKey2, a4);
  // EAX = the object is the constructor's answer, and callers that add fields afterwards also take
  // their object pointer from it.
  c.g_eax = self;
}

// The list's address is passed as the this pointer, with a single 0 on the stack. The caller
// supplies the site value, so each destructor keeps its own numbering.
void construction_stop_sounds(GuestContext& c, uint32_t ret, uint32_t list) {
  c.icall_this(ret, guest_addr::SoundList_Stop, list, 0u);
}

}  // namespace

// --- keyed small objects -------------------------------------------------------------------------

GUEST_FUNCTION(0x36670, SmallObject61B0_ConstructKeyed) {
  // This class adds nothing to the shared keyed construction but its vtable. The return is made
  // here and not in the helper, so that classes with more fields can store them first.
  construction_keyed_small_object(c, site, guest_data::SmallObject61B0_vtable);
  c.ret(16);
}

// As well as the four keys, this class gets a fixed flag id. It is stored through EAX, which still
// holds the object from the helper, so nothing that changes EAX may come between the two lines.
GUEST_FUNCTION(0x36FF0, SmallObject6B58_ConstructKeyed) {
  construction_keyed_small_object(c, site, guest_data::SmallObject6B58_vtable);
  st32(c.g_eax + KeyedFlagObject::kFlagId, KeyedFlagObject::kFlagId6B58);
  c.ret(16);
}

GUEST_FUNCTION(0x37150, SmallObject6E20_ConstructKeyed) {
  construction_keyed_small_object(c, site, guest_data::SmallObject6E20_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x37210, SmallObject6EF8_ConstructKeyed) {
  construction_keyed_small_object(c, site, guest_data::SmallObject6EF8_vtable);
  c.ret(16);
}

// The keyed way to build this object also clears the sound list and the mode.
// StageSwitchObject_Create clears the list but does not write the mode or the keys, so the two
// routes do not leave the same state.
GUEST_FUNCTION(0x39440, StageSwitchObject_ConstructKeyed) {
  construction_keyed_small_object(c, site, guest_data::StageSwitchObject_vtable);
  uint32_t self = c.g_eax;
  // Both words of the list start at 0 because StageSwitchObject_Destruct hands this list to
  // SoundList_Stop even if no sound was ever started.
  st32(self + StageSwitchObject::kSoundList + WordPair::kFirst, 0);
  st32(self + StageSwitchObject::kSoundList + WordPair::kSecond, 0);
  st32(self + StageSwitchFields::kMode, 0);
  c.ret(16);
}

GUEST_FUNCTION(0x39920, SmallObject8200_ConstructKeyed) {
  construction_keyed_small_object(c, site, guest_data::SmallObject8200_vtable);
  c.ret(16);
}

// --- constructors --------------------------------------------------------------------------------

GUEST_FUNCTION(0x366B0, SteppedValueObject_Construct) {
  // The object pointer is kept in a local because it is needed for every store after the base
  // constructor, when ecx may have changed.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::SteppedValueObject_vtable);
  // The starting value is stored as a raw bit pattern, so no float conversion can alter it.
  st32(self + SteppedValueFields::kValue, SteppedValueObject::kValueBits);
  stf32(self + SteppedValueFields::kTarget, 2.0f);
  // An integer 0 has the same bits as 0.0f, so the upward rate starts at nothing while the
  // downward rate starts at 0.005.
  st32(self + SteppedValueFields::kRateUp, 0);
  stf32(self + SteppedValueFields::kRateDown, 0.005f);
  // One 32-bit store clears two narrower fields that share these four bytes. Narrowing it to the
  // row count's own width would leave the step counter unset.
  st32(self + SteppedValueFields::kRowCount, 0);  // and the step counter
  st32(self + SteppedValueObject::kWord1040, 0);
  st32(self + SteppedValueObject::kWord1044, 0);
  st32(self + SteppedValueObject::kWord1056, 0);
  c.g_eax = self;
  c.ret(0);
}

// Builds the state shared by all three spinning classes. The B and C factories call this too and
// then replace the vtable, so a change to a default here reaches them as well.
GUEST_FUNCTION(0x37040, SpinningObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TimedObject_Construct, self);
  st32(self, guest_data::SpinningObject_vtable);
  // The list must hold defined words from the start, since SpinningObject_Destruct passes it to
  // SoundList_Stop without testing whether it was used.
  st32(self + SpinningObject::kSoundList + WordPair::kFirst, 0);
  st32(self + SpinningObject::kSoundList + WordPair::kSecond, 0);
  st32(self + SpinningObject::kWord1204, 0);
  // The game clock is read at construction, so the start time is that of this object's creation
  // and not of its first update.
  st32(self + SpinningObject::kStartClock, ld32(guest_data::GameClock));
  // The moving flag is a single byte; a 32-bit store here would also overwrite the three bytes
  // after it.
  st8(self + SpinningFields::kMoving, 0);
  // The return speed starts at half the forward speed, 0.5 against 1.0.
  stf32(self + SpinningFields::kReturnSpeed, 0.5f);
  stf32(self + SpinningFields::kForwardSpeed, 1.0f);
  c.g_eax = self;
  c.ret(0);
}

// Builds the game-object base, then the timer, then the node set that lies inside the object. The
// vtable is in place before the node set's constructor is called.
GUEST_FUNCTION(0x39560, GuidedFlightObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::GuidedFlightObject_vtable);
  // The timer starts with nothing remaining and with the present game clock as its last reading,
  // so that reading is not left undefined.
  st32(self + GuidedFlightObject::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + GuidedFlightObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  // The this pointer is the address of the embedded set, not of the object. EAX is set to the
  // object afterwards because this call may change it.
  c.icall_this(site(2), guest_addr::LinkedNodeSet_Construct, self + GuidedFlightObject::kNodeSet);
  c.g_eax = self;
  c.ret(0);
}

// --- factories and creation wrappers -------------------------------------------------------------

namespace {

// Runs a base constructor on the block and then stores the class's vtable over whatever the base
// left in word 0. It writes no other field, so a factory with more state adds its stores after
// this call.
void construction_base_then_vtable(GuestContext& c, uint32_t ret, uint32_t base, uint32_t block, uint32_t vtable) {
  c.icall_this(ret, base, block);
  st32(block, vtable);
}

}  // namespace

// Makes the object without keys: unlike SmallObject61B0_ConstructKeyed, it takes no arguments and
// leaves the four key fields unwritten by this code.
GUEST_FUNCTION(0x36730, SmallObject61B0_Create) {
  construction_factory(c, site, KeyedFlagObject::kSize, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::SmallObject_ctor, b, guest_data::SmallObject61B0_vtable);
  });
}

// The constructor lives in this same program part, so it is called directly by name, where the
// base constructors are called through their guest addresses.
GUEST_FUNCTION(0x367B0, SteppedValueObject_Create) {
  construction_factory(c, site, SteppedValueObject::kSize,
          [&](uint32_t b) { c.call_this(site(2), SteppedValueObject_Construct, b); });
}
// The wrapper has no return of its own. The factory's c.ret(0) serves for both and its EAX passes
// through unchanged; a second c.ret here would return twice.
GUEST_FUNCTION(0x36810, SteppedValueObject_CreateWrapper) { SteppedValueObject_Create(); }

GUEST_FUNCTION(0x36820, TimedObject6470_Create) {
  construction_factory(c, site, TimedObject6470::kSize, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::TimedObject_Construct, b, guest_data::TimedObject6470_vtable);
    // These defaults are stored inside the callback, so they are skipped along with the
    // constructor when the allocation fails.
    st32(b + TimedObject6470::kWord1176, 0);
    stf32(b + TimedObject6470::kFloat1180, 1.0f);
    stf32(b + TimedObject6470::kFloat1184, 0.1f);
    stf32(b + TimedObject6470::kFloat1188, 0.1f);
  });
}
GUEST_FUNCTION(0x368B0, TimedObject6470_CreateWrapper) { TimedObject6470_Create(); }

GUEST_FUNCTION(0x368C0, TimerObject6660_Create) {
  construction_factory(c, site, TimerObject6660::kSize, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::GameObject_Construct, b, guest_data::TimerObject6660_vtable);
    // The life timer begins the same way as the guided-flight object's: zero remaining, with the
    // clock read at creation.
    st32(b + TimerObject6660::kLifeTimer + CountdownTimer::kRemaining, 0);
    st32(b + TimerObject6660::kLifeTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    stf32(b + TimerObject6660::kFloat1020, 10.0f);
    stf32(b + TimerObject6660::kFloat1024, 1.0f);
  });
}
GUEST_FUNCTION(0x36960, TimerObject6660_CreateWrapper) { TimerObject6660_Create(); }

GUEST_FUNCTION(0x36970, TimedObject6848_Create) {
  construction_factory(c, site, ObjectClassSizes::kTimedObject6848, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::TimedObject_Construct, b, guest_data::TimedObject6848_vtable);
  });
}
GUEST_FUNCTION(0x369E0, TimedObject6848_CreateWrapper) { TimedObject6848_Create(); }

// The flag id is not written on this route, although SmallObject6B58_ConstructKeyed writes it.
// Object_SetFlagId292To97 stores the same constant into an existing object.
GUEST_FUNCTION(0x370D0, SmallObject6B58_Create) {
  construction_factory(c, site, KeyedFlagObject::kSize, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::SmallObject_ctor, b, guest_data::SmallObject6B58_vtable);
  });
}

GUEST_FUNCTION(0x37190, SmallObject6E20_Create) {
  construction_factory(c, site, KeyedFlagObject::kSize, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::SmallObject_ctor, b, guest_data::SmallObject6E20_vtable);
  });
}

GUEST_FUNCTION(0x37250, SmallObject6EF8_Create) {
  construction_factory(c, site, KeyedFlagObject::kSize, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::SmallObject_ctor, b, guest_data::SmallObject6EF8_vtable);
  });
}

GUEST_FUNCTION(0x372C0, SpinningObject_Create) {
  construction_factory(c, site, SpinningObject::kSize,
          [&](uint32_t b) { c.call_this(site(2), SpinningObject_Construct, b); });
}
GUEST_FUNCTION(0x37320, SpinningObject_CreateWrapper) { SpinningObject_Create(); }

// B has the size and fields of the plain spinning object and differs from it by its vtable alone.
GUEST_FUNCTION(0x37480, SpinningObjectB_Create) {
  construction_factory(c, site, SpinningObject::kSize, [&](uint32_t b) {
    c.call_this(site(2), SpinningObject_Construct, b);
    // This store has to follow the constructor, which writes SpinningObject's own vtable into the
    // same word. Placed earlier it would be lost and the object would behave as the plain class.
    st32(b, guest_data::SpinningObjectB_vtable);
  });
}
GUEST_FUNCTION(0x374F0, SpinningObjectB_CreateWrapper) { SpinningObjectB_Create(); }

// Made in the same way as B, with another vtable over the same layout, so both can share one
// destructor.
GUEST_FUNCTION(0x37500, SpinningObjectC_Create) {
  construction_factory(c, site, SpinningObject::kSize, [&](uint32_t b) {
    c.call_this(site(2), SpinningObject_Construct, b);
    st32(b, guest_data::SpinningObjectC_vtable);
  });
}
GUEST_FUNCTION(0x37570, SpinningObjectC_CreateWrapper) { SpinningObjectC_Create(); }

GUEST_FUNCTION(0x37580, GameObject73B0_Create) {
  construction_factory(c, site, ObjectClassSizes::kGameObject73B0, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::GameObject_Construct, b, guest_data::GameObject73B0_vtable);
  });
}
GUEST_FUNCTION(0x375F0, GameObject73B0_CreateWrapper) { GameObject73B0_Create(); }

GUEST_FUNCTION(0x394B0, StageSwitchObject_Create) {
  construction_factory(c, site, StageSwitchObject::kSize, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::SmallObject_ctor, b, guest_data::StageSwitchObject_vtable);
    // Cleared here as well as in the keyed constructor, because objects from both routes end in
    // the same destructor.
    st32(b + StageSwitchObject::kSoundList + WordPair::kFirst, 0);
    st32(b + StageSwitchObject::kSoundList + WordPair::kSecond, 0);
  });
}

GUEST_FUNCTION(0x39670, ParamBlockObject_Create_39670) {
  construction_factory(c, site, ObjectClassSizes::kParamBlockObject, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::GameObject_Construct, b, guest_data::ParamBlockObject_vtable);
    // The parameter block is a sub-object with its own constructor, so it receives the address
    // inside the object. Here the class's vtable is already stored when that constructor runs.
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, b + ObjectClassSizes::kParamBlock);
  });
}

// The parameter block is built before the vtable is stored, the reverse of
// ParamBlockObject_Create_39670. That order is why the two base steps are written out here instead
// of using construction_base_then_vtable.
GUEST_FUNCTION(0x396F0, ExpandingRing_Create) {
  construction_factory(c, site, ObjectClassSizes::kExpandingRing, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, b + ObjectClassSizes::kParamBlock);
    st32(b, guest_data::ExpandingRing_vtable);
  });
}
GUEST_FUNCTION(0x39770, ExpandingRing_CreateWrapper) { ExpandingRing_Create(); }

GUEST_FUNCTION(0x39780, FadingObject_Create) {
  construction_factory(c, site, ObjectClassSizes::kFadingObject, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::GameObject_Construct, b, guest_data::FadingObject_vtable);
  });
}
GUEST_FUNCTION(0x397F0, FadingObject_CreateWrapper) { FadingObject_Create(); }

GUEST_FUNCTION(0x39800, GuidedFlightObject_Create) {
  construction_factory(c, site, GuidedFlightObject::kSize,
          [&](uint32_t b) { c.call_this(site(2), GuidedFlightObject_Construct, b); });
}
GUEST_FUNCTION(0x39860, GuidedFlightObject_CreateWrapper) { GuidedFlightObject_Create(); }

// Stores just the vtable on top of the base. The spin, ground height and radius are not given
// values here; the tests show BouncingPickup_SetUp filling them in, so set-up has to come before
// the first update.
GUEST_FUNCTION(0x39870, BouncingPickup_Create) {
  construction_factory(c, site, ObjectClassSizes::kBouncingPickup, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::GameObject_Construct, b, guest_data::BouncingPickup_vtable);
  });
}
GUEST_FUNCTION(0x398E0, BouncingPickup_CreateWrapper) { BouncingPickup_Create(); }

GUEST_FUNCTION(0x39960, SmallObject8200_Create) {
  construction_factory(c, site, KeyedFlagObject::kSize, [&](uint32_t b) {
    construction_base_then_vtable(c, site(2), guest_addr::SmallObject_ctor, b, guest_data::SmallObject8200_vtable);
  });
}

// --- destructors ---------------------------------------------------------------------------------

// Its sounds stopped, then the game-object base; the vtable is not reset first.
GUEST_FUNCTION(0x36AB0, SpinningObject_Destruct) {
  // The pointer is saved because the object is needed again for the base destructor, after a call
  // that may change ecx.
  uint32_t self = c.g_ecx;
  // The sounds are stopped while the object is still whole; after the base destructor the list
  // should no longer be read.
  construction_stop_sounds(c, site(1), self + SpinningObject::kSoundList);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// B and C add no fields, so they have nothing more to release. As in the creation wrappers, the
// return is made by the function called.
GUEST_FUNCTION(0x37360, SpinningObjectBC_Destruct) { SpinningObject_Destruct(); }

// The shared helper is given the plain destructor to run, so the class's own clean-up is written
// in one place.
GUEST_FUNCTION(0x370B0, SpinningObject_DeletingDtor) { deleting_dtor(c, site, SpinningObject_Destruct); }

GUEST_FUNCTION(0x37340, SpinningObjectBC_DeletingDtor) {
  deleting_dtor(c, site, SpinningObjectBC_Destruct);
}

// Same order as the spinning object, with the sounds first and the base second, but the base step
// here is the task node's destructor.
GUEST_FUNCTION(0x39340, StageSwitchObject_Destruct) {
  uint32_t self = c.g_ecx;
  construction_stop_sounds(c, site(1), self + StageSwitchObject::kSoundList);
  c.icall_this(site(2), guest_addr::TaskNode_dtor, self);
  c.ret(0);
}

GUEST_FUNCTION(0x39490, StageSwitchObject_DeletingDtor) {
  deleting_dtor(c, site, StageSwitchObject_Destruct);
}

// The sound list is stopped before the game-object base is taken down, as in the other two
// destructors here.
GUEST_FUNCTION(0x395F0, GuidedFlightObject_Destruct) {
  uint32_t self = c.g_ecx;
  construction_stop_sounds(c, site(1), self + GuidedFlightObject::kSoundList);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x395D0, GuidedFlightObject_DeletingDtor) {
  deleting_dtor(c, site, GuidedFlightObject_Destruct);
}

// --- one-line methods ----------------------------------------------------------------------------

GUEST_FUNCTION(0x36660, GetTypeDescriptor2F5EA8) { construction_answer(c, guest_data::TypeDescriptor2F5EA8); }
// The type descriptor getters answer the descriptor's address itself and read nothing from guest
// memory, so the answer is the same at every call.
GUEST_FUNCTION(0x36700, GetTypeDescriptor2F5EC8) { construction_answer(c, guest_data::TypeDescriptor2F5EC8); }
GUEST_FUNCTION(0x36710, GetTypeDescriptor2F5EE8) { construction_answer(c, guest_data::TypeDescriptor2F5EE8); }
GUEST_FUNCTION(0x36720, GetTypeDescriptor2F5EF8) { construction_answer(c, guest_data::TypeDescriptor2F5EF8); }
GUEST_FUNCTION(0x367A0, GetTypeDescriptor2F5EB8) { construction_answer(c, guest_data::TypeDescriptor2F5EB8); }
// The GetWord getters load the word at each call, so they answer what it holds at that moment.
// Dropping the ld32 would hand back an address instead.
GUEST_FUNCTION(0x369F0, GetWord348EB4) { construction_answer(c, ld32(guest_data::Word348EB4)); }
GUEST_FUNCTION(0x36A00, GetWord348EB8) { construction_answer(c, ld32(guest_data::Word348EB8)); }
// The record getters give the record's address, as the descriptor getters do; the caller reads the
// contents through it.
GUEST_FUNCTION(0x36A40, GetRecord348EBC) { construction_answer(c, guest_data::Record348EBC); }
GUEST_FUNCTION(0x36FE0, GetTypeDescriptor2F6A34) { construction_answer(c, guest_data::TypeDescriptor2F6A34); }
GUEST_FUNCTION(0x370A0, GetTypeDescriptor2F6A64) { construction_answer(c, guest_data::TypeDescriptor2F6A64); }
GUEST_FUNCTION(0x37140, GetTypeDescriptor2F6A44) { construction_answer(c, guest_data::TypeDescriptor2F6A44); }
GUEST_FUNCTION(0x37200, GetTypeDescriptor2F6A54) { construction_answer(c, guest_data::TypeDescriptor2F6A54); }
GUEST_FUNCTION(0x37330, GetTypeDescriptor2F6A74) { construction_answer(c, guest_data::TypeDescriptor2F6A74); }
GUEST_FUNCTION(0x37370, GetTypeDescriptor2F6A84) { construction_answer(c, guest_data::TypeDescriptor2F6A84); }
GUEST_FUNCTION(0x37380, GetTypeDescriptor2F6A94) { construction_answer(c, guest_data::TypeDescriptor2F6A94); }
GUEST_FUNCTION(0x393F0, GetTypeDescriptor2F7618) { construction_answer(c, guest_data::TypeDescriptor2F7618); }
GUEST_FUNCTION(0x39400, GetRecord348EE0) { construction_answer(c, guest_data::Record348EE0); }
GUEST_FUNCTION(0x39420, GetWord348ED8) { construction_answer(c, ld32(guest_data::Word348ED8)); }
GUEST_FUNCTION(0x39430, GetWord348EDC) { construction_answer(c, ld32(guest_data::Word348EDC)); }
GUEST_FUNCTION(0x39530, GetTypeDescriptor2F7638) { construction_answer(c, guest_data::TypeDescriptor2F7638); }
GUEST_FUNCTION(0x39540, GetTypeDescriptor2F7648) { construction_answer(c, guest_data::TypeDescriptor2F7648); }
GUEST_FUNCTION(0x39550, GetTypeDescriptor2F7660) { construction_answer(c, guest_data::TypeDescriptor2F7660); }
GUEST_FUNCTION(0x395C0, GetTypeDescriptor2F7670) { construction_answer(c, guest_data::TypeDescriptor2F7670); }
GUEST_FUNCTION(0x39650, GetTypeDescriptor2F7680) { construction_answer(c, guest_data::TypeDescriptor2F7680); }
GUEST_FUNCTION(0x398F0, GetWord348EF4) { construction_answer(c, ld32(guest_data::Word348EF4)); }
GUEST_FUNCTION(0x39900, GetRecord348EF8) { construction_answer(c, guest_data::Record348EF8); }
GUEST_FUNCTION(0x39910, GetTypeDescriptor2F81CC) { construction_answer(c, guest_data::TypeDescriptor2F81CC); }
GUEST_FUNCTION(0x399D0, GetWord348F08) { construction_answer(c, ld32(guest_data::Word348F08)); }
GUEST_FUNCTION(0x399E0, GetWord348F0C) { construction_answer(c, ld32(guest_data::Word348F0C)); }
GUEST_FUNCTION(0x399F0, GetRecord348F10) { construction_answer(c, guest_data::Record348F10); }

// ST0 = the title's float at 0x2F1DB0.
GUEST_FUNCTION(0x39410, GetFloat2F1DB0) {
  // A float widens to a double without loss, so the value reaches the x87 stack exactly. The
  // answer is in ST0 and EAX is left alone, so the caller has to take it off the stack.
  c.fpush(static_cast<double>(ldf32(guest_data::PanRearSectorWidth)));
  c.ret(0);
}

GUEST_FUNCTION(0x36A10, Object_SetFlagId292To97) {
  // This is the same field and constant that SmallObject6B58_ConstructKeyed writes. The object
  // comes in ecx, and EAX is not set, so callers get no answer from it.
  st32(c.g_ecx + KeyedFlagObject::kFlagId, KeyedFlagObject::kFlagId6B58);
  c.ret(0);
}

GUEST_FUNCTION(0x39A00, Object_SetFlagId292To224) {
  // Writes the same field as Object_SetFlagId292To97 with another id, so if both are run on one
  // object the later call decides.
  st32(c.g_ecx + KeyedFlagObject::kFlagId, KeyedFlagObject::kFlagId224);
  c.ret(0);
}
