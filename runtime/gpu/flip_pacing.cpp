#include "runtime/gpu/flip_pacing.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/env_switches.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/kernel/threads/vblank.h"

namespace {
constexpr uint64_t kLiveWindowNs = 100000000;  // 100 ms

int s_mode = -1;
FlipHoldRecord s_hold;
uint32_t s_tracker_count = 0;
uint64_t s_tracker_change_ns = 0;
bool s_tracker_known = false;
uint32_t (*s_vblank_source)() = nullptr;

void flip_hold_release(uint64_t t, bool add_time) {
  s_hold.last_flip_vblank = s_hold.target_vblank;
  s_hold.holding = 0;
  if (add_time && t > s_hold.hold_start_ns) s_hold.held_ns += t - s_hold.hold_start_ns;
}
}  // namespace

uint32_t flip_vblank_count() { return s_vblank_source ? s_vblank_source() : vblank_count(); }

int flip_pacing_mode() {
  if (s_mode >= 0) return s_mode;
  const char* v = env_set(EnvSwitch::kFlipPacing) ? env_text(EnvSwitch::kFlipPacing) : nullptr;
  if (!v || !*v || std::strcmp(v, "0") == 0)
    s_mode = 0;
  else if (std::strcmp(v, "edge") == 0)
    s_mode = 2;
  else
    s_mode = 1;
  s_hold.edge = s_mode == 2;
  if (v) {
    static const char* const kNames[] = {"off", "on", "edge"};
    std::fprintf(stderr, "  [GPU] flip pacing %s (RECOMP_FLIP_PACING=%s)\n", kNames[s_mode], v);
  }
  return s_mode;
}

int flip_param_parse(uint32_t v) {
  if ((v & 0x1F) != 1) return 0;
  s_hold.param_valid = 1;
  s_hold.interval = (v >> 5) & 7;
  s_hold.immediate = (v >> 8) & 1;
  return 1;
}

VblankSample vblank_tracker(uint64_t now) {
  const uint32_t v = flip_vblank_count();
  if (v != s_tracker_count) {
    s_tracker_count = v;
    s_tracker_change_ns = now;
    s_tracker_known = true;
  }
  const bool live = s_tracker_known && now - s_tracker_change_ns < kLiveWindowNs;
  return {v, live ? 1 : 0};
}

int flip_hold_begin(uint32_t a, uint64_t t, int ok) {
  if (s_hold.holding) flip_hold_release(t, false);
  uint32_t iv, imm;
  if (s_hold.param_valid) {
    iv = s_hold.interval;
    imm = s_hold.immediate;
    if (iv == 0 && imm == 0) iv = 1;
  } else {
    ++s_hold.nonop;
    iv = 1;
    imm = 0;
  }
  s_hold.param_valid = 0;
  s_hold.immediate = 0;
  ++s_hold.interval_counts[iv < 3 ? iv : 3];
  if (iv != 0 && s_hold.have_last && ok) {
    uint32_t target = s_hold.last_flip_vblank + iv;
    if (s_hold.edge && imm == 0 && static_cast<int32_t>(a - target + 1) > 0) target = a + 1;
    s_hold.target_vblank = target;
    if (static_cast<int32_t>(a - target) < 0) {
      ++s_hold.holds;
      s_hold.holding = 1;
      s_hold.hold_start_vblank = a;
      s_hold.hold_start_ns = t;
      return 1;
    }
    s_hold.last_flip_vblank = a;
    return 0;
  }
  s_hold.have_last = 1;
  s_hold.last_flip_vblank = a;
  return 0;
}

int flip_hold_poll() {
  if (!s_hold.holding) return 0;
  const uint64_t t = gpu_now_ns();
  const VblankSample s = vblank_tracker(t);
  if (static_cast<int32_t>(s.count - s_hold.target_vblank) >= 0) {
    flip_hold_release(t, true);
    return 0;
  }
  if (!s.live) {
    ++s_hold.clock_stops;
    flip_hold_release(t, true);
    return 0;
  }
  if (t - s_hold.hold_start_ns < kLiveWindowNs) return 1;
  if (s.count == s_hold.hold_start_vblank)
    ++s_hold.clock_stops;
  else
    ++s_hold.hold_timeouts;
  flip_hold_release(t, true);
  return 0;
}

void flip_hold_report() {
  std::fprintf(stderr,
               "[GPU] flip hold: holds %u held_ms %.1f hold_timeouts %u clock_stops %u iv0 %u iv1 "
               "%u iv2 %u iv3 %u nonop %u counters_owned %u\n",
               s_hold.holds, static_cast<double>(s_hold.held_ns) / 1000000.0, s_hold.hold_timeouts,
               s_hold.clock_stops, s_hold.interval_counts[0], s_hold.interval_counts[1],
               s_hold.interval_counts[2], s_hold.interval_counts[3], s_hold.nonop, 0u);
  s_hold.holds = s_hold.hold_timeouts = s_hold.clock_stops = s_hold.nonop = 0;
  std::memset(s_hold.interval_counts, 0, sizeof s_hold.interval_counts);
  s_hold.held_ns = 0;
}

const FlipHoldRecord& flip_hold() { return s_hold; }

void flip_pacing_set_vblank_source_for_test(uint32_t (*count)()) { s_vblank_source = count; }

void flip_pacing_reset_for_test() {
  s_mode = -1;
  s_hold = {};
  s_tracker_count = 0;
  s_tracker_change_ns = 0;
  s_tracker_known = false;
  s_vblank_source = nullptr;
}
