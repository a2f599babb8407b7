// Path measuring of point tables and the displaced path (PathRecordE): construction, destruction,
// displaced points, offsets, the rerolling advance and the initialisation from its asset.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/listeners/path_follower_points.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"

namespace {

// The straight length between two points in x, y and z; the title's zero for a square sum below
// it or not a number.
double measure_segment(GuestContext& c, uint32_t p, uint32_t q) {
  double s = 0.0;
  // Each difference, square and partial sum goes through fprec on its own, so the result follows
  // the precision of the guest's control word. Folding the steps into one expression would change
  // the last bits.
  for (uint32_t k = 0; k < 3; ++k) {
    double d = c.fprec(static_cast<double>(ldf32(p + 4 * k)) - ldf32(q + 4 * k));
    s = k == 0 ? c.fprec(d * d) : c.fprec(s + c.fprec(d * d));
  }
  double zero = ldf32(guest_data::FloatZero);
  return s >= zero ? c.fprec(std::sqrt(s)) : zero;
}

uint32_t record_e_row(uint32_t self, int32_t i) {
  return ld32(self + PathRecordE::kRows) + static_cast<uint32_t>(i) * PathRecordERow::kSize;
}

// The asset's entry table, 0 when the asset has none.
uint32_t record_e_entries(uint32_t asset) {
  // The offset counts from its own field, not from the start of the asset: a field at +76 holding
  // 0x40 puts the table at +140.
  int32_t offset = lds32(asset + PointListAsset::kTableOffset);
  return offset == 0 ? 0 : asset + PointListAsset::kTableOffset + static_cast<uint32_t>(offset);
}

}  // namespace

// Row +20 of every point, +44 and (looping) +48 measured from the points the record's slot 1
// answers; the running sum is rounded to a float after every point.
GUEST_FUNCTION(0x14F940, PathRecordE_MeasureLengths) {
  uint32_t self = c.g_ecx;
  int32_t count = path_asset_count(path_follower_asset(self));
  {
    GuestLocal buf(c, 3 * Vec4::kSize, 4);
    GuestVec4 prev{buf.addr()};
    uint32_t a = buf.addr() + Vec4::kSize;
    uint32_t b = buf.addr() + 2 * Vec4::kSize;
    c.vcall(site(1), self, PathFollower::kSlotGetPoint, a, 0u);
    // prev has to be a copy: the next slot call writes into the same buffer a, so an address kept
    // here would make both ends of the segment the same point.
    prev.copy_from(GuestVec4{c.g_eax});
    float sum = 0.0f;
    st32(record_e_row(self, 0) + PathRecordERow::kDistance, 0);
    for (int32_t i = 1; i < count; ++i) {
      c.vcall(site(2), self, PathFollower::kSlotGetPoint, a, static_cast<uint32_t>(i));
      uint32_t cur = c.g_eax;
      sum = static_cast<float>(c.fprec(static_cast<double>(sum) + measure_segment(c, prev.addr, cur)));
      stf32(record_e_row(self, i) + PathRecordERow::kDistance, sum);
      prev.copy_from(GuestVec4{cur});
    }
    stf32(self + PathFollower::kLength, sum);
    // The closing segment stays out of kLength, so a full round of a loop is kLength plus
    // kClosing. Without the loop bit kClosing keeps its old value.
    if (ld16(self + PathFollower::kMode) & PathFollower::kLoop) {
      c.vcall(site(3), self, PathFollower::kSlotGetPoint, a, 0u);
      uint32_t pa = c.g_eax;
      // The last point goes to b because pa still refers to point 0 in a when the segment is
      // measured.
      c.vcall(site(4), self, PathFollower::kSlotGetPoint, b, static_cast<uint32_t>(count - 1));
      stf32(self + PathFollower::kClosing, static_cast<float>(measure_segment(c, pa, c.g_eax)));
    }
  }
  c.ret(0);
}

