#include "title/engine/renderer_front/frame_step.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/app_stages.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/renderer/frame_timing.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace frame_step_test {

constexpr uint32_t kApp = 0x500000;
constexpr uint32_t kAppVtable = 0x510000;
constexpr uint32_t kSlotFakes = 0x600000;
constexpr uint32_t kRenderer = 0x520000;

using Log = std::vector<std::string>;

float f32_at(uint32_t a) { return ldf32(a); }

// --- the timing rates ---------------------------------------------------------------------------

class TimingRatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    st32(guest_data::BaseRate, 30);
    st32(guest_data::TickRate, 60);
    stf32(guest_data::TimeScale, 2.0f);
  }
  // The values the rates take for rate r, worked out in the order given for them.
  struct Rates {
    float r, period, rate_over_base, base_over_rate, rate_over_tick, tick_over_rate, s1, s2, s3, s4;
  };
  static Rates expected(float r, float b, float t, float scale, bool zero_period) {
    Rates e{};
    e.r = r;
    e.period = zero_period ? 0.0f : 1.0f / r;
    e.rate_over_base = r / b;
    const float p = 1.0f / r;
    e.base_over_rate = p * b;
    e.rate_over_tick = r / t;
    e.tick_over_rate = t * p;
    const float k = 1.0f / scale;
    e.s1 = k * e.rate_over_base;
    e.s2 = scale * e.base_over_rate;
    e.s3 = k * e.rate_over_tick;
    e.s4 = scale * e.tick_over_rate;
    return e;
  }
  void expect_rates(const Rates& e) {
    const std::pair<uint32_t, float> want[] = {
        {guest_data::FrameRateF, e.r},
        {guest_data::FramePeriod, e.period},
        {guest_data::FrameRateOverBase, e.rate_over_base},
        {guest_data::BaseOverFrameRate, e.base_over_rate},
        {guest_data::FrameRateOverTick, e.rate_over_tick},
        {guest_data::TickOverFrameRate, e.tick_over_rate},
        {guest_data::ScaledFrameRateOverBase, e.s1},
        {guest_data::ScaledBaseOverFrameRate, e.s2},
        {guest_data::ScaledFrameRateOverTick, e.s3},
        {guest_data::ScaledTickOverFrameRate, e.s4},
    };
    for (const auto& [addr, value] : want) EXPECT_EQ(ld32(addr), bits(value)) << std::hex << addr;
  }
};

TEST_F(TimingRatesTest, RatesAndPeriodsFollowFromTheRate) {
  for (uint32_t rate : {50u, 60u, 30u, 7u}) {
    EXPECT_EQ(call_std(SetTimingRates, rate), 0);  // cdecl: the caller pops
    EXPECT_EQ(ld32(guest_data::FrameRate), rate);
    expect_rates(expected(static_cast<float>(rate), 30.0f, 60.0f, 2.0f, false));
  }
  // Worked by hand for rate 50: 1/50 x 30 = 0.6 and its time-scaled 1.2.
  call_std(SetTimingRates, 50u);
  EXPECT_FLOAT_EQ(f32_at(guest_data::BaseOverFrameRate), 0.6f);
  EXPECT_FLOAT_EQ(f32_at(guest_data::ScaledBaseOverFrameRate), 1.2f);
  EXPECT_FLOAT_EQ(f32_at(guest_data::ScaledFrameRateOverTick), 50.0f / 60.0f / 2.0f);
}

// Every product and quotient is single precision whatever the control word: p = 1/7 is rounded
// before p x 30 (0x40892493; the unrounded p would give 0x40892492), k = 1/1.3 before its
// products. Rate 7, BaseRate 30, TickRate 61, TimeScale 1.3; worked out with exact fractions
// rounded to f32 at each step.
TEST_F(TimingRatesTest, EveryStepIsSinglePrecisionAtEitherControlWord) {
  st32(guest_data::TickRate, 61);
  stf32(guest_data::TimeScale, 1.3f);
  const std::pair<uint32_t, uint32_t> want[] = {
      {guest_data::FramePeriod, 0x3E124925u},
      {guest_data::FrameRateOverBase, 0x3E6EEEEFu},
      {guest_data::BaseOverFrameRate, 0x40892493u},
      {guest_data::FrameRateOverTick, 0x3DEB0432u},
      {guest_data::TickOverFrameRate, 0x410B6DB7u},
      {guest_data::ScaledFrameRateOverBase, 0x3E37CB7Du},
      {guest_data::ScaledBaseOverFrameRate, 0x40B24925u},
      {guest_data::ScaledFrameRateOverTick, 0x3DB4C827u},
      {guest_data::ScaledTickOverFrameRate, 0x413541D4u},
  };
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    call_std(SetTimingRates, 7u);
    for (const auto& [addr, value] : want) EXPECT_EQ(ld32(addr), value) << std::hex << addr << cw;
  }
}

