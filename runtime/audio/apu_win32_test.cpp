// Under Wine: trapped register accesses through the trap dispatcher into the model, the choice
// of the sound output (whatever the host has, even no device), and the AC'97 bus-master trap.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/audio/apu_host.h"
#include "runtime/audio/apu_register.h"
#include "runtime/audio/apu_test_fixture.h"
#include "runtime/core/mmio_decode_win32_probe.h"
#include "runtime/core/device_traps.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/watch.h"

void apu_backend_init(MCPXAPUState* s);

namespace {

LONG CALLBACK device_handler(EXCEPTION_POINTERS* ep) {
  return watch_exception_handler(ep) ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

class ApuWin32 : public ApuTest {
 protected:
  void SetUp() override {
    ApuTest::SetUp();
    saved_ = device_trap_hooks();
    apu_register(nullptr);
    device_trap_hooks().apu_state = s;
    handler_ = AddVectoredExceptionHandler(1, device_handler);
  }
  void TearDown() override {
    RemoveVectoredExceptionHandler(handler_);
    device_trap_hooks() = saved_;
    ApuTest::TearDown();
  }
  DeviceTrapHooks saved_;
  void* handler_ = nullptr;
};

TEST_F(ApuWin32, TrappedAccessesReachTheRegisters) {
  ASSERT_EQ(device_trap_hooks().apu_mmio_fault, &apu_mmio_fault);
  mmio_probe::st32_at(kApuMmioBase + kApuIntEnable, 0x9);
  EXPECT_EQ(apu_reg(s, kApuIntEnable), 0x9u);
  mmio_probe::set_bits32(kApuMmioBase + kApuIntPeriod, 0x40);
  EXPECT_EQ(apu_reg(s, kApuIntPeriod), 0x40u);
  EXPECT_EQ(mmio_probe::ld32_at(kApuMmioBase + kApuIntPeriod), 0x40u);
  EXPECT_EQ(mmio_probe::ld32_at(kApuMmioBase + 0x20010), 128u);
  // A front-end method through the window.
  mmio_probe::st32_at(kApuMmioBase + kApuMethodBase + 0x2F8, 7);
  EXPECT_EQ(apu_reg(s, kApuCurrentVoice), 7u);
  EXPECT_EQ(apu_reg(s, kApuLastMethod), 0x2F8u);
  // The start condition through the window.
  mmio_probe::st32_at(kApuMmioBase + kApuSectl, 0x10);
  EXPECT_EQ(s->start_pending.load(), 0);
  mmio_probe::st16_at(kApuMmioBase + 0x1102, 0xBEEF);
  EXPECT_EQ(mmio_probe::ld16_at(kApuMmioBase + 0x1102), 0xBEEFu);
  EXPECT_EQ(mmio_probe::ld8_at(kApuMmioBase + 0x1102), 0xEFu);
}

// Whatever the host offers (XAudio2, waveOut, or no device at all), an output is chosen, said,
// and a block handed over does not fail; with XAudio2 the host-output report hears of it.
TEST_F(ApuWin32, OutputChoiceWorksWithOrWithoutADevice) {
  test_setenv("RECOMP_AUDIO_HOST", "1");
  restart();
  device_trap_hooks().apu_state = s;
  testing::internal::CaptureStderr();
  apu_backend_init(s);
  const std::string err = testing::internal::GetCapturedStderr();
  const bool xaudio2 = err.find("[APU] Using XAudio2 audio backend") != std::string::npos;
  const bool fallback = err.find("[APU] XAudio2 unavailable, falling back to waveOut") != std::string::npos;
  EXPECT_NE(xaudio2, fallback) << err;
  if (xaudio2) {
    ASSERT_NE(s->out.queue_active, nullptr);
    EXPECT_TRUE(s->out.queue_active());
    EXPECT_EQ(s->high_threshold, 2048 * 4);
    EXPECT_EQ(s->low_threshold, 1024 * 4);
    EXPECT_EQ(s->out.buffer_samples, 512);
    EXPECT_NE(s->out.samples_played, nullptr);
    EXPECT_NE(s->out.queue_depth, nullptr);
  } else {
    EXPECT_EQ(s->out.queue_active, nullptr);
    const bool wave = err.find("[APU] waveOut audio output initialized (48kHz stereo 16-bit, 4 buffers)") !=
                      std::string::npos;
    const bool none = err.find("[APU] waveOutOpen failed (error ") != std::string::npos;
    EXPECT_NE(wave, none) << err;
    EXPECT_EQ(s->out.stream_write != nullptr, wave);
  }
  apu_lock(s->sync);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 64; ++i) {
    s->frame_counter = 7;
    apu_output_frames(s);
  }
  const std::string out = testing::internal::GetCapturedStderr();
  apu_unlock(s->sync);
  EXPECT_EQ(out.find("[APU] first submit t=") != std::string::npos, xaudio2) << out;
  s->out = ApuOutputOps{};
  test_setenv("RECOMP_AUDIO_HOST", nullptr);
}

TEST(Ac97Win32, ChannelResetCompletesOnTheWrite) {
  auto* page = static_cast<uint8_t*>(VirtualAlloc(nullptr, 0x1000, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(page, nullptr);
  page[0x130] = 0x00;
  testing::internal::CaptureStderr();
  ac97_arm_bus_master_trap_at(page);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  AC97: bus-master writes trapped at 0xFEC00000 (channel reset completes on write)\n");
  volatile uint8_t* control1 = page + 0x11B;
  *control1 = 0x02;  // reset channel 1
  EXPECT_EQ(*control1, 0x00);
  *control1 = 0x05;  // other bits stay
  EXPECT_EQ(*control1, 0x05);
  volatile uint32_t* status = reinterpret_cast<volatile uint32_t*>(page + 0x130);
  *status = 0x102;  // trapped too; only the control bytes' reset bits change
  EXPECT_EQ(*status, 0x102u);
  // Still read-only after each write: the next one is trapped again.
  MEMORY_BASIC_INFORMATION info;
  ASSERT_NE(VirtualQuery(page, &info, sizeof info), 0u);
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_READONLY));
  ac97_disarm_for_test();
  VirtualFree(page, 0, MEM_RELEASE);
}

}  // namespace
