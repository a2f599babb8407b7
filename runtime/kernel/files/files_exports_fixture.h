// The fixture of the file-export tests: a test-built game folder and save folder in a temporary
// directory, the guest records the bridges take, and the host's own symbolic links.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/files/info.h"
#include "runtime/kernel/files/io.h"
#include "runtime/kernel/files/missing.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/overlay.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/kernel_test_util.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/processor.h"
#include "runtime/kernel/threads/handles.h"

// After the kernel's headers: it brings the system's headers, whose status names they define.
#include "runtime/core/testing/small_volume.h"

#ifdef _WIN32
#include "runtime/core/testing/test_process_win32.h"

#include <windows.h>
#else
#include <sys/mount.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kName = 0x20000;   // ANSI_STRING + text
constexpr uint32_t kAttr = 0x20400;   // OBJECT_ATTRIBUTES
constexpr uint32_t kHandle = 0x20500;
constexpr uint32_t kIosb = 0x20510;
constexpr uint32_t kOffset = 0x20520;
constexpr uint32_t kBuffer = 0x30000;

// An ANSI_STRING at `text` with the name right behind it, and OBJECT_ATTRIBUTES at `attr` naming it.
void put_object_name(uint32_t text, uint32_t attr, const char* xbox) {
  const uint16_t n = static_cast<uint16_t>(std::strlen(xbox));
  st16(text, n);
  st16(text + 2, static_cast<uint16_t>(n + 1));
  st32(text + 4, text + 8);
  std::memcpy(guest_base + text + 8, xbox, n + 1);
  st32(attr, 0);
  st32(attr + 4, text);
  st32(attr + 8, 0);
}

// The temporary folder of the running case, of its process alone; a death test's child, which
// runs the case again in a process of its own, takes its parent's.
fs::path case_folder() { return test_case_folder("f1_file_exports", "FILE_EXPORTS_TEST_CASE_FOLDER"); }

class FileExportsTest : public GuestTest {
 protected:
  fs::path root = case_folder();
  fs::path game = root / "game";
  fs::path save = root / "save";
  fs::path outside = root / "outside.txt";

  void SetUp() override {
    GuestTest::SetUp();
    fs::remove_all(root);
    fs::create_directories(game / "media");
    fs::create_directories(save / "UserData");
    put(game / "media" / "data.bin", std::string("0123456789ABCDEFGHIJ"));
    put(outside, "outside");
    paths_set_for_test(game.string(), save.string(), save.string());
    guest_range_ram_size_set(kRamSize);
    open_reset_for_test();
    io_reset_for_test();
    read_overlay_reset_for_test();
    handles_reset_for_test();
    files_register_handle_hooks();
  }
  void TearDown() override {
    read_overlay_reset_for_test();
    kernel_test_setenv("RECOMP_READ_OVERLAY", nullptr);
    handles_reset_for_test();
    paths_reset_for_test();
    guest_range_ram_size_set(0);
    fs::remove_all(root);
    GuestTest::TearDown();
  }
  static void put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string text(const fs::path& p) { return kernel_test_read_file(p); }

