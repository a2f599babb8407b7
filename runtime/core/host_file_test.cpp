#include "runtime/core/host_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/host_path.h"
#include "runtime/core/testing/host_volume.h"
#include "runtime/core/testing/test_env.h"

#ifdef _WIN32
#include <windows.h>

#include "runtime/core/testing/test_unix_win32.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

// Folders and listings by the path's long form on Windows, so that the test's own folders may be
// as long as the files it checks.
bool make_folder(const std::string& path) {
#ifdef _WIN32
  return CreateDirectoryW(host_long_path(path.c_str()).c_str(), nullptr) != 0;
#else
  return ::mkdir(path.c_str(), 0755) == 0;
#endif
}

// The names in a folder, sorted.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
#ifdef _WIN32
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW((host_long_path(folder.c_str()) + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = host_utf8(found.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
#else
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
#endif
  std::sort(names.begin(), names.end());
  return names;
}

void remove_tree(const std::string& path) {
  for (const std::string& name : entries(path)) remove_tree(path + "/" + name);
#ifdef _WIN32
  const std::wstring wide = host_long_path(path.c_str());
  if (!DeleteFileW(wide.c_str())) RemoveDirectoryW(wide.c_str());
#else
  if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
#endif
}

std::string read_all(const std::string& path) {
  std::string content;
  return host_file_read(path.c_str(), &content) == HostFileRead::kRead ? content : "<unread>";
}

class HostFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_temp_path("host_file").string();
    remove_tree(dir_);
    ASSERT_TRUE(make_folder(dir_));
  }
  void TearDown() override { remove_tree(dir_); }

  // Writes the file, keeping what the write said on standard error in said_.
  bool write(const std::string& path, const std::string& data) {
    ::testing::internal::CaptureStderr();
    const bool ok = host_file_write_whole(path.c_str(), data.data(), data.size(), "[TEST]");
    said_ = ::testing::internal::GetCapturedStderr();
    return ok;
  }

  std::string dir_;
  std::string said_;
};

TEST_F(HostFile, AWholeWriteMakesOrReplacesTheFileAndLeavesNothingBeside) {
  const std::string path = dir_ + "/settings.ini";
  ASSERT_TRUE(write(path, "first\r\n"));
  EXPECT_EQ(read_all(path), "first\r\n");
  const std::string longer(10000, 'z');  // more than one read's buffer
  ASSERT_TRUE(write(path, longer));
  EXPECT_EQ(read_all(path), longer);
  EXPECT_EQ(entries(dir_), std::vector<std::string>{"settings.ini"});
  EXPECT_EQ(said_, "");
}

// Each writer writes into a copy of its own name: what another writer is writing (a program of
// an older version, through "<path>.new"; one whose numbers are this writer's, as a program of
// another Wine prefix may have) is never written over, moved into the file's place or removed.
// (Before: every writer wrote through "<path>.new", so that one write could move another's copy,
// half written, into the file's place.)
TEST_F(HostFile, EachWriterWritesIntoACopyOfItsOwn) {
  const std::string path = dir_ + "/torvale.ini";
  const std::string own = path + ".new-" + host_file_writer_id();
  ASSERT_TRUE(write(path + ".new", "an older writer's half"));
  ASSERT_TRUE(write(own, "a twin writer's half"));
  ASSERT_TRUE(make_folder(own + "-1"));
  ASSERT_TRUE(write(path, "mine")) << said_;
  EXPECT_EQ(said_, "");
  EXPECT_EQ(read_all(path), "mine");
  EXPECT_EQ(read_all(path + ".new"), "an older writer's half");
  EXPECT_EQ(read_all(own), "a twin writer's half");
  const std::string base = "torvale.ini.new-" + host_file_writer_id();
  EXPECT_EQ(entries(dir_),
            (std::vector<std::string>{"torvale.ini", "torvale.ini.new", base, base + "-1"}));
}

