// Volumes and programs of the host for the Windows build's tests under Wine: the host's own Unix
// programs (mount, ln, rm) started on Unix paths of Windows ones, and a small volume of the host's
// own (a memory file system) mounted on a folder for the cases of a full or a read-only volume. On
// POSIX the volume is mounted by the test itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/testing/test_wait.h"

#ifdef _WIN32
#include <windows.h>

#include "runtime/core/host_file.h"
#include "runtime/core/testing/test_process_win32.h"
#else
#include <sys/mount.h>
#endif

#ifdef _WIN32
// Unix programs started from the Windows build under Wine (the host's own ln, rm, mount), on
// Unix paths of Windows ones. Outside Wine none of them can be had.
using UnixName = char*(CDECL*)(const wchar_t*);
inline UnixName unix_name() {
  return reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}
// The Unix path of a file whose folder exists.
inline std::wstring unix_path(const std::filesystem::path& p) {
  char* folder = unix_name()(p.parent_path().wstring().c_str());
  // The host's Unix names are UTF-8.
  std::wstring s;
  const int n = folder != nullptr ? MultiByteToWideChar(CP_UTF8, 0, folder, -1, nullptr, 0) : 0;
  if (n > 1) {
    s.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, folder, -1, s.data(), n);
    s.resize(static_cast<size_t>(n - 1));
  }
  HeapFree(GetProcessHeap(), 0, folder);
  return s + L"/" + p.filename().wstring();
}
// Starts a Unix program (host_unix_start, which does not wait for it: its work shows a moment
// later); false when it could not start.
inline bool run_unix(const wchar_t* program, std::wstring command) {
  return test_start_process([&] { return host_unix_start(program, command) ? TRUE : FALSE; }) != 0;
}

// The name under which a volume of this process is mounted, its own among every mount of the
// host: the host's table of mounts lists a mount by that name and by its folder, but the folder as
// the host resolved it, links and all (a folder of the prefix's drive C: is reached through the
// prefix's link of that drive, and any folder through whatever links its path holds), which the
// Windows path's Unix name need not spell the same way.
inline std::wstring volume_name() {
  static LONG made = 0;
  return L"recomp-volume-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(InterlockedIncrement(&made));
}

// The mount points of the host's table of mounts (/proc/self/mounts) whose source is `name`, as
// the Unix paths of the table (its \ooo codes of blanks and the like decoded).
inline std::vector<std::string> mounted_as(const std::wstring& name) {
  const std::string device(name.begin(), name.end());  // letters, digits and dashes
  std::ifstream mounts("Z:\\proc\\self\\mounts");
  std::string source, folder, rest;
  std::vector<std::string> points;
  while (mounts >> source >> folder) {
    std::getline(mounts, rest);
    if (source != device) continue;
    std::string point;
    for (size_t i = 0; i < folder.size(); ++i) {
      if (folder[i] == '\\' && i + 3 < folder.size()) {
        point += static_cast<char>(std::strtol(folder.substr(i + 1, 3).c_str(), nullptr, 8));
        i += 3;
      } else {
        point += folder[i];
      }
    }
    points.push_back(point);
  }
  return points;
}

// The mount points strictly below the folder `within`, as the host's table of mounts lists them now
// (host_unix_mount_points: wherever a case has moved them meanwhile, with a folder that holds them).
inline std::vector<std::wstring> test_mount_points_below(const std::filesystem::path& within) {
  const std::wstring root = host_long_path(within.wstring()) + L"\\";
  std::vector<std::wstring> points;
  for (const std::wstring& point : host_unix_mount_points()) {
    if (point.size() > root.size() && _wcsnicmp(point.c_str(), root.c_str(), root.size()) == 0) {
      points.push_back(point);
    }
  }
  return points;
}

// Unmounts what is mounted at `point` (a Windows path) lazily, so that a mount that something still
// uses goes too (at once from the table, the rest once it is no longer used).
inline void test_unmount(const std::wstring& point) {
  run_unix(L"Z:\\bin\\umount", L"umount -l \"" + unix_path(point) + L"\"");
}

// Whether the host's table of mounts lists the volume mounted as `name` read-only.
inline bool mounted_read_only(const std::wstring& name) {
  const std::string device(name.begin(), name.end());  // letters, digits and dashes
  std::ifstream mounts("Z:\\proc\\self\\mounts");
  std::string source, folder, type, options;
  std::string rest;
  bool read_only = false;
  while (mounts >> source >> folder >> type >> options) {
    std::getline(mounts, rest);
    if (source == device) read_only = options == "ro" || options.rfind("ro,", 0) == 0;
  }
  return read_only;
}
#endif

#ifdef _WIN32
// Under Wine: whether this process runs as the host's root (its real user ID, as the host's table
// of the process gives it), which a mount needs. CI runs as root.
inline bool test_host_root() {
  std::ifstream status("Z:\\proc\\self\\status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) == 0) return std::strtol(line.c_str() + 4, nullptr, 10) == 0;
  }
  return false;
}

