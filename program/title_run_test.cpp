// The title run as the game program runs it (testing/title_run.h): a title image made from what
// is known of the real one, loaded by the program's own start-up steps, then the title's entry
// point, its global initialisers, its main routine and the application's frame loop over the
// platform stand-ins and the runtime's devices, for a number of frames. The game's files are not
// there (an empty game folder): the title follows its own path for a file it cannot read.
//
// The run happens once, for all the cases below; each case checks one thing it shows. It draws
// the test's scene (testing/title_scene.h: a model, a ring arc, a clipped list) every frame, and a
// framebuffer dump of one of those frames shows what reached the picture. In the Windows build the
// sampling profiler runs over it, as the program starts it with RECOMP_SAMPLE.
#include <gtest/gtest.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program/startup.h"
#include "program/testing/frame_dump.h"
#include "program/testing/title_files.h"
#include "program/testing/title_packages.h"
#include "program/testing/title_run.h"
#include "program/testing/title_run_main.h"
#include "program/testing/title_scene.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/kernel/files/paths.h"
#include "title/engine/data_packages/package_directory.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/platform/gfx_device.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/platform.h"
#include "title/table/guest_function_table.h"

namespace title_run_test {

// Frames the run waits for before it asks the application to end, and the longest the run may
// take to get there and the device to catch up with its frames afterwards (far beyond what they
// need, and with the title's end and the removal of the run's folder well inside the test's
// limit: a run that hangs fails with a line that names what it waited for).
constexpr uint64_t kFrames = 30;
constexpr auto kRunLimit = std::chrono::seconds(90);
constexpr auto kFlipsLimit = std::chrono::seconds(30);

// The sampling profiler suspends threads through the Windows API: only the Windows build samples.
#ifdef _WIN32
constexpr bool kSampled = true;
#else
constexpr bool kSampled = false;
#endif

// Standard error goes to a file of the test's own from the run's start to the end of the cases, so
// that what the run's threads print can be read while they still print (the sampler's report).
class StderrFile {
 public:
  void start(const std::string& path) {
    path_ = path;
    std::fflush(stderr);
#ifdef _WIN32
    saved_ = _dup(2);
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0644);
    _dup2(fd, 2);
    _close(fd);
    // Not handed to processes started meanwhile (kTitleRunLogMode says why); the copy that _dup2
    // made is inheritable.
    SetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(2)), HANDLE_FLAG_INHERIT, 0);
    title_run_system_stderr_back(saved_);
#else
    saved_ = dup(2);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    close(fd);
#endif
  }
  void stop() {
    if (saved_ < 0) return;
    std::fflush(stderr);
#ifdef _WIN32
    _dup2(saved_, 2);
    _close(saved_);
#else
    dup2(saved_, 2);
    close(saved_);
#endif
    saved_ = -1;
  }
  // Everything written so far (read on from where the last call stopped), without the carriage
  // returns of a stream in text mode.
  const std::string& text() {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(read_));
    std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    read_ += more.size();
    for (char ch : more) {
      if (ch != '\r') text_ += ch;
    }
    return text_;
  }

 private:
  std::string path_;
  std::string text_;
  size_t read_ = 0;
  int saved_ = -1;
};
StderrFile s_stderr;

// A block of the sampler's report: a thread's line and its first row (the rows follow at once).
const std::regex kSampledThread(
    R"(\[SAMPLE\] thread (\d+): (\d+) samples, (\d+)% busy\n\[SAMPLE\] +[0-9.]+%  ([^\n]*)\n)");

