// The game-object base: its constructor with the defaults every game-object class starts from,
// and the small routines of its virtual table.
#include "title/game/object_core/game_object.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

// EAX = this.
GUEST_FUNCTION(0x30840, GameObject_Construct) {
  // The object address is kept in a local because the calls below are free to change ECX, and
  // every store after them still needs it.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegisteredObject_Construct, self);
  // Stored after the base constructor has returned, so that the table left at +0 is this class's
  // and not one set by the base.
  st32(self, guest_data::GameObject_vtable);
  // Read once so that both timers carry the same stamp. They start with nothing remaining, and
  // their last clock is the present one rather than zero.
  uint32_t clock = ld32(guest_data::GameClock);
  st32(self + GameObject::kTimerA + CountdownTimer::kRemaining, 0);
  st32(self + GameObject::kTimerA + CountdownTimer::kLastClock, clock);
  st32(self + GameObject::kTimerB + CountdownTimer::kRemaining, 0);
  st32(self + GameObject::kTimerB + CountdownTimer::kLastClock, clock);
  st8(self + GameObject::kStepMode, 0);
  st8(self + GameObject::kStepBudgetA, GameObject::kDefaultStepBudget);
  st8(self + GameObject::kInterfaceOptions, 0);
  st8(self + GameObject::kStepBudgetB, GameObject::kDefaultStepBudget);
  // The keyed array is a member built in place at +864, and the group link follows at +884, so its
  // constructor has 20 bytes to work in.
  c.icall_this(site(2), guest_addr::KeyedArray16_ctor, self + GameObject::kKeyedArray);
  uint32_t group = self + GameObject::kGroupLink;
  st32(group + GameObject::kLinkNext, 0);
  st32(group + GameObject::kLinkPrevious, 0);
  st32(group + GameObject::kLinkOwner, 0);
  // The owner word ends up as the object itself, which lets code holding only the list node get
  // back to the object. For an object at 0x1000 the node is at 0x1374 and its owner word, at
  // 0x137C, holds 0x1000.
  st32(group + GameObject::kLinkOwner, self);
  st32(self + GameObject::kWord936, 0);
  // The clock is loaded again rather than taken from the local, and copied as raw bits, so the
  // float value is kept exactly.
  st32(self + GameObject::kConstructClock, ld32(guest_data::GameClock));
  // The other three links own themselves until they are enlisted.
  for (uint32_t link : {GameObject::kSecondLink, GameObject::kThirdLink, GameObject::kFlaggedLink}) {
    // Here the owner is the node's own address, unlike the group link. For an object at 0x1000 the
    // second link is at 0x1380 and the word at 0x1388 holds 0x1380, so such an owner must not be
    // taken for an object pointer.
    st32(self + link + GameObject::kLinkNext, 0);
    st32(self + link + GameObject::kLinkPrevious, 0);
    st32(self + link + GameObject::kLinkOwner, self + link);
  }
  st32(self + GameObject::kWord936, 0);
  st32(self + GameObject::kFlags, 0);
  st32(self + GameObject::kWord556, 0);
  st16(self + GameObject::kTargetModeFlags, 0);
  st32(self + GameObject::kBoundAssetId, 0);
  st32(self + GameObject::kWord952, 0);
  st32(self + GameObject::kBehaviourState, 0);
  st32(self + GameObject::kCurrentAnimation, 0);
  st32(self + GameObject::kPreviousAnimation, 0);
  st32(self + GameObject::kTargetPointer, 0);
  // The fill counts words, not bytes: the 16-byte vector from +740 to +755 is four words, and the
  // next fill starts right behind it at +756.
  guest_fill32(self + GameObject::kTargetPoint, 0u, Vec4::kSize / 4);
  guest_fill32(self + GameObject::kWords756, 0u, 4);
  st32(self + GameObject::kQueryFlags, 0);
  st16(self + GameObject::kWord948, 0);
  st16(self + GameObject::kHitFlags, 0);
  st32(self + GameObject::kOwnedObject, 0);
  // Only the remaining time is written again; the clock stamps stored earlier stay as they are.
  st32(self + GameObject::kTimerA + CountdownTimer::kRemaining, 0);
  st32(self + GameObject::kTimerB + CountdownTimer::kRemaining, 0);
  // The defaults are bit patterns because st32 stores an integer. Passing 0.4 itself would convert
  // it to 0, whereas 0x3ECCCCCD is the float nearest to 0.4.
  st32(self + GameObject::kFloat656, GameObject::kPoint4Bits);
  st32(self + GameObject::kWord668, 0);
  st32(self + GameObject::kFloat660, GameObject::kPoint8Bits);
  st32(self + GameObject::kFloat664, GameObject::kPoint8Bits);
  st32(self + GameObject::kAssetValueA, GameObject::kPoint8Bits);
  st32(self + GameObject::kAssetValueB, GameObject::kPoint8Bits);
  st32(self + GameObject::kFloat580, GameObject::kPoint8Bits);
  st32(self + GameObject::kWord584, 0);
  st16(self + GameObject::kShrinkFlags, 0);
  st32(self + GameObject::kFloat620, 0);
  st32(self + GameObject::kShrinkLimit, GameObject::kPoint1Bits);
  st32(self + GameObject::kFloat628, GameObject::kOneBits);
  st32(self + GameObject::kScaleRate, GameObject::kPoint05Bits);
  st32(self + GameObject::kScale + Vec4::kX, GameObject::kOneBits);
  st32(self + GameObject::kScale + Vec4::kY, GameObject::kOneBits);
  st32(self + GameObject::kScale + Vec4::kZ, GameObject::kOneBits);
  // All ones marks that no model is set, so code reading either ID has to compare with 0xFFFFFFFF
  // and not with zero.
  st32(self + GameObject::kModelVariantId, GameObject::kNoModel);
  st32(self + GameObject::kModelTypeId, GameObject::kNoModel);
  st32(self + GameObject::kListenerEntry, 0);
  st32(self + GameObject::kHolder, 0);
  guest_fill32(self + GameObject::kHandle1000, 0u, 4);  // +1000, +1004, +1008, +1012
  st32(self + GameObject::kSecondAttachment, 0);
  st32(self + GameObject::kSecondAttachmentParam, 0);
  st8(self + GameObject::kSecondAttachmentOptions, 0);
  st8(self + GameObject::kByte605, 0);
  st32(self + GameObject::kStateParameter, 0);
  st32(self + GameObject::kWord860, 0);
  st32(self + GameObject::kLinkedSerialId, 0);
  st32(self + GameObject::kWord972, GameObject::kDefaultWord972);
  st32(self + GameObject::kWord976, GameObject::kDefaultWord976);
  st32(self + GameObject::kLifeWord, GameObject::kDefaultLife);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x30AC0, GameObject_GetTypeDescriptor) {
  c.g_eax = guest_data::GameObject_TypeDescriptor;
  c.ret(0);
}

