// Starting a program from a Windows test. Under Wine, on a loaded machine, a start now and then
// fails at once with ERROR_INTERNAL_ERROR (the new process's start-up went wrong before it ran
// anything of its own); such a start is made again, a few times, before its failure is the test's.
// Now and then, too, a started process ends with STATUS_DLL_INIT_FAILED before its own code ran
// (a system library's set-up failed in the loader); test_process_never_ran tells such an end.
// A test that runs its programs in a job waits for the job's processes with test_job_ended.
//
// Wine starts its desktop process (explorer.exe /desktop) from the first process of the prefix
// that needs the desktop window, as a child of that process: it joins that process's job, holds
// its standard error (the one standard handle Wine hands it) and runs for as long as any process
// uses the desktop, the test program among them. The prefix's own start-up starts it as well, but
// on a loaded machine it can come late, after the first program a test started has needed the
// desktop. So the test program asks for the desktop window itself before every start: the desktop
// process is then made by it, and never by a program under test.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/core/testing/test_wait.h"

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
  GetDesktopWindow();  // made now, if it is not yet: see above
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

// The counts of a job's processes: how many joined it in all, how many still run.
inline JOBOBJECT_BASIC_ACCOUNTING_INFORMATION test_job_counts(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr);
  return info;
}

// The processes of a job that still run, by program name and process id ("explorer.exe 200"),
// for the message of a wait for their end that failed.
inline std::string test_job_running(HANDLE job) {
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[63];
  } ids{};
  if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr)) {
    return "(not known)";
  }
  std::string running;
  for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
    const DWORD id = static_cast<DWORD>(ids.list.ProcessIdList[i]);
    std::string name = "(not known)";
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id)) {
      char path[MAX_PATH * 3];
      DWORD size = sizeof path;
      if (QueryFullProcessImageNameA(process, 0, path, &size)) {
        name.assign(path, size);
        name.erase(0, name.find_last_of('\\') + 1);
      }
      CloseHandle(process);
    }
    running += (running.empty() ? "" : ", ") + name + " " + std::to_string(id);
  }
  return running;
}

// Waits until every process of a job has ended: the message of a failed wait names those that
// still run. Those are then ended, so that none holds a file of the test's once the test ends.
inline ::testing::AssertionResult test_job_ended(HANDLE job, std::chrono::milliseconds limit) {
  ::testing::AssertionResult ended = wait_until(
      [job](std::string& seen) {
        const JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = test_job_counts(job);
        if (info.ActiveProcesses == 0) return true;
        seen = std::to_string(info.ActiveProcesses) + " of the job's " +
               std::to_string(info.TotalProcesses) + " processes still running: " +
               test_job_running(job);
        return false;
      },
      limit);
  if (!ended) {
    TerminateJobObject(job, 99);
    if (!wait_until([job] { return test_job_counts(job).ActiveProcesses == 0; })) {
      ended << "; still running after they were ended";
    } else {
      ended << "; ended";
    }
  }
  return ended;
}
