// The file system's host seam on Windows (see files_os.h).
#include <windows.h>
#include <winioctl.h>

#include "runtime/core/env_switches.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/files_win32.h"

#include <cstring>
#include <cwctype>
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
  // Every level from the first missing parent down.
  const std::wstring wide = files_wide(path);
  for (size_t i = 0; i <= wide.size(); ++i) {
    if (i != wide.size() && wide[i] != L'\\' && wide[i] != L'/') continue;
    const std::wstring part = wide.substr(0, i);
    if (part.empty() || part.back() == L':') continue;
    CreateDirectoryW(part.c_str(), nullptr);
  }
}

void files_os_create_dir(const std::string& path) {
  CreateDirectoryW(files_wide(path).c_str(), nullptr);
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
  const int w = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(n), nullptr, 0);
  if (w <= 0) return std::string(bytes, n);
  std::wstring wide(static_cast<size_t>(w), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(n), wide.data(), w);
  return files_utf8(wide.c_str());
}

namespace {

HANDLE open_image(const std::string& path) {
  return CreateFileW(files_wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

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

void entry_from(const WIN32_FIND_DATAW& d, FilesOsEntry* entry) {
  char name[MAX_PATH];
  const int n = WideCharToMultiByte(CP_ACP, 0, d.cFileName, -1, name, MAX_PATH, nullptr, nullptr);
  entry->name = n > 0 ? std::string(name, static_cast<size_t>(n - 1)) : std::string();
  entry->facts = facts_from(d.ftCreationTime, d.ftLastAccessTime, d.ftLastWriteTime,
                            d.nFileSizeHigh, d.nFileSizeLow, d.dwFileAttributes, 1);
}

}  // namespace

uint32_t files_os_last_error() { return GetLastError(); }

uint64_t files_os_open(const std::string& path, uint32_t access, uint32_t share,
                       uint32_t disposition, uint32_t flags) {
  HANDLE h = CreateFileW(files_wide(path).c_str(), access, share, nullptr, disposition, flags,
                         nullptr);
  return h == INVALID_HANDLE_VALUE ? 0 : files_host(h);
}

void files_os_close(uint64_t handle) { CloseHandle(files_handle(handle)); }

std::string files_os_final_path(uint64_t handle) {
  std::vector<wchar_t> buffer(1024);
  HANDLE h = files_handle(handle);
  DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  }
  if (n == 0 || n >= buffer.size()) return std::string();
  const wchar_t* p = buffer.data();
  if (wcsncmp(p, L"\\\\?\\", 4) == 0) p += 4;
  std::wstring s(p);
  if (s.size() > 3 && s.back() == L'\\') s.pop_back();
  return files_utf8(s.c_str());
}

bool files_os_facts(uint64_t handle, FileFacts* facts) {
  BY_HANDLE_FILE_INFORMATION i;
  if (!GetFileInformationByHandle(files_handle(handle), &i)) return false;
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
  LARGE_INTEGER s;
  if (!GetFileSizeEx(files_handle(handle), &s)) return false;
  *size = static_cast<uint64_t>(s.QuadPart);
  return true;
}

bool files_os_read(uint64_t handle, void* buffer, uint32_t length, const uint64_t* offset,
                   uint32_t* got) {
  DWORD n = 0;
  OVERLAPPED at{};
  if (offset != nullptr) at = at_offset(*offset);
  const BOOL ok = ReadFile(files_handle(handle), buffer, length, &n, offset != nullptr ? &at : nullptr);
  *got = ok ? n : 0;
  if (!ok && GetLastError() == ERROR_HANDLE_EOF) return true;
  return ok != 0;
}

bool files_os_write(uint64_t handle, const void* buffer, uint32_t length, const uint64_t* offset,
                    uint32_t* written) {
  DWORD n = 0;
  OVERLAPPED at{};
  if (offset != nullptr) at = at_offset(*offset);
  const BOOL ok =
      WriteFile(files_handle(handle), buffer, length, &n, offset != nullptr ? &at : nullptr);
  *written = ok ? n : 0;
  return ok != 0;
}

bool files_os_position(uint64_t handle, uint64_t* position) {
  LARGE_INTEGER zero{}, now{};
  if (!SetFilePointerEx(files_handle(handle), zero, &now, FILE_CURRENT)) return false;
  *position = static_cast<uint64_t>(now.QuadPart);
  return true;
}

bool files_os_seek(uint64_t handle, int64_t position) {
  LARGE_INTEGER at;
  at.QuadPart = position;
  return SetFilePointerEx(files_handle(handle), at, nullptr, FILE_BEGIN) != 0;
}

bool files_os_set_end_here(uint64_t handle) { return SetEndOfFile(files_handle(handle)) != 0; }

bool files_os_set_allocation(uint64_t handle, int64_t size) {
  FILE_ALLOCATION_INFO a;
  a.AllocationSize.QuadPart = size;
  return SetFileInformationByHandle(files_handle(handle), FileAllocationInfo, &a, sizeof a) != 0;
}

void files_os_set_times(uint64_t handle, const int64_t times[3]) {
  FILETIME t[3];
  for (int i = 0; i < 3; ++i) {
    t[i].dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(times[i]));
    t[i].dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(times[i]) >> 32);
  }
  SetFileTime(files_handle(handle), &t[0], &t[1], &t[2]);
}

bool files_os_set_delete(uint64_t handle, bool remove) {
  FILE_DISPOSITION_INFO d;
  d.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(files_handle(handle), FileDispositionInfo, &d, sizeof d) != 0;
}

bool files_os_rename(uint64_t handle, const std::string& from, const std::string& to,
                     bool replace) {
  const std::wstring wide = files_wide(to);
  std::vector<uint8_t> block(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
  info->ReplaceIfExists = replace;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, wide.c_str(), wide.size() * sizeof(wchar_t));
  if (SetFileInformationByHandle(files_handle(handle), FileRenameInfo, info,
                                 static_cast<DWORD>(block.size())))
    return true;
  return MoveFileExW(files_wide(from).c_str(), wide.c_str(),
                     replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0;
}

void files_os_flush(uint64_t handle) { FlushFileBuffers(files_handle(handle)); }

bool files_os_disk_space(const std::string& dir, uint64_t* total, uint64_t* available) {
  ULARGE_INTEGER a{}, t{}, f{};
  if (!GetDiskFreeSpaceExW(files_wide(dir).c_str(), &a, &t, &f)) return false;
  *total = t.QuadPart;
  *available = a.QuadPart;
  return true;
}

uint64_t files_os_find_first(const std::string& pattern, FilesOsEntry* entry) {
  WIN32_FIND_DATAW d;
  HANDLE f = FindFirstFileW(files_wide(pattern).c_str(), &d);
  if (f == INVALID_HANDLE_VALUE) return 0;
  entry_from(d, entry);
  return files_host(f);
}

bool files_os_find_next(uint64_t scan, FilesOsEntry* entry) {
  WIN32_FIND_DATAW d;
  if (!FindNextFileW(files_handle(scan), &d)) return false;
  entry_from(d, entry);
  return true;
}

void files_os_find_close(uint64_t scan) { FindClose(files_handle(scan)); }

std::string files_os_path_key(const std::string& path) {
  std::wstring w = files_wide(path);
  for (wchar_t& ch : w) ch = static_cast<wchar_t>(std::towlower(ch));
  return files_utf8(w.c_str());
}
