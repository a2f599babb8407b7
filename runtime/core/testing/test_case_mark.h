// The note of where a test program is, built into every test program by recomp_test
// (test_case_mark_win32.cpp, test_case_mark_posix.cpp): when RECOMP_TEST_CASE_FILE names a file,
// the program notes there "running <suite>.<case>" while a case runs, "ended <suite>.<case>" after
// it, "done" once its cases have all run and its summary is written. The launcher that names the
// file (wine-run.sh under Wine, cmake/host-test-run.sh on the host) says from it where a program it
// stopped at its time limit was: in which case, or past its last (a program that did not end). The
// note is the program's own: the variable is taken away before main, so the processes it starts (a
// death test's child, a program under test) write none.
#pragma once

#include <gtest/gtest.h>

#include <string>

inline constexpr char kTestCaseMarkVariable[] = "RECOMP_TEST_CASE_FILE";

class TestCaseMark : public testing::EmptyTestEventListener {
 protected:
  // Replaces the whole note with `text`.
  virtual void write(const std::string& text) = 0;

 private:
  void OnTestStart(const testing::TestInfo& info) override { note("running ", info); }
  void OnTestEnd(const testing::TestInfo& info) override { note("ended ", info); }
  void OnTestProgramEnd(const testing::UnitTest&) override { write("done"); }

  void note(const char* what, const testing::TestInfo& info) {
    write(std::string(what) + info.test_suite_name() + "." + info.name());
  }
};
