#include "program/testing/title_run.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "program/boot.h"
#include "program/startup.h"
#include "program/testing/title_image.h"
#include "runtime/audio/apu_register.h"
#include "runtime/core/crash_report.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/exe_dir.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/process_end.h"
#include "runtime/core/sampler.h"
#include "runtime/core/settings.h"
#include "runtime/core/startup_hooks.h"
#include "runtime/core/title_idle.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/paths.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/platform.h"

namespace {

// The application's exit request (Application +8): 1 ends the frame loop without a relaunch.
constexpr uint32_t kExitRequest = 8;

constexpr int kWatches = 8;
TitleRunWatch s_watches[kWatches];
GuestFn s_watched[kWatches] = {};
int s_watch_count = 0;
std::vector<DispatchEntry> s_watched_table;

template <int K>
void watched() {
  TitleRunWatch& w = s_watches[K];
  w.calls.fetch_add(1);
  {
    std::lock_guard<std::mutex> hold(w.lock);
    ++w.by_object[guest_ctx().g_ecx];
  }
  if (w.before_call != nullptr) w.before_call(w);
  const auto start = std::chrono::steady_clock::now();
  s_watched[K]();
  const auto ns = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count());
  w.nanoseconds.fetch_add(ns);
  if (w.after_call != nullptr) w.after_call(w, ns);
}
constexpr GuestFn kWatchers[kWatches] = {watched<0>, watched<1>, watched<2>, watched<3>,
                                         watched<4>, watched<5>, watched<6>, watched<7>};

// The run's stand-in for the user's local application data: the kernel's save folder is its
// "marrowkeep" folder, and with RECOMP_SAVE_DIR unset the user data stays in the save folder.
void point_save_folders_at(const std::string& app_data) {
  std::error_code ignored;  // the kernel makes the folders below it itself
  std::filesystem::create_directories(app_data, ignored);
#ifdef _WIN32
  startup_setenv("LOCALAPPDATA", app_data.c_str());
  startup_setenv("RECOMP_SAVE_DIR", "");  // an empty value removes the variable
#else
  // The host build's local application data is HOME/.local/share.
  startup_setenv("HOME", app_data.c_str());
  unsetenv("RECOMP_SAVE_DIR");
#endif
}

// True when the kernel's host path is the folder or lies in it (both read with '/' separators, as
// full paths).
bool inside(const std::string& host_path, const std::string& folder) {
  auto plain = [](std::string s) {
    for (char& ch : s)
      if (ch == '\\') ch = '/';
    std::error_code ignored;
    s = std::filesystem::absolute(std::filesystem::path(s), ignored).generic_string();
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
  };
  const std::string path = plain(host_path), root = plain(folder);
  return !root.empty() && path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/');
}

}  // namespace

uint32_t TitleRunImage::bound_address(const char* function) const {
  for (const TitleImageBound& b : image.bound) {
    if (b.function == function) return b.address;
  }
  return 0;
}

