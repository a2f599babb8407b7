#include "runtime/core/process_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/core/dispatch.h"
#include "runtime/core/testing/exit_handler_probe.h"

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

// The end of code of both builds: the summary of the skipped calls, then the told code or its own.
// On Windows it is the one end, which runs no exit handler; the host keeps the C runtime's end
// that the caller names, which runs the exit handlers or none.
TEST(ProcessEndDeathTest, ThePortableEndSumsUpAndEndsAsTheBuildDoes) {
  for (const HostEnd host : {HostEnd::kNoHandlers, HostEnd::kHandlers}) {
    for (const uint32_t told : {0u, 3u}) {
      EXPECT_EXIT(
          {
            std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
            exit_handler_probe_register();
            icall_report_unplaced("ProcessEndTest_NotTranslated");
            failure_told(told);
            process_end_portable(5, host);
          },
          testing::ExitedWithCode(told != 0 ? 3 : 5),
          exit_handlers_as_the_end_runs(host, "[ICALL] summary of skipped calls: 1 call(s)\n"))
          << "handlers " << (host == HostEnd::kHandlers) << ", told " << told;
    }
  }
}

}  // namespace
