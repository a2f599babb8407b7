// The title run as the game program runs it: a title image made from what is known of the real
// one (testing/title_image_writer.h, with the choices of testing/title_image_choices.h), loaded by
// the program's own start-up steps (boot.h), then the title's entry point, its global
// initialisers, its main routine and the application's frame loop over the platform stand-ins
// and the runtime's devices, for a number of frames. The game's files are not there (an empty
// game folder): the title follows its own path for a file it cannot read.
//
// The run happens once, for all the cases below; each case checks one thing it shows. Calls are
// counted by wrapping the guest-function table's entries of a few functions (the wrapper counts,
// then runs the function), which changes nothing the title sees.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program/boot.h"
#include "program/startup.h"
#include "program/testing/title_image_choices.h"
#include "program/testing/title_image_writer.h"
#include "runtime/audio/apu_register.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/settings.h"
#include "runtime/core/startup_hooks.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/core/title_idle.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/gpu/nv2a_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/platform.h"

namespace title_run_test {

// Frames the run waits for before it asks the application to end.
constexpr uint64_t kFrames = 30;
// Offsets the checks read: the application's exit request, the renderer's vertical-blank count,
// the graphics stand-in's vertical-blank record.
constexpr uint32_t kExitRequest = 8;
constexpr uint32_t kRendererVblankTotal = 0x97C;
constexpr uint32_t kGfxVerticalBlankCount = 4;

// --- counted calls ------------------------------------------------------------------------------

struct Counter {
  const char* name = nullptr;
  uint32_t guest = 0;
  GuestFn original = nullptr;
  std::atomic<uint64_t> calls{0};
  std::mutex lock;
  std::map<uint32_t, uint64_t> by_object;  // calls by the ECX they were given
};
constexpr int kCounters = 4;
Counter s_counters[kCounters];

template <int K>
void counted() {
  Counter& k = s_counters[K];
  k.calls.fetch_add(1);
  {
    std::lock_guard<std::mutex> hold(k.lock);
    ++k.by_object[guest_ctx().g_ecx];
  }
  k.original();
}
constexpr GuestFn kCounted[kCounters] = {counted<0>, counted<1>, counted<2>, counted<3>};

enum CounterId { kRunFrame, kFrameStage2, kWindowUpdate, kWindowDraw };

// The table in use with the counted functions in place of theirs.
std::vector<DispatchEntry> s_counted_table;
void count_calls(const std::vector<std::pair<CounterId, uint32_t>>& which,
                 const std::vector<const char*>& names) {
  size_t count = 0;
  const DispatchEntry* table = dispatch_table(&count);
  s_counted_table.assign(table, table + count);
  for (size_t i = 0; i < which.size(); ++i) {
    Counter& k = s_counters[which[i].first];
    k.name = names[i];
    k.guest = which[i].second;
    for (DispatchEntry& e : s_counted_table) {
      if (e.guest == k.guest) {
        k.original = e.fn;
        e.fn = kCounted[which[i].first];
      }
    }
  }
  dispatch_set_table(s_counted_table.data(), s_counted_table.size());
}

uint32_t bound_address(const TitleImageResult& image, const char* function) {
  for (const TitleImageBound& b : image.bound) {
    if (b.function == function) return b.address;
  }
  return 0;
}

// --- the run ------------------------------------------------------------------------------------

struct Run {
  std::string log;
  bool returned = false;
  uint64_t frames_at_stop = 0;
  uint32_t flips_at_stop = 0;
  uint32_t flips_at_first_frame = 0;
  uint32_t vblanks = 0;
  uint32_t renderer_vblanks = 0;
  std::vector<float> rates;
};
Run s_run;

uint32_t flip_count() { return __atomic_load_n(&nv2a_state().flip_count, __ATOMIC_ACQUIRE); }

void run_title() {
  test_setenv("RECOMP_WIN_PLACEHOLDER", "1");  // the guest window where the host allows it
  const std::string kernel_log = ::testing::TempDir() + "title_run_kernel.log";
  test_setenv("XBOX_KERNEL_LOG", kernel_log.c_str());
  std::vector<TitleImageWord> words = title_image_known_values();
  for (const TitleImageWord& w : title_image_chosen_words()) words.push_back(w);
  const TitleImageResult image =
      title_image_write(words, title_image_chosen_slots(), title_image_inherits());

  // The program's start-up, steps 7 to 22.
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
  TitleMainIdle::wait = [] {};  // the main routine's wait for good ends the run instead
  ASSERT_TRUE(boot_memory_layout(image.xbe.data(), image.xbe.size()));
  startup_apu(mem_base_view());
  const std::string game_dir = ::testing::TempDir() + "title_run_game";
  boot_kernel(game_dir.c_str());
  boot_thunk_bridge();
  count_calls({{kRunFrame, bound_address(image, "EngineApplication_RunFrame")},
               {kFrameStage2, guest_addr::GameApplication_FrameUpdate},
               {kWindowUpdate, guest_addr::TextConsole_Update},
               {kWindowDraw, bound_address(image, "TextConsole_Draw")}},
              {"EngineApplication_RunFrame", "GameApplication_FrameUpdate", "TextConsole_Update",
               "TextConsole_Draw"});
  boot_main_thread();

  // The title's main thread is this one; another thread asks the application to end once the
  // frames have run (or notes that the title ended by itself).
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    wait_until([&] { return done.load() || s_counters[kFrameStage2].calls.load() >= kFrames; },
               std::chrono::minutes(5));
    s_run.frames_at_stop = s_counters[kFrameStage2].calls.load();
    s_run.flips_at_stop = flip_count();
    const uint32_t app = ld32(guest_data::ApplicationObject);
    if (app != 0) st32(app + kExitRequest, 1);
  });
  Crt_Start();
  done = true;
  stopper.join();
  s_run.returned = true;
  s_run.vblanks = ld32(unplaced_datum(guest_unplaced_data::Gfx_VerticalBlank) + kGfxVerticalBlankCount);
  const uint32_t renderer = ld32(guest_data::RendererObject);
  if (renderer != 0) s_run.renderer_vblanks = ld32(renderer + kRendererVblankTotal);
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
    ::testing::internal::CaptureStderr();
    run_title();
    s_run.log = ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(TitleRun, TheTitleRunsItsFramesAndEndsWhenAsked) {
  EXPECT_TRUE(s_run.returned);
  EXPECT_GE(s_run.frames_at_stop, kFrames) << s_run.log;
  // RunFrame is reached only through the word of the application's table that binds it; it runs
  // every pass of the loop, at least once for each frame it lets through.
  EXPECT_GE(s_counters[kRunFrame].calls.load(), s_counters[kFrameStage2].calls.load());
}

