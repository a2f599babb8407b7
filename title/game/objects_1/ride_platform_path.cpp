// The ride platform's per-point parameters, its turn step and its path step.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"

namespace {

// Widens a guest float to double, so sums and products are formed in double and rounded through
// c.fprec or c.fprec_mul before they are stored as floats again.
double ride_path_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

uint32_t ride_path_asset(uint32_t follower) {
  return ld32(ld32(follower + PathFollower::kItem) + PathIds::kItemAsset);
}

// Takes the time as a raw word, so float bits copied from another field arrive unchanged. The
// clock stamp is written with it; otherwise a new time would sit beside an old stamp.
void ride_path_start(uint32_t timer, uint32_t remaining_word) {
  st32(timer + CountdownTimer::kRemaining, remaining_word);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// Negates the direction byte modulo 256, so 1 becomes 0xFF and 0xFF becomes 1, and flips the
// backwards bit of the mode. Both must change together to keep describing one direction.
void ride_path_reverse(uint32_t follower) {
  st8(follower + PathFollower::kDirection, static_cast<uint8_t>(0u - ld8(follower + PathFollower::kDirection)));
  st16(follower + PathFollower::kMode, ld16(follower + PathFollower::kMode) ^ PathIds::kBackwards);
}

}  // namespace

// Scales three 16-bit fields of one point record into floats at out. The zeros go in first, so the
// early returns hand back "nothing set". The index is used as given, so the caller must keep it
// below the point count.
GUEST_FUNCTION(0x40340, RidePlatform_GetPointParams) {
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0), out = c.arg(1);
  stf32(out + PointParams::kPause, 0.0f);
  stf32(out + PointParams::kTarget, 0.0f);
  stf32(out + PointParams::kPauseOut, 0.0f);
  uint32_t follower = ld32(self + RidePlatform::kFollower);
  if (follower == 0) {
    c.ret(8);
    return;
  }
  // The table is stored as an offset from its own field; an offset of 0 yields address 0, which
  // means the asset has no point table.
  uint32_t table = guest_self_relative(ride_path_asset(follower) + PointListAsset::kTableOffset);
  uint32_t entry = table + index * PointListAsset::kPointSize;
  if (table == 0 || entry == 0) {
    c.ret(8);
    return;
  }
  double k1 = ride_path_f(guest_data::Float_2F0A98);
  uint32_t p = ld16(entry + RidePoints::kEntryPause);
  if (p != 0)
    stf32(out + PointParams::kPause, static_cast<float>(c.fprec_mul(static_cast<double>(p), k1)));
  uint32_t q = ld16(entry + RidePoints::kEntryTarget);
  if (q != 0) {
    stf32(out + PointParams::kTarget,
          static_cast<float>(
              c.fprec_mul(static_cast<double>(q), ride_path_f(guest_data::FloatDegreesToRadians))));
  }
  uint32_t r = ld16(entry + RidePoints::kEntryPauseOut);
  // A stored 0 becomes -1, because UpdatePath reads 0 as "keep the old value" while UpdateRotation
  // reads -1 as "stay at the outward angle".
  if (r == 0) {
    stf32(out + PointParams::kPauseOut, -1.0f);
  } else {
    stf32(out + PointParams::kPauseOut,
          static_cast<float>(c.fprec_mul(static_cast<double>(r), k1)));
  }
  // Reading a point also ends a turn pause in progress, so the new target can take effect at once.
  // The early returns above leave the timer alone.
  st32(self + RidePlatform::kTurnPauseTimer + CountdownTimer::kRemaining, 0);
  c.ret(8);
}

