// The two-state switch object: construction, placement, activation, state changes, messages,
// the switched hook, the state model, the listener broadcast, its timers and its saved state.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/small_classes/switch_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_small_classes.h"

namespace {

namespace S = SwitchObject;

// Scene object field that leads to the attached item; the pointer found there is 4 bytes past the
// item's start.
constexpr uint32_t kSceneAttachHead = 316;
constexpr uint32_t kItemData = 28;
constexpr uint32_t kItemSlotVariant = 6;
constexpr uint32_t kModelType = 0x01000055u;
constexpr uint32_t kSoundA = 0x1AF0002Bu;
constexpr uint32_t kSoundB = 0x1AF0002Cu;
// Set, this leaves the state and the initial state as they were when the placement is read.
constexpr uint32_t kOptionKeepState = 0x2;
constexpr uint32_t kOptionToggleAny = 0x4;
constexpr uint32_t kOptionSwitchedHook = 0x10;
constexpr uint32_t kOptionPassMessages = 0x20;
constexpr uint32_t kOptionBroadcastPair = 0x40;
constexpr uint32_t kOptionTimedReturn = 0x80;
constexpr uint32_t kOptionBit16 = 0x10000;

// The two state bits alone. The word at kState can carry higher bits, so comparisons with
// kInitialState go through this mask.
uint32_t switch_state(uint32_t self) { return ld32(self + S::kState) & 3; }

// Steps 2 to 5 of the placement reading.
void switch_read_tail(uint32_t self, uint32_t record) {
  // A model word or either variant is enough to set bit 0, which later gates the model attachment,
  // the sounds and the variant change. The byte access leaves the upper half of the u16 alone.
  if (ld32(record + S::kRecordModel) != 0) st8(self + S::kModelBits, ld8(self + S::kModelBits) | 1);
  // kNone means "not given", so the variant from the constructor stays in place.
  if (ld32(record + S::kRecordVariantA) != S::kNone) {
    st32(self + S::kVariantA, ld32(record + S::kRecordVariantA));
    st8(self + S::kModelBits, ld8(self + S::kModelBits) | 1);
  }
  if (ld32(record + S::kRecordVariantB) != S::kNone) {
    st32(self + S::kVariantB, ld32(record + S::kRecordVariantB));
    st8(self + S::kModelBits, ld8(self + S::kModelBits) | 1);
  }
  st32(self + S::kReturnDelay, ld32(record + S::kRecordDelay));
  if (ld32(record + S::kRecordFlag) != S::kNone) st32(self + S::kSwitchFlag, ld32(record + S::kRecordFlag));
  // Read from the object, not the record, so kOptions must be stored before this function runs.
  uint32_t options = ld32(self + S::kOptions);
  if ((options & kOptionKeepState) == 0) {
    // Option bit 0 picks the starting state: options 0x01 give state 1, options 0x00 give state 2.
    // Both words are set together, so the object starts in its initial state and a first toggle is
    // accepted.
    uint32_t s = (options & 1) ? 1u : 2u;
    st32(self + S::kInitialState, s);
    st32(self + S::kState, s);
  }
}

}  // namespace

// Sets the defaults that hold when there is no placement record or the record leaves a value out.
// The base constructor runs first, and the class's own table pointer is stored after it.
GUEST_FUNCTION(0xA6790, SwitchObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::SwitchObject_vtable);
  uint32_t clock = ld32(guest_data::GameClock);
  // Both timers start with nothing remaining and the current clock as their last reading.
  stf32(self + S::kReturnTimer + CountdownTimer::kRemaining, 0.0f);
  st32(self + S::kReturnTimer + CountdownTimer::kLastClock, clock);
  stf32(self + S::kPeriodTimer + CountdownTimer::kRemaining, 0.0f);
  st32(self + S::kPeriodTimer + CountdownTimer::kLastClock, clock);
  st32(self + S::kSlot37Value, 0);
  st32(self + S::kSwitchFlag, 0);
  st16(self + S::kModelBits, 0);
  st32(self + S::kState, 2);
  st32(self + S::kVariantA, 0x0200001Bu);
  st32(self + S::kVariantB, 0x0200001Cu);
  st32(self + S::kInitialState, 2);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xA6810, SwitchObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, S::kSize, 0u);
  uint32_t block = c.g_eax;
  // With no memory the constructor is skipped and EAX answers 0.
  if (block != 0) {
    c.call_this(site(2), SwitchObject_Construct, block);
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0xA6870, SwitchObject_CreateEntry) { SwitchObject_Create(); }

