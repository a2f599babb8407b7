// The settings dialog driven with window messages in this process (it needs a display: run
// under Xvfb; without one the tests skip).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/game_folder.h"
#include "launcher/gui_test_util.h"
#include "launcher/install_job_ui.h"
#include "launcher/launcher_ids.h"
#include "launcher/settings_dialog.h"
#include "launcher/settings_logic.h"
#include "program/install_aside.h"
#include "runtime/core/host_file.h"
#include "runtime/core/host_path.h"
#include "runtime/core/testing/host_volume.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/testing/test_unix_win32.h"
#include "runtime/input/mkb_bindings.h"
#include "runtime/core/testing/xbe_place_win32.h"

namespace {

using namespace gui_test;

class SettingsDialog : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = exe_dir();
    ini_ = dir_ + L"\\torvale.ini";
    mkb_ = dir_ + L"\\mkb.ini";
    games_ = dir_ + L"\\game_files";
    remove_tree(games_);
    remove_tree(games_ + L".installing");
  }
  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    DeleteFileW(ini_.c_str());
    DeleteFileW(mkb_.c_str());
    remove_tree(games_);
    remove_tree(games_ + L".installing");
  }

  void install(uint32_t cert_version) {
    CreateDirectoryW(games_.c_str(), nullptr);
    ASSERT_TRUE(write_file(games_ + L"\\default.xbe", xbe_bytes(kTorvaleTitleId, cert_version)));
  }

  // Writes both files, loads them as the launcher does and opens the dialog; false without a
  // display.
  bool open(const std::string& ini_text, const std::string& mkb_text, bool show = false) {
    EXPECT_TRUE(write_file(ini_, ini_text));
    EXPECT_TRUE(write_file(mkb_, mkb_text));
    g_settings = SettingsKeys{};
    settings_defaults_take();
    settings_load();
    mkb_ini_ensure();
    dialog_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS),
                                 nullptr, settings_dlg_proc, 0);
    if (dialog_ && show) {
      ShowWindow(dialog_, SW_SHOWNA);
      pump(50);
    }
    return dialog_ != nullptr;
  }

  void command(int id, int code = BN_CLICKED) {
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, code),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
  }
  void set_check(int id, bool on) {
    CheckDlgButton(dialog_, id, on ? BST_CHECKED : BST_UNCHECKED);
    command(id);
  }
  void select_data(int id, LPARAM data) {
    combo_select_data(dialog_, id, data);
    command(id, CBN_SELCHANGE);
  }
  void set_sensitivity(int position) {
    HWND bar = GetDlgItem(dialog_, IDC_SENSITIVITY);
    SendMessageW(bar, TBM_SETPOS, TRUE, position);
    SendMessageW(dialog_, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
                 reinterpret_cast<LPARAM>(bar));
  }
  int sensitivity() {
    return int(SendDlgItemMessageW(dialog_, IDC_SENSITIVITY, TBM_GETPOS, 0, 0));
  }
  bool is_checked(int id) { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
  bool enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog_, id)) != FALSE; }
  bool visible(int id) { return (GetWindowLongW(GetDlgItem(dialog_, id), GWL_STYLE) & WS_VISIBLE) != 0; }
  std::wstring text(int id) { return window_text(GetDlgItem(dialog_, id)); }
  // The controls show the stored values of the tests' files: borderless fullscreen at 1600 × 900,
  // render scale 3, 4:3, VSync, neither keyboard and mouse nor the intros, the inverted mouse
  // with this sensitivity.
  void expect_stored_values_shown(int sensitivity_position) {
    EXPECT_EQ(combo_selected_data(dialog_, IDC_MODE), 1);
    EXPECT_EQ(combo_selected_data(dialog_, IDC_WINDOW_SIZE), LPARAM(window_size_pack(1600, 900)));
    EXPECT_EQ(combo_selected_data(dialog_, IDC_SHARPNESS), 3);
    EXPECT_FALSE(is_checked(IDC_WIDESCREEN));
    EXPECT_TRUE(is_checked(IDC_VSYNC));
    EXPECT_FALSE(is_checked(IDC_KEYBOARD_MOUSE));
    EXPECT_FALSE(is_checked(IDC_SKIP_INTROS));
    EXPECT_EQ(sensitivity(), sensitivity_position);
    EXPECT_TRUE(is_checked(IDC_INVERT_Y));
  }
  RECT client_rect_of(int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog_, id), &r);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  std::wstring dir_, ini_, mkb_, games_;
  HWND dialog_ = nullptr;
};

#define OPEN_OR_SKIP(...) \
  if (!open(__VA_ARGS__)) GTEST_SKIP() << "no display (run under Xvfb)"

const char kIniWithComments[] =
    "; keep me\r\n"
    "# and me  \r\n"
    "[Display]\r\n"
    "Fullscreen = 0\r\n"
    "WindowWidth=1280\r\n"
    "  ; indented comment\r\n"
    "WindowHeight = 720\r\n";
const char kMkbWithComments[] =
    "; bindings\r\n"
    "[Mouse]\r\n"
    "sens = 1.0\r\n"
    "invert_y = 0\r\n"
    "[Keys]\r\n"
    "forward = W\r\n";

