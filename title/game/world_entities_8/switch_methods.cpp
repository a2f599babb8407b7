// The switch family's shared virtual methods: set-up from the placement, activation, the key
// message handlers, the model hook, the query-category match and the small queries.
#include "runtime/core/guest.h"
#include "title/game/listeners/pair_array.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/small_classes/switch_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace SF = SwitchFamily;

constexpr uint32_t kSwitchModelBit = 0x1;

// Read-modify-write on the byte, so its other bits survive; set-up may call this up to three times
// with the same result.
void set_switch_model_bit(uint32_t self) {
  st8(self + SwitchObject::kModelBits, ld8(self + SwitchObject::kModelBits) | kSwitchModelBit);
}

// Writes the remaining time and the clock reading together, so the timer starts from the present
// moment. Both are copied as raw words, so a float delay of 2.5 arrives bit for bit.
void restart_switch_timer(uint32_t self) {
  st32(self + SwitchObject::kReturnTimer + CountdownTimer::kRemaining, ld32(self + SwitchObject::kReturnDelay));
  st32(self + SwitchObject::kReturnTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// Toggles the state when the pair list's first two values are the placement's key pair: always
// with placement flag bit 2, otherwise only from the initial state.
void match_switch_key(uint32_t self, uint32_t pairs) {
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) return;
  // Callers must pass a list of at least two elements; both values are read straight from the
  // entry array.
  uint32_t entries = ld32(pairs + PairArray::kInner + PairArrayInner::kData);
  if (ld32(node + SwitchPlacement::kKeyFirst) != ld32(entries + PairArrayElement::kValue)) return;
  if (ld32(node + SwitchPlacement::kKeySecond) != ld32(entries + PairArrayElement::kSize + PairArrayElement::kValue))
    return;
  uint32_t state = ld32(self + SwitchObject::kState);
  // Only the low two bits are compared, but the whole word is stored back with those two flipped:
  // 2 becomes 1, and 0x12 with initial state 2 becomes 0x11. The masked state is then 1, so
  // without the always option a second match does nothing.
  if ((ld32(self + SwitchObject::kOptions) & SF::kToggleAlways) != 0 ||
      (state & SF::kStateMask) == ld32(self + SwitchObject::kInitialState)) {
    st32(self + SwitchObject::kState, state ^ SF::kStateMask);
  }
}

}  // namespace

// Copies the placement's values into the object; without a node nothing is written. Optional words
// equal to kNone leave the object's earlier value in place.
GUEST_FUNCTION(0x196750, SwitchObject_SetupFromPlacement) {
  uint32_t self = c.g_ecx;
  uint32_t n = ld32(self + RegisteredObject::kResourceNode);
  if (n != 0) {
    uint32_t flags = ld32(n + SwitchObject::kRecordOptions);
    st32(self + SwitchObject::kOptions, flags);
    st32(self + SwitchObject::kSlot37Value, flags >> 8);
    st32(self + SwitchObject::kReturnDelay, ld32(n + SwitchObject::kRecordDelay));
    if (ld32(n + SwitchObject::kRecordModel) != 0) set_switch_model_bit(self);
    if (ld32(n + SwitchObject::kRecordVariantA) != SwitchObject::kNone) {
      st32(self + SwitchObject::kVariantA, ld32(n + SwitchObject::kRecordVariantA));
      set_switch_model_bit(self);
    }
    if (ld32(n + SwitchObject::kRecordVariantB) != SwitchObject::kNone) {
      st32(self + SwitchObject::kVariantB, ld32(n + SwitchObject::kRecordVariantB));
      set_switch_model_bit(self);
    }
    st32(self + SF::kQueryFlags, ld32(n + SwitchPlacement::kQueryFlags));
    if (ld32(n + SwitchObject::kRecordFlag) != SwitchObject::kNone)
      st32(self + SwitchObject::kSwitchFlag, ld32(n + SwitchObject::kRecordFlag));
    uint32_t options = ld32(self + SwitchObject::kOptions);
    // Current and initial state are set as a pair, so the first matching key message finds them
    // equal. Options 0x101 give 1 and 0x100 give 2; 0x3 leaves both untouched because the keep bit
    // wins over the initial-one bit.
    if ((options & SF::kKeepState) == 0) {
      uint32_t s = (options & SF::kInitialOne) != 0 ? 1u : 2u;
      st32(self + SwitchObject::kInitialState, s);
      st32(self + SwitchObject::kState, s);
    }
  }
  c.ret(0);
}

