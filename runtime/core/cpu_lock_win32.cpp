// The host thread id of the guest CPU lock's trace lines.
#include <windows.h>

unsigned long cpu_lock_thread_id() { return GetCurrentThreadId(); }
