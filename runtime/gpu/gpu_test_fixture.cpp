#include "runtime/gpu/gpu_test_fixture.h"

#include <cstring>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/xbe_test_writer.h"
#include "runtime/gpu/flip_pacing.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/gpu/nv2a_diag.h"
#include "runtime/gpu/nv2a_exec.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/pb_walker.h"
#include "runtime/gpu/software/pipeline.h"
#include "runtime/gpu/vsh.h"
#include "runtime/kernel/console.h"

namespace {
std::vector<ExecutedMethod> s_executed;
uint32_t s_saved_fs = 0, s_saved_esp = 0;
uint8_t* s_saved_base = nullptr;

constexpr const char* kSwitches[] = {"RECOMP_PB_EXEC",
                                     "RECOMP_PB_SCAN",
                                     "RECOMP_NV2A_TRACE",
                                     "RECOMP_PB_WALK",
                                     "RECOMP_POKE",
                                     "RECOMP_DSP_ACK",
                                     "RECOMP_FLIP_PACING",
                                     "RECOMP_PB_REPORT_MS",
                                     "RECOMP_PB_EXEC_VERBOSE",
                                     "RECOMP_FRAME_TRACE",
                                     "RECOMP_FB_DUMP",
                                     "RECOMP_FB_DUMP_FLIPS",
                                     "RECOMP_PEEK",
                                     "RECOMP_PEEK_CHAIN",
                                     "RECOMP_VSH_DUMP",
                                     "RECOMP_FRAME_TRACE_METHODS",
                                     "RECOMP_PB_UNHANDLED_ALL"};

void forget_modules() {
  nv2a_state_reset_for_test();
  nv2a_device_reset_for_test();
  pb_walker_reset_for_test();
  nv2a_exec_reset_for_test();
  flip_pacing_reset_for_test();
  vsh_reset_for_test();
  nv2a_diag_reset_for_test();
  sw_pipeline_reset_for_test();
  console_hooks() = ConsoleHooks{};
}
}  // namespace

void GpuTest::SetUp() {
  for (const char* name : kSwitches) test_setenv(name, nullptr);
  test_setenv("RECOMP_WIN_PLACEHOLDER", "1");
  test_setenv("RECOMP_PB_EXEC", "1");
  forget_modules();
  s_executed.clear();
  s_saved_fs = guest_ctx().g_fs_base;
  s_saved_esp = guest_ctx().g_esp;
  s_saved_base = guest_base;
  layout_hooks() = LayoutHooks{};
  const std::vector<uint8_t> image = test_xbe_write(test_xbe_small());
  ::testing::internal::CaptureStderr();
  const bool ok = xbox_MemoryLayoutInit(image.data(), image.size());
  log_ = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ok) << log_;
  ASSERT_NE(layout_info().nv2a_aperture, nullptr);
  ASSERT_NE(layout_info().contig_window, nullptr);
}

void GpuTest::TearDown() {
  ::testing::internal::CaptureStderr();
  nv2a_device_thread_stop(1000);
  if (mem_base_view()) xbox_MemoryLayoutShutdown();
  ::testing::internal::GetCapturedStderr();
  layout_hooks() = LayoutHooks{};
  forget_modules();
  for (const char* name : kSwitches) test_setenv(name, nullptr);
  test_setenv("RECOMP_WIN_PLACEHOLDER", nullptr);
  guest_ctx().g_fs_base = s_saved_fs;
  guest_ctx().g_esp = s_saved_esp;
  guest_base = s_saved_base;
}

uint32_t GpuTest::rd(uint32_t a) { return gpu_read32(a); }
void GpuTest::wr(uint32_t a, uint32_t v) { gpu_write32(a, v); }
void GpuTest::pb(uint32_t p, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    gpu_write32(0x80000000u | p, w);
    p += 4;
  }
}
// Atomic, as the device thread's own accesses to the register window are.
uint32_t GpuTest::reg(uint32_t offset) {
  return __atomic_load_n(nv2a_register_ptr(offset), __ATOMIC_ACQUIRE);
}
void GpuTest::set_reg(uint32_t offset, uint32_t v) {
  __atomic_store_n(nv2a_register_ptr(offset), v, __ATOMIC_RELEASE);
}

void GpuTest::record_methods() {
  pb_set_execute_for_test([](uint32_t s, uint32_t m, uint32_t v) {
    s_executed.push_back({s, m, v});
  });
}
std::vector<ExecutedMethod>& GpuTest::executed() { return s_executed; }