// A write that fails part way, on a volume without room for the copy, leaves the file as it was
// and nothing of its copy (before: a partial copy stayed).
TEST_F(HostFile, AWriteThatFailsPartWayLeavesNoCopy) {
  SmallVolume volume(host_fs_path(dir_ + "/volume"), 64);
  ASSERT_TRUE(volume.made()) << "the host cannot mount a volume here (it needs the rights of root)";
  const std::string path = dir_ + "/volume/torvale.ini";
  ASSERT_TRUE(write(path, "Fullscreen = 0\r\n"));
  const std::string big(1u << 20, 'z');  // more than the volume holds
  EXPECT_FALSE(write(path, big));
  EXPECT_EQ(read_all(path), "Fullscreen = 0\r\n");
  EXPECT_EQ(entries(dir_ + "/volume"), std::vector<std::string>{"torvale.ini"});
  const std::string copy = path + ".new-" + host_file_writer_id();
  EXPECT_EQ(said_.rfind("  [TEST] " + path + " was not written: its new copy " + copy +
                            " could not be written whole (",
                        0),
            0u)
      << said_;
}

// A step that fails leaves the file as it was and no new copy beside it, and one line says which
// file was not written and why.
TEST_F(HostFile, AFailedWriteLeavesTheFileAndNoNewCopyAndSaysSo) {
  // A folder with a file in it cannot be replaced by a file.
  const std::string path = dir_ + "/taken";
  ASSERT_TRUE(make_folder(path));
  ASSERT_TRUE(write(path + "/inside", "x"));
  EXPECT_FALSE(write(path, "data"));
  EXPECT_EQ(entries(dir_), std::vector<std::string>{"taken"});
  EXPECT_EQ(entries(path), std::vector<std::string>{"inside"});
  EXPECT_EQ(said_.rfind("  [TEST] " + path + " was not written: its new copy " + path + ".new-" +
                            host_file_writer_id() + " could not take its place (",
                        0),
            0u)
      << said_;
  EXPECT_NE(said_.find("); the file is as it was\n"), std::string::npos) << said_;
  // A folder that does not exist: nothing is made, and the line says so.
  const std::string nowhere = dir_ + "/absent/file.ini";
  EXPECT_FALSE(write(nowhere, "data"));
  EXPECT_NE(said_.find(nowhere + " was not written: its new copy " + nowhere + ".new-" +
                       host_file_writer_id() + " could not be made"),
            std::string::npos)
      << said_;
}

TEST_F(HostFile, ReadsTellAMissingFileFromAnUnreadableOne) {
  std::string content;
  EXPECT_EQ(host_file_read((dir_ + "/none").c_str(), &content), HostFileRead::kMissing);
  EXPECT_EQ(host_file_read((dir_ + "/no/such/folder").c_str(), &content), HostFileRead::kMissing);
  // A folder exists: it is not missing, whatever the host makes of reading it.
  EXPECT_NE(host_file_read(dir_.c_str(), &content), HostFileRead::kMissing);
  EXPECT_NE(host_file_read(dir_.c_str(), &content), HostFileRead::kRead);
}

