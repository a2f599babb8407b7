// While a game program runs, its game folder is not replaced under it. The program holds a handle
// of the game folder itself for its whole run, open for listing and shared for reading only: the
// system then refuses to rename or remove the folder (that needs delete access, which the handle
// does not share), and refuses to open it for adding files, which is how the launcher's installer
// tells that a program holds it. Beside the handle the program makes a named object of the
// session keyed by the folder's final path (as Windows compares paths), which tells the installer
// that the program holding the folder is the game and not another one. Other game programs and the
// title's own opens of the folder (for reading) go on as before; nothing is written in the folder,
// so nothing of it shows in the title's view of the game files, and the hold and the object end
// with the process however it ends. Windows only.
#pragma once

// Holds `folder` (UTF-8) for the rest of the run; returns the handle (HANDLE), null when the folder
// cannot be opened (then nothing is held and the program goes on).
void* game_folder_claim(const char* folder);

enum class GameFolderHold {
  kFree,          // no program holds the folder
  kGame,          // a game program holds it
  kOtherProgram,  // another program holds it open so that no files can be added
};

// Who holds `folder` (a wide path): held only when the system refuses to open it for adding files
// because another handle does not share writing; the game when a game program's named object of
// the folder exists too.
GameFolderHold game_folder_held(const wchar_t* folder);
