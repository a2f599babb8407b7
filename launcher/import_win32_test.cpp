// "/import" and the settings dialog through the real program, started as a separate process in
// a folder of its own (needs a display: run under Xvfb; without one the tests skip).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "launcher/game_folder.h"
#include "launcher/gui_test_util.h"
#include "launcher/install_job_ui.h"
#include "launcher/launcher_ids.h"
#include "runtime/core/host_file.h"
#include "runtime/core/testing/test_process_win32.h"
#include "runtime/core/testing/test_unix_win32.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/core/testing/xbe_place_win32.h"
#include "runtime/core/xbe_test_writer.h"

namespace {

using namespace gui_test;

bool have_display() { return GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0; }

// Every file below `dir` (relative path -> bytes).
void tree_files(const std::wstring& dir, const std::wstring& rel,
                std::vector<std::pair<std::wstring, std::string>>& out) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring r = rel.empty() ? name : rel + L"\\" + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      tree_files(dir + L"\\" + name, r, out);
    } else {
      out.emplace_back(r, read_file(dir + L"\\" + name));
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(out.begin(), out.end());
}
std::vector<std::pair<std::wstring, std::string>> tree_files(const std::wstring& dir) {
  std::vector<std::pair<std::wstring, std::string>> out;
  tree_files(dir, L"", out);
  return out;
}

class LauncherProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no display (run under Xvfb)";
    root_ = make_temp_dir(L"e2e");
    home_ = root_ + L"\\launcher";
    src_ = root_ + L"\\src";
    games_ = home_ + L"\\game_files";
    CreateDirectoryW(home_.c_str(), nullptr);
    CreateDirectoryW(src_.c_str(), nullptr);
    exe_ = home_ + L"\\torvale_launcher.exe";
    ASSERT_TRUE(CopyFileW((exe_dir() + L"\\" LAUNCHER_EXE_W).c_str(), exe_.c_str(), FALSE));
  }
  void TearDown() override {
    if (!root_.empty()) remove_tree(root_);
  }

  // Starts "/import" of a copy of the US release over a whole install of it, as an earlier
  // install leaves it; its files are large sparse ones, cheap to make and slow enough to copy that
  // the test acts mid-copy. Gives the installed copy's files.
  std::vector<std::pair<std::wstring, std::string>> reinstall_started() {
    CreateDirectoryW(games_.c_str(), nullptr);
    CreateDirectoryW((games_ + L"\\data").c_str(), nullptr);
    EXPECT_TRUE(write_file(games_ + L"\\default.xbe", xbe_bytes(kTorvaleTitleId, 1, 5000)));
    EXPECT_TRUE(write_file(games_ + L"\\data\\old.bin", "the installed copy"));
    EXPECT_TRUE(write_file(games_ + L"\\STARTUP.IDX", "index"));
    source_file(L"default.xbe", xbe_bytes(kTorvaleTitleId, 1));
    for (const wchar_t* name : {L"a.big", L"b.big", L"c.big"}) {
      HANDLE f = CreateFileW((src_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_NE(f, INVALID_HANDLE_VALUE);
      LARGE_INTEGER size;
      size.QuadPart = 256ll << 20;
      SetFilePointerEx(f, size, nullptr, FILE_BEGIN);
      SetEndOfFile(f);
      CloseHandle(f);
    }
    EXPECT_TRUE(start(L"/import \"" + src_ + L"\""));
    return tree_files(games_);
  }
  // The progress dialog, once its status line tells that a file is being copied; null (and a
  // failure that says what was seen) when that is never seen.
  HWND copying_dialog() {
    HWND progress = wait_dialog(L"Installing the game files", IDC_INSTALL_PROGRESS);
    if (progress == nullptr) return nullptr;
    std::string status_seen = "none";
    const bool seen = static_cast<bool>(wait_until([&] {
      if (!IsWindow(progress)) return true;
      wchar_t status[300] = {};
      GetDlgItemTextW(progress, IDC_INSTALL_STATUS, status, 300);
      status_seen = "\"" + narrow(status) + "\"";
      return wcsncmp(status, L"Copying", 7) == 0;
    })) && IsWindow(progress);
    if (!seen) {
      ADD_FAILURE() << "the copy was never seen; the last status " << status_seen
                    << (IsWindow(progress) ? "" : ", then the progress dialog closed");
      return nullptr;
    }
    return progress;
  }

  void source_file(const std::wstring& rel, const std::string& bytes) {
    for (size_t at = rel.find(L'\\'); at != std::wstring::npos; at = rel.find(L'\\', at + 1)) {
      CreateDirectoryW((src_ + L"\\" + rel.substr(0, at)).c_str(), nullptr);
    }
    ASSERT_TRUE(write_file(src_ + L"\\" + rel, bytes));
  }

  bool start(const std::wstring& args) {
    std::wstring line = L"\"" + exe_ + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    return test_start_process([&] {
      return CreateProcessW(exe_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            home_.c_str(), &si, &process_);
    });
  }
  // Waits for the end of the program; its exit code, or -1 on a time-out.
  int finish(DWORD ms = 60000) {
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0) {
      TerminateProcess(process_.hProcess, 99);
      WaitForSingleObject(process_.hProcess, 5000);
      ADD_FAILURE() << "the launcher did not end within " << ms << " ms";
    } else {
      GetExitCodeProcess(process_.hProcess, &code);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    return int(code);
  }
  // The first dialog of the program with this title (and, when given, this control); null, and
  // a failure that names the program's visible windows last seen, when none comes up.
  HWND wait_dialog(const wchar_t* title, int control = 0) {
    HWND found = nullptr;
    bool ended = false;
    const ::testing::AssertionResult shown = wait_until(
        [&](std::string& seen) {
          for (HWND w : dialogs_of(process_.dwProcessId, title)) {
            if (!control || GetDlgItem(w, control)) {
              found = w;
              return true;
            }
          }
          ended = WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
          seen = "windows " + visible_windows();
          return ended;
        },
        kTestWaitLimit, std::chrono::milliseconds(10));
    if (!shown || ended) {
      ADD_FAILURE() << "no dialog of that title: " << (ended ? "the program ended" : shown.message());
    }
    return found;
  }
  // The titles of the program's visible top-level windows, for failure messages.
  std::string visible_windows() const {
    struct Search {
      DWORD pid;
      std::string titles;
    } search{process_.dwProcessId, {}};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner == s->pid && IsWindowVisible(w)) {
            s->titles += "\"" + narrow(window_text(w)) + "\" ";
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.titles.empty() ? "none" : search.titles;
  }
  static std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
  }

  std::wstring root_, home_, src_, games_, exe_;
  PROCESS_INFORMATION process_{};
};

TEST_F(LauncherProgram, ImportInstallsQuietlyWithExitCode0) {
  std::string big(5 * 1024 * 1024 + 123, '\0');  // more than one 4 MiB chunk
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 2654435761u) >> 13);
  const std::vector<std::pair<std::wstring, std::string>> files = {
      {L"default.xbe", xbe_bytes(kTorvaleTitleId, 2)},
      {L"data\\big.bin", big},
      {L"data\\deep\\er\\note.txt", "hello"},
      {L"empty.dat", ""},
  };
  for (const auto& f : files) source_file(f.first, f.second);
  ASSERT_TRUE(start(L"/IMPORT \"" + src_ + L"\" ignored"));
  BoxAnswerer boxes(process_.dwProcessId, L"Installing the game files");
  BoxAnswerer info(process_.dwProcessId, L"Torvale: The Ember Road");
  EXPECT_EQ(finish(), 0);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_TRUE(info.texts().empty());  // no success message for "/import"
  for (const auto& f : files) {
    EXPECT_TRUE(read_file(games_ + L"\\" + f.first) == f.second) << "differs: " << f.first.size();
  }
}

