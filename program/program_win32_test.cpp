// Black-box tests of the game program: the real torvale_qev_recomp.exe (and its European build)
// copied into a folder of the test's own, with test-built default.xbe images, run without DISPLAY
// in its environment; its message boxes return at once off a display and are answered by the test
// on one. They check its exit code, its output and the files it leaves. One runs the program over the title image of the title's run on the test's virtual
// display, where it shows its game window and presents the title's frames.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "program/game_claim.h"
#include "program/install_aside.h"
#include "program/save_claim.h"
#include "program/startup.h"
#include "program/testing/frame_dump.h"
#include "program/testing/title_files.h"
#include "program/testing/title_image.h"
#include "runtime/core/host_file.h"
#include "runtime/core/save_dir.h"
#include "runtime/core/settings.h"
#include "runtime/core/testing/host_volume.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/core/testing/xbe_place_win32.h"
#include "runtime/core/xbe_test_writer.h"
#include "runtime/core/xbe_whole.h"
#include "runtime/core/testing/test_process_win32.h"
#include "runtime/core/testing/test_unix_win32.h"

namespace {

constexpr DWORD kTimeoutMs = 60000;

std::string folder_of_this_program() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.rfind('\\'));
}

bool file_exists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  for (char ch : text) {
    if (ch != '\r') out += ch;  // the streams are in text mode
  }
  return out;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::string& path, const std::string& text) {
  write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void remove_tree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = dir + "\\" + name;
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        remove_tree(path);
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

bool has_display() {
  char value[256];
  const DWORD n = GetEnvironmentVariableA("DISPLAY", value, sizeof value);
  return n > 0 && n < sizeof value;
}


// A US or European image whose entry point is the title's and whose thunk table at 0x2F0000
// imports PsCreateSystemThreadEx (255) and HalReturnToFirmware (49), or holds the given words.
std::vector<uint8_t> game_image(uint32_t cert_version,
                                std::vector<uint32_t> thunks = {0x80000031u, 0x800000FFu, 0}) {
  TestXbe x;
  x.entry_point = 0x26D329;
  x.kernel_thunk = 0x2F0000;
  x.cert_version = cert_version;
  std::vector<uint8_t> code(0x1000, 0xCC);
  std::vector<uint8_t> data(0x100, 0);
  std::memcpy(data.data(), thunks.data(), thunks.size() * 4);
  x.sections = {TestXbeSection{".text", kXbeSectionExecutable, 0x26D000, 0x1000, code},
                TestXbeSection{".rdata", 0, 0x2F0000, 0x1000, data}};
  return test_xbe_write(x);
}

// The program's visible top-level windows.
struct ShownWindow {
  HWND hwnd;
  std::string window_class;
  std::string title;
};
struct WindowSearch {
  DWORD process;
  std::vector<ShownWindow> found;
};
BOOL CALLBACK note_shown_window(HWND hwnd, LPARAM search_arg) {
  auto* search = reinterpret_cast<WindowSearch*>(search_arg);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process != search->process || !IsWindowVisible(hwnd)) return TRUE;
  char window_class[128] = {};
  char title[256] = {};
  GetClassNameA(hwnd, window_class, sizeof window_class);
  GetWindowTextA(hwnd, title, sizeof title);
  search->found.push_back(ShownWindow{hwnd, window_class, title});
  return TRUE;
}
std::vector<ShownWindow> shown_windows(DWORD process) {
  WindowSearch search{process, {}};
  EnumWindows(note_shown_window, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Answers (closes) the message boxes the program shows, and returns their captions and texts.
// Without a display they return at once; on one (the Unix side of every program under Wine sees
// the display, DISPLAY in its Windows environment or not) they wait for an answer.
std::string answer_message_boxes(DWORD process) {
  std::string boxes;
  for (const ShownWindow& w : shown_windows(process)) {
    if (w.window_class != "#32770") continue;
    char text[512] = {};
    GetDlgItemTextA(w.hwnd, 0xFFFF, text, sizeof text);
    // Without the breaks put into a word too wide for a line (kBoxBreak,
    // runtime/core/message_box.h).
    std::string said = text;
    for (size_t at = 0; (at = said.find("\r\n", at)) != std::string::npos;) said.erase(at, 2);
    boxes += "\"" + w.title + "\": " + said + "\n";
    PostMessageA(w.hwnd, WM_CLOSE, 0, 0);
  }
  return boxes;
}


struct ChildRun {
  DWORD exit_code = 0;
  std::string out;
  std::string err;
  std::string boxes;  // the message boxes it showed (on a display), answered
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // This program runs with the UTF-8 code page, as the game program does: its narrow paths are
    // UTF-8, whatever the names they hold.
    char temp[MAX_PATH * 3];
    GetTempPathA(sizeof temp, temp);
    // The test's name (at most 40 characters of it, to leave room for folder_), and its
    // parameter's.
    std::string name = info->name();
    const size_t slash = name.find('/');
    name = name.substr(0, std::min<size_t>(slash, 40)) +
           (slash != std::string::npos ? "_" + name.substr(slash + 1) : "");
    // The process too: another run of this program at the same time keeps its own folders.
    top_ = std::string(temp) + "torvale_program_test_" + name + "_" +
           std::to_string(GetCurrentProcessId());
    remove_tree(top_);
    ASSERT_TRUE(CreateDirectoryA(top_.c_str(), nullptr)) << top_;
    dir_ = top_ + folder_;
    if (dir_ != top_) {
      ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
    }
    program_ = dir_ + "\\torvale_qev_recomp.exe";
    ASSERT_TRUE(CopyFileA((folder_of_this_program() + "\\..\\torvale_qev_recomp.exe").c_str(),
                          program_.c_str(), FALSE));
    game_dir_ = dir_ + "\\game_files";
  }
  void TearDown() override {
    // Nothing the program started outlives the test's folder (what still runs at the limit is
    // ended, so that the folder is removed all the same).
    if (job_ != nullptr) {
      EXPECT_TRUE(all_ended());
      CloseHandle(job_);
    }
    remove_tree(top_);
  }

  void install(const std::vector<uint8_t>& image) {
    CreateDirectoryA(game_dir_.c_str(), nullptr);
    write_file(game_dir_ + "\\default.xbe", image);
  }
  // The title image of the run, whose start-up index is of another version than 7: the title
  // stops on it.
  bool install_title_image_with_index_of_version(uint32_t version) {
    install(title_image_of_the_run().xbe);
    return title_files_write(
        game_dir_, TitleFiles::kStartUpIndexFile,
        package_index_bytes(TitleFiles::kNameKey, 0, title_files_start_up_entries(), version));
  }
  void add_eu_stand_in() {
    ASSERT_TRUE(CopyFileA((folder_of_this_program() + "\\program_eu_stand_in.exe").c_str(),
                          (dir_ + "\\torvale_qev_recomp_eu.exe").c_str(), FALSE));
  }
  void use_eu_build() {
    ASSERT_TRUE(CopyFileA((folder_of_this_program() + "\\..\\torvale_qev_recomp_eu.exe").c_str(),
                          program_.c_str(), FALSE));
  }

  // Runs the program with this process's environment less DISPLAY and every RECOMP_ / XBOX_
  // variable, plus env. A null value in env leaves the variable out; "" passes it empty. The local
  // application data is the test's own folder (unless env gives one), so that the program's save
  // folder never is the user's. A run that ended in the loader, before anything of the program ran
  // (test_process_never_ran), is made again, up to three runs in all.
  ChildRun run(const std::map<std::string, const char*>& env = {}, const std::string& args = "",
          bool usable_stderr = true) {
    for (int attempt = 1;; ++attempt) {
      ChildRun r = finish(start(env, args, usable_stderr, false));
      if (attempt == 3 || !test_process_never_ran(r.exit_code, r.out, r.err)) return r;
    }
  }

  // Starts the program as run() does; `on_display` keeps DISPLAY (its windows show on the test's
  // virtual display, and its message boxes wait there). Null when it could not be started.
  HANDLE start(const std::map<std::string, const char*>& env, const std::string& args,
               bool usable_stderr, bool on_display) {
    std::vector<char> block;
    char* own = GetEnvironmentStringsA();
    for (const char* p = own; *p != '\0'; p += std::strlen(p) + 1) {
      if ((!on_display && _strnicmp(p, "DISPLAY=", 8) == 0) || std::strncmp(p, "RECOMP_", 7) == 0 ||
          std::strncmp(p, "XBOX_", 5) == 0 || _strnicmp(p, "LOCALAPPDATA=", 13) == 0) {
        continue;
      }
      block.insert(block.end(), p, p + std::strlen(p) + 1);
    }
    FreeEnvironmentStringsA(own);
    const std::string app_data = dir_ + "\\appdata";
    std::map<std::string, const char*> with_app_data = env;
    with_app_data.emplace("LOCALAPPDATA", app_data.c_str());
    for (const auto& [name, value] : with_app_data) {
      if (value == nullptr) continue;
      const std::string entry = name + "=" + value;
      block.insert(block.end(), entry.begin(), entry.end());
      block.push_back('\0');
    }
    block.push_back('\0');

    out_path_ = dir_ + "\\run_stdout_" + std::to_string(runs_) + ".txt";
    err_path_ = dir_ + "\\run_stderr_" + std::to_string(runs_) + ".txt";
    ++runs_;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileA(out_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = CreateFileA(err_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(out, INVALID_HANDLE_VALUE);
    EXPECT_NE(err, INVALID_HANDLE_VALUE);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = out;
    si.hStdError = usable_stderr ? err : nullptr;
    PROCESS_INFORMATION pi{};
    command_ = "\"" + program_ + "\"" + (args.empty() ? "" : " " + args);
    std::string command = command_;
    // The case's programs run in a job of the case's own, which every process they start joins
    // too: the job's counts tell when all of them have ended.
    if (job_ == nullptr) job_ = CreateJobObjectA(nullptr, nullptr);
    EXPECT_NE(job_, nullptr) << GetLastError();
    const BOOL started = test_start_process([&] {
      return CreateProcessA(program_.c_str(), command.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW | CREATE_SUSPENDED, block.data(), dir_.c_str(), &si,
                            &pi);
    });
    CloseHandle(out);
    CloseHandle(err);
    EXPECT_TRUE(started) << GetLastError();
    if (!started) return nullptr;
    EXPECT_TRUE(AssignProcessToJobObject(job_, pi.hProcess)) << GetLastError();
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    return pi.hProcess;
  }

  // Waits for the started program to end (ends it after kTimeoutMs) and reads its streams.
  // RECOMP_TEST_WINDOWS_AFTER_END=1 (for the check program_win32_test_first_on_desktop, whose run
  // shows no box): no window is looked for before the program has ended, so that this program
  // asks nothing of the desktop before the program has needed it.
  ChildRun finish(HANDLE process) {
    ChildRun r;
    if (process == nullptr) return r;
    const DWORD id = GetProcessId(process);
    static const bool windows_after_end = [] {
      const char* value = std::getenv("RECOMP_TEST_WINDOWS_AFTER_END");
      return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    const bool ended = wait_until(
        [&] {
          if (!windows_after_end) r.boxes += answer_message_boxes(id);
          return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        },
        std::chrono::milliseconds(kTimeoutMs), std::chrono::milliseconds(20));
    if (!ended) {
      TerminateProcess(process, 99);
      ADD_FAILURE() << "the program did not end";
    }
    GetExitCodeProcess(process, &r.exit_code);
    CloseHandle(process);
    r.out = read_file(out_path_);
    r.err = read_file(err_path_);
    return r;
  }

  // Waits until every process of the case's runs (the programs and whatever they started) has
  // ended; the message of a failed wait names those still running, which are then ended.
  ::testing::AssertionResult all_ended() const {
    if (job_ == nullptr) return ::testing::AssertionSuccess();
    return test_job_ended(job_, std::chrono::milliseconds(kTimeoutMs));
  }

  // The European stand-in's record. The stand-in runs on after the program has ended; it writes
  // the record under another name and renames it into place before it ends, so once every process
  // of the run has ended the record is there whole.
  std::string eu_record() {
    EXPECT_TRUE(all_ended()) << "the European stand-in";
    return read_file(dir_ + "\\eu_run.txt");
  }

  // Waits until the started program shows its game window (null when it ended first), answering
  // the message boxes it shows meanwhile (added to `boxes`): the Direct3D 11 back end's, or the
  // window of another class (the software renderer's framebuffer window).
  HWND game_window(HANDLE process, std::string& boxes, const char* window_class = "TorvaleQevGpu") {
    const DWORD id = GetProcessId(process);
    HWND game = nullptr;
    EXPECT_TRUE(wait_until(
        [&](std::string& seen) {
          boxes += answer_message_boxes(id);
          seen = "shown:";
          for (const ShownWindow& w : shown_windows(id)) {
            seen += " " + w.window_class + " \"" + w.title + "\"";
            if (w.window_class == window_class) game = w.hwnd;
          }
          return WaitForSingleObject(process, 0) == WAIT_OBJECT_0 || game != nullptr;
        },
        std::chrono::milliseconds(kTimeoutMs)));
    return game;
  }

  // The program's folder dir_ is `folder_` below a fresh folder of the test's own, top_ (the
  // same folder when folder_ is empty).
  std::string folder_;
  std::string top_, dir_, program_, game_dir_, command_, out_path_, err_path_;
  int runs_ = 0;
  HANDLE job_ = nullptr;
};

// The program in a folder of a plain name, and in one whose name holds Latin-1, Japanese and
// Cyrillic letters and an emoji (two UTF-16 units, four UTF-8 bytes), five times over: its UTF-8
// paths are longer than 260 bytes, while the paths themselves stay under the system's 260
// characters. Its local application data (the save folder), its game folder and the folders the
// environment names lie in it too.
struct ProgramFolder {
  const char* test_name;
  std::string folder;
};
std::string any_name() {
  std::string name = "\\";
  for (int i = 0; i < 5; ++i) name += "ünï-ゲーム-Кириллица-😀";
  return name;
}
const ProgramFolder kProgramFolders[] = {{"PlainName", ""}, {"AnyName", any_name()}};

class ProgramFolders : public ProgramTest, public ::testing::WithParamInterface<ProgramFolder> {
 protected:
  ProgramFolders() { folder_ = GetParam().folder; }
};
INSTANTIATE_TEST_SUITE_P(Folders, ProgramFolders, ::testing::ValuesIn(kProgramFolders),
                         [](const ::testing::TestParamInfo<ProgramFolder>& info) {
                           return std::string(info.param.test_name);
                         });

const char kBanner[] = "=== Torvale: The Ember Road - Static Recompilation ===\n";
const char kWineLine[] = "Wine detected: reserving the guest window (RECOMP_WIN_PLACEHOLDER=1)\n";

std::string expected_prefix() {
  return std::string(kBanner) + (test_under_wine() ? kWineLine : "") + "Loading XBE...\n";
}

// The text without the lines that carry a bracketed tag ("[PB] ...", "  [NV2A] ...", "[GPU] ...").
// The device threads print only such lines, whole, at any time, so a run of them can fall between
// two of the main thread's lines. The lines checked here carry no tag.
std::string without_device_lines(const std::string& text) {
  static const std::regex kTagged(R"( {0,2}\[[A-Za-z0-9_]+\][^\n]*\n)");
  return std::regex_replace(text, kTagged, "");
}

// Every line of `lines` appears in `text` (the device threads' lines aside), in this order.
void expect_in_order(const std::string& all_text, const std::vector<std::string>& lines) {
  const std::string text = without_device_lines(all_text);
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n"
                                         << "the text as written:\n" << all_text;
    at = found + line.size();
  }
}

const std::vector<std::string> kStartupLines = {
    kBanner,
    "Loading XBE...\n",
    "XBE loaded: ",
    "Initializing Xbox memory layout...\n",
    "Xbox memory mapped. Offset: 0x",
    "Initializing Xbox kernel replacement...\n",
    "Initializing kernel bridge...\n",
    "\n=== Initialization complete ===\n",
    "Entry point: 0x0026D329\n",
    "ESP: 0x",
    "\nStarting game...\n",
    "\nGame returned. Cleaning up...\n",
};

// The entry point's stand-in asked the kernel for the title's first thread, which ran here (the
// stand-in names itself as the thread's start routine).
const char kEntryLine[] =
    "  [KERNEL] PsCreateSystemThreadEx #1: routine=0x0026D329 ctx1=0x00000000 ctx2=0x00000000\n";

// game_image's title starts and returns: its initialisers make no application, and with no window
// on screen the main routine's wait ends. It never presented a frame, so the program ends with 1
// and says why (the console's title never returns).
constexpr DWORD kReturnedBeforeAFrame = 1;

// A message box's caption and text as the program also writes them to standard error.
std::string box_on_stderr(const char* caption, const std::string& text) {
  return std::string(caption) + ": " + text + "\n";
}

TEST_P(ProgramFolders, NoGameFolder) {
  const ChildRun r = run();
  EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
  EXPECT_EQ(r.out, expected_prefix());
  // Off a display the box returns at once: its text is on standard error.
  EXPECT_NE(r.err.find(box_on_stderr(kGameCaption,
                                     game_files_missing_text(game_dir_, false,
                                                             GameDirFinding::kNoFolder))),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(file_exists(dir_ + "\\torvale.ini"));
  EXPECT_TRUE(file_exists(dir_ + "\\mkb.ini"));
}

// A path of this program's (UTF-8, as its code page) in UTF-16.
std::wstring wide(const std::string& utf8) { return host_wide(utf8.c_str()); }

// Where no file default.xbe is, the box says which folder was looked in and what is there; the
// program ends with 1 and builds nothing. Of a default.xbe that is no file it says what the
// launcher says of it (xbe_place_at and its words): a folder, a pipe, a device, a link that leads
// nowhere, each kind that this system can make. (Wine shows no link that leads nowhere: the
// folder reads as one without default.xbe.)
TEST_F(ProgramTest, TheGameFilesNotFoundSayWhereAndWhatIsThere) {
  struct Case {
    const char* what;
    std::function<bool()> make;  // false: could not be made here
    const char* game_dir;         // RECOMP_GAME_DIR (null: unset)
    std::string said;             // the box, as standard error holds it
    const TestXbeNoFile* kind = nullptr;  // what it makes at default.xbe, if it is one of those
  };
  const std::string named = dir_ + "\\named";
  const std::string too_long = dir_ + "\\" + std::string(260, 'x');
  // Game folders of 247 characters, the longest the game opens its files in, and of 248, which it
  // tells as too long, default.xbe and all (folders of their own on the way, removed by the host's
  // tool: the file's path passes 259 characters).
  const std::string limit = dir_ + "\\limit";
  const TestUnixTreeRemoval limit_removal(limit, dir_);
  const auto folder_of = [&](size_t units) {
    std::string folder = limit + "\\" + std::to_string(units);
    while (host_path_units(folder.c_str()) < units) {
      // Folders of at most 60 characters, the last one of at least one.
      const size_t room = units - host_path_units(folder.c_str()) - 1;
      folder += "\\" + std::string(room == 61 ? 59 : std::min<size_t>(room, 60), 'g');
    }
    return folder;
  };
  const std::string at_limit = folder_of(kGameFolderMaxUnits);
  const std::string past_limit = folder_of(kGameFolderMaxUnits + 1);
  ASSERT_EQ(host_path_units(at_limit.c_str()), kGameFolderMaxUnits);
  ASSERT_EQ(host_path_units(past_limit.c_str()), kGameFolderMaxUnits + 1);
  const auto folders_made = [&](const std::string& folder) {
    for (size_t at = limit.size(); at != std::string::npos; at = folder.find('\\', at + 1)) {
      CreateDirectoryW(host_long_path(folder.substr(0, at).c_str()).c_str(), nullptr);
    }
    return CreateDirectoryW(host_long_path(folder.c_str()).c_str(), nullptr) != 0;
  };
  const std::wstring xbe = wide(game_dir_ + "\\default.xbe");
  const auto missing = [](const std::string& folder, bool named_by_variable,
                          GameDirFinding finding) {
    return box_on_stderr(kGameCaption, game_files_missing_text(folder, named_by_variable, finding));
  };
  const auto in_game_dir = [&](const std::function<bool()>& make) {
    return [&, make] {
      CreateDirectoryA(game_dir_.c_str(), nullptr);
      return make();
    };
  };
  std::vector<Case> cases = {
      {"a folder without default.xbe", in_game_dir([] { return true; }), nullptr,
       missing(game_dir_, false, GameDirFinding::kNoXbe)},
      {"a file where the folder should be",
       [&] {
         write_text(game_dir_, "not a folder");
         return true;
       },
       nullptr, missing(game_dir_, false, GameDirFinding::kNotAFolder)},
      {"a folder RECOMP_GAME_DIR names that does not exist", [] { return true; }, named.c_str(),
       missing(named, true, GameDirFinding::kNoFolder)},
      {"a path too long", [] { return true; }, too_long.c_str(),
       missing(too_long, true, GameDirFinding::kTooLong)},
      {"a folder of 247 characters without default.xbe", [&] { return folders_made(at_limit); },
       at_limit.c_str(), missing(at_limit, true, GameDirFinding::kNoXbe)},
      {"a folder of 248 characters with default.xbe",
       [&] {
         const std::vector<uint8_t> image = game_image(1);
         return folders_made(past_limit) &&
                host_file_write_whole((past_limit + "\\default.xbe").c_str(), image.data(),
                                      image.size(), "[TEST]");
       },
       past_limit.c_str(), missing(past_limit, true, GameDirFinding::kTooLong)},
  };
  const std::pair<TestXbeNoFile, GameDirFinding> no_files[] = {
      {TestXbeNoFile::kFolder, GameDirFinding::kXbeFolder},
      {TestXbeNoFile::kPipe, GameDirFinding::kXbeNotAFile},
      {TestXbeNoFile::kDevice, GameDirFinding::kXbeNotAFile},
      {TestXbeNoFile::kBrokenLink,
       test_under_wine() ? GameDirFinding::kNoXbe : GameDirFinding::kXbeBrokenLink},
  };
  for (const auto& no_file : no_files) {
    const TestXbeNoFile kind = no_file.first;
    cases.push_back({test_xbe_no_file_name(kind),
                     in_game_dir([&, kind] { return test_xbe_no_file_make(kind, xbe, wide(dir_)); }),
                     nullptr, missing(game_dir_, false, no_file.second), &no_file.first});
  }
  // What a case made goes before the next.
  const auto clear = [&] {
    test_xbe_place_remove(xbe, wide(dir_));
    remove_tree(game_dir_);
    DeleteFileA(game_dir_.c_str());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    if (!c.make()) {
      EXPECT_TRUE(c.kind != nullptr && test_xbe_no_file_unmakeable(*c.kind, wide(dir_)))
          << "not made";
      continue;
    }
    const ChildRun r = run({{"RECOMP_GAME_DIR", c.game_dir}});
    EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
    EXPECT_EQ(r.out, expected_prefix());
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  clear();
}

// An install of the launcher stopped between its two renames leaves the game files aside, in the
// installer's folder beside the game folder (its lock file, the whole new copy and the earlier
// one): the box says where they lie and that a start of the launcher puts them back, first asking
// to move what lies in their place where that is not free (before: "not found", install them from
// your copy; and for an empty folder in their place, which the launcher removes itself, to move it).
// Only a whole copy is named, as the launcher judges it: beside a new copy that is part of one (its
// list names a file that is gone) the earlier one (before: the part, which the launcher then put in
// place). An empty folder in their place that another program holds asks to close what uses it. A folder of that name without the installer's lock file is not the installer's: the box
// is the usual one.
TEST_F(ProgramTest, GameFilesSetAsideSayWhereTheyLieAndThatTheLauncherPutsThemBack) {
  const std::string stage = game_dir_ + ".installing";
  CreateDirectoryA(stage.c_str(), nullptr);
  for (const char* copy : {"\\new", "\\old"}) {
    CreateDirectoryA((stage + copy).c_str(), nullptr);
    write_file(stage + copy + "\\default.xbe", game_image(1));
  }
  // The new copy whole by its list; the earlier one without a list, whole by its default.xbe.
  write_text(stage + "\\new\\torvale_files.list",
             std::string(kCopyListHead) + "\n" + std::to_string(game_image(1).size()) +
                 " default.xbe\nend 1\n");
  write_text(stage + "\\torvale_install.lock", "l");
  const auto said = [](const std::string& text) { return box_on_stderr(kGameCaption, text); };
  ChildRun r = run();
  EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
  EXPECT_NE(r.err.find(said(game_files_aside_text(game_dir_, GameDirFinding::kNoFolder, "new",
                                                  AsidePlace::kFree))),
            std::string::npos)
      << r.err;

  CreateDirectoryA(game_dir_.c_str(), nullptr);
  r = run();
  EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
  EXPECT_NE(r.err.find(said(game_files_aside_text(game_dir_, GameDirFinding::kNoXbe, "new",
                                                  AsidePlace::kFree))),
            std::string::npos)
      << r.err;

  // The empty folder held by another program without sharing its removal: what helps is to close
  // what uses it, as the launcher's dialog says (before: to move or remove what is there).
  {
    const HANDLE held = CreateFileA(game_dir_.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    r = run();
    CloseHandle(held);
  }
  EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
  EXPECT_NE(r.err.find(said(game_files_aside_text(game_dir_, GameDirFinding::kNoXbe, "new",
                                                  AsidePlace::kHeld))),
            std::string::npos)
      << r.err;

  // The new copy, part of one: the list of its files names one that is gone.
  write_text(game_dir_ + "\\readme.txt", "the player's");
  write_text(stage + "\\new\\torvale_files.list",
             std::string(kCopyListHead) + "\n" + std::to_string(game_image(1).size()) +
                 " default.xbe\n5000 media\\gone.bin\nend 2\n");
  r = run();
  EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
  EXPECT_NE(r.err.find(said(game_files_aside_text(game_dir_, GameDirFinding::kNoXbe, "old",
                                                  AsidePlace::kInTheWay))),
            std::string::npos)
      << r.err;

  DeleteFileA((stage + "\\torvale_install.lock").c_str());
  r = run();
  EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
  EXPECT_NE(r.err.find(said(game_files_missing_text(game_dir_, false, GameDirFinding::kNoXbe))),
            std::string::npos)
      << r.err;
}

// The game program judges the game files as the launcher does, and says what the launcher's dialog
// line says: part of a copy in the game folder, and game files without a list, are no installed
// copy where a whole one lies aside (the box asks to move them away, as the line does); part of a
// copy with nothing aside is a damaged copy; and where only a copy without its list lies aside,
// which the launcher never puts back, the box says so. Before: the game started from part of a
// copy, even beside a whole copy aside, and said "not found ... Run Setup again" beside a copy
// without its list aside.
TEST_F(ProgramTest, TheGameFilesAreJudgedAndToldAsTheLauncherTellsThem) {
  const std::string stage = game_dir_ + ".installing";
  const std::vector<uint8_t> image = game_image(1);
  const std::string xbe_line = std::to_string(image.size()) + " default.xbe\n";
  const std::string whole_list = std::string(kCopyListHead) + "\n" + xbe_line + "end 1\n";
  const std::string part_list =
      std::string(kCopyListHead) + "\n" + xbe_line + "5000 a.bin\n3000 media\\b.bin\nend 3\n";
  const auto whole_aside = [&] {
    CreateDirectoryA(stage.c_str(), nullptr);
    write_text(stage + "\\torvale_install.lock", "l");
    CreateDirectoryA((stage + "\\new").c_str(), nullptr);
    write_file(stage + "\\new\\default.xbe", image);
    write_text(stage + "\\new\\torvale_files.list", whole_list);
  };
  const auto game_copy = [&](const std::string& list) {
    CreateDirectoryA(game_dir_.c_str(), nullptr);
    write_file(game_dir_ + "\\default.xbe", image);
    if (!list.empty()) write_text(game_dir_ + "\\torvale_files.list", list);
  };
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string said;
    const char* named = nullptr;  // RECOMP_GAME_DIR
  };
  const Case cases[] = {
      {"default.xbe alone without a list, beside a whole copy aside",
       [&] {
         game_copy("");
         whole_aside();
       },
       game_files_aside_text(game_dir_, GameDirFinding::kUnlistedCopy, "new",
                             AsidePlace::kInTheWay)},
      {"part of a copy by its list, beside a whole copy aside",
       [&] {
         game_copy(part_list);
         whole_aside();
       },
       game_files_aside_text(game_dir_, GameDirFinding::kPartOfACopy, "new",
                             AsidePlace::kInTheWay)},
      {"part of a copy by its list, nothing aside", [&] { game_copy(part_list); },
       game_files_part_text(game_dir_, false)},
      {"part of a copy by its list, in the folder RECOMP_GAME_DIR names",
       [&] { game_copy(part_list); }, game_files_part_text(game_dir_, true), game_dir_.c_str()},
      {"a copy without its list alone aside, nothing in the game folder",
       [&] {
         CreateDirectoryA(stage.c_str(), nullptr);
         write_text(stage + "\\torvale_install.lock", "l");
         CreateDirectoryA((stage + "\\new").c_str(), nullptr);
         write_file(stage + "\\new\\default.xbe", image);
       },
       game_files_unlisted_aside_text(game_dir_, GameDirFinding::kNoFolder)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    remove_tree(game_dir_);
    remove_tree(stage);
    c.make();
    std::map<std::string, const char*> env;
    if (c.named != nullptr) env["RECOMP_GAME_DIR"] = c.named;
    const ChildRun r = run(env);
    EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
    EXPECT_NE(r.err.find(box_on_stderr(kGameCaption, c.said)), std::string::npos) << r.err;
  }
  remove_tree(game_dir_);
  remove_tree(stage);
}

// The system's DPI for the programs started while it lives: the current user's LogPixels, which
// Wine reads as a program starts, and none again afterwards (the prefix's own default, 96), also
// where a run stopped before its end left one.
class SystemDpi {
 public:
  explicit SystemDpi(DWORD dpi) {
    clear();
    set_ = RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD,
                           &dpi, sizeof dpi) == ERROR_SUCCESS;
  }
  ~SystemDpi() { clear(); }
  SystemDpi(const SystemDpi&) = delete;
  SystemDpi& operator=(const SystemDpi&) = delete;
  bool set() const { return set_; }

 private:
  static void clear() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
  }
  bool set_ = false;
};

// At 144 DPI, and at 192, the box of game files set aside beside a program in a folder of 236
// characters (the longest the game takes) lies on the screen, its first line and its button on it
// (before: the box named the long folder three times; at 144 DPI it was 837 pixels high, and at
// 192 taller than the screen of 1024).
TEST_F(ProgramTest, TheBoxOfGameFilesSetAsideFitsTheScreenAtHighDpi) {
  if (!has_display()) GTEST_SKIP() << "no display: the test program runs on one of its own under CTest";
  // The program in a folder of 236 characters, most of them the widest letter, W, in the
  // temporary folder (the fixture's folder has a name of its own, of narrower letters), removed
  // with what the case made in it (also what a run stopped before its end left).
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string base = temp;
  ASSERT_LT(base.size() + 4, 236u);
  dir_ = base + std::string(236 - base.size(), 'W');
  ASSERT_EQ(dir_.size(), 236u);
  struct FolderRemoval {
    std::string folder;
    ~FolderRemoval() { remove_tree(folder); }
  } folder_removal{dir_};
  remove_tree(dir_);
  ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
  program_ = dir_ + "\\torvale_qev_recomp.exe";
  ASSERT_TRUE(CopyFileA((folder_of_this_program() + "\\..\\torvale_qev_recomp.exe").c_str(),
                        program_.c_str(), FALSE));
  game_dir_ = dir_ + "\\game_files";
  // Its paths pass 260 characters: made and removed by their long forms (the fixture's removal
  // takes the folder of the program afterwards).
  const std::wstring stage = L"\\\\?\\" + host_wide(game_dir_.c_str()) + L".installing";
  struct StageRemoval {
    std::wstring stage;
    ~StageRemoval() {
      DeleteFileW((stage + L"\\old\\default.xbe").c_str());
      RemoveDirectoryW((stage + L"\\old").c_str());
      DeleteFileW((stage + L"\\torvale_install.lock").c_str());
      RemoveDirectoryW(stage.c_str());
    }
  } removal{stage};
  ASSERT_TRUE(CreateDirectoryW(stage.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((stage + L"\\old").c_str(), nullptr));
  const std::vector<uint8_t> image = game_image(1);
  const std::string lock = "l";
  ASSERT_TRUE(host_file_write_whole(host_utf8((stage + L"\\old\\default.xbe").c_str()).c_str(),
                                    image.data(), image.size(), "[TEST]"));
  ASSERT_TRUE(host_file_write_whole(host_utf8((stage + L"\\torvale_install.lock").c_str()).c_str(),
                                    lock.data(), lock.size(), "[TEST]"));

  // Something in their place, which the box asks to move.
  ASSERT_TRUE(CreateDirectoryA(game_dir_.c_str(), nullptr));
  write_text(game_dir_ + "\\readme.txt", "the player's");

  for (const DWORD shown_dpi : {144u, 192u}) {
    SCOPED_TRACE(std::to_string(shown_dpi) + " DPI");
    const SystemDpi dpi(shown_dpi);
    ASSERT_TRUE(dpi.set());
    HANDLE process = start({}, "", true, true);
    ASSERT_NE(process, nullptr);
    const DWORD id = GetProcessId(process);
    HWND box = nullptr;
    EXPECT_TRUE(wait_until([&] {
      for (const ShownWindow& w : shown_windows(id)) {
        if (w.window_class == "#32770") box = w.hwnd;
      }
      return box != nullptr || WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    }));
    ASSERT_NE(box, nullptr) << "no box shown";
    // Laid out once it is shown (the text control widened to all it draws).
    RECT rect{};
    EXPECT_TRUE(wait_until([&] {
      return IsWindowVisible(box) && GetWindowRect(box, &rect) && rect.bottom > rect.top;
    }));
    RECT button{};
    GetWindowRect(GetDlgItem(box, IDOK), &button);
    RECT text{};
    GetWindowRect(GetDlgItem(box, 0xFFFF), &text);
    const int screen_w = GetSystemMetrics(SM_CXSCREEN);
    const int screen_h = GetSystemMetrics(SM_CYSCREEN);
    const ChildRun r = finish(process);
    EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
    EXPECT_NE(r.err.find("The game files lie aside"), std::string::npos) << r.err;
    const std::string where = "the box at " + std::to_string(rect.left) + "," +
                              std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
                              "x" + std::to_string(rect.bottom - rect.top) + " on a screen of " +
                              std::to_string(screen_w) + "x" + std::to_string(screen_h);
    std::printf("%s\n", where.c_str());
    EXPECT_GE(rect.left, 0) << where;
    EXPECT_GE(rect.top, 0) << where;
    EXPECT_LE(rect.right, screen_w) << where;
    EXPECT_LE(rect.bottom, screen_h) << where;
    EXPECT_GE(text.top, 0) << where << ", its text at " << text.top;
    EXPECT_LE(button.bottom, screen_h) << where << ", its button's bottom at " << button.bottom;
    EXPECT_GT(button.bottom, button.top) << where;
  }
}

TEST_P(ProgramFolders, UsImageStartsTheGame) {
  const std::vector<uint8_t> image = game_image(1);
  install(image);
  const ChildRun r = run();
  EXPECT_EQ(r.exit_code, kReturnedBeforeAFrame) << r.out << r.err;
  expect_in_order(r.out, kStartupLines);
  EXPECT_NE(r.out.find("XBE loaded: " + std::to_string(image.size()) + " bytes\n"),
            std::string::npos);
  EXPECT_NE(r.err.find(kEntryLine), std::string::npos) << r.err;
  // The title's main routine ran (this image's initialisers make no application), and with no
  // window on screen its wait ended; the first thread returned through the kernel before the
  // entry point did.
  const size_t idle = r.err.find("[TITLE] the application has run; waiting while a window is open\n");
  const size_t returned = r.err.find("  [KERNEL] PsCreateSystemThreadEx: main thread returned");
  ASSERT_NE(idle, std::string::npos) << r.err;
  ASSERT_NE(returned, std::string::npos) << r.err;
  EXPECT_GT(returned, idle) << r.err;
  // Then the entry point returned, before any frame: the line that says the run failed.
  const size_t early = r.err.find(kTitleReturnedEarlyLine);
  EXPECT_NE(early, std::string::npos) << r.err;
  EXPECT_GT(early, returned) << r.err;
  // The kernel made its save folder in the test's own local application data.
  EXPECT_TRUE(file_exists(dir_ + "\\appdata\\marrowkeep\\Partition0.img")) << r.err;
}

// Without the mouse and keyboard's input window: the case runs off the display too
// (program_win32_test_first_on_desktop), where that window cannot be made and would end the
// program before its start was done.
TEST_F(ProgramTest, EmptyGameDirVariableCountsAsUnset) {
  install(game_image(1));
  const ChildRun r = run({{"RECOMP_GAME_DIR", ""}, {"RECOMP_MKB", "0"}});
  EXPECT_EQ(r.exit_code, kReturnedBeforeAFrame) << r.out << r.err;
  EXPECT_NE(r.out.find("\nStarting game...\n"), std::string::npos) << r.out;
}

TEST_P(ProgramFolders, GameDirVariableNamesTheFolder) {
  const std::string other = dir_ + "\\other";
  CreateDirectoryA(other.c_str(), nullptr);
  write_file(other + "\\default.xbe", game_image(1));
  const ChildRun r = run({{"RECOMP_GAME_DIR", other.c_str()}});
  EXPECT_EQ(r.exit_code, kReturnedBeforeAFrame) << r.out << r.err;
  EXPECT_NE(r.out.find("\nStarting game...\n"), std::string::npos) << r.out;
}

TEST_P(ProgramFolders, EuropeanImageStartsTheEuropeanBuild) {
  install(game_image(2));
  add_eu_stand_in();
  const ChildRun r = run({{"RECOMP_VBLANK", "tick"},
                     {"RECOMP_MKB", "5"},
                     {"RECOMP_POKE", "0x1:0x2"},
                     {"RECOMP_HEAP_RECLAIM", "0"},
                     {"RECOMP_GPU", "0"}},
                    "-window \"two words\"");
  EXPECT_EQ(r.exit_code, 0u) << r.out << r.err;
  EXPECT_EQ(r.out, expected_prefix());  // nothing loaded
  const std::string record = eu_record();
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record.substr(0, record.find('\n')), command_);
  // The environment defaults reach the European build: user values stay where the default is
  // only applied when unset, the fixed ones replace them.
  for (const char* line :
       {"RECOMP_VBLANK=tick\n", "RECOMP_MKB=5\n", "RECOMP_POKE=0xFE85A018:0xCCCCCC\n",
        "RECOMP_HEAP_RECLAIM=1\n", "RECOMP_FB_WINDOW=1\n", "RECOMP_AC97_READY=1\n",
        "RECOMP_PB_EXEC=1\n", "RECOMP_USB=1\n", "RECOMP_VBLANK_WALLCLOCK=1\n",
        "RECOMP_HIDE_FILES=vantor.xmv;KRTAlogo.xmv\n", "RECOMP_VIDEO_FLAGS=1\n"}) {
    EXPECT_NE(record.find(line), std::string::npos) << line << record;
  }
}

TEST_F(ProgramTest, EnvironmentDefaultsFollowTheSettings) {
  install(game_image(2));
  add_eu_stand_in();
  write_text(dir_ + "\\torvale.ini",
             "[Display]\r\nWidescreen = 0\r\n[Controls]\r\nKeyboardMouse = 0\r\n"
             "[Game]\r\nSkipIntros = 0\r\n");
  const ChildRun r = run();
  EXPECT_EQ(r.exit_code, 0u) << r.out << r.err;
  const std::string record = eu_record();
  for (const char* line : {"RECOMP_MKB=0\n", "RECOMP_VIDEO_FLAGS=0\n", "RECOMP_VBLANK=paced\n"}) {
    EXPECT_NE(record.find(line), std::string::npos) << line << record;
  }
  EXPECT_EQ(record.find("RECOMP_HIDE_FILES="), std::string::npos) << record;
  EXPECT_EQ(record.find("RECOMP_FB_WINDOW="), std::string::npos) << record;
}

TEST_F(ProgramTest, EuropeanImageWithoutTheEuropeanBuild) {
  install(game_image(2));
  const ChildRun r = run();
  EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
  EXPECT_EQ(r.out, expected_prefix());
  EXPECT_NE(r.err.find(box_on_stderr(kGameCaption, kBoxEuropeanMissing)), std::string::npos)
      << r.err;
}

TEST_F(ProgramTest, EuropeanBuildRunsEuropeanImageItself) {
  use_eu_build();
  install(game_image(2));
  add_eu_stand_in();  // must not be started
  const ChildRun r = run();
  EXPECT_EQ(r.exit_code, kReturnedBeforeAFrame) << r.out << r.err;
  expect_in_order(r.out, kStartupLines);
  // A stand-in started would have left its record before the run's last process ended.
  EXPECT_TRUE(all_ended());
  EXPECT_FALSE(file_exists(dir_ + "\\eu_run.txt"));
}

TEST_F(ProgramTest, UnreadableDefaultXbe) {
  install({});  // empty: opened, nothing in it, which is a damaged file
  ChildRun r = run();
  EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
  EXPECT_EQ(r.out, expected_prefix());
  EXPECT_EQ(r.err.find("Cannot open XBE"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[BOOT] " + game_dir_ + "\\default.xbe is damaged or incomplete: it ends "
                       "after 0 bytes, inside its 384-byte header\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(box_on_stderr(kGameCaption, kBoxXbeDamaged)), std::string::npos) << r.err;

  // Held open without sharing: cannot even be opened.
  install(game_image(1));
  const std::string path = game_dir_ + "\\default.xbe";
  HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  r = run();
  CloseHandle(lock);
  EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
  EXPECT_EQ(r.out, expected_prefix());
  EXPECT_NE(r.err.find("Cannot open XBE: " + path + "\n"), std::string::npos) << r.err;
}

// An image of 409,600 bytes that starts the game: game_image's sections and a large data section
// that ends the file.
std::vector<uint8_t> large_game_image() {
  constexpr size_t kBytes = 409600;
  TestXbe x;
  x.entry_point = 0x26D329;
  x.kernel_thunk = 0x2F0000;
  std::vector<uint8_t> data(0x100, 0);
  const uint32_t thunks[] = {0x80000031u, 0x800000FFu, 0};
  std::memcpy(data.data(), thunks, sizeof thunks);
  x.sections = {TestXbeSection{".text", kXbeSectionExecutable, 0x26D000, 0x1000,
                               std::vector<uint8_t>(0x1000, 0xCC)},
                TestXbeSection{".rdata", 0, 0x2F0000, 0x1000, data},
                TestXbeSection{".data", 0, 0x300000, 0x70000,
                               std::vector<uint8_t>(kBytes - 0x1000 - 0x1000 - 0x100, 5)}};
  std::vector<uint8_t> image = test_xbe_write(x);
  EXPECT_EQ(image.size(), kBytes);
  return image;
}

// A default.xbe that the memory layout cannot read whole is not started: a box says that it is
// damaged or incomplete and to install the game files again, standard error says what is wrong
// with it, and the program ends with 1 before it builds anything. The image read whole starts.
TEST_F(ProgramTest, ADamagedDefaultXbeIsToldNotRun) {
  struct Case {
    const char* what;
    size_t cut;           // bytes kept (0: all)
    uint32_t at, value;   // a header word changed (at 0: none)
    const char* reason;   // what standard error says is wrong (null: the image starts)
  };
  const Case cases[] = {
      {"whole", 0, 0, 0, nullptr},
      {"another magic", 0, 0, 0x58454258, "it does not begin with \"XBEH\""},
      {"cut at 100 bytes", 100, 0, 0, "it ends after 100 bytes, inside its 384-byte header"},
      {"cut at 512 bytes", 512, 0, 0, "it ends after 512 bytes, inside its 4096-byte header"},
      {"cut at 4,096 bytes", 4096, 0, 0,
       "the data of 3 of its 3 sections runs past its end at 4096 bytes"},
      {"cut at 196,608 bytes", 196608, 0, 0,
       "the data of 1 of its 3 sections runs past its end at 196608 bytes"},
      {"one byte short", 409599, 0, 0,
       "the data of 1 of its 3 sections runs past its end at 409599 bytes"},
      {"65,535 sections", 0, kXbeOffSectionCount, 65535,
       "its 65535 section headers at offset 0x300 run past its end at 409600 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image = large_game_image();
    if (c.cut != 0) image.resize(c.cut);
    if (c.value != 0) std::memcpy(image.data() + c.at, &c.value, 4);
    install(image);
    const ChildRun r = run();
    if (c.reason == nullptr) {
      EXPECT_EQ(r.exit_code, kReturnedBeforeAFrame) << r.out << r.err;
      expect_in_order(r.out, kStartupLines);
      EXPECT_EQ(r.err.find("damaged"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
    EXPECT_EQ(r.out, expected_prefix());  // nothing built, no memory layout
    EXPECT_NE(r.err.find("[BOOT] " + game_dir_ + "\\default.xbe is damaged or incomplete: " +
                         c.reason),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(box_on_stderr(kGameCaption, kBoxXbeDamaged)), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("xbox_MemoryLayoutInit"), std::string::npos) << r.err;
  }
}

// Every copy that the launcher refuses (the same judgement) is refused here too, by both builds:
// its line on standard error says what it is and why, a box tells the player, and the program
// ends with 1 before it builds anything. The European release goes to the European build.
TEST_F(ProgramTest, ACopyThatIsNotTheGameIsToldNotRun) {
  for (bool european_build : {false, true}) {
    if (european_build) use_eu_build();
    for (const TestXbeCopy& c : test_xbe_copies_not_the_game(large_game_image())) {
      // The European build: a few, each verdict once.
      if (european_build && std::strcmp(c.what, "image size 0") != 0 &&
          c.verdict != XbeVerdict::kAnotherGame && c.verdict != XbeVerdict::kAnotherVersion) {
        continue;
      }
      SCOPED_TRACE(std::string(c.what) + (european_build ? ", the European build" : ""));
      install(c.bytes);
      if (c.verdict == XbeVerdict::kEuropean) add_eu_stand_in();
      const ChildRun r = run();
      EXPECT_EQ(r.out, expected_prefix());  // nothing built, no memory layout
      if (c.verdict == XbeVerdict::kEuropean) {
        EXPECT_EQ(r.exit_code, 0u) << r.out << r.err;
        EXPECT_FALSE(eu_record().empty());
        continue;
      }
      const XbeJudgement j = xbe_judge_image(c.bytes.data(), c.bytes.size());
      EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
      EXPECT_NE(r.err.find(xbe_refusal_line((game_dir_ + "\\default.xbe").c_str(), j)),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find(box_on_stderr(kGameCaption, xbe_refusal_box(j))), std::string::npos)
          << r.err;
      EXPECT_EQ(r.err.find("xbox_MemoryLayoutInit"), std::string::npos) << r.err;
    }
  }
}

// A default.xbe that the judgement finds whole, but whose title the start-up leaves unable to run:
// its kernel thunk table imports nothing from the kernel (all zeros, or imports by name, which
// the console's kernel has none of). The step that finds it tells it, as a damaged default.xbe:
// its line, the box, exit code 1, and the title's entry point is never called.
TEST_F(ProgramTest, ATitleThatCannotRunAsLaidOutIsAToldFailure) {
  const std::vector<uint32_t> tables[] = {{0, 0, 0}, {0x00001234u, 0x00005678u, 0}};
  for (const std::vector<uint32_t>& table : tables) {
    SCOPED_TRACE(table[0]);
    const std::vector<uint8_t> image = game_image(1, table);
    ASSERT_TRUE(xbe_judge_image(image.data(), image.size()).the_game());
    install(image);
    const ChildRun r = run();
    EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
    EXPECT_NE(r.err.find(boot_cannot_run_line(
                  (game_dir_ + "\\default.xbe").c_str(),
                  "its kernel thunk table at 0x002F0000 imports nothing from the kernel")),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(box_on_stderr(kGameCaption, kBoxXbeDamaged)), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("Initializing kernel bridge...\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Starting game"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("PsCreateSystemThreadEx"), std::string::npos) << r.err;
  }
}

// A window the program cannot do without and cannot make is told, and the program ends with 1:
// on a display that works, where Wine made the desktop window itself because its desktop process
// had not made it (it never starts there), so that no window of the programs can be made on it
// (runtime/core/desktop.h). Run only so, by program_win32_test_bare_desktop. Each of the
// game's windows (the mouse and keyboard's input window first, with the default settings), then
// the launcher's settings dialog. Before: the software renderer's game ran on without a window
// (its input window's failure was a line, its framebuffer window's nothing), the Direct3D 11
// game's failure was a line with no box, and the launcher said that there was no display.
TEST_F(ProgramTest, DISABLED_OnABareDesktopAWindowThatCannotBeMadeIsToldAndEndsTheProgram) {
  install(title_image_of_the_run().xbe);
  ASSERT_TRUE(title_files_write_start_up(game_dir_));
  const std::string why =
      "): the desktop of the display was not ready as the program started (its desktop process "
      "had not yet made it), and no window of the program can be made on the desktop made "
      "without it. Start the program again.\n";
  struct Row {
    const char* name;
    std::map<std::string, const char*> env;
    const char* line;  // the window's own line
    const char* what;
  };
  const Row rows[] = {
      {"the input window", {{"RECOMP_GPU", "0"}}, "  [MKB] window creation failed (",
       "The window that takes the mouse and keyboard"},
      {"the framebuffer window", {{"RECOMP_GPU", "0"}, {"RECOMP_MKB", "0"}},
       "  [FBWIN] window creation failed (", "The game window"},
      {"the Direct3D 11 game window", {{"RECOMP_MKB", "0"}},
       "[gpu] CreateWindowExA(0, \"TorvaleQevGpu\", ...) failed: 0x", "The game window"},
  };
  const auto told = [&](const std::string& err, const char* what) {
    const std::string box = std::string(kGameCaption) + ": " + what + " could not be made (error ";
    const size_t at = err.find(box);
    return at != std::string::npos && err.find(why, at) != std::string::npos;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ChildRun r = finish(start(row.env, "", true, true));
    EXPECT_EQ(r.exit_code, 1u) << r.err;
    EXPECT_NE(r.err.find(row.line), std::string::npos) << r.err;
    EXPECT_TRUE(told(r.err, row.what)) << r.err;
  }
  SCOPED_TRACE("the launcher's settings dialog");
  program_ = dir_ + "\\torvale_launcher.exe";
  ASSERT_TRUE(CopyFileA((folder_of_this_program() + "\\..\\torvale_launcher.exe").c_str(),
                        program_.c_str(), FALSE));
  const ChildRun r = finish(start({}, "", true, true));
  EXPECT_EQ(r.exit_code, 1u) << r.err;
  EXPECT_NE(r.err.find("torvale_launcher: the settings window could not be opened (error "),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(told(r.err, "The settings window")) << r.err;
  EXPECT_EQ(r.err.find("without a display"), std::string::npos) << r.err;
}

// On a display the box waits until the player answers it; then the program ends with 1.
TEST_F(ProgramTest, TheBoxOfADamagedDefaultXbeWaitsForItsAnswer) {
  if (!has_display()) GTEST_SKIP() << "no display: the test program runs on one of its own under CTest";
  std::vector<uint8_t> image = large_game_image();
  image.resize(196608);
  install(image);
  const ChildRun r = finish(start({}, "", true, true));
  EXPECT_EQ(r.exit_code, 1u) << r.out << r.err;
  EXPECT_EQ(r.boxes.find("\"Torvale: The Ember Road\": default.xbe is damaged or incomplete"), 0u)
      << r.boxes;
}

// The title's stop on a start-up index of another version than 7, as the program ends it: the
// title's line names the routine and the file, a box (here off a display: it returns at once and
// its text is on standard error) says what is wrong and with which file in the game folder, the
// kernel shuts down (its log's last line) and the program ends with 3.
TEST_P(ProgramFolders, ATitleStopIsToldAndEndsTheProgramInOrder) {
  ASSERT_TRUE(install_title_image_with_index_of_version(6));
  ASSERT_TRUE(title_files_write(game_dir_, TitleFiles::kStartUpDataFile,
                                title_files_start_up_data()));
  // The software renderer: off a display the Direct3D 11 back end has no window to make.
  const ChildRun r = run({{"RECOMP_GPU", "0"}});
  EXPECT_EQ(r.exit_code, 3u) << r.err;
  expect_in_order(r.out, std::vector<std::string>(kStartupLines.begin(), kStartupLines.end() - 1));
  EXPECT_EQ(r.out.find("Game returned"), std::string::npos) << r.out;
  std::smatch line;
  ASSERT_TRUE(std::regex_search(
      r.err, line,
      std::regex(R"(\[title\] PackageDirectory_ctor: the package index is not of version 7 )"
                 R"(\(guest 0x([0-9A-F]{8}), file d:\\STARTUP\.IDX\): precondition violated, )"
                 R"(stopping\n)")))
      << r.err;
  const std::string box =
      box_on_stderr(kGameCaption, title_stop_box_text("d:\\STARTUP.IDX", game_dir_.c_str()));
  const size_t told = r.err.find(box);
  EXPECT_NE(told, std::string::npos) << r.err;
  EXPECT_GT(told, static_cast<size_t>(line.position(0))) << r.err;
  EXPECT_NE(box.find(game_dir_ + "\\STARTUP.IDX"), std::string::npos) << box;
  // The box is the player's: the routine and its address are on standard error and in the log.
  const size_t shown = r.err.find(std::string(kGameCaption) + ": The game had to stop");
  ASSERT_NE(shown, std::string::npos) << r.err;
  const std::string box_text = r.err.substr(shown, r.err.find("Install the game", shown) - shown);
  EXPECT_EQ(box_text.find("PackageDirectory_ctor"), std::string::npos) << box_text;
  EXPECT_EQ(box_text.find("guest 0x"), std::string::npos) << box_text;
  const std::string kernel_log = read_file(dir_ + "\\xbox_kernel.log");
  EXPECT_NE(kernel_log.find("the title stopped: PackageDirectory_ctor: the package index is not of "
                            "version 7 (guest 0x" +
                            line[1].str() + ", file d:\\STARTUP.IDX)\n"),
            std::string::npos)
      << kernel_log.substr(kernel_log.size() > 2000 ? kernel_log.size() - 2000 : 0);
  EXPECT_NE(kernel_log.find("=== Xbox Kernel Replacement Layer shutting down ===\n"),
            std::string::npos)
      << kernel_log.substr(kernel_log.size() > 2000 ? kernel_log.size() - 2000 : 0);
}

// On a display the game window shows and the box waits until the player answers it; the program
// then ends with 3, as off one.
TEST_F(ProgramTest, TheBoxOfATitleStopWaitsForItsAnswer) {
  if (!has_display()) GTEST_SKIP() << "no display: the test program runs on one of its own under CTest";
  ASSERT_TRUE(install_title_image_with_index_of_version(8));
  const ChildRun r = finish(start({}, "", true, true));
  EXPECT_EQ(r.exit_code, 3u) << r.err;
  EXPECT_EQ(r.boxes.find("\"Torvale: The Ember Road\": The game had to stop: one of its files is "
                         "damaged or belongs to another version of the game."),
            0u)
      << r.boxes;
  EXPECT_NE(r.boxes.find(game_dir_ + "\\STARTUP.IDX"), std::string::npos) << r.boxes;
}

// While the box of a stop waits, the player closes the game window instead (the software
// renderer's framebuffer window, or the Direct3D 11 back end's): the program ends with the stop's
// code 3, not with the 0 of a close, although the box was never answered.
TEST_F(ProgramTest, ClosingTheGameWindowWhileAStopsBoxWaitsEndsWithTheStopsCode) {
  if (!has_display()) GTEST_SKIP() << "no display: the test program runs on one of its own under CTest";
  ASSERT_TRUE(install_title_image_with_index_of_version(8));
  struct Case {
    const char* gpu;  // RECOMP_GPU
    const char* window_class;
  } cases[] = {{nullptr, "TorvaleQevGpu"}, {"0", "MarrowkeepFramebuffer"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.window_class);
    HANDLE process = start({{"RECOMP_GPU", k.gpu}}, "", true, true);
    ASSERT_NE(process, nullptr);
    const DWORD id = GetProcessId(process);
    HWND game = nullptr;
    bool box = false;
    EXPECT_TRUE(wait_until(
        [&](std::string& seen) {
          seen = "shown:";
          for (const ShownWindow& w : shown_windows(id)) {
            seen += " " + w.window_class + " \"" + w.title + "\"";
            if (w.window_class == k.window_class) game = w.hwnd;
            if (w.window_class == "#32770") box = true;
          }
          return WaitForSingleObject(process, 0) == WAIT_OBJECT_0 || (game != nullptr && box);
        },
        std::chrono::milliseconds(kTimeoutMs)));
    ASSERT_TRUE(game != nullptr && box) << read_file(err_path_);
    EXPECT_TRUE(PostMessageA(game, WM_CLOSE, 0, 0)) << GetLastError();
    // The box stays unanswered: the close alone ends the program.
    const bool ended = WaitForSingleObject(process, kTimeoutMs) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process, 99);
    DWORD code = 99;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    EXPECT_TRUE(ended) << "the close did not end the program";
    EXPECT_EQ(code, 3u) << read_file(err_path_);
    EXPECT_TRUE(all_ended());
  }
}

// One save folder has one writer. While a game program runs, a second one on its save folder
// (also named in other letter case, as Windows compares names), with its save folder as the
// user-data folder (RECOMP_SAVE_DIR), or on its user-data folder is refused with a box before the
// title starts, and ends with 1; one on another save folder runs beside it, and once the first has
// ended its folder is free again. The first one's user-data folder is one that its title lists
// (the save folder's UserData, the title's drive U:), where a save of the title's own is named as
// the lock: the claim puts no lock file there, and the title's file is neither held nor deleted.
TEST_F(ProgramTest, ASecondProgramOnTheSameSaveFolderIsRefused) {
  if (!has_display()) GTEST_SKIP() << "no display: the test program runs on one of its own under CTest";
  install(title_image_of_the_run().xbe);
  ASSERT_TRUE(title_files_write_start_up(game_dir_));
  const std::string save = dir_ + "\\appdata\\marrowkeep";
  const std::string user = save + "\\UserData";
  const std::string titles_file = user + "\\torvale.lock";
  CreateDirectoryA((dir_ + "\\appdata").c_str(), nullptr);
  CreateDirectoryA(save.c_str(), nullptr);
  CreateDirectoryA(user.c_str(), nullptr);
  write_text(titles_file, "the title's");
  HANDLE first = start({{"RECOMP_SAVE_DIR", user.c_str()}}, "", true, true);
  ASSERT_NE(first, nullptr);
  HANDLE first_job = job_;
  job_ = nullptr;
  std::string boxes;
  HWND game = game_window(first, boxes);  // the first one's title runs
  const std::string first_err = err_path_;
  if (game == nullptr) TerminateProcess(first, 99);
  ASSERT_NE(game, nullptr) << read_file(first_err);

  // The others start a game image of their own, which ends at once when it runs.
  const std::string other = dir_ + "\\other";
  CreateDirectoryA(other.c_str(), nullptr);
  write_file(other + "\\default.xbe", game_image(1));
  // The title's file is there as it was, not held.
  EXPECT_EQ(read_file(titles_file), "the title's");
  std::string upper = dir_;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::string upper_app_data = upper + "\\APPDATA";
  const std::string upper_save = upper_app_data + "\\marrowkeep";
  const std::string other_app_data = dir_ + "\\appdata2";
  struct Case {
    const char* what;
    std::map<std::string, const char*> env;
    const char* refused_folder;  // null: it runs
  } cases[] = {
      {"the same save folder", {}, save.c_str()},
      {"the same save folder in capitals", {{"LOCALAPPDATA", upper_app_data.c_str()}},
       upper_save.c_str()},
      {"its save folder as the user-data folder",
       {{"LOCALAPPDATA", other_app_data.c_str()}, {"RECOMP_SAVE_DIR", save.c_str()}},
       save.c_str()},
      {"its user-data folder",
       {{"LOCALAPPDATA", other_app_data.c_str()}, {"RECOMP_SAVE_DIR", user.c_str()}},
       user.c_str()},
      {"another save folder", {{"LOCALAPPDATA", other_app_data.c_str()}}, nullptr},
  };
  for (Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.env.emplace("RECOMP_GAME_DIR", other.c_str());
    const ChildRun r = run(k.env);
    if (k.refused_folder == nullptr) {
      EXPECT_EQ(r.exit_code, kReturnedBeforeAFrame) << r.err;
      EXPECT_NE(r.out.find("Starting game"), std::string::npos) << r.out;
      continue;
    }
    EXPECT_EQ(r.exit_code, 1u) << r.err;
    EXPECT_NE(r.err.find(box_on_stderr(kGameCaption, save_folder_held_text(k.refused_folder))),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Starting game"), std::string::npos) << r.out;
  }
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT) << "the first program ended";

  EXPECT_TRUE(PostMessageA(game, WM_CLOSE, 0, 0)) << GetLastError();
  const ChildRun closed = finish(first);
  EXPECT_EQ(closed.exit_code, 0u) << read_file(first_err);
  EXPECT_EQ(boxes + closed.boxes, "");
  EXPECT_EQ(read_file(titles_file), "the title's");
  EXPECT_FALSE(file_exists(save + "\\torvale.lock"));
  // The folder is free once its program has ended.
  const ChildRun after = run({{"RECOMP_GAME_DIR", other.c_str()}});
  EXPECT_EQ(after.exit_code, kReturnedBeforeAFrame) << after.err;
  EXPECT_NE(after.out.find("Starting game"), std::string::npos) << after.out;
  CloseHandle(job_);
  job_ = first_job;
}

// A claim of the save folder that cannot be made in full is told, and the game goes on (its
// writes there fail as the title hears them): on a read-only volume no lock file can be made, and
// the line says that saves cannot be written there, of the save folder as of a RECOMP_SAVE_DIR
// there (before: only that the folder was claimed in part only); on a full one the partition
// images cannot take their sizes (the lock file, which takes no room, is made and goes with the
// program).
TEST_F(ProgramTest, ASaveFolderClaimThatCannotBeMadeIsTold) {
  install(game_image(1));
  const std::string app_data = dir_ + "\\volume\\appdata";
  const std::string save = app_data + "\\marrowkeep";
  const std::string told = "  [SAVE] The save folder " + save;
  const std::string saves_here = dir_ + "\\volume\\saves";  // RECOMP_SAVE_DIR's
  const std::string other_app_data = dir_ + "\\appdata";
  struct Case {
    const char* what;
    bool read_only;
    bool save_dir;  // the folder on the volume is RECOMP_SAVE_DIR's, the save folder elsewhere
    std::vector<std::string> lines;  // told on standard error
  } cases[] = {
      {"a read-only volume",
       true,
       false,
       {told + " is claimed in part only, and saves cannot be written there: " + save +
            "\\torvale.lock could not be made: ",
        told +
            " could not hold its partition images: Partition0.img (missing, 0 of 2560 bytes), "}},
      {"RECOMP_SAVE_DIR on a read-only volume",
       true,
       true,
       {"  [SAVE] The save folder " + saves_here +
        " is claimed in part only, and saves cannot be written there: " + saves_here +
        "\\torvale.lock could not be made: "}},
      {"a full volume",
       false,
       false,
       {told + " could not hold its partition images: ", "Partition1.img (0 of 2359820288 bytes)",
        "; its volume is full. The game's writes to them will fail\n"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SmallVolume volume(std::filesystem::u8path(dir_ + "\\volume"), 256);
    ASSERT_TRUE(volume.made()) << "the host cannot mount a volume here";
    if (k.save_dir) {
      ASSERT_TRUE(CreateDirectoryA(saves_here.c_str(), nullptr));
    } else {
      ASSERT_TRUE(CreateDirectoryA(app_data.c_str(), nullptr));
      ASSERT_TRUE(CreateDirectoryA(save.c_str(), nullptr));
    }
    if (k.read_only) {
      ASSERT_TRUE(volume.read_only());
    } else {
      // Filled to the last byte.
      std::ofstream fill(dir_ + "\\volume\\fill", std::ios::binary);
      const std::string block(4096, 'f');
      while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {}
    }
    const ChildRun r =
        k.save_dir
            ? run({{"LOCALAPPDATA", other_app_data.c_str()}, {"RECOMP_SAVE_DIR", saves_here.c_str()}})
            : run({{"LOCALAPPDATA", app_data.c_str()}});
    EXPECT_EQ(r.exit_code, kReturnedBeforeAFrame) << r.err;
    EXPECT_NE(r.out.find("\nStarting game...\n"), std::string::npos) << r.out;
    for (const std::string& line : k.lines) EXPECT_NE(r.err.find(line), std::string::npos) << line;
    if (k.save_dir) {
      // The read-only folder is taken (the saves there can be read), and the save folder claimed.
      EXPECT_EQ(r.err.find("RECOMP_SAVE_DIR"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("cannot be written there: " + other_app_data), std::string::npos)
          << r.err;
    }
    if (!k.read_only) {
      EXPECT_EQ(r.err.find("claimed in part only"), std::string::npos) << r.err;
      EXPECT_FALSE(file_exists(save + "\\torvale.lock"));
    }
  }
}

// A lock whose name is taken by a folder or a link cannot be made: the game is refused as on a
// held folder (a box, and 1 before the title starts), and the folder or link is left as it is, a
// file the link leads to untouched.
TEST_F(ProgramTest, ALockNameTakenByAFolderOrALinkRefusesTheGame) {
  install(game_image(1));
  const std::string save = dir_ + "\\appdata\\marrowkeep";
  const std::string lock = save + "\\torvale.lock";
  const std::string outside = dir_ + "\\outside.txt";
  write_text(outside, "outside");
  struct Case {
    const char* what;  // as the box names it
    bool link;
  } cases[] = {{"a folder", false}, {"a link", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CreateDirectoryA((dir_ + "\\appdata").c_str(), nullptr);
    CreateDirectoryA(save.c_str(), nullptr);
    if (k.link) {
      ASSERT_TRUE(test_under_wine()) << "no host link can be made here";
      ASSERT_TRUE(::run_unix(L"Z:\\bin\\ln",
                             L"ln -s \"" + ::unix_path(std::filesystem::u8path(outside)) +
                                 L"\" \"" + ::unix_path(std::filesystem::u8path(lock)) + L"\""));
      ASSERT_TRUE(wait_until([&] { return file_exists(lock); }));
    } else {
      ASSERT_TRUE(CreateDirectoryA(lock.c_str(), nullptr));
    }
    const ChildRun r = run();
    EXPECT_EQ(r.exit_code, 1u) << r.err;
    EXPECT_NE(r.err.find(box_on_stderr(kGameCaption, save_folder_name_taken_text(save, k.what))),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("  [SAVE] The save folder " + save + " cannot be claimed: its "
                         "torvale.lock is " + k.what + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Starting game"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(outside), "outside");
    if (k.link) {
      // The link itself goes (Wine's deletion would remove the file it leads to).
      EXPECT_TRUE(::run_unix(L"Z:\\bin\\rm",
                             L"rm \"" + ::unix_path(std::filesystem::u8path(lock)) + L"\""));
      EXPECT_TRUE(wait_until([&] { return !file_exists(lock); }));
    } else {
      EXPECT_TRUE(RemoveDirectoryA(lock.c_str())) << GetLastError();
    }
  }
}

// The lock file in the save folder: one that another game holds (a game of another session, which
// the test plays) refuses the game; a file of that name left there (by a game that could not delete
// its own) is held and left as it was; the lock the game made itself goes with it.
TEST_F(ProgramTest, TheLockFileOfTheSaveFolderIsHeldAndLeftAsFound) {
  install(game_image(1));
  const std::string save = dir_ + "\\appdata\\marrowkeep";
  const std::string lock = save + "\\torvale.lock";
  CreateDirectoryA((dir_ + "\\appdata").c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryA(save.c_str(), nullptr));
  enum class There { kNothing, kHeld, kLeft };
  struct Case {
    const char* what;
    There there;
  } cases[] = {{"held by another game", There::kHeld},
               {"left there", There::kLeft},
               {"nothing", There::kNothing}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (k.there == There::kHeld) {
      held = CreateFileA(lock.c_str(), GENERIC_READ | DELETE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
    } else if (k.there == There::kLeft) {
      write_text(lock, "left");
    }
    const ChildRun r = run();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (k.there == There::kHeld) {
      EXPECT_EQ(r.exit_code, 1u) << r.err;
      EXPECT_NE(r.err.find(box_on_stderr(kGameCaption, save_folder_held_text(save))),
                std::string::npos)
          << r.err;
      EXPECT_EQ(r.out.find("Starting game"), std::string::npos) << r.out;
      continue;
    }
    EXPECT_EQ(r.exit_code, kReturnedBeforeAFrame) << r.err;
    EXPECT_NE(r.out.find("Starting game"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("[SAVE]"), std::string::npos) << r.err;
    if (k.there == There::kLeft) {
      EXPECT_EQ(read_file(lock), "left");
      EXPECT_TRUE(DeleteFileA(lock.c_str())) << GetLastError();
    } else {
      EXPECT_FALSE(file_exists(lock));
    }
  }
}

// While a game program runs, it holds its game folder: the launcher's installer finds it held by
// the game program (not by another program), and the folder can be neither renamed nor removed, so
// no install replaces the files under the running game; once the program has ended the folder is
// free again.
TEST_F(ProgramTest, WhileTheGameRunsItsGameFolderIsHeld) {
  if (!has_display()) GTEST_SKIP() << "no display: the test program runs on one of its own under CTest";
  install(title_image_of_the_run().xbe);
  ASSERT_TRUE(title_files_write_start_up(game_dir_));
  const std::string moved = game_dir_ + ".moved";
  std::wstring folder(game_dir_.size() + 1, L'\0');
  folder.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, game_dir_.c_str(), -1,
                                                        folder.data(),
                                                        static_cast<int>(folder.size())) - 1));
  EXPECT_EQ(game_folder_held(folder.c_str()), GameFolderHold::kFree);
  HANDLE game_process = start({}, "", true, true);
  ASSERT_NE(game_process, nullptr);
  std::string boxes;
  HWND game = game_window(game_process, boxes);  // its title runs
  if (game == nullptr) TerminateProcess(game_process, 99);
  ASSERT_NE(game, nullptr) << read_file(err_path_);
  EXPECT_EQ(game_folder_held(folder.c_str()), GameFolderHold::kGame);
  EXPECT_FALSE(MoveFileExA(game_dir_.c_str(), moved.c_str(), 0));
  EXPECT_FALSE(RemoveDirectoryA(game_dir_.c_str()));
  EXPECT_TRUE(PostMessageA(game, WM_CLOSE, 0, 0)) << GetLastError();
  const ChildRun closed = finish(game_process);
  EXPECT_EQ(closed.exit_code, 0u) << read_file(err_path_);
  EXPECT_EQ(boxes + closed.boxes, "");
  EXPECT_EQ(game_folder_held(folder.c_str()), GameFolderHold::kFree);
  EXPECT_TRUE(MoveFileExA(game_dir_.c_str(), moved.c_str(), 0)) << GetLastError();
  EXPECT_TRUE(MoveFileExA(moved.c_str(), game_dir_.c_str(), 0)) << GetLastError();
}

TEST_F(ProgramTest, WineDetection) {
  if (!test_under_wine()) GTEST_SKIP() << "not under Wine";
  ChildRun r = run();
  EXPECT_NE(r.out.find(kWineLine), std::string::npos) << r.out;
  r = run({{"RECOMP_WIN_PLACEHOLDER", "1"}});
  EXPECT_EQ(r.out.find("Wine detected"), std::string::npos) << r.out;
}

// Without a usable standard error and with Log on, both streams go to torvale.log beside the
// program, neither overwriting the other's lines, and the kernel log to xbox_kernel.log.
TEST_P(ProgramFolders, LogRedirectionWithoutStandardError) {
  install(game_image(1));
  write_text(dir_ + "\\torvale.log", std::string(2000, 'x'));  // an old log is replaced
  write_text(dir_ + "\\torvale.ini", "[Debug]\r\nLog = 1\r\n");
  const ChildRun r = run({}, "", false);
  EXPECT_EQ(r.exit_code, kReturnedBeforeAFrame);
  const std::string log = read_file(dir_ + "\\torvale.log");
  // Standard output's lines after the redirection, in order.
  std::vector<std::string> out_lines(kStartupLines.begin() + 1, kStartupLines.end());
  expect_in_order(log, out_lines);
  EXPECT_NE(log.find(kEntryLine), std::string::npos) << log;
  EXPECT_NE(log.find("  Kernel thunk bridge: resolving 2 entries at 0x002F0000\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(kTitleReturnedEarlyLine), std::string::npos) << log;
  EXPECT_NE(log.find("xbox_MemoryLayoutShutdown: released"), std::string::npos) << log;
  EXPECT_EQ(log.find("xxxx"), std::string::npos);
  EXPECT_TRUE(file_exists(dir_ + "\\xbox_kernel.log"));
  EXPECT_EQ(r.out, kBanner);  // before the redirection
}

// A RECOMP_SAVE_DIR where no folder can be made (here a file has its name) is refused, and the
// player is told where the program's other start-up warnings go: on standard error, and without
// a console in torvale.log (before: only the kernel log's INFO line named the folder, and the
// saves failed). The file is left as it was.
TEST_F(ProgramTest, ASaveDirWhereNoFolderCanBeMadeIsToldOnStandardErrorAndInTheLog) {
  install(game_image(1));
  const std::string value = dir_ + "\\saves_here";
  write_text(value, "mine");
  const std::string told = "  [PATH] RECOMP_SAVE_DIR " + value + ": " + kSaveDirFileThere +
                           "; using the default save dir\n";
  const ChildRun console = run({{"RECOMP_SAVE_DIR", value.c_str()}});
  EXPECT_EQ(console.exit_code, kReturnedBeforeAFrame) << console.err;
  EXPECT_NE(console.err.find(told), std::string::npos) << console.err;
  write_text(dir_ + "\\torvale.ini", "[Debug]\r\nLog = 1\r\n");
  const ChildRun logged = run({{"RECOMP_SAVE_DIR", value.c_str()}}, "", false);
  EXPECT_EQ(logged.exit_code, kReturnedBeforeAFrame);
  const std::string log = read_file(dir_ + "\\torvale.log");
  EXPECT_NE(log.find(told), std::string::npos) << log;
  EXPECT_EQ(read_file(value), "mine");
}

TEST_F(ProgramTest, LogOffSendsBothStreamsNowhere) {
  install(game_image(1));
  const ChildRun r = run({}, "", false);
  EXPECT_EQ(r.exit_code, kReturnedBeforeAFrame);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_FALSE(file_exists(dir_ + "\\torvale.log"));
  EXPECT_FALSE(file_exists(dir_ + "\\xbox_kernel.log"));
}

TEST_F(ProgramTest, UsableStandardErrorIsKept) {
  install(game_image(1));
  write_text(dir_ + "\\torvale.ini", "[Debug]\r\nLog = 1\r\n");
  const ChildRun r = run();
  EXPECT_EQ(r.exit_code, kReturnedBeforeAFrame);
  EXPECT_FALSE(file_exists(dir_ + "\\torvale.log"));
  EXPECT_NE(r.err.find(kEntryLine), std::string::npos) << r.err;
}

// The program in a folder whose path is 284 characters, as an installed folder may be, its game
// folder named by RECOMP_GAME_DIR (started by Wine's loader, as a shell starts it: Wine's
// CreateProcess takes no program path that long): it makes torvale.ini and mkb.ini beside itself
// with their default texts, and leaves nothing else there (no copy of either half made).
// A folder of `chars` characters below `top` (made, with every folder on its way), holding a copy
// of the game program; the folder's path.
std::string folder_with_program(const std::string& top, size_t chars, const std::string& program) {
  std::vector<std::string> levels = {top};
  while (levels.back().size() < chars) {
    // Folders of at most 100 characters, the last one of at least one.
    const size_t room = chars - levels.back().size() - 1;
    const size_t n = room > 100 && room - 100 == 1 ? 99 : std::min<size_t>(100, room);
    levels.push_back(levels.back() + "\\" + std::string(n, 'L'));
  }
  for (const std::string& level : levels) {
    EXPECT_TRUE(CreateDirectoryW(host_long_path(level.c_str()).c_str(), nullptr)) << level;
  }
  EXPECT_TRUE(CopyFileW(
      host_long_path(program.c_str()).c_str(),
      host_long_path((levels.back() + "\\torvale_qev_recomp.exe").c_str()).c_str(), FALSE));
  return levels.back();
}

TEST_F(ProgramTest, TheSettingsFilesAreMadeBesideAProgramInAFolderOf284Characters) {
  if (!test_under_wine()) GTEST_SKIP() << "the program is started through Wine's loader";
  install(game_image(1));
  const std::string top = top_ + "\\installed";
  const TestUnixTreeRemoval removal(top, dir_);
  const std::string folder = folder_with_program(top, 284, program_);
  ASSERT_EQ(folder.size(), 284u);
  const std::string program = folder + "\\torvale_qev_recomp.exe";
  // Its save folder is Wine's local application data (the loader gives the prefix's own): what
  // the run makes there goes again.
  char local[MAX_PATH] = {};
  GetEnvironmentVariableA("LOCALAPPDATA", local, MAX_PATH);
  const std::string saves = std::string(local) + "\\marrowkeep";
  const bool saves_were_there = GetFileAttributesA(saves.c_str()) != INVALID_FILE_ATTRIBUTES;

  // Off the display, without the mouse and keyboard's input window, which cannot be made there
  // and would end the program before its start was done.
  const TestWineRun r = test_run_through_wine(
      program, "", "RECOMP_GAME_DIR='" + game_dir_ + "' RECOMP_MKB=0", dir_);
  EXPECT_TRUE(r.ran);
  // The small image's title returns before a frame: the run ends there with 1, its start done.
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("XBE loaded: "), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("Starting game..."), std::string::npos) << r.out << r.err;
  std::string ini, mkb;
  EXPECT_EQ(host_file_read((folder + "\\torvale.ini").c_str(), &ini), HostFileRead::kRead);
  EXPECT_EQ(ini, kSettingsDefaultText);
  EXPECT_EQ(host_file_read((folder + "\\mkb.ini").c_str(), &mkb), HostFileRead::kRead);
  EXPECT_EQ(mkb, kMkbDefaultText);
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW((host_long_path(folder.c_str()) + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (found.cFileName[0] != L'.') names.push_back(host_utf8(found.cFileName));
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"mkb.ini", "torvale.ini", "torvale_qev_recomp.exe"}));

  if (!saves_were_there) {
    EXPECT_TRUE(test_run_unix("rm -rf '" + test_unix_path(saves) + "'", dir_));
  }
}

// What a program started by Wine's loader wrote into a file, its line ends as the program wrote
// them (the C runtime writes a text stream's line end as CR LF).
std::string lines_of(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// The program in a folder whose path is too long for the game (284 characters, started by Wine's
// loader), with the game files installed beside it: the box says that the game folder's path is
// too long and what to do, and the program ends with 1 (before, the box said to run Setup again or
// to put the files in game_files, where they were already). European game files named by
// RECOMP_GAME_DIR: the European build beside it cannot be started by a path that long, which the
// box says (before: that the European build was missing). (Wine starts no program by the short
// form of such a path either, host_program_start_path.)
TEST_F(ProgramTest, InAFolderTooLongForTheGameTheProgramSaysSoAndWhatToDo) {
  if (!test_under_wine()) GTEST_SKIP() << "the program is started through Wine's loader";
  const std::string top = top_ + "\\installed";
  const TestUnixTreeRemoval removal(top, dir_);
  const std::string folder = folder_with_program(top, 284, program_);
  const std::string program = folder + "\\torvale_qev_recomp.exe";
  const std::string games = folder + "\\game_files";
  ASSERT_TRUE(CreateDirectoryW(host_long_path(games.c_str()).c_str(), nullptr));
  const std::vector<uint8_t> image = game_image(1);
  ASSERT_TRUE(host_file_write_whole((games + "\\default.xbe").c_str(), image.data(), image.size(),
                                    "[TEST]"));
  TestWineRun r = test_run_through_wine(program, "", "", dir_);
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(lines_of(r.err).find(box_on_stderr(
                kGameCaption, game_files_missing_text(games, false, GameDirFinding::kTooLong))),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("XBE loaded"), std::string::npos) << r.out;

  install(game_image(2));
  ASSERT_TRUE(CopyFileW(
      host_long_path((folder_of_this_program() + "\\program_eu_stand_in.exe").c_str()).c_str(),
      host_long_path((folder + "\\torvale_qev_recomp_eu.exe").c_str()).c_str(), FALSE));
  r = test_run_through_wine(program, "", "RECOMP_GAME_DIR='" + game_dir_ + "'", dir_);
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(lines_of(r.err).find(box_on_stderr(kGameCaption, kBoxEuropeanTooLong)),
            std::string::npos)
      << r.err;
}

// The game program over the title image of the title's run, on the test's virtual display, its
// game folder holding the start-up package: the title starts, reads the package's index through
// the kernel's file calls (the open of the index, one read of its sector from offset 0), its
// application presents frames in the game window, a presented frame becomes a framebuffer dump (at
// every flip), the Direct3D 11 back end's picture of the game window at its first present a
// screenshot, and closing the game window, as a user would, ends the program.
TEST_P(ProgramFolders, TheTitleImagePresentsFramesAndClosingTheGameWindowEndsTheProgram) {
  if (!has_display()) GTEST_SKIP() << "no display: the test program runs on one of its own under CTest";
  install(title_image_of_the_run().xbe);
  ASSERT_TRUE(title_files_write_start_up(game_dir_));
  // Bindings beside the program with an input that has no name: the input library's line says
  // that it read them.
  write_text(dir_ + "\\mkb.ini", "[Buttons]\r\nBlack = F, Bogus\r\n");
  const std::string dump = dir_ + "\\frame_";
  const std::string shots = dir_ + "\\window";
  HANDLE process = start({{"RECOMP_FB_DUMP", dump.c_str()},
                          {"RECOMP_FB_DUMP_FLIPS", "1"},
                          {"RECOMP_SHOT", shots.c_str()},
                          {"RECOMP_SHOT_AT", "0"}},
                         "", true, true);
  ASSERT_NE(process, nullptr);
  const DWORD id = GetProcessId(process);

  // A message box would wait on the display for an answer: none may show, and one that does is
  // answered, so that the program goes on to its end.
  std::string boxes;
  // The device thread writes the dumps one after another, each closed before the next is begun:
  // once the second is there the first is whole.
  const std::string first = dump + "00000.bmp";
  bool ended = false;
  FrameDump window;
  EXPECT_TRUE(wait_until(
      [&](std::string& seen) {
        boxes += answer_message_boxes(id);
        ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        if (window.empty()) window = frame_dump_read(shots + "-0.bmp");  // once it is whole
        seen = ended ? "the program ended" : "no second framebuffer dump or window picture yet";
        return ended || (file_exists(dump + "00001.bmp") && !window.empty());
      },
      std::chrono::milliseconds(kTimeoutMs)));
  EXPECT_FALSE(ended) << "the program ended before it presented two frames";

  // A whole 640x480 picture, all of one colour: the title clears the screen before it draws, and
  // this image alone makes nothing it would draw.
  const FrameDump picture = frame_dump_read(first);
  ASSERT_FALSE(picture.empty()) << first;
  EXPECT_EQ(picture.width, 640u);
  EXPECT_EQ(picture.height, 480u);
  EXPECT_EQ(picture.count_unlike(picture.rgb(0, 0), 0, 0, picture.width, picture.height), 0u)
      << "pixels unlike the first";
  // The game window shows the title's frame through the Direct3D 11 back end: its whole client
  // area in the colour the title clears the screen to, black, as this image draws nothing else.
  EXPECT_FALSE(window.empty()) << "no picture of the game window";
  EXPECT_EQ(window.count_unlike(0x000000, 0, 0, window.width, window.height), 0u)
      << "pixels unlike the cleared screen";

  // The game window comes on screen (its Direct3D device may take a while to start under Wine), and
  // the user closes it.
  HWND game = game_window(process, boxes);
  if (game == nullptr) TerminateProcess(process, 99);
  ASSERT_NE(game, nullptr) << "the game window never came on screen\n"
                           << read_file(out_path_) << read_file(err_path_);
  RECT client{};
  EXPECT_TRUE(GetClientRect(game, &client));
  EXPECT_EQ(window.width, static_cast<uint32_t>(client.right - client.left));
  EXPECT_EQ(window.height, static_cast<uint32_t>(client.bottom - client.top));
  EXPECT_TRUE(PostMessageA(game, WM_CLOSE, 0, 0)) << GetLastError();
  const ChildRun r = finish(process);
  EXPECT_EQ(r.exit_code, 0u) << r.out << r.err;
  EXPECT_EQ(boxes + r.boxes, "");
  expect_in_order(r.out, std::vector<std::string>(kStartupLines.begin(), kStartupLines.end() - 1));
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex(R"(\[FILE\] d:\\STARTUP\.IDX \(disp 1 [^)]*\) -> 0x00000000)")))
      << r.err;
  const std::string read = "@0 want=2048 got=" +
                           std::to_string(title_files_start_up_index().size()) + " st=0x00000000";
  EXPECT_NE(r.err.find(read), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  [MKB] mkb.ini: unknown input \"Bogus\" for Black\n"), std::string::npos)
      << r.err;
  EXPECT_TRUE(all_ended());
}


// The game program over the title image without a TLS directory: the runtime's threads (the timer
// thread with the vertical blank, the USB controllers' thread) run without the title's TLS data,
// the title presents its frames and closing the game window ends the program.
TEST_F(ProgramTest, TheTitleImageWithoutTlsPresentsFrames) {
  if (!has_display()) GTEST_SKIP() << "no display: the test program runs on one of its own under CTest";
  install(title_image_of_the_run(false).xbe);
  const std::string dump = dir_ + "\\frame_";
  HANDLE process = start({{"RECOMP_FB_DUMP", dump.c_str()}, {"RECOMP_FB_DUMP_FLIPS", "1"}}, "",
                         true, true);
  ASSERT_NE(process, nullptr);
  std::string boxes;
  HWND game = game_window(process, boxes);
  bool ended = false;
  EXPECT_TRUE(wait_until(
      [&](std::string& seen) {
        boxes += answer_message_boxes(GetProcessId(process));
        ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        seen = ended ? "the program ended" : "no second framebuffer dump yet";
        return ended || file_exists(dump + "00001.bmp");
      },
      std::chrono::milliseconds(kTimeoutMs)));
  EXPECT_FALSE(ended) << "the program ended before it presented two frames";
  if (game == nullptr) TerminateProcess(process, 99);
  ASSERT_NE(game, nullptr) << read_file(out_path_) << read_file(err_path_);
  EXPECT_TRUE(PostMessageA(game, WM_CLOSE, 0, 0)) << GetLastError();
  const ChildRun r = finish(process);
  EXPECT_EQ(r.exit_code, 0u) << r.err;
  EXPECT_EQ(boxes + r.boxes, "");
  EXPECT_EQ(r.err.find("timer thread has no TIB"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("no TIB for the controller thread"), std::string::npos) << r.err;
}

// The close of a window manager: WM_DELETE_WINDOW in a client message to the game window's X
// window (Wine's X11 driver hands it to the window's thread as the system menu's Close). A small X
// client of the host's own (Python over the X library) sends it, as a window manager would:
//   delete_window.py <X window>    to that window, now;
//   delete_window.py --at-map <window name> <ready file> <sent file> <program's error output>
//                                  to the first top-level window of that name, the moment its X
//                                  window is mapped (the map's event as a window manager gets it;
//                                  the ready file says the client watches for it). The sent file
//                                  comes once the close went out, holding what the program had
//                                  written on its error output when the window mapped. It gives
//                                  up after two minutes, or once the ready file is gone (the
//                                  case's folder removed).
constexpr char kDeleteWindowClient[] = R"(import ctypes, os, select, shutil, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XConnectionNumber.argtypes = [ctypes.c_void_p]
x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("rest", ctypes.c_long * 12)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(2)
def close(window):
    event = ClientMessage(type=33, window=window, format=32,
                          message_type=x.XInternAtom(display, b"WM_PROTOCOLS", 0))
    event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    sent = x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XSync(display, 0)
    return sent
if sys.argv[1] != "--at-map":
    sys.exit(0 if close(int(sys.argv[1])) else 3)
name, ready, sent, said = sys.argv[2].encode(), sys.argv[3], sys.argv[4], sys.argv[5]
# A window that went before its name was read is no error of this client's.
on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x.XSetErrorHandler(ctypes.cast(on_error, ctypes.c_void_p))
x.XSelectInput(display, x.XDefaultRootWindow(display), 1 << 19)  # SubstructureNotifyMask
x.XSync(display, 0)
open(ready, "w").close()
event = (ctypes.c_long * 24)()  # an XEvent; a map's: type, serial, send_event, display, event, window
end = time.time() + 120
while time.time() < end and os.path.exists(ready):
    if not x.XPending(display):
        select.select([x.XConnectionNumber(display)], [], [], 0.5)
        continue
    x.XNextEvent(display, event)
    if event[0] & 0xFFFFFFFF != 19:  # MapNotify
        continue
    text = ctypes.c_char_p()
    if x.XFetchName(display, event[5], ctypes.byref(text)) and text.value == name:
        shutil.copyfile(said, sent + ".part")
        if not close(event[5]):
            sys.exit(3)
        os.rename(sent + ".part", sent)
        sys.exit(0)
sys.exit(4)
)";

// The two renderers' game windows, and the line each says on standard error when it is closed.
struct Renderer {
  const char* test_name;
  const char* gpu;  // RECOMP_GPU
  const char* window_class;
  const char* window_title;  // as the window comes on screen
  const char* closed_line;
};
const Renderer kRenderers[] = {
    {"Direct3D11", nullptr, "TorvaleQevGpu", "Torvale: The Ember Road",
     "[gpu] window closed: exiting\n"},
    {"Software", "0", "MarrowkeepFramebuffer", "Marrowkeep - Framebuffer",
     "  [FBWIN] window closed: exiting\n"},
};

// When the close comes: the moment the window's X window is mapped (a window manager's earliest),
// as soon as the case sees the window, once its first frame is on screen, and once it has shown
// frames for a while.
enum class CloseMoment { kXWindowMapped, kWindowSeen, kFirstFrame, kFramesLater };
const char* moment_name(CloseMoment m) {
  switch (m) {
    case CloseMoment::kXWindowMapped: return "the moment its X window is mapped";
    case CloseMoment::kWindowSeen: return "as soon as the window is seen";
    case CloseMoment::kFirstFrame: return "once its first frame is shown";
    case CloseMoment::kFramesLater: return "after a second of frames";
  }
  return "?";
}

class WindowManagerClose : public ProgramTest, public ::testing::WithParamInterface<Renderer> {
 protected:
  std::string client() {
    const std::string script = top_ + "\\delete_window.py";
    if (!file_exists(script)) write_text(script, kDeleteWindowClient);
    return "python3 '" + test_unix_path(script) + "'";
  }

  // Sends the window manager's close to the game window; true once the client has sent it.
  bool close_as_a_window_manager(HWND game) {
    const auto x_window =
        reinterpret_cast<uintptr_t>(GetPropA(game, "__wine_x11_whole_window"));
    if (x_window == 0) return false;
    return test_run_unix(client() + " " + std::to_string(x_window), top_);
  }

  // Starts the client that closes the window of `title` the moment its X window is mapped, and
  // waits until it watches for the map; its sent file is `sent`, with the next run's standard
  // error as it was at the map.
  bool close_at_map(const char* title, const std::string& sent) {
    const std::string ready = sent + ".ready";
    DeleteFileA(ready.c_str());
    DeleteFileA(sent.c_str());
    const std::string next_err = dir_ + "\\run_stderr_" + std::to_string(runs_) + ".txt";
    const std::string line = "sh -c \"" + client() + " --at-map '" + title + "' '" +
                             test_unix_path(ready) + "' '" + test_unix_path(sent) + "' '" +
                             test_unix_path(next_err) + "'\"";
    if (!run_unix(L"Z:\\bin\\sh", host_wide(line.c_str()))) return false;
    return wait_until([&] { return file_exists(ready); }, std::chrono::milliseconds(kTimeoutMs));
  }
};
INSTANTIATE_TEST_SUITE_P(Renderers, WindowManagerClose, ::testing::ValuesIn(kRenderers),
                         [](const ::testing::TestParamInfo<Renderer>& info) {
                           return std::string(info.param.test_name);
                         });

// Every close ends the program with 0, whenever it comes, and the window says that it came: the
// game program over the title image, with the default settings (the mouse and keyboard captured),
// closed by a window manager's close at each moment, three times over, and once at full screen;
// every start after the first of the test program's prefix.
TEST_P(WindowManagerClose, EveryCloseEndsTheProgramWhenever) {
  if (!has_display()) GTEST_SKIP() << "no display: the test program runs on one of its own under CTest";
  if (!test_under_wine()) GTEST_SKIP() << "an X window manager's close: only under Wine";
  const Renderer& renderer = GetParam();
  install(title_image_of_the_run().xbe);
  ASSERT_TRUE(title_files_write_start_up(game_dir_));
  const bool software = renderer.gpu != nullptr;
  // Three rounds of every moment with the default settings, then a start at full screen (the
  // setting) closed the moment its X window is mapped.
  const std::vector<CloseMoment> every_moment{CloseMoment::kXWindowMapped, CloseMoment::kWindowSeen,
                                              CloseMoment::kFirstFrame, CloseMoment::kFramesLater};
  const std::vector<CloseMoment> at_the_map{CloseMoment::kXWindowMapped};
  for (int round = 0; round < 4; ++round) {
    const bool full_screen = round == 3;
    if (full_screen) write_text(dir_ + "\\torvale.ini", "[Display]\r\nFullscreen = 1\r\n");
    for (CloseMoment moment : full_screen ? at_the_map : every_moment) {
      SCOPED_TRACE(std::string("round ") + std::to_string(round + 1) +
                   (full_screen ? " at full screen" : "") + ", the close " + moment_name(moment));
      // What shows that frames are on screen: the back end's screenshots at its first present
      // and a second after it, or the framebuffer window's picture written at its first pass
      // that shows one, or at its 60th.
      const std::string shown = dir_ + "\\shown_" + std::to_string(runs_);
      const std::string first_frame = software ? shown + ".bmp" : shown + "-0.bmp";
      const std::string later = software ? first_frame : shown + "-1.bmp";
      std::map<std::string, const char*> env{{"RECOMP_GPU", renderer.gpu}};
      if (software) {
        env["RECOMP_FB_DUMP"] = first_frame.c_str();
        env["RECOMP_FB_WINDOW_DUMP_EVERY"] = moment == CloseMoment::kFramesLater ? "60" : "1";
      } else {
        env["RECOMP_SHOT"] = shown.c_str();
        env["RECOMP_SHOT_AT"] = "0,1";
      }
      const std::string sent = shown + ".close_sent";
      if (moment == CloseMoment::kXWindowMapped) {
        ASSERT_TRUE(close_at_map(renderer.window_title, sent)) << "the X client does not watch";
      }
      HANDLE process = start(env, "", true, true);
      ASSERT_NE(process, nullptr);
      std::string boxes;
      if (moment == CloseMoment::kXWindowMapped) {
        // The client closes it as it maps: the program ends by that close alone.
        EXPECT_TRUE(wait_until(
            [&](std::string& seen) {
              const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
              seen = ended ? "the program ended before the close was sent"
                           : "the client has not sent the close";
              return ended || file_exists(sent);
            },
            std::chrono::milliseconds(kTimeoutMs)));
        EXPECT_TRUE(file_exists(sent)) << read_file(err_path_);
        const ChildRun r = finish(process);
        EXPECT_EQ(r.exit_code, 0u) << r.err;
        EXPECT_NE(r.err.find(renderer.closed_line), std::string::npos) << r.err;
        EXPECT_EQ(r.boxes, "");
        if (HasFailure()) return;
        continue;
      }
      HWND game = game_window(process, boxes, renderer.window_class);
      if (game == nullptr) TerminateProcess(process, 99);
      ASSERT_NE(game, nullptr) << read_file(err_path_);
      if (moment == CloseMoment::kFirstFrame || moment == CloseMoment::kFramesLater) {
        const std::string& awaited = moment == CloseMoment::kFirstFrame ? first_frame : later;
        EXPECT_TRUE(wait_until(
            [&](std::string& seen) {
              const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
              seen = ended ? "the program ended" : "no " + awaited + " yet";
              return ended || file_exists(awaited);
            },
            std::chrono::milliseconds(kTimeoutMs)));
      }
      EXPECT_TRUE(close_as_a_window_manager(game)) << "the close was not sent";
      const ChildRun r = finish(process);
      EXPECT_EQ(r.exit_code, 0u) << r.err;
      EXPECT_NE(r.err.find(renderer.closed_line), std::string::npos) << r.err;
      EXPECT_EQ(boxes + r.boxes, "");
      if (HasFailure()) return;
    }
  }
}

// A process of the test program's prefix that faults, with no handler of its own, ends at once
// with its fault's code: the prefix names no debugger (wine-run.sh). Wine's own, winedbg, showed
// its window on the display and held the process while it did; so it held a device host of
// Wine's that faulted as the prefix's server started. The child is this program, in a case that
// faults where the test framework does not catch it.
TEST(ThePrefix, AProcessThatFaultsEndsAtOnceWithNoDebugger) {
  if (!test_under_wine()) GTEST_SKIP() << "the prefix's debugger: only under Wine";
  char self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
  std::string command = std::string("\"") + self +
                        "\" --gtest_also_run_disabled_tests --gtest_catch_exceptions=0 "
                        "--gtest_filter=ThePrefix.DISABLED_FaultsChild";
  // The child runs its one case whatever shard of this program's cases this run is.
  char index[16] = {}, total[16] = {};
  const bool sharded = GetEnvironmentVariableA("GTEST_SHARD_INDEX", index, sizeof index) > 0 &&
                       GetEnvironmentVariableA("GTEST_TOTAL_SHARDS", total, sizeof total) > 0;
  SetEnvironmentVariableA("GTEST_SHARD_INDEX", nullptr);
  SetEnvironmentVariableA("GTEST_TOTAL_SHARDS", nullptr);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL started = test_start_process([&] {
    return CreateProcessA(self, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &si, &pi);
  });
  if (sharded) {
    SetEnvironmentVariableA("GTEST_SHARD_INDEX", index);
    SetEnvironmentVariableA("GTEST_TOTAL_SHARDS", total);
  }
  ASSERT_TRUE(started) << GetLastError();
  CloseHandle(pi.hThread);
  const bool ended = WaitForSingleObject(pi.hProcess, kTimeoutMs) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 99);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  EXPECT_TRUE(ended) << "the process that faulted was held";
  EXPECT_EQ(code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}
TEST(ThePrefix, DISABLED_FaultsChild) {
  volatile int* nowhere = reinterpret_cast<int*>(8);
  std::printf("%d\n", *nowhere);
}

}  // namespace
