// Opening files: NtCreateFile, NtOpenFile, IoCreateFile, NtDeleteFile and
// NtQueryFullAttributesFile on the host's file calls (files_os.h). The guest name is translated to
// a host path (paths.h), listed hidden files are refused, the truncation of overwritten files is
// deferred to the first read, write, query or close, read overlays are attached, and failed opens
// go to the missing-file report. "\Device\CdRom0" itself is answered with the synthetic DVD
// handle. What an open reaches is confined to the game, save and user-data folders (below).
//
// No Windows header: the same code runs on every host.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/kernel_bridge.h"

inline constexpr uint32_t kDvdDeviceHandle = 0xDECD0001;

// DesiredAccess to host access: the kept bits, GENERIC_READ added to 0 or SYNCHRONIZE alone.
uint32_t file_access_map(uint32_t desired);
// CreateDisposition to the host creation disposition.
uint32_t file_disposition_map(uint32_t disposition);
// FILE_SUPERSEDE, FILE_OVERWRITE and FILE_OVERWRITE_IF.
bool file_disposition_truncates(uint32_t disposition);
// Win32 error of a failed host open to the status returned.
uint32_t file_open_error_status(uint32_t win32_error);
// The name names the DVD device itself ("\Device\CdRom0", optionally after "\??\", any case).
bool file_name_is_dvd_device(const char* name);
// A 100-ns time rounded down to 2 seconds (0 and negative times stay).
int64_t fat_time_round(int64_t time);

// The hidden-file list: RECOMP_HIDE_FILES (';'-separated) read once at the first open.
void hidden_files_load();
// True when the last component(s) of the host path equal a listed entry (case ignored).
bool hidden_file_match(const std::string& host_path);

// Deferred truncations of overwritten files (64 host handles).
bool truncate_pending_add(uint64_t handle);
bool truncate_pending_take(uint64_t handle);
void truncate_pending_run(uint64_t handle);
// Truncates to length 0 keeping the file position.
void file_truncate_keep_position(uint64_t handle);

// Guest handles opened without a synchronous-I/O option (64 values).
void async_handle_note(uint32_t handle);
bool async_handle_listed(uint32_t handle);
void async_handle_forget(uint32_t handle);

// The Win32 error of the most recent failed host open.
uint32_t file_last_open_error();
void file_last_open_error_set(uint32_t error);

// Host path of a name relative to a root directory, or of an Xbox path. Refuses a relative name
// that would leave the root (see host_rest_is_safe).
bool object_name_to_host_path(uint64_t root, const char* name, std::string* out);

// The final host path of an open handle (files_os_final_path) when it fits in `limit` UTF-16
// units with the four of the Windows host's "\\?\" prefix, which its limit counts; "" otherwise.
std::string file_handle_path(uint64_t handle, size_t limit);

// Confinement. Links inside the game, save or user-data folder (Windows reparse points, Unix
// symbolic links, which Wine shows as links too) may lead anywhere, so what an operation reaches
// is judged by its final host path, every link followed. A "confinement folder" is one of those
// three folders. Paths are compared as the host compares them (files_os_path_key).
//
// The host seam judges what an open, a folder creation or a deletion reaches with
// files_reach_inside while it holds that thing open (files_os.h), so that a link or a race cannot
// steer it outside between a check and the change.
//
// The final path of an existing file or folder; "" when it cannot be opened.
std::string files_final_path_of(const std::string& path);
// True when the final path `final_path` lies inside a confinement folder (or is one), and is no
// file of the program's own (files_own_file_add, below) nor lies beneath one: the judge
// (FilesOsReach) of the confined host calls.
bool files_reach_inside(const std::string& final_path);
// True when the final path lies inside the save or the user-data folder (the innermost
// confinement folder that holds it is one of them), and is no file of the program's own: the judge
// of the renames that the rename note finishes at start-up, which never reach into the game
// folder.
bool files_reach_saves(const std::string& final_path);

