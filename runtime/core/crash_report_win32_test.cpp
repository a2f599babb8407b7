// The fault handlers end the process, so most tests run them in a child program (crash_child.exe,
// in the folder crash_child beside this test program) and read what it leaves: its exit code, its
// standard error and the crash.txt beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/crash_report.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/exe_dir.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_space.h"
#include "runtime/core/host_file.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/core/testing/test_process_win32.h"
#include "runtime/core/testing/test_unix_win32.h"

namespace {

constexpr DWORD kAccessViolation = 0xC0000005;

std::string folder_of_this_program() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.rfind('\\'));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string without_carriage_returns(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch != '\r') out.push_back(ch);
  }
  return out;
}

// Wine may close an ended child's files a moment after the child is gone: retry for a while.
void remove_file(const std::string& path) {
  EXPECT_TRUE(wait_until([&](std::string& seen) {
    if (DeleteFileA(path.c_str())) return true;
    const DWORD error = GetLastError();
    seen = "error " + std::to_string(error);
    return error == ERROR_FILE_NOT_FOUND;
  })) << "removing " << path;
}

bool file_exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// This process's environment without DISPLAY, so that the child's message box returns at once.
std::vector<char> environment_without_display() {
  std::vector<char> block;
  char* env = GetEnvironmentStringsA();
  for (const char* p = env; *p != '\0'; p += std::strlen(p) + 1) {
    if (_strnicmp(p, "DISPLAY=", 8) == 0) continue;
    block.insert(block.end(), p, p + std::strlen(p) + 1);
  }
  FreeEnvironmentStringsA(env);
  block.push_back('\0');
  if (block.size() == 1) block.push_back('\0');
  return block;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the report is a text file
    lines.push_back(line);
  }
  return lines;
}

struct ChildRun {
  DWORD exit_code = 0;
  std::string err;      // its standard error
  bool report = false;  // crash.txt was left
  std::string text;     // crash.txt
};

class CrashChild : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_of_this_program() + "\\crash_child";
    program_ = dir_ + "\\crash_child.exe";
    report_ = dir_ + "\\crash.txt";
    ASSERT_TRUE(file_exists(program_)) << program_;
    remove_file(report_);
  }
  void TearDown() override {
    remove_file(report_);
    for (const std::string& path : err_paths_) remove_file(path);
  }

  ChildRun run(const char* scenario) {
    ChildRun r;
    // A file of its own for each run: Wine may close the last child's handles a little after the
    // child has ended.
    const std::string err_path = dir_ + "\\crash_child_stderr_" + scenario + "_" +
                                 std::to_string(err_paths_.size()) + ".txt";
    err_paths_.push_back(err_path);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE err = CreateFileA(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE null_out = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (err == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << err_path << ": " << GetLastError();
      return r;
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = null_out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    std::string command = "\"" + program_ + "\" " + scenario;
    std::vector<char> env = environment_without_display();
    const BOOL started = test_start_process([&] {
      return CreateProcessA(program_.c_str(), command.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW, env.data(), dir_.c_str(), &si, &pi);
    });
    CloseHandle(err);
    if (null_out != INVALID_HANDLE_VALUE) CloseHandle(null_out);
    EXPECT_TRUE(started) << GetLastError();
    if (!started) return r;
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
      TerminateProcess(pi.hProcess, 1);
      ADD_FAILURE() << scenario << ": the child did not end";
    }
    GetExitCodeProcess(pi.hProcess, &r.exit_code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    r.err = without_carriage_returns(read_file(err_path));  // standard error is in text mode
    r.report = file_exists(report_);
    if (r.report) r.text = read_file(report_);
    return r;
  }

  // The report's fixed sections, in order; answers its frame lines.
  std::vector<std::string> expect_report(const ChildRun& r, const char* kind) {
    EXPECT_TRUE(r.report);
    // The box's caption and text also went to standard error.
    EXPECT_NE(r.err.find("Torvale: The Ember Road: The game stopped because of an error.\n\nA "
                         "crash report was saved to:\n"),
              std::string::npos)
        << r.err;
    const std::vector<std::string> lines = lines_of(r.text);
    EXPECT_GE(lines.size(), 8u) << r.text;
    if (lines.size() < 8) return {};
    EXPECT_EQ(lines[0], "Torvale: The Ember Road (PC port 1.1.1) crash report");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << lines[1];
    EXPECT_EQ(lines[2], "");
    EXPECT_TRUE(
        std::regex_match(lines[3], std::regex(R"(exception C0000005 at \S+ \(exe\+0x[0-9A-F]+\))")))
        << lines[3];
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(std::string(kind) + R"( of [0-9A-F]+)")))
        << lines[4];
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "stack:");
    std::vector<std::string> frames(lines.begin() + 8, lines.end());
    EXPECT_GE(frames.size(), 1u);
    EXPECT_LE(frames.size(), 32u);
    for (const std::string& f : frames) {
      EXPECT_TRUE(std::regex_match(f, std::regex(R"(  [^ ]+\+0x[0-9A-F]+)"))) << f;
    }
    return frames;
  }

  std::string dir_, program_, report_;
  std::vector<std::string> err_paths_;
};

