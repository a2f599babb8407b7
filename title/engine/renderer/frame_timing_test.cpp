/*
 * Runs the frame timer and the engine clock against guest memory, with a scripted time-stamp
 * counter and faked platform and base-class calls. Each test writes the fields or counter values
 * that one step starts from, calls the guest function, then reads back the fields and the calls
 * the fakes recorded. The expected rates come from truncated divisions, so the tick counts are
 * chosen just to one side of a whole number. Since a last stamp of 0 means no earlier frame, a
 * test that wants a measured rate must store a nonzero one first.
 */
#include "title/engine/renderer/frame_timing.h"

#include <deque>

#include "runtime/core/testing/guest_test.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace frame_timing_test {

// The methods that take the timer in ECX are tested here; the two GPU callbacks ignore this block
// and write to GlobalFrameTimer.
constexpr uint32_t kTimer = 0x500000;  // a FrameTimer
constexpr uint32_t kClock = 0x510000;  // an EngineClock
constexpr uint64_t kConsoleTicksPerSecond = 733333333;

// The counter values RDTSC answers, in order; 0 once they run out.
std::deque<uint64_t> counter_values;
// The answer of 0 on an empty script matters: a test that leaves the script empty stores 0 as the
// last frame stamp, so FrameTimer_UpdateFrameRate keeps skipping the interval rate.
uint64_t scripted_counter() {
  if (counter_values.empty()) return 0;
  uint64_t v = counter_values.front();
  counter_values.pop_front();
  return v;
}

class FrameTimingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The script is shared by the whole namespace, so values one test left unread would otherwise
    // be answered in the next.
    counter_values.clear();
    // The hook is global state; TearDown puts this saved pointer back so that later tests do not
    // read the script.
    saved_rdtsc_ = guest_io_hooks.rdtsc;
    guest_io_hooks.rdtsc = scripted_counter;
    stf32(guest_data::FloatOne, 1.0f);
    // Both the CPU and the GPU series report through this one function, so the fake records both;
    // the ECX of a call tells which statistics object it was meant for.
    cpu_stats_ = &fake(guest_addr::SampleHistogram_Add, "SampleHistogram_Add").pops(4);
    // The timer as the global initialiser leaves it.
    guest_store64(kTimer + FrameTimer::kTicksPerSecond, kConsoleTicksPerSecond);
    st32(kTimer + FrameTimer::kMeasuredFrameRate, 60);
    st32(kTimer + FrameTimer::kAverageWindow, 120);
  }
  void TearDown() override {
    guest_io_hooks.rdtsc = saved_rdtsc_;
    GuestTest::TearDown();
  }

  uint64_t (*saved_rdtsc_)() = nullptr;
  FakeGuestFunction* cpu_stats_ = nullptr;
};

TEST_F(FrameTimingTest, ReadTimeStampAnswersTheCounterInEdxEax) {
  counter_values = {0x123456789ABCDEF0ull};
  EXPECT_EQ(call_std(ReadTimeStamp), 0);
  EXPECT_EQ(c.g_eax, 0x9ABCDEF0u);
  EXPECT_EQ(c.g_edx, 0x12345678u);
}

// The callbacks work on the global timer, whatever context they are given.
TEST_F(FrameTimingTest, GpuCallbacksTimeTheGlobalTimersFrameWithBorrow) {
  // The low word runs from 0xFFFFFFF8 to 3, so the subtraction borrows from the high word: 8 ticks
  // up to the carry and 3 after it make 11.
  counter_values = {0x2FFFFFFF8ull, 0x300000003ull};
  EXPECT_EQ(call_std(FrameTimer_GpuStartCallback, 0x1234u), 0);
  EXPECT_EQ(guest_load64(guest_data::GlobalFrameTimer + FrameTimer::kGpuStartStamp),
            0x2FFFFFFF8ull);
  EXPECT_EQ(call_std(FrameTimer_GpuEndCallback, 0u), 0);
  EXPECT_EQ(guest_load64(guest_data::GlobalFrameTimer + FrameTimer::kGpuElapsed), 11u);
}