// Swings the turn angle to the current target and back to zero, with a pause at each arrival, and
// adds the same step to the scene rotation. With speed 0.5, frame time 1 and target 0.75 the angle
// runs 0.5, 0.75, 0.25, 0.
GUEST_FUNCTION(0x40400, RidePlatform_UpdateRotation) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + RidePlatform::kTurnPauseTimer);
  if (c.al() != 0) {
    c.ret(0);
    return;
  }
  uint32_t sign_at = self + RidePlatform::kTurnSign;
  uint32_t angle_at = self + RidePlatform::kTurnAngle;
  uint32_t target_at = self + RidePlatform::kCurrentTarget;
  double frame = ride_path_f(guest_data::BaseOverFrameRate);
  double speed = ride_path_f(self + RidePlatform::kTurnSpeed);
  stf32(sign_at, 0.0f);
  double d = 0.0;
  // Without a target the turn is endless: the sign stays 0, which also skips the arrival test
  // below. An angle equal to its target leaves both sign and step at 0, so the platform rests.
  if (ld32(target_at) == RidePoints::kNoValueBits) {
    d = c.fprec(frame * speed);
    stf32(angle_at, static_cast<float>(c.fprec(ride_path_f(angle_at) + d)));
  } else if (!(ride_path_f(angle_at) == ride_path_f(target_at))) {
    stf32(sign_at, ride_path_f(angle_at) < ride_path_f(target_at) ? 1.0f : -1.0f);
    d = c.fprec(c.fprec(speed * ride_path_f(sign_at)) * frame);
    stf32(angle_at, static_cast<float>(c.fprec(ride_path_f(angle_at) + d)));
  }
  uint32_t sign = ld32(sign_at);
  if (sign == RidePoints::kOneBits || sign == (RidePoints::kOneBits | 0x80000000u)) {
    bool up = sign == RidePoints::kOneBits;
    double zero = ride_path_f(guest_data::FloatZero);
    double target = ride_path_f(target_at);
    bool passed = up ? ride_path_f(angle_at) > target : ride_path_f(angle_at) < target;
    // The clamp corrects the stored angle but not d, so the scene axes below still receive the
    // whole step.
    if (passed) {
      st32(angle_at, ld32(target_at));
      // Arrival is outward when the target lies away from zero in the direction of travel. A
      // target of 0 fails both comparisons and so counts as the return.
      bool outward = up ? target > zero : target < zero;
      if (outward) {
        // With -1 as the pause the target is kept, the angle now equals it, and the platform holds
        // there.
        if (ld32(self + RidePlatform::kPauseOut) != RidePoints::kNoValueBits) {
          ride_path_start(self + RidePlatform::kTurnPauseTimer, ld32(self + RidePlatform::kPauseOut));
          st32(target_at, 0);
        }
      } else {
        ride_path_start(self + RidePlatform::kTurnPauseTimer, ld32(self + RidePlatform::kPauseBack));
        // Without a follower the swing repeats from the stored target. With one, the target stays
        // 0 and the platform rests until UpdatePath delivers a new target from a point.
        if (ld32(self + RidePlatform::kFollower) == 0) {
          st32(target_at, ld32(self + RidePlatform::kTurnTarget));
        } else {
          st32(self + RidePlatform::kPauseOut, 0);
        }
      }
    }
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t axes = ld32(self + RidePlatform::kTurnAxes);
  for (uint32_t axis = 0; axis < 3; ++axis) {
    if ((axes & (1u << axis)) == 0) continue;
    uint32_t at = scene + SceneNode::kRotation + 4 * axis;
    stf32(at, static_cast<float>(c.fprec(ride_path_f(at) + d)));
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.ret(0);
}

// Advances the follower, applies the parameters of a point reached on the way, then copies the
// follower's point to the carry position and the scene node.
GUEST_FUNCTION(0x405F0, RidePlatform_UpdatePath) {
  uint32_t self = c.g_ecx;
  uint32_t follower = ld32(self + RidePlatform::kFollower);
  if (follower == 0) {
    c.ret(0);
    return;
  }
  // The index must be read before Advance changes it; comparing old with now is how a passed point
  // is noticed.
  uint32_t old = ld32(follower + PathFollower::kIndex);
  uint32_t asset = ride_path_asset(follower);
  uint32_t step_bit = (ld32(asset + PathPatroller::kAssetFlags) & PathPatroller::kAssetStepBit) != 0 ? 1u : 0u;
  c.icall_this(site(1), guest_addr::PathFollower_Advance, follower, ld32(self + RidePlatform::kSpeed), step_bit);
  uint32_t last = ld32(asset + PathIds::kAssetCount) - 1;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  double zero = ride_path_f(guest_data::FloatZero);
  {
    GuestLocal v(c, PointParams::kSize);
    // Zeros mean "no change" to the two writes near the end, so an update that passes no point
    // leaves the turn settings alone.
    guest_fill32(v.addr(), 0, 3);
    c.icall_this(site(2), guest_addr::PathFollower_AtEnd, follower);
    if (c.al() != 0) {
      if ((ld32(self + RidePlatform::kPlacementFlags) & RideSetup::kStartAtRider) != 0) {
        c.vcall(site(3), self, RidePoints::kSlotDock);
        if ((ld32(node + LevelPlacement::kFlags) & RidePoints::kReverseAtEnd) != 0) ride_path_reverse(follower);
        // This return lies inside the scope of v, so the local is released by hand before c.ret.
        // It also skips the position copies, leaving the platform where the dock call put it.
        v.release();
        c.ret(0);
        return;
      }
      if (node != 0) {
        uint32_t at = ld32(follower + PathFollower::kIndex) != 0 ? last : 0u;
        c.call_this(site(4), RidePlatform_GetPointParams, self, at, v.addr());
        ride_path_start(self + RidePlatform::kPauseTimer, ld32(v + PointParams::kPause));
      }
      if ((ld32(node + LevelPlacement::kFlags) & RidePoints::kReverseAtEnd) != 0) ride_path_reverse(follower);
      if (ld32(self + RidePlatform::kTriggerSound) == RidePoints::kEndSound) {
        c.icall_cdecl(site(5), guest_addr::Sound_StartAtObject, RidePoints::kEndSound,
                      ld32(self + RegisteredObject::kSceneObject));
        st32(self + RidePlatform::kReady, 1);
      }
    } else {
      uint32_t now = ld32(follower + PathFollower::kIndex);
      // Going forward from 1 to 2 reaches point 2; going backwards from 2 to 1 passes point 2, the
      // old index.
      uint32_t i = ld8(follower + PathFollower::kDirection) == PathFollower::kReverse ? old : now;
      if (old != now && old != last) {
        c.call_this(site(6), RidePlatform_GetPointParams, self, i, v.addr());
        if (!(ride_path_f(v + PointParams::kPause) == zero)) {
          c.icall_this(site(7), guest_addr::PathFollower_SetPoint, follower, i);
          // Backwards, i is the old index, so the advanced index is put back after the snap to the
          // point.
          st32(follower + PathFollower::kIndex, now);
          ride_path_start(self + RidePlatform::kPauseTimer, ld32(v + PointParams::kPause));
        }
      }
    }
    for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
      st32(self + RidePlatform::kCarryPosition + part, ld32(follower + PathFollower::kPoint + part));
    }
    if (!(ride_path_f(v + PointParams::kPauseOut) == zero)) st32(self + RidePlatform::kPauseOut, ld32(v + PointParams::kPauseOut));
    if (!(ride_path_f(v + PointParams::kTarget) == zero)) {
      st32(self + RidePlatform::kCurrentTarget, ld32(v + PointParams::kTarget));
    }
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    st32(scene + SceneNode::kPosition + part, ld32(follower + PathFollower::kPoint + part));
  }
  st8(scene + SceneNode::kWorldValid, 0);
  c.ret(0);
}
