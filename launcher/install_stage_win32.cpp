// The folder of the new copy and its states; see install_stage_win32.h.
#include "launcher/install_stage_win32.h"

#include <cwchar>
#include <vector>

#include "launcher/game_folder.h"
#include "launcher/install_paths_win32.h"
#include "launcher/install_words_win32.h"
#include "launcher/install_worker.h"
#include "program/game_claim.h"
#include "program/install_aside.h"
#include "runtime/core/host_file.h"

namespace installer {

namespace {

// Moves the copy at `copy` (a folder or a file of its own, never a link: under Wine its rename
// would move what it leads to), or what stays of it, into the folder `left` of the stage, under a
// name of its own, so that the next install's copies can have their names. Its path there
// (`copy` itself when nothing is there); empty when it stays where it is, with the system's error
// in `*error`.
std::wstring stage_set_left(const Stage& st, const std::wstring& copy, DWORD* error) {
  *error = 0;
  const HostEntry::Kind kind = HostEntry(copy, st.own(copy)).kind();
  if (kind == HostEntry::kMissing) return copy;
  if (kind != HostEntry::kFolder && kind != HostEntry::kFile) return std::wstring();
  if (!CreateDirectoryW(st.left_over().c_str(), nullptr)) *error = GetLastError();
  if (!st.holds_copy(st.left_over())) return std::wstring();
  for (int n = 1; n <= 1000; ++n) {
    const std::wstring at = st.left_over() + L'\\' + std::to_wstring(n);
    if (MoveFileExW(copy.c_str(), at.c_str(), 0)) return at;
    *error = GetLastError();
    if (*error != ERROR_ALREADY_EXISTS && *error != ERROR_FILE_EXISTS) break;
  }
  return std::wstring();
}

// Whether the folder holds anything but its lock file.
bool stage_holds_more(const Stage& st) {
  std::vector<std::wstring> names;
  if (!host_folder_names(st.root, st.own_root, &names)) return true;
  for (const std::wstring& name : names) {
    if (_wcsicmp(name.c_str(), kInstallStageLock) != 0) return true;
  }
  return false;
}

// After an install: what of the earlier copy stays in `shown_root` (the folder of the new copy, as
// the player names it), and why; the message of an install that succeeded (install_run shows it
// with the success).
void left_told(InstallJob* job, const Stage& st, const wchar_t* shown_root) {
  fail(job, kInstallInstalled,
       L"%llu of the earlier copy's files or folders could not be removed and stay in %ls. %ls %ls",
       static_cast<unsigned long long>(st.left.left), shown_root,
       system_reason(st.left.error).c_str(),
       st.left.error == kErrorMountPoint
           ? L"Once nothing is mounted there, the launcher removes what stays at its next start."
       : st.left.error == kErrorOddName
           ? L"Remove it with the host's own tools (a shell of the system the game runs on), then "
             L"the launcher removes the rest at its next start."
           : L"The launcher tries again at its next start.");
}

}  // namespace

bool stage_paths(const wchar_t* game_dir, Stage* st) {
  st->game = long_path(game_dir);
  if (st->game.empty() || long_root_length(st->game) >= st->game.size()) return false;
  st->own_game = host_own_path(st->game);
  if (st->own_game.empty()) return false;
  st->root = st->game + kInstallStageSuffix;
  return true;
}

// Takes the folder of the new copy for this job: made (with `create`) or found, and its lock file
// opened without sharing. A folder that exists without the lock file is not the installer's, unless
// it is empty (a launcher stopped between making it and making the lock file); one that is a link,
// or whose lock file is a link or a folder, is in the way.
StageOpen stage_open(Stage* st, bool create, DWORD* error) {
  *error = 0;
  const std::wstring own_root = host_own_path(st->root);
  for (int attempt = 0; attempt < 4; ++attempt) {
    bool made = false;
    if (create) {
      if (CreateDirectoryW(st->root.c_str(), nullptr)) {
        made = true;
      } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
        *error = GetLastError();
        return StageOpen::kFailed;
      }
    }
    HostEntry root(st->root, own_root);
    if (root.kind() == HostEntry::kMissing) {
      if (!create) return StageOpen::kAbsent;
      continue;  // removed meanwhile by a launcher that found it empty
    }
    if (root.kind() != HostEntry::kFolder) return StageOpen::kInTheWay;
    st->own_root = own_root;
    const HANDLE h = CreateFileW(st->lock_path().c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                 nullptr, made ? CREATE_NEW : OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info{};
      if (!GetFileInformationByHandle(h, &info) ||
          (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) !=
              0 ||
          !host_same_path(host_final_path(h), st->own(st->lock_path()))) {
        CloseHandle(h);
        return StageOpen::kInTheWay;
      }
      st->lock = h;
      return StageOpen::kOpened;
    }
    const DWORD e = GetLastError();
    if (e == ERROR_SHARING_VIOLATION) return StageOpen::kBusy;
    if (e == ERROR_FILE_NOT_FOUND && !made) {
      if (root.remove()) continue;
      return StageOpen::kInTheWay;
    }
    // Made, then removed by another launcher before the lock file was in it; or a lock file that
    // is being deleted as another launcher's install ends: looked at again.
    if (e == ERROR_PATH_NOT_FOUND || e == ERROR_ACCESS_DENIED) {
      *error = e;
      continue;
    }
    // The folder made for the job goes with it (it is empty: its lock file could not be made).
    if (made) root.remove();
    *error = e;
    return StageOpen::kFailed;
  }
  return *error == 0 ? StageOpen::kBusy : StageOpen::kFailed;
}