GUEST_FUNCTION(0xA6800, SwitchObject_GetTypeDescriptor) {
  c.g_eax = guest_data::SwitchObjectBase_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0xA65D0, SwitchObject_ReadPlacement) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record != 0) {
    uint32_t options = ld32(record + S::kRecordOptions);
    st32(self + S::kOptions, options);
    // The option bits from 8 up double as the value Activate hands to slot 37: options 0x302 give
    // 3.
    st32(self + S::kSlot37Value, options >> 8);
    st32(self + S::kReturnDelay, ld32(record + S::kRecordDelay));
    switch_read_tail(self, record);
  }
  c.ret(0);
}

// The second entry into the placement reading: EAX = the record, ECX = the object, the saved
// ESI on the stack above the return address (restored on the way out).
GUEST_FUNCTION(0xA6631, SwitchObject_ReadPlacementTail) {
  // Neither kOptions nor kSlot37Value is written on this path; the tail works with the options
  // already in the object.
  switch_read_tail(c.g_ecx, c.g_eax);
  c.g_esi = c.pop();
  c.ret(0);
}

// Brings a placed object to life: repairs the state, attaches the model, then runs the set-up
// slots. It answers the value from slot 41, or 0xFFFFFFFF when there is no scene object.
GUEST_FUNCTION(0xA63C0, SwitchObject_Activate) {
  uint32_t self = c.g_ecx;
  // Bits 4 and 5 are dropped and the low bits forced to a valid state, because Toggle's XOR would
  // only swap 0 and 3. 3 becomes 1 and 0 becomes 2, so 0x33 ends as 1.
  uint32_t state = ld32(self + S::kState) & ~0x30u;
  if ((state & 3) == 3) state &= ~2u;
  else if ((state & 3) == 0) state |= 2u;
  st32(self + S::kState, state);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The repaired state is already stored at this point, even though nothing else is set up.
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 3u);
  c.vcall(site(2), self, S::kSlotPlaced);
  // Variant A is attached whatever the state is; the slot 124 call that follows comes after the
  // attachment so it has a model to work on.
  if (ld8(self + S::kModelBits) & 1)
    c.icall_this(site(3), guest_addr::GameObject_AttachModelResource, self, ld32(self + S::kVariantA), kModelType, 0u, 0u, 1u);
  c.vcall(site(4), self, S::kSlotModel);
  c.icall_this(site(5), guest_addr::GameObject_SetFlags, self, 0u);
  c.vcall(site(6), self, S::kSlotValue);
  // Kept in the object because the slot 37 call below may change EAX; the answer is read back from
  // here.
  st32(self + S::kCached, c.g_eax);
  c.vcall(site(7), self, S::kSlotBaseSetUp, 0u, ld32(self + S::kSlot37Value));
  stf32(self + S::kPeriodTimer + CountdownTimer::kRemaining, 0.0f);
  st32(self + S::kPairValue, 0);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  // The test compares floats, but the copy moves the raw word, so the bits arrive unchanged. A
  // value equal to FloatZero leaves the integer 0 stored above.
  if (record != 0 && !(ldf32(record + S::kRecordPairValue) == ldf32(guest_data::FloatZero)))
    st32(self + S::kPairValue, ld32(record + S::kRecordPairValue));
  c.g_eax = ld32(self + S::kCached);
  c.ret(0);
}

