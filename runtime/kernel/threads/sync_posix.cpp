// Host objects on hosts other than Windows: an in-process stand-in with the Windows answers, so
// that the portable logic above it runs in the host tests. One lock and one condition variable
// serve every object; there are no APCs (alertable waits end only by signal or timeout) and no
// abandoned mutexes. A pulse releases the threads waiting at that moment.
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <atomic>
#include <functional>

#include "runtime/kernel/threads/sync_os.h"

namespace {

// The kind is fixed at creation and decides which fields of Object count, what makes a wait ready,
// and which calls accept a handle to it.
enum class Kind { kEvent, kMutex, kSemaphore };

// One struct serves the three kinds: an event uses manual, signalled and pulses, a semaphore count
// and maximum, a mutex owner and recursion. Fields are read and changed with s_lock held.
struct Object {
  Kind kind = Kind::kEvent;
  bool manual = false;
  bool signalled = false;
  // Counts pulses and never goes back. A waiter compares it with the value it saw at its start, so
  // a pulse reaches threads already waiting and not later ones.
  uint64_t pulses = 0;
  int32_t count = 0;
  int32_t maximum = 0;
  // The self_id() of the holder, 0 while the mutex is free.
  uint32_t owner = 0;
  uint32_t recursion = 0;
};

// The table and its condition are never destroyed: guest threads (the timer thread, the vertical
// blank's acknowledgement thread) wait on and signal their objects until the process ends, also
// while the exit handlers run.
std::mutex s_lock;
std::condition_variable& s_changed = *new std::condition_variable;
// Several handles may share one object; it lives until the last handle is erased and the last wait
// on it has returned.
std::map<uint64_t, std::shared_ptr<Object>>& s_handles = *new std::map<uint64_t, std::shared_ptr<Object>>;
// Weak, so that a name does not keep its object alive.
std::map<std::string, std::weak_ptr<Object>>& s_names = *new std::map<std::string, std::weak_ptr<Object>>;
uint64_t s_next = 0x1000;
// Written on failure and not cleared by success, so it means something only right after a failed
// call on the same thread.
thread_local uint32_t t_error = 0;

// Numbers threads from 1 in the order they first ask, which leaves 0 free to mean an unowned
// mutex.
uint32_t self_id() {
  thread_local uint32_t id = 0;
  static std::atomic<uint32_t> next{1};
  if (id == 0) id = next.fetch_add(1);
  return id;
}

// The caller holds s_lock. Handle values only grow, so a closed handle is not handed out again and
// later calls on it fail.
uint64_t add_locked(std::shared_ptr<Object> object) {
  const uint64_t h = s_next;
  s_next += 4;
  s_handles[h] = std::move(object);
  return h;
}

std::shared_ptr<Object> find_locked(uint64_t h) {
  auto it = s_handles.find(h);
  return it == s_handles.end() ? nullptr : it->second;
}

// Shared by the three creates. init runs only for a new object, so opening an existing name
// ignores the requested initial state: asking for a semaphore with count 3 under a name whose
// count is 0 leaves it 0.
OsCreated create(Kind kind, const char* name, const std::function<void(Object&)>& init) {
  std::lock_guard<std::mutex> hold(s_lock);
  OsCreated made;
  if (name != nullptr) {
    auto it = s_names.find(name);
    if (it != s_names.end()) {
      // An entry whose object is gone locks to null; the code then falls through and the new
      // object takes over the name.
      if (auto existing = it->second.lock()) {
        if (existing->kind != kind) {
          made.error = t_error = kOsErrorInvalidHandle;
          return made;
        }
        made.handle = add_locked(existing);
        made.existed = true;
        return made;
      }
    }
  }
  auto object = std::make_shared<Object>();
  object->kind = kind;
  init(*object);
  if (name != nullptr) s_names[name] = object;
  made.handle = add_locked(object);
  return made;
}

// Tests without changing anything, so that a wait for all can look at every object before it takes
// one. A mutex is ready for its own holder too, which makes it recursive.
bool ready(const Object& o, uint32_t self, uint64_t pulses_at_start) {
  switch (o.kind) {
    case Kind::kEvent:
      return o.signalled || o.pulses != pulses_at_start;
    case Kind::kMutex:
      return o.owner == 0 || o.owner == self;
    case Kind::kSemaphore:
      return o.count > 0;
  }
  return false;
}

// Takes what ready() found, under the same hold of s_lock. A manual-reset event stays signalled;
// an auto-reset event lets one waiter through per set.
void consume(Object& o, uint32_t self) {
  switch (o.kind) {
    case Kind::kEvent:
      if (!o.manual) o.signalled = false;
      break;
    case Kind::kMutex:
      o.owner = self;
      ++o.recursion;
      break;
    case Kind::kSemaphore:
      --o.count;
      break;
  }
}

// Looks up h, checks its kind and runs f under s_lock, then wakes the waiters to test their
// objects again. f must not take s_lock itself, and sets t_error when it answers false.
template <class F>
bool with_object(uint64_t h, Kind kind, F f) {
  std::lock_guard<std::mutex> hold(s_lock);
  auto o = find_locked(h);
  if (!o || o->kind != kind) {
    t_error = kOsErrorInvalidHandle;
    return false;
  }
  const bool ok = f(*o);
  s_changed.notify_all();
  return ok;
}

}  // namespace

