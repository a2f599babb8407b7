// Pacing of the APU thread against a fake output queue and the host clock, and the pass loop's
// frames, sample counter, period interrupt and blocks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/audio/apu_host.h"
#include "runtime/audio/apu_test_fixture.h"
#include "runtime/core/testing/test_wait.h"

namespace {

struct FakeQueue {
  bool active = true;
  int queued = 0;
  std::vector<int> submitted;  // sample counts
  int parked = 0;
};
FakeQueue g_queue;

bool fake_active() { return g_queue.active; }
int fake_queued() { return g_queue.queued; }
bool fake_submit(const int16_t*, int count) {
  g_queue.submitted.push_back(count);
  g_queue.queued += count;
  return true;
}
void fake_parked() { ++g_queue.parked; }

class ApuPacing : public ApuTest {
 protected:
  void SetUp() override {
    ApuTest::SetUp();
    g_queue = FakeQueue{};
    s->out.queue_active = fake_active;
    s->out.queued_samples = fake_queued;
    s->out.submit = fake_submit;
    s->out.parked = fake_parked;
    // The defaults of a 4 x 512 queue: S = 2048, pacing between 1024 and 2048 queued samples.
    s->low_threshold = 1024 * 4;
    s->high_threshold = 2048 * 4;
  }
};

TEST_F(ApuPacing, QueueDepthSetsTheLead) {
  const int64_t now = 10'000'000;
  s->frame_counter = 5;
  EXPECT_EQ(apu_pace_delay(s, now), 0) << "frames inside a block never wait";
  s->frame_counter = 8;
  g_queue.queued = 2048;
  EXPECT_EQ(apu_pace_delay(s, now), 5333) << "a full queue waits one block";
  g_queue.queued = 512;  // below the low mark: the deadline may run 2048 x 5333 / 256 us ahead
  s->deadline_us = now + 60000;
  EXPECT_EQ(apu_pace_delay(s, now), 60000 - 2048 * 5333 / 256);
  g_queue.queued = 1500;  // between: at most one block ahead
  s->deadline_us = now + 20000;
  EXPECT_EQ(apu_pace_delay(s, now), 5333);
  EXPECT_EQ(s->deadline_us, now + 5333);
  // A deadline far behind restarts at now.
  s->deadline_us = now - 100000;
  EXPECT_EQ(apu_pace_delay(s, now), 0);
  EXPECT_EQ(s->deadline_us, now);
}

TEST_F(ApuPacing, StalledDeviceFallsBackToTheClock) {
  s->frame_counter = 8;
  g_queue.queued = 2048;
  int64_t now = 1'000'000;
  EXPECT_EQ(apu_pace_delay(s, now), 5333);
  now += 199'999;
  EXPECT_EQ(apu_pace_delay(s, now), 5333);
  EXPECT_EQ(s->stalled, 0);
  now += 1;
  s->deadline_us = now;
  EXPECT_EQ(apu_pace_delay(s, now), 0) << "stalled: the clock paces";
  EXPECT_EQ(s->stalled, 1);
  // Stalled: blocks are dropped (neither submitted nor captured).
  s->frame_counter = 7;
  apu_output_frames(s);
  EXPECT_TRUE(g_queue.submitted.empty());
  // The queue drains: consuming again.
  g_queue.queued = 1000;
  s->frame_counter = 8;
  apu_pace_delay(s, now + 1000);
  EXPECT_EQ(s->stalled, 0);
}

TEST_F(ApuPacing, WithoutAQueueTheClockPaces) {
  g_queue.active = false;
  s->frame_counter = 0;
  const int64_t now = 5'000'000;
  EXPECT_EQ(apu_pace_delay(s, now), 0);
  apu_pace_advance(s);
  EXPECT_EQ(apu_pace_delay(s, now), 5333);
}

// Samples produced against samples consumed by a device drained at a fixed rate: the queue
// paces the producer to the consumer's rate, without underruns, at 47.9, 48.0 and 48.1 kHz.
TEST_F(ApuPacing, ProductionFollowsTheConsumer) {
  for (const double rate : {47900.0, 48000.0, 48100.0}) {
    g_queue = FakeQueue{};
    s->deadline_us = 0;
    s->progress_known = false;
    s->stalled = 0;
    s->frame_counter = 0;
    double drained = 0;
    int64_t produced = 0;
    int underruns = 0;
    int64_t now = 0;
    const int64_t seconds = 60;
    while (now < seconds * 1'000'000) {
      int64_t wait = apu_pace_delay(s, now);
      if (wait > 0) {
        now += wait < 1000 ? wait : 1000;  // the wake condition wakes at least every ms
      } else {
        // A block every 8 frames.
        s->frame_counter += 8;
        apu_pace_advance(s);
        g_queue.queued += 256;
        produced += 256;
        now += 10;
      }
      const double target = rate * static_cast<double>(now) / 1e6;
      const int take = static_cast<int>(target - drained);
      if (take > 0) {
        const int avail = g_queue.queued;
        if (avail == 0 && produced > 0) ++underruns;
        const int t = take < avail ? take : avail;
        g_queue.queued -= t;
        drained += take;
      }
    }
    const double consumed = rate * seconds;
    EXPECT_NEAR(static_cast<double>(produced) / consumed, 1.0, 0.001) << rate;
    EXPECT_EQ(underruns, 0) << rate;
  }
}

TEST_F(ApuPacing, PassAdvancesTheCounterAndRaisesThePeriod) {
  g_queue.active = false;
  apu_lock(s->sync);
  // Frames off: no frame, but the counter advances and silent blocks still go out.
  std::vector<int> blocks;
  s->out.stream_write = [](MCPXAPUState*, const int16_t*) { g_queue.submitted.push_back(256); };
  for (int i = 0; i < 8; ++i) apu_thread_pass(s);
  EXPECT_EQ(s->sample_counter.load(), 256u);
  EXPECT_EQ(s->frame_counter, 8u);
  EXPECT_EQ(g_queue.submitted.size(), 1u);
  EXPECT_EQ(apu_counters().frames.load(), 0u);
  // Frames on with a period of 64 samples: status bit 3 every second pass.
  apu_reg_set(s, kApuSectl, 0x18);
  apu_reg_set(s, kApuIntPeriod, 64);
  s->sample_counter = 0;
  apu_thread_pass(s);
  EXPECT_EQ(apu_reg(s, kApuIntStatus) & kApuIntPeriodBit, 0u);
  apu_thread_pass(s);
  EXPECT_EQ(apu_reg(s, kApuIntStatus) & kApuIntPeriodBit, kApuIntPeriodBit);
  EXPECT_EQ(s->sample_counter.load(), 0u);
  EXPECT_EQ(apu_counters().frames.load(), 2u);
  // A halted front end: no frame, the counter still moves.
  apu_reg_set(s, kApuFectl, 0xE0);
  apu_thread_pass(s);
  EXPECT_EQ(apu_counters().frames.load(), 2u);
  EXPECT_EQ(apu_counters().fe_trapped_passes.load(), 1u);
  EXPECT_EQ(s->sample_counter.load(), 32u);
  apu_unlock(s->sync);
}

// The record that apu_init gives back has its thread made and parked already: start-pending, the
// thread waiting for the title's start, and the lock free for it. (Host build only: on Windows
// apu_init opens the machine's sound device.)
#if !defined(_WIN32)
TEST_F(ApuPacing, InitReturnsWithItsThreadParked) {
  ::testing::internal::CaptureStderr();
  MCPXAPUState* made = apu_init(guest_base);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->parked.load(), 1);
  EXPECT_EQ(made->start_pending.load(), 1);
  EXPECT_EQ(apu_current(), made);
  EXPECT_NE(err.find("[APU] MCPX APU initialized (standalone)\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[APU]   MMIO base: 0xFE800000 (512KB)\n[APU]   VP: 256 max voices, 32 "
                     "samples/frame\n"),
            std::string::npos)
      << err;
  // Parked, the thread gives the lock back while it waits.
  apu_lock(made->sync);
  EXPECT_EQ(made->parked.load(), 1);
  apu_unlock(made->sync);
  // The parked thread keeps the record for the rest of the process.
}
#endif