struct Run {
  std::string log;
  bool booted = false;
  bool returned = false;
  bool timed_out = false;
  std::string missed;  // what the run, or the count of its flips, waited for that never came
  uint64_t frames_at_stop = 0;
  uint64_t frames_at_end = 0;  // once the run has returned: every frame the title ran
  uint32_t flips = 0;  // the device's flips of the frames begun before the stop
  uint32_t vblanks = 0;
  uint32_t renderer_vblanks = 0;
  std::vector<float> rates;
  uint32_t main_thread = 0;  // the host thread that ran the title's main thread
  TitleRunWatch* run_frame = nullptr;
  TitleRunWatch* frame_stage2 = nullptr;
  TitleRunWatch* window_update = nullptr;
  TitleRunWatch* window_draw = nullptr;
  size_t bound = 0;                       // bindings the image holds
  std::vector<std::string> not_reached;   // of them, those whose word reaches no function of theirs
  bool scene_installed = false;
  bool packages_watched = false;
  TitlePackages packages;  // the package manager's directories as the first frame begins
  TitleLoads loads;        // the loads and disc reads while it ran
  std::thread::id main_thread_id;
  uint32_t scene_frames_at_stop = 0;
  FrameDump dump;  // a frame presented while the scene was drawn
};
Run s_run;

uint32_t flip_count() { return __atomic_load_n(&nv2a_state().flip_count, __ATOMIC_ACQUIRE); }

// A row of the sampler's report that names a translated function by its guest function.
const std::regex kGuestRow(
    R"(\[SAMPLE\] +[0-9.]+%  [A-Za-z_][A-Za-z0-9_]* \[guest (0x[0-9A-F]{8}|, unplaced)\] \()");

// The sampler has reported, and a report names a translated function among a thread's hottest
// rows: the run goes on to a later report while none does (on a loaded machine the title's main
// thread can spend a whole period waiting for the GPU in the system's sleep).
bool sampler_reported() {
  const std::string& text = s_stderr.text();
  return text.find("[SAMPLE] thread ") != std::string::npos &&
         text.find(" [guest ") != std::string::npos && std::regex_search(text, kSampledThread) &&
         std::regex_search(text, kGuestRow);
}

uint32_t this_thread() {
#ifdef _WIN32
  return GetCurrentThreadId();
#else
  return 0;
#endif
}

// A framebuffer dump at every flip while the trigger file exists: the run makes it once the scene
// has been drawn, and removes it once two dumps are out (the device closes each before the next).
std::string dump_prefix() { return title_run_temp_path("frame_"); }
std::string dump_trigger() { return title_run_temp_path("dump_now"); }
std::string dump_name(int n) {
  char number[16];
  std::snprintf(number, sizeof number, "%05d.bmp", n);
  return dump_prefix() + number;
}
bool file_there(const std::string& path) { return std::ifstream(path).good(); }
// Frames the scene is drawn before the dump is asked for.
constexpr uint32_t kSceneFramesBeforeDump = 3;

// The packages as the start-up left them, taken as the first frame begins (on the title's main
// thread; the shut-down destroys the package manager).
void take_packages(TitleRunWatch&) {
  static bool taken = false;
  if (!taken) s_run.packages = title_packages_read();
  taken = true;
}