TEST_F(LauncherProgram, ImportOfAMissingSourceFailsWithExitCode1) {
  ASSERT_TRUE(start(L"/import \"" + src_ + L"\\nothing\""));
  BoxAnswerer boxes(process_.dwProcessId, L"Installing the game files");
  EXPECT_EQ(finish(), 1);
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{src_ + L"\\nothing could not be opened."});
  EXPECT_FALSE(exists(games_));  // the job leaves no empty game folder behind
}

// "/import" with an empty source, or none: the box says that no source was named, and nothing is
// made (before, "/import" alone opened the settings dialog and ended 0, as an install that
// succeeded ends).
TEST_F(LauncherProgram, ImportOfNoSourceSaysSoWithExitCode1) {
  for (const wchar_t* source : {L" \"\"", L" \"  \"", L"", L" ", L"\t"}) {
    ASSERT_TRUE(start(std::wstring(L"/import") + source));
    BoxAnswerer boxes(process_.dwProcessId, L"Installing the game files");
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{kInstallNoSourceText});
    EXPECT_FALSE(exists(games_));
  }
}

// A source whose path does not fit is refused as it is, never cut to a path it does not name.
TEST_F(LauncherProgram, ImportOfASourceTooLongToNameIsRefused) {
  const std::wstring source = src_ + L"\\" + std::wstring(260 - src_.size(), L'a');
  ASSERT_EQ(source.size(), 261u);
  ASSERT_TRUE(start(L"/import \"" + source + L"\""));
  BoxAnswerer boxes(process_.dwProcessId, L"Installing the game files");
  EXPECT_EQ(finish(), 1);
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{kInstallLongSourceText});
  EXPECT_FALSE(exists(games_));
}

TEST_F(LauncherProgram, ImportOfAnotherGameFailsWithExitCode2) {
  source_file(L"default.xbe", xbe_bytes(0x4D530004, 1));
  source_file(L"data.bin", "x");
  ASSERT_TRUE(start(L"/import \"" + src_ + L"\""));
  BoxAnswerer boxes(process_.dwProcessId, L"Installing the game files");
  EXPECT_EQ(finish(), 2);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0].rfind(L"This is another game, not Torvale: The Ember Road", 0), 0u)
      << narrow(boxes.texts()[0]);
  EXPECT_FALSE(exists(games_ + L"\\default.xbe"));
  EXPECT_FALSE(exists(games_ + L"\\data.bin"));
}

// A copy cut short, its header and certificate those of the US release, is refused with a message
// that says so, and nothing is installed.
TEST_F(LauncherProgram, ImportOfADamagedCopyFailsWithExitCode1) {
  TestXbe x;
  x.sections = {{".text", kXbeSectionExecutable, 0x11000, 0x60000,
                 std::vector<uint8_t>(409600 - 0x1000, 0x90)}};
  std::vector<uint8_t> xbe = test_xbe_write(x);
  xbe.resize(196608);
  source_file(L"default.xbe", std::string(xbe.begin(), xbe.end()));
  source_file(L"data.bin", "x");
  ASSERT_TRUE(start(L"/import \"" + src_ + L"\""));
  BoxAnswerer boxes(process_.dwProcessId, L"Installing the game files");
  EXPECT_EQ(finish(), 1);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0].rfind(L"The default.xbe of this copy is damaged or incomplete", 0), 0u)
      << narrow(boxes.texts()[0]);
  EXPECT_FALSE(exists(games_ + L"\\default.xbe"));
  EXPECT_FALSE(exists(games_ + L"\\data.bin"));
}