bool game_holds_whole_copy(const Stage& st) {
  return game_place_judged(st.game).place == GamePlace::kWhole;
}

bool stage_recover(Stage* st) {
  if (!st->holds_copy(st->whole()) && !st->holds_copy(st->old())) return false;
  // Only a whole copy is put back: the new one when its list shows it whole, else the earlier one
  // when it is whole by its list or, without one, by its default.xbe.
  const std::wstring copy = copies_aside_in(st->root, st->own_root).put_back;
  const GamePlaceJudged place = game_place_judged(st->game);
  // A whole copy by its list in the game folder's place is the installed one: the copies aside go.
  if (place.place == GamePlace::kWhole) return false;
  const auto kept = [st, &copy](Aside why, DWORD error) {
    st->keep = true;
    st->aside = copy;
    st->aside_why = copy.empty() ? Aside::kNone : why;
    st->aside_error = error;
    return false;
  };
  // No whole copy aside, and none by its list in the game folder's place: nothing is put back, and
  // the copies aside stay as they are (an install replaces them with its whole new copy).
  if (copy.empty()) return kept(Aside::kNone, 0);
  switch (place.place) {
    case GamePlace::kFree:
      break;
    case GamePlace::kHeld:
      return kept(Aside::kHeld, place.error);
    case GamePlace::kUnlisted:
      return kept(Aside::kUnlistedThere, 0);
    case GamePlace::kPart:
      return kept(Aside::kPartThere, 0);
    case GamePlace::kOther:
      return kept(Aside::kFolderThere, 0);
    case GamePlace::kMount:
      return kept(Aside::kMountThere, 0);
    case GamePlace::kMountFile:
      return kept(Aside::kMountFileThere, 0);
    case GamePlace::kFile:
      return kept(Aside::kFileThere, 0);
    case GamePlace::kUnopenable:
      return kept(Aside::kUnopenable, place.error);
    case GamePlace::kWhole:
      return false;
  }
  // The free place made free: an empty folder goes (another program that holds it keeps it there
  // a while), a link goes itself.
  {
    HostEntry game(st->game, st->own_game);
    switch (game.kind()) {
      case HostEntry::kMissing:
        break;
      case HostEntry::kLink:
        if (!unix_remove(st->game, false)) return kept(Aside::kLinkThere, kHostErrorLink);
        break;
      case HostEntry::kFolder:
      case HostEntry::kFile:
        if (!game.remove()) return kept(Aside::kHeld, game.error());
        break;
      case HostEntry::kFailed:
        return kept(game.error() == ERROR_SHARING_VIOLATION ? Aside::kHeld : Aside::kUnopenable,
                    game.error());
    }
  }
  if (!MoveFileExW(copy.c_str(), st->game.c_str(), 0)) {
    return kept(Aside::kNotPutBack, GetLastError());
  }
  // Put back without its list, it is whole only as far as its default.xbe tells: no reason for
  // the other copy to go, which stays until an install replaces both.
  if (game_place_judged(st->game).place != GamePlace::kWhole) {
    st->keep = true;
    st->aside.clear();
    st->aside_why = Aside::kNone;
  }
  return true;
}

