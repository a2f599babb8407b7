// The title run as the game program runs it: a title image made from what is known of the real
// one (title_image_writer.h), loaded by the program's own start-up steps, then the title's entry
// point, its global initialisers, its main routine and the application's frame loop over the
// platform stand-ins and the runtime's devices, for a number of frames. The game's files are not
// there (an empty game folder): the title follows its own path for a file it cannot read.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "program/boot.h"
#include "program/startup.h"
#include "program/testing/title_image_choices.h"
#include "program/testing/title_image_writer.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/audio/apu_register.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/settings.h"
#include "runtime/core/startup_hooks.h"
#include "runtime/core/title_idle.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/kernel/kernel_call.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/platform.h"

namespace title_run_test {

std::string s_log;

void run_title() {
  test_setenv("RECOMP_WIN_PLACEHOLDER", "1");  // the guest window where the host allows it
  const std::string kernel_log = ::testing::TempDir() + "title_run_kernel.log";
  test_setenv("XBOX_KERNEL_LOG", kernel_log.c_str());
  const TitleImageResult image = title_image_write(
      title_image_chosen_words(), title_image_chosen_slots(), title_image_inherits());
  gpu_register(startup_hooks());
#ifdef _WIN32
  apu_register(&startup_hooks().apu_init);  // the APU's register traps are the Windows build's
#endif
  env_defaults_apply(SettingsKeys{}, nullptr);
#ifndef _WIN32
  // The audio processor's registers are trapped accesses, which only the Windows build serves:
  // here the console has no audio codec ready, as one without the APU.
  test_setenv("RECOMP_AC97_READY", nullptr);
#endif
  boot_install_title();
  TitleMainIdle::wait = [] {};
  ASSERT_TRUE(boot_memory_layout(image.xbe.data(), image.xbe.size()));
  startup_apu(mem_base_view());
  const std::string game_dir = ::testing::TempDir() + "title_run_game";
  boot_kernel(game_dir.c_str());
  boot_thunk_bridge();
  boot_main_thread();
  Crt_Start();
}

TEST(TitleRun, RunsItsFrames) {
  run_title();
}

}  // namespace title_run_test
