// Host locks of the guest critical sections on hosts other than Windows.
#include <mutex>
#include <shared_mutex>

#include "runtime/kernel/threads/critical_section_os.h"

struct CsHostLock {
  std::recursive_mutex m;
};

namespace {
std::shared_mutex s_table_lock;
}  // namespace

CsHostLock* cs_host_lock_create() { return new CsHostLock; }
void cs_host_lock_destroy(CsHostLock* lock) { delete lock; }
void cs_host_enter(CsHostLock* lock) { lock->m.lock(); }
bool cs_host_try_enter(CsHostLock* lock) { return lock->m.try_lock(); }
void cs_host_leave(CsHostLock* lock) { lock->m.unlock(); }

void cs_table_lock_shared() { s_table_lock.lock_shared(); }
void cs_table_unlock_shared() { s_table_lock.unlock_shared(); }
void cs_table_lock_exclusive() { s_table_lock.lock(); }
void cs_table_unlock_exclusive() { s_table_lock.unlock(); }