// A copy whose default.xbe is no file (a folder, a pipe, a device, a link that leads nowhere) is
// refused with what the game program says of such a default.xbe (the one finding, xbe_place_at),
// never opened for reading, and nothing is installed: each kind this system can make. (Wine
// shows no link that leads nowhere: the folder reads as one without default.xbe.)
TEST_F(LauncherProgram, ImportOfACopyWhoseDefaultXbeIsNoFileSaysWhatLiesThere) {
  source_file(L"data.bin", "x");
  const std::wstring xbe = src_ + L"\\default.xbe";
  const wchar_t kChoose[] =
      L"Choose the top folder of the game, the disc drive, or an Xbox disc image of Torvale: The "
      L"Ember Road.";
  for (TestXbeNoFile kind : kTestXbeNoFiles) {
    SCOPED_TRACE(test_xbe_no_file_name(kind));
    test_xbe_place_remove(xbe, root_);
    if (!test_xbe_no_file_make(kind, xbe, root_)) {
      EXPECT_TRUE(test_xbe_no_file_unmakeable(kind, root_)) << "not made";
      continue;
    }
    const XbePlace seen = test_xbe_no_file_seen(kind);
    ASSERT_TRUE(start(L"/import \"" + src_ + L"\""));
    BoxAnswerer boxes(process_.dwProcessId, L"Installing the game files");
    EXPECT_EQ(finish(), 1);
    const std::string found = xbe_place_text(seen);
    const std::wstring want =
        seen == XbePlace::kNothing
            ? std::wstring(L"No default.xbe there. ") + kChoose
            : L"No default.xbe file there: " + std::wstring(found.begin(), found.end()) + L". " +
                  kChoose;
    EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{want});
    EXPECT_FALSE(exists(games_));
  }
  test_xbe_place_remove(xbe, root_);
}

// Cancel during a reinstall: exit 3, no box, and the installed copy exactly as it was, with nothing
// of the new copy beside it (before: default.xbe gone and the first new files among the old ones).
TEST_F(LauncherProgram, CancelDuringAReinstallExitsWith3AndKeepsTheInstalledCopy) {
  const auto before = reinstall_started();
  BoxAnswerer boxes(process_.dwProcessId, L"Installing the game files");
  HWND progress = copying_dialog();
  if (progress != nullptr) PostMessageW(progress, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(finish(), 3);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_TRUE(tree_files(games_) == before) << "the installed copy changed";
  EXPECT_FALSE(exists(games_ + L".installing"));
}

// A launcher killed during a reinstall leaves the installed copy as it was; the next start of the
// launcher removes the half-made new copy it left beside it.
TEST_F(LauncherProgram, AKilledReinstallKeepsTheInstalledCopyAndTheNextStartClearsItsLeftovers) {
  const auto before = reinstall_started();
  ASSERT_NE(copying_dialog(), nullptr);
  TerminateProcess(process_.hProcess, 9);
  EXPECT_EQ(finish(), 9);
  EXPECT_TRUE(tree_files(games_) == before) << "the installed copy changed";
  EXPECT_TRUE(exists(games_ + L".installing"));  // what the kill left

  // The next start, here an install from a source that is not there.
  ASSERT_TRUE(start(L"/import \"" + src_ + L"\\nothing\""));
  BoxAnswerer boxes(process_.dwProcessId, L"Installing the game files");
  EXPECT_EQ(finish(), 1);
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{src_ + L"\\nothing could not be opened."});
  EXPECT_FALSE(exists(games_ + L".installing"));
  EXPECT_TRUE(tree_files(games_) == before);
}

