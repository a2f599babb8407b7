// The install worker on Windows: the job's run, from the source's listing and checks to the new
// copy taking the game folder's place. The words are in install_words_win32.cpp, the removals in
// install_removal_win32.cpp, the folder of the new copy and its states (the rule that keeps a copy)
// in install_stage_win32.cpp, the copy and its flush in install_copy_win32.cpp.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "launcher/disc_image.h"
#include "launcher/game_folder.h"
#include "launcher/install_copy_win32.h"
#include "launcher/install_paths_win32.h"
#include "launcher/install_stage_win32.h"
#include "launcher/install_words_win32.h"
#include "launcher/install_worker.h"
#include "launcher/release_check.h"
#include "program/game_claim.h"
#include "program/install_aside.h"
#include "runtime/core/host_file.h"

namespace installer {
namespace {

// Takes every top-level entry named `name` (in any letter case) out of the job's file list.
void list_entry_drop(InstallJob* job, const wchar_t* name) {
  uint64_t kept = 0;
  for (uint64_t i = 0; i < job->count; ++i) {
    if (_wcsicmp(job->files[i].path, name) == 0) {
      job->total -= job->files[i].size;
      continue;
    }
    if (kept != i) job->files[kept] = job->files[i];
    ++kept;
  }
  job->count = kept;
}

void run(InstallJob* job) {
  job->status = kInstallFailed;

  // The destination must be a real folder below a drive root: an empty game folder path would
  // turn every write into one at the root of the current drive.
  wchar_t game_full[kLauncherPathChars];
  Stage st;
  if (!game_dir_acceptable(job->game_dir) || !full_path(job->game_dir, game_full) ||
      !game_dir_acceptable(game_full) || !stage_paths(game_full, &st)) {
    fail(job, kInstallFailed,
         L"The game folder could not be found: the launcher's folder path is empty or too long. "
         L"Move the launcher to a folder with a shorter path.");
    return;
  }
  // Shown without the trailing separator it may have.
  for (size_t n = std::wcslen(game_full); n > 3 && game_full[n - 1] == L'\\'; --n) game_full[n - 1] = 0;

  // 1. The source.
  DWORD attrs = GetFileAttributesW(job->source);
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    fail(job, kInstallFailed, L"%ls could not be opened.", job->source);
    return;
  }
  const bool folder = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folder) {
    size_t n = std::wcslen(job->source);
    if (n > 3 && job->source[n - 1] == L'\\') job->source[n - 1] = 0;
  }

  // A source inside the game folder or the new copy's (or, for a folder, one that holds them)
  // would have its own files truncated through their destinations, or removed with the old copy.
  wchar_t source_full[kLauncherPathChars];
  wchar_t stage_full[kLauncherPathChars + 16];
  std::swprintf(stage_full, sizeof stage_full / sizeof stage_full[0], L"%ls%ls", game_full,
                kInstallStageSuffix);
  if (full_path(job->source, source_full) &&
      (path_inside_folder(source_full, game_full) || path_inside_folder(source_full, stage_full) ||
       (folder && path_inside_folder(game_full, source_full)))) {
    fail(job, kInstallFailed,
         L"%ls is the game folder or holds it. Choose your own copy of the game, not the "
         L"installed game files.",
         job->source);
    return;
  }

  // A running game program's files are not replaced under it, and one install at a time makes
  // the new copy.
  if (game_folder_held(st.game.c_str()) == GameFolderHold::kGame) {
    game_running(job, game_full);
    return;
  }
  DWORD error = 0;
  switch (stage_open(&st, true, &error)) {
    case StageOpen::kOpened:
      break;
    case StageOpen::kBusy:
      fail(job, kInstallFailed,
           L"The game files are being installed into %ls by another launcher. Let that install "
           L"end, then install again if need be.",
           game_full);
      return;
    case StageOpen::kInTheWay:
      fail(job, kInstallFailed,
           L"%ls is in the way: the installer makes the new copy of the game files there. Move or "
           L"rename it, then install again.",
           stage_full);
      return;
    default:
      no_new_copy(job, game_full, made_reason(error, st.game));
      return;
  }
  const StageHold hold{job, &st, stage_full};
  // What a launcher stopped during an install left here goes first: a copy set aside goes back in
  // place (an install over a game folder without its copy would replace nothing), and what else is
  // left goes, or out of the way. A copy that cannot be put back stays where it is, and so do the
  // game folder's files: the player is told what lies where.
  if (stage_recover(&st)) {
    // The release installed is the one put back (install_run read none where the copy lay aside).
    job->installed_release = xbe_release_read(long_join(st.game, L"default.xbe").c_str());
  }
  // A whole copy aside that something else keeps from its place: told, and nothing is copied.
  // Beside game files without their list (the installed copy, put there by hand or by a launcher
  // before the lists), and where parts of copies only lie aside, the install goes on: what lies
  // aside stays until the new copy is whole, then makes room for it (stage_kept_make_room) and goes
  // once the new copy has taken the game folder's place.
  if (st.keep && !st.aside.empty() && st.aside_why != Aside::kUnlistedThere) {
    aside_told(job, st, game_full, stage_full);
    return;
  }
  // Another program that holds the game folder, which no rename then moves.
  if (held_told(job, st.game, game_full)) return;
  // A game folder where another volume or file system is mounted is not moved by any rename.
  const GamePlace place = game_place_judged(st.game).place;
  if (place == GamePlace::kMount || place == GamePlace::kMountFile) {
    fail(job, kInstallFailed,
         L"The game files cannot be installed in %ls: another volume or file system is mounted "
         L"there, and the installer puts the new copy in the game folder's place, which a mount "
         L"point cannot give up. Unmount it, then install again.",
         game_full);
    return;
  }
  const bool names_free = stage_copies_remove(&st);
  const DWORD left_error = st.left.error;
  st.left = Removal{};  // told by the install that left it, if any
  if (!names_free) {
    fail(job, kInstallFailed,
         L"%ls holds what an earlier install left, which could not be removed. %ls Remove that "
         L"folder, then install again.",
         stage_full, system_reason(left_error).c_str());
    return;
  }

