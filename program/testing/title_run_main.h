// Test support: the main of a test program over the title run (title_run.h). It runs the cases,
// then ends the process the way the game program's ends, without the exit-time destructors that
// would pull the runtime's state from under the title's threads: they run on once its main thread
// has ended (the sound worker for good, the timer thread's blanks, the GPU's device thread), as on
// the console until it is switched off.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

// A path in a temporary folder of this process's own (its process number in the name), so that
// runs from two checkouts, or two runs at once, never read or overwrite each other's files. The
// folder goes when every case passed; after a failure it stays for the reader.
inline std::string title_run_temp_folder() {
#ifdef _WIN32
  const long pid = _getpid();
#else
  const long pid = getpid();
#endif
  return ::testing::TempDir() + "title_run_" + std::to_string(pid);
}
inline std::string title_run_temp_path(const std::string& name) {
  static const bool made = [] {
    std::error_code ignored;  // a folder that cannot be made fails the run's own checks
    std::filesystem::create_directories(title_run_temp_folder(), ignored);
    return true;
  }();
  (void)made;
  return title_run_temp_folder() + "/" + name;
}

inline int title_run_tests_main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (result == 0) {
    std::error_code ignored;
    std::filesystem::remove_all(title_run_temp_folder(), ignored);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(result);
}
