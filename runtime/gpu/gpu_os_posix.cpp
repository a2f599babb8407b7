// The host side of the GPU seam for the tests and benchmarks on the build host.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>

#include "runtime/gpu/gpu_os.h"

namespace {
// Shared by the creator and the new thread: done is written by the thread and therefore atomic,
// while joined is touched only by the waiting side.
struct PosixThread {
  pthread_t id;
  void (*fn)(void*);
  void* arg;
  std::atomic<int> done{0};
  bool joined = false;
};

void* trampoline(void* p) {
  // The release store comes after fn has returned, so a waiter that reads done as 1 also sees what
  // fn wrote.
  auto* t = static_cast<PosixThread*>(p);
  t->fn(t->arg);
  t->done.store(1, std::memory_order_release);
  return nullptr;
}
}  // namespace

void* gpu_thread_create(void (*fn)(void*), void* arg, GpuThreadFailure* failure) {
  auto* t = new (std::nothrow) PosixThread;
  // Stands as the reported error when the allocation fails, because pthread_create, which returns
  // its error code directly, is then not called.
  int error = ENOMEM;
  if (t != nullptr) {
    t->fn = fn;
    t->arg = arg;
    error = pthread_create(&t->id, nullptr, trampoline, t);
    if (error == 0) return t;
  }
  delete t;
  if (failure != nullptr) {
    failure->call = "pthread_create";
    failure->code = static_cast<uint32_t>(error);
  }
  return nullptr;
}

bool gpu_thread_wait(void* thread, uint32_t ms) {
  auto* t = static_cast<PosixThread*>(thread);
  // Counts sleeps of one millisecond, not measured time, so the real wait can run longer than ms.
  // With ms = 0 the flag is tested once without sleeping.
  for (uint32_t waited = 0;; ++waited) {
    if (t->done.load(std::memory_order_acquire)) {
      // A thread may be joined only once, so a repeated wait skips the join and still answers
      // true.
      if (!t->joined) pthread_join(t->id, nullptr);
      t->joined = true;
      return true;
    }
    if (waited >= ms) return false;
    timespec ts{0, 1000000};
    nanosleep(&ts, nullptr);
  }
}

void gpu_thread_close(void* thread) {
  auto* t = static_cast<PosixThread*>(thread);
  if (!t->joined) {
    pthread_detach(t->id);  // abandoned: the record is left to the thread
    return;
  }
  delete t;
}

void gpu_yield() { sched_yield(); }

uint32_t gpu_host_tick_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Seconds are widened to 64 bits before the multiplication and the sum is then cut to 32: 5 s
  // and 250000000 ns give 5250.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

bool gpu_file_exists(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}