TEST_F(TimingRatesTest, ARateEqualToTheZeroValueHasNoPeriodButTheOtherRatesStillDivide) {
  stf32(unplaced_datum(guest_unplaced_data::ZeroRateValue), 0.0f);
  stf32(guest_data::FramePeriod, 5.0f);
  call_std(SetTimingRates, 0u);
  EXPECT_EQ(ld32(guest_data::FramePeriod), 0u);
  EXPECT_EQ(f32_at(guest_data::BaseOverFrameRate), std::numeric_limits<float>::infinity());
  EXPECT_EQ(f32_at(guest_data::ScaledTickOverFrameRate), std::numeric_limits<float>::infinity());
  // The test compares with the zero value, not with 0: a zero value of 25 drops 25's period.
  stf32(unplaced_datum(guest_unplaced_data::ZeroRateValue), 25.0f);
  call_std(SetTimingRates, 25u);
  EXPECT_EQ(ld32(guest_data::FramePeriod), 0u);
  EXPECT_EQ(f32_at(guest_data::FrameRateOverBase), 25.0f / 30.0f);
}

TEST_F(TimingRatesTest, RatesAndTheTitlesWordsAreReadUnsigned) {
  st32(guest_data::BaseRate, 0x80000000u);
  call_std(SetTimingRates, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(guest_data::FrameRate), 0xFFFFFFFFu);
  EXPECT_EQ(f32_at(guest_data::FrameRateF), 4294967296.0f);
  EXPECT_EQ(f32_at(guest_data::FrameRateOverBase), 2.0f);
  expect_rates(expected(4294967296.0f, 2147483648.0f, 60.0f, 2.0f, false));
}

// --- the frame step -----------------------------------------------------------------------------

class FrameStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    st32(guest_data::BaseRate, 60);
    st32(guest_data::TickRate, 60);
    stf32(guest_data::TimeScale, 1.0f);
    for (uint32_t n = 0; n < 40; ++n) st32(kAppVtable + 4 * n, kSlotFakes + 0x10 * n);
    fake(kSlotFakes + 0x10 * Application::kSlotFrameStage1, "FrameStage1");
    fake(kSlotFakes + 0x10 * Application::kSlotFrameStage2, "FrameStage2");
    put_object(kApp, kAppVtable);
    st32(guest_data::RendererObject, kRenderer);
    timer_ = guest_data::GlobalFrameTimer;
    clock_ = guest_data::GlobalEngineClock;
    st32(timer_ + FrameTimer::kMeasuredFrameRate, 60);
    stf32(unplaced_datum(guest_unplaced_data::SmoothedFrameRate), 30.0f);
    stf32(unplaced_datum(guest_unplaced_data::FrameRateSmoothing), 0.5f);
    for (const char* name :
         {guest_unplaced::FrameTimer_BeginCpu, guest_unplaced::EngineClock_StampFrame,
          guest_unplaced::FrameTimer_UpdateGpu, guest_unplaced::FrameTimer_EndCpu,
          guest_unplaced::FrameTimer_UpdateFrameRate, guest_unplaced::TextOverlayHost_Render,
          guest_unplaced::Renderer_FinishFrame}) {
      fake_unplaced(name);
    }
    callbacks_ = &fake_unplaced(guest_unplaced::Gfx_InsertCallback).pops(12);
    fake_unplaced(guest_unplaced::FrameTimer_GpuStartCallback);
    fake_unplaced(guest_unplaced::FrameTimer_GpuEndCallback);
    tick_ = &fake(guest_addr::FrameClock_Tick, "FrameClock_Tick").pops(4);
  }

  // The fakes called (the runtime's ceiling and truncation run as themselves).
  Log frame_calls() const { return call_log(); }

  void pace_by_vblank(uint32_t refresh, uint32_t target, uint32_t blanks) {
    st8(kRenderer + RendererBase::kVblankSync, 1);
    st32(kRenderer + Renderer::kRefreshRate, refresh);
    st32(unplaced_datum(guest_unplaced_data::TargetFrameRate), target);
    st32(kRenderer + Renderer::kVblanksSinceFrame, blanks);
  }

  int run_frame() {
    c.g_eax = 0;
    int popped = call_this(EngineApplication_RunFrame, kApp);
    EXPECT_EQ(c.al(), 1);  // true in every case
    return popped;
  }

  uint32_t timer_ = 0;
  uint32_t clock_ = 0;
  FakeGuestFunction* callbacks_ = nullptr;
  FakeGuestFunction* tick_ = nullptr;
};

