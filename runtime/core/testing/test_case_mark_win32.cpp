// Built into every Windows test program: when RECOMP_TEST_CASE_FILE names a file, the program notes
// there where it is, "running <suite>.<case>" while a case runs, "ended <suite>.<case>" after it,
// "done" once its cases have all run and its summary is written. wine-run.sh, which names the file,
// says from it where a program it stopped at its time limit was: in which case, or past its last
// (a program that did not end). The note is the program's own: the variable is taken away before
// main, so the processes it starts (a death test's child, a program under test) write none.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class CaseMark : public testing::EmptyTestEventListener {
 public:
  explicit CaseMark(HANDLE file) : file_(file) {}

 private:
  void OnTestStart(const testing::TestInfo& info) override { note("running ", info); }
  void OnTestEnd(const testing::TestInfo& info) override { note("ended ", info); }
  void OnTestProgramEnd(const testing::UnitTest&) override { write("done"); }

  void note(const char* what, const testing::TestInfo& info) {
    write(std::string(what) + info.test_suite_name() + "." + info.name());
  }
  // The whole note replaces the one before.
  void write(const std::string& text) {
    DWORD written = 0;
    SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
    WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    SetEndOfFile(file_);
  }

  HANDLE file_;
};

bool case_mark_install() {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetEnvironmentVariableW(L"RECOMP_TEST_CASE_FILE", path, MAX_PATH * 4);
  if (n == 0 || n >= MAX_PATH * 4) return false;
  SetEnvironmentVariableW(L"RECOMP_TEST_CASE_FILE", nullptr);  // the one children inherit
  _wputenv_s(L"RECOMP_TEST_CASE_FILE", L"");                   // the C runtime's copy
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE file = CreateFileW(path, GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  testing::UnitTest::GetInstance()->listeners().Append(new CaseMark(file));
  return true;
}

// Before main, so before the first case.
[[maybe_unused]] const bool g_case_mark_installed = case_mark_install();

}  // namespace
