// The words of an install: its message and status line, the system's reasons in the system's
// words, and the messages that more than one step of the job gives. Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "launcher/install_job.h"
#include "runtime/core/xbe_whole.h"

namespace installer {

// The job's message (formatted, cut to its size) and status.
void fail(InstallJob* job, int32_t status, const wchar_t* format, ...);
void cancelled(InstallJob* job);
// The progress dialog's status line (none without a dialog).
void status_line(InstallJob* job, const wchar_t* text);

// The installer's own errors of a removal (codes of the range the system leaves to programs): a
// folder or file where another volume or file system is mounted, which it neither enters nor
// changes; a name Windows cannot use that the host's own tool could not rename to remove it.
inline constexpr DWORD kErrorMountPoint = 0x20000001;
inline constexpr DWORD kErrorOddName = 0x20000002;
// The host's own remover (under Wine) stopped before it told its end: what it did not tell of may
// stay.
inline constexpr DWORD kErrorHostRemover = 0x20000003;

// The system's words for an error code, without the line end (of a link that stays, or a folder
// another volume is mounted on, the installer's own: the system has none).
std::wstring system_reason(DWORD error);

// The reason why a file or folder could not be made in `folder` (a long path): the system's words,
// or, for a volume the system calls full while it still has free bytes, that it can hold no more
// files or folders.
std::wstring made_reason(DWORD error, const std::wstring& folder);

// The message of a copy that failed on its reading side (the source) or its writing side (the new
// copy of the game files, made in `new_copy_dir` beside the game folder), with the system's reason
// (`made`: the reason why the file could not be made, when that is what failed).
void copy_failed(InstallJob* job, const InstallFileEntry* entry, const wchar_t* new_copy_dir,
                 const std::wstring& made = std::wstring());

// A default.xbe that is not installed, told on standard error with what was found and its values
// ("<path> is damaged or incomplete: ..."), as the game program tells it; `after` ends the line.
void judgement_logged(const std::string& shown, const XbeJudgement& j,
                      const std::string& after = "");
// The source's default.xbe as the player names it: its path in a folder, or in a disc image.
std::string source_xbe_shown(const InstallJob* job, const InstallFileEntry* xbe);

// The messages of an install that did not take the installed copy's place.
void game_running(InstallJob* job, const wchar_t* game_dir);
// A game program, or another program, holds the game folder (program/game_claim.h): told, and
// true; false when none does.
bool held_told(InstallJob* job, const std::wstring& game, const wchar_t* game_dir);
void not_replaced(InstallJob* job, const wchar_t* game_dir, DWORD error);
// The new copy's folder beside the game folder, as the player names it.
std::wstring new_copy_shown(const wchar_t* game_dir);
void no_new_copy(InstallJob* job, const wchar_t* game_dir, const std::wstring& reason);

}  // namespace installer
