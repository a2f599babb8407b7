// Start-up of the game program: the steps of the start-up sequence that need no Windows API
// (finding the game folder, the environment defaults, the judgement of default.xbe, reading it
// whole, the log redirection), tested on both hosts. main_win32.cpp runs the sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/core/game_paths.h"
#include "runtime/core/host_path.h"
#include "runtime/core/settings.h"
#include "runtime/core/startup_hooks.h"
#include "runtime/core/xbe_whole.h"

// Texts of the program's message boxes.
inline constexpr const char kGameCaption[] = "Torvale: The Ember Road";
inline constexpr const char kLayoutCaption[] = "Recomp";
inline constexpr const char kBoxGameFilesMissing[] =
    "The game files were not found.\n\nRun Setup again to install them from your copy of the "
    "game, or put the game's files in the game_files folder next to this program.";
// What to do where the game folder's path is too long for the game: beside the program, and named
// by RECOMP_GAME_DIR.
inline constexpr const char kGameDirTooLongAdvice[] =
    "The folder of this program is too long for the game: move the port (the game programs and "
    "the launcher) to a folder with a shorter path, or name a game folder with a shorter path in "
    "RECOMP_GAME_DIR.";
inline constexpr const char kGameDirTooLongNamedAdvice[] =
    "Name a game folder with a shorter path in RECOMP_GAME_DIR.";
inline constexpr const char kBoxEuropeanMissing[] =
    "These game files are the European release, but its program (torvale_qev_recomp_eu.exe) is "
    "missing. Reinstall the port.";
inline constexpr const char kBoxEuropeanTooLong[] =
    "These game files are the European release, but its program (torvale_qev_recomp_eu.exe) cannot "
    "be started from this folder: its path is longer than the 259 characters by which the system "
    "starts a program. Move the port (the game programs and the launcher) to a folder with a "
    "shorter path.";
inline constexpr const char kBoxXbeUnreadable[] = "default.xbe could not be read.";
inline constexpr const char kBoxXbeDamaged[] =
    "default.xbe is damaged or incomplete, so the game cannot start.\n\nInstall the game files "
    "again with the launcher (torvale_launcher) from your copy of the game.";
inline constexpr const char kBoxXbeAnotherGame[] =
    "default.xbe belongs to another game, not to Torvale: The Ember Road, so the game cannot "
    "start.\n\nInstall the game files with the launcher (torvale_launcher) from your copy of "
    "Torvale: The Ember Road for the original Xbox.";
inline constexpr const char kBoxXbeAnotherVersion[] =
    "default.xbe is of another version of the game than the one this port was made from (the US "
    "or European release of Torvale: The Ember Road for the original Xbox), so the game cannot "
    "start.\n\nInstall the game files again with the launcher (torvale_launcher) from your copy "
    "of one of those releases.";
inline constexpr const char kBoxLayoutFailed[] =
    "Failed to initialize Xbox memory layout.\nThe required virtual address range may be "
    "unavailable.";

inline constexpr const char kEuropeanProgramName[] = "torvale_qev_recomp_eu.exe";
// The title's entry point, called once start-up is done.
inline constexpr uint32_t kTitleEntryPoint = 0x0026D329;
// Folders and file paths, in UTF-8 (host_path.h): at most 259 UTF-16 units.
inline constexpr size_t kStartupPathCapacity = kHostPathBytes;


// --- environment ----------------------------------------------------------------------------------

// Sets an environment variable of the process (seen by getenv and inherited by child processes).
// value must not be empty.
void startup_setenv(const char* name, const char* value);

// The environment defaults that settings and fixed values give every other subsystem, in their
// fixed order. Variables marked "only when unset" keep a value the user set. The GPU choice sits
// between RECOMP_PB_EXEC and RECOMP_USB: unless RECOMP_GPU is exactly "0", gpu_install is called
// (when not null); with "0", RECOMP_FB_WINDOW is set to "1" instead.
void env_defaults_apply(const SettingsKeys& settings, void (*gpu_install)());

// Under Wine with RECOMP_WIN_PLACEHOLDER unset: sets it to "1" and prints the notice on standard
// output. True when it did.
bool wine_placeholder_apply(bool under_wine);

// --- game folder ----------------------------------------------------------------------------------

// Whether a regular file "<folder>\default.xbe" exists (false when its path is too long for the
// game, game_path_fits).
bool game_dir_has_xbe(const char* folder);

// Fills buffer with the game folder and answers whether default.xbe exists there: RECOMP_GAME_DIR
// when set and not empty (taken unchanged); else "<exe_dir>\game_files". There is no further
// fallback folder. A folder that does not fit the capacity answers false with an empty buffer.
bool game_dir_resolve(const char* exe_dir, char* buffer, size_t capacity);

// What is where the game looked for default.xbe when it found no file there.
enum class GameDirFinding {
  kTooLong,       // the folder is too long for the game (game_path_fits, game_paths.h)
  kNoFolder,      // nothing: the folder does not exist
  kNotAFolder,    // a file of the folder's name
  kNoXbe,         // the folder, without default.xbe
  kXbeFolder,     // a folder named default.xbe
  kXbeNotAFile,   // a default.xbe that is no file (a pipe, a device)
  kXbeBrokenLink, // a default.xbe that is a link to nothing
  // What the launcher's judgement of a copy (program/install_aside.h) finds in a folder with a
  // default.xbe, where that keeps the game from starting:
  kPartOfACopy,   // part of a copy the launcher made (its list names a file not there as listed)
  kUnlistedCopy,  // game files without the list of a copy's files, beside a whole copy aside
  kOtherFiles,    // other files, beside a whole copy aside
};

