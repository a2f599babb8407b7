// The programs as a player gets them: the launcher and the two game programs copied from the
// installed folder (the one `cmake --install` made for program_install_test; run by hand without
// it, from the top of the build folder) into a folder of the test's own, and used as a player
// uses them on the test's virtual display: the launcher's "/import" installs a copy of the game
// files, the settings dialog's Play starts the game program beside the launcher, which finds those
// files, reads the settings the dialog saved, shows its game window and presents frames, and
// closing the window ends it. The same again in a folder whose name holds letters of several
// scripts and a character outside the Basic Multilingual Plane: the programs' folder, the copy
// installed from, the local application data (the save folder) and the frame dumps all lie in it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "launcher/gui_test_util.h"
#include "launcher/launcher_ids.h"
#include "program/testing/frame_dump.h"
#include "program/testing/title_files.h"
#include "program/testing/title_image.h"
#include "runtime/core/testing/test_process_win32.h"
#include "runtime/core/testing/test_wait.h"

namespace {

using namespace gui_test;

// Generous: the game's first Direct3D device under Wine may take a while on a loaded machine.
constexpr std::chrono::milliseconds kLimit{60000};
// Each look walks the windows of the display.
constexpr std::chrono::milliseconds kStep{10};
const wchar_t kCaption[] = L"Torvale: The Ember Road";
const wchar_t* const kPrograms[] = {L"torvale_launcher.exe", L"torvale_qev_recomp.exe",
                                    L"torvale_qev_recomp_eu.exe"};

// The folder the run takes place in, below a fresh folder of the test's own.
struct RunFolder {
  const char* test_name;
  std::wstring name;
};
// Latin-1, Japanese and Cyrillic letters and an emoji (two UTF-16 units, four UTF-8 bytes), six
// times over: the UTF-8 paths of the files in it are longer than 260 bytes, while the paths
// themselves stay well under the system's limit of 260 characters.
std::wstring any_name() {
  std::wstring name;
  for (int i = 0; i < 6; ++i) name += L"ünï-ゲーム-Кириллица-😀";
  return name;
}
const RunFolder kRunFolders[] = {{"PlainName", L"run"}, {"AnyName", any_name()}};

// This program runs with the UTF-8 code page, as the programs do: its narrow paths are UTF-8.
std::string narrow(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

bool has_display() { return GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0; }

// Where the programs are taken from: the installed folder when CTest names it, else the top of
// the build folder, one up from this test program's.
std::wstring programs_folder() {
  wchar_t named[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"TORVALE_INSTALLED_FOLDER", named, MAX_PATH);
  if (n > 0 && n < MAX_PATH) return named;
  return exe_dir() + L"\\..";
}

// This process's environment less every RECOMP_ and XBOX_ variable and LOCALAPPDATA, plus
// `extra` ("NAME=value" each), as a block for CreateProcessW.
std::vector<wchar_t> environment(const std::vector<std::wstring>& extra) {
  std::vector<wchar_t> block;
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* p = own; *p != L'\0'; p += wcslen(p) + 1) {
    if (wcsncmp(p, L"RECOMP_", 7) == 0 || wcsncmp(p, L"XBOX_", 5) == 0 ||
        _wcsnicmp(p, L"LOCALAPPDATA=", 13) == 0) {
      continue;
    }
    block.insert(block.end(), p, p + wcslen(p) + 1);
  }
  FreeEnvironmentStringsW(own);
  for (const std::wstring& entry : extra) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

struct ShownWindow {
  HWND hwnd;
  DWORD process;
  std::wstring window_class;
};

// The visible top-level windows of the processes in `job` (Wine answers IsProcessInJob only for a
// handle with the full query right).
std::vector<ShownWindow> windows_in_job(HANDLE job) {
  struct Search {
    HANDLE job;
    std::vector<ShownWindow> found;
  } search{job, {}};
  EnumWindows(
      [](HWND w, LPARAM arg) -> BOOL {
        auto* s = reinterpret_cast<Search*>(arg);
        DWORD id = 0;
        GetWindowThreadProcessId(w, &id);
        if (!IsWindowVisible(w)) return TRUE;
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id);
        if (process == nullptr) return TRUE;
        BOOL in_job = FALSE;
        IsProcessInJob(process, s->job, &in_job);
        CloseHandle(process);
        if (in_job) s->found.push_back(ShownWindow{w, id, class_name(w)});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A message box of the process: a dialog-class window with a message that is not one of the
// launcher's own dialogs.
bool is_message_box(HWND w) {
  return class_name(w) == L"#32770" && !GetDlgItem(w, IDC_MODE) &&
         !GetDlgItem(w, IDC_INSTALL_PROGRESS) && !box_message(w).empty();
}

// Answers every message box of the windows with OK, adding "caption: message" to `boxes`.
void answer_boxes(const std::vector<ShownWindow>& windows, std::vector<std::wstring>& boxes) {
  for (const ShownWindow& w : windows) {
    if (!is_message_box(w.hwnd)) continue;
    boxes.push_back(window_text(w.hwnd) + L": " + box_message(w.hwnd));
    PostMessageW(w.hwnd, WM_COMMAND, IDOK, 0);
    PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
  }
}

std::string joined(const std::vector<std::wstring>& texts) {
  std::string out;
  for (const std::wstring& t : texts) out += narrow(t) + "\n";
  return out;
}

void press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class InstalledPrograms : public testing::TestWithParam<RunFolder> {
 protected:
  void SetUp() override {
    if (!has_display()) GTEST_SKIP() << "no display: the test program runs on one of its own under CTest";
    top_ = make_temp_dir(L"installed");
    root_ = top_ + L"\\" + GetParam().name;
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr)) << GetLastError();
    folder_ = root_ + L"\\Torvale";
    source_ = root_ + L"\\copy";
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    for (const wchar_t* program : kPrograms) {
      ASSERT_TRUE(CopyFileW((programs_folder() + L"\\" + program).c_str(),
                            (folder_ + L"\\" + program).c_str(), FALSE))
          << narrow(programs_folder()) << "\\" << narrow(program);
    }
    job_ = CreateJobObjectW(nullptr, nullptr);
    ASSERT_NE(job_, nullptr);
  }
  void TearDown() override {
    if (job_ != nullptr) {
      if (job_counts().ActiveProcesses != 0) {
        ADD_FAILURE() << "processes of the run still running: " << test_job_running(job_)
                      << "; ended";
        TerminateJobObject(job_, 99);
        static_cast<void>(wait_until([&] { return job_counts().ActiveProcesses == 0; }));
      }
      CloseHandle(job_);
    }
    if (!top_.empty()) remove_tree(top_);
  }

  // Starts the launcher of the folder with `args`, from another working folder (the test's
  // root), in `job`; every process it starts joins that job too.
  PROCESS_INFORMATION start_launcher(const std::wstring& args, HANDLE job) {
    const std::wstring exe = folder_ + L"\\torvale_launcher.exe";
    std::wstring line = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
    std::vector<wchar_t> env = environment({L"LOCALAPPDATA=" + root_ + L"\\appdata",
                                            L"RECOMP_FB_DUMP=" + root_ + L"\\frame_",
                                            L"RECOMP_FB_DUMP_FLIPS=1"});
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL started = test_start_process([&] {
      return CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE,
                            CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, env.data(),
                            root_.c_str(), &si, &pi);
    });
    EXPECT_TRUE(started) << GetLastError();
    if (!started) return PROCESS_INFORMATION{};
    EXPECT_TRUE(AssignProcessToJobObject(job, pi.hProcess)) << GetLastError();
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    pi.hThread = nullptr;
    return pi;
  }

  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION job_counts() const { return test_job_counts(job_); }

  // Waits for the process to end, answering its message boxes (kept in `boxes`); its exit code,
  // or 99 after ending it when it does not end.
  DWORD finish(HANDLE process, HANDLE own_job, std::vector<std::wstring>& boxes) {
    const DWORD id = GetProcessId(process);
    const ::testing::AssertionResult ended = wait_until(
        [&] {
          std::vector<ShownWindow> mine;
          for (const ShownWindow& w : windows_in_job(own_job)) {
            if (w.process == id) mine.push_back(w);
          }
          answer_boxes(mine, boxes);
          return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        },
        kLimit, kStep);
    DWORD code = 99;
    if (!ended) {
      ADD_FAILURE() << "the program did not end: " << ended.message();
      TerminateProcess(process, 99);
      WaitForSingleObject(process, 5000);
    } else {
      GetExitCodeProcess(process, &code);
    }
    CloseHandle(process);
    return code;
  }

  // Starts the launcher without arguments and waits for its settings dialog (null when it ended
  // without one).
  HWND settings_dialog(PROCESS_INFORMATION& launcher) {
    launcher = start_launcher(L"", job_);
    if (launcher.hProcess == nullptr) return nullptr;
    HWND dialog = nullptr;
    EXPECT_TRUE(wait_until(
        [&] {
          for (HWND w : dialogs_of(launcher.dwProcessId, kCaption)) {
            if (GetDlgItem(w, IDC_MODE)) dialog = w;
          }
          return dialog != nullptr || WaitForSingleObject(launcher.hProcess, 0) == WAIT_OBJECT_0;
        },
        kLimit, kStep));
    return dialog;
  }

  std::wstring top_, root_, folder_, source_;
  HANDLE job_ = nullptr;
};

// The window size of the dialog's list (item data width << 16 | height), selected as the user
// would; false when the list lacks it.
bool select_window_size(HWND dialog, int width, int height) {
  const LRESULT count = SendDlgItemMessageW(dialog, IDC_WINDOW_SIZE, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendDlgItemMessageW(dialog, IDC_WINDOW_SIZE, CB_GETITEMDATA, WPARAM(i), 0) ==
        LRESULT((width << 16) | height)) {
      SendDlgItemMessageW(dialog, IDC_WINDOW_SIZE, CB_SETCURSEL, WPARAM(i), 0);
      return true;
    }
  }
  return false;
}

