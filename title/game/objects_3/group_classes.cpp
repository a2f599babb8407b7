// The group classes' creators and small methods, keyed small object C, the type queries and
// static data accessors of the group, and the placed-object group's destructors.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"

namespace {

// Asks the allocator for size bytes with a zero second argument and hands back EAX. Zero means
// failure, and each creator here tests for it before touching the block. The helper takes site(1),
// so its callers number their own calls from site(2).
uint32_t group_alloc(GuestContext& c, GuestSite site, uint32_t size) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  return c.g_eax;
}

// Ends a guest function that has no stack arguments to pop: the value goes into EAX and ret(0)
// follows. Nothing may touch guest state after it, so a caller with more code below has to return
// at once.
void group_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

}  // namespace

// The base constructor runs before the vtable store, so the final table is this class's whatever
// the constructor wrote there. When the allocation fails both steps are skipped and the answer is
// 0.
GUEST_FUNCTION(0x56670, BareGroupObject_Create) {
  uint32_t self = group_alloc(c, site, GroupObjects::kBareSize);
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, guest_data::BareGroupObject_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

// A second guest address for the same body, so a call to 0x566E0 behaves exactly like one to
// 0x56670.
GUEST_ENTRY(0x566E0, BareGroupObject_Create_Entry566E0, BareGroupObject_Create);

GUEST_FUNCTION(0x56730, AnimatedGroupObject_Create) {
  uint32_t self = group_alloc(c, site, GroupObjects::kAnimatedSize);
  if (self != 0) {
    c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, self);
    // The timed base's table stands only while its timer is filled in; the store after the timer
    // replaces it, so the caller sees the final class's table.
    st32(self, guest_data::AnimatedTimedBase_vtable);
    // The timer starts with nothing remaining and the present clock as its last reading: at clock
    // 8.0 the pair holds 0.0 and 8.0. The clock is copied as a raw word, without float conversion.
    st32(self + GroupObjects::kTimedBaseTimer + CountdownTimer::kRemaining, 0);
    st32(self + GroupObjects::kTimedBaseTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    st32(self, guest_data::AnimatedGroupObject_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_ENTRY(0x567C0, AnimatedGroupObject_Create_Entry567C0, AnimatedGroupObject_Create);

GUEST_FUNCTION(0x567D0, ParamBlockGroupObject_Create) {
  uint32_t self = group_alloc(c, site, GroupObjects::kParamBlockSize);
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    // The parameter block is embedded in the object, so it is constructed in place and shares the
    // object's single allocation.
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, self + GroupObjects::kParamBlock);
    st32(self, guest_data::ParamBlockGroupObject_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_ENTRY(0x56850, ParamBlockGroupObject_Create_Entry56850, ParamBlockGroupObject_Create);

// A 3-second timer and follow mode, then the family's shared set-up with the same arguments.
GUEST_FUNCTION(0x56610, AnimatedGroupObject_Setup) {
  uint32_t self = c.g_ecx;
  // The constant is the bit pattern of 3.0f. At clock 8.0 the timer pair reads 3.0 and 8.0.
  st32(self + GroupObjects::kSetupTimer + CountdownTimer::kRemaining, GroupObjects::kSetupSecondsBits);
  st32(self + GroupObjects::kSetupTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + GroupObjects::kMode, 0);
  // A jump and not a call: ECX and the stack still stand as the caller left them, so the shared
  // set-up returns straight to that caller and its EAX is the answer. Everything this class adds
  // must therefore be stored before this point.
  c.ijump(guest_addr::GameObjectP_Setup);
}

GUEST_FUNCTION(0x56640, GroupObject_SpawnPuff) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, GroupObjects::kPuffType,
                ld32(self + RegisteredObject::kSceneObject), 0u);
  // The word becomes all ones whether or not the spawn produced an object. The store leaves EAX
  // alone, so the caller still receives the spawn's answer.
  st32(self + GroupObjects::kLifeWord, 0xFFFFFFFFu);
  c.ret(0);
}

GUEST_FUNCTION(0x56700, AnimatedObject_SetupWithIds) {
  uint32_t self = c.g_ecx;
  st32(self + GroupObjects::kRecordKey, GroupObjects::kRecordKeyValue);
  st32(self + GroupObjects::kItemParam, GroupObjects::kItemParamValue);
  // The word holds the bits of 20.0f. All three fields are written before the jump because control
  // does not come back here; the shared set-up's answer, -1 included, goes directly to the caller.
  st32(self + GroupObjects::kWord1196, GroupObjects::kWord1196Bits);
  c.ijump(guest_addr::ExpandingRing_SetUpShared);
}

// The result is left on the x87 stack, not in EAX, so the caller has to pop it.
GUEST_FUNCTION(0x56890, GroupObject_GetConstant) {
  c.fpush(ldf32(guest_data::Float_2F2EA8));
  c.ret(0);
}

// thiscall (message, parameter), pops 8; EAX = message.
GUEST_FUNCTION(0x568A0, GroupObject_ReceiveToggle) {
  uint32_t message = c.arg(0);
  // Only the low 16 bits are written, so the upper half of the word survives: 0xABCD0000 becomes
  // 0xABCD0001 on the on message. Messages other than the two toggles change nothing.
  if (message == GroupObjects::kToggleOn) st16(c.g_ecx + GroupObjects::kToggle, 1);
  if (message == GroupObjects::kToggleOff) st16(c.g_ecx + GroupObjects::kToggle, 0);
  c.g_eax = message;
  c.ret(8);
}

GUEST_FUNCTION(0x568D0, GroupObject_SetupVariantModel) {
  uint32_t self = c.g_ecx;
  // The test comes before any call, so without a scene object neither the attachment nor the
  // set-up slot runs. BareGroupObject_Setup differs here: it runs the slot even then.
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    group_answer(c, 0xFFFFFFFFu);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, GroupObjects::kVariantModel, 0u, 0u, 0u, 1u);
  // Runs through the object's own table, after the model is attached. The results of both calls
  // are dropped, so the answer is 2 whenever a scene object exists.
  c.vcall(site(2), self, PlacedSlots::kSetupDone, 0u, 0u);
  group_answer(c, 2);
}

GUEST_FUNCTION(0x56910, GroupObject_ClearWords1028) {
  // The count is in words, not bytes: eight words, offsets 1028 to 1056, are zeroed and the word
  // at 1060 is kept.
  guest_fill32(c.g_ecx + GroupObjects::kWords1028, 0, GroupObjects::kClearedWords);
  group_answer(c, 2);
}

// thiscall (key1, param1, param2, key2), pops 16.
GUEST_FUNCTION(0x55FC0, KeyedSmallObjectC_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t key1 = c.arg(0), param1 = c.arg(1), param2 = c.arg(2), key2 = c.arg(3);
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  // The fields do not follow argument order: param1 goes to kParamA and param2 to kParamB. A call
  // with (key, 4, 6, 0) leaves 4 at offset 140 and 6 at 144.
  st32(self + KeyedSmallObjectC::kKey, key1);
  st32(self + KeyedSmallObjectC::kParamB, param2);
  st32(self, guest_data::KeyedSmallObjectC_vtable);
  st32(self + KeyedSmallObjectC::kKey2, key2);
  st32(self + KeyedSmallObjectC::kParamA, param1);
  c.g_eax = self;
  c.ret(16);
}

// Unlike KeyedSmallObjectC_Construct, this stores no keys or parameters; those fields keep what
// the allocation and the base constructor left in them, so a user must fill them afterwards.
GUEST_FUNCTION(0x56010, KeyedSmallObjectC_Create) {
  uint32_t self = group_alloc(c, site, KeyedSmallObjectC::kSize);
  if (self != 0) {
    c.icall_this(site(2), guest_addr::SmallObject_ctor, self);
    st32(self, guest_data::KeyedSmallObjectC_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

// The record accessors answer the guest address of the record itself, while the word accessors
// load the word at each call and answer its present value.
GUEST_FUNCTION(0x55F90, GetStaticRecord349080) { group_answer(c, guest_data::StaticRecord349080); }
GUEST_FUNCTION(0x55FA0, GetStaticWord349078) { group_answer(c, ld32(guest_data::StaticWord349078)); }
GUEST_FUNCTION(0x55FB0, GetStaticWord34907c) { group_answer(c, ld32(guest_data::StaticWord34907C)); }
GUEST_FUNCTION(0x56860, GetStaticWord3490f0) { group_answer(c, ld32(guest_data::StaticWord3490F0)); }
GUEST_FUNCTION(0x56870, GetStaticWord3490f4) { group_answer(c, ld32(guest_data::StaticWord3490F4)); }
GUEST_FUNCTION(0x56880, GetStaticRecord3490f8) { group_answer(c, guest_data::StaticRecord3490F8); }

// The type queries answer the address of a fixed descriptor and never read ECX, so the result does
// not depend on the object or its state.
GUEST_FUNCTION(0x55F80, GetTypeDescriptor2ffe2c) { group_answer(c, guest_data::TypeDescriptor2FFE2C); }
GUEST_FUNCTION(0x56000, GetTypeDescriptor32bf3c) { group_answer(c, guest_data::TypeDescriptor32BF3C); }
GUEST_FUNCTION(0x56080, GetTypeDescriptor2ffe60) { group_answer(c, guest_data::TypeDescriptor2FFE60); }
GUEST_FUNCTION(0x56090, GetTypeDescriptor2ffe74) { group_answer(c, guest_data::TypeDescriptor2FFE74); }
GUEST_FUNCTION(0x560A0, GetTypeDescriptor2ffe84) { group_answer(c, guest_data::TypeDescriptor2FFE84); }
GUEST_FUNCTION(0x562D0, GetTypeDescriptor2ffe94) { group_answer(c, guest_data::TypeDescriptor2FFE94); }
GUEST_FUNCTION(0x562E0, GetTypeDescriptor2ffea4) { group_answer(c, guest_data::TypeDescriptor2FFEA4); }
GUEST_FUNCTION(0x56320, GetTypeDescriptor32bf6c) { group_answer(c, guest_data::TypeDescriptor32BF6C); }
GUEST_FUNCTION(0x56330, GetTypeDescriptor2ffed4) { group_answer(c, guest_data::TypeDescriptor2FFED4); }
GUEST_FUNCTION(0x56600, GetTypeDescriptor2ffeb4) { group_answer(c, guest_data::TypeDescriptor2FFEB4); }
GUEST_FUNCTION(0x566F0, GetTypeDescriptor2ffe1c) { group_answer(c, guest_data::TypeDescriptor2FFE1C); }
GUEST_FUNCTION(0x569C0, TypeGetter30206C) { group_answer(c, guest_data::TypeDescriptor30206C); }
GUEST_FUNCTION(0x56A30, TypeGetter30208C) { group_answer(c, guest_data::TypeDescriptor30208C); }
GUEST_FUNCTION(0x56AF0, TypeGetter3020CC) { group_answer(c, guest_data::TypeDescriptor3020CC); }
GUEST_FUNCTION(0x56B00, TypeGetter3020DC) { group_answer(c, guest_data::TypeDescriptor3020DC); }

// Both destructors run their bodies inside the title's exception frame, which changes no result.
GUEST_FUNCTION(0x56950, TimerVariantObject_Destruct) {
  uint32_t self = c.g_ecx;
  // The value kept in eh is needed to restore the previous frame, so each path through the body
  // must reach guest_eh_unlink before it returns.
  uint32_t eh = guest_eh_link(c, guest_addr::PlacedGroupDestructors_Unwind);
  // Puts this class's table back first, so virtual calls made during the teardown resolve at this
  // level and not in a derived class already destroyed.
  st32(self, guest_data::TimerVariantObject_vtable);
  uint32_t owned = ld32(self + PlacedGroupDestruct::kOwned);
  if (owned != 0) {
    // The owned object is destroyed through its own table, with 1 as the delete flag. The pointer
    // is cleared afterwards, so the base destructor cannot meet a stale one.
    c.vcall(site(1), owned, PlacedGroupDestruct::kSlotDelete, 1u);
    st32(self + PlacedGroupDestruct::kOwned, 0);
  }
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

// Wraps the destructor above, so the teardown steps live in one place for both the plain and the
// deleting form.
GUEST_FUNCTION(0x56B40, TimerVariantObject_Delete) { deleting_dtor(c, site, TimerVariantObject_Destruct); }

GUEST_FUNCTION(0x569D0, ParamBlockObject_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PlacedGroupDestructors_Unwind);
  st32(self, guest_data::ParamBlockObject3024E8_vtable);
  // The node is embedded in the object, so it has to leave its list before the object goes;
  // otherwise its neighbours would keep pointing into dead memory.
  c.icall_this(site(1), guest_addr::ListNode_Unlink, self + PlacedGroupDestruct::kChainNode);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x56B60, ParamBlockObject_Delete) { deleting_dtor(c, site, ParamBlockObject_Destruct); }
