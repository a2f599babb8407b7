// The words of an install's messages; see install_words_win32.h.
#include "launcher/install_words_win32.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "launcher/game_folder.h"
#include "launcher/install_worker.h"
#include "program/game_claim.h"
#include "program/install_aside.h"
#include "runtime/core/host_file.h"

namespace installer {

namespace {

// Formats into the job's message, whole: the buffer grows until the text fits (vswprintf tells
// only that it did not).
void set_message_v(InstallJob* job, const wchar_t* format, va_list args) {
  std::wstring text(1024, L'\0');
  for (;;) {
    va_list again;
    va_copy(again, args);
    const int n = std::vswprintf(text.data(), text.size(), format, again);
    va_end(again);
    if (n >= 0) {
      text.resize(static_cast<size_t>(n));
      break;
    }
    if (text.size() >= (1u << 20)) {  // no message of the installer's is near this
      text.clear();
      break;
    }
    text.resize(text.size() * 2);
  }
  job->message = text;
}

// Free bytes beyond which a volume that the system calls full when a file or folder is made has
// run out of entries for files, not of bytes: far more than the entry of one takes.
constexpr uint64_t kRoomForAnEntry = 1ull << 20;

// Whether the folder at `folder` (a long path) lists nothing: listed by a handle that needs no
// more than the right to list, which a program that holds the folder shares where it shares reading.
bool folder_listed_empty(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  const HANDLE f = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool empty = true;
  do {
    const std::wstring name = fd.cFileName;
    if (name != L"." && name != L"..") empty = false;
  } while (empty && FindNextFileW(f, &fd));
  FindClose(f);
  return empty;
}

}  // namespace

void fail(InstallJob* job, int32_t status, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  set_message_v(job, format, args);
  va_end(args);
  job->status = status;
}

void cancelled(InstallJob* job) { fail(job, kInstallCancelled, L"Cancelled."); }

void status_line(InstallJob* job, const wchar_t* text) {
  if (job->dialog != nullptr) SetDlgItemTextW(static_cast<HWND>(job->dialog), kInstallStatusLine, text);
}
// The system's words for an error code, without the line end (of a link that stays, or a folder
// another volume is mounted on, the installer's own: the system has none).
std::wstring system_reason(DWORD error) {
  if (error == 0) return L"The system gave no reason.";
  if (error == kHostErrorLink) {
    return L"A link there cannot be removed without removing what it leads to.";
  }
  if (error == kErrorMountPoint) {
    return L"A folder or file there is where another volume or file system is mounted, and "
           L"nothing on it is changed or removed.";
  }
  if (error == kErrorHostRemover) {
    return L"The host's own tool that removes them stopped before it was done.";
  }
  if (error == kErrorOddName) {
    return L"A name there is one that Windows cannot use, and the host's own tool could not "
           L"rename it to remove it.";
  }
  // Wine answers the host's input/output error (a failing disk, a file system shut down) with the
  // error of a device that is not ready, whose words ("Not ready.") tell nothing of it.
  if (error == ERROR_NOT_READY && host_under_wine()) {
    return L"An input/output error: the disk or drive could not read or write the data.";
  }
  const std::string words = host_error_words(error);
  if (!words.empty()) return host_wide((words + ".").c_str());
  wchar_t code[64];
  std::swprintf(code, 64, L"The system's error %lu.", static_cast<unsigned long>(error));
  return code;
}

// The reason why a file or folder could not be made in `folder` (a long path): the system's words,
// but where the system says that the volume is full (ERROR_DISK_FULL) while it still has free
// bytes, that it can hold no more files or folders. A volume without free entries for files (a
// Linux volume without free inodes, under Wine) is told so: Wine reports ERROR_DISK_FULL there as
// for a volume without free bytes, and GetDiskFreeSpaceExW still gives its free bytes.
std::wstring made_reason(DWORD error, const std::wstring& folder) {
  ULARGE_INTEGER avail;
  if (error != ERROR_DISK_FULL ||
      !GetDiskFreeSpaceExW((folder + L'\\').c_str(), &avail, nullptr, nullptr) ||
      avail.QuadPart < kRoomForAnEntry) {
    return system_reason(error);
  }
  wchar_t text[160];
  std::swprintf(text, sizeof text / sizeof text[0],
                L"The volume can hold no more files or folders, though it still has %.1f MB free.",
                static_cast<double>(avail.QuadPart) / 1048576.0);
  return text;
}

// The message of a copy that failed on its reading side (the source) or its writing side (the new
// copy of the game files, made in `new_copy_dir` beside the game folder), with the system's reason
// (`made`: the reason why the file could not be made, when that is what failed).
void copy_failed(InstallJob* job, const InstallFileEntry* entry, const wchar_t* new_copy_dir,
                 const std::wstring& made) {
  const DWORD error = job->fault_error;
  if (job->fault == kInstallFaultWrite) {
    fail(job, kInstallFailed,
         L"%ls could not be written into the new copy of the game files in %ls. %ls", entry->path,
         new_copy_dir, made.empty() ? system_reason(error).c_str() : made.c_str());
    return;
  }
  std::wstring reason;
  if (error == ERROR_HANDLE_EOF) {
    reason = job->image != nullptr
                 ? L"The disc image ends before this file's data: the image is incomplete."
                 : L"The file ended before its listed size: it changed while it was copied.";
  } else {
    reason = system_reason(error);
  }
  // A device's read error (not a missing or a held file) is what a scratched or dirty disc gives.
  const bool device = error != 0 && error != ERROR_HANDLE_EOF && error != ERROR_FILE_NOT_FOUND &&
                      error != ERROR_PATH_NOT_FOUND && error != ERROR_ACCESS_DENIED &&
                      error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION;
  fail(job, kInstallFailed, L"%ls could not be read from your copy of the game. %ls%ls", entry->path,
       reason.c_str(), device ? L" If it is on a disc, the disc may be scratched or dirty." : L"");
}

// A default.xbe that is not installed, told on standard error with what was found and its values
// ("<path> is damaged or incomplete: ..."), as the game program tells it; `after` ends the line.
void judgement_logged(const std::string& shown, const XbeJudgement& j,
                      const std::string& after) {
  std::fprintf(stderr, "torvale_launcher: %s %s%s\n", shown.c_str(), xbe_judgement_said(j).c_str(),
               after.c_str());
  std::fflush(stderr);
}

// The source's default.xbe as the player names it: its path in a folder, or in a disc image.
std::string source_xbe_shown(const InstallJob* job, const InstallFileEntry* xbe) {
  if (job->image != nullptr) {
    return host_utf8((std::wstring(xbe->path) + L" in the disc image " + job->source).c_str());
  }
  const std::wstring source = job->source;
  const bool root = !source.empty() && source.back() == L'\\';  // a drive root keeps its backslash
  return host_utf8((source + (root ? L"" : L"\\") + xbe->path).c_str());
}

// The messages of an install that did not take the installed copy's place.
void game_running(InstallJob* job, const wchar_t* game_dir) {
  fail(job, kInstallFailed,
       L"The game is running from %ls. Close the game, then install the game files again.",
       game_dir);
}
// A game program, or another program, holds the game folder (program/game_claim.h): told, and
// true; false when none does.
bool held_told(InstallJob* job, const std::wstring& game, const wchar_t* game_dir) {
  switch (game_folder_held(game.c_str())) {
    case GameFolderHold::kGame:
      game_running(job, game_dir);
      return true;
    case GameFolderHold::kOtherProgram:
      // Of an empty game folder (none installed), that the game files cannot be installed there.
      fail(job, kInstallFailed,
           folder_listed_empty(game)
               ? L"Another program has the game folder %ls open, so the game files cannot be "
                 L"installed there. Close that program, then install the game files again."
               : L"Another program has the game folder %ls open, so the installed game files "
                 L"cannot be replaced. Close that program, then install the game files again.",
           game_dir);
      return true;
    case GameFolderHold::kFree:
      break;
  }
  return false;
}
void not_replaced(InstallJob* job, const wchar_t* game_dir, DWORD error) {
  fail(job, kInstallFailed,
       L"The installed game files in %ls could not be replaced, so they stay as they were. %ls "
       L"Close any program that uses them, then install again.",
       game_dir, system_reason(error).c_str());
}
std::wstring new_copy_shown(const wchar_t* game_dir) {
  return game_dir + std::wstring(kInstallStageSuffix);
}
void no_new_copy(InstallJob* job, const wchar_t* game_dir, const std::wstring& reason) {
  fail(job, kInstallFailed,
       L"The new copy of the game files could not be made in %ls, beside the game folder. %ls",
       new_copy_shown(game_dir).c_str(), reason.c_str());
}

}  // namespace installer
