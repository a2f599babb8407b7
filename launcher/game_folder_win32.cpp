// The game folder beside the launcher, the installed release and the start of the game program.
#include <windows.h>

#include <cwchar>

#include "launcher/game_folder.h"
#include "launcher/install_job_ui.h"
#include "launcher/release_check.h"
#include "runtime/core/message_box.h"

void launcher_dir_path(const wchar_t* name, wchar_t* out) {
  wchar_t module[kLauncherPathChars];
  const DWORD n = GetModuleFileNameW(nullptr, module, kLauncherPathChars);
  out[0] = L'\0';
  if (n == 0 || n >= DWORD(kLauncherPathChars)) return;  // failed, or the path was cut
  launcher_path_join(module, name, out);
}

void game_dir_path(wchar_t* out) { launcher_dir_path(kGameDirName, out); }

namespace {

// "<folder>\default.xbe", false when it does not fit or the folder is empty (it would name
// "\default.xbe" at the root of the current drive).
bool xbe_path_in(const wchar_t* folder, wchar_t* path) {
  if (!folder || !folder[0]) return false;
  const int n = swprintf(path, kLauncherPathChars, L"%ls\\default.xbe", folder);
  return n >= 0 && n < kLauncherPathChars;
}

}  // namespace

bool folder_has_xbe(const wchar_t* folder) {
  wchar_t path[kLauncherPathChars];
  return xbe_path_in(folder, path) && xbe_place_at(path) != XbePlace::kNothing;
}

bool game_files_installed() {
  wchar_t dir[kLauncherPathChars];
  game_dir_path(dir);
  return folder_has_xbe(dir) || folder_has_xbe(kFallbackGameDir);
}

namespace {

bool handle_read(void* context, uint64_t offset, void* buffer, uint32_t bytes) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  return ReadFile(static_cast<HANDLE>(context), buffer, bytes, &got, &at) && got == bytes;
}

}  // namespace

XbeJudgement xbe_judge_wide_path(const wchar_t* path) {
  XbeJudgement unreadable;
  unreadable.damage = XbeDamage::kUnreadable;
  unreadable.reason = "it could not be read";
  // Only a file is opened for reading: a pipe opened so would wait for its other end.
  if (!path || !path[0] || xbe_place_at(path) != XbePlace::kFile) return unreadable;
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return unreadable;
  LARGE_INTEGER size{};
  const XbeJudgement j = GetFileSizeEx(file, &size)
                             ? xbe_judge_file(handle_read, file, static_cast<uint64_t>(size.QuadPart))
                             : unreadable;
  CloseHandle(file);
  return j;
}

int xbe_release_read(const wchar_t* path) { return release_from_judgement(xbe_judge_wide_path(path)); }

InstalledXbe installed_xbe() {
  wchar_t dir[kLauncherPathChars];
  game_dir_path(dir);
  const wchar_t* const folders[] = {dir, kFallbackGameDir};
  InstalledXbe first;
  for (const wchar_t* folder : folders) {
    wchar_t path[kLauncherPathChars];
    if (!xbe_path_in(folder, path)) continue;
    InstalledXbe here;
    here.place = xbe_place_at(path);
    if (here.place == XbePlace::kFile) here.judged = xbe_judge_wide_path(path);
    if (here.judged.the_game()) return here;
    if (first.place == XbePlace::kNothing) first = here;
  }
  return first;
}

int installed_release() { return release_from_judgement(installed_xbe().judged); }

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
  const int release = installed_release();
  wchar_t program[kLauncherPathChars];
  launcher_dir_path(release == kReleaseEuropean ? kGameProgramEu : kGameProgramUs, program);
  if (program[0]) {
    wchar_t folder[kLauncherPathChars];
    wcscpy(folder, program);
    if (wchar_t* slash = wcsrchr(folder, L'\\')) *slash = L'\0';
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Under Wine on a busy machine a start now and then fails at once with ERROR_INTERNAL_ERROR
    // (the new process's start-up went wrong before it ran anything of its own): that start is
    // made again, a few times, before the player is told.
    for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
      if (CreateProcessW(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                         &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
      }
      if (GetLastError() != ERROR_INTERNAL_ERROR) break;
      Sleep(100 * attempt);
    }
  }
  wchar_t text[kLauncherPathChars + 64];
  swprintf(text, sizeof text / sizeof text[0], L"Could not start the game:\n%ls", program);
  message_box(hwnd, text, L"Play", MB_ICONERROR | MB_OK);
  return false;
}
