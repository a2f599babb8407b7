// The kernel log: line format, levels and threshold, file and standard-error phases, and lines of
// several threads that never interleave.
#include "runtime/kernel/kernel_log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/core/host_file.h"
#include "runtime/core/host_path.h"
#include "runtime/core/testing/long_folders.h"
#include "runtime/kernel/kernel_test_util.h"

namespace {

// Drives the kernel log through its public calls and compares what arrives in a file or on
// standard error. The fixture points XBOX_KERNEL_LOG at a temporary file and clears XBOX_LOG_LEVEL
// before a test, then closes the log and puts the threshold back afterwards, since both are
// process-wide state. A typical test opens the log, writes, closes it, and only then reads the
// file back. The local time at the front of a line varies, so its shape is checked and cut off
// before the rest is compared exactly.
class KernelLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_threshold_ = kernel_log_threshold();
    kernel_test_setenv("XBOX_LOG_LEVEL", nullptr);
    kernel_test_setenv("XBOX_KERNEL_LOG", file_.path.string().c_str());
  }
  void TearDown() override {
    // Most tests have closed the log by now, so closing must work a second time. It comes first so
    // that the file is no longer held when file_ removes it.
    kernel_log_close();
    kernel_test_setenv("XBOX_LOG_LEVEL", nullptr);
    kernel_test_setenv("XBOX_KERNEL_LOG", nullptr);
    kernel_log_threshold_set(saved_threshold_);
  }
  std::vector<std::string> file_lines() {
    return kernel_test_lines(kernel_test_read_file(file_.path));
  }

  // As a member it is built before SetUp needs its path and destroyed after TearDown, so the file
  // outlives the open log.
  KernelTestTempFile file_{"kernel_log_test.log"};
  int saved_threshold_ = kKernelLogInfo;
};

// True when the line starts with "[hh:mm:ss.mmm] ".
bool has_time(const std::string& line) {
  const char* pattern = "[99:99:99.999] ";
  // 15 is the bracketed time of 14 characters and the space behind it.
  if (line.size() < 15) return false;
  for (size_t i = 0; i < 15; ++i) {
    // A '9' in the pattern stands for any digit and other characters must match themselves. Only
    // the shape counts: an hour of 99 would pass.
    bool ok = pattern[i] == '9' ? (line[i] >= '0' && line[i] <= '9') : line[i] == pattern[i];
    if (!ok) return false;
  }
  return true;
}

// The line without its time.
std::string strip_time(const std::string& line) {
  // The check records a failure but does not stop, so a malformed line still comes back, cut at
  // 15, and shows up in the caller's comparison.
  EXPECT_TRUE(has_time(line)) << line;
  return line.size() > 15 ? line.substr(15) : line;
}

TEST_F(KernelLogTest, LevelNames) {
  // Names are padded to five characters so that the tags line up. A level outside 0 to 4 gives
  // five question marks instead of an index past the names.
  struct Case {
    int level;
    const char* name;
  } cases[] = {{0, "ERROR"}, {1, "WARN "},  {2, "INFO "}, {3, "DEBUG"},
               {4, "TRACE"}, {-1, "?????"}, {5, "?????"}, {1000, "?????"}};
  for (const Case& c : cases) EXPECT_STREQ(kernel_log_level_name(c.level), c.name) << c.level;
}

TEST_F(KernelLogTest, LinesCarryTimeLevelAndPaddedTag) {
  // Level 4 lets the trace line through; the levels in use here would otherwise be cut at the
  // saved threshold.
  kernel_test_setenv("XBOX_LOG_LEVEL", "4");
  kernel_log_open();
  kernel_log(kKernelLogInfo, "THUNK", "ready %d", 7);
  kernel_log(kKernelLogWarn, "OB", "handle 0x%08X", 0x1234u);
  kernel_log(kKernelLogError, "THREAD", "six");
  kernel_log(kKernelLogTrace, "CRYPTO", "%s", "long tag fills");
  // A negative level is below any threshold, so the line is written, with the unknown name.
  kernel_log(-1, "HAL", "negative level");
  kernel_log_close();
  std::vector<std::string> lines = file_lines();
  ASSERT_EQ(lines.size(), 5u);
  // The tag is padded to six characters inside the brackets: THUNK gets one space, OB four, THREAD
  // none.
  EXPECT_EQ(strip_time(lines[0]), "INFO  [THUNK ] ready 7");
  EXPECT_EQ(strip_time(lines[1]), "WARN  [OB    ] handle 0x00001234");
  EXPECT_EQ(strip_time(lines[2]), "ERROR [THREAD] six");
  EXPECT_EQ(strip_time(lines[3]), "TRACE [CRYPTO] long tag fills");
  EXPECT_EQ(strip_time(lines[4]), "????? [HAL   ] negative level");
}

