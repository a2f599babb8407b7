// Animation transitions and blend sets: the model looks a (from, to) pair up in its package's
// transition tables and plays the records found there; a blend set names the tracks that start on
// each of the model's three slots, with their weights, start flags and start values.
#include "runtime/core/guest.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/model_animation.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/table/engine_vector_maths_functions.h"

namespace {

uint32_t slot_addr(uint32_t self, uint32_t s) { return self + kModelSlots + kAnimSlotSize * s; }

// The data root of the model's package, or 0 (the package pointer is read as it stands).
uint32_t package_root(uint32_t self) {
  uint32_t package = ld32(self + kNodePackageRef);
  return package == 0 ? 0 : ld32(package + kPackageRoot);
}

// The address of entry i of an IdTable, or 0 for a negative index.
uint32_t id_table_entry_signed(uint32_t table, int32_t i, uint32_t size) {
  return i < 0 ? 0 : id_table_entry(table, static_cast<uint32_t>(i), size);
}

// The BlendSetEntry a transition record names, or 0.
uint32_t find_blend_set(GuestContext& c, uint32_t ret, uint32_t root, uint32_t record) {
  uint32_t table = root + kRootBlendSets;
  c.icall_cdecl(ret, kIdTableFind, ld32(record + kRecordBlendSet), table, kIdTableEntrySize20);  // IdTable_Find
  return id_table_entry_signed(table, static_cast<int32_t>(c.g_eax), kIdTableEntrySize20);
}

// The first child whose class chain holds the scene-object descriptor, as that child's object at
// +324; 0 when none. Children are the items of the list at +20 (item = node - 4), followed through
// each node's next pointer; a child's class descriptor is what its virtual slot 0 answers.
uint32_t find_child_of_class(GuestContext& c, uint32_t ret, uint32_t self) {
  for (uint32_t node = ld32(self + kNodeFirstChild); node != 0 && node - 4 != 0; node = ld32(node + 4)) {
    uint32_t item = node - 4;
    c.vcall(ret, item, 0);
    for (uint32_t d = c.g_eax; d != 0; d = ld32(d)) {
      if (d == kChildClassDescriptor) return ld32(item + kChildClassObject);
    }
  }
  return 0;
}

}  // namespace