TEST_F(CrashChild, GuestReadOfUnmappedAddress) {
  const ChildRun r = run("guest-read");
  EXPECT_EQ(r.exit_code, kAccessViolation) << r.err;
  EXPECT_TRUE(std::regex_search(
      r.err,
      std::regex(
          R"(\[CRASH\] Access violation at RIP=0x[0-9A-F]+, fault addr=0x[0-9A-F]+ \(read\)\n)")))
      << r.err;
  EXPECT_NE(r.err.find("  Xbox regs: eax=0x11111111 ecx=0x22222222 edx=0x33333333 esp=0x00788000\n"
                       "  Xbox regs: ebx=0x44444444 esi=0x55555555 edi=0x66666666\n"
                       "  Xbox VA of fault: 0x90000000\n"),
            std::string::npos)
      << r.err;
  // Outside the memory layout no guest word counts as mapped: nothing of the stack is read.
  EXPECT_NE(r.err.find("  guest stack (return addresses, innermost first):\n"
                       "    (no return addresses in range)\n"
                       "  recent ICALL targets: 00020003 00020004 00020005 00020006 00020007 "
                       "00020008 00020009 0002000A 0002000B 0002000C 0002000D 0002000E 0002000F "
                       "00020010 00020011 00020012\n"
                       "  Native stack (first 8 return addrs):\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("raw[esp+"), std::string::npos) << r.err;

  expect_report(r, "read");
  const std::vector<std::string> lines = lines_of(r.text);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[5],
            "guest eax 11111111 ebx 44444444 ecx 22222222 edx 33333333 esi 55555555 edi 66666666 "
            "esp 00788000");
}

TEST_F(CrashChild, GuestWriteIsReportedAsWrite) {
  const ChildRun r = run("guest-write");
  EXPECT_EQ(r.exit_code, kAccessViolation) << r.err;
  EXPECT_NE(r.err.find(" (write)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  Xbox VA of fault: 0x90000010\n"), std::string::npos) << r.err;
  const std::vector<std::string> frames = expect_report(r, "write");
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].rfind("  crash_child.exe+0x", 0), 0u) << frames[0];
}

// The faulting function has no unwind data: its caller is found from the return address on top
// of the stack, and the walk goes on from there.
TEST_F(CrashChild, LeafFunctionWithoutUnwindDataStillGivesTheFrames) {
  const ChildRun r = run("host-null-leaf");
  EXPECT_EQ(r.exit_code, kAccessViolation) << r.err;
  EXPECT_NE(r.err.find("fault addr=0x0 (write)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  Native stack (first 8 return addrs):\n"), std::string::npos) << r.err;
  // No guest space: the guest stack is not looked at.
  EXPECT_EQ(r.err.find("guest stack"), std::string::npos) << r.err;
  const std::vector<std::string> frames = expect_report(r, "write");
  ASSERT_GE(frames.size(), 3u) << r.text;
  EXPECT_EQ(frames[0].rfind("  crash_child.exe+0x", 0), 0u) << r.text;
  EXPECT_EQ(frames[1].rfind("  crash_child.exe+0x", 0), 0u) << r.text;
  EXPECT_NE(frames[0], frames[1]);
}

