// The user-interface side of an install (Windows only): the source chooser, the file picker and
// the progress dialog.
#pragma once

#include <windows.h>

#include "launcher/install_job.h"
#include "runtime/core/game_paths.h"

// The chooser behind the settings dialog's Install and Reinstall button and Play's install
// offer: asks for the kind of source, then the source, runs the install and refreshes the
// dialog's game-files status.
void install_source_choose(HWND settings_dialog);

// The shell's file-open dialog in folder mode or disc-image mode; true only when a path (at most
// 259 characters) was copied to `out` (kLauncherPathChars characters).
bool source_picker_show(HWND owner, bool folder_mode, wchar_t* out);

// Dialog procedure of the progress dialog (resource 101); its WM_INITDIALOG parameter is the job.
INT_PTR CALLBACK install_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Texts of the ways a job can fail to run at all.
inline constexpr const wchar_t kInstallNoWindowText[] =
    L"The install window could not be opened, so nothing was installed.";
inline constexpr const wchar_t kInstallNoThreadText[] =
    L"The install could not be started, so nothing was installed.";
inline constexpr const wchar_t kInstallNoSourceText[] =
    L"No source was named to install the game files from. Name the game's folder, its disc "
    L"drive or an Xbox disc image of it, as in: torvale_launcher /import D:\\";
inline constexpr const wchar_t kInstallLongSourceText[] =
    L"The source's path is longer than the 259 characters the installer can use, so nothing was "
    L"installed. Move the game's files to a folder with a shorter path, or name its disc drive or "
    L"disc image.";
inline constexpr const wchar_t kInstallGameDirTooLongText[] =
    L"The game files cannot be installed beside the launcher: the path of its folder is too long, "
    L"for " TORVALE_GAME_FOLDER_LIMIT_WORDS L". Move the port (the launcher and the game "
    L"programs) to a folder with a shorter path, then install again.";
inline constexpr const wchar_t kInstallBadGameDirText[] =
    L"The game folder beside the launcher could not be used: its path is empty or too long. "
    L"Move the launcher to a folder with a shorter path and try again.";
