// Streaming of level data: which section entries of each package file must be resident for the
// view items' cells and points (released, marked or requested), then, per package, the objects
// of the resident cells that the view shapes touch, requested or released by distance.
#include "title/engine/data_packages/streaming.h"

#include <cmath>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/asset_manager_util.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

// Bit n sits in word n / 32 at position n % 32, so entry 40 is bit 8 of word 1. Nothing checks the
// range, so n must stay below 128.
struct Bits128 {
  uint32_t w[4] = {0, 0, 0, 0};
  bool has(uint32_t n) const { return (w[n / 32] >> (n % 32) & 1) != 0; }
};

// The guest-memory twin of Bits128::has, with `words` the address of the first word: bit 40 is bit
// 8 of the word at words + 4. The setters below rewrite the whole word, keeping the other 31 bits.
bool guest_bit(uint32_t words, uint32_t n) {
  return (ld32(words + 4 * (n / 32)) >> (n % 32) & 1) != 0;
}
void guest_set_bit(uint32_t words, uint32_t n) {
  st32(words + 4 * (n / 32), ld32(words + 4 * (n / 32)) | (1u << (n % 32)));
}
void guest_clear_bit(uint32_t words, uint32_t n) {
  st32(words + 4 * (n / 32), ld32(words + 4 * (n / 32)) & ~(1u << (n % 32)));
}

// A box corner {v, v, v, 0}.
void put_corner(uint32_t at, uint32_t v) {
  // The value is moved as a raw word, not as a float, so its bit pattern arrives unchanged.
  guest_fill32(at, v, 3);
  st32(at + ::Vec4::kW, 0);
}

// Both accessors read guest memory afresh on each call, so a loop using them sees a count or data
// pointer changed by a call in its body. The index is not checked.
uint32_t streaming_list_count(uint32_t array) { return ld32(array + WordList::kCount); }
uint32_t streaming_list_at(uint32_t array, uint32_t i) { return ld32(ld32(array + WordList::kData) + 4 * i); }

// One call's working state and the calls it makes, with the routine's call sites.
struct StreamingPass {
  GuestContext& c;
  GuestSite site;
  uint32_t self;

  uint32_t section_of(uint32_t package) {
    c.icall_this(site(1), guest_addr::ResourceObj_GetObject132, package);
    return c.g_eax;
  }
  // The code here tells apart 0 (absent), Streaming::kResident (3) and anything else, which counts
  // as present but not yet usable.
  uint32_t entry_state(uint32_t root, uint32_t id, uint32_t flag) {
    c.icall_this(site(2), guest_addr::Package_GetEntryState84, root, id, flag);
    return c.g_eax;
  }
  void advance(uint32_t root, uint32_t id) {
    c.icall_this(site(3), guest_addr::PackageEntry_AdvanceState, root, id);
  }
  // Two forms are used: flag 0 with priority 0 for objects a shape already touches, and flag 1
  // with a priority at or just under kStreamPriority for everything else.
  void request(uint32_t root, uint32_t id, uint32_t flag, uint32_t priority) {
    c.icall_this(site(4), guest_addr::DataPackage_EnsurePart, root, id, flag,
                 priority);  // DataPackage_RequestEntry
  }
  void add_unique(uint32_t array, uint32_t word) {
    c.icall_cdecl(site(5), guest_addr::PtrArray_AddUnique, array, word);  // GrowArray_AddUnique
  }
  // Appends a word, growing the array by its step of 4 elements when it is full.
  void append(uint32_t array, uint32_t word) {
    uint32_t count = streaming_list_count(array);
    // From an empty list the first append takes capacity 0 to 4 (16 bytes), and the fifth takes it
    // to 8.
    if (ld32(array + WordList::kCapacity) < count + 1) {
      uint32_t capacity = ld32(array + WordList::kCapacity) + Streaming::kWorkGrowBy;
      c.icall_cdecl(site(6), guest_addr::MemRealloc, ld32(array + WordList::kData), capacity * 4);
      // The block may have moved, so the new pointer must be stored before the write below reloads
      // it.
      st32(array + WordList::kData, c.g_eax);
      st32(array + WordList::kCapacity, capacity);
    }
    st32(ld32(array + WordList::kData) + 4 * count, word);
    st32(array + WordList::kCount, count + 1);
  }
  uint32_t file_root(uint32_t package) {
    uint32_t file = ld32(package + Package::kFile);
    return file != 0 ? ld32(file + PackageFile::kDataPackage) : 0;
  }
  // The SectionCell of a cell state, by its location code; 0 when package or section is missing.
  uint32_t section_cell_of(uint32_t state) {
    // The code packs slot and cell number: in the tests 0x102 means cell 2 of the package in slot
    // 1.
    uint32_t code = ld16(state + CellState::kLocation);
    uint32_t p = asset_manager_package(self, code >> LocationCode::kSlotShift);
    if (p == 0) return 0;
    uint32_t s = section_of(p);
    if (s == 0) return 0;
    return s + Section::kCells + (code & LocationCode::kCellMask) * SectionCell::kSize;
  }
  // Goes from the record's index to a row of the data root's table, then to the low bits of that
  // row's load index. A stored 0x80C8 gives id 200, the top bit being masked off. The table's
  // address is kept as an offset from its own field.
  uint32_t object_entry_id(uint32_t root, uint32_t record) {
    uint32_t entries = guest_self_relative(root + PackageDataRoot::kCellEntryBase);
    uint32_t row =
        entries + ld32(record + CellDependent::kEntryIndex) * PackageDataRoot::kEntrySize16;
    return ld16(row + CellEntry::kLoadIndex) & CellEntry::kLoadIndexMask;
  }
  uint32_t cell_entry(uint32_t root, uint32_t cell) {
    c.icall_this(site(7), guest_addr::Package_FindEntry92, root, ld32(cell + SectionCell::kEntry));
    return c.g_eax;
  }
  // The dependent's index j also picks its Array104 record and its bit in kLoadedItems, so the
  // three must be kept in step.
  void clear_pair(uint32_t state, uint32_t j) {
    c.icall_this(site(8), guest_addr::Array104_Clear,
                 ld32(state + CellState::kItems + RecordArray::kData) + j * Array104::kSize);
  }

