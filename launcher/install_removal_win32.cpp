// Removals that never go through a link, nor into a mount; see install_removal_win32.h.
#include "launcher/install_removal_win32.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "launcher/game_folder.h"
#include "launcher/install_paths_win32.h"
#include "launcher/install_words_win32.h"
#include "launcher/install_worker.h"
#include "program/install_aside.h"
#include "runtime/core/host_file.h"

namespace installer {

namespace {

// How long the host's tool may take to remove a link before the link is left where it is.
constexpr DWORD kUnixUnlinkWaitMs = 10000;

// The path on the host of the entry `name` of the folder at `folder` (a long path): the folder's
// Unix name, a slash and the name as the host's file system holds it (Wine shows the host's names,
// UTF-8, as they are, also where Windows cannot use them); empty when not under Wine.
std::string unix_entry_path(const std::wstring& folder, const std::wstring& name) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  const auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix_folder = to_unix != nullptr ? to_unix(folder.c_str()) : nullptr;
  if (unix_folder == nullptr) return std::string();
  const std::string path = std::string(unix_folder) + "/" + host_utf8(name.c_str());
  HeapFree(GetProcessHeap(), 0, unix_folder);
  return path;
}

// Whether Windows can name the entry `name` of a folder as it is: no character it refuses in a
// name (those below a blank, < > : " / \ | ? *), and no dot or blank at its end.
bool windows_name_usable(const std::wstring& name) {
  if (name.empty() || name.back() == L'.' || name.back() == L' ') return false;
  for (wchar_t c : name) {
    if (c < 32 || std::wcschr(L"<>:\"/\\|?*", c) != nullptr) return false;
  }
  return true;
}

// Whether the folder at `folder` (own path `own_folder`) lists the name `name`.
bool folder_lists(const std::wstring& folder, const std::wstring& own_folder,
                  const std::wstring& name) {
  std::vector<std::wstring> names;
  return !host_folder_names(folder, own_folder, &names) ||
         std::find(names.begin(), names.end(), name) != names.end();
}

// Under Wine: moves the entry `name` of the folder at `folder` (a long path, own path
// `own_folder`), whose name Windows cannot use (a folder's that ends in a dot or a blank, one with
// a line end, a '"', a '*' or a backslash in it), into a folder of the installer's own made for it
// there, as "<that folder>\entry", with the host's mv (started with its arguments, no shell), which
// moves the entry itself (a link is not followed, and a mount point is not moved): afterwards it is
// judged and removed with that folder as any other. The folder's name is the first free one of
// "torvale_removed_<n>": made anew, which never follows a link and fails where anything has the
// name (a link that leads nowhere too, which Wine shows no Windows program), so nothing is made or
// moved through a link. The host's words on the move go to a file of that folder, made there anew
// too: they tell that mv has ended, moved or not (it says "renamed ..." when it has). The wait is
// for them, or for the name to leave the folder, at most kUnixUnlinkWaitMs; what is told is whether
// the entry left its name. The new folder's name; empty (and nothing of the installer's left there)
// when not under Wine, or when the entry stays where it is (the host refused: a mount point).
std::wstring unix_rename_plain(const std::wstring& folder, const std::wstring& own_folder,
                               const std::wstring& name) {
  const std::string from = unix_entry_path(folder, name);
  using ToDos = wchar_t*(CDECL*)(const char*);
  const auto to_dos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (from.empty() || to_dos == nullptr) return std::wstring();
  std::wstring plain;
  for (int n = 1; n <= 1000; ++n) {
    const std::wstring candidate = L"torvale_removed_" + std::to_wstring(n);
    if (CreateDirectoryW(long_join(folder, candidate.c_str()).c_str(), nullptr)) {
      plain = candidate;
      break;
    }
    const DWORD e = GetLastError();
    if (e != ERROR_ALREADY_EXISTS && e != ERROR_FILE_EXISTS) break;
  }
  if (plain.empty()) return std::wstring();
  const std::wstring moved = long_join(folder, plain.c_str());
  const std::wstring said_path = long_join(moved, L"rename.txt");
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE said = CreateFileW(said_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  const std::string to = unix_entry_path(moved, L"entry");
  wchar_t* mv = to_dos("/bin/mv");
  const bool started =
      said != INVALID_HANDLE_VALUE && !to.empty() && mv != nullptr &&
      host_unix_start(mv, {L"mv", L"-v", L"-T", L"--", host_wide(from.c_str()),
                           host_wide(to.c_str())},
                      said);
  if (mv != nullptr) HeapFree(GetProcessHeap(), 0, mv);
  const ULONGLONG until = GetTickCount64() + kUnixUnlinkWaitMs;
  while (started) {
    LARGE_INTEGER size{};
    if ((GetFileSizeEx(said, &size) && size.QuadPart > 0) ||
        !folder_lists(folder, own_folder, name) || GetTickCount64() >= until) {
      break;
    }
    Sleep(10);
  }
  if (said != INVALID_HANDLE_VALUE) CloseHandle(said);
  // Moved, whether or not the wait saw it end.
  if (started && !folder_lists(folder, own_folder, name)) return plain;
  DeleteFileW(said_path.c_str());
  RemoveDirectoryW(moved.c_str());
  return std::wstring();
}

// The host's remover beside the launcher, under Wine: its path, or empty.
const std::wstring& host_remover() {
  static const std::wstring path = [] {
    if (!host_under_wine()) return std::wstring();
    const std::wstring at = launcher_dir_path(kHostRemoverName);
    const DWORD attributes =
        at.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(host_long_path(at).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0
               ? at
               : std::wstring();
  }();
  return path;
}

// The error of the system for an error of the host's that the remover told.
DWORD host_error(int e) {
  switch (e) {
    case 1:   // EPERM
    case 13:  // EACCES
      return ERROR_ACCESS_DENIED;
    case 30:  // EROFS
      return ERROR_WRITE_PROTECT;
    case 5:  // EIO, as Wine answers it
      return ERROR_NOT_READY;
    case 17:  // EEXIST
    case 39:  // ENOTEMPTY
      return ERROR_DIR_NOT_EMPTY;
    case 36:  // ENAMETOOLONG
      return ERROR_FILENAME_EXCED_RANGE;
    case 12:  // ENOMEM
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

// Whether the host's process `pid` is still running (not ended, nor ended and not yet reaped).
bool host_process_running(unsigned long pid) {
  using ToDos = wchar_t*(CDECL*)(const char*);
  static const auto to_dos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  wchar_t* stat =
      to_dos != nullptr ? to_dos(("/proc/" + std::to_string(pid) + "/stat").c_str()) : nullptr;
  if (stat == nullptr) return false;
  const HANDLE h =
      CreateFileW(stat, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HeapFree(GetProcessHeap(), 0, stat);
  if (h == INVALID_HANDLE_VALUE) return false;
  char text[512];
  DWORD got = 0;
  const bool read = ReadFile(h, text, sizeof text - 1, &got, nullptr) != 0;
  CloseHandle(h);
  if (!read) return false;
  const std::string line(text, got);
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ||
         (line[close + 2] != 'Z' && line[close + 2] != 'X');
}

// A path the remover told (below the folder held, '/' between its names, "\\" and "\n" for a
// backslash and a line end) as a path of Windows' below `folder`.
std::wstring host_told_path(const std::wstring& folder, const std::string& told) {
  std::string plain;
  for (size_t i = 0; i < told.size(); ++i) {
    if (told[i] == '\\' && i + 1 < told.size()) {
      plain += told[++i] == 'n' ? '\n' : '\\';
    } else {
      plain += told[i] == '/' ? '\\' : told[i];
    }
  }
  return folder + L'\\' + host_wide(plain.c_str());
}

// Under Wine, with the host's remover: removes the entries `names` of the folder at `folder`
// (own path `own_folder`) through it, every entry it lists there when `names` is empty, what stays
// noted in `r`. False (nothing done) when it is not there, or not to be used: the system's own
// calls remove them then.
bool host_removal(const std::wstring& folder, const std::wstring& own_folder,
                  const std::vector<std::wstring>& names, Removal* r) {
  const std::wstring& remover = host_remover();
  if (remover.empty() || g_removal_by_windows) return false;
  // The folder, by a handle judged the folder of its own path (no link): the remover works
  // through it, whatever another program puts at its name meanwhile.
  const HANDLE dir = CreateFileW(
      folder.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (dir == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    for (size_t i = 0; i < std::max<size_t>(names.size(), 1); ++i) r->note(e);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(dir, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      !host_same_path(host_final_path(dir), own_folder)) {
    CloseHandle(dir);
    for (size_t i = 0; i < std::max<size_t>(names.size(), 1); ++i) r->note(kHostErrorLink);
    return true;
  }
  // Its report, in a file of this process's own.
  static LONG made = 0;
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring report_path = std::wstring(temp, n > 0 && n <= MAX_PATH ? n : 0) +
                                   L"torvale_remove_" + std::to_wstring(GetCurrentProcessId()) +
                                   L"_" + std::to_wstring(InterlockedIncrement(&made)) + L".txt";
  const HANDLE report = CreateFileW(report_path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  const HANDLE reader = report == INVALID_HANDLE_VALUE
                            ? INVALID_HANDLE_VALUE
                            : CreateFileW(report_path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
  // The tests' steps, told by the remover and answered by a file of the report's name.
  const bool steps = g_install_step != nullptr;
  std::vector<std::wstring> args = {L"torvale_host_remove"};
  if (steps) args.push_back(L"--steps");
  if (names.empty()) args.push_back(L"--all");
  args.push_back(L"--");
  args.insert(args.end(), names.begin(), names.end());
  const bool started =
      reader != INVALID_HANDLE_VALUE && host_unix_start(remover.c_str(), args, report, dir);
  std::vector<std::wstring> answers;
  bool ended = false;
  if (started) {
    std::string text;
    size_t parsed = 0;
    unsigned long pid = 0;
    const ULONGLONG since = GetTickCount64();
    ULONGLONG looked = since;
    for (bool gone = false;;) {
      char block[4096];
      DWORD got = 0;
      while (ReadFile(reader, block, sizeof block, &got, nullptr) && got > 0)
        text.append(block, got);
      for (size_t lf; !ended && (lf = text.find('\n', parsed)) != std::string::npos;) {
        const std::string line = text.substr(parsed, lf - parsed);
        parsed = lf + 1;
        if (line == "end") {
          ended = true;
        } else if (line == "left mount") {
          r->note(kErrorMountPoint);
        } else if (line.rfind("left ", 0) == 0) {
          r->note(host_error(std::atoi(line.c_str() + 5)));
        } else if (line.rfind("pid ", 0) == 0) {
          pid = std::strtoul(line.c_str() + 4, nullptr, 10);
        } else if (line.rfind("step ", 0) == 0) {
          const size_t kind = line.find(' ', 5);
          if (kind == std::string::npos || kind + 3 > line.size()) continue;
          install_step(
              line[kind + 1] == 'F' ? InstallStep::kFolderEntering : InstallStep::kEntryJudging,
              host_told_path(folder, line.substr(kind + 3)));
          answers.push_back(report_path + L"." + host_wide(line.substr(5, kind - 5).c_str()));
          const HANDLE answer = CreateFileW(answers.back().c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
          if (answer != INVALID_HANDLE_VALUE) CloseHandle(answer);
        }
      }
      if (ended || gone) break;
      // A remover that never started, or that ended without its end told (killed): what it did
      // not tell of may stay.
      const ULONGLONG now = GetTickCount64();
      if (pid == 0 && now - since >= kUnixUnlinkWaitMs) break;
      if (pid != 0 && now - looked >= 20) {
        looked = now;
        gone = !host_process_running(pid);  // read once more, for what it told before its end
        if (gone) continue;
      }
      Sleep(1);
    }
  }
  if (!ended) r->note(started ? kErrorHostRemover : GetLastError());
  for (const std::wstring& answer : answers) DeleteFileW(answer.c_str());
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  if (report != INVALID_HANDLE_VALUE) CloseHandle(report);
  DeleteFileW(report_path.c_str());
  CloseHandle(dir);
  return true;
}

}  // namespace

RemovalScope::RemovalScope(const std::wstring& folder) : mounts_(host_unix_mount_points()) {
  serial_known_ = volume_serial_at(folder, &serial_);
}

void RemovalScope::refresh() { mounts_ = host_unix_mount_points(); }

bool RemovalScope::mounted_on(const std::wstring& path, const std::wstring& own) const {
  return mounted_at(path, own, mounts_, serial_known_ ? &serial_ : nullptr);
}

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
    started = host_unix_start(rm, {L"rm", tree ? L"-rf" : L"-f", L"--", host_wide(unix_name)});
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

namespace {

// Removes the entry at `path` whose own path is `own`, as entry_remove does; false (nothing done)
// when Windows cannot open it by that name (ERROR_INVALID_NAME), which the caller then renames.
bool entry_remove_named(const std::wstring& path, const std::wstring& own, RemovalScope& scope,
                        Removal* r) {
  install_step(InstallStep::kEntryJudging, path);
  HostEntry entry(path, own);
  switch (entry.kind()) {
    case HostEntry::kMissing:
      return true;
    case HostEntry::kLink:
      if (!unix_remove(path, false)) r->note(kHostErrorLink);
      return true;
    case HostEntry::kFolder: {
      // The host's table of mounts as it is now: a mount made since it was last read (while the
      // removal runs) is found before anything on it is entered.
      install_step(InstallStep::kFolderEntering, path);
      scope.refresh();
      if (scope.mounted_on(path, own)) {
        r->note(kErrorMountPoint);
        return true;
      }
      std::vector<std::wstring> names;
      if (!host_folder_names(path, own, &names)) {
        r->note(GetLastError());
        return true;
      }
      // A copy's default.xbe goes first and the list of its files last: a removal stopped part way
      // leaves nothing that the judgement of a copy (copy_judged) takes for a whole one. A copy
      // whose default.xbe stays (another program holds it) is left as it is: without the rest and
      // its list, default.xbe alone would be judged a whole copy without a list, which a start
      // puts back.
      const auto rank = [](const std::wstring& name) {
        return _wcsicmp(name.c_str(), L"default.xbe") == 0     ? 0
               : _wcsicmp(name.c_str(), kCopyListName) == 0 ? 2
                                                              : 1;
      };
      std::stable_sort(names.begin(), names.end(),
                       [&rank](const std::wstring& a, const std::wstring& b) {
                         return rank(a) < rank(b);
                       });
      const uint64_t before = r->left;
      for (size_t i = 0; i < names.size(); ++i) {
        name_remove(path, own, names[i], scope, r);
        if (rank(names[i]) == 0 && r->left != before) {
          // What stays with it is noted with it.
          for (size_t rest = i + 1; rest < names.size(); ++rest) r->note(r->error);
          break;
        }
      }
      if (entry.remove() || r->left != before) return true;
      const bool listed = host_folder_names(path, own, &names);
      // What stays of what the removal took for gone: a file bound there since the host's table
      // of mounts was read, whose unlink the host refused. Told as the mount it is.
      if (listed && !names.empty()) {
        scope.refresh();
        for (const std::wstring& name : names) {
          if (scope.mounted_on(long_join(path, name.c_str()), long_join(own, name.c_str()))) {
            r->note(kErrorMountPoint);
          }
        }
        if (r->left != before) return true;
      }
      // Emptied of all it shows, and still not empty: under Wine it holds a Unix link that leads
      // nowhere, which Wine shows no Windows program. The host's tool removes the folder with it.
      if (entry.error() == ERROR_DIR_NOT_EMPTY && listed && names.empty() &&
          unix_remove(path, true)) {
        return true;
      }
      r->note(entry.error());
      return true;
    }
    case HostEntry::kFile:
      // A file that is a mount point (a file bound there) is the mount's: nothing of it is changed
      // (its read-only attribute stays), nor is it removed. A read-only file is judged by the
      // host's table of mounts as it is now, since its attribute is cleared before its removal: a
      // file bound there since the table was read (as its folder was entered) is found before that.
      // The removal of any other file changes nothing on a mount (the host refuses to unlink a
      // mount point), and the folder's removal tells what stays.
      if (entry.read_only()) scope.refresh();
      if (scope.mounted_on(path, own)) {
        r->note(kErrorMountPoint);
        return true;
      }
      if (!entry.remove()) r->note(entry.error());
      return true;
    case HostEntry::kFailed:
      if (entry.error() == ERROR_INVALID_NAME) return false;
      r->note(entry.error());
      return true;
  }
  return true;
}

}  // namespace

void name_remove(const std::wstring& folder, const std::wstring& own_folder,
                 const std::wstring& name, RemovalScope& scope, Removal* r) {
  if (host_removal(folder, own_folder, {name}, r)) return;
  // A name Windows cannot use is not judged by it: it names no entry of this folder (a separator
  // in it), or another (a dot or a blank at its end, which Windows drops), or none at all.
  if (windows_name_usable(name) &&
      entry_remove_named(long_join(folder, name.c_str()), long_join(own_folder, name.c_str()),
                         scope, r)) {
    return;
  }
  if (scope.mounted_on(long_join(folder, name.c_str()), long_join(own_folder, name.c_str()))) {
    r->note(kErrorMountPoint);
    return;
  }
  install_step(InstallStep::kNameRenaming, long_join(folder, name.c_str()));
  const std::wstring plain = unix_rename_plain(folder, own_folder, name);
  if (plain.empty()) {
    r->note(kErrorOddName);
    return;
  }
  if (!entry_remove_named(long_join(folder, plain.c_str()), long_join(own_folder, plain.c_str()),
                          scope, r)) {
    r->note(ERROR_INVALID_NAME);
  }
}

void entry_remove(const std::wstring& path, const std::wstring& own, RemovalScope& scope,
                  Removal* r) {
  const size_t slash = path.rfind(L'\\');
  const size_t own_slash = own.rfind(L'\\');
  if (slash == std::wstring::npos || own_slash == std::wstring::npos) {
    r->note(ERROR_INVALID_NAME);
    return;
  }
  name_remove(path.substr(0, slash), own.substr(0, own_slash), path.substr(slash + 1), scope, r);
}

}  // namespace installer

using installer::entry_remove;
using installer::long_join;
using installer::long_root_length;
using installer::Removal;
using installer::RemovalScope;

void folder_clear(const wchar_t* folder) {
  // "C:" alone names the current folder of drive C, whatever it is.
  if (folder == nullptr || (folder[0] != 0 && folder[1] == L':' && folder[2] == 0)) return;
  const std::wstring full = long_path(folder);
  if (full.empty() || long_root_length(full) >= full.size()) return;
  const std::wstring own = host_own_path(full);
  std::vector<std::wstring> names;
  if (own.empty() || !host_folder_names(full, own, &names)) return;
  Removal left;
  // Every entry, as the host lists them.
  if (installer::host_removal(full, own, {}, &left)) return;
  RemovalScope scope(full);
  for (const std::wstring& name : names) name_remove(full, own, name, scope, &left);
}
