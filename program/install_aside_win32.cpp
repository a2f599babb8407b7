// The copy of the game files that an install stopped half-way left aside, and the one judgement of
// a copy and of the game folder's place; see install_aside.h.
#include "program/install_aside.h"

#include <windows.h>

#include <cstring>
#include <unordered_set>

#include "runtime/core/host_file.h"
#include "runtime/core/xbe_whole.h"

namespace {

// The longest line the writer writes: a size of 20 digits, a blank, a path of 259 UTF-16 units of at
// most 3 bytes of UTF-8 each (two units of a character beyond the Basic Multilingual Plane make
// four), and the line end. A longer line is none of a list.
constexpr size_t kCopyListLineMaxBytes = 20 + 1 + 259 * 3 + 1;
// The list is read in blocks of this size, whatever its own size.
constexpr DWORD kCopyListBlockBytes = 64u << 10;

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

// Whether the file `path` of the copy at `folder` is there, a file of `size` bytes.
bool listed_file_there(const std::wstring& folder, const std::wstring& path, uint64_t size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExW((folder + L'\\' + path).c_str(), GetFileExInfoStandard, &data) &&
         (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         ((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) == size;
}

// The file `path` of a copy as the system names it, whatever letter case the list spells it in:
// in capitals, since the system tells no letter case apart (a path of the long form, as the copy's
// files are looked at, takes every other spelling as another name). Two paths of one key are one
// file.
std::wstring listed_file_key(const std::wstring& path) {
  std::wstring upper(path.size(), L'\0');
  if (!path.empty() &&
      LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(),
                    static_cast<int>(path.size()), upper.data(), static_cast<int>(upper.size()),
                    nullptr, nullptr, 0) == static_cast<int>(path.size())) {
    return upper;
  }
  return path;
}

enum class ListRead { kWhole, kMissing, kBroken, kFileMissing };

// The copy's list, read line by line and every file it names looked at as it is read (so that a
// list of any length is read in little memory: what is kept of each file is its name):
// kWhole when the list is whole and each of its files is there with its size, kMissing when the
// copy has none, kBroken when it cannot be read whole or is no list (a file named twice in it,
// in any letter case, or a count on its last line that is not the number of files it names),
// kFileMissing when a file it names is not there as listed. Its lines end in LF, as the writer
// writes them, or all in CR LF, as an editor on Windows may have saved it; its last line may lack
// its line end.
ListRead list_check(const std::wstring& folder) {
  const HANDLE h = CreateFileW(in_folder(folder, kCopyListName).c_str(), GENERIC_READ,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? ListRead::kMissing : ListRead::kBroken;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return ListRead::kBroken;
  }
  std::string block(kCopyListBlockBytes, '\0');
  std::string line;
  std::unordered_set<std::wstring> seen;
  uint64_t files = 0;
  bool head = false;
  bool crlf = false;   // its lines end in CR LF (so says its first)
  bool ended = false;  // its last line read: nothing may follow
  ListRead result = ListRead::kBroken;
  // One whole line, its line end taken off: false when the list is broken there, or a file it
  // names is not as listed (`result` then says so).
  const auto take = [&](bool last) {
    if (ended) return false;
    const bool cr = !line.empty() && line.back() == '\r';
    if (!head) {
      crlf = cr;
    } else if (crlf && !cr && !last) {
      return false;
    }
    if (crlf && cr) line.pop_back();
    if (!head) return head = line == kCopyListHead;
    if (line.rfind("end ", 0) == 0) return ended = line + "\n" == copy_list_end(files);
    const size_t space = line.find(' ');
    if (space == 0 || space == std::string::npos || line.find_first_not_of("0123456789") != space ||
        space > 19) {
      return false;
    }
    const std::wstring path = host_wide(line.c_str() + space + 1);
    if (!list_path_inside(path)) return false;
    if (!listed_file_there(folder, path, std::stoull(line.substr(0, space)))) {
      result = ListRead::kFileMissing;
      return false;
    }
    if (!seen.insert(listed_file_key(path)).second) return false;
    ++files;
    return true;
  };
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, block.data(), kCopyListBlockBytes, &got, nullptr)) break;
    if (got == 0) {
      // Cut short (no last line), or whole; its last line without its line end is read as it is.
      if (!line.empty() && take(true)) line.clear();
      if (ended && line.empty()) result = ListRead::kWhole;
      break;
    }
    bool stop = false;
    for (size_t at = 0; at < got && !stop;) {
      const char* from = block.data() + at;
      const void* lf = std::memchr(from, '\n', got - at);
      const size_t length = lf != nullptr ? static_cast<const char*>(lf) - from : got - at;
      // The CR of a line end in CR LF is read with the line.
      if (line.size() + length > kCopyListLineMaxBytes + (crlf ? 1 : 0)) {
        stop = true;
        break;
      }
      line.append(from, length);
      at += length;
      if (lf == nullptr) break;
      ++at;  // the line end
      stop = !take(false);
      line.clear();
    }
    if (stop) break;
  }
  CloseHandle(h);
  return result;
}

}  // namespace

