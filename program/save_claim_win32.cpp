// One writer per save folder; see save_claim.h.
#include <windows.h>

#include <string>
#include <vector>

#include "program/save_claim.h"
#include "runtime/kernel/files/files_win32.h"

namespace {

// The lock files this process holds, open for its whole run.
std::vector<HANDLE> g_held;

bool same_file(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{};
  BY_HANDLE_FILE_INFORMATION y{};
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

// Whether the lock file at path is one this process holds: opened for no data access, which no
// sharing refuses, and compared by its file identity.
bool held_here(const std::wstring& path) {
  HANDLE probe = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  for (HANDLE h : g_held) found = found || same_file(h, probe);
  CloseHandle(probe);
  return found;
}

}  // namespace

SaveClaim save_folder_claim(const std::string& folder) {
  const std::wstring path = files_wide(folder + "\\torvale.lock");
  if (path.empty()) return SaveClaim::kNotClaimed;
  HANDLE lock = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock != INVALID_HANDLE_VALUE) {
    g_held.push_back(lock);
    return SaveClaim::kClaimed;
  }
  if (GetLastError() != ERROR_SHARING_VIOLATION) return SaveClaim::kNotClaimed;
  return held_here(path) ? SaveClaim::kClaimed : SaveClaim::kHeldElsewhere;
}
