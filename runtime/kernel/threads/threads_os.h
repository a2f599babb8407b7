// The host-thread seam of the guest threads: starting host threads, sleeping, alerting,
// suspending, the system time and processor affinity.
//
// Windows uses the system's threads (threads_win32.cpp). Other hosts get plain threads with the
// same answers where they have them (threads_posix.cpp): no suspension, no alerts, no affinity.
#pragma once

#include <cstdint>

// Starts a host thread running entry(arg); its exit code is entry's result. Gives the host thread
// handle, or 0 when no thread could be started.
uint64_t thread_os_start(uint32_t (*entry)(void*), void* arg);
// Sleeps; the alertable form answers true when a queued host APC ended the sleep.
void thread_os_sleep(uint32_t ms);
bool thread_os_sleep_alertable(uint32_t ms);
void thread_os_yield();
// Queues a host APC that does nothing to the thread, which ends an alertable wait there. false
// with the host error on failure.
bool thread_os_alert(uint64_t thread, uint32_t* error);
// Suspends / resumes; the previous suspend count on success, false with the host error otherwise.
bool thread_os_suspend(uint64_t thread, uint32_t* previous, uint32_t* error);
bool thread_os_resume(uint64_t thread, uint32_t* previous, uint32_t* error);
// The host's system time as a FILETIME (100-ns units since 1601).
int64_t thread_os_system_time();
// The processors the process may use (false when unknown), and pinning the calling thread to a
// mask (false when the host refuses).
bool thread_os_process_mask(uint64_t* mask);
bool thread_os_set_affinity(uint64_t mask);
