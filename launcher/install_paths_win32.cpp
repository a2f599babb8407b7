// Paths of the install worker; see install_paths_win32.h and install_worker.h.
#include "launcher/install_paths_win32.h"

#include <windows.h>

#include "launcher/install_worker.h"
#include "runtime/core/host_file.h"

namespace installer {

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

}  // namespace installer

using installer::long_root_length;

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