bool title_run_boot(TitleRunImage& run, const std::string& game_dir, const std::string& app_data,
                    const std::string& kernel_log, void (*gpu_install)()) {
  startup_setenv("RECOMP_WIN_PLACEHOLDER", "1");  // the guest window where the host allows it
  startup_setenv("XBOX_KERNEL_LOG", kernel_log.c_str());
  point_save_folders_at(app_data);
  run.image = title_image_of_the_run(run.tls_directory);

  // The program's start-up, steps 7 to 22.
  gpu_register(startup_hooks());
#ifdef _WIN32
  apu_register(&startup_hooks().apu_init);  // the APU's register traps are the Windows build's
#endif
  env_defaults_apply(SettingsKeys{}, gpu_install);
#ifndef _WIN32
  // The audio processor's registers are trapped accesses, which only the Windows build serves:
  // here the console has no audio codec ready, as one without the APU.
  unsetenv("RECOMP_AC97_READY");
#endif
#ifdef _WIN32
  // Step 9: the program's symbols (before any fault handler: see symbols_init), and the first
  // vectored handler, which hands the audio processor's trapped register accesses to it.
  symbols_init();
  AddVectoredExceptionHandler(1, access_violation_handler);
#endif
  boot_install_title();
  TitleMainIdle::wait = [] {};  // the main routine's wait for good ends the run instead
  if (!boot_memory_layout(run.image.xbe.data(), run.image.xbe.size())) return false;
#ifdef _WIN32
  if (env_flag(EnvSwitch::kSample)) sampler_start();  // step 15, only the Windows build samples
#endif
  startup_apu(mem_base_view());
  // The kernel makes the save folder and its images as it starts: before it does, its local
  // application data must be the run's own, and no other user-data folder named.
  if (!inside(files_os_local_appdata(), app_data) || env_set(EnvSwitch::kSaveDir)) {
    std::fprintf(stderr, "title run: the local application data %s is not inside %s, or "
                 "RECOMP_SAVE_DIR is set\n", files_os_local_appdata().c_str(), app_data.c_str());
    return false;
  }
  boot_kernel(game_dir.c_str());
  if (!inside(paths_save_dir(), app_data) || !inside(paths_user_dir(), app_data)) {
    std::fprintf(stderr, "title run: the save folder %s (user data %s) is not inside %s\n",
                 paths_save_dir().c_str(), paths_user_dir().c_str(), app_data.c_str());
    return false;
  }
  boot_thunk_bridge();
  return true;
}

TitleRunWatch* title_run_watch(const char* name, uint32_t guest) {
  if (s_watch_count == kWatches || guest == 0) return nullptr;
  size_t count = 0;
  const DispatchEntry* table = dispatch_table(&count);
  std::vector<DispatchEntry> copy(table, table + count);
  const int k = s_watch_count;
  bool found = false;
  for (DispatchEntry& e : copy) {
    if (e.guest == guest) {
      s_watched[k] = e.fn;
      e.fn = kWatchers[k];
      found = true;
    }
  }
  if (!found) return nullptr;
  dispatch_set_table(copy.data(), copy.size());
  s_watched_table = std::move(copy);  // the data stays where the installed table points
  ++s_watch_count;
  s_watches[k].name = name;
  s_watches[k].guest = guest;
  return &s_watches[k];
}

bool title_run_enter(const char* run, std::chrono::seconds limit,
                     const std::function<bool(std::string& awaited)>& stop, std::string* missed) {
  boot_main_thread();
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;  // the title's main thread has returned
  bool answered = false;
  std::thread stopper([&] {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string awaited;
    auto say = [&](const std::string& text) {
      std::printf("title run %s: %s\n", run, text.c_str());
      std::fflush(stdout);
      if (missed != nullptr) *missed = text;
    };
    for (;;) {
      bool title_ended = false;
      {
        std::lock_guard<std::mutex> hold(lock);
        title_ended = done;
      }
      awaited.clear();
      if (stop(awaited)) {
        answered = true;
        break;
      }
      if (awaited.empty()) awaited = "what the run was for";
      if (title_ended) {
        say("the title's main thread ended while the run waited for " + awaited);
        break;
      }
      if (std::chrono::steady_clock::now() >= end) {
        say("waited " + std::to_string(limit.count()) + " s for " + awaited + "; it never came");
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const uint32_t app = ld32(guest_data::ApplicationObject);
    if (app != 0) st32(app + kExitRequest, 1);
    std::unique_lock<std::mutex> hold(lock);
    if (!ended.wait_for(hold, kTitleRunEndLimit, [&] { return done; })) {
      std::printf("title run %s: the title's main thread did not end within %lld s of the "
                  "application's exit request\n",
                  run, static_cast<long long>(kTitleRunEndLimit.count()));
      title_run_end(1);
    }
  });
  Crt_Start();
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  ended.notify_all();
  stopper.join();
  return answered;
}

void title_run_enter(const std::function<bool()>& stop) {
  title_run_enter("run", std::chrono::hours(24 * 365), [&](std::string&) { return stop(); });
}

void title_run_end(int code) {
#ifdef _WIN32
  process_end(static_cast<uint32_t>(code));
#else
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
#endif
}

void title_run_system_stderr_back(int original) {
#ifdef _WIN32
  SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(original)));
#else
  (void)original;
#endif
}
