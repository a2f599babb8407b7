// The install worker on Windows: listing a folder, reading the source, making the new copy beside
// the installed one and putting it in the game folder's place.
#include <windows.h>
#include <bcrypt.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "launcher/disc_image.h"
#include "launcher/game_folder.h"
#include "launcher/install_worker.h"
#include "launcher/release_check.h"
#include "program/game_claim.h"
#include "program/install_aside.h"
#include "runtime/core/host_file.h"

namespace {

// The one read buffer of all jobs (only one runs at a time).
alignas(4096) uint8_t g_chunk[kInstallChunkBytes];

// Formats into the job's message, cut to its size.
void set_message_v(InstallJob* job, const wchar_t* format, va_list args) {
  wchar_t text[2048];
  int n = std::vswprintf(text, sizeof text / sizeof text[0], format, args);
  if (n < 0) text[0] = 0;
  text[sizeof text / sizeof text[0] - 1] = 0;
  size_t len = std::wcslen(text);
  if (len > kInstallMessageChars - 1) len = kInstallMessageChars - 1;
  std::wmemcpy(job->message, text, len);
  job->message[len] = 0;
}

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

bool is_dot_name(const wchar_t* n) {
  return (n[0] == L'.' && n[1] == 0) || (n[0] == L'.' && n[1] == L'.' && n[2] == 0);
}

// The absolute, normalised form of `path` (".." and "." resolved); false when it does not fit.
bool full_path(const wchar_t* path, wchar_t* out) {
  DWORD n = GetFullPathNameW(path, kLauncherPathChars, out, nullptr);
  if (n == 0 || n >= static_cast<DWORD>(kLauncherPathChars)) {
    out[0] = 0;
    return false;
  }
  return true;
}

// `base` (a long path) and a relative path below it.
std::wstring long_join(const std::wstring& base, const wchar_t* relative) {
  if (!base.empty() && base.back() == L'\\') return base + relative;
  return base + L'\\' + relative;
}

// The characters of a long path's root: "\\?\C:\" (7), "\\?\UNC\server\share\" (up to its
// fourth backslash after the prefix); 0 when it has none of these forms.
size_t long_root_length(const std::wstring& p) {
  if (p.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    size_t at = 8;
    for (int part = 0; part < 2; ++part) {
      at = p.find(L'\\', at);
      if (at == std::wstring::npos) return p.size();
      ++at;
    }
    return at;
  }
  if (p.size() >= 6 && p.compare(0, 4, L"\\\\?\\") == 0 && p[5] == L':') {
    return p.size() >= 7 && p[6] == L'\\' ? 7 : 6;
  }
  return 0;
}

// The installer's own error of a removal that does not enter a folder on which another volume or
// file system is mounted (a code of the range the system leaves to programs).
constexpr DWORD kErrorMountPoint = 0x20000001;

// The system's words for an error code, without the line end (of a link that stays, or a folder
// another volume is mounted on, the installer's own: the system has none).
std::wstring system_reason(DWORD error) {
  if (error == 0) return L"The system gave no reason.";
  if (error == kHostErrorLink) {
    return L"A link there cannot be removed without removing what it leads to.";
  }
  if (error == kErrorMountPoint) {
    return L"A folder there is where another volume or file system is mounted, and nothing on it "
           L"is removed.";
  }
  const std::string words = host_error_words(error);
  if (!words.empty()) return host_wide((words + ".").c_str());
  wchar_t code[64];
  std::swprintf(code, 64, L"The system's error %lu.", static_cast<unsigned long>(error));
  return code;
}

// Free bytes beyond which a volume that the system calls full when a file or folder is made has
// run out of entries for files, not of bytes: far more than the entry of one takes.
constexpr uint64_t kRoomForAnEntry = 1ull << 20;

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
                 const std::wstring& made = std::wstring()) {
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
                      const std::string& after = "") {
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
      fail(job, kInstallFailed,
           L"Another program has the game folder %ls open, so the installed game files cannot be "
           L"replaced. Close that program, then install the game files again.",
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
// The new copy's folder beside the game folder, as the player names it.
std::wstring new_copy_shown(const wchar_t* game_dir);
void no_new_copy(InstallJob* job, const wchar_t* game_dir, const std::wstring& reason) {
  fail(job, kInstallFailed,
       L"The new copy of the game files could not be made in %ls, beside the game folder. %ls",
       new_copy_shown(game_dir).c_str(), reason.c_str());
}

// --- removals that never go through a link ------------------------------------------------------
//
// The installer removes what it finds in folders that other programs may have touched (the earlier
// copy, what a stopped install left, the other release's files). Each name is judged before it is
// removed (HostEntry, runtime/core/host_file.h) and a folder is entered only when it is no link, so
// nothing outside those folders is removed. Under Wine a Unix link shows to Windows programs as
// what it leads to, and every call of the system by its name follows it: the delete, the rename
// and the removal of a handle opened without following links all remove or move the file or folder
// it leads to. There it is removed by the host's own tool, which unlinks the name itself.

// How long the host's tool may take to remove a link before the link is left where it is.
constexpr DWORD kUnixUnlinkWaitMs = 10000;

// A command-line argument as the system's rules split it back.
std::wstring argument_quoted(const std::wstring& text) {
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : text) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(2 * slashes, L'\\');
  return out + L"\"";
}

// Under Wine: removes the entry at `path` (a long path) with the host's rm, which unlinks a link
// itself and never follows one: the Unix link that is `path` (`tree` false), or the folder that is
// `path` with what is in it (`tree` true; a link inside is removed itself, never entered). Wine
// starts a Unix program without a handle to wait on, so the wait is for the name to be gone. False
// (the entry stays) when not under Wine, when the tool cannot be started, or when the name is
// still there after kUnixUnlinkWaitMs.
bool unix_remove(const std::wstring& path, bool tree) {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  using ToUnix = char*(CDECL*)(const wchar_t*);
  using ToDos = wchar_t*(CDECL*)(const char*);
  const auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
  const auto to_dos = reinterpret_cast<ToDos>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
  if (to_unix == nullptr || to_dos == nullptr) return false;
  char* unix_name = to_unix(path.c_str());
  wchar_t* rm = to_dos("/bin/rm");
  bool started = false;
  if (unix_name != nullptr && rm != nullptr) {
    started = host_unix_start(rm, std::wstring(tree ? L"rm -rf -- " : L"rm -f -- ") +
                                      argument_quoted(host_wide(unix_name)));
  }
  if (unix_name != nullptr) HeapFree(GetProcessHeap(), 0, unix_name);
  if (rm != nullptr) HeapFree(GetProcessHeap(), 0, rm);
  if (!started) return false;
  const ULONGLONG until = GetTickCount64() + kUnixUnlinkWaitMs;
  for (;;) {
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
      return true;
    }
    if (GetTickCount64() >= until) return false;
    Sleep(10);
  }
}