TEST_F(FrameTimingTest, CpuTimeIsTheCounterDifferenceWithBorrow) {
  counter_values = {0x1FFFFFFF0ull, 0x200000010ull};
  EXPECT_EQ(call_this(FrameTimer_BeginCpu, kTimer), 0);
  EXPECT_EQ(guest_load64(kTimer + FrameTimer::kCpuStartStamp), 0x1FFFFFFF0ull);
  EXPECT_EQ(call_this(FrameTimer_EndCpu, kTimer), 0);
  EXPECT_EQ(guest_load64(kTimer + FrameTimer::kCpuElapsed), 0x20u);
}

// One hundredth of a second of CPU time: 7,333,333 ticks of 733,333,333 per second.
TEST_F(FrameTimingTest, FirstFrameKeepsTheInitialRateAndSamplesTheCpuTime) {
  guest_store64(kTimer + FrameTimer::kCpuElapsed, 7333333);
  // One update reads the counter twice, at its start and after the rate step. The last stamp is
  // still 0, so no rate is computed and the initial 60 stays.
  counter_values = {1000, 2000};
  EXPECT_EQ(call_this(FrameTimer_UpdateFrameRate, kTimer), 0);
  EXPECT_EQ(guest_load64(kTimer + FrameTimer::kFrameStamp), 1000u);
  EXPECT_EQ(guest_load64(kTimer + FrameTimer::kLastFrameStamp), 2000u);  // the second read
  EXPECT_EQ(lds32(kTimer + FrameTimer::kMeasuredFrameRate), 60);
  EXPECT_EQ(ldf32(kTimer + FrameTimer::kCpuSeconds), 0.01f);
  EXPECT_EQ(ldf32(kTimer + FrameTimer::kCpuSum), 0.01f);
  EXPECT_EQ(lds32(kTimer + FrameTimer::kCpuSamples), 1);
  ASSERT_EQ(cpu_stats_->count(), 1u);
  EXPECT_EQ(cpu_stats_->call(0).ecx, guest_data::CpuFrameRateStats);
  EXPECT_EQ(cpu_stats_->call(0).args[0], 100u);  // 1 / 0.01
}

// From the second frame on the rate follows the interval: 14,666,666 ticks is 1/50 s.
TEST_F(FrameTimingTest, LaterFramesMeasureTheRateFromTheInterval) {
  guest_store64(kTimer + FrameTimer::kLastFrameStamp, 0x100000000ull);
  guest_store64(kTimer + FrameTimer::kCpuElapsed, 7333333);
  // The interval ends at the first read. 733,333,333 / 14,666,666 is just over 50 and truncates to
  // 50; one tick more would give 49. The second read, 34 ticks later, only becomes the start of
  // the next interval.
  counter_values = {0x100000000ull + 14666666, 0x100000000ull + 14666700};
  call_this(FrameTimer_UpdateFrameRate, kTimer);
  EXPECT_EQ(lds32(kTimer + FrameTimer::kMeasuredFrameRate), 50);
  EXPECT_EQ(guest_load64(kTimer + FrameTimer::kLastFrameStamp), 0x100000000ull + 14666700);
}

// The interval's quotient delta / ticksPerSecond stays on the x87 stack before UnitConstant is
// divided by it, while the CPU seconds are stored as f32 first. Interval 29,333,334 ticks: 24 at
// 53 bits (the f32 quotient would give 25), 25 at 24 bits. CPU time 36,666,667 ticks: seconds
// 0x3D4CCCCD at either precision, whose rate sample is 19 at 53 bits and 20 at 24. Worked out
// with exact fractions rounded to 53 or 24 bits at each step.
TEST_F(FrameTimingTest, TheRatesFollowThePrecisionOfTheirQuotients) {
  struct Case {
    uint16_t cw;
    int32_t rate;
    uint32_t sample;
  };
  for (const Case& k : {Case{0x037F, 24, 19}, Case{0x007F, 25, 20}}) {
    c.g_fpu_cw = k.cw;
    // Each row needs a fresh start: the recorded calls are cleared so that call 0 belongs to this
    // row, and the last stamp is set again because the previous update overwrote it.
    cpu_stats_->clear();
    guest_store64(kTimer + FrameTimer::kLastFrameStamp, 0x100000000ull);
    guest_store64(kTimer + FrameTimer::kCpuElapsed, 36666667);
    st32(kTimer + FrameTimer::kCpuSamples, 0);
    stf32(kTimer + FrameTimer::kCpuSum, 0.0f);
    counter_values = {0x100000000ull + 29333334, 0x100000000ull + 29333400};
    call_this(FrameTimer_UpdateFrameRate, kTimer);
    EXPECT_EQ(lds32(kTimer + FrameTimer::kMeasuredFrameRate), k.rate) << k.cw;
    EXPECT_EQ(ld32(kTimer + FrameTimer::kCpuSeconds), 0x3D4CCCCDu) << k.cw;
    ASSERT_EQ(cpu_stats_->count(), 1u);
    EXPECT_EQ(cpu_stats_->call(0).args[0], k.sample) << k.cw;
  }
}

