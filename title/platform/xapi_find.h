// Stand-ins for the system library's directory search (FindFirstFile and FindNextFile), over the
// kernel's directory listing reached through the title's import slots. The search handle is the
// listed directory's kernel handle, closed with CloseHandle.
#pragma once

#include <cstdint>

// The file-find record the search fills (320 bytes).
namespace XapiFindData {
inline constexpr uint32_t kAttributes = 0x0;
inline constexpr uint32_t kCreationTime = 0x4;
inline constexpr uint32_t kLastAccessTime = 0xC;
inline constexpr uint32_t kLastWriteTime = 0x14;
inline constexpr uint32_t kSizeHigh = 0x1C;
inline constexpr uint32_t kSizeLow = 0x20;
inline constexpr uint32_t kFileName = 0x2C;  // char[260], zero-terminated
inline constexpr uint32_t kFileNameSize = 260;
inline constexpr uint32_t kSize = 320;
}  // namespace XapiFindData
