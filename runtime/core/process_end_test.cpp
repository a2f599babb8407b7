#include "runtime/core/process_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The first failure told is the exit code of every end after it, whatever that end's own code;
// before it each end keeps its own. Each case is a process of its own: the note is the process's.
TEST(ProcessEndDeathTest, TheFailureToldFirstIsTheCodeOfEveryLaterEnd) {
  EXPECT_EXIT(
      {
        if (process_exit_code(0) != 0) std::_Exit(10);
        failure_told(0);  // no failure
        if (process_exit_code(0) != 0 || process_exit_code(5) != 5) std::_Exit(11);
        failure_told(3);
        failure_told(1);  // told later: the first stays
        if (process_exit_code(0) != 3 || process_exit_code(1) != 3) std::_Exit(12);
        std::_Exit(static_cast<int>(process_exit_code(0)));
      },
      testing::ExitedWithCode(3), "");
}

#ifdef _WIN32
// The end flushes both streams (standard error fully buffered, as the program sets it) and ends
// with its own code, or with the code of the failure told.
TEST(ProcessEndDeathTest, TheEndFlushesAndEndsWithTheToldCode) {
  EXPECT_EXIT(
      {
        std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
        std::fprintf(stderr, "before the end\n");
        process_end(4);
      },
      testing::ExitedWithCode(4), "^before the end\n$");
  EXPECT_EXIT(
      {
        failure_told(3);
        process_end(0);
      },
      testing::ExitedWithCode(3), "");
  EXPECT_EXIT(
      {
        failure_told(0xC0000005u);
        process_end(0);
      },
      testing::ExitedWithCode(static_cast<int>(0xC0000005u)), "");
}
#endif

}  // namespace
