// The model item class: construction, binding to a sequence (the record block), clearing,
// destruction and the small accessors. Records, playback and traversal are in the files beside.
#include "title/engine/lists/model_item.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The sequence when the item's reference resolves through the non-caching +124 lookup, else 0.
uint32_t model_item_sequence(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::PackageRef_Lookup124, self + ModelItem::kPackage);
  uint32_t entry = c.g_eax;
  return entry != 0 ? ld32(entry + SequenceTable::kEntryObject) : 0;
}

}  // namespace

// RateNode base, then the model item's vtable; time = -1 (the "unresolved" value) and every own
// field cleared. EAX = this.
GUEST_FUNCTION(0x1F6C50, ModelItem_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RateNode_ctor, self);
  st32(self + ModelItem::kVtable, guest_data::ModelItem_vtable);
  st32(self + ModelItem::kTime, ld32(guest_data::FloatMinusOne));
  for (uint32_t off : {ModelItem::kRecords, ModelItem::kCounters, ModelItem::kCursor,
                       ModelItem::kMode, ModelItem::kEventMask, ModelItem::kListener,
                       ModelItem::kRootNodes, ModelItem::kRootNodes + 4})
    st32(self + off, 0);
  st8(self + ModelItem::kRecordCount, 0);
  st8(self + ModelItem::kHasMasterRecord, 0);
  st8(self + ModelItem::kFinished, 0);
  guest_fill32(self + ModelItem::kBoundBits, 0u, 7);
  st32(self + ModelItem::kWord324, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1F6CF0, ModelItem_ClassDescriptor) {
  c.g_eax = guest_data::ModelItem_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x1F6D00, ModelItem_ClassRecord) {
  c.g_eax = guest_data::ModelItem_ClassConstant;
  c.ret(0);
}

GUEST_FUNCTION(0x1F6D10, ModelItem_ObjectSize) {
  c.g_eax = ModelItem::kSize;
  c.ret(0);
}

// EAX = the sequence, or 0 when the reference does not resolve.
GUEST_FUNCTION(0x1F6DF0, ModelItem_GetSequence) {
  c.g_eax = model_item_sequence(c, site(1), c.g_ecx);
  c.ret(0);
}

// Stops the sounds the item owns (when its sequence says so), unbinds every ordinary record from
// the last down, frees the record block and resets the reference.
GUEST_FUNCTION(0x1F79C0, ModelItem_Clear) {
  uint32_t self = c.g_ecx;
  uint32_t seq = model_item_sequence(c, site(1), self);
  if (seq != 0 && (ld8(seq + ModelSequence::kFlags) & ModelSequence::kOwnsSounds) != 0) {
    uint32_t key = (self & ModelItem::kSoundOwnerMask) | ModelItem::kSoundOwnerTag;
    c.icall_this(site(2), guest_addr::SoundQueue_StopByInstanceWord,
                 ld32(guest_data::SoundQueueObject), key, 1u);
  }
  for (int32_t i = static_cast<int32_t>(ld8(self + ModelItem::kRecordCount)) - 1; i >= 0; --i) {
    uint32_t rec = ld32(self + ModelItem::kRecords) + ModelRecord::kSize * static_cast<uint32_t>(i);
    if (ld32(rec + ModelRecord::kObject) != 0)
      c.icall_this(site(3), guest_addr::ModelItem_UnbindRecord, self, rec);
  }
  uint32_t records = ld32(self + ModelItem::kRecords);
  if (records != 0) {
    c.icall_cdecl(site(4), guest_addr::MemFree, records);
    st32(self + ModelItem::kRecords, 0);
  }
  st8(self + ModelItem::kRecordCount, 0);
  guest_fill32(self + ModelItem::kBoundBits, 0u, 8);
  st32(self + ModelItem::kPackage, 0);
  st32(self + ModelItem::kTypedId, 0);
  st32(self + ModelItem::kGeneration, 0xFFFFFFFFu);
  c.ret(0);
}

