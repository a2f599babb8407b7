// Host objects on Windows: the system's own events, mutexes and semaphores.
#include <windows.h>

#include <cstdio>
#include <string>

#include "runtime/kernel/threads/sync_os.h"

namespace {

HANDLE as_handle(uint64_t h) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(h)); }
uint64_t as_value(HANDLE h) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)); }

// Named objects live in the session's namespace; the process id keeps two running copies of the
// program apart.
std::wstring host_object_name(const char* name) {
  // The longest prefix is 7 letters and punctuation, 10 digits, a dot and the terminator, 19 in
  // all, so 48 holds it. Process 1234 and the name Save give recomp.1234.Save.
  wchar_t prefix[48];
  std::swprintf(prefix, 48, L"recomp.%lu.", static_cast<unsigned long>(GetCurrentProcessId()));
  std::wstring out = prefix;
  // The step through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9. The name must not be null here.
  for (const char* p = name; *p != '\0'; ++p) out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return out;
}

OsCreated finish(HANDLE h) {
  OsCreated made;
  // Read before another call can change the thread's last error. A create call that opens an
  // existing name still returns a handle, so only ERROR_ALREADY_EXISTS tells the two cases apart.
  const DWORD error = GetLastError();
  if (h == nullptr) {
    made.error = error;
    return made;
  }
  made.handle = as_value(h);
  made.existed = error == ERROR_ALREADY_EXISTS;
  return made;
}

}  // namespace

OsCreated os_event_create(bool manual_reset, bool signalled, const char* name) {
  const std::wstring wide = name != nullptr ? host_object_name(name) : std::wstring();
  // Cleared after the name is built, so an error left by an earlier call cannot pass for
  // ERROR_ALREADY_EXISTS in finish.
  SetLastError(0);
  // An unnamed object needs a null name pointer, not an empty string.
  return finish(CreateEventW(nullptr, manual_reset, signalled, name ? wide.c_str() : nullptr));
}

OsCreated os_mutex_create(bool owned, const char* name) {
  const std::wstring wide = name != nullptr ? host_object_name(name) : std::wstring();
  SetLastError(0);
  return finish(CreateMutexW(nullptr, owned, name ? wide.c_str() : nullptr));
}

OsCreated os_semaphore_create(int32_t initial, int32_t maximum, const char* name) {
  const std::wstring wide = name != nullptr ? host_object_name(name) : std::wstring();
  SetLastError(0);
  return finish(CreateSemaphoreW(nullptr, initial, maximum, name ? wide.c_str() : nullptr));
}

bool os_event_set(uint64_t h) { return SetEvent(as_handle(h)) != 0; }
bool os_event_reset(uint64_t h) { return ResetEvent(as_handle(h)) != 0; }
bool os_event_pulse(uint64_t h) { return PulseEvent(as_handle(h)) != 0; }
bool os_mutex_release(uint64_t h) { return ReleaseMutex(as_handle(h)) != 0; }

bool os_semaphore_release(uint64_t h, int32_t count, int32_t* previous) {
  // The host refuses a count that would pass the maximum and then releases nothing; *previous
  // stays untouched on failure.
  LONG before = 0;
  const BOOL ok = ReleaseSemaphore(as_handle(h), count, &before);
  if (ok && previous != nullptr) *previous = before;
  return ok != 0;
}

uint32_t os_wait(const uint64_t* handles, uint32_t count, bool wait_all, uint32_t ms,
                 bool alertable) {
  HANDLE list[kOsMaxWaitObjects];
  if (count == 0 || count > kOsMaxWaitObjects) return kOsWaitFailed;
  for (uint32_t i = 0; i < count; ++i) list[i] = as_handle(handles[i]);
  // The host's code goes back raw: the index of the object that ended a wait-any, 0x80 plus the
  // index for an abandoned mutex, or the timeout, alert or failure code.
  return WaitForMultipleObjectsEx(count, list, wait_all, ms, alertable);
}

uint32_t os_signal_and_wait(uint64_t signal, uint64_t wait, uint32_t ms, bool alertable) {
  return SignalObjectAndWait(as_handle(signal), as_handle(wait), ms, alertable);
}

bool os_same_object(uint64_t a, uint64_t b) {
  if (a == b) return true;
  // CompareObjectHandles exists from Windows 10 (and in Wine); without it only equal values match.
  using CompareFn = BOOL(WINAPI*)(HANDLE, HANDLE);
  static const CompareFn compare = [] {
    HMODULE base = GetModuleHandleW(L"kernelbase.dll");
    return base ? reinterpret_cast<CompareFn>(
                      reinterpret_cast<void*>(GetProcAddress(base, "CompareObjectHandles")))
                : nullptr;
  }();
  return compare != nullptr && compare(as_handle(a), as_handle(b)) != 0;
}

void os_handle_close(uint64_t h) { CloseHandle(as_handle(h)); }

bool os_handle_duplicate(uint64_t h, bool close_source, bool same_access, uint64_t* out) {
  HANDLE dup = nullptr;
  (void)same_access;
  // With DUPLICATE_CLOSE_SOURCE the host closes the source even when the duplication fails, so the
  // caller must not use h again either way.
  const DWORD options = close_source ? DUPLICATE_CLOSE_SOURCE : 0;
  const HANDLE self = GetCurrentProcess();
  // The console's objects carry no access rights: a duplicate can always do what the original
  // can. (Without the same-access flag the host would grant no access at all.)
  const BOOL ok = DuplicateHandle(self, as_handle(h), self, &dup, 0, FALSE,
                                  options | DUPLICATE_SAME_ACCESS);
  if (!ok) return false;
  *out = as_value(dup);
  return true;
}

uint32_t os_last_error() { return GetLastError(); }

uint64_t os_system_time() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // Widened before the shift, as the high half is only 32 bits. One step of it is 2^32 units of
  // 100 ns, about 429 seconds.
  return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

uint32_t os_thread_id() { return GetCurrentThreadId(); }
void os_yield() { SwitchToThread(); }