TEST_F(SettingsDialog, SaveWritesBothFilesAndKeepsOtherLines) {
  OPEN_OR_SKIP(kIniWithComments, kMkbWithComments, true);
  select_data(IDC_MODE, 1);
  set_check(IDC_WIDESCREEN, false);
  select_data(IDC_SHARPNESS, 2);
  set_check(IDC_VSYNC, true);
  set_check(IDC_SKIP_INTROS, false);
  set_sensitivity(37);
  EXPECT_EQ(text(IDC_SENSITIVITY_VALUE), L"1.85");
  set_check(IDC_INVERT_Y, true);
  const std::string mkb_before = read_file(mkb_);
  command(IDC_SAVE);

  EXPECT_EQ(read_file(ini_),
            "; keep me\r\n"
            "# and me  \r\n"
            "[Display]\r\n"
            "Fullscreen = 1\r\n"
            "WindowWidth = 1280\r\n"
            "  ; indented comment\r\n"
            "WindowHeight = 720\r\n"
            "Widescreen = 0\r\n"
            "RenderScale = 2\r\n"
            "VSync = 1\r\n"
            "KeyboardMouse = 1\r\n"
            "SkipIntros = 0\r\n"
            "Language = Auto\r\n");
  EXPECT_EQ(read_file(mkb_),
            "; bindings\r\n"
            "[Mouse]\r\n"
            "sens = 1.85\r\n"
            "invert_y = 1\r\n"
            "[Keys]\r\n"
            "forward = W\r\n");
  EXPECT_EQ(g_settings.fullscreen, 1);
  EXPECT_EQ(g_settings.render_scale, 2);
  EXPECT_EQ(g_settings.widescreen, 0);
  EXPECT_EQ(g_settings.vsync, 1);
  EXPECT_EQ(g_settings.skip_intros, 0);
  EXPECT_EQ(g_settings.window_width, 1280);
  EXPECT_EQ(g_settings.window_height, 720);
  EXPECT_TRUE(IsWindowVisible(dialog_));  // Save keeps the dialog open
}

TEST_F(SettingsDialog, DefaultsFillsControlsOnlyAndSaveWritesThem) {
  const std::string ini =
      "Fullscreen = 1\r\nWindowWidth = 1600\r\nWindowHeight = 900\r\nRenderScale = 3\r\n"
      "Widescreen = 0\r\nVSync = 1\r\nKeyboardMouse = 0\r\nSkipIntros = 0\r\n; tail comment\r\n";
  const std::string mkb = "sens = 3.0\r\ninvert_y = 1\r\n";
  OPEN_OR_SKIP(ini, mkb);
  expect_stored_values_shown(60);
  EXPECT_EQ(text(IDC_SENSITIVITY_VALUE), L"3.00");

  command(IDC_DEFAULTS);
  EXPECT_EQ(combo_selected_data(dialog_, IDC_MODE), 0);
  EXPECT_EQ(combo_selected_data(dialog_, IDC_WINDOW_SIZE), LPARAM(window_size_pack(1280, 720)));
  EXPECT_EQ(combo_selected_data(dialog_, IDC_SHARPNESS), 0);
  EXPECT_EQ(combo_selected_data(dialog_, IDC_LANGUAGE), 0);
  EXPECT_TRUE(is_checked(IDC_WIDESCREEN));
  EXPECT_FALSE(is_checked(IDC_VSYNC));
  EXPECT_TRUE(is_checked(IDC_KEYBOARD_MOUSE));
  EXPECT_TRUE(is_checked(IDC_SKIP_INTROS));
  EXPECT_EQ(sensitivity(), 20);
  EXPECT_EQ(text(IDC_SENSITIVITY_VALUE), L"1.00");
  EXPECT_FALSE(is_checked(IDC_INVERT_Y));
  EXPECT_TRUE(enabled(IDC_WINDOW_SIZE));
  EXPECT_TRUE(enabled(IDC_SENSITIVITY));
  // Nothing is written by Defaults.
  EXPECT_EQ(read_file(ini_), ini);
  EXPECT_EQ(read_file(mkb_), mkb);

  command(IDC_SAVE);
  EXPECT_EQ(read_file(ini_),
            "Fullscreen = 0\r\nWindowWidth = 1280\r\nWindowHeight = 720\r\nRenderScale = 0\r\n"
            "Widescreen = 1\r\nVSync = 0\r\nKeyboardMouse = 1\r\nSkipIntros = 1\r\n"
            "; tail comment\r\nLanguage = Auto\r\n");
  EXPECT_EQ(read_file(mkb_), "sens = 1.00\r\ninvert_y = 0\r\n");
}

// A key given twice: the dialog shows the value the game reads (the last line's) and Save
// replaces that line, so the game reads what was chosen.
TEST_F(SettingsDialog, SaveReachesTheGameWhenAKeyIsGivenTwice) {
  const std::string ini =
      "Fullscreen = 1\r\nVSync = 0\r\n; mine\r\nFullscreen = 0\r\nVSync = 1\r\n";
  const std::string mkb = "sens = 3.0\r\nsens = 2.0\r\n";
  OPEN_OR_SKIP(ini, mkb);
  EXPECT_EQ(combo_selected_data(dialog_, IDC_MODE), 0);
  EXPECT_TRUE(is_checked(IDC_VSYNC));
  EXPECT_EQ(sensitivity(), 40);
  select_data(IDC_MODE, 1);
  set_check(IDC_VSYNC, false);
  set_sensitivity(30);
  command(IDC_SAVE);
  const std::string saved = read_file(ini_);
  EXPECT_EQ(saved.rfind("Fullscreen = 1\r\nVSync = 0\r\n; mine\r\nFullscreen = 1\r\n"
                       "VSync = 0\r\n",
                       0),
            0u)
      << saved;
  EXPECT_EQ(read_file(mkb_), "sens = 3.0\r\nsens = 1.50\r\n");  // invert_y untouched: not added
  g_settings = SettingsKeys{};
  settings_load();  // as the game reads the file
  EXPECT_EQ(g_settings.fullscreen, 1);
  EXPECT_EQ(g_settings.vsync, 0);
}

