// The fixture of the install worker's tests: test-built sources (disc images and folders), a job
// run to its end, the game folder's files, and a stand-in for the progress dialog.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launcher/disc_image_test_writer.h"
#include "launcher/install_worker.h"
#include "launcher/release_check.h"
#include "program/install_aside.h"
#include "runtime/core/testing/host_volume.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/core/xbe_test_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t kWrongVersion[] =
    L"This is a different version of the game than the one this port was made from (Torvale: The "
    L"Ember Road for the original Xbox, title QX-417, the US or European release). Other versions "
    L"do not work with it.";
constexpr const wchar_t kDamaged[] = L"The disc image is damaged: its file list could not be read.";
constexpr const wchar_t kNoXbe[] =
    L"No default.xbe there. Choose the top folder of the game, the disc drive, or an Xbox disc "
    L"image of Torvale: The Ember Road.";

// A whole default.xbe of `size` bytes (at least 0x400) with the title ID and certificate version.
std::vector<uint8_t> xbe_bytes(uint32_t title_id, uint32_t version, size_t size = 6000) {
  return test_xbe_of_size(title_id, version, size);
}

TestDiscNode game_tree(uint32_t version = 1, uint32_t title = 0x515801A1) {
  return TestDiscNode::folder("", {
      TestDiscNode::data("default.xbe", xbe_bytes(title, version)),
      TestDiscNode::folder("media", {
          TestDiscNode::file("intro.xmv", (4u << 20) + 4097, 2),
          TestDiscNode::folder("sounds", {
              TestDiscNode::file("a.wav", 2048, 3),
              TestDiscNode::file("empty.bin", 0, 4),
          }),
      }),
      TestDiscNode::file("readme.txt", 17, 5),
  });
}

// Relative path (backslashes) -> node, for every file of a tree.
void files_of(const TestDiscNode& d, const std::string& prefix,
              std::map<std::string, const TestDiscNode*>& out) {
  for (const TestDiscNode& c : d.children) {
    std::string p = prefix.empty() ? c.name : prefix + "\\" + c.name;
    if (c.dir) files_of(c, p, out);
    else out[p] = &c;
  }
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Every file below `root` as relative path (backslashes) -> size.
// A path the walk cannot follow (one beyond 260 characters, which only a failing case leaves)
// is listed as "<unlisted>" rather than thrown at the case.
std::map<std::string, uint64_t> files_on_disk(const fs::path& root) {
  std::map<std::string, uint64_t> out;
  if (!fs::exists(root)) return out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string rel = fs::relative(it->path(), root).string();
    std::replace(rel.begin(), rel.end(), '/', '\\');
    out[rel] = it->file_size();
  }
  if (ec) out["<unlisted>"] = 0;
  return out;
}

