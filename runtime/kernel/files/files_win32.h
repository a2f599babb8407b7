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