// A launcher killed between the change's two renames leaves the game files aside, and the game
// folder missing; when a folder is made there meanwhile (files put in it, as the game program's box
// used to ask), the next start puts no copy back and removes none, "/import" says what lies where
// and what to do and exits with 1, and once the folder is moved away a start puts a copy in place
// (before: the start removed both copies, and no default.xbe was left anywhere). The copies here
// have no lists (as a launcher before the lists left them): the earlier one, whole by its
// default.xbe, is the one put back, and the new one stays aside, never put back without its list
// nor removed for one without its list (before: the new one was put back and the earlier removed).
TEST_F(LauncherProgram, GameFilesSetAsideStayUntilWhatIsInTheirPlaceIsMoved) {
  const std::wstring stage = games_ + L".installing";
  CreateDirectoryW(stage.c_str(), nullptr);
  const std::string fresh = xbe_bytes(kTorvaleTitleId, 1, 7000);
  const std::string earlier = xbe_bytes(kTorvaleTitleId, 1, 5000);
  for (const wchar_t* copy : {L"\\new", L"\\old"}) {
    CreateDirectoryW((stage + copy).c_str(), nullptr);
    ASSERT_TRUE(write_file(stage + copy + L"\\default.xbe",
                           copy == std::wstring(L"\\new") ? fresh : earlier));
  }
  ASSERT_TRUE(write_file(stage + L"\\torvale_install.lock", "l"));
  CreateDirectoryW(games_.c_str(), nullptr);
  ASSERT_TRUE(write_file(games_ + L"\\readme.txt", "the player's"));
  source_file(L"default.xbe", xbe_bytes(kTorvaleTitleId, 1));

  ASSERT_TRUE(start(L"/import \"" + src_ + L"\""));
  BoxAnswerer boxes(process_.dwProcessId, L"Installing the game files");
  EXPECT_EQ(finish(), 1);
  const std::wstring told = L"The game files lie aside in " + stage +
                            L"\\old, where an install that was stopped left them, and cannot be "
                            L"put back: in their place, " +
                            games_ +
                            L" is a folder that holds other files. Move or remove it, then start "
                            L"the launcher again: it puts them back.";
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{told});
  EXPECT_EQ(read_file(stage + L"\\new\\default.xbe"), fresh);
  EXPECT_EQ(read_file(stage + L"\\old\\default.xbe"), earlier);
  EXPECT_EQ(tree_files(games_),
            (std::vector<std::pair<std::wstring, std::string>>{{L"readme.txt", "the player's"}}));

  remove_tree(games_);
  ASSERT_TRUE(start(L"/import \"" + src_ + L"\\nothing\""));
  BoxAnswerer again(process_.dwProcessId, L"Installing the game files");
  EXPECT_EQ(finish(), 1);
  EXPECT_EQ(again.texts(), std::vector<std::wstring>{src_ + L"\\nothing could not be opened."});
  EXPECT_EQ(tree_files(games_),
            (std::vector<std::pair<std::wstring, std::string>>{{L"default.xbe", earlier}}));
  EXPECT_EQ(read_file(stage + L"\\new\\default.xbe"), fresh);
}

TEST_F(LauncherProgram, SettingsDialogSaveAndExit) {
  const std::string ini = "; mine\r\nFullscreen = 0\r\n";
  ASSERT_TRUE(write_file(home_ + L"\\torvale.ini", ini));
  ASSERT_TRUE(start(L""));
  HWND dialog = wait_dialog(L"Torvale: The Ember Road", IDC_MODE);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(exists(home_ + L"\\mkb.ini"));  // made at start when missing
  SendDlgItemMessageW(dialog, IDC_MODE, CB_SETCURSEL, 1, 0);
  SendDlgItemMessageW(dialog, IDC_VSYNC, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_SAVE, BN_CLICKED), 0);
  const std::string saved = read_file(home_ + L"\\torvale.ini");
  SendDlgItemMessageW(dialog, IDC_VSYNC, BM_SETCHECK, BST_UNCHECKED, 0);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(saved,
            "; mine\r\nFullscreen = 1\r\nWindowWidth = 1280\r\nWindowHeight = 720\r\n"
            "Widescreen = 1\r\nRenderScale = 0\r\nVSync = 1\r\nKeyboardMouse = 1\r\n"
            "SkipIntros = 1\r\nLanguage = Auto\r\n");
  EXPECT_EQ(read_file(home_ + L"\\torvale.ini"), saved);  // Exit wrote nothing more
  // The sensitivity, untouched, stays as the file gave it; invert_y is written.
  EXPECT_NE(read_file(home_ + L"\\mkb.ini").find("\r\nsens = 1.0\r\ninvert_y = 0\r\n"),
            std::string::npos);
}

