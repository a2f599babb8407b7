// Shared helpers of the file system's Windows side: UTF-8 <-> UTF-16 and handle conversions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

std::wstring files_wide(const std::string& utf8);
std::string files_utf8(const wchar_t* wide);
inline HANDLE files_handle(uint64_t h) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(h)); }
inline uint64_t files_host(HANDLE h) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)); }