// The current point set to row 0, row +16 of every row, +48 and (looping) +52; the running sum
// stays unrounded between rows.
GUEST_FUNCTION(0x14FF00, PathRecordD_MeasureLengths) {
  uint32_t self = c.g_ecx;
  int32_t count = lds32(self + PathRecordD::kCount);
  uint32_t table = ld32(self + PathRecordD::kTable);
  auto row = [&](int32_t i) { return table + static_cast<uint32_t>(i) * PathRecordDRow::kSize; };
  GuestVec4{self + PathRecordD::kPoint}.copy_from(GuestVec4{row(0) + PathRecordDRow::kPoint});
  double sum = 0.0;
  st32(row(0) + PathRecordDRow::kDistance, 0);
  for (int32_t i = 1; i < count; ++i) {
    sum = c.fprec(sum + measure_segment(c, row(i - 1), row(i)));
    stf32(row(i) + PathRecordDRow::kDistance, static_cast<float>(sum));
  }
  stf32(self + PathRecordD::kLength, static_cast<float>(sum));
  if (ld16(self + PathRecordD::kMode) & PathFollower::kLoop) {
    stf32(self + PathRecordD::kClosing, static_cast<float>(measure_segment(c, row(0), row(count - 1))));
  }
  c.ret(0);
}

// Leaves a record with no item, no row table and the forward direction; Destroy on such a record
// finds kRows 0 and skips MemFree.
GUEST_FUNCTION(0x151350, PathRecordE_Construct) {
  uint32_t self = c.g_ecx;
  st32(self + PathFollower::kItem, 0);
  guest_fill32(self + PathFollower::kPoint, 0, PathFollower::kStateWords);
  st16(self + PathFollower::kMode, 0);
  st8(self + PathFollower::kEvents, 0);
  st8(self + PathFollower::kDirection, PathFollower::kForward);
  st32(self, guest_data::PathRecordE_vtable);
  guest_fill32(self + PathRecordE::kRows, 0, PathRecordE::kOwnWords);
  c.g_eax = self;
  c.ret(0);
}

// Frees the row table, then the follower's own destruction.
GUEST_FUNCTION(0x1513A0, PathRecordE_Destroy) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PathRecordE_vtable);
  uint32_t rows = ld32(self + PathRecordE::kRows);
  if (rows != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, rows);
    // Clearing the pointer keeps a second Destroy from freeing the same table again.
    st32(self + PathRecordE::kRows, 0);
  }
  c.icall_this(site(2), guest_addr::PathFollower_Reset, self);
  c.ret(0);
}

GUEST_FUNCTION(0x153040, PathRecordE_DeletingDtor) {
  deleting_dtor(c, site, PathRecordE_Destroy);
}

// Virtual slot 1: (out, index), removes 8: the asset point plus the row's offset, w = 0.
GUEST_FUNCTION(0x151410, PathRecordE_GetPoint) {
  uint32_t self = c.g_ecx;
  GuestVec4 out{c.arg(0)};
  int32_t i = static_cast<int32_t>(c.arg(1));
  // The asset point is read afresh on each call, so a change to the loaded points shows here at
  // once, while the row distances stay stale until MeasureLengths runs.
  uint32_t entry = record_e_entries(path_follower_asset(self)) + static_cast<uint32_t>(i) * PointEntry::kSize;
  uint32_t row = record_e_row(self, i);
  for (uint32_t k = 0; k < 3; ++k) {
    out.set(k, static_cast<float>(c.fprec(static_cast<double>(ldf32(entry + 4 * k)) +
                                          ldf32(row + PathRecordERow::kOffset + 4 * k))));
  }
  out.set(3, 0.0f);
  c.g_eax = out.addr;
  c.ret(8);
}

// (float sideways a, float vertical b), removes 8: the inner points' offsets, then the lengths.
GUEST_FUNCTION(0x14FB20, PathRecordE_SetOffsets) {
  uint32_t self = c.g_ecx;
  double a = c.arg_f32(0);
  uint32_t b = c.arg(1);
  int32_t count = path_asset_count(path_follower_asset(self));
  double zero = ldf32(guest_data::FloatZero);
  // The first and last points are skipped, so the path keeps its ends; with two points or fewer
  // nothing moves and just the measuring follows.
  for (int32_t i = 1; i < count - 1; ++i) {
    uint32_t row = record_e_row(self, i);
    // The zero case stores the constant instead of multiplying, since 0 times a side of -1 would
    // give -0. An amount that is not a number fails the equality and is multiplied.
    if (!(a == zero)) {
      stf32(row + PathRecordERow::kOffset + Vec4::kX,
            static_cast<float>(c.fprec(a * ldf32(row + PathRecordERow::kSideX))));
      stf32(row + PathRecordERow::kOffset + Vec4::kZ,
            static_cast<float>(c.fprec(a * ldf32(row + PathRecordERow::kSideZ))));
    } else {
      st32(row + PathRecordERow::kOffset + Vec4::kX, ld32(guest_data::FloatZero));
      st32(row + PathRecordERow::kOffset + Vec4::kZ, ld32(guest_data::FloatZero));
    }
    // b is stored as the raw bits it arrived in. All three components are overwritten, so offsets
    // do not add up over calls.
    st32(row + PathRecordERow::kOffset + Vec4::kY, b);
  }
  c.call_this(site(1), PathRecordE_MeasureLengths, self);
  c.ret(8);
}