// A file whose lines end in a CR alone: the dialog shows its settings, and Save keeps every one
// of them (Log, which the dialog does not write, too) and every other line.
TEST_F(SettingsDialog, SaveKeepsTheSettingsOfAFileWithCarriageReturnLineEnds) {
  const std::string ini =
      "; mine\rFullscreen = 1\rWindowWidth = 1600\rWindowHeight = 900\rRenderScale = 3\r"
      "Widescreen = 0\rVSync = 1\rKeyboardMouse = 0\rSkipIntros = 0\rLog = 1\r";
  const std::string mkb = "sens = 2.0\rinvert_y = 1\r";
  OPEN_OR_SKIP(ini, mkb);
  expect_stored_values_shown(40);
  command(IDC_SAVE);
  EXPECT_EQ(read_file(ini_),
            "; mine\rFullscreen = 1\r\nWindowWidth = 1600\r\nWindowHeight = 900\r\n"
            "RenderScale = 3\r\nWidescreen = 0\r\nVSync = 1\r\nKeyboardMouse = 0\r\n"
            "SkipIntros = 0\r\nLog = 1\rLanguage = Auto\r\n");
  EXPECT_EQ(read_file(mkb_), mkb);  // the mouse values untouched, their lines too
  g_settings = SettingsKeys{};
  settings_load();
  EXPECT_EQ(g_settings.fullscreen, 1);
  EXPECT_EQ(g_settings.window_width, 1600);
  EXPECT_EQ(g_settings.window_height, 900);
  EXPECT_EQ(g_settings.render_scale, 3);
  EXPECT_EQ(g_settings.widescreen, 0);
  EXPECT_EQ(g_settings.vsync, 1);
  EXPECT_EQ(g_settings.keyboard_mouse, 0);
  EXPECT_EQ(g_settings.skip_intros, 0);
  EXPECT_EQ(g_settings.log, 1);
}

// The mouse values as the game reads them (runtime/input/mkb_bindings.h).
MkbSettings game_reads(const std::wstring& mkb) {
  MkbBindings b = mkb_bindings_defaults();
  mkb_bindings_load_file(b, host_utf8(mkb.c_str()).c_str());
  return b.settings;
}

// The dialog shows what the game plays with: of a key given twice the last value the game
// accepts, the key as the game matches it (case included), invert_y as the integer the game
// reads, and beside the trackbar the sensitivity read even where the trackbar cannot hold it
// (before: 0.1 showed as 0.25 and 50 as 4.00), never one the game refuses (before: 99.9999999
// showed as 100). A Save with nothing touched leaves every line of the file as it was (before:
// invert_y was added where missing, and its line rewritten as "invert_y = 1" with CR LF).
TEST_F(SettingsDialog, TheMouseValuesShownAreTheGamesAndAnUntouchedSaveKeepsThem) {
  const struct {
    const char* mkb;
    int position;
    const wchar_t* label;
    bool invert;
  } cases[] = {
      {"sens = 3.0\r\nsens = 500\r\n", 60, L"3.00", false},
      {"sens = 3.0\r\nsens = abc\r\n", 60, L"3.00", false},
      {"sens = 3.0\r\nsens = -1\r\n", 60, L"3.00", false},
      {"Sens = 3.0\r\n", 20, L"1.00", false},
      {"sens = 0.1\r\ninvert_y = 0.5\r\n", 5, L"0.10", false},
      {"sens = 50\r\ninvert_y = 7\r\n", 80, L"50.00", true},
      {"sens = 1.234\r\n", 25, L"1.234", false},
      {"sens = 99.99\r\nsens = 100\r\n", 80, L"99.99", false},  // 100 is past what the game takes
      {"invert_y = 1\r\nINVERT_Y = 0\r\n", 20, L"1.00", true},
      {"sens = 99.9999999\n", 80, L"99.999999", false},
      {"sens = 99.99999999999\ninvert_y=1\n", 80, L"99.999999", true},
      {"sens = 1.2345678\n", 25, L"1.234568", false},
      {"invert_y=1\nsens = 2.0\n", 40, L"2.00", true},
      {"; no mouse lines\n", 20, L"1.00", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mkb);
    if (dialog_) DestroyWindow(dialog_);
    dialog_ = nullptr;
    OPEN_OR_SKIP(kIniWithComments, c.mkb);
    EXPECT_EQ(sensitivity(), c.position);
    EXPECT_EQ(text(IDC_SENSITIVITY_VALUE), c.label);
    EXPECT_EQ(is_checked(IDC_INVERT_Y), c.invert);
    // What the label shows is a value the game takes.
    const std::string label = host_utf8(text(IDC_SENSITIVITY_VALUE).c_str());
    MkbBindings shown = mkb_bindings_defaults();
    shown.settings.sens = -1;
    mkb_setting(shown, "sens", label.c_str());
    EXPECT_EQ(shown.settings.sens, std::strtod(label.c_str(), nullptr)) << label;
    command(IDC_SAVE);
    EXPECT_EQ(read_file(mkb_), c.mkb);
  }
}

