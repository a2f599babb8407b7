// The stepped value object: one float that follows a target at a rate up and a rate down, the
// targets taken from a table of rows loaded from the object's package, and the value told to the
// linked objects every frame.
#include "title/game/angle_maths/stepped_value.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"

namespace {

inline constexpr uint32_t kSetUpDone = 2;
inline constexpr uint32_t kSetUpFailed = 0xFFFFFFFFu;

uint32_t row_address(uint32_t index) {
  return guest_data::SteppedValueRowTable + index * SteppedValueRow::kSize;
}

}  // namespace

// -> the row whose key range holds the step count: the first row from 1 on whose key is above the
// count gives the row before it; past the last row (or with fewer than two rows) row 0.
GUEST_FUNCTION(0x36A50, SteppedValueObject_FindRow) {
  uint32_t self = c.g_ecx;
  uint32_t count = ld16(self + SteppedValueFields::kRowCount);
  uint32_t key = ld16(self + SteppedValueFields::kStepCount);
  uint32_t index = 0;
  if (count > 1) {
    for (uint32_t i = 1; i < count; ++i) {
      if (ld32(row_address(i) + SteppedValueRow::kStepKey) > key) {
        index = i - 1;
        break;
      }
    }
  }
  c.g_eax = index;
  c.ret(0);
}

// (package record, entry ID): item 2 of the entry is a count and the rows, copied into the global
// table. The table has room for ten rows; a longer item is cut to ten (the title would write over
// the global objects that follow the table).
GUEST_FUNCTION(0x36E20, SteppedValueObject_LoadRows) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0), entry_id = c.arg(1);
  {
    GuestLocal ref(c, PackageEntryRefLocal::kSize);
    st32(ref + PackageEntryRefLocal::kVtable, guest_data::PackageEntryRef_vtable);
    st32(ref + PackageEntryRefLocal::kEntry, 0);
    st32(ref + PackageEntryRefLocal::kWord8, 0xFFFFFFFFu);
    c.icall_this(site(1), guest_addr::PackageEntryRef_Bind, ref.addr(), record, entry_id);
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::PackageEntryRef_GetItemWord, ref.addr(),
                   SteppedValueFields::kRowsItem);
      uint32_t count = c.g_eax & 0xFFFFu;
      if (count > SteppedValueRow::kTableRows) count = SteppedValueRow::kTableRows;
      st16(self + SteppedValueFields::kRowCount, static_cast<uint16_t>(count));
      c.icall_this(site(3), guest_addr::PackageEntryRef_GetItem, ref.addr(),
                   SteppedValueFields::kRowsItem);
      uint32_t rows = c.g_eax;
      if (count > 0) guest_copy(guest_data::SteppedValueRowTable, rows, count * SteppedValueRow::kSize);
    }
  }
  c.ret(8);
}

// -> 2 once set up, -1 without a scene object or resource node.
GUEST_FUNCTION(0x36F60, SteppedValueObject_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene == 0 || node == 0) {
    c.g_eax = kSetUpFailed;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.vcall(site(2), self, SteppedValueFields::kSlotActivate, 0u, 0u);
  st32(self + SteppedValueFields::kTarget, 0);
  stf32(self + SteppedValueFields::kRateUp, 0.005f);
  stf32(self + SteppedValueFields::kRateDown, 0.007f);
  st32(self + SteppedValueFields::kValue, 0);
  st16(self + SteppedValueFields::kRowCount, 0);
  st16(self + SteppedValueFields::kStepCount, 0);
  c.icall_this(site(3), guest_addr::ResourceNode_FindTypeRecord, ld32(self + RegisteredObject::kResourceNode));
  c.call_this(site(4), SteppedValueObject_LoadRows, self, c.g_eax, SteppedValueFields::kRowsEntry);
  c.g_eax = kSetUpDone;
  c.ret(0);
}

// (message, parameter): a reset message zeroes a reached target; otherwise the message is kept
// and the current row gives the new target (negated for a message with bit 0 clear; a stepping
// message advances the step count and hands the row's value to its sender).
GUEST_FUNCTION(0x36EC0, SteppedValueObject_OnNotify) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  if ((message & SteppedValueFields::kMessageReset) != 0) {
    if (ldf32(self + SteppedValueFields::kValue) == ldf32(self + SteppedValueFields::kTarget)) {
      st32(self + SteppedValueFields::kTarget, 0);
    }
    c.ret(8);
    return;
  }
  st32(self + SteppedValueFields::kLastMessage, message & 0xFFFFu);
  c.call_this(site(1), SteppedValueObject_FindRow, self);
  uint32_t row = row_address(c.g_eax);
  if ((message & SteppedValueFields::kMessageStep) == 0) {
    stf32(self + SteppedValueFields::kTarget, -ldf32(row + SteppedValueRow::kOtherTarget));
  } else {
    st16(self + SteppedValueFields::kStepCount,
         static_cast<uint16_t>(ld16(self + SteppedValueFields::kStepCount) + 1));
    st32(self + SteppedValueFields::kTarget, ld32(row + SteppedValueRow::kStepTarget));
    uint32_t entry = ld32(self + GameObject::kListenerEntry);
    c.icall_this(site(2), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(entry + SteppedValueFields::kEntrySender), 0u);
    uint32_t sender = c.g_eax;
    if (sender != 0) {
      st32(sender + SteppedValueFields::kSenderSlot, ld32(row + SteppedValueRow::kSenderValue));
    }
  }
  c.ret(8);
}

// -> 2: the value moved toward the target (clamped at it) and, unless it is the title's zero,
// sent with the last message to every linked object.
GUEST_FUNCTION(0x37390, SteppedValueObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t value_at = self + SteppedValueFields::kValue;
  double target = static_cast<double>(ldf32(self + SteppedValueFields::kTarget));
  if (static_cast<double>(ldf32(value_at)) < target) {
    stf32(value_at, static_cast<float>(c.fprec(static_cast<double>(ldf32(value_at)) +
                                               static_cast<double>(ldf32(self + SteppedValueFields::kRateUp)))));
    if (static_cast<double>(ldf32(value_at)) > target) stf32(value_at, static_cast<float>(target));
  }
  if (static_cast<double>(ldf32(value_at)) > target) {
    stf32(value_at, static_cast<float>(c.fprec(static_cast<double>(ldf32(value_at)) -
                                               static_cast<double>(ldf32(self + SteppedValueFields::kRateDown)))));
    if (static_cast<double>(ldf32(value_at)) < target) stf32(value_at, static_cast<float>(target));
  }
  if (ldf32(value_at) != ldf32(guest_data::FloatZero)) {
    c.icall_std(site(1), guest_addr::SmallRecord28_Create, SteppedValueFields::kListCapacity);
    uint32_t list = c.g_eax;
    if (list != 0) {
      c.icall_this(site(2), guest_addr::PairArray_Append, list, ld32(value_at),
                   SteppedValueFields::kKeyValue);
      c.icall_this(site(3), guest_addr::PairArray_AppendB, list,
                   ld32(self + SteppedValueFields::kLastMessage), SteppedValueFields::kKeyMessage);
      c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyAllAttachments,
                   guest_data::ListenerRegistry, self, list, 0xFFFFFFFFu);
      c.icall_this(site(5), guest_addr::SmallRecord28_dtor, list);
      c.icall_cdecl(site(6), guest_addr::MemFree, list);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