const Log kFrame = {"FrameTimer_BeginCpu",        "Gfx_InsertCallback",     "FrameStage1",
                    "EngineClock_StampFrame",     "FrameClock_Tick",        "FrameStage2",
                    "Gfx_InsertCallback",         "FrameTimer_UpdateGpu",   "FrameTimer_EndCpu",
                    "FrameTimer_UpdateFrameRate", "TextOverlayHost_Render", "Renderer_FinishFrame"};

TEST_F(FrameStepTest, UnpacedFrameRunsAtTheMeasuredRateInTheFixedOrder) {
  st8(kRenderer + RendererBase::kVblankSync, 0);
  st32(kRenderer + Renderer::kFrameCacheFlushed, 1);
  EXPECT_EQ(run_frame(), 0);
  EXPECT_EQ(frame_calls(), kFrame);
  EXPECT_EQ(ld32(kRenderer + Renderer::kFrameCacheFlushed), 0u);
  EXPECT_EQ(ld32(timer_ + FrameTimer::kFrameRate), 60u);
  // Smoothed: 30 + (60 - 30) x 0.5 = 45, published as its ceiling.
  EXPECT_EQ(f32_at(unplaced_datum(guest_unplaced_data::SmoothedFrameRate)), 45.0f);
  EXPECT_EQ(ld32(guest_data::FrameRate), 45u);
  EXPECT_EQ(ld32(timer_ + FrameTimer::kPublishedFrameRate), 45u);
  // The GPU callbacks: kind 0, the start then the end routine, context 0.
  ASSERT_EQ(callbacks_->count(), 2u);
  EXPECT_EQ(callbacks_->call(0).args[0], 0u);
  EXPECT_EQ(callbacks_->call(0).args[1],
            unplaced_guest_address(guest_unplaced::FrameTimer_GpuStartCallback));
  EXPECT_EQ(callbacks_->call(0).args[2], 0u);
  EXPECT_EQ(callbacks_->call(1).args[1],
            unplaced_guest_address(guest_unplaced::FrameTimer_GpuEndCallback));
  EXPECT_NE(callbacks_->call(0).args[1], 0u);
  // The engine clock is stamped and advanced by one; the timer and the overlay get their objects.
  EXPECT_EQ(tick_->call(0).ecx, clock_);
  EXPECT_EQ(tick_->call(0).args[0], 1u);
  EXPECT_EQ(tick_->call(0).ret, 0u + 8);  // the eighth call site of an unplaced function
}

TEST_F(FrameStepTest, TheRateIsTheTimersRateReadUnsignedAndTruncated) {
  st8(kRenderer + RendererBase::kVblankSync, 2);  // anything but 1 runs unpaced
  st32(timer_ + FrameTimer::kMeasuredFrameRate, 0x80000000u);
  stf32(unplaced_datum(guest_unplaced_data::SmoothedFrameRate), 2147483648.0f);
  run_frame();
  EXPECT_EQ(ld32(timer_ + FrameTimer::kFrameRate), 0x80000000u);
}

struct Pacing {
  uint32_t refresh, target, blanks;
  bool due;
  uint32_t frame_rate;  // the frame's truncated rate when due
};