// Every operation takes a path longer than the 260 characters of the system's narrow calls: a
// folder of 284 characters, as an installed folder may be, and its files.
TEST_F(HostFile, PathsLongerThan260Characters) {
  std::string folder = dir_;
  while (folder.size() < 284) {
    folder += "/" + std::string(std::min<size_t>(60, 284 - folder.size()), 'd');
  }
  // Each level is made in turn.
  for (size_t at = dir_.size() + 1; at <= folder.size(); ++at) {
    if (at == folder.size() || folder[at] == '/') {
      ASSERT_TRUE(make_folder(folder.substr(0, at)));
    }
  }
  ASSERT_GE(folder.size(), 284u);
  const std::string path = folder + "/torvale.ini";
  ASSERT_TRUE(write(path, "WindowWidth = 1600\r\n")) << said_;
  EXPECT_EQ(read_all(path), "WindowWidth = 1600\r\n");
  ASSERT_TRUE(write(path, "WindowWidth = 1920\r\n")) << said_;
  EXPECT_EQ(read_all(path), "WindowWidth = 1920\r\n");
  EXPECT_EQ(entries(folder), std::vector<std::string>{"torvale.ini"});

  // A stream made anew, then appended to.
  const std::string log = folder + "/torvale.log";
  FILE* f = host_file_open(log.c_str(), "w");
  ASSERT_NE(f, nullptr) << host_file_error_text();
  std::fputs("one\n", f);
  std::fclose(f);
  f = host_file_open(log.c_str(), "a");
  ASSERT_NE(f, nullptr) << host_file_error_text();
  std::fputs("two\n", f);
  std::fclose(f);
#ifdef _WIN32
  EXPECT_EQ(read_all(log), "one\r\ntwo\r\n");  // text mode
  // A stream reopened there, as the log redirection reopens the standard streams.
  FILE* stream = host_file_open((folder + "/first.log").c_str(), "w");
  ASSERT_NE(stream, nullptr);
  stream = host_file_reopen(log.c_str(), "a", stream);
  ASSERT_NE(stream, nullptr) << host_file_error_text();
  std::fputs("three\n", stream);
  std::fclose(stream);
  EXPECT_EQ(read_all(log), "one\r\ntwo\r\nthree\r\n");
  EXPECT_TRUE(host_file_remove((folder + "/first.log").c_str()));
#else
  EXPECT_EQ(read_all(log), "one\ntwo\n");
#endif
  EXPECT_TRUE(host_file_replace(log.c_str(), (folder + "/old.log").c_str()));
  EXPECT_TRUE(host_file_remove((folder + "/old.log").c_str()));
  EXPECT_TRUE(host_file_remove((folder + "/old.log").c_str())) << "nothing left is no failure";
  EXPECT_EQ(entries(folder), std::vector<std::string>{"torvale.ini"});
}

#ifdef _WIN32
// Fills the stack below the caller's frame with one value.
__attribute__((noinline)) void stack_full_of(HANDLE value) {
  volatile HANDLE words[8192];
  for (auto& word : words) word = value;
}

// Under Wine a Unix program is started as no Windows process: Wine answers no process handle and
// leaves in the thread handle's place what its stack held there, which the stack filled with a
// handle of this process's own makes that handle. The start closes none of the process's handles
// (a handle closed so is reused by the next file opened, which then gets the writes of its old
// holder).
TEST(HostUnixStart, ClosesNoHandleThatTheProcessHolds) {
  if (!test_under_wine()) GTEST_SKIP() << "Unix programs start under Wine only";
  const HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(held, nullptr);
  stack_full_of(held);
  ASSERT_TRUE(host_unix_start(L"Z:\\bin\\true", L"true"));
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(held, &flags)) << "the start closed the handle";
  CloseHandle(held);
}

