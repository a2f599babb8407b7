// The install worker: lists the files of a source (a folder or an Xbox disc image), checks that it
// holds one of the two releases of the game, and copies it into the game folder.
//
// The file list and the path rules are portable, and so is `read_at`'s contract (over a HANDLE in
// install_worker_read_win32.cpp, over a POSIX descriptor carried in the pointer in
// install_worker_posix.cpp), so the disc-image reader and its tests run on the host too. The
// worker itself, the folder walk, the copy and the clean-up are Windows code
// (install_worker_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/install_job.h"

// Every read of a job moves through one buffer of this size; only one job runs at a time.
inline constexpr uint32_t kInstallChunkBytes = 4u * 1024 * 1024;

// Space asked for beyond the files themselves.
inline constexpr uint64_t kInstallSpaceMargin = 64ull * 1024 * 1024;

// Directories of a folder source nested deeper than this are left out (as in a disc image).
inline constexpr int kInstallMaxDepth = 32;

// Results of `source_file_read`.
inline constexpr int kReadDone = 1;
inline constexpr int kReadFailed = 0;
inline constexpr int kReadCancelled = -1;

// --- portable ---------------------------------------------------------------------------------

// Appends one file to the job's list (path cut at 259 characters); grows the array to 256
// entries, then by doubling. False only when it cannot grow; the list is then unchanged.
bool file_list_add(InstallJob* job, const wchar_t* path, uint64_t size, uint64_t image_offset);

// Frees the job's file list and zeroes files, count, capacity and total.
void file_list_free(InstallJob* job);

// One synchronous read of `bytes` bytes at `offset`; true only when all of them were read.
bool read_at(void* file, uint64_t offset, void* buffer, uint32_t bytes);

// True when the job's Cancel was pressed.
inline bool install_cancelled(const InstallJob* job) {
  return job->cancel.load(std::memory_order_acquire) != 0;
}

// Copies `src` into `dst` (kLauncherPathChars characters), cut at 259 characters.
void path_copy_cut(wchar_t* dst, const wchar_t* src);

// "%ls\%ls" into `out` (kLauncherPathChars characters); false, with `out` empty, when the joined
// path would not fit. An empty `a` is refused: the result would name a drive root.
bool path_join(wchar_t* out, const wchar_t* a, const wchar_t* b);

// True when `path` is `folder` itself or lies inside it (both absolute, compared without regard
// to case, either separator, trailing separators ignored).
bool path_inside_folder(const wchar_t* path, const wchar_t* folder);

// A name of a disc-image directory entry that may become a path component inside the game
// folder: not empty, not "." or "..", no "\" or "/" (as the disc format's rules ask), and neither
// a stream specifier (":"), a name made of dots and blanks only, nor a reserved device name
// ("CON", "NUL", "COM1", ...) that Windows would open outside the folder.
bool image_name_usable(const wchar_t* name);

// --- Windows -----------------------------------------------------------------------------------

// Lists the folder `job->source` + prefix (empty for the source itself) into the job's list.
// False when the list cannot grow or Cancel was pressed.
bool folder_list_files(InstallJob* job, const wchar_t* prefix);

// Reads the entry through the static buffer, writing each chunk to `destination` (a file handle,
// or null) and feeding it to `hash` (a CNG hash handle, or null). kReadDone, kReadFailed or
// kReadCancelled.
int source_file_read(InstallJob* job, const InstallFileEntry* entry, void* destination, void* hash);

// Deletes everything inside `folder` (links are removed without being entered); the folder
// itself stays. Does nothing for a folder that `game_dir_acceptable` refuses.
void folder_clear(const wchar_t* folder);

// Creates the missing parent folders of a file path (never a drive root).
void parent_dirs_create(const wchar_t* path);
