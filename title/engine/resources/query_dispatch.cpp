// The package's query methods: a segment, point or volume query sent to the data entries of the
// cells it reaches and of the placed objects it may touch, each object's entry asked in the
// object's own frame.
#include "title/engine/resources/query_dispatch.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace {

// The handler that answers for entry object e under the selector, or 0 when the entry is
// skipped: the tag data the selector picks, or the entry itself.
uint32_t query_handler(GuestContext& c, uint32_t ret, uint32_t selector, uint32_t e) {
  // The entry's address goes in through a guest word and is read back after the call, so a
  // resolver that picks other data hands back that address in place of e.
  GuestLocal w(c, 4);
  st32(w.addr(), e);
  c.icall_this(ret, guest_addr::TagSelector_Resolve, selector, w.addr());
  const bool resolved = c.al() != 0;
  const uint32_t handler = ld32(w.addr());
  // An entry the resolver turns down still answers when the selector word is 0 or kAskUnmatched is
  // set. The handler is then whatever the word holds, which is e itself if the resolver left it
  // alone.
  if (resolved || ld32(selector + QuerySelector::kSelector) == 0 ||
      (ld32(selector + QuerySelector::kFlags) & QuerySelector::kAskUnmatched) != 0)
    return handler;
  return 0;
}

// Reads through e, so callers must rule out 0 first.
bool queryable(uint32_t e) { return (ld32(e + kEntryFlags) & kEntryQueryable) != 0; }

// The cell records lie inside the section itself, so this is plain address arithmetic with no
// load. The index is not checked against the cell count.
uint32_t cell_record(uint32_t section, uint32_t cell) {
  return section + Section::kCells + SectionCell::kSize * cell;
}

// Looks up the entry named by the cell record's own word. The result can be 0, which all three
// queries test for before using it.
uint32_t cell_entry(GuestContext& c, uint32_t ret, uint32_t root, uint32_t cell) {
  c.icall_this(ret, guest_addr::Package_FindEntry92, root, ld32(cell + SectionCell::kEntry));
  return c.g_eax;
}

// The entry object of a placed object's current entry, or 0.
uint32_t object_entry(GuestContext& c, uint32_t ret, uint32_t root, uint32_t object) {
  return root_entry_object(c, ret, root + PackageDataRoot::kObjectEntries,
                           ld32(object + PackageObject::kEntry), PackageDataRoot::kEntrySize20);
}

// The handler of a placed object's entry under the selector: 0 when the object has no entry,
// the entry is not queryable or the selector skips it. Call sites r1 and r2.
uint32_t object_handler(GuestContext& c, uint32_t r1, uint32_t r2, uint32_t root, uint32_t object,
                        uint32_t selector) {
  // The test for 0 has to come first, because queryable reads the word at e + 4.
  const uint32_t e = object_entry(c, r1, root, object);
  if (e == 0 || !queryable(e)) return 0;
  return query_handler(c, r2, selector, e);
}

// The cell's box tree, 0 for a cell without an object block.
uint32_t cell_tree(uint32_t cell) {
  // Both links are stored as distances from the field that holds them, so they must be resolved at
  // the field's own address. A copied value would point elsewhere.
  const uint32_t block = guest_self_relative(cell + SectionCell::kObjectBlock);
  return block != 0 ? guest_self_relative(block + CellObjects::kTree) : 0;
}

uint32_t package_object(uint32_t package, uint32_t index) {
  return ld32(package + Package::kObjectData) + PackageObject::kSize * index;
}

// The hit list holds 32-bit object indices, not addresses, in the order the box tree delivered
// them. Pass the result to package_object.
uint32_t package_hit(uint32_t package, uint32_t k) {
  return ld32(ld32(package + Package::kHitData) + 4 * k);
}

float f32_sub(uint32_t a, uint32_t b) { return ldf32(a) - ldf32(b); }

}  // namespace