// Binds the item to the sequence (package, typedId): clears it, resets the play fields, finds
// the sequence in the package's +124 table and builds the record block: the records, their
// channel slots and the loop counters, padded to 16 bytes. AL = 1 bound, 0 not.
GUEST_FUNCTION(0x1F7AA0, ModelItem_Bind) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t typed_id = c.arg(1);
  c.call_this(site(1), ModelItem_Clear, self);
  st32(self + ModelItem::kCursor, 0);
  stf32(self + ModelItem::kTime, 0.0f);
  st32(self + ModelItem::kMode, ModelItem::kModePlay);
  st32(self + ModelItem::kEventMask, 0xFFFFFFFFu);

  uint32_t root = package != 0 ? ld32(package + SequenceTable::kPackageRoot) : 0;
  if (root == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  uint32_t descriptor = root + SequenceTable::kDescriptor;
  c.icall_cdecl(site(2), guest_addr::IdTable_Find, typed_id, descriptor, SequenceTable::kEntrySize);
  int32_t index = static_cast<int32_t>(c.g_eax);
  uint32_t offset = ld32(descriptor + SequenceTable::kRecordsOffset);
  uint32_t seq = 0;
  if (index >= 0 && offset != 0) {
    uint32_t entry = descriptor + SequenceTable::kRecordsOffset + offset +
                     static_cast<uint32_t>(index) * SequenceTable::kEntrySize;
    seq = ld32(entry + SequenceTable::kEntryObject);
  }
  if (seq == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }

  uint32_t n = ld8(seq + ModelSequence::kRecordCount);
  uint32_t counters = ld8(seq + ModelSequence::kCounterCount);
  uint32_t slots = ld16(seq + ModelSequence::kTotalSlots);
  uint32_t size = (n * ModelRecord::kSize + slots * ModelRecord::kSlotSize +
                   counters * ModelRecord::kCounterSize + 15) & ~15u;
  c.icall_cdecl(site(3), guest_addr::MemAlloc, size, 0u);
  uint32_t records = c.g_eax;
  st32(self + ModelItem::kRecords, records);
  if (records == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  uint32_t master = (ld32(seq + ModelSequence::kSequenceFlags) & ModelSequence::kHasMaster) >> 1;
  st8(self + ModelItem::kHasMasterRecord, static_cast<uint8_t>(master));
  st8(self + ModelItem::kRecordCount, static_cast<uint8_t>(n - master));

  uint32_t slot_area = records + n * ModelRecord::kSize;
  guest_fill(slot_area, 0, slots * ModelRecord::kSlotSize);
  // Without a slot-count table every record has no slots (a missing table is never read).
  uint32_t count_table = guest_self_relative(seq + ModelSequence::kSlotCountTable);
  uint32_t slot = slot_area;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t rec = records + i * ModelRecord::kSize;
    uint32_t count = count_table != 0 ? ld16(count_table + 4 * i) : 0;
    stf32(rec + ModelRecord::kLocalTime, 0.0f);
    stf32(rec + ModelRecord::kStart, 0.0f);
    st32(rec + ModelRecord::kObject, 0);
    st8(rec + ModelRecord::kKind, ModelRecord::kNone);
    st8(rec + ModelRecord::kBound, 0);
    st8(rec + ModelRecord::kIndex, static_cast<uint8_t>(i));
    st8(rec + ModelRecord::kParent, ModelRecord::kNone);
    st8(rec + ModelRecord::kIsMaster, 0);
    st16(rec + ModelRecord::kSlotOffset, static_cast<uint16_t>(slot - rec));
    st16(rec + ModelRecord::kSlotCount, static_cast<uint16_t>(count));
    st32(rec + ModelRecord::kEventOffset, 0xFFFFFFFFu);
    slot += count * ModelRecord::kSlotSize;
  }
  c.icall_this(site(4), guest_addr::RateNode_SetRate, self, ld32(seq + ModelSequence::kFrameRate));
  if (counters > 0) {
    uint32_t area = slot_area + slots * ModelRecord::kSlotSize;
    st32(self + ModelItem::kCounters, area);
    guest_fill(area, 0, counters * ModelRecord::kCounterSize);
  }
  st32(self + ModelItem::kPackage, package);
  st32(self + ModelItem::kTypedId, typed_id);
  st32(self + ModelItem::kGeneration, 0xFFFFFFFFu);
  c.set_al(1);
  c.ret(8);
}