// One row gives the state before an update and the state expected after it. An average_after of -1
// is the value the tests store beforehand, so it means the average was not written.
struct WindowCase {
  int32_t samples_before;
  float sum_before;
  int32_t samples_after;
  float sum_after;
  float average_after;
};

// A window of 4 frames: the call that finds it full averages it and starts the next window with
// its own sample.
const WindowCase kWindowCases[] = {
    {3, 1.0f, 4, 1.0f + 0.01f, -1.0f},
    {4, 1.0f, 1, 0.01f, 0.25f},
};

// With 3 samples of 4, the update only adds its own and the window stays full but open. With 4 of
// 4 it stores 1.0 / 4 = 0.25, clears sum and count, then adds its 0.01 as sample 1.
TEST_F(FrameTimingTest, CpuWindowClosesOnTheCallThatFindsItFull) {
  for (const WindowCase& k : kWindowCases) {
    st32(kTimer + FrameTimer::kAverageWindow, 4);
    st32(kTimer + FrameTimer::kCpuSamples, static_cast<uint32_t>(k.samples_before));
    stf32(kTimer + FrameTimer::kCpuSum, k.sum_before);
    stf32(kTimer + FrameTimer::kCpuAverage, -1.0f);
    guest_store64(kTimer + FrameTimer::kCpuElapsed, 7333333);
    call_this(FrameTimer_UpdateFrameRate, kTimer);
    EXPECT_EQ(lds32(kTimer + FrameTimer::kCpuSamples), k.samples_after);
    EXPECT_EQ(ldf32(kTimer + FrameTimer::kCpuSum), k.sum_after);
    EXPECT_EQ(ldf32(kTimer + FrameTimer::kCpuAverage), k.average_after);
  }
}

TEST_F(FrameTimingTest, GpuWindowClosesLikeTheCpuWindow) {
  for (const WindowCase& k : kWindowCases) {
    st32(kTimer + FrameTimer::kAverageWindow, 4);
    st32(kTimer + FrameTimer::kGpuSamples, static_cast<uint32_t>(k.samples_before));
    stf32(kTimer + FrameTimer::kGpuSum, k.sum_before);
    stf32(kTimer + FrameTimer::kGpuAverage, -1.0f);
    guest_store64(kTimer + FrameTimer::kGpuElapsed, 7333333);
    // FrameTimer_UpdateGpu does not read the counter; it works from the stored elapsed ticks
    // alone.
    EXPECT_EQ(call_this(FrameTimer_UpdateGpu, kTimer), 0);
    EXPECT_EQ(lds32(kTimer + FrameTimer::kGpuSamples), k.samples_after);
    EXPECT_EQ(ldf32(kTimer + FrameTimer::kGpuSum), k.sum_after);
    EXPECT_EQ(ldf32(kTimer + FrameTimer::kGpuAverage), k.average_after);
    EXPECT_EQ(ldf32(kTimer + FrameTimer::kGpuSeconds), 0.01f);
  }
  ASSERT_EQ(cpu_stats_->count(), 2u);
  EXPECT_EQ(cpu_stats_->call(0).ecx, guest_data::GpuFrameRateStats);
  EXPECT_EQ(cpu_stats_->call(0).args[0], 100u);
}

// The 121st frame of the default window averages the 120 before it.
TEST_F(FrameTimingTest, TheHundredAndTwentyFirstFrameAveragesTheFirstHundredAndTwenty) {
  // Call 120 brings the count to 120 without averaging; call 121 finds it equal to the window,
  // averages, and restarts with its own sample.
  for (int i = 0; i < 121; ++i) {
    guest_store64(kTimer + FrameTimer::kGpuElapsed, 7333333);
    call_this(FrameTimer_UpdateGpu, kTimer);
  }
  EXPECT_EQ(lds32(kTimer + FrameTimer::kGpuSamples), 1);
  EXPECT_EQ(ldf32(kTimer + FrameTimer::kGpuSum), 0.01f);
  // The sum is rounded to f32 at each of the 120 additions, so the average is compared with a
  // tolerance.
  EXPECT_NEAR(ldf32(kTimer + FrameTimer::kGpuAverage), 0.01f, 1e-6f);
}

