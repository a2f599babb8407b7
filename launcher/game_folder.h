// The game folder beside the launcher, the release installed in it and the start of the game
// program.
//
// The first group is portable (paths and default.xbe bytes in, answers out); the second finds and
// reads the files and starts the game, and is built for Windows only (game_folder_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/install_job.h"
#include "runtime/core/game_paths.h"
#include "runtime/core/xbe_whole.h"

// Second place the game program looks for its files; the launcher counts it as installed too.
inline constexpr const wchar_t kFallbackGameDir[] = L"H:/torvale-qev/game_files";
inline constexpr const wchar_t kGameDirName[] = L"game_files";
inline constexpr const wchar_t kGameProgramUs[] = L"torvale_qev_recomp.exe";
inline constexpr const wchar_t kGameProgramEu[] = L"torvale_qev_recomp_eu.exe";

// The game's own title ID (QX-417).
inline constexpr uint32_t kTorvaleTitleId = 0x515801A1;

// --- portable ---------------------------------------------------------------------------------

// The release of a default.xbe held in memory (`size` bytes of it), as the one judgement of the
// file gives it (runtime/core/xbe_whole.h, which the game program judges its image by): US or
// European for either release, -1 for a damaged file, another game's or another version's.
int xbe_release_from_image(const uint8_t* data, size_t size);

// The settings dialog's line on the installed game files, from what lies where the installed
// default.xbe should be and, for a file, its judgement: not installed for nothing; in a folder
// too long for the game (`usable` false, game_dir_usable), that they cannot be used and why; of
// part of a copy the launcher made (`part`: its list names a file that is not there as listed,
// game_place_judged), damaged or incomplete, whatever lies at default.xbe, as a start of the
// launcher judges it; for a file, either release by name or what is wrong with it, as the game
// program would refuse it; for anything else, the finding as the game program tells it
// (xbe_place_text).
std::wstring game_status_text(XbePlace place, const XbeJudgement& j, bool usable = true,
                              bool part = false);
// The line's words for game files in a folder too long for the game.
inline constexpr const wchar_t kGameStatusTooLongText[] = L"Game files: unusable, path too long";

// Game files that lie aside, where an install stopped half-way left them, and that the launcher's
// start did not put back: because something lies in the game folder's place (kInTheWay; kMounted
// where that is a mount point, which only an unmount moves), because the system refused the rename
// (kNotPutBack: a program uses them), or because they are a copy without its list at `new`, which a
// start never puts back and the next install replaces (kReinstall).
enum class GameFilesAside { kNone, kInTheWay, kMounted, kNotPutBack, kReinstall };
// The dialog's line on them, which takes the place of game_status_text's.
std::wstring game_aside_text(GameFilesAside aside);

// `module_path` with everything after its last backslash replaced by `name`, of any length; empty
// when the module path has no backslash.
std::wstring launcher_path_join(const std::wstring& module_path, const wchar_t* name);

// True when `dir` can serve as the game folder: not empty, at most 259 characters, and not the
// root of a drive or share (writing or clearing it would touch a whole drive).
bool game_dir_acceptable(const wchar_t* dir);

// True when the game program finds its files in `dir`: the path of its default.xbe there is one
// the game opens (game_path_fits, runtime/core/game_paths.h: the folder holds at most 247
// characters); the game program tells a longer one as too long, and finds nothing there.
bool game_dir_usable(const wchar_t* dir);

// "European" for release 1, "US" otherwise.
const wchar_t* release_name(int release);

// --- Windows ----------------------------------------------------------------------------------

// `name` beside the launcher, of any length (empty when the system gives no path of the launcher).
std::wstring launcher_dir_path(const wchar_t* name);
// game_files beside the launcher, of any length.
std::wstring game_dir_path();
// Its release, as xbe_release_from_image gives it.
int xbe_release_read(const wchar_t* path);
// The installed default.xbe: what lies where it should be, and the judgement of a file there.
struct InstalledXbe {
  XbePlace place = XbePlace::kNothing;
  XbeJudgement judged;  // of a file only
  std::wstring folder;  // the folder it lies in (where anything does)
  // The folder holds part of a copy the launcher made (game_place_judged, program/install_aside.h:
  // kPart), which the launcher counts as a damaged copy, whatever its default.xbe is.
  bool part = false;
  // Something lies there that the game program, started, tells (default.xbe, a file or not), or
  // part of a copy.
  bool installed() const { return place != XbePlace::kNothing || part; }
};
// The game folder's when it is a whole copy of either release, else the fallback folder's when
// that one is, else the first of the two where anything is installed.
InstalledXbe installed_xbe();
// Whether anything is installed (InstalledXbe::installed) in either folder.
bool game_files_installed();
// The release installed in the game folder `folder`, which an install from another release may
// replace only when asked: that of its default.xbe, and none for a damaged one or for part of a
// copy the launcher made (game_place_judged: kPart).
int game_folder_release(const wchar_t* folder);
// The release of the game program Play starts for it: none (the US program) for a damaged copy
// and for part of one.
int installed_release(const InstalledXbe& installed);
// Starts the game program of the installed release; `dialog` is the settings dialog (HWND).
bool game_start(void* dialog);
