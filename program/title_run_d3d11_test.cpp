// The title run's scene (testing/title_scene.h: a model, a ring arc, a clipped list) drawn through
// the Direct3D 11 back end, as the game program draws it (Wine's device, on a virtual display),
// and by the software renderer, from the same image and the same steps: a frame of each agrees
// pixel for pixel away from the edges of what it shows. The run happens once per process, so the
// software renderer's run is a child run of this program, which hands its framebuffer dump back.
// The back end draws at render scale 1, and its frame is the render target its frame trace dumps.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "program/startup.h"
#include "program/testing/frame_dump.h"
#include "program/testing/title_run.h"
#include "program/testing/title_run_main.h"
#include "program/testing/title_scene.h"
#include "runtime/core/testing/test_process_win32.h"
#include "runtime/gpu/d3d11/d3d11_backend.h"
#include "runtime/gpu/d3d11/d3d11_logic.h"
#include "title/symbols/game_global_setup.h"

namespace title_run_d3d11_test {

// Where the child run writes its framebuffer dump (set: this process is the child).
constexpr char kSoftwareDump[] = "TITLE_RUN_SOFTWARE_DUMP";
// Frames the scene is drawn before a dump is asked for, and the longest each run may wait for
// what it was run for (either takes a few seconds on a loaded 2-core machine). The parent waits
// for the child's end for the child's whole limit and a margin; the child's run, its end, the
// back end's run and its end together stay well inside the test's limit, so that a run that never
// gets there ends with a line that names the state it waited for.
constexpr uint32_t kSceneFramesBeforeDump = 3;
constexpr auto kRunLimit = std::chrono::seconds(100);
constexpr auto kChildLimit = kRunLimit + kTitleRunEndLimit + std::chrono::seconds(30);

bool file_there(const std::string& path) { return std::ifstream(path).good(); }

std::string scene_frames_awaited() {
  return "the scene drawn " + std::to_string(kSceneFramesBeforeDump) + " frames (" +
         std::to_string(title_scene_state().frames) + " so far)";
}

// Boots the title (through the back end `gpu_install` installs, or none), draws the scene and
// runs until `dumped` answers once the scene has been drawn a few frames (it asks for its dump
// then, and names in `awaited` what it waits for), or until the run's limit. False when it did
// not get there; `missed` then names what never came.
bool run_scene(const char* name, void (*gpu_install)(),
               const std::function<bool(std::string& awaited)>& dumped, std::string& missed) {
  TitleRunImage image;
  missed = "the title run did not boot";
  if (!title_run_boot(image, title_run_temp_path(std::string(name) + "_game"),
                      title_run_temp_path(std::string(name) + "_appdata"),
                      title_run_temp_path(std::string(name) + "_kernel.log"), gpu_install))
    return false;
  missed = "the scene could not be installed";
  if (!title_scene_install()) return false;
  missed.clear();
  return title_run_enter(name, kRunLimit,
                         [&](std::string& awaited) {
                           if (title_scene_state().frames >= kSceneFramesBeforeDump)
                             return dumped(awaited);
                           awaited = scene_frames_awaited();
                           return false;
                         },
                         &missed);
}

// The child: the software renderer's run, its framebuffer dumped at every flip while the trigger
// exists (made once the scene has been drawn, removed once two dumps are out: the device closes
// each before the next); the first is copied where the parent reads it.
TEST(TitleRunD3d11, DISABLED_SoftwareChild) {
  char out[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableA(kSoftwareDump, out, MAX_PATH), 0u);
  const std::string prefix = title_run_temp_path("software_frame_");
  const std::string trigger = title_run_temp_path("software_dump_now");
  startup_setenv("RECOMP_FB_DUMP", prefix.c_str());
  startup_setenv("RECOMP_FB_DUMP_FLIPS", trigger.c_str());
  std::string missed;
  ASSERT_TRUE(run_scene(
      "software", nullptr,
      [&](std::string& awaited) {
        if (!file_there(trigger)) std::ofstream(trigger).put('1');
        if (!file_there(prefix + "00001.bmp")) {
          awaited = "the second framebuffer dump at the flips (" + prefix + "00001.bmp)";
          return false;
        }
        std::remove(trigger.c_str());
        return true;
      },
      missed))
      << missed;
  std::error_code ec;
  std::filesystem::copy_file(prefix + "00000.bmp", out,
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
}

struct Run {
  bool child_ok = false;
  bool ran = false;
  std::string child_missed, missed;  // what a run waited for that never came
  FrameDump software, d3d11, presented;
  uint32_t pixel_shader_failures = 0, skipped_draws = 0, vertex_program_failures = 0;
  std::string frame_trace;
};
Run s_run;

// Runs the child and reads its dump.
FrameDump software_frame() {
  const std::string path = title_run_temp_path("software_frame.bmp");
  std::remove(path.c_str());
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string command = std::string("\"") + self +
                        "\" --gtest_also_run_disabled_tests "
                        "--gtest_filter=TitleRunD3d11.DISABLED_SoftwareChild";
  SetEnvironmentVariableA(kSoftwareDump, path.c_str());
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL started = test_start_process([&] {
    return CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &si, &pi);
  });
  SetEnvironmentVariableA(kSoftwareDump, nullptr);
  if (!started) {
    s_run.child_missed = "the child run could not be started: error " +
                         std::to_string(GetLastError());
    return FrameDump{};
  }
  // The child's own limits end its run (and the child with it, should its title not end).
  const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kChildLimit);
  if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    s_run.child_missed = "the end of the software renderer's child run did not come within " +
                         std::to_string(limit.count() / 1000) + " s; it is ended";
    std::printf("title run: %s\n", s_run.child_missed.c_str());
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 10000);
  }
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  s_run.child_ok = code == 0;
  if (!s_run.child_ok && s_run.child_missed.empty())
    s_run.child_missed = "the child run ended with " + std::to_string(code) +
                         " (its lines are above)";
  return frame_dump_read(path);
}