// Once the player moves the trackbar its value is shown and Save writes it, also where the value
// read was one the trackbar cannot hold, and also back at the position that value gave; Defaults
// shows and writes the game's default; a trackbar moved without telling the dialog is saved too.
TEST_F(SettingsDialog, AMovedTrackbarShowsAndSavesItsValue) {
  OPEN_OR_SKIP(kIniWithComments, "sens = 0.1\r\n");
  EXPECT_EQ(text(IDC_SENSITIVITY_VALUE), L"0.10");
  set_sensitivity(30);
  EXPECT_EQ(text(IDC_SENSITIVITY_VALUE), L"1.50");
  set_sensitivity(5);
  EXPECT_EQ(text(IDC_SENSITIVITY_VALUE), L"0.25");
  command(IDC_SAVE);
  EXPECT_EQ(game_reads(mkb_).sens, 0.25) << read_file(mkb_);
  EXPECT_EQ(text(IDC_SENSITIVITY_VALUE), L"0.25");

  ASSERT_TRUE(write_file(mkb_, "sens = 1.01\r\n"));
  DestroyWindow(dialog_);
  dialog_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS), nullptr,
                               settings_dlg_proc, 0);
  ASSERT_NE(dialog_, nullptr);
  EXPECT_EQ(sensitivity(), 20);
  EXPECT_EQ(text(IDC_SENSITIVITY_VALUE), L"1.01");
  command(IDC_DEFAULTS);
  EXPECT_EQ(text(IDC_SENSITIVITY_VALUE), L"1.00");
  command(IDC_SAVE);
  EXPECT_EQ(game_reads(mkb_).sens, 1.0) << read_file(mkb_);

  // Moved without a notification (by another program): Save writes where it stands.
  SendDlgItemMessageW(dialog_, IDC_SENSITIVITY, TBM_SETPOS, TRUE, 60);
  command(IDC_SAVE);
  EXPECT_EQ(game_reads(mkb_).sens, 3.0) << read_file(mkb_);
}

// A write reaches what the game reads next where the key's line lies in a later 255-character
// piece of a long line (which the readings take as a line of its own).
TEST_F(SettingsDialog, SaveReachesAKeyInALaterPieceOfALongLine) {
  const std::string comment = "; " + std::string(253, 'x');  // one whole piece
  const std::string ini = "WindowWidth = 1280\r\nWindowHeight = 720\r\n" + comment +
                          "WindowWidth = 1600\r\n" + comment + "WindowHeight = 900\r\n";
  const std::string mkb = "sens = 1.0\r\n" + comment + "sens = 3.0\r\n";
  OPEN_OR_SKIP(ini, mkb);
  EXPECT_EQ(combo_selected_data(dialog_, IDC_WINDOW_SIZE), LPARAM(window_size_pack(1600, 900)));
  EXPECT_EQ(sensitivity(), 60);
  combo_select_data(dialog_, IDC_WINDOW_SIZE, window_size_pack(960, 720));
  set_sensitivity(30);
  command(IDC_SAVE);
  g_settings = SettingsKeys{};
  settings_load();  // as the game reads the file
  EXPECT_EQ(g_settings.window_width, 960) << read_file(ini_);
  EXPECT_EQ(g_settings.window_height, 720) << read_file(ini_);
  EXPECT_EQ(game_reads(mkb_).sens, 1.5) << read_file(mkb_);
}

// The Saves folder button follows the game: of a RECOMP_SAVE_DIR where no folder can be made (a
// file, a folder below a file, only separators) the game keeps the saves in the local application
// data's marrowkeep, so the button looks there, and without saves there yet says so (before: it
// opened the file with the shell, or said that the folder below the file had no saves yet).
TEST_F(SettingsDialog, TheSavesFolderButtonFollowsTheGameWhereItRefusesTheVariable) {
  OPEN_OR_SKIP(kIniWithComments, kMkbWithComments);
  const std::wstring root = make_temp_dir(L"saves");
  ASSERT_TRUE(write_file(root + L"\\file", "x"));
  ASSERT_TRUE(CreateDirectoryW((root + L"\\folder").c_str(), nullptr));
  const std::wstring app_data = root + L"\\appdata";  // no marrowkeep in it
  wchar_t kept[32768];
  const DWORD kept_n = GetEnvironmentVariableW(L"LOCALAPPDATA", kept, 32768);
  SetEnvironmentVariableW(L"LOCALAPPDATA", app_data.c_str());
  const wchar_t kNoSaves[] =
      L"There are no saves yet. The folder is made the first time the game saves.";
  for (const std::wstring& value :
       {root + L"\\file", root + L"\\file\\saves", std::wstring(L"////"), std::wstring(L"\\"),
        std::wstring(L"NUL"), std::wstring(L"nul.txt"), root + L"\\folder\\CON",
        root + L"\\folder\\saves"}) {  // taken, and without saves yet too
    SCOPED_TRACE(host_utf8(value.c_str()));
    SetEnvironmentVariableW(L"RECOMP_SAVE_DIR", value.c_str());
    BoxAnswerer boxes(GetCurrentProcessId(), L"Saves folder");
    command(IDC_SAVES_FOLDER);
    EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{kNoSaves});
  }
  SetEnvironmentVariableW(L"LOCALAPPDATA", kept_n > 0 && kept_n < 32768 ? kept : nullptr);
  SetEnvironmentVariableW(L"RECOMP_SAVE_DIR", nullptr);
  remove_tree(root);
}

