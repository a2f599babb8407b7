// The path follower's movement step: move the path distance, handle the ends by the mode, find
// the current point, place the position on the segment or the curve through the neighbours and
// derive yaw, pitch and turn from the move. Beside it the direction setter towards a point and
// the placement at the path point nearest a position.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/listeners/path_follower_points.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

// FPATAN of (y, x): the angle of the point (x, y).
double advance_atan2(GuestContext& c, double y, double x) {
  // FPATAN takes the angle from ST1 over ST0, so y must be pushed before x. Swapping the pushes
  // would mirror the angle.
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return c.fpop();
}

void advance_write_direction(uint32_t self, uint16_t mode, int8_t dir) {
  st16(self + PathFollower::kMode, mode);
  st8(self + PathFollower::kDirection, static_cast<uint8_t>(dir));
}

}  // namespace

// (float distance, byte smooth), removes 8.
GUEST_FUNCTION(0x1505D0, PathFollower_Advance) {
  uint32_t self = c.g_ecx;
  float d = c.arg_f32(0);
  uint8_t smooth = static_cast<uint8_t>(c.arg(1));
  // One whole lap: the distance of the last point plus the closing stretch. A looped square with
  // its last point at 30 and a closing of 10 gives 40, so a loop wraps at point 0 and not at the
  // last point.
  float length = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + PathFollower::kLength)) +
                                            ldf32(self + PathFollower::kClosing)));
  // The position is overwritten in place further down, so the old one is kept here for the
  // movement test and the angles.
  const std::array<float, 4> old = GuestVec4{self + PathFollower::kPoint}.load();
  int32_t last = path_asset_count(path_follower_asset(self)) - 1;
  // Cleared before the early return, so a zero step also drops the events of the step before.
  st8(self + PathFollower::kEvents, 0);
  bool negative = false;
  double zero = ldf32(guest_data::FloatZero);

  // A forward request is cut to one lap, which lets the single subtraction in the loop case bring
  // it back into range: on a lap of 40, a step of 100 from 15 becomes 40, reaches 55 and wraps to
  // 15.
  if (d > length) d = length;
  if (d == zero) {
    c.ret(8);
    return;
  }
  // Remembers the sign the caller asked for, before the direction is multiplied in. Only the
  // choice of yaw uses it.
  if (d < zero) negative = true;
  int8_t dir = static_cast<int8_t>(ld8(self + PathFollower::kDirection));
  // From here on d is signed along the path: a step of 10 with direction -1 becomes -10. The pitch
  // further down uses this signed value too.
  d = static_cast<float>(c.fprec_mul(static_cast<double>(d), dir));
  float p = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + PathFollower::kDistance)) + d));

  uint16_t mode = ld16(self + PathFollower::kMode);
  // Landing exactly on the end counts as reaching it. The loop bit is tested before the ping-pong
  // bit, so it wins when both are set.
  if (p >= length) {
    st8(self + PathFollower::kEvents, PathFollower::kReachedEnd | PathFollower::kIndexChanged);
    if (mode & PathFollower::kLoop) {
      st32(self + PathFollower::kIndex, 0);
      // The overshoot carries into the next lap: 35 + 10 = 45 on a lap of 40 leaves 5. The index
      // is set by hand because the point search is skipped whenever an event is already recorded.
      p = static_cast<float>(c.fprec(static_cast<double>(p) - length));
    } else if (mode & PathFollower::kPingPong) {
      advance_write_direction(self, mode | PathFollower::kBackward, static_cast<int8_t>(-dir));
      // Turning round leaves the index as it was, so the index-changed bit written above is taken
      // out again.
      st8(self + PathFollower::kEvents, PathFollower::kReachedEnd);
    } else {
      // An open path stops dead on its last point. The return comes before the angle code, so yaw,
      // pitch and turn keep their values from the step before.
      stf32(self + PathFollower::kDistance, length);
      st32(self + PathFollower::kIndex, static_cast<uint32_t>(last));
      path_follower_copy_point(c, site(1), self, last, self + PathFollower::kPoint);
      c.ret(8);
      return;
    }
  } else if (p <= zero) {
    st8(self + PathFollower::kEvents, PathFollower::kReachedStart | PathFollower::kIndexChanged);
    if (mode & PathFollower::kLoop) {
      st32(self + PathFollower::kIndex, static_cast<uint32_t>(last));
      // Here p is zero or negative, so adding it to the lap counts back from the end: 5 - 10 = -5
      // on a lap of 40 gives 35, halfway along a closing stretch that begins at 30.
      p = static_cast<float>(c.fprec(static_cast<double>(length) + p));
    } else if (mode & PathFollower::kPingPong) {
      advance_write_direction(self, static_cast<uint16_t>(mode & ~PathFollower::kBackward),
                              static_cast<int8_t>(-dir));
      st8(self + PathFollower::kEvents, PathFollower::kReachedStart);
    } else {
      st32(self + PathFollower::kDistance, 0);
      st32(self + PathFollower::kIndex, 0);
      path_follower_copy_point(c, site(2), self, 0, self + PathFollower::kPoint);
      c.ret(8);
      return;
    }
  }
  stf32(self + PathFollower::kDistance, p);

  // The point search moves forward only, from one point behind the current one.
  if (ld8(self + PathFollower::kEvents) == 0) {
    int32_t cur = lds32(self + PathFollower::kIndex);
    int32_t i = cur - 1 > 0 ? cur - 1 : 0;
    // A point whose distance equals p is already passed: with points at 0, 10 and 20, p = 10 gives
    // index 1. Stopping at the last point keeps i + 1 inside the table.
    while (i < last) {
      if (path_follower_point_distance(c, site(3), self, i + 1) > p) break;
      ++i;
    }
    if (i != cur) st8(self + PathFollower::kEvents, PathFollower::kIndexChanged);
    st32(self + PathFollower::kIndex, static_cast<uint32_t>(i));
  }

  // The fraction along the segment; neither clamped nor guarded (the path data never gives two
  // points at one distance).
  int32_t i = lds32(self + PathFollower::kIndex);
  float t;
  // Past the last point there is no next entry to measure against, so the closing stretch serves
  // as the segment: p = 35 with the last point at 30 and a closing of 10 gives 0.5.
  if (i == last) {
    t = static_cast<float>(c.fprec(c.fprec(static_cast<double>(p) - ldf32(self + PathFollower::kLength)) /
                                   ldf32(self + PathFollower::kClosing)));
  } else {
    double a = path_follower_point_distance(c, site(4), self, i + 1);
    double b = path_follower_point_distance(c, site(5), self, i);
    double cd = path_follower_point_distance(c, site(6), self, i);
    t = static_cast<float>(c.fprec(c.fprec_sub(static_cast<double>(p), cd) / c.fprec_sub(a, b)));
  }

  GuestVec4 pos{self + PathFollower::kPoint};
  if (smooth == 0) {
    // The current point is first copied whole into the position, which is then blended in place
    // towards the next point. Each component must therefore be read before it is written.
    path_follower_copy_point(c, site(7), self, i, pos.addr);
    {
      GuestLocal buf(c, Vec4::kSize, 4);
      c.vcall(site(8), self, PathFollower::kSlotGetPoint, buf.addr(),
              static_cast<uint32_t>(i == last ? 0 : i + 1));
      // The next point is read through the address the virtual call returns in eax, not straight
      // from the buffer.
      GuestVec4 next{c.g_eax};
      for (uint32_t k = 0; k < 3; ++k) {
        double x = pos.get(k);
        pos.set(k, static_cast<float>(c.fprec(x + c.fprec(static_cast<double>(t) *
                                                             c.fprec(next.get(k) - x)))));
      }
      double w = pos.get(3);
      pos.set(3, static_cast<float>(c.fprec(w + c.fprec(next.get(3) - w))));
    }
  } else {
    int32_t count = last + 1;
    int32_t i0 = i - 1, i2 = i + 1, i3 = i + 2;
    // A loop borrows neighbours from the other end, while an open path repeats its end point. With
    // four points, i = 3 on a loop uses 2, 3, 0, 1, and i = 0 on an open path uses 0, 0, 1, 2. A
    // single correction by count is enough only from two points up.
    if (ld16(self + PathFollower::kMode) & PathFollower::kLoop) {
      if (i0 < 0) i0 += count;
      if (i2 > last) i2 -= count;
      if (i3 > last) i3 -= count;
    } else {
      if (i0 < 0) i0 = 0;
      if (i2 > last) i2 = last;
      if (i3 > last) i3 = last;
    }
    {
      // The returned addresses may point into this buffer, so it has to outlive the curve
      // calculation and not just the calls.
      GuestLocal buf(c, 4 * Vec4::kSize, 4);
      const int32_t idx[4] = {i0, i, i2, i3};
      uint32_t pts[4];
      for (uint32_t k = 0; k < 4; ++k) {
        c.vcall(site(9 + static_cast<int>(k)), self, PathFollower::kSlotGetPoint,
                buf.addr() + k * Vec4::kSize, static_cast<uint32_t>(idx[k]));
        pts[k] = c.g_eax;
      }
      double half = ldf32(guest_data::FloatHalf);
      double five = ldf32(guest_data::FloatFive);
      double four = ldf32(guest_data::FloatFour);
      double three = ldf32(guest_data::FloatThree);
      double tt = t;
      double t2 = c.fprec(tt * tt);
      double t3 = c.fprec(t2 * tt);
      // Catmull-Rom: the curve passes through p1 at t = 0 and p2 at t = 1. For 0, 10, 20, 30 at t
      // = 0.5 both a and b are 0, v is 10 + 20 = 30, and half of it is 15. Regrouping the sums can
      // change the last bits of the result. The loop stops before w, which keeps its old value.
      for (uint32_t k = 0; k < 3; ++k) {
        double p0 = GuestVec4{pts[0]}.get(k);
        double p1 = GuestVec4{pts[1]}.get(k);
        double p2 = GuestVec4{pts[2]}.get(k);
        double p3 = GuestVec4{pts[3]}.get(k);
        double a = c.fprec(c.fprec(c.fprec(c.fprec(p0 + p0) - c.fprec(five * p1)) +
                                   c.fprec(four * p2)) - p3);
        double b = c.fprec(c.fprec(p3 + c.fprec(c.fprec(three * p1) - c.fprec(three * p2))) - p0);
        double v = c.fprec(c.fprec(t2 * a) + c.fprec(t3 * b));
        v = c.fprec(v + c.fprec(tt * c.fprec(p2 - p0)));
        v = c.fprec(v + c.fprec(p1 + p1));
        pos.set(k, static_cast<float>(c.fprec(half * v)));
      }
    }
  }

  // Yaw, pitch and turn only when the position moved.
  const std::array<float, 4> now = pos.load();
  double threshold = ldf32(guest_data::FloatThousandth);
  bool moved = false;
  for (uint32_t k = 0; k < 4; ++k) {
    double diff = std::fabs(c.fprec(static_cast<double>(old[k]) - now[k]));
    // One component reaching the threshold is enough, w included. The negated comparison also
    // counts a NaN difference as movement.
    if (!(diff < threshold)) moved = true;
  }
  if (moved) {
    // The old yaw has to be read before the new one is stored, since the turn is their difference.
    float h0 = ldf32(self + PathFollower::kYaw);
    // Read again because a ping-pong turn earlier in this step may have rewritten the mode.
    uint16_t mode_now = ld16(self + PathFollower::kMode);
    double yaw;
    // Normally the yaw points from the new position back to the old one: moving from x = 0 to x =
    // 5 gives atan2(-5, 0), minus a quarter turn. The reversed bit or a negative request makes it
    // follow the movement instead; both together do not cancel out.
    if ((mode_now & PathFollower::kYawReversed) || negative) {
      yaw = advance_atan2(c, c.fprec(static_cast<double>(now[0]) - old[0]),
                          c.fprec(static_cast<double>(now[2]) - old[2]));
    } else {
      yaw = advance_atan2(c, c.fprec(static_cast<double>(old[0]) - now[0]),
                          c.fprec(static_cast<double>(old[2]) - now[2]));
    }
    stf32(self + PathFollower::kYaw, static_cast<float>(yaw));
    if (!(mode_now & PathFollower::kKeepPitchTurn)) {
      // The height lost is set against the signed path step, not the ground distance covered:
      // climbing 5 during a step of 5 gives atan2(-5, 5), an eighth of a turn negative.
      double pitch = advance_atan2(c, c.fprec(static_cast<double>(old[1]) - now[1]), d);
      stf32(self + PathFollower::kPitch, static_cast<float>(pitch));
      float turn = static_cast<float>(
          c.fprec(static_cast<double>(ldf32(self + PathFollower::kYaw)) - h0));
      // The wrapped angle comes back on the x87 stack, so it has to be popped exactly once.
      c.icall_cdecl(site(13), guest_addr::WrapAngle, turn);
      stf32(self + PathFollower::kTurn, static_cast<float>(c.fpop()));
    }
  }
  c.ret(8);
}