// The back end's run: at render scale 1, its frame trace asked for by the trigger file beside the
// dump folder once the scene has been drawn; the frame is the presented target of that frame, its
// address on the trace's "present" line, dumped whole. Then the game window's picture of the next
// present, written whole by the back end.
void d3d11_run() {
  const std::string folder = title_run_temp_path("gpu_dumps");
  std::error_code ignored;  // nothing of an earlier run's (a folder that stays is reused)
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  const std::string trigger = title_run_temp_path("dump.now");
  std::remove(trigger.c_str());
  startup_setenv("RECOMP_GPU_DUMP_DIR", folder.c_str());
  startup_setenv("RECOMP_GPU_SCALE", "1");
  const std::string trace = folder + "/frame.txt";
  const std::string shot = title_run_temp_path("presented.bmp");
  std::remove(shot.c_str());
  bool asked = false, shot_asked = false;
  s_run.ran = run_scene(
      "d3d11", gpu_backend_install,
      [&](std::string& awaited) {
        if (!asked) {
          std::ofstream(trigger).put('1');
          asked = true;
        }
        if (s_run.d3d11.empty()) {
          if (file_there(trigger)) {
            awaited = "the back end to take the trigger " + trigger;
            return false;
          }
          std::ifstream in(trace, std::ios::binary);
          const std::string text((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
          std::smatch present;
          if (!std::regex_search(text, present, std::regex("present ([0-9A-F]{8})"))) {
            awaited = "the frame trace's present line (" + trace + ", " +
                      std::to_string(text.size()) + " bytes)";
            return false;
          }
          const std::string name = folder + "/" + present[1].str() + ".tga";
          s_run.d3d11 = frame_dump_read_tga(name);  // empty until it is whole
          if (s_run.d3d11.empty()) {
            awaited = "the presented target's dump whole (" + name + ")";
            return false;
          }
          s_run.frame_trace = text;
        }
        if (!shot_asked) {
          gpu_backend_screenshot_at_next_present(shot.c_str());
          shot_asked = true;
        }
        s_run.presented = frame_dump_read(shot);  // empty until it is whole
        if (s_run.presented.empty()) {
          awaited = "the game window's picture whole (" + shot + ")";
          return false;
        }
        return true;
      },
      s_run.missed);
  s_run.pixel_shader_failures = gpu_backend_pixel_shader_failures();
  s_run.skipped_draws = gpu_backend_skipped_draws();
  s_run.vertex_program_failures = gpu_backend_vertex_program_failures();
}

class TitleRunD3d11Frame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_run.software = software_frame();
    d3d11_run();
  }
};

TEST_F(TitleRunD3d11Frame, BothRunsDrewTheScene) {
  EXPECT_TRUE(s_run.child_ok) << s_run.child_missed;
  ASSERT_FALSE(s_run.software.empty()) << s_run.child_missed;
  ASSERT_TRUE(s_run.ran) << s_run.missed;
  ASSERT_FALSE(s_run.d3d11.empty());
  EXPECT_EQ(s_run.d3d11.width, s_run.software.width);
  EXPECT_EQ(s_run.d3d11.height, s_run.software.height);
  EXPECT_EQ(s_run.pixel_shader_failures, 0u);
  EXPECT_EQ(s_run.skipped_draws, 0u) << "a draw was skipped\n" << s_run.frame_trace;
  // The scene's vertex programs run on the device, whatever the compiler lacks.
  EXPECT_EQ(s_run.vertex_program_failures, 0u);
}