// A replace refused because another holds the file open (without sharing its deletion) is told
// apart from one that fails for good, so that its writer may try again once the reader is done.
TEST_F(HostFile, AReplaceRefusedWhileTheFileIsOpenIsToldSo) {
  const std::string from = dir_ + "/picture.tmp", to = dir_ + "/picture.bmp";
  ASSERT_TRUE(write(from, "new"));
  ASSERT_TRUE(write(to, "old"));
  const HANDLE reader = CreateFileW(host_long_path(to.c_str()).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(host_file_replace(from.c_str(), to.c_str()));
  EXPECT_TRUE(host_file_last_busy()) << host_file_error_text();
  CloseHandle(reader);
  EXPECT_TRUE(host_file_replace(from.c_str(), to.c_str())) << "once the reader is done";
  EXPECT_EQ(read_all(to), "new");
  EXPECT_FALSE(host_file_replace(from.c_str(), to.c_str())) << "nothing left to put in place";
  EXPECT_FALSE(host_file_last_busy()) << host_file_error_text();
}

// Under Wine, with a link made by the system's own tool: a stream reopened anew (the log) and a
// file made anew (the crash report) never write through a link of their name.
TEST_F(HostFile, AStreamReopenedAnewNeverWritesThroughALink) {
  if (!test_under_wine()) GTEST_SKIP() << "the link is made by the system's own tool";
  // A link left where a case failed is one Wine shows no Windows program: the tool removes it.
  const TestUnixTreeRemoval removal(dir_, test_temp_path("mark").parent_path().string());
  const std::string outside = dir_ + "\\outside.txt";
  ASSERT_TRUE(write(outside, "keep"));
  for (const char* name : {"torvale.log", "crash.txt"}) {
    SCOPED_TRACE(name);
    const std::string path = dir_ + "\\" + name;
    ASSERT_TRUE(test_run_unix("ln -s '" + test_unix_path(outside) + "' '" + test_unix_path(path) +
                                  "'",
                              dir_));
    FILE* f = nullptr;
    if (std::string(name) == "torvale.log") {
      FILE* stream = host_file_open((dir_ + "\\first.txt").c_str(), "w");
      ASSERT_NE(stream, nullptr);
      f = host_file_reopen(path.c_str(), "w", stream);
    } else {
      f = host_file_open(path.c_str(), "w");
    }
    ASSERT_NE(f, nullptr) << host_file_error_text();
    std::fputs("mine", f);
    std::fclose(f);
    EXPECT_EQ(read_all(outside), "keep");
    EXPECT_EQ(read_all(path), "mine");
  }
}

// Under Wine, with links made by the system's own tool: a removal never deletes what a link of the
// name leads to (before: the system's delete of the link deleted outside.txt). The link stays and
// the removal says so; a file of the name itself goes, a read-only one too, and a folder stays.
TEST_F(HostFile, ARemovalNeverDeletesThroughALink) {
  if (!test_under_wine()) GTEST_SKIP() << "the link is made by the system's own tool";
  const TestUnixTreeRemoval removal(dir_, test_temp_path("mark").parent_path().string());
  const std::string outside = dir_ + "\\outside.txt";
  ASSERT_TRUE(write(outside, "keep"));
  const std::string link = dir_ + "\\torvale.ini.new";
  ASSERT_TRUE(test_run_unix(
      "ln -s '" + test_unix_path(outside) + "' '" + test_unix_path(link) + "'", dir_));
  EXPECT_FALSE(host_file_remove(link.c_str()));
  EXPECT_EQ(host_file_error_text().rfind("error 681", 0), 0u) << host_file_error_text();
  EXPECT_EQ(read_all(outside), "keep");
  EXPECT_EQ(read_all(link), "keep");  // the link, still there

  const std::string own = dir_ + "\\crash.txt";
  ASSERT_TRUE(write(own, "report"));
  ASSERT_TRUE(SetFileAttributesW(host_long_path(own.c_str()).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(host_file_remove(own.c_str())) << host_file_error_text();
  ASSERT_TRUE(make_folder(dir_ + "\\folder"));
  EXPECT_FALSE(host_file_remove((dir_ + "\\folder").c_str()));
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"folder", "outside.txt", "torvale.ini.new"}));
}

// A folder is made only where nothing has the name: where a folder, a link to a folder (made by
// the system's own tool) or a file has it, no handle is answered ("already exists"), and what has
// the name stays as it was, though the caller removes what a handle holds (as the Saves folder
// button removes the levels it made); at a free name the folder is made, and its handle holds it.
TEST_F(HostFile, AFolderIsMadeOnlyWhereNothingHasTheName) {
  if (!test_under_wine()) GTEST_SKIP() << "the link is made by the system's own tool";
  const TestUnixTreeRemoval removal(dir_, test_temp_path("mark").parent_path().string());
  const std::string theirs = dir_ + "\\theirs";
  ASSERT_TRUE(make_folder(theirs));
  ASSERT_TRUE(make_folder(dir_ + "\\folder"));
  ASSERT_TRUE(write(dir_ + "\\file", "file"));
  ASSERT_TRUE(test_run_unix(
      "ln -s '" + test_unix_path(theirs) + "' '" + test_unix_path(dir_ + "\\link") + "'", dir_));
  const auto made = [](const std::string& path) {
    return host_folder_make(host_long_path(path.c_str()),
                            DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE);
  };
  const auto removed = [](void* h) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(static_cast<HANDLE>(h), FileDispositionInfo, &gone, sizeof gone);
    CloseHandle(static_cast<HANDLE>(h));
  };
  for (const char* name : {"folder", "link", "file"}) {
    SCOPED_TRACE(name);
    void* h = made(dir_ + "\\" + name);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    if (h != nullptr) removed(h);
  }
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"file", "folder", "link", "theirs"}));
  EXPECT_EQ(read_all(dir_ + "\\file"), "file");
  EXPECT_EQ(entries(theirs), std::vector<std::string>{});
  void* h = made(dir_ + "\\new");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_TRUE(host_same_path(host_final_path(h), host_long_path((dir_ + "\\new").c_str())));
  removed(h);
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"file", "folder", "link", "theirs"}));
}

