// The handle objects (a TimedObject owning a path follower) and the two shuttles over them:
// constructor, creators, destructors, descriptor getters and the end-point message handlers.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_6.h"

namespace HandleTimedObjectSizes {
// Each size covers the fields its class adds: the plain handle ends after the follower pointer,
// the shuttle adds its point bytes, and the sound shuttle adds a list and its own state word.
inline constexpr uint32_t kHandle = 1180;
inline constexpr uint32_t kShuttle = 1188;
inline constexpr uint32_t kSoundShuttle = 1200;
}  // namespace HandleTimedObjectSizes

// The end-point message: a PairArray whose pairs' second words are F, control, A and B.
namespace EndPointMessage {
inline constexpr uint32_t kData = 24;          // the PairArray's data pointer
inline constexpr uint32_t kPairSize = 8;
inline constexpr uint32_t kSecond = 4;
// The two direction bits are tested in the first value of the message, F, while kCheckFollower is
// tested in the second, control.
inline constexpr uint32_t kFlagFromA = 0x1;
inline constexpr uint32_t kFlagFromB = 0x2;
inline constexpr uint32_t kCheckFollower = 0x100;
inline constexpr uint32_t kEndPointKey = 0x48000000u;
inline constexpr uint32_t kInitialCapacity = 10;
inline constexpr uint32_t kAllMessages = 0xFFFFFFFFu;
}  // namespace EndPointMessage

namespace {

constexpr uint32_t kSlotDeleteFollower = 0;

// Creators: no exception frame here, as no document gives the handler of these creators.
template <class Fields>
void handle_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable, Fields fields) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips the constructor and all field writes, and the creator returns 0.
  if (block != 0) {
    c.icall_this(site(2), guest_addr::TimedObject_Construct, block);
    st32(block + TimedMover::kFollower, 0);
    // Written after the base constructor, so the object ends up with the table of the class being
    // created.
    st32(block, vtable);
    // Runs last, so a class's own initial values are not overwritten by the base constructor.
    fields(block);
  }
  c.g_eax = block;
  c.ret(0);
}

// Skips the first word of the pair: pair 2 is read at data + 8 x 2 + 4 = data + 20. The message
// must hold the pair asked for.
uint32_t endpoint_word(uint32_t param, uint32_t pair) {
  return ld32(ld32(param + EndPointMessage::kData) + EndPointMessage::kPairSize * pair + EndPointMessage::kSecond);
}

// The end points passed on to the object's attachments in a new pair record; through_object =
// the forwarder that makes the same notification for the object.
void endpoint_pass_on(GuestContext& c, GuestSite site, uint32_t self, uint32_t a, uint32_t b, bool through_object) {
  c.icall_std(site(1), guest_addr::SmallRecord28_Create, EndPointMessage::kInitialCapacity);
  uint32_t record = c.g_eax;
  // With no record there is nothing to send, and the end points are dropped without an error.
  if (record == 0) return;
  c.icall_this(site(2), guest_addr::PairArray_AppendB, record, a, EndPointMessage::kEndPointKey);
  c.icall_this(site(3), guest_addr::PairArray_AppendB, record, b, EndPointMessage::kEndPointKey);
  // Both branches dispose of the record as soon as the notification returns, so it lives only for
  // that call. The registry branch takes two steps, destructor and then free, where the other
  // makes a single delete call.
  if (through_object) {
    c.icall_this(site(4), guest_addr::Object_NotifyAttachmentsWithRecord, self, record);
    c.icall_std(site(5), guest_addr::SmallRecord28_Delete, record);
  } else {
    c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyAllAttachments, guest_data::ListenerRegistry, self, record,
                 EndPointMessage::kAllMessages);
    c.icall_this(site(5), guest_addr::SmallRecord28_dtor, record);
    c.icall_cdecl(site(6), guest_addr::MemFree, record);
  }
}