// Refreshes the field Activate filled from slot 41, this time from slot 121, and leaves the value
// in EAX as the answer.
GUEST_FUNCTION(0xA6310, SwitchObject_CacheValue) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, S::kSlotCacheValue);
  st32(self + S::kCached, c.g_eax);
  c.ret(0);
}

// Back and forth between the states: only from the initial state unless option bit 2.
GUEST_FUNCTION(0xA6330, SwitchObject_Toggle) {
  uint32_t self = c.g_ecx;
  uint32_t state = switch_state(self);
  // A refused toggle answers the current state and does not call slot 123.
  if ((ld32(self + S::kOptions) & kOptionToggleAny) == 0 && state != ld32(self + S::kInitialState)) {
    c.g_eax = state;
    c.ret(0);
    return;
  }
  // XOR with 3 swaps 1 and 2 and keeps the higher bits.
  st32(self + S::kState, ld32(self + S::kState) ^ 3u);
  c.g_ecx = self;
  // A tail jump: slot 123 returns straight to the caller, and its EAX becomes the answer. ECX must
  // hold the object for it.
  c.ijump(ld32(ld32(self) + 4 * S::kSlotChanged));
}

// Takes the low two bits of the argument without checking them, so 0x11 sets state 1. Slot 123
// runs even if the state is the same as before.
GUEST_FUNCTION(0xA64C0, SwitchObject_SetState) {
  uint32_t self = c.g_ecx;
  st32(self + S::kState, (ld32(self + S::kState) & ~3u) | (c.arg(0) & 3u));
  c.vcall(site(1), self, S::kSlotChanged);
  c.ret(4);
}

GUEST_FUNCTION(0xA6680, SwitchObject_OnStateMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  // Bit 0x1000 is a reset and wins over the low bits of the message. It replaces the whole state
  // word, so higher bits are lost: 0x22 with initial state 1 becomes 1. The state is stored before
  // the listeners are told.
  if (message & 0x1000) {
    st32(self + S::kState, ld16(self + S::kInitialState));
    c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 0x1000u, 0u);
  } else {
    // An ordinary message replaces only the two state bits.
    st32(self + S::kState, (ld32(self + S::kState) & ~3u) | (message & 3u));
  }
  c.vcall(site(2), self, S::kSlotChanged);
  // Two arguments are popped, though the second is not read.
  c.ret(8);
}

GUEST_FUNCTION(0xA6370, SwitchObject_OnMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  // Messages with 0x200 or 0x400 are used up here and never reach slot 126, whatever
  // kOptionPassMessages says.
  if (message & 0x600) {
    // Clearing comes before setting, so a message with both bits (0x600) ends with option bit 16
    // set.
    if (message & 0x200) st32(self + S::kOptions, ld32(self + S::kOptions) & ~kOptionBit16);
    if (message & 0x400) st32(self + S::kOptions, ld32(self + S::kOptions) | kOptionBit16);
  } else if (ld32(self + S::kOptions) & kOptionPassMessages) {
    c.vcall(site(1), self, S::kSlotMessage, message, c.arg(1));
  }
  c.ret(8);
}

