// One pass of the frame loop and the engine-wide timing rates derived from the frame rate.
#include "title/engine/renderer_front/frame_step.h"

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/core/app_stages.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/renderer/frame_timing.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace {

// A float that stands in for an unsigned 32-bit integer (the guest loads it signed and adds 2^32
// when negative; the sum, exact in the x87's double, is rounded once to single precision).
float u32_as_float(uint32_t v) { return static_cast<float>(v); }

}  // namespace

// cdecl (rate): publishes the frame rate and the rates and periods derived from it, in single
// precision: rate, 1/rate, rate/base, base/rate, rate/tick, tick/rate and the four of them scaled
// by the time scale (its inverse for the rates, itself for the periods).
GUEST_FUNCTION(0x1C0EC0, SetTimingRates) {
  const uint32_t rate = c.arg(0);
  const float unit = ldf32(guest_data::FloatOne);
  st32(guest_data::FrameRate, rate);
  const float r = u32_as_float(rate);
  stf32(guest_data::FrameRateF, r);
  const float zero = ldf32(unplaced_datum(guest_unplaced_data::ZeroRateValue));
  if (r == zero) {
    st32(guest_data::FramePeriod, 0);
  } else {
    stf32(guest_data::FramePeriod, unit / r);
  }
  const float b = u32_as_float(ld32(guest_data::BaseRate));
  const float rate_over_base = r / b;
  stf32(guest_data::FrameRateOverBase, rate_over_base);
  const float p = unit / r;
  const float base_over_rate = p * b;
  stf32(guest_data::BaseOverFrameRate, base_over_rate);
  const float t = u32_as_float(ld32(guest_data::TickRate));
  const float rate_over_tick = r / t;
  stf32(guest_data::FrameRateOverTick, rate_over_tick);
  const float tick_over_rate = t * p;
  stf32(guest_data::TickOverFrameRate, tick_over_rate);
  const float scale = ldf32(guest_data::TimeScale);
  const float k = unit / scale;
  stf32(guest_data::ScaledFrameRateOverBase, k * rate_over_base);
  stf32(guest_data::ScaledBaseOverFrameRate, scale * base_over_rate);
  stf32(guest_data::ScaledFrameRateOverTick, k * rate_over_tick);
  stf32(guest_data::ScaledTickOverFrameRate, scale * tick_over_rate);
  c.ret(0);
}

// The application's RunFrame: decides whether a frame is due (by vertical blanks when the
// renderer paces by them, else at the measured rate), then stamps the frame timer, runs the
// game's two per-frame operations around the engine clock's step, publishes the smoothed rate,
// collects the frame's timing, draws the text overlay and finishes the renderer's frame. AL is
// true in every case (also when no frame was due).
GUEST_UNPLACED(EngineApplication_RunFrame) {
  const uint32_t self = c.g_ecx;
  const uint32_t renderer = ld32(guest_data::RendererObject);
  const uint32_t timer = guest_data::GlobalFrameTimer;
  const uint32_t clock = guest_data::GlobalEngineClock;
  st32(renderer + Renderer::kFrameCacheFlushed, 0);

  float rate;
  if (ld8(renderer + RendererBase::kVblankSync) != 1) {
    rate = u32_as_float(ld32(timer + FrameTimer::kMeasuredFrameRate));
  } else {
    // Both quotients are x87 steps on unsigned words: rounded to 24 bits at the title's control
    // word, to 53 at the start-up word.
    const uint32_t refresh = ld32(renderer + Renderer::kRefreshRate);
    const double wanted = c.fprec_div(
        x87_step::fild_unsigned(c, refresh),
        x87_step::fild_unsigned(c, ld32(unplaced_datum(guest_unplaced_data::TargetFrameRate))));
    c.icall_cdecl(site(1), guest_addr::Crt_ceil, wanted);  // ST0
    c.icall(site(2), guest_addr::Crt_ftol);                // pops ST0, EDX:EAX
    const uint32_t needed = c.g_eax;
    const uint32_t blanks = ld32(renderer + Renderer::kVblanksSinceFrame);
    if (blanks < needed) {
      c.set_al(1);
      c.ret(0);
      return;
    }
    st32(renderer + Renderer::kVblanksSinceFrame, 0);
    const float ratio = static_cast<float>(
        c.fprec_div(x87_step::fild_unsigned(c, refresh), x87_step::fild_unsigned(c, blanks)));
    if (!(ratio > ldf32(guest_data::FloatOne))) {
      c.set_al(1);
      c.ret(0);
      return;
    }
    rate = ratio;
  }

  c.fpush(static_cast<double>(rate));
  c.icall(site(3), guest_addr::Crt_ftol);
  st32(timer + FrameTimer::kFrameRate, c.g_eax);
  c.ucall_this(site(4), guest_unplaced::FrameTimer_BeginCpu, timer);
  c.ucall_std(site(5), guest_unplaced::Gfx_InsertCallback, 0u,
              unplaced_guest_address(guest_unplaced::FrameTimer_GpuStartCallback), 0u);
  c.vcall(site(6), self, Application::kSlotFrameStage1);
  c.ucall_this(site(7), guest_unplaced::EngineClock_StampFrame, clock);
  c.icall_this(site(8), guest_addr::FrameClock_Tick, clock, 1u);
  c.vcall(site(9), self, Application::kSlotFrameStage2);

  const uint32_t smoothed_at = unplaced_datum(guest_unplaced_data::SmoothedFrameRate);
  const float smoothed = ldf32(smoothed_at);
  const float weight = ldf32(unplaced_datum(guest_unplaced_data::FrameRateSmoothing));
  const float next = smoothed + (rate - smoothed) * weight;
  stf32(smoothed_at, next);
  c.icall_cdecl(site(10), guest_addr::Crt_ceil, static_cast<double>(next));
  c.icall(site(11), guest_addr::Crt_ftol);
  const uint32_t published = c.g_eax;
  c.call_cdecl(site(12), SetTimingRates, published);
  st32(timer + FrameTimer::kPublishedFrameRate, published);

  c.ucall_std(site(13), guest_unplaced::Gfx_InsertCallback, 0u,
              unplaced_guest_address(guest_unplaced::FrameTimer_GpuEndCallback), 0u);
  c.ucall_this(site(14), guest_unplaced::FrameTimer_UpdateGpu, timer);
  c.ucall_this(site(15), guest_unplaced::FrameTimer_EndCpu, timer);
  c.ucall_this(site(16), guest_unplaced::FrameTimer_UpdateFrameRate, timer);
  c.ucall_this(site(17), guest_unplaced::TextOverlayHost_Render,
               unplaced_datum(guest_unplaced_data::TextOverlayHost));
  c.ucall_this(site(18), guest_unplaced::Renderer_FinishFrame, renderer);
  c.set_al(1);
  c.ret(0);
}
