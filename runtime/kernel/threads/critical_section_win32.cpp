// Host locks of the guest critical sections on Windows.
#include <windows.h>

#include "runtime/kernel/threads/critical_section_os.h"

struct CsHostLock {
  CRITICAL_SECTION cs;
};

// Windows does not allow an initialized CRITICAL_SECTION to be moved or copied, so the struct
// stays on the heap and callers hold only its pointer.
CsHostLock* cs_host_lock_create() {
  auto* lock = new CsHostLock;
  InitializeCriticalSection(&lock->cs);
  return lock;
}
// Must run last: no thread may still own the lock.
void cs_host_lock_destroy(CsHostLock* lock) {
  DeleteCriticalSection(&lock->cs);
  delete lock;
}
void cs_host_enter(CsHostLock* lock) { EnterCriticalSection(&lock->cs); }
bool cs_host_try_enter(CsHostLock* lock) { return TryEnterCriticalSection(&lock->cs) != 0; }
void cs_host_leave(CsHostLock* lock) { LeaveCriticalSection(&lock->cs); }