TEST_F(FrameStepTest, VerticalBlankPacingWaitsForEnoughBlanks) {
  const Pacing cases[] = {
      {60, 60, 0, false, 0}, {60, 60, 1, true, 60}, {60, 60, 2, true, 30}, {60, 30, 1, false, 0},
      {60, 30, 2, true, 30}, {60, 45, 1, false, 0}, {60, 45, 2, true, 30}, {60, 60, 3, true, 20},
      {50, 50, 1, true, 50}, {50, 25, 2, true, 25}, {60, 20, 7, true, 8},
  };
  for (const Pacing& k : cases) {
    pace_by_vblank(k.refresh, k.target, k.blanks);
    clear_calls();
    st32(timer_ + FrameTimer::kFrameRate, 0xDEAD);
    run_frame();
    const std::string what = std::to_string(k.refresh) + "/" + std::to_string(k.target) + " with " +
                             std::to_string(k.blanks);
    if (k.due) {
      EXPECT_EQ(frame_calls(), kFrame) << what;
      EXPECT_EQ(ld32(timer_ + FrameTimer::kFrameRate), k.frame_rate) << what;
      EXPECT_EQ(ld32(kRenderer + Renderer::kVblanksSinceFrame), 0u) << what;
    } else {
      EXPECT_TRUE(frame_calls().empty()) << what;
      EXPECT_EQ(ld32(kRenderer + Renderer::kVblanksSinceFrame), k.blanks) << what;
      EXPECT_EQ(ld32(timer_ + FrameTimer::kFrameRate), 0xDEADu) << what;
    }
  }
}

// The pacing quotients are x87 steps: (2^25 + 1) / 2^24 = 2 + 2^-24 rounds to 2 at 0x007F, so
// two blanks are enough and the ratio (2^25 + 1) / 2 rounds to 2^24; at 0x037F the ceiling is 3
// and the pass waits. Worked out with exact fractions.
TEST_F(FrameStepTest, ThePacingQuotientsRoundAtTheControlWord) {
  c.g_fpu_cw = 0x007F;
  pace_by_vblank(33554433u, 16777216u, 2);
  clear_calls();
  run_frame();
  EXPECT_EQ(frame_calls(), kFrame);
  EXPECT_EQ(ld32(timer_ + FrameTimer::kFrameRate), 16777216u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kVblanksSinceFrame), 0u);
  c.g_fpu_cw = 0x037F;
  pace_by_vblank(33554433u, 16777216u, 2);
  clear_calls();
  run_frame();
  EXPECT_TRUE(frame_calls().empty());
  EXPECT_EQ(ld32(kRenderer + Renderer::kVblanksSinceFrame), 2u);
}

TEST_F(FrameStepTest, TooManyBlanksForARateAboveOneSkipThePassAndRestartTheCount) {
  for (uint32_t blanks : {60u, 61u, 500u}) {
    pace_by_vblank(60, 60, blanks);
    clear_calls();
    run_frame();
    EXPECT_TRUE(frame_calls().empty()) << blanks;
    EXPECT_EQ(ld32(kRenderer + Renderer::kVblanksSinceFrame), 0u) << blanks;
  }
  pace_by_vblank(60, 60, 59);  // 60/59 is above one: a frame at rate 1
  clear_calls();
  run_frame();
  EXPECT_EQ(frame_calls(), kFrame);
  EXPECT_EQ(ld32(timer_ + FrameTimer::kFrameRate), 1u);
}

// The smoothing step is f32 arithmetic at either control word: 47.9 + (30 - 47.9) x 0.3 rounds
// the difference and the product to f32 (0x422A1EB8; kept on the x87 stack they would give
// 0x422A1EB9). Worked out with exact fractions rounded to f32 at each step.
TEST_F(FrameStepTest, TheSmoothedRateIsSinglePrecisionAtEitherControlWord) {
  stf32(unplaced_datum(guest_unplaced_data::FrameRateSmoothing), 0.3f);
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    pace_by_vblank(60, 30, 2);
    stf32(unplaced_datum(guest_unplaced_data::SmoothedFrameRate), 47.9f);
    run_frame();
    EXPECT_EQ(ld32(unplaced_datum(guest_unplaced_data::SmoothedFrameRate)), 0x422A1EB8u) << cw;
    EXPECT_EQ(ld32(guest_data::FrameRate), 43u) << cw;
  }
}

