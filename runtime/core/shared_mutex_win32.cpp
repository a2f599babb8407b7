// The runtime's reader/writer lock on Windows: the system's slim reader/writer lock, kept in the
// pointer-sized word of SharedMutex (see shared_mutex.h).
#include <windows.h>

#include "runtime/core/shared_mutex.h"

static_assert(sizeof(SRWLOCK) == sizeof(void*) && alignof(SRWLOCK) <= alignof(void*),
              "a slim reader/writer lock fits SharedMutex's word");

namespace {
constexpr SRWLOCK kFree = SRWLOCK_INIT;
static_assert(kFree.Ptr == nullptr,
              "a free slim reader/writer lock is zero, as SharedMutex starts");

PSRWLOCK srw(void** state) { return reinterpret_cast<PSRWLOCK>(state); }
}  // namespace

void SharedMutex::lock() { AcquireSRWLockExclusive(srw(&state_)); }
bool SharedMutex::try_lock() { return TryAcquireSRWLockExclusive(srw(&state_)) != 0; }
void SharedMutex::unlock() { ReleaseSRWLockExclusive(srw(&state_)); }
void SharedMutex::lock_shared() { AcquireSRWLockShared(srw(&state_)); }
bool SharedMutex::try_lock_shared() { return TryAcquireSRWLockShared(srw(&state_)) != 0; }
void SharedMutex::unlock_shared() { ReleaseSRWLockShared(srw(&state_)); }
