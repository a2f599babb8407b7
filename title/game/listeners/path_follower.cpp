// Path follower basic operations: construct, initialise, measure, reset, put on a point, step to
// the next point and the small queries game objects ask every frame.
#include "title/game/listeners/path_follower.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower_points.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace {

// The follower's state words +8 .. +52 cleared, no mode, no events, running forward.
void path_follower_clear(uint32_t self) {
  // The fill starts at the current point and leaves the held cache item alone, so callers deal
  // with that field themselves.
  guest_fill32(self + PathFollower::kPoint, 0, PathFollower::kStateWords);
  st16(self + PathFollower::kMode, 0);
  st8(self + PathFollower::kEvents, 0);
  st8(self + PathFollower::kDirection, PathFollower::kForward);
}

// Bits are cleared first and set afterwards, so a bit in both masks ends up set. Bits in neither
// mask, such as loop or ping-pong, are kept.
void path_follower_set_mode_bits(uint32_t self, uint16_t set, uint16_t clear) {
  st16(self + PathFollower::kMode,
       static_cast<uint16_t>((ld16(self + PathFollower::kMode) & ~clear) | set));
}

// Loads point i (slot 1) into the current point and its distance (slot 2) into +40.
void path_follower_load_point(GuestContext& c, GuestSite site, int n, uint32_t self, int32_t i) {
  // Uses call sites n and n + 1, so a caller passing 1 must leave 2 free as well.
  path_follower_copy_point(c, site(n), self, i, self + PathFollower::kPoint);
  stf32(self + PathFollower::kDistance,
        static_cast<float>(path_follower_point_distance(c, site(n + 1), self, i)));
}

}  // namespace

// The item is zeroed apart from the other state because the clear does not cover it. Reset
// releases whatever non-zero item it finds here.
GUEST_FUNCTION(0x150280, PathFollower_Construct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PathFollower_vtable);
  st32(self + PathFollower::kItem, 0);
  path_follower_clear(self);
  c.g_eax = self;
  c.ret(0);
}

// The loop's closing length: the straight distance from the last point back to point 0.
GUEST_FUNCTION(0x150320, PathFollower_MeasurePath) {
  uint32_t self = c.g_ecx;
  uint32_t asset = path_follower_asset(self);
  int32_t last = path_asset_count(asset) - 1;
  // The last entry's path distance is the open length: entries at 0, 3 and 7 give 7. The word is
  // copied as raw bits, with no float conversion.
  st32(self + PathFollower::kLength, ld32(path_asset_entry(asset, last) + PointEntry::kDistance));
  // Only a looping path gets a closing length; otherwise the field keeps the value it had.
  if (ld16(self + PathFollower::kMode) & PathFollower::kLoop) {
    {
      // The inner braces end this buffer's lifetime before c.ret runs.
      GuestLocal buf(c, 2 * Vec4::kSize, 4);
      uint32_t a = buf.addr();
      uint32_t b = buf.addr() + Vec4::kSize;
      c.vcall(site(1), self, PathFollower::kSlotGetPoint, a, 0u);
      // The coordinates are read through the address the call returns, not through the buffer
      // address passed in.
      uint32_t pa = c.g_eax;
      c.vcall(site(2), self, PathFollower::kSlotGetPoint, b, static_cast<uint32_t>(last));
      uint32_t pb = c.g_eax;
      double dx = c.fprec(static_cast<double>(ldf32(pb + Vec4::kX)) - ldf32(pa + Vec4::kX));
      double dy = c.fprec(static_cast<double>(ldf32(pb + Vec4::kY)) - ldf32(pa + Vec4::kY));
      double dz = c.fprec(static_cast<double>(ldf32(pb + Vec4::kZ)) - ldf32(pa + Vec4::kZ));
      // Sums z, y, then x, with each step passed through fprec. Floating-point addition depends on
      // order, so regrouping can change the last bits of the result.
      double s = c.fprec(c.fprec(c.fprec(dz * dz) + c.fprec(dy * dy)) + c.fprec(dx * dx));
      double zero = ldf32(guest_data::FloatZero);
      // Written as a negated comparison so that a NaN sum also takes this branch and never reaches
      // the square root.
      if (!(s >= zero)) {
        stf32(self + PathFollower::kClosing, static_cast<float>(zero));
      } else {
        stf32(self + PathFollower::kClosing, static_cast<float>(c.fprec(std::sqrt(s))));
      }
    }
  }
  c.ret(0);
}

