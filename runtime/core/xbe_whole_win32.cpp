// What lies where a default.xbe should be, and the judgement of one on disk, on Windows; see
// xbe_whole.h.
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

namespace {

bool handle_read(void* context, uint64_t offset, void* buffer, uint32_t bytes) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  return ReadFile(static_cast<HANDLE>(context), buffer, bytes, &got, &at) && got == bytes;
}

}  // namespace

XbeJudgement xbe_judge_wide_path(const wchar_t* path) {
  XbeJudgement unreadable;
  unreadable.damage = XbeDamage::kUnreadable;
  unreadable.reason = "it could not be read";
  // Only a file is opened for reading: a pipe opened so would wait for its other end.
  if (!path || !path[0] || xbe_place_at(path) != XbePlace::kFile) return unreadable;
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return unreadable;
  LARGE_INTEGER size{};
  const XbeJudgement j = GetFileSizeEx(file, &size)
                             ? xbe_judge_file(handle_read, file, static_cast<uint64_t>(size.QuadPart))
                             : unreadable;
  CloseHandle(file);
  return j;
}
