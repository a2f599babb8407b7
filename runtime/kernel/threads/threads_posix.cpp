// The host threads of the guest threads on hosts other than Windows: plain detached threads. The
// host knows no suspension and no thread alerts; affinity is not set.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <new>

#include "runtime/kernel/threads/threads_os.h"

namespace {

struct ThreadStart {
  uint32_t (*entry)(void*);
  void* arg;
};

void* thread_proc(void* p) {
  ThreadStart start = *static_cast<ThreadStart*>(p);
  delete static_cast<ThreadStart*>(p);
  start.entry(start.arg);
  return nullptr;
}

// Thread "handles" here are only tokens: distinct, never 0, never a host object.
std::atomic<uint64_t> s_next_token{0x7E5D000000000001ull};

constexpr uint32_t kErrorNotSupported = 50;

}  // namespace

uint64_t thread_os_start(uint32_t (*entry)(void*), void* arg) {
  auto* start = new (std::nothrow) ThreadStart{entry, arg};
  if (start == nullptr) return 0;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int r = pthread_create(&thread, &attr, thread_proc, start);
  pthread_attr_destroy(&attr);
  if (r != 0) {
    delete start;
    return 0;
  }
  return s_next_token.fetch_add(1);
}

void thread_os_sleep(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

bool thread_os_sleep_alertable(uint32_t ms) {
  thread_os_sleep(ms);
  return false;
}

void thread_os_yield() { sched_yield(); }

bool thread_os_alert(uint64_t, uint32_t* error) {
  *error = kErrorNotSupported;
  return false;
}

bool thread_os_suspend(uint64_t, uint32_t*, uint32_t* error) {
  *error = kErrorNotSupported;
  return false;
}

bool thread_os_resume(uint64_t, uint32_t*, uint32_t* error) {
  *error = kErrorNotSupported;
  return false;
}

int64_t thread_os_system_time() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // 1601-01-01 to 1970-01-01 in 100-ns units.
  constexpr int64_t kEpochDelta = 116444736000000000LL;
  return kEpochDelta + static_cast<int64_t>(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100;
}

bool thread_os_process_mask(uint64_t* mask) {
  *mask = 1;
  return true;
}

bool thread_os_set_affinity(uint64_t) { return false; }
