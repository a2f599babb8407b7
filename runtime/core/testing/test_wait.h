// Waiting in tests for a state that another thread or process makes: a condition checked again
// and again until it holds or a limit passes, the same way on both hosts. The limit is generous
// (machines that run tests are often loaded; a wait that holds costs only the time it takes), and
// a wait that fails says what it saw last.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <type_traits>

inline constexpr std::chrono::milliseconds kTestWaitLimit{30000};
inline constexpr std::chrono::milliseconds kTestWaitStep{2};

// Checks `check` until it holds or `limit` has passed, and once more at the end; sleeps `step`
// between checks. `check` is either bool() or bool(std::string& seen): the second form describes
// in `seen` what it found (a file's size and the pixels read, a window's text, a counter), and a
// failed wait gives the description of its last check. Use as
//   EXPECT_TRUE(wait_until([&](std::string& seen) { ...; return done; })) << "what was awaited";
template <typename Check>
::testing::AssertionResult wait_until(Check&& check, std::chrono::milliseconds limit = kTestWaitLimit,
                                      std::chrono::milliseconds step = kTestWaitStep) {
  std::string seen;
  auto once = [&] {
    seen.clear();
    if constexpr (std::is_invocable_r_v<bool, Check&, std::string&>) {
      return static_cast<bool>(check(seen));
    } else {
      return static_cast<bool>(check());
    }
  };
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (once()) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(step);
  }
  if (once()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failed = ::testing::AssertionFailure();
  failed << "not reached within " << limit.count() << " ms";
  if (!seen.empty()) failed << "; last seen: " << seen;
  return failed;
}
