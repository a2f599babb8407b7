// The APU thread: frames, the sample counter and its period interrupt, pacing against the host
// output's queue or the host clock, block hand-over, and delivery of the APU interrupt.
#include <cstdio>
#include <cstring>

#include "runtime/audio/apu.h"
#include "runtime/audio/apu_host.h"
#include "runtime/audio/wav_capture.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/kernel/kernel_hooks.h"
#include "runtime/kernel/threads/irq.h"

namespace {

// One block's playing time in microseconds: 256 samples at 48 kHz.
constexpr int64_t kBlockUs = 5333;
constexpr int64_t kStallUs = 200000;
constexpr uint32_t kApuVector = 5;

MCPXAPUState* g_current = nullptr;
bool g_stall_message_printed = false;
std::atomic<uint32_t> g_isr_lines{0};

bool queue_active(const MCPXAPUState* s) { return s->out.queue_active != nullptr && s->out.queue_active(); }

}  // namespace

MCPXAPUState* apu_current() { return g_current; }

// --- pacing --------------------------------------------------------------------------------------

int64_t apu_pace_delay(MCPXAPUState* s, int64_t now) {
  // Only the first frame of a block waits; the others follow at once, since output is handed over
  // a whole block at a time.
  if (s->frame_counter % kApuBlockFrames != 0) return 0;
  int64_t lead = 0;
  bool one_block_limit = false;
  if (queue_active(s)) {
    const int q = s->out.queued_samples != nullptr ? s->out.queued_samples() : 0;
    // The thresholds are in bytes, and a stereo 16-bit sample takes 4, so both are compared with
    // the queue in samples.
    const int low = s->low_threshold / 4;
    const int high = s->high_threshold / 4;
    // Progress means a queue below the high mark, one shorter than at the last look, or the very
    // first look. Anything else leaves progress_us standing, and its age is what detects a stall.
    if (q < high || q < s->last_queue || !s->progress_known) {
      s->progress_us = now;
      s->progress_known = true;
      if (s->stalled) {
        s->stalled = 0;
        std::fprintf(stderr, "[APU] audio device consuming again: the queue paces the APU\n");
      }
    }
    s->last_queue = q;
    if (!s->stalled && q >= high && now - s->progress_us >= kStallUs) {
      s->stalled = 1;
      if (!g_stall_message_printed) {
        g_stall_message_printed = true;
        std::fprintf(stderr,
                     "[APU] audio device stopped consuming (%d samples queued for %d ms): the host "
                     "clock paces the APU and periods are dropped\n",
                     q, 200);
      }
    }
    if (!s->stalled) {
      // A full queue holds the block back whatever the deadline says; apu_pace_wait asks again
      // after each wait until the device has drained some.
      if (q >= high) return kBlockUs;
      // A queue at or below the low mark lets blocks run ahead of the deadline: with high at 512
      // samples the lead is 512 * 5333 / 256 = 10666 us. Between the marks there is no lead, but
      // the wait is capped at one block.
      if (q <= low) lead = static_cast<int64_t>(high) * kBlockUs / 256;
      else one_block_limit = true;
    }
  } else {
    s->stalled = 0;
  }
  // An unset deadline, or one missed by more than a block, starts again from now, so a long pause
  // is not followed by a burst of blocks. Smaller delays keep the old deadline and are made up.
  if (s->deadline_us == 0 || s->deadline_us < now - kBlockUs) s->deadline_us = now;
  if (one_block_limit && s->deadline_us > now + kBlockUs) s->deadline_us = now + kBlockUs;
  const int64_t w = s->deadline_us - now - lead;
  return w > 0 ? w : 0;
}

// Adds to the deadline rather than to the current time, so late wake-ups do not add up to drift.
void apu_pace_advance(MCPXAPUState* s) { s->deadline_us += kBlockUs; }

// Call with the lock held. It also returns when start_pending is set, so a request to park is not
// held up by pacing.
void apu_pace_wait(MCPXAPUState* s) {
  while (s->start_pending.load() == 0) {
    const int64_t w = apu_pace_delay(s, apu_clock_us());
    if (w <= 0) return;
    // Rounded up to whole milliseconds (5333 us gives 6), so a short remainder never becomes a
    // wait of 0.
    apu_wait_wake(s->sync, static_cast<int>((w + 999) / 1000));
    // A wake-up (register write, lock flag) or the time-out: recompute.
    if (apu_pace_delay(s, apu_clock_us()) <= 0) return;
  }
}