void run_title() {
  if (kSampled) startup_setenv("RECOMP_SAMPLE", "1");
  std::remove(dump_trigger().c_str());
  for (int n = 0; n < 2; ++n) std::remove(dump_name(n).c_str());
  startup_setenv("RECOMP_FB_DUMP", dump_prefix().c_str());
  startup_setenv("RECOMP_FB_DUMP_FLIPS", dump_trigger().c_str());
  TitleRunImage image;
  title_files_write_start_up(title_run_temp_path("game"));
  s_run.booted = title_run_boot(image, title_run_temp_path("game"),
                                title_run_temp_path("appdata"), title_run_temp_path("kernel.log"));
  if (!s_run.booted) return;
  // Before any watch wraps a table entry: the word of each binding the image holds reaches its
  // function.
  for (const TitleImageBound& b : image.image.bound) {
    GuestFn fn = nullptr;
    for (size_t i = 0; i < guest_image_binding_count; ++i) {
      if (b.function == guest_image_bindings[i].name) fn = guest_image_bindings[i].fn;
    }
    ++s_run.bound;
    if (fn == nullptr || dispatch_lookup(b.address) != fn) s_run.not_reached.push_back(b.function);
  }
  s_run.run_frame = title_run_watch("EngineApplication_RunFrame",
                                    image.bound_address("EngineApplication_RunFrame"));
  s_run.frame_stage2 =
      title_run_watch("GameApplication_FrameUpdate", guest_addr::GameApplication_FrameUpdate);
  s_run.window_update = title_run_watch("TextConsole_Update", guest_addr::TextConsole_Update);
  s_run.window_draw = title_run_watch("TextConsole_Draw", image.bound_address("TextConsole_Draw"));
  s_run.scene_installed = title_scene_install();
  s_run.packages_watched = title_packages_watch();
  if (s_run.frame_stage2 != nullptr) s_run.frame_stage2->before_call = take_packages;
  // The run stops as a frame begins (at the first look that sees the count move on), once kFrames
  // frames have begun and, sampled, the sampler's first report (after its first period) is out.
  uint64_t seen = 0;
  bool reported = !kSampled;
  bool dumped = false;
  s_run.timed_out = !title_run_enter(
      "title_run_test", kRunLimit,
      [&](std::string& awaited) {
        const uint64_t frames =
            s_run.frame_stage2 != nullptr ? s_run.frame_stage2->calls.load() : 0;
        const bool began = frames != seen;
        seen = frames;
        if (!reported && frames >= kFrames) reported = sampler_reported();
        s_run.scene_frames_at_stop = title_scene_state().frames;
        s_run.frames_at_stop = frames;
        if (!dumped && title_scene_state().frames >= kSceneFramesBeforeDump) {
          if (!file_there(dump_trigger())) std::ofstream(dump_trigger()).put('1');
          dumped = file_there(dump_name(1));
          if (dumped) std::remove(dump_trigger().c_str());
        }
        if (frames < kFrames) {
          awaited = std::to_string(kFrames) + " frames begun (" + std::to_string(frames) + ")";
        } else if (!reported) {
          awaited = "the sampler's report naming a translated function";
        } else if (!dumped) {
          awaited = title_scene_state().frames < kSceneFramesBeforeDump
                        ? "the scene drawn " + std::to_string(kSceneFramesBeforeDump) +
                              " frames (" + std::to_string(title_scene_state().frames) + ")"
                        : "the second framebuffer dump at the flips (" + dump_name(1) + ")";
        } else if (!began) {
          awaited = "the next frame to begin (" + std::to_string(frames) + " begun)";
        } else {
          return true;
        }
        return false;
      },
      &s_run.missed);
  s_run.returned = true;
  // The frames the title ran in all: those begun before the stop and the ones it ran before it saw
  // the stop asked (the stopper looks at its own pace, so on a loaded machine a frame or two more).
  s_run.frames_at_end = s_run.frame_stage2 != nullptr ? s_run.frame_stage2->calls.load() : 0;
  // The device draws what the title hands it at a pace of its own (behind the title's frames
  // while a software renderer draws the scene): its flips are counted once it has caught up with
  // every frame the title ran, or at the limit of that wait.
  const ::testing::AssertionResult caught_up = wait_until(
      [&](std::string& flips) {
        flips = std::to_string(flip_count()) + " flips";
        return flip_count() >= s_run.frames_at_end + 1;
      },
      kFlipsLimit, std::chrono::milliseconds(1));
  if (!caught_up) {
    const std::string line = "title run title_run_test: waited for the device's " +
                             std::to_string(s_run.frames_at_end + 1) + " flips; " +
                             caught_up.message();
    std::printf("%s\n", line.c_str());
    s_run.missed += (s_run.missed.empty() ? "" : "\n") + line;
  }
  s_run.flips = flip_count();
  std::remove(dump_trigger().c_str());
  s_run.dump = frame_dump_read(dump_name(0));
  s_run.main_thread = this_thread();
  s_run.main_thread_id = std::this_thread::get_id();
  s_run.loads = title_packages_loads();
  s_run.vblanks = ld32(unplaced_datum(guest_unplaced_data::Gfx_VerticalBlank) + GfxVerticalBlank::kCount);
  const uint32_t renderer = ld32(guest_data::RendererObject);
  if (renderer != 0) s_run.renderer_vblanks = ld32(renderer + Renderer::kVblankTotal);
  for (uint32_t rate : {guest_data::FrameRateF, guest_data::FramePeriod, guest_data::FrameRateOverBase,
                        guest_data::BaseOverFrameRate, guest_data::TickOverFrameRate,
                        guest_data::ScaledFrameRateOverBase, guest_data::ScaledBaseOverFrameRate,
                        guest_data::ScaledTickOverFrameRate}) {
    s_run.rates.push_back(ldf32(rate));
  }
}

class TitleRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_stderr.start(title_run_temp_path("stderr.txt"));
    run_title();
    s_run.log = s_stderr.text();
  }
  static void TearDownTestSuite() { s_stderr.stop(); }
};

TEST_F(TitleRun, TheTitleRunsItsFramesAndEndsWhenAsked) {
  ASSERT_TRUE(s_run.booted) << s_run.log;
  EXPECT_FALSE(s_run.timed_out) << s_run.missed << "\n" << s_run.log;
  EXPECT_TRUE(s_run.returned);
  EXPECT_GE(s_run.frames_at_stop, kFrames) << s_run.log;
  // RunFrame is reached only through the word of the application's table that binds it; it runs
  // every pass of the loop, at least once for each frame it lets through.
  ASSERT_NE(s_run.run_frame, nullptr);
  EXPECT_GE(s_run.run_frame->calls.load(), s_run.frame_stage2->calls.load());
}

// The save folder, its partition images and its folders, and the user data are in the run's own
// folder, never in the user's: the kernel took the run's folder for the local application data.
TEST_F(TitleRun, TheSaveFolderIsTheRunsOwn) {
  ASSERT_TRUE(s_run.booted) << s_run.log;
  namespace fs = std::filesystem;
#ifdef _WIN32
  const fs::path save = fs::path(title_run_temp_path("appdata")) / "marrowkeep";
#else
  const fs::path save = fs::path(title_run_temp_path("appdata")) / ".local" / "share" / "marrowkeep";
#endif
  auto plain = [](std::string s) {
    for (char& ch : s)
      if (ch == '\\') ch = '/';
    return fs::absolute(fs::path(s)).lexically_normal().generic_string();
  };
  EXPECT_EQ(plain(paths_save_dir()), plain(save.string()));
  EXPECT_EQ(plain(paths_user_dir()), plain(save.string()));
  for (const char* name : {"Partition0.img", "Partition1.img", "Partition2.img", "Partition3.img",
                           "Partition4.img", "Partition5.img", "TitleData", "UserData", "Cache",
                           "SystemData"}) {
    EXPECT_TRUE(fs::exists(save / name)) << (save / name).string();
  }
}

TEST_F(TitleRun, TheVerticalBlankRoutineRunsAndPacesTheFrames) {
  EXPECT_GE(s_run.vblanks, s_run.frames_at_stop);
  EXPECT_GT(s_run.renderer_vblanks, 0u);
}

TEST_F(TitleRun, EachFramePresentsOnce) {
  // Every frame the title ran ends with one presentation, and the start-up shows its cleared
  // buffers once before the first.
  EXPECT_GE(s_run.frames_at_end, s_run.frames_at_stop);
  EXPECT_EQ(s_run.flips, s_run.frames_at_end + 1) << s_run.missed;
}

TEST_F(TitleRun, EachWindowUpdatesAndDrawsOnceAFrame) {
  ASSERT_NE(s_run.frame_stage2, nullptr);
  const uint64_t frames = s_run.frame_stage2->calls.load();
  for (TitleRunWatch* w : {s_run.window_update, s_run.window_draw}) {
    ASSERT_NE(w, nullptr);
    std::lock_guard<std::mutex> hold(w->lock);
    EXPECT_FALSE(w->by_object.empty()) << w->name << " never ran";
    for (const auto& [window, calls] : w->by_object) {
      EXPECT_NEAR(static_cast<double>(calls), static_cast<double>(frames), 1.0)
          << w->name << " of the window at 0x" << std::hex << window;
    }
  }
}

