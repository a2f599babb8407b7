// Counted arrays of block-set entries (each owning an object array and two blocks) and the
// bounds of an edge-face mesh's points.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/aabb.h"
#include "title/engine/large_routine_driver/mesh_queries.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// Both bits together ask a deleting function to destroy the whole counted array and then free its
// block.
constexpr uint32_t kArrayDeleteFlags = BlockSetEntry::kFlagArray | BlockSetEntry::kFlagFree;

// The release of one entry; its calls return at site(first) and site(first + 1).
void release_entry(GuestContext& c, GuestSite site, uint32_t first, uint32_t entry) {
  // The pointer addresses the first object; the count word lies just before it and starts the heap
  // block.
  uint32_t objects = ld32(entry + BlockSetEntry::kObjects);
  if (objects != 0) {
    // An empty array has no first object whose vtable could be used, so its block is freed here
    // from the count word. Otherwise the objects' own slot 0 gets both flags and is left to free
    // the block.
    if (ld32(objects - ArrayCookie::kSize) == 0) {
      c.icall_cdecl(site(first), guest_addr::MemFree, objects - ArrayCookie::kSize);
    } else {
      c.vcall(site(first + 1), objects, 0, kArrayDeleteFlags);
    }
  }
  // Each pointer is cleared once its block is gone, so releasing the same entry again makes no
  // calls.
  st32(entry + BlockSetEntry::kObjects, 0);
  uint32_t a = ld32(entry + BlockSetEntry::kBlockA);
  if (a != 0) c.icall_cdecl(site(first + 2), guest_addr::MemFree, a);
  st32(entry + BlockSetEntry::kBlockA, 0);
  uint32_t b = ld32(entry + BlockSetEntry::kBlockB);
  if (b != 0) c.icall_cdecl(site(first + 3), guest_addr::MemFree, b);
  st32(entry + BlockSetEntry::kBlockB, 0);
}

// Grows around the points it takes. The box must start inverted, with lo above hi, so that the
// first point can replace both. The two tests are independent for the same reason: one coordinate
// may set lo and hi at once. A NaN fails both and changes nothing.
struct BoundsBox {
  float lo[3], hi[3];
  void take(uint32_t p) {
    for (uint32_t i = 0; i < 3; ++i) {
      float v = ldf32(p + 4 * i);
      if (v < lo[i]) lo[i] = v;
      if (v > hi[i]) hi[i] = v;
    }
  }
};

}  // namespace

// Frees what the entry owns but not the entry itself, so it also suits entries inside an array.
GUEST_FUNCTION(0x254180, BlockSetEntry_Release) {
  release_entry(c, site, 1, c.g_ecx);
  c.ret(0);
}

// (holder, count): a counted array of count entries with their owned fields cleared.
GUEST_FUNCTION(0x2541E0, BlockSetArray_Create) {
  uint32_t holder = c.g_ecx;
  uint32_t count = c.arg(0);
  // Three entries of 28 bytes need 3 x 28 + 4 = 88 bytes, the last 4 for the count word.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, count * BlockSetEntry::kSize + ArrayCookie::kSize, 0u);
  uint32_t block = c.g_eax;
  // On failure the holder still records the requested count, so the entries pointer, not the
  // count, tells whether an array exists.
  if (block == 0) {
    st32(holder + BlockSetArray::kEntries, 0);
    st32(holder + BlockSetArray::kCount, count);
    c.ret(4);
    return;
  }
  st32(block + ArrayCookie::kCount, count);
  for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
    // Only the four words from the object array on are cleared; the rest of the entry keeps what
    // the allocator left there.
    uint32_t entry = block + ArrayCookie::kSize + BlockSetEntry::kSize * static_cast<uint32_t>(i);
    st32(entry + BlockSetEntry::kObjects, 0);
    st32(entry + BlockSetEntry::kBlockA, 0);
    st32(entry + BlockSetEntry::kWord20, 0);
    st32(entry + BlockSetEntry::kBlockB, 0);
  }
  st32(holder + BlockSetArray::kEntries, block + ArrayCookie::kSize);
  st32(holder + BlockSetArray::kCount, count);
  c.ret(4);
}

