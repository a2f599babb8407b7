// Starting a program from a Windows test. Under Wine, on a loaded machine, a start now and then
// fails at once with ERROR_INTERNAL_ERROR (the new process's start-up went wrong before it ran
// anything of its own); such a start is made again, a few times, before its failure is the test's.
// Now and then, too, a started process ends with STATUS_DLL_INIT_FAILED before its own code ran
// (a system library's set-up failed in the loader); test_process_never_ran tells such an end.
#pragma once

#include <windows.h>

#include <string>

// Whether a process ended in the loader, before any code of its own ran: with
// STATUS_DLL_INIT_FAILED and nothing written to its standard output or error. Such a run can be
// made again; one that wrote anything is the program's own.
inline bool test_process_never_ran(DWORD exit_code, const std::string& out, const std::string& err) {
  constexpr DWORD kStatusDllInitFailed = 0xC0000142;
  return exit_code == kStatusDllInitFailed && out.empty() && err.empty();
}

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
