// The flyer group's path flyer: construction, creators and destructors, the group's type
// descriptors and its small methods (activity and query answers, the saved done flag, the
// contact passed to the controlled character).
#include "title/game/gameplay_helpers/flyer_group.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// MemAlloc(1220, 0) and the flyer's constructor inside the creators' exception frame; EAX = the
// object or 0.
uint32_t flyer_create(GuestContext& c, GuestSite site) {
  // The frame is linked before the allocation and unlinked on both paths, so the exception chain
  // is back as it was when the creator returns. State 0 is entered once there is memory to give
  // back, covering the constructor call.
  uint32_t eh = guest_eh_link(c, guest_addr::PathFlyer_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PathFlyer::kSize, 0u);
  uint32_t object = 0;
  if (c.g_eax != 0) {
    guest_eh_set_state(eh, 0);
    object = c.g_eax;
    c.call_this(site(2), PathFlyer_Construct, object);
  }
  guest_eh_unlink(c, eh);
  return object;
}

}  // namespace

// The base constructor runs first and the flyer's vtable is stored after it, replacing whatever
// the base left in word 0. The path record, drop targets and rider must start at 0 because the
// destructor takes a nonzero value there as a live object.
GUEST_FUNCTION(0x15C170, PathFlyer_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::PathFlyer_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + PathFlyer::kParamBlock);
  st32(self + PathFlyer::kPathRecord, 0);
  st32(self + PathFlyer::kDropTargets, 0);
  st32(self + PathFlyer::kRider, 0);
  stf32(self + PathFlyer::kSpeed, PathFlyer::kInitialSpeed);
  stf32(self + PathFlyer::kBaseSpeed, PathFlyer::kInitialSpeed);
  stf32(self + PathFlyer::kSpeedFactor, 1.0f);
  // Stored as the bits of the largest finite float, so until a real limit is set the squared wake
  // distance is practically unlimited.
  st32(self + PathFlyer::kWakeDistanceSq, PathFlyer::kFarAway);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x15C5F0, PathFlyer_Create) {
  c.g_eax = flyer_create(c, site);
  c.ret(0);
}

// Forwards without a c.ret of its own: PathFlyer_Create already returns to the guest caller, and a
// second return would unbalance the stack.
GUEST_FUNCTION(0x15C650, PathFlyer_CreateEntry) { PathFlyer_Create(); }

GUEST_FUNCTION(0x15C950, PathFlyerB_Create) {
  uint32_t object = flyer_create(c, site);
  // A B flyer is a plain path flyer with another vtable, swapped in after construction. The test
  // keeps a failed allocation from writing to address 0.
  if (object != 0) st32(object, guest_data::PathFlyerB_vtable);
  c.g_eax = object;
  c.ret(0);
}

GUEST_FUNCTION(0x15C9C0, PathFlyerB_CreateEntry) { PathFlyerB_Create(); }

GUEST_FUNCTION(0x15AB90, PathFlyer_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PathFlyer_Destruct_Unwind);
  guest_eh_set_state(eh, 0);
  // The object may arrive with the B vtable; from here on virtual calls on it resolve to the path
  // flyer's own methods.
  st32(self, guest_data::PathFlyer_vtable);
  uint32_t n = 0;
  for (uint32_t field : {PathFlyer::kPathRecord, PathFlyer::kDropTargets}) {
    uint32_t owned = ld32(self + field);
    // Counted before the null test, so the call site number belongs to the field: the drop targets
    // use site 2 even when there is no path record.
    ++n;
    if (owned != 0) {
      // Slot 0 with argument 1 is the deleting destructor, told to free the memory as well.
      // Clearing the field afterwards makes a second pass skip it.
      c.vcall(site(n), owned, 0, 1u);
      st32(self + field, 0);
    }
  }
  uint32_t rider = ld32(self + PathFlyer::kRider);
  if (rider != 0) {
    // The rider is not owned, so it is told to go by its state instead of being deleted. This has
    // to happen before the base destructor runs, while the flyer's fields are still valid.
    st32(rider + PathFlyer::kState, PathFlyer::kStateDefeated);  // the rider removes itself
    st32(self + PathFlyer::kRider, 0);
  }
  c.icall_this(site(3), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x15B860, PathFlyer_DeletingDestructor) { deleting_dtor(c, site, PathFlyer_Destruct); }

