// The timer thread's host services on hosts other than Windows: a monotonic tick count, no
// multimedia timer, and never-armed waitable timers stood in for by never-signalled events.
#include <chrono>

#include "runtime/kernel/threads/sync_os.h"
#include "runtime/kernel/threads/timers_os.h"

uint64_t timers_os_tick_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool timers_os_time_begin_period(uint32_t) { return false; }

uint64_t timers_os_waitable_create(uint32_t* error) {
  const OsCreated made = os_event_create(true, false, nullptr);
  if (made.handle == 0 && error != nullptr) *error = made.error;
  return made.handle;
}

bool timers_os_waitable_cancel(uint64_t timer) { return timer != 0; }
