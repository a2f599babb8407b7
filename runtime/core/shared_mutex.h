// The runtime's reader/writer lock: any number of holders in shared mode, or one in exclusive
// mode. On Windows it is the system's slim reader/writer lock (shared_mutex_win32.cpp): the
// toolchain's std::shared_mutex there rests on the reader/writer lock of its POSIX threads
// library, which under contention lets an exclusive holder in beside shared ones and leaves
// waiters asleep on a free lock (seen under Wine), so no code of the Windows build uses it.
// Elsewhere it is the standard library's std::shared_mutex.
//
// It has the standard members (lock, try_lock, unlock and their _shared forms), so that
// std::unique_lock, std::shared_lock and std::lock_guard hold it. It is recursive in neither mode
// (a thread that holds it shared and asks again may wait behind an exclusive waiter for good), and
// a hold is released by the thread that took it. A lock of static storage is ready before any
// constructor runs (on Windows it is one pointer-sized word, zero when free).
#pragma once

#ifndef _WIN32
#include <shared_mutex>
#endif

class SharedMutex {
 public:
#ifdef _WIN32
  constexpr SharedMutex() noexcept = default;
#else
  SharedMutex() noexcept = default;
#endif
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void lock();
  bool try_lock();
  void unlock();
  void lock_shared();
  bool try_lock_shared();
  void unlock_shared();

 private:
#ifdef _WIN32
  void* state_ = nullptr;  // the slim reader/writer lock itself (SRWLOCK_INIT is all zero)
#else
  std::shared_mutex lock_;
#endif
};

#ifndef _WIN32
inline void SharedMutex::lock() { lock_.lock(); }
inline bool SharedMutex::try_lock() { return lock_.try_lock(); }
inline void SharedMutex::unlock() { lock_.unlock(); }
inline void SharedMutex::lock_shared() { lock_.lock_shared(); }
inline bool SharedMutex::try_lock_shared() { return lock_.try_lock_shared(); }
inline void SharedMutex::unlock_shared() { lock_.unlock_shared(); }
#endif
