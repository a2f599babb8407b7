// The device thread's pass over the register window: acknowledgement, FIFO status, fences, held
// words, DSP words, the first pass and the hand-over to the walkers; the thread's start and stop.
#include "runtime/gpu/nv2a_device.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/memory_layout.h"
#include "runtime/core/process_end.h"
#include "runtime/core/startup_hooks.h"
#include "runtime/core/testing/exit_handler_probe.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/gpu/flip_pacing.h"
#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/gpu_device.h"
#include "runtime/gpu/gpu_os.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/pb_walker.h"

namespace {

class DeviceTest : public GpuTest {};

TEST_F(DeviceTest, AcknowledgesBusyBitsAndHoldsTheFifoStatus) {
  const uint32_t acked[] = {0x000100, 0x001100, 0x002100, 0x400100, 0x600100};
  for (uint32_t r : acked) set_reg(r, 0xFFFFFFFF);
  set_reg(kNv2aRegPfb410, 0x00030001);
  set_reg(0x002400, 0x01);
  set_reg(0x003214, 0x00);
  nv2a_device_pass();
  for (uint32_t r : acked) EXPECT_EQ(reg(r), 0u) << std::hex << r;
  EXPECT_EQ(reg(kNv2aRegPfb410), 0x00020001u);  // only bit 16 is acknowledged
  EXPECT_EQ(reg(0x002400), 0x11u);
  EXPECT_EQ(reg(0x003214), 0x10u);

  // While a flip is held the PFB bit stays.
  set_reg(kNv2aRegPfb410, 0x00010000);
  nv2a_busy_ack(1);
  EXPECT_EQ(reg(kNv2aRegPfb410), 0x00010000u);
}

// While the vblank is live its pending bits (PMC bit 24, PCRTC bit 0) stay for the title's
// interrupt service; every other bit of those registers is cleared.
TEST_F(DeviceTest, ALiveVblankKeepsItsPendingBits) {
  nv2a_set_vblank_live_source_for_test([] { return 1; });
  set_reg(kNv2aRegPmcIntr, 0xFFFFFFFF);
  set_reg(kNv2aRegPcrtcIntr, 0xFFFFFFFF);
  nv2a_busy_ack_all();
  EXPECT_EQ(reg(kNv2aRegPmcIntr), 1u << 24);
  EXPECT_EQ(reg(kNv2aRegPcrtcIntr), 1u);
  nv2a_set_vblank_live_source_for_test([] { return 0; });
  nv2a_busy_ack_all();
  EXPECT_EQ(reg(kNv2aRegPmcIntr), 0u);
  EXPECT_EQ(reg(kNv2aRegPcrtcIntr), 0u);
}

TEST_F(DeviceTest, FirstPassPublishesPutWithoutWalking) {
  record_methods();
  pb(0x1000, {pb_header(1, 0, 0x100), 7});
  set_reg(kNv2aRegDmaPut, 0x1008);
  nv2a_device_pass();
  EXPECT_EQ(reg(kNv2aRegDmaGet), 0x1008u);
  EXPECT_TRUE(executed().empty());

  // The next put walks from the previous one.
  pb(0x1008, {pb_header(1, 0, 0x304), 1});
  set_reg(kNv2aRegDmaPut, 0x1010);
  nv2a_device_pass();
  EXPECT_EQ(executed(), (std::vector<ExecutedMethod>{{0, 0x304, 1}}));
  EXPECT_EQ(reg(kNv2aRegDmaGet), 0x1010u);
}

TEST_F(DeviceTest, AWrappedPutWalksToTheJumpAndFromItsTarget) {
  record_methods();
  set_reg(kNv2aRegDmaPut, 0x2000);
  nv2a_device_pass();
  // From the last put to the jump at the buffer end, then from the buffer start to the new put.
  pb(0x2000, {pb_header(1, 0, 0x300), 1, 0x20001000});
  pb(0x1000, {pb_header(1, 0, 0x304), 2, pb_header(1, 0, 0x30C), 3});
  set_reg(kNv2aRegDmaPut, 0x1008);
  nv2a_device_pass();
  EXPECT_EQ(executed(), (std::vector<ExecutedMethod>{{0, 0x300, 1}, {0, 0x304, 2}}));
  EXPECT_EQ(pb_stats().wraps, 1u);
}

// Every pass ends with the back end's idle, so that its window answers while the title presents
// nothing: a pass that walks, one with nothing new and one while a flip is held.
int s_idles = 0;
uint32_t s_vblanks = 100;
TEST_F(DeviceTest, EveryPassEndsWithTheBackEndsIdle) {
  GpuConfig paced = default_config();
  paced.flip_pacing = 1;
  use_device(paced);
  gpu_clocks().now_ns = [] { return uint64_t{1000000000}; };  // a clock that stands still
  flip_pacing_set_vblank_source_for_test([] { return s_vblanks; });
  s_idles = 0;
  GpuBackendOps ops;
  ops.idle = [] { ++s_idles; };
  gpu_set_backend(&ops);
  set_reg(kNv2aRegDmaPut, 0x1000);
  nv2a_device_pass();
  pb(0x1000, {pb_header(1, 0, 0x304), 1});
  set_reg(kNv2aRegDmaPut, 0x1008);
  nv2a_device_pass();
  EXPECT_EQ(s_idles, 2);
  nv2a_device_pass();  // nothing new
  EXPECT_EQ(s_idles, 3);
  vblank_tracker(gpu_now_ns());  // the vblank is live
  flip_hold_begin(100, gpu_now_ns(), 1);
  ASSERT_EQ(flip_hold_begin(100, gpu_now_ns(), 1), 1);  // held until vblank 101
  pb(0x1008, {pb_header(1, 0, 0x304), 2});
  set_reg(kNv2aRegDmaPut, 0x1010);
  nv2a_device_pass();
  EXPECT_EQ(reg(kNv2aRegDmaGet), 0x1008u);  // held: nothing walked
  EXPECT_EQ(s_idles, 4);
  gpu_set_backend(nullptr);
}

// The game program has no device until the first start-up point that needs one makes it from the
// switches as they stand then; the device thread's start point uses the one that exists.
TEST_F(DeviceTest, TheProgramsDeviceIsMadeFromTheSwitchesWhenFirstNeeded) {
  gpu_destroy(gpu_current());
  ASSERT_EQ(gpu_current(), nullptr);
  StartupHooks hooks;
  gpu_register(hooks);
  test_setenv("RECOMP_DSP_ACK", "0x31000");
  ::testing::internal::CaptureStderr();
  hooks.fence_mirror_add(0x293908, 0x2C, 0x30);
  ::testing::internal::GetCapturedStderr();
  test_setenv("RECOMP_DSP_ACK", nullptr);
  GpuDevice* const made = gpu_current();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(gpu_config().dsp_ack, "0x31000");
  EXPECT_TRUE(gpu_config().pb_exec);  // the fixture's RECOMP_PB_EXEC
  ::testing::internal::CaptureStderr();
  layout_hooks().nv2a_start();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(gpu_current(), made);
  EXPECT_NE(log.find("DSP ack: 1 command word(s)"), std::string::npos) << log;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(layout_hooks().nv2a_stop(1000));
  ::testing::internal::GetCapturedStderr();
}

TEST_F(DeviceTest, FenceMirrorCompletesFencesThroughStartupHooks) {
  StartupHooks hooks;
  gpu_register(hooks);
  EXPECT_EQ(layout_hooks().nv2a_start, &nv2a_device_thread_start);
  ASSERT_NE(hooks.fence_mirror_add, nullptr);
  ::testing::internal::CaptureStderr();
  hooks.fence_mirror_add(0x293908, 0x2C, 0x30);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  NV2A fence mirror: device at 0x00293908, PUT +0x2C -> *(GET +0x30)\n");
  wr(0x293908, 0x300000);           // the device object
  wr(0x300000 + 0x30, 0x80005000);  // its fence word, in the contiguous window
  wr(0x300000 + 0x2C, 77);          // the last fence value written
  EXPECT_EQ(fence_mirror_probe(), 0x80005000u);
  nv2a_device_pass();
  EXPECT_EQ(rd(0x80005000), 77u);

  // A fence pointer outside RAM and the contiguous window is ignored.
  wr(0x300000 + 0x30, 0x90000000);
  wr(0x300000 + 0x2C, 78);
  nv2a_device_pass();
  EXPECT_EQ(rd(0x80005000), 77u);
  EXPECT_EQ(fence_mirror_probe(), 0u);

  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fence_mirror_add(0x293908, 0, 4), 0);
  EXPECT_EQ(fence_mirror_add(0x293908, 0, 4), -1);
  ::testing::internal::GetCapturedStderr();
}

