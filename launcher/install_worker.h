// The install worker: lists the files of a source (a folder or an Xbox disc image), checks that it
// holds one of the two releases of the game, and installs it as the game folder.
//
// The new copy is made beside the installed one, in "<game folder>.installing", and takes the game
// folder's place only once it is whole and its default.xbe judged: a cancelled, failed or killed
// install leaves the installed copy as it was, and after a success the game folder holds exactly
// the source's files. That folder holds a lock file while an install runs (one install at a time
// per game folder), and the new copy (`copying`, renamed `new` once whole) and, for the moment of
// the change, the old one (`old`); the next start of the launcher finishes or undoes a change that
// a kill stopped half-way, and removes what is left of it (never a folder without the lock file,
// which is not the launcher's).
//
// The file list and the path rules are portable, and so is `read_at`'s contract (over a HANDLE in
// install_worker_read_win32.cpp, over a POSIX descriptor carried in the pointer in
// install_worker_posix.cpp), so the disc-image reader and its tests run on the host too. The
// worker itself is Windows code, a file for each concern: the job's run (install_worker_win32.cpp),
// its words (install_words_win32.cpp), the long paths (install_paths_win32.cpp), the removals
// (install_removal_win32.cpp), the folder of the new copy and its states, with the rule that keeps
// a copy (install_stage_win32.cpp), and the copy with its flush (install_copy_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/game_folder.h"
#include "launcher/install_job.h"

// Every read of a job moves through one buffer of this size; only one job runs at a time.
inline constexpr uint32_t kInstallChunkBytes = 4u * 1024 * 1024;

// Space asked for beyond the files themselves.
inline constexpr uint64_t kInstallSpaceMargin = 64ull * 1024 * 1024;

// Directories of a folder source nested deeper than this are left out (as in a disc image).
inline constexpr int kInstallMaxDepth = 32;

// For the tests: the steps of an install at which a case makes what a kill, a power cut or another
// program could make there meanwhile (a mount, something in the game folder's place). Nothing but a
// case sets the hook.
enum class InstallStep {
  kFolderEntering,  // a removal is about to enter the folder at `path`
  kEntryJudging,    // a removal is about to judge (open) the entry at `path`
  kNameRenaming,    // a removal is about to have the host rename the entry at `path`, whose name
                    // Windows cannot use
  kListFlushing,    // the list of the new copy's files at `path` is written, not yet flushed
  kBetweenRenames,  // the installed copy at `path` has gone aside, the new one not yet in its place
};
inline void (*g_install_step)(InstallStep step, const std::wstring& path) = nullptr;
inline void install_step(InstallStep step, const std::wstring& path) {
  if (g_install_step != nullptr) g_install_step(step, path);
}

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

// The relative path of the entry `name` of the listed folder `prefix` (empty for the top): "%ls%ls%ls"
// with the prefix, a backslash when the prefix is not empty, and the name, into `out`
// (kLauncherPathChars characters). A path longer than 259 characters is never cut to one the
// source does not hold: false, with the job's message saying so.
bool listed_path_join(InstallJob* job, const wchar_t* prefix, const wchar_t* name, wchar_t* out);

// True when the game program opens every listed file in the game folder `game_dir` (its full
// path): the path of each there fits (game_path_fits, runtime/core/game_paths.h). Otherwise false,
// with the job's message naming the first file that does not and what to do.
bool listed_paths_fit_game(InstallJob* job, const wchar_t* game_dir);

// True when every component of the relative path is a name (not empty, "." or ".."), so that the
// path joined below a folder stays inside it.
bool relative_path_stays_inside(const wchar_t* path);

// True when `path` is `folder` itself or lies inside it (both absolute, compared without regard
// to case, either separator, trailing separators ignored).
bool path_inside_folder(const wchar_t* path, const wchar_t* folder);

// A name of a disc-image directory entry that may become a path component inside the game
// folder: not empty, not "." or "..", no "\" or "/" (as the disc format's rules ask), and neither
// a stream specifier (":"), a name made of dots and blanks only, nor a reserved device name
// ("CON", "NUL", "COM1", ...) that Windows would open outside the folder.
bool image_name_usable(const wchar_t* name);

// --- Windows -----------------------------------------------------------------------------------
// Every file the worker reads, writes or removes is named in the long form ("\\?\C:\..." or
// "\\?\UNC\server\share\..."), so paths beyond 260 characters work.

// The absolute long form of `path` (resolved against the current folder, "." and ".." taken out,
// no trailing separator but a root's); empty when it cannot be made.
std::wstring long_path(const wchar_t* path);

// Lists the folder `job->source` + prefix (empty for the source itself) into the job's list.
// False when the list cannot grow, a path is too long (the job's message says so) or Cancel was
// pressed.
bool folder_list_files(InstallJob* job, const wchar_t* prefix);

// Opens the source file of a folder source's entry for reading (shared reading, the sequential
// hint); null, with the system's error, when it cannot be opened.
void* source_entry_open(const InstallJob* job, const InstallFileEntry* entry);

// Reads the entry through the static buffer, writing each chunk to `destination` (a file handle,
// or null) and feeding it to `hash` (a CNG hash handle, or null). kReadDone, kReadFailed or
// kReadCancelled; a failure leaves its side and the system's error in job->fault and
// job->fault_error.
int source_file_read(InstallJob* job, const InstallFileEntry* entry, void* destination, void* hash);

// Deletes everything inside `folder`, each name judged first: a link is removed itself (never
// entered, never what it leads to; under Wine a Unix link by the host's own tool); the folder
// itself stays. Does nothing for an empty path or the root of a drive or share.
void folder_clear(const wchar_t* folder);

// Creates the missing parent folders of a file path (never a drive or share root). Returns the
// system's error of the first folder that could not be made (0 when each is there), which tells
// why the file cannot be made in it.
unsigned long parent_dirs_create(const wchar_t* path);

// What a launcher that was stopped during an install left beside `game_dir`: a change of copies
// that a kill stopped half-way is finished (the whole new copy takes the free place) or undone (the
// whole old copy goes back), and the rest is removed. Nothing happens while another launcher's
// install runs, or for a folder that is not the installer's. Run at every start of the launcher.
// Only a whole copy is put back, and only into a free place; a copy aside is removed only once the
// game folder holds a whole copy: otherwise every copy stays where it is (stage_recover,
// install_stage_win32.h).
void install_leftovers_clean(const wchar_t* game_dir);

// Whether a whole copy of the game files lies aside, where an install stopped half-way left it,
// beside `game_dir`, and why a start of the launcher did not put it back (program/install_aside.h).
// None beside a game folder that holds a whole copy: a start counts that as the installed copy and
// removes the others.
GameFilesAside install_aside_found(const wchar_t* game_dir);
