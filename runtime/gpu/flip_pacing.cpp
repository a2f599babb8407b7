/*
 * Works out at each flip which vblank the frame must wait for, then ends that wait by polling.
 * flip_param_parse leaves an interval in the hold record, flip_hold_begin consumes it and sets the
 * target from the previous flip's vblank, and flip_hold_poll compares the target with fresh
 * tracker samples. Everything lives in the current device's FlipPacingState, which has no lock.
 */
#include "runtime/gpu/flip_pacing.h"

#include <cstdio>
#include <cstring>

#include "runtime/gpu/gpu_device_record.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/kernel/threads/vblank.h"

// Flip pacing's part of the device: the device thread's alone.
struct FlipPacingState {
  int mode = 0;
  bool mode_logged = false;  // the first query reports the choice
  FlipHoldRecord hold = {};
  uint32_t tracker_count = 0;
  uint64_t tracker_change_ns = 0;
  bool tracker_known = false;
  uint32_t (*vblank_source)() = nullptr;  // tests: the vblank count (null: vblank_count)
};

FlipPacingState* flip_pacing_state_make(const GpuConfig& config) {
  auto* f = new FlipPacingState;
  f->mode = config.flip_pacing;
  f->hold.edge = f->mode == 2;
  return f;
}

void flip_pacing_state_free(FlipPacingState* s) { delete s; }

namespace {
constexpr uint64_t kLiveWindowNs = 100000000;  // 100 ms

FlipPacingState& flip() { return *gpu_device().flip; }

// The flip is booked at its target, not at the vblank seen on release, so a late poll does not
// shift the next target.
void flip_hold_release(FlipHoldRecord& hold, uint64_t t, bool add_time) {
  hold.last_flip_vblank = hold.target_vblank;
  hold.holding = 0;
  if (add_time && t > hold.hold_start_ns) hold.held_ns += t - hold.hold_start_ns;
}
}  // namespace

uint32_t flip_vblank_count() {
  uint32_t (*const source)() = flip().vblank_source;
  return source ? source() : vblank_count();
}

int flip_pacing_mode() {
  FlipPacingState& f = flip();
  if (!f.mode_logged) {
    f.mode_logged = true;
    const GpuConfig& config = gpu_device().config;
    if (config.flip_pacing_given) {
      static constexpr const char* kNames[] = {"off", "on", "edge"};
      std::fprintf(stderr, "  [GPU] flip pacing %s (RECOMP_FLIP_PACING=%s)\n", kNames[f.mode],
                   config.flip_pacing_text.c_str());
    }
  }
  return f.mode;
}

int flip_param_parse(uint32_t v) {
  FlipHoldRecord& hold = flip().hold;
  // 0x61 has 1 in its low five bits, so it is taken: interval 3, not immediate.
  if ((v & 0x1F) != 1) return 0;
  hold.param_valid = 1;
  hold.interval = (v >> 5) & 7;
  hold.immediate = (v >> 8) & 1;
  return 1;
}

VblankSample vblank_tracker(uint64_t now) {
  FlipPacingState& f = flip();
  const uint32_t v = flip_vblank_count();
  if (v != f.tracker_count) {
    f.tracker_count = v;
    f.tracker_change_ns = now;
    f.tracker_known = true;
  }
  // A count that has never left its initial 0 is not live, however recent the sample.
  const bool live = f.tracker_known && now - f.tracker_change_ns < kLiveWindowNs;
  return {v, live ? 1 : 0};
}

int flip_hold_begin(uint32_t a, uint64_t t, int ok) {
  FlipHoldRecord& hold = flip().hold;
  // A hold still running is closed as if its target had come, and its time stays out of held_ns.
  if (hold.holding) flip_hold_release(hold, t, false);
  uint32_t iv, imm;
  if (hold.param_valid) {
    iv = hold.interval;
    imm = hold.immediate;
    if (iv == 0 && imm == 0) iv = 1;
  } else {
    ++hold.nonop;
    iv = 1;
    imm = 0;
  }
  // A parameter serves one flip; the next flip without its own counts as nonop with interval 1.
  hold.param_valid = 0;
  hold.immediate = 0;
  ++hold.interval_counts[iv < 3 ? iv : 3];
  if (iv != 0 && hold.have_last && ok) {
    uint32_t target = hold.last_flip_vblank + iv;
    // Edge mode never targets a vblank already reached: last flip 100, interval 1 and a = 105 give
    // 106 instead of 101.
    if (hold.edge && imm == 0 && static_cast<int32_t>(a - target + 1) > 0) target = a + 1;
    hold.target_vblank = target;
    // The signed difference keeps the order when the count wraps: 0xFFFFFFFF against target 1
    // gives -2, so it still holds.
    if (static_cast<int32_t>(a - target) < 0) {
      ++hold.holds;
      hold.holding = 1;
      hold.hold_start_vblank = a;
      hold.hold_start_ns = t;
      return 1;
    }
    hold.last_flip_vblank = a;
    return 0;
  }
  hold.have_last = 1;
  hold.last_flip_vblank = a;
  return 0;
}

int flip_hold_poll() {
  FlipHoldRecord& hold = flip().hold;
  if (!hold.holding) return 0;
  const uint64_t t = gpu_now_ns();
  const VblankSample s = vblank_tracker(t);
  // Tested before liveness, so a hold whose target came is not counted as a clock stop.
  if (static_cast<int32_t>(s.count - hold.target_vblank) >= 0) {
    flip_hold_release(hold, t, true);
    return 0;
  }
  if (!s.live) {
    ++hold.clock_stops;
    flip_hold_release(hold, t, true);
    return 0;
  }
  if (t - hold.hold_start_ns < kLiveWindowNs) return 1;
  // The clock is live here but short of the target; a count that has moved since the start makes
  // it a timeout.
  if (s.count == hold.hold_start_vblank)
    ++hold.clock_stops;
  else
    ++hold.hold_timeouts;
  flip_hold_release(hold, t, true);
  return 0;
}

void flip_hold_report() {
  FlipHoldRecord& hold = flip().hold;
  std::fprintf(stderr,
               "[GPU] flip hold: holds %u held_ms %.1f hold_timeouts %u clock_stops %u iv0 %u iv1 "
               "%u iv2 %u iv3 %u nonop %u counters_owned %u\n",
               hold.holds, static_cast<double>(hold.held_ns) / 1000000.0, hold.hold_timeouts,
               hold.clock_stops, hold.interval_counts[0], hold.interval_counts[1],
               hold.interval_counts[2], hold.interval_counts[3], hold.nonop, 0u);
  // Only the statistics are cleared; a running hold and the last flip's vblank carry on.
  hold.holds = hold.hold_timeouts = hold.clock_stops = hold.nonop = 0;
  std::memset(hold.interval_counts, 0, sizeof hold.interval_counts);
  hold.held_ns = 0;
}

const FlipHoldRecord& flip_hold() { return flip().hold; }

void flip_pacing_set_vblank_source_for_test(uint32_t (*count)()) { flip().vblank_source = count; }
