// One title frame on the title run's image (program/testing/title_run.h), on the host without the
// sanitizers: the time inside the application's RunFrame calls that ran a frame (those during
// which GameApplication_FrameUpdate ran once), over many frames, against the console's frame of
// 16.7 ms. The loop's other passes, RunFrame calls that let no frame through, are counted apart.
// A plain timer: the run happens once per process. With `scene` the run draws the test's scene
// every frame (program/testing/title_scene.h: a model through its mesh and a ring arc through the
// view's overlay), and the frame's time includes the scene's own step. The frames' sleeps on the
// title's main thread (the graphics library's swap waiting for the GPU to read the previous frame)
// are timed apart, and the frame's time without them is the title's own work.
//
//   title_frame_timer [frames] [scene]   (default 600 frames; the first 10 are not counted)
//
// The run's own lines go to standard error; the figures to standard output.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "program/testing/title_run.h"
#include "program/testing/title_scene.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint64_t kWarmUpFrames = 10;
constexpr double kConsoleFrameMs = 1000.0 / 60.0;

double ms(uint64_t ns) { return static_cast<double>(ns) / 1e6; }

TitleRunWatch* s_frame_update = nullptr;
uint64_t s_frames_seen = 0;
std::vector<uint64_t> s_frame_ns;  // RunFrame calls that ran one frame, after the warm-up
std::vector<uint64_t> s_work_ns;   // the same without their sleeps
uint64_t s_idle_calls = 0;         // RunFrame calls that ran none
uint64_t s_idle_ns = 0;
std::thread::id s_main_thread;
uint64_t s_sleep_ns = 0;  // the main thread's sleeps since its last RunFrame call ended

void after_sleep(TitleRunWatch&, uint64_t ns) {
  if (std::this_thread::get_id() == s_main_thread) s_sleep_ns += ns;
}

void after_run_frame(TitleRunWatch&, uint64_t ns) {
  const uint64_t frames = s_frame_update->calls.load();
  if (frames == s_frames_seen + 1) {
    if (frames > kWarmUpFrames && s_frame_ns.size() < s_frame_ns.capacity()) {
      s_frame_ns.push_back(ns);
      s_work_ns.push_back(ns - std::min(ns, s_sleep_ns));
    }
  } else if (frames == s_frames_seen) {
    ++s_idle_calls;
    s_idle_ns += ns;
  }
  s_frames_seen = frames;
  s_sleep_ns = 0;
}

// Mean, median, min, 95th percentile and max of a set of times.
void print_times(const char* what, std::vector<uint64_t> sorted) {
  std::sort(sorted.begin(), sorted.end());
  uint64_t total = 0;
  for (uint64_t ns : sorted) total += ns;
  const double mean = ms(total) / static_cast<double>(sorted.size());
  std::printf("  %s: mean %.3f ms, median %.3f ms, min %.3f ms, 95th percentile %.3f ms, max %.3f ms"
              " (%.1f%% of the console's %.1f ms frame)\n",
              what, mean, ms(sorted[sorted.size() / 2]), ms(sorted.front()),
              ms(sorted[sorted.size() * 95 / 100]), ms(sorted.back()), mean * 100.0 / kConsoleFrameMs,
              kConsoleFrameMs);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 600;
  const bool scene = argc > 2 && std::string(argv[2]) == "scene";
  if (frames == 0 || (argc > 2 && !scene)) {
    std::fprintf(stderr, "usage: title_frame_timer [frames] [scene]\n");
    return 2;
  }
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  const std::string game_dir = (temp / "title_frame_timer_game").string();  // no game files
  TitleRunImage image;
  if (!title_run_boot(image, game_dir, (temp / "title_frame_timer_appdata").string(),
                      (temp / "title_frame_timer_kernel.log").string())) {
    std::fprintf(stderr, "the title could not be booted\n");
    return 1;
  }
  s_frame_update =
      title_run_watch("GameApplication_FrameUpdate", guest_addr::GameApplication_FrameUpdate);
  TitleRunWatch* run_frame = title_run_watch("EngineApplication_RunFrame",
                                             image.bound_address("EngineApplication_RunFrame"));
  if (s_frame_update == nullptr || run_frame == nullptr || (scene && !title_scene_install())) {
    std::fprintf(stderr, "the frame functions are not in the table\n");
    return 1;
  }
  TitleRunWatch* sleep = title_run_watch("Xapi_Sleep", guest_addr::Xapi_Sleep);
  if (sleep == nullptr) {
    std::fprintf(stderr, "the sleep is not in the table\n");
    return 1;
  }
  s_frame_ns.reserve(frames);
  s_work_ns.reserve(frames);
  run_frame->after_call = after_run_frame;
  sleep->after_call = after_sleep;
  s_main_thread = std::this_thread::get_id();
  title_run_enter([&] { return s_frame_update->calls.load() >= frames + kWarmUpFrames; });

  if (s_frame_ns.empty()) {
    std::fprintf(stderr, "no frame was timed\n");
    return 1;
  }
  std::printf("title frame (RunFrame calls that ran a frame)%s: %zu frames after %llu of warm-up\n",
              scene ? ", drawing the scene" : "", s_frame_ns.size(),
              static_cast<unsigned long long>(kWarmUpFrames));
  if (scene && title_scene_state().frames < s_frame_ns.size()) {
    std::fprintf(stderr, "the scene was drawn in %u frames only\n", title_scene_state().frames);
    return 1;
  }
  print_times("whole", s_frame_ns);
  print_times("without its sleeps (the title's own work)", s_work_ns);
  std::printf("other passes of the loop (RunFrame calls that ran no frame): %llu, %.3f ms in all\n",
              static_cast<unsigned long long>(s_idle_calls), ms(s_idle_ns));
  std::fflush(stdout);
  return 0;
}