GUEST_FUNCTION(0x15C5B0, PathFlyerB_Destruct) { PathFlyer_Destruct(); }

GUEST_FUNCTION(0x15C590, PathFlyerB_DeletingDestructor) { deleting_dtor(c, site, PathFlyerB_Destruct); }

GUEST_FUNCTION(0x15AC20, FlyerGroup_GetTypeDescriptor1) {
  c.g_eax = guest_data::FlyerGroup_TypeDescriptor1;
  c.ret(0);
}

GUEST_FUNCTION(0x15C580, FlyerGroup_GetTypeDescriptor2) {
  c.g_eax = guest_data::FlyerGroup_TypeDescriptor2;
  c.ret(0);
}

GUEST_FUNCTION(0x15C5C0, FlyerGroup_GetTypeDescriptor3) {
  c.g_eax = guest_data::FlyerGroup_TypeDescriptor3;
  c.ret(0);
}

GUEST_FUNCTION(0x15C5D0, FlyerGroup_GetTypeDescriptor4) {
  c.g_eax = guest_data::FlyerGroup_TypeDescriptor4;
  c.ret(0);
}

GUEST_FUNCTION(0x15C5E0, FlyerGroup_GetTypeDescriptor5) {
  c.g_eax = guest_data::FlyerGroup_TypeDescriptor5;
  c.ret(0);
}

GUEST_FUNCTION(0x15AC30, ReturnTwo) {
  c.g_eax = 2;
  c.ret(0);
}

// The comparison is unsigned: states 0 and 1 are active, while 2, 3 and 0xFFFFFFFF are not. The
// one stack argument is popped but not read.
GUEST_FUNCTION(0x15AC40, PathFlyer_IsActive) {
  c.set_al(ld32(c.g_ecx + PathFlyer::kState) < PathFlyer::kStateDefeated ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x15AC50, PathFlyer_MatchesQuery) {
  uint32_t self = c.g_ecx;
  uint32_t mask = c.arg(0);
  // One shared bit is enough, unless the query carries bit 20, which refuses it outright. With an
  // object mask of 0x11, query 0x10 goes on to the state test, while 0x20 and 0x100010 answer 0.
  if ((ld32(self + PathFlyer::kQueryMask) & mask) == 0 || (mask & PathFlyer::kQueryRefused) != 0) {
    c.set_al(0);
  } else {
    c.set_al(ld32(self + PathFlyer::kState) < PathFlyer::kStateDefeated ? 1 : 0);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x15AEB0, PathFlyer_SerializeDoneFlag) {
  uint32_t self = c.g_ecx;
  // Without a model set nothing goes through the stream, not even a placeholder bit. With one, the
  // mask selects bit 17 of the flag word.
  if (ld32(self + PathFlyer::kModelSet) != 0) {
    c.icall_cdecl(site(1), guest_addr::GetBitStream);
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, PathFlyer::kDoneFlag, self + PathFlyer::kBehaviour);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x15B5F0, SetupRequireSceneObject) {
  c.g_eax = ld32(c.g_ecx + PathFlyer::kSceneObject) != 0 ? 2u : 0xFFFFFFFFu;
  c.ret(0);
}

// Without a controlled character there is nobody to tell: the call is skipped.
GUEST_FUNCTION(0x15BC30, Object_NotifyActiveCharacterContact) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t character_scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (character != 0 && character_scene != 0) {
    GuestLocal r(c, FlyerContact::kRecordSize, 4);
    uint32_t scene = ld32(self + PathFlyer::kSceneObject);
    for (uint32_t i = 0; i < 4; ++i) {
      // Subtracted in double, then passed through fprec to follow the guest's FPU precision before
      // the store rounds to float. The fourth word is subtracted too.
      stf32(r + FlyerContact::kDelta + 4 * i,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(character_scene + SceneNode::kPosition + 4 * i)) -
                                       ldf32(scene + SceneNode::kPosition + 4 * i))));
    }
    c.vcall(site(1), self, FlyerContact::kSlotValue, 0u);
    // The slot's answer must be saved before the next call, which overwrites EAX.
    uint32_t v = c.g_eax;
    c.vcall(site(2), character, FlyerContact::kCharacterHitSlot, FlyerContact::kHitKind, 0u, FlyerContact::kHitMode,
            r.addr(), v);
  }
  c.g_eax = 2;
  c.ret(4);
}