LRESULT selected_window_size(HWND dialog) {
  const LRESULT index = SendDlgItemMessageW(dialog, IDC_WINDOW_SIZE, CB_GETCURSEL, 0, 0);
  return SendDlgItemMessageW(dialog, IDC_WINDOW_SIZE, CB_GETITEMDATA, WPARAM(index), 0);
}

bool holds(const std::string& text, const char* line) { return text.find(line) != std::string::npos; }

TEST_P(InstalledPrograms, ImportThenPlayStartsTheGameBesideTheLauncherUntilItsWindowCloses) {
  // The player's copy of the game: the title image as default.xbe beside its start-up package.
  const std::vector<uint8_t> xbe = title_image_of_the_run().xbe;
  ASSERT_TRUE(title_files_write(narrow(source_), "default.xbe", xbe));
  ASSERT_TRUE(title_files_write_start_up(narrow(source_)));

  // Started without arguments, the launcher shows its settings dialog, having made the settings
  // and bindings files beside itself: its key bindings button opens the bindings.
  PROCESS_INFORMATION launcher{};
  HWND dialog = settings_dialog(launcher);
  ASSERT_NE(launcher.hProcess, nullptr);
  ASSERT_NE(dialog, nullptr) << "the launcher ended without its settings dialog";
  EXPECT_TRUE(exists(folder_ + L"\\torvale.ini"));
  EXPECT_TRUE(exists(folder_ + L"\\mkb.ini"));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_KEY_BINDINGS)));

  // Play with no game files installed offers the install; No leaves the dialog open and starts
  // nothing.
  const DWORD started_before = job_counts().TotalProcesses;
  press(dialog, IDOK);
  HWND question = nullptr;
  ASSERT_TRUE(wait_until(
      [&] {
        for (HWND w : dialogs_of(launcher.dwProcessId, kCaption)) {
          if (is_message_box(w)) question = w;
        }
        return question != nullptr || WaitForSingleObject(launcher.hProcess, 0) == WAIT_OBJECT_0;
      },
      kLimit, kStep));
  ASSERT_NE(question, nullptr) << "Play asked nothing";
  EXPECT_EQ(narrow(box_message(question)), "The game files are not installed yet. Install them now?");
  PostMessageW(question, WM_COMMAND, IDNO, 0);
  EXPECT_TRUE(wait_until([&] { return !IsWindow(question); }, kLimit, kStep));
  // The dialog answers again once Play's handler has returned.
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer), 0);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(job_counts().TotalProcesses, started_before) << "Play started a program";

  // "/import" of the copy installs it into game_files beside the launcher, without a message.
  // (A job of its own, to find its windows.)
  HANDLE import_job = CreateJobObjectW(nullptr, nullptr);
  PROCESS_INFORMATION installer = start_launcher(L"/import \"" + source_ + L"\"", import_job);
  ASSERT_NE(installer.hProcess, nullptr);
  std::vector<std::wstring> boxes;
  EXPECT_EQ(finish(installer.hProcess, import_job, boxes), 0u) << joined(boxes);
  CloseHandle(import_job);
  EXPECT_EQ(joined(boxes), "");
  const std::string installed = read_file(folder_ + L"\\game_files\\default.xbe");
  EXPECT_TRUE(installed == std::string(xbe.begin(), xbe.end())) << installed.size() << " bytes";

  // The player picks a window size and a mouse sensitivity; Play saves them into the settings and
  // bindings files, starts the game program beside the launcher and closes the dialog.
  ASSERT_TRUE(select_window_size(dialog, 960, 720));
  SendDlgItemMessageW(dialog, IDC_SENSITIVITY, TBM_SETPOS, TRUE, 50);
  press(dialog, IDOK);
  EXPECT_EQ(finish(launcher.hProcess, job_, boxes), 0u) << joined(boxes);
  const std::string settings = read_file(folder_ + L"\\torvale.ini");
  EXPECT_TRUE(holds(settings, "WindowWidth = 960\r\n") && holds(settings, "WindowHeight = 720\r\n"))
      << settings;
  const std::string bindings = read_file(folder_ + L"\\mkb.ini");
  EXPECT_TRUE(holds(bindings, "sens = 2.50\r\n")) << bindings;

  // The game finds the installed files: its game window comes up and it presents frames (a
  // framebuffer dump at every flip; once the second is there the first is whole).
  ShownWindow game{};
  const std::string dumps = narrow(root_) + "\\frame_";
  bool ended = false;
  EXPECT_TRUE(wait_until(
      [&](std::string& seen) {
        const std::vector<ShownWindow> windows = windows_in_job(job_);
        answer_boxes(windows, boxes);
        for (const ShownWindow& w : windows) {
          if (w.window_class == L"TorvaleQevGpu") game = w;
        }
        ended = job_counts().ActiveProcesses == 0;
        seen = std::string(game.hwnd ? "the game window" : "no game window") + ", " +
               (exists(root_ + L"\\frame_00001.bmp") ? "" : "not ") + "two frames";
        return ended || (game.hwnd != nullptr && exists(root_ + L"\\frame_00001.bmp"));
      },
      kLimit, kStep));
  ASSERT_FALSE(ended) << "the game ended before it showed two frames\n" << joined(boxes);
  ASSERT_NE(game.hwnd, nullptr) << joined(boxes);
  HANDLE process =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, game.process);
  ASSERT_NE(process, nullptr) << GetLastError();
  wchar_t image[MAX_PATH] = {};
  DWORD image_chars = MAX_PATH;
  EXPECT_TRUE(QueryFullProcessImageNameW(process, 0, image, &image_chars));
  EXPECT_EQ(_wcsicmp(image, (folder_ + L"\\torvale_qev_recomp.exe").c_str()), 0)
      << narrow(image);
  const FrameDump first = frame_dump_read(dumps + "00000.bmp");
  EXPECT_EQ(first.width, 640u);
  EXPECT_EQ(first.height, 480u);
  // The game read the settings beside it: its window has the size the player picked.
  RECT client{};
  EXPECT_TRUE(GetClientRect(game.hwnd, &client));
  EXPECT_EQ(client.right - client.left, 960);
  EXPECT_EQ(client.bottom - client.top, 720);

  // Closing the game window, as a player would, ends the game with 0.
  EXPECT_TRUE(PostMessageW(game.hwnd, WM_CLOSE, 0, 0)) << GetLastError();
  EXPECT_EQ(finish(process, job_, boxes), 0u) << joined(boxes);
  EXPECT_TRUE(test_job_ended(job_, kLimit));
  EXPECT_EQ(joined(boxes), "");

  // The game made its save folder in the local application data, with the partition table in
  // its first partition image.
  const std::wstring saves = root_ + L"\\appdata\\marrowkeep";
  EXPECT_TRUE(exists(saves + L"\\UserData") && exists(saves + L"\\TitleData"));
  const std::string table = read_file(saves + L"\\Partition0.img");
  EXPECT_EQ(table.size() > 2048 ? table.substr(2048, 16) : table, "****PARTINFO****");

  // The launcher, started again, reads back what Play saved.
  dialog = settings_dialog(launcher);
  ASSERT_NE(dialog, nullptr) << "the launcher ended without its settings dialog";
  EXPECT_EQ(selected_window_size(dialog), LRESULT((960 << 16) | 720));
  EXPECT_EQ(narrow(window_text(GetDlgItem(dialog, IDC_SENSITIVITY_VALUE))), "2.50");
  EXPECT_EQ(narrow(window_text(GetDlgItem(dialog, IDC_GAME_STATUS))), "Game files: installed (US)");
  press(dialog, IDCANCEL);
  EXPECT_EQ(finish(launcher.hProcess, job_, boxes), 0u) << joined(boxes);
  EXPECT_EQ(joined(boxes), "");
}

INSTANTIATE_TEST_SUITE_P(Folders, InstalledPrograms, testing::ValuesIn(kRunFolders),
                         [](const testing::TestParamInfo<RunFolder>& info) {
                           return std::string(info.param.test_name);
                         });

}  // namespace
