// The file system's host seam on Windows (see files_os.h).
#include <windows.h>
#include <winioctl.h>

#include "runtime/core/env_switches.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/files_win32.h"
#include "runtime/kernel/files/paths.h"

#include <cwctype>
#include <mutex>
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

std::string files_handle_path(HANDLE h, size_t limit) {
  wchar_t buffer[MAX_PATH + 8];
  const DWORD n = GetFinalPathNameByHandleW(h, buffer, MAX_PATH, 0);
  if (n == 0 || n >= MAX_PATH || n >= limit) return std::string();
  const wchar_t* p = buffer;
  if (wcsncmp(p, L"\\\\?\\", 4) == 0) p += 4;
  return files_utf8(p);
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

intptr_t files_os_open_read(const std::string& path) {
  HANDLE h = CreateFileW(files_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(h);
}

size_t files_os_pread(intptr_t file, uint64_t offset, void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const uint64_t o = offset + done;
    at.Offset = static_cast<DWORD>(o);
    at.OffsetHigh = static_cast<DWORD>(o >> 32);
    const size_t chunk = size - done > 0x40000000u ? 0x40000000u : size - done;
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(file), static_cast<uint8_t*>(buffer) + done,
                  static_cast<DWORD>(chunk), &got, &at) ||
        got == 0)
      break;
    done += got;
  }
  return done;
}

bool files_os_size(intptr_t file, uint64_t* size) {
  LARGE_INTEGER s;
  if (!GetFileSizeEx(reinterpret_cast<HANDLE>(file), &s)) return false;
  *size = static_cast<uint64_t>(s.QuadPart);
  return true;
}

void files_os_close_read(intptr_t file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }

// ---- confinement --------------------------------------------------------------------------------

std::wstring files_final_path(HANDLE h) {
  std::vector<wchar_t> buffer(1024);
  DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  }
  if (n == 0 || n >= buffer.size()) return std::wstring();
  const wchar_t* p = buffer.data();
  if (wcsncmp(p, L"\\\\?\\", 4) == 0) p += 4;
  std::wstring s(p);
  if (s.size() > 3 && s.back() == L'\\') s.pop_back();
  return s;
}

namespace {

// The final path of an existing file or folder; empty when it cannot be opened.
std::wstring final_path_of(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring s = files_final_path(h);
  CloseHandle(h);
  return s;
}

bool same_text(const std::wstring& a, size_t at, const std::wstring& b) {
  if (a.size() < at + b.size()) return false;
  for (size_t i = 0; i < b.size(); ++i)
    if (std::towlower(a[at + i]) != std::towlower(b[i])) return false;
  return true;
}

// The final paths of the three folders, found again whenever the folders change.
struct Folders {
  std::string game, save, user;
  std::vector<std::wstring> finals;
};
std::mutex g_folders_lock;

std::vector<std::wstring> confinement_folders() {
  static Folders cached;
  std::lock_guard<std::mutex> hold(g_folders_lock);
  if (cached.finals.empty() || cached.game != paths_game_dir() || cached.save != paths_save_dir() ||
      cached.user != paths_user_dir()) {
    cached.game = paths_game_dir();
    cached.save = paths_save_dir();
    cached.user = paths_user_dir();
    cached.finals.clear();
    for (const std::string* folder : {&cached.game, &cached.save, &cached.user}) {
      if (folder->empty()) continue;
      const std::wstring f = final_path_of(files_wide(*folder));
      if (!f.empty()) cached.finals.push_back(f);
    }
  }
  return cached.finals;
}

bool inside_or_is(const std::wstring& p, const std::wstring& folder) {
  if (folder.empty() || !same_text(p, 0, folder)) return false;
  return p.size() == folder.size() || p[folder.size()] == L'\\' || folder.back() == L'\\';
}

}  // namespace

std::wstring files_confinement_of(const std::wstring& p) {
  std::wstring best;
  if (p.empty()) return best;
  for (const std::wstring& folder : confinement_folders())
    if (inside_or_is(p, folder) && folder.size() > best.size()) best = folder;
  return best;
}

bool files_handle_confined(HANDLE h) { return !files_confinement_of(files_final_path(h)).empty(); }

bool files_parent_confined(const std::string& path) {
  std::wstring wide = files_wide(path);
  const size_t cut = wide.find_last_of(L"\\/");
  if (cut == std::wstring::npos || cut == 0) return false;
  wide.resize(cut);
  if (!wide.empty() && wide.back() == L':') wide.push_back(L'\\');
  return !files_confinement_of(final_path_of(wide)).empty();
}

bool files_is_protected_folder(const std::wstring& p) {
  if (p.empty()) return false;
  static const wchar_t* const kDriveRoots[] = {L"", L"\\TitleData", L"\\UserData", L"\\Cache",
                                               L"\\SystemData", L"\\UDATA", L"\\TDATA",
                                               L"\\TitleCache"};
  for (const std::wstring& folder : confinement_folders()) {
    for (const wchar_t* sub : kDriveRoots) {
      const std::wstring f = folder + sub;
      if (p.size() == f.size() && same_text(p, 0, f)) return true;
    }
  }
  return false;
}
