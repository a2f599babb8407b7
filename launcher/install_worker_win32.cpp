// The install worker on Windows: listing a folder, reading the source, copying into the game
// folder, clearing it for another release.
#include <windows.h>
#include <bcrypt.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

#include "launcher/disc_image.h"
#include "launcher/game_folder.h"
#include "launcher/install_worker.h"
#include "launcher/release_check.h"

namespace {

// The one read buffer of all jobs (only one runs at a time).
alignas(4096) uint8_t g_chunk[kInstallChunkBytes];

// Formats into the job's message, cut to its size.
void set_message_v(InstallJob* job, const wchar_t* format, va_list args) {
  wchar_t text[2048];
  int n = std::vswprintf(text, sizeof text / sizeof text[0], format, args);
  if (n < 0) text[0] = 0;
  text[sizeof text / sizeof text[0] - 1] = 0;
  size_t len = std::wcslen(text);
  if (len > kInstallMessageChars - 1) len = kInstallMessageChars - 1;
  std::wmemcpy(job->message, text, len);
  job->message[len] = 0;
}

void fail(InstallJob* job, int32_t status, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  set_message_v(job, format, args);
  va_end(args);
  job->status = status;
}

void cancelled(InstallJob* job) { fail(job, kInstallCancelled, L"Cancelled."); }

void status_line(InstallJob* job, const wchar_t* text) {
  if (job->dialog != nullptr) SetDlgItemTextW(static_cast<HWND>(job->dialog), kInstallStatusLine, text);
}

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

// Bytes of the files below `folder`, links not entered: what clearing it gives back.
uint64_t folder_bytes(const wchar_t* folder, int depth) {
  wchar_t pattern[kLauncherPathChars];
  if (depth > 64 || !path_join(pattern, folder, L"*")) return 0;
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW(pattern, &fd);
  if (f == INVALID_HANDLE_VALUE) return 0;
  uint64_t total = 0;
  do {
    if (is_dot_name(fd.cFileName)) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      wchar_t sub[kLauncherPathChars];
      if (path_join(sub, folder, fd.cFileName)) total += folder_bytes(sub, depth + 1);
    } else {
      total += (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    }
  } while (FindNextFileW(f, &fd));
  FindClose(f);
  return total;
}

void clear_inside(const wchar_t* folder) {
  wchar_t pattern[kLauncherPathChars];
  if (!path_join(pattern, folder, L"*")) return;
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW(pattern, &fd);
  if (f == INVALID_HANDLE_VALUE) return;
  do {
    if (is_dot_name(fd.cFileName)) continue;
    wchar_t path[kLauncherPathChars];
    if (!path_join(path, folder, fd.cFileName)) continue;
    const DWORD a = fd.dwFileAttributes;
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
      // A link or junction goes itself; what it points to stays.
      if (a & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(path);
      else DeleteFileW(path);
    } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
      clear_inside(path);
      RemoveDirectoryW(path);
    } else {
      SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path);
    }
  } while (FindNextFileW(f, &fd));
  FindClose(f);
}

// Free space check: the bytes available to the caller on the game folder's drive, plus
// `reclaimable`, must reach total + 64 MiB. True (and no message) when the query fails.
bool enough_space(InstallJob* job, uint64_t reclaimable) {
  ULARGE_INTEGER avail;
  if (!GetDiskFreeSpaceExW(job->game_dir, &avail, nullptr, nullptr)) return true;
  if (avail.QuadPart + reclaimable >= job->total + kInstallSpaceMargin) return true;
  fail(job, kInstallFailed, L"There is not enough free space: the game needs %.1f GB.",
       static_cast<double>(job->total) / 1073741824.0);
  return false;
}