// Virtual slot 16: (frame (not read), segment query, word (not read)).
GUEST_FUNCTION(0x1EFA80, Package_SegmentQuery) {
  using namespace SegmentQueryRecord;
  const uint32_t self = c.g_ecx;
  const uint32_t q = c.arg(1);
  uint32_t root;
  // Also fills root, which the entry lookups below need. Without a section the method still pops
  // its three arguments (12 bytes) and leaves the query untouched.
  const uint32_t section = package_section_of(c, site(1), self, &root);
  if (section == 0) {
    c.ret(12);
    return;
  }
  const uint32_t selector = q + kSelector;
  // Two bytes for each cell index plus 16 spare. A section of 4 cells gives 24, and the block
  // below reserves twice that.
  const uint32_t cells_room = 2 * ld32(section + Section::kCellCount) + 16;
  {
    // One 16-byte aligned scratch block: the end point at 0, the transposed matrix at 16, the
    // offset vector at 80 and the cell list at 96. The list comes last because its length varies.
    GuestLocal locals(c, 16 + 64 + 16 + 2 * cells_room, 16);
    const uint32_t end = locals.addr(), transposed = end + 16, offset = transposed + 64,
                   cells = offset + 16;
    // The query stores a start and a direction, while the cell collector wants two points. Start
    // (11, 5, 0, 1) with direction (1, 2, 3, 0) ends at (12, 7, 3, 1).
    for (uint32_t a = 0; a < 4; ++a)
      stf32(end + 4 * a, ldf32(q + kStart + 4 * a) + ldf32(q + kDirection + 4 * a));
    c.icall_this(site(2), guest_addr::Section_CollectCellsOnSegment, section, q + kStart, end,
                 cells);
    const uint32_t n = c.g_eax;
    // Asks handler h; true when a recorded hit stops the query.
    auto ask = [&](uint32_t h) {
      // The local start and direction must already be in the frame of h, since the bounds are
      // updated from the query just before the handler runs. The stop byte is read only after the
      // hit object is set, so a value written during that call counts.
      c.icall_this(site(3), guest_addr::Segment_UpdateLocalBounds, q);
      c.vcall(site(4), h, kHandlerSegmentSlot, q, 0u, 0u);
      if (c.g_eax == 0) return false;
      c.icall_this(site(5), guest_addr::Segment_SetHitObject, q, self);
      return ld8(q + kStop) != 0;
    };
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t cell = cell_record(section, ld16(cells + 2 * i));
      const uint32_t e = cell_entry(c, site(6), root, cell);
      if (e != 0 && queryable(e)) {
        const uint32_t h = query_handler(c, site(7), selector, e);
        if (h != 0) {
          // Cell entries work in the query's own frame, so the local fields are plain copies. They
          // are written again for each cell because the objects of the cell before may have left
          // their own frame there.
          guest_copy(q + kLocalStart, q + kStart, 16);
          guest_copy(q + kLocalDirection, q + kDirection, 16);
          if (ask(h)) break;
        }
      }
      // Leaves out this cell's objects only; the entries of the cells that follow are still asked.
      if ((ld32(selector + QuerySelector::kFlags) & QuerySelector::kSkipObjects) != 0) continue;
      // The hit list belongs to the package and is reused. Without this reset a cell with no tree
      // would go through the hits of the cell before it.
      st32(self + Package::kHitCount, 0);
      const uint32_t tree = cell_tree(cell);
      if (tree != 0)
        c.icall_cdecl(site(8), guest_addr::BoxTree_CollectOnSegment, tree, q,
                      self + Package::kHits);
      bool stop = false;
      const uint32_t hits = ld32(self + Package::kHitCount);
      // Nothing filters repeats across cells, so an object found through two cells is asked twice.
      // The stop flag ends this loop, and the test after it ends the cell loop.
      for (uint32_t k = 0; k < hits && !stop; ++k) {
        const uint32_t o = package_object(self, package_hit(self, k));
        const uint32_t box = o + PackageObject::kBoxMin;
        // Two box tests in the query's frame come before the entry lookup and the matrix work:
        // first box against box, then box against the segment itself. The answer is in the low
        // byte of eax only.
        c.icall_this(site(9), guest_addr::Aabb_Overlaps, box, q + kBox);
        if (c.al() == 0) continue;
        c.icall_this(site(10), guest_addr::Aabb_IntersectsSegment, box, q + kStart, q + kDirection);
        if (c.al() == 0) continue;
        const uint32_t h = object_handler(c, site(11), site(12), root, o, selector);
        if (h == 0) continue;
        // The transpose serves as the inverse, which holds for a rotation without scale. The
        // translation is taken off separately, by subtracting it from the start below.
        c.icall_this(site(13), guest_addr::Matrix4_Transpose, o + PackageObject::kTransform,
                     transposed);
        for (uint32_t a = 0; a < 3; ++a)
          stf32(offset + 4 * a,
                f32_sub(q + kStart + 4 * a, o + PackageObject::kTransform + 48 + 4 * a));
        // With w = 1 the x, y and z of the result are right, but its w is not 1, since the
        // transpose carries the translation in its last column. Offset (-9, 3, 0) with translation
        // (20, 2, 0) gives w = -180 + 6 + 0 + 1 = -173.
        st32(offset + Vec4::kW, ld32(guest_data::FloatOne));
        c.icall_std(site(14), guest_addr::Xgx_VectorTransform, q + kLocalStart, offset, transposed);
        // A direction has no position, so it is only rotated and no translation is subtracted.
        c.icall_std(site(15), guest_addr::Xgx_VectorTransform, q + kLocalDirection, q + kDirection,
                    transposed);
        stop = ask(h);
      }
      if (stop) break;
    }
  }
  c.ret(12);
}

