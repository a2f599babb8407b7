// Under Wine: the Unix side of a Windows test. The Unix path of a Windows path, the system's
// shell, and a program started by Wine's own loader from that shell, as a player's shell starts
// it: Wine's CreateProcess takes no program whose path passes 260 characters, its loader does.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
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

// Under Wine: a race played inside Wine's own server, which no step of this program reaches. Wine's
// server makes a folder (its mkdir) and then opens it by its name; a program of the host's own
// (Python over the host's ptrace, which needs the rights of root or of the server's user) stops
// the server just after its mkdir of a folder whose last name is `name` has returned, moves the new
// folder `made` to `aside` and puts a link to `target` at its name (all three Windows paths), and
// lets the server go on, so that its open of the name follows the link. The server is this
// program's (its table of itself, Z:\proc\self\stat: Wine's server opens its programs' files, so
// "self" is the server). ready() waits until the server is stopped to be watched; swapped() until
// the swap is done. The watch ends at the swap, at the holder's end, or after 60 s.
constexpr char kWineServerFolderSwap[] = R"(import ctypes, os, struct, sys, time
pid, name, made, aside, target, ready, done, stop = sys.argv[1:9]
pid = int(pid)
libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.restype = ctypes.c_long
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
SEIZE, INTERRUPT, SYSCALL, DETACH, INFO = 0x4206, 0x4207, 24, 17, 0x420e
def mark(path, text):
    with open(path + '.new', 'w') as f:
        f.write(text)
    os.rename(path + '.new', path)
if libc.ptrace(SEIZE, pid, None, ctypes.c_void_p(1)) != 0:
    mark(done, 'not attached: errno %d' % ctypes.get_errno())
    sys.exit(1)
libc.ptrace(INTERRUPT, pid, None, None)
os.waitpid(pid, 0)
mark(ready, 'ready')
info = ctypes.create_string_buffer(88)
entry = None
result = 'no mkdir of the name seen'
deadline = time.monotonic() + 60
signal = 0
steps = 0
while True:
    libc.ptrace(SYSCALL, pid, None, ctypes.c_void_p(signal))
    signal = 0
    _, status = os.waitpid(pid, 0)
    if os.WIFEXITED(status) or os.WIFSIGNALED(status):
        result = 'the server ended'
        break
    stopped = os.WSTOPSIG(status)
    if stopped == 0x85:
        libc.ptrace(INFO, pid, ctypes.c_void_p(88), info)
        op = info.raw[0]
        if op == 1:
            entry = struct.unpack_from('<QQQ', info.raw, 24)
        elif op == 2 and entry is not None:
            rval = struct.unpack_from('<q', info.raw, 24)[0]
            nr, a0, a1 = entry
            entry = None
            if rval == 0 and nr in (83, 258):
                with open('/proc/%d/mem' % pid, 'rb') as mem:
                    mem.seek(a0 if nr == 83 else a1)
                    path = mem.read(4096).split(b'\0')[0].decode('utf-8', 'replace')
                if os.path.basename(path) == name:
                    try:
                        os.rename(made, aside)
                        os.symlink(target, made)
                        result = 'swapped'
                    except OSError as e:
                        result = 'not swapped: %s' % e
                    break
    elif stopped != 5 and (status >> 16) == 0:
        signal = stopped
    steps += 1
    if steps % 64 == 0 and (os.path.exists(stop) or time.monotonic() > deadline):
        break
libc.ptrace(DETACH, pid, None, None)
mark(done, result)
)";

class WineServerFolderSwap {
 public:
  WineServerFolderSwap(const std::string& dir, const std::string& name, const std::string& made,
                       const std::string& aside, const std::string& target)
      : ready_(dir + "\\swap_ready"), done_(dir + "\\swap_done"), stop_(dir + "\\swap_stop") {
    for (const std::string* f : {&ready_, &done_, &stop_}) DeleteFileA(f->c_str());
    std::ifstream stat("Z:\\proc\\self\\stat");
    long pid = 0;
    stat >> pid;
    const std::string script = dir + "\\swap.py";
    {
      std::ofstream(script, std::ios::binary) << kWineServerFolderSwap;
    }
    const auto quoted = [](const std::string& windows_path) {
      return "'" + test_unix_path(windows_path) + "'";
    };
    if (pid <= 0) return;
    const std::string line = "sh -c \"python3 " + quoted(script) + " " + std::to_string(pid) +
                             " '" + name + "' " + quoted(made) + " " + quoted(aside) + " " +
                             quoted(target) + " " + quoted(ready_) + " " + quoted(done_) + " " +
                             quoted(stop_) + "\"";
    started_ = run_unix(L"Z:\\bin\\sh", host_wide(line.c_str()));
  }
  ~WineServerFolderSwap() {
    if (!started_) return;
    std::ofstream(stop_).put('s');
    // The server is watched until the script's end: wait for it.
    EXPECT_TRUE(wait_until([&] { return exists(done_); }));
    for (const std::string* f : {&ready_, &done_, &stop_}) DeleteFileA(f->c_str());
  }
  WineServerFolderSwap(const WineServerFolderSwap&) = delete;
  WineServerFolderSwap& operator=(const WineServerFolderSwap&) = delete;

  // The server is stopped to be watched ("" when it is), else why not.
  std::string ready() const {
    if (!started_) return "the watch could not be started";
    if (!wait_until([&] { return exists(ready_) || exists(done_); })) return "the watch never began";
    return exists(ready_) ? std::string() : said();
  }
  // The swap was done ("" when it was), else why not.
  std::string swapped() const {
    if (!started_ || !wait_until([&] { return exists(done_); })) return "the watch never ended";
    const std::string text = said();
    return text == "swapped" ? std::string() : text;
  }

 private:
  static bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::string said() const {
    std::ifstream in(done_);
    std::string text;
    std::getline(in, text);
    return text;
  }
  std::string ready_, done_, stop_;
  bool started_ = false;
};