// Copies one entry to game folder + relative path. False with status and message on failure.
bool copy_entry(InstallJob* job, const InstallFileEntry* entry, const wchar_t* game_full) {
  wchar_t dest[kLauncherPathChars];
  wchar_t dest_full[kLauncherPathChars];
  if (!path_join(dest, job->game_dir, entry->path)) {
    fail(job, kInstallFailed, L"%ls\\%ls could not be written.", job->game_dir, entry->path);
    return false;
  }
  // The listing keeps names that could leave the folder out; this makes sure of it for every
  // file actually written.
  if (!full_path(dest, dest_full) || !path_inside_folder(dest_full, game_full) ||
      std::wcslen(dest_full) <= std::wcslen(game_full)) {
    fail(job, kInstallFailed, L"%ls could not be written.", dest);
    return false;
  }
  wchar_t line[kLauncherPathChars + 16];
  std::swprintf(line, sizeof line / sizeof line[0], L"Copying %ls", entry->path);
  status_line(job, line);
  parent_dirs_create(dest);
  HANDLE out = CreateFileW(dest, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    fail(job, kInstallFailed, L"%ls could not be written.", dest);
    return false;
  }
  int r = source_file_read(job, entry, out, nullptr);
  CloseHandle(out);
  if (r == kReadDone) return true;
  DeleteFileW(dest);
  if (r == kReadCancelled) {
    cancelled(job);
  } else {
    fail(job, kInstallFailed,
         L"%ls could not be copied. If it is on a disc, the disc may be scratched or dirty.",
         entry->path);
  }
  return false;
}