TEST_F(CrashChild, TwoThreadsFaultingTogetherLeaveOneWholeReport) {
  for (int round = 0; round < 3; ++round) {
    const ChildRun r = run("two-threads");
    EXPECT_EQ(r.exit_code, kAccessViolation) << r.err;
    EXPECT_EQ(count(r.text, "(PC port 1.1.1) crash report"), 1u) << r.text;
    EXPECT_GE(count(r.err, "[CRASH] Access violation"), 1u) << r.err;
    const std::vector<std::string> frames = expect_report(r, "write");
    EXPECT_GE(frames.size(), 2u) << r.text;
    remove_file(report_);
  }
}

// A guest address in the NV2A window is passed on without a report (and then ends in the crash
// report like any unhandled fault); the test is made on the guest address, not on the host one.
TEST_F(CrashChild, NV2AWindowIsJudgedByGuestAddress) {
  ChildRun r = run("nv2a-guest");
  EXPECT_EQ(r.exit_code, kAccessViolation) << r.err;
  EXPECT_EQ(r.err.find("[CRASH]"), std::string::npos) << r.err;
  expect_report(r, "write");
  remove_file(report_);

  r = run("nv2a-host");
  if (r.exit_code == 98) GTEST_SKIP() << "host address 0xFD000010 is in use here";
  EXPECT_EQ(r.exit_code, kAccessViolation) << r.err;
  EXPECT_NE(r.err.find("fault addr=0xFD000010 (write)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  Xbox VA of fault: 0xFD000010\n"), std::string::npos) << r.err;
}

TEST_F(CrashChild, ReportThatCannotBeWrittenStillEndsTheProcess) {
  const ChildRun r = run("unsaved");
  if (r.exit_code == 98) GTEST_SKIP() << "the program's folder name is too long for the test";
  EXPECT_EQ(r.exit_code, kAccessViolation) << r.err;
  EXPECT_FALSE(r.report);
  EXPECT_NE(r.err.find("[CRASH] Access violation"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Torvale: The Ember Road: The game stopped because of an error.\n\nA "
                       "crash report could not be saved to:\n"),
            std::string::npos)
      << r.err;
}

// A crash report is a failure told: an end that comes while its box waits (the game window
// closed, which would end with 0) ends with the exception's code.
TEST_F(CrashChild, AnEndAfterTheReportGivesTheFaultsCode) {
  const ChildRun r = run("closed-after-the-report");
  EXPECT_EQ(r.exit_code, kAccessViolation) << r.err;
  expect_report(r, "write");
}

