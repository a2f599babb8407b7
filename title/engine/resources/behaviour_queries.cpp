// The package's behaviour-block queries: the cells around a query point and the package's placed
// objects asked through the behaviour blocks (tag 7) of their data entries.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

namespace {

constexpr uint32_t kBlockQueryTag = 7;  // the behaviour block's tag

// The behaviour-block query record.
namespace BlockQueryRecord {
constexpr uint32_t kPoint = 0;
constexpr uint32_t kRadius = 20;
constexpr uint32_t kAnswered = 24;  // the package that answered
}  // namespace BlockQueryRecord

// The tag-7 block of an entry object, or 0.
uint32_t behaviour_block(GuestContext& c, uint32_t ret, uint32_t e) {
  if (e == 0) return 0;
  c.icall_this(ret, guest_addr::TaggedBlock_Find, e + ModelEntry::kTags, kBlockQueryTag);
  return c.g_eax;
}

// The objects' pass: every object whose box holds the point widened by the margin asks its
// current entry's block; the answers are ORed into `answer`.
uint8_t behaviour_objects(GuestContext& c, GuestSite site, uint32_t package, uint32_t root,
                          uint32_t q, uint32_t query_fn, uint8_t answer) {
  const float margin = ldf32(q + BlockQueryRecord::kRadius) + ldf32(guest_data::FloatOne);
  uint32_t margin_bits;
  std::memcpy(&margin_bits, &margin, 4);
  const int32_t objects = lds32(package + Package::kObjectCount);
  for (int32_t j = 0; j < objects; ++j) {
    const uint32_t o =
        ld32(package + Package::kObjectData) + PackageObject::kSize * static_cast<uint32_t>(j);
    c.icall_this(site(11), guest_addr::Aabb_ContainsPoint, o + PackageObject::kBoxMin,
                 q + BlockQueryRecord::kPoint, margin_bits);
    if (c.al() == 0) continue;
    const uint32_t e2 =
        root_entry_object(c, site(12), root + PackageDataRoot::kObjectEntries,
                          ld32(o + PackageObject::kEntry), PackageDataRoot::kEntrySize20);
    const uint32_t block = behaviour_block(c, site(13), e2);
    if (block == 0) continue;
    c.icall_this(site(14), query_fn, block, o, q);
    answer = static_cast<uint8_t>(answer | c.al());
  }
  return answer;
}

// Cell `number`'s entry asked through its behaviour block with `query_fn`, then the objects'
// pass: the cell's answer replaces `answer` when the entry has a block, the objects' are ORed.
// Call sites n to n + 2.
uint8_t behaviour_cell(GuestContext& c, GuestSite site, uint32_t n, uint32_t package,
                       uint32_t section, uint32_t root, uint32_t number, uint32_t item, uint32_t q,
                       uint32_t query_fn, uint8_t answer) {
  const uint32_t cell = section + Section::kCells + SectionCell::kSize * number;
  c.icall_this(site(n), guest_addr::Package_FindEntry92, root, ld32(cell + SectionCell::kEntry));
  const uint32_t block = behaviour_block(c, site(n + 1), c.g_eax);
  if (block != 0) {
    c.icall_this(site(n + 2), query_fn, block, item, q);
    answer = c.al();
  }
  return behaviour_objects(c, site, package, root, q, query_fn, answer);
}

}  // namespace

// (item, query, unused): the cells a sphere around the point reaches, each followed by the
// objects' pass; AL = the answer, the package stored in the query on a hit.
GUEST_FUNCTION(0x1EFF90, Package_QuerySphereBlocks) {
  const uint32_t self = c.g_ecx;
  const uint32_t item = c.arg(0), q = c.arg(1);
  uint8_t answer = 0;
  uint32_t root;
  const uint32_t section = package_section_of(c, site(1), self, &root);
  if (section != 0) {
    GuestLocal cells(c, 4 * section_sphere_cells_room(section));
    c.icall_this(site(2), guest_addr::Section_CollectCellsInSphere, section,
                 q + BlockQueryRecord::kPoint, ld32(q + BlockQueryRecord::kRadius), cells.addr());
    const uint32_t n = c.g_eax;
    for (uint32_t i = 0; i < n; ++i) {
      answer = behaviour_cell(c, site, 3, self, section, root, ld32(cells + 4 * i), item, q,
                              guest_addr::EdgeFaceMesh_FindNearest_Entry255D90, answer);
    }
    if (answer != 0) st32(q + BlockQueryRecord::kAnswered, self);
  }
  c.set_al(answer);
  c.ret(12);
}

// (item, query, unused): the point's cell and the objects' pass; AL = the answer.
GUEST_FUNCTION(0x1F0180, Package_QueryPointBlocks) {
  const uint32_t self = c.g_ecx;
  const uint32_t item = c.arg(0), q = c.arg(1);
  uint8_t answer = 0;
  uint32_t root;
  const uint32_t section = package_section_of(c, site(1), self, &root);
  if (section != 0) {
    c.icall_this(site(6), guest_addr::PlaneTree_FindLeaf,
                 guest_self_relative(section + Section::kPlaneTree), ld32(q), ld32(q + Vec4::kY),
                 ld32(q + Vec4::kZ), ld32(q + Vec4::kW));
    answer = behaviour_cell(c, site, 7, self, section, root, c.g_eax, item, q,
                            guest_addr::LargeObjectRoutine_Entry, 0);
  }
  c.set_al(answer);
  c.ret(12);
}