// Under Wine, the host's table of mounts names a mount point by its Windows path, one whose name
// holds a blank (written \040 in the table) too; Wine shows it as a plain folder of the folder it
// lies in (its final path its own, the volume's serial number that of its folder).
TEST_F(HostFile, TheHostsMountPointsAreNamedByTheirWindowsPaths) {
  if (!test_under_wine()) GTEST_SKIP() << "the host's table of mounts is read under Wine";
  if (!test_host_root()) GTEST_SKIP() << "a bind mount needs the rights of root";
  ASSERT_TRUE(make_folder(dir_ + "\\source"));
  ASSERT_TRUE(write(dir_ + "\\source\\mine.txt", "mine"));
  const std::string at = dir_ + "\\a folder\\mounted here";
  {
    const BindMount bound(dir_ + "\\source", at, dir_);
    ASSERT_TRUE(bound.made()) << "a bind mount needs the rights of root";
    EXPECT_EQ(read_all(at + "\\mine.txt"), "mine");
    std::vector<std::wstring> below;
    const std::wstring root = host_long_path(dir_.c_str()) + L"\\";
    for (const std::wstring& point : host_unix_mount_points()) {
      if (point.compare(0, root.size(), root) == 0) below.push_back(point);
    }
    EXPECT_EQ(below, std::vector<std::wstring>{host_long_path(at.c_str())});
  }
  EXPECT_EQ(entries(at), std::vector<std::string>{});
  EXPECT_EQ(read_all(dir_ + "\\source\\mine.txt"), "mine");
}
#else
// A file made anew is made where nothing is: a link of its name (to a file elsewhere) is removed,
// never written through.
TEST_F(HostFile, AFileMadeAnewNeverWritesThroughALink) {
  const std::string outside = dir_ + "/outside.txt";
  ASSERT_TRUE(write(outside, "keep"));
  const std::string path = dir_ + "/settings.ini";
  // A link where the write's copy would be made first: the copy is made under another name.
  const std::string copy = path + ".new-" + host_file_writer_id();
  ASSERT_EQ(::symlink(outside.c_str(), copy.c_str()), 0);
  ASSERT_TRUE(write(path, "data"));
  ASSERT_EQ(::symlink(outside.c_str(), (dir_ + "/crash.txt").c_str()), 0);
  FILE* f = host_file_open((dir_ + "/crash.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("report", f);
  std::fclose(f);
  EXPECT_EQ(read_all(outside), "keep");
  EXPECT_EQ(read_all(path), "data");
  EXPECT_EQ(read_all(dir_ + "/crash.txt"), "report");
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"crash.txt", "outside.txt", "settings.ini",
                                                     "settings.ini.new-" + host_file_writer_id()}));
}

// A device or a pipe of the name is written as it is and stays (a log sent to /dev/null never
// removes the node from the system).
TEST_F(HostFile, AFileMadeAnewAtADeviceOrAPipeWritesIntoItAndKeepsIt) {
  const std::string pipe = dir_ + "/voice.pcm";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  FILE* f = host_file_open(pipe.c_str(), "w");
  ASSERT_NE(f, nullptr) << host_file_error_text();
  std::fputs("pcm", f);
  std::fclose(f);
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 3);
  EXPECT_STREQ(got, "pcm");
  ::close(reader);
  struct stat st;
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A node like /dev/null, made in the test's own folder (as root, as CI runs).
  const std::string device = dir_ + "/null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "making a device node needs the rights of root";
  f = host_file_open(device.c_str(), "w");
  ASSERT_NE(f, nullptr) << host_file_error_text();
  EXPECT_GT(std::fputs("log", f), -1);
  EXPECT_EQ(std::fclose(f), 0);
  ASSERT_EQ(::lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}
#endif

}  // namespace
