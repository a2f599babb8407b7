#include "runtime/kernel/kernel_log.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "runtime/core/env_switches.h"
#include "runtime/core/host_file.h"

namespace {

std::atomic<int> s_threshold{kKernelLogInfo};
// The lock is a plain static mutex that lives for the whole process, so a line written while
// another thread closes the log never meets a destroyed lock; the initialised flag says whether
// lines take it (and go to the file) or not.
std::mutex s_lock;
std::atomic<bool> s_initialised{false};
std::FILE* s_file = nullptr;  // guarded by s_lock

int clamp_level(long v) { return v < 0 ? 0 : v > 4 ? 4 : static_cast<int>(v); }

}  // namespace

const char* kernel_log_level_name(int level) {
  static const char* const kNames[] = {"ERROR", "WARN ", "INFO ", "DEBUG", "TRACE"};
  return level >= 0 && level <= 4 ? kNames[level] : "?????";
}

int kernel_log_threshold() { return s_threshold.load(std::memory_order_relaxed); }

void kernel_log_threshold_set(int level) {
  s_threshold.store(clamp_level(level), std::memory_order_relaxed);
}

void kernel_log_open() {
  {
    std::lock_guard<std::mutex> hold(s_lock);
    const char* name = env_text(EnvSwitch::kXboxKernelLog);
    if (s_file != nullptr) std::fclose(s_file);
#ifdef _WIN32
    // By its long form, whatever the path's length (the log beside a program in a folder of 244
    // characters passes 259), and not handed to processes started meanwhile: under Wine its own
    // service processes, started from whichever process first needs them, inherit what is
    // inheritable and hold it open for as long as they run, so the log could be neither replaced
    // nor removed.
    s_file = host_file_open(name, "w");  // none: the lines go to standard error
#else
    s_file = std::fopen(name, "w");  // none: the lines go to standard error
#endif
    s_initialised.store(true, std::memory_order_release);
  }
  if (env_set(EnvSwitch::kXboxLogLevel)) {
    // atoi's reading (leading blanks, sign, digits, anything else stops it; nothing read is 0),
    // without its undefined overflow, clamped to the levels.
    kernel_log_threshold_set(static_cast<int>(env_int(EnvSwitch::kXboxLogLevel)));
  }
}

void kernel_log_close() {
  std::lock_guard<std::mutex> hold(s_lock);
  if (s_file != nullptr) std::fclose(s_file);
  s_file = nullptr;
  s_initialised.store(false, std::memory_order_release);
}

void kernel_log(int level, const char* tag, const char* fmt, ...) {
  if (level > s_threshold.load(std::memory_order_relaxed)) return;

  // The time is taken before the lock: lines may be out of time order by a few milliseconds.
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &secs);
#else
  localtime_r(&secs, &local);
#endif
  char when[32];
  std::snprintf(when, sizeof when, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms < 0 ? ms + 1000 : ms));

  std::unique_lock<std::mutex> hold(s_lock, std::defer_lock);
  if (s_initialised.load(std::memory_order_acquire)) hold.lock();
  std::FILE* out = hold.owns_lock() && s_file != nullptr ? s_file : stderr;
  std::fprintf(out, "[%s] %s [%-6s] ", when, kernel_log_level_name(level), tag);
  va_list args;
  va_start(args, fmt);
  std::vfprintf(out, fmt, args);
  va_end(args);
  std::fputc('\n', out);
  std::fflush(out);
}