TEST_F(DeviceTest, HoldsParseUpToTheFirstEntryThatIsNotANumber) {
  test_setenv("RECOMP_POKE", "0x100:5,word,0x200:6");
  use_device(gpu_config_from_switches());
  test_setenv("RECOMP_POKE", nullptr);
  ::testing::internal::CaptureStderr();
  poke_hold();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  POKE: holding 1 guest global(s) -- bring-up probe, not a fix\n");
  wr(0x100, 1);
  nv2a_device_pass();
  EXPECT_EQ(rd(0x100), 1u);  // below 0x10000: never written

  test_setenv("RECOMP_POKE", "0x30000:0xCCCCCC,0x30004");
  use_device(gpu_config_from_switches());
  test_setenv("RECOMP_POKE", nullptr);
  ::testing::internal::CaptureStderr();
  poke_hold();
  ::testing::internal::GetCapturedStderr();
  wr(0x30004, 9);
  nv2a_device_pass();
  EXPECT_EQ(rd(0x30000), 0xCCCCCCu);
  EXPECT_EQ(rd(0x30004), 0u);  // a missing value holds 0
}

TEST_F(DeviceTest, ListedDspCommandWordsAreCompleted) {
  test_setenv("RECOMP_DSP_ACK", "0x31000,0,0x80001000,0x90000000");
  use_device(gpu_config_from_switches());
  test_setenv("RECOMP_DSP_ACK", nullptr);
  ::testing::internal::CaptureStderr();
  dsp_ack_arm();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  DSP ack: 4 command word(s) will be completed immediately\n");
  wr(0x31000, 5);
  wr(0x80001000, 6);
  nv2a_device_pass();  // 0 and 0x90000000 fail the word check and are skipped
  EXPECT_EQ(rd(0x31000), 0u);
  EXPECT_EQ(rd(0x80001000), 0u);
}