bool stage_kept_make_room(Stage* st, DWORD* error) {
  *error = 0;
  if (!st->keep) return true;
  for (const std::wstring& copy : {st->whole(), st->old()}) {
    if (copy == st->aside || !st->holds_copy(copy)) continue;
    if (stage_set_left(*st, copy, error).empty()) return false;
  }
  if (st->aside == st->whole()) {
    if (!MoveFileExW(st->whole().c_str(), st->old().c_str(), 0)) {
      *error = GetLastError();
      return false;
    }
    st->aside = st->old();
  }
  return true;
}

bool stage_kept_clear(Stage* st, DWORD* error) {
  *error = 0;
  if (!st->keep) return true;
  if (st->holds_copy(st->old()) && stage_set_left(*st, st->old(), error).empty()) return false;
  st->keep = false;
  st->aside.clear();
  st->aside_why = Aside::kNone;
  return true;
}

// The copies in the folder of the new copy, removed: the one being made always, the others unless
// they are kept (st->keep), each only as far as it can be. A whole copy (`new`, `old`) first goes
// into the folder `left`: a start takes a copy under its own name for the game files to put back,
// so a removal stopped part way (a kill, a power cut, a file another program holds) must leave no
// part of one there. One that cannot be moved is removed where it is only beside a game folder
// that holds the game (a start removes what stays of it then); else it stays whole. What of the
// copies stays (noted in st->left) goes into `left` too, whose content is removed as far as it can
// be, without a word: what stays there (a folder another volume is mounted on, a file no handle
// deletes) was told by the install that left it, and stands in the way of no later install. True
// when the copies' names are free for an install (kept copies aside).
bool stage_copies_remove(Stage* st) {
  bool free = true;
  for (const std::wstring& copy : {st->copying(), st->whole(), st->old()}) {
    if (st->keep && copy != st->copying()) continue;
    std::wstring at = copy;
    if (copy != st->copying() && st->holds_copy(copy)) {
      DWORD error = 0;
      at = stage_set_left(*st, copy, &error);
      if (at.empty()) {
        if (!game_holds_whole_copy(*st)) {
          st->left.note(error);
          free = false;
          continue;
        }
        at = copy;
      }
    }
    // The host's mounts as they are now: one inside what was moved has moved with it.
    RemovalScope scope(st->root);
    const uint64_t before = st->left.left;
    entry_remove(at, st->own(at), scope, &st->left);
    DWORD error = 0;
    if (st->left.left != before && at == copy && stage_set_left(*st, copy, &error).empty()) {
      free = false;
    }
  }
  Removal earlier;
  RemovalScope scope(st->root);
  entry_remove(st->left_over(), st->own(st->left_over()), scope, &earlier);
  return free;
}