TEST_F(ApuPacing, ParkAndStartCannotLoseTheWakeUp) {
  std::thread t([this] { apu_thread(s); });
  t.detach();
  apu_lock(s->sync);
  apu_park(s);
  EXPECT_EQ(s->parked.load(), 1);
  apu_unlock(s->sync);
  // Start from another thread without the lock; the thread must leave its parked state.
  apu_reg_set(s, kApuSectl, 0x08);
  reg(kApuFectl, 0);
  EXPECT_TRUE(wait_until([this](std::string& seen) {
    seen = "parked " + std::to_string(s->parked.load());
    return s->parked.load() == 0;
  })) << "the started thread leaves its parked state";
  // Park it again so that the record can go (the thread then only waits on the condition).
  apu_lock(s->sync);
  s->out = ApuOutputOps{};
  apu_park(s);
  apu_unlock(s->sync);
  // The thread keeps the record: leak it rather than free it under the parked thread.
  s = apu_state_create(guest_base);
  s->guest_ok = ram_ok;
}

}  // namespace

namespace {

// A device that holds every buffer it is given until told otherwise.
bool g_held[kWaveBuffers];
int g_submits;
bool ring_done(int i) { return !g_held[i]; }
bool ring_submit(int i) {
  g_held[i] = true;
  ++g_submits;
  return true;
}

TEST(ApuWaveRing, NeverRewritesABufferTheDeviceHolds) {
  auto ring = std::make_unique<ApuWaveRing>();
  ring->done = ring_done;
  ring->submit = ring_submit;
  for (bool& h : g_held) h = false;
  g_submits = 0;
  int16_t block[256 * 2];
  // 4 buffers of 8 blocks each: all handed over, all held.
  for (int b = 0; b < 32; ++b) {
    for (int16_t& x : block) x = static_cast<int16_t>(b + 1);
    apu_wave_ring_write(*ring, nullptr, block);
  }
  EXPECT_EQ(g_submits, 4);
  const int16_t first = ring->data[0][0];
  // The next block would go into buffer 0, which the device still plays: dropped.
  for (int16_t& x : block) x = 99;
  apu_wave_ring_write(*ring, nullptr, block);
  EXPECT_EQ(ring->data[0][0], first);
  EXPECT_EQ(ring->dropped, 1u);
  // Once the device is done with it, buffer 0 is filled again.
  g_held[0] = false;
  apu_wave_ring_write(*ring, nullptr, block);
  EXPECT_EQ(ring->data[0][0], 99);
  EXPECT_EQ(ring->fill, 256);
}

TEST(ApuQueueThresholds, SpanOfTheBuffers) {
  int32_t low, high;
  EXPECT_EQ(apu_queue_thresholds(512, 4, &low, &high), 2048);
  EXPECT_EQ(low, 1024 * 4);
  EXPECT_EQ(high, 2048 * 4);
  EXPECT_EQ(apu_queue_thresholds(128, 2, &low, &high), 128);
  EXPECT_EQ(apu_queue_thresholds(4096, 8, &low, &high), 4096 * 8);
}

}  // namespace