// Carries out the effects of a change in a fixed order: hook, progress flag, sound, model, return
// timer. The state must already hold its new value, since it picks the sound.
GUEST_FUNCTION(0xA64F0, SwitchObject_OnSwitched) {
  uint32_t self = c.g_ecx;
  uint32_t options = ld32(self + S::kOptions);
  if (options & kOptionSwitchedHook) c.vcall(site(1), self, S::kSlotSwitched);
  if (ld32(self + S::kSwitchFlag) != 0)
    c.icall_this(site(2), guest_addr::SetProgressFlag, guest_data::ProgressFlags, ld32(self + S::kSwitchFlag));
  if (ld8(self + S::kModelBits) & 1)
    c.icall_cdecl(site(3), guest_addr::Sound_StartAtObject, (ld32(self + S::kState) & 1) ? kSoundB : kSoundA,
                  ld32(self + RegisteredObject::kSceneObject));
  c.vcall(site(4), self, S::kSlotModel);
  // The options are read again because the slots called above may have changed them. The timer is
  // armed in either state; UpdateReturnTimer ignores it while the object is in its initial state.
  if (ld32(self + S::kOptions) & kOptionTimedReturn) {
    st32(self + S::kReturnTimer + CountdownTimer::kRemaining, ld32(self + S::kReturnDelay));
    st32(self + S::kReturnTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.ret(0);
}

GUEST_FUNCTION(0xA6580, SwitchObject_ApplyStateModel) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = scene != 0 ? ld32(scene + kSceneAttachHead) : 0;
  // Steps back from the inner pointer to the item, and keeps null as null instead of turning it
  // into an address just below zero.
  uint32_t item = head != 0 ? head - 4 : 0;
  if ((ld8(self + S::kModelBits) & 1) && item != 0) {
    // State 1 has bit 0 set and takes variant B; state 2 takes variant A.
    uint32_t variant = (ld32(self + S::kState) & 1) ? ld32(self + S::kVariantB) : ld32(self + S::kVariantA);
    c.vcall(site(1), item, kItemSlotVariant, ld32(item + kItemData), variant);
  }
  c.ret(0);
}

GUEST_FUNCTION(0xA6880, SwitchObject_BroadcastState) {
  uint32_t self = c.g_ecx;
  // The whole state word is sent, not just its two low bits.
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, ld32(self + S::kState), 2u);
  if (ld32(self + S::kOptions) & kOptionBroadcastPair) {
    c.icall_std(site(2), guest_addr::SmallRecord28_Create, 10u);
    uint32_t record = c.g_eax;
    // If no record could be made, the second notification is left out; the first has already gone.
    if (record != 0) {
      c.icall_this(site(3), guest_addr::PairArray_Append, record, ld32(self + S::kPairValue), 0u);
      c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyAllAttachments, guest_data::ListenerRegistry, self, record,
                   ld32(self + S::kState));
      // The record belongs to this function, so it is torn down and freed once the listeners have
      // been called.
      c.icall_this(site(5), guest_addr::SmallRecord28_dtor, record);
      c.icall_cdecl(site(6), guest_addr::MemFree, record);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0xA6700, SwitchObject_UpdateReturnTimer) {
  uint32_t self = c.g_ecx;
  // The timer is updated only while the object is away from its initial state.
  if ((ld32(self + S::kOptions) & kOptionTimedReturn) && switch_state(self) != ld32(self + S::kInitialState)) {
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + S::kReturnTimer);
    // A nonzero AL means the time is up; slot 128 receives the state to go back to.
    if (c.al() != 0) c.vcall(site(2), self, S::kSlotReturn, ld32(self + S::kInitialState));
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0xA6750, SwitchObject_TickPeriodic) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + S::kPeriodTimer);
  if (c.al() == 0) {  // the timer answers in AL alone
    // The timer is set to 1.0 again before slot 127 runs, so any change that slot makes to it is
    // kept.
    stf32(self + S::kPeriodTimer + CountdownTimer::kRemaining, 1.0f);
    st32(self + S::kPeriodTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    c.vcall(site(2), self, S::kSlotPeriod);
  }
  c.g_eax = 0;
  c.ret(0);
}

GUEST_FUNCTION(0xA66E0, SwitchObject_Serialize) {
  uint32_t self = c.g_ecx;
  c.icall(site(1), guest_addr::GetBitStream);
  // Passes the address of the state word with a width of 3 bits, which covers both state bits and
  // bit 2.
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, 3u, self + S::kState);
  c.ret(0);
}