// Slot 0 of the entries: one entry, or (flags bit 1) the counted array from its first entry,
// released from the last; freed on bit 0. EAX = the entry or the block.
GUEST_FUNCTION(0x254240, BlockSetEntry_VecDelete) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  if ((flags & BlockSetEntry::kFlagArray) == 0) {
    deleting_dtor_frame(c, site(2), [&](uint32_t entry) { release_entry(c, site, 3, entry); });
    return;
  }
  uint32_t block = self - ArrayCookie::kSize;
  uint32_t count = ld32(block + ArrayCookie::kCount);
  // Counts down without wrapping: a count of 3 visits 2, 1, 0, and a count of 0 visits nothing.
  // Site numbers 7 to 10 belong to this loop and 3 to 6 to the single form.
  for (uint32_t i = count; i-- > 0;) release_entry(c, site, 7, self + BlockSetEntry::kSize * i);
  bool free_block = (flags & BlockSetEntry::kFlagFree) != 0;
  if (free_block) c.icall_cdecl(site(1), guest_addr::MemFree, block);
  c.g_eax = block;
  c.ret(4);
}

GUEST_FUNCTION(0x254300, BlockSetArray_Destroy) {
  uint32_t holder = c.g_ecx;
  uint32_t entries = ld32(holder + BlockSetArray::kEntries);
  // With no entries the holder is left as it is, including a count stored by a failed creation.
  if (entries != 0) {
    c.call_this(site(1), BlockSetEntry_VecDelete, entries, kArrayDeleteFlags);
    st32(holder + BlockSetArray::kEntries, 0);
    st32(holder + BlockSetArray::kCount, 0);
  }
  c.ret(0);
}

// (mesh, box): the bounds of the chains' points and of the fans' first c - 2 vertices.
GUEST_FUNCTION(0x254320, PointBlock_ComputeBounds) {
  uint32_t mesh = c.g_ecx;
  uint32_t out = c.arg(0);
  float lo0 = ldf32(guest_data::EmptyBoxMinimum), hi0 = ldf32(guest_data::EmptyBoxMaximum);
  BoundsBox box{{lo0, lo0, lo0}, {hi0, hi0, hi0}};
  // The offset is relative to its own field, so the field's address is added and not just the
  // mesh's.
  uint32_t chain = mesh + EdgeFaceMesh::kChains + static_cast<uint32_t>(lds32(mesh + EdgeFaceMesh::kChains));
  for (int32_t n = 0; n < lds32(mesh + EdgeFaceMesh::kChainCount); ++n) {
    uint32_t points = ld8(chain + MeshUnit::kCount);
    // A chain with count n has n + 1 units, each with a point, so a count of 0 still adds one
    // point.
    for (uint32_t j = 0; j <= points; ++j) box.take(chain + MeshUnit::kSize * j + MeshUnit::kPoint);
    chain += MeshUnit::kSize * (points + 1);
  }
  uint32_t fan = mesh + EdgeFaceMesh::kFans + static_cast<uint32_t>(lds32(mesh + EdgeFaceMesh::kFans));
  for (int32_t n = 0; n < lds32(mesh + EdgeFaceMesh::kFanCount); ++n) {
    uint32_t count = ld8(fan + MeshUnit::kCount);
    // Adding 2 to i avoids an unsigned wrap of count - 2 for counts 0 and 1. A count of 5 takes
    // the vertices in units 1 to 3.
    for (uint32_t i = 0; i + 2 < count; ++i) box.take(fan + MeshUnit::kSize * (i + 1) + MeshUnit::kVertex);
    // A fan occupies its header unit and at least two vertex units: count 5 steps 6 units, counts
    // 0 to 2 step 3.
    fan += MeshUnit::kSize * ((count > 2 ? count : 2) + 1);
  }
  for (uint32_t i = 0; i < 3; ++i) {
    stf32(out + Aabb::kMin + 4 * i, box.lo[i]);
    stf32(out + Aabb::kMax + 4 * i, box.hi[i]);
  }
  st32(out + Aabb::kMin + Vec4::kW, 0);
  st32(out + Aabb::kMax + Vec4::kW, 0);
  c.ret(4);
}