// The folder the Saves folder button looks in is the one the game keeps the saves in, also where
// the game refuses RECOMP_SAVE_DIR (a device's name, the system's own forms, a link that leads
// nowhere, a name no folder takes) and where the system makes no folder of it (here on a read-only
// volume: the game, which makes it at its start, cannot, and keeps the saves in the local
// application data's): there the local application data's (before: the button led to the value,
// opening the device with the shell or saying that there were no saves yet). A value the game
// takes is looked in; one that is not there yet is not left made by the look.
TEST(SavesFolderButton, LooksWhereTheGameKeepsTheSaves) {
  ASSERT_TRUE(test_under_wine()) << "the link and the volume are made by the host's own tools";
  const std::string root = test_temp_path("saves_button").string();
  std::filesystem::create_directories(host_fs_path(root + "\\folder"));
  std::filesystem::create_directories(host_fs_path(root + "\\blank"));
  std::filesystem::create_directories(host_fs_path(root + "\\appdata\\marrowkeep\\UDATA"));
  const TestUnixTreeRemoval removal(root, std::filesystem::path(host_fs_path(root)).parent_path().string());
  ASSERT_TRUE(test_run_unix("ln -s '" + test_unix_path(root) + "/missing' '" +
                                test_unix_path(root) + "/nowhere'",
                            root));
  SmallVolume volume(host_fs_path(root + "\\volume"), 256);
  ASSERT_TRUE(volume.made()) << "the host cannot mount a volume here";
  ASSERT_TRUE(volume.read_only());
  const std::string app_data = root + "\\appdata";
  const std::string kept = app_data + "\\marrowkeep";
  const struct {
    std::string value;
    std::string looked_in;
  } cases[] = {
      {"NUL", kept},
      {"nul.txt", kept},
      {"COM1", kept},
      {root + "\\folder\\NUL", kept},
      {"\\\\?\\", kept},
      {"\\", kept},
      {"/", kept},
      {root + "\\nowhere", kept},
      {root + "\\nowhere\\saves", kept},
      {root + "\\folder\\a?b", kept},
      {root + "\\volume\\saves", kept},           // no folder made on a read-only volume
      {root + "\\volume\\saves\\deeper", kept},
      {root + "\\volume", root + "\\volume"},     // there, read-only: the game takes it
      {root + "\\folder", root + "\\folder"},
      {root + "\\blank ", root + "\\blank"},
      {root + "\\new\\deeper", root + "\\new\\deeper"},  // the game makes it
      {root + "\\lone\xED\xA0\xBDx", kept},  // a lone surrogate: refused, never U+FFFD
      {"", kept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(saves_folder_judged(c.value.c_str(), app_data.c_str()), c.looked_in);
  }
  EXPECT_FALSE(std::filesystem::exists(host_fs_path(root + "\\new")));
  EXPECT_FALSE(std::filesystem::exists(host_fs_path(root + "\\lone\xEF\xBF\xBDx")));
  EXPECT_EQ(saves_folder_judged("NUL", nullptr), "");  // nowhere to look
}

// The Saves folder button's look at a folder that is not there makes it and removes it again;
// another program that moves the new folder aside inside Wine's own server, just after the server
// made it and before it opens it by its name, putting a link to an empty folder of its own at the
// name, leaves the look a handle of that folder, which it never removes: the other program's
// folder, the link and the folder made (aside) all stay, and the look finds the value's folder
// there.
TEST(SavesFolderButton, ALookWhoseFolderWinesServerOpensThroughALinkRemovesNothing) {
  ASSERT_TRUE(test_under_wine()) << "a race inside Wine's server";
  const std::string root = test_temp_path("saves_button_race").string();
  std::filesystem::create_directories(host_fs_path(root + "\\theirs"));
  const TestUnixTreeRemoval removal(root, std::filesystem::path(host_fs_path(root)).parent_path().string());
  const std::string named = root + "\\raced", aside = root + "\\aside";
  {
    WineServerFolderSwap swap(root, "raced", named, aside, root + "\\theirs");
    ASSERT_EQ(swap.ready(), "");
    EXPECT_EQ(saves_folder_judged(named.c_str(), (root + "\\appdata").c_str()), named);
    ASSERT_EQ(swap.swapped(), "");
  }
  EXPECT_TRUE(std::filesystem::is_directory(host_fs_path(root + "\\theirs")))
      << "the other program's folder removed";
  EXPECT_TRUE(std::filesystem::is_directory(host_fs_path(aside))) << "the folder made removed";
  EXPECT_TRUE(std::filesystem::is_directory(host_fs_path(named))) << "the link removed";
}

TEST_F(SettingsDialog, ExitWritesNothing) {
  OPEN_OR_SKIP(kIniWithComments, kMkbWithComments, true);
  select_data(IDC_MODE, 1);
  set_sensitivity(70);
  set_check(IDC_VSYNC, true);
  command(IDCANCEL);
  EXPECT_FALSE(IsWindowVisible(dialog_));  // the dialog ended
  EXPECT_EQ(read_file(ini_), kIniWithComments);
  EXPECT_EQ(read_file(mkb_), kMkbWithComments);
  EXPECT_EQ(g_settings.fullscreen, 0);
}

TEST_F(SettingsDialog, ControlsFollowModeAndKeyboardMouse) {
  OPEN_OR_SKIP(kIniWithComments, kMkbWithComments);
  EXPECT_TRUE(enabled(IDC_WINDOW_SIZE));
  EXPECT_TRUE(enabled(IDC_WINDOW_SIZE_LABEL));
  EXPECT_TRUE(enabled(IDC_KEY_BINDINGS));  // mkb.ini exists beside the program
  select_data(IDC_MODE, 1);
  EXPECT_FALSE(enabled(IDC_WINDOW_SIZE));
  EXPECT_FALSE(enabled(IDC_WINDOW_SIZE_LABEL));
  select_data(IDC_MODE, 0);
  EXPECT_TRUE(enabled(IDC_WINDOW_SIZE));

  set_check(IDC_KEYBOARD_MOUSE, false);
  for (int id : {IDC_KEY_BINDINGS, IDC_SENSITIVITY, IDC_SENSITIVITY_LABEL, IDC_SENSITIVITY_VALUE,
                 IDC_INVERT_Y}) {
    EXPECT_FALSE(enabled(id)) << id;
  }
  set_check(IDC_KEYBOARD_MOUSE, true);
  DeleteFileW(mkb_.c_str());
  settings_dlg_update_enabled(dialog_);
  EXPECT_FALSE(enabled(IDC_KEY_BINDINGS));  // no bindings file to open
  EXPECT_TRUE(enabled(IDC_SENSITIVITY));
}

TEST_F(SettingsDialog, WidescreenRefreshesTheAutoEntryAndKeepsTheChoice) {
  OPEN_OR_SKIP(kIniWithComments, kMkbWithComments);
  select_data(IDC_SHARPNESS, 4);
  set_check(IDC_WIDESCREEN, false);
  EXPECT_EQ(combo_selected_data(dialog_, IDC_SHARPNESS), 4);
  wchar_t item[80];
  SendDlgItemMessageW(dialog_, IDC_SHARPNESS, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  wchar_t expect[80];
  sharpness_text(0, render_scale_auto(dialog_, false), expect, 80);
  EXPECT_EQ(std::wstring(item), expect);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, IDC_SHARPNESS, CB_GETCOUNT, 0, 0), 5);
}

