// The copy of the game files that an install stopped half-way left aside, and the one judgement of
// a copy and of the game folder's place; see install_aside.h.
#include "program/install_aside.h"

#include <windows.h>

#include "runtime/core/host_file.h"
#include "runtime/core/xbe_whole.h"

namespace {

// The largest list read: far more than the lines of every file of the game take.
constexpr DWORD kCopyListMaxBytes = 16u << 20;

std::wstring in_folder(const std::wstring& folder, const wchar_t* name) {
  return folder + L'\\' + name;
}

// Whether a path of the list names a file inside the copy: components that are names (not empty,
// "." or ".."), no stream or drive (":"), no "/".
bool list_path_inside(const std::wstring& path) {
  if (path.empty() || path.find_first_of(L":/") != std::wstring::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(L'\\', start);
    const std::wstring part = path.substr(start, end == std::wstring::npos ? end : end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

enum class ListRead { kWhole, kMissing, kBroken };

// The files and sizes the copy's list names; kMissing when it has none.
ListRead list_read(const std::wstring& folder,
                   std::vector<std::pair<std::wstring, uint64_t>>* files) {
  const HANDLE h = CreateFileW(in_folder(folder, kCopyListName).c_str(), GENERIC_READ,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? ListRead::kMissing : ListRead::kBroken;
  }
  LARGE_INTEGER size{};
  std::string text;
  bool read = GetFileSizeEx(h, &size) && size.QuadPart <= kCopyListMaxBytes &&
              GetFileType(h) == FILE_TYPE_DISK;
  if (read) {
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    read = text.empty() || (ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &got,
                                     nullptr) &&
                            got == text.size());
  }
  CloseHandle(h);
  if (!read) return ListRead::kBroken;
  size_t at = 0;
  const auto line = [&text, &at](std::string* out) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    *out = text.substr(at, end - at);
    at = end + 1;
    return true;
  };
  std::string l;
  if (!line(&l) || l != kCopyListHead) return ListRead::kBroken;
  while (line(&l)) {
    if (l.rfind("end ", 0) == 0) {
      return at == text.size() && l + "\n" == copy_list_end(files->size()) ? ListRead::kWhole
                                                                            : ListRead::kBroken;
    }
    const size_t space = l.find(' ');
    if (space == 0 || space == std::string::npos ||
        l.find_first_not_of("0123456789") != space || space > 19) {
      return ListRead::kBroken;
    }
    const std::wstring path = host_wide(l.c_str() + space + 1);
    if (!list_path_inside(path)) return ListRead::kBroken;
    files->emplace_back(path, std::stoull(l.substr(0, space)));
  }
  return ListRead::kBroken;  // cut short: no last line
}

}  // namespace

std::string copy_list_line(uint64_t size, const std::wstring& relative_path) {
  return std::to_string(size) + " " + host_utf8(relative_path.c_str()) + "\n";
}

std::string copy_list_end(uint64_t files) { return "end " + std::to_string(files) + "\n"; }

CopyJudged copy_judged(const std::wstring& folder) {
  const bool the_game =
      xbe_judge_wide_path(in_folder(folder, L"default.xbe").c_str()).the_game();
  std::vector<std::pair<std::wstring, uint64_t>> files;
  switch (list_read(folder, &files)) {
    case ListRead::kMissing:
      return the_game ? CopyJudged::kWhole : CopyJudged::kOther;
    case ListRead::kBroken:
      return CopyJudged::kPart;
    case ListRead::kWhole:
      break;
  }
  if (!the_game) return CopyJudged::kPart;
  for (const auto& [path, size] : files) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW((folder + L'\\' + path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        ((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) != size) {
      return CopyJudged::kPart;
    }
  }
  return CopyJudged::kWhole;
}

bool volume_serial_at(const std::wstring& path, unsigned long* serial) {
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

bool mounted_at(const std::wstring& path, const std::wstring& own,
                const std::vector<std::wstring>& mounts, const unsigned long* serial) {
  for (const std::wstring& point : mounts) {
    if (host_same_path(point, own)) return true;
  }
  unsigned long here = 0;
  return serial != nullptr && volume_serial_at(path, &here) && here != *serial;
}

GamePlaceJudged game_place_judged(const std::wstring& game_dir) {
  GamePlaceJudged j;
  const std::wstring own = host_own_path(game_dir);
  if (own.empty()) {
    j.place = GamePlace::kUnopenable;
    j.error = GetLastError();
    return j;
  }
  {
    HostEntry entry(game_dir, own);
    switch (entry.kind()) {
      case HostEntry::kMissing:
        return j;
      case HostEntry::kLink:
        j.link = true;
        return j;
      case HostEntry::kFile:
        // A link of Windows' own (a junction, a symbolic link) goes itself.
        j.link = entry.reparse_point();
        if (!j.link) j.place = GamePlace::kFile;
        return j;
      case HostEntry::kFailed:
        j.error = entry.error();
        j.place = j.error == ERROR_SHARING_VIOLATION ? GamePlace::kHeld : GamePlace::kUnopenable;
        return j;
      case HostEntry::kFolder:
        break;
    }
  }
  // The folder, judged with no handle of it open: under Wine nothing in a folder that a handle
  // with delete access holds is found by name (FindFirstFileW does not share deletion).
  const size_t slash = game_dir.rfind(L'\\');
  unsigned long serial = 0;
  const bool serial_known = slash != std::wstring::npos &&
                            volume_serial_at(game_dir.substr(0, slash), &serial);
  if (mounted_at(game_dir, own, host_unix_mount_points(), serial_known ? &serial : nullptr)) {
    j.place = GamePlace::kMount;
    return j;
  }
  std::vector<std::wstring> names;
  if (!host_folder_names(game_dir, own, &names)) {
    j.error = GetLastError();
    j.place = j.error == ERROR_SHARING_VIOLATION ? GamePlace::kHeld : GamePlace::kUnopenable;
    return j;
  }
  if (names.empty()) return j;
  switch (copy_judged(game_dir)) {
    case CopyJudged::kWhole:
      j.place = GamePlace::kWhole;
      break;
    case CopyJudged::kPart:
      j.place = GamePlace::kPart;
      break;
    case CopyJudged::kOther:
      j.place = GamePlace::kOther;
      break;
  }
  return j;
}

std::wstring install_copy_aside(const std::wstring& game_dir) {
  if (game_dir.empty()) return std::wstring();
  const std::wstring root = game_dir + kInstallStageSuffix;
  const std::wstring own_root = host_own_path(root);
  if (own_root.empty() || HostEntry(root, own_root).kind() != HostEntry::kFolder) {
    return std::wstring();
  }
  {
    // A lock file that an install holds is opened by nobody else: that install is under way.
    HostEntry lock(in_folder(root, kInstallStageLock), in_folder(own_root, kInstallStageLock));
    if (lock.kind() != HostEntry::kFile || lock.reparse_point()) return std::wstring();
  }
  for (const wchar_t* name : {kInstallStageNew, kInstallStageOld}) {
    const std::wstring copy = in_folder(root, name);
    // Judged once the copy's handle is closed: under Wine nothing in a folder that a handle with
    // delete access holds is found by name (FindFirstFileW does not share deletion).
    if (HostEntry(copy, in_folder(own_root, name)).kind() != HostEntry::kFolder) continue;
    if (copy_judged(copy) == CopyJudged::kWhole) return copy;
  }
  return std::wstring();
}