OsCreated os_event_create(bool manual_reset, bool signalled, const char* name) {
  return create(Kind::kEvent, name, [&](Object& o) {
    o.manual = manual_reset;
    o.signalled = signalled;
  });
}

OsCreated os_mutex_create(bool owned, const char* name) {
  const uint32_t self = self_id();
  return create(Kind::kMutex, name, [&](Object& o) {
    if (owned) {
      o.owner = self;
      o.recursion = 1;
    }
  });
}

OsCreated os_semaphore_create(int32_t initial, int32_t maximum, const char* name) {
  // Checked before create(), so bad counts are refused even when the name exists. The later room
  // calculation relies on 0 <= count <= maximum.
  if (maximum <= 0 || initial < 0 || initial > maximum) {
    t_error = 87;
    OsCreated made;
    made.error = 87;
    return made;
  }
  return create(Kind::kSemaphore, name, [&](Object& o) {
    o.count = initial;
    o.maximum = maximum;
  });
}

bool os_event_set(uint64_t h) {
  return with_object(h, Kind::kEvent, [](Object& o) { return o.signalled = true; });
}
bool os_event_reset(uint64_t h) {
  return with_object(h, Kind::kEvent, [](Object& o) {
    o.signalled = false;
    return true;
  });
}
bool os_event_pulse(uint64_t h) {
  return with_object(h, Kind::kEvent, [](Object& o) {
    o.signalled = false;
    ++o.pulses;
    return true;
  });
}
bool os_mutex_release(uint64_t h) {
  const uint32_t self = self_id();
  return with_object(h, Kind::kMutex, [&](Object& o) {
    if (o.owner != self) {
      t_error = kOsErrorNotOwner;
      return false;
    }
    // Each successful wait by the holder adds one to recursion, so two waits need two releases
    // before another thread can get in.
    if (--o.recursion == 0) o.owner = 0;
    return true;
  });
}
bool os_semaphore_release(uint64_t h, int32_t count, int32_t* previous) {
  return with_object(h, Kind::kSemaphore, [&](Object& o) {
    // Compares with the room left instead of adding first, which could overflow. With maximum 2
    // and count 1, releasing 2 is refused because 2 > 1, and count and *previous stay as they
    // were.
    if (count <= 0 || count > o.maximum - o.count) {
      t_error = count <= 0 ? 87 : kOsErrorTooManyPosts;
      return false;
    }
    if (previous != nullptr) *previous = o.count;
    o.count += count;
    return true;
  });
}

