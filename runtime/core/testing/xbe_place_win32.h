// Test support (Windows): what may lie where a default.xbe should be and is no file (xbe_whole.h,
// XbePlace): a folder, a pipe, a device, a link that leads nowhere, made at a path as a player's
// system may hold it, and removed again.
//
// Windows makes a folder and a link that leads nowhere (a symbolic link, with the flag that lets
// a user without the privilege make one where the system allows it). A pipe or a device has no
// place in a Windows folder: under Wine the system's own shell makes them (a named pipe, and a
// device node of the null device's numbers, which takes the right to make device nodes, as the
// test runs have), and it makes the link that leads nowhere too, which Wine shows to no Windows
// program: there it reads as nothing. No link to a device of the system is made: Wine's
// DeleteFileW of a link deletes what it leads to.
#pragma once

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime/core/host_file.h"
#include "runtime/core/testing/host_volume.h"
#include "runtime/core/testing/test_unix_win32.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/core/xbe_whole.h"

// Under Wine: runs a command line of the host's shell and waits until it has run (see
// test_run_unix). True when the command succeeded.
inline bool test_unix_run(const std::wstring& script, const std::wstring& scratch) {
  return test_run_unix(host_utf8(script.c_str()), host_utf8(scratch.c_str()));
}

// The kinds of thing that is no file where a default.xbe should be, as the tests make them.
enum class TestXbeNoFile { kFolder, kPipe, kDevice, kBrokenLink };
inline constexpr TestXbeNoFile kTestXbeNoFiles[] = {TestXbeNoFile::kFolder, TestXbeNoFile::kPipe,
                                                    TestXbeNoFile::kDevice,
                                                    TestXbeNoFile::kBrokenLink};
inline const char* test_xbe_no_file_name(TestXbeNoFile kind) {
  switch (kind) {
    case TestXbeNoFile::kFolder:
      return "a folder";
    case TestXbeNoFile::kPipe:
      return "a pipe";
    case TestXbeNoFile::kDevice:
      return "a device";
    case TestXbeNoFile::kBrokenLink:
      break;
  }
  return "a link that leads nowhere";
}

// What the programs find of it on this system (xbe_place_at): under Wine a link that leads
// nowhere is not shown at all.
inline XbePlace test_xbe_no_file_seen(TestXbeNoFile kind) {
  switch (kind) {
    case TestXbeNoFile::kFolder:
      return XbePlace::kFolder;
    case TestXbeNoFile::kPipe:
    case TestXbeNoFile::kDevice:
      return XbePlace::kNotAFile;
    case TestXbeNoFile::kBrokenLink:
      break;
  }
  return test_under_wine() ? XbePlace::kNothing : XbePlace::kBrokenLink;
}

// Makes `kind` at `path` (its folder exists); `scratch` is a folder of the test's own for the
// shell's mark file and the target that does not exist. False when this system cannot make it
// (a pipe or a device outside Wine) or the making failed.
inline bool test_xbe_no_file_make(TestXbeNoFile kind, const std::wstring& path,
                                  const std::wstring& scratch) {
  if (kind == TestXbeNoFile::kFolder) return CreateDirectoryW(path.c_str(), nullptr) != 0;
  const std::wstring nothing = scratch + L"\\nothing";
  if (!test_under_wine()) {
    return kind == TestXbeNoFile::kBrokenLink &&
           CreateSymbolicLinkW(path.c_str(), nothing.c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
  }
  const std::wstring quoted = L"'" + unix_path(std::filesystem::path(path)) + L"'";
  switch (kind) {
    case TestXbeNoFile::kPipe:
      return test_unix_run(L"mkfifo " + quoted, scratch);
    case TestXbeNoFile::kDevice:
      return test_unix_run(L"mknod " + quoted + L" c 1 3", scratch);
    default:
      return test_unix_run(
          L"ln -s '" + unix_path(std::filesystem::path(nothing)) + L"' " + quoted, scratch);
  }
}

// After test_xbe_no_file_make failed: whether this system cannot make `kind`, which it then says
// on standard output (the case is skipped): a pipe or a device outside Wine, and a device where
// the run may not make device nodes (it is not root's). False for a kind it should have made.
inline bool test_xbe_no_file_unmakeable(TestXbeNoFile kind, const std::wstring& scratch) {
  const char* why = nullptr;
  if (kind == TestXbeNoFile::kPipe || kind == TestXbeNoFile::kDevice) {
    if (!test_under_wine()) why = "only Wine's Unix side makes one in a folder";
  }
  if (why == nullptr && kind == TestXbeNoFile::kDevice &&
      !test_unix_run(L"test $(id -u) -eq 0", scratch)) {
    why = "making a device node takes root";
  }
  if (why != nullptr) std::printf("not made: %s (%s)\n", test_xbe_no_file_name(kind), why);
  return why != nullptr;
}

// Removes what lies at `path`, whatever it is (under Wine with the shell, which also sees the
// link that Windows programs do not, and removes a link itself).
inline void test_xbe_place_remove(const std::wstring& path, const std::wstring& scratch) {
  if (test_under_wine()) {
    test_unix_run(L"rm -rf '" + unix_path(std::filesystem::path(path)) + L"'", scratch);
    return;
  }
  RemoveDirectoryW(path.c_str());
  DeleteFileW(path.c_str());
}