TEST_F(SettingsDialog, LanguageRowOnlyForTheEuropeanRelease) {
  struct Case {
    int cert_version;  // 0: nothing installed
    const wchar_t* status;
    const wchar_t* button;
    bool row;
    size_t cut = 0;  // the installed file cut to this many bytes (0: whole)
  } cases[] = {
      {0, L"Game files: not installed yet", L"Install game files...", false},
      {1, L"Game files: installed (US)", L"Reinstall game files...", false},
      {2, L"Game files: installed (European)", L"Reinstall game files...", true},
      // As the game program judges the file: it starts neither of these.
      {7, L"Game files: of another version", L"Reinstall game files...", false},
      {2, L"Game files: damaged or incomplete", L"Reinstall game files...", false, 4095},
  };
  int play_top[2] = {-1, -1};
  int dialog_height[2] = {-1, -1};
  int group_height[2] = {-1, -1};
  for (const Case& c : cases) {
    remove_tree(games_);
    if (c.cert_version) install(uint32_t(c.cert_version));
    if (c.cut) {
      ASSERT_TRUE(write_file(games_ + L"\\default.xbe",
                             xbe_bytes(kTorvaleTitleId, uint32_t(c.cert_version)).substr(0, c.cut)));
    }
    if (dialog_) DestroyWindow(dialog_);
    OPEN_OR_SKIP(kIniWithComments, kMkbWithComments);
    EXPECT_EQ(text(IDC_GAME_STATUS), c.status);
    EXPECT_EQ(text(IDC_INSTALL), c.button);
    EXPECT_EQ(visible(IDC_LANGUAGE), c.row);
    EXPECT_EQ(visible(IDC_LANGUAGE_LABEL), c.row);
    play_top[c.row] = client_rect_of(IDOK).top;
    RECT r;
    GetWindowRect(dialog_, &r);
    dialog_height[c.row] = r.bottom - r.top;
    group_height[c.row] = client_rect_of(IDC_GAME_GROUP).bottom - client_rect_of(IDC_GAME_GROUP).top;
  }
  RECT row{0, 0, 1, 18};
  MapDialogRect(dialog_, &row);
  EXPECT_EQ(play_top[1] - play_top[0], row.bottom);
  EXPECT_EQ(dialog_height[1] - dialog_height[0], row.bottom);
  EXPECT_EQ(group_height[1] - group_height[0], row.bottom);
}

// Of a default.xbe that is no file, the line on the installed game files says what lies there in
// the game program's words (the one finding, xbe_place_at); the files count as installed, since
// Play starts the game program, whose box tells the same. Each kind this system can make.
TEST_F(SettingsDialog, TheGameFilesLineSaysWhatLiesWhereDefaultXbeShouldBe) {
  OPEN_OR_SKIP(kIniWithComments, kMkbWithComments);
  const std::wstring xbe = games_ + L"\\default.xbe";
  for (TestXbeNoFile kind : kTestXbeNoFiles) {
    SCOPED_TRACE(test_xbe_no_file_name(kind));
    test_xbe_place_remove(xbe, dir_);
    remove_tree(games_);
    CreateDirectoryW(games_.c_str(), nullptr);
    if (!test_xbe_no_file_make(kind, xbe, dir_)) {
      EXPECT_TRUE(test_xbe_no_file_unmakeable(kind, dir_)) << "not made";
      continue;
    }
    DestroyWindow(dialog_);
    ASSERT_TRUE(open(kIniWithComments, kMkbWithComments));
    const XbePlace seen = test_xbe_no_file_seen(kind);
    EXPECT_EQ(text(IDC_GAME_STATUS), game_status_text(seen, XbeJudgement{}));
    EXPECT_EQ(text(IDC_INSTALL), seen == XbePlace::kNothing ? L"Install game files..."
                                                            : L"Reinstall game files...");
    EXPECT_FALSE(visible(IDC_LANGUAGE));
  }
  test_xbe_place_remove(xbe, dir_);
}

// Game files that a stopped install left aside (the installer's folder beside the game folder
// holds its lock file and the whole copies), which the launcher's start could not put back, are
// told on the line whatever lies in their place but a whole copy (before: a whole default.xbe
// alone there, of a copy the installer made, read as "installed (US)"): what is in their place to
// be moved, or, with nothing there, what uses them.
TEST_F(SettingsDialog, TheGameFilesLineTellsGameFilesSetAside) {
  const std::wstring stage = games_ + L".installing";
  CreateDirectoryW(stage.c_str(), nullptr);
  for (const wchar_t* copy : {L"\\new", L"\\old"}) {
    CreateDirectoryW((stage + copy).c_str(), nullptr);
    ASSERT_TRUE(write_file(stage + copy + L"\\default.xbe", xbe_bytes(kTorvaleTitleId, 1)));
  }
  ASSERT_TRUE(write_file(stage + L"\\torvale_install.lock", "l"));
  // Part of a copy the installer made: the list of its files names one that is gone.
  install(1);
  ASSERT_TRUE(write_file(games_ + L"\\" + kCopyListName,
                         std::string(kCopyListHead) + "\n" +
                             copy_list_line(xbe_bytes(kTorvaleTitleId, 1).size(), L"default.xbe") +
                             copy_list_line(5000, L"media\\intro.xmv") + copy_list_end(2)));
  OPEN_OR_SKIP(kIniWithComments, kMkbWithComments);
  EXPECT_EQ(text(IDC_GAME_STATUS), game_aside_text(GameFilesAside::kInTheWay));
  DestroyWindow(dialog_);
  remove_tree(games_);
  ASSERT_TRUE(open(kIniWithComments, kMkbWithComments));
  EXPECT_EQ(text(IDC_GAME_STATUS), game_aside_text(GameFilesAside::kNotPutBack));
}

