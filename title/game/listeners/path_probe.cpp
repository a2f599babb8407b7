// The follower's look-ahead probe (advance, read, put back) and the blended position of a timed
// follower.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_angle_maths.h"

namespace {

// PathProbe: 48 bytes, filled by the caller (distance, flags) and by the probe.
namespace probe_layout {
constexpr uint32_t kAhead = 0;
constexpr uint32_t kBehind = 16;
constexpr uint32_t kHeadingAhead = 32;
constexpr uint32_t kHeadingBehind = 36;
constexpr uint32_t kDistance = 40;
constexpr uint32_t kFlags = 44;  // byte
constexpr uint8_t kSmooth = 1;
constexpr uint8_t kBehindToo = 2;
}  // namespace probe_layout

void probe_flip_direction(uint32_t self) {
  st8(self + PathFollower::kDirection,
      static_cast<uint8_t>(-static_cast<int8_t>(ld8(self + PathFollower::kDirection))));
}

}  // namespace

// (probe), removes 4: where the follower would stand, and face, after moving the probe's
// distance ahead (and behind); the follower's point, heading, distance and index are put back.
GUEST_FUNCTION(0x151000, PathFollower_ProbeAheadBehind) {
  uint32_t self = c.g_ecx;
  uint32_t probe = c.arg(0);
  GuestVec4 point{self + PathFollower::kPoint};
  const std::array<uint32_t, 4> saved_point = {ld32(point.at(0)), ld32(point.at(1)), ld32(point.at(2)),
                                               ld32(point.at(3))};
  uint32_t saved_yaw = ld32(self + PathFollower::kYaw);
  uint32_t saved_distance = ld32(self + PathFollower::kDistance);
  uint32_t saved_index = ld32(self + PathFollower::kIndex);
  auto put_back = [&] {
    for (uint32_t k = 0; k < 4; ++k) st32(point.at(k), saved_point[k]);
    st32(self + PathFollower::kDistance, saved_distance);
    st32(self + PathFollower::kIndex, saved_index);
  };
  uint8_t flags = ld8(probe + probe_layout::kFlags);
  uint32_t smooth = flags & probe_layout::kSmooth;
  c.icall_this(site(1), guest_addr::PathFollower_Advance, self, ldf32(probe + probe_layout::kDistance), smooth);
  GuestVec4{probe + probe_layout::kAhead}.copy_from(point);
  st32(probe + probe_layout::kHeadingAhead, ld32(self + PathFollower::kYaw));
  if (flags & probe_layout::kBehindToo) {
    put_back();
    probe_flip_direction(self);
    c.icall_this(site(2), guest_addr::PathFollower_Advance, self, ldf32(probe + probe_layout::kDistance), smooth);
    GuestVec4{probe + probe_layout::kBehind}.copy_from(point);
    st32(probe + probe_layout::kHeadingBehind, ld32(self + PathFollower::kYaw));
    probe_flip_direction(self);
  }
  put_back();
  st32(self + PathFollower::kYaw, saved_yaw);
  c.ret(4);
}

// (out), removes 4: the follower's point offset back towards the blend's start by the share of
// the blend time left. AL = 1 while the blend runs.
GUEST_FUNCTION(0x151210, PathFollowerTimed_GetBlendedPosition) {
  uint32_t self = c.g_ecx;
  GuestVec4 out{c.arg(0)};
  GuestVec4 point{self + PathFollower::kPoint};
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + PathFollowerTimed::kBlendTimer);
  if (c.al() == 1) {
    double f = c.fprec(static_cast<double>(ldf32(self + PathFollowerTimed::kBlendTimer)) /
                       ldf32(self + PathFollowerTimed::kBlendDuration));
    double k = c.fprec(f * ldf32(self + PathFollowerTimed::kBlendDistance));
    GuestVec4 dir{self + PathFollowerTimed::kBlendDirection};
    for (uint32_t i = 0; i < 4; ++i) {
      out.set(i, static_cast<float>(c.fprec(static_cast<double>(point.get(i)) - c.fprec(k * dir.get(i)))));
    }
    c.set_al(1);
  } else {
    out.copy_from(point);
    c.set_al(0);
  }
  c.ret(4);
}
