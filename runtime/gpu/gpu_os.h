// The host seam of the GPU front end: the device thread, the processor yield, the host
// millisecond tick and a file-existence test (gpu_os_win32.cpp / gpu_os_posix.cpp).
#pragma once

#include <cstdint>

// Why a host thread was not created: the host call that failed and its error (an HRESULT on
// Windows, an errno value on the build host).
struct GpuThreadFailure {
  const char* call = "";
  uint32_t code = 0;
};
// A host thread running fn(arg); null when it cannot be created, and then the failure in
// *failure (when given).
void* gpu_thread_create(void (*fn)(void*), void* arg, GpuThreadFailure* failure = nullptr);
// Waits up to ms for the thread to end; true when it has ended.
bool gpu_thread_wait(void* thread, uint32_t ms);
// Releases the thread's handle (the thread itself is not stopped).
void gpu_thread_close(void* thread);
// Gives up the rest of the time slice (a zero-length sleep).
void gpu_yield();
// The host millisecond tick (wraps at 2^32).
uint32_t gpu_host_tick_ms();
// Whether a file of that name exists and can be opened for reading.
bool gpu_file_exists(const char* path);