TEST_F(CrashChild, GuestStackReturnAddressesInsideTheCodeRange) {
  const ChildRun r = run("layout-stack");
  ASSERT_NE(r.exit_code, 3u) << "the memory layout could not be built\n" << r.err;
  EXPECT_EQ(r.exit_code, kAccessViolation) << r.err;
  EXPECT_NE(r.err.find("  guest stack (return addresses, innermost first):\n"
                       "    [esp+8   ] 0x00011234\n"
                       "    [esp+20  ] 0x00012FFF\n"
                       "  Native stack (first 8 return addrs):\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("recent ICALL targets"), std::string::npos) << r.err;
  expect_report(r, "read");
}

// The guest stack runs into unmapped memory 16 words above ESP: the scan stops there instead of
// faulting inside the handler, and the report is still written.
TEST_F(CrashChild, GuestStackNextToUnmappedMemory) {
  // Under Wine the layout's guest window is a probed free range that is not held until it is
  // mapped: now and then another allocation takes part of it first, and that run has no
  // contiguous window. Such a run is made again.
  ChildRun r = run("layout-stack-edge");
  for (int again = 0; again < 3 && r.exit_code == 98; ++again) r = run("layout-stack-edge");
  if (r.exit_code == 98) GTEST_SKIP() << "no contiguous window";
  ASSERT_NE(r.exit_code, 3u) << "the memory layout could not be built\n" << r.err;
  EXPECT_EQ(r.exit_code, kAccessViolation) << r.err;
  EXPECT_NE(r.err.find("    (no return addresses in range)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("    raw[esp+0   ] 0xC0DE0000\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("    raw[esp+60  ] 0xC0DE000F\n"), std::string::npos) << r.err;
  EXPECT_EQ(count(r.err, "    raw[esp+"), 16u) << r.err;
  EXPECT_NE(r.err.find("  Native stack (first 8 return addrs):\n"), std::string::npos) << r.err;
  expect_report(r, "read");
}

// The program in a folder whose name holds Latin-1, Japanese and Cyrillic letters and an emoji,
// six times over, as a player's folder may (its UTF-8 path is longer than 260 bytes, while the
// path itself stays under the system's 260 characters): the report is written beside it, the box
// names it there and the stack names the program. (This test program runs with the UTF-8 code
// page, as the programs do: its narrow paths are UTF-8.)
class CrashChildInAFolderOfAnyName : public CrashChild {
 protected:
  void SetUp() override {
    char temp[MAX_PATH * 3];
    GetTempPathA(sizeof temp, temp);
    top_ = std::string(temp) + "crash_child_any_name_" + std::to_string(GetCurrentProcessId());
    const std::string from = folder_of_this_program() + "\\crash_child\\crash_child.exe";
    std::string name;
    for (int i = 0; i < 6; ++i) name += "ünï-ゲーム-Кириллица-😀";
    dir_ = top_ + "\\" + name;
    program_ = dir_ + "\\crash_child.exe";
    report_ = dir_ + "\\crash.txt";
    ASSERT_TRUE(CreateDirectoryA(top_.c_str(), nullptr)) << top_;
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
    ASSERT_TRUE(CopyFileA(from.c_str(), program_.c_str(), FALSE)) << GetLastError();
  }
  void TearDown() override {
    CrashChild::TearDown();
    remove_file(program_);
    RemoveDirectoryA(dir_.c_str());
    RemoveDirectoryA(top_.c_str());
  }
  std::string top_;
};

TEST_F(CrashChildInAFolderOfAnyName, TheReportIsWrittenBesideTheProgram) {
  const ChildRun r = run("guest-write");
  EXPECT_EQ(r.exit_code, kAccessViolation) << r.err;
  const std::vector<std::string> frames = expect_report(r, "write");
  EXPECT_NE(r.err.find("A crash report was saved to:\n" + report_ + "\n"), std::string::npos)
      << r.err;
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].rfind("  crash_child.exe+0x", 0), 0u) << frames[0];
}

// The program in a folder whose path passes 260 characters and holds letters of any script: four
// levels of the name above (some 520 characters, over 900 bytes of UTF-8), started by Wine's
// loader as a shell starts it (Wine's CreateProcess takes no program path that long). The report
// is written beside it, the box names it there and the stack names the program.
TEST(CrashChildInALongFolder, TheReportIsWrittenBesideTheProgram) {
  if (!test_under_wine()) GTEST_SKIP() << "the program is started through Wine's loader";
  char temp[MAX_PATH * 3];
  GetTempPathA(sizeof temp, temp);
  const std::string top =
      std::string(temp) + "crash_child_long_" + std::to_string(GetCurrentProcessId());
  std::string name;
  for (int i = 0; i < 6; ++i) name += "ünï-ゲーム-Кириллица-😀";
  std::string dir = top;
  ASSERT_TRUE(CreateDirectoryW(host_long_path(dir.c_str()).c_str(), nullptr)) << dir;
  const TestUnixTreeRemoval removal(top, std::string(temp));
  for (int level = 0; level < 4; ++level) {
    dir += "\\" + name;
    ASSERT_TRUE(CreateDirectoryW(host_long_path(dir.c_str()).c_str(), nullptr)) << dir;
  }
  ASSERT_GT(host_wide(dir.c_str()).size(), 500u);
  const std::string program = dir + "\\crash_child.exe";
  const std::string report = dir + "\\crash.txt";
  const std::string from = folder_of_this_program() + "\\crash_child\\crash_child.exe";
  ASSERT_TRUE(CopyFileW(host_long_path(from.c_str()).c_str(), host_long_path(program.c_str()).c_str(),
                        FALSE));
  const TestWineRun r = test_run_through_wine(program, "host-null-leaf", "", top);
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.exit_code, static_cast<int>(kAccessViolation & 0xFF)) << r.err;
  std::string text;
  EXPECT_EQ(host_file_read(report.c_str(), &text), HostFileRead::kRead) << r.err;
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_GE(lines.size(), 9u) << text;
  EXPECT_EQ(lines[0], "Torvale: The Ember Road (PC port 1.1.1) crash report");
  EXPECT_EQ(lines[8].rfind("  crash_child.exe+0x", 0), 0u) << text;
  EXPECT_NE(without_carriage_returns(r.err).find("A crash report was saved to:\n" + report),
            std::string::npos)
      << r.err;
}

