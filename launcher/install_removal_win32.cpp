// Removals that never go through a link, nor into a mount; see install_removal_win32.h.
#include "launcher/install_removal_win32.h"

#include "launcher/install_paths_win32.h"
#include "launcher/install_words_win32.h"
#include "launcher/install_worker.h"
#include "runtime/core/host_file.h"

namespace installer {

namespace {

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

// The serial number of the volume that holds `path`, opened itself (a link is not followed).
bool volume_serial(const std::wstring& path, DWORD* serial) {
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

}  // namespace

RemovalScope::RemovalScope(const std::wstring& folder) : mounts_(host_unix_mount_points()) {
  serial_known_ = volume_serial(folder, &serial_);
}

bool RemovalScope::mounted_on(const std::wstring& path, const std::wstring& own) const {
  for (const std::wstring& point : mounts_) {
    if (host_same_path(point, own)) return true;
  }
  DWORD serial = 0;
  return serial_known_ && volume_serial(path, &serial) && serial != serial_;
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

void entry_remove(const std::wstring& path, const std::wstring& own, const RemovalScope& scope,
                  Removal* r, bool short_named) {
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
  const RemovalScope scope(full);
  Removal left;
  for (const std::wstring& name : names) {
    entry_remove(long_join(full, name.c_str()), long_join(own, name.c_str()), scope, &left);
  }
}
