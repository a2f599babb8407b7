// Under Wine: the Unix side of a Windows test. The Unix path of a Windows path, the system's
// shell, and a program started by Wine's own loader from that shell, as a player's shell starts
// it: Wine's CreateProcess takes no program whose path passes 260 characters, its loader does.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "runtime/core/host_file.h"
#include "runtime/core/testing/host_volume.h"
#include "runtime/core/testing/test_wait.h"

inline bool test_under_wine() {
  return host_under_wine();
}

// The Unix path of a Windows path (UTF-8, of any length); empty when not under Wine.
inline std::string test_unix_path(const std::string& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  const auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  const std::wstring wide = host_wide(path.c_str());
  if (to_unix == nullptr || wide.empty()) return std::string();
  char* name = to_unix(wide.c_str());
  if (name == nullptr) return std::string();
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Runs a command line of the system's shell (Wine starts a Unix program as such, and does not
// wait for it) and waits until it has run, at most `limit`: its last act makes a mark file of
// this process's own in `dir`. True when the command succeeded.
inline bool test_run_unix(const std::string& script, const std::string& dir,
                          std::chrono::milliseconds limit = kTestWaitLimit) {
  const std::string name = "unix_done_" + std::to_string(GetCurrentProcessId());
  const std::string mark = dir + "\\" + name;
  DeleteFileA(mark.c_str());
  const std::string line =
      "sh -c \"" + script + " && : > '" + test_unix_path(dir) + "/" + name + "'\"";
  // Started with standard streams of its own (see run_unix), so that the test's report stays.
  if (!run_unix(L"Z:\\bin\\sh", host_wide(line.c_str()))) return false;
  const bool done =
      wait_until([&] { return GetFileAttributesA(mark.c_str()) != INVALID_FILE_ATTRIBUTES; }, limit);
  DeleteFileA(mark.c_str());
  return done;
}

// Removes a folder tree with the system's own tool when it goes out of scope, however the test
// left it (a path of any length, links that Wine shows no Windows program).
class TestUnixTreeRemoval {
 public:
  TestUnixTreeRemoval(std::string tree, std::string mark_dir)
      : tree_(std::move(tree)), mark_dir_(std::move(mark_dir)) {}
  ~TestUnixTreeRemoval() {
    const std::string unix_tree = test_unix_path(tree_);
    if (!unix_tree.empty()) {
      EXPECT_TRUE(test_run_unix("rm -rf '" + unix_tree + "'", mark_dir_));
    }
  }
  TestUnixTreeRemoval(const TestUnixTreeRemoval&) = delete;
  TestUnixTreeRemoval& operator=(const TestUnixTreeRemoval&) = delete;

 private:
  std::string tree_;
  std::string mark_dir_;
};

struct TestWineRun {
  bool ran = false;  // the shell ran it to its end
  int exit_code = -1;
  std::string out;  // its standard output and error, as they reached the files
  std::string err;
};

// The Windows program at `program` (a Windows path of any length) started through Wine's loader,
// with `arguments` (a shell text) and `environment` (a shell text of NAME=value words, given to
// `env`, which also drops DISPLAY unless `display`: without it a message box returns at once), its
// standard output and error into files of `dir` (a short folder of the test's), not waited for;
// finish() waits until it has ended.
class TestWineStart {
 public:
  TestWineStart(const std::string& program, const std::string& arguments,
                const std::string& environment, const std::string& dir, bool display = false)
      : code_(dir + "\\wine_exit_code.txt"),
        out_(dir + "\\wine_stdout.txt"),
        err_(dir + "\\wine_stderr.txt") {
    const std::string unix_dir = test_unix_path(dir);
    const std::string unix_program = test_unix_path(program);
    if (unix_dir.empty() || unix_program.empty()) return;
    for (const std::string* f : {&code_, &out_, &err_}) host_file_remove(f->c_str());
    // Ended after 100 s at the latest, well inside the wait. The exit code is written under another
    // name first, so that its file is whole once it is there.
    const std::string script =
        std::string(display ? "env " : "env -u DISPLAY ") + environment + " timeout 100 wine '" +
        unix_program + "' " + arguments + " > '" + unix_dir + "/wine_stdout.txt' 2> '" + unix_dir +
        "/wine_stderr.txt'; echo $? > '" + unix_dir + "/wine_exit_code.new'; mv '" + unix_dir +
        "/wine_exit_code.new' '" + unix_dir + "/wine_exit_code.txt'";
    started_ = run_unix(L"Z:\\bin\\sh", host_wide(("sh -c \"" + script + "\"").c_str()));
  }
  ~TestWineStart() {
    if (started_) finish();
  }
  TestWineStart(const TestWineStart&) = delete;
  TestWineStart& operator=(const TestWineStart&) = delete;

  bool started() const { return started_; }

  // Waits until the program has ended (at most `limit`) and gives what it did.
  TestWineRun finish(std::chrono::milliseconds limit = std::chrono::milliseconds(120000)) {
    TestWineRun r;
    if (!started_) return r;
    started_ = false;
    r.ran = wait_until([&] { return GetFileAttributesA(code_.c_str()) != INVALID_FILE_ATTRIBUTES; },
                       limit);
    std::string text;
    if (host_file_read(code_.c_str(), &text) == HostFileRead::kRead) {
      r.exit_code = std::atoi(text.c_str());
    }
    host_file_read(out_.c_str(), &r.out);
    host_file_read(err_.c_str(), &r.err);
    for (const std::string* f : {&code_, &out_, &err_}) host_file_remove(f->c_str());
    return r;
  }

 private:
  std::string code_, out_, err_;
  bool started_ = false;
};

// Starts the Windows program at `program` through Wine's loader (TestWineStart, without a
// display) and waits until it has ended.
inline TestWineRun test_run_through_wine(const std::string& program, const std::string& arguments,
                                         const std::string& environment, const std::string& dir) {
  TestWineStart start(program, arguments, environment, dir);
  return start.finish();
}