// (limit), removes 4: forward when the current point lies before the limit, else backward.
GUEST_FUNCTION(0x150C00, PathFollower_SetDirectionByLimit) {
  uint32_t self = c.g_ecx;
  // Only the low byte of the mode is read and written back, so the upper flags survive: 0x1F4
  // becomes 0x1F0 when turning forward. The comparison is signed, and an index equal to the limit
  // means backward.
  uint8_t mode = ld8(self + PathFollower::kMode);
  if (lds32(self + PathFollower::kIndex) < static_cast<int32_t>(c.arg(0))) {
    st8(self + PathFollower::kDirection, PathFollower::kForward);
    st8(self + PathFollower::kMode, static_cast<uint8_t>(mode & ~PathFollower::kBackward));
  } else {
    st8(self + PathFollower::kMode, static_cast<uint8_t>(mode | PathFollower::kBackward));
    st8(self + PathFollower::kDirection, PathFollower::kReverse);
  }
  c.ret(4);
}

namespace {

// Entry i of the asset's table read directly; a table offset of 0 gives the base 0.
uint32_t nearest_entry(uint32_t asset, int32_t i) {
  // The offset counts from its own field, not from the start of the asset: an asset at 0x600000
  // with offset 0x40 has entry 0 at 0x60008C and entry 1 at 0x6000B4.
  int32_t offset = lds32(asset + PointListAsset::kTableOffset);
  uint32_t base = offset == 0 ? 0 : asset + PointListAsset::kTableOffset + static_cast<uint32_t>(offset);
  return base + static_cast<uint32_t>(i) * PointEntry::kSize;
}

double nearest_square(GuestContext& c, double x) { return c.fprec_mul(x, x); }

}  // namespace