  // The folder handle the next names are relative to (0: none).
  uint32_t root_dir = 0;
  void name(const char* xbox) {
    put_object_name(kName, kAttr, xbox);
    st32(kAttr, root_dir);
  }
  // NtCreateFile(handle, access, attributes, iosb, 0, 0, share, disposition, options).
  uint32_t create(const char* xbox, uint32_t access, uint32_t disposition, uint32_t options = 0x20,
                  uint32_t share = 7) {
    name(xbox);
    st32(kHandle, 0);
    const uint32_t args[] = {kHandle, access, kAttr, kIosb, 0, 0, share, disposition, options};
    for (int i = 8; i >= 0; --i) c.push(args[i]);
    const uint32_t esp = c.g_esp;
    bridge_NtCreateFile();
    EXPECT_EQ(c.g_esp, esp);
    c.g_esp += 36;
    return c.g_eax;
  }
  uint32_t transfer(void (*bridge)(), uint32_t handle, uint32_t length, int64_t offset) {
    st32(kOffset, static_cast<uint32_t>(offset));
    st32(kOffset + 4, static_cast<uint32_t>(static_cast<uint64_t>(offset) >> 32));
    const uint32_t args[] = {handle, 0, 0, 0, kIosb, kBuffer, length, kOffset};
    for (int i = 7; i >= 0; --i) c.push(args[i]);
    bridge();
    c.g_esp += 32;
    return c.g_eax;
  }
  void close(uint32_t handle) {
    c.push(handle);
    bridge_NtClose();
    c.g_esp += 4;
  }
  std::string buffer(uint32_t n) { return std::string(reinterpret_cast<char*>(guest_base + kBuffer), n); }
  // NtSetInformationFile(handle, iosb, record, length, class).
  uint32_t set_info(uint32_t handle, uint32_t record, uint32_t length, uint32_t klass) {
    const uint32_t args[] = {handle, kIosb, record, length, klass};
    for (int i = 4; i >= 0; --i) c.push(args[i]);
    bridge_NtSetInformationFile();
    c.g_esp += 20;
    return c.g_eax;
  }
  // A rename record at kBuffer + 0x100 naming `to`, then NtSetInformationFile class 10.
  uint32_t rename(uint32_t handle, const char* to, bool replace = false) {
    const uint32_t record = kBuffer + 0x100;
    const uint16_t n = static_cast<uint16_t>(std::strlen(to));
    st32(record, replace ? 1 : 0);
    st32(record + 4, 0);
    st16(record + 8, n);
    st16(record + 10, n);
    st32(record + 12, record + 16);
    std::memcpy(guest_base + record + 16, to, n);
    return set_info(handle, record, 16, 10);
  }
  // NtQueryFullAttributesFile into kBuffer.
  uint32_t full_attributes(const char* xbox) {
    name(xbox);
    c.push(kBuffer);
    c.push(kAttr);
    bridge_NtQueryFullAttributesFile();
    c.g_esp += 8;
    return c.g_eax;
  }
  uint32_t remove(const char* xbox) {
    name(xbox);
    c.push(kAttr);
    bridge_NtDeleteFile();
    c.g_esp += 4;
    return c.g_eax;
  }
};

// Symbolic links as the host keeps them: on POSIX its own, under Wine Unix symbolic links (made
// and removed by the host's own ln and rm, which Wine starts as Unix programs), on Windows reparse
// points. The links go when the holder does (before the fixture removes its folders, which under
// Wine would follow them).
#ifndef _WIN32
class HostLinks {
 public:
  ~HostLinks() {
    for (auto it = links_.rbegin(); it != links_.rend(); ++it) {
      std::error_code ignored;
      fs::remove(*it, ignored);  // the link, not what it leads to
    }
  }
  bool make(const fs::path& target, const fs::path& link, bool directory) {
    std::error_code ec;
    if (directory) {
      fs::create_directory_symlink(target, link, ec);
    } else {
      fs::create_symlink(target, link, ec);
    }
    if (ec) return false;
    links_.push_back(link);
    return true;
  }

 private:
  std::vector<fs::path> links_;
};
#else
class HostLinks {
 public:
  ~HostLinks() {
    for (auto it = links_.rbegin(); it != links_.rend(); ++it) {
      if (unix_name() != nullptr) {
        if (run_unix(L"Z:\\bin\\rm", L"rm -f \"" + unix_path(*it) + L"\"")) {
          EXPECT_TRUE(wait_until([&] {
            return GetFileAttributesW(it->wstring().c_str()) == INVALID_FILE_ATTRIBUTES;
          })) << "the link "
              << it->string() << " removed";
        }
      } else if (!RemoveDirectoryW(it->wstring().c_str())) {
        DeleteFileW(it->wstring().c_str());
      }
    }
  }
  // False when the host cannot make the link.
  bool make(const fs::path& target, const fs::path& link, bool directory) {
    bool started;
    if (unix_name() == nullptr) {
      const DWORD flags = (directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2;  // unprivileged
      started = CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), flags) != 0;
    } else {
      started = run_unix(L"Z:\\bin\\ln",
                         L"ln -s \"" + unix_path(target) + L"\" \"" + unix_path(link) + L"\"");
    }
    if (!started) return false;
    links_.push_back(link);
    return static_cast<bool>(wait_until(
        [&] { return GetFileAttributesW(link.wstring().c_str()) != INVALID_FILE_ATTRIBUTES; }));
  }

 private:
  std::vector<fs::path> links_;
};
#endif

}  // namespace
