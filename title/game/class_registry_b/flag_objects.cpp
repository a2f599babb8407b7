// The four small flag classes: creators, destructors, descriptor getters, the methods that flag
// the linked object, the model-variant attach methods, the camera's saved view vectors and the
// resource-child runner.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/class_registry_b/flag_objects.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

// Type argument that, for a class with own_type set, selects the type record of the object's own
// placement node instead of a table lookup.
constexpr uint32_t kOwnTypeRecord = 0x01000000u;
constexpr uint32_t kItemModeSwitch = 2;

// Shared body of the four creators. The class's stores run after the base constructor, so they
// replace whatever it wrote at the same offsets, the vtable at +0 included. Fields that a store
// list leaves out keep what the allocation and the base constructor left there.
template <class Stores>
void flag_create(GuestContext& c, GuestSite site, uint32_t size, Stores stores) {
  // The frame is linked before the allocation and unlinked on both paths, with or without a block.
  // A return that skipped the unlink would leave a dead stack frame in the guest's exception
  // chain.
  uint32_t eh = guest_eh_link(c, guest_addr::LinkFlagObject_Create_ExceptionHandler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips the constructor and the stores, and the creator answers 0 in EAX.
  if (block != 0) {
    // State 0 is entered once the block exists, so an exception in the base constructor can be
    // told from one in the allocation.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    stores(block);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

// SetObjectFlag1020ById(id), then on in ReturnTwo: EAX = 2.
void flag_linked(GuestContext& c, GuestSite site, uint32_t id) {
  c.icall_cdecl(site(1), guest_addr::SetObjectFlag1020ById, id);
  // A jump, not a call: ReturnTwo returns to this method's caller with its own return, so no c.ret
  // follows here. The cdecl argument of the call above has to be off the stack by then.
  c.ijump(guest_addr::ReturnTwo);
}

// (record type, variant): the model item at `field`, made once, attached and set to mode 0; a
// second call switches the item to mode 2.
void flag_attach_variant(GuestContext& c, GuestSite site, uint32_t field, bool own_type) {
  uint32_t self = c.g_ecx;
  uint32_t type = c.arg(0), variant = c.arg(1);
  uint32_t item = ld32(self + field);
  // With an item already in the field, type and variant are ignored: asking for another variant
  // doesn't replace the item, it only switches its mode.
  if (item != 0) {
    c.icall_this(site(1), guest_addr::ModelItem_SetMode, item, kItemModeSwitch);
    c.ret(8);
    return;
  }
  uint32_t record = 0;
  bool look = true;
  // Without own_type the same type value goes through the table like any other. With it, an object
  // that has no placement node gets no record, and the table isn't tried instead.
  if (own_type && type == kOwnTypeRecord) {
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    look = node != 0;
    if (look) {
      c.icall_this(site(2), guest_addr::ResourceNode_FindTypeRecord, node);
      record = c.g_eax;
    }
  } else {
    c.icall_cdecl(site(3), guest_addr::SortedKeyTable_Find, type);
    record = c.g_eax;
  }
  // A record whose item description word is 0 creates nothing, and the field stays 0, so a later
  // call starts the search again.
  if (look && record != 0 && ld32(record + FlagModelItem::kRecordItemDescription) != 0) {
    c.icall_cdecl(site(4), guest_addr::CreateItemForTypedRecord, record, variant);
    st32(self + field, c.g_eax);
  }
  // Read back from the field, so one test covers both the skipped creation and a creation that
  // returned 0.
  item = ld32(self + field);
  if (item != 0) {
    c.icall_this(site(5), guest_addr::SceneObject_Attach, ld32(self + RegisteredObject::kSceneObject), item);
    c.icall_this(site(6), guest_addr::ModelItem_SetMode, item, 0u);
    // Written after the attach and the mode call, so neither of them can overwrite the kind.
    st8(item + FlagModelItem::kKind, FlagModelItem::kKindAttached);
  }
  c.ret(8);
}

// Common destructor body. It puts the class's own vtable back first, so virtual calls resolve to
// this class until the base destructor changes it, then jumps to GameObject_Destruct, which takes
// the object in ECX and returns to the original caller.
void flag_destruct(GuestContext& c, uint32_t vtable) {
  uint32_t self = c.g_ecx;
  st32(self, vtable);
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_Destruct);
}

}  // namespace

GUEST_FUNCTION(0x998D0, LinkFlagObjectA_Create) {
  flag_create(c, site, LinkFlagObjectA::kSize, [](uint32_t b) {
    st8(b + LinkFlagObjectA::kShown, 0);
    st32(b + LinkFlagObjectA::kLinkedId, 0);
    st8(b + LinkFlagObjectA::kToldAway, 0);
    st32(b, guest_data::LinkFlagObjectA_vtable);
  });
}
// A second guest address for the same creator. The inner function already performs the guest
// return, so adding another here would pop the stack twice.
GUEST_FUNCTION(0x99950, LinkFlagObjectA_CreateEntry) { LinkFlagObjectA_Create(); }

GUEST_FUNCTION(0x99960, LinkFlagObjectB_Create) {
  flag_create(c, site, LinkFlagObjectB::kSize, [](uint32_t b) {
    st32(b, guest_data::LinkFlagObjectB_vtable);
    st32(b + LinkFlagObjectB::kWord1052, 0);
    // The clock is copied as a raw word, without a float conversion. Together with the zero at
    // +1052 it starts the countdown timer with nothing remaining and the current time as its last
    // clock.
    st32(b + LinkFlagObjectB::kStartTime, ld32(guest_data::GameClock));
    st8(b + LinkFlagObjectB::kFlag, 0);
  });
}
GUEST_FUNCTION(0x999F0, LinkFlagObjectB_CreateEntry) { LinkFlagObjectB_Create(); }

GUEST_FUNCTION(0x99A00, LinkFlagObjectC_Create) {
  flag_create(c, site, LinkFlagObjectC::kSize, [](uint32_t b) {
    st32(b, guest_data::LinkFlagObjectC_vtable);
    st32(b + LinkFlagObjectC::kLinkedId, 0);
    // Starts at 1 here, while class A starts its byte of the same name at 0.
    st8(b + LinkFlagObjectC::kToldAway, 1);
    st8(b + LinkFlagObjectC::kShown, 0);
  });
}
GUEST_FUNCTION(0x99A90, LinkFlagObjectC_CreateEntry) { LinkFlagObjectC_Create(); }

GUEST_FUNCTION(0x99AA0, ScreenFlagObject_Create) {
  flag_create(c, site, ScreenFlagObject::kSize, [](uint32_t b) {
    st32(b, guest_data::ScreenFlagObject_vtable);
    st8(b + ScreenFlagObject::kShown, 0);
  });
}
GUEST_FUNCTION(0x99B10, ScreenFlagObject_CreateEntry) { ScreenFlagObject_Create(); }

GUEST_FUNCTION(0x970D0, LinkFlagObjectA_Destruct) { flag_destruct(c, guest_data::LinkFlagObjectA_vtable); }
GUEST_FUNCTION(0x97120, LinkFlagObjectB_Destruct) { flag_destruct(c, guest_data::LinkFlagObjectB_vtable); }
GUEST_FUNCTION(0x97180, LinkFlagObjectC_Destruct) { flag_destruct(c, guest_data::LinkFlagObjectC_vtable); }

GUEST_FUNCTION(0x972F0, LinkFlagObjectA_DeletingDestruct) { deleting_dtor(c, site, LinkFlagObjectA_Destruct); }
GUEST_FUNCTION(0x97390, LinkFlagObjectB_DeletingDestruct) { deleting_dtor(c, site, LinkFlagObjectB_Destruct); }
GUEST_FUNCTION(0x97670, LinkFlagObjectC_DeletingDestruct) { deleting_dtor(c, site, LinkFlagObjectC_Destruct); }
// The destructor is given as a guest address, not as a function as for the other three, so it is
// reached through the guest call table, where the tests put a fake.
GUEST_FUNCTION(0x98FE0, ScreenFlagObject_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::ScreenFlagObject_Destruct);
}

