// Formatted lines that one thread prints to a stream stay whole while another thread flushes the
// stream and writes its own lines to it (the device threads and the main thread's start-up lines).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "runtime/core/testing/test_env.h"

namespace {

std::string read_back(FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

TEST(StdioWholeLines, AThreadsLinesStayWholeBesideAnotherThreadsWritesAndFlushes) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::setvbuf(f, nullptr, _IOFBF, 1 << 20), 0);
  constexpr int kLines = 20000;
  std::atomic<bool> done{false};
  std::thread device([&] {
    for (int i = 0; i < kLines; ++i) std::fprintf(f, "  [NV2A] PCRTC_START = 0x%08X\n", i);
    done = true;
  });
  const char kMain[] = "Xbox memory mapped. Offset: 0x7F79105F0000\n";
  int main_lines = 0;
  while (!done) {
    std::fflush(f);
    std::fwrite(kMain, 1, sizeof kMain - 1, f);
    ++main_lines;
  }
  device.join();
  const std::string text = read_back(f);
  std::fclose(f);

  int device_lines = 0, seen_main = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "text ends inside a line: " << text.substr(at);
    std::string line = text.substr(at, end + 1 - at);
    at = end + 1;
    if (line == kMain) {
      ++seen_main;
      continue;
    }
    char expected[64];
    std::snprintf(expected, sizeof expected, "  [NV2A] PCRTC_START = 0x%08X\n", device_lines);
    ASSERT_EQ(line, expected) << "line " << device_lines + seen_main;
    ++device_lines;
  }
  EXPECT_EQ(device_lines, kLines);
  EXPECT_EQ(seen_main, main_lines);
}

// What printf answers: the length of the text, also past the short texts' buffer, and a failure
// when the stream refuses the text.
TEST(StdioWholeLines, FormattedOutputAnswersItsLengthOrAFailure) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const std::string long_name(5000, 'n');
  EXPECT_EQ(std::fprintf(f, "%d-%s|", 42, long_name.c_str()), 5004);
  EXPECT_EQ(std::fprintf(f, "%s", ""), 0);
  EXPECT_EQ(read_back(f), "42-" + long_name + "|");
  std::fclose(f);

  const std::string path = test_temp_path("read_only").string();
  FILE* w = std::fopen(path.c_str(), "w");
  ASSERT_NE(w, nullptr);
  std::fclose(w);
  FILE* r = std::fopen(path.c_str(), "r");
  ASSERT_NE(r, nullptr);
  std::setvbuf(r, nullptr, _IONBF, 0);
  EXPECT_LT(std::fprintf(r, "refused %d\n", 1), 0);
  std::fclose(r);
  std::remove(path.c_str());
}

}  // namespace