// (float distance, byte smooth, byte reroll), removes 12: an advance that, at the end it runs
// to, draws new offsets and carries on from the other end with the distance left over.
GUEST_FUNCTION(0x151470, PathRecordE_AdvanceRerolling) {
  uint32_t self = c.g_ecx;
  float d = c.arg_f32(0);
  uint32_t smooth = c.arg(1) & 0xFFu;
  uint8_t reroll = static_cast<uint8_t>(c.arg(2));
  // Read before the advance, so that the end tested below is the one the path was heading for when
  // the call began.
  bool backward = (ld16(self + PathFollower::kMode) & PathFollower::kBackward) != 0;
  c.icall_this(site(1), guest_addr::PathFollower_Advance, self, d, smooth);
  if (reroll != 0) {
    uint8_t events = ld8(self + PathFollower::kEvents);
    bool ended = backward ? (events & PathFollower::kReachedStart) != 0
                          : (events & PathFollower::kReachedEnd) != 0;
    if (ended) {
      // The remainder is taken before the reroll, because SetOffsets rewrites kLength and, on a
      // loop, kClosing.
      float r;
      if (backward) {
        // Backward, the rest is what the distance lacks to a full round: length 30, closing 10 and
        // distance 37 leave 3. Forward, the distance after the advance is itself the rest.
        r = static_cast<float>(c.fprec(c.fprec(static_cast<double>(ldf32(self + PathFollower::kLength)) +
                                               ldf32(self + PathFollower::kClosing)) -
                                       ldf32(self + PathFollower::kDistance)));
      } else {
        r = ldf32(self + PathFollower::kDistance);
      }
      c.icall_this(site(2), guest_addr::RandomInRecordRange, self);
      c.icall_this(site(3), backward ? guest_addr::PathFollower_JumpToEnd : guest_addr::PathFollower_Restart, self);
      // The bit covers the carry-on advance alone: it is set after the jump and cleared straight
      // after the call.
      st16(self + PathFollower::kMode,
           static_cast<uint16_t>(ld16(self + PathFollower::kMode) | PathFollower::kKeepPitchTurn));
      c.icall_this(site(4), guest_addr::PathFollower_Advance, self, r, smooth);
      st16(self + PathFollower::kMode,
           static_cast<uint16_t>(ld16(self + PathFollower::kMode) & ~PathFollower::kKeepPitchTurn));
    }
  }
  c.ret(12);
}

