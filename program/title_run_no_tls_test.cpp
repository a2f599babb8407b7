// The title run (testing/title_run.h) over a title image without a thread-local storage
// directory: an image need not carry one, and the runtime's own threads (the timer thread with
// the vertical blank, the USB controllers' thread) run without the title's TLS data, so the title
// starts its frames, paced by the vertical blank, as over the image with one.
//
// The run happens once, for the cases below. It stops once kFrames frames have begun, or once the
// timer thread has ended (a state the run would never leave: no vertical blank, no frame), or at
// its limit, with a line that names what it waited for.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "program/testing/title_run.h"
#include "program/testing/title_run_main.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_memory.h"
#include "runtime/kernel/threads/timers.h"
#include "title/platform/gfx_device.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/platform.h"

namespace title_run_no_tls_test {

constexpr uint64_t kFrames = 30;
// The longest the run may take (far beyond what it needs, and with the title's end well inside
// the test's limit: a run that hangs fails instead).
constexpr auto kRunLimit = std::chrono::seconds(90);

struct Run {
  bool booted = false;
  bool timed_out = false;
  std::string missed;  // what the run waited for that never came
  bool timer_thread_ended = false;
  uint32_t tls_size = 0xFFFFFFFF;
  uint64_t frames = 0;
  uint32_t vblanks = 0;
  std::string log;
};
Run s_run;

void run_title() {
  const std::string log_path = title_run_temp_path("no_tls_stderr.txt");
  std::fflush(stderr);
#ifdef _WIN32
  const int original = _dup(2);  // stays open: the system's standard error for the rest of the run
#else
  const int original = -1;
#endif
  FILE* redirected = std::freopen(log_path.c_str(), kTitleRunLogMode, stderr);
  if (redirected != nullptr) title_run_system_stderr_back(original);
  TitleRunImage image;
  image.tls_directory = false;
  s_run.booted = title_run_boot(image, title_run_temp_path("no_tls_game"),
                                title_run_temp_path("no_tls_appdata"),
                                title_run_temp_path("no_tls_kernel.log"));
  if (s_run.booted) {
    s_run.tls_size = guest_alloc_layout().tls_size;
    TitleRunWatch* frames =
        title_run_watch("GameApplication_FrameUpdate", guest_addr::GameApplication_FrameUpdate);
    s_run.timed_out = !title_run_enter(
        "title_run_no_tls_test", kRunLimit,
        [&](std::string& awaited) {
          s_run.frames = frames != nullptr ? frames->calls.load() : 0;
          s_run.timer_thread_ended = timer_thread_ended();
          awaited = std::to_string(kFrames) + " frames begun (" + std::to_string(s_run.frames) +
                    ")";
          return s_run.frames >= kFrames || s_run.timer_thread_ended;
        },
        &s_run.missed);
    s_run.vblanks =
        ld32(unplaced_datum(guest_unplaced_data::Gfx_VerticalBlank) + GfxVerticalBlank::kCount);
  }
  std::fflush(stderr);
  if (redirected != nullptr) {
    FILE* in = std::fopen(log_path.c_str(), "rb");
    if (in != nullptr) {
      char buffer[4096];
      size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) s_run.log.append(buffer, n);
      std::fclose(in);
    }
  }
}

class TitleRunNoTls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run_title(); }
};

TEST_F(TitleRunNoTls, TheImageHasNoTls) {
  ASSERT_TRUE(s_run.booted) << s_run.log;
  EXPECT_EQ(s_run.tls_size, 0u);
}

// The runtime's threads got their blocks: neither the timer thread nor the USB controllers' thread
// says it has none, and the timer thread runs on. (The title's own worker threads share the main
// thread's block without a TLS directory, and say so.)
TEST_F(TitleRunNoTls, TheRuntimesThreadsRunWithoutTheTitlesTls) {
  EXPECT_FALSE(s_run.timer_thread_ended) << s_run.log;
  EXPECT_EQ(s_run.log.find("timer thread has no TIB"), std::string::npos) << s_run.log;
  EXPECT_EQ(s_run.log.find("no TIB for the controller thread"), std::string::npos) << s_run.log;
}

TEST_F(TitleRunNoTls, TheTitleRunsFramesPacedByTheVerticalBlank) {
  EXPECT_FALSE(s_run.timed_out) << s_run.missed;
  EXPECT_GE(s_run.frames, kFrames) << s_run.log;
  EXPECT_GE(s_run.vblanks, s_run.frames);
}

}  // namespace title_run_no_tls_test

int main(int argc, char** argv) { return title_run_tests_main(argc, argv); }
