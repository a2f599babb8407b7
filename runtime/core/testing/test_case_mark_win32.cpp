// The note of where a Windows test program is (test_case_mark.h), in a file that wine-run.sh names
// as a path of Wine's drive Z:.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/testing/test_case_mark.h"

namespace {

class CaseMarkFile : public TestCaseMark {
 public:
  explicit CaseMarkFile(HANDLE file) : file_(file) {}

 private:
  void write(const std::string& text) override {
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
  testing::UnitTest::GetInstance()->listeners().Append(new CaseMarkFile(file));
  return true;
}

// Before main, so before the first case.
[[maybe_unused]] const bool g_case_mark_installed = case_mark_install();

}  // namespace
