// The POSIX side of the clocks and sleeps: the monotonic clock as a nanosecond performance
// counter, the real-time clock as the system time, absolute monotonic sleeps as the
// high-resolution timers, and a condition variable with a flag as the automatic-reset kick.
#include <errno.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "runtime/kernel/threads/clock_os.h"

namespace {

// Seconds from 1601 to 1970.
constexpr uint64_t kFiletimeUnixEpoch = 11644473600ull;

thread_local bool t_failed[2] = {false, false};

std::mutex s_kick_lock;
std::condition_variable s_kick_cv;
bool s_kick_set = false;

uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

void sleep_until_ns(uint64_t deadline) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadline / 1000000000u);
  ts.tv_nsec = static_cast<long>(deadline % 1000000000u);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

// Waits for the kick until the monotonic deadline; consumes it.
void kick_wait_until_ns(uint64_t deadline) {
  std::unique_lock<std::mutex> hold(s_kick_lock);
  while (!s_kick_set) {
    const uint64_t now = monotonic_ns();
    if (now >= deadline) return;
    s_kick_cv.wait_for(hold, std::chrono::nanoseconds(deadline - now));
  }
  s_kick_set = false;
}

}  // namespace

uint64_t clock_os_counter() { return monotonic_ns(); }
uint64_t clock_os_frequency() { return 1000000000u; }
uint64_t clock_os_tick_ms() { return monotonic_ns() / 1000000u; }

uint64_t clock_os_system_time() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<uint64_t>(ts.tv_sec) + kFiletimeUnixEpoch) * 10000000u +
         static_cast<uint64_t>(ts.tv_nsec) / 100u;
}

bool clock_os_timer_wait(int which, uint64_t units, bool with_kick) {
  if (t_failed[which]) return false;
  const uint64_t deadline = monotonic_ns() + units * 100u;
  if (with_kick) {
    kick_wait_until_ns(deadline);
  } else {
    sleep_until_ns(deadline);
  }
  return true;
}

void clock_os_sleep_ms(uint64_t ms) { sleep_until_ns(monotonic_ns() + ms * 1000000u); }

bool clock_os_kick_create() { return true; }

void clock_os_kick_set() {
  {
    std::lock_guard<std::mutex> hold(s_kick_lock);
    s_kick_set = true;
  }
  s_kick_cv.notify_all();
}

void clock_os_kick_wait_ms(uint64_t ms) { kick_wait_until_ns(monotonic_ns() + ms * 1000000u); }

void clock_os_timers_fail_for_test() {
  t_failed[0] = true;
  t_failed[1] = true;
}