TEST(CrashBoxText, SavedAndNotSaved) {
  char text[kCrashBoxTextSize];
  EXPECT_STREQ(crash_box_text(text, sizeof text, "C:\\Game\\crash.txt", true),
               "The game stopped because of an error.\n\nA crash report was saved to:\n"
               "C:\\Game\\crash.txt\n\nPlease include it if you report the problem.");
  EXPECT_STREQ(crash_box_text(text, sizeof text, "C:\\Game\\crash.txt", false),
               "The game stopped because of an error.\n\nA crash report could not be saved to:\n"
               "C:\\Game\\crash.txt");
}

// A report path of 205 characters, Japanese, Cyrillic and emoji among them (409 bytes of UTF-8):
// the box names it whole.
TEST(CrashBoxText, APathOfAnyCharactersIsWhole) {
  std::string path = "C:\\";
  for (int i = 0; i < 12; ++i) path += "ゲーム-Кириллица-😀";
  path += "\\crash.txt";
  char text[kCrashBoxTextSize];
  for (bool saved : {true, false}) {
    crash_box_text(text, sizeof text, path.c_str(), saved);
    EXPECT_NE(std::string(text).find(":\n" + path), std::string::npos) << text;
  }
}

TEST(CrashBoxText, LongPathIsCutToTheBuffer) {
  char text[kCrashBoxTextSize];
  const std::string path = "C:\\" + std::string(kCrashBoxTextSize, 'x') + "\\crash.txt";
  for (bool saved : {true, false}) {
    std::memset(text, '#', sizeof text);
    crash_box_text(text, sizeof text, path.c_str(), saved);
    EXPECT_EQ(std::strlen(text), kCrashBoxTextSize - 1);
  }
}

// In this process: the guest stack pointer names uncommitted guest memory; the dump reads none
// of it and lists the ring oldest first.
TEST(CrashDumpStacks, UnmappedGuestStackIsNotRead) {
  uint8_t* base = guest_space_reserve();
  ASSERT_NE(base, nullptr);
  uint8_t* saved_base = guest_base;
  GuestContext& c = guest_ctx();
  const uint32_t saved_esp = c.g_esp;
  guest_base = base;
  c.g_esp = 0x00300000;
  dispatch_reset_diagnostics();
  for (uint32_t i = 1; i <= 20; ++i) icall_note_target(0xA000 + i);

  ::testing::internal::CaptureStderr();
  crash_dump_stacks(0);
  const std::string out = ::testing::internal::GetCapturedStderr();

  dispatch_reset_diagnostics();
  c.g_esp = saved_esp;
  guest_base = saved_base;
  guest_space_release(base);
  EXPECT_EQ(out,
            "  guest stack (return addresses, innermost first):\n"
            "    (no return addresses in range)\n"
            "  recent ICALL targets: 0000A005 0000A006 0000A007 0000A008 0000A009 0000A00A "
            "0000A00B 0000A00C 0000A00D 0000A00E 0000A00F 0000A010 0000A011 0000A012 0000A013 "
            "0000A014\n");
}

TEST(CrashDumpStacks, NothingOfTheGuestWithoutGuestSpaceOrStack) {
  uint8_t* saved_base = guest_base;
  GuestContext& c = guest_ctx();
  const uint32_t saved_esp = c.g_esp;
  guest_base = nullptr;
  c.g_esp = 0x1000;
  ::testing::internal::CaptureStderr();
  crash_dump_stacks(0);
  std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.find("guest"), std::string::npos) << out;

  uint8_t fake_space[16];
  guest_base = fake_space;
  c.g_esp = 0;
  ::testing::internal::CaptureStderr();
  crash_dump_stacks(0);
  out = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.find("guest"), std::string::npos) << out;
  guest_base = saved_base;
  c.g_esp = saved_esp;
}

TEST(ExeDir, FolderOfTheRunningProgram) {
  exe_dir_init();
  EXPECT_EQ(std::string(exe_dir), folder_of_this_program());
  EXPECT_NE(exe_dir[std::strlen(exe_dir) - 1], '\\');
}

}  // namespace
