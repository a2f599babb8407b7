// For death tests of the process's ends (process_end.h): an exit handler that says that it ran,
// and the matcher of the child's standard error that holds when the end ran the exit handlers as
// the build's end does. On Windows the one end runs none; the host keeps the C runtime's end that
// the caller names (HostEnd), which runs them or not.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "runtime/core/process_end.h"

inline constexpr const char* kExitHandlerRanLine = "an exit handler ran\n";

// Registers the handler (in the death test's child, before its end).
inline void exit_handler_probe_register() {
  std::atexit([] { std::fputs(kExitHandlerRanLine, stderr); });
}

class ExitHandlersMatcher : public ::testing::MatcherInterface<const std::string&> {
 public:
  ExitHandlersMatcher(bool run, std::string text) : run_(run), text_(std::move(text)) {}
  bool MatchAndExplain(const std::string& err, ::testing::MatchResultListener*) const override {
    return err.find(text_) != std::string::npos &&
           (err.find(kExitHandlerRanLine) != std::string::npos) == run_;
  }
  void DescribeTo(std::ostream* os) const override {
    *os << "holds \"" << text_ << "\" and " << (run_ ? "" : "not ") << "\"" << kExitHandlerRanLine
        << "\"";
  }

 private:
  bool run_;
  std::string text_;
};

// The child's standard error holds `text`, and the handler's line when the end runs the exit
// handlers on this build, else not.
inline ::testing::Matcher<const std::string&> exit_handlers_as_the_end_runs(HostEnd host,
                                                                            std::string text) {
#ifdef _WIN32
  const bool run = false;
  (void)host;
#else
  const bool run = host == HostEnd::kHandlers;
#endif
  return ::testing::MakeMatcher(new ExitHandlersMatcher(run, std::move(text)));
}