TEST_F(TitleRun, TheTimingRatesAreFinite) {
  ASSERT_FALSE(s_run.rates.empty());
  for (size_t i = 0; i < s_run.rates.size(); ++i) EXPECT_TRUE(std::isfinite(s_run.rates[i])) << i;
  // The display's 60 over the blanks a frame took, smoothed and rounded up to a whole number: 60
  // while the GPU keeps up, less while the software renderer draws a frame for longer than a
  // blank (the title's swap waits for the GPU).
  EXPECT_EQ(s_run.rates[0], std::ceil(s_run.rates[0]));
  EXPECT_GE(s_run.rates[0], 1.0f);
  EXPECT_LE(s_run.rates[0], 60.0f);
}

// Every binding the image holds is made: the word the writer put into its slot (of a known table,
// of the table a rule finds, or of an anchored row) reaches the bound function, and the load
// reports nothing it left unbound.
TEST_F(TitleRun, EveryBindingTheImageHoldsIsMade) {
  EXPECT_GT(s_run.bound, 0u);
  for (const std::string& function : s_run.not_reached) ADD_FAILURE() << function << " not bound";
  EXPECT_EQ(s_run.log.find("; not bound"), std::string::npos) << s_run.log;
  EXPECT_EQ(s_run.log.find("not made"), std::string::npos) << s_run.log;
}

// The model is made the way the package loader makes one: the table walker constructs the node
// through the class registry, whose creators put the image's class tables at +0, and the node's
// instantiation (its table's slot 1) makes its mesh the same way. Every frame the node's draw
// (slot 3 of its table) hands the mesh its leaf record through slot 3 of the mesh's table, and
// the mesh appends its one render record to the view's lists.
TEST_F(TitleRun, TheModelIsMadeByTheRegistryAndDrawnThroughTheMeshTable) {
  ASSERT_TRUE(s_run.scene_installed);
  const TitleSceneState& scene = title_scene_state();
  EXPECT_EQ(scene.node_table, guest_data::RegisteredClass_3388B0_vtable);
  EXPECT_EQ(scene.mesh_table, guest_data::RegisteredClass_338874_vtable);
  EXPECT_GE(s_run.scene_frames_at_stop, kSceneFramesBeforeDump);
  EXPECT_EQ(scene.submitted, 1u);
}

// A presented frame of the scene, 640x480, and its clear colour (its top left corner, where
// nothing is drawn).
const FrameDump& scene_frame(uint32_t& clear) {
  const FrameDump& d = s_run.dump;
  clear = d.empty() ? 0 : d.rgb(0, 0);
  return d;
}

// The model's mesh is drawn where its world matrix puts it, its square all of one colour (but for
// the reward list's rectangle over it), nothing around it.
TEST_F(TitleRun, TheFrameShowsTheModel) {
  uint32_t clear = 0;
  const FrameDump& d = scene_frame(clear);
  ASSERT_FALSE(d.empty()) << dump_name(0) << "\n" << s_run.log;
  ASSERT_EQ(d.width, 640u);
  ASSERT_EQ(d.height, 480u);
  namespace S = TitleScene;
  const uint32_t left = S::kMeshLeft, top = S::kMeshTop, size = S::kMeshSize;
  const uint32_t mesh = d.rgb(left + 4, top + 4);
  EXPECT_NE(mesh, clear);
  const uint32_t list = S::kListWidth * S::kListHeight;
  EXPECT_EQ(d.count_unlike(mesh, left, top, left + size, top + size), list)
      << "the square is not of one colour outside the list's rectangle";
  EXPECT_EQ(d.count_unlike(clear, left - 4, top - 4, left + size + 4, top), 0u);
  EXPECT_EQ(d.count_unlike(clear, left - 4, top + size, left + size + 4, top + size + 4), 0u);
  EXPECT_EQ(d.count_unlike(clear, left - 4, top, left, top + size), 0u);
  EXPECT_EQ(d.count_unlike(clear, left + size, top, left + size + 4, top + size), 0u);
  EXPECT_EQ(d.count_unlike(clear, 0, 400, 640, 480), 0u) << "below the scene";
}

