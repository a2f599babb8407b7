// The file system's host seam on Windows (see files_os.h). Every handle it gives out is listed
// with the access it was opened for, so that a close while a call still uses it waits for that
// call, and so that the rights Windows asks of a call are asked here too where a host (Wine) does
// not look.
#include <windows.h>
#include <winioctl.h>
#include <winternl.h>
#include <aclapi.h>

#include "runtime/core/env_switches.h"
#include "runtime/core/host_file.h"
#include "runtime/core/shared_mutex.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/files_win32.h"
#include "runtime/kernel/rtl_host.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

std::wstring files_wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string files_utf8(const wchar_t* wide) {
  if (wide == nullptr || wide[0] == 0) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string s(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, s.data(), n, nullptr, nullptr);
  return s;
}

std::string files_os_local_appdata() {
  // The shell's local application-data folder, as the user's environment names it.
  wchar_t buffer[MAX_PATH];
  const DWORD n = env_wide(EnvSwitch::kLocalAppData, buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return files_utf8(buffer);
}

std::string files_os_current_dir() {
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
  if (n == 0 || n >= MAX_PATH) return ".";
  std::string s = files_utf8(buffer);
  if (s.size() > 3 && s.back() == '\\') s.pop_back();
  return s;
}

std::string files_os_full_path(const std::string& path) {
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetFullPathNameW(files_wide(path).c_str(), MAX_PATH, buffer, nullptr);
  if (n == 0 || n >= MAX_PATH) return path;
  return files_utf8(buffer);
}

void files_os_create_dir_tree(const std::string& path) {
  // Every level from the first missing parent down, of the path as the system names it: its "."
  // and ".." resolved first, as the system resolves them by the text ("D:\\a\\x\\..\\b" is
  // "D:\\a\\b", and no "x" is made on the way).
  const std::wstring wide = files_wide(files_os_full_path(path));
  for (size_t i = 0; i <= wide.size(); ++i) {
    if (i != wide.size() && wide[i] != L'\\' && wide[i] != L'/') continue;
    const std::wstring part = wide.substr(0, i);
    if (part.empty() || part.back() == L':') continue;
    CreateDirectoryW(part.c_str(), nullptr);
  }
}


bool files_os_is_directory(const std::string& path) {
  const DWORD a = GetFileAttributesW(files_wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool files_os_exists(const std::string& path) {
  return GetFileAttributesW(files_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string files_os_ansi_to_utf8(const char* bytes, size_t n) {
  if (n == 0) return std::string();
  // The guest's names are in the system's ANSI code page, not the program's own UTF-8.
  const UINT page = rtl_host_ansi_code_page();
  const int w = MultiByteToWideChar(page, 0, bytes, static_cast<int>(n), nullptr, 0);
  if (w <= 0) return std::string(bytes, n);
  std::wstring wide(static_cast<size_t>(w), L'\0');
  MultiByteToWideChar(page, 0, bytes, static_cast<int>(n), wide.data(), w);
  return files_utf8(wide.c_str());
}

// ---- the handle table ---------------------------------------------------------------------------

namespace {

// One host handle the seam gave out (a file's or a folder's), kept open until its close and the
// end of every call that uses it: the host would give its value to the next open at once.
struct Held {
  HANDLE h = INVALID_HANDLE_VALUE;
  uint32_t access = 0;
  uint32_t flags = 0;
  bool owned = true;          // false once the host closed it behind the seam's back
  bool delete_set = false;    // marked to be deleted at its close
  bool stepped = false;       // its close has passed the step hook already
  bool known = false;         // the file's identity below could be read
  bool folder = false;        // a folder's handle
  uint64_t volume = 0, index = 0;
  // The file's name as far as the seam knows it: its final path at the open, and where a rename
  // through any handle of the file took it since. Wine keeps, for each handle, the name it was
  // opened by (or renamed to through it), and removes a file marked for deletion by that name.
  std::wstring name;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held();
};

std::mutex s_lock;
std::map<uint64_t, std::shared_ptr<Held>>& s_held = *new std::map<uint64_t, std::shared_ptr<Held>>;
// Files (volume, index) whose deletion mark outlived its handle: carried out when the last of the
// seam's handles of the file closes.
std::set<std::pair<uint64_t, uint64_t>>& s_doomed = *new std::set<std::pair<uint64_t, uint64_t>>;

// Handles that this side opens without listing them (for a moment, or until they are listed) are
// open only while a Brief is held, beside each other; the check after the last close of a file
// marked for deletion holds it alone (BriefsAside), so that no handle of this process that the
// check does not know of keeps the file meanwhile: the deletion, which waits for every handle of
// the file, then waits only for handles the check sees. A thread takes it once, however deep its
// calls go (a judge that opens a folder within an open).
SharedMutex s_briefs;
thread_local int t_brief_depth = 0;
std::atomic<int> s_briefs_waiting{0};

class Brief {
 public:
  Brief() {
    if (t_brief_depth++ == 0) s_briefs.lock_shared();
  }
  ~Brief() {
    if (--t_brief_depth == 0) s_briefs.unlock_shared();
  }
  Brief(const Brief&) = delete;
  Brief& operator=(const Brief&) = delete;
};

class BriefsAside {
 public:
  BriefsAside() : held_(t_brief_depth == 0) {
    if (!held_ || s_briefs.try_lock()) return;
    s_briefs_waiting.fetch_add(1);
    s_briefs.lock();
    s_briefs_waiting.fetch_sub(1);
  }
  ~BriefsAside() {
    if (held_) s_briefs.unlock();
  }
  BriefsAside(const BriefsAside&) = delete;
  BriefsAside& operator=(const BriefsAside&) = delete;

 private:
  bool held_;
};

std::shared_ptr<Held> held_of(uint64_t value) {
  std::lock_guard<std::mutex> hold(s_lock);
  const auto it = s_held.find(value);
  if (it == s_held.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

bool may(const Held& held, uint32_t rights) { return (held.access & rights) != 0; }

uint32_t flags_for_reopen(const Held& held) { return held.flags & FILE_FLAG_BACKUP_SEMANTICS; }

// The host's identity of a file: its volume and index.
bool identity(HANDLE h, uint64_t* volume, uint64_t* index) {
  BY_HANDLE_FILE_INFORMATION i;
  if (!GetFileInformationByHandle(h, &i)) return false;
  *volume = i.dwVolumeSerialNumber;
  *index = (uint64_t{i.nFileIndexHigh} << 32) | i.nFileIndexLow;
  return true;
}

std::wstring final_wide(HANDLE h) {
  std::vector<wchar_t> buffer(1024);
  DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  }
  if (n == 0 || n >= buffer.size()) return std::wstring();
  return std::wstring(buffer.data(), n);
}

std::string final_of(HANDLE h) {
  const std::wstring w = final_wide(h);
  if (w.empty()) return std::string();
  const wchar_t* p = w.c_str();
  if (wcsncmp(p, L"\\\\?\\", 4) == 0) p += 4;
  std::wstring s(p);
  if (s.size() > 3 && s.back() == L'\\') s.pop_back();
  return files_utf8(s.c_str());
}

uint64_t keep(HANDLE h, uint32_t access, uint32_t flags) {
  auto held = std::make_shared<Held>();
  held->h = h;
  held->access = access;
  held->flags = flags;
  BY_HANDLE_FILE_INFORMATION i;
  if (GetFileInformationByHandle(h, &i)) {
    held->known = true;
    held->folder = (i.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    held->volume = i.dwVolumeSerialNumber;
    held->index = (uint64_t{i.nFileIndexHigh} << 32) | i.nFileIndexLow;
  }
  held->name = final_wide(h);
  const uint64_t value = files_host(h);
  std::lock_guard<std::mutex> hold(s_lock);
  auto& slot = s_held[value];
  // A value still listed belongs to a handle the host closed without the seam: the host has given
  // the value out again, so the old entry must not close it.
  if (slot) slot->owned = false;
  slot = std::move(held);
  return value;
}

bool same_file(const Held& held, uint64_t volume, uint64_t index) {
  return held.owned && held.known && held.volume == volume && held.index == index;
}

// True when the name by which the host knows the handle leads to the handle's own file. A host
// that keeps the name a file was opened by (Wine does) would otherwise rename or delete by that
// name whatever it leads to now, after a folder above the file was renamed and another put there.
bool names_its_file(HANDLE h) {
  const std::wstring name = final_wide(h);
  if (name.empty()) return false;
  const HANDLE probe = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  uint64_t v1 = 0, i1 = 0, v2 = 0, i2 = 0;
  const bool same = identity(h, &v1, &i1) && identity(probe, &v2, &i2) && v1 == v2 && i1 == i2;
  CloseHandle(probe);
  return same;
}

bool set_disposition(HANDLE h, bool remove) {
  FILE_DISPOSITION_INFO d;
  d.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &d, sizeof d) != 0;
}

Held::~Held() {
  if (!owned) return;
  // The host deletes a marked file at its last close (Wine by the name it knows, once it has seen
  // that the name still leads to that file).
  if (delete_set && !stepped) files_os_step(FilesOsStep::kRemove, files_host(h), std::string());
  CloseHandle(h);
}

// Closes the handle of a file or folder this seam has just made, and removes it again by a name
// that reaches it itself: its final path, opened as it is (a link there is not followed) and seen
// to be the same file before it is marked. Wine removes by the name a handle was opened by,
// whatever that name holds at the close: a second handle of the file reopened from the first would
// remove a file that another program put under the name meanwhile. Where the handle does not share
// deletion the name is opened once it is closed. When the name no longer holds the file, nothing is
// removed.
void unmake_and_close(HANDLE h) {
  const DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  uint64_t volume = 0, index = 0;
  const bool known = identity(h, &volume, &index);
  const std::wstring name = final_wide(h);
  files_os_step(FilesOsStep::kRemove, 0, files_utf8(name.c_str()));
  const auto remove_by_name = [&] {
    const HANDLE d = CreateFileW(name.c_str(), DELETE, share_all, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (d == INVALID_HANDLE_VALUE) return false;
    uint64_t v = 0, i = 0;
    if (identity(d, &v, &i) && v == volume && i == index) set_disposition(d, true);
    CloseHandle(d);
    return true;
  };
  const bool removed = known && !name.empty() && remove_by_name();
  CloseHandle(h);
  if (known && !name.empty() && !removed) remove_by_name();
}

bool writes_data(uint32_t access) {
  return (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)) != 0;
}

// Cuts a file just opened to length 0 through its handle, or through a second handle on the same
// file when this one may not write its data.
bool cut(HANDLE h, uint32_t access) {
  LARGE_INTEGER zero{};
  if (writes_data(access)) return SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  const HANDLE w = ReOpenFile(h, FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (w == INVALID_HANDLE_VALUE) return false;
  const bool ok = SetFilePointerEx(w, zero, nullptr, FILE_BEGIN) && SetEndOfFile(w);
  const DWORD error = GetLastError();
  CloseHandle(w);
  SetLastError(error);
  return ok;
}

// Opens the file of a name as OPEN_ALWAYS does, making it when the name is not there, but never
// through a link as the last name: the host's own OPEN_ALWAYS makes the file where a link to a
// missing name leads (Wine follows one), and does not tell a file it made from one that was there
// (Wine answers "already exists" for a file it made through a link). So the name is opened as it
// is, and the file made only by a create of a new name, which no host makes through a link (Windows
// finds the name taken, Wine answers "not found"); a name made or removed by another program in
// between is opened or made again, for kFilesOsOpenRounds rounds. A name whose every create found
// it taken and every open again found it gone (another program that keeps making and removing it,
// or, on Windows, a link to nothing) fails then as a name in another program's hands, with the
// sharing violation: never with a collision, which only a create answers. *made tells whether this
// call made the file. The step hook is told `step_path` just before each make (kCreate) and each
// open again (kOpenAgain), unless it is empty.
HANDLE open_or_make(const std::string& path, DWORD access, DWORD share, DWORD flags, bool* made,
                    const std::string& step_path) {
  const std::wstring wide = files_wide(path);
  *made = false;
  const bool steps = !step_path.empty();
  for (int round = 0; round < kFilesOsOpenRounds; ++round) {
    if (round > 0 && steps) files_os_step(FilesOsStep::kOpenAgain, 0, step_path);
    HANDLE h = CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return INVALID_HANDLE_VALUE;
    if (steps) files_os_step(FilesOsStep::kCreate, 0, step_path);
    h = CreateFileW(wide.c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      *made = true;
      return h;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return INVALID_HANDLE_VALUE;
}

// A file of the program's own in a folder of its own (a partition image, the rename note), opened
// as a plain file of one name and never through a link: a name whose handle leads elsewhere than
// the folder's own entry of that name (a reparse point, or a link of the host's own, which Wine
// follows) is refused (a file is never made through one, and one made where a folder on the way
// led elsewhere is removed again); so is a file with a second name, which may be a file outside.
// (Opened as a reparse point, a Wine link would show neither the mark nor where it leads.) A
// refusal leaves kHostErrorOutside as the error.
HANDLE open_own(const std::string& path, DWORD access, DWORD disposition) {
  bool new_file = false;
  HANDLE h = disposition == OPEN_ALWAYS
                 ? open_or_make(path, access, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL, &new_file, "")
                 : CreateFileW(files_wide(path).c_str(), access, FILE_SHARE_READ, nullptr,
                               disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  new_file = new_file || disposition == CREATE_NEW;
  // The handle's own folder and name must be the folder's and the name asked for.
  const size_t cut_at = path.find_last_of('\\');
  const std::string folder = cut_at == std::string::npos ? std::string(".") : path.substr(0, cut_at);
  const std::string name = cut_at == std::string::npos ? path : path.substr(cut_at + 1);
  const HANDLE dir = CreateFileW(files_wide(folder).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION facts;
  const bool plain =
      dir != INVALID_HANDLE_VALUE &&
      files_os_path_key(final_of(h)) == files_os_path_key(final_of(dir) + "\\" + name) &&
      GetFileInformationByHandle(h, &facts) && facts.nNumberOfLinks == 1;
  if (dir != INVALID_HANDLE_VALUE) CloseHandle(dir);
  if (!plain) {
    if (new_file) {
      unmake_and_close(h);
    } else {
      CloseHandle(h);
    }
    SetLastError(kHostErrorOutside);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// A partition image, made when absent.
HANDLE open_image(const std::string& path) { return open_own(path, GENERIC_WRITE, OPEN_ALWAYS); }

}  // namespace

bool files_os_image_write(const std::string& path, uint64_t offset, const uint8_t* data,
                          size_t size) {
  HANDLE h = open_image(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD written = 0;
  const BOOL ok = WriteFile(h, data, static_cast<DWORD>(size), &written, &at);
  CloseHandle(h);
  return ok && written == size;
}

bool files_os_image_set_length(const std::string& path, uint64_t length) {
  HANDLE h = open_image(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER size;
  size.QuadPart = static_cast<LONGLONG>(length);
  SetFilePointerEx(h, size, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  CloseHandle(h);
  return true;
}

// ---- host file calls ----------------------------------------------------------------------------

namespace {

int64_t filetime(const FILETIME& t) {
  return static_cast<int64_t>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

FileFacts facts_from(const FILETIME& c, const FILETIME& a, const FILETIME& w, DWORD size_high,
                     DWORD size_low, DWORD attributes, DWORD links) {
  FileFacts f;
  f.creation = filetime(c);
  f.last_access = filetime(a);
  f.last_write = filetime(w);
  f.size = (uint64_t{size_high} << 32) | size_low;
  f.attributes = attributes;
  f.links = links;
  return f;
}

OVERLAPPED at_offset(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

uint32_t files_os_last_error() { return GetLastError(); }

int files_os_deletion_looks_waiting() { return s_briefs_waiting.load(); }

namespace {

void outside() { SetLastError(kHostErrorOutside); }

// The host handle of an open, judged: a file or folder the open made is removed again when the
// judge refuses it.
bool judged(HANDLE h, bool made, const FilesOsReach& reach) {
  if (reach(final_of(h))) return true;
  if (made) {
    unmake_and_close(h);
  } else {
    CloseHandle(h);
  }
  outside();
  return false;
}

// True when the host has an entry of this name in its folder that it cannot follow: a link to
// nothing, or to a folder or file that cannot be reached. Windows opens such a link as itself, and
// finds it in a search for its name, marked as a link; Wine shows none of it, but its search for
// the one name answers "no more files" (a name it found and could not describe) where it answers
// "file not found" for a name that is not there. Where such a link leads cannot be told. A name
// that another program or thread makes while it is looked at is none: the search then describes a
// plain file or folder, or the name opens when it is tried again (a link is judged as it is when
// it is judged, twice alike).
bool leads_nowhere(const std::string& path) {
  const std::wstring wide = files_wide(path);
  if (wide.empty() || wide.find_first_of(L"*?<>\"") != std::wstring::npos) return false;
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // False when the name opens, or fails otherwise than as a name that is not there.
  const auto misses = [&] {
    const HANDLE h = CreateFileW(wide.c_str(), 0, share, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  };
  // True when the search finds the name as a link (or as a name it cannot describe).
  const auto found_as_link = [&] {
    WIN32_FIND_DATAW found;
    const HANDLE h =
        FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(h);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  };
  if (!misses()) return false;
  files_os_step(FilesOsStep::kLook, 0, path);
  if (!found_as_link()) return false;
  files_os_step(FilesOsStep::kLook, 0, path);
  if (!misses()) return false;
  files_os_step(FilesOsStep::kLook, 0, path);
  return found_as_link();
}

// A name that is not there is judged by the deepest folder on its path that is, so that a name
// missing beyond a link to a folder outside answers as a name there that exists does (the error
// then kHostErrorOutside). A link on the way (or the name itself) that leads nowhere answers so
// too, whatever exists where it leads: one answer for every name beyond a link outside.
void judge_miss(const std::string& path, const FilesOsReach& reach) {
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return;
  std::string p = path;
  if (leads_nowhere(p)) {
    outside();
    return;
  }
  for (size_t cut_at; (cut_at = p.find_last_of('\\')) != std::string::npos && cut_at != 0;) {
    p.resize(cut_at);
    const bool root = p.back() == ':';
    const HANDLE dir = CreateFileW(files_wide(root ? p + "\\" : p).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE) {
      if (root) break;
      if (leads_nowhere(p)) {
        outside();
        return;
      }
      continue;
    }
    const bool inside = reach(final_of(dir));
    CloseHandle(dir);
    SetLastError(inside ? error : kHostErrorOutside);
    return;
  }
  SetLastError(error);
}

}  // namespace

bool files_os_create_dir(const std::string& path, const FilesOsReach& reach) {
  const std::wstring wide = files_wide(path);
  if (!reach) {
    const Brief brief;
    return CreateDirectoryW(wide.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
  }
  files_os_step(FilesOsStep::kCreate, 0, path);
  const Brief brief;
  // What was made is judged, and removed again when found outside, through the create's own
  // handle: by its name the seam could judge, and remove, what another program put there since.
  // The handle is one of the folder at the name made (host_folder_make: under Wine the host's
  // server opens the new folder by its name, which another program may have made a link to a
  // folder of its own meanwhile, and such a handle is none of the create's): what a link leads to
  // is never removed.
  const HANDLE made = static_cast<HANDLE>(host_folder_make(
      wide, FILE_READ_ATTRIBUTES | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  if (made != nullptr) {
    files_os_step(FilesOsStep::kMade, 0, path);
    if (!judged(made, true, reach)) return false;
    CloseHandle(made);
    return true;
  }
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    judge_miss(path, reach);
    return false;
  }
  // A name that was there already: where it leads is judged, and nothing of it removed.
  const HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  if (!judged(h, false, reach)) return false;
  CloseHandle(h);
  return true;
}

uint64_t files_os_open(const std::string& path, uint32_t access, uint32_t share,
                       uint32_t disposition, uint32_t flags, const FilesOsReach& reach) {
  const std::wstring wide = files_wide(path);
  if (!reach) {
    const Brief brief;
    const HANDLE h = CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
    return h == INVALID_HANDLE_VALUE ? 0 : keep(h, access, flags);
  }
  // The host would cut an overwritten file before its handle could be judged: the file is opened
  // as it is, judged, and then cut through the handle.
  const bool cuts = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  const DWORD as_is = disposition == CREATE_ALWAYS       ? OPEN_ALWAYS
                      : disposition == TRUNCATE_EXISTING ? OPEN_EXISTING
                                                         : disposition;
  const Brief brief;
  // A name that leads nowhere is not made through: the host would make the file where the link
  // leads (Wine follows a link to nothing), outside before it could be judged.
  if (as_is != OPEN_EXISTING && leads_nowhere(path)) {
    outside();
    return 0;
  }
  bool made = false;
  HANDLE h;
  if (as_is == OPEN_ALWAYS) {
    h = open_or_make(path, access, share, flags, &made, path);
  } else {
    if (as_is == CREATE_NEW) files_os_step(FilesOsStep::kCreate, 0, path);
    h = CreateFileW(wide.c_str(), access, share, nullptr, as_is, flags, nullptr);
    made = h != INVALID_HANDLE_VALUE && as_is == CREATE_NEW;
  }
  if (h == INVALID_HANDLE_VALUE) {
    // A name that neither opens nor can be made is a link to nothing made meanwhile (Windows finds
    // its name taken at every round; under Wine the make answers "not found", which judge_miss
    // looks at), or one that another program keeps making and removing.
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION && as_is == OPEN_ALWAYS && leads_nowhere(path)) {
      outside();
      return 0;
    }
    SetLastError(error);
    judge_miss(path, reach);
    return 0;
  }
  if (!judged(h, made, reach)) return 0;
  const bool writes = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
  if (!made && (cuts || writes)) {
    BY_HANDLE_FILE_INFORMATION info;
    const bool file = GetFileInformationByHandle(h, &info) &&
                      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    // A file with a second name may be a file outside, which no final path tells: it is not
    // written. A read-only file refuses the overwrite (as Windows does; Wine run by root would cut
    // it).
    const bool refused = file && (info.nNumberOfLinks > 1 ||
                                  (cuts && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)));
    if (refused) SetLastError(info.nNumberOfLinks > 1 ? kHostErrorSecondName : ERROR_ACCESS_DENIED);
    if (refused || (cuts && file && (info.nFileSizeHigh != 0 || info.nFileSizeLow != 0) &&
                    !cut(h, access))) {
      const DWORD error = GetLastError();
      CloseHandle(h);
      SetLastError(error);
      return 0;
    }
  }
  return keep(h, access, flags);
}

namespace {

// Under Wine: whether a mount of the host's table lists this name itself (a bind mount shows to
// Windows programs as a plain file or folder), which the host never removes.
bool mounted_at(const std::wstring& name, const std::vector<HostUnixMount>& mounts) {
  const std::string key = files_os_path_key(files_utf8(host_long_path(name).c_str()));
  for (const HostUnixMount& mount : mounts)
    if (files_os_path_key(files_utf8(mount.point.c_str())) == key) return true;
  return false;
}

// Under Wine: whether the mount that holds the folder `folder` takes no writes: the deepest mount of
// the host's table at the folder or above it.
bool read_only_at(const std::wstring& folder, const std::vector<HostUnixMount>& mounts) {
  const std::string key = files_os_path_key(files_utf8(host_long_path(folder).c_str()));
  size_t deepest = 0;
  bool read_only = false;
  for (const HostUnixMount& mount : mounts) {
    std::string point = files_os_path_key(files_utf8(mount.point.c_str()));
    if (!point.empty() && point.back() == '\\') point.pop_back();
    const bool holds = key == point || (key.size() > point.size() &&
                                        key.compare(0, point.size(), point) == 0 &&
                                        key[point.size()] == '\\');
    if (holds && point.size() >= deepest) {
      deepest = point.size();
      read_only = mount.read_only;
    }
  }
  return read_only;
}

// Under Wine: whether this user may remove names from the folder `folder`, as the host's
// permission bits say, which Wine shows as the folder's access list: its owner's entry where the
// folder is this user's, else the entry of everyone (Wine shows no group's). The right to delete
// what it holds and to pass through it are both needed. The host's root user is not held back by
// the bits.
bool folder_lets_remove(const std::wstring& folder) {
  if (host_unix_root()) return true;
  const HANDLE h = CreateFileW(folder.c_str(), READ_CONTROL,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;  // nothing told: left to the host
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL dacl = nullptr;
  const DWORD got = GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &sd);
  CloseHandle(h);
  if (got != ERROR_SUCCESS) return true;
  // This user's account, and everyone's.
  std::vector<uint8_t> user(256);
  HANDLE token = nullptr;
  DWORD size = 0;
  const bool have_user =
      OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
      GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
  if (token != nullptr) CloseHandle(token);
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  bool own = false;
  DWORD own_mask = 0, everyone_mask = 0;
  for (DWORD k = 0; dacl != nullptr && k < dacl->AceCount; ++k) {
    void* ace = nullptr;
    if (!GetAce(dacl, k, &ace)) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (have_user && EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid)) {
      own = true;
      own_mask |= allowed->Mask;
    } else if (everyone != nullptr && EqualSid(sid, everyone)) {
      everyone_mask |= allowed->Mask;
    }
  }
  if (everyone != nullptr) FreeSid(everyone);
  LocalFree(sd);
  const DWORD needed = FILE_DELETE_CHILD | FILE_TRAVERSE;
  return ((own ? own_mask : everyone_mask) & needed) == needed;
}

// Under Wine: whether the host could remove the file or folder of this name now, were nothing else
// holding it, by what the host tells without anything being changed: nothing is mounted at it, the
// volume of its folder takes writes, and the folder's permission bits let this user remove it.
// Wine's server could name the handles that hold a file (its list of every handle of every program,
// NtQuerySystemInformation's), but Wine 8's server crashes on that request while a program of its
// prefix holds no handle yet (one that is starting), and every program of the prefix then waits
// for it for good; a look at another program's handles through duplicates would also keep a file
// that program deletes meanwhile. So a file still there after the last close of its deletion,
// where the host could remove it, is held by another handle: one that reads, writes and deletes
// nothing (attributes alone, or no access) takes part in no sharing, so nothing else tells it.
bool removable(const std::wstring& name) {
  const size_t cut = name.find_last_of(L'\\');
  if (cut == std::wstring::npos) return false;
  std::wstring folder = name.substr(0, cut);
  if (!folder.empty() && folder.back() == L':') folder += L'\\';
  const std::vector<HostUnixMount> mounts = host_unix_mounts();
  return !mounted_at(name, mounts) && !read_only_at(folder, mounts) && folder_lets_remove(folder);
}

// True when a file or folder of this volume and index is at the name.
bool still_at(const std::wstring& name, uint64_t volume, uint64_t index) {
  if (name.empty()) return false;
  const HANDLE h = CreateFileW(
      name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  uint64_t v = 0, i = 0;
  const bool at = identity(h, &v, &i) && v == volume && i == index;
  CloseHandle(h);
  return at;
}

// The name that leads to the file of a handle now, as far as the seam knows: the name the host
// knows the handle by (on Windows where the file is now; Wine keeps the one it was opened by, or
// renamed to through this handle), else the name a rename through another handle of the file gave
// it; "" when neither leads to it (another program moved it).
std::wstring current_name(const Held& held) {
  const std::wstring host_name = final_wide(held.h);
  // Windows knows where the file is (and opens no file pending deletion to show it).
  if (!host_under_wine()) return host_name;
  if (still_at(host_name, held.volume, held.index)) return host_name;
  std::wstring kept;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    kept = held.name;
  }
  return kept != host_name && still_at(kept, held.volume, held.index) ? kept : std::wstring();
}

}  // namespace

bool files_os_close(uint64_t handle) {
  std::shared_ptr<Held> held;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    const auto it = s_held.find(handle);
    if (it != s_held.end()) {
      held = std::move(it->second);
      s_held.erase(it);
    }
  }
  // A handle of the seam ends with its last user; any other host object now.
  if (!held) {
    CloseHandle(files_handle(handle));
    return true;
  }
  if (held.use_count() > 1 || !held->owned || !held->known) return true;
  // A deletion mark acts once the file's last handle is closed, as on Windows, whichever handle was
  // marked: the file stays for the handles still open. The host (Wine too) deletes a marked file
  // once every handle of it is closed, another program's among them; Wine says nothing when it
  // cannot (a read-only volume, a folder it may not change, a mount point), removes only by the
  // name the marked handle was opened by (a rename through another handle of the file, which gives
  // the file another name, leaves it alone), and answers every file as not pending deletion. So
  // the seam judges what the host will do, and where Wine would look for the file by a name it no
  // longer has, marks the file again by the name it has now; a file that another program moved
  // where no name the seam knows leads is told as not deleted. Under Wine a file or folder where
  // something is mounted (the host's table of mounts lists its name) never goes: its deletion
  // fails.
  const std::pair<uint64_t, uint64_t> file{held->volume, held->index};
  const bool marked = held->delete_set;
  bool doomed = false, others = false;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    for (const auto& [value, other] : s_held) others = others || same_file(*other, file.first, file.second);
    if (marked) s_doomed.insert(file);
    doomed = s_doomed.count(file) != 0;
    if (doomed && !others) s_doomed.erase(file);
  }
  if (!doomed) return true;
  if (others) {
    // Left to the last handle's close; told failed now where the host will refuse it then.
    if (!marked || !host_under_wine()) return true;
    const std::wstring name = current_name(*held);
    if (name.empty() || removable(name)) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  files_os_step(FilesOsStep::kRemove, handle, std::string());
  held->stepped = true;
  const std::wstring name = current_name(*held);
  // Judged with no handle of this side open that the judgement does not know of (the brief ones
  // are set aside meanwhile), so that none keeps the file.
  const BriefsAside alone;
  if (name.empty()) {
    held.reset();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  HANDLE again = INVALID_HANDLE_VALUE;
  if (host_under_wine()) {
    again = CreateFileW(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    uint64_t v = 0, i = 0;
    if (again != INVALID_HANDLE_VALUE &&
        !(identity(again, &v, &i) && v == file.first && i == file.second && set_disposition(again, true))) {
      CloseHandle(again);
      again = INVALID_HANDLE_VALUE;
    }
  }
  held.reset();
  if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
  // Gone (on Windows also a file pending deletion, which no open reaches), or kept by a handle of
  // the seam's opened meanwhile, or (under Wine) by another handle where the host could remove it.
  if (!still_at(name, file.first, file.second)) return true;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    for (const auto& [value, other] : s_held)
      if (same_file(*other, file.first, file.second)) return true;
  }
  if (host_under_wine() && removable(name)) return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

bool files_os_duplicate(uint64_t handle, uint64_t* out) {
  std::shared_ptr<Held> held;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    const auto it = s_held.find(handle);
    if (it != s_held.end()) held = it->second;
  }
  const HANDLE self = GetCurrentProcess();
  HANDLE dup = nullptr;
  const Brief brief;
  if (!DuplicateHandle(self, held ? held->h : files_handle(handle), self, &dup, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return false;
  // A file's or folder's duplicate is listed as the seam's own, with the same access.
  *out = held ? keep(dup, held->access, held->flags) : files_host(dup);
  return true;
}

std::string files_os_final_path(uint64_t handle) {
  const auto held = held_of(handle);
  return held ? final_of(held->h) : std::string();
}

bool files_os_facts(uint64_t handle, FileFacts* facts) {
  const auto held = held_of(handle);
  BY_HANDLE_FILE_INFORMATION i;
  if (!held || !GetFileInformationByHandle(held->h, &i)) return false;
  *facts = facts_from(i.ftCreationTime, i.ftLastAccessTime, i.ftLastWriteTime, i.nFileSizeHigh,
                      i.nFileSizeLow, i.dwFileAttributes, i.nNumberOfLinks);
  return true;
}

bool files_os_path_facts(const std::string& path, FileFacts* facts) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(files_wide(path).c_str(), GetFileExInfoStandard, &d)) return false;
  *facts = facts_from(d.ftCreationTime, d.ftLastAccessTime, d.ftLastWriteTime, d.nFileSizeHigh,
                      d.nFileSizeLow, d.dwFileAttributes, 1);
  return true;
}

bool files_os_size(uint64_t handle, uint64_t* size) {
  const auto held = held_of(handle);
  LARGE_INTEGER s;
  if (!held || !GetFileSizeEx(held->h, &s)) return false;
  *size = static_cast<uint64_t>(s.QuadPart);
  return true;
}

bool files_os_read(uint64_t handle, void* buffer, uint32_t length, const uint64_t* offset,
                   uint32_t* got) {
  *got = 0;
  const auto held = held_of(handle);
  if (!held) return false;
  DWORD n = 0;
  OVERLAPPED at{};
  if (offset != nullptr) at = at_offset(*offset);
  files_os_step(FilesOsStep::kRead, handle, std::string());
  const BOOL ok = ReadFile(held->h, buffer, length, &n, offset != nullptr ? &at : nullptr);
  *got = ok ? n : 0;
  if (!ok && GetLastError() == ERROR_HANDLE_EOF) return true;
  return ok != 0;
}

bool files_os_write(uint64_t handle, const void* buffer, uint32_t length, const uint64_t* offset,
                    uint32_t* written) {
  *written = 0;
  const auto held = held_of(handle);
  if (!held) return false;
  files_os_step(FilesOsStep::kWrite, handle, std::string());
  // A host may store fewer bytes than asked and answer success (Wine on a full volume): the rest is
  // written on, until every byte is stored, the host fails or it stores nothing more (disk full).
  const auto* from = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  do {
    DWORD n = 0;
    OVERLAPPED at{};
    if (offset != nullptr) at = at_offset(*offset + done);
    const BOOL ok =
        WriteFile(held->h, from + done, length - done, &n, offset != nullptr ? &at : nullptr);
    *written = done + (ok ? n : 0);
    if (!ok) return false;
    if (n == 0 && done < length) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    done += n;
  } while (done < length);
  return true;
}

bool files_os_position(uint64_t handle, uint64_t* position) {
  const auto held = held_of(handle);
  LARGE_INTEGER zero{}, now{};
  if (!held || !SetFilePointerEx(held->h, zero, &now, FILE_CURRENT)) return false;
  *position = static_cast<uint64_t>(now.QuadPart);
  return true;
}

bool files_os_seek(uint64_t handle, int64_t position) {
  const auto held = held_of(handle);
  LARGE_INTEGER at;
  at.QuadPart = position;
  return held && SetFilePointerEx(held->h, at, nullptr, FILE_BEGIN) != 0;
}

bool files_os_set_end_here(uint64_t handle) {
  const auto held = held_of(handle);
  if (!held) return false;
  // A file that is not sparse grows by space of its own on Windows, and growth past the free space
  // of its volume fails: a host that grows it sparse whatever the space (Wine) is asked first.
  LARGE_INTEGER zero{}, at{}, size{};
  BY_HANDLE_FILE_INFORMATION info;
  if (SetFilePointerEx(held->h, zero, &at, FILE_CURRENT) && GetFileSizeEx(held->h, &size) &&
      at.QuadPart > size.QuadPart && GetFileInformationByHandle(held->h, &info) &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE)) {
    const std::string path = final_of(held->h);
    ULARGE_INTEGER available{};
    if (path.find('\\') != std::string::npos &&
        GetDiskFreeSpaceExW(files_wide(path.substr(0, path.find_last_of('\\') + 1)).c_str(),
                            &available, nullptr, nullptr) &&
        available.QuadPart < static_cast<uint64_t>(at.QuadPart - size.QuadPart)) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
  }
  return SetEndOfFile(held->h) != 0;
}

bool files_os_set_allocation(uint64_t handle, int64_t size) {
  const auto held = held_of(handle);
  FILE_ALLOCATION_INFO a;
  a.AllocationSize.QuadPart = size;
  return held && SetFileInformationByHandle(held->h, FileAllocationInfo, &a, sizeof a) != 0;
}

void files_os_set_times(uint64_t handle, const int64_t times[3]) {
  const auto held = held_of(handle);
  if (!held) return;
  // Windows asks for the right to write attributes; Wine does not look: the seam does.
  if (!may(*held, FILE_WRITE_ATTRIBUTES | GENERIC_WRITE | GENERIC_ALL)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return;
  }
  // A file with a second name may be a file outside: it keeps its times, as it is never written.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(held->h, &info)) return;
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks > 1) {
    SetLastError(kHostErrorSecondName);
    return;
  }
  FILETIME t[3];
  for (int i = 0; i < 3; ++i) {
    t[i].dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(times[i]));
    t[i].dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(times[i]) >> 32);
  }
  SetFileTime(held->h, &t[0], &t[1], &t[2]);
}

bool files_os_set_delete(uint64_t handle, bool remove) {
  const auto held = held_of(handle);
  if (!held) return false;
  if (!may(*held, DELETE | GENERIC_ALL)) {  // as Windows asks; not every host looks
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!set_disposition(held->h, remove)) return false;
  std::lock_guard<std::mutex> hold(s_lock);
  held->delete_set = remove;
  // A mark cleared through any handle of the file is cleared for the file, as on Windows, where
  // the mark is the file's.
  if (!remove) s_doomed.erase({held->volume, held->index});
  return true;
}

namespace {

// ---- renames noted across the end of the process ------------------------------------------------

// The note of the renames that take two host steps lives in the save folder, beside the partition
// images, where no guest call reaches: kFilesOsRenameNote, a file of the program's own. It
// is opened only as a plain file of one name (never through a link), taken for the program's only
// when it is empty or begins with kNoteFirstLine, and removed only through the handle by which the
// program wrote it. Its text: that line, then for each rename left half done the free name the
// file has meanwhile and the name it goes to, one a line.
constexpr char kNoteFirstLine[] = "renames of the game program, left half done\n";
// A change of case tries the free names of its folder in turn, until one is free.
constexpr int kCaseFreeNamesMax = 1 << 16;

struct Notes {
  std::mutex lock;
  std::string path;    // none before files_os_renames_finish said where
  FilesOsReach reach;  // the renames noted and finished: those within the save folders
  std::vector<std::pair<std::string, std::string>> kept;  // this run's, left half done
};
Notes& notes() {
  static Notes& n = *new Notes;
  return n;
}

std::string note_text(const std::vector<std::pair<std::string, std::string>>& renames) {
  std::string text = kNoteFirstLine;
  for (const auto& [temporary, final_name] : renames) text += temporary + "\n" + final_name + "\n";
  return text;
}

bool note_is_ours(const std::string& text) {
  return text.empty() || text.rfind(kNoteFirstLine, 0) == 0;
}

// The note's text (at most 64 KB) read through its handle from the start.
std::string note_read(HANDLE h) {
  std::vector<char> text(65536);
  DWORD n = 0;
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) ||
      !ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr))
    n = 0;
  return std::string(text.data(), n);
}

void note_write(HANDLE h, const std::string& text) {
  LARGE_INTEGER zero{};
  DWORD n = 0;
  if (SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && SetEndOfFile(h))
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
}

// The note of one rename that takes two host steps, written before the file takes a free name and
// removed once the rename is done or undone (unless kept): a process that ends between the steps
// leaves it behind, and the next start finishes the rename. Only renames of files within the save
// folders are noted.
class RenameNote {
 public:
  // `file`: the final path of the file to be renamed.
  explicit RenameNote(const std::string& file) {
    std::string path;
    FilesOsReach reach;
    {
      Notes& n = notes();
      std::lock_guard<std::mutex> hold(n.lock);
      path = n.path;
      reach = n.reach;
    }
    if (path.empty() || !reach || !reach(file)) return;
    const DWORD error = GetLastError();
    h_ = open_own(path, GENERIC_READ | GENERIC_WRITE | DELETE, OPEN_ALWAYS);
    if (h_ != INVALID_HANDLE_VALUE && !note_is_ours(note_read(h_))) {
      CloseHandle(h_);
      h_ = INVALID_HANDLE_VALUE;
    }
    if (h_ == INVALID_HANDLE_VALUE)
      kernel_log(kKernelLogWarn, "FILE", "%s is not the program's note: renames go on unnoted",
                 path.c_str());
    SetLastError(error);
  }
  // Notes that the file takes the free name `temporary` on its way to `final_name`.
  void note(const std::string& temporary, const std::string& final_name) {
    if (h_ == INVALID_HANDLE_VALUE) return;
    const DWORD error = GetLastError();
    temporary_ = temporary;
    final_ = final_name;
    Notes& n = notes();
    std::lock_guard<std::mutex> hold(n.lock);
    auto renames = n.kept;
    renames.emplace_back(temporary_, final_);
    note_write(h_, note_text(renames));
    SetLastError(error);
  }
  // The file stays under its free name: the rename is finished at the next start.
  void keep() { kept_ = true; }
  ~RenameNote() {
    if (h_ == INVALID_HANDLE_VALUE) return;
    const DWORD error = GetLastError();
    Notes& n = notes();
    std::lock_guard<std::mutex> hold(n.lock);
    if (kept_ && !temporary_.empty()) n.kept.emplace_back(temporary_, final_);
    if (n.kept.empty()) {
      set_disposition(h_, true);  // the note goes with the handle that wrote it
    } else {
      note_write(h_, note_text(n.kept));
    }
    CloseHandle(h_);
    SetLastError(error);
  }
  RenameNote(const RenameNote&) = delete;
  RenameNote& operator=(const RenameNote&) = delete;

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
  std::string temporary_, final_;
  bool kept_ = false;
};

// True when a noted rename is one this side notes: from a free name of a folder ("~<k>.<name>",
// files_os_free_name) to `<name>` in the same folder.
bool noted_rename_valid(const std::string& temporary, const std::string& final_name) {
  const size_t t = temporary.find_last_of('\\'), f = final_name.find_last_of('\\');
  if (t == std::string::npos || f == std::string::npos || f + 1 >= final_name.size() ||
      t != f || temporary.compare(0, t, final_name, 0, f) != 0)
    return false;
  const std::string leaf = temporary.substr(t + 1), name = final_name.substr(f + 1);
  const size_t dot = leaf.find('.');
  if (leaf.size() < 3 || leaf[0] != '~' || dot == std::string::npos || dot == 1 ||
      leaf.find_first_not_of("0123456789", 1) != dot || leaf.compare(dot + 1, std::string::npos, name) != 0)
    return false;
  return true;
}

}  // namespace

void files_os_renames_finish(const std::string& folder, const FilesOsReach& reach) {
  if (folder.empty()) {  // nothing noted from now on
    Notes& n = notes();
    std::lock_guard<std::mutex> hold(n.lock);
    n.path.clear();
    n.reach = nullptr;
    n.kept.clear();
    return;
  }
  const std::string note = folder + "\\" + kFilesOsRenameNote;
  const HANDLE h = open_own(note, GENERIC_READ | DELETE, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == kHostErrorOutside)
    kernel_log(kKernelLogWarn, "FILE", "%s is no plain file of one name: left as it is",
               note.c_str());
  if (h != INVALID_HANDLE_VALUE) {
    const std::string text = note_read(h);
    if (!text.empty() && note_is_ours(text)) {
      const std::vector<std::string> noted =
          text_fields(text.substr(sizeof kNoteFirstLine - 1), "\n");
      for (size_t k = 0; k + 1 < noted.size(); k += 2) {
        if (!noted_rename_valid(noted[k], noted[k + 1])) continue;
        const uint64_t file = files_os_open(noted[k], kHostDelete, kHostShareAll,
                                            kHostOpenExisting, kHostFlagBackupSemantics, reach);
        if (file == 0) continue;
        if (files_os_rename(file, noted[k + 1], false, reach))
          kernel_log(kKernelLogInfo, "FILE",
                     "rename of %s to %s, cut short by the end of the last run, finished",
                     noted[k].c_str(), noted[k + 1].c_str());
        files_os_close(file);
      }
      set_disposition(h, true);
    } else if (!text.empty()) {
      kernel_log(kKernelLogWarn, "FILE", "%s is not the program's note: left as it is",
                 note.c_str());
    }
    CloseHandle(h);
  }
  Notes& n = notes();
  std::lock_guard<std::mutex> hold(n.lock);
  n.path = note;
  n.reach = reach;
  n.kept.clear();
}

namespace {

// True when a handle of the seam's other than those of the folder itself holds a file or folder
// within the folder `folder` (its final path): Windows renames no folder that holds an open file.
bool holds_open_within(const Held& folder) {
  const std::string key = files_os_path_key(final_of(folder.h)) + "\\";
  std::vector<std::shared_ptr<Held>> all;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    for (const auto& [value, other] : s_held)
      if (other->owned && !same_file(*other, folder.volume, folder.index)) all.push_back(other);
  }
  for (const auto& other : all) {
    std::wstring kept;
    {
      std::lock_guard<std::mutex> hold(s_lock);
      kept = other->name;
    }
    for (const std::string& path : {final_of(other->h), files_utf8(kept.c_str())}) {
      const std::string at = files_os_path_key(path);
      if (at.size() > key.size() && at.compare(0, key.size(), key) == 0) return true;
    }
  }
  return false;
}

// After a rename through one handle of a file: every handle of the file knows its new name.
void renamed(const Held& held) {
  const std::wstring now = final_wide(held.h);
  std::lock_guard<std::mutex> hold(s_lock);
  for (const auto& [value, other] : s_held)
    if (same_file(*other, held.volume, held.index)) other->name = now;
}

}  // namespace

bool files_os_rename(uint64_t handle, const std::string& to, bool replace,
                     const FilesOsReach& reach) {
  const auto held = held_of(handle);
  if (!held) return false;
  // As Windows does, a folder that holds a file or folder open is not renamed (access denied).
  if (held->folder && holds_open_within(*held)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // The host renames by the name it knows the file by: that name must still lead to the file.
  if (!names_its_file(held->h)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // Without the right to delete, Windows renames by opening the file for deletion: that open
  // needs every handle of the file to share deletion (Wine renames without looking).
  HANDLE for_delete = nullptr;
  if (!may(*held, DELETE | GENERIC_ALL)) {
    for_delete = ReOpenFile(held->h, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            flags_for_reopen(*held));
    if (for_delete == INVALID_HANDLE_VALUE) return false;
  }
  const std::wstring wide = files_wide(to);
  if (reach) {
    // The folder that will hold the target, judged through a handle of its own.
    const size_t cut_at = to.find_last_of('\\');
    if (cut_at == std::string::npos) {
      if (for_delete) CloseHandle(for_delete);
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    const HANDLE dir = CreateFileW(files_wide(to.substr(0, cut_at)).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool ok = dir != INVALID_HANDLE_VALUE && reach(final_of(dir) + to.substr(cut_at));
    if (dir != INVALID_HANDLE_VALUE) CloseHandle(dir);
    if (!ok) {
      if (for_delete) CloseHandle(for_delete);
      outside();
      return false;
    }
  }
  const std::string before = final_of(held->h);
  // As Windows does, a read-only file is not replaced (Wine run by root would replace it).
  if (replace) {
    const DWORD a = GetFileAttributesW(wide.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) && !(a & FILE_ATTRIBUTE_DIRECTORY) &&
        files_os_path_key(to) != files_os_path_key(before)) {
      if (for_delete) CloseHandle(for_delete);
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
  }
  const auto rename_to = [&](const std::wstring& target, bool replace_it) {
    std::vector<uint8_t> block(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
    info->ReplaceIfExists = replace_it;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, target.c_str(), target.size() * sizeof(wchar_t));
    BOOL ok = SetFileInformationByHandle(held->h, FileRenameInfo, info, static_cast<DWORD>(block.size()));
    if (!ok && for_delete != nullptr && GetLastError() == ERROR_ACCESS_DENIED)
      ok = SetFileInformationByHandle(for_delete, FileRenameInfo, info, static_cast<DWORD>(block.size()));
    return ok != 0;
  };
  files_os_step(FilesOsStep::kRename, handle, to);
  bool ok = rename_to(wide, replace);
  // A host that finds the file itself under a name that differs from its own only in case (Wine
  // matches names without regard to case) leaves the file where and as it was: the rename then
  // goes through a free name of the same folder, noted meanwhile so that a process that ends
  // between the two steps has its rename finished at the next start (files_os_renames_finish).
  const size_t cut_at = to.find_last_of('\\');
  const std::string asked = to.substr(cut_at + 1);
  std::string now = final_of(held->h);
  const std::string now_name = now.substr(now.find_last_of('\\') + 1);
  if (ok && cut_at != std::string::npos && now == before && now_name != asked &&
      files_os_path_key(now_name) == files_os_path_key(asked)) {
    ok = false;
    RenameNote note(now);
    DWORD failed = ERROR_ALREADY_EXISTS;
    for (int k = 0; k < kCaseFreeNamesMax; ++k) {
      const std::string free_name = files_os_free_name(k, asked);
      const std::string free_path = to.substr(0, cut_at + 1) + free_name;
      const std::wstring free_wide = files_wide(free_path);
      // A name that is taken (a file of the title's own, say) stays as it is: the next.
      if (GetFileAttributesW(free_wide.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
      note.note(free_path, to);
      files_os_step(FilesOsStep::kRename, handle, free_path);
      if (!rename_to(free_wide, false)) {
        failed = GetLastError();
        if (failed == ERROR_ALREADY_EXISTS || failed == ERROR_FILE_EXISTS) continue;
        break;
      }
      files_os_step(FilesOsStep::kRename, handle, to);
      ok = rename_to(wide, false);
      failed = GetLastError();
      if (!ok) rename_to(files_wide(now), false);
      // A file still under the free name keeps its note for the next start.
      const std::string went = final_of(held->h);
      if (files_os_path_key(went.substr(went.find_last_of('\\') + 1)) ==
          files_os_path_key(free_name))
        note.keep();
      break;
    }
    if (!ok) SetLastError(failed);
    now = final_of(held->h);
  }
  // Where the file went, judged again: a folder on the way may have been swapped for a link
  // meanwhile. Found outside, the file goes back to the name it had; where another program took
  // that name meanwhile, it stays beside it under a free name.
  if (ok && reach && !before.empty() && !reach(now)) {
    files_os_step(FilesOsStep::kRename, handle, before);
    if (!rename_to(files_wide(before), false)) {
      const size_t b = before.find_last_of('\\');
      std::string kept;
      for (int k = 0; k < kFilesOsFreeNames && kept.empty() && b != std::string::npos; ++k) {
        const std::string free_path =
            before.substr(0, b + 1) + files_os_free_name(k, before.substr(b + 1));
        if (rename_to(files_wide(free_path), false)) kept = final_of(held->h);
      }
      files_os_rename_kept(now, before, kept);
    }
    renamed(*held);
    if (for_delete) CloseHandle(for_delete);
    outside();
    return false;
  }
  const DWORD error = GetLastError();
  if (for_delete) CloseHandle(for_delete);
  if (ok) renamed(*held);
  SetLastError(error);
  return ok;
}

void files_os_flush(uint64_t handle) {
  if (const auto held = held_of(handle)) FlushFileBuffers(held->h);
}

bool files_os_disk_space(const std::string& dir, uint64_t* total, uint64_t* available) {
  ULARGE_INTEGER a{}, t{}, f{};
  if (!GetDiskFreeSpaceExW(files_wide(dir).c_str(), &a, &t, &f)) return false;
  *total = t.QuadPart;
  *available = a.QuadPart;
  return true;
}

namespace {

int64_t large(const LARGE_INTEGER& v) { return static_cast<int64_t>(v.QuadPart); }

// An entry of a listing. A link is described as a link, never by what it leads to: the host marks
// its own links, and an entry whose handle leads elsewhere than the folder's entry of that name is
// one too (Wine describes its Unix links by what they lead to, unmarked); of such a one nothing is
// told but its name and the mark. `folder` is the folder's name as the host knows it, `folder_final`
// its final path.
FilesOsEntry describe(const std::wstring& folder, const std::string& folder_final,
                      const FILE_ID_BOTH_DIR_INFO& d, const std::wstring& name) {
  FilesOsEntry entry;
  char ansi[MAX_PATH];
  const int n = WideCharToMultiByte(rtl_host_ansi_code_page(), 0, name.c_str(), -1, ansi, MAX_PATH,
                                    nullptr, nullptr);
  entry.name = n > 0 ? std::string(ansi, static_cast<size_t>(n - 1)) : std::string();
  entry.facts.creation = large(d.CreationTime);
  entry.facts.last_access = large(d.LastAccessTime);
  entry.facts.last_write = large(d.LastWriteTime);
  entry.facts.size = static_cast<uint64_t>(large(d.EndOfFile));
  entry.facts.attributes = d.FileAttributes;
  entry.facts.links = 1;
  if (name == L"." || name == L"..") return entry;
  if (d.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    entry.facts.size = 0;
    return entry;
  }
  // (A brief handle: a deletion of the entry waits for it.)
  const Brief brief;
  const HANDLE e = CreateFileW((folder + L"\\" + name).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (e == INVALID_HANDLE_VALUE) return entry;
  files_os_step(FilesOsStep::kDescribe, 0, entry.name);
  const bool elsewhere = files_os_path_key(final_of(e)) !=
                         files_os_path_key(folder_final + "\\" + files_utf8(name.c_str()));
  CloseHandle(e);
  if (elsewhere) entry.facts = FileFacts{0, 0, 0, 0, kHostAttributeReparsePoint, 1};
  return entry;
}

}  // namespace

bool files_os_list(uint64_t folder, const std::string& mask, std::vector<FilesOsEntry>* entries) {
  entries->clear();
  const auto held = held_of(folder);
  if (!held) return false;
  // Windows asks for the right to list; Wine looks as well, but the seam answers alike.
  if (!may(*held, FILE_LIST_DIRECTORY | GENERIC_READ | GENERIC_ALL)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const std::wstring name = final_wide(held->h);
  const std::string name_final = final_of(held->h);
  files_os_step(FilesOsStep::kList, folder, std::string());
  // The entries come from the handle itself (the host reads the folder it holds), 64 KB at a time.
  std::vector<uint64_t> buffer(8192);
  const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(uint64_t));
  for (FILE_INFO_BY_HANDLE_CLASS klass = FileIdBothDirectoryRestartInfo;;
       klass = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(held->h, klass, buffer.data(), size)) {
      if (GetLastError() == ERROR_NO_MORE_FILES) return true;
      const DWORD error = GetLastError();
      entries->clear();
      SetLastError(error);
      return false;
    }
    const uint8_t* at = reinterpret_cast<const uint8_t*>(buffer.data());
    for (;;) {
      const auto* d = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      const std::wstring entry(d->FileName, d->FileNameLength / sizeof(wchar_t));
      if (files_mask_matches(mask, files_utf8(entry.c_str())))
        entries->push_back(describe(name, name_final, *d, entry));
      if (d->NextEntryOffset == 0) break;
      at += d->NextEntryOffset;
    }
  }
}

std::string files_os_path_key(const std::string& path) {
  // Upper case by the host's own rule for file names: the system's table of upper-case units
  // (RtlUpcaseUnicodeString), applied to each UTF-16 unit on its own, as Windows, and Wine, match
  // names. A language's rule (LCMapStringEx) would also fold letters beyond the basic plane (the
  // two halves of a surrogate pair as one character), which name different files to the host.
  using Upcase = LONG(WINAPI*)(UNICODE_STRING*, const UNICODE_STRING*, BOOLEAN);
  static const Upcase upcase = reinterpret_cast<Upcase>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlUpcaseUnicodeString")));
  std::wstring wide = files_wide(path);
  if (wide.empty() || upcase == nullptr) return path;
  std::wstring upper(wide.size(), L'\0');
  // In runs that a counted string can hold: each unit is upper-cased on its own.
  constexpr size_t kRun = 0x7FF0;
  for (size_t at = 0; at < wide.size(); at += kRun) {
    const USHORT bytes = static_cast<USHORT>(std::min(kRun, wide.size() - at) * sizeof(wchar_t));
    UNICODE_STRING from{bytes, bytes, wide.data() + at}, to{0, bytes, upper.data() + at};
    if (upcase(&to, &from, FALSE) < 0) return path;
  }
  return files_utf8(upper.c_str());
}