// Alt+F4 typed as the dialog opens closes it, as Exit does (nothing written), whatever control has
// the focus: the Mode list, which has it when the dialog opens (Wine's lists ate the keys), and the
// Save button.
TEST_F(LauncherProgram, AltF4ClosesTheDialogWhateverHasTheFocus) {
  const std::string ini = "; mine\r\nFullscreen = 0\r\n";
  for (const int focus : {IDC_MODE, IDC_SAVE}) {
    SCOPED_TRACE("the focus on control " + std::to_string(focus));
    ASSERT_TRUE(write_file(home_ + L"\\torvale.ini", ini));
    ASSERT_TRUE(start(L""));
    HWND dialog = wait_dialog(L"Torvale: The Ember Road", IDC_MODE);
    ASSERT_NE(dialog, nullptr);
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    HWND control = GetDlgItem(dialog, focus);
    // The dialog in front with its focus on the control (the first tab stop, the Mode list, has it
    // as the dialog opens; another is given it as a click or Tab gives it).
    EXPECT_TRUE(wait_until([&] {
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      if (!GetGUIThreadInfo(thread, &info)) return false;
      if (info.hwndFocus != control) PostMessageW(dialog, WM_NEXTDLGCTL, WPARAM(control), TRUE);
      if (GetForegroundWindow() != dialog) SetForegroundWindow(dialog);
      return GetForegroundWindow() == dialog && info.hwndFocus == control;
    }));
    // Typed through the display, as the player's keyboard types: the display gives the keys to
    // the window under the pointer (no window manager gives the focus to one).
    RECT r{};
    GetWindowRect(dialog, &r);
    EXPECT_TRUE(test_run_unix("xdotool mousemove " + std::to_string((r.left + r.right) / 2) +
                                  " " + std::to_string((r.top + r.bottom) / 2) + " key alt+F4",
                              host_utf8(root_.c_str())));
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(read_file(home_ + L"\\torvale.ini"), ini);  // closed as Exit closes it
    if (HasFailure()) return;
  }
}

// --- the launcher in a folder whose path passes 260 characters ---------------------------------

// The launcher copied into a folder whose path is 284 characters, started by Wine's loader (Wine's
// CreateProcess takes no program path that long), as a shell starts it. Its game folder there is
// too long for the game program (its default.xbe would have a path of 307 characters).
class LauncherInALongFolder : public testing::Test {
 protected:
  void SetUp() override { make(284); }
  void TearDown() override { removal_.reset(); }

  // The launcher copied into a folder whose path holds `length` characters.
  void make(size_t length) {
    if (!test_under_wine()) GTEST_SKIP() << "the launcher is started through Wine's loader";
    root_ = make_temp_dir(L"long");
    // Whatever the case leaves there goes with the host's own tool (paths beyond 260 characters).
    removal_ = std::make_unique<TestUnixTreeRemoval>(host_utf8(root_.c_str()),
                                                     host_utf8(exe_dir().c_str()));
    folder_ = root_;
    ASSERT_LT(folder_.size() + 1, length);
    while (folder_.size() < length) {
      const size_t room = length - folder_.size() - 1;
      const size_t n = room > 100 && room - 100 == 1 ? 99 : std::min<size_t>(100, room);
      folder_ += L"\\" + std::wstring(n, L'L');
      ASSERT_TRUE(CreateDirectoryW(host_long_path(folder_).c_str(), nullptr));
    }
    ASSERT_EQ(folder_.size(), length);
    launcher_ = folder_ + L"\\torvale_launcher.exe";
    ASSERT_TRUE(CopyFileW((exe_dir() + L"\\" LAUNCHER_EXE_W).c_str(),
                          host_long_path(launcher_).c_str(), FALSE));
  }
  // Starts the launcher there on the display and finds its settings dialog.
  HWND dialog_shown(TestWineStart& start) {
    EXPECT_TRUE(start.started());
    HWND dialog = nullptr;
    EXPECT_TRUE(wait_until([&] {
      for (HWND w : dialogs_of(0, L"Torvale: The Ember Road")) {
        if (GetDlgItem(w, IDC_MODE) != nullptr) dialog = w;
      }
      return dialog != nullptr;
    }));
    return dialog;
  }