// --- diagnostics ---------------------------------------------------------------------------------

void apu_irq_stats() {
  // The first traced call only starts the five-second window. The counters are not reset here, so
  // the figures are running totals.
  if (!apu_trace_enabled()) return;
  static int64_t start = 0;
  const int64_t now = apu_clock_us();
  if (start == 0) {
    start = now;
    return;
  }
  if (now - start < 5'000'000) return;
  start = now;
  ApuCounters& c = apu_counters();
  std::fprintf(stderr, "[APU-IRQ] traps %u se_frames %u fe-trapped-frames %u underruns %u\n",
               c.fe_traps.load(), c.frames.load(), c.fe_trapped_passes.load(), c.underruns.load());
}

// --- frames and output ---------------------------------------------------------------------------

void apu_output_frames(MCPXAPUState* s) {
  // Both callers advance frame_counter after this call, so the + 1 picks out the last frame of a
  // block.
  if ((s->frame_counter + 1) % kApuBlockFrames != 0) return;
  int16_t block[kApuBlockFrames * kApuFrameSamples * 2];
  std::memcpy(block, s->staging, sizeof block);
  // Clearing here leaves silence in the frames of the next block for which no mixdown runs.
  std::memset(s->staging, 0, sizeof s->staging);
  const int samples = kApuBlockFrames * kApuFrameSamples;
  const bool queue = queue_active(s);
  // Blocks dropped during a stall are left out of the capture too; without a queue every block is
  // captured.
  if (!(queue && s->stalled)) wav_capture_write(block, samples);
  if (queue) {
    if (!s->stalled && s->out.submit != nullptr) {
      const bool accepted = s->out.submit(block, samples);
      if (apu_host_report_enabled()) apu_host_report_submit(s, samples, accepted, apu_clock_us());
    }
  } else if (s->out.stream_write != nullptr) {
    s->out.stream_write(s, block);
  }
}

void apu_frame(MCPXAPUState* s) {
  apu_counters().frames.fetch_add(1);
  // One static buffer serves all calls, so two frames must not run at the same time.
  static ApuBins bins;
  std::memset(bins, 0, sizeof bins);
  vp_process_lists(s, bins);
  apu_frame_mixdown(s, bins);
  apu_output_frames(s);
  s->frame_counter += 1;
}

// Runs with the lock held and does at most one frame. With the SE bits (0x18) clear it still
// outputs a frame, unmixed; when the FE is trapped, frame_counter stands still, so neither the
// output nor the deadline moves.
void apu_thread_pass(MCPXAPUState* s) {
  apu_pace_wait(s);
  const uint32_t old = s->frame_counter;
  apu_dsp_doorbell_ack(s);
  const uint32_t sectl = apu_reg(s, kApuSectl);
  const uint32_t fectl = apu_reg(s, kApuFectl);
  bool fe_trapped = false;
  if (sectl & 0x18) {
    if ((fectl & 0xE0) == 0) {
      apu_frame(s);
    } else {
      fe_trapped = true;
      apu_counters().fe_trapped_passes.fetch_add(1);
    }
  } else {
    apu_output_frames(s);
    s->frame_counter += 1;
  }
  if (apu_host_report_enabled()) apu_host_report_pass(s, fe_trapped, apu_clock_us());
  // Moves the deadline once per block, and only if its first frame really ran.
  if (old % kApuBlockFrames == 0 && s->frame_counter != old) apu_pace_advance(s);

  const uint64_t counter = s->sample_counter.fetch_add(kApuFrameSamples) + kApuFrameSamples;
  const uint32_t period = apu_reg(s, kApuIntPeriod);
  if (period != 0 && counter >= period && (sectl & 0x18)) {
    // The period is subtracted, not the counter zeroed, so the excess counts towards the next one:
    // 1010 with a period of 1000 leaves 10.
    s->sample_counter.fetch_sub(period);
    apu_raise(s, kApuIntPeriodBit);
  }
  if (s->irq_pending.exchange(0)) apu_update_irq(s);
  apu_deliver_interrupt(s);
  apu_irq_stats();

  // Mid-block passes do not sleep, so without this gap other threads could hardly get the lock.
  apu_unlock(s->sync);
  apu_yield();
  apu_lock(s->sync);
  // FECTL is read again because it may have changed while the lock was free; if still trapped, a
  // short wait avoids spinning.
  if (fe_trapped && (apu_reg(s, kApuFectl) & 0xE0) != 0) apu_wait_wake(s->sync, 1);
}