// (typed ID, mode flags, measure byte), removes 12: AL = 1 when the path's asset is held.
GUEST_FUNCTION(0x152FC0, PathFollower_Init) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint16_t flags = static_cast<uint16_t>(c.arg(1));
  uint8_t measure = static_cast<uint8_t>(c.arg(2));
  // Done before the asset is requested, so a failed Init leaves a cleared follower that has no
  // mode and faces forward.
  path_follower_clear(self);
  c.icall_this(site(1), guest_addr::AssetRefCache_Acquire, guest_data::AssetRefCache, id);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.set_al(0);
    c.ret(12);
    return;
  }
  st32(self + PathFollower::kItem, item);
  st16(self + PathFollower::kMode, flags);
  // The direction byte has to match the backward bit: stepping reads the bit, while GetRemaining
  // reads the byte.
  if (flags & PathFollower::kBackward) st8(self + PathFollower::kDirection, PathFollower::kReverse);
  // Must follow the two stores above, since measuring finds the asset through the follower and
  // tests the loop bit.
  if (measure != 0) c.call_this(site(2), PathFollower_MeasurePath, self);
  c.g_eax = 1;
  c.ret(12);
}

// The follower's destructor: cleared, back to an AssetRef, its cache item released.
GUEST_FUNCTION(0x1502C0, PathFollower_Reset) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + PathFollower::kItem);
  path_follower_clear(self);
  // From here on the object carries the AssetRef table, so virtual calls no longer reach the
  // follower's methods.
  st32(self, guest_data::AssetRef_vtable);
  if (item != 0) {
    c.icall_this(site(1), guest_addr::AssetRefCache_Release, guest_data::AssetRefCache,
                 ld32(item + AssetRefCacheItem::kId));
    // Zeroed so that a second Reset releases nothing.
    st32(self + PathFollower::kItem, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x152FA0, PathFollower_DeletingDtor) {
  deleting_dtor(c, site, PathFollower_Reset);
}

// (index), removes 4: stands on the point; the direction is kept.
GUEST_FUNCTION(0x14F510, PathFollower_SetPoint) {
  uint32_t self = c.g_ecx;
  int32_t i = static_cast<int32_t>(c.arg(0));
  // Events describe the previous movement, so placing the follower directly on a point drops them.
  st8(self + PathFollower::kEvents, 0);
  st32(self + PathFollower::kIndex, static_cast<uint32_t>(i));
  path_follower_load_point(c, site, 1, self, i);
  c.ret(4);
}

// Forward from point 0.
GUEST_FUNCTION(0x14F780, PathFollower_Restart) {
  uint32_t self = c.g_ecx;
  // Only the backward bit goes; a looping or ping-pong path stays one.
  path_follower_set_mode_bits(self, 0, PathFollower::kBackward);
  st8(self + PathFollower::kDirection, PathFollower::kForward);
  st8(self + PathFollower::kEvents, 0);
  st32(self + PathFollower::kIndex, 0);
  path_follower_load_point(c, site, 1, self, 0);
  c.ret(0);
}

// Backward from the last point, at the full travel distance.
GUEST_FUNCTION(0x14F7D0, PathFollower_JumpToEnd) {
  uint32_t self = c.g_ecx;
  path_follower_set_mode_bits(self, PathFollower::kBackward, 0);
  st8(self + PathFollower::kDirection, PathFollower::kReverse);
  int32_t last = path_asset_count(path_follower_asset(self)) - 1;
  st32(self + PathFollower::kIndex, static_cast<uint32_t>(last));
  path_follower_copy_point(c, site(1), self, last, self + PathFollower::kPoint);
  // The distance is the whole travel length, not the last point's own distance. On a loop with
  // length 7 and closing 5 it becomes 12, although the last point lies at 7.
  stf32(self + PathFollower::kDistance,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(self + PathFollower::kLength)) +
                                   ldf32(self + PathFollower::kClosing))));
  c.ret(0);
}