// Under Wine: a folder of the host's bound onto another folder, or a file onto a file, with the
// host's mount (a bind mount, which needs the rights of root: the test's user), for the cases of a
// mount point inside a folder, and unmounted when it goes: wherever below `within` the case has
// moved it meanwhile (with a folder that holds it), the mount points there that were not there
// before it was made, waited for until the host's table of mounts lists none of them. made() is
// false where it cannot be mounted (not under Wine, not root).
class BindMount {
 public:
  BindMount(const std::filesystem::path& source, const std::filesystem::path& at,
            const std::filesystem::path& within)
      : at_(at), within_(within) {
    before_ = test_mount_points_below(within);
    // A file (not empty) is bound onto an empty file, a folder onto a folder.
    file_ = std::filesystem::is_regular_file(source);
    if (file_) {
      std::ofstream(at, std::ios::binary | std::ios::app).flush();
    } else {
      std::filesystem::create_directories(at);
      // What the folder holds is hidden while the other is mounted on it.
      std::ofstream(at / "unmounted").put('u');
    }
    if (unix_name() == nullptr) return;
    made_ = run_unix(L"Z:\\bin\\mount",
                     L"mount --bind \"" + unix_path(source) + L"\" \"" + unix_path(at) + L"\"") &&
            wait_until([&] {
              std::error_code ec;
              return file_ ? std::filesystem::file_size(at, ec) == std::filesystem::file_size(source, ec)
                           : !std::filesystem::exists(at / "unmounted");
            });
  }
  // Unmounted whatever happened in the case (a failed assertion, an exception, an early return),
  // and also where the wait for the mount ended first and it showed only later (made() false):
  // every mount point below `within` that was not there before.
  ~BindMount() {
    if (unix_name() == nullptr) return;
    std::error_code ec;
    const std::vector<std::wstring> points = below();
    for (const std::wstring& point : points) test_unmount(point);
    // Where it was mounted first when the table names nothing.
    if (made_ && points.empty() && std::filesystem::is_directory(at_, ec)) test_unmount(at_);
    EXPECT_TRUE(wait_until([&] { return below().empty(); })) << "unmounted";
    if (!file_) std::filesystem::remove(at_ / "unmounted", ec);
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool made() const { return made_; }

 private:
  // The mount points below `within` that were not there before, as the host's table of mounts
  // lists them.
  std::vector<std::wstring> below() const {
    std::vector<std::wstring> points;
    for (const std::wstring& point : test_mount_points_below(within_)) {
      if (std::find(before_.begin(), before_.end(), point) == before_.end()) {
        points.push_back(point);
      }
    }
    return points;
  }
  std::filesystem::path at_, within_;
  std::vector<std::wstring> before_;
  bool file_ = false;
  bool made_ = false;
};
#endif

// A small volume of the host's own (a memory file system of `kib` KiB) mounted on a folder, for the
// cases of a full or a read-only volume, and unmounted when it goes. Mounting needs the rights of
// root: on POSIX the test's own, under Wine those of the host's mount program, which runs as the
// test's user. made() is false where they cannot be had (and on Windows itself). `more` adds
// options of the memory file system ("nr_inodes=16": at most that many files and folders).
class SmallVolume {
 public:
  SmallVolume(const std::filesystem::path& at, int kib, const std::string& more = "") : at_(at) {
    std::filesystem::create_directories(at);
    const std::string size = "size=" + std::to_string(kib) + "k" + (more.empty() ? "" : "," + more);
#ifndef _WIN32
    made_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, size.c_str()) == 0;
#else
    // What the folder holds is hidden while the volume is mounted on it.
    std::ofstream(at / "unmounted").put('u');
    if (unix_name() == nullptr) return;
    made_ = run_unix(L"Z:\\bin\\mount", L"mount -t tmpfs -o " +
                                             std::filesystem::path(size).wstring() + L" " + name_ +
                                             L" \"" + unix_path(at) + L"\"") &&
            wait_until([&] { return !std::filesystem::exists(at / "unmounted"); });
#endif
  }
  // Unmounted whatever happened in the case (a failed assertion, an exception, an early return):
  // wherever the host's table of mounts lists the volume by its name now (a case may have moved its
  // folder, or mounted it twice), lazily, and also where the wait for the mount ended first and it
  // showed only later (made() false).
  ~SmallVolume() {
#ifndef _WIN32
    if (made_) ::umount2(at_.c_str(), MNT_DETACH);
#else
    if (unix_name() == nullptr) return;
    const std::vector<std::string> points = mounted_as(name_);
    for (const std::string& point : points) {
      run_unix(L"Z:\\bin\\umount", L"umount -l \"" + host_wide(point.c_str()) + L"\"");
    }
    if (!points.empty() || made_) {
      EXPECT_TRUE(wait_until([&] { return mounted_as(name_).empty(); })) << "unmounted";
    }
#endif
  }
  SmallVolume(const SmallVolume&) = delete;
  SmallVolume& operator=(const SmallVolume&) = delete;
  bool made() const { return made_; }
  // Mounts the volume again, read-only: nothing can be made, changed or removed on it afterwards.
  bool read_only() {
#ifndef _WIN32
    return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#else
    // The mount program's work shows a moment after its start, and a remount to read-only fails
    // while any file of the volume is open for writing: the wait reads the host's table of mounts
    // (no probe written on the volume) and asks again, now and then, until the table shows the
    // volume read-only.
    const std::wstring command = L"mount -o remount,ro \"" + unix_path(at_) + L"\"";
    if (!run_unix(L"Z:\\bin\\mount", command)) return false;
    int polls = 0;
    return static_cast<bool>(wait_until([&] {
      if (mounted_read_only(name_)) return true;
      if (++polls % 250 == 0) run_unix(L"Z:\\bin\\mount", command);
      return false;
    }));
#endif
  }

 private:
  std::filesystem::path at_;
#ifdef _WIN32
  std::wstring name_ = volume_name();
#endif
  bool made_ = false;
};