std::string wide_to_narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class InstallWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("install_worker_test_" + std::to_string(GetCurrentProcessId()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // What a run of this case that was stopped before its end (its time limit passed) left mounted
    // in its folder, of the same name, is undone first (that run has failed already).
    mounts_undone(false);
    fs::remove_all(root_);
    game_ = root_ / "game_files";
    fs::create_directories(game_);
    g_release_digests = kBuiltinReleaseDigests;
  }
  void TearDown() override {
    g_release_digests = kBuiltinReleaseDigests;
    // No mount is left below the case's folder, whatever happened in it (its guards undo theirs
    // also after a failed assertion, an exception or an early return): one found here is a fault,
    // undone so that it outlives no case (and the removal below keeps out of it).
    mounts_undone(true);
    // Emptied first in the long form: some cases make paths beyond 260 characters.
    folder_clear(root_.wstring().c_str());
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Every mount below the case's folder undone, each a failure of the case (`fault`) or a line
  // that tells it.
  void mounts_undone(bool fault) {
    const std::vector<std::wstring> mounts = test_mount_points_below(root_);
    for (const std::wstring& point : mounts) {
      if (fault) {
        ADD_FAILURE() << "the case left a mount at " << wide_to_narrow(point);
      } else {
        std::printf("an earlier run of the case left a mount at %s\n",
                    wide_to_narrow(point).c_str());
      }
      test_unmount(point);
    }
    if (!mounts.empty()) {
      EXPECT_TRUE(wait_until([&] { return test_mount_points_below(root_).empty(); }))
          << "the mounts left were undone";
    }
  }

  std::unique_ptr<InstallJob> job(const std::wstring& source, int mode = 0,
                                  int installed_release = kReleaseNone) {
    auto j = std::make_unique<InstallJob>();
    path_copy_cut(j->source, source.c_str());
    path_copy_cut(j->game_dir, game_.wstring().c_str());
    j->mode = mode;
    j->installed_release = installed_release;
    return j;
  }
  // Runs the worker to its end on this thread.
  std::unique_ptr<InstallJob> run(const std::wstring& source, int mode = 0,
                                  int installed_release = kReleaseNone) {
    auto j = job(source, mode, installed_release);
    EXPECT_EQ(install_worker(j.get()), 0u);
    EXPECT_EQ(j->files, nullptr);  // the worker frees the list
    EXPECT_EQ(j->image, nullptr);  // and closes the image
    return j;
  }

  std::wstring image(const TestDiscNode& tree, uint64_t partition = 0, const char* name = "src.iso") {
    fs::path p = root_ / name;
    EXPECT_TRUE(TestDiscWriter().write(p.string(), tree, partition));
    return p.wstring();
  }
  std::wstring folder(const TestDiscNode& tree, const char* name = "src") {
    fs::path p = root_ / name;
    write_tree(tree, p);
    return p.wstring();
  }
  static void write_tree(const TestDiscNode& d, const fs::path& at) {
    fs::create_directories(at);
    for (const TestDiscNode& c : d.children) {
      if (c.dir) {
        write_tree(c, at / c.name);
        continue;
      }
      std::ofstream out(at / c.name, std::ios::binary);
      std::vector<char> buf(c.size);
      for (uint64_t i = 0; i < c.size; ++i) buf[i] = static_cast<char>(c.byte(i));
      out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
    }
  }

  // A copy as the installer makes it: the tree's files and the list of them with their sizes.
  static void write_copy(const TestDiscNode& d, const fs::path& at) {
    write_tree(d, at);
    std::map<std::string, const TestDiscNode*> files;
    files_of(d, "", files);
    std::string list = std::string(kCopyListHead) + "\n";
    for (const auto& [rel, node] : files) list += copy_list_line(node->size, fs::path(rel).wstring());
    list += copy_list_end(files.size());
    std::ofstream(at / kCopyListName, std::ios::binary) << list;
  }

  // The game folder holds exactly the tree's files, byte for byte (plus `extra` names), and, of a
  // copy the installer made (`listed`), the list of them with their sizes, which makes it whole.
  void expect_installed(const TestDiscNode& tree, const std::set<std::string>& extra = {},
                        bool listed = true) {
    std::map<std::string, const TestDiscNode*> want;
    files_of(tree, "", want);
    std::map<std::string, uint64_t> got = files_on_disk(game_);
    std::set<std::string> got_names, want_names = extra;
    const std::string list = wide_to_narrow(kCopyListName);
    EXPECT_EQ(got.erase(list), listed ? 1u : 0u) << "the copy's list";
    if (listed) {
      std::ifstream in(game_ / list, std::ios::binary);
      std::set<std::string> lines, want_lines;
      for (std::string line; std::getline(in, line);) lines.insert(line);
      want_lines.insert(kCopyListHead);
      want_lines.insert("end " + std::to_string(want.size()));
      for (const auto& [rel, node] : want) {
        want_lines.insert(std::to_string(node->size) + " " + rel);
      }
      EXPECT_EQ(lines, want_lines) << "the copy's list";
      EXPECT_EQ(copy_judged(L"\\\\?\\" + game_.wstring()), CopyJudged::kWhole);
    }
    for (const auto& [k, v] : got) got_names.insert(lower(k));
    for (const auto& [k, v] : want) want_names.insert(lower(k));
    EXPECT_EQ(got_names, want_names);
    for (const auto& [rel, node] : want) {
      std::ifstream in(game_ / rel, std::ios::binary);
      std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_EQ(data.size(), node->size) << rel;
      for (uint64_t i = 0; i < node->size; ++i) {
        if (static_cast<uint8_t>(data[i]) != node->byte(i)) FAIL() << rel << " differs at " << i;
      }
    }
  }
  bool installed() const { return fs::exists(game_ / "default.xbe"); }

  // Every file below the game folder (or `folder`) with its bytes (relative paths with
  // backslashes).
  std::map<std::string, std::string> snapshot() const { return snapshot_of(game_); }
  static std::map<std::string, std::string> snapshot_of(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& [rel, size] : files_on_disk(folder)) {
      std::ifstream in(folder / rel, std::ios::binary);
      std::string bytes(static_cast<size_t>(size), '\0');
      in.read(bytes.data(), static_cast<std::streamsize>(size));
      out[rel] = in ? bytes : "<unreadable>";
    }
    return out;
  }
  // The folder in which the installer makes the new copy, beside the game folder.
  fs::path stage() const { return game_.wstring() + L".installing"; }

  fs::path root_, game_;
};

