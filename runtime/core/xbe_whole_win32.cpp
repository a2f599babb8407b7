// What lies where a default.xbe should be, on Windows; see xbe_whole.h.
#include <windows.h>

#include "runtime/core/xbe_whole.h"

XbePlace xbe_place_at(const wchar_t* path) {
  if (path == nullptr || path[0] == L'\0') return XbePlace::kNothing;
  // The entry itself, link or not: a link's own attributes.
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW(path, &entry);
  if (find == INVALID_HANDLE_VALUE) return XbePlace::kNothing;
  FindClose(find);
  const bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // What it leads to, opened for no access: a pipe opened so does not wait for its other end, and
  // a folder opens with backup semantics.
  const HANDLE target =
      CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) {
    // A link whose target cannot be opened leads nowhere; any other entry that cannot be opened
    // is left to the judgement, which tells that it could not be read.
    return link ? XbePlace::kBrokenLink : XbePlace::kFile;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool folder = GetFileInformationByHandle(target, &info)
                          ? (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                          : (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const DWORD type = GetFileType(target);
  CloseHandle(target);
  if (folder) return XbePlace::kFolder;
  return type == FILE_TYPE_DISK ? XbePlace::kFile : XbePlace::kNotAFile;
}
