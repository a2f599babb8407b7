// The title run (testing/title_run.h) over game files that do wrong, each case in a run of its own
// (the run happens once per process: each case's run is a death test's child, which makes its
// checks and ends with its verdict): a start-up package that is missing, one cut short, one whose
// directory points past its end, and one whose read fails midway.
//
// Each run goes on until the title has run a few frames past its start-up (or has stopped for a
// read error, which the title never comes back from), within a limit far beyond what it needs
// (a second or two on a loaded 2-core machine); the limits of all the cases, with the title's
// end after each, stay well inside the test's, so that a run that never gets there ends with a
// line that names what it waited for.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "program/testing/title_files.h"
#include "program/testing/title_packages.h"
#include "program/testing/title_run.h"
#include "program/testing/title_run_main.h"
#include "runtime/core/guest_memory.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_global_setup.h"

namespace title_run_files_test {

constexpr uint64_t kFrames = 3;
constexpr uint32_t kScanTableEntries = 256;  // of 8 bytes: {s32 number, u32 sort key}
constexpr auto kRunLimit = std::chrono::seconds(30);

// What a run showed.
struct Outcome {
  bool booted = false;
  bool timed_out = false;
  std::string missed;  // what the run waited for that never came
  bool halted = false;  // the title stopped for a read error (its error picture, for good)
  uint64_t frames = 0;
  TitlePackages packages;  // as the first frame begins, or as the title stopped
  TitleLoads loads;
  std::vector<int32_t> scanned_numbers;  // the disc scan's entries: each file's number (-1 none)
  std::string log;                       // what the run wrote to standard error
};

// The checks of a case, made in the child: each failure a line.
class Verdict {
 public:
  void expect(bool holds, const std::string& what) {
    if (!holds) failures_.push_back(what);
  }
  template <typename A, typename B>
  void expect_eq(const A& got, const B& want, const std::string& what) {
    if (got == want) return;
    std::ostringstream line;
    line << what << ": " << got << ", not " << want;
    failures_.push_back(line.str());
  }
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  std::vector<std::string> failures_;
};

Outcome s_outcome;
TitleRunWatch* s_frames = nullptr;
int s_verdict_fd = -1;
std::string s_log_path;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void take_packages(TitleRunWatch&) {
  static bool taken = false;
  if (!taken) s_outcome.packages = title_packages_read();
  taken = true;
}

// The child's end: its checks, its verdict on the standard error it was started with (the run's
// own went to a file), and its exit.
[[noreturn]] void finish(const std::function<void(const Outcome&, Verdict&)>& check) {
  s_outcome.loads = title_packages_loads();
  const uint32_t scanned = ld32(guest_data::DiscScanCount);
  for (uint32_t i = 0; i < scanned && i < kScanTableEntries; ++i) {
    s_outcome.scanned_numbers.push_back(
        static_cast<int32_t>(ld32(guest_data::DiscScanTable + 8 * i)));
  }
  std::fflush(stderr);
  s_outcome.log = read_text(s_log_path);
  Verdict v;
  v.expect(s_outcome.booted, "the run did not boot");
  v.expect(!s_outcome.timed_out, s_outcome.missed);
  if (s_outcome.booted) check(s_outcome, v);
  std::string text;
  for (const std::string& f : v.failures()) text += "[CASE] " + f + "\n";
  text +=
      v.failures().empty() ? "[CASE] held\n" : "[CASE] failed; the run's log: " + s_log_path + "\n";
#ifdef _WIN32
  _write(s_verdict_fd, text.data(), static_cast<unsigned>(text.size()));
#else
  (void)!write(s_verdict_fd, text.data(), text.size());
#endif
  // The child's files lie in the run's folder, which the run's first process removes at its end
  // when every case held.
  title_run_end(v.failures().empty() ? 0 : 1);
}

// Runs the title over a game folder that `prepare` fills, until it has run kFrames frames or has
// stopped for a read error, then checks what it did. Does not return.
[[noreturn]] void run_case(const std::string& name,
                           const std::function<void(const std::string&)>& prepare,
                           void (*after_begin)(const TitleLoadBegin&),
                           const std::function<void(const Outcome&, Verdict&)>& check) {
  s_log_path = title_run_temp_path(name + "_stderr.txt");
  std::fflush(stderr);
#ifdef _WIN32
  s_verdict_fd = _dup(2);
#else
  s_verdict_fd = dup(2);
#endif
  if (std::freopen(s_log_path.c_str(), kTitleRunLogMode, stderr) == nullptr) title_run_end(3);
  title_run_system_stderr_back(s_verdict_fd);
  const std::string game = title_run_temp_path(name + "_game");
  std::error_code ignored;
  std::filesystem::create_directories(game, ignored);
  prepare(game);
  TitleRunImage image;
  s_outcome.booted = title_run_boot(image, game, title_run_temp_path(name + "_appdata"),
                                    title_run_temp_path(name + "_kernel.log"));
  if (!s_outcome.booted) finish(check);
  s_frames =
      title_run_watch("GameApplication_FrameUpdate", guest_addr::GameApplication_FrameUpdate);
  if (s_frames != nullptr) s_frames->before_call = take_packages;
  if (s_frames == nullptr || !title_packages_watch(after_begin)) finish(check);
  s_outcome.timed_out = !title_run_enter(
      name.c_str(), kRunLimit,
      [&](std::string& awaited) {
        s_outcome.frames = s_frames->calls.load();
        // The title's main thread sleeps for good once it has shown its read error: its state
        // stays as it left it.
        s_outcome.halted = ld32(guest_data::ReadErrorShown) != 0;
        if (s_outcome.halted) {
          s_outcome.packages = title_packages_read();
          finish(check);
        }
        awaited = std::to_string(kFrames) + " frames begun, or the title's read error (" +
                  std::to_string(s_outcome.frames) + " frames)";
        return s_outcome.frames >= kFrames;
      },
      &s_outcome.missed);
  finish(check);
}

// The start-up package's one directory, empty.
void expect_empty_directory(const Outcome& o, Verdict& v) {
  v.expect(o.packages.manager, "no package manager at the first frame");
  v.expect_eq(o.packages.directories.size(), 1u, "directories");
  if (o.packages.directories.size() != 1) return;
  v.expect_eq(o.packages.directories[0].records.size(), 0u, "records");
  v.expect_eq(o.packages.directories[0].file_names.size(), 0u, "data-file names");
  v.expect_eq(o.packages.directories[0].last_file, 0xFFFFFFFFu,
              "the highest data-file number (none: the sound queue's part files are +52 + 1)");
  v.expect_eq(o.packages.common_package, 0u, "the common package found");
  v.expect_eq(o.packages.status, 0u, "the package manager's status");
  v.expect_eq(o.packages.slots_used, 0u, "load slots in use");
  v.expect(o.frames >= kFrames, "the title did not go on to its frames");
}

bool has_line(const std::string& log, const std::string& text) {
  return log.find(text) != std::string::npos;
}

// The read of a package that the file holds in one read: the begin's size, the one read of the
// disc from offset 0, the finish that holds the file's bytes and leaves the entry loaded.
void expect_read_whole(const Outcome& o, Verdict& v, const std::vector<uint8_t>& file) {
  const uint32_t sectors = static_cast<uint32_t>((file.size() + 2047) / 2048 * 2048);
  v.expect_eq(o.loads.begins.size(), 1u, "begins");
  if (!o.loads.begins.empty()) {
    v.expect_eq(o.loads.begins[0].answer, 1u, "the begin's answer");
    v.expect_eq(o.loads.begins[0].size, sectors, "the begin's size");
  }
  v.expect_eq(o.loads.reads.size(), 1u, "disc reads");
  if (!o.loads.reads.empty()) {
    v.expect_eq(o.loads.reads[0].offset, 0u, "the read's offset");
    v.expect_eq(o.loads.reads[0].bytes, sectors, "the read's bytes (the file's sectors, no more)");
  }
  v.expect_eq(o.loads.finishes.size(), 1u, "finishes");
  if (!o.loads.finishes.empty()) {
    const TitleLoadFinish& f = o.loads.finishes[0];
    v.expect_eq(f.state_after, 3u, "the entry's state after its finish");
    v.expect(f.data.size() >= file.size() && std::equal(file.begin(), file.end(), f.data.begin()),
             "the read buffer does not hold the file's bytes");
  }
}

class TitleRunFiles : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// No start-up package in the game folder: the begin finds no size (the file system knows no such
// file) and leaves the entry not found (6), no read is made, the directory stays empty and says
// so in a line that names the index, and the title goes on to its frames.
TEST_F(TitleRunFiles, AMissingStartUpPackageLeavesTheDirectoryEmptyAndTheTitleGoesOn) {
  EXPECT_EXIT(run_case(
                  "missing", [](const std::string&) {}, nullptr,
                  [](const Outcome& o, Verdict& v) {
                    v.expect_eq(o.loads.begins.size(), 1u, "begins");
                    if (!o.loads.begins.empty()) {
                      v.expect_eq(o.loads.begins[0].name,
                                  std::string(TitleFiles::kStartUpIndexName), "the begun entry");
                      v.expect_eq(o.loads.begins[0].answer, 0u, "the begin's answer");
                      v.expect_eq(o.loads.begins[0].state_after, 6u, "the state the begin left");
                    }
                    v.expect_eq(o.loads.reads.size(), 0u, "disc reads");
                    v.expect_eq(o.loads.finishes.size(), 0u, "finishes");
                    expect_empty_directory(o, v);
                    v.expect(
                        has_line(o.log, std::string("the package index ") +
                                            TitleFiles::kStartUpIndexName + " could not be read"),
                        "no line names the missing index");
                  }),
              ::testing::ExitedWithCode(0), "\\[CASE\\] held");
}

// An index cut short: its header promises 300 records, the file ends after 3,000 bytes. The title
// reads the file's own sectors and no more, and takes the index as unreadable: the directory
// stays empty, a line says why, and the title goes on.
std::vector<uint8_t> truncated_index() {
  std::vector<PackageIndexEntry> entries;
  for (uint32_t i = 0; i < 300; ++i) {
    entries.push_back(
        {"RECORD_" + std::to_string(i), 0x800, 0x02000000 + i, 0, 0, {{0x800 * i, 0}}});
  }
  std::vector<uint8_t> bytes = package_index_bytes(TitleFiles::kNameKey, 0, entries);
  bytes.resize(3000);
  return bytes;
}

// The run over an index the title reads whole but cannot take: its file's sectors are read and
// no more, the directory stays empty with a line that says why (bounded by the file's own bytes,
// not by the rest of its last sector), and the title goes on.
[[noreturn]] void run_unreadable_index(const char* name, std::vector<uint8_t> (*index)(),
                                       uint32_t records) {
  run_case(
      name,
      [index](const std::string& game) {
        title_files_write(game, TitleFiles::kStartUpIndexFile, index());
      },
      nullptr,
      [index, records](const Outcome& o, Verdict& v) {
        expect_read_whole(o, v, index());
        expect_empty_directory(o, v);
        v.expect(has_line(o.log, "the index's " + std::to_string(records) +
                                     " records and their names do not lie within its " +
                                     std::to_string(index().size()) + " bytes"),
                 "no line says why the index was not taken, with the file's size");
      });
}

TEST_F(TitleRunFiles, ATruncatedStartUpPackageIsReadToItsEndAndLeavesTheDirectoryEmpty) {
  EXPECT_EXIT(run_unreadable_index("truncated", truncated_index, 300), ::testing::ExitedWithCode(0),
              "\\[CASE\\] held");
}

// An index whose name table lies past the end of the file.
std::vector<uint8_t> past_end_index() {
  std::vector<uint8_t> bytes = title_files_start_up_index();
  const uint32_t far = 0x10000;
  for (int b = 0; b < 4; ++b)
    bytes[PackageIndex::kNameTable + b] = static_cast<uint8_t>(far >> (8 * b));
  return bytes;
}

TEST_F(TitleRunFiles, AStartUpPackageWhoseDirectoryPointsPastItsEndLeavesTheDirectoryEmpty) {
  EXPECT_EXIT(run_unreadable_index("past_end", past_end_index, 2), ::testing::ExitedWithCode(0),
              "\\[CASE\\] held");
}

// A read that fails midway: an index of 200 KB, read in chunks of 128 KB, whose file is cut to
// 100 KB once its size has been taken (the disc gives less than the file system said). The first
// chunk comes short, the second finds the file's end: the disc read scheduler takes that for a
// disc error and the title shows its read error and stops there, as on the console; the entry is
// never finished and the directory never built.
constexpr uint32_t kMidwayBytes = 200 * 1024;
constexpr uint32_t kMidwayCut = 100 * 1024;
constexpr uint32_t kChunk = 0x20000;
std::string s_midway_file;

void cut_midway(const TitleLoadBegin& b) {
  if (b.name != TitleFiles::kStartUpIndexName) return;
  std::error_code ignored;
  std::filesystem::resize_file(s_midway_file, kMidwayCut, ignored);
}

TEST_F(TitleRunFiles, AReadThatFailsMidwayStopsTheTitleWithItsReadError) {
  EXPECT_EXIT(run_case(
                  "midway",
                  [](const std::string& game) {
                    std::vector<uint8_t> bytes = title_files_start_up_index();
                    bytes.resize(kMidwayBytes, 0);
                    title_files_write(game, TitleFiles::kStartUpIndexFile, bytes);
                    s_midway_file = game + "/" + TitleFiles::kStartUpIndexFile;
                  },
                  cut_midway,
                  [](const Outcome& o, Verdict& v) {
                    v.expect(o.halted, "the title did not stop for the read error");
                    v.expect_eq(o.loads.begins.size(), 1u, "begins");
                    if (!o.loads.begins.empty()) {
                      v.expect_eq(o.loads.begins[0].size, kMidwayBytes, "the begin's size");
                    }
                    v.expect_eq(o.loads.reads.size(), 2u, "disc reads");
                    if (o.loads.reads.size() == 2) {
                      v.expect_eq(o.loads.reads[0].offset, 0u, "the first read's offset");
                      v.expect_eq(o.loads.reads[0].bytes, kChunk, "the first read's bytes");
                      v.expect_eq(o.loads.reads[1].offset, kChunk, "the second read's offset");
                      v.expect_eq(o.loads.reads[1].bytes, kMidwayBytes - kChunk,
                                  "the second read's bytes");
                    }
                    v.expect_eq(o.loads.finishes.size(), 0u, "finishes");
                    v.expect_eq(o.frames, 0u, "frames run");
                  }),
              ::testing::ExitedWithCode(0), "\\[CASE\\] held");
}

// The disc scan (the read scheduler's start-up hook, as the test's image has it) lists the game's
// drive: every file of the folder and of the folder within it, each with the number its name
// begins with (-1 when none); the folder itself gets no entry.
TEST_F(TitleRunFiles, TheDiscScanListsEveryFileOfTheGameFolder) {
  EXPECT_EXIT(run_case(
                  "scan",
                  [](const std::string& game) {
                    const std::vector<uint8_t> bytes(16, 0x5A);
                    for (const char* name : {"0.DAT", "1.DAT", "2.DAT", "NOTES.TXT"}) {
                      title_files_write(game, name, bytes);
                    }
                    title_files_write(game + "/SUB", "3.DAT", bytes);
                  },
                  nullptr,
                  [](const Outcome& o, Verdict& v) {
                    std::vector<int32_t> numbers = o.scanned_numbers;
                    std::sort(numbers.begin(), numbers.end());
                    std::ostringstream got;
                    for (int32_t n : numbers) got << n << " ";
                    v.expect_eq(got.str(), std::string("-1 0 1 2 3 "),
                                "the scanned files' numbers, in order");
                    v.expect(o.frames >= kFrames, "the title did not go on to its frames");
                  }),
              ::testing::ExitedWithCode(0), "\\[CASE\\] held");
}

}  // namespace title_run_files_test

int main(int argc, char** argv) { return title_run_tests_main(argc, argv); }