// A stand-in for the progress dialog: a hidden window with a status control 1020. The
// worker sets the status line with SetDlgItemTextW, which waits until this thread has handled
// it; so what a test does on a status line (`on_line`: set Cancel, change the source, hold the
// game folder) happens while the worker waits exactly there.
struct FakeDialog {
  static inline std::vector<std::wstring> lines;
  // Called with each status line and the number of "Copying" lines so far.
  static inline std::function<void(const std::wstring& line, int copies)> on_line;
  static inline InstallJob* job = nullptr;
  static inline bool done = false;
  static inline int progress_messages = 0;

  static LRESULT CALLBACK status_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_SETTEXT) {
      lines.push_back(reinterpret_cast<const wchar_t*>(lp));
      int copies = 0;
      for (const std::wstring& l : lines) copies += l.rfind(L"Copying ", 0) == 0;
      if (on_line) on_line(lines.back(), copies);
    }
    return DefWindowProcW(w, m, wp, lp);
  }
  static LRESULT CALLBACK dialog_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == kInstallMsgDone) done = true;
    if (m == kInstallMsgProgress) ++progress_messages;
    return DefWindowProcW(w, m, wp, lp);
  }

  HWND dialog = nullptr;
  HWND status = nullptr;
  FakeDialog() {
    lines.clear();
    on_line = nullptr;
    done = false;
    progress_messages = 0;
    WNDCLASSW c = {};
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpfnWndProc = dialog_proc;
    c.lpszClassName = L"InstallWorkerTestDialog";
    RegisterClassW(&c);
    c.lpfnWndProc = status_proc;
    c.lpszClassName = L"InstallWorkerTestStatus";
    RegisterClassW(&c);
    dialog = CreateWindowExW(0, L"InstallWorkerTestDialog", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                             nullptr, c.hInstance, nullptr);
    if (dialog != nullptr) {
      status = CreateWindowExW(0, L"InstallWorkerTestStatus", L"", WS_CHILD, 0, 0, 10, 10, dialog,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kInstallStatusLine)), c.hInstance,
                      nullptr);
    }
  }
  ~FakeDialog() {
    on_line = nullptr;
    if (dialog != nullptr) DestroyWindow(dialog);
  }
  // Sets Cancel while "Copying <the n-th file>" is shown.
  static void cancel_at_copy(int n) {
    on_line = [n](const std::wstring&, int copies) {
      if (copies == n) job->cancel.exchange(1);
    };
  }
  // Runs the worker on its own thread, serving this thread's messages until it has posted its end.
  // A worker that has not ended within the wait limit fails the test with the status lines it
  // showed, and is told to cancel (its status lines are still served, so that it can end).
  void run(InstallJob* j) {
    lines.clear();
    done = false;
    progress_messages = 0;
    job = j;
    j->dialog = dialog;
    std::atomic<bool> ended{false};
    std::thread worker([j, &ended] {
      install_worker(j);
      ended = true;
    });
    const auto limit = std::chrono::steady_clock::now() + kTestWaitLimit;
    bool late = false;
    MSG msg;
    while (!done && !(late && ended)) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      if (done) break;
      if (!late && std::chrono::steady_clock::now() > limit) {
        late = true;
        std::string shown;
        for (const std::wstring& l : lines) shown += "\n  " + wide_to_narrow(l);
        ADD_FAILURE() << "the worker did not end within " << kTestWaitLimit.count()
                      << " ms; its status lines:" << shown;
        j->cancel.store(1);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    worker.join();
  }
};

}  // namespace