uint32_t os_wait(const uint64_t* handles, uint32_t count, bool wait_all, uint32_t ms,
                 bool /*alertable*/) {
  if (count == 0 || count > kOsMaxWaitObjects) {
    t_error = 87;
    return kOsWaitFailed;
  }
  const uint32_t self = self_id();
  // Fixed once, so that wake-ups for other objects do not lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock<std::mutex> hold(s_lock);
  std::shared_ptr<Object> objects[kOsMaxWaitObjects];
  uint64_t pulses[kOsMaxWaitObjects];
  for (uint32_t i = 0; i < count; ++i) {
    objects[i] = find_locked(handles[i]);
    if (!objects[i]) {
      t_error = kOsErrorInvalidHandle;
      return kOsWaitFailed;
    }
    // With 0 noted here, a pulse during the wait makes the counter 1 and the object ready; a wait
    // begun afterwards notes 1 and sees nothing.
    pulses[i] = objects[i]->pulses;
  }
  // As on Windows, a wait for all that names one object twice (by any handles) is refused: it
  // would otherwise take two counts of a semaphore, or two of a mutex's holds, at once.
  if (wait_all) {
    for (uint32_t i = 0; i < count; ++i) {
      for (uint32_t j = i + 1; j < count; ++j) {
        if (objects[i] == objects[j]) {
          t_error = 87;
          return kOsWaitFailed;
        }
      }
    }
  }
  for (;;) {
    if (wait_all) {
      bool all = true;
      // Nothing is consumed until all are ready, so a wait that times out has taken nothing.
      for (uint32_t i = 0; i < count && all; ++i) all = ready(*objects[i], self, pulses[i]);
      if (all) {
        for (uint32_t i = 0; i < count; ++i) consume(*objects[i], self);
        s_changed.notify_all();
        return 0;
      }
    } else {
      // The lowest ready index wins, and only that object is consumed.
      for (uint32_t i = 0; i < count; ++i) {
        if (ready(*objects[i], self, pulses[i])) {
          consume(*objects[i], self);
          s_changed.notify_all();
          return i;
        }
      }
    }
    if (ms == kOsInfinite) {
      // The condition is shared by every object, so a wake-up proves nothing; the loop tests
      // again.
      s_changed.wait(hold);
    } else if (s_changed.wait_until(hold, deadline) == std::cv_status::timeout) {
      // Timed out: the loop takes one last look only if something changed meanwhile.
      bool any = false;
      bool all = true;
      for (uint32_t i = 0; i < count; ++i) {
        const bool r = ready(*objects[i], self, pulses[i]);
        any = any || r;
        all = all && r;
      }
      // If the objects are ready now, the next pass consumes them, since the lock is held from
      // here until then.
      if (wait_all ? !all : !any) return kOsWaitTimeout;
    }
  }
}

uint32_t os_signal_and_wait(uint64_t signal, uint64_t wait, uint32_t ms, bool alertable) {
  Kind kind;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    auto o = find_locked(signal);
    if (!o) {
      t_error = kOsErrorInvalidHandle;
      return kOsWaitFailed;
    }
    kind = o->kind;
  }
  const bool ok = kind == Kind::kEvent     ? os_event_set(signal)
                  : kind == Kind::kMutex   ? os_mutex_release(signal)
                                           : os_semaphore_release(signal, 1, nullptr);
  // A refused signal, such as a mutex the caller does not own, ends the call before any wait;
  // t_error keeps the reason.
  if (!ok) return kOsWaitFailed;
  return os_wait(&wait, 1, true, ms, alertable);
}

void os_handle_close(uint64_t h) {
  std::lock_guard<std::mutex> hold(s_lock);
  s_handles.erase(h);
  // Drops the names whose objects have gone. An object that a running wait still holds keeps its
  // name for now; create() copes with an entry left behind.
  for (auto it = s_names.begin(); it != s_names.end();) {
    it = it->second.expired() ? s_names.erase(it) : std::next(it);
  }
}

bool os_same_object(uint64_t a, uint64_t b) {
  if (a == b) return true;
  std::lock_guard<std::mutex> hold(s_lock);
  // Compares object identity, so duplicates match. Two different unknown handles answer false, not
  // a match of two nulls.
  const auto first = find_locked(a);
  return first && first == find_locked(b);
}

bool os_handle_duplicate(uint64_t h, bool close_source, bool /*same_access*/, uint64_t* out) {
  std::lock_guard<std::mutex> hold(s_lock);
  auto o = find_locked(h);
  if (!o) {
    t_error = kOsErrorInvalidHandle;
    return false;
  }
  *out = add_locked(o);
  // The new handle already holds the object, so closing the source cannot destroy it or free its
  // name.
  if (close_source) s_handles.erase(h);
  return true;
}

uint32_t os_last_error() { return t_error; }

uint64_t os_system_time() {
  constexpr uint64_t kEpochDelta = 116444736000000000ull;  // 1601-01-01 to 1970-01-01
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return kEpochDelta +
         static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

uint32_t os_thread_id() { return self_id(); }
void os_yield() { sched_yield(); }
