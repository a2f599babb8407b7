// torvale_launcher: installs the game files, edits the settings and starts the game.
#include <windows.h>

#include "launcher/settings_dialog.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return launcher_main(); }
