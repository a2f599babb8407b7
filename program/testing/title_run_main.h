// Test support: the main of a test program over the title run (title_run.h). It runs the cases,
// then ends the process the way the game program's ends (title_run_end), without the exit-time
// destructors that would pull the runtime's state from under the title's threads: they run on
// once its main thread has ended (the sound worker for good, the timer thread's blanks, the GPU's
// device thread), as on the console until it is switched off.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "program/testing/title_run.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/kernel/kernel_log.h"
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

// The temporary folder of this run of the test program, so that runs from two checkouts, or two
// runs at once, never read or overwrite each other's files. The run's first process names it
// after its process number and hands it to the processes it starts (a death test's children, a
// child run of itself) in the environment, so that all the run's files lie in the one folder,
// which that first process removes at its end when every case passed (after a failure it stays
// for the reader).
inline constexpr const char kTitleRunFolderVariable[] = "TITLE_RUN_TEMP_FOLDER";
struct TitleRunFolder {
  std::string path;
  bool owned;  // made by this process, which removes it
};
inline const TitleRunFolder& title_run_folder() {
  static const TitleRunFolder folder = [] {
    const char* inherited = std::getenv(kTitleRunFolderVariable);
    if (inherited != nullptr && inherited[0] != '\0') return TitleRunFolder{inherited, false};
#ifdef _WIN32
    const long pid = _getpid();
#else
    const long pid = getpid();
#endif
    TitleRunFolder made{::testing::TempDir() + "title_run_" + std::to_string(pid), true};
    test_setenv(kTitleRunFolderVariable, made.path.c_str());
    return made;
  }();
  return folder;
}
inline std::string title_run_temp_folder() { return title_run_folder().path; }
inline std::string title_run_temp_path(const std::string& name) {
  static const bool made = [] {
    std::error_code ignored;  // a folder that cannot be made fails the run's own checks
    std::filesystem::create_directories(title_run_temp_folder(), ignored);
    return true;
  }();
  (void)made;
  return title_run_temp_folder() + "/" + name;
}

// The mode of a file a case makes its standard error: written afresh, and on Windows not handed
// to processes started meanwhile (under Wine its own processes, its desktop among them, started
// from whichever process first needs them, take what is inheritable and hold it open as long as
// they run, so the run's folder could not be removed).
#ifdef _WIN32
inline constexpr const char kTitleRunLogMode[] = "wN";
#else
inline constexpr const char kTitleRunLogMode[] = "w";
#endif

inline int title_run_tests_main(int argc, char** argv) {
  (void)title_run_folder();  // named before any case starts a process
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  if (result == 0 && title_run_folder().owned) {
    // The run's files that stay open are closed first, since Windows removes no open file: the
    // kernel log (its later lines go to standard error), and standard error where a case left it
    // in a file of the folder.
    kernel_log_close();
#ifdef _WIN32
    std::fflush(stderr);
    std::FILE* moved = std::freopen("NUL", "w", stderr);
    (void)moved;
#endif
    // Under Wine a child process's files (a death test's, a child run's) may still be held a
    // moment after the child has ended, and the removal stops at the first file it cannot remove:
    // it is made again until the folder is gone. A folder that stays fails the run.
    std::error_code error;
    const bool removed = wait_until(
        [&] {
          error.clear();
          std::filesystem::remove_all(title_run_temp_folder(), error);
          std::error_code ignored;
          return !error && !std::filesystem::exists(title_run_temp_folder(), ignored);
        },
        kTestWaitLimit, std::chrono::milliseconds(20));
    if (!removed) {
      std::fprintf(stdout, "the run's folder %s stays: %s\n", title_run_temp_folder().c_str(),
                   error.message().c_str());
      std::filesystem::recursive_directory_iterator it(title_run_temp_folder(), error), end;
      for (; !error && it != end; it.increment(error)) {
        std::fprintf(stdout, "  %s\n", it->path().string().c_str());
      }
      result = 1;
    }
  }
  title_run_end(result);
}
