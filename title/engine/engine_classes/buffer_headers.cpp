// Graphics-library headers for the element data of a geometry set: built for the elements whose
// object asks for one, built on demand for one entry, and released.
#include "title/engine/engine_classes/buffer_headers.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/engine/core/typed_id.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/game_character_b.h"

namespace {

uint32_t headers_record(uint32_t set, uint32_t i) {
  return guest_self_relative(set + GeometrySet::kRecords) + i * GeometryRecord::kSize;
}

uint32_t headers_record_count(uint32_t set) {
  return ld32(set + GeometrySet::kFirstCount) + ld32(set + GeometrySet::kSecondCount);
}

uint32_t headers_element_total(uint32_t set) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < headers_record_count(set); ++i)
    sum += ld32(headers_record(set, i) + GeometryRecord::kElementCount);
  return sum;
}

// Element k of a record: element table, its k-th offset to the descriptor, the descriptor's
// offset to the data.
uint32_t headers_element_data(uint32_t record, uint32_t k) {
  uint32_t table = guest_self_relative(record + GeometryRecord::kElements);
  uint32_t desc = guest_self_relative(table + 4 * k);
  return guest_self_relative(desc + GeometryElement::kData);
}

}  // namespace

// An entry's header for its record and element, built whatever the element's object says.
GUEST_FUNCTION(0x23D3B0, BufferHeaders_InitEntry) {
  uint32_t self = c.g_ecx;
  uint32_t entry = ld32(self + GeometrySet::kHeaders) + c.arg(0) * BufferHeaderEntry::kSize;
  uint32_t data =
      headers_element_data(headers_record(self, ld32(entry + BufferHeaderEntry::kRecord)),
                           ld32(entry + BufferHeaderEntry::kElement));
  c.icall_std(site(1), guest_addr::VertexBuffer_InitHeader, entry + BufferHeaderEntry::kHeader,
              data, entry + BufferHeaderEntry::kHeaderPtr);
  c.g_eax = entry + BufferHeaderEntry::kHeader;
  c.ret(4);
}

// One zeroed entry per element of all records; headers for the elements whose object asks for
// one. A failed allocation leaves the set unbuilt; a record without a source object gets none.
GUEST_FUNCTION(0x23D440, BufferHeaders_Build) {
  uint32_t self = c.g_ecx;
  uint32_t owner = c.arg(0);
  c.icall_this(site(1), guest_addr::Character_EmptyStateHandler, self, owner, c.arg(1));
  st32(self + GeometrySet::kHeaders, 0);
  uint32_t sources = owner + GeometryOwner::kSources;
  c.icall_cdecl(site(2), guest_addr::IdTable_Find, 0u, sources, GeometryOwner::kSourceEntrySize);
  int32_t first = static_cast<int32_t>(c.g_eax);
  uint32_t base = first < 0 ? 0u
                            : id_table_entry_base(sources) +
                                  static_cast<uint32_t>(first) * GeometryOwner::kSourceEntrySize;
  uint32_t total = headers_element_total(self);
  c.icall_cdecl(site(3), guest_addr::SecondHeap_Alloc, total * BufferHeaderEntry::kSize, 0u);
  uint32_t entries = c.g_eax;
  if (entries == 0) {
    c.ret(12);
    return;
  }
  guest_fill(entries, 0, total * BufferHeaderEntry::kSize);
  st32(self + GeometrySet::kHeaders, entries);
  uint32_t p = 0;
  for (uint32_t i = 0; i < headers_record_count(self); ++i) {
    uint32_t record = headers_record(self, i);
    uint32_t count = ld32(record + GeometryRecord::kElementCount);
    uint32_t source = 0;
    if (base != 0) {
      uint32_t row =
          base + (ld32(record + GeometryRecord::kSourceId) & GeometryRecord::kSourceIndexMask) *
                     GeometryOwner::kSourceEntrySize;
      source = ld32(row + GeometryOwner::kSourceObject);
    }
    bool grouped = false;
    if (source != 0) {
      c.vcall(site(4), source, 0);
      grouped = class_chain_contains(c.g_eax, guest_data::GroupNode_TypeDescriptor);
    }
    for (uint32_t k = 0; source != 0 && k < count; ++k) {
      uint32_t part =
          grouped ? guest_self_relative(source + GeometryOwner::kElementParts + 4 * k) : source;
      if (part == 0 || ld32(part + GeometryOwner::kWantsHeader) == 0) continue;
      uint32_t entry = entries + (p + k) * BufferHeaderEntry::kSize;
      c.icall_std(site(5), guest_addr::VertexBuffer_InitHeader, entry + BufferHeaderEntry::kHeader,
                  headers_element_data(record, k), entry + BufferHeaderEntry::kHeaderPtr);
      st32(entry + BufferHeaderEntry::kElement, k);
      st32(entry + BufferHeaderEntry::kRecord, i);
    }
    p += count;
  }
  c.ret(12);
}

// Every entry's header pointer (0 too) to the release routine, then the array.
GUEST_FUNCTION(0x23D650, BufferHeaders_Release) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_EmptyStateHandler, self, c.arg(0), c.arg(1));
  uint32_t entries = ld32(self + GeometrySet::kHeaders);
  if (entries != 0) {
    uint32_t total = headers_element_total(self);
    for (uint32_t e = 0; e < total; ++e) {
      c.icall_cdecl(site(2), guest_addr::VertexBuffer_UnbindAndWait,
                    ld32(entries + e * BufferHeaderEntry::kSize + BufferHeaderEntry::kHeaderPtr));
    }
    c.icall_cdecl(site(3), guest_addr::MemFree, entries);
  }
  c.ret(8);
}