// (message, parameter): the travel state set from the end points, or the end points passed on.
void endpoint_message(GuestContext& c, GuestSite site, uint32_t state_at, bool pass_when_busy) {
  // Shared by both shuttles. state_at selects the state word to drive, and pass_when_busy decides
  // both whether a moving shuttle refuses new orders and which route a forwarded message takes.
  // Each exit pops the two stack arguments, hence ret(8).
  uint32_t self = c.g_ecx;
  uint32_t param = c.arg(1);
  if (param == 0) {
    c.ret(8);
    return;
  }
  uint32_t f = endpoint_word(param, 0), control = endpoint_word(param, 1);
  uint32_t a = endpoint_word(param, 2), b = endpoint_word(param, 3);
  // Tested before anything is written, so a busy shuttle keeps its state and target while the
  // message moves on to its attachments.
  if (pass_when_busy && ld32(self + state_at) != 0) {
    endpoint_pass_on(c, site, self, a, b, false);
    c.ret(8);
    return;
  }
  // Without the follower check only the A bit matters: F = 1 gives state 1, while 2 or 0 gives
  // state 3. The target point is marked unknown because the follower's position was not compared.
  if ((control & EndPointMessage::kCheckFollower) == 0) {
    st32(self + state_at, (f & EndPointMessage::kFlagFromA) ? 1u : 3u);
    st8(self + TimedMover::kTargetKnown, 0);
    c.ret(8);
    return;
  }
  // Only this path reads the follower, so one must be attached before such a message arrives.
  uint32_t index = ld32(ld32(self + TimedMover::kFollower) + PathFollower::kIndex);
  // The A test comes first and wins when both bits are set and A equals B. A shuttle standing at
  // one end gets the other end as its target.
  if ((f & EndPointMessage::kFlagFromA) && index == a) {
    // The comparison uses the whole word but the target keeps only the low byte: 0x1234 is stored
    // as 0x34.
    st8(self + TimedMover::kTargetPoint, static_cast<uint8_t>(b));
    st32(self + state_at, 1);
    st8(self + TimedMover::kTargetKnown, 1);
  } else if ((f & EndPointMessage::kFlagFromB) && index == b) {
    st8(self + TimedMover::kTargetPoint, static_cast<uint8_t>(a));
    st32(self + state_at, 3);
    st8(self + TimedMover::kTargetKnown, 1);
  } else {
    // The follower is at neither matching end, so the state and target point stay as they are and
    // the end points are offered to the attachments.
    endpoint_pass_on(c, site, self, a, b, pass_when_busy);
    st8(self + TimedMover::kTargetKnown, 1);
  }
  c.ret(8);
}

}  // namespace

GUEST_FUNCTION(0x96190, HandleTimedObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TimedObject_Construct, self);
  st32(self, guest_data::HandleTimedObject_vtable);
  st32(self + TimedMover::kFollower, 0);
  c.g_eax = self;
  c.ret(0);
}

// Deletes the follower and continues in the GameObject destructor.
GUEST_FUNCTION(0x939E0, HandleTimedObject_Destruct) {
  uint32_t self = c.g_ecx;
  // Puts this class's table back first, so virtual calls made during destruction no longer reach a
  // derived class.
  st32(self, guest_data::HandleTimedObject_vtable);
  uint32_t follower = ld32(self + TimedMover::kFollower);
  if (follower != 0) {
    c.vcall(site(1), follower, kSlotDeleteFollower, 1u);
    // Cleared after the delete, so a second pass through this destructor finds no follower to
    // delete.
    st32(self + TimedMover::kFollower, 0);
  }
  c.g_ecx = self;
  // A jump, not a call: the GameObject destructor returns straight to this function's caller,
  // which is why there is no ret here. The object pointer is reloaded first because the delete
  // call may have changed the register.
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x96500, HandleTimedObject_Create) {
  handle_create(c, site, HandleTimedObjectSizes::kHandle, guest_data::HandleTimedObject_vtable, [](uint32_t) {});
}

GUEST_FUNCTION(0x964E0, HandleTimedObject_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::HandleTimedObject_DestructStub);
}

GUEST_FUNCTION(0x964D0, GetTypeDescriptor313820) {
  c.g_eax = guest_data::ClassDescriptor_313820;
  c.ret(0);
}

GUEST_FUNCTION(0x96580, PathShuttleObject_Create) {
  handle_create(c, site, HandleTimedObjectSizes::kShuttle, guest_data::PathShuttleObject_vtable,
                [](uint32_t b) { st8(b + TimedMover::kStartPoint, 0); });
}

GUEST_FUNCTION(0x96600, PathShuttleObject_CreateEntry) { PathShuttleObject_Create(); }

// Uses the general state word and refuses orders while it is nonzero.
GUEST_FUNCTION(0x96270, PathShuttleObject_OnEndPointMessage) { endpoint_message(c, site, TimedMover::kState, true); }

GUEST_FUNCTION(0x96610, GetTypeDescriptor313830) {
  c.g_eax = guest_data::ClassDescriptor_313830;
  c.ret(0);
}

// The sound list is stopped before the base destructor runs, while the object that contains it is
// still intact.
GUEST_FUNCTION(0x96640, PathShuttleSoundObject_Destruct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + TimedMover::kSoundList, 0u);
  c.call_this(site(2), HandleTimedObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x96620, PathShuttleSoundObject_DeletingDestruct) { deleting_dtor(c, site, PathShuttleSoundObject_Destruct); }

// Starts with an empty sound list by clearing both its first and last pointers.
GUEST_FUNCTION(0x966A0, PathShuttleSoundObject_Create) {
  handle_create(c, site, HandleTimedObjectSizes::kSoundShuttle, guest_data::PathShuttleSoundObject_vtable, [](uint32_t b) {
    st8(b + TimedMover::kStartPoint, 0);
    st32(b + TimedMover::kSoundList, 0);
    st32(b + TimedMover::kSoundListLast, 0);
  });
}

GUEST_FUNCTION(0x96730, PathShuttleSoundObject_CreateEntry) { PathShuttleSoundObject_Create(); }

// Works on a separate state word and accepts a new order even while that word is nonzero. Messages
// it cannot use go directly to the listener registry.
GUEST_FUNCTION(0x963D0, PathShuttleSoundObject_OnEndPointMessage) {
  endpoint_message(c, site, TimedMover::kSoundState, false);
}
