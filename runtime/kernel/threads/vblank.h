// The vertical-blank interrupt source.
//
// The title's graphics library connects an interrupt routine on vector 3 that reads the PMC and
// PCRTC interrupt registers, counts frames and releases threads waiting for the next frame. The
// runtime produces that interrupt itself:
//   "paced" (the default the program sets): the timer thread delivers a vblank every 1/60 s of the
//           host clock through irq_post. The schedule is computed from a base time and the vblank
//           number, so no rounding drift accumulates; more than 100 ms behind, it restarts from
//           the current time instead of delivering the missed vblanks.
//   "tick"  (any other value, unless the dispatch gate or flip pacing is on): the timer thread's
//           10-ms loop calls the routine directly every 16 ms.
//   unset:  no vblank at all.
// A small acknowledgement thread clears the pending bits after each vblank (the registers are
// plain words in the NV2A window, so it plays the hardware's write-one-to-clear part).
#pragma once

#include <cstdint>

// NV2A register words used here.
inline constexpr uint32_t kPmcIntrStatus = 0xFD000100;    // bit 24: PCRTC pending
inline constexpr uint32_t kPmcIntrEnable = 0xFD000140;    // 0: the title has interrupts off
inline constexpr uint32_t kPcrtcIntrStatus = 0xFD600100;  // bit 0: vblank pending
inline constexpr uint32_t kPcrtcIntrEnable = 0xFD600140;  // bit 0 clear: vblanks held back
inline constexpr uint32_t kPmcPcrtcBit = 1u << 24;
inline constexpr uint32_t kVblankVector = 3;

// 0 none, 1 tick, 2 paced (RECOMP_VBLANK; decided on first use).
int vblank_mode();
// One step of the paced schedule at `now` (ns): delivers the vblank when it is due (gives 1);
// *next_due gets the time of the next one (0 when none).
int vblank_paced_step(uint64_t now, uint64_t* next_due);
// The tick mode's step, called every 10 ms.
void vblank_tick();
// Raises one vblank and runs or posts the interrupt routine.
void vblank_deliver();
// Calls the routine of vector 3 and handles its answer; also the runner of source 0 on the gate
// holder.
void vblank_isr_outcome();
// Wakes the acknowledgement machinery (started on first use), clearing PCRTC bit 0 when asked.
void vblank_signal(bool clear_pcrtc);
// Vblanks so far.
uint32_t vblank_count();
// 1 when the acknowledgement thread runs and a vblank is in flight or the last acknowledgement
// is at most 1,000 ms old.
int vblank_is_live();

// Fills the processor's vblank-count point.
void vblank_register_hooks();

// Statistics since the last 600-vblank report (for checks).
struct VblankStats {
  int64_t declined, late_acks, give_ups;
  double min_gap_ms, max_gap_ms;
};
VblankStats vblank_stats_peek();

// For tests: stops the acknowledgement thread (waiting for it) and forgets the mode, the
// schedule, the count and the statistics.
void vblank_reset_for_test();