// Ends the job's hold: removes the copies in the folder, then the lock file and the folder. When
// something stays (copies kept aside for the next start, what could not be removed), the lock file
// stays with it: the folder is still the installer's, and the next start of the launcher puts a
// kept copy back and removes the rest.
void stage_close(Stage* st) {
  if (st->lock == INVALID_HANDLE_VALUE) return;
  stage_copies_remove(st);
  // Kept copies hold the folder; once nothing but the lock file is in it (a kept copy put back,
  // none beside it), it goes.
  if (stage_holds_more(*st)) {
    CloseHandle(st->lock);
    st->lock = INVALID_HANDLE_VALUE;
    return;
  }
  // Deleted as it closes (the handle was judged the lock file itself), so no other launcher finds
  // the folder without it while it is still held.
  FILE_DISPOSITION_INFO gone{TRUE};
  const bool marked = SetFileInformationByHandle(st->lock, FileDispositionInfo, &gone, sizeof gone);
  CloseHandle(st->lock);
  st->lock = INVALID_HANDLE_VALUE;
  Removal lock;
  if (!marked) {
    RemovalScope scope(st->root);
    entry_remove(st->lock_path(), st->own(st->lock_path()), scope, &lock);
  }
  HostEntry(st->root, st->own_root).remove();
}

// The message of an install that found the game files aside, where a stopped install left them,
// and could not put them back (`shown_root`: the folder of the new copy as the player names it).
void aside_told(InstallJob* job, const Stage& st, const wchar_t* game_dir,
                const wchar_t* shown_root) {
  const std::wstring copy = shown_root + st.aside.substr(st.root.size());
  if (st.aside_why == Aside::kNotPutBack || st.aside_why == Aside::kHeld) {
    // Nothing is in the way: what helps is to close the program that holds the game folder or
    // uses the copy.
    fail(job, kInstallFailed,
         L"The game files lie aside in %ls, where an install that was stopped left them, and "
         L"could not be put back in %ls%ls. %ls Close any program that uses %ls, then start the "
         L"launcher again: it puts them back.",
         copy.c_str(), game_dir,
         st.aside_why == Aside::kHeld ? L", which another program has open" : L"",
         system_reason(st.aside_error).c_str(),
         st.aside_why == Aside::kHeld ? L"that folder" : L"them");
    return;
  }
  const bool mount =
      st.aside_why == Aside::kMountThere || st.aside_why == Aside::kMountFileThere;
  const wchar_t* what =
      st.aside_why == Aside::kFolderThere ? L"a folder that holds other files"
      : st.aside_why == Aside::kPartThere
          ? L"a folder that holds part of a copy of the game files, not all of its files"
      : st.aside_why == Aside::kUnlistedThere
          ? L"a folder that holds game files without the list of a copy's files"
      : st.aside_why == Aside::kMountThere
          ? L"a folder where another volume or file system is mounted, which the launcher does "
            L"not move"
      : st.aside_why == Aside::kMountFileThere
          ? L"a file where another file is mounted, which the launcher does not move"
      : st.aside_why == Aside::kFileThere ? L"a file"
      : st.aside_why == Aside::kLinkThere ? L"a link that could not be removed"
                                          : L"something that cannot be opened";
  const std::wstring why =
      st.aside_why == Aside::kUnopenable ? L" " + system_reason(st.aside_error) : std::wstring();
  // A mount point is moved by nothing but its unmount.
  fail(job, kInstallFailed,
       L"The game files lie aside in %ls, where an install that was stopped left them, and cannot "
       L"be put back: in their place, %ls is %ls.%ls %ls, then start the launcher again: it puts "
       L"them back.",
       copy.c_str(), game_dir, what, why.c_str(), mount ? L"Unmount it" : L"Move or remove it");
}

StageHold::~StageHold() {
  stage_close(st);
  if (job->status == kInstallInstalled && st->left.left > 0) left_told(job, *st, shown_root);
}