  // 2, 3. The file list.
  if (folder) {
    if (!folder_list_files(job, L"")) {
      if (install_cancelled(job)) cancelled(job);
      else if (!job->message.empty()) job->status = kInstallFailed;
      else fail(job, kInstallFailed, L"Out of memory while listing the game's files.");
      return;
    }
  } else {
    HANDLE h = CreateFileW(job->source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      job->image = nullptr;
      fail(job, kInstallFailed, L"%ls could not be opened.", job->source);
      return;
    }
    job->image = h;
    uint32_t root_sector = 0, root_size = 0;
    if (!disc_image_find_volume(job, &root_sector, &root_size)) {
      fail(job, kInstallFailed, L"This file is not an Xbox disc image.");
      return;
    }
    if (!disc_image_list_dir(job, root_sector, root_size, L"", 0)) {
      if (install_cancelled(job)) cancelled(job);
      else if (!job->message.empty()) job->status = kInstallFailed;
      else fail(job, kInstallFailed, L"The disc image is damaged: its file list could not be read.");
      return;
    }
  }

  // A list of a copy's files at the top of the source (a copy of a game folder) is none of the
  // game's files: the new copy gets a list of its own.
  list_entry_drop(job, kCopyListName);

  // 4. The top-level default.xbe (the last one listed). In a folder, something of that name that
  // is no file (a folder, a pipe, a device, a link that leads nowhere) is told as the game program
  // finds it, and never opened for reading.
  if (folder) {
    const std::wstring source = long_path(job->source);
    const XbePlace place = source.empty()
                               ? XbePlace::kNothing
                               : xbe_place_at(long_join(source, L"default.xbe").c_str());
    if (place != XbePlace::kFile && place != XbePlace::kNothing) {
      const std::string found = xbe_place_text(place);  // ASCII
      fail(job, kInstallFailed,
           L"No default.xbe file there: %ls. Choose the top folder of the game, the disc drive, "
           L"or an Xbox disc image of Torvale: The Ember Road.",
           std::wstring(found.begin(), found.end()).c_str());
      return;
    }
  }
  const InstallFileEntry* xbe = nullptr;
  for (uint64_t i = 0; i < job->count; ++i) {
    if (_wcsicmp(job->files[i].path, L"default.xbe") == 0) xbe = &job->files[i];
  }
  if (xbe == nullptr) {
    fail(job, kInstallFailed,
         L"No default.xbe there. Choose the top folder of the game, the disc drive, or an Xbox "
         L"disc image of Torvale: The Ember Road.");
    return;
  }

  // 5. What default.xbe is, judged as the game program judges it, then its release. Whole-ness
  // comes first: a damaged copy is told as damaged, never as another version, and one that may
  // still carry a whole header and certificate is not installed as that release for the game
  // program to refuse.
  status_line(job, L"Checking the game's version...");
  job->source_release = kReleaseNone;
  const XbeJudgement judged = xbe_entry_judge(job, xbe);
  int32_t release = judged.whole() ? release_check_sha1(job, xbe, judged) : kReleaseNone;
  if (release == kReleaseCheckCancelled) {
    cancelled(job);
    return;
  }
  // The box says it in plain words; what was found, with its values, goes to standard error.
  if (!judged.whole() || release == kReleaseCheckUnreadable) {
    XbeJudgement told = judged;
    if (judged.whole()) {
      told.verdict = XbeVerdict::kDamaged;
      told.reason = "it could not be read";
    }
    judgement_logged(source_xbe_shown(job, xbe), told);
    fail(job, kInstallFailed,
         L"The default.xbe of this copy is damaged or incomplete, so the game cannot start from "
         L"it. Copy the game's files or make the disc image again, and install from the new copy.");
    return;
  }
  job->source_release = release;
  if (release == kReleaseNone && judged.verdict == XbeVerdict::kAnotherGame) {
    judgement_logged(source_xbe_shown(job, xbe), judged);
    fail(job, kInstallWrongVersion,
         L"This is another game, not Torvale: The Ember Road for the original Xbox (title "
         L"QX-417). Choose your copy of Torvale: The Ember Road.");
    return;
  }
  if (release == kReleaseNone) {
    fail(job, kInstallWrongVersion,
         L"This is a different version of the game than the one this port was made from "
         L"(Torvale: The Ember Road for the original Xbox, title QX-417, the US or European "
         L"release). Other versions do not work with it.");
    return;
  }