// Virtual slot 17: (point contact query).
GUEST_FUNCTION(0x1F0320, Package_PointQuery) {
  using namespace PointQuery;
  const uint32_t self = c.g_ecx;
  const uint32_t q = c.arg(0);
  uint32_t root;
  const uint32_t section = package_section_of(c, site(1), self, &root);
  if (section == 0) {
    c.ret(4);
    return;
  }
  const uint32_t selector = q + kSelector;
  // The leaf number that comes back is used directly as the cell index below. The point is passed
  // by value, as four raw words.
  c.icall_this(site(2), guest_addr::PlaneTree_FindLeaf,
               guest_self_relative(section + Section::kPlaneTree), ld32(q + kPoint),
               ld32(q + kPoint + Vec4::kY), ld32(q + kPoint + Vec4::kZ),
               ld32(q + kPoint + Vec4::kW));
  const uint32_t e = cell_entry(c, site(3), root, cell_record(section, c.g_eax));
  if (e != 0) {
    // The cell entry is asked without the queryable test that the other two queries make. Its
    // answer is not read, because the query is still in its own frame and no result has to be
    // moved.
    const uint32_t h = query_handler(c, site(4), selector, e);
    if (h != 0) c.vcall(site(5), h, kHandlerPointSlot, q);
  }
  if ((ld32(selector + QuerySelector::kFlags) & QuerySelector::kSkipObjects) == 0) {
    GuestLocal locals(c, 32 + 64 + 16 + 16 + 16, 16);
    const uint32_t box = locals.addr(), transposed = box + 32, v = transposed + 64, out = v + 16,
                   point = out + 16;
    // Half the width of the test box in x and z. Point (25, 4, 1) with y bounds -1 and 6 gives the
    // box (24, -1, 0) to (26, 6, 2). It is built once, before the loop starts to move the query's
    // fields.
    const float k = ldf32(guest_data::FloatOne);
    const float x = ldf32(q + kPoint), z = ldf32(q + kPoint + Vec4::kZ);

    stf32(box + BoundingBox::kMin + Vec4::kX, x - k);
    st32(box + BoundingBox::kMin + Vec4::kY, ld32(q + kLowY));
    stf32(box + BoundingBox::kMin + Vec4::kZ, z - k);
    st32(box + BoundingBox::kMin + Vec4::kW, 0);
    stf32(box + BoundingBox::kMax + Vec4::kX, x + k);
    st32(box + BoundingBox::kMax + Vec4::kY, ld32(q + kHighY));
    stf32(box + BoundingBox::kMax + Vec4::kZ, z + k);
    st32(box + BoundingBox::kMax + Vec4::kW, 0);
    // The y fields moved with the object's frame: the bounds and the four result y values.
    auto shift_y = [&](float dy) {
      // Moves the y of all four blocks, answered or not, so that values from earlier handlers
      // share the frame of the one about to run. A call with -ty must be matched by one with +ty.
      stf32(q + kLowY, ldf32(q + kLowY) + dy);
      stf32(q + kHighY, ldf32(q + kHighY) + dy);
      for (uint32_t j = 0; j < kResultBlocks; ++j) {
        const uint32_t y = q + kResults + kResultSize * j + kResultY;
        stf32(y, ldf32(y) + dy);
      }
    };
    // out = M (v with w = 0) + T, all four components.
    auto to_world = [&](uint32_t o, uint32_t at) {
      // Setting w to 0 keeps the transform from adding the translation, which the loop below adds
      // instead. The old w is dropped: (1, 1, 1, 9) under translation (20, 2, 0, 1) becomes (21,
      // 3, 1, 1).
      guest_copy(v, at, 12);
      st32(v + Vec4::kW, 0);
      c.icall_std(site(6), guest_addr::Xgx_VectorTransform, out, v, o + PackageObject::kTransform);
      for (uint32_t a = 0; a < 4; ++a)
        stf32(at + 4 * a,
              ldf32(out + 4 * a) + ldf32(o + PackageObject::kTransform + Matrix4::element(3, a)));
    };
    // Walks the package's whole object array and uses neither a box tree nor the hit list. The
    // count is signed, so zero or less runs no pass.
    const int32_t objects = lds32(self + Package::kObjectCount);
    for (int32_t j = 0; j < objects; ++j) {
      const uint32_t o = package_object(self, static_cast<uint32_t>(j));
      c.icall_this(site(7), guest_addr::Aabb_Overlaps, o + PackageObject::kBoxMin, box);
      if (c.al() == 0) continue;
      const uint32_t h = object_handler(c, site(8), site(9), root, o, selector);
      if (h == 0) continue;
      const uint32_t t = o + PackageObject::kTransform + Matrix4::kTranslation;
      // Held in a local so that both shifts use the same amount, whatever the handler does in
      // between.
      const float ty = ldf32(t + Vec4::kY);
      c.icall_this(site(10), guest_addr::Matrix4_Transpose, o + PackageObject::kTransform,
                   transposed);
      // The query's own point is overwritten with its position in the object's frame, so
      // everything from here to the end of the pass must be undone before the next object is
      // tested.
      for (uint32_t a = 0; a < 4; ++a) stf32(point + 4 * a, f32_sub(q + kPoint + 4 * a, t + 4 * a));
      c.icall_std(site(11), guest_addr::Xgx_VectorTransform, q + kPoint, point, transposed);
      shift_y(-ty);
      c.vcall(site(12), h, kHandlerPointSlot, q);
      // Bit b set means block b holds a result in the object's frame. An answer of 5 moves blocks
      // 0 and 2 and leaves 1 and 3 alone. It is saved first because the transforms below are calls
      // too.
      const uint32_t answer = c.g_eax;
      if (answer != 0) {
        for (uint32_t b = 0; b < kResultBlocks; ++b) {
          if ((answer & (1u << b)) == 0) continue;
          for (uint32_t n = 0; n < kResultVectors; ++n)
            to_world(o, q + kResults + kResultSize * b + 16 * n);
        }
      }
      // Runs whether or not the handler answered, since the next object and the caller both read
      // the query in its own frame. The point is computed back through the matrix, not restored
      // from a copy.
      to_world(o, q + kPoint);
      shift_y(ty);
    }
  }
  c.ret(4);
}

