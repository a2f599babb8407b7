// Paths of the game folder, the release a default.xbe holds and the dialog's line on it (portable
// part).
#include "launcher/game_folder.h"

#include <cwchar>

#include "launcher/release_check.h"

namespace {

bool is_sep(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

int xbe_release_from_image(const uint8_t* data, size_t size) {
  return release_from_judgement(xbe_judge_image(data, size));
}

std::wstring game_status_text(XbePlace place, const XbeJudgement& j, bool usable, bool part) {
  // The order of the tests matters: a folder with nothing in it reads as not installed even when
  // its path is too long, and the path complaint comes before any finding about the files.
  if (place == XbePlace::kNothing && !part) return L"Game files: not installed yet";
  if (!usable) return kGameStatusTooLongText;
  // Part of a copy is told as a damaged one, whatever lies at default.xbe.
  if (place != XbePlace::kFile && !part) {
    const std::string found = xbe_place_text(place);  // ASCII
    return L"Game files: " + std::wstring(found.begin(), found.end());
  }
  // The verdict in j counts only for a file that is not part of a copy; part replaces it, so a
  // partial copy whose default.xbe is judged kUs still reads as damaged.
  switch (part ? XbeVerdict::kDamaged : j.verdict) {
    case XbeVerdict::kUs:
      return L"Game files: installed (US)";
    case XbeVerdict::kEuropean:
      return L"Game files: installed (European)";
    case XbeVerdict::kAnotherGame:
      return L"Game files: of another game";
    case XbeVerdict::kAnotherVersion:
      return L"Game files: of another version";
    default:
      return L"Game files: damaged or incomplete";
  }
}

std::wstring game_aside_text(GameFilesAside aside) {
  switch (aside) {
    case GameFilesAside::kInTheWay:
      return L"Game files: set aside; move game_files away";
    case GameFilesAside::kMounted:
      return L"Game files: set aside; unmount game_files";
    case GameFilesAside::kReinstall:
      return L"Game files: set aside; reinstall to replace";
    // Takes kNotPutBack, and kNone as well, so a caller has to rule out kNone before asking for a
    // line.
    default:
      return L"Game files: set aside; close what uses them";
  }
}

std::wstring launcher_path_join(const std::wstring& module_path, const wchar_t* name) {
  // Only a backslash counts as the separator here, and it is kept: "C:\a\x.exe" with "game_files"
  // gives "C:\a\game_files".
  const size_t slash = module_path.rfind(L'\\');
  if (slash == std::wstring::npos) return std::wstring();
  return module_path.substr(0, slash + 1) + name;
}

bool game_dir_acceptable(const wchar_t* dir) {
  if (!dir) return false;
  // The bounded count stops at kLauncherPathChars, so a longer or unterminated buffer is refused
  // without reading further.
  size_t n = wcsnlen(dir, kLauncherPathChars);
  if (n == 0 || n >= kLauncherPathChars) return false;
  while (n > 0 && is_sep(dir[n - 1])) --n;
  if (n == 0) return false;                            // "\" or "/": the current drive's root
  if (n == 2 && dir[1] == L':') return false;          // "C:" or "C:\"
  if (n >= 2 && is_sep(dir[0]) && is_sep(dir[1])) {    // "\\server\share" is a share's root
    // Counts runs of characters between separators, so doubled separators add nothing:
    // "\\server\share" has 2 parts and is refused, "\\server\share\games" has 3 and passes.
    size_t parts = 0;
    bool in_part = false;
    for (size_t i = 2; i < n; ++i) {
      if (is_sep(dir[i])) {
        in_part = false;
      } else if (!in_part) {
        in_part = true;
        ++parts;
      }
    }
    if (parts <= 2) return false;
  }
  return true;
}

bool game_dir_usable(const wchar_t* dir) {
  if (!game_dir_acceptable(dir)) return false;
  // The unbounded wcslen relies on game_dir_acceptable having found a terminator. Trailing
  // separators are then dropped, so "D:\g" and "D:\g\" get the same answer.
  size_t n = wcslen(dir);
  while (n > 0 && is_sep(dir[n - 1])) --n;
  return game_path_fits(n, sizeof kGameXbeName - 1);
}

const wchar_t* release_name(int release) {
  // The -1 of a file that is neither release also gives "US", so callers must test for it first
  // where that matters.
  return release == kReleaseEuropean ? L"European" : L"US";
}