// The order is visible to the hooks: the switched slot runs before the progress flag is set, the
// model slot after it. The options are read from memory again for the timer test, so a change made
// by a hook takes effect.
GUEST_FUNCTION(0x196800, SwitchObject_Activate_196800) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + SwitchObject::kOptions) & SF::kFirstSwitched) != 0) c.vcall(site(1), self, SF::kSlotSwitched);
  uint32_t flag = ld32(self + SwitchObject::kSwitchFlag);
  if (flag != 0) c.icall_this(site(2), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
  c.vcall(site(3), self, SF::kSlotModel);
  if ((ld8(self + SwitchObject::kOptions) & SF::kStartsTimer) != 0) restart_switch_timer(self);
  c.ret(0);
}

GUEST_FUNCTION(0x1968A0, SwitchObject_OnKeyMessage) {
  match_switch_key(c.g_ecx, c.arg(1));
  c.ret(8);
}

// Message 1 restarts the timer of a switch in state 1 (and does nothing in any other state);
// other messages are key messages.
GUEST_FUNCTION(0x1968F0, SwitchObject_OnKeyMessageTimed) {
  uint32_t self = c.g_ecx;
  if (c.arg(0) == SF::kTimerMessage) {
    if (ld32(self + SwitchObject::kState) == 1) restart_switch_timer(self);
  } else {
    match_switch_key(self, c.arg(1));
  }
  c.ret(8);
}

GUEST_FUNCTION(0x196710, SwitchObject_AttachModel2000058) {
  uint32_t self = c.g_ecx;
  // Bit 0 rules out states 1 and 3; a missing scene object is refused the same way, with -1 and no
  // attach call.
  if ((ld8(self + SwitchObject::kState) & 1) != 0 || ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, SF::kModelVariant, SF::kModelType, 0u, 0u,
               1u);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x197220, SwitchObject_MatchCategories) {
  // A match needs one common bit inside kCategoryHigh and another outside it. Query 0xF00F matches
  // mask 0xFFFF, but mask 0xF000 or 0x000F alone leaves bits on one side and gives 0.
  uint32_t m = ld32(c.g_ecx + SF::kQueryFlags) & c.arg(0);
  c.set_al((m & SF::kCategoryHigh) != 0 && (m & ~SF::kCategoryHigh) != 0 ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x1966A0, SwitchObject_IsUnflagged16) {
  c.set_al((ld32(c.g_ecx + SwitchObject::kOptions) & SF::kQueryFlag16) == 0 ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x196680, ContactHasBit8) {
  c.set_al((ld32(c.arg(0) + SF::kContactKinds) & SF::kContactBit8) != 0 ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x196690, ContactHasBit9) {
  c.set_al((ld32(c.arg(0) + SF::kContactKinds) & SF::kContactBit9) != 0 ? 1 : 0);
  c.ret(4);
}

// Sends the placement's event word, then the placement event, to all listener slots.
GUEST_FUNCTION(0x197240, BroadcastPlacementEvent) {
  uint32_t self = c.g_ecx;
  uint32_t n = ld32(self + RegisteredObject::kResourceNode);
  if (n != 0) {
    // Reads the same node offset that set-up takes as the return delay; here the word is sent as
    // an event.
    c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                 ld32(n + SwitchObject::kRecordDelay), 0u);
    c.icall_this(site(2), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                 SF::kPlacementEvent, 0u);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x196C70, GetTypeDescriptor332AF0) {
  c.g_eax = guest_data::TypeDescriptor332AF0;
  c.ret(0);
}