  std::wstring in_folder(const wchar_t* name) const {
    return host_long_path(folder_ + L"\\" + name);
  }
  std::string launcher() const { return host_utf8(launcher_.c_str()); }
  std::string marks() const { return host_utf8(root_.c_str()); }

  std::wstring root_, folder_, launcher_;
  std::unique_ptr<TestUnixTreeRemoval> removal_;
};

// A visible top-level window of any process whose title holds `part`; null when none.
HWND window_titled_with(const std::wstring& part) {
  struct Search {
    std::wstring part;
    HWND found = nullptr;
  } search{part};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (IsWindowVisible(w) && window_text(w).find(s->part) != std::wstring::npos) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Key bindings of the dialog opens mkb.ini in the editor, and no box says it cannot; the editor is
// closed again.
void key_bindings_open(DWORD pid, HWND dialog) {
  BoxAnswerer refused(pid, L"Key bindings");
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_KEY_BINDINGS, BN_CLICKED), 0);
  HWND editor = nullptr;
  EXPECT_TRUE(wait_until([&] {
    editor = window_titled_with(L"mkb.ini");
    return editor != nullptr || !refused.texts().empty();
  }));
  EXPECT_TRUE(refused.texts().empty()) << host_utf8(refused.texts()[0].c_str());
  if (editor != nullptr) PostMessageW(editor, WM_CLOSE, 0, 0);
  EXPECT_TRUE(wait_until([&] { return window_titled_with(L"mkb.ini") == nullptr; }));
}

// Play's words for game files in a folder too long for the game.
std::wstring play_refused_text(const std::wstring& folder) {
  return L"The game cannot use the game files in " + folder +
         L"\\game_files: the folder's path is too long, for the game opens its files only by paths "
         L"of at most 259 characters, so the folder of the game programs and the launcher may have "
         L"at most 236 characters (its game_files folder 247). Move the port (the launcher, the "
         L"game programs and the game_files folder) to a folder with a shorter path.";
}

// Every button of the settings dialog works there or says why it cannot (before: the bindings
// button was greyed, the install chooser opened and the install failed with a message about an
// empty or too long path, and Play asked to install game files that were there): Save writes the
// settings there, Key bindings opens mkb.ini (by the folder's short form), Install is refused
// before anything is made, and Play says that the game program cannot be started by a path that
// long (under Wine, whose start by the short form is no way, host_program_start_path).
TEST_F(LauncherInALongFolder, EveryButtonWorksOrSaysWhyItCannot) {
  if (!have_display()) GTEST_SKIP() << "no display (run under Xvfb)";
  TestWineStart start(launcher(), "", "", marks(), true);
  const HWND dialog = dialog_shown(start);
  ASSERT_NE(dialog, nullptr);
  DWORD pid = 0;
  GetWindowThreadProcessId(dialog, &pid);
  EXPECT_TRUE(exists(in_folder(L"mkb.ini")));  // made at the start, where it was missing

  SendDlgItemMessageW(dialog, IDC_VSYNC, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_SAVE, BN_CLICKED), 0);
  EXPECT_NE(read_file(in_folder(L"torvale.ini")).find("\r\nVSync = 1\r\n"), std::string::npos);

  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_KEY_BINDINGS)));
  key_bindings_open(pid, dialog);
  {
    BoxAnswerer boxes(pid, L"Installing the game files");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_INSTALL, BN_CLICKED), 0);
    EXPECT_TRUE(wait_until([&] { return !boxes.texts().empty(); }));
    EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{kInstallGameDirTooLongText});
    EXPECT_FALSE(exists(in_folder(L"game_files")));
    EXPECT_FALSE(exists(in_folder(L"game_files.installing")));
  }
  // Game files put there by hand (a port moved there with them).
  ASSERT_TRUE(CreateDirectoryW(in_folder(L"game_files").c_str(), nullptr));
  ASSERT_TRUE(write_file(in_folder(L"game_files\\default.xbe"), xbe_bytes(kTorvaleTitleId, 1)));
  {
    BoxAnswerer play(pid, L"Play");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(wait_until([&] { return !play.texts().empty(); }));
    EXPECT_EQ(play.texts(), std::vector<std::wstring>{play_refused_text(folder_)});
  }
  EXPECT_TRUE(IsWindow(dialog));  // the dialog stays
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  const TestWineRun r = start.finish();
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// "/import" there is refused before anything is made, with the message that says why (before: a
// message about an empty or too long path of the game folder that named no remedy for the port).
TEST_F(LauncherInALongFolder, ImportIsRefusedBeforeAnythingIsMade) {
  const std::wstring src = root_ + L"\\src";
  ASSERT_TRUE(CreateDirectoryW(src.c_str(), nullptr));
  ASSERT_TRUE(write_file(src + L"\\default.xbe", xbe_bytes(kTorvaleTitleId, 1)));
  const TestWineRun r =
      test_run_through_wine(launcher(), "/import '" + host_utf8(src.c_str()) + "'", "", marks());
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("Installing the game files: " + host_utf8(kInstallGameDirTooLongText)),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(exists(in_folder(L"game_files")));
  EXPECT_FALSE(exists(in_folder(L"game_files.installing")));
}

