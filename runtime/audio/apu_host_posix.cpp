// The APU's host services on the standard library (host tests).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runtime/audio/apu_host.h"

// One mutex serves both condition variables, so a caller takes apu_lock, checks its condition and
// waits, and still holds the lock when the wait returns. Waits can end spuriously or by time-out
// without saying which, so the condition must be checked again.
struct ApuHostSync {
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable idle;
};

ApuHostSync* apu_sync_create() { return new ApuHostSync; }
void apu_sync_destroy(ApuHostSync* s) { delete s; }
void apu_lock(ApuHostSync* s) { s->lock.lock(); }
void apu_unlock(ApuHostSync* s) { s->lock.unlock(); }
void apu_wake(ApuHostSync* s) { s->wake.notify_all(); }
void apu_wait_wake(ApuHostSync* s, int ms) {
  // The caller already owns the mutex, so it is adopted here; release() below stops the destructor
  // from unlocking it.
  std::unique_lock<std::mutex> held(s->lock, std::adopt_lock);
  if (ms < 0) s->wake.wait(held);
  else s->wake.wait_for(held, std::chrono::milliseconds(ms));
  held.release();
}
void apu_signal_idle(ApuHostSync* s) { s->idle.notify_all(); }
void apu_wait_idle(ApuHostSync* s) {
  std::unique_lock<std::mutex> held(s->lock, std::adopt_lock);
  s->idle.wait_for(held, std::chrono::milliseconds(10));
  held.release();
}
void* apu_thread_start(void (*fn)(void*), void* arg) {
  auto* t = new std::thread(fn, arg);
  // A std::thread destroyed while joinable terminates the process; once detached, it can't be
  // joined through the returned pointer.
  t->detach();
  return t;
}
int64_t apu_clock_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
void apu_yield() { std::this_thread::yield(); }
void apu_sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