// Part of a copy the launcher made in game_files (its list names a file that is not there as
// listed), with nothing aside, is judged as a start of the launcher judges it: the line says
// "damaged or incomplete" whatever lies at default.xbe, and the rest goes as for a damaged
// default.xbe (the button reinstalls, Play starts the US program, whose box tells, and an install
// of the other release replaces it unasked; no language row). Before: "installed (US)", or, with
// its default.xbe gone (a removal stopped half way), "not installed yet". A whole copy with its
// list is installed as before.
TEST_F(SettingsDialog, TheGameFilesLineTellsPartOfACopyAsDamaged) {
  const std::wstring xbe = games_ + L"\\default.xbe";
  const std::wstring clip = games_ + L"\\media\\intro.xmv";
  const std::wstring list = games_ + L"\\" + kCopyListName;
  const struct {
    const char* what;
    void (*cut)(const std::wstring& xbe, const std::wstring& clip, const std::wstring& list);
  } parts[] = {
      {"whole", [](const std::wstring&, const std::wstring&, const std::wstring&) {}},
      {"a file gone", [](const std::wstring&, const std::wstring& clip,
                         const std::wstring&) { DeleteFileW(clip.c_str()); }},
      {"a file of another size",
       [](const std::wstring&, const std::wstring& clip, const std::wstring&) {
         ASSERT_TRUE(write_file(clip, std::string(4999, 'm')));
       }},
      {"default.xbe gone", [](const std::wstring& xbe, const std::wstring&,
                              const std::wstring&) { DeleteFileW(xbe.c_str()); }},
      {"its list cut short",
       [](const std::wstring&, const std::wstring&, const std::wstring& list) {
         const std::string text = read_file(list);
         ASSERT_TRUE(write_file(list, text.substr(0, text.size() - 7)));
       }},
  };
  for (const uint32_t cert_version : {1u, 2u}) {
    for (const auto& part : parts) {
      const bool whole = std::string(part.what) == "whole";
      SCOPED_TRACE(std::string(part.what) + (cert_version == 2 ? ", European" : ", US"));
      remove_tree(games_);
      install(cert_version);
      CreateDirectoryW((games_ + L"\\media").c_str(), nullptr);
      ASSERT_TRUE(write_file(clip, std::string(5000, 'm')));
      ASSERT_TRUE(write_file(
          list, std::string(kCopyListHead) + "\n" +
                    copy_list_line(xbe_bytes(kTorvaleTitleId, cert_version).size(), L"default.xbe") +
                    copy_list_line(5000, L"media\\intro.xmv") + copy_list_end(2)));
      part.cut(xbe, clip, list);
      if (dialog_) DestroyWindow(dialog_);
      OPEN_OR_SKIP(kIniWithComments, kMkbWithComments);
      const int release = cert_version == 2 ? kReleaseEuropean : kReleaseUs;
      EXPECT_EQ(text(IDC_GAME_STATUS), !whole ? L"Game files: damaged or incomplete"
                                       : release == kReleaseEuropean
                                           ? L"Game files: installed (European)"
                                           : L"Game files: installed (US)");
      EXPECT_EQ(text(IDC_INSTALL), L"Reinstall game files...");
      EXPECT_EQ(visible(IDC_LANGUAGE), whole && release == kReleaseEuropean);
      // Play starts a game program, without asking to install.
      EXPECT_TRUE(game_files_installed());
      EXPECT_EQ(installed_release(installed_xbe()), whole ? release : kReleaseNone);
      EXPECT_EQ(game_folder_release(games_.c_str()), whole ? release : kReleaseNone);
    }
  }
}

// The game-files line holds each of its texts whole, in the dialog's font: what the judgement of
// a file can say, each finding of something at default.xbe that is no file, and game files set
// aside.
TEST_F(SettingsDialog, TheGameFilesLineHoldsEachOfItsTexts) {
  OPEN_OR_SKIP(kIniWithComments, kMkbWithComments);
  std::vector<std::wstring> texts;
  for (XbeVerdict v : {XbeVerdict::kUs, XbeVerdict::kEuropean, XbeVerdict::kDamaged,
                       XbeVerdict::kAnotherGame, XbeVerdict::kAnotherVersion}) {
    XbeJudgement j;
    j.verdict = v;
    texts.push_back(game_status_text(XbePlace::kFile, j));
  }
  for (XbePlace p : {XbePlace::kNothing, XbePlace::kFolder, XbePlace::kNotAFile,
                     XbePlace::kBrokenLink}) {
    texts.push_back(game_status_text(p, XbeJudgement{}));
  }
  for (GameFilesAside a : {GameFilesAside::kInTheWay, GameFilesAside::kMounted,
                           GameFilesAside::kNotPutBack, GameFilesAside::kReinstall}) {
    texts.push_back(game_aside_text(a));
  }
  HWND label = GetDlgItem(dialog_, IDC_GAME_STATUS);
  RECT r;
  GetClientRect(label, &r);
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  for (const std::wstring& t : texts) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &extent);
    EXPECT_LE(extent.cx, r.right - r.left) << "clipped: " << t;
  }
  SelectObject(dc, old);
  ReleaseDC(label, dc);
}