// The whole new copy takes the game folder's place: the installed copy goes aside, the new one
// takes its name, and the old one is removed with the folder of the new copy afterwards. Either
// rename failing leaves the installed copy in place. A game folder that is a link is removed itself
// (what it leads to stays as it is, as the rename of a link of Windows' own leaves it): under Wine
// its rename would move the folder it leads to, which the removal of the old copy would then empty.
bool stage_take_place(InstallJob* job, Stage* st, const wchar_t* game_dir) {
  const HostEntry::Kind kind = HostEntry(st->game, st->own_game).kind();
  const bool installed = kind != HostEntry::kMissing;
  const bool link = kind == HostEntry::kLink;
  if (installed) {
    if (held_told(job, st->game, game_dir)) return false;
    if (link) {
      if (!unix_remove(st->game, false)) {
        not_replaced(job, game_dir, kHostErrorLink);
        return false;
      }
    } else if (!MoveFileExW(st->game.c_str(), st->old().c_str(), 0)) {
      const DWORD error = GetLastError();
      // A game program that started since holds the folder (which is why it cannot be moved).
      if (game_folder_held(st->game.c_str()) == GameFolderHold::kGame) {
        game_running(job, game_dir);
      } else {
        not_replaced(job, game_dir, error);
      }
      return false;
    }
    install_step(InstallStep::kBetweenRenames, st->game);
  }
  if (!st->holds_copy(st->whole()) || !MoveFileExW(st->whole().c_str(), st->game.c_str(), 0)) {
    const DWORD error = GetLastError();
    if (link) {
      // The link is gone already: the new copy stays for the next start, which puts it in place.
      st->keep = true;
      no_new_copy(job, game_dir, system_reason(error));
      return false;
    }
    // Undone at once; should that fail too, both copies lie aside and the next start of the
    // launcher puts the new one in place: told so, not as a copy that stays as it was.
    if (installed && !MoveFileExW(st->old().c_str(), st->game.c_str(), 0)) {
      st->keep = true;
      const std::wstring shown = new_copy_shown(game_dir);
      fail(job, kInstallFailed,
           L"The installed game files in %ls could not be replaced, nor put back: they lie aside "
           L"in %ls\\%ls, and the new copy beside them, in %ls\\%ls. %ls Close any program that "
           L"uses them, then start the launcher again: it puts the new copy in place.",
           game_dir, shown.c_str(), kInstallStageOld, shown.c_str(), kInstallStageNew,
           system_reason(error).c_str());
      return false;
    }
    not_replaced(job, game_dir, error);
    return false;
  }
  return true;
}

}  // namespace installer

using installer::Stage;
using installer::StageOpen;

void install_leftovers_clean(const wchar_t* game_dir) {
  Stage st;
  if (!game_dir_acceptable(game_dir) || !stage_paths(game_dir, &st)) return;
  DWORD error = 0;
  if (stage_open(&st, false, &error) != StageOpen::kOpened) return;
  stage_recover(&st);
  stage_close(&st);
}

GameFilesAside install_aside_found(const wchar_t* game_dir) {
  Stage st;
  if (!game_dir_acceptable(game_dir) || !stage_paths(game_dir, &st)) return GameFilesAside::kNone;
  // As a start judges it (stage_recover), and as the game program's start tells it: beside a game
  // folder that holds a whole copy, the copies aside are what goes; a copy without its list aside
  // is told only where the game folder holds no copy. Where the place is free (a start found the
  // rename refused) or another program holds what is there, what helps is to close what uses them;
  // where something else lies there, to move it away.
  const GameFilesJudged judged = game_files_judged(st.game);
  if (judged.verdict == GameFilesVerdict::kAsideUnlisted) return GameFilesAside::kReinstall;
  if (judged.verdict != GameFilesVerdict::kAside) return GameFilesAside::kNone;
  switch (judged.place.place) {
    case GamePlace::kFree:
    case GamePlace::kHeld:
      return GameFilesAside::kNotPutBack;
    case GamePlace::kMount:
    case GamePlace::kMountFile:
      return GameFilesAside::kMounted;
    default:
      return GameFilesAside::kInTheWay;
  }
}