// (n, d), removes 8: stands on the segment holding the fraction n / d of the travel distance,
// at exactly that distance.
GUEST_FUNCTION(0x14F6B0, PathFollower_SetFraction) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  uint32_t d = c.arg(1);
  // A zero denominator leaves the follower unchanged.
  if (d != 0) {
    double total = c.fprec(static_cast<double>(ldf32(self + PathFollower::kLength)) +
                           ldf32(self + PathFollower::kClosing));
    // Divides before multiplying: a total of 12 with n = 3 and d = 4 gives a share of 3 and a
    // target of 9.
    double share = c.fprec_div(total, x87_step::fild_unsigned(c, d));
    double target = c.fprec_mul(share, x87_step::fild_unsigned(c, n));
    int32_t count = path_asset_count(path_follower_asset(self));
    for (int32_t i = 0; i + 1 < count; ++i) {
      double next = path_follower_point_distance(c, site(1), self, i + 1);
      // The strict comparison puts a target that equals a point's distance on that point. With
      // points at 0, 3 and 7, target 3 fails against 3, passes against 7 and selects index 1. If
      // no later point lies beyond the target, nothing is written.
      if (next > target) {
        st8(self + PathFollower::kEvents, 0);
        st32(self + PathFollower::kIndex, static_cast<uint32_t>(i));
        path_follower_copy_point(c, site(2), self, i, self + PathFollower::kPoint);
        path_follower_point_distance(c, site(3), self, i);
        // Keeps the exact target while the current point is the segment's start: target 5 in the
        // example stands on the point at 3 with distance 5.
        stf32(self + PathFollower::kDistance, static_cast<float>(target));
        break;
      }
    }
  }
  c.ret(8);
}

// (index), removes 4: the index after i in the running direction, by the mode.
GUEST_FUNCTION(0x14F490, PathFollower_NextIndex) {
  // A pure query: the result goes back in eax and the follower does not move.
  uint32_t self = c.g_ecx;
  int32_t i = static_cast<int32_t>(c.arg(0));
  int32_t count = path_asset_count(path_follower_asset(self));
  uint16_t mode = ld16(self + PathFollower::kMode);
  int32_t j;
  if (mode & PathFollower::kBackward) {
    j = i - 1;
    // Stepping back from 0 on a five-point path gives 4 when looping, 1 for ping-pong and 0
    // otherwise. Loop is tested first, so it wins if both bits are set.
    if (j < 0) j = (mode & PathFollower::kLoop) ? count - 1 : (mode & PathFollower::kPingPong) ? 1 : 0;
  } else {
    j = i + 1;
    if (j >= count) {
      // Going on from index 4 of five points gives 0 when looping, 3 for ping-pong and 4
      // otherwise.
      j = (mode & PathFollower::kLoop) ? 0 : (mode & PathFollower::kPingPong) ? count - 2 : count - 1;
    }
  }
  c.g_eax = static_cast<uint32_t>(j);
  c.ret(4);
}