// The finding in a folder that exists, from what lies where its default.xbe should be
// (xbe_place_at, as the launcher finds it): kNoXbe for nothing; a file is no finding (kNoXbe).
GameDirFinding game_dir_finding_of(XbePlace place);

// The text of the box when the game files were not found: which folder was looked in (`folder`,
// whole, even when it was too long to use; `from_environment` when RECOMP_GAME_DIR named it) and
// what was found there (of a default.xbe that is no file, the words the launcher uses,
// xbe_place_text), then what to do (for a path too long for the game, kGameDirTooLongAdvice or
// kGameDirTooLongNamedAdvice).
std::string game_files_missing_text(const std::string& folder, bool from_environment,
                                    GameDirFinding finding);

// What lies in the place of the game files set aside, as the launcher judges it
// (program/install_aside.h), by what helps the launcher put them back there: nothing (kFree:
// nothing, an empty folder or a link, which the launcher removes itself), closing the program that
// holds what is there (kHeld), unmounting what is mounted there (kMounted), or moving or removing
// it (kInTheWay).
enum class AsidePlace { kFree, kHeld, kMounted, kInTheWay };

// The text of the box when the game files were not found in the game folder beside the program
// because an install that was stopped half-way left them aside, in the copy `copy` ("new" or "old")
// of the installer's folder beside it (program/install_aside.h): where they lie, which folder was
// looked in and what was found there, and that a start of the launcher puts them back, once what
// `place` asks is done. The folder, which may be long, is named once, in its "Looked in" line: a
// box that named it three times was taller than a screen at 144 DPI.
std::string game_files_aside_text(const std::string& folder, GameDirFinding finding,
                                  const std::string& copy, AsidePlace place);

// The text of the box when the game folder beside the program holds no copy of the game, and a
// copy without the list of its files lies aside, in "new" of the installer's folder beside it: the
// launcher never puts such a copy back (it may be part of one), and an install replaces it.
std::string game_files_unlisted_aside_text(const std::string& folder, GameDirFinding finding);

// The text of the box when the game folder (`folder`, named by RECOMP_GAME_DIR when
// `from_environment`) holds part of a copy the launcher made, and no whole copy lies aside: the
// game cannot run from it, and an install replaces it, as the launcher's dialog tells ("damaged or
// incomplete").
std::string game_files_part_text(const std::string& folder, bool from_environment);

// --- default.xbe ----------------------------------------------------------------------------------

// The judgement of the file at path (xbe_whole.h, as the launcher judges the copy it installs),
// read through the C library. False when the file cannot be opened.
bool xbe_judge_path(const char* path, XbeJudgement* out);

// What the program says of a default.xbe at path that is not the game's US or European release
// (damaged, another game, another version): the line for standard error and the box's text.
std::string xbe_refusal_line(const char* path, const XbeJudgement& j);
const char* xbe_refusal_box(const XbeJudgement& j);

// The line for standard error when a start-up step finds that the title of the default.xbe at
// path cannot run as it was laid out (`why`, as the end of a sentence about the file). The box
// is kBoxXbeDamaged.
std::string boot_cannot_run_line(const char* path, const std::string& why);

// The line for standard error when the title's entry point returned before the title presented
// its first frame: the console's title never returns, so the run failed (exit code 1).
inline constexpr const char kTitleReturnedEarlyLine[] =
    "[BOOT] the title's entry point returned before the title presented its first frame: the "
    "game did not run\n";

// The path of the European build beside the program: everything after the last backslash of
// program_path (all of it when there is none) replaced by its name. False when it would not fit in
// capacity.
bool european_program_path(const char* program_path, char* out, size_t capacity);

// Reads the whole file into a new heap buffer (free it with std::free). On an open failure prints
// "Cannot open XBE: %s\n" on standard error. False for an open failure, an empty file, a failed
// allocation or a short read (nothing is then allocated).
bool xbe_read_all(const char* path, uint8_t** out, size_t* size);

// --- the title's stops ------------------------------------------------------------------------------

// The text of the box after the title stopped on a violated precondition, for the player: what is
// wrong and what to do, with the file the stop names (one on the game's drive d: as the file in
// game_dir) when it names one. The routine and its guest address are no part of it: they go to
// standard error and the kernel log.
std::string title_stop_box_text(const char* file, const char* game_dir);

// --- log redirection ------------------------------------------------------------------------------

// What log_redirect_init does once it knows whether standard error is usable.
struct LogRedirectPlan {
  bool redirect = false;          // reopen the standard streams
  bool set_kernel_log = false;    // set XBOX_KERNEL_LOG to kernel_log
  std::string kernel_log;         // "<exe_dir>\xbox_kernel.log" or "NUL"
  std::string stream_path;        // "<exe_dir>\torvale.log" (Log on) or "NUL" (Log off)
  bool log_on = false;
};
LogRedirectPlan log_redirect_plan(bool stderr_usable, bool log_on, bool kernel_log_set,
                                  const char* exe_dir);

// Reopens a standard stream on a path (freopen, unless the host needs more).
using LogStreamReopen = FILE* (*)(const char* path, const char* mode, FILE* stream);

// Carries out a plan (the environment and the streams). With Log on both streams end up appending
// to the same file, so neither overwrites the other's lines; the file is emptied first. Standard
// output stays unbuffered and standard error fully buffered (1 MB), as start-up set them.
void log_redirect_apply(const LogRedirectPlan& plan, LogStreamReopen reopen = std::freopen);

// --- emulated devices -------------------------------------------------------------------------------

// Step 16: with RECOMP_AC97_READY set and the APU's start-up slot filled, creates the APU over the
// RAM base view, hands its record to the trap dispatcher (device_trap_hooks().apu_state, which
// traps on its registers need) and prints the boot line. The record, or null.
void* startup_apu(uint8_t* ram_base_view);