// What a removal left: how many names stay, and why the first of them does.
struct Removal {
  uint64_t left = 0;
  DWORD error = 0;
  void note(DWORD why) {
    if (left++ == 0) error = why;
  }
};

// Where a removal may go: the volume of the folder it clears, and none of the folders on which
// another volume or file system is mounted. On Windows such a folder is a reparse point (removed
// itself, as a link is), and its volume's serial number is another; under Wine it is a plain
// folder, of another serial number only when it is another file system (a bind mount of a folder
// of the same one has the same), and only the host's table of mounts names every one.
class RemovalScope {
 public:
  // `folder` (a long path): the folder whose volume the removal stays on. The mount points are
  // those of the moment: a rename of a folder moves what is mounted inside it.
  explicit RemovalScope(const std::wstring& folder) : mounts_(host_unix_mount_points()) {
    serial_known_ = volume_serial(folder, &serial_);
  }
  // Whether the folder at `path`, whose own path is `own`, is where another volume or file system
  // is mounted.
  bool mounted_on(const std::wstring& path, const std::wstring& own) const {
    for (const std::wstring& point : mounts_) {
      if (host_same_path(point, own)) return true;
    }
    DWORD serial = 0;
    return serial_known_ && volume_serial(path, &serial) && serial != serial_;
  }

