// The Windows side of the GPU seam: the device thread is a plain host thread.
#include <windows.h>

#include <cstdio>
#include <new>

#include "runtime/gpu/gpu_os.h"

namespace {
// CreateThread passes a single pointer, so the function and its argument travel together in this
// record.
struct Start {
  void (*fn)(void*);
  void* arg;
};

DWORD WINAPI trampoline(LPVOID p) {
  // The record belongs to the thread once it runs: it is copied and freed before fn starts, so a
  // long-running fn holds no allocation.
  Start s = *static_cast<Start*>(p);
  delete static_cast<Start*>(p);
  s.fn(s.arg);
  return 0;
}
}  // namespace

void* gpu_thread_create(void (*fn)(void*), void* arg, GpuThreadFailure* failure) {
  auto* s = new (std::nothrow) Start{fn, arg};
  HANDLE h = s != nullptr ? CreateThread(nullptr, 0, trampoline, s, 0, nullptr) : nullptr;
  if (!h) {
    // The error is read before the delete, which could overwrite it. A failed allocation reports
    // ERROR_OUTOFMEMORY, 14, which becomes 0x8007000E below.
    const DWORD error = s != nullptr ? GetLastError() : ERROR_OUTOFMEMORY;
    delete s;
    if (failure != nullptr) {
      failure->call = "CreateThread";
      failure->code = static_cast<uint32_t>(HRESULT_FROM_WIN32(error));
    }
    return nullptr;
  }
  return h;
}

bool gpu_thread_wait(void* thread, uint32_t ms) {
  // A timeout and a failed wait both give false.
  return WaitForSingleObject(static_cast<HANDLE>(thread), ms) == WAIT_OBJECT_0;
}

void gpu_thread_close(void* thread) { CloseHandle(static_cast<HANDLE>(thread)); }

void gpu_yield() { Sleep(0); }

uint32_t gpu_host_tick_ms() { return GetTickCount(); }

bool gpu_file_exists(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}