// Call with the lock held and never from the APU thread, which would wait for itself. A pass
// already under way finishes its frame first.
void apu_park(MCPXAPUState* s) {
  s->start_pending.store(1);
  apu_wake(s->sync);
  // The thread signals the idle condition when it parks; the wait rechecks the flag, so a signal
  // given before this thread waits is not lost.
  while (s->parked.load() == 0) apu_wait_idle(s->sync);
}

void apu_thread(MCPXAPUState* s) {
  apu_lock(s->sync);
  for (;;) {
    while (s->start_pending.load() != 0) {
      s->parked.store(1);
      if (s->out.parked != nullptr) s->out.parked();
      apu_host_report_reset(s);
      apu_signal_idle(s->sync);
      // A wake-up given between the flag's test and this wait (register writes do not take the
      // lock) would be lost; the time-out rechecks the flag.
      apu_wait_wake(s->sync, 10);
      // The parked flag stays set through time-outs and drops only once start_pending has been
      // cleared.
      if (s->start_pending.load() == 0) s->parked.store(0);
    }
    apu_thread_pass(s);
  }
}

// --- the interrupt ---------------------------------------------------------------------------------

int apu_run_isr() {
  const uint32_t object = interrupt_object_for_vector(kApuVector);
  if (object == 0) return -1;
  const uint32_t routine = ld32(object + kKInterruptRoutine);
  GuestFn fn = guest_routine_resolve(routine);
  if (fn == nullptr) return -1;
  GuestContext& c = guest_ctx();
  // The routine's two arguments go on the guest stack last one first, and the final push fills the
  // return address slot.
  c.push(ld32(object + kKInterruptContext));
  c.push(object);
  c.push(0xDEADBEEF);
  const uint8_t old = irql_set_raise(kIrqlIsr);
  fn();
  irql_set_lower(old);
  const int claimed = static_cast<int>(c.g_eax & 1);
  if (g_isr_lines.fetch_add(1) < 3) {
    std::fprintf(stderr, "[APU] interrupt delivered to 0x%08X -> %s\n", routine,
                 claimed ? "claimed" : "declined");
    std::fflush(stderr);
  }
  return claimed;
}

namespace {

void run_here() {
  const int slot = irq_stack_slot_acquire();
  // With no stack slot free nothing runs; a later pass tries again if the line is still up.
  if (slot < 0) return;
  GuestContext& c = guest_ctx();
  // The routine runs on this thread's own guest context, so the registers are saved, the stack is
  // switched to the slot's, and all is put back afterwards.
  const GuestRegisters saved = GuestRegisters::save(c);
  c.g_esp = irq_stack_slot_esp(slot);
  c.g_edi = c.g_esi = c.g_ebx = c.g_edx = c.g_ecx = c.g_eax = 0;
  const int taken = kernel_enter_guest_call();
  apu_run_isr();
  kernel_leave_guest_call(taken);
  saved.restore(c);
  irq_stack_slot_release(slot);
}

void runner() { run_here(); }

}  // namespace

// Called with the lock held and returns with it held, but releases it while the routine runs, so
// the caller must not rely on state read before the call.
void apu_deliver_interrupt(MCPXAPUState* s) {
  if (g_apu_irq_line.load() == 0) return;
  const uint32_t object = interrupt_object_for_vector(kApuVector);
  if (object == 0) return;
  if (guest_routine_resolve(ld32(object + kKInterruptRoutine)) == nullptr) return;
  // The guest thread block is allocated once per host thread; if that fails, the next pass tries
  // again.
  static thread_local bool has_tib = false;
  if (!has_tib) {
    const uint32_t tib = runtime_thread_block_alloc();
    if (tib == 0) return;
    guest_ctx().g_fs_base = tib;
    has_tib = true;
  }
  apu_unlock(s->sync);
  irq_set_source_runner(kIrqApu, runner);
  bool leave_gate = false;
  bool run = false;
  std::atomic<uint32_t>& refused = apu_counters().refused_deliveries;
  if (irq_safe_points_enabled()) {
    const int r = irq_post(kIrqApu);
    // Result 2 runs the routine without the gate, 1 runs it with the gate held, to be left
    // afterwards, and any other runs nothing here.
    if (r == 2) {
      irq_note_ungated(kIrqApu);
      run = true;
    } else if (r == 1) {
      run = true;
      leave_gate = true;
    }
  } else if (gate_enabled()) {
    if (gate_try_enter_if_enabled()) {
      refused = 0;
      run = true;
      // After 50 refusals in a row the 51st attempt runs without the gate, so a gate that stays
      // busy cannot hold the interrupt off for ever.
      leave_gate = true;
    } else if (refused.fetch_add(1) + 1 > 50) {
      refused = 0;
      irq_note_ungated(kIrqApu);
      run = true;
    }
  } else if (irql_any_thread_raised()) {
    if (refused.fetch_add(1) + 1 > 50) {
      refused = 0;
      run = true;
    }
  } else {
    refused = 0;
    run = true;
  }
  if (run) run_here();
  // The gate is left before the lock is taken again, so this thread does not wait for the lock
  // while holding the gate.
  if (leave_gate) gate_leave_after_guest_call();
  apu_lock(s->sync);
}

