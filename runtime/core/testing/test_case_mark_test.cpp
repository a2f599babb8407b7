// The note of the case a test program runs (test_case_mark.h), in a child run of this program
// whose one case waits until it is let go (DISABLED_ keeps it out of ordinary runs).
#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/core/host_file.h"
#include "runtime/core/testing/test_case_mark.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/testing/test_wait.h"
#ifdef _WIN32
#include "runtime/core/testing/test_process_win32.h"
#else
extern char** environ;
#endif

namespace {

constexpr char kGoVariable[] = "RECOMP_CASE_MARK_TEST_GO";
constexpr char kChildFilter[] = "--gtest_filter=TestCaseMarkChild.DISABLED_WaitsUntilLetGo";

std::string read_all(const std::string& path) {
  std::string text;
  host_file_read(path.c_str(), &text);
  return text;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// This program, started again with the child's case, with the environment it has now; its end is
// awaited by `wait`, which gives its exit code (-1 when it could not be had).
class Child {
 public:
#ifdef _WIN32
  bool start() {
    char self[MAX_PATH];
    if (GetModuleFileNameA(nullptr, self, MAX_PATH) == 0) return false;
    std::string command =
        std::string("\"") + self + "\" --gtest_also_run_disabled_tests " + kChildFilter;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!test_start_process([&] {
          return CreateProcessA(self, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                nullptr, nullptr, &si, &pi);
        }))
      return false;
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    return true;
  }
  int wait() {
    if (process_ == nullptr || WaitForSingleObject(process_, 120000) != WAIT_OBJECT_0) return -1;
    DWORD code = 1;
    GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
  }
  ~Child() {
    if (process_ != nullptr) CloseHandle(process_);
  }

 private:
  HANDLE process_ = nullptr;
#else
  bool start() {
    char disabled[] = "--gtest_also_run_disabled_tests";
    std::string filter = kChildFilter;
    char self[] = "/proc/self/exe";
    char* argv[] = {self, disabled, filter.data(), nullptr};
    return posix_spawn(&pid_, self, nullptr, nullptr, argv, environ) == 0;
  }
  int wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = 0;
#endif
};

// The child's case: the note is not handed on to the processes it starts, and it waits until the
// file its parent names exists.
TEST(TestCaseMarkChild, DISABLED_WaitsUntilLetGo) {
  EXPECT_EQ(std::getenv(kTestCaseMarkVariable), nullptr);
  const char* go = std::getenv(kGoVariable);
  ASSERT_NE(go, nullptr);
  const std::string go_file = go;
  ASSERT_TRUE(wait_until([&] { return exists(go_file); }, std::chrono::milliseconds(120000)));
}

// While the case runs the note names it; once the program's cases have all run it says so.
TEST(TestCaseMark, TheNoteNamesTheRunningCaseAndThenTheEnd) {
  const std::string base = test_temp_path("case_mark").string();
  const std::string mark = base + ".txt", go = base + ".go";
  std::error_code ec;
  std::filesystem::remove(mark, ec);
  std::filesystem::remove(go, ec);
  test_setenv(kTestCaseMarkVariable, mark.c_str());
  test_setenv(kGoVariable, go.c_str());
  Child child;
  const bool started = child.start();
  test_setenv(kTestCaseMarkVariable, nullptr);
  test_setenv(kGoVariable, nullptr);
  ASSERT_TRUE(started);
  EXPECT_TRUE(wait_until([&](std::string& seen) {
    seen = read_all(mark);
    return seen == "running TestCaseMarkChild.DISABLED_WaitsUntilLetGo";
  })) << "the note while the case runs";
  EXPECT_TRUE(host_file_write_whole(go.c_str(), "", 0, "[TEST]"));
  EXPECT_EQ(child.wait(), 0) << "the child's case passed";
  EXPECT_EQ(read_all(mark), "done");
  std::filesystem::remove(mark, ec);
  std::filesystem::remove(go, ec);
}

}  // namespace
