// The new copy of an install, and the reading of the source; see install_copy_win32.h and
// install_worker.h.
#include "launcher/install_copy_win32.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "launcher/install_paths_win32.h"
#include "launcher/install_words_win32.h"
#include "launcher/install_worker.h"
#include "program/install_aside.h"
#include "runtime/core/host_file.h"

namespace {

// The one read buffer of all jobs (only one runs at a time).
alignas(4096) uint8_t g_chunk[kInstallChunkBytes];

}  // namespace

namespace installer {

// Free space check: the bytes available to the caller on the volume of the new copy (beside the
// installed one, which stays until the new one is whole) must reach total + 64 MiB; the message of
// a reinstall says so. True (and no message) when the query fails.
bool enough_space(InstallJob* job, const Stage& st) {
  ULARGE_INTEGER avail;
  if (!GetDiskFreeSpaceExW((st.root + L'\\').c_str(), &avail, nullptr, nullptr)) return true;
  if (avail.QuadPart >= job->total + kInstallSpaceMargin) return true;
  std::vector<std::wstring> names;
  const bool installed = host_folder_names(st.game, st.own_game, &names) && !names.empty();
  fail(job, kInstallFailed,
       installed ? L"There is not enough free space: the game needs %.1f GB for its new copy, "
                   L"beside the installed one, which stays until the new copy is whole."
                 : L"There is not enough free space: the game needs %.1f GB.",
       static_cast<double>(job->total) / 1073741824.0);
  return false;
}

// Copies one entry into the new copy. False with status and message on failure.
bool copy_entry(InstallJob* job, const InstallFileEntry* entry, const Stage& st,
                const wchar_t* new_copy_dir) {
  job->fault = kInstallFaultNone;
  job->fault_error = 0;
  // The listing keeps names that could leave the folder out; this makes sure of it for every
  // file actually written.
  if (!relative_path_stays_inside(entry->path)) {
    job->fault = kInstallFaultWrite;
    job->fault_error = ERROR_INVALID_NAME;
    copy_failed(job, entry, new_copy_dir);
    return false;
  }
  const std::wstring dest = long_join(st.copying(), entry->path);
  wchar_t line[kLauncherPathChars + 16];
  std::swprintf(line, sizeof line / sizeof line[0], L"Copying %ls", entry->path);
  status_line(job, line);
  const DWORD folder_error = parent_dirs_create(dest.c_str());
  // Made where nothing is (the new copy's folder is made anew for the job): never opened through a
  // link of its name.
  HANDLE out = CreateFileW(dest.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    // The folder that could not be made is why its file cannot be (the system says: no such path).
    DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND && folder_error != 0) error = folder_error;
    job->fault = kInstallFaultWrite;
    job->fault_error = error;
    copy_failed(job, entry, new_copy_dir, made_reason(error, st.copying()));
    return false;
  }
  const int r = source_file_read(job, entry, out, nullptr);
  if (r != kReadDone) {
    // The file being copied goes, by its handle (never by its name).
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(out, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(out);
  if (r == kReadDone) return true;
  if (r == kReadCancelled) {
    cancelled(job);
  } else {
    copy_failed(job, entry, new_copy_dir);
  }
  return false;
}

bool copy_list_write(InstallJob* job, const Stage& st, const wchar_t* new_copy_dir) {
  std::string text = std::string(kCopyListHead) + "\n";
  for (uint64_t i = 0; i < job->count; ++i) {
    text += copy_list_line(job->files[i].size, job->files[i].path);
  }
  text += copy_list_end(job->count);
  InstallFileEntry list{};
  path_copy_cut(list.path, kCopyListName);
  job->fault = kInstallFaultWrite;
  job->fault_error = 0;
  const HANDLE out = CreateFileW(long_join(st.copying(), kCopyListName).c_str(),
                                 GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    job->fault_error = GetLastError();
    copy_failed(job, &list, new_copy_dir, made_reason(job->fault_error, st.copying()));
    return false;
  }
  DWORD written = 0;
  bool whole =
      WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size();
  if (whole) {
    install_step(InstallStep::kListFlushing, long_join(st.copying(), kCopyListName));
    whole = FlushFileBuffers(out) != 0;
  }
  if (!whole) {
    job->fault_error = GetLastError() != 0 ? GetLastError() : ERROR_DISK_FULL;
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(out, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(out);
  if (!whole) copy_failed(job, &list, new_copy_dir);
  return whole;
}

// The new copy's files on the disk before it takes the installed copy's place, so that not even a
// power cut afterwards leaves a game folder whose files were never written. Done once all are
// copied, while the system has been writing them out meanwhile.
bool copy_flush(InstallJob* job, const Stage& st, const wchar_t* new_copy_dir) {
  for (uint64_t i = 0; i < job->count; ++i) {
    const InstallFileEntry* entry = &job->files[i];
    const HANDLE f = CreateFileW(long_join(st.copying(), entry->path).c_str(), GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = f != INVALID_HANDLE_VALUE && FlushFileBuffers(f);
    job->fault = kInstallFaultWrite;
    job->fault_error = flushed ? 0 : GetLastError();
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    if (!flushed) {
      copy_failed(job, entry, new_copy_dir);
      return false;
    }
  }
  return true;
}

}  // namespace installer

using installer::is_dot_name;
using installer::long_join;

bool folder_list_files(InstallJob* job, const wchar_t* prefix) {
  // Nesting of the folder being listed: one more than the backslashes of its prefix.
  int depth = 0;
  if (prefix[0] != 0) {
    depth = 1;
    for (const wchar_t* p = prefix; *p; ++p) depth += *p == L'\\';
  }
  if (install_cancelled(job)) return false;
  std::wstring folder = long_path(job->source);
  if (folder.empty()) return true;
  if (prefix[0] != 0) folder = long_join(folder, prefix);
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW(long_join(folder, L"*").c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return true;
  bool ok = true;
  do {
    if (is_dot_name(fd.cFileName)) continue;
    const DWORD a = fd.dwFileAttributes;
    if (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    if (install_cancelled(job)) {
      ok = false;
      break;
    }
    wchar_t rel[kLauncherPathChars];
    if (!listed_path_join(job, prefix, fd.cFileName, rel)) {
      ok = false;
      break;
    }
    if (a & FILE_ATTRIBUTE_DIRECTORY) {
      // A linked folder may lead back into the tree: it is not entered, and the nesting is
      // bounded, so a tree that points into itself cannot make the walk endless.
      if (a & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      if (depth + 1 > kInstallMaxDepth) continue;
      ok = folder_list_files(job, rel);
    } else {
      ok = file_list_add(job, rel, (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow,
                         0);
    }
  } while (ok && FindNextFileW(f, &fd));
  FindClose(f);
  return ok;
}

void* source_entry_open(const InstallJob* job, const InstallFileEntry* entry) {
  const std::wstring folder = long_path(job->source);
  if (folder.empty() || !relative_path_stays_inside(entry->path)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  const HANDLE h = CreateFileW(long_join(folder, entry->path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                               nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

int source_file_read(InstallJob* job, const InstallFileEntry* entry, void* destination, void* hash) {
  HANDLE src;
  uint64_t offset;
  bool own = false;
  auto failed = [job](int32_t side, DWORD error) {
    job->fault = side;
    job->fault_error = error;
    return kReadFailed;
  };
  if (job->image != nullptr) {
    src = static_cast<HANDLE>(job->image);
    offset = entry->image_offset;
  } else {
    src = static_cast<HANDLE>(source_entry_open(job, entry));
    if (src == nullptr) return failed(kInstallFaultRead, GetLastError());
    own = true;
    offset = 0;
  }
  int result = kReadDone;
  uint64_t remaining = entry->size;
  while (remaining > 0) {
    uint32_t chunk = remaining < kInstallChunkBytes ? static_cast<uint32_t>(remaining)
                                                    : kInstallChunkBytes;
    if (install_cancelled(job)) {
      result = kReadCancelled;
      break;
    }
    if (!read_at(src, offset, g_chunk, chunk)) {
      result = failed(kInstallFaultRead, GetLastError());
      break;
    }
    if (hash != nullptr &&
        !BCRYPT_SUCCESS(BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(hash), g_chunk, chunk, 0))) {
      result = failed(kInstallFaultRead, 0);
      break;
    }
    if (destination != nullptr) {
      DWORD written = 0;
      if (!WriteFile(static_cast<HANDLE>(destination), g_chunk, chunk, &written, nullptr)) {
        result = failed(kInstallFaultWrite, GetLastError());
        break;
      }
      if (written != chunk) {
        // Part of the chunk only, without an error: the volume took no more.
        result = failed(kInstallFaultWrite, ERROR_DISK_FULL);
        break;
      }
      job->copied += chunk;
      install_post_progress(job);
    }
    offset += chunk;
    remaining -= chunk;
  }
  if (own) CloseHandle(src);
  return result;
}