// The ring arc that the title's ring-arc routine recorded into the view's overlay, quad by quad
// through the view's overlay slot: the band between the two radii from angle 0 to 6, the hole in
// its middle and the rest of the turn left as cleared.
TEST_F(TitleRun, TheFrameShowsTheRingArc) {
  uint32_t clear = 0;
  const FrameDump& d = scene_frame(clear);
  ASSERT_FALSE(d.empty()) << dump_name(0);
  namespace S = TitleScene;
  const double mid = (S::kRingInner + S::kRingOuter) / 2.0;
  auto ring_at = [&](double angle) {
    return d.rgb(static_cast<uint32_t>(S::kRingX + mid * std::cos(angle) + 0.5),
                 static_cast<uint32_t>(S::kRingY + mid * std::sin(angle) + 0.5));
  };
  for (double angle : {0.5, 1.5, 2.5, 3.5, 4.5, 5.5}) EXPECT_NE(ring_at(angle), clear) << angle;
  EXPECT_EQ(ring_at(6.15), clear) << "past the arc's end";
  EXPECT_EQ(d.rgb(S::kRingX, S::kRingY), clear) << "the ring's hole";
}

// The map panel's marker, a square turned by an eighth of a turn, which the panel hands the view's
// overlay through its rotated-sprite slot (42): its centre and the tips of the turned square (left,
// right, above and below the centre, beyond the unturned square) are drawn, the unturned square's
// corners are not.
TEST_F(TitleRun, TheFrameShowsTheMapMarkerTurned) {
  uint32_t clear = 0;
  const FrameDump& d = scene_frame(clear);
  ASSERT_FALSE(d.empty()) << dump_name(0);
  namespace S = TitleScene;
  const int32_t x = S::kMarkerX, y = S::kMarkerY;
  const int32_t tip = S::kMarkerHalf * 13 / 10;    // the turned square reaches 1.41 half widths
  const int32_t corner = S::kMarkerHalf * 8 / 10;  // |dx| + |dy| = 1.6 half widths
  auto at = [&](int32_t dx, int32_t dy) {
    return d.rgb(static_cast<uint32_t>(x + dx), static_cast<uint32_t>(y + dy));
  };
  EXPECT_NE(at(0, 0), clear) << "the marker's centre";
  for (auto [dx, dy] : {std::pair{tip, 0}, {-tip, 0}, {0, tip}, {0, -tip}})
    EXPECT_NE(at(dx, dy), clear) << "a tip of the turned square at " << dx << ", " << dy;
  for (auto [dx, dy] : {std::pair{corner, corner}, {-corner, corner}, {corner, -corner},
                        {-corner, -corner}})
    EXPECT_EQ(at(dx, dy), clear) << "a corner of the unturned square at " << dx << ", " << dy;
}

// The reward list screen draws its row (the selected row's highlight and its icon, each larger
// than the rectangle) clipped to its rectangle through the view's clip slot: over the model, the
// pixels the row changed are exactly those of the rectangle.
TEST_F(TitleRun, TheRewardListIsClippedToItsRectangle) {
  uint32_t clear = 0;
  const FrameDump& d = scene_frame(clear);
  ASSERT_FALSE(d.empty()) << dump_name(0);
  namespace S = TitleScene;
  const uint32_t mesh = d.rgb(S::kMeshLeft + 4, S::kMeshTop + 4);
  const uint32_t x0 = S::kListX, y0 = S::kListY;
  const uint32_t x1 = x0 + S::kListWidth, y1 = y0 + S::kListHeight;
  EXPECT_EQ(d.count_unlike(mesh, x0, y0, x1, y1), S::kListWidth * S::kListHeight)
      << "the row is not drawn all over the rectangle";
  EXPECT_EQ(d.count_unlike(mesh, x0 - 12, y0 - 3, x1 + 12, y0), 0u) << "above the rectangle";
  EXPECT_EQ(d.count_unlike(mesh, x0 - 12, y1, x1 + 12, y1 + 20), 0u) << "below the rectangle";
  EXPECT_EQ(d.count_unlike(mesh, x0 - 12, y0, x0, y1), 0u) << "left of the rectangle";
  EXPECT_EQ(d.count_unlike(mesh, x1, y0, x1 + 12, y1), 0u) << "right of the rectangle";
}