// Every visible control inside the client area, no two controls overlapping (group boxes frame
// others by design), and every text wide enough for its control. Saves a screenshot beside the
// test program.
class SettingsDialogLayout : public SettingsDialog, public testing::WithParamInterface<int> {};

TEST_P(SettingsDialogLayout, NoClippedOrOverlappingControls) {
  {
    const int cert_version = GetParam();  // 0: nothing installed, 2: European (Language row)
    if (cert_version) install(uint32_t(cert_version));
    OPEN_OR_SKIP(kIniWithComments, kMkbWithComments, true);
    SetForegroundWindow(dialog_);
    UpdateWindow(dialog_);
    pump(300);

    RECT client;
    GetClientRect(dialog_, &client);
    struct Control {
      HWND w;
      int id;
      RECT r;
      std::wstring cls;
      LONG style;
    };
    std::vector<Control> controls;
    for (HWND w = GetWindow(dialog_, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (!IsWindowVisible(w)) continue;
      Control c{w, GetDlgCtrlID(w), {}, class_name(w), LONG(GetWindowLongW(w, GWL_STYLE))};
      GetWindowRect(w, &c.r);
      MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&c.r), 2);
      controls.push_back(c);
    }
    ASSERT_GE(controls.size(), 25u);
    HDC dc = GetDC(dialog_);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog_, WM_GETFONT, 0, 0)));
    const int check_width = GetSystemMetrics(SM_CXMENUCHECK);
    for (size_t i = 0; i < controls.size(); ++i) {
      const Control& a = controls[i];
      const bool group = a.cls == L"Button" && (a.style & 0xF) == BS_GROUPBOX;
      EXPECT_TRUE(a.r.left >= client.left && a.r.top >= client.top && a.r.right <= client.right &&
                  a.r.bottom <= client.bottom)
          << "control " << a.id << " outside the client area";
      const std::wstring t = window_text(a.w);
      if (!t.empty() && (a.cls == L"Button" || a.cls == L"Static")) {
        SIZE extent{};
        GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &extent);
        const int type = a.style & 0xF;
        const bool box = a.cls == L"Button" && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX);
        const int room = (a.r.right - a.r.left) - (box ? check_width + 3 : 0) -
                         (a.cls == L"Button" && !box && !group ? 4 : 0);
        EXPECT_LE(extent.cx, room) << "text of control " << a.id << " clipped";
        EXPECT_LE(extent.cy, a.r.bottom - a.r.top + 2) << "text of control " << a.id << " clipped";
      }
      if (group) continue;
      for (size_t j = i + 1; j < controls.size(); ++j) {
        const Control& b = controls[j];
        if (b.cls == L"Button" && (b.style & 0xF) == BS_GROUPBOX) continue;
        RECT overlap;
        EXPECT_FALSE(IntersectRect(&overlap, &a.r, &b.r))
            << "controls " << a.id << " and " << b.id << " overlap";
      }
    }
    // The line's words for game files in a folder too long for the game fit it too.
    {
      RECT line;
      GetWindowRect(GetDlgItem(dialog_, IDC_GAME_STATUS), &line);
      SIZE extent{};
      GetTextExtentPoint32W(dc, kGameStatusTooLongText, int(std::wcslen(kGameStatusTooLongText)),
                            &extent);
      EXPECT_LE(extent.cx, line.right - line.left) << "the too-long line clipped";
    }
    SelectObject(dc, old);
    ReleaseDC(dialog_, dc);
    const std::wstring shot =
        dir_ + (cert_version ? L"\\settings_dialog_eu.png" : L"\\settings_dialog.png");
    EXPECT_TRUE(screenshot(dialog_, shot));
  }
}
INSTANTIATE_TEST_SUITE_P(Releases, SettingsDialogLayout, testing::Values(0, 2));

// An empty game-folder path, a drive's root and one too long for the game fail with a message and
// touch no drive root.
class UnusableGameFolder : public testing::TestWithParam<std::wstring> {};

TEST_P(UnusableGameFolder, InstallFailsWithAMessage) {
  const std::wstring root = make_temp_dir(L"badgd");
  CreateDirectoryW((root + L"\\src").c_str(), nullptr);
  ASSERT_TRUE(write_file(root + L"\\src\\default.xbe", xbe_bytes(kTorvaleTitleId, 1)));
  std::wstring game_dir = GetParam();
  if (game_dir == L"<long>") game_dir = root + L"\\" + std::wstring(300, L'g');
  std::vector<std::wstring> texts;
  {
    BoxAnswerer boxes(GetCurrentProcessId(), L"Installing the game files");
    EXPECT_EQ(install_run(nullptr, (root + L"\\src").c_str(), game_dir.c_str(),
                          kInstallModeQuiet | kInstallModeReplace),
              kInstallFailed);
    texts = boxes.texts();
  }
  EXPECT_FALSE(exists(L"\\default.xbe"));
  EXPECT_FALSE(exists(L"C:\\default.xbe"));
  if (GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0) {
    // A path too long for the game says so (and what to do); an empty one, or a drive's root, is no
    // game folder at all.
    EXPECT_EQ(texts, std::vector<std::wstring>{GetParam() == L"<long>" ? kInstallGameDirTooLongText
                                                                       : kInstallBadGameDirText});
  }
  remove_tree(root);
}
INSTANTIATE_TEST_SUITE_P(Paths, UnusableGameFolder,
                         testing::Values(std::wstring(L""), std::wstring(L"C:\\"),
                                         std::wstring(L"<long>")));

}  // namespace