// (typed ID, flags), removes 8: holds the asset, builds the row table with each point's sideways
// direction (oriented so that a positive sideways amount lengthens the path) and the offset
// ranges from the first two points. AL = 0 when the asset or the table is missing.
GUEST_FUNCTION(0x153060, PathRecordE_Init) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint16_t flags = static_cast<uint16_t>(c.arg(1));
  // kItem and kRows are not reset here, so Init expects a freshly constructed record; a table
  // already in kRows would be overwritten without being freed.
  guest_fill32(self + PathFollower::kPoint, 0, PathFollower::kStateWords);
  st16(self + PathFollower::kMode, 0);
  st8(self + PathFollower::kEvents, 0);
  st8(self + PathFollower::kDirection, PathFollower::kForward);
  // Sets AL and rolls nothing back: after a failed allocation the item and the flags stay stored
  // and kRows holds 0.
  auto fail = [&] {
    c.set_al(0);
    c.ret(8);
  };
  c.icall_this(site(1), guest_addr::AssetRefCache_Acquire, guest_data::AssetRefCache, id);
  uint32_t item = c.g_eax;
  if (item == 0) return fail();
  st32(self + PathFollower::kItem, item);
  st16(self + PathFollower::kMode, flags);
  if (flags & PathFollower::kBackward) st8(self + PathFollower::kDirection, PathFollower::kReverse);
  uint32_t asset = ld32(item + AssetRefCacheItem::kAsset);
  int32_t n = path_asset_count(asset);
  c.icall_cdecl(site(2), guest_addr::MemAlloc, static_cast<uint32_t>(n) * PathRecordERow::kSize, 0u);
  st32(self + PathRecordE::kRows, c.g_eax);
  if (c.g_eax == 0) return fail();
  uint32_t entries = record_e_entries(asset);
  auto entry = [&](int32_t i) { return entries + static_cast<uint32_t>(i) * PointEntry::kSize; };
  if (entries != 0) {
    // Point 0 supplies both minima and point 1 both maxima, so the table needs at least two
    // entries.
    st32(self + PathRecordE::kSideMin, ld32(entry(0) + PointEntry::kValue));
    st32(self + PathRecordE::kSideMax, ld32(entry(1) + PointEntry::kValue));
    st32(self + PathRecordE::kVerticalMin, ld32(entry(0) + PointEntry::kExtent));
    st32(self + PathRecordE::kVerticalMax, ld32(entry(1) + PointEntry::kExtent));
    // On a loop the last point looks on to point 0; otherwise it is its own successor, which
    // leaves the direction of the last segment. Point 0 is its own predecessor in both cases.
    int32_t last = (flags & PathFollower::kLoop) ? 0 : n - 1;
    double k0 = ldf32(guest_data::FloatZero);
    for (int32_t i = 0; i < n; ++i) {
      int32_t prev = i == 0 ? 0 : i - 1;
      int32_t next = i < n - 1 ? i + 1 : last;
      double dx = c.fprec(static_cast<double>(ldf32(entry(next) + PointEntry::kX)) - ldf32(entry(prev) + PointEntry::kX));
      double dz = c.fprec(static_cast<double>(ldf32(entry(next) + PointEntry::kZ)) - ldf32(entry(prev) + PointEntry::kZ));
      // The horizontal direction turned by a quarter: (dx, dz) = (0, 10) gives x 10 and z 0,
      // normalised to 1 and 0. Height plays no part, and the middle term is 0 for finite input.
      double side[3] = {dz, c.fprec(c.fprec(k0 * dx) - c.fprec(k0 * dz)), -dx};
      double sq = c.fprec(c.fprec(c.fprec(c.fprec(side[0] * side[0]) + c.fprec(side[1] * side[1])) +
                                  c.fprec(side[2] * side[2])) + 0.0);
      if (sq >= k0) {
        double len = c.fprec(std::sqrt(sq));
        // A side no longer than the minimum, as between neighbours with equal x and z, stays
        // unscaled, which avoids dividing by a length of 0.
        if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
          double s = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
          // Multiplying by the rounded reciprocal can differ in the last bit from dividing each
          // component by the length.
          for (double& e : side) e = c.fprec_mul(e, s);
        }
      }
      uint32_t row = record_e_row(self, i);
      guest_fill32(row + PathRecordERow::kOffset, 0, 3);
      stf32(row + PathRecordERow::kSideX, static_cast<float>(side[0]));
      stf32(row + PathRecordERow::kSideZ, static_cast<float>(side[2]));
      // The authored distance is provisional: the measuring behind SetOffsets replaces it before
      // Init returns.
      st32(row + PathRecordERow::kDistance, ld32(entry(i) + PointEntry::kDistance));
    }
  }
  c.icall_this(site(3), guest_addr::PathFollower_MeasurePath, self);
  float l0 = ldf32(self + PathFollower::kLength);
  c.call_this(site(4), PathRecordE_SetOffsets, self, 1.0f, 0.0f);
  // The trial moved each inner point by 1 along its side. For (0, 0), (10, 0), (20, -10) in x and
  // z the middle side is about (-0.45, -0.89) and the length drops from 24.14 to 23.45, so all
  // sides are negated together. An equal length leaves them as built.
  if (ldf32(self + PathFollower::kLength) < l0 && n > 0) {
    double flip = ldf32(guest_data::FloatMinusOne);
    for (int32_t i = 0; i < n; ++i) {
      uint32_t row = record_e_row(self, i);
      stf32(row + PathRecordERow::kSideX, static_cast<float>(c.fprec(flip * ldf32(row + PathRecordERow::kSideX))));
      stf32(row + PathRecordERow::kSideZ, static_cast<float>(c.fprec(flip * ldf32(row + PathRecordERow::kSideZ))));
    }
  }
  // The trial offsets are still in the rows; this sets them back to zero and measures the
  // undisplaced path.
  c.call_this(site(5), PathRecordE_SetOffsets, self, 0.0f, 0.0f);
  c.g_eax = 1;
  c.ret(8);
}