// EAX = the word +4 of the most derived class's descriptor.
GUEST_FUNCTION(0x30AD0, GameObject_GetTypeDescriptorWord4) {
  // The call goes through slot 0 of the object's own table, so a derived class answers with its
  // own descriptor. EAX first holds that descriptor's address and is then replaced by the word
  // read from it.
  c.vcall(site(1), c.g_ecx, GameObject::kSlotTypeDescriptor);
  c.g_eax = ld32(c.g_eax + TypeDescriptorWords::kWord4);
  c.ret(0);
}

// The listener entry off the ListenerRegistry and freed; nothing without one.
GUEST_FUNCTION(0x30AE0, GameObject_ReleaseListenerEntry) {
  uint32_t self = c.g_ecx;
  uint32_t entry = ld32(self + GameObject::kListenerEntry);
  if (entry != 0) {
    // The entry has to leave the registry before its memory is freed, or the list would still link
    // to a freed node. Clearing the field afterwards makes a second call do nothing.
    c.icall_this(site(1), guest_addr::List_Remove, guest_data::ListenerRegistry, entry);
    c.icall_cdecl(site(2), guest_addr::MemFree, entry);
    st32(self + GameObject::kListenerEntry, 0);
  }
  c.ret(0);
}

// Two ignored arguments; EAX = 2.
GUEST_FUNCTION(0x30B20, GameObject_ReturnTwo) {
  c.g_eax = 2;
  // The routine removes its two 4-byte arguments itself, so callers must push both even though
  // neither is read.
  c.ret(8);
}

GUEST_FUNCTION(0x30B30, GameObject_DeletingDestructor) {
  // The shared helper receives this class's destructor and this routine's call-site markers, so
  // the deletion sequence itself is not repeated here.
  deleting_dtor(c, site, guest_addr::GameObject_Destruct);
}
