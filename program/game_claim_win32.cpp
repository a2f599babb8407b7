// The game folder held by a running game program; see game_claim.h.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "program/game_claim.h"

namespace {

// The name of the game program's object for the folder open as `folder`: one per final path of the
// folder as Windows compares paths (letter case folded), so that a link or another spelling of the
// path finds the same one. Empty when the final path cannot be had.
std::wstring mark_name(HANDLE folder) {
  std::wstring path(32768, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(folder, path.data(), static_cast<DWORD>(path.size()),
                                            FILE_NAME_NORMALIZED);
  if (n == 0 || n >= path.size()) return std::wstring();
  path.resize(n);
  CharUpperBuffW(path.data(), n);
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the path's UTF-16 units
  for (wchar_t c : path) {
    hash = (hash ^ (static_cast<uint16_t>(c) & 0xFF)) * 0x100000001B3ull;
    hash = (hash ^ (static_cast<uint16_t>(c) >> 8)) * 0x100000001B3ull;
  }
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"Local\\torvale.game.%016llX",
                static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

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
  if (held == INVALID_HANDLE_VALUE) return nullptr;
  // Kept open for the rest of the run, as the hold is.
  const std::wstring name = mark_name(held);
  if (!name.empty()) CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  return held;
}

GameFolderHold game_folder_held(const wchar_t* folder) {
  const HANDLE probe = CreateFileW(folder, FILE_ADD_FILE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return GameFolderHold::kFree;
  }
  if (GetLastError() != ERROR_SHARING_VIOLATION) return GameFolderHold::kFree;
  // Held. Opened for no access, the folder opens whatever the holder shares.
  const HANDLE any = CreateFileW(folder, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (any == INVALID_HANDLE_VALUE) return GameFolderHold::kOtherProgram;
  const std::wstring name = mark_name(any);
  CloseHandle(any);
  const HANDLE mark = name.empty() ? nullptr : OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
  if (mark == nullptr) return GameFolderHold::kOtherProgram;
  CloseHandle(mark);
  return GameFolderHold::kGame;
}
