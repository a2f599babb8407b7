// Shared helpers of the file system's Windows side: UTF-8 <-> UTF-16 and handle conversions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

std::wstring files_wide(const std::string& utf8);
std::string files_utf8(const wchar_t* wide);
inline HANDLE files_handle(uint64_t h) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(h)); }
inline uint64_t files_host(HANDLE h) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)); }
// The final host path of an open handle without a leading "\\?\"; "" when the host cannot tell or
// it does not fit in `limit` UTF-16 units.
std::string files_handle_path(HANDLE h, size_t limit);

// Confinement on the host. Links inside the game, save or user-data folder (Windows reparse
// points, Wine's Unix symbolic links) may lead anywhere, so what an operation reaches is judged by
// its final host path, every link followed. A "confinement folder" is one of those three folders.
//
// The final path of an open handle in UTF-16 without a leading "\\?\"; empty when the host
// cannot tell.
std::wstring files_final_path(HANDLE h);
// True when the final path of the open handle lies inside a confinement folder (or is one).
bool files_handle_confined(HANDLE h);
// True when the existing folder that would hold `path` (its parent) lies inside a confinement
// folder: checked before something is created there.
bool files_parent_confined(const std::string& path);
// The confinement folder (final path) that holds the final path `p`, the innermost when several
// do; empty when none does.
std::wstring files_confinement_of(const std::wstring& p);
// True when the final path `p` is a confinement folder itself or one of the folders the Xbox
// drive roots lead to (TitleData, UserData, Cache, SystemData, UDATA, TDATA, TitleCache).
bool files_is_protected_folder(const std::wstring& p);
