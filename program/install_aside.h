// Where the launcher's install makes the new copy of the game files and, for the moment of the
// change, puts the installed one: the folder "<game folder>.installing" beside the game folder.
// The launcher makes and clears it (launcher/install_stage_win32.cpp); a launcher stopped between
// the change's two renames (a kill, a power cut) leaves a whole copy there, and the game folder
// without one, until a start of the launcher puts the copy back. The game program tells a player
// so when it finds no game files. Windows only.
#pragma once

#include <string>

inline constexpr wchar_t kInstallStageSuffix[] = L".installing";
// The lock file that makes the folder the installer's, held without sharing while an install runs.
inline constexpr wchar_t kInstallStageLock[] = L"torvale_install.lock";
// The new copy once it is whole and judged, and the earlier copy while it is replaced.
inline constexpr wchar_t kInstallStageNew[] = L"new";
inline constexpr wchar_t kInstallStageOld[] = L"old";

// The copy of the game files that lies aside beside `game_dir` (the game folder, in the long form)
// and that a start of the launcher puts in its place: "<game folder>.installing\new" when that is a
// folder of its own (no link) holding a file default.xbe, else "...\old" when that is; empty when
// there is none, when the folder or its lock file is not the installer's, or while an install holds
// the lock file.
std::wstring install_copy_aside(const std::wstring& game_dir);