 private:
  static bool volume_serial(const std::wstring& path, DWORD* serial) {
    const HANDLE h = CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    *serial = info.dwVolumeSerialNumber;
    return known;
  }
  std::vector<std::wstring> mounts_;
  DWORD serial_ = 0;
  bool serial_known_ = false;
};

// The short name (8.3) that the system lists for the entry `name` of the folder `folder` (a long
// path); empty when it lists none. Listed through a handle that shares deletion: the folder's own
// removal holds it with delete access meanwhile (FindFirstFileW, which does not share it, fails).
std::wstring short_name_of(const std::wstring& folder, const std::wstring& name) {
  const HANDLE h =
      CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::wstring();
  alignas(8) unsigned char block[16384];
  FILE_INFO_BY_HANDLE_CLASS step = FileIdBothDirectoryRestartInfo;
  std::wstring brief;
  while (brief.empty() && GetFileInformationByHandleEx(h, step, block, sizeof block)) {
    step = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(block + at);
      if (name.compare(0, std::wstring::npos, e->FileName, e->FileNameLength / sizeof(wchar_t)) ==
          0) {
        brief.assign(e->ShortName, e->ShortNameLength / sizeof(wchar_t));
        break;
      }
      if (e->NextEntryOffset == 0) break;
      at += e->NextEntryOffset;
    }
  }
  CloseHandle(h);
  return brief;
}

// Removes the entry at `path` (a long path) whose own path is `own` (host_own_path): a file, a
// link itself (never what it leads to), or a folder with everything in it, unless another volume
// or file system is mounted on it (`scope`): that one is neither entered nor removed. What cannot
// be removed stays, noted in `r`. Under Wine a name that the host's file system holds and Windows
// names cannot (a '"', a '*' in it), which the system lists but opens by no path of that name, is
// opened by the short name the system lists for it: a file or a folder of that name is removed by
// its handle, a link by the host's tool by its Unix name, as any link.
void entry_remove(const std::wstring& path, const std::wstring& own, const RemovalScope& scope,
                  Removal* r, bool short_named = false) {
  HostEntry entry(path, own);
  switch (entry.kind()) {
    case HostEntry::kMissing:
      return;
    case HostEntry::kLink:
      if (!unix_remove(path, false)) r->note(kHostErrorLink);
      return;
    case HostEntry::kFolder: {
      if (scope.mounted_on(path, own)) {
        r->note(kErrorMountPoint);
        return;
      }
      std::vector<std::wstring> names;
      if (!host_folder_names(path, own, &names)) {
        r->note(GetLastError());
        return;
      }
      const uint64_t before = r->left;
      for (const std::wstring& name : names) {
        entry_remove(long_join(path, name.c_str()), long_join(own, name.c_str()), scope, r);
      }
      if (entry.remove() || r->left != before) return;
      // Emptied of all it shows, and still not empty: under Wine it holds a Unix link that leads
      // nowhere, which Wine shows no Windows program. The host's tool removes the folder with it.
      if (entry.error() == ERROR_DIR_NOT_EMPTY && host_folder_names(path, own, &names) &&
          names.empty() && unix_remove(path, true)) {
        return;
      }
      r->note(entry.error());
      return;
    }
    case HostEntry::kFile:
      if (!entry.remove()) r->note(entry.error());
      return;
    case HostEntry::kFailed:
      if (entry.error() == ERROR_INVALID_NAME && !short_named) {
        const size_t slash = path.rfind(L'\\');
        const std::wstring folder = path.substr(0, slash);
        const std::wstring brief = short_name_of(folder, path.substr(slash + 1));
        if (!brief.empty()) {
          entry_remove(long_join(folder, brief.c_str()), own, scope, r, true);
          return;
        }
      }
      r->note(entry.error());
      return;
  }
}

// --- the folder of the new copy ----------------------------------------------------------------

