// One install of the game files: the job record shared by the progress dialog (user-interface
// thread) and the install worker (its own thread), and the entry points around it.
//
// The record holds no Windows type, so the listing and checking code that works on it can be
// built and tested on the host too; the window and file handles are kept as plain pointers
// (HWND and HANDLE on Windows).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Paths are wide strings of at most 259 characters plus the terminator.
inline constexpr int kLauncherPathChars = 260;

// Release codes: the default.xbe of the US or the European release, or neither.
inline constexpr int32_t kReleaseNone = -1;
inline constexpr int32_t kReleaseUs = 0;
inline constexpr int32_t kReleaseEuropean = 1;

// Job status, also the exit code of "/import".
inline constexpr int32_t kInstallInstalled = 0;
inline constexpr int32_t kInstallFailed = 1;
inline constexpr int32_t kInstallWrongVersion = 2;  // wrong version or wrong release
inline constexpr int32_t kInstallCancelled = 3;

// Mode bits.
inline constexpr int32_t kInstallModeQuiet = 1;    // no success message
inline constexpr int32_t kInstallModeReplace = 2;  // replace another installed release unasked

// Private messages of the progress dialog (WM_APP + 1, WM_APP + 2; WM_APP is 0x8000).
inline constexpr unsigned kInstallMsgProgress = 0x8000 + 1;  // lParam = position 0..1000
inline constexpr unsigned kInstallMsgDone = 0x8000 + 2;      // the worker has finished

// Controls of the progress dialog (resource 101).
inline constexpr int kInstallDialogId = 101;
inline constexpr int kInstallStatusLine = 1020;  // the worker sets it with SetDlgItemTextW
inline constexpr int kInstallProgressBar = 1021;

// One file of the source.
struct InstallFileEntry {
  wchar_t path[kLauncherPathChars];  // relative path, components joined with a backslash
  uint64_t size;                     // bytes
  uint64_t image_offset;             // start sector * 2048 + partition offset; 0 for a folder
};

// The job; `install_run` creates it value-initialised (all zero) and frees it, the worker frees
// the file list.
struct InstallJob {
  wchar_t source[kLauncherPathChars];    // the chosen source path
  wchar_t game_dir[kLauncherPathChars];  // the destination, game_files beside the launcher
  int32_t mode;                          // kInstallMode* bits
  int32_t installed_release;             // release in game_dir before the job, -1 when none
  void* dialog;                          // HWND of the progress dialog, set when it opens
  std::atomic<int32_t> cancel;           // 0, or 1 once Cancel was pressed (exchanged atomically)
  int32_t status;                        // kInstall* status
  int32_t source_release;                // release of the source's default.xbe
  // Shown for status 1 and 2, and with the success of 0: whole, of any length (a message names
  // paths of up to 259 characters, some of them more than once).
  std::wstring message;
  void* image;                           // HANDLE of the open disc image; null for a folder
  uint64_t partition_offset;             // game partition inside the image
  InstallFileEntry* files;               // the file list
  uint64_t count;                        // entries in use
  uint64_t capacity;                     // entries allocated
  uint64_t total;                        // sum of the listed sizes
  uint64_t copied;                       // bytes written so far
  // Why the last read of a source file failed (source_file_read): the side, reading the source or
  // writing the new copy (kInstallFault*), and the system's error code of that side.
  int32_t fault;
  uint32_t fault_error;
};

// Sides of a failed copy.
inline constexpr int32_t kInstallFaultNone = 0;
inline constexpr int32_t kInstallFaultRead = 1;   // reading the source
inline constexpr int32_t kInstallFaultWrite = 2;  // writing the new copy of the game files

// --- the install side (worker thread) ---------------------------------------------------------

// The worker: lists, checks and copies, fills status, source_release and message, then, as its
// very last act, posts kInstallMsgDone to job->dialog. Returns 0.
unsigned long install_worker(InstallJob* job);

// --- the user side (user-interface thread) ----------------------------------------------------

// Runs one install with the progress dialog owned by `parent` (null for "/import"); returns the
// status, which is also the exit code of "/import".
int install_run(void* parent, const wchar_t* source, const wchar_t* game_dir, int mode);

// Called by the worker after each written chunk: posts the progress (copied * 1000 / total).
void install_post_progress(InstallJob* job);