void run(InstallJob* job) {
  job->status = kInstallFailed;

  // The destination must be a real folder below a drive root: an empty game folder path would
  // turn every write into one at the root of the current drive, and a clear into a clear of it.
  wchar_t game_full[kLauncherPathChars];
  if (!game_dir_acceptable(job->game_dir) || !full_path(job->game_dir, game_full) ||
      !game_dir_acceptable(game_full)) {
    fail(job, kInstallFailed,
         L"The game folder could not be found: the launcher's folder path is empty or too long. "
         L"Move the launcher to a folder with a shorter path.");
    return;
  }

  // 1. The source.
  DWORD attrs = GetFileAttributesW(job->source);
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    fail(job, kInstallFailed, L"%ls could not be opened.", job->source);
    return;
  }
  const bool folder = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folder) {
    size_t n = std::wcslen(job->source);
    if (n > 3 && job->source[n - 1] == L'\\') job->source[n - 1] = 0;
  }

  // A source inside the game folder (or, for a folder, one that holds it) would have its own
  // files truncated through their destinations, or removed with the other release.
  wchar_t source_full[kLauncherPathChars];
  if (full_path(job->source, source_full) &&
      (path_inside_folder(source_full, game_full) ||
       (folder && path_inside_folder(game_full, source_full)))) {
    fail(job, kInstallFailed,
         L"%ls is the game folder or holds it. Choose your own copy of the game, not the "
         L"installed game files.",
         job->source);
    return;
  }

  // 2, 3. The file list.
  if (folder) {
    if (!folder_list_files(job, L"")) {
      if (install_cancelled(job)) cancelled(job);
      else fail(job, kInstallFailed, L"Out of memory while listing the game's files.");
      return;
    }
  } else {
    HANDLE h = CreateFileW(job->source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      job->image = nullptr;
      fail(job, kInstallFailed, L"%ls could not be opened.", job->source);
      return;
    }
    job->image = h;
    uint32_t root_sector = 0, root_size = 0;
    if (!disc_image_find_volume(job, &root_sector, &root_size)) {
      fail(job, kInstallFailed, L"This file is not an Xbox disc image.");
      return;
    }
    if (!disc_image_list_dir(job, root_sector, root_size, L"", 0)) {
      if (install_cancelled(job)) cancelled(job);
      else fail(job, kInstallFailed, L"The disc image is damaged: its file list could not be read.");
      return;
    }
  }

  // 4. The top-level default.xbe (the last one listed). In a folder, something of that name that
  // is no file (a folder, a pipe, a device, a link that leads nowhere) is told as the game program
  // finds it, and never opened for reading.
  if (folder) {
    wchar_t path[kLauncherPathChars];
    const XbePlace place =
        path_join(path, job->source, L"default.xbe") ? xbe_place_at(path) : XbePlace::kNothing;
    if (place != XbePlace::kFile && place != XbePlace::kNothing) {
      const std::string found = xbe_place_text(place);  // ASCII
      fail(job, kInstallFailed,
           L"No default.xbe file there: %ls. Choose the top folder of the game, the disc drive, "
           L"or an Xbox disc image of Torvale: The Ember Road.",
           std::wstring(found.begin(), found.end()).c_str());
      return;
    }
  }
  const InstallFileEntry* xbe = nullptr;
  for (uint64_t i = 0; i < job->count; ++i) {
    if (_wcsicmp(job->files[i].path, L"default.xbe") == 0) xbe = &job->files[i];
  }
  if (xbe == nullptr) {
    fail(job, kInstallFailed,
         L"No default.xbe there. Choose the top folder of the game, the disc drive, or an Xbox "
         L"disc image of Torvale: The Ember Road.");
    return;
  }

  // 5. What default.xbe is, judged as the game program judges it, then its release. Whole-ness
  // comes first: a damaged copy is told as damaged, never as another version, and one that may
  // still carry a whole header and certificate is not installed as that release for the game
  // program to refuse. Refused here, before anything is removed or copied.
  status_line(job, L"Checking the game's version...");
  job->source_release = kReleaseNone;
  const XbeJudgement judged = xbe_entry_judge(job, xbe);
  int32_t release = judged.whole() ? release_check_sha1(job, xbe, judged) : kReleaseNone;
  if (release == kReleaseCheckCancelled) {
    cancelled(job);
    return;
  }
  if (!judged.whole() || release == kReleaseCheckUnreadable) {
    const std::string reason = judged.whole() ? "it could not be read" : judged.reason;
    fail(job, kInstallFailed,
         L"The default.xbe of this copy is damaged or incomplete: %ls. The game cannot start "
         L"from it: copy the game's files or make the disc image again, and install from the new "
         L"copy.",
         std::wstring(reason.begin(), reason.end()).c_str());
    return;
  }
  job->source_release = release;
  if (release == kReleaseNone && judged.verdict == XbeVerdict::kAnotherGame) {
    const std::string what = xbe_judgement_text(judged);
    fail(job, kInstallWrongVersion,
         L"This is another game, not Torvale: The Ember Road for the original Xbox (title "
         L"QX-417): %ls. Choose your copy of Torvale: The Ember Road.",
         std::wstring(what.begin(), what.end()).c_str());
    return;
  }
  if (release == kReleaseNone) {
    fail(job, kInstallWrongVersion,
         L"This is a different version of the game than the one this port was made from "
         L"(Torvale: The Ember Road for the original Xbox, title QX-417, the US or European "
         L"release). Other versions do not work with it.");
    return;
  }

  // 6. Another release installed.
  if (job->installed_release != kReleaseNone && job->installed_release != release) {
    if ((job->mode & kInstallModeReplace) == 0) {
      fail(job, kInstallWrongVersion,
           L"This is the %ls release of the game, but the %ls release is installed. To change to "
           L"the %ls release, run Setup again and choose this copy.",
           release_name(release), release_name(job->installed_release), release_name(release));
      return;
    }
    // Nothing installed goes before it is sure that the new files fit once the old ones are gone.
    if (!enough_space(job, folder_bytes(job->game_dir, 0))) return;
    status_line(job, L"Removing the other release's game files...");
    folder_clear(job->game_dir);
  }

  // 7. Free space.
  if (!enough_space(job, 0)) return;

  // 8. Copy. The game folder counts as installed while it has a default.xbe, so the old one goes
  // first and the new one comes last: an install that stops half-way never reads as installed.
  wchar_t installed_xbe[kLauncherPathChars];
  if (path_join(installed_xbe, job->game_dir, L"default.xbe")) {
    SetFileAttributesW(installed_xbe, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(installed_xbe);
    if (GetFileAttributesW(installed_xbe) != INVALID_FILE_ATTRIBUTES) {
      fail(job, kInstallFailed, L"%ls could not be written.", installed_xbe);
      return;
    }
  }
  for (uint64_t i = 0; i < job->count; ++i) {
    if (&job->files[i] == xbe) continue;
    if (!copy_entry(job, &job->files[i], game_full)) return;
  }
  if (!copy_entry(job, xbe, game_full)) return;
  job->status = kInstallInstalled;
  job->message[0] = 0;
}

}  // namespace