  void stage1(uint32_t file, uint32_t cells, uint32_t pkgs, uint32_t mode, bool idle);
  void stage2(uint32_t package);
  void release_cell_objects(uint32_t root, uint32_t cell, uint32_t state);
};

// Brings the section entries of one package file in line with what the view needs: collect the
// cells in view, compare their needed entries with the resident set, release the surplus, let the
// packages unload cells, then request what is lacking. The caller must pass a file whose data root
// is not null, since it is read without a test. `cells` and `pkgs` are scratch lists shared by
// successive calls.
void StreamingPass::stage1(uint32_t file, uint32_t cells, uint32_t pkgs, uint32_t mode, bool idle) {
  uint32_t root = ld32(file + PackageFile::kDataPackage);
  // Dropping just the counts keeps the blocks allocated for the previous file, ready for reuse.
  st32(cells + WordList::kCount, 0);
  st32(pkgs + WordList::kCount, 0);
  uint32_t items = self + AssetManager::kViewItems;
  for (uint32_t i = 0; i < streaming_list_count(items); ++i) {
    uint32_t item = streaming_list_at(items, i);
    uint32_t own = item + ViewItem::kCells0;
    for (uint32_t k = 0; k < streaming_list_count(own); ++k) {
      uint32_t state = streaming_list_at(own, k);
      uint32_t p = asset_manager_package(
          self, ld16(state + CellState::kLocation) >> LocationCode::kSlotShift);
      if (p != 0 && ld32(p + Package::kFile) == file) {
        add_unique(cells, state);
        // One cell per item is enough for this file. Items may share a cell, hence the unique add.
        break;
      }
    }
    uint32_t points = item + ViewItem::kPoints;
    for (uint32_t k = 0; k < streaming_list_count(points); ++k) {
      uint32_t q = ld32(points + WordList::kData) + k * ::Vec4::kSize;
      c.icall_this(site(9), guest_addr::AssetManager_PackageAtPoint, self, q);
      uint32_t p = c.g_eax;
      // A point that leads to another file or to no tree passes the turn to the next point; the
      // first that yields a cell ends the search.
      if (p == 0 || ld32(p + Package::kFile) != file) continue;
      uint32_t s = section_of(p);
      // A section without a plane tree has no cell for the point.
      uint32_t tree = s != 0 ? guest_self_relative(s + Section::kPlaneTree) : 0;
      if (tree == 0) continue;
      c.icall_this(site(10), guest_addr::PlaneTree_FindLeaf, tree, ld32(q + ::Vec4::kX),
                   ld32(q + ::Vec4::kY), ld32(q + ::Vec4::kZ), ld32(q + ::Vec4::kW));
      add_unique(cells, package_cell_state(p, c.g_eax));
      break;
    }
  }
  Bits128 release, load;
  bool busy = false, want = false;
  // This is the address of the live set, not a copy, so bits changed below are seen by later reads
  // in the same call.
  uint32_t current = ld32(root + PackageDataRoot::kResidentSet) + ResidentEntrySet::kBits;
  // With mode 0 both sets stay empty: nothing is released or requested, and the pass merely clears
  // the bits of entries found absent.
  if (mode != 0 && asset_manager_package_count(self) != 0) {
    for (uint32_t i = 0; i < asset_manager_package_count(self); ++i) {
      uint32_t p = asset_manager_package_at(self, i);
      // Packages are matched by data root, because several can share one and each must get the
      // chance to unload its cells.
      if (file_root(p) == root) append(pkgs, p);
    }
    Bits128 needed;
    for (uint32_t k = 0; k < streaming_list_count(cells); ++k) {
      uint32_t sc = section_cell_of(streaming_list_at(cells, k));
      if (sc == 0) continue;
      for (uint32_t w = 0; w < 4; ++w)
        needed.w[w] |= ld32(sc + SectionCell::kNeededEntries + 4 * w);
    }
    // With entry 3 resident and entries 5 and 40 needed, release gets bit 3 of word 0, and load
    // gets bit 5 of word 0 and bit 8 of word 1. An entry in both sets is left alone.
    for (uint32_t w = 0; w < 4; ++w) {
      uint32_t cur = ld32(current + 4 * w);
      release.w[w] = cur & ~needed.w[w];
      load.w[w] = needed.w[w] & ~cur;
      if (load.w[w] != 0) want = true;
    }
  }
  for (uint32_t n = 0; n < Streaming::kEntryCount; ++n) {
    uint32_t w = n / 32;
    // Skips a whole word with nothing to do: adding 31 here and 1 in the loop header lands on the
    // next word's first bit.
    if (n % 32 == 0 && release.w[w] == 0 && ld32(current + 4 * w) == 0) {
      n += 31;
      continue;
    }
    uint32_t id = Streaming::kSectionEntryBase + n;
    // -1 means the state has not been asked for yet; the 64-bit type keeps it distinct from any
    // 32-bit state.
    int64_t state = -1;
    if (release.has(n)) {
      state = entry_state(root, id, 0);
      // `state` keeps the value read before the advance, so a released entry stays marked until a
      // later call reads 0 for it. This keeps the set from losing an entry that is still on its
      // way out.
      if (state != 0) advance(root, id);
    }
    if (guest_bit(current, n)) {
      if (state == -1) state = entry_state(root, id, 0);
      if (state == 0) guest_clear_bit(current, n);
    }
  }
  for (uint32_t k = 0; k < streaming_list_count(pkgs); ++k) {
    uint32_t p = streaming_list_at(pkgs, k);
    uint32_t r = file_root(p);
    uint32_t s = section_of(p);
    if (s == 0) continue;
    // There is no early exit, so each listed package with a section gets its unload call even
    // after one has reported work outstanding.
    c.icall_this(site(11), guest_addr::CellSet_UnloadCells, p + Package::kCellSet, r, s);
    if (c.al() != 0) busy = true;
  }
  // Loads wait while cells are still unloading. Nothing is lost, since the next call works out the
  // load set again.
  if (busy || !want) return;
  for (uint32_t k = 0; k < streaming_list_count(cells); ++k) {
    uint32_t sc = section_cell_of(streaming_list_at(cells, k));
    if (sc == 0) continue;
    // The viewed cells' own entries go first, ahead of the other needed ones. The mask strips the
    // class bits, so 0x08000005 gives 5.
    uint32_t e = ld32(sc + SectionCell::kStreamEntry) & Streaming::kOwnEntryMask;
    // Entry numbers beyond the 128-bit sets are not taken.
    if (e >= Streaming::kEntryCount || !load.has(e)) continue;
    // Taking the bit out keeps the second loop, or another cell with the same own entry, from
    // handling it twice.
    load.w[e / 32] &= ~(1u << (e % 32));
    uint32_t id = Streaming::kSectionEntryBase + e;
    if (entry_state(root, id, 1) == Streaming::kResident) {
      // An own entry is marked once it is resident, not when requested. Until then it returns to
      // the load set on each call, and this branch is reached even when the package manager is
      // busy.
      guest_set_bit(current, e);
    } else if (idle) {
      request(root, id, 1, Streaming::kStreamPriority);
    }
  }
  if (!idle) return;
  for (uint32_t n = 0; n < Streaming::kEntryCount; ++n) {
    if (!load.has(n)) continue;
    uint32_t id = Streaming::kSectionEntryBase + n;
    if (entry_state(root, id, 1) == 0) {
      request(root, id, 1, Streaming::kStreamPriority);
      // Unlike an own entry, this one is marked at the moment of the request, so the next call
      // does not ask again.
      guest_set_bit(current, n);
    }
  }
}

