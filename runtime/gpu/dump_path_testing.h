// The cases of the system's path limit for a writer of GPU dump files named by a folder or a
// prefix the user gives: a path of 259 characters is written; one of 260 is refused with one line,
// and again without a word; one that a path cut short at the writer's old buffer would have led
// into the folder above is refused too, and no file stands at the cut.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "runtime/core/host_path.h"
#include "runtime/core/testing/long_folders.h"

struct DumpWriterCase {
  // The characters that a dump's path takes after its folder.
  size_t units;
  // Starts the writer anew with its dumps in `folder`; answers the folder or the prefix that its
  // switch names (a prefix's own name in the folder counts among `units`).
  std::function<std::string(const std::string& folder)> start;
  // The path of the file of the writer's next dump, whole.
  std::function<std::string()> next;
  // Makes the next dump.
  std::function<void()> dump;
  // The line of a dump written to `path` ("" for none).
  std::function<std::string(const std::string& path)> written;
  std::string who;  // the refusal's tag and switch
  std::string why;  // the refusal after the switch's value
  size_t cut;       // the bytes a shorter buffer kept of a path
};

// The cases below `base`, whose folders and files are removed afterwards.
inline void dump_path_limit_cases(const DumpWriterCase& w, const std::string& base) {
  SCOPED_TRACE(w.who);
  LongFolders folders(base);
  // What the next dump said, whether its file was made, and that file's path.
  auto dump = [&](std::string* log, std::string* path) {
    *path = w.next();
    folders.note(*path);
    ::testing::internal::CaptureStderr();
    w.dump();
    *log = ::testing::internal::GetCapturedStderr();
    std::error_code ec;
    return std::filesystem::exists(host_fs_path(*path), ec);
  };
  std::string log, path;
  w.start(folders.folder("a", 259 - w.units));
  EXPECT_TRUE(dump(&log, &path)) << path;
  EXPECT_EQ(log, w.written(path));

  const std::string over = w.start(folders.folder("a", 260 - w.units));
  EXPECT_FALSE(dump(&log, &path)) << path;
  EXPECT_EQ(log, w.who + " " + over + ": " + w.why + "\n");
  EXPECT_FALSE(dump(&log, &path)) << path;
  EXPECT_EQ(log, "") << "a second refusal";

  const std::string deep = w.start(folders.across(w.cut));
  const std::string cut = w.next().substr(0, w.cut);
  folders.note(cut);
  EXPECT_FALSE(dump(&log, &path)) << path;
  EXPECT_EQ(log, w.who + " " + deep + ": " + w.why + "\n");
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(host_fs_path(cut), ec)) << cut;
}
