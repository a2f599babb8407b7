// Host locks of the guest critical sections on hosts other than Windows.
#include <mutex>

#include "runtime/kernel/threads/critical_section_os.h"

struct CsHostLock {
  std::recursive_mutex m;
};

CsHostLock* cs_host_lock_create() { return new CsHostLock; }
void cs_host_lock_destroy(CsHostLock* lock) { delete lock; }
void cs_host_enter(CsHostLock* lock) { lock->m.lock(); }
bool cs_host_try_enter(CsHostLock* lock) { return lock->m.try_lock(); }
void cs_host_leave(CsHostLock* lock) { lock->m.unlock(); }