// The largest difference of two colours' red, green and blue: within 2 they agree.
int channels_apart(uint32_t c, uint32_t d) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((c >> shift) & 0xFF) -
                                     static_cast<int>((d >> shift) & 0xFF)));
  return worst;
}

// The pixels of a frame of the back end's that the software renderer's frame shows otherwise:
// every pixel whose 3 × 3 neighbourhood is of one colour in the software renderer's frame (away
// from the edges of what it shows, where the two cover pixel centres by rules of their own) is
// compared, and differs when a channel is more than 2 apart.
// The back end's frame may be a picture of the game window, where the frame lies at `place`
// (the window's pixels): each pixel is compared with the window's pixel at its centre, and the
// neighbourhood of one colour is 5 × 5 (a window pixel filters the frame's 2 × 2 nearest, each of
// which has its own 3 × 3 neighbourhood of that colour).
struct Agreement {
  uint32_t compared = 0, differing = 0;
  std::string first;
};
Agreement agreement(const FrameDump& a, const FrameDump& b, const Viewport& place,
                    uint32_t reach) {
  Agreement r;
  for (uint32_t y = reach; y + reach < a.height; ++y)
    for (uint32_t x = reach; x + reach < a.width; ++x) {
      const uint32_t c = a.rgb(x, y);
      if (a.count_unlike(c, x - reach, y - reach, x + reach + 1, y + reach + 1) != 0) continue;
      ++r.compared;
      const double wx = place.x + (x + 0.5) * place.width / a.width;
      const double wy = place.y + (y + 0.5) * place.height / a.height;
      const uint32_t d = b.rgb(static_cast<uint32_t>(wx), static_cast<uint32_t>(wy));
      if (channels_apart(c, d) <= 2) continue;
      if (++r.differing <= 8) {
        char line[48];
        std::snprintf(line, sizeof line, " (%u,%u) %06X/%06X", x, y, c, d);
        r.first += line;
      }
    }
  return r;
}

// The back end's frame agrees with the software renderer's, and that is most of the frame, the
// model, the ring, the marker and the list included: every draw of the scene (each with the alpha
// test on while depth is written) is drawn, with the discard statement or, where the compiler
// lacks it, with the rasterizer's depth written back.
TEST_F(TitleRunD3d11Frame, TheFrameAgreesWithTheSoftwareRenderers) {
  const FrameDump& a = s_run.software;
  const FrameDump& b = s_run.d3d11;
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  namespace S = TitleScene;
  const Agreement r =
      agreement(a, b, Viewport{0, 0, static_cast<float>(b.width), static_cast<float>(b.height)}, 1);
  EXPECT_GT(r.compared, a.width * a.height * 9 / 10);
  EXPECT_EQ(r.differing, 0u) << "software/Direct3D 11:" << r.first << "\n" << s_run.frame_trace;
  // The model, the list over it, the ring and the marker are there, in the software renderer's
  // colours.
  const uint32_t clear = a.rgb(0, 0);
  const int32_t ring_x = S::kRingX + (S::kRingInner + S::kRingOuter) / 2;
  for (const auto& [x, y] : {std::pair{S::kMeshLeft + 4, S::kMeshTop + 4},
                             std::pair{S::kListX + 4, S::kListY + 4},
                             std::pair{ring_x, S::kRingY}, std::pair{S::kMarkerX, S::kMarkerY}}) {
    const uint32_t px = static_cast<uint32_t>(x), py = static_cast<uint32_t>(y);
    EXPECT_NE(b.rgb(px, py), clear) << x << "," << y;
    EXPECT_LE(channels_apart(b.rgb(px, py), a.rgb(px, py)), 2) << x << "," << y;
  }
  std::printf("%u pixels compared\n", r.compared);
}

// The game window shows the scene: the picture a present put in it (the frame's target stretched
// over the part of the window its shape takes, 4:3 or with widescreen 16:9) agrees with the
// software renderer's frame as the target does.
TEST_F(TitleRunD3d11Frame, TheGameWindowShowsTheScene) {
  const FrameDump& a = s_run.software;
  const FrameDump& b = s_run.presented;
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty()) << "no picture of the game window";
  const Viewport place = letterbox(static_cast<int32_t>(b.width), static_cast<int32_t>(b.height),
                                   a.width, a.height, gpu_d3d11_config_from_switches().widescreen);
  const Agreement r = agreement(a, b, place, 2);
  EXPECT_GT(r.compared, a.width * a.height * 9 / 10);
  EXPECT_EQ(r.differing, 0u) << "software/the game window (" << b.width << "x" << b.height
                             << "):" << r.first;
  std::printf("the game window's %ux%u picture: %u pixels compared\n", b.width, b.height,
              r.compared);
}

}  // namespace title_run_d3d11_test

int main(int argc, char** argv) { return title_run_tests_main(argc, argv); }
