// Shared helpers of the kernel's tests: environment variables, files, log text, and a fixture
// that runs bridges as the call path does.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/guest_space.h"
#include "runtime/core/testing/guest_test.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/kernel/kernel_bridge.h"
#include "runtime/kernel/kernel_call.h"

inline void kernel_test_setenv(const char* name, const char* value) { test_setenv(name, value); }

inline std::string kernel_test_read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a text file (written in text mode: CR LF on Windows).
inline std::vector<std::string> kernel_test_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A fresh file name in the temporary folder, removed when the holder goes away.
struct KernelTestTempFile {
  std::filesystem::path path;
  explicit KernelTestTempFile(const std::string& name) : path(test_temp_path(name)) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  ~KernelTestTempFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

// Log lines carry the local time "[hh:mm:ss.mmm]"; tests compare them with it replaced by "[T]".
inline std::string kernel_test_without_times(const std::string& text) {
  auto is_time = [&](size_t at) {
    if (at + 14 > text.size() || text[at] != '[' || text[at + 13] != ']') return false;
    for (size_t i = 1; i < 13; ++i) {
      const char ch = text[at + i];
      const bool ok = (i == 3 || i == 6) ? ch == ':'
                      : i == 9           ? ch == '.'
                                         : (ch >= '0' && ch <= '9');
      if (!ok) return false;
    }
    return true;
  };
  std::string out;
  for (size_t at = 0; at < text.size();) {
    if (is_time(at)) {
      out += "[T]";
      at += 14;
    } else {
      out += text[at++];
    }
  }
  return out;
}

// One expected entry of a domain's bridge table: ordinal, bridge, argument bytes.
struct KernelTableRow {
  uint32_t ordinal;
  KernelBridge bridge;
  int bytes;
};

// The domain's table holds exactly these rows in this order, and the call path maps each ordinal
// to that bridge with that argument size.
inline void expect_bridge_table(std::span<const KernelBridgeEntry> table,
                                std::span<const KernelTableRow> rows) {
  ASSERT_EQ(table.size(), rows.size());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].ordinal, rows[i].ordinal);
    EXPECT_EQ(table[i].bridge, rows[i].bridge) << "ordinal " << rows[i].ordinal;
    EXPECT_EQ(kernel_ordinal_bridge(rows[i].ordinal), rows[i].bridge) << rows[i].ordinal;
    EXPECT_EQ(stdcall_args_for_ordinal(rows[i].ordinal), rows[i].bytes) << rows[i].ordinal;
  }
}

// Runs bridges with their stack arguments as the call path leaves them.
// Backs the top 64 KB of the guest space and the slack just past its end, filled with a marker,
// so that a test sees a bridge touch either; gives them back when the holder goes away.
struct KernelTestSpaceEnd {
  static constexpr uint32_t kTop = 0xFFFF0000;  // guest address of the backed top
  static constexpr uint32_t kBytes = 0x20000;   // the top and the slack
  static constexpr uint8_t kMarker = 0x5A;
  KernelTestSpaceEnd() {
    EXPECT_TRUE(guest_space_commit(guest_base, kTop, kBytes));
    std::memset(guest_base + kTop, kMarker, kBytes);
  }
  ~KernelTestSpaceEnd() { guest_space_decommit(guest_base, kTop, kBytes); }
  // Bytes of the top and of the slack that no longer hold the marker.
  static uint32_t touched() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < kBytes; ++i) n += guest_base[uint64_t{kTop} + i] != kMarker;
    return n;
  }
  // Bytes past the end of the guest space that no longer hold the marker.
  static uint32_t touched_beyond() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < kBytes / 2; ++i) n += guest_base[0x100000000ull + i] != kMarker;
    return n;
  }
};

class KernelBridgeTest : public GuestTest {
 protected:
  // Pushes the arguments (the first one lowest), runs the bridge, checks that it left the stack
  // pointer where it found it, and returns g_eax.
  uint32_t run(KernelBridge bridge, std::initializer_list<uint32_t> args) {
    const uint32_t esp0 = c.g_esp;
    std::vector<uint32_t> words(args);
    for (auto it = words.rbegin(); it != words.rend(); ++it) c.push(*it);
    const uint32_t esp_args = c.g_esp;
    c.g_eax = 0xCCCCCCCC;
    bridge();
    EXPECT_EQ(c.g_esp, esp_args) << "a bridge leaves the stack to the call path";
    c.g_esp = esp0;
    return c.g_eax;
  }
  // Same, with standard error captured into *err (log times replaced by "[T]").
  uint32_t run_err(KernelBridge bridge, std::initializer_list<uint32_t> args, std::string* err) {
    ::testing::internal::CaptureStderr();
    const uint32_t eax = run(bridge, args);
    *err = kernel_test_without_times(::testing::internal::GetCapturedStderr());
    return eax;
  }
  // Makes the total kernel calls exceed the budget: budget 0 and one call through the call path.
  void exhaust_log_budget() {
    test_setenv("RECOMP_KERNEL_LOG_BUDGET", "0");
    kernel_call_reset();
    c.g_kernel_slot = 0;
    c.push(0x1234);
    ::testing::internal::CaptureStderr();
    kernel_call_dispatch();
    ::testing::internal::GetCapturedStderr();
    c.g_kernel_slot = -1;
    ASSERT_GT(kernel_call_total(), kernel_log_budget());
  }
};