// Why a copy that lies aside was not put in the game folder's place.
enum class Aside {
  kNone,
  kFolderThere,  // a folder that holds something, not put there by the installer
  kFileThere,    // a file of the game folder's name
  kLinkThere,    // a link that could not be removed
  kUnopenable,   // something that cannot be opened (the error says why)
  kNotPutBack,   // the place is free, and the rename into it was refused (the error says why)
};

std::wstring new_copy_shown(const wchar_t* game_dir) {
  return game_dir + std::wstring(kInstallStageSuffix);
}

// "<game folder>.installing" and what it holds; all paths in the long form, each with its own path
// (host_own_path) beside it, against which what lies there is judged before it is renamed or
// removed.
struct Stage {
  std::wstring game;      // the game folder
  std::wstring own_game;  // its own path
  std::wstring root;      // the folder of the new copy, beside it
  std::wstring own_root;  // its own path, once it is judged a folder of its own
  HANDLE lock = INVALID_HANDLE_VALUE;
  bool keep = false;  // the copies stay as they are for the next start (none could be put back)
  Removal left;       // what the removal of the copies left there
  // The copy that lies aside and could not be put back (keep), and why.
  std::wstring aside;
  Aside aside_why = Aside::kNone;
  DWORD aside_error = 0;

  std::wstring lock_path() const { return root + L'\\' + kInstallStageLock; }
  std::wstring copying() const { return root + L"\\copying"; }  // the copy being made
  // The copy once whole and judged, and the earlier copy while it is replaced.
  std::wstring whole() const { return root + L'\\' + kInstallStageNew; }
  std::wstring old() const { return root + L'\\' + kInstallStageOld; }
  // What of a copy could not be removed, moved out of the way of the next install's copies.
  std::wstring left_over() const { return root + L"\\left"; }
  // The own path of one of those.
  std::wstring own(const std::wstring& path) const { return own_root + path.substr(root.size()); }
  // Whether one of those is a folder of its own, which may be renamed as a copy of the game files
  // (under Wine the rename of a link moves what it leads to).
  bool holds_copy(const std::wstring& path) const {
    return HostEntry(path, own(path)).kind() == HostEntry::kFolder;
  }
};

bool stage_paths(const wchar_t* game_dir, Stage* st) {
  st->game = long_path(game_dir);
  if (st->game.empty() || long_root_length(st->game) >= st->game.size()) return false;
  st->own_game = host_own_path(st->game);
  if (st->own_game.empty()) return false;
  st->root = st->game + kInstallStageSuffix;
  return true;
}

enum class StageOpen { kOpened, kAbsent, kBusy, kInTheWay, kFailed };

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

// Whether the game folder holds a copy of the game files: a folder of its own whose default.xbe
// is judged the game's US or European release.
bool game_holds_the_game(const Stage& st) {
  // Judged with no handle of the folder open: under Wine nothing in a folder that a handle with
  // delete access holds is found by name (FindFirstFileW does not share deletion), and the
  // judgement would read the file as unreadable.
  if (HostEntry(st.game, st.own_game).kind() != HostEntry::kFolder) return false;
  return xbe_judge_wide_path(long_join(st.game, L"default.xbe").c_str()).the_game();
}