uint32_t s_tick = 0;

// The report runs when the put moved and the interval has passed; 50 ms reads as 100 ms.
TEST_F(DeviceTest, ReportsComeAtTheirIntervalOfAtLeast100Ms) {
  test_setenv("RECOMP_PB_REPORT_MS", "50");
  use_device(gpu_config_from_switches());
  test_setenv("RECOMP_PB_REPORT_MS", nullptr);
  gpu_clocks().tick_ms = [] { return s_tick; };
  auto reports_at = [this](uint32_t tick, uint32_t put) {
    s_tick = tick;
    set_reg(kNv2aRegDmaPut, put);
    ::testing::internal::CaptureStderr();
    nv2a_device_pass();
    const std::string log = ::testing::internal::GetCapturedStderr();
    return log.find("[PB] 0 pushbuffer calls followed") != std::string::npos;
  };
  EXPECT_TRUE(reports_at(1000, 0x1000));
  EXPECT_FALSE(reports_at(1060, 0x1000 + 4 * 0));  // put did not move: no walk, no report
  EXPECT_FALSE(reports_at(1080, 0x1004));
  EXPECT_TRUE(reports_at(1101, 0x1008));
  test_setenv("RECOMP_PB_REPORT_MS", nullptr);
}

TEST_F(DeviceTest, TheThreadFollowsPutAndStops) {
  ::testing::internal::CaptureStderr();
  nv2a_device_thread_start();
  // The thread may already print its own lines (a pass's diagnostics) before the capture ends.
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("  NV2A busy-bit ack: 6 register(s) acknowledged\n"), std::string::npos)
      << err;
  set_reg(kNv2aRegDmaPut, 0x4000);
  // The thread publishes the put it has consumed; wait for it without a time bound of its own.
  while (__atomic_load_n(nv2a_register_ptr(kNv2aRegDmaGet), __ATOMIC_ACQUIRE) != 0x4000)
    gpu_yield();
  EXPECT_TRUE(nv2a_device_thread_stop(1000));
}

// A host that refuses the device thread, as one out of memory or threads does.
void* refuse_thread(void (*)(void*), void*, GpuThreadFailure* failure) {
  failure->call = "CreateThread";
  failure->code = 0x80070008;  // not enough memory
  return nullptr;
}

// Without its thread nothing would answer the title's graphics library (it would wait for the GPU
// for good at its second frame): the program says which host call failed and ends with 1, through
// the process's one end (no exit handler runs on Windows; the host keeps std::exit), so that after
// a failure the program told before the code is that one's.
TEST_F(DeviceTest, ADeviceThreadThatCannotStartEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const uint32_t told : {0u, 3u}) {
    EXPECT_EXIT(
        {
          exit_handler_probe_register();
          failure_told(told);
          nv2a_set_thread_create_for_test(refuse_thread);
          nv2a_device_thread_start();
        },
        ::testing::ExitedWithCode(told != 0 ? 3 : 1),
        exit_handlers_as_the_end_runs(
            HostEnd::kHandlers, "[gpu] CreateThread (the NV2A device thread) failed: 0x80070008\n"))
        << "told " << told;
  }
}

TEST_F(DeviceTest, TheVideoOverlayDeviceNeverExists) {
  Nv2aPvideoSnapshot snapshot{};
  EXPECT_FALSE(nv2a_pvideo_read_overlay(&snapshot));
  nv2a_pvideo_buffer_done(1);
}

}  // namespace