// (animation ID). Pops 4; AL = 1 when the model's package has an AnimEntry for the ID.
GUEST_FUNCTION(0x1FCA50, ResourceObj_HasEntry140) {
  uint32_t id = c.arg(0);
  uint32_t root = package_root(c.g_ecx);
  if (root == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_cdecl(0x1FCA51, kIdTableFind, id, root + kRootAnimEntries, kIdTableEntrySize20);  // IdTable_Find
  c.set_al(static_cast<int32_t>(c.g_eax) >= 0 ? 1 : 0);
  c.ret(4);
}

// (from ID, to ID, fallback from ID). Pops 12; EAX = the ID of the entry whose transition ran, or
// 0. The fallback entry's transitions are tried when the from entry has none to the target.
GUEST_FUNCTION(0x1FD240, ResourceObj_SelectEntry140) {
  uint32_t self = c.g_ecx;
  uint32_t from = c.arg(0);
  uint32_t to = c.arg(1);
  uint32_t fallback = c.arg(2);
  uint32_t root = package_root(self);
  if (root == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.icall_cdecl(0x1FD241, kIdTableFind, to, root + kRootAnimEntries, kIdTableEntrySize20);  // IdTable_Find
  int32_t t = static_cast<int32_t>(c.g_eax);
  if (t < 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.icall_this(0x1FD242, kPackageDataFindEntry140, root, from);  // PackageData_FindEntry140
  uint32_t e = c.g_eax;
  if (e != 0) {
    c.call_this(0x1FD243, AnimatedModel_ApplyTransition, self, e, static_cast<uint32_t>(t), root);
    if (c.g_eax != 0) {
      c.ret(12);
      return;
    }
  }
  c.icall_this(0x1FD244, kPackageDataFindEntry140, root, fallback);  // PackageData_FindEntry140
  e = c.g_eax;
  if (e == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.call_this(0x1FD245, AnimatedModel_ApplyTransition, self, e, static_cast<uint32_t>(t), root);
  c.ret(12);
}

// (AnimEntry* from, target index, data root). Pops 12; EAX = from's ID when from has a transition
// to the target (whose records then ran), else 0. Each record's kind picks its handler through the
// title's jump table.
GUEST_FUNCTION(0x1FCA80, AnimatedModel_ApplyTransition) {
  uint32_t self = c.g_ecx;
  uint32_t from = c.arg(0);
  uint32_t target = c.arg(1);
  uint32_t root = c.arg(2);
  uint32_t transitions = ld32(from + kAnimEntryTransitions);
  uint32_t count = ld32(from + kAnimEntryTransitionCount);
  uint32_t found = 0;
  bool have = false;
  for (uint32_t k = 0; k < count; ++k) {
    found = transitions + kTransitionSize * k;
    if (ld32(found + kTransitionTarget) == target) {
      have = true;
      break;
    }
  }
  if (!have) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  uint32_t set = guest_self_relative(found + kTransitionSet);
  for (uint32_t k = 0; set != 0 && k < ld32(set); ++k) {
    uint32_t record = guest_self_relative(set + 4 + 4 * k);
    if (record == 0) continue;
    uint32_t kind = ld32(record + kRecordKind);
    uint32_t index = kind - kRecordKindFirst;
    if (index > 4) continue;
    uint32_t handler = ld32(kTransitionKindTable + 4 * index);
    uint32_t options = ld16(record + kRecordOptions);
    uint32_t flags = ld16(record + kRecordFlags);
    int32_t given = lds32(record + kRecordValue);
    switch (handler) {
      case kHandlerBlendSet: {
        uint32_t b = find_blend_set(c, 0x1FCB15, root, record);
        uint32_t value = (options & 1u) != 0 ? static_cast<uint32_t>(given) : 0u;
        c.call_this(0x1FCB16, AnimatedModel_ApplyBlendSet, self, b, value, flags, kind);
        break;
      }
      case kHandlerBlendSetPositive: {
        uint32_t b = find_blend_set(c, 0x1FCB68, root, record);
        uint32_t value = ((options & 1u) != 0 && given > 0) ? static_cast<uint32_t>(given) : 0u;
        c.call_this(0x1FCB69, AnimatedModel_ApplyBlendSet, self, b, value, flags, kind);
        break;
      }
      case kHandlerReplace: {
        uint32_t b = find_blend_set(c, 0x1FCBC7, root, record);
        c.call_this(0x1FCBC8, AnimatedModel_ReplaceFromBlendSet, self, b, flags);
        break;
      }
      case kHandlerHoldSlots:
        c.icall_this(0x1FCC11, kAnimatedModelHoldSlots, self, flags);  // AnimatedModel_HoldSlots
        break;
      case kHandlerChild: {
        uint32_t b = find_blend_set(c, 0x1FCC1F, root, record);
        uint32_t o = find_child_of_class(c, 0x1FCC20, self);
        if (o != 0) c.vcall(0x1FCC21, o, 8, b, record, self);
        break;
      }
      default: {
        // Any other table entry: the generic indirect jump, on this routine's entry stack.
        GuestFn fn = icall_resolve(handler);
        if (fn != nullptr) {
          fn();
          return;
        }
        icall_report_unresolved(handler);
        c.g_eax = 0;
        c.ret(12);
        return;
      }
    }
  }
  c.g_eax = ld32(from + kAnimEntryId);
  c.ret(12);
}

// (BlendSetEntry* or 0, start value, start flags, record kind). Pops 16. Starts every BlendStart of
// the set on its slot; slot 0's weight becomes 1.0, another slot's weight follows the record only
// when the record's weight is 0.0. Slots the set does not name stop unless a start has bit 5.
GUEST_FUNCTION(0x1FC7E0, AnimatedModel_ApplyBlendSet) {
  uint32_t self = c.g_ecx;
  uint32_t set = c.arg(0);
  uint32_t value = c.arg(1);
  uint32_t start_flags = c.arg(2);
  uint32_t kind = c.arg(3);
  uint32_t r = set == 0 ? 0 : ld32(set + kBlendSetRecords);
  uint32_t count = set == 0 ? 0 : ld32(set + kBlendSetCount);
  uint32_t used = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t s = ld16(r + kBlendRecordSlot);
    int32_t n = lds16(r + kBlendRecordStarts);
    // A slot number beyond the three slots would reach outside the object: such a record is
    // skipped whole.
    if (s < kSlotCount) {
      if (s == 0) {
        st32(slot_addr(self, 0) + kSlotWeight, ld32(kModelFloatOne));
      } else if (ldf32(r + kBlendRecordWeight) == 0.0f) {
        stf32(slot_addr(self, s) + kSlotWeight, 0.0f);
      }
      for (int32_t j = 0; j < n; ++j) {
        uint32_t b = r + kBlendRecordHeader + kBlendStartSize * static_cast<uint32_t>(j);
        uint32_t own = ld16(b + kBlendStartValue);
        uint32_t start = kind == kRecordKindAddValue ? value + own : (value != 0 ? value : own);
        uint32_t flags = start_flags != 0 ? start_flags : ld16(b + kBlendStartFlags);
        used |= flags;
        c.call_this(0x1FC7E1, AnimatedModel_StartTrack, self, s, ld32(b + kBlendStartId), flags, start);
        uint32_t track = c.g_eax;
        if (track != 0) {
          c.icall_this(0x1FC7E2, kAnimTrackSetWord36, track, ld32(b + kBlendStartWord));  // AnimTrack_SetWord36
        }
      }
    }
    r += kBlendRecordHeader + kBlendStartSize * static_cast<uint32_t>(n);
  }
  if ((used & kStartKeepSlots) == 0) {
    c.icall_this(0x1FC7E3, kAnimatedModelStopOtherSlots, self, set);  // AnimatedModel_StopOtherSlots
  }
  c.ret(16);
}

// (BlendSetEntry* or 0, start flags). Pops 8. Every slot the set names gets the record's weight (1.0
// for slot 0) and its tracks replaced by the new ones, without start values.
GUEST_FUNCTION(0x1FC900, AnimatedModel_ReplaceFromBlendSet) {
  uint32_t self = c.g_ecx;
  uint32_t set = c.arg(0);
  uint32_t start_flags = c.arg(1);
  uint32_t r = set == 0 ? 0 : ld32(set + kBlendSetRecords);
  uint32_t count = set == 0 ? 0 : ld32(set + kBlendSetCount);
  uint32_t used = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t s = ld16(r + kBlendRecordSlot);
    int32_t n = lds16(r + kBlendRecordStarts);
    if (s < kSlotCount) {  // as above: a slot beyond the three is skipped
      uint32_t slot = slot_addr(self, s);
      st32(slot + kSlotWeight, s == 0 ? ld32(kModelFloatOne) : ld32(r + kBlendRecordWeight));
      for (int32_t j = 0; j < n; ++j) {
        uint32_t b = r + kBlendRecordHeader + kBlendStartSize * static_cast<uint32_t>(j);
        uint32_t flags = start_flags != 0 ? start_flags : ld16(b + kBlendStartFlags);
        used |= flags;
        // AnimatedModel_CreateTrack
        c.icall_this(0x1FC901, kAnimatedModelCreateTrack, self, s, ld32(b + kBlendStartId), flags);
        uint32_t track = c.g_eax;
        if (track == 0) continue;
        c.icall_this(0x1FC902, kItemListDeleteAll, slot, 0u);              // ItemList_DeleteAll
        c.icall_this(0x1FC903, kListPushFront, slot, track + kTrackNode);  // List_PushFront
        uint32_t in_use = ld8(self + kModelSlotCount);
        if (in_use < s + 1) st8(self + kModelSlotCount, static_cast<uint8_t>(s + 1));
      }
    }
    r += kBlendRecordHeader + kBlendStartSize * static_cast<uint32_t>(n);
  }
  if ((used & kStartKeepSlots) == 0) {
    c.icall_this(0x1FC904, kAnimatedModelStopOtherSlots, self, set);  // AnimatedModel_StopOtherSlots
  }
  c.ret(8);
}

// (slot, animation ID, start flags, start value). Pops 16; EAX = the new track or 0. Bit 2 carries
// the position of the slot's head track over; bit 3 holds the slot's pose first.
GUEST_FUNCTION(0x1FC750, AnimatedModel_StartTrack) {
  uint32_t self = c.g_ecx;
  uint32_t s = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t start = c.arg(3);
  c.icall_this(0x1FC751, kAnimatedModelCreateTrack, self, s, id, flags);  // AnimatedModel_CreateTrack
  uint32_t track = c.g_eax;
  if (track == 0) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  if ((flags & kStartContinue) != 0) {
    uint32_t head = ld32(slot_addr(self, s) + kSlotHead);
    if (head != 0 && head != 4) {
      c.vcall(0x1FC752, head - 4, kTrackGetPosition);
      float p = static_cast<float>(c.fpop());
      c.vcall(0x1FC753, track, kTrackSetPosition, p);
    }
  }
  if ((flags & kStartHold) != 0) {
    c.icall_this(0x1FC754, kAnimatedModelHoldSlot, self, s);  // AnimatedModel_HoldSlot
  }
  c.icall_this(0x1FC755, kAnimatedModelPushTrack, self, s, track);  // AnimatedModel_PushTrack
  stf32(ld32(track + kTrackPositionPtr), 0.0f);
  c.icall_this(0x1FC756, kAnimTrackSetStart, track, start);  // AnimTrack_SetStart
  c.g_eax = track;
  c.ret(16);
}
