// The note of where a host test program is (test_case_mark.h), in a file that
// cmake/host-test-run.sh names.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/core/testing/test_case_mark.h"

namespace {

class CaseMarkFile : public TestCaseMark {
 public:
  explicit CaseMarkFile(int fd) : fd_(fd) {}

 private:
  void write(const std::string& text) override {
    if (pwrite(fd_, text.data(), text.size(), 0) >= 0) {
      [[maybe_unused]] const int cut = ftruncate(fd_, static_cast<off_t>(text.size()));
    }
  }

  int fd_;
};

bool case_mark_install() {
  const char* named = std::getenv(kTestCaseMarkVariable);
  if (named == nullptr || named[0] == '\0') return false;
  const std::string path = named;
  unsetenv(kTestCaseMarkVariable);  // before the processes it starts inherit it
  // Closed on exec: a program the cases start has no part in the note.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  testing::UnitTest::GetInstance()->listeners().Append(new CaseMarkFile(fd));
  return true;
}

// Before main, so before the first case.
[[maybe_unused]] const bool g_case_mark_installed = case_mark_install();

}  // namespace
