// A package's section and the plain accessors of its records and bounds, with the record lookups
// behind them: the keyed asset-record search, the nearest asset point and the plane-tree segment
// walk's forwarder.
#include "title/engine/resources/section.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_world_entities_8.h"

uint32_t root_entry_object(GuestContext& c, uint32_t ret, uint32_t table, uint32_t id,
                           uint32_t size) {
  c.icall_cdecl(ret, guest_addr::IdTable_Find, id, table, size);
  const int32_t index = static_cast<int32_t>(c.g_eax);
  if (index < 0) return 0;
  const uint32_t entry = id_table_entry(table, static_cast<uint32_t>(index), size);
  return entry != 0 ? ld32(entry + PackageDataRoot::kEntryObject) : 0;
}

uint32_t package_section_of(GuestContext& c, uint32_t ret, uint32_t package, uint32_t* root) {
  *root = 0;
  const uint32_t file = ld32(package + Package::kFile);
  if (file == 0) return 0;
  const uint32_t data = ld32(file + DataPackage::kRoot);
  if (data == 0) return 0;
  *root = data;
  return root_entry_object(c, ret, data + PackageDataRoot::kSections, ld32(package + Package::kId),
                           PackageDataRoot::kEntrySize16);
}

namespace {

// The section's bounds box into out through the scene base's box builder; false (out untouched)
// without a section.
bool package_section_bounds(GuestContext& c, GuestSite site, uint32_t package, uint32_t out) {
  uint32_t root;
  const uint32_t section = package_section_of(c, site(1), package, &root);
  if (section == 0) return false;
  GuestLocal box(c, BoundingBox::kSize);
  c.icall_this(site(2), guest_addr::ResourceObj_GetBounds, section, box.addr(), root);
  guest_copy(out, box.addr(), BoundingBox::kSize);
  return true;
}

uint32_t section_record(uint32_t section, int32_t index) {
  return guest_self_relative(section + Section::kRecords) +
         AssetRecord::kSize * static_cast<uint32_t>(index);
}

}  // namespace

GUEST_FUNCTION(0x1EFA30, ResourceObj_GetObject132) {
  uint32_t root;
  c.g_eax = package_section_of(c, site(1), c.g_ecx, &root);
  c.ret(0);
}

// The section's bounds into out; nothing is written without a section.
GUEST_FUNCTION(0x1EF960, Package_GetSectionBounds) {
  package_section_bounds(c, site, c.g_ecx, c.arg(0));
  c.ret(4);
}

// (out, flags): the section's bounds through the package's transform into out; 1. Without a
// section out is left as it was.
GUEST_FUNCTION(0x1EFA00, Package_GetBounds) {
  const uint32_t self = c.g_ecx;
  const uint32_t out = c.arg(0), flags = c.arg(1);
  {
    GuestLocal box(c, BoundingBox::kSize);
    if (package_section_bounds(c, site, self, box.addr()))
      c.icall_this(site(3), guest_addr::SceneNode_AccumulateBox, self, box.addr(), out, flags);
  }
  c.g_eax = 1;
  c.ret(8);
}

// this = the IdTable header of the asset records; (id): the record index or -1.
GUEST_FUNCTION(0x1ED4D0, IdTable80_Find) {
  const uint32_t table = c.g_ecx;
  const uint32_t id = c.arg(0);
  int32_t result = -1;
  if (static_cast<int32_t>(id) >= 0 && id < TypedId::kFirstTyped) {
    if (static_cast<int32_t>(id) < lds16(table + IdTable::kCount))
      result = static_cast<int32_t>(id);
  } else {
    const int32_t keyed = lds16(table + IdTable::kKeyedCount);
    if (keyed > 0) {
      const uint32_t base = guest_self_relative(table + IdTable::kEntries);
      int32_t lo = 0, hi = keyed - 1, mid = keyed / 2;
      for (;;) {
        const uint32_t key = ld32(base + AssetRecord::kSize * static_cast<uint32_t>(mid));
        if (key == id) {
          result = mid;
          break;
        }
        if (mid == lo) break;
        if (key > id) {
          hi = mid;
          mid = (lo + hi) / 2;
        } else {
          lo = mid;
          mid = (lo + hi + 1) / 2;
        }
      }
    }
  }
  c.g_eax = static_cast<uint32_t>(result);
  c.ret(4);
}