TEST_F(TitleRun, TheVerticalBlankRoutineRunsAndPacesTheFrames) {
  EXPECT_GE(s_run.vblanks, s_run.frames_at_stop);
  EXPECT_GT(s_run.renderer_vblanks, 0u);
}

TEST_F(TitleRun, EachFramePresentsOnce) {
  // Every frame ends with one presentation; the frame under way when the stop was asked may add
  // one more.
  EXPECT_GE(s_run.flips_at_stop + 1, s_run.frames_at_stop);
  EXPECT_LE(s_run.flips_at_stop, s_run.frames_at_stop + 1);
}

TEST_F(TitleRun, EachWindowUpdatesAndDrawsOnceAFrame) {
  const uint64_t frames = s_counters[kFrameStage2].calls.load();
  for (CounterId id : {kWindowUpdate, kWindowDraw}) {
    Counter& k = s_counters[id];
    std::lock_guard<std::mutex> hold(k.lock);
    EXPECT_FALSE(k.by_object.empty()) << k.name << " never ran";
    for (const auto& [window, calls] : k.by_object) {
      EXPECT_NEAR(static_cast<double>(calls), static_cast<double>(frames), 1.0)
          << k.name << " of the window at 0x" << std::hex << window;
    }
  }
}

TEST_F(TitleRun, TheTimingRatesAreFinite) {
  ASSERT_FALSE(s_run.rates.empty());
  for (size_t i = 0; i < s_run.rates.size(); ++i) EXPECT_TRUE(std::isfinite(s_run.rates[i])) << i;
  EXPECT_EQ(s_run.rates[0], 60.0f);  // the paced display's rate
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

// What the run met that the image leaves out (a table word it does not hold), for the record.
TEST_F(TitleRun, Report) {
  std::printf("frames %llu, flips %u, vertical blanks %u\n",
              static_cast<unsigned long long>(s_run.frames_at_stop), s_run.flips_at_stop,
              s_run.vblanks);
  static const std::regex kWild(R"(\[ICALL\][^\n]*not code[^\n]*)");
  for (std::sregex_iterator it(s_run.log.begin(), s_run.log.end(), kWild), end; it != end; ++it) {
    std::printf("%s\n", it->str().c_str());
  }
}

}  // namespace title_run_test
