// The game folder held by a running game program; see game_claim.h.
#include <windows.h>

#include <string>

#include "program/game_claim.h"

void* game_folder_claim(const char* folder) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, folder, -1, nullptr, 0);
  if (n <= 1) return nullptr;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, folder, -1, wide.data(), n);
  // The folder the game reads (a linked game folder is held where it leads). Listing access takes
  // part in the system's sharing checks; sharing reading only refuses renames, removal and opens
  // for adding files while the handle is open.
  const HANDLE held = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return held == INVALID_HANDLE_VALUE ? nullptr : held;
}

bool game_folder_in_use(const wchar_t* folder) {
  const HANDLE probe = CreateFileW(folder, FILE_ADD_FILE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}
