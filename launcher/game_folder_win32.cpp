// The game folder beside the launcher, the installed release and the start of the game program.
#include <windows.h>

#include <cwchar>
#include <string>

#include "launcher/game_folder.h"
#include "launcher/install_job_ui.h"
#include "launcher/release_check.h"
#include "program/install_aside.h"
#include "runtime/core/host_file.h"
#include "runtime/core/message_box.h"

std::wstring launcher_dir_path(const wchar_t* name) {
  return launcher_path_join(host_wide(host_program_path().c_str()), name);
}

std::wstring game_dir_path() { return launcher_dir_path(kGameDirName); }

namespace {

// "<folder>\default.xbe" in the long form, of any length; empty for an empty folder (it would name
// "\default.xbe" at the root of the current drive).
std::wstring xbe_path_in(const std::wstring& folder) {
  if (folder.empty()) return std::wstring();
  return host_long_path(folder + L"\\default.xbe");
}

// Whether the folder holds part of a copy the launcher made, as a start of the launcher judges
// what lies in the game folder's place (game_place_judged).
bool folder_holds_part(const std::wstring& folder) {
  return game_place_judged(host_long_path(folder)).place == GamePlace::kPart;
}

}  // namespace

int xbe_release_read(const wchar_t* path) { return release_from_judgement(xbe_judge_wide_path(path)); }

InstalledXbe installed_xbe() {
  const std::wstring folders[] = {game_dir_path(), kFallbackGameDir};
  InstalledXbe first;
  for (const std::wstring& folder : folders) {
    const std::wstring path = xbe_path_in(folder);
    if (path.empty()) continue;
    InstalledXbe here;
    here.folder = folder;
    here.place = xbe_place_at(path.c_str());
    if (here.place == XbePlace::kFile) here.judged = xbe_judge_wide_path(path.c_str());
    here.part = folder_holds_part(folder);
    if (here.judged.the_game() && !here.part) return here;
    if (!first.installed()) first = here;
  }
  return first;
}

bool game_files_installed() { return installed_xbe().installed(); }

int game_folder_release(const wchar_t* folder) {
  const std::wstring path = xbe_path_in(folder != nullptr ? folder : L"");
  if (path.empty() || folder_holds_part(folder)) return kReleaseNone;
  return xbe_release_read(path.c_str());
}

int installed_release(const InstalledXbe& installed) {
  return installed.part ? kReleaseNone : release_from_judgement(installed.judged);
}

// How many times Play starts the game program before it gives up on a start that failed at once.
constexpr int kStartAttempts = 5;

bool game_start(void* dialog) {
  HWND hwnd = static_cast<HWND>(dialog);
  if (!game_files_installed()) {
    const int answer = message_box(hwnd, L"The game files are not installed yet. Install them now?",
                                   L"Torvale: The Ember Road", MB_ICONQUESTION | MB_YESNO);
    if (answer == IDYES) install_source_choose(hwnd);
    if (!game_files_installed()) return false;
  }
  // Game files in a folder too long for the game are of no use to it: the player is told why,
  // as the dialog's line and the game program tell it.
  const InstalledXbe installed = installed_xbe();
  if (installed.place != XbePlace::kNothing && !game_dir_usable(installed.folder.c_str())) {
    const std::wstring text =
        L"The game cannot use the game files in " + installed.folder +
        L": the folder's path is too long, for " TORVALE_GAME_FOLDER_LIMIT_WORDS L". Move the "
        L"port (the launcher, the game programs and the game_files folder) to a folder with a "
        L"shorter path.";
    message_box(hwnd, text.c_str(), L"Play", MB_ICONERROR | MB_OK);
    return false;
  }
  // A damaged copy, and part of one, is handed to the US program, whose box says what is wrong.
  const int release = installed_release(installed);
  const std::wstring program =
      launcher_dir_path(release == kReleaseEuropean ? kGameProgramEu : kGameProgramUs);
  // The system starts no program by a path of more than 259 characters (Wine's CreateProcessW
  // refuses it, and so does Windows without its long-path setting): a longer one is started by its
  // short form where that is a way (host_program_start_path); the game program then finds its
  // folder, its settings and its game files by that form. Otherwise the player is told why.
  const std::wstring start = host_program_start_path(program);
  if (!program.empty() && start.empty()) {
    const std::wstring text =
        L"The game cannot be started from this folder: the path of the game program, " + program +
        L", is longer than the 259 characters by which the system starts a program. Move the port "
        L"(the launcher and the game programs) to a folder with a shorter path.";
    message_box(hwnd, text.c_str(), L"Play", MB_ICONERROR | MB_OK);
    return false;
  }
  if (!start.empty()) {
    std::wstring folder = start;
    folder.resize(folder.rfind(L'\\') == std::wstring::npos ? 0 : folder.rfind(L'\\'));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Under Wine on a busy machine a start now and then fails at once with ERROR_INTERNAL_ERROR
    // (the new process's start-up went wrong before it ran anything of its own): that start is
    // made again, a few times, before the player is told.
    for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
      if (CreateProcessW(start.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                         folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
      }
      if (GetLastError() != ERROR_INTERNAL_ERROR) break;
      Sleep(100 * attempt);
    }
  }
  const std::wstring text = L"Could not start the game:\n" + program;
  message_box(hwnd, text.c_str(), L"Play", MB_ICONERROR | MB_OK);
  return false;
}