// The start-up package is the game's first read: the start-up adds its descriptor to the package
// manager, whose directory begins a load entry for the index (its begin asks the file system for
// the size, 96 bytes, and takes a read buffer of whole 2048-byte sectors); the read goes through
// the sound queue to the disc read scheduler, which opens the file and reads it from offset 0
// through the kernel's file calls, on the title's main thread inside its waits; the finish takes
// the buffer over, holding the file's bytes, and leaves the entry loaded (3).
TEST_F(TitleRun, TheStartUpPackageIsReadThroughTheTitlesOwnPath) {
  ASSERT_TRUE(s_run.packages_watched);
  const std::vector<uint8_t> index = title_files_start_up_index();
  const TitleLoads& loads = s_run.loads;
  ASSERT_EQ(loads.begins.size(), 1u) << s_run.log;
  EXPECT_EQ(loads.begins[0].name, TitleFiles::kStartUpIndexName);
  EXPECT_EQ(loads.begins[0].answer, 1u);
  EXPECT_EQ(loads.begins[0].size, 2048u);
  ASSERT_EQ(loads.reads.size(), 1u);
  EXPECT_EQ(loads.reads[0].file, TitleFiles::kStartUpIndexName);
  EXPECT_EQ(loads.reads[0].offset, 0u);
  EXPECT_EQ(loads.reads[0].bytes, 2048u);
  EXPECT_EQ(loads.reads[0].thread, s_run.main_thread_id);
  ASSERT_EQ(loads.finishes.size(), 1u);
  EXPECT_EQ(loads.finishes[0].state_before, 2u);
  EXPECT_EQ(loads.finishes[0].state_after, 3u);
  ASSERT_EQ(loads.finishes[0].data.size(), 2048u);
  EXPECT_TRUE(std::equal(index.begin(), index.end(), loads.finishes[0].data.begin()))
      << "the read buffer does not hold the index's bytes";
}