TEST_F(KernelLogTest, LevelVariableIsReadLikeAtoiAndClamped) {
  struct Case {
    const char* text;
    int threshold;
  } cases[] = {{"0", 0},  {"4", 4}, {"abc", 0},
               {"-3", 0}, {"9", 4}, {" 3x", 3},
               {"+1", 1}, {"", 0},  {"99999999999999999999", 4}};
  for (const Case& c : cases) {
    // The threshold survives from case to case, so it is reset to 2 first; otherwise a case could
    // pass on the value left by the one before it.
    kernel_log_threshold_set(kKernelLogInfo);
    kernel_test_setenv("XBOX_LOG_LEVEL", c.text);
    // The variable takes effect on opening, and the check after closing shows that closing leaves
    // the threshold alone.
    kernel_log_open();
    kernel_log_close();
#ifdef _WIN32
    // An empty value removes the variable on Windows: the threshold stays.
    if (c.text[0] == '\0') continue;
#endif
    EXPECT_EQ(kernel_log_threshold(), c.threshold) << '"' << c.text << '"';
  }
}

TEST_F(KernelLogTest, ThresholdZeroKeepsOnlyErrors) {
  kernel_test_setenv("XBOX_LOG_LEVEL", "0");
  kernel_log_open();
  kernel_log(kKernelLogWarn, "SYNC", "dropped");
  kernel_log(kKernelLogError, "SYNC", "kept");
  kernel_log(kKernelLogInfo, "SYNC", "dropped");
  kernel_log_close();
  std::vector<std::string> lines = file_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(strip_time(lines[0]), "ERROR [SYNC  ] kept");
}

TEST_F(KernelLogTest, WithoutLevelVariableTheThresholdStays) {
  kernel_log_threshold_set(kKernelLogInfo);
  kernel_log_open();
  EXPECT_EQ(kernel_log_threshold(), kKernelLogInfo);
  kernel_log(kKernelLogDebug, "PATH", "dropped");
  kernel_log(kKernelLogInfo, "PATH", "kept");
  kernel_log_close();
  EXPECT_EQ(file_lines().size(), 1u);
}

TEST_F(KernelLogTest, OutsideTheOpenPeriodLinesGoToStandardError) {
  testing::internal::CaptureStderr();
  kernel_log(kKernelLogInfo, "IO", "before");
  std::string before = testing::internal::GetCapturedStderr();
  // Captured text keeps its line end, so the newline is part of the expected string here, unlike
  // in lines read through file_lines.
  EXPECT_EQ(strip_time(before), "INFO  [IO    ] before\n");

  kernel_log_open();
  testing::internal::CaptureStderr();
  kernel_log(kKernelLogInfo, "IO", "inside");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  kernel_log_close();

  testing::internal::CaptureStderr();
  kernel_log(kKernelLogInfo, "IO", "after");
  std::string after = testing::internal::GetCapturedStderr();
  EXPECT_EQ(strip_time(after), "INFO  [IO    ] after\n");
  std::vector<std::string> lines = file_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(strip_time(lines[0]), "INFO  [IO    ] inside");
}

TEST_F(KernelLogTest, OpeningTruncatesTheFile) {
  kernel_log_open();
  kernel_log(kKernelLogInfo, "FILE", "first run");
  kernel_log_close();
  // The second opening must discard the first run's line; appending would leave two lines.
  kernel_log_open();
  kernel_log(kKernelLogInfo, "FILE", "second run");
  kernel_log_close();
  std::vector<std::string> lines = file_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(strip_time(lines[0]), "INFO  [FILE  ] second run");
}