// After a kill between the two renames of a change the game folder is missing: the whole new copy
// takes its place, or else the old copy goes back. Only folders of their own are renamed, and only
// into a free place: an empty game folder (made again by an install started since) goes, and so
// does a link of that name (what it leads to stays, as stage_take_place leaves it). Anything else
// there is not the installer's, since the change left nothing there, and stays as it is; so do the
// copies beside it (st->keep, with the copy and why in st->aside). With one copy aside only (a
// kill before the change, or while the old copy was removed after it) a game folder that holds the
// game is the installed copy, and the copy aside goes with the rest. True when a copy was put back.
bool stage_recover(Stage* st) {
  const bool fresh = st->holds_copy(st->whole());
  const bool earlier = st->holds_copy(st->old());
  if (!fresh && !earlier) return false;
  const std::wstring copy = fresh ? st->whole() : st->old();
  bool folder_there = false;  // a folder that holds something
  const auto kept = [st, &copy](Aside why, DWORD error) {
    st->keep = true;
    st->aside = copy;
    st->aside_why = why;
    st->aside_error = error;
    return false;
  };
  {
    HostEntry game(st->game, st->own_game);
    switch (game.kind()) {
      case HostEntry::kMissing:
        break;
      case HostEntry::kLink:
        if (!unix_remove(st->game, false)) return kept(Aside::kLinkThere, kHostErrorLink);
        break;
      case HostEntry::kFolder:
        if (game.remove()) break;
        folder_there = true;
        break;
      case HostEntry::kFile:
        if (game.reparse_point() && game.remove()) break;
        return kept(Aside::kFileThere, 0);
      case HostEntry::kFailed:
        return kept(Aside::kUnopenable, game.error());
    }
  }
  if (folder_there) {
    if (!(fresh && earlier) && game_holds_the_game(*st)) return false;
    return kept(Aside::kFolderThere, 0);
  }
  if (MoveFileExW(copy.c_str(), st->game.c_str(), 0)) return true;
  return kept(Aside::kNotPutBack, GetLastError());
}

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
        if (!game_holds_the_game(*st)) {
          st->left.note(error);
          free = false;
          continue;
        }
        at = copy;
      }
    }
    // The host's mounts as they are now: one inside what was moved has moved with it.
    const RemovalScope scope(st->root);
    const uint64_t before = st->left.left;
    entry_remove(at, st->own(at), scope, &st->left);
    DWORD error = 0;
    if (st->left.left != before && at == copy && stage_set_left(*st, copy, &error).empty()) {
      free = false;
    }
  }
  Removal earlier;
  entry_remove(st->left_over(), st->own(st->left_over()), RemovalScope(st->root), &earlier);
  return free;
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

// Ends the job's hold: removes the copies in the folder, then the lock file and the folder. When
// something stays (copies kept aside for the next start, what could not be removed), the lock file
// stays with it: the folder is still the installer's, and the next start of the launcher puts a
// kept copy back and removes the rest.
void stage_close(Stage* st) {
  if (st->lock == INVALID_HANDLE_VALUE) return;
  stage_copies_remove(st);
  if (st->keep || stage_holds_more(*st)) {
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
    entry_remove(st->lock_path(), st->own(st->lock_path()), RemovalScope(st->root), &lock);
  }
  HostEntry(st->root, st->own_root).remove();
}

// The message of an install that found the game files aside, where a stopped install left them,
// and could not put them back (`shown_root`: the folder of the new copy as the player names it).
void aside_told(InstallJob* job, const Stage& st, const wchar_t* game_dir,
                const wchar_t* shown_root) {
  const std::wstring copy = shown_root + st.aside.substr(st.root.size());
  if (st.aside_why == Aside::kNotPutBack) {
    fail(job, kInstallFailed,
         L"The game files lie aside in %ls, where an install that was stopped left them, and "
         L"could not be put back in %ls. %ls Close any program that uses them, then start the "
         L"launcher again: it puts them back.",
         copy.c_str(), game_dir, system_reason(st.aside_error).c_str());
    return;
  }
  const wchar_t* what = st.aside_why == Aside::kFolderThere ? L"a folder that holds other files"
                        : st.aside_why == Aside::kFileThere ? L"a file"
                        : st.aside_why == Aside::kLinkThere ? L"a link that could not be removed"
                                                            : L"something that cannot be opened";
  const std::wstring why =
      st.aside_why == Aside::kUnopenable ? L" " + system_reason(st.aside_error) : std::wstring();
  fail(job, kInstallFailed,
       L"The game files lie aside in %ls, where an install that was stopped left them, and cannot "
       L"be put back: in their place, %ls is %ls.%ls Move or remove it, then start the launcher "
       L"again: it puts them back.",
       copy.c_str(), game_dir, what, why.c_str());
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
           : L"The launcher tries again at its next start.");
}