// --- creation ------------------------------------------------------------------------------------

void apu_backend_init(MCPXAPUState* s);

MCPXAPUState* apu_init(uint8_t* ram_base) {
  MCPXAPUState* s = apu_state_create(ram_base);
  if (s == nullptr) return nullptr;
  // Holding the lock keeps the new thread waiting at its first apu_lock until apu_park has set
  // start_pending, so it parks before running any frame.
  apu_lock(s->sync);
  apu_backend_init(s);
  g_current = s;
  s->thread = apu_thread_start([](void* arg) { apu_thread(static_cast<MCPXAPUState*>(arg)); }, s);
  if (s->thread == nullptr) {
    apu_unlock(s->sync);
    std::fprintf(stderr, "[APU] could not start the APU thread\n");
    return nullptr;
  }
  apu_park(s);
  apu_unlock(s->sync);
  std::fprintf(stderr, "[APU] MCPX APU initialized (standalone)\n");
  std::fprintf(stderr, "[APU]   RAM pointer: %p\n", static_cast<void*>(ram_base));
  std::fprintf(stderr, "[APU]   MMIO base: 0xFE800000 (512KB)\n");
  std::fprintf(stderr, "[APU]   VP: %d max voices, %d samples/frame\n", kApuVoices, kApuFrameSamples);
  return s;
}

// --- host output helpers ---------------------------------------------------------------------------

int apu_queue_thresholds(int b, int n, int32_t* low_bytes, int32_t* high_bytes) {
  // The cap takes effect when b is above 256: b = 512, n = 3 gives 1792, cut to 1536, so low is
  // 3072 bytes and high 6144. With b = 128 the result is 256, under the cap of 384.
  int span = b * (n + 1) - 256;
  if (span > b * n) span = b * n;
  // A high mark of 0 would make even an empty queue look full.
  if (span < 1) span = 1;
  *low_bytes = (span / 2) * 4;
  *high_bytes = span * 4;
  return span;
}

void apu_wave_ring_write(ApuWaveRing& ring, MCPXAPUState* s, const int16_t* block) {
  const int samples = kApuBlockFrames * kApuFrameSamples;
  // Only the first block of a buffer has to wait for the device. The lock is released around each
  // sleep, and after about 51 ms the block is dropped; index and fill stay put, so the next block
  // tries the same buffer.
  if (ring.fill == 0 && ring.queued[ring.index]) {
    for (int i = 0; i < 51 && !ring.done(ring.index); ++i) {
      if (s != nullptr) apu_unlock(s->sync);
      apu_sleep_ms(1);
      if (s != nullptr) apu_lock(s->sync);
    }
    if (!ring.done(ring.index)) {
      // The device still plays this buffer: writing into it would corrupt what it plays.
      ++ring.dropped;
      return;
    }
    ring.queued[ring.index] = false;
  }
  std::memcpy(ring.data[ring.index] + ring.fill * 2, block, samples * 4);
  ring.fill += samples;
  if (ring.fill >= kWaveBufferSamples) {
    // A buffer whose submit fails is not marked queued, so it is refilled later without waiting.
    ring.queued[ring.index] = ring.submit(ring.index);
    ring.index = (ring.index + 1) % kWaveBuffers;
    ring.written += 1;
    ring.fill = 0;
  }
}