// ST0 = the time in frames, or -1 when the sequence does not resolve.
GUEST_FUNCTION(0x1F78F0, ModelItem_GetFloat252) {
  uint32_t self = c.g_ecx;
  uint32_t seq = model_item_sequence(c, site(1), self);
  float t = seq != 0 ? ldf32(self + ModelItem::kTime) : ldf32(guest_data::FloatMinusOne);
  c.fpush(static_cast<double>(t));
  c.ret(0);
}

// ST0 = the time in seconds (frames / frame rate), or -1 when the sequence does not resolve.
GUEST_FUNCTION(0x1F78C0, ModelItem_GetTimeSeconds) {
  uint32_t self = c.g_ecx;
  uint32_t seq = model_item_sequence(c, site(1), self);
  if (seq == 0) {
    c.fpush(static_cast<double>(ldf32(guest_data::FloatMinusOne)));
  } else {
    c.fpush(static_cast<double>(ldf32(self + ModelItem::kTime)));
    c.st(0) = c.fprec_div(c.st(0), static_cast<double>(ldf32(seq + ModelSequence::kFrameRate)));
  }
  c.ret(0);
}

// The record object that stands for the ID: by the typed index of the ID in the item's package
// (the objects' typed ID), or, for an ID the package does not know, by the word +12 of the
// records' current events. EAX = the object or 0.
GUEST_FUNCTION(0x1F7810, ModelItem_FindId) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t package = ld32(self + ModelItem::kPackage);
  uint32_t root = package != 0 ? ld32(package + SequenceTable::kPackageRoot) : 0;
  uint32_t found = 0;
  if (root != 0) {
    c.icall_this(site(1), guest_addr::DataPackage_FindTypedIndex, root, id);
    uint32_t h = c.g_eax;
    uint32_t records = ld32(self + ModelItem::kRecords);
    uint32_t count = ld8(self + ModelItem::kRecordCount);
    if (h != 0xFFFFFFFFu) {
      for (uint32_t i = 0; i < count && found == 0; ++i) {
        uint32_t obj = ld32(records + i * ModelRecord::kSize + ModelRecord::kObject);
        if (obj != 0 && ld32(obj + ModelItem::kTypedId) == h) found = obj;
      }
    } else {
      uint32_t seq = model_item_sequence(c, site(2), self);
      for (uint32_t i = 0; i < count && found == 0; ++i) {
        uint32_t rec = records + i * ModelRecord::kSize;
        uint32_t obj = ld32(rec + ModelRecord::kObject);
        if (obj == 0) continue;
        uint32_t event = seq + ModelSequence::kEvents + ld32(rec + ModelRecord::kEventOffset);
        if (ld32(event + SequenceEvent::kWord12) == id) found = obj;
      }
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// out = the sequence's 32-byte bounds record (its virtual slot 4), or eight 0.0 floats.
GUEST_FUNCTION(0x1F7750, ModelItem_GetBounds) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t seq = model_item_sequence(c, site(1), self);
  if (seq != 0) {
    c.vcall(site(2), seq, ModelSequence::kSlotBounds);
    uint32_t bounds = c.g_eax;
    guest_copy(out, bounds, 32);
  } else {
    for (uint32_t n = 0; n < 8; ++n) stf32(out + 4 * n, 0.0f);
  }
  c.ret(4);
}

// The bounds into a local record, then transformed by this node into (a, b). AL = 1.
GUEST_FUNCTION(0x1F77E0, ModelItem_TransformBounds) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  {
    GuestLocal box(c, 32, 4);
    c.call_this(site(1), ModelItem_GetBounds, self, box.addr());
    c.icall_this(site(2), guest_addr::SceneNode_AccumulateBox, self, box.addr(), a, b);
  }
  c.set_al(1);
  c.ret(8);
}

DELETING_DTOR_BODY(model_item_dtor, ModelItem_DeletingDestructor) {
  uint32_t self = c.g_ecx;
  st32(self + ModelItem::kVtable, guest_data::ModelItem_vtable);
  c.call_this(site(1), ModelItem_Clear, self);
  c.icall_this(site(2), guest_addr::RateNode_dtor, self);
  c.ret(0);
}

// vtable, clear, the RateNode destructor, then MemFree when flags bit 0 is set; EAX = this.
GUEST_FUNCTION(0x1F8C90, ModelItem_DeletingDestructor) {
  deleting_dtor(c, site, model_item_dtor);
}