// The launcher in folders about the limit, with game files put there by hand: the dialog's line
// and Play tell what the game program does with them, by the one limit of both programs (the
// folder of the programs at most 236 characters), and Key bindings opens mkb.ini in each. Before,
// the line said "Game files: installed (US)" in folders of 237 to 247 characters, where the game
// program finds nothing, and Play was refused for the game program's path; and Key bindings was
// refused with "Path not found" in a folder of 248 (mkb.ini's path of 256 characters, which
// Wine's shell does not open).
class LauncherAtTheLimit : public LauncherInALongFolder,
                           public testing::WithParamInterface<size_t> {
 protected:
  void SetUp() override {}
};

TEST_P(LauncherAtTheLimit, TheLineAndPlaySayWhatTheGameDoesAndKeyBindingsOpens) {
  if (!have_display()) GTEST_SKIP() << "no display (run under Xvfb)";
  const size_t length = GetParam();
  make(length);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(CreateDirectoryW(in_folder(L"game_files").c_str(), nullptr));
  ASSERT_TRUE(write_file(in_folder(L"game_files\\default.xbe"), xbe_bytes(kTorvaleTitleId, 1)));
  TestWineStart start(launcher(), "", "", marks(), true);
  const HWND dialog = dialog_shown(start);
  ASSERT_NE(dialog, nullptr);
  DWORD pid = 0;
  GetWindowThreadProcessId(dialog, &pid);
  const bool usable = length <= kPortFolderMaxUnits;
  EXPECT_EQ(window_text(GetDlgItem(dialog, IDC_GAME_STATUS)),
            usable ? L"Game files: installed (US)" : kGameStatusTooLongText);
  key_bindings_open(pid, dialog);
  {
    BoxAnswerer play(pid, L"Play");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(wait_until([&] { return !play.texts().empty(); }));
    // At the limit the game program is started (here there is none: the start fails).
    EXPECT_EQ(play.texts(),
              std::vector<std::wstring>{usable ? L"Could not start the game:\n" + folder_ +
                                                     L"\\torvale_qev_recomp.exe"
                                               : play_refused_text(folder_)});
  }
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  const TestWineRun r = start.finish();
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}
INSTANTIATE_TEST_SUITE_P(FolderLengths, LauncherAtTheLimit,
                         testing::Values(kPortFolderMaxUnits, kPortFolderMaxUnits + 1, 240,
                                         kGameFolderMaxUnits, kGameFolderMaxUnits + 1, 250));

}  // namespace