// The getters read nothing through ECX, so the answer doesn't depend on the object, and they work
// even with a null this.
GUEST_FUNCTION(0x972C0, LinkFlagObjectA_GetTypeDescriptor) {
  c.g_eax = guest_data::LinkFlagObjectA_TypeDescriptor;
  c.ret(0);
}
GUEST_FUNCTION(0x972D0, LinkFlagObjectB_GetTypeDescriptor) {
  c.g_eax = guest_data::LinkFlagObjectB_TypeDescriptor;
  c.ret(0);
}
GUEST_FUNCTION(0x972E0, LinkFlagObjectC_GetTypeDescriptor) {
  c.g_eax = guest_data::LinkFlagObjectC_TypeDescriptor;
  c.ret(0);
}
GUEST_FUNCTION(0x97990, ScreenFlagObject_GetTypeDescriptor) {
  c.g_eax = guest_data::ScreenFlagObject_TypeDescriptor;
  c.ret(0);
}

// The linked id lies at a different offset in each class: +1032 in A, +1084 in B and +1020 in C.
// It is read before the call, while ECX still holds the object.
GUEST_FUNCTION(0x970E0, LinkFlagObjectA_FlagLinkedObject) { flag_linked(c, site, ld32(c.g_ecx + LinkFlagObjectA::kLinkedId)); }
GUEST_FUNCTION(0x97130, LinkFlagObjectB_FlagLinkedObject) { flag_linked(c, site, ld32(c.g_ecx + LinkFlagObjectB::kLinkedId)); }
GUEST_FUNCTION(0x97190, LinkFlagObjectC_FlagLinkedObject) { flag_linked(c, site, ld32(c.g_ecx + LinkFlagObjectC::kLinkedId)); }

