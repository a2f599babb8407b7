// Starting a program from a Windows test. Under Wine, on a loaded machine, a start now and then
// fails at once with ERROR_INTERNAL_ERROR (the new process's start-up went wrong before it ran
// anything of its own); such a start is made again, a few times, before its failure is the test's.
#pragma once

#include <windows.h>

// `start` makes the call (CreateProcessA or CreateProcessW) and answers its result; the last error
// is the last attempt's.
template <typename Start>
BOOL test_start_process(Start&& start) {
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    if (start()) return TRUE;
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == kAttempts) {
      SetLastError(error);
      return FALSE;
    }
    Sleep(100 * attempt);
  }
}