// The end of every job that took the folder, however it ends: after an install, what of the
// earlier copy stays is told with the success.
struct StageHold {
  InstallJob* job;
  Stage* st;
  const wchar_t* shown_root;
  ~StageHold() {
    stage_close(st);
    if (job->status == kInstallInstalled && st->left.left > 0) left_told(job, *st, shown_root);
  }
};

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
           L"in %ls\%ls, and the new copy in %ls\%ls. %ls Close any program that uses them, "
           L"then start the launcher again: it puts the new copy in place.",
           game_dir, shown.c_str(), kInstallStageOld, shown.c_str(), kInstallStageNew,
           system_reason(error).c_str());
      return false;
    }
    not_replaced(job, game_dir, error);
    return false;
  }
  return true;
}

// --- the copy ----------------------------------------------------------------------------------

// Free space check: the bytes available to the caller on the volume of the new copy (beside the
// installed one, which stays until the new one is whole) must reach total + 64 MiB; the message of
// a reinstall says so. True (and no message) when the query fails.
bool enough_space(InstallJob* job, const Stage& st) {
  ULARGE_INTEGER avail;
  if (!GetDiskFreeSpaceExW((st.root + L'\\').c_str(), &avail, nullptr, nullptr)) return true;
  if (avail.QuadPart >= job->total + kInstallSpaceMargin) return true;
  std::vector<std::wstring> names;
  const bool installed = host_folder_names(st.game, st.own_game, &names) && !names.empty();
  fail(job, kInstallFailed,
       installed ? L"There is not enough free space: the game needs %.1f GB for its new copy, "
                   L"beside the installed one, which stays until the new copy is whole."
                 : L"There is not enough free space: the game needs %.1f GB.",
       static_cast<double>(job->total) / 1073741824.0);
  return false;
}

// Copies one entry into the new copy. False with status and message on failure.
bool copy_entry(InstallJob* job, const InstallFileEntry* entry, const Stage& st,
                const wchar_t* new_copy_dir) {
  job->fault = kInstallFaultNone;
  job->fault_error = 0;
  // The listing keeps names that could leave the folder out; this makes sure of it for every
  // file actually written.
  if (!relative_path_stays_inside(entry->path)) {
    job->fault = kInstallFaultWrite;
    job->fault_error = ERROR_INVALID_NAME;
    copy_failed(job, entry, new_copy_dir);
    return false;
  }
  const std::wstring dest = long_join(st.copying(), entry->path);
  wchar_t line[kLauncherPathChars + 16];
  std::swprintf(line, sizeof line / sizeof line[0], L"Copying %ls", entry->path);
  status_line(job, line);
  const DWORD folder_error = parent_dirs_create(dest.c_str());
  // Made where nothing is (the new copy's folder is made anew for the job): never opened through a
  // link of its name.
  HANDLE out = CreateFileW(dest.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    // The folder that could not be made is why its file cannot be (the system says: no such path).
    DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND && folder_error != 0) error = folder_error;
    job->fault = kInstallFaultWrite;
    job->fault_error = error;
    copy_failed(job, entry, new_copy_dir, made_reason(error, st.copying()));
    return false;
  }
  const int r = source_file_read(job, entry, out, nullptr);
  if (r != kReadDone) {
    // The file being copied goes, by its handle (never by its name).
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(out, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(out);
  if (r == kReadDone) return true;
  if (r == kReadCancelled) {
    cancelled(job);
  } else {
    copy_failed(job, entry, new_copy_dir);
  }
  return false;
}

// The new copy's files on the disk before it takes the installed copy's place, so that not even a
// power cut afterwards leaves a game folder whose files were never written. Done once all are
// copied, while the system has been writing them out meanwhile.
bool copy_flush(InstallJob* job, const Stage& st, const wchar_t* new_copy_dir) {
  for (uint64_t i = 0; i < job->count; ++i) {
    const InstallFileEntry* entry = &job->files[i];
    const HANDLE f = CreateFileW(long_join(st.copying(), entry->path).c_str(), GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = f != INVALID_HANDLE_VALUE && FlushFileBuffers(f);
    job->fault = kInstallFaultWrite;
    job->fault_error = flushed ? 0 : GetLastError();
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    if (!flushed) {
      copy_failed(job, entry, new_copy_dir);
      return false;
    }
  }
  return true;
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
  if (held_told(job, st.game, game_full)) return;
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
  if (st.keep) {
    aside_told(job, st, game_full, stage_full);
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
      else if (job->message[0] != 0) job->status = kInstallFailed;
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
      else if (job->message[0] != 0) job->status = kInstallFailed;
      else fail(job, kInstallFailed, L"The disc image is damaged: its file list could not be read.");
      return;
    }
  }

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
  if (!copy_flush(job, st, stage_full)) return;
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
  if (!MoveFileExW(st.copying().c_str(), st.whole().c_str(), 0)) {
    no_new_copy(job, game_full, system_reason(GetLastError()));
    return;
  }
  if (install_cancelled(job)) {
    cancelled(job);
    return;
  }
  if (other_release) status_line(job, L"Removing the other release's game files...");
  if (!stage_take_place(job, &st, game_full)) return;
  job->status = kInstallInstalled;
  job->message[0] = 0;
}

}  // namespace

