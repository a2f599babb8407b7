// The note of the case a Windows test program runs (test_case_mark_win32.cpp), in a child run of
// this program whose one case waits until it is let go (DISABLED_ keeps it out of ordinary runs).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "runtime/core/host_file.h"
#include "runtime/core/testing/test_process_win32.h"
#include "runtime/core/testing/test_wait.h"

namespace {

constexpr char kGoVariable[] = "RECOMP_CASE_MARK_TEST_GO";

std::string read_all(const std::string& path) {
  std::string text;
  host_file_read(path.c_str(), &text);
  return text;
}

// The child's case: the note is not handed on to the processes it starts, and it waits until the
// file its parent names exists.
TEST(TestCaseMarkChild, DISABLED_WaitsUntilLetGo) {
  EXPECT_EQ(GetEnvironmentVariableA("RECOMP_TEST_CASE_FILE", nullptr, 0), 0u);
  char go[MAX_PATH * 3] = {};
  ASSERT_NE(GetEnvironmentVariableA(kGoVariable, go, sizeof go), 0u);
  ASSERT_TRUE(wait_until([&] { return GetFileAttributesA(go) != INVALID_FILE_ATTRIBUTES; },
                         std::chrono::milliseconds(120000)));
}

// While the case runs the note names it; once the program's cases have all run it says so.
TEST(TestCaseMark, TheNoteNamesTheRunningCaseAndThenTheEnd) {
  char temp[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
  const std::string base = std::string(temp) + "case_mark_" + std::to_string(GetCurrentProcessId());
  const std::string mark = base + ".txt", go = base + ".go";
  DeleteFileA(mark.c_str());
  DeleteFileA(go.c_str());
  char self[MAX_PATH];
  ASSERT_NE(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
  std::string command = std::string("\"") + self +
                        "\" --gtest_also_run_disabled_tests "
                        "--gtest_filter=TestCaseMarkChild.DISABLED_WaitsUntilLetGo";
  SetEnvironmentVariableA("RECOMP_TEST_CASE_FILE", mark.c_str());
  SetEnvironmentVariableA(kGoVariable, go.c_str());
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL started = test_start_process([&] {
    return CreateProcessA(self, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &si, &pi);
  });
  SetEnvironmentVariableA("RECOMP_TEST_CASE_FILE", nullptr);
  SetEnvironmentVariableA(kGoVariable, nullptr);
  ASSERT_TRUE(started) << GetLastError();
  CloseHandle(pi.hThread);
  EXPECT_TRUE(wait_until([&](std::string& seen) {
    seen = read_all(mark);
    return seen == "running TestCaseMarkChild.DISABLED_WaitsUntilLetGo";
  })) << "the note while the case runs";
  const HANDLE made = CreateFileA(go.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(made, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(made);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u) << "the child's case passed";
  EXPECT_EQ(read_all(mark), "done");
  DeleteFileA(mark.c_str());
  DeleteFileA(go.c_str());
}

}  // namespace
