// The game folder beside the launcher, the release installed in it and the start of the game
// program.
//
// The first group is portable (paths and default.xbe bytes in, answers out); the second finds and
// reads the files and starts the game, and is built for Windows only (game_folder_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/install_job.h"

// Second place the game program looks for its files; the launcher counts it as installed too.
inline constexpr const wchar_t kFallbackGameDir[] = L"H:/torvale-qev/game_files";
inline constexpr const wchar_t kGameDirName[] = L"game_files";
inline constexpr const wchar_t kGameProgramUs[] = L"torvale_qev_recomp.exe";
inline constexpr const wchar_t kGameProgramEu[] = L"torvale_qev_recomp_eu.exe";

// The game's own title ID (QX-417).
inline constexpr uint32_t kTorvaleTitleId = 0x515801A1;
inline constexpr size_t kXbeHeaderBytes = 384;
inline constexpr size_t kXbeCertBytes = 176;

// --- portable ---------------------------------------------------------------------------------

// From the first 384 bytes of a default.xbe (exactly `size` bytes read): the certificate's offset
// in the file. False when fewer bytes were read, the magic is not "XBEH" or the certificate
// address is not above the base address.
bool xbe_cert_offset(const uint8_t* header, size_t size, uint32_t* offset);

// From the 176-byte certificate (exactly `size` bytes read): 1 for version 2 (European), 0 for
// version 1 (US), -1 for any other version, another title ID or a short read.
int xbe_release_from_cert(const uint8_t* cert, size_t size);

// Both steps over the start of a default.xbe held in memory (`size` bytes of it).
int xbe_release_from_image(const uint8_t* data, size_t size);

// `module_path` with everything after its last backslash replaced by `name`, into `out` of
// kLauncherPathChars characters. Empty (and false) when the module path has no backslash, fills
// the whole buffer (it was cut) or the joined path would not fit.
bool launcher_path_join(const wchar_t* module_path, const wchar_t* name, wchar_t* out);

// True when `dir` can serve as the game folder: not empty, at most 259 characters, and not the
// root of a drive or share (writing or clearing it would touch a whole drive).
bool game_dir_acceptable(const wchar_t* dir);

// "European" for release 1, "US" otherwise.
const wchar_t* release_name(int release);

// --- Windows ----------------------------------------------------------------------------------

// `name` beside the launcher (empty when the path does not fit).
void launcher_dir_path(const wchar_t* name, wchar_t* out);
// game_files beside the launcher (empty when the path does not fit).
void game_dir_path(wchar_t* out);
bool folder_has_xbe(const wchar_t* folder);
bool game_files_installed();
int xbe_release_read(const wchar_t* path);
int installed_release();
// Starts the game program of the installed release; `dialog` is the settings dialog (HWND).
bool game_start(void* dialog);
