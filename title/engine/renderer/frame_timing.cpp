// Frame timing from the time-stamp counter: CPU time per frame, GPU time per frame (two callbacks
// the GPU runs when it reaches them in the pushbuffer), the measured frame rate from one frame to
// the next, running averages over a window of frames and one sample per frame for the two
// frame-rate statistics. Beside it the engine clock, which stamps each frame and answers the
// milliseconds since it was built.
#include "title/engine/renderer/frame_timing.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace {

// A tick count in seconds: the signed 64-bit count divided by the signed 64-bit frequency on the
// x87, stored as f32.
float frame_timing_ticks_to_seconds(GuestContext& c, uint64_t ticks, uint64_t per_second) {
  double q = c.fprec_div(static_cast<double>(static_cast<int64_t>(ticks)),
                         static_cast<double>(static_cast<int64_t>(per_second)));
  return static_cast<float>(q);
}

// UnitConstant / seconds, truncated to an integer by the runtime library's conversion.
uint32_t frame_timing_rate_sample(GuestContext& c, GuestSite site, int n, double seconds) {
  double unit = static_cast<double>(ldf32(guest_data::FloatOne));
  c.fpush(c.fprec_div(unit, seconds));
  c.icall(site(n), guest_addr::Crt_ftol);
  return c.g_eax;
}

// One frame's sample of a time (CPU or GPU): the window of averages closes when it is full
// (average = sum / window, sum and count start again), then the frame's seconds join it and
// UnitConstant / seconds goes to the statistics object.
struct FrameTimingSeries {
  uint32_t elapsed, seconds, samples, sum, average, stats;
};

void frame_timing_sample(GuestContext& c, GuestSite site, int n, uint32_t timer,
                         const FrameTimingSeries& s) {
  int32_t window = lds32(timer + FrameTimer::kAverageWindow);
  if (lds32(timer + s.samples) == window) {
    stf32(timer + s.average,
          static_cast<float>(
              c.fprec_div(static_cast<double>(ldf32(timer + s.sum)), static_cast<double>(window))));
    stf32(timer + s.sum, 0.0f);
    st32(timer + s.samples, 0);
  }
  st32(timer + s.samples, ld32(timer + s.samples) + 1);
  float seconds = frame_timing_ticks_to_seconds(c, guest_load64(timer + s.elapsed),
                                                guest_load64(timer + FrameTimer::kTicksPerSecond));
  stf32(timer + s.seconds, seconds);
  stf32(timer + s.sum, static_cast<float>(c.fprec(static_cast<double>(ldf32(timer + s.sum)) +
                                                  static_cast<double>(seconds))));
  uint32_t sample = frame_timing_rate_sample(c, site, n, static_cast<double>(seconds));
  c.icall_this(site(n + 1), guest_addr::SampleHistogram_Add, s.stats, sample);
}

}  // namespace

// The 64-bit time-stamp counter in EDX:EAX.
GUEST_UNPLACED(ReadTimeStamp) {
  guest_rdtsc_op(c);
  c.ret(0);
}

// The GPU's callbacks (context, cdecl), queued in the frame's pushbuffer: the start one stamps the
// global timer, the end one keeps the ticks since. The GPU runs them outside the main thread's
// flow; the 64-bit fields are written as two halves, as on the console.
GUEST_UNPLACED(FrameTimer_GpuStartCallback) {
  c.call_cdecl(site(1), ReadTimeStamp);
  st32(guest_data::GlobalFrameTimer + FrameTimer::kGpuStartStamp + WordPair::kFirst, c.g_eax);
  st32(guest_data::GlobalFrameTimer + FrameTimer::kGpuStartStamp + WordPair::kSecond, c.g_edx);
  c.ret(0);
}

GUEST_UNPLACED(FrameTimer_GpuEndCallback) {
  c.call_cdecl(site(1), ReadTimeStamp);
  uint32_t timer = guest_data::GlobalFrameTimer;
  uint64_t elapsed = c.edx_eax() - guest_load64(timer + FrameTimer::kGpuStartStamp);
  st32(timer + FrameTimer::kGpuElapsed + WordPair::kFirst, static_cast<uint32_t>(elapsed));
  st32(timer + FrameTimer::kGpuElapsed + WordPair::kSecond, static_cast<uint32_t>(elapsed >> 32));
  c.ret(0);
}

