// Test support: the main of a test program over the title run (title_run.h). It runs the cases,
// then ends the process the way the game program's ends, without the exit-time destructors that
// would pull the runtime's state from under the title's threads: they run on once its main thread
// has ended (the sound worker for good, the timer thread's blanks, the GPU's device thread), as on
// the console until it is switched off.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

inline int title_run_tests_main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(result);
}