// (message, parameter): message 2 marks +1022.
GUEST_FUNCTION(0x97100, LinkFlagObjectA_OnMessage) {
  // Other messages leave the byte as it is, and nothing here clears it again. The parameter is
  // unused but still counts in the 8 bytes removed.
  if (c.arg(0) == 2) st8(c.g_ecx + LinkFlagObjectA::kMessage2, 1);
  c.ret(8);
}

// Class A passes false, so even type 0x01000000 is looked up in the table. Class B passes true and
// takes that type from its placement node.
GUEST_FUNCTION(0x97310, LinkFlagObjectA_AttachModelVariant) { flag_attach_variant(c, site, LinkFlagObjectA::kModel, false); }
GUEST_FUNCTION(0x975E0, LinkFlagObjectB_AttachModelVariant) { flag_attach_variant(c, site, LinkFlagObjectB::kModel, true); }

// (out A, out B): the two saved view vectors.
GUEST_FUNCTION(0x971B0, Camera_GetSavedViewVectors) {
  // Only the saved pair at +676 and +692 is read, so a change made to the current pair alone isn't
  // seen here.
  uint32_t self = c.g_ecx;
  GuestVec4{c.arg(0)}.copy_from(GuestVec4{self + CameraViewVectors::kSavedA});
  GuestVec4{c.arg(1)}.copy_from(GuestVec4{self + CameraViewVectors::kSavedB});
  c.ret(8);
}

// (A by value, B by value): both the current and the saved view vectors.
GUEST_FUNCTION(0x97210, Camera_SetViewVectors) {
  uint32_t self = c.g_ecx;
  // Each vector fills four argument words on the stack, so B starts at argument 4 and the return
  // removes 2 x 16 = 32 bytes. After the four copies the current and saved pairs are equal.
  uint32_t a = c.arg_addr(0), b = c.arg_addr(4);
  GuestVec4{self + CameraViewVectors::kSavedA}.copy_from(GuestVec4{a});
  GuestVec4{self + CameraViewVectors::kViewA}.copy_from(GuestVec4{a});
  GuestVec4{self + CameraViewVectors::kSavedB}.copy_from(GuestVec4{b});
  GuestVec4{self + CameraViewVectors::kViewB}.copy_from(GuestVec4{b});
  c.ret(32);
}

// (slot): the placement child in the slot, run through its update when there is one.
GUEST_FUNCTION(0x97150, LinkFlagObjectB_RunResourceChild) {
  uint32_t self = c.g_ecx;
  uint32_t slot = c.arg(0);
  // The first lookup only tests whether there is a child. The second, with the same slot, supplies
  // the pointer that is run, and its EAX is used at once, before another call can change it.
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceChild, self, slot);
  if (c.g_eax != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceChild, self, slot);
    c.icall_this(site(3), guest_addr::SmallClass_Update135BC0, c.g_eax);
  }
  c.ret(4);
}