std::string copy_list_line(uint64_t size, const std::wstring& relative_path) {
  return std::to_string(size) + " " + host_utf8(relative_path.c_str()) + "\n";
}

std::string copy_list_end(uint64_t files) { return "end " + std::to_string(files) + "\n"; }

CopyJudged copy_judged(const std::wstring& folder) {
  const bool the_game =
      xbe_judge_wide_path(in_folder(folder, L"default.xbe").c_str()).the_game();
  switch (list_check(folder)) {
    case ListRead::kMissing:
      return the_game ? CopyJudged::kUnlisted : CopyJudged::kOther;
    case ListRead::kWhole:
      return the_game ? CopyJudged::kWhole : CopyJudged::kPart;
    case ListRead::kBroken:
    case ListRead::kFileMissing:
      break;
  }
  return CopyJudged::kPart;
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
        if (j.link) return j;
        j.place = GamePlace::kFile;
        break;
      case HostEntry::kFailed:
        j.error = entry.error();
        j.place = j.error == ERROR_SHARING_VIOLATION ? GamePlace::kHeld : GamePlace::kUnopenable;
        return j;
      case HostEntry::kFolder:
        break;
    }
  }
  // The folder, judged with no handle of it open: under Wine nothing in a folder that a handle
  // with delete access holds is found by name (FindFirstFileW does not share deletion). A file
  // there may be a mount point too (a file bound there), which only an unmount moves.
  const size_t slash = game_dir.rfind(L'\\');
  unsigned long serial = 0;
  const bool serial_known = slash != std::wstring::npos &&
                            volume_serial_at(game_dir.substr(0, slash), &serial);
  if (mounted_at(game_dir, own, host_unix_mount_points(), serial_known ? &serial : nullptr)) {
    j.place = j.place == GamePlace::kFile ? GamePlace::kMountFile : GamePlace::kMount;
    return j;
  }
  if (j.place == GamePlace::kFile) return j;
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
    case CopyJudged::kUnlisted:
      j.place = GamePlace::kUnlisted;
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

CopiesAside install_copies_aside(const std::wstring& game_dir) {
  CopiesAside aside;
  if (game_dir.empty()) return aside;
  const std::wstring root = game_dir + kInstallStageSuffix;
  const std::wstring own_root = host_own_path(root);
  if (own_root.empty() || HostEntry(root, own_root).kind() != HostEntry::kFolder) return aside;
  {
    // A lock file that an install holds is opened by nobody else: that install is under way.
    HostEntry lock(in_folder(root, kInstallStageLock), in_folder(own_root, kInstallStageLock));
    if (lock.kind() != HostEntry::kFile || lock.reparse_point()) return aside;
  }
  return copies_aside_in(root, own_root);
}

CopiesAside copies_aside_in(const std::wstring& root, const std::wstring& own_root) {
  CopiesAside aside;
  // Judged once the copy's handle is closed: under Wine nothing in a folder that a handle with
  // delete access holds is found by name (FindFirstFileW does not share deletion).
  const auto judged = [&](const wchar_t* name) {
    if (HostEntry(in_folder(root, name), in_folder(own_root, name)).kind() != HostEntry::kFolder) {
      return CopyJudged::kOther;
    }
    return copy_judged(in_folder(root, name));
  };
  const CopyJudged fresh = judged(kInstallStageNew);
  aside.unlisted_new = fresh == CopyJudged::kUnlisted;
  if (fresh == CopyJudged::kWhole) {
    aside.put_back = in_folder(root, kInstallStageNew);
    return aside;
  }
  const CopyJudged earlier = judged(kInstallStageOld);
  if (earlier == CopyJudged::kWhole || earlier == CopyJudged::kUnlisted) {
    aside.put_back = in_folder(root, kInstallStageOld);
  }
  return aside;
}

std::wstring install_copy_aside(const std::wstring& game_dir) {
  return install_copies_aside(game_dir).put_back;
}

GameFilesJudged game_files_judged(const std::wstring& game_dir, bool aside) {
  GameFilesJudged j;
  j.place = game_place_judged(game_dir);
  const GamePlace place = j.place.place;
  const bool copy_there =
      place == GamePlace::kWhole || place == GamePlace::kUnlisted || place == GamePlace::kPart;
  // Beside a whole copy by its list, whatever lies aside goes (a start of the launcher removes it).
  const CopiesAside copies =
      aside && place != GamePlace::kWhole ? install_copies_aside(game_dir) : CopiesAside{};
  if (!copies.put_back.empty()) {
    j.verdict = GameFilesVerdict::kAside;
    j.copy = copies.put_back;
  } else if (copy_there) {
    j.verdict = place == GamePlace::kPart ? GameFilesVerdict::kPart : GameFilesVerdict::kInstalled;
  } else if (copies.unlisted_new) {
    j.verdict = GameFilesVerdict::kAsideUnlisted;
    j.copy = game_dir + kInstallStageSuffix + L'\\' + kInstallStageNew;
  }
  return j;
}