bool folder_list_files(InstallJob* job, const wchar_t* prefix) {
  // Nesting of the folder being listed: one more than the backslashes of its prefix.
  int depth = 0;
  if (prefix[0] != 0) {
    depth = 1;
    for (const wchar_t* p = prefix; *p; ++p) depth += *p == L'\\';
  }
  if (install_cancelled(job)) return false;
  wchar_t pattern[kLauncherPathChars];
  int n = std::swprintf(pattern, kLauncherPathChars, L"%ls\\%ls%ls*", job->source, prefix,
                        prefix[0] ? L"\\" : L"");
  if (n < 0 || n >= kLauncherPathChars) return true;  // nothing that long can be listed
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW(pattern, &fd);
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
    wchar_t whole[kLauncherPathChars * 2];
    std::swprintf(whole, kLauncherPathChars * 2, L"%ls%ls%ls", prefix, prefix[0] ? L"\\" : L"",
                  fd.cFileName);
    wchar_t rel[kLauncherPathChars];
    path_copy_cut(rel, whole);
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

int source_file_read(InstallJob* job, const InstallFileEntry* entry, void* destination, void* hash) {
  HANDLE src;
  uint64_t offset;
  bool own = false;
  if (job->image != nullptr) {
    src = static_cast<HANDLE>(job->image);
    offset = entry->image_offset;
  } else {
    wchar_t path[kLauncherPathChars];
    if (!path_join(path, job->source, entry->path)) return kReadFailed;
    src = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (src == INVALID_HANDLE_VALUE) return kReadFailed;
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
      result = kReadFailed;
      break;
    }
    if (hash != nullptr &&
        !BCRYPT_SUCCESS(BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(hash), g_chunk, chunk, 0))) {
      result = kReadFailed;
      break;
    }
    if (destination != nullptr) {
      DWORD written = 0;
      if (!WriteFile(static_cast<HANDLE>(destination), g_chunk, chunk, &written, nullptr) ||
          written != chunk) {
        result = kReadFailed;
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

void folder_clear(const wchar_t* folder) {
  wchar_t full[kLauncherPathChars];
  if (!game_dir_acceptable(folder) || !full_path(folder, full) || !game_dir_acceptable(full)) return;
  clear_inside(folder);
}

void parent_dirs_create(const wchar_t* path) {
  wchar_t p[kLauncherPathChars];
  path_copy_cut(p, path);
  for (size_t i = 3; p[i] != 0; ++i) {
    if (p[i] != L'\\') continue;
    p[i] = 0;
    CreateDirectoryW(p, nullptr);
    p[i] = L'\\';
  }
}

unsigned long install_worker(InstallJob* job) {
  run(job);
  if (job->image != nullptr) {
    CloseHandle(static_cast<HANDLE>(job->image));
    job->image = nullptr;
  }
  file_list_free(job);
  // The last act: the dialog may end (and the job be freed) as soon as this arrives.
  if (job->dialog != nullptr) PostMessageW(static_cast<HWND>(job->dialog), kInstallMsgDone, 0, 0);
  return 0;
}