// A zero GPU time gives an infinite rate: the 64-bit conversion answers its integer indefinite,
// whose low word (the sample) is 0.
TEST_F(FrameTimingTest, ZeroTimeDoesNotTrap) {
  guest_store64(kTimer + FrameTimer::kGpuElapsed, 0);
  call_this(FrameTimer_UpdateGpu, kTimer);
  EXPECT_EQ(ldf32(kTimer + FrameTimer::kGpuSeconds), 0.0f);
  ASSERT_EQ(cpu_stats_->count(), 1u);
  EXPECT_EQ(cpu_stats_->call(0).args[0], 0u);
}

// The base constructor must run first: the EngineClock table is stored after it, so whatever the
// base leaves at +0 is replaced.
TEST_F(FrameTimingTest, EngineClockConstructionTakesTheTickCount) {
  auto& base = fake(guest_addr::FrameClock_ctor, "FrameClock_ctor");
  fake(guest_addr::Xapi_GetTickCount, "Xapi_GetTickCount").returns(123456);
  EXPECT_EQ(call_this(EngineClock_ctor, kClock), 0);
  EXPECT_EQ(c.g_eax, kClock);
  EXPECT_EQ(base.call(0).ecx, kClock);
  EXPECT_EQ(ld32(kClock), guest_data::EngineClock_vtable);
  EXPECT_EQ(ld32(kClock + EngineClock::kStartTickCount), 123456u);
  ASSERT_EQ(call_log().size(), 2u);
  EXPECT_EQ(call_log()[0], "FrameClock_ctor");
}

TEST_F(FrameTimingTest, ElapsedMillisecondsWrapsWithTheTickCount) {
  // The second row crosses the 32-bit wrap: 0x100 - 0xFFFFFF00 is 0x200 modulo 2^32, so the
  // elapsed time stays right across one wrap of the tick count.
  const struct {
    uint32_t start, now, want;
  } cases[] = {{1000, 4500, 3500}, {0xFFFFFF00u, 0x100, 0x200}, {7, 7, 0}};
  auto& ticks = fake(guest_addr::Xapi_GetTickCount, "Xapi_GetTickCount");
  for (const auto& k : cases) {
    st32(kClock + EngineClock::kStartTickCount, k.start);
    ticks.returns(k.now);
    EXPECT_EQ(call_this(EngineClock_ElapsedMilliseconds, kClock), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

TEST_F(FrameTimingTest, StampFrameKeepsTheCounter) {
  // The two halves differ, so storing them in the wrong order would show.
  counter_values = {0xAABBCCDD11223344ull};
  EXPECT_EQ(call_this(EngineClock_StampFrame, kClock), 0);
  EXPECT_EQ(guest_load64(kClock + EngineClock::kFrameStampTicks), 0xAABBCCDD11223344ull);
}

TEST_F(FrameTimingTest, DestructorPutsItsTableBackThenRunsTheBase) {
  auto& base = fake(guest_addr::FrameClock_dtor, "FrameClock_dtor");
  // The table slot is cleared first, so finding the table there afterwards proves that the
  // destructor wrote it.
  st32(kClock, 0);
  EXPECT_EQ(call_this(EngineClock_dtor, kClock), 0);
  ASSERT_EQ(base.count(), 1u);
  EXPECT_EQ(base.call(0).ecx, kClock);
  EXPECT_EQ(ld32(kClock), guest_data::EngineClock_vtable);
}

// EngineClock_dtor ends by jumping to the base destructor, so that one is faked here too. The
// table checked at self is the trace the destructor's own body leaves.
TEST_F(FrameTimingTest, DeleteRunsTheDestructorAndFreesOnBitZero) {
  fake(guest_addr::FrameClock_dtor, "FrameClock_dtor");
  expect_deleting_dtor(
      EngineClock_Delete, guest_addr::MemFree, kClock,
      [&](uint32_t self, uint32_t) { EXPECT_EQ(ld32(self), guest_data::EngineClock_vtable); });
}

}  // namespace frame_timing_test