// The directory made from the index: its records in key order with the names unscrambled, the
// sizes and locations the index gives (the one location repeated), available to the finders, the
// data file named after the index; the packages the start-up looked up by key got their package
// objects (not loaded: nothing asked for their data), and the manager is idle again.
TEST_F(TitleRun, TheStartUpDirectoryHoldsTheIndexsRecords) {
  const TitlePackages& p = s_run.packages;
  ASSERT_TRUE(p.manager);
  ASSERT_EQ(p.directories.size(), 1u);
  const TitlePackageDirectory& dir = p.directories[0];
  EXPECT_EQ(dir.index_name, TitleFiles::kStartUpIndexName);
  EXPECT_EQ(dir.last_file, 0u);
  EXPECT_EQ(dir.file_names, std::vector<std::string>{"D:\\STARTUP.000"});
  // The run's first index decided the names' key.
  EXPECT_EQ(package_directory_name_key(), TitleFiles::kNameKey);
  const std::vector<PackageIndexEntry> entries = title_files_start_up_entries();
  ASSERT_EQ(dir.records.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const TitlePackageRecord& r = dir.records[i];
    EXPECT_EQ(r.name, entries[i].name);
    EXPECT_EQ(r.key, entries[i].key);
    EXPECT_EQ(r.size, entries[i].size);
    EXPECT_EQ(r.flags, 0x80000000u);
    for (const auto& loc : r.locations) {
      EXPECT_EQ(loc[0], entries[i].parts[0].first) << r.name;
      EXPECT_EQ(loc[1], entries[i].parts[0].second) << r.name;
    }
  }
  const TitlePackageRecord* common = dir.find(TitleFiles::kCommonPackage);
  const TitlePackageRecord* text = dir.find(TitleFiles::kTextPackage);
  ASSERT_NE(common, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(common->object, 0u);
  EXPECT_EQ(p.common_package, common->object);
  EXPECT_NE(text->object, 0u);
  EXPECT_EQ(p.text_package, text->object);
  EXPECT_EQ(common->object_state, 0u);
  EXPECT_EQ(common->object_block, 0u);
  EXPECT_EQ(p.status, 0u);
  EXPECT_EQ(p.slots_used, 0u);
  EXPECT_EQ(p.pending, 0u);
}

// The calls that nothing answers for: only those to the functions the title's code is known to
// call but whose bodies are left out.
TEST_F(TitleRun, NoCallIsUnresolvedButTheLeftOutOnes) {
  const std::set<uint32_t> left_out = {guest_addr::RenderItem_FrameCallback};
  static const std::regex kUnresolved(R"(\[ICALL\] Failed to resolve VA 0x([0-9A-F]{8}))");
  std::set<uint32_t> seen;
  for (std::sregex_iterator it(s_run.log.begin(), s_run.log.end(), kUnresolved), end; it != end;
       ++it) {
    seen.insert(static_cast<uint32_t>(std::stoul((*it)[1].str(), nullptr, 16)));
  }
  for (uint32_t target : seen) {
    EXPECT_TRUE(left_out.count(target) != 0) << "unresolved 0x" << std::hex << target;
  }
}

// The sampler ran over the run: its report lists threads, each with its samples; nothing faulted
// meanwhile, and the run ended as asked.
TEST_F(TitleRun, TheSamplerSampledTheRun) {
  if (!kSampled) GTEST_SKIP() << "the sampling profiler suspends threads through the Windows API";
  EXPECT_TRUE(s_run.returned);
  EXPECT_FALSE(s_run.timed_out);
  EXPECT_EQ(s_run.log.find("[CRASH]"), std::string::npos) << s_run.log;
  // A report is a run of thread blocks with nothing but their rows between them; a run that lasts
  // past the sampler's period (a loaded machine) prints a second report, which lists the threads
  // again.
  std::set<uint32_t> threads, in_report;
  size_t block_end = std::string::npos;
  for (std::sregex_iterator it(s_run.log.begin(), s_run.log.end(), kSampledThread), end; it != end;
       ++it) {
    const size_t start = static_cast<size_t>(it->position());
    bool same_report = block_end != std::string::npos && block_end <= start;
    for (size_t line = block_end; same_report && line < start;) {
      same_report = s_run.log.compare(line, 11, "[SAMPLE]   ") == 0;
      line = s_run.log.find('\n', line);
      line = line == std::string::npos ? start : line + 1;
    }
    if (!same_report) in_report.clear();
    block_end = start + static_cast<size_t>(it->length());
    const uint32_t thread = static_cast<uint32_t>(std::stoul((*it)[1].str()));
    EXPECT_GT(std::stoul((*it)[2].str()), 0u) << it->str();
    EXPECT_TRUE(in_report.insert(thread).second)
        << "a thread listed twice in one report: " << it->str();
    threads.insert(thread);
  }
  EXPECT_FALSE(threads.empty()) << s_run.log;
  std::printf("sampled threads %zu (the title's main thread %u %s)\n", threads.size(),
              s_run.main_thread, threads.count(s_run.main_thread) != 0 ? "listed" : "not listed");
}

// The sampler's report names the program's own functions, a translated one by its guest function
// and guest address: one is among the hottest rows of a sampled thread (the title's frame loop
// runs in translated code).
TEST_F(TitleRun, TheSamplerNamesATranslatedFunctionAmongTheHottest) {
  if (!kSampled) GTEST_SKIP() << "the sampling profiler suspends threads through the Windows API";
  std::smatch row;
  EXPECT_TRUE(std::regex_search(s_run.log, row, kGuestRow)) << s_run.log;
  if (!row.empty()) std::printf("%s\n", row.str().c_str());
}

// What the run met that the image leaves out (table words it does not hold): the summary of the
// skipped calls, one line for each caller of a zero word, for the record.
TEST_F(TitleRun, Report) {
  std::printf("frames %llu, flips %u, vertical blanks %u\n",
              static_cast<unsigned long long>(s_run.frames_at_end), s_run.flips,
              s_run.vblanks);
  dispatch_report_summary();  // every skipped call, by target and caller

}

}  // namespace title_run_test

int main(int argc, char** argv) { return title_run_tests_main(argc, argv); }
