// Flip pacing: at FLIP_STALL the executor may start a hold, and while it lasts the device thread
// does not walk the pushbuffer, so the title's commands after a flip run once the target vblank
// has come, 100 ms have passed or the vblank clock has stopped. Off unless RECOMP_FLIP_PACING is
// set. Device thread only. No Windows header.
#pragma once

#include <cstdint>

// 0 off, 1 on, 2 edge (the device's RECOMP_FLIP_PACING; the first query logs the choice).
int flip_pacing_mode();
// Takes a NO_OPERATION flip parameter; 1 when it was one.
int flip_param_parse(uint32_t v);
struct VblankSample {
  uint32_t count;
  int live;
};
// Samples vblank_count at now (ns); live when it moved within the last 100 ms.
VblankSample vblank_tracker(uint64_t now_ns);
// At FLIP_STALL: a = walk_vblank, t = now (ns), ok = live and not inside a call. 1 when a hold
// starts.
int flip_hold_begin(uint32_t a, uint64_t t, int ok);
// 1 while a frame is held (called first in every device-thread pass).
int flip_hold_poll();
// The statistics line; resets the statistics.
void flip_hold_report();

struct FlipHoldRecord {
  uint32_t edge, param_valid, interval, immediate, have_last, last_flip_vblank;
  uint32_t holding, target_vblank, hold_start_vblank;
  uint64_t hold_start_ns;
  uint32_t holds, hold_timeouts, clock_stops, nonop;
  uint32_t interval_counts[4];
  uint64_t held_ns;
};
const FlipHoldRecord& flip_hold();

// The vblank count as this part and the walkers see it.
uint32_t flip_vblank_count();
// Where the vblank count comes from (null: vblank_count); tests install a fake in the current
// device.
void flip_pacing_set_vblank_source_for_test(uint32_t (*count)());
