// Item offset tables, the sample histogram's constructor and the tick counter's deleting
// destructor.
#include "title/engine/geometry_queries/record_routines.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_geometry_queries.h"

// (index): EAX = the first word of item `index` of the table at ECX, ECX = the slot's offset.
// The index is not checked (the callers do). A missing item (offset 0) would make the title read
// the word at guest address 0; it answers 0 instead, as the callers do for an index out of range.
GUEST_FUNCTION(0x21ED80, ItemOffsetTable_GetWord) {
  uint32_t slot = c.g_ecx + ItemOffsetTable::kSlots + 4 * c.arg(0);
  uint32_t offset = ld32(slot);
  c.g_ecx = offset;
  c.g_eax = offset != 0 ? ld32(slot + offset + OffsetTableItem::kWord) : 0;
  c.ret(4);
}

// (index): EAX = the address of item `index`'s payload, 4 (the payload of a null item) for a
// missing item; ECX = the slot's offset.
GUEST_FUNCTION(0x21EDA0, ItemOffsetTable_GetPayload) {
  uint32_t slot = c.g_ecx + ItemOffsetTable::kSlots + 4 * c.arg(0);
  uint32_t offset = ld32(slot);
  c.g_ecx = offset;
  c.g_eax = offset != 0 ? slot + offset + OffsetTableItem::kPayload : OffsetTableItem::kPayload;
  c.ret(4);
}

// (list): builds the histogram at ECX from the bounds list (ended by kListEnd): a copy of the
// bounds, zeroed counters for the buckets between them, the rest reset. EAX = the record. The
// disabled byte is left as it was.
GUEST_FUNCTION(0x21ED00, SampleHistogram_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t list = c.arg(0);
  uint32_t n = 0;
  while (ld32(list + 4 * n) != SampleHistogram::kListEnd) ++n;
  st16(self + SampleHistogram::kBucketCount, static_cast<uint16_t>(n - 1));
  int32_t buckets = static_cast<int16_t>(ld16(self + SampleHistogram::kBucketCount));
  c.icall_cdecl(site(1), guest_addr::MemAlloc, static_cast<uint32_t>(4 * buckets + 4), 0u);
  uint32_t bounds = c.g_eax;
  st32(self + SampleHistogram::kBounds, bounds);
  // The title copies the list through whatever the allocation returned; a failed allocation
  // would write the bounds over guest address 0, so the copy is skipped then.
  if (bounds != 0) guest_copy(bounds, list, 4 * n);
  buckets = static_cast<int16_t>(ld16(self + SampleHistogram::kBucketCount));
  c.icall_cdecl(site(2), guest_addr::MemAlloc, static_cast<uint32_t>(4 * buckets), 0u);
  st32(self + SampleHistogram::kCounts, c.g_eax);
  c.icall_this(site(3), guest_addr::SampleHistogram_Reset, self);
  c.g_eax = self;
  c.ret(4);
}

// The tick counter's destructor is the store of its virtual table; MemFree when bit 0 is set.
GUEST_FUNCTION(0x21ECE0, TickCounter_DeletingDtor) {
  deleting_dtor_vtable(c, site, guest_data::FrameClock_vtable);
}