// One point on in the running direction, wrapping, reversing or stopping by the mode.
GUEST_FUNCTION(0x1504E0, PathFollower_StepToNextPoint) {
  uint32_t self = c.g_ecx;
  int32_t count = path_asset_count(path_follower_asset(self));
  uint16_t mode = ld16(self + PathFollower::kMode);
  int32_t i = lds32(self + PathFollower::kIndex);
  // Negates the byte as a signed number, since GetRemaining tells the directions apart by its
  // sign. It is called together with the change of the backward bit so the two stay in step.
  auto flip_direction = [&] {
    st8(self + PathFollower::kDirection,
        static_cast<uint8_t>(-static_cast<int8_t>(ld8(self + PathFollower::kDirection))));
  };
  if (!(mode & PathFollower::kBackward)) {
    ++i;
    if (i >= count) {
      if (mode & PathFollower::kLoop) {
        i = 0;
      } else if (mode & PathFollower::kPingPong) {
        path_follower_set_mode_bits(self, PathFollower::kBackward, 0);
        // The follower already stood on the last point, so the first step back goes to the one
        // before it: 3 on a five-point path.
        i = count - 2;
        flip_direction();
      } else {
        // Without loop or ping-pong the follower stays on the last point, which is loaded again
        // below.
        i = count - 1;
      }
    }
  } else {
    --i;
    if (i < 0) {
      if (mode & PathFollower::kLoop) {
        i = count - 1;
      } else if (mode & PathFollower::kPingPong) {
        path_follower_set_mode_bits(self, 0, PathFollower::kBackward);
        i = 1;
        flip_direction();
      } else {
        i = 0;
      }
    }
  }
  st32(self + PathFollower::kIndex, static_cast<uint32_t>(i));
  // Cleared on every step, including one held at an end, so the end queries report nothing until
  // an event bit is set again.
  st8(self + PathFollower::kEvents, 0);
  path_follower_load_point(c, site, 1, self, i);
  c.ret(0);
}

// Changes the heading only; index, point, distance and events stay as they are.
GUEST_FUNCTION(0x14F4F0, PathFollower_SetForward) {
  path_follower_set_mode_bits(c.g_ecx, 0, PathFollower::kBackward);
  st8(c.g_ecx + PathFollower::kDirection, PathFollower::kForward);
  c.ret(0);
}

// The mirror of SetForward. GetRemaining then measures back to the start.
GUEST_FUNCTION(0x14F500, PathFollower_SetBackward) {
  path_follower_set_mode_bits(c.g_ecx, PathFollower::kBackward, 0);
  st8(c.g_ecx + PathFollower::kDirection, PathFollower::kReverse);
  c.ret(0);
}

// Non-zero when the end the follower heads for was reached: +58 & 2 backward, +58 & 1 forward.
GUEST_FUNCTION(0x14EEE0, PathFollower_AtEnd) {
  uint32_t self = c.g_ecx;
  uint8_t events = ld8(self + PathFollower::kEvents);
  // The result is the masked bit itself, 2 or 1, so test it for non-zero and do not compare it
  // with 1.
  c.g_eax = (ld16(self + PathFollower::kMode) & PathFollower::kBackward)
                ? (events & PathFollower::kReachedStart)
                : (events & PathFollower::kReachedEnd);
  c.ret(0);
}

// Ignores the heading, so for a backward follower it gives the same answer as AtEnd.
GUEST_FUNCTION(0x14EF00, PathFollower_AtStart) {
  c.g_eax = ld8(c.g_ecx + PathFollower::kEvents) & PathFollower::kReachedStart;
  c.ret(0);
}

GUEST_FUNCTION(0x14EF10, PathFollower_ReachedEitherEnd) {
  uint8_t events = ld8(c.g_ecx + PathFollower::kEvents);
  // Turns either bit into a plain 1 or 0 in AL.
  c.set_al((events & (PathFollower::kReachedEnd | PathFollower::kReachedStart)) != 0 ? 1 : 0);
  c.ret(0);
}