TEST_F(FrameStepTest, ASteadyRateConvergesAndARateJustBelowPublishesItsCeiling) {
  st8(kRenderer + RendererBase::kVblankSync, 1);
  st32(kRenderer + Renderer::kRefreshRate, 60);
  st32(unplaced_datum(guest_unplaced_data::TargetFrameRate), 30);
  stf32(unplaced_datum(guest_unplaced_data::SmoothedFrameRate), 60.0f);
  for (int i = 0; i < 40; ++i) {
    st32(kRenderer + Renderer::kVblanksSinceFrame, 2);
    run_frame();
  }
  EXPECT_EQ(ld32(guest_data::FrameRate), 30u);
  stf32(unplaced_datum(guest_unplaced_data::SmoothedFrameRate), 29.5f);
  stf32(unplaced_datum(guest_unplaced_data::FrameRateSmoothing), 0.0f);
  st32(kRenderer + Renderer::kVblanksSinceFrame, 2);
  run_frame();
  EXPECT_EQ(ld32(guest_data::FrameRate), 30u);
}

// Both ceilings of the frame (the blanks a frame needs and the published rate) are the runtime
// library's routine at its own address: one double on the stack, the result in ST0.
TEST_F(FrameStepTest, TheCeilingsAreTheRuntimesRoutine) {
  std::vector<double> taken;
  FakeGuestFunction& ceiling =
      fake(guest_addr::Crt_ceil, "Crt_ceil").does([&](GuestContext& g, const FakeCall& k) {
        double x;
        const uint64_t u = uint64_t{k.args[1]} << 32 | k.args[0];
        std::memcpy(&x, &u, 8);
        taken.push_back(x);
        g.fpush(std::ceil(x) + 1.0);  // one more than the ceiling: the caller uses this answer
      });
  pace_by_vblank(60, 45, 3);  // needs ceil(60/45) + 1 = 3 blanks
  stf32(unplaced_datum(guest_unplaced_data::SmoothedFrameRate), 20.0f);
  run_frame();
  ASSERT_EQ(ceiling.count(), 2u);
  EXPECT_EQ(taken[0], 60.0 / 45.0);
  EXPECT_EQ(ceiling.call(0).ret, 0u + 1);  // the first and the tenth call site
  // Rate 60/3 = 20, smoothed 20 + (20 - 20) x 0.5 = 20; published as the answer, 20 + 1.
  EXPECT_EQ(taken[1], 20.0);
  EXPECT_EQ(ceiling.call(1).ret, 0u + 10);
  EXPECT_EQ(ld32(guest_data::FrameRate), 21u);
  // Two blanks are not enough for the answer 3.
  pace_by_vblank(60, 45, 2);
  clear_calls();
  run_frame();
  EXPECT_EQ(call_log(), (Log{"Crt_ceil"}));
  EXPECT_EQ(ld32(kRenderer + Renderer::kVblanksSinceFrame), 2u);
}

// --- the frame loop on the lists' own start values ----------------------------------------------
//
// Frames through the real frame step, timing rates, frame timer (set up by its global initialiser
// with the platform's counter frequency) and engine clock, the GPU callbacks run by the platform's
// callback routine without a device; the smoothed rate and its weight start as their rows give
// them. The game's frame stages, the overlay and the renderer's end of frame are fakes: the stages
// take time on the counter, and the end of frame waits for the display's blanks, so a frame lasts
// the blanks it is paced to (or the time the test gives it when frames are not paced).

constexpr uint64_t kCounterPerSecond = 733333333;  // the platform's counter frequency
constexpr uint64_t kStage1Ticks = 1000000;
constexpr uint64_t kStage2Ticks = 2000000;

uint64_t counter_now = 0;
uint64_t read_counter() { return counter_now; }

class FrameLoopTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    counter_now = 0x100000000ull;
    saved_rdtsc_ = guest_io_hooks.rdtsc;
    guest_io_hooks.rdtsc = read_counter;
    // The title's data at its own places (the test's choice of values).
    stf32(guest_data::FloatOne, 1.0f);
    st32(guest_data::BaseRate, 30);
    st32(guest_data::TickRate, 60);
    stf32(guest_data::TimeScale, 1.0f);
    call_std(GlobalInit_282020);
    ASSERT_EQ(guest_load64(guest_data::GlobalFrameTimer + FrameTimer::kTicksPerSecond),
              kCounterPerSecond);

    for (uint32_t n = 0; n < 40; ++n) st32(kAppVtable + 4 * n, kSlotFakes + 0x10 * n);
    fake(kSlotFakes + 0x10 * Application::kSlotFrameStage1, "FrameStage1")
        .does([](GuestContext&, const FakeCall&) { counter_now += kStage1Ticks; });
    fake(kSlotFakes + 0x10 * Application::kSlotFrameStage2, "FrameStage2")
        .does([](GuestContext&, const FakeCall&) { counter_now += kStage2Ticks; });
    put_object(kApp, kAppVtable);
    st32(guest_data::RendererObject, kRenderer);
    fake_unplaced(guest_unplaced::TextOverlayHost_Render);
    fake_unplaced(guest_unplaced::Renderer_FinishFrame)
        .returns(1)
        .does([this](GuestContext&, const FakeCall&) {
          counter_now = frame_start_ + frame_ticks_;
          st32(kRenderer + Renderer::kVblanksSinceFrame,
               ld32(kRenderer + Renderer::kVblanksSinceFrame) + blanks_per_frame_);
        });
  }
  void TearDown() override {
    guest_io_hooks.rdtsc = saved_rdtsc_;
    GuestTest::TearDown();
  }

  // The display at `refresh` hertz as its set-up leaves it (the target rate is the refresh rate
  // unless the game lowers it), paced by its blanks, with the first blank already counted.
  void display(uint32_t refresh, uint32_t target) {
    st8(kRenderer + RendererBase::kVblankSync, 1);
    st32(kRenderer + Renderer::kRefreshRate, refresh);
    st32(unplaced_datum(guest_unplaced_data::TargetFrameRate), target);
    blanks_per_frame_ = (refresh + target - 1) / target;
    frame_ticks_ = kCounterPerSecond / refresh * blanks_per_frame_;
    st32(kRenderer + Renderer::kVblanksSinceFrame, blanks_per_frame_);
  }

  // One frame; answers the rate it published.
  uint32_t frame() {
    frame_start_ = counter_now;
    clear_calls();
    EXPECT_EQ(call_this(EngineApplication_RunFrame, kApp), 0);
    EXPECT_EQ(c.al(), 1);
    EXPECT_EQ(call_log().size(), 4u) << "the stages, the overlay and the end of frame";
    const uint32_t published = ld32(guest_data::FrameRate);
    EXPECT_EQ(ld32(guest_data::GlobalFrameTimer + FrameTimer::kPublishedFrameRate), published);
    return published;
  }

  float smoothed() { return f32_at(unplaced_datum(guest_unplaced_data::SmoothedFrameRate)); }

  // Every rate the frame step publishes, the smoothed rate and the timer's times are finite, and
  // the rates are those of the published rate.
  void expect_finite_rates(const std::string& what) {
    const uint32_t rate = ld32(guest_data::FrameRate);
    ASSERT_GT(rate, 0u) << what;
    const float r = static_cast<float>(rate);
    const std::pair<uint32_t, float> rates[] = {
        {guest_data::FrameRateF, r},
        {guest_data::FramePeriod, 1.0f / r},
        {guest_data::FrameRateOverBase, r / 30.0f},
        {guest_data::BaseOverFrameRate, 1.0f / r * 30.0f},
        {guest_data::FrameRateOverTick, r / 60.0f},
        {guest_data::TickOverFrameRate, 60.0f * (1.0f / r)},
        {guest_data::ScaledFrameRateOverBase, r / 30.0f},
        {guest_data::ScaledBaseOverFrameRate, 1.0f / r * 30.0f},
        {guest_data::ScaledFrameRateOverTick, r / 60.0f},
        {guest_data::ScaledTickOverFrameRate, 60.0f * (1.0f / r)},
    };
    for (const auto& [addr, value] : rates) {
      EXPECT_TRUE(std::isfinite(f32_at(addr))) << what << " at " << std::hex << addr;
      EXPECT_EQ(f32_at(addr), value) << what << " at " << std::hex << addr;
    }
    EXPECT_TRUE(std::isfinite(smoothed())) << what;
    const uint32_t timer = guest_data::GlobalFrameTimer;
    for (uint32_t field : {FrameTimer::kCpuSeconds, FrameTimer::kGpuSeconds, FrameTimer::kCpuSum,
                           FrameTimer::kGpuSum}) {
      EXPECT_TRUE(std::isfinite(f32_at(timer + field))) << what << " timer +" << field;
    }
  }

  uint64_t (*saved_rdtsc_)() = nullptr;
  uint64_t frame_start_ = 0;
  uint64_t frame_ticks_ = 0;
  uint32_t blanks_per_frame_ = 0;
};