TEST_F(KernelLogTest, UncreatableFileFallsBackToStandardError) {
  // The folder is never created, so the log cannot make a file in it and has to use standard error
  // even while open.
  std::filesystem::path missing = test_temp_path("no_such_kernel_log_dir") / "x.log";
  kernel_test_setenv("XBOX_KERNEL_LOG", missing.string().c_str());
  kernel_log_open();
  testing::internal::CaptureStderr();
  kernel_log(kKernelLogInfo, "FILE", "still written");
  std::string err = testing::internal::GetCapturedStderr();
  kernel_log_close();
  EXPECT_EQ(strip_time(err), "INFO  [FILE  ] still written\n");
}

// The log is made at a path of any length: xbox_kernel.log beside a program in a folder of 244
// to 247 characters passes the system's 259, and so does one in a folder far longer.
TEST_F(KernelLogTest, TheLogIsWrittenAtAPathOfAnyLength) {
  LongFolders folders(test_temp_path("kernel_log_long").string());
  // The name adds a separator and 15 characters: 244 gives 260, the first length past 259, 247
  // gives 263 and 300 gives 316.
  for (const size_t folder_units : {244, 247, 300}) {
    const std::string path =
        folders.folder("k", folder_units) + LongFolders::kSeparator + "xbox_kernel.log";
    folders.note(path);
    SCOPED_TRACE(host_path_units(path.c_str()));
    kernel_test_setenv("XBOX_KERNEL_LOG", path.c_str());
    kernel_log_open();
    // A failed opening would silently fall back to standard error, so that stream must stay empty
    // for the file check to mean anything.
    testing::internal::CaptureStderr();
    kernel_log(kKernelLogInfo, "FILE", "in the long folder");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "written to the log, not here";
    kernel_log_close();
    std::string text;
    ASSERT_EQ(host_file_read(path.c_str(), &text), HostFileRead::kRead);
    const std::vector<std::string> lines = kernel_test_lines(text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(strip_time(lines[0]), "INFO  [FILE  ] in the long folder");
  }
}

TEST_F(KernelLogTest, EmptyNameUsesTheDefaultFileInTheCurrentFolder) {
  const std::filesystem::path folder = test_temp_path("kernel_log_cwd");
  std::filesystem::create_directories(folder);
  std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  kernel_test_setenv("XBOX_KERNEL_LOG", "");
  kernel_log_open();
  kernel_log(kKernelLogInfo, "THUNK", "default");
  kernel_log_close();
  // The current folder is restored before the temporary one is removed, because Windows does not
  // remove a folder that is in use as the current one. The assertions wait until after the
  // cleanup, so a failure cannot leave later tests in the wrong folder.
  std::filesystem::current_path(saved);
  std::vector<std::string> lines =
      kernel_test_lines(kernel_test_read_file(folder / "xbox_kernel.log"));
  std::filesystem::remove_all(folder);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(strip_time(lines[0]), "INFO  [THUNK ] default");
}

TEST_F(KernelLogTest, LinesOfSeveralThreadsNeverInterleave) {
  kernel_log_open();
  constexpr int kThreads = 4;
  constexpr int kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        kernel_log(kKernelLogInfo, "SYNC", "thread %d line %d %s", t, i, "payload-payload-payload");
    });
  }
  // All threads must finish before the log closes, or their remaining lines would go to standard
  // error and the count of 1200 would fail.
  for (std::thread& th : threads) th.join();
  kernel_log_close();
  std::vector<std::string> lines = file_lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  // The next line number expected from each thread. Threads may mix in any order, but within one
  // thread the numbers must rise by one.
  int next[kThreads] = {};
  for (const std::string& l : lines) {
    ASSERT_TRUE(has_time(l)) << l;
    // After the 15 characters of time, the level, tag and "thread " take 22, which puts the
    // thread's digit at index 37 and "line " at 39. This holds only while kThreads is at most 10.
    ASSERT_EQ(l.substr(15, 22), "INFO  [SYNC  ] thread ") << l;
    ASSERT_EQ(l.substr(l.size() - 24), " payload-payload-payload") << l;
    int t = l[37] - '0';
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    // Each thread's lines keep their order.
    EXPECT_EQ(l.find("line " + std::to_string(next[t]) + " "), 39u) << l;
    ++next[t];
  }
}

}  // namespace