// Releases the objects of a cell that has dropped out of use, guided by its loaded bits. Testing
// the bits first saves the entry lookup for cells that hold nothing.
void StreamingPass::release_cell_objects(uint32_t root, uint32_t cell, uint32_t state) {
  uint32_t bits = state + CellState::kLoadedItems;
  uint32_t any = 0;
  for (uint32_t w = 0; w < ResidentEntrySet::kWords; ++w) any |= ld32(bits + 4 * w);
  if (any == 0) return;
  uint32_t e = cell_entry(root, cell);
  if (e == 0) return;
  for (uint32_t j = 0; j < ld8(e + CellEntry::kDependentCount); ++j) {
    if (!guest_bit(bits, j)) continue;
    uint32_t id = object_entry_id(root, e + CellEntry::kDependents + CellEntry::kDependentSize * j);
    if (entry_state(root, id, 1) == 0) continue;
    advance(root, id);
    clear_pair(state, j);
    guest_clear_bit(bits, j);
  }
}

// Loads the resident cells of one package and decides for each of their objects: request now,
// keep, release, or consider as the package's candidate. However many objects compete, at most one
// candidate is requested per call, while touched objects have no such limit.
void StreamingPass::stage2(uint32_t package) {
  uint32_t root = file_root(package);
  float best = ldf32(guest_data::LargeDistanceSentinel);
  // All ones means no candidate; object ids come from 16-bit values, so none can equal it.
  uint32_t cand = 0xFFFFFFFFu, cand_cell = 0, cand_object = 0;
  bool loaded = false;
  uint32_t s = section_of(package);
  if (s == 0) return;
  uint32_t items = self + AssetManager::kViewItems;
  for (uint32_t k = 0; k < ld32(s + Section::kCellCount); ++k) {
    uint32_t r = s + Section::kCells + k * SectionCell::kSize;
    uint32_t state = package_cell_state(package, k);
    // Objects depend on their cell's own section entry, so without it they are released and the
    // cell is not loaded.
    if (entry_state(root, ld32(r + SectionCell::kStreamEntry), 1) != Streaming::kResident) {
      release_cell_objects(root, r, state);
      continue;
    }
    c.icall_this(site(12), guest_addr::CellSet_LoadCell, package + Package::kCellSet, root, r, k);
    if (c.al() != 0) loaded = true;
    uint32_t e = cell_entry(root, r);
    if (e == 0 || ld8(e + CellEntry::kStreamed) == 0) continue;
    // If no view item has a shape, no_shapes stays true and each streamed cell counts as in view,
    // rather than all of them being released.
    bool overlap = false, no_shapes = true;
    {
      GuestLocal box(c, Streaming::kBoxBytes, 4);
      for (uint32_t i = 0; i < streaming_list_count(items); ++i) {
        uint32_t shapes = streaming_list_at(items, i) + ViewItem::kShapes;
        if (lds32(shapes + WordList::kCount) <= 0) continue;
        no_shapes = false;
        for (uint32_t u = 0; u < streaming_list_count(shapes); ++u) {
          uint32_t shape = ld32(shapes + WordList::kData) + u * Streaming::kShapeSize;
          c.icall_this(site(13), guest_addr::Shape_GetBox, shape, box.addr(),
                       0u);  // Shape_GetBounds
          c.icall_this(site(14), guest_addr::PackedBox_OverlapsBoundingBox, r + SectionCell::kBox,
                       box.addr());  // BoundingBox_Overlaps
          if (c.al() != 0) {
            overlap = true;
            // Leaves just this item's shapes; the remaining items are still tested, which cannot
            // turn overlap back to false.
            break;
          }
        }
      }
    }
    if (!overlap && !no_shapes) {
      release_cell_objects(root, r, state);
      continue;
    }
    for (uint32_t j = 0; j < ld8(e + CellEntry::kDependentCount); ++j) {
      uint32_t o = e + CellEntry::kDependents + CellEntry::kDependentSize * j;
      uint32_t id = object_entry_id(root, o);
      uint32_t st = entry_state(root, id, 1);
      // Without shapes these zeros stand: no object counts as touched, and the first absent one
      // becomes the candidate because later zeros fail the strict comparison with best.
      float dmin = 0.0f, d1 = 0.0f;
      if (!no_shapes) {
        float k0 = ldf32(guest_data::LargeDistanceSentinel);
        dmin = d1 = k0;
        float d2 = k0;
        GuestLocal point(c, 2 * ::Vec4::kSize, 4);
        uint32_t near = point.addr() + ::Vec4::kSize;
        for (uint32_t i = 0; i < streaming_list_count(items); ++i) {
          uint32_t shapes = streaming_list_at(items, i) + ViewItem::kShapes;
          for (uint32_t u = 0; u < streaming_list_count(shapes); ++u) {
            uint32_t shape = ld32(shapes + WordList::kData) + u * Streaming::kShapeSize;
            // Just the three centre floats are copied, because the next word of the record is the
            // radius, not a w.
            guest_copy(point.addr(), o + CellDependent::kCentre, 3 * 4);
            stf32(point.addr() + ::Vec4::kW, 0.0f);
            c.icall_this(site(15), guest_addr::Shape_ClosestPointToPoint, shape, point.addr(),
                         near);  // Shape_NearestPoint
            float dx = ldf32(o + CellDependent::kCentre + ::Vec4::kX) - ldf32(near + ::Vec4::kX);
            float dy = ldf32(o + CellDependent::kCentre + ::Vec4::kY) - ldf32(near + ::Vec4::kY);
            float dz = ldf32(o + CellDependent::kCentre + ::Vec4::kZ) - ldf32(near + ::Vec4::kZ);
            // The product of two floats is exact in a double, so rounding happens only in fprec,
            // step by step, at the precision set for the x87.
            double sq = c.fprec(c.fprec(c.fprec(static_cast<double>(dx) * dx) +
                                        c.fprec(static_cast<double>(dy) * dy)) +
                                c.fprec(static_cast<double>(dz) * dz));
            // A sum of squares is not negative, so the 0 branch serves NaN, which would otherwise
            // reach the distances.
            float len = sq >= 0.0 ? static_cast<float>(std::sqrt(sq)) : 0.0f;
            float d = len - ldf32(o + CellDependent::kRadius);
            c.icall_this(site(16), guest_addr::Shape_GetSize, shape);
            // Shape_GetSize leaves its result on the x87 stack; popping it here keeps the stack
            // balanced for the next shape.
            double size = c.fpop();
            float reach = static_cast<float>(static_cast<double>(d) - size);
            // The size and 5 are added first and then taken from d; another grouping could round
            // differently and flip a borderline release.
            float margin = static_cast<float>(
                static_cast<double>(d) -
                c.fprec_add(size, static_cast<double>(ldf32(guest_data::FloatFive))));
            if (d < dmin) dmin = d;
            if (reach < d1) d1 = reach;
            if (margin < d2) d2 = margin;
          }
        }
        // Three zones by distance. An object at x = 10 with radius 1, nearest point x = 1 and
        // shape size 2 has d = 8, d1 = 6 and d2 = 1, so it is released. With d = 5, d1 = 3 and d2
        // = -2: it is neither requested nor released, and the band of 5 stops objects near the
        // edge from flickering in and out.
        if (!(d1 <= 0.0f)) {
          if (d2 <= ldf32(guest_data::FloatZero)) continue;
          uint32_t bits = state + CellState::kLoadedItems;
          if (st == 0) {
            guest_clear_bit(bits, j);
          } else {
            // The loaded bit is left set here; a later call that finds the object absent clears it
            // through the branch above.
            advance(root, id);
            clear_pair(state, j);
          }
          continue;
        }
      }
      if (st != 0) continue;
      // A negative dmin means a shape's nearest point lies inside the object's sphere, so the
      // object cannot wait its turn as a candidate.
      if (dmin < 0.0f) {
        request(root, id, 0, 0);
        guest_set_bit(state + CellState::kLoadedItems, j);
      } else if (d1 < best) {
        best = d1;
        cand = id;
        cand_cell = state;
        cand_object = j;
      }
    }
  }
  if (cand != 0xFFFFFFFFu) {
    // Casting NaN or an out-of-range float to int is undefined in C++, so those cases get
    // INT32_MIN, the value x86 conversions give.
    int32_t n = std::isnan(best) || best >= 2147483648.0f || best < -2147483648.0f
                    ? INT32_MIN
                    : static_cast<int32_t>(best);
    // The bonus is kept within -1000 to 0 and added with unsigned wraparound, which subtracts. A
    // best of -2.7 truncates to -2 and gives priority 0x7FFFFFFC; -1000 or lower gives 0x7FFFFC16.
    n = n >= 0 ? 0 : n <= Streaming::kCandidateBonusMin ? Streaming::kCandidateBonusMin : n;
    request(root, cand, 1, Streaming::kStreamPriority + static_cast<uint32_t>(n));
    guest_set_bit(cand_cell + CellState::kLoadedItems, cand_object);
  }
  // Trees need refitting only if some LoadCell call reported a change, but then every cell with an
  // object block is refitted.
  if (!loaded) return;
  GuestLocal box(c, Streaming::kBoxBytes, 4);
  uint32_t lo = ld32(guest_data::EmptyBoxMinimum), hi = ld32(guest_data::EmptyBoxMaximum);
  put_corner(box.addr(), lo);
  put_corner(box.addr() + ::Vec4::kSize, hi);
  for (uint32_t k = 0; k < ld32(s + Section::kCellCount); ++k) {
    uint32_t r = s + Section::kCells + k * SectionCell::kSize;
    // A cell without an object block has no tree to refit.
    uint32_t a = guest_self_relative(r + SectionCell::kObjectBlock);
    if (a == 0) continue;
    c.icall_this(site(17), guest_addr::BoxTree_Refit, s,
                 guest_self_relative(a + CellObjects::kTree), root, box.addr());
  }
}

}  // namespace