// A 60 Hz display paces a frame per blank: the smoothed rate starts at 60 and the first frame
// already publishes 60 and its rates (a start of 0 would publish 30, then 45, ...).
TEST_F(FrameLoopTest, AVerticalBlankPacedFrameAt60HzPublishes60FromTheFirstFrame) {
  display(60, 60);
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(frame(), 60u) << "frame " << n;
    expect_finite_rates("frame " + std::to_string(n));
    EXPECT_EQ(smoothed(), 60.0f) << n;
    EXPECT_EQ(ld32(guest_data::GlobalFrameTimer + FrameTimer::kMeasuredFrameRate), 60u) << n;
  }
  EXPECT_EQ(f32_at(guest_data::BaseOverFrameRate), 0.5f);
  // The GPU callbacks ran and timed the stages; the engine clock counted the frames.
  EXPECT_EQ(guest_load64(guest_data::GlobalFrameTimer + FrameTimer::kGpuElapsed),
            kStage1Ticks + kStage2Ticks);
  EXPECT_EQ(lds32(guest_data::GlobalEngineClock + EngineClock::kFrameNumber), 8);
}

// A steady 30 frames per second (two blanks a frame at 60 Hz), 20 (three) or a 50 Hz display:
// the smoothed rate comes down from its start onto the steady rate exactly and stays there, so
// the published rate falls to it and no further ("a steady 30 frames per second converges to
// 30"); every rate is finite on the way.
struct SteadyRate {
  uint32_t refresh, target, rate;
};

class FrameLoopSteadyRateTest : public FrameLoopTest,
                                public ::testing::WithParamInterface<SteadyRate> {};

TEST_P(FrameLoopSteadyRateTest, IsReachedExactlyFromTheStart) {
  const SteadyRate& k = GetParam();
  display(k.refresh, k.target);
  uint32_t last = 60;
  int frames = 0;
  while (smoothed() != static_cast<float>(k.rate) && frames < 40) {
    const uint32_t published = frame();
    ++frames;
    expect_finite_rates("frame " + std::to_string(frames));
    EXPECT_LE(published, last);
    EXPECT_GE(published, k.rate);
    last = published;
  }
  EXPECT_LT(frames, 40) << "the smoothed rate stopped at " << smoothed();
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(frame(), k.rate);
    EXPECT_EQ(smoothed(), static_cast<float>(k.rate));
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, FrameLoopSteadyRateTest,
                         ::testing::Values(SteadyRate{60, 30, 30}, SteadyRate{50, 50, 50},
                                           SteadyRate{60, 20, 20}));

// Frames not paced by the blanks run at the timer's measured rate: its initial 60 first, then the
// rate of the frame-to-frame interval, here a thirtieth of a second.
TEST_F(FrameLoopTest, UnpacedFramesFollowTheMeasuredRateAndStayFinite) {
  st8(kRenderer + RendererBase::kVblankSync, 0);
  frame_ticks_ = kCounterPerSecond / 30;
  EXPECT_EQ(frame(), 60u);
  EXPECT_EQ(ld32(guest_data::GlobalFrameTimer + FrameTimer::kMeasuredFrameRate), 60u);
  EXPECT_EQ(frame(), 60u);  // still the initial rate; the first interval is measured after it
  EXPECT_EQ(ld32(guest_data::GlobalFrameTimer + FrameTimer::kMeasuredFrameRate), 30u);
  for (int n = 3; n <= 40; ++n) {
    frame();
    expect_finite_rates("frame " + std::to_string(n));
  }
  EXPECT_EQ(smoothed(), 30.0f);
  EXPECT_EQ(ld32(guest_data::FrameRate), 30u);
}

}  // namespace frame_step_test
