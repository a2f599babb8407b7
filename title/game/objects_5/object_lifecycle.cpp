// Constructors, creators, destructors, type getters and class-table stubs of the linked timer,
// path offset and sound-list classes.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/lists/lists.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

// The number in the name is the byte offset where the word ends up, here +1100, which the
// constructor reaches through kModelVariantId.
constexpr uint32_t kLifePathWord1100 = 0x020000E9;
constexpr uint32_t kLifePathWord1104 = 0x01000094;
constexpr uint32_t kLifePathVariant = 0x03000056;

// The linked timer's own fields after the base: the timer and an unlinked node owned by it.
void lifecycle_linked_timer(GuestContext& c, uint32_t ret, uint32_t self) {
  // The base runs first, so whatever it leaves at offset 0 is replaced by the derived table.
  c.icall_this(ret, guest_addr::GameObject_Construct, self);
  st32(self, guest_data::LinkedTimerObject_vtable);
  stf32(self + LinkedTimerObject::kTimer + CountdownTimer::kRemaining, 0.0f);
  // The clock is copied as raw bits, so the start time equals the game clock exactly and no time
  // before construction counts.
  st32(self + LinkedTimerObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  uint32_t node = self + LinkedTimerObject::kTrackerNode;
  st32(node + ListNode::kPrevious, 0);
  st32(node + ListNode::kNext, 0);
  // The owner first names the node itself and then the object. The second store is the one that
  // stays, so a reader of the node gets back to the object.
  st32(node + ListNode::kOwner, node);
  st32(node + ListNode::kOwner, self);
}

// A creator under the title's construction frame: MemAlloc(size, 0), then the constructor with
// the frame's state 0; EAX = the object or 0.
template <class Construct>
void lifecycle_create(GuestContext& c, GuestSite site, uint32_t size, Construct construct) {
  uint32_t eh = guest_eh_link(c, guest_addr::ObjectsFiveCreate_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // The block is saved because the constructor and the frame calls may change EAX; it is put back
  // last as the answer.
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 marks that a block exists whose constructor has not finished. It goes back to -1
    // before the frame is unlinked, and a failed allocation never enters it.
    guest_eh_set_state(eh, 0);
    construct(block);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
}

// Shared body of the type getters. ECX is not read, so the answer does not depend on the object.
void lifecycle_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x673E0, LinkedTimerObject_Construct) {
  uint32_t self = c.g_ecx;
  lifecycle_linked_timer(c, site(1), self);
  c.g_eax = self;
  c.ret(0);
}

// Differs from LinkedTimerObject_Construct in the final table alone. The helper writes the plain
// table, so this store has to come after it.
GUEST_FUNCTION(0x67560, LinkedTimerObjectB_Construct) {
  uint32_t self = c.g_ecx;
  lifecycle_linked_timer(c, site(1), self);
  st32(self, guest_data::LinkedTimerObjectB_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x676D0, LinkedTimerObjectB_Create) {
  lifecycle_create(c, site, LinkedTimerObject::kSize,
                   [&](uint32_t b) { c.call_this(site(2), LinkedTimerObjectB_Construct, b); });
  c.ret(0);
}

// The creator performs the guest return itself; a second c.ret here would pop one word too many.
GUEST_FUNCTION(0x67730, LinkedTimerObjectB_CreateStub) { LinkedTimerObjectB_Create(); }

// The linked timer uses StretchSegment_Destruct as its plain destructor; the helper adds the
// release of the memory.
GUEST_FUNCTION(0x67440, LinkedTimerObject_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::StretchSegment_Destruct);
}

// The class tables' jump into the linked timer's destructor.
GUEST_FUNCTION(0x675C0, LinkedTimerObject_DestructStub) { c.ijump(guest_addr::StretchSegment_Destruct); }

// The base, the path follower member under the construction frame, then the three IDs.
GUEST_FUNCTION(0x67460, PathOffsetObject_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PathOffsetObject_Unwind);
  // The base is built while the state is still -1. From state 0 on, an unwind has a finished base
  // to take down if the follower's constructor fails.
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::PathOffsetObject_vtable);
  guest_eh_set_state(eh, 0);
  c.icall_this(site(2), guest_addr::PathFollower_Construct, self + PathOffsetObject::kFollower);
  st32(self + PathOffsetObject::kModelTypeId, kLifePathWord1104);
  st32(self + PathOffsetObject::kModelVariantId, kLifePathWord1100);
  st32(self + PathOffsetObject::kVariant, kLifePathVariant);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x675E0, PathOffsetObject_Create) {
  lifecycle_create(c, site, PathOffsetObject::kSize,
                   [&](uint32_t b) { c.call_this(site(2), PathOffsetObject_Construct, b); });
  c.ret(0);
}

GUEST_FUNCTION(0x67640, PathOffsetObject_CreateStub) { PathOffsetObject_Create(); }

// The path follower member reset, then the game-object base.
GUEST_FUNCTION(0x67500, PathOffsetObject_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PathOffsetObject_Unwind);
  // Teardown mirrors construction: state 0 while the follower is reset, then -1 because just the
  // base is left.
  guest_eh_set_state(eh, 0);
  c.icall_this(site(1), guest_addr::PathFollower_Reset, self + PathOffsetObject::kFollower);
  guest_eh_set_state(eh, -1);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x674E0, PathOffsetObject_DeletingDestruct) { deleting_dtor(c, site, PathOffsetObject_Destruct); }

// This class is built in place, without a constructor function of its own. The list head's two
// links are zeroed because the block may hold old data, and an empty list is two null links.
GUEST_FUNCTION(0x677D0, SoundListObject_Create) {
  lifecycle_create(c, site, SoundListObject::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    st32(b, guest_data::SoundListObject_vtable);
    st32(b + SoundListObject::kSoundList + ListNode::kPrevious, 0);
    st32(b + SoundListObject::kSoundList + ListNode::kNext, 0);
  });
  c.ret(0);
}

GUEST_FUNCTION(0x67850, SoundListObject_CreateStub) { SoundListObject_Create(); }

GUEST_FUNCTION(0x672F0, SoundListObject_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::SoundListObject_Destruct);
}

GUEST_FUNCTION(0x673D0, GetTypeDescriptor_32DF54) { lifecycle_answer(c, guest_data::TypeDescriptor_32DF54); }
GUEST_FUNCTION(0x67430, GetTypeDescriptor_32DF74) { lifecycle_answer(c, guest_data::TypeDescriptor_32DF74); }
GUEST_FUNCTION(0x674D0, GetTypeDescriptor_308C10) { lifecycle_answer(c, guest_data::TypeDescriptor_308C10); }
GUEST_FUNCTION(0x67550, GetTypeDescriptor_308C30) { lifecycle_answer(c, guest_data::TypeDescriptor_308C30); }
GUEST_FUNCTION(0x675B0, GetTypeDescriptor_308C40) { lifecycle_answer(c, guest_data::TypeDescriptor_308C40); }
GUEST_FUNCTION(0x675D0, GetTypeDescriptor_308C50) { lifecycle_answer(c, guest_data::TypeDescriptor_308C50); }