// (point, exclude mask): the record with the point item nearest to the point (squared distance,
// single precision, strictly nearer replaces), skipping excluded records and masked items; -1.
GUEST_FUNCTION(0x1EE650, Section_FindNearestAssetRecord) {
  const uint32_t section = c.g_ecx;
  const uint32_t point = c.arg(0), exclude = c.arg(1);
  float best = ldf32(guest_data::LargeDistanceSentinel);
  int32_t result = -1;
  const int32_t count = lds16(section + Section::kRecordCount);
  const float px = ldf32(point + Vec4::kX), py = ldf32(point + Vec4::kY),
              pz = ldf32(point + Vec4::kZ);
  for (int32_t r = 0; r < count; ++r) {
    const uint32_t record = section_record(section, r);
    if (ld16(record + AssetRecord::kKind) == AssetRecord::kKindExcluded) continue;
    const int32_t items = lds32(record + AssetRecord::kPointCount);
    const uint32_t base = guest_self_relative(record + AssetRecord::kPoints);
    for (int32_t k = 0; k < items; ++k) {
      const uint32_t item = base + AssetPoint::kSize * static_cast<uint32_t>(k);
      if ((ld32(item + AssetPoint::kFlags) & exclude) != 0) continue;
      const float dx = px - ldf32(item + AssetPoint::kX);
      const float dy = py - ldf32(item + AssetPoint::kY);
      const float dz = pz - ldf32(item + AssetPoint::kZ);
      const float d = dx * dx + dy * dy + dz * dz;
      if (d < best) {
        best = d;
        result = r;
      }
    }
  }
  c.g_eax = static_cast<uint32_t>(result);
  c.ret(8);
}

// this = the plane tree; (from, to: 16-byte points by value, out): the walk with two zero words.
GUEST_FUNCTION(0x1ED470, PlaneTree_WalkSegmentDefault) {
  const uint32_t tree = c.g_ecx;
  uint32_t w[9];
  for (int i = 0; i < 9; ++i) w[i] = c.arg(i);
  c.icall_this(site(1), guest_addr::PlaneTree_CollectSegmentLeaves, tree, w[0], w[1], w[2], w[3],
               w[4], w[5], w[6], w[7], w[8], 0u, 0u);
  c.ret(36);
}

GUEST_FUNCTION(0x1EEB10, Section_FindAssetRecord) {
  const uint32_t section = c.g_ecx;
  c.call_this(site(1), IdTable80_Find, section + Section::kRecordTable, c.arg(0));
  const int32_t index = static_cast<int32_t>(c.g_eax);
  c.g_eax = index < 0 ? 0 : section_record(section, index);
  c.ret(4);
}

GUEST_FUNCTION(0x1EEB50, Section_FindAssetRecordAt) {
  const uint32_t section = c.g_ecx;
  c.call_this(site(1), Section_FindNearestAssetRecord, section, c.arg(0), c.arg(1));
  const int32_t index = static_cast<int32_t>(c.g_eax);
  c.g_eax = index < 0 ? 0 : section_record(section, index);
  c.ret(8);
}

// (portal index): the PortalRecord, or 0 for an index not below the count (unsigned).
GUEST_FUNCTION(0x1EED50, Section_GetRecord68) {
  const uint32_t section = c.g_ecx;
  const uint32_t index = c.arg(0);
  c.g_eax = index >= ld32(section + Section::kPortalCount)
                ? 0
                : guest_self_relative(section + Section::kPortals) + PortalRecord::kSize * index;
  c.ret(4);
}
