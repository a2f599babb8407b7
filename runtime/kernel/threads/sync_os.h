// The host-object seam of the guest handle table, the object shadows and the synchronisation
// exports: events, mutexes, semaphores, waits and handle duplication on the host.
//
// On Windows these are the system's own objects (sync_win32.cpp). Other hosts get a small
// in-process stand-in with the same answers (sync_posix.cpp), so that the portable logic above it
// runs under the sanitizers; it knows no APCs and no abandoned mutexes.
//
// Host handles are 64-bit values; 0 is none and all ones is the host's invalid-handle value.
#pragma once

#include <cstdint>

inline constexpr uint64_t kHostInvalidHandle = ~uint64_t{0};
inline constexpr uint64_t kHostCurrentProcess = ~uint64_t{0};     // pseudo-handle -1
inline constexpr uint64_t kHostCurrentThread = ~uint64_t{0} - 1;  // pseudo-handle -2

// Host wait results, as the host reports them.
inline constexpr uint32_t kOsWaitAbandoned0 = 0x80;
inline constexpr uint32_t kOsWaitIoCompletion = 0xC0;
inline constexpr uint32_t kOsWaitTimeout = 0x102;
inline constexpr uint32_t kOsWaitFailed = 0xFFFFFFFF;
inline constexpr uint32_t kOsInfinite = 0xFFFFFFFF;
// The host's most objects in one wait.
inline constexpr uint32_t kOsMaxWaitObjects = 64;

// Host error codes the callers tell apart.
inline constexpr uint32_t kOsErrorInvalidHandle = 6;
inline constexpr uint32_t kOsErrorNotOwner = 288;
inline constexpr uint32_t kOsErrorAlreadyExists = 183;
inline constexpr uint32_t kOsErrorTooManyPosts = 298;

// What a create answered: the handle (0 when refused), whether a named object of that name
// existed already (the handle then names it), and the host error when refused. A name that an
// object of another kind holds is refused with kOsErrorInvalidHandle.
struct OsCreated {
  uint64_t handle = 0;
  bool existed = false;
  uint32_t error = 0;
};

// name: null for an unnamed object; otherwise bytes without a NUL, each byte one character.
OsCreated os_event_create(bool manual_reset, bool signalled, const char* name);
OsCreated os_mutex_create(bool owned, const char* name);
OsCreated os_semaphore_create(int32_t initial, int32_t maximum, const char* name);

// Each answers true on success; on failure the host error is in os_last_error().
bool os_event_set(uint64_t h);
bool os_event_reset(uint64_t h);
bool os_event_pulse(uint64_t h);
bool os_mutex_release(uint64_t h);
bool os_semaphore_release(uint64_t h, int32_t count, int32_t* previous);

// Waits as the host does: 0..count-1 (that object), kOsWaitAbandoned0 + n, kOsWaitIoCompletion,
// kOsWaitTimeout or kOsWaitFailed. count is 1..kOsMaxWaitObjects.
uint32_t os_wait(const uint64_t* handles, uint32_t count, bool wait_all, uint32_t ms,
                 bool alertable);
// Signals one object and waits on another as one step.
uint32_t os_signal_and_wait(uint64_t signal, uint64_t wait, uint32_t ms, bool alertable);

// Whether two handles name one host object (equal handles do). It waits for nothing: the bridges
// ask it before a wait for all, which the host must never see name one object twice.
bool os_same_object(uint64_t a, uint64_t b);

void os_handle_close(uint64_t h);
// Duplicates within the process; close_source closes h as well (also on failure).
bool os_handle_duplicate(uint64_t h, bool close_source, bool same_access, uint64_t* out);

uint32_t os_last_error();
// The host's system time as a FILETIME (100-ns units since 1601).
uint64_t os_system_time();
uint32_t os_thread_id();
void os_yield();