// (out total or 0), removes 4: ST0 = the distance left in the running direction.
GUEST_FUNCTION(0x14EF20, PathFollower_GetRemaining) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  // Rounded to single precision before the subtraction below, so the remaining distance is taken
  // from the same value that is written to out.
  float total = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + PathFollower::kClosing)) +
                                           ldf32(self + PathFollower::kLength)));
  double r;
  // With a total of 12 and a distance of 9, a forward follower has 3 left and a backward one has
  // 9, because distance is counted from point 0.
  if (static_cast<int8_t>(ld8(self + PathFollower::kDirection)) > 0) {
    r = c.fprec(static_cast<double>(total) - ldf32(self + PathFollower::kDistance));
    double zero = ldf32(guest_data::FloatZero);
    // Holds the result at zero when the distance has run past the total.
    if (r < zero) r = zero;
  } else {
    r = ldf32(self + PathFollower::kDistance);
  }
  // Receives the full travel length, not the remaining part.
  if (out != 0) stf32(out, total);
  c.fpush(r);
  c.ret(4);
}

// Virtual slot 2 of the base follower: (index), removes 4: ST0 = the entry's path distance.
GUEST_FUNCTION(0x1505A0, PathFollower_GetPointDistance) {
  uint32_t asset = path_follower_asset(c.g_ecx);
  c.fpush(ldf32(path_asset_entry(asset, static_cast<int32_t>(c.arg(0))) + PointEntry::kDistance));
  c.ret(4);
}

// (index), removes 4: ST0 = |+40 - distance of the point|; past the count the title's
// sentinel distance.
GUEST_FUNCTION(0x14F680, PathFollower_DistanceToPoint) {
  uint32_t self = c.g_ecx;
  int32_t i = static_cast<int32_t>(c.arg(0));
  // The check comes first because GetPointDistance reads the entry without testing the index
  // against the count.
  if (i >= path_asset_count(path_follower_asset(self))) {
    c.fpush(ldf32(guest_data::LargeDistanceSentinel));
  } else {
    // Goes through the virtual slot, so a derived follower's own distances are used.
    c.vcall(site(1), self, PathFollower::kSlotGetPointDistance, static_cast<uint32_t>(i));
    // Overwrites the value the call left in ST0, so exactly one result stays on the stack. At
    // distance 9, a point at 7 gives 2, as does one at 11.
    c.st(0) =
        std::fabs(c.fprec_sub(static_cast<double>(ldf32(self + PathFollower::kDistance)), c.st(0)));
  }
  c.ret(4);
}

// (out), removes 4: the segment from the current point to the next one, zero at a clamped end.
GUEST_FUNCTION(0x150400, PathFollower_GetSegmentVector) {
  uint32_t self = c.g_ecx;
  GuestVec4 out{c.arg(0)};
  int32_t cur = lds32(self + PathFollower::kIndex);
  // Asks which point comes next without moving there, so a ping-pong path at its end already gives
  // the segment leading back.
  c.call_this(site(1), PathFollower_NextIndex, self, static_cast<uint32_t>(cur));
  int32_t next = static_cast<int32_t>(c.g_eax);
  out.set(0, 0.0f);
  out.set(1, 0.0f);
  out.set(2, 0.0f);
  // The two indices are equal when the mode holds the follower at an end, and the zeros written
  // above then stand as the answer.
  if (next != cur) {
    uint32_t asset = path_follower_asset(self);
    GuestVec3 a{path_asset_entry(asset, cur)};
    GuestVec3 b{path_asset_entry(asset, next)};
    for (uint32_t k = 0; k < 3; ++k) {
      // Next minus current, so the vector points along the travel direction: from (1, 0, 0) to (4,
      // 0, 2) gives (3, 0, 2). Both ends come from the asset's entries, not from the follower's
      // current point.
      out.set(k, static_cast<float>(c.fprec(static_cast<double>(b.get(k)) - a.get(k))));
    }
    out.set(3, 0.0f);
  }
  c.ret(4);
}
