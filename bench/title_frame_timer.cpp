// One title frame on the title run's image (program/testing/title_run.h), on the host without the
// sanitizers: the time inside the application's RunFrame calls that ran a frame (those during
// which GameApplication_FrameUpdate ran once), over many frames, against the console's frame of
// 16.7 ms. The loop's other passes, RunFrame calls that let no frame through, are counted apart.
// A plain timer: the run happens once per process. With `scene` the run draws the test's scene
// every frame (program/testing/title_scene.h: a model through its mesh and a ring arc through the
// view's overlay), and the frame's time includes the scene's own step.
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
#include <vector>

#include "program/testing/title_run.h"
#include "program/testing/title_scene.h"
#include "title/symbols/game_global_setup.h"

namespace {

constexpr uint64_t kWarmUpFrames = 10;
constexpr double kConsoleFrameMs = 1000.0 / 60.0;

TitleRunWatch* s_frame_update = nullptr;
uint64_t s_frames_seen = 0;
std::vector<uint64_t> s_frame_ns;  // RunFrame calls that ran one frame, after the warm-up
uint64_t s_idle_calls = 0;         // RunFrame calls that ran none
uint64_t s_idle_ns = 0;

void after_run_frame(TitleRunWatch&, uint64_t ns) {
  const uint64_t frames = s_frame_update->calls.load();
  if (frames == s_frames_seen + 1) {
    if (frames > kWarmUpFrames && s_frame_ns.size() < s_frame_ns.capacity()) s_frame_ns.push_back(ns);
  } else if (frames == s_frames_seen) {
    ++s_idle_calls;
    s_idle_ns += ns;
  }
  s_frames_seen = frames;
}

double ms(uint64_t ns) { return static_cast<double>(ns) / 1e6; }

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
  if (!title_run_boot(image, game_dir, (temp / "title_frame_timer_kernel.log").string())) {
    std::fprintf(stderr, "the memory layout could not be built\n");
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
  s_frame_ns.reserve(frames);
  run_frame->after_call = after_run_frame;
  title_run_enter([&] { return s_frame_update->calls.load() >= frames + kWarmUpFrames; });

  std::vector<uint64_t> sorted = s_frame_ns;
  if (sorted.empty()) {
    std::fprintf(stderr, "no frame was timed\n");
    return 1;
  }
  std::sort(sorted.begin(), sorted.end());
  uint64_t total = 0;
  for (uint64_t ns : sorted) total += ns;
  const double mean = ms(total) / static_cast<double>(sorted.size());
  std::printf("title frame (RunFrame calls that ran a frame)%s: %zu frames after %llu of warm-up\n",
              scene ? ", drawing the scene" : "", sorted.size(),
              static_cast<unsigned long long>(kWarmUpFrames));
  if (scene && title_scene_state().frames < sorted.size()) {
    std::fprintf(stderr, "the scene was drawn in %u frames only\n", title_scene_state().frames);
    return 1;
  }
  std::printf("  mean %.3f ms, median %.3f ms, min %.3f ms, 95th percentile %.3f ms, max %.3f ms\n",
              mean, ms(sorted[sorted.size() / 2]), ms(sorted.front()),
              ms(sorted[sorted.size() * 95 / 100]), ms(sorted.back()));
  std::printf("  %.1f%% of the console's %.1f ms frame\n", mean * 100.0 / kConsoleFrameMs,
              kConsoleFrameMs);
  std::printf("other passes of the loop (RunFrame calls that ran no frame): %llu, %.3f ms in all\n",
              static_cast<unsigned long long>(s_idle_calls), ms(s_idle_ns));
  std::fflush(stdout);
  return 0;
}