// CPU stamps: FrameTimer_BeginCpu takes the counter, FrameTimer_EndCpu keeps the ticks since
// (64-bit, with borrow).
GUEST_UNPLACED(FrameTimer_BeginCpu) {
  uint32_t timer = c.g_ecx;
  c.call_cdecl(site(1), ReadTimeStamp);
  guest_store64(timer + FrameTimer::kCpuStartStamp, c.edx_eax());
  c.ret(0);
}

GUEST_UNPLACED(FrameTimer_EndCpu) {
  uint32_t timer = c.g_ecx;
  c.call_cdecl(site(1), ReadTimeStamp);
  guest_store64(timer + FrameTimer::kCpuElapsed,
                c.edx_eax() - guest_load64(timer + FrameTimer::kCpuStartStamp));
  c.ret(0);
}

// Closes the GPU window when it is full, then adds the frame's GPU seconds and hands
// 1 / seconds to the GPU statistics.
GUEST_UNPLACED(FrameTimer_UpdateGpu) {
  frame_timing_sample(
      c, site, 1, c.g_ecx,
      {FrameTimer::kGpuElapsed, FrameTimer::kGpuSeconds, FrameTimer::kGpuSamples,
       FrameTimer::kGpuSum, FrameTimer::kGpuAverage, guest_data::GpuFrameRateStats});
  c.ret(0);
}

// The frame-to-frame rate from the counter (from the second call on), then the CPU window like
// the GPU's, and 1 / CPU seconds to the CPU statistics.
GUEST_UNPLACED(FrameTimer_UpdateFrameRate) {
  uint32_t timer = c.g_ecx;
  c.call_cdecl(site(1), ReadTimeStamp);
  uint64_t now = c.edx_eax();
  guest_store64(timer + FrameTimer::kFrameStamp, now);
  uint64_t last = guest_load64(timer + FrameTimer::kLastFrameStamp);
  if (last != 0) {
    // The quotient stays on the x87 stack: it is not rounded to f32 before the division.
    double interval = c.fprec_div(static_cast<double>(static_cast<int64_t>(now - last)),
                                  static_cast<double>(static_cast<int64_t>(
                                      guest_load64(timer + FrameTimer::kTicksPerSecond))));
    st32(timer + FrameTimer::kMeasuredFrameRate, frame_timing_rate_sample(c, site, 2, interval));
  }
  c.call_cdecl(site(3), ReadTimeStamp);
  guest_store64(timer + FrameTimer::kLastFrameStamp, c.edx_eax());
  frame_timing_sample(
      c, site, 4, timer,
      {FrameTimer::kCpuElapsed, FrameTimer::kCpuSeconds, FrameTimer::kCpuSamples,
       FrameTimer::kCpuSum, FrameTimer::kCpuAverage, guest_data::CpuFrameRateStats});
  c.ret(0);
}

// The engine clock: a FrameClock with its own table and the tick count at construction.
GUEST_FUNCTION(0x226AF0, EngineClock_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::FrameClock_ctor, self);
  st32(self, guest_data::EngineClock_vtable);
  c.icall(site(2), guest_addr::Xapi_GetTickCount);
  st32(self + EngineClock::kStartTickCount, c.g_eax);
  c.g_eax = self;
  c.ret(0);
}

// Milliseconds since construction, modulo 2^32.
GUEST_FUNCTION(0x226B30, EngineClock_ElapsedMilliseconds) {
  uint32_t self = c.g_ecx;
  c.icall(site(1), guest_addr::Xapi_GetTickCount);
  c.g_eax = c.g_eax - ld32(self + EngineClock::kStartTickCount);
  c.ret(0);
}

// Its table again, then the FrameClock's destructor (a tail call).
GUEST_FUNCTION(0x226B10, EngineClock_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::EngineClock_vtable);
  c.g_ecx = self;
  c.ijump(guest_addr::FrameClock_dtor);
}

GUEST_UNPLACED(EngineClock_Delete) { deleting_dtor(c, site, EngineClock_dtor); }

GUEST_UNPLACED(EngineClock_StampFrame) {
  uint32_t self = c.g_ecx;
  c.call_cdecl(site(1), ReadTimeStamp);
  guest_store64(self + EngineClock::kFrameStampTicks, c.edx_eax());
  c.ret(0);
}