// Virtual slot 18: (frame, volume query, flags).
GUEST_FUNCTION(0x1F08F0, Package_VolumeQuery) {
  using namespace VolumeQuery;
  const uint32_t self = c.g_ecx;
  const uint32_t frame = c.arg(0), q = c.arg(1), flags = c.arg(2);
  uint32_t root;
  const uint32_t section = package_section_of(c, site(1), self, &root);
  if (section == 0) {
    c.ret(12);
    return;
  }
  const uint32_t selector = q + kSelector;
  {
    GuestLocal cells(c, 4 * section_sphere_cells_room(section));
    // One cell unless the sphere mode says otherwise; the else branch then fills just the first
    // word of the list.
    uint32_t n = 1;
    if ((ld8(q + kMode) & kModeSphere) != 0) {
      // The radius is handed over as the raw bits of its float. Unlike the segment query's list,
      // this one has 32-bit entries.
      c.icall_this(site(2), guest_addr::Section_CollectCellsInSphere, section, q + kCentre,
                   ld32(q + kRadius), cells.addr());
      n = c.g_eax;
    } else {
      c.icall_this(site(3), guest_addr::Section_FindLeaf, section, q + kCentre);
      st32(cells.addr(), c.g_eax);
    }
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t e = cell_entry(c, site(4), root, cell_record(section, ld32(cells + 4 * i)));
      if (e == 0 || !queryable(e)) continue;
      const uint32_t h = query_handler(c, site(5), selector, e);
      if (h == 0) continue;
      // Set again before each handler call, so nothing left by the call before carries over.
      // Position -1 marks a cell entry, and the frame is the caller's.
      st32(q + kCleared, 0);
      st32(q + kPosition, 0xFFFFFFFFu);
      guest_copy(q + kFrame, frame, 64);
      c.vcall(site(6), h, kHandlerVolumeSlot, q, 0u, 0u, flags);
    }
    if ((ld32(selector + QuerySelector::kFlags) & QuerySelector::kSkipObjects) == 0) {
      st32(self + Package::kHitCount, 0);
      // Only the first listed cell's tree is searched, even when the sphere reached several: with
      // cells 1 and 3 listed, the objects come from cell 1.
      const uint32_t tree = cell_tree(cell_record(section, ld32(cells.addr())));
      if (tree != 0) {
        c.icall_cdecl(site(7), guest_addr::BoxTree_CollectInSphere, tree, q + kCentre,
                      ld32(q + kRadius), self + Package::kHits);
      }
      const uint32_t hits = ld32(self + Package::kHitCount);
      for (uint32_t k = 0; k < hits; ++k) {
        const uint32_t o = package_object(self, package_hit(self, k));
        c.icall_this(site(8), guest_addr::Aabb_ContainsPoint, o + PackageObject::kBoxMin,
                     q + kCentre, ld32(q + kRadius));
        if (c.al() == 0) continue;
        const uint32_t h = object_handler(c, site(9), site(10), root, o, selector);
        if (h == 0) continue;
        st32(q + kCleared, 0);
        // This is the place in the hit list, not the object index: when the tree delivers objects
        // 1 and 0, object 1 gets position 0.
        st32(q + kPosition, k);
        guest_copy(q + kFrame, o + PackageObject::kTransform, 64);
        // A fresh copy for each object, so the added bit does not reach the next one. Flags 0x10
        // become 0x12 for an object with the bit set.
        uint32_t f = flags;
        if ((ld8(o + PackageObject::kFlags) & kObjectVolumeFlagBit) != 0)
          f |= kVolumeObjectFlag;
        c.vcall(site(11), h, kHandlerVolumeSlot, q, 0u, 0u, f);
      }
    }
  }
  c.ret(12);
}