std::wstring long_path(const wchar_t* path) {
  if (path == nullptr || path[0] == 0) return std::wstring();
  std::wstring full = host_long_path(std::wstring(path));
  if (full.compare(0, 4, L"\\\\?\\") != 0 && full.compare(0, 4, L"\\\\.\\") != 0) {
    return std::wstring();  // not a path the system could make absolute
  }
  const size_t root = long_root_length(full);
  while (full.size() > root && full.size() > 4 && full.back() == L'\\') full.pop_back();
  return full;
}

bool folder_list_files(InstallJob* job, const wchar_t* prefix) {
  // Nesting of the folder being listed: one more than the backslashes of its prefix.
  int depth = 0;
  if (prefix[0] != 0) {
    depth = 1;
    for (const wchar_t* p = prefix; *p; ++p) depth += *p == L'\\';
  }
  if (install_cancelled(job)) return false;
  std::wstring folder = long_path(job->source);
  if (folder.empty()) return true;
  if (prefix[0] != 0) folder = long_join(folder, prefix);
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW(long_join(folder, L"*").c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return true;
  bool ok = true;
  do {
    if (is_dot_name(fd.cFileName)) continue;
    const DWORD a = fd.dwFileAttributes;
    if (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    if (install_cancelled(job)) {
      ok = false;
      break;
    }
    wchar_t rel[kLauncherPathChars];
    if (!listed_path_join(job, prefix, fd.cFileName, rel)) {
      ok = false;
      break;
    }
    if (a & FILE_ATTRIBUTE_DIRECTORY) {
      // A linked folder may lead back into the tree: it is not entered, and the nesting is
      // bounded, so a tree that points into itself cannot make the walk endless.
      if (a & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      if (depth + 1 > kInstallMaxDepth) continue;
      ok = folder_list_files(job, rel);
    } else {
      ok = file_list_add(job, rel, (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow,
                         0);
    }
  } while (ok && FindNextFileW(f, &fd));
  FindClose(f);
  return ok;
}

void* source_entry_open(const InstallJob* job, const InstallFileEntry* entry) {
  const std::wstring folder = long_path(job->source);
  if (folder.empty() || !relative_path_stays_inside(entry->path)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  const HANDLE h = CreateFileW(long_join(folder, entry->path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                               nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

int source_file_read(InstallJob* job, const InstallFileEntry* entry, void* destination, void* hash) {
  HANDLE src;
  uint64_t offset;
  bool own = false;
  auto failed = [job](int32_t side, DWORD error) {
    job->fault = side;
    job->fault_error = error;
    return kReadFailed;
  };
  if (job->image != nullptr) {
    src = static_cast<HANDLE>(job->image);
    offset = entry->image_offset;
  } else {
    src = static_cast<HANDLE>(source_entry_open(job, entry));
    if (src == nullptr) return failed(kInstallFaultRead, GetLastError());
    own = true;
    offset = 0;
  }
  int result = kReadDone;
  uint64_t remaining = entry->size;
  while (remaining > 0) {
    uint32_t chunk = remaining < kInstallChunkBytes ? static_cast<uint32_t>(remaining)
                                                    : kInstallChunkBytes;
    if (install_cancelled(job)) {
      result = kReadCancelled;
      break;
    }
    if (!read_at(src, offset, g_chunk, chunk)) {
      result = failed(kInstallFaultRead, GetLastError());
      break;
    }
    if (hash != nullptr &&
        !BCRYPT_SUCCESS(BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(hash), g_chunk, chunk, 0))) {
      result = failed(kInstallFaultRead, 0);
      break;
    }
    if (destination != nullptr) {
      DWORD written = 0;
      if (!WriteFile(static_cast<HANDLE>(destination), g_chunk, chunk, &written, nullptr)) {
        result = failed(kInstallFaultWrite, GetLastError());
        break;
      }
      if (written != chunk) {
        // Part of the chunk only, without an error: the volume took no more.
        result = failed(kInstallFaultWrite, ERROR_DISK_FULL);
        break;
      }
      job->copied += chunk;
      install_post_progress(job);
    }
    offset += chunk;
    remaining -= chunk;
  }
  if (own) CloseHandle(src);
  return result;
}

void folder_clear(const wchar_t* folder) {
  // "C:" alone names the current folder of drive C, whatever it is.
  if (folder == nullptr || (folder[0] != 0 && folder[1] == L':' && folder[2] == 0)) return;
  const std::wstring full = long_path(folder);
  if (full.empty() || long_root_length(full) >= full.size()) return;
  const std::wstring own = host_own_path(full);
  std::vector<std::wstring> names;
  if (own.empty() || !host_folder_names(full, own, &names)) return;
  const RemovalScope scope(full);
  Removal left;
  for (const std::wstring& name : names) {
    entry_remove(long_join(full, name.c_str()), long_join(own, name.c_str()), scope, &left);
  }
}

unsigned long parent_dirs_create(const wchar_t* path) {
  std::wstring p = path;
  // Below the root: in the long form after "\\?\C:\" or "\\?\UNC\server\share\", otherwise from
  // the fourth character on (after "C:\").
  size_t from = long_root_length(p);
  if (from == 0) from = 3;
  DWORD error = 0;
  for (size_t i = from; i < p.size(); ++i) {
    if (p[i] != L'\\') continue;
    p[i] = 0;
    // The first folder that could not be made is why the ones below it cannot be.
    if (CreateDirectoryW(p.c_str(), nullptr)) {
      error = 0;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS && error == 0) {
      error = GetLastError();
    }
    p[i] = L'\\';
  }
  return error;
}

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
  if (!game_dir_acceptable(game_dir) || !stage_paths(game_dir, &st) ||
      install_copy_aside(st.game).empty()) {
    return GameFilesAside::kNone;
  }
  {
    HostEntry entry(st.game, st.own_game);
    std::vector<std::wstring> names;
    if (entry.kind() == HostEntry::kMissing ||
        (entry.kind() == HostEntry::kFolder && host_folder_names(st.game, st.own_game, &names) &&
         names.empty())) {
      return GameFilesAside::kNotPutBack;
    }
  }
  // As a start judges it (stage_recover): beside one copy aside, a game folder that holds the game
  // is the installed copy, and the copy aside is what goes.
  st.own_root = host_own_path(st.root);
  const bool both = st.holds_copy(st.whole()) && st.holds_copy(st.old());
  if (!both && game_holds_the_game(st)) return GameFilesAside::kNone;
  return GameFilesAside::kInTheWay;
}

unsigned long install_worker(InstallJob* job) {
  run(job);
  if (job->image != nullptr) {
    CloseHandle(static_cast<HANDLE>(job->image));
    job->image = nullptr;
  }
  file_list_free(job);
  // The last act: the dialog may end (and the job be freed) as soon as this arrives.
  if (job->dialog != nullptr) PostMessageW(static_cast<HWND>(job->dialog), kInstallMsgDone, 0, 0);
  return 0;
}