// Runs stage1 once per distinct file and then stage2 once per package. The order matters: stage2
// reads entry states and loads cells, so section entries must have been released and requested
// first.
GUEST_FUNCTION(0x1D6CC0, AssetManager_UpdateStreaming) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0) & 0xFF;
  StreamingPass pass{c, site, self};
  {
    GuestLocal sets(c, 3 * WordList::kSize, 4);
    uint32_t files = sets.addr(), cells = files + WordList::kSize, pkgs = cells + WordList::kSize;
    // The lists are laid out in guest memory because guest routines such as PtrArray_AddUnique
    // take their addresses. They start with no block, so the first growth allocates one.
    for (uint32_t set : {files, cells, pkgs}) {
      st32(set + WordList::kCapacity, 0);
      st32(set + WordList::kStep, Streaming::kWorkGrowBy);
      st32(set + WordList::kCount, 0);
      st32(set + WordList::kData, 0);
    }
    c.icall_this(site(18), guest_addr::AssetManager_ReleaseCellSetObjects, self);
    for (uint32_t i = 0; i < asset_manager_package_count(self); ++i) {
      uint32_t file = ld32(asset_manager_package_at(self, i) + Package::kFile);
      // Packages can share a file, so the unique add gives each file a single stage1 pass. The
      // root test is what lets stage1 read the root unchecked.
      if (file != 0 && ld32(file + PackageFile::kDataPackage) != 0) pass.add_unique(files, file);
    }
    c.icall_this(site(19), guest_addr::PackageManager_IsBusy, ld32(guest_data::PackageManager));
    // Asked once, so all files work from the same answer even after the first of them has issued
    // requests.
    bool idle = c.al() == 0;
    for (uint32_t i = 0; i < streaming_list_count(files); ++i)
      pass.stage1(streaming_list_at(files, i), cells, pkgs, mode, idle);
    for (uint32_t i = 0; i < asset_manager_package_count(self); ++i) {
      pass.stage2(asset_manager_package_at(self, i));
    }
    for (uint32_t set : {cells, pkgs, files}) {
      c.icall_cdecl(site(20), guest_addr::MemFree, ld32(set + WordList::kData));
    }
  }
  c.ret(4);
}