  // 6. Another release installed: replaced only when asked, and then only by the whole new copy.
  const bool other_release =
      job->installed_release != kReleaseNone && job->installed_release != release;
  if (other_release && (job->mode & kInstallModeReplace) == 0) {
    fail(job, kInstallWrongVersion,
         L"This is the %ls release of the game, but the %ls release is installed. To change to "
         L"the %ls release, run Setup again and choose this copy.",
         release_name(release), release_name(job->installed_release), release_name(release));
    return;
  }

  // A copy with a file the game could not open there (its path in the game folder too long for
  // the game's file layer) would be of no use: refused before anything is copied.
  if (!listed_paths_fit_game(job, game_full)) {
    job->status = kInstallFailed;
    return;
  }

  // 7. Free space for the new copy beside the installed one.
  if (!enough_space(job, st)) return;

  // 8. The new copy, in list order, then judged again as written: it takes the game folder's
  // place only when its default.xbe is still what was checked.
  if (!CreateDirectoryW(st.copying().c_str(), nullptr)) {
    const DWORD error = GetLastError();
    no_new_copy(job, game_full, made_reason(error, st.root));
    return;
  }
  for (uint64_t i = 0; i < job->count; ++i) {
    if (!copy_entry(job, &job->files[i], st, stage_full)) return;
  }
  if (!copy_list_write(job, st, stage_full) || !copy_flush(job, st, stage_full)) return;
  const XbeJudgement written = xbe_judge_wide_path(long_join(st.copying(), xbe->path).c_str());
  if (!written.whole() || written.verdict != judged.verdict) {
    judgement_logged(host_utf8((std::wstring(stage_full) + L"\\copying\\" + xbe->path).c_str()),
                     written,
                     " (as checked before the copy it " + xbe_judgement_said(judged) + ")");
    fail(job, kInstallFailed,
         L"The default.xbe of the new copy is not the one that was checked, so the installed game "
         L"files stay as they were. Install again from a copy that does not change meanwhile.");
    return;
  }
  // Whole as written (every listed file there with its size) before it may count as a copy.
  if (copy_judged(st.copying()) != CopyJudged::kWhole) {
    fail(job, kInstallFailed,
         L"The new copy of the game files in %ls is not whole as written (a file of it changed "
         L"meanwhile), so the installed game files stay as they were. Install again.",
         stage_full);
    return;
  }
  if (install_cancelled(job)) {
    cancelled(job);
    return;
  }
  const bool kept = st.keep;
  DWORD kept_error = 0;
  if (!stage_kept_make_room(&st, &kept_error)) {
    fail(job, kInstallFailed,
         L"What an earlier install left aside in %ls could not be moved out of the way of the new "
         L"copy, so the installed game files stay as they were. %ls Close any program that uses "
         L"it, then install again.",
         stage_full, system_reason(kept_error).c_str());
    return;
  }
  if (!MoveFileExW(st.copying().c_str(), st.whole().c_str(), 0)) {
    no_new_copy(job, game_full, system_reason(GetLastError()));
    return;
  }
  if (!stage_kept_clear(&st, &kept_error)) {
    fail(job, kInstallFailed,
         L"The new copy of the game files is whole, in %ls\\%ls, but what an earlier install left "
         L"aside beside it could not be moved out of its way, so the installed game files stay as "
         L"they were. %ls Close any program that uses it, then install again.",
         stage_full, kInstallStageNew, system_reason(kept_error).c_str());
    return;
  }
  if (other_release) status_line(job, L"Removing the other release's game files...");
  if (!stage_take_place(job, &st, game_full)) {
    // The copies that lay aside have gone to make room for it: the new copy stays aside instead.
    if (kept) st.keep = true;
    return;
  }
  job->status = kInstallInstalled;
  job->message.clear();
}

}  // namespace
}  // namespace installer

unsigned long install_worker(InstallJob* job) {
  installer::run(job);
  if (job->image != nullptr) {
    CloseHandle(static_cast<HANDLE>(job->image));
    job->image = nullptr;
  }
  file_list_free(job);
  // The last act: the dialog may end (and the job be freed) as soon as this arrives.
  if (job->dialog != nullptr) PostMessageW(static_cast<HWND>(job->dialog), kInstallMsgDone, 0, 0);
  return 0;
}