// The program's own files in the folders the guest reaches: the rename note of the save folder,
// and the files the program adds (the lock file of a save folder it claims, which lies beside the
// partition images, where a folder open of a partition device leads). They are none of the
// guest's: no listing shows them (files_is_own_file), and every guest call on their names, by any
// spelling, answers as for a name that is not there, the files unchanged. A create or a rename onto
// such a name, which could not be carried out without harming the program's file, is refused
// (access denied) whether the file exists or not, and so is one in their folder onto a name of the
// form the host gives files for short (which may be such a file's) unless it is a file of the
// guest's own. (The judge, files_reach_inside, refuses them by their final path, every spelling
// and link followed.)
void files_own_file_add(const std::string& path);
// True when the final path is one of the program's own files, or lies beneath one; whether the
// folder of that final path holds one.
bool files_is_own_file(const std::string& final_path);
bool files_holds_own_files(const std::string& final_folder);
// True when the host path names one of the program's own files by its own name in its folder (the
// folder found by its final path, however the path reaches it), or, where the call `makes` a file
// or folder or renames onto the name, names a name of the short form there that is no file of the
// guest's: the call is answered as on a file of the program's own before the host sees the name.
bool files_names_own_file(const std::string& path, bool makes);
// After a call on `path` that files_reach_inside refused (kHostErrorOutside), the host error to
// answer the guest with: kHostErrorFileNotFound where the call reached a file of the program's own
// by that file's entry in its folder (its short name, say), kHostErrorPathNotFound where it went
// through one as a folder on its way (as for folders that are not there), kHostErrorOutside where
// it went there through a link (as a link that leads where the guest may not go), or was refused
// for another reason.
uint32_t files_own_refusal(const std::string& path);

// The namespace of the three folders, held by every call that looks names up or changes them, so
// that none sees another's change half made. A rename, which may take several host steps (on
// POSIX a replaced file changes places with the file moved before it goes; under Wine a change of
// case goes through a free name), holds it alone (kChange); every other call that finds a file by
// its name or acts on names (opens, probes, listings, deletions, closes, which may delete) holds
// it beside each other (kSee). No rename then comes between a call's check of where a name leads
// and the host call that acts on it either, which matters on a host that resolves a name by its
// text at each call (Wine resolves even a folder handle given as a rename's root by the name it was
// opened by).
enum class FilesNamespaceUse { kSee, kChange };
class FilesNamespaceHold {
 public:
  explicit FilesNamespaceHold(FilesNamespaceUse use);
  ~FilesNamespaceHold();
  FilesNamespaceHold(const FilesNamespaceHold&) = delete;
  FilesNamespaceHold& operator=(const FilesNamespaceHold&) = delete;

 private:
  FilesNamespaceUse use_;
};
// For tests: the threads waiting for the hold now.
int files_namespace_waiting();
// True when the folder that would hold `path` (its parent) exists and lies outside every
// confinement folder (a name beyond a link outside): checked before something is created there. A
// folder that does not exist is the host call's to answer, which judges the folder it looked in:
// path not found when that lies inside, access denied (as for a name there that exists) when it
// lies beyond a link outside.
bool files_parent_outside(const std::string& path);
// The confinement folder (its final path's key) that holds the final path `p`, the innermost
// when several do; "" when none does.
std::string files_confinement_of(const std::string& p);
// True when the final path `p` is a confinement folder itself or one of the folders the Xbox
// drive roots lead to (TitleData, UserData, Cache, SystemData, UDATA, TDATA, TitleCache).
bool files_is_protected_folder(const std::string& p);

std::span<const KernelBridgeEntry> kernel_bridges_open();
void bridge_NtCreateFile();
void bridge_NtOpenFile();
void bridge_IoCreateFile();
void bridge_NtDeleteFile();
void bridge_NtQueryFullAttributesFile();

// Opens a file the way the three open exports do; the status.
uint32_t file_open_logged(uint32_t file_handle_ptr, uint32_t desired_access,
                          uint32_t object_attributes, uint32_t io_status_block,
                          uint32_t file_attributes, uint32_t share_access, uint32_t disposition,
                          uint32_t options, bool success_lines);

// For tests: empties the lists and reads the hidden-file list again at the next open.
// The host movie player, filled by the video subsystem when it lands (null: no player). With
// RECOMP_FMV_HOST set, a successful NtCreateFile of a ".wmv" file starts the player on its host path
// unless a video is already playing; the open itself is not changed.
struct OpenHooks {
  int (*fmv_host_playing)() = nullptr;
  int (*fmv_host_start)(const char* path) = nullptr;
};
OpenHooks& open_hooks();

// (Also forgets the files given to files_own_file_add: files_own_files_reset_for_test.)
void open_reset_for_test();
void files_own_files_reset_for_test();
