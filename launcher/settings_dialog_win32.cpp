// The settings dialog (resource 100): display, control and language settings, the game-files
// status and install button, Saves folder, Defaults, Play, Save and Exit.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "launcher/game_folder.h"
#include "launcher/install_job_ui.h"
#include "launcher/install_worker.h"
#include "launcher/launcher_ids.h"
#include "launcher/settings_dialog.h"
#include "launcher/settings_logic.h"
#include "runtime/core/desktop.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/host_file.h"
#include "runtime/core/message_box.h"
#include "runtime/core/save_dir.h"
#include "runtime/input/mkb_bindings.h"

namespace {

SettingsKeys g_defaults;        // built-in values, taken before settings_load
int g_language_row_shown = 1;   // the row is shown in the resource
// The mouse values as the game reads them from mkb.ini (updated by each write), and the
// sensitivity the dialog shows: the value read until the player moves the trackbar (or Defaults
// sets it), which Save then writes. A sensitivity that the trackbar cannot hold (0.1, or 1.234) is
// shown as it is, and written only when the player changed it; so is invert_y.
MouseValues g_mouse_read{kSensitivityDefault, 0, MkbSettings{}.sens};
// The shown value was set with the trackbar at this position.
MouseValues g_mouse_shown{kSensitivityDefault, 0, MkbSettings{}.sens};

constexpr int kLanguageRowDlu = 18;

const wchar_t* const kLanguageItems[] = {
    L"Auto (follows Windows)", L"English",
    L"Fran\u00e7ais (French)",  L"Deutsch (German)",
    L"Espa\u00f1ol (Spanish)",  L"Italiano (Italian)",
    L"Nederlands (Dutch)"};

// Controls below the Language row, moved when it is shown or hidden.
const int kBelowLanguageRow[] = {IDC_SKIP_INTROS, IDC_GAME_STATUS, IDC_INSTALL, IDC_SAVES_FOLDER,
                                 IDC_DEFAULTS,    IDOK,            IDC_SAVE,    IDCANCEL};

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void check(HWND dialog, int id, int value) {
  CheckDlgButton(dialog, id, value ? BST_CHECKED : BST_UNCHECKED);
}

void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

// A variable's value in UTF-8, whatever the process's code page (read as UTF-16); empty when it is
// unset or empty.
std::string env_utf8(EnvSwitch s) {
  std::wstring value(kLauncherPathChars, L'\0');
  uint32_t n = env_wide(s, value.data(), static_cast<uint32_t>(value.size()));
  if (n >= value.size()) {  // the size it needs
    value.resize(n);
    n = env_wide(s, value.data(), static_cast<uint32_t>(value.size()));
    if (n >= value.size()) return std::string();
  }
  value.resize(n);
  return host_utf8(value.c_str());
}

bool mkb_ini_exists() {
  const std::wstring path = launcher_dir_path(L"mkb.ini");
  return !path.empty() &&
         GetFileAttributesW(host_long_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Opens the file or folder with the shell's verb "open"; true when the shell did.
bool shell_open(HWND dialog, const wchar_t* path) {
  return reinterpret_cast<INT_PTR>(
             ShellExecuteW(dialog, L"open", path, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

// The key bindings file opened for the player. The shell takes no path of 260 characters or
// more, and Wine's none of 256 to 259 either ("Path not found"): a path it does not open goes by
// its short form, where it has one. A box says why when neither can be opened.
void key_bindings_open(HWND dialog) {
  const std::wstring path = launcher_dir_path(L"mkb.ini");
  if (path.empty()) return;
  std::vector<std::wstring> ways;
  if (path.size() < MAX_PATH) ways.push_back(path);
  const std::wstring brief = host_short_path(path);
  if (!brief.empty() && brief != path) ways.push_back(brief);
  DWORD error = ERROR_SUCCESS;
  for (const std::wstring& way : ways) {
    if (shell_open(dialog, way.c_str())) return;
    error = GetLastError();
  }
  std::wstring why;
  if (ways.empty()) {
    why =
        L"Its path is longer than the 259 characters by which the system opens a file, and the "
        L"folder has no short name that fits. Move the port (the launcher and the game programs) "
        L"to a folder with a shorter path, or open the file yourself.";
  } else {
    const std::string words = host_error_words(error);
    why = words.empty() ? L"The system could not open it." : host_wide((words + ".").c_str());
  }
  const std::wstring text = L"The key bindings file could not be opened:\n" + path + L"\n\n" + why;
  message_box(dialog, text.c_str(), L"Key bindings", MB_ICONERROR | MB_OK);
}

int trackbar_position(HWND dialog) {
  return int(SendDlgItemMessageW(dialog, IDC_SENSITIVITY, TBM_GETPOS, 0, 0));
}

// The sensitivity the dialog shows and Save leaves in the file: the one set with the trackbar
// where it stands, else (moved without a notification, as by another program) the trackbar's.
double sensitivity_shown(HWND dialog) {
  const int position = trackbar_position(dialog);
  return position == g_mouse_shown.sensitivity ? g_mouse_shown.sens : position / 20.0;
}

void set_window_icons(HWND dialog) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HICON big = LoadIconW(instance, MAKEINTRESOURCEW(IDI_LAUNCHER));
  HICON small = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(IDI_LAUNCHER), IMAGE_ICON, 16, 16, 0));
  SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (small) SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void init_dialog(HWND dialog) {
  g_language_row_shown = 1;  // a fresh dialog from the resource shows the row
  set_window_icons(dialog);
  combo_add(dialog, IDC_MODE, L"Windowed", 0);
  combo_add(dialog, IDC_MODE, L"Fullscreen (borderless)", 1);
  settings_dlg_fill(dialog, g_settings, mouse_values_read());
  game_status_update(dialog);
}

BOOL on_command(HWND dialog, int id, int notification) {
  switch (id) {
    case IDOK:
      settings_dlg_save(dialog);
      if (game_start(dialog)) EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case IDC_MODE:
      if (notification != CBN_SELCHANGE) return FALSE;
      settings_dlg_update_enabled(dialog);
      return TRUE;
    case IDC_KEYBOARD_MOUSE:
      settings_dlg_update_enabled(dialog);
      return TRUE;
    case IDC_WIDESCREEN:
      sharpness_list_fill(dialog);
      return TRUE;
    case IDC_KEY_BINDINGS:
      key_bindings_open(dialog);
      return TRUE;
    case IDC_SAVES_FOLDER:
      saves_folder_open(dialog);
      return TRUE;
    case IDC_SAVE:
      settings_dlg_save(dialog);
      return TRUE;
    case IDC_DEFAULTS:
      settings_dlg_fill(dialog, g_defaults,
                        MouseValues{kSensitivityDefault, 0, MkbSettings{}.sens});
      return TRUE;
    case IDC_INSTALL:
      install_source_choose(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

// The filter below while the dialog is shown modally (settings_dialog_show), and the dialog.
HHOOK g_alt_f4_hook = nullptr;
HWND g_shown_dialog = nullptr;

// Alt+F4 closes the dialog whatever control has the focus, as the system's close of a window
// does. The keys go to the control with the focus, and Wine's combo boxes answer every key
// pressed with Alt themselves, passing none on: with a list focused (the Mode list has the focus
// when the dialog opens) the keys did nothing. The dialog's modal loop hands each message to this
// filter before the control gets it.
LRESULT CALLBACK alt_f4_filter(int code, WPARAM wparam, LPARAM lparam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lparam);
  if (code == MSGF_DIALOGBOX && g_shown_dialog != nullptr && msg->message == WM_SYSKEYDOWN &&
      msg->wParam == VK_F4 && (msg->hwnd == g_shown_dialog || IsChild(g_shown_dialog, msg->hwnd))) {
    PostMessageW(g_shown_dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

void settings_defaults_take() { g_defaults = g_settings; }

int settings_dialog_show() {
  g_alt_f4_hook = SetWindowsHookExW(WH_MSGFILTER, alt_f4_filter, nullptr, GetCurrentThreadId());
  const INT_PTR ended = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS),
                                        nullptr, settings_dlg_proc, 0);
  const DWORD error = GetLastError();
  if (g_alt_f4_hook != nullptr) UnhookWindowsHookEx(g_alt_f4_hook);
  g_alt_f4_hook = nullptr;
  g_shown_dialog = nullptr;
  if (ended > 0) return 0;
  // No window could be made: the launcher did nothing, which its exit code and standard error say
  // rather than ending as if the player closed it. Without a display (over ssh), the way to install
  // without one; else why, in a box too (desktop.h).
  const WindowFailureCause cause = window_failure_cause();
  if (cause == WindowFailureCause::kNoDisplay) {
    std::fprintf(stderr,
                 "torvale_launcher: the settings window could not be opened (error %lu); without a "
                 "display the game files install with: torvale_launcher /import <folder, drive or "
                 "disc image>\n",
                 static_cast<unsigned long>(error));
    std::fflush(stderr);
    return 1;
  }
  std::fprintf(stderr, "torvale_launcher: the settings window could not be opened (error %lu)\n",
               static_cast<unsigned long>(error));
  const std::string text = window_failure_text("The settings window", error, cause);
  message_box(nullptr, text.c_str(), "Torvale: The Ember Road", MB_ICONERROR | MB_OK);
  return 1;
}

int launcher_main() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  // What an install that was stopped half-way (a kill, a power cut) left beside the game folder.
  const std::wstring game_dir = game_dir_path();
  if (game_dir_usable(game_dir.c_str())) install_leftovers_clean(game_dir.c_str());

  int code = 0;
  // "/import" with nothing after it names no source: refused as an empty one is, never taken for
  // a start of the dialog (which ended 0, as an install that succeeded ends).
  if (argv && argc >= 2 && _wcsicmp(argv[1], L"/import") == 0) {
    code = install_run(nullptr, argc >= 3 ? argv[2] : L"", game_dir.c_str(),
                       kInstallModeQuiet | kInstallModeReplace);
  } else {
    settings_defaults_take();
    settings_load();
    mkb_ini_ensure();
    code = settings_dialog_show();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  if (argv) LocalFree(argv);
  return code;
}

INT_PTR CALLBACK settings_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (g_alt_f4_hook != nullptr) g_shown_dialog = dialog;
      init_dialog(dialog);
      return TRUE;
    case WM_COMMAND:
      return on_command(dialog, LOWORD(wparam), HIWORD(wparam));
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog, IDC_SENSITIVITY)) {
        g_mouse_shown.sensitivity = trackbar_position(dialog);
        g_mouse_shown.sens = g_mouse_shown.sensitivity / 20.0;
        sensitivity_label_update(dialog);
        return TRUE;
      }
      return FALSE;
    case WM_DPICHANGED:
      sharpness_list_fill(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

void settings_dlg_fill(HWND dialog, SettingsKeys s, MouseValues mouse) {
  HWND bar = GetDlgItem(dialog, IDC_SENSITIVITY);
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(kSensitivityMin, kSensitivityMax));
  SendMessageW(bar, TBM_SETPAGESIZE, 0, 5);
  SendMessageW(bar, TBM_SETPOS, TRUE, mouse.sensitivity);
  g_mouse_shown = mouse;
  sensitivity_label_update(dialog);
  check(dialog, IDC_INVERT_Y, mouse.invert);
  check(dialog, IDC_SKIP_INTROS, s.skip_intros);
  SendDlgItemMessageW(dialog, IDC_LANGUAGE, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 7; ++i) combo_add(dialog, IDC_LANGUAGE, kLanguageItems[i], i);
  combo_select_data(dialog, IDC_LANGUAGE, s.language);
  combo_select_data(dialog, IDC_MODE, s.fullscreen);
  window_size_list_fill(dialog, s.window_width, s.window_height);
  check(dialog, IDC_WIDESCREEN, s.widescreen);
  check(dialog, IDC_VSYNC, s.vsync);
  check(dialog, IDC_KEYBOARD_MOUSE, s.keyboard_mouse);
  SendDlgItemMessageW(dialog, IDC_SHARPNESS, CB_RESETCONTENT, 0, 0);
  g_settings.render_scale = s.render_scale;
  sharpness_list_fill(dialog);
  settings_dlg_update_enabled(dialog);
}

void settings_dlg_save(HWND dialog) {
  SettingsKeys s = g_settings;
  const uint32_t size = uint32_t(combo_selected_data(dialog, IDC_WINDOW_SIZE));
  if (size != 0) {
    s.window_width = int(size >> 16);
    s.window_height = int(size & 0xFFFF);
  }
  s.fullscreen = combo_selected_data(dialog, IDC_MODE) != 0 ? 1 : 0;
  s.render_scale = int(combo_selected_data(dialog, IDC_SHARPNESS));
  s.widescreen = checked(dialog, IDC_WIDESCREEN);
  s.vsync = checked(dialog, IDC_VSYNC);
  s.keyboard_mouse = checked(dialog, IDC_KEYBOARD_MOUSE);
  s.skip_intros = checked(dialog, IDC_SKIP_INTROS);
  s.language = int(combo_selected_data(dialog, IDC_LANGUAGE));

  settings_write_int("Fullscreen", s.fullscreen);
  settings_write_int("WindowWidth", s.window_width);
  settings_write_int("WindowHeight", s.window_height);
  settings_write_int("Widescreen", s.widescreen);
  settings_write_int("RenderScale", s.render_scale);
  settings_write_int("VSync", s.vsync);
  settings_write_int("KeyboardMouse", s.keyboard_mouse);
  settings_write_int("SkipIntros", s.skip_intros);
  settings_write_text("Language", settings_language_name(s.language));
  g_settings = s;

  const double sens = sensitivity_shown(dialog);
  if (sens != g_mouse_read.sens) {
    const int position = trackbar_position(dialog);
    char text[32];
    sensitivity_text(position, text, sizeof text);
    mkb_write_text("sens", text);
    g_mouse_read.sensitivity = position;
    g_mouse_read.sens = sens;
  }
  // Written only when it differs from what the game reads, as the sensitivity: an untouched Save
  // keeps the file's line as it was (a missing one missing, "invert_y=1" and its line end too).
  const int invert = checked(dialog, IDC_INVERT_Y) ? 1 : 0;
  if (invert != g_mouse_read.invert) {
    mkb_write_text("invert_y", invert != 0 ? "1" : "0");
    g_mouse_read.invert = invert;
  }
}

MouseValues mouse_values_read() {
  // The game's own reading of the file (runtime/input/mkb_bindings.h): the last value of a key
  // that it accepts, the keys as it matches them.
  MkbBindings bindings = mkb_bindings_defaults();
  const std::string& path = mkb_ini_path();
  if (!path.empty()) mkb_bindings_load_file(bindings, path.c_str());
  g_mouse_read = MouseValues{sensitivity_from_mkb(bindings.settings.sens),
                             bindings.settings.invert_y != 0 ? 1 : 0, bindings.settings.sens};
  return g_mouse_read;
}

void settings_dlg_update_enabled(HWND dialog) {
  const bool windowed = combo_selected_data(dialog, IDC_MODE) == 0;
  enable(dialog, IDC_WINDOW_SIZE, windowed);
  enable(dialog, IDC_WINDOW_SIZE_LABEL, windowed);
  const bool mouse = checked(dialog, IDC_KEYBOARD_MOUSE);
  enable(dialog, IDC_KEY_BINDINGS, mouse && mkb_ini_exists());
  for (int id : {IDC_SENSITIVITY, IDC_SENSITIVITY_LABEL, IDC_SENSITIVITY_VALUE, IDC_INVERT_Y}) {
    enable(dialog, id, mouse);
  }
}

void monitor_size(HWND dialog, int* width, int* height) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST);
  if (monitor && GetMonitorInfoW(monitor, &info)) {
    *width = info.rcMonitor.right - info.rcMonitor.left;
    *height = info.rcMonitor.bottom - info.rcMonitor.top;
  } else {
    *width = 1920;
    *height = 1080;
  }
}

int render_scale_auto(HWND dialog, bool widescreen) {
  int w = 0, h = 0;
  monitor_size(dialog, &w, &h);
  return render_scale_auto_for(w, h, widescreen);
}

void sharpness_list_fill(HWND dialog) {
  const bool empty = SendDlgItemMessageW(dialog, IDC_SHARPNESS, CB_GETCOUNT, 0, 0) <= 0;
  const LPARAM keep = empty ? g_settings.render_scale : combo_selected_data(dialog, IDC_SHARPNESS);
  SendDlgItemMessageW(dialog, IDC_SHARPNESS, CB_RESETCONTENT, 0, 0);
  const int scale = render_scale_auto(dialog, checked(dialog, IDC_WIDESCREEN));
  wchar_t text[80];
  for (int n = 0; n <= 4; ++n) {
    sharpness_text(n, scale, text, 80);
    combo_add(dialog, IDC_SHARPNESS, text, n);
  }
  combo_select_data(dialog, IDC_SHARPNESS, keep);
}

void window_size_list_fill(HWND dialog, int width, int height) {
  SendDlgItemMessageW(dialog, IDC_WINDOW_SIZE, CB_RESETCONTENT, 0, 0);
  int mw = 0, mh = 0;
  monitor_size(dialog, &mw, &mh);
  WindowSizeItem items[kWindowSizeItemsMax];
  const int n = window_size_list(mw, mh, width, height, items);
  wchar_t text[64];
  for (int i = 0; i < n; ++i) {
    window_size_text(items[i], text, 64);
    combo_add(dialog, IDC_WINDOW_SIZE, text, window_size_pack(items[i].w, items[i].h));
  }
  combo_select_data(dialog, IDC_WINDOW_SIZE, window_size_pack(width, height));
}

void language_row_show(HWND dialog, bool show) {
  if (int(show) == g_language_row_shown) return;
  RECT row{0, 0, 1, kLanguageRowDlu};
  MapDialogRect(dialog, &row);
  const int delta = show ? row.bottom : -row.bottom;
  const int cmd = show ? SW_SHOW : SW_HIDE;
  ShowWindow(GetDlgItem(dialog, IDC_LANGUAGE_LABEL), cmd);
  ShowWindow(GetDlgItem(dialog, IDC_LANGUAGE), cmd);
  for (int id : kBelowLanguageRow) control_shift_y(dialog, id, delta);
  RECT r;
  HWND group = GetDlgItem(dialog, IDC_GAME_GROUP);
  GetWindowRect(group, &r);
  SetWindowPos(group, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + delta,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(dialog, &r);
  SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + delta,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(dialog, nullptr, TRUE);
  g_language_row_shown = show ? 1 : 0;
}

void game_status_update(HWND dialog) {
  // What is installed is told as the game program judges it: a damaged default.xbe, another
  // game's or another version's is not called a release, and something of that name that is no
  // file is told as the game program finds it; files in a folder too long for the game are told
  // as of no use to it; part of a copy the launcher made is told as a damaged copy, as a start of
  // the launcher judges it. Game files that a stopped install left aside are told first, whatever
  // lies in their place.
  const InstalledXbe installed = installed_xbe();
  const GameFilesAside aside = install_aside_found(game_dir_path().c_str());
  SetDlgItemTextW(
      dialog, IDC_GAME_STATUS,
      (aside != GameFilesAside::kNone
           ? game_aside_text(aside)
           : game_status_text(installed.place, installed.judged,
                              game_dir_usable(installed.folder.c_str()), installed.part))
          .c_str());
  SetDlgItemTextW(dialog, IDC_INSTALL,
                  installed.installed() ? L"Reinstall game files..." : L"Install game files...");
  language_row_show(dialog, installed_release(installed) == kReleaseEuropean);
}

void sensitivity_label_update(HWND dialog) {
  char text[32];
  sensitivity_value_text(sensitivity_shown(dialog), text, sizeof text);
  SetDlgItemTextA(dialog, IDC_SENSITIVITY_VALUE, text);
}

namespace {

bool folder_there(const std::wstring& long_path) {
  const DWORD attributes = GetFileAttributesW(long_path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the system makes the folder `folder` (UTF-8), which is not there, as the game program's
// start makes it: the levels of it that are missing are made, from the first one down, and then
// removed again, the last first. Each is removed through the handle its own create gave, which
// shares no deletion, so that no other program can move it away, and put something at its name,
// while it is held: what goes is what was made, and only while it is empty (something put in it
// meanwhile keeps it).
bool folder_makes(const std::string& folder) {
  const std::wstring full = host_long_path(folder.c_str());
  std::vector<std::wstring> missing;
  for (std::wstring at = full; !at.empty() && !folder_there(at);) {
    missing.push_back(at);
    const size_t cut = at.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut < 4) break;
    at.resize(cut);
    if (at.back() == L':') at += L'\\';  // a drive's root
  }
  std::vector<HANDLE> made;
  bool makes = true;
  for (auto level = missing.rbegin(); level != missing.rend() && makes; ++level) {
    if (void* h = host_folder_make(*level, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE)) {
      made.push_back(static_cast<HANDLE>(h));
    } else {
      // Made meanwhile by another program (the game starting), which keeps it.
      makes = GetLastError() == ERROR_ALREADY_EXISTS && folder_there(*level);
    }
  }
  makes = makes && folder_there(full);
  for (auto h = made.rbegin(); h != made.rend(); ++h) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(*h, FileDispositionInfo, &gone, sizeof gone);
    CloseHandle(*h);
  }
  return makes;
}

}  // namespace

std::string saves_folder_judged(const char* save_dir, const char* local_app_data) {
  // The game makes the folder the variable names at its start; where the system makes none there,
  // it keeps the saves in the local application data's folder, and the button looks there too.
  const std::string named = save_dir_take(save_dir).folder;
  if (!named.empty() && !folder_there(host_long_path(named.c_str())) && !folder_makes(named)) {
    return saves_base_dir(nullptr, local_app_data);
  }
  return saves_base_dir(save_dir, local_app_data);
}

void saves_folder_open(HWND dialog) {
  // The folder is the one the game program keeps the saves in: RECOMP_SAVE_DIR read as its
  // kernel reads it (runtime/core/save_dir.h), else the local application data's.
  std::string save_dir;
  save_dir_variable(&save_dir);
  const std::string base =
      saves_folder_judged(save_dir.c_str(), env_utf8(EnvSwitch::kLocalAppData).c_str());
  if (base.empty()) return;
  const std::wstring folder = host_wide(base.c_str());
  const std::wstring udata = folder + L"\\UDATA";
  if (GetFileAttributesW(host_long_path(udata).c_str()) != INVALID_FILE_ATTRIBUTES) {
    shell_open(dialog, udata.c_str());
  } else if (GetFileAttributesW(host_long_path(folder).c_str()) != INVALID_FILE_ATTRIBUTES) {
    shell_open(dialog, folder.c_str());
  } else {
    message_box(dialog,
                L"There are no saves yet. The folder is made the first time the game saves.",
                L"Saves folder", MB_ICONINFORMATION | MB_OK);
  }
}

void combo_add(HWND dialog, int id, const wchar_t* text, LPARAM data) {
  const LRESULT index =
      SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (index >= 0) SendDlgItemMessageW(dialog, id, CB_SETITEMDATA, WPARAM(index), data);
}

void combo_select_data(HWND dialog, int id, LPARAM value) {
  const LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
  LRESULT pick = 0;
  for (LRESULT i = 0; i < count; ++i) {
    if (SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, WPARAM(i), 0) == value) {
      pick = i;
      break;
    }
  }
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, WPARAM(pick), 0);
}

LPARAM combo_selected_data(HWND dialog, int id) {
  const LRESULT index = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return 0;
  return SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, WPARAM(index), 0);
}

void control_shift_y(HWND dialog, int id, int delta) {
  HWND control = GetDlgItem(dialog, id);
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(control, nullptr, r.left, r.top + delta, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
