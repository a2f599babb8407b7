// Placing objects on a path: the nearest point or the nearer end for a position, the placing
// routines that start the follower there and move the object, and the ground-plane projection
// of a position onto a segment.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/listeners/path_follower_points.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"

namespace {

// The squared distance from (x, y, z, 0) of the position to the point: the differences are kept
// in a vector of floats, then squared and summed over all four components.
double place_distance_sq(GuestContext& c, uint32_t ret, uint32_t self, uint32_t position,
                         int32_t i) {
  float diff[4];
  {
    GuestLocal buf(c, Vec4::kSize, 4);
    c.vcall(ret, self, PathFollower::kSlotGetPoint, buf.addr(), static_cast<uint32_t>(i));
    GuestVec4 pt{c.g_eax};
    GuestVec3 at{position};
    for (uint32_t k = 0; k < 3; ++k) {
      diff[k] = static_cast<float>(c.fprec(static_cast<double>(at.get(k)) - pt.get(k)));
    }
    diff[3] = static_cast<float>(c.fprec(0.0 - pt.get(3)));
  }
  double s = c.fprec(static_cast<double>(diff[0]) * diff[0]);
  for (uint32_t k = 1; k < 4; ++k) s = c.fprec(s + c.fprec(static_cast<double>(diff[k]) * diff[k]));
  return s;
}

}  // namespace

// (position), removes 4: the index of the nearest point, the lower one on ties.
GUEST_FUNCTION(0x14F1E0, PathFollower_FindPointForPosition) {
  uint32_t self = c.g_ecx;
  uint32_t position = c.arg(0);
  double best = place_distance_sq(c, site(1), self, position, 0);
  int32_t best_index = 0;
  int32_t count = path_asset_count(path_follower_asset(self));
  for (int32_t i = 1; i < count; ++i) {
    double d = place_distance_sq(c, site(2), self, position, i);
    if (d < best) {
      best = d;
      best_index = i;
    }
  }
  c.g_eax = static_cast<uint32_t>(best_index);
  c.ret(4);
}

// (position), removes 4: 0, or count - 1 when the last point is strictly nearer.
GUEST_FUNCTION(0x14F350, PathFollower_FindNearerEnd) {
  uint32_t self = c.g_ecx;
  uint32_t position = c.arg(0);
  int32_t last = path_asset_count(path_follower_asset(self)) - 1;
  double d0 = place_distance_sq(c, site(1), self, position, 0);
  double dl = place_distance_sq(c, site(2), self, position, last);
  c.g_eax = (d0 <= dl || d0 != d0 || dl != dl) ? 0u : static_cast<uint32_t>(last);
  c.ret(4);
}

namespace {

// Starts the follower at point i, forwards unless that is the last point of a path that does not
// loop, and moves the scene object onto it.
void place_object_at(GuestContext& c, uint32_t ret, uint32_t self, int32_t i, uint32_t object) {
  c.icall_this(ret, guest_addr::PathFollower_SetPoint, self, static_cast<uint32_t>(i));
  uint16_t mode = static_cast<uint16_t>(ld16(self + PathFollower::kMode) & ~PathFollower::kBackward);
  st16(self + PathFollower::kMode, mode);
  st8(self + PathFollower::kDirection, PathFollower::kForward);
  int32_t last = path_asset_count(path_follower_asset(self)) - 1;
  if (lds32(self + PathFollower::kIndex) >= last && !(mode & PathFollower::kLoop)) {
    st16(self + PathFollower::kMode, static_cast<uint16_t>(mode | PathFollower::kBackward));
    st8(self + PathFollower::kDirection, PathFollower::kReverse);
  }
  GuestVec4{object + SceneNode::kPosition}.copy_from(GuestVec4{self + PathFollower::kPoint});
  st8(object + SceneNode::kWorldValid, 0);
}

}  // namespace

// (x, y, z, w by value, scene object), removes 20.
GUEST_FUNCTION(0x14F560, PathFollower_PlaceObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(4);
  if (object != 0) {
    c.call_this(site(1), PathFollower_FindPointForPosition, self, c.arg_addr(0));
    place_object_at(c, site(2), self, static_cast<int32_t>(c.g_eax), object);
  }
  c.ret(20);
}

// (x, y, z, w by value, scene object), removes 20.
GUEST_FUNCTION(0x14F5F0, PathFollower_PlaceObjectAtNearerEnd) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(4);
  if (object != 0) {
    c.call_this(site(1), PathFollower_FindNearerEnd, self, c.arg_addr(0));
    place_object_at(c, site(2), self, static_cast<int32_t>(c.g_eax), object);
  }
  c.ret(20);
}

// (A, B, P, out), removes 16: the point of AB nearest P in x and z; out y and w are 0.
GUEST_FUNCTION(0x14F000, ClosestPointOnSegmentXZ) {
  GuestVec4 a{c.arg(0)};
  GuestVec4 b{c.arg(1)};
  GuestVec4 p{c.arg(2)};
  GuestVec4 out{c.arg(3)};
  out.set(1, 0.0f);
  out.set(3, 0.0f);
  double zero = ldf32(guest_data::FloatZero);
  double ax = a.get(0), az = a.get(2), bx = b.get(0), bz = b.get(2), px = p.get(0), pz = p.get(2);
  double dx = c.fprec(bx - ax);
  double dz = c.fprec(bz - az);
  double ta = c.fprec(c.fprec(dz * c.fprec(pz - az)) + c.fprec(dx * c.fprec(px - ax)));
  if (ta <= zero) {
    st32(out.at(0), ld32(a.at(0)));
    st32(out.at(2), ld32(a.at(2)));
  } else {
    double tb = c.fprec(c.fprec(c.fprec(az - bz) * c.fprec(pz - bz)) +
                        c.fprec(c.fprec(px - bx) * c.fprec(ax - bx)));
    if (tb <= zero) {
      st32(out.at(0), ld32(b.at(0)));
      st32(out.at(2), ld32(b.at(2)));
    } else {
      double t = c.fprec(ta / c.fprec(ta + tb));
      out.set(0, static_cast<float>(c.fprec(ax + c.fprec(dx * t))));
      out.set(2, static_cast<float>(c.fprec(az + c.fprec(dz * t))));
    }
  }
  c.ret(16);
}