// (x, y, z, w by value, scene object or 0), removes 20: stands the follower at the point of its
// straight segments nearest the position and, with a scene object, moves the object there.
GUEST_FUNCTION(0x150C20, PathFollower_PlaceAtNearest) {
  uint32_t self = c.g_ecx;
  uint32_t position = c.arg_addr(0);
  uint32_t object = c.arg(4);
  uint32_t asset = path_follower_asset(self);
  // At least two points are needed to form a segment. With fewer, the follower, its events and the
  // object stay untouched.
  if (path_asset_count(asset) - 1 <= 0) {
    c.ret(20);
    return;
  }
  GuestVec4 at{position};
  float best[4] = {0, 0, 0, 0};
  int32_t best_index = 0;
  bool none = true;
  {
    GuestLocal buf(c, 3 * Vec4::kSize, 4);
    uint32_t a = buf.addr(), b = buf.addr() + Vec4::kSize, out = buf.addr() + 2 * Vec4::kSize;
    // Runs over the segments between neighbouring entries; the closing stretch of a loop is not
    // searched.
    for (int32_t i = 0; i < path_asset_count(asset) - 1; ++i) {
      uint32_t ea = nearest_entry(asset, i);
      uint32_t eb = nearest_entry(asset, i + 1);
      if (ea == 0 || eb == 0) continue;
      GuestVec3{a}.copy_from(GuestVec3{ea});
      // The float after z in an entry is the per-point value, not a coordinate, so w is set to 0
      // rather than copied.
      stf32(a + Vec4::kW, 0.0f);
      GuestVec3{b}.copy_from(GuestVec3{eb});
      stf32(b + Vec4::kW, 0.0f);
      c.icall_cdecl(site(1), guest_addr::VectorRoutineC, out, a, b, position);
      GuestVec4 cand{c.g_eax};
      double dx = c.fprec(static_cast<double>(cand.get(0)) - at.get(0));
      double dy = c.fprec(static_cast<double>(cand.get(1)) - at.get(1));
      double dz = c.fprec(static_cast<double>(cand.get(2)) - at.get(2));
      double dc = c.fprec(nearest_square(c, dx) +
                          c.fprec(nearest_square(c, dz) + nearest_square(c, dy)));
      double reference;
      if (none) {
        // The first candidate has to beat this limit, which is compared with a squared distance.
        // If no candidate does, the method returns without changing anything.
        reference = ldf32(guest_data::LargeDistanceSentinel);
      } else {
        double ex = c.fprec(static_cast<double>(best[0]) - at.get(0));
        double ey = c.fprec(static_cast<double>(best[1]) - at.get(1));
        double ez = c.fprec(static_cast<double>(best[2]) - at.get(2));
        reference = c.fprec(nearest_square(c, ex) +
                            c.fprec(nearest_square(c, ey) + nearest_square(c, ez)));
      }
      // Strictly nearer, so on a tie the earlier segment stays.
      if (dc < reference) {
        for (uint32_t k = 0; k < 4; ++k) best[k] = cand.get(k);
        best_index = i;
        none = false;
      }
    }
  }
  if (none) {
    c.ret(20);
    return;
  }
  // As PathFollower_SetPoint(best index).
  st8(self + PathFollower::kEvents, 0);
  // The follower is first put on the start of the winning segment, with matching index and
  // distance, because the advance below measures its step and starts its point search from there.
  st32(self + PathFollower::kIndex, static_cast<uint32_t>(best_index));
  path_follower_copy_point(c, site(2), self, best_index, self + PathFollower::kPoint);
  stf32(self + PathFollower::kDistance,
        static_cast<float>(path_follower_point_distance(c, site(3), self, best_index)));

  GuestVec3 e{nearest_entry(asset, best_index)};
  double sx = nearest_square(c, c.fprec(static_cast<double>(best[0]) - e.get(0)));
  double sy = nearest_square(c, c.fprec(static_cast<double>(best[1]) - e.get(1)));
  double sz = nearest_square(c, c.fprec(static_cast<double>(best[2]) - e.get(2)));
  // Both segment ends were given w = 0, so w is compared with 0 and not with the entry's fourth
  // float.
  double sw = nearest_square(c, best[3]);
  double s = c.fprec(sy + c.fprec(sx + c.fprec(sz + sw)));
  double travel = s < static_cast<double>(ldf32(guest_data::FloatZero)) ? 0.0 : c.fprec(std::sqrt(s));
  // Straight interpolation, matching the straight segments searched above. For a nearest point
  // (10, 0, 6) on a segment starting at (10, 0, 0) with distance 10, the travel is 6 and the
  // distance ends at 16. Zero travel returns early and keeps the angles.
  c.call_this(site(4), PathFollower_Advance, self, static_cast<float>(travel), 0u);
  if (object != 0) {
    // Must follow the advance, which writes the final point. The flag is cleared along with the
    // new position, so the node no longer counts its world data as valid.
    GuestVec4{object + SceneNode::kPosition}.copy_from(GuestVec4{self + PathFollower::kPoint});
    st8(object + SceneNode::kWorldValid, 0);
  }
  c.ret(20);
}
