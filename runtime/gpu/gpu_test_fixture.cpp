/*
 * Gives each GPU test a fresh current device, a guest memory layout and direct access to guest
 * words, registers and recorded methods. SetUp creates the device before the layout; TearDown ends
 * the device thread first, then shuts the layout down, then destroys the device. The guest context
 * values and guest_base are saved before the layout changes them and put back last. The saved
 * values and the recorded methods are file-level state, so one test at a time can use the fixture.
 */
#include "runtime/gpu/gpu_test_fixture.h"

#include <cstring>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/xbe_test_writer.h"
#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/gpu_device.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/gpu/nv2a_exec.h"
#include "runtime/gpu/pb_walker.h"
#include "runtime/gpu/software/pipeline.h"
#include "runtime/kernel/console.h"

namespace {
// Kept at file level so that the lambda in record_methods reaches it without a capture; SetUp
// empties it for each test.
std::vector<ExecutedMethod> s_executed;
uint32_t s_saved_fs = 0, s_saved_esp = 0;
uint8_t* s_saved_base = nullptr;

// The layout's own switches (the device's come from its GpuConfig), cleared; RECOMP_PB_EXEC is set
// for the layout as the game program sets it.
constexpr const char* kLayoutSwitches[] = {"RECOMP_PB_SCAN", "RECOMP_NV2A_TRACE"};

// The wiring the program makes at start-up, which tests make for themselves.
void forget_wiring() {
  gpu_set_draw_pipeline(nullptr);
  gpu_set_vertex_fetch(nullptr);
  gpu_set_mirror_pass_counter(nullptr);
  console_hooks() = ConsoleHooks{};
}
}  // namespace

GpuConfig GpuTest::default_config() {
  GpuConfig c;
  c.pb_exec = true;
  return c;
}

void GpuTest::use_device(const GpuConfig& config) {
  // The old device goes before the new one is made, and gpu_destroy accepts null, so this also
  // serves when there is no device yet.
  gpu_destroy(gpu_current());
  gpu_set_current(gpu_create(config));
}

void GpuTest::SetUp() {
  for (const char* name : kLayoutSwitches) test_setenv(name, nullptr);
  test_setenv("RECOMP_WIN_PLACEHOLDER", "1");
  test_setenv("RECOMP_PB_EXEC", "1");
  forget_wiring();
  // With a device already current, program_device_ensure keeps it and does not build one from the
  // environment.
  use_device(default_config());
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
  // The thread reads and writes the register window and guest memory, so it has to end before the
  // layout is shut down.
  nv2a_device_thread_stop(1000);
  if (mem_base_view()) xbox_MemoryLayoutShutdown();
  ::testing::internal::GetCapturedStderr();
  layout_hooks() = LayoutHooks{};
  gpu_destroy(gpu_current());
  forget_wiring();
  test_setenv("RECOMP_PB_EXEC", nullptr);
  test_setenv("RECOMP_WIN_PLACEHOLDER", nullptr);
  guest_ctx().g_fs_base = s_saved_fs;
  guest_ctx().g_esp = s_saved_esp;
  guest_base = s_saved_base;
}

uint32_t GpuTest::rd(uint32_t a) { return gpu_read32(a); }
void GpuTest::wr(uint32_t a, uint32_t v) { gpu_write32(a, v); }
void GpuTest::pb(uint32_t p, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    // Setting the top bit turns a physical offset into its contiguous-window address: p = 0x1000
    // writes at 0x80001000, then at 0x80001004.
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
